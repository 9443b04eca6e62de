// The second pass of a search: comparison trees and duplicate groups.
//
// Survivors of the first pass wait in two queues. The second pass takes them
// one by one: a plain matching search reports each at once; a duplicate or
// unique search inserts each into a binary tree ordered by the comparison
// chain, where an item equal to a node joins that node's group. The trees are
// height-balanced (AVL) whatever order the items arrive in, so an item meets
// at most about 1.44 log2(n) nodes; insertion walks down and back up
// without recursion.
#include "engine/QBZTSearchController.h"
#include "engine/ThreadPriority.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "foundation/QBDateUtilities.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

namespace ferrow {

namespace {

QString textOf(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

// ---- One turn ----------------------------------------------------------------

void QBZTSearchController::secondTestProcess()
{
    // 0. Only the thread that owns the trees runs the pass; a gathering
    // thread that waits here for a walking worker lets it run meanwhile.
    if (isGatheringOnlyThread()) {
        QThread::msleep(1);
        return;
    }
    // 1. The image thread, when image items wait and it does not run.
    bool imagesWaiting;
    {
        QMutexLocker lock(&notificationLock);
        imagesWaiting = !itemInfoCStyleForImages.empty();
    }
    if (imagesWaiting && !contentImagesIsWorking.load())
        startImageContentThreadIfNeeded();

    // 2. The folder-content phase, once the folders are all gathered.
    const QBZTSearchCriteria* c = criteria();
    if (c && c->isFolderCompareContent() && foldersAlreadyGathered.load() && checkTree)
        runFolderContentPhase();

    // 3. The ordinary queue.
    secondTestProcessWithArray(itemInfoCStyle);
}

void QBZTSearchController::secondTestProcessWithArray(ItemInfoArrayCStyle& queue)
{
    const QBZTSearchCriteria* c = criteria();
    const bool durationSearch = c && c->isDuration();
    // Items are taken from the head of the queue several at a time, under
    // one lock; those not compared when the loop ends go back to the head
    // in their order.
    constexpr std::size_t kTakenAtOnce = 64;
    std::vector<SearchItemInfo> taken;
    std::size_t next = 0;
    bool nameless = false;
    for (;;) {
        if (!durationSearch && wasStopped())
            break;
        if (next == taken.size()) {
            taken.clear();
            next = 0;
            QMutexLocker lock(&notificationLock);
            if (queue.empty())
                break;
            if (!queue.front().hasName()) {
                nameless = true;
                break;
            }
            // A record without a name is never taken: it stays at the head.
            while (taken.size() < kTakenAtOnce && !queue.empty() && queue.front().hasName()) {
                taken.push_back(std::move(queue.front()));
                queue.pop_front();
            }
            lock.unlock();
            if (&queue == &itemInfoCStyle)
                notifyRoomInFirstPassQueue();
        }
        if (&queue == &itemInfoCStyle)
            firstPassLastTaken.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count(),
                                     std::memory_order_relaxed);
        secondTestForItem(std::move(taken[next++]));

        // While the walk runs, give the search thread back as soon as a
        // walking worker is idle or has taken its queued folder, so that it
        // can hand it the next one.
        if (!mainCompleted && !isSearchSynchronize && walkerWantsFolder())
            break;
    }
    if (next < taken.size()) {
        QMutexLocker lock(&notificationLock);
        for (std::size_t i = taken.size(); i-- > next;)
            queue.push_front(std::move(taken[i]));
    }
    if (nameless) {
        engineBeep("a queued item has no name");
        return;
    }
    if (mainCompleted && !t1IsWorking && !t2IsWorking && c && c->isUnusedPrefsFile()) {
        // Only once every queued application has been collected: a worker
        // queues its last items before it marks itself idle.
        QMutexLocker lock(&notificationLock);
        if (itemInfoCStyle.empty())
            collectAppIsTerminated = true;
    }
}

void QBZTSearchController::secondTestForItem(SearchItemInfo item)
{
    const QBZTSearchCriteria* c = criteria();
    const bool folderContent = c && c->isFolderCompareContent();
    const bool folderContentPhase = folderContent && foldersAlreadyGathered.load();

    // 1. Counted as checked (folders of a content search are counted in the
    // content phase).
    if (!folderContent || folderContentPhase) {
        QMutexLocker lock(&progressLock);
        ++checkedFilesCount;
        if (QBZTSearchProgressDelegate* d = delegate())
            d->setCheckedCount(checkedFilesCount);
    }

    // 2. The applications of an unused-preferences search are collected.
    if ((criteria() && criteria()->isUnusedPrefsFile() && !collectAppIsTerminated.load())) {
        QMutexLocker lock(&progressLock);
        applsForUnusedPrefs.push_back(std::move(item));
        ++itemsFoundCount;
        if (QBZTSearchProgressDelegate* d = delegate())
            d->setFoundCount(itemsFoundCount);
        return;
    }

    // 3. A node for the item.
    std::unique_ptr<TreeToCheck> node = newTreeToCheck();
    if (!node) {
        qWarning("secondTestForItem: newNode not malloced");
        releaseUnusedMemoryItem(item);
        return;
    }
    node->item = std::move(item);
    if (node->item.blockSums() && !node->crcCache)
        node->crcCache = node->item.takeBlockSums();

    // 4. Duplicate or unique search.
    if (isSameSearch || isUniqueSearch) {
        if (folderContentPhase) {
            secondTestForFolderContent(std::move(node));
        } else if (isUniqueSearch && !isSameSearch && c && c->isOnlySameDuration() && !isOnlyDuration) {
            // A unique search by duration alone has nothing to compare before
            // the durations are known: every candidate is set aside at once.
            processFoundItem(std::move(node));
        } else if (node->item.isImageContent) {
            addNode(std::move(node), checkTreeForImages);
        } else {
            addNode(std::move(node), checkTree);
        }
        if (isUniqueSearch && !isSameSearch) {
            QMutexLocker lock(&progressLock);
            itemsFoundCount = checkedFilesCount - notDupesCount;
            if (QBZTSearchProgressDelegate* d = delegate())
                d->setFoundCount(itemsFoundCount);
        }
        return;
    }

    // 5. Matching search.
    if (!(c && c->isNestedEmptied())) {
        QMutexLocker lock(&progressLock);
        ++itemsFoundCount;
        if (QBZTSearchProgressDelegate* d = delegate())
            d->setFoundCount(itemsFoundCount);
    }
    processFoundItem(std::move(node));
}

// ---- Insertion ---------------------------------------------------------------

namespace {

int heightOf(const std::unique_ptr<TreeToCheck>& n)
{
    return n ? n->height : 0;
}

void updateHeight(TreeToCheck* n)
{
    n->height = qint8(1 + std::max(heightOf(n->left), heightOf(n->right)));
}

// The rotations keep the order of the tree (left subtree, node, right
// subtree) and move only links: every node stays where it is in memory.
void leftChildUp(std::unique_ptr<TreeToCheck>& slot)
{
    std::unique_ptr<TreeToCheck> x = std::move(slot);
    std::unique_ptr<TreeToCheck> y = std::move(x->left);
    x->left = std::move(y->right);
    updateHeight(x.get());
    y->right = std::move(x);
    updateHeight(y.get());
    slot = std::move(y);
}

void rightChildUp(std::unique_ptr<TreeToCheck>& slot)
{
    std::unique_ptr<TreeToCheck> x = std::move(slot);
    std::unique_ptr<TreeToCheck> y = std::move(x->right);
    x->right = std::move(y->left);
    updateHeight(x.get());
    y->left = std::move(x);
    updateHeight(y.get());
    slot = std::move(y);
}

// Restores the height balance (the two subtrees differ by one at most) of
// the subtree in slot, whose own subtrees are balanced.
void rebalance(std::unique_ptr<TreeToCheck>& slot)
{
    TreeToCheck* n = slot.get();
    const int balance = heightOf(n->left) - heightOf(n->right);
    if (balance > 1) {
        if (heightOf(n->left->left) < heightOf(n->left->right))
            rightChildUp(n->left);
        leftChildUp(slot);
    } else if (balance < -1) {
        if (heightOf(n->right->right) < heightOf(n->right->left))
            leftChildUp(n->right);
        rightChildUp(slot);
    } else {
        updateHeight(n);
    }
}

} // namespace

void QBZTSearchController::addNode(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root)
{
    if (!node)
        return;
    checkTreeOwnership(root);
    if (&root == &checkTree) {
        if (std::unique_ptr<TreeToCheck>* sized = sizeTreeFor(*node)) {
            // Two one-block files of one data size whose sums differ are
            // ordered by their sums, as the content step orders them.
            const QBZTSearchCriteria* c = criteria();
            const bool bySums = c->isCompareContent() && c->isDataContent() && !c->isResourceContent();
            insertIntoTree(std::move(node), *sized, bySums);
            return;
        }
    }
    insertIntoTree(std::move(node), root, false);
}

void QBZTSearchController::insertIntoTree(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root,
                                          bool bySums)
{
    const QBZTSearchCriteria* c = criteria();
    const bool folderContent = c && c->isFolderCompareContent();
    const bool nested = c && c->isNestedEmptied();
    // Before the durations are known, a search by duration alone puts every
    // candidate into one group, and so sets it aside.
    const bool oneGroup = isSameSearch && c && c->isOnlySameDuration() && !isOnlyDuration;
    node->height = 1;

    if (!root) {
        // An item that cannot be compared with anything stays out of the
        // tree, as it would at its first comparison, whatever the order in
        // which the items arrive.
        if (!folderContent && !oneGroup && cannotBeCompared(node.get())) {
            dropNode(std::move(node));
            return;
        }
        root = std::move(node);
        return;
    }

    // The slots from the root down to where the node goes, to rebalance on
    // the way back up.
    thread_local std::vector<std::unique_ptr<TreeToCheck>*> path;
    path.clear();
    std::unique_ptr<TreeToCheck>* slot = &root;
    while (*slot) {
        TreeToCheck* at = slot->get();
        treeComparisons.fetch_add(1, std::memory_order_relaxed);
        if (bySums && at->crcCache.holdsOneBlockSum() && node->crcCache.holdsOneBlockSum()
            && at->item.dataSize == node->item.dataSize
            && at->crcCache.oneBlockSum() != node->crcCache.oneBlockSum()) {
            path.push_back(slot);
            slot = node->crcCache.oneBlockSum() < at->crcCache.oneBlockSum() ? &at->right : &at->left;
            continue;
        }
        lastAnswerUnordered = false;
        qint16 r = compareForSameUnique(at, node.get());
        if (!folderContent) {
            if (r == 0 && nested)
                r = folderAlreadyExists(at, node.get());
            if (oneGroup && r != 0)
                r = 0;
            if (r == 0) {
                joinGroup(at, std::move(node));
                return;
            }
            if (r == -2) {
                dropNode(std::move(node));
                return;
            }
            if (r == 1 && lastAnswerUnordered) {
                addToUnorderedList(at, std::move(node));
                return;
            }
        }
        path.push_back(slot);
        slot = (r == 1) ? &at->left : &at->right;
    }
    *slot = std::move(node);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const qint8 before = (**it)->height;
        rebalance(**it);
        if ((**it)->height == before)
            break;
    }
}

bool QBZTSearchController::cannotBeCompared(TreeToCheck* node)
{
    // The chain of a record with itself answers "cannot compare" exactly
    // when the record lacks what an active step needs; contents are not read.
    sizeStepOnly = true;
    const qint16 r = compareForSameUnique(node, node);
    sizeStepOnly = false;
    return r == -2;
}

void QBZTSearchController::addToUnorderedList(TreeToCheck* first, std::unique_ptr<TreeToCheck> node)
{
    const QBZTSearchCriteria* c = criteria();
    const bool nested = c && c->isNestedEmptied();
    TreeToCheck* last = first;
    for (TreeToCheck* at = first->nextUnordered(); at; at = at->nextUnordered()) {
        lastAnswerUnordered = false;
        qint16 r = compareForSameUnique(at, node.get());
        treeComparisons.fetch_add(1, std::memory_order_relaxed);
        if (r == 0 && nested)
            r = folderAlreadyExists(at, node.get());
        if (r == 0) {
            joinGroup(at, std::move(node));
            return;
        }
        if (r == -2) {
            dropNode(std::move(node));
            return;
        }
        last = at;
    }
    last->setNextUnordered(std::move(node));
}

void QBZTSearchController::joinGroup(TreeToCheck* at, std::unique_ptr<TreeToCheck> node)
{
    const QBZTSearchCriteria* c = criteria();
    const bool nested = c && c->isNestedEmptied();
    const bool unique = isUniqueSearch && !isSameSearch;
    {
        QMutexLocker lock(&progressLock);
        if (!at->inGroup) {
            at->groupNumber = ++currGroupCount;
            at->inGroup = true;
            if (!unique) {
                try {
                    at->itemsInGroup = makeGroupCounter(1);
                } catch (const std::bad_alloc&) {
                    engineBeep("no memory for a group counter");
                }
                ++itemsFoundCount;
            } else {
                ++notDupesCount;
            }
        }
        if (unique) {
            ++notDupesCount;
        } else {
            if (!nested)
                ++itemsFoundCount;
            node->groupNumber = at->groupNumber;
            node->inGroup = true;
            if (at->itemsInGroup) {
                at->itemsInGroup->fetch_add(1);
                node->itemsInGroup = at->itemsInGroup;
            }
        }
        if (QBZTSearchProgressDelegate* d = delegate(); d && !unique)
            d->setFoundCount(itemsFoundCount);
    }
    releaseCRCsMemory(node->crcCache);
    if (unique) {
        releaseUnusedMemoryItem(node->item);
        node.reset();
    } else {
        node->height = 1;
        processFoundItem(std::move(node));
    }
}

void QBZTSearchController::dropNode(std::unique_ptr<TreeToCheck> node)
{
    releaseCRCsMemory(node->crcCache);
    releaseUnusedMemoryItem(node->item);
    node.reset();
    if (isUniqueSearch && !isSameSearch) {
        QMutexLocker lock(&progressLock);
        ++notDupesCount;
    }
}

// ---- Comparisons -------------------------------------------------------------

qint16 QBZTSearchController::compareForSameString(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return -2;
    const int r = QString::compare(b, a, Qt::CaseInsensitive);
    return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

qint16 QBZTSearchController::compareForSameNumber(quint64 a, quint64 b)
{
    return a == b ? 0 : (b < a ? -1 : 1);
}

qint16 QBZTSearchController::compareSameLocationTaken(double a, double b) const
{
    const double t = criteria() ? criteria()->locationTolerance() : 0.0;
    if (a == b || std::abs(b - a) < t)
        return 0;
    return b < a ? -1 : 1;
}

namespace {

// One comparison of the chain: the item in the tree (a), the new item (b),
// and whether a step before this one was on.
struct ChainPair {
    const QBZTSearchController& controller;
    const QBZTSearchCriteria& c;
    const SearchItemInfo& a;
    const SearchItemInfo& b;
    bool anyOn = false;
};

// A step's answer when its criterion is off: the chain goes on.
constexpr qint16 kStepOff = 2;

using ChainStep = qint16 (*)(const ChainPair&);

// Signed values widened with their sign.
quint64 number(qint64 v)
{
    return quint64(v);
}

// A date to the second, or its local calendar day where the criterion asks
// for whole days.
quint64 dateOf(qint64 secs, bool byDay)
{
    return quint64(byDay ? QBDateUtilities::sharedControl().convertDateOfCurrFile(secs) : secs);
}

qint16 compareStrings(const QString& a, const QString& b)
{
    return QBZTSearchController::compareForSameString(a, b);
}

qint16 compareNumbers(quint64 a, quint64 b)
{
    return QBZTSearchController::compareForSameNumber(a, b);
}

qint16 compareSongTexts(const ChainPair& p, QString SongInfo::*field)
{
    if (!p.a.songInfo() || !p.b.songInfo())
        return -2;
    return compareStrings((*p.a.songInfo()).*field, (*p.b.songInfo()).*field);
}

bool extensionStepOn(const QBZTSearchCriteria& c)
{
    return c.isSameExtension() || c.isUniqueExtension();
}

// 1. Name.
qint16 compareNames(const ChainPair& p)
{
    if (!p.c.isSameName() && !p.c.isUniqueName())
        return kStepOff;
    return compareStrings(textOf(p.a.comparisonName()), textOf(p.b.comparisonName()));
}

// 2. Modification date.
qint16 compareModificationDates(const ChainPair& p)
{
    if (!p.c.isSameModified() && !p.c.isUniqueModified())
        return kStepOff;
    const bool byDay = p.c.isSameModifiedDay();
    return compareNumbers(dateOf(p.a.modDate, byDay), dateOf(p.b.modDate, byDay));
}

// 3. Creation date.
qint16 compareCreationDates(const ChainPair& p)
{
    if (!p.c.isSameCreated() && !p.c.isUniqueCreated())
        return kStepOff;
    const bool byDay = p.c.isSameCreatedDay();
    return compareNumbers(dateOf(p.a.createDate, byDay), dateOf(p.b.createDate, byDay));
}

// 4. File type: a new item without a type is left to the extension step when
// that is on, else it cannot be compared.
qint16 compareTypes(const ChainPair& p)
{
    if (!p.c.isSameType() && !p.c.isUniqueType())
        return kStepOff;
    if (p.b.fileInfo().fileType == 0)
        return extensionStepOn(p.c) ? kStepOff : -2;
    return compareNumbers(p.a.fileInfo().fileType, p.b.fileInfo().fileType);
}

// 5. Creator.
qint16 compareCreators(const ChainPair& p)
{
    if (!p.c.isSameCreator() && !p.c.isUniqueCreator())
        return kStepOff;
    if (p.b.fileInfo().fileCreator == 0)
        return -2;
    return compareNumbers(p.a.fileInfo().fileCreator, p.b.fileInfo().fileCreator);
}

// 6. Year.
qint16 compareYears(const ChainPair& p)
{
    if (!p.c.isSameYear() && !p.c.isUniqueYear())
        return kStepOff;
    if (!p.a.songInfo() || !p.b.songInfo())
        return -2;
    return compareNumbers(number(songYearValue(p.a.songInfo()->year)), number(songYearValue(p.b.songInfo()->year)));
}

// 7. Extension.
qint16 compareExtensions(const ChainPair& p)
{
    if (!extensionStepOn(p.c))
        return kStepOff;
    return compareStrings(p.a.extension(), p.b.extension());
}

// 8 to 11. Song texts.
qint16 compareSongNames(const ChainPair& p)
{
    return p.c.isSongNameSame() || p.c.isSongNameUnique() ? compareSongTexts(p, &SongInfo::title) : kStepOff;
}

qint16 compareArtists(const ChainPair& p)
{
    return p.c.isSameArtist() || p.c.isUniqueArtist() ? compareSongTexts(p, &SongInfo::artist) : kStepOff;
}

qint16 compareAlbums(const ChainPair& p)
{
    return p.c.isSameAlbum() || p.c.isUniqueAlbum() ? compareSongTexts(p, &SongInfo::album) : kStepOff;
}

qint16 compareGenres(const ChainPair& p)
{
    return p.c.isSameGenre() || p.c.isUniqueGenre() ? compareSongTexts(p, &SongInfo::genre) : kStepOff;
}

// 12. Duration, with its tolerance, in the duration stage only.
qint16 compareDurations(const ChainPair& p)
{
    if (!p.controller.isOnlyDuration.load() || (!p.c.isSameDuration() && !p.c.isUniqueDuration()))
        return kStepOff;
    if (!p.a.songInfo() || !p.b.songInfo())
        return -2;
    return p.controller.compareSameTimeDuration(p.a.songInfo()->duration, p.b.songInfo()->duration);
}

// 13. Date taken, then its sub-second part.
qint16 compareDatesTaken(const ChainPair& p)
{
    if (!p.c.isSameDateTaken() && !p.c.isUniqueDateTaken())
        return kStepOff;
    if (!p.a.exifInfo() || !p.b.exifInfo() || p.b.exifInfo()->dateTaken == 0)
        return -2;
    const bool byDay = p.c.isSameDateTakenDay();
    const qint16 d = compareNumbers(dateOf(p.a.exifInfo()->dateTaken, byDay), dateOf(p.b.exifInfo()->dateTaken, byDay));
    if (d != 0 || byDay)
        return d;
    return compareNumbers(number(p.a.exifInfo()->subSecond), number(p.b.exifInfo()->subSecond));
}

// 14. Location taken: the reference letters, then the coordinates.
qint16 compareLocationsTaken(const ChainPair& p)
{
    if (!p.c.isSameLocationTaken() && !p.c.isUniqueLocationTaken())
        return kStepOff;
    if (!p.a.exifInfo() || !p.b.exifInfo())
        return -2;
    const ExifInfo& ea = *p.a.exifInfo();
    const ExifInfo& eb = *p.b.exifInfo();
    if (ea.latitudeRef.isEmpty() || eb.latitudeRef.isEmpty() || ea.longitudeRef.isEmpty()
        || eb.longitudeRef.isEmpty())
        return -2;
    qint16 s = compareStrings(ea.latitudeRef, eb.latitudeRef);
    if (s != 0)
        return s;
    s = compareStrings(ea.longitudeRef, eb.longitudeRef);
    if (s != 0)
        return s;
    s = p.controller.compareSameLocationTaken(ea.latitude, eb.latitude);
    if (s != 0)
        return s;
    return p.controller.compareSameLocationTaken(ea.longitude, eb.longitude);
}

// 15. Pixel size: without width or height to compare, the step is off, and
// alone in the chain it compares nothing.
qint16 comparePixelSizes(const ChainPair& p)
{
    if (!p.c.isSamePixelsSize() && !p.c.isUniquePixelsSize())
        return kStepOff;
    if (!p.c.isSameWidthPixelsSize() && !p.c.isSameHeightPixelsSize())
        return p.anyOn ? kStepOff : -2;
    if (!p.a.exifInfo() || !p.b.exifInfo())
        return -2;
    if (p.c.isSameWidthPixelsSize()) {
        const qint16 w = compareNumbers(number(p.a.exifInfo()->width), number(p.b.exifInfo()->width));
        if (w != 0)
            return w;
    }
    if (p.c.isSameHeightPixelsSize())
        return compareNumbers(number(p.a.exifInfo()->height), number(p.b.exifInfo()->height));
    return 0;
}

// 16. Camera model.
qint16 compareCameraModels(const ChainPair& p)
{
    if (!p.c.isSameCameraModel() && !p.c.isUniqueCameraModel())
        return kStepOff;
    if (!p.a.exifInfo() || !p.b.exifInfo())
        return -2;
    return compareStrings(p.a.exifInfo()->camera, p.b.exifInfo()->camera);
}

// Steps 1 to 16 of the chain, in their order.
constexpr ChainStep kChainSteps[] = {
    compareNames,      compareModificationDates, compareCreationDates, compareTypes,      compareCreators,
    compareYears,      compareExtensions,        compareSongNames,     compareArtists,    compareAlbums,
    compareGenres,     compareDurations,         compareDatesTaken,    compareLocationsTaken,
    comparePixelSizes, compareCameraModels};

} // namespace

qint16 QBZTSearchController::compareForSameUnique(TreeToCheck* inTree, TreeToCheck* newNode)
{
    const QBZTSearchCriteria* c = criteria();
    if (!c || !inTree || !newNode)
        return -2;
    // The first step that is on and finds the two items not the same
    // answers for the chain.
    ChainPair pair{*this, *c, inTree->item, newNode->item};
    for (ChainStep step : kChainSteps) {
        const qint16 r = step(pair);
        if (r == kStepOff)
            continue;
        pair.anyOn = true;
        if (r != 0)
            return r;
    }
    // 17. Size and content: its answer is the chain's.
    if (c->isSameSize() || c->isUniqueSize() || c->isFolderCompareContent())
        return compareForSameSize(inTree, newNode);
    return pair.anyOn ? 0 : -2;
}

// ---- Trees by size ----------------------------------------------------------------

bool QBZTSearchController::sizeLeadsTheChain() const
{
    const QBZTSearchCriteria* c = criteria();
    if (!c || !(c->isSameSize() || c->isUniqueSize()) || c->isFolderCompareContent() || c->isNestedEmptied()
        || c->isDuration() || c->isOnlySameDuration())
        return false;
    if (!c->isSameDataSize() && !c->isSameResourceSize())
        return false;
    // Every step before the size is off; a step tells so from the criteria
    // alone, before it looks at an item.
    static const SearchItemInfo none;
    const ChainPair pair{*this, *c, none, none};
    for (ChainStep step : kChainSteps) {
        if (step(pair) != kStepOff)
            return false;
    }
    return true;
}

std::unique_ptr<TreeToCheck>* QBZTSearchController::sizeTreeFor(const TreeToCheck& node)
{
    if (sizeTableOff_)
        return nullptr;
    const SearchItemInfo& item = node.item;
    // The size alone cannot place a mail message (two messages compare the
    // sizes of their messages), a package (packages of one size are compared
    // without an order) or a picture compared by its pixels; nor anything
    // while the tree holds items put there otherwise.
    if (checkTree || !sizeLeadsTheChain() || item.isMail || item.isPackage || item.isImageContent) {
        // From now on every item goes into one tree, which takes in those
        // placed so far, in their order.
        if (!checkTree && !sizeTable_.empty())
            checkTree = sizeTable_.fold();
        sizeTableOff_ = true;
        return nullptr;
    }
    // The size the chain's size step compares.
    const QBZTSearchCriteria* c = criteria();
    const quint64 size = c->isSameDataSize() && c->isSameResourceSize() ? item.dataSize + item.rsrcSize()
                         : c->isSameDataSize()                         ? item.dataSize
                                                                        : item.rsrcSize();
    return &sizeTable_.rootFor(size);
}

std::unique_ptr<TreeToCheck>& QBZTSearchController::comparisonTree()
{
    if (!checkTree && !sizeTable_.empty())
        checkTree = sizeTable_.fold();
    return checkTree;
}

void QBZTSearchController::freeComparisonTrees()
{
    sizeTable_.takeTrees([this](std::unique_ptr<TreeToCheck> root) { freeUnusedTreeNodes(std::move(root)); });
    freeUnusedTreeNodes(std::move(checkTree));
    sizeTableOff_ = false;
}

void QBZTSearchController::dropComparisonTrees()
{
    sizeTable_.clear();
    checkTree.reset();
    sizeTableOff_ = false;
}

// ---- Routing of results --------------------------------------------------------

bool QBZTSearchController::routeFoundItem(std::unique_ptr<TreeToCheck>& node)
{
    const QBZTSearchCriteria* c = criteria();
    if (!c || !node)
        return false;
    // 1. Folders of a nested empty-folder search go to the found-folder tree
    // while it is built.
    if (c->isNestedEmptied() && !duplicateFoldersAlreadyChecked.load()) {
        addFolderToNode(std::move(node), foldersTree);
        return true;
    }
    // 2. The first stage of a duration search sets its results aside.
    if (c->isDuration() && !timeAlreadyGot) {
        QMutexLocker lock(&progressLock);
        durationItems.push_back(std::move(node));
        return true;
    }
    return false;
}

} // namespace ferrow
