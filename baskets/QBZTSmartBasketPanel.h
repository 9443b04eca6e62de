#pragma once
// What the basket column asks of the smart-basket panel and of the
// smart-basket search. Both live in other libraries (smartbaskets/, and the
// search beside the column); they register themselves here, and the column
// knows them only by these operations.
#include "results/QBZTFoundItem.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace ferrow {

class QBZTBasketCntrl;
class QBZTFoundItemsController;

// The smart-basket panel of one result window (`QBZTSBPanelCntrl`).
class QBZTSmartBasketPanel {
public:
    virtual ~QBZTSmartBasketPanel() = default;
    // A new copy of the empty criteria dictionary of the panel's panes.
    virtual QVariantMap emptyMutableCriteria() const = 0;
    // The column descriptors of a smart basket's list ("List View Sessions"
    // under "1000" to "1003 no duplicate").
    virtual QVariantList columnsForSmartBasket(bool songTags, bool exifData) const = 0;
    // At least one criterion other than the priority group is on.
    virtual bool criteriaIsValid(const QVariantMap& criteria) const;
    // Shows the panel to define a new basket (empty record) or to modify the
    // one given. Answers whether a panel could be shown.
    virtual bool showPanel(const QVariantMap& record) { return false; }
    // Background creation of a location or strategy basket: the new id, or
    // nullopt when nothing was stored.
    virtual std::optional<int> basketWithLocation(const QVariantMap& info) { return std::nullopt; }
    virtual std::optional<int> basketWithStrategy(const QVariantMap& criteria) { return std::nullopt; }
    virtual void criteriaAppSuppIsIn(const QVariantMap& criteria, QBZTFoundItemsController* sender) {}
};

// Makes the panel of a column (`initWithDelegate:settings:`); null when it
// cannot be made.
using SmartBasketPanelFactory =
    std::function<std::unique_ptr<QBZTSmartBasketPanel>(QBZTBasketCntrl& delegate, const QVariantMap& settings)>;
void SetSmartBasketPanelFactory(SmartBasketPanelFactory factory);
SmartBasketPanelFactory GetSmartBasketPanelFactory();

// The smart-basket search: the items of a smart basket chosen from the
// window's found items (allItems, in list order) by its loaded criteria.
// `column` and `index` name the basket; the search reports the basket's job
// start to the column itself. nullopt: the basket gets nothing.
using SmartBasketSelection = std::function<std::optional<FoundItemList>(
    QBZTFoundItemsController& controller, QBZTBasketCntrl& column, const FoundItemList& allItems, int index)>;
void SetSmartBasketSelection(SmartBasketSelection selection);
SmartBasketSelection GetSmartBasketSelection();

// The selection of the two built-in group baskets, used while no
// smart-basket search is registered: for criteria whose only criterion is
// "isReportGroup", code 0 gives the first listed item of each duplicate group
// and code 1 every other item of each group, so one listed copy of every
// group always stays out of "all but one". Items that left the result
// (group -1) are never chosen. Other criteria: nullopt.
std::optional<FoundItemList> ReportGroupSelection(const QVariantMap& criteria, const FoundItemList& allItems);

} // namespace ferrow
