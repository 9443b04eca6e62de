/*
 * Locates the iPhoto album data file and reads it as a property list, yielding either one record
 * per image or the album list as stored. Both readers get their default path from the same lookup
 * and treat an empty path as nothing to read, not as an error. Neither keeps its result, so each
 * call reads again.
 */
#include "engine/QBiPhotoSupport.h"

#include "engine/QBKWRFilesUtilities.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <limits>

namespace ferrow {

using namespace iphoto;

QBiPhotoSupport& QBiPhotoSupport::sharedControl()
{
    static QBiPhotoSupport shared;
    return shared;
}

QString QBiPhotoSupport::sourceiPhotoLocationPath() const
{
    QString path = QBKWRFilesUtilities::recentDatabasePath(kRecentDatabases);
    if (path.isEmpty()) {
        const QString standard =
            QDir::cleanPath(paths::home() + QStringLiteral("/Pictures/iPhoto Library/") + kAlbumDataFileName);
        if (QFileInfo::exists(standard))
            path = standard;
    }
    // Never null: iPhotoDataWithPath takes a null path as a request for this lookup, so an empty
    // result passed back to it ends there.
    return path.isNull() ? QString(QLatin1String("")) : path;
}

QVariantList QBiPhotoSupport::iPhotoDataWithPath(const QString& givenPath, const IdsTree* onlyContainedIn,
                                                 QString* error) const
{
    const QString path = givenPath.isNull() ? sourceiPhotoLocationPath() : givenPath;
    QVariantList images;
    if (path.isEmpty())
        return images;
    QString readError;
    const QVariant top = plist::readFile(path, &readError);
    if (!top.isValid()) {
        if (error)
            *error = readError;
        return images;
    }
    if (top.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("%1: not an iPhoto album data file (no dictionary at the top)").arg(path);
        return images;
    }
    // A missing image list passes and gives an empty result without an error; only a value of
    // another type is reported.
    const QVariant listValue = top.toMap().value(kMasterImageList);
    if (listValue.isValid() && listValue.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("%1: not an iPhoto album data file (\"%2\" is not a dictionary)")
                         .arg(path, kMasterImageList);
        return images;
    }
    const QVariantMap all = listValue.toMap();
    // Keys are visited in string order, so "10" comes before "9".
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const qint64 number = QBKWRFilesUtilities::integerValue(it.key());
        // Stays -2 in the record when no tree is given to filter by.
        qint16 label = -2;
        if (onlyContainedIn) {
            // Checked before narrowing, as 4294967297 would otherwise wrap to 1 and could match
            // another image's id.
            if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
                continue;
            if (!itemId(qint32(number), onlyContainedIn, &label))
                continue;
        }
        QVariantMap record = it.value().toMap();
        record.insert(kTrackId, number);
        record.insert(kFLabel, QVariant::fromValue<qint16>(label));
        images.append(record);
    }
    return images;
}

QVariant QBiPhotoSupport::iPhotoAlbums() const
{
    const QString path = sourceiPhotoLocationPath();
    if (path.isEmpty())
        return {};
    QString error;
    const QVariant top = plist::readFile(path, &error);
    // Also catches a failed read, since an invalid variant is no map either.
    if (top.typeId() != QMetaType::QVariantMap) {
        qWarning().noquote() << "iPhoto album data not readable:" << (error.isEmpty() ? path : error);
        return {};
    }
    const QVariant albums = top.toMap().value(kListOfAlbums);
    if (albums.typeId() != QMetaType::QVariantList)
        return {};
    return albums;
}

} // namespace ferrow
