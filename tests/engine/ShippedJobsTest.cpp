// The ready-made jobs shipped with the program compare what their titles
// promise, and those whose criteria are easy to misread find the right files
// in a small tree.
#include "SearchStandIns.h"
#include "TestSupport.h"
#include "WholeSearch.h"

#include "engine/QBZTSearchCriteria.h"
#include "foundation/DateMacro.h"
#include "guided/QBZTBasicJobsView.h"
#include "platform/StringTable.h"

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace ferrow;
using ferrow::test::TempTree;

namespace {

QVariantMap shippedCriteria(int tag)
{
    QBZTBasicJobsView::setJobsResourcePath(QString());
    const std::optional<QVariantMap> job = QBZTBasicJobsView::selectedJobWithTag(tag);
    if (!job)
        return {};
    return DateMacro::searchAndPerformMacro(*job).value(QStringLiteral("Criteria")).toMap();
}

// What a job compares, in words: one word per criterion that is on.
QSet<QString> comparedBy(const QBZTSearchCriteria& c)
{
    QSet<QString> w;
    const auto add = [&w](bool on, const char* word) {
        if (on)
            w.insert(QString::fromLatin1(word));
    };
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
    add(c.isTotalSize() && c.isSizeGreater(), "larger");
    add(c.isInvisible() && !c.isTempFolder(), "hidden");
    add(c.isCompressedFile(), "compressed");
    add(c.isTempFolder(), "temporary-folder");
    add(c.isKindAlias() && c.isKindIs(), "link");
    add(c.isPNoAccess(), "no-access");
    return w;
}

struct JobPromise {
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

TEST(ShippedJobs, EachJobComparesWhatItsTitlePromises)
{
    QSet<int> seen;
    for (const JobPromise& p : kPromises) {
        SCOPED_TRACE(QStringLiteral("job %1 \"%2\"")
                         .arg(p.tag)
                         .arg(StringTable::localized(QStringLiteral("Job_%1").arg(p.tag), "JobNames"))
                         .toStdString());
        seen.insert(p.tag);
        const QVariantMap criteria = shippedCriteria(p.tag);
        ASSERT_FALSE(criteria.isEmpty());
        const QBZTSearchCriteria read(criteria);
        QStringList expected = QString::fromLatin1(p.compares).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList actual = comparedBy(read).values();
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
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
    const time_t t = time_t(local.toSecsSinceEpoch());
    const struct utimbuf times {t, t};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

void writeDateTaken(const QString& path, const char* text)
{
    std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    image->readMetadata();
    Exiv2::ExifData data = image->exifData();
    data["Exif.Photo.DateTimeOriginal"] = text;
    image->setExifData(data);
    image->writeMetadata();
}

QString jpegWith(TempTree& tree, const QString& name, Qt::GlobalColor colour)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = tree.at(name);
    EXPECT_TRUE(img.save(path, "JPEG"));
    return path;
}

test::whole::Outcome runJob(int tag, const TempTree& tree)
{
    return test::whole::runSearch({tree.path()}, shippedCriteria(tag), tree.path());
}

} // namespace

TEST(ShippedJobs, SameDayJobsGroupFilesChangedAtAnyHourOfOneDay)
{
    const QDate day(2021, 6, 15);
    const struct {
        int tag;
        const char* extension;
    } jobs[] = {{9, "jpg"}, {27, "jpg"}, {37, "jpg"}, {48, "mp3"}};
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.tag);
        TempTree tree;
        const QString ext = QString::fromLatin1(job.extension);
        const QString morning = tree.file(QStringLiteral("morning.") + ext, "one");
        const QString afternoon = tree.file(QStringLiteral("afternoon.") + ext, "two, longer");
        const QString nextDay = tree.file(QStringLiteral("next day.") + ext, "three");
        setModified(morning, QDateTime(day, QTime(9, 0), Qt::LocalTime));
        setModified(afternoon, QDateTime(day, QTime(15, 0), Qt::LocalTime));
        setModified(nextDay, QDateTime(day.addDays(1), QTime(9, 0), Qt::LocalTime));
        const test::whole::Outcome out = runJob(job.tag, tree);
        ASSERT_TRUE(out.finished);
        ASSERT_EQ(out.groups.size(), 1);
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
    writeDateTaken(jpegWith(tree, QStringLiteral("later.jpg"), Qt::green), "2019:03:03 06:10:00");
    const test::whole::Outcome out = runJob(15, tree);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(out.groups.size(), 1);
    EXPECT_EQ(out.groups.first(), (QStringList{"dawn.jpg", "dusk.jpg"}));

    // A person's own "same date taken" keeps comparing to the second.
    const test::whole::Outcome exact = test::whole::runSearch(
        {tree.path()}, {{"isDateTaken", true}, {"dateTakenStruct", QVariantMap{{"isSame", true}}}}, tree.path());
    ASSERT_TRUE(exact.finished);
    EXPECT_TRUE(exact.groups.isEmpty());
}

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
    EXPECT_EQ(out.found, (QStringList{"link.desktop", "symlink"}));
}
