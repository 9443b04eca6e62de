#pragma once
// The menu side of a result window's controller: it answers what the
// application's menus ask of the window (ResultWindowMenus) by asking the
// window's result list and basket column, reports the window as the key
// window while it is in front, and carries out the menu commands on the
// window in front.
//
// It lives as a child of the window's QBZTResultPanel; the window's key
// controller names the panel (setServedBy), so the menus find it. The
// few facts only the widgets know (where the keyboard focus is, switching to
// the drawer) come through Host.
#include "ResultWindowMenus.h"

#include "results/QBZTResultList.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace ferrow {

class MenuModel;
class QBZTBasketCntrl;
class QBZTPathList;
class QBZTResultDrawer;
class QBZTResultList;
class QBZTResultPanel;
struct MenuItem;

class QBZTResultWindowMenus : public QObject, public ResultWindowMenus {
    Q_OBJECT
public:
    struct Host {
        // The keyboard focus is in the list or the image browser.
        std::function<bool()> focusInList;
        // The window's drawer (null when it has none).
        std::function<QBZTResultDrawer*()> drawer;
        // The path bar whose table has the keyboard focus (null for none).
        std::function<QBZTPathList*()> focusedPathBar;
    };

    // The menus of the application, by what their items do.
    enum class Menu { File, FolderBasket, ParentBasket, View, Result, Label, Basket };

    // Attaches the menu side to a result window's controller (made once; a
    // second call answers the first one).
    static QBZTResultWindowMenus* attach(QBZTResultPanel* panel, Host host = {});
    // The menu side of a controller: the panel itself, or the object the
    // window reports as the key window's controller (setServedBy).
    static QBZTResultWindowMenus* of(QObject* controller);
    static void setServedBy(QObject* keyController, QBZTResultPanel* panel);
    // The key window's menu side, when the key window is a result window.
    static QBZTResultWindowMenus* keyWindow();

    QBZTResultPanel* panel() const;
    QBZTResultList* resultList() const;
    QBZTBasketCntrl* basketColumn() const;
    void setHost(Host host) { host_ = std::move(host); }

    // ResultWindowMenus.
    void updateBasketQuicklyItems(MenuModel& menu) override;
    void resultListUpdateFileMenuItems(MenuModel& menu) override;
    void setupResultMenu(MenuModel& menu) override;
    void setupLabelMenu(MenuModel& menu) override;
    // The View menu's check marks for this window.
    void setupViewMenu(MenuModel& menu);
    // View > Preview in the Drawer: previews in the drawers on or off.
    void togglePreviewInDrawer();
    void basketsUpdateFileMenuItems(MenuModel& menu) override;
    // New Basket and New Smart Basket, and the four lists of saved baskets
    // (items 1 to 4: make active, remove, modify, delete) as submenus.
    void setupBasketMenus(MenuModel& menu) override;
    // The four lists leave the Basket menu (no result window in front).
    static void DetachBasketLists(MenuModel& menu);
    QString resultWindowTitle() const override;
    bool hasDrawer() const override;

    // A menu command on this window; answers whether it was carried out
    // (a command that cannot act now beeps).
    bool perform(Menu menu, int tag);

    // Every item of the application's menus that acts on the window in front
    // gets its action: it is carried out by the key result window, or beeps
    // when none is key.
    static void installMenuActions(MenuModel* file, MenuModel* folderBasket, MenuModel* parentBasket,
                                   MenuModel* view, MenuModel* result, MenuModel* label, MenuModel* basket);

    // The Result menu's own commands.
    void selectAllDuplicates();
    void findEmptyFolders();

private:
    explicit QBZTResultWindowMenus(QBZTResultPanel* panel, Host host);
    bool focusInList() const;
    QBZTPathList* focusedPathBar() const;
    // The make-basket menus' state for the focus now.
    QBZTResultList::BasketQuicklyState basketQuicklyState() const;
    void windowClosing();

    QPointer<QBZTResultPanel> panel_;
    Host host_;
};

} // namespace ferrow
