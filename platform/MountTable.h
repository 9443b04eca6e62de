#pragma once
// The mount table (/proc/self/mountinfo) and the names and identifiers of
// mounted file systems (/dev/disk/by-label, /dev/disk/by-uuid).
//
// A path belongs to the mount whose mount point is the longest prefix of the
// path, compared component by component; of equal mount points the one
// mounted last (later in the table) wins, since it hides the others.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace ferrow {

struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    QString root;        // the folder of the file system mounted here ("/" unless a bind mount)
    QString mountPoint;  // where it is mounted
    QString options;     // per-mount options ("rw,relatime")
    QString fsType;      // "ext4", "tmpfs", "fuse.sshfs" ...
    QString source;      // "/dev/sda1", "tmpfs" ...
    QString superOptions;

    bool isReadOnly() const;
    std::uint64_t device() const;
};

// Parses the text of a mountinfo file; malformed lines are skipped.
QList<MountEntry> parseMountInfo(const QByteArray& text);
// The mount table of this process, read now (empty when it cannot be read).
QList<MountEntry> readMountTable();

// Whether path is mountPoint or lies below it (component-wise: "/a" holds
// "/a/b", not "/ab"). Both paths absolute and clean.
bool pathIsOnMountPoint(const QString& path, const QString& mountPoint);
// The index of the mount that holds path (absolute and clean; resolve
// symbolic links first for the real mount), or -1.
int mountIndexForPath(const QList<MountEntry>& table, const QString& path);

// Whether a mount is one a user would call a volume (a disk, a partition, a
// disc image, a network or user file system), not a kernel or runtime file
// system. The root mount always is.
bool mountIsVolume(const MountEntry& entry);

// The label or UUID of the file system on a block device, looked up in a
// by-label or by-uuid folder (default /dev/disk/...): the entry whose device
// node has that device number. Empty when there is none.
QString labelForDevice(std::uint64_t device, const QString& byLabelDir = QStringLiteral("/dev/disk/by-label"));
QString uuidForDevice(std::uint64_t device, const QString& byUuidDir = QStringLiteral("/dev/disk/by-uuid"));
// Decodes the "\x20" escapes of udev's link names.
QString decodeUdevName(const QString& name);
// The device number of the file system holding uuid, if a node for it exists.
std::optional<std::uint64_t> deviceForUuid(const QString& uuid,
                                           const QString& byUuidDir = QStringLiteral("/dev/disk/by-uuid"));

// The name of the volume mounted by entry: the file system's label when it
// has one; else, for the file system mounted at "/", "Linux"; else the last
// component of the mount point.
QString volumeNameForMount(const MountEntry& entry,
                           const QString& byLabelDir = QStringLiteral("/dev/disk/by-label"));
// The name of the volume mounted at "/" in this process's mount table.
QString startupVolumeName();

} // namespace ferrow
