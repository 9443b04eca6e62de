#pragma once
// The engine of one search.
//
// The search window makes one controller per search (initWithObject) and
// calls prepareToSearchWithDict() on the main thread. The controller reads
// the search dictionary, builds the criteria, checks for nested locations and
// starts the search thread (60 MiB stack). When the search ends the search
// thread posts "searchDidTerminate" on the distributed centre with the
// window's identity string as object and the result dictionary as user
// information. The result list travels in it as a SearchResultList that the
// receiver takes over; the receiver frees every node through
// releaseSingleNode() and then posts the local notification
// "displayingFoundItemsDidTerminate" with the controller's identity string as
// object. Until then the controller must stay alive.
//
// A controller made with the plain constructor has no window, delegate or
// helpers and serves only the release operations (saved-result replay).
#include "engine/QBZTSearchCriteria.h"
#include "engine/QBZTSearchCriteriaFwd.h"
#include "engine/SearchRecords.h"
#include "platform/CatalogInfo.h"
#include "platform/OSStatus.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace ferrow {

class QBZTSearchProgressDelegate;

class QBZTSearchController : public QObject {
    Q_OBJECT
public:
    // Stack sizes of the search's threads, in bytes.
    static constexpr uint kSearchThreadStackSize = 62914560;   // search thread and walking workers
    static constexpr uint kImageThreadStackSize = 104857600;   // image-content thread

    // The whole run of the search thread up to (not including) the posting of
    // the result. Installed, it replaces the built-in run.
    using SearchRunner = std::function<void(QBZTSearchController&)>;
    // The search of one folder or volume location of the list, with the
    // entry (labels and nested exclusions written in) and its label. The
    // built-in run calls it for every such location; without one nothing is
    // found there.
    using FolderSearcher = std::function<void(QBZTSearchController&, const QVariantMap& entry, qint16 label)>;

    // `init`: a controller for the release operations only.
    QBZTSearchController();
    // `initWithObject:delegate:`: window is the search window object (its
    // identity names the window on the bus), delegate its progress sheet;
    // neither is owned.
    static std::unique_ptr<QBZTSearchController> initWithObject(QObject* window,
                                                                QBZTSearchProgressDelegate* delegate);
    // Waits for the search thread when one is still running.
    ~QBZTSearchController() override;

    // Process-wide defaults for new controllers, and per-controller hooks.
    static void setDefaultSearchRunner(SearchRunner runner);
    static void setDefaultFolderSearcher(FolderSearcher searcher);
    void setSearchRunner(SearchRunner runner) { runner_ = std::move(runner); }
    void setFolderSearcher(FolderSearcher searcher) { folderSearcher_ = std::move(searcher); }

    // Sets the search up and starts the search thread. Main thread. Answers
    // false (and does nothing) when this controller already ran a search.
    bool prepareToSearchWithDict(const QVariantMap& dict);
    // Adds every folder location that lies inside another folder location to
    // that location's "excluded" list.
    void checkDoubleLocations();
    // Whether the search thread has ended.
    bool isFinished() const;
    // Blocks until the search thread has ended (tests, shutdown).
    void waitForSearchThread();

    // The identity strings: the window's (object of "searchDidTerminate") and
    // the controller's own (object of "displayingFoundItemsDidTerminate").
    QString windowIdString() const { return windowIdString_; }
    QString controllerIdString() const { return controllerIdString_; }
    QObject* windowObj() const { return windowObj_.data(); }
    QBZTSearchProgressDelegate* delegate() const { return delegate_; }
    const QBZTSearchCriteria* criteria() const { return criteria_.get(); }
    QBZTSearchCriteria* criteria() { return criteria_.get(); }
    // The criteria's summary (all NO without a criteria model).
    SearchCriteriaSummary criteriaSummary() const;
    bool wasStopped() const;

    // ---- Records --------------------------------------------------------
    // A new node with every field but the item cleared; null when memory is short.
    static std::unique_ptr<TreeToCheck> newTreeToCheck();
    static void initializeItemInfo(SearchItemInfo& item);
    // Releases what the item owns (names, song, library and photo records,
    // image digest); the record itself stays usable.
    void releaseUnusedMemoryItem(SearchItemInfo& item);
    // Frees the record; answers null for the caller to store.
    static std::unique_ptr<ExifInfo> releaseExifData(std::unique_ptr<ExifInfo> exif);
    // The receiver of a result calls it once per result node.
    void releaseSingleNode(std::unique_ptr<TreeToCheck> node);
    static void releaseCRCsMemory(std::unique_ptr<CRCCache>& cache);
    // Turns the leftovers of a comparison tree into results or frees them.
    void freeUnusedTreeNodes(std::unique_ptr<TreeToCheck> root);
    void freeUnusedInfoCStyle();
    void freeFolderContentArray();
    void freeContaindeFolderMemory();
    void freeAppRefsTreeNodes(std::unique_ptr<FSRefTree> root);
    void freeUnusedFSCArray();
    void releaseUnusedPrefsMemory();
    // Installs a result list built elsewhere; false (nothing changed) when
    // the controller already holds a non-empty result list.
    bool setcStyleArray(SearchResultList list);
    // Hands a result to the result list: pushed at its front under
    // progressLock.
    virtual void processFoundItem(std::unique_ptr<TreeToCheck> node);

    // ---- First-pass filter (QBZTSearchControllerFilter.cpp) --------------
    // Whether the item passes every criterion that needs no second item.
    bool checkForNoSameUniqueCriteria(SearchItemInfo* item);
    bool checkPermissions(const SearchPermissionInfo& permissions);
    bool isSoundItem(const SearchItemInfo* item);

    // ---- Second pass (QBZTSearchControllerTrees.cpp) ---------------------
    // One turn of the second pass over the first-pass queues.
    void secondTestProcess();
    void secondTestProcessWithArray(ItemInfoArrayCStyle& queue);
    void secondTestForItem(SearchItemInfo item);
    void addNode(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root);
    // The comparison chain: -1 before, 1 after, 0 the same, -2 not comparable.
    qint16 compareForSameUnique(TreeToCheck* inTree, TreeToCheck* newNode);

    // ---- Size and content (QBZTSearchControllerContent.cpp) -------------
    qint16 compareForSameSize(TreeToCheck* inTree, TreeToCheck* newNode);
    // Sets or clears the item's isImageContent.
    void isImageContent(SearchItemInfo* item);

    // ---- End of display -------------------------------------------------
    // Observer of the local "displayingFoundItemsDidTerminate" for this
    // controller; sets the flag.
    void displayingFoundItemsDidTerminate(const Notification& n);
    bool displayingFoundItemsDidTerminateFlag() const { return displayingFoundItemsDidTerminate_.load(); }
    // Runs the calling thread's event loop until the receiver has posted
    // "displayingFoundItemsDidTerminate" for this controller.
    void waitUntilDisplayingFoundItemsDidTerminate();

    // The result dictionary of the search as it stands (search thread, at
    // the end; also used by tests).
    QVariantMap resultDictionary(bool stopped);

    // ---- Aperture, Mail and smart folders (QBZTSearchControllerAperture.cpp,
    //      QBZTSearchControllerMail.cpp, QBZTSearchControllerSmartFolder.cpp,
    //      QBZTSearchControllerLibraryItems.cpp) ----
    // Aperture: gathers masters or versions of the library at path (the XML
    // data file); returns when done.
    void processApertureLocation(const QString& path, qint16 ferrowLabel, bool masterImage, bool allProjects,
                                 const QVariantList& projectsPaths, const QVariantList& keyList);
    void processApertureLocations(const QVariantList& first, const QVariantList& second, qint16 ferrowLabel,
                                  bool masterImage, bool allProjects, const QVariantList& projectsPaths,
                                  const QVariantList& keyList);
    void doProcessAperture(const QVariantMap& argument);
    void processApertureRefs();
    OSErr masterImagePath(const QString& path, QVariant* imageId, FileRef* imageFSRef);
    FileRef fsRefFromData(const QByteArray& aliasData, OSErr* osError);
    bool isPathInChosenProjects(const QString& path, int* increaseLabel, const QVariantList& projectsPaths,
                                const QVariantList& keyList) const;
    static bool isProjectUuid(const QString& projectUuid, int* increaseLabel, const QVariantList& projects);
    QString volumeNameWithVolumeUuid(const QString& volumeUuid, QVariantMap& volumes) const;
    static void setApertureImagesInfo(const QVariant& identifier, SearchItemInfo& info);
    // Mail: walks every account of Mail's preferences; returns when done.
    void processMailLocations(const QString& path, qint16 ferrowLabel);
    void doProcessMail(qint16 ferrowLabel);
    void mailsWithPath(const QString& path, const QVariantMap& mailbox, qint16 ferrowLabel);
    void processMailFilePath(const QString& path, const QVariantMap& mailInfo, qint16 ferrowLabel);
    void setMailFileInfo(const QVariantMap& mailInfo, SearchItemInfo& info);
    static quint32 mailMessageSizeWithoutXML(const QString& path, quint16* charCount);
    static quint16 mailCharCountWithSize(quint32 size);
    // Smart folder: starts the saved search of the entry; returns at once.
    // The gathering ends (queryisWorking false) whatever the query does.
    void gatherSmartFolderItemsWithDict(const QVariantMap& entry, qint16 ferrowLabel);
    void queryDone(const QVariantList& results, class QBMDQuery* qbQuery);
    void doQuerySearch(const QVariantList& results);
    // Item facts of a gathered library file, and its way into the first pass.
    // Stand-ins of the walk's setCurrVariables/processFileItem, kept apart
    // under their own names until the shared ones are in place.
    bool setGatheredItemVariables(SearchItemInfo& item, const CatalogInfo& info, qint16 ferrowLabel);
    // Counts the item, runs the first-pass filter and queues the survivor
    // into itemInfoCStyle under notificationLock; releases the others.
    void processGatheredFileItem(SearchItemInfo item);
    // A file identity gathered before in this search: 0 new, -48 seen.
    qint16 gatheredFileAlreadyExist(const FileRef& ref);
    // A library file of an excluded library, for the walk to leave out.
    void addGatheredFileToAppRefsTree(const FileRef& ref, const QString& name);
    // The entries {"path", "isAFolder"} that do not lie inside another
    // result folder, in reverse order.
    QVariantList groupGatheredResultsByLocation(const QVariantList& entries);

    // ---- State of the search, shared by its threads ---------------------
    QVariantList locsArray;                 // the list to scan as searched
    bool isSameSearch = false;
    bool isUniqueSearch = false;
    bool isASearchForEmptyFoldersAfterTrashed = false;
    bool isMail = false;                    // a Mail library was searched
    std::vector<std::shared_ptr<ExcludedInfo>> excludedArray;
    QString trashName;

    qint16 currFerrowLabel = -1;
    qint16 thread1Label = -1;
    qint16 thread2Label = -1;
    qint16 currTempFolderLabel = -1;
    qint16 queryFerrowLabel = -1;

    ThreadInfo t1Info;
    ThreadInfo t2Info;
    std::unique_ptr<QThread> t1Thread;
    std::unique_ptr<QThread> t2Thread;
    std::atomic<bool> t1IsWorking{false};
    std::atomic<bool> t2IsWorking{false};
    std::atomic<bool> mainCompleted{false};
    std::atomic<bool> timeAlreadyGot{false};
    std::atomic<bool> isSearchSynchronize{false};

    // Recursive locks: notificationLock the first-pass queues and running
    // queries; progressLock the counters, their reports and every push onto
    // the result list; nodeIdLock the gathered identifiers; the last two the
    // Aperture and iPhoto jobs.
    QRecursiveMutex notificationLock;
    QRecursiveMutex progressLock;
    QRecursiveMutex nodeIdLock;
    QRecursiveMutex apertureLock;
    QRecursiveMutex iPhotoLock;

    // Counters, under progressLock.
    quint32 checkedFilesCount = 0;
    quint32 itemsFoundCount = 0;
    quint32 itemsToCheck = 0;
    quint32 notDupesCount = 0;
    quint32 currGroupCount = 0;

    std::unique_ptr<TreeToCheck> checkTree;
    std::unique_ptr<TreeToCheck> foldersTree;
    std::unique_ptr<TreeToCheck> checkTreeForImages;
    SearchResultList cStyleArray;           // the result list; null while empty
    ItemInfoArrayCStyle itemInfoCStyle;     // first-pass queue
    ItemInfoArrayCStyle itemInfoCStyleForImages;
    ItemsToManageArrayCStyle folderContentfound;
    ArrayCStyle folderContentArray;
    std::unique_ptr<NumberTree> numberTreeIDs;
    std::unique_ptr<FSRefTree> appRefsTree;
    FSRefArrayCStyle fsCArray;
    QVariantList deadItems;                 // dead library records
    std::deque<SearchItemInfo> applsForUnusedPrefs;
    ArrayCStyle durationItems;

    // Library flags of the run, copied into the result dictionary.
    bool searchedIPhoto = false;
    bool searchedAperture = false;
    bool searchedMasterImages = false;
    bool searchedITunes = false;
    bool searchedIPod = false;

    // Helpers made at creation.
    QTimeZone timeZone;
    QDateTime wrongDate;
    std::vector<quint32> typesForCheckContent;
    QStringList extensionsForCheckContent;
    qint32 apertureVersion = 0;

    // ---- Aperture, Mail and smart folders (QBZTSearchControllerAperture.cpp ...) ----
    std::atomic<int> apertureIsWorking{0};
    std::atomic<bool> errorAlreadyAsked{false};
    std::atomic<bool> mailIsWorking{false};
    std::atomic<bool> queryisWorking{false};
    QList<std::shared_ptr<class QBMDQuery>> queries;   // under notificationLock
    QString smartFolderError;                          // why the last saved search was refused
    std::set<std::pair<quint64, quint64>> gatheredFileIds;   // under nodeIdLock
    // Puts a yes/no question {"string": key} to the user and answers whether
    // to go on; unset: asked through the alert controller on the main thread.
    std::function<bool(const QVariantMap& question)> askToContinueHandler;

signals:
    // Emitted (on the poster's thread) when the receiver has finished.
    void displayingFinished();

protected:
    // The search thread's entry: the run, then the posting of the result.
    virtual void doSearch();
    // The built-in run: set-up, then the location loop with its labels.
    virtual void runDefaultSearch();
    // May ask the user whether pictures are compared by their pixels.
    virtual void setupForImageContentIfNeeded() {}
    // End of the search: builds and posts the result dictionary, tells the
    // delegate, frees the exclusion records.
    void postSearchResult();
    // Calls fn with the delegate on the main thread without waiting
    // (nothing without a delegate).
    void onMainThread(std::function<void(QBZTSearchProgressDelegate&)> fn);
    // Tells the delegate which location is searched: {"name", "path"}.
    void showLocation(const QVariantMap& location);

private:
    void startSearchThread();

    QPointer<QObject> windowObj_;
    QBZTSearchProgressDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    QString windowIdString_;
    QString controllerIdString_;
    std::unique_ptr<QBZTSearchCriteria> criteria_;
    SearchRunner runner_;
    FolderSearcher folderSearcher_;
    std::unique_ptr<QThread> searchThread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> displayingFoundItemsDidTerminate_{false};
    NotificationCenter::Token displayObserver_ = 0;
};

} // namespace ferrow
