#include "engine/SearchFolderListing.h"

#include "engine/QBCrc32.h"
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
#include <cstring>
#include <utility>

namespace ferrow {

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_MTIME
                                | STATX_INO | STATX_SIZE | STATX_BTIME | STATX_CTIME;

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

// childPath for a name of ASCII bytes alone.
QString childPath(const QString& folder, const char* name, std::size_t size)
{
    const bool root = folder == QLatin1String("/");
    const qsizetype length = folder.size() + (root ? 0 : 1) + qsizetype(size);
    QString path(length, Qt::Uninitialized);
    QChar* out = path.data();
    std::copy(folder.cbegin(), folder.cend(), out);
    out += folder.size();
    if (!root)
        *out++ = QLatin1Char('/');
    for (std::size_t i = 0; i < size; ++i)
        *out++ = QLatin1Char(name[i]);
    return path;
}

bool isAscii(const char* bytes, std::size_t size)
{
    unsigned char any = 0;
    for (std::size_t i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return any < 0x80;
}

// folderNameLess for two names of ASCII bytes alone: A-Z fold to a-z, then
// the shorter name first, then the bytes.
bool asciiNameLess(const char* a, std::size_t na, const char* b, std::size_t nb)
{
    const std::size_t n = std::min(na, nb);
    for (std::size_t i = 0; i < n; ++i) {
        char ca = a[i], cb = b[i];
        if (ca == cb)
            continue;
        ca = (ca >= 'A' && ca <= 'Z') ? char(ca + 32) : ca;
        cb = (cb >= 'A' && cb <= 'Z') ? char(cb + 32) : cb;
        if (ca != cb)
            return ca < cb;
    }
    if (na != nb)
        return na < nb;
    return std::memcmp(a, b, n) < 0;
}

// The first 8 bytes of a name of ASCII bytes, A-Z folded to a-z, the first
// in the highest byte and zeroes after the name: two names whose keys differ
// are in the order of their keys by asciiNameLess (a name that ends first
// is the shorter of two that agree up to there, and no name holds a NUL).
std::uint64_t foldedHead(const char* bytes, std::size_t size)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        char c = i < size ? bytes[i] : 0;
        c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        key = (key << 8) | std::uint8_t(c);
    }
    return key;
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

// Fills the entry's reference and, unless they are left unread, the facts
// its extended attributes hold. Answers whether it looked them up.
// (withPath gives the entry its path when it has none: the attributes are
// then read by path.)
template <typename WithPath>
bool fillExtras(SearchCatalogEntry& e, bool readAttributes, WithPath withPath, int dirFd = -1,
                const char* name = nullptr)
{
    e.ref.device = makedev(e.st.stx_dev_major, e.st.stx_dev_minor);
    e.ref.inode = e.st.stx_ino;
    if (S_ISLNK(e.st.stx_mode))
        return false;
    if (!readAttributes && !S_ISDIR(e.st.stx_mode)) {
        e.attributesUnread = true;
        return false;
    }
    if (name && surelyWithoutAttributes(dirFd, name)) {
        e.withoutAttributes = true;
        return true;
    }
    withPath();
    SearchFolderListing::readAttributes(e.ref.path, e.st.stx_mode, e.finderInfo, e.rsrcSize);
    return true;
}

} // namespace

void SearchFolderListing::readAttributes(const QString& path, mode_t mode, FinderInfo& info, std::uint64_t& rsrcSize)
{
    info = FinderInfo();
    rsrcSize = 0;
    if (S_ISLNK(mode))
        return;
    readFinderInfo(path, info, true);
    std::uint64_t rsrc = 0;
    if (!S_ISDIR(mode) && resourceForkSize(path, rsrc, true) == kNoErr)
        rsrcSize = rsrc;
}

void SearchFolderListing::startListing(const QString& path)
{
    close();
    path_ = QDir::cleanPath(path);
    rawNames_.clear();
    entries_.clear();
    pos_ = 0;
}

OSErr SearchFolderListing::open(const QString& path, bool followLeaf)
{
    startListing(path);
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
    return readOpenFolder();
}

OSErr SearchFolderListing::openEntry(int folderFd, const char* rawName, const QString& path)
{
    startListing(path);
    fd_ = ::openat(folderFd, rawName, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0)
        return lastStatus();
    return readOpenFolder();
}

OSErr SearchFolderListing::readOpenFolder()
{
    if (const OSErr err = readNames(); err != kNoErr) {
        close();
        return err;
    }
    sortNames();
    shared_ = std::make_unique<ItemRef::SharedFolder>(path_);
    return kNoErr;
}

void SearchFolderListing::sortNames()
{
    const char* raw = rawNames_.data();
    const bool ascii = std::all_of(entries_.begin(), entries_.end(), [](const Name& e) { return e.name.isNull(); });
    if (ascii) {
        for (Name& e : entries_)
            e.folded = foldedHead(raw + e.raw, e.size);
        std::sort(entries_.begin(), entries_.end(), [raw](const Name& a, const Name& b) {
            if (a.folded != b.folded)
                return a.folded < b.folded;
            return asciiNameLess(raw + a.raw, a.size, raw + b.raw, b.size);
        });
        return;
    }
    // Another name among them: all are compared as text.
    for (Name& e : entries_) {
        if (e.name.isNull())
            e.name = QString::fromLatin1(raw + e.raw, qsizetype(e.size));
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Name& a, const Name& b) { return folderNameLess(a.name, b.name); });
}

OSErr SearchFolderListing::readNames()
{
    // The folder's records straight from the open descriptor, in large
    // blocks (no second descriptor and no directory stream for each folder).
    alignas(8) char block[32768];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd_, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastStatus();
        }
        if (n == 0)
            return kNoErr;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: inode (8), offset (8), record length
            // (2), type (1), then the name ended by a NUL.
            unsigned short length = 0;
            std::memcpy(&length, block + at + 16, sizeof length);
            const char* name = block + at + 19;
            at += length;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const std::size_t size = std::strlen(name);
            const std::size_t raw = rawNames_.size();
            rawNames_.insert(rawNames_.end(), name, name + size + 1);
            entries_.push_back({isAscii(name, size) ? QString() : decodePath(name, qsizetype(size)), raw, size, 0,
                                static_cast<unsigned char>(block[at - length + 18])});
        }
    }
}

namespace {

// The share of files of one block among the regular files a thread met
// lately, which decides whether its listings open such files first.
// (Opening first saves a look-up by name for each file of one block and
// costs an opening and a closing for each larger one: it pays where more
// than about half the files are of one block.)
struct SmallFileShare {
    std::uint32_t files = 0;
    std::uint32_t small = 0;
    bool opensFirst() const { return files >= 32 && small * 5 > files * 3; }
    void met(std::uint64_t size)
    {
        ++files;
        small += size > 0 && size <= QBCrc32::kBlockSize;
        // Halved now and then, so that the last few hundred files count.
        if (files >= 512) {
            files /= 2;
            small /= 2;
        }
    }
};
thread_local SmallFileShare smallFiles;

} // namespace

bool SearchFolderListing::describeOpened(int folderFd, const char* raw, SearchCatalogEntry& e)
{
    // (A name that is no longer a regular file is opened without following
    // a link and without waiting for a writer, and only described.)
    const int fd = ::openat(folderFd, raw, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return false;
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kStatxMask, &st) != 0) {
        ::close(fd);
        return false;
    }
    e.st = st;
    if (S_ISREG(st.stx_mode))
        e.hasBlockSum = QBCrc32::sumOfOneBlockFile(fd, st.stx_size, &e.blockSum);
    ::close(fd);
    return true;
}

OSErr SearchFolderListing::nextBatch(std::vector<SearchCatalogEntry>& out)
{
    out.clear();
    if (fd_ < 0)
        return kErrFSNoMoreItems;
    out.reserve(kBatch);
    const std::size_t from = std::min(pos_.fetch_add(kBatch, std::memory_order_relaxed), entries_.size());
    const std::size_t to = std::min(from + kBatch, entries_.size());
    std::uint64_t lookups = 0;
    for (std::size_t at = from; at < to; ++at) {
        SearchCatalogEntry e;
        const Name& entry = entries_[at];
        const char* raw = rawNames_.data() + entry.raw;
        const bool opened = readsSmallFiles_ && entry.type == DT_REG && raw[0] != '.' && smallFiles.opensFirst()
                            && describeOpened(fd_, raw, e);
        if (!opened && ::statx(fd_, raw, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &e.st) != 0) {
            if (errno != ENOENT) {
                const OSErr status = lastStatus();
                std::lock_guard lock(undescribedLock_);
                undescribed_.emplace_back(pathOf(entry), status);
            }
            continue;
        }
        auto withPath = [&] {
            if (!e.ref.path.isNull())
                return;
            e.ref.path = pathOf(entry);
            const qsizetype nameLength = entry.name.isNull() ? qsizetype(entry.size) : entry.name.size();
            e.name = endOf(e.ref.path, nameLength);
        };
        if (readsSmallFiles_ && S_ISREG(e.st.stx_mode))
            smallFiles.met(e.st.stx_size);
        if (buildsFilePaths_ || S_ISDIR(e.st.stx_mode))
            withPath();
        e.folderFd = fd_;
        e.rawName = raw;
        e.rawSize = entry.size;
        e.folder = shared_.get();
        lookups += fillExtras(e, readsFileAttributes_, withPath, fd_, raw);
        out.push_back(std::move(e));
    }
    if (lookups)
        attributeLookups_.fetch_add(lookups, std::memory_order_relaxed);
    return to < entries_.size() ? kNoErr : kErrFSNoMoreItems;
}

QString SearchFolderListing::pathOf(const Name& entry) const
{
    if (entry.name.isNull())
        return childPath(path_, rawNames_.data() + entry.raw, entry.size);
    return childPath(path_, entry.name);
}

std::vector<std::pair<QString, OSErr>> SearchFolderListing::takeUndescribed()
{
    std::lock_guard lock(undescribedLock_);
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
    if (fillExtras(entry, true, [] {}))
        attributeLookups_.fetch_add(1, std::memory_order_relaxed);
    return kNoErr;
}

} // namespace ferrow
