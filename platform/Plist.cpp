/*
 * Converts property lists between bytes or files and QVariant. Reading goes from readRegularFile
 * through fromData, which picks the XML or binary reader by the first bytes; readFile joins the
 * two and readDictionary adds a test of the top level. Writing goes from toData to an atomic file
 * write. Failure shows as an invalid QVariant or an empty array with a message, and the size limit
 * is applied in both directions.
 */
#include "Plist.h"

#include "AtomicFile.h"
#include "PathBytes.h"
#include "PlistReaders.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow::plist {

QVariant fromData(const QByteArray& bytes, QString* error)
{
    if (bytes.size() > kMaxFileSize) {
        if (error) *error = QStringLiteral("property list too large (%1 bytes; the limit is %2)")
                                .arg(bytes.size()).arg(kMaxFileSize);
        return {};
    }
    // A UTF-8 byte-order mark and blanks may precede the XML.
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[start])))
        ++start;
    if (start >= bytes.size()) {
        if (error) *error = QStringLiteral("empty property list");
        return {};
    }
    QString err;
    QVariant v;
    // The binary signature must stand at the very first byte; only XML may follow a mark or
    // blanks. The XML reader gets a view of the bytes, not a copy, so bytes has to stay alive
    // while it runs.
    if (bytes.startsWith("bplist00"))
        v = detail::readBinary(bytes, &err);
    else if (bytes[start] == '<')
        v = detail::readXml(QByteArray::fromRawData(bytes.constData() + start, bytes.size() - start), &err);
    else
        err = QStringLiteral("not a property list");
    // On success *error is left as it was, so callers go by the value and not by the message.
    if (!v.isValid() && error)
        *error = err.isEmpty() ? QStringLiteral("malformed property list") : err;
    return v;
}

QByteArray toData(const QVariant& value, Format format, QString* error)
{
    QString err;
    QByteArray out = format == Format::Binary ? detail::writeBinary(value, &err) : detail::writeXml(value, &err);
    // Too large a result is cleared, so that an empty array is the one sign of failure and
    // writeFile never writes a list that fromData would refuse for its size.
    if (out.size() > kMaxFileSize) {
        err = QStringLiteral("the property list would be too large (%1 bytes; the limit is %2)")
                  .arg(out.size()).arg(kMaxFileSize);
        out.clear();
    }
    if (out.isEmpty() && error)
        *error = err.isEmpty() ? QStringLiteral("cannot serialise the property list") : err;
    return out;
}

// A file compiled into the program (":/name"): our own data, read through Qt's
// resource system, with the same size limit.
static QByteArray readResourceFile(const QString& path, QString* error, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: no such file").arg(path);
        return {};
    }
    if (f.size() > limit) {
        if (error) *error = QStringLiteral("%1: too large (%2 bytes; the limit is %3)")
                                .arg(path).arg(f.size()).arg(limit);
        return {};
    }
    return f.readAll();
}

// An empty regular file is a success that also answers an empty array, so a caller has to look at
// *error to tell the two apart.
QByteArray readRegularFile(const QString& path, QString* error, qint64 limit)
{
    if (path.startsWith(QLatin1String(":/")))
        return readResourceFile(path, error, limit);
    const SystemPath native(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (error)
            *error = e == ENOENT ? QStringLiteral("%1: no such file").arg(path)
                                 : QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e)));
        return {};
    }
    // Closes the descriptor on every return below.
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = QStringLiteral("%1: not a regular file").arg(path);
        return {};
    }
    if (st.st_size > limit) {
        if (error) *error = QStringLiteral("%1: too large (%2 bytes; the limit is %3)")
                                .arg(path).arg(qint64(st.st_size)).arg(limit);
        return {};
    }
    QByteArray out;
    out.resize(static_cast<qsizetype>(st.st_size));
    qsizetype have = 0;
    for (;;) {
        // Even a file of unchanged size comes here once, since only a read that returns 0 proves
        // the end.
        if (have == out.size()) {
            // The file may have grown since fstat; read on up to the limit.
            if (out.size() > limit)
                break;
            // Growth stops one byte above the limit, and that byte is the proof of excess. With a
            // limit of 10 and a file that grew from 10 to 11 bytes, the buffer becomes 11, the
            // read fills it, the loop breaks, and have > limit refuses the file.
            out.resize(std::min<qint64>(qint64(out.size()) + 65536, limit + 1));
        }
        const ssize_t n = ::read(fd, out.data() + have, size_t(out.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        if (n == 0)
            break;
        have += n;
    }
    // Drops the unused tail, including what is left over when the file shrank after fstat.
    out.resize(have);
    if (have > limit) {
        if (error) *error = QStringLiteral("%1: too large (the limit is %2 bytes)").arg(path).arg(limit);
        return {};
    }
    if (error) error->clear();
    return out;
}

QVariant readFile(const QString& path, QString* error)
{
    QString err;
    const QByteArray bytes = readRegularFile(path, &err, kMaxFileSize);
    // The message decides, not the bytes: an empty file passes here and is refused by fromData as
    // an empty property list.
    if (!err.isEmpty()) {
        if (error) *error = err;
        return {};
    }
    QVariant v = fromData(bytes, &err);
    if (!v.isValid() && error)
        *error = QStringLiteral("%1: %2").arg(path, err);
    return v;
}

QVariantMap readDictionary(const QString& path, bool* ok, QString* error)
{
    QString err;
    const QVariant v = readFile(path, &err);
    if (v.typeId() != QMetaType::QVariantMap) {
        if (ok) *ok = false;
        // err from readFile already names the file, so the path is added only for a valid value of
        // the wrong type.
        if (error)
            *error = v.isValid() ? QStringLiteral("%1: the top level is not a dictionary").arg(path) : err;
        return {};
    }
    if (ok) *ok = true;
    return v.toMap();
}

bool writeFile(const QString& path, const QVariant& value, Format format, QString* error)
{
    QString err;
    const QByteArray bytes = toData(value, format, &err);
    // Returning before the write leaves an existing file untouched when the value cannot be
    // serialised.
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, err);
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

// Goes through binary form and back, so the types that come out are the ones the reader makes. A
// value that cannot be serialised is returned unchanged.
QVariant normalized(const QVariant& value)
{
    if (!value.isValid())
        return value;
    QString err;
    const QByteArray b = toData(value, Format::Binary, &err);
    if (b.isEmpty())
        return value;
    return fromData(b);
}

} // namespace ferrow::plist
