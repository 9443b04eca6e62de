// The file utilities on real Linux trees: names that are not UTF-8, "..",
// paths longer than the system takes in one call, and another user's items.
#include "FileNameFixtures.h"
#include "TestSupport.h"

#include "foundation/QBFilesUtilities.h"
#include "foundation/QBFolderSize.h"
#include "platform/FinderInfo.h"
#include "platform/PathBytes.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;

namespace {

// The target goes into the link byte for byte, so a relative one such as "../y/sub" is later
// followed from the folder that holds the link, not from the working directory.
bool symlinkTo(const QByteArray& target, const QString& link)
{
    return ::symlink(target.constData(), QFile::encodeName(link).constData()) == 0;
}

class FilesUtilitiesNames : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so a tree too deep for plain path calls is already
    // emptied when the destructor of t gets its turn.
    void TearDown() override { test::removeDeepContents(t.path()); }
    QBFilesUtilities files;
    // Open to others: one test reads it as another user.
    test::TempTree t{test::TempTree::OpenToOthers};
};

} // namespace

TEST_F(FilesUtilitiesNames, ANameThatIsNotUtf8IsFoundByTheNameItsFolderGives)
{
    // The byte 0xE9 is an e with acute accent in Latin-1. In UTF-8 it would open a three-byte
    // sequence, and the "." after it cannot continue one, so the name is not valid UTF-8.
    ASSERT_TRUE(test::writeRawNamed(t.folder("dir"), "caf\xe9.txt", "latin-1 name"));
    QStringList names;
    ASSERT_EQ(files.contentsOfFolder(t.at("dir"), names), kNoErr);
    ASSERT_EQ(names.size(), 1);
    // The path is built from the name the listing returned, so the check covers the whole round
    // trip from bytes on disk to QString and back.
    const QString path = t.at("dir") + QLatin1Char('/') + names.first();
    // Starts at a value that is not the expected status, so a call that never writes err fails the
    // check.
    OSErr err = 1;
    const FileRef ref = files.fsRefFromPath(path, &err);
    ASSERT_EQ(err, kNoErr);
    EXPECT_EQ(ref.path, path);
    struct stat st {};
    // The raw byte is appended after encoding, so this stat reaches the file without going through
    // the decoded name and gives an independent inode to compare with.
    ASSERT_EQ(::stat(QFile::encodeName(t.at("dir")).append("/caf\xe9.txt").constData(), &st), 0);
    EXPECT_EQ(ref.inode, std::uint64_t(st.st_ino));
    ItemFacts facts;
    ASSERT_EQ(files.itemFacts(path, facts), kNoErr);
    // "latin-1 name" is 12 bytes long.
    EXPECT_EQ(facts.dataSize, 12u);
    // The decoded name still carries the original byte and encodes back to it. Only cleanItemName
    // puts U+FFFD in its place, which is fit for display but not for opening the file.
    EXPECT_EQ(encodePath(facts.name), QByteArray("caf\xe9.txt"));
    EXPECT_EQ(files.cleanItemName(facts.name), QStringLiteral("caf\ufffd.txt"));
    // The name as shown is another name: it designates nothing.
    files.fsRefFromPath(t.at("dir") + QStringLiteral("/caf\ufffd.txt"), &err);
    EXPECT_EQ(err, kFnfErr);
}

TEST_F(FilesUtilitiesNames, DotDotIsResolvedAsTheSystemResolvesIt)
{
    // Both x/f and y/f exist, so removing "link/.." from the text of "x/link/../f" would find x/f
    // and report success on the wrong file. The system enters the link first, lands in y/sub, and
    // its parent is y.
    t.file("y/f", "in y");
    t.file("y/sub/g", "in sub");
    t.file("x/f", "in x");
    t.file("x/real/h", "in real");
    ASSERT_TRUE(symlinkTo(QFile::encodeName(t.at("y/sub")), t.at("x/link")));
    ASSERT_TRUE(symlinkTo("../y/sub", t.at("x/rel")));
    // A link to a link: y/chain leads to x/link, which leads to y/sub, so ".." after it is y
    // again.
    ASSERT_TRUE(symlinkTo("../x/link", t.at("y/chain")));
    const QString root = t.path();
    // The last two rows separate the failures: a component that does not exist gives kFnfErr,
    // while a plain file used as a folder gives kDirNFErr, even though dropping "f/.." from the
    // text would leave a valid path.
    const struct {
        const char* given;
        const char* resolved; // relative to the tree; null when it fails
        OSErr status;
    } cases[] = {
        {"x/link/../f", "y/f", kNoErr},
        {"x/rel/../f", "y/f", kNoErr},
        {"y/chain/../f", "y/f", kNoErr},
        {"x/link/../../x/f", "x/f", kNoErr},
        {"x/real/../f", "x/f", kNoErr},
        {"x/./real/./h", "x/real/h", kNoErr},
        {"x/link/..", "y", kNoErr},
        {"x/link/g", "x/link/g", kNoErr}, // no "..": the path stays as given
        {"x/missing/../f", nullptr, kFnfErr},
        {"x/f/../f", nullptr, kDirNFErr},
    };
    for (const auto& c : cases) {
        OSErr err = 1;
        const FileRef ref = files.fsRefFromPath(root + QLatin1Char('/') + QLatin1String(c.given), &err);
        EXPECT_EQ(err, c.status) << c.given;
        if (c.resolved) {
            EXPECT_EQ(ref.path, root + QLatin1Char('/') + QLatin1String(c.resolved)) << c.given;
            struct stat st {};
            // The path goes to the system with its ".." still in place, so the kernel does its own
            // resolution and the inode shows whether both arrived at the same item.
            ASSERT_EQ(::lstat(QFile::encodeName(root + QLatin1Char('/') + QLatin1String(c.given)).constData(), &st),
                      0);
            EXPECT_EQ(ref.inode, std::uint64_t(st.st_ino)) << c.given << ": not the item the system opens";
        } else {
            EXPECT_TRUE(ref.isNull()) << c.given;
        }
    }
    OSErr err = 1;
    // The parent of the root is the root itself, so surplus ".." components stop there instead of
    // failing.
    EXPECT_EQ(files.fsRefFromPath(QStringLiteral("/../.."), &err).path, QStringLiteral("/"));
}

TEST_F(FilesUtilitiesNames, APathOfSixThousandBytesIsFoundWithItsFacts)
{
    // Linux accepts at most 4096 bytes (PATH_MAX) in one path argument, so a path of this length
    // cannot be handed whole to a single call such as stat.
    const QByteArray deep = test::makeDeepFile(QFile::encodeName(t.path()), 6000, "caf\xe9.txt", "deep");
    ASSERT_FALSE(deep.isEmpty());
    const QString path = decodePath(deep);
    OSErr err = 1;
    const FileRef ref = files.fsRefFromPath(path, &err);
    EXPECT_EQ(err, kNoErr);
    EXPECT_EQ(ref.path, path);
    ItemFacts facts;
    ASSERT_EQ(files.itemFacts(path, facts), kNoErr);
    EXPECT_EQ(facts.dataSize, 4u);
    EXPECT_FALSE(facts.isFolder);
    // Cutting off the last name removes only a few bytes, so the parent folder is over the limit
    // as well.
    EXPECT_TRUE(files.itemIsFolder(path.left(path.lastIndexOf(QLatin1Char('/')))));
}

TEST_F(FilesUtilitiesNames, AnotherUsersClosedItemsAnswerFromTheirCatalogFacts)
{
    if (!t.isOpenToOthers())
        GTEST_SKIP() << "no temporary folder that another user can traverse";
    const QString file = t.file("private.txt", "0123456789");
    const QString hidden = t.file(".private", "x");
    const QString folder = t.folder("private");
    t.file("private/inside.txt", "i");
    // The flags are written so that there is something the other user must fail to read. Where
    // attributes are not supported, the same zeros are expected below, so the test still holds.
    if (supportsUserAttributes(t.path())) {
        FinderInfo fi;
        fi.setFinderFlags(kIsInvisible | kIsAlias);
        ASSERT_EQ(writeFinderInfo(file, fi), kNoErr);
        ASSERT_EQ(writeFinderInfo(folder, fi), kNoErr);
    }
    // Closing comes after the Finder info is written and before the change of user, since only the
    // owner or root may change the mode.
    for (const QString& p : {file, hidden})
        ::chmod(QFile::encodeName(p).constData(), 0600);
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    test::AsNobodyUser nobody;
    if (!nobody.ok())
        GTEST_SKIP() << "cannot act as another user (no user 65534 can be taken)";
    QStringList names;
    ASSERT_EQ(files.contentsOfFolder(t.path(), names), kNoErr);
    // Listing needs rights on the parent folder only, so the closed items still appear, the dot
    // file included.
    EXPECT_EQ(names, (QStringList{".private", "private", "private.txt"}));
    // Type and size come from the catalog, which needs no read access to the item. The hidden file
    // is invisible through its leading dot, while private.txt counts as visible because the flag
    // set on it lies in an attribute this user cannot read.
    const struct {
        QString path;
        bool isFolder;
        std::uint64_t size;
        bool invisible;
    } cases[] = {{file, false, 10, false}, {hidden, false, 1, true}, {folder, true, 0, false}};
    for (const auto& c : cases) {
        const std::string what = c.path.toStdString();
        ItemFacts facts;
        ASSERT_EQ(files.itemFacts(c.path, facts), kNoErr) << what;
        EXPECT_EQ(facts.isFolder, c.isFolder) << what;
        EXPECT_EQ(facts.dataSize, c.size) << what;
        EXPECT_EQ(facts.fileType, 0u) << what;
        EXPECT_EQ(facts.finderFlags, 0u) << what;
        EXPECT_EQ(facts.isInvisible, c.invisible) << what;
        EXPECT_FALSE(facts.isAlias) << what;
        EXPECT_EQ(files.itemIsFolder(c.path), c.isFolder) << what;
        EXPECT_EQ(files.itemIsInvisible(c.path), c.invisible) << what;
        EXPECT_FALSE(files.itemIsAlias(c.path)) << what;
        // itemInfo takes the path by pointer, so it gets a copy and the const table stays as it
        // is.
        QString p = c.path;
        const CatalogInfo info = files.itemInfo(kCatInfoAll, &p);
        EXPECT_FALSE(p.isNull()) << what;
        EXPECT_TRUE(info.finderInfo.isZero()) << what;
    }
    // What lies inside the closed folder cannot be seen at all.
    ItemFacts inside;
    // Mode 0700 denies others the search right on the folder, so the lookup reports refused access
    // rather than a missing file.
    EXPECT_EQ(files.itemFacts(folder + QStringLiteral("/inside.txt"), inside), kAccessDeniedErr);
}

TEST_F(FilesUtilitiesNames, AliasFilesOfAndInNamesThatAreNotUtf8KeepTheirBytes)
{
    const QString root = t.path();
    // Made with mkdir on raw bytes, so that exactly 0xE9 ends the folder's name.
    ASSERT_EQ(::mkdir(QFile::encodeName(root).append("/dossier\xe9").constData(), 0755), 0);
    // The folder a lossy reading would name instead, with a file of the same name.
    t.file("dossier\ufffd/alias", "must stay");
    ASSERT_TRUE(test::writeRawNamed(root, "caf\xe9.txt", "target"));
    const QString folder = decodePath(QFile::encodeName(root) + "/dossier\xe9");
    const QString target = decodePath(QFile::encodeName(root) + "/caf\xe9.txt");
    const QString alias = folder + QStringLiteral("/alias");

    ASSERT_EQ(files.makeAliasFile(alias, target), kNoErr);
    EXPECT_TRUE(files.itemIsAlias(alias));
    OSErr err = 1;
    // The stored target has to keep its 0xE9 byte too; a reading with U+FFFD would not compare
    // equal to this path.
    EXPECT_EQ(files.resolveAliasAndLinks(alias, &err), target);
    EXPECT_EQ(err, kNoErr);
    // Written where it was asked, nowhere else.
    QFile other(t.at("dossier\ufffd/alias"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("must stay"));
    // Replacing it goes through the same folder.
    ASSERT_EQ(files.makeAliasFile(alias, t.file("plain.txt", "p"), true), kNoErr);
    // The third argument, true, allowed the existing alias to be replaced, and resolving it now
    // gives the new target.
    EXPECT_EQ(files.resolveAliasAndLinks(alias, &err), t.at("plain.txt"));
}

TEST_F(FilesUtilitiesNames, AFolderSizeCountsWhatLiesDeeperThanOneCallReaches)
{
    const QByteArray root = QFile::encodeName(t.folder("pkg"));
    const QByteArray deep = test::makeDeepFile(root, 6000, "caf\xe9", QByteArray(5000, 'x'));
    ASSERT_FALSE(deep.isEmpty());
    // With 30 levels the part after root is 30 * 201 + 5 = 6035 bytes, and (6035 - 5) / 201 gives
    // 30 again.
    const int levels = int(deep.size() - root.size() - 5) / 201; // "/" + 200 bytes each, then "/caf\xe9"
    quint64 count = 0;
    const ItemSizeInfo size = QBFolderSize::iterateFolderForSize(t.at("pkg"), &count);
    // One for each nested folder and one for the file; the folder the walk starts from is not
    // counted.
    EXPECT_EQ(count, quint64(levels + 1));
    // A lower bound, because the walk adds up allocated disk blocks, which normally exceed the
    // 5000 bytes written.
    EXPECT_GE(size.dataForkBytes, 5000u);
}
