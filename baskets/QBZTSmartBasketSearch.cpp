/*
 * Chooses the items of a smart basket from those listed in a result window, following a dictionary
 * of criteria. prepareToSearchIn loads the criteria, counts the listed members of the duplicate
 * groups, swaps or narrows the pool by the application libraries when asked, and passes it to
 * doSearch. There the stages run in a fixed order: basket exclusion, per-item tests, location,
 * groups, song tags. The group stages sort by group, cut the list into runs and pick from one run
 * at a time. criteria_ and allItems_ are filled only for the length of one call, so the helpers
 * that read them must be reached through prepareToSearchIn.
 */
#include "QBZTSmartBasketSearch.h"

#include "SmartBasketKeys.h"
#include "foundation/QBFileKinds.h"
#include "results/QBZTSortDescriptor.h"

#include <QSet>

#include <algorithm>

namespace ferrow {

using namespace smartkeys;

// Reads the key once per item, sorts the pairs and writes the pointers back, so a costly value is
// not fetched again at every comparison.
void SortItemsByKey(FoundItemList& items, const QString& key, bool ascending)
{
    std::vector<std::pair<QVariant, FoundItemPtr>> keyed;
    keyed.reserve(items.size());
    for (const FoundItemPtr& item : items)
        keyed.emplace_back(item->valueForUndefinedKey(key), item);
    // The sort must be stable: callers take the first or last item of a group, so ties have to
    // keep their list order. Descending tests c > 0 instead of reversing the result, which would
    // turn the ties round as well.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        const int c = CompareSortValues(a.first, b.first, QBZTSortDescriptor::Comparison::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        items[i] = std::move(keyed[i].second);
}

// A null delegate is replaced by fallback_, so the later calls through delegate_ need no null
// test. A delegate that is passed in has to stay alive as long as searches run. Settings that are
// missing read as 0 or false.
QBZTSmartBasketSearch::QBZTSmartBasketSearch(const QVariantMap& settings, QBZTSmartBasketSearchDelegate* delegate)
    : delegate_(delegate ? delegate : &fallback_)
{
    maxFerrowLabel_ = settings.value(QStringLiteral("maxFerrowLabel")).toInt();
    songsTagAleadyTaken_ = settings.value(QStringLiteral("songsTagAleadyTaken")).toBool();
    isSameSearch_ = settings.value(QStringLiteral("isSameSearch")).toBool();
    isFolderCompareContent_ = settings.value(QStringLiteral("isFolderCompareContent")).toBool();
}

// ---- 1. Entry ------------------------------------------------------------------------------

FoundItemList QBZTSmartBasketSearch::prepareToSearchIn(const FoundItemList& foundItems, const QVariantMap& dict,
                                                       bool* isSongTags)
{
    // Each way out of this method resets criteria_, and the reference c is valid only until then.
    criteria_ = std::make_shared<QBZTSmartBasketCriteria>(dict);
    const QBZTSmartBasketCriteria& c = *criteria_;
    FoundItemList answer;
    // Group and bit rate criteria are answered only when the isSameSearch setting is on; otherwise
    // the basket gets nothing, whatever other criteria are set.
    if ((c.isSearchGroup() || c.isEachBitRate()) && !isSameSearch_) {
        criteria_.reset();
        return answer;
    }
    // The members of each group as listed in the window.
    membersListed_.clear();
    // groupCount() serves as the key that tells groups apart, with -1 for no group. The count is
    // taken over the whole window, before any pool or exclusion shrinks the list, because "all but
    // one" must know how many copies are listed in total.
    for (const FoundItemPtr& item : foundItems)
        if (item->groupCount() != -1)
            ++membersListed_[item->groupCount()];

    // Unset means no library criterion applies and the window's items are used. A pool that is set
    // but empty is a real answer and must not fall back to foundItems.
    std::optional<FoundItemList> pool;
    if (c.isAppSupportIsIn())
        pool = appSuppIsInItems();
    // When both kinds of library criteria are on, this one narrows the pool the first one built.
    if (c.isAppSupportLib())
        pool = appSuppLibItems(pool ? *pool : foundItems);
    allItems_ = pool ? *pool : foundItems;
    if (!allItems_.empty()) {
        // Written only when there is something to search; with an empty pool the caller's variable
        // keeps its earlier value.
        if (isSongTags)
            *isSongTags = c.isSongTags();
        answer = doSearch();
    }
    allItems_.clear();
    criteria_.reset();
    return answer;
}

// ---- 2. Basket exclusion ------------------------------------------------------------------------

void QBZTSmartBasketSearch::excludeItemsInBakets(FoundItemList& list)
{
    // The first entry decides how the list is read. If it is not an object pointer, all non-empty
    // user baskets are excluded; otherwise the list names the baskets itself. An empty list takes
    // the second path and excludes nothing.
    const QVariantList& wanted = criteria_->rAIBasketArray();
    QSet<QObject*> excluded;
    if (!wanted.isEmpty() && wanted.first().typeId() != QMetaType::QObjectStar) {
        for (QObject* b : delegate_->allNotEmptyUsersBaskets())
            excluded.insert(b);
    } else {
        for (const QVariant& v : wanted)
            if (QObject* b = v.value<QObject*>())
                excluded.insert(b);
    }
    if (excluded.isEmpty())
        return;
    // Walking from the end keeps the indexes still to be visited valid after an erase. One
    // excluded basket among an item's baskets is enough to drop it.
    for (size_t i = list.size(); i-- > 0;) {
        const QList<QObject*> in = list[i]->baskets();
        if (std::any_of(in.begin(), in.end(), [&](QObject* b) { return excluded.contains(b); }))
            list.erase(list.begin() + qsizetype(i));
    }
}

// ---- 3. Stages -----------------------------------------------------------------------------------

FoundItemList QBZTSmartBasketSearch::doSearch()
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    FoundItemList result;
    // Tells an empty result that means "nothing has filtered yet" from one that means "everything
    // was filtered out". Without it, a later stage would start again from the whole pool after an
    // earlier one had rejected every item.
    bool filtered = false;
    // 3.1 Exclusion (per group instead with a group report).
    if (c.isDoNotRAlreadyInBasket() && !c.isEachReport()) {
        // Changes allItems_ itself, so a later stage that falls back to the pool does not see the
        // excluded items either.
        excludeItemsInBakets(allItems_);
        filtered = true;
    }
    // 3.2 Per-item tests.
    for (const FoundItemPtr& item : allItems_) {
        if (itemMatch(item)) {
            result.push_back(item);
            filtered = true;
        }
    }
    // The input of a later stage: the running result, else the whole pool
    // while nothing has filtered, else nothing.
    const auto stageInput = [&](bool needUnchecked) -> FoundItemList {
        if (!result.empty())
            return result;
        // With alreadyChecked() set, an empty result stays empty here even though no stage has
        // marked itself as filtering.
        if (!filtered && !(needUnchecked && c.alreadyChecked()))
            return allItems_;
        return {};
    };
    // 3.3 Location.
    if (c.isLocationIs() || c.isLocationNot()) {
        // The items are put in path order before itemsMatchInPaths gets them. An empty input skips
        // the call but still counts as filtered, so the group stage cannot reopen the pool.
        FoundItemList input = stageInput(true);
        SortItemsByKey(input, QStringLiteral("Path"));
        result = input.empty() ? FoundItemList() : itemsMatchInPaths(input);
        filtered = true;
    }
    // 3.4 Groups.
    if (c.isSearchGroup()) {
        const FoundItemList input = stageInput(true);
        result = input.empty() ? FoundItemList() : prepareTSearchForEachGroup(input, false);
        filtered = true;
    }
    // 3.5 Song tags.
    if (c.isSongTags()) {
        FoundItemList bitRateInput;
        bool bitRateRan = false;
        if (c.isEachBitRate()) {
            // Kept apart from result because the tag stage below may need the same input again.
            bitRateInput = stageInput(true);
            bitRateRan = true;
            // Must come before the group selection, which reads the bit rates. It is skipped when
            // the settings say the song tags have already been taken.
            if (!songsTagAleadyTaken_ && c.isMediaHeader())
                delegate_->songHeadersInfoWithArray(bitRateInput);
            if (!bitRateInput.empty())
                result = prepareTSearchForEachGroup(bitRateInput, true);
        }
        // Input for the tag tests, in order of preference: the running result, then the whole pool
        // if alreadyChecked() is not set, then the items the bit rate stage started from. The
        // result is cleared first because the matches are appended to it.
        if (c.isTags()) {
            FoundItemList input;
            if (!result.empty()) {
                input = result;
                result.clear();
            } else if (!c.alreadyChecked()) {
                input = allItems_;
            } else if (bitRateRan) {
                input = bitRateInput;
            }
            if (!songsTagAleadyTaken_ && c.isMediaHeader())
                delegate_->songHeadersInfoWithArray(input);
            for (const FoundItemPtr& item : input)
                if (itemMatchTag(item))
                    result.push_back(item);
        }
    }
    return result;
}

// ---- 4. Group selections ---------------------------------------------------------------------------

FoundItemList QBZTSmartBasketSearch::prepareTSearchForEachGroup(const FoundItemList& items, bool isFromBitRate)
{
    FoundItemList sorted = items;
    // itemsMatchInGroups recognises a group only as a run of neighbours, so members of one group
    // must be brought together first. The stable sort keeps their pool order inside the group.
    SortItemsByKey(sorted, QStringLiteral("DuplicateGroup"));
    return itemsMatchInGroups(sorted, isFromBitRate);
}

FoundItemList QBZTSmartBasketSearch::itemsMatchInGroups(const FoundItemList& sorted, bool isFromBitRate)
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    FoundItemList out;
    const auto append = [&out](const FoundItemList& part) { out.insert(out.end(), part.begin(), part.end()); };
    size_t start = 0;
    while (start < sorted.size()) {
        // start and end bound one run, end excluded. Groups 3, 3, 5 give the runs [0, 2) and [2,
        // 3).
        size_t end = start + 1;
        while (end < sorted.size() && sorted[end]->groupCount() == sorted[start]->groupCount())
            ++end;
        const FoundItemList group(sorted.begin() + qsizetype(start), sorted.begin() + qsizetype(end));
        start = end;
        // Items that left the result (group -1) are no group, and nor is a
        // group the window lists one member of: that item is the last copy.
        if (group.front()->groupCount() == -1 || membersListed_.value(group.front()->groupCount(), 0) < 2)
            continue;
        // The order of choosing and label filtering changes the answer. By modification date or
        // size, the choice is made over the whole group and the labels are tested afterwards: if
        // the biggest copy has label 1 and label 2 is wanted, the group gives nothing. In the last
        // branch labels filter first, and the choice is made among what remains. Bit rate and
        // priority skip the label tests.
        if (isFromBitRate) {
            append(itemsFromGroup(group, true));
        } else if (c.isEachDateMod() || c.isEachSize()) {
            const FoundItemList chosen = itemsFromGroup(group, false);
            if (!chosen.empty())
                append(itemsFromDuplicateInAndFerrowLabels(chosen));
        } else if (c.isPriority()) {
            append(itemsFromGroup(group, false));
        } else {
            const FoundItemList kept = itemsFromDuplicateInAndFerrowLabels(group);
            if (!kept.empty())
                append(itemsFromGroup(kept, false));
        }
    }
    return out;
}

FoundItemList QBZTSmartBasketSearch::itemsFromDuplicateInAndFerrowLabels(const FoundItemList& group) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    // This test is on the group as a whole: if it fails, no member is taken. itemsWithLabels then
    // judges the members one by one.
    if ((c.isDupeInFerrowLabelIs() || c.isDupeInFerrowLabelNot()) && !itemsDuplicateIn(group))
        return {};
    return itemsWithLabels(group);
}

bool QBZTSmartBasketSearch::itemsDuplicateIn(const FoundItemList& group) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    const bool is = c.isDupeInFerrowLabelIs();
    bool in = false;
    if (c.isInAFerrowLocationOnly()) {
        in = std::all_of(group.begin(), group.end(),
                         [&](const FoundItemPtr& i) { return i->ferrowLabel() == group.front()->ferrowLabel(); });
    } else if (c.isAllFerrowLocations()) {
        // Counts the steps between different labels once equal ones are adjacent. Labels 0, 1, 1,
        // 2 give 2 changes, which matches a maxFerrowLabel_ of 2, so the group must hold one more
        // distinct label than that number.
        FoundItemList byLabel = group;
        SortItemsByKey(byLabel, QStringLiteral("FerrowLabel"));
        int changes = 0;
        for (size_t i = 1; i < byLabel.size(); ++i)
            if (byLabel[i]->ferrowLabel() != byLabel[i - 1]->ferrowLabel())
                ++changes;
        in = changes == maxFerrowLabel_;
    } else {
        const QList<int>& labels = c.dupeInFerrowLabels();
        in = std::any_of(group.begin(), group.end(),
                         [&](const FoundItemPtr& i) { return labels.contains(i->ferrowLabel()); });
    }
    // If both the "is" and the "not" criterion are on, "is" wins.
    return is ? in : !in;
}

FoundItemList QBZTSmartBasketSearch::itemsWithLabels(const FoundItemList& group) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    if (!c.isFerrowLabelIs() && !c.isFerrowLabelNot())
        return group;
    FoundItemList out;
    for (const FoundItemPtr& item : group) {
        const bool found = c.ferrowLabels().contains(item->ferrowLabel());
        // One comparison covers both directions: with "is" on, listed labels are kept; with only
        // "not" on, the unlisted ones are.
        if (found == c.isFerrowLabelIs())
            out.push_back(item);
    }
    return out;
}

// The first criterion that is on, in the order of the tests below, decides the choice, and the
// later ones are not looked at. The group passed in must not be empty, since front() is taken
// without a test.
FoundItemList QBZTSmartBasketSearch::itemsFromGroup(const FoundItemList& groupIn, bool isFromBitRate)
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    FoundItemList g = groupIn;
    // 4.4.1 With a group report, the exclusion is done per group.
    if (c.isEachReport() && c.isDoNotRAlreadyInBasket()) {
        // Doing the exclusion here, on a copy, leaves membersListed_ untouched, so "all but one"
        // can see that members are missing.
        excludeItemsInBakets(g);
        if (g.empty())
            return {};
    }
    if (c.isEachAnItem())
        return {g.front()};
    if (c.isEachAllButOne()) {
        // The one to keep leaves only when every listed member is in hand.
        const qint32 listed = membersListed_.value(g.front()->groupCount(), 0);
        // With 3 members listed and all 3 in g, the first is held back and 2 are returned. If one
        // was filtered out before, g has 2 of 3 and both are returned, because the missing member
        // is the copy that stays.
        if (qint32(g.size()) >= listed && listed > 0)
            return FoundItemList(g.begin() + 1, g.end());
        return g;
    }
    if (c.isEachDate()) {
        if (c.isEachDateMod()) {
            FoundItemList chosen = searchForEachGroup(
                g, QStringLiteral("Date_Modified"), [](const FoundItemPtr& i) { return i->cfDateModified(); }, false);
            if (c.isEachDateCreated() && !chosen.empty())
                chosen = searchForEachGroup(chosen, QStringLiteral("Date_Created"),
                                            [](const FoundItemPtr& i) { return i->cfDateCreated(); }, false);
            return chosen;
        }
        return searchForEachGroup(g, QStringLiteral("Date_Created"),
                                  [](const FoundItemPtr& i) { return i->cfDateCreated(); }, false);
    }
    if (c.isEachSize()) {
        // The flag is on only while the sizes are read and compared. Any new way out between the
        // two calls would have to clear it too.
        SetIsFolderCompareContent(true);
        FoundItemList chosen =
            searchForEachGroup(g, QStringLiteral("Size"), [](const FoundItemPtr& i) { return i->cfSize(); }, false);
        SetIsFolderCompareContent(false);
        return chosen;
    }
    if (c.isEachBitRate())
        // A bit rate that could not be read is no value (the column shows none).
        return searchForEachGroup(g, QStringLiteral("Bit_Rate"),
                                  [](const FoundItemPtr& i) -> std::optional<quint64> {
                                      const qint32 rate = i->bitRate();
                                      return rate > 0 ? std::optional<quint64>(quint64(rate)) : std::nullopt;
                                  },
                                  isFromBitRate);
    if (!c.isPriorityAnItem() && !c.isPriorityAllButOne())
        return g;
    // searchForPriorityWithArray depends on this order, both for the item it keeps by default and
    // for its scans from the end.
    SortItemsByKey(g, QStringLiteral("FerrowLabel"));
    return searchForPriorityWithArray(g);
}

FoundItemList QBZTSmartBasketSearch::searchForEachGroup(
    const FoundItemList& group, const QString& sortKey,
    const std::function<std::optional<quint64>(const FoundItemPtr&)>& value, bool isFromBitRate)
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    BoxedBool is, isNot, multiple;
    bool ascending = false;
    // The direction puts the extreme in front when it is to be reported and at the back when it is
    // to be kept. "Lowest is" and "highest is not" therefore both sort upwards.
    if (isFromBitRate) {
        is = c.isEachBitRateIs(), isNot = c.isEachBitRateNot(), multiple = c.isEachBitRateMultiple();
        ascending = (c.isEachBitRateLowest() && is) || (c.isEachBitRateHighest() && isNot);
    } else if (c.isEachSize()) {
        is = c.isEachSizeIs(), isNot = c.isEachSizeNot(), multiple = c.isEachSizeMultiple();
        ascending = (c.isEachSizeSmallest() && is) || (c.isEachSizeBiggest() && isNot);
    } else {
        is = c.isEachDateIs(), isNot = c.isEachDateNot(), multiple = c.isEachDateMultiple();
        ascending = (c.isEachDateOldest() && is) || (c.isEachDateNewest() && isNot);
    }
    // The group is sorted by the values the choice compares (the column's
    // sort value of the same quantity), equal values keeping their order.
    // An item without a value is never the extreme: it comes after the
    // others when the extreme is reported, before them when it is kept.
    std::vector<std::pair<quint64, FoundItemPtr>> s;
    FoundItemList withoutValue;
    for (const FoundItemPtr& item : group) {
        if (const std::optional<quint64> v = value(item))
            s.emplace_back(*v, item);
        else
            withoutValue.push_back(item);
    }
    std::stable_sort(s.begin(), s.end(),
                     [ascending](const auto& a, const auto& b) { return ascending ? a.first < b.first : a.first > b.first; });
    Q_UNUSED(sortKey);
    FoundItemList out;
    // If all members have the same value there is no extreme, and the group gives nothing. When
    // some members lack a value, equal values are still enough to set the others apart.
    if (s.empty() || (s.front().first == s.back().first && withoutValue.empty()))
        return out;
    if (is.value_or(false)) {
        // Without "multiple", only the first of several tied items is reported, which is the
        // earliest in group order.
        out.push_back(s.front().second);
        if (multiple.value_or(false))
            for (size_t i = 1; i < s.size() && s[i].first == s.front().first; ++i)
                out.push_back(s[i].second);
        return out;
    }
    if (isNot.value_or(false)) {
        out = withoutValue;
        // Moves end back over all items tied with the last value, so every copy holding the kept
        // extreme stays out. For "highest is not", rates 128, 192, 320, 320 give end = 2, and 128
        // and 192 are returned.
        size_t end = s.size() - 1;
        while (end > 0 && s[end - 1].first == s.back().first)
            --end;
        for (size_t i = 0; i < end; ++i)
            out.push_back(s[i].second);
    }
    return out;
}

bool QBZTSmartBasketSearch::isKeepingBasket(QObject* basket)
{
    const QVariantMap criteria = delegate_->criteriaOfBasket(basket);
    if (criteria.isEmpty() || !criteria.value(kIsPriorityGroup).toBool())
        return false;
    const QVariantMap s = criteria.value(kPriorityGroupStruct).toMap();
    // contains() is needed because a missing entry would also read as 0 and pass for a keeping
    // basket.
    return s.contains(kWhichItem) && s.value(kWhichItem).toInt() == 0;
}

FoundItemList QBZTSmartBasketSearch::searchForPriorityWithArray(const FoundItemList& g)
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    if (c.isPriorityAllButOne()) {
        // Without a member in a keeping basket, the first item in label order is held back.
        // Otherwise it is the last member whose single basket is a keeping one, so this choice
        // relies on that basket having been filled earlier.
        size_t keep = 0;
        for (size_t i = g.size(); i-- > 0;) {
            const QList<QObject*> in = g[i]->baskets();
            if (in.size() == 1 && isKeepingBasket(in.first())) {
                keep = i;
                break;
            }
        }
        FoundItemList out;
        for (size_t i = 0; i < g.size(); ++i)
            if (i != keep)
                out.push_back(g[i]);
        return out;
    }
    if (c.isPriorityAnItem()) {
        FoundItemPtr fallback;
        int highest = 0;
        const QVariantList& entries = c.priorities();
        // Entries are tried from last to first, and the first label found in the group wins at
        // once. With entries 1, 3 and item labels 1, 2, 2, entry 3 finds nothing and entry 1
        // returns the first item.
        for (qsizetype e = entries.size(); e-- > 0;) {
            const int label = entries[e].toMap().value(kFerrowLabel).toInt();
            for (size_t i = g.size(); i-- > 0;) {
                if (g[i]->ferrowLabel() == label)
                    return {g[i]};
                // Remembers the item in no basket with the highest label, used if no entry
                // matches. Label 0 never qualifies, and among equal labels the one nearest the end
                // is kept. With no entries nothing is scanned, so there is no fallback.
                if (g[i]->baskets().isEmpty() && g[i]->ferrowLabel() > highest) {
                    highest = g[i]->ferrowLabel();
                    fallback = g[i];
                }
            }
        }
        if (fallback)
            return {fallback};
    }
    return {};
}

// ---- 5. Library pools -----------------------------------------------------------------------------

FoundItemList QBZTSmartBasketSearch::appSuppIsInItems()
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    FoundItemList out;
    struct Row {
        int tag;
        bool on, isNot;
        const FoundItemList& items;
    };
    const Row rows[] = {
        {0, c.isiTunesIsIn(), c.isiTunesIsInIsNot(), c.iTunesIsInItems()},
        {2, c.isiPhotoIsIn(), c.isiPhotoIsInIsNot(), c.iPhotoIsInItems()},
        {3, c.isApertureIsIn(), c.isApertureIsInIsNot(), c.apertureIsInItems()},
        {4, c.isMailIsIn(), c.isMailIsInIsNot(), c.mailIsInItems()},
    };
    for (const Row& r : rows) {
        // A row without a loaded list is skipped. The parts of the others are joined in row order,
        // and an item found in two of them appears twice.
        if (!r.on || !c.hasIsInItems(r.tag))
            continue;
        const FoundItemList part = appSuppIsInItemsWithTag(r.tag, r.isNot, r.items);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

FoundItemList QBZTSmartBasketSearch::appSuppIsInItemsWithTag(int tag, bool isNot, const FoundItemList& inItems)
{
    if (!isNot)
        return inItems;
    const std::optional<FoundItemList> library = delegate_->libraryItems(tag);
    if (!library)
        return {};
    // Items are compared by pointer, so an item is left out only if the library list holds the
    // very same object.
    QSet<const QBZTFoundItem*> excluded;
    for (const FoundItemPtr& i : inItems)
        excluded.insert(i.get());
    FoundItemList out;
    for (const FoundItemPtr& i : *library)
        if (!excluded.contains(i.get()))
            out.push_back(i);
    return out;
}

FoundItemList QBZTSmartBasketSearch::appSuppLibItems(const FoundItemList& items)
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    struct Row {
        int tag;
        bool on, is;
    };
    const Row rows[] = {
        {0, c.isiTunesLib(), c.isiTunesLibIs()},     {1, c.isiPodLib(), c.isiPodLibIs()},
        {2, c.isiPhotoLib(), c.isiPhotoLibIs()},     {3, c.isApertureLib(), c.isApertureLibIs()},
        {4, c.isMailLib(), c.isMailLibIs()},
    };
    FoundItemList result;
    bool first = true;
    for (const Row& r : rows) {
        if (!r.on)
            continue;
        // "Is" rows add matches from the full input, while a "not" row after the first narrows
        // what has been gathered. Two "not" rows thus leave the items that are in neither library;
        // only a leading "not" starts from the full input.
        if (r.is || (first && result.empty())) {
            const FoundItemList part = appSuppLibItemsWithTag(items, r.tag, r.is);
            result.insert(result.end(), part.begin(), part.end());
        } else {
            result = appSuppLibItemsWithTag(result, r.tag, false);
        }
        first = false;
    }
    return result;
}

FoundItemList QBZTSmartBasketSearch::appSuppLibItemsWithTag(const FoundItemList& x, int tag, bool isIs)
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    const std::optional<FoundItemList> m = delegate_->libraryItems(tag);
    // An unavailable library gives nothing in either direction. An empty one still answers "not",
    // since every item is then outside it.
    if (!m || (m->empty() && isIs))
        return {};
    // The same file in the same group.
    QSet<QPair<QString, qint32>> library;
    for (const FoundItemPtr& i : *m) {
        const FileRef ref = i->storedRef();
        if (!ref.isNull())
            library.insert({ref.path, i->groupCount()});
    }
    FoundItemList same, others;
    for (const FoundItemPtr& i : x)
        (library.contains({i->storedRef().path, i->groupCount()}) ? same : others).push_back(i);
    if (isIs)
        return same;
    // For "not", being outside the library is not enough: the file must also be of a kind that
    // such a library holds. The first library criterion that is on, in the order below, sets the
    // kind.
    FoundItemList out;
    for (const FoundItemPtr& i : others) {
        const quint32 type = i->type();
        const QString ext = i->extension();
        bool keep = false;
        if (c.isiTunesLib() || c.isiPodLib())
            keep = QBFileKinds::isAACFile(type, ext) || QBFileKinds::isMP3File(type, ext)
                || QBFileKinds::isMediaSound(type, ext);
        else if (c.isiPhotoLib() || c.isApertureLib())
            keep = QBFileKinds::isImage(type, ext);
        else if (c.isMailLib())
            keep = ext == QLatin1String("emlx") || ext == QLatin1String("eml");
        if (keep)
            out.push_back(i);
    }
    return out;
}

} // namespace ferrow
