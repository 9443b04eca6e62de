// Smaller faults of the readers of files from outside: cut-off song tags,
// EXIF sizes and positions out of range.
#include "TestSupport.h"

#include "engine/QBCrc32.h"
#include "engine/QBExifImage.h"
#include "engine/QBZTSongTagController.h"
#include "foundation/QBDocumentKinds.h"
#include "platform/FileRef.h"

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <functional>

#include <sys/stat.h>

using namespace ferrow;

namespace {

// The tests hand the song tag, EXIF, checksum and icon readers files they must not be misled by,
// and expect "nothing known" instead of a hang or a wrong value. Named pipes are made on disk
// under media names. Song files are built from nested atoms, each prefixed with its big-endian
// size, and then cut short. Pictures are saved by Qt, given EXIF fields by Exiv2 and stripped of
// their frame header, so that the values under test are the ones read.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

// The size counts its own 4 bytes and the 4 of the type. For the title "MP4 Title" the data body
// is 4 + 4 + 9 = 17 bytes, so the atom says 25.
QByteArray atom(const QByteArray& type, const QByteArray& body)
{
    return be32(quint32(8 + body.size())) + type + body;
}

// An MPEG-4 file holding one title in moov/udta/meta/ilst.
QByteArray mpeg4WithTitle(const QByteArray& title)
{
    const QByteArray data = atom("data", be32(1) + be32(0) + title);
    const QByteArray hdlr = atom("hdlr", be32(0) + be32(0) + "mdirappl" + QByteArray(9, '\0'));
    // The four zero bytes ahead of the children belong to the meta atom itself; a reader skips
    // them before it looks for hdlr and ilst.
    const QByteArray meta = atom("meta", be32(0) + hdlr + atom("ilst", atom(QByteArray("\xA9nam", 4), data)));
    return atom("ftyp", QByteArray("M4A ") + be32(0) + "M4A mp42isom") + atom("moov", atom("udta", meta));
}

// A JPEG whose EXIF is written by Exiv2, then cut after its metadata: no
// frame header gives the pixel size, so the EXIF fields are used.
QString jpegWithoutFrameHeader(test::TempTree& t, const QString& name,
                               const std::function<void(Exiv2::ExifData&)>& fill)
{
    const QString path = t.at(name);
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    // Exiv2 needs a complete picture to open, so the cut comes only after the metadata is written.
    EXPECT_TRUE(img.save(path, "JPEG"));
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData data = image->exifData();
        data["Exif.Image.Make"] = "Maker";
        fill(data);
        image->setExifData(data);
        image->writeMetadata();
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype app1 = bytes.indexOf(QByteArray("\xFF\xE1", 2));
    EXPECT_GE(app1, 0);
    // The segment length is big-endian and counts its own two bytes but not the marker. With the
    // marker at 20 and a length of 258 the segment ends at 20 + 2 + 258 = 280.
    const qsizetype end = app1 + 2 + ((uchar(bytes[app1 + 2]) << 8) | uchar(bytes[app1 + 3]));
    // Everything after the EXIF segment goes, the frame header included; the end-of-image marker
    // closes the file.
    bytes = bytes.left(end) + QByteArray("\xFF\xD9", 2);
    f.resize(0);
    // readAll left the position at the old end, and resizing doesn't move it back to the start.
    // Without the seek, the bytes would be written behind a gap.
    f.seek(0);
    f.write(bytes);
    return path;
}

} // namespace

TEST(HostileReaders, ANamedPipeNamedLikeASongOrAPictureIsNeverWaitedOn)
{
    test::TempTree t;
    const QBZTSongTagController& songs = QBZTSongTagController::sharedControl();
    const QBExifImage& exif = QBExifImage::sharedControl();
    const struct {
        const char* name;
        // Answers true when the reader found nothing, whatever form its "nothing" takes: no
        // record, a null image or a duration still 0.
        std::function<bool(const FileRef&)> readsNothing;
    } readers[] = {
        {"tags.mp3", [&](const FileRef& r) { return !songs.songTagsFromFSRef(r, false, true); }},
        {"tags.m4a", [&](const FileRef& r) { return !songs.songTagsFromFSRef(r, false, false); }},
        {"cover.m4a", [&](const FileRef& r) { return songs.coverArtWithFSRef(r, false).isNull(); }},
        {"length.mp3", [&](const FileRef& r) {
             SongTagData d;
             songs.songDurationWithFSRef(r, d);
             return d.duration == 0;
         }},
        {"length.m4b", [&](const FileRef& r) {
             SongTagData d;
             songs.songDurationWithFSRef(r, d);
             return d.duration == 0;
         }},
        {"exif.jpg", [&](const FileRef& r) { return !exif.exifInfoWithFSRef(r, 0); }},
        {"pixels.jpg", [&](const FileRef& r) { return !QBCrc32::CRCForImageWithFSRef(r); }},
        {"sums.jpg", [&](const FileRef& r) { return !QBCrc32::blockSumsOfSmallFile(r, 0); }},
        {"icon.png", [&](const FileRef& r) { return QBDocumentKinds::imageWithPath(r.path, QSize(32, 32)).isNull(); }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        const QString fifo = t.at(QString::fromLatin1(reader.name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        struct stat st {};
        // lstat reads the device and inode without opening the pipe, so preparing the reference
        // can't block.
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        const FileRef ref{fifo, quint64(st.st_dev), quint64(st.st_ino)};
        bool nothing = false;
        // Opening a pipe for reading normally waits until someone opens it for writing, and here
        // nobody does. A reader has to notice that it is no regular file.
        EXPECT_TRUE(test::returnsWithoutAWriter({fifo}, [&] { nothing = reader.readsNothing(ref); }));
        EXPECT_TRUE(nothing);
    }
}

TEST(HostileReaders, CutOffMp4TitleIsNotReadAsAShorterTitle)
{
    test::TempTree t;
    const QByteArray whole = mpeg4WithTitle("MP4 Title");
    // The title is the last thing in the file, so the cuts from here on leave 0 to 8 of its 9
    // bytes, while the atom sizes still promise all of them.
    const qsizetype at = whole.indexOf("MP4 Title");
    QBZTSongTagController reader;
    auto title = [&](const QByteArray& bytes) {
        const QString path = t.file(QStringLiteral("s.m4a"), bytes);
        auto rec = reader.songTagsFromFSRef(FileRef::fromPath(path), false, false);
        return rec ? rec->title : QString();
    };
    // The whole file must read correctly first; otherwise the null titles below could come from a
    // badly built file.
    EXPECT_EQ(title(whole), "MP4 Title");
    for (qsizetype cut = at; cut < whole.size(); ++cut)
        EXPECT_TRUE(title(whole.left(cut)).isNull()) << cut << ": " << title(whole.left(cut)).toStdString();
}

TEST(HostileReaders, ExifPixelSizesBeyondTheSignedRangeAreUnknown)
{
    test::TempTree t;
    struct Case { quint32 stored; int expected; };
    // The fields are unsigned 32-bit but the results are int. 2147483647 is the largest value that
    // fits; one more would turn negative, so it reads as 0, unknown.
    const Case cases[] = {
        {640u, 640}, {2147483647u, 2147483647}, {2147483648u, 0}, {4294967295u, 0}, {0u, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = jpegWithoutFrameHeader(t, QStringLiteral("p%1.jpg").arg(++n), [&](Exiv2::ExifData& d) {
            d["Exif.Photo.PixelXDimension"] = uint32_t(c.stored);
            d["Exif.Photo.PixelYDimension"] = uint32_t(c.stored);
            d["Exif.Photo.DateTimeOriginal"] = "2009:05:14 13:45:12";
        });
        auto info = QBExifImage::sharedControl().exifInfoWithFSRef(FileRef::fromPath(path), 0);
        // A size that is out of range costs only the size: the record itself must still come back.
        ASSERT_TRUE(info) << c.stored;
        EXPECT_EQ(info->width, c.expected) << c.stored;
        EXPECT_EQ(info->height, c.expected) << c.stored;
    }
}

TEST(HostileReaders, GpsDegreesOutOfRangeReadAsNoPosition)
{
    test::TempTree t;
    struct Case { const char* latitude; const char* longitude; double lat; double lon; };
    // Degrees add up as d + m/60 + s/3600, so 45 and 30 minutes give 45.5. The limits 90 and 180
    // are themselves valid. The sum is what counts: 89 + 59/60 + 1 is about 90.98 and is refused.
    // Each coordinate is judged alone, so a bad latitude leaves the longitude at 10.
    const Case cases[] = {
        {"2180000000/1 0/1 0/1", "10/1 0/1 0/1", 0.0, 10.0},
        {"45/1 30/1 0/1", "181/1 0/1 0/1", 45.5, 0.0},
        {"90/1 0/1 0/1", "180/1 0/1 0/1", 90.0, 180.0},
        {"89/1 59/1 3600/1", "10/1 0/1 0/1", 0.0, 10.0}, // 90 59/60 + 1 degrees
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = jpegWithoutFrameHeader(t, QStringLiteral("g%1.jpg").arg(++n), [&](Exiv2::ExifData& d) {
            d["Exif.GPSInfo.GPSLatitudeRef"] = "N";
            d["Exif.GPSInfo.GPSLatitude"] = c.latitude;
            d["Exif.GPSInfo.GPSLongitudeRef"] = "E";
            d["Exif.GPSInfo.GPSLongitude"] = c.longitude;
        });
        auto info = QBExifImage::sharedControl().exifInfoWithFSRef(FileRef::fromPath(path), 0);
        ASSERT_TRUE(info) << c.latitude;
        EXPECT_NEAR(info->latitude, c.lat, 1e-9) << c.latitude;
        EXPECT_NEAR(info->longitude, c.lon, 1e-9) << c.longitude;
    }
}
