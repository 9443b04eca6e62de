// Found items built from result nodes: lazy values, the group counter, the
// vanished-item warning, and the sort value of each column.
#include "ResultsSupport.h"

#include "results/QBZTFoundItem.h"
#include "results/QBZTSortDescriptor.h"
#include "platform/FinderInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

#include <limits>
#include <thread>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// When fromPath gives a null reference, the path is set on it directly, so a test can name a file
// without creating it. Each node carries label 2 unless a test changes it; the label, priority and
// FerrowLabel checks below count on that.
std::unique_ptr<TreeToCheck> node(const QString& path, quint64 size = 0, bool folder = false)
{
    auto n = std::make_unique<TreeToCheck>();
    n->item.ref = FileRef::fromPath(path);
    if (n->item.ref.isNull())
        n->item.ref.setPath(path);
    n->item.setOriginalName(QFileInfo(path).fileName());
    n->item.dataSize = size;
    n->item.isFolder = folder;
    n->item.ferrowLabel = 2;
    return n;
}

FoundItemPtr itemFrom(const TreeToCheck& n)
{
    return QBZTFoundItem::itemWithTreeNode(n, 1);
}

// Sort values of items for one column and direction; answers the names in
// sorted order.
QStringList sortedNames(std::vector<FoundItemPtr> items, const QString& key, bool ascending)
{
    // The direction is shared state and must be set before the values are asked, because what an
    // item answers for a missing value depends on it: a high one when ascending, a low one when
    // descending.
    SetAscendingDict({{key, ascending}});
    std::vector<std::pair<QVariant, QString>> rows;
    for (const FoundItemPtr& i : items)
        rows.emplace_back(i->valueForUndefinedKey(key), i->name());
    // Descending flips the test on c rather than reversing the sorted rows, so rows that compare
    // equal keep their input order in both directions.
    std::stable_sort(rows.begin(), rows.end(), [ascending](const auto& a, const auto& b) {
        const int c = CompareSortValues(a.first, b.first, QBZTSortDescriptor::Comparison::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    QStringList names;
    for (const auto& r : rows)
        names << r.second;
    return names;
}

class FoundItems : public ::testing::Test {
protected:
    PublishedPreferences prefs;
    TempTree tree;
};

} // namespace

TEST_F(FoundItems, CopiesTheNodeAndKeepsNothingOfIt)
{
    const QString path = tree.file("loc/Report.final.TXT", "some text\n");
    auto n = node(path, 10);
    n->item.modDate = 3'900'000'000;   // after 2027: beyond 32 bits
    setFinderField(n->item, &SearchFileInfo::fileType, 0x54455854);
    // One flags word gives two answers: 0x4000 is the Finder's invisible bit, and the label comes
    // back as its bits stand in the word, 0x0C, not shifted down to 6.
    setFinderField(n->item, &SearchFileInfo::finderFlags, 0x4000 | 0x0C);
    n->item.setComparisonName(QVariant(1));   // a replayed check mark
    n->groupNumber = 4;
    n->itemsInGroup = makeGroupCounter(2);
    n->item.setSongInfo(std::make_unique<SongInfo>());
    n->item.songInfo()->title = QStringLiteral("Song");
    n->item.songInfo()->duration = 61;
    const FoundItemPtr item = itemFrom(*n);
    n.reset();   // the node goes; the item keeps its copies

    EXPECT_EQ(item->name(), "Report.final.TXT");
    EXPECT_EQ(item->extension(), "TXT");
    EXPECT_EQ(item->dateModified(), 3'900'000'000);
    EXPECT_EQ(item->type(), 0x54455854u);
    EXPECT_EQ(item->systemLabel(), 0x0C);
    EXPECT_TRUE(item->isInvisible());
    EXPECT_TRUE(item->userFlag());
    item->setUserFlag();
    item->setUserFlag();
    EXPECT_TRUE(item->userFlag());
    EXPECT_EQ(item->groupCount(), 4);
    // The counter still reads 2 after the node is gone: destroying a node does not count as a
    // member leaving the group.
    EXPECT_EQ(item->itemsInGroup(), 2u);
    EXPECT_TRUE(item->isSong());
    EXPECT_EQ(item->songName(), "Song");
    EXPECT_EQ(item->durationValue(), 61);
    EXPECT_EQ(item->ferrowLabel(), 2);
    EXPECT_EQ(item->path(), path);
    EXPECT_EQ(item->parent(), "loc");
    EXPECT_EQ(item->storedKind(), "");   // not asked yet
    EXPECT_FALSE(item->kind().isEmpty());
}

// A search whose criteria needed no extended attributes left them unread:
// the found item reads its Finder information and resource fork itself, and
// shows what a search that read them would have shown.
TEST_F(FoundItems, ReadsTheAttributesTheWalkLeftUnread)
{
    const QString path = tree.file("loc/doc.dat", "12345");
    if (!supportsUserAttributes(path))
        GTEST_SKIP() << "no extended attributes here";
    FinderInfo fi;
    fi.setFileType(0x54455854);
    fi.setFileCreator(0x74747874);
    fi.setFinderFlags(0x4000 | 0x0C);
    ASSERT_EQ(writeFinderInfo(path, fi), kNoErr);
    ASSERT_EQ(writeResourceFork(path, "fork"), kNoErr);
    // The file on disk is the same in both passes. In the first the node's Finder fields and fork
    // size stay unset, so the right answers have to come from the disk; in the second the node
    // brings them.
    for (const bool unread : {true, false}) {
        SCOPED_TRACE(unread ? "left unread" : "read by the walk");
        auto n = node(path, 5);
        n->item.walked.kind = S_IFREG;
        n->item.walked.attributesUnread = unread;
        if (!unread) {
            n->item.setRsrcSize(4);
            setFinderField(n->item, &SearchFileInfo::fileType, 0x54455854);
            setFinderField(n->item, &SearchFileInfo::fileCreator, 0x74747874);
            setFinderField(n->item, &SearchFileInfo::finderFlags, 0x4000 | 0x0C);
        }
        const FoundItemPtr item = itemFrom(*n);
        EXPECT_EQ(item->type(), 0x54455854u);
        EXPECT_EQ(item->creator(), 0x74747874u);
        EXPECT_EQ(item->systemLabel(), 0x0C);
        EXPECT_TRUE(item->isInvisible());
        // The size counts both forks: 5 bytes of data and the 4 bytes of "fork" make 9, whichever
        // way the resource size was learned.
        EXPECT_EQ(item->size(), 9u);
    }
}

TEST_F(FoundItems, NameWithoutExtensionAndHiddenNames)
{
    // No dot at all, a single leading dot and a final dot with nothing after it all mean no
    // extension. In ".hidden.conf" the leading dot is passed over and the second one counts.
    for (const char* name : {"Makefile", ".bashrc", "archive."}) {
        const FoundItemPtr item = itemFrom(*node(tree.at(name)));
        EXPECT_EQ(item->extension(), "") << name;
    }
    EXPECT_EQ(itemFrom(*node(tree.at(".hidden.conf")))->extension(), "conf");
}

TEST_F(FoundItems, LabelPreferenceOffAtConstructionMeansNoLabel)
{
    // The preference is on again before the item is asked, so the -1 comes from what the item took
    // down when it was built. Reading the preference at each call would give label 2 here.
    prefs.prefs().setObject(false, QStringLiteral("Show Ferrow Label"));
    const FoundItemPtr item = itemFrom(*node(tree.at("x")));
    prefs.prefs().setObject(true, QStringLiteral("Show Ferrow Label"));
    EXPECT_EQ(item->ferrowLabel(), -1);
    EXPECT_TRUE(item->ferrowLabelImage().isNull());
    EXPECT_FALSE(itemFrom(*node(tree.at("y")))->ferrowLabelImage().isNull());
}

TEST_F(FoundItems, TheLastMemberToLeaveEmptiesAndDropsTheCounter)
{
    // The test keeps its own reference to the counter, so it can still read the value 0 after the
    // last item has let go of it.
    GroupCounter counter = makeGroupCounter(3);
    std::vector<FoundItemPtr> group;
    for (int i = 0; i < 3; ++i) {
        auto n = node(tree.at(QStringLiteral("f%1").arg(i)));
        n->groupNumber = 1;
        n->itemsInGroup = counter;
        group.push_back(itemFrom(*n));
    }
    // The count starts at 3 and goes to 2, 1 and 0 as the members leave in turn. If the second
    // call for group[0] counted again, the counter would reach 0 with group[1], while group[2] is
    // still a member.
    group[0]->itemWillRemoveWithFlag();
    group[0]->itemWillRemoveWithFlag();   // a second call changes nothing
    EXPECT_EQ(counter->load(), 2u);
    EXPECT_EQ(group[0]->groupCount(), -1);
    group[1]->itemWillRemoveWithFlag();
    EXPECT_EQ(group[2]->itemsInGroup(), 1u);
    group[2]->itemWillRemoveWithFlag();
    EXPECT_EQ(counter->load(), 0u);
    EXPECT_FALSE(group[2]->holdsGroupCounter());
    EXPECT_EQ(group[2]->itemsInGroup(), 0u);

    const FoundItemPtr single = itemFrom(*node(tree.at("alone")));
    EXPECT_EQ(single->itemsInGroup(), 0u);
    single->itemWillRemoveWithFlag();
    EXPECT_EQ(single->groupCount(), -1);
}

TEST_F(FoundItems, ADeletedItemAnswersEmptyAndWarnsOnce)
{
    RecordingPresenter presenter;
    const QString path = tree.file("gone/soon.txt", "x");
    const FoundItemPtr item = itemFrom(*node(path, 1));
    ASSERT_EQ(item->path(), path);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(item->path(), "");
    EXPECT_EQ(item->path(), "");
    EXPECT_EQ(item->parent(), "");
    // Never inside the caller (a view may be painting): after it.
    EXPECT_EQ(presenter.requests.size(), 0);
    ASSERT_TRUE(waitUntil([&] { return presenter.requests.size() == 1; }));
    EXPECT_TRUE(presenter.requests.first().messageText.contains(path));
    EXPECT_EQ(presenter.requests.first().preferenceName, "Warning, volume(s) not found");
    // A file put back under the same name is another file: still gone.
    tree.file("gone/soon.txt", "x");
    EXPECT_EQ(item->path(), "");
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter.requests.size(), 1);
}

TEST_F(FoundItems, TheFoundPathIsKnownWithoutTheDiskAndWithoutATrailingSlash)
{
    const QString folder = tree.folder("box");
    auto n = node(folder, 0, true);
    n->item.ref.setPath(folder + "//");
    const FoundItemPtr item = itemFrom(*n);
    EXPECT_EQ(item->foundPath(), folder);
    // The root keeps its slash; an item without a path has none.
    auto root = node(folder, 0, true);
    root->item.ref.setPath("/");
    EXPECT_EQ(itemFrom(*root)->foundPath(), "/");
    auto nowhere = node(folder);
    nowhere->item.ref = FileRef();
    EXPECT_EQ(itemFrom(*nowhere)->foundPath(), "");
}

TEST_F(FoundItems, ItemsFoundGoneTogetherAreReportedInOneAlertAfterTheCaller)
{
    RecordingPresenter presenter;
    QList<FoundItemPtr> items;
    for (const char* name : {"p/one.txt", "p/two.txt", "p/three.txt"}) {
        const QString path = tree.file(name, "x");
        items.append(itemFrom(*node(path, 1)));
        ASSERT_EQ(items.last()->path(), path);
        ASSERT_TRUE(QFile::remove(path));
    }
    // As a list paints its rows: each row asks its item's path.
    for (const FoundItemPtr& i : items)
        EXPECT_EQ(i->path(), "");
    EXPECT_EQ(presenter.requests.size(), 0);
    ASSERT_TRUE(waitUntil([&] { return !presenter.requests.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_TRUE(presenter.requests.first().messageText.startsWith("3 items"))
        << presenter.requests.first().messageText.toStdString();
}

TEST_F(FoundItems, AWarningAskedFromAWorkerIsShownOnTheMainThread)
{
    RecordingPresenter presenter;
    const QString path = tree.file("w.txt", "x");
    const FoundItemPtr item = itemFrom(*node(path, 1));
    ASSERT_EQ(item->path(), path);
    QFile::remove(path);
    std::atomic<bool> done{false};
    QString answer = "unset";
    std::thread worker([&] {
        answer = item->path();
        done = true;
    });
    // The main thread waits in its event loop instead of going straight to join, so a worker that
    // needs something from the main thread is not left blocked.
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(waitUntil([&] { return presenter.requests.size() == 1; }));
}

TEST_F(FoundItems, MissingValuesSortLastBothWays)
{
    // Extension: an item without one is last whichever the direction.
    std::vector<FoundItemPtr> items{itemFrom(*node(tree.at("b.txt"))), itemFrom(*node(tree.at("README"))),
                                    itemFrom(*node(tree.at("a.md")))};
    EXPECT_EQ(sortedNames(items, "Extension", true), (QStringList{"a.md", "b.txt", "README"}));
    EXPECT_EQ(sortedNames(items, "Extension", false), (QStringList{"b.txt", "a.md", "README"}));

    // Size: a 3 GiB sparse file comes before a plain folder of size 0.
    const QString big = tree.file("big.img");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 3 << 30 is 3,221,225,472 bytes, more than a signed 32-bit size can hold.
        ASSERT_TRUE(f.resize(3LL << 30));
    }
    std::vector<FoundItemPtr> sizes{itemFrom(*node(tree.folder("empty folder"), 0, true)),
                                    itemFrom(*node(big, quint64(QFileInfo(big).size()))),
                                    itemFrom(*node(tree.file("small", "abc"), 3))};
    // The folder's size 0 counts as missing, so it does not come first when ascending. Its
    // substitute has to exceed 3,221,225,472 as well: the 0x7FFFFFFF of other columns is
    // 2,147,483,647 and would put the folder before big.img.
    EXPECT_EQ(sortedNames(sizes, "Size", true), (QStringList{"small", "big.img", "empty folder"}));
    EXPECT_EQ(sortedNames(sizes, "Size", false), (QStringList{"big.img", "small", "empty folder"}));
}

TEST_F(FoundItems, SortValueOfEachColumn)
{
    auto n = node(tree.file("p.jpg", "not really"), 10);
    n->item.setExifInfo(std::make_unique<ExifInfo>());
    n->item.exifInfo()->width = 640;
    n->item.exifInfo()->height = 480;
    n->item.exifInfo()->camera = QStringLiteral("Make, Model");
    const FoundItemPtr photo = itemFrom(*n);
    const FoundItemPtr plain = itemFrom(*node(tree.file("plain"), 5));

    struct Row {
        const char* key;
        QVariant ascending;    // plain item's value when ascending
        QVariant descending;
    };
    // The plain file has none of these values, so each column answers a substitute of its own
    // type, high when ascending and low when descending, which puts the item at the end both ways.
    // The 16-bit label uses 0x7FFF, the largest value it can hold.
    const Row rows[] = {
        {"Type", uint(0x7FFFFFFF), uint(0)},
        {"Bit_Rate", int(0x7FFFFFFF), int(0)},
        {"Year", int(0x7FFFFFFF), int(0)},
        {"Song_Name", QStringLiteral("zzzzzzz"), QStringLiteral("")},
        {"SystemLabel", QVariant::fromValue<qint16>(0x7FFF), QVariant::fromValue<qint16>(0)},
        {"Date_Taken", qlonglong(0xFFFFFFFF), qlonglong(0)},
        {"Latitude", 2147483647.0, 0.0},
        {"Pixels_Width", uint(0x7FFFFFFF), uint(0)},
        {"Camera", QStringLiteral("zzzzzzz"), QStringLiteral("")},
        {"Orientation", QStringLiteral("zzzzzzz"), QStringLiteral("")},
    };
    for (const Row& r : rows) {
        SetAscendingDict({{r.key, true}});
        EXPECT_EQ(plain->valueForUndefinedKey(r.key), r.ascending) << r.key;
        // A key absent from the dictionary reads as descending, so an empty dictionary is enough
        // for the second half.
        SetAscendingDict({});
        EXPECT_EQ(plain->valueForUndefinedKey(r.key), r.descending) << r.key;
    }
    EXPECT_EQ(photo->valueForUndefinedKey("Pixels_Width").toUInt(), 640u);
    EXPECT_EQ(photo->valueForUndefinedKey("Orientation").toString(), "Landscape");
    EXPECT_EQ(photo->valueForUndefinedKey("Camera").toString(), "Make, Model");
    EXPECT_EQ(photo->valueForUndefinedKey("FerrowLabel").value<qint16>(), 2);
    EXPECT_EQ(photo->valueForUndefinedKey("CellMark").value<FoundItemPtr>(), photo);
    EXPECT_EQ(photo->valueForUndefinedKey("cellmark").value<FoundItemPtr>(), photo);   // exact match only
    EXPECT_EQ(photo->valueForUndefinedKey("Name").toString(), "p.jpg");
}

TEST_F(FoundItems, QuickLookRefusesVeryLongImages)
{
    struct Case {
        const char* name;
        int width, height;
        bool expected;
    };
    // The limit on the long side over the short one lies between 1000/201 = 4.98, accepted, and
    // 1000/199 = 5.03, refused, whichever side is the long one. Dimensions of 0 by 0 do not
    // refuse, and a .txt name is not held to the limit even at 100 to 1.
    for (const Case& c : {Case{"a.jpg", 1000, 199, false}, Case{"b.jpg", 1000, 201, true},
                          Case{"c.jpg", 199, 1000, false}, Case{"d.jpg", 0, 0, true},
                          Case{"e.txt", 1000, 10, true}}) {
        auto n = node(tree.at(c.name));
        n->item.setExifInfo(std::make_unique<ExifInfo>());
        n->item.exifInfo()->width = c.width;
        n->item.exifInfo()->height = c.height;
        EXPECT_EQ(itemFrom(*n)->canUseQuickLook(), c.expected) << c.name;
    }
}

TEST_F(FoundItems, PrioritiesAndSubtitles)
{
    const FoundItemPtr item = itemFrom(*node(tree.file("s.txt", "12345"), 5));
    // The entry is found by label, not by place: the item's label 2 takes priority 4, and the 9 of
    // label 1 is passed over. The array is set after the item was made, so the priority is looked
    // up when asked; with an empty array it is 0.
    SetPriorityArray({QVariantMap{{"ferrowLabel", 1}, {"priority", 9}}, QVariantMap{{"ferrowLabel", 2}, {"priority", 4}}});
    EXPECT_EQ(item->priority().toInt(), 4);
    SetPriorityArray({});
    EXPECT_EQ(item->priority().toInt(), 0);

    struct SizeText : QBZTItemValueSource {
        QString valueInfoForItem(QBZTFoundItem& i, const QString& id) override
        {
            return QStringLiteral("%1 of %2").arg(id).arg(i.name());
        }
    } source;
    setSubtitleInfo("Size", "Size", &source, QRectF(0, 0, 100, 20));
    EXPECT_EQ(item->imageSubtitle(), "Size: Size of s.txt");
    // An empty rectangle clears the shared subtitle settings altogether, which is why SubtitleInfo
    // is empty after it.
    setSubtitleInfo("Name", "Name", &source, QRectF());
    EXPECT_EQ(item->imageSubtitle(), "");
    EXPECT_TRUE(SubtitleInfo().isEmpty());
    setSubtitleInfo("Modified", "Date_Modified", &source, QRectF(0, 0, 100, 20));
    EXPECT_TRUE(item->imageSubtitle().startsWith("Modified: "));
    EXPECT_FALSE(SubtitleInfo().contains("iDelegate"));
    // The settings are shared and were given the address of source, a local of this test, so they
    // are cleared before it goes out of scope.
    deallociBrowserSortInfoDict();
    EXPECT_EQ(item->imageSubtitle(), "");
}

TEST_F(FoundItems, LazyValuesAskedByManyThreadsAgree)
{
    std::vector<FoundItemPtr> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(itemFrom(*node(tree.file(QStringLiteral("t%1.txt").arg(i), "text"), 4)));
    std::vector<std::thread> workers;
    // All eight slots exist before the first thread starts, and each thread appends to its own
    // slot alone, so the vector is not resized during the run and needs no lock.
    std::vector<QStringList> seen(8);
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            for (const FoundItemPtr& i : items)
                seen[size_t(t)] << i->kind() + "|" + i->path();
        });
    for (std::thread& w : workers)
        w.join();
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(seen[size_t(t)], seen[0]);
    // Eight equal lists would also come from eight empty kinds, so the text before the bar is
    // checked not to be empty.
    EXPECT_FALSE(seen[0].first().startsWith("|"));
}

TEST_F(FoundItems, LibraryItemsKeepTheirIdentifiers)
{
    const QVariantMap message{{"accountName", "Home"}, {"mailboxName", "INBOX"}, {"mailId", 42}};
    auto mail = node(tree.at("42.emlx"));
    mail->item.isMail = true;
    mail->item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
    // The identifier is kept in the form it came in: a map for the mail, a string for the Aperture
    // item. trackID returns it in both cases, while mailDict answers the map for the mail and an
    // empty one for the Aperture item.
    mail->item.appSuppInfo()->itemID = message;
    const FoundItemPtr m = itemFrom(*mail);
    EXPECT_TRUE(m->isMailItem());
    EXPECT_FALSE(m->isPhotoItem());
    EXPECT_EQ(m->mailDict(), message);
    EXPECT_EQ(m->trackID().toMap(), message);

    auto aperture = node(tree.at("a.jpg"));
    aperture->item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
    aperture->item.appSuppInfo()->isAperture = true;
    aperture->item.appSuppInfo()->itemID = QStringLiteral("uuid-1");
    const FoundItemPtr a = itemFrom(*aperture);
    EXPECT_TRUE(a->isApertureItem());
    EXPECT_FALSE(a->isPhotoItem());
    a->setTrackID(QStringLiteral("other"));   // only when none is held
    EXPECT_EQ(a->trackID().toString(), "uuid-1");
    EXPECT_TRUE(a->mailDict().isEmpty());

    auto photo = node(tree.at("p.jpg"));
    photo->item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
    // With isMail and isAperture left as they are, an item that carries AppSuppInfo counts as a
    // photo.
    photo->item.appSuppInfo()->itemID = 7;
    EXPECT_TRUE(itemFrom(*photo)->isPhotoItem());
}
