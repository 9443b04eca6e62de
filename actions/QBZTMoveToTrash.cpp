// The engine's job: start, worker, progress timer, end of the job, report,
// restore file and undo registration.
#include "actions/QBZTMoveToTrash.h"

#include "actions/MoveAnswer.h"

#include "actions/ItemFileOperations.h"
#include "actions/WorkerThread.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/MainThreadGate.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTLogController.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/TestHook.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"
#include "platform/TrashLocation.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <functional>

namespace ferrow {
namespace {

QString L(const char* key)
{
    return StringTable::localized(QString::fromLatin1(key));
}

// The double parameter takes the int counters of the job as well, so progress text and report
// numbers share one format.
QString formatted(double n)
{
    return QBNumberUtilities::sharedControl().numberToFormatString(n);
}

} // namespace

QBZTMoveToTrash::QBZTMoveToTrash(QObject* parent)
    : QObject(parent)
{
}

QBZTMoveToTrash::~QBZTMoveToTrash()
{
    // A second call after the window has already gone is harmless to the job state: with no worker
    // to join and no timer left, endWithoutWindow() returns early.
    endWithoutWindow();
}

// Ends a job on the main thread without posting, alerting or emitting jobDidEnd. The order
// matters: the stop flag is set first, then the gate is closed, then the worker is joined, and
// only then is the job's state cleared, since the worker may use it until it has returned.
void QBZTMoveToTrash::endWithoutWindow()
{
    // The worker stops as Stop stops it: the item in hand is finished, what
    // was done is recorded. Its waits for the main thread (questions, the
    // progress text) are let go unanswered, so it is joined here without the
    // event loop.
    wasStopped_ = true;
    // Closing comes before the join. A worker waiting in gate_->call() for this thread would
    // otherwise never return, and wait() below would block for good. The gate stays closed, which
    // is why moveWithDict() refuses every later request.
    gate_->close();
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    // pTimer_ marks a job that has not been ended yet. Without it endJob() has run already, or no
    // job was started, and there is no log or report left to settle.
    if (!pTimer_)
        return;
    // The job's end with no window to tell: nothing is posted or shown. The
    // restore files were ended by the worker; the log ends here.
    delete pTimer_;
    pTimer_ = nullptr;
    closeLog();
    mastersArray_.clear();
    logReportWithoutAlerts();
    restoredItems_.clear();
    cleanupUndoMemory();
}

// Called by both ways a job can end. Resetting logCntrl_ makes a second call do nothing, and a job
// that ran without a log passes through as well.
void QBZTMoveToTrash::closeLog()
{
    if (!logCntrl_)
        return;
    // The session's closing entry is written only if something was handled or restored. This reads
    // restoredCount_, so the log has to be closed before that counter is zeroed.
    if (alreadyManagedCount_.load() > 0 || restoredCount_.load() > 0)
        logCntrl_->writeEndSession(thereAreShared_.load());
    logCntrl_->closeLogsFiles();
    logCntrl_.reset();
}

FoundItemList QBZTMoveToTrash::dArray() const
{
    // The copy is made under the lock, so a caller can walk its list without holding resultMutex_,
    // and a later releaseDArray() does not empty it.
    QMutexLocker lock(&resultMutex_);
    return dArray_;
}

QHash<QString, QString> QBZTMoveToTrash::itemOutcomes() const
{
    QMutexLocker lock(&resultMutex_);
    return outcomes_;
}

void QBZTMoveToTrash::releaseDArray()
{
    QMutexLocker lock(&resultMutex_);
    dArray_.clear();
}

QStringList QBZTMoveToTrash::foldersToCheckForEmpty() const
{
    QMutexLocker lock(&resultMutex_);
    return foldersToCheckForEmpty_;
}

void QBZTMoveToTrash::foldersToCheckForEmptyArray()
{
    QMutexLocker lock(&resultMutex_);
    foldersToCheckForEmpty_.clear();
}

void QBZTMoveToTrash::stopAction()
{
    // Only raises a flag; nothing is interrupted here. The timer keeps running until doMove()
    // clears isDeleting_, and showErrors() later stays silent because the flag is still set.
    wasStopped_ = true;
}

void QBZTMoveToTrash::setMountTable(const QList<MountEntry>& table)
{
    mountTable_ = table;
    // A flag of its own, not a test for an empty list, so that a fixed table with no entries still
    // counts as fixed and the real mounts are not read.
    fixedMountTable_ = true;
}

bool QBZTMoveToTrash::isNetworkFileSystem(const QString& fsType)
{
    static const QStringList kinds = {
        QStringLiteral("nfs"),  QStringLiteral("nfs4"),       QStringLiteral("cifs"),
        QStringLiteral("smb3"), QStringLiteral("smbfs"),      QStringLiteral("fuse.sshfs"),
        QStringLiteral("afs"),  QStringLiteral("ncpfs"),      QStringLiteral("9p"),
        QStringLiteral("ceph"), QStringLiteral("glusterfs"),  QStringLiteral("fuse.glusterfs"),
        QStringLiteral("davfs"), QStringLiteral("fuse.davfs"), QStringLiteral("fuse.rclone"),
    };
    // Exact, case-sensitive match on the whole type name: "fuse.sshfs" is a network type, while a
    // plain "fuse" or an unlisted "fuse.xyz" is not.
    return kinds.contains(fsType);
}

// Answers from the parent folder's mount, not the item's. For "/mnt/nas/a/b.txt" the folder
// "/mnt/nas/a" is resolved, its mount entry is looked up and the type of that entry decides. The
// answer is stored under the unresolved folder path, so later items of the same folder skip the
// lookup.
bool QBZTMoveToTrash::isSharedPath(const QString& path) const
{
    const QString p = fileops::withoutTrailingSlash(path);
    // The folder with its links resolved names the mount (the item itself
    // may be a link); the answer is kept for the folder during the job.
    const QFileInfo fi(p);
    const QString parent = fi.absolutePath();
    {
        // The lock covers the cache lookup only and is taken again for the insert, so no disk
        // access happens while it is held. Two threads may then work out the same folder; the
        // second insert just replaces the first.
        QMutexLocker lock(&cacheMutex_);
        const auto it = sharedFolders_.constFind(parent);
        if (it != sharedFolders_.constEnd())
            return it.value();
    }
    // A fixed table wins, then the one read at the start of the job. The mounts are read afresh
    // only when neither exists, as for a call before the first job.
    const QList<MountEntry> table = fixedMountTable_ ? mountTable_ : (jobMounts_.isEmpty() ? readMountTable() : jobMounts_);
    QString real = QFileInfo(parent).canonicalFilePath();
    // canonicalFilePath() is empty when the folder does not exist; the path as given is then used
    // to find the mount.
    if (real.isEmpty())
        real = parent;
    const int idx = mountIndexForPath(table, real);
    // A negative index means that no mount entry matched, and the path counts as local.
    const bool shared = idx >= 0 && isNetworkFileSystem(table.at(idx).fsType);
    QMutexLocker lock(&cacheMutex_);
    sharedFolders_.insert(parent, shared);
    return shared;
}

// ---- Starting a job ---------------------------------------------------------------------

void QBZTMoveToTrash::moveWithDict(const QVariantMap& request)
{
    // Starts a job on the main thread and returns at once. The state is reset while no worker
    // exists, the worker then runs doMove(), and the timer polls isDeleting_ until it can join the
    // worker and call endJob(). pTimer_ and worker_ both have to be null, since either one means
    // that an earlier job still has to be wound up.
    if (pTimer_ || worker_ || gate_->isClosed())
        return; // one job at a time, none once the window went
    window_ = request.value(QStringLiteral("window")).value<QObject*>();
    // Kept as a QPointer: a delegate destroyed during the job reads as null afterwards, which
    // endJob() checks before it asks for its identity.
    delegate_ = request.value(QStringLiteral("delegate")).value<QObject*>();
    // Step 2: the job state.
    releaseDArray();
    {
        QMutexLocker lock(&resultMutex_);
        outcomes_.clear();
    }
    foldersToCheckForEmptyArray();
    wasStopped_ = false;
    panelAlreadyShown_ = false;
    panelMode_ = 0;
    isDeleting_ = false;
    // Base of the elapsed time shown and of the half second that must pass before the sheet
    // appears.
    startTime_.start();
    securityApplyToAll_ = false;
    thereAreShared_ = false;
    logCntrl_.reset();
    validUndoItemsCount_ = 0;
    validUndoCreatedFoldersCount_ = 0;
    undoCArray_.clear();
    apertureUndo_.reset();
    removedAlreadySent_ = false;
    isCreateAlias_ = false;
    // These counters feed the progress line. While totToManage_ is 0 the line shows the checked
    // counts, so a value left from the last job would show the wrong pair during the examination.
    alreadyManagedCount_ = 0;
    alreadyCheckedCount_ = 0;
    totToManage_ = 0;
    totToCheck_ = 0;
    diskLockedCount_ = 0;
    lockedCount_ = 0;
    notFoundCount_ = 0;
    notTrashedSecurityCount_ = 0;
    noPermissionsCount_ = 0;
    itemBusyCount_ = 0;
    alreadyExistCount_ = 0;
    badFileNameCount_ = 0;
    partlyMovedCount_ = 0;
    changedCount_ = 0;
    diskFullCount_ = 0;
    holdsMountCount_ = 0;
    intoItselfCount_ = 0;
    masterGoneCount_ = 0;
    managedItems_.clear();
    lockedItems_.clear();
    keptMembers_.clear();
    takenGroups_.clear();
    actedFiles_.clear();
    // One snapshot serves the whole job. The folder cache below is emptied along with it, because
    // its answers were derived from the previous table.
    jobMounts_ = fixedMountTable_ ? mountTable_ : readMountTable();
    {
        QMutexLocker lock(&cacheMutex_);
        sharedFolders_.clear();
    }
    trashOfFolder_.clear();
    mastersArray_.clear();
    {
        QMutexLocker lock(&permRestoreLock_);
        restoreWriters_.clear();
        restoreWriterOrder_.clear();
        permanentPaths_.clear();
        // The job time counts seconds from the start of 2001 in UTC, with milliseconds as the
        // fraction: 2001-01-02 00:00:00.500 gives 86400.5. It is taken once, so every restore file
        // of the job gets the same time.
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        jobSeconds_ = reference.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
    }
    // Step 3.
    excludeFolder_ = request.value(QStringLiteral("excludeFolder")).toBool();
    // Step 4.
    const QVariantMap alias = request.value(QStringLiteral("aliasDict")).toMap();
    // Without an alias dictionary isCreateAlias_ and mastersArray_ keep the values cleared above,
    // and aliasTypeToCreate_ may still hold an older job's type. Test isCreateAlias_ before
    // relying on that type.
    if (!alias.isEmpty()) {
        isCreateAlias_ = true;
        aliasTypeToCreate_ = alias.value(QStringLiteral("aliasType")).toInt();
        // A master that this job removes itself designates nothing.
        mastersArray_ = FoundItemsOfVariant(
            moveanswer::aliasChoiceForJob(alias, FoundItemsOfVariant(request.value(QStringLiteral("items"))))
                .value(QStringLiteral("items")));
    }
    // Step 5.
    intitializeProgressPanelWithDict(request);
    // Step 6: the worker.
    isDeleting_ = true;
    // isDeleting_ is already true at this point. Were it set by the worker instead, an early timer
    // tick could read false and end a job that had hardly begun. The request is captured by value
    // because the caller's map may be gone before the worker reads it.
    worker_ = new WorkerThread(MainThreadGate::bound(gate_, [this, request] { doMove(request); }));
    worker_->setObjectName(QStringLiteral("QBZTMoveToTrash"));
    RegisterJobThread(worker_, gate_);
    worker_->start();
    // Step 7: the progress timer.
    timerInfo_ = request;
    // The end of a job is noticed only by this timer, so even an instant job ends on the main
    // thread at a later tick, never inside moveWithDict().
    pTimer_ = new QTimer(this);
    pTimer_->setInterval(200);
    connect(pTimer_, &QTimer::timeout, this, &QBZTMoveToTrash::updateProgressStatus);
    pTimer_->start();
}

// Sets the texts before any sheet is visible. A restore gets no Stop button; a trash or move job
// does.
void QBZTMoveToTrash::intitializeProgressPanelWithDict(const QVariantMap& request)
{
    if (request.value(QStringLiteral("isRestoring")).toBool()) {
        setInfoOnMain(L("Restoring_Items"));
        setStopEnabledOnMain(false);
    } else {
        setInfoOnMain(request.value(QStringLiteral("isTrash")).toBool() ? L("Preparing_Trash") : L("Preparing_Move"));
        setStopEnabledOnMain(true);
    }
    itemsInfo_ = formatted(alreadyCheckedCount_.load());
    emit itemsInfoChanged(itemsInfo_);
}

void QBZTMoveToTrash::setInfoOnMain(const QString& text)
{
    info_ = text;
    emit infoChanged(text);
}

void QBZTMoveToTrash::setStopEnabledOnMain(bool on)
{
    stopEnabled_ = on;
    emit stopEnabledChanged(on);
}

void QBZTMoveToTrash::updateFieldInfoWithString(const QString& text)
{
    setInfo(text, false);
}

// Can be called from either thread. On the main thread the text is set directly. From the worker
// it is either queued, and the worker goes on, or passed through the gate, and the worker waits
// until it is shown.
void QBZTMoveToTrash::setInfo(const QString& text, bool wait)
{
    if (QThread::currentThread() == thread()) {
        setInfoOnMain(text);
        return;
    }
    if (wait) {
        // Shown before the worker goes on, unless the window is going.
        QPointer<QBZTMoveToTrash> self(this);
        // The QPointer guards the call itself: if the engine is destroyed before the main thread
        // runs it, the text is dropped.
        gate_->call([self, text] {
            if (self)
                self->setInfoOnMain(text);
        });
        return;
    }
    // Invoked by name, which works only as long as setInfoOnMain() stays Q_INVOKABLE and keeps
    // this exact parameter type. The same holds for setStopEnabledOnMain().
    QMetaObject::invokeMethod(this, "setInfoOnMain", Qt::QueuedConnection, Q_ARG(QString, text));
}

void QBZTMoveToTrash::setStopEnabled(bool on)
{
    QMetaObject::invokeMethod(this, "setStopEnabledOnMain", Qt::QueuedConnection, Q_ARG(bool, on));
}

// ---- The worker --------------------------------------------------------------------------

void QBZTMoveToTrash::doMove(const QVariantMap& request)
{
    const bool isTrash = request.value(QStringLiteral("isTrash")).toBool();
    // Step 2: the action log.
    const QBZTPreferences* prefs = GetGlobalPrefs();
    const QVariant writeLog = prefs ? prefs->objectForKey(QStringLiteral("Write Log")) : QVariant();
    // Logging is on unless the preference exists and is false; missing preferences or a missing
    // key count as yes.
    isWrLog_ = writeLog.isValid() ? writeLog.toBool() : true;
    if (isWrLog_) {
        logCntrl_ = std::make_unique<QBZTLogController>(isTrash ? QBZTLogController::Trash : QBZTLogController::Move);
        if (!logCntrl_->openLogFiles()) {
            qWarning().noquote() << QStringLiteral("The action log cannot be opened: %1").arg(logCntrl_->lastError());
            logCntrl_.reset();
            isWrLog_ = false;
            // Refusing to go on without a log ends the job before any item is touched. Clearing
            // isDeleting_ is still needed, or the timer would wait forever for a worker that has
            // returned.
            if (!askUserNoLog()) {
                isDeleting_ = false;
                return;
            }
        }
    }
    // Step 3.
    createRootFolders_ = 0;
    // Both options are zeroed first, because only the move branch reads them from the request; a
    // trash job must not inherit those of an earlier move.
    renameMoveOption_ = 0;
    // Only the value 1 switches these options on; 0, a missing key or any other number leaves them
    // off.
    reportEmptyFolders_ = request.value(QStringLiteral("reportEmptyFolders")).toInt() == 1;
    neastedEmptied_ = request.value(QStringLiteral("neastedEmptied")).toInt() == 1;
    const FoundItemList items = FoundItemsOfVariant(request.value(QStringLiteral("items")));
    const bool isSameSearch = request.value(QStringLiteral("isSameSearch")).toBool();
    if (isTrash) {
        moveToTrash(items, isSameSearch);
    } else {
        renameMoveOption_ = request.value(QStringLiteral("renameOption")).toInt();
        createRootFolders_ = request.value(QStringLiteral("preserveDirOption")).toInt();
        moveItems(items, request.value(QStringLiteral("destination")).toString(), isSameSearch,
                  request.value(QStringLiteral("copyItems")).toBool());
    }
    // Done on the worker after the items are handled, so that endJob() finds the folder list
    // already reduced and can post it as it is.
    if (reportEmptyFolders_)
        makeParentFoldersUnique();
    runWorkerEndHook();
    // This has to stay the last step that touches the job's state. Once the flag is false, the
    // next tick joins the worker and reads the results on the main thread, including fields that
    // have neither lock nor atomic.
    isDeleting_ = false;
}

namespace {
TestHook gWorkerEndHook;
} // namespace

void QBZTMoveToTrash::setWorkerEndHook(std::function<void()> hook)
{
    gWorkerEndHook.set(std::move(hook));
}

void QBZTMoveToTrash::runWorkerEndHook()
{
    gWorkerEndHook.run();
}

bool QBZTMoveToTrash::askUserNoLog()
{
    const int chosen = QBZTErrorDelegate::sharedControl().askToTheUser(
        QStringLiteral("No_Log_File"), QString(), {}, QStringLiteral("Continue_Button"), QStringLiteral("Cancel_Button"),
        QString());
    // Any answer other than the default button counts as a refusal.
    return chosen == kAlertDefaultReturn;
}

void QBZTMoveToTrash::makeParentFoldersUnique()
{
    // The follow-up of the job: each folder once, in first-seen order.
    // Nothing can be stopped any more.
    setStopEnabled(false);
    setInfo(L("Start to check for empty folders..."));
    // The folder list and its counts are handled under one lock. For "/a", "/b", "/a" both counts
    // reach 3, the number of entries looked at, while the list kept is "/a", "/b".
    QMutexLocker lock(&resultMutex_);
    alreadyCheckedCount_ = 0;
    totToCheck_ = int(foldersToCheckForEmpty_.size());
    QStringList unique;
    QSet<QString> seen;
    for (const QString& f : std::as_const(foldersToCheckForEmpty_)) {
        ++alreadyCheckedCount_;
        if (!seen.contains(f)) {
            seen.insert(f);
            unique << f;
        }
    }
    foldersToCheckForEmpty_ = unique;
}

// ---- The progress timer ---------------------------------------------------------------------

void QBZTMoveToTrash::updateProgressStatus()
{
    // One tick does three things in order: it shows the sheet when due, refreshes its texts, and
    // ends the job once the worker has cleared isDeleting_. A job that finishes within half a
    // second therefore never shows a sheet.
    const double elapsed = startTime_.elapsed() / 1000.0;
    // Not over an alert or question of the job that waits for its answer:
    // the sheet would hide it. It comes once the answer is given.
    if (elapsed >= 0.5 && !panelAlreadyShown_ && isDeleting_.load()
        && !QBZTErrorDelegate::sharedControl().isPresenting()) {
        const int mode = timerInfo_.value(QStringLiteral("isRestoring")).toBool()
                             ? RestoreMode
                             : (timerInfo_.value(QStringLiteral("isTrash")).toBool() ? TrashMode : MoveMode);
        showPanel(mode);
    }
    if (panelAlreadyShown_) {
        // The total decides which pair is shown. With totToManage_ at 40 and 12 items managed, the
        // numbers are 12 and 40; with a total of 0, the checked count and totToCheck_ are shown
        // instead.
        const int tot = totToManage_.load();
        const int done = tot > 0 ? alreadyManagedCount_.load() : alreadyCheckedCount_.load();
        const int all = tot > 0 ? tot : totToCheck_.load();
        itemsInfo_ = QBZTErrorDelegate::replaceContentOfString(L("Processed"), {formatted(done), formatted(all)});
        emit itemsInfoChanged(itemsInfo_);
        // The cast drops the fraction, so 3.8 seconds are shown as 3.
        timeInfo_ = QBNumberUtilities::secondsToFormatString(qint32(elapsed));
        emit timeInfoChanged(timeInfo_);
    }
    if (isDeleting_.load())
        return;
    if (worker_) {
        // Clearing the flag is the last act of doMove(), so this wait is short. After the join the
        // main thread may use the worker's records without a lock.
        worker_->wait();
        delete worker_;
        // Cleared before endJob(), whose jobDidEnd signal may lead a listener to start the next
        // job; moveWithDict() would refuse it while worker_ is set.
        worker_ = nullptr;
    }
    endJob();
}

void QBZTMoveToTrash::showPanel(int mode)
{
    panelMode_ = mode;
    emit animationChanged(true);
    if (mode == RestoreMode) {
        setInfoOnMain(L("Restoring_Items"));
        setStopEnabledOnMain(false);
        itemsInfo_ = formatted(alreadyCheckedCount_.load());
        emit itemsInfoChanged(itemsInfo_);
    } else {
        setStopEnabledOnMain(true);
    }
    // Set before the signal, so that a slot which turns the event loop cannot let another tick ask
    // for the sheet a second time.
    panelAlreadyShown_ = true;
    emit showPanelRequested(mode, window_);
}

// Runs on the main thread after the worker is joined. The notifications go out first, then the
// sheet and log are closed, then failures are reported, and jobDidEnd comes last so that its
// listeners see a finished job.
void QBZTMoveToTrash::endJob()
{
    const QString object = delegate_ ? ObjectRegistry::idString(delegate_) : QString();
    // 5.1: the removed items.
    const FoundItemList removed = dArray();
    // dArray_ stays filled until it is released, so the flag, not an empty list, keeps one job's
    // items from being announced twice.
    if (!removed.empty() && !removedAlreadySent_) {
        removedAlreadySent_ = true;
        QVariantList list;
        for (const FoundItemPtr& p : removed)
            list << QVariant::fromValue(p);
        NotificationCenter::local().post(QStringLiteral("itemsDidRemove"), object,
                                         {{QStringLiteral("items"), list},
                                          {QStringLiteral("isTrashed"), timerInfo_.value(QStringLiteral("isTrash")).toBool()},
                                          {QStringLiteral("notShowStop"), true}});
    }
    // The found items an undo put back at their place return to the window.
    if (!restoredItems_.empty()) {
        QVariantList list;
        // The member is emptied before the post, so the same items cannot be sent again by a later
        // job.
        for (const FoundItemPtr& p : std::exchange(restoredItems_, {}))
            list << QVariant::fromValue(p);
        NotificationCenter::local().post(QStringLiteral("itemsDidRestore"), object, {{QStringLiteral("items"), list}});
    }
    // 5.3: the parent folders (made unique by the worker).
    const QStringList folders = foldersToCheckForEmpty();
    if (reportEmptyFolders_ && !folders.isEmpty()) {
        NotificationCenter::local().post(QStringLiteral("startFindEmptyFolders"), object,
                                         {{QStringLiteral("emptiesPath"), folders},
                                          {QStringLiteral("neastedEmptied"), neastedEmptied_}});
    }
    // 5.4: the sheet and the timer.
    emit animationChanged(false);
    pTimer_->stop();
    // This code runs inside the timer's own timeout signal. Deleting the timer directly would
    // destroy the sender while it is still emitting, so its deletion is left to the event loop.
    pTimer_->deleteLater();
    pTimer_ = nullptr;
    // Only a sheet that was really requested is ended; a short job had none.
    if (panelAlreadyShown_)
        emit endSheetRequested(0);
    // 5.5: the log.
    closeLog();
    // 5.6.
    mastersArray_.clear();
    // 5.7: the report.
    showErrors();
    // Saved for lastRestoredCount() before the counter is cleared for the next job.
    lastRestored_ = restoredCount_.load();
    restoredCount_ = 0;
    // 5.8: the user's attention, for a job that ended while away.
    emit attentionRequested();
    emit jobDidEnd();
}

// Pairs each failure counter with the key its alert texts are built from. The order here is the
// order in which alerts appear and counts are logged. The pointers refer to members, so they last
// as long as the engine. restoredCount_ is not a failure and is reset separately by both callers'
// paths.
std::vector<std::pair<std::atomic<int>*, const char*>> QBZTMoveToTrash::reportCounters()
{
    return {
        {&lockedCount_, "Locked"},          {&notFoundCount_, "Not_Found"},
        {&notTrashedSecurityCount_, "Last_Member"}, {&noPermissionsCount_, "Permission_Not_Allowed"},
        {&itemBusyCount_, "Busy"},          {&diskLockedCount_, "Disk_Locked"},
        {&alreadyExistCount_, "Same_Name"}, {&badFileNameCount_, "Bad_File_Name"},
        {&partlyMovedCount_, "Partly_Moved"}, {&changedCount_, "Changed_Since"},
        {&intoItselfCount_, "Into_Itself"}, {&diskFullCount_, "Disk_Full"},
        {&holdsMountCount_, "Holds_Mount"}, {&masterGoneCount_, "Master_Gone"},
    };
}

void QBZTMoveToTrash::logReportWithoutAlerts()
{
    // What the report would have told, for the program's log only.
    QStringList counts;
    // exchange() reads and clears in one step, so no count carries over. Two locked items and one
    // busy item give "2 Locked, 1 Busy".
    for (const auto& [counter, key] : reportCounters())
        if (const int n = counter->exchange(0); n > 0)
            counts << QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(key));
    restoredCount_ = 0;
    if (!counts.isEmpty())
        qWarning().noquote() << QStringLiteral("A job ended with its window closed: %1").arg(counts.join(QStringLiteral(", ")));
}

void QBZTMoveToTrash::showErrors()
{
    // lastReport_ is rebuilt with the alerts and so holds only the categories that were reported.
    // After a stopped job it is empty, although the counters are zeroed all the same.
    lastReport_.clear();
    for (const auto& [counter, categoryKey] : reportCounters()) {
        const int count = counter->load();
        if (count > 0 && !wasStopped_.load()) {
            // One locked item uses "Locked_Sing", three use "Locked_Plur". Only the plural text is
            // handed a number; the singular gets an empty argument list.
            const QString key = QString::fromLatin1(categoryKey) + (count < 2 ? QStringLiteral("_Sing") : QStringLiteral("_Plur"));
            lastReport_.insert(QString::fromLatin1(categoryKey), count);
            // Partly moved items are not in place: their own explanation.
            const QString further = QString::fromLatin1(categoryKey) == QLatin1String("Partly_Moved")
                                        ? QStringLiteral("Partly_Moved_Mess")
                                        : (QString::fromLatin1(categoryKey) == QLatin1String("Changed_Since")
                                               ? QStringLiteral("Changed_Since_Mess")
                                               : QStringLiteral("Further_Info_Move_Mess"));
            QBZTErrorDelegate::sharedControl().showError(key, further,
                                                         count < 2 ? QStringList() : QStringList{formatted(count)});
        }
        *counter = 0;
    }
}

// ---- Stopping failures --------------------------------------------------------------------

void QBZTMoveToTrash::manageError(OSErr status, bool showError, const QString& path)
{
    // Builds one sentence with its code and sends it to up to three places: the errors log if a
    // path and an open log exist, an alert if asked for, and the program's log in any case.
    // Unlisted codes get the general sentence, so the number is what tells them apart.
    QString reason;
    switch (status) {
    case kFnfErr: reason = QStringLiteral("The item cannot be found."); break;
    case kDskFulErr: reason = QStringLiteral("The disk is full."); break;
    case kIoErr: reason = QStringLiteral("An input or output error occurred."); break;
    case kMemFullErr: reason = QStringLiteral("There is not enough memory."); break;
    case kParamErr: reason = QStringLiteral("The file system does not support the operation."); break;
    case kDirNFErr: reason = QStringLiteral("A folder of the path is missing."); break;
    case kLinkLoopErr: reason = QStringLiteral("Too many levels of symbolic links."); break;
    case kTmfoErr: reason = QStringLiteral("Too many files are open."); break;
    case kNsvErr: reason = QStringLiteral("The volume cannot be found."); break;
    default: reason = QStringLiteral("The operation failed."); break;
    }
    const QString text = QStringLiteral("%1 (error %2)").arg(reason).arg(status);
    if (!path.isEmpty() && logCntrl_)
        logCntrl_->retainError(text, path);
    if (showError)
        showStopExecutionError(text);
    qWarning().noquote() << text;
}

void QBZTMoveToTrash::showStopExecutionError(const QString& text)
{
    QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Execution_stopped"), QString(), {text});
}

// ---- Restore file ----------------------------------------------------------------------------

OSErr QBZTMoveToTrash::recordTrashedItem(const QString& trash, const QString& oldPath, bool wasCreatedAlias,
                                        const QString& newPath, const struct stat& st, const QByteArray& trashInfo)
{
    // One restore file in the root of each Trash that receives items, all
    // named for the time this job started; each entry is written before its
    // item enters the Trash.
    QMutexLocker lock(&permRestoreLock_);
    // The first item for a Trash opens its writer; later ones find it in the map. A writer that
    // fails to open is not stored, so the next item for that Trash tries again.
    auto it = restoreWriters_.find(trash);
    if (it == restoreWriters_.end()) {
        auto writer = std::make_unique<RestoreRecordWriter>();
        QString error;
        if (!writer->open(trash, jobSeconds_, &error)) {
            qWarning().noquote() << error;
            // An errno of 0 is replaced by EIO, so that a failure without a system error is not
            // turned into success.
            return statusFromErrno(writer->lastErrno() ? writer->lastErrno() : EIO);
        }
        fileops::removeStalePartialCopies(trash);
        it = restoreWriters_.emplace(trash, std::move(writer)).first;
        // The map sorts by path, so the order of first use is kept in this list; both have to be
        // filled together.
        restoreWriterOrder_ << trash;
    }
    RestoreRecordEntry e;
    e.newPath = newPath;
    e.oldPath = oldPath;
    e.wasCreatedAlias = wasCreatedAlias;
    e.checked = true;
    // Inode and size are taken from the item's stat data. A folder is recorded with size 0,
    // because st_size of a directory says nothing about its contents.
    e.inode = qint64(st.st_ino);
    e.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    e.trashInfoPath = restorefile::trashInfoValue(trashInfo, "Path");
    e.deletionDate = restorefile::trashInfoValue(trashInfo, "DeletionDate");
    QString error;
    if (!it->second->append(e, &error)) {
        qWarning().noquote() << error;
        return statusFromErrno(it->second->lastErrno() ? it->second->lastErrno() : EIO);
    }
    return kNoErr;
}

void QBZTMoveToTrash::recordReplacementInRestoreFile(const QString& oldPath, const FileRef& replacement)
{
    // An inode of 0 means the replacement is unknown; the entry then keeps its zeros.
    if (replacement.inode == 0)
        return;
    // The entry was written before the item entered the Trash; written
    // again, it replaces itself (the last entry of its Trash's file).
    QMutexLocker lock(&permRestoreLock_);
    for (auto& [trash, writer] : restoreWriters_) {
        // Only the newest entry of each Trash is compared, so this must be called before another
        // item is recorded for the same Trash. After "/a" and then "/b", a call for "/a" changes
        // nothing.
        if (writer->entries().isEmpty() || writer->entries().last().oldPath != oldPath)
            continue;
        // Works on a copy of the entry, so everything recorded earlier is kept and just the two
        // replacement fields differ.
        RestoreRecordEntry e = writer->entries().last();
        e.replacementDevice = qint64(replacement.device);
        e.replacementInode = qint64(replacement.inode);
        QString error;
        if (!writer->append(e, &error))
            qWarning().noquote() << error;
        return;
    }
}

void QBZTMoveToTrash::createPermanentFile()
{
    // Each restore file ends with the entries whose items are in the Trash
    // (an entry of an item that did not enter goes), and is removed when it
    // has none.
    QMutexLocker lock(&permRestoreLock_);
    for (const QString& trash : std::as_const(restoreWriterOrder_)) {
        // at() throws if the key is missing; it relies on recordTrashedItem() adding to the list
        // only after the map.
        RestoreRecordWriter& writer = *restoreWriters_.at(trash);
        QList<RestoreRecordEntry> keep;
        for (const RestoreRecordEntry& e : writer.entries())
            if (restorefile::isRecordedItem(e))
                keep << e;
        QString error;
        if (!writer.finish(keep, &error)) {
            qWarning().noquote() << error;
            // The signal is queued because this may run on the worker, while listeners expect the
            // beep on the main thread. The loop then goes on, so one failing Trash does not keep
            // the others from being completed.
            QMetaObject::invokeMethod(this, [this] { emit beepRequested(); }, Qt::QueuedConnection);
            continue;
        }
        // A path is published only for a file that still has entries, since a file without any is
        // removed.
        if (!keep.isEmpty())
            permanentPaths_ << writer.path();
    }
    restoreWriters_.clear();
    restoreWriterOrder_.clear();
}

QStringList QBZTMoveToTrash::permanentPaths() const
{
    // permRestoreLock_ is not declared mutable, so this const method has to cast to lock it.
    QMutexLocker lock(const_cast<QRecursiveMutex*>(&permRestoreLock_));
    return permanentPaths_;
}

QString QBZTMoveToTrash::permanentPath() const
{
    const QStringList all = permanentPaths();
    // The last path in order of first use; an empty string when no restore file was kept.
    return all.isEmpty() ? QString() : all.last();
}

// ---- Undo registration ---------------------------------------------------------------------

bool QBZTMoveToTrash::undoIsAvailable() const
{
    QMutexLocker lock(&undoMutex_);
    return undoRecord_ != nullptr;
}

std::shared_ptr<UndoRecord> QBZTMoveToTrash::undoRecord() const
{
    QMutexLocker lock(&undoMutex_);
    // The caller shares ownership, so a record it holds survives cleanupUndoMemory() or a newer
    // registration, both of which only change the slot.
    return undoRecord_;
}

void QBZTMoveToTrash::cleanupUndoMemory()
{
    QMutexLocker lock(&undoMutex_);
    undoRecord_.reset();
}

void QBZTMoveToTrash::implementUndoWithItems(bool isTrash)
{
    // Step 1: a new registration replaces the previous one.
    cleanupUndoMemory();
    // Step 2.
    if (validUndoItemsCount_ <= 0 && validUndoCreatedFoldersCount_ <= 0) {
        // The empty name tells listeners that no undo is left. The old record is already gone
        // here, so a job that changed nothing also drops the undo of the job before it.
        QMetaObject::invokeMethod(this, [this] { emit undoRegistered(QString()); }, Qt::QueuedConnection);
        return;
    }
    // Step 3.
    auto record = std::make_shared<UndoRecord>();
    record->entries = std::move(undoCArray_);
    // A moved-from deque has no guaranteed content, and a moved-from optional still counts as
    // holding a value. Both are cleared explicitly so that the next job starts without leftovers.
    undoCArray_.clear();
    record->aperture = std::move(apertureUndo_);
    apertureUndo_.reset();
    record->isTrash = isTrash;
    // Only a move keeps its found items in the record; for a trash job the list stays empty.
    if (!isTrash)
        record->items = dArray();
    // Step 4.
    totToManage_ = validUndoItemsCount_ + validUndoCreatedFoldersCount_;
    // Step 6: the action's name.
    if (validUndoItemsCount_ <= 0)
        record->actionName = L("created folders");
    else if (validUndoItemsCount_ == 1)
        record->actionName = isTrash ? L("trash 1 item") : L("move 1 item");
    else
        record->actionName = QBZTErrorDelegate::replaceContentOfString(
            isTrash ? L("trash %@ items") : L("move %@ items"), {formatted(validUndoItemsCount_)});
    {
        // The record is complete before it enters the slot, and the lock covers only the
        // assignment, so another thread sees either no record or a finished one.
        QMutexLocker lock(&undoMutex_);
        undoRecord_ = record;
    }
    // The name counts items, not made folders: three items and two folders give the plural text
    // with 3, though the progress total is 5. It is copied so that the queued signal does not
    // depend on the record.
    const QString name = record->actionName;
    QMetaObject::invokeMethod(this, [this, name] { emit undoRegistered(name); }, Qt::QueuedConnection);
}

} // namespace ferrow
