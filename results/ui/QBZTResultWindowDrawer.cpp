// The result window's drawer: the dock beside the list, the Info and Quick
// Look toolbar items, and the selection the drawer follows.
#include "results/ui/QBZTResultWindow.h"

#include "platform/NotificationCenter.h"
#include "results/QBZTResultDrawer.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultDrawerView.h"

#include "results/QBZTFoundItemsModel.h"
#include "foundation/ScreenPlacement.h"
#include "foundation/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QWindow>

namespace ferrow {

void QBZTResultWindow::installDrawer()
{
    drawer_ = new QBZTResultDrawer(this);
    drawerView_ = new QBZTResultDrawerView(drawer_, this);
    addDockWidget(Qt::RightDockWidgetArea, drawerView_);
    const QSize stored = drawer_->drawerSize();
    if (stored.isValid())
        resizeDocks({drawerView_}, {stored.width()}, Qt::Horizontal);
    drawerView_->hide();
    quickLook_ = new QBZTQuickLookWindow(drawer_, view_, this);
    quickLook_->hide();
    quickLook_->placeBeforeShow = [this] { placeQuickLook(); };
    // While Quick Look is up, Escape in the window closes it too (the
    // window keeps the keys when the window manager does not give them to
    // Quick Look).
    auto* closeQuickLook = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeQuickLook->setObjectName(QStringLiteral("closeQuickLook"));
    closeQuickLook->setContext(Qt::WindowShortcut);
    closeQuickLook->setEnabled(false);
    connect(closeQuickLook, &QShortcut::activated, drawer_, [this] {
        if (drawer_->quickLookShown())
            drawer_->quickLookAction();
    });
    connect(drawer_, &QBZTResultDrawer::quickLookChanged, closeQuickLook,
            [this, closeQuickLook] { closeQuickLook->setEnabled(drawer_->quickLookShown()); });

    if (auto* info = findChild<QToolButton*>(QStringLiteral("toolbarItem11")))
        connect(info, &QToolButton::clicked, drawer_, &QBZTResultDrawer::toolBarInfoAction);
    if (auto* ql = findChild<QToolButton*>(QStringLiteral("toolbarItem10")))
        connect(ql, &QToolButton::clicked, drawer_, &QBZTResultDrawer::quickLookAction);

    NotificationCenter::distributed().addObserver(
        drawer_, QStringLiteral("selectionDidChange"), QString(), [this](const Notification& n) {
            // None while the window is being destroyed.
            QBZTResultList* list = panel_ ? panel_->resultList() : nullptr;
            if (list && n.object == panel_->windowIdString() && n.userInfo.value(QStringLiteral("drawer"), true).toBool())
                showSelectionInDrawer();
        });
    // Quick Look sleeps while another application is active and comes back
    // with the window.
    connect(qApp, &QGuiApplication::applicationStateChanged, drawer_, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            drawer_->applicationDidDeactivate();
        else if (isActiveWindow())
            drawer_->windowDidBecomeKey();
    });
    // Quick Look follows the key result window: another window taking the
    // keys puts this window's Quick Look to sleep (a result window then
    // wakes its own with its own selection); this window coming back wakes
    // it. Menus and tool tips take no keys and change nothing.
    connect(qApp, &QGuiApplication::focusWindowChanged, drawer_, [this](QWindow* focus) {
        if (!focus || !drawer_)
            return;
        const Qt::WindowType type = focus->type();
        if (type == Qt::Popup || type == Qt::ToolTip)
            return;
        if (focus == windowHandle())
            drawer_->windowDidBecomeKey();
        else if (!quickLook_ || focus != quickLook_->windowHandle())
            drawer_->applicationDidDeactivate();
    });
}

void QBZTResultWindow::toggleQuickLook()
{
    if (drawer_)
        drawer_->quickLookAction();
}

void QBZTResultWindow::showSelectionInDrawer()
{
    QBZTResultList* list = panel_->resultList();
    if (!list || !drawer_)
        return;
    FoundItemList items;
    QString flag;
    list->drawerSelection(&items, &flag);
    drawer_->showExtraInfoForItem(items, flag, list);
}

QRect QBZTResultWindow::rectOfItem(const FoundItemPtr& item) const
{
    if (!item || !view_ || !model_ || !view_->selectionModel())
        return {};
    const int nameColumn = model_->columnOf(QStringLiteral("Name"));
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
        if (model_->itemAtRow(index.row()) != item)
            continue;
        const QRect cell = view_->visualRect(model_->index(index.row(), qMax(0, nameColumn)));
        if (!cell.isValid())
            return {};
        const QPoint global = view_->viewport()->mapToGlobal(cell.topLeft());
        return QRect(global + QPoint(28, 18), QSize(16, 16));
    }
    return {};
}

void QBZTResultWindow::placeQuickLook()
{
    // Quick Look opens beside the item it shows, else over the middle of
    // this window; wholly on this window's screen either way. The frame is
    // fitted before the window is shown: a window manager moves a mapped
    // window later than it is told, so fitting after the move would see the
    // old place.
    if (!quickLook_ || !drawer_)
        return;
    const QRect from = rectOfItem(drawer_->previewItemAtIndex(drawer_->indexOfCurrentURL()));
    QSize size = quickLook_->frameGeometry().size();
    if (size == quickLook_->size())
        size += QSize(0, 32); // not decorated yet: room for a title bar
    QRect frame(QPoint(), size);
    if (from.isEmpty())
        frame.moveCenter(frameGeometry().center());
    else
        frame.moveTopLeft(from.bottomRight() + QPoint(8, 8));
    QScreen* screen = screenForNewWindow(quickLook_);
    if (screen)
        frame = placement::placedInside(frame, screen->availableGeometry());
    quickLook_->move(frame.topLeft());
    keepOnParentScreen(quickLook_);
}

void QBZTResultWindow::openDrawer()
{
    if (drawer_)
        drawer_->openDrawer();
}

} // namespace ferrow
