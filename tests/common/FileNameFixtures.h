#pragma once
// Fixtures of hard file systems for the tests: names that are not UTF-8,
// paths longer than the system takes in one call, and acting as another user.
#include <QByteArray>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace ferrow::test {

// Drops the effective user to "nobody" (65534) for the life of the object, so
// that permission checks apply even when the tests run as root. ok() is
// false when the user cannot be changed (the caller then skips visibly).
class AsNobodyUser {
public:
    AsNobodyUser() { ok_ = ::geteuid() != 0 || (::setegid(65534) == 0 && ::seteuid(65534) == 0); }
    ~AsNobodyUser()
    {
        if (ok_ && ::geteuid() != ::getuid()) {
            [[maybe_unused]] int rc = ::seteuid(::getuid());
            rc = ::setegid(::getgid());
        }
    }
    bool ok() const { return ok_ && ::geteuid() != 0; }

private:
    bool ok_;
};

// Writes bytes to a file named by raw bytes inside folder (a short path).
inline bool writeRawNamed(const QString& folder, const QByteArray& rawName, const QByteArray& bytes)
{
    const int dir = ::open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const int fd = ::openat(dir, rawName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(dir);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

// Makes folders of 200-byte names under root until the folder's path has at
// least minBytes bytes, then writes the file `leaf` holding bytes in it.
// Answers the file's path as raw bytes (longer than any single call takes
// when minBytes is), or an empty array on failure.
inline QByteArray makeDeepFile(const QByteArray& root, int minBytes, const QByteArray& leaf, const QByteArray& bytes)
{
    int dir = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return {};
    QByteArray path = root;
    int level = 0;
    while (path.size() < minBytes) {
        QByteArray name(200, 'd');
        name.replace(0, 3, QByteArray::number(100 + level++));
        if (::mkdirat(dir, name.constData(), 0755) != 0 && errno != EEXIST) {
            ::close(dir);
            return {};
        }
        const int next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        if (next < 0)
            return {};
        dir = next;
        path += '/' + name;
    }
    const int fd = ::openat(dir, leaf.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(dir);
    if (fd < 0)
        return {};
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok ? path + '/' + leaf : QByteArray();
}

// Removes everything inside the folder open as dir, however deep.
inline void removeContentsAt(int dir)
{
    const int dupFd = ::dup(dir);
    DIR* d = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(dir, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dir, n, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (sub >= 0) {
                removeContentsAt(sub);
                ::close(sub);
            }
            ::unlinkat(dir, n, AT_REMOVEDIR);
        } else {
            ::unlinkat(dir, n, 0);
        }
    }
    ::closedir(d);
}

// Removes a deep folder's contents so that the temporary folder above it can
// be removed by path.
inline void removeDeepContents(const QString& folder)
{
    const int dir = ::open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    removeContentsAt(dir);
    ::close(dir);
}

} // namespace ferrow::test
