// The two folder-size walks: totals, counts, packages, stops and links.
#include "foundation/QBFolderSize.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace ferrow;
using ferrow::test::TempTree;

namespace {

// Linux counts st_blocks in units of 512 bytes whatever the block size of the file system. On
// 4096-byte blocks a file of 5000 bytes usually takes two, so st_blocks is 16 and the result 8192.
// If lstat fails, the zeroed struct gives 0.
quint64 allocated(const QString& path)
{
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return quint64(st.st_blocks) * 512;
}

// Flags of 0 create the attribute or replace an existing one, which lets a test change the Finder
// flags of the same folder twice. False also covers file systems without user attributes, where
// the callers skip.
bool setXattr(const QString& path, const char* name, const QByteArray& value)
{
    return lsetxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// Finder info is 32 bytes with the flags big-endian at offset 8, so 0x2000 becomes 0x20 in byte 8
// and 0x00 in byte 9.
QByteArray finderInfoWithFlags(quint16 flags)
{
    QByteArray info(32, '\0');
    info[8] = char(flags >> 8);
    info[9] = char(flags & 0xff);
    return info;
}

} // namespace

TEST(FolderSize, EmptyFolderGivesZerosAndLeavesCountsAlone)
{
    TempTree t;
    // A start value other than zero shows that the walk adds to the caller's counter and does not
    // reset it. The starting folder itself is not counted, so 7 stays 7.
    quint64 count = 7;
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(t.path(), &count), ItemSizeInfo{});
    EXPECT_EQ(count, 7u);
    ItemCountInfo counts{2, 3};
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(t.path(), {}, &counts, true), ItemSizeInfo{});
    EXPECT_EQ(counts, (ItemCountInfo{2, 3}));
}

TEST(FolderSize, FileAndSubfolderWithTwoFiles)
{
    TempTree t;
    const QString a = t.file("a.txt", QByteArray(5000, 'a'));
    const QString b = t.file("sub/b.txt", QByteArray(9000, 'b'));
    const QString c = t.file("sub/c.txt", "c");
    // Only the three files are added up; the blocks that the folder "sub" occupies are not part of
    // the expected total.
    const quint64 data = allocated(a) + allocated(b) + allocated(c);

    quint64 count = 0;
    const ItemSizeInfo plain = QBFolderSize::iterateFolderForSize(t.path(), &count);
    // The plain walk has one counter for files and folders together: a.txt, sub, b.txt and c.txt.
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(plain.dataForkBytes, data);
    EXPECT_EQ(plain.resourceForkBytes, 0u);

    ItemCountInfo counts;
    const ItemSizeInfo stoppable = QBFolderSize::iterateFolderForSize(t.path(), [] { return false; }, &counts, true);
    // The same four items split into one folder and three files.
    EXPECT_EQ(counts, (ItemCountInfo{1, 3}));
    EXPECT_EQ(stoppable, plain);

    // Counting off: sizes only.
    ItemCountInfo none;
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(t.path(), {}, &none, false), plain);
    EXPECT_EQ(none, ItemCountInfo{});

    // Resource forks count by their logical size.
    if (!setXattr(c, "user.com.apple.ResourceFork", QByteArray(300, 'r')))
        GTEST_SKIP() << "no user extended attributes here";
    // 300 stays 300 and is not rounded up to blocks as the data size is. The null counter is
    // allowed and selects the plain walk.
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(t.path(), nullptr).resourceForkBytes, 300u);
}

TEST(FolderSize, PackageCountsAsOneFileButItsSizeIsIncluded)
{
    TempTree t;
    t.file("top.txt", "x");
    const QString inner1 = t.file("Thing.app/Contents/Info.plist", QByteArray(4000, 'i'));
    const QString inner2 = t.file("Thing.app/Contents/MacOS/thing", QByteArray(8000, 'e'));
    ItemCountInfo counts;
    const ItemSizeInfo size = QBFolderSize::iterateFolderForSize(t.path(), {}, &counts, true);
    // The two files are top.txt and Thing.app. The folders and files inside the package raise
    // neither count, though their bytes are in the total.
    EXPECT_EQ(counts, (ItemCountInfo{0, 2}));
    EXPECT_EQ(size.dataForkBytes, allocated(t.at("top.txt")) + allocated(inner1) + allocated(inner2));
    EXPECT_TRUE(QBFolderSize::isPackageFolder(t.at("Thing.app")));
    EXPECT_FALSE(QBFolderSize::isPackageFolder(t.at("Thing.app/Contents")));
    EXPECT_FALSE(QBFolderSize::isPackageFolder(t.at("top.txt")));

    // The plain walk enters packages like any folder.
    quint64 count = 0;
    QBFolderSize::iterateFolderForSize(t.path(), &count);
    // Made up of top.txt, Thing.app, Contents, Info.plist, MacOS and thing.
    EXPECT_EQ(count, 6u);

    // A folder whose Finder flags carry the bundle bit is a package too.
    const QString bundle = t.folder("Bundled");
    t.file("Bundled/one", "1");
    if (!setXattr(bundle, "user.com.apple.FinderInfo", finderInfoWithFlags(0x2000)))
        GTEST_SKIP() << "no user extended attributes here";
    EXPECT_TRUE(QBFolderSize::isPackageFolder(bundle));
    ItemCountInfo again;
    QBFolderSize::iterateFolderForSize(t.path(), {}, &again, true);
    // top.txt, Thing.app and now Bundled, which has no package suffix and counts as a file through
    // its flags alone.
    EXPECT_EQ(again, (ItemCountInfo{0, 3}));
    // This replaces the whole attribute, so the bundle bit 0x2000 is gone and the folder is an
    // ordinary one again.
    ASSERT_TRUE(setXattr(bundle, "user.com.apple.FinderInfo", finderInfoWithFlags(0x4000)));
    EXPECT_FALSE(QBFolderSize::isPackageFolder(bundle));
}

TEST(FolderSize, StopBeforeAndMidway)
{
    TempTree t;
    // The remainder i % 3 spreads the files over d0, d1 and d2, 50 in each.
    for (int i = 0; i < 150; ++i)
        t.file(QStringLiteral("d%1/f%2").arg(i % 3).arg(i), QByteArray(100, 'z'));
    ItemCountInfo full;
    const ItemSizeInfo all = QBFolderSize::iterateFolderForSize(t.path(), {}, &full, true);
    EXPECT_EQ(full, (ItemCountInfo{3, 150}));

    ItemCountInfo counts;
    // A stop that is already raised at the first question leaves both the sizes and the counts at
    // zero.
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(t.path(), [] { return true; }, &counts, true), ItemSizeInfo{});
    EXPECT_EQ(counts, ItemCountInfo{});

    // A stop raised after some items: partial totals, not zero and not all.
    int asked = 0;
    ItemCountInfo partial;
    const ItemSizeInfo some =
        QBFolderSize::iterateFolderForSize(t.path(), [&] { return ++asked > 60; }, &partial, true);
    EXPECT_GT(partial.files, 0u);
    EXPECT_LT(partial.files, 150u);
    EXPECT_GT(some.dataForkBytes, 0u);
    EXPECT_LT(some.dataForkBytes, all.dataForkBytes);
}

TEST(FolderSize, SymbolicLinksAreNotFollowed)
{
    TempTree t;
    t.file("sub/real.txt", QByteArray(5000, 'r'));
    // Following "up" or "self" would lead back into the tree again and again, and loop1 and loop2
    // point only at each other.
    ASSERT_EQ(symlink("..", QFile::encodeName(t.at("sub/up")).constData()), 0);
    ASSERT_EQ(symlink(".", QFile::encodeName(t.at("self")).constData()), 0);
    ASSERT_EQ(symlink("loop2", QFile::encodeName(t.at("loop1")).constData()), 0);
    ASSERT_EQ(symlink("loop1", QFile::encodeName(t.at("loop2")).constData()), 0);
    quint64 count = 0;
    QBFolderSize::iterateFolderForSize(t.path(), &count);
    EXPECT_EQ(count, 6u); // sub, real.txt, up, self, loop1, loop2
    ItemCountInfo counts;
    QBFolderSize::iterateFolderForSize(t.path(), {}, &counts, true);
    // The one folder is sub. The four links count as files beside real.txt, even those that point
    // to a folder.
    EXPECT_EQ(counts, (ItemCountInfo{1, 5}));
}

TEST(FolderSize, MissingFolderOrAFileContributesNothing)
{
    TempTree t;
    quint64 count = 0;
    // The same counter goes through both calls, so an item added by either would show in the check
    // after them.
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(t.at("missing"), &count), ItemSizeInfo{});
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(QString(), &count), ItemSizeInfo{});
    EXPECT_EQ(count, 0u);
    // A file given as the folder is not walked.
    EXPECT_EQ(QBFolderSize::iterateFolderForSize(t.file("plain", "x"), &count), ItemSizeInfo{});
}

TEST(FolderSize, UnreadableSubfolderContributesNothing)
{
    TempTree t;
    t.file("plain", "x");
    // Root may read a folder of mode 0, so the walk would find the inner file and the totals would
    // differ.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    t.file("locked/inside", QByteArray(5000, 'l'));
    ASSERT_EQ(chmod(QFile::encodeName(t.at("locked")).constData(), 0), 0);
    ItemCountInfo counts;
    const ItemSizeInfo s = QBFolderSize::iterateFolderForSize(t.path(), {}, &counts, true);
    // The mode is put back before the checks, so the temporary tree can be removed however they
    // turn out.
    chmod(QFile::encodeName(t.at("locked")).constData(), 0755);
    // The locked folder itself is counted, since its parent can be read; only the file inside is
    // missing.
    EXPECT_EQ(counts, (ItemCountInfo{1, 1}));
    EXPECT_EQ(s.dataForkBytes, allocated(t.at("plain")));
}
