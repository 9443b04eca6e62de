/*
 * Drives a launched application through its controllers and checks the search window, its
 * documents, the menus, the preview window and quitting. Most tests set preferences first, open a
 * window through the shared document controller and then let queued work run before looking at the
 * result. State is shared through the preferences, the notification centres and global settings
 * such as the key window, so tests undo what they install and the fixture resets the rest. User
 * input is imitated by calling actions and menu handlers directly, and hooks stand in for the
 * desktop's window list and the preview panel.
 */
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "guided/QBZTBasicLocationsList.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"
#include "results/QBZTResultPanel.h"
#include "engine/SearchKeys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QVariantAnimation>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::drain;
using ferrow::test::HangGuard;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// A launched application in an empty preferences folder.
class SearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_));
    }
    void TearDown() override
    {
        // Documents are closed while the application still exists, then the application goes, and
        // the global state is reset last so that the next test starts afresh.
        DocumentController::shared().closeAll();
        app_.reset();
        ResetGlobalStateForTests();
    }
    QBZTPreferences& prefs() { return *app_->preferences(); }

    // A window as the document makes it.
    QBZTSearchPanel* open()
    {
        // The document is made first and queued work is run before the panel is handed out, so
        // callers see a window that has finished its immediate set-up.
        QBZTController* doc = DocumentController::shared().newDocument();
        drain();
        return doc->searchPanel();
    }
    // Runs the advanced set-up to the end of the first criteria.
    static void loadPanes(QBZTSearchPanel* p)
    {
        // The order matters: queued messages run, then the wait for loading, then the messages
        // that loading produced, and only then the wait for the update. Without the second drain
        // the criteria may not have been handed out yet.
        drain();
        p->waitUntilLoadedTerminated();
        drain();
        p->waitUntilUpdateTerminated();
    }

    std::unique_ptr<QBFerrowApp> app_;
};

QList<int> paneTagsTopDown(QBZTSearchPanel* p)
{
    // Pairs sort by y first and by tag second, so panes at y 0 and y 120 come out top to bottom
    // whatever their tags. The six panes must exist already, because viewWithTag() gives null
    // before they are created. Hidden panes are left out.
    QList<QPair<int, int>> shown;
    for (int t = 0; t < 6; ++t)
        if (!p->viewWithTag(t)->isHidden())
            shown.append({p->viewWithTag(t)->frame().y(), t});
    std::sort(shown.begin(), shown.end());
    QList<int> tags;
    for (const auto& s : shown)
        tags.append(s.second);
    return tags;
}

} // namespace

TEST_F(SearchWindowTest, FreshUserStartsInBasicModeAndTheFirstSwitchLoadsTheSixPanes)
{
    // Stored before the window opens, so that the first switch to the advanced mode has criteria
    // to restore.
    prefs().setObject(QVariantMap{{"isName", true}, {"nameStruct", QVariantMap{{"operation", 1}}}},
                      "Last Criteria Used");
    QBZTSearchPanel* p = open();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isBasicMode());
    ASSERT_TRUE(p->mainBasicCntrl());
    EXPECT_FALSE(p->mainBasicCntrl()->mainBasicView()->isHidden());
    EXPECT_TRUE(p->criteriaScrollView()->isHidden());
    // The panes are made on demand: a window that starts in basic mode has none of the six.
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(p->viewWithTag(t), nullptr);
    EXPECT_FALSE(p->drawer()->isOpen());

    // The mode item of the mode shown beeps and changes nothing.
    const int beeps = BeepCount();
    p->toggleModeAction(kBasicModeMenuTag, true);
    EXPECT_EQ(BeepCount(), beeps + 1);
    // A mode button pressed off beeps too.
    p->toggleModeAction(kBasicModeTag, false, false);
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_TRUE(p->isBasicMode());

    QList<int> loaded;
    // The builder records the order in which panes load, which is neither the tag order nor the
    // order of the later updates. It captures a local list, so it is removed again once the
    // loading order has been checked.
    QBZTCriteriaSuperview::setViewBuilder([&](QBZTCriteriaSuperview* pane) { loaded.append(pane->paneTag()); });
    QList<int> created;
    QVariantMap restored;
    QObject observer;
    NotificationCenter::local().addObserver(&observer, "setControlsValueFromDictionary", p->windowIdString(),
                                            [&](const Notification& n) { restored = n.userInfo; });
    // The panes are counted inside the signal handler, which shows that the six exist at the
    // moment the signal is sent and not just some time later.
    QObject::connect(p, &QBZTSearchPanel::panesCreated, &observer, [&] {
        for (int t = 0; t < 6; ++t)
            if (p->viewWithTag(t))
                created.append(t);
    });
    p->toggleModeAction(kAdvancedModeMenuTag, true);
    EXPECT_EQ(created.size(), 6);
    EXPECT_EQ(loaded, (QList<int>{1, 0, 3, 2, 4, 5}));
    // Panes are made at the container's width less 20; the shown ones take
    // the container's width.
    const int width = p->mainCriteriaView()->frame().width();
    EXPECT_EQ(p->viewWithTag(kMusicPane)->frame().width(), width - 20);
    EXPECT_EQ(p->viewWithTag(kCommonPane)->frame().width(), width);
    QBZTCriteriaSuperview::setViewBuilder(nullptr);
    EXPECT_FALSE(p->isBasicMode());
    EXPECT_FALSE(prefs().boolForKey("Is basic search"));
    // The poll timer runs at 1.0 while panes load, at 0.3 while their values are updated, and
    // stops when the update is done. The checks here and below follow it through those three
    // states.
    EXPECT_TRUE(p->pollTimerActive());
    EXPECT_DOUBLE_EQ(p->pollTimerInterval(), 1.0);

    // Nothing is given before every pane has loaded.
    p->waitUntilLoadedTerminated();
    EXPECT_TRUE(restored.isEmpty());
    // The first wait alone delivers nothing. The queued messages must run and the wait be repeated
    // before the stored criteria reach the observer.
    drain();
    p->waitUntilLoadedTerminated();
    EXPECT_EQ(restored.value("isName").toBool(), true);
    EXPECT_DOUBLE_EQ(p->pollTimerInterval(), 0.3);

    // Updates arrive as 0, 1, 3, 2, 4, 5, whereas loading went 1, 0, 3, 2, 4, 5. The observer
    // listens under the toolbar's id, not the window's.
    QList<int> order;
    NotificationCenter::local().addObserver(&observer, "criteriaValueForViewChanged",
                                            ObjectRegistry::idString(p->toolbar()),
                                            [&](const Notification& n) { order.append(n.userInfo.value("tag").toInt()); });
    p->waitUntilUpdateTerminated();
    EXPECT_EQ(order, (QList<int>{0, 1, 3, 2, 4, 5}));
    EXPECT_FALSE(p->pollTimerActive());

    // The fade ends with the drawer opened (its setting is on).
    p->waitUntilAnimationIsTerminated();
    EXPECT_FALSE(p->modeIsAnimating());
    EXPECT_TRUE(p->drawer()->isOpen());
    EXPECT_TRUE(p->mainBasicCntrl()->mainBasicView()->isHidden());
    EXPECT_FALSE(p->criteriaScrollView()->isHidden());
    const int beeps2 = BeepCount();
    p->toggleModeAction(kAdvancedModeMenuTag, true);
    EXPECT_EQ(BeepCount(), beeps2 + 1);
}

TEST_F(SearchWindowTest, SecondWindowIsNumberedAndCascadedAndNumbersAreNotReused)
{
    QBZTSearchPanel* first = open();
    QBZTSearchPanel* second = open();
    // The number is appended to the plain title of the first window, and the second window's
    // corner lies 24 points right of and below the first's.
    EXPECT_EQ(second->title(), first->title() + " 2");
    EXPECT_EQ(second->windowFrame().topLeft(), first->windowFrame().topLeft() + QPoint(24, 24));
    EXPECT_NE(first->windowIdString(), second->windowIdString());
    DocumentController::shared().closeDocument(first->document());
    EXPECT_EQ(SearchWindowCount(), 1);
    QBZTSearchPanel* third = open();
    EXPECT_EQ(third->title(), first->nibTitle() + " 3");
}

TEST_F(SearchWindowTest, CriteriaViewsRecordDecidesTheColumn)
{
    prefs().setObject(false, "Is basic search");
    struct Case {
        const char* name;
        QVariantList views;
        QList<int> shown;
        bool defaultStored;
    };
    // Builds one entry of the stored record: whether the pane is shown, its place in the column
    // and the pane it speaks of.
    auto entry = [](bool on, int pos, int tag) {
        return QVariant(QVariantMap{{"Is Installed", on}, {"View Position", pos}, {"View Tag", tag}});
    };
    QVariantList seven = QBFerrowAppPreferences::arrayViewsDefaultValue();
    // Starting from the default, pane 1 is switched off and pane 3 is put at position 0, ahead of
    // pane 0. The expected column is therefore 3, 0, and the appended entry for pane 2 must not
    // add a third.
    seven[1] = entry(false, 999, 1);
    seven[3] = entry(true, 0, 3);
    seven.append(entry(true, 0, 2)); // a seventh entry is never read
    // Positions need not be consecutive. Tag 1 at 1, tag 3 at 5 and tag 0 at 7 give the column 1,
    // 3, 0. Tag 9 at position 3 matches no pane and is dropped without spoiling the rest.
    const QVariantList gaps{entry(true, 7, 0), entry(true, 1, 1), entry(false, 2, 2),
                            entry(true, 5, 3), entry(true, 3, 9), entry(false, 999, 5)};
    // A record with fewer than six entries, such as this one of five or the empty one, is replaced
    // by the default, which shows panes 0 and 1.
    QVariantList five = QBFerrowAppPreferences::arrayViewsDefaultValue().mid(0, 5);
    const QList<Case> cases{
        {"five entries", five, {0, 1}, true},
        {"empty", {}, {0, 1}, true},
        {"seven entries", seven, {3, 0}, false},
        {"positions 7, 1, 5 and an unknown tag", gaps, {1, 3, 0}, false},
        {"none installed", QVariantList{entry(false, 1, 0), entry(false, 2, 1), entry(false, 3, 2),
                                        entry(false, 4, 3), entry(false, 5, 4), entry(false, 6, 5)},
         {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is stored and written out before the window opens, since the column is laid
        // out from it during opening.
        prefs().setObject(c.views, "Criteria Views");
        prefs().saveDefaults();
        QBZTSearchPanel* p = open();
        ASSERT_FALSE(p->isBasicMode());
        EXPECT_EQ(paneTagsTopDown(p), c.shown);
        // Shown panes are stacked without gaps from y 0: with heights 100 and 80 the second starts
        // at 100 and the container is 180 high. With no pane installed the container's height must
        // be 0.
        int sum = 0;
        int y = 0;
        for (int t : c.shown) {
            EXPECT_EQ(p->viewWithTag(t)->frame().y(), y);
            EXPECT_EQ(p->viewWithTag(t)->frame().width(), p->mainCriteriaView()->frame().width());
            y += p->viewWithTag(t)->frame().height();
            sum += p->viewWithTag(t)->frame().height();
        }
        EXPECT_EQ(p->mainCriteriaView()->frame().height(), sum);
        // The preferences file itself is read back, because the object in memory would look right
        // even if nothing had been saved.
        const QVariantList stored =
            plist::readFile(paths::preferencesFile(ids::kApplication)).toMap().value("Criteria Views").toList();
        if (c.defaultStored) {
            EXPECT_EQ(prefs().arrayForKey("Criteria Views"), QBFerrowAppPreferences::arrayViewsDefaultValue());
            // Saved: the file holds no other record (a default is not written out).
            EXPECT_TRUE(stored.isEmpty() || stored == QBFerrowAppPreferences::arrayViewsDefaultValue());
        } else {
            EXPECT_EQ(prefs().arrayForKey("Criteria Views").size(), c.views.size());
            EXPECT_EQ(stored.size(), c.views.size());
        }
        // Without a basic controller the drawer opens with the column.
        EXPECT_TRUE(p->drawer()->isOpen());
        // Each case closes its window, so the next one opens with a newly read record.
        DocumentController::shared().closeDocument(p->document());
    }
}

TEST_F(SearchWindowTest, CriteriaSetFileShowsItsCriteriaAndBadFilesChangeNothing)
{
    prefs().setObject(false, "Is basic search");
    prefs().setObject(QVariantMap{{"isName", true}}, "Last Criteria Used");
    TempTree tree;
    const QString set = tree.path() + "/set.plist";
    // A criteria set is a property list with the criteria under one key and a note, kept as bytes,
    // under another.
    ASSERT_TRUE(plist::writeFile(set, QVariantMap{{"criteria", QVariantMap{{"isSize", true}}},
                                                  {"data", QByteArray("<p>note</p>")}}));
    QVariantMap restored;
    QObject observer;
    // The window does not exist yet and its id is unknown, so the observer is registered without
    // one and hears the notification whichever window sends it.
    NotificationCenter::local().addObserver(&observer, "setControlsValueFromDictionary", {},
                                            [&](const Notification& n) { restored = n.userInfo; });
    QString error;
    QBZTController* doc = DocumentController::shared().openDocument(set, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    QBZTSearchPanel* p = doc->searchPanel();
    loadPanes(p);
    // The set's isSize replaces the stored isName entirely; the two are not merged.
    EXPECT_EQ(restored, (QVariantMap{{"isSize", true}}));
    // The document does not keep the set as its own file: the set only supplied criteria.
    EXPECT_TRUE(doc->fileURL().isEmpty());
    // The flag stays on from opening the set until the note has been handed over, and
    // addNoteIfNeeded() clears it.
    EXPECT_TRUE(IsFromTask());
    QByteArray note;
    QObject::connect(p, &QBZTSearchPanel::noteReady, &observer, [&](const QByteArray& n) { note = n; });
    p->addNoteIfNeeded();
    EXPECT_EQ(note, QByteArray("<p>note</p>"));
    EXPECT_FALSE(IsFromTask());

    // Without "criteria": a beep, nothing given.
    const QString noCriteria = tree.path() + "/none.plist";
    // The file is a valid property list, so this case separates a missing key from a file that
    // cannot be read.
    ASSERT_TRUE(plist::writeFile(noCriteria, QVariantMap{{"data", QByteArray("x")}}));
    // Emptied first, so that the check further down can tell a new notification from the one
    // received earlier.
    restored.clear();
    const int beeps = BeepCount();
    EXPECT_FALSE(p->setCriteriaFromFile(noCriteria));
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(restored.isEmpty());
    // "criteria" of the wrong type, and a garbage file: reported, nothing given.
    const QString wrong = tree.path() + "/wrong.plist";
    ASSERT_TRUE(plist::writeFile(wrong, QVariantMap{{"criteria", QStringLiteral("all")}}));
    EXPECT_FALSE(p->setCriteriaFromFile(wrong));
    const QString garbage = tree.path() + "/garbage.plist";
    tree.file("garbage.plist", "not a property list");
    EXPECT_FALSE(p->setCriteriaFromFile(garbage));
    EXPECT_TRUE(restored.isEmpty());
    // Opening the garbage file makes no document.
    const int windows = SearchWindowCount();
    error.clear();
    EXPECT_EQ(DocumentController::shared().openDocument(garbage, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(SearchWindowCount(), windows);
    // Ignored while a search runs.
    p->setIsSearching(true);
    EXPECT_FALSE(p->setCriteriaFromFile(set));
}

TEST_F(SearchWindowTest, SavedResultOpensInTheKeyWindowOrInANewOneWhenTheOnlyWindowShowsASheet)
{
    QList<QBZTSearchPanel*> used;
    // The opener replaces the real display of saved results and records which window was chosen.
    // It captures a local list and is static, so it is removed at the end of the test.
    QBZTController::setSavedResultOpener([&](const QString&, QBZTSearchPanel* p) { used.append(p); });
    TempTree tree;
    tree.file("r.ztli", "saved");
    QBZTSearchPanel* only = open();
    // A null return is the normal outcome here: a saved result goes to the opener with an existing
    // search window and makes no document of its own.
    EXPECT_EQ(DocumentController::shared().openDocument(tree.path() + "/r.ztli"), nullptr);
    ASSERT_EQ(used.size(), 1);
    EXPECT_EQ(used.at(0), only);
    EXPECT_EQ(SearchWindowCount(), 1);

    // With a sheet attached and no key window, the single window cannot take the result, so a
    // second window is made and used.
    only->setHasAttachedSheet(true);
    SetKeyWindowController(nullptr);
    DocumentController::shared().openDocument(tree.path() + "/r.ztli");
    ASSERT_EQ(used.size(), 2);
    EXPECT_NE(used.at(1), only);
    EXPECT_EQ(SearchWindowCount(), 2);
    QBZTController::setSavedResultOpener(nullptr);
}

TEST_F(SearchWindowTest, LaunchDropsLocationBasketsAndQuitDropsThisRunsOnes)
{
    // The fixture's application is given up so that two launches can follow each other over the
    // same preferences folder.
    app_.reset();
    ResetGlobalStateForTests();
    {
        QBFerrowApp first;
        first.awakeFromNib();
        ASSERT_TRUE(first.finishLaunching());
        // The basket of type 5 is expected to vanish at the next launch, while type 1 stays. The
        // string and the plain number are not records at all, and must survive without upsetting
        // the clean-up.
        first.preferences()->setObject(
            QVariantMap{{"Folder", QVariantMap{{"Basket id", 4}, {"Basket type", 5}}},
                        {"Mine", QVariantMap{{"Basket id", 3}, {"Basket type", 1}}},
                        {"Odd", QStringLiteral("not a record")},
                        {"Last Basket id", 7}},
            "Baskets");
        // Written to disk inside the block, because the first application is destroyed at its end
        // and the second must find the baskets in the file.
        first.preferences()->saveDefaults();
    }
    app_ = std::make_unique<QBFerrowApp>();
    app_->awakeFromNib();
    ASSERT_TRUE(app_->finishLaunching());
    // A QVariantMap keeps its keys sorted, so the expected list is alphabetical and does not
    // depend on the order of insertion.
    EXPECT_EQ(prefs().dictionaryForKey("Baskets").keys(), (QStringList{"Last Basket id", "Mine", "Odd"}));

    QVariantMap baskets = prefs().dictionaryForKey("Baskets");
    baskets.insert("Seven", QVariantMap{{"Basket id", 7}, {"Basket type", 5},
                                        {"Criteria", QVariantMap{{"basketName", "Mine"}}}});
    prefs().setObject(baskets, "Baskets");
    // Registers id 7 as created in this run. Quitting then removes the basket with that id and
    // leaves the others in place.
    AddBasketId(7);
    EXPECT_TRUE(app_->applicationShouldTerminate());
    app_->applicationWillTerminate();
    EXPECT_TRUE(AppWillTerminate());
    EXPECT_EQ(prefs().dictionaryForKey("Baskets").keys(), (QStringList{"Last Basket id", "Mine", "Odd"}));
}

TEST_F(SearchWindowTest, UpdateCheckWaitsForExactlyOneWindowAndSevenDays)
{
    app_.reset();
    ResetGlobalStateForTests();
    {
        QBFerrowApp setup;
        ASSERT_TRUE(setup.finishLaunching());
        setup.preferences()->setObject(true, "Check for update");
        // The date is stored in single precision. One million fits a float exactly, so the
        // arithmetic on it below brings in no rounding.
        setup.preferences()->setObject(float(1000000.0), "Last Checked Date");
        setup.preferences()->saveDefaults();
    }
    app_ = std::make_unique<QBFerrowApp>();
    app_->awakeFromNib();
    ASSERT_TRUE(app_->finishLaunching());
    int checks = 0;
    // Seven days are 604800 seconds, which makes the time 1604800. This is the exact boundary, and
    // a check is due on it.
    double now = double(float(1000000.0)) + 604800.0;
    // The clock and the counter are captured by reference, so the test can move the time later
    // without installing the checker again.
    app_->setUpdateChecker({[&] { return now; }, [&] { ++checks; }, {}});
    EXPECT_TRUE(app_->updateTimerActive());
    open();
    open();
    // Two windows are open, so the check is put off rather than dropped: the counter stays at 0
    // and the timer keeps running.
    app_->checkForUpdate();
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(app_->updateTimerActive());
    DocumentController::shared().closeDocument(DocumentController::shared().documents().last());
    app_->checkForUpdate();
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(app_->updateTimerActive());
    // The stored date went through a float, so the expected value is rounded the same way before
    // the comparison.
    EXPECT_DOUBLE_EQ(prefs().floatForKey("Last Checked Date"), double(float(now)));

    // Less than seven days: no check, nothing stored.
    now = prefs().floatForKey("Last Checked Date") + 604799.0;
    app_->checkForUpdate(true);
    EXPECT_EQ(checks, 1);
}

TEST_F(SearchWindowTest, MenusAreCustomisedAtLaunch)
{
    const MainMenus& m = app_->menus();
    EXPECT_EQ(m.ferrowMenu->title(), "Karvel Plus");
    for (const MenuItemPtr& item : m.ferrowMenu->items())
        EXPECT_FALSE(item->title.contains("Ferrow"));
    // Saving a result stays: this program writes and reads its saved results.
    ASSERT_GE(m.fileMenu->indexOfItemWithTag(-2), 0);
    // Items are looked up by tag, not by position, so the test holds when neighbours are added or
    // removed. An index of -1 means that no item has the tag.
    EXPECT_EQ(m.fileMenu->itemWithTag(-2)->title, QString::fromUtf8("Save Result…"));
    EXPECT_EQ(m.fileMenu->indexOfItemWithTag(-7), -1);
    EXPECT_EQ(m.fileMenu->indexOfItemWithTag(-70), -1);
    EXPECT_EQ(m.fileMenu->indexOfItemWithTag(-8), -1);
    const int ql = m.fileMenu->indexOfItemWithTag(-6);
    // The item with tag -6 must directly follow the one with tag -5.
    EXPECT_EQ(ql, m.fileMenu->indexOfItemWithTag(-5) + 1);
    EXPECT_EQ(m.fileMenu->itemAt(ql)->keyEquivalent, "y");
    EXPECT_EQ(m.viewMenu->count(), 4);
    EXPECT_EQ(m.helpMenu->indexOfItemWithTag(0), -1);
    EXPECT_EQ(m.helpMenu->indexOfItemWithTag(2), -1);
    EXPECT_TRUE(m.helpMenu->itemAt(m.helpMenu->count() - 1)->title.contains("Karvel Plus"));
    EXPECT_TRUE(m.sizeScaleMenu->itemWithTag(4)->checked);
    EXPECT_TRUE(m.precMenu->itemWithTag(1)->checked);
    EXPECT_EQ(m.searchMenu->count(), 2);
    EXPECT_EQ(m.resultMenu->indexOfItemWithTag(1), -1);
    // The controller's sorting and comparing items go; the result list's
    // own commands keep their tags.
    QStringList titles;
    for (const MenuItemPtr& item : m.resultMenu->items())
        titles << item->title;
    for (const char* gone : {"Result Information", "Refine Search", "Compare Items", "Sort by Group", "Sort Options"})
        EXPECT_FALSE(titles.contains(QString::fromUtf8(gone))) << gone;
    const QList<QPair<int, const char*>> listCommands{{5, "Burn…"}, {6, "Move…"}, {7, "Move to Trash…"},
                                                      {8, "Export List…"}, {9, "Remove from List"}};
    for (const auto& [tag, title] : listCommands) {
        ASSERT_TRUE(m.resultMenu->itemWithTag(tag)) << title;
        EXPECT_EQ(m.resultMenu->itemWithTag(tag)->title, QString::fromUtf8(title));
    }
    ASSERT_EQ(FlagMenuItemsArray().size(), 2);
    // The flag entry and the separator after it.
    EXPECT_TRUE(FlagMenuItemsArray().at(0).mItem->separator);
    EXPECT_EQ(FlagMenuItemsArray().at(1).mItem->tag, 10);
    EXPECT_EQ(m.resultMenu->itemWithTag(10)->keyEquivalent, "x");

    // Without a result window the view items are off, the basket items
    // disabled, the restore item off without restore files.
    EXPECT_FALSE(app_->validateMenuItem(*m.viewMenu->itemWithTag(12)));
    EXPECT_FALSE(app_->validateMenuItem(*m.precMenu->itemWithTag(1)));
    EXPECT_FALSE(app_->validateMenuItem(*m.windowMenu->itemWithTag(13000)));
    // The hook is asked at validation time, so setting it changes the item's state at once without
    // rebuilding the menu.
    app_->hooks().thereArePermanentFiles = [] { return true; };
    EXPECT_TRUE(app_->validateMenuItem(*m.windowMenu->itemWithTag(13000)));
    // The trash sheet's note names the menu and the item that restore.
    const QString restorePath = m.windowMenu->title() + " > " + m.windowMenu->itemWithTag(13000)->title;
    EXPECT_TRUE(StringTable::localized("trashUndoString").contains(restorePath)) << restorePath.toStdString();
    m.basketWithFolderMenu->update();
    EXPECT_FALSE(m.basketWithFolderMenu->itemWithTag(3)->enabled);

    // Size scale: stored and announced.
    int announced = 0;
    QObject observer;
    // The change goes out through the distributed centre and is delivered by the drain, so the
    // count is read only after it.
    NotificationCenter::distributed().addObserver(&observer, "sizeScaleDidChange", ids::kApplication,
                                                  [&](const Notification&) { ++announced; });
    app_->sizeScaleAction(*m.sizeScaleMenu->itemWithTag(2));
    drain();
    EXPECT_EQ(prefs().integerForKey("Size Scale"), 2);
    EXPECT_TRUE(m.sizeScaleMenu->itemWithTag(2)->checked);
    EXPECT_FALSE(m.sizeScaleMenu->itemWithTag(4)->checked);
    EXPECT_EQ(announced, 1);

    // The Search menu gets the mode items of the key search window.
    QBZTSearchPanel* p = open();
    // The mode items are filled in when the menu updates, so the window must be open before this
    // call.
    m.searchMenu->update();
    ASSERT_TRUE(m.searchMenu->itemWithTag(kBasicModeMenuTag));
    EXPECT_TRUE(m.searchMenu->itemWithTag(kBasicModeMenuTag)->checked);
    EXPECT_FALSE(m.searchMenu->itemWithTag(kAdvancedModeMenuTag)->checked);
    EXPECT_TRUE(p->isBasicMode());
}

TEST_F(SearchWindowTest, WindowMenuListsSearchWindowsWithTheirResultWindowsIndented)
{
    QBZTSearchPanel* a = open();
    QBZTSearchPanel* b = open();
    // Gives the search window a result title to recognise. The entry in the window list carries no
    // object, so the title is what ties the two together.
    a->addResultWindowTitle("Result A1");
    app_->hooks().windowItems = [&] {
        return QList<QPair<QString, QObject*>>{{"Result A1", nullptr}, {b->title(), b}, {a->title(), a},
                                               {"Stray", nullptr}};
    };
    MenuModel& w = *app_->menus().windowMenu;
    w.update();
    QStringList titles;
    QList<int> indents;
    // Counting starts at 6 to pass over the menu's fixed items; the window entries follow them.
    for (int i = 6; i < w.count(); ++i) {
        titles.append(w.itemAt(i)->separator ? "-" : w.itemAt(i)->title);
        indents.append(w.itemAt(i)->indentation);
    }
    // The list puts the second window before the first, yet the menu shows the first with its
    // result below it at indentation 1. Each search window is preceded by a separator, and the
    // title that belongs to neither comes last without indentation.
    EXPECT_EQ(titles, (QStringList{"-", a->title(), "Result A1", "-", b->title(), "Stray"}));
    EXPECT_EQ(indents, (QList<int>{0, 0, 1, 0, 0, 0}));
}

// Two result windows of one title (a saved result reopened from two search
// windows) keep their own items, each under the search window it came from.
TEST_F(SearchWindowTest, WindowMenuTellsResultWindowsOfOneTitleApart)
{
    QBZTSearchPanel* a = open();
    QBZTSearchPanel* b = open();
    QBZTResultPanel* ra = a->createNewResultPanel();
    QBZTResultPanel* rb = b->createNewResultPanel();
    for (QBZTResultPanel* r : {ra, rb})
        r->showResult({{searchkeys::kWindowName, "Saved on Monday"}, {searchkeys::kIsSameSearch, true},
                       {searchkeys::kResultCount, 0}});
    // The test depends on the titles being equal: only then can the entries be told apart by their
    // objects alone.
    ASSERT_EQ(ra->windowTitle(), rb->windowTitle());
    // The desktop's order puts b's result window first.
    app_->hooks().windowItems = [&] {
        return QList<QPair<QString, QObject*>>{{rb->windowTitle(), rb}, {a->title(), a},
                                               {ra->windowTitle(), ra}, {b->title(), b}};
    };
    MenuModel& w = *app_->menus().windowMenu;
    w.update();
    QList<QObject*> targets;
    QList<int> indents;
    for (int i = 6; i < w.count(); ++i) {
        // Targets are compared instead of titles, as two identical titles would hide a swap.
        // Separators are entered as null.
        targets.append(w.itemAt(i)->separator ? nullptr : w.itemAt(i)->target.data());
        indents.append(w.itemAt(i)->indentation);
    }
    EXPECT_EQ(targets, (QList<QObject*>{nullptr, a, ra, nullptr, b, rb}));
    EXPECT_EQ(indents, (QList<int>{0, 0, 1, 0, 0, 1}));
    for (QBZTResultPanel* r : {ra, rb})
        r->setShowWindowTerminated(true);
}

namespace {
// A result window as the menus see it: records what is asked of it.
class FakeResultWindow : public QObject, public ResultWindowMenus {
public:
    // Each recorded call adds one word, so comparing the whole list checks the order and catches
    // extra calls too.
    QStringList calls;
    void updateBasketQuicklyItems(MenuModel&) override { calls << "baskets"; }
    void resultListUpdateFileMenuItems(MenuModel&) override { calls << "listFile"; }
    void setupResultMenu(MenuModel&) override { calls << "result"; }
    void setupLabelMenu(MenuModel&) override { calls << "label"; }
    void basketsUpdateFileMenuItems(MenuModel&) override { calls << "basketFile"; }
    void setupBasketMenus(MenuModel& m) override
    {
        calls << "basketMenu";
        // Disabling the first item leaves a trace that the application is expected to undo after
        // this method returns. An empty menu has no item 0, hence the count check.
        if (m.count())
            m.itemAt(0)->enabled = false;
    }
    QString resultWindowTitle() const override { return "Result"; }
    void drawerWindowWillClose() override { calls << "drawerClose"; }
    // A bool is written as 0 or 1, giving text such as lastKeyQL=0.
    void drawerSetLastKeyWindowWasQuickLook(bool on) override { calls << QString("lastKeyQL=%1").arg(on); }
    void drawerSetIndexOfCurrentURL() override { calls << "index"; }
};
} // namespace

TEST_F(SearchWindowTest, MenusAskTheKeyResultWindowAndTheViewMenuFollowsIt)
{
    FakeResultWindow result;
    SetKeyWindowController(&result);
    const MainMenus& m = app_->menus();
    m.fileMenu->update();
    m.basketWithParentMenu->update();
    m.resultMenu->update();
    m.labelMenu->update();
    m.basketMenu->update();
    // Five menu updates give six calls, because the File menu asks twice: first for the basket
    // items, then for the list's own.
    EXPECT_EQ(result.calls, (QStringList{"basketFile", "listFile", "baskets", "result", "label", "basketMenu"}));
    // Every item the Basket menu had before the result window filled it is enabled.
    EXPECT_TRUE(m.basketMenu->itemAt(0)->enabled);
    EXPECT_TRUE(app_->validateMenuItem(*m.viewMenu->itemWithTag(12)));
    EXPECT_FALSE(app_->validateMenuItem(*m.viewMenu->itemWithTag(1))); // preview in the drawer is on
    // The item with tag 1 depends on this preference as well as on the key window: it is off while
    // the preference is on.
    prefs().setObject(false, "Show Result by QuickLook View");
    EXPECT_TRUE(app_->validateMenuItem(*m.viewMenu->itemWithTag(1)));
    // The key window is a local object, so the global pointer to it is cleared before the object
    // goes out of scope.
    SetKeyWindowController(nullptr);
}

TEST_F(SearchWindowTest, PreviewWindowReportsToTheResultWindowItServes)
{
    FakeResultWindow served, other;
    bool visible = true, closed = false;
    app_->hooks().resultWindows = [&] { return QList<QObject*>{&served, &other}; };
    app_->hooks().quickLookPanelIsVisible = [&] { return visible; };
    app_->hooks().closeQuickLookPanel = [&] { closed = true; };
    // No result window has been served yet, so there is no place to zoom from and the frame is
    // null.
    EXPECT_TRUE(app_->previewPanelFrameForURL(QUrl("file:///x")).isNull());

    SetLastServedWindow(&served);
    SetKeyWindowController(nullptr);
    // No window is key at this point, so the message must find its way through the last served
    // window.
    app_->quickLookWindowWillClose();
    EXPECT_EQ(served.calls, QStringList{"drawerClose"});

    served.calls.clear();
    SetQuickLookIsActive(true);
    // The null argument means that no result window takes over as key. Both windows are told that
    // the preview was not the last key window, but the served one alone is asked to set its index,
    // and the preview is then put to sleep and closed.
    app_->quickLookWindowDidResignKey(nullptr);
    EXPECT_EQ(served.calls, (QStringList{"lastKeyQL=0", "index"}));
    EXPECT_EQ(other.calls, QStringList{"lastKeyQL=0"});
    EXPECT_EQ(LastServedWindow(), nullptr);
    EXPECT_TRUE(QuickLookIsAsleep());
    EXPECT_TRUE(closed);

    // A result window becoming key keeps the preview open.
    closed = false;
    // The earlier step left the flag on, so it is cleared first; otherwise the check below would
    // see the old value.
    SetQuickLookIsAsleep(false);
    app_->quickLookWindowDidResignKey(&other);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(QuickLookIsAsleep());
    SetQuickLookIsActive(false);
}

TEST_F(SearchWindowTest, QuitWaitsForARunningJobToFinishTheItemInHand)
{
    std::atomic<int> itemsDone{0};
    std::atomic<bool> started{false};
    QThread* job = QThread::create([&] {
        started = true;
        // The job notices the quit only between items. It then still needs 50 ms for the current
        // one, long enough for a quit that does not wait to be caught with a count of 0.
        while (!ApplicationTerminatedNow())
            QThread::msleep(1);
        QThread::msleep(50); // the item in hand
        ++itemsDone;
    });
    RegisterJobThread(job);
    job->start();
    // The test goes on only when the thread is really running, so the quit cannot overtake its
    // start.
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    EXPECT_EQ(RunningJobThreads(), 1);
    EXPECT_TRUE(app_->applicationShouldTerminate());
    app_->applicationWillTerminate();
    // Read straight after the call with no wait of its own: the count can be 1 only if
    // applicationWillTerminate() waited for the job.
    EXPECT_EQ(itemsDone.load(), 1);
    EXPECT_TRUE(job->isFinished());
    // The finished thread is deleted by the test, which created it, and is no longer counted
    // afterwards.
    delete job;
    EXPECT_EQ(RunningJobThreads(), 0);
}

TEST_F(SearchWindowTest, CrashWindowClosingOpensTheFirstWindowOnlyForThisProcess)
{
    // Made directly and not through the document controller, so it has no search panel until the
    // notification asks for one.
    QBZTController doc;
    // The notification reaches other processes too and carries a process id. This id is not that
    // of the test, so nothing may open.
    NotificationCenter::distributed().post("crashWindowDidClose", "1");
    drain();
    EXPECT_EQ(doc.searchPanel(), nullptr);
    NotificationCenter::distributed().post("crashWindowDidClose", QString::number(QCoreApplication::applicationPid()));
    drain();
    ASSERT_NE(doc.searchPanel(), nullptr);
    // One window: the menus' own controller opens none.
    EXPECT_EQ(SearchWindowCount(), 1);
    QBZTSearchPanel* first = doc.searchPanel();
    // A repeated notification must keep the existing panel and not open a second one.
    NotificationCenter::distributed().post("crashWindowDidClose", QString::number(QCoreApplication::applicationPid()));
    drain();
    EXPECT_EQ(doc.searchPanel(), first);
    EXPECT_EQ(SearchWindowCount(), 1);
}

TEST_F(SearchWindowTest, ClosedWindowHearsNothingMore)
{
    QBZTSearchPanel* p = open();
    const QString id = p->windowIdString();
    int jobs = 0;
    // The counter shows that the panel passes the notification on while it is alive. It has to
    // stay at 1 after the closing, when the same id is posted again.
    QObject::connect(p, &QBZTSearchPanel::jobDidTerminate, [&] { ++jobs; });
    NotificationCenter::distributed().post("jobDidTerminate", id);
    drain();
    EXPECT_EQ(jobs, 1);
    EXPECT_TRUE(p->startUpTerminated());
    QPointer<QBZTSearchPanel> gone(p);
    DocumentController::shared().closeDocument(p->document());
    // Checked without a drain in between: closing the document destroys the panel at once, not on
    // a later turn of the event loop.
    EXPECT_TRUE(gone.isNull());
    NotificationCenter::distributed().post("jobDidTerminate", id);
    drain();
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(SearchWindowCount(), 0);
    EXPECT_TRUE(WindowsArray().isEmpty());
}

TEST_F(SearchWindowTest, BasicModeReachesTheWindowsLocationsList)
{
    QBZTSearchPanel* p = open();
    QBZTBasicLocationsList* list = BasicLocationsListOf(p);
    ASSERT_NE(list, nullptr);
    // The interface pointer is cast to QObject before comparing, because the two base parts of one
    // object may lie at different addresses.
    EXPECT_EQ(dynamic_cast<QObject*>(list), p->scanListCntrl());
    // No library rows exist yet, so the mode greys every library job.
    EXPECT_FALSE(list->iTunesIsAvailable());
    EXPECT_FALSE(list->iPhotoIsAvailable());
    EXPECT_FALSE(list->apertureIsAvailable());
    EXPECT_FALSE(list->mailIsAvailable());
}

TEST_F(SearchWindowTest, CriteriaPanesMenuShowsTheChosenPaneBelowTheOthersAndKeepsIt)
{
    prefs().setObject(false, "Is basic search");
    QBZTSearchPanel* p = open();
    ASSERT_FALSE(p->isBasicMode());
    MenuModel* menu = CriteriaPanesMenu();
    ASSERT_TRUE(menu);
    // The panes menu acts on the key window, so the window is made key before the menu is updated.
    SetKeyWindowController(p);
    menu->update();
    ASSERT_EQ(menu->count(), 6);
    // Ticked: the two panes shown from the start; every item has its action.
    QList<int> ticked;
    for (const MenuItemPtr& item : menu->items()) {
        EXPECT_TRUE(item->handler) << item->title.toStdString();
        if (item->checked)
            ticked << item->tag;
    }
    EXPECT_EQ(ticked, QList<int>({0, 1}));
    QList<int> shown;
    QObject::connect(p, &QBZTSearchPanel::criteriaPaneShown, p, [&](int tag) { shown << tag; });

    // A hidden pane goes below the others, is ticked and stays for new windows.
    MenuItemPtr music = menu->itemWithTag(3);
    ASSERT_TRUE(music);
    // The handler is called directly with its own item, as choosing it from the menu would do.
    music->handler(*music);
    EXPECT_EQ(paneTagsTopDown(p), QList<int>({0, 1, 3}));
    EXPECT_EQ(shown, QList<int>({3}));
    menu->update();
    EXPECT_TRUE(menu->itemWithTag(3)->checked);
    // Pane 3 joins panes 0 and 1 as the third in the column, so its record must say installed and
    // position 3. The record is searched by tag, as its order in the array is not fixed.
    bool stored = false;
    for (const QVariant& v : prefs().arrayForKey("Criteria Views"))
        if (v.toMap().value("View Tag").toInt() == 3)
            stored = v.toMap().value("Is Installed").toBool() && v.toMap().value("View Position").toInt() == 3;
    EXPECT_TRUE(stored);

    // A shown pane is only brought into view: nothing moves.
    menu->itemWithTag(0)->handler(*menu->itemWithTag(0));
    EXPECT_EQ(paneTagsTopDown(p), QList<int>({0, 1, 3}));
    EXPECT_EQ(shown, QList<int>({3, 0}));

    // In the basic mode the items are off and a stray choice only beeps.
    p->toggleModeAction(kBasicModeMenuTag, true);
    drain();
    menu->update();
    EXPECT_FALSE(menu->itemWithTag(4)->enabled);
    const int beeps = BeepCount();
    // Called past the menu, since the disabled item would not be chosen there. The action has to
    // guard itself against the basic mode.
    p->criteriaPanesMenuAction(4);
    EXPECT_EQ(BeepCount(), beeps + 1);
    SetKeyWindowController(nullptr);
}

TEST_F(SearchWindowTest, TheSearchMenusTitlesReadAsWritten)
{
    QBZTSearchPanel* p = open();
    ASSERT_TRUE(p);
    loadPanes(p);
    MenuModel& menu = *app_->menus().searchMenu;
    p->setupSearchMenu(menu);
    QStringList titles;
    for (const MenuItemPtr& item : menu.items())
        titles << item->title;
    // The titles end in an ellipsis character outside ASCII, so they are decoded as UTF-8 before
    // the comparison.
    for (const char* title : {"Add Locations…", "Import Criteria…"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << title << " in " << titles.join(", ").toStdString();
}

TEST_F(SearchWindowTest, ACriteriaSetOpenedInBasicModeIsAppliedInTheModeThatShowsIt)
{
    prefs().setObject(true, "Is basic search");
    prefs().setObject(QVariantMap{{"isName", true}}, "Last Criteria Used");
    TempTree tree;
    const QString set = tree.path() + "/set.plist";
    ASSERT_TRUE(plist::writeFile(set, QVariantMap{{"criteria", QVariantMap{{"isSize", true}}}}));
    QVariantMap restored;
    QObject observer;
    NotificationCenter::local().addObserver(&observer, "setControlsValueFromDictionary", {},
                                            [&](const Notification& n) { restored = n.userInfo; });
    QString error;
    QBZTController* doc = DocumentController::shared().openDocument(set, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    QBZTSearchPanel* p = doc->searchPanel();
    loadPanes(p);
    // The stored preference asks for the basic mode, but opening a set switches the window to the
    // advanced mode, whose panes can show the criteria.
    EXPECT_FALSE(p->isBasicMode());
    EXPECT_EQ(restored, (QVariantMap{{"isSize", true}}));
    EXPECT_TRUE(doc->fileURL().isEmpty());
}

TEST_F(SearchWindowTest, ADamagedCriteriaSetIsReportedWithWhatIsWrongWithIt)
{
    // Takes the place of the alert window: it keeps each request for inspection and answers at
    // once with the default button, so nothing blocks the test.
    struct Recorder : QBZTAlertPresenter {
        QList<QBAlertRequest> shown;
        int present(const QBAlertRequest& r, QBZTErrorDelegate&) override
        {
            shown.append(r);
            return kAlertDefaultReturn;
        }
    } alerts;
    // The shared control keeps a plain pointer to this local object, so it is taken out again
    // before the test returns.
    QBZTErrorDelegate::sharedControl().setPresenter(&alerts);
    TempTree tree;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } files[] = {
        {"cut.plist", plist::toData(QVariantMap{{"criteria", QVariantMap{{"isSize", true}}}}).left(60),
         "is not a property list"},
        {"list.plist", plist::toData(QVariantList{1, 2}), "holds no dictionary"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        tree.file(f.name, f.bytes);
        // Emptied for each file, so the count of 1 below speaks of the current file alone.
        alerts.shown.clear();
        // No error string is passed, so the failure is reported through the presenter. One opening
        // must give one alert and no document.
        EXPECT_EQ(DocumentController::shared().openDocument(tree.at(f.name)), nullptr);
        ASSERT_EQ(alerts.shown.size(), 1);
        // Both parts of the alert are joined, so the checks do not depend on which part names the
        // file and which gives the reason.
        const QString text = alerts.shown.first().messageText + ' ' + alerts.shown.first().informativeText;
        EXPECT_TRUE(text.contains(QString::fromLatin1(f.name))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(f.said))) << text.toStdString();
        EXPECT_FALSE(text.contains("neither a saved result nor a criteria set")) << text.toStdString();
    }
    QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
}

// A mode switch asked for inside another animation's tick (where no animation
// timer fires) while the last switch still fades: the fade ends at once and
// the second switch takes over.
TEST_F(SearchWindowTest, ASwitchDuringTheModeFadeEndsItWithoutTheEventLoop)
{
    // A fresh window starts in basic mode, so the first switch below really starts a fade.
    QBZTSearchPanel* p = open();
    ASSERT_TRUE(p->isBasicMode());
    bool reached = false;
    QVariantAnimation outer;
    outer.setDuration(50);
    outer.setStartValue(0.0);
    outer.setEndValue(1.0);
    QObject::connect(&outer, &QVariantAnimation::valueChanged, &outer, [&] {
        // The signal fires on each tick of the outer animation, and the flag lets only the first
        // one through. It is set before the switches, so a nested tick cannot start them again.
        if (reached)
            return;
        reached = true;
        p->toggleModeAction(kAdvancedModeMenuTag, true);
        EXPECT_TRUE(p->modeIsAnimating());
        // Requested while the first fade is still running. It has to finish that fade itself,
        // because no timer will do so inside this tick.
        p->toggleModeAction(kBasicModeMenuTag, true);
        p->waitUntilAnimationIsTerminated();
    });
    {
        // The guard covers just this block, where a wait that never ends would otherwise stall the
        // whole run.
        HangGuard guard("a mode switch inside an animation's tick");
        outer.start();
        ASSERT_TRUE(waitUntil([&] { return reached; }));
    }
    EXPECT_FALSE(p->modeIsAnimating());
    EXPECT_TRUE(p->isBasicMode());
    EXPECT_FALSE(p->mainBasicCntrl()->mainBasicView()->isHidden());
    // The basic view must be fully opaque again; a fade cut off halfway would leave it partly
    // transparent.
    EXPECT_DOUBLE_EQ(p->mainBasicCntrl()->mainBasicView()->alphaValue(), 1.0);
    EXPECT_TRUE(p->criteriaScrollView()->isHidden());
}
