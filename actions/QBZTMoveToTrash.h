#pragma once
// The engine that moves, copies or trashes the found items of one result
// window.
//
// The result list parks the chosen items (and a destination for a move),
// shows the options sheet and hands the request to moveWithDict(). From then
// on the engine works alone: a worker thread (80 MiB of stack, the folder
// walks recurse) examines every item, performs the file operations
// (actions/ItemFileOperations.h), records what undo and the restore file
// need and writes the action log; a 0.2 s timer on the main thread shows
// progress (the sheet only after 0.5 s), and once the worker is done posts
// "itemsDidRemove" and "startFindEmptyFolders" on the local centre (object:
// the registry identity of the request's "delegate") and reports failures by
// category.
//
// The request (MoveRequestDictionary):
//   "items"              QVariantList of FoundItemPtr (or a FoundItemList)
//   "isTrash"            bool
//   "isSameSearch"       bool: items have duplicate groups
//   "excludeFolder"      bool: the result holds no folders
//   "delegate"           QObject* (the result list); may implement
//                        QBZTMoveDelegate
//   "window"             QObject*: parent of the sheet
//   "reportEmptyFolders", "neastedEmptied"  int
//   "aliasDict"          {"aliasType": 0 alias file | 1 symbolic link,
//                         "items": the masters (FoundItemPtr list)}
//   "destination", "renameOption", "preserveDirOption"  (move only)
//   "copyItems"          bool: a move that copies every item (the originals
//                        stay), on any volume
//
// Nothing is ever overwritten, and no trash job removes the last member of a
// duplicate group that is on disk (checked against the files, not only the
// list).
#include "actions/QBZTRestoreFile.h"
#include "foundation/MainThreadGate.h"
#include "platform/CatalogInfo.h"
#include "platform/FileRef.h"
#include "platform/MountTable.h"
#include "platform/OSStatus.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTFoundItemsController.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class QThread;
class QTimer;

namespace ferrow {

class QBZTLogController;
class QBZTMoveToTrash;

// The path an item was found at (its stored path, else its reference's),
// without any disk access.
inline QString storedPathOf(const FoundItemPtr& item)
{
    const QString p = item->storedPath();
    return p.isEmpty() ? item->storedRef().path : p;
}

// What undo needs of one operation (the last operation first in a record).
struct UndoEntry {
    QString oldPath;        // the handled path before the operation; empty for a copy or a made folder
    FileRef newRef;         // the item, copy or made folder at its new place
    ItemIdentity newFacts;     // the item or copy there as the job left it (not for a made folder)
    QString sourcePath;     // a copy: the path of its original
    QByteArray copyStamp;   // a copy: fileops::itemStamp() of it as it was made
    bool created = false;   // a folder made for a preserved structure
    bool wasCreatedAlias = false; // an alias file or link replaced the item at oldPath
    // The replacement this job made at oldPath (a hard link shares its
    // master's device and inode, a symbolic link has its own); zeros when
    // unknown (records written before), when undo falls back to removing a
    // symbolic link or a link entry only.
    FileRef replacement;
    // A symbolic link made: its facts as made (a user's own link put in its
    // place may get the same inode number).
    ItemIdentity replacementFacts;
};

struct ApertureUndoRecord {
    QString keyword;
    QStringList ids;
};

// The undo registered by a job: one slot per result window.
struct UndoRecord {
    std::deque<UndoEntry> entries;
    std::optional<ApertureUndoRecord> aperture;
    QString actionName;
    bool isTrash = false;
    // The found items the job took off the window: those an undo puts back
    // at their place return to it ("itemsDidRestore").
    FoundItemList items;
};

// What the engine asks of the result list. A "delegate" that does not
// implement it gets the engine's own answers (request items only).
class QBZTMoveDelegate {
public:
    virtual ~QBZTMoveDelegate() = default;
    // Every found item of the window (the members of each duplicate group).
    virtual FoundItemList allFoundItems() = 0;
    // The window's found-items controller: it groups the items by location
    // and tags Aperture items. Null: the engine groups without a window and
    // leaves Aperture items untagged.
    virtual QBZTFoundItemsController* foundItemsCntrl() const { return nullptr; }
};

class QBZTMoveToTrash : public QObject, public QBZTProgressDelegate {
    Q_OBJECT
public:
    enum JobKind { TrashJob = 1, MoveJob = 2, CopyJob = 3 };
    enum PanelMode { TrashMode = 1, MoveMode = 2, RestoreMode = 3 };

    explicit QBZTMoveToTrash(QObject* parent = nullptr);
    ~QBZTMoveToTrash() override;

    // ---- Parking (not owned by the engine in the design; kept here) -------
    void parkItemsToMove(const FoundItemList& items) { itemsToMove_ = items; }
    FoundItemList itemsToMove() const { return itemsToMove_; }
    void parkDestination(const QString& path) { sDestination_ = path; }
    QString destination() const { return sDestination_; }

    // The removed items of the last job; released by the result list.
    FoundItemList dArray() const;
    void releaseDArray();
    // The parent folders of the removed items (unique); released by the
    // result list after it started the empty-folder search.
    QStringList foldersToCheckForEmpty() const;
    void foldersToCheckForEmptyArray();

    // ---- Job -------------------------------------------------------------------
    void moveWithDict(const QVariantMap& request);
    // Its window goes (main thread; also when the engine is destroyed): a
    // running job stops as Stop stops it, its worker is joined without the
    // event loop and the job ends here, its restore files and log complete,
    // nothing posted and no alert shown. The engine takes no job afterwards.
    void endWithoutWindow();
    Q_INVOKABLE void stopAction();
    bool wasStopped() const override { return wasStopped_.load(); }
    // The worker or the follow-up runs.
    bool isRunning() const { return isDeleting_.load(); }
    // A job was started and its timer has not ended it yet.
    bool jobInProgress() const { return pTimer_ != nullptr; }

    // ---- Progress delegate ---------------------------------------------------
    QString infoFld() const override { return info_; }
    void updateFieldInfoWithString(const QString& text) override;
    void setAlreadyCheckedCount(int count) override { alreadyCheckedCount_ = count; }

    // ---- What the sheet shows -------------------------------------------------
    bool panelAlreadyShown() const { return panelAlreadyShown_; }
    int panelMode() const { return panelMode_; }
    QString itemsInfo() const { return itemsInfo_; }
    QString timeInfo() const { return timeInfo_; }
    bool stopEnabled() const { return stopEnabled_; }
    QObject* window() const { return window_; }

    // ---- Undo and restore ------------------------------------------------------
    bool undoIsAvailable() const;
    std::shared_ptr<UndoRecord> undoRecord() const;
    void cleanupUndoMemory();
    // Restore files written by the last trash job (one per Trash that
    // received items) and the last one written.
    QStringList permanentPaths() const;
    QString permanentPath() const;
    // The Edit menu's Undo: runs the registered undo on a worker with the
    // progress sheet (mode 3). Nothing happens when none is registered or a
    // job runs. The slot is empty afterwards (no redo).
    void undoMove();
    // What restoring one restore file did.
    struct RestoreOutcome {
        bool valid = false;      // the file was read and passed every check
        QString error;           // why it was not acted on
        int entries = 0;         // entries in the file
        int restored = 0;        // items back at their former place
        int remaining = 0;       // entries still in the Trash (the file keeps them)
        int mismatched = 0;      // entries whose name in the Trash holds another item (left there)
        bool fileRemoved = false;
    };
    // Restores the items of the restore file at path, which lies in the root
    // of a Trash, the last trashed first; waits (turning a local event loop)
    // until the restore has ended. The file is rewritten with the entries
    // whose items are still in the Trash, and removed when none is left; a
    // file that fails its checks is left as it is and nothing moves.
    RestoreOutcome restoreItemsOfFileAtPath(const QString& path);
    bool isFromFile() const { return isFromFile_; }
    // Items the last undo or restore brought back.
    int lastRestoredCount() const { return lastRestored_; }

    // ---- Tests -----------------------------------------------------------------
    // A fixed mount table (shared volumes, Trash folders).
    void setMountTable(const QList<MountEntry>& table);
    // Counters of the last job's report, by category key ("Locked", ...),
    // as they were when the report was shown.
    QVariantMap lastReport() const { return lastReport_; }

    // What the last job did with each item it was handed, by the item's
    // path: "" when done, else the key of its failure as the errors log
    // names it ("notFound", "lockedItems", "notTrashedSecurity", ...).
    QHash<QString, QString> itemOutcomes() const;

    // Called on the worker once a job's items are handled, before the job
    // counts as ended (a test holds the worker there).
    static void setWorkerEndHook(std::function<void()> hook);
    // Called on the worker right before each item of a job is checked and
    // acted on, after the examination of all of them (a test changes a file
    // there).
    static void setBeforeActingHook(std::function<void()> hook);

    // Whether path lies on a shared (network) volume.
    bool isSharedPath(const QString& path) const;
    static bool isNetworkFileSystem(const QString& fsType);

signals:
    void showPanelRequested(int mode, QObject* window);
    void infoChanged(const QString& text);
    void itemsInfoChanged(const QString& text);
    void timeInfoChanged(const QString& text);
    void stopEnabledChanged(bool on);
    void animationChanged(bool running);
    void endSheetRequested(int code);
    // The job asks for the user's attention (its window's view alerts).
    void attentionRequested();
    // The timer has ended the job (after the notifications and the report).
    void jobDidEnd();
    // An undo was registered under this action name ("" when dropped).
    void undoRegistered(const QString& actionName);
    // Something failed that only a beep reports (a restore file not written).
    void beepRequested();

private:
    struct Job;
    friend struct MoveToTrashPhases;

    // Main thread.
    void intitializeProgressPanelWithDict(const QVariantMap& request);
    void updateProgressStatus();
    void showPanel(int mode);
    void showErrors();
    void endJob();
    void closeLog();
    // The report's counters by category key; the report for the log only.
    std::vector<std::pair<std::atomic<int>*, const char*>> reportCounters();
    void logReportWithoutAlerts();
    Q_INVOKABLE void setInfoOnMain(const QString& text);
    Q_INVOKABLE void setStopEnabledOnMain(bool on);

    // Worker.
    void doMove(const QVariantMap& request);
    bool askUserNoLog();
    void moveToTrash(const FoundItemList& items, bool isSameSearch);
    void moveItems(const FoundItemList& items, const QString& destination, bool isSameSearch, bool copyAll);
    void enforceLastMembers(FoundItemList& accepted, const FoundItemList& members);
    // Right before an item is acted on: false when it changed since it was
    // found (counted and logged as changed) or when a group it takes no
    // longer keeps, unchanged, one of the members the last-member rule
    // counted as kept (refused as the last member). An item gone is left to
    // the operation's own check.
    bool holdsBeforeActing(const FoundItemPtr& item);
    void countChanged(const FoundItemPtr& item);
    bool checkSecurity(const FoundItemPtr& item);
    void showNeverDeleteError(const QString& name);
    bool askUserShared();
    FoundItemList currItemsWithArray(const FoundItemList& items, bool isTrash);
    OSErr proceedToMoveItems(const FoundItemList& items, bool copy, const QString& destination);
    int proceedToMarkApertureItems(const FoundItemList& items, bool move);
    void findNotProcessedItems(const FoundItemList& items);
    void makeParentFoldersUnique();
    static void runWorkerEndHook();

    OSErr moveItemsLoop(const FoundItemList& items, bool sharedOption, int whichJob, const QString& destination);
    // The steps of the loop for one item (handled: its path, a folder's
    // ending in "/"): the master that replaces it, or none; its deletion in
    // place on a shared volume (kUserCanceledErr when the user stopped, else
    // kNoErr: failures are counted by the deletion); and the record of an
    // item moved, or its return to its place when its replacement cannot be
    // made (an error that ends the job, else kNoErr).
    FoundItemPtr replacingMaster(const FoundItemPtr& item, int whichJob);
    // The master is still the item it was when found (device and inode).
    static bool masterIsThere(const FoundItemPtr& master);
    // An item whose group's master is gone: left in place and reported.
    void countMasterGone(const FoundItemPtr& item, const QString& handled);
    // A trash job's restore record of the item at oldPath learns the
    // replacement made there.
    void recordReplacementInRestoreFile(const QString& oldPath, const FileRef& replacement);
    OSErr deleteSharedItem(const FoundItemPtr& item, const QString& handled, const FoundItemPtr& master);
    OSErr recordMovedItem(const FoundItemPtr& item, const QString& handled, const FoundItemPtr& master, int whichJob,
                          const UndoEntry& entry);
    OSErr putBackUnreplaced(const FoundItemPtr& item, const QString& handled, const UndoEntry& entry, int whichJob,
                            OSErr replacement);
    void recordOutcome(const QString& itemPath);
    void checkParentForEmpty(const QString& handled);
    void keepUndo(const UndoEntry& entry, int whichJob);
    OSErr moveItem(const FoundItemPtr& item, const QString& destination, int whichJob, UndoEntry& entry);
    OSErr renameByNumbering(const QString& source, const QString& folder, int whichJob, QString& newPath);
    QString createDestinationRoot(const QString& destination, const QString& source);
    OSErr deleteItem(const FoundItemPtr& item, const QString& handledPath, const FoundItemPtr& master);
    // A hard link to the master for the "alias file" type when both are on
    // one file system, else (and for the "symbolic link" type) a symbolic
    // link holding the master's absolute path. kMasterGoneErr when the
    // master is not the item found any more; *made is what was made.
    OSErr createReplacement(const QString& path, const FoundItemPtr& master, FileRef* made = nullptr);
    static constexpr OSErr kMasterGoneErr = -1300;
    // A replacement failed in delete mode: the batch ends (already said).
    static constexpr OSErr kReplacementFailed = -1301;
    FoundItemPtr masterForGroup(qint32 group);
    bool handleStatus(OSErr status, const FoundItemPtr& item, const QString& path);
    void prepareErrorLog(const QString& key, const FoundItemPtr& item, const QString& path = {});
    // Ends a batch: the alert when asked, the program's log, and the
    // errors log for the item at path when one is given.
    void manageError(OSErr status, bool showError, const QString& path = {});
    void showStopExecutionError(const QString& text);
    void countLocked(const FoundItemPtr& item);

    // Restore file and undo (worker).
    OSErr recordTrashedItem(const QString& trash, const QString& oldPath, bool wasCreatedAlias, const QString& newPath,
                           const struct stat& st, const QByteArray& trashInfo);
    void createPermanentFile();
    void implementUndoWithItems(bool isTrash);
    void startUndo(const std::shared_ptr<UndoRecord>& record);
    void doUndoMove(const std::shared_ptr<UndoRecord>& record);
    void collectRestoredItems(const UndoRecord& record);
    void undoMovedFiles(std::deque<UndoEntry>& entries);
    bool undoReturnItem(const UndoEntry& entry);
    void undoMarkApertureItems(const ApertureUndoRecord& record);
    OSErr removeAliasAtDestination(const QString& path);
    // The replacement of entry at path, when it is still the one the job
    // made (checked on the held parent folder); never a master's last name.
    OSErr removeReplacement(const UndoEntry& entry, const QString& path);
    int createRootFoldersForUndo(const QString& folder);
    OSErr moveContentWithPathIfNeeded(const QString& path, const QString& item);
    OSErr undoMoveContentOfFolder(const QString& source, const QString& target);
    void undoDeleteItem(const UndoEntry& entry);
    void countUndoFailure(OSErr status, const QString& path);

    QString handledPath(const FoundItemPtr& item);
    void setInfo(const QString& text, bool wait = false);
    void setStopEnabled(bool on);

    // State shared with the worker.
    std::atomic<bool> wasStopped_{false};
    std::atomic<bool> isDeleting_{false};
    std::atomic<int> alreadyManagedCount_{0}, alreadyCheckedCount_{0}, totToManage_{0}, totToCheck_{0};
    std::atomic<int> notTrashedSecurityCount_{0}, noPermissionsCount_{0}, itemBusyCount_{0}, alreadyExistCount_{0},
        lockedCount_{0}, notFoundCount_{0}, diskLockedCount_{0}, badFileNameCount_{0}, restoredCount_{0},
        partlyMovedCount_{0}, changedCount_{0}, intoItselfCount_{0}, diskFullCount_{0}, holdsMountCount_{0},
        masterGoneCount_{0};
    std::atomic<bool> thereAreShared_{false};
    std::atomic<bool> securityApplyToAll_{false};
    bool excludeFolder_ = false;
    bool isWrLog_ = false;
    std::unique_ptr<QBZTLogController> logCntrl_;
    int renameMoveOption_ = 0;
    int createRootFolders_ = 0;
    bool reportEmptyFolders_ = false;
    bool neastedEmptied_ = false;
    bool isCreateAlias_ = false;
    int aliasTypeToCreate_ = 0;
    FoundItemList mastersArray_;
    QPointer<QObject> delegate_;
    QList<MountEntry> mountTable_;
    bool fixedMountTable_ = false;
    // Per job: the mount table, and what was learnt of each folder (its
    // volume is shared; its Trash and the Trash's topdir).
    QList<MountEntry> jobMounts_;
    mutable QMutex cacheMutex_;
    mutable QHash<QString, bool> sharedFolders_;
    QHash<QString, QPair<QString, QString>> trashOfFolder_;

    // Job records (worker while it runs; main thread after).
    std::deque<UndoEntry> undoCArray_;
    std::optional<ApertureUndoRecord> apertureUndo_;
    int validUndoItemsCount_ = 0;
    int validUndoCreatedFoldersCount_ = 0;
    std::unordered_map<const QBZTFoundItem*, QString> managedItems_;
    std::set<const QBZTFoundItem*> lockedItems_;
    // What the last-member rule decided for the job: the members it counted
    // as kept, by group, and the groups each accepted item takes (itself or
    // members inside it).
    std::unordered_map<qint32, FoundItemList> keptMembers_;
    std::unordered_map<const QBZTFoundItem*, std::vector<qint32>> takenGroups_;
    // The files (device, inode) the job has acted on under some name: moving
    // one name changes the change time every name of that file shows.
    std::set<std::pair<quint64, quint64>> actedFiles_;
    mutable QMutex resultMutex_;
    FoundItemList dArray_;
    QHash<QString, QString> outcomes_;
    QStringList foldersToCheckForEmpty_;
    QRecursiveMutex permRestoreLock_;
    // The restore files of the running trash job, by Trash, in first-use order.
    std::map<QString, std::unique_ptr<RestoreRecordWriter>> restoreWriters_;
    QStringList restoreWriterOrder_;
    double jobSeconds_ = 0;
    QStringList permanentPaths_;
    // The failure that kept part of the last item's original in place after
    // its copy was made (kNoErr when it went whole).
    OSErr originalLeft_ = kNoErr;
    mutable QMutex undoMutex_;
    std::shared_ptr<UndoRecord> undoRecord_;
    bool isFromFile_ = false;
    int lastRestored_ = 0;
    QSet<QString> restoredPaths_;      // former paths the running undo put items back at (undoMutex_)
    FoundItemList restoredItems_;      // found items back at their place, sent at the end of the undo

    // The worker's waits for the main thread; closed when the window goes.
    std::shared_ptr<MainThreadGate> gate_ = MainThreadGate::create();
    // Main thread.
    QPointer<QObject> window_;
    QTimer* pTimer_ = nullptr;
    QThread* worker_ = nullptr;
    QElapsedTimer startTime_;
    QVariantMap timerInfo_;
    bool panelAlreadyShown_ = false;
    int panelMode_ = 0;
    bool removedAlreadySent_ = false;
    QString info_, itemsInfo_, timeInfo_;
    bool stopEnabled_ = true;
    QVariantMap lastReport_;
    FoundItemList itemsToMove_;
    QString sDestination_;
};

} // namespace ferrow
