// Whatever removes an original after copying it (a move or trash across two
// mounts of one file system, the undo of such a move, the undo of a copy)
// removes only what it copied and verified. The user's work that arrives
// while the job runs (a save by rename, a new file, an in-place rewrite with
// its time put back, a folder swapped for another) is held at the job's own
// points through the removal walk's seam, never by sleeping.
#include "ActionsSupport.h"

#include "actions/ItemFileOperations.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An editor's save: the new text under a temporary name, renamed over the
// file.
void saveByRename(const QString& path, const QByteArray& bytes)
{
    const QString temp = QFileInfo(path).absolutePath() + "/.#save-" + QFileInfo(path).fileName();
    put(temp, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
}

// Rewritten in place with its size and modification time kept (as cp -p,
// rsync -t or touch -r leave a file).
void rewriteKeepingTime(const QString& path, const QByteArray& bytes)
{
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The removal walk's seam, set for one scope. The action runs at the walk's
// first entry (the copy is verified and in place by then) or at its n-th.
class AtRemovalWalk {
public:
    AtRemovalWalk(std::function<void(const QString&)> action, int at = 0)
    {
        fileops::setRemovalWalkHook([this, action = std::move(action), at](const QString& path) {
            if (calls_++ == at)
                action(path);
        });
    }
    ~AtRemovalWalk() { fileops::setRemovalWalkHook({}); }
    int calls() const { return calls_; }

private:
    int calls_ = 0;
};

// Every regular file under root whose content holds token.
QStringList filesHolding(const QString& root, const QByteArray& token)
{
    QStringList out;
    if (!exists(root))
        return out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (readAll(p).contains(token))
            out << p;
    }
    return out;
}

// A bind mount of real/ at bound/: a rename between them is EXDEV, so the
// engine copies, verifies and removes.
struct BoundTree {
    TempTree t;
    std::unique_ptr<Mount> mount;
    bool make()
    {
        t.folder("real");
        mount = Mount::bind(t.at("real"), t.folder("bound"));
        return mount != nullptr;
    }
    QString real(const QString& rel) const { return t.at("real/" + rel); }
    QString bound(const QString& rel) const { return t.at("bound/" + rel); }
};

enum class Op { Move, Trash };

// Moves or trashes `from` (reached through the bind mount) into `real/dest`
// or `real/trash`: answers the status and the original's leftover status.
std::pair<OSErr, OSErr> moveOrTrash(Op op, const BoundTree& b, const QString& from, QString& copyPath)
{
    OSErr left = kNoErr;
    if (op == Op::Move) {
        copyPath = b.real("dest/") + QFileInfo(from).fileName();
        QDir().mkpath(b.real("dest"));
        return {fileops::moveItem(from, copyPath, nullptr, &left), left};
    }
    QDir().mkpath(b.real("trash/files"));
    QDir().mkpath(b.real("trash/info"));
    const OSErr err = fileops::trashItemInto(from, b.real("trash"), QString(), copyPath, {}, nullptr, &left);
    return {err, left};
}

} // namespace

// A file saved into the item (or the item saved over) after its copy was
// verified: the removal leaves it, and the job says the original is partly
// left instead of OK.
TEST(RemovalAfterACopy, WhatIsSavedIntoTheItemAfterItsCopyWasVerifiedStaysAndIsReported)
{
    struct Case {
        const char* name;
        bool folder;
        // The user's edit, on the item's path through the bind mount; it
        // writes the token.
        std::function<void(const QString& item, const QByteArray& token)> edit;
        // Where the token must be afterwards, relative to the item.
        const char* savedAt;
        // Whether the untouched a.txt of a folder goes (a folder whose own
        // entries changed stays whole).
        bool restGoes;
    };
    const QByteArray same16 = "0123456789abcdef";
    const Case cases[] = {
        {"a file saved over by rename", false, [](const QString& item, const QByteArray& tok) { saveByRename(item, tok); }, "", false},
        {"a file rewritten in place, time kept", false,
         [](const QString& item, const QByteArray& tok) { rewriteKeepingTime(item, tok); }, "", false},
        {"a new file in the folder", true,
         [](const QString& item, const QByteArray& tok) { put(item + "/new.txt", tok); }, "/new.txt", false},
        {"a file of the folder saved by rename", true,
         [](const QString& item, const QByteArray& tok) { saveByRename(item + "/sub/b.txt", tok); }, "/sub/b.txt", true},
        {"a file deep in the folder appended to", true,
         [](const QString& item, const QByteArray& tok) { append(item + "/sub/deeper/c.txt", tok); }, "/sub/deeper/c.txt", true},
    };
    for (const Op op : {Op::Move, Op::Trash}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (op == Op::Move ? " (move)" : " (trash)"));
            BoundTree b;
            if (!b.make())
                GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
            const QByteArray token = "USERWORK-" + QByteArray(c.name).replace(' ', '-');
            QString item;
            if (c.folder) {
                b.t.file("real/album/a.txt", "aaaa");
                b.t.file("real/album/sub/b.txt", "bbbb");
                b.t.file("real/album/sub/deeper/c.txt", "cccc");
                item = b.bound("album");
            } else {
                b.t.file("real/doc.txt", same16);
                item = b.bound("doc.txt");
            }
            const QByteArray tok = c.folder ? token : token.leftJustified(same16.size(), '.', true).left(same16.size());
            AtRemovalWalk hook([&](const QString&) { c.edit(item, tok); });
            QString copy;
            const auto [err, left] = moveOrTrash(op, b, item, copy);
            ASSERT_EQ(err, kNoErr);
            EXPECT_GT(hook.calls(), 0);
            EXPECT_EQ(left, fileops::kChangedSinceErr);
            // The user's bytes are at the original, the copy is what was
            // copied.
            EXPECT_TRUE(readAll(item + c.savedAt).contains(tok)) << filesHolding(b.t.path(), tok).join(' ').toStdString();
            EXPECT_TRUE(filesHolding(copy, tok).isEmpty());
            if (c.folder) {
                EXPECT_EQ(readAll(copy + "/a.txt"), QByteArray("aaaa"));
                EXPECT_EQ(readAll(copy + "/sub/deeper/c.txt"), QByteArray("cccc"));
                // What was not touched went, unless its folder changed.
                EXPECT_EQ(exists(item + "/a.txt"), !c.restGoes);
            } else {
                EXPECT_EQ(readAll(copy), same16);
            }
        }
    }
}

// Without any change the original goes whole, hard links and all, and the
// walk's own removals (a file's other name) are not taken for changes.
TEST(RemovalAfterACopy, AnUnchangedOriginalGoesWholeWithItsHardLinks)
{
    BoundTree b;
    if (!b.make())
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    b.t.file("real/album/a.txt", "a");
    b.t.file("real/album/sub/b.txt", "b");
    ASSERT_EQ(::link(QFile::encodeName(b.real("album/a.txt")).constData(),
                     QFile::encodeName(b.real("album/sub/a-again.txt")).constData()),
              0);
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(b.real("album/link")).constData()), 0);
    for (const Op op : {Op::Move, Op::Trash}) {
        SCOPED_TRACE(op == Op::Move ? "move" : "trash");
        if (op == Op::Trash) {
            b.t.file("real/album/a.txt", "a");
            b.t.file("real/album/sub/b.txt", "b");
            ::link(QFile::encodeName(b.real("album/a.txt")).constData(),
                   QFile::encodeName(b.real("album/sub/a-again.txt")).constData());
            ::symlink("a.txt", QFile::encodeName(b.real("album/link")).constData());
        }
        QString copy;
        const auto [err, left] = moveOrTrash(op, b, b.bound("album"), copy);
        EXPECT_EQ(err, kNoErr);
        EXPECT_EQ(left, kNoErr);
        EXPECT_FALSE(exists(b.real("album")));
        EXPECT_EQ(readAll(copy + "/sub/a-again.txt"), QByteArray("a"));
        struct stat x {}, y {};
        ASSERT_EQ(::lstat(QFile::encodeName(copy + "/a.txt").constData(), &x), 0);
        ASSERT_EQ(::lstat(QFile::encodeName(copy + "/sub/a-again.txt").constData(), &y), 0);
        EXPECT_EQ(x.st_ino, y.st_ino);
    }
}

// The item's folder is renamed during the move and another folder takes its
// name, holding another file of the item's name (or a link to a folder on
// another volume holding one): that file is never touched, and the original
// in the renamed folder is the one that goes.
TEST(RemovalAfterACopy, AFolderSwappedUnderTheMoveKeepsTheOtherFileAndTakesTheOriginal)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/ferrow-swap-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    int n = 0;
    for (const bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "a link to a folder on another volume" : "a new folder");
        // The moment: once the copy is made (before it is verified), or
        // once it is verified and in place (the removal's first entry).
        for (const bool whenCopied : {true, false}) {
            SCOPED_TRACE(whenCopied ? "when the copy is made" : "when the removal starts");
            for (const Op op : {Op::Move, Op::Trash}) {
                SCOPED_TRACE(op == Op::Move ? "move" : "trash");
                BoundTree b;
                if (!b.make())
                    GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
                b.t.file("real/dir/item.txt", "the original");
                const QString other = elsewhere.path() + "/other-" + QString::number(n++);
                put(other + "/item.txt", "another file");
                bool swapped = false;
                auto swap = [&](const QString&) {
                    if (std::exchange(swapped, true))
                        return;
                    ASSERT_EQ(::rename(QFile::encodeName(b.real("dir")).constData(),
                                       QFile::encodeName(b.real("dir.old")).constData()),
                              0);
                    if (asLink)
                        ASSERT_EQ(::symlink(QFile::encodeName(other).constData(),
                                            QFile::encodeName(b.real("dir")).constData()),
                                  0);
                    else
                        put(b.real("dir/item.txt"), "another file");
                };
                if (whenCopied)
                    fileops::setCopyMadeHook(swap);
                AtRemovalWalk hook(whenCopied ? std::function<void(const QString&)>([](const QString&) {}) : swap);
                QString copy;
                const auto [err, left] = moveOrTrash(op, b, b.bound("dir/item.txt"), copy);
                fileops::setCopyMadeHook({});
                ASSERT_TRUE(swapped);
                EXPECT_EQ(err, kNoErr);
                EXPECT_EQ(left, kNoErr);
                EXPECT_EQ(readAll(copy), QByteArray("the original"));
                EXPECT_EQ(readAll(asLink ? other + "/item.txt" : b.real("dir/item.txt")), QByteArray("another file"));
                EXPECT_FALSE(exists(b.real("dir.old/item.txt")));
            }
        }
    }
}

// A file that grows while it is copied is changed, not an input or output
// error: the original stays whole and no copy is left.
TEST(RemovalAfterACopy, AFileThatGrowsWhileItIsCopiedIsReportedAsChanged)
{
    BoundTree b;
    if (!b.make())
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    b.t.file("real/log.txt", "first lines\n");
    b.t.folder("real/dest");
    fileops::setCopyMadeHook([&](const QString&) { append(b.real("log.txt"), "a later line\n"); });
    const OSErr err = fileops::moveItem(b.bound("log.txt"), b.real("dest/log.txt"));
    fileops::setCopyMadeHook({});
    EXPECT_EQ(err, fileops::kChangedSinceErr);
    EXPECT_EQ(readAll(b.real("log.txt")), QByteArray("first lines\na later line\n"));
    EXPECT_EQ(entriesOf(b.real("dest")), QStringList());
}

// A copy across volumes keeps holes: a large sparse file with a little data
// fits on a small volume, and comes out equal.
TEST(RemovalAfterACopy, ACopyAcrossVolumesKeepsHoles)
{
    TempTree t;
    const QString vol = t.folder("vol");
    auto mount = Mount::tmpfs(vol, QStringLiteral("size=16m"));
    if (!mount)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    const QString sparse = t.at("disk.img");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray data(1 << 20, 'D');
        ASSERT_TRUE(f.seek(qint64(512) << 20));
        ASSERT_EQ(f.write(data), data.size());
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    EXPECT_EQ(fileops::moveItem(sparse, vol + "/disk.img"), kNoErr);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(vol + "/disk.img").constData(), &st), 0);
    EXPECT_EQ(st.st_size, qint64(1) << 30);
    EXPECT_LT(qint64(st.st_blocks) * 512, qint64(4) << 20);
    EXPECT_FALSE(exists(sparse));
    QFile f(vol + "/disk.img");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek((qint64(512) << 20) - 4));
    EXPECT_EQ(f.read(24), QByteArray(4, '\0') + QByteArray(20, 'D'));
}

// The Trash's files/ or info/ being a link never sends the item (or its
// .trashinfo) outside the Trash.
TEST(RemovalAfterACopy, ATrashWhoseFilesOrInfoIsALinkTakesNothing)
{
    for (const char* linked : {"files", "info"}) {
        SCOPED_TRACE(linked);
        TempTree t;
        const QString item = t.file("doc.txt", "doc");
        const QString outside = t.folder("outside");
        t.folder("trash/files");
        t.folder("trash/info");
        QDir(t.at("trash")).rmdir(linked);
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(t.at("trash/") + linked).constData()), 0);
        QString newPath;
        EXPECT_EQ(fileops::trashItemInto(item, t.at("trash"), QString(), newPath), kAccessDeniedErr);
        EXPECT_EQ(readAll(item), QByteArray("doc"));
        EXPECT_EQ(entriesOf(outside), QStringList());
    }
}

// A folder holding another volume's mount point is never moved or trashed
// as a whole, also when it is reached through another mount of its file
// system; the volume's files stay.
TEST(RemovalAfterACopy, AFolderHoldingAMountPointIsRefusedWhole)
{
    BoundTree b;
    if (!b.make())
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    b.t.file("real/album/a.txt", "a");
    const QString point = b.t.folder("real/album/inner/usb");
    auto vol = Mount::tmpfs(point, QStringLiteral("size=1m"));
    if (!vol)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    put(point + "/other-volume.txt", "on the other volume");
    b.t.folder("real/dest");
    b.t.folder("real/trash/files");
    b.t.folder("real/trash/info");
    EXPECT_TRUE(fileops::holdsMountPoint(b.real("album")));
    EXPECT_TRUE(fileops::holdsMountPoint(b.real("album/inner")));
    EXPECT_FALSE(fileops::holdsMountPoint(point));
    EXPECT_FALSE(fileops::holdsMountPoint(b.real("dest")));
    QString newPath;
    for (const QString& item : {b.real("album"), b.bound("album")}) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_EQ(fileops::moveItem(item, b.real("dest/album")), fileops::kHoldsMountErr);
        EXPECT_EQ(fileops::trashItemInto(item, b.real("trash"), QString(), newPath), fileops::kHoldsMountErr);
    }
    EXPECT_EQ(readAll(point + "/other-volume.txt"), QByteArray("on the other volume"));
    EXPECT_EQ(readAll(b.real("album/a.txt")), QByteArray("a"));
    EXPECT_EQ(entriesOf(b.real("dest")), QStringList());
    EXPECT_EQ(entriesOf(b.real("trash/files")), QStringList());
    EXPECT_EQ(entriesOf(b.real("trash/info")), QStringList());
}

// The undo of a copy removes the copy as it was stamped: a file saved into
// it while the undo walks it stays, and so does its folder.
TEST(RemovalAfterACopy, TheUndoOfACopyKeepsWhatIsSavedIntoTheCopyMeanwhile)
{
    TempTree t;
    for (int i = 0; i < 300; ++i)
        t.file(QStringLiteral("src/tree/d%1/f%2.txt").arg(i / 50).arg(i), QByteArray::number(i));
    const QString copy = t.at("copy");
    ASSERT_EQ(fileops::copyItemExclusive(t.at("src/tree"), copy), kNoErr);
    const QByteArray stamp = fileops::itemStamp(copy);
    ASSERT_FALSE(stamp.isEmpty());
    struct Case {
        const char* name;
        int at;
        std::function<void(const QString& copy)> edit;
        const char* savedAt;
    };
    const Case cases[] = {
        {"a new file in a folder not walked yet", 20, [](const QString& c) { put(c + "/d5/new.txt", "SAVED"); }, "/d5/new.txt"},
        {"a file not walked yet saved by rename", 20, [](const QString& c) { saveByRename(c + "/d5/f299.txt", "SAVED"); },
         "/d5/f299.txt"},
        {"a new file in the top folder while it is emptied", 200,
         [](const QString& c) { put(c + "/late.txt", "SAVED"); }, "/late.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(copy).removeRecursively();
        ASSERT_EQ(fileops::copyItemExclusive(t.at("src/tree"), copy), kNoErr);
        const QByteArray s = fileops::itemStamp(copy);
        AtRemovalWalk hook([&](const QString&) { c.edit(copy); }, c.at);
        QStringList left;
        const OSErr err = fileops::removeAsStamped(copy, s, [&](OSErr e, const QString& p) {
            EXPECT_EQ(e, fileops::kChangedSinceErr) << p.toStdString();
            left << p;
        });
        EXPECT_EQ(err, fileops::kChangedSinceErr);
        EXPECT_FALSE(left.isEmpty());
        EXPECT_EQ(readAll(copy + c.savedAt), QByteArray("SAVED"));
        EXPECT_FALSE(exists(copy + "/d0/f0.txt"));
        EXPECT_EQ(readAll(t.at("src/tree/d0/f0.txt")), QByteArray("0"));
    }
    // Unchanged, it goes whole.
    QDir(copy).removeRecursively();
    ASSERT_EQ(fileops::copyItemExclusive(t.at("src/tree"), copy), kNoErr);
    EXPECT_EQ(fileops::removeAsStamped(copy, fileops::itemStamp(copy)), kNoErr);
    EXPECT_FALSE(exists(copy));
    // A stamp that is not one removes nothing.
    ASSERT_EQ(fileops::copyItemExclusive(t.at("src/tree"), copy), kNoErr);
    EXPECT_EQ(fileops::removeAsStamped(copy, QByteArray("garbage")), fileops::kChangedSinceErr);
    EXPECT_TRUE(exists(copy + "/d0/f0.txt"));
}

// Edits and saves at random moments of jobs (seeded: a failure names its
// seed and round): every byte the user wrote is somewhere afterwards, at the
// source, at the destination, or in the Trash with its .trashinfo.
TEST(RemovalAfterACopy, EditsAtRandomMomentsOfJobsLoseNoByteTheUserWrote)
{
    const unsigned seed = 20261219;
    std::mt19937 random(seed);
    enum Job { MoveAcross, TrashAcross, UndoOfMoveAcross, UndoOfCopy, JobCount };
    enum Edit { Append, SaveByRename, NewFile, RewriteKeepingTime, EditCount };
    int editedRounds = 0, leftRounds = 0;
    for (int round = 0; round < 48; ++round) {
        const Job job = Job(random() % JobCount);
        const Edit edit = Edit(random() % EditCount);
        const int files = 3 + int(random() % 8);
        // The moment: one of the walk's entries, or while the copy is made.
        const int moment = int(random() % unsigned(files + 3)) - 1;
        SCOPED_TRACE(QStringLiteral("seed %1 round %2: job %3 edit %4 moment %5")
                         .arg(seed).arg(round).arg(int(job)).arg(int(edit)).arg(moment).toStdString());
        BoundTree b;
        if (!b.make())
            GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
        for (int i = 0; i < files; ++i)
            b.t.file(QStringLiteral("real/item/sub%1/f%2.txt").arg(i % 2).arg(i), QByteArray("original-") + QByteArray::number(i));
        b.t.folder("real/dest");
        b.t.folder("real/trash/files");
        b.t.folder("real/trash/info");
        const QByteArray token = "USER-" + QByteArray::number(round) + "-" + QByteArray::number(random());
        // The folder the edit lands in: the item wherever it is when the
        // moment comes.
        QString target;
        const int victim = int(random() % unsigned(files));
        bool edited = false;
        auto doEdit = [&] {
            const QString file = target + QStringLiteral("/sub%1/f%2.txt").arg(victim % 2).arg(victim);
            // Only where the user still finds the file (or its folder).
            if (!exists(edit == NewFile ? target + "/sub1" : file))
                return;
            edited = true;
            switch (edit) {
            case Append: append(file, token); break;
            case SaveByRename: saveByRename(file, token); break;
            case NewFile: put(target + "/sub1/new-" + QString::number(round) + ".txt", token); break;
            case RewriteKeepingTime: rewriteKeepingTime(file, token); break;
            default: break;
            }
        };
        const QString dest = b.real("dest/item");
        QString trashed;
        OSErr left = kNoErr;
        auto run = [&](const std::function<void()>& jobBody) {
            if (moment < 0) {
                fileops::setCopyMadeHook([&](const QString&) { doEdit(); });
                jobBody();
                fileops::setCopyMadeHook({});
            } else {
                AtRemovalWalk hook([&](const QString&) { doEdit(); }, moment);
                jobBody();
                if (hook.calls() <= moment)
                    doEdit(); // the walk was shorter: the edit comes after the job
            }
        };
        switch (job) {
        case MoveAcross:
            target = b.bound("item");
            run([&] { fileops::moveItem(b.bound("item"), dest, nullptr, &left); });
            break;
        case TrashAcross:
            target = b.bound("item");
            run([&] { fileops::trashItemInto(b.bound("item"), b.real("trash"), QString(), trashed, {}, nullptr, &left); });
            break;
        case UndoOfMoveAcross:
            ASSERT_EQ(fileops::moveItem(b.bound("item"), dest), kNoErr);
            target = dest;
            run([&] { fileops::moveItem(dest, b.bound("item"), nullptr, &left); });
            break;
        case UndoOfCopy: {
            ASSERT_EQ(fileops::copyItemExclusive(b.real("item"), dest), kNoErr);
            const QByteArray stamp = fileops::itemStamp(dest);
            target = dest;
            run([&] { fileops::removeAsStamped(dest, stamp); });
            break;
        }
        default: break;
        }
        const QStringList holding = filesHolding(b.real(""), token);
        if (edited) {
            ++editedRounds;
            ASSERT_FALSE(holding.isEmpty()) << "the user's bytes are gone";
        }
        leftRounds += left != kNoErr;
        for (const QString& p : holding) {
            const int at = p.indexOf("/trash/files/");
            if (at < 0)
                continue;
            const QString top = p.mid(at + 13).section('/', 0, 0);
            EXPECT_TRUE(exists(b.real("trash/info/") + top + ".trashinfo")) << p.toStdString();
        }
        // Every original file is somewhere too.
        for (int i = 0; i < files; ++i)
            if (!(edited && i == victim && (edit == SaveByRename || edit == RewriteKeepingTime)))
                EXPECT_FALSE(filesHolding(b.real(""), QByteArray("original-") + QByteArray::number(i)).isEmpty()) << i;
        // No partial copy is left.
        for (const QString& folder : {b.real(""), b.real("dest"), b.real("trash")})
            for (const QString& n : entriesOf(folder))
                EXPECT_FALSE(fileops::isPartialCopyName(n)) << n.toStdString();
    }
    // The moments reached the work: most rounds edited, and some of the
    // edits came while an original was being removed.
    EXPECT_GE(editedRounds, 24);
    EXPECT_GE(leftRounds, 8);
}
