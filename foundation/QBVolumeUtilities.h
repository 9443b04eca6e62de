#pragma once
// Volumes and location facts: the LocationInfo of a volume or folder, the
// lists of mounted volumes, the system item names a location may hide, and
// the test whether a path lies in, on or above a list of locations.
//
// Volumes come from the mount table (platform/MountTable.h): the startup
// volume is the file system mounted at "/", and every other mount of a disk,
// partition, disc image, network or user file system is a volume, in the
// order of the table. A volume's name is its file system's label, else
// "Linux" for the startup volume, else its mount point's last component.
// A "/Volumes/NAME" path of other systems is the path under the mount point
// of the volume named NAME; that form is only ever recognized at the start
// of a path (posixPathFromVolumePath).
#include "platform/MountTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace ferrow {

class QBVolumeUtilities {
public:
    struct Volume {
        QString name;
        QString mountPoint;
        QString fsType;
        QString source;
        QString uuid;        // from /dev/disk/by-uuid, empty when none
        std::uint64_t device = 0;
        int mountId = 0;
        bool readOnly = false;
        bool isStartup = false;
    };

    // Reads the process's mount table and /dev/disk at each call.
    QBVolumeUtilities();
    // A fixed mount table and by-label/by-uuid folders (for tests).
    QBVolumeUtilities(const QList<MountEntry>& table, const QString& byLabelDir, const QString& byUuidDir);
    static QBVolumeUtilities& sharedControl();

    // LocationInfo of a folder, a volume's root folder or a smart-folder file
    // (extension "savedSearch"); an empty map for a missing path, another
    // kind of file, a package or application, or a volume that cannot be read.
    //   volume shape: "name", "path" (mount point), "isDisk" YES, "isLocked",
    //                 "filesCount", "foldersCount", "totSize", "freeSize"
    //   folder shape: "name", "path", "isDisk" NO, "isSmartFolder"
    QVariantMap directoryInfoForPath(const QString& path) const;
    // Volume-shape LocationInfo of every volume, the startup volume first.
    // Sets DefaultVolumeName() to the startup volume's name.
    QVariantList volumesLocationArray() const;
    // {"name", "path", "driveRefNum", "uuid", "device"} of every volume, the
    // startup volume first. Sets DefaultVolumeName() as well.
    QVariantList volumesArray() const;

    static QStringList invisibleSystemItems();
    static QStringList visibleSystemItems();
    // Names at the top of a Linux root file system that are the system's own
    // (kernel trees, boot files, mount folders); not part of the lists above.
    static QStringList linuxSystemItems();

    // Whether path lies inside an element, is one, or holds one. array: paths
    // (texts) or dictionaries with "path"; its first element decides which.
    // An array of anything else is reported on the log and answers NO.
    static bool location(const QString& path, const QVariantList& array);

    // The volumes, startup volume first.
    QList<Volume> volumes() const;
    // The volume whose mount point is the longest prefix of path (absolute).
    std::optional<Volume> volumeForPath(const QString& path) const;
    // Mount point of the volume named name / with that UUID; empty if none.
    QString mountPathForVolumeName(const QString& name) const;
    QString mountPathForVolumeUuid(const QString& uuid) const;
    // "/Volumes/NAME/rest" -> the mount point of the volume NAME + "/rest",
    // when such a volume is mounted and the path does not exist as it is;
    // any other path comes back unchanged.
    QString posixPathFromVolumePath(const QString& path) const;

private:
    QList<MountEntry> table() const;
    Volume volumeFromEntry(const MountEntry& e) const;

    std::optional<QList<MountEntry>> fixedTable_;
    QString byLabelDir_ = QStringLiteral("/dev/disk/by-label");
    QString byUuidDir_ = QStringLiteral("/dev/disk/by-uuid");
};

} // namespace ferrow
