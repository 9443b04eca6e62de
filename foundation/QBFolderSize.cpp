/*
 * Adds up the allocated data bytes and resource-fork bytes of a folder tree by recursive descent,
 * and tells packages from ordinary folders. The plain and the stoppable walk share one folder
 * reader, which lists a folder completely and closes it before the walk descends into its
 * subfolders. Paths are encoded to bytes once at the public entry points and stay bytes below
 * them. No state outlives a call: totals travel up as return values, while counts go straight into
 * the caller's counter.
 */
#include "foundation/QBFolderSize.h"
#include "platform/PathBytes.h"
#include "foundation/QBFilesUtilities.h"

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace ferrow {

namespace {

constexpr const char* kResourceFork = "user.com.apple.ResourceFork";
constexpr const char* kFinderInfo = "user.com.apple.FinderInfo";
constexpr quint16 kHasBundle = 0x2000;

// One listed item, holding what the walks need after the folder is closed. For a folder the walks
// ignore the allocated size, so a folder's own blocks never enter the totals.
struct Entry {
    QByteArray name;
    bool isDir = false;
    quint64 allocated = 0;
};

quint64 resourceForkSize(const QByteArray& path)
{
    // A zero-length buffer makes the call return the attribute's size without reading it; a
    // missing attribute gives -1 and so counts as 0.
    const ssize_t n = lgetxattr(SystemPath(path).c_str(), kResourceFork, nullptr, 0);
    return n > 0 ? quint64(n) : 0;
}

// Tests the name first, which spares the attribute read. It does not check that the path is a
// folder, so callers establish that beforehand.
bool isPackagePath(const QByteArray& path, const QByteArray& name)
{
    if (QBFolderSize::hasPackageExtension(decodePath(name)))
        return true;
    unsigned char info[32];
    const ssize_t n = lgetxattr(SystemPath(path).c_str(), kFinderInfo, info, sizeof info);
    // The flags occupy bytes 8 and 9, so a shorter value cannot hold them; a failed read (-1) ends
    // here too.
    if (n < 10)
        return false;
    // The high byte comes first: bytes 0x20 0x00 give 0x2000, the bundle bit.
    const quint16 flags = quint16((info[8] << 8) | info[9]);
    return flags & kHasBundle;
}

// Reads the folder's entries in batches; asks `stopped` before each batch.
// Answers false when stopped. An unreadable folder gives no entries.
bool readFolder(const QByteArray& path, std::vector<Entry>& out, const std::function<bool()>& stopped)
{
    // O_NOFOLLOW refuses a folder that was replaced by a symbolic link after its parent was
    // listed.
    const int fd = open(SystemPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        // Once fdopendir succeeds the stream owns the descriptor and closedir releases it; only on
        // this failure must it be closed by hand.
        close(fd);
        return true;
    }
    bool more = true;
    while (more) {
        if (stopped && stopped()) {
            closedir(dir);
            return false;
        }
        // The batch counts readdir calls, so "." and ".." and vanished entries use up turns as
        // well.
        for (int i = 0; i < QBFolderSize::kBatch; ++i) {
            errno = 0;
            const dirent* d = readdir(dir);
            if (!d) {
                more = false;
                break;
            }
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
                continue;
            struct statx st {};
            if (statx(fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_BLOCKS, &st) != 0)
                continue; // vanished meanwhile
            Entry e;
            e.name = QByteArray(d->d_name);
            e.isDir = S_ISDIR(st.stx_mode);
            // Blocks are in units of 512 bytes, so 8 blocks give 4096. A file system that does not
            // report them contributes 0.
            e.allocated = (st.stx_mask & STATX_BLOCKS) ? quint64(st.stx_blocks) * 512 : 0;
            out.push_back(std::move(e));
        }
    }
    closedir(dir);
    return true;
}

QByteArray childPath(const QByteArray& parent, const QByteArray& name)
{
    // The root already ends in a slash: "/" and "etc" give "/etc", while "/usr" and "lib" give
    // "/usr/lib".
    QByteArray p = parent;
    if (!p.endsWith('/'))
        p += '/';
    return p + name;
}

// The plain walk. The folder's listing is read whole before its entries are
// handled, so only one folder is open at a time however deep the tree.
ItemSizeInfo walkPlain(const QByteArray& path, quint64* count)
{
    ItemSizeInfo total;
    std::vector<Entry> entries;
    // With an empty stop function the reader cannot answer false, so its result needs no check.
    readFolder(path, entries, {});
    for (const Entry& e : entries) {
        if (count)
            ++*count;
        const QByteArray child = childPath(path, e.name);
        if (e.isDir) {
            const ItemSizeInfo sub = walkPlain(child, count);
            total.resourceForkBytes += sub.resourceForkBytes;
            total.dataForkBytes += sub.dataForkBytes;
        } else {
            total.dataForkBytes += e.allocated;
            total.resourceForkBytes += resourceForkSize(child);
        }
    }
    return total;
}

ItemSizeInfo walkStoppable(const QByteArray& path, const std::function<bool()>& stopped, ItemCountInfo* counts,
                           bool incrementCount)
{
    ItemSizeInfo total;
    if (stopped && stopped())
        return total;
    std::vector<Entry> entries;
    // A stop during the listing drops the entries read so far, so this folder adds nothing.
    if (!readFolder(path, entries, stopped))
        return total;
    for (const Entry& e : entries) {
        const QByteArray child = childPath(path, e.name);
        if (e.isDir) {
            bool countInside = incrementCount;
            if (isPackagePath(child, e.name)) {
                if (incrementCount && counts)
                    ++counts->files;
                // The false value is passed down through every deeper level, so folders nested in
                // a package stay uncounted too.
                countInside = false;
            } else if (incrementCount && counts) {
                ++counts->folders;
            }
            const ItemSizeInfo sub = walkStoppable(child, stopped, counts, countInside);
            total.resourceForkBytes += sub.resourceForkBytes;
            total.dataForkBytes += sub.dataForkBytes;
        } else {
            if (incrementCount && counts)
                ++counts->files;
            total.dataForkBytes += e.allocated;
            total.resourceForkBytes += resourceForkSize(child);
        }
        // A stopped subfolder returns its partial totals without saying that it stopped. Each
        // level therefore asks again here, and wasStopped must keep answering true once it has
        // done so for the whole walk to end.
        if (stopped && stopped())
            break;
    }
    return total;
}

} // namespace

ItemSizeInfo QBFolderSize::iterateFolderForSize(const FileRef& folder, quint64* itemsFound)
{
    return iterateFolderForSize(folder.path, itemsFound);
}

ItemSizeInfo QBFolderSize::iterateFolderForSize(const QString& folderPath, quint64* itemsFound)
{
    // An empty path gives zeros and leaves the caller's counter untouched.
    if (folderPath.isEmpty())
        return {};
    return walkPlain(encodePath(folderPath), itemsFound);
}

ItemSizeInfo QBFolderSize::iterateFolderForSize(const FileRef& folder, const std::function<bool()>& wasStopped,
                                                ItemCountInfo* itemsFound, bool incrementCount)
{
    return iterateFolderForSize(folder.path, wasStopped, itemsFound, incrementCount);
}

ItemSizeInfo QBFolderSize::iterateFolderForSize(const QString& folderPath, const std::function<bool()>& wasStopped,
                                                ItemCountInfo* itemsFound, bool incrementCount)
{
    if (folderPath.isEmpty())
        return {};
    return walkStoppable(encodePath(folderPath), wasStopped, itemsFound, incrementCount);
}

bool QBFolderSize::hasPackageExtension(const QString& name)
{
    return QBFilesUtilities::hasPackageExtension(name);
}

bool QBFolderSize::isPackageFolder(const QString& path)
{
    const QByteArray p = encodePath(path);
    struct stat st {};
    if (lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A trailing slash is skipped in the search: for "/a/b.app/" it starts at the second-last
    // character, the name becomes "b.app/", and the chop below leaves "b.app".
    const qsizetype slash = path.lastIndexOf(u'/', path.endsWith(u'/') ? -2 : -1);
    QString name = path.mid(slash + 1);
    if (name.endsWith(u'/'))
        name.chop(1);
    return isPackagePath(p, encodePath(name));
}

} // namespace ferrow
