/*
 * Builds small Aperture libraries on disk and checks what the readers and the search controller
 * make of them. A test usually calls writeLibrary first, which lays down the version, the image
 * list and the preferences that lead to the library, and then adds a database, volume records or
 * image files. It then asks the shared QBApertureSupport object directly, or runs
 * processApertureLocation inside a CollectingController and looks at the items gathered. Files
 * must be on disk before the reader is asked, and a test may rewrite them midway to see the answer
 * change. The preferences file is shared state outside the fixture's own members, so TearDown
 * removes it after each fixture test.
 */
#include "LibraryGatheringSupport.h"
#include "TestSupport.h"

#include "engine/QBApertureSupport.h"
#include "engine/QBSQLite.h"
#include "engine/QBZTSearchController.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace ferrow;
using namespace ferrow::test::libraries;

namespace {

// The pointers are borrowed, so the strings behind them must live until makeDatabase returns.
// Literals do so by themselves; built strings need an owner in the test.
struct MasterRow {
    const char* uuid;
    const char* projectUuid;
    const char* imagePath;
    // Null is stored as SQL NULL and stands for a master with no volume recorded.
    const char* fileVolumeUuid;
};
struct VersionRow {
    const char* uuid;
    // Tests may write this in another case than the master's uuid, since the reader is expected to
    // match the two regardless of case.
    const char* masterUuid;
    // A master is listed through its version 1; one that has just a version 2 is expected to be
    // left out.
    int versionNumber;
};

// A library database with the tables and columns Aperture's has.
void makeDatabase(const QString& path, const std::vector<MasterRow>& masters, const std::vector<VersionRow>& versions)
{
    // SQLite creates a missing database file but not missing folders, so the Database folder has
    // to exist before the open.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3* db = nullptr;
    // The fatal assertions return from the function they stand in, which is why this helper must
    // stay void.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // One exec call runs both statements. The inserts below leave modelId out, and as an integer
    // primary key SQLite then fills it itself, counting up in the order of the rows given.
    ASSERT_EQ(sqlite3_exec(db,
                           "create table RKMaster (modelId integer primary key, uuid varchar, projectUuid varchar,"
                           " imagePath varchar, fileVolumeUuid varchar);"
                           "create table RKVersion (modelId integer primary key, uuid varchar, masterUuid varchar,"
                           " versionNumber integer);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // One transaction around all inserts; otherwise each row would be committed to disk on its
    // own, which is slow for the test that writes 6000 of them.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into RKMaster (uuid, projectUuid, imagePath, fileVolumeUuid) values (?,?,?,?)", -1,
                       &st, nullptr);
    // One prepared statement serves every row: bind, step, reset, then bind again.
    for (const MasterRow& m : masters) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the row's string need not outlive
        // the call.
        sqlite3_bind_text(st, 1, m.uuid, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, m.projectUuid, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, m.imagePath, -1, SQLITE_TRANSIENT);
        // Bindings survive sqlite3_reset, so the null must be bound explicitly. With the parameter
        // left alone, a row without a volume that follows one with "VOL" would be stored with
        // "VOL" too.
        if (m.fileVolumeUuid)
            sqlite3_bind_text(st, 4, m.fileVolumeUuid, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, 4);
        // An insert yields no rows, so success is SQLITE_DONE at the first step.
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(st);
    }
    // This must come before st is reused for the second insert, or the first statement would leak
    // and keep sqlite3_close from closing the database.
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "insert into RKVersion (uuid, masterUuid, versionNumber) values (?,?,?)", -1, &st, nullptr);
    for (const VersionRow& v : versions) {
        sqlite3_bind_text(st, 1, v.uuid, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, v.masterUuid, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, v.versionNumber);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Until this commit the rows are not visible to the reader, which opens the file through a
    // connection of its own.
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Holds one temporary library per test. SetUp creates just its folder, so a test decides itself
// which files exist, and a missing one can be part of what it checks.
class ApertureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = tree.folder(QStringLiteral("Pictures/Aperture Library.aplibrary"));
        xmlPath = library + QStringLiteral("/ApertureData.xml");
    }
    // The path comes from the code under test and not from the temporary tree, so it has to be
    // cleared by hand. The test that expects no location without preferences relies on this;
    // removing a file that does not exist does no harm.
    void TearDown() override { QFile::remove(QBApertureSupport::preferencesPath()); }

    // The map is the whole content of the file: a key that an earlier call wrote and this one
    // leaves out is gone.
    void writePreferences(const QVariantMap& prefs)
    {
        QDir().mkpath(QFileInfo(QBApertureSupport::preferencesPath()).path());
        ASSERT_TRUE(plist::writeFile(QBApertureSupport::preferencesPath(), prefs));
    }
    // The image list maps a track id to that item's properties. Since this also rewrites the
    // preferences, a test that wants other preferences must call writePreferences afterwards.
    void writeLibrary(const QString& version, const QVariantMap& imageList = {})
    {
        ASSERT_TRUE(plist::writeFile(library + QStringLiteral("/Info.plist"),
                                     QVariantMap{{QStringLiteral("CFBundleShortVersionString"), version}}));
        // The album list is present but empty, so what the tests find comes from the image list
        // alone.
        ASSERT_TRUE(plist::writeFile(xmlPath, QVariantMap{{QStringLiteral("Master Image List"), imageList},
                                                          {QStringLiteral("List of Albums"), QVariantList{}}}));
        writePreferences({{QStringLiteral("LibraryPath"), library}, {QStringLiteral("XMLDataFilePath"), xmlPath}});
    }

    // Owns the temporary folder in which the library and the image files are made.
    test::TempTree tree;
    QString library;
    // The file by which a library is named to the reader. The version, the Masters folder and the
    // database are all found from its place in the library.
    QString xmlPath;
};

// The dots go and the remaining digits are read as one number; a result of two digits is
// multiplied by ten. So "3.1" gives 31 and then 310, which sorts between 303 and 312, while "3"
// stays 3. Text that is no number gives 0.
TEST(ApertureVersion, DotsRemovedTwoDigitsGetAZero)
{
    const struct {
        const char* text;
        int version;
    } cases[] = {{"3.1.2", 312}, {"3.1", 310}, {"3.0.3", 303}, {"2.1.4", 214}, {"3", 3}, {"", 0}, {"beta", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(QBApertureSupport::versionFromString(QString::fromLatin1(c.text)), c.version) << c.text;
}

// The call without a path goes through the preferences and must agree with the one given the path.
// Once Info.plist is gone the answer drops to 0, so an earlier version is not remembered.
TEST_F(ApertureTest, VersionIsReadFromTheLibraryInfo)
{
    writeLibrary(QStringLiteral("3.1.2"));
    EXPECT_EQ(QBApertureSupport::sharedControl().apertureVersionWithPath(xmlPath), 312);
    EXPECT_EQ(QBApertureSupport::sharedControl().apertureVersionWithPath(), 312);
    QFile::remove(library + QStringLiteral("/Info.plist"));
    EXPECT_EQ(QBApertureSupport::sharedControl().apertureVersionWithPath(xmlPath), 0);
}

// A null and an empty QString compare equal and are both isEmpty(), so the reader has to tell them
// apart by isNull(). If it did not, a caller holding an empty path would silently get the user's
// default library.
TEST_F(ApertureTest, ANullPathReadsTheDefaultLibraryAndAnEmptyOneNothing)
{
    writeLibrary(QStringLiteral("3.1"), {{QStringLiteral("11"), QVariantMap{{QStringLiteral("MediaType"), QStringLiteral("Image")},
                                                                          {QStringLiteral("ImagePath"), QStringLiteral("/a.jpg")}}}});
    const QBApertureSupport& reader = QBApertureSupport::sharedControl();
    struct Case {
        const char* what;
        QString path;
        qsizetype items;
        int version;
    };
    // The list holds one image, so an item count of 1 with version 310 means the library was read,
    // and 0 with 0 means nothing was.
    const std::vector<Case> cases{
        {"null: the default library", QString(), 1, 310},
        {"empty: none", QStringLiteral(""), 0, 0},
        {"the library's own file", xmlPath, 1, 310},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(reader.apertureDataWithPath(k.path).size(), k.items) << k.what;
        EXPECT_EQ(reader.apertureVersionWithPath(k.path), k.version) << k.what;
    }
}

TEST_F(ApertureTest, DataFileFoundThroughTheLibraryWhenTheRecordedOneIsGone)
{
    QBApertureSupport& a = QBApertureSupport::sharedControl();
    EXPECT_EQ(a.sourceApertureLocationPath(), QString());   // no preferences

    writeLibrary(QStringLiteral("3.1"));
    // The recorded XML path leads nowhere, so the file has to be found as ApertureData.xml inside
    // LibraryPath.
    writePreferences({{QStringLiteral("LibraryPath"), library},
                      {QStringLiteral("XMLDataFilePath"), tree.at(QStringLiteral("gone.xml"))}});
    EXPECT_EQ(a.sourceApertureLocationPath(), xmlPath);

    // With the recorded file and the one in the library both gone, no location is left to give.
    QFile::remove(xmlPath);
    EXPECT_EQ(a.sourceApertureLocationPath(), QString());
    writePreferences({{QStringLiteral("LibraryPath"), QString()}});
    EXPECT_EQ(a.sourceApertureLocationPath(), QString());
    EXPECT_EQ(a.apertureMasterFolderPath(), QString());
    // The comparison with QString() above also passes for a null string. The difference matters
    // because a null path means the default library to the reading methods, so a failed lookup
    // must come back empty but not null.
    EXPECT_FALSE(a.apertureMasterFolderPath().isNull());

    // "~" stands for the home folder.
    const QString rel = QDir(paths::home()).relativeFilePath(library);
    // When the test folder is not below the home folder, rel climbs with ".." parts; the expected
    // result is still the plain library path.
    writePreferences({{QStringLiteral("LibraryPath"), QStringLiteral("~/") + rel}});
    // The Masters folder is made before it is asked for, while the Database folder is not, so the
    // two calls show both outcomes for the same library.
    QDir().mkpath(library + QStringLiteral("/Masters"));
    EXPECT_EQ(a.apertureMasterFolderPath(), library + QStringLiteral("/Masters"));
    EXPECT_EQ(a.apertureDatabasePath(), QString());   // no Database folder
}

TEST_F(ApertureTest, ImageListKeepsImagesAndMoviesOnly)
{
    writeLibrary(QStringLiteral("3.1"),
                 {{QStringLiteral("11"), QVariantMap{{QStringLiteral("MediaType"), QStringLiteral("Image")},
                                                     {QStringLiteral("ImagePath"), QStringLiteral("/a.jpg")}}},
                  {QStringLiteral("12"), QVariantMap{{QStringLiteral("MediaType"), QStringLiteral("Movie")},
                                                     {QStringLiteral("ImagePath"), QStringLiteral("/b.mov")}}},
                  {QStringLiteral("13"), QVariantMap{{QStringLiteral("MediaType"), QStringLiteral("Audio")},
                                                     {QStringLiteral("ImagePath"), QStringLiteral("/c.aif")}}}});
    // Three items go in and the audio one is dropped. Each remaining map also carries its key in
    // the image list as trackId.
    QVariantList items = QBApertureSupport::sharedControl().apertureDataWithPath();
    ASSERT_EQ(items.size(), 2);
    QStringList seen;
    for (const QVariant& v : items)
        seen << v.toMap().value(QStringLiteral("trackId")).toString() + QLatin1Char('=')
                    + v.toMap().value(QStringLiteral("ImagePath")).toString();
    // Sorted first, so that the test does not depend on the order in which the reader returns the
    // items.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("11=/a.jpg"), QStringLiteral("12=/b.mov")}));
    // A file that is not a property list gives nothing.
    test::TempTree other;
    // The text breaks off inside the dictionary, so there is no complete list to read from.
    EXPECT_TRUE(QBApertureSupport::sharedControl()
                    .apertureDataWithPath(other.file(QStringLiteral("x.xml"), "<plist><dict><key>"))
                    .isEmpty());
}

TEST_F(ApertureTest, MastersAreListedWithTheirFirstVersionWhateverTheCase)
{
    writeLibrary(QStringLiteral("3.1"));
    // The uuids differ in case in both directions, MASTER-A with master-a and master-b with
    // MASTER-B. Version 2 of the first master is inserted before version 1, so taking whichever
    // row comes first would give the wrong uuid.
    makeDatabase(library + QStringLiteral("/Database/Library.apdb"),
                 {{"MASTER-A", "P1", "2009/a.jpg", "VOL"},
                  {"master-b", "P1", "2009/b.jpg", nullptr},
                  {"master-c", "P2", "2009/with|bar.jpg", "VOL"},
                  {"master-d", "P2", "2009/d.jpg", "VOL"}},
                 {{"version-a2", "master-a", 2},
                  {"version-a1", "master-a", 1},
                  {"version-b1", "MASTER-B", 1},
                  {"version-c1", "master-c", 1},
                  {"version-d2", "master-d", 2}});
    const QVariantList records = QBApertureSupport::sharedControl().arrayDataFromSQLDatabase();
    // Four masters give three records, in the order in which they were inserted; the checks below
    // index into that order.
    ASSERT_EQ(records.size(), 3);
    const QVariantMap a = records[0].toMap();
    // The record's uuid is the version's, while the other fields come from the master.
    EXPECT_EQ(a.value(QStringLiteral("uuid")).toString(), QStringLiteral("version-a1"));
    EXPECT_EQ(a.value(QStringLiteral("projectUuid")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(a.value(QStringLiteral("imagePath")).toString(), QStringLiteral("2009/a.jpg"));
    EXPECT_EQ(a.value(QStringLiteral("fileVolumeUuid")).toString(), QStringLiteral("VOL"));
    EXPECT_EQ(records[1].toMap().value(QStringLiteral("uuid")).toString(), QStringLiteral("version-b1"));
    // SQL NULL arrives as an empty string.
    EXPECT_EQ(records[1].toMap().value(QStringLiteral("fileVolumeUuid")).toString(), QString());
    // A path holding "|" keeps its row; the master with only a second
    // version is not listed.
    EXPECT_EQ(records[2].toMap().value(QStringLiteral("imagePath")).toString(), QStringLiteral("2009/with|bar.jpg"));
}

TEST(QBSQLiteTest, ReadOnlyAndBoundValues)
{
    test::TempTree tree;
    const QString db = tree.at(QStringLiteral("t.apdb"));
    // The path looks like SQL: pasted into the statement text, its quote would end the literal and
    // the rest would be parsed as a statement.
    makeDatabase(db, {{"m1", "p", "it's \"quoted\"; drop table RKMaster; --", "v"}}, {});
    const QBSQLite& sql = QBSQLite::sharedControl();
    // Names the keys of the returned maps, one for each selected column and in the same order.
    const QString fields = QStringLiteral("uuid, imagePath");
    // A value with quotes is only ever a bound value.
    QVariantList rows = sql.dataFromSQLDatabase(db, QStringLiteral("select uuid, imagePath from RKMaster where imagePath = ?"),
                                                fields, {QStringLiteral("it's \"quoted\"; drop table RKMaster; --")});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("uuid")).toString(), QStringLiteral("m1"));

    // The database is opened read-only.
    QString error;
    // The delete has to fail with an error, and the select after it shows that the row is still
    // there.
    rows = sql.dataFromSQLDatabase(db, QStringLiteral("delete from RKMaster"), QString(), {}, &error);
    EXPECT_FALSE(error.isEmpty());
    rows = sql.dataFromSQLDatabase(db, QStringLiteral("select uuid from RKMaster"), QStringLiteral("uuid"));
    EXPECT_EQ(rows.size(), 1);

    // Missing file, bad statement, field count that does not fit.
    EXPECT_TRUE(sql.dataFromSQLDatabase(tree.at(QStringLiteral("none.apdb")), QStringLiteral("select 1"),
                                        QStringLiteral("x"), {}, &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(sql.dataFromSQLDatabase(db, QStringLiteral("select nonsense from"), QStringLiteral("x"), {}, &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // Two columns against one name: no rows at all, instead of maps with a value missing or under
    // a wrong key.
    EXPECT_TRUE(sql.dataFromSQLDatabase(db, QStringLiteral("select uuid, imagePath from RKMaster"),
                                        QStringLiteral("uuid"), {}, &error)
                    .isEmpty());
    // A file that is no database.
    const QString junk = tree.file(QStringLiteral("junk.apdb"), QByteArray(4096, 'x'));
    // SQLite opens a file without reading it, so content that is no database shows up when the
    // statement is prepared or run, not at the open.
    EXPECT_TRUE(sql.dataFromSQLDatabase(junk, QStringLiteral("select uuid from RKMaster"), QStringLiteral("uuid"), {},
                                        &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ApertureTest, VolumeRecordsGiveMountPointsOrTheRecordedName)
{
    writeLibrary(QStringLiteral("3.1"));
    const QString volumes = library + QStringLiteral("/Database/Volumes");
    QDir().mkpath(volumes);
    // No mounted disk has this uuid, so the answer is built from the recorded name: "/Volumes/"
    // followed by "NoSuchDisk Ferrow".
    ASSERT_TRUE(plist::writeFile(volumes + QStringLiteral("/V1.apvolume"),
                                 QVariantMap{{QStringLiteral("diskUuid"), QStringLiteral("00000000-DEAD-BEEF-0000-000000000000")},
                                             {QStringLiteral("volumeName"), QStringLiteral("NoSuchDisk Ferrow")}}));
    // The name holds slashes; put after "/Volumes/" it would point somewhere else, so the expected
    // answer is empty.
    ASSERT_TRUE(plist::writeFile(volumes + QStringLiteral("/V2.apvolume"),
                                 QVariantMap{{QStringLiteral("diskUuid"), QStringLiteral("garbage")},
                                             {QStringLiteral("volumeName"), QStringLiteral("../../etc")}}));
    QBApertureSupport& a = QBApertureSupport::sharedControl();
    EXPECT_EQ(a.volumeNameWithVolumeUUID(QStringLiteral("V1")), QStringLiteral("/Volumes/NoSuchDisk Ferrow"));
    EXPECT_EQ(a.volumeNameWithVolumeUUID(QStringLiteral("V2")), QString());
    EXPECT_EQ(a.volumeNameWithVolumeUUID(QStringLiteral("V3")), QString());
    // Joined to the Volumes folder, this would lead back to V1.apvolume, which exists. The empty
    // result shows that a uuid with path parts is turned down and not merely missing.
    EXPECT_EQ(a.volumeNameWithVolumeUUID(QStringLiteral("../Volumes/V1")), QString());
}

// ---- Gathering ------------------------------------------------------------

TEST_F(ApertureTest, MastersOfChosenProjectsGetTheirProjectLabel)
{
    writeLibrary(QStringLiteral("3.1"));
    const QString masters = tree.folder(QStringLiteral("Pictures/Aperture Library.aplibrary/Masters"));
    tree.file(QStringLiteral("Pictures/Aperture Library.aplibrary/Masters/2009/a.jpg"), "A");
    tree.file(QStringLiteral("Pictures/Aperture Library.aplibrary/Masters/2009/b.jpg"), "BB");
    tree.file(QStringLiteral("Pictures/Aperture Library.aplibrary/Masters/2009/c.jpg"), "CCC");
    tree.file(QStringLiteral("Pictures/Aperture Library.aplibrary/Masters/2009/d.jpg"), "DDDD");
    // This file really exists two levels above Masters, exactly where the path of m-e leads. Its
    // absence from the result is therefore not due to a missing file.
    tree.file(QStringLiteral("Pictures/secret.jpg"), "S");
    // Of six masters three remain. P3 is not among the chosen projects, missing.jpg does not exist
    // and m-e leaves the Masters folder. The remaining a.jpg belongs to P1, b.jpg and d.jpg to P2.
    makeDatabase(library + QStringLiteral("/Database/Library.apdb"),
                 {{"m-a", "P1", "2009/a.jpg", "VOL"},
                  {"m-b", "P2", "2009/b.jpg", "VOL"},
                  {"m-c", "P3", "2009/c.jpg", nullptr},
                  {"m-d", "P2", "2009/missing.jpg", nullptr},
                  {"m-e", "P1", "../../secret.jpg", nullptr},
                  {"m-f", "P2", "2009/d.jpg", nullptr}},
                 {{"v-a", "M-A", 1}, {"v-b", "m-b", 1}, {"v-c", "m-c", 1}, {"v-d", "m-d", 1}, {"v-e", "m-e", 1},
                  {"v-f", "m-f", 1}});
    ASSERT_FALSE(masters.isEmpty());

    // The position in this list counts: an item's label is the starting label plus the index of
    // its project, here 4 + 0 for P1 and 4 + 1 for P2.
    const QVariantList projects{QVariantMap{{QStringLiteral("projectUuid"), QStringLiteral("P1")}},
                                QVariantMap{{QStringLiteral("projectUuid"), QStringLiteral("P2")}}};
    CollectingController c;
    c.run([&](QBZTSearchController& s) {
        // The version has to be set before the call, as processApertureLocation is not given one
        // and the layout to read depends on it.
        s.apertureVersion = 310;
        // The arguments after the path are the first label, whether masters are wanted, whether
        // all projects are, the chosen projects and their key lists.
        s.processApertureLocation(xmlPath, 4, true, false, projects, {});
    });
    const auto items = c.items();
    ASSERT_EQ(c.names(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("d.jpg")}));
    for (const GatheredItem& g : items) {
        EXPECT_TRUE(g.isAperture);
        if (g.name == QLatin1String("a.jpg")) {
            EXPECT_EQ(g.label, 4);
            // The id is that of the version, reached although its row spells the master "M-A".
            EXPECT_EQ(g.itemID.toString(), QStringLiteral("v-a"));
        } else {
            EXPECT_EQ(g.label, 5) << g.name.toStdString();
        }
    }

    // All projects: every master that exists, label + 0.
    CollectingController all;
    all.run([&](QBZTSearchController& s) {
        s.apertureVersion = 310;
        // Without a choice of projects c.jpg from P3 appears as well, but the missing file and the
        // one outside Masters still do not.
        s.processApertureLocation(xmlPath, 2, true, true, {}, {});
    });
    EXPECT_EQ(all.names(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                                        QStringLiteral("d.jpg")}));
    for (const GatheredItem& g : all.items())
        EXPECT_EQ(g.label, 2);
}

TEST_F(ApertureTest, ReferencedMastersAreFoundOnTheirVolume)
{
    // A master kept outside the library, on the volume that holds the test
    // folder, recorded relative to that volume's mount point.
    const QString outside = tree.file(QStringLiteral("External/Shoot/ref.jpg"), "R");
    const auto volume = QBVolumeUtilities::sharedControl().volumeForPath(outside);
    // The record below can lead to the file by volume name alone. The test therefore needs a name
    // that is not empty, holds no slash and leads back to this same mount point, which fails when
    // two volumes share a name.
    if (!volume || volume->name.isEmpty() || volume->name.contains(QLatin1Char('/'))
        || QBVolumeUtilities::sharedControl().mountPathForVolumeName(volume->name) != volume->mountPoint)
        GTEST_SKIP() << "no volume with a usable name holds the test folder";
    // With a mount point of "/", a file at /tmp/t/ref.jpg would be recorded as tmp/t/ref.jpg.
    const QString rel = QDir(volume->mountPoint).relativeFilePath(outside);
    writeLibrary(QStringLiteral("3.1"));
    QDir().mkpath(library + QStringLiteral("/Database/Volumes"));
    // The uuid matches no disk, which forces the lookup by volume name.
    ASSERT_TRUE(plist::writeFile(library + QStringLiteral("/Database/Volumes/EXT.apvolume"),
                                 QVariantMap{{QStringLiteral("diskUuid"), QStringLiteral("not-a-mounted-uuid")},
                                             {QStringLiteral("volumeName"), volume->name}}));
    // Keeps the bytes alive while the row points at them; the result of toUtf8() used directly in
    // the row would be gone before makeDatabase reads it.
    const QByteArray relUtf8 = rel.toUtf8();
    makeDatabase(library + QStringLiteral("/Database/Library.apdb"),
                 {{"m-r", "P", relUtf8.constData(), "EXT"}, {"m-g", "P", "Gone/none.jpg", "EXT"}},
                 {{"v-r", "m-r", 1}, {"v-g", "m-g", 1}});
    // Both masters name the EXT volume, but Gone/none.jpg does not exist there and is dropped
    // without stopping the gathering.
    CollectingController c;
    c.run([&](QBZTSearchController& s) {
        s.apertureVersion = 310;
        s.processApertureLocation(xmlPath, -1, true, true, {}, {});
    });
    ASSERT_EQ(c.names(), QStringList{QStringLiteral("ref.jpg")});
    EXPECT_EQ(c.items()[0].path, outside);
    EXPECT_EQ(c.items()[0].itemID.toString(), QStringLiteral("v-r"));
}

TEST_F(ApertureTest, VersionsFoundThroughKeyListsAndOneImageLibraryIsGathered)
{
    // The folder names matter here: Day1 and Kitchen are the keys searched for below, while
    // three.jpg lies under neither.
    const QString p1 = tree.file(QStringLiteral("Lib/Trip/Day1/one.jpg"), "1");
    const QString p2 = tree.file(QStringLiteral("Lib/Home/Kitchen/two.jpg"), "2");
    const QString p3 = tree.file(QStringLiteral("Lib/Other/x/three.jpg"), "3");
    auto image = [](const QString& path) {
        return QVariantMap{{QStringLiteral("MediaType"), QStringLiteral("Image")}, {QStringLiteral("ImagePath"), path}};
    };
    writeLibrary(QStringLiteral("3.1"), {{QStringLiteral("1"), image(p1)},
                                         {QStringLiteral("2"), image(p2)},
                                         {QStringLiteral("3"), image(p3)},
                                         {QStringLiteral("4"), image(p1)}});   // a second version of one
    // The projects carry no uuid or path, so the key lists alone decide. Both lists run in
    // parallel: keys[1] belongs to projects[1], and an item matching it gets label 0 + 1.
    const QVariantList projects{QVariantMap{}, QVariantMap{}};
    const QVariantList keys{QStringList{QStringLiteral("Day1")}, QStringList{QStringLiteral("Kitchen")}};
    CollectingController c;
    c.run([&](QBZTSearchController& s) {
        s.apertureVersion = 310;
        s.processApertureLocation(xmlPath, 0, false, false, projects, keys);
    });
    // The file reached through two items is one item.
    ASSERT_EQ(c.names(), (QStringList{QStringLiteral("one.jpg"), QStringLiteral("two.jpg")}));
    for (const GatheredItem& g : c.items())
        EXPECT_EQ(g.label, g.name == QLatin1String("one.jpg") ? 0 : 1);

    // A library of a single image still gives that image.
    writeLibrary(QStringLiteral("3.1"), {{QStringLiteral("9"), image(p3)}});
    CollectingController single;
    single.run([&](QBZTSearchController& s) {
        s.apertureVersion = 310;
        s.processApertureLocation(xmlPath, -1, false, true, {}, {});
    });
    ASSERT_EQ(single.names(), QStringList{QStringLiteral("three.jpg")});
    // For versions the id is the key in the image list, not a uuid from the database.
    EXPECT_EQ(single.items()[0].itemID.toString(), QStringLiteral("9"));
}

TEST_F(ApertureTest, AFileOfBothTheIPhotoAndTheApertureLibraryIsOneItem)
{
    const QString shared = tree.file(QStringLiteral("Photos/shared.jpg"), "s");
    const QString onlyIPhoto = tree.file(QStringLiteral("Photos/iphoto.jpg"), "i");
    const QString onlyAperture = tree.file(QStringLiteral("Photos/aperture.jpg"), "a");
    const QString albumData = tree.at(QStringLiteral("iPhoto Library/AlbumData.xml"));
    QDir().mkpath(QFileInfo(albumData).path());
    // The iPhoto entries are written without a MediaType, unlike the Aperture ones below.
    ASSERT_TRUE(plist::writeFile(
        albumData, QVariantMap{{QStringLiteral("Master Image List"),
                                QVariantMap{{QStringLiteral("1"), QVariantMap{{QStringLiteral("ImagePath"), shared}}},
                                            {QStringLiteral("2"), QVariantMap{{QStringLiteral("ImagePath"), onlyIPhoto}}}}},
                               {QStringLiteral("List of Albums"), QVariantList{}}}));
    auto image = [](const QString& path) {
        return QVariantMap{{QStringLiteral("MediaType"), QStringLiteral("Image")}, {QStringLiteral("ImagePath"), path}};
    };
    writeLibrary(QStringLiteral("3.1"), {{QStringLiteral("7"), image(shared)}, {QStringLiteral("8"), image(onlyAperture)}});
    CollectingController c;
    c.run([&](QBZTSearchController& s) {
        // The order of the two calls decides the outcome: the library processed first keeps the
        // shared file, and the second one must recognise it and not add it again.
        s.processiPhotoLocation(albumData, 0, {});
        s.apertureVersion = 310;
        s.processApertureLocation(xmlPath, 1, false, true, {}, {});
    }, {{QStringLiteral("isName"), true},
        {QStringLiteral("nameStruct"), QVariantMap{{QStringLiteral("whichItem"), 3}, {QStringLiteral("string"), QStringLiteral(".jpg")}}}});
    // Two entries in each library make four, but the shared path counts once, so three items
    // remain.
    EXPECT_EQ(c.names(), (QStringList{QStringLiteral("aperture.jpg"), QStringLiteral("iphoto.jpg"),
                                      QStringLiteral("shared.jpg")}));
    for (const GatheredItem& g : c.items()) {
        // The shared file was met first in the iPhoto library.
        if (g.name == QLatin1String("shared.jpg"))
            EXPECT_FALSE(g.isAperture);
    }
}

TEST_F(ApertureTest, OldLibraryMastersComeFromTheImageFolderOnce)
{
    // Before version 3: Project/Image/Version/thumb.jpg with an .apfile and
    // .apversion records in the image folder.
    const QString image = tree.folder(QStringLiteral("Lib/Holiday.approject/IMG_1.apimage"));
    tree.file(QStringLiteral("Lib/Holiday.approject/IMG_1.apimage/IMG_1.JPG"), "master");
    // Names the master file in the image folder; the image list itself knows just the previews in
    // the version folders.
    ASSERT_TRUE(plist::writeFile(image + QStringLiteral("/Info.apfile"),
                                 QVariantMap{{QStringLiteral("name"), QStringLiteral("IMG_1.JPG")}}));
    // The gathered master takes its id from this record.
    ASSERT_TRUE(plist::writeFile(image + QStringLiteral("/Version-1.apversion"),
                                 QVariantMap{{QStringLiteral("uuid"), QStringLiteral("VERSION-UUID")}}));
    const QString v1 = tree.file(QStringLiteral("Lib/Holiday.approject/IMG_1.apimage/Version-1/preview.jpg"), "p1");
    const QString v2 = tree.file(QStringLiteral("Lib/Holiday.approject/IMG_1.apimage/Version-2/preview.jpg"), "p2");
    // Both previews belong to the same image folder, so two entries of the list lead to one
    // master.
    auto item = [](const QString& path) {
        return QVariantMap{{QStringLiteral("MediaType"), QStringLiteral("Image")}, {QStringLiteral("ImagePath"), path}};
    };
    writeLibrary(QStringLiteral("2.1.4"), {{QStringLiteral("1"), item(v1)}, {QStringLiteral("2"), item(v2)}});
    // The second path differs from the folder Holiday.approject in case only. It stands at index
    // 1, so the label becomes 3 + 1.
    const QVariantList projects{QVariantMap{{QStringLiteral("path"), QStringLiteral("/Other.approject")}},
                                QVariantMap{{QStringLiteral("path"), QStringLiteral("/holiday.APPROJECT")}}};
    CollectingController c;
    c.run([&](QBZTSearchController& s) {
        // 214 is what "2.1.4" turns into; being below 300, it selects the old folder layout, and
        // no database is written for this test.
        s.apertureVersion = 214;
        s.processApertureLocation(xmlPath, 3, true, false, projects, {});
    });
    ASSERT_EQ(c.names(), QStringList{QStringLiteral("IMG_1.JPG")});
    EXPECT_EQ(c.items()[0].itemID.toString(), QStringLiteral("VERSION-UUID"));
    EXPECT_EQ(c.items()[0].label, 4);   // the second chosen project, found without regard to case
}

// Uses a controller directly, without a library: the question about offline items is asked while a
// stored alias is being resolved.
TEST_F(ApertureTest, OfflineMasterAsksOncePerLibrary)
{
    QBZTSearchController c;
    int asked = 0;
    // Returning true means carry on. The count shows that the controller remembers the answer
    // instead of asking again for the next master.
    c.askToContinueHandler = [&](const QVariantMap& q) {
        EXPECT_EQ(q.value(QStringLiteral("string")).toString(), QStringLiteral("Aperture_items_Offline"));
        ++asked;
        return true;
    };
    FileRef gone;
    gone.path = QStringLiteral("/media/FerrowNoSuchDisk/Masters/a.jpg");
    // The alias data starts after 121 leading bytes. Their content is not looked at: zeros here
    // and 'x' further down work alike.
    const QByteArray alias = QByteArray(121, '\0') + gone.toAliasData();
    OSErr err = kNoErr;
    // Carrying on does not make the file appear: the result is null and the error says that the
    // volume was not found.
    EXPECT_TRUE(c.fsRefFromData(alias, &err).isNull());
    EXPECT_EQ(err, kNsvErr);
    EXPECT_TRUE(c.fsRefFromData(alias, &err).isNull());
    EXPECT_EQ(asked, 1);

    // A present file resolves; a record too short is refused.
    test::TempTree t;
    const FileRef here = FileRef::fromPath(t.file(QStringLiteral("m.jpg"), "m"));
    EXPECT_EQ(c.fsRefFromData(QByteArray(121, 'x') + here.toAliasData(), &err).path, here.path);
    EXPECT_EQ(err, kNoErr);
    // 100 bytes end before the alias data could begin, so this has to fail with an error.
    EXPECT_TRUE(c.fsRefFromData(QByteArray(100, 'x'), &err).isNull());
    EXPECT_NE(err, kNoErr);
}

TEST(ApertureProjects, ProjectMatching)
{
    const QVariantList projects{QVariantMap{{QStringLiteral("projectUuid"), QStringLiteral("A")}},
                                QVariantMap{{QStringLiteral("projectUuid"), QStringLiteral("B")}}};
    // Starts at a value that is no index, so a match has to write the position itself: "B" is
    // second in the list, hence 1.
    int i = -1;
    EXPECT_TRUE(QBZTSearchController::isProjectUuid(QStringLiteral("B"), &i, projects));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(QBZTSearchController::isProjectUuid(QStringLiteral("C"), &i, projects));
    // A master without a project must not match any chosen one.
    EXPECT_FALSE(QBZTSearchController::isProjectUuid(QString(), &i, projects));

    QBZTSearchController c;
    QVariantMap cache;
    EXPECT_EQ(c.volumeNameWithVolumeUuid(QString(), cache), QString());
    // The cache maps a volume uuid to what is known of it: a name when the volume was found, or
    // just alreadyChecked when a lookup gave nothing. Both answer without a further lookup.
    cache.insert(QStringLiteral("X"), QVariantMap{{QStringLiteral("name"), QStringLiteral("/mnt/x")}});
    cache.insert(QStringLiteral("Y"), QVariantMap{{QStringLiteral("alreadyChecked"), true}});
    EXPECT_EQ(c.volumeNameWithVolumeUuid(QStringLiteral("X"), cache), QStringLiteral("/mnt/x"));
    EXPECT_EQ(c.volumeNameWithVolumeUuid(QStringLiteral("Y"), cache), QString());
    // Z is not in the cache yet. The failed lookup is recorded there, so the next master on the
    // same volume does not repeat it.
    EXPECT_EQ(c.volumeNameWithVolumeUuid(QStringLiteral("Z"), cache), QString());
    EXPECT_TRUE(cache.value(QStringLiteral("Z")).toMap().value(QStringLiteral("alreadyChecked")).toBool());
}

} // namespace

// Losing rows silently would look like a smaller library, so a damaged database has to count as
// unreadable.
TEST_F(ApertureTest, ADamagedDatabaseIsNotReadAsFewerMasters)
{
    writeLibrary(QStringLiteral("3.1"));
    const QString db = library + QStringLiteral("/Database/Library.apdb");
    std::vector<QByteArray> text;
    // Two strings for each of the 3000 masters. With the space reserved, the vector never moves
    // its elements while the rows hold pointers into their data.
    text.reserve(6000);
    std::vector<MasterRow> masters;
    std::vector<VersionRow> versions;
    for (int i = 0; i < 3000; ++i) {
        text.push_back(QByteArray("master-") + QByteArray::number(i));
        text.push_back(QByteArray("2009/picture-") + QByteArray::number(i) + ".jpg");
        // The uuid was pushed before the path, so it is the last but one element.
        masters.push_back({text[text.size() - 2].constData(), "P1", text.back().constData(), "VOL"});
    }
    // Each version reuses its master's uuid as its own and has number 1, so every master is
    // expected to be listed.
    for (int i = 0; i < 3000; ++i)
        versions.push_back({masters[i].uuid, masters[i].uuid, 1});
    makeDatabase(db, masters, versions);
    // The intact file must give all 3000, or the empty result below would prove nothing about the
    // damage.
    ASSERT_EQ(QBApertureSupport::sharedControl().arrayDataFromSQLDatabase().size(), 3000);

    // The last page cut short: its rows are lost without an error from the
    // statements; no masters at all rather than some of them.
    QFile f(db);
    // With pages of 4096 bytes, taking off 4000 leaves 96 bytes of the last one, so the file no
    // longer ends on a page boundary, while the header and the tables' first pages stay readable.
    ASSERT_TRUE(f.resize(f.size() - 4000));
    EXPECT_TRUE(QBApertureSupport::sharedControl().arrayDataFromSQLDatabase().isEmpty());
}
