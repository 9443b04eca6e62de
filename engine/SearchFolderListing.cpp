#include "engine/SearchFolderListing.h"
#include "platform/PathBytes.h"

#include "platform/CatalogInfo.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ferrow {

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_MTIME
                                | STATX_INO | STATX_SIZE | STATX_BTIME;

QString childPath(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

void fillExtras(SearchCatalogEntry& e)
{
    e.ref.device = makedev(e.st.stx_dev_major, e.st.stx_dev_minor);
    e.ref.inode = e.st.stx_ino;
    if (S_ISLNK(e.st.stx_mode))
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
        fillExtras(e);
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
