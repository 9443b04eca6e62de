// The move engine against real file systems: the freedesktop.org Trash in the
// test's private data home, /dev/shm against the disk, bind mounts, a
// read-only mount, the immutable flag and another user.
#include "ActionsSupport.h"

#include "actions/ItemFileOperations.h"
#include "engine/SearchRecords.h"
#include "platform/AliasFile.h"
#include "platform/MountTable.h"
#include "platform/PathBytes.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"
#include "platform/TrashLocation.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// Joins the entries of all restore records in one Trash, so a caller can check their number
// without knowing how many record files they are spread over.
QVariantList restoreEntries(const QString& trash)
{
    QVariantList all;
    for (const QString& f : restoreFilesIn(trash))
        all << plist::readFile(f).toList();
    return all;
}

// The engine, the alerts and the paths files() and info() that the tests below use come from the
// base class.
class MoveToTrash : public HomeTrashTest {};

} // namespace

// Follows one file through a complete trash job: the free name, the .trashinfo, the notice to the
// list, the restore record and the logs. a.txt and "a  1.txt" are taken beforehand, so the file
// has to arrive as "a  2.txt".
TEST_F(MoveToTrash, TrashNumbersTheNameWritesTrashInfoFirstAndRecordsTheRestore)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "mine");
    QFile::remove(files() + "a.txt");
    t.file("unused");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(files() + "a.txt").open(QIODevice::WriteOnly);
    // Two spaces stand before the number. With one space this name would not be in the way and the
    // test would expect the wrong result.
    QFile(files() + "a  1.txt").open(QIODevice::WriteOnly);
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    const FoundItemPtr item = itemAt(items, a);
    ASSERT_TRUE(item);
    ResultListStub list(items);

    ASSERT_TRUE(runJob(engine, trashRequest({item}, &list)));

    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readAll(files() + "a  2.txt"), QByteArray("mine"));
    const QByteArray trashInfo = readAll(info() + "a  2.txt.trashinfo");
    // The path is percent-encoded except for its slashes and is absolute in the home Trash. The
    // comparison stops at DeletionDate= because the time differs from run to run.
    EXPECT_TRUE(trashInfo.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(a, "/") + "\nDeletionDate="))
        << trashInfo.constData();
    // No .trashinfo is left for the names that were taken.
    EXPECT_FALSE(exists(info() + "a.txt.trashinfo"));
    EXPECT_FALSE(exists(info() + "a  1.txt.trashinfo"));

    // One notice for the job, not one for each item.
    ASSERT_EQ(list.removed.size(), 1);
    EXPECT_EQ(list.removedItems(), FoundItemList{item});
    EXPECT_TRUE(list.removed[0].value("isTrashed").toBool());
    EXPECT_TRUE(list.removed[0].value("notShowStop").toBool());

    const QStringList restore = restoreFilesIn(homeTrash());
    ASSERT_EQ(restore.size(), 1);
    // The record is a dot file in the root of the Trash. Its number changes between runs, so just
    // its form is checked.
    EXPECT_TRUE(QFileInfo(restore[0]).fileName().contains(QRegularExpression(QStringLiteral("^\\.Ferrow_[0-9]+(\\.[0-9]+)?$"))));
    const QVariantList entries = plist::readFile(restore[0]).toList();
    ASSERT_EQ(entries.size(), 1);
    const QVariantMap e = entries[0].toMap();
    EXPECT_EQ(e.value("newPath").toString(), files() + "a  2.txt");
    EXPECT_EQ(e.value("oldPath").toString(), a);
    // The type is checked before the value, since a missing key would also read as false.
    EXPECT_EQ(e.value("wasCreatedAlias").metaType().id(), QMetaType::Bool);
    EXPECT_FALSE(e.value("wasCreatedAlias").toBool());

    // A trash of files registers no undo; nothing to report, no sheet for a
    // job under half a second.
    EXPECT_FALSE(engine.undoIsAvailable());
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();
    EXPECT_FALSE(engine.panelAlreadyShown());
    EXPECT_TRUE(successLog().contains(a));
}

// "Photos" is taken, so the folder becomes "Photos  1": the number goes at the end of the whole
// name, while for a file it stands before the extension.
TEST_F(MoveToTrash, AFolderInTheTrashIsNumberedWithoutExtensionAndEndsInSlashInItsRecord)
{
    TempTree t;
    t.file("loc/Photos/x.jpg", "x");
    QDir().mkpath(files() + "Photos");
    const FoundItemList items = itemsOfFolders({t.at("loc")});
    const FoundItemPtr photos = itemAt(items, t.at("loc/Photos"));
    ASSERT_TRUE(photos);
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest({photos}, &list, false, false)));
    EXPECT_EQ(readAll(files() + "Photos  1/x.jpg"), QByteArray("x"));
    const QVariantList entries = restoreEntries(homeTrash());
    ASSERT_EQ(entries.size(), 1);
    // The final slash in oldPath tells a folder from a file in the record, without a look at the
    // disk.
    EXPECT_EQ(entries[0].toMap().value("oldPath").toString(), t.at("loc/Photos") + "/");
}

TEST_F(MoveToTrash, AMoveOntoATakenNameChangesNothingUnlessRenamingIsAsked)
{
    // Each round makes its own presenter, engine and tree. The counts of alerts and the undo state
    // below would otherwise include the round before.
    for (int renameOption : {0, 1}) {
        SCOPED_TRACE(renameOption);
        RecordingPresenter shown;
        QBZTMoveToTrash mover;
        TempTree t;
        const QString src = t.file("src/a.txt", "mine");
        const QString dest = t.folder("dest");
        t.file("dest/a.txt", "theirs");
        const FoundItemList items = itemsOfFiles({t.at("src")});
        ResultListStub list(items);
        ASSERT_TRUE(runJob(mover, moveRequest(items, &list, dest, renameOption)));

        // This holds in both rounds: renaming or not, the file that was there first keeps its
        // content.
        EXPECT_EQ(readAll(dest + "/a.txt"), QByteArray("theirs"));
        if (renameOption == 0) {
            EXPECT_EQ(readAll(src), QByteArray("mine"));
            EXPECT_EQ(entriesOf(dest), QStringList{"a.txt"});
            EXPECT_EQ(shown.countContaining(errorsText("Same_Name_Sing")), 1);
            // Together with the line before, this says that the report about the taken name is the
            // one alert shown.
            EXPECT_EQ(shown.requests.size(), 1);
            EXPECT_TRUE(errorsLog().contains(src));
            EXPECT_TRUE(list.removed.isEmpty());
            EXPECT_FALSE(mover.undoIsAvailable());
        } else {
            EXPECT_FALSE(exists(src));
            EXPECT_EQ(readAll(dest + "/a  1.txt"), QByteArray("mine"));
            EXPECT_TRUE(shown.requests.isEmpty());
            EXPECT_EQ(list.removedItems(), items);
            // Has to be an ASSERT, because the record is dereferenced in the lines after it.
            ASSERT_TRUE(mover.undoIsAvailable());
            const auto record = mover.undoRecord();
            ASSERT_EQ(record->entries.size(), 1u);
            EXPECT_EQ(record->entries[0].oldPath, src);
            EXPECT_EQ(record->entries[0].newRef.path, dest + "/a  1.txt");
            EXPECT_EQ(record->actionName, StringTable::localized("move 1 item"));
        }
    }
}

// Covers three ways in one job: a plain rename on the disk, a copy from another volume that leaves
// its original, and a bind mount whose items are copied, compared and then removed.
TEST_F(MoveToTrash, ItemsOnTwoVolumesAreMovedAndCopiedAndABindMountIsCopiedVerifiedAndRemoved)
{
    TempTree t;
    // /dev/shm is a file system in memory, separate from the disk that holds the tree, so a rename
    // from here to dest is not possible.
    QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-actions-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    const QString onDisk = t.file("src/disk.txt", "on the disk");
    const QString onShm = shm.path() + "/shm.txt";
    {
        QFile f(onShm);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("in memory");
    }
    t.file("real/bound.txt", "behind a bind mount");
    t.file("real/sub/deep.txt", "deeper");
    const QString bound = t.folder("bound");
    // A rename between two mounts fails even when both show the same file system, which forces the
    // copy. The mount is declared after the tree and so is undone first; the tree can then be
    // removed without a mount inside it.
    auto mount = Mount::bind(t.at("real"), bound);
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    const QString dest = t.folder("dest");

    const FoundItemList items = itemsOfFiles({t.at("src"), shm.path(), bound});
    // One item from the disk, one from memory and two from under the bind mount.
    ASSERT_EQ(items.size(), 4u);
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest)));

    EXPECT_FALSE(exists(onDisk));
    EXPECT_EQ(readAll(dest + "/disk.txt"), QByteArray("on the disk"));
    EXPECT_EQ(readAll(onShm), QByteArray("in memory")); // a copy leaves its original
    EXPECT_EQ(readAll(dest + "/shm.txt"), QByteArray("in memory"));
    // Looked up in the real folder, which shows that removing the item through the mount removed
    // the file itself.
    EXPECT_FALSE(exists(t.at("real/bound.txt")));
    EXPECT_EQ(readAll(dest + "/bound.txt"), QByteArray("behind a bind mount"));
    EXPECT_EQ(readAll(dest + "/deep.txt"), QByteArray("deeper"));
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();

    // One report, one removed list (the copied item is still in place), one
    // undo for both batches.
    ASSERT_EQ(list.removed.size(), 1);
    const FoundItemList removed = list.removedItems();
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_TRUE(std::find(removed.begin(), removed.end(), itemAt(items, onShm)) == removed.end());
    const auto record = engine.undoRecord();
    ASSERT_TRUE(record);
    // Four undo entries against three removed items: the copy is undone too, although its original
    // stayed in the list.
    EXPECT_EQ(record->entries.size(), 4u);
    // A copy has no old place to go back to, so its entry has an empty oldPath and names the
    // original in sourcePath.
    int copies = 0;
    for (const UndoEntry& e : record->entries)
        if (e.oldPath.isEmpty()) {
            ++copies;
            EXPECT_EQ(e.sourcePath, onShm);
        }
    EXPECT_EQ(copies, 1);
}

// Calls the file operation directly, without engine or Trash, because the fault has to be placed
// between the copying and the comparison.
TEST(MoveAcrossVolumes, ACopyThatDiffersFromItsOriginalIsRemovedAndTheOriginalKept)
{
    // The copy is spoiled after it is made and before it is verified.
    struct Case {
        const char* name;
        bool folder;
        // Receives the path of the finished copy. For a folder that is its top, and the cases
        // append the entry they change.
        std::function<void(const QString& copy)> spoil;
    };
    // An ASSERT in a lambda leaves the lambda and not the test, so a failed write is recorded and
    // the round goes on.
    auto overwrite = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // "same length" and "same lengtX" both have 11 bytes, so comparing sizes would miss the first
    // case; "same" has 4 and is caught by its size. For folders the comparison has to go both
    // ways: with extra.txt added each original entry still has its match, and with top.txt gone
    // each entry of the copy has one.
    const Case cases[] = {
        {"one byte of a file changed", false, [&](const QString& c) { overwrite(c, "same lengtX"); }},
        {"a file cut short", false, [&](const QString& c) { overwrite(c, "same"); }},
        {"a file inside a folder changed", true, [&](const QString& c) { overwrite(c + "/sub/inner.txt", "inneR"); }},
        {"an entry added to a folder", true, [&](const QString& c) { overwrite(c + "/extra.txt", ""); }},
        {"an entry gone from a folder", true, [&](const QString& c) { QFile::remove(c + "/top.txt"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The original lies on another file system than the destination. On a single one the move
        // would be a rename, no copy would be made and the hook would have no moment to run.
        QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-actions-XXXXXX"));
        ASSERT_TRUE(shm.isValid());
        TempTree t;
        QString original;
        if (c.folder) {
            original = shm.path() + "/box";
            ASSERT_TRUE(QDir().mkpath(original + "/sub"));
            overwrite(original + "/top.txt", "top");
            overwrite(original + "/sub/inner.txt", "inner");
        } else {
            original = shm.path() + "/one.txt";
            overwrite(original, "same length");
        }
        // moveItem takes the full new path, with the item's name, and not the folder to move into.
        const QString copy = t.folder("dest") + (c.folder ? "/box" : "/one.txt");
        fileops::setCopyMadeHook(c.spoil);
        const OSErr err = fileops::moveItem(original, copy);
        // The hook is global to the process. It is cleared directly after the call, before any
        // check, so that it cannot spoil copies made by later tests.
        fileops::setCopyMadeHook({});

        EXPECT_NE(err, kNoErr);
        // A failed comparison undoes the copy; the original is deleted only after the comparison
        // has succeeded.
        EXPECT_FALSE(exists(copy));
        if (c.folder) {
            EXPECT_EQ(readAll(original + "/top.txt"), QByteArray("top"));
            EXPECT_EQ(readAll(original + "/sub/inner.txt"), QByteArray("inner"));
            // The list of names also catches an entry that was added to the original or lost from
            // it.
            EXPECT_EQ(entriesOf(original), (QStringList{"sub", "top.txt"}));
        } else {
            EXPECT_EQ(readAll(original), QByteArray("same length"));
        }
    }
}

TEST_F(MoveToTrash, PreservedStructureMakesTheFoldersOnceAndRecordsThem)
{
    TempTree t;
    const QString a = t.file("src/one/a.txt", "a");
    const QString b = t.file("src/one/b.txt", "b");
    const QString dest = t.folder("dest");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    ResultListStub list(items);
    // The arguments after dest are the renaming option, off, and the preserved structure, on.
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest, 0, 1)));
    // On the startup volume the structure starts after "/".
    EXPECT_EQ(readAll(dest + a), QByteArray("a"));
    EXPECT_EQ(readAll(dest + b), QByteArray("b"));
    const auto record = engine.undoRecord();
    ASSERT_TRUE(record);
    int made = 0;
    for (const UndoEntry& e : record->entries)
        made += e.created ? 1 : 0;
    // For a path such as /tmp/x/src/one/a.txt there are 5 slashes and 4 folders: tmp, x, src and
    // one. b.txt lies in the same folder and adds none.
    EXPECT_EQ(made, QString(a).count('/') - 1); // every folder of the path, made once
}

// Two ways to reach the last copy: a request that names a whole group, and a group whose other
// members vanished after the search.
TEST_F(MoveToTrash, TheLastMemberOfAGroupOnDiskIsNeverTrashed)
{
    TempTree t;
    const QString one = t.file("loc/one.txt", "same content");
    const QString two = t.file("loc/two.txt", "same content");
    const QString x1 = t.file("loc3/x1.bin", QByteArray(100, 'x'));
    const QString x2 = t.file("loc3/x2.bin", QByteArray(100, 'x'));
    const QString x3 = t.file("loc3/x3.bin", QByteArray(100, 'x'));

    {
        SearchRun run({t.at("loc")}, sameContentCriteria());
        ASSERT_EQ(run.items().size(), 2u);
        ResultListStub list(run.items());
        // A drag to the Trash: only the five keys.
        const QVariantMap drag{{"items", variantItems(run.items())},
                               {"isSameSearch", true},
                               {"delegate", QVariant::fromValue<QObject*>(&list)},
                               {"window", QVariant::fromValue<QObject*>(nullptr)},
                               {"isTrash", true}};
        // The engine has to manage with the options missing from this request, and the protection
        // of the last copy must hold all the same.
        ASSERT_TRUE(runJob(engine, drag));
        // True when exactly one of the two exists. Which of them stays is left open.
        EXPECT_NE(exists(one), exists(two));
        EXPECT_EQ(alerts.countContaining(QStringLiteral("is the last member of the duplicate group")), 1);
        EXPECT_EQ(alerts.countContaining(errorsText("Last_Member_Sing")), 1);
        // Two alerts in all: the one that speaks of the last member of the group, and the report
        // at the end.
        EXPECT_EQ(alerts.requests.size(), 2);
        EXPECT_EQ(list.removedItems().size(), 1u);
    }
    // The presenter belongs to the fixture and keeps its requests, so the counts of the second
    // part need an empty list.
    alerts.requests.clear();
    {
        // A group listed with three members, two of them deleted outside.
        SearchRun run({t.at("loc3")}, sameContentCriteria());
        ASSERT_EQ(run.items().size(), 3u);
        ResultListStub list(run.items());
        // Deleted after the search, so the item still belongs to a group of three while the disk
        // holds one. The job must count what exists and not what was listed.
        QFile::remove(x1);
        QFile::remove(x2);
        ASSERT_TRUE(runJob(engine, trashRequest({itemAt(run.items(), x3)}, &list, true, true)));
        EXPECT_EQ(readAll(x3), QByteArray(100, 'x'));
        EXPECT_EQ(alerts.countContaining(errorsText("Last_Member_Sing")), 1);
        // Nothing left its place, so the list gets no notice at all.
        EXPECT_TRUE(list.removed.isEmpty());
        EXPECT_TRUE(errorsLog().contains(x3));
    }
}

TEST_F(MoveToTrash, AFolderHoldingTheOtherCopyNeverTakesTheLastOneWithIt)
{
    // One copy in a/, one in b/; the request names copies and folders in
    // several orders. Whatever it names, one copy stays on disk.
    struct Case {
        const char* name;
        QStringList request; // "a", "b": the folders; "one", "two": the copies
    };
    const Case cases[] = {
        {"copy, then the folder of the other", {"one", "b"}},
        {"folder of the other, then the copy", {"b", "one"}},
        {"both folders", {"a", "b"}},
        {"both copies and both folders", {"two", "a", "one", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty Trash, no recorded alerts and a new tree, so that names
        // and counts from the case before do not mix in.
        emptyHomeTrash();
        alerts.requests.clear();
        TempTree t;
        const QString one = t.file("loc/a/one.txt", "same content");
        const QString two = t.file("loc/b/two.txt", "same content");
        // The two other.txt files have different contents and form no group. They give each folder
        // something besides the copy.
        t.file("loc/a/other.txt", "first");
        t.file("loc/b/other.txt", "second");
        SearchRun run({t.at("loc")}, sameContentCriteria());
        // Two items show that the search paired the copies and left both other.txt files out.
        ASSERT_EQ(run.items().size(), 2u);
        // The content search yields files, so the folders come from a listing of their own.
        const FoundItemList folders = itemsOfFolders({t.at("loc")});
        const QMap<QString, FoundItemPtr> named{{"one", itemAt(run.items(), one)},
                                                {"two", itemAt(run.items(), two)},
                                                {"a", itemAt(folders, t.at("loc/a"))},
                                                {"b", itemAt(folders, t.at("loc/b"))}};
        FoundItemList request;
        for (const QString& n : c.request) {
            // itemAt may have found nothing, and a name missing from the map gives a null pointer
            // too. Both would put a null item into the request.
            ASSERT_TRUE(named.value(n)) << n.toStdString();
            request.push_back(named.value(n));
        }
        ResultListStub list(run.items());
        ASSERT_TRUE(runJob(engine, trashRequest(request, &list, true, false)));

        // Take the first case: one.txt may go, but then b holds the last copy and has to stay. The
        // check accepts either survivor, because which one it is depends on the order of the
        // request.
        EXPECT_TRUE(exists(one) || exists(two));
        // Exactly one such message in each case, also in the last one, where a copy and the folder
        // around it are both named.
        EXPECT_EQ(alerts.countContaining(QStringLiteral("is the last member of the duplicate group")), 1);
        EXPECT_FALSE(errorsLog().isEmpty());
    }
}

TEST_F(MoveToTrash, RefusedItemsStayUnchangedAndAreReportedByCategory)
{
    enum Case { Denied, ReadOnly, Locked };
    // GTEST_SKIP returns from the whole test, so a case that cannot be set up here also ends the
    // rounds after it.
    for (Case c : {Denied, ReadOnly, Locked}) {
        SCOPED_TRACE(int(c));
        emptyHomeTrash();
        RecordingPresenter shown;
        QBZTMoveToTrash job;
        TempTree t(c == Denied ? TempTree::OpenToOthers : TempTree::Private);
        // For the other user: a Trash of its own in an open folder, the
        // program's data home while this case runs.
        TempTree openData(TempTree::OpenToOthers);
        // Puts the variable back when the round ends, including the early returns of ASSERT and
        // GTEST_SKIP, so that other tests keep their private data home.
        struct DataHome {
            QByteArray saved = qgetenv("XDG_DATA_HOME");
            ~DataHome() { qputenv("XDG_DATA_HOME", saved); }
        } dataHome;
        QString item;
        // These three are declared after the trees and are therefore released before them, in
        // reverse order: first the user is changed back, then the immutable flag goes, then the
        // mount. The trees can be removed only after that.
        std::unique_ptr<Mount> mount;
        std::unique_ptr<Immutable> immutable;
        std::unique_ptr<AsNobody> nobody;
        const char* expected = nullptr;
        switch (c) {
        case Denied:
            item = t.file("loc/keep.txt", "keep");
            expected = "Permission_Not_Allowed_Sing";
            break;
        case ReadOnly:
            t.file("rw/keep.txt", "keep");
            // loc shows the folder rw through a read-only mount. The item is named through loc, so
            // each attempt to move it away meets the read-only mount, although the file system
            // below is writable.
            mount = Mount::bind(t.at("rw"), t.folder("loc"), true);
            if (!mount)
                GTEST_SKIP() << "no read-only mount can be made here: " << Mount::lastError().toStdString();
            item = t.at("loc/keep.txt");
            expected = "Disk_Locked_Sing";
            break;
        case Locked:
            item = t.file("loc/keep.txt", "keep");
            // The immutable flag makes the kernel refuse a rename or a removal even for root, so
            // this case needs no change of user.
            immutable = std::make_unique<Immutable>(item);
            if (!immutable->ok())
                GTEST_SKIP() << "the immutable flag cannot be set here";
            expected = "Locked_Sing";
            break;
        }
        const FoundItemList items = itemsOfFiles({t.at("loc")});
        // The listing is made before any change of user, so a refusal later comes from the job and
        // not from reading the folder.
        ASSERT_EQ(items.size(), 1u);
        ResultListStub list(items);
        if (c == Denied) {
            // The tree and the Trash are open to the other user; the item's
            // folder is not.
            if (!t.isOpenToOthers() || !openData.isOpenToOthers())
                GTEST_SKIP() << "no temporary folder that another user can traverse";
            // The path of the home Trash is derived from this variable, so it is set first;
            // homeTrash(), files() and info() below then name the new place.
            qputenv("XDG_DATA_HOME", QFile::encodeName(openData.folder("share")));
            ASSERT_EQ(ensureTrashFolder(homeTrash()), kNoErr);
            // The other user gets the Trash and its two folders, which leaves the item's own
            // folder as the one obstacle. It has to be done before the change of user, because
            // chown needs root.
            for (const QString& p : {homeTrash(), files(), info()})
                ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
            nobody = std::make_unique<AsNobody>();
            if (!nobody->ok())
                GTEST_SKIP() << "cannot act as uid 65534 here";
        }
        // The log grows over all the rounds, so its length is remembered and just the part written
        // by this job is searched.
        const QString before = successLog();
        ASSERT_TRUE(runJob(job, trashRequest(items, &list)));
        // The checks below read as the original user again.
        nobody.reset();

        EXPECT_EQ(readAll(item), QByteArray("keep"));
        EXPECT_EQ(shown.countContaining(errorsText(expected)), 1) << shown.messages().join('\n').toStdString();
        EXPECT_TRUE(list.removed.isEmpty());
        // Both folders of the Trash are empty: a refused item leaves neither a file nor a
        // .trashinfo written ahead for it.
        EXPECT_TRUE(entriesOf(files()).isEmpty());
        EXPECT_TRUE(entriesOf(info()).isEmpty());
        EXPECT_FALSE(successLog().mid(before.size()).contains(item));
        EXPECT_TRUE(restoreFilesIn(homeTrash()).isEmpty());
    }
}

// One request with a folder on a network volume, which is deleted after a question, and a local
// file, which goes to the Trash. The folder contains a link and an entry that cannot be removed.
TEST_F(MoveToTrash, DeleteModeRemovesWhatItCanNeverFollowsLinksAndTrashesLocalItems)
{
    TempTree t;
    const QString outside = t.file("outside.txt", "target");
    // With the link and locked.txt the folder has 200 entries.
    for (int i = 0; i < 198; ++i)
        t.file(QStringLiteral("srv/big/f%1.txt").arg(i), "x");
    // The link points out of the folder. Deleting must take away the link itself and leave its
    // target alone, which is read again at the end.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(t.at("srv/big/link")).constData()),
              0);
    const QString locked = t.file("srv/big/locked.txt", "locked");
    Immutable immutable(locked);
    if (!immutable.ok())
        GTEST_SKIP() << "the immutable flag cannot be set here";
    const QString local = t.file("local/l.txt", "local");
    auto mount = Mount::bind(t.at("srv"), t.folder("shared"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    // The test mount is a network volume for the engine.
    QList<MountEntry> table = readMountTable();
    // Makes sure that the mount was found under this exact path. Otherwise the engine would treat
    // the volume as local and the test would check another branch.
    bool named = false;
    for (MountEntry& e : table)
        if (e.mountPoint == t.at("shared")) {
            e.fsType = QStringLiteral("nfs4");
            named = true;
        }
    ASSERT_TRUE(named);
    // Just the engine sees the changed type; for the kernel the folder remains an ordinary bind
    // mount.
    engine.setMountTable(table);

    FoundItemList items = itemsOfFolders({t.at("shared")});
    const FoundItemPtr big = itemAt(items, t.at("shared/big"));
    ASSERT_TRUE(big);
    const FoundItemList locals = itemsOfFiles({t.at("local")});
    ASSERT_EQ(locals.size(), 1u);
    ResultListStub list({big, locals[0]});
    const QString before = successLog();
    ASSERT_TRUE(runJob(engine, trashRequest({big, locals[0]}, &list, false, false)));

    EXPECT_EQ(alerts.countContaining(errorsText("Shared_Item")), 1);
    // Read from the real folder: 199 of the 200 entries are gone, and the folder stays because of
    // the one that is locked.
    EXPECT_EQ(entriesOf(t.at("srv/big")), QStringList{"locked.txt"});
    EXPECT_EQ(readAll(outside), QByteArray("target"));
    EXPECT_EQ(alerts.countContaining(errorsText("Locked_Sing")), 1);
    // The folder was not deleted completely, so the log must not list it as done.
    EXPECT_FALSE(successLog().mid(before.size()).contains(t.at("shared/big")));
    EXPECT_FALSE(exists(local));
    EXPECT_EQ(readAll(files() + "l.txt"), QByteArray("local"));
    // The partly deleted folder stays in the list, since it still exists.
    EXPECT_EQ(list.removedItems(), FoundItemList{locals[0]});
}

TEST_F(MoveToTrash, AReplacementThatCannotBeMadePutsTheItemBack)
{
  // A link, then an alias file: both meet a full volume, said as such.
  for (const int aliasType : {1, 0}) {
    SCOPED_TRACE(aliasType == 1 ? "symbolic link" : "alias file");
    alerts.requests.clear();
    TempTree t;
    const QString master = t.file("disk/master.txt", "shared content");
    const QString mnt = t.folder("small");
    // The volume is limited to 64 inodes. It can therefore be filled with empty files, by their
    // number and not by their size.
    auto mount = Mount::tmpfs(mnt, QStringLiteral("size=1m,nr_inodes=64"));
    if (!mount)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    const QString item = mnt + "/copy.txt";
    {
        QFile f(item);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("shared content");
    }
    // Searches both volumes, so that the copy on the small one gets its master on the disk.
    SearchRun run({t.at("disk"), mnt}, sameContentCriteria());
    ASSERT_EQ(run.items().size(), 2u);
    const FoundItemPtr masterItem = itemAt(run.items(), master);
    const FoundItemPtr copyItem = itemAt(run.items(), item);
    ASSERT_TRUE(masterItem && copyItem);
    // The Trash of the tmpfs exists; then every inode but two is taken, so
    // the .trashinfo and the restore record are written and the link cannot
    // be.
    QString trash, topdir;
    // This call comes before the filling, because the Trash folders need inodes of their own. It
    // returns the Trash and its volume's top folder through the last two arguments.
    ASSERT_EQ(fileops::trashFolderFor(item, trash, topdir), kNoErr);
    // Creates empty files until one cannot be opened any more, which is the moment the inodes have
    // run out.
    for (int i = 0;; ++i) {
        QFile f(mnt + QStringLiteral("/fill%1").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            break;
    }
    // Finds the highest number in use: with fill0 to fill40 present, last stops at 40. Removing 40
    // and 39 then gives back two inodes.
    int last = 0;
    while (exists(mnt + QStringLiteral("/fill%1").arg(last + 1)))
        ++last;
    ASSERT_TRUE(QFile::remove(mnt + QStringLiteral("/fill%1").arg(last)));
    ASSERT_TRUE(QFile::remove(mnt + QStringLiteral("/fill%1").arg(last - 1)));

    ResultListStub list(run.items());
    QVariantMap request = trashRequest({copyItem}, &list, true, true);
    // Replaces the aliasDict of the plain request, so the trashed copy has to leave a link or an
    // alias to the master behind.
    request.insert("aliasDict", QVariantMap{{"aliasType", aliasType}, {"items", variantItems({masterItem})}});
    ASSERT_TRUE(runJob(engine, request));

    EXPECT_EQ(readAll(item), QByteArray("shared content"));
    struct stat st {};
    // The content alone proves nothing here, because a link to the master would read the same
    // bytes. lstat looks at the entry itself and shows that a regular file is back in place.
    ASSERT_EQ(::lstat(QFile::encodeName(item).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Putting the item back has to clear both folders of the Trash, and further down the restore
    // record as well; otherwise a restore would offer an item that never left.
    EXPECT_TRUE(entriesOf(trash + "/info").isEmpty());
    EXPECT_TRUE(entriesOf(trash + "/files").isEmpty());
    // The text has placeholders that are filled in when it is shown, so just the part before the
    // first "%@" is compared.
    EXPECT_EQ(alerts.countContaining(errorsText("Execution_stopped").section("%@", 0, 0)), 1)
        << alerts.messages().join('\n').toStdString();
    EXPECT_EQ(alerts.countContaining("The disk is full."), 1) << alerts.messages().join('\n').toStdString();
    EXPECT_TRUE(list.removed.isEmpty());
    EXPECT_TRUE(restoreFilesIn(trash).isEmpty());
  }
}

TEST_F(MoveToTrash, AllButOneOfEachDuplicateGroupGoToTheTrashWithTheirRecords)
{
    TempTree t;
    t.file("loc/a/report.txt", "the quarterly report\n");
    t.file("loc/b/report copy.txt", "the quarterly report\n");
    t.file("loc/c/report.txt", "the quarterly report\n");
    t.file("loc/a/notes.md", "notes, notes, notes\n");
    t.file("loc/c/notes.md", "notes, notes, notes\n");
    t.file("loc/a/photo.raw", QByteArray(3000, 'p'));
    t.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
    SearchRun run({t.at("loc")}, sameContentCriteria());
    const FoundItemList all = run.items();
    // Three reports, two notes and two photos: seven items in three groups.
    ASSERT_EQ(all.size(), 7u);
    // "All but one item of each duplicate group", chosen by hand.
    FoundItemList chosen;
    QSet<qint32> seen;
    // The first item met in each group is kept and the later ones are chosen. For groups of 3, 2
    // and 2 that makes 2 + 1 + 1 = 4.
    for (const FoundItemPtr& i : all) {
        if (seen.contains(i->groupCount()))
            chosen.push_back(i);
        seen.insert(i->groupCount());
    }
    ASSERT_EQ(chosen.size(), 4u);
    ResultListStub list(all);
    ASSERT_TRUE(runJob(engine, trashRequest(chosen, &list, true, true)));

    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();
    // Counts the survivors of each group separately. A total of three would also be reached if one
    // group lost all its copies and another kept two.
    for (qint32 g : seen) {
        int onDisk = 0;
        for (const FoundItemPtr& i : all)
            onDisk += i->groupCount() == g && exists(storedPathOf(i)) ? 1 : 0;
        EXPECT_EQ(onDisk, 1) << "group " << g;
    }
    const QVariantList entries = restoreEntries(homeTrash());
    ASSERT_EQ(entries.size(), 4);
    // Compares each record with the disk and with the matching .trashinfo. The name is taken from
    // newPath, because a/report.txt and c/report.txt share a name and one of them may have been
    // numbered in the Trash.
    for (const QVariant& v : entries) {
        const QVariantMap e = v.toMap();
        const QString name = QFileInfo(e.value("newPath").toString()).fileName();
        EXPECT_TRUE(exists(e.value("newPath").toString()));
        EXPECT_TRUE(readAll(info() + name + ".trashinfo").contains(QUrl::toPercentEncoding(e.value("oldPath").toString(), "/")));
        EXPECT_FALSE(exists(e.value("oldPath").toString()));
    }
    EXPECT_EQ(list.removedItems().size(), 4u);
}

namespace {

// Answers after turning the event loop for a while, as a person would.
class SlowPresenter : public RecordingPresenter {
public:
    // The nested event loop lets timers and the engine's own ticks run while the question is open.
    // onPresent is called before the wait starts, and the base class records the request and gives
    // its answer after it.
    int present(const QBAlertRequest& request, QBZTErrorDelegate& controller) override
    {
        if (onPresent)
            onPresent(request);
        asking = true;
        QEventLoop loop;
        QTimer::singleShot(delayMs, &loop, &QEventLoop::quit);
        loop.exec();
        asking = false;
        return RecordingPresenter::present(request, controller);
    }
    // Longer than the half second after which a running job may show its sheet, so a sheet that
    // ignored the open question would appear during the wait.
    int delayMs = 700;
    // While a question waits for its answer.
    bool asking = false;
    // Optional; an empty function is skipped.
    std::function<void(const QBAlertRequest&)> onPresent;
};

} // namespace

TEST(MoveToTrashJob, WithoutALogCancelTouchesNothingAndNoSheetComesOverTheQuestion)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "a");
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    // The logs folder cannot be made: a file stands in its place.
    const QString logs = paths::logsDir();
    // An existing folder is removed first, and its parent is made if needed, so that the plain
    // file can be created under the name of the logs folder.
    QDir(logs).removeRecursively();
    QDir().mkpath(QFileInfo(logs).path());
    { QFile f(logs); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }

    // The order matters, because both rounds use the same file and the same list: cancelling
    // leaves them untouched for the second round, which trashes the file.
    for (int answer : {kAlertAlternateReturn, kAlertDefaultReturn}) {
        SCOPED_TRACE(answer);
        SlowPresenter alerts;
        alerts.answer = answer;
        QBZTMoveToTrash engine;
        int shown = 0, shownOverTheQuestion = 0, ended = 0;
        QObject::connect(&engine, &QBZTMoveToTrash::showPanelRequested, [&](int, QObject*) {
            ++shown;
            // Looks at the presenter's state at the moment the sheet is asked for; afterwards it
            // could no longer be told whether the question was still open.
            shownOverTheQuestion += alerts.asking ? 1 : 0;
        });
        QObject::connect(&engine, &QBZTMoveToTrash::endSheetRequested, [&](int) { ++ended; });
        ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].messageText, errorsText("No_Log_File"));
        // The question kept the job running past half a second, but the
        // sheet does not come over a question that waits for its answer
        // (it would hide it). Once the answer is given it may come, when
        // the rest of the job is not yet done at the next tick, and goes
        // with the job.
        EXPECT_EQ(shownOverTheQuestion, 0);
        EXPECT_LE(shown, 1);
        // Each sheet that was shown has also been closed, and none is closed that was not shown.
        EXPECT_EQ(ended, shown);
        if (answer == kAlertAlternateReturn) {
            EXPECT_EQ(readAll(a), QByteArray("a"));
            EXPECT_TRUE(list.removed.isEmpty());
        } else {
            EXPECT_FALSE(exists(a)); // went on without a log
            EXPECT_EQ(list.removed.size(), 1);
        }
    }
    // Takes the file away again so that later jobs can make their logs folder.
    QFile::remove(logs);
}

TEST(MoveToTrashJob, StopDuringTheExaminationProcessesAndReportsNothing)
{
    TempTree t;
    t.file("srv/a.txt", "a");
    t.file("srv/b.txt", "b");
    auto mount = Mount::bind(t.at("srv"), t.folder("shared"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    // Runs without the fixture, with an engine of its own and a presenter that presses Stop from
    // inside the question.
    QBZTMoveToTrash engine;
    QList<MountEntry> table = readMountTable();
    for (MountEntry& e : table)
        if (e.mountPoint == t.at("shared"))
            e.fsType = QStringLiteral("cifs");
    engine.setMountTable(table);
    const FoundItemList items = itemsOfFiles({t.at("shared")});
    ASSERT_EQ(items.size(), 2u);
    ResultListStub list(items);
    SlowPresenter alerts;
    // No waiting time is needed: the stop comes from onPresent, before the event loop of the
    // question turns.
    alerts.delayMs = 0;
    // Stop is pressed while the shared-volume question is up.
    alerts.onPresent = [&](const QBAlertRequest&) { engine.stopAction(); };
    // runJob succeeds for a stopped job too: it was started and it came to its end.
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    EXPECT_EQ(alerts.requests.size(), 1); // the question only: no report
    // Read in the real folder behind the mount, where a deletion through the shared path would
    // show.
    EXPECT_TRUE(exists(t.at("srv/a.txt")));
    EXPECT_TRUE(exists(t.at("srv/b.txt")));
    EXPECT_TRUE(list.removed.isEmpty());
}

// Three files in two folders: loc/one loses two items and must still be named once.
TEST_F(MoveToTrash, TheEmptyFolderReportNamesEachParentFolderOnce)
{
    TempTree t;
    t.file("loc/one/a.txt", "a");
    t.file("loc/one/b.txt", "b");
    t.file("loc/two/c.txt", "c");
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    ASSERT_EQ(items.size(), 3u);
    ResultListStub list(items);
    QVariantMap request = trashRequest(items, &list);
    request.insert("reportEmptyFolders", 1);
    request.insert("neastedEmptied", 1);
    ASSERT_TRUE(runJob(engine, request));
    // One report for the whole job, which carries the folders as a list.
    ASSERT_EQ(list.emptyFolders.size(), 1);
    // Sorted first, so the test does not depend on the order in which the engine collects the
    // folders.
    QStringList folders = list.emptyFolders[0].value("emptiesPath").toStringList();
    folders.sort();
    EXPECT_EQ(folders, (QStringList{t.at("loc/one"), t.at("loc/two")}));
    EXPECT_TRUE(list.emptyFolders[0].value("neastedEmptied").toBool());
    EXPECT_EQ(list.removedItems().size(), 3u);
}

// The folder shares its file system with the Trash, but the bind mount prevents a rename, so its
// contents go by copy, comparison and removal.
TEST_F(MoveToTrash, AnItemUnderABindMountGoesToTheTrashByCopyVerifyAndRemove)
{
    TempTree t;
    t.file("real/album/one.jpg", "one");
    // A relative target, which stays valid when the whole folder moves, since one.jpg moves with
    // it.
    ASSERT_EQ(::symlink("one.jpg", QFile::encodeName(t.at("real/album/link.jpg")).constData()), 0);
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    const FoundItemList items = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(items, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest({album}, &list, false, false)));
    EXPECT_FALSE(exists(t.at("real/album")));
    EXPECT_EQ(readAll(files() + "album/one.jpg"), QByteArray("one"));
    struct stat st {};
    // lstat is needed to see the link itself. If the copy had followed it, a second regular file
    // with the image's bytes would lie here.
    ASSERT_EQ(::lstat(QFile::encodeName(files() + "album/link.jpg").constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(exists(info() + "album.trashinfo"));
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();
}

TEST_F(MoveToTrash, ItemsInsideATrashedFolderAreDroppedAndLibraryItemsAreNeverTouched)
{
    TempTree t;
    const QString inner = t.file("loc/box/inner.txt", "inner");
    const QString library = t.file("lib/Masters/IMG_1.jpg", "image");
    // Folders and files are listed separately, so inner.txt is in the request as an item of its
    // own and again as part of the box.
    const FoundItemList folders = itemsOfFolders({t.at("loc")});
    const FoundItemList fileItems = itemsOfFiles({t.at("loc")});
    const FoundItemPtr box = itemAt(folders, t.at("loc/box"));
    const FoundItemPtr innerItem = itemAt(fileItems, inner);
    ASSERT_TRUE(box && innerItem);
    // An Aperture version: tagged by a script, never moved on disk.
    TreeToCheck node;
    node.item.ref = FileRef::fromPath(library);
    // The supplementary info has to be set before the next lines write to it through the pointer.
    // The item owns it from here on.
    node.item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
    node.item.appSuppInfo()->isAperture = true;
    node.item.appSuppInfo()->itemID = QStringLiteral("version-1");
    const FoundItemPtr aperture = QBZTFoundItem::itemWithTreeNode(node, 99);
    ASSERT_TRUE(aperture->isApertureItem());

    ResultListStub list({innerItem, box, aperture});
    // The inner file comes before the folder that contains it, so the engine cannot rely on having
    // met the folder first.
    ASSERT_TRUE(runJob(engine, trashRequest({innerItem, box, aperture}, &list, false, false)));

    EXPECT_EQ(readAll(files() + "box/inner.txt"), QByteArray("inner"));
    // The file travelled inside its folder. Trashed separately, it would lie here, missing from
    // the box, with a second restore record.
    EXPECT_FALSE(exists(files() + "inner.txt"));
    EXPECT_EQ(restoreEntries(homeTrash()).size(), 1);
    EXPECT_EQ(readAll(library), QByteArray("image"));
    // No scripting here: the library item stays listed and nothing can be
    // undone for it.
    const FoundItemList removed = list.removedItems();
    // The box and the inner file are both gone from their places, so both leave the list, although
    // just one of them was moved by name.
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_TRUE(std::find(removed.begin(), removed.end(), aperture) == removed.end());
    EXPECT_FALSE(engine.undoIsAvailable());
}

// An item on another file system stays there: it goes to the Trash at the top of its own volume,
// and the home Trash gets neither the file nor a record.
TEST_F(MoveToTrash, AnItemOnAnotherFileSystemGoesToThatVolumesTrashWithARelativePath)
{
    TempTree t;
    const QString mnt = t.folder("vol");
    auto mount = Mount::tmpfs(mnt, QStringLiteral("size=1m"));
    if (!mount)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    QDir().mkpath(mnt + "/Docs");
    {
        QFile f(mnt + "/Docs/b.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("b");
    }
    const FoundItemList items = itemsOfFiles({mnt + "/Docs"});
    ASSERT_EQ(items.size(), 1u);
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    // The top folder of the volume has no shared .Trash, so the name with the user's id is used,
    // as the freedesktop.org rules provide.
    const QString trash = mnt + QStringLiteral("/.Trash-%1").arg(::getuid());
    EXPECT_EQ(readAll(trash + "/files/b.txt"), QByteArray("b"));
    // The path is relative to the top of the volume: mnt/Docs/b.txt becomes Docs/b.txt. The line
    // breaks on both sides make the match cover the whole line, so an absolute path fails.
    EXPECT_TRUE(readAll(trash + "/info/b.txt.trashinfo").contains("\nPath=Docs/b.txt\n"));
    // The restore record lies in the root of the Trash that received it.
    const QVariantList entries = restoreEntries(trash);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("newPath").toString(), trash + "/files/b.txt");
    EXPECT_TRUE(restoreFilesIn(homeTrash()).isEmpty());
}

TEST_F(MoveToTrash, OnASharedVolumeTheLinkIsMadeBeforeTheItemIsDeleted)
{
    TempTree t;
    const QString master = t.file("local/master.txt", "same bytes");
    t.file("srv/copy.txt", "same bytes");
    auto mount = Mount::bind(t.at("srv"), t.folder("shared"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    QList<MountEntry> table = readMountTable();
    // The changed type makes the engine treat the mount as shared, where an item is deleted after
    // a question and not put in a Trash.
    for (MountEntry& e : table)
        if (e.mountPoint == t.at("shared"))
            e.fsType = QStringLiteral("fuse.sshfs");
    engine.setMountTable(table);
    SearchRun run({t.at("local"), t.at("shared")}, sameContentCriteria());
    ASSERT_EQ(run.items().size(), 2u);
    const FoundItemPtr masterItem = itemAt(run.items(), master);
    const FoundItemPtr copy = itemAt(run.items(), t.at("shared/copy.txt"));
    ASSERT_TRUE(masterItem && copy);
    ResultListStub list(run.items());
    QVariantMap request = trashRequest({copy}, &list, true, true);
    // Type 1 asks for a symbolic link, which can point from the shared volume to the master on the
    // local one.
    request.insert("aliasDict", QVariantMap{{"aliasType", 1}, {"items", variantItems({masterItem})}});
    ASSERT_TRUE(runJob(engine, request));

    EXPECT_EQ(alerts.countContaining(errorsText("Shared_Item")), 1);
    // Read through srv, the folder behind the mount: where the copy was there is now a link with
    // the master's full path.
    EXPECT_EQ(QFileInfo(t.at("srv/copy.txt")).symLinkTarget(), master);
    EXPECT_EQ(entriesOf(t.at("srv")), QStringList{"copy.txt"}); // no temporary name left
    EXPECT_EQ(readAll(master), QByteArray("same bytes"));
    // The item was deleted and not trashed, so the home Trash stays empty.
    EXPECT_TRUE(entriesOf(files()).isEmpty());
    EXPECT_EQ(list.removedItems(), FoundItemList{copy});
}

TEST_F(MoveToTrash, NamesThatAreNotUtf8KeepTheirBytesInTheTrashAndItsRecords)
{
    TempTree t;
    const QByteArray folder = QFile::encodeName(t.folder("loc"));
    // A hexadecimal escape goes on as long as hexadecimal digits follow. Here a space, a j and a
    // dot end the escapes in time; a change to the name must keep that in mind. The byte e9
    // followed by a space is not valid UTF-8.
    const QByteArray raw = folder + "/caf\xe9 d\xc3\xa9j\xc3\xa0.txt"; // Latin-1 byte, then UTF-8
    {
        // Created with the system call, because a QString cannot carry the single byte. O_EXCL
        // makes the call fail if the name already exists.
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "bytes", 5), 5);
        ::close(fd);
    }
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    ASSERT_EQ(items.size(), 1u);
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    struct stat st {};
    EXPECT_NE(::lstat(raw.constData(), &st), 0);
    const QByteArray trashed = QFile::encodeName(files()) + "caf\xe9 d\xc3\xa9j\xc3\xa0.txt";
    EXPECT_EQ(::lstat(trashed.constData(), &st), 0);
    // QFile cannot name the file: read it by its bytes.
    QByteArray infoText;
    {
        const QByteArray infoPath = QFile::encodeName(info()) + "caf\xe9 d\xc3\xa9j\xc3\xa0.txt.trashinfo";
        const int fd = ::open(infoPath.constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char buf[1024];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        // A failed read returns -1, which is raised to 0 here and gives an empty text. The checks
        // below then fail, and no negative length is used.
        infoText = QByteArray(buf, int(qMax<ssize_t>(0, n)));
    }
    EXPECT_TRUE(infoText.contains("Path=" + raw.toPercentEncoding("/") + "\n")) << infoText.constData();
    // The expected text is written out as a second check on the encoder used above: e9 gives %E9,
    // the space %20 and the two bytes c3 a9 give %C3%A9.
    EXPECT_TRUE(infoText.contains("caf%E9%20d%C3%A9j%C3%A0.txt"));
    const QVariantList entries = restoreEntries(homeTrash());
    ASSERT_EQ(entries.size(), 1);
    // The string keys cannot hold the byte; the exact bytes are kept beside.
    EXPECT_EQ(entries[0].toMap().value("oldPathBytes").toByteArray(), raw);
    EXPECT_EQ(entries[0].toMap().value("newPathBytes").toByteArray(), trashed);
}

// The search still knows the master, but it has been deleted since. The job has to look at the
// disk and then hold back the item that was to be linked to it.
TEST_F(MoveToTrash, AMasterGoneBeforeTheJobLeavesItsItemsInPlaceAndSaysSo)
{
    TempTree t;
    const QString master = t.file("loc/keep/report.pdf", "report bytes");
    const QString copy = t.file("loc/old/report.pdf", "report bytes");
    const QString other = t.file("loc/new/report.pdf", "report bytes");
    const QString dest = t.folder("dest");
    SearchRun run({t.at("loc")}, sameContentCriteria());
    // The third copy stays on disk and outside the request, so the protection of the last member
    // is not what stops the move.
    ASSERT_EQ(run.items().size(), 3u);
    ResultListStub list(run.items());
    const FoundItemPtr masterItem = itemAt(run.items(), master);
    const FoundItemPtr copyItem = itemAt(run.items(), copy);
    ASSERT_TRUE(masterItem && copyItem);
    QVariantMap request = moveRequest({copyItem}, &list, dest, 1);
    request.insert("isSameSearch", true);
    request.insert("aliasDict", QVariantMap{{"aliasType", 0}, {"items", variantItems({masterItem})}});
    // Removed after the search and after the request was built, so both still name a master that
    // no longer exists.
    ASSERT_TRUE(QFile::remove(master));
    ASSERT_TRUE(runJob(engine, request));

    // The item is not moved without the link it was to leave behind.
    EXPECT_EQ(readAll(copy), QByteArray("report bytes"));
    EXPECT_TRUE(entriesOf(dest).isEmpty());
    EXPECT_EQ(readAll(other), QByteArray("report bytes"));
    EXPECT_EQ(alerts.countContaining(errorsText("Master_Gone_Sing")), 1) << alerts.messages().join('\n').toStdString();
    // The same result can be read in two more ways: as a number by category, and as an outcome
    // under the item's path.
    EXPECT_EQ(engine.lastReport().value("Master_Gone").toInt(), 1);
    EXPECT_EQ(engine.itemOutcomes().value(copy), "masterGone");
    EXPECT_TRUE(list.removedItems().empty());
}

TEST_F(MoveToTrash, AMovedItemIsReplacedByAHardLinkToItsGroupsMasterWhenTheGroupHasOne)
{
    TempTree t;
    const QString master = t.file("loc/keep/report.pdf", "report bytes");
    const QString copy = t.file("loc/old/report.pdf", "report bytes");
    const QString lone1 = t.file("loc/x/photo.jpg", "photo bytes");
    const QString lone2 = t.file("loc/y/photo.jpg", "photo bytes");
    const QString dest = t.folder("dest");
    SearchRun run({t.at("loc")}, sameContentCriteria());
    // Two groups of two: the reports, for which a master is named below, and the photos, which
    // have none.
    ASSERT_EQ(run.items().size(), 4u);
    ResultListStub list(run.items());
    const FoundItemPtr masterItem = itemAt(run.items(), master);
    // One item from each group, so a single job shows both results: replaced by a link, and simply
    // moved.
    QVariantMap request = moveRequest({itemAt(run.items(), copy), itemAt(run.items(), lone1)}, &list, dest, 1);
    request.insert("isSameSearch", true);
    request.insert("aliasDict", QVariantMap{{"aliasType", 0}, {"items", variantItems({masterItem})}});
    ASSERT_TRUE(runJob(engine, request));

    // The copy's group has a master: a hard link to it stands at its old
    // place (one file system).
    EXPECT_EQ(readAll(dest + "/report.pdf"), QByteArray("report bytes"));
    struct stat cst {}, mst {};
    ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &cst), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(master).constData(), &mst), 0);
    EXPECT_TRUE(S_ISREG(cst.st_mode));
    // Two names with the same inode number on one file system are the same file. A copy with equal
    // content would have a number of its own.
    EXPECT_EQ(cst.st_ino, mst.st_ino);
    EXPECT_EQ(readAll(copy), QByteArray("report bytes"));
    // The other group has none: the item is moved and nothing replaces it.
    EXPECT_EQ(readAll(dest + "/photo.jpg"), QByteArray("photo bytes"));
    EXPECT_FALSE(exists(lone1));
    EXPECT_EQ(readAll(lone2), QByteArray("photo bytes"));
    const auto record = engine.undoRecord();
    ASSERT_TRUE(record);
    // Two items were moved, but just the report got a replacement, so an undo has exactly one link
    // to take away.
    int replaced = 0;
    for (const UndoEntry& e : record->entries)
        replaced += e.wasCreatedAlias ? 1 : 0;
    EXPECT_EQ(replaced, 1);
    // Both items leave the list. The link at the old place of the report does not keep it there.
    EXPECT_EQ(list.removedItems().size(), 2u);
}
