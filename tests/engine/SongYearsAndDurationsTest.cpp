// The year frames of every ID3v2 version, and songs whose duration cannot be
// read, from the tag reader to a whole duration search.
#include "MediaFixtures.h"
#include "SearchStandIns.h"
#include "WholeSearch.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"
#include "engine/QBZTSongTagController.h"
#include "engine/SearchKeys.h"
#include "foundation/MainThreadGate.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QThread>

#include <atomic>
#include <semaphore>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;
using namespace ferrow::test::songbytes;

TEST(SongYears, EachVersionKeepsItsYearInItsOwnFrame)
{
    const struct {
        const char* what;
        QByteArray tag;
        QString year;
    } cases[] = {
        {"2.4 recording time", id3v2(4, textFrame(4, "TIT2", "T") + textFrame(4, "TDRC", "2004-05-01T08:00")),
         "2004-05-01T08:00"},
        {"2.4 recording time, year only", id3v2(4, textFrame(4, "TDRC", "1987")), "1987"},
        {"2.4 recording time before an old year frame",
         id3v2(4, textFrame(4, "TDRC", "2011") + textFrame(4, "TYER", "1999")), "2011"},
        {"2.4 old year frame before the recording time",
         id3v2(4, textFrame(4, "TYER", "1999") + textFrame(4, "TDRC", "2011")), "2011"},
        {"2.4 with only an old year frame", id3v2(4, textFrame(4, "TYER", "1999")), "1999"},
        {"2.4 empty recording time leaves the old year",
         id3v2(4, textFrame(4, "TYER", "1999") + textFrame(4, "TDRC", "")), "1999"},
        {"2.3 year frame", id3v2(3, textFrame(3, "TYER", "1975")), "1975"},
        {"2.2 year frame", id3v2(2, textFrame(2, "TYE", "1968")), "1968"},
    };
    test::TempTree tree;
    QBZTSongTagController reader;
    int n = 0;
    for (const auto& tc : cases) {
        const QString path = tree.file(QStringLiteral("s%1.mp3").arg(++n), tc.tag + silentMpeg(2));
        const auto rec = reader.songTagsFromFSRef(FileRef::fromPath(path), false, true);
        ASSERT_TRUE(rec) << tc.what;
        EXPECT_EQ(rec->year, tc.year) << tc.what;
    }
    // The year criterion reads the leading number of the recording time.
    EXPECT_EQ(songYearValue(QStringLiteral("2004-05-01T08:00")), 2004);
}

namespace {

class DurationSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two songs of 10 seconds, one of 5, and two files named as songs
        // whose duration cannot be read.
        const QByteArray tenSeconds = silentMpeg(400);
        tree.file("songs/ten-a.mp3", id3v2(3, textFrame(3, "TIT2", "Ten A")) + tenSeconds);
        tree.file("songs/ten-b.mp3", id3v2(4, textFrame(4, "TIT2", "Ten B")) + tenSeconds);
        tree.file("songs/five.mp3", id3v2(3, textFrame(3, "TIT2", "Five")) + silentMpeg(200));
        tree.file("songs/broken-1.mp3", "not a song at all, one");
        tree.file("songs/broken-2.mp3", "not a song at all, two");
    }

    // Group number -> members (file names), sorted.
    QList<QStringList> run(const QVariantMap& durationStruct)
    {
        const QVariantMap criteria{{"isDuration", true}, {"durationStruct", durationStruct}};
        const test::whole::Outcome o = test::whole::runSearch({tree.at("songs")}, criteria, tree.at("songs"));
        EXPECT_TRUE(o.finished);
        return test::whole::allGroups(o.items, [](const FoundItemStandIn& f) { return f.name; });
    }

    test::TempTree tree;
};

} // namespace

TEST_F(DurationSearch, SongsWithoutAReadableDurationNeverGroup)
{
    EXPECT_EQ(run({{"isSame", true}, {"tolerance", 0}}), (QList<QStringList>{{"ten-a.mp3", "ten-b.mp3"}}));
    // A tolerance that would take in any small number changes nothing.
    EXPECT_EQ(run({{"isSame", true}, {"tolerance", 6}}),
              (QList<QStringList>{{"five.mp3", "ten-a.mp3", "ten-b.mp3"}}));
}

TEST_F(DurationSearch, ValueTestsLetNoUnreadableDurationThrough)
{
    // Less than 8 seconds: the five-second song only, not the songs of
    // unknown length.
    const QList<QStringList> less = run({{"whichItem", 2}, {"duration", 8}, {"tolerance", 0}});
    QStringList names;
    for (const QStringList& g : less)
        names += g;
    names.sort();
    EXPECT_EQ(names, QStringList{"five.mp3"});
}

// A search window goes while its search waits for the main thread (an MPEG-4
// song's duration is read there): the controller stops the search, lets its
// thread go and joins it without the event loop, which the main thread, busy
// destroying, could never turn.
TEST_F(DurationSearch, AControllerDestroyedWhileItsSearchWaitsForTheMainThreadStopsAndReturns)
{
    tree.file("songs/song.m4a", "an MPEG-4 song in name only");
    std::binary_semaphore arrived{0}, released{0};
    std::atomic<bool> held{false};
    MainThreadGate::setWaitHook([&] {
        // The first thread of the search to wait (a walking worker reads the durations).
        if (QThread::currentThread() != QCoreApplication::instance()->thread() && !held.exchange(true)) {
            arrived.release();
            released.acquire();
        }
    });
    QVariantMap dict{{"isDuration", true}, {"durationStruct", QVariantMap{{"isSame", true}, {"tolerance", 0}}}};
    dict.insert(kListToScan, QVariantList{folderEntry(tree.at("songs"))});
    QObject window;
    ProgressStandIn progress;
    ResultWindowStandIn receiver(ObjectRegistry::idString(&window));
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    c->setFolderSearcher({});
    ASSERT_TRUE(c->prepareToSearchWithDict(dict));
    ASSERT_TRUE(test::waitUntil([&] { return arrived.try_acquire(); }, 30000)) << "the search never waited";
    released.release();
    {
        test::HangGuard guard("destroying a search controller whose search waits for the main thread");
        c.reset();
    }
    MainThreadGate::setWaitHook({});
}
