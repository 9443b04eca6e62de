// The smart-basket search behind a real result window's basket column: after
// a duplicates search over two folders, the default pair splits every group
// into the copy to keep and the copies to trash.
#include "BasketsSupport.h"

#include "baskets/QBZTSmartBasketSelection.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTest>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;

TEST(SmartBasketWindow, TheDefaultPairOfARealResultIsChosenByTheSearch)
{
    InstallSmartBasketSearch();
    TwoFolderWindow w;
    ASSERT_TRUE(w.search.heard);
    ASSERT_TRUE(w.column);
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    ASSERT_EQ(c.basketsCount(), 5);
    ASSERT_EQ(c.controllerAtIndex(4)->basketId(), -1);
    const FoundItemList all = w.window->panel().foundItemsController()->allItems();
    const FoundItemList one = c.smartItemsAtIndex(3).value_or(FoundItemList());
    const FoundItemList rest = c.smartItemsAtIndex(4).value_or(FoundItemList());
    EXPECT_EQ(one.size(), 3u);
    EXPECT_EQ(rest.size(), 4u);
    EXPECT_EQ(c.itemsCountForBasketAtIndex(4), 4);

    // Every grouped item is in exactly one of the two; each group keeps one
    // copy out of "all but one"; the items know their basket.
    QMap<qint32, int> kept, removed;
    for (const FoundItemPtr& i : one) {
        ++kept[i->groupCount()];
        EXPECT_TRUE(i->baskets().contains(c.controllerAtIndex(3)));
        EXPECT_TRUE(std::find(rest.begin(), rest.end(), i) == rest.end());
    }
    for (const FoundItemPtr& i : rest) {
        ++removed[i->groupCount()];
        EXPECT_TRUE(i->baskets().contains(c.controllerAtIndex(4)));
    }
    QMap<qint32, int> sizes;
    for (const FoundItemPtr& i : all)
        ++sizes[i->groupCount()];
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        if (it.value() < 2)
            continue;
        SCOPED_TRACE(testing::Message() << "group " << it.key());
        EXPECT_EQ(kept.value(it.key()), 1);
        EXPECT_EQ(removed.value(it.key()), it.value() - 1);
    }
}

// A smart basket collected again after its criteria changed holds only what
// matches now, and the items it held before no longer name it: their
// baskets decide "not already in a basket" and which copy "all but one"
// keeps.
TEST(SmartBasketWindow, ABasketCollectedAgainForgetsTheItemsThatNoLongerMatch)
{
    InstallSmartBasketSearch();
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    auto nameContains = [](const QString& text) {
        return QVariantMap{{"basketName", "Named"},
                           {"isName", true},
                           {"nameStruct", QVariantMap{{"whichItem", 1}, {"string", text}}}};
    };
    const int id = 40;
    c.addSavedSmartBasket({{"Basket id", id},
                           {"Criteria", nameContains("two")},
                           {"Columns", QVariantList{}},
                           {"Description Data", QBZTBasketCntrl::descriptionDataWithText("Named")}},
                          true);
    QBZTBasketController* basket = c.basketWithId(id);
    ASSERT_TRUE(basket);
    auto collected = [&] {
        std::optional<FoundItemList> items;
        EXPECT_TRUE(waitUntil([&] {
            items = c.smartItemsAtIndex(int(c.baskets().indexOf(basket)));
            return items.has_value();
        }, 20000));
        return items.value_or(FoundItemList());
    };
    auto names = [](const FoundItemList& items) {
        QStringList out;
        for (const FoundItemPtr& i : items)
            out << i->name();
        out.sort();
        return out;
    };
    EXPECT_EQ(names(collected()), (QStringList{"two.txt", "two.txt", "two.txt"}));

    c.modifySmartBasket(nameContains("three"), QString(), {}, id, false);
    const FoundItemList now = collected();
    EXPECT_EQ(names(now), (QStringList{"three again.bin", "three.bin"}));
    for (const FoundItemPtr& i : w.window->panel().foundItemsController()->allItems()) {
        SCOPED_TRACE(i->path().toStdString());
        const bool listed = std::find(now.begin(), now.end(), i) != now.end();
        EXPECT_EQ(i->baskets().contains(basket), listed);
    }
}

// A creator row holding a list of codes compares each code of the list; a
// word is no code and selects nothing (never every item without a creator).
TEST(SmartBasketWindow, ACreatorListComparesEachCodeAndAWordSelectsNothing)
{
    InstallSmartBasketSearch();
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    const qsizetype all = w.window->panel().foundItemsController()->allItems().size();
    ASSERT_EQ(all, 7);
    const struct {
        const char* text;
        int which;   // 1 is, 2 is not
        qsizetype expected;
    } cases[] = {
        {"'ttxt','R*ch'", 1, 0},
        {"'ttxt','R*ch'", 2, 7},
        {"'ttxt'", 2, 7},
        {"Images", 1, 0},
        {"Images", 2, 0},
        {"'ttxt',Songs", 2, 0},
    };
    int id = 60;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.text << (k.which == 1 ? " is" : " is not"));
        c.addSavedSmartBasket({{"Basket id", ++id},
                               {"Criteria", QVariantMap{{"basketName", QStringLiteral("Creator %1").arg(id)},
                                                        {"isCreator", true},
                                                        {"creatorStruct", QVariantMap{{"whichItem", k.which},
                                                                                      {"string", k.text}}}}},
                               {"Columns", QVariantList{}},
                               {"Description Data", QBZTBasketCntrl::descriptionDataWithText("Creator")}},
                              true);
        QBZTBasketController* basket = c.basketWithId(id);
        ASSERT_TRUE(basket);
        std::optional<FoundItemList> items;
        ASSERT_TRUE(waitUntil([&] {
            items = c.smartItemsAtIndex(c.indexOfBasket(basket));
            return items.has_value() && c.jobDidTerminate();
        }, 20000));
        EXPECT_EQ(qsizetype(items->size()), k.expected);
        EXPECT_EQ(basket->basketView()->foundCount(), qint32(k.expected));
    }
}

// A click on a smart basket that the start-up load is still filling is
// refused with a beep (the basket would be collected twice at once); once
// filled, the click selects it.
TEST(SmartBasketWindow, AClickOnABasketTheStartUpLoadFillsIsRefused)
{
    InstallSmartBasketSearch();
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    w.window->show();
    QBZTBasketCntrl& c = w.baskets();
    const int index = c.addSavedSmartBasket({{"Basket id", 70},
                                             {"Criteria", QVariantMap{{"basketName", "Loading"},
                                                                      {"isName", true},
                                                                      {"nameStruct", QVariantMap{{"whichItem", 1},
                                                                                                 {"string", "two"}}}}},
                                             {"Columns", QVariantList{}},
                                             {"Description Data", QBZTBasketCntrl::descriptionDataWithText("x")}},
                                            false);
    ASSERT_GT(index, 0);
    QBZTBasketSuperview* view = c.controllerAtIndex(index)->basketView();
    const auto click = [&] {
        QBZTBasketRow* row = w.column->rowAt(index);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->hilightRect().center());
        QCoreApplication::processEvents();
    };
    c.loadDefaultDidStartForBaketAtIndex(index);
    const int beeps = view->beepCount();
    ASSERT_NO_FATAL_FAILURE(click());
    EXPECT_EQ(view->beepCount(), beeps + 1);
    EXPECT_FALSE(view->isKey());
    EXPECT_EQ(c.currSelected(), 0);

    c.loadDefaultDidEndForBaketAtIndex(index);
    ASSERT_NO_FATAL_FAILURE(click());
    EXPECT_TRUE(view->isKey());
    EXPECT_TRUE(waitUntil([&] { return c.currSelected() == index && c.jobDidTerminate(); }));
}
