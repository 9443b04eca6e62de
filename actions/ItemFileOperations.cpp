#include "actions/ItemFileOperations.h"

#include "platform/PathBytes.h"
#include "platform/TrashLocation.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QUrl>
#include <QFile>
#include <QMutex>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace ferrow::fileops {
namespace {

QString parentOf(const QString& path)
{
    const QString p = withoutTrailingSlash(path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

QString lastComponent(const QString& path)
{
    const QString p = withoutTrailingSlash(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString child(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool lockedFlag(const QString& path)
{
    const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return ok && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
}

// The names of a folder, "." and ".." left out.
bool listNames(const QString& folder, std::vector<QByteArray>& names, int& err)
{
    const int fd = ::open(SystemPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        err = errno;
        ::close(fd);
        return false;
    }
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    err = errno;
    ::closedir(d);
    return err == 0;
}

// The path naming the entry name of the folder dirFd, for calls that take
// no descriptor (the extended attributes of a link): the folder stays the
// one held whatever its path is now.
QByteArray entryThroughFd(int dirFd, const QByteArray& name)
{
    return QByteArray("/proc/self/fd/") + QByteArray::number(dirFd) + '/' + name;
}

// The extended attributes of the open file or folder in (labels among
// them) onto to. Those the receiving file system refuses are left out; the
// copy goes on.
void copyExtendedAttributes(int in, const QString& to)
{
    ssize_t size = ::flistxattr(in, nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    size = ::flistxattr(in, names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    const SystemPath t(to);
    for (const char* n = names.constData(); n < names.constData() + size; n += ::strlen(n) + 1) {
        const ssize_t len = ::fgetxattr(in, n, nullptr, 0);
        if (len < 0)
            continue;
        QByteArray value(len, '\0');
        const ssize_t got = ::fgetxattr(in, n, value.data(), size_t(value.size()));
        if (got >= 0)
            ::lsetxattr(t.c_str(), n, value.constData(), size_t(got), 0);
    }
}

// The same for a symbolic link, named through its folder's descriptor.
void copyLinkAttributes(const QByteArray& link, const QString& to)
{
    ssize_t size = ::llistxattr(link.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    size = ::llistxattr(link.constData(), names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    const SystemPath t(to);
    for (const char* n = names.constData(); n < names.constData() + size; n += ::strlen(n) + 1) {
        const ssize_t len = ::lgetxattr(link.constData(), n, nullptr, 0);
        if (len < 0)
            continue;
        QByteArray value(len, '\0');
        const ssize_t got = ::lgetxattr(link.constData(), n, value.data(), size_t(value.size()));
        if (got >= 0)
            ::lsetxattr(t.c_str(), n, value.constData(), size_t(got), 0);
    }
}

// The names of the open folder fd, "." and ".." left out, sorted.
bool listNamesAt(int fd, std::vector<QByteArray>& names, int& err)
{
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!d) {
        err = errno;
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    errno = 0;
    while (dirent* e = ::readdir(d))
        if (::strcmp(e->d_name, ".") != 0 && ::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    err = errno;
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return err == 0;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What a copy took from the original: each entry's identity as it was
// copied and verified, a folder's entries by name (sorted).
struct Copied {
    EntryIdentity id;
    std::vector<std::pair<QByteArray, Copied>> children;

    const Copied* find(const QByteArray& name) const
    {
        const auto it = std::lower_bound(children.begin(), children.end(), name,
                                         [](const auto& c, const QByteArray& n) { return c.first < n; });
        return it != children.end() && it->first == name ? &it->second : nullptr;
    }
};

// An item held through its folder's descriptor.
struct HeldItem {
    int parentFd = -1;
    QByteArray name;
    QString path;
    HeldItem() = default;
    HeldItem(const HeldItem&) = delete;
    HeldItem& operator=(const HeldItem&) = delete;
    ~HeldItem()
    {
        if (parentFd >= 0)
            ::close(parentFd);
    }
    OSErr open(const QString& itemPath)
    {
        path = withoutTrailingSlash(itemPath);
        name = encodePath(lastComponent(path));
        parentFd = ::open(SystemPath(parentOf(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return parentFd >= 0 ? kNoErr : failureStatus(errno, path);
    }
};

// Reads exactly n bytes at off (fewer only at the end of the file).
ssize_t readFullAt(int fd, char* buf, size_t n, off_t off)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, off_t(off + off_t(done)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += size_t(r);
    }
    return ssize_t(done);
}

// The data ranges of the first size bytes of fd, in order: holes are left
// out where the file system tells them (SEEK_DATA / SEEK_HOLE), else the
// whole file is one range. each(begin, end) answers false to end the walk.
template<typename Each>
bool forEachDataRange(int fd, off_t size, Each&& each)
{
    // A file whose blocks cover its length has no hole worth asking for.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || off_t(st.st_blocks) * 512 >= size)
        return size <= 0 || each(off_t(0), size);
    off_t pos = 0;
    bool sparse = true;
    while (pos < size) {
        off_t data = pos;
        if (sparse) {
            data = ::lseek(fd, pos, SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                return true; // the rest is a hole
            if (data < 0) {
                sparse = false;
                data = pos;
            }
        }
        if (data >= size)
            return true;
        off_t end = sparse ? ::lseek(fd, data, SEEK_HOLE) : size;
        if (end < 0 || end > size)
            end = size;
        if (end <= data)
            end = size;
        if (!each(data, end))
            return false;
        pos = end;
    }
    return true;
}

// Files of a copied tree with more than one link, by device and inode: the
// second name of one becomes a link to its first copy, as mv keeps them.
using LinkedCopies = std::map<std::pair<dev_t, ino_t>, QString>;

struct CopyWalk {
    dev_t dev = 0;
    const std::atomic<bool>* stop = nullptr;
    LinkedCopies links;
};

// Copies the first st.st_size bytes of the open file in to a new file to,
// holes kept.
OSErr copyFileData(int in, const struct stat& st, const QString& to, const std::atomic<bool>* stop)
{
    const int out = ::open(SystemPath(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
    if (out < 0)
        return failureStatus(errno, to);
    OSErr err = kNoErr;
    off_t dataEnd = 0;
    std::vector<char> buf(1 << 17);
    forEachDataRange(in, st.st_size, [&](off_t begin, off_t end) {
        for (off_t at = begin; at < end;) {
            if (stop && stop->load()) {
                err = kUserCanceledErr;
                return false;
            }
            const ssize_t n = readFullAt(in, buf.data(), size_t(std::min<off_t>(off_t(buf.size()), end - at)), at);
            if (n < 0) {
                err = lastStatus();
                return false;
            }
            if (n == 0)
                return false; // shorter than it was: the identity check tells
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(out, buf.data() + done, size_t(n - done), off_t(at + done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    err = w < 0 ? lastStatus() : kDskFulErr;
                    return false;
                }
                done += w;
            }
            at += n;
            dataEnd = at;
        }
        return true;
    });
    // The length, and with it a hole at the end.
    if (err == kNoErr && dataEnd < st.st_size && ::ftruncate(out, st.st_size) != 0)
        err = lastStatus();
    if (err == kNoErr) {
        if (::geteuid() == 0)
            [[maybe_unused]] int rc = ::fchown(out, st.st_uid, st.st_gid);
        copyExtendedAttributes(in, to);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0 && err == kNoErr)
        err = lastStatus();
    if (err != kNoErr)
        ::unlink(SystemPath(to).c_str());
    return err;
}

// Copies the entry name of the folder dirFd to `to` (which must not exist)
// and records in out what was copied. An entry that changes while it is
// copied answers kChangedSinceErr.
OSErr copyAt(int dirFd, const QByteArray& name, const QString& to, CopyWalk& w, Copied& out)
{
    if (w.stop && w.stop->load())
        return kUserCanceledErr;
    struct stat st {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return statusFromErrno(errno);
    if (st.st_dev != w.dev)
        return kFBsyErr; // a nested mount: never copied through
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlinkat(dirFd, name.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return statusFromErrno(errno);
        target.truncate(n);
        struct stat again {};
        if (::fstatat(dirFd, name.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0
            || !sameIdentity(identityOf(st), again))
            return kChangedSinceErr;
        if (::symlink(target.constData(), SystemPath(to).c_str()) != 0)
            return failureStatus(errno, to);
        copyLinkAttributes(entryThroughFd(dirFd, name), to);
        out.id = identityOf(st);
        return kNoErr;
    }
    if (S_ISREG(st.st_mode)) {
        // O_NONBLOCK: a pipe put in the file's place meanwhile never holds
        // the job (and is then not the entry looked at).
        const int in = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (in < 0)
            return statusFromErrno(errno);
        struct stat opened {};
        if (::fstat(in, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino
            || !S_ISREG(opened.st_mode)) {
            ::close(in);
            return kChangedSinceErr;
        }
        OSErr err = kNoErr;
        const auto known = opened.st_nlink > 1 ? w.links.find({opened.st_dev, opened.st_ino}) : w.links.end();
        if (known != w.links.end() && ::link(SystemPath(known->second).c_str(), SystemPath(to).c_str()) == 0) {
            out.id = identityOf(opened);
            ::close(in);
            return kNoErr;
        }
        err = copyFileData(in, opened, to, w.stop);
        struct stat after {};
        if (err == kNoErr && (::fstat(in, &after) != 0 || !sameIdentity(identityOf(opened), after))) {
            // Written to (grown, cut, rewritten) while it was read.
            err = kChangedSinceErr;
            ::unlink(SystemPath(to).c_str());
        }
        ::close(in);
        if (err != kNoErr)
            return err;
        out.id = identityOf(opened);
        if (opened.st_nlink > 1)
            w.links.emplace(std::make_pair(opened.st_dev, opened.st_ino), to);
        return kNoErr;
    }
    if (!S_ISDIR(st.st_mode))
        return kParamErr; // devices, pipes and sockets are not copied
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return statusFromErrno(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameIdentity(identityOf(st), opened)) {
        ::close(fd);
        return kChangedSinceErr;
    }
    std::vector<QByteArray> names;
    int e = 0;
    OSErr err = kNoErr;
    if (!listNamesAt(fd, names, e))
        err = statusFromErrno(e);
    else if (::mkdir(SystemPath(to).c_str(), 0700) != 0)
        err = failureStatus(errno, to);
    out.children.reserve(names.size());
    for (size_t i = 0; err == kNoErr && i < names.size(); ++i) {
        out.children.emplace_back(names[i], Copied{});
        err = copyAt(fd, names[i], child(to, decodePath(names[i])), w, out.children.back().second);
    }
    if (err == kNoErr) {
        if (::geteuid() == 0)
            [[maybe_unused]] int rc = ::lchown(SystemPath(to).c_str(), opened.st_uid, opened.st_gid);
        copyExtendedAttributes(fd, to);
        ::chmod(SystemPath(to).c_str(), opened.st_mode & 07777);
        const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
        ::utimensat(AT_FDCWD, SystemPath(to).c_str(), times, AT_SYMLINK_NOFOLLOW);
        // An entry added, removed or renamed meanwhile changed the folder.
        struct stat after {};
        if (::fstat(fd, &after) != 0 || !sameIdentity(identityOf(opened), after))
            err = kChangedSinceErr;
    }
    ::close(fd);
    out.id = identityOf(opened);
    return err;
}

// Whether the first size bytes of fa and fb are the same. A hole of fa
// that is a hole of fb too is not read.
bool sameBytes(int fa, int fb, off_t size)
{
    std::vector<char> ba(1 << 16), bb(1 << 16);
    auto compare = [&](off_t begin, off_t end, bool holeInA) {
        if (holeInA) {
            const off_t data = ::lseek(fb, begin, SEEK_DATA);
            if ((data < 0 && errno == ENXIO) || data >= end)
                return true;
            if (data > begin)
                begin = data;
        }
        for (off_t at = begin; at < end;) {
            const size_t n = size_t(std::min<off_t>(off_t(bb.size()), end - at));
            if (readFullAt(fb, bb.data(), n, at) != ssize_t(n))
                return false;
            if (holeInA) {
                if (std::any_of(bb.begin(), bb.begin() + qsizetype(n), [](char c) { return c != 0; }))
                    return false;
            } else if (readFullAt(fa, ba.data(), n, at) != ssize_t(n) || ::memcmp(ba.data(), bb.data(), n) != 0) {
                return false;
            }
            at += off_t(n);
        }
        return true;
    };
    off_t covered = 0;
    const bool same = forEachDataRange(fa, size, [&](off_t begin, off_t end) {
        if (begin > covered && !compare(covered, begin, true))
            return false;
        covered = end;
        return compare(begin, end, false);
    });
    return same && (covered >= size || compare(covered, size, true));
}

// Whether the copy at path `copy` is the entry name of dirFd as rec
// recorded it: kNoErr, kChangedSinceErr when the original is no longer the
// recorded entry, kIoErr when the copy differs from it.
OSErr verifyAt(int dirFd, const QByteArray& name, const QString& copy, const Copied& rec)
{
    struct stat st {}, ct {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !sameIdentity(rec.id, st))
        return kChangedSinceErr;
    if (::lstat(SystemPath(copy).c_str(), &ct) != 0 || (st.st_mode & S_IFMT) != (ct.st_mode & S_IFMT))
        return kIoErr;
    if (S_ISLNK(st.st_mode)) {
        QByteArray ta(4096, '\0'), tb(4096, '\0');
        const ssize_t na = ::readlinkat(dirFd, name.constData(), ta.data(), size_t(ta.size()));
        const ssize_t nb = ::readlink(SystemPath(copy).c_str(), tb.data(), size_t(tb.size()));
        return na >= 0 && na == nb && ta.left(na) == tb.left(nb) ? kNoErr : kIoErr;
    }
    if (S_ISREG(st.st_mode)) {
        const int fa = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fa < 0)
            return kChangedSinceErr;
        const int fb = ::open(SystemPath(copy).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        OSErr err = kNoErr;
        if (::fstat(fa, &opened) != 0 || !sameIdentity(rec.id, opened))
            err = kChangedSinceErr;
        else if (fb < 0 || ct.st_size != st.st_size || !sameBytes(fa, fb, st.st_size))
            err = kIoErr;
        // Written to while it was compared: changed, not a bad copy.
        struct stat after {};
        if (::fstat(fa, &after) != 0 || !sameIdentity(rec.id, after))
            err = kChangedSinceErr;
        ::close(fa);
        if (fb >= 0)
            ::close(fb);
        return err;
    }
    if (!S_ISDIR(st.st_mode))
        return kIoErr;
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return kChangedSinceErr;
    struct stat opened {};
    std::vector<QByteArray> na, nb;
    int e = 0;
    OSErr err = kNoErr;
    if (::fstat(fd, &opened) != 0 || !sameIdentity(rec.id, opened) || !listNamesAt(fd, na, e)
        || na.size() != rec.children.size())
        err = kChangedSinceErr;
    for (size_t i = 0; err == kNoErr && i < na.size(); ++i)
        if (na[i] != rec.children[i].first)
            err = kChangedSinceErr;
    if (err == kNoErr && (!listNames(copy, nb, e) || (std::sort(nb.begin(), nb.end()), nb != na)))
        err = kIoErr;
    for (size_t i = 0; err == kNoErr && i < na.size(); ++i)
        err = verifyAt(fd, na[i], child(copy, decodePath(na[i])), rec.children[i].second);
    ::close(fd);
    return err;
}

std::function<void(const QString&)>& removalWalkHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The removal of what a copy took (or of a stamped copy): entry by entry
// through descriptors, each only while it is the recorded entry.
struct RemovalWalk {
    dev_t dev = 0;
    std::function<void(OSErr, const QString&)> left;
    // The change time of a file with more names after one of them went
    // (the removal itself changes it).
    std::map<std::pair<dev_t, ino_t>, struct timespec> relinked;
};

bool isRecordedEntry(const Copied& rec, const struct stat& st, const RemovalWalk& w)
{
    EntryIdentity id = rec.id;
    if (S_ISREG(st.st_mode) && !w.relinked.empty()) {
        const auto it = w.relinked.find({st.st_dev, st.st_ino});
        if (it != w.relinked.end())
            id.changed = it->second;
    }
    return sameIdentity(id, st);
}

// Removes the entry name of dirFd (path names it for the reports) when it
// is the entry rec recorded, a folder after all it holds went. True when it
// is gone.
bool removeCopiedAt(int dirFd, const QByteArray& name, const QString& path, const Copied& rec, RemovalWalk& w)
{
    if (removalWalkHook())
        removalWalkHook()(path);
    struct stat st {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true; // gone already: nothing of it is left here
        w.left(failureStatus(errno, path), path);
        return false;
    }
    if (!isRecordedEntry(rec, st, w)) {
        w.left(kChangedSinceErr, path);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        const int held = S_ISREG(st.st_mode) && st.st_nlink > 1
                             ? ::openat(dirFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        const bool removed = ::unlinkat(dirFd, name.constData(), 0) == 0;
        if (!removed)
            w.left(failureStatus(errno, path), path);
        if (held >= 0) {
            struct stat after {};
            if (removed && ::fstat(held, &after) == 0 && after.st_ino == st.st_ino && after.st_dev == st.st_dev)
                w.relinked[{st.st_dev, st.st_ino}] = after.st_ctim;
            ::close(held);
        }
        return removed;
    }
    if (st.st_dev != w.dev) {
        w.left(kFBsyErr, path); // another mount: left alone
        return false;
    }
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        w.left(failureStatus(errno, path), path);
        return false;
    }
    struct stat opened {};
    std::vector<QByteArray> names;
    int e = 0;
    if (::fstat(fd, &opened) != 0 || !isRecordedEntry(rec, opened, w)) {
        ::close(fd);
        w.left(kChangedSinceErr, path);
        return false;
    }
    if (!listNamesAt(fd, names, e)) {
        ::close(fd);
        w.left(statusFromErrno(e), path);
        return false;
    }
    bool whole = true;
    for (const QByteArray& n : names) {
        const QString inside = child(path, decodePath(n));
        const Copied* c = rec.find(n);
        if (!c) {
            w.left(kChangedSinceErr, inside); // came after the copy: stays
            whole = false;
        } else if (!removeCopiedAt(fd, n, inside, *c, w)) {
            whole = false;
        }
    }
    ::close(fd);
    if (!whole)
        return false; // the folder keeps what could not go
    if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0) {
        const int err = errno;
        // Something entered it after the walk listed it.
        w.left(err == ENOTEMPTY || err == EEXIST ? kChangedSinceErr : failureStatus(err, path), path);
        return false;
    }
    return true;
}

// Removes held as copied recorded it. kNoErr when all of it went, else the
// first status heard.
OSErr removeCopied(const HeldItem& held, const Copied& copied,
                   const std::function<void(OSErr, const QString&)>& onLeft = {})
{
    OSErr first = kNoErr;
    RemovalWalk w;
    w.dev = copied.id.device;
    w.left = [&](OSErr err, const QString& where) {
        if (first == kNoErr)
            first = err;
        if (onLeft)
            onLeft(err, where);
    };
    removeCopiedAt(held.parentFd, held.name, held.path, copied, w);
    return first;
}

// The record of the entry name of dirFd as it is now (a stamp), through
// descriptors. False when it cannot be read.
bool recordAt(int dirFd, const QByteArray& name, Copied& out)
{
    struct stat st {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    out.id = identityOf(st);
    if (!S_ISDIR(st.st_mode))
        return true;
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<QByteArray> names;
    int e = 0;
    struct stat opened {};
    bool ok = ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && listNamesAt(fd, names, e);
    out.children.reserve(names.size());
    for (size_t i = 0; ok && i < names.size(); ++i) {
        out.children.emplace_back(names[i], Copied{});
        ok = recordAt(fd, names[i], out.children.back().second);
    }
    ::close(fd);
    return ok;
}

void appendRecord(const Copied& c, QByteArray& out)
{
    const qint64 fields[] = {qint64(c.id.device),          qint64(c.id.inode),           qint64(c.id.type),
                             qint64(c.id.size),            qint64(c.id.modified.tv_sec), qint64(c.id.modified.tv_nsec),
                             qint64(c.id.changed.tv_sec),  qint64(c.id.changed.tv_nsec), qint64(c.children.size())};
    out.append(reinterpret_cast<const char*>(fields), sizeof fields);
    for (const auto& [n, sub] : c.children) {
        const qint64 len = n.size();
        out.append(reinterpret_cast<const char*>(&len), sizeof len);
        out += n;
        appendRecord(sub, out);
    }
}

bool parseRecord(const QByteArray& in, qsizetype& at, Copied& c, int depth = 0)
{
    qint64 fields[9];
    if (depth > 4096 || at + qsizetype(sizeof fields) > in.size())
        return false;
    ::memcpy(fields, in.constData() + at, sizeof fields);
    at += sizeof fields;
    c.id.device = dev_t(fields[0]);
    c.id.inode = ino_t(fields[1]);
    c.id.type = mode_t(fields[2]);
    c.id.size = off_t(fields[3]);
    c.id.modified = {time_t(fields[4]), long(fields[5])};
    c.id.changed = {time_t(fields[6]), long(fields[7])};
    if (fields[8] < 0 || fields[8] > in.size())
        return false;
    c.children.reserve(size_t(fields[8]));
    for (qint64 i = 0; i < fields[8]; ++i) {
        qint64 len = 0;
        if (at + qsizetype(sizeof len) > in.size())
            return false;
        ::memcpy(&len, in.constData() + at, sizeof len);
        at += sizeof len;
        if (len <= 0 || at + len > in.size())
            return false;
        c.children.emplace_back(in.mid(at, len), Copied{});
        at += len;
        if (!parseRecord(in, at, c.children.back().second, depth + 1))
            return false;
    }
    return true;
}

// Removes the entry name of the folder parentFd (path names it for the
// reports) and, for a folder, everything in it first: each folder is opened
// relative to its parent without following links, and is entered only when
// it is the very folder that was looked at and lies on the walk's device.
void removeAt(int parentFd, const QByteArray& name, const QString& path, dev_t dev,
              const std::function<void(OSErr, const QString&)>& fail, const std::atomic<bool>* stop, bool& stopped)
{
    if (stop && stop->load()) {
        stopped = true;
        return;
    }
    struct stat st {};
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(failureStatus(errno, path), path);
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parentFd, name.constData(), 0) != 0)
            fail(failureStatus(errno, path), path);
        return;
    }
    if (st.st_dev != dev) {
        fail(kFBsyErr, path); // another mount: left alone
        return;
    }
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail(failureStatus(errno, path), path);
        return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        fail(kFBsyErr, path); // changed under the walk
        return;
    }
    std::vector<QByteArray> names;
    const int listFd = ::dup(fd);
    DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(fd);
        fail(failureStatus(errno, path), path);
        return;
    }
    while (dirent* e = ::readdir(d))
        if (::strcmp(e->d_name, ".") != 0 && ::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    bool failedInside = false;
    auto failInside = [&](OSErr err, const QString& p) {
        failedInside = true;
        fail(err, p);
    };
    for (const QByteArray& n : names) {
        removeAt(fd, n, child(path, decodePath(n)), dev, failInside, stop, stopped);
        if (stopped)
            break;
    }
    ::close(fd);
    if (failedInside || stopped)
        return; // the folder keeps what could not go
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0)
        fail(failureStatus(errno, path), path);
}

QByteArray percentEncoded(const QString& path)
{
    // The name's own bytes, whatever they are.
    return encodePath(path).toPercentEncoding("/");
}

// Renames the entry name of fromFd to toName of toFd, never replacing.
OSErr renameAtNoReplace(int fromFd, const QByteArray& name, int toFd, const QByteArray& toName, const QString& from,
                        const QString& to)
{
    if (::renameat2(fromFd, name.constData(), toFd, toName.constData(), RENAME_NOREPLACE) == 0)
        return kNoErr;
    const int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
        return failureStatus(e, e == EEXIST ? to : from);
    struct stat st {};
    if (::fstatat(fromFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failureStatus(errno, from);
    if (S_ISDIR(st.st_mode))
        return kParamErr;
    if (::linkat(fromFd, name.constData(), toFd, toName.constData(), 0) != 0)
        return failureStatus(errno, to);
    if (::unlinkat(fromFd, name.constData(), 0) != 0) {
        const int u = errno;
        ::unlinkat(toFd, toName.constData(), 0);
        return failureStatus(u, from);
    }
    return kNoErr;
}

} // namespace

OSErr failureStatus(int err, const QString& path)
{
    if (err == EPERM) {
        const QString p = withoutTrailingSlash(path);
        if (lockedFlag(p) || lockedFlag(parentOf(p)))
            return kFLckdErr;
    }
    return statusFromErrno(err);
}

QString withoutTrailingSlash(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString numberedName(const QString& name, int n)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExt = dot > 0 && dot < name.size() - 1;
    const QString base = hasExt ? name.left(dot) : name;
    QString out = QStringLiteral("%1 %2").arg(base, QStringLiteral(" %1").arg(n));
    if (hasExt)
        out += QLatin1Char('.') + name.mid(dot + 1);
    return out;
}

OSErr renameNoReplace(const QString& from, const QString& to)
{
    const SystemPath f(from), t(to);
    if (::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0)
        return kNoErr;
    const int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
        return failureStatus(e, e == EEXIST ? to : from);
    // A file system without the flag: a hard link is created only where
    // nothing stands, then the old name goes.
    struct stat st {};
    if (::lstat(f.c_str(), &st) != 0)
        return failureStatus(errno, from);
    if (S_ISDIR(st.st_mode))
        return kParamErr;
    if (::link(f.c_str(), t.c_str()) != 0)
        return failureStatus(errno, to);
    if (::unlink(f.c_str()) != 0) {
        const int u = errno;
        ::unlink(t.c_str());
        return failureStatus(u, from);
    }
    return kNoErr;
}

OSErr copyItemExclusive(const QString& from, const QString& to, const std::atomic<bool>* stop)
{
    const QString dst = withoutTrailingSlash(to);
    struct stat dt {};
    if (::lstat(SystemPath(dst).c_str(), &dt) == 0)
        return kDupFNErr;
    QString temporary;
    const OSErr err = copyToTemporary(from, parentOf(dst), temporary, stop);
    if (err != kNoErr)
        return err;
    const OSErr placed = placeCopy(temporary, dst);
    if (placed != kNoErr)
        removeTree(temporary);
    return placed;
}

QString partialCopyName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1%2-%3").arg(QLatin1String(kPartialCopyPrefix)).arg(::getpid()).arg(counter++);
}

bool isPartialCopyName(const QString& name)
{
    return name.startsWith(QLatin1String(kPartialCopyPrefix));
}

int removeStalePartialCopies(const QString& folder)
{
    std::vector<QByteArray> names;
    int e = 0;
    if (!listNames(folder, names, e))
        return 0;
    int removed = 0;
    for (const QByteArray& n : names) {
        const QString name = decodePath(n);
        if (!isPartialCopyName(name))
            continue;
        // Only a copy whose process has ended: a running job's copy is left.
        bool ok = false;
        const qint64 pid = name.mid(int(::strlen(kPartialCopyPrefix))).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue;
        if (removeTree(child(folder, name)) == kNoErr)
            ++removed;
    }
    return removed;
}

namespace {
std::function<void(const QString&)>& copyMadeHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Copies the held item into folder under a partial copy's name (temporary
// receives it), records what it copied, verifies it against the original
// and flushes it. On failure nothing is left.
OSErr copyHeldToTemporary(const HeldItem& held, const QString& folder, QString& temporary, Copied& copied,
                          const std::atomic<bool>* stop)
{
    struct stat st {};
    if (::fstatat(held.parentFd, held.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failureStatus(errno, held.path);
    temporary = child(withoutTrailingSlash(folder), partialCopyName());
    CopyWalk walk;
    walk.dev = st.st_dev;
    walk.stop = stop;
    OSErr err = copyAt(held.parentFd, held.name, temporary, walk, copied);
    if (err == kNoErr && copyMadeHook())
        copyMadeHook()(temporary);
    if (err == kNoErr)
        err = verifyAt(held.parentFd, held.name, temporary, copied);
    if (err == kNoErr)
        err = syncTree(temporary);
    if (err != kNoErr) {
        struct stat tt {};
        if (::lstat(SystemPath(temporary).c_str(), &tt) == 0)
            removeTree(temporary);
        temporary.clear();
    }
    return err;
}

// What became of the original after its copy was placed: kNoErr when it
// went whole; else the status goes to originalLeft when given (the copy is
// in place either way).
OSErr originalOutcome(OSErr removed, OSErr* originalLeft)
{
    if (removed == kNoErr || !originalLeft)
        return removed;
    *originalLeft = removed;
    return kNoErr;
}

bool isFolder(const HeldItem& held)
{
    struct stat st {};
    return ::fstatat(held.parentFd, held.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void setCopyMadeHook(std::function<void(const QString& copy)> hook)
{
    copyMadeHook() = std::move(hook);
}

void setRemovalWalkHook(std::function<void(const QString& path)> hook)
{
    removalWalkHook() = std::move(hook);
}

EntryIdentity identityOf(const struct stat& st)
{
    EntryIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.type = st.st_mode & S_IFMT;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

bool sameIdentity(const EntryIdentity& id, const struct stat& st)
{
    return id.device == st.st_dev && id.inode == st.st_ino && id.type == (st.st_mode & S_IFMT) && id.size == st.st_size
           && sameTime(id.modified, st.st_mtim) && sameTime(id.changed, st.st_ctim);
}

OSErr copyToTemporary(const QString& from, const QString& folder, QString& temporary, const std::atomic<bool>* stop)
{
    HeldItem held;
    const OSErr err = held.open(from);
    if (err != kNoErr)
        return err;
    Copied copied;
    return copyHeldToTemporary(held, folder, temporary, copied, stop);
}

OSErr placeCopy(const QString& temporary, const QString& to)
{
    const OSErr err = renameNoReplace(temporary, withoutTrailingSlash(to));
    if (err != kNoErr)
        return err;
    syncFolder(parentOf(withoutTrailingSlash(to)));
    return kNoErr;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(SystemPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

OSErr verifyCopy(const QString& from, const QString& to)
{
    HeldItem held;
    if (held.open(from) != kNoErr)
        return kIoErr;
    Copied now;
    if (!recordAt(held.parentFd, held.name, now))
        return kIoErr;
    return verifyAt(held.parentFd, held.name, withoutTrailingSlash(to), now) == kNoErr ? kNoErr : kIoErr;
}

QByteArray itemStamp(const QString& path)
{
    HeldItem held;
    if (held.open(path) != kNoErr)
        return {};
    Copied c;
    if (!recordAt(held.parentFd, held.name, c))
        return {};
    QByteArray out;
    appendRecord(c, out);
    return out;
}

OSErr removeAsStamped(const QString& path, const QByteArray& stamp,
                      const std::function<void(OSErr, const QString&)>& onLeft)
{
    Copied recorded;
    qsizetype at = 0;
    if (!parseRecord(stamp, at, recorded) || at != stamp.size()) {
        if (onLeft)
            onLeft(kChangedSinceErr, withoutTrailingSlash(path));
        return kChangedSinceErr;
    }
    HeldItem held;
    const OSErr err = held.open(path);
    if (err != kNoErr) {
        if (onLeft)
            onLeft(err, held.path);
        return err;
    }
    return removeCopied(held, recorded, onLeft);
}

OSErr syncTree(const QString& path)
{
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) != 0)
        return failureStatus(errno, path);
    if (S_ISLNK(st.st_mode))
        return kNoErr;
    if (S_ISDIR(st.st_mode)) {
        std::vector<QByteArray> names;
        int e = 0;
        if (!listNames(path, names, e))
            return failureStatus(e, path);
        for (const QByteArray& n : names) {
            const OSErr err = syncTree(child(path, decodePath(n)));
            if (err != kNoErr)
                return err;
        }
    }
    const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failureStatus(errno, path);
    const int rc = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    return rc == 0 ? kNoErr : statusFromErrno(e);
}

OSErr removeTree(const QString& path, const std::function<void(OSErr, const QString&)>& onFailure,
                 const std::atomic<bool>* stop)
{
    const QString p = withoutTrailingSlash(path);
    OSErr first = kNoErr;
    auto fail = [&](OSErr err, const QString& where) {
        if (first == kNoErr)
            first = err;
        if (onFailure)
            onFailure(err, where);
    };
    struct stat st {};
    if (::lstat(SystemPath(p).c_str(), &st) != 0) {
        fail(failureStatus(errno, p), p);
        return first;
    }
    const int parentFd = ::open(SystemPath(parentOf(p)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        fail(failureStatus(errno, p), p);
        return first;
    }
    bool stopped = false;
    removeAt(parentFd, encodePath(lastComponent(p)), p, st.st_dev, fail, stop, stopped);
    ::close(parentFd);
    if (stopped && first == kNoErr)
        return kUserCanceledErr;
    return first;
}

OSErr checkRemovable(const QString& path)
{
    const QString p = withoutTrailingSlash(path);
    const QString parent = parentOf(p);
    struct statvfs vs {};
    if (::statvfs(SystemPath(parent).c_str(), &vs) == 0 && (vs.f_flag & ST_RDONLY))
        return kWPrErr;
    if (::faccessat(AT_FDCWD, SystemPath(parent).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return failureStatus(errno, parent);
    if (lockedFlag(p) || lockedFlag(parent))
        return kFLckdErr;
    return kNoErr;
}

OSErr checkTreeRemovable(const QString& path)
{
    const QString p = withoutTrailingSlash(path);
    struct stat st {};
    if (::lstat(SystemPath(p).c_str(), &st) != 0)
        return failureStatus(errno, p);
    if (!S_ISLNK(st.st_mode) && lockedFlag(p))
        return kFLckdErr;
    if (!S_ISDIR(st.st_mode))
        return kNoErr;
    // Emptying a folder needs write and search permission on it.
    if (::faccessat(AT_FDCWD, SystemPath(p).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return failureStatus(errno, p);
    std::vector<QByteArray> names;
    int e = 0;
    if (!listNames(p, names, e))
        return failureStatus(e, p);
    for (const QByteArray& n : names) {
        const OSErr err = checkTreeRemovable(child(p, decodePath(n)));
        if (err != kNoErr)
            return err;
    }
    return kNoErr;
}

OSErr moveByCopying(const QString& from, const QString& to, const std::atomic<bool>* stop, OSErr* originalLeft)
{
    const QString src = withoutTrailingSlash(from);
    const QString dst = withoutTrailingSlash(to);
    // The original's folder is held from the check on: what is copied,
    // verified and removed is the entry of that very folder.
    HeldItem held;
    OSErr err = held.open(src);
    if (err == kNoErr)
        err = checkRemovable(src);
    if (err == kNoErr)
        err = checkTreeRemovable(src);
    if (err == kNoErr && isFolder(held) && holdsMountPoint(src))
        err = kHoldsMountErr;
    if (err != kNoErr)
        return err;
    struct stat dt {};
    if (::lstat(SystemPath(dst).c_str(), &dt) == 0)
        return kDupFNErr;
    QString temporary;
    Copied copied;
    err = copyHeldToTemporary(held, parentOf(dst), temporary, copied, stop);
    if (err != kNoErr)
        return err;
    err = placeCopy(temporary, dst);
    if (err != kNoErr) {
        removeTree(temporary);
        return err;
    }
    // The copy is complete, on disk and under its name: only now does the
    // original go, as far as it is still what was copied. What changed
    // since or cannot be removed stays, and so does the copy.
    return originalOutcome(removeCopied(held, copied), originalLeft);
}

bool holdsMountPoint(const QString& folder)
{
    const QString f = withoutTrailingSlash(folder);
    struct stat it {};
    if (::lstat(SystemPath(f).c_str(), &it) != 0 || !S_ISDIR(it.st_mode))
        return false;
    // The folders (device and inode) that hold a mount point, from the live
    // table, whatever table the job was given: a mount made since counts.
    // Worked out again only when the table's text changes.
    static QMutex mutex;
    static QByteArray knownTable;
    static std::set<std::pair<dev_t, ino_t>> holders;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    const QByteArray text = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    QMutexLocker lock(&mutex);
    if (text != knownTable || text.isEmpty()) {
        knownTable = text;
        holders.clear();
        for (const MountEntry& m : parseMountInfo(text)) {
            if (m.mountPoint.isEmpty() || m.mountPoint == QLatin1String("/"))
                continue;
            // From the mount's root up: ".." of a mount's root is the folder
            // above its mount point.
            int fd = ::open(SystemPath(m.mountPoint).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            for (int depth = 0; fd >= 0 && depth < 4096; ++depth) {
                struct stat here {}, up {};
                const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
                const bool ok = ::fstat(fd, &here) == 0 && parent >= 0 && ::fstat(parent, &up) == 0;
                ::close(fd);
                fd = parent;
                if (!ok || (up.st_dev == here.st_dev && up.st_ino == here.st_ino))
                    break; // the root
                holders.insert({up.st_dev, up.st_ino});
            }
            if (fd >= 0)
                ::close(fd);
        }
    }
    return holders.count({it.st_dev, it.st_ino}) > 0;
}

bool isSameOrInside(const QString& folder, const QString& item)
{
    struct stat it {};
    if (::lstat(SystemPath(withoutTrailingSlash(item)).c_str(), &it) != 0 || !S_ISDIR(it.st_mode))
        return false;
    int fd = ::open(SystemPath(withoutTrailingSlash(folder)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool inside = false;
    for (int depth = 0; fd >= 0 && depth < 4096 && !inside; ++depth) {
        struct stat here {}, up {};
        const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const bool ok = ::fstat(fd, &here) == 0 && parent >= 0 && ::fstat(parent, &up) == 0;
        inside = ok && here.st_dev == it.st_dev && here.st_ino == it.st_ino;
        ::close(fd);
        fd = parent;
        if (!ok || (up.st_dev == here.st_dev && up.st_ino == here.st_ino))
            break; // the root
    }
    if (fd >= 0)
        ::close(fd);
    return inside;
}

OSErr moveItem(const QString& from, const QString& to, const std::atomic<bool>* stop, OSErr* originalLeft)
{
    // A folder with a volume mounted inside would take the mount along.
    struct stat st {};
    if (::lstat(SystemPath(withoutTrailingSlash(from)).c_str(), &st) == 0 && S_ISDIR(st.st_mode)
        && holdsMountPoint(from))
        return kHoldsMountErr;
    const OSErr err = renameNoReplace(withoutTrailingSlash(from), withoutTrailingSlash(to));
    if (err != kDiffVolErr)
        return err;
    return moveByCopying(from, to, stop, originalLeft);
}

QByteArray trashInfoText(const QString& itemPath, const QString& topdir)
{
    QString p = withoutTrailingSlash(itemPath);
    if (!topdir.isEmpty() && topdir != QLatin1String("/") && p.startsWith(topdir + QLatin1Char('/')))
        p = p.mid(topdir.size() + 1);
    QByteArray text = "[Trash Info]\nPath=";
    text += percentEncoded(p);
    text += "\nDeletionDate=";
    // The local time to the second, formatted once a second.
    thread_local qint64 cachedSecond = -1;
    thread_local QByteArray cachedDate;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != cachedSecond) {
        cachedSecond = now;
        cachedDate = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    }
    text += cachedDate;
    text += "\n";
    return text;
}

OSErr trashFolderFor(const QString& itemPath, QString& trashFolder, QString& topdir, const QList<MountEntry>* table)
{
    bool home = false;
    topdir.clear();
    const OSErr err = trashFolderForPath(withoutTrailingSlash(itemPath), trashFolder, true, table, &home);
    if (err != kNoErr || home)
        return err;
    // $topdir/.Trash-$uid or $topdir/.Trash/$uid.
    const QString parent = parentOf(trashFolder);
    topdir = lastComponent(parent) == QLatin1String(".Trash") ? parentOf(parent) : parent;
    return kNoErr;
}

OSErr trashItemInto(const QString& itemPath, const QString& trashFolder, const QString& topdir, QString& newPath,
                    const TrashRecorder& record, const std::atomic<bool>* stop, OSErr* originalLeft)
{
    const QString item = withoutTrailingSlash(itemPath);
    const QString name = lastComponent(item);
    const QString files = trashFolder + QStringLiteral("/files/");
    HeldItem held;
    OSErr err = held.open(item);
    if (err != kNoErr)
        return err;
    struct stat itemSt {};
    if (::fstatat(held.parentFd, held.name.constData(), &itemSt, AT_SYMLINK_NOFOLLOW) != 0)
        return failureStatus(errno, item);
    // Emptying the Trash would delete the files of a volume mounted inside.
    if (S_ISDIR(itemSt.st_mode) && holdsMountPoint(item))
        return kHoldsMountErr;
    // The Trash is opened once: the home Trash may be a link the user made
    // (followed), a volume's Trash never is; files/ and info/ are never
    // links, so nothing of the item lands outside the Trash.
    struct Fds {
        int trash = -1, files = -1, info = -1;
        ~Fds()
        {
            for (int fd : {trash, files, info})
                if (fd >= 0)
                    ::close(fd);
        }
    } fds;
    auto openFailure = [](int e, const QString& path) {
        return e == ELOOP || e == ENOTDIR ? kAccessDeniedErr : failureStatus(e, path);
    };
    fds.trash = ::open(SystemPath(trashFolder).c_str(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC | (topdir.isEmpty() ? 0 : O_NOFOLLOW));
    if (fds.trash < 0)
        return openFailure(errno, trashFolder);
    fds.files = ::openat(fds.trash, "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fds.files < 0)
        return openFailure(errno, files);
    fds.info = ::openat(fds.trash, "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fds.info < 0)
        return openFailure(errno, trashFolder + QStringLiteral("/info"));
    const QByteArray text = trashInfoText(item, topdir);
    // Across two mounts of one file system the item is copied once, beside
    // files/ in the Trash folder, and only the finished copy enters files/.
    QString temporary;
    Copied copied;
    auto dropTemporary = [&] {
        if (!temporary.isEmpty())
            removeTree(temporary);
    };
    for (int n = 0; n <= kMaxNumberedNames; ++n) {
        const QString candidate = n == 0 ? name : numberedName(name, n);
        const QByteArray candidateBytes = encodePath(candidate);
        const QByteArray infoName = candidateBytes + ".trashinfo";
        const QString target = files + candidate;
        const int fd = ::openat(fds.info, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            const OSErr e = failureStatus(errno, trashFolder + QStringLiteral("/info/") + candidate);
            dropTemporary();
            return e;
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const int we = errno;
        ::close(fd);
        if (!written) {
            ::unlinkat(fds.info, infoName.constData(), 0);
            dropTemporary();
            return statusFromErrno(we ? we : EIO);
        }
        // What enters files/ is recorded first, so that a record lists it
        // whenever the job ends.
        auto enter = [&]() {
            if (temporary.isEmpty())
                return renameAtNoReplace(held.parentFd, held.name, fds.files, candidateBytes, item, target);
            const OSErr e = renameAtNoReplace(fds.trash, encodePath(lastComponent(temporary)), fds.files,
                                              candidateBytes, temporary, target);
            if (e == kNoErr)
                ::fsync(fds.files);
            return e;
        };
        struct stat st {};
        err = temporary.isEmpty()
                  ? (::fstatat(held.parentFd, held.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                         ? kNoErr
                         : failureStatus(errno, item))
                  : (::lstat(SystemPath(temporary).c_str(), &st) == 0 ? kNoErr : failureStatus(errno, temporary));
        if (err == kNoErr && record)
            err = record(target, st, text);
        if (err == kNoErr)
            err = enter();
        if (err == kDiffVolErr && temporary.isEmpty()) {
            err = checkRemovable(item);
            if (err == kNoErr)
                err = checkTreeRemovable(item);
            if (err == kNoErr)
                err = copyHeldToTemporary(held, trashFolder, temporary, copied, stop);
            if (err == kNoErr && ::lstat(SystemPath(temporary).c_str(), &st) != 0)
                err = failureStatus(errno, temporary);
            if (err == kNoErr && record)
                err = record(target, st, text);
            if (err == kNoErr)
                err = enter();
        }
        if (err == kNoErr) {
            newPath = target;
            if (temporary.isEmpty())
                return kNoErr;
            // The copy is in the Trash with its .trashinfo: the original
            // goes, as far as it is still what was copied.
            return originalOutcome(removeCopied(held, copied), originalLeft);
        }
        ::unlinkat(fds.info, infoName.constData(), 0);
        if (err != kDupFNErr) {
            dropTemporary();
            return err;
        }
    }
    dropTemporary();
    return kDupFNErr;
}

OSErr untrashItem(const QString& newPath, const QString& oldPath)
{
    const OSErr err = moveItem(newPath, oldPath);
    if (err != kNoErr)
        return err;
    const QString files = parentOf(newPath);
    const QString info = parentOf(files) + QStringLiteral("/info/") + lastComponent(newPath) + QStringLiteral(".trashinfo");
    ::unlink(SystemPath(info).c_str());
    return kNoErr;
}

} // namespace ferrow::fileops
