// The song tag reader over hand-built MP3 and MPEG-4 files.
#include "MediaFixtures.h"
#include "engine/QBZTSongTagController.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ferrow;
using ferrow::test::TempTree;
using namespace ferrow::test::songbytes;

namespace {

QByteArray fixed(const QByteArray& text, int n)
{
    QByteArray out = text.left(n);
    out.append(QByteArray(n - out.size(), '\0'));
    return out;
}

QByteArray id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album, const QByteArray& year,
                 unsigned char genre)
{
    return QByteArray("TAG") + fixed(title, 30) + fixed(artist, 30) + fixed(album, 30) + fixed(year, 4)
        + fixed("comment", 30) + char(genre);
}

QByteArray imageBytes(int w, int h, const char* format = "PNG")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

class SongTags : public ::testing::Test {
protected:
    std::unique_ptr<SongTagData> mp3(const QByteArray& bytes)
    {
        return reader.songTagsFromFSRef(FileRef::fromPath(tree.file(QStringLiteral("s%1.mp3").arg(++n), bytes)), false,
                                        true);
    }
    std::unique_ptr<SongTagData> m4a(const QByteArray& bytes, bool isDuration = false)
    {
        return reader.songTagsFromFSRef(FileRef::fromPath(tree.file(QStringLiteral("s%1.m4a").arg(++n), bytes)),
                                        isDuration, false);
    }
    TempTree tree;
    QBZTSongTagController reader;
    int n = 0;
};

TEST_F(SongTags, Id3v2WinsOverId3v1AndBigFramesFallThrough)
{
    const QByteArray v1 = id3v1("Old Title", "Old Artist", "Old Album", "1999", 17);
    auto rec = mp3(id3v2(3, textFrame(3, "TIT2", "New Title") + textFrame(3, "TPE1", "New Artist")) + silentMpeg(3) + v1);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "New Title");
    EXPECT_EQ(rec->artist, "New Artist");
    EXPECT_TRUE(rec->album.isNull());
    EXPECT_TRUE(rec->genre.isNull());
    EXPECT_TRUE(rec->year.isNull());

    // A tag holding only a picture frame over 1024 bytes gives no record, so
    // the ID3v1 tag is read.
    rec = mp3(id3v2(3, frame(3, "APIC", QByteArray(5000, 'x'))) + silentMpeg(3) + v1);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "Old Title");
    EXPECT_EQ(rec->genre, "Rock");

    // Any small frame makes a record, even without the five known frames.
    rec = mp3(id3v2(3, textFrame(3, "COMM", "engxyz")) + v1);
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->hasNoTags());
}

TEST_F(SongTags, FrameSizesFollowTheVersion)
{
    // Size bytes 00 00 01 48: 200 in a 2.4 tag (syncsafe), 328 in a 2.3 tag.
    const QByteArray sizeBytes("\x00\x00\x01\x48", 4);
    const QByteArray v24 = QByteArray("TIT2") + sizeBytes + QByteArray(2, '\0') + '\0' + QByteArray(199, 'a');
    auto rec = mp3(id3v2(4, v24 + textFrame(4, "TPE1", "After")));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, QString(199, 'a'));
    EXPECT_EQ(rec->artist, "After");

    const QByteArray v23 = QByteArray("TIT2") + sizeBytes + QByteArray(2, '\0') + '\0' + QByteArray(327, 'b');
    rec = mp3(id3v2(3, v23 + textFrame(3, "TPE1", "After")));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, QString(327, 'b'));
    EXPECT_EQ(rec->artist, "After");

    // 2.2: three-letter identifiers and 24-bit sizes; a later frame of the
    // same kind replaces the earlier one.
    rec = mp3(id3v2(2, textFrame(2, "TT2", "First") + textFrame(2, "TAL", "Album") + textFrame(2, "TYE", "2001")
                           + textFrame(2, "TCO", "(13)") + textFrame(2, "TT2", "Second")));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "Second");
    EXPECT_EQ(rec->album, "Album");
    EXPECT_EQ(rec->year, "2001");
    EXPECT_EQ(rec->genre, "Pop");
}

TEST_F(SongTags, FrameTextEncodings)
{
    const struct {
        char encoding;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {0, QByteArray("Caf\xE9\0\0", 6), QString::fromUtf8("Café")},
        {1, QByteArray("\xFF\xFE" "C\0a\0f\0\xE9\0\0\0", 12), QString::fromUtf8("Café")},
        {1, QByteArray("\xFE\xFF" "\0C\0a\0f\0\xE9", 10), QString::fromUtf8("Café")},
        {2, QByteArray("\0C\0a\0f\0\xE9", 8), QString::fromUtf8("Café")},
        {3, QByteArray("Caf\xC3\xA9\0", 6), QString::fromUtf8("Café")},
    };
    for (const auto& c : cases) {
        auto rec = mp3(id3v2(3, textFrame(3, "TALB", c.bytes, c.encoding)));
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->album, c.expected) << int(c.encoding);
    }
    // A first byte above 3 is part of the text.
    auto rec = mp3(id3v2(3, frame(3, "TALB", "Album")));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->album, "Album");
    // A content of zero bytes, or only an encoding byte and terminators, stores nothing.
    rec = mp3(id3v2(3, frame(3, "TALB", QByteArray(8, '\0')) + textFrame(3, "TIT2", QByteArray(3, '\0'))));
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->hasNoTags());
}

TEST(SongGenre, GenreTextRule)
{
    const struct {
        const char* text;
        const char* genre; // nullptr: no genre
    } cases[] = {
        {"(13)", "Pop"},          // key 14
        {"13", "Pop"},
        {" +13", "Pop"},
        {"17", "Rock"},           // key 18
        {"(17)", "Rock"},
        {"(17)Rock", "Rock"},
        {"Rock", "Rock"},
        {"Space Jazz", "Space Jazz"},
        {"(0)", "0"},
        {"0", "0"},
        {"(149)", "150"},         // a key without text shows itself
        {"()", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const QString g = QBZTSongTagController::genre(QString::fromUtf8(c.text));
        if (c.genre)
            EXPECT_EQ(g, QString::fromUtf8(c.genre)) << c.text;
        else
            EXPECT_TRUE(g.isNull()) << c.text;
    }
}

TEST_F(SongTags, Id3v1Fields)
{
    const struct {
        unsigned char genreByte;
        const char* genre;
    } genres[] = {{0, "Blues"}, {13, "Pop"}, {125, "Dance Hall"}, {126, nullptr}, {255, nullptr}};
    for (const auto& g : genres) {
        auto rec = mp3(silentMpeg(2) + id3v1("Title", "Artist", "Album", "    ", g.genreByte));
        ASSERT_TRUE(rec);
        EXPECT_TRUE(rec->year.isNull()); // a blank year, the genre still read
        if (g.genre)
            EXPECT_EQ(rec->genre, g.genre);
        else
            EXPECT_TRUE(rec->genre.isNull()) << int(g.genreByte);
    }

    auto rec = mp3(silentMpeg(2) + id3v1(QByteArray("\0\0  Padded\0\0", 13), "Caf\xE9 Noir", "Album \n", "2004", 255));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "Padded");
    EXPECT_EQ(rec->artist, QString::fromUtf8("Café Noir")); // ISO-8859-1 text
    EXPECT_EQ(rec->album, "Album");
    EXPECT_EQ(rec->year, "2004");

    // Every field empty: still a record; a year of 0 is not kept.
    rec = mp3(silentMpeg(2) + id3v1("", "", "", "0000", 255));
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->hasNoTags());
    // No "TAG": no record.
    EXPECT_FALSE(mp3(silentMpeg(2)));
}

TEST_F(SongTags, Mpeg4Metadata)
{
    QByteArray items = ilstItem(copyright("nam"), "First Title") + ilstItem(copyright("ART"), "Artist")
        + ilstItem(copyright("ART"), "Other Artist") + ilstItem(copyright("alb"), "Album") + atom("gnre", dataAtom(be(14, 2), 0))
        + ilstItem(copyright("day"), "2007");
    auto rec = m4a(mpeg4(items));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "First Title");
    EXPECT_EQ(rec->artist, "Artist");
    EXPECT_EQ(rec->album, "Album");
    EXPECT_EQ(rec->genre, "Pop"); // gnre 14 looks up key 14
    EXPECT_TRUE(rec->year.isNull()); // five tags read: the walk stops

    // The first title stays; the second one still counts as a tag.
    items = ilstItem(copyright("nam"), "First") + ilstItem(copyright("nam"), "Second") + atom("trkn", dataAtom(be(3, 8), 0))
        + ilstItem(copyright("day"), "2007") + ilstItem(copyright("gen"), "Ambient Dub");
    rec = m4a(mpeg4(items));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "First");
    EXPECT_EQ(rec->year, "2007");
    EXPECT_EQ(rec->genre, "Ambient Dub");

    // The last item is read whatever bytes follow the metadata (here the
    // size of a large media data atom).
    rec = m4a(mpeg4(ilstItem(copyright("nam"), "Last"), 3));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "Last");

    // The movie header last: the file ends where the last item ends, and
    // that item is read whole, whichever it is.
    for (const auto& [last, value] : {std::pair{"day", "1999"}, std::pair{"gen", "Ambient Dub"},
                                      std::pair{"nam", "Closing Title"}}) {
        SCOPED_TRACE(last);
        const QByteArray name = copyright(last);
        const QByteArray before = name == copyright("nam") ? ilstItem(copyright("ART"), "Artist")
                                                           : ilstItem(copyright("nam"), "Title");
        rec = m4a(mpeg4(before + ilstItem(name, value), 2, true));
        ASSERT_TRUE(rec);
        const QString read = name == copyright("day") ? rec->year : name == copyright("gen") ? rec->genre : rec->title;
        EXPECT_EQ(read, QString::fromLatin1(value));
    }
    // An item that really runs past the end of the file is still dropped.
    {
        QByteArray cut = mpeg4(ilstItem(copyright("nam"), "Title") + ilstItem(copyright("day"), "2011"), 2, true);
        cut.chop(2);
        rec = m4a(cut);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->title, "Title");
        EXPECT_TRUE(rec->year.isNull());
    }

    // No "meta": no record, or an empty one when a duration is wanted.
    const QByteArray bare = atom("ftyp", "M4A ") + atom("moov", atom("trak", QByteArray(20, '\0')));
    EXPECT_FALSE(m4a(bare));
    rec = m4a(bare, true);
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->hasNoTags());
}

TEST_F(SongTags, CoverArt)
{
    const QByteArray png = imageBytes(4, 3);
    const QByteArray items = ilstItem(copyright("nam"), "T") + atom("covr", dataAtom(png, 14));
    const QString path = tree.file("cover.m4a", mpeg4(items));
    const QImage img = reader.coverArtWithFSRef(FileRef::fromPath(path), false);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(4, 3));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_TRUE(reader.coverArtWithFSRef(FileRef::fromPath(path), true).isNull());

    // The tag walk skips the picture by its size.
    auto rec = reader.songTagsFromFSRef(FileRef::fromPath(tree.file("cover2.m4a", mpeg4(atom("covr", dataAtom(png, 14)) + ilstItem(copyright("ART"), "Behind")))), false, false);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->artist, "Behind");

    EXPECT_TRUE(reader.coverArtWithFSRef(FileRef::fromPath(tree.file("none.m4a", mpeg4(ilstItem(copyright("nam"), "T")))), false).isNull());
}

// Broken files: nothing is read and nothing crashes.
TEST_F(SongTags, BrokenFilesGiveNoTags)
{
    const QByteArray good = textFrame(3, "TIT2", "Title");
    const QByteArray header3 = QByteArray("ID3\x03\x00\x00", 6);
    const struct {
        const char* what;
        QByteArray bytes;
    } mp3Cases[] = {
        {"empty file", QByteArray()},
        {"ID3 only", QByteArray("ID3")},
        {"truncated header", QByteArray("ID3\x03\x00\x00\x00", 7)},
        {"bad size byte", header3 + QByteArray("\x00\x00\x80\x10", 4) + good + QByteArray(16, '\0')},
        {"version FF", QByteArray("ID3\xFF\x00\x00", 6) + syncsafe(quint32(good.size())) + good},
        {"version 5", QByteArray("ID3\x05\x00\x00", 6) + syncsafe(quint32(good.size())) + good},
        {"huge 2.3 frame", id3v2(3, QByteArray("TIT2\xFF\xFF\xFF\xFF\0\0", 10) + "\0Title") + silentMpeg(1)},
        {"huge 2.4 frame", id3v2(4, QByteArray("TIT2\x7F\x7F\x7F\x7F\0\0", 10) + "\0Title") + silentMpeg(1)},
        {"huge 2.2 frame", id3v2(2, QByteArray("TT2\xFF\xFF\xFF", 6) + "\0Title") + silentMpeg(1)},
        {"zero-size frames", id3v2(3, QByteArray("TIT2\0\0\0\0\0\0TPE1\0\0\0\0\0\0", 20))},
        {"frame header cut by the tag end", header3 + syncsafe(6) + QByteArray("TIT2\0\0", 6) + silentMpeg(1)},
        {"short file", QByteArray("TAG")},
    };
    for (const auto& c : mp3Cases) {
        auto rec = mp3(c.bytes);
        EXPECT_FALSE(rec) << c.what;
    }

    const QByteArray nam = ilstItem(copyright("nam"), "Title");
    const struct {
        const char* what;
        QByteArray bytes;
    } mp4Cases[] = {
        {"meta at the start", QByteArray("meta") + nam},
        {"meta with size 0", be(0, 4) + "meta" + QByteArray(12, '\0')},
        {"meta larger than the file", be(0xFFFFFF, 4) + "meta" + be(0, 4) + be(0x40, 4) + copyright("nam")},
        {"meta cut off", be(200, 4) + "me"},
        {"gnre at the end", be(100, 4) + "meta" + be(0, 4) + be(0x1A, 4) + "gnre"},
        {"covr of size 0", be(100, 4) + "meta" + be(0, 4) + be(0, 4) + "covr" + QByteArray(30, 'x')},
        {"covr past the end", be(100, 4) + "meta" + QByteArray("\xFF\xFF\xFF") + "covr" + QByteArray(3, '\0')},
        {"name atom larger than the rest", be(100, 4) + "meta" + be(0, 4) + be(0xF0, 4) + copyright("nam") + "dat"},
        {"data without a value", be(100, 4) + "meta" + be(0, 4) + be(0x10, 4) + copyright("nam") + "data"},
        {"free atom first", be(100, 4) + "meta" + be(0, 4) + atom("free", QByteArray(8, '\0')) + nam},
        {"invalid UTF-8", be(100, 4) + "meta" + be(0, 4) + ilstItem(copyright("nam"), "\xFF\xFE\xC3")},
    };
    for (const auto& c : mp4Cases) {
        auto rec = m4a(c.bytes);
        EXPECT_TRUE(!rec || rec->hasNoTags()) << c.what;
        EXPECT_TRUE(reader.coverArtWithFSRef(FileRef::fromPath(tree.at(QStringLiteral("s%1.m4a").arg(n))), false).isNull())
            << c.what;
    }

    // Missing file.
    EXPECT_FALSE(reader.songTagsFromFSRef(FileRef::fromPath(tree.at("absent.mp3")), false, true));
    EXPECT_FALSE(reader.songTagsFromFSRef(FileRef{tree.at("absent.m4a"), 0, 0}, false, false));
}

// A file cut short keeps the frames that lie whole within it; the frame the
// cut runs through is dropped.
TEST_F(SongTags, CutFilesKeepTheFramesThatLieWithinThem)
{
    const QByteArray title = textFrame(3, "TIT2", "Title");
    const QByteArray artist = textFrame(3, "TPE1", "Artist");
    const QByteArray header3 = QByteArray("ID3\x03\x00\x00", 6);
    const QByteArray whole = id3v2(3, title + artist, 64) + silentMpeg(4);
    const int artistEnd = 10 + title.size() + artist.size();
    const struct {
        const char* what;
        QByteArray bytes;
        const char* title;   // nullptr: no record at all
        const char* artist;
    } cases[] = {
        {"cut in the padding", whole.left(artistEnd + 3), "Title", "Artist"},
        {"cut at the end of the last frame", whole.left(artistEnd), "Title", "Artist"},
        {"cut inside the second frame", whole.left(artistEnd - 2), "Title", ""},
        {"cut inside the second frame's header", whole.left(10 + title.size() + 5), "Title", ""},
        {"cut inside the first frame", whole.left(10 + title.size() - 1), nullptr, nullptr},
        {"a tag claiming far more than the file", header3 + syncsafe(5000) + title, "Title", ""},
        // A frame may run past the tag's end into the audio: it is read
        // whole, as far as it lies in the file.
        {"a frame past the tag's end", header3 + syncsafe(12) + frame(3, "TPE1", QByteArray("\0Artist", 7))
                                           + silentMpeg(1),
         "", "Artist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rec = mp3(c.bytes);
        if (!c.title) {
            EXPECT_FALSE(rec);
            continue;
        }
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->title, QString::fromUtf8(c.title));
        EXPECT_EQ(rec->artist, QString::fromUtf8(c.artist));
    }
}

// Random damage to good files never crashes a reader or reads past a buffer.
TEST_F(SongTags, RandomDamageIsSurvived)
{
    const QByteArray mp3Good = id3v2(4, textFrame(4, "TIT2", "Title") + textFrame(4, "TCON", "(13)")
                                            + frame(4, "APIC", QByteArray(1500, 'p')))
        + silentMpeg(2) + id3v1("T", "A", "B", "2000", 3);
    const QByteArray m4aGood = mpeg4(ilstItem(copyright("nam"), "Title") + atom("gnre", dataAtom(be(14, 2), 0))
                                     + atom("covr", dataAtom(imageBytes(2, 2, "BMP"), 14)));
    // Damaged pictures make the image decoders warn; those warnings are expected here.
    // (The picture is a BMP, decoded by Qt itself, which does not print on its own.)
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QRandomGenerator rng(20260517);
    for (int round = 0; round < 300; ++round) {
        for (bool isMp3 : {true, false}) {
            QByteArray bytes = isMp3 ? mp3Good : m4aGood;
            const int edits = 1 + int(rng.bounded(6));
            for (int e = 0; e < edits; ++e)
                bytes[int(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256));
            if (rng.bounded(4) == 0)
                bytes.truncate(int(rng.bounded(quint32(bytes.size()))));
            const FileRef ref = FileRef::fromPath(tree.file(QStringLiteral("fuzz.%1").arg(isMp3 ? "mp3" : "m4a"), bytes));
            reader.songTagsFromFSRef(ref, true, isMp3);
            reader.coverArtWithFSRef(ref, isMp3);
        }
    }
    qInstallMessageHandler(previous);
    SUCCEED();
}

TEST_F(SongTags, DurationsAndBitRates)
{
    // 400 frames of 417 bytes at 128 kbit/s: 10.4 seconds.
    const QString song = tree.file("silent.mp3", id3v2(3, textFrame(3, "TIT2", "Quiet")) + silentMpeg(400));
    SongTagData info;
    reader.songDurationWithFSRef(FileRef::fromPath(song), info);
    EXPECT_EQ(info.duration, 10);
    EXPECT_EQ(info.bitRate, 128);

    const QByteArray m4 = mpeg4(ilstItem(copyright("nam"), "T"), 7);
    for (const char* name : {"song.m4a", "song.m4p", "song.m4b"}) {
        SongTagData m;
        reader.songDurationWithFSRef(FileRef::fromPath(tree.file(name, m4)), m);
        EXPECT_EQ(m.duration, 7) << name;
        EXPECT_EQ(m.bitRate, 128) << name;
    }

    // Not audio: the record is left as it was.
    SongTagData none;
    none.duration = 3;
    reader.songDurationWithFSRef(FileRef::fromPath(tree.file("text.mp3", "not a song")), none);
    EXPECT_EQ(none.duration, 3);
    EXPECT_EQ(none.bitRate, 0);

    // One entry per path, in order; a missing path gets zeroes.
    const QVariantList list = reader.songsTimeWithArray({song, tree.at("missing.mp3"), tree.at("song.m4a")});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toMap().value("duration").toInt(), 10);
    EXPECT_EQ(list[0].toMap().value("bitRate").toInt(), 128);
    EXPECT_EQ(list[1].toMap().value("duration").toInt(), 0);
    EXPECT_EQ(list[1].toMap().value("bitRate").toInt(), 0);
    EXPECT_TRUE(list[1].toMap().contains("duration"));
    EXPECT_EQ(list[2].toMap().value("duration").toInt(), 7);
    EXPECT_TRUE(reader.songsTimeWithArray({}).isEmpty());
}

// Two walking workers, each with its own reader, read the same files at once
// and get the same answers as a single reader.
TEST_F(SongTags, WorkersReadInParallel)
{
    const FileRef mp3Ref = FileRef::fromPath(tree.file("p.mp3", id3v2(3, textFrame(3, "TIT2", "Parallel")
                                                                            + textFrame(3, "TCON", "(13)"))
                                                                    + silentMpeg(50)));
    const FileRef m4aRef = FileRef::fromPath(tree.file("p.m4a", mpeg4(ilstItem(copyright("nam"), "Parallel"), 3)));
    std::atomic<int> mismatches{0};
    auto work = [&] {
        QBZTSongTagController own;
        for (int i = 0; i < 200; ++i) {
            auto a = own.songTagsFromFSRef(mp3Ref, false, true);
            auto b = own.songTagsFromFSRef(m4aRef, true, false);
            SongTagData d;
            own.songDurationWithFSRef(m4aRef, d);
            if (!a || a->title != "Parallel" || a->genre != "Pop" || !b || b->title != "Parallel" || d.duration != 3)
                ++mismatches;
        }
    };
    std::thread t1(work);
    std::thread t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(SongTagController, SharedInstanceAndInitialization)
{
    QBZTSongTagController& a = QBZTSongTagController::sharedControl();
    EXPECT_EQ(&a, &QBZTSongTagController::sharedControl());
    SongTagData info;
    info.title = "x";
    info.duration = 4;
    info.isSyncSong = 1;
    QBZTSongTagController::initializeSongInfo(info);
    EXPECT_TRUE(info.title.isNull());
    EXPECT_EQ(info.duration, 0);
    EXPECT_EQ(info.isSyncSong, 0);
}

} // namespace
