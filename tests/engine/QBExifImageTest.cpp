// The EXIF reader over JPEG images made here, their metadata written with Exiv2.
#include "engine/QBExifImage.h"

#include "TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTime>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace ferrow;
using ferrow::test::TempTree;

namespace {

// Writes EXIF entries into an image file.
void writeExif(const QString& path, const std::function<void(Exiv2::ExifData&)>& fill)
{
    // The entries already in the file are read first, because writeMetadata puts back the whole
    // set given to setExifData. The fill function therefore adds to or changes that set, and
    // nothing reaches the file before the last call.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData data = image->exifData();
    fill(data);
    image->setExifData(data);
    image->writeMetadata();
}

// Changes the pixel size written in a baseline JPEG's frame header, so that a
// small file says it is a large picture.
void setJpegSize(const QString& path, int width, int height)
{
    QFile f(path);
    // ASSERT macros return only from this helper. After a failure here the calling test goes on
    // with the old size, so its later checks fail too.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The pattern is the baseline frame marker, a segment length of 17 and 8 bits per sample. That
    // length means three colour components, so a greyscale JPEG would not match. The explicit
    // count of 5 keeps the zero byte in the pattern.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0\x00\x11\x08", 5));
    ASSERT_GE(sof, 0);
    // Height comes before width, each as two bytes with the high byte first. A height of 3000 is
    // written as 0x0B 0xB8, a width of 4000 as 0x0F 0xA0.
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    // readAll left the position at the end, so without this seek the changed copy would be
    // appended. The length is unchanged, so the write covers the old bytes exactly.
    f.seek(0);
    f.write(bytes);
}

class ExifReader : public ::testing::Test {
protected:
    // The picture is saved in colour because setJpegSize looks for a three-component frame header.
    // The save is checked with EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    QString jpeg(const QString& name, int width = 8, int height = 6)
    {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const QString path = tree.at(name);
        EXPECT_TRUE(img.save(path, "JPEG"));
        return path;
    }
    // The options reach the reader unchanged. CameraTextByOption shows their effect on the camera
    // text; the default 0 keeps both make and model.
    std::unique_ptr<ExifTagData> read(const QString& path, int options = 0)
    {
        return reader.exifInfoWithFSRef(FileRef::fromPath(path), options);
    }
    TempTree tree;
    QBExifImage reader;
};

TEST_F(ExifReader, DateTakenIsLocalTime)
{
    const QString path = jpeg("date.jpg");
    writeExif(path, [](Exiv2::ExifData& d) {
        d["Exif.Photo.DateTimeOriginal"] = "2009:05:14 13:45:12";
        d["Exif.Photo.SubSecTimeOriginal"] = "42";
    });
    auto info = read(path);
    ASSERT_TRUE(info);
    // The same wall-clock time in the local zone, counted from 1904-01-01 00:00 local.
    const QDateTime local(QDate(2009, 5, 14), QTime(13, 45, 12), Qt::LocalTime);
    // Adding the zone's offset turns the UTC count back into wall-clock seconds, and 2082844800 is
    // the number of seconds from 1904 to 1970. The offset cancels out, which is why the fixed
    // number below holds in whatever zone the test runs.
    const qint64 expected = local.toSecsSinceEpoch() + local.offsetFromUtc() + 2082844800LL;
    EXPECT_EQ(info->dateTaken, expected);
    EXPECT_EQ(info->dateTaken, 3325153512LL);
    EXPECT_EQ(info->subSecond, 42);

    // A date without a time counts as midnight: 3325153512 less 49512 seconds (13:45:12) is
    // 3325104000. Text that gives no valid date yields 0, so the 1904 row uses one second past
    // midnight to be told apart from that.
    const struct {
        const char* text;
        qint64 seconds;
    } dates[] = {
        {"2009:05:14 13:45:12", 3325153512LL},
        {"2009/05/14 13:45:12", 3325153512LL},
        {"2009:05:14", 3325104000LL},
        {"1904:01:01 00:00:01", 1},
        {"0000:00:00 00:00:00", 0},
        {"2009:13:40 10:00:00", 0},
        {"yesterday", 0},
        {"", 0},
    };
    for (const auto& c : dates)
        EXPECT_EQ(QBExifImage::classicSecondsFromExifDate(QString::fromLatin1(c.text)), c.seconds) << c.text;
}

TEST_F(ExifReader, OrientationTurnsThePixelSize)
{
    // Orientations 6 and 8 exchange width and height, so 4000 by 3000 is reported as 3000 by 4000.
    // The other rows keep the order in the file. Values outside 1 to 8, or no value at all, are
    // reported as 1.
    const struct {
        int orientation; // -1: none written
        int width, height;
        int storedOrientation, storedWidth, storedHeight;
    } cases[] = {
        {6, 4000, 3000, 6, 3000, 4000},
        {8, 4000, 3000, 8, 3000, 4000},
        {5, 3000, 4000, 5, 3000, 4000},
        {1, 4000, 3000, 1, 4000, 3000},
        {3, 4000, 3000, 3, 4000, 3000},
        {0, 4000, 3000, 1, 4000, 3000},
        {9, 4000, 3000, 1, 4000, 3000},
        {-1, 4000, 3000, 1, 4000, 3000},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString path = jpeg(QStringLiteral("o%1.jpg").arg(i++));
        writeExif(path, [&](Exiv2::ExifData& d) {
            // The make is written in every row, so the row without an orientation still has EXIF
            // data and tests a missing tag, not a missing block.
            d["Exif.Image.Make"] = "Acme";
            if (c.orientation >= 0)
                d["Exif.Image.Orientation"] = uint16_t(c.orientation);
        });
        // Only the header changes; the compressed pixels are still those of the 8 by 6 picture.
        // The expected sizes can therefore come only from the header.
        setJpegSize(path, c.width, c.height);
        auto info = read(path);
        ASSERT_TRUE(info) << c.orientation;
        EXPECT_EQ(info->orientation, c.storedOrientation) << c.orientation;
        EXPECT_EQ(info->width, c.storedWidth) << c.orientation;
        EXPECT_EQ(info->height, c.storedHeight) << c.orientation;
    }
}

TEST_F(ExifReader, CameraTextByOption)
{
    // Option 1 leaves out the make, 2 the model and 3 both. The comma appears only when both parts
    // remain. Spaces around a value are trimmed, and a value of spaces alone counts as absent.
    // With option 1 a missing model is not replaced by the make.
    const struct {
        const char* make;  // nullptr: not written
        const char* model;
        int option;
        const char* camera; // nullptr: none
    } cases[] = {
        {"Acme", "Acme Z5", 0, "Acme, Acme Z5"},
        {"Acme", "Acme Z5", 1, "Acme Z5"},
        {"Acme", "Acme Z5", 2, "Acme"},
        {"Acme", "Acme Z5", 3, nullptr},
        {"  Acme ", " Acme Z5  ", 0, "Acme, Acme Z5"},
        {nullptr, "Acme Z5", 0, "Acme Z5"},
        {"Acme", nullptr, 0, "Acme"},
        {"Acme", nullptr, 1, nullptr},
        {"   ", nullptr, 0, nullptr},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString path = jpeg(QStringLiteral("c%1.jpg").arg(i++));
        writeExif(path, [&](Exiv2::ExifData& d) {
            d["Exif.Photo.DateTimeOriginal"] = "2010:01:02 03:04:05";
            if (c.make)
                d["Exif.Image.Make"] = c.make;
            if (c.model)
                d["Exif.Image.Model"] = c.model;
        });
        auto info = read(path, c.option);
        ASSERT_TRUE(info);
        // A missing camera must be a null string, which is stricter than an empty one. The row
        // number in a failure message counts from 1, because i was already advanced when the file
        // was named.
        if (c.camera)
            EXPECT_EQ(info->camera, QString::fromLatin1(c.camera)) << i;
        else
            EXPECT_TRUE(info->camera.isNull()) << i;
    }
}

TEST_F(ExifReader, GpsPositionsKeepTheirHemisphere)
{
    const QString south = jpeg("sydney.jpg");
    // The three fractions are degrees, minutes and seconds: 33 + 52/60 + 12/3600 is 33.87, and 151
    // + 12/60 + 36/3600 is 151.21. The stored numbers stay positive; the sign comes from the
    // reference letter in signedLatitude and signedLongitude.
    writeExif(south, [](Exiv2::ExifData& d) {
        d["Exif.GPSInfo.GPSLatitudeRef"] = "S";
        d["Exif.GPSInfo.GPSLatitude"] = "33/1 52/1 12/1";
        d["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        d["Exif.GPSInfo.GPSLongitude"] = "151/1 12/1 36/1";
    });
    auto info = read(south);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->latitude, 33.87, 1e-9);
    EXPECT_EQ(info->latitudeRef, "S");
    EXPECT_NEAR(info->signedLatitude(), -33.87, 1e-9);
    EXPECT_NEAR(info->longitude, 151.21, 1e-9);
    EXPECT_EQ(info->longitudeRef, "E");
    EXPECT_NEAR(info->signedLongitude(), 151.21, 1e-9);

    const QString west = jpeg("lima.jpg");
    // Here both letters call for a minus sign, so each coordinate must follow its own letter.
    writeExif(west, [](Exiv2::ExifData& d) {
        d["Exif.GPSInfo.GPSLatitudeRef"] = "S";
        d["Exif.GPSInfo.GPSLatitude"] = "12/1 3/1 0/1";
        d["Exif.GPSInfo.GPSLongitudeRef"] = "W";
        d["Exif.GPSInfo.GPSLongitude"] = "77/1 2/1 0/1";
    });
    info = read(west);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->longitude, 77.0 + 2.0 / 60, 1e-9);
    EXPECT_EQ(info->longitudeRef, "W");
    EXPECT_NEAR(info->signedLongitude(), -(77.0 + 2.0 / 60), 1e-9);
    EXPECT_NEAR(info->signedLatitude(), -(12.0 + 3.0 / 60), 1e-9);

    // A zero denominator reads as no position, not as infinity.
    const QString broken = jpeg("broken.jpg");
    writeExif(broken, [](Exiv2::ExifData& d) {
        d["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        d["Exif.GPSInfo.GPSLatitude"] = "12/0 3/1 0/1";
    });
    // The minutes alone would give 3/60, or 0.05, so an exact 0 shows that one bad fraction drops
    // the whole coordinate. The same reader has just read another position, of which nothing may
    // remain. The letter is still kept.
    info = read(broken);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->latitude, 0.0);
    EXPECT_EQ(info->latitudeRef, "N");
}

TEST_F(ExifReader, ImagesWithoutFacts)
{
    // A picture without any EXIF data still gives its pixel size.
    auto info = read(jpeg("plain.jpg", 20, 10));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 20);
    EXPECT_EQ(info->height, 10);
    EXPECT_EQ(info->orientation, 1);
    EXPECT_EQ(info->dateTaken, 0);
    EXPECT_TRUE(info->camera.isNull());
    EXPECT_TRUE(info->latitudeRef.isNull());

    // Formats Exiv2 does not size are sized from their header.
    QImage bmp(7, 5, QImage::Format_RGB32);
    // A QImage made from a size and format starts with uninitialised pixels, so it is filled
    // before saving.
    bmp.fill(Qt::blue);
    ASSERT_TRUE(bmp.save(tree.at("plain.bmp"), "BMP"));
    info = read(tree.at("plain.bmp"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 7);
    EXPECT_EQ(info->height, 5);

    // Not an image, a damaged one, an empty file, a missing one: nothing.
    EXPECT_FALSE(read(tree.file("notes.jpg", "just some text, not a picture")));
    EXPECT_FALSE(read(tree.file("empty.jpg", QByteArray())));
    // The segment claims 0x40, or 64, bytes, but only 8 are there counting the length field
    // itself. The literal is split because the E of Exif would otherwise be taken as another hex
    // digit of the escape before it.
    EXPECT_FALSE(read(tree.file("cut.jpg", QByteArray("\xFF\xD8\xFF\xE1\x00\x40" "Exif\0\0", 12))));
    EXPECT_FALSE(read(tree.at("absent.jpg")));
    // A reference put together by hand, not by fromPath, must also give nothing when its file is
    // absent.
    EXPECT_FALSE(reader.exifInfoWithFSRef(FileRef{tree.at("absent.jpg"), 0, 0}, 0));
}

TEST(ExifValidity, OnlyUsefulRecordsAreKept)
{
    auto info = QBExifImage::initializeInfoStruct();
    ASSERT_TRUE(info);
    // Orientation and sub-second only qualify other facts, so a record holding nothing else is
    // dropped. The check does this by clearing the caller's own pointer.
    info->orientation = 6;
    info->subSecond = 12;
    QBExifImage::checkInformationsValidity(info);
    EXPECT_FALSE(info);

    // Each entry sets one field that is enough by itself to keep a record. Width and height are
    // among them, which is why a picture without EXIF data still yields a record.
    const std::function<void(ExifTagData&)> keepers[] = {
        [](ExifTagData& e) { e.dateTaken = 1; },
        [](ExifTagData& e) { e.latitude = 1.5; },
        [](ExifTagData& e) { e.longitude = 1.5; },
        [](ExifTagData& e) { e.latitudeRef = "N"; },
        [](ExifTagData& e) { e.longitudeRef = "W"; },
        [](ExifTagData& e) { e.width = 1; },
        [](ExifTagData& e) { e.height = 1; },
        [](ExifTagData& e) { e.camera = "Acme"; },
    };
    for (const auto& keep : keepers) {
        // A fresh record is needed in each round, or a field set earlier would keep it and hide a
        // failure.
        auto e = QBExifImage::initializeInfoStruct();
        keep(*e);
        QBExifImage::checkInformationsValidity(e);
        EXPECT_TRUE(e);
    }
    // Comparing addresses shows that both calls return the same object, not equal copies.
    EXPECT_EQ(&QBExifImage::sharedControl(), &QBExifImage::sharedControl());
}

} // namespace
