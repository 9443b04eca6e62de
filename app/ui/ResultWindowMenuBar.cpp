/*
 * Gives a result window its copy of the application's menus and a helper object that answers for
 * them. The helper is a child of the window and watches its activation: once the window becomes
 * active, the helper is registered as the key window's controller, and the menu updates then
 * arrive here. Most updates pass straight on to a second object attached to the window's panel,
 * while reveal and open are decided here from the widget that holds the focus. Handlers left in
 * menu items hold guarded pointers and look the list up again when chosen, so an item that
 * outlives the window does nothing.
 */
#include "ResultWindowMenuBar.h"

#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTResultWindowMenus.h"
#include "app/ResultWindowMenus.h"
#include "app/ui/MenuMirror.h"
#include "results/QBZTPathList.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QPointer>

namespace ferrow {

namespace {

// The controller the menus see while the result window is key.
class ResultWindowMenuController : public QObject, public ResultWindowMenus {
public:
    // The window is the QObject parent, so it deletes this controller; nobody else has to keep the
    // pointer.
    explicit ResultWindowMenuController(QBZTResultWindow& window)
        : QObject(&window)
        , window_(&window)
        , watchedWindow_(&window)
    {
        setObjectName(QStringLiteral("resultWindowMenus"));
        window.installEventFilter(this);
        // The rest of the menus are served by the controller's menu side,
        // which learns here what only the widgets know.
        QPointer<QBZTResultWindow> w(&window);
        // These callbacks answer questions of focus and widgets at the moment a menu asks, so
        // nothing about the focus is stored and no update is needed when it moves.
        QBZTResultWindowMenus::Host host;
        host.focusInList = [this] { return window_ && inListOrBrowser(QApplication::focusWidget()); };
        host.drawer = [w]() -> QBZTResultDrawer* { return w ? w->resultDrawer() : nullptr; };
        host.focusedPathBar = [this]() -> QBZTPathList* {
            QBZTPathBar* bar = window_ ? pathBarHolding(QApplication::focusWidget()) : nullptr;
            return bar ? &bar->pathList() : nullptr;
        };
        menus_ = QBZTResultWindowMenus::attach(&window.panel(), std::move(host));
        QBZTResultWindowMenus::setServedBy(this, &window.panel());
    }
    ~ResultWindowMenuController() override
    {
        // By now another window may have registered its own controller; clearing the registration
        // without this test would take the menus away from that window.
        if (KeyWindowController() == this)
            SetKeyWindowController(nullptr);
    }

    // Reacts to activation and not to deactivation: when the window loses its active state, the
    // isActiveWindow test fails and the registration stays until another controller replaces it or
    // this one is destroyed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared as objects: the window may be part-way through its
        // destruction, when it is a result window no more.
        if (event->type() == QEvent::ActivationChange && watched == watchedWindow_
            && static_cast<QWidget*>(watched)->isActiveWindow())
            SetKeyWindowController(this);
        // The event is observed, not consumed; the window still has to process its own activation
        // change.
        return false;
    }

    void updateBasketQuicklyItems(MenuModel& menu) override
    {
        if (menus_)
            menus_->updateBasketQuicklyItems(menu);
    }
    // The Result menu (select the duplicates, flag, unflag, empty folders)
    // and the Label menu's entries (1 the selection, 2 the basket on
    // display) act on this window's list.
    void setupResultMenu(MenuModel& menu) override
    {
        if (menus_)
            menus_->setupResultMenu(menu);
    }
    void setupLabelMenu(MenuModel& menu) override
    {
        if (menus_)
            menus_->setupLabelMenu(menu);
    }
    void basketsUpdateFileMenuItems(MenuModel& menu) override
    {
        if (menus_)
            menus_->basketsUpdateFileMenuItems(menu);
    }
    void setupBasketMenus(MenuModel& menu) override
    {
        if (menus_)
            menus_->setupBasketMenus(menu);
    }
    bool hasDrawer() const override { return menus_ && menus_->hasDrawer(); }
    QString resultWindowTitle() const override { return window_ ? window_->windowTitle() : QString(); }

    // Reveal (-4) and open (-5): the path bar's selected rows when its table
    // has the focus, else the list's or the image browser's selection.
    void resultListUpdateFileMenuItems(MenuModel& menu) override
    {
        // Open Selected Items (-3) and Quick Look (-6).
        if (menus_)
            menus_->resultListUpdateFileMenuItems(menu);
        MenuItemPtr reveal = menu.itemWithTag(-4);
        MenuItemPtr open = menu.itemWithTag(-5);
        // Both entries are switched off and lose their handlers first, so each early return below
        // leaves them disabled and without an action aimed at a previous window or selection.
        for (const MenuItemPtr& item : {reveal, open})
            if (item) {
                item->enabled = false;
                item->handler = nullptr;
            }
        if (!window_)
            return;
        QBZTResultList* list = window_->panel().resultList();
        QWidget* focus = QApplication::focusWidget();
        QPointer<QBZTResultWindow> w(window_);
        // A path bar with the focus wins over the list and ends the update here. Either way the
        // items' state and handler come from the same source.
        if (QBZTPathBar* bar = pathBarHolding(focus)) {
            QPointer<QBZTPathBar> b(bar);
            for (const auto& [item, tag] : {std::pair{reveal, -4}, std::pair{open, -5}}) {
                if (!item)
                    continue;
                item->enabled = bar->pathList().fileMenuItemEnabled(tag);
                // The tag is copied under a new name because it comes from a structured binding,
                // and the handler runs long after the loop's variables are gone.
                item->handler = [b, t = tag](MenuItem&) {
                    if (b)
                        b->pathList().fileMenuAction(t);
                };
            }
            return;
        }
        if (!list || !inListOrBrowser(focus))
            return;
        const QBZTResultList::FileMenuState st = list->updateFileMenuItems(true);
        if (reveal) {
            reveal->enabled = st.revealEnabled;
            // The list is fetched again through the window when the item is chosen, since the one
            // asked for the enabled state may have been replaced by then.
            reveal->handler = [w](MenuItem&) {
                if (w && w->panel().resultList())
                    w->panel().resultList()->contextualMenuAction(2);
            };
        }
        if (open) {
            open->enabled = st.openEnabled;
            open->handler = [w](MenuItem&) {
                if (w && w->panel().resultList())
                    w->panel().resultList()->contextualMenuAction(3);
            };
        }
    }

private:
    void aimAtList(MenuModel& menu, const QList<int>& tags, QBZTResultList::MenuKind kind)
    {
        QBZTResultList* list = window_ ? window_->panel().resultList() : nullptr;
        QPointer<QBZTResultWindow> w(window_);
        for (int tag : tags) {
            MenuItemPtr item = menu.itemWithTag(tag);
            if (!item)
                continue;
            item->enabled = list && list->validateMenuItem(kind, tag);
            item->handler = [w, tag, kind](MenuItem&) {
                QBZTResultList* l = w ? w->panel().resultList() : nullptr;
                if (!l)
                    return;
                if (kind == QBZTResultList::MenuKind::Label)
                    l->labelMenuAction(tag);
                else
                    l->resultMenuAction(tag);
            };
        }
    }
    // The focus may sit on a child of the table, such as its viewport, so descendants count too.
    // window_ is used unchecked: callers must test it first.
    QBZTPathBar* pathBarHolding(QWidget* focus) const
    {
        for (QBZTPathBar* bar : {window_->resultViews()->listPathBar(), window_->resultViews()->browserPathBar()})
            if (bar && focus && (focus == bar->table() || bar->table()->isAncestorOf(focus)))
                return bar;
        return nullptr;
    }
    // Has the same precondition as pathBarHolding: window_ must be set. A null focus, as when
    // another application is active, gives false.
    bool inListOrBrowser(QWidget* focus) const
    {
        if (!focus)
            return false;
        for (QWidget* view : {static_cast<QWidget*>(window_->listView()),
                              static_cast<QWidget*>(window_->resultViews()->browser())})
            if (view && (focus == view || view->isAncestorOf(focus)))
                return true;
        return false;
    }

    QPointer<QBZTResultWindow> window_;
    // Used for pointer comparison and not dereferenced; unlike window_, it does not turn null
    // while the window is being destroyed.
    const QObject* watchedWindow_;
    // Guarded because this object belongs with the panel and may go first; the forwarding methods
    // then leave the menu as it is.
    QPointer<QBZTResultWindowMenus> menus_;
};

} // namespace

void InstallResultWindowMenuBar(QBZTResultWindow& window, QBFerrowApp* app)
{
    MirrorMenuBar(window.menuBar(), app);
    new ResultWindowMenuController(window);
}

} // namespace ferrow
