// Names as bytes, paths of any length, and another user's items, at the
// level of the platform layer.
#include "FileNameFixtures.h"
#include "TestSupport.h"

#include "platform/CatalogInfo.h"
#include "platform/FileRef.h"
#include "platform/FinderInfo.h"
#include "platform/PathBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;

// Each case turns the bytes into a name and back and compares the bytes, so that a name read from
// disk can be handed to the system again. The displayed form is checked apart, because it may lose
// what the round trip must keep.
TEST(PathBytes, EveryByteStringComesBackAsItWent)
{
    // In the displayed form each byte that is not part of valid UTF-8 becomes its own U+FFFD: the
    // overlong slash C0 AF gives two, the encoded surrogate ED B2 80 gives three. The last case is
    // valid UTF-8 for U+FFFD itself, so its three bytes show as one mark.
    const struct {
        const char* what;
        QByteArray bytes;
        QString shown; // what the user sees
    } cases[] = {
        {"ASCII", "plain.txt", QStringLiteral("plain.txt")},
        {"UTF-8 accent", "caf\xc3\xa9.txt", QStringLiteral("caf\u00e9.txt")},
        {"four-byte UTF-8", "\xf0\x9f\x93\x81 box", QString::fromUtf8("\xf0\x9f\x93\x81 box")},
        {"pair, then a kept byte", "\xf0\x9f\x93\x81\xe9", QString::fromUtf8("\xf0\x9f\x93\x81\xef\xbf\xbd")},
        {"Latin-1 byte", "caf\xe9.txt", QStringLiteral("caf\ufffd.txt")},
        {"lone continuation", "a\x80z", QStringLiteral("a\ufffdz")},
        {"overlong slash", "a\xc0\xafz", QStringLiteral("a\ufffd\ufffdz")},
        {"encoded surrogate", "x\xed\xb2\x80y", QStringLiteral("x\ufffd\ufffd\ufffdy")},
        {"cut sequence at the end", "end\xe2\x82", QStringLiteral("end\ufffd\ufffd")},
        {"above U+10FFFF", "\xf4\x90\x80\x80", QStringLiteral("\ufffd\ufffd\ufffd\ufffd")},
        {"bytes of a replacement character", "r\xef\xbf\xbd", QStringLiteral("r\ufffd")},
    };
    for (const auto& c : cases) {
        const QString name = decodePath(c.bytes);
        EXPECT_EQ(encodePath(name), c.bytes) << c.what;
        EXPECT_EQ(displayFileName(name), c.shown) << c.what;
    }
    // A name with a kept byte never equals the name its display shows, nor
    // the name of another file whose bytes differ only there.
    EXPECT_NE(decodePath(QByteArray("caf\xe9")), decodePath(QByteArray("caf\xef\xbf\xbd")));
    // Both names display as caf and one replacement mark, so comparing displayed names would merge
    // two files.
    EXPECT_NE(decodePath(QByteArray("caf\xe9")), decodePath(QByteArray("caf\xe8")));
    EXPECT_FALSE(holdsRawBytes(QStringLiteral("caf\u00e9")));
    EXPECT_TRUE(holdsRawBytes(decodePath(QByteArray("caf\xe9"))));
}

TEST(PathBytes, AListingHandsOutNamesThatReachTheItems)
{
    test::TempTree t;
    ASSERT_TRUE(test::writeRawNamed(t.path(), "caf\xe9.txt", "latin"));
    // A file whose name is what a lossy decoding would make of the other.
    ASSERT_TRUE(test::writeRawNamed(t.path(), "caf\xef\xbf\xbd.txt", "other"));
    QStringList names;
    ASSERT_EQ(listFolder(t.path(), names), kNoErr);
    ASSERT_EQ(names.size(), 2);
    // Two names, each with its own bytes.
    QList<QByteArray> raw{encodePath(names.at(0)), encodePath(names.at(1))};
    // A folder listing has no fixed order, so the bytes are sorted before the comparison; E9 comes
    // before EF.
    std::sort(raw.begin(), raw.end());
    EXPECT_EQ(raw, (QList<QByteArray>{"caf\xe9.txt", "caf\xef\xbf\xbd.txt"}));
    for (const QString& name : names) {
        const QString path = t.path() + QLatin1Char('/') + name;
        CatalogInfo info;
        EXPECT_EQ(getCatalogInfo(path, kCatInfoAll, info, false), kNoErr);
        QFile f;
        ASSERT_TRUE(openForReading(f, path));
        // The E9 name holds a raw byte while EF BF BD is ordinary UTF-8, so holdsRawBytes tells
        // which contents to expect. The wrong text would mean that the path reached the look-alike
        // file.
        EXPECT_EQ(f.readAll(), holdsRawBytes(name) ? QByteArray("latin") : QByteArray("other"));
        EXPECT_FALSE(FileRef::fromPath(path).isNull());
    }
    test::removeDeepContents(t.path());
}

TEST(PathBytes, PathsLongerThanOneCallTakesAreReachedThroughTheirFolder)
{
    test::TempTree t;
    const QByteArray deep = test::makeDeepFile(QFile::encodeName(t.path()), 6000, "deep.txt", "deep bytes");
    ASSERT_FALSE(deep.isEmpty());
    // A path of PATH_MAX bytes or more is too long for a single system call. With a shorter one
    // the checks below would prove nothing about long paths.
    ASSERT_GT(deep.size(), PATH_MAX);
    const QString path = decodePath(deep);

    const SystemPath sp(path);
    EXPECT_TRUE(sp.isIndirect());
    EXPECT_EQ(sp.status(), kNoErr);
    CatalogInfo info;
    ASSERT_EQ(getCatalogInfo(path, kCatInfoAll, info, false), kNoErr);
    EXPECT_EQ(info.dataLogicalSize, 10u);
    FinderInfo fi;
    fi.setFileType(fourCharCode("TEXT"));
    if (supportsUserAttributes(t.path())) {
        EXPECT_EQ(writeFinderInfo(path, fi), kNoErr);
        FinderInfo back;
        EXPECT_EQ(readFinderInfo(path, back), kNoErr);
        EXPECT_EQ(back.fileType(), fourCharCode("TEXT"));
    }
    QFile f;
    ASSERT_TRUE(openForReading(f, path));
    EXPECT_EQ(f.readAll(), QByteArray("deep bytes"));
    const FileRef ref = FileRef::fromPath(path);
    EXPECT_FALSE(ref.isNull());
    EXPECT_TRUE(ref.stillValid());

    // A missing folder on the way is reported as missing, not as a bad name.
    const QString gone = path.left(path.size() - 9) + QStringLiteral("/nothere/x");
    // The nine characters cut off above are "/deep.txt", so the path is the deepest existing
    // folder followed by one that does not exist.
    CatalogInfo none;
    EXPECT_EQ(getCatalogInfo(gone, kCatInfoNone, none), kFnfErr);
    test::removeDeepContents(t.path());
}

// Reading user attributes needs read permission: another user's item that we
// may see but not read has zeroed Finder information and no fork, and its
// catalog facts are still there.
TEST(PathBytes, AnotherUsersUnreadableItemsHaveFactsAndZeroFinderInfo)
{
    test::TempTree t(test::TempTree::OpenToOthers);
    if (!t.isOpenToOthers())
        GTEST_SKIP() << "no temporary folder that another user can traverse";
    const QString file = t.file("private.txt", "0123456789");
    const QString folder = t.folder("private");
    const bool attrs = supportsUserAttributes(t.path());
    // The type, the invisible flag and the fork make the stored attributes nonzero, so the zeros
    // expected below can only come from the refused read. Without attribute support there is
    // nothing to store, and those checks see absent data instead.
    if (attrs) {
        FinderInfo fi;
        fi.setFileType(fourCharCode("TEXT"));
        fi.setFinderFlags(kIsInvisible);
        ASSERT_EQ(writeFinderInfo(file, fi), kNoErr);
        ASSERT_EQ(writeFinderInfo(folder, fi), kNoErr);
        ASSERT_EQ(writeResourceFork(file, "fork"), kNoErr);
    }
    ::chmod(QFile::encodeName(file).constData(), 0600);
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    // From here on the process must not be the owner, so that modes 0600 and 0700 shut it out. All
    // set-up comes before this line because it needs the owner's rights. Being declared after t,
    // nobody is also destroyed before it.
    test::AsNobodyUser nobody;
    if (!nobody.ok())
        GTEST_SKIP() << "cannot act as another user (no user 65534 can be taken)";
    const struct {
        QString path;
        bool isFolder;
        std::uint64_t size;
    } cases[] = {{file, false, 10}, {folder, true, 0}};
    for (const auto& c : cases) {
        CatalogInfo info;
        ASSERT_EQ(getCatalogInfo(c.path, kCatInfoAll, info, false), kNoErr) << c.path.toStdString();
        EXPECT_EQ(info.isFolder(), c.isFolder);
        EXPECT_EQ(info.dataLogicalSize, c.size);
        EXPECT_TRUE(info.finderInfo.isZero());
        EXPECT_EQ(info.rsrcLogicalSize, 0u);
        FinderInfo fi;
        // Refused attributes read like absent ones: the call succeeds and gives zeros.
        EXPECT_EQ(readFinderInfo(c.path, fi), kNoErr);
        EXPECT_TRUE(fi.isZero());
        QByteArray fork;
        EXPECT_EQ(readResourceFork(c.path, fork), kNoErr);
        EXPECT_TRUE(fork.isEmpty());
    }
    // Inside the closed folder nothing can be seen: that is an error.
    FinderInfo fi;
    // Mode 0700 denies the search of the folder itself, so not even the existence of the item can
    // be found out. The two items above differ in that their parent folder is open.
    EXPECT_EQ(readFinderInfo(folder + QStringLiteral("/inside"), fi), kAccessDeniedErr);
}

TEST(PathBytes, AKindIsReadFromTheItemItselfWhateverItsName)
{
    test::TempTree t;
    // No extension: the kind can only come from the contents. The second
    // file has the name a lossy reading gives the first, and other contents.
    ASSERT_TRUE(test::writeRawNamed(t.path(), "doc\xe9", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    ASSERT_TRUE(test::writeRawNamed(t.path(), "doc\xef\xbf\xbd", "\x89PNG\r\n\x1a\n"));
    const QByteArray deep = test::makeDeepFile(QFile::encodeName(t.path()), 5000, "deep", "%PDF-1.4\n");
    ASSERT_FALSE(deep.isEmpty());
    QMimeDatabase db;
    // If the first path were decoded with loss, E9 would turn into EF BF BD and the answer would
    // be image/png, from the second file.
    const struct {
        QString path;
        const char* kind;
    } cases[] = {
        {decodePath(QFile::encodeName(t.path()) + "/doc\xe9"), "application/pdf"},
        {decodePath(QFile::encodeName(t.path()) + "/doc\xef\xbf\xbd"), "image/png"},
        {decodePath(deep), "application/pdf"},
        {t.path(), "inode/directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mimeTypeForItem(db, c.path).name(), QLatin1String(c.kind)) << c.kind;
    test::removeDeepContents(t.path());
}

TEST(PathBytes, OnlyARegularFileIsOpenedForReadingAndAPipeIsNeverWaitedOn)
{
    test::TempTree t;
    const QString file = t.file("plain.txt", "bytes");
    const QString pipe = t.at("pipe.mp3");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The name gives no hint of that, so the kind of the item itself has to be checked.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    struct stat st {};
    const int fd = openRegularFile(file, &st);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(st.st_size, 5);
    ::close(fd);
    for (const QString& other : {pipe, t.path(), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(other.toStdString());
        bool refused = false;
        int err = 0;
        EXPECT_TRUE(test::returnsWithoutAWriter({pipe}, [&] {
            QFile f;
            // errno is per thread and later calls may change it, so it is copied inside the
            // callback straight after the attempt.
            refused = !openForReading(f, other);
            err = errno;
        }));
        EXPECT_TRUE(refused);
        EXPECT_EQ(err, EINVAL);
    }
    QFile f;
    // A missing file keeps its own error, ENOENT, and is not mixed up with the EINVAL of items of
    // the wrong kind.
    EXPECT_FALSE(openForReading(f, t.at("absent.txt")));
    EXPECT_EQ(errno, ENOENT);
}
