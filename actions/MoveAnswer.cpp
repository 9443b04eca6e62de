/*
 * Filters found items by flag and by alias choice, and builds the string-keyed maps that open the
 * options sheet and start the move engine. The functions keep no state of their own: data travels
 * in item lists and in the answer map. At job start the choice is taken from the answer, stripped
 * of masters that belong to the job, written back, and then used to drop items. engineRequest
 * reads the choice from that same answer, so it carries the fitted choice only when called after
 * applyAliasChoiceAtJobStart.
 */
#include "MoveAnswer.h"

#include "platform/StringTable.h"

#include <QSet>

#include <algorithm>

namespace ferrow::moveanswer {

namespace {

// Gives the ascending group order that the merge in removeItemsWithoutMaster relies on; being
// stable, it keeps the items of one group in their previous order.
void sortByGroup(FoundItemList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const FoundItemPtr& a, const FoundItemPtr& b) { return a->groupCount() < b->groupCount(); });
}

} // namespace

FoundItemList itemsWithFlagOption(const FoundItemList& items, int option)
{
    if (option != 1 && option != 2)
        return items;
    // The flag is compared with false for option 1 and with true for option 2.
    FoundItemList out;
    for (const FoundItemPtr& item : items)
        if (item->userFlag() == (option == 2))
            out.push_back(item);
    return out;
}

// One merge pass over both lists. Masters of groups 2 and 5 with items of groups 1, 2, 2, 3, 5
// keep 2, 2, 5. An unsorted list would lose items, because m never goes back.
FoundItemList removeItemsWithoutMaster(const FoundItemList& masters, const FoundItemList& items)
{
    FoundItemList out;
    auto m = masters.begin();
    for (const FoundItemPtr& item : items) {
        const qint32 g = item->groupCount();
        while (m != masters.end() && (*m)->groupCount() < g)
            ++m;
        // m stays on the matching master, so further items of the same group match it too.
        if (m != masters.end() && (*m)->groupCount() == g)
            out.push_back(item);
    }
    return out;
}

QVariantMap aliasChoice(const QVariantMap& answer)
{
    const QVariant v = answer.value(QStringLiteral("aliasDict"));
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// Compares by object and by path, so a master is also recognised when another object in the job
// stands for the same path.
QVariantMap aliasChoiceForJob(QVariantMap choice, const FoundItemList& items)
{
    if (choice.isEmpty())
        return choice;
    QSet<const QBZTFoundItem*> inJob;
    QSet<QString> pathsInJob;
    for (const FoundItemPtr& item : items) {
        inJob.insert(item.get());
        // Empty paths stay out of the set; otherwise one pathless item would knock out every
        // pathless master.
        if (const QString p = item->foundPath(); !p.isEmpty())
            pathsInJob.insert(p);
    }
    FoundItemList masters;
    for (const FoundItemPtr& m : FoundItemsOfVariant(choice.value(QStringLiteral("items"))))
        if (m && !inJob.contains(m.get()) && !pathsInJob.contains(m->foundPath()))
            masters.push_back(m);
    // Written even when no master is left. The choice itself is then still not empty, so
    // itemsKeptByAliasChoice drops all items unless "moveMissingMasters" is set.
    choice.insert(QStringLiteral("items"), QVariant::fromValue(masters));
    return choice;
}

FoundItemList itemsKeptByAliasChoice(FoundItemList items, const QVariantMap& choice)
{
    if (items.empty() || choice.isEmpty() || choice.value(QStringLiteral("moveMissingMasters")).toBool())
        return items;
    FoundItemList masters = FoundItemsOfVariant(choice.value(QStringLiteral("items")));
    // Both lists are sorted here because neither arrives with a guaranteed order; the result
    // therefore comes back in group order, unlike the early return above.
    sortByGroup(masters);
    sortByGroup(items);
    return removeItemsWithoutMaster(masters, items);
}

FoundItemList applyAliasChoiceAtJobStart(FoundItemList items, QVariantMap& answer)
{
    // The choice is fitted against the full item list, before any item is dropped and before the
    // list is moved away.
    const QVariantMap choice = aliasChoiceForJob(aliasChoice(answer), items);
    answer.insert(QStringLiteral("aliasDict"), choice);
    return itemsKeptByAliasChoice(std::move(items), choice);
}

QVariantMap optionsSheetRequest(const SheetContext& c)
{
    QVariantMap request{
        {QStringLiteral("window"), QVariant::fromValue<QObject*>(c.window)},
        {QStringLiteral("delegate"), QVariant::fromValue<QObject*>(c.delegate)},
        {QStringLiteral("isTrash"), c.isTrash},
        {QStringLiteral("info"), c.info},
        {QStringLiteral("sAvailable"), c.isTrash && (c.securityLevel == 1 || c.securityLevel == 2) && c.isSameSearch
                                           && !c.excludeFolder},
        {QStringLiteral("isAperture"), c.isAperture},
        {QStringLiteral("isMasterImages"), c.isMasterImages},
        {QStringLiteral("flagColumnIsInstalled"), c.flagColumnIsInstalled},
        {QStringLiteral("isExcludeFolder"), c.excludeFolder},
        {QStringLiteral("size"), QVariant::fromValue<quint64>(c.size)},
        {QStringLiteral("count"), c.count},
        {QStringLiteral("changeName"),
         StringTable::localized(c.isTrash ? QStringLiteral("Trash_Move") : QStringLiteral("Move_Move"))},
        {QStringLiteral("isSameSearch"), c.isSameSearch},
        {QStringLiteral("basketCntrl"), QVariant::fromValue<QObject*>(c.basketCntrl)},
        {QStringLiteral("foundItemsCntrl"), QVariant::fromValue<QObject*>(c.foundItemsCntrl)},
    };
    if (!c.isTrash)
        request.insert(QStringLiteral("destination"), c.destination);
    return request;
}

QVariantMap engineRequest(const FoundItemList& items, const QVariantMap& answer, const RequestContext& context)
{
    // A missing "isTrash" reads as false, so such an answer becomes a move and gets the
    // destination keys below.
    const bool isTrash = answer.value(QStringLiteral("isTrash")).toBool();
    QVariantMap request{
        {QStringLiteral("items"), QVariant::fromValue(items)},
        {QStringLiteral("isSameSearch"), context.isSameSearch},
        {QStringLiteral("excludeFolder"), context.excludeFolder},
        {QStringLiteral("delegate"), QVariant::fromValue<QObject*>(context.delegate)},
        {QStringLiteral("window"), QVariant::fromValue<QObject*>(context.window)},
        {QStringLiteral("reportEmptyFolders"),
         context.emptyFoldersWindow ? 0 : answer.value(QStringLiteral("reportEmptyFolders")).toInt()},
        {QStringLiteral("neastedEmptied"), answer.value(QStringLiteral("neastedEmptied")).toInt()},
        {QStringLiteral("isTrash"), isTrash},
        {QStringLiteral("aliasDict"), aliasChoice(answer)},
    };
    if (!isTrash) {
        request.insert(QStringLiteral("destination"), context.destination);
        request.insert(QStringLiteral("renameOption"), answer.value(QStringLiteral("renameOption")).toInt());
        request.insert(QStringLiteral("preserveDirOption"), answer.value(QStringLiteral("preserveDirOption")).toInt());
    }
    return request;
}

} // namespace ferrow::moveanswer
