#pragma once
// The image-browser half of a result list, without a display: the sort
// pop-up (eight keys and two directions), the browser's sort order, the group
// table, the collapse memory, the view switch and the check-button press.
// The browser widget (results/ui/QBResultIKBrowser) is a thin view over it.
#include "QBZTFoundItem.h"
#include "QBZTSortDescriptor.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ferrow {

// One entry of the sort pop-up. Tags 0..7 are the keys, 100 and 101 the
// directions; separators have tag -1.
struct BrowserSortMenuItem {
    int tag = -1;
    QString title;
    QBZTSortDescriptor descriptor; // the represented object of a key
    bool hidden = false;
    bool on = false;
    bool isSeparator = false;
};

class QBZTBrowserSortMenu {
public:
    // The eight column identifiers, in menu order.
    static const QStringList& keyIdentifiers();
    // `setupSortMenu`: the keys with their prototypes; hides "DuplicateGroup"
    // for a search that was not for duplicates, "Priority" without location
    // priorities and the label key with one location or "Show Ferrow Label"
    // off.
    void setup(bool isDuplicateSearch, bool hasPriorities, bool showLabelKey);
    const QList<BrowserSortMenuItem>& items() const { return items_; }
    const BrowserSortMenuItem* itemWithTag(int tag) const;
    bool isUpdated() const { return updated_; }

    // `selectMenuItemWithRepresentedObject:isAscending:`: the title of the
    // marked key, or nullopt when no item represents d (either direction),
    // in which case nothing changes.
    std::optional<QString> selectMenuItemWithRepresentedObject(const QBZTSortDescriptor& d, bool ascending);

    // `sortPopupAction:` for the chosen tag: edits the order in place and
    // answers whether it changed.
    bool sortPopupAction(int tag, QBZTSortDescriptors& order);

private:
    int indexRepresenting(const QBZTSortDescriptor& d) const;
    QList<BrowserSortMenuItem> items_;
    bool updated_ = false;
};

// One run of items of one duplicate group.
struct GroupIBInfo {
    qint32 groupID = 0;
    qsizetype groupCountInBasket = 0;
    bool operator==(const GroupIBInfo&) const = default;
};
// `updateiBrowserSortGroupInfo`: every maximal run of consecutive items with
// the same group number.
QList<GroupIBInfo> BuildGroupTable(const FoundItemList& items);
// The ranges (start, length) of the table's groups, cumulative.
QList<QPair<qsizetype, qsizetype>> GroupRanges(const QList<GroupIBInfo>& table);
// Whether every range lies within count items.
bool GroupRangesFit(const QList<GroupIBInfo>& table, qsizetype count);

// The stripe value (1 or 2) of each item of a list sorted by group: the
// groups alternate; items of group -1 or 0 get 0.
QList<short> StripeValues(const FoundItemList& items);

// The view switch. The preference "Show Result by QuickLook View" is read
// and written through the functions given (tests give their own).
class QBZTViewSwitch {
public:
    std::function<bool()> readShowsBrowser;
    std::function<void(bool)> storeShowsBrowser; // stores and saves
    std::function<bool()> canSwitch;             // no job, no size gathering
    std::function<void()> clearSelection;        // the view being left selects nothing
    std::function<void(bool toBrowser)> reload;  // "basketDidChange"; display ends later
    std::function<void(bool toBrowser)> showContainer;

    // `switchViewAction:` with the wanted tag (2 the browser, else the list).
    // Answers whether a switch was started.
    bool switchViewAction(int tag);
    // The display of the reloaded content ended: the containers are swapped.
    void displayDidEnd();
    bool isSwitchingView() const { return isSwitchingView_; }
    bool isSwitchingViewToList() const { return isSwitchingViewToList_; }

private:
    bool isSwitchingView_ = false;
    bool isSwitchingViewToList_ = false;
};

// The check-button press of a browser: idle, pressed inside, pressed outside.
class CheckButtonPress {
public:
    // Mouse down at a point that is not on a thumbnail: index of the cell
    // whose check button holds the point (-1 for none) and its rectangle.
    void mouseDown(qsizetype cellIndex, const QRectF& buttonRect);
    // Answers true while a button is pressed (the event is then consumed).
    bool mouseDragged(const QPointF& point);
    // Answers the index whose flag is to toggle (-1 for none); back to idle.
    qsizetype mouseUp(const QPointF& point);
    bool isInsideCheckBtn() const { return inside_; }
    qsizetype pressedCell() const { return cell_; }

private:
    qsizetype cell_ = -1;
    QRectF rect_;
    bool inside_ = false;
};

// The collapse memory of a basket's browser (`saveiBrowserInfo:ofBasket:`).
class CollapsedGroupsMemory {
public:
    void save(qint32 basketId, const QList<int>& collapsed);
    QList<int> saved(qint32 basketId) const { return memory_.value(basketId); }

private:
    QHash<qint32, QList<int>> memory_;
};

} // namespace ferrow
