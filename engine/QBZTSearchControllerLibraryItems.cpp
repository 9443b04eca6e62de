// How gathered library files (Aperture images, Mail messages, smart-folder
// results) become items of the search.
//
// These are small versions of the walk's item facts and first test and of
// the library trees, under names of their own so that they never clash with
// the shared ones: setGatheredItemVariables stands for setCurrVariables,
// processGatheredFileItem for processFileItem / performTestOneForItem,
// gatheredFileAlreadyExist for idAlreadyExist, addGatheredFileToAppRefsTree
// for addNodeAppRefToTree and groupGatheredResultsByLocation for
// groupItemsByLocation. Once the shared ones are in place these become
// one-line forwards to them.
#include "engine/QBZTSearchController.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFilesUtilities.h"

#include <QDir>
#include <QMutexLocker>

#include <sys/stat.h>

namespace ferrow {

namespace {

qint64 localClassicSeconds(const QDateTime& date, const QDateTime& fallback)
{
    if (date.isValid()) {
        if (const auto s = QBDateUtilities::classicSecondsFromDate(date))
            return *s;
    }
    return QBDateUtilities::classicSecondsFromDate(fallback).value_or(0);
}

// Whether inner lies inside folder (both clean absolute paths).
bool liesInside(const QString& inner, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return inner != folder;
    return inner.size() > folder.size() && inner.startsWith(folder) && inner.at(folder.size()) == QLatin1Char('/');
}

} // namespace

bool QBZTSearchController::setGatheredItemVariables(SearchItemInfo& item, const CatalogInfo& info, qint16 ferrowLabel)
{
    item.isMail = false;
    item.dataSize = item.rsrcSize = 0;
    item.originalName.clear();
    item.extension.clear();
    item.songInfo.reset();
    item.appSuppInfo.reset();
    item.exifInfo.reset();
    item.comparisonName.clear();
    item.fileInfo.fileType = info.finderInfo.fileType();
    item.fileInfo.fileCreator = info.finderInfo.fileCreator();
    item.fileInfo.finderFlags = info.finderInfo.finderFlags();
    item.permissions.userID = info.uid;
    item.permissions.groupID = info.gid;
    item.permissions.mode = quint16(info.mode & 0xFFFF);
    item.modDate = localClassicSeconds(info.modificationDate, wrongDate);
    item.createDate = localClassicSeconds(info.creationDate, wrongDate);
    item.isLocked = info.isLocked();
    item.ferrowLabel = ferrowLabel;
    item.itemCount = 0;
    item.imageDigest.reset();
    item.isApplication = false;
    item.isFolder = info.isFolder();
    if (!item.isFolder) {
        // Only a plain file is a message, an image or a result file: a pipe
        // or a device named by a library would hang or mislead the
        // comparisons.
        if (!S_ISREG(info.mode))
            return false;
        item.isPackage = false;
        item.dataSize = info.dataLogicalSize;
        item.rsrcSize = info.rsrcLogicalSize;
        return true;
    }
    bool isApplication = false;
    item.isPackage = QBFilesUtilities::sharedControl().itemRefIsPackage(item.ref, &isApplication);
    item.isApplication = item.isPackage && isApplication;
    return true;
}

void QBZTSearchController::processGatheredFileItem(SearchItemInfo item)
{
    const QBZTSearchCriteria* c = criteria();
    if (c && (c->isFolderEmpty() || c->isFolderNotEmpty())) {
        releaseUnusedMemoryItem(item);
        return;
    }
    auto report = [this](quint32 QBZTSearchController::*counter, void (QBZTSearchProgressDelegate::*tell)(quint32)) {
        QMutexLocker lock(&progressLock);
        ++(this->*counter);
        if (delegate_)
            (delegate_->*tell)(this->*counter);
    };
    const bool sameOrUnique = isSameSearch || isUniqueSearch;
    if (!sameOrUnique)
        report(&QBZTSearchController::itemsToCheck, &QBZTSearchProgressDelegate::setItemsToCheckCount);
    if (!checkForNoSameUniqueCriteria(&item)) {
        if (sameOrUnique)
            report(&QBZTSearchController::itemsToCheck, &QBZTSearchProgressDelegate::setItemsToCheckCount);
        report(&QBZTSearchController::checkedFilesCount, &QBZTSearchProgressDelegate::setCheckedCount);
        if (isUniqueSearch) {
            QMutexLocker lock(&progressLock);
            ++notDupesCount;
            itemsFoundCount = checkedFilesCount - notDupesCount;
            if (delegate_)
                delegate_->setFoundCount(itemsFoundCount);
        }
        releaseUnusedMemoryItem(item);
        return;
    }
    if (sameOrUnique)
        report(&QBZTSearchController::itemsToCheck, &QBZTSearchProgressDelegate::setItemsToCheckCount);
    QMutexLocker lock(&notificationLock);
    itemInfoCStyle.push_front(std::move(item));
}

qint16 QBZTSearchController::gatheredFileAlreadyExist(const FileRef& ref)
{
    // The file's identity is its device and inode: two files of two volumes
    // that share an inode number are two files.
    QMutexLocker lock(&nodeIdLock);
    return gatheredFileIds.insert({ref.device, ref.inode}).second ? 0 : -48;
}

void QBZTSearchController::addGatheredFileToAppRefsTree(const FileRef& ref, const QString& name)
{
    if (ref.isNull() || name.isEmpty())
        return;
    auto node = std::make_unique<FSRefTree>();
    node->ref = ref;
    node->object = name;
    QMutexLocker lock(&nodeIdLock);
    std::unique_ptr<FSRefTree>* place = &appRefsTree;
    while (*place) {
        FSRefTree* current = place->get();
        if (current->ref.device == ref.device && current->ref.inode == ref.inode)
            return;   // the same file: stored once
        const QString currentName = current->object.toString();
        place = currentName.compare(name, Qt::CaseInsensitive) > 0 ? &current->left : &current->right;
    }
    *place = std::move(node);
}

QVariantList QBZTSearchController::groupGatheredResultsByLocation(const QVariantList& entries)
{
    // Entries whose path cannot be resolved are dropped; the others are kept
    // unless they lie inside another entry that is a folder of the same
    // volume. The result runs in reverse input order.
    struct Entry {
        QVariantMap map;
        QString path;
        quint64 device = 0;
        bool isFolder = false;
    };
    std::vector<Entry> list;
    for (const QVariant& v : entries) {
        if (wasStopped())
            break;
        const QVariantMap map = v.toMap();
        const QString path = QDir::cleanPath(map.value(QStringLiteral("path")).toString());
        const FileRef ref = FileRef::fromPath(path);
        if (ref.isNull())
            continue;
        list.push_back({map, path, ref.device, map.value(QStringLiteral("isAFolder")).toBool()});
    }
    QVariantList result;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        bool inside = false;
        for (const Entry& f : list) {
            if (f.isFolder && &f != &*it && f.device == it->device && liesInside(it->path, f.path)) {
                inside = true;
                break;
            }
        }
        if (!inside)
            result.append(it->map);
    }
    return result;
}

} // namespace ferrow
