// Smart-folder gathering: the result of a saved search becomes part of the
// search. Files become items with the smart folder's label; folders are
// walked like searched folders, and results inside a result folder are left
// to that folder's walk.
#include "engine/QBZTSearchController.h"

#include "engine/QBMDQuery.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/QBFilesUtilities.h"
#include "platform/CatalogInfo.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtDebug>

#include <thread>

namespace ferrow {

namespace {

QString stepText(int step)
{
    QString text = tr_(QStringLiteral("managingSmartFolder"));
    if (text.contains(QLatin1String("%d")))
        text.replace(QLatin1String("%d"), QString::number(step));
    return text;
}

} // namespace

void QBZTSearchController::gatherSmartFolderItemsWithDict(const QVariantMap& entry, qint16 ferrowLabel)
{
    const QString path = entry.value(searchkeys::kPath).toString();
    auto query = std::make_shared<QBMDQuery>();
    queryFerrowLabel = ferrowLabel;
    queryisWorking = true;
    {
        QMutexLocker lock(&notificationLock);
        smartFolderError.clear();
        queries.append(query);
    }
    QBMDQuery::Delegate d;
    d.queryDoneQbQuery = [this](const QVariantList& results, QBMDQuery* q) { queryDone(results, q); };
    d.queryFailed = [this](const QString& error, QBMDQuery* q) {
        // The saved search cannot be run: the gathering ends with the error.
        {
            QMutexLocker lock(&notificationLock);
            smartFolderError = error;
        }
        onMainThread([error](QBZTSearchProgressDelegate& del) { del.setMainInfoName(error); });
        std::shared_ptr<QBMDQuery> keep;
        {
            QMutexLocker lock(&notificationLock);
            for (qsizetype i = 0; i < queries.size(); ++i)
                if (queries.at(i).get() == q)
                    keep = queries.takeAt(i);
        }
        endQueryGathering();
        // keep goes last, on this (the query's own) thread.
    };
    d.wasStopped = [this] { return wasStopped(); };
    query->queryWithSmartFolderPath(path, std::move(d));
}

void QBZTSearchController::queryDone(const QVariantList& results, QBMDQuery* qbQuery)
{
    std::shared_ptr<QBMDQuery> keep;
    {
        QMutexLocker lock(&notificationLock);
        for (qsizetype i = 0; i < queries.size(); ++i)
            if (queries.at(i).get() == qbQuery)
                keep = queries.takeAt(i);
    }
    // The query object lives until the gathering thread is done with it.
    std::thread([this, results, keep] { doQuerySearch(results); }).detach();
}

void QBZTSearchController::doQuerySearch(const QVariantList& results)
{
    // This thread gathers only: the folders it walks queue their items for
    // the search thread's comparison pass.
    setGatheringOnlyThread(true);
    const qsizetype n = results.size();
    onMainThread([text = stepText(1)](QBZTSearchProgressDelegate& d) { d.setMainInfoName(text); });
    {
        // The number of results is shown; the counter itself keeps counting
        // the items that are tested, these and those of other locations.
        QMutexLocker lock(&progressLock);
        setItemsToCheckProgress(quint32(n));
    }
    const QBFilesUtilities& files = QBFilesUtilities::sharedControl();
    QVariantList entries;
    int folders = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QString path = results.at(i).toString();
        if (!path.isEmpty()) {
            const bool isFolder = files.itemIsFolder(path);
            folders += isFolder ? 1 : 0;
            entries.append(QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("isAFolder"), isFolder}});
        }
        {
            QMutexLocker lock(&progressLock);
            setItemsCheckedProgress(quint32(i));
        }
        if (wasStopped())
            break;
    }
    if (!wasStopped()) {
        if (folders > 0) {
            {
                QMutexLocker lock(&progressLock);
                setItemsCheckedProgress(0);
            }
            onMainThread([text = stepText(2)](QBZTSearchProgressDelegate& d) { d.setMainInfoName(text); });
            entries = groupGatheredResultsByLocation(entries);
            onMainThread([text = tr_(QStringLiteral("scanning"))](QBZTSearchProgressDelegate& d) {
                d.setMainInfoName(text);
            });
        }
        for (const QVariant& v : std::as_const(entries)) {
            const QVariantMap e = v.toMap();
            const QString path = QDir::cleanPath(e.value(QStringLiteral("path")).toString());
            OSErr err = kNoErr;
            const FileRef ref = files.fsRefFromPath(path, &err);
            if (err != kNoErr || ref.isNull())
                continue;
            if (e.value(QStringLiteral("isAFolder")).toBool()) {
                // Walked like a searched folder, without exclusions.
                if (folderSearcher_) {
                    QVariantMap location{{searchkeys::kPath, ref.path},
                                         {searchkeys::kName, QFileInfo(ref.path).fileName()},
                                         {searchkeys::kExcluded, QVariantList()}};
                    folderSearcher_(*this, location, queryFerrowLabel);
                } else {
                    searchForRef(ref, nullptr, queryFerrowLabel);
                }
            } else {
                CatalogInfo info;
                if (getCatalogInfo(ref.path, kCatInfoAll, info) == kNoErr) {
                    SearchItemInfo item;
                    item.ref = ref;
                    if (setGatheredItemVariables(item, info, queryFerrowLabel)) {
                        item.setOriginalName(QFileInfo(ref.path).fileName());
                        processGatheredFileItem(std::move(item));
                    }
                }
            }
            if (wasStopped())
                break;
        }
    }
    setGatheringOnlyThread(false);
    endQueryGathering();
}

} // namespace ferrow
