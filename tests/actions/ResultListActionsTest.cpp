// The result list's actions over a real search: the options sheet's request
// and answer, the move request, masters by group, labels, the burn
// preparation, and the whole trash journey to "itemsDidRemove".
#include "PreferenceFixtures.h"
#include "ActionsSupport.h"

#include "actions/QBZTResultListActions.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/QBZTSmartBasketPanel.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"
#include "actions/ui/QBColorLabelSheet.h"
#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "engine/LocationEntry.h"
#include "engine/SearchKeys.h"
#include "platform/FinderInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"
#include "results/ResultPreferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QFileInfo>
#include <QSet>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// Real searches: each engine stays until the fixture goes, since the window
// hands its nodes back to it.
class Searches : public QObject, public SilentSearchProgress {
public:
    // The result dictionary of a search, as the search posts it.
    QVariantMap run(const QStringList& folders, const QVariantMap& criteria)
    {
        // The engine goes into the vector before it runs, so it outlives this call, and a second
        // run adds another engine instead of replacing the first.
        engines.push_back(QBZTSearchController::initWithObject(this, this));
        engines.back()->setFolderSearcher({});
        const QVariantMap result = searchToTheEnd(*engines.back(), this, folders, criteria);
        // The same object serves each run, so its observers are dropped here; otherwise one left
        // from this search could still be called during the next.
        NotificationCenter::distributed().removeObservers(this);
        return result;
    }
    std::vector<std::unique_ptr<QBZTSearchController>> engines;
};

// The list and window as the actions see them.
class FakeHost : public ResultListHost {
public:
    // Not owned: buildDuplicates() points it at the fixture's controller once the list is built.
    // It is null until then.
    QBZTFoundItemsController* controller = nullptr;
    FoundItemList selection;
    QObject windowObject;
    // True means idle. A running job is faked by setting it to false, which makes trashAction()
    // beep; the real actions write it through setJobDidTerminated().
    bool terminated = true;
    bool gathering = false;
    bool flagColumn = false;
    bool emptyFoldersWindow = false;
    bool removing = false, labelling = false, noStop = false;
    int beeps = 0;
    QStringList progress;
    QStringList askedFolders;
    QList<QVariantMap> emptyFolderSearches;

    QBZTFoundItemsController* foundItemsCntrl() const override { return controller; }
    // With no basket column, the actions work from the selection above or from the items a test
    // passes in directly.
    QBZTBasketColumn* basketCntrl() const override { return nullptr; }
    QObject* window() const override { return const_cast<QObject*>(&windowObject); }
    FoundItemList selectedItems() const override { return selection; }
    bool flagColumnIsInstalled() const override { return flagColumn; }
    bool aMarkColumnIsInstalled() const override { return false; }
    bool isASearchForEmptyFoldersAfterTrashed() const override { return emptyFoldersWindow; }
    bool jobDidTerminate() const override { return terminated; }
    bool isGatheringSize() const override { return gathering; }
    void beep() override { ++beeps; }
    void setJobDidTerminated(bool on) override { terminated = on; }
    void setStartTime(double) override {}
    void setIsRemoving(bool on) override { removing = on; }
    void setIsLabelling(bool on) override { labelling = on; }
    void setNotShowStop(bool on) override { noStop = on; }
    bool notShowStop() const override { return noStop; }
    void setLabelCounts(qint32, qint32) override {}
    void showProgress(const QString& message) override { progress << message; }
    void updateMe() override {}
    void reloadAndPerformChangeSelectionWork() override {}
    // Only records the prompt. No panel opens, so the test has to give the answer itself through
    // chooseLocationPanelWillEnd().
    void askForDirectory(const QString& prompt) override { askedFolders << prompt; }
    void proceedToSearchEmptyFolders(const QVariantMap& info) override { emptyFolderSearches << info; }
};

// Preferences the result windows read, published for one test.
class Preferences : public TestPreferences {
public:
    Preferences()
        : TestPreferences(QStringLiteral("org.ferrow.actionstest"))
    {
    }
};

// Records the sheets' requests instead of opening them.
class SheetRecorder {
public:
    // The opener is set on the class, not on one actions object, so it serves whichever actions
    // object asks next. The lambda holds this recorder's address and must not outlive it.
    SheetRecorder()
    {
        QBZTResultListActions::setSheetOpener([this](const QString& sheet, const QVariantMap& r) {
            opened << sheet;
            last = r;
        });
    }
    // Clears the opener for everyone, not just for this recorder. Two recorders alive at once
    // would therefore leave none installed as soon as one of them ends.
    ~SheetRecorder() { QBZTResultListActions::setSheetOpener({}); }
    QStringList opened;
    QVariantMap last;
};

// Stands in for the move engine: keeps each request.
class ResultListActionsTest : public ::testing::Test {
protected:
    // The home trash outlives a single test, and later checks count its files exactly, so it has
    // to start empty.
    void SetUp() override { emptyHomeTrash(); }

    // A same-content search over a tree with three groups (3, 2 and 2 members).
    void buildDuplicates(const QVariantMap& extra = {})
    {
        // Seven files fall into groups by content: the report three times, the notes twice, the
        // photo twice. The names differ on purpose in places, and alone.txt has no partner, so it
        // must not turn up in the list.
        t.file("loc/a/report.txt", "the quarterly report\n");
        t.file("loc/b/report copy.txt", "the quarterly report\n");
        t.file("loc/c/report.txt", "the quarterly report\n");
        t.file("loc/a/notes.md", "notes, notes, notes\n");
        t.file("loc/c/notes.md", "notes, notes, notes\n");
        t.file("loc/a/photo.raw", QByteArray(3000, 'p'));
        t.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
        t.file("loc/alone.txt", "only one of me\n");
        controller = std::make_unique<QBZTFoundItemsController>(nullptr, nullptr);
        QVariantMap result = searches.run({t.at("loc")}, sameContentCriteria());
        // Extra entries go in after the search and before the list is built, so they override what
        // the search reported without changing which files it found.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            result.insert(it.key(), it.value());
        controller->createListWithResult(result);
        ASSERT_TRUE(waitUntil([&] { return controller->listIsBuilt(); }, 20000));
        controller->displayCurrentList(0);
        host.controller = controller.get();
    }

    // Defined below its caller. It is a member so that it can use the fixture's searches and
    // alerts.
    void trashFromTheWindow(bool withSheet);

    // The order of these members matters, since they are destroyed in reverse: the controller goes
    // first, while the host, the file tree and the engines that take its nodes back still exist,
    // and the preferences go last.
    Preferences prefs;
    Searches searches;
    TempTree t;
    RecordingPresenter alerts;
    FakeHost host;
    std::unique_ptr<QBZTFoundItemsController> controller;
};

// Makes an item that has a name and a group number but no file behind it, which is enough for
// tests of group matching. The counter of 2 gives it a group of two.
FoundItemPtr withGroup(qint32 g, quint32 serial)
{
    TreeToCheck node;
    node.item.setOriginalName(QStringLiteral("g%1").arg(g));
    node.groupNumber = quint32(g);
    node.itemsInGroup = makeGroupCounter(2);
    return QBZTFoundItem::itemWithTreeNode(node, serial);
}

} // namespace

// Each case sends a request, inspects what the recorder received, then cancels. The later part
// keeps items parked to check the questions a sheet asks, then the answer with nothing to move,
// and last the guard against a running job.
TEST_F(ResultListActionsTest, TheOptionsSheetOffersSecureTrashOnlyForATrashOfADuplicateSearch)
{
    buildDuplicates({{kExcludeFolder, false}});
    ASSERT_FALSE(controller->excludeFolder());
    SheetRecorder sheets;
    QBZTResultListActions actions(&host);
    const FoundItemList items = controller->items();
    struct Case {
        qint64 security;
        int action;
        bool available;
    };
    // Secure trash is on offer only when the action is 1 (trash) and the setting is 1 or 2.
    // Settings 0 and 3 refuse it, and the last case shows that setting 2 does not help a move.
    for (const Case& k : {Case{0, 1, false}, Case{1, 1, true}, Case{2, 1, true}, Case{3, 1, false}, Case{2, 0, false}}) {
        resultprefs::setObject(k.security, "Security Trash");
        actions.sendMoveActionWithItems(items, "info", k.action, k.action == 0 ? t.at("loc") : QString());
        EXPECT_EQ(sheets.last.value("sAvailable").toBool(), k.available) << k.security << " " << k.action;
        EXPECT_EQ(sheets.last.value("count").toInt(), int(items.size()));
        EXPECT_EQ(sheets.last.value("changeName").toString(),
                  StringTable::localized(k.action == 1 ? "Trash_Move" : "Move_Move"));
        EXPECT_TRUE(actions.observesContinueToMove());
        // The answer is addressed by idString(), so it reaches this actions object and no other. A
        // cancel has to release both the parked items and the observer, or the next case would
        // start with leftovers.
        NotificationCenter::local().post("continueToMove", actions.idString(), {{"cancel", true}, {"isTrash", k.action == 1}});
        EXPECT_FALSE(actions.itemsAreParked());
        EXPECT_FALSE(actions.observesContinueToMove());
    }
    resultprefs::setObject(qint64(2), "Security Trash");

    // The sheet's questions: sizes and counts of the parked items by option.
    items.front()->setUserFlag();
    actions.sendMoveActionWithItems(items, "info", 1);
    qint32 count = 0;
    // Option 2 means flagged items only. One item was flagged just before, so the count is 1 and
    // the size is that item's own.
    const quint64 size = actions.sizeOfParkedItemsWithFlagOption(2, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(size, items.front()->noFolderSize());
    // Option 1 is the counterpart of option 2: the one flagged item is left out and the rest
    // remain.
    EXPECT_EQ(actions.itemsToSubstituteWithOption(1).size(), items.size() - 1);

    // Option 2 with no flagged item: nothing to move, nothing stays parked.
    items.front()->setUserFlag();
    // The second setUserFlag() call took the flag off again, as it toggles. Option 2 therefore
    // selects nothing, and the answer must end in a message instead of a job.
    NotificationCenter::local().post("continueToMove", actions.idString(),
                                     {{"option", 2}, {"isTrash", true}, {"aliasDict", QVariantMap()}});
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.messages().first().contains(StringTable::localized("Trash_Descr")))
        << alerts.messages().first().toStdString();
    EXPECT_FALSE(actions.itemsAreParked());
    // The engine may not have been created at all, so its existence is tested before it is asked
    // about a job.
    EXPECT_FALSE(actions.hasMoveDel() && actions.moveDel()->jobInProgress());

    // The guard: a job running beeps and opens nothing.
    host.terminated = false;
    // The recorder still holds the openings from the cases above, so the check compares against
    // this count and not against zero.
    const int opened = sheets.opened.size();
    actions.trashAction();
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(sheets.opened.size(), opened);
}

// Groups 1, 3 and 7 have masters and the items belong to 7, 2, 3 and 5, so 2 and 5 drop out. This
// is tried on the function directly and then through a sheet answer; the second half follows a
// real move to its destination.
TEST_F(ResultListActionsTest, OnlyItemsWhoseGroupHasAMasterAreSentAndAMoveKeepsItsDestination)
{
    FoundItemList masters, items;
    quint32 serial = 1;
    for (qint32 g : {1, 3, 7})
        masters.push_back(withGroup(g, serial++));
    for (qint32 g : {7, 2, 3, 5})
        items.push_back(withGroup(g, serial++));
    FoundItemList sorted = items;
    // Puts the items in rising group order, 2, 3, 5, 7, matching the order of the masters, before
    // the direct call.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a->groupCount() < b->groupCount(); });
    QList<qint32> kept;
    for (const FoundItemPtr& i : QBZTResultListActions::removeItemsWithoutMaster(masters, sorted))
        kept << i->groupCount();
    EXPECT_EQ(kept, (QList<qint32>{3, 7}));
    {
        // The same through the sheet's answer: the request holds groups 3 and 7.
        SheetRecorder sheets;
        QBZTResultListActions actions(&host);
        // Here the items go in unsorted, as 7, 2, 3, 5, yet the request is expected to hold 3 and
        // then 7, so the ordering has to happen on the way to the request.
        actions.sendMoveActionWithItems(items, "info", 1);
        NotificationCenter::local().post(
            "continueToMove", actions.idString(),
            {{"option", 0}, {"isTrash", true},
             {"aliasDict", QVariantMap{{"moveMissingMasters", false}, {"aliasType", 1}, {"items", QVariant::fromValue(masters)}}}});
        QList<qint32> sent;
        for (const FoundItemPtr& i : actions.lastMoveRequest().value("items").value<FoundItemList>())
            sent << i->groupCount();
        EXPECT_EQ(sent, (QList<qint32>{3, 7}));
        EXPECT_EQ(actions.lastMoveRequest().value("aliasDict").toMap().value("aliasType").toInt(), 1);
        ASSERT_TRUE(actions.waitForJobs());
        alerts.requests.clear();
    }

    // A move answered without aliases still carries its destination.
    buildDuplicates();
    // The recorder in the block above cleared the opener when it ended, so a new one has to be
    // installed before the move can ask for its sheet.
    SheetRecorder sheets;
    QBZTResultListActions actions(&host);
    const QString dest = t.folder("dest");
    const FoundItemList some{controller->items().front()};
    actions.prepareToAskLocationWithItems(some);
    EXPECT_EQ(host.askedFolders, QStringList{"ask_move_Location"});
    // Stands in for the folder panel: the host only noted the prompt, and this call passes the
    // chosen folder on, which leads to the options sheet.
    actions.chooseLocationPanelWillEnd(1, {dest});
    EXPECT_EQ(sheets.opened.last(), "MovePanel");
    NotificationCenter::local().post("continueToMove", actions.idString(),
                                     {{"option", 0}, {"isTrash", false}, {"reportEmptyFolders", 1}, {"neastedEmptied", 0}});
    const QVariantMap request = actions.lastMoveRequest();
    // The answer posted above names no destination. It has to come from the folder chosen earlier
    // and kept with the parked items.
    EXPECT_EQ(request.value("destination").toString(), dest);
    // None of these three keys was in the answer either; the actions must add them so that the
    // request is complete.
    EXPECT_TRUE(request.contains("aliasDict"));
    EXPECT_TRUE(request.contains("renameOption"));
    EXPECT_TRUE(request.contains("preserveDirOption"));
    EXPECT_EQ(request.value("reportEmptyFolders").toInt(), 1);
    // The move runs as a job, so the file can be looked for in the destination only after it has
    // ended.
    ASSERT_TRUE(actions.waitForJobs());
    EXPECT_TRUE(QFileInfo::exists(QDir(dest).filePath(some.front()->name())));

    // In a window of emptied folders the request never asks for the report.
    host.emptyFoldersWindow = true;
    actions.sendMoveActionWithItems({controller->items().front()}, "info", 1);
    NotificationCenter::local().post("continueToMove", actions.idString(),
                                     {{"option", 0}, {"isTrash", true}, {"reportEmptyFolders", 1}});
    // The answer asks for the report with 1, but the host says this window already lists emptied
    // folders, so the request must carry 0.
    EXPECT_EQ(actions.lastMoveRequest().value("reportEmptyFolders").toInt(), 0);
    // The folder chosen for the earlier move must not leak into a later trash request.
    EXPECT_FALSE(actions.lastMoveRequest().contains("destination"));
    ASSERT_TRUE(actions.waitForJobs());
}

// Writes known flags to a real file, answers the label request three times and reads the flags
// back from disk after each job.
TEST_F(ResultListActionsTest, LabelsSetTheColourBitsOfTheFinderInformation)
{
    buildDuplicates();
    const FoundItemPtr item = controller->items().front();
    const QString path = storedPathOf(item);
    // The Finder information is kept in user attributes of the file, so without them the test
    // could only fail. The check needs a real path and therefore follows the search.
    if (!supportsUserAttributes(path))
        GTEST_SKIP() << "the file system of the test tree keeps no user attributes";
    FinderInfo before;
    before.setFinderFlags(0x4001); // invisible and another bit: both kept
    ASSERT_EQ(writeFinderInfo(path, before), kNoErr);
    SheetRecorder sheets;
    QBZTResultListActions actions(&host);
    host.selection = {item};
    // The label sits in bits 1 to 3, so it is shifted left by one: 3 becomes 0x06 and 7 becomes
    // 0x0E. Label 0 comes after 3 to show that old colour bits are cleared, not merged.
    for (const auto& [label, bits] : {std::pair{3, 0x06}, std::pair{0, 0x00}, std::pair{7, 0x0E}}) {
        actions.systemLabelAction(1);
        ASSERT_EQ(sheets.opened.last(), "ColorLabelPanel");
        EXPECT_EQ(sheets.last.value("count").toInt(), 1);
        NotificationCenter::local().post("continueToAssigLabel", actions.idString(), {{"label", label}, {"option", 0}});
        ASSERT_TRUE(actions.waitForJobs());
        FinderInfo after;
        ASSERT_EQ(readFinderInfo(path, after), kNoErr);
        EXPECT_EQ(after.finderFlags() & 0x0E, bits) << label;
        EXPECT_EQ(after.finderFlags() & 0x4001, 0x4001);
        // The item in memory must follow the file, since the list shows the item and does not read
        // the file again here.
        EXPECT_EQ(item->finderFlags() & 0x0E, bits);
        EXPECT_TRUE(host.terminated);
        EXPECT_FALSE(host.labelling);
    }
    // A vanished item is skipped without a message.
    QFile::remove(path);
    // The host's selection still holds the item, although its file has just been removed.
    actions.systemLabelAction(1);
    NotificationCenter::local().post("continueToAssigLabel", actions.idString(), {{"label", 2}, {"option", 0}});
    ASSERT_TRUE(actions.waitForJobs());
    EXPECT_EQ(actions.labelFailures(), 0);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

namespace {

class RecordingBurner : public QBZTBurnTarget {
public:
    bool stop = false;
    // Tells a hand-over of an empty list apart from no hand-over at all, which the item count
    // alone could not do.
    bool handed = false;
    FoundItemList items;
    quint64 total = 0;
    QVariantMap info;
    bool wasStopped() const override { return stop; }
    void setBurnItems(const FoundItemList& i, quint64 t, const QVariantMap& o) override
    {
        handed = true;
        items = i;
        total = t;
        info = o;
    }
};

// Builds an item for a real file but marks it by hand as a synced song. The size of 10 is set here
// and not read from the file.
FoundItemPtr syncSong(const QString& path, quint32 serial)
{
    TreeToCheck node;
    node.item.ref = FileRef::fromPath(path);
    node.item.setOriginalName(QFileInfo(path).fileName());
    node.item.dataSize = 10;
    // The song information has to be set first, since the next lines write through the pointer it
    // provides.
    node.item.setSongInfo(std::make_unique<SongInfo>());
    node.item.songInfo()->isSyncSong = 1;
    node.item.songInfo()->trackID = "1";
    return QBZTFoundItem::itemWithTreeNode(node, serial);
}

} // namespace

// Five items are parked, three from the search and two synced songs. The question about the songs
// is answered both ways, and the recording burner shows what arrives each time.
TEST_F(ResultListActionsTest, BurningSkipsSyncedSongsAsksOnceAndACancelHandsOverNothing)
{
    buildDuplicates();
    SheetRecorder sheets;
    QBZTResultListActions actions(&host);
    const FoundItemList shown = controller->items();
    FoundItemList three(shown.begin(), shown.begin() + 3);
    FoundItemList five = three;
    five.push_back(syncSong(t.file("s1.mp3", "1"), 901));
    five.push_back(syncSong(t.file("s2.mp3", "2"), 902));
    // Adds up the three ordinary items only, so a synced song that slipped through would be
    // noticed in the total as well as in the count.
    quint64 expected = 0;
    for (const FoundItemPtr& i : three)
        expected += i->noFolderSize();

    struct Case {
        int answer;
        size_t handed;
    };
    // The default answer goes on without the two songs and hands over 3 items; the alternate
    // answer cancels and hands over 0.
    for (const Case& k : {Case{kAlertDefaultReturn, 3}, Case{kAlertAlternateReturn, 0}}) {
        alerts.requests.clear();
        alerts.answer = k.answer;
        controller->setIsChanged(false);
        host.selection.clear();
        // Park the five as the burn action does with a displayed basket.
        actions.sendMoveActionWithItems(five, "burn", 1);
        RecordingBurner burner;
        actions.doContinueBurn({{"discName", "Duplicate"}, {"option", 0}, {"preserveDirOption", 0}}, &burner);
        // The burner is called even after a cancel, then with an empty list and a total of 0.
        ASSERT_TRUE(burner.handed);
        EXPECT_EQ(burner.items.size(), k.handed);
        EXPECT_EQ(burner.total, k.handed ? expected : 0u);
        ASSERT_GE(alerts.requests.size(), 1);
        EXPECT_TRUE(alerts.messages().first().contains("2 songs")) << alerts.messages().first().toStdString();
        EXPECT_FALSE(actions.itemsAreParked());
        // The burn has released the parked items, but the request made by
        // sendMoveActionWithItems() has had no answer yet. The cancel closes it before the next
        // round.
        NotificationCenter::local().post("continueToMove", actions.idString(), {{"cancel", true}, {"isTrash", true}});
    }
    // Largest first.
    alerts.answer = kAlertDefaultReturn;
    actions.sendMoveActionWithItems(three, "burn", 1);
    RecordingBurner burner;
    actions.doContinueBurn({{"option", 0}}, &burner);
    ASSERT_EQ(burner.items.size(), 3u);
    // The flag handed to the burner is the opposite of the controller's setting for leaving
    // folders out.
    EXPECT_EQ(burner.info.value("containsFolders").toBool(), !controller->excludeFolder());
    NotificationCenter::local().post("continueToMove", actions.idString(), {{"cancel", true}, {"isTrash", true}});
}

// Selects four of the seven files for the trash plus one more that would wipe out a group, runs
// the real engine, then checks the disk, the trash folder and the controller against each other.
TEST_F(ResultListActionsTest, TrashingAllButOneOfEachGroupLeavesOneMemberAndTheWindowDropsTheRest)
{
    buildDuplicates();
    // No recorder here: the test relies on the opener being empty, so a test that installs one
    // must clear it when it is done.
    QBZTResultListActions actions(&host);
    const FoundItemList all = controller->allItems();
    ASSERT_EQ(all.size(), 7u);
    // With whichItem 1 the selection is all but one member of each group: 2 of 3, 1 of 2 and 1 of
    // 2, which makes 4 of the 7 items.
    const std::optional<FoundItemList> basket = ReportGroupSelection(
        {{"isReportGroup", true}, {"reportGroupStruct", QVariantMap{{"whichItem", 1}}}}, all);
    ASSERT_TRUE(basket.has_value());
    ASSERT_EQ(basket->size(), 4u);
    // The selection also holds the first member of one group: the engine
    // refuses it, since it would be that group's last member on disk.
    FoundItemList selection = *basket;
    // Looks for the member of the first basket item's group that the basket left out. There is
    // exactly one, so the selection grows from 4 to 5.
    for (const FoundItemPtr& i : all)
        if (std::find(basket->begin(), basket->end(), i) == basket->end() && i->groupCount() == (*basket)[0]->groupCount())
            selection.push_back(i);
    ASSERT_EQ(selection.size(), 5u);

    // No options sheet: the engine gets the default options.
    actions.sendMoveActionWithItems(selection, "Trash_Selection", 1);
    ASSERT_TRUE(actions.waitForJobs(60000));

    QMap<qint32, int> onDisk;
    for (const FoundItemPtr& i : all)
        onDisk[i->groupCount() == -1 ? 0 : i->groupCount()] += QFileInfo::exists(storedPathOf(i)) ? 1 : 0;
    QSet<QString> groupsLeft;
    int left = 0;
    for (const FoundItemPtr& i : all)
        if (QFileInfo::exists(storedPathOf(i)))
            ++left;
    // Five were asked for and one was refused, so 4 of the 7 files are gone and 3 remain.
    EXPECT_EQ(left, 3); // one member of each of the three groups
    // The refused item must be reported, so at least one message is expected.
    EXPECT_GE(alerts.requests.size(), 1)
        << alerts.messages().join('\n').toStdString();
    const QStringList trashed = QDir(homeTrash() + "/files").entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(trashed.size(), 4);
    // The trash keeps each file under files and its record under info, with the same name plus
    // .trashinfo. A file without its record could not be restored.
    for (const QString& name : trashed)
        EXPECT_TRUE(QFileInfo::exists(homeTrash() + "/info/" + name + ".trashinfo")) << name.toStdString();
    // The engine leaves a hidden file of its own at the top of the trash. Names with a leading dot
    // are listed only when QDir::Hidden is given.
    EXPECT_FALSE(QDir(homeTrash()).entryList({".Ferrow_*"}, QDir::Files | QDir::Hidden).isEmpty());

    // "itemsDidRemove" took the four out of the window; the removal job ended.
    EXPECT_EQ(controller->numberOfItems(), 3);
    EXPECT_EQ(controller->allItems().size(), 3u);
    EXPECT_TRUE(host.terminated);
    EXPECT_FALSE(host.removing);
    EXPECT_FALSE(host.progress.isEmpty());
    EXPECT_TRUE(host.progress.last().contains("4")) << host.progress.last().toStdString();
    EXPECT_TRUE(host.noStop == false);
    EXPECT_TRUE(actions.moveDel()->dArray().empty());
}

// Runs the journey twice, first without and then with the options sheet.
TEST_F(ResultListActionsTest, InAResultWindowTheTrashOfAllButOneEmptiesTheBasketAndTheListFollows)
{
    for (const bool withSheet : {false, true}) {
        SCOPED_TRACE(withSheet ? "options sheet" : "no options sheet");
        // SetUp() ran once for both rounds, so the trash still holds the four files of the first
        // round and has to be emptied again.
        emptyHomeTrash();
        trashFromTheWindow(withSheet);
    }
}

// Plays the user's part in a real result window: show the search, click the basket that spares one
// item per group, choose Move to Trash and, if asked for, press Continue. It waits for each step
// to settle, then checks disk, trash and list, and undoes the installed hooks.
void ResultListActionsTest::trashFromTheWindow(bool withSheet)
{
    // Hides the fixture's tree of the same name, so each round gets fresh files. The first round
    // has already trashed four of its own.
    TempTree t;
    InstallSmartBasketPanel();
    InstallSmartBasketSearch();
    QBZTBasketColumnView::installInResultWindows();
    if (withSheet)
        InstallResultListActionsUI();
    else
        InstallResultListActions();
    t.file("loc/a/report.txt", "the quarterly report\n");
    t.file("loc/b/report copy.txt", "the quarterly report\n");
    t.file("loc/c/report.txt", "the quarterly report\n");
    t.file("loc/a/notes.md", "notes, notes, notes\n");
    t.file("loc/c/notes.md", "notes, notes, notes\n");
    t.file("loc/a/photo.raw", QByteArray(3000, 'p'));
    t.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
    QVariantMap result = searches.run({t.at("loc")}, sameContentCriteria());
    result.insert(kDoNotBringToFront, true);
    auto w = std::make_unique<QBZTResultWindow>();
    w->panel().showResult(result);
    QBZTResultList* list = w->panel().resultList();
    ASSERT_TRUE(list->actions());
    // The list counts as ready only when loading is complete, all seven rows are shown and no job
    // runs. The controller may not exist yet on the first tries, hence the null check.
    ASSERT_TRUE(waitUntil([&] {
        QBZTFoundItemsController* c = list->foundItemsController();
        return c && c->loadingIsComplete() && w->model()->rowCount() == 7 && list->jobDidTerminate();
    }, 20000));
    auto* columnView = qobject_cast<QBZTBasketColumnView*>(w->basketColumn());
    ASSERT_TRUE(columnView);
    QBZTBasketCntrl& column = columnView->column();
    const int last = column.lastBasketPosition();
    // The position is simply the last one, so the title is checked to be sure that this is the
    // basket the test is about.
    ASSERT_EQ(column.basketTitleAtIndex(last), StringTable::localized("All but one item of each duplicate group"));
    column.controllerAtIndex(last)->basketView()->clickInHighlight();
    ASSERT_TRUE(waitUntil([&] {
        return column.currSelected() == last && column.jobDidTerminate() && w->model()->rowCount() == 4
               && list->jobDidTerminate();
    }, 10000));
    // Taken before the trash, while it still holds all seven items; the basket narrows the rows to
    // 4 but not this list. Afterwards the controller would name only the survivors.
    const FoundItemList all = list->foundItemsController()->allItems();

    // Result menu, Move to Trash; with the options sheet, Continue.
    list->resultMenuAction(7);
    if (withSheet) {
        // The list returns its actions through an interface, so a dynamic cast finds the QObject
        // side, whose children include the open sheet.
        auto* owner = dynamic_cast<QObject*>(list->actions());
        ASSERT_TRUE(owner);
        QBZTMovePanel* panel = owner->findChild<QBZTMovePanel*>();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->count(), 4);
        panel->performAction(1);
        // The opener is shared by all actions objects and would otherwise stay set for tests that
        // expect no sheet.
        QBZTResultListActions::setSheetOpener({});
    }
    // Zero rows, because the selected basket held just the four trashed items. The job flags are
    // awaited too, since rows can go before the job has ended.
    ASSERT_TRUE(waitUntil([&] {
        return w->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving();
    }, 20000));
    int left = 0;
    for (const FoundItemPtr& i : all)
        left += QFileInfo::exists(storedPathOf(i)) ? 1 : 0;
    EXPECT_EQ(left, 3);
    const QStringList trashed = QDir(homeTrash() + "/files").entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(trashed.size(), 4);
    for (const QString& name : trashed)
        EXPECT_TRUE(QFileInfo::exists(homeTrash() + "/info/" + name + ".trashinfo")) << name.toStdString();
    EXPECT_EQ(list->foundItemsController()->allItems().size(), 3u);
    // Unlike the test above, this selection spares one member of each group, so nothing is refused
    // and no message may appear.
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();

    // The all-items basket shows the three that are left.
    column.controllerAtIndex(0)->basketView()->clickInHighlight();
    ASSERT_TRUE(waitUntil([&] { return column.currSelected() == 0 && w->model()->rowCount() == 3; }, 10000));
    w->panel().setShowWindowTerminated(true);
    w.reset();
    // Both hooks are global. They are cleared after the window has gone, so later tests do not
    // inherit them.
    SetResultListActionsFactory({});
    SetSmartBasketSelection({});
}

TEST_F(ResultListActionsTest, TheLabelRequestShowsTheLabelSheetWhoseAnswerLabelsTheItems)
{
    buildDuplicates();
    const FoundItemPtr item = controller->items().front();
    const QString path = storedPathOf(item);
    if (!supportsUserAttributes(path))
        GTEST_SKIP() << "the file system of the test tree keeps no user attributes";
    // Installed only after the skip above, so a skipped run leaves no opener behind.
    InstallResultListActionsUI();
    QBZTResultListActions actions(&host);
    host.selection = {item};
    actions.systemLabelAction(1);
    QBColorLabelSheet* sheet = nullptr;
    // The sheet is a window of its own, so it is looked for among the top-level widgets. The
    // visibility check passes over hidden sheets that may remain from before.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<QBColorLabelSheet*>(w); s && s->isVisible())
            sheet = s;
    ASSERT_TRUE(sheet) << "the label request showed no sheet";
    auto* cont = sheet->findChild<QPushButton*>("continueBtn");
    ASSERT_TRUE(cont);
    sheet->panel()->labelView()->labelAction(2);
    // Continue has to be enabled once a label is chosen, as a click on a disabled button does
    // nothing and the job would never start.
    ASSERT_TRUE(cont->isEnabled());
    cont->click();
    ASSERT_TRUE(actions.waitForJobs());
    FinderInfo after;
    ASSERT_EQ(readFinderInfo(path, after), kNoErr);
    // Label 2 shifted left by one gives 0x04.
    EXPECT_EQ(after.finderFlags() & 0x0E, 0x04);
    QBZTResultListActions::setSheetOpener({});
    delete sheet;
}
