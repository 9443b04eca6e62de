/*
 * Turns the kernel's mount list into MountEntry records and answers which mount holds a path,
 * whether it counts as a volume and what it is called. readMountTable feeds the proc file to
 * parseMountInfo, and the resulting list, in file order, is what mountIndexForPath and
 * startupVolumeName search. Labels and UUIDs are found by matching an entry's device number
 * against the nodes in a folder of links. Mounts are not cached here, so a list that a caller
 * keeps goes stale.
 */
#include "MountTable.h"
#include "platform/PathBytes.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace ferrow {
namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
QString unescapeField(const QByteArray& f)
{
    // Collects bytes and decodes only at the end, so a multi-byte character reaches decodePath
    // whole. "\040" is octal 40, which is 32, a space.
    QByteArray out;
    out.reserve(f.size());
    for (qsizetype i = 0; i < f.size(); ++i) {
        const char c = f.at(i);
        if (c == '\\' && i + 3 < f.size()) {
            const QByteArray oct = f.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char d : oct)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(oct.toInt(nullptr, 8)));
                // With the loop's own step this passes all four characters, so a decoded backslash
                // never starts another escape: "\134040" gives the text "\040".
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return decodePath(out);
}

QString findNodeForDevice(std::uint64_t device, const QString& dir)
{
    if (device == 0)
        return {};
    const QDir d(dir);
    // Sorted, so that of several links to one device the same one is chosen each time.
    // QDir::System keeps device nodes in the listing.
    const QStringList names = d.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names) {
        struct stat st {};
        // stat follows the link to the device node.
        if (::stat(SystemPath(d.filePath(n)).c_str(), &st) != 0)
            continue;
        // st_rdev is the device the node stands for; st_dev would be the file system that holds
        // the node.
        if (S_ISBLK(st.st_mode) && std::uint64_t(st.st_rdev) == device)
            return n;
    }
    return {};
}

} // namespace

bool MountEntry::isReadOnly() const
{
    return options.split(QLatin1Char(',')).contains(QLatin1String("ro"));
}

std::uint64_t MountEntry::device() const
{
    // makedev packs the pair in the same form as st_rdev, so findNodeForDevice can compare the two
    // directly.
    return makedev(major, minor);
}

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    QList<MountEntry> table;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const qsizetype sep = f.indexOf(QByteArray("-"), 6);
        // Fixed fields fill 0 to 5 and the optional ones vary in number, so the rest is located
        // from the dash: with one optional field the dash is at 7 and the type at 8. A line that
        // ends at the dash is dropped.
        if (f.size() < 7 || sep < 0 || sep + 1 >= f.size())
            continue;
        MountEntry e;
        bool ok1 = false, ok2 = false;
        e.mountId = f.at(0).toInt(&ok1);
        e.parentId = f.at(1).toInt(&ok2);
        const QList<QByteArray> mm = f.at(2).split(':');
        bool ok3 = false, ok4 = false;
        if (mm.size() == 2) {
            e.major = mm.at(0).toUInt(&ok3);
            e.minor = mm.at(1).toUInt(&ok4);
        }
        // ok3 and ok4 also stay false when the device field was not two parts, so such a line is
        // dropped here.
        if (!ok1 || !ok2 || !ok3 || !ok4)
            continue;
        e.root = unescapeField(f.at(3));
        e.mountPoint = unescapeField(f.at(4));
        if (!e.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        e.options = QString::fromLatin1(f.at(5));
        e.fsType = unescapeField(f.at(sep + 1));
        e.source = sep + 2 < f.size() ? unescapeField(f.at(sep + 2)) : QString();
        e.superOptions = sep + 3 < f.size() ? QString::fromLatin1(f.at(sep + 3)) : QString();
        table.append(e);
    }
    return table;
}

QList<MountEntry> readMountTable()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A proc file reports no size: read until the end.
    return parseMountInfo(f.readAll());
}

bool pathIsOnMountPoint(const QString& path, const QString& mountPoint)
{
    // "/" already ends in a slash, so the boundary test below would look at the "h" of "/home" and
    // refuse it.
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    if (!path.startsWith(mountPoint))
        return false;
    return path.size() == mountPoint.size() || path.at(mountPoint.size()) == QLatin1Char('/');
}

int mountIndexForPath(const QList<MountEntry>& table, const QString& path)
{
    // With mounts at "/", "/mnt/usb" and "/mnt/usb" again, the path "/mnt/usb/a" meets lengths 1,
    // 8 and 8 and ends with index 2.
    int best = -1;
    qsizetype bestLen = -1;
    for (int i = 0; i < table.size(); ++i) {
        const QString& mp = table.at(i).mountPoint;
        if (!pathIsOnMountPoint(path, mp))
            continue;
        if (mp.size() >= bestLen) { // later entries hide earlier ones at the same point
            best = i;
            bestLen = mp.size();
        }
    }
    return best;
}

bool mountIsVolume(const MountEntry& e)
{
    const QString& mp = e.mountPoint;
    // Must precede the other tests: the root mount counts even when its type is on no list or its
    // own root is a subfolder.
    if (mp == QLatin1String("/"))
        return true;
    // Kernel and runtime trees are never volumes (but removable media that
    // udisks mounts under /run/media are).
    for (const char* tree : {"/proc", "/sys", "/dev", "/run", "/boot", "/efi", "/snap", "/var/lib", "/var/snap"}) {
        const QString t = QLatin1String(tree);
        // A mount below /run/media only escapes this refusal; it must still pass the tests that
        // follow.
        if (pathIsOnMountPoint(mp, t) && !pathIsOnMountPoint(mp, QStringLiteral("/run/media")))
            return false;
    }
    // A bind mount of a folder or of a single file is not a volume of its own.
    if (e.root != QLatin1String("/"))
        return false;
    static const QStringList diskTypes = {
        QStringLiteral("ext2"), QStringLiteral("ext3"), QStringLiteral("ext4"), QStringLiteral("xfs"),
        QStringLiteral("btrfs"), QStringLiteral("zfs"), QStringLiteral("f2fs"), QStringLiteral("jfs"),
        QStringLiteral("reiserfs"), QStringLiteral("vfat"), QStringLiteral("msdos"), QStringLiteral("exfat"),
        QStringLiteral("ntfs"), QStringLiteral("ntfs3"), QStringLiteral("fuseblk"), QStringLiteral("hfs"),
        QStringLiteral("hfsplus"), QStringLiteral("apfs"), QStringLiteral("iso9660"), QStringLiteral("udf"),
        QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("9p"), QStringLiteral("virtiofs"), QStringLiteral("bcachefs"), QStringLiteral("nilfs2"),
    };
    // Network types have to be listed by name, since their source is usually a host or share and
    // the /dev/ test at the end would refuse them.
    if (diskTypes.contains(e.fsType))
        return true;
    // User file systems (sshfs, a cloud drive ...) are volumes; helpers of
    // the desktop (the document portal, gvfs) are not.
    if (e.fsType.startsWith(QLatin1String("fuse."))) {
        return e.fsType != QLatin1String("fuse.portal") && e.fsType != QLatin1String("fuse.gvfsd-fuse")
               && e.fsType != QLatin1String("fuse.lxcfs");
    }
    return e.source.startsWith(QLatin1String("/dev/")) && e.fsType != QLatin1String("tmpfs")
           && e.fsType != QLatin1String("devtmpfs");
}

QString decodeUdevName(const QString& name)
{
    QByteArray out;
    // Escapes stand for bytes, not characters: "\xc3\xa9" becomes one UTF-8 letter. An incomplete
    // or non-hex escape is copied as it stands.
    const QByteArray in = name.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in.at(i));
    }
    return QString::fromUtf8(out);
}

QString labelForDevice(std::uint64_t device, const QString& byLabelDir)
{
    return decodeUdevName(findNodeForDevice(device, byLabelDir));
}

QString uuidForDevice(std::uint64_t device, const QString& byUuidDir)
{
    return findNodeForDevice(device, byUuidDir);
}

std::optional<std::uint64_t> deviceForUuid(const QString& uuid, const QString& byUuidDir)
{
    // Keeps uuid a plain entry name, so the lookup cannot leave byUuidDir or land on the folder
    // itself.
    if (uuid.isEmpty() || uuid.contains(QLatin1Char('/')) || uuid.startsWith(QLatin1Char('.')))
        return std::nullopt;
    struct stat st {};
    if (::stat(SystemPath(byUuidDir + QLatin1Char('/') + uuid).c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return std::nullopt;
    return std::uint64_t(st.st_rdev);
}

QString volumeNameForMount(const MountEntry& entry, const QString& byLabelDir)
{
    const QString label = labelForDevice(entry.device(), byLabelDir);
    if (!label.isEmpty())
        return label;
    if (entry.mountPoint == QLatin1String("/"))
        return QStringLiteral("Linux");
    // For "/media/usb" the last slash is at 6, so the name starts at 7: "usb".
    return entry.mountPoint.mid(entry.mountPoint.lastIndexOf(QLatin1Char('/')) + 1);
}

QString startupVolumeName()
{
    const QList<MountEntry> table = readMountTable();
    // Searched from the end because the last mount at "/" hides earlier ones, the same rule as in
    // mountIndexForPath.
    for (qsizetype i = table.size() - 1; i >= 0; --i)
        if (table.at(i).mountPoint == QLatin1String("/"))
            return volumeNameForMount(table.at(i));
    return QStringLiteral("Linux");
}

} // namespace ferrow
