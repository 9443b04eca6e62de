/*
 * Compares two items by a walk that goes down both trees in step. contentsEqualAtPath turns away
 * empty paths, then equalAt finds the kind of each pair and compares file bytes, link targets or
 * folder entries, calling itself for the entries. The first difference or failed call ends the
 * walk with false, so false can also mean that something could not be read.
 */
#include "engine/FileContentsEqual.h"
#include "platform/PathBytes.h"

#include "platform/CatalogInfo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace ferrow {

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// A read may give fewer bytes than asked, so this loops until the buffer is full or the file ends.
// Both files' chunks thus cover the same range, and got is below want only at the end.
bool readFull(int fd, char* buf, std::size_t want, std::size_t& got)
{
    got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buf + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return true;
}

bool filesEqual(const QString& a, const QString& b, off_t size)
{
    // Only regular files are read, and opening never waits for a writer.
    const int fa = openRegularFile(a);
    if (fa < 0)
        return false;
    const int fb = openRegularFile(b);
    if (fb < 0) {
        ::close(fa);
        return false;
    }
    std::unique_ptr<char[]> ba(new char[kChunk]), bb(new char[kChunk]);
    bool equal = true;
    off_t done = 0;
    while (equal) {
        std::size_t ga = 0, gb = 0;
        if (!readFull(fa, ba.get(), kChunk, ga) || !readFull(fb, bb.get(), kChunk, gb) || ga != gb) {
            equal = false;
            break;
        }
        if (ga == 0)
            break;
        equal = std::memcmp(ba.get(), bb.get(), ga) == 0;
        done += off_t(ga);
    }
    ::close(fa);
    ::close(fb);
    // A file of 300000 bytes gives chunks of 262144, 37856 and 0. The total must still match the
    // size lstat gave, which fails if both files changed length alike meanwhile.
    return equal && done == size;
}

bool equalAt(const QString& one, const QString& two, int depth)
{
    if (depth > 4096)
        return false;
    const SystemPath pathA(one);
    const SystemPath pathB(two);
    const QByteArray& a = pathA.bytes();
    const QByteArray& b = pathB.bytes();
    struct stat sa, sb;
    // lstat does not follow links, so a link is compared as a link.
    if (::lstat(a.constData(), &sa) != 0 || ::lstat(b.constData(), &sb) != 0)
        return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT))
        return false;
    if (S_ISREG(sa.st_mode)) {
        if (sa.st_size != sb.st_size)
            return false;
        // One inode on one device is one file, with nothing to read.
        if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
            return true;
        return filesEqual(one, two, sa.st_size);
    }
    if (S_ISLNK(sa.st_mode)) {
        char ta[4096], tb[4096];
        const ssize_t na = ::readlink(a.constData(), ta, sizeof ta);
        const ssize_t nb = ::readlink(b.constData(), tb, sizeof tb);
        // readlink writes no terminator, so the lengths must agree before the bytes are compared;
        // na >= 0 keeps two failures from matching.
        return na >= 0 && na == nb && std::memcmp(ta, tb, std::size_t(na)) == 0;
    }
    if (S_ISDIR(sa.st_mode)) {
        QStringList na, nb;
        // Equal name lists let one loop serve both folders.
        if (listFolder(one, na) != kNoErr || listFolder(two, nb) != kNoErr || na != nb)
            return false;
        for (const QString& name : std::as_const(na)) {
            if (!equalAt(one + QLatin1Char('/') + name, two + QLatin1Char('/') + name, depth + 1))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

bool contentsEqualAtPath(const QString& one, const QString& two)
{
    if (one.isEmpty() || two.isEmpty())
        return false;
    return equalAt(one, two, 0);
}

} // namespace ferrow
