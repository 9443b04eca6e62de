// The smart basket's row: items pruned of removed items, values, icons,
// option-click, renaming the saved record, menu tags; and the title field of
// a saved basket's row in a real result window.
#include "BasketsSupport.h"
#include "SmartSupport.h"

#include "baskets/SmartBasketRename.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "results/ResultPreferences.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;
using namespace ferrow::test::smart;

namespace {

// One entry of the "Baskets" preference. The name is kept twice, as the key the caller stores it
// under and as "basketName" in the criteria, so a rename has to change both. "whichItem" 1 asks
// for all but one item of each duplicate group.
QVariantMap savedRecord(int id, const QString& name)
{
    return {{"Basket id", id},
            {"Criteria", QVariantMap{{"basketName", name}, {"loadAlways", true}, {"isReportGroup", true},
                                     {"reportGroupStruct", QVariantMap{{"whichItem", 1}}}}},
            {"Columns", QVariantList{}}};
}

} // namespace

TEST(SmartBasketRow, ItemsValuesAndIcons)
{
    TempTree tree;
    // The contents are 4, 2 and 1 bytes long, 7 in all, which is the size given to the view below.
    const FoundItemList items = makeItems(tree, {{"a", 1, -1, "1234"}, {"b", 1, -1, "12"}, {"c", 0, -1, "1"}});
    QBZTSmartBasketController basket({{"basketName", "Mine"}, {"ToolTip", "tip"}}, QString());
    basket.initializeBasket();
    basket.setId(5);
    QBZTBasketSuperview* view = basket.basketView();
    ASSERT_TRUE(view);
    EXPECT_EQ(basket.title(), "Mine");
    EXPECT_EQ(view->toolTip(), "tip");
    // The tip is handed to the view and taken out of the criteria, so it is not part of what the
    // basket searches by.
    EXPECT_FALSE(basket.criteriaDict().contains("ToolTip"));
    EXPECT_EQ(basket.basketIdString(), "5");
    // No value means that no items were set yet; this differs from the empty list set further
    // down, though both show the empty icon.
    EXPECT_FALSE(basket.items().has_value());
    EXPECT_EQ(view->currentImageName(), "Empty_Smart_Basket.png");

    basket.setItems(items);
    view->setFoundSize(7);
    EXPECT_EQ(view->foundCount(), 3);
    EXPECT_EQ(view->currentImageName(), "Smart_Basket.png");
    // Trashed: the found values go down, the trashed ones up; the item is
    // pruned at the next read.
    items[0]->itemWillRemoveWithFlag();
    // Taking out "a" moves its 4 bytes: found goes from 3 items and 7 bytes to 2 and 3, trashed
    // from nothing to 1 and 4. The flag set just before is what lets the next read of the items
    // drop it.
    basket.removeFoundItem(items[0], true);
    EXPECT_EQ(view->foundCount(), 2);
    EXPECT_EQ(view->foundSize(), 3u);
    EXPECT_EQ(view->trashedCount(), 1);
    EXPECT_EQ(view->trashedSize(), 4u);
    EXPECT_EQ(namesOf(*basket.items()), QStringList({"b", "c"}));
    EXPECT_EQ(basket.numberOfItems(), 2);
    // Nothing left: the empty icon again.
    basket.setItems(FoundItemList{});
    EXPECT_EQ(view->currentImageName(), "Empty_Smart_Basket.png");

    // The default load veils the row with the disabled icon; a basket that
    // stays empty keeps it, one that gets items shows the full basket.
    QBZTSmartBasketController empty({{"basketName", "An item of each duplicate group"}}, QString());
    QBZTSmartBasketController filled({{"basketName", "All but one item of each duplicate group"}}, QString());
    for (QBZTSmartBasketController* b : {&empty, &filled}) {
        b->initializeBasket();
        b->basketView()->setLoadDefaultIsWorking(true);
        EXPECT_EQ(b->basketView()->currentImageName(), "Empty_Smart_Basket_Disabled.png");
    }
    // The items arrive while the veil is still on, and it is lifted only afterwards, so the last
    // icon is chosen with the result known.
    empty.setItems(FoundItemList{});
    filled.setItems(FoundItemList{items[1]});
    for (QBZTSmartBasketController* b : {&empty, &filled})
        b->basketView()->setLoadDefaultIsWorking(false);
    EXPECT_EQ(empty.basketView()->currentImageName(), "Empty_Smart_Basket_Disabled.png");
    EXPECT_EQ(filled.basketView()->currentImageName(), "Smart_Basket.png");
}

TEST(SmartBasketRow, MenuTagsAndRenamingOnlyForSavedBaskets)
{
    struct Case {
        int id, tag;
        bool enabled;
    };
    // Tags 1 to 3 act on a saved basket: they are off for the ids below 3 listed here and on for 3
    // and 7. Tag 4 needs no saved basket and is on even for -2.
    const Case cases[] = {{-2, 1, false}, {-2, 2, false}, {-1, 3, false}, {1, 1, false}, {2, 3, false},
                          {3, 1, true},   {3, 2, true},   {7, 3, true},   {-2, 4, true}};
    for (const Case& c : cases)
        EXPECT_EQ(SmartBasketMenuItemEnabled(c.id, c.tag), c.enabled) << c.id << " tag " << c.tag;
    for (int id : {-2, -1, 1, 2})
        EXPECT_FALSE(SmartBasketCanRename(id)) << id;
    EXPECT_TRUE(SmartBasketCanRename(3));
}

TEST(SmartBasketRow, RenamingMovesTheSavedRecord)
{
    Preferences prefs;
    Presenter presenter;
    // Two records, so that renaming one can collide with the other.
    resultprefs::setObject(QVariantMap{{"Old", savedRecord(3, "Old")}, {"Other", savedRecord(4, "Other")}}, "Baskets");
    // A taken name: the error naming it, nothing stored.
    EXPECT_EQ(RenameSmartBasketRecord("Old", "Other"), SmartBasketRename::NameTaken);
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_TRUE(resultprefs::dictionary("Baskets").contains("Old"));
    // An empty name and the same name both count as no change, while a source name without a
    // record is told apart as NoRecord.
    EXPECT_EQ(RenameSmartBasketRecord("Old", ""), SmartBasketRename::Unchanged);
    EXPECT_EQ(RenameSmartBasketRecord("Old", "Old"), SmartBasketRename::Unchanged);
    EXPECT_EQ(RenameSmartBasketRecord("Missing", "Fresh"), SmartBasketRename::NoRecord);

    EXPECT_EQ(RenameSmartBasketRecord("Old", "New"), SmartBasketRename::Renamed);
    // Saved: read back from the file.
    prefs.prefs().reloadDefaults();
    const QVariantMap baskets = resultprefs::dictionary("Baskets");
    EXPECT_FALSE(baskets.contains("Old"));
    // The id stays 3 while key and "basketName" change: the record is moved, not made anew.
    EXPECT_EQ(baskets.value("New").toMap().value("Basket id").toInt(), 3);
    EXPECT_EQ(baskets.value("New").toMap().value("Criteria").toMap().value("basketName").toString(), "New");
}

TEST(SmartBasketRow, TheTitleFieldOfASavedBasketInAResultWindow)
{
    InstallSmartBasketSearch();
    Preferences prefs;
    // The record must be stored before the window is built, since the window makes its saved
    // baskets from it while loading.
    resultprefs::setObject(QVariantMap{{"Mine", savedRecord(3, "Mine")}}, "Baskets");
    resultprefs::setObject(3, "Last Basket id");
    TempTree tree;
    Search search(twoFolders(tree));
    Window w(search.result);
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    // The rows are found by id, as their positions are not fixed: 3 is the saved basket, -1 one of
    // the default pair. The assertions below stop the test before a -1 could be used as an index.
    int mine = -1, pair = -1;
    for (int i = 0; i < c.basketsCount(); ++i) {
        if (c.controllerAtIndex(i)->basketId() == 3)
            mine = i;
        if (c.controllerAtIndex(i)->basketId() == -1)
            pair = i;
    }
    ASSERT_GE(mine, 0);
    ASSERT_GE(pair, 0);
    EXPECT_EQ(c.smartItemsAtIndex(mine).value_or(FoundItemList()).size(), 4u);

    w.window->show();
    QBZTBasketRow* pairRow = w.column->rowAt(pair);
    // A double-click on the title opens no field for id -1, in line with SmartBasketCanRename; the
    // same click on id 3 below does.
    QTest::mouseDClick(pairRow, Qt::LeftButton, {}, pairRow->titleRect().center());
    EXPECT_EQ(pairRow->titleField(), nullptr);

    QBZTBasketRow* row = w.column->rowAt(mine);
    QTest::mouseDClick(row, Qt::LeftButton, {}, row->titleRect().center());
    ASSERT_NE(row->titleField(), nullptr);
    row->titleField()->setText("Renamed");
    // Committing the text closes the field, retitles the basket and moves its saved record in one
    // go.
    row->titleAction();
    EXPECT_EQ(row->titleField(), nullptr);
    EXPECT_EQ(c.controllerAtIndex(mine)->title(), "Renamed");
    EXPECT_TRUE(resultprefs::dictionary("Baskets").contains("Renamed"));

    // Option-click: the items are chosen again when the basket is shown.
    const FoundItemList all = w.window->panel().foundItemsController()->allItems();
    // The list is cut to one item first, so a count of 4 can only come from a new search.
    c.setSmartBasketItems(FoundItemList{all.front()}, mine);
    QTest::mouseClick(row, Qt::LeftButton, Qt::AltModifier, row->titleRect().center());
    // The search ends some time after the click, so the test waits for the selection, the end of
    // the job and the full list together.
    ASSERT_TRUE(waitUntil([&] {
        return c.currSelected() == mine && c.jobDidTerminate()
            && c.smartItemsAtIndex(mine).value_or(FoundItemList()).size() == 4u;
    }));
}
