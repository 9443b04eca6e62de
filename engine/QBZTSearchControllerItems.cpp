// The facts of one item met by the search, its comparison name and its first
// test.
#include "engine/QBZTSearchController.h"

#include "engine/CriteriaReading.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFolderSize.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <chrono>

#include <unistd.h>

namespace ferrow {

namespace {

// Extension of a name: the text after its last dot, when that dot is neither
// the first nor the last character.
qsizetype extensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return -1;
    return dot;
}

} // namespace

QBFilesUtilities& QBZTSearchController::fileUtilities()
{
    const int slot = currentWalkSlot();
    if (slot == 1)
        return t1FileCntrl;
    if (slot == 2)
        return t2FileCntrl;
    return QBFilesUtilities::sharedControl();
}

bool QBZTSearchController::setCurrVariables(SearchItemInfo* item, const SearchCatalogEntry& catInfo, qint16 label)
{
    // 1.
    item->isMail = false;
    item->dataSize = 0;
    item->setRsrcSize(0);
    item->setOriginalName(QString());
    item->setExtension(QString());
    item->setSongInfo(nullptr);
    item->setAppSuppInfo(nullptr);
    item->setExifInfo(nullptr);
    item->setComparisonName(QVariant());
    item->setImageDigest(nullptr);
    item->isImageContent = false;
    item->readableAsWalked = false;
    if (item->ref.isNull())
        item->ref = catInfo.ref;

    // 2. Finder information and permissions.
    const FinderInfo& fi = catInfo.finderInfo;
    SearchFileInfo finder;
    finder.fileType = fi.fileType();
    finder.fileCreator = fi.fileCreator();
    finder.finderFlags = fi.finderFlags();
    item->setFileInfo(finder);
    item->permissions = SearchPermissionInfo();
    item->permissions.userID = catInfo.st.stx_uid;
    item->permissions.groupID = catInfo.st.stx_gid;
    item->permissions.mode = quint16(catInfo.st.stx_mode & 07777);

    // 3. Dates, as local classic seconds.
    thread_local QBLocalTimeCache localTime;
    item->modDate = localTime.classicSecondsFromUnix(catInfo.modSeconds());
    item->createDate = localTime.classicSecondsFromUnix(catInfo.createSeconds());

    // 4.
    item->isLocked = catInfo.isLocked();
    item->ferrowLabel = label;
    item->setItemCount(0);
    item->isApplication = false;
    item->isFolder = catInfo.isFolder();
    // What the walk saw, for the comparisons that open the item later.
    item->walked.kind = quint32(catInfo.st.stx_mode & S_IFMT);
    item->walked.size = catInfo.st.stx_size;
    item->walked.hasTime = catInfo.st.stx_mask & STATX_MTIME;
    item->walked.attributesUnread = catInfo.attributesUnread;
    item->walked.mtimeNs = qint64(catInfo.st.stx_mtime.tv_sec) * 1000000000 + catInfo.st.stx_mtime.tv_nsec;
    item->walked.hasChangeTime = catInfo.st.stx_mask & STATX_CTIME;
    item->walked.ctimeNs = qint64(catInfo.st.stx_ctime.tv_sec) * 1000000000 + catInfo.st.stx_ctime.tv_nsec;

    // 5. A file (a symbolic link is one, of its own size).
    if (!item->isFolder) {
        item->readableAsWalked =
            S_ISREG(catInfo.st.stx_mode) && catInfo.withoutAttributes && modeLetsSearcherRead(catInfo.st);
        item->isPackage = false;
        item->dataSize = catInfo.st.stx_size;
        item->setRsrcSize(catInfo.rsrcSize);
        return true;
    }
    // 6. A folder.
    item->isPackage = item->fileInfo().finderFlags & kHasBundle;
    if (!item->isPackage) {
        bool isApp = false;
        // The facts the walk read of this very folder answer without reading
        // it again.
        if (item->ref.path() == catInfo.ref.path)
            item->isPackage = QBFilesUtilities::folderPathIsPackage(item->ref.path(), fi.finderFlags(), &isApp);
        else
            item->isPackage = fileUtilities().itemRefIsPackage(item->ref, &isApp);
        item->isApplication = item->isPackage && isApp;
    }
    return setCurrPackagesVariables(item);
}

void QBZTSearchController::readSearcherIdentity()
{
    searcher_ = SearcherIdentity();
    searcher_.uid = ::geteuid();
    searcher_.groups.push_back(::getegid());
    const int n = ::getgroups(0, nullptr);
    if (n < 0)
        return;
    std::vector<gid_t> more(std::size_t(n) + 1);
    const int got = ::getgroups(int(more.size()), more.data());
    if (got < 0)
        return;
    searcher_.groups.insert(searcher_.groups.end(), more.begin(), more.begin() + got);
    searcher_.known = true;
}

bool QBZTSearchController::modeLetsSearcherRead(const struct statx& st) const
{
    // Only a plain yes counts: every other case is left to the system.
    if (!searcher_.known)
        return false;
    if (st.stx_uid == searcher_.uid)
        return st.stx_mode & S_IRUSR;
    if (std::find(searcher_.groups.begin(), searcher_.groups.end(), gid_t(st.stx_gid)) != searcher_.groups.end())
        return st.stx_mode & S_IRGRP;
    return st.stx_mode & S_IROTH;
}

bool QBZTSearchController::setCurrPackagesVariables(SearchItemInfo* item)
{
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return true;
    // 1.
    if (!item->isPackage && !c->isFolderCompareContent())
        return true;
    // 2.
    if (c->isSongTags())
        return false;
    bool answer = true;
    const bool skipsAFork = (c->isSkipData() && c->skipDataValue() == 0)
                            || (c->isSkipResource() && c->skipResourceValue() == 0);
    if (c->isCompareContent() && skipsAFork) {
        // 3. Only whether it holds anything counts.
        answer = !checkForEmptyFolder(item->ref);
    } else {
        // 4. Measured when a size counts.
        const bool measure = ((c->isSize() || c->isEmptyFile()) && !c->isCompareContent())
                             || (c->isSkipData() && c->skipDataValue() != 0)
                             || (c->isSkipResource() && c->skipResourceValue() != 0) || c->isFolderCompareContent();
        if (measure) {
            ItemCountInfo counts;
            const ItemSizeInfo sizes = QBFolderSize::iterateFolderForSize(
                item->ref, [this] { return wasStopped(); }, &counts, true);
            item->dataSize = sizes.dataForkBytes;
            item->setRsrcSize(sizes.resourceForkBytes);
            item->setItemCount(qint32(counts.folders + counts.files));
        }
    }
    // 5. Type and creator matter only to a few criteria. Packages here carry
    // no type and creator beyond their Finder information, which stays.
    if (!c->isType() && !c->isKind() && !c->isCreator() && !c->isOrphanFile() && !c->isCompressedFile()
        && !c->isUnusedPrefsFile()) {
        SearchFileInfo finder = item->fileInfo();
        finder.fileType = 0;
        finder.fileCreator = 0;
        item->setFileInfo(finder);
    }
    return answer;
}

bool QBZTSearchController::nameForSearch(const QString& name, SearchItemInfo* item)
{
    // 1.
    if (name.isEmpty())
        return false;
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return true;
    // 2.
    if ((!c->extensionNedeed() && !c->isName()) || !item->comparisonName().isNull())
        return true;
    // 3.
    const QString working = c->isExcludeExpression() ? stringExpression(name) : name;
    // 4. In the one Unicode form of the criterion's text, so that a name
    // test or a comparison of names does not depend on the form the name's
    // bytes were written in.
    const qsizetype dot = extensionDot(working);
    if (c->noExtensionCompare() && dot > 0)
        item->setComparisonName(criteriaNormalizeName(working.left(dot)));
    else
        item->setComparisonName(criteriaNormalizeName(working));
    // 5.
    if (c->extensionNedeed()) {
        const QString ext = dot > 0 ? working.mid(dot + 1) : QString();
        if (!ext.isEmpty()) {
            item->setExtension(ext);
        } else {
            item->setExtension(QString());
            if (c->releaseItemNedeed()) {
                item->setComparisonName(QVariant());
                return false;
            }
        }
    }
    // 6.
    return !item->comparisonName().isNull();
}

QString QBZTSearchController::stringExpression(const QString& name) const
{
    // 1.
    const qsizetype dot = extensionDot(name);
    QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot + 1) : QString();
    const qsizetype L = base.size();
    const QBZTSearchCriteria* c = criteria();
    const QStringList separators = c ? c->separators() : QStringList();
    const QStringList differences = c ? c->differences() : QStringList();
    auto isDifference = [&](QChar ch) {
        for (const QString& d : differences)
            if (!d.isEmpty() && d.at(0) == ch)
                return true;
        return false;
    };

    bool cut = false;
    qsizetype P = -1;
    if (!separators.isEmpty()) {
        // 2. The last separator of the base.
        for (const QString& s : separators) {
            if (s.isEmpty())
                continue;
            P = std::max(P, base.lastIndexOf(s.at(0)));
        }
        // 3. Cut exactly when the character after it is a difference
        // character (and the tail is not empty).
        if (P >= 0 && P + 1 < L && isDifference(base.at(P + 1)))
            cut = true;
    } else if (L > 0) {
        P = L - 1;
        cut = isDifference(base.at(L - 1));
    }
    // 4.
    if (cut)
        base = base.left(P);
    // 5.
    if (base.isEmpty())
        base = dot > 0 ? name.left(dot) : name;
    return ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
}

void QBZTSearchController::processFolderItem(SearchItemInfo item)
{
    const QBZTSearchCriteria* c = criteria();
    if (c && c->excludeFolder()) {
        releaseUnusedMemoryItem(item);
        return;
    }
    performTestOneForItem(std::move(item));
}

void QBZTSearchController::processFileItem(SearchItemInfo item)
{
    const QBZTSearchCriteria* c = criteria();
    if ((c && (c->isFolderEmpty() || c->isFolderNotEmpty())) || leavesOutSpecialFile(item)) {
        releaseUnusedMemoryItem(item);
        return;
    }
    performTestOneForItem(std::move(item));
}

void QBZTSearchController::performTestOneForItem(SearchItemInfo item)
{
    const bool sameOrUnique = isSameSearch || isUniqueSearch;
    auto countToCheck = [this] {
        QMutexLocker lock(&progressLock);
        ++itemsToCheck;
        setItemsToCheckProgress(itemsToCheck);
    };
    // 1.
    if (!sameOrUnique)
        countToCheck();
    // 2-3. The first-pass filter (a link has no tags of its own to test).
    if (!linkTakesPart(item) || !checkForNoSameUniqueCriteria(&item)) {
        if (sameOrUnique)
            countToCheck();
        {
            QMutexLocker lock(&progressLock);
            ++checkedFilesCount;
            setItemsCheckedProgress(checkedFilesCount);
        }
        if (isUniqueSearch) {
            quint32 found = 0;
            {
                QMutexLocker lock(&progressLock);
                ++notDupesCount;
                itemsFoundCount = checkedFilesCount - notDupesCount;
                found = itemsFoundCount;
            }
            setItemsFoundProgress(found);
        }
        releaseUnusedMemoryItem(item);
        return;
    }
    // 4.1 The comparison name (when no criterion uses names, only whether
    // the item has one).
    const QBZTSearchCriteria* crit = criteria();
    const bool namesUnused = crit && !crit->extensionNedeed() && !crit->isName();
    if (namesUnused ? item.nameIsEmpty() : !nameForSearch(item.originalName(), &item)) {
        releaseUnusedMemoryItem(item);
        return;
    }
    // 4.2 Files of the excluded libraries.
    const QBZTSearchCriteria* c = criteria();
    if (c) {
        const bool gatheringDurations = c->isDuration() && timeAlreadyGot.load();
        const bool excludesLibraries = c->excludeiTunesItems() || c->excludeiPodItems() || c->excludeiPhotoItems()
                                       || c->excludeApertureItems() || c->excludeMailsItems();
        if (!gatheringDurations && excludesLibraries && appRefsTree
            && appItemAlreadyExists(appRefsTree.get(), item) == -2) {
            releaseUnusedMemoryItem(item);
            return;
        }
    }
    // Only what can be read as a file enters a tree ordered by content.
    if (!mayEnterContentTree(item)) {
        releaseUnusedMemoryItem(item);
        return;
    }
    // 4.3 The walk's share of the image digests: with a step of 3, three of
    // every four image items; the others are left to the comparison.
    if (item.isImageContent) {
        QMutexLocker lock(&progressLock);
        if (imageContentCount == imageContentStep) {
            imageContentCount = 0;
            item.setImageDigest(nullptr);
        } else {
            lock.unlock();
            computeImageDigestOnWalk(item);
            lock.relock();
            ++imageContentCount;
        }
    }
    // The walk's share of the block sums: in a duplicate search by content
    // alone, a file of one block is read here, on the walking thread, so
    // that the comparison orders it by its sum without opening it; a large
    // file with a partner of its size is read here as far as it may agree.
    if (walkReadsSmallFiles() && !item.isFolder && !item.isMail && !item.isImageContent && item.dataSize > 0) {
        if (item.dataSize <= QBCrc32::kBlockSize) {
            // Read by the listing, or opened in the folder being read when
            // the walk is reading it.
            const SearchCatalogEntry* walked = walkedEntryOf(item);
            if (walked && walked->hasBlockSum && walked->st.stx_size == item.dataSize)
                item.setBlockSums(QBCrc32::cacheOfOneBlock(walked->blockSum));
            else
                item.setBlockSums(QBCrc32::blockSumsOfSmallFile(item.ref, item.dataSize,
                                                                walked ? walked->folderFd : -1,
                                                                walked ? walked->rawName : nullptr));
        }
        else if (item.walked.size == item.dataSize)
            item.setBlockSums(sizePartners_.sumsFor(item.ref, item.walked));
    }
    // 4.4-4.5 A walking worker gathers its survivors and queues them
    // together (counted then); every other thread queues each at once.
    if (const int slot = currentWalkSlot(); slot != 0 && !item.isImageContent && walkWorkers_[slot - 1]) {
        std::vector<SearchItemInfo>& walked = walkWorkers_[slot - 1]->walked;
        walked.push_back(std::move(item));
        if (walked.size() >= std::min(kHandoverBatch, std::max<std::size_t>(firstPassQueueBound, 1)))
            handOverWalkedItems();
        return;
    }
    if (sameOrUnique)
        countToCheck();
    {
        QMutexLocker lock(&notificationLock);
        if (item.isImageContent)
            itemInfoCStyleForImages.push_front(std::move(item));
        else
            itemInfoCStyle.push_front(std::move(item));
    }
    notifySecondPass();
}

void QBZTSearchController::handOverWalkedItems()
{
    const int slot = currentWalkSlot();
    if (slot == 0 || !walkWorkers_[slot - 1])
        return;
    std::vector<SearchItemInfo>& walked = walkWorkers_[slot - 1]->walked;
    if (walked.empty())
        return;
    if (isSameSearch || isUniqueSearch) {
        QMutexLocker lock(&progressLock);
        itemsToCheck += quint32(walked.size());
        setItemsToCheckProgress(itemsToCheck);
    }
    waitForRoomInFirstPassQueue();
    {
        QMutexLocker lock(&notificationLock);
        for (SearchItemInfo& item : walked)
            itemInfoCStyle.push_front(std::move(item));
    }
    walked.clear();
    notifySecondPass();
}

void QBZTSearchController::waitForRoomInFirstPassQueue()
{
    if (currentWalkSlot() == 0)
        return;
    constexpr qint64 kIdle = 10'000'000;   // ns without an item taken
    for (;;) {
        const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        const qint64 taken = firstPassLastTaken.load(std::memory_order_relaxed);
        if (wasStopped() || taken == 0 || now - taken > kIdle)
            return;
        // News of room that comes after the length was read wakes the wait.
        quint64 generation;
        {
            std::lock_guard handover(handoverMutex);
            generation = roomGeneration;
        }
        {
            QMutexLocker lock(&notificationLock);
            if (itemInfoCStyle.size() < firstPassQueueBound)
                return;
        }
        std::unique_lock handover(handoverMutex);
        handoverRoom.wait_for(handover, std::chrono::nanoseconds(kIdle),
                              [&] { return roomGeneration != generation; });
    }
}

void QBZTSearchController::notifyRoomInFirstPassQueue()
{
    {
        std::lock_guard handover(handoverMutex);
        ++roomGeneration;
    }
    handoverRoom.notify_all();
}

void QBZTSearchController::notifySecondPass()
{
    {
        std::lock_guard handover(handoverMutex);
        handoverPending = true;
    }
    handoverReady.notify_one();
}

void QBZTSearchController::endQueryGathering()
{
    std::lock_guard lastTouch(queryEndMutex);
    {
        std::lock_guard handover(handoverMutex);
        queryisWorking = false;
        handoverPending = true;
    }
    handoverReady.notify_one();
    if (gatheringHook_)
        gatheringHook_(GatheringStep::Ended);
}

void QBZTSearchController::waitForHandover()
{
    std::unique_lock handover(handoverMutex);
    handoverReady.wait_for(handover, kHandoverPatience, [this] { return handoverPending; });
    handoverPending = false;
}

bool QBZTSearchController::comparesSizeAndContentOnly() const
{
    const QBZTSearchCriteria* c = criteria();
    if (!c || !c->isCompareContent() || !(c->isSameSize() || c->isUniqueSize()) || c->isFolderCompareContent())
        return false;
    // Every other step of the comparison chain is off.
    const bool otherStep = c->isSameName() || c->isUniqueName() || c->isSameModified() || c->isUniqueModified()
        || c->isSameCreated() || c->isUniqueCreated() || c->isSameType() || c->isUniqueType() || c->isSameCreator()
        || c->isUniqueCreator() || c->isSameYear() || c->isUniqueYear() || c->isSameExtension()
        || c->isUniqueExtension() || c->isSongNameSame() || c->isSongNameUnique() || c->isSameArtist()
        || c->isUniqueArtist() || c->isSameAlbum() || c->isUniqueAlbum() || c->isSameGenre() || c->isUniqueGenre()
        || c->isSameDuration() || c->isUniqueDuration() || c->isSameDateTaken() || c->isUniqueDateTaken()
        || c->isSameLocationTaken() || c->isUniqueLocationTaken() || c->isSamePixelsSize()
        || c->isUniquePixelsSize() || c->isSameCameraModel() || c->isUniqueCameraModel();
    return !otherStep;
}

bool QBZTSearchController::isRightApp(SearchItemInfo* item)
{
    // No Classic applications here: every item that can be read is a native
    // one.
    if (!item || item->ref.isNull() || FileRef::fromPath(item->ref.path()).isNull())
        return false;
    const QBZTSearchCriteria* c = criteria();
    return !(c && c->isClassicApp());
}

} // namespace ferrow
