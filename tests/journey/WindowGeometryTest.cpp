// The windows at their smallest and at a large size: every control whole and
// apart from its neighbours, the content over the whole window; where new
// windows open; and the program's own start-up keeping each window on its
// screen.
#include "JourneySupport.h"

#include "app/QBZTController.h"
#include "app/ui/QBFerrowApp.h"
#include "foundation/ui/WindowPlacement.h"
#include "guided/ui/QBZTBasicModeView.h"
#include "results/QBZTColumnsPanel.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/ResultCells.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

namespace {

// The label used in failure messages: the object name, or the class name where none is set, then
// the text of a button or label in quotes. A label's text is cut at 40 characters so that a long
// paragraph does not swamp the message.
QString nameOf(const QWidget* w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        n += QStringLiteral(" \"%1\"").arg(b->text());
    else if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
        n += QStringLiteral(" \"%1\"").arg(l->text().left(40));
    return n;
}

// Builds the path from the widget outwards, putting each parent's name in front, and stops before
// the window itself. The position at the end is relative to the direct parent, not to the window,
// so compare it with the parent's size when reading a fault.
QString where(const QWidget* w)
{
    QString path = nameOf(w);
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        path = nameOf(p) + QStringLiteral(" > ") + path;
    const QRect g = w->geometry();
    return path + QStringLiteral(" at %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// The width a control's own text needs, or 0 for controls whose text may be
// cut on purpose (elided, wrapped) or that show none.
int widthForText(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    // Check boxes and radio buttons draw their indicator beside the text, so the text's width
    // alone is not enough: text 100 wide needs 118 here.
    if (auto* check = qobject_cast<const QCheckBox*>(w))
        return check->text().isEmpty() ? 0 : fm.horizontalAdvance(check->text()) + 18;
    if (auto* radio = qobject_cast<const QRadioButton*>(w))
        return radio->text().isEmpty() ? 0 : fm.horizontalAdvance(radio->text()) + 18;
    // A tool button's need depends on its style, and the tests below run from the narrowest claim
    // to the widest: no visible text gives 0, text alone or under the icon gives the text's width,
    // and text beside the icon adds the icon.
    if (auto* tool = qobject_cast<const QToolButton*>(w)) {
        // (Without an icon a tool button shows its text whatever its style.)
        if (tool->text().isEmpty() || (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
            return 0;
        if (tool->icon().isNull() || tool->toolButtonStyle() == Qt::ToolButtonTextOnly
            || tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            return fm.horizontalAdvance(tool->text()) + 4;
        // Text beside an icon: 60 of text with a 16 wide icon needs 60 + 16 + 4 = 80.
        return fm.horizontalAdvance(tool->text()) + tool->iconSize().width() + 4;
    }
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text().isEmpty() ? 0 : fm.horizontalAdvance(button->text()) + 8;
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        // Text holding a "<" is left out because it may be markup, whose tags would be measured as
        // if they were shown. Text ending in an ellipsis counts as already shortened, so a
        // shortened label passes here; a test that wants whole titles must look for the ellipsis
        // itself, as the basket title check does.
        if (label->wordWrap() || label->text().isEmpty() || label->property("elidesText").toBool() || label->textFormat() == Qt::RichText
            || label->text().contains(QLatin1Char('<')) || label->text().endsWith(QChar(0x2026)))
            return 0;
        return fm.horizontalAdvance(label->text()) + 2 * label->indent() + 2 * label->margin();
    }
    // No widget is narrower than 0, so a kind not handled above is never reported as narrower than
    // its text.
    return 0;
}

// True for a widget placed directly in a scroll area's viewport. The grandparent must be the
// scroll area and the parent its viewport, which leaves out widgets the area holds outside the
// viewport. The static_cast relies on the qobject_cast before it, so keep that order.
bool isScrolledDocument(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    return p && p->parentWidget() && qobject_cast<const QAbstractScrollArea*>(p->parentWidget())
           && static_cast<const QAbstractScrollArea*>(p->parentWidget())->viewport() == p;
}

// What is wrong with the window's layout as shown: a control cut by its
// parent's edge or narrower than its text, or two neighbours overlapping (a
// backdrop wholly holding the other is no overlap).
QStringList layoutFaults(QWidget* window)
{
    QStringList faults;
    // This list is recursive and also holds hidden widgets and child windows such as menus, which
    // the loop has to drop itself.
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // A child window's geometry is in screen coordinates and cannot be held against its
        // parent's rectangle. isVisibleTo asks whether the widget would show along with the
        // window, so the answer does not depend on the window being on screen.
        if (w->isWindow() || !w->isVisibleTo(window) || !w->parentWidget())
            continue;
        // Qt's own parts of a scroll area and of an item view's editor.
        if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QScrollBar*>(w))
            continue;
        const QRect inParent = w->parentWidget()->rect();
        // A scrolled document may be larger than its viewport and sit at a negative position once
        // scrolled, so it is exempt from the edge check; its own children are still held to its
        // edges.
        if (!isScrolledDocument(w) && !inParent.contains(w->geometry()))
            faults << QStringLiteral("cut by its parent: ") + where(w);
        if (const int need = widthForText(w); need > w->width())
            faults << QStringLiteral("narrower than its text (%1 needed): ").arg(need) + where(w);
        // The bar is the lower of the button's own minimum height and 18: with a minimum of 24 a
        // button passes from 18 up, with a minimum of 12 it passes from 12 up.
        if (auto* b = qobject_cast<QAbstractButton*>(w);
            b && !b->text().isEmpty() && w->height() < qMin(w->minimumSizeHint().height(), 18))
            faults << QStringLiteral("too low: ") + where(w);
    }
    // The second pass compares siblings, parent by parent. findChildren does not return the window
    // itself, so it is put in front, or its direct children would never be compared.
    for (QWidget* parent : QList<QWidget*>{window} + all) {
        // Skipping a scroll area leaves out its direct children only: the viewport comes up as a
        // parent of its own, so widgets inside it are still compared.
        if (!parent->isVisibleTo(window) || qobject_cast<QAbstractScrollArea*>(parent) || qobject_cast<QToolBar*>(parent))
            continue;
        QList<QWidget*> kids;
        // Direct children share one coordinate system, so their geometries can be intersected
        // without mapping.
        for (QObject* o : parent->children())
            if (auto* k = qobject_cast<QWidget*>(o); k && !k->isWindow() && k->isVisibleTo(window)
                                                      && !k->objectName().startsWith(QLatin1String("qt_"))
                                                      && !qobject_cast<QScrollBar*>(k) && !k->geometry().isEmpty())
                kids << k;
        // Starting j after i takes each pair once, so an overlap is reported once and a widget is
        // not compared with itself.
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                const QRect a = kids[i]->geometry(), b = kids[j]->geometry();
                // (A check box's margin may touch its label by a point or two.)
                const QRect both = a.intersected(b);
                // The shared area must be more than 2 in both directions: 3 x 3 is a fault, a
                // strip of 2 x 40 is not.
                if (!both.isEmpty() && !a.contains(b) && !b.contains(a) && both.width() > 2 && both.height() > 2)
                    faults << QStringLiteral("overlap: ") + where(kids[i]) + QStringLiteral(" / ") + where(kids[j]);
            }
    }
    // An empty list means no fault. Callers compare the joined text with "", so that a failure
    // prints the faults themselves.
    return faults;
}

// The inner widget reaches the outer's edges (within the margins allowed).
void expectReaches(const QWidget* inner, const QWidget* outer, int right, int bottom, const char* what)
{
    // Callers pass findChild results straight in, so a missing widget arrives here as null and
    // fails the test under its name. The assertion leaves this helper only; the calling test goes
    // on.
    ASSERT_TRUE(inner && outer) << what;
    // Both rectangles are mapped to the outer widget's window, which must therefore be an ancestor
    // of the inner widget or that widget itself.
    const QRect r(inner->mapTo(outer->window(), QPoint()), inner->size());
    const QRect o(outer->mapTo(outer->window(), QPoint()), outer->size());
    // Only falling short fails: with the outer edge at 1599 and 20 allowed, the inner edge may be
    // at 1579 or beyond. Sticking out is left to layoutFaults. A very large allowance switches one
    // direction off, which callers use to check a single edge.
    EXPECT_GE(r.right(), o.right() - right) << what << ": " << where(inner).toStdString() << " in "
                                            << where(outer).toStdString();
    EXPECT_GE(r.bottom(), o.bottom() - bottom) << what << ": " << where(inner).toStdString() << " in "
                                               << where(outer).toStdString();
}

void settle()
{
    // One pass is not enough, since laying out a parent can resize its children and post further
    // layout requests. The layout requests are delivered before the other events in each round.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// The window at its minimum (asking for less than any window can be) and at
// 1600 x 1000.
QList<QSize> sizesToTry() { return {QSize(200, 200), QSize(1600, 1000)}; }

void resizeTo(QWidget* window, const QSize& size)
{
    // Takes the larger of the three in each direction: 200 x 200 asked of a window with a hint of
    // 700 x 480 and a minimum of 640 x 500 gives 700 x 500. The hint is read before the resize, so
    // call settle() first after a change to the window's content.
    window->resize(size.expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize()));
    settle();
}

// A laptop's screen at 125 %: the windows' smallest sizes fit in it.
const QSize kSmallScreen(1024, 640);

class WindowGeometryTest : public JourneyTest {
protected:
    // Fills the small tree and searches it for same content from the advanced mode. An ASSERT_
    // macro needs a function returning void, so a failed step does not stop this one; callers must
    // check the returned window for null.
    QBZTResultWindow* searchOnce(QBZTSearchPanel* p)
    {
        makeFixture(small);
        switchToAdvanced(p);
        tickSameContentOnly(p);
        chooseOnlyLocation(p, small.path());
        return pressSearchAndWaitForResults(p);
    }
};

} // namespace

TEST_F(WindowGeometryTest, TheSearchWindowInEitherModeFillsItselfWithWholeControlsAtItsSmallestAndLargeSizes)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    // The basic mode comes first because the loop switches one way, to the advanced mode, and
    // stays there.
    for (bool advanced : {false, true}) {
        if (advanced)
            ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
        SCOPED_TRACE(advanced ? "advanced mode" : "basic mode");
        settle();
        // The same minimum that resizeTo applies, so the size held against the small screen is the
        // one the first round of the loop below uses.
        const QSize smallest = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(smallest.width(), kSmallScreen.width());
        EXPECT_LE(smallest.height(), kSmallScreen.height());
        for (const QSize& size : sizesToTry()) {
            resizeTo(w, size);
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(w->width()).arg(w->height()).toStdString());
            EXPECT_EQ(layoutFaults(w).join(QLatin1Char('\n')).toStdString(), "");
            QWidget* content = w->centralWidget();
            QDockWidget* drawer = w->drawerDock();
            // An open drawer takes its width from the content, which may then stop short by that
            // much plus 8: 258 for a drawer 250 wide.
            expectReaches(content, w, drawer->isVisible() ? drawer->width() + 8 : 0, 0, "content");
            expectReaches(w->findChild<QWidget*>("statusLine"), content, 0, 0, "status line");
            if (advanced) {
                expectReaches(w->findChild<QWidget*>("criteriaScrollView"), content, 0, 60, "criteria column");
                // What follows looks at widgets of the basic mode.
                continue;
            }
            auto* basic = w->findChild<QBZTBasicMainView*>("mainBasicView");
            ASSERT_TRUE(basic);
            expectReaches(basic, content, 0, 60, "basic mode");
            // The header sits at the top, so the allowance of 1000 leaves its right edge as the
            // real check.
            expectReaches(basic->findChild<QWidget*>("headerView"), basic, 0, 1000, "basic header");
            expectReaches(basic->findChild<QWidget*>("choiceInfoFld"), basic, 0, 0, "basic info line");
            expectReaches(basic->basicScrollView(), basic, 0, 28, "jobs scroll view");
            // The home page's tiles: centred in the jobs view, none cut.
            QWidget* jobs = basic->jobsWidget();
            auto* tiles = jobs->findChild<QWidget*>("jobsCollectionView");
            ASSERT_TRUE(tiles);
            expectReaches(jobs, basic->basicScrollView()->viewport(), 20, 100000, "jobs view");
            // right() is the last column inside the rectangle, hence the extra 1: tiles 600 wide
            // at 100 in a view of 800 end at 699, and 800 - 699 - 1 gives 100 on either side.
            const int left = tiles->x(), right = jobs->width() - tiles->geometry().right() - 1;
            EXPECT_LE(std::abs(left - right), 4) << where(tiles).toStdString();
        }
    }
}

TEST_F(WindowGeometryTest, TheResultWindowWithItsBasketColumnAndDrawerIsWholeAtItsSmallestAndLargeSizes)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTResultWindow* r = searchOnce(p);
    ASSERT_TRUE(r);
    auto* views = r->findChild<QBZTResultViews*>();
    auto* column = r->findChild<QWidget*>("basketColumn");
    auto* drawer = r->findChild<QDockWidget*>();
    ASSERT_TRUE(views && column && drawer);
    for (bool thumbnails : {false, true}) {
        views->switchViewAction(thumbnails ? 2 : 1);
        for (bool drawerOpen : {true, false}) {
            drawer->setVisible(drawerOpen);
            // Showing or hiding the drawer changes the window's minimum, so the layout has to
            // settle before the smallest size is read.
            settle();
            SCOPED_TRACE(std::string(thumbnails ? "thumbnails" : "list") + (drawerOpen ? ", drawer open" : ""));
            const QSize smallest = r->minimumSizeHint().expandedTo(r->minimumSize());
            EXPECT_LE(smallest.width(), kSmallScreen.width());
            EXPECT_LE(smallest.height(), kSmallScreen.height());
            for (const QSize& size : sizesToTry()) {
                resizeTo(r, size);
                SCOPED_TRACE(QStringLiteral("%1x%2").arg(r->width()).arg(r->height()).toStdString());
                EXPECT_EQ(layoutFaults(r).join(QLatin1Char('\n')).toStdString(), "");
                // A main window's status bar lies below its central widget, which therefore ends
                // that much higher.
                expectReaches(r->centralWidget(), r, drawerOpen ? drawer->width() + 8 : 0, r->statusBar()->height(),
                              "split view");
                expectReaches(views, r->centralWidget(), 0, 0, "list");
                // The divider dragged as far left as it goes.
                auto* split = r->findChild<QSplitter*>("resultSplitView");
                ASSERT_TRUE(split);
                const QList<int> before = split->sizes();
                // Asks for no width for the first pane and gives the second the whole sum, so
                // {300, 900} becomes {0, 1200}; the splitter then applies the panes' own limits.
                split->setSizes({0, before.value(0) + before.value(1)});
                settle();
                EXPECT_EQ(layoutFaults(r).join(QLatin1Char('\n')).toStdString(), "") << "narrowest column";
                // Put back so that the next size starts from the same division and not from the
                // extreme one.
                split->setSizes(before);
            }
        }
    }
}

TEST_F(WindowGeometryTest, AtTheFirstSizeDatesAndTheBuiltInBasketTitlesAreWhole)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTResultWindow* r = searchOnce(p);
    ASSERT_TRUE(r);
    // The widest dates of the year, in the list's font, at the columns' first widths.
    auto* list = r->findChild<QBZTFoundListOutlineView*>();
    ASSERT_TRUE(list);
    // Item views keep the focus frame margin plus 1 free on each side of the text: a margin of 3
    // takes 2 * (3 + 1) = 8 from the column.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (const QVariant& v : QBZTColumnsPanel::defaultColumnsDicts()) {
        const QVariantMap d = v.toMap();
        const QString id = d.value("identifier").toString();
        if (id != QLatin1String("Date_Modified") && id != QLatin1String("Date_Created"))
            continue;
        const int width = d.value("width").toInt();
        for (int month = 1; month <= 12; ++month) {
            // The 28th exists in every month, and a two-digit day with a late time keeps the
            // digits at full count, so the month is what varies.
            const QDateTime when(QDate(2026, month, 28), QTime(23, 58, 59));
            // The cell is told the width and may suit its text to it, so what is measured is the
            // text it returns for this column.
            const QString text = QBZTDateCell::textForWidth(when.toSecsSinceEpoch(), width);
            EXPECT_LE(list->fontMetrics().horizontalAdvance(text) + margin, width)
                << id.toStdString() << ": \"" << text.toStdString() << "\" in " << width;
        }
    }
    // The built-in baskets' titles at the column's first width, in either
    // mode of the list.
    auto* views = r->findChild<QBZTResultViews*>();
    ASSERT_TRUE(views);
    for (int mode : {1, 2}) {
        views->switchViewAction(mode);
        settle();
        // The window has not been resized in this test, so the column still has its first width.
        for (QLabel* title : r->findChild<QWidget*>("basketColumn")->findChildren<QLabel*>())
            if (title->isVisibleTo(r) && !title->text().isEmpty())
                EXPECT_FALSE(title->text().endsWith(QChar(0x2026))) << "mode " << mode << ": " << where(title).toStdString();
    }
}

TEST_F(WindowGeometryTest, NewResultWindowsCascadeFromTheWindowTheyComeFrom)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    QBZTResultWindow* first = searchOnce(p);
    ASSERT_TRUE(first);
    // The 1 is the result window already open from the search before; the panel keeps its ticks
    // and location, so pressing Search again is enough.
    QBZTResultWindow* second = pressSearchAndWaitForResults(p, 1);
    ASSERT_TRUE(second);
    settle();
    const QRect room = first->screen()->availableGeometry();
    EXPECT_NE(second->frameGeometry().topLeft(), first->frameGeometry().topLeft());
    // 24 right and down of the first, unless that left the screen.
    const QPoint cascaded = first->frameGeometry().topLeft() + QPoint(24, 24);
    // With the first window at 100,80 the second belongs at 124,104. Where that would leave the
    // screen, the test asks only that the two do not share a corner.
    if (room.contains(QRect(cascaded, second->frameGeometry().size())))
        EXPECT_EQ(second->frameGeometry().topLeft(), cascaded);
    EXPECT_NE(first->frameGeometry().topLeft(), w->frameGeometry().topLeft());

    // Each new search window steps from the last one, not from the first.
    QList<QBZTSearchWindow*> windows{w};
    for (int i = 0; i < 2; ++i) {
        QBZTSearchPanel* next = openSearchWindow();
        ASSERT_TRUE(next);
        windows << searchWindowOf(next);
        settle();
        // windows.at(i) is the window opened just before this one. Had both stepped from the first
        // window, the third would land on the second: from 40,40 the places must be 64,64 and then
        // 88,88.
        EXPECT_EQ(windows.last()->frameGeometry().topLeft(), windows.at(i)->frameGeometry().topLeft() + QPoint(24, 24))
            << i;
    }
}

namespace {

// The program as it starts itself: the application's settings and filters
// first, then the application object.
class StartedProgramTest : public WindowGeometryTest {
protected:
    void SetUp() override
    {
        // Must run before the base set-up, to keep the program's own order of starting.
        PrepareFerrowApplication();
        WindowGeometryTest::SetUp();
    }
    void TearDown() override
    {
        WindowGeometryTest::TearDown();
        // A child of qApp lives as long as qApp does, so it is removed here to keep it from acting
        // on windows of later tests. If no such object is found, deleting null does nothing.
        delete qApp->findChild<QObject*>(QStringLiteral("ferrowApplicationPlacement"));
    }
};

} // namespace

TEST_F(StartedProgramTest, EveryWindowItShowsIsKeptOnItsScreen)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    // A window with children of every kind is kept on its screen.
    EXPECT_TRUE(isKeptOnParentScreen(w));
    const QRect room = w->screen()->availableGeometry();
    // Shown again past its screen's corner: back inside it, whole.
    w->hide();
    // Moved while hidden, so that showing it is what has to bring it back. On a screen of 1280 x
    // 800 at 0,0 the corner goes to 1179,749, with most of the window outside.
    w->move(room.right() - 100, room.bottom() - 50);
    w->show();
    settle();
    EXPECT_TRUE(room.contains(w->frameGeometry())) << where(w).toStdString();

    QBZTResultWindow* r = searchOnce(p);
    ASSERT_TRUE(r);
    EXPECT_TRUE(isKeptOnParentScreen(r));
    // (This screen is narrower than the window with its drawer open can be.)
    r->findChild<QDockWidget*>()->hide();
    r->hide();
    r->move(room.right() - 100, room.bottom() - 50);
    r->show();
    // Waits for up to two seconds, as the window may reach its place some time after show()
    // returns; the message gives its smallest size and the screen's, to tell a window that cannot
    // fit from one that was not moved.
    ASSERT_TRUE(waitUntil([&] { return room.contains(r->frameGeometry()); }, 2000))
        << where(r).toStdString() << ", smallest " << r->minimumSizeHint().width() << "x"
        << r->minimumSizeHint().height() << " on " << room.width() << "x" << room.height();
    // The windows the result opens besides.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && (top->windowType() == Qt::Window || top->windowType() == Qt::Dialog))
            EXPECT_TRUE(isKeptOnParentScreen(top)) << nameOf(top).toStdString();
}
