#include "Plist.h"

#include "AtomicFile.h"
#include "PathBytes.h"
#include "PlistReaders.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <plist/plist.h>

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
namespace {

// Seconds between 1970-01-01 and the plist epoch 2001-01-01 (UTC).
constexpr qint64 kPlistEpoch = 978307200;

struct PlistDeleter {
    void operator()(plist_t p) const { if (p) plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

plist_t fromVariant(const QVariant& value, QString* error)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString: {
        const QString str = value.toString();
        if (str.contains(QChar(0))) {
            if (error) *error = QStringLiteral("a string holding a NUL character cannot be stored in a property list");
            return nullptr;
        }
        return plist_new_string(str.toUtf8().constData());
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return plist_new_data(b.constData(), static_cast<uint64_t>(b.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
        const qint64 rel = ms - kPlistEpoch * 1000;
        qint64 sec = rel / 1000;
        qint64 usec = (rel % 1000) * 1000;
        if (usec < 0) { usec += 1000000; --sec; }
        if (!value.toDateTime().isValid() || sec < INT32_MIN || sec > INT32_MAX) {
            if (error) *error = QStringLiteral("the date %1 cannot be stored in a property list")
                                    .arg(value.toDateTime().toString(Qt::ISODate));
            return nullptr;
        }
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        plist_t arr = plist_new_array();
        for (const QVariant& v : value.toList()) {
            plist_t item = fromVariant(v, error);
            if (!item) { plist_free(arr); return nullptr; }
            plist_array_append_item(arr, item);
        }
        return arr;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key().contains(QChar(0))) {
                if (error) *error = QStringLiteral("a key holding a NUL character cannot be stored in a property list");
                plist_free(dict);
                return nullptr;
            }
            plist_t item = fromVariant(it.value(), error);
            if (!item) { plist_free(dict); return nullptr; }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), item);
        }
        return dict;
    }
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash h = value.toHash();
        for (auto it = h.cbegin(); it != h.cend(); ++it)
            map.insert(it.key(), it.value());
        return fromVariant(QVariant(map), error);
    }
    default:
        if (error)
            *error = QStringLiteral("a value of type %1 cannot be stored in a property list")
                         .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid"));
        return nullptr;
    }
}

} // namespace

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
    if (bytes.startsWith("bplist00"))
        v = detail::readBinary(bytes, &err);
    else if (bytes[start] == '<')
        v = detail::readXml(QByteArray::fromRawData(bytes.constData() + start, bytes.size() - start), &err);
    else
        err = QStringLiteral("not a property list");
    if (!v.isValid() && error)
        *error = err.isEmpty() ? QStringLiteral("malformed property list") : err;
    return v;
}

QByteArray toData(const QVariant& value, Format format, QString* error)
{
    plist_t root = fromVariant(value, error);
    if (!root)
        return {};
    PlistPtr guard(root);
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary)
        plist_to_bin(root, &out, &len);
    else
        plist_to_xml(root, &out, &len);
    if (!out) {
        if (error) *error = QStringLiteral("cannot serialise the property list");
        return {};
    }
    QByteArray r(out, static_cast<qsizetype>(len));
    std::free(out);
    return r;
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
        if (have == out.size()) {
            // The file may have grown since fstat; read on up to the limit.
            if (out.size() > limit)
                break;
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
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, err);
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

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
