// The View menu's size settings act at once on every result list: the sizes
// are written again in the new scale and the Size column is wide enough for
// them, without choosing another basket.
#include "JourneySupport.h"
#include "MenuWalk.h"

#include "actions/QBZTResultListActions.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/ui/QBZTFoundListOutlineView.h"

#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>

using namespace ferrow;
using namespace ferrow::journey;

namespace {

class ResultWindowViewMenuTest : public JourneyTest {
protected:
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<QBZTResultWindow*>(top))
                if (auto* actions = dynamic_cast<QBZTResultListActions*>(r->panel().resultList()->actions()))
                    actions->waitForJobs();
        JourneyTest::TearDown();
    }
    // The item at "Menu > Submenu > Item" of the window's menu bar.
    static QAction* submenuAction(QMainWindow* w, const QString& menu, const QString& sub, const QString& item)
    {
        for (QAction* top : w->menuBar()->actions()) {
            if (!top->menu() || plainText(top->menu()->title()) != menu)
                continue;
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions()) {
                if (!a->menu() || plainText(a->text()) != sub)
                    continue;
                emit a->menu()->aboutToShow();
                for (QAction* b : a->menu()->actions())
                    if (plainText(b->text()) == item)
                        return b;
            }
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ResultWindowViewMenuTest, SizeScaleRewritesTheListAtOnceAndTheSizeColumnFitsItsTexts)
{
    makeFixture(tree);
    // Two copies of a file whose size in bytes is a long text.
    const QByteArray big(1234567, 'b');
    ASSERT_TRUE(QDir().mkpath(tree.at("big")));
    for (const char* name : {"big/one.bin", "big/two.bin"}) {
        QFile f(tree.at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(big), big.size());
    }
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    QBZTFoundItemsModel* model = r->model();
    QBZTFoundListOutlineView* view = r->listView();
    const int size = model->columnOf(QStringLiteral("Size"));
    ASSERT_GE(size, 0);
    int bigRow = -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->itemAtRow(row)->path() == tree.at("big/one.bin"))
            bigRow = row;
    ASSERT_GE(bigRow, 0);
    const QString automatic = model->index(bigRow, size).data().toString();

    QAction* bytes = submenuAction(r, QStringLiteral("View"), QStringLiteral("Size Scale"), QStringLiteral("Bytes"));
    ASSERT_TRUE(bytes);
    bytes->trigger();
    QCoreApplication::processEvents();

    // The same basket, written in bytes straight away.
    const QString inBytes = model->index(bigRow, size).data().toString();
    EXPECT_NE(inBytes, automatic);
    EXPECT_TRUE(inBytes.startsWith(QLocale().toString(1234567))) << inBytes.toStdString();
    // Every size text fits its column.
    const int width = view->header()->sectionSize(size);
    EXPECT_GE(width, static_cast<QAbstractItemView*>(view)->sizeHintForColumn(size)) << inBytes.toStdString();
    EXPECT_GE(width, view->fontMetrics().horizontalAdvance(inBytes)) << inBytes.toStdString();

    // Back to the automatic scale: the list follows again.
    QAction* autoScale =
        submenuAction(r, QStringLiteral("View"), QStringLiteral("Size Scale"), QStringLiteral("Automatic"));
    ASSERT_TRUE(autoScale);
    autoScale->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->index(bigRow, size).data().toString(), automatic);
}
