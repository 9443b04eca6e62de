/*
 * Carries one search from the window's request to the posted result. prepareToSearchWithDict()
 * fills the shared state on the caller's thread and starts the search thread, which runs the
 * installed runner or the built-in run and then posts the result dictionary. Results reach the
 * list through processFoundItem(), under progressLock, which also covers the counters; posting
 * passes the list to the receiver. The release methods empty trees and queues, turning some
 * leftovers into results. The receiver's closing notification sets a flag that a caller can wait
 * for, and destruction stops the search and joins its threads before any member goes.
 */
#include "engine/QBZTSearchController.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

#include <new>

namespace ferrow {

using namespace searchkeys;

namespace {

// The process-wide hooks. Each controller copies both under the mutex when it is constructed, so a
// later change reaches new controllers only.
struct Defaults {
    QMutex mutex;
    QBZTSearchController::SearchRunner runner;
    QBZTSearchController::FolderSearcher folderSearcher;
};

Defaults& defaults()
{
    static Defaults d;
    return d;
}

// Path components of a clean absolute path ("/" has none).
int componentCount(const QString& path)
{
    // Empty parts are skipped: "/Users/a" counts 2 and "/" counts 0.
    return int(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

// Whether inner lies strictly inside outer (both clean absolute paths).
bool isNestedIn(const QString& inner, const QString& outer)
{
    // Equal paths have equal counts and end here, so a folder listed twice is not nested in
    // itself.
    if (componentCount(inner) <= componentCount(outer))
        return false;
    // The root already ends in the separator, so the test below would fail for it: in "/Users" the
    // character at index 1 is "U".
    if (outer == QLatin1String("/"))
        return inner.startsWith(outer);
    // The character after the prefix must be a separator: "/a/bc/d" starts with "/a/b", but has
    // "c" at index 4 and is not inside it.
    return inner.startsWith(outer) && inner.size() > outer.size() && inner.at(outer.size()) == QLatin1Char('/');
}

} // namespace

QBZTSearchController::QBZTSearchController()
{
    // Needed before the registration below, which listens only for notifications carrying this
    // string.
    controllerIdString_ = ObjectRegistry::idString(this);
    displayObserver_ = NotificationCenter::local().addObserver(
        this, kDisplayingFoundItemsDidTerminate, controllerIdString_,
        [this](const Notification& n) { displayingFoundItemsDidTerminate(n); });
    std::lock_guard lock(defaults().mutex);
    runner_ = defaults().runner;
    folderSearcher_ = defaults().folderSearcher;
}

std::unique_ptr<QBZTSearchController> QBZTSearchController::initWithObject(QObject* window,
                                                                          QBZTSearchProgressDelegate* delegate)
{
    auto c = std::make_unique<QBZTSearchController>();
    c->windowObj_ = window;
    c->windowIdString_ = ObjectRegistry::idString(window);
    c->delegate_ = delegate;
    // Null when the delegate is not a QObject; otherwise this guarded pointer becomes null when
    // the delegate is destroyed.
    c->delegateObject_ = dynamic_cast<QObject*>(delegate);
    c->timeZone = QTimeZone::systemTimeZone();
    // The fallback date: 1 January 2001, local time.
    c->wrongDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
    return c;
}

QBZTSearchController::~QBZTSearchController()
{
    // Its window goes: the search stops where it is, and its threads, let go
    // from their waits for the main thread, are joined without the event loop.
    closing_ = true;
    // closing_ is set before this, so a thread released from its wait finds wasStopped() true and
    // does not carry on searching.
    gate_->close();
    waitForSearchThread();
    endWalkWorkers();
    // A thread cannot wait for its own end, hence the test against the current one.
    for (QThread* worker : {t1Thread.get(), t2Thread.get()}) {
        if (worker && worker != QThread::currentThread())
            worker->wait();
    }
    // A smart folder's gathering thread may still be in its last touch (the
    // search thread ended on seeing its end): it holds queryEndMutex there.
    {
        // Tried without blocking first, so that the hook reports ControllerWaits only when there
        // really is something to wait for. Once taken, the lock has done its work and is released
        // at the end of the block.
        std::unique_lock lastTouch(queryEndMutex, std::try_to_lock);
        if (!lastTouch.owns_lock()) {
            if (gatheringHook_)
                gatheringHook_(GatheringStep::ControllerWaits);
            lastTouch.lock();
        }
    }
    // The observer's closure holds a bare pointer to this controller, so it must be removed before
    // the object is gone.
    if (displayObserver_)
        NotificationCenter::local().removeObserver(displayObserver_);
}

void QBZTSearchController::setDefaultSearchRunner(SearchRunner runner)
{
    std::lock_guard lock(defaults().mutex);
    defaults().runner = std::move(runner);
}

void QBZTSearchController::setDefaultFolderSearcher(FolderSearcher searcher)
{
    std::lock_guard lock(defaults().mutex);
    defaults().folderSearcher = std::move(searcher);
}

SearchCriteriaSummary QBZTSearchController::criteriaSummary() const
{
    if (!criteria_)
        return {};
    const QBZTSearchCriteria& c = *criteria_;
    SearchCriteriaSummary s;
    s.isSameSearch = c.isSameSearch();
    s.isUniqueSearch = c.isUniqueSearch();
    s.excludeFolder = c.excludeFolder();
    s.isKindNot = c.isKindNot();
    s.isKindFolder = c.isKindFolder();
    s.isSongTags = c.isSongTags();
    s.isPhotoTag = c.isPhotoTag();
    s.isPlaylist = c.isPlaylist();
    s.playlistName = c.playlistName();
    s.isDeads = c.isDeads();
    s.isOnlyDead = c.isOnlyDead();
    s.isFolderCompareContent = c.isFolderCompareContent();
    return s;
}

bool QBZTSearchController::wasStopped() const
{
    // closing_ is tested first: once it is set the delegate, which is not owned, is no longer
    // asked.
    return closing_.load() || (delegate_ && delegate_->wasStopped());
}

std::function<void()> QBZTSearchController::onGate(std::function<void()> body) const
{
    return MainThreadGate::bound(gate_, std::move(body));
}

// ---- Set-up ---------------------------------------------------------------

bool QBZTSearchController::prepareToSearchWithDict(const QVariantMap& dict)
{
    // Setting and testing are one atomic step, so of two calls only one gets through. The flag is
    // not cleared again, even after the search has ended.
    if (started_.exchange(true)) {
        qWarning("QBZTSearchController: a controller runs one search only");
        return false;
    }
    // 1-2. Our own copy; the list to scan is taken out of it.
    QVariantMap copy = dict;
    isASearchForEmptyFoldersAfterTrashed = copy.value(kIsASearchForEmptyFoldersAfterTrashed).toBool();
    // The list is taken out before the criteria are built from the copy; from here on locsArray is
    // the working list, and checkDoubleLocations() may change it.
    locsArray = copy.value(kListToScan).toList();
    copy.remove(kListToScan);

    // 3. The criteria.
    criteria_ = std::make_unique<QBZTSearchCriteria>(copy);
    const SearchCriteriaSummary summary = criteriaSummary();
    isSameSearch = summary.isSameSearch;
    // A search for same items takes precedence: isUniqueSearch then keeps its default, false.
    if (!isSameSearch)
        isUniqueSearch = summary.isUniqueSearch;

    // 4.
    setupForImageContentIfNeeded();

    // 5.
    currFerrowLabel = -1;
    mainCompleted = false;

    // 6. A Mail search looks at message files only.
    if (copy.value(kIsMail).toBool())
        criteria_->setExtensions({QStringLiteral("emlx"), QStringLiteral("eml")});

    // 7. The display timer and the stop flag exist before any thread polls them.
    if (delegate_)
        delegate_->prepareToSearch();

    // 8.
    if (!isASearchForEmptyFoldersAfterTrashed)
        checkDoubleLocations();

    // 9.
    trashName = QStringLiteral(".Trash");
    // Started last: what was set above is written before the thread exists and needs no lock to be
    // seen by it.
    startSearchThread();
    return true;
}

void QBZTSearchController::checkDoubleLocations()
{
    // A folder-like entry: anything but an application library, or the Mail
    // library, whose "path" is its folder.
    auto folderPath = [](const QVariantMap& e) -> QString {
        if (e.value(kIsAppSupport).toBool() && !e.value(kIsMail).toBool())
            return {};
        const QString p = e.value(kPath).toString();
        return p.isEmpty() ? QString() : QDir::cleanPath(p);
    };
    // Runs parallel to locsArray, index for index; an empty string marks an entry that takes no
    // part in the nesting test.
    QStringList paths;
    for (const QVariant& v : std::as_const(locsArray))
        paths << folderPath(v.toMap());

    for (qsizetype a = 0; a < locsArray.size(); ++a) {
        if (paths[a].isEmpty())
            continue;
        QVariantMap entry = locsArray[a].toMap();
        QVariantList excluded = entry.value(kExcluded).toList();
        bool changed = false;
        // Every nested location is added, not just the nearest: with "/A", "/A/B" and "/A/B/C"
        // listed, "/A" excludes the other two and "/A/B" excludes "/A/B/C". Each folder is so left
        // to its own entry.
        for (qsizetype b = 0; b < locsArray.size(); ++b) {
            if (b == a || paths[b].isEmpty() || !isNestedIn(paths[b], paths[a]))
                continue;
            excluded << locsArray[b].toMap().value(kPath).toString();
            changed = true;
        }
        if (changed) {
            // entry is a copy of the list's value, so the change counts only once it is stored
            // back.
            entry[kExcluded] = excluded;
            locsArray[a] = entry;
        }
    }
}

void QBZTSearchController::startSearchThread()
{
    searchThread_.reset(QThread::create(onGate([this] { doSearch(); })));
    searchThread_->setObjectName(QStringLiteral("search"));
    // A stack size takes effect only when it is set before the thread starts.
    searchThread_->setStackSize(kSearchThreadStackSize);
    searchThread_->start();
}

bool QBZTSearchController::isFinished() const
{
    // Also true before a search was started, as there is no thread yet.
    return !searchThread_ || searchThread_->isFinished();
}

void QBZTSearchController::waitForSearchThread()
{
    // Called on the search thread itself this returns at once, since a thread cannot wait for its
    // own end.
    if (searchThread_ && QThread::currentThread() != searchThread_.get())
        searchThread_->wait();
}

// ---- The search thread ----------------------------------------------------

void QBZTSearchController::doSearch()
{
    readSearcherIdentity();
    // Without criteria the need is unknown, so the attributes are read.
    walkReadsFileAttributes_ = !criteria() || criteria()->needsFileAttributes();
    if (runner_)
        runner_(*this);
    else
        runDefaultSearch();
    // Reached whenever the run returns, so a stopped search posts its result too, marked as
    // stopped.
    postSearchResult();
}

// runDefaultSearch(): QBZTSearchControllerRun.cpp

void QBZTSearchController::postSearchResult()
{
    // Built while the controller still holds the list: the dictionary takes its share here, before
    // the reset below gives up the controller's.
    const QVariantMap result = resultDictionary(wasStopped());
    {
        // The receiver owns the list from now on.
        QMutexLocker lock(&progressLock);
        cStyleArray.reset();
    }
    // Cleared before the post. The receiver may finish at any moment after it, and clearing later
    // could wipe out its answer and leave a waiter hanging.
    displayingFoundItemsDidTerminate_ = false;
    NotificationCenter::distributed().post(kSearchDidTerminate, windowIdString_, result);
    if (delegate_)
        delegate_->setIsSearching(false);
    // The exclusion records, last first.
    while (!excludedArray.empty())
        excludedArray.pop_back();
}

QVariantMap QBZTSearchController::resultDictionary(bool stopped)
{
    const SearchCriteriaSummary s = criteriaSummary();
    SearchResultList list;
    quint32 found = 0, checked = 0, groups = 0;
    {
        // The list and the counters are read under one hold of the lock, so they belong to the
        // same moment.
        QMutexLocker lock(&progressLock);
        // An empty list is passed on as null, so the receiver has one form of "nothing found" to
        // handle.
        if (cStyleArray && !cStyleArray->empty())
            list = cStyleArray;
        found = itemsFoundCount;
        checked = checkedFilesCount;
        groups = currGroupCount;
    }
    QVariantList locations = locsArray;
    // The follow-up search for empty folders reports only the first of its locations.
    if (isASearchForEmptyFoldersAfterTrashed && locations.size() > 1)
        locations = locations.mid(0, 1);

    QVariantMap d;
    d[kResult] = QVariant::fromValue(list);
    // A search for dead items alone reports a count of 0 here; the records themselves travel under
    // kDeadItems.
    d[kResultCount] = qulonglong(s.isOnlyDead ? 0 : found);
    d[kLocations] = locations;
    d[kIsSameSearch] = s.isSameSearch;
    d[kIsUniqueSearch] = s.isUniqueSearch;
    d[kIsSearchSong] = s.isSongTags;
    d[kIsSearchExif] = s.isPhotoTag;
    // The criterion "kind is not folder" leaves folders out just as the explicit option does, so
    // both set this flag.
    d[kExcludeFolder] = s.excludeFolder || (s.isKindNot && s.isKindFolder);
    d[kWasStopped] = stopped;
    d[kCheckedFilesCount] = int(checked);
    d[kCurrFerrowLabel] = QVariant::fromValue<short>(currFerrowLabel);
    d[kSearchDelegate] = qlonglong(ObjectRegistry::idOf(this));
    d[kGroupCount] = uint(groups);
    d[kIsiPhoto] = searchedIPhoto;
    d[kIsAperture] = searchedAperture;
    d[kIsMasterImages] = searchedMasterImages;
    d[kIsMail] = isMail;
    d[kIsiTunes] = searchedITunes;
    d[kIsiPod] = searchedIPod;
    d[kIsASearchForEmptyFoldersAfterTrashed] = isASearchForEmptyFoldersAfterTrashed;
    d[kIsPlaylist] = s.isPlaylist;
    d[kPlaylistName] = s.isPlaylist ? s.playlistName : QString(QLatin1String(""));
    d[kIsDeads] = s.isDeads;
    d[kIsFolderCompareContent] = s.isFolderCompareContent;
    // The key is present only when there are dead items; kSkippedItems below follows the same
    // rule, so a reader must allow for either being absent.
    if (!deadItems.isEmpty())
        d[kDeadItems] = deadItems;
    QVariantList skipped;
    // Folders that could not be walked, then the items met but left out.
    for (const UnwalkedItem& u : unwalkedItems())
        skipped << QVariantMap{{kPath, u.path}, {kReason, QStringLiteral("not searched: %1").arg(u.reason)}};
    for (const SkippedItem& s : skippedItems())
        skipped << QVariantMap{{kPath, s.path}, {kReason, s.reason}};
    if (!skipped.isEmpty())
        d[kSkippedItems] = skipped;
    return d;
}

void QBZTSearchController::onMainThread(std::function<void(QBZTSearchProgressDelegate&)> fn)
{
    QBZTSearchProgressDelegate* delegate = delegate_;
    if (!delegate)
        return;
    // The call holds the delegate, not the controller, which may be gone by
    // the time the main thread runs it. A delegate that is a QObject is its
    // own context, so a call that arrives after it has gone is dropped.
    QObject* context = delegateObject_ ? delegateObject_.data() : QCoreApplication::instance();
    // Without an application object there is no main event loop to queue the call on, so fn runs
    // right here on the calling thread.
    if (!context) {
        fn(*delegate);
        return;
    }
    // Queued, so the search thread does not wait. fn runs after this method has returned and must
    // own what it uses, not refer to the caller's locals.
    QMetaObject::invokeMethod(
        context, [delegate, fn = std::move(fn)] { fn(*delegate); }, Qt::QueuedConnection);
}

void QBZTSearchController::showLocation(const QVariantMap& location)
{
    // The map is captured by value because the call runs later.
    onMainThread([location](QBZTSearchProgressDelegate& d) { d.setLocationName(location); });
}

// ---- Records ----------------------------------------------------------------

std::unique_ptr<TreeToCheck> QBZTSearchController::newTreeToCheck()
{
    return std::unique_ptr<TreeToCheck>(new (std::nothrow) TreeToCheck);
}

void QBZTSearchController::initializeItemInfo(SearchItemInfo& item)
{
    item.setOriginalName(QString());
    item.setExtension(QString());
    item.setSongInfo(nullptr);
    item.setAppSuppInfo(nullptr);
    item.setExifInfo(nullptr);
    item.setComparisonName(QVariant());
}

void QBZTSearchController::releaseUnusedMemoryItem(SearchItemInfo& item)
{
    item.setOriginalName(QString());
    item.setComparisonName(QVariant());
    item.setExtension(QString());
    item.setSongInfo(nullptr);
    if (item.appSuppInfo()) {
        // For a Mail item this drops our share of the mail-information
        // dictionary; a receiver that took its own share keeps it.
        item.appSuppInfo()->itemID = QVariant();
        item.setAppSuppInfo(nullptr);
    }
    // The record is taken out of the item, freed, and the null answer stored back, so the item
    // keeps no pointer to freed data.
    item.setExifInfo(releaseExifData(item.takeExifInfo()));
    // A digest that never reached a node's cache goes with its item.
    item.setImageDigest(nullptr);
    item.setBlockSums(nullptr);
}

std::unique_ptr<ExifInfo> QBZTSearchController::releaseExifData(std::unique_ptr<ExifInfo> exif)
{
    exif.reset();
    return nullptr;
}

void QBZTSearchController::releaseSingleNode(std::unique_ptr<TreeToCheck> node)
{
    if (!node)
        return;
    releaseUnusedMemoryItem(node->item);
    node.reset();
}

void QBZTSearchController::releaseCRCsMemory(CacheSlot& cache)
{
    cache.reset();
}

void QBZTSearchController::freeUnusedTreeNodes(std::unique_ptr<TreeToCheck> root)
{
    // The callback receives each node as its owner, so it can move it into the result list or let
    // it be freed when the callback returns.
    takeTreeApartPostOrder(std::move(root), [this](std::unique_ptr<TreeToCheck> node) {
        // Cached content sums served the comparison only, so they go before the node is passed on
        // as a result.
        releaseCRCsMemory(node->crcCache);
        // For same items the grouped nodes are results, for unique items those left without a
        // group. With neither flag set no node is a result.
        const bool isResult = node->inGroup ? isSameSearch : (isUniqueSearch && !isSameSearch);
        if (isResult)
            processFoundItem(std::move(node));
        else
            releaseUnusedMemoryItem(node->item);
    });
}

void QBZTSearchController::freeUnusedInfoCStyle()
{
    while (!itemInfoCStyle.empty()) {
        releaseUnusedMemoryItem(itemInfoCStyle.front());
        itemInfoCStyle.pop_front();
    }
}

void QBZTSearchController::freeFolderContentArray()
{
    while (!folderContentArray.empty()) {
        // Taken out of the queue before anything is done with it, so processFoundItem() can become
        // its owner.
        std::unique_ptr<TreeToCheck> node = std::move(folderContentArray.front());
        folderContentArray.pop_front();
        if (!node)
            continue;
        releaseCRCsMemory(node->crcCache);
        // Only membership of a group counts here; unlike in freeUnusedTreeNodes(), a unique search
        // adds no ungrouped nodes.
        if (node->inGroup) {
            processFoundItem(std::move(node));
        } else {
            releaseUnusedMemoryItem(node->item);
        }
    }
}

void QBZTSearchController::freeContaindeFolderMemory()
{
    while (!folderContentfound.empty()) {
        ItemsToManageEntry& e = folderContentfound.front();
        e.object = QVariant();
        e.ancestors.clear();
        folderContentfound.pop_front();
    }
}

void QBZTSearchController::freeAppRefsTreeNodes(std::unique_ptr<FSRefTree> root)
{
    dismantleTree(root);
}

void QBZTSearchController::freeUnusedFSCArray()
{
    fsCArray.clear();
}

void QBZTSearchController::releaseUnusedPrefsMemory()
{
    while (!applsForUnusedPrefs.empty()) {
        releaseUnusedMemoryItem(applsForUnusedPrefs.back());
        applsForUnusedPrefs.pop_back();
    }
}

bool QBZTSearchController::setcStyleArray(SearchResultList list)
{
    QMutexLocker lock(&progressLock);
    // Refusing here keeps results already gathered from being lost; an empty list may be replaced.
    if (cStyleArray && !cStyleArray->empty())
        return false;
    cStyleArray = std::move(list);
    return true;
}

void QBZTSearchController::processFoundItem(std::unique_ptr<TreeToCheck> node)
{
    if (!node)
        return;
    // The node is passed by reference and may have been moved away, so it must not be touched
    // after a true answer. The call is made before progressLock is taken here.
    if (routeFoundItem(node))
        return;
    QMutexLocker lock(&progressLock);
    // The list is made at the first result, so a null list means that none was found. New nodes go
    // to the front, which leaves the latest one first.
    if (!cStyleArray)
        cStyleArray = std::make_shared<ArrayCStyle>();
    cStyleArray->push_front(std::move(node));
}

// ---- End of display -----------------------------------------------------------

void QBZTSearchController::displayingFoundItemsDidTerminate(const Notification&)
{
    // Set before the signal: a waiter that connects too late to get the signal then finds the
    // flag.
    displayingFoundItemsDidTerminate_ = true;
    emit displayingFinished();
}

void QBZTSearchController::waitUntilDisplayingFoundItemsDidTerminate()
{
    // The controller observes the notification from its creation on, so a
    // receiver that finished before this wait began is not missed.
    QEventLoop loop;
    // Connected before the flag is tested, so an end that falls between the two steps is still
    // noticed. The connection is queued because a direct quit() arriving before exec() would have
    // no effect; the queued one is delivered once the loop runs.
    connect(this, &QBZTSearchController::displayingFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (displayingFoundItemsDidTerminate_)
        return;
    loop.exec();
}

} // namespace ferrow
