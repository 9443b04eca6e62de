// The search window's toolbar, Search menu, list-to-scan menu (order, tool
// tips, commands) and the validation of the items aimed at it.
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTCustomSave.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::drain;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// Looks up a text by its key in the string table, so the expected titles follow the language that
// is loaded.
QString main(const char* key) { return StringTable::localized(QString::fromLatin1(key)); }

// One location with all the flags set to false, so it counts as a plain folder and not as an
// application entry.
QVariantMap folder(const QString& path, const QStringList& excluded = {})
{
    return {{"path", path}, {"name", QDir(path).dirName()}, {"excluded", QVariant(excluded)},
            {"isAppSupport", false}, {"isDisk", false}, {"isLocked", false}};
}

// The titles of a menu, "-" for a separator.
QStringList titles(const MenuModel& m)
{
    QStringList out;
    for (const MenuItemPtr& i : m.items())
        out << (i->separator ? QStringLiteral("-") : i->title);
    return out;
}

// Each test opens a real search window on a fresh app. Windows, shared sheets and global state are
// all taken down again, since the next test runs in the same process.
class SearchMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_));
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
    }
    void TearDown() override
    {
        for (auto* c : {QBZTCustomSave::sharedControl()})
            if (c->panelAreadyOpen())
                c->performAction(QBZTCustomSave::kCancelTag, {}, false);
        if (QBZTRemoveSaved::sharedControl()->panelAreadyOpen())
            QBZTRemoveSaved::sharedControl()->performAction(QBZTRemoveSaved::kCloseTag, {});
        // The windows close while the app and its preferences still exist, and drain() runs the
        // events they leave behind before the app is destroyed.
        DocumentController::shared().closeAll();
        drain();
        app_.reset();
        ResetGlobalStateForTests();
    }
    QBZTPreferences& prefs() { return *app_->preferences(); }

    // Opens a search window in the wanted mode. With waitForList false it returns at once, for a
    // test that needs the state before the list has reported.
    QBZTSearchPanel* open(bool advanced, bool waitForList = true)
    {
        // The mode is taken from this preference, so it has to be set before the document creates
        // its window.
        prefs().setObject(!advanced, "Is basic search");
        QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
        if (!waitForList)
            return p;
        drain();
        // Advanced mode has two more stages, loading and then updating. Events are drained between
        // them so that the second has been started before it is waited for.
        if (advanced) {
            p->waitUntilLoadedTerminated();
            drain();
            p->waitUntilUpdateTerminated();
        }
        // A fatal assertion can be used only in a function that returns void, so this one records
        // the failure and still returns the panel.
        EXPECT_TRUE(waitUntil([&] { return p->startUpTerminated(); }));
        return p;
    }

    std::unique_ptr<QBFerrowApp> app_;
};

TEST_F(SearchMenuTest, ListToScanMenuOrder)
{
    QBZTSearchPanel* p = open(false);
    // Item 0 is the menu's own title. It is read from the menu, because the test is about the
    // order of what follows it.
    const QString title = p->listToScanMenu()->itemAt(0)->title;
    const QString save = main("Save_list_To_Scan"), remove = main("Remove_list_To_Scan");
    const QString last = main("Last_ListToScan_Used");
    const QVariantList lastList{folder("/last")};
    const QVariantMap saved{{"beta", QVariantList{folder("/b")}}, {"Alpha", QVariantList{folder("/a")}},
                            {"gamma", QVariantList{folder("/g")}}};
    struct Case { const char* what; QVariantMap saved; QVariantList last; QStringList expect; };
    // Each block brings its separator only if it has items: "both" has two, a single block one,
    // and "nothing" none. Saved names are sorted without regard to case. The last case repeats the
    // first to show that items from the cases before are gone.
    const QList<Case> cases{
        {"nothing", {}, {}, {title, save, remove}},
        {"last only", {}, lastList, {title, last, "-", save, remove}},
        {"saved only", saved, {}, {title, "Alpha", "beta", "gamma", "-", save, remove}},
        {"both", saved, lastList, {title, last, "-", "Alpha", "beta", "gamma", "-", save, remove}},
        {"nothing again", {}, {}, {title, save, remove}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs().setObject(c.saved, "Saved list To Scan");
        prefs().setObject(c.last, "Last List to Scan Used");
        // Twice: a rebuild never piles items up.
        for (int round = 0; round < 2; ++round) {
            p->listToScanMenu()->update();
            EXPECT_EQ(titles(*p->listToScanMenu()), c.expect);
            p->subManageListScanMenu()->update();
            // The submenu has the same items in the same order but no title item, so the expected
            // list is compared from its second entry on.
            EXPECT_EQ(titles(*p->subManageListScanMenu()), c.expect.mid(1));
        }
        // Remove is enabled only with saved lists, in both menus.
        for (MenuModel* m : {p->listToScanMenu(), p->subManageListScanMenu()})
            EXPECT_EQ(p->validateMenuItem(*m->itemWithTag(2)), !c.saved.isEmpty());
    }
}

TEST_F(SearchMenuTest, ToolTips)
{
    // The tool tip gives the folder only; its exclusions are left out, unlike in the description
    // shown by the remove sheet.
    EXPECT_EQ(QBZTSearchPanel::locationToolTip({folder("/home/me/Pictures", {"/home/me/Pictures/x"})}),
              "/home/me/Pictures.");
    // A flag that is present but false must give no line. The tip therefore has three: the folder
    // and the two flags that are true.
    const QVariantMap apps{{"isAppSupport", true}, {"isiTunes", true}, {"isMail", true}, {"isiPod", false}};
    const QString tip = QBZTSearchPanel::locationToolTip({folder("/data"), apps});
    EXPECT_EQ(tip, QStringLiteral("/data,\n%1,\n%2.").arg(main("iTunes Music"), main("Mail Messages")));
    EXPECT_EQ(QBZTSearchPanel::locationToolTip({}), QString());

    // A saved list's item carries its tool tip.
    QBZTSearchPanel* p = open(false);
    prefs().setObject(QVariantMap{{"Mine", QVariantList{folder("/data"), apps}}}, "Saved list To Scan");
    p->listToScanMenu()->update();
    const int index = titles(*p->listToScanMenu()).indexOf("Mine");
    // indexOf gives -1 for a title that is not there, and that must not reach itemAt.
    ASSERT_GE(index, 0);
    EXPECT_EQ(p->listToScanMenu()->itemAt(index)->toolTip, tip);
}

TEST_F(SearchMenuTest, ToolbarAndSearchMenu)
{
    QBZTSearchPanel* p = open(true);
    EXPECT_EQ(p->toolbarIdentifier(), "QBZTToolbar");
    EXPECT_FALSE(p->toolbarCustomizable());
    EXPECT_TRUE(p->toolbarAllowedItemIdentifiers().isEmpty());
    EXPECT_TRUE(p->toolbarDefaultItemIdentifiers().isEmpty());
    int beeps = BeepCount();
    p->toolbarCriteriaAction();
    EXPECT_EQ(BeepCount(), beeps + 1);

    MenuModel* search = SearchMenu();
    ASSERT_TRUE(search);
    // Updates twice so that the count at the end would show items added again by the second round.
    for (int round = 0; round < 2; ++round)
        search->update();
    for (int tag = 1; tag <= 7; ++tag) {
        SCOPED_TRACE(tag);
        MenuItemPtr item = search->itemWithTag(tag);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->enabled);
        EXPECT_TRUE(p->validateMenuItem(*item));
        EXPECT_EQ(search->indexOfItemWithTag(tag) >= 0, true);
    }
    EXPECT_EQ(search->itemWithTag(1)->representedObject.toString(), "addNewLocation");
    // The submenus are the panel's own menu objects, not copies, so the pointers are compared.
    EXPECT_EQ(search->itemWithTag(2)->submenu.get(), p->subManageListScanMenu());
    EXPECT_EQ(search->itemWithTag(6)->submenu.get(), p->strategyMenu());
    // The window was opened in advanced mode, and of the two mode items only the current one is
    // checked.
    EXPECT_FALSE(search->itemWithTag(kBasicModeMenuTag)->checked);
    EXPECT_TRUE(search->itemWithTag(kAdvancedModeMenuTag)->checked);
    EXPECT_EQ(search->itemWithTag(7)->target.data(), p->drawer());
    // Tag 7 toggles the drawer.
    const bool open = p->drawer()->isOpen();
    // Calls the handler with its item, as choosing the item in the menu does, and checks that the
    // drawer's state is reversed, whichever it was.
    search->itemWithTag(7)->handler(*search->itemWithTag(7));
    EXPECT_NE(p->drawer()->isOpen(), open);
    // The menu counts one item per tag (1 to 8) after any number of set-ups.
    int count = 0;
    for (const MenuItemPtr& i : search->items())
        count += i->separator ? 0 : 1;
    EXPECT_EQ(count, 8);
}

TEST_F(SearchMenuTest, ValidationByModeAndWindow)
{
    QBZTSearchPanel* p = open(false, false);
    // Before the list has reported nothing is enabled.
    MenuModel* search = SearchMenu();
    search->update();
    // A pane command made by hand: the represented object names the pane and the tag the command.
    // As the end of the test shows, tag 1 needs a pane that is not installed and tag 3 one that
    // is.
    MenuItem paneItem;
    paneItem.tag = 1;
    paneItem.representedObject = kMusicPane;
    EXPECT_FALSE(p->validateMenuItem(*search->itemWithTag(1)));
    EXPECT_FALSE(p->validateMenuItem(*p->listToScanMenu()->itemWithTag(1)));
    ASSERT_TRUE(waitUntil([&] { return p->startUpTerminated(); }));

    // Basic mode: the list items and the Search menu only.
    EXPECT_TRUE(p->validateMenuItem(*search->itemWithTag(3)));
    EXPECT_FALSE(p->validateMenuItem(paneItem));
    MenuItem addItem;
    addItem.representedObject = QStringLiteral("addNewLocation");
    EXPECT_FALSE(p->validateMenuItem(addItem));

    // Save follows whether the list can give a list to scan now.
    bool ok = false;
    // The source captures ok by reference, so the test can change its answer without setting a new
    // source. It fills in a list even when it returns false, so Save has to follow the returned
    // value and not the contents.
    p->setListToScanSource([&](QVariantMap& d, bool) {
        d.insert("listToScan", QVariantList{folder("/x")});
        return ok;
    });
    EXPECT_FALSE(p->validateMenuItem(*p->listToScanMenu()->itemWithTag(1)));
    ok = true;
    EXPECT_TRUE(p->validateMenuItem(*p->listToScanMenu()->itemWithTag(1)));

    // Another window is key: nothing of this window is enabled.
    SetKeyWindowController(nullptr);
    // The same item was enabled just before with the same source, so only the change of key window
    // can have disabled it.
    EXPECT_FALSE(p->validateMenuItem(*p->listToScanMenu()->itemWithTag(1)));
    SetKeyWindowController(p);

    // Advanced mode: pane items by their pane's state.
    p->toggleModeAction(kAdvancedModeMenuTag, true);
    // The switch ends in stages: the animation, then loading, then the update of the panes. Asking
    // earlier could catch panes that are not yet in their final state.
    p->waitUntilAnimationIsTerminated();
    drain();
    p->waitUntilLoadedTerminated();
    drain();
    p->waitUntilUpdateTerminated();
    // The same item was refused in basic mode, so the mode alone makes the difference.
    EXPECT_TRUE(p->validateMenuItem(addItem));
    QVariantList views = p->criteriaViewsArray();
    bool musicInstalled = false;
    int installed = 0;
    // Which panes are installed is read from the panel instead of being assumed, and the
    // expectations below are worked out from it.
    for (const QVariant& v : views) {
        if (v.toMap().value("View Tag").toInt() == kMusicPane)
            musicInstalled = v.toMap().value("Is Installed").toBool();
        installed += v.toMap().value("Is Installed").toBool() ? 1 : 0;
    }
    EXPECT_EQ(p->validateMenuItem(paneItem), !musicInstalled);
    paneItem.tag = 3;
    // Tag 3 also needs a second installed pane. With the music pane as the only one, installed is
    // 1 and the item stays disabled, so the last pane cannot be taken away.
    EXPECT_EQ(p->validateMenuItem(paneItem), musicInstalled && installed >= 2);
}

TEST_F(SearchMenuTest, ChoosingAListTicksItsLocationsAndCommandsOpenTheSheets)
{
    TempTree tree;
    const QString a = tree.folder("A"), last = tree.folder("Last");
    QBZTSearchPanel* p = open(true);
    QBZTScanListCntrl* list = p->scanList();
    prefs().setObject(QVariantMap{{"Mine", QVariantList{folder(a)}}}, "Saved list To Scan");
    prefs().setObject(QVariantList{folder(last)}, "Last List to Scan Used");
    MenuModel* menu = p->listToScanMenu();
    menu->update();
    // Asks the list what it would scan now and returns the paths. A refusal gives an empty list.
    // Paths are made absolute on both sides, so the spelling of a path does not decide the
    // comparison.
    auto ticked = [&] {
        QVariantMap d;
        QStringList paths;
        if (list->listToScan(d, false))
            for (const QVariant& e : d.value("listToScan").toList())
                paths << QDir(e.toMap().value("path").toString()).absolutePath();
        return paths;
    };
    MenuItemPtr mine = menu->itemAt(titles(*menu).indexOf("Mine"));
    ASSERT_TRUE(mine);
    mine->handler(*mine);
    list->waitUntilAnimationIsTerminated();
    // Exactly one path: choosing a saved list replaces the ticks there were instead of adding to
    // them.
    EXPECT_EQ(ticked(), QStringList{QDir(a).absolutePath()});
    // The last list used comes directly after the title item, ahead of the saved ones.
    MenuItemPtr lastItem = menu->itemAt(1);
    ASSERT_EQ(lastItem->title, main("Last_ListToScan_Used"));
    lastItem->handler(*lastItem);
    list->waitUntilAnimationIsTerminated();
    EXPECT_EQ(ticked(), QStringList{QDir(last).absolutePath()});

    // Save asks for a name with the list and its exclusions.
    p->setListToScanSource([&](QVariantMap& d, bool feedback) {
        // Saving asks for the list without feedback, so the source is expected to get false here.
        EXPECT_FALSE(feedback);
        d.insert("listToScan", QVariantList{folder(a, {a + "/x"})});
        return true;
    });
    p->manageListToScanAction(*menu->itemWithTag(1));
    QBZTCustomSave* save = QBZTCustomSave::sharedControl();
    ASSERT_TRUE(save->panelAreadyOpen());
    const QVariantMap request = save->request();
    EXPECT_EQ(request.value("key").toString(), "Saved list To Scan");
    EXPECT_EQ(request.value("ExcludedAppsKey").toString(), "Saved Excluded Apps");
    // The source gave no application entry, so the excluded libraries are an empty list, but the
    // key is still part of the request.
    EXPECT_EQ(request.value("ExcludedApps").toList(), QVariantList());
    EXPECT_TRUE(request.value("keepExcluded").toBool());
    // The exclusions are passed on in full. Whether they are stored is decided later by the keep
    // box in the sheet.
    EXPECT_EQ(request.value("stringToSave").toList(), QVariantList{folder(a, {a + "/x"})});
    EXPECT_EQ(save->window(), p->panel());
    // Closes the sheet so that the next check, that no panel is open, tells something about the
    // refused list.
    save->performAction(QBZTCustomSave::kCancelTag, {}, false);

    // A list that cannot be had opens nothing.
    p->setListToScanSource([](QVariantMap&, bool) { return false; });
    p->manageListToScanAction(*menu->itemWithTag(1));
    EXPECT_FALSE(save->panelAreadyOpen());

    // Remove lists the saved lists.
    p->manageListToScanAction(*menu->itemWithTag(2));
    QBZTRemoveSaved* remove = QBZTRemoveSaved::sharedControl();
    ASSERT_TRUE(remove->panelAreadyOpen());
    // Only named lists are offered for removal. The last list used is also in the preferences but
    // does not appear here.
    EXPECT_EQ(remove->names(), QStringList{"Mine"});
    EXPECT_EQ(remove->request().value("windowName").toString(), "list to scan");
}

} // namespace
