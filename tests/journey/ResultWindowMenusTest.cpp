// The application's menus act on the result window in front: each result
// window has the menu bar, becomes the key window's controller when it is
// activated, and the Result menu's items change the items selected in that
// window only.
#include "JourneySupport.h"
#include "MenuWalk.h"

#include "actions/QBZTResultListActions.h"
#include "app/QBZTController.h"
#include "platform/FileRef.h"
#include "platform/Plist.h"
#include "results/ui/ResultSaving.h"
#include "app/QBZTResultWindowMenus.h"
#include "app/ResultWindowMenus.h"
#include "baskets/QBZTBasketCntrl.h"
#include "results/ResultPreferences.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultDrawer.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultDrawerView.h"
#include "results/ui/QBZTResultViews.h"
#include "criteria/QBZTCriteriaSuperview.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>

using namespace ferrow;
using namespace ferrow::journey;

namespace {

class ResultWindowMenusTest : public JourneyTest {
protected:
    void TearDown() override
    {
        // The windows' jobs end before the windows go. Events run while
        // they do, and a window closed by the test goes then: each window's
        // actions are looked up again at every check.
        QList<QPointer<QBZTResultWindow>> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<QBZTResultWindow*>(top))
                windows << r;
        for (const QPointer<QBZTResultWindow>& r : windows)
            EXPECT_TRUE(ferrow::test::waitUntil([&r] {
                auto* actions = r ? dynamic_cast<QBZTResultListActions*>(r->panel().resultList()->actions()) : nullptr;
                return !actions || !actions->jobsRunning();
            }, 30000));
        JourneyTest::TearDown();
    }
    // The menu-bar action at "Menu > Item", its menu brought up to date.
    static QAction* menuAction(QMainWindow* w, const QString& menu, const QString& item)
    {
        for (QAction* top : w->menuBar()->actions()) {
            if (!top->menu() || plainText(top->menu()->title()) != menu)
                continue;
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions())
                if (plainText(a->text()) == item)
                    return a;
        }
        return nullptr;
    }
    // The Result menu's flag entry: "Flag/Unflag" or "Check/Uncheck".
    static QAction* flagAction(QMainWindow* w)
    {
        QAction* a = menuAction(w, QStringLiteral("Result"), QStringLiteral("Flag/Unflag"));
        return a ? a : menuAction(w, QStringLiteral("Result"), QStringLiteral("Check/Uncheck"));
    }
    static QList<bool> flags(QBZTResultWindow* r)
    {
        QList<bool> out;
        QBZTResultList* list = r->panel().resultList();
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->itemAtRow(row)->userFlag();
        return out;
    }
    // Two results of one search window (*search, when asked), which this
    // test opened: other tests' windows may still be about.
    void twoResultWindows(QBZTResultWindow** first, QBZTResultWindow** second, QBZTSearchWindow** search = nullptr)
    {
        makeFixture(tree);
        QBZTSearchPanel* p = openSearchWindow();
        ASSERT_TRUE(p);
        ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
        ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
        ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
        ASSERT_NO_FATAL_FAILURE(*first = pressSearchAndWaitForResults(p));
        ASSERT_TRUE(*first);
        activate(searchWindowOf(p));
        ASSERT_NO_FATAL_FAILURE(*second = pressSearchAndWaitForResults(p, 1));
        ASSERT_TRUE(*second);
        ASSERT_NE(*first, *second);
        if (search)
            *search = searchWindowOf(p);
    }
};

} // namespace

TEST_F(ResultWindowMenusTest, TheResultMenuFlagsAndUnflagsTheSelectionOfTheWindowInFront)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two));
    ASSERT_TRUE(one->menuWidget()) << "a result window has the application's menu bar";

    // The second window in front: its menu bar acts on it alone.
    activate(two);
    EXPECT_EQ(QBZTResultWindowMenus::keyWindow(), QBZTResultWindowMenus::of(&two->panel()));
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {0, 1}));
    const QList<bool> before = flags(one);
    QAction* flag = flagAction(two);
    ASSERT_TRUE(flag);
    ASSERT_TRUE(flag->isEnabled());
    flag->trigger();
    QList<bool> shown = flags(two);
    int flagged = 0;
    for (bool f : shown)
        flagged += f ? 1 : 0;
    EXPECT_EQ(flagged, 2);
    EXPECT_EQ(flags(one), before) << "the window behind changed";

    // The first window in front: the same menus now act on it.
    activate(one);
    EXPECT_EQ(QBZTResultWindowMenus::keyWindow(), QBZTResultWindowMenus::of(&one->panel()));
    ASSERT_NO_FATAL_FAILURE(selectRows(one, {0}));
    QAction* flagOne = flagAction(one);
    ASSERT_TRUE(flagOne && flagOne->isEnabled());
    flagOne->trigger();
    EXPECT_TRUE(flags(one).value(0));
    EXPECT_EQ(flags(two), shown);

    // The item turns each selected item over: row 0 flagged, row 2 not, both
    // selected, gives row 0 off and row 2 on.
    activate(two);
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {0, 2}));
    const QList<bool> beforeToggle = flags(two);
    QAction* again = flagAction(two);
    ASSERT_TRUE(again && again->isEnabled());
    again->trigger();
    EXPECT_EQ(flags(two).value(0), !beforeToggle.value(0));
    EXPECT_EQ(flags(two).value(2), !beforeToggle.value(2));
    EXPECT_EQ(flags(two).value(1), beforeToggle.value(1));
    EXPECT_TRUE(flags(one).value(0));
    EXPECT_FALSE(menuAction(two, QStringLiteral("Result"), QStringLiteral("Unflag Selected Items")))
        << "a second flag entry is back";

    // Select All Duplicates selects every listed member of a group.
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {}));
    QAction* duplicates = menuAction(two, QStringLiteral("Result"), QStringLiteral("Select All Duplicates"));
    ASSERT_TRUE(duplicates && duplicates->isEnabled());
    duplicates->trigger();
    EXPECT_EQ(two->panel().resultList()->selectionCount(), two->panel().resultList()->model()->rowCount());

    // Closed, a window serves the menus no more.
    two->close();
    EXPECT_NE(QBZTResultWindowMenus::keyWindow(), QBZTResultWindowMenus::of(&two->panel()));
}

TEST_F(ResultWindowMenusTest, WithTheSearchWindowInFrontTheResultMenusAreOff)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    QBZTSearchWindow* search = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two, &search));
    ASSERT_TRUE(search);
    activate(search);
    for (const char* item : {"", "Select All Duplicates", "Burn…", "Move…", "Move to Trash…", "Export List…",
                             "Remove from List", "Show Info"}) {
        // "": the flag entry, whatever its title.
        QAction* a = *item ? menuAction(search, QStringLiteral("Result"), QString::fromUtf8(item)) : flagAction(search);
        ASSERT_TRUE(a) << item;
        EXPECT_FALSE(a->isEnabled()) << item;
    }
    QAction* newBasket = menuAction(search, QStringLiteral("Basket"), QStringLiteral("New Basket"));
    ASSERT_TRUE(newBasket);
    EXPECT_FALSE(newBasket->isEnabled());
}

TEST_F(ResultWindowMenusTest, TheWindowMenuBringsEachWindowToTheFrontFromAResultWindow)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    QBZTSearchWindow* search = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two, &search));
    ASSERT_TRUE(search);
    // From the second result window: the search window, then the first result window.
    for (QWidget* wanted : {static_cast<QWidget*>(search), static_cast<QWidget*>(one)}) {
        SCOPED_TRACE(wanted->windowTitle().toStdString());
        activate(two);
        QAction* item = menuAction(two, QStringLiteral("Window"), wanted->windowTitle());
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(ferrow::test::waitUntil([&] { return QApplication::activeWindow() == wanted; }, 2000));
    }
    // In the basic mode, too, the search window's item stays on.
    activate(search);
    QAction* basic = menuAction(search, QStringLiteral("Search"), QStringLiteral("Basic Mode"));
    ASSERT_TRUE(basic && basic->isEnabled());
    basic->trigger();
    search->controller()->waitUntilAnimationIsTerminated();
    ASSERT_TRUE(search->controller()->isBasicMode());
    activate(one);
    QAction* back = menuAction(one, QStringLiteral("Window"), search->windowTitle());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEnabled());
}

// A saved result opened twice: both windows keep the stored title, the
// Window menu lists each of them and brings each one to the front, and
// saving again proposes the stored title.
TEST_F(ResultWindowMenusTest, ASavedResultOpenedTwiceKeepsItsTitleInBothWindowsAndTheWindowMenuTellsThemApart)
{
    const QString saved = writeSavedResultOfTwoCopies();
    ASSERT_FALSE(saved.isEmpty());
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QList<QPointer<QBZTResultWindow>> windows;
    for (int i = 0; i < 2; ++i) {
        DocumentController::shared().openDocument(saved);
        QPointer<QBZTResultWindow> opened;
        ASSERT_TRUE(ferrow::test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* r = qobject_cast<QBZTResultWindow*>(top); r && r->isVisible() && !windows.contains(r))
                    opened = r;
            return opened != nullptr;
        }, 20000)) << "the saved result did not open";
        QBZTResultList* list = opened->panel().resultList();
        ASSERT_TRUE(ferrow::test::waitUntil([&] {
            QBZTFoundItemsController* c = list->foundItemsController();
            return c && c->loadingIsComplete() && list->jobDidTerminate();
        }, 20000));
        windows << opened;
    }
    for (const QPointer<QBZTResultWindow>& r : windows)
        EXPECT_EQ(r->windowTitle(), "Reopened");

    // From each window's own menu bar, each of the two items brings its own
    // window to the front.
    for (const QPointer<QBZTResultWindow>& from : windows) {
        QList<QWidget*> brought;
        for (int i = 0; i < 2; ++i) {
            activate(from);
            QList<QAction*> items;
            for (QAction* top : from->menuBar()->actions())
                if (top->menu() && plainText(top->menu()->title()) == QLatin1String("Window")) {
                    emit top->menu()->aboutToShow();
                    for (QAction* a : top->menu()->actions())
                        if (plainText(a->text()) == QLatin1String("Reopened"))
                            items << a;
                }
            ASSERT_EQ(items.size(), 2) << "the Window menu does not list both windows";
            items.at(i)->trigger();
            // The window in front once the activation has gone through.
            ferrow::test::waitUntil([&] { return QApplication::activeWindow() != from; }, 500);
            brought << QApplication::activeWindow();
        }
        EXPECT_NE(brought.at(0), brought.at(1)) << "both items bring the same window";
        for (QWidget* w : brought)
            EXPECT_TRUE(w == windows.at(0) || w == windows.at(1));
    }

    // Saving again proposes the stored title.
    activate(windows.at(1));
    SaveResultOfWindow(*windows.at(1));
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(ferrow::test::waitUntil([&] {
        panel = windows.at(1)->findChild<QFileDialog*>(QStringLiteral("saveResultPanel"));
        return panel && panel->isVisible();
    }, 3000)) << "no save panel";
    ASSERT_FALSE(panel->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).fileName(), "Reopened.ztli");
    panel->reject();
}

namespace {

// The visible dialog of a window, picked by a test.
QDialog* openDialogOf(QWidget* window, const std::function<bool(QDialog*)>& which)
{
    for (QDialog* d : window->findChildren<QDialog*>())
        if (d->isVisible() && which(d))
            return d;
    return nullptr;
}

QStringList listedPaths(QBZTResultWindow* r)
{
    QStringList out;
    QBZTResultList* list = r->panel().resultList();
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (const FoundItemPtr item = list->itemAtRow(row))
            out << item->path();
    return out;
}

} // namespace

TEST_F(ResultWindowMenusTest, TheResultAndFileMenusBurnExportSaveAndRemoveForTheWindowInFront)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two));
    const Listing files = listTree(tree.path());
    activate(two);
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {0, 1}));

    // Each command opens its panel on the window in front, never on the one behind.
    const struct {
        const char* menu;
        const char* item;
        bool titled; // the panel carries the item's title
        std::function<bool(QDialog*)> isIt;
    } panels[] = {
        {"Result", "Export List…", true,
         [](QDialog* d) { return qobject_cast<QFileDialog*>(d) && d->objectName() != QLatin1String("saveResultPanel"); }},
        {"Result", "Burn…", false, [](QDialog* d) { return d->objectName() == QLatin1String("BurnPanel"); }},
        {"File", "Save Result…", true, [](QDialog* d) { return d->objectName() == QLatin1String("saveResultPanel"); }},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.item);
        activate(two);
        QAction* a = menuAction(two, QString::fromUtf8(p.menu), QString::fromUtf8(p.item));
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        QDialog* shown = nullptr;
        EXPECT_TRUE(ferrow::test::waitUntil([&] { return (shown = openDialogOf(two, p.isIt)) != nullptr; }, 3000));
        EXPECT_FALSE(openDialogOf(one, p.isIt)) << "the window behind got the panel";
        if (shown && p.titled)
            // The panel's title is the item's, without the menu's "…".
            EXPECT_EQ(shown->windowTitle(), QString::fromUtf8(p.item).chopped(1)) << "the panel's title";
        if (shown)
            shown->reject();
        ferrow::test::waitUntil([&] { return !openDialogOf(two, p.isIt); }, 2000);
    }

    // Remove from List takes the selected rows off the list of the window in
    // front; the window behind and the files stay as they were.
    activate(two);
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {0, 1}));
    QStringList removed;
    for (const FoundItemPtr& item : two->panel().resultList()->selectedItems())
        removed << item->path();
    ASSERT_EQ(removed.size(), 2);
    const QStringList behind = listedPaths(one);
    QAction* remove = menuAction(two, QStringLiteral("Result"), QStringLiteral("Remove from List"));
    ASSERT_TRUE(remove && remove->isEnabled());
    remove->trigger();
    EXPECT_TRUE(ferrow::test::waitUntil([&] {
        const QStringList now = listedPaths(two);
        return !now.contains(removed.at(0)) && !now.contains(removed.at(1));
    }, 3000)) << listedPaths(two).join(", ").toStdString();
    EXPECT_EQ(listedPaths(one), behind);
    expectSameListing(files, listTree(tree.path()));

    // With nothing selected, Remove from List is off.
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {}));
    QAction* off = menuAction(two, QStringLiteral("Result"), QStringLiteral("Remove from List"));
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->isEnabled());
}

TEST_F(ResultWindowMenusTest, ShowInfoNamesWhatItDoesWithTheDrawerOpenOrClosed)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two));
    activate(one);
    ASSERT_EQ(QBZTResultWindowMenus::keyWindow(), QBZTResultWindowMenus::of(&one->panel()));
    QBZTResultDrawer* drawer = one->resultDrawer();
    ASSERT_TRUE(drawer);
    // Twice: from the drawer's first state to the other and back.
    for (int round = 0; round < 2; ++round) {
        // The menus follow the active window; a late activation of the other
        // window (a busy machine delivers it after the first check) would
        // leave this one's items disabled.
        activate(one);
        ASSERT_EQ(QBZTResultWindowMenus::keyWindow(), QBZTResultWindowMenus::of(&one->panel()));
        const bool open = drawer->isOpen();
        const QString name = open ? QStringLiteral("Hide Info") : QStringLiteral("Show Info");
        // Each look-up builds the menu anew: the item is looked up last.
        EXPECT_FALSE(menuAction(one, QStringLiteral("Result"), open ? QStringLiteral("Show Info") : QStringLiteral("Hide Info")));
        QAction* item = menuAction(one, QStringLiteral("Result"), name);
        ASSERT_TRUE(item) << "no " << name.toStdString() << " with the drawer " << (open ? "open" : "closed");
        ASSERT_TRUE(item->isEnabled());
        // The toolbar's Info item opens or closes the drawer.
        drawer->toolBarInfoAction();
        ASSERT_NE(drawer->isOpen(), open);
    }
}

TEST_F(ResultWindowMenusTest, CopyAndSelectAllActOnTheRowsOfTheListWithTheFocus)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two));
    activate(two);
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {}));
    QAction* copy = menuAction(two, QStringLiteral("Edit"), QStringLiteral("Copy"));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isEnabled()) << "nothing is selected";
    ASSERT_NO_FATAL_FAILURE(selectRows(two, {0, 1}));
    copy = menuAction(two, QStringLiteral("Edit"), QStringLiteral("Copy"));
    ASSERT_TRUE(copy && copy->isEnabled());
    copy->trigger();
    QBZTResultList* list = two->panel().resultList();
    const QStringList paths{list->itemAtRow(0)->path(), list->itemAtRow(1)->path()};
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text().split('\n'), paths);
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls().value(0).toLocalFile(), paths.value(0));

    QAction* all = menuAction(two, QStringLiteral("Edit"), QStringLiteral("Select All"));
    ASSERT_TRUE(all && all->isEnabled());
    all->trigger();
    EXPECT_EQ(list->selectionCount(), list->model()->rowCount());
}

TEST_F(ResultWindowMenusTest, StrategyWizardAndCriteriaPanesServeTheSearchWindowFromAResultWindow)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    QBZTSearchWindow* search = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two, &search));
    QBZTSearchPanel* p = search->controller();
    ASSERT_FALSE(p->isStrategyVisible());

    // Criteria Panes, from a result window: one item per pane, ticked as the
    // search window shows it.
    activate(one);
    QStringList names, ticked, expected;
    for (const QVariant& v : p->criteriaViewsArray()) {
        const QVariantMap entry = v.toMap();
        if (QBZTCriteriaSuperview* pane = p->viewWithTag(entry.value(QStringLiteral("View Tag")).toInt())) {
            names << pane->name();
            if (entry.value(QStringLiteral("Is Installed")).toBool())
                expected << pane->name();
        }
    }
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_LT(expected.size(), names.size()) << "every pane is shown: nothing to tell ticked from not";
    for (const QString& name : names) {
        QAction* item = menuAction(one, QStringLiteral("Criteria Panes"), name);
        ASSERT_TRUE(item) << name.toStdString();
        EXPECT_TRUE(item->isEnabled()) << name.toStdString();
        if (item->isChecked())
            ticked << name;
    }
    EXPECT_EQ(ticked, expected);
    // A pane chosen there is shown in the search window, and ticked from then on.
    QString added;
    for (const QString& name : names)
        if (!expected.contains(name) && added.isEmpty())
            added = name;
    QAction* choose = menuAction(one, QStringLiteral("Criteria Panes"), added);
    ASSERT_TRUE(choose);
    choose->trigger();
    QAction* again = menuAction(one, QStringLiteral("Criteria Panes"), added);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isChecked()) << added.toStdString();

    // Window > Strategy Wizard and Help > Strategy Wizard, from a result
    // window: the search window comes to the front with its wizard.
    for (const char* menu : {"Window", "Help"}) {
        SCOPED_TRACE(menu);
        activate(two);
        QAction* wizard = menuAction(two, QString::fromLatin1(menu), QStringLiteral("Strategy Wizard"));
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(wizard->isEnabled());
        wizard->trigger();
        EXPECT_TRUE(ferrow::test::waitUntil([&] { return p->isStrategyVisible(); }, 3000));
        EXPECT_TRUE(ferrow::test::waitUntil([&] { return QApplication::activeWindow() == search; }, 3000));
        p->closeStrategyAction();
        ASSERT_TRUE(ferrow::test::waitUntil([&] { return !p->isStrategyVisible(); }, 3000));
    }
}

TEST_F(ResultWindowMenusTest, PreviewInTheDrawerTurnsTheDrawersPreviewOnAndOff)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two));
    activate(one);
    one->resultViews()->switchViewAction(1);
    ASSERT_FALSE(one->resultViews()->showsBrowser());
    QBZTResultDrawer* drawer = one->resultDrawer();
    ASSERT_TRUE(drawer && two->resultDrawer());
    // Twice: from the preference's first state to the other and back.
    for (int round = 0; round < 2; ++round) {
        const bool shown = drawer->isShowPreview();
        QAction* item = menuAction(one, QStringLiteral("View"), QStringLiteral("Preview in the Drawer"));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        EXPECT_EQ(item->isChecked(), shown);
        item->trigger();
        EXPECT_TRUE(ferrow::test::waitUntil([&] { return drawer->isShowPreview() != shown; }, 2000));
        EXPECT_TRUE(ferrow::test::waitUntil([&] { return two->resultDrawer()->isShowPreview() != shown; }, 2000))
            << "every result window follows";
        auto* box = one->drawerView()->findChild<QCheckBox*>(QStringLiteral("previewCheck"));
        ASSERT_TRUE(box);
        EXPECT_TRUE(ferrow::test::waitUntil([&] { return box->isChecked() != shown; }, 2000)) << "the drawer's box follows";
        EXPECT_FALSE(one->resultViews()->showsBrowser()) << "the list stays";
        if (!shown)
            EXPECT_TRUE(drawer->isOpen()) << "the preview is turned on where it can be seen";
    }
}

namespace {

QVariantMap savedBasketRecord(int id, const QString& name)
{
    return {{"Basket id", id},
            {"Criteria", QVariantMap{{"basketName", name}, {"loadAlways", false}, {"isName", true}}},
            {"Columns", QVariantList{}},
            {"Description Data", QBZTBasketCntrl::descriptionDataWithText(name)}};
}

QStringList titlesOf(QMenu* menu)
{
    QStringList out;
    if (menu) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
    }
    return out;
}

} // namespace

// The Basket menu of the bar lists the saved baskets of the window in front:
// those not shown to make active, those shown to remove, the saved ones to
// modify and delete; choosing one acts on that window's column.
TEST_F(ResultWindowMenusTest, TheBasketMenuListsTheSavedBasketsOfTheWindowInFront)
{
    QBZTResultWindow* one = nullptr;
    QBZTResultWindow* two = nullptr;
    QBZTSearchWindow* search = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoResultWindows(&one, &two, &search));
    QBZTBasketCntrl::ensureBuiltInBaskets();
    QVariantMap baskets = resultprefs::dictionary("Baskets");
    baskets.insert("Four", savedBasketRecord(4, "Four"));
    baskets.insert("Nine", savedBasketRecord(9, "Nine"));
    resultprefs::setObject(baskets, "Baskets");
    auto* column = dynamic_cast<QBZTBasketCntrl*>(two->panel().basketCntrl());
    ASSERT_TRUE(column);
    ASSERT_TRUE(ferrow::test::waitUntil([&] { return column->jobDidTerminate(); }, 20000));

    activate(two);
    QAction* makeActive = menuAction(two, QStringLiteral("Basket"), QStringLiteral("Make Active"));
    ASSERT_TRUE(makeActive && makeActive->menu());
    // The saved baskets not shown, by id (the built-in ones first when hidden).
    const QStringList active = titlesOf(makeActive->menu());
    ASSERT_GE(active.size(), 2);
    EXPECT_EQ(active.mid(active.size() - 2), (QStringList{"Four", "Nine"}));
    EXPECT_EQ(active.size() - 2, int(column->basketWithId(1) == nullptr) + int(column->basketWithId(2) == nullptr));
    QAction* modify = menuAction(two, QStringLiteral("Basket"), QStringLiteral("Modify"));
    ASSERT_TRUE(modify && modify->menu());
    EXPECT_EQ(titlesOf(modify->menu()), (QStringList{"Four", "Nine"}));
    QAction* del = menuAction(two, QStringLiteral("Basket"), QStringLiteral("Delete"));
    ASSERT_TRUE(del && del->menu());
    EXPECT_EQ(titlesOf(del->menu()), (QStringList{"Four", "Nine"}));

    // Make Active > Four shows the basket in the window in front only.
    makeActive = menuAction(two, QStringLiteral("Basket"), QStringLiteral("Make Active"));
    ASSERT_TRUE(makeActive && makeActive->menu());
    titlesOf(makeActive->menu());
    QAction* four = nullptr;
    for (QAction* a : makeActive->menu()->actions())
        if (a->text() == "Four")
            four = a;
    ASSERT_TRUE(four && four->isEnabled());
    four->trigger();
    ASSERT_TRUE(ferrow::test::waitUntil([&] { return column->basketWithId(4) != nullptr; }, 5000));
    auto* other = dynamic_cast<QBZTBasketCntrl*>(one->panel().basketCntrl());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->basketWithId(4), nullptr);
    ASSERT_TRUE(ferrow::test::waitUntil([&] { return column->jobDidTerminate(); }, 20000));

    // Now it is listed to remove and no more to make active.
    makeActive = menuAction(two, QStringLiteral("Basket"), QStringLiteral("Make Active"));
    ASSERT_TRUE(makeActive && makeActive->menu());
    EXPECT_FALSE(titlesOf(makeActive->menu()).contains("Four"));
    QAction* remove = menuAction(two, QStringLiteral("Basket"), QStringLiteral("Remove"));
    ASSERT_TRUE(remove && remove->menu());
    EXPECT_EQ(titlesOf(remove->menu()), QStringList{"Four"});
    ASSERT_TRUE(remove->menu()->actions().value(0) && remove->menu()->actions().value(0)->isEnabled());
    remove->menu()->actions().value(0)->trigger();
    EXPECT_TRUE(ferrow::test::waitUntil([&] { return column->basketWithId(4) == nullptr; }, 5000));

    // With the search window in front the lists are gone.
    activate(search);
    makeActive = menuAction(search, QStringLiteral("Basket"), QStringLiteral("Make Active"));
    ASSERT_TRUE(makeActive);
    EXPECT_FALSE(makeActive->menu());
    EXPECT_FALSE(makeActive->isEnabled());
}
