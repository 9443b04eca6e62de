/*
 * Turns the mount table into a list of volumes and answers questions about paths from it.
 * volumes() is the base: it drops hidden and repeated mounts and puts the startup volume first,
 * and the name, UUID and path lookups and both exported arrays walk its result.
 * directoryInfoForPath goes to the table directly, since it needs the mount under a resolved path.
 * Without a fixed table the mounts are read afresh on every call, so two calls can differ when
 * something is mounted in between. The location test stands apart and compares path texts without
 * touching the disk.
 */
#include "QBVolumeUtilities.h"
#include "platform/PathBytes.h"

#include "foundation/GlobalState.h"
#include "foundation/QBFilesUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtDebug>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>
#include <limits>

namespace ferrow {
namespace {

// Caps a count at the largest 32-bit value: 5,000,000,000 becomes 4,294,967,295, while smaller
// counts pass unchanged.
qint64 clampU32(unsigned long long v)
{
    return qint64(std::min<unsigned long long>(v, std::numeric_limits<std::uint32_t>::max()));
}

// Facts of a mounted file system; false when they cannot be read.
bool volumeFacts(const QString& mountPoint, bool readOnlyMount, QVariantMap& info)
{
    struct statvfs vfs {};
    if (::statvfs(SystemPath(mountPoint).c_str(), &vfs) != 0)
        return false;
    // statvfs counts blocks in fragment-size units; the block size steps in when a file system
    // reports zero there. With a unit of 4096, 1000 blocks make 4,096,000 bytes.
    const unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    info.insert(QStringLiteral("isLocked"), readOnlyMount || (vfs.f_flag & ST_RDONLY));
    // The file system counts inodes in use, files and folders together; it
    // keeps no separate count of folders.
    info.insert(QStringLiteral("filesCount"),
                clampU32(vfs.f_files >= vfs.f_ffree ? vfs.f_files - vfs.f_ffree : 0));
    info.insert(QStringLiteral("foldersCount"), qint64(0));
    info.insert(QStringLiteral("totSize"), qint64(vfs.f_blocks * unit));
    // f_bavail leaves out the blocks reserved for the superuser, so this is what an ordinary user
    // can still write.
    info.insert(QStringLiteral("freeSize"), qint64(vfs.f_bavail * unit));
    return true;
}

// The leading slash counts as a component of its own, while doubled and trailing slashes add
// nothing: "/" gives 1, "/home/a" gives 3 and "home/a" gives 2.
int componentCount(const QString& path)
{
    int n = path.startsWith(QLatin1Char('/')) ? 1 : 0;
    n += int(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
    return n;
}

} // namespace

QBVolumeUtilities::QBVolumeUtilities() = default;

QBVolumeUtilities::QBVolumeUtilities(const QList<MountEntry>& table, const QString& byLabelDir,
                                     const QString& byUuidDir)
    : fixedTable_(table), byLabelDir_(byLabelDir), byUuidDir_(byUuidDir)
{
}

QBVolumeUtilities& QBVolumeUtilities::sharedControl()
{
    static QBVolumeUtilities shared;
    return shared;
}

QList<MountEntry> QBVolumeUtilities::table() const
{
    return fixedTable_ ? *fixedTable_ : readMountTable();
}

QBVolumeUtilities::Volume QBVolumeUtilities::volumeFromEntry(const MountEntry& e) const
{
    Volume v;
    v.name = volumeNameForMount(e, byLabelDir_);
    v.mountPoint = e.mountPoint;
    v.fsType = e.fsType;
    v.source = e.source;
    v.device = e.device();
    v.uuid = uuidForDevice(v.device, byUuidDir_);
    v.mountId = e.mountId;
    v.readOnly = e.isReadOnly();
    v.isStartup = e.mountPoint == QLatin1String("/");
    return v;
}

QList<QBVolumeUtilities::Volume> QBVolumeUtilities::volumes() const
{
    const QList<MountEntry> t = table();
    // A mount point mounted over again shows the last mount only.
    QList<MountEntry> visible;
    // Each entry is compared with the later ones before mountIsVolume is asked. A later mount that
    // is no volume itself therefore still hides the disk below it.
    for (qsizetype i = 0; i < t.size(); ++i) {
        bool hidden = false;
        for (qsizetype j = i + 1; j < t.size() && !hidden; ++j)
            hidden = t.at(j).mountPoint == t.at(i).mountPoint;
        if (!hidden && mountIsVolume(t.at(i)))
            visible.append(t.at(i));
    }
    QList<Volume> out;
    QSet<std::uint64_t> devices;
    // The startup volume gets a pass of its own because it may stand anywhere in the table.
    // Recording its device keeps a second mount of the root file system out of the list.
    for (const MountEntry& e : visible) {
        if (e.mountPoint == QLatin1String("/")) {
            out.prepend(volumeFromEntry(e));
            devices.insert(e.device());
        }
    }
    if (out.isEmpty()) {
        Volume root;
        root.name = QStringLiteral("Linux");
        root.mountPoint = QStringLiteral("/");
        root.isStartup = true;
        out.append(root);
    }
    for (const MountEntry& e : visible) {
        // The same file system mounted twice is one volume, at its first place.
        if (e.mountPoint == QLatin1String("/") || devices.contains(e.device()))
            continue;
        // With one device mounted at /mnt/a and then at /mnt/b, only /mnt/a is listed.
        devices.insert(e.device());
        out.append(volumeFromEntry(e));
    }
    return out;
}

std::optional<QBVolumeUtilities::Volume> QBVolumeUtilities::volumeForPath(const QString& path) const
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    std::optional<Volume> best;
    // Several mount points can hold the path; for "/home/u/x" both "/" and "/home" do, and the
    // longer "/home" wins.
    for (const Volume& v : volumes()) {
        if (pathIsOnMountPoint(clean, v.mountPoint)
            && (!best || v.mountPoint.size() > best->mountPoint.size()))
            best = v;
    }
    return best;
}

QString QBVolumeUtilities::mountPathForVolumeName(const QString& name) const
{
    if (name.isEmpty())
        return {};
    // Names need not be unique. The first match in list order is taken, so the startup volume goes
    // before others of the same name.
    for (const Volume& v : volumes())
        if (v.name == name)
            return v.mountPoint;
    return {};
}

QString QBVolumeUtilities::mountPathForVolumeUuid(const QString& uuid) const
{
    if (uuid.isEmpty())
        return {};
    // UUID texts are compared without regard to case, as hexadecimal digits may be written either
    // way.
    for (const Volume& v : volumes())
        if (!v.uuid.isEmpty() && v.uuid.compare(uuid, Qt::CaseInsensitive) == 0)
            return v.mountPoint;
    return {};
}

QString QBVolumeUtilities::posixPathFromVolumePath(const QString& path) const
{
    static const QString prefix = QStringLiteral("/Volumes/");
    if (!path.startsWith(prefix))
        return path;
    // lstat does not follow links, so even a link with a missing target counts as existing and
    // leaves the path unchanged.
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) == 0)
        return path; // a real folder of that name is an ordinary folder
    // In "/Volumes/Data/a/b" the prefix is 9 characters long and the next slash is at 13, so the
    // name is the 4 characters "Data" and the rest is "/a/b". Without a further slash the name
    // runs to the end.
    const qsizetype slash = path.indexOf(QLatin1Char('/'), prefix.size());
    const QString name = path.mid(prefix.size(), slash < 0 ? -1 : slash - prefix.size());
    // Names hold "/" as ":" inside a path.
    QString volumeName = name;
    // "A:B" in a path is looked up as the label "A/B" first. The unchanged text is tried
    // afterwards for a label that really contains a colon.
    volumeName.replace(QLatin1Char(':'), QLatin1Char('/'));
    QString mount = mountPathForVolumeName(volumeName);
    if (mount.isEmpty() && volumeName != name)
        mount = mountPathForVolumeName(name);
    if (mount.isEmpty())
        return path;
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    // On the startup volume the rest is already the full path: with a volume named "Linux" there,
    // "/Volumes/Linux/etc" becomes "/etc", and the bare volume path becomes "/".
    if (mount == QLatin1String("/"))
        return rest.isEmpty() ? mount : QDir::cleanPath(rest);
    return QDir::cleanPath(mount + rest);
}

QVariantMap QBVolumeUtilities::directoryInfoForPath(const QString& path) const
{
    if (path.isEmpty())
        return {};
    const QBFilesUtilities& files = QBFilesUtilities::sharedControl();
    const QString abs = files.setAbsolutePath(path);
    struct stat st {};
    // stat follows links, so a link to a folder is judged as the folder it leads to.
    if (::stat(SystemPath(abs).c_str(), &st) != 0)
        return {};
    bool smartFolder = false;
    if (!S_ISDIR(st.st_mode)) {
        // The only non-folder accepted is a regular file whose last extension is exactly
        // "savedSearch", in that case.
        if (!S_ISREG(st.st_mode) || QFileInfo(abs).suffix() != QLatin1String("savedSearch"))
            return {};
        smartFolder = true;
    } else if (files.itemPathIsPackage(abs)) {
        return {};
    }

    char buf[PATH_MAX];
    // The mount has to be looked up by the resolved path, because a link may lead to another file
    // system. It also lets a link to a mount point give the volume shape.
    if (!::realpath(SystemPath(abs).c_str(), buf))
        return {};
    const QString real = decodePath(buf);
    const QList<MountEntry> t = table();
    const int idx = mountIndexForPath(t, real);
    if (idx < 0)
        return {};
    const MountEntry& mount = t.at(idx);

    QVariantMap info;
    // Only the root folder of a mount is described as a volume; a folder deeper in the same file
    // system takes the folder shape below.
    if (!smartFolder && real == mount.mountPoint) {
        if (!volumeFacts(mount.mountPoint, mount.isReadOnly(), info))
            return {};
        info.insert(QStringLiteral("name"), volumeNameForMount(mount, byLabelDir_));
        info.insert(QStringLiteral("path"), mount.mountPoint);
        info.insert(QStringLiteral("isDisk"), true);
        return info;
    }
    // None of these figures is used; the call only tests that the volume answers, so that a folder
    // on an unreadable one gives an empty map.
    struct statvfs vfs {};
    if (::statvfs(SystemPath(mount.mountPoint).c_str(), &vfs) != 0)
        return {};
    // The name comes from the resolved path but "path" keeps the form asked for: a link
    // /home/u/link to /data/pics yields "pics" and "/home/u/link".
    info.insert(QStringLiteral("name"), QFileInfo(real).fileName());
    info.insert(QStringLiteral("path"), abs);
    info.insert(QStringLiteral("isDisk"), false);
    info.insert(QStringLiteral("isSmartFolder"), smartFolder);
    return info;
}

QVariantList QBVolumeUtilities::volumesLocationArray() const
{
    QVariantList out;
    for (const Volume& v : volumes()) {
        // Done before the facts are read, so the default name is set even if the startup volume is
        // then left out.
        if (v.isStartup)
            SetDefaultVolumeName(v.name);
        QVariantMap info;
        // A volume whose facts cannot be read (a network server that went
        // away) is left out; the others are still listed.
        if (!volumeFacts(v.mountPoint, v.readOnly, info))
            continue;
        info.insert(QStringLiteral("name"), v.name);
        info.insert(QStringLiteral("path"), v.mountPoint);
        info.insert(QStringLiteral("isDisk"), true);
        out.append(info);
    }
    return out;
}

QVariantList QBVolumeUtilities::volumesArray() const
{
    QVariantList out;
    for (const Volume& v : volumes()) {
        if (v.isStartup)
            SetDefaultVolumeName(v.name);
        // No file system is queried here, so a volume that does not answer is still listed.
        // driveRefNum keeps the low 16 bits of the mount id: 70000 becomes 4464.
        out.append(QVariantMap{
            {QStringLiteral("name"), v.name},
            {QStringLiteral("path"), v.mountPoint},
            {QStringLiteral("driveRefNum"), qint64(std::uint16_t(v.mountId))},
            {QStringLiteral("uuid"), v.uuid},
            {QStringLiteral("device"), qint64(v.device)},
        });
    }
    return out;
}

QStringList QBVolumeUtilities::invisibleSystemItems()
{
    // The line feed that ends two of these names belongs to the name; an exact comparison fails if
    // it is trimmed.
    return {
        QStringLiteral("home"), QStringLiteral("net"), QStringLiteral("bin"), QStringLiteral("dev"),
        QStringLiteral("etc"), QStringLiteral("mach"), QStringLiteral("mach.sym"),
        QStringLiteral("mach_kernel.ctfsys"), QStringLiteral("mach_kernel"), QStringLiteral("sbin"),
        QStringLiteral("tmp"), QStringLiteral("usr"), QStringLiteral("var"),
        QStringLiteral(".Archived_Directories\n"), QStringLiteral(".fseventsd"),
        QStringLiteral(".HFS+ Private Directory Data\n"), QStringLiteral(".Metadata"),
        QStringLiteral(".Spotlight-V100"), QStringLiteral(".Trashes"), QStringLiteral(".vol"),
        QStringLiteral(".TemporaryItems"), QStringLiteral("cores"), QStringLiteral("Cleanup At Startup"),
        QStringLiteral("Desktop Folder"), QStringLiteral("Network Trash Folder"), QStringLiteral("Network"),
        QStringLiteral("private"), QStringLiteral("Temporary Items"), QStringLiteral("TheVolumeSettingsFolder"),
        QStringLiteral("Volumes"), QStringLiteral("automount"), QStringLiteral(".Archived_Directories?"),
    };
}

QStringList QBVolumeUtilities::visibleSystemItems()
{
    return {QStringLiteral("Library"), QStringLiteral("System"), QStringLiteral("System Folder")};
}

QStringList QBVolumeUtilities::linuxSystemItems()
{
    return {
        QStringLiteral("proc"), QStringLiteral("sys"), QStringLiteral("run"), QStringLiteral("boot"),
        QStringLiteral("lib"), QStringLiteral("lib32"), QStringLiteral("lib64"), QStringLiteral("libx32"),
        QStringLiteral("lost+found"), QStringLiteral("media"), QStringLiteral("mnt"), QStringLiteral("opt"),
        QStringLiteral("root"), QStringLiteral("snap"), QStringLiteral("srv"), QStringLiteral("efi"),
    };
}

bool QBVolumeUtilities::location(const QString& path, const QVariantList& array)
{
    if (array.isEmpty())
        return false;
    const QVariant& first = array.first();
    bool ofPaths;
    // The first element fixes how the whole array is read. Later elements of the other kind yield
    // no path text and are skipped in the loop.
    if (first.typeId() == QMetaType::QString) {
        ofPaths = true;
    } else if (first.typeId() == QMetaType::QVariantMap
               && first.toMap().value(QStringLiteral("path")).typeId() == QMetaType::QString) {
        ofPaths = false;
    } else {
        qWarning().noquote()
            << "In the [QBFilesUtilities location:(NSString *) isContainedInArray(NSArray *)] function the supplied "
               "array doesn't contain a path string nor a dictionary with \"path\" as a key.";
        return false;
    }
    const int count = componentCount(path);
    for (const QVariant& element : array) {
        QVariant p = ofPaths ? element : element.toMap().value(QStringLiteral("path"));
        if (p.typeId() != QMetaType::QString)
            continue;
        const QString e = p.toString();
        // An empty element has to go: with a slash added it would be "/", the start of every
        // absolute path.
        if (e.isEmpty())
            continue;
        // An element with fewer components can only be an ancestor; otherwise it is the path
        // itself or lies below it. For "/a/b", both "/a" and "/a/b/c" match. The added slash keeps
        // "/a/bc" from matching "/a/b".
        if (componentCount(e) < count) {
            if (path.startsWith(e + QLatin1Char('/')))
                return true;
        } else if (e == path || e.startsWith(path + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

} // namespace ferrow
