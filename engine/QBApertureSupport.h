#pragma once
// The Aperture library as the search reads it: Aperture's preferences, the
// image list of the library's XML data file, the library version, its
// masters and database folders, the master images with their first version
// from the library database, and the mount point of a volume the library
// knows by its identifier. Nothing here writes to the library.
//
// Aperture's preferences are read from the same place under the user's home
// as on a Mac: ~/Library/Preferences/com.apple.Aperture.plist. The database
// is read with SQLite (QBSQLite), read-only.
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow {

class QBApertureSupport {
public:
    static QBApertureSupport& sharedControl();

    // Path of the library's XML data file, or the empty string.
    QString sourceApertureLocationPath() const;
    // Item records {"ImagePath", "trackId"} of the images and movies of the
    // XML file at path (a null path: sourceApertureLocationPath(); an empty
    // one: none).
    QVariantList apertureDataWithPath(const QString& path = {}) const;
    // The library version as an integer ("3.1" 310, "3.0.3" 303, "3.1.2"
    // 312); 0 when it cannot be read or the path is empty but not null (a
    // null path: the default library's).
    int apertureVersionWithPath(const QString& path = {}) const;
    // The version text of a library's Info.plist as an integer.
    static int versionFromString(const QString& shortVersion);
    // Path of the Aperture application (its desktop entry), or a null string.
    QString apertureAppPath() const;
    // The XML file's "List of Albums", or an empty list.
    QVariantList apertureAlbums() const;
    // "Masters" / "Database" folder of the library: a null string without
    // preferences or "LibraryPath", the empty string when the library path is
    // empty or the folder does not exist.
    QString apertureMasterFolderPath() const;
    QString apertureDatabasePath() const;
    // Master records {"projectUuid", "imagePath", "fileVolumeUuid", "uuid"}
    // (uuid: the master's version number 1), in the order of the master table.
    QVariantList arrayDataFromSQLDatabase() const;
    // The mount point of the volume recorded as volumeUuid in the library's
    // volume records; else the mount point of a volume of the recorded name,
    // else "/Volumes/" and that name; the empty string when there is no such
    // record or it cannot be used.
    QString volumeNameWithVolumeUUID(const QString& volumeUuid) const;

    // Matching masters to their first versions (the version tree): for every
    // master row {"uuid", "projectUuid", "imagePath", "fileVolumeUuid"} the
    // version row {"uuid", "masterUuid"} whose masterUuid equals the
    // master's uuid without regard to case; masters without one are left out.
    static QVariantList mastersWithVersions(const QVariantList& masters, const QVariantList& versions);

    // Aperture's preferences file, and its contents (empty when missing).
    static QString preferencesPath();
    QVariantMap aperturePreferences() const;

private:
    QString libraryFolder(const QString& name) const;
};

} // namespace ferrow
