// A fuzz driver for the readers of files from outside: property lists,
// saved-search queries, song tags (our reader and TagLib through its guard),
// EXIF and images (TIFF through Qt's plugin).
//
//   bench_fuzz_readers --out DIR [--readers plist,plist-xml,plist-binary,query,songs,exif,tiff]
//                      [--flips N] [--seed S] [--no-fork]
//
// For each reader it runs: every truncation of each seed input (at most 2,000
// lengths per seed, spread evenly), N inputs per seed with 1 to 4 random bytes
// changed (default 500), and the crafted extremes (deep nesting, shared
// references, NULs, values out of range). Each input runs in a forked child
// with a time limit of 10 seconds, so a crash or a hang is caught and its
// input kept. A property list that reads is also checked: what it builds
// stays within the bytes a list of its size may build (plist::kMaxExpansion
// times its size, at least plist::kMinBuiltBytesLimit, at most
// plist::kMaxBuiltBytes), and written in either format it reads back as the
// same value. It writes into DIR/<reader>/:
//   crafted-<name>.bin  every crafted extreme (the corpus of reproducers)
//   crash-<n>.bin       an input that killed the reader (with its signal)
//   hang-<n>.bin        an input that ran past the time limit
//   slow-<n>.bin        an input that took more than a second
//   wrong-<n>.bin       an input read into too many bytes, or whose value
//                       cannot be written or does not read back as written
// and prints a table: inputs, crashes, hangs, slow inputs, wrong results,
// slowest time and the whole time.
// Build with -fsanitize=address,undefined to catch what does not crash.
// Run it by hand: it is not a test.
#include "MediaFixtures.h"
#include "PlistFixtures.h"

#include "engine/QBExifImage.h"
#include "engine/QBMDQueryEvaluator.h"
#include "engine/QBZTSongTagController.h"
#include "platform/FileRef.h"
#include "platform/Plist.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

using namespace ferrow;

namespace {

// The name is printed with each finding, and for a crafted input it also becomes part of a file
// name, so it must not hold a slash.
struct Input {
    QString name;
    QByteArray bytes;
};

// Seeds are run as they are and also cut and altered by mutations(); crafted inputs are run only
// as they stand.
struct Reader {
    QString name;
    std::vector<Input> seeds;
    std::vector<Input> crafted;
    // Answers what was wrong with the result, or an empty string.
    std::function<QString(const QByteArray&)> run;
};

// Exit status of a child whose reader answered a wrong result.
constexpr int kWrongExit = 3;

// main() sets this before it calls readers(), because jpegWithExif() already writes beside it
// while the seeds are built. Users add their own suffix, and main() removes whatever starts with
// "scratch" at the end.
QString gScratch; // a file the file-based readers read

void writeScratch(const QString& path, const QByteArray& bytes)
{
    // Truncate matters because the same path is used for input after input: without it the tail of
    // a longer one would stay behind a shorter one.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray be32(quint32 v)
{
    return test::bigEndian32(v);
}

// The size field counts its own four bytes and the four of the type, so an atom with an empty body
// has size 8. The type must be four bytes long.
QByteArray atom(const QByteArray& type, const QByteArray& body)
{
    return be32(quint32(8 + body.size())) + type + body;
}

QByteArray mpeg4Sample()
{
    auto item = [](const QByteArray& name, const QByteArray& value) {
        // An item wraps its value in a data atom, which starts with a type word, 1 for UTF-8 text,
        // and a locale word of 0.
        return atom(name, atom("data", be32(1) + be32(0) + value));
    };
    const QByteArray hdlr = atom("hdlr", be32(0) + be32(0) + "mdirappl" + QByteArray(9, '\0'));
    // The literals are split after \xA9 where the next letter is a hex digit: in "\xA9" "ART" the
    // A would otherwise be read as part of the escape.
    const QByteArray ilst = item("\xA9nam", "MP4 Title") + item("\xA9" "ART", "Artist") + item("\xA9" "alb", "Album")
                            + item("\xA9" "day", "2007") + atom("gnre", atom("data", be32(0) + be32(0) + "\x00\x0E"));
    // meta carries a word of version and flags before its children, unlike moov and udta, hence
    // the be32(0) in front of hdlr.
    return atom("ftyp", QByteArray("M4A ") + be32(0) + "M4A mp42isom")
           + atom("moov", atom("udta", atom("meta", be32(0) + hdlr + atom("ilst", ilst)))) + atom("mdat", QByteArray(64, 0));
}

// Version 4 tags store the frame size with seven bits to a byte, earlier ones as a plain
// big-endian number: a body of 200 bytes gives 00 00 01 48 in version 4 and 00 00 00 C8 in version
// 3. Two zero bytes of flags follow, and id must have at least four characters.
QByteArray id3Frame(int version, const char* id, const QByteArray& body)
{
    return QByteArray(id, 4) + (version == 4 ? test::syncSafe32(quint32(body.size())) : be32(quint32(body.size())))
           + QByteArray(2, '\0') + body;
}

QByteArray mp3Sample(int version)
{
    // The leading \x03 of each text is its encoding byte, for UTF-8. mid(10) drops the first ten
    // bytes of the chapter fixture, the length of an ID3 tag header, so that its frames can join
    // the others under the one header built below.
    const QByteArray frames = id3Frame(version, "TIT2", "\x03Title") + id3Frame(version, "TPE1", "\x03" "Artist")
                              + id3Frame(version, "TCON", "\x03(13)") + id3Frame(version, "TDRC", "\x03" "2004")
                              + test::nestedId3Chapters(2, version).mid(10);
    // The length is passed because the last byte is NUL, which would end a plain C string. With
    // the 413 zeros a frame is 417 bytes long.
    QByteArray mpeg("\xFF\xFB\x90\x00", 4);
    mpeg.append(QByteArray(413, '\0'));
    // The size in the tag header counts the frames alone, not the ten bytes of the header itself;
    // a reader adds both to find the first audio frame.
    return "ID3" + QByteArray(1, char(version)) + QByteArray(2, '\0') + test::syncSafe32(quint32(frames.size())) + frames
           + mpeg.repeated(4);
}

// Builds the JPEG in a file rather than in memory because Exiv2 is opened on a path here and
// writes the tags back to it. The file is removed once its bytes are read.
QByteArray jpegWithExif()
{
    const QString path = gScratch + ".seed.jpg";
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    img.save(path, "JPEG");
    // An exception from Exiv2 ends only the tagging: the code below still returns whatever the
    // file then holds.
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData d = image->exifData();
        d["Exif.Image.Make"] = "Maker";
        d["Exif.Image.Model"] = "Model";
        // The C++ type of the value picks the type the tag is stored with, so the casts to 16 and
        // 32 bits are part of the sample.
        d["Exif.Image.Orientation"] = uint16_t(6);
        d["Exif.Photo.DateTimeOriginal"] = "2009:05:14 13:45:12";
        d["Exif.Photo.PixelXDimension"] = uint32_t(16);
        d["Exif.Photo.PixelYDimension"] = uint32_t(12);
        d["Exif.GPSInfo.GPSLatitudeRef"] = "S";
        // The three fractions are degrees, minutes and seconds: 33/1 52/1 12/1 with the reference
        // S is 33.87 degrees south, and the longitude below is 151.21 degrees east.
        d["Exif.GPSInfo.GPSLatitude"] = "33/1 52/1 12/1";
        d["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        d["Exif.GPSInfo.GPSLongitude"] = "151/1 12/1 36/1";
        image->setExifData(d);
        image->writeMetadata();
    } catch (...) {
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    QFile::remove(path);
    return bytes;
}

QByteArray tiffSample(const QByteArray& compression)
{
    QImage img(9, 7, QImage::Format_RGB32);
    // The largest channel value is 6 * 30 = 180, so each stays within a byte, and the pixels vary
    // instead of being one flat colour.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            img.setPixel(x, y, qRgb(x * 20, y * 30, (x + y) * 10));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "tiff");
    w.setSubType(compression);
    w.write(img);
    return out;
}

// The body goes in as it is, without escaping, so that crafted inputs can hold broken or hostile
// markup.
QByteArray xmlPlist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// The bytes a value takes as the binary reader counts them: each string's or
// data's bytes (two a character outside ASCII) and 8 for every value.
qint64 builtBytes(const QVariant& v)
{
    constexpr qint64 perValue = 8;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        const bool ascii = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // size() counts UTF-16 units, and one character outside ASCII doubles the cost of the
        // whole string: "abc" is 8 + 3 = 11, "été" is 8 + 6 = 14.
        return perValue + (ascii ? 1 : 2) * s.size();
    }
    case QMetaType::QByteArray:
        return perValue + v.toByteArray().size();
    // A value that is shared counts once for each place it appears, which is how a small file can
    // exceed its limit: a list holding one 100-byte ASCII string three times is 8 + 3 * 108 = 332.
    case QMetaType::QVariantList: {
        qint64 n = perValue;
        for (const QVariant& c : v.toList())
            n += builtBytes(c);
        return n;
    }
    // Keys cost as much as string values do: {"k": false} is 8 for the map, 9 for the key and 8
    // for the value, 25 in all.
    case QMetaType::QVariantMap: {
        qint64 n = perValue;
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            n += builtBytes(it.key()) + builtBytes(it.value());
        return n;
    }
    default:
        return perValue;
    }
}

// Equality, with a NaN equal to a NaN.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Types are compared first, so an integer that comes back as a real of the same value counts
    // as a difference.
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double:
        return (std::isnan(a.toDouble()) && std::isnan(b.toDouble())) || a.toDouble() == b.toDouble();
    // Lists and maps are walked element by element because == on the whole container would use the
    // plain rule for a nested NaN, which is unequal to itself.
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        // Once the sorted key lists are equal, the lookup of each key in y below is sure to find
        // an entry.
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!sameValue(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

// Reads a property list; when it reads, checks the bytes built and the round
// trip through both writers.
QString readPlist(const QByteArray& bytes)
{
    const QVariant v = plist::fromData(bytes);
    // Refusing an input is a proper answer for damaged data, so it is not reported as wrong; only
    // what was accepted is checked further.
    if (!v.isValid())
        return {};
    const qint64 limit = std::clamp(plist::kMaxExpansion * bytes.size(), plist::kMinBuiltBytesLimit, plist::kMaxBuiltBytes);
    const qint64 built = builtBytes(v);
    if (built > limit)
        return QStringLiteral("%1 bytes built from %2 (the limit is %3)").arg(built).arg(bytes.size()).arg(limit);
    // Both writers are tried whatever format the input had, so a value that came from a binary
    // list is also put through XML, and the other way round.
    for (const plist::Format f : {plist::Format::Xml, plist::Format::Binary}) {
        const char* name = f == plist::Format::Xml ? "XML" : "binary";
        QString err;
        const QByteArray written = plist::toData(v, f, &err);
        if (written.isEmpty())
            return QStringLiteral("what was read cannot be written as %1: %2").arg(QLatin1String(name), err);
        // If reading back fails, the value is invalid, so its type differs from that of v and
        // sameValue() answers false; the reader's reason in err is then added to the message.
        const QVariant back = plist::fromData(written, &err);
        if (!sameValue(back, v))
            return QStringLiteral("written as %1 it reads back otherwise%2")
                .arg(QLatin1String(name), err.isEmpty() ? QString() : QStringLiteral(": ") + err);
    }
    return {};
}

// Builds the whole set, seeds included, so gScratch must be set before the call. The plist entry
// has to stay first: the two readers for single formats are copied from all.front().
std::vector<Reader> readers()
{
    std::vector<Reader> all;

    // Holds U+0001 and U+FFFF, which XML 1.0 does not allow in a document, a carriage return,
    // which an XML parser would turn into a line feed, and markup characters. The sample uses it
    // as a key and as a value, so the writers meet it in both places.
    const QString odd = QString("a\x01\rb") + QChar(0xD800) + QChar(0xDCE9) + QChar(0xFFFF) + "\t<&>";
    // Covers string, integer, real, boolean, data, date, array and dictionary, with dates at both
    // ends of the years 1 to 9999. The data is given its length because it begins with a NUL.
    const QVariantMap sample{{"Name", QStringLiteral("été ✓")}, {"Count", qint64(-42)}, {"Real", 2.5}, {"On", true},
                             {"Data", QByteArray("\x00\x01\xff", 3)},
                             {"Date", QDateTime(QDate(2009, 5, 14), QTime(13, 45, 12), Qt::UTC)},
                             {"Dates", QVariantList{QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
                                                    QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)}},
                             {odd, odd},
                             {"List", QVariantList{1, "two", QVariantMap{{"k", false}}}}};
    // About 13 KB of text that expands to 4000 * 3000 = 12,000,000 characters if the entity is
    // replaced at each use.
    const QByteArray entity = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY e \"" + QByteArray(4000, 'e')
                              + "\">\n]>\n<plist><string>" + QByteArray("&e;").repeated(3000) + "</string></plist>\n";
    test::BinaryPlist utf16;
    // The explicit length 2 keeps the NUL as the second character of the string.
    utf16.top = utf16.add(test::BinaryPlist::utf16String(QString::fromUtf16(u"a\0", 2)));
    test::BinaryPlist cycle;
    // The array is the first object added and refers to object 0, which makes it its own element.
    cycle.top = cycle.add(test::BinaryPlist::array(cycle, {0}));
    all.push_back({"plist",
                   {{"xml", plist::toData(sample, plist::Format::Xml)}, {"binary", plist::toData(sample, plist::Format::Binary)}},
                   {{"xml-nul", xmlPlist(QByteArray("<dict><key>Name</key><string>a\0b</string></dict>", 49))},
                    {"xml-nul-reference", xmlPlist("<dict><key>Name</key><string>a&#0;b</string></dict>")},
                    {"binary-utf16-nul", utf16.build()},
                    {"binary-100000-nested-arrays", test::BinaryPlist::nestedArrays(100000)},
                    {"binary-24-doubly-referenced-arrays", test::BinaryPlist::doublyReferencedArrays(24)},
                    {"binary-self-reference", cycle.build()},
                    {"binary-100000-elements", test::BinaryPlist::integerArray(100000)},
                    {"xml-1000000-nested-arrays",
                     xmlPlist(QByteArray("<array>").repeated(1000000) + QByteArray("</array>").repeated(1000000))},
                    {"xml-integer-overflow", xmlPlist("<integer>99999999999999999999</integer>")},
                    {"xml-garbage-date", xmlPlist("<date>garbage</date>")},
                    {"xml-byte-order-mark", "\xEF\xBB\xBF" + plist::toData(sample)},
                    {"binary-1MB-string-used-3000-times", test::BinaryPlist::sharedString(1 << 20, 3000)},
                    {"binary-100KB-string-used-64-times", test::BinaryPlist::sharedString(100000, 64)},
                    {"xml-entity-used-3000-times", entity},
                    {"xml-external-entity", "<!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                            "<plist><string>&e;</string></plist>"},
                    {"xml-text-in-true", xmlPlist("<true>garbage</true>")},
                    {"xml-duplicate-key", xmlPlist("<dict><key>a</key><true/><key>a</key><false/></dict>")},
                    {"xml-year-1", xmlPlist("<date>0001-01-01T00:00:00Z</date>")},
                    {"xml-year-10000", xmlPlist("<date>9999-12-31T23:00:00-05:00</date>")},
                    {"xml-char-instructions", xmlPlist("<string><?char 1 D800 DCFF FFFE?>&#13;</string>")},
                    {"binary-date-past-9999", [] {
                         // Binary dates count seconds from the start of 2001, so 3e11 seconds,
                         // about 9,506 years, falls in the year 11507.
                         test::BinaryPlist p;
                         p.top = p.add(test::BinaryPlist::date(3e11));
                         return p.build();
                     }()}},
                   readPlist});
    // One reader for each format, so that the table counts them apart.
    for (const char* format : {"xml", "binary"}) {
        // The reference is taken anew in each pass because the push_back at the end may move the
        // vector's elements; nothing may use it after that call.
        const Reader& both = all.front();
        Reader r{QStringLiteral("plist-") + QLatin1String(format), {}, {}, both.run};
        // Seeds are matched by their whole name and crafted inputs by the prefix "xml-" or
        // "binary-". A new crafted input without one of these prefixes would run only under
        // "plist", which is left out unless --readers names it.
        for (const Input& in : both.seeds)
            if (in.name == QLatin1String(format))
                r.seeds.push_back(in);
        for (const Input& in : both.crafted)
            if (in.name.startsWith(QLatin1String(format) + QLatin1Char('-')))
                r.crafted.push_back(in);
        all.push_back(std::move(r));
    }

    const QString term = QStringLiteral("kMDItemFSName == \"a*\"cd");
    // Deep nesting tests the parser's recursion, the 50,000 joined terms its handling of width. In
    // time-now-overflow, 2562047788015216 hours times 3600 is 9223372036854777600 seconds, just
    // above 9223372036854775807, the largest signed 64-bit number.
    all.push_back({"query",
                   {{"names", QByteArray("(kMDItemFSName == \"*.jpg\"c || kMDItemDisplayName = \"photo*\"cdw) && "
                                         "kMDItemFSSize > 1000 && !(kMDItemFSInvisible == 1)")},
                    {"dates", QByteArray("InRange(kMDItemFSContentChangeDate, $time.today(-7), $time.now) && "
                                         "kMDItemContentTypeTree == \"public.image\"")}},
                   {{"10000-nested-parentheses", (QString("(").repeated(10000) + term + QString(")").repeated(10000)).toUtf8()},
                    {"5000-not-parentheses", (QString("!(").repeated(5000) + term + QString(")").repeated(5000)).toUtf8()},
                    {"50000-and-terms", QStringList(50000, term).join(" && ").toUtf8()},
                    {"time-now-overflow", QByteArray("kMDItemFSContentChangeDate > $time.now(2562047788015216h)")}},
                   [](const QByteArray& b) {
                       QBMDQueryEvaluator e;
                       if (e.parse(QString::fromUtf8(b))) {
                           // Only the name and path are set, so terms on dates, sizes or types are
                           // evaluated against an item that has its defaults there. The answer of
                           // matches() is dropped: what counts is that it returns.
                           QBMDQueryEvaluator::Item item;
                           item.name = QStringLiteral("abc.jpg");
                           item.path = QStringLiteral("/x/abc.jpg");
                           (void)e.matches(item);
                       }
                       return QString();
                   }});

    // m4a-cut-title ends two bytes into the title, so the atoms around it still declare sizes that
    // reach past the end of the file.
    all.push_back({"songs",
                   {{"m4a", mpeg4Sample()}, {"mp3-v23", mp3Sample(3)}, {"mp3-v24", mp3Sample(4)}},
                   {{"m4a-100000-nested-moov", test::nestedMp4Atoms(100000)},
                    {"mp3-30000-nested-chap", test::nestedId3Chapters(30000)},
                    {"mp3-30000-nested-ctoc", test::nestedId3Chapters(30000, 4, "CTOC")},
                    {"m4a-cut-title", mpeg4Sample().left(mpeg4Sample().indexOf("MP4 Title") + 2)}},
                   [](const QByteArray& b) {
                       const QBZTSongTagController& c = QBZTSongTagController::sharedControl();
                       // Each input is tried under both extensions, so MP4 bytes also go down the
                       // MP3 path and ID3 bytes down the MP4 one.
                       for (const char* ext : {"mp3", "m4a"}) {
                           const QString path = gScratch + QLatin1Char('.') + QLatin1String(ext);
                           writeScratch(path, b);
                           const FileRef ref = FileRef::fromPath(path);
                           const bool mp3 = QLatin1String(ext) == QLatin1String("mp3");
                           (void)c.songTagsFromFSRef(ref, true, mp3);
                           (void)c.coverArtWithFSRef(ref, mp3);
                           SongTagData info;
                           c.songDurationWithFSRef(ref, info);
                       }
                       return QString();
                   }});

    all.push_back({"exif",
                   {{"jpeg", jpegWithExif()}},
                   {},
                   [](const QByteArray& b) {
                       const QString path = gScratch + QStringLiteral(".jpg");
                       writeScratch(path, b);
                       (void)QBExifImage::sharedControl().exifInfoWithFSRef(FileRef::fromPath(path), 0);
                       return QString();
                   }});

    all.push_back({"tiff",
                   {{"uncompressed", tiffSample("none")}, {"lzw", tiffSample("lzw")}},
                   {},
                   [](const QByteArray& b) {
                       QBuffer buffer;
                       // The data has to be set before open(), because QBuffer ignores setData()
                       // on an open device.
                       buffer.setData(b);
                       buffer.open(QIODevice::ReadOnly);
                       // No format is named, so Qt picks the plugin; an input with a damaged
                       // header may be turned away before any TIFF decoding starts.
                       QImageReader r(&buffer);
                       (void)r.read();
                       return QString();
                   }});
    return all;
}

// For each seed gives the seed itself, its truncations and its altered copies, then the crafted
// inputs once. A seed of 1,000 bytes with 500 flips yields 1 + 1000 + 500 = 1501 inputs. The
// generator is shared and runs on from reader to reader, so the same --seed repeats the same
// inputs only with the same --readers and --flips.
std::vector<Input> mutations(const Reader& r, int flips, QRandomGenerator& rng)
{
    std::vector<Input> out;
    for (const Input& s : r.seeds) {
        out.push_back(s);
        // A seed of 10,000 bytes is cut at lengths 0, 5, 10 and so on, 2,000 in all. The lower
        // bound of 1 keeps the loop moving for seeds under 2,000 bytes, where the division gives
        // 0.
        const qsizetype step = std::max<qsizetype>(1, s.bytes.size() / 2000);
        for (qsizetype n = 0; n < s.bytes.size(); n += step)
            out.push_back({QStringLiteral("%1-cut-%2").arg(s.name).arg(n), s.bytes.left(n)});
        static const char kExtremes[] = {'\x00', '\x7F', '\x80', '\xFF'};
        // An empty seed is passed over, as it has no byte to change and bounded() needs a range
        // above 0.
        for (int i = 0; i < flips && !s.bytes.isEmpty(); ++i) {
            QByteArray b = s.bytes;
            const int changes = 1 + int(rng.bounded(4));
            for (int c = 0; c < changes; ++c) {
                const qsizetype at = qsizetype(rng.bounded(quint32(b.size())));
                // About half of the changes take one of the four extremes, the rest any byte. Two
                // changes may hit the same place or write the byte already there, so a copy can
                // differ in fewer places than changes says.
                b[at] = rng.bounded(2) ? kExtremes[rng.bounded(4)] : char(rng.bounded(256));
            }
            out.push_back({QStringLiteral("%1-flip-%2").arg(s.name).arg(i), b});
        }
    }
    for (const Input& c : r.crafted)
        out.push_back({QStringLiteral("crafted-") + c.name, c.bytes});
    return out;
}

void save(const QString& path, const QByteArray& bytes)
{
    writeScratch(path, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString out;
    QStringList only;
    int flips = 500;
    // A fixed default rather than the clock, so that two runs with the same options try the same
    // inputs.
    quint32 seed = 20261217;
    // This variable hides the system call of the same name, which is why the call below is written
    // ::fork().
    bool fork = true;
    const QStringList args = app.arguments();
    // Unknown arguments, and options whose value is missing, are passed over without a message.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == "--readers" && i + 1 < args.size())
            only = args[++i].split(',');
        else if (args[i] == "--flips" && i + 1 < args.size())
            flips = args[++i].toInt();
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == "--no-fork")
            fork = false;
    }
    if (out.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s --out DIR [--readers plist,plist-xml,plist-binary,query,songs,exif,tiff] [--flips N] "
                     "[--seed S] [--no-fork]\n",
                     argv[0]);
        return 2;
    }
    QDir().mkpath(out);
    gScratch = QDir(out).filePath(QStringLiteral("scratch"));
    QRandomGenerator rng(seed);
    // The readers' warnings about damaged input are expected by the thousand.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    std::printf("%-12s %9s %8s %6s %6s %6s %11s %9s\n", "reader", "inputs", "crashes", "hangs", "slow", "wrong",
                "slowest ms", "total s");
    int failures = 0;
    for (const Reader& r : readers()) {
        // Without --readers the property lists run once, both formats together.
        if (only.isEmpty() ? r.name.startsWith(QLatin1String("plist-")) : !only.contains(r.name))
            continue;
        const QString dir = QDir(out).filePath(r.name);
        QDir().mkpath(dir);
        // The crafted inputs are written before any is run, so they are on disk even if a run
        // without forking dies on one of them.
        for (const Input& c : r.crafted)
            save(QDir(dir).filePath(QStringLiteral("crafted-%1.bin").arg(c.name)), c.bytes);
        const std::vector<Input> inputs = mutations(r, flips, rng);
        int crashes = 0, hangs = 0, slow = 0, wrongs = 0;
        double slowest = 0;
        QElapsedTimer whole;
        whole.start();
        for (const Input& in : inputs) {
            QElapsedTimer t;
            t.start();
            // Holds a wait status in both modes. Without forking it stays 0, a normal exit with
            // status 0, unless the result was wrong.
            int status = 0;
            if (fork) {
                // The child gives itself ten seconds through alarm(), whose signal kills it by
                // default. It leaves by _exit(), so the exit handlers it shares with the parent do
                // not run in it.
                const pid_t pid = ::fork();
                if (pid == 0) {
                    ::alarm(10);
                    const QString wrong = r.run(in.bytes);
                    if (!wrong.isEmpty()) {
                        std::printf("  wrong (%s): %s\n", qPrintable(wrong), qPrintable(in.name));
                        // _exit() does not write out what stdio still holds, so the message must
                        // be flushed first.
                        std::fflush(stdout);
                        ::_exit(kWrongExit);
                    }
                    ::_exit(0);
                }
                ::waitpid(pid, &status, 0);
            } else if (const QString wrong = r.run(in.bytes); !wrong.isEmpty()) {
                std::printf("  wrong (%s): %s\n", qPrintable(wrong), qPrintable(in.name));
                // Puts the code where a wait status keeps it, 3 << 8 = 768, so that WEXITSTATUS
                // gives 3 and the tests below serve both modes. Without forking there is no time
                // limit, and a crash ends the whole program.
                status = kWrongExit << 8;
            }
            // When forking, this includes starting the child and waiting for it, not just the
            // reader's own work.
            const double ms = double(t.nsecsElapsed()) / 1e6;
            slowest = std::max(slowest, ms);
            // The order decides the class, and an input gets only one: a wrong result has to be
            // told from other non-zero exits, and SIGALRM from other signals, before the general
            // crash test. Slow is left for inputs that ended normally.
            if (WIFEXITED(status) && WEXITSTATUS(status) == kWrongExit) {
                save(QDir(dir).filePath(QStringLiteral("wrong-%1.bin").arg(++wrongs)), in.bytes);
            } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
                save(QDir(dir).filePath(QStringLiteral("hang-%1.bin").arg(++hangs)), in.bytes);
                std::printf("  hang: %s\n", qPrintable(in.name));
            } else if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
                // A non-zero exit counts as a crash because a sanitizer may end the process with
                // an exit status instead of a signal.
                save(QDir(dir).filePath(QStringLiteral("crash-%1.bin").arg(++crashes)), in.bytes);
                std::printf("  crash (%s): %s\n",
                            WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status", qPrintable(in.name));
            } else if (ms > 1000) {
                save(QDir(dir).filePath(QStringLiteral("slow-%1.bin").arg(++slow)), in.bytes);
                std::printf("  slow (%.0f ms): %s\n", ms, qPrintable(in.name));
            }
        }
        // Slow inputs count as failures too, so one of them is enough for exit status 1.
        failures += crashes + hangs + slow + wrongs;
        std::printf("%-12s %9zu %8d %6d %6d %6d %11.1f %9.1f\n", qPrintable(r.name), inputs.size(), crashes, hangs, slow,
                    wrongs, slowest, double(whole.elapsed()) / 1000.0);
        std::fflush(stdout);
    }
    // Only files directly in the output folder are listed, so the kept inputs in the readers' own
    // folders stay.
    for (const QString& f : QDir(out).entryList({"scratch*"}, QDir::Files))
        QFile::remove(QDir(out).filePath(f));
    // 0 means nothing was found and 1 that something was; 2 is returned above for a missing --out.
    return failures == 0 ? 0 : 1;
}
