#include "Plist.h"

#include "AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace ferrow::plist {
namespace {

// Seconds between 1970-01-01 and the plist epoch 2001-01-01 (UTC).
constexpr qint64 kPlistEpoch = 978307200;

struct PlistDeleter {
    void operator()(plist_t p) const { if (p) plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QVariant toVariant(plist_t node, int depth, QString* error)
{
    if (depth > 512) {
        if (error) *error = QStringLiteral("property list nested too deeply");
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Integers are signed 64-bit in the file formats we read.
        return QVariant(static_cast<qint64>(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_KEY)
            plist_get_key_val(node, &s);
        else
            plist_get_string_val(node, &s);
        QString r = QString::fromUtf8(s ? s : "");
        std::free(s);
        return QVariant(r);
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray r(d ? d : "", static_cast<qsizetype>(d ? len : 0));
        std::free(d);
        return QVariant(r);
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        const qint64 ms = (kPlistEpoch + sec) * 1000 + usec / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return QVariant(static_cast<qint64>(v));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(static_cast<qsizetype>(n));
        for (uint32_t i = 0; i < n; ++i) {
            QVariant v = toVariant(plist_array_get_item(node, i), depth + 1, error);
            if (!v.isValid())
                return {};
            list.append(v);
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it)
            return QVariant(map);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            QVariant v = toVariant(item, depth + 1, error);
            const QString k = QString::fromUtf8(key ? key : "");
            std::free(key);
            if (!v.isValid()) {
                std::free(it);
                return {};
            }
            map.insert(k, v);
        }
        std::free(it);
        return QVariant(map);
    }
    default:
        if (error) *error = QStringLiteral("property list holds a value of an unknown type");
        return {};
    }
}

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
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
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
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("empty property list");
        return {};
    }
    if (bytes.size() > 0x7fffffff) {
        if (error) *error = QStringLiteral("property list too large");
        return {};
    }
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00")) {
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    } else {
        // libplist's XML reader wants the data to begin at the XML itself.
        const qsizetype start = bytes.indexOf('<');
        if (start < 0 || bytes.mid(0, start).trimmed().size() != 0) {
            if (error) *error = QStringLiteral("not a property list");
            return {};
        }
        plist_from_xml(bytes.constData() + start, static_cast<uint32_t>(bytes.size() - start), &root);
    }
    if (!root) {
        if (error) *error = QStringLiteral("malformed property list");
        return {};
    }
    PlistPtr guard(root);
    QString err;
    QVariant v = toVariant(root, 0, &err);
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

QVariant readFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.exists()) {
        if (error) *error = QStringLiteral("%1: no such file").arg(path);
        return {};
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return {};
    }
    QString err;
    QVariant v = fromData(f.readAll(), &err);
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
