#include "MenuMirror.h"

#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace ferrow {

namespace {
QKeySequence shortcutFor(const QString& key)
{
    if (key.isEmpty())
        return {};
    if (key == QLatin1String("\r"))
        return QKeySequence(Qt::CTRL | Qt::Key_Return);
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
            sub->setToolTipsVisible(true);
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
// Rebuilds its menu from the model: kept as the menu's child so that the
// menus of a bar can be brought up to date without being shown.
class MenuRefresher : public QObject {
public:
    MenuRefresher(QMenu* menu, MenuModel* model, QBFerrowApp* app) : QObject(menu), menu_(menu), model_(model), app_(app)
    {
    }
    void refresh()
    {
        if (model_)
            rebuild(menu_, model_, app_);
    }

private:
    QMenu* menu_;
    QPointer<MenuModel> model_;
    QBFerrowApp* app_;
};

// A menu's items are enabled as of its last showing, and a disabled item's
// shortcut does not fire: before a key with Ctrl is matched against the
// shortcuts, the menus of the focused window's bar are brought up to date,
// as they are when shown. A text field with nothing to undo leaves Ctrl+Z
// to the window's Undo.
class ShortcutValidator : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || QApplication::activePopupWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Once, for the widget the key goes to (the window when nothing has
        // the focus), not again for each parent it is passed on to.
        QWidget* target = QApplication::focusWidget();
        if (!widget || !(key->modifiers() & Qt::ControlModifier) || (target ? widget != target : !widget->isWindow()))
            return false;
        if (QMenuBar* bar = widget->window()->findChild<QMenuBar*>())
            refreshBar(bar);
        auto* line = qobject_cast<QLineEdit*>(widget);
        return line && key->matches(QKeySequence::Undo) && !line->isUndoAvailable();
    }

private:
    static void refreshBar(QMenuBar* bar)
    {
        QList<QPointer<MenuRefresher>> refreshers;
        for (QAction* a : bar->actions())
            if (QMenu* menu = a->menu())
                for (QObject* child : menu->children())
                    if (auto* r = dynamic_cast<MenuRefresher*>(child))
                        refreshers.append(r);
        for (const QPointer<MenuRefresher>& r : refreshers)
            if (r)
                r->refresh();
    }
};

void installShortcutValidator()
{
    static QPointer<ShortcutValidator> installed;
    if (installed || !qApp)
        return;
    installed = new ShortcutValidator(qApp);
    qApp->installEventFilter(installed);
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
    installShortcutValidator();
    for (const std::shared_ptr<MenuModel>& model : app->menus().bar()) {
        QMenu* menu = bar->addMenu(model->title());
        menu->setObjectName(model->title());
        menu->setToolTipsVisible(true);
        new MenuRefresher(menu, model.get(), app);
        MirrorMenu(menu, model.get(), app);
    }
}

} // namespace ferrow
