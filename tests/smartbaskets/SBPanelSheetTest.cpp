// The sheet of the smart-basket panel: opened by a result window's basket
// column, a view over the panel controller.
#include "SBStandInPanes.h"
#include "TestSupport.h"

#include "../baskets/BasketsSupport.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"
#include "smartbaskets/ui/SBMultiPopUpControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::sb;

namespace {

// The presenter makes the sheet, so the tests have to look for it among the top-level widgets.
// Null means that no sheet is showing, which the waits below rely on.
QBZTSBPanelSheet* visibleSheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<QBZTSBPanelSheet*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// The sheet presenter is set statically and so is shared by all panel controllers. TearDown clears
// it, or later tests in the same program would open real sheets.
struct Sheet : ::testing::Test {
    baskets::Preferences prefs;
    baskets::Presenter alerts;
    StandInLoaders loaders;
    void SetUp() override { InstallSmartBasketPanelSheet(); }
    void TearDown() override { QBZTSBPanelCntrl::setSheetPresenter({}); }
};

TEST_F(Sheet, TheBasketColumnsRequestsOpenTheSheetOverTheirWindow)
{
    TempTree tree;
    baskets::Search search(baskets::twoFolders(tree));
    baskets::Window w(search.result);
    ASSERT_TRUE(w.loaded());
    w.window->show();
    QBZTBasketCntrl& column = w.baskets();

    // "New smart basket".
    ASSERT_TRUE(column.basketAction(-2));
    QBZTSBPanelSheet* sheet = nullptr;
    // The sheet need not be there when the action returns, so the test waits; the condition also
    // stores the pointer it finds.
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
    EXPECT_EQ(sheet->parentWidget(), w.window.get());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->nameField()->text(), "Smart Basket 1");
    EXPECT_EQ(sheet->createButton()->text(), "Create");
    EXPECT_TRUE(sheet->modifyInstallButton()->isHidden());

    // An unchecked cast, fetched once the sheet is open. Ticking a pane through this controller
    // changes the sheet's summary, which shows that both work on the same criteria.
    auto* panel = static_cast<QBZTSBPanelCntrl*>(column.smartWindowCntrl());
    pane(*panel->criteriaViewCntrl(), kSBMusicPane)->tick(28);
    EXPECT_EQ(sheet->summaryView()->toPlainText(), "Music\nSong name contains \"Love\".");
    // Typed keys are inserted into the text already there, so the default name is removed first.
    // Key clicks also send the signals of a user's edit, which setText() alone does not.
    sheet->nameField()->setText("");
    QTest::keyClicks(sheet->nameField(), "Love");
    sheet->createButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(QBZTBasketCntrl::savedBaskets().contains("Love"));
    // The id is read from the saved record, since the column looks baskets up by id and may take
    // the new one in only after the click has returned.
    const int id = QBZTBasketCntrl::savedBaskets().value("Love").toMap().value("Basket id").toInt();
    EXPECT_TRUE(waitUntil([&] { return column.basketWithId(id) != nullptr; }));

    // "Modify" of the new basket: the same sheet with the saved criteria.
    column.modifyAction("Love", QVariant());
    // Comparing pointers shows that the window reuses its one sheet, so the pointer found first
    // stays usable.
    ASSERT_TRUE(waitUntil([&] { return visibleSheet() == sheet; }));
    EXPECT_EQ(sheet->createButton()->text(), "Modify");
    EXPECT_EQ(sheet->nameField()->text(), "Love");
    EXPECT_TRUE(sheet->modifyInstallButton()->isHidden());   // installed in this window
    sheet->closeButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    // Closing without saving has to end the modifying state, or the next save could be taken for a
    // change to "Love".
    EXPECT_FALSE(panel->isModified());

    // The window goes while its sheet is open.
    ASSERT_TRUE(column.basketAction(-2));
    // The check is the end of the scope: the window is destroyed before the search and the
    // folders, and takes its visible child sheet with it.
    ASSERT_TRUE(waitUntil([&] { return visibleSheet() == sheet; }));
}

TEST_F(Sheet, EachBasketOpensTheSheetWithThePanesAtTheTop)
{
    TempTree tree;
    baskets::Search search(baskets::twoFolders(tree));
    baskets::Window w(search.result);
    ASSERT_TRUE(w.loaded());
    w.window->show();
    QBZTBasketCntrl& column = w.baskets();

    ASSERT_TRUE(column.basketAction(-2));
    QBZTSBPanelSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
    auto* scroll = sheet->findChild<QBZTSBasketScroll*>();
    ASSERT_TRUE(scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Panes taller than the view (as the real ones are); the user scrolls to the bottom.
    sheet->criteriaView()->setMinimumHeight(scroll->viewport()->height() + 400);
    // The scroll range follows the new height only once the layout has run. Without this wait the
    // maximum could still be 0, and the final check would pass without any scrolling.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "the panes fit: nothing to scroll";
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());
    sheet->closeButton()->click();
    ASSERT_FALSE(sheet->isVisible());

    // The next basket, new or modified, starts at the top again.
    ASSERT_TRUE(column.basketAction(-2));
    ASSERT_TRUE(waitUntil([&] { return visibleSheet() == sheet; }));
    // Lets pending layout and scroll events run first, so the value read is the one the user would
    // see.
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

TEST(MultiPopUp, ItemsCarryTicksTagsAndObjects)
{
    // An item is given as tag, title and enabled flag. The first also carries an object that
    // differs from its tag, the second has none and starts disabled.
    CriteriaControl::Item a{0, "Music", true};
    a.state = 1;
    a.representedObject = 4;
    CriteriaControl::Item b{3, "Docs", false};
    QToolButton* button = makeMultiSelectPopUp({a, b});
    MultiPopUpControl control(button);
    QList<CriteriaControl::Item> items = control.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].state, 1);
    EXPECT_EQ(items[0].representedObject.toInt(), 4);
    EXPECT_FALSE(items[1].enabled);
    // The button shows the titles of the ticked items, joined by commas; "Docs" is missing until
    // it is ticked.
    EXPECT_EQ(button->text(), "Music");
    control.setItemEnabled(3, true);
    control.setItemState(3, 1);
    EXPECT_EQ(button->text(), "Music, Docs");
    // A ticked item gives its object if it has one and its tag otherwise: "Music" has tag 0 but
    // gives 4, "Docs" gives its tag 3.
    EXPECT_EQ(QBZTSBCriteriaSuperview::multiplePopupValue(&control), (QVariantList{4, 3}));
    // The button was made without a parent, so the test has to delete it.
    delete button;
}

} // namespace
