#pragma once
// Puts the smart-basket search behind the basket column: the items of the
// smart basket at an index are chosen by QBZTSmartBasketSearch from the
// window's found items, and each chosen item records the basket (an item
// lists the baskets it lies in; the basket's earlier choice is forgotten
// first).
#include "QBZTSmartBasketSearch.h"

namespace ferrow {

class QBZTBasketCntrl;
class QBZTFoundItemsController;

// Registers the search with the column (SetSmartBasketSelection). Called
// once at start-up, beside the smart-basket panel.
void InstallSmartBasketSearch();
// Whether the registered selection is the smart-basket search's.
bool SmartBasketSearchIsInstalled();
// The items the smart-basket search chooses for the criteria.
FoundItemList SmartBasketSearchItems(QBZTFoundItemsController& controller, QBZTBasketCntrl& column,
                                     const FoundItemList& allItems, const QVariantMap& criteria);

// The selection itself: reports the basket's job start to the column, then
// answers the chosen items (nullopt when the index is no smart basket).
std::optional<FoundItemList> SmartBasketSearchSelection(QBZTFoundItemsController& controller, QBZTBasketCntrl& column,
                                                        const FoundItemList& allItems, int index);

} // namespace ferrow
