#include "FinderInfo.h"
#include "platform/PathBytes.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace ferrow {
namespace {

// errnos that mean "this item has no such attribute" or "this file system
// keeps none": both read as an absent attribute.
bool meansAbsent(int err)
{
    return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP;
}

// A failed read of an attribute that stands for "no attribute". Reading user
// attributes needs read permission on the item: another user's item that we
// may see but not read has, for us, no Finder information and no fork. A
// refusal on the way to the item (a folder we may not search) is an error.
bool readsAsAbsent(const QString& path, int err, bool noFollow)
{
    if (meansAbsent(err))
        return true;
    if (err != EACCES)
        return false;
    const SystemPath sp(path);
    struct stat st {};
    return (noFollow ? ::lstat(sp.c_str(), &st) : ::stat(sp.c_str(), &st)) == 0;
}

// The status of a failed read: kNoErr when it reads as absent.
OSErr readStatus(const QString& path, bool noFollow)
{
    const int err = errno;
    if (readsAsAbsent(path, err, noFollow))
        return kNoErr;
    return statusFromErrno(err);
}

ssize_t getAttr(const char* p, const char* name, void* buf, size_t size, bool noFollow)
{
    return noFollow ? ::lgetxattr(p, name, buf, size) : ::getxattr(p, name, buf, size);
}

// Reads a whole attribute; answers false with errno set on failure.
bool readAttr(const QString& path, const char* name, QByteArray& out, bool noFollow)
{
    const SystemPath sp(path);
    const char* p = sp.c_str();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t n = getAttr(p, name, nullptr, 0, noFollow);
        if (n < 0)
            return false;
        out.resize(n);
        if (n == 0)
            return true;
        const ssize_t got = getAttr(p, name, out.data(), size_t(n), noFollow);
        if (got >= 0) {
            out.resize(got);
            return true;
        }
        if (errno != ERANGE) // grew between the two calls: ask again
            return false;
    }
    errno = EIO;
    return false;
}

OSErr writeAttr(const QString& path, const char* name, const QByteArray& bytes, bool noFollow)
{
    const SystemPath sp(path);
    const char* p = sp.c_str();
    int rc;
    if (bytes.isEmpty()) {
        rc = noFollow ? ::lremovexattr(p, name) : ::removexattr(p, name);
        if (rc != 0 && errno == ENODATA)
            return kNoErr;
    } else {
        rc = noFollow ? ::lsetxattr(p, name, bytes.constData(), size_t(bytes.size()), 0)
                      : ::setxattr(p, name, bytes.constData(), size_t(bytes.size()), 0);
    }
    return rc == 0 ? kNoErr : lastStatus();
}

} // namespace

QString fourCharCodeString(std::uint32_t code)
{
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s.append(QChar::fromLatin1(char((code >> shift) & 0xFF)));
    return s;
}

FinderInfo FinderInfo::fromBytes(const QByteArray& raw)
{
    FinderInfo fi;
    const int n = int(std::min<qsizetype>(raw.size(), 32));
    for (int i = 0; i < n; ++i)
        fi.bytes_[i] = std::uint8_t(raw.at(i));
    return fi;
}

QByteArray FinderInfo::toBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), 32);
}

bool FinderInfo::isZero() const
{
    for (auto b : bytes_)
        if (b)
            return false;
    return true;
}

std::uint32_t FinderInfo::read32(int at) const
{
    return (std::uint32_t(bytes_[at]) << 24) | (std::uint32_t(bytes_[at + 1]) << 16)
           | (std::uint32_t(bytes_[at + 2]) << 8) | std::uint32_t(bytes_[at + 3]);
}

std::uint16_t FinderInfo::read16(int at) const
{
    return std::uint16_t((bytes_[at] << 8) | bytes_[at + 1]);
}

void FinderInfo::write32(int at, std::uint32_t v)
{
    bytes_[at] = std::uint8_t(v >> 24);
    bytes_[at + 1] = std::uint8_t(v >> 16);
    bytes_[at + 2] = std::uint8_t(v >> 8);
    bytes_[at + 3] = std::uint8_t(v);
}

void FinderInfo::write16(int at, std::uint16_t v)
{
    bytes_[at] = std::uint8_t(v >> 8);
    bytes_[at + 1] = std::uint8_t(v);
}

OSErr readFinderInfo(const QString& path, FinderInfo& info, bool noFollow)
{
    info = FinderInfo();
    if (path.isEmpty())
        return kFnfErr;
    QByteArray raw;
    if (!readAttr(path, kFinderInfoAttribute, raw, noFollow))
        return readStatus(path, noFollow);
    info = FinderInfo::fromBytes(raw);
    return kNoErr;
}

OSErr writeFinderInfo(const QString& path, const FinderInfo& info, bool noFollow)
{
    if (path.isEmpty())
        return kFnfErr;
    return writeAttr(path, kFinderInfoAttribute, info.isZero() ? QByteArray() : info.toBytes(), noFollow);
}

OSErr resourceForkSize(const QString& path, std::uint64_t& size, bool noFollow)
{
    size = 0;
    if (path.isEmpty())
        return kFnfErr;
    const SystemPath sp(path);
    const ssize_t n = getAttr(sp.c_str(), kResourceForkAttribute, nullptr, 0, noFollow);
    if (n < 0)
        return readStatus(path, noFollow);
    size = std::uint64_t(n);
    return kNoErr;
}

OSErr readResourceFork(const QString& path, QByteArray& bytes, bool noFollow)
{
    bytes.clear();
    if (path.isEmpty())
        return kFnfErr;
    if (!readAttr(path, kResourceForkAttribute, bytes, noFollow)) {
        bytes.clear();
        return readStatus(path, noFollow);
    }
    return kNoErr;
}

OSErr writeResourceFork(const QString& path, const QByteArray& bytes, bool noFollow)
{
    if (path.isEmpty())
        return kFnfErr;
    return writeAttr(path, kResourceForkAttribute, bytes, noFollow);
}

bool supportsUserAttributes(const QString& path)
{
    const SystemPath sp(path);
    const char* p = sp.c_str();
    const char* probe = "user.org.ferrow.probe";
    if (::setxattr(p, probe, "1", 1, 0) != 0)
        return false;
    ::removexattr(p, probe);
    return true;
}

} // namespace ferrow
