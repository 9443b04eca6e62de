// The Finder-label sheet: the picker's choosing and hovering, the sheet's
// Continue button and its answer, and the label written to the Finder
// information.
#include "ActionsSupport.h"

#include "actions/QBColorLabelPanel.h"
#include "actions/ui/QBColorLabelSheet.h"
#include "foundation/FinderLabels.h"
#include "platform/FinderInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// Fixture with three files in separate folders, one of them flagged, and an observer that collects
// the notifications meant for `owner`. The same `owner` is given to the panel as window and
// delegate, so its id ties the panel's posts to `posted`.
class ColorLabelSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildSystemLabelTable();
        t.file("l/1/a.txt", "aa");
        t.file("l/2/b.txt", "bb");
        t.file("l/3/c.txt", "ccc");
        items = itemsOfFiles({t.at("l")});
        ASSERT_EQ(items.size(), 3u);
        // One flagged item out of three lets a test tell option 2, which counts 1, from the
        // starting count of 3.
        items[0]->setUserFlag();
        token = NotificationCenter::local().addObserver(&owner, "continueToAssigLabel", ObjectRegistry::idString(&owner),
                                                        [this](const Notification& n) { posted << n.userInfo; });
    }
    void show()
    {
        panel.showPanelWithDict({{"window", QVariant::fromValue<QObject*>(&owner)},
                                 {"delegate", QVariant::fromValue<QObject*>(&owner)},
                                 {"info", "Label the selected items"},
                                 {"items", QVariant::fromValue(items)}});
    }

    TempTree t;
    FoundItemList items;
    QObject owner;
    NotificationCenter::Token token;
    QList<QVariantMap> posted;
    // Declared last and so destroyed first, while the owner and the items it was shown with still
    // exist.
    QBColorLabelPanel panel;
};

} // namespace

TEST_F(ColorLabelSheet, TheOrderTablesAreTheFindersAndKeysAreTwiceTheNumbers)
{
    // The index is the cell's position in the picker, the value its label number. Cell 1 holds
    // label 7, whose key is 14, so the key sits in bits 1 to 3 with bit 0 clear.
    EXPECT_EQ(QBColorLabelView::labelMap, (std::array<int, 7>{6, 7, 5, 2, 4, 3, 1}));
    EXPECT_EQ(QBColorLabelView::keyMap, (std::array<int, 7>{12, 14, 10, 4, 8, 6, 2}));
    for (size_t c = 0; c < 7; ++c)
        EXPECT_EQ(QBColorLabelView::keyMap[c], 2 * QBColorLabelView::labelMap[c]);
}

TEST_F(ColorLabelSheet, ContinueStartsDisabledFollowsTheChoiceAndPostsTheLabelAndOption)
{
    show();
    EXPECT_FALSE(panel.continueEnabled());
    EXPECT_EQ(panel.countText(), "3");
    QBColorLabelView* view = panel.labelView();
    EXPECT_EQ(view->chosenLabel(), -1);

    // Choosing works as a toggle: the first call chooses 6, a second with the same number goes
    // back to -1 and takes Continue away. The third call below is needed so that there is
    // something to post.
    view->labelAction(6);  // red
    EXPECT_TRUE(panel.continueEnabled());
    EXPECT_EQ(view->labelFld(), QBColorLabelView::quotedName(6));
    view->labelAction(6);  // again: unchosen
    EXPECT_FALSE(panel.continueEnabled());
    EXPECT_EQ(view->chosenLabel(), -1);

    view->labelAction(6);
    panel.optionsMtxAction(2);
    EXPECT_EQ(panel.countText(), "1");
    panel.performAction(1);
    // The post is read without waiting, so performAction has to deliver it before it returns. The
    // whole map is compared, which also rules out extra keys.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0], (QVariantMap{{"label", 6}, {"option", 2}}));

    // Each show starts over: nothing chosen, Continue off.
    show();
    EXPECT_FALSE(panel.continueEnabled());
    EXPECT_EQ(panel.labelView()->chosenLabel(), -1);
    EXPECT_TRUE(panel.labelView()->labelFld().isEmpty());
    // "none" is label 0.
    panel.labelView()->labelAction(0);
    // Label 0 is a real choice, and -1 stands for nothing chosen. A test for zero in place of -1
    // would leave Continue off here.
    EXPECT_TRUE(panel.continueEnabled());
    panel.performAction(1);
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].value("label").toInt(), 0);

    // Cancel posts the cancel alone, whatever was chosen.
    show();
    panel.labelView()->labelAction(7);
    panel.performAction(0);
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted[2], (QVariantMap{{"cancel", true}}));
}

TEST_F(ColorLabelSheet, HoverShowsTheNameAndLeavingShowsTheChosenOneAfterTheTimer)
{
    show();
    QBColorLabelView* view = panel.labelView();
    // Kept for comparison before the mouse enters. Cell 1 is the orange one, since labelMap[1] is
    // 7, the label whose name the hover shows.
    const QImage plainOrange = view->cellImage(1);
    view->mouseEntered(QBColorLabelView::orangeTrackRectTag);
    EXPECT_TRUE(view->isInsideCell());
    EXPECT_EQ(view->labelFld(), QBColorLabelView::quotedName(7));
    EXPECT_NE(view->cellImage(1), plainOrange);
    view->mouseExited(QBColorLabelView::orangeTrackRectTag);
    EXPECT_EQ(view->cellImage(1), plainOrange);
    // Leaving restores the picture at once, but the text waits 200 ms, so that moving from one
    // cell to the next does not flash the chosen name in between.
    EXPECT_TRUE(view->rolloverTimer().isActive());
    EXPECT_EQ(view->rolloverTimer().interval(), 200);
    ASSERT_TRUE(waitUntil([&] { return !view->rolloverTimer().isActive(); }, 2000));
    EXPECT_TRUE(view->labelFld().isEmpty());

    view->labelAction(5);  // yellow chosen
    view->mouseEntered(QBColorLabelView::greyTrackRectTag);
    EXPECT_EQ(view->labelFld(), QBColorLabelView::quotedName(1));
    view->mouseExited(QBColorLabelView::greyTrackRectTag);
    // Back inside before the timer: it leaves the text alone.
    view->mouseEntered(QBColorLabelView::blueTrackRectTag);
    // Calls the timer's handler by hand while the mouse is in the blue cell, so the case does not
    // depend on timing.
    view->updateRolloverTimer();
    EXPECT_EQ(view->labelFld(), QBColorLabelView::quotedName(4));
    view->mouseExited(QBColorLabelView::blueTrackRectTag);
    ASSERT_TRUE(waitUntil([&] { return !view->rolloverTimer().isActive(); }, 2000));
    // The text falls back to the chosen label 5, looked up here by its key, 2 * 5 = 10.
    EXPECT_EQ(view->labelFld(), "\"" + SystemLabelNameWithKey(10).value_or(QString()) + "\"");
    // Hovering the "none" button with a label chosen empties the text.
    view->mouseEntered(QBColorLabelView::noneTrackRectTag);
    EXPECT_TRUE(view->labelFld().isEmpty());
    // An unknown area is not a label.
    EXPECT_TRUE(view->currCellRect(3).isNull());
    EXPECT_EQ(view->chosenTag(), -1);
}

TEST_F(ColorLabelSheet, TheLabelKeyIsWrittenUnderTheMaskAndTheOtherFlagsStay)
{
    const QString path = items[0]->path();
    FinderInfo fi;
    // 0x000C is key 12, label 6. The bits 0x4000 and 0x0100 lie outside the mask 0x0E and have to
    // survive each write below.
    fi.setFinderFlags(0x4000 | 0x0100 | 0x000C);
    ASSERT_EQ(writeFinderInfo(path, fi), kNoErr);
    if (!supportsUserAttributes(path))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";

    // The order matters, as each write starts from the key before it: 7 sets all three mask bits
    // (14), so writing 0 next shows that old bits are cleared and not merely combined with the new
    // ones.
    for (int label : {7, 0, 6, 1}) {
        EXPECT_TRUE(QBColorLabelPanel::writeFinderLabel({items[0]}, label).isEmpty());
        FinderInfo back;
        ASSERT_EQ(readFinderInfo(path, back), kNoErr);
        EXPECT_EQ(back.labelKey(), (label * 2) & 0x0E) << label;
        EXPECT_EQ(back.finderFlags() & ~0x0E, 0x4100) << label;
        EXPECT_EQ(items[0]->systemLabel(), label * 2);
    }
    // A label number out of range and a vanished item are reported; nothing
    // is written.
    EXPECT_EQ(QBColorLabelPanel::writeFinderLabel({items[0]}, 8).size(), 1);
    // Label 3 is in range, so the one reported problem can come from the removed file alone.
    ASSERT_TRUE(QFile::remove(items[1]->path()));
    EXPECT_EQ(QBColorLabelPanel::writeFinderLabel({items[1]}, 3).size(), 1);
}

TEST_F(ColorLabelSheet, TheResultListsEntryPointShowsOneKeptSheetOnTheWindow)
{
    QMainWindow window;
    window.resize(600, 400);
    QBColorLabelSheet* sheet = QBColorLabelSheet::showForItems(items, &window, &owner, "Label 3 items");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // The button is found by its object name, so renaming it in the sheet breaks this lookup.
    auto* cont = sheet->findChild<QPushButton*>("continueBtn");
    ASSERT_TRUE(cont);
    EXPECT_FALSE(cont->isEnabled());
    sheet->panel()->labelView()->labelAction(2);
    EXPECT_TRUE(cont->isEnabled());
    cont->click();
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value("label").toInt(), 2);
    // The second call returns the same sheet object, reset: the label chosen before no longer
    // enables Continue.
    EXPECT_EQ(QBColorLabelSheet::showForItems(items, &window, &owner, "again"), sheet);
    EXPECT_FALSE(cont->isEnabled());
}
