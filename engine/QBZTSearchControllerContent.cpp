// Size and content comparison, and the image-content mode of a search.
#include "engine/QBZTSearchController.h"

#include "engine/FileContentsEqual.h"
#include "engine/SearchKeys.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBZTErrorDelegate.h"

#include <QFile>
#include <QMutexLocker>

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
    QString ext = item->extension;
    if (ext.isNull()) {
        const QString name = item->originalName.isNull() ? item->ref.path.section(QLatin1Char('/'), -1)
                                                         : item->originalName;
        ext = extensionOfName(name);
    }
    if (isImageForContentCheck(item->fileInfo.fileType, ext))
        item->isImageContent = true;
}

bool QBZTSearchController::digestImageInWalk(SearchItemInfo* item)
{
    // Which items the walk computes (imageContentStep in a row, then one left
    // to the comparison) is counted by the item step that calls this; here
    // the digest of an item it chose is only computed.
    if (!item || !item->isImageContent || item->imageDigest)
        return true;
    std::unique_ptr<ImageDigest> digest = QBCrc32::CRCForImageWithFSRef(item->ref);
    if (!digest) {
        item->isImageContent = false;
        return false;
    }
    item->imageDigest = std::move(digest);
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
    secondTestProcessWithArray(itemInfoCStyleForImages);
    contentImagesIsWorking = false;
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
        return compareNumbers(ia.dataSize + ia.rsrcSize, ib.dataSize + ib.rsrcSize);
    }

    // 1-2. Pictures compared by their pixels.
    if (ib.isImageContent) {
        if (!ia.isImageContent)
            return -2;
        for (TreeToCheck* n : {b, a}) {
            if (n->item.imageDigest) {
                if (!n->crcCache)
                    n->crcCache = std::move(n->item.imageDigest);
                n->item.imageDigest.reset();
            } else if (!n->crcCache) {
                n->crcCache = QBCrc32::CRCForImageWithFSRef(n->item.ref);
                if (!n->crcCache) {
                    n->item.isImageContent = false;
                    return -2;
                }
            }
        }
        const qint16 r = QBCrc32::compareContentOfPhoto(ia.ref, ib.ref, a->crcCache, b->crcCache);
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
        mailSizeA = ia.appSuppInfo ? ia.appSuppInfo->mailSize : 0;
        mailSizeB = ib.appSuppInfo ? ib.appSuppInfo->mailSize : 0;
        skipA = ia.appSuppInfo ? qint16(ia.appSuppInfo->mailCharCount) : 0;
        skipB = ib.appSuppInfo ? qint16(ib.appSuppInfo->mailCharCount) : 0;
        sizeA = mailSizeA;
        sizeB = mailSizeB;
    }
    qint16 r;
    if (c->isSameDataSize() && c->isSameResourceSize())
        r = compareNumbers(sizeA + ia.rsrcSize, sizeB + ib.rsrcSize);
    else if (c->isSameDataSize() || c->isFolderCompareContent())
        r = compareNumbers(sizeA, sizeB);
    else if (c->isSameResourceSize())
        r = compareNumbers(ia.rsrcSize, ib.rsrcSize);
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
        if (ia.ref.path.isEmpty() || ib.ref.path.isEmpty() || QFile::encodeName(ia.ref.path).size() > kMaxPathBytes
            || QFile::encodeName(ib.ref.path).size() > kMaxPathBytes)
            return -2;
        if (contentsEqualAtPath(ia.ref.path, ib.ref.path))
            return 0;
        lastAnswerUnordered = true;
        return 1;
    }

    // 6. Folders of a folder-content search.
    if (c->isFolderCompareContent() && ia.isFolder && ib.isFolder)
        return compareForSameFolderContent(a, b);

    // 7. Files, by their block sums.
    const qint16 content = contentChecker().compareContentOfFile(
        ia.ref, ib.ref, c->isDataContent(), c->isResourceContent(), mailPair ? mailSizeA : 0,
        mailPair ? mailSizeB : 0, skipA, skipB, a->crcCache, b->crcCache);
    if (content != 0)
        return content;
    releaseCRCsMemory(b->crcCache);
    return 0;
}

} // namespace ferrow
