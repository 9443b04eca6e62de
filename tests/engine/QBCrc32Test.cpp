#include "ContentFixtures.h"
#include "TestSupport.h"

#include "engine/QBCrc32.h"
#include "platform/FinderInfo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace ferrow;
using namespace ferrow::test::content;

namespace {

FileRef ref(const QString& path)
{
    return FileRef::fromPath(path);
}

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.generate() & 0xFF);
    return b;
}

// The register after bytes, one byte at a time through the table.
quint32 bytewise(const QBCrc32& c, quint32 reg, const QByteArray& bytes)
{
    for (char ch : bytes)
        reg = (reg >> 8) ^ c.crcTable()[(reg ^ quint8(ch)) & 0xFF];
    return reg;
}

// What a walk would have seen of the item at path.
SearchWalkFacts walkFacts(const QString& path)
{
    SearchWalkFacts f;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return f;
    f.kind = quint16(st.st_mode & S_IFMT);
    f.size = quint64(st.st_size);
    f.hasTime = true;
    f.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return f;
}

class ContentChecksums : public ::testing::Test {
protected:
    qint16 compareData(const QString& a, const QString& b, std::unique_ptr<CRCCache>& ca, std::unique_ptr<CRCCache>& cb)
    {
        return crc.compareContentOfFile(ref(a), ref(b), true, false, 0, 0, 0, 0, ca, cb);
    }
    QBCrc32 crc;
    test::TempTree tree;
};

} // namespace

TEST(Crc32Table, KnownValues)
{
    QBCrc32 c;
    EXPECT_EQ(c.crcTable()[0], 0u);
    EXPECT_EQ(c.crcTable()[1], 0x77073096u);
    EXPECT_EQ(c.crcTable()[128], 0xEDB88320u);
    EXPECT_EQ(c.crcTable()[255], 0x2D02EF8Du);

    const struct {
        QByteArray text;
        quint32 crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(QBCrc32::crc32Of(k.text.constData(), std::size_t(k.text.size())), k.crc) << k.text.constData();
        EXPECT_EQ(~bytewise(c, 0xFFFFFFFFu, k.text), k.crc) << k.text.constData();
    }
    // A million 'a's, a long run through the fast path.
    const QByteArray million(1000000, 'a');
    EXPECT_EQ(QBCrc32::crc32Of(million.constData(), std::size_t(million.size())), 0xDC25BFBCu);
}

TEST(Crc32Table, FastPathEqualsTheTableAtEveryLengthAndAlignment)
{
    QBCrc32 c;
    const QByteArray data = randomBytes(70000, 7);
    for (qsizetype offset : {0, 1, 3, 8, 15}) {
        for (qsizetype len : {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 200, 255, 256, 257, 271, 320, 511, 512, 528,
                              4095, 4096, 4097, 65536}) {
            const QByteArray piece = data.mid(offset, len);
            const quint32 start = quint32(len * 2654435761u);
            EXPECT_EQ(QBCrc32::calculate_buffer_crc(std::size_t(piece.size()), start,
                                                    reinterpret_cast<const unsigned char*>(piece.constData())),
                      bytewise(c, start, piece))
                << "offset " << offset << " length " << len;
        }
    }
}

TEST(Crc32Table, CompareForSameNumber)
{
    EXPECT_EQ(QBCrc32::compareForSameNumber(5, 5), 0);
    EXPECT_EQ(QBCrc32::compareForSameNumber(4, 5), 1);
    EXPECT_EQ(QBCrc32::compareForSameNumber(6, 5), -1);
}

TEST_F(ContentChecksums, TwoEmptyDataForksAreTheSame)
{
    std::unique_ptr<CRCCache> a, b;
    EXPECT_EQ(compareData(tree.file("a"), tree.file("b"), a, b), 0);
}

TEST_F(ContentChecksums, LastByteOfA4097ByteFileIsFoundAfterTheSecondBlock)
{
    QByteArray bytes = randomBytes(4097, 1);
    const QString a = tree.file("a", bytes);
    bytes[4096] = char(bytes[4096] ^ 0x5A);
    const QString b = tree.file("b", bytes);
    std::unique_ptr<CRCCache> ca, cb;
    const qint16 r = compareData(a, b, ca, cb);
    EXPECT_TRUE(r == -1 || r == 1) << r;
    ASSERT_TRUE(ca && cb);
    // Both stopped at block 1: the first block agreed, the second did not.
    EXPECT_EQ((*ca)[0], 1u);
    EXPECT_EQ((*cb)[0], 1u);
    EXPECT_EQ((*ca)[1], (*cb)[1]);
    EXPECT_NE((*ca)[2], (*cb)[2]);
    // The answer orders by the running sums: the second below the first is -1.
    EXPECT_EQ(r, (*cb)[2] < (*ca)[2] ? -1 : 1);
    // The cached sums are the standard CRC-32 values of the blocks.
    EXPECT_EQ((*ca)[1], QBCrc32::crc32Of(bytes.constData(), 4096));
    // Reversing the pair reverses the answer.
    std::unique_ptr<CRCCache> ra, rb;
    EXPECT_EQ(compareData(b, a, rb, ra), -r);
}

TEST_F(ContentChecksums, DifferentLengthsOrNoForkCannotBeCompared)
{
    const QString a = tree.file("a", randomBytes(5000, 2));
    const QString b = tree.file("b", randomBytes(5001, 2));
    std::unique_ptr<CRCCache> ca, cb;
    EXPECT_EQ(compareData(a, b, ca, cb), -2);
    EXPECT_EQ(crc.bytesRead(), 0u);
    EXPECT_FALSE(ca);
    EXPECT_FALSE(cb);

    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(a), false, false, 0, 0, 0, 0, ca, cb), -2);
    EXPECT_EQ(compareData(a, tree.at("missing"), ca, cb), -2);
    EXPECT_EQ(compareData(a, tree.folder("dir"), ca, cb), -2);
    EXPECT_EQ(crc.bytesRead(), 0u);
}

TEST_F(ContentChecksums, AFileComparedWithThreeOthersIsReadOnce)
{
    const QByteArray x = randomBytes(5 * 4096, 3);
    const QString fx = tree.file("x", x);
    const QString fy = tree.file("y", x);
    const QString fz = tree.file("z", x);
    QByteArray w = x;
    w[10] = char(w[10] ^ 1);
    const QString fw = tree.file("w", w);

    std::unique_ptr<CRCCache> cx, cy, cz, cw;
    EXPECT_EQ(compareData(fx, fy, cx, cy), 0);
    EXPECT_EQ(crc.bytesRead(), quint64(2 * x.size()));
    EXPECT_EQ((*cx)[0], 4u);
    EXPECT_EQ(*cx, *cy);

    // The second and third comparisons take x's sums from its cache.
    EXPECT_EQ(compareData(fx, fz, cx, cz), 0);
    EXPECT_EQ(crc.bytesRead(), quint64(3 * x.size()));
    const qint16 r = compareData(fx, fw, cx, cw);
    ASSERT_TRUE(cw);
    EXPECT_EQ(r, (*cw)[1] < (*cx)[1] ? -1 : 1);
    EXPECT_EQ(crc.bytesRead(), quint64(3 * x.size() + 4096));
    EXPECT_EQ((*cw)[0], 0u);
}

TEST_F(ContentChecksums, ACacheLeftAtAnEarlyStopResumesThere)
{
    const QByteArray x = randomBytes(5 * 4096, 4);
    QByteArray v = x;
    v[2 * 4096 + 5] = char(v[2 * 4096 + 5] ^ 1);
    const QString fx = tree.file("x", x);
    const QString fv = tree.file("v", v);
    const QString fy = tree.file("y", x);

    std::unique_ptr<CRCCache> cx, cv, cy;
    EXPECT_NE(compareData(fx, fv, cx, cv), 0);
    EXPECT_EQ((*cx)[0], 2u);
    const quint64 before = crc.bytesRead();
    EXPECT_EQ(compareData(fx, fy, cx, cy), 0);
    // y whole, x from block 3 on.
    EXPECT_EQ(crc.bytesRead() - before, quint64(x.size() + 2 * 4096));
    EXPECT_EQ((*cx)[0], 4u);
    EXPECT_EQ(*cx, *cy);
}

TEST_F(ContentChecksums, AFullyCachedFileIsNotReadAgainButMustStillBeThere)
{
    const QByteArray x = randomBytes(3 * 4096 + 10, 8);
    const QString fx = tree.file("x", x);
    const QString fy = tree.file("y", x);
    const QString fz = tree.file("z", x);
    std::unique_ptr<CRCCache> cx, cy, cz;
    EXPECT_EQ(compareData(fx, fy, cx, cy), 0);
    const quint64 calls = crc.readCalls();
    EXPECT_EQ(compareData(fx, fy, cx, cy), 0); // both from their caches
    EXPECT_EQ(crc.readCalls(), calls);
    // A cached file that has gone, or changed its length, is not compared.
    ASSERT_TRUE(QFile::remove(fy));
    EXPECT_EQ(compareData(fx, fy, cx, cy), -2);
    tree.file("z", x + "more");
    EXPECT_EQ(compareData(fx, fz, cx, cz), -2);
}

TEST_F(ContentChecksums, CompleteCachesOrderTwoFilesUnreadAsReadingThemDoes)
{
    const QByteArray x = randomBytes(3 * 4096, 31);
    QByteArray y = x;
    y[4096 + 7] = char(y[4096 + 7] ^ 1);
    const QString fx = tree.file("x", x);
    const QString fy = tree.file("y", y);
    std::unique_ptr<CRCCache> rx, ry;
    const qint16 byReading = compareData(fx, fy, rx, ry);
    ASSERT_NE(byReading, 0);

    auto allSums = [&](const QString& path) {
        return QBCrc32::blockSumsFromStart(ref(path), walkFacts(path), [](quint32) { return true; });
    };
    std::unique_ptr<CRCCache> cx = allSums(fx), cy = allSums(fy);
    ASSERT_TRUE(QBCrc32::cacheIsComplete(cx.get()));
    ASSERT_TRUE(QBCrc32::cacheIsComplete(cy.get()));
    const quint64 calls = crc.readCalls();
    EXPECT_EQ(compareData(fx, fy, cx, cy), byReading);
    EXPECT_EQ(compareData(fy, fx, cy, cx), -byReading);
    EXPECT_EQ(crc.readCalls(), calls);
}

TEST_F(ContentChecksums, AFileKnownByItsSumsAloneIsTheSameOnlyWhereTheyCoverIt)
{
    // File one is not read: its cached sums stand for it. A file that agrees
    // with all of them is the same when they cover the whole of file one;
    // with block 0 alone, it goes one way, as every file that agrees does.
    const QByteArray x = randomBytes(3 * 4096, 32);
    const QString fx = tree.file("x", x);
    const QString fy = tree.file("y", x);
    const std::function<bool(quint32)> readOn[] = {[](quint32) { return true; }, [](quint32) { return false; }};
    const qint16 expected[] = {0, -1};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "every block" : "block 0");
        std::unique_ptr<CRCCache> cx = QBCrc32::blockSumsFromStart(ref(fx), walkFacts(fx), readOn[i]);
        ASSERT_TRUE(cx);
        std::unique_ptr<CRCCache> cy;
        ContentFileCheck check;
        check.oneFromCacheOnly = true;
        const quint64 before = crc.bytesRead();
        EXPECT_EQ(crc.compareContentOfFile(ref(fx), ref(fy), true, false, 0, 0, 0, 0, cx, cy, &check), expected[i]);
        EXPECT_EQ(check.failedFile, 0);
        // File two is read as far as the sums go; file one not at all.
        EXPECT_EQ(crc.bytesRead() - before, quint64(i == 0 ? x.size() : 4096));
    }
}

TEST_F(ContentChecksums, AFileThatEndsBeforeItsLengthCannotBeCompared)
{
    // Mail sizes beyond the end of both files: no block can be read.
    const QString a = tree.file("a", "12\nshort");
    const QString b = tree.file("b", "12\nshort");
    std::unique_ptr<CRCCache> ca, cb;
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(b), true, false, 9000, 9000, 2, 2, ca, cb), -2);
    // A cache that never got a sum is not left behind.
    EXPECT_FALSE(ca);
    EXPECT_FALSE(cb);
}

TEST_F(ContentChecksums, MailMessagesAreComparedWithoutTheirPropertyLists)
{
    const QByteArray message = "From: a@example.org\nSubject: hello\n\n" + randomBytes(9000, 5).toBase64() + "\n";
    const QByteArray head = QByteArray::number(message.size()) + "\n";
    const quint32 size = quint32(message.size());
    const qint16 chars = qint16(QByteArray::number(message.size()).size());
    const QString a = tree.file("a.emlx", head + message + "<plist><dict>one</dict></plist>");
    const QString b = tree.file("b.emlx", head + message + "<plist><dict>another, longer</dict></plist>");
    const QString c = tree.file("c.emlx", head + message + "<plist>third</plist>");
    QByteArray changed = message;
    changed[100] = 'Z';
    const QString d = tree.file("d.emlx", head + changed + "<plist><dict>one</dict></plist>");

    std::unique_ptr<CRCCache> ca, cb, cc, cd;
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(b), true, false, size, size, chars, chars, ca, cb), 0);
    const quint64 before = crc.bytesRead();
    // a again: its sums come from the cache; only c is read, from the byte
    // count's line feed to the end of the message.
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(c), true, false, size, size, chars, chars, ca, cc), 0);
    EXPECT_EQ(crc.bytesRead() - before, quint64(size + 1));
    EXPECT_NE(crc.compareContentOfFile(ref(a), ref(d), true, false, size, size, chars, chars, ca, cd), 0);
    // Messages that differ only in their last bytes are not the same.
    QByteArray lastByte = message;
    lastByte[lastByte.size() - 2] = 'Q';
    const QString e = tree.file("e.emlx", head + lastByte + "<plist><dict>one</dict></plist>");
    std::unique_ptr<CRCCache> ce;
    EXPECT_NE(crc.compareContentOfFile(ref(a), ref(e), true, false, size, size, chars, chars, ca, ce), 0);
    // Different message sizes are not compared.
    std::unique_ptr<CRCCache> x, y;
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(b), true, false, size, size + 1, chars, chars, x, y), -2);
}

TEST_F(ContentChecksums, ResourceForks)
{
    const QString a = tree.file("a", "same data");
    const QString b = tree.file("b", "same data");
    if (!supportsUserAttributes(a))
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(writeResourceFork(a, randomBytes(3000, 6)), kNoErr);
    ASSERT_EQ(writeResourceFork(b, randomBytes(3000, 6)), kNoErr);
    std::unique_ptr<CRCCache> ca, cb;
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(b), true, true, 0, 0, 0, 0, ca, cb), 0);
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(b), false, true, 0, 0, 0, 0, ca, cb), 0);

    QByteArray other = randomBytes(3000, 6);
    other[2500] = char(other[2500] ^ 1);
    ASSERT_EQ(writeResourceFork(b, other), kNoErr);
    std::unique_ptr<CRCCache> da, db;
    EXPECT_NE(crc.compareContentOfFile(ref(a), ref(b), false, true, 0, 0, 0, 0, da, db), 0);
    // Equal data, different resources: not the same.
    EXPECT_NE(crc.compareContentOfFile(ref(a), ref(b), true, true, 0, 0, 0, 0, da, db), 0);
    // Data alone: the same.
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(b), true, false, 0, 0, 0, 0, da, db), 0);
    ASSERT_EQ(writeResourceFork(b, randomBytes(10, 6)), kNoErr);
    EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(b), false, true, 0, 0, 0, 0, da, db), -2);
}

TEST_F(ContentChecksums, ASymbolicLinkIsNeverReadThrough)
{
    const QByteArray x = randomBytes(2 * 4096 + 7, 9);
    const QString a = tree.file("a", x);
    const QString b = tree.file("b", x);
    const QString link = tree.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(a, link));
    // Resource forks alone: the link's fork is not its target's.
    if (supportsUserAttributes(a)) {
        ASSERT_EQ(writeResourceFork(a, randomBytes(500, 3)), kNoErr);
        std::unique_ptr<CRCCache> ca, cl;
        EXPECT_EQ(crc.compareContentOfFile(ref(a), ref(link), false, true, 0, 0, 0, 0, ca, cl), -2);
        EXPECT_EQ(crc.compareContentOfFile(ref(link), ref(a), false, true, 0, 0, 0, 0, cl, ca), -2);
    }
    // A fully cached file that has been replaced by a link to an equal file
    // is not taken from its cache as if it were still there.
    std::unique_ptr<CRCCache> ca, cb;
    ASSERT_EQ(compareData(a, b, ca, cb), 0);
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(QFile::link(a, b));
    EXPECT_EQ(compareData(a, b, ca, cb), -2);
}

TEST_F(ContentChecksums, SumsReadAheadAreThoseTheComparisonMakes)
{
    // Lengths around a block, a read run and a run and a bit.
    const qsizetype chunk = qsizetype(QBCrc32::kReadChunk);
    for (qsizetype length : {qsizetype(4097), qsizetype(8192), qsizetype(3 * 4096 + 10), chunk + 5, 2 * chunk + 4096}) {
        SCOPED_TRACE(length);
        const QByteArray x = randomBytes(length, quint32(length));
        QByteArray late = x;
        late[length - 1] = char(late[length - 1] ^ 1);
        const QString fx = tree.file(QStringLiteral("x%1").arg(length), x);
        const QString fy = tree.file(QStringLiteral("y%1").arg(length), x);
        const QString fl = tree.file(QStringLiteral("l%1").arg(length), late);

        std::unique_ptr<CRCCache> cx, cy;
        ASSERT_EQ(compareData(fx, fy, cx, cy), 0);
        ASSERT_TRUE(QBCrc32::cacheIsComplete(cx.get()));

        // The whole file: the comparison's complete cache, entry for entry.
        quint64 read = 0;
        bool asked = false;
        std::unique_ptr<CRCCache> whole = QBCrc32::blockSumsFromStart(
            ref(fx), walkFacts(fx),
            [&](quint32 first) {
                asked = true;
                EXPECT_EQ(first, (*cx)[1]);
                return true;
            },
            &read);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(asked);
        EXPECT_EQ(*whole, *cx);
        EXPECT_EQ(read, quint64(length));

        // Block 0 alone: a partial cache the comparison resumes after, with
        // the answers and the sums of a comparison from the start.
        read = 0;
        std::unique_ptr<CRCCache> head =
            QBCrc32::blockSumsFromStart(ref(fx), walkFacts(fx), [](quint32) { return false; }, &read);
        ASSERT_TRUE(head);
        EXPECT_FALSE(QBCrc32::cacheIsComplete(head.get()));
        EXPECT_EQ((*head)[0], 0u);
        EXPECT_EQ((*head)[1], (*cx)[1]);
        EXPECT_EQ(read, 4096u);
        std::unique_ptr<CRCCache> fresh, cl, cl2;
        const qint16 expected = compareData(fx, fl, fresh, cl);
        EXPECT_NE(expected, 0);
        EXPECT_EQ(compareData(fx, fl, head, cl2), expected);
        EXPECT_EQ(*head, *fresh);
        std::unique_ptr<CRCCache> head2 =
            QBCrc32::blockSumsFromStart(ref(fx), walkFacts(fx), [](quint32) { return false; });
        std::unique_ptr<CRCCache> cy2;
        EXPECT_EQ(compareData(fx, fy, head2, cy2), 0);
        EXPECT_EQ(*head2, *cx);
    }
}

TEST_F(ContentChecksums, SumsAreNotReadAheadForAnItemThatIsNotWhatTheWalkSaw)
{
    const QByteArray x = randomBytes(3 * 4096, 21);
    const QString fx = tree.file("x", x);
    const SearchWalkFacts seen = walkFacts(fx);
    auto sums = [&](const QString& path, const SearchWalkFacts& facts) {
        return QBCrc32::blockSumsFromStart(ref(path), facts, [](quint32) { return true; });
    };
    ASSERT_TRUE(sums(fx, seen));

    SearchWalkFacts longer = seen;
    longer.size += 1;
    SearchWalkFacts touched = seen;
    touched.mtimeNs += 1;
    SearchWalkFacts folder = seen;
    folder.kind = S_IFDIR;
    SearchWalkFacts empty = seen;
    empty.size = 0;
    EXPECT_FALSE(sums(fx, longer));
    EXPECT_FALSE(sums(fx, touched));
    EXPECT_FALSE(sums(fx, folder));
    EXPECT_FALSE(sums(fx, empty));
    EXPECT_FALSE(sums(tree.at("missing"), seen));
    EXPECT_FALSE(sums(tree.folder("dir"), seen));

    // A path that became a symbolic link is not read through.
    const QString link = tree.at("link");
    ASSERT_TRUE(QFile::link(fx, link));
    EXPECT_FALSE(sums(link, seen));

    // A file shorter than the walk saw cannot be read to its length.
    const QString shorter = tree.file("shorter", x);
    SearchWalkFacts shorterSeen = walkFacts(shorter);
    ASSERT_TRUE(QFile::resize(shorter, 4096));
    shorterSeen.hasTime = false;
    shorterSeen.size = 3 * 4096;
    EXPECT_FALSE(sums(shorter, shorterSeen));
}

TEST_F(ContentChecksums, APngAndATiffOfTheSamePixelsAreTheSameImage)
{
    const QImage picture = samplePicture();
    const QString png = tree.file("p.png", pngOf(picture));
    const QString tif = tree.file("p.tif", tiffOf(picture));
    const QString packed = tree.file("q.tiff", tiffOf(picture, true, true));
    const QString other = tree.file("o.png", pngOf(samplePicture(7, 5, 1)));
    const QString text = tree.file("t.png", "this is not a picture");

    std::unique_ptr<ImageDigest> dp, dt, dq;
    EXPECT_EQ(QBCrc32::compareContentOfPhoto(ref(png), ref(tif), dp, dt), 0);
    ASSERT_TRUE(dp && dt);
    EXPECT_EQ(dp->size(), 2u);
    EXPECT_EQ((*dp)[0], quint32(7 * 5 * 4));
    EXPECT_EQ(*dp, *dt);
    EXPECT_EQ(QBCrc32::compareContentOfPhoto(ref(tif), ref(packed), dt, dq), 0);

    std::unique_ptr<ImageDigest> d1, d2;
    const qint16 r = QBCrc32::compareContentOfPhoto(ref(png), ref(other), d1, d2);
    ASSERT_TRUE(d1 && d2);
    EXPECT_EQ(r, (*d1)[1] < (*d2)[1] ? 1 : -1);

    // A different size of picture is ordered by the pixel-data length first.
    const QString bigger = tree.file("b.png", pngOf(samplePicture(9, 5)));
    std::unique_ptr<ImageDigest> e1, e2;
    EXPECT_EQ(QBCrc32::compareContentOfPhoto(ref(png), ref(bigger), e1, e2), 1);

    // Not a picture: -2, the other file's digest is kept in its slot.
    std::unique_ptr<ImageDigest> f1, f2;
    EXPECT_EQ(QBCrc32::compareContentOfPhoto(ref(png), ref(text), f1, f2), -2);
    EXPECT_TRUE(f1);
    EXPECT_FALSE(f2);
    EXPECT_FALSE(QBCrc32::CRCForImageWithFSRef(ref(tree.at("missing.png"))));
}

// TIFF is read by Qt's plugin (Debian's qt6-image-formats-plugins); these
// are the hostile files the image digest meets through it.
TEST(TiffPlugin, ReadsTiffAndRefusesHostileFiles)
{
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("tiff"))
        << "the Qt TIFF plugin (qt6-image-formats-plugins) is not installed";
    const QImage picture = samplePicture(4, 3);
    const QByteArray good = tiffOf(picture);
    auto read = [](const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return reader.read();
    };
    EXPECT_EQ(read(good).convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(read(tiffOf(picture, true, true)).convertToFormat(QImage::Format_RGB32), picture);

    QByteArray badIfd = good;
    badIfd[4] = char(0xF0);
    // Dimensions far beyond what the strips hold are refused before any
    // allocation of the pixels.
    QByteArray huge = good;
    const int widthAt = 8 + 2 + 8; // value of the first entry (ImageWidth)
    huge[widthAt] = char(0xFF);
    huge[widthAt + 1] = char(0xFF);
    const int heightAt = widthAt + 12;
    huge[heightAt] = char(0xFF);
    huge[heightAt + 1] = char(0xFF);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"offset of the first directory past the end", badIfd},
        {"65535 x 65535 pixels in a 100-byte file", huge},
        {"header only", QByteArray("II*\0", 4)},
        {"header and a directory offset only", QByteArray("MM\0*\0\0\0\x08", 8)},
        {"not a TIFF", QByteArray("GIF89a")},
    };
    // libtiff and the plugin warn about each of these; the warnings are expected.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (const auto& c : cases)
        EXPECT_TRUE(read(c.bytes).isNull()) << c.name;
    // Every truncation is survived; the digest of a file that gives no image is none.
    for (qsizetype n = 0; n < good.size(); ++n)
        (void)read(good.left(n));
    test::TempTree tree;
    EXPECT_FALSE(QBCrc32::CRCForImageWithFSRef(FileRef::fromPath(tree.file("huge.tif", huge))));
    EXPECT_TRUE(QBCrc32::CRCForImageWithFSRef(FileRef::fromPath(tree.file("good.tif", good))));
    qInstallMessageHandler(previous);
}

// The sums of a file of one block, opened by its path or by its name in its
// open folder, are the same; a link in its place, another size or a name
// that is not there give none.
TEST(QBCrc32SmallFile, SumsByNameInTheOpenFolderAreThoseByPath)
{
    test::TempTree tree;
    const QByteArray bytes("small file contents");
    const QString path = tree.file("d/one.txt", bytes);
    ASSERT_TRUE(QFile::link(path, tree.at("d/link.txt")));
    const FileRef ref = FileRef::fromPath(path);
    const int folder = ::open(QFile::encodeName(tree.at("d")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const auto byPath = QBCrc32::blockSumsOfSmallFile(ref, quint64(bytes.size()));
    const auto byName = QBCrc32::blockSumsOfSmallFile(ref, quint64(bytes.size()), folder, "one.txt");
    ASSERT_TRUE(byPath);
    ASSERT_TRUE(byName);
    EXPECT_EQ(*byPath, *byName);
    EXPECT_FALSE(QBCrc32::blockSumsOfSmallFile(ref, quint64(bytes.size()), folder, "link.txt"));
    EXPECT_FALSE(QBCrc32::blockSumsOfSmallFile(ref, quint64(bytes.size()) + 1, folder, "one.txt"));
    EXPECT_FALSE(QBCrc32::blockSumsOfSmallFile(ref, quint64(bytes.size()), folder, "gone.txt"));
    ::close(folder);
}
