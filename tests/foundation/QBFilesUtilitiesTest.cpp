/*
 * Runs the file helpers against real files, links and folders built in a temporary tree, and
 * checks both the values they return and the status codes they report. A test usually makes its
 * items, calls the shared instance from the fixture, then changes or removes an item and asks
 * again, so live and stale answers are compared. Status arrives through an OSErr out-parameter, a
 * returned OSErr, or a null or false result, depending on the helper. Metadata checks depend on
 * the file system storing user extended attributes, and the unreadable-folder check depends on who
 * runs the test.
 */
#include "TestSupport.h"

#include "foundation/GlobalState.h"
#include "foundation/QBFilesUtilities.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/FinderInfo.h"
#include "platform/MountTable.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;

namespace {

// The target is stored as plain text and need not exist, so a loop can be built by making l1 point
// at l2 before l2 is there. The result is false when the link name is already taken.
bool symlinkTo(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Google Test builds a new fixture for each test, so the tree starts afresh and names used in one
// test cannot collide with those of another.
class FilesUtilities : public ::testing::Test {
protected:
    QBFilesUtilities files; // a plain instance, as a walking worker has
    // Open to others: one test reads it as another user.
    test::TempTree t{test::TempTree::OpenToOthers};
};

} // namespace

TEST_F(FilesUtilities, PathToReferenceStatusTable)
{
    t.file("dir/file.txt", "x");
    // A colon is an ordinary character in a POSIX file name, so this name must be found without
    // being turned into a slash.
    t.file("dir/a:b", "colon");
    ASSERT_TRUE(symlinkTo(t.at("dir/file.txt"), t.at("dir/link")));
    // These two links point at each other. Following either one never ends, which the system
    // reports as a link loop.
    ASSERT_TRUE(symlinkTo(t.at("l2"), t.at("l1")));
    ASSERT_TRUE(symlinkTo(t.at("l1"), t.at("l2")));
    const QString tmp = t.path();
    const QString relative = tmp.mid(1); // without its leading "/"
    // The rows separate causes that are easily merged. A missing leaf or parent is kFnfErr, but a
    // plain file used as a folder is kDirNFErr. A name of 300 characters exceeds the usual limit
    // of 255 bytes for one component and is kBdNamErr. A loop matters only when it must be passed
    // through, as in l1/leaf; a link that is itself the last component succeeds.
    const struct { QString path; OSErr status; } cases[] = {
        {QString(), kFnfErr},
        {QStringLiteral(""), kFnfErr},
        {tmp + "/missing", kFnfErr},
        {tmp + "/missing/leaf", kFnfErr},
        {tmp + "/dir/file.txt/leaf", kDirNFErr},
        {tmp + "/dir/" + QString(300, QLatin1Char('n')), kBdNamErr},
        {tmp + "/dir/" + QString(300, QLatin1Char(':')), kBdNamErr},
        {tmp + "/l1/leaf", kLinkLoopErr},
        {tmp + "/dir/file.txt", kNoErr},
        {tmp + "/dir/a:b", kNoErr},
        {tmp + "/dir/link", kNoErr},
        {tmp + "/dir/", kNoErr},
        {relative + "/dir/file.txt", kNoErr},
        {QStringLiteral("/"), kNoErr},
        {QStringLiteral("/tmp"), kNoErr},
    };
    for (const auto& c : cases) {
        // Starting from 1 and not kNoErr makes a call that forgets to write the status fail the
        // success rows.
        OSErr err = 1;
        const FileRef ref = files.fsRefFromPath(c.path, &err);
        EXPECT_EQ(err, c.status) << c.path.toStdString();
        // The reference and the status must agree: null exactly when the status is an error.
        EXPECT_EQ(ref.isNull(), c.status != kNoErr) << c.path.toStdString();
    }
    OSErr err;
    // The relative path is made absolute; the link designates itself.
    EXPECT_EQ(files.fsRefFromPath(relative + "/dir/file.txt", &err), FileRef::fromPath(tmp + "/dir/file.txt"));
    const FileRef link = files.fsRefFromPath(tmp + "/dir/link", &err);
    EXPECT_EQ(link, FileRef::fromPath(tmp + "/dir/link"));
    // Had the link been followed, the reference would carry the inode of file.txt, so different
    // inodes show that the link itself was read.
    EXPECT_NE(link.inode, FileRef::fromPath(tmp + "/dir/file.txt").inode);
    // The trailing slash is accepted on input but does not survive in the stored path, so both
    // spellings of a folder give the same path.
    EXPECT_EQ(files.fsRefFromPath(tmp + "/dir/", &err).path, tmp + "/dir");
}

// The reference and the alias are both taken while the file exists and used after it is removed.
// Each conversion must therefore look at the disk again and not trust what it was given.
TEST_F(FilesUtilities, VanishedItemsGiveFileNotFound)
{
    const QString f = t.file("gone.txt", "x");
    OSErr err;
    const FileRef ref = files.fsRefFromPath(f, &err);
    ASSERT_EQ(err, kNoErr);
    EXPECT_EQ(files.pathFromFSRef(&ref), f);
    const QByteArray alias = files.aliasWithFSRef(&ref);
    EXPECT_FALSE(alias.isEmpty());
    ASSERT_TRUE(QFile::remove(f));

    EXPECT_TRUE(files.pathFromFSRef(&ref).isNull());
    // A null pointer is allowed and gives the same null string as a vanished item.
    EXPECT_TRUE(files.pathFromFSRef(nullptr).isNull());
    EXPECT_TRUE(files.aliasWithFSRef(&ref).isEmpty());
    files.trashFSRefForItemRef(ref, &err);
    EXPECT_EQ(err, kFnfErr);
    EXPECT_TRUE(files.fsRefFromCFDataRef(alias, &err).isNull());
    EXPECT_EQ(err, kFnfErr);
    // Bytes that are no alias at all give kParamErr, while a well-formed alias whose target is
    // gone gives kFnfErr. Callers can tell damaged data from a deleted file.
    files.fsRefFromCFDataRef(QByteArray("not an alias"), &err);
    EXPECT_EQ(err, kParamErr);
    ItemFacts facts;
    EXPECT_EQ(files.itemFacts(f, facts), kFnfErr);
    // This call has no status to return. It reports failure by clearing the path passed in, so a
    // caller that still needs the path must keep a copy.
    QString p = f;
    files.itemInfo(kCatInfoAll, &p);
    EXPECT_TRUE(p.isNull());
}

TEST_F(FilesUtilities, AliasRecordsRoundTrip)
{
    const QString f = t.file("kept.txt", "x");
    OSErr err;
    const FileRef ref = files.fsRefFromPath(f, &err);
    // The second call overwrites err, so the status below speaks for resolving the alias; an alias
    // that could not be made would show up there too.
    const FileRef back = files.fsRefFromCFDataRef(files.aliasWithFSRef(&ref), &err);
    EXPECT_EQ(err, kNoErr);
    EXPECT_EQ(back, ref);
}

TEST_F(FilesUtilities, NamesAndAbsolutePaths)
{
    EXPECT_EQ(files.cleanItemName(QString()), QStringLiteral(""));
    // Qt treats a null and an empty string as equal, so the comparison above cannot tell them
    // apart. This line pins down that null input becomes an empty, non-null string.
    EXPECT_FALSE(files.cleanItemName(QString()).isNull());
    EXPECT_EQ(files.cleanItemName(QStringLiteral("a:b:c")), QStringLiteral("a/b/c"));
    EXPECT_EQ(files.cleanItemName(QStringLiteral("plain")), QStringLiteral("plain"));
    int count = -1;
    // This is the reverse of cleanItemName: slashes become colons, so the name can serve as a
    // single path component. The count receives the number of replacements, 2 for A/B/C.
    EXPECT_EQ(files.removeSlashesFromFileSystemName(QStringLiteral("A/B/C"), &count), QStringLiteral("A:B:C"));
    EXPECT_EQ(count, 2);
    // Normalizing is a compatibility decomposition: the single ligature character becomes f and i,
    // and the accented letter becomes e followed by the combining accent U+0301.
    EXPECT_EQ(files.normalizeString(QStringLiteral("ﬁ é")), QStringLiteral("fi e\u0301"));

    EXPECT_EQ(files.setAbsolutePath(QStringLiteral("/")), QStringLiteral("/"));
    // A path without a leading slash gets one, and a null path becomes the root. The tilde is not
    // expanded to the home folder, as the last case shows.
    EXPECT_EQ(files.setAbsolutePath(QString()), QStringLiteral("/"));
    EXPECT_EQ(files.setAbsolutePath(QStringLiteral("Users/a")), QStringLiteral("/Users/a"));
    EXPECT_EQ(files.setAbsolutePath(QStringLiteral("/Volumes/Data/x")), QStringLiteral("/Volumes/Data/x"));
    EXPECT_EQ(files.setAbsolutePath(QStringLiteral("~/x")), QStringLiteral("/~/x"));
}

TEST_F(FilesUtilities, VolumesFolderInsideAPathIsAnOrdinaryFolder)
{
    // An item under a folder named "Volumes" keeps its own path in every
    // conversion: nothing strips or maps the "Volumes" inside it.
    const QString inner = t.file("home/u/Volumes/x", "mine");
    const QString other = t.file("x", "another file");
    const QString startup = startupVolumeName();
    EXPECT_EQ(files.setAbsolutePath(inner), inner);
    // An absolute path gains the startup volume's name in front: with a volume called Disk,
    // /home/u/Volumes/x becomes /Disk/home/u/Volumes/x. Slashes in the volume name turn into
    // colons first, so that it stays one component. A relative path comes back unchanged.
    EXPECT_EQ(files.removeFirstPathComponent(inner), "/" + files.removeSlashesFromFileSystemName(startup, nullptr) + inner);
    EXPECT_EQ(files.removeFirstPathComponent(QStringLiteral("/home/u/Volumes/x")),
              "/" + files.removeSlashesFromFileSystemName(startup, nullptr) + "/home/u/Volumes/x");
    EXPECT_EQ(files.removeFirstPathComponent(QStringLiteral("relative/Volumes/x")), QStringLiteral("relative/Volumes/x"));
    OSErr err;
    EXPECT_EQ(files.fsRefFromPath(inner, &err), FileRef::fromPath(inner));
    EXPECT_NE(files.fsRefFromPath(inner, &err), FileRef::fromPath(other));

    const QBVolumeUtilities volumes;
    EXPECT_EQ(volumes.posixPathFromVolumePath(inner), inner);
    EXPECT_EQ(volumes.posixPathFromVolumePath(QStringLiteral("/home/u/Volumes/x")), QStringLiteral("/home/u/Volumes/x"));
    // The start-of-path form names the startup volume's mount point.
    EXPECT_EQ(volumes.posixPathFromVolumePath("/Volumes/" + files.removeSlashesFromFileSystemName(startup, nullptr) + "/etc"),
              QStringLiteral("/etc"));
    // A volume name that matches nothing leaves the path as it was, so the caller gets no error
    // here and fails later when using the path.
    EXPECT_EQ(volumes.posixPathFromVolumePath(QStringLiteral("/Volumes/No Such Volume/etc")),
              QStringLiteral("/Volumes/No Such Volume/etc"));
}

TEST_F(FilesUtilities, ItemFactsFromAttributesAndNames)
{
    const QString doc = t.file("doc.txt", QByteArray(100, 'd'));
    const QString pkg = t.folder("Thing");
    const QString app = t.folder("Tool.app");
    const QString plainFolder = t.folder("Plain");
    const QString bundleExt = t.folder("Notes.rtfd");

    // Dot names are invisible without a read: the item need not exist.
    EXPECT_TRUE(files.itemIsInvisible(t.at(".profile")));
    EXPECT_TRUE(files.itemIsInvisible(QStringLiteral("/nowhere/at/all/.profile")));
    EXPECT_FALSE(files.itemIsInvisible(doc));
    // A missing item and a null path both count as visible, because a yes or no answer has no room
    // for an error.
    EXPECT_FALSE(files.itemIsInvisible(t.at("missing")));
    EXPECT_FALSE(files.itemIsInvisible(QString()));

    EXPECT_TRUE(files.itemIsFolder(plainFolder));
    EXPECT_FALSE(files.itemIsFolder(doc));
    EXPECT_FALSE(files.itemIsFolder(t.at("missing")));
    bool isApp = false;
    // Here the extension alone decides. Both Tool.app and Notes.rtfd are packages, but only the
    // first sets isApp, and the second must write false over the true left by the first.
    EXPECT_TRUE(files.itemPathIsPackage(app, &isApp));
    EXPECT_TRUE(isApp);
    EXPECT_TRUE(files.itemPathIsPackage(bundleExt, &isApp));
    EXPECT_FALSE(isApp);
    EXPECT_FALSE(files.itemPathIsPackage(plainFolder, &isApp));
    isApp = true;
    EXPECT_FALSE(files.itemRefIsPackage(FileRef{t.at("missing"), 1, 1}, &isApp));
    EXPECT_TRUE(isApp) << "left untouched when the item cannot be read";
    EXPECT_FALSE(files.itemIsLocked(doc));

    // The checks above need only names and ordinary attributes. Those below store Finder data in
    // an extended attribute, so they are skipped where it cannot be kept.
    if (!supportsUserAttributes(doc))
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";

    // A folder with the has-bundle flag is a package, not a folder.
    FinderInfo bundle;
    bundle.setFinderFlags(kHasBundle);
    ASSERT_EQ(writeFinderInfo(pkg, bundle), kNoErr);
    // This folder's name has no extension, so the flag is the only thing that can make it a
    // package. Being a package excludes being a folder.
    EXPECT_FALSE(files.itemIsFolder(pkg));
    EXPECT_TRUE(files.itemPathIsPackage(pkg, &isApp));
    EXPECT_FALSE(isApp);
    ItemFacts facts;
    ASSERT_EQ(files.itemFacts(pkg, facts), kNoErr);
    EXPECT_TRUE(facts.isPackage);
    EXPECT_FALSE(facts.isFolder);

    // Type, creator, flags and label round-trip through the attribute.
    const struct { const char* type; const char* creator; std::uint16_t flags; int label; } cases[] = {
        {"TEXT", "ttxt", 0, 0},
        {"JPEG", "8BIM", kIsInvisible, 2},
        {"APPL", "????", kIsAlias | kHasCustomIcon, 14},
        {"GIF ", "prvw", kIsStationery, 8},
    };
    // The rows rewrite the same file, so a flag or label left over from an earlier row would show
    // up as a mismatch in the next one.
    for (const auto& c : cases) {
        FinderInfo fi;
        // The table holds plain pointers, but fourCharCode wants a reference to an array of five
        // characters. The cast is valid only while each literal has exactly four characters plus
        // its terminator, which is why the blank in "GIF " must stay.
        fi.setFileType(fourCharCode(reinterpret_cast<const char(&)[5]>(*c.type)));
        fi.setFileCreator(fourCharCode(reinterpret_cast<const char(&)[5]>(*c.creator)));
        fi.setFinderFlags(c.flags);
        fi.setLabelKey(c.label);
        ASSERT_EQ(writeFinderInfo(doc, fi), kNoErr);
        ASSERT_EQ(files.itemFacts(doc, facts), kNoErr);
        EXPECT_EQ(fourCharCodeString(facts.fileType), QLatin1String(c.type));
        EXPECT_EQ(fourCharCodeString(facts.fileCreator), QLatin1String(c.creator));
        // The label shares the flags word with the other Finder flags, so its bits are masked off
        // before the flags are compared. The label is checked separately.
        EXPECT_EQ(facts.finderFlags & ~kFinderLabelMask, c.flags);
        EXPECT_EQ(facts.labelKey, c.label);
        EXPECT_EQ(facts.isInvisible, bool(c.flags & kIsInvisible));
        EXPECT_EQ(files.itemIsInvisible(doc), bool(c.flags & kIsInvisible));
        EXPECT_EQ(files.itemIsAlias(doc), bool(c.flags & kIsAlias));
        EXPECT_EQ(facts.dataSize, 100u);
        EXPECT_EQ(facts.name, QStringLiteral("doc.txt"));
    }

    // The resource fork's size comes from its attribute.
    ASSERT_EQ(writeResourceFork(doc, QByteArray(777, 'r')), kNoErr);
    ASSERT_EQ(files.itemFacts(doc, facts), kNoErr);
    EXPECT_EQ(facts.rsrcSize, 777u);
    // The 777 bytes of the fork are counted apart and must not be added to the 100 bytes of data.
    EXPECT_EQ(facts.dataSize, 100u);
    QString p = doc;
    EXPECT_EQ(files.itemInfo(kCatInfoRsrcSizes, &p).rsrcLogicalSize, 777u);
    EXPECT_EQ(p, doc);
}

TEST_F(FilesUtilities, ItemsRightForUser)
{
    // The catalog record is built by hand, with no file behind it, since the helper judges only
    // from this record and the name.
    const auto info = [](const char* type, const char* creator, bool folder) {
        CatalogInfo i;
        i.finderInfo.setFileType(fourCharCode(reinterpret_cast<const char(&)[5]>(*type)));
        i.finderInfo.setFileCreator(fourCharCode(reinterpret_cast<const char(&)[5]>(*creator)));
        if (folder)
            i.nodeFlags = kNodeIsDirectory;
        return i;
    };
    // The empty codes are written as four zero characters, so each literal still spans the five
    // bytes that the cast above relies on. A dot name is not enough for refusal: .Trashes is a
    // folder and passes, while the file .DS_Store does not.
    const struct { const char* name; const char* type; const char* creator; bool folder; bool right; } cases[] = {
        {".DS_Store", "\0\0\0\0", "\0\0\0\0", false, false},
        {".Trashes", "\0\0\0\0", "\0\0\0\0", true, true},
        {"Desktop DB", "BTFL", "DMGR", false, false},
        {"Desktop DF", "DTFL", "DMGR", false, false},
        {"Icon\r", "icon", "MACS", false, false},
        {"Finder", "FNDR", "MACS", false, false},
        {"photo.jpg", "JPEG", "8BIM", false, true},
        {"notes", "TEXT", "ttxt", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files.itemIsRightForUser(info(c.type, c.creator, c.folder), QLatin1String(c.name)), c.right)
            << c.name;
}

TEST_F(FilesUtilities, AliasFilesAndLinks)
{
    const QString target = t.file("target.txt", "t");
    ASSERT_EQ(files.makeAliasFile(t.at("target.txt alias"), target), kNoErr);
    EXPECT_TRUE(files.itemIsAlias(t.at("target.txt alias")));
    EXPECT_FALSE(files.itemIsAlias(target));
    ASSERT_TRUE(symlinkTo(target, t.at("sym")));
    EXPECT_TRUE(files.itemIsSymbolicLink(t.at("sym")));
    EXPECT_FALSE(files.itemIsSymbolicLink(target));
    OSErr err;
    // The expected path is made canonical because the temporary folder may itself be reached
    // through a link, which resolving would remove.
    EXPECT_EQ(files.resolveAliasAndLinks(t.at("target.txt alias"), &err), QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(err, kNoErr);
    ASSERT_TRUE(symlinkTo(t.at("loopB"), t.at("loopA")));
    ASSERT_TRUE(symlinkTo(t.at("loopA"), t.at("loopB")));
    EXPECT_TRUE(files.resolveAliasAndLinks(t.at("loopA"), &err).isNull());
    EXPECT_EQ(err, kLinkLoopErr);
    // A loop met while looking up a path is a status too.
    files.fsRefFromPath(t.at("loopA/inside/leaf"), &err);
    EXPECT_EQ(err, kLinkLoopErr);
    // A loop on the way to an item gives a plain false, as this question returns no status.
    EXPECT_FALSE(files.itemIsFolder(t.at("loopA/x")));
}

TEST_F(FilesUtilities, FolderContentsAndUnreadableFolders)
{
    t.file("f/b");
    t.file("f/A");
    t.file("f/a");
    QStringList names;
    ASSERT_EQ(files.contentsOfFolder(t.at("f"), names), kNoErr);
    // The files were made in the order b, A, a, so the listing is sorted and does not follow
    // creation order.
    EXPECT_EQ(names, (QStringList{"A", "a", "b"}));
    EXPECT_EQ(files.contentsOfFolder(t.at("nothing"), names), kFnfErr);

    ::chmod(QFile::encodeName(t.at("f")).constData(), 0700);
    OSErr err = kNoErr;
    // Root passes permission bits, so even a folder with mode 0 would be readable. The test then
    // has to act as another user, whom mode 0700 keeps out.
    if (::geteuid() == 0) {
        if (!t.isOpenToOthers())
            GTEST_SKIP() << "no temporary folder that another user can traverse";
        if (::seteuid(65534) != 0)
            GTEST_SKIP() << "running as root and cannot act as another user: no folder can be unreadable";
        err = files.contentsOfFolder(t.at("f"), names);
        ItemFacts facts;
        const OSErr factsErr = files.itemFacts(t.at("f/a"), facts);
        // Root is restored before the results are checked, so that later steps and the removal of
        // the tree run with full rights. Only the effective user was changed, which is why the way
        // back is open.
        [[maybe_unused]] int rc = ::seteuid(0);
        EXPECT_EQ(factsErr, kAccessDeniedErr);
    } else {
        ::chmod(QFile::encodeName(t.at("f")).constData(), 0);
        // Between the two chmod calls even the owner is refused. The mode is put back afterwards
        // so that the tree can be removed.
        err = files.contentsOfFolder(t.at("f"), names);
        ::chmod(QFile::encodeName(t.at("f")).constData(), 0700);
    }
    EXPECT_EQ(err, kAccessDeniedErr);
}

TEST_F(FilesUtilities, TrashFoldersAndUserFolders)
{
    const QString f = t.file("trash-me.txt", "x");
    OSErr err;
    const FileRef startup = files.startupTrashFSRef(&err);
    ASSERT_EQ(err, kNoErr);
    EXPECT_EQ(startup.path, paths::dataHome() + QStringLiteral("/Trash"));

    // The device numbers tell whether the file and the data folder share a file system. If so, the
    // startup trash serves; otherwise the trash must lie in a .Trash folder elsewhere.
    struct stat a {}, b {};
    ::stat(QFile::encodeName(f).constData(), &a);
    ::stat(QFile::encodeName(paths::dataHome()).constData(), &b);
    const FileRef trash = files.trashFSRefForItemRef(files.fsRefFromPath(f, &err), &err);
    ASSERT_EQ(err, kNoErr);
    if (a.st_dev == b.st_dev)
        EXPECT_EQ(trash.path, startup.path);
    else
        EXPECT_TRUE(trash.path.contains(QStringLiteral("/.Trash"))) << trash.path.toStdString();
    files.trashFSRefForItemRef(FileRef(), &err);
    EXPECT_EQ(err, kFnfErr);

    EXPECT_EQ(files.defaultSystemFolder(fourCharCode("cusr"), QStringLiteral("/fallback")), paths::home());
    // An unknown folder code is no error: the caller's fallback comes back unchanged.
    EXPECT_EQ(files.defaultSystemFolder(fourCharCode("zzzz"), QStringLiteral("/fallback")), QStringLiteral("/fallback"));
    // The user folder is looked up, not made.
    const QString desktop = paths::home() + QStringLiteral("/Desktop");
    // This part needs the folder to be absent at first. The lookup gives the fallback until the
    // folder is made, then the same call finds it, so the earlier miss is not remembered.
    if (!QFileInfo::exists(desktop)) {
        EXPECT_EQ(files.defaultSystemFolder(fourCharCode("desk"), QStringLiteral("/fb")), QStringLiteral("/fb"));
        EXPECT_FALSE(QFileInfo::exists(desktop));
        QDir().mkpath(desktop);
        EXPECT_EQ(files.defaultSystemFolder(fourCharCode("desk"), QStringLiteral("/fb")), desktop);
    }
}

TEST_F(FilesUtilities, SharedAndPlainInstancesWorkOnAnyThread)
{
    EXPECT_EQ(&QBFilesUtilities::sharedControl(), &QBFilesUtilities::sharedControl());
    t.file("w/one");
    // Each slot starts as 1, so a thread that never stored its result would be noticed.
    QList<OSErr> results(4, 1);
    QList<QThread*> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes it while threads run. The rest
        // is captured by reference and outlives the threads, which are all waited for below.
        threads.append(QThread::create([&, i] {
            QBFilesUtilities own;
            OSErr err = kNoErr;
            for (int n = 0; n < 200 && err == kNoErr; ++n)
                own.fsRefFromPath(t.at("w/one"), &err);
            // Each thread writes only its own slot, and the list is not shared with a copy, so
            // indexing it does not detach and no lock is needed.
            results[i] = err;
        }));
        threads.last()->start();
    }
    for (QThread* th : threads) {
        // Waiting comes first for two reasons: a QThread must not be deleted while it runs, and
        // the results may be read only once the threads are done.
        th->wait();
        delete th;
    }
    EXPECT_EQ(results, QList<OSErr>(4, kNoErr));
}
