// The Linux pieces under the file utilities: status codes, Finder
// information in extended attributes, catalog facts, folder listings, the
// mount table, Trash locations and alias files.
#include "TestSupport.h"

#include "platform/AliasFile.h"
#include "platform/CatalogInfo.h"
#include "platform/FinderInfo.h"
#include "platform/MountTable.h"
#include "platform/OSStatus.h"
#include "platform/StandardPaths.h"
#include "platform/TrashLocation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;

namespace {

// Drops the effective user to "nobody" for the life of the object, so that
// permission checks apply even when the tests run as root.
class AsNobody {
public:
    // Under an ordinary user nothing is changed and ok() is true. As root, ok() is true only if
    // the switch to the other user succeeded.
    AsNobody() { ok_ = ::geteuid() != 0 || ::seteuid(65534) == 0; }
    // Only the effective id was changed, so a process whose real id is root may switch back.
    // Without this the rest of the test program would go on as the other user, and temporary
    // folders could not be removed.
    ~AsNobody()
    {
        if (ok_ && ::geteuid() != ::getuid())
            [[maybe_unused]] int rc = ::seteuid(::getuid());
    }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// The order is that of symlink(2): target first, then the new link. The target need not exist,
// which lets the tests build loops by creating the first link before the second.
bool symlinkTo(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

TEST(OSStatus, ErrnoMapsToTheCodesFileOperationsReport)
{
    // Several errors may share a code: EACCES and EPERM both give -5000, and EHOSTDOWN gives the
    // same -36 as EIO.
    const struct { int err; OSErr code; } cases[] = {
        {0, kNoErr}, {ENOENT, -43}, {ENOTDIR, -120}, {ENAMETOOLONG, -37}, {EACCES, -5000}, {EPERM, -5000},
        {ELOOP, kLinkLoopErr}, {ENOMEM, -108}, {ENOSPC, -34}, {EROFS, -44}, {EEXIST, -48}, {EXDEV, -1303},
        {EIO, -36}, {EHOSTDOWN, -36},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusFromErrno(c.err), c.code) << "errno " << c.err;
}

TEST(FinderInfo, RecordLayoutIsBigEndianMacLayout)
{
    FinderInfo fi;
    fi.setFileType(fourCharCode("TEXT"));
    fi.setFileCreator(fourCharCode("ttxt"));
    fi.setFinderFlags(kHasBundle);
    fi.setLabelKey(6);
    const QByteArray b = fi.toBytes();
    // Checked first because the bytes are then read by position.
    ASSERT_EQ(b.size(), 32);
    EXPECT_EQ(b.left(8), QByteArray("TEXTttxt"));
    // The flags are a 16-bit word stored high byte first: kHasBundle shows up in byte 8, while the
    // label set with key 6 shows up as 0x06 in byte 9. Swapped bytes would fail both lines.
    EXPECT_EQ(quint8(b.at(8)), 0x20);
    EXPECT_EQ(quint8(b.at(9)), 0x06);
    EXPECT_EQ(FinderInfo::fromBytes(b).labelKey(), 6);
    // The code's highest byte is its first character: 0x54 is T, 0x45 is E, 0x58 is X and 0x54 is
    // T again.
    EXPECT_EQ(fourCharCodeString(0x54455854), QStringLiteral("TEXT"));
    // A short record reads as padded with zeroes.
    EXPECT_EQ(FinderInfo::fromBytes(QByteArray("APPL")).fileType(), fourCharCode("APPL"));
    // Four bytes fill just the type, so the flags come from the padding.
    EXPECT_EQ(FinderInfo::fromBytes(QByteArray("APPL")).finderFlags(), 0);
}

TEST(FinderInfo, ExtendedAttributesRoundTripAndAbsenceReadsAsZero)
{
    test::TempTree t;
    const QString f = t.file("doc.txt", "hello");
    // Without user attributes in the file system nothing could be stored, and the round trip would
    // say nothing about the code.
    if (!supportsUserAttributes(f))
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    FinderInfo fi;
    // A file without the attribute is a success with zeroed information, not an error; only a
    // missing file is one, as the last check shows.
    ASSERT_EQ(readFinderInfo(f, fi), kNoErr);
    EXPECT_TRUE(fi.isZero());
    // Starts at a value that cannot be right, so the 0 below must have been written by the call.
    std::uint64_t size = 99;
    ASSERT_EQ(resourceForkSize(f, size), kNoErr);
    EXPECT_EQ(size, 0u);

    fi.setFileType(fourCharCode("JPEG"));
    fi.setFileCreator(fourCharCode("8BIM"));
    fi.setFinderFlags(kIsInvisible | 0x000C);
    ASSERT_EQ(writeFinderInfo(f, fi), kNoErr);
    ASSERT_EQ(writeResourceFork(f, QByteArray(1234, 'r')), kNoErr);

    FinderInfo back;
    ASSERT_EQ(readFinderInfo(f, back), kNoErr);
    // Comparing the whole records also covers fields that this test does not set.
    EXPECT_EQ(back.toBytes(), fi.toBytes());
    ASSERT_EQ(resourceForkSize(f, size), kNoErr);
    EXPECT_EQ(size, 1234u);

    // Zeroed information and an empty fork remove the attributes.
    ASSERT_EQ(writeFinderInfo(f, FinderInfo()), kNoErr);
    ASSERT_EQ(writeResourceFork(f, {}), kNoErr);
    // With the attribute gone, the size is again reported as 0 with success.
    ASSERT_EQ(resourceForkSize(f, size), kNoErr);
    EXPECT_EQ(size, 0u);
    // Here the file itself is absent, which is told apart from a file without Finder information.
    EXPECT_EQ(readFinderInfo(t.at("missing"), back), kFnfErr);
}

TEST(CatalogInfo, FactsOfFilesFoldersAndLinks)
{
    test::TempTree t;
    const QString f = t.file("a.bin", QByteArray(5000, 'x'));
    const QString d = t.folder("dir");
    // The link points at the 5000-byte file, so its size tells below whether the link was
    // followed.
    ASSERT_TRUE(symlinkTo(f, t.at("link")));

    CatalogInfo info;
    ASSERT_EQ(getCatalogInfo(f, kCatInfoAll, info), kNoErr);
    EXPECT_FALSE(info.isFolder());
    EXPECT_EQ(info.dataLogicalSize, 5000u);
    EXPECT_TRUE(info.modificationDate.isValid());
    EXPECT_TRUE(info.creationDate.isValid());
    // Allows the creation date to read up to one second later than the modification date.
    EXPECT_LE(info.creationDate, info.modificationDate.addSecs(1));

    // The same info object is used again and still holds the file's 5000 bytes. Asking for the
    // node flags alone must also clear that size, or facts of the previous item would leak into
    // this one.
    ASSERT_EQ(getCatalogInfo(d, kCatInfoNodeFlags, info), kNoErr);
    EXPECT_TRUE(info.isFolder());
    EXPECT_EQ(info.dataLogicalSize, 0u);

    // The last argument false asks about the link itself, which reports the type "slnk".
    ASSERT_EQ(getCatalogInfo(t.at("link"), kCatInfoAll, info, false), kNoErr);
    EXPECT_TRUE(info.isSymbolicLink);
    EXPECT_EQ(info.finderInfo.fileType(), fourCharCode("slnk"));
    // Following the link gives the facts of the target, here its 5000 bytes, yet isSymbolicLink
    // still tells that the path named a link.
    ASSERT_EQ(getCatalogInfo(t.at("link"), kCatInfoAll, info, true), kNoErr);
    EXPECT_TRUE(info.isSymbolicLink);
    EXPECT_EQ(info.dataLogicalSize, 5000u);

    EXPECT_EQ(getCatalogInfo(QString(), kCatInfoAll, info), kFnfErr);
    EXPECT_EQ(getCatalogInfo(t.at("nothing"), kCatInfoAll, info), kFnfErr);
    // The parent exists but is a file, so the status speaks of the folder and differs from that of
    // a merely missing item.
    EXPECT_EQ(getCatalogInfo(f + QStringLiteral("/below"), kCatInfoAll, info), kDirNFErr);
}

TEST(CatalogInfo, ImmutableAndAppendOnlyFilesAreLocked)
{
    test::TempTree t;
    const QString f = t.file("locked.txt", "x");
    // Starts as true, so that the false below has to come from the call.
    bool locked = true;
    ASSERT_EQ(readLockedFlag(f, locked), kNoErr);
    EXPECT_FALSE(locked);
    // Setting the flag needs the capability to do so and a file system that
    // keeps it.
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), f});
    // Not being able to run chattr, a crash of it and a refusal all lead to skipping, since none
    // of them says anything about readLockedFlag.
    if (!chattr.waitForFinished(10000) || chattr.exitStatus() != QProcess::NormalExit || chattr.exitCode() != 0)
        GTEST_SKIP() << "cannot set the immutable flag here (needs chattr and CAP_LINUX_IMMUTABLE)";
    // Cleared again whatever happens, or the folder could not be removed.
    struct Unlock {
        QString path;
        // Runs on each way out of the test, including a failed ASSERT. As unlock is declared after
        // t, it is destroyed first, so the flag is off before the temporary folder is deleted.
        ~Unlock() { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path}); }
    } unlock{f};
    ASSERT_EQ(readLockedFlag(f, locked), kNoErr);
    EXPECT_TRUE(locked);
}

TEST(CatalogInfo, FolderListingsAreSortedWithoutRegardToCaseAndReportFailures)
{
    test::TempTree t;
    for (const char* n : {"beta", "Alpha", "alpha", "Gamma", ".hidden", "_x"})
        t.file(QStringLiteral("d/") + QLatin1String(n));
    QStringList names;
    ASSERT_EQ(listFolder(t.at("d"), names), kNoErr);
    // The underscore sorts before the letters because these are compared in lower case: _ is 0x5F
    // and a is 0x61, while A would be 0x41. "Alpha" and "alpha" are equal without regard to case,
    // so the code units decide and the capital comes first.
    EXPECT_EQ(names, (QStringList{".hidden", "_x", "Alpha", "alpha", "beta", "Gamma"}));

    // The list still holds six names from the call before; a failure has to empty it.
    EXPECT_EQ(listFolder(t.at("none"), names), kFnfErr);
    EXPECT_TRUE(names.isEmpty());
    // A file in place of a folder gives another status than a name that does not exist.
    EXPECT_EQ(listFolder(t.at("d/beta"), names), kDirNFErr);
    // Each link names the other. The first is created while its target does not exist yet.
    ASSERT_TRUE(symlinkTo(t.at("loop2"), t.at("loop1")));
    ASSERT_TRUE(symlinkTo(t.at("loop1"), t.at("loop2")));
    EXPECT_EQ(listFolder(t.at("loop1"), names), kLinkLoopErr);
}

// The order of names agrees with the comparison without regard to case,
// then in code-unit order, for names of ASCII characters alone and names
// with others at any place.
TEST(CatalogInfo, FolderNameOrderIsCaseFoldingThenCodeUnits)
{
    // States the rule in its plainest form; folderNameLess has to agree with it whatever shortcuts
    // it takes.
    auto reference = [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    // The signs [ _ ` lie between the capitals and the small letters, so folding to the wrong case
    // would move them. Others mix ASCII with accented letters at the start or the end, use
    // characters outside the 16-bit range, or are special in case folding, such as the Kelvin sign
    // U+212A, which folds to k.
    const QStringList names{u""_qs, u"a"_qs, u"A"_qs, u"ab"_qs, u"aB"_qs, u"Ab"_qs, u"abc"_qs, u"_x"_qs, u"["_qs,
                            u"`"_qs, u"Z"_qs, u"z"_qs, u"{"_qs, u"~"_qs, u"a1"_qs, u"a_"_qs, u"A_"_qs,
                            u"\u00e9t\u00e9"_qs, u"\u00c9t\u00e9"_qs, u"\u00e9"_qs, u"e"_qs, u"E"_qs, u"ez"_qs,
                            u"\u00e9z"_qs, u"stra\u00dfe"_qs, u"STRASSE"_qs, u"strasse"_qs, u"a\u00e9"_qs,
                            u"A\u00c9"_qs, u"\U0001F600"_qs, u"z\U0001F600"_qs, u"\u212a"_qs, u"k"_qs, u"K"_qs,
                            u"\u0131"_qs, u"i"_qs, u"I"_qs};
    // Takes each pair in both directions and each name with itself, so a comparison that calls
    // equal names "less", which sorting cannot tolerate, would fail too.
    for (const QString& a : names)
        for (const QString& b : names)
            EXPECT_EQ(folderNameLess(a, b), reference(a, b)) << a.toStdString() << " / " << b.toStdString();
}

TEST(CatalogInfo, UnreadableFolderGivesAccessDenied)
{
    test::TempTree t(test::TempTree::OpenToOthers);
    // The other user must be able to reach the closed folder, or the refusal could come from a
    // folder above it.
    if (!t.isOpenToOthers())
        GTEST_SKIP() << "no temporary folder that another user can traverse";
    const QString d = t.folder("closed");
    t.file("closed/inside");
    ::chmod(QFile::encodeName(d).constData(), 0700);
    QStringList names;
    OSErr err;
    {
        // Lives only in this block, so the former user is back before the checks and before the
        // temporary tree is removed.
        AsNobody nobody;
        if (!nobody.ok())
            GTEST_SKIP() << "cannot act as another user to be denied a folder (tests run as root)";
        // The status is kept in a variable and judged after the block, when the test is itself
        // again.
        err = listFolder(d, names);
    }
    EXPECT_EQ(err, kAccessDeniedErr);
    EXPECT_TRUE(names.isEmpty());
}

TEST(MountTable, ParsesMountInfoTextAndSkipsMalformedLines)
{
    // The fields are id, parent, major:minor, root within the file system, mount point and
    // options, then any number of optional fields up to the lone dash, then type, source and the
    // file system's own options. The second line has none, two or more of the optional ones
    // elsewhere, so the dash has to be searched for. Spaces are written as the octal \040.
    const QByteArray text =
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "garbage line\n"
        "30 28 8:17 / /media/u/My\\040Disk rw,nosuid shared:5 master:1 - vfat /dev/sdb1 rw\n"
        "31 28 0:40 /sub /srv/bind ro,relatime - ext4 /dev/vda rw\n"
        "32 28 x:y / /bad rw - ext4 /dev/x rw\n"
        "33 28 0:41 / /ab rw - tmpfs tmpfs rw\n"
        "34 28 0:42 / /a rw - tmpfs tmpfs rw\n"
        "35 28 0:43 / /a rw - ext4 /dev/sdc1 rw\n";
    const QList<MountEntry> t = parseMountInfo(text);
    // Eight lines go in. "garbage line" and the one with device x:y are dropped, leaving the
    // indexes used below: 0 root, 1 My Disk, 2 the bind mount, 3 /ab, 4 and 5 the two mounts on
    // /a.
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t.at(1).mountPoint, QStringLiteral("/media/u/My Disk"));
    EXPECT_EQ(t.at(1).fsType, QStringLiteral("vfat"));
    EXPECT_EQ(t.at(1).source, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(t.at(1).major, 8u);
    EXPECT_EQ(t.at(1).minor, 17u);
    // This mount has ro among its own options while the file system says rw, so the mount's
    // options are enough to make it read-only.
    EXPECT_TRUE(t.at(2).isReadOnly());
    EXPECT_FALSE(t.at(0).isReadOnly());

    // /a holds /a/b but not /ab; of two mounts on /a the later one hides the other.
    EXPECT_EQ(mountIndexForPath(t, QStringLiteral("/a/b")), 5);
    // A mount point belongs to the mount on it, not to the one above.
    EXPECT_EQ(mountIndexForPath(t, QStringLiteral("/a")), 5);
    EXPECT_EQ(mountIndexForPath(t, QStringLiteral("/ab/c")), 3);
    // Neither /a nor /ab holds /abc, because a prefix counts only when it ends at a slash or at
    // the end of the path. The root is what remains.
    EXPECT_EQ(mountIndexForPath(t, QStringLiteral("/abc")), 0);
    EXPECT_EQ(mountIndexForPath(t, QStringLiteral("/media/u/My Disk/x")), 1);
    EXPECT_EQ(mountIndexForPath(t, QStringLiteral("/home/u/Volumes/x")), 0);
    EXPECT_TRUE(pathIsOnMountPoint(QStringLiteral("/a/b"), QStringLiteral("/a")));
    EXPECT_FALSE(pathIsOnMountPoint(QStringLiteral("/ab"), QStringLiteral("/a")));

    // Volumes: the root, disks, not kernel trees, tmpfs or bind mounts of folders.
    EXPECT_TRUE(mountIsVolume(t.at(0)));
    EXPECT_TRUE(mountIsVolume(t.at(1)));
    // Its root field is /sub, so it shows a folder of a file system and not the whole of one,
    // although it comes from a real disk.
    EXPECT_FALSE(mountIsVolume(t.at(2)));
    // A tmpfs has no disk behind it.
    EXPECT_FALSE(mountIsVolume(t.at(3)));
    EXPECT_TRUE(mountIsVolume(t.at(5)));
    // The second argument is a folder that does not exist, so no name can come from there: the
    // root falls back to "Linux" and another mount to the last part of its mount point.
    EXPECT_EQ(volumeNameForMount(t.at(0), QStringLiteral("/nonexistent")), QStringLiteral("Linux"));
    EXPECT_EQ(volumeNameForMount(t.at(1), QStringLiteral("/nonexistent")), QStringLiteral("My Disk"));

    // Reads the running system's table, where at least the root is mounted.
    EXPECT_FALSE(readMountTable().isEmpty());
    // Here a space is written in hexadecimal, \x20, unlike the octal form in the mount table.
    EXPECT_EQ(decodeUdevName(QStringLiteral("My\\x20Disk")), QStringLiteral("My Disk"));
}

TEST(TrashLocation, HomeFileSystemUsesTheHomeTrash)
{
    test::TempTree t;
    const QString f = t.file("x.txt", "1");
    struct stat a {}, b {};
    ::stat(QFile::encodeName(f).constData(), &a);
    // The folder has to exist before it can be asked for its device.
    QDir().mkpath(paths::dataHome());
    ::stat(QFile::encodeName(paths::dataHome()).constData(), &b);
    // The same device number means the same file system. If they differ, the home Trash is not the
    // expected answer and the test below would not apply.
    if (a.st_dev != b.st_dev)
        GTEST_SKIP() << "the temporary folder is not on the home file system";
    QString trash;
    bool home = false;
    // The third argument true asks for the Trash to be created, which is why both subfolders can
    // be checked afterwards.
    ASSERT_EQ(trashFolderForPath(f, trash, true, nullptr, &home), kNoErr);
    EXPECT_TRUE(home);
    EXPECT_EQ(trash, paths::dataHome() + QStringLiteral("/Trash"));
    // Items go to "files" and their records to "info"; the Trash is usable only with both.
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files")).isDir());
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/info")).isDir());
    // The location depends on the item's file system, so an item that does not exist has no Trash,
    // even when creation is asked for.
    EXPECT_EQ(trashFolderForPath(t.at("gone"), trash, true), kFnfErr);
    EXPECT_EQ(trashFolderForPath(QString(), trash, true), kFnfErr);
}

TEST(TrashLocation, OtherFileSystemsUseTheirTopDirectory)
{
    // A folder on another file system than the home one, given as a mount
    // point of its own, so that nothing outside it is touched.
    QTemporaryDir top(QStringLiteral("/dev/shm/ferrow-trash-XXXXXX"));
    if (!top.isValid())
        GTEST_SKIP() << "no writable tmpfs at /dev/shm";
    struct stat a {}, b {};
    QDir().mkpath(paths::dataHome());
    ::stat(QFile::encodeName(top.path()).constData(), &a);
    ::stat(QFile::encodeName(paths::dataHome()).constData(), &b);
    // On one file system the answer would be the home Trash, and none of the rules for top
    // directories would be reached.
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is on the home file system here";

    const QString topdir = top.path();
    // The item sits one level below the top, so a Trash placed beside the item rather than at the
    // mount point would be noticed.
    QDir().mkpath(topdir + QStringLiteral("/sub"));
    // Opening for writing creates the empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(topdir + QStringLiteral("/sub/item")).open(QIODevice::WriteOnly);
    const QString item = topdir + QStringLiteral("/sub/item");
    // A made-up table in which the temporary folder is itself a mount point, so it becomes the top
    // directory of the item.
    const QList<MountEntry> table = parseMountInfo(
        "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
        "2 1 0:99 / " + QFile::encodeName(topdir) + " rw - tmpfs tmpfs rw\n");
    const QString uid = QString::number(::getuid());

    QString trash;
    // Starts as true so that the false has to be set by the call.
    bool home = true;
    ASSERT_EQ(trashFolderForPath(item, trash, true, &table, &home), kNoErr);
    EXPECT_FALSE(home);
    // With no shared .Trash at the top, the per-user folder .Trash- followed by the user id is
    // used.
    EXPECT_EQ(trash, topdir + QStringLiteral("/.Trash-") + uid);
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files")).isDir());
    EXPECT_EQ(QFileInfo(trash).permissions() & 0x0077, 0);

    // A sticky shared .Trash that is a symbolic link is not used.
    QDir().mkpath(topdir + QStringLiteral("/real"));
    ::chmod(QFile::encodeName(topdir + QStringLiteral("/real")).constData(), 01777);
    ASSERT_TRUE(symlinkTo(topdir + QStringLiteral("/real"), topdir + QStringLiteral("/.Trash")));
    // With creation off the call just works out the location. The link leads to a sticky folder,
    // so being a link is the only ground for passing it over.
    ASSERT_EQ(trashFolderForPath(item, trash, false, &table), kNoErr);
    EXPECT_EQ(trash, topdir + QStringLiteral("/.Trash-") + uid);

    // A sticky shared .Trash folder is.
    QFile::remove(topdir + QStringLiteral("/.Trash"));
    // Removing the link took away the link and not its target, so a real folder can now take the
    // same name.
    QDir().mkpath(topdir + QStringLiteral("/.Trash"));
    ::chmod(QFile::encodeName(topdir + QStringLiteral("/.Trash")).constData(), 01777);
    ASSERT_EQ(trashFolderForPath(item, trash, true, &table), kNoErr);
    // In a shared .Trash each user has a subfolder named by the bare id, without the dash form.
    EXPECT_EQ(trash, topdir + QStringLiteral("/.Trash/") + uid);
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/info")).isDir());

    // Without the sticky bit it is not.
    ::chmod(QFile::encodeName(topdir + QStringLiteral("/.Trash")).constData(), 0777);
    ASSERT_EQ(trashFolderForPath(item, trash, false, &table), kNoErr);
    EXPECT_EQ(trash, topdir + QStringLiteral("/.Trash-") + uid);

    // With the real mount table the top directory is the tmpfs mount point.
    ASSERT_EQ(trashFolderForPath(item, trash, false), kNoErr);
    // Creation was off in this call, so nothing is left behind at the real top of /dev/shm.
    EXPECT_EQ(trash, QStringLiteral("/dev/shm/.Trash-") + uid);
}

TEST(TrashLocation, PerUserTrashThatIsALinkIsNeverUsed)
{
    // Someone who can write at the top of a shared file system plants
    // .Trash-$uid as a link to a folder of theirs: trashed items must not
    // go there.
    QTemporaryDir top(QStringLiteral("/dev/shm/ferrow-trash-XXXXXX"));
    if (!top.isValid())
        GTEST_SKIP() << "no writable tmpfs at /dev/shm";
    const QString topdir = top.path();
    const QString item = topdir + QStringLiteral("/item");
    QFile(item).open(QIODevice::WriteOnly);
    const QList<MountEntry> table = parseMountInfo(
        "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
        "2 1 0:99 / " + QFile::encodeName(topdir) + " rw - tmpfs tmpfs rw\n");
    struct stat a {}, b {};
    QDir().mkpath(paths::dataHome());
    ::stat(QFile::encodeName(topdir).constData(), &a);
    ::stat(QFile::encodeName(paths::dataHome()).constData(), &b);
    // Otherwise the home Trash would be chosen and the planted link never looked at.
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is on the home file system here";
    const QString uid = QString::number(::getuid());
    // Stands for the folder the link leads to; it has to stay empty throughout.
    const QString elsewhere = topdir + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);

    ASSERT_TRUE(symlinkTo(elsewhere, topdir + QStringLiteral("/.Trash-") + uid));
    // Holds text beforehand to show that a refusal empties the result, so a caller who overlooks
    // the status has no path to use.
    QString trash = QStringLiteral("unchanged");
    // Refused rather than replaced: the link is left where it is and no other place is tried.
    EXPECT_EQ(trashFolderForPath(item, trash, true, &table), kAccessDeniedErr);
    EXPECT_TRUE(trash.isEmpty());
    // Nothing was created through the link, so the check comes before the subfolders are made.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/files")));

    // The same link under a sticky shared .Trash is skipped for the
    // per-user folder, which is still a link here: refused as well.
    QDir().mkpath(topdir + QStringLiteral("/.Trash"));
    ::chmod(QFile::encodeName(topdir + QStringLiteral("/.Trash")).constData(), 01777);
    // Now both candidates are links: .Trash/uid is passed over, and .Trash-uid, tried next, ends
    // in the refusal.
    ASSERT_TRUE(symlinkTo(elsewhere, topdir + QStringLiteral("/.Trash/") + uid));
    EXPECT_EQ(trashFolderForPath(item, trash, true, &table), kAccessDeniedErr);

    // Once the planted link is gone, the real per-user folder is made.
    QFile::remove(topdir + QStringLiteral("/.Trash-") + uid);
    // The link under .Trash is still there and is still passed over, so the per-user folder is the
    // one created.
    ASSERT_EQ(trashFolderForPath(item, trash, true, &table), kNoErr);
    EXPECT_EQ(trash, topdir + QStringLiteral("/.Trash-") + uid);
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files")).isDir());
    // A link to a folder would pass the isDir check above, so this line is needed as well.
    EXPECT_FALSE(QFileInfo(trash).isSymLink());
}

TEST(AliasFile, LinkEntriesRoundTripAndResolutionNeverLoops)
{
    test::TempTree t;
    // The spaces in the name have to survive being written as a URL and read back.
    const QString target = t.file("folder/My File.txt", "data");
    const QString alias = t.at("My File.txt alias");
    ASSERT_EQ(writeAliasFile(alias, target), kNoErr);
    // An existing file is not overwritten, even with the same target.
    EXPECT_EQ(writeAliasFile(alias, target), kDupFNErr);
    EXPECT_TRUE(isAliasFile(alias));
    EXPECT_FALSE(isAliasFile(target));
    QString back;
    ASSERT_EQ(readAliasFile(alias, back), kNoErr);
    EXPECT_EQ(back, target);
    QFile f(alias);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The entry group and its type open the file, the form that recognition relies on: see "late"
    // below, where another group comes first.
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Link\n"));
    EXPECT_TRUE(text.contains("URL=file://"));

    QString resolved;
    // alias -> symlink -> file
    ASSERT_TRUE(symlinkTo(alias, t.at("to-alias")));
    // Both kinds of link are followed in one walk, here a symbolic link that leads to an alias
    // file.
    ASSERT_EQ(resolveAliasesAndLinks(t.at("to-alias"), resolved), kNoErr);
    // Compared in canonical form, since the temporary folder may itself be reached through a link.
    EXPECT_EQ(resolved, QFileInfo(target).canonicalFilePath());

    // Loops of links and of alias files give a status, not a hang.
    ASSERT_TRUE(symlinkTo(t.at("l2"), t.at("l1")));
    ASSERT_TRUE(symlinkTo(t.at("l1"), t.at("l2")));
    EXPECT_EQ(resolveAliasesAndLinks(t.at("l1"), resolved), kLinkLoopErr);
    // a2 does not exist yet when a1 is written, so writing an alias does not require its target.
    ASSERT_EQ(writeAliasFile(t.at("a1"), t.at("a2")), kNoErr);
    ASSERT_EQ(writeAliasFile(t.at("a2"), t.at("a1")), kNoErr);
    // The system detects loops of symbolic links only. To it a1 and a2 are ordinary files, so the
    // resolver has to stop this loop itself, and it reports the same status.
    EXPECT_EQ(resolveAliasesAndLinks(t.at("a1"), resolved), kLinkLoopErr);

    // A vanished target, and entries that are not local links.
    ASSERT_EQ(writeAliasFile(t.at("dangling"), t.at("never")), kNoErr);
    // The alias itself can be read; the status is about its target.
    EXPECT_EQ(resolveAliasesAndLinks(t.at("dangling"), resolved), kFnfErr);
    // A link entry, but its URL is not a local file.
    t.file("web", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
    // Has a local URL, yet its type is not Link.
    t.file("app", "[Desktop Entry]\nType=Application\nExec=/bin/true\nURL=file:///etc\n");
    // Has the right group and a local URL, but the group is not the first one in the file.
    t.file("late", "[Other]\nx=1\n[Desktop Entry]\nType=Link\nURL=file:///etc\n");
    for (const char* n : {"web", "app", "late"}) {
        EXPECT_FALSE(isAliasFile(t.at(QLatin1String(n)))) << n;
        // These files exist but are not aliases, hence a parameter error; the absent file below
        // gives "not found" instead.
        EXPECT_EQ(readAliasFile(t.at(QLatin1String(n)), back), kParamErr) << n;
    }
    EXPECT_EQ(readAliasFile(t.at("absent"), back), kFnfErr);
}
