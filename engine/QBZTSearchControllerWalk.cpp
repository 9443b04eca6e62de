// The folder walk of a search: the search thread lists the top level of each
// location, two walking workers walk the sub-folders.
#include "engine/QBZTSearchController.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/ThreadPriority.h"

#include "platform/PathBytes.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace ferrow {

namespace {

thread_local int tWalkSlot = 0;
// The entry the thread's walk is testing, while it does.
thread_local const SearchCatalogEntry* tWalkedEntry = nullptr;

// The item's ref, from the listing's folder and the name's bytes while the
// listing is open (no path is built), else from the entry's path.
void setRefOfEntry(SearchItemInfo& item, const SearchCatalogEntry& entry)
{
    if (entry.folder && entry.rawName) {
        item.ref.setInFolder(*entry.folder, entry.rawName, entry.rawSize);
        item.ref.device = entry.ref.device;
        item.ref.inode = entry.ref.inode;
    } else {
        item.ref = entry.ref;
    }
}

// The item's name: the last component of its ref, which setRefOfEntry made
// of the entry's own name.
void setNameOfEntry(SearchItemInfo& item, const SearchCatalogEntry& entry)
{
    if (entry.folder && entry.rawName)
        item.setOriginalNameFromPath();
    else
        item.setOriginalName(QBZTSearchController::originalName(entry.name));
}

struct WalkedEntryScope {
    explicit WalkedEntryScope(const SearchCatalogEntry& entry) { tWalkedEntry = &entry; }
    ~WalkedEntryScope() { tWalkedEntry = nullptr; }
    WalkedEntryScope(const WalkedEntryScope&) = delete;
    WalkedEntryScope& operator=(const WalkedEntryScope&) = delete;
};

} // namespace

int QBZTSearchController::currentWalkSlot()
{
    return tWalkSlot;
}

const SearchCatalogEntry* QBZTSearchController::walkedEntryOf(const SearchItemInfo& item)
{
    const SearchCatalogEntry* e = tWalkedEntry;
    if (!e || e->folderFd < 0 || !e->rawName || e->ref.device != item.ref.device || e->ref.inode != item.ref.inode)
        return nullptr;
    return e;
}

bool QBZTSearchController::isExcluded(const FileRef& ref, const ExcludedInfo* excluded)
{
    if (!excluded)
        return false;
    for (const FileRef& x : excluded->excluded) {
        if (x.device == ref.device && x.inode == ref.inode)
            return true;
    }
    return false;
}

qint16 QBZTSearchController::currLabel() const
{
    const int slot = currentWalkSlot();
    if (slot == 1)
        return thread1Label;
    if (slot == 2)
        return thread2Label;
    const QBZTSearchCriteria* c = criteria();
    if (c && c->isTempFolder())
        return currTempFolderLabel;
    return currFerrowLabel;
}

bool QBZTSearchController::itemAlreadySeen(const SearchCatalogEntry& entry)
{
    // Only folders and files with several names can be met twice; files are
    // held until the walk ends (holdLinkedFile), every name of them.
    if (!entry.isFolder())
        return false;
    QMutexLocker lock(&walkStateLock);
    return !seenItems.insert({entry.ref.device, entry.ref.inode}).second;
}

namespace {

// The system's own text for a status, as it reads inside a sentence
// ("permission denied"): the text of the error the status stands for.
QString statusText(OSErr status)
{
    int err = 0;
    switch (status) {
    case kAccessDeniedErr: err = EACCES; break;
    case kFnfErr: err = ENOENT; break;
    case kDirNFErr: err = ENOTDIR; break;
    case kBdNamErr: err = ENAMETOOLONG; break;
    case kLinkLoopErr: err = ELOOP; break;
    case kParamErr: err = EINVAL; break;
    case kMemFullErr: err = ENOMEM; break;
    case kTmfoErr: err = EMFILE; break;
    case kNsvErr: err = ENODEV; break;
    case kIoErr: err = EIO; break;
    default: return QStringLiteral("error %1").arg(status);
    }
    QString text = QString::fromLocal8Bit(std::strerror(err));
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}

} // namespace

void QBZTSearchController::reportUnwalkedItem(const QString& path, OSErr status)
{
    const QString reason = statusText(status);
    qWarning().noquote() << QStringLiteral("Search: not walked (%1): %2").arg(reason, displayFileName(path));
    QMutexLocker lock(&walkStateLock);
    unwalkedItems_.append({path, status, reason});
}

QList<QBZTSearchController::UnwalkedItem> QBZTSearchController::unwalkedItems() const
{
    QMutexLocker lock(&walkStateLock);
    return unwalkedItems_;
}

QString QBZTSearchController::locationRootForLabel(qint16 label) const
{
    QMutexLocker lock(&walkStateLock);
    return locationRoots.value(label);
}

void QBZTSearchController::prepareWalkListing(SearchFolderListing& listing) const
{
    listing.setReadsFileAttributes(walkReadsFileAttributes_);
    // Files are taken by their folder and names' bytes.
    listing.setBuildsFilePaths(false);
    listing.setReadsSmallFiles(walkReadsSmallFiles());
}

// ---- Top level -------------------------------------------------------------

bool QBZTSearchController::takesEntry(const SearchCatalogEntry& entry, const ExcludedInfo* excluded,
                                     bool withInvisible)
{
    if (isExcluded(entry.ref, excluded))
        return false;
    if (!withInvisible && entry.nameStartsWithDot())
        return false;
    return !itemAlreadySeen(entry);
}

void QBZTSearchController::searchForRef(const FileRef& ref, std::shared_ptr<const ExcludedInfo> excluded, qint16 label)
{
    // 1.
    if (wasStopped())
        return;
    {
        QMutexLocker lock(&walkStateLock);
        locationRoots.insert(label, ref.path);
    }
    SearchFolderListing listing;
    prepareWalkListing(listing);
    if (const OSErr err = listing.open(ref.path, true); err != kNoErr) {
        reportUnwalkedItem(ref.path, err);
        return;
    }
    {
        // The location itself counts as met.
        SearchCatalogEntry self;
        if (SearchFolderListing::describe(ref.path, self) == kNoErr && self.isFolder())
            itemAlreadySeen(self);
    }
    // 2-3.
    std::vector<SearchCatalogEntry> batch;
    OSErr status = kNoErr;
    while (status == kNoErr) {
        status = listing.nextBatch(batch);
        reportUndescribed(listing);
        if (status != kNoErr && status != kErrFSNoMoreItems) {
            reportUnwalkedItem(ref.path, status);
            break;
        }
        const QBZTSearchCriteria* c = criteria();
        const bool withInvisible = c && c->isInvisible();
        for (SearchCatalogEntry& entry : batch) {
            if (wasStopped())
                break;
            if (!takesEntry(entry, excluded.get(), withInvisible))
                continue;
            if (entry.isFolder()) {
                if (!walkerWantsFolder())
                    waitUntilFreeThread();
                while (!startNewThreadWithFSRef(entry, label, excluded)
                       && !queueFolderForBusyWorker(entry, label, excluded) && !wasStopped())
                    waitUntilFreeThread();
                continue;
            }
            SearchItemInfo item;
            setRefOfEntry(item, entry);
            if (!setCurrVariables(&item, entry, label))
                continue;
            setNameOfEntry(item, entry);
            if (entry.st.stx_nlink > 1)
                holdLinkedFile(std::move(item));
            else
                processFileItem(std::move(item));
        }
    }
    // 4.
    listing.close();
}

// ---- Workers -----------------------------------------------------------------

int QBZTSearchController::claimFreeSlot()
{
    bool expected = false;
    if (t1IsWorking.compare_exchange_strong(expected, true))
        return 1;
    expected = false;
    if (t2IsWorking.compare_exchange_strong(expected, true))
        return 2;
    return 0;
}

bool QBZTSearchController::startNewThreadWithFSRef(const SearchCatalogEntry& folder, qint16 label,
                                                   std::shared_ptr<const ExcludedInfo> excluded)
{
    const int slot = claimFreeSlot();
    if (!slot)
        return false;
    ThreadInfo& info = slot == 1 ? t1Info : t2Info;
    // The previous job of the slot cleared its flag as its last act.
    info.ref = folder.ref;
    info.catInfo = folder.st;
    info.name = folder.name;
    info.label = label;
    info.excInfo = std::move(excluded);
    startWorkerJob(slot, nullptr);
    return true;
}

void QBZTSearchController::startWorkerJob(int slot, std::shared_ptr<SearchFolderListing> helpListing)
{
    std::unique_ptr<WalkWorker>& worker = walkWorkers_[slot - 1];
    if (!worker) {
        worker = std::make_unique<WalkWorker>();
        WalkWorker* w = worker.get();
        w->thread.reset(QThread::create(onGate([this, w, slot] { walkWorkerLoop(*w, slot); })));
        w->thread->setObjectName(slot == 1 ? QStringLiteral("walk 1") : QStringLiteral("walk 2"));
        w->thread->setStackSize(kSearchThreadStackSize);
        w->thread->start();
    }
    {
        std::lock_guard lock(worker->mutex);
        worker->helpListing = std::move(helpListing);
        worker->job = true;
    }
    worker->wake.notify_one();
}

void QBZTSearchController::offerHelpWithListing(const std::shared_ptr<SearchFolderListing>& listing,
                                                const std::shared_ptr<const ExcludedInfo>& excluded)
{
    // Once the top level is handed out, an idle worker takes batches of a
    // folder with entries enough for both.
    if (!mainCompleted || (t1IsWorking && t2IsWorking)
        || listing->remaining() < 2 * std::size_t(SearchFolderListing::kBatch))
        return;
    const int slot = claimFreeSlot();
    if (!slot)
        return;
    ThreadInfo& info = slot == 1 ? t1Info : t2Info;
    info = ThreadInfo();
    info.label = currLabel();
    info.excInfo = excluded;
    walkHelpJobs.fetch_add(1, std::memory_order_relaxed);
    startWorkerJob(slot, listing);
}

void QBZTSearchController::walkWorkerLoop(WalkWorker& worker, int slot)
{
    std::unique_lock lock(worker.mutex);
    for (;;) {
        worker.wake.wait(lock, [&worker] { return worker.job || worker.quit; });
        if (!worker.job)
            return;
        worker.job = false;
        lock.unlock();
        doSearchThread(slot);
        lock.lock();
    }
}

void QBZTSearchController::endWalkWorkers()
{
    for (std::unique_ptr<WalkWorker>& worker : walkWorkers_) {
        if (!worker)
            continue;
        {
            std::lock_guard lock(worker->mutex);
            worker->quit = true;
        }
        worker->wake.notify_one();
        if (worker->thread != nullptr && worker->thread.get() != QThread::currentThread())
            worker->thread->wait();
        worker.reset();
    }
}

bool QBZTSearchController::queueFolderForBusyWorker(const SearchCatalogEntry& folder, qint16 label,
                                                    const std::shared_ptr<const ExcludedInfo>& excluded)
{
    for (int slot = 1; slot <= 2; ++slot) {
        WalkWorker* worker = walkWorkers_[slot - 1].get();
        if (!worker)
            continue;
        std::lock_guard lock(worker->mutex);
        // A worker whose turn has ended is handed the folder as a new job.
        if (worker->hasNext || !(slot == 1 ? t1IsWorking : t2IsWorking))
            continue;
        worker->next = ThreadInfo{folder.ref, folder.st, folder.name, label, excluded};
        worker->hasNext = true;
        ++queuedFolders;
        return true;
    }
    return false;
}

bool QBZTSearchController::takeQueuedFolder(int slot, ThreadInfo& info, bool endIfNone)
{
    WalkWorker& worker = *walkWorkers_[slot - 1];
    {
        std::lock_guard lock(worker.mutex);
        if (!worker.hasNext) {
            if (endIfNone)
                (slot == 1 ? t1IsWorking : t2IsWorking) = false;
            return false;
        }
        info = std::exchange(worker.next, ThreadInfo());
        worker.hasNext = false;
        --queuedFolders;
    }
    // Room for the next folder of the top level.
    notifySecondPass();
    return true;
}

bool QBZTSearchController::walkerWantsFolder() const
{
    return !t1IsWorking || !t2IsWorking || queuedFolders.load() < 2;
}

void QBZTSearchController::doSearchThread(int slot)
{
    ThreadInfo& info = slot == 1 ? t1Info : t2Info;
    // 1. A refused priority only beeps.
    if (!setCurrentThreadPriority(isSameSearch || isUniqueSearch ? 0.6 : 1.0))
        engineBeep("the priority of a walking worker was refused");
    // The job, then the folders queued for the worker while it ran.
    do {
        tWalkSlot = slot;
        if (timeAlreadyGot) {
            // 2. The end phase computes song durations on the workers.
            collectDurationsOnWorker();
        } else {
            do {
                // 3. A folder, or batches of a folder another worker walks.
                if (std::shared_ptr<SearchFolderListing> shared = std::exchange(
                        walkWorkers_[slot - 1]->helpListing, nullptr)) {
                    (slot == 1 ? thread1Label : thread2Label) = info.label;
                    walkListing(shared, info.excInfo, false);
                } else if (!checkThreadItem(info)) {
                    (slot == 1 ? thread1Label : thread2Label) = info.label;
                    iterateSearch(info.ref, info.excInfo);
                }
            } while (takeQueuedFolder(slot, info, false));
        }
        // 4.
        if (progressLock.tryLock()) {
            setItemsToCheckProgress(itemsToCheck);
            progressLock.unlock();
        }
        // 5. What the job gathered is queued before the slot is free.
        handOverWalkedItems();
        info.excInfo.reset();
        tWalkSlot = 0;
    } while (takeQueuedFolder(slot, info, true));
    notifySecondPass();
}

bool QBZTSearchController::checkThreadItem(ThreadInfo& info)
{
    // 1.
    SearchCatalogEntry entry;
    if (const OSErr err = SearchFolderListing::describe(info.ref.path, entry); err != kNoErr) {
        if (err != kFnfErr)
            reportUnwalkedItem(info.ref.path, err);
        return true;
    }
    SearchItemInfo item;
    item.ref = info.ref;
    if (!setCurrVariables(&item, entry, info.label))
        return true;
    // 2.
    item.setOriginalName(originalName(info.name));
    // 3. Applications and packages are single items.
    const QBZTSearchCriteria* c = criteria();
    if (item.isApplication || (item.isPackage && !(c && c->treatPackAsFolder()))) {
        processFileItem(std::move(item));
        return true;
    }
    // 4.
    const bool invisible = item.fileInfo().finderFlags & kIsInvisible;
    processFolderItem(std::move(item));
    return !((c && c->isInvisible()) || !invisible);
}

OSErr QBZTSearchController::iterateSearch(const FileRef& ref, const std::shared_ptr<const ExcludedInfo>& excluded,
                                          const SearchCatalogEntry* entry)
{
    // 1.
    if (wasStopped())
        return kUserCanceledErr;
    if (isExcluded(ref, excluded.get()))
        return kNoErr;
    // Shared with a worker that helps: the folder stays open while either
    // takes batches of it.
    auto listing = std::make_shared<SearchFolderListing>();
    prepareWalkListing(*listing);
    // The entry of a folder still open is opened by its name there.
    const OSErr status = entry && entry->folderFd >= 0 && entry->rawName
                             ? listing->openEntry(entry->folderFd, entry->rawName, ref.path)
                             : listing->open(ref.path);
    if (status != kNoErr) {
        // A folder that vanished since it was listed is no loss.
        if (status != kFnfErr)
            reportUnwalkedItem(ref.path, status);
        return status;
    }
    // 2-4.
    return walkListing(listing, excluded, true);
}

OSErr QBZTSearchController::walkListing(const std::shared_ptr<SearchFolderListing>& listing,
                                        const std::shared_ptr<const ExcludedInfo>& excluded, bool mayShare)
{
    const QBZTSearchCriteria* c = criteria();
    const bool withInvisible = c && c->isInvisible();
    const bool packsAsFolders = c && c->treatPackAsFolder();
    // 2-3.
    std::vector<SearchCatalogEntry> batch;
    OSErr status = kNoErr;
    while (status == kNoErr) {
        if (mayShare)
            offerHelpWithListing(listing, excluded);
        status = listing->nextBatch(batch);
        reportUndescribed(*listing);
        if (status != kNoErr && status != kErrFSNoMoreItems) {
            reportUnwalkedItem(listing->path(), status);
            break;
        }
        const OSErr readStatus = status;
        for (const SearchCatalogEntry& entry : batch) {
            if (wasStopped())
                break;
            if (walkEntry(entry, excluded, withInvisible, packsAsFolders) == kUserCanceledErr)
                status = kUserCanceledErr;
        }
        // The last batch ends the walk of this folder normally.
        if (readStatus == kErrFSNoMoreItems && status == kNoErr)
            status = kErrFSNoMoreItems;
    }
    // 4. The folder is closed when the last walker lets it go.
    return kNoErr;
}

OSErr QBZTSearchController::walkEntry(const SearchCatalogEntry& entry,
                                      const std::shared_ptr<const ExcludedInfo>& excluded, bool withInvisible,
                                      bool packsAsFolders)
{
    // 1.
    if (!takesEntry(entry, excluded.get(), withInvisible))
        return kNoErr;
    // 2.
    const qint16 label = currLabel();
    SearchItemInfo item;
    setRefOfEntry(item, entry);
    if (!setCurrVariables(&item, entry, label))
        return kNoErr;
    // 3. File-like.
    if (!item.isFolder || item.isApplication || (item.isPackage && !packsAsFolders)) {
        setNameOfEntry(item, entry);
        if (!entry.isFolder() && entry.st.stx_nlink > 1) {
            holdLinkedFile(std::move(item));
            return kNoErr;
        }
        const WalkedEntryScope walked(entry);
        processFileItem(std::move(item));
        return kNoErr;
    }
    const bool invisible = item.fileInfo().finderFlags & kIsInvisible;
    if (invisible && !withInvisible) {
        // 5. Tested, not walked.
        setNameOfEntry(item, entry);
        processFolderItem(std::move(item));
        return kNoErr;
    }
    // 4.
    if (mainCompleted) {
        // The label travels with the worker's job; the controller's own
        // label is the main walk's and stays untouched by the workers.
        if (startNewThreadWithFSRef(entry, label, excluded)) {
            releaseUnusedMemoryItem(item);
            return kNoErr;
        }
    }
    setNameOfEntry(item, entry);
    processFolderItem(std::move(item));
    // A stop ends this walk too; a sub-folder that cannot be read is skipped
    // alone and its siblings are still walked.
    return iterateSearch(entry.ref, excluded, &entry) == kUserCanceledErr ? kUserCanceledErr : kNoErr;
}

void QBZTSearchController::holdLinkedFile(SearchItemInfo item)
{
    const std::pair<quint64, quint64> key{item.ref.device, item.ref.inode};
    QMutexLocker lock(&walkStateLock);
    auto [it, added] = linkedFiles_.try_emplace(key);
    if (added) {
        it->second.item = std::move(item);
        return;
    }
    LinkedFile& held = it->second;
    const QString path = item.ref.path();
    if (path == held.item.ref.path())
        return;   // the same name met again (through another mount)
    if (QString::compare(path, held.item.ref.path()) < 0) {
        held.otherNames << held.item.ref.path();
        held.item = std::move(item);
    } else {
        held.otherNames << path;
    }
}

bool QBZTSearchController::processLinkedFiles()
{
    std::map<std::pair<quint64, quint64>, LinkedFile> held;
    {
        QMutexLocker lock(&walkStateLock);
        held.swap(linkedFiles_);
    }
    for (auto& [key, file] : held) {
        if (wasStopped())
            break;
        for (const QString& other : std::as_const(file.otherNames))
            reportSkippedItem(other, QStringLiteral("another name of %1: a file of several names is counted once")
                                         .arg(file.item.ref.path()),
                              false);
        processFileItem(std::move(file.item));
    }
    return !held.empty();
}

void QBZTSearchController::reportUndescribed(SearchFolderListing& listing)
{
    for (const auto& [path, status] : listing.takeUndescribed())
        reportUnwalkedItem(path, status);
}

void QBZTSearchController::waitUntilFreeThread()
{
    // D. The comparison runs while both workers walk, each with a folder
    // queued; in between, the thread sleeps until items are queued or a
    // worker takes its queued folder or is free.
    if (!setCurrentThreadPriority(isSameSearch || isUniqueSearch ? 0.6 : 0.4))
        engineBeep("the priority of the search thread was refused");
    for (;;) {
        runEventLoopWhenDue();
        secondTestProcess();
        if (walkerWantsFolder())
            break;
        waitForHandover();
    }
}

} // namespace ferrow
