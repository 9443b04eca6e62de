/*
 * Opens file panels for callers and fills pull-downs and label menus from saved data. Both ask
 * functions configure a panel and hand it to one runner, which reports the result through the
 * caller's handler and frees the panel. The popup functions taking a key first read the dictionary
 * from the preferences, then go on to the overload that does the work. Nothing is kept between
 * calls.
 */
#include "foundation/ui/QBInterfaceUtilitiesUI.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/ui/QBOpenPanel.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace ferrow {

namespace {

constexpr int kOKButton = 1;
constexpr int kCancelButton = 0;

QString promptText(const QString& promptKey)
{
    return promptKey.isEmpty() ? QString() : StringTable::localized(promptKey);
}

// Runs the panel as a sheet on window, or modally; calls didEnd once and
// deletes the panel afterwards.
QBOpenPanel* runPanel(QBOpenPanel* panel, QWidget* window, const QBInterfaceUtilitiesUI::PanelEnd& didEnd,
                      const QVariant& sheetContext)
{
    if (window) {
        panel->setWindowModality(Qt::WindowModal);
        // This runs after the function has returned, so the handler and context are captured by
        // value; references to the caller's arguments would dangle by then.
        QObject::connect(panel, &QDialog::finished, panel, [panel, didEnd, sheetContext](int result) {
            if (didEnd)
                didEnd(panel, result == QDialog::Accepted ? kOKButton : kCancelButton, sheetContext);
            panel->deleteLater();
        });
        panel->open();
        return panel;
    }
    panel->setWindowModality(Qt::ApplicationModal);
    // exec blocks in its own event loop until the user finishes, so the handler below runs before
    // the caller gets control back.
    const int result = panel->exec();
    if (didEnd)
        didEnd(panel, result == QDialog::Accepted ? kOKButton : kCancelButton, QVariant());
    panel->deleteLater();
    // The panel is already due for deletion, so the modal case gives the caller no pointer to
    // keep.
    return nullptr;
}

QVariantMap savedTypesOf(const QString& key)
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    return prefs ? prefs->dictionaryForKey(key) : QVariantMap();
}

} // namespace

QStringList QBInterfaceUtilitiesUI::suffixesForTypes(const QStringList& types)
{
    QStringList suffixes;
    // Each type is copied because it is edited: " .app " is trimmed, loses its dot and becomes
    // "desktop". Blank entries are dropped, and a repeat is skipped after these steps, so "app"
    // and "desktop" together give one suffix, in first-seen order.
    for (QString t : types) {
        t = t.trimmed();
        if (t.startsWith(QLatin1Char('.')))
            t.remove(0, 1);
        if (t.isEmpty())
            continue;
        // Applications are desktop entries here.
        if (t == QLatin1String("app"))
            t = QStringLiteral("desktop");
        if (!suffixes.contains(t))
            suffixes << t;
    }
    return suffixes;
}

QBOpenPanel* QBInterfaceUtilitiesUI::askForDirectories(const PanelEnd& didEnd, QWidget* window,
                                                       const QString& promptKey, bool includeSmartFolder)
{
    // The parent is the top-level window that holds the given widget, so a sheet blocks that whole
    // window even when a small control was passed.
    auto* panel = new QBOpenPanel(window ? window->window() : nullptr);
    panel->setChoosesDirectories(true, includeSmartFolder ? QStringList{QStringLiteral("savedSearch")}
                                                          : QStringList());
    panel->setMessage(promptText(promptKey));
    return runPanel(panel, window, didEnd, QVariant());
}

QBOpenPanel* QBInterfaceUtilitiesUI::askForTypes(const PanelEnd& didEnd, QWidget* window, const QStringList& types,
                                                 const QString& promptKey, const QVariant& userInfo)
{
    auto* panel = new QBOpenPanel(window ? window->window() : nullptr);
    panel->setChoosesOneFile(suffixesForTypes(types));
    panel->setMessage(promptText(promptKey));
    return runPanel(panel, window, didEnd, userInfo);
}

void QBInterfaceUtilitiesUI::setupTypesPopupMenu(QMenu* menu, const QString& key)
{
    setupTypesPopupMenu(menu, savedTypesOf(key));
}

void QBInterfaceUtilitiesUI::setupTypesPopupMenu(QComboBox* popup, const QString& key)
{
    setupTypesPopupMenu(popup, savedTypesOf(key));
}

void QBInterfaceUtilitiesUI::setupTypesPopupMenu(QMenu* menu, const QVariantMap& savedTypes)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    // With 10 items the indexes 3, 2 and 1 go, leaving the first and the last six. With seven or
    // fewer the signed start is below 1 and nothing is removed. The list is a copy, so removals do
    // not shift its indexes.
    for (qsizetype i = actions.size() - 7; i >= 1; --i) {
        menu->removeAction(actions.at(i));
        // removeAction only detaches the item. Those the menu owns are deleted here; an action
        // with another parent may still be in use there and is left alive.
        if (actions.at(i)->parent() == menu)
            delete actions.at(i);
    }
    const QStringList names = QBInterfaceUtilities::savedTypeGroupNames(savedTypes);
    // Each name is inserted at index 1, ahead of the one before it, so walking backwards leaves
    // the groups in the order of the list.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        const QString& name = names.at(i);
        auto* item = new QAction(StringTable::localized(name), menu);
        item->setData(name);
        const QList<QAction*> now = menu->actions();
        // A null position makes insertAction append, which covers a menu that holds only its first
        // item.
        menu->insertAction(now.size() > 1 ? now.at(1) : nullptr, item);
    }
}

void QBInterfaceUtilitiesUI::setupTypesPopupMenu(QComboBox* popup, const QVariantMap& savedTypes)
{
    if (!popup)
        return;
    // Going down keeps the lower indexes valid, since each removal shifts only the items behind
    // it.
    for (int i = popup->count() - 7; i >= 1; --i)
        popup->removeItem(i);
    const QStringList names = QBInterfaceUtilities::savedTypeGroupNames(savedTypes);
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        popup->insertItem(qMin(1, popup->count()), StringTable::localized(names.at(i)), names.at(i));
}

void QBInterfaceUtilitiesUI::setupLabelMenu(QMenu* menu)
{
    setupLabelMenu(menu, QBInterfaceUtilities::labelMenuEntries());
}

void QBInterfaceUtilitiesUI::setupLabelMenu(QMenu* menu, const QList<QBInterfaceUtilities::LabelMenuEntry>& entries)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    for (const auto& e : entries) {
        // Positions come from the entries, so one that lies outside this menu is skipped and a
        // shorter menu gets only the labels that fit.
        if (e.position < 0 || e.position >= actions.size())
            continue;
        QPixmap pixmap;
        if (!e.image.isNull()) {
            // An image takes precedence; the colour is used only when there is none.
            pixmap = QPixmap::fromImage(e.image);
        } else if (e.color.isValid()) {
            pixmap = QPixmap(12, 12);
            // A new pixmap has undefined contents, so the corners around the circle must be
            // cleared first.
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(e.color.darker(130));
            p.setBrush(e.color);
            // The half-pixel inset keeps the one-pixel outline inside the 12 by 12 pixmap: the
            // circle spans 0.5 to 11.5 and its pen reaches 0 to 12. The painter ends with this
            // block, before the pixmap is made into an icon.
            p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
        }
        if (pixmap.isNull())
            continue; // no image: the item stays as it was
        QAction* item = actions.at(e.position);
        item->setText(e.name);
        item->setIcon(QIcon(pixmap));
    }
}

} // namespace ferrow
