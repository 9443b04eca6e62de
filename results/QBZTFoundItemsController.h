#pragma once
// The found items of one result window.
//
// The controller takes the search's result dictionary, turns every result
// node into a found item on a building thread of its own (handing each node
// back to the search engine as soon as its item exists), fills the basket
// column, collects the items of the smart baskets in the background, keeps
// each basket's count and byte total, and provides the displayed list: the
// items of the selected basket in display order.
//
// Notifications: the local "displayingFoundItemsDidTerminate" (object: the
// search controller's identity) once every node is handed back; the
// distributed "loadFoundItemsDidTerminate" (object and "object": this
// controller's registry text) once the list is built and the basket column
// has its first basket; the distributed "continueSavedResultWithController"
// (object: the application's identifier, "itemsCntrl": this controller's
// registry number) once, after the last queued smart basket is collected;
// the local "updateGroupInfoArray" after each change of the displayed list.
//
// Locking: `notificationLock` guards both lists (`allItems`, `items`) and the
// queue of smart baskets; every read or change of the lists holds it.
#include "QBZTBasketColumn.h"
#include "QBZTFoundItem.h"
#include "QBZTSortDescriptor.h"

#include "foundation/MainThreadGate.h"

#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ferrow {

class QBZTResultPanel;

// What the controller asks of the window's result list. Every call arrives on
// the main thread.
class QBZTFoundItemsDelegate {
public:
    virtual ~QBZTFoundItemsDelegate() = default;
    virtual void setCanSelect(bool on) { Q_UNUSED(on); }
    virtual void setJobDidTerminated(bool on) { Q_UNUSED(on); }
    virtual void prepareToChangeiBrowserContent(QObject* oldBasketView) { Q_UNUSED(oldBasketView); }
    virtual void startToDisplayData() {}
    virtual void updateList() {}
    virtual void restoreHeaderListIfNeeded() {}
    virtual void endToDisplayData() {}
    // The outline view drops its selection (before a removal redraws).
    virtual void deselectAll() {}
    // The list is sorted with these descriptors (the automatic priority sort).
    virtual void setSortDescriptors(const QBZTSortDescriptors& descriptors) { Q_UNUSED(descriptors); }
};

// The progress of a long walk (the move engine, the burner). Every operation
// is optional; all are asked from the walking thread.
class QBZTProgressDelegate {
public:
    virtual ~QBZTProgressDelegate() = default;
    // The status text in front of every progress text.
    virtual QString infoFld() const { return {}; }
    virtual void updateFieldInfoWithString(const QString& text) { Q_UNUSED(text); }
    virtual bool wasStopped() const { return false; }
    virtual void setAlreadyCheckedCount(int count) { Q_UNUSED(count); }
};

// Shows dead library records ({"isReportDeadRecords", "isiPhoto"}); the
// application registers the panel, tests a recorder.
using DeadRecordsPresenter = std::function<void(const QVariantList& records, const QVariantMap& options)>;
void SetDeadRecordsPresenter(DeadRecordsPresenter presenter);

// An item the search met and left out, or a folder it could not walk, with
// the reason ("cannot be read: permission denied").
struct SkippedItem {
    QString path;
    QString reason;
};

class QBZTFoundItemsController : public QObject {
    Q_OBJECT
public:
    // `initWithDelegate:basketControl:`. Neither is owned; either may be null.
    QBZTFoundItemsController(QBZTFoundItemsDelegate* delegate, QBZTBasketColumn* basketCntrl,
                             QObject* basketColumnObject = nullptr, QObject* parent = nullptr);
    ~QBZTFoundItemsController() override;

    // The panel that shows this controller's messages when the basket column
    // does not name one.
    void setResultPanel(QBZTResultPanel* panel) { resultPanel_ = panel; }
    QBZTResultPanel* resultPanel() const;

    // ---- Building ---------------------------------------------------------------
    // Takes the result and starts the building thread. Main thread, once. A
    // key of the wrong type reads as absent; without "result" the window is
    // empty.
    void createListWithResult(const QVariantMap& result);
    // Starts the basket set-up thread (the result list calls it once the list
    // is built).
    void setupBaskets();
    void addSaveBaskets();
    // Whether the building thread has ended; until every thread of the
    // controller has ended (tests: the event loop runs while it waits).
    bool listIsBuilt() const { return listBuilt_.load(); }
    bool loadingIsComplete() const { return loadingComplete_.load(); }
    void waitForThreads();

    // ---- Showing a basket -----------------------------------------------------------
    void basketDidChange(QObject* oldBasketView);
    void displayCurrentList(int basketIndex);
    void checkChanged();
    // Items were removed from the window (their group number is -1): the
    // next display purges them from allItems.
    void setIsChanged(bool on) { isChanged_ = on; }
    FoundItemList itemsForLabel(int label) const;
    // Items an undone move put back at their place return to the window and
    // to every basket (main thread).
    void restoreMovedItems(const FoundItemList& restored);
    // Files put back from the Trash by the Restore window, by their former
    // paths: the items this window trashed from those paths return to it
    // (main thread).
    void itemsDidRestoreFromTrash(const QStringList& paths);
    void recountBasketsAfterReturn(const FoundItemList& back);
    // After a job took items out of the window or brought some back: every
    // basket drops the items that left, the smart baskets select again from
    // the items and groups as they are now (a group left with one member is
    // no group), the location baskets count again. allSmart: also the smart
    // baskets not collected yet.
    void refreshBasketsAfterJob(bool allSmart);
    void displayItemsInfoForBasketAtIndex(int index);
    // The All Items basket's count and size, from the items the window holds.
    void recountAllItemsBasket();
    void sizeForSmartBasketAtIndex(int index, const FoundItemList& items);
    void sizeForFerrowLabel(int label, const FoundItemList& items);
    // The byte total of items: every item's folderSize when folders are
    // compared by content, else noFolderSize of every item but plain folders.
    quint64 byteTotal(const FoundItemList& items) const;

    // ---- Columns and baskets ------------------------------------------------------------
    QString currentSession(bool* isUserBasket = nullptr) const;
    QVariantList currentColumns() const;
    void changeSmartBasketColumns(const QVariantList& columns);
    QBZTSortDescriptors currentSortDescriptors() const;
    void setCurrentSortDescriptors(const QBZTSortDescriptors& descriptors);
    QString currBasketTitle() const;
    bool currentIsRightBasketForDrag() const;
    void setSearchCriteriaString(const QString& text);
    void setSearchCriteriaStringInfos(const QVariantList& infos);
    // The paragraph infos of the criteria text, as given (saved with it).
    QVariantList searchCriteriaStringInfos() const;
    // The description of the search as last given.
    QString searchCriteriaString() const { return searchCriteriaString_; }
    void saveiBrowserInfo(const QVariantMap& info, QObject* basketView);
    QVariantMap savediBrowserInfo() const;
    // The priority column added or removed (in place), positions renumbered.
    void updateColumsForPrioirty(QVariantList& columns) const;

    // ---- Sorting and stripes -------------------------------------------------------------
    void sortDataUsingDescriptors(const QBZTSortDescriptors& descriptors);
    // The order of the items' paths as numbers (equal paths, equal numbers),
    // kept in the items between sorts. Without mayOrder, answers nothing
    // when the places are not known yet.
    static std::vector<quint32> placesOfPaths(const FoundItemList& shown, bool mayOrder = true);
    // Replaces a column of repeating texts among prepared keys (row-major,
    // columns keys a row) by the places of its distinct texts.
    static void numberRepeatedTexts(std::vector<PreparedSortKey>& values, size_t column, size_t columns);
    void doGatherKindData(const FoundItemList& items);
    void waitUntilGatheringKindTerminated();
    void songHeadersInfoWithArray();
    // One value per displayed item, 1 or 2, switching where the group number
    // changes; posted as "updateGroupInfoArray" with object.
    QVariantList updateGroupInfoArrayWithObject(const QString& object);
    bool sortIsTerminated() const { return sortIsTerminated_.load(); }

    // ---- Displayed list and queries --------------------------------------------------------
    // The item at index; an empty item outside the list.
    FoundItemPtr childAtIndex(qsizetype index) const;
    qsizetype indexWithItem(const FoundItemPtr& item) const;
    qsizetype numberOfItems() const;
    FoundItemList allItems() const;
    FoundItemList items() const;
    int foldersCount() const;
    FoundItemPtr firstChildWithGroupID(qint32 group, qsizetype start) const;
    // {"string", "baskteTitle"}: the index of the first match, or -1.
    qsizetype searchItemFromSearchFieldWithString(const QVariantMap& dict);
    // The item with that serial in this window, or null.
    FoundItemPtr itemWithSerial(quint32 serial) const;

    // ---- Result flags ------------------------------------------------------------------------
    bool isSameSearch() const { return isSameSearch_; }
    bool excludeFolder() const { return excludeFolder_; }
    bool isSearchSong() const { return isSearchSong_; }
    bool isSearchExif() const { return isSearchExif_; }
    bool isFolderCompareContent() const { return isFolderCompareContent_; }
    // What the search left out, in the order it met them.
    const QList<SkippedItem>& skippedItems() const { return skippedItems_; }
    bool isMasterImages() const { return isMasterImages_; }
    bool isAperture() const { return isAperture_; }
    bool isiPhoto() const { return isiPhoto_; }
    bool isMail() const { return isMail_; }
    bool isiTunes() const { return isiTunes_; }
    bool isiPod() const { return isiPod_; }
    bool isMultipleLocs() const { return isMultipleLocs_; }
    bool isPriority() const { return isPriority_; }
    quint32 groupCount() const { return groupCount_; }
    qint16 currFerrowLabel() const { return currFerrowLabel_; }
    qint32 checkedItemsCount() const { return checkedItemsCount_; }
    QVariantList searchedLocations() const { return locsArray_; }
    QVariantMap strategyBasketCriteria() const { return strategyBasketCriteria_; }
    QBZTBasketColumn* basketCntrl() const { return basketCntrl_; }
    // The identity of the saved result that replays this window's result
    // ("savedResultCntrl" of the result), 0 for a search's own result.
    qint32 savedResultCntrl() const { return savedResultCntrl_; }

    // ---- Location labels and priorities ---------------------------------------------------------
    bool checkMultipleAppSupportLocations();
    QVariantList checkForPriority();
    void updatePriorityArray();

    // ---- Removal, location grouping and library actions ------------------------------------
    // Takes the items out of every basket and of the window; after a trash
    // tells the libraries which of their records went. Answers whether the
    // iPhoto library accepted its notice.
    bool removeFromList(const FoundItemList& items, bool isTrashed);
    // The localized keyword an Aperture image receives instead of a move
    // (table "Aperture").
    static QString apertureKeyword(bool trash, bool masters);
    // Tags Aperture items with the keyword; on success they leave the window.
    bool markApertureItems(const FoundItemList& items, bool trash, bool* masterImage, QString* keyword = nullptr);
    // The items that do not lie inside another given plain folder of their
    // device, newest first (the reverse of the given order); items that no
    // longer exist are left out.
    FoundItemList groupItemsByLocation(const FoundItemList& items, QBZTProgressDelegate* delegate);
    // The same walk without a window (no paths to resolve first).
    static FoundItemList groupByLocation(const FoundItemList& items, QBZTProgressDelegate* delegate);
    // Distinct duplicate groups above 0 among the items.
    static int groupCountWithArray(const FoundItemList& items);
    // The library items of the window by name; nullopt for an empty window.
    std::optional<FoundItemList> iTunesItems() const;
    std::optional<FoundItemList> iPodItems() const;
    std::optional<FoundItemList> iPhotoItems() const;
    std::optional<FoundItemList> apertureItems() const;
    std::optional<FoundItemList> mailItems() const;
    void createPlaylistWithName(const QString& name);
    void showDeads(const QVariantList& deadRecords);
    // Dead records and playlist the result asked for (after loading).
    void performLibraryActionsAfterLoading();

    // ---- Smart-basket collection and priorities -------------------------------------------------
    // The two default baskets of a duplicate search, keyed by name.
    QVariantMap addDefaultBaskets();
    // The one automatic sort of a priority result; main thread.
    bool sortListForPriorityValue();
    // Smart baskets collected so far in this priority search.
    int basketTimes() const { return basketTimes_.load(); }
    bool alreadySorted() const { return alreadySorted_; }
    // The smart-basket panel's answer with the completed library criteria.
    void updateAppSuppDictCriteria(const QVariantMap& criteria);
    // The panel could not complete them: the waiting collection gives up.
    void appSuppCriteriaDidFail();
    // How long a collection waits for the panel (tests shorten it).
    static void setAppSuppWaitLimitMs(int ms);
    // Called on the basket set-up worker right before it counts the items of
    // the all-items basket (a test holds the worker there).
    static void setBasketSetUpHook(std::function<void()> hook);
    // The smart-basket search of step 7: the items chosen by the criteria.
    using SmartBasketSearchRunner = std::function<FoundItemList(
        QBZTFoundItemsController& controller, const QVariantMap& settings, const FoundItemList& items,
        const QVariantMap& criteria)>;
    void setSmartBasketSearchRunner(SmartBasketSearchRunner runner) { searchRunner_ = std::move(runner); }

    // ---- Jobs and closing ----------------------------------------------------------------------------
    void abortJob() { jobIsAborted_ = true; }
    bool jobIsAborted() const { return jobIsAborted_.load(); }
    void setJobIsAborted(bool on) { jobIsAborted_ = on; }
    qint32 toRemoveCount() const { return toRemoveCount_.load(); }
    qint32 alreadyRemoved() const { return alreadyRemoved_.load(); }
    void windowWillClose();

    // ---- Seams for the baskets' later parts ----------------------------------------------------------
    // The two default smart baskets of a duplicate search, keyed by name.
    using DefaultBasketsMaker = std::function<QVariantMap(QBZTFoundItemsController&)>;
    // The items of the smart basket at index, or nullopt for none; runs on
    // the calling thread and reports the basket's job start to the column.
    using SmartItemsCollector =
        std::function<std::optional<FoundItemList>(QBZTFoundItemsController&, const FoundItemList&, int)>;
    void setDefaultBasketsMaker(DefaultBasketsMaker maker) { defaultBasketsMaker_ = std::move(maker); }
    void setSmartItemsCollector(SmartItemsCollector collector) { smartItemsCollector_ = std::move(collector); }
    std::optional<FoundItemList> collectSmartItems(const FoundItemList& items, int index);

    // The registry text of this controller ("%d").
    QString idString() const;

    // Runs fn on the main thread; waits for it when wait is set (directly
    // when already there). A thread bound to a gate (every thread of a
    // controller) waits through it: false when the gate closed before fn
    // ran, which then never runs.
    static bool onMainThread(const std::function<void()>& fn, bool wait);

signals:
    // The displayed list was replaced (sort, basket change, removal).
    void itemsDidChange();

private:
    void doCreateList(SearchResultList list, QString searchDelegate);
    void addFoundItem(FoundItemPtr item);
    void waitUntilAllItemsFoundBasketIsInstalled();
    void doSetupBaskets();
    void loadLabelBasketDidEnd(int addedCount);
    void doSetupLabelBaskets(int count);
    void doAddSavedSmartBaskets();
    void updateSmartBasketsFromTimer();
    void startCollectorWhenReady();
    void doCollectSavedSmartBaskets();
    void waitForUpdateBasketFromTimer();
    void doShowNewBasketContent();
    void startThread(const QString& name, std::function<void()> body);
    void joinThreads();
    std::vector<QThread*> runningThreads();
    void callDelegate(const std::function<void(QBZTFoundItemsDelegate&)>& fn, bool wait);
    static bool onlyMainThread();

    QBZTFoundItemsDelegate* delegate_ = nullptr;
    QBZTBasketColumn* basketCntrl_ = nullptr;
    QPointer<QObject> basketColumnObject_;
    QBZTResultPanel* resultPanel_ = nullptr;

    mutable QRecursiveMutex notificationLock_;
    FoundItemList allItems_;
    // The items this window trashed, by the paths they had: the Restore
    // window may put them back.
    std::vector<std::pair<QString, FoundItemPtr>> trashedAway_;
    FoundItemList items_;
    bool hasItems_ = false;   // a displayed list exists
    QBZTSortDescriptors ownSortDescriptors_;   // the order kept without a basket column
    std::optional<std::deque<int>> smartBasketsAddedAtStartup_;

    QVariantList locsArray_;
    QVariantMap strategyBasketCriteria_;
    bool isSearchSong_ = false;
    bool isSameSearch_ = false;
    bool excludeFolder_ = false;
    bool isSearchExif_ = false;
    bool isPlaylist_ = false;
    QString playlistName_;
    bool isDeads_ = false;
    QVariantList deadItems_;
    QList<SkippedItem> skippedItems_;
    bool isiPhoto_ = false, isAperture_ = false, isMasterImages_ = false, isMail_ = false, isiTunes_ = false,
         isiPod_ = false;
    bool isFolderCompareContent_ = false;
    bool isMultipleLocs_ = false;
    bool labelsApply_ = false;   // label baskets are made
    bool isPriority_ = false;
    qint16 currFerrowLabel_ = -1;
    qint32 savedResultCntrl_ = 0;
    qint32 checkedItemsCount_ = 0;
    quint32 groupCount_ = 0;

    std::atomic<bool> loadSmartBasketTerminated_{false};
    std::atomic<bool> songsTagAleadyTaken_{false};
    std::atomic<qint32> alreadyRemoved_{0};
    std::atomic<qint32> toRemoveCount_{0};
    std::atomic<bool> jobIsAborted_{false};
    std::atomic<bool> isChanged_{false};
    std::atomic<int> basketIndex_{-1};
    std::atomic<bool> windowWillClose_{false};
    std::atomic<bool> sortIsTerminated_{true};
    std::atomic<bool> gatheringKindIsWorking_{false};
    std::atomic<bool> listBuilt_{false};
    std::atomic<bool> loadingComplete_{false};
    std::atomic<bool> resultTaken_{false};
    std::atomic<bool> continuePosted_{false};

    QTimer* oneShotTimer_ = nullptr;
    QTimer* repeatingTimer_ = nullptr;
    // The threads' waits for the main thread pass through it.
    std::shared_ptr<MainThreadGate> gate_ = MainThreadGate::create();
    QMutex threadsMutex_;
    std::vector<std::unique_ptr<QThread>> threads_;
    QString bundleIdentifier_;

    DefaultBasketsMaker defaultBasketsMaker_;
    SmartItemsCollector smartItemsCollector_;
    SmartBasketSearchRunner searchRunner_;

    std::optional<FoundItemList> collectWithCriteria(const FoundItemList& items, int index);
    bool completeLibraryCriteria(QVariantMap& criteria, int index);
    void showSuppportAppsAlert(const QString& libraryName);
    std::optional<FoundItemList> libraryItems(const std::function<bool(const FoundItemPtr&)>& test) const;
    std::atomic<int> basketTimes_{0};
    bool alreadySorted_ = false;
    std::atomic<bool> allPathsAreGot_{false};
    QString searchCriteriaString_;
    QVariantList searchCriteriaStringInfos_;
};

} // namespace ferrow
