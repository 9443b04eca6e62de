// The column of criteria panes in a real search window on the offscreen
// display: whatever panes are shown, in whatever order, at the window's
// default size and larger, every pane keeps its full height, no two panes
// overlap, every control can be scrolled into view and the wheel scrolls.
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/QBFerrowApp.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "guided/QBZTBasicModeContrl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QScreen>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::waitUntil;

namespace {
QVariantMap viewEntry(bool installed, int position, int tag)
{
    return {{"Is Installed", installed}, {"View Position", position}, {"View Tag", tag}};
}

// "Criteria Views" that shows the panes of `tags`, top down.
QVariantList viewsShowing(const QList<int>& tags)
{
    QVariantList views;
    for (int tag = 0; tag < 6; ++tag) {
        const qsizetype at = tags.indexOf(tag);
        views.append(viewEntry(at >= 0, at >= 0 ? int(at) + 1 : 999, tag));
    }
    return views;
}

class CriteriaColumnWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_, true));
    }
    void TearDown() override
    {
        DocumentController::shared().closeAll();
        QBZTController::setPanelMaker(nullptr);
        QBZTCriteriaSuperview::setViewBuilder(nullptr);
        QBZTBasicModeContrl::setViewBuilder(nullptr);
        SetBeepSound(nullptr);
        // The program's alert panel goes with the program's views.
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        app_.reset();
        ResetGlobalStateForTests();
    }

    // A new search window with the panes of `views`, at `scale` times its
    // default size, switched to the advanced mode as a user does: opened in
    // the basic mode, then the Advanced Mode button, the event loop turning.
    QBZTSearchWindow* openWindow(const QVariantList& views, double scale)
    {
        app_->preferences()->setObject(views, "Criteria Views");
        app_->preferences()->setObject(true, "Is basic search");
        app_->preferences()->saveDefaults();
        QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
        auto* w = qobject_cast<QBZTSearchWindow*>(p->panel());
        if (!w || !waitUntil([&] { return w->isVisible() && p->startUpTerminated(); }))
            return nullptr;
        w->resize((w->size().toSizeF() * scale).toSize());
        auto* advanced = w->findChild<QPushButton*>("advancedModeBtn");
        if (!advanced)
            return nullptr;
        QTest::mouseClick(advanced, Qt::LeftButton);
        auto panes = [p](auto done) {
            for (int tag = 0; tag < 6; ++tag)
                if (!p->viewWithTag(tag) || !done(p->viewWithTag(tag)))
                    return false;
            return true;
        };
        if (!waitUntil([&] {
                return !p->isBasicMode() && !p->modeIsAnimating()
                       && panes([](QBZTCriteriaSuperview* pane) { return pane->loadTerminated(); });
            }))
            return nullptr;
        // What the window's one-second poll does next, done at once.
        p->waitUntilLoadedTerminated();
        if (!waitUntil([&] { return panes([](QBZTCriteriaSuperview* pane) { return pane->updateTerminated(); }); }))
            return nullptr;
        settle();
        return w;
    }
    // Chooses the pane in the window's Criteria Panes menu.
    static void choosePane(QBZTSearchWindow* w, int tag)
    {
        QMenu* menu = nullptr;
        for (QAction* a : w->menuBar()->actions())
            if (a->text() == "Criteria Panes")
                menu = a->menu();
        ASSERT_TRUE(menu);
        emit menu->aboutToShow();
        const QString name = w->controller()->viewWithTag(tag)->name();
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == name)
                item = a;
        ASSERT_TRUE(item) << name.toStdString();
        item->trigger();
        emit menu->aboutToHide();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    static QScrollArea* scrollOf(QBZTSearchWindow* w) { return w->findChild<QScrollArea*>("criteriaScrollView"); }
    static QWidget* paneWidget(QBZTSearchWindow* w, int tag)
    {
        return qobject_cast<QWidget*>(w->controller()->viewWithTag(tag)->view());
    }

    // Every check of the column, for the panes `tags` shown top down.
    static void checkColumn(QBZTSearchWindow* w, const QList<int>& tags)
    {
        QScrollArea* scroll = scrollOf(w);
        ASSERT_TRUE(scroll && scroll->isVisible());
        QWidget* column = scroll->widget();
        QWidget* viewport = scroll->viewport();
        QList<QWidget*> shown;
        for (int tag : tags) {
            QWidget* pane = paneWidget(w, tag);
            ASSERT_TRUE(pane) << tag;
            EXPECT_TRUE(pane->isVisible()) << tag;
            EXPECT_EQ(pane->parentWidget(), column);
            // Full height, full width of the column.
            EXPECT_GE(pane->height(), pane->sizeHint().height()) << tag;
            EXPECT_EQ(pane->width(), column->width()) << tag;
            // The logic sees the widget where it stands.
            EXPECT_EQ(w->controller()->viewWithTag(tag)->frame(), pane->geometry()) << tag;
            // Inside the column, not cut off by its bottom.
            EXPECT_LE(pane->geometry().bottom(), column->height() - 1) << tag;
            shown.append(pane);
        }
        // Top down in the asked order, no two overlapping.
        for (int i = 0; i + 1 < shown.size(); ++i)
            EXPECT_LE(shown[i]->geometry().bottom(), shown[i + 1]->geometry().top() - 1) << tags[i];
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << tags[i] << " " << tags[j];
        for (int tag = 0; tag < 6; ++tag)
            if (!tags.contains(tag))
                EXPECT_FALSE(paneWidget(w, tag)->isVisible()) << tag;
        // Every control of every pane can be brought inside the viewport.
        for (QWidget* pane : shown)
            for (QWidget* control : pane->findChildren<QWidget*>()) {
                if (!control->isVisibleTo(pane) || control->width() == 0)
                    continue;
                scroll->ensureWidgetVisible(control, 0, 0);
                const QRect at(control->mapTo(viewport, QPoint(0, 0)), control->size());
                const QRect visible = viewport->rect().intersected(at);
                // Taller or wider than the viewport: as much of it as fits.
                EXPECT_EQ(visible.height(), qMin(at.height(), viewport->height()))
                    << pane->objectName().toStdString() << "/" << control->objectName().toStdString();
                EXPECT_EQ(visible.width(), qMin(at.width(), viewport->width()))
                    << pane->objectName().toStdString() << "/" << control->objectName().toStdString();
                // Drawn there: not cut away by the column or anything between.
                EXPECT_FALSE(control->visibleRegion().isEmpty())
                    << pane->objectName().toStdString() << "/" << control->objectName().toStdString();
                // The scroll bar tells where the content stands.
                EXPECT_EQ(column->y(), -scroll->verticalScrollBar()->value());
            }
    }

    // What the window shows where the widget is.
    static QImage windowPixels(QWidget* w, QWidget* part)
    {
        QCoreApplication::processEvents();
        const QPoint corner = part->mapTo(w, QPoint(0, 0));
        return w->screen()
            ->grabWindow(w->winId())
            .copy(QRect(corner, part->size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Whether at most a few hundred pixels differ: a hover, not a shift.
    static bool nearlySame(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return false;
        int differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* ra = reinterpret_cast<const quint32*>(a.constScanLine(y));
            const auto* rb = reinterpret_cast<const quint32*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                differing += ra[x] != rb[x];
        }
        return differing <= 300;
    }

    // Turns the wheel over the column, over a pop-up when there is one, and
    // answers whether the content moved (the pop-up kept its choice).
    static bool wheelScrolls(QBZTSearchWindow* w)
    {
        QScrollArea* scroll = scrollOf(w);
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(0);
        settle();
        QWidget* target = scroll->viewport();
        QPoint at = target->rect().center();
        // An enabled pop-up first: one that would take the wheel for itself.
        for (bool enabledOnly : {true, false})
            for (QComboBox* combo : scroll->widget()->findChildren<QComboBox*>()) {
                const QPoint inViewport = combo->mapTo(scroll->viewport(), combo->rect().center());
                if (target == scroll->viewport() && combo->isVisible() && (combo->isEnabled() || !enabledOnly)
                    && scroll->viewport()->rect().contains(inViewport)) {
                    target = combo;
                    at = combo->rect().center();
                }
            }
        auto* combo = qobject_cast<QComboBox*>(target);
        const int choice = combo ? combo->currentIndex() : -1;
        const int top = scroll->widget()->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        // As the window system gives it: to the window, at the pointer.
        QWindow* window = w->windowHandle();
        const QPointF inWindow = QPointF(target->mapTo(w, at));
        QWheelEvent down(inWindow, window->mapToGlobal(inWindow), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&down);
        qApp->notify(window, &down);
        settle();
        // What the window shows there is the content at its new place.
        const QImage fresh = scroll->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // (A pop-up under the pointer is drawn hovered in the window only.)
        EXPECT_TRUE(waitUntil([&] { return nearlySame(windowPixels(w, scroll->viewport()), fresh); }, 2000))
            << "the window still shows the content from before the scroll";
        const bool moved = bar->value() > 0 && scroll->widget()->mapTo(scroll->viewport(), QPoint(0, 0)).y() < top;
        return moved && (!combo || combo->currentIndex() == choice);
    }

    std::unique_ptr<QBFerrowApp> app_;
};

struct Opening {
    const char* name;
    QList<int> fromPreferences; // panes of "Criteria Views", top down
    QList<int> fromMenu;        // then chosen in the Criteria Panes menu
};
} // namespace

TEST_F(CriteriaColumnWidgetTest, EveryPaneOfEveryCombinationIsWholeAndReachable)
{
    QList<Opening> openings{
        {"all six from the preferences", {0, 1, 2, 3, 4, 5}, {}},
        {"all six in reverse", {5, 4, 3, 2, 1, 0}, {}},
        {"all six, four from the menu", {0, 1}, {2, 3, 4, 5}},
        {"all six, the menu in another order", {0, 1}, {5, 3, 2, 4}},
        {"the menu from an empty column", {}, {4, 0, 3, 5, 1, 2}},
    };
    for (int tag = 0; tag < 6; ++tag)
        openings.append({"one pane", {tag}, {}});
    // Every set of the optional panes the menu adds below the default two.
    for (int mask = 1; mask < 16; ++mask) {
        QList<int> added;
        for (int bit = 0; bit < 4; ++bit)
            if (mask & (1 << bit))
                added.append(2 + bit);
        openings.append({"the menu", {0, 1}, added});
    }
    for (double scale : {1.0, 1.5}) {
        for (const Opening& o : openings) {
            SCOPED_TRACE(testing::Message() << o.name << " " << QList<int>(o.fromPreferences + o.fromMenu).size()
                                            << " panes at " << scale);
            QBZTSearchWindow* w = openWindow(viewsShowing(o.fromPreferences), scale);
            ASSERT_TRUE(w);
            for (int tag : o.fromMenu) {
                choosePane(w, tag);
                // The chosen pane is brought into view.
                QWidget* pane = paneWidget(w, tag);
                const QRect at(pane->mapTo(scrollOf(w)->viewport(), QPoint(0, 0)), pane->size());
                EXPECT_TRUE(scrollOf(w)->viewport()->rect().intersects(at)) << tag;
                EXPECT_FALSE(pane->visibleRegion().isEmpty()) << tag;
                EXPECT_EQ(scrollOf(w)->widget()->y(), -scrollOf(w)->verticalScrollBar()->value()) << tag;
            }
            const QList<int> order = o.fromPreferences + o.fromMenu;
            checkColumn(w, order);
            // Opening and closing criteria boxes keeps the column whole.
            for (int tag : order)
                for (QWidget* triangle : paneWidget(w, tag)->findChildren<QWidget*>(QRegularExpression("^triangle")))
                    if (triangle->isVisibleTo(paneWidget(w, tag)))
                        QTest::mouseClick(triangle, Qt::LeftButton);
            settle();
            checkColumn(w, order);
            const int contentHeight = scrollOf(w)->widget()->height();
            if (contentHeight > scrollOf(w)->viewport()->height())
                EXPECT_TRUE(wheelScrolls(w));
            w->close();
            settle();
        }
    }
}

TEST_F(CriteriaColumnWidgetTest, ShownPaneMovesTheColumnWhenItsBoxesOpenAndTheLogicFollows)
{
    QBZTSearchWindow* w = openWindow(viewsShowing({0, 1, 3}), 1.0);
    ASSERT_TRUE(w);
    QWidget* common = paneWidget(w, 0);
    QWidget* files = paneWidget(w, 1);
    QWidget* music = paneWidget(w, 3);
    const int filesTop = files->y();
    const int musicTop = music->y();
    auto* triangle = common->findChild<QWidget*>("triangle0");
    ASSERT_TRUE(triangle);
    QTest::mouseClick(triangle, Qt::LeftButton);
    settle();
    const int grew = files->y() - filesTop;
    EXPECT_GT(grew, 20);
    EXPECT_EQ(music->y() - musicTop, grew);
    EXPECT_EQ(w->controller()->mainCriteriaView()->frame().height(), music->geometry().bottom() + 1);
    QTest::mouseClick(triangle, Qt::LeftButton);
    settle();
    EXPECT_EQ(files->y(), filesTop);
    EXPECT_EQ(music->y(), musicTop);
}

TEST_F(CriteriaColumnWidgetTest, ContentFollowsTheWindowFromASensibleMinimum)
{
    QBZTSearchWindow* w = openWindow(viewsShowing({0, 1, 2, 3, 4, 5}), 1.0);
    ASSERT_TRUE(w);
    QWidget* content = w->centralWidget();
    auto* locations = w->findChild<QWidget*>("locationsList");
    QScrollArea* criteria = scrollOf(w);
    auto* search = w->findChild<QWidget*>("searchBtn");
    auto* status = w->findChild<QWidget*>("statusLine");
    ASSERT_TRUE(locations && criteria && search && status);
    const QSize before = content->size();
    const QRect list = locations->geometry();
    const QRect column = criteria->geometry();
    const int searchRight = content->width() - search->geometry().right();
    const int searchBottom = content->height() - search->geometry().bottom();

    w->resize(w->size() + QSize(300, 200));
    settle();
    const QSize grown = content->size() - before;
    ASSERT_GT(grown.height(), 150);
    EXPECT_GT(grown.width(), 0);
    // The list and the panes take the height, the panes the width.
    EXPECT_EQ(locations->height(), list.height() + grown.height());
    EXPECT_EQ(locations->width(), list.width());
    EXPECT_EQ(criteria->height(), column.height() + grown.height());
    EXPECT_EQ(criteria->width(), column.width() + grown.width());
    EXPECT_EQ(scrollOf(w)->widget()->width(), scrollOf(w)->viewport()->width());
    // The buttons and the status line keep to the bottom right.
    EXPECT_EQ(content->width() - search->geometry().right(), searchRight);
    EXPECT_EQ(content->height() - search->geometry().bottom(), searchBottom);
    EXPECT_EQ(status->geometry().bottom(), content->height() - 1);
    EXPECT_EQ(status->width(), content->width());
    // The logic sees the same frames.
    EXPECT_EQ(w->controller()->criteriaScrollView()->frame(), criteria->geometry());

    // Never smaller than the minimum, and back to the first layout.
    w->resize(200, 150);
    settle();
    EXPECT_GE(content->width(), content->minimumSizeHint().width());
    EXPECT_GE(content->height(), content->minimumSizeHint().height());
    EXPECT_GT(criteria->height(), 200);
    EXPECT_LT(content->height(), before.height());
    w->resize(w->sizeHint());
    settle();
    content->resize(before);
    settle();
    EXPECT_EQ(locations->geometry(), list);
    EXPECT_EQ(criteria->geometry(), column);
}
