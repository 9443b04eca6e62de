// The result window's drawer: the dock beside the list, the Info and Quick
// Look toolbar items, and the selection the drawer follows.
#include "results/ui/QBZTResultWindow.h"

#include "platform/NotificationCenter.h"
#include "results/QBZTResultDrawer.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultDrawerView.h"

#include <QGuiApplication>
#include <QToolButton>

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

    if (auto* info = findChild<QToolButton*>(QStringLiteral("toolbarItem11")))
        connect(info, &QToolButton::clicked, drawer_, &QBZTResultDrawer::toolBarInfoAction);
    if (auto* ql = findChild<QToolButton*>(QStringLiteral("toolbarItem10")))
        connect(ql, &QToolButton::clicked, drawer_, &QBZTResultDrawer::quickLookAction);

    NotificationCenter::distributed().addObserver(
        drawer_, QStringLiteral("selectionDidChange"), QString(), [this](const Notification& n) {
            QBZTResultList* list = panel_->resultList();
            if (list && n.object == panel_->windowIdString())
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
}

void QBZTResultWindow::showSelectionInDrawer()
{
    QBZTResultList* list = panel_->resultList();
    if (!list || !drawer_)
        return;
    const FoundItemList items = list->selectedItems();
    drawer_->showExtraInfoForItem(items,
                                  items.empty() ? QStringLiteral("isEmptySelection")
                                                : QStringLiteral("isMultipleSelection"),
                                  list);
}

void QBZTResultWindow::openDrawer()
{
    if (drawer_)
        drawer_->openDrawer();
}

} // namespace ferrow
