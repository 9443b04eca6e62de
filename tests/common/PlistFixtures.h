#pragma once
// A small writer of binary property lists, byte by byte, for fixtures a
// normal writer would never produce (shared references, cycles, deep nesting,
// strings holding NULs). Header-only: the fuzz drivers in bench/ use it too.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>

namespace ferrow::test {

class BinaryPlist {
public:
    static constexpr int kRefSize = 4;

    QList<QByteArray> objects;
    int top = 0;

    int add(const QByteArray& object)
    {
        objects.append(object);
        return int(objects.size() - 1);
    }

    static QByteArray bigEndian(quint64 v, int width)
    {
        QByteArray b(width, '\0');
        for (int i = width - 1; i >= 0; --i, v >>= 8)
            b[i] = char(v & 0xFF);
        return b;
    }

    static QByteArray marker(int high, qint64 count)
    {
        if (count < 15)
            return QByteArray(1, char((high << 4) | int(count)));
        return QByteArray(1, char((high << 4) | 0x0F)) + QByteArray(1, char(0x13)) + bigEndian(quint64(count), 8);
    }

    static QByteArray asciiString(const QByteArray& s) { return marker(0x5, s.size()) + s; }

    static QByteArray utf16String(const QString& s)
    {
        QByteArray b = marker(0x6, s.size());
        for (QChar c : s)
            b += bigEndian(c.unicode(), 2);
        return b;
    }

    static QByteArray integer(qint64 v) { return QByteArray(1, char(0x13)) + bigEndian(quint64(v), 8); }

    static QByteArray array(const BinaryPlist&, const QList<int>& refs)
    {
        QByteArray b = marker(0xA, refs.size());
        for (int r : refs)
            b += bigEndian(quint64(r), kRefSize);
        return b;
    }

    static QByteArray dict(const BinaryPlist&, const QList<int>& keys, const QList<int>& values)
    {
        QByteArray b = marker(0xD, keys.size());
        for (int r : keys)
            b += bigEndian(quint64(r), kRefSize);
        for (int r : values)
            b += bigEndian(quint64(r), kRefSize);
        return b;
    }

    QByteArray build() const
    {
        QByteArray out("bplist00");
        QList<quint64> offsets;
        for (const QByteArray& o : objects) {
            offsets.append(quint64(out.size()));
            out += o;
        }
        const quint64 table = quint64(out.size());
        for (quint64 off : offsets)
            out += bigEndian(off, 4);
        out += QByteArray(6, '\0');
        out += char(4);        // offset size
        out += char(kRefSize); // reference size
        out += bigEndian(quint64(objects.size()), 8);
        out += bigEndian(quint64(top), 8);
        out += bigEndian(table, 8);
        return out;
    }

    // n arrays, each holding the next; the last one is empty.
    static QByteArray nestedArrays(int n)
    {
        BinaryPlist p;
        for (int i = 0; i < n; ++i)
            p.add(i + 1 < n ? array(p, {i + 1}) : array(p, {}));
        return p.build();
    }

    // n arrays, each holding the next one twice; the last holds an integer.
    static QByteArray doublyReferencedArrays(int n)
    {
        BinaryPlist p;
        for (int i = 0; i < n; ++i)
            p.add(array(p, {i + 1, i + 1}));
        p.add(integer(7));
        return p.build();
    }

    // A date: seconds from 2001-01-01T00:00:00Z.
    static QByteArray date(double seconds)
    {
        quint64 bits = 0;
        static_assert(sizeof bits == sizeof seconds);
        std::memcpy(&bits, &seconds, sizeof bits);
        return QByteArray(1, char(0x33)) + bigEndian(bits, 8);
    }

    // One array referring `uses` times to one ASCII string of `length` bytes.
    static QByteArray sharedString(int length, int uses)
    {
        BinaryPlist p;
        p.add(array(p, QList<int>(uses, 1)));
        p.add(asciiString(QByteArray(length, 'x')));
        return p.build();
    }

    // One array of the integers 0 .. n-1.
    static QByteArray integerArray(int n)
    {
        BinaryPlist p;
        QList<int> refs;
        for (int i = 0; i < n; ++i)
            refs.append(i + 1);
        p.add(array(p, refs));
        for (int i = 0; i < n; ++i)
            p.add(integer(i));
        return p.build();
    }
};

} // namespace ferrow::test
