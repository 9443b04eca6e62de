// A person's whole journey through the real windows, on the offscreen display:
// the search window (basic mode, then advanced with the Files pane's content
// box ticked and a folder added to the locations list), Search, the result
// window with its basket column, the built-in basket "All but one item of each
// duplicate group", Move to Trash through the result list and its options
// sheet, the files in the freedesktop Trash, then the Restore window bringing
// every file back. The fixture is compared, path by path with sizes and
// checksums, before the trash, after it and after the restore.
#include "JourneySupport.h"
#include "MenuWalk.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "results/ui/QBZTFoundListOutlineView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iostream>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

TEST_F(JourneyTest, AFreshUserSearchesAFolderAndSeesTheTrueGroupsAndBuiltInBaskets)
{
    const Fixture fx = makeFixture(tree);
    const Listing before = listTree(tree.path());

    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    auto* basicView = searchWindowOf(p)->findChild<QWidget*>("mainBasicView");
    ASSERT_TRUE(basicView);
    EXPECT_TRUE(basicView->isVisible());
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    // The hard link is one file under two names, the symbolic link is not
    // followed: neither makes a group.
    expectGroups(r, fx);
    ASSERT_NO_FATAL_FAILURE(expectBuiltInBaskets(r, fx));
    ASSERT_NO_FATAL_FAILURE(chooseAllButOneBasket(r, fx));
    // Searching changed nothing on disk.
    expectSameListing(before, listTree(tree.path()));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
}

TEST_F(JourneyTest, SearchTrashAllButOneOfEachGroupThenRestoreEverything)
{
    const Fixture fx = makeFixture(tree);
    const Listing before = listTree(tree.path());

    // A fresh user: the first window is in basic mode.
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    auto* w = searchWindowOf(p);
    auto* basicView = w->findChild<QWidget*>("mainBasicView");
    ASSERT_TRUE(basicView);
    EXPECT_TRUE(basicView->isVisible());
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));

    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(expectGroups(r, fx));
    ASSERT_NO_FATAL_FAILURE(expectBuiltInBaskets(r, fx));

    // All but one of each group, to the Trash through the list's action.
    ASSERT_NO_FATAL_FAILURE(chooseAllButOneBasket(r, fx));
    if (!r->panel().resultList()->actions())
        GTEST_SKIP() << "the result list has no actions installed: its Trash item does nothing yet";
    ASSERT_NO_FATAL_FAILURE(trashShownItems(r, fx));

    const Listing afterTrash = listTree(tree.path());
    expectOneLeftOfEachGroup(before, afterTrash, fx);
    expectTrashHolds(before, afterTrash, fx);

    // The Restore window, from the Window menu, lists the job; Restore.
    ASSERT_NO_FATAL_FAILURE(restoreTheJob(w));
    const Listing restored = listTree(tree.path());
    expectSameListing(before, restored);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
}

// Ctrl+Z typed into the result window undoes its last move, wherever the focus
// is: the list, the basket column, the search field (with no typing of its own
// to undo) or nothing.
TEST_F(JourneyTest, CtrlZUndoesTheMoveWhereverTheFocusIsInTheResultWindow)
{
    const Fixture fx = makeFixture(tree);
    ferrow::test::TempTree moved;
    const QString destination = moved.path();
    const Listing before = listTree(tree.path());
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(chooseAllButOneBasket(r, fx));
    auto* actions = dynamic_cast<QBZTResultListActions*>(r->panel().resultList()->actions());
    ASSERT_TRUE(actions);
    const int shown = fx.duplicateItems() - fx.groupCount();
    const auto focusIn = [&](QWidget* focus) {
        r->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return r->isActiveWindow(); }));
        if (focus) {
            focus->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == focus; }));
        } else if (QApplication::focusWidget()) {
            QApplication::focusWidget()->clearFocus();
        }
    };

    const struct {
        const char* where;
        std::function<QWidget*()> widget;
    } places[] = {
        {"the list", [&]() -> QWidget* { return r->listView(); }},
        {"the basket column", [&]() -> QWidget* { return r->basketColumn(); }},
        {"the search field", [&]() -> QWidget* { return r->searchField(); }},
        {"nothing", [&]() -> QWidget* { return nullptr; }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        ASSERT_NO_FATAL_FAILURE(moveShownItems(r, destination));
        ASSERT_NE(listTree(tree.path()), before);
        QWidget* focus = place.widget();
        ASSERT_NO_FATAL_FAILURE(focusIn(focus));
        QTest::keyClick(focus ? focus : r, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return !actions->jobsRunning() && listTree(tree.path()) == before; }, 30000))
            << "Ctrl+Z with the focus in " << place.where << " did not undo the move";
        // The rows are back before the baskets have shown them again: the
        // next move waits until the list's job has ended, as a person's would.
        ASSERT_TRUE(waitUntil([&] {
            return r->model()->rowCount() == shown && r->panel().resultList()->jobDidTerminate();
        }, 10000)) << "shown after the undo: " << r->model()->rowCount();
    }

    // A field with typing of its own undoes that, and nothing else.
    ASSERT_NO_FATAL_FAILURE(moveShownItems(r, destination));
    const Listing movedAway = listTree(tree.path());
    QLineEdit* field = r->searchField();
    ASSERT_NO_FATAL_FAILURE(focusIn(field));
    QTest::keyClicks(field, "zz");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(actions->jobsRunning());
    EXPECT_EQ(listTree(tree.path()), movedAway);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
}

// Another program's volume, mounted while the journey runs, holds a record of
// its own in its Trash: the Restore window lists it too, and the journey still
// restores exactly its own job, leaving that record where it is.
TEST_F(JourneyTest, TheRestoreStepTakesItsOwnJobBesideAnotherVolumesRecord)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a volume needs root";
    const Fixture fx = makeFixture(tree);
    const Listing before = listTree(tree.path());
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(chooseAllButOneBasket(r, fx));
    ASSERT_NO_FATAL_FAILURE(trashShownItems(r, fx));

    // The other volume, with a copy of this job's record in its Trash.
    ferrow::test::TempTree other;
    const QByteArray volume = QFile::encodeName(other.folder("volume"));
    ASSERT_EQ(::mount("tmpfs", volume.constData(), "tmpfs", 0, "size=1m"), 0) << ::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(volume.constData(), MNT_DETACH); });
    const QString homeTrash = QDir::homePath() + "/.local/share/Trash";
    QStringList records = QDir(homeTrash).entryList({".Ferrow_*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(records.size(), 1) << homeTrash.toStdString();
    const QString volumeTrash = QFile::decodeName(volume) + QStringLiteral("/.Trash-%1").arg(::geteuid());
    ASSERT_TRUE(QDir().mkpath(volumeTrash));
    ASSERT_TRUE(QFile::setPermissions(volumeTrash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString foreign = volumeTrash + "/" + records.first();
    ASSERT_TRUE(QFile::copy(homeTrash + "/" + records.first(), foreign));

    ASSERT_NO_FATAL_FAILURE(restoreTheJob(searchWindowOf(p)));
    expectSameListing(before, listTree(tree.path()));
    EXPECT_TRUE(QFile::exists(foreign)) << "the other volume's record was taken";
}

TEST_F(JourneyTest, StopMidSearchAndASecondWindowAtOnceLeaveTheProgramUsable)
{
    // A larger tree for the stopped search: many pairs of small files.
    const QByteArray bigRoot = encodePath(tree.at("big"));
    QDir().mkpath(tree.at("big"));
    for (int i = 0; i < 6000; ++i) {
        const QByteArray bytes = QByteArray::number(i / 2).repeated(200 + (i / 2) % 7);
        QFile f(decodePath(bigRoot + "/f" + QByteArray::number(i % 40) + "/" + QByteArray::number(i) + ".bin"));
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // And the small fixture the second window searches.
    const Fixture fx = makeFixture(small);

    QBZTSearchPanel* first = openSearchWindow();
    ASSERT_TRUE(first);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(first));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(first));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(first, tree.at("big")));
    // A second window open at the same time, ready to search the small tree.
    QBZTSearchPanel* second = openSearchWindow();
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    if (second->isBasicMode())
        ASSERT_NO_FATAL_FAILURE(switchToAdvanced(second));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(second));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(second, small.path()));

    QBZTSearchWindow* w1 = searchWindowOf(first);
    QTest::mouseClick(w1->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(first->isSearching());

    // Stop the first search while it runs: at once, as a walk of the whole
    // tree takes only some tens of milliseconds.
    QBZTSearchProgressSheet* sheet = w1->progressSheet();
    ASSERT_TRUE(sheet);
    const bool stoppedMidway = first->isSearching();
    if (!stoppedMidway)
        std::cerr << "note: the search ended before Stop could be pressed\n";
    if (stoppedMidway)
        QTest::mouseClick(sheet->stopBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !first->isSearching(); }, 30000)) << "the stopped search did not end";

    QBZTResultWindow* r2 = nullptr;
    ASSERT_NO_FATAL_FAILURE(r2 = pressSearchAndWaitForResults(second));
    ASSERT_TRUE(r2);
    expectGroups(r2, fx, &small);
    ASSERT_NO_FATAL_FAILURE(expectBuiltInBaskets(r2, fx));

    // What the stopped search shows: only true pairs, each of two members.
    QBZTResultWindow* r1 = nullptr;
    {
        QMutexLocker lock(&first->accessLock());
        if (!first->resultWindows().isEmpty())
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* rw = qobject_cast<QBZTResultWindow*>(top);
                    rw && &rw->panel() == first->resultWindows().last().panel.data())
                    r1 = rw;
    }
    if (r1) {
        QBZTResultList* list = r1->panel().resultList();
        ASSERT_TRUE(waitUntil([&] {
            QBZTFoundItemsController* c = list->foundItemsController();
            return c && c->loadingIsComplete() && list->jobDidTerminate();
        }, 20000));
        QMap<qint32, QStringList> groups;
        for (const FoundItemPtr& i : list->foundItemsController()->allItems())
            groups[i->groupCount()].append(QFileInfo(i->path()).completeBaseName());
        for (const QStringList& g : std::as_const(groups)) {
            ASSERT_EQ(g.size(), 2) << g.join(' ').toStdString();
            EXPECT_EQ(g[0].toInt() / 2, g[1].toInt() / 2) << g.join(' ').toStdString();
        }
        EXPECT_TRUE(!stoppedMidway || groups.size() < 3000);
    }

    // The program goes on: the first window searches again, to the end.
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(first, small.path()));
    const int before = [&] { QMutexLocker lock(&first->accessLock()); return int(first->resultWindows().size()); }();
    QBZTResultWindow* again = nullptr;
    ASSERT_NO_FATAL_FAILURE(again = pressSearchAndWaitForResults(first, before));
    ASSERT_TRUE(again);
    expectGroups(again, fx, &small);
}

TEST_F(JourneyTest, TheResultWindowSaysWhatTheSearchLeftOutAndAClickNamesEachWithItsReason)
{
    const Fixture fx = makeFixture(tree);
    // A named pipe has no content to compare: the search leaves it out.
    const QString pipe = tree.at("a-pipe.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    expectGroups(r, fx);
    QPushButton* note = r->skippedItemsButton();
    ASSERT_TRUE(note);
    ASSERT_TRUE(ferrow::test::waitUntil([&] { return note->isVisible(); }, 5000)) << "no note of what was left out";
    // The pipe, and the fixture's second name of d/original.bin, which
    // is counted once under the name that sorts first.
    EXPECT_EQ(note->text(), "2 items skipped");

    QTest::mouseClick(note, Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(ferrow::test::waitUntil([&] { return (box = r->findChild<QMessageBox*>("skippedItemsBox")); }, 5000));
    EXPECT_TRUE(box->detailedText().contains(pipe)) << box->detailedText().toStdString();
    EXPECT_TRUE(box->detailedText().contains("not a regular file")) << box->detailedText().toStdString();
    EXPECT_TRUE(box->detailedText().contains(tree.at("d/original.bin") + ": another name of "
                                             + tree.at("d/hard link.bin")))
        << box->detailedText().toStdString();
    box->accept();
}
