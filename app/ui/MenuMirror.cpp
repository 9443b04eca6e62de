#include "MenuMirror.h"

#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace ferrow {

namespace {
QKeySequence shortcutFor(const QString& key)
{
    if (key.isEmpty())
        return {};
    const bool shift = key.at(0).isUpper();
    QString k = key.toUpper();
    return QKeySequence((shift ? QStringLiteral("Ctrl+Shift+") : QStringLiteral("Ctrl+")) + k);
}

void rebuild(QMenu* menu, MenuModel* model, QBFerrowApp* app)
{
    model->update();
    menu->clear();
    for (const MenuItemPtr& item : model->items()) {
        if (item->separator) {
            menu->addSeparator();
            continue;
        }
        const QString title = QString(item->indentation * 4, QLatin1Char(' ')) + item->title;
        if (item->submenu) {
            QMenu* sub = menu->addMenu(title);
            MirrorMenu(sub, item->submenu.get(), app);
            continue;
        }
        QAction* a = menu->addAction(title);
        a->setShortcut(shortcutFor(item->keyEquivalent));
        a->setToolTip(item->toolTip);
        a->setCheckable(item->checked);
        a->setChecked(item->checked);
        a->setEnabled(item->enabled && (!app || app->validateMenuItem(*item)) && (item->handler != nullptr));
        std::weak_ptr<MenuItem> weak = item;
        QObject::connect(a, &QAction::triggered, menu, [weak] {
            if (MenuItemPtr i = weak.lock())
                if (i->handler)
                    i->handler(*i);
        });
    }
}
} // namespace

void MirrorMenu(QMenu* menu, MenuModel* model, QBFerrowApp* app)
{
    QPointer<MenuModel> m(model);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, m, app] {
        if (m)
            rebuild(menu, m, app);
    });
    rebuild(menu, model, app);
}

void MirrorMenuBar(QMenuBar* bar, QBFerrowApp* app)
{
    for (const std::shared_ptr<MenuModel>& model : app->menus().bar()) {
        QMenu* menu = bar->addMenu(model->title());
        menu->setObjectName(model->title());
        MirrorMenu(menu, model.get(), app);
    }
}

} // namespace ferrow
