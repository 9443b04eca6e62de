/*
 * Keeps an ordered list of shared menu items and emits changed() after each edit of the list, so
 * that listeners can rebuild. Writing to an item's fields directly emits nothing. A failed search
 * gives -1 or null, and itemAt and removeItemAtIndex accept -1, so searches chain without a check
 * between them.
 */
#include "MenuModel.h"

namespace ferrow {

MenuModel::MenuModel(const QString& title, QObject* parent) : QObject(parent), title_(title) {}

MenuItemPtr MenuModel::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

MenuItemPtr MenuModel::itemWithTag(int tag) const { return itemAt(indexOfItemWithTag(tag)); }

// The first item wins when tags repeat; separators are passed over whatever their tag.
int MenuModel::indexOfItemWithTag(int tag) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (!items_.at(i)->separator && items_.at(i)->tag == tag)
            return i;
    return -1;
}

int MenuModel::indexOfItem(const MenuItemPtr& item) const { return int(items_.indexOf(item)); }

MenuItemPtr MenuModel::addItem(const QString& title, int tag, const QString& action, const QString& key)
{
    auto item = std::make_shared<MenuItem>();
    item->title = title;
    item->tag = tag;
    item->action = action;
    item->keyEquivalent = key;
    items_.append(item);
    emit changed();
    return item;
}

MenuItemPtr MenuModel::addSeparator()
{
    auto item = std::make_shared<MenuItem>();
    item->separator = true;
    item->tag = INT_MIN;
    items_.append(item);
    emit changed();
    return item;
}

void MenuModel::addItem(const MenuItemPtr& item)
{
    items_.append(item);
    emit changed();
}

void MenuModel::insertItem(const MenuItemPtr& item, int index)
{
    // Positions are clamped: with 3 items, -2 inserts at 0 and 9 appends at 3.
    items_.insert(qBound(0, index, int(items_.size())), item);
    emit changed();
}

void MenuModel::removeItemAtIndex(int index)
{
    if (index < 0 || index >= items_.size())
        return;
    items_.removeAt(index);
    emit changed();
}

void MenuModel::removeItem(const MenuItemPtr& item) { removeItemAtIndex(indexOfItem(item)); }

void MenuModel::removeAllItems()
{
    items_.clear();
    emit changed();
}

void MenuModel::update()
{
    // The callback may refill this menu, and each of its edits emits changed().
    if (needsUpdate)
        needsUpdate(*this);
}

} // namespace ferrow
