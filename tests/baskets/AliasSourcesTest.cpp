// The replace-by-alias window over a real basket column: the baskets it
// offers as sources of masters and the masters they give.
#include "BasketsSupport.h"

#include "actions/QBAliasWindow.h"
#include "actions/QBZTMovePanel.h"

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;

// Selects A's label basket, passes the same request first to QBAliasSources and then to the alias
// window, and checks that A is missing from both while B supplies the masters.
TEST(AliasSources, TheSelectedBasketIsNeverOfferedAndTheOtherLocationGivesTheMasters)
{
    Presenter alerts;
    TwoFolderWindow w;
    ASSERT_TRUE(w.search.heard);
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    QBZTFoundItemsController* found = w.window->panel().foundItemsController();
    ASSERT_TRUE(found);
    // The label basket of folder A is selected.
    c.basketSelectionDidChanged(c.controllerAtIndex(1)->basketView()->idString());
    ASSERT_EQ(c.currSelected(), 1);

    // Only items still sharing a group with another item can be replaced by an alias. The slash
    // after A's path keeps out a sibling folder whose name merely starts the same way.
    FoundItemList inA;
    for (const FoundItemPtr& f : found->allItems())
        if (f->path().startsWith(w.tree.at("A") + "/") && f->itemsInGroup() > 1)
            inA.push_back(f);
    ASSERT_EQ(inA.size(), 3u);  // one.txt, two.txt, sub/two.txt
    const QVariantMap request{{"isTrash", true},
                              {"basketCntrl", QVariant::fromValue<QObject*>(&c)},
                              {"foundItemsCntrl", QVariant::fromValue<QObject*>(found)},
                              {"itemsToSubstitute", QVariant::fromValue(inA)},
                              {"updateAliasLists", true}};
    const auto sources = QBAliasSources::fromRequest(request);
    EXPECT_FALSE(sources->isSelectedAllItemsBasket());
    // The count covers the whole all-items basket, not just the three items to substitute.
    EXPECT_EQ(sources->allItemsBasketCount(), 7);
    QStringList titles;
    for (const AliasBasket& b : sources->candidateBaskets())
        titles << b.title;
    EXPECT_FALSE(titles.contains("A")) << titles.join(", ").toStdString();
    ASSERT_TRUE(titles.contains("B")) << titles.join(", ").toStdString();

    QBZTMovePanel panel;
    QBAliasWindow window(&panel);
    window.segmentAction(0);
    ASSERT_TRUE(window.showWindowWithDictionary(request));
    // The condition itself calls updateProgressStatus on each poll, and the rows are read only
    // once gathering has ended.
    ASSERT_TRUE(waitUntil([&] { window.updateProgressStatus(); return !window.isGathering(); }, 10000));
    ASSERT_TRUE(window.basketRoot());
    // Borrowed from a row that the window's tree owns, so it is valid only while that tree stands;
    // it remains null if no row carries B's id.
    const AliasRow* b = nullptr;
    for (const AliasRowPtr& r : window.basketRoot()->children) {
        EXPECT_NE(r->id, c.controllerAtIndex(1)->basketIdString());
        if (r->id == c.controllerAtIndex(2)->basketIdString())
            b = r.get();
    }
    ASSERT_TRUE(b);
    // B holds one kept member of each of the two groups that lose items.
    ASSERT_EQ(b->masters.size(), 2u);
    // The size check alone would also accept masters taken from A.
    for (const FoundItemPtr& m : b->masters)
        EXPECT_TRUE(m->path().startsWith(w.tree.at("B") + "/")) << m->path().toStdString();
}
