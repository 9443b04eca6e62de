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
#include "engine/JoiningThread.h"
#include "engine/QBCrc32.h"
#include "engine/QBZTSearchCriteria.h"
#include "engine/QBZTSearchCriteriaFwd.h"
#include "engine/QBZTSongTagController.h"
#include "engine/SearchFolderListing.h"
#include "engine/SearchRecords.h"
#include "engine/SizePartners.h"
#include "engine/SizeTable.h"
#include "foundation/MainThreadGate.h"
#include "foundation/QBFilesUtilities.h"
#include "platform/CatalogInfo.h"
#include "platform/OSStatus.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <mutex>
#include <utility>
#include <vector>

namespace ferrow {

class QBZTSearchProgressDelegate;
struct EntryLabels;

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
    // Called by a smart folder's gathering thread as its last act on the
    // controller, once it has told the search thread that it is done, and by
    // the controller going when it has to wait for that act to end.
    enum class GatheringStep { Ended, ControllerWaits };
    using GatheringHook = std::function<void(GatheringStep)>;
    void setGatheringHook(GatheringHook hook) { gatheringHook_ = std::move(hook); }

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
    // The user stopped the search, or the controller is going.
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
    static void releaseCRCsMemory(CacheSlot& cache);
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
    // Once the walk has ended, the items the workers queued last are taken
    // in before the folders count as all gathered.
    void gatherLastQueuedItems();
    // The folders of a folder-content search count as gathered once the
    // walk's workers are idle (with what they queued last taken in).
    void markFoldersGatheredOnceWalked();
    void secondTestForItem(SearchItemInfo item);
    // Inserts into a balanced tree ordered by the comparison chain: the node
    // joins the group of the first node it meets that is the same, is
    // dropped at the first it cannot be compared with, and otherwise takes
    // its place in the order; the tree is rebalanced on the way back up.
    void addNode(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root);
    // The tree of ordinary items as one tree: the trees by size folded into
    // checkTree first (see SizeTable).
    std::unique_ptr<TreeToCheck>& comparisonTree();
    // Empties the trees of ordinary items into results (freeUnusedTreeNodes),
    // the trees by size first.
    void freeComparisonTrees();
    // Drops the tree of ordinary items without results.
    void dropComparisonTrees();
    // The comparison chain: -1 before, 1 after, 0 the same, -2 not comparable.
    qint16 compareForSameUnique(TreeToCheck* inTree, TreeToCheck* newNode);
    // Whether the record lacks what an active step of the chain needs, so
    // that it cannot be compared with any other.
    bool cannotBeCompared(TreeToCheck* node);
    // The insertion into one tree.
    void insertIntoTree(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root, bool bySums);
    // Whether size is the first step of the chain that is on, so that items
    // of different sizes are ordered by their sizes alone (see SizeTable).
    bool sizeLeadsTheChain() const;
    // The tree of the node's size, when the trees by size take it; null
    // when it goes into checkTree.
    std::unique_ptr<TreeToCheck>* sizeTreeFor(const TreeToCheck& node);
    void addToUnorderedList(TreeToCheck* first, std::unique_ptr<TreeToCheck> node);
    // The node joins the group of at (opened when at has none), or in a
    // unique search is dropped as at's twin.
    void joinGroup(TreeToCheck* at, std::unique_ptr<TreeToCheck> node);
    // The node is dropped as not comparable.
    void dropNode(std::unique_ptr<TreeToCheck> node);
    // Whether the comparison chain of the criteria has no step but size and
    // content.
    bool comparesSizeAndContentOnly() const;
    // Whether the walk reads the files of one block as it lists them (a
    // duplicate search whose chain is size and data content alone).
    bool walkReadsSmallFiles() const
    {
        const QBZTSearchCriteria* c = criteria();
        return isSameSearch && c && comparesSizeAndContentOnly() && c->isDataContent() && !c->isResourceContent();
    }
    // Comparisons made by insertions into the comparison trees so far.
    quint64 treeComparisonCount() const { return treeComparisons.load(std::memory_order_relaxed); }

    // ---- Size and content (QBZTSearchControllerContent.cpp) -------------
    qint16 compareForSameSize(TreeToCheck* inTree, TreeToCheck* newNode);
    // Set on the calling thread when the last answer of the size-and-content
    // step was "different" from a test that gives no order (packages).
    static thread_local bool lastAnswerUnordered;
    // While set on the calling thread, the size-and-content step stops
    // before any content is read.
    static thread_local bool sizeStepOnly;
    // Why an item may not enter a tree ordered by content (a symbolic link,
    // a special file, a file that cannot be read); empty when it may, or
    // when the search compares no content.
    QString contentSkipReason(const SearchItemInfo& item) const;
    // The same as a decision: false (the item reported as skipped, unless it
    // is a symbolic link) when the item may not enter such a tree.
    bool mayEnterContentTree(const SearchItemInfo& item);
    // Whether the criteria can say anything of the item when it is a
    // symbolic link: its name, dates, kind and the length of its target text,
    // never the song tags or picture data of the file it points to.
    bool linkTakesPart(const SearchItemInfo& item) const;
    // A named pipe, a socket or a device node is never a found item: it is
    // reported as skipped and true is answered.
    bool leavesOutSpecialFile(const SearchItemInfo& item);
    // A node whose file changed or cannot be read any more after it entered
    // its tree: it is marked, reported, and never a result.
    void withdrawNode(TreeToCheck* node, const QString& reason);
    // At the end of a search: withdrawn nodes leave the result list, a
    // member of a group compared by content whose file is no longer what the
    // walk saw leaves its group, and a group left with one member is no
    // group any more.
    void withdrawChangedResults();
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

    // ---- Search run, item facts and folder walk (QBZTSearchControllerRun.cpp, QBZTSearchControllerItems.cpp, QBZTSearchControllerWalk.cpp) ----
    // Run (search thread). The locks exist from construction; this makes the
    // per-search lists.
    void setupThreadingSupport();
    // Sends the localized text of key to the delegate (main thread, not
    // waiting); "gathering_Excluded" is sent only when a library is excluded.
    bool setMainInfoName(const QString& key);
    // Gathering of the libraries whose items the criteria exclude, from the
    // exclusion's "libraryPath", into the tree of library files to skip.
    void gatherITunesExcluded(bool iTunes);
    void gatherIPhotoExcluded();
    void gatherApertureExcluded();
    void gatherMailExcluded();
    // Paths (tilde expanded) -> the references that exist; null when none.
    std::shared_ptr<ExcludedInfo> setupExcluded(const QStringList& paths);
    // Waits for every job, runs the end phases.
    void waitUntilThreadTerminated();
    void setItemsFoundProgress(quint32 count);
    void setItemsToCheckProgress(quint32 count);   // caller holds progressLock
    void setItemsCheckedProgress(quint32 count);   // caller holds progressLock
    void setProgressVariables();
    // One turn of the calling thread's event loop, without blocking.
    static void runEventLoopOnce();
    // The same in the waits of the search thread, which wake for every
    // hand-over: at most once in kEventLoopInterval (nothing is posted to
    // that thread's loop while it searches; the turn keeps it serviced).
    void runEventLoopWhenDue();
    static constexpr std::chrono::milliseconds kEventLoopInterval{50};
    // Locations skipped because they could not be resolved, in list order.
    QStringList skippedLocations() const;
    // Items met by the search but left out of its comparisons, in the order
    // they were left out: a file that cannot be read, an item that is not a
    // regular file in a search by content, a file that changed after it was
    // listed. Each is reported on the log with its reason too.
    struct SkippedItem {
        QString path;
        QString reason;
    };
    QList<SkippedItem> skippedItems() const;
    // warn: written to the log as a warning (an item that could not be
    // searched), else as information (another name of a file taken once).
    void reportSkippedItem(const QString& path, const QString& reason, bool warn = true);
    // Items met by the walk that it could not describe or enter (a folder it
    // may not read, a name the system refuses), each with the status of the
    // failure, in the order they were met. Each is also written to the log.
    struct UnwalkedItem {
        QString path;
        OSErr status = kNoErr;
        QString reason; // the error's own text, as "permission denied"
    };
    QList<UnwalkedItem> unwalkedItems() const;
    // The computation of song durations that a worker runs once the first
    // pass of the end phase is over (the duration stage).
    virtual void collectDurationsOnWorker() { collectSongsTime(); }

    // Item facts and first test.
    bool setCurrVariables(SearchItemInfo* item, const SearchCatalogEntry& catInfo, qint16 label);
    bool setCurrPackagesVariables(SearchItemInfo* item);
    static QString originalName(const QString& name) { return name.isNull() ? QString(QLatin1String("")) : name; }
    bool nameForSearch(const QString& name, SearchItemInfo* item);
    QString stringExpression(const QString& name) const;
    void processFolderItem(SearchItemInfo item);
    void processFileItem(SearchItemInfo item);
    void performTestOneForItem(SearchItemInfo item);
    bool isRightApp(SearchItemInfo* item);
    // The image digest the walk computes for an item compared by pixels; a
    // picture that cannot be decoded loses its flag and is compared as a file.
    virtual void computeImageDigestOnWalk(SearchItemInfo& item) { digestImageInWalk(&item); }
    // 1 or 2 on a walking worker, else 0.
    static int currentWalkSlot();
    // The file utilities of the calling thread (a worker's own, else shared).
    QBFilesUtilities& fileUtilities();

    // Folder walk and walking workers.
    void searchForRef(const FileRef& ref, std::shared_ptr<const ExcludedInfo> excluded, qint16 label);
    bool startNewThreadWithFSRef(const SearchCatalogEntry& folder, qint16 label,
                                 std::shared_ptr<const ExcludedInfo> excluded);
    void doSearchThread(int slot);
    bool checkThreadItem(ThreadInfo& info);
    // The entry the calling thread's walk is testing when it is the item's
    // (its folder open), else null.
    static const SearchCatalogEntry* walkedEntryOf(const SearchItemInfo& item);
    // A folder of the top level for a busy worker, queued as its next job
    // (one at most per worker): the worker goes on with it without waiting
    // for the search thread. Answers false when both queues are taken.
    bool queueFolderForBusyWorker(const SearchCatalogEntry& folder, qint16 label,
                                  const std::shared_ptr<const ExcludedInfo>& excluded);
    // The worker of slot takes its queued folder into info; without one it
    // ends its turn when endIfNone (its slot is free then).
    bool takeQueuedFolder(int slot, ThreadInfo& info, bool endIfNone);
    // Whether the walk of the top level has a folder to hand: a worker is
    // idle or has no queued folder.
    bool walkerWantsFolder() const;
    // Sets a listing of the walk as this search needs it.
    void prepareWalkListing(SearchFolderListing& listing) const;
    // (entry: the folder's entry in a listing still open, when it has one.)
    OSErr iterateSearch(const FileRef& ref, const std::shared_ptr<const ExcludedInfo>& excluded,
                        const SearchCatalogEntry* entry = nullptr);
    // The batches of an open folder, each entry walked; with mayShare an idle
    // worker is offered batches of it too.
    OSErr walkListing(const std::shared_ptr<SearchFolderListing>& listing,
                      const std::shared_ptr<const ExcludedInfo>& excluded, bool mayShare);
    // One entry of a folder: tested, and walked when it is a folder.
    // Answers kUserCanceledErr when the search was stopped in it.
    OSErr walkEntry(const SearchCatalogEntry& entry, const std::shared_ptr<const ExcludedInfo>& excluded,
                    bool withInvisible, bool packsAsFolders);
    // The slot (1 or 2) of a worker now claimed for a job; 0 when both work.
    int claimFreeSlot();
    // Starts the job of a claimed slot (its thread made at its first job):
    // the folder of its ThreadInfo, or batches of helpListing.
    void startWorkerJob(int slot, std::shared_ptr<SearchFolderListing> helpListing);
    void offerHelpWithListing(const std::shared_ptr<SearchFolderListing>& listing,
                              const std::shared_ptr<const ExcludedInfo>& excluded);
    void waitUntilFreeThread();
    static bool isExcluded(const FileRef& ref, const ExcludedInfo* excluded);
    // Whether a listed entry is taken by the walk: not excluded, not a hidden
    // "." name unless invisible items count, not met before.
    bool takesEntry(const SearchCatalogEntry& entry, const ExcludedInfo* excluded, bool withInvisible);
    qint16 currLabel() const;
    // Whether an item reached by another name (a hard link, a folder mounted
    // twice) was met before in this search; the first meeting records it.
    bool itemAlreadySeen(const SearchCatalogEntry& entry);
    // The searched folder that holds items of this label (for the climb of
    // the nested empty-folder test); empty when not known.
    QString locationRootForLabel(qint16 label) const;
    // Puts the result list in a stable order: groups by their first path,
    // members by path, group numbers renumbered in that order.
    void orderResultList();
    // The location loop of the run.
    void runLocationLoop();
    // The steps of one location of the loop: the photo libraries (iPhoto,
    // Aperture), the music libraries (iTunes, iPod), a folder.
    void searchPhotoLibraries(QVariantMap& entry, const EntryLabels& numbers);
    void searchMusicLibraries(const QVariantMap& entry, const EntryLabels& numbers);
    void searchFolderLocation(qsizetype i, QVariantMap& entry);

    // ---- Special searches, empty folders and library trees (QBZTSearchControllerSpecial.cpp, QBZTSearchControllerLibraryTrees.cpp) ----
    // Never an orphan or unused-preference candidate.
    bool isntRight(const SearchItemInfo* item) const;
    bool isOrphanItem(SearchItemInfo* item);
    bool isUnusedPreferences(SearchItemInfo* item);
    OSErr searchForUnusedPrefs();
    OSErr listTemporaryFolder(const FileRef& volumeRoot, qint16 label);
    // The temporary folders of the volume mounted at volumeRoot.
    static QStringList temporaryFoldersOfVolume(const QString& volumeRoot);
    bool checkForEmptyFolder(const FileRef& folder);
    bool startCheckForEmptyFolder(SearchItemInfo* item);
    void addFolderToNode(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root);
    static qint16 findSameFolder(const TreeToCheck* node, const TreeToCheck* root);
    qint16 folderAlreadyExists(const TreeToCheck* treeNode, const TreeToCheck* newNode) const;
    void freeUnusedFoldersTreeNodes(std::unique_ptr<TreeToCheck> root);
    void doCheckEmptyFoldersAfterTrashed();
    // The search dictionary of the follow-up search from a request
    // {"emptiesPath": [folder paths], "neastedEmptied": flag}.
    static QVariantMap emptyFoldersSearchDictionary(const QVariantMap& request);
    // Whether an application opens the item (0) or none does (-10814).
    static OSErr applicationStatusForItem(const QString& path);
    // Whether an application with this identifier or creator exists (0) or
    // not (-10814).
    static OSErr applicationStatusForInfo(quint32 creator, const QString& bundleIdentifier);

    // Node identifiers gathered once: 0 when new (now recorded), -48 when
    // recorded before or when memory is short.
    qint16 idAlreadyExist(quint32 nodeID);
    // The same by device and inode, so that equal inode numbers of two
    // volumes stay two files.
    qint16 idAlreadyExist(const FileRef& ref);
    // Links node, or leaves it with the caller (and sets fileIDWasFound)
    // when its number is in the tree.
    void addNodeNumberToTree(std::unique_ptr<NumberTree>& node, std::unique_ptr<NumberTree>& root);
    static void freeNumberTreeNodes(std::unique_ptr<NumberTree> node);
    static std::unique_ptr<IdsTree> idListTreeWithArray(const QVariantList& containers, qint16* label);
    static void addNodeIdToTree(std::unique_ptr<IdsTree> node, std::unique_ptr<IdsTree>& root);
    static void freeIDsTreeNodes(std::unique_ptr<IdsTree> node);
    static void addNodeAppRefToTree(std::unique_ptr<FSRefTree> node, std::unique_ptr<FSRefTree>& root);
    static qint16 appItemAlreadyExists(const FSRefTree* root, const SearchItemInfo& item);
    static qint16 findSameAppItem(const SearchItemInfo& item, const FSRefTree* node);
    // Result entries {"path", "isAFolder"} -> those not inside another
    // result folder, in reverse order.
    QVariantList groupItemsByLocation(const QVariantList& entries);

    // ---- Song, photo and duration tests, comparison helpers (QBZTSearchControllerSongs.cpp, QBZTSearchControllerPhotos.cpp, QBZTSearchControllerTrees.cpp) ----
    bool isRightSong(SearchItemInfo* item);                // song criteria
    bool isMP3File(SearchItemInfo* item);
    bool isAACFile(SearchItemInfo* item);
    bool checkForExif(const SearchItemInfo* item) const;    // photo criteria; item->exifInfo() set
    static qint16 compareForSameString(const QString& a, const QString& b);
    static qint16 compareForSameNumber(quint64 a, quint64 b);
    qint16 compareSameLocationTaken(double a, double b) const;
    qint16 compareSameTimeDuration(qint32 a, qint32 b) const;
    void collectSongsTime();                                // the duration stage (a worker)
    void aACDuration(TreeToCheck* node);                    // main thread
    void compareForSongDuration(ArrayCStyle& items);
    // Routing of processFoundItem: true when the node went elsewhere than
    // the result list (set aside for the duration stage, nested folders).
    bool routeFoundItem(std::unique_ptr<TreeToCheck>& node);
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
    // Item facts of a gathered library file (from the facts already read),
    // and its way into the first pass (the walk's processFileItem).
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
    // The thread of each walking slot, made at its first folder and kept
    // until the controller goes: it waits for the next folder handed to
    // its slot rather than a thread being made for every folder.
    struct WalkWorker {
        std::unique_ptr<QThread> thread;
        std::mutex mutex;
        std::condition_variable wake;
        bool job = false;
        bool quit = false;
        // The next folder of the top level, queued while the worker walks
        // (under mutex).
        bool hasNext = false;
        ThreadInfo next;
        // A job of batches of a folder another worker walks.
        std::shared_ptr<SearchFolderListing> helpListing;
        // First-pass survivors met by this worker, not yet queued: they go
        // into the first-pass queue together (handOverWalkedItems).
        std::vector<SearchItemInfo> walked;
    };
    std::unique_ptr<WalkWorker> walkWorkers_[2];
    void walkWorkerLoop(WalkWorker& worker, int slot);
    void endWalkWorkers();
    std::atomic<bool> t1IsWorking{false};
    std::atomic<bool> t2IsWorking{false};
    // Folders queued for the two workers (0 to 2).
    std::atomic<int> queuedFolders{0};
    // The hand-over between the threads that queue items and the thread of
    // the second pass. That thread sleeps until items are queued or a job
    // ends (or kHandoverPatience passes); a walking worker sleeps while the
    // first-pass queue is full, until the second pass takes items out.
    std::mutex handoverMutex;
    std::condition_variable handoverReady;   // for the second pass
    std::condition_variable handoverRoom;    // for the walking workers
    bool handoverPending = false;            // under handoverMutex
    quint64 roomGeneration = 0;              // under handoverMutex
    static constexpr std::chrono::milliseconds kHandoverPatience{10};
    // Items a walking worker queues at once.
    static constexpr std::size_t kHandoverBatch = 256;
    void notifySecondPass();
    // A smart folder's gathering ends: queryisWorking false and the second
    // pass woken, all under queryEndMutex. That thread runs on, unjoined,
    // after the search thread has seen the end; the controller takes
    // queryEndMutex once more before it goes, so it outlasts this last touch.
    void endQueryGathering();
    std::mutex queryEndMutex;
    void waitForHandover();
    void notifyRoomInFirstPassQueue();
    // A walking worker queues what it has gathered (before it ends a job and
    // whenever kHandoverBatch items wait).
    void handOverWalkedItems();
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
    // While the chain compares sizes first, the ordinary items' trees by
    // size, in front of checkTree (empty then); folded into checkTree for
    // good once an item comes that the sizes alone cannot place.
    SizeTable sizeTable_;
    bool sizeTableOff_ = false;
    std::atomic<quint64> treeComparisons{0};
    // The first-pass queue's length from which a walking worker waits for
    // the comparison to take items out, while it does (so that a walk far
    // ahead of the comparison does not hold every file it met twice).
    std::size_t firstPassQueueBound = 4096;
    // Jobs in which a worker took batches of a folder another walked.
    std::atomic<quint32> walkHelpJobs{0};
    // When the comparison last took an item from the first-pass queue
    // (steady clock, nanoseconds; 0 before it did).
    std::atomic<qint64> firstPassLastTaken{0};
    // The worker's wait: returns at once on the search thread, when the
    // queue is shorter than the bound, when the search stops, or when the
    // comparison has taken nothing for a while (it may be reading a large
    // file, or not consuming in this phase at all).
    void waitForRoomInFirstPassQueue();
    // The effective user and groups of the search, read on the search
    // thread when it starts: by them the walk tells from a file's mode
    // whether the search may read it (as access(2) would, for a file without
    // an access control list).
    struct SearcherIdentity {
        bool known = false;
        uid_t uid = 0;
        std::vector<gid_t> groups;   // the effective group first
    };
    SearcherIdentity searcher_;
    // Whether the walk reads files' extended attributes: only when the
    // criteria need what they hold (set as the search starts).
    bool walkReadsFileAttributes_ = true;
    void readSearcherIdentity();
    bool modeLetsSearcherRead(const struct statx& st) const;
    std::unique_ptr<TreeToCheck> foldersTree;
    std::unique_ptr<TreeToCheck> checkTreeForImages;

    // ---- Threads of the comparison trees (QBZTSearchControllerTreeOwners.cpp)
    // A comparison tree belongs to the thread that made its root (the search
    // thread for checkTree, the running image thread for checkTreeForImages,
    // which each new image thread takes over as it starts); an emptied tree
    // is free again. Every insertion checks that it runs on the tree's own
    // thread: an assertion in a debug build, and a count in every build.
    void checkTreeOwnership(const std::unique_ptr<TreeToCheck>& root);
    void takeImageTreeOwnership();
    std::atomic<Qt::HANDLE> checkTreeOwner{nullptr};
    std::atomic<Qt::HANDLE> imageTreeOwner{nullptr};
    std::atomic<quint32> insertionsOffOwnThread{0};
    // A thread that only gathers items (the smart-folder gathering) queues
    // them and leaves the second pass to the search thread.
    static void setGatheringOnlyThread(bool on);
    static bool isGatheringOnlyThread();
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

    // ---- iTunes, iPod and iPhoto gathering (QBZTSearchControllerITunes.cpp, QBZTSearchControllerIPhoto.cpp) ----
    // Gathers the tracks of the iTunes library (whichDB true; path null: the
    // reader finds it) or of an iPod (false), of the whole library or of the
    // chosen playlists; with the criteria excluding iTunes or iPod items the
    // files go into appRefsTree instead.
    void processiTunesLocation(const QString& path, bool whichDB, qint16 ferrowLabel, const QVariantList& containers);
    void setiTunesSongInfo(const QVariantMap& track, bool whichDB, SearchItemInfo& info);
    // The missing-files question {"string", "message", "isAskWithView", "app"};
    // put on the main thread, the calling thread waiting for the answer.
    void askToContinueWithDictionary(const QVariantMap& question);
    void updatecountsForOnlyDeads();
    // Gathers the images of an iPhoto library (or of the chosen albums) with
    // two workers; returns when both have ended.
    void processiPhotoLocation(const QString& path, qint16 ferrowLabel, const QVariantList& albums);
    // The two worker arguments {"items", "ferrowLabel"} of an image list:
    // [0, n/2) and [n/2, n); one with the image for a single image, none
    // for no image.
    static QVariantList iPhotoWorkerArguments(const QVariantList& images, qint16 ferrowLabel);
    void firstPassForiPhotoWithArray(const QVariantMap& argument);
    void setiPhotoImagesInfo(const QVariantMap& image, SearchItemInfo& info);
    // The item facts of a library file (read from its ref); false when they
    // cannot be read or it is not a plain file.
    bool setLibraryItemVariables(SearchItemInfo& info, qint16 ferrowLabel);
    // Tells the user that a library file could not be read (not waiting).
    void reportLibraryReadError(const QString& app, const QString& error);
    std::atomic<bool> alreadyAskedForDead{false};
    std::atomic<qint16> iPhotoIsWorking{0};

    // ---- Search run, item facts and folder walk (QBZTSearchControllerRun.cpp, QBZTSearchControllerWalk.cpp) ----
    QBFilesUtilities t1FileCntrl;
    QBFilesUtilities t2FileCntrl;
    qint16 imageContentCount = 0;
    qint16 imageContentStep = 0;
    QStringList skippedLocations_;              // under progressLock
    QList<SkippedItem> skippedItems_;           // under progressLock
    QList<UnwalkedItem> unwalkedItems_;         // under walkStateLock
    void reportUnwalkedItem(const QString& path, OSErr status);
    // Reports the entries the listing's last batch could not describe.
    void reportUndescribed(SearchFolderListing& listing);
    mutable QMutex walkStateLock;               // seen items and location roots
    std::set<std::pair<quint64, quint64>> seenItems;
    // A file of several names waits for the end of the walk and is then taken
    // once, under the name whose path sorts first, so that which name stands
    // for it does not depend on the order the walk met them; the others are
    // reported as left out.
    struct LinkedFile {
        SearchItemInfo item;
        QStringList otherNames;
    };
    std::map<std::pair<quint64, quint64>, LinkedFile> linkedFiles_;   // under walkStateLock
    void holdLinkedFile(SearchItemInfo item);
    // Takes the held files; answers whether there were any.
    bool processLinkedFiles();
    SizePartners sizePartners_;
    QMultiHash<qint16, QString> locationRoots;   // every folder searched under each label

    // ---- Special searches, empty folders and library trees (QBZTSearchControllerSpecial.cpp, QBZTSearchControllerLibraryTrees.cpp) ----
    std::atomic<bool> collectAppIsTerminated{false};
    std::atomic<bool> duplicateFoldersAlreadyChecked{false};
    bool fileIDWasFound = false;            // under nodeIdLock
    std::set<std::pair<quint64, quint64>> gatheredFileIds;   // under nodeIdLock

    // ---- Duration stage (QBZTSearchControllerSongs.cpp) ----
    std::atomic<bool> isOnlyDuration{false};   // the duration stage re-tests the set-aside songs

    // ---- Content checksums and folder content (QBZTSearchControllerContent.cpp, QBZTSearchControllerFolderContent.cpp) ----
    // The checksum engine of the search, made on first use.
    QBCrc32& contentChecker();
    // What the walking threads read ahead of the comparison (a duplicate
    // search by content alone); its minimum size may be set before a search.
    SizePartners& sizePartners() { return sizePartners_; }
    bool searchForJustImagesSupportedByContent();
    // Whether the list's application-library entry reads iPhoto or Aperture.
    static bool checkForAppSupportItem(const QVariantList& listToScan);
    bool isImageForContentCheck(quint32 type, const QString& extension) const;
    // The walk's share of the digests of a flagged item: answers false when
    // the picture cannot be decoded (the flag is then cleared).
    bool digestImageInWalk(SearchItemInfo* item);
    // Starts the image thread when its queue holds items and it is not
    // running; waits for it.
    bool startImageContentThreadIfNeeded();
    void waitForImageContentThread();
    void doSecondProcessForImageContent();
    // The folder-content phase: visits checkTree once the walk has ended,
    // then discards the sorted tree.
    void runFolderContentPhase();
    void iterateFoldersTreeForContentTest(TreeToCheck* node);
    bool nodeIsContainedInFoundFolder(const SearchItemInfo& item);
    void secondTestForFolderContent(std::unique_ptr<TreeToCheck> node);
    void foldersContentFound(TreeToCheck* candidate, TreeToCheck* node);
    qint16 compareForSameFolderContent(TreeToCheck* a, TreeToCheck* b);
    qint16 iterateAndCompareForSameFolderContent(const SearchItemInfo& a, const SearchItemInfo& b);
    static bool cantBeCompared(const QString& name);
    std::atomic<bool> contentImagesIsWorking{false};
    std::atomic<bool> foldersAlreadyGathered{false};
    std::atomic<bool> foldersContentIsWorking{false};
    JoiningThread imageContentThread;      // stack kImageThreadStackSize
    std::unique_ptr<QBCrc32> crc32;
    std::once_flag crc32Once;
    // ---- Aperture, Mail and smart folders (QBZTSearchControllerAperture.cpp ...) ----
    std::atomic<int> apertureIsWorking{0};
    std::atomic<bool> errorAlreadyAsked{false};
    std::atomic<bool> mailIsWorking{false};
    std::atomic<bool> queryisWorking{false};
    GatheringHook gatheringHook_;
    QList<std::shared_ptr<class QBMDQuery>> queries;   // under notificationLock
    QString smartFolderError;                          // why the last saved search was refused
    // Puts a yes/no question {"string": key} to the user and answers whether
    // to go on; unset: asked through the alert controller on the main thread.
    std::function<bool(const QVariantMap& question)> askToContinueHandler;
    // ---- Song tag readers of the walking workers (QBZTSearchControllerSongs.cpp) ----
    QBZTSongTagController t1TagCntrl;
    QBZTSongTagController t2TagCntrl;
    // The tag reader of the calling thread: a walking worker's own, else the shared one.
    QBZTSongTagController& tagReaderForCurrentThread();

signals:
    // Emitted (on the poster's thread) when the receiver has finished.
    void displayingFinished();

protected:
    // The search thread's entry: the run, then the posting of the result.
    virtual void doSearch();
    // The built-in run: set-up, then the location loop with its labels.
    virtual void runDefaultSearch();
    // May ask the user whether pictures are compared by their pixels.
    virtual void setupForImageContentIfNeeded();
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
    // The threads' waits for the main thread pass through it; closed, with
    // the search stopped, when the controller goes.
    std::shared_ptr<MainThreadGate> gate_ = MainThreadGate::create();
    std::atomic<bool> closing_{false};
    std::function<void()> onGate(std::function<void()> body) const;
    std::atomic<bool> started_{false};
    std::atomic<bool> displayingFoundItemsDidTerminate_{false};
    NotificationCenter::Token displayObserver_ = 0;
};

} // namespace ferrow
