// The move and trash options sheet: its state, the "continueToMove" answer,
// the bands, and the request it hands the engine end to end; the thin
// dialogs over it and the restore window.
#include "ActionsSupport.h"

#include "actions/QBZTMoveActions.h"
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTRestore.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTRestoreWindow.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// Only the home Trash: other programs' volume Trash folders (tmpfs mounts of
// tests running at the same time) stay out of these lists.
const QList<MountEntry> kHomeOnly;

// Hears "continueToMove" for one object.
struct Heard {
    // The lambda captures this, so a Heard has to stay at one address while posts can arrive. Its
    // QObject member makes it non-copyable, which keeps that true.
    explicit Heard(QObject* delegate)
    {
        NotificationCenter::local().addObserver(&context, "continueToMove", ObjectRegistry::idString(delegate),
                                                [this](const Notification& n) { posts << n.userInfo; });
    }
    QObject context;
    // The userInfo of each post in order of arrival, so a test can check how many answers came as
    // well as their keys.
    QList<QVariantMap> posts;
};

// Members are built from top to bottom and destroyed in reverse, so the presenter exists before
// the engine and the panel and is still there when they go.
class MoveOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests look for fixed names in the Trash. A leftover a.txt would make the next one
        // arrive under a number, such as "a  1.txt".
        emptyHomeTrash();
        a = t.file("loc/a.txt", "aaaa");
        b = t.file("loc/b.txt", "bb");
        // The list is taken after both files are written and therefore holds two items. The counts
        // in the tests rest on that number.
        items = itemsOfFiles({t.at("loc")});
    }
    // Builds the dictionary for tests that open the panel directly, without QBZTMoveActions. The
    // pointers are wrapped explicitly as QObject*: a variant made from a derived pointer type
    // would hold that other type, and reading it back as stored would differ from what the panel
    // gets elsewhere.
    QVariantMap dict(bool isTrash, QObject* delegate, bool flagColumn = true, bool sAvailable = false)
    {
        return {{"window", QVariant::fromValue<QObject*>(&window)},
                {"delegate", QVariant::fromValue<QObject*>(delegate)},
                {"isTrash", isTrash},
                {"info", QString("Trash the selected items")},
                {"sAvailable", sAvailable},
                {"flagColumnIsInstalled", flagColumn},
                {"isSameSearch", false}};
    }
    RecordingPresenter alerts;
    TempTree t;
    QString a, b;
    FoundItemList items;
    QObject window;
    QBZTMoveToTrash engine;
    QBZTMovePanel panel;
};

} // namespace

// Goes once through the opening of the panel, the options and the cancel answer. Continue follows
// the count: it is enabled for 2 and 1 and disabled for 0.
TEST_F(MoveOptions, CountsByOptionEnableContinueAndCancelPostsOnlyTwoKeys)
{
    QBZTMoveActions actions(&engine, &panel, &window);
    Heard heard(&actions);
    // The 1 asks for a trash, which comes back as isTrash in the answer; the move tests pass 0 and
    // a destination.
    actions.sendMoveActionWithItems(items, "Trash the selected items", 1);
    EXPECT_EQ(panel.count(), 2);
    EXPECT_EQ(panel.countText(), "2");
    EXPECT_TRUE(panel.continueEnabled());
    // No item is flagged: option 2 selects none.
    panel.optionsMtxAction(2);
    EXPECT_EQ(panel.count(), 0);
    EXPECT_FALSE(panel.continueEnabled());
    items[0]->setUserFlag();
    // The option is chosen again after the flag is set so that the count is taken anew: 0 flagged
    // items become 1.
    panel.optionsMtxAction(2);
    EXPECT_EQ(panel.count(), 1);
    EXPECT_TRUE(panel.continueEnabled());

    // 0 is the cancel answer, 1 is continue.
    panel.performAction(0);
    ASSERT_EQ(heard.posts.size(), 1);
    // The whole map is compared, so an additional key in a cancel answer, such as "option", fails
    // here too.
    EXPECT_EQ(heard.posts[0], (QVariantMap{{"cancel", true}, {"isTrash", true}}));
    EXPECT_TRUE(engine.itemsToMove().empty());
    EXPECT_FALSE(engine.jobInProgress());
    items[0]->setUserFlag();
}

TEST_F(MoveOptions, AContinuedTrashPostsFiveKeysAndTheJobTrashesTheChosenItems)
{
    QBZTMoveActions actions(&engine, &panel, &window);
    actions.setAllItems(items);
    Heard heard(&actions);
    bool ended = false;
    // Connected before the answer is given, because performAction starts the job and its end is
    // announced by a signal that a later connection could miss.
    QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    actions.sendMoveActionWithItems(items, "Trash the selected items", 1);
    panel.optionsMtxAction(0);
    panel.setCreateAliasCheck(false);
    panel.setAliasItems({{"aliasType", 0}, {"items", QVariantList{}}});
    panel.performAction(1);
    ASSERT_EQ(heard.posts.size(), 1);
    const QVariantMap posted = heard.posts[0];
    // QMap returns its keys sorted, so the expected list is alphabetical whatever order the panel
    // inserts them in.
    EXPECT_EQ(posted.keys(), (QStringList{"aliasDict", "isTrash", "neastedEmptied", "option", "reportEmptyFolders"}));
    // The alias answer is dropped while its check box is off.
    EXPECT_TRUE(posted.value("aliasDict").toMap().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ended; }, 30000));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(homeTrash() + "/files/a.txt"));
    EXPECT_TRUE(QFile::exists(homeTrash() + "/info/b.txt.trashinfo"));
    EXPECT_EQ(actions.lastRequest().value("aliasDict").toMap(), QVariantMap());
}

// The stand-alone move actions check the masters when the job starts: a
// master that the job trashes is no master, and without "moveMissingMasters"
// its group's items stay where they are.
TEST_F(MoveOptions, AMasterThatTheJobTrashesIsNoMasterForTheMoveActionsEither)
{
    const QString one = t.file("dup/one.txt", "same bytes"), two = t.file("dup/two.txt", "same bytes");
    t.file("dup/three.txt", "same bytes");
    // A real search is needed here: the master check works on duplicate groups, which a plain
    // listing of files does not supply.
    SearchRun run({t.at("dup")}, sameContentCriteria());
    // three.txt is left out of the job, so the group would keep a copy on disk. What stops the job
    // is therefore the missing master and not the protection of the last member.
    const FoundItemList job{itemAt(run.items(), one), itemAt(run.items(), two)};
    ASSERT_TRUE(job[0] && job[1]);
    QBZTMoveActions actions(&engine, &panel, &window);
    actions.setAllItems(run.items());
    bool nothing = false;
    QObject::connect(&actions, &QBZTMoveActions::nothingToMove, [&] { nothing = true; });
    actions.sendMoveActionWithItems(job, "Trash the selected items", 1);
    panel.optionsMtxAction(0);
    panel.setCreateAliasCheck(true);
    // The master named is one.txt, which is itself in the job, so it does not count and the group
    // is left without one. With "moveMissingMasters" false both one.txt and two.txt drop out, and
    // no item remains to be moved.
    panel.setAliasItems({{"moveMissingMasters", false},
                         {"items", QVariant::fromValue(FoundItemList{job[0]})},
                         {"aliasType", 1}});
    panel.performAction(1);
    // Checked without a wait: nothingToMove is emitted inside performAction, before any job
    // begins.
    EXPECT_TRUE(nothing);
    EXPECT_FALSE(engine.jobInProgress());
    // isFile() follows links, so a file replaced by a link to another copy would still pass it.
    // The second test rules that out.
    for (const QString& p : {one, two})
        EXPECT_TRUE(QFileInfo(p).isFile() && !QFileInfo(p).isSymLink()) << p.toStdString();
}

TEST_F(MoveOptions, AMoveCarriesItsDestinationAndOptionsAndFilteringToNothingStartsNoJob)
{
    const QString dest = t.folder("dest");
    QBZTMoveActions actions(&engine, &panel, &window);
    actions.setAllItems(items);
    bool ended = false;
    QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    actions.sendMoveActionWithItems(items, "Move the selected items", 0, dest);
    panel.setRenameCheck(true);
    // Option 1 takes the unflagged items, which here are both.
    panel.optionsMtxAction(1);
    panel.performAction(1);
    const QVariantMap posted = panel.lastPosted();
    EXPECT_EQ(posted.value("renameOption").toInt(), 1);
    // The test sets no option for keeping the folder structure, so the answer carries 0 and both
    // files land directly in dest.
    EXPECT_EQ(posted.value("preserveDirOption").toInt(), 0);
    EXPECT_EQ(actions.lastRequest().value("destination").toString(), dest);
    ASSERT_TRUE(waitUntil([&] { return ended; }, 30000));
    EXPECT_EQ(entriesOf(dest), (QStringList{"a.txt", "b.txt"}));

    // Everything flagged, option 1 (unflagged): nothing to move, an alert.
    const FoundItemList moved = itemsOfFiles({dest});
    // These are new items read from dest, not the ones moved above, so their flags have to be set
    // here.
    for (const FoundItemPtr& p : moved)
        p->setUserFlag();
    QBZTMoveActions second(&engine, &panel, &window);
    second.sendMoveActionWithItems(moved, "Move", 0, t.folder("other"));
    EXPECT_FALSE(panel.continueEnabled());
    // With a count of 0 Continue is disabled, so the answer is handed over directly. This reaches
    // the filter in the actions object itself: option 1 drops both flagged items.
    second.continueToMove({{"option", 1}, {"isTrash", false}, {"aliasDict", QVariantMap()}});
    EXPECT_FALSE(engine.jobInProgress());
    // One alert in the whole test, so the first move raised none.
    EXPECT_EQ(alerts.requests.size(), 1);
}

TEST_F(MoveOptions, BandsChangeTheHeightOnlyOnAStateChangeAndSetTheNotes)
{
    QObject delegate;
    // Read before the panel is shown for the first time, while the height still includes the three
    // bands subtracted below.
    const int full = panel.height();
    panel.showPanelWithDict(dict(true, &delegate));
    // A trash without security: security and move-only bands hidden; the
    // alias band is offered only for duplicate searches.
    EXPECT_EQ(panel.height(), full - QBZTMovePanel::kSecurityBand - QBZTMovePanel::kMoveBand - QBZTMovePanel::kAliasBand);
    EXPECT_EQ(panel.undoNote(), QBInterfaceUtilities::sharedControl().replaceFerrowName(StringTable::localized("trashUndoString")));
    const int trashHeight = panel.height();
    panel.showPanelWithDict(dict(true, &delegate));
    // The same state again must not subtract the bands a second time.
    EXPECT_EQ(panel.height(), trashHeight);
    panel.showPanelWithDict(dict(false, &delegate));
    // Going from a trash to a move brings back the move band and nothing else, a gain of 51.
    EXPECT_EQ(panel.height(), trashHeight + 51);
    EXPECT_TRUE(panel.moveBandVisible());
    EXPECT_EQ(panel.undoNote(), QBInterfaceUtilities::sharedControl().replaceFerrowName(StringTable::localized("moveUndoString")));
    EXPECT_FALSE(panel.securityVisible());
    // A trash with the security note.
    panel.showPanelWithDict(dict(true, &delegate, true, true));
    EXPECT_TRUE(panel.securityVisible());
    EXPECT_EQ(panel.trashNote(), StringTable::localized("MoveOptions_TrashNote"));
    // Aperture items: the instructions with their phrase, also for a move.
    QVariantMap ap = dict(false, &delegate);
    // This dictionary has "sAvailable" false, so the note band becomes visible because of the item
    // kind alone.
    ap.insert("isAperture", true);
    ap.insert("isMasterImages", true);
    panel.showPanelWithDict(ap);
    EXPECT_TRUE(panel.securityVisible());
    EXPECT_TRUE(panel.trashNote().contains(StringTable::localized("Duplicate_Master_to_move", "Aperture")));
    EXPECT_TRUE(panel.trashNote().contains(StringTable::localized("moved")));
}

TEST_F(MoveOptions, CellTitlesFollowTheFlagColumnAndAnEmptiesSearchDisablesTheFolderChecks)
{
    // The panel receives this delegate as a plain QObject* and has to find the second base at run
    // time. A delegate without that base, such as the plain object below, is accepted as well.
    struct EmptiesList : QObject, QBZTMovePanelDelegate {
        // Adds to the caller's counter instead of setting it, so the text "3" below also shows
        // that the panel starts counting from zero.
        quint64 sizeOfParkedItemsWithFlagOption(int, int* count) override { *count += 3; return 3000; }
        bool isASearchForEmptyFoldersAfterTrashed() override { return true; }
        FoundItemList itemsToSubstituteWithOption(int) override { return {}; }
    } empties;
    panel.showPanelWithDict(dict(true, &empties, false));
    EXPECT_EQ(panel.cellTitle(1), StringTable::localized("Unchecked items"));
    EXPECT_EQ(panel.cellTitle(2), StringTable::localized("Checked items"));
    EXPECT_FALSE(panel.emptyFoldersEnabled());
    EXPECT_FALSE(panel.includeEmptiesEnabled());
    EXPECT_EQ(panel.countText(), "3");
    EXPECT_EQ(panel.sizeText(), QBNumberUtilities::sharedControl().sizeToFormatString(3000, 4, true));
    // The action is called directly, although the check is disabled, and the answer carries it as
    // 1.
    panel.emptyFoldersAction(true);
    panel.performAction(1);
    EXPECT_EQ(panel.lastPosted().value("reportEmptyFolders").toInt(), 1);
    QObject plain;
    panel.showPanelWithDict(dict(true, &plain, true));
    EXPECT_EQ(panel.cellTitle(1), StringTable::localized("Unflagged items"));
    // The same panel is shown again for another delegate, so what the empties search disabled has
    // to be enabled again.
    EXPECT_TRUE(panel.emptyFoldersEnabled());
    panel.emptyFoldersAction(false);
    EXPECT_FALSE(panel.includeEmptiesEnabled());
}

TEST_F(MoveOptions, TheSheetMirrorsThePanelAndItsButtonsEndIt)
{
    // A widget deletes its children, so the parent is declared before the sheet: if the sheet
    // becomes its child, the sheet is destroyed first and the parent does not try to delete an
    // object on the stack.
    QWidget parent;
    QBZTMoveOptionsSheet sheet(&panel);
    QBZTMoveActions actions(&engine, &panel, &parent);
    Heard heard(&actions);
    actions.sendMoveActionWithItems(items, "Trash the selected items", 1);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.height(), panel.height());
    // isVisibleTo asks about the check box's own state, whatever the sheet's. Renaming belongs to
    // a move and is hidden for a trash.
    EXPECT_FALSE(sheet.renameCheck()->isVisibleTo(&sheet));
    sheet.optionCell(2)->click();
    EXPECT_FALSE(sheet.continueBtn()->isEnabled());
    sheet.optionCell(0)->click();
    EXPECT_TRUE(sheet.continueBtn()->isEnabled());
    EXPECT_FALSE(sheet.includeEmptiesCheck()->isEnabled());
    // Including nested empties makes sense only when empty folders are reported, so the second
    // check follows the first.
    sheet.emptyFoldersCheck()->click();
    EXPECT_TRUE(sheet.includeEmptiesCheck()->isEnabled());
    // Closing takes the cancel path: the sheet goes away and one answer with "cancel" is posted.
    sheet.closeBtn()->click();
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_EQ(heard.posts.size(), 1);
    EXPECT_TRUE(heard.posts[0].value("cancel").toBool());
}

TEST_F(MoveOptions, TheRestoreWindowListsTheRowsAndTheCheckCellTicks)
{
    QBZTMoveToTrash job;
    ResultListStub list(items);
    // A real trash job comes first, because the window lists the restore records that such a job
    // writes. Two files trashed by one job give one row.
    ASSERT_TRUE(runJob(job, trashRequest(items, &list)));
    QBZTRestore restore;
    restore.setMountTable(kHomeOnly);
    QBZTRestoreWindow w(&restore);
    restore.showWindow();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(w.list()->model()->rowCount(), 1);
    EXPECT_TRUE(w.list()->model()->data(w.list()->model()->index(0, 1)).toString().startsWith("2 items trashed at "));
    // Ticks the row through the model in column 0, the way a view does it. The next line checks
    // that the tick reached the restore object and not just the display.
    w.list()->model()->setData(w.list()->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(restore.rows()[0].isChecked);
    w.restoerBtn()->click();
    EXPECT_EQ(w.list()->model()->rowCount(), 0);
    EXPECT_TRUE(QFile::exists(a));
    w.closeBtn()->click();
    EXPECT_FALSE(w.isVisible());
}
