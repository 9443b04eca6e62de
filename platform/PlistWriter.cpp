// The writers of XML and binary property lists.
//
// Both write exactly what the readers beside them read back: every date of
// the years 1 to 9999, every string without a NUL (control characters, CR,
// unpaired surrogates and the kept bytes of names that are not UTF-8
// included), and nothing nested deeper or holding more values than a reader
// accepts.
#include "Plist.h"
#include "PlistReaders.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ferrow::plist::detail {

// Both ends are accepted. The writers reach this through ValueCheck::date and the XML reader calls
// it after parsing, so one pair of constants decides for both directions.
bool dateInRange(qint64 msecsSinceEpoch)
{
    return msecsSinceEpoch >= kFirstDateMSecs && msecsSinceEpoch <= kLastDateMSecs;
}

namespace {

// The checks both writers make on a value before it is written.
class ValueCheck {
public:
    explicit ValueCheck(QString* error) : error_(error) {}

    // Returns false so that a caller can write "return fail(...)". The first message stays: once
    // *error holds text, later calls leave it alone. A null error pointer is allowed and only
    // loses the message.
    bool fail(const QString& message)
    {
        if (error_ && error_->isEmpty())
            *error_ = message;
        return false;
    }

    // Counts one more value at `depth` (the top is at 1).
    bool enter(int depth)
    {
        // Scalars take a level here too, since node() calls this for every value: a number inside
        // one array is at depth 2.
        if (depth > kMaxDepth)
            return fail(QStringLiteral("a property list cannot be nested more than %1 levels deep").arg(kMaxDepth));
        // Exactly kMaxValues values pass and the next one fails. Dictionary keys are not counted,
        // because only node() calls enter(): {a: [1, 2]} counts four, the dictionary, the array
        // and the two numbers.
        if (++values_ > kMaxValues)
            return fail(QStringLiteral("a property list cannot hold more than %1 values").arg(kMaxValues));
        return true;
    }

    bool string(const QString& s, bool key)
    {
        if (s.contains(QChar(0)))
            return fail(key ? QStringLiteral("a key holding a NUL character cannot be stored in a property list")
                            : QStringLiteral("a string holding a NUL character cannot be stored in a property list"));
        return true;
    }

    // Fills *ms with the UTC milliseconds for the caller to encode. *ms is written even when the
    // check fails, so it counts only after a true result.
    bool date(const QDateTime& dt, qint64* ms)
    {
        *ms = dt.isValid() ? dt.toMSecsSinceEpoch() : 0;
        // Validity needs its own test: an invalid date leaves 0 in *ms, which is 1970 and well
        // inside the range.
        if (!dt.isValid() || !dateInRange(*ms))
            return fail(QStringLiteral("the date %1 cannot be stored in a property list (years 1 to 9999 only)")
                            .arg(dt.isValid() ? dt.toString(Qt::ISODateWithMs) : QStringLiteral("(invalid)")));
        return true;
    }

    bool unsupported(const QVariant& value)
    {
        // typeName() is null for an empty QVariant, hence the fallback word. An empty QVariant
        // lands here because shapeOf gives it Shape::Other, so a null inside a list makes the
        // whole write fail.
        return fail(QStringLiteral("a value of type %1 cannot be stored in a property list")
                        .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid")));
    }

private:
    // Borrowed from the caller and may be null. It has to outlive the writer.
    QString* error_;
    qint64 values_ = 0;
};

// The kinds of value a property list can hold, and Other for the rest. Both node() methods switch
// over it, so a new kind needs a case in each.
enum class Shape { Bool, Int, Real, String, Data, Date, List, Map, Other };

// Goes by the exact stored type and not by what the value could convert to, so a type that merely
// converts to a string is still refused as Other.
Shape shapeOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Shape::Bool;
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
        return Shape::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return Shape::Real;
    case QMetaType::QString:
        return Shape::String;
    case QMetaType::QByteArray:
        return Shape::Data;
    case QMetaType::QDateTime:
        return Shape::Date;
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return Shape::List;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return Shape::Map;
    default:
        return Shape::Other;
    }
}

// Copying a hash into a QVariantMap sorts its keys. Both writers walk the map in that order, so
// the order of the output does not depend on the hash's iteration order.
QVariantMap asMap(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    QVariantMap map;
    const QVariantHash h = value.toHash();
    for (auto it = h.cbegin(); it != h.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// ---------------------------------------------------------------------------
// XML

// Whether the UTF-16 unit at i is a character XML can carry as text (a
// surrogate only as half of a pair).
bool xmlCarries(const QString& s, qsizetype i)
{
    const char16_t c = s.at(i).unicode();
    // CR answers false here, but text() has already replaced it by a character reference before it
    // asks.
    if (c < 0x20)
        return c == '\t' || c == '\n';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    // Each half of a pair looks at its neighbour, so both halves of D83D DE00 pass, while in D83D
    // D83D DE00 only the first unit is refused.
    if (QChar::isHighSurrogate(c))
        return i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode());
    if (QChar::isLowSurrogate(c))
        return i > 0 && QChar::isHighSurrogate(s.at(i - 1).unicode());
    return true;
}

// node() recurses through list() and map(), appending to out_ as it goes. The depth passed down
// sets both the indentation and the nesting check, which also bounds the recursion. An instance
// serves one write: the counter in check_ is never reset and out_ is moved away at the end.
class XmlWriter {
public:
    explicit XmlWriter(QString* error) : check_(error) {}

    bool write(const QVariant& value, QByteArray* out)
    {
        out_.reserve(4096);
        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n";
        // The value is the top at depth 1. On failure out_ holds a partial document, which is why
        // *out is assigned only after the closing tag.
        if (!node(value, 1))
            return false;
        out_ += "</plist>\n";
        *out = std::move(out_);
        return true;
    }

private:
    // The top value, at depth 1, gets no tab, and each level below gets one more. Depth must be at
    // least 1.
    void indent(int depth) { out_.append(QByteArray(depth - 1, '\t')); }

    // Text: &, < and > as entities, CR as a character reference (a parser
    // turns a raw CR into LF), and each unit XML cannot carry as text as the
    // instruction <?char XXXX?> (its UTF-16 code in hexadecimal).
    void text(const QString& s)
    {
        // Start of the run of ordinary text not yet written. Runs are converted to UTF-8 in one
        // piece, so a surrogate pair is never split between two conversions.
        qsizetype plain = 0;
        // Writes the units from plain up to upto, then steps over the unit at upto, which the
        // caller replaces. It must therefore run before the replacement is appended. For "a&b",
        // flush(1) writes "a" and sets plain to 2, the entity follows, and the last flush(3)
        // writes "b".
        auto flush = [&](qsizetype upto) {
            if (upto > plain)
                out_ += QStringView(s).mid(plain, upto - plain).toUtf8();
            plain = upto + 1;
        };
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s.at(i).unicode();
            const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '\r' ? "&#13;" : nullptr;
            if (entity) {
                flush(i);
                out_ += entity;
            } else if (!xmlCarries(s, i)) {
                flush(i);
                // Padded to four digits: the unit 0x1 becomes <?char 0001?>. Neighbouring units
                // each get an instruction of their own.
                out_ += "<?char " + QByteArray::number(c, 16).toUpper().rightJustified(4, '0') + "?>";
            }
        }
        flush(s.size());
    }

    // The body goes in without escaping, so it may only be text free of markup characters, such as
    // digits, dates or base64. Strings and keys go through text() instead.
    void element(int depth, const char* name, const QByteArray& body)
    {
        indent(depth);
        out_ += '<';
        out_ += name;
        out_ += '>';
        out_ += body;
        out_ += "</";
        out_ += name;
        out_ += ">\n";
    }

    // Counts and checks the value first, then writes it with its own indentation and line end. A
    // false result means that check_ has reported the reason and the output must be dropped.
    bool node(const QVariant& value, int depth)
    {
        if (!check_.enter(depth))
            return false;
        switch (shapeOf(value)) {
        case Shape::Bool:
            indent(depth);
            out_ += value.toBool() ? "<true/>\n" : "<false/>\n";
            return true;
        case Shape::Int:
            element(depth, "integer", QByteArray::number(value.toLongLong()));
            return true;
        case Shape::Real:
            element(depth, "real", real(value.toDouble()));
            return true;
        case Shape::String: {
            const QString s = value.toString();
            if (!check_.string(s, false))
                return false;
            indent(depth);
            out_ += "<string>";
            text(s);
            out_ += "</string>\n";
            return true;
        }
        case Shape::Data:
            element(depth, "data", value.toByteArray().toBase64());
            return true;
        case Shape::Date: {
            qint64 ms = 0;
            if (!check_.date(value.toDateTime(), &ms))
                return false;
            element(depth, "date", date(ms));
            return true;
        }
        case Shape::List:
            return list(value.toList(), depth);
        case Shape::Map:
            return map(asMap(value), depth);
        case Shape::Other:
            break;
        }
        return check_.unsupported(value);
    }

    // The words for NaN and the infinities are ones the XML reader's real() accepts. Other numbers
    // get the fewest digits that read back as the same double, so 0.1 is written as 0.1.
    static QByteArray real(double d)
    {
        if (std::isnan(d))
            return "nan";
        if (std::isinf(d))
            return d > 0 ? "+infinity" : "-infinity";
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }

    // "YYYY-MM-DDTHH:MM:SSZ", with milliseconds when there are any.
    static QByteArray date(qint64 ms)
    {
        const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        const QDate d = dt.date();
        const QTime t = dt.time();
        // Room enough because check_.date() has already limited the year to four digits: 19
        // characters, at most 4 for the milliseconds, and the terminating NUL make 24.
        char s[32];
        int n = std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                              t.minute(), t.second());
        // Appends at s + n, over the first call's terminator. For ms = 1500 the result is
        // 1970-01-01T00:00:01.500Z.
        if (t.msec() != 0)
            n += std::snprintf(s + n, sizeof s - size_t(n), ".%03d", t.msec());
        return QByteArray(s, n) + 'Z';
    }

    bool list(const QVariantList& items, int depth)
    {
        indent(depth);
        if (items.isEmpty()) {
            out_ += "<array/>\n";
            return true;
        }
        out_ += "<array>\n";
        for (const QVariant& v : items)
            if (!node(v, depth + 1))
                return false;
        indent(depth);
        out_ += "</array>\n";
        return true;
    }

    // Key and value are siblings one level below <dict>. The key is checked before anything of the
    // pair is written, and it bypasses node(), so it does not add to the value count.
    bool map(const QVariantMap& members, int depth)
    {
        indent(depth);
        if (members.isEmpty()) {
            out_ += "<dict/>\n";
            return true;
        }
        out_ += "<dict>\n";
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (!check_.string(it.key(), true))
                return false;
            indent(depth + 1);
            out_ += "<key>";
            text(it.key());
            out_ += "</key>\n";
            if (!node(it.value(), depth + 1))
                return false;
        }
        indent(depth);
        out_ += "</dict>\n";
        return true;
    }

    ValueCheck check_;
    QByteArray out_;
};

// ---------------------------------------------------------------------------
// Binary ("bplist00")

QByteArray bigEndian(quint64 v, int width)
{
    QByteArray b(width, '\0');
    for (int i = width - 1; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

// The first byte of an object holds its type in the high half and its count in the low half.
// Counts from 15 up put F there and follow with an integer object: 300 items of type A give AF 11
// 01 2C.
QByteArray marker(int high, qint64 count)
{
    if (count < 15)
        return QByteArray(1, char((high << 4) | int(count)));
    int pow = 0;
    // pow is the power of two of the count's byte width. For 300, shifting by 8 leaves 1, so pow
    // goes to 1; shifting by 16 leaves 0 and the loop stops. The bound of 3 keeps the shift below
    // 64.
    while (pow < 3 && quint64(count) >> (8 << pow) != 0)
        ++pow;
    return QByteArray(1, char((high << 4) | 0x0F)) + QByteArray(1, char(0x10 | pow)) + bigEndian(quint64(count), 1 << pow);
}

// Only widths of 1, 2, 4 and 8 are returned, the sizes a power-of-two marker can express: 255 fits
// one byte, 256 needs two, 65536 needs four.
int widthFor(quint64 v)
{
    return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFull ? 4 : 8;
}

// Works in two passes. node() flattens the value into objects_, where containers refer to their
// children by index, and assemble() then lays the objects out, since the width of a reference is
// known only when all of them have been counted. An instance serves one write.
class BinaryWriter {
public:
    explicit BinaryWriter(QString* error) : check_(error) {}

    bool write(const QVariant& value, QByteArray* out)
    {
        qint64 top = 0;
        if (!node(value, 1, &top))
            return false;
        *out = assemble(top);
        return true;
    }

private:
    // An object: its bytes, with the references of a container still to be
    // filled in (refs).
    struct Object {
        // Marker and payload, complete for a scalar. For a container it is only the marker with
        // the count.
        QByteArray head;
        // Indexes into objects_. For a dictionary all the keys come first, then all the values in
        // the same order.
        std::vector<qint64> refs;
    };

    qint64 add(Object o)
    {
        objects_.push_back(std::move(o));
        return qint64(objects_.size() - 1);
    }

    // Strings and data of a few bytes are written once and referred to from
    // every place they occur (keys repeat in every dictionary of a list);
    // longer ones are written at each place, so that the list never expands
    // to much more than its own size.
    qint64 addScalar(QByteArray bytes)
    {
        // The size includes the marker. An ASCII string of 29 characters takes 3 + 29 = 32 bytes
        // and is shared, one of 30 is not.
        if (bytes.size() > 32)
            return add({std::move(bytes), {}});
        // The key is the whole encoding with its marker, so equal bytes mean the same type and
        // value. A key and a string value with the same text share one object.
        const auto it = unique_.constFind(bytes);
        if (it != unique_.cend())
            return *it;
        const qint64 index = add({bytes, {}});
        unique_.insert(bytes, index);
        return index;
    }

    static QByteArray string(const QString& s)
    {
        // A single character outside ASCII moves the whole string to the two-byte form.
        const bool ascii = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            return marker(0x5, s.size()) + s.toLatin1();
        // The count is in UTF-16 units, not bytes: "é" becomes 61 00 E9. Units are copied as they
        // are, so an unpaired surrogate survives.
        QByteArray b = marker(0x6, s.size());
        b.reserve(b.size() + 2 * s.size());
        for (QChar c : s)
            b += bigEndian(c.unicode(), 2);
        return b;
    }

    static QByteArray integer(qint64 v)
    {
        // Negative numbers take the full eight bytes because the format reads the shorter widths
        // as unsigned: FF in one byte would come back as 255.
        if (v < 0)
            return QByteArray(1, char(0x13)) + bigEndian(quint64(v), 8);
        const int w = widthFor(quint64(v));
        const int pow = w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3;
        return QByteArray(1, char(0x10 | pow)) + bigEndian(quint64(v), w);
    }

    // Reals (high 2) and dates (high 3) share this layout. The memcpy takes the bit pattern of the
    // double, which bigEndian then writes independently of the machine's byte order.
    static QByteArray real(int high, double d)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &d, 8);
        return QByteArray(1, char((high << 4) | 0x3)) + bigEndian(bits, 8);
    }

    // Puts the index of the object in *index. It is meaningful only when the result is true.
    bool node(const QVariant& value, int depth, qint64* index)
    {
        if (!check_.enter(depth))
            return false;
        switch (shapeOf(value)) {
        case Shape::Bool:
            *index = addScalar(QByteArray(1, value.toBool() ? char(0x09) : char(0x08)));
            return true;
        case Shape::Int:
            *index = addScalar(integer(value.toLongLong()));
            return true;
        case Shape::Real:
            *index = addScalar(real(0x2, value.toDouble()));
            return true;
        case Shape::String: {
            const QString s = value.toString();
            if (!check_.string(s, false))
                return false;
            *index = addScalar(string(s));
            return true;
        }
        case Shape::Data: {
            const QByteArray b = value.toByteArray();
            *index = addScalar(marker(0x4, b.size()) + b);
            return true;
        }
        case Shape::Date: {
            qint64 ms = 0;
            if (!check_.date(value.toDateTime(), &ms))
                return false;
            *index = addScalar(real(0x3, double(ms - kPlistEpochMSecs) / 1000.0));
            return true;
        }
        case Shape::List:
            return list(value.toList(), depth, index);
        case Shape::Map:
            return map(asMap(value), depth, index);
        case Shape::Other:
            break;
        }
        return check_.unsupported(value);
    }

    // The container takes its index before its children, so the top value is object 0 when it is a
    // container.
    bool list(const QVariantList& items, int depth, qint64* index)
    {
        *index = add({marker(0xA, items.size()), {}});
        std::vector<qint64> refs;
        refs.reserve(size_t(items.size()));
        for (const QVariant& v : items) {
            qint64 c = 0;
            if (!node(v, depth + 1, &c))
                return false;
            refs.push_back(c);
        }
        // Looked up again by index: adding the children may have reallocated objects_, so a
        // reference taken before the loop could dangle.
        objects_[size_t(*index)].refs = std::move(refs);
        return true;
    }

    bool map(const QVariantMap& members, int depth, qint64* index)
    {
        *index = add({marker(0xD, members.size()), {}});
        std::vector<qint64> keys, values;
        keys.reserve(size_t(members.size()));
        values.reserve(size_t(members.size()));
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (!check_.string(it.key(), true))
                return false;
            keys.push_back(addScalar(string(it.key())));
            qint64 c = 0;
            if (!node(it.value(), depth + 1, &c))
                return false;
            values.push_back(c);
        }
        // The format wants key references before value references: {a: 1, b: 2} has the marker D2,
        // counting pairs, and four references in the order a, b, 1, 2.
        keys.insert(keys.end(), values.begin(), values.end());
        objects_[size_t(*index)].refs = std::move(keys);
        return true;
    }

    // Writes header, objects, offset table and trailer in that order. For the single value true,
    // the object 09 sits at offset 8, the table starts at 9 and holds the one byte 08, and the
    // 32-byte trailer follows.
    QByteArray assemble(qint64 top) const
    {
        // Taken from the count rather than the highest index, so 256 objects already use two-byte
        // references. A reader finds this width only in the trailer, so every reference must have
        // it.
        const int refSize = widthFor(quint64(objects_.size()));
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        offsets.reserve(objects_.size());
        for (const Object& o : objects_) {
            offsets.push_back(quint64(out.size()));
            out += o.head;
            for (qint64 r : o.refs)
                out += bigEndian(quint64(r), refSize);
        }
        const quint64 table = quint64(out.size());
        // Every object starts before the table, so a width that holds the table's position holds
        // each offset.
        const int offsetSize = widthFor(table);
        for (quint64 off : offsets)
            out += bigEndian(off, offsetSize);
        // From here on the trailer, whose size must stay at 32 bytes (6 + 1 + 1 + 3 × 8), because
        // readers locate it from the end of the data.
        out += QByteArray(6, '\0');
        out += char(offsetSize);
        out += char(refSize);
        out += bigEndian(quint64(objects_.size()), 8);
        out += bigEndian(quint64(top), 8);
        out += bigEndian(table, 8);
        return out;
    }

    ValueCheck check_;
    std::vector<Object> objects_;
    QHash<QByteArray, qint64> unique_;
};

} // namespace

QByteArray writeXml(const QVariant& value, QString* error)
{
    QByteArray out;
    return XmlWriter(error).write(value, &out) ? out : QByteArray();
}

QByteArray writeBinary(const QVariant& value, QString* error)
{
    QByteArray out;
    return BinaryWriter(error).write(value, &out) ? out : QByteArray();
}

} // namespace ferrow::plist::detail
