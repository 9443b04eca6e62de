/*
 * Tests the volume helpers: path containment, the fixed lists of system names, the volumes found
 * in a mount table and the facts given for one location. Two cases pass hand-written mount lines
 * through parseMountInfo and give the table, with two folders of device links, to the constructor,
 * so the machine's own mounts play no part. The cases that use sharedControl() read the real
 * system and mostly check relations between values. The default volume name is global and outlives
 * a case: volumesArray() sets it, and the real table case clears it first.
 */
#include "TestSupport.h"

#include "foundation/GlobalState.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/MountTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace ferrow;

TEST(VolumeContainment, PathsInsideOnAndAboveElements)
{
    const QVariantList users{QStringLiteral("/Users/a")};
    // The results follow whole path components in both directions. "/Users" counts because the
    // element "/Users/a" begins with "/Users/", while "/Users/ab" does not begin with "/Users/a/".
    // "/" fails because the element would have to begin with "//".
    const struct { const char* path; bool in; } cases[] = {
        {"/Users/a", true}, {"/Users/a/b", true}, {"/Users", true}, {"/", false},
        {"/Users/ab", false}, {"/Users/b", false}, {"/Users/a b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QBVolumeUtilities::location(QLatin1String(c.path), users), c.in) << c.path;

    const QVariantList a{QStringLiteral("/a")};
    EXPECT_TRUE(QBVolumeUtilities::location(QStringLiteral("/a/b"), a));
    EXPECT_FALSE(QBVolumeUtilities::location(QStringLiteral("/ab"), a));
    // "/" contains nothing below it: no path begins with "//".
    EXPECT_FALSE(QBVolumeUtilities::location(QStringLiteral("/a"), QVariantList{QStringLiteral("/")}));
    EXPECT_TRUE(QBVolumeUtilities::location(QStringLiteral("/"), QVariantList{QStringLiteral("/")}));
    EXPECT_FALSE(QBVolumeUtilities::location(QStringLiteral("/a"), QVariantList{}));

    // Dictionaries with "path".
    const QVariantList dicts{QVariantMap{{"path", QStringLiteral("/x/y")}, {"name", "y"}},
                             QVariantMap{{"path", QStringLiteral("/a")}}};
    // The first dictionary does not match, so the answer comes from the second: one matching
    // element is enough.
    EXPECT_TRUE(QBVolumeUtilities::location(QStringLiteral("/a/b/c"), dicts));
    EXPECT_FALSE(QBVolumeUtilities::location(QStringLiteral("/ab"), dicts));

    // A malformed array answers no (it is logged).
    EXPECT_FALSE(QBVolumeUtilities::location(QStringLiteral("/a/b"), QVariantList{qint64(3), QStringLiteral("/a")}));
    // A dictionary without "path" counts as malformed too, even though its name would fit.
    EXPECT_FALSE(QBVolumeUtilities::location(QStringLiteral("/a/b"), QVariantList{QVariantMap{{"name", "a"}}}));
}

TEST(VolumeLists, SystemItemNames)
{
    const QStringList inv = QBVolumeUtilities::invisibleSystemItems();
    ASSERT_EQ(inv.size(), 32);
    EXPECT_EQ(inv.first(), QStringLiteral("home"));
    // The line feed is part of the entry, and so is the question mark in the last one; the names
    // must be kept exactly, without trimming.
    EXPECT_EQ(inv.at(13), QStringLiteral(".Archived_Directories\n"));
    EXPECT_EQ(inv.at(15), QStringLiteral(".HFS+ Private Directory Data\n"));
    EXPECT_EQ(inv.last(), QStringLiteral(".Archived_Directories?"));
    EXPECT_EQ(QBVolumeUtilities::visibleSystemItems(),
              (QStringList{"Library", "System", "System Folder"}));
}

TEST(VolumeLists, VolumesFromAFixedMountTable)
{
    // Seven mounts give four volumes. /proc and /dev/shm are left out, and /mnt/again is dropped
    // because its device 8:17 is already listed as /media/u/Backup. The remote sshfs mount stays.
    // The volumes keep the order of the table.
    const QList<MountEntry> table = parseMountInfo(
        "20 1 0:5 / /proc rw - proc proc rw\n"
        "21 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "22 21 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
        "23 21 8:17 / /media/u/Backup ro - vfat /dev/sdb1 rw\n"
        "24 21 8:17 / /mnt/again rw - vfat /dev/sdb1 rw\n"
        "25 21 0:50 / /home/u/remote rw - fuse.sshfs host:/ rw\n"
        "26 21 8:33 / /mnt/with\\040space rw - ext4 /dev/sdc1 rw\n");
    // Neither link folder exists, so there are no labels or UUIDs. Names then come from the last
    // part of the mount point, and "/" gets the name "Linux".
    const QBVolumeUtilities vu(table, QStringLiteral("/nonexistent"), QStringLiteral("/nonexistent"));
    const QList<QBVolumeUtilities::Volume> v = vu.volumes();
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(v.at(0).mountPoint, QStringLiteral("/"));
    EXPECT_EQ(v.at(0).name, QStringLiteral("Linux"));
    EXPECT_TRUE(v.at(0).isStartup);
    EXPECT_EQ(v.at(1).name, QStringLiteral("Backup"));
    // The mount's own options say ro while the options at the end of the same line say rw, so the
    // mount's own options decide.
    EXPECT_TRUE(v.at(1).readOnly);
    EXPECT_EQ(v.at(2).name, QStringLiteral("remote"));
    // Mount tables write a space as the octal escape \040, which has to be decoded before the name
    // is taken.
    EXPECT_EQ(v.at(3).name, QStringLiteral("with space"));

    EXPECT_EQ(vu.mountPathForVolumeName(QStringLiteral("Backup")), QStringLiteral("/media/u/Backup"));
    // A mount that was left out of the list cannot be found by name; the answer is an empty
    // string.
    EXPECT_TRUE(vu.mountPathForVolumeName(QStringLiteral("shm")).isEmpty());
    EXPECT_EQ(vu.volumeForPath(QStringLiteral("/media/u/Backup/x"))->name, QStringLiteral("Backup"));
    // Backupx is a different component from Backup, so the path falls back to the volume mounted
    // at "/".
    EXPECT_EQ(vu.volumeForPath(QStringLiteral("/media/u/Backupx"))->name, QStringLiteral("Linux"));

    // The "/Volumes/NAME" form names a mount point only at the start of a path.
    const struct { const char* in; const char* out; } cases[] = {
        {"/Volumes/Backup/Photos/a.jpg", "/media/u/Backup/Photos/a.jpg"},
        {"/Volumes/Backup", "/media/u/Backup"},
        {"/Volumes/Linux/etc", "/etc"},
        {"/Volumes/Linux", "/"},
        {"/Volumes/with space/x", "/mnt/with space/x"},
        {"/Volumes/Backupx/y", "/Volumes/Backupx/y"},
        {"/home/u/Volumes/Backup/x", "/home/u/Volumes/Backup/x"},
        {"/Volumes/Unknown/x", "/Volumes/Unknown/x"},
        {"relative/Volumes/Backup", "relative/Volumes/Backup"},
    };
    // The name after "/Volumes/" is replaced by its mount point and the rest is kept. For "Linux"
    // the mount point is "/", so "/Volumes/Linux/etc" must become "/etc" and not "//etc". Unknown
    // names and paths that do not start with "/Volumes/" come back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(vu.posixPathFromVolumePath(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;

    const QVariantList entries = vu.volumesArray();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(0).toMap().value("name").toString(), QStringLiteral("Linux"));
    // 21 is the first field, the mount id, of the line for "/".
    EXPECT_EQ(entries.at(0).toMap().value("driveRefNum").toLongLong(), 21);
    EXPECT_EQ(DefaultVolumeName(), QStringLiteral("Linux"));
}

TEST(VolumeLists, LabelsAndUuidsComeFromDeviceLinks)
{
    test::TempTree t;
    const QString node = t.at("sdz1");
    // Creating a block device node needs privileges, so the test is skipped without them. The
    // node's path differs from the /dev/sdz1 in the table below; what they share is the device
    // number 8:97.
    if (::mknod(QFile::encodeName(node).constData(), S_IFBLK | 0600, makedev(8, 97)) != 0)
        GTEST_SKIP() << "cannot make a block device node here";
    t.folder("by-label");
    t.folder("by-uuid");
    // Link names carry a space as the four characters \x20, so this label must be read back as "My
    // Photos".
    ASSERT_EQ(::symlink(QFile::encodeName(node).constData(), QFile::encodeName(t.at("by-label/My\\x20Photos")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(node).constData(), QFile::encodeName(t.at("by-uuid/1234-ABCD")).constData()), 0);
    // A label holding "/" is written with ":" inside a path.
    const QString node2 = t.at("sdz2");
    // Asserted and not skipped, because the first mknod has already shown that nodes can be made
    // here.
    ASSERT_EQ(::mknod(QFile::encodeName(node2).constData(), S_IFBLK | 0600, makedev(8, 98)), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(node2).constData(), QFile::encodeName(t.at("by-label/A\\x2fB")).constData()), 0);
    const QList<MountEntry> table = parseMountInfo("1 0 8:97 / / rw - ext4 /dev/sdz1 rw\n"
                                                   "2 1 8:98 / /mnt/ab rw - ext4 /dev/sdz2 rw\n");
    const QBVolumeUtilities vu(table, t.at("by-label"), t.at("by-uuid"));
    const auto v = vu.volumes();
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v.at(1).name, QStringLiteral("A/B"));
    // The label is "A/B", but a slash would split the path, so the path form is "A:B".
    EXPECT_EQ(vu.posixPathFromVolumePath(QStringLiteral("/Volumes/A:B/x")), QStringLiteral("/mnt/ab/x"));
    EXPECT_EQ(v.at(0).name, QStringLiteral("My Photos"));
    EXPECT_EQ(v.at(0).uuid, QStringLiteral("1234-ABCD"));
    // Asked in lower case while the link is in upper case: the comparison ignores case.
    EXPECT_EQ(vu.mountPathForVolumeUuid(QStringLiteral("1234-abcd")), QStringLiteral("/"));
    EXPECT_TRUE(vu.mountPathForVolumeUuid(QStringLiteral("FFFF")).isEmpty());
    // Called only for its side effect of setting the default volume name.
    vu.volumesArray();
    EXPECT_EQ(DefaultVolumeName(), QStringLiteral("My Photos"));
}

TEST(VolumeLists, RealMountTableStartsWithTheStartupVolume)
{
    // Removes the name an earlier case may have left, so that the value checked below must come
    // from this call.
    SetDefaultVolumeName(QString());
    const QVariantList list = QBVolumeUtilities::sharedControl().volumesLocationArray();
    ASSERT_FALSE(list.isEmpty());
    const QVariantMap first = list.first().toMap();
    EXPECT_EQ(first.value("path").toString(), QStringLiteral("/"));
    EXPECT_TRUE(first.value("isDisk").toBool());
    EXPECT_GT(first.value("totSize").toLongLong(), 0);
    EXPECT_EQ(DefaultVolumeName(), startupVolumeName());
    EXPECT_EQ(first.value("name").toString(), DefaultVolumeName());
    for (const QVariant& v : list)
        EXPECT_NE(v.toMap().value("path").toString(), QStringLiteral("/proc"));
}

TEST(LocationFacts, DirectoryInfoShapes)
{
    test::TempTree t;
    // The empty map is the answer for anything that is not a browsable location: an empty path, an
    // ordinary file, a missing item, and folders such as Editor.app or Report.pages that stand for
    // a single document or program.
    const QVariantMap none;
    const QBVolumeUtilities& vu = QBVolumeUtilities::sharedControl();
    EXPECT_EQ(vu.directoryInfoForPath(QString()), none);
    EXPECT_EQ(vu.directoryInfoForPath(t.file("doc.txt", "x")), none);
    EXPECT_EQ(vu.directoryInfoForPath(t.at("missing")), none);
    EXPECT_EQ(vu.directoryInfoForPath(t.folder("Editor.app")), none);
    EXPECT_EQ(vu.directoryInfoForPath(t.folder("Report.pages")), none);

    // A saved search is a file on disk and still gets an entry, marked as a smart folder. It has
    // no totSize.
    const QString smart = t.file("Recent.savedSearch", "<plist/>");
    QVariantMap info = vu.directoryInfoForPath(smart);
    EXPECT_EQ(info.value("name").toString(), QStringLiteral("Recent.savedSearch"));
    EXPECT_EQ(info.value("path").toString(), smart);
    EXPECT_FALSE(info.value("isDisk").toBool());
    EXPECT_TRUE(info.value("isSmartFolder").toBool());
    EXPECT_FALSE(info.contains("totSize"));

    // A folder called Volumes in the middle of a path must not make its child a disk.
    const QString folder = t.folder("home/u/Volumes/Photos");
    info = vu.directoryInfoForPath(folder);
    EXPECT_EQ(info.value("name").toString(), QStringLiteral("Photos"));
    EXPECT_EQ(info.value("path").toString(), folder);
    EXPECT_FALSE(info.value("isDisk").toBool());
    EXPECT_FALSE(info.value("isSmartFolder").toBool());

    info = vu.directoryInfoForPath(QStringLiteral("/"));
    EXPECT_EQ(info.value("path").toString(), QStringLiteral("/"));
    // "/" has no last component to use as a name, so the startup volume's name is used.
    EXPECT_EQ(info.value("name").toString(), startupVolumeName());
    EXPECT_TRUE(info.value("isDisk").toBool());
    for (const char* key : {"isLocked", "filesCount", "foldersCount", "totSize", "freeSize"})
        EXPECT_TRUE(info.contains(QLatin1String(key))) << key;
    EXPECT_GE(info.value("totSize").toLongLong(), info.value("freeSize").toLongLong());
}
