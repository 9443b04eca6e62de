#pragma once
// What the application's menus ask of a result window: the result window's
// controller implements it, and the menus fill themselves through it while
// that window is key.
#include <QString>

class QObject;

namespace ferrow {

class MenuModel;

class ResultWindowMenus {
public:
    virtual ~ResultWindowMenus() = default;
    // Result list.
    virtual void updateBasketQuicklyItems(MenuModel& menu) = 0;
    virtual void resultListUpdateFileMenuItems(MenuModel& menu) = 0;
    virtual void setupResultMenu(MenuModel& menu) = 0;
    virtual void setupLabelMenu(MenuModel& menu) = 0;
    // Basket column.
    virtual void basketsUpdateFileMenuItems(MenuModel& menu) = 0;
    virtual void setupBasketMenus(MenuModel& menu) = 0;
    // The window's title, for the Window menu.
    virtual QString resultWindowTitle() const = 0;

    // The window's drawer, as the shared preview window reports to it.
    virtual bool hasDrawer() const { return true; }
    virtual void drawerWindowWillClose() {}
    virtual void drawerSetLastKeyWindowWasQuickLook(bool on) {}
    virtual void drawerSetIndexOfCurrentURL() {}
};

// The controller of the key window (a search or result window controller),
// as the window widgets report it; null when no window of ours is key.
QObject* KeyWindowController();
void SetKeyWindowController(QObject* controller);
// The controller's result-window side, or null.
ResultWindowMenus* AsResultWindow(QObject* controller);

} // namespace ferrow
