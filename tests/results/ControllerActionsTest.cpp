// The found-items controller around the actions: location grouping, group
// counts, removal with the libraries' notices, Aperture tagging, priorities
// and the collection of smart baskets.
#include "ResultsSupport.h"

#include "engine/SearchKeys.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTErrorDelegate.h"
#include "results/QBZTFoundItemsController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <thread>
#include <QFile>
#include <cstring>
#include <sys/stat.h>
#include <sys/mount.h>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// A group above 0 makes the item a member of that group, 0 leaves it in none, and a negative one
// marks it as removed.
struct ItemSpec {
    QString path;
    qint32 group = 0;
    bool folder = false;
    bool package = false;
};

// Builds an item straight from a tree node, without a search. The serial is the caller's to keep
// distinct.
FoundItemPtr makeItem(const ItemSpec& s, quint32 serial)
{
    TreeToCheck node;
    node.item.ref = FileRef::fromPath(s.path);
    // A path with no file behind it gives a null reference. The path is set by hand then, so that
    // the item still has a location.
    if (node.item.ref.isNull())
        node.item.ref.setPath(s.path);
    node.item.setOriginalName(QFileInfo(s.path).fileName());
    // A package counts as a folder too, so code that wants plain folders has to look at both
    // flags.
    node.item.isFolder = s.folder || s.package;
    node.item.isPackage = s.package;
    // Clamped before the cast, since -1 would otherwise become group 4294967295.
    node.groupNumber = quint32(qMax(0, s.group));
    if (s.group > 0) {
        node.itemsInGroup = makeGroupCounter(1);
    }
    FoundItemPtr item = QBZTFoundItem::itemWithTreeNode(node, serial);
    // The node has no place for the removed state, so it is set on the finished item.
    if (s.group < 0)
        item->itemWillRemoveWithFlag();
    return item;
}

// Builds a song of a music library. The track ID goes into both the song info and the item, and
// iTunes decides which of the two libraries the song belongs to.
FoundItemPtr makeSong(const QString& path, const QString& id, bool iTunes, quint32 serial)
{
    TreeToCheck node;
    node.item.ref = FileRef::fromPath(path);
    node.item.setOriginalName(QFileInfo(path).fileName());
    node.item.setSongInfo(std::make_unique<SongInfo>());
    node.item.songInfo()->trackID = id;
    node.item.songInfo()->isSyncSong = 1;
    node.item.songInfo()->isiTunesTrackID = iTunes ? 1 : 0;
    node.groupNumber = 1;
    node.itemsInGroup = makeGroupCounter(3);
    FoundItemPtr item = QBZTFoundItem::itemWithTreeNode(node, serial);
    item->setTrackID(id);
    return item;
}

QStringList namesOf(const FoundItemList& items)
{
    QStringList out;
    for (const FoundItemPtr& i : items)
        out << i->name();
    return out;
}

// Records every script; answers as told.
class ScriptRecorder {
public:
    explicit ScriptRecorder(bool ok = true)
    {
        // The runner is shared by the whole process and holds a pointer to this recorder, so only
        // one recorder may live at a time and it has to outlive the calls it records.
        QBZTApplescript::setRunner([this, ok](const QString& script) {
            scripts << script;
            AppleScriptRun run;
            run.ok = ok;
            // A failed run carries its reason under "error", as well as ok being false.
            if (!ok)
                run.errorInfo = {{"error", QBZTApplescript::notAvailableError()}};
            return run;
        });
    }
    // An empty runner brings back the default one. Without this, the next script would be written
    // into a destroyed recorder.
    ~ScriptRecorder() { QBZTApplescript::setRunner({}); }
    QStringList scripts;
};

class ControllerActionsTest : public ::testing::Test {
protected:
    // The controller keeps working with the fixture's column and panel. A test holds it in a
    // local, which is destroyed before the fixture's members are.
    std::unique_ptr<QBZTFoundItemsController> build(const QVariantMap& result)
    {
        return builtController(result, column, panel);
    }

    PublishedPreferences prefs;
    TempTree tree;
    RecordingBasketColumn column;
    QBZTResultPanel panel;
};

} // namespace

// The answer comes in the reverse of the given order, with the items dropped that lie inside a
// listed plain folder or are no longer on disk.
TEST_F(ControllerActionsTest, GroupingByLocationKeepsWhatNoListedPlainFolderHolds)
{
    const QString a = QDir(tree.path()).filePath("A");
    tree.file("A/B/c", "c");
    tree.file("D/e", "e");
    tree.file("P.app/Contents/x", "x");
    const FoundItemPtr folderA = makeItem({a, 0, true}, 1);
    const FoundItemPtr c = makeItem({tree.at("A/B/c")}, 2);
    const FoundItemPtr e = makeItem({tree.at("D/e")}, 3);
    const FoundItemPtr package = makeItem({tree.at("P.app"), 0, false, true}, 4);
    const FoundItemPtr inPackage = makeItem({tree.at("P.app/Contents/x")}, 5);
    const FoundItemPtr gone = makeItem({QDir(tree.path()).filePath("vanished.txt")}, 6);

    struct Case {
        FoundItemList given;
        QStringList expected;
    };
    // In the first case c lies in A/B, below the listed A, and goes; e and A remain, reversed.
    // Without A in the list c stays. A package does not swallow its contents, so x stays beside
    // P.app. The vanished file is left out.
    const Case cases[] = {
        {{folderA, c, e}, {"e", "A"}},
        {{c, e}, {"e", "c"}},
        {{package, inPackage}, {"x", "P.app"}},
        {{gone, e}, {"e"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(namesOf(QBZTFoundItemsController::groupByLocation(k.given, nullptr)), k.expected)
            << k.expected.join(",").toStdString();

    // A stop while recording answers the items recorded until then.
    struct StopAfterOne : QBZTProgressDelegate {
        // Holds the highest count reported. Once one item has been recorded wasStopped() turns
        // true, so of e and c only e is answered.
        int seen = 0;
        bool wasStopped() const override { return seen >= 1; }
        void setAlreadyCheckedCount(int n) override { seen = qMax(seen, n); }
    } stopper;
    EXPECT_EQ(namesOf(QBZTFoundItemsController::groupByLocation({e, c}, &stopper)), QStringList{"e"});
}

TEST_F(ControllerActionsTest, GroupCountCountsDistinctGroupsAboveZero)
{
    tree.file("f", "f");
    FoundItemList items;
    quint32 serial = 1;
    // Group 4 counts once and 7 once, which makes 2. The item made with -1 has group number 0 and
    // the removed mark, and adds nothing. That all four share one file plays no part.
    for (qint32 g : {4, 4, 7, -1})
        items.push_back(makeItem({tree.at("f"), g}, serial++));
    EXPECT_EQ(QBZTFoundItemsController::groupCountWithArray(items), 2);
    EXPECT_EQ(QBZTFoundItemsController::groupCountWithArray({}), 0);
}

TEST_F(ControllerActionsTest, TrashedLibrarySongsAreToldToTheirLibrariesAndTheWindowDropsThem)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    const FoundItemList before = c->allItems();
    // Two items are taken away further down, and at least one has to be left for the counts to
    // mean something.
    ASSERT_GE(before.size(), 3u);
    RecordingPresenter presenter;

    // These songs are made by hand and are not in the window's list, so removing them does not
    // lower its item count. Their high serials keep them apart from the found items.
    const FoundItemList songs{makeSong(tree.file("s1.mp3", "1"), "101", true, 9001),
                              makeSong(tree.file("s2.mp3", "2"), "102", true, 9002),
                              makeSong(tree.file("s3.mp3", "3"), "201", false, 9003)};
    {
        ScriptRecorder scripts(true);
        EXPECT_FALSE(c->removeFromList(songs, true)); // no iPhoto item: nothing to answer YES
        // One script for each library, iTunes first. The IDs are joined with a newline after each,
        // the last included: songs 101 and 102 give "101\n102\n", and the other library gets
        // "201\n".
        ASSERT_EQ(scripts.scripts.size(), 2);
        EXPECT_EQ(scripts.scripts.at(0), QBZTApplescript::deletionScriptWithString("101\n102\n", true));
        EXPECT_EQ(scripts.scripts.at(1), QBZTApplescript::deletionScriptWithString("201\n", false));
    }
    // The message to the user arrives through the event loop, after removeFromList has returned,
    // so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !presenter.requests.isEmpty(); }));
    // A few more rounds of events give a second message the chance to show up before the count is
    // checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests.first().style, QBAlertRequest::Style::Informational);
    // A group count of -1 is the mark of a removed item.
    for (const FoundItemPtr& s : songs)
        EXPECT_EQ(s->groupCount(), -1);
    // The three songs count as removed although the window never listed them.
    EXPECT_EQ(c->alreadyRemoved(), 3);

    // A move sends no notice and shows nothing; the window loses the items.
    presenter.requests.clear();
    {
        ScriptRecorder scripts(true);
        // The second argument false stands for a move: the libraries are told nothing, whatever
        // the items are.
        const FoundItemList two(before.begin(), before.begin() + 2);
        EXPECT_FALSE(c->removeFromList(two, false));
        EXPECT_TRUE(scripts.scripts.isEmpty());
    }
    EXPECT_EQ(c->numberOfItems(), qsizetype(before.size() - 2));
    EXPECT_EQ(c->allItems().size(), before.size() - 2);
    // An unwanted message would come late as well, so events run before the check that there is
    // none.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.requests.isEmpty());
}

TEST_F(ControllerActionsTest, AniPhotoNoticeAnswersTheScriptsResult)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    RecordingPresenter presenter;
    // Makes a picture with a library item ID, which is what sets it apart from an ordinary file in
    // these removals.
    const auto photo = [&](const QString& id, quint32 serial) {
        TreeToCheck node;
        node.item.ref = FileRef::fromPath(tree.file(id + ".jpg", id.toUtf8()));
        node.item.setOriginalName(id + ".jpg");
        node.item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
        node.item.appSuppInfo()->itemID = id;
        return QBZTFoundItem::itemWithTreeNode(node, serial);
    };
    {
        // With a photo among the items the return value is the script's outcome, unlike the songs
        // above, where it stays false even after success.
        ScriptRecorder scripts(true);
        EXPECT_TRUE(c->removeFromList({photo("7", 9101)}, true));
    }
    {
        // The default runner: no scripting here; that is never success.
        EXPECT_FALSE(c->removeFromList({photo("8", 9102)}, true));
    }
}

TEST_F(ControllerActionsTest, ApertureItemsStayListedWhenTheyCannotBeTagged)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    const FoundItemList all = c->allItems();
    // Starts as true so that the false expected below can only have been written by the call.
    bool masters = true;
    QString keyword;
    // No recorder is in place, so the default runner fails the script. The keyword is filled in
    // all the same, while the item keeps its group count and stays listed.
    EXPECT_FALSE(c->markApertureItems({all.front()}, true, &masters, &keyword));
    EXPECT_FALSE(masters);
    EXPECT_EQ(keyword, QBZTFoundItemsController::apertureKeyword(true, false));
    EXPECT_NE(all.front()->groupCount(), -1);
    {
        // Now the script succeeds. It gets the item's track ID with a newline after it and the
        // keyword for the other value of the flag, and the item is marked as removed.
        ScriptRecorder scripts(true);
        EXPECT_TRUE(c->markApertureItems({all.front()}, false, &masters, &keyword));
        ASSERT_EQ(scripts.scripts.size(), 1);
        EXPECT_EQ(scripts.scripts.first(), QBZTApplescript::markApertureScriptWithString(
                                               all.front()->trackID().toString() + "\n",
                                               QBZTFoundItemsController::apertureKeyword(false, false)));
    }
    EXPECT_EQ(all.front()->groupCount(), -1);
}

TEST_F(ControllerActionsTest, LibraryListsAreNothingForAnEmptyWindowAndEmptyWithoutSuchItems)
{
    // A controller that was never given a result answers no value at all, which differs from the
    // empty list of a window that has items but none of that kind. The column is passed for two
    // roles.
    QBZTFoundItemsController empty(nullptr, &column, &column);
    EXPECT_FALSE(empty.iPodItems().has_value());
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    ASSERT_TRUE(c->iPodItems().has_value());
    EXPECT_TRUE(c->iPodItems()->empty());
    EXPECT_TRUE(c->mailItems()->empty());
}

namespace {

// A column whose smart baskets carry criteria.
class CriteriaColumn : public RecordingBasketColumn {
public:
    // Keyed by basket index. An index without an entry gives an empty map, so such a basket
    // carries no criteria.
    QMap<int, QVariantMap> criteria;
    QVariantMap searchCriteriaAtIndex(int index) const override { return criteria.value(index); }
};

} // namespace

// A folder on another volume can carry the inode number of a folder above
// an item; it holds nothing of that item. Two fresh tmpfs volumes number
// their entries alike.
TEST_F(ControllerActionsTest, GroupingByLocationComparesTheVolumeAsWellAsTheInode)
{
    const QString one = tree.at("one"), two = tree.at("two");
    ASSERT_TRUE(QDir().mkpath(one) && QDir().mkpath(two));
    // Mounting needs privileges that a test run often lacks, so a refusal skips the test instead
    // of failing it.
    if (::mount("tmpfs", QFile::encodeName(one).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs mount: " << ::strerror(errno);
    // The guard that unmounts does not exist yet, so the first volume has to be released by hand
    // before the skip.
    if (::mount("tmpfs", QFile::encodeName(two).constData(), "tmpfs", 0, "size=1m") != 0) {
        ::umount2(QFile::encodeName(one).constData(), MNT_DETACH);
        GTEST_SKIP() << "no tmpfs mount: " << ::strerror(errno);
    }
    // Unmounts on every way out from here on, a failed ASSERT included, since that returns from
    // the function. It runs before the fixture's tree is destroyed. MNT_DETACH lets the volume go
    // even while something still uses it.
    struct Unmount {
        QStringList targets;
        ~Unmount()
        {
            for (const QString& t : targets)
                ::umount2(QFile::encodeName(t).constData(), MNT_DETACH);
        }
    } unmount{{one, two}};
    // The same entries are created in the same order on both volumes, so that their inode numbers
    // agree.
    for (const QString& root : {one, two}) {
        ASSERT_TRUE(QDir().mkpath(root + "/d"));
        QFile f(root + "/d/f.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("same");
    }
    struct stat a {}, b {};
    ASSERT_EQ(::stat(QFile::encodeName(one + "/d").constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(two + "/d").constData(), &b), 0);
    // The test says something only if the two folders share an inode number and differ in device,
    // so anything else is skipped.
    if (a.st_ino != b.st_ino || a.st_dev == b.st_dev)
        GTEST_SKIP() << "the two volumes do not number their folders alike";

    const FoundItemPtr folder = makeItem({one + "/d", 0, true}, 1);
    const FoundItemPtr elsewhere = makeItem({two + "/d/f.txt"}, 2);
    const FoundItemPtr inside = makeItem({one + "/d/f.txt"}, 3);
    // The folder has the inode number of the file's parent but lies on another device, so the file
    // stays. The order is reversed again.
    EXPECT_EQ(namesOf(QBZTFoundItemsController::groupByLocation({folder, elsewhere}, nullptr)),
              (QStringList{"f.txt", "d"}));
    // The file that really lies in the folder goes, and the one on the other volume stays.
    EXPECT_EQ(namesOf(QBZTFoundItemsController::groupByLocation({folder, inside, elsewhere}, nullptr)),
              (QStringList{"f.txt", "d"}));
}

// The Aperture half of a library of both kinds gives its own label and
// priority first, the iPhoto half its own second; a later Aperture library
// reads as any location.
TEST_F(ControllerActionsTest, TheApertureHalfOfALibraryComesFirstWithItsOwnLabelAndPriority)
{
    const QString one = makeDuplicatesTree(tree);
    SearchRun search({one}, sameContentCriteria());
    // The locations are replaced by hand, so the labels and priorities do not depend on what the
    // search wrote.
    QVariantMap result = search.result();
    result.insert(kLocations,
                  QVariantList{QVariantMap{{"isAppSupport", true}, {"isAperture", true}, {"isiPhoto", true},
                                           {"apertureFerrowLabel", 3}, {"aperturePriority", 5},
                                           {"ferrowLabel", 4}, {"priority", 1}},
                               QVariantMap{{"ferrowLabel", 7}, {"priority", 0}},
                               QVariantMap{{"isAppSupport", true}, {"isAperture", true},
                                           {"apertureFerrowLabel", 9}, {"aperturePriority", 8},
                                           {"ferrowLabel", 10}, {"priority", 2}}});
    CriteriaColumn col;
    QBZTFoundItemsController c(nullptr, &col, &col);
    c.createListWithResult(result);
    // The list is built after createListWithResult returns, so nothing may be asked of it before
    // this.
    ASSERT_TRUE(waitUntil([&] { return c.listIsBuilt(); }, 20000));
    ASSERT_TRUE(c.isMultipleLocs());
    QStringList pairs;
    for (const QVariant& v : c.checkForPriority())
        pairs << QStringLiteral("%1:%2").arg(v.toMap().value("ferrowLabel").toInt()).arg(v.toMap().value("priority").toInt());
    // Three locations give four pairs. The library of both kinds gives 3:5 from its Aperture
    // values and then 4:1; the plain location gives 7:0. The last library gives 10:2 from its
    // ordinary values, and its 9 and 8 are not used.
    EXPECT_EQ(pairs, (QStringList{"3:5", "4:1", "7:0", "10:2"}));
    EXPECT_TRUE(c.isPriority());
}

TEST_F(ControllerActionsTest, TwoLocationsWithPrioritiesGetThePriorityBasketsAndTheOneSort)
{
    TempTree second;
    const QString one = makeDuplicatesTree(tree);
    second.file("other/a.txt", "alpha alpha alpha\n");
    SearchRun search({one, second.at("other")}, sameContentCriteria());
    QVariantMap result = search.result();
    result.insert(kLocations, QVariantList{QVariantMap{{"ferrowLabel", 0}, {"priority", 0}},
                                           QVariantMap{{"ferrowLabel", 1}, {"priority", 2}}});
    CriteriaColumn col;
    col.addBasket({RecordingBasketColumn::Basket::Smart, -1, "Items to Remove"});
    col.addBasket({RecordingBasketColumn::Basket::Smart, -1, "Masters"});
    // The index follows the order of adding, with 0 taken by the column's own first basket. The
    // value 1 of whichItem belongs to the items to remove and 0 to the masters.
    col.criteria[1] = {{"isPriorityGroup", true}, {"priorityGroupStruct", QVariantMap{{"whichItem", 1}}}};
    col.criteria[2] = {{"isPriorityGroup", true}, {"priorityGroupStruct", QVariantMap{{"whichItem", 0}}}};
    QBZTFoundItemsController c(nullptr, &col, &col);
    c.setDefaultBasketsMaker([](QBZTFoundItemsController&) {
        return QVariantMap{{"Items to Remove", QVariantMap{}}, {"Masters", QVariantMap{}}};
    });
    c.createListWithResult(result);
    ASSERT_TRUE(waitUntil([&] { return c.listIsBuilt(); }, 20000));
    EXPECT_TRUE(c.isMultipleLocs());
    EXPECT_TRUE(c.isPriority());

    const QVariantMap defaults = c.addDefaultBaskets();
    // A QVariantMap keeps its keys sorted, so the expected order is alphabetical and not that of
    // creation.
    EXPECT_EQ(defaults.keys(), (QStringList{"Items to Remove", "Masters"}));
    EXPECT_TRUE(col.calls().contains("setIsPriority:1"));
    EXPECT_EQ(col.countOf("setLocationPriorityInfo"), 1);

    // The priority column goes in at index 2 and out again.
    const auto column = [](const char* id, int pos) { return QVariant(QVariantMap{{"identifier", id}, {"position", pos}, {"width", 50.0}}); };
    QVariantList columns{column("A", 0), column("B", 1), column("C", 2), column("D", 3)};
    // Changes the list in place and renumbers the positions: C moves from 2 to 3 and D from 3 to
    // 4.
    c.updateColumsForPrioirty(columns);
    QStringList shown;
    for (const QVariant& v : columns)
        shown << QStringLiteral("%1%2").arg(v.toMap().value("identifier").toString()).arg(v.toMap().value("position").toInt());
    EXPECT_EQ(shown, (QStringList{"A0", "B1", "Priority2", "C3", "D4"}));

    // Both priority baskets are collected with basket 0 shown: one sort.
    const FoundItemList all = c.allItems();
    // The first two items serve as the ones to remove and the next two as the ones to keep, so the
    // sets do not overlap.
    ASSERT_GE(all.size(), 4u);
    const FoundItemList remove(all.begin(), all.begin() + 2);
    const FoundItemList keep(all.begin() + 2, all.begin() + 4);
    for (const FoundItemPtr& i : keep)
        i->setUserFlag(); // checked before: the masters basket clears it
    // Takes the place of the real search and chooses its answer by whichItem. It holds references
    // to remove and keep.
    c.setSmartBasketSearchRunner([&](QBZTFoundItemsController&, const QVariantMap& settings, const FoundItemList&,
                                     const QVariantMap& criteria) {
        EXPECT_TRUE(settings.contains("maxFerrowLabel"));
        return criteria.value("priorityGroupStruct").toMap().value("whichItem").toInt() == 1 ? remove : keep;
    });
    col.select(0);
    // After the first priority basket nothing is sorted yet; the sort waits until the second has
    // been collected too.
    ASSERT_TRUE(c.collectSmartItems(all, 1).has_value());
    EXPECT_FALSE(c.alreadySorted());
    ASSERT_TRUE(c.collectSmartItems(all, 2).has_value());
    EXPECT_TRUE(c.alreadySorted());
    // The items to remove end up checked. The masters end up unchecked, although they were checked
    // beforehand.
    for (const FoundItemPtr& i : remove)
        EXPECT_TRUE(i->userFlag());
    for (const FoundItemPtr& i : keep)
        EXPECT_FALSE(i->userFlag());
    const QBZTSortDescriptors sorted = c.currentSortDescriptors();
    ASSERT_EQ(sorted.size(), 5);
    QStringList keys;
    for (const QBZTSortDescriptor& d : sorted)
        keys << QStringLiteral("%1%2").arg(d.key, d.ascending ? "+" : "-");
    // The first key keeps the members of a duplicate group together, and the others order them
    // within it. Plus stands for ascending and minus for descending.
    EXPECT_EQ(keys, (QStringList{"DuplicateGroup+", "Check+", "Priority-", "FerrowLabel-", "Name+"}));

    // A further basket: its items end unchecked; no second sort.
    col.criteria[3] = {{"isReportGroup", true}};
    col.addBasket({RecordingBasketColumn::Basket::Smart, -1, "More"});
    // These criteria have no whichItem, which reads as 0, so the runner answers with the keep
    // items.
    ASSERT_TRUE(c.collectSmartItems(all, 3).has_value());
    EXPECT_EQ(c.basketTimes(), 3);

    // An "is in" criterion for a library that was not searched: nothing.
    col.criteria[3] = {{"isiPhotoIsIn", true}};
    EXPECT_FALSE(c.collectSmartItems(all, 3).has_value());
    // The runner refers to locals declared after c, which are destroyed before it. Waiting here
    // ensures that no thread of the controller is still at work when they go.
    c.waitForThreads();
}

namespace {

// A column whose panel completes library criteria, or fails, or never answers.
class LibraryColumn : public CriteriaColumn {
public:
    // The four ways a panel can behave. Answers and Fails reply later, NoPanel says at once that
    // nobody will reply, and Silent promises a reply that does not come.
    enum Mode { Answers, Fails, NoPanel, Silent } mode = Answers;
    bool criteriaAppSuppIsIn(const QVariantMap& criteria, QBZTFoundItemsController* sender) override
    {
        // Recorded in each mode, so a test can tell whether the question was asked at all.
        asked << criteria;
        switch (mode) {
        case Answers: {
            QVariantMap completed = criteria;
            completed.insert("completed", true);
            completed.insert("descr", "in the album Holidays");
            // Queued, so the reply runs from the event loop of the sender's thread and not inside
            // the question. The criteria are captured by value because the argument may be gone by
            // then.
            QMetaObject::invokeMethod(
                sender, [sender, completed] { sender->updateAppSuppDictCriteria(completed); }, Qt::QueuedConnection);
            return true;
        }
        case Fails:
            QMetaObject::invokeMethod(sender, [sender] { sender->appSuppCriteriaDidFail(); }, Qt::QueuedConnection);
            return true;
        case NoPanel:
            return false;
        case Silent:
            // True without a reply: only the controller's time limit can end the wait.
            return true;
        }
        return false;
    }
    QList<QVariantMap> asked;
};

} // namespace

TEST_F(ControllerActionsTest, LibraryCriteriaAreCompletedByThePanelAndNothingWaitsForEver)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    QVariantMap result = search.result();
    // Marks iPhoto as searched. Without it the "is in" basket would be refused before the panel is
    // asked.
    result.insert(kIsiPhoto, true);
    LibraryColumn col;
    col.addBasket({RecordingBasketColumn::Basket::Smart, -1, "In an album"});
    col.criteria[1] = {{"isiPhotoIsIn", true}};
    QBZTFoundItemsController c(nullptr, &col, &col);
    c.createListWithResult(result);
    ASSERT_TRUE(waitUntil([&] { return c.listIsBuilt(); }, 20000));
    ASSERT_TRUE(c.isiPhoto());
    QVariantMap searched;
    // Keeps the criteria that reach the search and answers with the first item, so both the
    // completion and the result can be checked.
    c.setSmartBasketSearchRunner([&](QBZTFoundItemsController&, const QVariantMap&, const FoundItemList& items,
                                     const QVariantMap& criteria) {
        searched = criteria;
        return FoundItemList(items.begin(), items.begin() + 1);
    });
    const FoundItemList all = c.allItems();
    // Shorter than the 5000 ms the test waits below, so a silent panel runs into the limit before
    // the test gives up.
    QBZTFoundItemsController::setAppSuppWaitLimitMs(1500);

    // The panel completes the criteria: the search gets them without "descr",
    // and the column shows the description.
    std::optional<FoundItemList> got;
    std::atomic<bool> collected{false};
    // collectSmartItems blocks until the panel has replied, and the reply is delivered on this
    // thread. Called directly from here, it would hold up the very event it waits for.
    std::thread collector([&] {
        got = c.collectSmartItems(all, 1);
        collected = true;
    });
    // The outcome is kept and the thread joined before the ASSERT. Returning with a thread that
    // can still be joined would end the whole process.
    const bool ended = waitUntil([&] { return collected.load(); }, 5000);
    collector.join();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), 1u);
    EXPECT_TRUE(searched.value("completed").toBool());
    EXPECT_FALSE(searched.contains("descr"));
    EXPECT_EQ(col.countOf("setCriteriaDescription:1"), 1);

    // A failure, no panel, or no answer at all: the basket gets nothing, and
    // the collection ends (the last after the time limit).
    for (LibraryColumn::Mode mode : {LibraryColumn::Fails, LibraryColumn::NoPanel, LibraryColumn::Silent}) {
        col.mode = mode;
        searched.clear();
        std::atomic<bool> done{false};
        // Starts with a value, so the check below proves that the call answered nothing.
        std::optional<FoundItemList> none{FoundItemList{}};
        std::thread t([&] {
            none = c.collectSmartItems(all, 1);
            done = true;
        });
        // EXPECT and not ASSERT, so that a failure still reaches the join.
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, 5000)) << int(mode);
        t.join();
        EXPECT_FALSE(none.has_value()) << int(mode);
        EXPECT_TRUE(searched.isEmpty());
    }
    // The limit is static and outlives this controller, so the short one must not be left for
    // later tests.
    QBZTFoundItemsController::setAppSuppWaitLimitMs(120000);

    // An "is in" criterion of a library that was not searched: nothing, no question.
    const int asked = col.asked.size();
    col.criteria[1] = {{"isMailIsIn", true}};
    EXPECT_FALSE(c.collectSmartItems(all, 1).has_value());
    // Mail was not among the searched libraries, so the refusal comes before the panel is involved
    // and the number of questions stays the same.
    EXPECT_EQ(col.asked.size(), asked);
}
