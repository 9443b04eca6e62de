// Criteria whose value comes from outside the search (a typed name, a stored
// type list or creator, a saved date) tried by whole searches over real
// files.
#include "SearchStandIns.h"
#include "WholeSearch.h"
#include "TestSupport.h"

#include "engine/CriteriaReading.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchCriteria.h"
#include "engine/SearchKeys.h"
#include "foundation/QBDateUtilities.h"
#include "platform/FinderInfo.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

// Takes exactly four characters and the closing null, so a code of another length does not
// compile. The first character becomes the highest byte: "JPEG" is 0x4A504547. The casts through
// quint8 keep a negative char from spreading its sign over the other bytes.
constexpr quint32 fourCC(const char (&s)[5])
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

QVariantMap crit(const QString& flag, const QString& structKey, const QVariantMap& sub)
{
    return {{flag, true}, {structKey, sub}};
}

// Files only: the kind criterion "is not a folder" added.
QVariantMap filesOnly(QVariantMap criteria)
{
    // A test by exclusion, such as "does not contain", could also be met by the folders that hold
    // the files. Insert replaces a kind criterion that the caller has already set.
    criteria.insert("isKind", true);
    criteria.insert("kindStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 3}});
    return criteria;
}

void setModified(const QString& path, const QDateTime& when)
{
    // The first element is the access time and the second the modification time; both are set to
    // the same whole second. A failed assertion here leaves only this helper, so the calling test
    // goes on.
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(when.toSecsSinceEpoch());
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// Each test first lays out its files under "loc" and then searches. Every call of found or groups
// runs a new search over the files as they are at that moment, so one test can try many criteria
// on one tree.
class CriteriaOnFiles : public ::testing::Test {
protected:
    // Runs a whole search of the folder "loc" with the real walk; answers the
    // paths found, relative to "loc", sorted.
    QStringList found(const QVariantMap& criteria)
    {
        const test::whole::Outcome o = test::whole::runSearch({tree.at("loc")}, criteria, tree.at("loc"));
        // An ASSERT cannot be used in a function that returns a value, so an unfinished search is
        // recorded as a failure and its paths are still returned.
        EXPECT_TRUE(o.finished);
        return o.found;
    }

    // Group number -> members, for a duplicate search.
    QList<QStringList> groups(const QVariantMap& criteria)
    {
        const test::whole::Outcome o = test::whole::runSearch({tree.at("loc")}, criteria, tree.at("loc"));
        EXPECT_TRUE(o.finished);
        const QDir loc(tree.at("loc"));
        // The members are named by their path relative to "loc", as in found, so expected lists
        // can be written the same way for both.
        return test::whole::allGroups(o.items, [&](const FoundItemStandIn& f) { return loc.relativeFilePath(f.path); });
    }

    test::TempTree tree;
};

} // namespace

// ---- Names in either Unicode form -------------------------------------------

TEST_F(CriteriaOnFiles, NameTestsFindAccentedNamesWrittenInEitherForm)
{
    const QString cafe = QStringLiteral("caf\u00e9");               // é as one character
    const QString nfc = cafe.normalized(QString::NormalizationForm_C);
    const QString nfd = cafe.normalized(QString::NormalizationForm_D);  // e and a combining accent
    // Guards the test itself: if the two forms were equal, the cases below would try one spelling
    // twice and prove nothing.
    ASSERT_NE(nfc, nfd);
    // Each form gets its own folder, because a file system that treats both spellings as one name
    // would keep a single file if they shared a folder.
    tree.file("loc/nfc/" + nfc + ".txt", "one");
    tree.file("loc/nfd/" + nfd + ".txt", "two");
    tree.file("loc/plain/cafe.txt", "three");
    tree.file("loc/upper/" + QStringLiteral("CAF\u00c9").normalized(QString::NormalizationForm_D) + "-menu.txt", "4");
    const QStringList both{"nfc/" + nfc + ".txt", "nfd/" + nfd + ".txt"};

    // The name in "upper" differs from the typed text in case and, for nfc, also in form, yet
    // operator 1 must find it. The full stop in the text of operator 2 rules that file out, since
    // its name goes on with a hyphen. The unaccented cafe.txt is in no expected list: the forms
    // are unified, but the accent still counts.
    const struct {
        int op;
        QString text;
        QStringList expected;
    } cases[] = {
        {1, nfc, both + QStringList{"upper/" + QStringLiteral("CAF\u00c9").normalized(QString::NormalizationForm_D)
                                    + "-menu.txt"}},
        {1, nfd, both + QStringList{"upper/" + QStringLiteral("CAF\u00c9").normalized(QString::NormalizationForm_D)
                                    + "-menu.txt"}},
        {2, nfc + ".", both},
        {3, nfd + ".txt", both},
        {4, nfd + ".txt", both},
        {4, nfc + ".txt", both},
    };
    for (const auto& tc : cases) {
        // The cases are const and found answers sorted paths, so a copy is sorted before the two
        // are compared.
        QStringList expected = tc.expected;
        expected.sort();
        EXPECT_EQ(found(crit("isName", "nameStruct", {{"whichItem", tc.op}, {"string", tc.text}})), expected)
            << "operator " << tc.op << " text " << tc.text.toStdString();
    }
    // Does not contain, and is not: neither form of café is left.
    EXPECT_EQ(found(filesOnly(crit("isName", "nameStruct", {{"whichItem", 6}, {"string", nfc}}))),
              QStringList{"plain/cafe.txt"});

    // Compared for duplicates, the two forms are one name.
    const QList<QStringList> same = groups(crit("isName", "nameStruct", {{"isSame", true}}));
    // One group with two members is expected. The key isSame, in place of an operator and a text,
    // makes the names be compared with each other, and neither cafe.txt nor the upper-case menu
    // file has a partner.
    EXPECT_EQ(same, QList<QStringList>{both});
}

// ---- Type lists and creators from a stored set ------------------------------

TEST_F(CriteriaOnFiles, MalformedTypeAndCreatorPiecesNeverMatchUntypedFiles)
{
    const QString jpeg = tree.file("loc/a.jpg", "jpeg bytes");
    const QString tiff = tree.file("loc/b.tif", "tiff bytes");
    tree.file("loc/c.txt", "text");
    tree.file("loc/d.mp3", "song");
    // The check needs an existing file, and it must come before the first writeFinderInfo, whose
    // assertion would otherwise report a limit of the file system as a failure.
    if (!supportsUserAttributes(jpeg))
        GTEST_SKIP() << "the file system of the temporary folder keeps no extended attributes, so no file can "
                        "carry a type or creator code";
    FinderInfo a;
    a.setFileType(fourCC("JPEG"));
    a.setFileCreator(fourCC("8BIM"));
    ASSERT_EQ(writeFinderInfo(jpeg, a), kNoErr);
    // Only the type is set here. With a type but no creator, b.tif separates the two criteria: it
    // is excluded by "type is not" but found by "creator is not '8BIM'".
    FinderInfo b;
    b.setFileType(fourCC("TIFF"));
    ASSERT_EQ(writeFinderInfo(tiff, b), kNoErr);

    const QStringList typed{"a.jpg", "b.tif"}, untyped{"c.txt", "d.mp3"};
    // One malformed piece makes the whole criterion find nothing, for "is" and "is not" alike:
    // 'JPEG',TIFF does not even find a.jpg. A piece counts with its quotes, so 'JPG' has five
    // characters and is malformed, while the empty code '' is valid and finds the files without a
    // type. Blanks around a piece and a trailing comma do no harm.
    const struct {
        const char* criterion;
        QVariantMap dict;
        QStringList expected;
    } cases[] = {
        {"type is, no blanks", crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPEG','TIFF'"}}), typed},
        {"type is, a blank after the comma", crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPEG', 'TIFF'"}}),
         typed},
        {"type is, a trailing comma", crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPEG','TIFF',"}}), typed},
        {"type is not, a blank after the comma",
         crit("isType", "typeStruct", {{"whichItem", 2}, {"string", "'JPEG', 'TIFF'"}}), untyped},
        {"type is the empty code: untyped files", crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "''"}}),
         untyped},
        {"type is, a bare code among quoted ones",
         crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPEG',TIFF"}}), {}},
        {"type is not, a bare code", crit("isType", "typeStruct", {{"whichItem", 2}, {"string", "JPEG"}}), {}},
        {"type is, a five-character piece", crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPG'"}}), {}},
        {"creator is", crit("isCreator", "creatorStruct", {{"whichItem", 1}, {"string", "'8BIM'"}}), {"a.jpg"}},
        {"creator is, blanks around it", crit("isCreator", "creatorStruct", {{"whichItem", 1}, {"string", " '8BIM' "}}),
         {"a.jpg"}},
        {"creator is not", crit("isCreator", "creatorStruct", {{"whichItem", 2}, {"string", "'8BIM'"}}),
         {"b.tif", "c.txt", "d.mp3"}},
        {"creator is, without quotes", crit("isCreator", "creatorStruct", {{"whichItem", 1}, {"string", "8BIM"}}), {}},
        {"creator is not, without quotes", crit("isCreator", "creatorStruct", {{"whichItem", 2}, {"string", "8BIM"}}),
         {}},
        {"creator is, no text", crit("isCreator", "creatorStruct", {{"whichItem", 1}}), {}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(found(tc.dict), tc.expected) << tc.criterion;
}

// Reads the criteria without any search, to show what the file tests cannot: which pieces were
// kept, which were rejected and under what name the criterion is reported.
TEST(CriteriaReading, MalformedTypeAndCreatorTextsAreNamedAsInvalid)
{
    const QBZTSearchCriteria blanks(crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPEG', 'TIFF'"}}));
    EXPECT_EQ(blanks.types(), (std::vector<quint32>{fourCC("JPEG"), fourCC("TIFF")}));
    EXPECT_FALSE(blanks.isTypeInvalid());

    // The well-formed pieces are kept even though the criterion is invalid, so a filled types list
    // does not mean that the text was good; isTypeInvalid has to be asked as well. The blank
    // inside 'GIF ' belongs to the code, unlike a blank between pieces.
    const QBZTSearchCriteria bare(crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPEG',TIFF,'GIF '"}}));
    EXPECT_EQ(bare.types(), (std::vector<quint32>{fourCC("JPEG"), fourCC("GIF ")}));
    EXPECT_EQ(bare.malformedTypes(), QStringList{"TIFF"});
    EXPECT_TRUE(bare.isTypeInvalid());
    EXPECT_EQ(bare.invalidCriteria(), QStringList{"file type"});

    const QBZTSearchCriteria creator(crit("isCreator", "creatorStruct", {{"whichItem", 1}, {"string", "8BIM"}}));
    EXPECT_TRUE(creator.isCreatorInvalid());
    // The creator stays 0 after a rejected text. The number alone does not tell why, which is what
    // the invalid flag is for.
    EXPECT_EQ(creator.creator(), 0u);
    const QBZTSearchCriteria quoted(crit("isCreator", "creatorStruct", {{"whichItem", 1}, {"string", "'8BIM'"}}));
    EXPECT_FALSE(quoted.isCreatorInvalid());
    EXPECT_EQ(quoted.creator(), fourCC("8BIM"));

    // The built-in lists are whole.
    const QBZTSearchCriteria images(crit("isType", "typeStruct", {{"whichItem", 1}, {"string", "Images"}}));
    // "Images" has no quotes either, but it is taken as the name of a built-in list and not as a
    // bare code like TIFF above. The count has to be changed together with that list.
    EXPECT_EQ(images.typesCount(), 30);
    EXPECT_TRUE(images.invalidCriteria().isEmpty());
}

// ---- Today and yesterday -------------------------------------------------------

TEST_F(CriteriaOnFiles, TodayAndYesterdayAreTheDaysOfTheSearch)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Noon leaves hours to midnight on both sides, so a clock change of an hour cannot move the
    // file into another day.
    const QDateTime yesterdayNoon(now.date().addDays(-1), QTime(12, 0));
    tree.file("loc/now.txt", "n");
    setModified(tree.file("loc/yesterday.txt", "y"), yesterdayNoon);
    setModified(tree.file("loc/old.txt", "o"), QDateTime(QDate(2020, 1, 2), QTime(12, 0)));
    // Written in the short format of the default locale, the form in which the criterion reads its
    // stored text back; the last case below depends on it.
    const QString oldText = QLocale().toString(QDate(2020, 1, 2), QLocale::ShortFormat);

    // Operators 5 and 6 take their day from the clock, so an old, absent or unreadable text must
    // change nothing. Operator 1 uses the text. It is the control case: it proves that oldText is
    // a readable date, without which the cases that ignore it would show little.
    const struct {
        const char* what;
        QVariantMap sub;
        QStringList expected;
    } cases[] = {
        {"today saved with an old date text", {{"whichItem", 5}, {"date", oldText}}, {"now.txt"}},
        {"today saved without a text", {{"whichItem", 5}}, {"now.txt"}},
        {"today saved with a text that is no date", {{"whichItem", 5}, {"date", "someday"}}, {"now.txt"}},
        {"yesterday saved with an old date text", {{"whichItem", 6}, {"date", oldText}}, {"yesterday.txt"}},
        {"yesterday saved without a text", {{"whichItem", 6}}, {"yesterday.txt"}},
        {"is: the stored day", {{"whichItem", 1}, {"date", oldText}}, {"old.txt"}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(found(filesOnly(crit("isModified", "modifiedStruct", tc.sub))), tc.expected) << tc.what;

    // Every file here was created today, whatever its modification date.
    EXPECT_EQ(found(filesOnly(crit("isCreated", "createdStruct", {{"whichItem", 5}, {"date", oldText}}))),
              (QStringList{"now.txt", "old.txt", "yesterday.txt"}));
}

// Checks the same rule on the values read from the criteria, for the modified, created and taken
// dates, since each has its own structure and accessors.
TEST(CriteriaReading, TodayAndYesterdayIgnoreTheStoredTextForEveryDate)
{
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    const qint64 today = dates.convertDateOfCurrFile(QBDateUtilities::classicSecondsFromUnix(::time(nullptr)));
    // Counts back one calendar day and takes its midnight. Subtracting 86400 seconds would miss
    // that midnight after a day of 23 or 25 hours.
    const qint64 yesterday =
        *QBDateUtilities::classicSecondsFromDate(QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
    // The argument is the number of days back. Both values are settled here first, so a failure
    // further down points to the reading of the criteria and not to the day arithmetic.
    ASSERT_EQ(criteriaRelativeDay(0), today);
    ASSERT_EQ(criteriaRelativeDay(1), yesterday);

    const QString oldText = QLocale().toString(QDate(2020, 1, 2), QLocale::ShortFormat);
    const QVariantMap todayOld{{"whichItem", 5}, {"date", oldText}};
    const QVariantMap yesterdayEmpty{{"whichItem", 6}};
    const QBZTSearchCriteria m(crit("isModified", "modifiedStruct", todayOld));
    EXPECT_EQ(m.modSecs(), today);
    const QBZTSearchCriteria c(crit("isCreated", "createdStruct", yesterdayEmpty));
    EXPECT_EQ(c.createdSecs(), yesterday);
    // With operator 6 a missing date text is no error, so the criterion must not be flagged as
    // invalid.
    EXPECT_FALSE(c.isCreatedDateInvalid());
    const QBZTSearchCriteria t(crit("isDateTaken", "dateTakenStruct", todayOld));
    // The taken date also carries a flag for each relative day, so the flag and the seconds are
    // both checked and have to agree.
    EXPECT_TRUE(t.isDateTakenToday());
    EXPECT_EQ(t.takenSecs(), today);
    const QBZTSearchCriteria ty(crit("isDateTaken", "dateTakenStruct", yesterdayEmpty));
    EXPECT_TRUE(ty.isDateTakenYesterday());
    EXPECT_EQ(ty.takenSecs(), yesterday);
    EXPECT_TRUE(ty.invalidCriteria().isEmpty());
}
