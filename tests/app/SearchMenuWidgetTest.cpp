// The list-to-scan pop-up, the Search menu's submenus and the strategy strip
// in the window as the program builds it.
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTCustomSave.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSavedEntriesSheets.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include "StandInWizard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::StandInWizard;
using ferrow::test::waitUntil;

namespace {

class SearchMenuWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_, true));
        // The shared remove sheet's controller outlives each test: one left
        // open by an earlier test (without windows) is closed first.
        if (QBZTRemoveSaved::sharedControl()->panelAreadyOpen())
            QBZTRemoveSaved::sharedControl()->performAction(QBZTRemoveSaved::kCloseTag, {});
        // Written before open() makes a document, so that the window starts in advanced mode.
        app_->preferences()->setObject(false, "Is basic search");
        // The caller gets ownership of the wizard while the fixture keeps a bare pointer to it, so
        // the pointer is good only as long as that owner lives. The lambda also captures the
        // fixture, which is why TearDown must take the factory away.
        SetStrategyWizardFactory([this](const QString& id, const QRect&, const QVariantMap& empty) {
            auto w = std::make_unique<StandInWizard>(id, empty);
            wizard = w.get();
            return w;
        });
    }
    void TearDown() override
    {
        if (QBZTRemoveSaved::sharedControl()->panelAreadyOpen())
            QBZTRemoveSaved::sharedControl()->performAction(QBZTRemoveSaved::kCloseTag, {});
        SetStrategyWizardFactory(nullptr);
        // The documents close while the application still exists. After that the makers and
        // builders are cleared, the application goes, and the global state is reset last.
        DocumentController::shared().closeAll();
        QBZTController::setPanelMaker(nullptr);
        QBZTCriteriaSuperview::setViewBuilder(nullptr);
        QBZTBasicModeContrl::setViewBuilder(nullptr);
        app_.reset();
        ResetGlobalStateForTests();
    }
    // Returns the window and hands its panel back through p, once start-up, loading and updating
    // have ended. The checks are EXPECTs because a fatal ASSERT cannot be used in a function that
    // returns a value.
    QBZTSearchWindow* open(QBZTSearchPanel*& p)
    {
        p = DocumentController::shared().newDocument()->searchPanel();
        auto* w = qobject_cast<QBZTSearchWindow*>(p->panel());
        EXPECT_TRUE(w);
        EXPECT_TRUE(waitUntil([&] { return w->isVisible() && p->startUpTerminated(); }));
        p->waitUntilLoadedTerminated();
        p->waitUntilUpdateTerminated();
        SetKeyWindowController(p);
        return w;
    }
    // Matches the exact title and gives null when no menu has it. It does not emit aboutToShow, so
    // the caller does that, or uses action(), before reading the items.
    static QMenu* barMenu(QMainWindow* w, const QString& title)
    {
        for (QAction* a : w->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }
    // Emitting aboutToShow by hand lets a menu that fills itself on opening do so without being
    // shown. As another call on the same menu emits it again, the tests use a returned action
    // before they ask that menu for the next one.
    static QAction* action(QMenu* m, const QString& text)
    {
        emit m->aboutToShow();
        for (QAction* a : m->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    std::unique_ptr<QBFerrowApp> app_;
    // Not owned, and null until the factory has run, so a non-null value proves that a wizard was
    // made.
    StandInWizard* wizard = nullptr;
};

TEST_F(SearchMenuWidgetTest, PopupAndSearchMenuListTheSavedLists)
{
    // Saved lists are keyed by name, each holding its location entries. This one is stored before
    // the window opens.
    app_->preferences()->setObject(QVariantMap{{"Mine", QVariantList{QVariantMap{{"path", "/tmp"}}}}},
                                   "Saved list To Scan");
    QBZTSearchPanel* p = nullptr;
    QBZTSearchWindow* w = open(p);
    auto* popup = qobject_cast<QToolButton*>(w->listToScanPopup());
    ASSERT_TRUE(popup && popup->menu());
    QAction* mine = action(popup->menu(), "Mine");
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->isEnabled());
    // The tool tip is the path closed by a full stop, so "/tmp" reads "/tmp.".
    EXPECT_EQ(mine->toolTip(), "/tmp.");
    QAction* remove = action(popup->menu(), StringTable::localized("Remove_list_To_Scan"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isEnabled());

    // The same items under the Search menu's list item.
    QMenu* search = barMenu(w, "Search");
    ASSERT_TRUE(search);
    emit search->aboutToShow();
    QMenu* lists = nullptr;
    QMenu* strategies = nullptr;
    for (QAction* a : search->actions()) {
        if (a->text() == StringTable::localized("Lists to Scan", "MainMenu"))
            lists = a->menu();
        if (a->text() == StringTable::localized("Strategies", "MainMenu"))
            strategies = a->menu();
    }
    ASSERT_TRUE(lists && strategies);
    EXPECT_TRUE(action(lists, "Mine"));
    // The remove command opens the remove sheet on the window.
    action(lists, StringTable::localized("Remove_list_To_Scan"))->trigger();
    // Looked up straight after the trigger, without waiting: the command must have made the sheet,
    // as a child of this window, and shown it without blocking.
    auto* sheet = w->findChild<QBZTRemoveSavedPanel*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(action(strategies, StringTable::localized("New_Strategy")));
}

TEST_F(SearchMenuWidgetTest, HelpMenuShowsTheStripAndItsButtonsDrive)
{
    QBZTSearchPanel* p = nullptr;
    QBZTSearchWindow* w = open(p);
    QMenu* help = barMenu(w, "Help");
    ASSERT_TRUE(help);
    QAction* strategy = action(help, StringTable::localized("Strategy Wizard", "MainMenu"));
    ASSERT_TRUE(strategy);
    strategy->trigger();
    ASSERT_TRUE(wizard);
    auto* strip = w->findChild<QWidget*>("strategyNavView");
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->isVisible());
    // The strip and the search button swap places: the button is hidden while the strip shows and
    // returns when the strip is closed.
    EXPECT_FALSE(w->searchButton()->isVisible());
    // The first step has nothing before it, so Back is off. Continue moves to the location step
    // and turns Back on, and going back turns it off again.
    EXPECT_FALSE(w->backStrategyButton()->isEnabled());
    EXPECT_TRUE(w->continueStrategyButton()->isEnabled());
    w->continueStrategyButton()->click();
    EXPECT_EQ(wizard->currentStep(), StandInWizard::kLocationStep);
    EXPECT_TRUE(w->backStrategyButton()->isEnabled());
    w->backStrategyButton()->click();
    EXPECT_FALSE(w->backStrategyButton()->isEnabled());
    w->findChild<QPushButton*>("closeStrategyBtn")->click();
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(w->searchButton()->isVisible());
}

} // namespace
