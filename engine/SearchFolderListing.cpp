#include "engine/SearchFolderListing.h"
#include "platform/PathBytes.h"

#include "platform/CatalogInfo.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace ferrow {

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_MTIME
                                | STATX_INO | STATX_SIZE | STATX_BTIME;

// The path of an entry, in a string of exactly its length (a path is kept by
// every record of the search: no spare capacity).
QString childPath(const QString& folder, const QString& name)
{
    const bool root = folder == QLatin1String("/");
    const qsizetype length = folder.size() + (root ? 0 : 1) + name.size();
    QString path(length, Qt::Uninitialized);
    QChar* out = path.data();
    std::copy(folder.cbegin(), folder.cend(), out);
    out += folder.size();
    if (!root)
        *out++ = QLatin1Char('/');
    std::copy(name.cbegin(), name.cend(), out);
    return path;
}

// The last n characters of path as a string that shares path's storage: an
// entry's name is the end of its path, so one allocation holds both. (A
// change to either copies it first, as for any shared string.)
QString endOf(QString& path, qsizetype n)
{
    QString::DataPointer& d = path.data_ptr();
    if (!d.d_ptr() || n > path.size())
        return path.right(n);
    d.ref();
    return QString(QString::DataPointer(d.d_ptr(), d.data() + (path.size() - n), n));
}

// Whether the entry name of the folder open as dirFd surely has no extended
// attributes (so neither Finder information nor a resource fork): one
// look-up relative to the folder (listxattrat, Linux 6.13) in place of two
// look-ups of the whole path. Answers false whenever it cannot tell.
bool surelyWithoutAttributes(int dirFd, const char* name)
{
#if defined(__x86_64__) || defined(__aarch64__)
    // The same number on both: the table every architecture shares since 6.13.
    constexpr long kListxattrat = 465;
    static std::atomic<bool> unsupported{false};
    if (dirFd < 0 || unsupported.load(std::memory_order_relaxed))
        return false;
    const long n = ::syscall(kListxattrat, dirFd, name, AT_SYMLINK_NOFOLLOW, nullptr, 0UL);
    if (n < 0 && (errno == ENOSYS || errno == EINVAL))
        unsupported.store(true, std::memory_order_relaxed);
    return n == 0;
#else
    (void)dirFd;
    (void)name;
    return false;
#endif
}

void fillExtras(SearchCatalogEntry& e, int dirFd = -1, const char* name = nullptr)
{
    e.ref.device = makedev(e.st.stx_dev_major, e.st.stx_dev_minor);
    e.ref.inode = e.st.stx_ino;
    if (S_ISLNK(e.st.stx_mode))
        return;
    if (name && surelyWithoutAttributes(dirFd, name))
        return;
    readFinderInfo(e.ref.path, e.finderInfo, true);
    std::uint64_t rsrc = 0;
    if (!S_ISDIR(e.st.stx_mode) && resourceForkSize(e.ref.path, rsrc, true) == kNoErr)
        e.rsrcSize = rsrc;
}

} // namespace

OSErr SearchFolderListing::open(const QString& path, bool followLeaf)
{
    close();
    path_ = QDir::cleanPath(path);
    names_.clear();
    pos_ = 0;
    // A path of any length: a long one is opened relative to its folder.
    const SystemPath sysPath(path_);
    if (sysPath.status() != kNoErr)
        return sysPath.status();
    fd_ = ::open(sysPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0 && followLeaf) {
        // The location itself may be given as a link to a folder.
        fd_ = ::open(sysPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return lastStatus();
    }
    if (fd_ < 0)
        return lastStatus();
    const int dupFd = ::dup(fd_);
    if (dupFd < 0) {
        const OSErr err = lastStatus();
        close();
        return err;
    }
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        const OSErr err = lastStatus();
        ::close(dupFd);
        close();
        return err;
    }
    // readdir reads the folder with getdents in large blocks.
    errno = 0;
    while (struct dirent* d = ::readdir(dir)) {
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names_ << decodePath(n);
    }
    const int readErr = errno;
    ::closedir(dir);
    if (readErr) {
        close();
        return statusFromErrno(readErr);
    }
    std::sort(names_.begin(), names_.end(), folderNameLess);
    return kNoErr;
}

OSErr SearchFolderListing::nextBatch(std::vector<SearchCatalogEntry>& out)
{
    out.clear();
    if (fd_ < 0)
        return kErrFSNoMoreItems;
    out.reserve(kBatch);
    while (pos_ < names_.size() && int(out.size()) < kBatch) {
        SearchCatalogEntry e;
        e.name = names_.at(pos_++);
        const QByteArray raw = encodePath(e.name);
        e.ref.path = childPath(path_, e.name);
        if (::statx(fd_, raw.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &e.st) != 0) {
            if (errno != ENOENT)
                undescribed_.emplace_back(e.ref.path, lastStatus());
            continue;
        }
        e.name = endOf(e.ref.path, e.name.size());
        fillExtras(e, fd_, raw.constData());
        out.push_back(std::move(e));
    }
    return pos_ < names_.size() ? kNoErr : kErrFSNoMoreItems;
}

std::vector<std::pair<QString, OSErr>> SearchFolderListing::takeUndescribed()
{
    return std::exchange(undescribed_, {});
}

OSErr SearchFolderListing::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return kNoErr;
}

OSErr SearchFolderListing::describe(const QString& path, SearchCatalogEntry& entry)
{
    entry = SearchCatalogEntry();
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty())
        return kFnfErr;
    const SystemPath sysPath(clean);
    if (sysPath.status() != kNoErr)
        return sysPath.status();
    if (::statx(AT_FDCWD, sysPath.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &entry.st) != 0)
        return lastStatus();
    entry.ref.path = clean;
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    entry.name = clean == QLatin1String("/") ? clean : clean.mid(slash + 1);
    fillExtras(entry);
    return kNoErr;
}

} // namespace ferrow
