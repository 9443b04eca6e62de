#pragma once
// The iPhoto library reader.
//
// Finds the iPhoto library's album data file and reads its image list and
// album list. The file is the one a Mac keeps, read from the same places
// under the user's home:
//   ~/Library/Preferences/com.apple.iApps.plist   "iPhotoRecentDatabases"
//   ~/Pictures/iPhoto Library/AlbumData.xml        the default library
// An absent file means the library is not installed; the user is never
// asked. Nothing here ever writes a file of the other application.
#include "engine/SearchRecords.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace ferrow {

namespace iphoto {
inline const QString kMasterImageList = QStringLiteral("Master Image List");
inline const QString kListOfAlbums = QStringLiteral("List of Albums");
inline const QString kImagePath = QStringLiteral("ImagePath");
inline const QString kTrackId = QStringLiteral("trackId");
inline const QString kFLabel = QStringLiteral("fLabel");
inline const QString kLatitude = QStringLiteral("latitude");
inline const QString kLongitude = QStringLiteral("longitude");
inline const QString kIsiPhoto = QStringLiteral("isiPhoto");
inline const QString kRecentDatabases = QStringLiteral("iPhotoRecentDatabases");
inline const QString kAlbumDataFileName = QStringLiteral("AlbumData.xml");
} // namespace iphoto

class QBiPhotoSupport {
public:
    // The shared instance (there is only ever one).
    static QBiPhotoSupport& sharedControl();

    // The album data file's path: the first of the iApps preferences' recent
    // iPhoto databases, else the default file when it exists, else empty.
    QString sourceiPhotoLocationPath() const;

    // One image record per image of the album data file at path (null path:
    // sourceiPhotoLocationPath(); empty path: none): the image's dictionary
    // with "trackId" (the image number) and "fLabel" (the label of its album
    // in the container tree, -2 without a tree) added; with a tree, images of
    // no chosen album are left out. A missing, unreadable or malformed file
    // gives an empty array and, when error is given, a message naming the
    // file.
    QVariantList iPhotoDataWithPath(const QString& path, const IdsTree* onlyContainedIn,
                                    QString* error = nullptr) const;

    // The file's "List of Albums"; nil (invalid) when there is none.
    QVariant iPhotoAlbums() const;

private:
    QBiPhotoSupport() = default;
};

} // namespace ferrow
