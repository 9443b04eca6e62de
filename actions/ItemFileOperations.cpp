#include "actions/ItemFileOperations.h"

#include "platform/PathBytes.h"
#include "platform/TrashLocation.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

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

// The extended attributes of from (labels among them) onto to. Those the
// receiving file system refuses are left out; the copy goes on.
void copyExtendedAttributes(const QString& from, const QString& to)
{
    const SystemPath f(from), t(to);
    ssize_t size = ::llistxattr(f.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    size = ::llistxattr(f.c_str(), names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    for (const char* n = names.constData(); n < names.constData() + size; n += ::strlen(n) + 1) {
        const ssize_t len = ::lgetxattr(f.c_str(), n, nullptr, 0);
        if (len < 0)
            continue;
        QByteArray value(len, '\0');
        const ssize_t got = ::lgetxattr(f.c_str(), n, value.data(), size_t(value.size()));
        if (got >= 0)
            ::lsetxattr(t.c_str(), n, value.constData(), size_t(got), 0);
    }
}

// Files of a copied tree with more than one link, by device and inode: the
// second name of one becomes a link to its first copy, as mv keeps them.
using LinkedCopies = std::map<std::pair<dev_t, ino_t>, QString>;

OSErr copyFileData(const QString& from, const QString& to, const struct stat& st, const std::atomic<bool>* stop)
{
    const int in = ::open(SystemPath(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return failureStatus(errno, from);
    const int out = ::open(SystemPath(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return failureStatus(e, to);
    }
    OSErr err = kNoErr;
    std::vector<char> buf(1 << 17);
    for (;;) {
        if (stop && stop->load()) {
            err = kUserCanceledErr;
            break;
        }
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = lastStatus();
            break;
        }
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                err = lastStatus();
                break;
            }
            done += w;
        }
        if (err != kNoErr)
            break;
    }
    if (err == kNoErr) {
        if (::geteuid() == 0)
            [[maybe_unused]] int rc = ::fchown(out, st.st_uid, st.st_gid);
        copyExtendedAttributes(from, to);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    if (::close(out) != 0 && err == kNoErr)
        err = lastStatus();
    if (err != kNoErr)
        ::unlink(SystemPath(to).c_str());
    return err;
}

OSErr copyTree(const QString& from, const QString& to, dev_t dev, const std::atomic<bool>* stop, LinkedCopies& links)
{
    if (stop && stop->load())
        return kUserCanceledErr;
    struct stat st {};
    if (::lstat(SystemPath(from).c_str(), &st) != 0)
        return failureStatus(errno, from);
    if (st.st_dev != dev)
        return kFBsyErr; // a nested mount: never copied through
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(SystemPath(from).c_str(), target.data(), size_t(target.size()));
        if (n < 0)
            return failureStatus(errno, from);
        target.truncate(n);
        if (::symlink(target.constData(), SystemPath(to).c_str()) != 0)
            return failureStatus(errno, to);
        copyExtendedAttributes(from, to);
        return kNoErr;
    }
    if (S_ISREG(st.st_mode)) {
        if (st.st_nlink > 1) {
            const auto known = links.find({st.st_dev, st.st_ino});
            if (known != links.end() && ::link(SystemPath(known->second).c_str(), SystemPath(to).c_str()) == 0)
                return kNoErr;
        }
        const OSErr err = copyFileData(from, to, st, stop);
        if (err == kNoErr && st.st_nlink > 1)
            links.emplace(std::make_pair(st.st_dev, st.st_ino), to);
        return err;
    }
    if (!S_ISDIR(st.st_mode))
        return kParamErr; // devices, pipes and sockets are not copied
    if (::mkdir(SystemPath(to).c_str(), 0700) != 0)
        return failureStatus(errno, to);
    std::vector<QByteArray> names;
    int e = 0;
    if (!listNames(from, names, e))
        return failureStatus(e, from);
    for (const QByteArray& n : names) {
        const QString name = decodePath(n);
        const OSErr err = copyTree(child(from, name), child(to, name), dev, stop, links);
        if (err != kNoErr)
            return err;
    }
    if (::geteuid() == 0)
        [[maybe_unused]] int rc = ::lchown(SystemPath(to).c_str(), st.st_uid, st.st_gid);
    copyExtendedAttributes(from, to);
    ::chmod(SystemPath(to).c_str(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, SystemPath(to).c_str(), times, AT_SYMLINK_NOFOLLOW);
    return kNoErr;
}

bool sameBytes(const QString& a, const QString& b)
{
    const int fa = ::open(SystemPath(a).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int fb = ::open(SystemPath(b).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same) {
        const ssize_t na = ::read(fa, ba.data(), ba.size());
        ssize_t nb = 0;
        while (nb < na) {
            const ssize_t r = ::read(fb, bb.data() + nb, size_t(na - nb));
            if (r <= 0)
                break;
            nb += r;
        }
        if (na < 0 || nb != na || ::memcmp(ba.data(), bb.data(), size_t(na)) != 0) {
            same = false;
            break;
        }
        if (na == 0) {
            char extra;
            same = ::read(fb, &extra, 1) == 0;
            break;
        }
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

bool verifyTree(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    if (::lstat(SystemPath(a).c_str(), &sa) != 0 || ::lstat(SystemPath(b).c_str(), &sb) != 0)
        return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT))
        return false;
    if (S_ISLNK(sa.st_mode)) {
        QByteArray ta(4096, '\0'), tb(4096, '\0');
        const ssize_t na = ::readlink(SystemPath(a).c_str(), ta.data(), size_t(ta.size()));
        const ssize_t nb = ::readlink(SystemPath(b).c_str(), tb.data(), size_t(tb.size()));
        return na >= 0 && na == nb && ta.left(na) == tb.left(nb);
    }
    if (S_ISREG(sa.st_mode))
        return sa.st_size == sb.st_size && sameBytes(a, b);
    if (!S_ISDIR(sa.st_mode))
        return false;
    std::vector<QByteArray> na, nb;
    int e = 0;
    if (!listNames(a, na, e) || !listNames(b, nb, e) || na.size() != nb.size())
        return false;
    std::sort(na.begin(), na.end());
    std::sort(nb.begin(), nb.end());
    if (na != nb)
        return false;
    for (const QByteArray& n : na) {
        const QString name = decodePath(n);
        if (!verifyTree(child(a, name), child(b, name)))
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
} // namespace

void setCopyMadeHook(std::function<void(const QString& copy)> hook)
{
    copyMadeHook() = std::move(hook);
}

OSErr copyToTemporary(const QString& from, const QString& folder, QString& temporary, const std::atomic<bool>* stop)
{
    struct stat st {};
    const QString src = withoutTrailingSlash(from);
    if (::lstat(SystemPath(src).c_str(), &st) != 0)
        return failureStatus(errno, src);
    temporary = child(withoutTrailingSlash(folder), partialCopyName());
    LinkedCopies links;
    OSErr err = copyTree(src, temporary, st.st_dev, stop, links);
    if (err == kNoErr && copyMadeHook())
        copyMadeHook()(temporary);
    if (err == kNoErr)
        err = verifyCopy(src, temporary);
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
    return verifyTree(withoutTrailingSlash(from), withoutTrailingSlash(to)) ? kNoErr : kIoErr;
}

namespace {

bool appendStamp(const QString& path, const QByteArray& name, QByteArray& out)
{
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) != 0)
        return false;
    out += name;
    out += '\0';
    const qint64 fields[] = {qint64(st.st_mode), qint64(S_ISDIR(st.st_mode) ? 0 : st.st_size), qint64(st.st_mtim.tv_sec),
                             qint64(st.st_mtim.tv_nsec), qint64(st.st_dev), qint64(st.st_ino)};
    out.append(reinterpret_cast<const char*>(fields), sizeof fields);
    if (!S_ISDIR(st.st_mode))
        return true;
    std::vector<QByteArray> names;
    int e = 0;
    if (!listNames(path, names, e))
        return false;
    std::sort(names.begin(), names.end());
    for (const QByteArray& n : names)
        if (!appendStamp(child(path, decodePath(n)), name + '/' + n, out))
            return false;
    out += '\1'; // the end of this folder
    return true;
}

} // namespace

QByteArray itemStamp(const QString& path)
{
    QByteArray out;
    return appendStamp(withoutTrailingSlash(path), QByteArray(), out) ? out : QByteArray();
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
    OSErr err = checkRemovable(src);
    if (err == kNoErr)
        err = checkTreeRemovable(src);
    if (err != kNoErr)
        return err;
    err = copyItemExclusive(src, dst, stop);
    if (err != kNoErr)
        return err;
    // The copy is complete, on disk and under its name: only now does the
    // original go. What cannot be removed stays, and so does the copy.
    return removeOriginal(src, originalLeft);
}

OSErr removeOriginal(const QString& path, OSErr* originalLeft)
{
    const OSErr removed = removeTree(path);
    if (removed == kNoErr || !originalLeft)
        return removed;
    *originalLeft = removed;
    return kNoErr;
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
    const QString info = trashFolder + QStringLiteral("/info/");
    const QByteArray text = trashInfoText(item, topdir);
    // Across two mounts of one file system the item is copied once, beside
    // files/ in the Trash folder, and only the finished copy enters files/.
    QString temporary;
    auto dropTemporary = [&] {
        if (!temporary.isEmpty())
            removeTree(temporary);
    };
    for (int n = 0; n <= kMaxNumberedNames; ++n) {
        const QString candidate = n == 0 ? name : numberedName(name, n);
        const QString infoPath = info + candidate + QStringLiteral(".trashinfo");
        const QString target = files + candidate;
        const int fd = ::open(SystemPath(infoPath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            const OSErr e = failureStatus(errno, infoPath);
            dropTemporary();
            return e;
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const int we = errno;
        ::close(fd);
        if (!written) {
            ::unlink(SystemPath(infoPath).c_str());
            dropTemporary();
            return statusFromErrno(we ? we : EIO);
        }
        // What enters files/ is recorded first, so that a record lists it
        // whenever the job ends.
        const QString entering = temporary.isEmpty() ? item : temporary;
        struct stat st {};
        OSErr err = ::lstat(SystemPath(entering).c_str(), &st) == 0 ? kNoErr : failureStatus(errno, entering);
        if (err == kNoErr && record)
            err = record(target, st, text);
        if (err == kNoErr)
            err = renameNoReplace(entering, target);
        if (err == kDiffVolErr && temporary.isEmpty()) {
            err = checkRemovable(item);
            if (err == kNoErr)
                err = checkTreeRemovable(item);
            if (err == kNoErr)
                err = copyToTemporary(item, trashFolder, temporary, stop);
            if (err == kNoErr && ::lstat(SystemPath(temporary).c_str(), &st) != 0)
                err = failureStatus(errno, temporary);
            if (err == kNoErr && record)
                err = record(target, st, text);
            if (err == kNoErr)
                err = placeCopy(temporary, target);
        }
        if (err == kNoErr) {
            newPath = target;
            if (temporary.isEmpty())
                return kNoErr;
            // The copy is in the Trash with its .trashinfo: the original goes.
            return removeOriginal(item, originalLeft);
        }
        ::unlink(SystemPath(infoPath).c_str());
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
