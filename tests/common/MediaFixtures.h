#pragma once
// Media files made byte by byte for the tests and the fuzz drivers in bench/:
// songs, and files nested beyond reason. Header-only.
#include <QByteArray>

namespace ferrow::test {

inline QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

inline QByteArray syncSafe32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 7)
        b[i] = char(v & 0x7F);
    return b;
}

// An "ftyp" atom, then `levels` "moov" atoms each holding the next.
inline QByteArray nestedMp4Atoms(int levels, const char* name = "moov")
{
    QByteArray out = bigEndian32(20) + "ftypM4A " + bigEndian32(0) + "M4A ";
    out.reserve(out.size() + levels * 8);
    for (int i = 0; i < levels; ++i)
        out += bigEndian32(quint32(8 * (levels - i))) + QByteArray(name, 4);
    return out;
}

// An ID3v2 tag (version 3 or 4) whose chapter frames ("CHAP" or "CTOC") each
// hold the next, `levels` deep, around one title frame.
inline QByteArray nestedId3Chapters(int levels, int version = 4, const char* kind = "CHAP")
{
    auto size = [version](quint32 n) { return version == 4 ? syncSafe32(n) : bigEndian32(n); };
    const QByteArray title("\x03title", 6);
    const QByteArray inner = "TIT2" + size(quint32(title.size())) + QByteArray(2, '\0') + title;
    const bool chap = QByteArray(kind) == "CHAP";
    const QByteArray prefix = chap ? QByteArray("c\0", 2) + QByteArray(16, '\0')
                                   : QByteArray("t\0", 2) + QByteArray("\x03\x01", 2) + QByteArray("c\0", 2);
    // Written from the outside in; each frame's size is what follows its
    // header: its prefix and the frames inside it.
    QByteArray frames;
    frames.reserve(levels * (10 + prefix.size()) + inner.size());
    for (int i = 0; i < levels; ++i) {
        const quint32 content = quint32((levels - i) * (10 + prefix.size()) - 10 + inner.size());
        frames += QByteArray(kind, 4) + size(content) + QByteArray(2, '\0') + prefix;
    }
    frames += inner;
    return "ID3" + QByteArray(1, char(version)) + QByteArray(2, '\0') + syncSafe32(quint32(frames.size())) + frames;
}

// Songs made byte by byte: numbers as they are written in the files, ID3v2
// tags and silent MPEG audio.
namespace songbytes {

// v as n big-endian bytes.
inline QByteArray be(quint64 v, int n)
{
    QByteArray out;
    for (int i = n - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// v as the four 7-bit bytes of an ID3v2 size.
inline QByteArray syncsafe(quint32 v)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out.append(char((v >> (7 * i)) & 0x7F));
    return out;
}

// One ID3v2 frame of the given major version with its size written plainly
// for the version.
inline QByteArray frame(int major, const QByteArray& id, const QByteArray& content)
{
    if (major == 2)
        return id + be(quint32(content.size()), 3) + content;
    const QByteArray size = major == 4 ? syncsafe(quint32(content.size())) : be(quint32(content.size()), 4);
    return id + size + QByteArray(2, '\0') + content;
}

// A text frame with its encoding byte.
inline QByteArray textFrame(int major, const QByteArray& id, const QByteArray& text, char encoding = 0)
{
    return frame(major, id, QByteArray(1, encoding) + text);
}

// An ID3v2 tag of the given major version around the frames.
inline QByteArray id3v2(int major, const QByteArray& frames, int padding = 16)
{
    const QByteArray body = frames + QByteArray(padding, '\0');
    return QByteArray("ID3") + char(major) + char(0) + char(0) + syncsafe(quint32(body.size())) + body;
}

// Silent MPEG-1 layer III frames, 128 kbit/s at 44.1 kHz, 417 bytes each.
inline QByteArray silentMpeg(int frames)
{
    QByteArray one("\xFF\xFB\x90\x00", 4);
    one.append(QByteArray(417 - 4, '\0'));
    return one.repeated(frames);
}

inline QByteArray atom(const QByteArray& type, const QByteArray& body)
{
    return be(quint32(8 + body.size()), 4) + type + body;
}

inline QByteArray dataAtom(const QByteArray& value, quint32 type = 1)
{
    return atom("data", be(type, 4) + be(0, 4) + value);
}

inline QByteArray ilstItem(const QByteArray& name, const QByteArray& value)
{
    return atom(name, dataAtom(value));
}

inline QByteArray copyright(const char* rest)
{
    return QByteArray("\xA9", 1) + rest;
}

// An MPEG-4 audio file: the metadata in moov/udta/meta/ilst, optionally with
// a sound track of the given length in seconds.
inline QByteArray mpeg4(const QByteArray& ilstItems, int seconds = 0, bool movieHeaderLast = false)
{
    const QByteArray hdlr = atom("hdlr", be(0, 4) + be(0, 4) + "mdirappl" + QByteArray(9, '\0'));
    const QByteArray meta = atom("meta", be(0, 4) + hdlr + atom("ilst", ilstItems));
    QByteArray moov;
    if (seconds > 0) {
        const quint32 scale = 44100;
        const QByteArray mdhd = atom("mdhd", be(0, 4) + be(0, 4) + be(0, 4) + be(scale, 4) + be(scale * seconds, 4)
                                                 + be(0, 4));
        const QByteArray soun = atom("hdlr", be(0, 4) + be(0, 4) + "soun" + QByteArray(12, '\0') + QByteArray(1, '\0'));
        // The elementary stream descriptor gives the average bit rate (rounded up by TagLib to 128 kbit/s).
        const QByteArray esds = atom("esds", be(0, 4) + QByteArray("\x03\x19\x00\x01\x00\x04\x11\x40\x15", 9)
                                                 + be(0, 3) + be(128000, 4) + be(127500, 4) + QByteArray("\x06\x01\x02", 3));
        const QByteArray mp4a = atom("mp4a", QByteArray(6, '\0') + be(1, 2) + QByteArray(8, '\0') + be(2, 2)
                                                 + be(16, 2) + be(0, 2) + be(0, 2) + be(44100u << 16, 4) + esds);
        const QByteArray stsd = atom("stsd", be(0, 4) + be(1, 4) + mp4a);
        const QByteArray trak = atom("trak", atom("mdia", mdhd + soun + atom("minf", atom("stbl", stsd))));
        moov += trak;
    }
    moov += atom("udta", meta);
    const QByteArray ftyp = atom("ftyp", QByteArray("M4A ") + be(0, 4) + "M4A mp42isom");
    const QByteArray mdat = atom("mdat", QByteArray(seconds * 16000, '\0'));
    // Many encoders write the movie header after the media data, so that
    // the file ends with the last tag item.
    return movieHeaderLast ? ftyp + mdat + atom("moov", moov) : ftyp + atom("moov", moov) + mdat;
}

} // namespace songbytes

} // namespace ferrow::test
