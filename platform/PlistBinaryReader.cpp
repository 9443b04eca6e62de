// The bounded reader of binary property lists ("bplist00").
//
// Layout: an 8-byte header, the objects, a table of object offsets and a
// 32-byte trailer giving the sizes of offsets and references, the number of
// objects, the top object and where the offset table starts. Every offset,
// length and reference is checked against the data before it is used.
#include "Plist.h"
#include "PlistReaders.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace ferrow::plist::detail {
namespace {

constexpr int kTrailerSize = 32;
constexpr int kHeaderSize = 8;

enum class Kind { Null, Bool, Int, Real, Date, Data, Ascii, Utf16, Uid, Array, Dict };

// One decoded marker, without the contents: payload points into the data, and count or width says
// how far the object reaches. object() fills it only after checking that this range lies before
// the offset table, so code that holds an Object reads its payload without further checks.
struct Object {
    Kind kind = Kind::Null;
    qint64 payload = 0; // offset of the object's bytes after its marker (and length)
    qint64 count = 0;   // bytes, characters or members, by kind
    int width = 0;      // size in bytes of an integer, real or UID
    bool boolValue = false;
};

// Reads one list in three steps. readTrailer takes the sizes and the table position, check walks
// the object graph and refuses what is cyclic, too deep or too large, and build then creates the
// values. Both walks use their own stack instead of recursion, so nesting in the data does not use
// up the thread's stack. The reader only points into the caller's bytes, which must outlive it,
// and one instance serves one read.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes)
        : d_(reinterpret_cast<const unsigned char*>(bytes.constData())), size_(bytes.size())
    {
    }

    QVariant read(QString* error)
    {
        // The order is required: check needs the table and sizes from the trailer, and build would
        // never end on a list that contains itself had check not refused it.
        if (!readTrailer() || !check() || !build()) {
            if (error) *error = error_;
            return {};
        }
        return result_;
    }

private:
    // The first message is kept, as it is closest to the cause. Answering false lets callers fail
    // and return in one statement.
    bool fail(const QString& message)
    {
        if (error_.isEmpty())
            error_ = message;
        return false;
    }

    // Reads a big-endian number, so the bytes 01 2C give 1 * 256 + 44 = 300. It checks nothing:
    // the caller must have made sure that the range is inside the data and the width is at most 8.
    quint64 be(qint64 at, int width) const
    {
        quint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | d_[at + i];
        return v;
    }

    bool readTrailer()
    {
        // Header, one object byte and trailer make 41 bytes; anything shorter would put the
        // trailer reads below outside the data or into the header.
        if (size_ < kHeaderSize + 1 + kTrailerSize)
            return fail(QStringLiteral("binary property list too short"));
        const qint64 t = size_ - kTrailerSize;
        offsetSize_ = d_[t + 6];
        refSize_ = d_[t + 7];
        const quint64 objects = be(t + 8, 8);
        const quint64 top = be(t + 16, 8);
        const quint64 table = be(t + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return fail(QStringLiteral("binary property list has an invalid trailer"));
        // Each object takes at least one byte, each offset offsetSize_ bytes.
        if (objects == 0 || objects > quint64(size_) || top >= objects)
            return fail(QStringLiteral("binary property list has an invalid object count"));
        // The tests build on each other. objects is already bounded by the file size, so the
        // product with at most 8 cannot overflow, and table <= t is tested first so that the
        // subtraction does not wrap around.
        if (table < quint64(kHeaderSize) || table > quint64(t)
            || objects * quint64(offsetSize_) > quint64(t) - table)
            return fail(QStringLiteral("binary property list has an invalid offset table"));
        objects_ = qint64(objects);
        top_ = qint64(top);
        table_ = qint64(table);
        return true;
    }

    // Finds where an object's marker stands. obj must be below objects_, which readTrailer ensures
    // for the top object and child() for every reference. The offset must lie from 8 up to the
    // table, so the marker byte itself can be read without another check.
    bool offsetOf(qint64 obj, qint64* at)
    {
        const quint64 off = be(table_ + obj * offsetSize_, offsetSize_);
        if (off < quint64(kHeaderSize) || off >= quint64(table_))
            return fail(QStringLiteral("binary property list has an object outside its data"));
        *at = qint64(off);
        return true;
    }

    // Room for n more bytes at `at`, before the offset table.
    bool room(qint64 at, qint64 n) const { return n >= 0 && at <= table_ && n <= table_ - at; }

    // Gets the count that follows a marker, with *at just behind that marker. A low half below 15
    // is the count itself; 15 means that an integer object follows with it. For 5F 10 14, low is
    // 15, the next marker 10 announces one byte, the count is 20 and *at moves on by 2.
    bool length(qint64* at, int low, qint64* out)
    {
        if (low != 0x0F) {
            *out = low;
            return true;
        }
        if (!room(*at, 1))
            return fail(QStringLiteral("binary property list is truncated"));
        const unsigned char m = d_[*at];
        const int w = 1 << (m & 0x0F);
        if ((m & 0xF0) != 0x10 || w > 8 || !room(*at + 1, w))
            return fail(QStringLiteral("binary property list has an invalid length"));
        const quint64 v = be(*at + 1, w);
        // Bounding the count by the file size also keeps the caller's products, at most 16 times
        // this, from overflowing.
        if (v > quint64(size_))
            return fail(QStringLiteral("binary property list has an invalid length"));
        *at += 1 + w;
        *out = qint64(v);
        return true;
    }

    // Decodes the marker of one object and checks that its contents fit, without reading them.
    // Both walks call it, so a shared object is decoded again at each use in build instead of
    // being stored.
    bool object(qint64 obj, Object* o)
    {
        qint64 at = 0;
        if (!offsetOf(obj, &at))
            return false;
        const unsigned char m = d_[at++];
        const int high = m >> 4, low = m & 0x0F;
        const QString truncated = QStringLiteral("binary property list is truncated");
        switch (high) {
        case 0x0:
            if (m == 0x08 || m == 0x09) {
                o->kind = Kind::Bool;
                o->boolValue = m == 0x09;
                return true;
            }
            if (m == 0x00) {
                o->kind = Kind::Null;
                return true;
            }
            return fail(QStringLiteral("binary property list holds an unknown object"));
        case 0x1:
        case 0x2:
        case 0x8: {
            // Integers and reals give their size as a power of two, UIDs as the size less one:
            // 0x13 is an integer of 1 << 3 = 8 bytes, 0x80 a UID of one byte.
            const int w = high == 0x8 ? low + 1 : 1 << low;
            const bool valid = high == 0x1 ? w <= 16 : high == 0x2 ? (w == 4 || w == 8) : w <= 8;
            if (!valid)
                return fail(QStringLiteral("binary property list holds a number of an invalid size"));
            if (!room(at, w))
                return fail(truncated);
            o->kind = high == 0x1 ? Kind::Int : high == 0x2 ? Kind::Real : Kind::Uid;
            o->payload = at;
            o->width = w;
            return true;
        }
        case 0x3:
            if (m != 0x33)
                return fail(QStringLiteral("binary property list holds a date of an invalid size"));
            if (!room(at, 8))
                return fail(truncated);
            o->kind = Kind::Date;
            o->payload = at;
            o->width = 8;
            return true;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0xA:
        case 0xC:
        case 0xD: {
            qint64 n = 0;
            if (!length(&at, low, &n))
                return false;
            // Turns the count into bytes. A dictionary of 3 entries with references of 2 bytes
            // takes 3 * 2 * 2 = 12, a key and a value reference for each entry.
            qint64 bytes = n;
            if (high == 0x6)
                bytes = n * 2;
            else if (high == 0xA || high == 0xC)
                bytes = n * refSize_;
            else if (high == 0xD)
                bytes = n * 2 * refSize_;
            if (!room(at, bytes))
                return fail(truncated);
            o->kind = high == 0x4 ? Kind::Data
                    : high == 0x5 ? Kind::Ascii
                    : high == 0x6 ? Kind::Utf16
                    : high == 0xD ? Kind::Dict
                                  : Kind::Array; // a set reads as an array
            o->payload = at;
            o->count = n;
            return true;
        }
        default:
            return fail(QStringLiteral("binary property list holds an unknown object"));
        }
    }

    // Counts references, not entries: a dictionary has two for each entry. check goes by this
    // number, while build goes by o.count.
    qint64 childCount(const Object& o) const
    {
        if (o.kind == Kind::Array)
            return o.count;
        if (o.kind == Kind::Dict)
            return o.count * 2;
        return 0;
    }

    // The i-th reference of a container: for a dictionary the keys come
    // first, then the values.
    bool child(const Object& o, qint64 i, qint64* out)
    {
        // object() has checked the room for all references, so this read is inside the data as
        // long as i is below childCount. The test that follows makes the result usable as an index
        // into the tables of check.
        const quint64 r = be(o.payload + i * refSize_, refSize_);
        if (r >= quint64(objects_))
            return fail(QStringLiteral("binary property list refers to a missing object"));
        *out = qint64(r);
        return true;
    }

    // What building an object costs, not counting what it holds: its
    // characters or bytes and a fixed share for the value itself.
    static qint64 cost(const Object& o)
    {
        // The share keeps tiny values from being free. An ASCII string of 20 characters costs 28
        // and a UTF-16 one of 20 units costs 48.
        constexpr qint64 perValue = 8;
        switch (o.kind) {
        case Kind::Data:
        case Kind::Ascii:
            return perValue + o.count;
        case Kind::Utf16:
            return perValue + 2 * o.count;
        default:
            return perValue;
        }
    }

    // Adds what a member costs to its container's total, refusing a list
    // that builds more than its share.
    bool addBytes(qint64* total, qint64 more)
    {
        *total = std::min(*total + more, byteLimit_ + 1);
        // The sum was capped at one above the limit, so it cannot overflow however often members
        // are added, yet still shows as too much here.
        if (*total > byteLimit_)
            return fail(QStringLiteral("property list expands to more than %1 bytes (a file of %2 bytes may "
                                       "build at most %3 times its size, up to %4 bytes)")
                            .arg(byteLimit_).arg(size_).arg(kMaxExpansion).arg(kMaxBuiltBytes));
        return true;
    }

    // Walks every object reachable from the top once, with an explicit stack:
    // refuses cycles and nesting beyond the depth limit, and adds up how many
    // values and bytes the list expands to, a shared object counted at every
    // reference.
    bool check()
    {
        // Open means that the object is on the stack now, so meeting it again is a cycle. Done
        // means that its totals are final and can be added without walking it a second time.
        enum : unsigned char { Unseen, Open, Done };
        state_.assign(size_t(objects_), Unseen);
        expanded_.assign(size_t(objects_), 0);
        bytes_.assign(size_t(objects_), 0);
        height_.assign(size_t(objects_), 0);
        // A file of 1000 bytes would get 64000 and is raised to the minimum of 1 MiB; from 8 MiB
        // on the upper bound of 512 MiB applies.
        byteLimit_ = std::clamp(kMaxExpansion * size_, kMinBuiltBytesLimit, kMaxBuiltBytes);
        // height: the levels this object and what it holds take.
        struct Frame { qint64 obj; Object o; qint64 next; qint64 total; qint64 bytes; int height; };
        std::vector<Frame> stack;
        auto open = [&](qint64 obj) -> bool {
            if (state_[size_t(obj)] == Open)
                return fail(QStringLiteral("binary property list contains itself"));
            // The stack holds the levels above the new object, so with 512 frames present this
            // would be level 513.
            if (qint64(stack.size()) >= kMaxDepth)
                return fail(QStringLiteral("property list nested too deeply (more than %1 levels)")
                                .arg(kMaxDepth));
            // Total and height start at 1 for the object itself.
            Frame f{obj, {}, 0, 1, 0, 1};
            if (!object(obj, &f.o))
                return false;
            f.bytes = cost(f.o);
            state_[size_t(obj)] = Open;
            stack.push_back(f);
            return true;
        };
        if (!open(top_))
            return false;
        while (!stack.empty()) {
            // Valid only until open() pushes, since the vector may then move its frames. That is
            // why next is advanced before the push and the frame is fetched anew on each turn.
            Frame& f = stack.back();
            if (f.next < childCount(f.o)) {
                qint64 c = 0;
                if (!child(f.o, f.next++, &c))
                    return false;
                // next has already moved past this reference, hence <=. With 2 entries, references
                // 0 and 1 are seen with next at 1 and 2 and are keys; references 2 and 3 are
                // values.
                const bool isKey = f.o.kind == Kind::Dict && f.next <= f.o.count;
                if (isKey) {
                    Object k;
                    if (!object(c, &k))
                        return false;
                    if (k.kind != Kind::Ascii && k.kind != Kind::Utf16)
                        return fail(QStringLiteral("binary property list has a key that is not a string"));
                    // Keys add to the bytes but not to the number of values or the depth. They are
                    // not pushed either, as a string holds no references.
                    if (!addBytes(&f.bytes, cost(k)))
                        return false;
                    continue;
                }
                if (state_[size_t(c)] == Done) {
                    // Met before, at another place: it nests as deep here.
                    if (qint64(stack.size()) + height_[size_t(c)] > kMaxDepth)
                        return fail(QStringLiteral("property list nested too deeply (more than %1 levels)")
                                        .arg(kMaxDepth));
                    // Sharing multiplies here. If an array holds a twice and a holds the number b
                    // twice, a totals 1 + 1 + 1 = 3 and the array 1 + 3 + 3 = 7, though only three
                    // objects exist. The cap avoids overflow when this repeats over many levels.
                    f.total = std::min(f.total + expanded_[size_t(c)], kMaxValues + 1);
                    f.height = std::max(f.height, 1 + height_[size_t(c)]);
                    if (!addBytes(&f.bytes, bytes_[size_t(c)]))
                        return false;
                    continue;
                }
                if (!open(c))
                    return false;
                continue;
            }
            // Copied first, because pop_back destroys the frame that f refers to.
            const qint64 obj = f.obj, total = f.total, bytes = f.bytes;
            const int height = f.height;
            state_[size_t(obj)] = Done;
            expanded_[size_t(obj)] = total;
            bytes_[size_t(obj)] = bytes;
            height_[size_t(obj)] = height;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.total = std::min(parent.total + total, kMaxValues + 1);
                parent.height = std::max(parent.height, 1 + height);
                if (!addBytes(&parent.bytes, bytes))
                    return false;
            }
            // Tested as each object closes. A total capped at one above the limit still fails
            // here, so no oversized total is passed on for long.
            if (total > kMaxValues)
                return fail(QStringLiteral("property list holds too many values (more than %1)")
                                .arg(kMaxValues));
        }
        return true;
    }

    bool scalar(const Object& o, QVariant* out)
    {
        switch (o.kind) {
        case Kind::Null:
            // object() accepts a null and check lets it pass as a value, so the refusal comes
            // here, when it would have to become a QVariant.
            return fail(QStringLiteral("binary property list holds a null value"));
        case Kind::Bool:
            *out = QVariant(o.boolValue);
            return true;
        case Kind::Int:
        // A UID comes out as a plain integer. A single byte FF reads as 255, while eight bytes FF
        // read as -1.
        case Kind::Uid: {
            if (o.width == 16) {
                const quint64 hi = be(o.payload, 8), lo = be(o.payload + 8, 8);
                // The upper half must merely extend the sign of the lower one. Sixteen bytes FF
                // are -1 and fit; an upper half of 0 with the top bit set in the lower is 2^63 and
                // does not.
                const bool fits = (hi == 0 && lo <= quint64(INT64_MAX))
                               || (hi == ~quint64(0) && lo > quint64(INT64_MAX));
                if (!fits)
                    return fail(QStringLiteral("property list holds an integer out of range"));
                *out = QVariant(qint64(lo));
                return true;
            }
            // Integers of 1, 2 and 4 bytes are unsigned, of 8 bytes signed.
            *out = QVariant(qint64(be(o.payload, o.width)));
            return true;
        }
        case Kind::Real: {
            if (o.width == 4) {
                const quint32 bits = quint32(be(o.payload, 4));
                float f;
                // Copying the bits gives the floating-point value they encode; a cast would
                // convert the number instead.
                std::memcpy(&f, &bits, 4);
                *out = QVariant(double(f));
            } else {
                const quint64 bits = be(o.payload, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                *out = QVariant(d);
            }
            return true;
        }
        case Kind::Date: {
            const quint64 bits = be(o.payload, 8);
            double secs;
            std::memcpy(&secs, &bits, 8);
            // Years 0001 to 9999, as the writers write them; the bound is
            // checked before the conversion, which could overflow.
            constexpr double first = double(kFirstDateMSecs - kPlistEpochMSecs) / 1000.0;
            constexpr double last = double(kLastDateMSecs - kPlistEpochMSecs) / 1000.0;
            // One millisecond of slack lets a value at the very edge survive floating-point error;
            // after rounding, dateInRange decides on whole milliseconds.
            if (!std::isfinite(secs) || secs < first - 0.001 || secs > last + 0.001)
                return fail(QStringLiteral("property list holds a date outside the years 1 to 9999"));
            // The stored seconds count from the property list epoch, so 0.5 becomes 500 ms plus
            // the distance from the Unix epoch.
            const qint64 ms = qint64(std::llround(secs * 1000.0)) + kPlistEpochMSecs;
            const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            if (!dateInRange(ms) || !dt.isValid())
                return fail(QStringLiteral("property list holds a date outside the years 1 to 9999"));
            *out = QVariant(dt);
            return true;
        }
        case Kind::Data:
            *out = QVariant(QByteArray(reinterpret_cast<const char*>(d_ + o.payload), o.count));
            return true;
        case Kind::Ascii:
        case Kind::Utf16: {
            QString s;
            if (!string(o, &s))
                return false;
            *out = QVariant(s);
            return true;
        }
        default:
            return fail(QStringLiteral("binary property list holds an unknown object"));
        }
    }

    // Decodes a string value or a key; other kinds are refused, which matters to attach, where
    // keys come in directly.
    bool string(const Object& o, QString* out)
    {
        if (o.kind == Kind::Ascii) {
            *out = QString::fromLatin1(reinterpret_cast<const char*>(d_ + o.payload), o.count);
        } else if (o.kind == Kind::Utf16) {
            // Units are taken over one by one without validation, so an unpaired surrogate, such
            // as a kept byte of a file name, comes through unchanged.
            QString s(o.count, Qt::Uninitialized);
            for (qint64 i = 0; i < o.count; ++i)
                s[i] = QChar(char16_t(be(o.payload + 2 * i, 2)));
            *out = s;
        } else {
            return fail(QStringLiteral("binary property list has a key that is not a string"));
        }
        if (out->contains(QChar(0)))
            return fail(QStringLiteral("property list holds a string with a NUL character"));
        return true;
    }

    // Builds the value; the check has already bounded depth and size.
    bool build()
    {
        // A container under construction. Only list or map is filled, by kind, and next counts
        // entries, not references.
        struct Frame {
            Object o;
            qint64 next = 0;
            QVariantList list;
            QVariantMap map;
        };
        std::vector<Frame> stack;
        // Begins one object. A container is pushed as a new frame and scalarOut stays untouched;
        // anything else is decoded into scalarOut. The caller tells the two apart by whether the
        // stack has grown.
        auto start = [&](qint64 obj, QVariant* scalarOut) -> bool {
            Object o;
            if (!object(obj, &o))
                return false;
            if (o.kind == Kind::Array || o.kind == Kind::Dict) {
                Frame f;
                f.o = o;
                if (o.kind == Kind::Array)
                    f.list.reserve(o.count);
                stack.push_back(std::move(f));
                return true;
            }
            return scalar(o, scalarOut);
        };
        // Puts a finished value into the container on top of the stack, or makes it the result
        // when there is none. A finished container must therefore be popped before it is attached,
        // or it would be put into itself.
        auto attach = [&](QVariant v) -> bool {
            if (stack.empty()) {
                result_ = std::move(v);
                return true;
            }
            Frame& p = stack.back();
            if (p.o.kind == Kind::Array) {
                p.list.append(std::move(v));
                return true;
            }
            // The value of member next-1; its key is reference next-1.
            qint64 k = 0;
            Object ko;
            QString key;
            // next has not moved since the value was begun, even if that value was a container
            // with many members, so next - 1 still names its entry.
            if (!child(p.o, p.next - 1, &k) || !object(k, &ko) || !string(ko, &key))
                return false;
            // When a key occurs twice, the later value replaces the earlier one.
            p.map.insert(key, std::move(v));
            return true;
        };
        QVariant v;
        if (!start(top_, &v))
            return false;
        // A top object that is no container is already the whole result.
        if (stack.empty())
            return attach(std::move(v));
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.o.count) {
                const qint64 i = f.next++;
                qint64 c = 0;
                // Values follow all the keys: with 3 entries, entry 1 has its key at reference 1
                // and its value at reference 3 + 1 = 4.
                const qint64 ref = f.o.kind == Kind::Dict ? f.o.count + i : i;
                if (!child(f.o, ref, &c))
                    return false;
                QVariant s;
                const size_t depth = stack.size();
                if (!start(c, &s))
                    return false;
                // An unchanged depth means a scalar, which is attached at once. A container is
                // attached further down, when its own members are done. f may be invalid after
                // start() and is not used again in this turn.
                if (stack.size() == depth && !attach(std::move(s)))
                    return false;
                continue;
            }
            // The contents are moved out before the pop destroys the frame. When the last frame
            // goes, attach finds the stack empty and sets result_.
            QVariant done = f.o.kind == Kind::Array ? QVariant(std::move(f.list)) : QVariant(std::move(f.map));
            stack.pop_back();
            if (!attach(std::move(done)))
                return false;
        }
        return true;
    }

    const unsigned char* d_;
    qint64 size_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    qint64 objects_ = 0;
    qint64 top_ = 0;
    qint64 table_ = 0;
    // This and the three tables sized with it are indexed by object number and are filled and used
    // by check alone.
    std::vector<unsigned char> state_;
    // For each finished object, the number of values it expands to, itself included.
    std::vector<qint64> expanded_;
    std::vector<qint64> bytes_;
    qint64 byteLimit_ = 0;
    // The levels a finished object takes: 1 for a number, 2 for an array of numbers. With it,
    // check can judge the depth of a shared object at another place without walking it.
    std::vector<int> height_;
    QVariant result_;
    QString error_;
};

} // namespace

// The header is not examined here; fromData tests the signature and the file size before it calls.
QVariant readBinary(const QByteArray& bytes, QString* error)
{
    return BinaryReader(bytes).read(error);
}

} // namespace ferrow::plist::detail
