// The move engine's jobs when the tree changes under them or a volume is
// full: what a job leaves is said under its true cause (changed since the
// job looked, partly left, the disk full, a mount point inside), restore
// records stay whole, and the home Trash is one place for trashing and
// restoring.
#include "ActionsSupport.h"

#include "actions/ItemFileOperations.h"
#include "actions/QBZTRestore.h"
#include "actions/QBZTRestoreFile.h"
#include "foundation/QBZTLogController.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

class JobsReport : public HomeTrashTest {
protected:
    void TearDown() override
    {
        fileops::setRemovalWalkHook({});
        fileops::setCopyMadeHook({});
    }
};

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool runUndo(QBZTMoveToTrash& engine, int timeoutMs = 30000)
{
    bool ended = false;
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.undoMove();
    const bool ok = waitUntil([&] { return ended; }, timeoutMs);
    QObject::disconnect(c);
    return ok;
}

// Fills the volume holding folder until a write fails; answers the file.
QString fillVolume(const QString& folder)
{
    const QString path = folder + "/.filler";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return path;
    const QByteArray block(4096, 'F');
    while (f.write(block) == block.size() && f.flush()) {
    }
    return path;
}

} // namespace

// A file saved into a folder moved across two mounts, after its copy was
// verified: the job does not say OK, the saved file stays at the original,
// the copy is at the destination, the undo is registered; the same for the
// undo of that move (the file saved into the moved folder stays there).
TEST_F(JobsReport, ASaveDuringAMoveAcrossMountsOrItsUndoIsKeptAndSaid)
{
    TempTree t;
    t.file("real/album/a.jpg", "a");
    t.file("real/album/b.jpg", "b");
    const QString dest = t.folder("real/dest");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    const FoundItemList folders = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(folders, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list({album});
    bool saved = false;
    fileops::setRemovalWalkHook([&](const QString&) {
        if (!std::exchange(saved, true))
            put(t.at("bound/album/new.txt"), "saved during the move");
    });
    ASSERT_TRUE(runJob(engine, moveRequest({album}, &list, dest)));
    fileops::setRemovalWalkHook({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(readAll(t.at("real/album/new.txt")), QByteArray("saved during the move"));
    EXPECT_EQ(readAll(dest + "/album/a.jpg"), QByteArray("a"));
    EXPECT_EQ(engine.lastReport().value("Partly_Moved").toInt(), 1);
    EXPECT_EQ(alerts.countContaining(errorsText("Partly_Moved_Sing")), 1);
    ASSERT_TRUE(engine.undoIsAvailable());

    // The undo moves the folder back across the mounts: a file saved into
    // the moved folder meanwhile stays at the destination.
    QDir(t.at("real/album")).removeRecursively();
    saved = false;
    fileops::setRemovalWalkHook([&](const QString&) {
        if (!std::exchange(saved, true))
            put(dest + "/album/later.txt", "saved during the undo");
    });
    alerts.requests.clear();
    ASSERT_TRUE(runUndo(engine));
    fileops::setRemovalWalkHook({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(readAll(dest + "/album/later.txt"), QByteArray("saved during the undo"));
    EXPECT_EQ(readAll(t.at("real/album/a.jpg")), QByteArray("a"));
    EXPECT_EQ(engine.lastReport().value("Partly_Moved").toInt(), 1);
}

// The same for a trash across two mounts: the copy is in the Trash with its
// .trashinfo and record, the saved file stays at the original, and the job
// says the original was partly left.
TEST_F(JobsReport, ASaveDuringATrashAcrossMountsIsKeptAndSaid)
{
    TempTree t;
    t.file("real/album/a.jpg", "a");
    t.file("real/album/sub/b.jpg", "b");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    const FoundItemList folders = itemsOfFolders({t.at("bound")});
    const FoundItemPtr album = itemAt(folders, t.at("bound/album"));
    ASSERT_TRUE(album);
    ResultListStub list(folders);
    bool saved = false;
    fileops::setRemovalWalkHook([&](const QString&) {
        if (!std::exchange(saved, true)) {
            // An editor's save of b.jpg: a new file renamed over it.
            put(t.at("bound/album/sub/.b.jpg.tmp"), "b, edited");
            ASSERT_EQ(::rename(QFile::encodeName(t.at("bound/album/sub/.b.jpg.tmp")).constData(),
                               QFile::encodeName(t.at("bound/album/sub/b.jpg")).constData()),
                      0);
        }
    });
    ASSERT_TRUE(runJob(engine, trashRequest({album}, &list, false, false)));
    fileops::setRemovalWalkHook({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(readAll(t.at("real/album/sub/b.jpg")), QByteArray("b, edited"));
    EXPECT_EQ(readAll(files() + "album/sub/b.jpg"), QByteArray("b"));
    EXPECT_TRUE(exists(info() + "album.trashinfo"));
    EXPECT_EQ(restoreFilesIn(homeTrash()).size(), 1);
    EXPECT_EQ(engine.lastReport().value("Partly_Moved").toInt(), 1);
    EXPECT_EQ(alerts.countContaining(errorsText("Partly_Moved_Sing")), 1);
    EXPECT_TRUE(list.removedItems().empty());
}

// A file that grows while it is copied across mounts is reported as
// changed since, not as an input or output error; the original stays.
TEST_F(JobsReport, AFileGrowingWhileItIsCopiedIsChangedSinceNotAnError)
{
    TempTree t;
    t.file("real/log.txt", "first\n");
    const QString dest = t.folder("real/dest");
    auto mount = Mount::bind(t.at("real"), t.folder("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    const FoundItemList items = itemsOfFiles({t.at("bound")});
    const FoundItemPtr log = itemAt(items, t.at("bound/log.txt"));
    ASSERT_TRUE(log);
    ResultListStub list({log});
    fileops::setCopyMadeHook([&](const QString&) {
        QFile f(t.at("real/log.txt"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("second\n");
    });
    ASSERT_TRUE(runJob(engine, moveRequest({log}, &list, dest)));
    fileops::setCopyMadeHook({});
    EXPECT_EQ(readAll(t.at("real/log.txt")), QByteArray("first\nsecond\n"));
    EXPECT_EQ(entriesOf(dest), QStringList());
    EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 1);
    for (const QString& m : alerts.messages())
        EXPECT_FALSE(m.contains("-36")) << m.toStdString();
}

// The undo of a copy of a large folder while a program saves a file into
// the copy: the saved file stays (with its folders), the rest goes, and the
// report says so.
TEST_F(JobsReport, TheUndoOfACopyKeepsAFileSavedIntoTheCopyAndSaysSo)
{
    TempTree t;
    QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-undo-copy-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    for (int i = 0; i < 1000; ++i)
        t.file(QStringLiteral("src/tree/d%1/f%2.txt").arg(i / 100).arg(i), QByteArray::number(i));
    const FoundItemList folders = itemsOfFolders({t.at("src")});
    const FoundItemPtr tree = itemAt(folders, t.at("src/tree"));
    ASSERT_TRUE(tree);
    ResultListStub list({tree});
    ASSERT_TRUE(runJob(engine, moveRequest({tree}, &list, shm.path())));
    const QString copy = shm.path() + "/tree";
    ASSERT_EQ(readAll(copy + "/d9/f999.txt"), QByteArray("999"));
    int calls = 0;
    fileops::setRemovalWalkHook([&](const QString&) {
        if (calls++ == 500)
            put(copy + "/d9/saved.txt", "the user's work");
    });
    alerts.requests.clear();
    ASSERT_TRUE(runUndo(engine));
    fileops::setRemovalWalkHook({});
    ASSERT_GT(calls, 500);
    EXPECT_EQ(readAll(copy + "/d9/saved.txt"), QByteArray("the user's work"));
    EXPECT_FALSE(exists(copy + "/d0/f0.txt"));
    EXPECT_EQ(readAll(t.at("src/tree/d0/f0.txt")), QByteArray("0"));
    EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 1);
    EXPECT_EQ(alerts.countContaining(errorsText("Changed_Since_Sing")), 1);
}

// A restore record rewritten on a full volume stays whole, and the failure
// names the full disk.
TEST(RestoreRecordOnAFullVolume, ARewriteThatCannotBeWrittenLeavesTheOldRecordWhole)
{
    TempTree t;
    const QString vol = t.folder("vol");
    auto mount = Mount::tmpfs(vol, QStringLiteral("size=256k"));
    if (!mount)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    const QString trash = vol + "/.Trash-0";
    QDir().mkpath(trash + "/files");
    QList<RestoreRecordEntry> entries;
    for (int i = 0; i < 40; ++i) {
        RestoreRecordEntry e;
        e.newPath = trash + QStringLiteral("/files/item %1 with a long name to take some room.txt").arg(i);
        e.oldPath = vol + QStringLiteral("/Docs/item %1 with a long name to take some room.txt").arg(i);
        entries << e;
    }
    const QString record = trash + "/.Ferrow_100.000";
    QString error;
    ASSERT_TRUE(restorefile::rewrite(record, entries, &error)) << error.toStdString();
    const QByteArray before = readAll(record);
    ASSERT_FALSE(before.isEmpty());
    fillVolume(vol);
    entries.removeLast();
    error.clear();
    EXPECT_FALSE(restorefile::rewrite(record, entries, &error));
    EXPECT_EQ(readAll(record), before);
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << error.toStdString();
    for (const QString& n : entriesOf(trash))
        EXPECT_TRUE(n == "files" || n == ".Ferrow_100.000") << n.toStdString();
}

// The undo of a move across two mounts that meets a full disk says the disk
// is full, not that the item cannot be found; the item stays whole.
TEST_F(JobsReport, AnUndoThatMeetsAFullDiskSaysSo)
{
    TempTree t;
    const QString vol = t.folder("vol");
    auto tmp = Mount::tmpfs(vol, QStringLiteral("size=4m"));
    if (!tmp)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    put(vol + "/real/big.bin", QByteArray(1 << 20, 'B'));
    QDir().mkpath(vol + "/dest");
    QDir().mkpath(t.at("bound"));
    auto mount = Mount::bind(vol + "/real", t.at("bound"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    const FoundItemList items = itemsOfFiles({t.at("bound")});
    const FoundItemPtr big = itemAt(items, t.at("bound/big.bin"));
    ASSERT_TRUE(big);
    ResultListStub list({big});
    ASSERT_TRUE(runJob(engine, moveRequest({big}, &list, vol + "/dest")));
    ASSERT_EQ(readAll(vol + "/dest/big.bin").size(), 1 << 20);
    ASSERT_FALSE(exists(vol + "/real/big.bin"));
    fillVolume(vol);
    alerts.requests.clear();
    ASSERT_TRUE(runUndo(engine));
    EXPECT_EQ(readAll(vol + "/dest/big.bin"), QByteArray(1 << 20, 'B'));
    EXPECT_EQ(engine.lastReport().value("Disk_Full").toInt(), 1);
    EXPECT_EQ(engine.lastReport().value("Not_Found").toInt(), 0);
    EXPECT_EQ(alerts.countContaining(errorsText("Disk_Full_Sing")), 1);
}

// A folder holding a live mount point is never trashed or moved whole by a
// job: it is refused with its reason and the other volume's files stay.
TEST_F(JobsReport, AFolderHoldingAMountPointIsLeftAndSaid)
{
    TempTree t;
    t.file("album/a.jpg", "a");
    const QString point = t.folder("album/inner/usb");
    auto vol = Mount::tmpfs(point, QStringLiteral("size=1m"));
    if (!vol)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    put(point + "/on-the-stick.txt", "stick");
    for (const bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "trash" : "move");
        const FoundItemList folders = itemsOfFolders({t.path()});
        const FoundItemPtr album = itemAt(folders, t.at("album"));
        ASSERT_TRUE(album);
        ResultListStub list({album});
        alerts.requests.clear();
        const QString dest = t.folder("dest");
        ASSERT_TRUE(runJob(engine, trash ? trashRequest({album}, &list, false, false) : moveRequest({album}, &list, dest)));
        EXPECT_EQ(readAll(point + "/on-the-stick.txt"), QByteArray("stick"));
        EXPECT_EQ(readAll(t.at("album/a.jpg")), QByteArray("a"));
        EXPECT_EQ(entriesOf(files()), QStringList());
        EXPECT_EQ(entriesOf(dest), QStringList());
        EXPECT_EQ(engine.lastReport().value("Holds_Mount").toInt(), 1);
        EXPECT_EQ(alerts.countContaining(errorsText("Holds_Mount_Sing")), 1);
        EXPECT_TRUE(list.removedItems().empty());
    }
}

// A home Trash that is a link (to a folder on another volume) is one place
// for trashing and restoring: what is trashed there is listed and comes back.
TEST_F(JobsReport, AHomeTrashThatIsALinkIsUsedForTrashingAndRestoring)
{
    TempTree t;
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/ferrow-home-trash-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    const QString home = homeTrash();
    QDir(home).removeRecursively();
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(home).constData()), 0);
    struct Restore {
        QString home;
        ~Restore()
        {
            ::unlink(QFile::encodeName(home).constData());
            emptyHomeTrash();
        }
    } restoreHome{home};
    const QString doc = t.file("docs/report.txt", "report");
    const FoundItemList items = itemsOfFiles({t.at("docs")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    EXPECT_EQ(readAll(elsewhere.path() + "/files/report.txt"), QByteArray("report"));
    EXPECT_TRUE(exists(elsewhere.path() + "/info/report.txt.trashinfo"));
    const QList<MountEntry> none;
    EXPECT_TRUE(restorefile::trashFolders(&none).contains(home));
    QBZTRestore restore;
    restore.setMountTable(none);
    restore.permanentItems();
    ASSERT_EQ(restore.rowCount(), 1);
    restore.toggleRow(0);
    restore.restoreAction(QBZTRestore::RestoreTag);
    EXPECT_EQ(readAll(doc), QByteArray("report"));
    EXPECT_EQ(entriesOf(elsewhere.path() + "/files"), QStringList());
}

// A pipe (or anything but a regular file) in the place of the action log is
// refused at once: the job never waits on it.
TEST(ActionLog, APipeInThePlaceOfTheLogIsRefusedAtOnce)
{
    const QString dir = paths::logsDir();
    QDir().mkpath(dir);
    const QString path = dir + "/" + QBZTLogController::successLogName();
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A reader keeps the pipe open, so that a blocking open would succeed
    // and write into it instead of into a log.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QBZTLogController log(QBZTLogController::Restore);
    const bool opened = log.openLogFiles();
    ::close(reader);
    // (Without the refusal, the open below would wait for ever.)
    ASSERT_FALSE(opened);
    EXPECT_TRUE(log.lastError().contains("not a regular file")) << log.lastError().toStdString();
    // Without a reader it does not wait either.
    QBZTLogController again(QBZTLogController::Restore);
    EXPECT_FALSE(again.openLogFiles());
    QFile::remove(path);
    QBZTLogController fine(QBZTLogController::Restore);
    EXPECT_TRUE(fine.openLogFiles()) << fine.lastError().toStdString();
}
