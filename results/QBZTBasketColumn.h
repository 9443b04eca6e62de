#pragma once
// What the found-items controller asks of the window's basket column.
//
// The basket column (baskets/) implements this; the controller knows it by
// these operations only. The operations keep the column's own names.
// Indexes are positions in the column: 0 is the all-items basket. Calls come
// from the controller's worker threads as well as from the main thread; an
// implementation carries view work to the main thread itself and guards its
// list of baskets with its own lock.
//
// The column's identity on the bus is the registry text of its QObject (given
// to the controller beside this interface). The controller hears two local
// notifications with that object: "basketDidChange" ({"oldBasketView": the
// registry number of the view that lost the selection}, or no user
// information) and "loadingLabelBasketsDidEnd" ({"addedCount"}).
#include "QBZTFoundItem.h"
#include "QBZTSortDescriptor.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace ferrow {

class QBZTFoundItemsController;
class QBZTResultPanel;

class QBZTBasketColumn {
public:
    virtual ~QBZTBasketColumn() = default;

    // ---- What the result is (set once the result is known) ------------------
    virtual void setIsSameSearch(bool on) = 0;
    virtual void setIsSearchSong(bool on) = 0;
    virtual void setIsSearchExif(bool on) = 0;
    virtual void setIsiTunes(bool on) = 0;
    virtual void setIsiPod(bool on) = 0;
    virtual void setIsiPhoto(bool on) = 0;
    virtual void setIsMail(bool on) = 0;
    virtual void setIsAperture(bool on) = 0;
    virtual void setIsMulipleLocations(bool on) = 0;
    virtual bool isMulipleLocations() const = 0;
    virtual void setItemsCheckedCount(quint32 count) = 0;
    virtual void setIsFolderCompareContent(bool on) = 0;
    virtual void setIsPriority(bool on) = 0;
    virtual void setLocationPriorityInfo(const QVariantList& info) = 0;
    virtual void setSavedBasketIsWorking(bool on) = 0;
    // The column's segmented control for new baskets (`basketSegBtn`).
    virtual void setBasketSegBtnEnabled(bool on) = 0;
    virtual QBZTResultPanel* resultPanelCntrl() const = 0;
    // The window's found-items controller, told as soon as it is made (before
    // it reads the result).
    virtual void setFoundItemsCntrl(QBZTFoundItemsController* controller) { Q_UNUSED(controller); }

    // ---- The baskets -----------------------------------------------------------
    virtual int basketsCount() const = 0;
    virtual int currSelected() const = 0;
    virtual int lastBasketPosition() const = 0;
    // The basket controller at index, or null when the index is not below the
    // count.
    virtual QObject* basketAtIndex(int index) const = 0;
    // The title of the basket controller at index ("" for none).
    virtual QString basketTitleAtIndex(int index) const = 0;
    // Redraws the basket view at index, and the column's document view.
    virtual void setNeedsDisplayOfBasketAtIndex(int index) = 0;
    virtual void setNeedsDisplayOfMainBasketView() = 0;
    // Makes one label basket per location label on the calling thread, then
    // posts the local "loadingLabelBasketsDidEnd" (object: the column's
    // registry text, {"addedCount"}).
    virtual void doAddLabelBaskets(const QVariantMap& info) = 0;
    // A saved smart basket from its record; answers its index.
    virtual int addSavedSmartBasket(const QVariantMap& record, bool makeIsKey) = 0;
    // The strategy basket (main thread).
    virtual void createStrategyBasket(const QVariantMap& criteria) = 0;
    // The records of a "Baskets" dictionary that are dictionaries, by
    // ascending "Basket id".
    virtual QVariantList sortedByIdBasketsDictionary(const QVariantMap& baskets) const = 0;
    // A search basket from {"name": text, "items": FoundItemList}.
    virtual void newSearchBasketWithDict(const QVariantMap& dict) = 0;
    virtual void changeAllBasketIcon(int count) = 0;

    // ---- Jobs ---------------------------------------------------------------------
    virtual void jobForDisplayingDidStart() = 0;
    virtual void jobForDisplayingDidEnd() = 0;
    virtual void jobDidStartForBaketAtIndex(int index) = 0;
    virtual void jobDidEndForBaketAtIndex(int index) = 0;
    virtual void loadDefaultDidStartForBaketAtIndex(int index) = 0;
    virtual void loadDefaultDidEndForBaketAtIndex(int index) = 0;
    virtual bool jobDidTerminate() const = 0;
    virtual bool basketsCurrJobs() const = 0;

    // ---- Per-index questions -------------------------------------------------------
    virtual bool isBasketLabelAtIndex(int index) const = 0;
    virtual bool isBasketManualAtIndex(int index) const = 0;
    virtual bool isBasketSmartAtIndex(int index) const = 0;
    virtual bool isUserBasketAtIndex(int index) const = 0;
    virtual bool isServicesAtIndex(int index) const = 0;
    virtual bool isRightBasketForDragAtIndex(int index) const = 0;
    virtual int labelIDAtIndex(int index) const = 0;
    virtual void setItemsCountForBasketAtIndex(int index, qint32 count) = 0;
    virtual void setItemsSizeForBasketAtIndex(int index, quint64 size) = 0;
    // A smart or manual basket's items; nullopt while it holds none.
    virtual std::optional<FoundItemList> smartItemsAtIndex(int index) const = 0;
    virtual std::optional<FoundItemList> manualItemsAtIndex(int index) const = 0;
    virtual void setSmartBasketItems(const FoundItemList& items, int index) = 0;
    virtual QVariantMap searchCriteriaAtIndex(int index) const = 0;
    virtual QVariantList smartBasketColumnsAtIndex(int index) const = 0;
    virtual void setSmartBasketColumns(const QVariantList& columns, int index) = 0;
    virtual QBZTSortDescriptors currentSortDescriptorsAtIndex(int index) const = 0;
    virtual void setCurrentSortDescriptors(const QBZTSortDescriptors& descriptors, int index) = 0;
    virtual void setCriteriaDescription(const QString& description, int index) = 0;
    virtual void setCriteriaDescriptionInfos(const QVariantList& infos) = 0;
    virtual void setiBrowserInfo(const QVariantMap& info, QObject* basketView) = 0;
    virtual QVariantMap savediBrowserInfOfBasketAtIndex(int index) const = 0;

    // ---- Removal ------------------------------------------------------------------
    // A removed item leaves one basket (a basket the item recorded), the
    // all-items basket and its label basket; any thread.
    virtual void removeFoundItemFromBasket(QObject* basket, const FoundItemPtr& item, bool isTrashed)
    {
        Q_UNUSED(basket); Q_UNUSED(item); Q_UNUSED(isTrashed);
    }
    virtual void itemWillRemoveFromAllBasket(const FoundItemPtr& item, bool isTrashed)
    {
        Q_UNUSED(item); Q_UNUSED(isTrashed);
    }
    virtual void itemWillRemoveFromLabelBasket(const FoundItemPtr& item, int label, bool isTrashed)
    {
        Q_UNUSED(item); Q_UNUSED(label); Q_UNUSED(isTrashed);
    }
    // The baskets not shown refresh their lists (main thread).
    virtual void updateAllNeededBaskets() {}
    // Items that left came back (an undone move): the baskets they were in
    // take them again and the removed counts go down (main thread).
    virtual void itemsDidReturn(const FoundItemList& items) { Q_UNUSED(items); }

    // ---- The smart-basket panel ---------------------------------------------------
    // At least one criterion other than the priority group is on.
    virtual bool criteriaIsValid(const QVariantMap& criteria) { Q_UNUSED(criteria); return true; }
    // Hands library criteria to the panel, which answers the sender once
    // (updateAppSuppDictCriteria or appSuppCriteriaDidFail). False when no
    // panel can answer. Main thread.
    virtual bool criteriaAppSuppIsIn(const QVariantMap& criteria, QBZTFoundItemsController* sender)
    {
        Q_UNUSED(criteria); Q_UNUSED(sender); return false;
    }

    // ---- Saved results ------------------------------------------------------------
    // One entry per basket for a saved file; *hasManualBaskets tells whether
    // one is a manual basket.
    virtual QVariantList allBasketsContentInfo(bool* hasManualBaskets) const
    {
        if (hasManualBaskets)
            *hasManualBaskets = false;
        return {};
    }
    // Restores the counts of a saved file's entries; the reader named by
    // progressInfo's "savedCntrl" is told basketsDidTerminated once the
    // baskets are in (a column with nothing to restore tells it at once).
    virtual void setAllBasketsContentInfo(const QVariantList& info, const QVariant& allItemsFound,
                                          const QVariantMap& progressInfo)
    {
        Q_UNUSED(info);
        Q_UNUSED(allItemsFound);
        tellReaderBasketsDidTerminate(progressInfo);
    }
    // Tells the reader of progressInfo ("savedCntrl", its registry number)
    // that the baskets are restored.
    static void tellReaderBasketsDidTerminate(const QVariantMap& progressInfo);
};

} // namespace ferrow
