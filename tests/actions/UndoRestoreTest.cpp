// Undo of jobs and restoring trashed items, against the real freedesktop.org
// Trash of the test's private data home, items trashed by the engine, a
// private tmpfs for a volume's Trash, and hostile restore records.
#include "ActionsSupport.h"

#include "actions/QBZTRestore.h"
#include "actions/QBZTRestoreFile.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/AliasFile.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// Only the home Trash: other programs' volume Trash folders (tmpfs mounts of
// tests running at the same time) stay out of these lists.
const QList<MountEntry> kHomeOnly;

// Makes any missing parent folders first, and replaces the content of an existing file, since
// WriteOnly truncates. A failed ASSERT in this void helper records the failure and leaves only the
// helper; the calling test runs on. The bytes are flushed when f goes out of scope, so they are on
// disk when the call returns.
void write(const QString& path, const QByteArray& bytes)
{
    // The result is not looked at: a folder that could not be made shows up as the failed open
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Starts the engine's undo and waits for jobDidEnd. False means the signal did not come within
// timeoutMs, which says nothing about how many items came back; the tests read that from the disk
// and from lastRestoredCount().
bool runUndo(QBZTMoveToTrash& engine, int timeoutMs = 30000)
{
    bool ended = false;
    // Connected before undoMove() so that a signal sent during that very call is not missed.
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.undoMove();
    const bool ok = waitUntil([&] { return ended; }, timeoutMs);
    // The lambda holds a reference to the local ended. Left connected, it would write to a dead
    // variable when the same engine ends its next job.
    QObject::disconnect(c);
    return ok;
}

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class UndoRestore : public HomeTrashTest {};

} // namespace

// dest already holds an a.txt, so the moved one arrives as "a  1.txt", with two spaces before the
// number. Undo has to go by the recorded former path: a plain move back under the present name
// would leave src with "a  1.txt".
TEST_F(UndoRestore, UndoOfANumberedMoveBringsBackTheFormerNameAndLeavesNothingToUndo)
{
    TempTree t;
    const QString a = t.file("src/a.txt", "mine");
    t.file("src/b.txt", "b");
    t.file("src/c.txt", "c");
    const QString dest = t.folder("dest");
    t.file("dest/a.txt", "theirs");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    ResultListStub list(items);
    QSignalSpy names(&engine, &QBZTMoveToTrash::undoRegistered);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest, 1)));
    // Without this check the test could pass with no numbering having taken place, and the return
    // to the former name would prove nothing.
    ASSERT_EQ(readAll(dest + "/a  1.txt"), QByteArray("mine"));
    ASSERT_TRUE(engine.undoIsAvailable());
    // Built from the same localized template the engine is expected to use, so the check does not
    // depend on the language. The 3 stands for a.txt, b.txt and c.txt.
    const QString expected = QBZTErrorDelegate::replaceContentOfString(StringTable::localized("move %@ items"), {"3"});
    EXPECT_EQ(engine.undoRecord()->actionName, expected);
    ASSERT_FALSE(names.isEmpty());
    // Only the last emission counts: it holds the name on offer now, however many were sent while
    // the job ran.
    EXPECT_EQ(names.last().at(0).toString(), expected);

    ASSERT_TRUE(runUndo(engine));
    EXPECT_EQ(readAll(a), QByteArray("mine"));
    EXPECT_EQ(entriesOf(t.at("src")), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // The file that was in dest before the job is not part of the undo and is the only one left
    // there.
    EXPECT_EQ(entriesOf(dest), QStringList{"a.txt"});
    EXPECT_EQ(readAll(dest + "/a.txt"), QByteArray("theirs"));
    EXPECT_EQ(engine.lastRestoredCount(), 3);
    // Nothing is left to undo, and there is no redo.
    EXPECT_FALSE(engine.undoIsAvailable());
    EXPECT_EQ(names.last().at(0).toString(), QString());
    QSignalSpy ended(&engine, &QBZTMoveToTrash::jobDidEnd);
    // Called directly and not through runUndo(), which would wait for the end of a job. Here the
    // point is that no job is in progress once the call returns.
    engine.undoMove();
    EXPECT_FALSE(engine.jobInProgress());
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join('\n').toStdString();
}

// All three chosen items clash in dest and arrive as "a  1.txt", "F  1" and "G  1". Their former
// places are then taken in three ways: by a file, by a folder whose content can be joined, and by
// a folder whose content clashes.
TEST_F(UndoRestore, ATakenFormerNameKeepsTheItemNumberedAndAFolderThereTakesTheContent)
{
    TempTree t;
    const QString a = t.file("src/a.txt", "mine");
    t.file("src/F/x.txt", "x");
    t.file("src/G/same.txt", "returning");
    const QString dest = t.folder("dest");
    t.file("dest/a.txt", "theirs");
    t.folder("dest/F");
    t.folder("dest/G");
    FoundItemList items = itemsOfFiles({t.at("src")});
    const FoundItemList folders = itemsOfFolders({t.at("src")});
    // Files and folders come from two separate searches. F and G are chosen as folders, so x.txt
    // and same.txt travel inside them and are not items of the job.
    FoundItemList chosen{itemAt(items, a), itemAt(folders, t.at("src/F")), itemAt(folders, t.at("src/G"))};
    // An item that was not found would be null here and would make the later checks meaningless.
    ASSERT_TRUE(chosen[0] && chosen[1] && chosen[2]);
    ResultListStub list(chosen);
    ASSERT_TRUE(runJob(engine, moveRequest(chosen, &list, dest, 1)));
    ASSERT_TRUE(exists(dest + "/a  1.txt"));
    ASSERT_TRUE(exists(dest + "/F  1/x.txt"));
    ASSERT_TRUE(exists(dest + "/G  1/same.txt"));
    // Meanwhile: a file at the former name, a folder at F, and a folder at G
    // whose content clashes.
    t.file("src/a.txt", "new");
    // The job moved src/F away, so this makes a new folder of that name, holding only y.txt.
    t.file("src/F/y.txt", "y");
    t.file("src/G/same.txt", "already there");

    ASSERT_TRUE(runUndo(engine));
    // The file stays in its former folder under its numbered name.
    EXPECT_EQ(readAll(a), QByteArray("new"));
    EXPECT_EQ(readAll(t.at("src/a  1.txt")), QByteArray("mine"));
    // The folder gave its content to the folder of its name.
    EXPECT_EQ(entriesOf(t.at("src/F")), (QStringList{"x.txt", "y.txt"}));
    // After the join no emptied numbered folder may be left beside F.
    EXPECT_FALSE(exists(t.at("src/F  1")));
    // A clash inside: the returning folder stays, whole.
    EXPECT_EQ(readAll(t.at("src/G/same.txt")), QByteArray("already there"));
    EXPECT_EQ(readAll(t.at("src/G  1/same.txt")), QByteArray("returning"));
    // Of the three items only F counts as restored. The file a and the folder G are back in src,
    // but under numbered names, so they are counted under Same_Name instead: 1 + 2 = 3.
    EXPECT_EQ(engine.lastRestoredCount(), 1);
    EXPECT_EQ(engine.lastReport().value("Same_Name").toInt(), 2);
    // Two items had their name taken, yet the user gets a single alert.
    ASSERT_EQ(alerts.requests.size(), 1);
}

// The job rebuilds the source path under dest and makes the folders it needs. Undo can only remove
// an empty folder, so "two" has to go before "one"; a folder that still holds something stays, and
// with it the folders above it.
TEST_F(UndoRestore, UndoOfAPreservedStructureRemovesTheMadeFoldersDeepestFirstUnlessInUse)
{
    TempTree t;
    const QString a = t.file("src/one/two/a.txt", "a");
    const QString b = t.file("src/three/b.txt", "b");
    const QString dest = t.folder("dest");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest, 0, 1)));
    // a is an absolute path, so joining it to dest gives the whole source path repeated below
    // dest, down to src/one/two/a.txt.
    ASSERT_TRUE(exists(dest + a));
    // A hidden file in one made folder keeps it (and its parents).
    write(dest + t.at("src/three") + "/.keep", "k");

    ASSERT_TRUE(runUndo(engine));
    EXPECT_EQ(readAll(a), QByteArray("a"));
    EXPECT_EQ(readAll(b), QByteArray("b"));
    // This branch held nothing but a.txt, so both of its folders are gone although the branch
    // beside it stays.
    EXPECT_FALSE(exists(dest + t.at("src/one")));
    EXPECT_TRUE(exists(dest + t.at("src/three/.keep")));
    // The folder is kept for the sake of .keep alone; b.txt itself went back to src.
    EXPECT_FALSE(exists(dest + b));
}

// Four copies, four conditions: keep.txt and the folder tree still have their originals and are
// deleted, locked.txt cannot be deleted, and orphan.txt has lost its original, so deleting its
// copy would lose the content for good.
TEST_F(UndoRestore, UndoOfACopyDeletesCopiesButNeverALockedOneOrALastCopy)
{
    TempTree t;
    // The destination has to be on another file system than the test tree, because that is what
    // turns the requested move into a copy. The check that keep still exists after the job
    // confirms it.
    QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-undo-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    const QString keep = t.file("src/keep.txt", "k");
    const QString locked = t.file("src/locked.txt", "l");
    const QString orphan = t.file("src/orphan.txt", "o");
    t.file("src/tree/inner.txt", "i");
    FoundItemList items = itemsOfFiles({t.at("src")});
    const FoundItemList folders = itemsOfFolders({t.at("src")});
    FoundItemList chosen{itemAt(items, keep), itemAt(items, locked), itemAt(items, orphan), itemAt(folders, t.at("src/tree"))};
    ResultListStub list(chosen);
    ASSERT_TRUE(runJob(engine, moveRequest(chosen, &list, shm.path())));
    ASSERT_TRUE(exists(shm.path() + "/keep.txt"));
    ASSERT_TRUE(exists(keep)); // copied, not moved
    // Set after the job, so the copy could still be written. Being declared after shm, the lock
    // goes out of scope first, before QTemporaryDir removes the folder; an immutable file cannot
    // be unlinked.
    Immutable lock(shm.path() + "/locked.txt");
    // The flag needs both the right privilege and support in the file system, so its absence skips
    // the test and does not fail it.
    if (!lock.ok())
        GTEST_SKIP() << "the immutable flag cannot be set on /dev/shm here";
    // Removed between job and undo: when the copy was made it was one of two, now it is the only
    // one.
    ASSERT_TRUE(QFile::remove(orphan));

    ASSERT_TRUE(runUndo(engine));
    EXPECT_FALSE(exists(shm.path() + "/keep.txt"));
    EXPECT_FALSE(exists(shm.path() + "/tree"));
    EXPECT_TRUE(exists(shm.path() + "/locked.txt"));
    EXPECT_EQ(readAll(shm.path() + "/orphan.txt"), QByteArray("o"));
    EXPECT_TRUE(exists(keep));
    EXPECT_TRUE(exists(locked));
    // Locking the copy changed it (its change time): it is no longer the
    // copy the job made, and is said to be changed since.
    EXPECT_EQ(alerts.countContaining(errorsText("Changed_Since_Sing")), 1);
    // Exactly one item, orphan.txt, is reported as a last copy. keep.txt and tree had their
    // originals and give no such message.
    EXPECT_EQ(alerts.countContaining(errorsText("Last_Member_Sing")), 1);
}

TEST_F(UndoRestore, TwoTrashJobsAreTwoRowsRestoredLowerFirstWithTheirTrashInfoGone)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "a");
    const QString b = t.file("loc/b.txt", "b");
    const QString c = t.file("loc/c.txt", "c");
    FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest({itemAt(items, a)}, &list)));
    // The rows are compared by the time of their job. The pause keeps the two times apart, so that
    // the strict less-than below holds.
    QThread::msleep(5);
    ASSERT_TRUE(runJob(engine, trashRequest({itemAt(items, b), itemAt(items, c)}, &list)));
    ASSERT_EQ(restoreFilesIn(homeTrash()).size(), 2);
    EXPECT_TRUE(QBZTRestore::thereArePermanentFiles(&kHomeOnly));

    QBZTRestore restore;
    // Set before permanentItems(), which fills the rows. With an empty table only the home Trash
    // is looked at.
    restore.setMountTable(kHomeOnly);
    restore.permanentItems();
    ASSERT_EQ(restore.rowCount(), 2);
    // Rows run from the older job to the newer: the first job trashed a.txt, the second b.txt and
    // c.txt.
    EXPECT_EQ(restore.rows()[0].count, 1);
    EXPECT_EQ(restore.rows()[1].count, 2);
    EXPECT_LT(restore.rows()[0].seconds, restore.rows()[1].seconds);
    // The text has no singular form; a count of one also reads "items".
    EXPECT_TRUE(restore.rows()[0].name.startsWith("1 items trashed at ")) << restore.rows()[0].name.toStdString();
    EXPECT_EQ(restore.data(restore.index(0, QBZTRestore::CheckColumn), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Restore with nothing ticked changes nothing; a second click unticks.
    restore.restoreAction(QBZTRestore::RestoreTag);
    EXPECT_EQ(restore.rowCount(), 2);
    restore.setData(restore.index(0, QBZTRestore::CheckColumn), Qt::Checked, Qt::CheckStateRole);
    // The value passed is Checked both times, yet the second call unticks the row: an edit of this
    // column flips the state and does not store the value. Both rows are therefore unticked when
    // toggleRow() is called on them below.
    restore.setData(restore.index(0, QBZTRestore::CheckColumn), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(restore.rows()[0].isChecked);
    restore.toggleRow(0);
    restore.toggleRow(1);

    QStringList order;
    // The lower row goes first: its items are back before the upper row's.
    QObject::connect(&restore, &QBZTRestore::rowsAboutToBeRemoved, [&](const QModelIndex&, int first, int) {
        order << QString::number(first);
    });
    restore.restoreAction(QBZTRestore::RestoreTag);
    EXPECT_EQ(order, (QStringList{"1", "0"}));
    EXPECT_EQ(restore.rowCount(), 0);
    EXPECT_EQ(readAll(a), QByteArray("a"));
    EXPECT_EQ(readAll(b), QByteArray("b"));
    EXPECT_EQ(readAll(c), QByteArray("c"));
    // Both halves of each Trash entry must be gone, the .trashinfo in info and the content in
    // files; a leftover in either would be a broken entry to other programs that read this Trash.
    EXPECT_TRUE(entriesOf(homeTrash() + "/info").isEmpty());
    EXPECT_TRUE(entriesOf(homeTrash() + "/files").isEmpty());
    EXPECT_TRUE(restoreFilesIn(homeTrash()).isEmpty());
    EXPECT_FALSE(QBZTRestore::thereArePermanentFiles(&kHomeOnly));
    EXPECT_TRUE(successLog().contains(c));
}

// The record starts with three entries. a is gone from the Trash and dropped, b is restored, and c
// stays because its place is taken: 3 - 1 - 1 leaves 1.
TEST_F(UndoRestore, APartlyEmptiedRecordRestoresTheRestAndATakenNameKeepsItsEntry)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "a");
    const QString b = t.file("loc/b.txt", "b");
    const QString c = t.file("loc/c.txt", "c");
    FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    // One item removed from the Trash; one whose former place is taken.
    ASSERT_TRUE(QFile::remove(files() + "a.txt"));
    write(c, "someone else's");

    QBZTRestore restore;
    restore.setMountTable(kHomeOnly);
    restore.permanentItems();
    ASSERT_EQ(restore.rowCount(), 1);
    restore.toggleRow(0);
    restore.restoreAction(QBZTRestore::RestoreTag);
    ASSERT_EQ(restore.lastOutcomes().size(), 1);
    const auto out = restore.lastOutcomes()[0];
    // A missing item or a taken name does not make the record invalid. valid tells that the record
    // could be acted on, restored and remaining tell how far it got.
    EXPECT_TRUE(out.valid);
    EXPECT_EQ(out.restored, 1);
    EXPECT_EQ(readAll(b), QByteArray("b"));
    EXPECT_EQ(readAll(c), QByteArray("someone else's"));
    // The item whose name is taken stays in the Trash with its .trashinfo,
    // and the record keeps it; the item that is gone is dropped.
    EXPECT_EQ(readAll(files() + "c.txt"), QByteArray("c"));
    EXPECT_TRUE(exists(info() + "c.txt.trashinfo"));
    EXPECT_FALSE(exists(info() + "b.txt.trashinfo"));
    // The record file is kept as long as an entry remains in it, otherwise c.txt could no longer
    // be restored from the list.
    EXPECT_FALSE(out.fileRemoved);
    EXPECT_EQ(out.remaining, 1);
    ASSERT_EQ(restore.rowCount(), 1);
    // The row is the same job's, with its count brought down from 3 to 1.
    EXPECT_EQ(restore.rows()[0].count, 1);
    EXPECT_EQ(alerts.countContaining(errorsText("Same_Name_Sing")), 1);
}

TEST_F(UndoRestore, AnEntryThatCannotLeaveTheTrashStaysInItsRecordAndTheRowShowsTheNewCount)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "a");
    const QString b = t.file("loc/sub/b.txt", "b");
    FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    // The former folder of b is now a file: b cannot go back.
    ASSERT_TRUE(QDir(t.at("loc/sub")).removeRecursively());
    write(t.at("loc/sub"), "a file now");

    QBZTRestore restore;
    restore.setMountTable(kHomeOnly);
    restore.permanentItems();
    ASSERT_EQ(restore.rowCount(), 1);
    restore.toggleRow(0);
    restore.restoreAction(QBZTRestore::RestoreTag);
    // One entry that fails does not hold back the other in the same record.
    EXPECT_EQ(readAll(a), QByteArray("a"));
    EXPECT_EQ(readAll(files() + "b.txt"), QByteArray("b"));
    EXPECT_TRUE(exists(info() + "b.txt.trashinfo"));
    ASSERT_EQ(restore.rowCount(), 1);
    EXPECT_EQ(restore.rows()[0].count, 1);
    // The remaining row is unticked, so pressing Restore again does not retry it until the user
    // ticks it.
    EXPECT_FALSE(restore.rows()[0].isChecked);
    const QStringList left = restoreFilesIn(homeTrash());
    ASSERT_EQ(left.size(), 1);
    // Read from the disk and not from the model: the rewritten record has to hold just the entry
    // for b, with its former path unchanged.
    const QVariantList entries = plist::readFile(left[0]).toList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("oldPath").toString(), b);
}

// Each record in the list carries at least one value of a wrong type or a path that is not
// allowed. It must be refused as a whole before anything moves, with an error that names the
// record's file.
TEST_F(UndoRestore, HostileRecordsMoveNothingNameTheFileAndStay)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "a");
    FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    const QStringList written = restoreFilesIn(homeTrash());
    ASSERT_EQ(written.size(), 1);
    // The engine's own record goes, while the trashed a.txt stays as a real item for the handmade
    // records to point at.
    ASSERT_TRUE(QFile::remove(written[0]));
    const QString trashed = files() + "a.txt";
    const QString outside = t.file("elsewhere/victim.txt", "victim");
    // Takes QVariant and not QString, so that a case can put a number or a text where the record
    // needs another type.
    const auto rec = [](const QVariant& newPath, const QVariant& oldPath, const QVariant& alias = false) {
        return QVariantMap{{"newPath", newPath}, {"oldPath", oldPath}, {"wasCreatedAlias", alias}};
    };
    struct Case {
        const char* what;
        QVariant content;
    };
    // The case of a good entry beside a bad one matters most for the order of work: the good one
    // could be restored by itself, so if a came back it would show that entries were acted on
    // before all of them were checked.
    const QList<Case> cases = {
        {"a dictionary, not a list", QVariantMap{{"newPath", trashed}}},
        {"an entry that is a string", QVariantList{QString("x")}},
        {"a number as path", QVariantList{rec(42, a)}},
        {"a text as Boolean", QVariantList{rec(trashed, a, QString("yes"))}},
        {"new path outside the Trash", QVariantList{rec(outside, t.at("loc/victim.txt"))}},
        {"new path through ..", QVariantList{rec(files() + "../../../elsewhere/victim.txt", a)}},
        {"old path with ..", QVariantList{rec(trashed, t.at("loc") + "/../elsewhere/a.txt")}},
        {"relative old path", QVariantList{rec(trashed, QString("loc/a.txt"))}},
        {"a good entry beside a bad one", QVariantList{rec(trashed, a), rec(outside, a)}},
        {"bytes of the wrong type", QVariantList{QVariantMap{{"newPath", trashed}, {"oldPath", a},
                                                             {"wasCreatedAlias", false}, {"oldPathBytes", 7}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names run from .Ferrow_100 to .Ferrow_109 and fit the naming rule, so a refusal
        // comes from the content and not from the name.
        const QString path = homeTrash() + QStringLiteral("/.Ferrow_%1").arg(100 + n++);
        ASSERT_TRUE(plist::writeFile(path, c.content));
        // A new engine for each case, so nothing one record leaves behind can affect the next.
        QBZTMoveToTrash job;
        const auto out = job.restoreItemsOfFileAtPath(path);
        EXPECT_FALSE(out.valid);
        EXPECT_TRUE(out.error.contains(path)) << out.error.toStdString();
        EXPECT_TRUE(exists(path));
        EXPECT_EQ(readAll(trashed), QByteArray("a"));
        EXPECT_EQ(readAll(outside), QByteArray("victim"));
        // The former place is still empty. Together with the two checks above, this shows that
        // nothing was moved in either direction.
        EXPECT_FALSE(exists(a));
        // Removed so that the list read at the end of the test does not include it.
        ASSERT_TRUE(QFile::remove(path));
    }
    // A well-formed record outside any Trash is not acted on.
    {
        // Both the name and the content would be accepted in a Trash folder; only the place is
        // wrong.
        const QString elsewhere = t.at("loc") + "/.Ferrow_7";
        ASSERT_TRUE(plist::writeFile(elsewhere, QVariantList{rec(trashed, a)}));
        const auto out = engine.restoreItemsOfFileAtPath(elsewhere);
        EXPECT_FALSE(out.valid);
        EXPECT_TRUE(out.error.contains(elsewhere));
        EXPECT_TRUE(exists(elsewhere));
        EXPECT_EQ(readAll(trashed), QByteArray("a"));
    }
    // A record pointing at an existing file: nothing is overwritten; the
    // item stays in the Trash and the record keeps it.
    write(a, "came later");
    const QString path = homeTrash() + "/.Ferrow_200.5";
    ASSERT_TRUE(plist::writeFile(path, QVariantList{rec(trashed, a)}));
    const auto out = engine.restoreItemsOfFileAtPath(path);
    // Unlike the records above, this one is well formed. The clash is an ordinary outcome: valid
    // is true, with nothing restored and one entry remaining.
    EXPECT_TRUE(out.valid);
    EXPECT_EQ(readAll(a), QByteArray("came later"));
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(out.restored, 0);
    EXPECT_EQ(readAll(trashed), QByteArray("a"));
    EXPECT_EQ(out.remaining, 1);

    // Names that merely look like records, and links, are not listed.
    write(files() + "x.Ferrow_1", "user file");
    write(homeTrash() + "/x.Ferrow_1", "user file");
    write(homeTrash() + "/.Ferrow_12abc", "not a record");
    // The link's own name fits the rule for records, so the name check alone cannot keep it out.
    // It points to a file outside the Trash, whose content is checked below.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(homeTrash() + "/.Ferrow_300").constData()), 0);
    QBZTRestore restore;
    restore.setMountTable(kHomeOnly);
    restore.permanentItems();
    for (const auto& row : restore.rows())
        EXPECT_TRUE(row.path.endsWith(".Ferrow_200.5") || !exists(row.path)) << row.path.toStdString();
    EXPECT_EQ(readAll(files() + "x.Ferrow_1"), QByteArray("user file"));
    EXPECT_EQ(readAll(outside), QByteArray("victim"));
}

// A volume a test mounts is its program's own: the program that started it
// (and so any other test program run beside it) does not find it in its mount
// table, nor the records in its Trash.
TEST_F(UndoRestore, AVolumeATestMountsIsNotSeenByOtherPrograms)
{
    TempTree t;
    const QString mnt = t.folder("vol");
    auto mount = Mount::tmpfs(mnt, QStringLiteral("size=1m"));
    if (!mount)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    // In mountinfo the fields are separated by spaces. Searching with a space on either side
    // matches the whole mount point and not a longer path that begins with it.
    const QByteArray point = " " + QFile::encodeName(mnt) + " ";
    QFile own(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // Shows first that the mount is there and is found by this search; otherwise its absence in
    // the parent's table would prove nothing.
    EXPECT_TRUE(own.readAll().contains(point));
    // A process's mountinfo lists the mounts of its own mount namespace, so the parent's file
    // gives the view from outside this program.
    QFile parent(QStringLiteral("/proc/%1/mountinfo").arg(::getppid()));
    if (!parent.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the starting program's mount table cannot be read";
    EXPECT_FALSE(parent.readAll().contains(point));
}

TEST_F(UndoRestore, ARecordInAVolumesTrashIsListedAndRestoredThere)
{
    TempTree t;
    const QString mnt = t.folder("vol");
    // Declared after t, so the volume's guard is destroyed before the tree that holds the mount
    // point.
    auto mount = Mount::tmpfs(mnt, QStringLiteral("size=1m"));
    if (!mount)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << Mount::lastError().toStdString();
    write(mnt + "/Docs/b.txt", "b");
    const FoundItemList items = itemsOfFiles({mnt + "/Docs"});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    // An item on another file system than home goes to the Trash at the top of its own volume,
    // named with the user's id, so that trashing needs no copy across file systems.
    const QString trash = mnt + QStringLiteral("/.Trash-%1").arg(::getuid());
    ASSERT_EQ(restoreFilesIn(trash).size(), 1);

    // Narrowed to the one volume of this test. With the full table, records on other mounted
    // volumes could add rows and upset the counts.
    QList<MountEntry> table;
    for (const MountEntry& m : readMountTable())
        if (m.mountPoint == mnt)
            table << m;
    ASSERT_EQ(table.size(), 1);
    EXPECT_TRUE(restorefile::trashFolders(&table).contains(trash));
    QBZTRestore restore;
    restore.setMountTable(table);
    restore.permanentItems();
    ASSERT_EQ(restore.rowCount(), 1);
    // The row remembers which Trash it came from, since records of several Trash folders can share
    // one list.
    EXPECT_EQ(restore.rows()[0].trash, trash);
    restore.toggleRow(0);
    restore.restoreAction(QBZTRestore::RestoreTag);
    EXPECT_EQ(readAll(mnt + "/Docs/b.txt"), QByteArray("b"));
    EXPECT_TRUE(entriesOf(trash + "/info").isEmpty());
    EXPECT_TRUE(restoreFilesIn(trash).isEmpty());
    EXPECT_EQ(restore.rowCount(), 0);
}

// A record's name is the prefix, digits, and optionally a dot with more digits.
TEST(RestoreFile, NamesAndCleanPaths)
{
    EXPECT_TRUE(restorefile::isRestoreFileName(".Ferrow_787000000.123"));
    EXPECT_TRUE(restorefile::isRestoreFileName(".Ferrow_12"));
    // This is stricter than parsing a number: "-1" and "1e5" are numbers too but are refused, and
    // so are a dot with nothing after it and a second dot.
    for (const char* bad : {".Ferrow_", ".Ferrow_1.", ".Ferrow_1.2.3", "x.Ferrow_1", ".Ferrow_-1", ".Ferrow_1e5"})
        EXPECT_FALSE(restorefile::isRestoreFileName(bad)) << bad;
    EXPECT_DOUBLE_EQ(restorefile::secondsOfName(".Ferrow_10.5"), 10.5);
    EXPECT_TRUE(restorefile::isCleanAbsolutePath("/a/b"));
    // One slash at the end is accepted, while an empty part in the middle, as in "/a//b", is not.
    EXPECT_TRUE(restorefile::isCleanAbsolutePath("/a/b/"));
    // The root alone is refused along with relative paths, and "." or ".." is refused as a part
    // wherever it stands, including at the end.
    for (const char* bad : {"", "/", "a/b", "/a//b", "/a/./b", "/a/../b", "/a/b/.."})
        EXPECT_FALSE(restorefile::isCleanAbsolutePath(bad)) << bad;
}

// Restoring by the text path alone would lose such a name, because decoding it to a QString and
// encoding it again need not give the same bytes. The test therefore works with raw bytes and
// system calls.
TEST_F(UndoRestore, ANameThatIsNotUtf8ComesBackWithItsExactBytes)
{
    TempTree t;
    const QByteArray folder = QFile::encodeName(t.folder("loc"));
    // A byte 0xE9 followed by a dot is not valid UTF-8. The escape ends at the dot, which is not a
    // hex digit, so exactly one byte is written.
    const QByteArray raw = folder + "/caf\xe9.txt";
    {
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
    // lstat failing shows that the file has left its old place, so finding it there later can only
    // be the work of the restore.
    ASSERT_NE(::lstat(raw.constData(), &st), 0);
    const QStringList records = restoreFilesIn(homeTrash());
    ASSERT_EQ(records.size(), 1);
    const auto out = engine.restoreItemsOfFileAtPath(records[0]);
    EXPECT_TRUE(out.valid) << out.error.toStdString();
    EXPECT_EQ(out.restored, 1);
    EXPECT_EQ(::lstat(raw.constData(), &st), 0);
    // The five bytes written above: the file itself came back and not an empty one of the same
    // name.
    EXPECT_EQ(st.st_size, 5);
    EXPECT_TRUE(entriesOf(homeTrash() + "/info").isEmpty());
    EXPECT_TRUE(out.fileRemoved);
}

// Undo takes away the link the job made at the old place before the item
// comes back, never its master, and never what stands there instead of it.
TEST_F(UndoRestore, UndoRemovesOnlyTheLinkTheJobMadeAtTheOldPlaceAndNeverItsMaster)
{
    struct Case {
        const char* name;
        int aliasType;
        // After the job the link was exchanged for the user's own file, or
        // for the user's own link to another of their files.
        enum { kept, userFile, userLink } after;
    };
    const Case cases[] = {
        {"hard link", 0, Case::kept},
        {"symbolic link", 1, Case::kept},
        {"hard link exchanged for the user's file", 0, Case::userFile},
        {"symbolic link exchanged for the user's file", 1, Case::userFile},
        {"symbolic link exchanged for the user's own link", 1, Case::userLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, while the engine is shared; each job's undo is the one that
        // runs below.
        TempTree t;
        // Both files have the same bytes, so the search finds them as a pair. The job moves the
        // copy to dest and leaves a link to the master in its old place.
        const QString master = t.file("loc/keep/report.pdf", "report bytes");
        const QString copy = t.file("loc/old/report.pdf", "report bytes");
        const QString dest = t.folder("dest");
        SearchRun run({t.at("loc")}, sameContentCriteria());
        ASSERT_EQ(run.items().size(), 2u);
        ResultListStub list(run.items());
        QVariantMap request = moveRequest({itemAt(run.items(), copy)}, &list, dest);
        request.insert("isSameSearch", true);
        request.insert("aliasDict", QVariantMap{{"aliasType", c.aliasType},
                                                {"items", variantItems({itemAt(run.items(), master)})}});
        ASSERT_TRUE(runJob(engine, request));
        const QFileInfo made(copy);
        // A hard link looks like any plain file and a symbolic link does not, so this tells the
        // two kinds apart.
        ASSERT_TRUE(c.aliasType == 0 ? made.isFile() && !made.isSymLink() : made.isSymLink());
        ASSERT_EQ(readAll(copy), QByteArray("report bytes"));
        if (c.after != Case::kept) {
            // Removes the link itself, not what it leads to; the master keeps its content.
            ASSERT_TRUE(QFile::remove(copy));
            if (c.after == Case::userFile) {
                t.file("loc/old/report.pdf", "the user's own report");
            } else {
                const QString mine = t.file("mine/report.pdf", "the user's own report");
                ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(copy).constData()), 0);
            }
        }

        ASSERT_TRUE(runUndo(engine));
        EXPECT_EQ(readAll(master), QByteArray("report bytes"));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(master).constData(), &st), 0);
        // A hard link at the old place had raised the count to 2. Back at 1, the link is gone and
        // the master stands alone.
        EXPECT_EQ(st.st_nlink, 1u);
        if (c.after != Case::kept) {
            // The user's file stays; the item stays where it went, and is said.
            EXPECT_EQ(readAll(copy), QByteArray("the user's own report"));
            EXPECT_EQ(readAll(dest + "/report.pdf"), QByteArray("report bytes"));
            EXPECT_EQ(engine.lastRestoredCount(), 0);
        } else {
            // What stands here must be the moved item itself. A symbolic link that was left would
            // read the same bytes, so the content alone would not show the difference.
            EXPECT_FALSE(QFileInfo(copy).isSymLink());
            ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &st), 0);
            // A count of 1 shows the returned file is independent and no longer shares its data
            // with the master.
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(readAll(copy), QByteArray("report bytes"));
            EXPECT_TRUE(entriesOf(dest).isEmpty());
            EXPECT_EQ(engine.lastRestoredCount(), 1);
        }
    }
}

// Two levels are missing at undo time, deep and er below it, so making just the last folder would
// not be enough.
TEST_F(UndoRestore, AFormerFolderDeletedMeanwhileIsMadeAgain)
{
    TempTree t;
    const QString a = t.file("src/deep/er/a.txt", "a");
    const QString dest = t.folder("dest");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest)));
    ASSERT_TRUE(QDir(t.at("src/deep")).removeRecursively());
    ASSERT_TRUE(runUndo(engine));
    EXPECT_EQ(readAll(a), QByteArray("a"));
    EXPECT_TRUE(entriesOf(dest).isEmpty());
}
