// The first-pass filter and the song and photo criteria, on records built by
// hand (no walk).
#include "FilterSupport.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>

using namespace ferrow;
using namespace ferrow::test::filter;
using ferrow::test::records::ProgressStandIn;

namespace {

// Checks which hand-made records the first-pass filter keeps for a given set of criteria, without
// walking a folder. A test builds a controller from a criteria map and then either sends a record
// through the whole filter with passes, or calls one narrower check for permissions, songs or
// photos directly. The controllers of a test share the fixture's window and progress objects. Some
// checks write into the record they are given; a test that looks at the result afterwards keeps
// the record in a local variable and passes its address. Durations belong to a second stage, so
// isOnlyDuration has to be set before they are tested.
constexpr quint32 fourCC(const char (&s)[5])
{
    // The first character lands in the top byte, so "TEXT" gives 0x54455854. Going through quint8
    // first matters where char is signed: a byte of 0x80 or more would otherwise be sign-extended
    // and set all the bits above it.
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

// Builds the two entries one criterion needs: the flag that turns it on and the map with its
// settings. Tests that combine criteria write the whole map out or insert further pairs.
QVariantMap crit(const QString& flag, const QString& structKey, const QVariantMap& sub)
{
    return {{flag, true}, {structKey, sub}};
}

// The window and progress objects go to each controller by address. As fixture members they
// outlive the controllers, which are locals of the test bodies.
class FilterTest : public ::testing::Test {
protected:
    std::unique_ptr<QBZTSearchController> make(const QVariantMap& criteria)
    {
        return controllerWith(&window, &progress, criteria);
    }
    // Takes the record by value because the check wants a pointer to one it may change. A caller
    // hands over a temporary or moves a named record in, and must not use the moved one again.
    bool passes(QBZTSearchController& c, SearchItemInfo item) { return c.checkForNoSameUniqueCriteria(&item); }

    QObject window;
    ProgressStandIn progress;
    test::TempTree tree;
};

TEST_F(FilterTest, Visibility)
{
    SearchItemInfo dotName = makeItem(".hidden");
    SearchItemInfo flagged = makeItem("flagged");
    // This bit alone makes the record invisible: its name has no leading dot, so the two ways of
    // being hidden are tested apart.
    setFinderField(flagged, &SearchFileInfo::finderFlags, 0x4000);
    SearchItemInfo plain = makeItem("plain");
    SearchItemInfo empty = makeItem("");

    // The four answers stand in the order of the records above: dot name, flagged, plain, empty
    // name.
    struct Case {
        QVariantMap criteria;
        bool dot, flag, plain, empty;
    };
    // The first row needs some criterion that leaves visibility alone. The plain and the empty
    // name pass it, so the other two fail for being invisible and not for the lock test.
    const Case cases[] = {
        // Visibility off: visible items only (an empty name does not begin with ".").
        {crit("isLocked", "lockedStruct", {{"whichItem", 2}}), false, false, true, true},
        // Invisible items only.
        {crit("isVisibility", "visibilityStruct", {{"whichItem", 1}}), true, true, false, false},
        // Both: no visibility test.
        {crit("isVisibility", "visibilityStruct", {{"whichItem", 2}}), true, true, true, true},
    };
    for (const Case& tc : cases) {
        auto c = make(tc.criteria);
        // Passing a record uses it up, and these four serve every row, so each call gets a new one
        // rebuilt from the name and the file info. Other fields keep what makeItem gives them.
        auto copy = [](const SearchItemInfo& i) {
            SearchItemInfo n = makeItem(i.originalName());
            n.setFileInfo(i.fileInfo());
            return n;
        };
        EXPECT_EQ(passes(*c, copy(dotName)), tc.dot);
        EXPECT_EQ(passes(*c, copy(flagged)), tc.flag);
        EXPECT_EQ(passes(*c, copy(plain)), tc.plain);
        EXPECT_EQ(passes(*c, copy(empty)), tc.empty);
    }
}

TEST_F(FilterTest, PermissionsTestWhatTheyName)
{
    struct Case {
        int code;
        quint16 mode;
        bool pass;
    };
    // For codes 1, 2 and 4 the owner's digit decides: 0077 still counts as no access, because the
    // owner has none. Code 3 wants the owner's write bit together with another one: 0200 and 0002
    // fail, 0202 passes.
    const Case cases[] = {
        {1, 0600, true},  {1, 0400, false}, {1, 0200, false}, {1, 0644, true},   // read and write: both bits
        {2, 0400, true},  {2, 0444, true},  {2, 0600, false},                     // read: the owner reads only
        {3, 0202, true},  {3, 0222, true},  {3, 0003, false}, {3, 0002, false},   // write: the owner's bit too
        {3, 0200, false},
        {4, 0000, true},  {4, 0077, true},  {4, 0400, false},                     // no access
    };
    for (const Case& tc : cases) {
        auto c = make(crit("isPermissions", "permissionsStruct", {{"whichItem", tc.code}}));
        SearchPermissionInfo p;
        p.mode = tc.mode;
        // The octal switch comes after the code, so a failure prints the code in decimal and the
        // mode as it is written in the table.
        EXPECT_EQ(c->checkPermissions(p), tc.pass) << "code " << tc.code << " mode " << std::oct << tc.mode;
    }
    auto owned = make(crit("isPermissions", "permissionsStruct", {{"whichItem", 5}}));
    SearchPermissionInfo mine;
    // Ownership is judged against the user running the tests, so the id is asked for at run time.
    // One more than that is certain to be a different id.
    mine.userID = quint32(getuid());
    SearchPermissionInfo other;
    other.userID = quint32(getuid()) + 1;
    EXPECT_TRUE(owned->checkPermissions(mine));
    EXPECT_FALSE(owned->checkPermissions(other));
    auto notOwned = make(crit("isPermissions", "permissionsStruct", {{"whichItem", 6}}));
    EXPECT_FALSE(notOwned->checkPermissions(mine));
    EXPECT_TRUE(notOwned->checkPermissions(other));
}

TEST_F(FilterTest, SizeOperators)
{
    // Total between with equal bounds keeps exactly that total.
    auto between = make(crit("isSize", "sizeStruct",
                             {{"isCustomTotal", true}, {"whichTotalItem", 4}, {"totalSize", 100}, {"totalBSize", 100}}));
    // The two sizes are the data and the resource fork. Neither 60 nor 40 meets the bound alone;
    // only their sum of 100 does.
    EXPECT_TRUE(passes(*between, makeItem("a", 60, 40)));
    EXPECT_FALSE(passes(*between, makeItem("a", 101)));
    EXPECT_FALSE(passes(*between, makeItem("a", 99)));

    // Less than 0 keeps nothing.
    auto less = make(crit("isSize", "sizeStruct", {{"isCustomTotal", true}, {"whichTotalItem", 2}, {"totalSize", 0}}));
    // The comparison is strict, so even a file of 0 bytes is not less than 0.
    EXPECT_FALSE(passes(*less, makeItem("a", 0)));

    // Skip data with 0 drops files with an empty data fork only.
    auto skip = make(crit("isContent", "contentStruct", {{"isData", true}, {"skipData", true}}));
    // The 10 bytes of resource fork do not help: the data fork is looked at by itself, not the
    // total.
    EXPECT_FALSE(passes(*skip, makeItem("a", 0, 10)));
    EXPECT_TRUE(passes(*skip, makeItem("a", 1)));

    // Resource fork tests read their own bounds.
    auto res = make(crit("isSize", "sizeStruct",
                         {{"isCustomRes", true}, {"whichResItem", 5}, {"resSize", 10}, {"resBSize", 20}}));
    // Code 5 keeps resource forks outside 10 to 20, so 9 passes and 15 fails. The data forks of 15
    // and 0 are chosen the other way round: a test that read the data fork would get both answers
    // wrong.
    EXPECT_TRUE(passes(*res, makeItem("a", 15, 9)));
    EXPECT_FALSE(passes(*res, makeItem("a", 0, 15)));
}

TEST_F(FilterTest, TypeAndExtensionRescueEachOther)
{
    // With both criteria on, a record needs to meet only one of them, except that a name without
    // any extension fails whatever its type.
    const QVariantMap both{{"isType", true},
                           {"typeStruct", QVariantMap{{"whichItem", 1}, {"string", "'TEXT'"}}},
                           {"isExtension", true},
                           {"extensionStruct", QVariantMap{{"whichItem", 1}, {"string", "\"jpg\""}}}};
    auto c = make(both);
    // Sets the type independently of the name, so that the two can disagree.
    auto typed = [](const QString& name, quint32 type) {
        SearchItemInfo i = makeItem(name);
        setFinderField(i, &SearchFileInfo::fileType, type);
        return i;
    };
    EXPECT_TRUE(passes(*c, typed("a.jpg", fourCC("JPEG"))));   // extension listed, type not
    EXPECT_TRUE(passes(*c, typed("a.txt", fourCC("TEXT"))));   // type listed, extension not
    EXPECT_FALSE(passes(*c, typed("a.png", fourCC("PNGf"))));  // neither
    EXPECT_FALSE(passes(*c, typed("a", fourCC("TEXT"))));      // no extension under "is"
    // The same with a kind test on, which keeps names without extension
    // through the name preparation: "is" still fails them, whatever the type.
    QVariantMap bothAndKind = both;
    bothAndKind.insert("isKind", true);
    bothAndKind.insert("kindStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 4}}); // is not a font
    auto k = make(bothAndKind);
    EXPECT_TRUE(passes(*k, typed("a.txt", fourCC("TEXT"))));
    // The kind test is not what fails this record: a.txt with the same type has just passed it.
    EXPECT_FALSE(passes(*k, typed("a", fourCC("TEXT"))));

    // The extension test is exact.
    auto ext = make(crit("isExtension", "extensionStruct", {{"whichItem", 1}, {"string", "\"jpg\""}}));
    EXPECT_TRUE(passes(*ext, makeItem("a.jpg")));
    // Exact includes the case of the letters.
    EXPECT_FALSE(passes(*ext, makeItem("a.JPG")));
    auto notExt = make(crit("isExtension", "extensionStruct", {{"whichItem", 2}, {"string", "\"jpg\""}}));
    EXPECT_FALSE(passes(*notExt, makeItem("a.jpg")));
    EXPECT_TRUE(passes(*notExt, makeItem("a.gif")));
}

TEST_F(FilterTest, KindsAndNames)
{
    SearchItemInfo font = makeItem("font.bin");
    // The type alone makes this a font, as its extension says nothing about fonts. The x.otf
    // record below is the opposite: recognised by extension, with no type set.
    setFinderField(font, &SearchFileInfo::fileType, fourCC("FFIL"));
    auto fontIs = make(crit("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 4}}));
    EXPECT_TRUE(passes(*fontIs, std::move(font)));
    EXPECT_TRUE(passes(*fontIs, makeItem("x.otf")));
    EXPECT_FALSE(passes(*fontIs, makeItem("x.txt")));
    // The first font record was moved into the filter, so the opposite test needs one of its own.
    SearchItemInfo font2 = makeItem("font.bin");
    setFinderField(font2, &SearchFileInfo::fileType, fourCC("FFIL"));
    auto fontNot = make(crit("isKind", "kindStruct", {{"whichItem", 2}, {"whichItem2", 4}}));
    EXPECT_FALSE(passes(*fontNot, std::move(font2)));

    auto sound = make(crit("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 6}}));
    EXPECT_TRUE(passes(*sound, makeItem("a.AIFF")));
    // Capitals are accepted but mixed case is not, so the extension is compared with fixed
    // spellings and not with case ignored.
    EXPECT_FALSE(passes(*sound, makeItem("a.Aiff")));

    SearchItemInfo folder = makeItem("dir");
    folder.isFolder = true;
    SearchItemInfo package = makeItem("x.app");
    package.isFolder = package.isPackage = true;
    auto folderIs = make(crit("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 3}}));
    EXPECT_TRUE(passes(*folderIs, std::move(folder)));
    // A package carries the folder flag too, yet "is a folder" must not report it.
    EXPECT_FALSE(passes(*folderIs, std::move(package)));
    EXPECT_FALSE(passes(*folderIs, makeItem("file")));

    struct NameCase {
        int code;
        QString value;
        QString name;
        bool pass;
    };
    // By these rows the codes mean contains, begins with, ends with, is, is not and does not
    // contain, all ignoring case. In the third row the value is longer than the name, which must
    // simply fail.
    const NameCase names[] = {
        {1, "port", "Report.txt", true},  {2, "REP", "report.txt", true}, {2, "report.txt.bak", "report.txt", false},
        {3, ".TXT", "report.txt", true},  {4, "REPORT.TXT", "report.txt", true}, {5, "report.txt", "REPORT.txt", false},
        {6, "port", "Report.txt", false},
    };
    for (const NameCase& n : names) {
        auto c = make(crit("isName", "nameStruct", {{"whichItem", n.code}, {"string", n.value}}));
        EXPECT_EQ(passes(*c, makeItem(n.name)), n.pass) << n.code << " " << n.value.toStdString();
    }
}

TEST_F(FilterTest, UnreadableDateLetsNothingThrough)
{
    auto c = make(crit("isModified", "modifiedStruct", {{"whichItem", 4}, {"date", "not a date at all"}}));
    // Makes sure the criterion did mark its date as unreadable; otherwise the refusal below could
    // have another cause.
    ASSERT_TRUE(c->criteria()->isModifiedDateInvalid());
    SearchItemInfo i = makeItem("a");
    // The record has a date of its own, so a missing one cannot be the reason it fails.
    i.modDate = 3'000'000'000;
    EXPECT_FALSE(passes(*c, std::move(i)));
}

TEST_F(FilterTest, DurationStageRunsTheSongTestOnly)
{
    // The two criteria belong to different stages: the size to the first, the duration to the
    // second. One controller is taken through both.
    auto c = make({{"isSize", true},
                   {"sizeStruct", QVariantMap{{"isCustomTotal", true}, {"whichTotalItem", 3}, {"totalSize", 1000}}},
                   {"isDuration", true},
                   {"durationStruct", QVariantMap{{"whichItem", 1}, {"duration", 180}, {"tolerance", 2}}}});
    auto song = [](qint32 seconds, quint64 size) {
        SearchItemInfo i = makeItem("s.mp3", size);
        i.setSongInfo(std::make_unique<SongInfo>());
        i.songInfo()->duration = seconds;
        return i;
    };
    EXPECT_FALSE(passes(*c, song(180, 10)));   // first stage: too small
    EXPECT_TRUE(passes(*c, song(999, 5000)));  // first stage: durations are not tested yet
    // From here the same controller is in its second stage. The two checks above have to run
    // before this line, as they rely on the flag being off.
    c->isOnlyDuration = true;
    EXPECT_TRUE(passes(*c, song(180, 10)));    // no longer filtered by size
    // The tolerance is exclusive: 179 and 181 are 1 second away, less than 2, and pass, while 178
    // and 182 are exactly 2 away and fail.
    for (qint32 d : {179, 180, 181})
        EXPECT_TRUE(passes(*c, song(d, 10))) << d;
    for (qint32 d : {178, 182})
        EXPECT_FALSE(passes(*c, song(d, 10))) << d;
}

// ---- Songs ----------------------------------------------------------------------

TEST_F(FilterTest, SongFileTests)
{
    auto c = make(crit("isArtist", "artistStruct", {{"whichItem", 1}, {"string", "x"}}));
    struct Case {
        QString name;
        quint32 type;
        bool mp3, aac;
    };
    // Extensions match only in listed spellings: MP3 and mp3 count, Mp3 does not, and M4A in
    // capitals is not taken as AAC. A file without extension is judged by its type, whose
    // three-letter codes are filled up to four bytes with a space.
    const Case cases[] = {
        {"x.MP3", 0, true, false},   {"x.Mp3", 0, false, false}, {"x.mp3", 0, true, false},
        {"x", fourCC("Mp3 "), true, false}, {"x.aa", 0, false, true}, {"x.M4A", 0, false, false},
        {"x", fourCC("M4B "), false, true}, {"x", 0, false, false},
    };
    for (const Case& tc : cases) {
        SearchItemInfo i = makeItem(tc.name);
        setFinderField(i, &SearchFileInfo::fileType, tc.type);
        EXPECT_EQ(c->isMP3File(&i), tc.mp3) << tc.name.toStdString();
        EXPECT_EQ(c->isAACFile(&i), tc.aac) << tc.name.toStdString();
    }
}

TEST_F(FilterTest, SongTagTexts)
{
    // The tags are put in by hand, so no s.mp3 has to exist. Each caller fills just the tags its
    // case needs; the rest stay missing.
    auto song = [](auto fill) {
        SearchItemInfo i = makeItem("s.mp3");
        i.setSongInfo(std::make_unique<SongInfo>());
        fill(*i.songInfo());
        return i;
    };
    // A missing title under "is not" becomes an empty text and passes.
    auto isNot = make(crit("isSongName", "songNameStruct", {{"whichItem", 5}, {"string", "X"}}));
    SearchItemInfo untitled = song([](SongInfo&) {});
    EXPECT_TRUE(isNot->isRightSong(&untitled));
    // A QString can be null or merely empty. The check has replaced the null title with an empty
    // one in the record itself, which is why the record is kept in a variable.
    EXPECT_FALSE(untitled.songInfo()->title.isNull());
    EXPECT_TRUE(untitled.songInfo()->title.isEmpty());
    auto doesntContain = make(crit("isSongName", "songNameStruct", {{"whichItem", 6}, {"string", "X"}}));
    // A new record is needed, because the check above has already turned the missing title of the
    // first one into an empty text.
    SearchItemInfo untitled2 = song([](SongInfo&) {});
    // Unlike "is not", "does not contain" refuses a song with no title.
    EXPECT_FALSE(doesntContain->isRightSong(&untitled2));

    // Starts with a value longer than the tag fails; case is ignored.
    auto starts = make(crit("isAlbum", "albumStruct", {{"whichItem", 2}, {"string", "abbey road sessions"}}));
    SearchItemInfo abbey = song([](SongInfo& s) { s.album = "Abbey Road"; });
    // The value has 19 characters and the album 10, so the album cannot begin with it although it
    // matches as far as it goes.
    EXPECT_FALSE(starts->isRightSong(&abbey));
    auto starts2 = make(crit("isAlbum", "albumStruct", {{"whichItem", 2}, {"string", "ABBEY"}}));
    SearchItemInfo abbey2 = song([](SongInfo& s) { s.album = "Abbey Road"; });
    EXPECT_TRUE(starts2->isRightSong(&abbey2));

    // A song without genre fails a genre value test and a duplicate search on the genre.
    auto genre = make(crit("isGenre", "genreStruct", {{"whichItem", 1}, {"string", "Rock"}}));
    SearchItemInfo noGenre = song([](SongInfo& s) { s.title = "t"; });
    EXPECT_FALSE(genre->checkForNoSameUniqueCriteria(&noGenre));
    auto sameGenre = make(crit("isGenre", "genreStruct", {{"isSame", true}}));
    SearchItemInfo noGenre2 = song([](SongInfo& s) { s.title = "t"; });
    EXPECT_FALSE(sameGenre->checkForNoSameUniqueCriteria(&noGenre2));
    SearchItemInfo rock = song([](SongInfo& s) { s.genre = "Rock"; });
    // Passing here only makes the song a candidate for the comparison; no other song is needed for
    // that.
    EXPECT_TRUE(sameGenre->checkForNoSameUniqueCriteria(&rock));

    // A package fails before any tag is read.
    SearchItemInfo package = makeItem("x.app");
    package.isFolder = package.isPackage = true;
    EXPECT_FALSE(sameGenre->checkForNoSameUniqueCriteria(&package));
    // Still null, so the refusal came from the package flags and not from tags that were read and
    // did not match.
    EXPECT_FALSE(package.songInfo());
}

TEST_F(FilterTest, SongYear)
{
    auto song = [](const QString& year) {
        SearchItemInfo i = makeItem("s.mp3");
        i.setSongInfo(std::make_unique<SongInfo>());
        i.songInfo()->year = year;
        return i;
    };
    auto isZero = make(crit("isYear", "yearStruct", {{"whichItem", 1}, {"year", 0}}));
    SearchItemInfo none = song(QString());
    // Year 0 finds the songs that have no year. A written "0" and a word without a number both
    // fail below.
    EXPECT_TRUE(isZero->isRightSong(&none));
    EXPECT_EQ(none.songInfo()->year, QString(""));
    SearchItemInfo zero = song("0");
    EXPECT_FALSE(isZero->isRightSong(&zero));
    SearchItemInfo word = song("soon");
    EXPECT_FALSE(isZero->isRightSong(&word));

    auto less = make(crit("isYear", "yearStruct", {{"whichItem", 2}, {"year", 1990}}));
    SearchItemInfo y1989 = song("1989");
    SearchItemInfo y1990 = song("1990");
    SearchItemInfo noYear = song(QString());
    EXPECT_TRUE(less->isRightSong(&y1989));
    EXPECT_FALSE(less->isRightSong(&y1990));
    // A missing year is not taken as 0, which would be less than 1990.
    EXPECT_FALSE(less->isRightSong(&noYear));

    auto same = make(crit("isYear", "yearStruct", {{"isSame", true}}));
    SearchItemInfo noYear2 = song(QString());
    EXPECT_FALSE(same->isRightSong(&noYear2));

    // The year is the number the text begins with: an MPEG-4 date counts by
    // its year.
    auto is2004 = make(crit("isYear", "yearStruct", {{"whichItem", 1}, {"year", 2004}}));
    // Leading blanks are skipped and whatever follows the digits is ignored, so all four texts
    // give 2004.
    for (const char* text : {"2004", " 2004", "2004-05-01T08:00:00Z", "2004 (remastered)"}) {
        SearchItemInfo dated = song(QString::fromLatin1(text));
        EXPECT_TRUE(is2004->isRightSong(&dated)) << text;
    }
    SearchItemInfo later = song("2005-01-01");
    EXPECT_FALSE(is2004->isRightSong(&later));
}

TEST_F(FilterTest, TagsAreReadWithTheCallingThreadsReader)
{
    auto c = make(crit("isSongName", "songNameStruct", {{"whichItem", 1}, {"string", "x"}}));
    // Threads that are not walking workers share the process-wide reader;
    // each worker has one of its own.
    EXPECT_EQ(&c->tagReaderForCurrentThread(), &QBZTSongTagController::sharedControl());
    // Starts as null, so the comparison below fails if the thread never sets it.
    QBZTSongTagController* onOtherThread = nullptr;
    std::unique_ptr<QThread> t(QThread::create([&] { onOtherThread = &c->tagReaderForCurrentThread(); }));
    t->start();
    // The thread has finished once this returns, so the pointer it wrote can be read without a
    // lock, and the QThread is not destroyed while still running.
    t->wait();
    EXPECT_EQ(onOtherThread, &QBZTSongTagController::sharedControl());
    // Two workers walking at the same time must not share a reader, so the addresses have to
    // differ.
    EXPECT_NE(&c->t1TagCntrl, &c->t2TagCntrl);
    EXPECT_NE(&c->t1TagCntrl, &QBZTSongTagController::sharedControl());
}

TEST_F(FilterTest, SongDurationValueTests)
{
    // Builds one controller for a code and a tolerance around 180 seconds, then tries each
    // duration on a new record. The first list must pass and the second must fail.
    auto run = [&](int code, int tolerance, std::initializer_list<qint32> pass, std::initializer_list<qint32> fail) {
        auto c = make(crit("isDuration", "durationStruct",
                           {{"whichItem", code}, {"duration", 180}, {"tolerance", tolerance}}));
        // Without this flag the song test would leave durations out and the lists would prove
        // nothing.
        c->isOnlyDuration = true;
        auto song = [](qint32 d) {
            SearchItemInfo i = makeItem("s.mp3");
            i.setSongInfo(std::make_unique<SongInfo>());
            i.songInfo()->duration = d;
            return i;
        };
        for (qint32 d : pass) {
            SearchItemInfo i = song(d);
            EXPECT_TRUE(c->isRightSong(&i)) << code << " tol " << tolerance << " d " << d;
        }
        for (qint32 d : fail) {
            SearchItemInfo i = song(d);
            EXPECT_FALSE(c->isRightSong(&i)) << code << " tol " << tolerance << " d " << d;
        }
    };
    run(1, 2, {179, 180, 181}, {178, 182});
    // A tolerance of 0 means the equal duration only; it does not follow the "closer than the
    // tolerance" rule, which nothing could meet.
    run(1, 0, {180}, {179, 181});
    // The tolerance widens the limit: "less than 180" with 2 seconds becomes less than 182, so 181
    // passes although it is longer than 180.
    run(2, 2, {100, 181}, {182});
    // Likewise "greater than 180" becomes greater than 178.
    run(3, 2, {179, 300}, {178});
}

TEST_F(FilterTest, SongDurationComparison)
{
    auto c = make(crit("isDuration", "durationStruct", {{"isSame", true}, {"tolerance", 2}}));
    EXPECT_EQ(c->compareSameTimeDuration(180, 179), 0);
    EXPECT_EQ(c->compareSameTimeDuration(180, 181), 0);
    // Two seconds apart is no longer the same. The sign tells the direction: 1 when the second
    // duration is longer, -1 when it is shorter.
    EXPECT_EQ(c->compareSameTimeDuration(180, 182), 1);
    EXPECT_EQ(c->compareSameTimeDuration(180, 178), -1);
    auto exact = make(crit("isDuration", "durationStruct", {{"isSame", true}, {"tolerance", 0}}));
    EXPECT_EQ(exact->compareSameTimeDuration(180, 180), 0);
    EXPECT_EQ(exact->compareSameTimeDuration(180, 181), 1);
}

// ---- Photos ----------------------------------------------------------------------

bool exif(const QBZTSearchController& c, SearchItemInfo i)
{
    return c.checkForExif(&i);
}

// A position is a positive number of degrees with a letter for the hemisphere. A null letter
// stands for a photo that does not record it.
SearchItemInfo photo(double lat, const QString& latRef, double lon = 0, const QString& lonRef = QString())
{
    SearchItemInfo i = makeItem("p.jpg", 100);
    i.setExifInfo(std::make_unique<ExifInfo>());
    i.exifInfo()->latitude = lat;
    i.exifInfo()->latitudeRef = latRef;
    i.exifInfo()->longitude = lon;
    i.exifInfo()->longitudeRef = lonRef;
    return i;
}

TEST_F(FilterTest, LocationToleranceOfThirtySixSeconds)
{
    auto c = make(crit("isLocationTaken", "locationTakenStruct",
                       {{"isTolerance", true}, {"toleranceDegressValue", 0}, {"toleranceMinutesValue", 0},
                        {"toleranceSecondValue", 36.0}, {"isLatitude", true}, {"latitudeWhichItem", 1},
                        {"latitudeDegressValue", 48}, {"latitudeRef", "N"}}));
    // 36 seconds are 36/3600 of a degree, which is 0.01. That has no exact binary form, so the
    // test allows a small difference.
    EXPECT_NEAR(c->criteria()->locationTolerance(), 0.01, 1e-6);
    // These are at most 0.0099 degrees from 48. The next loop begins at a distance of 0.01, which
    // is already too far.
    for (double v : {47.9901, 48.0, 48.0099})
        EXPECT_TRUE(exif(*c, photo(v, "N"))) << v;
    for (double v : {47.99, 48.01, 47.98, 48.02})
        EXPECT_FALSE(exif(*c, photo(v, "N"))) << v;
    // The hemisphere must be the criterion's.
    EXPECT_FALSE(exif(*c, photo(48.0, "S")));
    // A photo without a hemisphere is not assumed to be in the criterion's.
    EXPECT_FALSE(exif(*c, photo(48.0, QString())));
}

TEST_F(FilterTest, SouthernAndWesternPositionsKeepTheirHemisphere)
{
    auto c = make(crit("isLocationTaken", "locationTakenStruct",
                       {{"isLatitude", true}, {"latitudeWhichItem", 7}, {"latitudeDegressValue", 33},
                        {"latitudeBetDegressValue", 34}, {"latitudeRef", "S"}, {"isLongitude", true},
                        {"longitudeWhichItem", 3}, {"longitudeDegressValue", 70}, {"longitudeRef", "W"}}));
    // Both conditions hold: 33.5 lies between 33 and 34 south, and 70.5 is more than 70 west. Each
    // case below spoils just one of them.
    EXPECT_TRUE(exif(*c, photo(33.5, "S", 70.5, "W")));    // Santiago-ish
    EXPECT_FALSE(exif(*c, photo(33.5, "N", 70.5, "W")));
    EXPECT_FALSE(exif(*c, photo(33.5, "S", 70.5, "E")));
    EXPECT_FALSE(exif(*c, photo(33.5, "S", 69.5, "W")));   // not greater than 70 west
    EXPECT_FALSE(exif(*c, photo(35.0, "S", 70.5, "W")));   // outside the latitude band

    // Latitude "is" without tolerance matches the equal value only.
    auto exact = make(crit("isLocationTaken", "locationTakenStruct",
                           {{"isLatitude", true}, {"latitudeWhichItem", 1}, {"latitudeDegressValue", 33},
                            {"latitudeMinutesValue", 30}, {"latitudeRef", "S"}}));
    // 33 degrees and 30 minutes are 33.5, which a double holds exactly, so comparing for equality
    // works here.
    EXPECT_TRUE(exif(*exact, photo(33.5, "S")));
    EXPECT_FALSE(exif(*exact, photo(33.5001, "S")));
}

TEST_F(FilterTest, PixelSizeAndCamera)
{
    auto sized = [](qint32 w, qint32 h, const QString& camera = QString()) {
        SearchItemInfo i = photo(0, QString());
        i.exifInfo()->width = w;
        i.exifInfo()->height = h;
        i.exifInfo()->camera = camera;
        return i;
    };
    auto between = make(crit("isPixelsSize", "pixelsSizeStruct",
                             {{"whichItem", 7}, {"isWidth", true}, {"width", 100}, {"widthBetween", 200}}));
    // Both bounds belong to the range. The height is not asked for, so a height of 1 does no harm.
    for (qint32 w : {100, 150, 200})
        EXPECT_TRUE(exif(*between, sized(w, 1))) << w;
    for (qint32 w : {99, 201, 0})
        EXPECT_FALSE(exif(*between, sized(w, 1))) << w;

    auto greater = make(crit("isPixelsSize", "pixelsSizeStruct",
                             {{"whichItem", 3}, {"isWidth", true}, {"width", 1000}, {"isHeight", true}, {"height", 1000}}));
    EXPECT_TRUE(exif(*greater, sized(1001, 1001)));
    // Both sides have to be greater: the width is, but 1000 is not greater than 1000.
    EXPECT_FALSE(exif(*greater, sized(2000, 1000)));

    auto contains = make(crit("isCameraModel", "cameraModelStruct", {{"whichItem", 1}, {"string", "canon, eos"}}));
    // The comma separates two texts and the camera must contain both, in any case. The PowerShot
    // below has "canon" but not "eos".
    EXPECT_TRUE(exif(*contains, sized(1, 1, "Canon EOS 5D")));
    EXPECT_FALSE(exif(*contains, sized(1, 1, "Canon PowerShot")));
    EXPECT_FALSE(exif(*contains, sized(1, 1)));
    auto isTwo = make(crit("isCameraModel", "cameraModelStruct", {{"whichItem", 4}, {"string", "A, B"}}));
    // Under "is", every listed text has to equal the camera, which no single name can do for both
    // A and B.
    EXPECT_FALSE(exif(*isTwo, sized(1, 1, "A")));
    auto same = make(crit("isCameraModel", "cameraModelStruct", {{"isSame", true}}));
    // A photo that names no camera has nothing to compare, so it is no candidate for a duplicate
    // search.
    EXPECT_FALSE(exif(*same, sized(1, 1)));
    EXPECT_TRUE(exif(*same, sized(1, 1, "X")));
}

TEST_F(FilterTest, ImageWithoutExifFailsEveryPhotoCriterion)
{
    const QString path = tree.file("notes.jpg", "not an image at all");
    const QVariantMap criteria[] = {
        crit("isDateTaken", "dateTakenStruct", {{"isSame", true}}),
        crit("isLocationTaken", "locationTakenStruct", {{"isSame", true}}),
        crit("isPixelsSize", "pixelsSizeStruct", {{"whichItem", 2}, {"isWidth", true}, {"width", 100000}}),
        crit("isCameraModel", "cameraModelStruct", {{"whichItem", 5}, {"string", "nothing"}}),
    };
    for (const QVariantMap& cr : criteria) {
        auto c = make(cr);
        // 19 is the length in bytes of the text written to the file.
        SearchItemInfo i = makeItem("notes.jpg", 19);
        // No photo data is put in by hand this time, so the record needs a real file for the
        // filter to read.
        i.ref = FileRef::fromPath(path);
        // The map is ordered by key, so its first key is either the flag or the settings key; both
        // tell which criterion failed.
        EXPECT_FALSE(c->checkForNoSameUniqueCriteria(&i)) << cr.firstKey().toStdString();
        // A failed read leaves no empty photo data behind in the record.
        EXPECT_FALSE(i.exifInfo());
    }
    // A photo without a date taken fails a date test.
    auto dated = make(crit("isDateTaken", "dateTakenStruct", {{"isSame", true}}));
    // This record does have photo data, with a position but no date, so only the missing date can
    // fail it.
    EXPECT_FALSE(exif(*dated, photo(1, "N")));
}

} // namespace
