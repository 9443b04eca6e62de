#pragma once
// The items of one smart basket, chosen from the found items of a result
// window by the basket's criteria.
//
// One search object serves one basket filling on the filling thread. It
// reads the criteria into a QBZTSmartBasketCriteria, builds its pool
// (library is-in and library pools when asked), then runs up to five stages
// in order: the basket exclusion, the per-item tests, the location test, the
// duplicate-group selections and the song-tag stage. It changes nothing in
// the found items; recording the basket in each chosen item is the caller's
// work.
//
// A group's member count is the number of its members in the items handed
// to the search (the window's listed items), never a stored counter: "all but
// one" leaves out one item only when the group in hand holds every listed
// member, so a group with a member missing keeps one copy out of the basket.
#include "QBZTSmartBasketCriteria.h"
#include "results/QBZTFoundItem.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace ferrow {

// What the search asks of the window (the found-items controller and its
// basket column). Every operation has a harmless default.
class QBZTSmartBasketSearchDelegate {
public:
    virtual ~QBZTSmartBasketSearchDelegate() = default;
    // The window's found items that are records of a library (tag 0 iTunes,
    // 1 iPod, 2 iPhoto, 3 Aperture, 4 Mail); nullopt when the window has none.
    virtual std::optional<FoundItemList> libraryItems(int tag) { return std::nullopt; }
    // Reads the song headers of the items (durations, bit rates).
    virtual void songHeadersInfoWithArray(const FoundItemList& items)
    {
        for (const FoundItemPtr& item : items)
            item->headerSongInfo();
    }
    // Every manual and smart basket that holds at least one item.
    virtual QList<QObject*> allNotEmptyUsersBaskets() { return {}; }
    // The criteria of a smart basket; empty for a basket without criteria
    // (a manual basket).
    virtual QVariantMap criteriaOfBasket(QObject* basket) { return {}; }
};

class QBZTSmartBasketSearch {
public:
    // Settings: "maxFerrowLabel", "songsTagAleadyTaken", "isSameSearch",
    // "isFolderCompareContent". The delegate is not owned and may be null.
    QBZTSmartBasketSearch(const QVariantMap& settings, QBZTSmartBasketSearchDelegate* delegate);

    // The chosen items (empty when nothing qualifies). *isSongTags receives
    // the criteria's song-tag flag when the search ran on a non-empty pool.
    FoundItemList prepareToSearchIn(const FoundItemList& foundItems, const QVariantMap& criteria,
                                    bool* isSongTags = nullptr);

    // ---- Item tests (need a model: used inside a search, or set by tests) ----
    void setCriteriaForTests(std::shared_ptr<const QBZTSmartBasketCriteria> criteria) { criteria_ = std::move(criteria); }
    bool itemMatch(const FoundItemPtr& item) const;
    bool checkForExif(const FoundItemPtr& item) const;
    bool stringContainsNumber(const QString& text) const;
    bool checkPermissions(quint32 mode, quint32 ownerID) const;
    FoundItemList itemsMatchInPaths(const FoundItemList& itemsSortedByPath) const;
    bool itemMatchTag(const FoundItemPtr& item) const;

    // ---- Stages (public for tests) --------------------------------------------
    FoundItemList doSearch();
    void excludeItemsInBakets(FoundItemList& list);
    FoundItemList prepareTSearchForEachGroup(const FoundItemList& items, bool isFromBitRate);

private:
    struct ItemTests;
    FoundItemList itemsMatchInGroups(const FoundItemList& sorted, bool isFromBitRate);
    FoundItemList itemsFromGroup(const FoundItemList& group, bool isFromBitRate);
    FoundItemList itemsFromDuplicateInAndFerrowLabels(const FoundItemList& group) const;
    bool itemsDuplicateIn(const FoundItemList& group) const;
    FoundItemList itemsWithLabels(const FoundItemList& group) const;
    FoundItemList searchForEachGroup(const FoundItemList& group, const QString& sortKey,
                                     const std::function<std::optional<quint64>(const FoundItemPtr&)>& value,
                                     bool isFromBitRate);
    FoundItemList searchForPriorityWithArray(const FoundItemList& group);
    bool isKeepingBasket(QObject* basket);
    FoundItemList itemsMatchWithComponents(const QStringList& components, const FoundItemList& items,
                                           const QString& location) const;
    bool checkForMutipleNotPaths(const QString& path) const;
    bool textMatches(const QString& value, const QString& wanted, int op) const;
    bool dateMatches(qint64 day, qint64 secs, qint64 betweenSecs, const bool ops[8]) const;

    FoundItemList appSuppIsInItems();
    FoundItemList appSuppIsInItemsWithTag(int tag, bool isNot, const FoundItemList& inItems);
    FoundItemList appSuppLibItems(const FoundItemList& items);
    FoundItemList appSuppLibItemsWithTag(const FoundItemList& items, int tag, bool isIs);

    QBZTSmartBasketSearchDelegate* delegate_ = nullptr;
    QBZTSmartBasketSearchDelegate fallback_;
    std::shared_ptr<const QBZTSmartBasketCriteria> criteria_;
    FoundItemList allItems_;
    // Listed members of each group in the items handed to the search.
    QHash<qint32, qint32> membersListed_;
    qint32 maxFerrowLabel_ = 0;
    bool songsTagAleadyTaken_ = false;
    bool isSameSearch_ = false;
    bool isFolderCompareContent_ = false;
};

// Sorts items by the sort value of a column identifier, ascending or not,
// keeping the order of equal values.
void SortItemsByKey(FoundItemList& items, const QString& key, bool ascending = true);

} // namespace ferrow
