// The search window's share of the Search and Criteria Panes menus.
#include "MenuModel.h"
#include "QBZTSearchPanel.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "platform/StringTable.h"

namespace ferrow {

namespace {
QString text(const char* key) { return StringTable::localized(QString::fromLatin1(key), QStringLiteral("SearchWindow")); }
} // namespace

void QBZTSearchPanel::setupSearchMenu(MenuModel& menu)
{
    for (int i = menu.count() - 1; i >= 2; --i)
        menu.removeItemAtIndex(i);
    menu.addSeparator();
    QPointer<QBZTSearchPanel> self(this);
    auto add = [&](const char* key, int tag, bool checked, const QString& shortcut) {
        MenuItemPtr item = menu.addItem(text(key), tag, QStringLiteral("toggleModeAction:"), shortcut);
        item->checked = checked;
        item->target = this;
        item->handler = [self, tag](MenuItem&) {
            if (self)
                self->toggleModeAction(tag, true);
        };
    };
    add("Basic_Mode", kBasicModeMenuTag, isBasicMode_, QStringLiteral("1"));
    add("Advanced_Mode", kAdvancedModeMenuTag, !isBasicMode_, QStringLiteral("2"));
}

void QBZTSearchPanel::setupCriteriaPanesMenus(MenuModel& menu)
{
    menu.removeAllItems();
    for (const QVariant& v : criteriaViewsArray_) {
        const QVariantMap entry = v.toMap();
        QBZTCriteriaSuperview* pane = viewWithTag(entry.value(QStringLiteral("View Tag")).toInt());
        if (!pane)
            continue;
        MenuItemPtr item = menu.addItem(pane->name(), pane->paneTag());
        item->checked = entry.value(QStringLiteral("Is Installed")).toBool();
        item->enabled = !isBasicMode_;
    }
}

} // namespace ferrow
