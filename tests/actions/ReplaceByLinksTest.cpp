// Replacing removed duplicates by links, as a person does it from a result
// window: the options sheet's alias box and Continue, the replace-by-alias
// window, the job, the files on disk afterwards, and the way back.
#include "PreferenceFixtures.h"
#include "ActionsSupport.h"

#include "actions/ItemFileOperations.h"
#include "actions/QBAliasMasterCell.h"
#include "actions/QBAliasWindow.h"
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBAliasWindowSheet.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTMoveProgressSheet.h"
#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTSmartBasketPanel.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"
#include "engine/SearchKeys.h"
#include "foundation/ui/QBZTAlertPanel.h"
#include "platform/AliasFile.h"
#include "platform/MountTable.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/ResultPreferences.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

class Preferences : public TestPreferences {
public:
    Preferences()
        : TestPreferences(QStringLiteral("org.ferrow.replacebylinkstest"))
    {
    }
};

struct stat lstatOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}

// What a symbolic link holds, as it is written.
QString rawLinkTarget(const QString& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, int(n)));
}

// The content of a file as a program opening it reads it (links followed).
QByteArray opened(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot be opened>");
}

// Three duplicate groups (3, 2 and 2 members) under loc/a, loc/b and loc/c;
// loc/c can be a file system of its own. The result is shown in a result
// window with its basket column and the actions' sheets, as the program
// installs them.
class ReplaceByLinksTest : public ::testing::Test {
protected:
    void SetUp() override { emptyHomeTrash(); }
    void TearDown() override
    {
        fileops::setCopyMadeHook({});
        SetDirectoryAsker({});
        if (w) {
            w->panel().setShowWindowTerminated(true);
            w.reset();
        }
        QBZTResultListActions::setSheetOpener({});
        SetResultListActionsFactory({});
        SetSmartBasketSelection({});
    }
    struct Options {
        bool otherVolume = false;  // loc/c is a tmpfs
        bool allButOne = true;     // the "All but one" basket, else all items
        bool withFolders = false;  // the result holds folders too
        bool sharedLoc = false;    // loc is a network volume for the engine
    };
    // False when the window or a mount it needs cannot be made.
    bool openWindow(Options o)
    {
        if (o.otherVolume) {
            volume = Mount::tmpfs(tree->folder("loc/c"), "size=4m");
            if (!volume)
                return false;
        }
        if (o.sharedLoc) {
            volume = Mount::bind(tree->folder("loc"), tree->at("loc"));
            if (!volume)
                return false;
        }
        InstallSmartBasketPanel();
        InstallSmartBasketSearch();
        QBZTBasketColumnView::installInResultWindows();
        InstallResultListActionsUI();
        bytes = {{"report", "the quarterly report\n"}, {"notes", "notes, notes, notes\n"},
                 {"photo", QByteArray(3000, 'p')}};
        tree->file("loc/a/report.txt", bytes["report"]);
        tree->file("loc/b/report copy.txt", bytes["report"]);
        tree->file("loc/c/report.txt", bytes["report"]);
        tree->file("loc/a/notes.md", bytes["notes"]);
        tree->file("loc/c/notes.md", bytes["notes"]);
        tree->file("loc/a/photo.raw", bytes["photo"]);
        tree->file("loc/b/photo copy.raw", bytes["photo"]);
        run = std::make_unique<SearchRun>(QStringList{tree->at("loc")}, sameContentCriteria());
        QVariantMap result = run->result();
        result.insert(kDoNotBringToFront, true);
        if (o.withFolders)
            result.insert(kExcludeFolder, false);
        w = std::make_unique<QBZTResultWindow>();
        w->panel().showResult(result);
        list = w->panel().resultList();
        if (!list || !list->actions())
            return false;
        if (!waitUntil([&] {
                QBZTFoundItemsController* c = list->foundItemsController();
                return c && c->loadingIsComplete() && w->model()->rowCount() == 7 && list->jobDidTerminate();
            }, 20000))
            return false;
        column = &qobject_cast<QBZTBasketColumnView*>(w->basketColumn())->column();
        if (o.sharedLoc) {
            QList<MountEntry> table = readMountTable();
            for (MountEntry& e : table)
                if (e.mountPoint == tree->at("loc"))
                    e.fsType = QStringLiteral("nfs4");
            engine()->setMountTable(table);
        }
        if (!o.allButOne)
            return true;
        // "All but one item of each duplicate group": four items to remove.
        const int allButOne = column->lastBasketPosition();
        column->controllerAtIndex(allButOne)->basketView()->clickInHighlight();
        if (!waitUntil([&] {
                return column->currSelected() == allButOne && column->jobDidTerminate() && w->model()->rowCount() == 4
                       && list->jobDidTerminate();
            }, 10000))
            return false;
        for (const FoundItemPtr& i : list->foundItemsController()->items())
            removed << storedPathOf(i);
        // Each group's member that stays is its master.
        for (const FoundItemPtr& i : list->foundItemsController()->allItems())
            if (!removed.contains(storedPathOf(i)))
                for (const FoundItemPtr& r : list->foundItemsController()->items())
                    if (r->groupCount() == i->groupCount())
                        masterOf[storedPathOf(r)] = storedPathOf(i);
        return removed.size() == 4 && masterOf.size() == 4;
    }
    QBZTResultListActions* actions() const { return dynamic_cast<QBZTResultListActions*>(list->actions()); }
    QBZTMoveToTrash* engine() const { return actions()->moveDel(); }
    QBZTMovePanel* panel() const { return dynamic_cast<QObject*>(list->actions())->findChild<QBZTMovePanel*>(); }
    static QByteArray groupOf(const QString& path)
    {
        return path.contains("report") ? "report" : path.contains("notes") ? "notes" : "photo";
    }

    // Result menu, Move to Trash (7) or Move (6): the options sheet on display.
    QBZTMoveOptionsSheet* openSheet(int menuTag = 7)
    {
        if (menuTag == 6) {
            const QString destination = tree->folder("elsewhere");
            SetDirectoryAsker([destination](QObject*, const QString&, std::function<void(int, const QStringList&)> done) {
                done(1, {destination});
            });
        }
        list->resultMenuAction(menuTag);
        QBZTMoveOptionsSheet* sheet = nullptr;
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
    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << (b ? b->objectName().toStdString() : "no button");
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
    static void tickAliasBox(QBZTMoveOptionsSheet* sheet)
    {
        auto* check = sheet->findChild<QCheckBox*>("createAliasCheck");
        ASSERT_TRUE(check);
        if (!check->isChecked())
            click(check);
        ASSERT_TRUE(check->isChecked());
    }
    // The alias window on the sheet, its by-hand list gathered.
    static QBAliasWindowSheet* aliasWindowByHand(QBZTMoveOptionsSheet* sheet)
    {
        QBAliasWindowSheet* alias = sheet->aliasSheet();
        if (!alias || !waitUntil([&] { return alias->isVisible(); }))
            return nullptr;
        click(alias->findChild<QPushButton*>("segmentManual"));
        if (!waitUntil([&] { return !alias->aliasWindow()->isGathering() && alias->aliasWindow()->manualRoot(); },
                       10000))
            return nullptr;
        QCoreApplication::processEvents();
        return alias;
    }
    static void clickMaster(QBAliasWindowSheet* alias, const QString& path)
    {
        QAbstractItemModel* m = alias->manualList()->model();
        QModelIndex member;
        for (int g = 0; g < m->rowCount() && !member.isValid(); ++g)
            for (int r = 0; r < m->rowCount(m->index(g, 0)); ++r) {
                const QModelIndex i = m->index(r, 0, m->index(g, 0));
                auto* row = static_cast<AliasRow*>(i.internalPointer());
                if (row && row->item && storedPathOf(row->item) == path)
                    member = i;
            }
        ASSERT_TRUE(member.isValid()) << path.toStdString();
        QTreeView* view = alias->manualList();
        view->scrollTo(member);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          aliascell::radioButtonRect(view->visualRect(member)).center());
    }
    // Every group's master chosen by hand, the kind of link, and Done.
    void chooseMastersAndDone(QBAliasWindowSheet* alias, int aliasType = 0)
    {
        QSet<QString> masters;
        for (const QString& m : masterOf)
            masters.insert(m);
        for (const QString& m : masters)
            ASSERT_NO_FATAL_FAILURE(clickMaster(alias, m));
        click(alias->findChild<QRadioButton*>(aliasType == 0 ? "aliasTypeAliasFile" : "aliasTypeSymbolicLink"));
        click(alias->findChild<QPushButton*>("doneBtn"));
    }
    bool waitForJobEnd(int rowsLeft = 0)
    {
        return waitUntil([&] {
            return w->model()->rowCount() == rowsLeft && list->jobDidTerminate() && !list->isRemoving()
                   && !engine()->jobInProgress();
        }, 20000);
    }
    QStringList trashed() const
    {
        QStringList out;
        for (const QString& trash : {homeTrash(), volume ? volume->target() + "/.Trash-0" : QString()})
            if (!trash.isEmpty())
                for (const QString& n : QDir(trash + "/files").entryList(QDir::Files | QDir::Hidden | QDir::System))
                    out << n;
        return out;
    }
    // Every removed path is a link that reads as its master; a hard link
    // where both are on one file system and the alias-file kind was asked.
    // Answers how many were hard links.
    int expectLinksToMasters(int aliasType)
    {
        int hard = 0;
        for (const QString& p : removed) {
            SCOPED_TRACE(p.toStdString());
            const QString master = masterOf.value(p);
            const struct stat st = lstatOf(p), mst = lstatOf(master);
            EXPECT_NE(st.st_ino, 0u) << "nothing in place";
            EXPECT_EQ(opened(p), bytes[groupOf(p)]);
            EXPECT_TRUE(S_ISREG(mst.st_mode)) << "the master is no longer a plain file";
            if (aliasType == 0 && st.st_dev == mst.st_dev) {
                EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_ino == mst.st_ino && st.st_nlink >= 2)
                    << "not a hard link to " << master.toStdString();
                ++hard;
            } else {
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << "not a symbolic link";
                EXPECT_EQ(rawLinkTarget(p).toStdString(), master.toStdString()) << "not the master's absolute path";
            }
            EXPECT_FALSE(isAliasFile(p)) << "a link entry";
        }
        return hard;
    }
    // Every removed path holds its own plain copy again, byte for byte.
    void expectCopiesBack()
    {
        for (const QString& p : removed) {
            SCOPED_TRACE(p.toStdString());
            const struct stat st = lstatOf(p), mst = lstatOf(masterOf.value(p));
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "not a plain file";
            EXPECT_NE(st.st_ino, mst.st_ino) << "still the master's file";
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(readAll(p), bytes[groupOf(p)]);
        }
        for (const QString& m : masterOf) {
            EXPECT_EQ(lstatOf(m).st_nlink, 1u) << m.toStdString();
            EXPECT_EQ(readAll(m), bytes[groupOf(m)]) << m.toStdString();
        }
    }
    // The way back of a trash: every restore file the job wrote.
    void restoreTrashed()
    {
        const QStringList files = engine()->permanentPaths();
        ASSERT_FALSE(files.isEmpty());
        for (const QString& f : files) {
            const QBZTMoveToTrash::RestoreOutcome out = engine()->restoreItemsOfFileAtPath(f);
            EXPECT_TRUE(out.valid) << out.error.toStdString();
            EXPECT_EQ(out.remaining, 0) << f.toStdString();
        }
    }

    Preferences prefs;
    std::unique_ptr<TempTree> tree = std::make_unique<TempTree>();
    RecordingPresenter alerts;
    std::unique_ptr<Mount> volume;
    std::unique_ptr<SearchRun> run;
    std::unique_ptr<QBZTResultWindow> w;
    QBZTResultList* list = nullptr;
    QBZTBasketCntrl* column = nullptr;
    QStringList removed;
    QMap<QString, QString> masterOf; // removed path -> its group's master
    QMap<QByteArray, QByteArray> bytes;
};

} // namespace

// The alias box ticked and no master chosen: Continue opens the alias window
// and touches nothing until Done; a Cancel there leaves the sheet and the
// files as they were. Done runs the job with the masters chosen.
TEST_F(ReplaceByLinksTest, ContinueWithTheAliasBoxTickedAndNoMastersAsksForThemFirst)
{
    ASSERT_TRUE(openWindow({}));
    QBZTMoveOptionsSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_NO_FATAL_FAILURE(tickAliasBox(sheet));
    EXPECT_EQ(panel()->settingsAliasImage(), "OrangeDot");
    EXPECT_TRUE(sheet->aliasNoteFld()->isVisible());

    for (const char* way : {"cancel", "done"}) {
        SCOPED_TRACE(way);
        click(sheet->continueBtn());
        QBAliasWindowSheet* alias = aliasWindowByHand(sheet);
        ASSERT_TRUE(alias) << "Continue did not open the alias window";
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_FALSE(engine()->jobInProgress());
        EXPECT_TRUE(trashed().isEmpty());
        for (const QString& p : removed)
            EXPECT_EQ(readAll(p), bytes[groupOf(p)]) << p.toStdString();
        if (QByteArray(way) == "cancel") {
            click(alias->findChild<QPushButton*>("cancelBtn"));
            QCoreApplication::processEvents();
            EXPECT_FALSE(alias->isVisible());
            EXPECT_TRUE(sheet->isVisible()) << "the sheet went without a job";
            EXPECT_EQ(w->model()->rowCount(), 4);
            EXPECT_TRUE(trashed().isEmpty());
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(chooseMastersAndDone(alias));
    }
    ASSERT_TRUE(waitForJobEnd()) << alerts.messages().join('\n').toStdString();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(trashed().size(), 4);
    EXPECT_EQ(expectLinksToMasters(0), 4);

    // The restore files bring each copy back, the links gone first.
    ASSERT_NO_FATAL_FAILURE(restoreTrashed());
    expectCopiesBack();
    EXPECT_TRUE(trashed().isEmpty());
}

// What each kind of replacement makes, on one file system and across two,
// for a trash and for a move; the way back (restore file or Edit > Undo)
// brings the copies back byte for byte.
TEST_F(ReplaceByLinksTest, EachKindOfLinkReadsAsItsMasterAndTheWayBackRestoresTheCopies)
{
    struct Case {
        const char* name;
        int aliasType;
        bool otherVolume;
        int menuTag; // 7 trash, 6 move
    };
    const Case cases[] = {
        {"alias file, one file system, trash", 0, false, 7},
        {"alias file, two file systems, trash", 0, true, 7},
        {"symbolic link, one file system, trash", 1, false, 7},
        {"alias file, one file system, move", 0, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        volume.reset();
        tree = std::make_unique<TempTree>();
        removed.clear();
        masterOf.clear();
        emptyHomeTrash();
        if (!openWindow({.otherVolume = c.otherVolume})) {
            ASSERT_TRUE(c.otherVolume) << "the window did not open";
            std::cerr << "skipped (no tmpfs): " << c.name << "\n";
            continue;
        }
        QBZTMoveOptionsSheet* sheet = openSheet(c.menuTag);
        ASSERT_TRUE(sheet);
        if (c.menuTag == 6)
            EXPECT_TRUE(sheet->destinationFld()->text().contains(tree->at("elsewhere")))
                << sheet->destinationFld()->text().toStdString();
        if (c.menuTag == 6 && !sheet->renameCheck()->isChecked())
            click(sheet->renameCheck()); // two of the copies share a name
        ASSERT_NO_FATAL_FAILURE(tickAliasBox(sheet));
        click(sheet->findChild<QToolButton*>("settingsAliasBtn"));
        QBAliasWindowSheet* alias = aliasWindowByHand(sheet);
        ASSERT_TRUE(alias);
        ASSERT_NO_FATAL_FAILURE(chooseMastersAndDone(alias, c.aliasType));
        EXPECT_EQ(panel()->settingsAliasImage(), "GreenDot");
        click(sheet->continueBtn());
        ASSERT_TRUE(waitForJobEnd()) << alerts.messages().join('\n').toStdString();

        const int hard = expectLinksToMasters(c.aliasType);
        if (c.aliasType == 1)
            EXPECT_EQ(hard, 0);
        else if (c.otherVolume)
            EXPECT_TRUE(hard > 0 && hard < 4) << hard << " hard links";
        else
            EXPECT_EQ(hard, 4);

        if (c.menuTag == 7) {
            ASSERT_NO_FATAL_FAILURE(restoreTrashed());
        } else {
            ASSERT_TRUE(engine()->undoIsAvailable());
            engine()->undoMove();
            ASSERT_TRUE(actions()->waitForJobs(30000));
            EXPECT_TRUE(entriesOf(tree->at("elsewhere")).isEmpty()) << entriesOf(tree->at("elsewhere")).join(", ").toStdString();
        }
        expectCopiesBack();
        EXPECT_TRUE(trashed().isEmpty());
    }
}

// A master deleted behind the program's back after it was chosen: its
// group's items stay where they are, plain and whole, and the report says
// why (the group of three keeps one of its two copies as its last member on
// disk, the other for its master); the other groups are replaced as asked.
TEST_F(ReplaceByLinksTest, AMasterGoneBeforeContinueLeavesItsItemsInPlaceAndSaysSo)
{
    ASSERT_TRUE(openWindow({}));
    QStringList reports;
    QString gone;
    for (auto it = masterOf.cbegin(); it != masterOf.cend(); ++it)
        if (it.key().contains("report")) {
            reports << it.key();
            gone = it.value();
        }
    ASSERT_EQ(reports.size(), 2);
    QBZTMoveOptionsSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_NO_FATAL_FAILURE(tickAliasBox(sheet));
    click(sheet->findChild<QToolButton*>("settingsAliasBtn"));
    QBAliasWindowSheet* alias = aliasWindowByHand(sheet);
    ASSERT_TRUE(alias);
    ASSERT_NO_FATAL_FAILURE(chooseMastersAndDone(alias));
    ASSERT_TRUE(QFile::remove(gone));
    click(sheet->continueBtn());
    ASSERT_TRUE(waitForJobEnd(2)) << alerts.messages().join('\n').toStdString();

    for (const QString& p : reports) {
        const struct stat st = lstatOf(p);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << p.toStdString() << " is not the item itself";
        EXPECT_EQ(readAll(p), bytes["report"]) << p.toStdString();
        removed.removeAll(p);
        masterOf.remove(p);
    }
    EXPECT_EQ(alerts.countContaining(errorsText("Master_Gone_Sing")), 1) << alerts.messages().join('\n').toStdString();
    EXPECT_EQ(trashed().size(), 2);
    EXPECT_EQ(expectLinksToMasters(0), 2);
    ASSERT_NO_FATAL_FAILURE(restoreTrashed());
    expectCopiesBack();
}

// Deleting in place on a shared volume: a replacement that cannot be made
// ends the batch there; the items after it are neither deleted nor replaced.
TEST_F(ReplaceByLinksTest, InDeleteModeAReplacementThatCannotBeMadeEndsTheBatch)
{
    if (!openWindow({.sharedLoc = true}))
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    // The job takes the items in group order; the first one's folder takes
    // no new name.
    FoundItemList order = list->foundItemsController()->items();
    std::stable_sort(order.begin(), order.end(),
                     [](const FoundItemPtr& a, const FoundItemPtr& b) { return a->groupCount() < b->groupCount(); });
    const QString folder = QFileInfo(storedPathOf(order.front())).absolutePath();
    QStringList after;
    for (const QString& p : removed)
        if (QFileInfo(p).absolutePath() != folder)
            after << p;
    ASSERT_FALSE(after.isEmpty());
    Immutable locked(folder);
    if (!locked.ok())
        GTEST_SKIP() << "the immutable flag cannot be set here";

    QBZTMoveOptionsSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_NO_FATAL_FAILURE(tickAliasBox(sheet));
    click(sheet->continueBtn());
    QBAliasWindowSheet* alias = aliasWindowByHand(sheet);
    ASSERT_TRUE(alias);
    ASSERT_NO_FATAL_FAILURE(chooseMastersAndDone(alias));
    ASSERT_TRUE(waitUntil([&] { return list->jobDidTerminate() && !engine()->jobInProgress() && !list->isRemoving(); },
                          20000));

    EXPECT_EQ(alerts.countContaining(errorsText("Shared_Item")), 1) << alerts.messages().join('\n').toStdString();
    EXPECT_EQ(alerts.countContaining("The operation was stopped"), 1) << alerts.messages().join('\n').toStdString();
    for (const QString& p : removed) {
        const struct stat st = lstatOf(p);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << p.toStdString() << " was deleted or replaced";
        EXPECT_EQ(readAll(p), bytes[groupOf(p)]) << p.toStdString();
    }
    EXPECT_EQ(w->model()->rowCount(), 4);
}

// A move takes every member of a group, the last ones too: none of them is
// removed from the disk, each goes on at the destination.
TEST_F(ReplaceByLinksTest, AMoveTakesTheLastMembersOfItsGroups)
{
    ASSERT_TRUE(openWindow({.allButOne = false}));
    QStringList all;
    for (const FoundItemPtr& i : list->foundItemsController()->allItems())
        all << storedPathOf(i);
    ASSERT_EQ(all.size(), 7);
    QBZTMoveOptionsSheet* sheet = openSheet(6);
    ASSERT_TRUE(sheet);
    if (!sheet->renameCheck()->isChecked())
        click(sheet->renameCheck());
    click(sheet->continueBtn());
    ASSERT_TRUE(waitForJobEnd(0)) << alerts.messages().join('\n').toStdString();

    EXPECT_EQ(alerts.countContaining("is the last member of the duplicate group"), 0);
    EXPECT_EQ(alerts.countContaining(errorsText("Last_Member_Sing")), 0);
    for (const QString& p : all)
        EXPECT_FALSE(exists(p)) << p.toStdString();
    QMap<QByteArray, int> atDestination;
    for (const QString& n : entriesOf(tree->at("elsewhere")))
        ++atDestination[readAll(tree->at("elsewhere") + "/" + n)];
    EXPECT_EQ(atDestination.value(bytes["report"]), 3);
    EXPECT_EQ(atDestination.value(bytes["notes"]), 2);
    EXPECT_EQ(atDestination.value(bytes["photo"]), 2);
}

// An alert a job raises comes above its progress sheet, modal and active,
// when the sheet is up already; one raised before the sheet is due keeps
// the sheet away until it is answered. The failed copy is named in the
// errors log.
TEST_F(ReplaceByLinksTest, AnAlertOfAJobComesAboveItsProgressSheetAndItsFailureIsLogged)
{
    for (const bool sheetFirst : {true, false}) {
        SCOPED_TRACE(sheetFirst ? "the sheet is up first" : "the alert comes first");
        TearDown();
        volume.reset();
        tree = std::make_unique<TempTree>();
        emptyHomeTrash();
        ASSERT_TRUE(openWindow({.allButOne = false}));
        auto small = Mount::tmpfs(tree->folder("small"), "size=12k");
        if (!small)
            GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
        const QString destination = tree->at("small");
        SetDirectoryAsker([destination](QObject*, const QString&, std::function<void(int, const QStringList&)> done) {
            done(1, {destination});
        });
        QBZTAlertPanel::install();
        // With sheetFirst the first copy waits until the progress sheet is
        // on screen.
        std::atomic<bool> held{false}, release{!sheetFirst};
        fileops::setCopyMadeHook([&](const QString&) {
            if (held.exchange(true))
                return;
            while (!release.load())
                QThread::msleep(1);
        });
        auto progressSheet = [] {
            for (QWidget* top : QApplication::allWidgets())
                if (auto* s = qobject_cast<QBZTMoveProgressSheet*>(top); s && s->isVisible())
                    return s;
            return static_cast<QBZTMoveProgressSheet*>(nullptr);
        };
        // What the first alert is while it is up, seen from inside its own
        // wait; it is answered after 0.8 s, past the time the sheet is due.
        bool seen = false, aboveSheet = false, modalOnTop = false, sheetUpFirst = false, sheetCameOver = false;
        QString text;
        QElapsedTimer up;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::allWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible() || box->buttons().isEmpty())
                    continue;
                if (!seen) {
                    seen = true;
                    up.start();
                    text = box->text() + " " + box->informativeText();
                    QBZTMoveProgressSheet* progress = progressSheet();
                    sheetUpFirst = progress != nullptr;
                    aboveSheet = progress && box->parentWidget() == progress;
                    modalOnTop = QApplication::activeModalWidget() == box && box->isModal();
                    continue;
                } else if (up.isValid() && up.elapsed() < 800) {
                    if (!sheetUpFirst && progressSheet())
                        sheetCameOver = true;
                    continue;
                }
                up.invalidate();
                box->buttons().first()->click();
            }
        });
        list->resultMenuAction(6);
        QBZTMovePanel* p = panel();
        ASSERT_TRUE(p);
        poll.start();
        p->performAction(1);
        if (sheetFirst)
            ASSERT_TRUE(waitUntil([&] { return held.load() && progressSheet(); }, 10000));
        release = true;
        ASSERT_TRUE(waitUntil([&] { return list->jobDidTerminate() && !engine()->jobInProgress(); }, 20000));
        poll.stop();
        fileops::setCopyMadeHook({});

        ASSERT_TRUE(seen) << "no alert";
        EXPECT_TRUE(text.contains("The disk is full")) << text.toStdString();
        EXPECT_EQ(sheetUpFirst, sheetFirst);
        if (sheetFirst)
            EXPECT_TRUE(aboveSheet) << "the alert is not a child of the progress sheet";
        else
            EXPECT_FALSE(sheetCameOver) << "the progress sheet came over the alert";
        EXPECT_TRUE(modalOnTop) << "the alert is not the modal window on top";
        const QString log = errorsLog();
        EXPECT_TRUE(log.contains("The disk is full")) << log.toStdString();
        EXPECT_TRUE(log.contains(tree->at("loc"))) << log.toStdString();
    }
}

// The trash sheet shows the security note when the "Security Trash"
// preference offers it for a duplicate search with folders; never for a
// move, which names its destination instead.
TEST_F(ReplaceByLinksTest, TheSecurityNoteFollowsThePreferenceAndTheMoveSheetNamesItsDestination)
{
    ASSERT_TRUE(openWindow({.withFolders = true}));
    struct Case {
        qint64 preference;
        int menuTag;
        bool note;
    };
    for (const Case c : {Case{2, 7, true}, Case{1, 7, true}, Case{0, 7, false}, Case{2, 6, false}}) {
        SCOPED_TRACE(std::to_string(c.preference) + (c.menuTag == 7 ? " trash" : " move"));
        resultprefs::setObject(c.preference, "Security Trash");
        QBZTMoveOptionsSheet* sheet = openSheet(c.menuTag);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->trashNoteFld()->isVisible(), c.note);
        if (c.note)
            EXPECT_EQ(sheet->trashNoteFld()->text(), StringTable::localized("MoveOptions_TrashNote"));
        EXPECT_EQ(sheet->destinationFld()->isVisible(), c.menuTag == 6);
        if (c.menuTag == 6)
            EXPECT_TRUE(sheet->destinationFld()->text().contains(tree->at("elsewhere")));
        click(sheet->closeBtn());
        ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    }
}
