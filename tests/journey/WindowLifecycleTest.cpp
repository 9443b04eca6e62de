// Closing and quitting through the real windows: the close question of a
// result window, the window manager's close box while it is open, Quit with
// several result windows, and the program's end after it.
#include "JourneySupport.h"

#include "actions/AESendEvent.h"
#include "app/QBZTController.h"
#include "app/ui/QBFerrowApp.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/QBZTPreferences.h"
#include "platform/FileRef.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"
#include "results/QBZTPathList.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultViews.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <cstdio>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

namespace {

class WindowLifecycleTest : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        // These tests answer the questions themselves.
        alertWatcher->stop();
        app_->preferences()->setObject(true, QStringLiteral("Ask Close Window"));
        answerer_ = new QTimer;
        QObject::connect(answerer_, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && !answered_.contains(box)) {
                    answered_.append(box);
                    questions.append(box->text());
                    if (onQuestion)
                        onQuestion(box);
                }
        });
        answerer_->start(50);
    }
    void TearDown() override
    {
        delete answerer_;
        JourneyTest::TearDown();
    }

    static void answer(QMessageBox* box, bool yes)
    {
        QAbstractButton* b = yes ? box->defaultButton() : box->escapeButton();
        // A notice has its one button only (Return or Escape presses it).
        if (!b && box->buttons().size() == 1)
            b = box->buttons().first();
        ASSERT_TRUE(b) << box->text().toStdString();
        b->click();
    }

    // A search of the small fixture from p, in a new result window.
    QBZTResultWindow* searchSmall(QBZTSearchPanel* p, int windowsBefore)
    {
        QBZTResultWindow* r = nullptr;
        [&] {
            if (p->isBasicMode())
                ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
            ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
            ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, small.path()));
            r = pressSearchAndWaitForResults(p, windowsBefore);
        }();
        return r;
    }

    // The menu item a key equivalent chooses.
    static QAction* menuAction(QMainWindow* w, const char* shortcut)
    {
        for (QAction* top : w->menuBar()->actions())
            if (QMenu* m = top->menu()) {
                emit m->aboutToShow();
                for (QAction* a : m->actions())
                    if (a->shortcut() == QKeySequence(shortcut))
                        return a;
            }
        return nullptr;
    }

    static bool onScreen(QWidget* w)
    {
        return w && w->isVisible() && w->windowHandle() && w->windowHandle()->handle()
               && w->windowHandle()->isVisible();
    }

    QStringList questions;
    std::function<void(QMessageBox*)> onQuestion;
    QTimer* answerer_ = nullptr;
    QList<QPointer<QMessageBox>> answered_;
};

QString errorsText(const char* key) { return StringTable::localized(QString::fromLatin1(key), QStringLiteral("Errors")); }

TEST_F(WindowLifecycleTest, TheCloseBoxWaitsForTheQuestionAndQuitThenEndsTheProgramCleanly)
{
    makeFixture(small);
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QPointer<QBZTResultWindow> r = searchSmall(p, 0);
    ASSERT_TRUE(r);

    // File > Close Window in the result window; while "close this result
    // window?" is open the window manager's close box is clicked; then "no".
    r->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return r->isActiveWindow(); }));
    QAction* closeWindow = menuAction(r, "Ctrl+W");
    ASSERT_TRUE(closeWindow);
    bool closeBoxClicked = false;
    onQuestion = [&](QMessageBox* box) {
        // The close request the window manager sends to the native window.
        QCloseEvent wmClose;
        QCoreApplication::sendEvent(r->windowHandle(), &wmClose);
        closeBoxClicked = true;
        EXPECT_TRUE(box->isVisible()) << "the close box ended the question";
        answer(box, false);
    };
    closeWindow->trigger();
    ASSERT_TRUE(closeBoxClicked);
    ASSERT_EQ(questions.join('|').toStdString(), errorsText("close_window_advise").toStdString());
    ASSERT_TRUE(r);
    EXPECT_TRUE(onScreen(r)) << "the window the user kept is gone from the screen";

    // Quit with no job running: no question, every window goes; then the
    // program's end.
    questions.clear();
    onQuestion = [](QMessageBox* box) { answer(box, true); };
    QAction* quit = menuAction(searchWindowOf(p), "Ctrl+Q");
    ASSERT_TRUE(quit);
    quit->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
    EXPECT_FALSE(r && r->isVisible());
    FinishFerrowApp(*app_);
    QApplication::processEvents();
    EXPECT_TRUE(DocumentController::shared().documents().isEmpty());
}

// Quit asks once, and only while quitting would stop a job: a search under
// way or a file job's thread. "No" keeps every window open; "yes" closes them
// all without another question, and the job ends after the item in hand.
class QuitWhileAJobRuns : public WindowLifecycleTest {
protected:
    enum class Job { Search, FileJob };
    void quitWhile(Job job)
    {
        makeFixture(small);
        QBZTSearchPanel* p = openSearchWindow();
        ASSERT_TRUE(p);
        QPointer<QBZTResultWindow> r1 = searchSmall(p, 0);
        ASSERT_TRUE(r1);
        QPointer<QBZTResultWindow> r2 = searchSmall(p, 1);
        ASSERT_TRUE(r2);
        QBZTSearchPanel* p2 = openSearchWindow();
        ASSERT_TRUE(p2);
        const QList<QPointer<QWidget>> windows{searchWindowOf(p), searchWindowOf(p2), r1.data(), r2.data()};

        std::atomic<bool> started{false};
        std::atomic<int> itemsDone{0};
        QThread* thread = nullptr;
        if (job == Job::Search) {
            p2->setIsSearching(true);
        } else {
            thread = QThread::create([&] {
                started = true;
                while (!ApplicationTerminatedNow())
                    QThread::msleep(1);
                ++itemsDone; // the item in hand
            });
            RegisterJobThread(thread);
            thread->start();
            ASSERT_TRUE(waitUntil([&] { return started.load(); }));
        }

        QAction* quit = menuAction(searchWindowOf(p), "Ctrl+Q");
        ASSERT_TRUE(quit);
        questions.clear();
        onQuestion = [](QMessageBox* box) { answer(box, false); };
        quit->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(questions.size() == 1 && questions[0].contains("while a job is running"))
            << questions.join('|').toStdString();
        for (const QPointer<QWidget>& w : windows)
            EXPECT_TRUE(onScreen(w)) << (w ? w->windowTitle().toStdString() : "a window was deleted");
        EXPECT_EQ(DocumentController::shared().documents().size(), 2);
        EXPECT_FALSE(ApplicationTerminatedNow());

        questions.clear();
        onQuestion = [](QMessageBox* box) { answer(box, true); };
        quit->trigger();
        EXPECT_EQ(questions.size(), 1) << questions.join('|').toStdString();
        for (const QPointer<QWidget>& w : windows)
            EXPECT_FALSE(w && w->isVisible());
        FinishFerrowApp(*app_);
        QApplication::processEvents();
        if (thread) {
            EXPECT_TRUE(thread->isFinished());
            EXPECT_EQ(itemsDone.load(), 1);
            delete thread;
        }
    }
};

TEST_F(QuitWhileAJobRuns, ASearchAsksOnceAndNoKeepsEveryWindowOpen) { quitWhile(Job::Search); }
TEST_F(QuitWhileAJobRuns, AFileJobAsksOnceAndYesLetsItFinishTheItemInHand) { quitWhile(Job::FileJob); }

TEST_F(WindowLifecycleTest, AMinimizedResultWindowComesBackFromTheWindowMenu)
{
    makeFixture(small);
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QPointer<QBZTResultWindow> r = searchSmall(p, 0);
    ASSERT_TRUE(r);
    r->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return r->isMinimized(); }));
    // Its item in the search window's Window menu.
    QAction* item = nullptr;
    for (QAction* top : searchWindowOf(p)->menuBar()->actions())
        if (QMenu* m = top->menu()) {
            emit m->aboutToShow();
            for (QAction* a : m->actions())
                if (a->text().trimmed() == r->windowTitle())
                    item = a;
        }
    ASSERT_TRUE(item) << "the Window menu does not list " << r->windowTitle().toStdString();
    item->trigger();
    EXPECT_TRUE(waitUntil([&] { return !r->isMinimized() && r->isVisible(); }, 2000))
        << "the chosen window stays minimized";
}

TEST_F(WindowLifecycleTest, ASavedResultOpenedWhileTheWindowSearchesOpensInAnotherWindow)
{
    // A tree large enough that the search is still running when the file
    // is opened.
    for (int i = 0; i < 4000; ++i)
        tree.file(QStringLiteral("big/f%1/%2.bin").arg(i % 40).arg(i), QByteArray::number(i / 2).repeated(300));
    const QString saved = writeSavedResultOfTwoCopies();
    ASSERT_FALSE(saved.isEmpty());
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.at("big")));
    QTest::mouseClick(searchWindowOf(p)->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(p->isSearching());
    DocumentController::shared().openDocument(saved);
    QPointer<QBZTResultWindow> reopened;
    waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<QBZTResultWindow*>(top); r && r->isVisible() && r->windowTitle() == "Reopened")
                reopened = r;
        return reopened != nullptr;
    }, 20000);
    ASSERT_TRUE(reopened) << "the saved result did not open";
    EXPECT_EQ(QBZTSearchWindow::all().size(), 2) << "no other window took the saved result";
    // The search goes on to its end; the reopened window finishes its set-up.
    waitUntil([&] { return !p->isSearching(); }, 30000);
    waitUntil([&] {
        auto* column = reopened ? qobject_cast<QBZTBasketColumnView*>(reopened->basketColumn()) : nullptr;
        QBZTFoundItemsController* c = reopened ? reopened->panel().resultList()->foundItemsController() : nullptr;
        return !reopened || (c && c->loadingIsComplete() && (!column || column->column().jobDidTerminate()));
    }, 20000);
}

TEST_F(WindowLifecycleTest, RevealFromThePathBarAsksTheFileManagerToSelectTheItem)
{
    makeFixture(small);
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QPointer<QBZTResultWindow> r = searchSmall(p, 0);
    ASSERT_TRUE(r);
    // The file manager's ShowItems request, and any program started.
    QStringList revealed, launched;
    AESendEvent::setRevealer([&](const QStringList& uris) {
        revealed += uris;
        return true;
    });
    AESendEvent::setLauncher([&](const QString& program, const QStringList& args) {
        launched += program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return true;
    });
    const QString item = small.at("a/report.txt");
    QBZTPathList& bar = r->resultViews()->listPathBar()->pathList();
    bar.graphicPathWithStringPath(item);
    ASSERT_FALSE(bar.rows().isEmpty());
    bar.setSelectedRows({int(bar.rows().size()) - 1});
    bar.setClickedComponentPath(item);
    ASSERT_EQ(bar.path(), item);
    bar.revealInFinder();
    AESendEvent::setRevealer({});
    AESendEvent::setLauncher({});
    EXPECT_EQ(revealed, QStringList{AESendEvent::fileUri(item)}) << launched.join('|').toStdString();
    EXPECT_TRUE(launched.isEmpty()) << launched.join('|').toStdString();
}

TEST_F(WindowLifecycleTest, ClosingADocumentTakesItsWindowBeforeItsController)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QPointer<QBZTSearchWindow> w = searchWindowOf(p);
    QPointer<QBZTSearchPanel> panel = p;
    ASSERT_TRUE(w);
    DocumentController::shared().closeDocument(p->document());
    EXPECT_FALSE(panel);
    EXPECT_FALSE(w) << "the search window outlives its controller";
    QApplication::processEvents();
}

} // namespace

// A result saved, some of its files gone (moved away by hand), then opened
// again: every basket counts the items the window holds, not those the file
// held.
TEST_F(WindowLifecycleTest, AReopenedResultWhoseFilesWentCountsOnlyTheItemsItHolds)
{
    // The first window may paint its items once their files went and say so
    // in an alert: it is answered as a person would.
    onQuestion = [](QMessageBox* box) { answer(box, true); };
    makeFixture(small);
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QPointer<QBZTResultWindow> r = searchSmall(p, 0);
    ASSERT_TRUE(r);
    // Idle: loaded and listed, and every basket counted (the all-items
    // basket is counted by a worker of its own, which may come last).
    auto listed = [](QBZTResultWindow* w) {
        auto* column = w ? qobject_cast<QBZTBasketColumnView*>(w->basketColumn()) : nullptr;
        QBZTFoundItemsController* c = w ? w->panel().resultList()->foundItemsController() : nullptr;
        return c && c->loadingIsComplete() && w->panel().resultList()->jobDidTerminate()
               && !w->panel().resultList()->isGatheringSize() && (!column || column->column().jobDidTerminate());
    };
    auto idle = [&](QBZTResultWindow* w) {
        auto* column = w ? qobject_cast<QBZTBasketColumnView*>(w->basketColumn()) : nullptr;
        return listed(w) && (!column || column->column().basketsCurrJobs());
    };
    ASSERT_TRUE(waitUntil([&] { return idle(r); }, 20000));
    // File > Save Result…, the save panel answered with its own proposal
    // (the window's title, in the home folder).
    QString saved;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible() && saved.isEmpty()) {
                saved = d->selectedFiles().value(0);
                QMetaObject::invokeMethod(d, "accept");
            }
    });
    answer.start(20);
    r->activateWindow();
    QAction* save = menuAction(r, "Ctrl+S");
    ASSERT_TRUE(save && save->isEnabled());
    save->trigger();
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty() && QFileInfo(saved).size() > 0; }, 10000))
        << "nothing saved; alerts: " << alerts.join(QLatin1Char('\n')).toStdString();
    answer.stop();
    // The reopened window's basket set-up is held right before it counts the
    // all-items basket, the moment everything else may be done: the window
    // must not read as idle then.
    std::mutex held;
    std::condition_variable release;
    bool atSetUp = false, released = false;
    QBZTFoundItemsController::setBasketSetUpHook([&] {
        std::unique_lock lock(held);
        atSetUp = true;
        release.wait(lock, [&] { return released; });
    });
    auto letGo = [&] {
        {
            std::lock_guard lock(held);
            released = true;
        }
        release.notify_all();
        QBZTFoundItemsController::setBasketSetUpHook({});
    };
    struct LetGo {
        std::function<void()> f;
        ~LetGo() { f(); }
    } letGoAtEnd{letGo};
    ferrow::test::TempTree away;
    // Two members of the groups leave the tree.
    for (const char* rel : {"b/report copy.txt", "b/photo copy.raw"})
        ASSERT_EQ(::rename(encodePath(small.at(rel)).constData(),
                           encodePath(away.path() + QLatin1Char('/') + QFileInfo(QString::fromLatin1(rel)).fileName())
                               .constData()),
                  0);
    DocumentController::shared().openDocument(saved);
    QPointer<QBZTResultWindow> reopened;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<QBZTResultWindow*>(top); w && w != r.data() && w->isVisible())
                reopened = w;
        return reopened != nullptr;
    }, 20000)) << "the saved result did not open";
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(held);
        return atSetUp;
    }, 20000)) << "the reopened window set up no baskets";
    // Everything else may end while the count waits: the window is listed,
    // and not yet idle.
    ASSERT_TRUE(waitUntil([&] { return !reopened || listed(reopened); }, 20000));
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(idle(reopened)) << "idle before its baskets are counted";
    letGo();
    ASSERT_TRUE(waitUntil([&] { return !reopened || idle(reopened); }, 20000));
    ASSERT_TRUE(reopened);
    auto* view = qobject_cast<QBZTBasketColumnView*>(reopened->basketColumn());
    ASSERT_TRUE(view);
    QBZTFoundItemsController* c = reopened->panel().resultList()->foundItemsController();
    const QBZTBasketCntrl& column = view->column();
    EXPECT_EQ(column.itemsCountForBasketAtIndex(0), qint32(c->allItems().size())) << "All Items";
    for (int i = 1; i < column.basketsCount(); ++i)
        if (auto* label = qobject_cast<QBZTLabelBasketController*>(column.controllerAtIndex(i)))
            EXPECT_EQ(column.itemsCountForBasketAtIndex(i), qint32(c->itemsForLabel(label->theFerrowLabel()).size()))
                << label->basketView()->title().toStdString();
}


namespace {

// A result window stays on screen when its search window closes; closed
// later, it goes with everything it holds (it was kept hidden before, with
// its list, menus and sheets, for as long as the program ran).
TEST_F(WindowLifecycleTest, AResultWindowThatOutlivedItsSearchWindowGoesWhenClosed)
{
    makeFixture(small);
    app_->preferences()->setObject(false, QStringLiteral("Ask Close Window"));
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QPointer<QBZTResultWindow> r = searchSmall(p, 0);
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitUntil([&] { return r->panel().resultList()->foundItemsController()->loadingIsComplete(); }));

    QPointer<QBZTSearchWindow> w = searchWindowOf(p);
    ASSERT_TRUE(w);
    w->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return w->isActiveWindow(); }));
    QAction* closeSearch = menuAction(w, "Ctrl+W");
    ASSERT_TRUE(closeSearch);
    closeSearch->trigger();
    ASSERT_TRUE(waitUntil([&] { return !w; })) << "the search window stayed";
    ASSERT_TRUE(r) << "the result window went with its search window";
    EXPECT_TRUE(onScreen(r));

    r->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return r->isActiveWindow(); }));
    QAction* closeResult = menuAction(r, "Ctrl+W");
    ASSERT_TRUE(closeResult);
    closeResult->trigger();
    EXPECT_TRUE(waitUntil([&] { return !r; })) << "the closed result window is kept hidden";
}

} // namespace
