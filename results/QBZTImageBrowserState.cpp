/*
 * Holds the image browser's state as plain data and callbacks, with no drawing. The sort menu must
 * be filled by setup() first; a chosen tag then edits the caller's sort order and moves the check
 * marks to match. The group functions take an item list in display order: it is cut into runs, the
 * runs become index ranges, and the ranges can be checked against an item count. A view switch
 * spans two calls, switchViewAction() to start and displayDidEnd() to finish, and refuses another
 * start in between.
 */
#include "QBZTImageBrowserState.h"

#include "ResultColumns.h"
#include "platform/StringTable.h"

namespace ferrow {

const QStringList& QBZTBrowserSortMenu::keyIdentifiers()
{
    // The position in this list is the item's tag, and setup() hides the first three by index, so
    // a reordering must be matched there.
    static const QStringList keys{QStringLiteral("DuplicateGroup"), QStringLiteral("Priority"),
                                  QStringLiteral("FerrowLabel"),    QStringLiteral("Name"),
                                  QStringLiteral("Date_Modified"),  QStringLiteral("Date_Created"),
                                  QStringLiteral("Size"),           QStringLiteral("Kind")};
    return keys;
}

void QBZTBrowserSortMenu::setup(bool isDuplicateSearch, bool hasPriorities, bool showLabelKey)
{
    items_.clear();
    const QStringList& keys = keyIdentifiers();
    for (int tag = 0; tag < keys.size(); ++tag) {
        BrowserSortMenuItem item;
        item.tag = tag;
        const std::optional<ResultColumnSetup> setup = ResultColumnSetupFor(keys.at(tag));
        if (setup) {
            item.descriptor = setup->prototype;
            item.title = ResultColumnTitle(*setup);
        }
        // A key without a column setup still gets its identifier as sort key and title, so no
        // entry is left blank.
        if (item.descriptor.key.isEmpty())
            item.descriptor.key = keys.at(tag);
        if (item.title.isEmpty())
            item.title = keys.at(tag);
        items_.append(item);
    }
    items_.append(BrowserSortMenuItem{-1, {}, {}, false, false, true});
    items_.append(BrowserSortMenuItem{100, tr_(QStringLiteral("Ascending")), {}, false, false, false});
    items_.append(BrowserSortMenuItem{101, tr_(QStringLiteral("Descending")), {}, false, false, false});
    // Hidden entries stay in the list, so tags keep matching positions and lookups still find
    // them.
    items_[0].hidden = !isDuplicateSearch;
    items_[1].hidden = !hasPriorities;
    items_[2].hidden = !showLabelKey;
    updated_ = true;
}

const BrowserSortMenuItem* QBZTBrowserSortMenu::itemWithTag(int tag) const
{
    for (const BrowserSortMenuItem& item : items_)
        if (item.tag == tag && !item.isSeparator)
            return &item;
    return nullptr;
}

// An exact match wins over one with the opposite direction, which is why the list is walked twice.
int QBZTBrowserSortMenu::indexRepresenting(const QBZTSortDescriptor& d) const
{
    QBZTSortDescriptor reversed = d;
    reversed.ascending = !d.ascending;
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].tag >= 0 && items_[i].tag < 100 && items_[i].descriptor == d)
            return i;
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].tag >= 0 && items_[i].tag < 100 && items_[i].descriptor == reversed)
            return i;
    return -1;
}

std::optional<QString> QBZTBrowserSortMenu::selectMenuItemWithRepresentedObject(const QBZTSortDescriptor& d,
                                                                                bool ascending)
{
    const int found = indexRepresenting(d);
    if (found < 0)
        return std::nullopt;
    // This pass rewrites the mark of every entry, clearing the former key's too, so the new key is
    // marked after it.
    for (BrowserSortMenuItem& item : items_)
        item.on = (item.tag == (ascending ? 100 : 101));
    items_[found].on = true;
    return items_[found].title;
}

bool QBZTBrowserSortMenu::sortPopupAction(int tag, QBZTSortDescriptors& order)
{
    if (tag != 100 && tag != 101) {
        const BrowserSortMenuItem* item = itemWithTag(tag);
        if (!item)
            return false;
        const QBZTSortDescriptor d = item->descriptor;
        order.removeAll(d);
        // The chosen key becomes the primary one and the earlier keys stay behind it as
        // tie-breakers.
        order.prepend(d);
        selectMenuItemWithRepresentedObject(d, d.ascending);
        return true;
    }
    if (order.isEmpty())
        return false;
    const QBZTSortDescriptor s = order.first();
    const bool wantAscending = tag == 100;
    QBZTSortDescriptor first = s;
    // The menu entry takes the new direction as well, so picking that key again later keeps it.
    // With Name ascending first, tag 101 turns both the entry and order[0] to descending.
    if (s.ascending != wantAscending) {
        first.ascending = wantAscending;
        for (BrowserSortMenuItem& item : items_)
            if (item.tag >= 0 && item.tag < 100 && item.descriptor == s)
                item.descriptor = first;
    }
    selectMenuItemWithRepresentedObject(first, first.ascending);
    order[0] = first;
    return true;
}

// Only neighbours are merged, and a null item counts as group 0. Groups 5, 5, 7, 5 give the runs
// (5,2), (7,1), (5,1).
QList<GroupIBInfo> BuildGroupTable(const FoundItemList& items)
{
    QList<GroupIBInfo> table;
    for (const FoundItemPtr& item : items) {
        const qint32 g = item ? item->groupCount() : 0;
        if (!table.isEmpty() && table.last().groupID == g)
            ++table.last().groupCountInBasket;
        else
            table.append(GroupIBInfo{g, 1});
    }
    return table;
}

// Run lengths 2, 1, 1 give (0,2), (2,1), (3,1).
QList<QPair<qsizetype, qsizetype>> GroupRanges(const QList<GroupIBInfo>& table)
{
    QList<QPair<qsizetype, qsizetype>> out;
    qsizetype soFar = 0;
    for (const GroupIBInfo& g : table) {
        out.append({soFar, g.groupCountInBasket});
        soFar += g.groupCountInBasket;
    }
    return out;
}

// An empty table fits any count, and a table covering fewer items than count passes too.
bool GroupRangesFit(const QList<GroupIBInfo>& table, qsizetype count)
{
    for (const auto& r : GroupRanges(table))
        if (r.first < 0 || r.second < 0 || r.first + r.second > count)
            return false;
    return true;
}

QList<short> StripeValues(const FoundItemList& items)
{
    QList<short> out;
    out.reserve(qsizetype(items.size()));
    // Starting at 2 makes the first group's stripe 1.
    short stripe = 2;
    bool has = false;
    qint32 last = 0;
    for (const FoundItemPtr& item : items) {
        const qint32 g = item ? item->groupCount() : 0;
        // Ungrouped items leave the last group untouched, so groups 5, 0, 5, 7 give 1, 0, 1, 2.
        if (g <= 0) {
            out.append(0);
            continue;
        }
        if (!has || g != last)
            stripe = stripe == 1 ? 2 : 1;
        has = true;
        last = g;
        out.append(stripe);
    }
    return out;
}

bool QBZTViewSwitch::switchViewAction(int tag)
{
    if (isSwitchingView_ || (canSwitch && !canSwitch()))
        return false;
    if (clearSelection)
        clearSelection();
    const bool toBrowser = tag == 2;
    if (readShowsBrowser && readShowsBrowser() == toBrowser)
        return false;
    if (storeShowsBrowser)
        storeShowsBrowser(toBrowser);
    isSwitchingViewToList_ = !toBrowser;
    // Set before reload(), so a display that ends inside that call is still recognised by
    // displayDidEnd().
    isSwitchingView_ = true;
    if (reload)
        reload(toBrowser);
    return true;
}

void QBZTViewSwitch::displayDidEnd()
{
    // A display that ends without a switch under way swaps nothing.
    if (!isSwitchingView_)
        return;
    isSwitchingView_ = false;
    if (showContainer)
        showContainer(!isSwitchingViewToList_);
}

void CheckButtonPress::mouseDown(qsizetype cellIndex, const QRectF& buttonRect)
{
    cell_ = cellIndex;
    rect_ = cellIndex >= 0 ? buttonRect : QRectF();
    inside_ = cellIndex >= 0;
}

bool CheckButtonPress::mouseDragged(const QPointF& point)
{
    if (cell_ < 0)
        return false;
    inside_ = rect_.contains(point);
    return true;
}

qsizetype CheckButtonPress::mouseUp(const QPointF& point)
{
    // The release point itself is tested, so the result doesn't depend on a drag event having come
    // first.
    const qsizetype toggled = (cell_ >= 0 && rect_.contains(point)) ? cell_ : -1;
    cell_ = -1;
    inside_ = false;
    rect_ = {};
    return toggled;
}

void CollapsedGroupsMemory::save(qint32 basketId, const QList<int>& collapsed)
{
    // An empty list needs no entry, since saved() answers an empty list for an unknown basket.
    if (collapsed.isEmpty())
        memory_.remove(basketId);
    else
        memory_.insert(basketId, collapsed);
}

} // namespace ferrow
