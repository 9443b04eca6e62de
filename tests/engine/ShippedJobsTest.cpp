// The ready-made jobs shipped with the program compare what their titles
// promise, and those whose criteria are easy to misread find the right files
// in a small tree.
#include "SearchStandIns.h"
#include "TestSupport.h"
#include "WholeSearch.h"
#include "MediaFixtures.h"

#include "engine/QBZTSearchCriteria.h"
#include "foundation/DateMacro.h"
#include "guided/QBZTBasicJobsView.h"
#include "platform/StringTable.h"

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QSet>

#include <functional>

#include <tuple>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace ferrow;
using ferrow::test::TempTree;

namespace {

// Returns the "Criteria" part of a job after the whole record has passed through DateMacro. An
// unknown tag gives an empty map rather than a failure here, so a caller that cares must check for
// emptiness itself.
QVariantMap shippedCriteria(int tag)
{
    // The path is set by a static call, so it is set again on each use; the result then does not
    // depend on a path that an earlier caller may have left.
    QBZTBasicJobsView::setJobsResourcePath(QString());
    const std::optional<QVariantMap> job = QBZTBasicJobsView::selectedJobWithTag(tag);
    if (!job)
        return {};
    return DateMacro::searchAndPerformMacro(*job).value(QStringLiteral("Criteria")).toMap();
}

// What a job compares, in words: one word per criterion that is on.
QSet<QString> comparedBy(const QBZTSearchCriteria& c)
{
    // The set has no order and holds a word at most once. A criterion that has no line below
    // produces no word, so switching it on in a job would not change the result; a new kind of
    // criterion needs its own line here.
    QSet<QString> w;
    const auto add = [&w](bool on, const char* word) {
        if (on)
            w.insert(QString::fromLatin1(word));
    };
    // The two name words exclude each other: noExtensionCompare() only chooses between them and
    // counts for nothing without isSameName(). For job 10 the second line fires, and with the size
    // flag the set becomes "name-any-format size". The modified and taken pairs below work the
    // same way with their day flag.
    add(c.isSameName() && !c.noExtensionCompare(), "name");
    add(c.isSameName() && c.noExtensionCompare(), "name-any-format");
    add(c.isSameSize(), "size");
    add(c.isCompareContent(), "content");
    add(c.isSameModified() && !c.isSameModifiedDay(), "modified");
    add(c.isSameModified() && c.isSameModifiedDay(), "modified-day");
    add(c.isModifiedAfter(), "modified-after");
    add(c.isSameCreated(), "created");
    add(c.isCreatedAfter(), "created-after");
    add(c.isSameDateTaken() && !c.isSameDateTakenDay(), "taken");
    add(c.isSameDateTaken() && c.isSameDateTakenDay(), "taken-day");
    add(c.isSameCameraModel(), "camera");
    add(c.isSamePixelsSize(), "pixels");
    add(c.isSameLocationTaken(), "place");
    add(c.isSongNameSame(), "title");
    add(c.isSameArtist(), "artist");
    add(c.isSameAlbum(), "album");
    add(c.isSameYear(), "year");
    add(c.isSameDuration(), "length");
    add(c.isSameGenre(), "genre");
    add(c.isFolderEmpty(), "empty-folder");
    add(c.isEmptyFile(), "empty-file");
    // Both flags are required, so a size limit that is not of the "greater" sort gives no word,
    // and the job then fails its comparison with the table.
    add(c.isTotalSize() && c.isSizeGreater(), "larger");
    // A job with the temporary-folder flag is reported by that word alone, even if it also asks
    // for invisible items. Without this exclusion such a job would yield two words where the table
    // has one.
    add(c.isInvisible() && !c.isTempFolder(), "hidden");
    add(c.isCompressedFile(), "compressed");
    add(c.isTempFolder(), "temporary-folder");
    // The alias kind alone is not enough, because isKindIs() must confirm that the kind is wanted.
    add(c.isKindAlias() && c.isKindIs(), "link");
    add(c.isPNoAccess(), "no-access");
    return w;
}

// One row of the table below. The order of the words in compares is free because both sides are
// sorted before they are compared, but each word must be spelled exactly as in comparedBy.
struct JobPromise {
    // Serves both as the key of the job in the resource and as the number in its title key, "Job_"
    // plus the tag.
    int tag;
    const char* compares;  // the words of comparedBy, blank-separated
    const char* extension; // an extension the job must look for ("" when any)
};

// Read from each job's title (the titles are in JobNames.strings). A job of
// the same name and size leaves the extension out of the name, so that the
// same picture or song kept in two formats of one size is found.
const JobPromise kPromises[] = {
    // Images, and the same jobs for the Aperture and iPhoto libraries.
    {1, "size content", "png"}, {2, "name size content", "jpg"}, {3, "size content", "jpg"},
    {4, "size content", "dng"}, {5, "size content modified-after", "jpg"}, {6, "name", "jpg"},
    {7, "name-any-format", "png"}, {8, "size", "jpg"}, {9, "modified-day", "jpg"}, {10, "name-any-format size", "jpg"},
    {19, "size content", "png"}, {20, "name size content", "jpg"}, {21, "size content", "jpg"},
    {22, "size content", "dng"}, {23, "size content modified-after", "jpg"}, {24, "name", "jpg"},
    {25, "name-any-format", "png"}, {26, "size", "jpg"}, {27, "modified-day", "jpg"}, {28, "name-any-format size", "jpg"},
    {29, "size content", "png"}, {30, "name size content", "jpg"}, {31, "size content", "jpg"},
    {32, "size content", "dng"}, {33, "size content modified-after", "jpg"}, {34, "name", "jpg"},
    {35, "name-any-format", "png"}, {36, "size", "jpg"}, {37, "modified-day", "jpg"}, {38, "name-any-format size", "jpg"},
    // Photos by their EXIF data.
    {11, "taken camera pixels", ""}, {12, "size content taken", ""}, {13, "taken place", ""},
    {14, "taken camera place", ""}, {15, "taken-day", ""}, {16, "pixels", ""}, {17, "camera pixels", ""},
    {18, "place", ""},
    // Music files.
    {39, "size content", "mp3"}, {40, "name size content", "mp3"}, {41, "size content", "mp3"},
    {42, "size content", "flac"}, {43, "size content created-after", "mp3"}, {44, "name", "mp3"},
    {45, "name-any-format", "mp3"}, {46, "size", "mp3"}, {47, "name-any-format size", "mp3"}, {48, "modified-day", "mp3"},
    // Song tags, on files and in the iTunes library.
    {49, "title artist album", ""}, {50, "title artist length", ""}, {51, "title artist album year", ""},
    {52, "title artist album length", ""}, {53, "title artist", ""}, {54, "title", ""},
    {55, "artist album", ""}, {56, "title length", ""}, {57, "title artist album", ""},
    {58, "title artist length", ""}, {59, "title artist album year", ""}, {60, "title artist album length", ""},
    {61, "title artist genre", ""}, {62, "title artist", ""}, {63, "title", ""}, {64, "artist album", ""},
    {65, "title length", ""}, {66, "album title", ""},
    // Applications and other files.
    {67, "size content", ""}, {68, "name size content", ""}, {69, "size content", "desktop"},
    {70, "name", ""}, {71, "name-any-format", ""}, {72, "size", ""}, {73, "size content", "pdf"},
    {74, "size content", ""}, {75, "size content", "mp4"}, {76, "size content", "zip"}, {77, "size content", ""},
    {78, "name", "pdf"}, {79, "size modified", ""}, {80, "name-any-format", "mp4"}, {81, "name-any-format", "zip"},
    {82, "name", ""},
    // Miscellaneous searches.
    {100, "empty-folder", ""}, {101, "empty-file", ""}, {102, "larger", ""}, {103, "modified-after", ""},
    {104, "hidden", ""}, {105, "compressed", ""}, {106, "temporary-folder", ""}, {107, "link", ""},
    {108, "no-access", ""},
};

} // namespace

// The check runs both ways: each row of the table is held against the criteria of its job, and
// then each key of the resource is looked up among the rows. A job added to the resource therefore
// fails this test until it gets a row.
TEST(ShippedJobs, EachJobComparesWhatItsTitlePromises)
{
    // Collects the tags of the rows for the closing loop. A key there that is not a number becomes
    // 0 in toInt(), which no row uses, so it is reported too.
    QSet<int> seen;
    for (const JobPromise& p : kPromises) {
        SCOPED_TRACE(QStringLiteral("job %1 \"%2\"")
                         .arg(p.tag)
                         .arg(StringTable::localized(QStringLiteral("Job_%1").arg(p.tag), "JobNames"))
                         .toStdString());
        seen.insert(p.tag);
        const QVariantMap criteria = shippedCriteria(p.tag);
        // A fatal check: it leaves the whole test, so neither the later rows nor the closing loop
        // run once a job has no criteria.
        ASSERT_FALSE(criteria.isEmpty());
        const QBZTSearchCriteria read(criteria);
        QStringList expected = QString::fromLatin1(p.compares).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // values() of a set comes in no fixed order, hence the sorting of both lists. For job 2
        // both sides become "content name size".
        QStringList actual = comparedBy(read).values();
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
        // The first character of "" is the terminating zero, so rows without an extension skip the
        // check. The row names just one extension the job must include; others in its list are not
        // examined.
        if (*p.extension)
            EXPECT_TRUE(read.extensions().contains(QString::fromLatin1(p.extension), Qt::CaseInsensitive))
                << read.extensions().join(QLatin1Char(',')).toStdString();
    }
    // Every job of the resource has its promise here (the two dead-record
    // boxes are options, not jobs).
    for (const QString& tag : QBZTBasicJobsView::jobsResource().keys())
        if (tag != QLatin1String("200") && tag != QLatin1String("201"))
            EXPECT_TRUE(seen.contains(tag.toInt())) << "job without a promise: " << tag.toStdString();
}

namespace {

// Sets a file's modification time to the local wall-clock time given.
void setModified(const QString& path, const QDateTime& local)
{
    // Whole seconds since the epoch, the finest step that utime() can set. The instant depends on
    // the time zone of the machine, but the local day and hour come out as given.
    const time_t t = time_t(local.toSecsSinceEpoch());
    // The first value is the access time and the second the modification time; both get the same
    // instant.
    const struct utimbuf times {t, t};
    // An ASSERT in a helper returns only from the helper. The calling test is marked as failed but
    // carries on.
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// Lets fill edit a copy of the file's EXIF data and then stores it back. This rewrites the file,
// so a modification time that matters must be set afterwards, and copies that should carry the
// tags must be made afterwards.
void writeExif(const QString& path, const std::function<void(Exiv2::ExifData&)>& fill)
{
    // Taking the pointer out with release() works with either kind of smart pointer the factory
    // may return; ownership goes straight to the unique_ptr.
    std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    // Loads what the file already holds, so that writing back adds to it instead of replacing it
    // with only the new tags.
    image->readMetadata();
    // This is a copy: the changes made by fill reach the image through setExifData(), and the file
    // only through writeMetadata().
    Exiv2::ExifData data = image->exifData();
    fill(data);
    image->setExifData(data);
    image->writeMetadata();
}

// The text must have the EXIF form "YYYY:MM:DD HH:MM:SS", with colons in the date as well.
void writeDateTaken(const QString& path, const char* text)
{
    writeExif(path, [text](Exiv2::ExifData& d) { d["Exif.Photo.DateTimeOriginal"] = text; });
}

QString imageWith(TempTree& tree, const QString& name, Qt::GlobalColor colour, QSize size = {8, 6},
                  const char* format = "JPEG")
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    // QImage::save() does not create folders, so the parent must exist first. For a name without a
    // folder, path() gives ".", the root of the tree.
    tree.folder(QFileInfo(name).path());
    const QString path = tree.at(name);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(img.save(path, format));
    return path;
}

QString jpegWith(TempTree& tree, const QString& name, Qt::GlobalColor colour)
{
    return imageWith(tree, name, colour);
}

// Searches only the given tree with the criteria of a shipped job. The tests compare the resulting
// paths as relative to the root of that tree.
test::whole::Outcome runJob(int tag, const TempTree& tree)
{
    return test::whole::runSearch({tree.path()}, shippedCriteria(tag), tree.path());
}

} // namespace

// The three files differ in size (3, 11 and 5 bytes) and in name, so only the date can bring two
// of them together.
TEST(ShippedJobs, SameDayJobsGroupFilesChangedAtAnyHourOfOneDay)
{
    const QDate day(2021, 6, 15);
    const struct {
        int tag;
        const char* extension;
    } jobs[] = {{9, "jpg"}, {27, "jpg"}, {37, "jpg"}, {48, "mp3"}};
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.tag);
        // A fresh tree for each job, so that files of the previous round cannot join a group.
        TempTree tree;
        const QString ext = QString::fromLatin1(job.extension);
        const QString morning = tree.file(QStringLiteral("morning.") + ext, "one");
        const QString afternoon = tree.file(QStringLiteral("afternoon.") + ext, "two, longer");
        const QString nextDay = tree.file(QStringLiteral("next day.") + ext, "three");
        setModified(morning, QDateTime(day, QTime(9, 0), Qt::LocalTime));
        setModified(afternoon, QDateTime(day, QTime(15, 0), Qt::LocalTime));
        // This file has the same hour as the morning one and lies only 18 hours after the
        // afternoon one. Comparing the time of day alone, or allowing any gap under 24 hours,
        // would wrongly take it in.
        setModified(nextDay, QDateTime(day.addDays(1), QTime(9, 0), Qt::LocalTime));
        const test::whole::Outcome out = runJob(job.tag, tree);
        ASSERT_TRUE(out.finished);
        // Must be fatal, since first() on an empty list is not allowed.
        ASSERT_EQ(out.groups.size(), 1);
        // The comparison of lists depends on order; the names are expected alphabetically, not in
        // the order the files were made.
        EXPECT_EQ(out.groups.first(), (QStringList{QStringLiteral("afternoon.") + ext, QStringLiteral("morning.") + ext}));
    }
}

TEST(ShippedJobs, SameDateJobsOfOwnCriteriaStillCompareToTheSecond)
{
    // "Mails of the same size and date" is not a whole-day job.
    TempTree tree;
    const QDate day(2021, 6, 15);
    const QString a = tree.file(QStringLiteral("a.eml"), "same bytes");
    const QString b = tree.file(QStringLiteral("b.eml"), "same bytes");
    const QString c = tree.file(QStringLiteral("c.eml"), "same bytes");
    setModified(a, QDateTime(day, QTime(9, 0), Qt::LocalTime));
    setModified(b, QDateTime(day, QTime(9, 0), Qt::LocalTime));
    // All three files have the same 10 bytes, so size cannot keep this one out. It shares the day
    // with the other two but is six hours later, which a whole-day comparison would accept.
    setModified(c, QDateTime(day, QTime(15, 0), Qt::LocalTime));
    const test::whole::Outcome out = runJob(79, tree);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(out.groups.size(), 1);
    EXPECT_EQ(out.groups.first(), (QStringList{"a.eml", "b.eml"}));
}

TEST(ShippedJobs, PhotosTakenOnTheSameDayAreGroupedWhateverTheHour)
{
    TempTree tree;
    writeDateTaken(jpegWith(tree, QStringLiteral("dawn.jpg"), Qt::red), "2019:03:02 06:10:00");
    writeDateTaken(jpegWith(tree, QStringLiteral("dusk.jpg"), Qt::blue), "2019:03:02 19:45:30");
    // Only 10 h 24 min 30 s after dusk, while dawn and dusk are 13 h 35 min 30 s apart. The
    // calendar day decides, not nearness in time. All three files were written just now, so their
    // file dates could not tell them apart.
    writeDateTaken(jpegWith(tree, QStringLiteral("later.jpg"), Qt::green), "2019:03:03 06:10:00");
    const test::whole::Outcome out = runJob(15, tree);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(out.groups.size(), 1);
    EXPECT_EQ(out.groups.first(), (QStringList{"dawn.jpg", "dusk.jpg"}));

    // A person's own "same date taken" keeps comparing to the second.
    const test::whole::Outcome exact = test::whole::runSearch(
        {tree.path()}, {{"isDateTaken", true}, {"dateTakenStruct", QVariantMap{{"isSame", true}}}}, tree.path());
    ASSERT_TRUE(exact.finished);
    // The three times differ, so with isSame alone no two photos match, although dawn and dusk
    // share their day.
    EXPECT_TRUE(exact.groups.isEmpty());
}

// Each decoy shares one trait with a real link: program.desktop has the extension of a link file
// but another Type, and notes.txt has the header text but another extension.
TEST(ShippedJobs, TheLinksJobFindsSymbolicLinksAndLinkFiles)
{
    TempTree tree;
    const QString target = tree.file(QStringLiteral("target.txt"), "the target");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(tree.at("symlink")).constData()), 0);
    tree.file(QStringLiteral("link.desktop"),
              "[Desktop Entry]\nType=Link\nName=target\nURL=file://" + QFile::encodeName(target) + "\n");
    tree.file(QStringLiteral("program.desktop"), "[Desktop Entry]\nType=Application\nName=p\nExec=true\n");
    tree.file(QStringLiteral("notes.txt"), "[Desktop Entry] is only text here\n");
    const test::whole::Outcome out = runJob(107, tree);
    ASSERT_TRUE(out.finished);
    // Compares the complete list, so the target of the links and both decoys must be absent.
    EXPECT_EQ(out.found, (QStringList{"link.desktop", "symlink"}));
}

namespace {

// A small tree with something for every job that searches files: each job's
// row names what it must find there and what it must leave alone.
class JobsTree {
public:
    JobsTree()
    {
        // Read once, so the ages stay consistent if midnight passes during the setup. Ages count
        // back from today because some jobs ask for recently changed files, which fixed dates
        // would stop matching in time.
        const QDate today = QDate::currentDate();
        auto at = [&](int daysAgo, int hour) { return QDateTime(today.addDays(-daysAgo), QTime(hour, 0), Qt::LocalTime); };
        // QFile::copy() neither creates folders nor overwrites an existing file, so the folder is
        // made first and each target name must be new.
        auto copy = [&](const QString& from, const QString& to) {
            tree.folder(QFileInfo(to).path());
            EXPECT_TRUE(QFile::copy(tree.at(from), tree.at(to)));
        };
        // Images.
        imageWith(tree, "img/sunset.jpg", Qt::red);
        copy("img/sunset.jpg", "img/copy/sunset.jpg");
        setModified(tree.at("img/sunset.jpg"), at(3, 10));
        // Same day as the original, six hours later, so the same-day job 9 must pair them. Three
        // days of age also makes them recent enough for jobs 5 and 103.
        setModified(tree.at("img/copy/sunset.jpg"), at(3, 16));
        // Shares the base name with sunset.jpg but not the format or size: job 7 must find it,
        // while jobs 6 and 10 must not.
        imageWith(tree, "img/sunset.png", Qt::green, {8, 6}, "PNG");
        imageWith(tree, "img/beach.png", Qt::blue, {16, 12}, "PNG");
        copy("img/beach.png", "img/beach copy.png");
        setModified(tree.at("img/sunset.png"), at(100, 12));
        setModified(tree.at("img/beach.png"), at(120, 8));
        // One day apart from its original, so this pair is equal in size and content but not in
        // day. Job 8 finds it and job 9 must not.
        setModified(tree.at("img/beach copy.png"), at(121, 8));
        tree.file("img/raw/shot.dng", QByteArray("II*\0raw picture\n").repeated(23));
        copy("img/raw/shot.dng", "img/raw/shot2.dng");
        setModified(tree.at("img/raw/shot.dng"), at(130, 8));
        setModified(tree.at("img/raw/shot2.dng"), at(131, 8));
        tree.file("img/notes.txt", "notes about the pictures\n");
        // Photos with their EXIF data; p3 is a copy of p1.
        for (const auto& [name, colour, taken] : {std::tuple{"photo/p1.jpg", Qt::cyan, "2019:03:02 06:10:00"},
                                                  std::tuple{"photo/p2.jpg", Qt::magenta, "2019:03:02 19:45:30"}}) {
            // 10 by 7 pixels is used by no other picture in the tree. The two colours give p1 and
            // p2 different content.
            const QString path = imageWith(tree, name, colour, {10, 7});
            // The capture is written as taken = taken because a structured binding cannot be
            // captured by its plain name before C++20.
            writeExif(path, [taken = taken](Exiv2::ExifData& d) {
                d["Exif.Photo.DateTimeOriginal"] = taken;
                d["Exif.Image.Make"] = "Maker";
                d["Exif.Image.Model"] = "Cam A";
                d["Exif.GPSInfo.GPSLatitudeRef"] = "N";
                // Degrees, minutes and seconds as fractions: 10/1 0/1 0/1 is 10 degrees north. The
                // photos share place and camera, so only the time and the content set p2 apart.
                d["Exif.GPSInfo.GPSLatitude"] = "10/1 0/1 0/1";
                d["Exif.GPSInfo.GPSLongitudeRef"] = "E";
                d["Exif.GPSInfo.GPSLongitude"] = "20/1 0/1 0/1";
            });
        }
        // Must follow the writing of the EXIF data, or the copy would have neither date, camera
        // nor place.
        copy("photo/p1.jpg", "photo/p3.jpg");
        // Songs: two copies of one, another with the same title and artist
        // but another album and length, two copies of a lossless file.
        using namespace test::songbytes;
        // Only the album varies; title, artist, year and genre are the same for each song.
        auto tags = [](const char* album) {
            return textFrame(3, "TIT2", "Blue") + textFrame(3, "TPE1", "Ann") + textFrame(3, "TALB", album)
                + textFrame(3, "TYER", "2001") + textFrame(3, "TCON", "Jazz");
        };
        tree.file("music/song.mp3", id3v2(3, tags("Sky")) + silentMpeg(40));
        copy("music/song.mp3", "music/backup/song.mp3");
        setModified(tree.at("music/song.mp3"), at(2, 9));
        setModified(tree.at("music/backup/song.mp3"), at(2, 18));
        // "Sea" and "Sky" are equally long, so the difference in size comes from the sound data.
        // Jobs 53 and 54 must find this song by its title and artist, while jobs 49 and 50 must
        // leave it out for its album or its length.
        tree.file("music/other.mp3", id3v2(3, tags("Sea")) + silentMpeg(400));
        setModified(tree.at("music/other.mp3"), at(90, 9));
        // The length is passed explicitly because the header contains zero bytes, at which a plain
        // C string would end. The file has 16 + 700 = 716 bytes.
        tree.file("music/track.wav", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + QByteArray(700, '\1'));
        copy("music/track.wav", "music/track copy.wav");
        setModified(tree.at("music/track.wav"), at(60, 9));
        // A different day from the original, so job 48 must not pair the two although their
        // content is equal.
        setModified(tree.at("music/track copy.wav"), at(61, 9));
        // Applications.
        tree.file("apps/setup.deb", QByteArray("!<arch>\ndebian-binary\n").repeated(11));
        copy("apps/setup.deb", "apps/old/setup.deb");
        // Shares the base name with setup.deb but has 60 bytes against 242. Job 71 finds it by
        // name in any format, and job 72 must not find it by size.
        tree.file("apps/setup.rpm", QByteArray("rpm package\n").repeated(5));
        tree.file("apps/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
        copy("apps/tool.desktop", "apps/tool copy.desktop");
        // Documents, movies, archives.
        tree.file("docs/report.pdf", QByteArray("%PDF-1.4 report\n").repeated(13));
        copy("docs/report.pdf", "docs/old/report.pdf");
        tree.file("docs/letter.odt", QByteArray("letter\n").repeated(3));
        tree.file("movies/clip.mp4", QByteArray("\0\0\0\x18" "ftypmp42 movie", 18).repeated(17));
        copy("movies/clip.mp4", "movies/old/clip.mp4");
        tree.file("movies/clip.mkv", QByteArray("matroska\n").repeated(4));
        tree.file("arch/pack.zip", QByteArray("PK\x03\x04 zipped\n", 13).repeated(19));
        copy("arch/pack.zip", "arch/old/pack.zip");
        tree.file("arch/pack.7z", QByteArray("7z archive\n").repeated(6));
        // Miscellaneous.
        tree.folder("misc/empty");
        tree.file("misc/zero.txt");
        tree.file("misc/.hidden.txt", "hidden\n");
        // The content is written first, since mode 0 then takes away all access. The owner may
        // still change the mode, which the destructor relies on.
        tree.file("misc/locked.txt", "nobody may read this\n");
        ::chmod(QFile::encodeName(tree.at("misc/locked.txt")).constData(), 0);
        // Resizing sets the length to 600,000,000 bytes without writing them, so on file systems
        // with sparse files it takes hardly any disk space.
        QFile big(tree.file("misc/big.bin"));
        EXPECT_TRUE(big.open(QIODevice::ReadWrite) && big.resize(600LL * 1000 * 1000));
        // A relative target is resolved from the folder of the link, so it leads from misc to
        // img/notes.txt, which exists.
        EXPECT_EQ(::symlink("../img/notes.txt", QFile::encodeName(tree.at("misc/link")).constData()), 0);
        tree.file("misc/link.desktop",
                  "[Desktop Entry]\nType=Link\nName=notes\nURL=file://" + QFile::encodeName(tree.at("img/notes.txt"))
                      + "\n");
    }
    // The body of a destructor runs before the members are destroyed, so the tree still exists
    // when the mode is restored.
    ~JobsTree() { ::chmod(QFile::encodeName(tree.at("misc/locked.txt")).constData(), 0644); }

    TempTree tree;
};

// The two lists need not cover the whole tree: a file named in neither may be found or not without
// any effect on the test.
struct JobFinds {
    int tag;
    QStringList mustFind;
    QStringList mustNotFind;
};

// The lists up to kFinds must stay above it: objects in one source file are initialised from top
// to bottom, and the table is built by copying from them.
const QStringList kSunsetJpgs{"img/sunset.jpg", "img/copy/sunset.jpg"};
const QStringList kBeaches{"img/beach.png", "img/beach copy.png"};
const QStringList kRaws{"img/raw/shot.dng", "img/raw/shot2.dng"};
// Equal to the second, since p3 is a copy of p1. The photo p2 has only the day in common with
// them, so it appears in kPhotos but not here.
const QStringList kSameDate{"photo/p1.jpg", "photo/p3.jpg"};
const QStringList kPhotos{"photo/p1.jpg", "photo/p2.jpg", "photo/p3.jpg"};
const QStringList kSongs{"music/song.mp3", "music/backup/song.mp3"};
const QStringList kWavs{"music/track.wav", "music/track copy.wav"};
const QStringList kDebs{"apps/setup.deb", "apps/old/setup.deb"};
const QStringList kLaunchers{"apps/tool.desktop", "apps/tool copy.desktop"};
const QStringList kReports{"docs/report.pdf", "docs/old/report.pdf"};
const QStringList kClips{"movies/clip.mp4", "movies/old/clip.mp4"};
const QStringList kPacks{"arch/pack.zip", "arch/old/pack.zip"};

// Lets a table row add a single path to a shared list. The list is taken by value, so the constant
// stays as it is: kSunsetJpgs + "img/sunset.png" is a new list of three paths.
QStringList operator+(QStringList a, const char* b)
{
    a << QString::fromLatin1(b);
    return a;
}

// The jobs that search the user's files (those of the libraries search their
// library, which a test machine does not have; their criteria are checked
// above).
const JobFinds kFinds[] = {
    {1, kSunsetJpgs + kBeaches + kRaws, {"img/sunset.png", "img/notes.txt"}},
    {2, kSunsetJpgs, kBeaches + kRaws},
    {3, kSunsetJpgs, kBeaches},
    {4, kRaws, kSunsetJpgs},
    {5, kSunsetJpgs, kBeaches + kRaws},
    {6, kSunsetJpgs, {"img/sunset.png"}},
    {7, kSunsetJpgs + "img/sunset.png", kBeaches},
    {8, kSunsetJpgs + kBeaches, {"img/notes.txt"}},
    {9, kSunsetJpgs, kBeaches + kRaws},
    {10, kSunsetJpgs, {"img/sunset.png"}},
    {11, kSameDate, {"photo/p2.jpg"}},
    {12, kSameDate, {"photo/p2.jpg"}},
    {13, kSameDate, {"photo/p2.jpg"}},
    {14, kSameDate, {"photo/p2.jpg"}},
    {15, kPhotos, kSunsetJpgs},
    {16, kPhotos, {"img/notes.txt"}},
    {17, kPhotos, kSunsetJpgs},
    {18, kPhotos, kSunsetJpgs},
    {39, kSongs + kWavs, {"music/other.mp3"}},
    {40, kSongs, kWavs},
    {41, kSongs, kWavs},
    {42, kWavs, kSongs},
    {43, kSongs, {"music/other.mp3"}},
    {44, kSongs, {"music/other.mp3"}},
    {45, kSongs, {"music/other.mp3"}},
    {46, kSongs + kWavs, {"music/other.mp3"}},
    {47, kSongs, kWavs},
    {48, kSongs, kWavs + "music/other.mp3"},
    {49, kSongs, {"music/other.mp3"}},
    {50, kSongs, {"music/other.mp3"}},
    {51, kSongs, {"music/other.mp3"}},
    {52, kSongs, {"music/other.mp3"}},
    {53, kSongs + "music/other.mp3", kWavs},
    {54, kSongs + "music/other.mp3", kWavs},
    {55, kSongs, {"music/other.mp3"}},
    {56, kSongs, {"music/other.mp3"}},
    {67, kDebs, kLaunchers},
    {68, kDebs, kLaunchers},
    {69, kLaunchers, kDebs},
    {70, kDebs, {"apps/setup.rpm"}},
    {71, kDebs + "apps/setup.rpm", kLaunchers},
    {72, kDebs, {"apps/setup.rpm"}},
    {73, kReports, kClips},
    {75, kClips, kReports},
    {76, kPacks, kClips},
    {77, kReports + kClips + kPacks + kSunsetJpgs + kSongs, {"music/other.mp3", "img/notes.txt"}},
    {78, kReports, {"docs/letter.odt"}},
    {80, kClips + "movies/clip.mkv", kReports},
    {81, kPacks + "arch/pack.7z", kClips},
    {82, kReports + kDebs + kSunsetJpgs, {"music/other.mp3", "img/notes.txt"}},
    {100, {"misc/empty"}, {"misc", "img/notes.txt"}},
    {101, {"misc/zero.txt"}, {"img/notes.txt"}},
    {102, {"misc/big.bin"}, kSunsetJpgs},
    {103, kSunsetJpgs + kSongs, kBeaches + kRaws},
    {104, {"misc/.hidden.txt"}, {"img/notes.txt"}},
    {105, {"arch/pack.zip"}, {"img/notes.txt"}},
    {107, {"misc/link", "misc/link.desktop"}, kLaunchers},
    {108, {"misc/locked.txt"}, {"img/notes.txt"}},
};

} // namespace

// All jobs search the same tree, which is built once, so a search that altered a file would
// disturb the jobs after it.
TEST(ShippedJobs, EachJobFindsWhatItsTitlePromisesInASmallTree)
{
    JobsTree t;
    for (const JobFinds& f : kFinds) {
        SCOPED_TRACE(QStringLiteral("job %1 \"%2\"")
                         .arg(f.tag)
                         .arg(StringTable::localized(QStringLiteral("Job_%1").arg(f.tag), "JobNames"))
                         .toStdString());
        const test::whole::Outcome out = runJob(f.tag, t.tree);
        // A search that does not finish ends the test, while a wrong file below is only recorded,
        // so one run can show the mistakes of many jobs.
        ASSERT_TRUE(out.finished);
        // Looks at the flat list of found files and not at the groups. Job 1 must find the JPEG,
        // PNG and DNG pairs, but how they are grouped is not tested here.
        for (const QString& p : f.mustFind)
            EXPECT_TRUE(out.found.contains(p)) << p.toStdString() << " not in " << out.found.join(", ").toStdString();
        for (const QString& p : f.mustNotFind)
            EXPECT_FALSE(out.found.contains(p)) << p.toStdString() << " found";
    }
}
