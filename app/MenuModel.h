#pragma once
// Menus as data: the application sets them up, fills and validates them
// without a display; the menu bar's QMenus are rebuilt from them each time
// one is about to show (app/ui/MenuMirror.h).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace ferrow {

class MenuModel;

struct MenuItem {
    QString title;
    int tag = 0;
    // The action's name, as the validation tells the items apart; empty for
    // an item without action (or a separator).
    QString action;
    QString keyEquivalent;       // "x": Ctrl+X, "X": Ctrl+Shift+X
    QString toolTip;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    int indentation = 0;
    QPointer<QObject> target;    // null: the key window's controller
    QVariant representedObject;
    std::shared_ptr<MenuModel> submenu;
    std::function<void(MenuItem&)> handler;
};
using MenuItemPtr = std::shared_ptr<MenuItem>;

class MenuModel : public QObject {
    Q_OBJECT
public:
    explicit MenuModel(const QString& title = {}, QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    const QList<MenuItemPtr>& items() const { return items_; }
    int count() const { return int(items_.size()); }
    MenuItemPtr itemAt(int index) const;
    MenuItemPtr itemWithTag(int tag) const;
    int indexOfItemWithTag(int tag) const;
    int indexOfItem(const MenuItemPtr& item) const;

    MenuItemPtr addItem(const QString& title, int tag = 0, const QString& action = {},
                        const QString& key = {});
    MenuItemPtr addSeparator();
    void addItem(const MenuItemPtr& item);
    void insertItem(const MenuItemPtr& item, int index);
    void removeItemAtIndex(int index);
    void removeItem(const MenuItemPtr& item);
    void removeAllItems();

    // Called before the menu shows (the delegate's menuNeedsUpdate).
    std::function<void(MenuModel&)> needsUpdate;
    void update();

signals:
    void changed();

private:
    QString title_;
    QList<MenuItemPtr> items_;
};

} // namespace ferrow
