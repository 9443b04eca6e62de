/*
 * Gathers what the system knows about an item (stat data, lock flags, dates, sizes, Finder info)
 * and lists and sorts folders. getCatalogInfo makes one statx call, fills the identity facts from
 * it, and then derives the groups its field bits ask for; readLockedFlag is a narrow call into it.
 * ItemIdentity is a separate, smaller snapshot, taken from stat or statx, that is kept and later
 * compared with a fresh one. Failures come back as OSErr codes, with outputs reset at the start of
 * each call.
 */
#include "CatalogInfo.h"
#include "platform/PathBytes.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace ferrow {
namespace {

QDateTime fromStatx(const struct statx_timestamp& t)
{
    // The nanosecond part counts forward even before 1970: -1 s with 500000000 ns gives -1000 +
    // 500 = -500 ms. Anything finer than a millisecond is dropped.
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

// The inode flags through FS_IOC_GETFLAGS, for file systems whose statx does
// not report them. Only folders and regular files are opened (opening a
// device or a pipe may have effects); an item that cannot be opened reads as
// not locked.
bool lockedByIoctl(const QByteArray& p, bool followLeaf, mode_t mode)
{
    if (!S_ISREG(mode) && !S_ISDIR(mode))
        return false;
    // O_NONBLOCK keeps the open from waiting should a pipe have taken the item's place since its
    // mode was read.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!followLeaf)
        flags |= O_NOFOLLOW;
    // O_NOATIME keeps this look from changing the access date, but the kernel grants it only to
    // the owner or a privileged process; others get EPERM and open again without it.
    int fd = ::open(p.constData(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(p.constData(), flags);
    if (fd < 0)
        return false;
    int attr = 0;
    const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &attr) == 0;
    ::close(fd);
    return ok && (attr & (FS_IMMUTABLE_FL | FS_APPEND_FL));
}

} // namespace

ItemIdentity ItemIdentity::ofStat(const struct stat& st)
{
    ItemIdentity f;
    f.device = std::uint64_t(st.st_dev);
    f.inode = std::uint64_t(st.st_ino);
    f.size = std::uint64_t(st.st_size);
    f.kind = std::uint16_t(st.st_mode & S_IFMT);
    f.mtimeNs = nanoseconds(st.st_mtim.tv_sec, std::uint32_t(st.st_mtim.tv_nsec));
    f.ctimeNs = nanoseconds(st.st_ctim.tv_sec, std::uint32_t(st.st_ctim.tv_nsec));
    f.hasMtime = true;
    f.hasCtime = true;
    return f;
}

ItemIdentity ItemIdentity::ofStatx(const struct statx& sx)
{
    ItemIdentity f;
    // Rebuilt with makedev so that it compares equal to the st_dev that ofStat stores for the same
    // item.
    f.device = std::uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    f.inode = sx.stx_ino;
    f.size = sx.stx_size;
    f.kind = std::uint16_t(sx.stx_mode & S_IFMT);
    // A file system may leave a time out; the flag records that, so the 0 stored below is not
    // compared as a real time.
    f.hasMtime = sx.stx_mask & STATX_MTIME;
    f.hasCtime = sx.stx_mask & STATX_CTIME;
    f.mtimeNs = f.hasMtime ? nanoseconds(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec) : 0;
    f.ctimeNs = f.hasCtime ? nanoseconds(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec) : 0;
    return f;
}

bool ItemIdentity::sameItemAs(const ItemIdentity& now) const
{
    // Device and inode both 0 mean that no identity was recorded, and then the kind alone decides;
    // a kind of 0 matches any kind.
    if ((device || inode) && (device != now.device || inode != now.inode))
        return false;
    return kind == 0 || kind == now.kind;
}

bool ItemIdentity::unchangedAs(const ItemIdentity& now) const
{
    if (!sameItemAs(now))
        return false;
    if (!known())
        return true;
    // The test is one-sided: a time missing from this older snapshot is ignored, but one it has
    // and the new snapshot lacks counts as a change.
    return size == now.size && (!hasMtime || (now.hasMtime && mtimeNs == now.mtimeNs))
           && (!hasCtime || (now.hasCtime && ctimeNs == now.ctimeNs));
}

bool readItemIdentity(const QString& path, ItemIdentity& facts)
{
    facts = ItemIdentity();
    struct stat st {};
    // lstat describes a symbolic link itself, not its target. On failure the facts stay at their
    // defaults.
    if (path.isEmpty() || ::lstat(SystemPath(path).c_str(), &st) != 0)
        return false;
    facts = ItemIdentity::ofStat(st);
    return true;
}

OSErr getCatalogInfo(const QString& path, std::uint32_t fields, CatalogInfo& info, bool followLeaf)
{
    info = CatalogInfo();
    if (path.isEmpty())
        return kFnfErr;
    // A C string ends at the first null character, so the system call would otherwise act on a
    // shorter path naming another item.
    if (path.contains(QChar(0)))
        return kBdNamErr;
    const SystemPath sysPath(path);
    if (sysPath.status() != kNoErr)
        return sysPath.status();
    const QByteArray& p = sysPath.bytes();

    struct statx sx {};
    unsigned mask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_UID | STATX_GID | STATX_SIZE
                    | STATX_BLOCKS | STATX_MTIME | STATX_ATIME | STATX_CTIME | STATX_BTIME;
    const int flags = AT_STATX_SYNC_AS_STAT | (followLeaf ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, p.constData(), flags, mask, &sx) != 0)
        return lastStatus();

    struct stat lst {};
    // After following the link, statx reports the target's mode, so only a second look without
    // following can tell that the path was a link.
    if (followLeaf) {
        info.isSymbolicLink = ::lstat(p.constData(), &lst) == 0 && S_ISLNK(lst.st_mode);
    } else {
        info.isSymbolicLink = S_ISLNK(sx.stx_mode);
    }
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    info.linkCount = sx.stx_nlink;
    info.uid = sx.stx_uid;
    info.gid = sx.stx_gid;
    info.mode = sx.stx_mode;
    info.fields = fields & kCatInfoAll;

    if (fields & kCatInfoNodeFlags) {
        if (S_ISDIR(sx.stx_mode))
            info.nodeFlags |= kNodeIsDirectory;
        bool locked;
        const std::uint64_t lockBits = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
        // The attribute bits mean something only where the file system declares support. Unless
        // both are declared, a clear bit proves nothing and the ioctl is asked.
        if ((sx.stx_attributes_mask & lockBits) == lockBits)
            locked = sx.stx_attributes & lockBits;
        else
            locked = lockedByIoctl(p, followLeaf, sx.stx_mode);
        if (locked)
            info.nodeFlags |= kNodeLocked;
    }
    if (fields & kCatInfoDates) {
        info.modificationDate = fromStatx(sx.stx_mtime);
        info.accessDate = fromStatx(sx.stx_atime);
        info.attributeModDate = fromStatx(sx.stx_ctime);
        // A birth time of exactly zero is treated as absent, and the creation date then falls back
        // to the modification date.
        info.hasBirthTime = (sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0);
        info.creationDate = info.hasBirthTime ? fromStatx(sx.stx_btime) : info.modificationDate;
    }
    if (fields & kCatInfoDataSizes) {
        if (S_ISREG(sx.stx_mode) || S_ISLNK(sx.stx_mode)) {
            info.dataLogicalSize = sx.stx_size;
            // statx counts blocks in units of 512 bytes whatever the file system's block size: 8
            // blocks are 4096 bytes. A sparse file can thus take less than its logical size.
            info.dataPhysicalSize = std::uint64_t(sx.stx_blocks) * 512;
        }
    }
    // A symbolic link's own facts carry no attributes of ours (user extended
    // attributes are not allowed on links).
    const bool attrs = !S_ISLNK(sx.stx_mode);
    if ((fields & kCatInfoFinderInfo) && !attrs) {
        // What the Finder shows for a symbolic link.
        info.finderInfo.setFileType(fourCharCode("slnk"));
        info.finderInfo.setFileCreator(fourCharCode("rhap"));
    }
    if ((fields & kCatInfoFinderInfo) && attrs) {
        // An error here or in the fork size below returns with info partly filled, so callers must
        // check the result first.
        const OSErr err = readFinderInfo(path, info.finderInfo, !followLeaf);
        if (err != kNoErr)
            return err;
    }
    if ((fields & kCatInfoRsrcSizes) && attrs) {
        std::uint64_t size = 0;
        const OSErr err = resourceForkSize(path, size, !followLeaf);
        if (err != kNoErr)
            return err;
        info.rsrcLogicalSize = size;
        // Attributes live in the inode or in blocks of the file system's own
        // size; the fork's physical size is its size in 4 KiB blocks.
        info.rsrcPhysicalSize = (size + 4095) / 4096 * 4096;
    }
    return kNoErr;
}

OSErr readLockedFlag(const QString& path, bool& locked)
{
    // An item that cannot be examined reads as unlocked; only the returned error tells the two
    // apart.
    locked = false;
    CatalogInfo info;
    const OSErr err = getCatalogInfo(path, kCatInfoNodeFlags, info);
    if (err == kNoErr)
        locked = info.isLocked();
    return err;
}

bool folderNameLess(const QString& a, const QString& b)
{
    // Names of ASCII characters alone (most names) are compared here: for
    // them case folding is the change of A-Z to a-z, and the answer is the
    // one of the general comparison below.
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    qsizetype i = 0;
    for (; i < n; ++i) {
        char16_t ca = pa[i], cb = pb[i];
        // The OR reaches 0x80 as soon as either character does, so one test covers both.
        if ((ca | cb) >= 0x80)
            break;
        if (ca == cb)
            continue;
        ca = (ca >= u'A' && ca <= u'Z') ? char16_t(ca + 32) : ca;
        cb = (cb >= u'A' && cb <= u'Z') ? char16_t(cb + 32) : cb;
        if (ca != cb)
            return ca < cb;
    }
    // The common length matched apart from case, so the shorter name comes first; at equal length
    // the exact order decides, putting "Doc" before "doc". Only identical names tie, which keeps
    // the sort's result definite.
    if (i == n) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return a < b;
}

OSErr listFolder(const QString& path, QStringList& names)
{
    names.clear();
    if (path.isEmpty())
        return kFnfErr;
    DIR* d = ::opendir(SystemPath(path).c_str());
    if (!d)
        return lastStatus();
    std::unique_ptr<DIR, int (*)(DIR*)> guard(d, ::closedir);
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // distinguishes them.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0) {
                // The status is taken before the guard's closedir can overwrite errno, and the
                // partial list is dropped.
                const OSErr err = lastStatus();
                names.clear();
                return err;
            }
            break;
        }
        const char* n = e->d_name;
        // Skips just "." and ".."; other dot names, such as ".a" or "...", are listed.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names.append(decodePath(n));
    }
    std::sort(names.begin(), names.end(), folderNameLess);
    return kNoErr;
}

} // namespace ferrow
