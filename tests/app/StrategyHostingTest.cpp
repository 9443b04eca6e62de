// The strategy wizard in a search window: opening from the Help menu, the
// navigation strip, the last step with and without a search, the stored
// records, and the Strategy menu's replay, resume and remove.
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTCustomSave.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTSearchPanel.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "engine/QBZTSearchController.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include "StandInWizard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::drain;
using ferrow::test::StandInWizard;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// Builds a location record whose name is the last part of the path, so "/tmp/t/data" is named
// "data". Tests compare these maps whole, so a key added or changed here changes what they expect.
QVariantMap folder(const QString& path)
{
    return {{"path", path}, {"name", QDir(path).dirName()}, {"excluded", QVariantList()},
            {"isAppSupport", false}, {"isDisk", false}, {"isLocked", false}};
}

// The panes' criteria before the wizard opens (the wizard's steps never set content).
const QVariantMap kSizeCriteria{{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}},
                                {"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}}};

// Puts a StandInWizard behind the panel through the wizard factory and keeps a raw pointer to it,
// so tests can drive the panel and then look at what reached the wizard. The helpers bring a
// window to a settled state first, because loading and pane updates go on after the calls that
// start them.
class StrategyHostingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_));
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        // The factory runs when a panel needs a wizard, not here, so wizard stays null and made
        // stays 0 until then. It captures the fixture, which is why TearDown() has to remove it.
        SetStrategyWizardFactory([this](const QString& id, const QRect& frame, const QVariantMap& empty) {
            auto w = std::make_unique<StandInWizard>(id, empty);
            // The raw pointer is taken before the unique_ptr is handed over; from then on the
            // caller of the factory owns the wizard.
            wizard = w.get();
            frameGiven = frame;
            ++made;
            return w;
        });
    }
    void TearDown() override
    {
        // The save and remove panels are shared objects, and a test may end with one still open,
        // as the Strategy menu test does with the remove sheet. Closing them here keeps the next
        // test from finding them open.
        if (QBZTCustomSave::sharedControl()->panelAreadyOpen())
            QBZTCustomSave::sharedControl()->performAction(QBZTCustomSave::kCancelTag, {}, false);
        if (QBZTRemoveSaved::sharedControl()->panelAreadyOpen())
            QBZTRemoveSaved::sharedControl()->performAction(QBZTRemoveSaved::kCloseTag, {});
        SetStrategyWizardFactory(nullptr);
        DocumentController::shared().closeAll();
        // Events left over from closing the documents are handled while the app still exists.
        drain();
        app_.reset();
        ResetGlobalStateForTests();
    }
    QBZTPreferences& prefs() { return *app_->preferences(); }

    QBZTSearchPanel* open()
    {
        // The preference is written before the document is made, so that the window starts with
        // the criteria panes and not in basic mode.
        prefs().setObject(false, "Is basic search");
        QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
        drain();
        p->waitUntilLoadedTerminated();
        drain();
        p->waitUntilUpdateTerminated();
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return p->startUpTerminated(); }));
        return p;
    }
    void showCriteria(QBZTSearchPanel* p, const QVariantMap& criteria)
    {
        // The given criteria are laid over a full empty set, so keys a test leaves out take their
        // empty values and do not keep what the panes showed before.
        QVariantMap all = QBZTSearchPanel::emptyCriteria();
        all.insert(criteria);
        p->initializeUpdateVarsViews();
        p->mainCriteriaView()->setControlsValueFromCriteria(all);
        // Setting the controls can go on after the call returns; reading the panes before this
        // wait could give the old criteria.
        p->waitUntilUpdateTerminated();
    }
    static bool panesHave(QBZTSearchPanel* p, const char* flag)
    {
        // No criteria at all also gives false, so a false result does not tell an unset flag from
        // panes that yield nothing.
        const std::optional<QVariantMap> c = p->collectCriteria(false);
        return c && c->value(QString::fromLatin1(flag)).toBool();
    }
    void helpMenu(QBZTSearchPanel* p)
    {
        // The window's id goes along as the sender, which ties the request to this panel's window.
        NotificationCenter::local().post("showStrategyFromHelpMenu", p->windowIdString());
    }
    // The list the locations step accepts.
    void acceptLocations(QBZTSearchPanel* p, const QString& path)
    {
        // The path is captured by value because the panel keeps the source and calls it after this
        // helper has returned. Returning true reports that the locations were accepted.
        p->setListToScanSource([path](QVariantMap& d, bool) {
            d.insert("listToScan", QVariantList{folder(path)});
            d.insert("ExcludedApps", QVariantList());
            return true;
        });
    }

    std::unique_ptr<QBFerrowApp> app_;
    // Not owned. Null means that the factory has not been called, which tests use to see whether a
    // wizard was made.
    StandInWizard* wizard = nullptr;
    QRect frameGiven;
    int made = 0;
};

TEST_F(StrategyHostingTest, HelpMenuOpensTheWizardOnceAndTheStripFollows)
{
    QBZTSearchPanel* p = open();
    showCriteria(p, kSizeCriteria);
    ASSERT_TRUE(panesHave(p, "isContent"));
    helpMenu(p);
    ASSERT_TRUE(wizard);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(p->isStrategyVisible());
    EXPECT_TRUE(wizard->shown());
    EXPECT_EQ(wizard->currentStep(), 0);
    // A new strategy starts with the single record for step 0, which is also why Back is off
    // below.
    EXPECT_EQ(wizard->history.size(), 1);
    EXPECT_EQ(wizard->empty, QBZTSearchPanel::emptyCriteria());
    EXPECT_EQ(wizard->basketEmpty, QBZTSBPanelCntrl::emptyCriteria());
    EXPECT_EQ(frameGiven.topLeft(), QPoint(0, 0));
    EXPECT_FALSE(p->strategyNavView()->isHidden());
    EXPECT_TRUE(p->searchBtn()->isHidden());
    EXPECT_TRUE(p->resetBtn()->isHidden());
    EXPECT_FALSE(p->backStrategyEnabled());
    EXPECT_TRUE(p->continueStrategyEnabled());
    // The panes were reset for the new strategy.
    p->waitUntilUpdateTerminated();
    // Reset panes yield no criteria at all, so the optional is empty and not a map with its flags
    // off.
    EXPECT_FALSE(p->collectCriteria(false));

    // Asking again while shown beeps.
    const int beeps = BeepCount();
    helpMenu(p);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(made, 1);

    // A step's choice switches Continue.
    NotificationCenter::local().post("updateContinueBtn", p->windowIdString(), {{"enable", false}});
    EXPECT_FALSE(p->continueStrategyEnabled());
    NotificationCenter::local().post("updateContinueBtn", p->windowIdString(), {{"enable", true}});
    EXPECT_TRUE(p->continueStrategyEnabled());

    // Forward then Back: Back is enabled with two steps and not with one.
    p->navigationAction(1);
    // Argument 1 goes forward and 0 goes back; from step 0 the wizard's next step is 10.
    EXPECT_EQ(wizard->currentStep(), StandInWizard::kLocationStep);
    EXPECT_TRUE(p->backStrategyEnabled());
    // The locations step shows the wizard's criteria in the panes.
    p->waitUntilUpdateTerminated();
    // The name criterion comes from step 10 itself. Content is missing because the wizard built
    // its criteria from the empty set, not from what the panes held earlier.
    EXPECT_TRUE(panesHave(p, "isName"));
    EXPECT_FALSE(panesHave(p, "isContent"));
    p->navigationAction(0);
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_FALSE(p->backStrategyEnabled());

    // Closing gives the panes their earlier criteria and the window its frame.
    const QRect frame = p->oldMainViewRect();
    // The frame was read before this call because closing leaves oldMainViewRect() null, as
    // checked below.
    p->closeStrategyAction();
    drain();
    p->waitUntilUpdateTerminated();
    EXPECT_FALSE(p->isStrategyVisible());
    EXPECT_FALSE(wizard->shown());
    EXPECT_TRUE(p->strategyNavView()->isHidden());
    EXPECT_FALSE(p->searchBtn()->isHidden());
    EXPECT_TRUE(panesHave(p, "isContent"));
    EXPECT_TRUE(p->oldMainViewRect().isNull());
    EXPECT_EQ(p->mainCriteriaView()->frame(), frame);

    // Resume shows the same history without restarting it.
    p->strategyMenu()->update();
    // Tag 3 is the resume item. The menu was updated first so that its items match the present
    // state.
    p->showStrategyAction(*p->strategyMenu()->itemWithTag(3));
    EXPECT_TRUE(p->isStrategyVisible());
    EXPECT_EQ(wizard->history.size(), 1);
    // made is still 1, so the panel kept its wizard through the close and showed the same one
    // again.
    EXPECT_EQ(made, 1);
}

TEST_F(StrategyHostingTest, LastStepWithoutInstallRestoresThePanesAndSearchesNothing)
{
    TempTree tree;
    const QString dir = tree.folder("data");
    QBZTSearchPanel* p = open();
    showCriteria(p, kSizeCriteria);
    helpMenu(p);
    ASSERT_TRUE(wizard);
    // The source has to be in place before the locations step is left, since that is when the
    // panel asks for the list.
    acceptLocations(p, dir);
    p->navigationAction(1);   // to the locations step
    p->navigationAction(1);   // locations accepted, to the last step
    ASSERT_EQ(wizard->currentStep(), StandInWizard::kEndStep);
    // The wizard is given the panel's own scan list, not a copy.
    EXPECT_EQ(wizard->locations, p->scanList());
    EXPECT_EQ(p->scanList()->originalStrategyLocationsArray(), QVariantList{folder(dir)});

    // The wizard reports this through endOptions(), so the last Continue ends the strategy without
    // a search.
    wizard->install = false;
    p->navigationAction(1);
    drain();
    p->waitUntilUpdateTerminated();
    EXPECT_FALSE(p->isStrategyVisible());
    EXPECT_FALSE(p->isSearching());
    // A null controller shows that no search was even begun, which isSearching() alone could not
    // tell from one already over.
    EXPECT_EQ(p->searchCntrl(), nullptr);
    EXPECT_FALSE(prefs().objectForKey("Last Strategy Used").toMap().contains("viewHistory"));
    EXPECT_TRUE(p->strategyDict().isEmpty());
    // The wizard's criteria never contain content, so this flag can only come from the criteria
    // shown before it opened.
    EXPECT_TRUE(panesHave(p, "isContent"));
}

TEST_F(StrategyHostingTest, LocationsThatFailKeepTheWizardOnTheStep)
{
    QBZTSearchPanel* p = open();
    helpMenu(p);
    ASSERT_TRUE(wizard);
    p->navigationAction(1);
    bool strategyMode = false;
    p->setListToScanSource([&](QVariantMap&, bool feedback) {
        // The scan list is in strategy mode only while the locations are being collected, so the
        // flag is sampled inside the source. It must be true here and false again after the call,
        // even though the source fails.
        strategyMode = p->scanList()->isStrategy();
        EXPECT_TRUE(feedback);
        return false;
    });
    p->navigationAction(1);
    EXPECT_TRUE(strategyMode);
    EXPECT_FALSE(p->scanList()->isStrategy());
    EXPECT_EQ(wizard->currentStep(), StandInWizard::kLocationStep);
    // A refused list stops the panel before it hands the locations to the wizard, so the count
    // stays 0 and the step stays at 10.
    EXPECT_EQ(wizard->locationsGiven, 0);
    EXPECT_TRUE(p->backStrategyEnabled());
}

TEST_F(StrategyHostingTest, LastStepWithInstallSearchesAndStoresTheRecord)
{
    TempTree tree;
    const QString dir = tree.folder("data");
    // Two files with the same 300 bytes and different names give the search something to scan.
    tree.file("data/a.txt", QByteArray(300, 'x'));
    tree.file("data/b.txt", QByteArray(300, 'x'));
    QBZTSearchPanel* p = open();
    helpMenu(p);
    ASSERT_TRUE(wizard);
    acceptLocations(p, dir);
    p->navigationAction(1);
    p->navigationAction(1);
    // Set before the last Continue, because the panel reads install and name from endOptions() at
    // that point.
    wizard->install = true;
    wizard->name = "Keep newest";
    p->navigationAction(1);
    EXPECT_FALSE(p->isStrategyVisible());

    // The search runs with the last step's criteria.
    const QVariantMap dict = p->strategyDict();
    // Step 10 added the name criterion and step 16 inherited it, so the final dictionary holds the
    // criteria of the whole path.
    EXPECT_TRUE(dict.value("isName").toBool());
    // The wizard puts no name into its basket criteria; the panel adds it from endOptions(). The
    // isSize flag beside it must survive that.
    EXPECT_EQ(dict.value("basketCriteria").toMap().value("basketName").toString(), "Keep newest");
    EXPECT_TRUE(dict.value("basketCriteria").toMap().value("isSize").toBool());
    EXPECT_EQ(dict.value("listToScan").toList(), QVariantList{folder(dir)});
    // A search this small may be over already, so a finished one that left its controller counts
    // as well.
    EXPECT_TRUE(p->isSearching() || p->searchCntrl() != nullptr);

    // The record: "values" on every step but the last.
    const QVariantMap record = prefs().objectForKey("Last Strategy Used").toMap();
    const QVariantList history = record.value("viewHistory").toList();
    // The steps are 0, 10 and 16. The size is asserted because the loop below indexes the list.
    ASSERT_EQ(history.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(history[i].toMap().contains("values"), i < 2) << i;
    // The stored last step holds the criteria as searched, with the locations and basket name the
    // panel added.
    EXPECT_EQ(history.last().toMap().value("criteria").toMap(), dict);
    EXPECT_TRUE(record.contains("Description Data"));
    // The wizard's own history was not changed.
    EXPECT_FALSE(wizard->history.last().toMap().value("criteria").toMap().contains("listToScan"));
    // The search has to end before TearDown() closes its document, so it gets a longer limit of
    // its own.
    ASSERT_TRUE(waitUntil([&] { return !p->isSearching(); }, 20000));
    drain();
}

TEST_F(StrategyHostingTest, SaveButtonAsksForAName)
{
    QBZTSearchPanel* p = open();
    helpMenu(p);
    ASSERT_TRUE(wizard);
    NotificationCenter::local().post("saveStrategy", p->windowIdString());
    QBZTCustomSave* save = QBZTCustomSave::sharedControl();
    ASSERT_TRUE(save->panelAreadyOpen());
    EXPECT_EQ(save->request().value("key").toString(), "Saved Strategy");
    EXPECT_FALSE(save->keepCheckVisible());
    // The sheet is handed the complete record in its request, so what gets saved is the history at
    // the moment the button was pressed, here the first step alone.
    const QVariantMap record = save->request().value("stringToSave").toMap();
    EXPECT_EQ(record.value("viewHistory").toList().size(), 1);
    ASSERT_TRUE(save->performAction(QBZTCustomSave::kSaveTag, "Mine", false));
    EXPECT_TRUE(prefs().dictionaryForKey("Saved Strategy").contains("Mine"));

    // Once the wizard is closed its save button is not heard.
    p->closeStrategyAction();
    NotificationCenter::local().post("saveStrategy", p->windowIdString());
    // This also fails if the earlier save had left the panel open.
    EXPECT_FALSE(save->panelAreadyOpen());
}

TEST_F(StrategyHostingTest, StrategyMenuReplaysRemovesAndRefusesBadRecords)
{
    TempTree tree;
    const QString dir = tree.folder("photos");
    const QVariantMap criteria{{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}},
                               {"listToScan", QVariantList{folder(dir)}},
                               {"basketCriteria", QVariantMap{{"basketName", "B"}}}};
    // Has the shape of a stored strategy of two steps: the first record has "values", the last has
    // none and holds the final criteria.
    const QVariantMap record{
        {"viewHistory", QVariantList{QVariantMap{{"view", 0}, {"criteria", QVariantMap()}, {"values", QVariantMap()}},
                                     QVariantMap{{"view", 16}, {"criteria", criteria}}}},
        {"Description Data", QByteArray("<p>x</p>")}};
    // A QVariantMap sorts its keys, so "Alpha", "broken", "zeta" is the order whatever order they
    // are written in. In "broken" the history is a number where a list belongs.
    prefs().setObject(QVariantMap{{"zeta", record}, {"Alpha", record}, {"broken", QVariantMap{{"viewHistory", 3}}}},
                      "Saved Strategy");
    prefs().setObject(record, "Last Strategy Used");
    QBZTSearchPanel* p = open();
    MenuModel* menu = p->strategyMenu();
    menu->update();
    QStringList titles;
    for (const MenuItemPtr& i : menu->items())
        titles << (i->separator ? QStringLiteral("-") : i->title);
    const auto t = [](const char* k) { return StringTable::localized(QString::fromLatin1(k)); };
    // The last used strategy comes first, ahead of the sorted names, and separators fence off the
    // commands. The broken record is listed too; it is refused only when chosen.
    EXPECT_EQ(titles, (QStringList{t("New_Strategy"), t("Resume_Strategy"), "-", t("Last Strategy Used"), "Alpha",
                                   "broken", "zeta", "-", t("Remove_Strategy")}));
    EXPECT_EQ(menu->itemAt(0)->tag, 1);
    EXPECT_EQ(menu->itemAt(1)->tag, 3);
    EXPECT_EQ(menu->itemAt(menu->count() - 1)->tag, 2);
    // Resume waits for a wizard; remove for saved strategies.
    EXPECT_FALSE(p->validateMenuItem(*menu->itemWithTag(3)));
    // Three saved entries are enough to enable Remove, while Resume is off because no wizard has
    // been made in this window yet.
    EXPECT_TRUE(p->validateMenuItem(*menu->itemWithTag(2)));

    // A record that is not one beeps and shows nothing.
    int beeps = BeepCount();
    // titles has one entry for each menu item, separators included, so an index found in it is
    // also the item's index in the menu.
    p->showStrategyAction(*menu->itemAt(titles.indexOf("broken")));
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(p->isStrategyVisible());

    // A saved strategy: its locations ticked, the wizard shown, the panes set.
    p->showStrategyAction(*menu->itemAt(titles.indexOf("Alpha")));
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(p->isStrategyVisible());
    EXPECT_TRUE(wizard->shown());
    EXPECT_EQ(wizard->installed, record);
    EXPECT_EQ(wizard->locations, p->scanList());
    EXPECT_EQ(p->scanList()->originalStrategyLocationsArray(), QVariantList{folder(dir)});
    // The scan list may still be animating after the locations are set, so its contents are read
    // only after this wait.
    p->scanList()->waitUntilAnimationIsTerminated();
    QVariantMap d;
    // The original array above shows what was handed over; this asks the list itself which folders
    // are now ticked.
    ASSERT_TRUE(p->scanList()->listToScan(d, false));
    ASSERT_EQ(d.value("listToScan").toList().size(), 1);
    // Comparing QDir objects and not strings lets two spellings of one folder count as equal.
    EXPECT_EQ(QDir(d.value("listToScan").toList()[0].toMap().value("path").toString()), QDir(dir));
    p->waitUntilUpdateTerminated();
    EXPECT_TRUE(panesHave(p, "isName"));
    // The replayed history has two records, so Back is possible at once, without a step forward.
    EXPECT_TRUE(p->backStrategyEnabled());
    p->closeStrategyAction();

    // The last strategy by its title.
    wizard->installed.clear();
    // Both entries hold the same record, so installed was emptied first; otherwise the value left
    // by "Alpha" would pass the check below.
    p->showStrategyAction(*menu->itemAt(titles.indexOf(t("Last Strategy Used"))));
    EXPECT_EQ(wizard->installed, record);
    p->closeStrategyAction();

    // Remove opens the remove sheet on the saved strategies.
    p->showStrategyAction(*menu->itemWithTag(2));
    QBZTRemoveSaved* remove = QBZTRemoveSaved::sharedControl();
    ASSERT_TRUE(remove->panelAreadyOpen());
    EXPECT_EQ(remove->request().value("key").toString(), "Saved Strategy");
    // Names are offered without regard to their records, so a broken strategy can be removed as
    // well. The sheet is left open for TearDown() to close.
    EXPECT_EQ(remove->names(), (QStringList{"Alpha", "broken", "zeta"}));
}

TEST_F(StrategyHostingTest, NoWizardNoBasicMode)
{
    // Takes away the factory that SetUp() installed, before the window exists, so the panel has no
    // means of making a wizard.
    SetStrategyWizardFactory(nullptr);
    QBZTSearchPanel* p = open();
    int beeps = BeepCount();
    helpMenu(p);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(p->isStrategyVisible());
    // The refusal must come before any of the window changes: the navigation strip stays hidden.
    EXPECT_TRUE(p->strategyNavView()->isHidden());
}

} // namespace
