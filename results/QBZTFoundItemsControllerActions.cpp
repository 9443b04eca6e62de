// What the found-items controller does around the actions of a result
// window: removal of items, location grouping, library notices and lists,
// and the collection of smart baskets with location priorities.
#include "QBZTFoundItemsController.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

namespace ferrow {

namespace {

QString L(const QString& key, const QString& table = QStringLiteral("Localizable"))
{
    return StringTable::localized(key, table);
}

// Reads a flag strictly: a missing key gives false, and so does a value of another type, so the
// text "true" reads as false while the integer 1 reads as true.
bool boolOf(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toBool();
    default:
        return false;
    }
}

QVariantMap mapOf(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// Works on the text alone: "/a/b" gives "/a", while "/a", "/" and a text without a slash give "/".
// A caller that climbs with it therefore reaches "/" in the end, which the loop in groupByLocation
// relies on to finish.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// ---- The dead-records panel -------------------------------------------------------------------
QMutex gDeadMutex;
// Guarded by gDeadMutex, because it can be set and read from different threads.
DeadRecordsPresenter gDeadPresenter;

// ---- The library-criteria slot (one for the application) --------------------------------------
// Collections whose criteria depend on a library's contents take turns on
// gLibraryTurn; the slot carries the panel's answer back.
std::mutex gLibraryTurn;
// Guards gSlot and gSlotFailed. It is separate from gLibraryTurn, which stays held for a whole
// question and answer, so the answering side can fill the slot while a collection is still
// waiting.
QMutex gSlotMutex;
QWaitCondition gSlotChanged;
// An absent value means no answer yet; an empty map is an answer like any other. The waiting
// collection takes the value out once it has read it.
std::optional<QVariantMap> gSlot;
bool gSlotFailed = false;
// Milliseconds, so two minutes by default. Atomic because the waiting loop reads it without
// holding gSlotMutex.
std::atomic<int> gAppSuppWaitLimitMs{120000};

// Answers false when there is no application object, so callers then behave as a worker thread
// would.
bool isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The library pairs of the "is in" and membership criteria.
struct LibraryPair {
    const char* isIn;
    const char* lib;
    // Tells whether the window's search covered this library; called on the controller through the
    // member pointer.
    bool (QBZTFoundItemsController::*searched)() const;
};
// collectWithCriteria walks this table twice, once for the isIn keys and once for the lib keys, so
// a library added here takes part in both tests.
const LibraryPair kLibraries[] = {
    {"isiTunesIsIn", "isiTunesLib", &QBZTFoundItemsController::isiTunes},
    {"isiPodIsIn", "isiPodLib", &QBZTFoundItemsController::isiPod},
    {"isiPhotoIsIn", "isiPhotoLib", &QBZTFoundItemsController::isiPhoto},
    {"isApertureIsIn", "isApertureLib", &QBZTFoundItemsController::isAperture},
    {"isMailIsIn", "isMailLib", &QBZTFoundItemsController::isMail},
};

} // namespace

void SetDeadRecordsPresenter(DeadRecordsPresenter presenter)
{
    QMutexLocker lock(&gDeadMutex);
    gDeadPresenter = std::move(presenter);
}

// ---- 1. Removing items from the window ---------------------------------------------------------

bool QBZTFoundItemsController::removeFromList(const FoundItemList& list, bool isTrashed)
{
    // The counters and the abort flag start afresh for each removal; an abort requested before
    // this call has no effect on it.
    alreadyRemoved_ = 0;
    toRemoveCount_ = qint32(list.size());
    jobIsAborted_ = false;
    QVariantMap mails;
    QString iPhotoIds, iTunesIds, iPodIds;
    bool hasiPhoto = false, hasiTunes = false, hasiPod = false;
    for (const FoundItemPtr& item : list) {
        if (!item)
            continue;
        // The baskets are told before the item is flagged as removed, while it still carries its
        // label and its list of baskets.
        if (basketCntrl_) {
            for (QObject* basket : item->baskets())
                basketCntrl_->removeFoundItemFromBasket(basket, item, isTrashed);
            basketCntrl_->itemWillRemoveFromAllBasket(item, isTrashed);
            basketCntrl_->itemWillRemoveFromLabelBasket(item, item->ferrowLabel(), isTrashed);
        }
        // A group number of -1 marks an item that already left the window, so it is not remembered
        // a second time. This has to come before the removal flag is set below, and the path is
        // stored now because it is the key for a later return from the Trash.
        if (isTrashed && item->groupCount() != -1) {
            QMutexLocker lock(&notificationLock_);
            trashedAway_.emplace_back(item->foundPath(), item);
        }
        item->itemWillRemoveWithFlag();
        isChanged_ = true;
        ++alreadyRemoved_;
        // Library notices are needed after a trash only. The ids are gathered here and sent after
        // the loop, so a library gets one notice for all its items instead of one per item.
        if (isTrashed) {
            if (item->isMailItem()) {
                const QVariantMap m = item->mailDict();
                const QString account = m.value(QStringLiteral("accountName")).toString();
                const QString mailbox = m.value(QStringLiteral("mailboxName")).toString();
                const QString id = m.value(QStringLiteral("mailId")).toString();
                // The map is nested as account, mailbox, entry. QVariant hands out copies of the
                // inner maps, so the changed entry has to be inserted back level by level or the
                // new id would be lost.
                QVariantMap boxes = mails.value(account).toMap();
                QVariantMap entry = boxes.value(mailbox).toMap();
                const QString before = entry.value(QStringLiteral("mails")).toString();
                // Mail ids are joined without a trailing newline: ids 12 and 15 of one mailbox
                // become "12\n15". The photo and song lists below end every id with a newline
                // instead.
                entry.insert(QStringLiteral("mails"), entry.contains(QStringLiteral("mails"))
                                                          ? before + QStringLiteral("\n%1").arg(id)
                                                          : id);
                boxes.insert(mailbox, entry);
                mails.insert(account, boxes);
            } else if (item->isPhotoItem()) {
                hasiPhoto = true;
                iPhotoIds += item->trackID().toString() + QLatin1Char('\n');
            } else if (item->isSyncSong()) {
                if (item->isiTunesTrackID()) {
                    hasiTunes = true;
                    iTunesIds += item->trackID().toString() + QLatin1Char('\n');
                } else {
                    hasiPod = true;
                    iPodIds += item->trackID().toString() + QLatin1Char('\n');
                }
            }
        }
        // Tested after an item is completely handled, so an abort leaves no item half removed.
        // Items handled so far stay removed, and the steps after the loop still run for them.
        if (jobIsAborted_.load())
            break;
    }
    // A closing window has no list left to refresh, so the function ends here, before the display
    // steps and the library notices.
    if (windowWillClose_.load())
        return false;
    // Waits for the main thread, so the selection is gone before the list under it is replaced.
    callDelegate([](QBZTFoundItemsDelegate& d) { d.deselectAll(); }, true);
    // Before the list is shown again: the baskets hold what they select now.
    refreshBasketsAfterJob(false);
    displayCurrentList(basketCntrl_ ? basketCntrl_->currSelected() : 0);
    callDelegate([](QBZTFoundItemsDelegate& d) { d.updateList(); }, true);
    if (hasiTunes || hasiPod || hasiPhoto) {
        const QString name = (hasiTunes || hasiPod) ? L(QStringLiteral("iTunes")) : L(QStringLiteral("iPhoto"));
        // The alert is posted without waiting and may run after the controller is gone; the
        // guarded pointer turns it into nothing in that case.
        QPointer<QBZTFoundItemsController> self(this);
        onMainThread([self, name] { if (self) self->showSuppportAppsAlert(name); }, false);
    }
    // Only the iPhoto notice sets the answer. Failures of Mail, iTunes and the iPod are logged and
    // leave it unchanged, and without trashed iPhoto items it stays false.
    bool answer = false;
    QBZTApplescript script;
    if (!mails.isEmpty() && !script.notifyMailDeletion(mails))
        qWarning("the Mail library was not told of the deletion: %s", qUtf8Printable(script.lastError()));
    if (hasiPhoto)
        answer = script.notifyiPhotoDeletion(iPhotoIds);
    if (hasiTunes && !script.notifyDeletion(iTunesIds, true))
        qWarning("iTunes was not told of the deletion: %s", qUtf8Printable(script.lastError()));
    if (hasiPod && !script.notifyDeletion(iPodIds, false))
        qWarning("the iPod was not told of the deletion: %s", qUtf8Printable(script.lastError()));
    {
        QPointer<QBZTFoundItemsController> self(this);
        onMainThread([self] { if (self) self->recountAllItemsBasket(); }, false);
    }
    if (basketCntrl_) {
        QBZTBasketColumn* column = basketCntrl_;
        QPointer<QObject> alive = basketColumnObject_;
        // The column's life is watched through its companion object. When such an object exists at
        // this moment, the posted call runs only if it still exists by then; when there is none,
        // nothing can be checked and the call runs regardless.
        const bool guarded = !alive.isNull();
        onMainThread([column, alive, guarded] { if (!guarded || alive) column->updateAllNeededBaskets(); }, false);
    }
    return answer;
}

void QBZTFoundItemsController::showSuppportAppsAlert(const QString& libraryName)
{
    QBZTErrorDelegate::sharedControl().showInformationalPanelWithView(
        QStringLiteral("Do_Not_Close_App"), QStringLiteral("Do_Not_Close_App_Mess"),
        {libraryName, libraryName, libraryName}, QStringLiteral("Show Application Support Mess"));
}

// ---- 2. Aperture images ---------------------------------------------------------------------------

QString QBZTFoundItemsController::apertureKeyword(bool trash, bool masters)
{
    // Both flags together choose one of four keys: trash with masters off gives
    // "Duplicate_Version_to_trash", a move with masters on gives "Duplicate_Master_to_move".
    const char* key = trash ? (masters ? "Duplicate_Master_to_trash" : "Duplicate_Version_to_trash")
                            : (masters ? "Duplicate_Master_to_move" : "Duplicate_Version_to_move");
    return L(QString::fromLatin1(key), QStringLiteral("Aperture"));
}

bool QBZTFoundItemsController::markApertureItems(const FoundItemList& list, bool trash, bool* masterImage,
                                                 QString* keyword)
{
    // Both outputs are filled before anything can fail, so the caller can name the keyword in a
    // message even when the answer is false.
    if (masterImage)
        *masterImage = isMasterImages_;
    const QString word = apertureKeyword(trash, isMasterImages_);
    if (keyword)
        *keyword = word;
    jobIsAborted_ = false;
    QString ids;
    for (const FoundItemPtr& item : list) {
        // The ids are sent in a single script call after the loop, so an abort at this point
        // leaves every image untagged and the window unchanged.
        if (jobIsAborted_.load())
            return false;
        ids += item->trackID().toString() + QLatin1Char('\n');
    }
    QBZTApplescript script;
    const bool ok = script.markApertureItems(ids, word);
    // Passed as not trashed: the images are tagged, not deleted, so they are not remembered for a
    // return from the Trash and no library notice is sent. The items leave the window only after
    // the script succeeded.
    if (ok)
        removeFromList(list, false);
    return ok;
}

// ---- 3. Items that do not lie inside another given folder -----------------------------------------

FoundItemList QBZTFoundItemsController::groupItemsByLocation(const FoundItemList& list,
                                                             QBZTProgressDelegate* delegate)
{
    // The exchange lets just the first call on this controller walk the window's items. The
    // results of path() are dropped; the call is made for its effect on the item.
    if (!allPathsAreGot_.exchange(true))
        for (const FoundItemPtr& item : allItems())
            item->path();
    return groupByLocation(list, delegate);
}

// Works in two passes. The first records, for every item still on disk, the inode numbers of the
// folders above it; the second flags each item whose chain holds the inode of a given plain
// folder. Given the folder "/a", then "/a/b" and "/c/d" on one volume, "/a/b" is flagged and the
// answer is "/c/d", "/a". Comparing inodes instead of path texts makes differently spelled paths
// to one folder match.
FoundItemList QBZTFoundItemsController::groupByLocation(const FoundItemList& list, QBZTProgressDelegate* delegate)
{
    const auto progressText = [delegate](const QString& key) {
        if (delegate)
            delegate->updateFieldInfoWithString(QStringLiteral("%1 %2").arg(delegate->infoFld(), L(key)));
    };
    // Without a delegate the walk cannot be stopped.
    const auto stopped = [delegate] { return delegate && delegate->wasStopped(); };
    progressText(QStringLiteral("gathering data"));

    struct Record {
        // An inode number is unique within one device only, so it is compared together with this.
        dev_t dev;
        ino_t ino;
        FoundItemPtr item;
        bool flagged = false;
        bool plainFolder = false;
        std::vector<ino_t> chain; // the folders above the item, up to its volume's mount point
    };
    std::vector<Record> records;
    records.reserve(list.size());
    int count = 0;
    int folders = 0;
    for (const FoundItemPtr& item : list) {
        // Stopping here keeps the records made so far; the items not yet reached are missing from
        // the answer.
        if (stopped())
            break;
        if (delegate)
            delegate->setAlreadyCheckedCount(++count);
        const QString p = item->foundPath();
        struct stat st {};
        // lstat looks at a symbolic link itself, not at its target, so a link whose target is gone
        // still counts as present.
        if (p.isEmpty() || ::lstat(SystemPath(p).c_str(), &st) != 0)
            continue; // no longer there
        Record r{st.st_dev, st.st_ino, item};
        // Both tests are needed: the first rules out a link to a folder, which holds nothing
        // itself, and the second folders that the item does not regard as plain.
        r.plainFolder = S_ISDIR(st.st_mode) && item->isPlainFolder();
        QString folder = p;
        // For "/a/b/c" on the root volume the chain becomes the inodes of "/a/b", "/a" and "/".
        // For an item on another volume it ends with that volume's mount point.
        while (folder != QLatin1String("/")) {
            folder = parentOf(folder);
            struct stat fs {};
            if (::lstat(SystemPath(folder).c_str(), &fs) != 0) {
                qWarning("groupItemsByLocation->FSGetCatalogInfo error: %ld", long(-errno));
                // An incomplete chain is discarded. The item stays in the records but can no
                // longer be found inside a folder, so it remains in the answer.
                r.chain.clear();
                break;
            }
            if (fs.st_dev != st.st_dev)
                break; // above the mount point of the item's volume
            r.chain.push_back(fs.st_ino);
        }
        if (r.plainFolder)
            ++folders;
        records.push_back(std::move(r));
    }
    if (!records.empty())
        progressText(QStringLiteral("comparing"));
    // The second pass compares each folder with all records, so it is skipped when no plain folder
    // was given.
    if (folders > 0) {
        if (delegate)
            delegate->setAlreadyCheckedCount(0);
        int n = 0;
        for (auto f = records.rbegin(); f != records.rend(); ++f) {
            if (delegate)
                delegate->setAlreadyCheckedCount(++n);
            // Stopping here keeps the flags set so far; items not yet compared count as lying
            // outside the given folders.
            if (stopped())
                break;
            if (!f->plainFolder)
                continue;
            for (Record& other : records) {
                // Skips what is already decided, what lies on another device and the folder
                // itself. A folder that is flagged still serves as f, which is harmless: whatever
                // lies inside it also lies inside the folder around it. A folder given twice is
                // not flagged by its own copy.
                if (other.flagged || other.dev != f->dev || other.ino == f->ino)
                    continue;
                if (std::find(other.chain.begin(), other.chain.end(), f->ino) != other.chain.end())
                    other.flagged = true;
            }
        }
    }
    FoundItemList out;
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        if (!r->flagged)
            out.push_back(r->item);
    return out;
}

int QBZTFoundItemsController::groupCountWithArray(const FoundItemList& list)
{
    // The set removes repeats: group numbers 3, 3, 5, 0 and -1 count as 2.
    std::set<qint32> groups;
    for (const FoundItemPtr& item : list)
        if (item && item->groupCount() > 0)
            groups.insert(item->groupCount());
    return int(groups.size());
}

// ---- Library lists ------------------------------------------------------------------------------------

std::optional<FoundItemList> QBZTFoundItemsController::libraryItems(
    const std::function<bool(const FoundItemPtr&)>& test) const
{
    // An empty window gives no value, while a window without matching items gives an empty list,
    // so callers can tell the two apart.
    const FoundItemList all = allItems();
    if (all.empty())
        return std::nullopt;
    FoundItemList out;
    for (const FoundItemPtr& item : all)
        if (test(item))
            out.push_back(item);
    // The comparison is case-sensitive, so "Zoo" comes before "apple". Items with equal names keep
    // the order they have in the window.
    std::stable_sort(out.begin(), out.end(),
                     [](const FoundItemPtr& a, const FoundItemPtr& b) { return a->name().compare(b->name()) < 0; });
    return out;
}

std::optional<FoundItemList> QBZTFoundItemsController::iTunesItems() const
{
    // iTunes and iPod songs are both sync songs; the kind of track id decides which of the two
    // lists takes the item, so no song is in both.
    return libraryItems([](const FoundItemPtr& i) { return i->isSyncSong() && i->isiTunesTrackID(); });
}

std::optional<FoundItemList> QBZTFoundItemsController::iPodItems() const
{
    return libraryItems([](const FoundItemPtr& i) { return i->isSyncSong() && !i->isiTunesTrackID(); });
}

std::optional<FoundItemList> QBZTFoundItemsController::iPhotoItems() const
{
    return libraryItems([](const FoundItemPtr& i) { return i->isPhotoItem(); });
}

std::optional<FoundItemList> QBZTFoundItemsController::apertureItems() const
{
    return libraryItems([](const FoundItemPtr& i) { return i->isApertureItem(); });
}

std::optional<FoundItemList> QBZTFoundItemsController::mailItems() const
{
    return libraryItems([](const FoundItemPtr& i) { return i->isMailItem(); });
}

// ---- 4. After loading --------------------------------------------------------------------------------

void QBZTFoundItemsController::createPlaylistWithName(const QString& name)
{
    QBZTApplescript script;
    // A photo search makes one album and ends here. Otherwise the songs are split by library,
    // since a playlist is made in one library at a time, and a library without songs is not
    // called.
    if (isiPhoto_) {
        QString ids;
        for (const FoundItemPtr& item : allItems())
            if (item->isPhotoItem())
                ids += item->trackID().toString() + QLatin1Char('\n');
        if (!script.createiPhotoAlbum(ids, name))
            qWarning("the iPhoto album was not made: %s", qUtf8Printable(script.lastError()));
        return;
    }
    QString iTunes, iPod;
    for (const FoundItemPtr& item : allItems()) {
        if (!item->isSyncSong())
            continue;
        (item->isiTunesTrackID() ? iTunes : iPod) += item->trackID().toString() + QLatin1Char('\n');
    }
    if (!iTunes.isEmpty() && !script.createPlaylist(iTunes, true, name))
        qWarning("the iTunes playlist was not made: %s", qUtf8Printable(script.lastError()));
    if (!iPod.isEmpty() && !script.createPlaylist(iPod, false, name))
        qWarning("the iPod playlist was not made: %s", qUtf8Printable(script.lastError()));
}

void QBZTFoundItemsController::showDeads(const QVariantList& deadRecords)
{
    // The presenter is copied under the lock and called after its release. The mutex is not
    // recursive, so a presenter that registers another one while it runs would otherwise block
    // itself.
    DeadRecordsPresenter presenter;
    {
        QMutexLocker lock(&gDeadMutex);
        presenter = gDeadPresenter;
    }
    const QVariantMap options{{QStringLiteral("isReportDeadRecords"), true}, {QStringLiteral("isiPhoto"), isiPhoto_}};
    if (presenter)
        presenter(deadRecords, options);
    else
        qInfo("%lld dead library records (no panel to show them)", qlonglong(deadRecords.size()));
}

void QBZTFoundItemsController::performLibraryActionsAfterLoading()
{
    if (isDeads_ && !deadItems_.isEmpty())
        showDeads(deadItems_);
    if (isPlaylist_)
        createPlaylistWithName(playlistName_);
}

// ---- Default baskets and the priority sort -------------------------------------------------------------

QVariantMap QBZTFoundItemsController::addDefaultBaskets()
{
    const QVariantList priorities = checkForPriority();
    if (basketCntrl_) {
        basketCntrl_->setIsPriority(isPriority_);
        if (isPriority_)
            basketCntrl_->setLocationPriorityInfo(priorities);
    }
    // Starts the count that collectWithCriteria raises and sortListForPriorityValue tests against
    // 2, so it is reset before the default baskets are made.
    if (isPriority_)
        basketTimes_ = 0;
    QVariantMap out = defaultBasketsMaker_ ? defaultBasketsMaker_(*this) : QVariantMap();
    // While the application quits, the baskets just made are dropped and the caller gets an empty
    // map.
    if (AppWillTerminate())
        return {};
    return out;
}

bool QBZTFoundItemsController::sortListForPriorityValue()
{
    // Sorts when exactly two smart baskets are collected and the first basket is showing, and no
    // more than once. If another basket is selected when the count reaches 2, the next collection
    // moves the count past 2 and the condition no longer holds.
    if (alreadySorted_ || basketTimes_.load() != 2 || !basketCntrl_ || basketCntrl_->currSelected() != 0)
        return false;
    const QBZTSortDescriptors descriptors{{QStringLiteral("DuplicateGroup"), true},
                                          {QStringLiteral("Check"), true},
                                          {QStringLiteral("Priority"), false},
                                          {QStringLiteral("FerrowLabel"), false},
                                          {QStringLiteral("Name"), true}};
    setCurrentSortDescriptors(descriptors);
    callDelegate([descriptors](QBZTFoundItemsDelegate& d) { d.setSortDescriptors(descriptors); }, true);
    alreadySorted_ = true;
    return true;
}

// ---- 5. Collecting a smart basket -------------------------------------------------------------------------

void QBZTFoundItemsController::setAppSuppWaitLimitMs(int ms)
{
    gAppSuppWaitLimitMs = ms;
}

void QBZTFoundItemsController::updateAppSuppDictCriteria(const QVariantMap& criteria)
{
    QMutexLocker lock(&gSlotMutex);
    // A newer answer replaces one that has not been taken yet.
    gSlot = criteria;
    gSlotChanged.wakeAll();
}

void QBZTFoundItemsController::appSuppCriteriaDidFail()
{
    QMutexLocker lock(&gSlotMutex);
    // Failure has its own flag because an absent gSlot already means that the answer is still
    // awaited.
    gSlotFailed = true;
    gSlotChanged.wakeAll();
}

// Asks the panel for the completed criteria and waits for its answer, its
// failure or the time limit. False: the basket gets nothing.
bool QBZTFoundItemsController::completeLibraryCriteria(QVariantMap& criteria, int index)
{
    // Held until the function returns. There is one slot for the whole application, so two
    // collections asking at once could take each other's answer.
    std::unique_lock turn(gLibraryTurn);
    {
        QMutexLocker lock(&gSlotMutex);
        // Clears what an earlier question left behind, such as an answer that came after its time
        // limit.
        gSlot.reset();
        gSlotFailed = false;
    }
    QBZTBasketColumn* column = basketCntrl_;
    QPointer<QBZTFoundItemsController> self(this);
    const QVariantMap asked = criteria;
    bool asking = true;
    if (isMainThread()) {
        // On the main thread a refusal is known at once and the waiting loop is skipped. From a
        // worker the question is only queued, so a refusal comes back later through the failure
        // flag.
        asking = column->criteriaAppSuppIsIn(asked, this);
    } else {
        // Not waited for: the panel answers on the main thread later.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, column, asked] {
                if (self && !column->criteriaAppSuppIsIn(asked, self))
                    self->appSuppCriteriaDidFail();
            },
            Qt::QueuedConnection);
    }
    // waitUntilGatherTerminated
    QElapsedTimer waited;
    waited.start();
    std::optional<QVariantMap> answer;
    bool failed = !asking;
    while (!failed) {
        {
            QMutexLocker lock(&gSlotMutex);
            // Tested before the failure flag, so an answer wins when both are set.
            if (gSlot) {
                answer = gSlot;
                gSlot.reset();
                break;
            }
            if (gSlotFailed)
                break;
            // Waiting releases gSlotMutex so that the answer can be stored. The limit of 50 ms
            // lets the loop notice an abort, the application's end or the time limit, none of
            // which wakes this condition.
            if (!isMainThread())
                gSlotChanged.wait(&gSlotMutex, 50);
        }
        // The answer arrives on the main thread, so waiting there must keep its events running.
        // This happens outside the lock above, because the answering methods take gSlotMutex
        // themselves and would block otherwise.
        if (isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (waited.elapsed() > gAppSuppWaitLimitMs.load() || jobIsAborted_.load() || AppWillTerminate()) {
            qWarning("the library criteria of basket %d were not answered", index);
            break;
        }
    }
    {
        QMutexLocker lock(&gSlotMutex);
        gSlot.reset();
        gSlotFailed = false;
    }
    if (!answer)
        return false;
    QVariantMap completed = *answer;
    // The description is meant for the basket's display, so it is taken out before the criteria
    // are checked and passed on to the search.
    if (completed.contains(QStringLiteral("descr"))) {
        column->setCriteriaDescription(completed.value(QStringLiteral("descr")).toString(), index);
        completed.remove(QStringLiteral("descr"));
    }
    criteria = completed;
    return column->criteriaIsValid(criteria);
}

std::optional<FoundItemList> QBZTFoundItemsController::collectWithCriteria(const FoundItemList& list, int index)
{
    // Step 1.
    if (basketCntrl_)
        basketCntrl_->jobDidStartForBaketAtIndex(index);
    // Step 2.
    const QVariantMap settings{{QStringLiteral("maxFerrowLabel"), int(currFerrowLabel_)},
                               {QStringLiteral("songsTagAleadyTaken"), songsTagAleadyTaken_.load()},
                               {QStringLiteral("isSameSearch"), isSameSearch_},
                               {QStringLiteral("isFolderCompareContent"), isFolderCompareContent_}};
    // Step 3.
    QVariantMap criteria = basketCntrl_ ? basketCntrl_->searchCriteriaAtIndex(index) : QVariantMap();
    // Steps 4 and 5.
    bool isInSearched = false;
    bool isInNotSearched = false;
    for (const LibraryPair& lib : kLibraries) {
        // Sorts the requested libraries into those this window searched and those it did not; both
        // flags can end up set.
        if (!boolOf(criteria, QString::fromLatin1(lib.isIn)))
            continue;
        ((this->*lib.searched)() ? isInSearched : isInNotSearched) = true;
    }
    bool nothing = false;
    if (isInSearched && basketCntrl_)
        nothing = !completeLibraryCriteria(criteria, index);
    // The search did not cover this library, so the criterion cannot be met: "isMailIsIn" in a
    // window without Mail items searched gives the basket nothing.
    if (isInNotSearched)
        nothing = true;
    // Step 6.
    if (!nothing) {
        // Membership criteria need a window with several locations and at least one named library
        // that was searched. With "isiPodLib" and "isiTunesLib" set, having searched iTunes is
        // enough; with a single location the basket gets nothing either way.
        bool anyLib = false, namedSearched = false;
        for (const LibraryPair& lib : kLibraries) {
            if (!boolOf(criteria, QString::fromLatin1(lib.lib)))
                continue;
            anyLib = true;
            if ((this->*lib.searched)())
                namedSearched = true;
        }
        if (anyLib && !(basketCntrl_ && basketCntrl_->isMulipleLocations() && namedSearched))
            nothing = true;
    }
    // Step 7.
    FoundItemList found;
    // Without a runner the list stays empty, but the function still answers with a list, which
    // differs from the no-value answer of a basket whose criteria cannot apply.
    if (!nothing && searchRunner_)
        found = searchRunner_(*this, settings, list, criteria);
    // Step 8.
    if (isPriority_) {
        const int which = mapOf(criteria, QStringLiteral("priorityGroupStruct")).value(QStringLiteral("whichItem")).toInt();
        // setUserFlag takes no value, so it is called just for items whose flag differs from the
        // wanted one. The wanted flag is set when whichItem is 1 and clear otherwise, also when
        // the criteria lack the priority structure.
        for (const FoundItemPtr& item : found)
            if (item->userFlag() != (which == 1))
                item->setUserFlag();
        // Counted even when the basket gets nothing, because the priority sort waits for the
        // number of finished collections, not of filled baskets.
        ++basketTimes_;
        QPointer<QBZTFoundItemsController> self(this);
        // Waits, so that the sort has looked at this count before the collecting thread can go on
        // to raise it again.
        onMainThread([self] { if (self) self->sortListForPriorityValue(); }, true);
    }
    if (nothing)
        return std::nullopt;
    // Step 9 (a basket collected again first forgets its former items).
    if (basketCntrl_)
        if (QObject* basket = basketCntrl_->basketAtIndex(index)) {
            // The basket is taken off the whole input first and then added to the found items
            // only; otherwise items that no longer match would keep it.
            for (const FoundItemPtr& item : list)
                item->removeBasket(basket);
            for (const FoundItemPtr& item : found)
                item->addBasket(basket);
        }
    // Step 10.
    return found;
}

} // namespace ferrow
