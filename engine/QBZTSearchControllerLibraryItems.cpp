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
    item.dataSize = 0;
    item.setRsrcSize(0);
    initializeItemInfo(item);
    {
        SearchFileInfo f = item.fileInfo();
        f.fileType = info.finderInfo.fileType();
        f.fileCreator = info.finderInfo.fileCreator();
        f.finderFlags = info.finderInfo.finderFlags();
        item.setFileInfo(f);
    }
    item.permissions.userID = info.uid;
    item.permissions.groupID = info.gid;
    item.permissions.mode = quint16(info.mode & 0xFFFF);
    item.modDate = localClassicSeconds(info.modificationDate, wrongDate);
    item.createDate = localClassicSeconds(info.creationDate, wrongDate);
    item.isLocked = info.isLocked();
    item.ferrowLabel = ferrowLabel;
    item.setItemCount(0);
    item.setImageDigest(nullptr);
    item.isApplication = false;
    item.isFolder = info.isFolder();
    item.walked = SearchWalkFacts();
    if (!item.isFolder) {
        // Only a plain file is a message, an image or a result file: a pipe
        // or a device named by a library would hang or mislead the
        // comparisons.
        if (!S_ISREG(info.mode))
            return false;
        item.isPackage = false;
        item.dataSize = info.dataLogicalSize;
        item.setRsrcSize(info.rsrcLogicalSize);
        // What was read of it (the time not to the nanosecond).
        item.walked.kind = S_IFREG;
        item.walked.size = info.dataLogicalSize;
        return true;
    }
    bool isApplication = false;
    item.isPackage = QBFilesUtilities::sharedControl().itemRefIsPackage(item.ref, &isApplication);
    item.isApplication = item.isPackage && isApplication;
    return true;
}

void QBZTSearchController::processGatheredFileItem(SearchItemInfo item)
{
    processFileItem(std::move(item));
}

qint16 QBZTSearchController::gatheredFileAlreadyExist(const FileRef& ref)
{
    // The file's identity is its device and inode: two files of two volumes
    // that share an inode number are two files.
    return idAlreadyExist(ref);
}

void QBZTSearchController::addGatheredFileToAppRefsTree(const FileRef& ref, const QString& name)
{
    if (ref.isNull() || name.isEmpty())
        return;
    auto node = std::make_unique<FSRefTree>();
    node->ref = ref;
    node->object = name;
    QMutexLocker lock(&nodeIdLock);
    addNodeAppRefToTree(std::move(node), appRefsTree);
}

QVariantList QBZTSearchController::groupGatheredResultsByLocation(const QVariantList& entries)
{
    return groupItemsByLocation(entries);
}

} // namespace ferrow
