// The run of the search thread: its end phases with the real walk.
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/ApplicationLocationEntry.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

// A controller whose duration stage takes the durations from a table instead
// of the files, and which records the names that reach the result list.
class DurationController : public QBZTSearchController {
public:
    explicit DurationController(QMap<QString, qint32> durations) : durations_(std::move(durations)) {}

    void collectDurationsOnWorker() override
    {
        for (auto& node : durationItems) {
            if (!node)
                continue;
            if (!node->item.songInfo())
                node->item.setSongInfo(std::make_unique<SongInfo>());
            node->item.songInfo()->duration = durations_.value(node->item.originalName());
        }
        ArrayCStyle items = std::move(durationItems);
        durationItems.clear();
        compareForSongDuration(items);
    }

    void processFoundItem(std::unique_ptr<TreeToCheck> node) override
    {
        if (!node || routeFoundItem(node))
            return;
        {
            QMutexLocker lock(&mutex_);
            found_ << node->item.originalName();
        }
        QBZTSearchController::processFoundItem(std::move(node));
    }

    QStringList found() const
    {
        QMutexLocker lock(&mutex_);
        QStringList out = found_;
        out.sort();
        return out;
    }

private:
    QMap<QString, qint32> durations_;
    mutable QMutex mutex_;
    QStringList found_;
};

// Every duration criterion sets its candidates aside in the first stage; the
// duration stage must then run for each of them, not only for "same".
TEST(SearchRunTest, EveryDurationCriterionRunsTheDurationStage)
{
    struct Case {
        const char* label;
        QVariantMap durationStruct;
        QStringList expected;
    };
    const Case cases[] = {
        {"same", {{"isSame", true}, {"tolerance", 0}}, {"a.mp3", "b.mp3"}},
        {"unique", {{"isUnique", true}, {"tolerance", 0}}, {"c.mp3"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        test::TempTree tree;
        tree.file("songs/a.mp3", "not really a song, a");
        tree.file("songs/b.mp3", "not really a song, b");
        tree.file("songs/c.mp3", "not really a song, c");

        DurationController c({{"a.mp3", 100}, {"b.mp3", 100}, {"c.mp3", 200}});
        c.setFolderSearcher({});
        QVariantMap dict{{"isDuration", true}, {"durationStruct", k.durationStruct}};
        dict.insert(kListToScan, QVariantList{folderEntry(tree.at("songs"))});
        ASSERT_TRUE(c.prepareToSearchWithDict(dict));
        ASSERT_TRUE(test::waitUntil([&] { return c.isFinished(); }, 60000));
        c.waitForSearchThread();

        EXPECT_TRUE(c.isOnlyDuration.load());
        EXPECT_TRUE(c.durationItems.empty());
        EXPECT_EQ(c.found(), k.expected);
    }
}

// A progress sheet whose Stop is pressed as soon as the iTunes library of the
// list has been searched.
class StopAfterITunes : public ProgressStandIn {
public:
    bool wasStopped() override { return stopped.load() || (controller && controller->searchedITunes); }
    QBZTSearchController* controller = nullptr;
};

// A stop in the location loop ends the loop; the flags of the libraries
// searched before it stay in the result, with "wasStopped".
TEST(SearchRunTest, StopInTheLocationLoopKeepsTheFlagsOfTheLibrariesSearched)
{
    test::TempTree tree;
    tree.file("plain/1", "one");
    ApplicationLocationEntry tunes;
    tunes.isiTunes = true;
    tunes.isAlliTunesSongs = true;

    QObject window;
    StopAfterITunes progress;
    ResultWindowStandIn receiver(ObjectRegistry::idString(&window));
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    progress.controller = c.get();
    c->setFolderSearcher({});
    const QVariantMap dict{{"isName", true},
                           {"nameStruct", QVariantMap{{"whichItem", 1}, {"string", "1"}}},
                           {kListToScan, QVariantList{tunes.toMap(), folderEntry(tree.at("plain"))}}};
    ASSERT_TRUE(c->prepareToSearchWithDict(dict));
    ASSERT_TRUE(test::waitUntil([&] { return receiver.done(); }, 60000));
    c->waitForSearchThread();

    const QVariantMap r = receiver.result();
    EXPECT_TRUE(r.value(kWasStopped).toBool());
    EXPECT_TRUE(r.value(kIsiTunes).toBool());
    EXPECT_FALSE(r.value(kIsiPod).toBool());
    // The folder after the stop was not searched.
    EXPECT_TRUE(receiver.names().isEmpty());
}

// The unused-preferences search in its two stages: the applications of the
// chosen locations are collected, then the user's preferences folder is
// walked and a preference file that no collected application uses is found.
TEST(SearchRunTest, UnusedPreferencesAreLookedForOnlyOnceApplicationsWereCollected)
{
    const QString prefs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    ASSERT_TRUE(QDir().mkpath(prefs + "/run-test"));
    ASSERT_TRUE(QDir().mkpath(apps));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(prefs + "/run-test/org.example.knownapp.plist", "<plist/>");
    write(prefs + "/run-test/org.example.goneapp.plist", "<plist/>");
    write(apps + "/org.example.knownapp.desktop",
          "[Desktop Entry]\nType=Application\nName=Known\nExec=known\n");

    struct Case {
        const char* label;
        bool withApplications;
        bool prefsAmongLocations;   // the first stage walks the preferences folder too
    };
    for (const Case& k : {Case{"applications collected", true, false}, Case{"no application", false, false},
                          Case{"preferences folder searched for applications", true, true}}) {
        SCOPED_TRACE(k.label);
        const bool withApplications = k.withApplications;
        test::TempTree tree;
        tree.file("apps/readme.txt", "not an application");
        if (withApplications)
            tree.folder("apps/Known.app/Contents");

        QObject window;
        ProgressStandIn progress;
        ResultWindowStandIn receiver(ObjectRegistry::idString(&window));
        auto c = QBZTSearchController::initWithObject(&window, &progress);
        c->setFolderSearcher({});
        const QVariantMap dict{{"isSpecial", true},
                               {"specialStruct", QVariantMap{{"whichItem", 3}}},
                               {kListToScan, k.prefsAmongLocations
                                                 ? QVariantList{folderEntry(tree.at("apps")), folderEntry(prefs)}
                                                 : QVariantList{folderEntry(tree.at("apps"))}}};
        ASSERT_TRUE(c->prepareToSearchWithDict(dict));
        ASSERT_TRUE(test::waitUntil([&] { return receiver.done(); }, 60000));
        c->waitForSearchThread();

        const QStringList names = receiver.names();
        EXPECT_EQ(names.contains("org.example.goneapp.plist"), withApplications) << names.join(", ").toStdString();
        EXPECT_FALSE(names.contains("org.example.knownapp.plist"));
        EXPECT_FALSE(names.contains("readme.txt"));
        EXPECT_FALSE(names.contains("Known.app"));
        // The collected copies are gone once the preferences were examined.
        EXPECT_TRUE(c->applsForUnusedPrefs.empty());
    }
    QDir(prefs + "/run-test").removeRecursively();
    QFile::remove(apps + "/org.example.knownapp.desktop");
}

// Silent MPEG-1 layer III frames, 128 kbit/s at 44.1 kHz: 417 bytes and
// 1152 samples each.
QByteArray silentSong(int seconds)
{
    QByteArray frame("\xFF\xFB\x90\x00", 4);
    frame.append(QByteArray(417 - 4, '\0'));
    return frame.repeated(seconds * 44100 / 1152);
}

// A progress sheet whose Stop is pressed when the location loop is over.
class StopAfterTheWalk : public ProgressStandIn {
public:
    bool wasStopped() override { return stopped.load() || (controller && controller->mainCompleted.load()); }
    QBZTSearchController* controller = nullptr;
};

// A duration search stopped after its walk still measures the songs set
// aside so far and posts their groups, with "wasStopped".
TEST(SearchRunTest, StoppedDurationSearchPostsTheGroupsFoundSoFar)
{
    test::TempTree tree;
    tree.file("songs/a.mp3", silentSong(10));
    tree.file("songs/b.mp3", silentSong(10));
    tree.file("songs/c.mp3", silentSong(20));

    QObject window;
    StopAfterTheWalk progress;
    ResultWindowStandIn receiver(ObjectRegistry::idString(&window));
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    progress.controller = c.get();
    c->setFolderSearcher({});
    const QVariantMap dict{{"isDuration", true},
                           {"durationStruct", QVariantMap{{"isSame", true}, {"tolerance", 0}}},
                           {kListToScan, QVariantList{folderEntry(tree.at("songs"))}}};
    ASSERT_TRUE(c->prepareToSearchWithDict(dict));
    ASSERT_TRUE(test::waitUntil([&] { return receiver.done(); }, 60000));
    c->waitForSearchThread();

    EXPECT_TRUE(receiver.result().value(kWasStopped).toBool());
    QStringList names = receiver.names();
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.mp3", "b.mp3"}));
}

} // namespace
