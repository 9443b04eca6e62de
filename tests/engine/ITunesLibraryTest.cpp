/*
 * Checks how a search gathers songs from an iTunes library, and how the readers turn library
 * files, preferences and an iPod database into records. The gathering tests share a fixture that
 * writes song files and a library naming them, runs processiTunesLocation and keeps the queue it
 * left beside the returned controller. A test sets its alert answer, stop flag or replacement
 * library before it gathers, since the run reads them. The reader tests call the functions
 * directly, without a search, and have to undo what they change outside their own tree, such as
 * the standard library file and the chooser.
 */
#include "LibraryFixtures.h"
#include "MediaFixtures.h"

#include "engine/QBKWRFilesUtilities.h"
#include "engine/SearchKeys.h"
#include "platform/FinderInfo.h"

#include <QProcess>

#include <sys/stat.h>

using namespace ferrow;
using namespace ferrow::itunes;
using namespace ferrow::test::library;

namespace {

// The reference to an array of five accepts exactly four characters and the terminator, so a code
// of another length does not compile. The first character lands in the highest byte: "M4A " gives
// 0x4D344120. The quint8 casts keep a negative char from spreading its sign bits over the other
// bytes.
constexpr quint32 fourCC(const char (&s)[5])
{
    return quint32(quint8(s[0])) << 24 | quint32(quint8(s[1])) << 16 | quint32(quint8(s[2])) << 8 | quint8(s[3]);
}

// An invalid location leaves the key out of the record, which is how track 6 of the fixture comes
// to have none.
QVariantMap track(int id, const QVariant& location, const QString& name, const QString& type = kTrackTypeFile)
{
    QVariantMap t{{kTrackID, id}, {kName, name}, {kTrackType, type}, {kArtist, QStringLiteral("Artist")}};
    if (location.isValid())
        t.insert(kLocation, location);
    return t;
}

QVariantMap playlist(const QString& name, const QVariantList& ids)
{
    return {{QStringLiteral("Name"), name}, {QStringLiteral("child"), ids}};
}

// A library of songs in tree: "a b.mp3" (two tracks point to it), "été.mp3"
// (its name decomposed in the URL, as a Mac writes it), two tracks whose file
// is missing, a radio stream and a track without a location.
class ITunesGathering : public LibrarySearchTest {
protected:
    void SetUp() override
    {
        LibrarySearchTest::SetUp();
        spaced = tree.file(QStringLiteral("Music/a b.mp3"), "song one");
        accented = tree.file(QStringLiteral("Music/\u00e9t\u00e9.mp3"), "song two");
        // Splits each é into an e and a combining accent, so the URL spells the name with other
        // code points than the file was created with.
        const QString decomposed = accented.normalized(QString::NormalizationForm_D);
        QVariantMap tracks;
        // Tracks are stored under their id as text, so a second track with the same id would
        // replace the first.
        auto add = [&](const QVariantMap& t) { tracks.insert(t.value(kTrackID).toString(), t); };
        add(track(1, fileURL(spaced), QStringLiteral("One")));
        add(track(2, fileURL(decomposed), QStringLiteral("Two")));
        add(track(3, fileURL(tree.at(QStringLiteral("Music/gone.mp3"))), QStringLiteral("Gone")));
        add(track(4, fileURL(tree.at(QStringLiteral("Music/also gone.mp3"))), QStringLiteral("Also gone")));
        add(track(5, QStringLiteral("http://radio.example/stream"), QStringLiteral("Radio"), QStringLiteral("URL")));
        add(track(6, QVariant(), QStringLiteral("Nowhere")));
        add(track(7, fileURL(spaced), QStringLiteral("One again")));
        libraryPath = tree.at(QStringLiteral("iTunes Music Library.xml"));
        ASSERT_TRUE(plist::writeFile(libraryPath, QVariantMap{{kTracks, tracks}, {kPlaylists, QVariantList{}}}));
    }

    // Gathers the library with containers and label; the queue it left.
    std::unique_ptr<QBZTSearchController> gather(const QVariantMap& criteria, qint16 label,
                                                 const QVariantList& containers = {})
    {
        return search(criteria, [=, this](QBZTSearchController& c) {
            // The queue is taken inside the callback, before search returns, and replaces the one
            // left by an earlier gather in the same test.
            c.processiTunesLocation(libraryPath, true, label, containers);
            queue = takeQueue(c);
        });
    }
    QMap<QString, qint16> labels() const
    {
        // Two candidates with the same name would merge in this map, so their number has to be
        // checked through queue.size() or itemsToCheck.
        QMap<QString, qint16> m;
        for (const SearchItemInfo& i : queue)
            m.insert(i.originalName(), i.ferrowLabel);
        return m;
    }

    QString spaced, accented, libraryPath;
    std::vector<SearchItemInfo> queue;
};

TEST_F(ITunesGathering, EachTrackFileOnceWithItsSongFactsAndMissingOnesReportedWhenTheUserSaysYes)
{
    alerts.answer = kAlertDefaultReturn;
    auto c = gather(nameCriteria(), -1);

    // "%20" is a space, the decomposed accents find the composed name, and the
    // two tracks of "a b.mp3" make one candidate.
    EXPECT_EQ(labels(), (QMap<QString, qint16>{{"a b.mp3", -1}, {"\u00e9t\u00e9.mp3", -1}}));
    for (const SearchItemInfo& i : queue) {
        ASSERT_TRUE(i.songInfo());
        EXPECT_EQ(i.songInfo()->artist, "Artist");
        // 1 marks a track of an iTunes library; the test of setiTunesSongInfo further down expects
        // 0 for an iPod's track.
        EXPECT_EQ(i.songInfo()->isiTunesTrackID, 1);
        EXPECT_EQ(i.songInfo()->isSyncSong, 1);
        EXPECT_EQ(i.ref, FileRef::fromPath(i.ref.path()));
        EXPECT_EQ(i.dataSize, 8u);
    }
    // One question for the two missing tracks; both reported.
    EXPECT_EQ(alerts.requests.size(), 1);
    // The criteria did not ask for missing songs: the answer Yes switches that on in the criteria
    // themselves.
    EXPECT_TRUE(c->criteria()->isDeads());
    QStringList dead;
    for (const QVariant& v : c->deadItems) {
        EXPECT_TRUE(v.toMap().value(kIsiTunes).toBool());
        dead << v.toMap().value(kName).toString();
    }
    dead.sort();
    EXPECT_EQ(dead, (QStringList{"Also gone", "Gone"}));
    // The missing tracks, the stream and the track without a location do not count as items to
    // check.
    EXPECT_EQ(c->itemsToCheck, 2u);
}

TEST_F(ITunesGathering, NoToTheQuestionSkipsMissingTracksAndTheSearchGoesOn)
{
    alerts.answer = kAlertAlternateReturn;
    auto c = gather(nameCriteria(), -1);
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(c->deadItems.isEmpty());
    // No leaves reporting off and drops both tracks, but the search runs on. A No to a question
    // without the check box stops the search instead, as a later test shows.
    EXPECT_FALSE(c->criteria()->isDeads());
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_FALSE(progress.stopped);
}

TEST_F(ITunesGathering, AskedForDeadsFromTheStartNoQuestionIsPut)
{
    QVariantMap criteria = nameCriteria({{"songOptionsStruct", QVariantMap{{"isReportDeads", true}}}});
    auto c = gather(criteria, -1);
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(c->deadItems.size(), 2);
}

TEST_F(ITunesGathering, TwoChosenPlaylistsAtLabelThreeGiveLabelsThreeAndFour)
{
    // "a b" is in both: the first playlist that holds it wins.
    const QVariantList playlists{playlist("First", {1, 7}), playlist("Second", {2, 7, 3})};
    alerts.answer = kAlertAlternateReturn;
    auto c = gather(nameCriteria(), 3, playlists);
    EXPECT_EQ(labels(), (QMap<QString, qint16>{{"a b.mp3", 3}, {"\u00e9t\u00e9.mp3", 4}}));

    qint16 label = 3;
    auto tree = QBZTSearchController::idListTreeWithArray(playlists, &label);
    EXPECT_EQ(label, 5);
    qint16 found = 0;
    ASSERT_TRUE(itemId(7, tree.get(), &found));
    EXPECT_EQ(found, 3);
}

TEST(LibraryContainerTree, LabelsOfOneAndOfSeveralContainers)
{
    struct Case {
        const char* what;
        int containers;
        qint16 start, firstLabel, lastLabel, after;
    };
    // A single container takes the label as it is and leaves the variable unchanged. Several are
    // numbered upward from the start, or from 0 when the start is -1, and the variable ends one
    // past the last label: two at -1 get 0 and 1 and leave 2.
    const Case cases[] = {
        {"one playlist keeps the label", 1, 3, 3, 3, 3},
        {"two playlists at 3", 2, 3, 3, 4, 5},
        {"two playlists at -1", 2, -1, 0, 1, 2},
        {"three playlists at 0", 3, 0, 0, 2, 3},
    };
    for (const Case& k : cases) {
        QVariantList list;
        // Each container holds one id of its own, from 100 for the first to 100 + n - 1 for the
        // last, so looking up an id tells the label of its container. 99 is in none of them.
        for (int i = 0; i < k.containers; ++i)
            list << playlist(QString::number(i), {100 + i});
        qint16 label = k.start;
        auto tree = QBZTSearchController::idListTreeWithArray(list, &label);
        qint16 first = 0, last = 0;
        ASSERT_TRUE(itemId(100, tree.get(), &first)) << k.what;
        ASSERT_TRUE(itemId(100 + k.containers - 1, tree.get(), &last)) << k.what;
        EXPECT_EQ(first, k.firstLabel) << k.what;
        EXPECT_EQ(last, k.lastLabel) << k.what;
        EXPECT_EQ(label, k.after) << k.what;
        qint16 none = 0;
        EXPECT_FALSE(itemId(99, tree.get(), &none)) << k.what;
    }
    qint16 label = 4;
    // No containers make no tree, and a null tree is what the reader takes as "no filter".
    EXPECT_EQ(QBZTSearchController::idListTreeWithArray({}, &label), nullptr);
    EXPECT_EQ(label, 4);
}

TEST_F(ITunesGathering, OnlyDeadSearchCountsEveryTrackAndMakesNoCandidate)
{
    // No criterion at all, with missing songs reported.
    auto c = gather({{"songOptionsStruct", QVariantMap{{"isReportDeads", true}}}}, -1);
    ASSERT_TRUE(c->criteria()->isOnlyDead());
    EXPECT_TRUE(queue.empty());
    // Five file tracks with a location: checked; the two missing: found and dead.
    EXPECT_EQ(c->checkedFilesCount, 5u);
    EXPECT_EQ(c->itemsToCheck, 5u);
    EXPECT_EQ(c->itemsFoundCount, 2u);
    EXPECT_EQ(c->deadItems.size(), 2);
    EXPECT_EQ(progress.checked.load(), 5u);
}

TEST_F(ITunesGathering, ExcludedLibraryFillsTheTreeOfLibraryFilesOnly)
{
    QVariantMap criteria = nameCriteria();
    criteria.insert("ExcludedApps", QVariantList{QVariantMap{{"tag", 1}}});
    auto c = gather(criteria, 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(c->deadItems.isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
    // The two missing songs stay out of the tree, and "a b.mp3" is there once although two tracks
    // name it.
    EXPECT_EQ(treeNames(c->appRefsTree.get()), (QStringList{"a b.mp3", "\u00e9t\u00e9.mp3"}));
}

TEST_F(ITunesGathering, MalformedLibraryGivesAClearErrorAndNothingGathered)
{
    // The first text breaks off in the middle, the second parses but holds an array where the
    // tracks should be a dictionary, and the third has no dictionary at the top. Each has to end
    // in the same error and an empty queue.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not a property list", "<?xml version=\"1.0\"?><plist><dict><key>Tracks</key><dict><key>1"},
        {"tracks of the wrong shape",
         plist::toData(QVariantMap{{kTracks, QVariantList{QStringLiteral("1")}}}, plist::Format::Xml)},
        {"an array at the top", plist::toData(QVariantList{1, 2}, plist::Format::Xml)},
    };
    for (const auto& k : cases) {
        QFile f(libraryPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(k.bytes);
        f.close();
        // An alert left over from the previous case would satisfy the wait below at once.
        alerts.requests.clear();
        auto c = gather(nameCriteria(), -1);
        EXPECT_TRUE(queue.empty()) << k.what;
        EXPECT_TRUE(c->deadItems.isEmpty()) << k.what;
        ASSERT_TRUE(test::waitUntil([&] { return !alerts.requests.isEmpty(); })) << k.what;
        EXPECT_TRUE(alerts.requests.first().messageText.contains(libraryPath)) << k.what;
        EXPECT_TRUE(alerts.requests.first().messageText.startsWith("The iTunes library could not be read"))
            << alerts.requests.first().messageText.toStdString();
    }
}

TEST_F(ITunesGathering, StopEndsTheGathering)
{
    // Set before the search starts, so that not even the question about missing songs comes up.
    progress.stopped = true;
    auto c = gather(nameCriteria(), -1);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(ITunesSongInfo, YearNumberBecomesTextAndMissingTagsStayNull)
{
    QBZTSearchController c;
    struct Case {
        const char* what;
        QVariant year;
        QString expected;
    };
    const Case cases[] = {
        {"number", qint64(1999), "1999"},
        {"text", QStringLiteral("MCMXCIX"), "MCMXCIX"},
        {"absent", QVariant(), QString()},
    };
    for (const Case& k : cases) {
        QVariantMap t{{kTrackID, 42}, {kName, "Title"}};
        if (k.year.isValid())
            t.insert(kYear, k.year);
        SearchItemInfo info;
        c.setiTunesSongInfo(t, false, info);
        ASSERT_TRUE(info.songInfo()) << k.what;
        EXPECT_EQ(info.songInfo()->year, k.expected) << k.what;
        EXPECT_EQ(info.songInfo()->title, "Title");
        // Tested with isNull because Qt treats a null and an empty text as equal under ==, and a
        // missing tag has to stay null.
        EXPECT_TRUE(info.songInfo()->album.isNull());
        EXPECT_EQ(info.songInfo()->trackID, "42");
        EXPECT_EQ(info.songInfo()->isiTunesTrackID, 0) << "an iPod's track";
        EXPECT_EQ(info.songInfo()->isSyncSong, 1);
    }
}

// ---- The reader ------------------------------------------------------------------

TEST(ITunesReader, FileURLForms)
{
    // Escapes are decoded once, so "%25" ends as a plain "%". Dot segments are resolved after
    // decoding: "/a/%2e%2e/b.mp3" becomes "/a/../b.mp3" and then "/b.mp3". The host may be empty
    // or "localhost" in any case of letters. Another host, another scheme, a relative path or an
    // encoded NUL gives an empty path.
    const struct {
        const char* url;
        QString path;
    } cases[] = {
        {"file://localhost/Users/me/Music/iTunes/iTunes%20Music%20Library.xml",
         "/Users/me/Music/iTunes/iTunes Music Library.xml"},
        {"file:///tmp/%C3%A9t%C3%A9.mp3", "/tmp/\u00e9t\u00e9.mp3"},
        {"file://localhost/tmp/d\u00e9j\u00e0 vu.mp3", "/tmp/d\u00e9j\u00e0 vu.mp3"},
        {"FILE://LocalHost/a/b.m4a", "/a/b.m4a"},
        {"file:/a/100%25.mp3", "/a/100%.mp3"},
        {"file:///a/%2e%2e/b.mp3", "/b.mp3"},
        {"file://otherhost/a.mp3", ""},
        {"http://radio.example/stream", ""},
        {"file:relative/a.mp3", ""},
        {"file:///a/%00b.mp3", ""},
        {"", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(QBKWRFilesUtilities::pathFromFileURLString(QString::fromUtf8(k.url)), k.path) << k.url;
}

TEST(ITunesReader, LibraryPathFromIAppsPreferencesThenDefaultThenTheUser)
{
    QBKWRFilesUtilities& reader = QBKWRFilesUtilities::sharedControl();
    const QString home = paths::home();
    const QString standard = home + "/Music/iTunes/iTunes Music Library.xml";
    // The sources are tried in the order preferences, standard file, chooser, so the standard file
    // must be gone for the chooser to be reached.
    QFile::remove(standard);
    QBKWRFilesUtilities::setLibraryChooser({});
    EXPECT_EQ(reader.sourceMusicLocationPath(), "");

    // The user chooses: only the right file name counts.
    test::TempTree t;
    const QString wrong = t.file("Library.xml", "x");
    const QString right = t.file("iTunes Music Library.xml", "x");
    QString offered;
    // The lambda refers to offered, so changing that variable changes the next answer. The chooser
    // is kept outside the test and has to be cleared below, before offered goes out of scope.
    QBKWRFilesUtilities::setLibraryChooser([&](const QString& message) {
        EXPECT_FALSE(message.isEmpty());
        return offered;
    });
    offered = wrong;
    // The file exists but is not called "iTunes Music Library.xml", so the choice is refused.
    EXPECT_EQ(reader.sourceMusicLocationPath(), "");
    offered = right;
    EXPECT_EQ(reader.sourceMusicLocationPath(), right);
    QBKWRFilesUtilities::setLibraryChooser({});

    // The default file.
    QDir().mkpath(QFileInfo(standard).path());
    QFile f(standard);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(reader.sourceMusicLocationPath(), standard);

    // The iApps preferences win, their escaped spaces plain.
    {
        IAppsPreferences iapps({{kRecentDatabases, QVariantList{"file://localhost/Volumes/Music%20Disk/iTunes%20Library.xml",
                                                                "file://localhost/other.xml"}}});
        EXPECT_EQ(reader.sourceMusicLocationPath(), "/Volumes/Music Disk/iTunes Library.xml");
    }
    // A file left at the standard path would answer later lookups before the chooser is asked.
    QFile::remove(standard);
}

TEST(ITunesReader, TracksAndPlaylists)
{
    test::TempTree t;
    const QString lib = t.at("lib.xml");
    // Entry 13 is not a dictionary and gives no record, while 11 and 12 give shortened ones, so
    // four entries make three records.
    QVariantMap tracks{
        {"10", QVariantMap{{kTrackID, 10}, {kLocation, "file:///a.mp3"}, {kTrackType, "File"}, {kName, "A"}}},
        {"11", QVariantMap{{kTrackID, 11}, {kTrackType, "File"}, {kName, "B"}}},
        {"12", QVariantMap{{kLocation, "file:///c.mp3"}, {kTrackType, "File"}}},
        {"13", QStringLiteral("not a track")},
    };
    const QVariantList playlists{QVariantMap{{"Name", "Library"}}};
    ASSERT_TRUE(plist::writeFile(lib, QVariantMap{{kTracks, tracks}, {kPlaylists, playlists}}));
    QBKWRFilesUtilities& reader = QBKWRFilesUtilities::sharedControl();

    QString error;
    const QVariantList all = reader.iTunesDataArrayWithPath(lib, nullptr, &error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(all.size(), 3);
    QMap<int, QVariantMap> byId;
    // The fallback -1 gives the record without a track number a key that no real track here uses.
    for (const QVariant& v : all)
        byId.insert(v.toMap().value(kTrackID, -1).toInt(), v.toMap());
    // A whole record: empty texts for what the track lacks, label -2.
    const QVariantMap a = byId.value(10);
    EXPECT_EQ(a.value(kAlbum).toString(), "");
    EXPECT_TRUE(a.value(kAlbum).isValid());
    EXPECT_EQ(a.value(kFLabel).toInt(), -2);
    EXPECT_EQ(a.value(kName).toString(), "A");
    // Without a location the record stops after the track number; without a
    // number it is empty.
    EXPECT_EQ(byId.value(11).keys(), QStringList{kTrackID});
    EXPECT_TRUE(byId.value(-1).isEmpty());

    // A container tree holding none of the tracks.
    qint16 label = 0;
    auto none = QBZTSearchController::idListTreeWithArray({playlist("x", {99})}, &label);
    EXPECT_TRUE(reader.iTunesDataArrayWithPath(lib, none.get()).isEmpty());
    auto some = QBZTSearchController::idListTreeWithArray({playlist("x", {10})}, &label);
    const QVariantList one = reader.iTunesDataArrayWithPath(lib, some.get());
    ASSERT_EQ(one.size(), 1);
    // A single container leaves the label at 0, so the second tree starts at 0 as well, and its
    // track gets 0 rather than the -2 of an unfiltered read.
    EXPECT_EQ(one[0].toMap().value(kFLabel).toInt(), 0);

    // An empty path is no library and no error; a missing file is an error.
    EXPECT_TRUE(reader.iTunesDataArrayWithPath(QLatin1String(""), nullptr, &error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(reader.iTunesDataArrayWithPath(t.at("missing.xml"), nullptr, &error).isEmpty());
    EXPECT_TRUE(error.contains("missing.xml"));

    // Playlists come from the library that the preferences name.
    {
        IAppsPreferences iapps({{kRecentDatabases, QVariantList{fileURL(lib)}}});
        EXPECT_EQ(reader.iTunesPlaylists().toList(), playlists);
    }
    EXPECT_FALSE(reader.iPodPlaylists().isValid());
}

// A minimal iPod database: one track with title and location.
QByteArray iTunesDB(const QString& title, const QString& location)
{
    // Writes the lowest byte first, so 0x28 becomes 28 00 00 00.
    auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // A text chunk has 0x18 bytes of header and 16 more before the text, hence 0x28 plus the
    // text's size in bytes. Each UTF-16 unit takes two: the 7 characters of "Café #1" make 14
    // bytes and a total of 0x36.
    auto mhod = [&](quint32 type, const QString& text) {
        QByteArray s(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QByteArray b = "mhod" + u32(0x18) + u32(0x28 + s.size()) + u32(type) + u32(0) + u32(0);
        b += u32(1) + u32(s.size()) + u32(0) + u32(0) + s;
        return b;
    };
    // The chunks are built from the inside out, because most of the enclosing headers state the
    // size of what they hold.
    const QByteArray mhods = mhod(1, title) + mhod(2, location);
    QByteArray mhit = "mhit" + u32(0x9C) + u32(0x9C + mhods.size()) + u32(2) + u32(77);
    // The tag and four numbers before this take 20 bytes. Padding to 0x34 puts 2001 at that
    // offset, and the next padding ends the header at 0x9C, where the texts begin. The test
    // expects 77 and 2001 back from the script.
    mhit += QByteArray(0x34 - mhit.size(), 0) + u32(2001);
    mhit += QByteArray(0x9C - mhit.size(), 0) + mhods;
    // Where the chunks around it have their total size, this one has 1, so its length is not in
    // its header. The 12 bytes taken off the padding are the tag and two numbers already written;
    // mhsd has one number more, hence 16.
    const QByteArray mhlt = "mhlt" + u32(0x5C) + u32(1) + QByteArray(0x5C - 12, 0) + mhit;
    const QByteArray mhsd = "mhsd" + u32(0x60) + u32(0x60 + mhlt.size()) + u32(1) + QByteArray(0x60 - 16, 0) + mhlt;
    return "mhbd" + u32(0x68) + u32(0x68 + mhsd.size()) + QByteArray(0x68 - 12, 0) + mhsd;
}

TEST(IPodReader, ScriptReadsTheDatabaseButTheReaderListsNoTrack)
{
    // A record counts when "#_#" closes it: "tail" has no separator after it and is dropped, and
    // so is a text without a separator.
    EXPECT_EQ(QBKWRFilesUtilities::iPodRawRecords("a#_#b#_#tail"), (QStringList{"a", "b"}));
    EXPECT_TRUE(QBKWRFilesUtilities::iPodRawRecords("no separator").isEmpty());
    EXPECT_TRUE(QBKWRFilesUtilities::iPodRawRecords("").isEmpty());

    test::TempTree ipod;
    // The "#" and the é check that the script escapes its fields, so that a title cannot be taken
    // for part of a separator. The colons in the location separate folders and become slashes
    // below the folder passed to the script.
    ipod.file("iPod_Control/iTunes/iTunesDB", iTunesDB("Caf\u00e9 #1", ":iPod_Control:Music:F00:ABCD.mp3"));
    if (QBKWRFilesUtilities::perlPath().isEmpty())
        GTEST_SKIP() << "no perl";
    const QString script = QBKWRFilesUtilities::iPodScriptPath();
    ASSERT_FALSE(script.isEmpty());
    QProcess perl;
    perl.start(QBKWRFilesUtilities::perlPath(), {script, ipod.path(), "0"});
    ASSERT_TRUE(perl.waitForFinished(30000));
    EXPECT_EQ(perl.exitCode(), 0) << perl.readAllStandardError().toStdString();
    // The fields are percent-encoded, so reading the bytes as Latin-1 loses nothing;
    // fromPercentEncoding restores the accents from UTF-8 below.
    const QString out = QString::fromLatin1(perl.readAllStandardOutput());
    const QStringList records = QBKWRFilesUtilities::iPodRawRecords(out);
    ASSERT_EQ(records.size(), 1) << out.toStdString();
    const QStringList fields = records[0].split('\t');
    ASSERT_EQ(fields.size(), 7) << out.toStdString();
    EXPECT_EQ(fields[0], "77");
    EXPECT_EQ(QUrl::fromPercentEncoding(fields[1].toLatin1()), ipod.path() + "/iPod_Control/Music/F00/ABCD.mp3");
    EXPECT_EQ(QUrl::fromPercentEncoding(fields[2].toLatin1()), "Caf\u00e9 #1");
    EXPECT_EQ(fields[6], "2001");

    // What the script prints is not made into tracks; a folder without a
    // database gives nothing either, and no error.
    EXPECT_TRUE(QBKWRFilesUtilities::sharedControl().getiPodDataWithPath(ipod.path()).isEmpty());
    test::TempTree empty;
    EXPECT_TRUE(QBKWRFilesUtilities::sharedControl().getiPodDataWithPath(empty.path()).isEmpty());
}

} // namespace

namespace {

TEST_F(ITunesGathering, TheQuestionItsTextsAndItsDoNotShowAgainBox)
{
    alerts.answer = kAlertDefaultReturn;
    auto c = gather(nameCriteria(), -1);
    ASSERT_EQ(alerts.requests.size(), 1);
    // Refers to an element of alerts.requests, so it must not be used once that list is cleared
    // below.
    const QBAlertRequest& r = alerts.requests[0];
    EXPECT_EQ(r.messageText, "Some files of the library are missing.");
    EXPECT_TRUE(r.informativeText.startsWith("iTunes lists files")) << r.informativeText.toStdString();
    ASSERT_EQ(r.buttons.size(), 2);
    EXPECT_EQ(r.buttons[0].title, "Yes");
    EXPECT_EQ(r.buttons[1].title, "No");
    EXPECT_EQ(r.preferenceName, "Ask Report Missing files automatically");

    // With the box ticked the question is not put and answers yes.
    prefs->setObject(false, QStringLiteral("Ask Report Missing files automatically"));
    alerts.requests.clear();
    auto c2 = gather(nameCriteria(), -1);
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_TRUE(c2->criteria()->isDeads());
    EXPECT_EQ(c2->deadItems.size(), 2);
}

TEST_F(ITunesGathering, AQuestionWithoutTheBoxAnsweredNoStopsTheSearch)
{
    alerts.answer = kAlertAlternateReturn;
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    c->askToContinueWithDictionary({{"string", "Continue_Question"}, {"message", "More"}, {"isAskWithView", false}});
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests[0].suppressionTitle.isEmpty());
    EXPECT_TRUE(progress.stopped);

    // The flag set by the No stays set, so it is cleared here to show that a Yes leaves it alone.
    progress.stopped = false;
    alerts.answer = kAlertDefaultReturn;
    c->askToContinueWithDictionary({{"string", "Continue_Question"}, {"isAskWithView", false}});
    EXPECT_FALSE(progress.stopped);
}

} // namespace

namespace {

TEST_F(ITunesGathering, OnlyPlainFilesBecomeCandidates)
{
    const QString fifo = tree.at(QStringLiteral("Music/pipe.mp3"));
    // The pipe exists and has a song's name but is not a regular file. Opening one for reading
    // normally blocks until a writer comes, so it must not get among the candidates.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = tree.folder(QStringLiteral("Music/folder.mp3"));
    QVariantMap tracks{{"1", track(1, fileURL(fifo), "Pipe")}, {"2", track(2, fileURL(folder), "Folder")},
                       {"3", track(3, fileURL(spaced), "One")}};
    ASSERT_TRUE(plist::writeFile(libraryPath, QVariantMap{{kTracks, tracks}}));
    auto c = gather(nameCriteria(), -1);
    EXPECT_EQ(labels().keys(), QStringList{"a b.mp3"});
    EXPECT_TRUE(alerts.requests.isEmpty()) << "they exist: they are not missing";
}


TEST_F(ITunesGathering, TracksOfAnAACFileHaveTheirDurationsReadAtOnceWhenDurationsAreCompared)
{
    // One 7-second MPEG-4 song under several names: an AAC file by its
    // extension (with case) or by its file type has its duration read as it
    // is gathered; the others wait for the duration pass.
    using namespace ferrow::test::songbytes;
    // The same bytes go into each file, so the extension and the file type alone decide whether
    // the duration is read while gathering.
    const QByteArray song = mpeg4(ilstItem(copyright("nam"), "T"), 7);
    struct Case {
        const char* name;
        quint32 type;
        int duration;
    };
    // "typed.xy" and "typed.x" rely on their file type alone, and "upper.M4A" shows that the
    // extension is compared with case. An expected 0 means that the duration has not been read
    // yet, not that the song has none.
    const std::vector<Case> cases{
        {"Music/song.m4a", 0, 7},
        {"Music/audible.aa", 0, 7},
        {"Music/typed.xy", fourCC("M4A "), 7},
        {"Music/typed.x", fourCC("M4P "), 7},
        {"Music/upper.M4A", 0, 0},
        {"Music/plain.mp3", 0, 0},
    };
    QVariantMap tracks;
    int id = 0;
    for (const Case& k : cases) {
        const QString path = tree.file(QString::fromLatin1(k.name), song);
        if (k.type) {
            FinderInfo info;
            info.setFileType(k.type);
            // The file type is kept in an extended attribute. Where that cannot be written the
            // typed cases cannot be set up, so the test is skipped rather than failed.
            if (writeFinderInfo(path, info) != kNoErr)
                GTEST_SKIP() << "no extended attributes here";
        }
        ++id;
        tracks.insert(QString::number(id), track(id, fileURL(path), QString::fromLatin1(k.name)));
    }
    ASSERT_TRUE(plist::writeFile(libraryPath, QVariantMap{{kTracks, tracks}}));
    gather(nameCriteria({{QStringLiteral("isDuration"), true},
                         {QStringLiteral("durationStruct"), QVariantMap{{QStringLiteral("isSame"), true}}}}),
           -1);
    QMap<QString, int> durations;
    for (const SearchItemInfo& i : queue) {
        ASSERT_TRUE(i.songInfo());
        durations.insert(i.originalName(), i.songInfo()->duration);
    }
    for (const Case& k : cases) {
        const QString name = QFileInfo(QString::fromLatin1(k.name)).fileName();
        // value() gives 0 for an unknown name, which is also the duration expected of two cases,
        // so the candidate's presence has to be asserted first.
        ASSERT_TRUE(durations.contains(name)) << k.name << ": " << durations.keys().join(",").toStdString();
        EXPECT_EQ(durations.value(name), k.duration) << k.name;
    }
}

} // namespace
