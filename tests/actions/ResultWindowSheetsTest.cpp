// The sheets a person reaches from a real result window: the options sheet
// and its replace-by-alias window, the burn sheet, the export and save flows.
// Each test runs a search, opens the window as the program does, and goes
// through the window's own requests.
#include "PreferenceFixtures.h"
#include "ActionsSupport.h"

#include "actions/DiscRecorder.h"
#include "actions/QBAliasWindow.h"
#include "actions/QBBurn.h"
#include "actions/ui/QBBurnSheet.h"
#include "actions/ui/QBColorLabelSheet.h"
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBAliasWindowSheet.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/QBAliasMasterCell.h"
#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/QBZTSmartBasketPanel.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/QBProgress.h"
#include "foundation/ui/QBProgressSheet.h"
#include "platform/AliasFile.h"
#include "results/QBZTExportHtml.h"
#include "results/QBZTJobProgress.h"
#include "results/QBZTSavedResult.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultDrawer.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultDrawerView.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <gtest/gtest.h>

#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/ResultWindowMenus.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "foundation/ui/QBZTAlertPanel.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDebug>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QFileInfo>
#include <QDirIterator>
#include <sys/stat.h>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// The preferences domain these tests use. The fixture holds it as its first member, so it is
// constructed before the window that may read preferences and destroyed after it.
class Preferences : public TestPreferences {
public:
    Preferences()
        : TestPreferences(QStringLiteral("org.ferrow.sheetstest"))
    {
    }
};

// A duplicate search over three groups (3, 2 and 2 members) shown in a result
// window with its basket column and the actions' sheets, as the program
// installs them.
class ResultWindowSheetsTest : public ::testing::Test {
protected:
    // The trash is emptied first because many tests compare the exact number of files in it at the
    // end. A fatal failure in openWindow counts as a failure of SetUp, so googletest then skips
    // the test body.
    void SetUp() override
    {
        emptyHomeTrash();
        openWindow();
    }
    // Builds the standard window of this suite. The installers run before the window is made:
    // showResult expects the basket column to be a QBZTBasketColumnView and the list to have
    // actions, and fails otherwise.
    void openWindow()
    {
        InstallSmartBasketPanel();
        InstallSmartBasketSearch();
        QBZTBasketColumnView::installInResultWindows();
        InstallResultListActionsUI();
        // Three reports, two notes and two photos with equal contents inside each set make three
        // groups and 7 rows. Leaving one of each group out gives 2 + 1 + 1 = 4, the number the
        // tests expect of the "All but one" basket. Changing a file here changes both numbers
        // throughout the suite.
        t.file("loc/a/report.txt", "the quarterly report\n");
        t.file("loc/b/report copy.txt", "the quarterly report\n");
        t.file("loc/c/report.txt", "the quarterly report\n");
        t.file("loc/a/notes.md", "notes, notes, notes\n");
        t.file("loc/c/notes.md", "notes, notes, notes\n");
        t.file("loc/a/photo.raw", QByteArray(3000, 'p'));
        t.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
        run = std::make_unique<SearchRun>(QStringList{t.at("loc")}, sameContentCriteria());
        showResult(run->result(), 7);
    }
    // The result in a new window with its basket column; rows: the items listed.
    void showResult(QVariantMap result, int rows, bool waitForBaskets = true)
    {
        // A second call replaces the window. The old one is told that it has ended and is
        // destroyed first; from then until the assignments below, list and column point at nothing
        // usable.
        if (w) {
            w->panel().setShowWindowTerminated(true);
            w.reset();
        }
        // result was taken by value, so the extra key stays in this call and the caller's map is
        // unchanged.
        result.insert(kDoNotBringToFront, true);
        w = std::make_unique<QBZTResultWindow>();
        w->panel().showResult(result);
        list = w->panel().resultList();
        ASSERT_TRUE(list && list->actions());
        if (onNewController)
            onNewController(*list->foundItemsController());
        // The rows alone do not show that the window is ready, so the wait also asks for the
        // controller's own state and the end of the list's job. With waitForBaskets false it
        // settles for the built list; a test that holds back the basket collection needs this, as
        // loadingIsComplete would not come true. The controller is fetched again at each poll and
        // may be null.
        ASSERT_TRUE(waitUntil([&] {
            QBZTFoundItemsController* c = list->foundItemsController();
            return c && (waitForBaskets ? c->loadingIsComplete() : c->listIsBuilt()) && w->model()->rowCount() == rows
                   && list->jobDidTerminate();
        }, 20000));
        auto* columnView = qobject_cast<QBZTBasketColumnView*>(w->basketColumn());
        ASSERT_TRUE(columnView);
        // Borrowed from the window's column view, like list from its panel: both pointers are good
        // for as long as w holds this window.
        column = &columnView->column();
    }
    // The window goes first, while the hooks it was built with are still set. The hooks are
    // static, so they would otherwise carry over into the next test of the same process.
    void TearDown() override
    {
        if (w) {
            w->panel().setShowWindowTerminated(true);
            w.reset();
        }
        QBZTResultListActions::setSheetOpener({});
        SetResultListActionsFactory({});
        SetSmartBasketSelection({});
    }

    // Clicks a basket and waits until it is selected and its rows are listed. rows is part of the
    // wait, so a wrong number shows up as a timeout rather than as a comparison of two values. The
    // asserts leave just this helper; a test that must stop on failure wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void selectBasket(int index, int rows)
    {
        column->controllerAtIndex(index)->basketView()->clickInHighlight();
        ASSERT_TRUE(waitUntil([&] {
            return column->currSelected() == index && column->jobDidTerminate() && w->model()->rowCount() == rows
                   && list->jobDidTerminate();
        }, 10000));
    }
    // The actions are known to the list through an interface, so a dynamic_cast crosses over to
    // their QObject side. The tests use it to find the panels that are children of the actions
    // object. It is null if the actions are no QObject.
    QObject* actionsObject() const { return dynamic_cast<QObject*>(list->actions()); }
    // Result menu, Move to Trash, and Continue on the options sheet.
    void trashShownItems(int rowsLeft = 0)
    {
        list->resultMenuAction(7);
        QBZTMovePanel* panel = actionsObject()->findChild<QBZTMovePanel*>();
        ASSERT_TRUE(panel);
        panel->performAction(1);
        ASSERT_TRUE(waitUntil([&] {
            return w->model()->rowCount() == rowsLeft && list->jobDidTerminate() && !list->isRemoving();
        }, 20000));
    }


    // ---- The options sheet and the alias window, driven as a person does ----------------
    // Result menu, Move to Trash: the options sheet on display.
    QBZTMoveOptionsSheet* openTrashSheet()
    {
        list->resultMenuAction(7);
        QBZTMoveOptionsSheet* sheet = nullptr;
        // The sheet may be a top-level widget itself or a child of one, so each poll looks in both
        // places and takes a visible one. If none appears in time the result is null, which the
        // callers assert on.
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* s = qobject_cast<QBZTMoveOptionsSheet*>(top); s && s->isVisible())
                    sheet = s;
                for (auto* s : top->findChildren<QBZTMoveOptionsSheet*>())
                    if (s->isVisible())
                        sheet = s;
            }
            return sheet != nullptr;
        });
        return sheet;
    }
    // Clicks as a mouse would, after checking that a person could: a hidden or disabled button is
    // a failure here, not a click without effect.
    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << (b ? b->objectName().toStdString() : "no button");
        // The point is 4 pixels from the left edge at mid height. A check box stretched wider than
        // its label may react to clicks on its indicator and text alone, so the centre of the
        // widget could miss.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
    // The settings button of the options sheet (its alias box ticked): the
    // alias window in the by-hand mode, its list gathered.
    QBAliasWindowSheet* openAliasWindowByHand(QBZTMoveOptionsSheet* sheet)
    {
        // Clicked just when it is not ticked yet: after an earlier job the box can still be
        // ticked, and a click would then turn it off.
        auto* check = sheet->findChild<QCheckBox*>("createAliasCheck");
        if (check && !check->isChecked())
            click(check);
        click(sheet->findChild<QToolButton*>("settingsAliasBtn"));
        QBAliasWindowSheet* alias = sheet->aliasSheet();
        // This helper returns a value, and googletest's fatal asserts work only in functions
        // returning void. Failures are therefore reported as a null pointer for the caller to
        // assert on.
        if (!alias || !waitUntil([&] { return alias->isVisible(); }))
            return nullptr;
        click(alias->findChild<QPushButton*>("segmentManual"));
        // Both conditions are needed: before a gathering has begun isGathering can be false too,
        // and the root shows that there is a list to work on.
        if (!waitUntil([&] { return !alias->aliasWindow()->isGathering() && alias->aliasWindow()->manualRoot(); },
                       10000))
            return nullptr;
        // Delivers what the gathering has posted, so that the view and its model are up to date
        // when the caller looks for rows.
        QCoreApplication::processEvents();
        return alias;
    }
    // The by-hand list's row of the member at path (invalid when not listed).
    static QModelIndex memberRow(QBAliasWindowSheet* alias, const QString& path)
    {
        // The model has two levels, groups at the top and their members below, so the search goes
        // through each group's children. The index returned is an ordinary one, not persistent:
        // fetch it again once the lists have been gathered anew.
        QAbstractItemModel* m = alias->manualList()->model();
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex group = m->index(g, 0);
            for (int r = 0; r < m->rowCount(group); ++r) {
                const QModelIndex member = m->index(r, 0, group);
                // The model keeps a pointer to its AliasRow in each index. The cast is unchecked,
                // so it holds only for indexes of this list's model.
                auto* row = static_cast<AliasRow*>(member.internalPointer());
                if (row && row->item && storedPathOf(row->item) == path)
                    return member;
            }
        }
        return {};
    }
    // A click in the radio button of the member at path.
    static void clickMaster(QBAliasWindowSheet* alias, const QString& path)
    {
        const QModelIndex member = memberRow(alias, path);
        ASSERT_TRUE(member.isValid()) << path.toStdString();
        QTreeView* view = alias->manualList();
        // The row has to be in view before its rectangle is taken, because visualRect gives
        // viewport coordinates and a row scrolled away lies outside the area that can be clicked.
        view->scrollTo(member);
        const QPoint radio = aliascell::radioButtonRect(view->visualRect(member)).center();
        // Item views receive their mouse events on the viewport, and the point is in its
        // coordinates, so the click goes there and not to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, radio);
    }
    // Picks the entry of the pop-up "groups without a master" that reads text.
    static void pickMissingMasterText(QBAliasWindowSheet* alias, const QString& text)
    {
        auto* popup = alias->findChild<QComboBox*>("moveMissingPopup");
        ASSERT_TRUE(popup);
        // findText compares the whole text and its case by default and gives -1 when there is no
        // such entry. The strings passed in must therefore equal the pop-up's entries to the
        // letter.
        const int at = popup->findText(text);
        ASSERT_GE(at, 0) << "the pop-up offers no \"" << text.toStdString() << "\"";
        popup->setCurrentIndex(at);
    }
    // Continue on the options sheet and the end of the job, which takes
    // items out of the window.
    void continueAndWait(QBZTMoveOptionsSheet* sheet)
    {
        // Read before the click, since the job may start at once. The wait then asks for fewer
        // rows rather than for a fixed number: with the keep entry 4 rows can become 2 or 3, with
        // the trash entry they become 0.
        const int before = w->model()->rowCount();
        click(sheet->continueBtn());
        ASSERT_TRUE(waitUntil([&] {
            return w->model()->rowCount() < before && list->jobDidTerminate() && !list->isRemoving();
        }, 20000)) << alerts.messages().join('\n').toStdString();
        QCoreApplication::processEvents();
    }
    static bool isLinkEntry(const QString& path)
    {
        QString target;
        return readAliasFile(path, target) == kNoErr;
    }
    // What a replacement at path leads to: a symbolic link's or link entry's
    // target, or for a hard link the other name of its file under loc; ""
    // for an item that is no replacement.
    QString aliasTarget(const QString& path) const
    {
        // The kinds of replacement are tried in turn: link entry, symbolic link, hard link. The
        // first two name their target themselves. A hard link does not, so its other name has to
        // be searched for.
        QString target;
        if (readAliasFile(path, target) == kNoErr)
            return target;
        const QFileInfo f(path);
        if (f.isSymLink())
            return f.symLinkTarget();
        struct stat st {};
        // lstat looks at the item itself and does not follow a link. A regular file with a link
        // count below 2 has no other name, so it is no replacement and the search through the
        // folder is spared.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2)
            return {};
        QDirIterator it(t.at("loc"), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString other = it.next();
            struct stat ost {};
            // Two names belong to one file when device and inode number both agree; an inode
            // number is unique just within its file system. Names in removedByJob are passed over:
            // if two reports are both replaced by links to the third, all three share one inode,
            // and the first could otherwise be reported as leading to the second. Fill
            // removedByJob before calling this.
            if (other != path && ::lstat(QFile::encodeName(other).constData(), &ost) == 0 && ost.st_dev == st.st_dev
                && ost.st_ino == st.st_ino && !removedByJob.contains(other))
                return other;
        }
        return {};
    }
    bool isAliasFile(const QString& path) const { return !aliasTarget(path).isEmpty(); }
    // True for a regular file that is neither a symbolic link nor a link entry. A hard link passes
    // as well, which is needed for a kept master whose other names are the replacements; use
    // aliasTarget to tell a hard-linked replacement.
    static bool isPlainFile(const QString& path)
    {
        const QFileInfo f(path);
        return f.isFile() && !f.isSymLink() && !isLinkEntry(path);
    }
    // The items a job replaces (a hard link's other name is its master).
    QStringList removedByJob;
    // The members of the report group (3 files) on disk.
    QStringList reportGroup() const
    {
        return {t.at("loc/a/report.txt"), t.at("loc/b/report copy.txt"), t.at("loc/c/report.txt")};
    }
    QStringList pathsOf(const FoundItemList& items) const
    {
        QStringList out;
        for (const FoundItemPtr& i : items)
            out << storedPathOf(i);
        return out;
    }

    void masterForTheReportGroupOnly(bool keep);
    // Called with the controller of each new window before its baskets are made.
    std::function<void(QBZTFoundItemsController&)> onNewController;
    void masterThatTheJobRemoves(bool keep);
    void openPriorityWindow(bool browser, bool waitForBaskets = true);
    void expectKeptCopiesFirst();

    // Members are destroyed in reverse order: the window before the search run, the files and the
    // preferences it was made from. TearDown resets the window earlier still, so this order
    // matters mainly when a fixture is left early.
    Preferences prefs;
    TempTree t;
    RecordingPresenter alerts;
    std::unique_ptr<SearchRun> run;
    std::unique_ptr<QBZTResultWindow> w;
    QBZTResultList* list = nullptr;
    QBZTBasketCntrl* column = nullptr;
};

} // namespace

// Goes from the selected basket to the trash through the by-basket mode of the alias window. The
// panel's methods are called directly here, where later tests click the widgets. The chosen basket
// supplies one master for each group, so each of the four removed items has to come back as an
// alias.
TEST_F(ResultWindowSheetsTest, TheAliasWindowByBasketOffersTheWindowsBasketsAndItsMastersReachTheTrash)
{
    const int allButOne = column->lastBasketPosition();
    // Pins what the rest of the suite relies on: the last basket is the "All but one" basket. A
    // basket added behind it would fail here with a clear title instead of with wrong row counts
    // elsewhere.
    ASSERT_EQ(column->basketTitleAtIndex(allButOne), StringTable::localized("All but one item of each duplicate group"));
    selectBasket(allButOne, 4);

    // Result menu, Move to Trash: the options sheet; its alias settings button.
    list->resultMenuAction(7);
    QBZTMovePanel* panel = actionsObject()->findChild<QBZTMovePanel*>();
    ASSERT_TRUE(panel);
    QBZTMoveOptionsSheet* sheet = nullptr;
    // Looks through the top-level widgets' children for a visible sheet first; the window's own
    // child is the fallback below.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = top->findChild<QBZTMoveOptionsSheet*>(); s && s->isVisible())
            sheet = s;
    if (!sheet)
        sheet = w->findChild<QBZTMoveOptionsSheet*>();
    ASSERT_TRUE(sheet);
    panel->setCreateAliasCheck(true);
    panel->settingsAliasAction(1);
    QBAliasWindow* alias = sheet->findChild<QBAliasWindow*>();
    ASSERT_TRUE(alias) << alerts.messages().join('\n').toStdString();
    ASSERT_TRUE(alias->basketSegmentEnabled());
    alias->segmentAction(0);
    // The root alone is not enough, as rows may still be arriving while the gathering runs.
    ASSERT_TRUE(waitUntil([&] {
        alias->updateProgressStatus();
        return !alias->isGathering() && alias->basketRoot();
    }, 10000));

    // The location's label basket and "An item of each duplicate group" keep
    // exactly one member of each group; the selected basket is not offered.
    const AliasRowPtr root = alias->basketRoot();
    QStringList titles;
    for (const AliasRowPtr& row : root->children)
        titles << row->name;
    ASSERT_FALSE(root->children.empty()) << "no basket offered";
    for (const QString& title : titles)
        EXPECT_FALSE(title.startsWith(StringTable::localized("All but one item of each duplicate group")))
            << title.toStdString();
    // Each row shows its basket's icon at 16 x 16, a label basket's beside
    // its label image.
    QAbstractItemModel* rows = sheet->aliasSheet()->basketList()->model();
    ASSERT_EQ(rows->rowCount(), int(root->children.size()));
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QImage icon = rows->index(r, 1).data(Qt::DecorationRole).value<QImage>();
        const QString title = rows->index(r, 1).data().toString();
        EXPECT_FALSE(icon.isNull()) << title.toStdString();
        // Either size is accepted for each row: 16 x 16 for a basket's icon alone, 26 x 17 when a
        // label image is drawn beside it.
        EXPECT_TRUE(icon.size() == QSize(16, 16) || icon.size() == QSize(26, 17))
            << title.toStdString() << " " << icon.width() << "x" << icon.height();
    }
    AliasRow* chosen = nullptr;
    // Three masters mean one for each of the three groups. A basket with fewer would leave some
    // removed items without a master, and the check of each replacement at the end would no longer
    // hold.
    for (const AliasRowPtr& row : root->children)
        if (row->masters.size() == 3)
            chosen = row.get();
    ASSERT_TRUE(chosen) << titles.join(" | ").toStdString();

    // Ticked and Done: the options sheet's trash replaces the removed items
    // by aliases of the masters.
    alias->toggleBasket(chosen);
    // Copied before Done, so that the checks at the end do not depend on rows that belong to the
    // alias window.
    const FoundItemList masters = chosen->masters;
    alias->performAction(1);
    // The green dot tells that an alias answer is stored. After the job has used it up the dot is
    // orange, which a later test checks.
    ASSERT_EQ(panel->settingsAliasImage(), "GreenDot");
    // Taken before the job starts: afterwards the controller no longer lists these items, and
    // their stored paths are needed to look for the replacements.
    const FoundItemList removed = list->foundItemsController()->items();
    panel->performAction(1);
    ASSERT_TRUE(waitUntil([&] { return w->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); },
                          20000));
    for (const FoundItemPtr& m : masters)
        EXPECT_TRUE(QFileInfo(storedPathOf(m)).isFile()) << storedPathOf(m).toStdString();
    // A loop of its own ahead of the check, since aliasTarget needs the full list of removed paths
    // before it can name the master of a hard link.
    for (const FoundItemPtr& r : removed)
        removedByJob << storedPathOf(r);
    for (const FoundItemPtr& r : removed)
        EXPECT_FALSE(aliasTarget(storedPathOf(r)).isEmpty()) << storedPathOf(r).toStdString();
}

// ---- Which copy is kept: the pop-up of groups without a master ------------------------------

namespace {
// These two must match the pop-up's entries exactly, as pickMissingMasterText looks them up by
// their whole text.
const QString kKeepText = QStringLiteral("Keep the items of groups without a master (do not trash them)");
const QString kTrashText = QStringLiteral("Trash the items of groups without a master too");
} // namespace

// From the "All but one" basket a master is chosen by hand for the report
// group only; the pop-up's entry decides the fate of the two other groups.
void ResultWindowSheetsTest::masterForTheReportGroupOnly(bool keep)
{
    // Of the four items shown two are reports, one is a note and one a photo. The report group
    // gets a master, the other two groups do not, so both outcomes can be seen in one job.
    selectBasket(column->lastBasketPosition(), 4);
    const QStringList removed = pathsOf(list->foundItemsController()->items());
    removedByJob = removed;
    QString kept;
    // The basket takes two of the three reports, so one path is not in removed: that copy is the
    // natural master. removedByJob is set already, as aliasTarget needs it further down.
    for (const QString& p : reportGroup())
        if (!removed.contains(p))
            kept = p;
    ASSERT_FALSE(kept.isEmpty());

    QBZTMoveOptionsSheet* sheet = openTrashSheet();
    ASSERT_TRUE(sheet);
    QBAliasWindowSheet* alias = openAliasWindowByHand(sheet);
    ASSERT_TRUE(alias);
    clickMaster(alias, kept);
    pickMissingMasterText(alias, keep ? kKeepText : kTrashText);
    click(alias->findChild<QPushButton*>("doneBtn"));
    // Done has to close the alias window. If it stayed open, the answer was not accepted and
    // Continue would test something else.
    ASSERT_FALSE(alias->isVisible());
    continueAndWait(sheet);

    // Counts what should have gone to the trash while each path is checked. A replaced report
    // counts too: its original is in the trash while an alias stands at its path. With keep the
    // sum is 2, otherwise 2 + 1 + 1 = 4.
    int inTrash = 0;
    for (const QString& p : removed) {
        if (reportGroup().contains(p)) {
            EXPECT_EQ(aliasTarget(p).toStdString(), kept.toStdString()) << p.toStdString();
            ++inTrash;
        } else if (keep) {
            EXPECT_TRUE(isPlainFile(p)) << p.toStdString() << " was not kept";
        } else {
            // Gone without anything in its place, as there was no master to link to.
            EXPECT_FALSE(exists(p)) << p.toStdString() << " was not trashed";
            ++inTrash;
        }
    }
    EXPECT_TRUE(isPlainFile(kept));
    // Compares with the trash itself, so an item deleted outright or trashed twice is noticed even
    // if its old path looks right.
    EXPECT_EQ(QDir(homeTrash() + "/files").entryList(QDir::Files).size(), inTrash);
}

// Rows go from 4 to 2: the two reports are replaced, the note and the photo stay as they are.
TEST_F(ResultWindowSheetsTest, ThePopupsKeepEntryLeavesTheItemsOfGroupsWithoutAMasterInPlace)
{
    masterForTheReportGroupOnly(true);
}

// Rows go from 4 to 0: the reports leave aliases behind, the note and the photo leave nothing.
TEST_F(ResultWindowSheetsTest, ThePopupsTrashEntryTrashesTheItemsOfGroupsWithoutAMaster)
{
    masterForTheReportGroupOnly(false);
}

// A master chosen while only the unflagged items were to go, then the option
// switched to all items: the master is in the job itself. Its group counts as
// a group without a master; the notes group keeps its own master.
void ResultWindowSheetsTest::masterThatTheJobRemoves(bool keep)
{
    // The order of the steps makes the case: flag one report, restrict the job to unflagged items,
    // choose the flagged one as master, and only then widen the job. At the time of choosing the
    // master was valid, so the window accepts it; the job itself has to notice that it is no
    // longer.
    selectBasket(column->lastBasketPosition(), 4);
    const FoundItemList removedItems = list->foundItemsController()->items();
    const QStringList removed = pathsOf(removedItems);
    removedByJob = removed;
    QString flagged, notesKept;
    // Flags one report and no more: once flagged holds a path the condition fails for the other.
    // The flag takes that item out of the job while the option for unflagged items is on.
    for (const FoundItemPtr& i : removedItems)
        if (reportGroup().contains(storedPathOf(i)) && flagged.isEmpty()) {
            flagged = storedPathOf(i);
            i->setUserFlag();
        }
    // The notes group has two files and the basket removes one, so the other is left as a master
    // that stays valid throughout.
    for (const QString& p : {t.at("loc/a/notes.md"), t.at("loc/c/notes.md")})
        if (!removed.contains(p))
            notesKept = p;
    ASSERT_FALSE(flagged.isEmpty());
    ASSERT_FALSE(notesKept.isEmpty());

    QBZTMoveOptionsSheet* sheet = openTrashSheet();
    ASSERT_TRUE(sheet);
    click(sheet->optionCell(1)); // the unflagged items
    QBAliasWindowSheet* alias = openAliasWindowByHand(sheet);
    ASSERT_TRUE(alias);
    clickMaster(alias, flagged);
    clickMaster(alias, notesKept);
    // One master for the reports and one for the notes. The photo group has none from the start,
    // so it serves as a plain case beside the report group, which loses its master later.
    ASSERT_EQ(alias->aliasWindow()->chosenItems().size(), 2u);
    pickMissingMasterText(alias, keep ? kKeepText : kTrashText);
    click(alias->findChild<QPushButton*>("doneBtn"));
    click(sheet->optionCell(0)); // all items: the flagged master is in the job
    continueAndWait(sheet);

    // Checked for both entries of the pop-up: an alias here would lead to an item that the same
    // job removed.
    for (const QString& p : reportGroup()) {
        EXPECT_FALSE(isAliasFile(p)) << p.toStdString() << " replaced by an alias of a removed item";
        EXPECT_FALSE(QFileInfo(p).isSymLink()) << p.toStdString();
    }
    // With keep just the note goes to the trash, so the sum is 1. Otherwise the two reports and
    // the photo go as well, which makes 4.
    int inTrash = 0;
    for (const QString& p : removed) {
        if (p.endsWith("notes.md")) {
            EXPECT_EQ(aliasTarget(p).toStdString(), notesKept.toStdString()) << p.toStdString();
            ++inTrash;
        } else if (keep) {
            EXPECT_TRUE(isPlainFile(p)) << p.toStdString() << " was not kept";
        } else {
            EXPECT_FALSE(exists(p)) << p.toStdString() << " was not trashed";
            ++inTrash;
        }
    }
    EXPECT_TRUE(isPlainFile(notesKept));
    EXPECT_EQ(QDir(homeTrash() + "/files").entryList(QDir::Files).size(), inTrash);
    // One copy of every group is left.
    int left = 0;
    for (const QString& p : reportGroup())
        left += isPlainFile(p) ? 1 : 0;
    // Keeping leaves all three reports in place. Trashing removes the two shown in the basket and
    // leaves the one the basket did not list, so the contents survive in both cases.
    EXPECT_EQ(left, keep ? 3 : 1);
}

// Rows go from 4 to 3: the note is replaced, while the two reports and the photo stay.
TEST_F(ResultWindowSheetsTest, AMasterThatTheJobRemovesIsNoMasterAndTheKeepEntryKeepsItsGroup)
{
    masterThatTheJobRemoves(true);
}

// Rows go from 4 to 0, and of the removed items the note alone is replaced.
TEST_F(ResultWindowSheetsTest, AMasterThatTheJobRemovesIsNoMasterAndTheTrashEntryTrashesItsGroupUnreplaced)
{
    masterThatTheJobRemoves(false);
}

// The option changed after the alias window gathered its lists: they are
// gathered again, and a member that the job now removes cannot be chosen.
TEST_F(ResultWindowSheetsTest, AfterTheOptionChangesTheListsAreGatheredAgainAndARemovedMemberCannotBeChosen)
{
    // Opens the alias window twice on the same sheet with another option in between and compares
    // the same member: enabled while its flag keeps it out of the job, disabled once the job takes
    // it.
    selectBasket(column->lastBasketPosition(), 4);
    FoundItemPtr flagged;
    for (const FoundItemPtr& i : list->foundItemsController()->items())
        if (!flagged && reportGroup().contains(storedPathOf(i)))
            flagged = i;
    ASSERT_TRUE(flagged);
    flagged->setUserFlag();
    const QString path = storedPathOf(flagged);

    QBZTMoveOptionsSheet* sheet = openTrashSheet();
    ASSERT_TRUE(sheet);
    click(sheet->optionCell(1)); // the unflagged items: the flagged one stays
    QBAliasWindowSheet* alias = openAliasWindowByHand(sheet);
    ASSERT_TRUE(alias);
    // An index from the first opening must not be used after the second, as the rows are made
    // anew. It is therefore looked up again below by its path.
    QModelIndex row = memberRow(alias, path);
    ASSERT_TRUE(row.isValid());
    EXPECT_TRUE(static_cast<AliasRow*>(row.internalPointer())->isEnabled);
    click(alias->findChild<QPushButton*>("cancelBtn"));
    ASSERT_FALSE(alias->isVisible());

    click(sheet->optionCell(0)); // all items: the flagged one goes too
    alias = openAliasWindowByHand(sheet);
    ASSERT_TRUE(alias);
    row = memberRow(alias, path);
    ASSERT_TRUE(row.isValid());
    auto* member = static_cast<AliasRow*>(row.internalPointer());
    EXPECT_FALSE(member->isEnabled);
    // The click goes through the same mouse path as a valid choice. Neither the row's check nor
    // the list of chosen items may change, so the disabled state has to be respected by the
    // click's handler and not merely drawn.
    clickMaster(alias, path);
    EXPECT_EQ(member->check, 0);
    EXPECT_TRUE(alias->aliasWindow()->chosenItems().empty());
    click(alias->findChild<QPushButton*>("cancelBtn"));
    // The sheet is closed without Continue, so this test sends nothing to the trash.
    click(sheet->closeBtn());
}

// The alias answer serves one job: the next trash of the window, with the
// alias box still ticked and the alias window not opened, replaces nothing.
TEST_F(ResultWindowSheetsTest, TheAliasAnswerIsDroppedAfterContinueAndTheNextJobDoesNotReuseIt)
{
    // Runs two jobs in one window. The first uses an alias answer and leaves two items behind
    // through the keep entry; the second shows what is left of that answer.
    selectBasket(column->lastBasketPosition(), 4);
    const QStringList removed = pathsOf(list->foundItemsController()->items());
    QString kept;
    for (const QString& p : reportGroup())
        if (!removed.contains(p))
            kept = p;
    QBZTMoveOptionsSheet* sheet = openTrashSheet();
    ASSERT_TRUE(sheet);
    QBAliasWindowSheet* alias = openAliasWindowByHand(sheet);
    ASSERT_TRUE(alias);
    clickMaster(alias, kept);
    pickMissingMasterText(alias, kKeepText);
    click(alias->findChild<QPushButton*>("doneBtn"));
    continueAndWait(sheet);
    // The report group went (aliases); the two other groups stayed.
    QStringList others;
    for (const QString& p : removed)
        if (!reportGroup().contains(p)) {
            ASSERT_TRUE(isPlainFile(p));
            others << p;
        }
    // Four items were shown and two reports have gone, which leaves the note and the photo for the
    // second job. The row count below says the same of the window.
    ASSERT_EQ(others.size(), 2);
    ASSERT_EQ(w->model()->rowCount(), 2);

    sheet = openTrashSheet();
    ASSERT_TRUE(sheet);
    auto* check = sheet->findChild<QCheckBox*>("createAliasCheck");
    // The box keeps its state from one job to the next, the answer behind it does not. This
    // difference is what the orange dot and the reopened alias window show.
    ASSERT_TRUE(check && check->isChecked());
    EXPECT_EQ(actionsObject()->findChild<QBZTMovePanel*>()->settingsAliasImage(), "OrangeDot");
    // With the box still ticked, Continue asks for the masters again: the
    // answer of the last job is not reused. Untick it to trash them.
    click(sheet->continueBtn());
    // Continue without an answer opens the alias window instead of starting the job, so the two
    // files are still in place at this point.
    ASSERT_TRUE(waitUntil([&] { return sheet->aliasSheet() && sheet->aliasSheet()->isVisible(); }));
    for (const QString& p : others)
        EXPECT_TRUE(isPlainFile(p)) << p.toStdString();
    click(sheet->aliasSheet()->findChild<QPushButton*>("cancelBtn"));
    // Cancelling the alias window returns to the options sheet; it does not drop the whole
    // request.
    ASSERT_TRUE(sheet->isVisible());
    click(check);
    continueAndWait(sheet);
    for (const QString& p : others)
        EXPECT_FALSE(exists(p)) << p.toStdString() << " was not trashed";
    // Two reports from the first job and the two others from the second.
    EXPECT_EQ(QDir(homeTrash() + "/files").entryList(QDir::Files).size(), 4);
}

// ---- The automatic priority order -----------------------------------------------------------------

namespace {
// Keys of an order, "+" ascending, "-" descending.
QStringList keysOf(const QBZTSortDescriptors& order)
{
    // Turns an order into strings that compare and print easily: an ascending descriptor for Name
    // becomes "Name+", a descending one "Name-".
    QStringList keys;
    for (const QBZTSortDescriptor& d : order)
        keys << QStringLiteral("%1%2").arg(d.key, d.ascending ? "+" : "-");
    return keys;
}
// The group comes first so that its members stay together. Check ascending then puts the unchecked
// copy before the checked one, and the keys after it decide between members that still tie.
const QStringList kPriorityOrder{"DuplicateGroup+", "Check+", "Priority-", "FerrowLabel-", "Name+"};
} // namespace

// Two locations, the one listed second carrying priority 2: its copies are
// kept, the others are checked for removal. Names sort the kept copies last,
// so only the priority order puts them first in their groups.
void ResultWindowSheetsTest::openPriorityWindow(bool browser, bool waitForBaskets)
{
    // Each folder gets the same two files, which makes two groups of two and 4 rows. They lie
    // outside loc, so the seven files of the standard window do not take part in this search.
    for (const char* d : {"a_lose", "z_keep"}) {
        t.file(QString("%1/song.mp3").arg(d), QByteArray(2000, 's'));
        t.file(QString("%1/deck.key").arg(d), QByteArray(3000, 'k'));
    }
    run = std::make_unique<SearchRun>(QStringList{t.at("a_lose"), t.at("z_keep")}, sameContentCriteria());
    // The priorities are written into the finished result and not asked of the search: the window
    // reads them from the result's locations.
    QVariantMap result = run->result();
    QVariantList locations = result.value(kLocations).toList();
    ASSERT_EQ(locations.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // toMap returns a copy, so the changed entry has to be put back into the list, and the
        // list back into the result below. Without these two steps the window would see no
        // priorities.
        QVariantMap e = locations[i].toMap();
        e.insert("priority", e.value("path").toString().endsWith("z_keep") ? 2 : 0);
        locations[i] = e;
    }
    result.insert(kLocations, locations);
    // This replaces the window that SetUp opened. A test's onNewController hook must be set before
    // this point, as it is called while the new window loads.
    showResult(result, 4, waitForBaskets);
    auto* columnView = qobject_cast<QBZTBasketColumnView*>(w->basketColumn());
    ASSERT_TRUE(columnView);
    column = &columnView->column();
    // The browser needs a shown window of some size before it can lay out its cells; the list
    // tests do without.
    if (browser) {
        w->resize(900, 600);
        w->show();
        w->resultViews()->switchViewAction(2);
    }
}

// Each group's rows: the kept copy (unchecked, from z_keep) first.
void ResultWindowSheetsTest::expectKeptCopiesFirst()
{
    ASSERT_EQ(w->model()->rowCount(), 4);
    // Goes in steps of two because each group has two members: rows 0 and 1, then 2 and 3. This
    // holds only while the list is sorted by group.
    for (int r = 0; r < 4; r += 2) {
        const FoundItemPtr first = w->model()->itemAtRow(r);
        const FoundItemPtr second = w->model()->itemAtRow(r + 1);
        // groupCount serves as the group's identity here: members of one group share the same
        // value.
        EXPECT_EQ(first->groupCount(), second->groupCount());
        EXPECT_TRUE(storedPathOf(first).contains("/z_keep/")) << r << ": " << storedPathOf(first).toStdString();
        EXPECT_FALSE(first->userFlag()) << r;
        EXPECT_TRUE(second->userFlag()) << r;
    }
}

TEST_F(ResultWindowSheetsTest, ThePriorityOrderReachesTheListAndItsHeaderOnceBothPriorityBasketsAreCollected)
{
    openPriorityWindow(false);
    QBZTFoundItemsController* c = list->foundItemsController();
    ASSERT_TRUE(c->isPriority());
    // Waits for the effect as well as for the flags: alreadySorted may be set before the rows have
    // moved. A failure is not fatal, so the checks below still tell which part is missing.
    EXPECT_TRUE(waitUntil([&] {
        return c->alreadySorted() && list->jobDidTerminate() && !list->isSort()
               && storedPathOf(w->model()->itemAtRow(0)).contains("/z_keep/");
    }, 10000));
    expectKeptCopiesFirst();
    EXPECT_EQ(keysOf(list->view()->sortDescriptors()), kPriorityOrder);
    // The header's order and the controller's are held separately, and both must be the priority
    // order. If they differed, the header would show another order than the one the rows have.
    EXPECT_EQ(keysOf(c->currentSortDescriptors()), kPriorityOrder);
}

// The same order reached through the other view: the browser shows the list's model, so the rows
// are checked there, and it must also know that it is sorted by group to draw group by group.
TEST_F(ResultWindowSheetsTest, ThePriorityOrderReachesTheImageBrowser)
{
    openPriorityWindow(true);
    QBResultIKBrowser* browser = w->resultViews()->browser();
    ASSERT_TRUE(waitUntil([&] { return browser->isVisible(); }));
    QBZTFoundItemsController* c = list->foundItemsController();
    EXPECT_TRUE(waitUntil([&] {
        return c->alreadySorted() && list->jobDidTerminate() && !list->isSort()
               && storedPathOf(w->model()->itemAtRow(0)).contains("/z_keep/");
    }, 10000));
    expectKeptCopiesFirst();
    EXPECT_TRUE(browser->sortIsByGroup());
}

// The two priority baskets are collected while a label basket is shown: no
// sort then; back on all items, the list is sorted in the priority order.
TEST_F(ResultWindowSheetsTest, ThePriorityOrderIsAppliedWhenAllItemsAreShownAgainAfterTheCollection)
{
    // Read by the collecting code and written by the test, hence atomic. Being static it keeps its
    // value between runs in one process, so it is set back to false before use.
    static std::atomic<bool> released{false};
    released = false;
    // A failed assert leaves the test early. The destructor then still lets the collector go,
    // before TearDown destroys the window that the collector works for.
    struct Release {
        ~Release() { released = true; } // the collector never waits past the test
    } release;
    // Replaces the search of the smart baskets by one that waits for the signal and then does the
    // usual work. This holds the collection at a known point, so the test can change the basket in
    // between without depending on timing. column is read after the wait, by which time showResult
    // has set it.
    onNewController = [this](QBZTFoundItemsController& c) {
        c.setSmartBasketSearchRunner([this](QBZTFoundItemsController& c, const QVariantMap&, const FoundItemList& items,
                                            const QVariantMap& criteria) {
            while (!released.load())
                QThread::msleep(2);
            return SmartBasketSearchItems(c, *column, items, criteria);
        });
    };
    // Waiting for the baskets would end in a timeout here, as the collection is held until
    // released is set.
    openPriorityWindow(false, false);
    QBZTFoundItemsController* c = list->foundItemsController();
    int label = -1;
    waitUntil([&] {
        // Starts at 1, since basket 0 is the one with all items. The search is repeated because
        // label baskets may appear after the list is built; label stays -1 until one is found.
        for (int k = 1; k < column->basketsCount() && label < 0; ++k)
            if (column->isBasketLabelAtIndex(k))
                label = k;
        return label > 0;
    });
    QStringList titles;
    for (int k = 0; k < column->basketsCount(); ++k)
        titles << column->basketTitleAtIndex(k);
    ASSERT_GT(label, 0) << titles.join(" | ").toStdString();
    selectBasket(label, 2);
    // Order matters: the label basket is on display with its two rows before the collection goes
    // on, so the collection ends while not all items are shown.
    released = true;
    onNewController = {};
    // Both priority baskets have been counted and the loading is over, so a sort, had there been
    // one, would show in the next check.
    ASSERT_TRUE(waitUntil([&] { return c->basketTimes() == 2 && c->loadingIsComplete(); }, 10000));
    EXPECT_FALSE(c->alreadySorted());

    selectBasket(0, 4);
    EXPECT_TRUE(waitUntil([&] { return c->alreadySorted() && list->jobDidTerminate() && !list->isSort(); }, 10000));
    expectKeptCopiesFirst();
    EXPECT_EQ(keysOf(list->view()->sortDescriptors()), kPriorityOrder);
}

// The image browser's cells carry a check box: a mark column is installed
// while it is shown, whatever the list's columns.
TEST_F(ResultWindowSheetsTest, AMarkColumnIsInstalledWhileTheImageBrowserIsShown)
{
    w->resize(900, 600);
    w->show();
    // A column set with neither a check nor a flag column, so a mark column found later can come
    // only from the view in use.
    const QVariantList noMarks{QVariantMap{{"identifier", "Name"}, {"position", 0}, {"width", 200.0}},
                               QVariantMap{{"identifier", "Size"}, {"position", 1}, {"width", 80.0}}};
    // In this window 1 stands for the list and 2 for the image browser.
    w->resultViews()->switchViewAction(1);
    ASSERT_TRUE(waitUntil([&] { return !w->resultViews()->showsBrowser() && list->jobDidTerminate(); }));
    list->setListColumnsWithArray(noMarks);
    EXPECT_FALSE(list->aMarkColumnIsInstalled());
    w->resultViews()->switchViewAction(2);
    ASSERT_TRUE(waitUntil([&] { return w->resultViews()->showsBrowser() && list->jobDidTerminate(); }));
    // The same columns are set again after each switch. The three results differ through the view
    // alone: no mark column, one, and none again.
    list->setListColumnsWithArray(noMarks);
    EXPECT_TRUE(list->aMarkColumnIsInstalled());
    w->resultViews()->switchViewAction(1);
    ASSERT_TRUE(waitUntil([&] { return !w->resultViews()->showsBrowser() && list->jobDidTerminate(); }));
    list->setListColumnsWithArray(noMarks);
    EXPECT_FALSE(list->aMarkColumnIsInstalled());
}

// A sort drops and restores the selection; the drawer keeps showing the one
// selected item meanwhile instead of emptying and refilling (which reloads
// its preview). One selected item whose file is gone shows the empty state.
TEST_F(ResultWindowSheetsTest, TheDrawerIsNotRefreshedByASortAndShowsAnItemWithoutAPathAsGone)
{
    w->resize(900, 600);
    w->show();
    w->resultViews()->switchViewAction(1);
    ASSERT_TRUE(waitUntil([&] { return !w->resultViews()->showsBrowser() && list->jobDidTerminate(); }));
    auto* drawer = w->findChild<QBZTResultDrawer*>();
    ASSERT_TRUE(drawer);
    list->view()->selectRows({2});
    const FoundItemPtr chosen = w->model()->itemAtRow(2);
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems() == FoundItemList{chosen}; }));
    EXPECT_FALSE(drawer->isEmptyView());

    // Both signals feed one counter, since either of them would make the drawer load again. The
    // connections are kept so that they can be cut before the later part, where changes are
    // expected.
    int refreshed = 0;
    const auto c1 = QObject::connect(drawer, &QBZTResultDrawer::previewChanged, [&] { ++refreshed; });
    const auto c2 = QObject::connect(drawer, &QBZTResultDrawer::contentChanged, [&] { ++refreshed; });
    // Does what a click in the header does: set the new order on the view, then report the change
    // together with the order before it.
    const QBZTSortDescriptors previous = list->view()->sortDescriptors();
    list->view()->setSortDescriptors({ResultColumnSetupFor("Name")->prototype});
    list->sortDescriptorsDidChange(previous);
    ASSERT_TRUE(waitUntil([&] { return list->jobDidTerminate() && !list->isSort(); }, 10000));
    // Lets queued signals arrive while the counter is still connected; cut off earlier, a late
    // refresh would go unnoticed.
    QCoreApplication::processEvents();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    EXPECT_EQ(list->selectedItems(), FoundItemList{chosen});
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(drawer->currItems(), FoundItemList{chosen});

    // The file goes; selected again, the item is shown as gone.
    ASSERT_TRUE(QFile::remove(storedPathOf(chosen)));
    // Deselecting first makes the next selection a real change, so the drawer has to look at the
    // item again and can find its file missing.
    list->view()->deselectAll();
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems().empty(); }));
    // The item is searched for by identity because the sort has moved it: row 2 need no longer be
    // its row.
    for (int r = 0; r < w->model()->rowCount(); ++r)
        if (w->model()->itemAtRow(r) == chosen)
            list->view()->selectRows({r});
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems() == FoundItemList{chosen}; }));
    // An item that is gone is still an item: the view is not the empty one, and the loss is told
    // by isGone in its facts.
    EXPECT_FALSE(drawer->isEmptyView());
    EXPECT_TRUE(drawer->facts().isGone);
}

// Burns into an image file in place of a drive and reads the image back, so the check covers what
// was written and not just what the sheet reported.
TEST_F(ResultWindowSheetsTest, TheBurnRequestOpensTheBurnSheetAndTheWindowsItemsReachTheDisc)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    const QString image = t.path() + "/disc.iso";
    // xorriso takes an address beginning with stdio: as a drive that is really a file, so no
    // hardware is needed.
    const QString drive = "stdio:" + image;
    // Makes this file the one device offered. The lister is static, so it is emptied again at the
    // end.
    DiscRecorder::setDeviceLister([drive] { return QList<DiscDevice>{{drive, "image file"}}; });
    const int allButOne = column->lastBasketPosition();
    selectBasket(allButOne, 4);

    // Result menu, Burn: the sheet on the window counts the basket's items.
    list->resultMenuAction(5);
    QBBurnSheet* sheet = w->findChild<QBBurnSheet*>();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the burn request showed no sheet";
    QBBurn* burn = actionsObject()->findChild<QBBurn*>();
    ASSERT_TRUE(burn);
    EXPECT_EQ(burn->countText(), "4");
    bool finished = false;
    QObject::connect(burn, &QBBurn::burnFinished, burn, [&] { finished = true; });
    // The drive chooser lists the drive; its Burn button takes it.
    QTimer chooser;
    // The drive chooser comes up in the course of the click on the burn button. A timer can answer
    // it whether the click blocks until then or returns first: every 50 ms it presses the default
    // button of a visible chooser.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* panel : top->findChildren<QBBurnSetupPanel*>())
                if (panel->isVisible())
                    for (auto* b : panel->findChildren<QPushButton*>())
                        if (b->isDefault())
                            b->click();
        for (auto* panel : w->findChildren<QBBurnSetupPanel*>())
            if (panel->isVisible())
                for (auto* b : panel->findChildren<QPushButton*>())
                    if (b->isDefault())
                        b->click();
    });
    chooser.start(50);
    auto* burnBtn = sheet->findChild<QPushButton*>("continueBtn");
    ASSERT_TRUE(burnBtn && burnBtn->isEnabled());
    burnBtn->click();
    ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
    // Stopped as soon as the burn is over, so that it cannot press a button in a later panel.
    chooser.stop();
    EXPECT_TRUE(burn->lastBurnOk()) << burn->lastBurnFailure().toStdString();
    // The signal may come a moment before the threads are done; the image is read after they have
    // ended.
    ASSERT_TRUE(waitUntil([&] { return burn->jobThreadsDone(); }));

    QProcess p;
    // Loads the image without start-up files and lists its regular files in the long form of ls,
    // one line each.
    p.start(DiscRecorder::program(), {"-no_rc", "-indev", image, "-find", "/", "-type", "f", "-exec", "lsdl"});
    p.waitForFinished(30000);
    const QString listing = QString::fromUtf8(p.readAllStandardOutput());
    int files = 0;
    // In that form the line of a regular file begins with "-", so counting these lines leaves out
    // any messages between them.
    for (const QString& line : listing.split('\n'))
        files += line.startsWith('-') ? 1 : 0;
    EXPECT_EQ(files, 4) << listing.toStdString();
    // The window's items are untouched by a burn.
    EXPECT_EQ(w->model()->rowCount(), 4);
    DiscRecorder::setDeviceLister({});
}

TEST_F(ResultWindowSheetsTest, TheBrowserRemembersCollapsedGroupsPerBasketAndItsDragGoesToTheTrash)
{
    w->resize(900, 600);
    w->show();
    w->resultViews()->switchViewAction(2);
    QBResultIKBrowser* browser = w->resultViews()->browser();
    ASSERT_TRUE(browser);
    // Three groups are expected in both baskets this test uses: the "All but one" basket has 2 + 1
    // + 1 items, so no group disappears from it.
    ASSERT_TRUE(waitUntil([&] { return browser->isVisible() && browser->groupTable().size() == 3; }, 5000));

    // The disclosure of the first group collapses it to its first item.
    const QRect d = browser->disclosureRect(0);
    ASSERT_TRUE(d.isValid());
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, d.center());
    EXPECT_EQ(browser->colapsedGroups(), QList<int>{0});
    const int firstGroupSize = int(browser->groupTable().at(0).groupCountInBasket);
    int hidden = 0;
    for (int r = 0; r < w->model()->rowCount(); ++r)
        hidden += browser->isRowHidden(r) ? 1 : 0;
    // A collapsed group keeps its first item as its face. For a group of three that means two
    // hidden rows, for a group of two one.
    EXPECT_EQ(hidden, firstGroupSize - 1);

    // Another basket and back: the group is collapsed again.
    const int allButOne = column->lastBasketPosition();
    selectBasket(allButOne, 4);
    ASSERT_TRUE(waitUntil([&] { return browser->groupTable().size() == 3; }, 5000));
    // The other basket starts with nothing collapsed, even though its first group has the same
    // number: the state belongs to the basket and not to the position.
    EXPECT_TRUE(browser->colapsedGroups().isEmpty());
    selectBasket(0, 7);
    ASSERT_TRUE(waitUntil([&] { return browser->groupTable().size() == 3; }, 5000));
    EXPECT_EQ(browser->colapsedGroups(), QList<int>{0});
    // A click on the disclosure opens it again.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->disclosureRect(0).center());
    EXPECT_TRUE(browser->colapsedGroups().isEmpty());
    for (int r = 0; r < w->model()->rowCount(); ++r)
        EXPECT_FALSE(browser->isRowHidden(r)) << r;

    // A drag of two thumbnails dropped on the toolbar's Trash trashes them.
    selectBasket(allButOne, 4);
    const FoundItemList two{w->model()->itemAtRow(0), w->model()->itemAtRow(1)};
    ASSERT_TRUE(browser->writeItems);
    // The test owns the data, and the two events below hold a bare pointer to it, so it has to
    // live until the drop has been handled.
    const std::unique_ptr<QMimeData> mime = browser->writeItems(two);
    auto* trash = w->findChild<QWidget*>("toolbarItem7");
    ASSERT_TRUE(trash);
    // A drop follows an accepted enter, so the enter is sent first. sendEvent handles an event
    // before it returns, which is why its acceptance can be read straight away.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(trash, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(trash, &dropped);
    ASSERT_TRUE(dropped.isAccepted());
    // Two of the basket's four items go. The drop starts the job by itself; no options sheet is
    // answered here.
    ASSERT_TRUE(waitUntil([&] { return w->model()->rowCount() == 2 && list->jobDidTerminate() && !list->isRemoving(); },
                          20000));
    for (const FoundItemPtr& i : two)
        EXPECT_FALSE(QFileInfo::exists(storedPathOf(i))) << storedPathOf(i).toStdString();
    EXPECT_EQ(QDir(homeTrash() + "/files").entryList(QDir::Files).size(), 2);
}

namespace {

// The save panel the window shows, answered with path.
bool answerSavePanel(QWidget* window, const QString& path)
{
    QFileDialog* panel = nullptr;
    // The panel appears some time after the request. Without one the answer is false, so the
    // caller can say which request failed.
    waitUntil([&] {
        for (auto* d : window->findChildren<QFileDialog*>())
            if (d->isVisible())
                panel = d;
        return panel != nullptr;
    }, 3000);
    if (!panel)
        return false;
    panel->selectFile(path);
    // accept is protected in QFileDialog but public in QDialog. The cast makes the call possible,
    // and since accept is virtual the file dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();
    return true;
}

} // namespace

TEST_F(ResultWindowSheetsTest, ExportAndSaveRequestsOpenTheirPanelsAndWriteTheFiles)
{
    // Export: the shown basket's items as HTML, one row each.
    const QString html = t.path() + "/list.html";
    list->resultMenuAction(8);
    ASSERT_TRUE(answerSavePanel(w.get(), html)) << "the export request showed no save panel";
    auto* exporter = w->findChild<QBZTExportHtml*>();
    ASSERT_TRUE(exporter);
    // Asks for the file as well as the end of the job, because an exporter that has not begun yet
    // may also count as terminated.
    ASSERT_TRUE(waitUntil([&] { return exporter->jobIsTerminated() && QFileInfo::exists(html); }, 10000));
    EXPECT_EQ(QString::fromUtf8(readAll(html)).count("<tr>"), 8); // the heading and seven items

    // Save: every item of the window, read back from the file.
    const QString saved = t.path() + "/result.ztli";
    auto* actions = dynamic_cast<QBZTResultListActions*>(list->actions());
    ASSERT_TRUE(actions);
    actions->saveResultMenuAction();
    ASSERT_TRUE(answerSavePanel(w.get(), saved)) << "the save request showed no save panel";
    auto* saver = w->findChild<QBZTSavedResult*>();
    ASSERT_TRUE(saver);
    ASSERT_TRUE(waitUntil([&] { return saver->jobIsTerminated() && QFileInfo::exists(saved); }, 10000));
    const savedresult::ReadOutcome back = savedresult::readSavedResult(saved);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    // Seven though nothing was selected: a save takes the window's items, and each of them could
    // be made again from the file.
    EXPECT_EQ(back.rebuilt, 7);
}

TEST_F(ResultWindowSheetsTest, TheProgressSheetsStopButtonStopsTheSaveAndTheExport)
{
    // Many rows, so that the jobs are still running when Stop comes.
    FoundItemList many;
    const FoundItemList all = list->foundItemsController()->allItems();
    // The seven items are repeated by i modulo 7, so the list is long without 30000 files on disk.
    for (int i = 0; i < 30000; ++i)
        many.push_back(all[size_t(i) % all.size()]);

    QBZTExportHtml exporter;
    exporthtml::Request r;
    r.location = t.path() + "/stopped.txt";
    r.format = exporthtml::Format::Text;
    r.columns = list->foundItemsController()->currentColumns();
    r.items = many;
    exporter.start(r, w.get());
    // Stop comes straight after the start, through the same progress object that the sheet's
    // button uses.
    exporter.jobProgress()->progress()->stopAction();
    ASSERT_TRUE(waitUntil([&] { return exporter.jobIsTerminated(); }, 20000));
    const int lines = QString::fromUtf8(readAll(r.location)).count('\n');
    // A stopped export leaves the part it has written: more than one line, but fewer than the
    // 30000 rows it was given. A stopped save, below, behaves differently and leaves no file.
    EXPECT_GT(lines, 1);
    EXPECT_LT(lines, 30000) << "the export did not stop";

    // A stopped save writes nothing.
    QBZTSavedResult saver;
    savedresult::SaveRequest save;
    save.items = many;
    save.windowSettings = savedresult::windowSettings("Stopped", *list->foundItemsController());
    const QString path = t.path() + "/stopped.ztli";
    saver.saveToPath(path, save);
    saver.jobProgress()->progress()->stopAction();
    ASSERT_TRUE(waitUntil([&] { return saver.jobIsTerminated(); }, 20000));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ResultWindowSheetsTest, AReopeningStoppedOnItsProgressSheetOpensNothingAndSaysNothing)
{
    FoundItemList many;
    const FoundItemList all = list->foundItemsController()->allItems();
    // Enough rows that the reading is still going on when Stop comes; the file is written in full
    // first, without a job.
    for (int i = 0; i < 5000; ++i)
        many.push_back(all[size_t(i) % all.size()]);
    savedresult::SaveRequest save;
    save.items = many;
    save.windowSettings = savedresult::windowSettings("Many", *list->foundItemsController());
    const QString path = t.path() + "/many.ztli";
    QString error;
    ASSERT_TRUE(savedresult::writeSavedResult(path, save, &error)) << error.toStdString();

    QStringList messages;
    // Collects the messages that a person would otherwise see. The sink is static and refers to a
    // local list, so it is removed before the test returns.
    QBZTSavedResult::setMessageSink([&](const QString& key, const QString&, const QString&) { messages << key; });
    QBZTSavedResult reader;
    bool prepared = false;
    bool ended = false;
    // Becomes true only if the reading ends with ok false, so a reading that finished in spite of
    // Stop would end in a timeout.
    QObject::connect(&reader, &QBZTSavedResult::readDidEnd, [&](bool ok, const QString&) { ended = !ok; });
    // Called when the saved result is ready for a window. After Stop this must not happen, which
    // prepared records.
    reader.openWithURL(path, [&](std::unique_ptr<QBZTSearchController>) {
        prepared = true;
        return QString();
    });
    reader.jobProgress()->progress()->stopAction();
    ASSERT_TRUE(waitUntil([&] { return ended && reader.jobIsTerminated(); }, 20000));
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
    // The watcher notices the end of the job by polling and so finishes a little later. Waiting
    // for it keeps it from outliving what it watches.
    ASSERT_TRUE(waitUntil([&] { return !reader.jobProgress()->isWatching(); }, 2000));
    QBZTSavedResult::setMessageSink({});
}

namespace {

// A delegate whose end the sheet's Stop calls.
class StopDelegate : public QObject {
    Q_OBJECT
public:
    // Declared invokable so that it can be called by its name through the meta-object; renaming it
    // would break that call without a compile error. Q_OBJECT in a .cpp file is also why the .moc
    // file is included further down.
    Q_INVOKABLE void basketsDidTerminated() { ++ended; }
    int ended = 0;
};

} // namespace

// Runs the watcher twice with one job description, first shorter and then longer than its delay.
// The test plays the worker by setting the count, the step and the end itself.
TEST(JobProgress, TheSheetShowsOnlyForLongJobsCountsAndStopsAndEnds)
{
    QBProgressSheet::install();
    QWidget window;
    window.show();
    StopDelegate delegate;
    std::atomic<int> processed{0};
    std::atomic<bool> ended{false};
    QString step;
    QBZTJobProgress watcher;
    QBZTJobProgress::Job job;
    job.delegate = &delegate;
    job.window = &window;
    job.infoKey = "saving_result";
    // The sheet waits this long before it appears. It must be long enough for the first run to end
    // within it and short enough for the second to outlast it.
    job.delayMs = 300;
    // The watcher asks for these values while it runs and is not told of changes. Setting a
    // variable is therefore enough, and the sheet follows at the next look.
    job.processed = [&] { return processed.load(); };
    job.ended = [&] { return ended.load(); };
    job.stepKey = [&] { return step; };

    // A job that ends before its delay shows nothing.
    watcher.start(job);
    ended = true;
    ASSERT_TRUE(waitUntil([&] { return !watcher.isWatching(); }, 2000));
    EXPECT_FALSE(watcher.panelShown());
    // Not merely hidden: for a short job no panel is made at all.
    EXPECT_FALSE(watcher.progress()->panel());

    // A longer one: the sheet on the window with the count and the step.
    ended = false;
    // ended had to be set back first, or the second run would be over at its first look.
    watcher.start(job);
    processed = 41;
    ASSERT_TRUE(waitUntil([&] { return watcher.panelShown(); }, 3000));
    auto* sheet = qobject_cast<QBProgressSheet*>(watcher.progress()->panel());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &window);
    step = "saving_file";
    // The step's key replaces infoKey's text as soon as it is not empty, and the sheet shows its
    // localized string.
    ASSERT_TRUE(waitUntil([&] { return sheet->infoFld()->text() == StringTable::localized("saving_file"); }, 2000));
    EXPECT_TRUE(sheet->itemsInfoFld()->text().contains("41")) << sheet->itemsInfoFld()->text().toStdString();
    // Stop: the flag the worker reads, and the delegate's end.
    sheet->stopBtn()->click();
    // Stop is a request: it sets the flag and calls the delegate once, but the watcher goes on
    // until the job itself reports its end.
    EXPECT_TRUE(watcher.wasStopped());
    EXPECT_EQ(delegate.ended, 1);
    ended = true;
    ASSERT_TRUE(waitUntil([&] { return !watcher.isWatching(); }, 2000));
    EXPECT_FALSE(sheet->isVisible());
    QBProgress::setViewMaker({});
}

namespace {

// The application with its menus, as the program starts it; result windows
// made afterwards carry its menu bar.
class ResultWindowMenusTest : public ResultWindowSheetsTest {
protected:
    // Takes the place of the base class's SetUp and does not call it. The application must be
    // running before openWindow, as a window made earlier would have no menu bar from it.
    void SetUp() override
    {
        emptyHomeTrash();
        app = std::make_unique<QBFerrowApp>();
        InstallApplicationViews(*app);
        app->awakeFromNib();
        ASSERT_TRUE(app->finishLaunching());
        // The application's alerts would wait for a person: recorded instead.
        recorder = std::make_unique<RecordingPresenter>();
        openWindow();
        w->show();
        // The menus act on the key window, so this one is made active and the test waits until it
        // is.
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w.get(); }, 3000));
    }
    // The window goes first, while the application whose menus it shows still exists. The static
    // hooks follow, and the application comes last.
    void TearDown() override
    {
        ResultWindowSheetsTest::TearDown();
        QBZTResultWindow::setMenuBarInstaller({});
        QBZTController::setPanelMaker(nullptr);
        recorder.reset();
        app.reset();
    }
    // The window's Edit menu as the menu bar shows it (rebuilt on showing).
    QMenu* editMenu()
    {
        for (QAction* a : w->menuBar()->actions())
            if (a->menu() && a->menu()->title() == StringTable::localized("Edit", "MainMenu")) {
                // The signal is what fills the menu and sets its states. Actions obtained before
                // it may be out of date, so the tests call this again after each change and look
                // their items up anew.
                emit a->menu()->aboutToShow();
                return a->menu();
            }
        return nullptr;
    }
    static QAction* item(QMenu* menu, const QString& startingWith)
    {
        // Compares the beginning only, because the text can go on: Undo is followed by the name of
        // the job it would undo.
        for (QAction* a : menu->actions())
            if (a->text().startsWith(startingWith))
                return a;
        return nullptr;
    }

    std::unique_ptr<QBFerrowApp> app;
    // Held by pointer so that it can be made after the application has installed its own way of
    // showing alerts, and taken away before the application goes.
    std::unique_ptr<RecordingPresenter> recorder;
};

} // namespace

// Follows one move from an empty undo state to an offered undo and back to an empty one.
TEST_F(ResultWindowMenusTest, EditUndoPutsBackWhatTheWindowMovedAndIsOffOtherwise)
{
    QMenu* edit = editMenu();
    ASSERT_TRUE(edit) << "the result window has no Edit menu";
    QAction* undo = item(edit, StringTable::localized("Undo", "MainMenu"));
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), StringTable::localized("Undo", "MainMenu"));

    const int allButOne = column->lastBasketPosition();
    selectBasket(allButOne, 4);
    const FoundItemList moved = list->foundItemsController()->items();
    // Result menu, Move: the folder asked for, then Continue on the options sheet.
    const QString destination = t.at("elsewhere");
    QDir().mkpath(destination);
    // Stands in for the folder dialog and answers at once with 1, as for a confirmed choice, and
    // the destination. The path is captured by value, so the asker does not depend on a local
    // variable.
    SetDirectoryAsker([destination](QObject*, const QString&, std::function<void(int, const QStringList&)> done) {
        done(1, {destination});
    });
    list->resultMenuAction(6);
    QBZTMovePanel* panel = actionsObject()->findChild<QBZTMovePanel*>();
    ASSERT_TRUE(panel);
    panel->performAction(1);
    ASSERT_TRUE(waitUntil([&] { return w->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); },
                          20000));
    SetDirectoryAsker({});
    for (const FoundItemPtr& i : moved)
        ASSERT_FALSE(QFileInfo::exists(storedPathOf(i))) << storedPathOf(i).toStdString();
    EXPECT_EQ(QDir(destination).entryList(QDir::Files).size(), 4);

    // Undo names the job and puts the four items back.
    edit = editMenu();
    undo = item(edit, StringTable::localized("Undo", "MainMenu"));
    ASSERT_TRUE(undo);
    // The undo becomes available shortly after the rows have gone, so the menu is rebuilt at each
    // poll and the action fetched from it again.
    ASSERT_TRUE(waitUntil([&] {
        edit = editMenu();
        undo = item(edit, StringTable::localized("Undo", "MainMenu"));
        return undo && undo->isEnabled();
    }, 5000));
    // The job's name is part of the text: "%@" in "move %@ items" is filled with "4", which gives
    // "Undo move 4 items" in English.
    EXPECT_EQ(undo->text(), "Undo " + QBZTErrorDelegate::replaceContentOfString(
                                          StringTable::localized("move %@ items"), {"4"}));
    undo->trigger();
    QBZTResultListActions* actions = dynamic_cast<QBZTResultListActions*>(list->actions());
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->waitForJobs(30000));
    for (const FoundItemPtr& i : moved)
        EXPECT_TRUE(QFileInfo::exists(storedPathOf(i))) << storedPathOf(i).toStdString();
    EXPECT_TRUE(QDir(destination).entryList(QDir::Files).isEmpty());

    // Nothing is left to undo (no redo).
    edit = editMenu();
    undo = item(edit, StringTable::localized("Undo", "MainMenu"));
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), StringTable::localized("Undo", "MainMenu"));
}

// Records what each basket counts and lists, moves four items away, undoes the move and compares.
// The counters and the lists are checked separately, since one can be right while the other is
// not.
TEST_F(ResultWindowMenusTest, UndoOfAMoveBringsTheItemsBackToEveryBasketsCountersAndRows)
{
    // Each basket's counter and rows before the move.
    const int last = column->lastBasketPosition();
    ASSERT_GE(last, 2);
    QList<qint32> counts;
    for (int i = 0; i <= last; ++i) {
        // The counter is used as the number of rows to wait for, so this loop also checks that the
        // two agree before anything has moved.
        const qint32 n = column->itemsCountForBasketAtIndex(i);
        ASSERT_NO_FATAL_FAILURE(selectBasket(i, n));
        counts << n;
    }
    ASSERT_EQ(counts.value(0), 7);

    // Edit > Undo of a move of "All but one" puts its four items back.
    ASSERT_NO_FATAL_FAILURE(selectBasket(last, counts.value(last)));
    const FoundItemList moved = list->foundItemsController()->items();
    const QString destination = t.at("elsewhere");
    QDir().mkpath(destination);
    SetDirectoryAsker([destination](QObject*, const QString&, std::function<void(int, const QStringList&)> done) {
        done(1, {destination});
    });
    list->resultMenuAction(6);
    QBZTMovePanel* panel = actionsObject()->findChild<QBZTMovePanel*>();
    ASSERT_TRUE(panel);
    panel->performAction(1);
    ASSERT_TRUE(waitUntil([&] { return w->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); },
                          20000));
    SetDirectoryAsker({});
    // The basket with all items counts 7 - 4 = 3 at once. The items' path is empty while the files
    // are away, but their stored paths are kept, which is how they can be put back.
    EXPECT_EQ(column->itemsCountForBasketAtIndex(0), 3);
    // Drawn while away, they are found gone.
    for (const FoundItemPtr& i : moved)
        EXPECT_TRUE(i->path().isEmpty());
    QAction* undo = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        undo = item(editMenu(), StringTable::localized("Undo", "MainMenu"));
        return undo && undo->isEnabled();
    }, 5000));
    undo->trigger();
    auto* actions = dynamic_cast<QBZTResultListActions*>(list->actions());
    ASSERT_TRUE(actions && actions->waitForJobs(30000));
    // The end of the undo job does not mean that the window has taken the items in again, so this
    // is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return list->foundItemsController()->allItems().size() == 7; }, 10000))
        << "the window lists " << list->foundItemsController()->allItems().size() << " items";

    // Back at their place, they are found there again.
    for (const FoundItemPtr& i : moved)
        EXPECT_EQ(i->path(), storedPathOf(i));
    // Each item counts the members of its group again.
    const FoundItemList all = list->foundItemsController()->allItems();
    // Counts the items with the same group number and compares with what each item says of itself:
    // 3 for a report, 2 for a note or a photo. A report that came back without its group being
    // counted again would say less.
    for (const FoundItemPtr& i : all) {
        const auto members = std::count_if(all.begin(), all.end(),
                                           [&](const FoundItemPtr& o) { return o->groupCount() == i->groupCount(); });
        EXPECT_EQ(qsizetype(i->itemsInGroup()), qsizetype(members)) << storedPathOf(i).toStdString();
    }

    // The basket on display lists them again; every basket counts and lists
    // what it did before the move.
    EXPECT_TRUE(waitUntil([&] { return w->model()->rowCount() == counts.value(last) && list->jobDidTerminate(); }, 10000))
        << w->model()->rowCount();
    for (int i = 0; i <= last; ++i) {
        // Adds the basket's index to the messages, as the same checks run for each basket.
        SCOPED_TRACE(i);
        EXPECT_EQ(column->itemsCountForBasketAtIndex(i), counts.value(i));
        ASSERT_NO_FATAL_FAILURE(selectBasket(i, counts.value(i)));
    }
}

// These commands go to whatever has the focus, so the search field must have it before a menu is
// looked at.
TEST_F(ResultWindowMenusTest, CutCopyPasteAndSelectAllActOnTheFocusedTextField)
{
    QLineEdit* field = w->searchField();
    ASSERT_TRUE(field);
    field->setText("report");
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }, 3000));
    QMenu* edit = editMenu();
    ASSERT_TRUE(edit);
    QAction* cut = item(edit, "Cut");
    QAction* copy = item(edit, "Copy");
    QAction* paste = item(edit, "Paste");
    QAction* all = item(edit, "Select All");
    ASSERT_TRUE(cut && copy && paste && all);
    // Nothing selected: only Paste and Select All.
    field->deselect();
    // The states are set when the menu opens; after the selection has changed it has to be opened
    // again to show them.
    edit = editMenu();
    EXPECT_FALSE(item(edit, "Cut")->isEnabled());
    EXPECT_FALSE(item(edit, "Copy")->isEnabled());
    EXPECT_TRUE(item(edit, "Paste")->isEnabled());
    EXPECT_TRUE(item(edit, "Select All")->isEnabled());
    item(edit, "Select All")->trigger();
    EXPECT_EQ(field->selectedText(), "report");
    edit = editMenu();
    item(edit, "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "report");
    edit = editMenu();
    item(edit, "Cut")->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    edit = editMenu();
    // Cut has put "report" on the clipboard and emptied the field. Two pastes in a row leave the
    // cursor behind the first and give "reportreport".
    item(edit, "Paste")->trigger();
    item(edit, "Paste")->trigger();
    EXPECT_EQ(field->text(), "reportreport");
}

#include "ResultWindowSheetsTest.moc"

TEST_F(ResultWindowMenusTest, OpenSavedResultIsOfferedInTheFileMenuAfterTheProgramsStartUp)
{
    // The commands are installed before the menus are built, as the program
    // starts; the File menu still reaches them.
    MenuItemPtr open = app->menus().fileMenu->itemWithTag(-1);
    // Both halves are needed: the entry must exist in the menu's description with a handler behind
    // it, and the window's real menu below must offer it as enabled.
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->handler);
    QMenu* file = nullptr;
    for (QAction* a : w->menuBar()->actions())
        if (a->menu() && a->menu()->title() == StringTable::localized("File", "MainMenu"))
            file = a->menu();
    ASSERT_TRUE(file);
    emit file->aboutToShow();
    QAction* entry = item(file, StringTable::localized("Open Saved Result…", "MainMenu"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
}

namespace {

// A PATH whose xdg-open writes each call's arguments, one per line, then "--".
class RecordingOpen {
public:
    // Puts a script named xdg-open into a folder of its own and makes that folder the whole PATH,
    // so the program finds this one and no other.
    RecordingOpen()
    {
        bin_ = t_.folder("bin");
        log_ = t_.path() + "/calls.log";
        QFile f(bin_ + "/xdg-open");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // A call with one path appends the path and then "--". The script needs nothing from PATH:
        // its shell is named in full and printf is built into it. QString's arg fills in %1 and
        // leaves %s alone.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                               "printf -- '--\\n' >> '%1'\n")
                    .arg(log_)
                    .toUtf8());
        f.close();
        // Without the execute permission the script could not be started.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", bin_.toUtf8());
    }
    // Restores PATH for the rest of the process, before the folder with the script is deleted.
    ~RecordingOpen() { qputenv("PATH", oldPath_); }
    QStringList opened(int calls) const
    {
        QStringList out;
        // The programs are started without waiting for them, so the log fills up later. If too few
        // calls arrive in time the lines found so far are returned, and the caller's comparison
        // shows what is missing.
        waitUntil([&] { return QString::fromUtf8(readAll(log_)).count("--") >= calls; }, 3000);
        for (const QString& l : QString::fromUtf8(readAll(log_)).split('\n'))
            if (!l.isEmpty() && l != "--")
                out << l;
        return out;
    }

private:
    TempTree t_;
    QString bin_, log_;
    QByteArray oldPath_;
};

} // namespace

// The same two menu items are looked at with the focus in the list and then in the path bar. The
// list keeps its selected row meanwhile, so a change in the items can come only from the focus.
TEST_F(ResultWindowMenusTest, FileRevealAndOpenFollowTheListOrThePathBarThatHasTheFocus)
{
    RecordingOpen xdg;
    const auto fileMenu = [&] {
        for (QAction* a : w->menuBar()->actions())
            if (a->menu() && a->menu()->title() == StringTable::localized("File", "MainMenu")) {
                emit a->menu()->aboutToShow();
                return a->menu();
            }
        // The cast gives both returns of the lambda the same type, which its deduced return type
        // requires.
        return static_cast<QMenu*>(nullptr);
    };
    const QString revealTitle = StringTable::localized("Reveal in File Manager", "MainMenu");
    const QString openTitle = StringTable::localized("Open in Default Application", "MainMenu");

    // Two rows of the list: no reveal, open runs once for each.
    QBZTFoundListOutlineView* view = w->listView();
    view->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == view; }, 3000));
    view->selectionModel()->select(w->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(w->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(list->selectionCount(), 2);
    QMenu* file = fileMenu();
    ASSERT_TRUE(file);
    ASSERT_TRUE(item(file, revealTitle) && item(file, openTitle));
    EXPECT_FALSE(item(file, revealTitle)->isEnabled());
    ASSERT_TRUE(item(file, openTitle)->isEnabled());
    item(file, openTitle)->trigger();
    const QStringList opened = xdg.opened(2);
    // Checks the order as well: the first row's file is opened before the second's.
    EXPECT_EQ(opened, (QStringList{storedPathOf(w->model()->itemAtRow(0)), storedPathOf(w->model()->itemAtRow(1))}));

    // One row: reveal too.
    view->selectionModel()->clearSelection();
    view->selectionModel()->select(w->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    file = fileMenu();
    EXPECT_TRUE(item(file, revealTitle)->isEnabled());
    EXPECT_TRUE(item(file, openTitle)->isEnabled());

    // The path bar's table: its selected row.
    QBZTPathBar* bar = w->resultViews()->listPathBar();
    ASSERT_TRUE(bar);
    // The path bar follows the list's selection and is filled a little later, so its rows are
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return bar->table()->count() > 1; }, 3000)) << "the path bar shows no rows";
    bar->table()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == bar->table(); }, 3000));
    bar->table()->clearSelection();
    file = fileMenu();
    // One row of the list is still selected, yet both items are off: with the focus in the path
    // bar its empty selection counts.
    EXPECT_FALSE(item(file, revealTitle)->isEnabled());
    EXPECT_FALSE(item(file, openTitle)->isEnabled());
    bar->table()->item(bar->table()->count() - 1)->setSelected(true);
    file = fileMenu();
    EXPECT_TRUE(item(file, revealTitle)->isEnabled());
    EXPECT_TRUE(item(file, openTitle)->isEnabled());

    // Its context menu offers Open With as a submenu.
    QAction* openWith = nullptr;
    for (QAction* a : bar->contextMenu()->actions())
        if (a->data().toInt() == 3)
            openWith = a;
    ASSERT_TRUE(openWith);
    // Checks the type of the submenu, which fills itself when it is opened; a plain menu would
    // stay empty.
    EXPECT_TRUE(qobject_cast<QBZTOpenWithQMenu*>(openWith->menu()));
}

TEST_F(ResultWindowMenusTest, TheListsOpenWithSubmenuListsTheApplicationsForTheItemsType)
{
    // A set of desktop entries made for this test, so the menu does not depend on the applications
    // installed on the machine.
    XdgDesktop desk;
    const QString text = QStringLiteral("text/plain;");
    // The icon is a plain red square, so one pixel is enough to recognise it later. Writer is also
    // named as the default for text/plain below, which puts it first in the menu.
    desk.entry(QStringLiteral("writer.desktop"), QStringLiteral("Writer"), QStringLiteral("true %f"), text,
               QStringLiteral("Icon=") + desk.t.file(QStringLiteral("icons/writer.png"), [] {
                   QImage img(16, 16, QImage::Format_ARGB32);
                   img.fill(Qt::red);
                   QByteArray png;
                   QBuffer buf(&png);
                   buf.open(QIODevice::WriteOnly);
                   img.save(&buf, "PNG");
                   return png;
               }()));
    desk.entry(QStringLiteral("reader.desktop"), QStringLiteral("Reader"), QStringLiteral("true %f"), text);
    // NoDisplay keeps an application out of the desktop's menus but not out of Open With, so Pager
    // is expected. Hidden, in the next entry, counts as deleted, so Gone is not.
    desk.entry(QStringLiteral("pager.desktop"), QStringLiteral("Pager"), QStringLiteral("true %f"), text,
               QStringLiteral("NoDisplay=true"));
    desk.entry(QStringLiteral("gone.desktop"), QStringLiteral("Gone"), QStringLiteral("true %f"), text,
               QStringLiteral("Hidden=true"));
    desk.t.file(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=writer.desktop;\n");

    // Right-click on a text file's row.
    qsizetype row = -1;
    for (qsizetype r = 0; r < w->model()->rowCount(); ++r)
        if (storedPathOf(w->model()->itemAtRow(r)).endsWith(QLatin1String("/a/report.txt")))
            row = r;
    ASSERT_GE(row, 0);
    QBZTFoundListOutlineView* view = w->listView();
    view->selectionModel()->select(w->model()->index(int(row), 0), QItemSelectionModel::ClearAndSelect
                                                                    | QItemSelectionModel::Rows);
    // The view sends this signal on a right click. It is sent by hand with the centre of the row,
    // after the row has been selected as a click would do.
    emit view->customContextMenuRequested(view->visualRect(w->model()->index(int(row), 0)).center());
    QMenu* cMenu = w->contextMenu();
    ASSERT_TRUE(waitUntil([&] { return cMenu->isVisible(); }, 3000));
    QAction* entry = nullptr;
    for (QAction* a : cMenu->actions())
        if (a->data().toInt() == 4)
            entry = a;
    ASSERT_TRUE(entry && entry->menu());
    EXPECT_TRUE(entry->isEnabled());
    QMenu* openWith = entry->menu();
    // The applications are looked up when the submenu opens, so it is filled here and not together
    // with the context menu.
    emit openWith->aboutToShow();
    QStringList titles;
    for (QAction* a : openWith->actions())
        if (a->isVisible())
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The default comes first and is marked, then the others by name after a separator, and last
    // the entry for choosing another application.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Writer (default)"), QStringLiteral("-"), QStringLiteral("Pager"),
                                   QStringLiteral("Reader"), QStringLiteral("-"), QStringLiteral("Other…")}));
    for (QAction* a : openWith->actions())
        if (!a->isSeparator()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
            // Reader and Pager name no icon of their own, so this also checks that a substitute is
            // shown for them.
            if (a->text() != QStringLiteral("Other…"))
                EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        }
    // The default application's own icon.
    EXPECT_EQ(openWith->actions().first()->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    cMenu->hide();
}

// The menus belong to the menu bar but act through the window that is registered as key. The last
// part takes that registration away while the selection stays.
TEST_F(ResultWindowMenusTest, TheLabelAndResultMenusActOnTheKeyResultWindow)
{
    const auto menuTitled = [&](const char* title) {
        for (QAction* a : w->menuBar()->actions())
            if (a->menu() && a->menu()->title() == StringTable::localized(title, "MainMenu")) {
                emit a->menu()->aboutToShow();
                return a->menu();
            }
        return static_cast<QMenu*>(nullptr);
    };
    QBZTFoundListOutlineView* view = w->listView();
    view->setFocus();
    view->selectionModel()->select(w->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const FoundItemPtr first = w->model()->itemAtRow(0);
    ASSERT_FALSE(first->userFlag());

    // Result > Flag/Unflag (Check/Uncheck without a Flag column) turns the
    // selection's flags over.
    QMenu* result = menuTitled("Result");
    ASSERT_TRUE(result);
    const auto flagItem = [&](QMenu* menu) {
        // The entry's title depends on the list's columns, so both forms are tried and the test
        // does not depend on the columns shown.
        QAction* a = item(menu, StringTable::localized("Flag/Unflag"));
        return a ? a : item(menu, StringTable::localized("Check/Uncheck"));
    };
    QAction* flag = flagItem(result);
    ASSERT_TRUE(flag);
    ASSERT_TRUE(flag->isEnabled());
    flag->trigger();
    // The item was not flagged before, so turning its flag over has to set it.
    EXPECT_TRUE(first->userFlag());

    // Label > Label Selected Items… shows the label sheet.
    QMenu* label = menuTitled("Label");
    ASSERT_TRUE(label);
    QAction* selected = item(label, StringTable::localized("Label Selected Items…", "MainMenu"));
    ASSERT_TRUE(selected);
    ASSERT_TRUE(selected->isEnabled());
    selected->trigger();
    QBColorLabelSheet* sheet = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<QBColorLabelSheet*>(top); s && s->isVisible())
            sheet = s;
    if (!sheet)
        sheet = w->findChild<QBColorLabelSheet*>();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the Label menu showed no label sheet";
    sheet->panel()->performAction(0);

    // Another window is key: the menus do not act on this one.
    SetKeyWindowController(nullptr);
    // Opened again, because the state is worked out at opening. The row is still selected, so the
    // item is off for the lack of a key window and not for the lack of a selection.
    result = menuTitled("Result");
    ASSERT_TRUE(flagItem(result));
    EXPECT_FALSE(flagItem(result)->isEnabled());
}
