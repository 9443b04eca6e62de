// Windows open only when the person asks: pressing Search with nothing
// ticked (in both modes) and moving found items through the Result menu open
// no further search window and no Getting Started panel.
#include "JourneySupport.h"
#include "MenuWalk.h"

#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "foundation/GlobalState.h"
#include "results/QBZTFoundItemsModel.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

namespace {

// The windows on screen: top-level widgets shown as windows or dialogs
// (menus and tool tips are not windows the person sees as such).
QSet<QWidget*> windowsOnScreen()
{
    QSet<QWidget*> out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool))
            out.insert(top);
    }
    return out;
}

QStringList titlesOf(const QSet<QWidget*>& windows)
{
    QStringList out;
    for (QWidget* w : windows)
        out << QStringLiteral("%1 (%2)").arg(w->windowTitle(), QString::fromLatin1(w->metaObject()->className()));
    return out;
}

// Lets every queued event and zero-time timer run.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

} // namespace

TEST_F(JourneyTest, SearchWithNothingTickedAndAMoveOpenNoWindowOfTheirOwn)
{
    const Fixture fx = makeFixture(tree);
    // The program's first window, as at launch (with its Getting Started panel).
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    settle();
    const QSet<QWidget*> atStart = windowsOnScreen();
    const int created = AllCreatedCount();
    const auto expectNoNewWindow = [&](const char* after, const QSet<QWidget*>& allowed) {
        settle();
        QSet<QWidget*> extra = windowsOnScreen();
        extra.subtract(allowed);
        EXPECT_TRUE(extra.isEmpty()) << after << ": " << titlesOf(extra).join(", ").toStdString();
        EXPECT_EQ(AllCreatedCount(), created) << after << ": a search window was made";
        EXPECT_EQ(SearchWindowCount(), 1) << after;
    };

    // Search with nothing ticked, in the basic mode and then in the advanced mode.
    ASSERT_TRUE(p->isBasicMode());
    const int alertsBefore = int(alerts.size());
    ASSERT_TRUE(waitUntil([&] { return w->searchButton()->isEnabled(); }, 5000));
    QTest::mouseClick(w->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !p->isSearching(); }, 5000));
    expectNoNewWindow("Search in the basic mode with nothing ticked", atStart);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_TRUE(waitUntil([&] { return w->searchButton()->isEnabled(); }, 5000));
    QTest::mouseClick(w->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return int(alerts.size()) > alertsBefore; }, 5000)) << "no alert for nothing ticked";
    expectNoNewWindow("Search in the advanced mode with nothing ticked", atStart);

    // A search, then Result > Move… of "All but one item of each duplicate group".
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    // The search brings its result window (and the first result's tip), no search window.
    settle();
    const QSet<QWidget*> allowed = windowsOnScreen();
    ASSERT_TRUE(allowed.contains(r));
    for (QWidget* top : allowed)
        EXPECT_TRUE(top == w || !qobject_cast<QBZTSearchWindow*>(top)) << titlesOf({top}).join("").toStdString();
    EXPECT_EQ(AllCreatedCount(), created);
    ASSERT_NO_FATAL_FAILURE(chooseAllButOneBasket(r, fx));
    QBZTResultList* list = r->panel().resultList();
    ASSERT_TRUE(list->actions());
    const QString destination = tree.at("moved-here");
    QDir().mkpath(destination);
    ASSERT_NO_FATAL_FAILURE(moveShownItems(r, destination));
    EXPECT_FALSE(QDir(destination).isEmpty()) << "nothing was moved";
    expectNoNewWindow("the move", allowed);
    QDir(destination).removeRecursively();
}
