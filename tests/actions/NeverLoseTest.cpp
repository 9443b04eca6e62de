// Faults in the middle of a job: originals that cannot be removed whole,
// late changes under a running copy, restore records cut short, leftovers of
// interrupted copies. Every case checks where each file is and that nothing
// lies in a Trash without its .trashinfo.
#include "ActionsSupport.h"

#include "actions/ItemFileOperations.h"
#include "actions/QBZTRestore.h"
#include "actions/QBZTRestoreFile.h"
#include "platform/Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>

#include <functional>
#include <iostream>
#include <atomic>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

class NeverLose : public HomeTrashTest {};

const QList<MountEntry> kHomeOnly;

bool runUndo(QBZTMoveToTrash& engine, int timeoutMs = 30000)
{
    bool ended = false;
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.undoMove();
    const bool ok = waitUntil([&] { return ended; }, timeoutMs);
    QObject::disconnect(c);
    return ok;
}

void overwrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(bytes);
}

QByteArray bigContent(int megabytes)
{
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) >> 3);
    QByteArray out;
    out.reserve(qsizetype(megabytes) << 20);
    for (int i = 0; i < megabytes; ++i)
        out += block;
    return out;
}

// Sets the immutable flag on `victim` once the copy is made and verified,
// right before the original is removed: the original can no longer be
// removed whole, although it could when the job checked it.
class LockWhenTheCopyIsMade {
public:
    explicit LockWhenTheCopyIsMade(QString victim)
        : victim_(std::move(victim))
    {
        fileops::setRemovalWalkHook([this](const QString&) {
            if (lock_)
                return;
            lock_ = std::make_unique<Immutable>(victim_);
            locked_ = lock_->ok();
        });
    }
    ~LockWhenTheCopyIsMade()
    {
        fileops::setRemovalWalkHook({});
        lock_.reset();
    }
    LockWhenTheCopyIsMade(const LockWhenTheCopyIsMade&) = delete;
    LockWhenTheCopyIsMade& operator=(const LockWhenTheCopyIsMade&) = delete;
    bool locked() const { return locked_.load(); }

private:
    QString victim_;
    std::atomic<bool> locked_{false};
    std::unique_ptr<Immutable> lock_;
};

// Every entry of files/ has its .trashinfo.
void expectEveryTrashedItemHasItsInfo(const QString& trash)
{
    for (const QString& n : entriesOf(trash + "/files"))
        EXPECT_TRUE(exists(trash + "/info/" + n + ".trashinfo")) << n.toStdString();
}

} // namespace

// A folder trashed across two mounts of one file system is copied; when part
// of its original cannot be removed, nothing may enter the Trash, or what
// enters keeps its .trashinfo and record.
TEST_F(NeverLose, AFolderWhoseOriginalCannotGoWholeStaysInPlaceAndNothingEntersTheTrash)
{
    TempTree t;
    t.file("real/album/a.jpg", "a");
    const QString locked = t.file("real/album/inner/locked.jpg", "l");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    Immutable lock(locked);
    if (!lock.ok())
        GTEST_SKIP() << "the immutable flag cannot be set here (needs root)";
    const FoundItemList items = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(items, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest({album}, &list, false, false)));
    EXPECT_EQ(readAll(t.at("real/album/a.jpg")), QByteArray("a"));
    EXPECT_EQ(readAll(locked), QByteArray("l"));
    EXPECT_EQ(entriesOf(files()), QStringList());
    EXPECT_EQ(entriesOf(info()), QStringList());
    EXPECT_EQ(restoreFilesIn(homeTrash()), QStringList());
    EXPECT_EQ(engine.lastReport().value("Locked").toInt(), 1);
}

TEST(NeverLoseFiles, AReadOnlySubFolderOfAnOrdinaryUserKeepsTheFolderOutOfTheTrash)
{
    TempTree t(TempTree::OpenToOthers);
    if (!t.isOpenToOthers())
        GTEST_SKIP() << "no temporary folder here can be reached by uid 65534";
    t.file("real/album/a.jpg", "a");
    t.file("real/album/sub/b.jpg", "b");
    t.folder("trash/files");
    t.folder("trash/info");
    for (const char* p : {"real", "real/album", "real/album/a.jpg", "real/album/sub", "real/album/sub/b.jpg", "trash",
                          "trash/files", "trash/info"})
        ASSERT_EQ(::chown(QFile::encodeName(t.at(p)).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(t.at("real/album/sub")).constData(), 0555), 0);
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    OSErr err = kNoErr;
    QString newPath;
    {
        AsNobody nobody;
        if (!nobody.ok())
            GTEST_SKIP() << "cannot act as uid 65534 here (needs root)";
        err = fileops::trashItemInto(t.at("bound/album"), t.at("trash"), QString(), newPath);
    }
    EXPECT_EQ(err, kAccessDeniedErr);
    EXPECT_EQ(readAll(t.at("real/album/a.jpg")), QByteArray("a"));
    EXPECT_EQ(readAll(t.at("real/album/sub/b.jpg")), QByteArray("b"));
    EXPECT_EQ(entriesOf(t.at("trash/files")), QStringList());
    EXPECT_EQ(entriesOf(t.at("trash/info")), QStringList());
    EXPECT_EQ(entriesOf(t.at("trash")), (QStringList{"files", "info"}));
    ::chmod(QFile::encodeName(t.at("real/album/sub")).constData(), 0755);
}

// The original is locked while its copy is being made: the copy stays in the
// Trash with its .trashinfo and its record, the rest of the original stays,
// and the report says so instead of "stays in place".
TEST_F(NeverLose, AnOriginalLockedAfterItsCopyWasMadeKeepsTheCopyInTheTrashWithItsInfoAndRecord)
{
    TempTree t;
    const QByteArray big = bigContent(16);
    t.file("real/album/big.bin", big);
    const QString late = t.file("real/album/late.jpg", "late");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    {
        Immutable probe(late);
        if (!probe.ok())
            GTEST_SKIP() << "the immutable flag cannot be set here (needs root)";
    }
    const FoundItemList items = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(items, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list(items);
    {
        LockWhenTheCopyIsMade lateLock(late);
        ASSERT_TRUE(runJob(engine, trashRequest({album}, &list, false, false)));
        ASSERT_TRUE(lateLock.locked());
        EXPECT_EQ(readAll(late), QByteArray("late"));
    }
    // The copy is whole, in files/ with its .trashinfo and its record.
    EXPECT_EQ(readAll(files() + "album/big.bin"), big);
    EXPECT_EQ(readAll(files() + "album/late.jpg"), QByteArray("late"));
    EXPECT_TRUE(exists(info() + "album.trashinfo"));
    expectEveryTrashedItemHasItsInfo(homeTrash());
    const QStringList records = restoreFilesIn(homeTrash());
    ASSERT_EQ(records.size(), 1);
    QList<RestoreRecordEntry> entries;
    QString error;
    ASSERT_TRUE(restorefile::read(records.first(), homeTrash(), entries, &error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().newPath, files() + "album");
    EXPECT_TRUE(restorefile::isRecordedItem(entries.first()));
    // No partial copy is left beside files/.
    for (const QString& n : entriesOf(homeTrash()))
        EXPECT_FALSE(fileops::isPartialCopyName(n)) << n.toStdString();
    // Said as it is, and the item stays listed (its rest is in place).
    EXPECT_EQ(engine.lastReport().value("Partly_Moved").toInt(), 1);
    EXPECT_EQ(alerts.countContaining(errorsText("Partly_Moved_Sing")), 1);
    EXPECT_TRUE(list.removedItems().empty());
}

// The same for a move: the copy is at the destination, the undo is
// registered for it, and the report says what happened.
TEST_F(NeverLose, AMoveWhoseOriginalCannotGoWholeAfterTheCopyRegistersUndoAndSaysSo)
{
    TempTree t;
    const QByteArray big = bigContent(16);
    t.file("real/album/big.bin", big);
    const QString late = t.file("real/album/late.jpg", "late");
    const QString dest = t.folder("real/dest");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    {
        Immutable probe(late);
        if (!probe.ok())
            GTEST_SKIP() << "the immutable flag cannot be set here (needs root)";
    }
    const FoundItemList items = itemsOfFolders({t.at("bound/album")});
    FoundItemList folders = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(folders, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list({album});
    {
        LockWhenTheCopyIsMade lateLock(late);
        ASSERT_TRUE(runJob(engine, moveRequest({album}, &list, dest)));
        ASSERT_TRUE(lateLock.locked());
    }
    EXPECT_EQ(readAll(dest + "/album/big.bin"), big);
    EXPECT_EQ(readAll(dest + "/album/late.jpg"), QByteArray("late"));
    EXPECT_EQ(readAll(late), QByteArray("late"));
    EXPECT_EQ(engine.lastReport().value("Partly_Moved").toInt(), 1);
    ASSERT_TRUE(engine.undoIsAvailable());
    EXPECT_EQ(engine.undoRecord()->entries.size(), 1u);
    for (const QString& n : entriesOf(dest))
        EXPECT_FALSE(fileops::isPartialCopyName(n)) << n.toStdString();
}

TEST(RestoreRecordWriterTest, EveryEntryIsReadableAtOnceAndAFileCutShortReadsUpToItsLastWholeEntry)
{
    TempTree t;
    const QString trash = t.folder("Trash");
    t.folder("Trash/files");
    RestoreRecordWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(trash, 1000.5, &error)) << error.toStdString();
    QList<RestoreRecordEntry> readBack;
    ASSERT_TRUE(restorefile::read(writer.path(), trash, readBack, &error)) << error.toStdString();
    EXPECT_TRUE(readBack.isEmpty());
    for (int i = 0; i < 3; ++i) {
        RestoreRecordEntry e;
        e.newPath = trash + QStringLiteral("/files/f%1").arg(i);
        e.oldPath = QStringLiteral("/somewhere/f%1").arg(i);
        e.checked = true;
        e.inode = 100 + i;
        e.size = i;
        e.trashInfoPath = "/somewhere/f" + QByteArray::number(i);
        e.deletionDate = "2026-01-01T10:00:00";
        ASSERT_TRUE(writer.append(e, &error)) << error.toStdString();
        ASSERT_TRUE(restorefile::read(writer.path(), trash, readBack, &error)) << error.toStdString();
        ASSERT_EQ(readBack.size(), i + 1);
        EXPECT_EQ(readBack.last().inode, 100 + i);
        EXPECT_EQ(readBack.last().trashInfoPath, e.trashInfoPath);
    }
    // A second attempt for the same item replaces its entry.
    RestoreRecordEntry again = writer.entries().last();
    again.newPath = trash + "/files/f2  1";
    ASSERT_TRUE(writer.append(again, &error));
    ASSERT_TRUE(restorefile::read(writer.path(), trash, readBack, &error));
    ASSERT_EQ(readBack.size(), 3);
    EXPECT_EQ(readBack.last().newPath, again.newPath);
    ASSERT_TRUE(writer.sync());
    // Cut in the middle of the last entry, as a crash would leave it.
    const QByteArray whole = readAll(writer.path());
    const qsizetype cut = whole.lastIndexOf("<key>oldPath</key>");
    ASSERT_GT(cut, 0);
    {
        QFile f(writer.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(whole.left(cut));
    }
    ASSERT_TRUE(restorefile::read(writer.path(), trash, readBack, &error)) << error.toStdString();
    EXPECT_EQ(readBack.size(), 2);
    // A damaged file that is not one cut short is still refused.
    {
        QFile f(writer.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(whole.left(cut) + "</array></plist>");
    }
    EXPECT_FALSE(restorefile::read(writer.path(), trash, readBack, &error));
}

TEST_F(NeverLose, LeftoversOfAnInterruptedCopyAreRemovedByTheNextJobButARunningCopyIsNot)
{
    TempTree t;
    const QString a = t.file("src/a.txt", "a");
    const QString dest = t.folder("dest");
    // A process that has ended: a child reaped at once.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString stale = t.file(QStringLiteral("dest/%1%2-0").arg(fileops::kPartialCopyPrefix).arg(child), "cut");
    const QString running = t.file(QStringLiteral("dest/%1%2-0").arg(fileops::kPartialCopyPrefix).arg(::getppid()), "r");
    t.file(QStringLiteral("trashed/%1%2-7/x").arg(fileops::kPartialCopyPrefix).arg(child), "cut tree");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest)));
    EXPECT_EQ(readAll(dest + "/a.txt"), QByteArray("a"));
    EXPECT_FALSE(exists(stale));
    EXPECT_TRUE(exists(running));
    EXPECT_EQ(fileops::removeStalePartialCopies(t.at("trashed")), 1);
    EXPECT_EQ(entriesOf(t.at("trashed")), QStringList());
}

// Undo of a copy to another volume removes a copy only while it is what was
// copied; one edited in place (same size) or a folder given a new file stays.
TEST_F(NeverLose, UndoOfACopyKeepsACopyThatChangedSinceAndSaysSo)
{
    TempTree t;
    QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-changed-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    const QString same = t.file("src/same.txt", "same");
    const QString edited = t.file("src/edited.txt", "1234");
    t.file("src/tree/inner.txt", "i");
    t.file("src/deep/sub/inner.txt", "d");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    const FoundItemList folders = itemsOfFolders({t.at("src")});
    FoundItemList chosen{itemAt(items, same), itemAt(items, edited), itemAt(folders, t.at("src/tree")),
                         itemAt(folders, t.at("src/deep"))};
    ResultListStub list(chosen);
    ASSERT_TRUE(runJob(engine, moveRequest(chosen, &list, shm.path())));
    ASSERT_TRUE(exists(shm.path() + "/deep/sub/inner.txt"));
    // Meanwhile: an edit of the same size, a new file at the top of a copied
    // folder and one deep inside.
    overwrite(shm.path() + "/edited.txt", "abcd");
    t.file("unused", "");
    QFile::copy(t.at("unused"), shm.path() + "/tree/new.txt");
    QFile::copy(t.at("unused"), shm.path() + "/deep/sub/new.txt");

    ASSERT_TRUE(runUndo(engine));
    EXPECT_FALSE(exists(shm.path() + "/same.txt"));
    EXPECT_EQ(readAll(shm.path() + "/edited.txt"), QByteArray("abcd"));
    EXPECT_TRUE(exists(shm.path() + "/tree/new.txt"));
    EXPECT_TRUE(exists(shm.path() + "/deep/sub/new.txt"));
    EXPECT_EQ(readAll(shm.path() + "/deep/sub/inner.txt"), QByteArray("d"));
    EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 3);
    EXPECT_EQ(alerts.countContaining(errorsText("Changed_Since_Plur").section("%@", 1)), 1);
}

// Undo reports each moved item deleted or replaced at the destination, and
// never takes a replacement back. The new b.txt holds the moved file's
// inode number in every run (the file system may give a freed number to
// the next new file, or not): it is the moved file written again in place,
// of the same size, so that only its other facts tell it apart. A new d.txt
// gets whatever inode the file system gives it.
TEST_F(NeverLose, UndoReportsMovedItemsDeletedOrReplacedAtTheDestination)
{
    TempTree t;
    const QString a = t.file("src/a.txt", "a");
    const QString b = t.file("src/b.txt", "b");
    const QString c = t.file("src/c.txt", "c");
    const QString d = t.file("src/d.txt", "d");
    const QString dest = t.folder("dest");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest)));
    ASSERT_TRUE(QFile::remove(dest + "/a.txt"));
    struct stat moved {};
    ASSERT_EQ(::lstat(QFile::encodeName(dest + "/b.txt").constData(), &moved), 0);
    const QByteArray bPath = QFile::encodeName(dest + "/b.txt");
    for (struct stat now = moved; now.st_ctim.tv_sec == moved.st_ctim.tv_sec && now.st_ctim.tv_nsec == moved.st_ctim.tv_nsec;) {
        // Written again until the file system's clock has moved on.
        overwrite(dest + "/b.txt", "B");
        ASSERT_EQ(::lstat(bPath.constData(), &now), 0);
        ASSERT_EQ(now.st_ino, moved.st_ino);
    }
    ASSERT_TRUE(QFile::remove(dest + "/d.txt"));
    t.file("dest/d.txt", "another d");

    ASSERT_TRUE(runUndo(engine));
    EXPECT_EQ(readAll(c), QByteArray("c"));
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
    EXPECT_FALSE(exists(d));
    EXPECT_EQ(readAll(dest + "/b.txt"), QByteArray("B"));
    EXPECT_EQ(readAll(dest + "/d.txt"), QByteArray("another d"));
    EXPECT_EQ(engine.lastReport().value("Not_Found").toInt(), 1);
    EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 2);
    EXPECT_EQ(engine.lastRestoredCount(), 1);
}

// A record that outlived its item: the Trash entry of that name now belongs
// to another item, which stays with its .trashinfo.
TEST_F(NeverLose, ARecordWhoseItemLeftTheTrashNeverRestoresAnotherItemOfThatName)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "mine");
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    const QStringList records = restoreFilesIn(homeTrash());
    ASSERT_EQ(records.size(), 1);
    // Another program empties the Trash, then trashes its own a.txt.
    const QByteArray record = readAll(records.first());
    emptyHomeTrash();
    {
        QFile f(records.first());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(record);
    }
    const QString other = t.file("elsewhere/a.txt", "theirs");
    {
        QFile info(homeTrash() + "/info/a.txt.trashinfo");
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("[Trash Info]\nPath=" + QFile::encodeName(other) + "\nDeletionDate=2020-01-01T00:00:00\n");
    }
    ASSERT_TRUE(QFile::rename(other, homeTrash() + "/files/a.txt"));

    engine.setMountTable(kHomeOnly);
    const auto outcome = engine.restoreItemsOfFileAtPath(records.first());
    EXPECT_TRUE(outcome.valid) << outcome.error.toStdString();
    EXPECT_EQ(outcome.restored, 0);
    EXPECT_EQ(outcome.mismatched, 1);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readAll(homeTrash() + "/files/a.txt"), QByteArray("theirs"));
    EXPECT_TRUE(exists(homeTrash() + "/info/a.txt.trashinfo"));
    EXPECT_EQ(alerts.countContaining(errorsText("Changed_Since_Sing")), 1);
}

// Items moved or trashed through a bind mount come back the same way they
// left: copied, verified, then removed.
TEST_F(NeverLose, UndoAndRestoreThroughABindMountBringTheItemsBack)
{
    TempTree t;
    const QString moved = t.file("real/moved.txt", "moved");
    t.file("real/album/one.jpg", "one");
    const QString dest = t.folder("dest");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    const FoundItemList items = itemsOfFiles({t.at("bound")});
    const FoundItemPtr file = itemAt(items, t.at("bound/moved.txt"));
    ASSERT_TRUE(file);
    ResultListStub list({file});
    ASSERT_TRUE(runJob(engine, moveRequest({file}, &list, dest)));
    ASSERT_EQ(readAll(dest + "/moved.txt"), QByteArray("moved"));
    ASSERT_FALSE(exists(moved));
    ASSERT_TRUE(runUndo(engine));
    EXPECT_EQ(readAll(moved), QByteArray("moved"));
    EXPECT_FALSE(exists(dest + "/moved.txt"));
    EXPECT_EQ(engine.lastRestoredCount(), 1);
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();

    const FoundItemList folders = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(folders, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list2(folders);
    ASSERT_TRUE(runJob(engine, trashRequest({album}, &list2, false, false)));
    ASSERT_FALSE(exists(t.at("real/album")));
    const QStringList records = restoreFilesIn(homeTrash());
    ASSERT_EQ(records.size(), 1);
    engine.setMountTable(kHomeOnly);
    const auto outcome = engine.restoreItemsOfFileAtPath(records.first());
    EXPECT_EQ(outcome.restored, 1) << outcome.error.toStdString();
    EXPECT_EQ(readAll(t.at("real/album/one.jpg")), QByteArray("one"));
    EXPECT_EQ(entriesOf(files()), QStringList());
    EXPECT_EQ(entriesOf(info()), QStringList());
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();
}

// Entries of a group that name one file (one path twice, two hard links, or
// one file reached through a bind mount) are one file: a trash never takes
// the last of them, whatever the request holds; a move takes it to its new
// place, as it removes no copy.
TEST_F(NeverLose, TheLastDistinctFileOfAGroupIsNeverTakenWhateverTheEntriesSay)
{
    TempTree t;
    const QString dest = t.folder("dest");
    struct Case {
        const char* name;
        std::function<FoundItemList(TempTree&)> entries; // the group as the window lists it
        bool needsRoot;
    };
    std::unique_ptr<Mount> mount;
    // Found items of one group for two paths: each path is searched in its
    // own folder beside a helper copy, which then goes.
    auto groupOf = [](TempTree& t, const QString& a, const QString& b) {
        const QString helperA = QFileInfo(a).absolutePath() + "/helper-a", helperB = QFileInfo(b).absolutePath() + "/helper-b";
        const QByteArray content = readAll(a);
        QFile::copy(a, helperA);
        SearchRun first({QFileInfo(a).absolutePath()}, sameContentCriteria());
        QFile::remove(helperA);
        QFile::copy(a, helperB);
        SearchRun second({QFileInfo(b).absolutePath()}, sameContentCriteria());
        QFile::remove(helperB);
        return FoundItemList{itemAt(first.items(), a), itemAt(second.items(), b)};
    };
    const Case cases[] = {
        {"one path twice",
         [&](TempTree& t) {
             const QString a = t.file("twice/a.txt", "only copy");
             return groupOf(t, a, a);
         },
         false},
        {"two hard links",
         [&](TempTree& t) {
             const QString a = t.file("links1/a.txt", "linked");
             const QString b = t.at("links2/b.txt");
             t.folder("links2");
             QFile::remove(b);
             ::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData());
             return groupOf(t, a, b);
         },
         false},
        {"through a bind mount",
         [&](TempTree& t) {
             const QString a = t.file("real/a.txt", "bound");
             if (!mount)
                 mount = Mount::bind(t.at("real"), t.folder("bound"));
             if (!mount)
                 return FoundItemList{};
             return groupOf(t, a, t.at("bound/a.txt"));
         },
         true},
    };
    for (const Case& c : cases) {
        for (const bool trash : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (trash ? " (trash)" : " (move)"));
            emptyHomeTrash();
            alerts.requests.clear();
            const FoundItemList group = c.entries(t);
            if (group.empty() && c.needsRoot) {
                std::cout << "[  SKIPPED ] " << c.name << ": no bind mount (needs root): "
                          << Mount::lastError().toStdString() << std::endl;
                continue;
            }
            ASSERT_EQ(group.size(), 2u);
            ASSERT_GT(group[0]->groupCount(), 0);
            ASSERT_EQ(group[0]->groupCount(), group[1]->groupCount());
            const QString path = storedPathOf(group[0]);
            const QByteArray content = readAll(path);
            ResultListStub list(group);
            // "All but one item of each group": the first entry.
            const QVariantMap request = trash ? trashRequest({group[0]}, &list, true, true)
                                              : [&] {
                                                    QVariantMap r = moveRequest({group[0]}, &list, dest);
                                                    r.insert("isSameSearch", true);
                                                    return r;
                                                }();
            ASSERT_TRUE(runJob(engine, request));
            if (!trash) {
                // A move removes no copy: the file goes on at its new place.
                EXPECT_EQ(readAll(dest + "/" + QFileInfo(path).fileName()), content);
                EXPECT_EQ(engine.lastReport().value("Last_Member").toInt(), 0);
                ASSERT_TRUE(QDir(dest).removeRecursively() && QDir().mkpath(dest));
                continue;
            }
            EXPECT_EQ(readAll(path), content);
            EXPECT_EQ(readAll(storedPathOf(group[1])), content);
            EXPECT_EQ(entriesOf(files()), QStringList());
            EXPECT_EQ(entriesOf(dest), QStringList());
            EXPECT_EQ(engine.lastReport().value("Last_Member").toInt(), 1);
        }
    }
}

// The kept member changed after the search (another size, or the same size
// written again): it is no longer known to be a duplicate, so the other is
// not taken as one, and the user is told.
TEST_F(NeverLose, AKeptMemberChangedSinceTheSearchKeepsTheOtherInPlace)
{
    for (const bool sameSize : {false, true}) {
        SCOPED_TRACE(sameSize ? "same size" : "other size");
        TempTree t;
        emptyHomeTrash();
        const QString one = t.file("loc/one.txt", "same content");
        const QString two = t.file("loc/two.txt", "same content");
        SearchRun run({t.at("loc")}, sameContentCriteria());
        ASSERT_EQ(run.items().size(), 2u);
        // Written again a few seconds later than the search saw.
        overwrite(two, sameSize ? "SAME CONTENT" : "same content, longer");
        const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(two).constData(), later, 0), 0);
        ResultListStub list(run.items());
        ASSERT_TRUE(runJob(engine, trashRequest({itemAt(run.items(), one)}, &list, true, true)));
        EXPECT_EQ(readAll(one), QByteArray("same content"));
        EXPECT_EQ(entriesOf(files()), QStringList());
        EXPECT_EQ(engine.lastReport().value("Last_Member").toInt(), 1);
    }
}

// A folder moved into a folder inside it through a bind mount is refused (on
// a small volume of its own, so that a copy without end would stop soon).
TEST_F(NeverLose, AFolderIsNeverMovedIntoItselfThroughABindMount)
{
    TempTree t;
    auto volume = Mount::tmpfs(t.folder("real"), QStringLiteral("size=2m"));
    if (!volume)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root): " << Mount::lastError().toStdString();
    t.file("real/album/a.txt", "a");
    const QString inner = t.folder("real/album/sub");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    const FoundItemList folders = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(folders, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list({album});
    ASSERT_TRUE(runJob(engine, moveRequest({album}, &list, inner)));
    EXPECT_EQ(entriesOf(t.at("real/album")), (QStringList{"a.txt", "sub"}));
    EXPECT_EQ(entriesOf(inner), QStringList());
    EXPECT_EQ(engine.lastReport().value("Into_Itself").toInt(), 1);
    EXPECT_EQ(alerts.countContaining(errorsText("Into_Itself_Sing")), 1) << alerts.messages().join('\n').toStdString();
}

// A tree moved across two mounts keeps its extended attributes (labels) and
// the hard links inside it, as mv does.
TEST_F(NeverLose, AMoveAcrossMountsKeepsExtendedAttributesAndHardLinks)
{
    TempTree t;
    const QString a = t.file("real/album/a.txt", "labelled");
    const QString h1 = t.file("real/album/h1.txt", "linked");
    ASSERT_EQ(::link(QFile::encodeName(h1).constData(), QFile::encodeName(t.at("real/album/h2.txt")).constData()), 0);
    const QByteArray label(32, '\x02');
    if (::setxattr(QFile::encodeName(a).constData(), "user.com.apple.FinderInfo", label.constData(), size_t(label.size()), 0)
        != 0)
        GTEST_SKIP() << "no extended attributes on this file system: " << strerror(errno);
    ::setxattr(QFile::encodeName(t.at("real/album")).constData(), "user.com.apple.FinderInfo", label.constData(),
               size_t(label.size()), 0);
    const QString dest = t.folder("real/dest");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    const FoundItemList folders = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(folders, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list({album});
    ASSERT_TRUE(runJob(engine, moveRequest({album}, &list, dest)));
    ASSERT_FALSE(exists(t.at("real/album")));
    for (const QString& p : {dest + "/album/a.txt", dest + "/album"}) {
        QByteArray got(64, '\0');
        const ssize_t n = ::getxattr(QFile::encodeName(p).constData(), "user.com.apple.FinderInfo", got.data(), 64);
        EXPECT_EQ(got.left(qMax<ssize_t>(n, 0)), label) << p.toStdString();
    }
    struct stat s1 {}, s2 {};
    ASSERT_EQ(::lstat(QFile::encodeName(dest + "/album/h1.txt").constData(), &s1), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(dest + "/album/h2.txt").constData(), &s2), 0);
    EXPECT_EQ(s1.st_ino, s2.st_ino);
    EXPECT_EQ(s1.st_nlink, 2u);
}

// A volume that fills up in the middle of a file or of a tree: the source
// stays whole, nothing of the copy is left (under its name or a temporary
// one), and the alert says the disk is full.
TEST_F(NeverLose, AVolumeFullInTheMiddleOfACopyLeavesTheSourceWholeAndNoPartialCopy)
{
    TempTree t;
    const QByteArray big = bigContent(3);
    struct Case {
        const char* name;
        bool tree;
        bool throughBind; // a move across two mounts of the full volume itself
    };
    for (const Case c : {Case{"file to a small volume", false, false}, Case{"tree to a small volume", true, false},
                         Case{"file moved through a bind mount of a full volume", false, true}}) {
        SCOPED_TRACE(c.name);
        alerts.requests.clear();
        TempTree local;
        const QString vol = local.folder("vol");
        auto small = Mount::tmpfs(vol, c.throughBind ? QStringLiteral("size=5m") : QStringLiteral("size=1m"));
        if (!small)
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root): " << Mount::lastError().toStdString();
        QString source, dest;
        std::unique_ptr<Mount> bound;
        if (c.throughBind) {
            source = local.folder("bound") + "/big.bin";
            QFile f(vol + "/big.bin");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(big);
            f.close();
            bound = Mount::bind(vol, local.at("bound"));
            if (!bound)
                GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
            dest = vol + "/dest";
            QDir().mkpath(dest);
        } else {
            source = c.tree ? local.folder("src/album") : local.file("src/big.bin", big);
            if (c.tree)
                for (int i = 0; i < 4; ++i)
                    local.file(QStringLiteral("src/album/part%1.bin").arg(i), big.left(400 << 10));
            dest = vol;
        }
        const QByteArray before = c.tree ? QByteArray() : readAll(source);
        const FoundItemList items = c.tree ? itemsOfFolders({QFileInfo(source).absolutePath()})
                                           : itemsOfFiles({QFileInfo(source).absolutePath()});
        const FoundItemPtr item = itemAt(items, source);
        ASSERT_TRUE(item);
        ResultListStub list({item});
        QVariantMap request = moveRequest({item}, &list, dest);
        request.insert("excludeFolder", !c.tree);
        ASSERT_TRUE(runJob(engine, request));
        if (c.tree)
            EXPECT_EQ(entriesOf(source).size(), 4);
        else
            EXPECT_EQ(readAll(source), before);
        EXPECT_EQ(entriesOf(dest), QStringList());
        EXPECT_EQ(alerts.countContaining("The disk is full."), 1) << alerts.messages().join('\n').toStdString();
    }
}
