// The iPhoto gathering of a search: the image list split between two
// workers, while the search thread runs the comparison pass on what they
// queue.
#include "engine/QBZTSearchController.h"

#include "engine/QBExifImage.h"
#include "engine/QBKWRFilesUtilities.h"
#include "engine/QBiPhotoSupport.h"
#include "platform/CatalogInfo.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <cmath>

namespace ferrow {

using namespace iphoto;

namespace {

const QString kItems = QStringLiteral("items");
const QString kWorkerLabel = QStringLiteral("ferrowLabel");

} // namespace

QVariantList QBZTSearchController::iPhotoWorkerArguments(const QVariantList& images, qint16 ferrowLabel)
{
    const qsizetype n = images.size();
    const qsizetype half = n / 2;
    const QVariant label = QVariant::fromValue<qint16>(ferrowLabel);
    if (n == 0)
        return {};
    // A library of a single image still has it gathered (or left out of the
    // walk when the library is excluded), by one worker.
    if (half == 0)
        return {QVariantMap{{kItems, images}, {kWorkerLabel, label}}};
    return {QVariantMap{{kItems, images.mid(0, half)}, {kWorkerLabel, label}},
            QVariantMap{{kItems, images.mid(half)}, {kWorkerLabel, label}}};
}

void QBZTSearchController::processiPhotoLocation(const QString& path, qint16 ferrowLabel, const QVariantList& albums)
{
    const QBZTSearchCriteria* cr = criteria();
    if (!cr)
        return;
    // 1.
    iPhotoIsWorking = 0;
    QVariantList images;
    QString readError;
    {
        std::unique_ptr<IdsTree> tree;
        if (!albums.isEmpty())
            tree = idListTreeWithArray(albums, &ferrowLabel);
        images = QBiPhotoSupport::sharedControl().iPhotoDataWithPath(path, tree.get(), &readError);
    }
    if (!readError.isEmpty())
        reportLibraryReadError(QStringLiteral("iPhoto"), readError);

    // 2.-3. Two halves, two workers (one for a single image).
    const QVariantList arguments = iPhotoWorkerArguments(images, ferrowLabel);
    if (arguments.isEmpty())
        return;
    std::vector<std::unique_ptr<QThread>> workers;
    for (const QVariant& argument : arguments) {
        ++iPhotoIsWorking;
        const QVariantMap arg = argument.toMap();
        std::unique_ptr<QThread> worker(QThread::create(onGate([this, arg] { firstPassForiPhotoWithArray(arg); })));
        worker->setObjectName(QStringLiteral("iPhoto"));
        worker->start();
        workers.push_back(std::move(worker));
    }

    // 4. Wait, running the comparison pass on what the workers queue.
    const bool excluded = cr->excludeiPhotoItems();
    for (;;) {
        if (QAbstractEventDispatcher* events = QThread::currentThread()->eventDispatcher())
            events->processEvents(QEventLoop::AllEvents);
        if (!excluded)
            secondTestProcess();
        if (iPhotoIsWorking.load() == 0)
            break;
        QThread::msleep(5);
    }
    for (auto& worker : workers)
        worker->wait();
}

void QBZTSearchController::firstPassForiPhotoWithArray(const QVariantMap& argument)
{
    const QBZTSearchCriteria* cr = criteria();
    const QVariantList items = argument.value(kItems).toList();
    const qint16 defaultLabel = qint16(argument.value(kWorkerLabel).toInt());
    const bool excluded = cr && cr->excludeiPhotoItems();
    const bool onlyDead = cr && cr->isOnlyDead();

    for (const QVariant& value : items) {
        if (!cr)
            break;
        const QVariantMap image = value.toMap();
        // 1.
        const QVariant imagePath = image.value(kImagePath);
        QString filePath;
        if (imagePath.typeId() == QMetaType::QString && imagePath.toString().startsWith(QLatin1Char('/')))
            filePath = imagePath.toString();
        const qint16 fLabel = qint16(image.value(kFLabel).toInt());
        // 2.
        if (wasStopped())
            break;
        const FileRef ref = QBKWRFilesUtilities::existingFileRef(filePath);
        if (!ref.isNull()) {
            // 3. The file exists.
            if (!onlyDead) {
                const QString name = QFileInfo(ref.path).fileName();
                if (excluded) {
                    CatalogInfo cat;
                    if (getCatalogInfo(ref.path, kCatInfoNodeFlags, cat) == kNoErr) {
                        auto node = std::make_unique<FSRefTree>();
                        node->ref = ref;
                        node->object = name;
                        QMutexLocker lock(&iPhotoLock);
                        addNodeAppRefToTree(std::move(node), appRefsTree);
                    }
                } else if (idAlreadyExist(ref) == 0) {
                    // The file's identity is its device and inode, the same
                    // record the Aperture gathering keeps: an image file
                    // reached through both libraries is one item.
                    SearchItemInfo info;
                    info.ref = ref;
                    if (setLibraryItemVariables(info, fLabel == -2 ? defaultLabel : fLabel)) {
                        info.setOriginalName(name);
                        setiPhotoImagesInfo(image, info);
                        processFileItem(std::move(info));
                    }
                }
            }
        } else if (!excluded) {
            // 4. The file is missing. The flag is set before asking, so that
            // the other worker does not ask as well.
            if (!cr->isDeads() && !alreadyAskedForDead.exchange(true)) {
                askToContinueWithDictionary({{QStringLiteral("string"), QStringLiteral("Missing_Files_Detected")},
                                             {QStringLiteral("message"), QStringLiteral("Missing_Files_Detected_Mess")},
                                             {QStringLiteral("isAskWithView"), true},
                                             {QStringLiteral("app"), QStringLiteral("iPhoto")}});
            }
            QMutexLocker lock(&progressLock);
            if (cr->isDeads()) {
                QVariantMap dead = image;
                dead.insert(QStringLiteral("isiTunes"), false);
                dead.insert(kIsiPhoto, true);
                dead.insert(QStringLiteral("Location"),
                            imagePath.typeId() == QMetaType::QString ? imagePath.toString() : QString(QLatin1String("")));
                deadItems.append(dead);
            }
            if (onlyDead)
                ++itemsFoundCount;
        }
        // 5.
        if (onlyDead)
            updatecountsForOnlyDeads();
    }
    QMutexLocker lock(&iPhotoLock);
    --iPhotoIsWorking;
}

void QBZTSearchController::setiPhotoImagesInfo(const QVariantMap& image, SearchItemInfo& info)
{
    auto supp = std::make_unique<AppSuppInfo>();
    const QVariant trackId = image.value(kTrackId);
    if (trackId.isValid()) {
        supp->isAperture = false;
        supp->itemID = trackId;
        supp->mailSize = 0;

        // Coordinates keep their sign: south and west go into the
        // hemisphere letters, as the EXIF reader keeps them. An image at 0, 0
        // is taken as one without coordinates.
        const QVariant lat = image.value(kLatitude);
        const QVariant lon = image.value(kLongitude);
        bool latOk = false, lonOk = false;
        const double latitude = lat.toDouble(&latOk);
        const double longitude = lon.toDouble(&lonOk);
        if (lat.isValid() && lon.isValid() && latOk && lonOk && std::isfinite(latitude) && std::isfinite(longitude)
            && std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0 && (latitude != 0.0 || longitude != 0.0)) {
            auto exif = QBExifImage::initializeInfoStruct();
            exif->latitude = std::fabs(latitude);
            exif->longitude = std::fabs(longitude);
            exif->latitudeRef = latitude < 0 ? QStringLiteral("S") : QStringLiteral("N");
            exif->longitudeRef = longitude < 0 ? QStringLiteral("W") : QStringLiteral("E");
            info.setExifInfo(std::move(exif));
        }
    }
    info.setAppSuppInfo(std::move(supp));
}

} // namespace ferrow
