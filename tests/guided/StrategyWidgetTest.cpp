/*
 * Checks that the wizard's widgets follow the controller behind them. A choice made in a pop-up,
 * list or table must reach the matching step object, and a change of step must show the right box
 * and hide the one before. Further tests cover the lifetime of the view, which ends with its
 * controller, and how the source widget of a drag is traced back to a location row.
 */
#include "StrategySupport.h"
#include "TestSupport.h"

#include "foundation/ui/KindTableView.h"
#include "guided/QBZTStrategyCntrl.h"
#include "guided/ui/QBZTStrategyView.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QMimeData>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace ferrow;
using namespace ferrow::test;

namespace {

class StrategyWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(720, 560);
        // Owned by window_, so the raw pointer is never deleted here.
        criteria_ = new QWidget(&window_);
        criteria_->setGeometry(0, 0, 720, 560);
        wizard_.reset(QBZTStrategyCntrl::initWithFrame(criteria_->rect(), {}, &window_));
        view_ = QBZTStrategyView::install(wizard_.get(), criteria_);
        window_.show();
        wizard_->showNewPanel();
        // Ends the opening slide at once, so the tests see final positions without waiting.
        wizard_->mainView()->finishAnimation();
    }
    QWidget window_;
    QWidget* criteria_ = nullptr;
    // Declared after window_ and so destroyed before it; the wizard was given a pointer to that
    // window.
    std::unique_ptr<QBZTStrategyCntrl> wizard_;
    QBZTStrategyView* view_ = nullptr;
};

TEST_F(StrategyWidgetTest, TheBoxesFollowTheirStepsAndForwardChoices)
{
    EXPECT_EQ(view_->geometry(), wizard_->view()->frame());
    QWidget* start = view_->stepWidget(0);
    ASSERT_TRUE(start->isVisible());
    EXPECT_FALSE(view_->stepWidget(1)->isVisible());
    auto* popup = start->findChild<TagComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    // The item of images, chosen as a person does.
    const int row = popup->findData(2);
    popup->setCurrentIndex(row);
    // setCurrentIndex() alone does not emit activated(), so the signal is sent by hand as a user's
    // choice would.
    emit popup->activated(row);
    wizard_->continueStrategy();
    EXPECT_EQ(wizard_->currentStepIndex(), 1);
    EXPECT_TRUE(view_->stepWidget(1)->isVisible());
    EXPECT_FALSE(start->isVisible());

    auto* imagePopup = view_->stepWidget(1)->findChild<TagComboBox*>("popup");
    const int listRow = imagePopup->findData(6);
    imagePopup->setCurrentIndex(listRow);
    emit imagePopup->activated(listRow);
    auto* list = view_->stepWidget(1)->findChild<QTableView*>("kindList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
    auto* image = static_cast<QBZTSMImage*>(wizard_->step(1));
    ASSERT_GT(list->model()->rowCount(), 1);
    // The table shows the step's own rows, so an index in one is valid in the other; the click on
    // row 1 below relies on that.
    EXPECT_EQ(list->model()->rowCount(), image->list()->rows().size());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(image->list()->selectedRows(), QList<int>{1});
    EXPECT_EQ(view_->stepWidget(1)->height(), image->view()->frame().height());
}

TEST_F(StrategyWidgetTest, LabelRowsTickThroughTheTable)
{
    StandInStrategyLocations locations;
    locations.list = {folderEntry("/data/A"), folderEntry("/data/B"), iTunesWithIPod()};
    wizard_->addLocationsController(&locations);
    wizard_->addView(11, true);
    auto* table = view_->stepWidget(11)->findChild<QTableView*>("locationRows");
    ASSERT_NE(table, nullptr);
    // Watches the model from here on and aborts the test if a signal or index breaks the rules of
    // item models.
    QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Two folders give one row each, and the iTunes entry with its iPod gives two, so row 3 is the
    // iPod.
    ASSERT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(table->model()->index(3, 1).data().toString(), "iPod");
    table->model()->setData(table->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    auto* label = static_cast<QBZTSMLabel*>(wizard_->step(11));
    EXPECT_TRUE(label->items().at(2).toMap().value("isChecked").toBool());
}

TEST_F(StrategyWidgetTest, TheViewGoesWithItsControllerAndTheWindowClosesWithoutItsSteps)
{
    // A location table, whose model reads its step whenever it is laid out.
    StandInStrategyLocations locations;
    locations.list = {folderEntry("/data/A")};
    wizard_->addLocationsController(&locations);
    wizard_->addView(11, true);
    // Turns null when the view is destroyed, which is how the test sees that resetting the wizard
    // took the view along.
    QPointer<QBZTStrategyView> view(view_);
    wizard_.reset();
    EXPECT_FALSE(view);
    // Hiding and closing the window lays out nothing of the steps gone.
    window_.hide();
    window_.close();
}

TEST_F(StrategyWidgetTest, DragsCountOnlyFromALocationRowOfTheSameWindow)
{
    QObject row;
    QWidget rowWidget(&window_);
    rowWidget.setProperty("locationRowView", QVariant::fromValue<QObject*>(&row));
    // The drag source is a child of the row widget, so the property has to be found on an
    // ancestor. Each child is declared after its parent and destroyed first, which keeps the
    // parent from deleting an object on the stack.
    QWidget tree(&rowWidget);
    QWidget* target = view_->stepWidget(12);
    EXPECT_EQ(LocationRowViewOfDrag(&tree, target), &row);
    // A top-level widget of its own: the same property is refused because source and target are in
    // different windows.
    QWidget elsewhere;
    QWidget otherTree(&elsewhere);
    otherTree.setProperty("locationRowView", QVariant::fromValue<QObject*>(&row));
    EXPECT_EQ(LocationRowViewOfDrag(&otherTree, target), nullptr);
    EXPECT_EQ(LocationRowViewOfDrag(nullptr, target), nullptr);
    QWidget plain(&window_);
    EXPECT_EQ(LocationRowViewOfDrag(&plain, target), nullptr);
}

} // namespace
