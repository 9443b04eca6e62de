// Folder-content comparison: folders holding the same files.
#include "engine/QBZTSearchController.h"
#include "platform/PathBytes.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "platform/CatalogInfo.h"

#include <QFile>
#include <QMutexLocker>
#include <QtDebug>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace ferrow {

namespace {

// Entries read per batch of a listing.
constexpr qsizetype kBatch = 56;

// The identifiers the comparison keeps of an item: the low 32 bits of its
// inode and a 16-bit fold of its device.
quint32 nodeIdOf(const struct stat& st)
{
    return quint32(st.st_ino);
}

qint16 volumeOf(const struct stat& st)
{
    const quint64 d = quint64(st.st_dev);
    // The four 16-bit quarters are folded together: device 0x00010002 gives 0x0002 ^ 0x0001 = 3.
    return qint16(quint16(d ^ (d >> 16) ^ (d >> 32) ^ (d >> 48)));
}

// The catalog facts of an item and the identifiers of its ancestor folders
// on the same volume, nearest first, up to the top of the volume. Answers 0,
// or the status of the first read that failed (facts of the item itself:
// *itemFailed is set).
struct Chain {
    quint32 nodeID = 0;
    qint16 volume = 0;
    ChildArrayCStyle ancestors;
};

OSErr readChain(const QString& path, Chain& chain, bool& itemFailed)
{
    itemFailed = false;
    struct stat st;
    if (path.isEmpty() || ::stat(SystemPath(path).c_str(), &st) != 0) {
        itemFailed = true;
        return path.isEmpty() ? kFnfErr : lastStatus();
    }
    chain.nodeID = nodeIdOf(st);
    chain.volume = volumeOf(st);
    // The climb compares the whole device number, because the folded volume can be the same for
    // two devices.
    const dev_t device = st.st_dev;
    QString p = path;
    while (p != QLatin1String("/")) {
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        // Each step drops the last component: /a/b gives /a, and /a, whose slash is at 0, gives /.
        // A path without a slash also goes to /, so the climb ends.
        p = slash <= 0 ? QStringLiteral("/") : p.left(slash);
        struct stat up;
        if (::stat(SystemPath(p).c_str(), &up) != 0)
            return lastStatus();
        if (up.st_dev != device)
            break; // the top of the volume was the last one
        // The order matters: nodeIsContainedInFoundFolder takes the front entry as the parent. The
        // top folder of a volume gets no ancestors.
        chain.ancestors.push_back(nodeIdOf(up));
    }
    return kNoErr;
}

bool holds(const ChildArrayCStyle& list, quint32 id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

// ---- The content phase -------------------------------------------------------------

void QBZTSearchController::runFolderContentPhase()
{
    foldersContentIsWorking = true;
    std::unique_ptr<TreeToCheck> sorted = std::move(checkTree);
    iterateFoldersTreeForContentTest(sorted.get());
    // The sorted nodes go; their items were handed on or released.
    sorted.reset();
    foldersContentIsWorking = false;
}

void QBZTSearchController::iterateFoldersTreeForContentTest(TreeToCheck* root)
{
    // In order: left subtree, the node, right subtree; without recursion, so
    // a degenerate tree of any depth is visited on any stack.
    std::vector<TreeToCheck*> stack;
    // n is the subtree still to descend; the stack holds the nodes whose left side is under way.
    // With 20 at the root, 10 left and 30 right, 20 and 10 are pushed, then 10, 20 and 30 are
    // visited.
    TreeToCheck* n = root;
    while ((n || !stack.empty()) && !wasStopped()) {
        while (n) {
            stack.push_back(n);
            n = n->left.get();
        }
        n = stack.back();
        stack.pop_back();

        quint32 checked = 0;
        if (nodeIsContainedInFoundFolder(n->item)) {
            releaseUnusedMemoryItem(n->item);
            QMutexLocker lock(&progressLock);
            checked = ++checkedFilesCount;
        } else {
            // The second-pass step of the item in this phase: counted, given
            // a node of its own, kept or grouped.
            {
                QMutexLocker lock(&progressLock);
                checked = ++checkedFilesCount;
            }
            auto node = newTreeToCheck();
            if (!node) {
                qWarning("secondTestForItem: newNode not malloced");
                releaseUnusedMemoryItem(n->item);
            } else {
                // Just the item moves to the new node. The old node stays in the sorted tree,
                // since its right link is still needed below, but its item must not be read again.
                node->item = std::move(n->item);
                secondTestForFolderContent(std::move(node));
            }
        }
        onMainThread([checked](QBZTSearchProgressDelegate& d) { d.setCheckedCount(checked); });
        if (wasStopped())
            break;
        n = n->right.get();
    }
}

// Puts one folder into a group. folderContentArray holds the folders that matched none before
// them; a new folder joins the first one it equals or becomes a further candidate. The node is
// owned here until it is handed to processFoundItem, stored or released.
void QBZTSearchController::secondTestForFolderContent(std::unique_ptr<TreeToCheck> node)
{
    if (!node)
        return;
    if (folderContentArray.empty()) {
        folderContentArray.push_front(std::move(node));
        return;
    }
    // -2 stands until a comparison has been made, so a stop before the first one releases the
    // folder. After that, r is the answer of the last comparison.
    qint16 r = -2;
    for (std::unique_ptr<TreeToCheck>& candidate : folderContentArray) {
        if (wasStopped())
            break;
        TreeToCheck* c = candidate.get();
        r = compareForSameUnique(c, node.get());
        if (r != 0)
            continue;
        // This has to come before inGroup is set and before the node is handed on: the candidate
        // is recorded with its first match, and later matches pass null for it.
        foldersContentFound(c->inGroup ? nullptr : c, node.get());
        quint32 found = 0;
        {
            QMutexLocker lock(&progressLock);
            // The first match opens the group and counts two folders, the candidate and the new
            // one; a third equal folder adds one. Starting from zero, itemsFoundCount goes to 2,
            // then 3, and so does the counter the members share.
            if (!c->inGroup) {
                c->groupNumber = ++currGroupCount;
                c->inGroup = true;
                try {
                    c->itemsInGroup = makeGroupCounter(1);
                } catch (const std::bad_alloc&) {
                    // The group goes on without a member counter.
                    qWarning("search: no memory for a group counter");
                }
                ++itemsFoundCount;
            }
            node->groupNumber = c->groupNumber;
            if (c->itemsInGroup) {
                c->itemsInGroup->fetch_add(1);
                node->itemsInGroup = c->itemsInGroup;
            }
            found = ++itemsFoundCount;
        }
        onMainThread([found](QBZTSearchProgressDelegate& d) { d.setFoundCount(found); });
        processFoundItem(std::move(node));
        // The node has been moved away, so the loop must end here. The candidate stays in the
        // array to stand for its group.
        break;
    }
    if (r == 0)
        return;
    if (r == -2) {
        releaseCRCsMemory(node->crcCache);
        releaseUnusedMemoryItem(node->item);
        return;
    }
    folderContentArray.push_front(std::move(node));
}

void QBZTSearchController::foldersContentFound(TreeToCheck* candidate, TreeToCheck* node)
{
    for (TreeToCheck* folder : {node, candidate}) {
        if (!folder)
            continue;
        Chain chain;
        bool itemFailed = false;
        const OSErr err = readChain(folder->item.ref.path(), chain, itemFailed);
        if (itemFailed)
            continue;
        ItemsToManageEntry record;
        record.nodeID = chain.nodeID;
        record.volume = chain.volume;
        record.flag = 0;
        record.object = QVariant::fromValue<qulonglong>(folder->item.dataSize);
        if (err != kNoErr)
            qWarning("foldersContentFound->FSGetCatalogInfo error: %hd", err);
        else
            record.ancestors = std::move(chain.ancestors);
        // When an ancestor could not be read, the record is kept with an empty list, and
        // nodeIsContainedInFoundFolder can then match it as a direct parent alone.
        folderContentfound.push_front(std::move(record));
    }
}

// Tells whether an item can go without a comparison because it is tied by ancestry to a recorded
// folder. Once there are records, an item that cannot be read answers true as well.
bool QBZTSearchController::nodeIsContainedInFoundFolder(const SearchItemInfo& item)
{
    if (folderContentfound.empty())
        return false;
    Chain chain;
    bool itemFailed = false;
    const OSErr err = readChain(item.ref.path(), chain, itemFailed);
    if (itemFailed)
        return true;
    if (err != kNoErr) {
        qWarning("nodeIsContainedInFoundFolder->FSGetCatalogInfo error: %ld", long(err));
        return true;
    }
    const quint32 parentID = chain.ancestors.empty() ? 0 : chain.ancestors.front();
    for (const ItemsToManageEntry& f : folderContentfound) {
        if (wasStopped())
            break;
        if (f.object.toULongLong() <= item.dataSize)
            break;
        // Inode numbers are distinct within one volume, so records of other volumes are passed
        // over.
        if (f.volume != chain.volume)
            continue;
        if (!chain.ancestors.empty() && f.nodeID == parentID)
            return true;
        if (f.nodeID == chain.nodeID)
            continue;
        if (!f.ancestors.empty()) {
            // Both directions count: the found folder lies below the item, or the item lies below
            // the found folder. A found folder 5 matches an item whose ancestors are 9, 5, 2 by
            // the second test.
            if (holds(f.ancestors, chain.nodeID) || holds(chain.ancestors, f.nodeID))
                return true;
        }
    }
    return false;
}

// ---- Comparing two folders ----------------------------------------------------------

bool QBZTSearchController::cantBeCompared(const QString& name)
{
    // The answer is the reverse of the name: true lets the entry take part, false has its pair
    // passed over.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.size() >= 9 && name.startsWith(QLatin1String(".DS_Store")))
        return false;
    return true;
}

// Settles the cheap cases from facts gathered earlier: a size of 0 or a differing item count
// answers 1 without opening either folder.
qint16 QBZTSearchController::compareForSameFolderContent(TreeToCheck* a, TreeToCheck* b)
{
    if (a->item.dataSize == 0 || b->item.dataSize == 0 || a->item.itemCount() != b->item.itemCount())
        return 1;
    return iterateAndCompareForSameFolderContent(a->item, b->item);
}

// Walks both folders side by side and calls itself for subfolders. 0 means equal throughout; the
// first difference, failed read or stop gives another value, which ends the levels above as well.
qint16 QBZTSearchController::iterateAndCompareForSameFolderContent(const SearchItemInfo& a, const SearchItemInfo& b)
{
    if (wasStopped())
        return 1;
    // The listings, sorted by name without regard to case, so that entries
    // are paired in the same order whatever order the file system keeps.
    QStringList namesA, namesB;
    OSErr err = listFolder(a.ref.path(), namesA);
    if (err != kNoErr)
        return err;
    err = listFolder(b.ref.path(), namesB);
    if (err != kNoErr)
        return err;

    qint16 answer = 0;
    // With 60 entries on both sides the batches hold 56, 4 and 0, and the empty one ends the loop
    // with 0. With 60 against 57, the first 56 pairs are compared before 4 against 1 answers -1.
    for (qsizetype at = 0;; at += kBatch) {
        const qsizetype countA = std::clamp<qsizetype>(namesA.size() - at, 0, kBatch);
        const qsizetype countB = std::clamp<qsizetype>(namesB.size() - at, 0, kBatch);
        if (countA == 0)
            return countB == 0 ? answer : -1; // B holds entries A has not
        if (countA != countB)
            return -1;
        for (qsizetype i = at; i < at + countA; ++i) {
            // Entries are paired by position in the sorted lists; kind and content decide, and the
            // names themselves are not compared.
            const QString& nameA = namesA.at(i);
            const QString& nameB = namesB.at(i);
            if (!cantBeCompared(nameA) || !cantBeCompared(nameB))
                continue;
            const QString pathA = a.ref.path() + QLatin1Char('/') + nameA;
            const QString pathB = b.ref.path() + QLatin1Char('/') + nameB;
            const SystemPath nativeA(pathA);
            const SystemPath nativeB(pathB);
            struct stat sa, sb;
            // lstat does not follow links, so a link to a folder is treated as a link below and
            // cannot lead the recursion in a circle.
            if (::lstat(nativeA.c_str(), &sa) != 0 || ::lstat(nativeB.c_str(), &sb) != 0)
                return lastStatus();
            const bool folderA = S_ISDIR(sa.st_mode);
            const bool folderB = S_ISDIR(sb.st_mode);
            qint16 r;
            if (folderA && folderB) {
                SearchItemInfo childA, childB;
                initializeItemInfo(childA);
                initializeItemInfo(childB);
                childA.ref = FileRef{pathA, quint64(sa.st_dev), quint64(sa.st_ino)};
                childB.ref = FileRef{pathB, quint64(sb.st_dev), quint64(sb.st_ino)};
                childA.isFolder = childB.isFolder = true;
                // The child items have no measured size, so the recursion bypasses
                // compareForSameFolderContent, which turns away a size of 0. Two empty subfolders
                // therefore compare as equal: both listings give 0 entries.
                r = iterateAndCompareForSameFolderContent(childA, childB);
            } else if (folderA != folderB) {
                r = -1;
            } else if (S_ISLNK(sa.st_mode) || S_ISLNK(sb.st_mode)) {
                // A symbolic link holds its target: two links are the same
                // when they point to the same place.
                if (!S_ISLNK(sa.st_mode) || !S_ISLNK(sb.st_mode)) {
                    r = -1;
                } else {
                    char ta[4096], tb[4096];
                    const ssize_t na = ::readlink(nativeA.c_str(), ta, sizeof ta);
                    const ssize_t nb = ::readlink(nativeB.c_str(), tb, sizeof tb);
                    if (na < 0 || nb < 0)
                        r = -2;
                    else if (na == nb && std::memcmp(ta, tb, std::size_t(na)) == 0)
                        r = 0;
                    else
                        r = QByteArray(tb, int(nb)) < QByteArray(ta, int(na)) ? -1 : 1;
                }
            } else {
                // The caches live for one pair of files, so they do not pile up over a large
                // folder.
                std::unique_ptr<CRCCache> cacheA, cacheB;
                r = contentChecker().compareContentOfFile(FileRef{pathA, quint64(sa.st_dev), quint64(sa.st_ino)},
                                                          FileRef{pathB, quint64(sb.st_dev), quint64(sb.st_ino)},
                                                          true, false, 0, 0, 0, 0, cacheA, cacheB);
                cacheA.reset();
                cacheB.reset();
            }
            // The stop is tested before r is used: the file comparison may have been cut short,
            // and 1 keeps it from passing as a match.
            if (wasStopped())
                return 1;
            if (r != 0)
                return r;
        }
    }
}

} // namespace ferrow
