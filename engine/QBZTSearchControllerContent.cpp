// Size and content comparison, and the image-content mode of a search.
#include "engine/QBZTSearchController.h"
#include "platform/PathBytes.h"

#include "engine/FileContentsEqual.h"
#include "engine/SearchKeys.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBZTErrorDelegate.h"

#include <QFile>
#include <QMutexLocker>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace ferrow {

using namespace searchkeys;

namespace {

// Images above this many bytes are compared as files.
constexpr quint64 kMaxImageContentBytes = 20971520;
// Longest path handed to the package comparison, in bytes.
constexpr qsizetype kMaxPathBytes = 2048;

// The order of b (the new item) relative to a (the one in the tree).
qint16 compareNumbers(quint64 a, quint64 b)
{
    if (a == b)
        return 0;
    return b < a ? -1 : 1;
}

QString errorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// What an item of this kind (S_IFMT bits) is, when it is not a regular file.
QString notARegularFile(quint32 kind)
{
    switch (kind) {
    case S_IFLNK:
        return QStringLiteral("a symbolic link");
    case S_IFIFO:
        return QStringLiteral("a named pipe (FIFO), not a regular file");
    case S_IFSOCK:
        return QStringLiteral("a socket, not a regular file");
    case S_IFCHR:
        return QStringLiteral("a character device, not a regular file");
    case S_IFBLK:
        return QStringLiteral("a block device, not a regular file");
    default:
        return QStringLiteral("not a regular file");
    }
}

// Whether the item at path is still what the walk saw of it.
bool stillAsWalked(const FileRef& ref, const SearchWalkFacts& walked)
{
    struct stat st;
    if (::lstat(SystemPath(ref.path).c_str(), &st) != 0)
        return false;
    if (ref.inode && (quint64(st.st_ino) != ref.inode || quint64(st.st_dev) != ref.device))
        return false;
    if (quint32(st.st_mode & S_IFMT) != walked.kind || quint64(st.st_size) != walked.size)
        return false;
    return !walked.hasTime
           || (qint64(st.st_mtim.tv_sec) == walked.mtimeSec && quint32(st.st_mtim.tv_nsec) == walked.mtimeNsec);
}

// Which of the grouped files of a list are still as the walk saw them
// (true for every item not looked at): one lstat each, shared among a few
// threads on a long list, since the answers do not depend on their order.
std::vector<char> groupedFilesUnchanged(const ArrayCStyle& list)
{
    std::vector<char> unchanged(list.size(), 1);
    auto check = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const TreeToCheck* n = list[i].get();
            if (n && !n->withdrawn && n->inGroup && !n->item.isFolder && n->item.walked.known())
                unchanged[i] = stillAsWalked(n->item.ref, n->item.walked) ? 1 : 0;
        }
    };
    constexpr std::size_t kPerThread = 4096;
    const std::size_t threads = std::min<std::size_t>(4, list.size() / kPerThread);
    if (threads < 2) {
        check(0, list.size());
        return unchanged;
    }
    const std::size_t each = (list.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(check, t * each, std::min(list.size(), (t + 1) * each));
    check(0, each);
    for (std::thread& h : helpers)
        h.join();
    return unchanged;
}

QString extensionOfName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

} // namespace

QBCrc32& QBZTSearchController::contentChecker()
{
    std::call_once(crc32Once, [this] {
        if (!crc32)
            crc32 = std::make_unique<QBCrc32>();
    });
    return *crc32;
}

// ---- The image-content mode ----------------------------------------------------

void QBZTSearchController::setupForImageContentIfNeeded()
{
    // The built-in lists of images compared by their pixels, read once before
    // any thread of the search asks them.
    if (typesForCheckContent.empty())
        typesForCheckContent = QBFileKinds::typesFormattedToCheckWithSelector(&QBFileKinds::allImagesForContentCheckTypes);
    if (extensionsForCheckContent.isEmpty())
        extensionsForCheckContent =
            QBFileKinds::extensionsFormattedToCheckWithSelector(&QBFileKinds::allImagesContentCheckExtensions);
    imageContentCount = 0;

    QBZTSearchCriteria* c = criteria();
    if (!c || !c->isCompareContent() || !isSameSearch)
        return;
    if (!checkForAppSupportItem(locsArray) && !searchForJustImagesSupportedByContent())
        return;
    const int answer = QBZTErrorDelegate::sharedControl().askToTheUser(
        QStringLiteral("AskForImagesContent"), QStringLiteral("AskForImagesContentMess"), {},
        QStringLiteral("Fastest"), QStringLiteral("Slowest"), QString(QLatin1String("")));
    if (answer == kAlertAlternateReturn) {
        imageContentStep = c->isOnlyContent() ? 3 : 0;
        c->setIsImageContent(true);
    }
}

bool QBZTSearchController::searchForJustImagesSupportedByContent()
{
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return false;
    if (c->isTypeIs() || c->isSameType()) {
        for (quint32 type : c->types()) {
            if (isImageForContentCheck(type, QString()))
                return true;
        }
    }
    if (c->isExtensionIs() || c->isSameExtension()) {
        for (const QString& ext : c->extensions()) {
            if (isImageForContentCheck(0, ext))
                return true;
        }
    }
    return false;
}

bool QBZTSearchController::checkForAppSupportItem(const QVariantList& listToScan)
{
    for (const QVariant& v : listToScan) {
        const QVariantMap entry = v.toMap();
        if (entry.value(kIsAppSupport).toBool())
            return entry.value(kIsiPhoto).toBool() || entry.value(kIsAperture).toBool();
    }
    return false;
}

bool QBZTSearchController::isImageForContentCheck(quint32 type, const QString& extension) const
{
    if (type != 0) {
        for (quint32 t : typesForCheckContent) {
            if (t == type)
                return true;
        }
    }
    if (!extension.isNull() && extensionsForCheckContent.contains(extension, Qt::CaseSensitive))
        return true;
    return false;
}

void QBZTSearchController::isImageContent(SearchItemInfo* item)
{
    if (!item)
        return;
    item->isImageContent = false;
    const QBZTSearchCriteria* c = criteria();
    if (!c || !c->isImageContent() || !c->isCompareContent())
        return;
    if (item->dataSize == 0 || item->dataSize > kMaxImageContentBytes)
        return;
    QString ext = item->extension();
    if (ext.isNull()) {
        const QString name = item->originalName().isNull() ? item->ref.path().section(QLatin1Char('/'), -1)
                                                         : item->originalName();
        ext = extensionOfName(name);
    }
    if (isImageForContentCheck(item->fileInfo().fileType, ext))
        item->isImageContent = true;
}

bool QBZTSearchController::digestImageInWalk(SearchItemInfo* item)
{
    // Which items the walk computes (imageContentStep in a row, then one left
    // to the comparison) is counted by the item step that calls this; here
    // the digest of an item it chose is only computed.
    if (!item || !item->isImageContent || item->imageDigest())
        return true;
    std::unique_ptr<ImageDigest> digest = QBCrc32::CRCForImageWithFSRef(item->ref);
    if (!digest) {
        item->isImageContent = false;
        return false;
    }
    item->setImageDigest(std::move(digest));
    return true;
}

bool QBZTSearchController::startImageContentThreadIfNeeded()
{
    {
        QMutexLocker lock(&notificationLock);
        if (itemInfoCStyleForImages.empty())
            return false;
    }
    if (contentImagesIsWorking.exchange(true))
        return false;
    imageContentThread.start([this] { doSecondProcessForImageContent(); }, kImageThreadStackSize,
                             QStringLiteral("image content"));
    return true;
}

void QBZTSearchController::waitForImageContentThread()
{
    imageContentThread.wait();
}

void QBZTSearchController::doSecondProcessForImageContent()
{
    takeImageTreeOwnership();
    secondTestProcessWithArray(itemInfoCStyleForImages);
    contentImagesIsWorking = false;
    notifySecondPass();
}

// ---- What may be compared by content ------------------------------------------------

QString QBZTSearchController::contentSkipReason(const SearchItemInfo& item) const
{
    const QBZTSearchCriteria* c = criteria();
    if (!c || !c->isCompareContent() || item.isFolder || item.ref.isNull())
        return {};
    quint32 kind = item.walked.kind;
    // The walk may already know that the file can be read.
    if (kind == S_IFREG && item.readableAsWalked)
        return {};
    const SystemPath path(item.ref.path());
    if (!kind) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return QStringLiteral("cannot be read: %1").arg(errorText(errno));
        kind = quint32(st.st_mode & S_IFMT);
    }
    if (kind != S_IFREG)
        return notARegularFile(kind);
    // As the user who searches: a file another user keeps to himself is
    // left out, not compared as a failure.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
        return QStringLiteral("cannot be read: %1").arg(errorText(errno));
    return {};
}

bool QBZTSearchController::mayEnterContentTree(const SearchItemInfo& item)
{
    const QString reason = contentSkipReason(item);
    if (reason.isEmpty())
        return true;
    // A symbolic link has no content of its own to compare: like a folder
    // it simply takes no part in a search by content. Everything else that
    // cannot be compared is named.
    if (item.walked.kind != S_IFLNK)
        reportSkippedItem(item.ref.path(), reason);
    return false;
}

bool QBZTSearchController::linkTakesPart(const SearchItemInfo& item) const
{
    if (item.walked.kind != S_IFLNK)
        return true;
    const QBZTSearchCriteria* c = criteria();
    return !(c && (c->isSongTags() || c->isPhotoTag()));
}

bool QBZTSearchController::leavesOutSpecialFile(const SearchItemInfo& item)
{
    const quint32 kind = item.walked.kind;
    if (kind != S_IFIFO && kind != S_IFSOCK && kind != S_IFCHR && kind != S_IFBLK)
        return false;
    reportSkippedItem(item.ref.path(), notARegularFile(kind));
    return true;
}

void QBZTSearchController::reportSkippedItem(const QString& path, const QString& reason)
{
    qWarning().noquote() << "Search: skipped" << path << "-" << reason;
    QMutexLocker lock(&progressLock);
    skippedItems_.push_back({path, reason});
}

QList<QBZTSearchController::SkippedItem> QBZTSearchController::skippedItems() const
{
    QMutexLocker lock(&const_cast<QBZTSearchController*>(this)->progressLock);
    return skippedItems_;
}

void QBZTSearchController::withdrawNode(TreeToCheck* node, const QString& reason)
{
    if (!node || node->withdrawn)
        return;
    node->withdrawn = true;
    reportSkippedItem(node->item.ref.path(), reason);
}

void QBZTSearchController::withdrawChangedResults()
{
    if (!isSameSearch && !isUniqueSearch)
        return;
    const QBZTSearchCriteria* c = criteria();
    const bool byContent = c && c->isCompareContent() && isSameSearch;
    std::vector<std::pair<QString, QString>> changed;
    {
        QMutexLocker lock(&progressLock);
        if (!cStyleArray || cStyleArray->empty())
            return;
        ArrayCStyle& list = *cStyleArray;
        const std::vector<char> unchanged = byContent ? groupedFilesUnchanged(list) : std::vector<char>();
        auto leaves = [&](std::size_t i, const TreeToCheck& n) {
            if (n.withdrawn)
                return true;
            if (!byContent || !n.inGroup || n.item.isFolder || !n.item.walked.known() || unchanged[i])
                return false;
            changed.emplace_back(n.item.ref.path(), QStringLiteral("changed since it was listed"));
            return true;
        };
        std::set<quint32> shrunk;
        auto remove = [&](std::unique_ptr<TreeToCheck>& n) {
            if (n->itemsInGroup)
                n->itemsInGroup->fetch_sub(1);
            if (isSameSearch) {
                if (itemsFoundCount)
                    --itemsFoundCount;
            } else {
                ++notDupesCount;
                itemsFoundCount = checkedFilesCount > notDupesCount ? checkedFilesCount - notDupesCount : 0;
            }
            releaseCRCsMemory(n->crcCache);
            releaseUnusedMemoryItem(n->item);
            n.reset();
        };
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::unique_ptr<TreeToCheck>& n = list[i];
            if (n && leaves(i, *n)) {
                if (n->inGroup)
                    shrunk.insert(n->groupNumber);
                remove(n);
            }
        }
        // A group that lost members and has one left is no group.
        if (isSameSearch && !shrunk.empty()) {
            std::map<quint32, int> members;
            for (const auto& n : list) {
                if (n && n->inGroup && shrunk.count(n->groupNumber))
                    ++members[n->groupNumber];
            }
            for (std::unique_ptr<TreeToCheck>& n : list) {
                if (n && n->inGroup && shrunk.count(n->groupNumber) && members[n->groupNumber] < 2)
                    remove(n);
            }
            for (quint32 g : shrunk) {
                if (members[g] < 2 && currGroupCount)
                    --currGroupCount;
            }
        }
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    }
    for (const auto& [path, reason] : changed)
        reportSkippedItem(path, reason);
    setItemsFoundProgress(itemsFoundCount);
}

// ---- Comparing two nodes ----------------------------------------------------------

thread_local bool QBZTSearchController::lastAnswerUnordered = false;
thread_local bool QBZTSearchController::sizeStepOnly = false;

qint16 QBZTSearchController::compareForSameSize(TreeToCheck* inTree, TreeToCheck* newNode)
{
    lastAnswerUnordered = false;
    TreeToCheck* a = inTree;
    TreeToCheck* b = newNode;
    SearchItemInfo& ia = a->item;
    SearchItemInfo& ib = b->item;
    const QBZTSearchCriteria* c = criteria();
    if (!c) {
        // A controller without criteria (release operations only) orders by
        // total size.
        return compareNumbers(ia.dataSize + ia.rsrcSize(), ib.dataSize + ib.rsrcSize());
    }

    // 1-2. Pictures compared by their pixels. A node whose picture cannot
    // be had leaves its tree's comparisons: it orders every later picture
    // one way (no picture was ever ordered by it), and never turns one away.
    if (ib.isImageContent) {
        if (a->withdrawn || !ia.isImageContent)
            return -1;
        for (TreeToCheck* n : {b, a}) {
            if (n->item.imageDigest()) {
                if (!n->crcCache)
                    n->crcCache = n->item.takeImageDigest();
                n->item.setImageDigest(nullptr);
            } else if (!n->crcCache) {
                n->crcCache = QBCrc32::CRCForImageWithFSRef(n->item.ref);
                if (!n->crcCache) {
                    n->item.isImageContent = false;
                    if (n == a) {
                        withdrawNode(a, QStringLiteral("its picture cannot be read"));
                        return -1;
                    }
                    reportSkippedItem(n->item.ref.path(), QStringLiteral("its picture cannot be read"));
                    return -2;
                }
            }
        }
        std::unique_ptr<ImageDigest> digestA = a->crcCache.take(), digestB = b->crcCache.take();
        const qint16 r = QBCrc32::compareContentOfPhoto(ia.ref, ib.ref, digestA, digestB);
        a->crcCache.put(std::move(digestA));
        b->crcCache.put(std::move(digestB));
        if (r == 0)
            releaseCRCsMemory(b->crcCache);
        return r;
    }
    if (ia.isImageContent)
        return -2;

    // 3. Sizes.
    const bool mailPair = ia.isMail && ib.isMail;
    quint64 sizeA = ia.dataSize, sizeB = ib.dataSize;
    quint32 mailSizeA = 0, mailSizeB = 0;
    qint16 skipA = 0, skipB = 0;
    if (mailPair) {
        mailSizeA = ia.appSuppInfo() ? ia.appSuppInfo()->mailSize : 0;
        mailSizeB = ib.appSuppInfo() ? ib.appSuppInfo()->mailSize : 0;
        skipA = ia.appSuppInfo() ? qint16(ia.appSuppInfo()->mailCharCount) : 0;
        skipB = ib.appSuppInfo() ? qint16(ib.appSuppInfo()->mailCharCount) : 0;
        sizeA = mailSizeA;
        sizeB = mailSizeB;
    }
    qint16 r;
    if (c->isSameDataSize() && c->isSameResourceSize())
        r = compareNumbers(sizeA + ia.rsrcSize(), sizeB + ib.rsrcSize());
    else if (c->isSameDataSize() || c->isFolderCompareContent())
        r = compareNumbers(sizeA, sizeB);
    else if (c->isSameResourceSize())
        r = compareNumbers(ia.rsrcSize(), ib.rsrcSize());
    else
        r = -2;

    // 4.
    const bool folderPhase = c->isFolderCompareContent() && foldersAlreadyGathered.load();
    if (!c->isCompareContent() && !folderPhase)
        return r;
    if (r != 0 || sizeStepOnly)
        return r;

    // 5. Packages, by the file manager's comparison.
    if (ia.isPackage && ib.isPackage) {
        const QString pathA = ia.ref.path();
        const QString pathB = ib.ref.path();
        if (pathA.isEmpty() || pathB.isEmpty() || encodePath(pathA).size() > kMaxPathBytes
            || encodePath(pathB).size() > kMaxPathBytes)
            return -2;
        if (contentsEqualAtPath(pathA, pathB))
            return 0;
        lastAnswerUnordered = true;
        return 1;
    }

    // 6. Folders of a folder-content search.
    if (c->isFolderCompareContent() && ia.isFolder && ib.isFolder)
        return compareForSameFolderContent(a, b);

    // 7. Files, by their block sums. Each file is checked, when it is
    // opened, against what the walk saw of it. The new item, when it
    // changed or cannot be read, is dropped and named; the node in the tree
    // leaves the comparisons instead, and the new item goes on by what was
    // read of that node before.
    auto compareFiles = [&](ContentFileCheck& check) -> qint16 {
        // Two files of one block each, with their sums at hand and
        // different, are ordered by them, as complete caches are.
        if (!mailPair && c->isDataContent() && !c->isResourceContent() && a->crcCache.holdsOneBlockSum()
            && b->crcCache.holdsOneBlockSum() && a->crcCache.oneBlockSum() != b->crcCache.oneBlockSum())
            return b->crcCache.oneBlockSum() < a->crcCache.oneBlockSum() ? -1 : 1;
        std::unique_ptr<CRCCache> sumsA = a->crcCache.take(), sumsB = b->crcCache.take();
        const qint16 r = contentChecker().compareContentOfFile(
            ia.ref, ib.ref, c->isDataContent(), c->isResourceContent(), mailPair ? mailSizeA : 0,
            mailPair ? mailSizeB : 0, skipA, skipB, sumsA, sumsB, &check);
        a->crcCache.put(std::move(sumsA));
        b->crcCache.put(std::move(sumsB));
        return r;
    };
    ContentFileCheck check;
    check.expectedOne = ia.walked;
    check.expectedTwo = ib.walked;
    check.oneFromCacheOnly = a->withdrawn;
    qint16 content = compareFiles(check);
    if (check.failedFile == 1) {
        withdrawNode(a, check.reason);
        ContentFileCheck again;
        again.expectedTwo = ib.walked;
        again.oneFromCacheOnly = true;
        content = compareFiles(again);
        check = again;
    }
    if (check.failedFile == 2) {
        reportSkippedItem(ib.ref.path(), check.reason);
        return -2;
    }
    // A withdrawn node that agrees with the new item throughout stands for
    // its group, whose members have that content; alone it makes no group.
    if (content == 0 && a->withdrawn && !a->inGroup)
        content = -1;
    if (content != 0)
        return content;
    releaseCRCsMemory(b->crcCache);
    return 0;
}

} // namespace ferrow
