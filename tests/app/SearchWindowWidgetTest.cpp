// The search window on the offscreen display, built as the program builds it.
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/StandardPaths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::waitUntil;

namespace {
// SetUp() launches the app anew for each test, while the document controller, the panel maker, the
// view builders, the beep sound and the global state are reached without it. TearDown() therefore
// has to clear those by hand, or one test would leave its hooks behind for the next.
class SearchWindowWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, but TearDown() still runs, so
        // it must cope with a launch that did not finish.
        ASSERT_TRUE(launchFreshApp(app_, true));
    }
    void TearDown() override
    {
        // Documents are closed while app_ and the hooks still exist; the hooks are cleared next,
        // and the global state is reset last, when the app is gone.
        DocumentController::shared().closeAll();
        QBZTController::setPanelMaker(nullptr);
        QBZTCriteriaSuperview::setViewBuilder(nullptr);
        QBZTBasicModeContrl::setViewBuilder(nullptr);
        SetBeepSound(nullptr);
        app_.reset();
        ResetGlobalStateForTests();
    }
    std::unique_ptr<QBFerrowApp> app_;
};

// Titles are compared exactly, case included. Null comes back both when no title matches and when
// the matching action carries no submenu.
QMenu* barMenu(QMainWindow* w, const QString& title)
{
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}
} // namespace

TEST_F(SearchWindowWidgetTest, WindowShowsBasicModeThenTheColumnAfterTheAdvancedButton)
{
    QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
    auto* w = qobject_cast<QBZTSearchWindow*>(p->panel());
    ASSERT_TRUE(w);
    // The window is polled for, so it may appear some time after newDocument() has returned.
    ASSERT_TRUE(waitUntil([&] { return w->isVisible(); }));
    auto* basicView = w->findChild<QWidget*>("mainBasicView");
    ASSERT_TRUE(basicView);
    // Qt reports a child as visible only when its ancestors are visible too, so this check depends
    // on the wait for the window above.
    EXPECT_TRUE(basicView->isVisible());
    EXPECT_FALSE(w->findChild<QScrollArea*>("criteriaScrollView")->isVisible());
    EXPECT_FALSE(w->drawerDock()->isVisible());
    auto* basicBtn = w->findChild<QPushButton*>("basicModeBtn");
    auto* advancedBtn = w->findChild<QPushButton*>("advancedModeBtn");
    EXPECT_TRUE(basicBtn->isChecked());

    // Pressing the mode shown turns its button off: a beep, and it is on again.
    const int beeps = BeepCount();
    basicBtn->click();
    // The count is compared with the one taken just before the click, so earlier beeps do not
    // matter.
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(basicBtn->isChecked());

    advancedBtn->click();
    // The buttons are checked right after the click, but the views only after the animation, the
    // pending events and the loading have been waited for.
    EXPECT_TRUE(advancedBtn->isChecked());
    EXPECT_FALSE(basicBtn->isChecked());
    p->waitUntilAnimationIsTerminated();
    QApplication::processEvents();
    p->waitUntilLoadedTerminated();
    EXPECT_TRUE(w->findChild<QScrollArea*>("criteriaScrollView")->isVisible());
    EXPECT_FALSE(basicView->isVisible());
    EXPECT_TRUE(w->drawerDock()->isVisible());
    auto* container = w->findChild<QWidget*>("mainCriteriaView");
    ASSERT_TRUE(container);
    auto* common = container->findChild<QWidget*>("pane0");
    auto* files = container->findChild<QWidget*>("pane1");
    ASSERT_TRUE(common && files);
    EXPECT_TRUE(common->isVisible());
    EXPECT_TRUE(files->isVisible());
    EXPECT_FALSE(container->findChild<QWidget*>("pane3")->isVisible());
    EXPECT_EQ(common->geometry().top(), 0);
    // QRect::bottom() is top + height - 1, so the next free row is bottom + 1. With a first pane
    // at top 0 and 120 high, bottom is 119 and the second pane must start at 120.
    EXPECT_EQ(files->geometry().top(), common->geometry().bottom() + 1);
    // The column fills the scroll view; the logic's container is exactly
    // as high as its panes.
    EXPECT_GE(container->height(), common->height() + files->height());
    EXPECT_EQ(p->mainCriteriaView()->frame().height(), common->height() + files->height());
}

TEST_F(SearchWindowWidgetTest, MenuBarShowsTheModelsAndTheSearchMenuSwitchesTheMode)
{
    QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
    auto* w = qobject_cast<QBZTSearchWindow*>(p->panel());
    ASSERT_TRUE(waitUntil([&] { return w->isVisible(); }));
    // The test names the key controller itself and so does not depend on the offscreen window
    // being activated.
    SetKeyWindowController(p);
    // The window's items wait for its start-up.
    ASSERT_TRUE(waitUntil([&] { return p->startUpTerminated(); }));
    ASSERT_TRUE(barMenu(w, "Karvel Plus"));
    QMenu* search = barMenu(w, "Search");
    ASSERT_TRUE(search);
    // The menu is never popped up here, so the signal that Qt sends before showing a menu is
    // emitted by hand, ahead of the search for its items.
    emit search->aboutToShow();
    QAction* advanced = nullptr;
    for (QAction* a : search->actions())
        if (a->text() == "Advanced Mode")
            advanced = a;
    ASSERT_TRUE(advanced);
    EXPECT_FALSE(advanced->isChecked());
    advanced->trigger();
    EXPECT_FALSE(p->isBasicMode());
    // After the second signal the action is looked up by its title again, so the check holds even
    // if the update replaced the QAction objects.
    emit search->aboutToShow();
    for (QAction* a : search->actions())
        if (a->text() == "Advanced Mode")
            EXPECT_TRUE(a->isChecked());
    // The View menu's items wait for a result window.
    QMenu* view = barMenu(w, "View");
    emit view->aboutToShow();
    // Separators and submenu entries are passed over; the streamed text names the item that fails.
    for (QAction* a : view->actions())
        if (!a->isSeparator() && !a->menu())
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(SearchWindowWidgetTest, ClosingTheWindowClosesItsDocument)
{
    QBZTSearchPanel* first = DocumentController::shared().newDocument()->searchPanel();
    QBZTSearchPanel* second = DocumentController::shared().newDocument()->searchPanel();
    auto* w2 = qobject_cast<QBZTSearchWindow*>(second->panel());
    ASSERT_TRUE(waitUntil([&] { return w2->isVisible(); }));
    EXPECT_EQ(w2->windowTitle(), first->title() + " 2");
    // A QPointer turns null when its object is destroyed, so the deletion can be polled for
    // without touching second or w2 again.
    QPointer<QBZTSearchPanel> gone(second);
    QPointer<QBZTSearchWindow> window(w2);
    w2->close();
    // The window count must drop as soon as close() returns, while the panel and the window may be
    // deleted later, which the wait below allows for.
    EXPECT_EQ(SearchWindowCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return gone.isNull() && window.isNull(); }));
    EXPECT_EQ(DocumentController::shared().documents().size(), 1);
    QBZTSearchPanel* third = DocumentController::shared().newDocument()->searchPanel();
    // A closed window's number is not handed out again: one document is left, yet the new one gets
    // " 3" and not " 2".
    EXPECT_EQ(third->title(), first->title() + " 3");
}
