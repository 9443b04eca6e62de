// A seeded random walk of a person's actions through the real program on the
// offscreen display: new and closed windows, searches of a small tree, baskets,
// the Trash, Undo, the Window menu, minimizing, and Quit answered no. After
// every step: every window the Window menu lists exists, the All Items basket
// of every result window counts its items, and every file of the tree is at
// its place or in the Trash with its record. A failing walk prints its seed and
// the actions that lead to the failure.
//
// CI walks a few fixed seeds; bench/soak_bench.sh walks any seed for longer
// (FERROW_SOAK_SEED, FERROW_SOAK_ACTIONS).
#include "JourneySupport.h"

#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTRestoreWindow.h"
#include "baskets/QBZTBasketControllers.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/RowAnimation.h"
#include "app/ui/QBFerrowApp.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/QBZTLogController.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/ui/QBOpenPanel.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"
#include "platform/TrashLocation.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QTableView>
#include <QThread>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <QElapsedTimer>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

namespace {

class SoakTest : public JourneyTest {
protected:
    void SetUp() override
    {
        // Rows slide in a fiftieth of their usual time: the walk waits for
        // every slide to end, and thousands of them add up.
        RowAnimation::setTimeScale(0.02);
        JourneyTest::SetUp();
        alertWatcher->stop();
        app_->preferences()->setObject(true, QStringLiteral("Ask Close Window"));
        answerer_ = new QTimer;
        QObject::connect(answerer_, &QTimer::timeout, [this] { answerQuestions(); });
        answerer_->start(20);
    }
    void TearDown() override
    {
        delete answerer_;
        JourneyTest::TearDown();
        RowAnimation::setTimeScale(1.0);
    }

    // Every open question box is answered: yes or no at random. Any other
    // modal dialog (a folder chooser, a panel a menu item opened) is
    // cancelled, but for the sheets a step is answering itself.
    // An answer is given on the loop's next turn, as a person's click comes:
    // a dialog the answer brings up is answered by this timer again, which
    // does not fire while its own handler runs.
    static bool answering(QWidget* w) { return w->property("soakAnswering").toBool(); }
    static void answerLater(QWidget* w, const std::function<void()>& answer)
    {
        w->setProperty("soakAnswering", true);
        QPointer<QWidget> held(w);
        QMetaObject::invokeMethod(
            w,
            [held, answer] {
                if (held)
                    held->setProperty("soakAnswering", false);
                answer();
            },
            Qt::QueuedConnection);
    }

    void answerQuestions()
    {
        if (!fileAnswer_.isEmpty())
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* files = qobject_cast<QFileDialog*>(top); files && files->isVisible() && !answering(files)) {
                    // A save panel keeps its own proposal (the window's title);
                    // an open panel is given the file.
                    const bool saving = files->acceptMode() == QFileDialog::AcceptSave;
                    if (saving)
                        fileAnswer_ = files->selectedFiles().value(0);
                    note(QStringLiteral("  chose %1").arg(fileAnswer_));
                    chosenFile_ = fileAnswer_;
                    fileAnswer_.clear();
                    // The file is chosen and the panel accepted in one turn:
                    // the panel's folder listing, read meanwhile, would
                    // otherwise take the choice back.
                    QPointer<QFileDialog> held(files);
                    const QString file = chosenFile_;
                    answerLater(files, [this, held, file, saving] {
                        if (!held)
                            return;
                        if (!saving) {
                            held->selectFile(file);
                            // A file the panel's listing has not read yet is
                            // not selected while the name field has the focus:
                            // its path is typed there, as a person would.
                            if (held->selectedFiles().value(0) != file)
                                if (auto* name = held->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                                    name->setText(file);
                        }
                        QMetaObject::invokeMethod(held, "accept", Qt::DirectConnection);
                        if (held && held->isVisible()) {
                            note(QStringLiteral("  the file panel took no file: cancelled"));
                            held->reject();
                        }
                    });
                    return;
                }
        if (auto* chooser = qobject_cast<QBOpenPanel*>(QApplication::activeModalWidget());
            chooser && !moveTo_.isEmpty() && !answering(chooser)) {
            note(QStringLiteral("  chose %1").arg(moveTo_));
            QPointer<QBOpenPanel> held(chooser);
            const QString folder = moveTo_;
            answerLater(chooser, [this, held, folder] {
                if (!held)
                    return;
                // Into the folder, nothing selected in it, then Choose: the
                // folder shown is the one chosen.
                held->setDirectory(folder);
                held->accept();
                if (held && held->isVisible()) {
                    note(QStringLiteral("  the folder chooser took no folder: cancelled"));
                    held->reject();
                }
            });
            return;
        }
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            d && !answering(d) && !qobject_cast<QMessageBox*>(d) && !qobject_cast<QBZTMoveOptionsSheet*>(d)
            && !qobject_cast<QBZTRestoreWindow*>(d) && !(qobject_cast<QBOpenPanel*>(d) && !moveTo_.isEmpty())) {
            note(QStringLiteral("  cancelled %1 \"%2\"").arg(QString::fromLatin1(d->metaObject()->className()),
                                                             d->windowTitle()));
            answerLater(d, [d] { d->reject(); });
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && !answering(box)) {
                const bool yes = !noOnly_ && (forceYes_ || coin());
                note(QStringLiteral("  answered %1: %2").arg(yes ? "yes" : "no", box->text()));
                QPointer<QAbstractButton> b = yes || !box->escapeButton() ? box->defaultButton() : box->escapeButton();
                answerLater(box, [box, b] {
                    if (b)
                        b->click();
                    else
                        box->done(0);
                });
            }
    }

    bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    void note(const QString& line)
    {
        walk_.append(line);
        if (qEnvironmentVariableIsSet("FERROW_SOAK_TRACE"))
            std::cerr << "soak> " << line.toStdString() << std::endl;
    }

    QList<QBZTSearchWindow*> searchWindows() const
    {
        QList<QBZTSearchWindow*> out;
        for (QBZTSearchWindow* w : QBZTSearchWindow::all())
            if (w->isVisible() && w->controller())
                out.append(w);
        return out;
    }
    static QList<QBZTResultWindow*> resultWindows()
    {
        QList<QBZTResultWindow*> out;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<QBZTResultWindow*>(top); r && r->isVisible())
                out.append(r);
        return out;
    }
    static QAction* menuAction(QMainWindow* w, const char* shortcut)
    {
        for (QAction* top : w->menuBar()->actions())
            if (QMenu* m = top->menu()) {
                emit m->aboutToShow();
                for (QAction* a : m->actions())
                    if (a->shortcut() == QKeySequence(QString::fromLatin1(shortcut)))
                        return a;
            }
        return nullptr;
    }
    static bool activate(QWidget* w)
    {
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
        if (waitUntil([&] { return w->isActiveWindow(); }, 100))
            return true;
        // The offscreen display has no window manager to hand the focus on
        // when an alert closes: the walk hands it as one would.
        QApplication::setActiveWindow(w);
        return waitUntil([&] { return w->isActiveWindow(); }, 1000);
    }
    static bool resultIdle(QBZTResultWindow* r)
    {
        QBZTResultList* list = r->panel().resultList();
        QBZTFoundItemsController* c = list ? list->foundItemsController() : nullptr;
        auto* column = qobject_cast<QBZTBasketColumnView*>(r->basketColumn());
        return c && c->loadingIsComplete() && list->jobDidTerminate() && !list->isRemoving()
               && (!column || column->column().jobDidTerminate());
    }

    // ---- The actions ------------------------------------------------------------------------------

    void newWindow()
    {
        QList<QBZTSearchWindow*> ws = searchWindows();
        if (ws.size() >= 3)
            return;
        if (ws.isEmpty()) {
            note("new search window (File menu of no window: the program's own)");
            DocumentController::shared().newDocument();
        } else {
            QBZTSearchWindow* w = ws.at(pick(int(ws.size())));
            note("new search window from " + w->windowTitle());
            if (QAction* a = menuAction(w, "Ctrl+N"))
                a->trigger();
        }
        waitUntil([&] { return searchWindows().size() > ws.size(); }, 3000);
    }

    void search()
    {
        QList<QBZTSearchWindow*> ws = searchWindows();
        if (ws.isEmpty() || resultWindows().size() >= 4)
            return;
        QBZTSearchWindow* w = ws.at(pick(int(ws.size())));
        QBZTSearchPanel* p = w->controller();
        if (p->isSearching())
            return;
        note("search the tree from " + w->windowTitle());
        p->waitUntilLoadedTerminated();
        int before = 0;
        {
            QMutexLocker lock(&p->accessLock());
            before = int(p->resultWindows().size());
        }
        if (p->isBasicMode())
            ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
        ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
        ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, small.path()));
        // Search; the tree may hold no duplicates any more ("No item found").
        QTest::mouseClick(searchWindowOf(p)->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !p->isSearching(); }, 30000)) << "the search did not end";
        // A search that found something has its result entry by the time it
        // ends; nothing found, no window comes.
        {
            QMutexLocker lock(&p->accessLock());
            if (p->resultWindows().size() <= before)
                return;
        }
        QBZTResultWindow* r = nullptr;
        waitUntil([&] {
            QMutexLocker lock(&p->accessLock());
            if (p->resultWindows().size() <= before)
                return false;
            QBZTResultPanel* panel = p->resultWindows().last().panel.data();
            for (QBZTResultWindow* rw : resultWindows())
                if (&rw->panel() == panel)
                    r = rw;
            return r != nullptr;
        }, 5000);
        // The window loads its items on its own: the walk goes on meanwhile
        // (a step that needs the list at rest waits or passes).
        EXPECT_TRUE(r) << "a search that found something opened no window";
    }

    void chooseBasket()
    {
        QList<QBZTResultWindow*> rs = resultWindows();
        if (rs.isEmpty())
            return;
        QBZTResultWindow* r = rs.at(pick(int(rs.size())));
        auto* view = qobject_cast<QBZTBasketColumnView*>(r->basketColumn());
        if (!view || !resultIdle(r) || view->rows().isEmpty())
            return;
        QBZTBasketRow* row = view->rows().at(pick(int(view->rows().size())));
        note(QStringLiteral("choose basket %1 in %2").arg(row->objectName(), r->windowTitle()));
        QTest::mouseClick(row, Qt::LeftButton, {}, row->hilightRect().center());
        waitUntil([&] { return resultIdle(r); }, 10000);
    }

    void trash() { trashOrMove(false); }
    void move() { trashOrMove(true); }

    // The Trash or Move button of a result window on its shown items; the
    // options sheet answered Continue or Cancel; a move goes to a new folder
    // of the walk's own, chosen in the folder chooser.
    void trashOrMove(bool moving)
    {
        QList<QBZTResultWindow*> rs = resultWindows();
        if (rs.isEmpty())
            return;
        QBZTResultWindow* r = rs.at(pick(int(rs.size())));
        if (!resultIdle(r) || r->model()->rowCount() == 0 || !activate(r))
            return;
        auto* button =
            r->toolbar()->findChild<QToolButton*>(QString::fromLatin1(moving ? "toolbarItem6" : "toolbarItem7"));
        if (!button || !button->isEnabled())
            return;
        const bool go = coin() || coin();
        if (moving && go) {
            moveTo_ = moved_.path() + QStringLiteral("/to %1").arg(++moves_);
            QDir().mkpath(moveTo_);
        }
        note(QStringLiteral("%1 the %2 shown items of %3, %4")
                 .arg(moving ? "move" : "trash")
                 .arg(r->model()->rowCount())
                 .arg(r->windowTitle(), go ? "continue" : "cancel"));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QBZTMoveOptionsSheet* sheet = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<QBZTMoveOptionsSheet*>(top); s && s->isVisible())
                    sheet = s;
            return sheet != nullptr;
        }, 1500);
        if (sheet) {
            if (go)
                QTest::mouseClick(sheet->continueBtn(), Qt::LeftButton);
            else
                sheet->reject();
            QPointer<QBZTResultWindow> guard(r);
            waitUntil([&] { return !guard || resultIdle(guard); }, 30000);
        }
        settle();
        // Every item the move took is in the folder chosen for it.
        const QByteArray chosen = logText(encodePath(moveTo_)) + '/';
        for (const QByteArray& to : readActionLog())
            EXPECT_TRUE(moving && !moveTo_.isEmpty() && to.startsWith(chosen))
                << "moved to " << to.toStdString() << ", not into the folder chosen: " << moveTo_.toStdString();
        moveTo_.clear();
    }

    void undo()
    {
        QList<QBZTResultWindow*> rs = resultWindows();
        if (rs.isEmpty())
            return;
        QBZTResultWindow* r = rs.at(pick(int(rs.size())));
        if (!resultIdle(r) || !activate(r))
            return;
        QAction* a = menuAction(r, "Ctrl+Z");
        if (!a || !a->isEnabled())
            return;
        note("undo in " + r->windowTitle());
        a->trigger();
        QPointer<QBZTResultWindow> guard(r);
        waitUntil([&] {
            QBZTResultList* list = guard ? guard->panel().resultList() : nullptr;
            auto* actions = list ? dynamic_cast<QBZTResultListActions*>(list->actions()) : nullptr;
            return !guard || !actions || !actions->jobsRunning();
        }, 30000);
    }

    void closeResultWindow()
    {
        QList<QBZTResultWindow*> rs = resultWindows();
        if (rs.isEmpty())
            return;
        QPointer<QBZTResultWindow> r = rs.at(pick(int(rs.size())));
        if (!activate(r))
            return;
        const bool closeBoxToo = coin();
        note(QStringLiteral("close %1%2").arg(r->windowTitle(), closeBoxToo ? ", the close box clicked too" : ""));
        if (closeBoxToo)
            QTimer::singleShot(0, [r] {
                if (r && r->windowHandle()) {
                    QCloseEvent wmClose;
                    QCoreApplication::sendEvent(r->windowHandle(), &wmClose);
                }
            });
        if (QAction* a = menuAction(r, "Ctrl+W"))
            a->trigger();
        QApplication::processEvents();
    }

    void closeSearchWindow()
    {
        QList<QBZTSearchWindow*> ws = searchWindows();
        if (ws.isEmpty())
            return;
        QBZTSearchWindow* w = ws.at(pick(int(ws.size())));
        if (w->controller()->isSearching() || !activate(w))
            return;
        note("close " + w->windowTitle());
        if (QAction* a = menuAction(w, "Ctrl+W"))
            a->trigger();
        waitUntil([&] { return searchWindows().size() < ws.size(); }, 2000);
        QApplication::processEvents();
    }

    void chooseFromWindowMenu()
    {
        const auto items = app_->hooks().windowItems();
        if (items.isEmpty())
            return;
        const auto& item = items.at(pick(int(items.size())));
        note("Window menu: " + item.first);
        app_->hooks().activateWindow(item.second);
        QApplication::processEvents();
    }

    void minimize()
    {
        QList<QWidget*> all;
        for (QBZTSearchWindow* w : searchWindows())
            all.append(w);
        for (QBZTResultWindow* r : resultWindows())
            all.append(r);
        if (all.isEmpty())
            return;
        QWidget* w = all.at(pick(int(all.size())));
        note("minimize " + w->windowTitle());
        w->showMinimized();
        QApplication::processEvents();
    }

    void quitAnsweredNo()
    {
        QList<QBZTSearchWindow*> ws = searchWindows();
        if (ws.isEmpty() || resultWindows().isEmpty())
            return;
        note("quit, answered no");
        const int before = int(resultWindows().size() + ws.size());
        // Quit asks only while it would stop a job: a stand-in job runs
        // until the question is answered.
        std::atomic<bool> release{false};
        QThread* job = QThread::create([&release] {
            while (!release.load() && !ApplicationTerminatedNow())
                QThread::msleep(1);
        });
        RegisterJobThread(job);
        job->start();
        noOnly_ = true;
        if (QAction* a = menuAction(ws.first(), "Ctrl+Q")) {
            // The one question is answered no.
            QTimer::singleShot(0, [this] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->escapeButton())
                        box->escapeButton()->click();
            });
            a->trigger();
        }
        noOnly_ = false;
        release = true;
        job->wait();
        delete job;
        EXPECT_EQ(int(resultWindows().size() + searchWindows().size()), before) << "a window closed on no";
    }

    // Windows other than the search and result windows that a step opened
    // (a panel, the preferences, a wizard) are closed again.
    void closeStrays()
    {
        QList<QPointer<QWidget>> tops;
        for (QWidget* top : QApplication::topLevelWidgets())
            tops.append(top);
        for (const QPointer<QWidget>& top : tops) {
            if (!top || !top->isVisible() || qobject_cast<QBZTSearchWindow*>(top) || qobject_cast<QBZTResultWindow*>(top)
                || qobject_cast<QMenu*>(top) || top->windowType() == Qt::ToolTip || top->windowType() == Qt::Popup)
                continue;
            note(QStringLiteral("  closed %1 \"%2\"").arg(QString::fromLatin1(top->metaObject()->className()),
                                                          top->windowTitle()));
            if (auto* d = qobject_cast<QDialog*>(top))
                d->reject();
            else
                top->close();
        }
        QApplication::processEvents();
    }

    // Items that leave the program (a launcher, the help browser) or end it
    // (Quit and Close are steps of their own).
    static bool chosenByTheWalk(const QString& text)
    {
        static const QStringList left{
            QStringLiteral("Quit"),      QStringLiteral("Close Window"),  QStringLiteral("Open Selected Items"),
            QStringLiteral("Reveal"),    QStringLiteral("Open in Default"), QStringLiteral("Help"),
            QStringLiteral("Open With"), QStringLiteral("Burn"),          QStringLiteral("on the Web"),
            QStringLiteral("Manual"),    QStringLiteral("Support"),
        };
        for (const QString& l : left)
            if (text.contains(l))
                return false;
        return true;
    }
    static void leafActions(QMenu* menu, QList<QAction*>& out)
    {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled() || !a->isVisible())
                continue;
            if (a->menu())
                leafActions(a->menu(), out);
            else if (chosenByTheWalk(QString(a->text()).remove(QLatin1Char('&'))))
                out.append(a);
        }
    }

    // Any enabled item of the menu bar of a window in front.
    void menuItem()
    {
        QList<QMainWindow*> all;
        for (QBZTSearchWindow* w : searchWindows())
            all.append(w);
        for (QBZTResultWindow* r : resultWindows())
            if (resultIdle(r))
                all.append(r);
        if (all.isEmpty())
            return;
        QMainWindow* w = all.at(pick(int(all.size())));
        if (auto* sw = qobject_cast<QBZTSearchWindow*>(w); sw && sw->controller()->isSearching())
            return;
        if (!activate(w))
            return;
        QList<QAction*> items;
        for (QAction* top : w->menuBar()->actions())
            if (QMenu* m = top->menu())
                leafActions(m, items);
        if (items.isEmpty())
            return;
        QAction* a = items.at(pick(int(items.size())));
        note(QStringLiteral("menu item \"%1\" of %2").arg(QString(a->text()).remove(QLatin1Char('&')), w->windowTitle()));
        a->trigger();
        settle();
        closeStrays();
    }

    // Any enabled button of a result window's toolbar (the Trash button is a
    // step of its own, with its sheet).
    void toolbarButton()
    {
        QList<QBZTResultWindow*> rs = resultWindows();
        if (rs.isEmpty())
            return;
        QBZTResultWindow* r = rs.at(pick(int(rs.size())));
        if (!resultIdle(r) || !activate(r))
            return;
        QList<QToolButton*> buttons;
        for (QToolButton* b : r->toolbar()->findChildren<QToolButton*>())
            if (b->isVisible() && b->isEnabled() && b->objectName().startsWith(QStringLiteral("toolbarItem"))
                && b->objectName() != QStringLiteral("toolbarItem7"))
                buttons.append(b);
        if (buttons.isEmpty())
            return;
        QToolButton* b = buttons.at(pick(int(buttons.size())));
        note(QStringLiteral("toolbar button \"%1\" of %2").arg(b->text(), r->windowTitle()));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        settle();
        closeStrays();
    }

    // The basket column's own buttons: a new basket, a new smart basket.
    void basketButton()
    {
        QList<QBZTResultWindow*> rs = resultWindows();
        if (rs.isEmpty())
            return;
        QBZTResultWindow* r = rs.at(pick(int(rs.size())));
        auto* view = qobject_cast<QBZTBasketColumnView*>(r->basketColumn());
        if (!view || !resultIdle(r) || view->column().basketsCount() > 12 || !activate(r))
            return;
        const char* name = coin() ? "basketSegBtnManual" : "basketSegBtnSmart";
        auto* b = view->findChild<QToolButton*>(QString::fromLatin1(name));
        if (!b || !b->isVisible() || !b->isEnabled())
            return;
        note(QStringLiteral("basket button %1 of %2").arg(QString::fromLatin1(name), r->windowTitle()));
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        closeStrays();
    }

    // Window > Restore Window: some of the jobs' rows ticked, Restore.
    void restore()
    {
        QList<QBZTSearchWindow*> ws = searchWindows();
        if (ws.isEmpty())
            return;
        QBZTSearchWindow* w = ws.at(pick(int(ws.size())));
        if (w->controller()->isSearching() || !activate(w))
            return;
        QAction* show = nullptr;
        for (QAction* top : w->menuBar()->actions())
            if (QMenu* m = top->menu()) {
                emit m->aboutToShow();
                for (QAction* a : m->actions())
                    if (QString(a->text()).remove(QLatin1Char('&'))
                        == StringTable::localized(QStringLiteral("Restore Window"), QStringLiteral("MainMenu")))
                        show = a;
            }
        if (!show || !show->isEnabled())
            return;
        note("Window menu: Restore Window");
        show->trigger();
        QBZTRestoreWindow* rw = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<QBZTRestoreWindow*>(top); c && c->isVisible())
                    rw = c;
            return rw != nullptr;
        }, 2000);
        if (!rw)
            return;
        QPointer<QBZTRestoreWindow> guard(rw);
        QAbstractItemModel* m = rw->list()->model();
        waitUntil([&] { return !guard || m->rowCount() > 0; }, 1000);
        const int rows = guard ? m->rowCount() : 0;
        int ticked = 0;
        for (int row = 0; row < rows && guard; ++row) {
            const bool want = coin();
            const bool is = m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            if (want != is)
                QTest::mouseClick(rw->list()->viewport(), Qt::LeftButton, {},
                                  rw->list()->visualRect(m->index(row, 0)).center());
        }
        for (int row = 0; row < rows && guard; ++row)
            ticked += m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (guard && rw->restoerBtn()->isEnabled() && (coin() || coin())) {
            note(QStringLiteral("  restore %1 of %2 jobs").arg(ticked).arg(rows));
            QTest::mouseClick(rw->restoerBtn(), Qt::LeftButton);
            settle();
            if (ticked > 0)
                waitUntil([&] { return !guard || m->rowCount() < rows; }, 2000);
        }
        settle();
        closeStrays();
    }

    // File > Save Result… of a result window, into the walk's own folder.
    void saveResult()
    {
        QList<QBZTResultWindow*> rs = resultWindows();
        if (rs.isEmpty() || saved_.size() >= 8)
            return;
        QBZTResultWindow* r = rs.at(pick(int(rs.size())));
        if (!resultIdle(r) || r->model()->rowCount() == 0 || !activate(r))
            return;
        QAction* a = menuAction(r, "Ctrl+S");
        if (!a || !a->isEnabled())
            return;
        note(QStringLiteral("save the result of %1").arg(r->windowTitle()));
        fileAnswer_ = QStringLiteral("the save panel's own");
        chosenFile_.clear();
        a->trigger();
        waitUntil([&] { return fileAnswer_.isEmpty(); }, 2000);
        fileAnswer_.clear();
        // The file is written on a thread and renamed into place at the end.
        const QString path = chosenFile_;
        if (!path.isEmpty() && waitUntil([&] { return QFileInfo::exists(path); }, 10000) && !saved_.contains(path))
            saved_.append(path);
        closeStrays();
    }

    // File > Open… of a search window: a result saved before.
    void reopen()
    {
        QList<QBZTSearchWindow*> ws = searchWindows();
        if (saved_.isEmpty() || ws.isEmpty() || resultWindows().size() >= 4)
            return;
        QBZTSearchWindow* w = ws.at(pick(int(ws.size())));
        if (w->controller()->isSearching() || !activate(w))
            return;
        QAction* a = menuAction(w, "Ctrl+O");
        if (!a || !a->isEnabled())
            return;
        const QString path = saved_.at(pick(int(saved_.size())));
        note(QStringLiteral("reopen %1").arg(QFileInfo(path).fileName()));
        const qsizetype before = resultWindows().size();
        fileAnswer_ = path;
        a->trigger();
        waitUntil([&] { return fileAnswer_.isEmpty(); }, 2000);
        fileAnswer_.clear();
        // A window comes once the file is read; a panel that took no file, or
        // a file that opens no window (an alert says why), brings none: the
        // walk goes on once the panel is gone and no job has run for a while.
        QElapsedTimer idle;
        waitUntil([&] {
            if (resultWindows().size() > before)
                return true;
            bool panel = false;
            for (QWidget* top : QApplication::topLevelWidgets())
                panel = panel || (qobject_cast<QFileDialog*>(top) && top->isVisible());
            if (panel || RunningJobThreads() > 0)
                idle.invalidate();
            else if (!idle.isValid())
                idle.start();
            return idle.isValid() && idle.elapsed() > 500;
        }, 5000);
        closeStrays();
    }

    // The person takes moved files back to their places by hand (in the
    // file manager), so the tree keeps duplicates to find: each from the
    // place its move's log line names.
    void putBack()
    {
        readActionLog();
        const Listing now = listTree(small.path());
        const QHash<QByteArray, QByteArray> away = movedByLogText();
        const QByteArray root = encodePath(small.path());
        int n = 0;
        for (auto it = movedTo_.begin(); it != movedTo_.end();) {
            const QByteArray at = away.value(it.value());
            if (!now.contains(it.key()) && !at.isEmpty()
                && ::rename(at.constData(), (root + '/' + it.key()).constData()) == 0) {
                ++n;
                it = movedTo_.erase(it);
            } else {
                ++it;
            }
        }
        if (n > 0)
            note(QStringLiteral("put %1 moved files back by hand").arg(n));
    }

    // A path as the action log writes it (its text in UTF-8: a byte that is
    // not UTF-8 is written as a stand-in).
    static QByteArray logText(const QByteArray& path) { return decodePath(path).toUtf8(); }

    // The files under the walk's move folders, by the text the log gives
    // their paths: their paths' bytes.
    QHash<QByteArray, QByteArray> movedByLogText() const
    {
        QHash<QByteArray, QByteArray> out;
        const QByteArray movedRoot = encodePath(moved_.path());
        const Listing away = listTree(moved_.path());
        for (auto it = away.begin(); it != away.end(); ++it)
            if (it.value().kind == 'f')
                out.insert(logText(movedRoot + '/' + it.key()), movedRoot + '/' + it.key());
        return out;
    }

    // Reads the lines the action log gained since the last look. "N From A
    // to B" with A in the tree and B under the move folders: the file of A
    // is at B now (the latest line for A counts); the other way round (an
    // undo of a move): A's file is back at its place. Returns the places the
    // new move lines name.
    QList<QByteArray> readActionLog()
    {
        QList<QByteArray> destinations;
        QFile log(QBZTLogController::pathWithFileName(QBZTLogController::successLogName()));
        if (!log.open(QIODevice::ReadOnly) || log.size() < logRead_)
            return destinations;
        log.seek(logRead_);
        const QByteArray more = log.readAll();
        const qsizetype end = more.lastIndexOf('\n') + 1; // whole lines only
        logRead_ += end;
        const QByteArray tree = logText(encodePath(small.path())) + '/';
        const QByteArray away = logText(encodePath(moved_.path())) + '/';
        QHash<QByteArray, QByteArray> relOf; // log text of a tree file -> its relative path
        for (auto it = original_.begin(); it != original_.end(); ++it)
            relOf.insert(tree + logText(it.key()), it.key());
        for (const QByteArray& line : more.left(end).split('\n')) {
            const qsizetype from = line.indexOf(" From ");
            if (from < 0)
                continue;
            const QByteArray rest = line.mid(from + 6);
            if (rest.startsWith(tree)) {
                const qsizetype to = rest.indexOf(" to " + away);
                if (to > 0 && relOf.contains(rest.left(to))) {
                    movedTo_.insert(relOf.value(rest.left(to)), rest.mid(to + 4));
                    destinations.append(rest.mid(to + 4));
                }
            } else if (rest.startsWith(away)) {
                const qsizetype to = rest.indexOf(" to " + tree);
                if (to > 0)
                    movedTo_.remove(relOf.value(rest.mid(to + 4)));
            }
        }
        return destinations;
    }

    // The event loop is turned until no job thread of the program runs.
    static void settle()
    {
        QApplication::processEvents();
        waitUntil([] { return RunningJobThreads() == 0; }, 30000);
        QApplication::processEvents();
    }

    // ---- The invariants ---------------------------------------------------------------------------

    void checkWindowMenu()
    {
        for (const auto& item : app_->hooks().windowItems()) {
            ASSERT_TRUE(item.second) << "a listed window is gone: " << item.first.toStdString();
            QWidget* window = nullptr;
            if (auto* panel = qobject_cast<QBZTSearchPanel*>(item.second))
                window = qobject_cast<QWidget*>(panel->panel());
            else
                for (QBZTResultWindow* r : resultWindows())
                    if (&r->panel() == item.second)
                        window = r;
            ASSERT_TRUE(window) << "the Window menu lists a window that is not open: " << item.first.toStdString();
            EXPECT_TRUE(window->windowHandle() && window->windowHandle()->handle())
                << "listed but not on screen: " << item.first.toStdString();
        }
    }

    // Every basket of every result window at rest: its counter says how many
    // items it lists, and it lists what its definition selects from the
    // window's result as it is now: no basket holds an item that left, the
    // built-in pair holds one and all but one of each group of the result
    // now (a group of one member is no group), and the basket on display is
    // what the list shows.
    void checkBaskets()
    {
        for (QBZTResultWindow* r : resultWindows()) {
            if (!resultIdle(r))
                continue;
            auto* view = qobject_cast<QBZTBasketColumnView*>(r->basketColumn());
            QBZTFoundItemsController* c = r->panel().resultList()->foundItemsController();
            if (!view || !c)
                continue;
            const QBZTBasketCntrl& column = view->column();
            const FoundItemList all = c->allItems();
            QSet<const QBZTFoundItem*> inResult;
            QMap<qint32, int> groupSizes;
            for (const FoundItemPtr& i : all) {
                inResult.insert(i.get());
                ++groupSizes[i->groupCount()];
            }
            const auto where = [&](int i, QBZTBasketController* b) {
                return "basket " + std::to_string(i) + " ("
                       + (b ? b->basketView()->title().toStdString() : std::string("?")) + ") of "
                       + r->windowTitle().toStdString();
            };
            for (int i = 0; i < column.basketsCount(); ++i) {
                QBZTBasketController* b = column.controllerAtIndex(i);
                std::optional<FoundItemList> held;
                std::optional<qsizetype> items;
                if (i == 0)
                    items = all.size();
                else if (auto* label = qobject_cast<QBZTLabelBasketController*>(b))
                    items = c->itemsForLabel(label->theFerrowLabel()).size();
                else if ((held = column.manualItemsAtIndex(i)))
                    items = held->size();
                else if ((held = column.smartItemsAtIndex(i)))
                    items = held->size();
                if (items)
                    EXPECT_EQ(column.itemsCountForBasketAtIndex(i), qint32(*items))
                        << where(i, b) << " counts other than its items";
                if (!held)
                    continue;
                for (const FoundItemPtr& item : *held)
                    EXPECT_TRUE(inResult.contains(item.get()))
                        << where(i, b) << " holds an item that left the result: " << item->storedPath().toStdString();
                const QVariantMap criteria = column.searchCriteriaAtIndex(i);
                const int id = b->basketId();
                const bool builtIn = (id == basketid::kDefaultOne || id == basketid::kDefaultAllButOne
                                      || id == basketid::kBuiltInOne || id == basketid::kBuiltInAllButOne)
                                     && criteria.value("isReportGroup").toBool();
                if (builtIn) {
                    const bool allButOne = criteria.value("reportGroupStruct").toMap().value("whichItem").toInt() == 1;
                    QMap<qint32, int> listed;
                    for (const FoundItemPtr& item : *held)
                        ++listed[item->groupCount()];
                    for (auto g = groupSizes.begin(); g != groupSizes.end(); ++g) {
                        const int want = g.value() < 2 ? 0 : (allButOne ? g.value() - 1 : 1);
                        EXPECT_EQ(listed.value(g.key()), want)
                            << where(i, b) << ": group " << g.key() << " of " << g.value() << " members";
                    }
                }
                if (i == column.currSelected()) {
                    QSet<const QBZTFoundItem*> shown, mine;
                    for (const FoundItemPtr& item : c->items())
                        shown.insert(item.get());
                    for (const FoundItemPtr& item : *held)
                        mine.insert(item.get());
                    EXPECT_EQ(shown, mine) << where(i, b) << " is shown with other items than it holds";
                }
            }
        }
    }

    static QByteArray bytesOf(const QByteArray& path)
    {
        QByteArray out;
        const int fd = ::open(path.constData(), O_RDONLY);
        char buf[4096];
        for (ssize_t n = 0; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            out.append(buf, n);
        if (fd >= 0)
            ::close(fd);
        return out;
    }

    // Every file of the tree: at its place with its bytes, or in the Trash
    // with a record naming its place.
    void checkNothingLost()
    {
        const Listing now = listTree(small.path());
        const QString trash = homeTrashFolder();
        const Listing trashed = listTree(trash + QStringLiteral("/files"));
        const Listing infos = listTree(trash + QStringLiteral("/info"));
        QMap<QByteArray, Entry> inTrash; // original path -> entry
        const QByteArray root = encodePath(small.path());
        for (auto it = infos.begin(); it != infos.end(); ++it) {
            // Read by its bytes: a record of an odd name has an odd name too.
            const QByteArray text = bytesOf(encodePath(trash) + "/info/" + it.key());
            const int at = text.indexOf("\nPath=");
            const QByteArray path =
                QByteArray::fromPercentEncoding(text.mid(at + 6, text.indexOf('\n', at + 6) - at - 6));
            QByteArray name = it.key();
            name.chop(int(strlen(".trashinfo")));
            if (path.startsWith(root + '/') && trashed.contains(name))
                inTrash.insert(path.mid(root.size() + 1), trashed.value(name));
        }
        // Moved: at the place the move's log line names.
        readActionLog();
        const QByteArray movedRoot = encodePath(moved_.path());
        const Listing movedAway = listTree(moved_.path());
        QHash<QByteArray, QByteArray> movedByText;
        for (auto it = movedAway.begin(); it != movedAway.end(); ++it)
            movedByText.insert(logText(movedRoot + '/' + it.key()), it.key());
        QString trashText;
        for (auto it = trashed.begin(); it != trashed.end(); ++it)
            trashText += QStringLiteral("\n  ") + describe(it.key(), it.value());
        for (auto it = infos.begin(); it != infos.end(); ++it)
            trashText += QStringLiteral("\n  record ") + QString::fromLatin1(it.key().toPercentEncoding("/ "));
        for (auto it = inTrash.begin(); it != inTrash.end(); ++it)
            trashText += QStringLiteral("\n  recorded for ") + describe(it.key(), it.value());
        for (auto it = original_.begin(); it != original_.end(); ++it) {
            if (it.value().kind == 'd')
                continue;
            const bool here = now.contains(it.key()) && now.value(it.key()) == it.value();
            const bool kept = inTrash.contains(it.key()) && inTrash.value(it.key()) == it.value();
            const QByteArray movedAt = movedTo_.value(it.key());
            const bool away = !movedAt.isEmpty() && movedByText.contains(movedAt)
                              && movedAway.value(movedByText.value(movedAt)) == it.value();
            EXPECT_TRUE(here || kept || away) << "lost: " << describe(it.key(), it.value()).toStdString()
                                      << "\nmoved to (by the log): "
                                      << (movedAt.isEmpty() ? std::string("nowhere") : movedAt.toStdString())
                                      << "\nat its place: "
                                      << (now.contains(it.key()) ? describe(it.key(), now.value(it.key())).toStdString()
                                                                 : std::string("nothing"))
                                      << "\nin the Trash: " << trashText.toStdString();
        }
    }

    // How many widgets the program holds, and the most numerous kinds: a
    // count that grows with the walk is a leak.
    static std::string widgetCensus()
    {
        const QWidgetList all = QApplication::allWidgets();
        std::map<std::string, int> kinds;
        for (QWidget* w : all)
            ++kinds[w->metaObject()->className()];
        std::vector<std::pair<int, std::string>> top;
        for (const auto& [name, n] : kinds)
            top.emplace_back(n, name);
        std::sort(top.rbegin(), top.rend());
        std::string out = std::to_string(all.size()) + " widgets (" + std::to_string(QApplication::topLevelWidgets().size())
                          + " top-level)";
        for (size_t k = 0; k < top.size() && k < 6; ++k)
            out += ", " + top[k].second + " " + std::to_string(top[k].first);
        std::map<std::string, int> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            ++windows[std::string(w->metaObject()->className()) + (w->isVisible() ? "" : " hidden") + (w->parentWidget() ? "" : " orphan")];
        top.clear();
        for (const auto& [name, n] : windows)
            top.emplace_back(n, name);
        std::sort(top.rbegin(), top.rend());
        out += "; windows:";
        for (size_t k = 0; k < top.size() && k < 12; ++k)
            out += " " + top[k].second + " " + std::to_string(top[k].first) + ",";
        return out;
    }

    // ---- The walk ---------------------------------------------------------------------------------

    void walk(unsigned seed, int actions)
    {
        rng_.seed(seed);
        makeFixture(small);
        original_ = listTree(small.path());
        ASSERT_TRUE(openSearchWindow());
        using Step = void (SoakTest::*)();
        // Weighted: searches are slow, so fewer.
        struct Kind {
            Step step;
            int weight;
            const char* name;
        };
        const std::vector<Kind> steps{
            {&SoakTest::newWindow, 4, "newWindow"},
            {&SoakTest::search, 5, "search"},
            {&SoakTest::chooseBasket, 14, "chooseBasket"},
            {&SoakTest::trash, 8, "trash"},
            {&SoakTest::move, 3, "move"},
            {&SoakTest::putBack, 2, "putBack"},
            {&SoakTest::saveResult, 2, "saveResult"},
            {&SoakTest::reopen, 2, "reopen"},
            {&SoakTest::undo, 8, "undo"},
            {&SoakTest::closeResultWindow, 6, "closeResultWindow"},
            {&SoakTest::closeSearchWindow, 3, "closeSearchWindow"},
            {&SoakTest::chooseFromWindowMenu, 12, "chooseFromWindowMenu"},
            {&SoakTest::minimize, 5, "minimize"},
            {&SoakTest::quitAnsweredNo, 2, "quitAnsweredNo"},
            {&SoakTest::menuItem, 10, "menuItem"},
            {&SoakTest::toolbarButton, 5, "toolbarButton"},
            {&SoakTest::basketButton, 4, "basketButton"},
            {&SoakTest::restore, 4, "restore"},
        };
        int total = 0;
        for (const auto& s : steps)
            total += s.weight;
        for (int i = 0; i < actions; ++i) {
            int roll = pick(total);
            size_t kind = 0;
            while (roll >= steps[kind].weight)
                roll -= steps[kind++].weight;
            const Step step = steps[kind].step;
            QElapsedTimer took;
            took.start();
            (this->*step)();
            QApplication::processEvents();
            // A job the step started (a move, a restore) ends before the
            // files are looked at: a listing taken mid-move sees a file in
            // neither place.
            settle();
            timeOf_[kind] += took.nsecsElapsed() / 1000000.0;
            countOf_[kind] += 1;
            checkWindowMenu();
            checkBaskets();
            checkNothingLost();
            if ((i + 1) % 500 == 0)
                std::cerr << "soak: seed " << seed << ", " << i + 1 << " actions, " << widgetCensus() << std::endl;
            if (HasFailure()) {
                ADD_FAILURE() << "seed " << seed << ", after action " << i + 1 << "; the walk:\n"
                              << walk_.join('\n').toStdString();
                return;
            }
        }
        for (size_t k = 0; k < steps.size(); ++k)
            std::cerr << "soak: " << steps[k].name << ": " << countOf_[k] << " times, " << qRound(timeOf_[k])
                      << " ms" << std::endl;
        // The end: Quit, answered yes, and the program's end.
        forceYes_ = true;
        note("quit, answered yes");
        if (QList<QBZTSearchWindow*> ws = searchWindows(); !ws.isEmpty())
            if (QAction* a = menuAction(ws.first(), "Ctrl+Q"))
                a->trigger();
        FinishFerrowApp(*app_);
        QApplication::processEvents();
        checkNothingLost();
        if (HasFailure())
            ADD_FAILURE() << "seed " << seed << " at the end; the walk:\n" << walk_.join('\n').toStdString();
    }

    std::map<size_t, double> timeOf_;
    std::map<size_t, int> countOf_;
    ferrow::test::TempTree moved_;
    QString moveTo_;
    QString fileAnswer_;
    QString chosenFile_;
    QStringList saved_;
    int moves_ = 0;
    QMap<QByteArray, QByteArray> movedTo_; // a moved tree file -> its place, as the log names it
    qint64 logRead_ = 0;
    std::mt19937 rng_;
    QStringList walk_;
    Listing original_;
    QTimer* answerer_ = nullptr;
    bool forceYes_ = false;
    bool noOnly_ = false;
};

class SoakSeeds : public SoakTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SoakSeeds, ARandomWalkOfUserActionsKeepsWindowsBasketsAndFilesInStep)
{
    walk(GetParam(), 2000);
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, SoakSeeds, ::testing::Values(1u, 2u, 3u));

// The bench's walk: any seed, any length, from the environment.
TEST_F(SoakTest, SoakBenchWalk)
{
    const QByteArray seed = qgetenv("FERROW_SOAK_SEED");
    const QByteArray actions = qgetenv("FERROW_SOAK_ACTIONS");
    if (actions.isEmpty())
        GTEST_SKIP() << "run by bench/soak_bench.sh (FERROW_SOAK_ACTIONS unset)";
    walk(seed.isEmpty() ? 1u : seed.toUInt(), actions.toInt());
}

} // namespace
