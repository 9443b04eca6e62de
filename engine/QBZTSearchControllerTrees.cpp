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

// The system beep of the engine: a line in the log (no display here).
void engineBeep(const char* why)
{
    qWarning("search: %s", why);
}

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
        lastAnswerUnordered = false;
        qint16 r = compareForSameUnique(at, node.get());
        treeComparisons.fetch_add(1, std::memory_order_relaxed);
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

qint16 QBZTSearchController::compareForSameUnique(TreeToCheck* inTree, TreeToCheck* newNode)
{
    const QBZTSearchCriteria* c = criteria();
    if (!c || !inTree || !newNode)
        return -2;
    const SearchItemInfo& a = inTree->item;
    const SearchItemInfo& b = newNode->item;
    auto number = [](qint64 v) { return quint64(v); };   // signed values widened with their sign

    bool anyOn = false;
    qint16 r = 0;
    // Runs one step when its criterion is on; answers true when the chain
    // has its answer.
    auto step = [&](bool on, auto compare) {
        if (!on)
            return false;
        anyOn = true;
        r = compare();
        return r != 0;
    };
    auto songText = [&](QString SongInfo::*field) -> qint16 {
        if (!a.songInfo() || !b.songInfo())
            return -2;
        return compareForSameString((*a.songInfo()).*field, (*b.songInfo()).*field);
    };

    // 1. Name.
    if (step(c->isSameName() || c->isUniqueName(),
             [&] { return compareForSameString(textOf(a.comparisonName()), textOf(b.comparisonName())); }))
        return r;
    // A date to the second, or its local calendar day where the criterion
    // asks for whole days.
    auto dateOf = [](qint64 secs, bool byDay) {
        return quint64(byDay ? QBDateUtilities::sharedControl().convertDateOfCurrFile(secs) : secs);
    };
    // 2. Modification date.
    if (step(c->isSameModified() || c->isUniqueModified(), [&] {
            return compareForSameNumber(dateOf(a.modDate, c->isSameModifiedDay()),
                                        dateOf(b.modDate, c->isSameModifiedDay()));
        }))
        return r;
    // 3. Creation date.
    if (step(c->isSameCreated() || c->isUniqueCreated(), [&] {
            return compareForSameNumber(dateOf(a.createDate, c->isSameCreatedDay()),
                                        dateOf(b.createDate, c->isSameCreatedDay()));
        }))
        return r;
    // 4. File type: a new item without a type is left to the extension step
    // when that is on, else it cannot be compared.
    const bool extensionStep = c->isSameExtension() || c->isUniqueExtension();
    if (c->isSameType() || c->isUniqueType()) {
        if (b.fileInfo().fileType == 0) {
            if (!extensionStep) {
                anyOn = true;
                return -2;
            }
        } else if (step(true, [&] { return compareForSameNumber(a.fileInfo().fileType, b.fileInfo().fileType); })) {
            return r;
        }
    }
    // 5. Creator.
    if (step(c->isSameCreator() || c->isUniqueCreator(), [&]() -> qint16 {
            if (b.fileInfo().fileCreator == 0)
                return -2;
            return compareForSameNumber(a.fileInfo().fileCreator, b.fileInfo().fileCreator);
        }))
        return r;
    // 6. Year.
    if (step(c->isSameYear() || c->isUniqueYear(), [&]() -> qint16 {
            if (!a.songInfo() || !b.songInfo())
                return -2;
            return compareForSameNumber(number(songYearValue(a.songInfo()->year)),
                                        number(songYearValue(b.songInfo()->year)));
        }))
        return r;
    // 7. Extension.
    if (step(extensionStep, [&] { return compareForSameString(a.extension(), b.extension()); }))
        return r;
    // 8 to 11. Song texts.
    if (step(c->isSongNameSame() || c->isSongNameUnique(), [&] { return songText(&SongInfo::title); }))
        return r;
    if (step(c->isSameArtist() || c->isUniqueArtist(), [&] { return songText(&SongInfo::artist); }))
        return r;
    if (step(c->isSameAlbum() || c->isUniqueAlbum(), [&] { return songText(&SongInfo::album); }))
        return r;
    if (step(c->isSameGenre() || c->isUniqueGenre(), [&] { return songText(&SongInfo::genre); }))
        return r;
    // 12. Duration, with its tolerance, in the duration stage only.
    if (step(isOnlyDuration && (c->isSameDuration() || c->isUniqueDuration()), [&]() -> qint16 {
            if (!a.songInfo() || !b.songInfo())
                return -2;
            return compareSameTimeDuration(a.songInfo()->duration, b.songInfo()->duration);
        }))
        return r;
    // 13. Date taken, then its sub-second part.
    if (step(c->isSameDateTaken() || c->isUniqueDateTaken(), [&]() -> qint16 {
            if (!a.exifInfo() || !b.exifInfo() || b.exifInfo()->dateTaken == 0)
                return -2;
            const bool byDay = c->isSameDateTakenDay();
            const qint16 d = compareForSameNumber(dateOf(a.exifInfo()->dateTaken, byDay),
                                                  dateOf(b.exifInfo()->dateTaken, byDay));
            if (d != 0 || byDay)
                return d;
            return compareForSameNumber(number(a.exifInfo()->subSecond), number(b.exifInfo()->subSecond));
        }))
        return r;
    // 14. Location taken: the reference letters, then the coordinates.
    if (step(c->isSameLocationTaken() || c->isUniqueLocationTaken(), [&]() -> qint16 {
            if (!a.exifInfo() || !b.exifInfo())
                return -2;
            const ExifInfo& ea = *a.exifInfo();
            const ExifInfo& eb = *b.exifInfo();
            if (ea.latitudeRef.isEmpty() || eb.latitudeRef.isEmpty() || ea.longitudeRef.isEmpty()
                || eb.longitudeRef.isEmpty())
                return -2;
            qint16 s = compareForSameString(ea.latitudeRef, eb.latitudeRef);
            if (s != 0)
                return s;
            s = compareForSameString(ea.longitudeRef, eb.longitudeRef);
            if (s != 0)
                return s;
            s = compareSameLocationTaken(ea.latitude, eb.latitude);
            if (s != 0)
                return s;
            return compareSameLocationTaken(ea.longitude, eb.longitude);
        }))
        return r;
    // 15. Pixel size.
    if (c->isSamePixelsSize() || c->isUniquePixelsSize()) {
        if (!c->isSameWidthPixelsSize() && !c->isSameHeightPixelsSize()) {
            if (!anyOn)
                return -2;
        } else if (step(true, [&]() -> qint16 {
                       if (!a.exifInfo() || !b.exifInfo())
                           return -2;
                       if (c->isSameWidthPixelsSize()) {
                           const qint16 w = compareForSameNumber(number(a.exifInfo()->width), number(b.exifInfo()->width));
                           if (w != 0)
                               return w;
                       }
                       if (c->isSameHeightPixelsSize())
                           return compareForSameNumber(number(a.exifInfo()->height), number(b.exifInfo()->height));
                       return 0;
                   })) {
            return r;
        }
    }
    // 16. Camera model.
    if (step(c->isSameCameraModel() || c->isUniqueCameraModel(), [&]() -> qint16 {
            if (!a.exifInfo() || !b.exifInfo())
                return -2;
            return compareForSameString(a.exifInfo()->camera, b.exifInfo()->camera);
        }))
        return r;

    // 17. Size and content: its answer is the chain's.
    if (c->isSameSize() || c->isUniqueSize() || c->isFolderCompareContent())
        return compareForSameSize(inTree, newNode);
    return anyOn ? 0 : -2;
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
