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

#include <algorithm>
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
bool stillAsWalked(const ItemRef& ref, const SearchWalkFacts& walked)
{
    struct stat st;
    // The path's bytes as the walk read them, without making its text.
    if (::lstat(SystemPath(ref.encodedPath()).c_str(), &st) != 0)
        return false;
    if (ref.inode && (quint64(st.st_ino) != ref.inode || quint64(st.st_dev) != ref.device))
        return false;
    if (quint32(st.st_mode & S_IFMT) != walked.kind || quint64(st.st_size) != walked.size)
        return false;
    return !walked.hasTime
           || qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == walked.mtimeNs;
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
    // After the walk the processors are free again: up to half of them, at
    // most eight.
    constexpr std::size_t kPerThread = 4096;
    const std::size_t processors = std::max(2u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({std::size_t(8), processors / 2, list.size() / kPerThread});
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

void QBZTSearchController::reportSkippedItem(const QString& path, const QString& reason, bool warn)
{
    if (warn)
        qWarning().noquote() << "Search: skipped" << path << "-" << reason;
    else
        qInfo().noquote() << "Search: left out" << path << "-" << reason;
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

namespace {

// The windows of two mail messages: the sizes compared and the bytes skipped
// at each start; all 0 unless both items are mail messages.
struct MailWindows {
    bool pair = false;
    quint32 sizeA = 0, sizeB = 0;
    qint16 skipA = 0, skipB = 0;
};

MailWindows mailWindowsOf(const SearchItemInfo& ia, const SearchItemInfo& ib)
{
    MailWindows m;
    m.pair = ia.isMail && ib.isMail;
    if (m.pair) {
        m.sizeA = ia.appSuppInfo() ? ia.appSuppInfo()->mailSize : 0;
        m.sizeB = ib.appSuppInfo() ? ib.appSuppInfo()->mailSize : 0;
        m.skipA = ia.appSuppInfo() ? qint16(ia.appSuppInfo()->mailCharCount) : 0;
        m.skipB = ib.appSuppInfo() ? qint16(ib.appSuppInfo()->mailCharCount) : 0;
    }
    return m;
}

// The picture digest of node n in its cache slot, taken from its item or
// computed now; false (the item no longer compared by its pixels) when the
// picture cannot be had.
bool holdPictureDigest(TreeToCheck* n)
{
    if (n->item.imageDigest()) {
        if (!n->crcCache)
            n->crcCache = n->item.takeImageDigest();
        n->item.setImageDigest(nullptr);
    } else if (!n->crcCache) {
        n->crcCache = QBCrc32::CRCForImageWithFSRef(n->item.ref);
        if (!n->crcCache) {
            n->item.isImageContent = false;
            return false;
        }
    }
    return true;
}

// 1-2. Pictures compared by their pixels. A node whose picture cannot be had
// leaves its tree's comparisons: it orders every later picture one way (no
// picture was ever ordered by it), and never turns one away.
qint16 comparePictures(QBZTSearchController& search, TreeToCheck* a, TreeToCheck* b)
{
    if (a->withdrawn || !a->item.isImageContent)
        return -1;
    for (TreeToCheck* n : {b, a}) {
        if (holdPictureDigest(n))
            continue;
        if (n == a) {
            search.withdrawNode(a, QStringLiteral("its picture cannot be read"));
            return -1;
        }
        search.reportSkippedItem(n->item.ref.path(), QStringLiteral("its picture cannot be read"));
        return -2;
    }
    std::unique_ptr<ImageDigest> digestA = a->crcCache.take(), digestB = b->crcCache.take();
    const qint16 r = QBCrc32::compareContentOfPhoto(a->item.ref, b->item.ref, digestA, digestB);
    a->crcCache.put(std::move(digestA));
    b->crcCache.put(std::move(digestB));
    if (r == 0)
        QBZTSearchController::releaseCRCsMemory(b->crcCache);
    return r;
}

// 3. Sizes: of the data, the resource fork or both, as the criteria ask
// (a mail message's window stands for its data); -2 when they ask for none.
qint16 compareSizes(const QBZTSearchCriteria& c, const SearchItemInfo& ia, const SearchItemInfo& ib,
                    const MailWindows& mail)
{
    const quint64 sizeA = mail.pair ? mail.sizeA : ia.dataSize;
    const quint64 sizeB = mail.pair ? mail.sizeB : ib.dataSize;
    if (c.isSameDataSize() && c.isSameResourceSize())
        return compareNumbers(sizeA + ia.rsrcSize(), sizeB + ib.rsrcSize());
    if (c.isSameDataSize() || c.isFolderCompareContent())
        return compareNumbers(sizeA, sizeB);
    if (c.isSameResourceSize())
        return compareNumbers(ia.rsrcSize(), ib.rsrcSize());
    return -2;
}

// 5. Packages, by the file manager's comparison.
qint16 comparePackages(const SearchItemInfo& ia, const SearchItemInfo& ib)
{
    const QString pathA = ia.ref.path();
    const QString pathB = ib.ref.path();
    if (pathA.isEmpty() || pathB.isEmpty() || encodePath(pathA).size() > kMaxPathBytes
        || encodePath(pathB).size() > kMaxPathBytes)
        return -2;
    if (contentsEqualAtPath(pathA, pathB))
        return 0;
    QBZTSearchController::lastAnswerUnordered = true;
    return 1;
}

// One comparison of the two files by their block sums, checked as check
// asks. Two files of one block each and of one data size, with their sums
// at hand and different, are ordered by them, as complete caches are.
// Data forks of different lengths cannot be compared (-2), even where the
// sizes the chain compares (data and resource together) are equal.
qint16 compareBlockSums(QBZTSearchController& search, const QBZTSearchCriteria& c, TreeToCheck* a, TreeToCheck* b,
                        const MailWindows& mail, ContentFileCheck& check)
{
    if (!mail.pair && c.isDataContent() && a->item.dataSize != b->item.dataSize)
        return -2;
    if (!mail.pair && c.isDataContent() && !c.isResourceContent() && a->crcCache.holdsOneBlockSum()
        && b->crcCache.holdsOneBlockSum() && a->crcCache.oneBlockSum() != b->crcCache.oneBlockSum())
        return b->crcCache.oneBlockSum() < a->crcCache.oneBlockSum() ? -1 : 1;
    std::unique_ptr<CRCCache> sumsA = a->crcCache.take(), sumsB = b->crcCache.take();
    const qint16 r = search.contentChecker().compareContentOfFile(
        a->item.ref, b->item.ref, c.isDataContent(), c.isResourceContent(), mail.pair ? mail.sizeA : 0,
        mail.pair ? mail.sizeB : 0, mail.skipA, mail.skipB, sumsA, sumsB, &check);
    a->crcCache.put(std::move(sumsA));
    b->crcCache.put(std::move(sumsB));
    return r;
}

// 7. Files, by their block sums. Each file is checked, when it is opened,
// against what the walk saw of it. The new item, when it changed or cannot
// be read, is dropped and named; the node in the tree leaves the comparisons
// instead, and the new item goes on by what was read of that node before.
qint16 compareFiles(QBZTSearchController& search, const QBZTSearchCriteria& c, TreeToCheck* a, TreeToCheck* b,
                    const MailWindows& mail)
{
    // A duplicate search by content looks at its grouped files again when
    // it ends (withdrawChangedResults).
    const bool checkedAtEnd = search.isSameSearch && c.isCompareContent();
    ContentFileCheck check;
    check.expectedOne = a->item.walked;
    check.expectedTwo = b->item.walked;
    check.oneFromCacheOnly = a->withdrawn;
    check.oneCheckedAtEnd = checkedAtEnd && a->item.walked.known();
    check.twoCheckedAtEnd = checkedAtEnd && b->item.walked.known();
    qint16 content = compareBlockSums(search, c, a, b, mail, check);
    if (check.failedFile == 1) {
        search.withdrawNode(a, check.reason);
        ContentFileCheck again;
        again.expectedTwo = b->item.walked;
        again.oneFromCacheOnly = true;
        again.twoCheckedAtEnd = check.twoCheckedAtEnd;
        content = compareBlockSums(search, c, a, b, mail, again);
        check = again;
    }
    if (check.failedFile == 2) {
        search.reportSkippedItem(b->item.ref.path(), check.reason);
        return -2;
    }
    // A withdrawn node that agrees with the new item throughout stands for
    // its group, whose members have that content; alone it makes no group.
    if (content == 0 && a->withdrawn && !a->inGroup)
        content = -1;
    if (content != 0)
        return content;
    QBZTSearchController::releaseCRCsMemory(b->crcCache);
    return 0;
}

} // namespace

qint16 QBZTSearchController::compareForSameSize(TreeToCheck* inTree, TreeToCheck* newNode)
{
    lastAnswerUnordered = false;
    TreeToCheck* a = inTree;
    TreeToCheck* b = newNode;
    const SearchItemInfo& ia = a->item;
    const SearchItemInfo& ib = b->item;
    const QBZTSearchCriteria* c = criteria();
    if (!c) {
        // A controller without criteria (release operations only) orders by
        // total size.
        return compareNumbers(ia.dataSize + ia.rsrcSize(), ib.dataSize + ib.rsrcSize());
    }
    if (ib.isImageContent)
        return comparePictures(*this, a, b);
    if (ia.isImageContent)
        return -2;

    const MailWindows mail = mailWindowsOf(ia, ib);
    const qint16 r = compareSizes(*c, ia, ib, mail);

    // 4. The content, only where the criteria compare it, of items of one
    // size.
    const bool folderPhase = c->isFolderCompareContent() && foldersAlreadyGathered.load();
    if (!c->isCompareContent() && !folderPhase)
        return r;
    if (r != 0 || sizeStepOnly)
        return r;
    if (ia.isPackage && ib.isPackage)
        return comparePackages(ia, ib);
    // 6. Folders of a folder-content search.
    if (c->isFolderCompareContent() && ia.isFolder && ib.isFolder)
        return compareForSameFolderContent(a, b);
    return compareFiles(*this, *c, a, b, mail);
}

} // namespace ferrow
