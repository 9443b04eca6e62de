/*
 * Runs the smart-basket search for one row of the column and records its result in the found
 * items. SmartBasketSearchSelection, registered at start-up, checks the row and hands its criteria
 * to SmartBasketSearchItems, which gathers the settings and runs the search against a short-lived
 * view of the window. The chosen items then replace the basket's earlier choice.
 */
#include "QBZTSmartBasketSelection.h"

#include "QBZTBasketCntrl.h"
#include "QBZTBasketControllers.h"
#include "QBZTSmartBasketPanel.h"
#include "results/QBZTFoundItemsController.h"

namespace ferrow {

namespace {

// The window as the search sees it: its library items and its baskets.
class WindowForSearch : public QBZTSmartBasketSearchDelegate {
public:
    // Keeps references only, so the column and the item list must outlive this object; both do, as
    // it lives inside one SmartBasketSearchItems call.
    WindowForSearch(QBZTBasketCntrl& column, const FoundItemList& items) : column_(column), items_(items) {}

    std::optional<FoundItemList> libraryItems(int tag) override
    {
        // An empty window answers nullopt, while a window with items but no record of that library
        // answers an empty list.
        if (items_.empty())
            return std::nullopt;
        FoundItemList out;
        for (const FoundItemPtr& i : items_) {
            // Tags 0 to 3 are tested by number; every other tag falls through to the Mail test.
            const bool in = tag == 0 ? i->isiTunesTrackID()
                          : tag == 1 ? i->isSyncSong()
                          : tag == 2 ? i->isPhotoItem()
                          : tag == 3 ? i->isApertureItem()
                                     : i->isMailItem();
            if (in)
                out.push_back(i);
        }
        return out;
    }
    QList<QObject*> allNotEmptyUsersBaskets() override
    {
        QList<QObject*> out;
        for (QBZTBasketController* b : column_.allNotEmptyUsersBaskets())
            out << b;
        return out;
    }
    QVariantMap criteriaOfBasket(QObject* basket) override
    {
        if (auto* s = qobject_cast<QBZTSmartBasketController*>(basket))
            return s->criteriaDict();
        return {};
    }

private:
    QBZTBasketCntrl& column_;
    const FoundItemList& items_;
};

} // namespace

FoundItemList SmartBasketSearchItems(QBZTFoundItemsController& controller, QBZTBasketCntrl& column,
                                     const FoundItemList& allItems, const QVariantMap& basketCriteria)
{
    QVariantMap criteria = basketCriteria;
    criteria.remove(QStringLiteral("descr"));
    // The highest label the search handed out: one label basket per label;
    // without label baskets, the highest label among the items.
    int maxLabel = -1;
    // Label baskets 0, 2 and 5 give 5. The start at -1 tells a column without label baskets from
    // one whose only label is 0, which must not set off the item scan.
    for (int k = 0; k < column.basketsCount(); ++k)
        if (column.isBasketLabelAtIndex(k))
            maxLabel = qMax(maxLabel, column.labelIDAtIndex(k));
    if (maxLabel < 0) {
        maxLabel = 0;
        for (const FoundItemPtr& i : allItems)
            maxLabel = qMax(maxLabel, int(i->ferrowLabel()));
    }
    const QVariantMap settings{{QStringLiteral("maxFerrowLabel"), maxLabel},
                               {QStringLiteral("songsTagAleadyTaken"), false},
                               {QStringLiteral("isSameSearch"), controller.isSameSearch()},
                               {QStringLiteral("isFolderCompareContent"), controller.isFolderCompareContent()}};
    WindowForSearch window(column, allItems);
    QBZTSmartBasketSearch search(settings, &window);
    return search.prepareToSearchIn(allItems, criteria);
}

std::optional<FoundItemList> SmartBasketSearchSelection(QBZTFoundItemsController& controller, QBZTBasketCntrl& column,
                                                        const FoundItemList& allItems, int index)
{
    // Reported before the kind of row is tested, so a row that is no smart basket gets the call
    // too.
    column.jobDidStartForBaketAtIndex(index);
    if (!column.isBasketSmartAtIndex(index))
        return std::nullopt;
    QObject* basket = column.basketAtIndex(index);
    const FoundItemList chosen = SmartBasketSearchItems(controller, column, allItems, column.searchCriteriaAtIndex(index));
    // The basket is taken off every item first; an item that dropped out of the choice would
    // otherwise still list it.
    if (basket) {
        for (const FoundItemPtr& i : allItems)
            i->removeBasket(basket);
        for (const FoundItemPtr& i : chosen)
            i->addBasket(basket);
    }
    return chosen;
}

void InstallSmartBasketSearch()
{
    SetSmartBasketSelection(&SmartBasketSearchSelection);
}

bool SmartBasketSearchIsInstalled()
{
    const SmartBasketSelection selection = GetSmartBasketSelection();
    using Fn = std::optional<FoundItemList> (*)(QBZTFoundItemsController&, QBZTBasketCntrl&, const FoundItemList&, int);
    // target yields null unless the stored callable has exactly this pointer type, so Fn must
    // follow the signature of SmartBasketSearchSelection.
    const Fn* target = selection.target<Fn>();
    return target && *target == &SmartBasketSearchSelection;
}

} // namespace ferrow
