// The basket column of a result window: wide enough at the default size for
// the built-in baskets' titles, selected (bold) ones too, and the width the
// user gives it is kept for the next window.
#include "ActionsSupport.h"
#include "PreferenceFixtures.h"

#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/QBZTSmartBasketPanel.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/SearchKeys.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ResultPreferences.h"
#include "results/ResultWindowState.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSplitter>
#include <QTest>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;
namespace rws = ferrow::resultwindowstate;

TEST(ResultWindowState, TheStoredColumnWidthWithinItsLimitsElseOneForTheTitles)
{
    const QString key = QStringLiteral("Basket Column Width");
    struct Case {
        QVariant stored;
        int titles;
        int expected;
    };
    const QList<Case> cases{
        {{}, 200, 330},                    // nothing stored: the default
        {{}, 420, 420},                    // titles wider than the default
        {{}, 900, 500},                    // never past the column's maximum
        {412, 420, 412},                   // the user's choice wins
        {20, 420, 100},                    // kept within the limits
        {4000, 420, 500},
        {QStringLiteral("wide"), 200, 330},   // a damaged value is the default
        {-5, 200, 330},
    };
    for (const Case& c : cases) {
        QVariantMap state;
        if (c.stored.isValid())
            state.insert(key, c.stored);
        EXPECT_EQ(rws::basketColumnWidth(state, c.titles), c.expected) << c.stored.toString().toStdString();
    }
    const QVariantMap other{{QStringLiteral("Other"), 1}};
    const QVariantMap stored = rws::withBasketColumnWidth(other, 9000);
    EXPECT_EQ(stored.value(key).toInt(), 500);
    EXPECT_EQ(stored.value(QStringLiteral("Other")).toInt(), 1);
}

namespace {

class ColumnPreferences : public TestPreferences {
public:
    ColumnPreferences()
        : TestPreferences(QStringLiteral("org.ferrow.basketcolumntest"))
    {
    }
};

class ResultWindowBasketColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSmartBasketPanel();
        InstallSmartBasketSearch();
        QBZTBasketColumnView::installInResultWindows();
        InstallResultListActionsUI();
        t.file("loc/a/report.txt", "the quarterly report\n");
        t.file("loc/b/report copy.txt", "the quarterly report\n");
        t.file("loc/a/photo.raw", QByteArray(3000, 'p'));
        t.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
    }
    void TearDown() override
    {
        closeWindow();
        SetResultListActionsFactory({});
        SetSmartBasketSelection({});
    }
    // A new window with the result of a new search.
    void openWindow()
    {
        run = std::make_unique<SearchRun>(QStringList{t.at("loc")}, sameContentCriteria());
        w = std::make_unique<QBZTResultWindow>();
        w->show();
        view = qobject_cast<QBZTBasketColumnView*>(w->basketColumn());
        ASSERT_TRUE(view);
        QVariantMap result = run->result();
        result.insert(searchkeys::kDoNotBringToFront, true);
        w->panel().showResult(result);
        ASSERT_TRUE(waitUntil([&] {
            QBZTFoundItemsController* c = w->panel().resultList()->foundItemsController();
            return c && c->loadingIsComplete() && w->model()->rowCount() == 4
                   && w->panel().resultList()->jobDidTerminate();
        }, 20000));
    }
    void closeWindow()
    {
        if (!w)
            return;
        w->panel().setShowWindowTerminated(true);
        w.reset();
    }
    // Drags the divider between the column and the list by dx points.
    void dragDivider(int dx)
    {
        QSplitterHandle* handle = w->splitter()->handle(1);
        const QPoint at = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(dx, 0)), handle->mapToGlobal(QPointF(at + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(dx, 0));
    }

    ColumnPreferences prefs;
    TempTree t;
    std::unique_ptr<SearchRun> run;
    std::unique_ptr<QBZTResultWindow> w;
    QBZTBasketColumnView* view = nullptr;
};

} // namespace

TEST_F(ResultWindowBasketColumn, TheBuiltInTitlesAreWholeAtTheDefaultSizeAndTheWidthIsKept)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // Each built-in basket selected in turn: its title, in bold, is drawn
    // whole in the row.
    QBZTBasketCntrl& column = view->column();
    int builtIn = 0;
    for (int i = 0; i < column.basketsCount(); ++i) {
        QBZTBasketController* basket = column.controllerAtIndex(i);
        const QString title = basket->basketView()->title();
        if (!title.contains(QStringLiteral("duplicate group")))
            continue;
        ++builtIn;
        basket->basketView()->clickInHighlight();
        ASSERT_TRUE(waitUntil([&] { return column.currSelected() == i && column.jobDidTerminate(); }, 10000));
        QBZTBasketRow* row = view->rowAt(i);
        ASSERT_TRUE(row);
        EXPECT_TRUE(basket->basketView()->isKey());
        EXPECT_GE(row->width(), QBZTBasketRow::widthForTitle(title, row->font())) << title.toStdString();
    }
    EXPECT_EQ(builtIn, 2);

    // The divider moved: the next window's column has that width, and the
    // preferences hold it.
    const int before = w->splitter()->sizes().value(0);
    dragDivider(-40);
    const int chosen = w->splitter()->sizes().value(0);
    ASSERT_EQ(chosen, before - 40);
    closeWindow();
    EXPECT_EQ(rws::basketColumnWidth(resultprefs::dictionary(QStringLiteral("Result Window State")), 0), chosen);
    EXPECT_EQ(prefs.prefs().cfPreferences().dictionaryForKey(QStringLiteral("Result Window State"))
                  .value(QStringLiteral("Basket Column Width")).toInt(), chosen);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    EXPECT_EQ(w->splitter()->sizes().value(0), chosen);
}
