// The preferences window, the update check and the About panel as the
// program's menus reach them, and the getting-started panel over the first
// window.
#include "AppTestSupport.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTQuickHelp.h"
#include "guided/QBZTBasicModeContrl.h"
#include "app/AppBeep.h"
#include "platform/StandardPaths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::waitUntil;

namespace {
// Each test launches a new program with its views over an empty preferences folder, acts through
// the menu model or the document controller, and looks for the resulting window among Qt's
// top-level widgets. TearDown closes windows and documents first, then clears the static hooks,
// and only then destroys the application and resets the global state.
class AppPanelsMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_, true));
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        DocumentController::shared().closeAll();
        // These setters are static, so what they hold would outlive app_ and reach the next test.
        QBZTController::setPanelMaker(nullptr);
        QBZTCriteriaSuperview::setViewBuilder(nullptr);
        QBZTBasicModeContrl::setViewBuilder(nullptr);
        QBZTQuickHelp::releaseSharedControl();
        QBZTQuickHelp::setViewMaker(nullptr);
        SetBeepSound(nullptr);
        app_.reset();
        ResetGlobalStateForTests();
    }
    // A window that exists but is hidden counts as absent, so null means nothing by that name is
    // on screen.
    static QWidget* visibleWindow(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }
    std::unique_ptr<QBFerrowApp> app_;
};
} // namespace

TEST_F(AppPanelsMenuTest, PreferencesAndAboutOpenFromTheApplicationMenu)
{
    MenuModel& menu = *app_->menus().ferrowMenu;
    MenuItemPtr prefsItem = menu.itemWithTag(101);
    MenuItemPtr aboutItem = menu.itemWithTag(100);
    ASSERT_TRUE(prefsItem && aboutItem);
    EXPECT_TRUE(app_->validateMenuItem(*prefsItem));
    EXPECT_TRUE(app_->validateMenuItem(*aboutItem));

    // Calling the handler directly bypasses validation, which is why validateMenuItem is checked
    // separately above.
    prefsItem->handler(*prefsItem);
    EXPECT_TRUE(visibleWindow("preferencesPanel"));
    aboutItem->handler(*aboutItem);
    QWidget* about = visibleWindow("aboutPanel");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), "About Karvel Plus");
}

TEST_F(AppPanelsMenuTest, TheFirstWindowBringsTheGettingStartedPanelOnce)
{
    ASSERT_TRUE(GetGlobalPrefs()->boolForKey("Open Getting Started Panel"));
    DocumentController::shared().newDocument();
    // The panel may appear only after newDocument returns, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return visibleWindow("getStartedPanel") != nullptr; }));
    // "Once" is checked through the preference going from true to false; no second window is
    // opened.
    EXPECT_FALSE(GetGlobalPrefs()->boolForKey("Open Getting Started Panel"));
}
