// The smart basket's row: items pruned of removed items, values, icons,
// option-click, renaming the saved record, menu tags; and the title field of
// a saved basket's row in a real result window.
#include "../baskets/BasketsSupport.h"
#include "SmartSupport.h"

#include "baskets/QBZTSmartBasket.h"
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
    const FoundItemList items = makeItems(tree, {{"a", 1, -1, "1234"}, {"b", 1, -1, "12"}, {"c", 0, -1, "1"}});
    QBZTSmartBasket basket({{"basketName", "Mine"}, {"ToolTip", "tip"}}, 5);
    EXPECT_EQ(basket.title(), "Mine");
    EXPECT_EQ(basket.toolTip(), "tip");
    EXPECT_FALSE(basket.criteriaDict().contains("ToolTip"));
    EXPECT_EQ(basket.basketIdString(), "5");
    EXPECT_FALSE(basket.items().has_value());
    EXPECT_EQ(basket.iconName(), QBZTSmartBasket::kIconEmpty);

    basket.setItems(items);
    basket.setFoundSize(7);
    EXPECT_EQ(basket.foundCount(), 3);
    EXPECT_EQ(basket.iconName(), QBZTSmartBasket::kIconFull);
    // Trashed: the found values go down, the trashed ones up; the item is
    // pruned at the next read.
    items[0]->itemWillRemoveWithFlag();
    basket.removeFoundItem(items[0], true);
    EXPECT_EQ(basket.foundCount(), 2);
    EXPECT_EQ(basket.foundSize(), 3u);
    EXPECT_EQ(basket.trashedCount(), 1);
    EXPECT_EQ(basket.trashedSize(), 4u);
    EXPECT_EQ(namesOf(*basket.items()), QStringList({"b", "c"}));
    EXPECT_EQ(basket.numberOfItems(), 2);

    // The default load veils the row with the disabled icon; an empty state
    // that did not flip keeps it.
    QBZTSmartBasket veiled({{"basketName", "An item of each duplicate group"}}, -2);
    veiled.loadDefaultJobDidStart();
    EXPECT_EQ(veiled.iconName(), QBZTSmartBasket::kIconDisabled);
    veiled.setItems(FoundItemList{});
    veiled.loadDefaultJobDidEnd();
    EXPECT_EQ(veiled.iconName(), QBZTSmartBasket::kIconDisabled);
}

TEST(SmartBasketRow, ClicksAndMenus)
{
    TempTree tree;
    QBZTSmartBasket basket({{"basketName", "Mine"}}, 3);
    basket.setItems(makeItems(tree, {{"a"}}));
    // Busy column: refused with a beep, one message.
    EXPECT_FALSE(basket.clickOnRow(false, true));
    EXPECT_FALSE(basket.clickOnRow(false, true));
    EXPECT_EQ(basket.beepCount(), 2);
    // Option-click: selected, items to be computed again, 0 items of size 0.
    EXPECT_TRUE(basket.clickOnRow(true, false));
    EXPECT_TRUE(basket.isKey());
    EXPECT_FALSE(basket.items().has_value());
    EXPECT_EQ(basket.foundCount(), 0);
    EXPECT_EQ(basket.foundSize(), 0u);
    // Option-click on the selected basket changes nothing.
    basket.setItems(makeItems(tree, {{"b"}}));
    EXPECT_FALSE(basket.clickOnRow(true, false));
    EXPECT_TRUE(basket.items().has_value());

    struct Case {
        int id, tag;
        bool enabled;
    };
    const Case cases[] = {{-2, 1, false}, {-2, 2, false}, {-1, 3, false}, {1, 1, false}, {2, 3, false},
                          {3, 1, true},   {3, 2, true},   {7, 3, true},   {-2, 4, true}};
    for (const Case& c : cases) {
        QBZTSmartBasket b({{"basketName", "x"}}, c.id);
        EXPECT_EQ(b.validateMenuItem(c.tag), c.enabled) << c.id << " tag " << c.tag;
    }
    EXPECT_EQ(QBZTSmartBasket({}, -2).basketIdString(), "-2");
}

TEST(SmartBasketRow, RenamingMovesTheSavedRecord)
{
    Preferences prefs;
    Presenter presenter;
    resultprefs::setObject(QVariantMap{{"Old", savedRecord(3, "Old")}, {"Other", savedRecord(4, "Other")}}, "Baskets");
    QBZTSmartBasket basket({{"basketName", "Old"}}, 3);
    // The default pair and the built-in records open nothing.
    for (int id : {-2, -1, 1, 2}) {
        QBZTSmartBasket builtIn({{"basketName", "x"}}, id);
        EXPECT_FALSE(builtIn.doubleClickOnTitle(false)) << id;
    }
    EXPECT_FALSE(basket.doubleClickOnTitle(true));   // busy column
    ASSERT_TRUE(basket.doubleClickOnTitle(false));

    // A taken name: the error, nothing stored, the field stays open.
    EXPECT_EQ(basket.titleAction("Other"), SmartBasketRename::NameTaken);
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_TRUE(basket.fieldIsOpen());
    EXPECT_TRUE(resultprefs::dictionary("Baskets").contains("Old"));

    EXPECT_EQ(basket.titleAction("New"), SmartBasketRename::Renamed);
    EXPECT_FALSE(basket.fieldIsOpen());
    EXPECT_EQ(basket.title(), "New");
    // Saved: read back from the file.
    prefs.prefs().reloadDefaults();
    const QVariantMap baskets = resultprefs::dictionary("Baskets");
    EXPECT_FALSE(baskets.contains("Old"));
    EXPECT_EQ(baskets.value("New").toMap().value("Basket id").toInt(), 3);
    EXPECT_EQ(baskets.value("New").toMap().value("Criteria").toMap().value("basketName").toString(), "New");

    // Empty or unchanged text: editing ends, nothing stored.
    ASSERT_TRUE(basket.doubleClickOnTitle(false));
    EXPECT_EQ(basket.titleAction(""), SmartBasketRename::Unchanged);
    EXPECT_FALSE(basket.fieldIsOpen());
}

TEST(SmartBasketRow, TheTitleFieldOfASavedBasketInAResultWindow)
{
    InstallSmartBasketSearch();
    Preferences prefs;
    resultprefs::setObject(QVariantMap{{"Mine", savedRecord(3, "Mine")}}, "Baskets");
    resultprefs::setObject(3, "Last Basket id");
    TempTree tree;
    Search search(twoFolders(tree));
    Window w(search.result);
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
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
    QTest::mouseDClick(pairRow, Qt::LeftButton, {}, pairRow->titleRect().center());
    EXPECT_EQ(pairRow->titleField(), nullptr);

    QBZTBasketRow* row = w.column->rowAt(mine);
    QTest::mouseDClick(row, Qt::LeftButton, {}, row->titleRect().center());
    ASSERT_NE(row->titleField(), nullptr);
    row->titleField()->setText("Renamed");
    row->titleAction();
    EXPECT_EQ(row->titleField(), nullptr);
    EXPECT_EQ(c.controllerAtIndex(mine)->title(), "Renamed");
    EXPECT_TRUE(resultprefs::dictionary("Baskets").contains("Renamed"));
}
