// Every item a job acts on is first checked against itself as it was found:
// the same device, inode and type, size, modification and change time. A
// found duplicate the user changed, wrote again or replaced since is left
// where it is and reported; the twin the last-member rule keeps must still
// be unchanged right before the other goes; undo carries back only the very
// file the job moved.
#include "ActionsSupport.h"

#include "actions/MoveAnswer.h"
#include "actions/QBZTRestoreFile.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <functional>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

class ItemCheckedBeforeActing : public HomeTrashTest {
protected:
    void TearDown() override { QBZTMoveToTrash::setBeforeActingHook({}); }
};

const QList<MountEntry> kHomeOnly;

bool runUndo(QBZTMoveToTrash& engine)
{
    bool ended = false;
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.undoMove();
    const bool ok = waitUntil([&] { return ended; }, 30000);
    QObject::disconnect(c);
    return ok;
}

struct stat lstatOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

qint64 ctimeNsOf(const QString& path)
{
    const struct stat st = lstatOf(path);
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// Touches the item's status (a chmod to its own mode) until its change time
// differs from `than`: the file system's clock moves in ticks, and two
// changes within one tick leave one change time.
void changeTimeBeyond(const QString& path, qint64 than)
{
    const QByteArray p = QFile::encodeName(path);
    const mode_t mode = lstatOf(path).st_mode & 07777;
    while (ctimeNsOf(path) == than)
        ASSERT_EQ(::chmod(p.constData(), mode), 0);
}

// The file written again in place (the same inode), its modification time
// set back to what it was, as cp -p, rsync -t or touch -r leave it: of what
// the system tells, only the change time shows it (made to differ from
// `seen`, the change time recorded before).
void rewriteKeepingTime(const QString& path, const QByteArray& bytes, qint64 seen)
{
    const struct stat before = lstatOf(path);
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.constData(), times, 0), 0);
    changeTimeBeyond(path, seen);
    const struct stat after = lstatOf(path);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A group of two found by content: one.txt and two.txt in loc/.
struct Pair {
    explicit Pair(TempTree& t, const QByteArray& content = "same content")
        : one(t.file("loc/one.txt", content)), two(t.file("loc/two.txt", content)),
          run(std::make_unique<SearchRun>(QStringList{t.at("loc")}, sameContentCriteria()))
    {
    }
    QString one, two;
    std::unique_ptr<SearchRun> run;
    FoundItemPtr item(const QString& path) const { return itemAt(run->items(), path); }
};

QVariantMap jobRequest(bool trash, const FoundItemList& items, QObject* list, const QString& dest)
{
    QVariantMap r = trash ? trashRequest(items, list, true, true) : moveRequest(items, list, dest);
    r.insert("isSameSearch", true);
    return r;
}

// A found duplicate that is no longer what was found: the job leaves it
// where it is, with what the user put there, and says so; nothing of it
// enters the Trash or the destination.
TEST_F(ItemCheckedBeforeActing, AFoundDuplicateChangedSinceTheSearchIsLeftInPlaceAndReported)
{
    struct Case {
        const char* name;
        // Changes the found file at path (its twin at other); answers what
        // is at path afterwards.
        std::function<QByteArray(const QString& path, const QString& other, qint64 seenCtime)> change;
    };
    const Case cases[] = {
        {"unique work added (size and time changed)",
         [](const QString& path, const QString&, qint64) {
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::Append));
             f.write(" and a chapter of mine");
             f.close();
             const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
             EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
             return QByteArray("same content and a chapter of mine");
         }},
        {"deleted and written again, its inode number reused (only the change time differs)",
         [](const QString& path, const QString&, qint64 seen) {
             rewriteKeepingTime(path, "SAME CONTENT", seen);
             return QByteArray("SAME CONTENT");
         }},
        {"replaced by a symbolic link",
         [](const QString& path, const QString& other, qint64) {
             EXPECT_TRUE(QFile::remove(path));
             EXPECT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
             return QByteArray("link");
         }},
        {"replaced by another file",
         [](const QString& path, const QString&, qint64) {
             const QString aside = path + ".new";
             QFile f(aside);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("mine, not a copy");
             f.close();
             EXPECT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
             return QByteArray("mine, not a copy");
         }},
    };
    for (const Case& c : cases) {
        for (const bool trash : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (trash ? " (trash)" : " (move)"));
            emptyHomeTrash();
            alerts.requests.clear();
            TempTree t;
            const QString dest = t.folder("dest");
            Pair pair(t);
            ASSERT_EQ(pair.run->items().size(), 2u);
            const FoundItemPtr one = pair.item(pair.one);
            ASSERT_TRUE(one);
            const QByteArray now = c.change(pair.one, pair.two, one->foundFacts().ctimeNs);
            ResultListStub list(pair.run->items());
            ASSERT_TRUE(runJob(engine, jobRequest(trash, {one}, &list, dest)));

            const struct stat st = lstatOf(pair.one);
            if (now == "link")
                EXPECT_TRUE(S_ISLNK(st.st_mode));
            else
                EXPECT_EQ(readAll(pair.one), now);
            EXPECT_EQ(readAll(pair.two), QByteArray("same content"));
            EXPECT_EQ(entriesOf(files()), QStringList());
            EXPECT_EQ(entriesOf(dest), QStringList());
            EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 1);
            EXPECT_EQ(engine.lastReport().value("Not_Found").toInt(), 0);
            EXPECT_EQ(alerts.countContaining(errorsText("Changed_Since_Sing")), 1);
            EXPECT_TRUE(errorsLog().contains(pair.one));
            EXPECT_TRUE(list.removedItems().empty());
        }
    }
}

// The item changed after the job examined it, right before its turn: the
// check is made then, not only when the job starts.
TEST_F(ItemCheckedBeforeActing, AnItemChangedWhileTheJobRunsIsCheckedRightBeforeItsTurn)
{
    for (const bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "trash" : "move");
        emptyHomeTrash();
        TempTree t;
        const QString dest = t.folder("dest");
        Pair pair(t);
        const FoundItemPtr one = pair.item(pair.one);
        ASSERT_TRUE(one);
        const qint64 seen = one->foundFacts().ctimeNs;
        QBZTMoveToTrash::setBeforeActingHook([&] { rewriteKeepingTime(pair.one, "SAME CONTENT", seen); });
        ResultListStub list(pair.run->items());
        ASSERT_TRUE(runJob(engine, jobRequest(trash, {one}, &list, dest)));
        QBZTMoveToTrash::setBeforeActingHook({});
        EXPECT_EQ(readAll(pair.one), QByteArray("SAME CONTENT"));
        EXPECT_EQ(entriesOf(files()), QStringList());
        EXPECT_EQ(entriesOf(dest), QStringList());
        EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 1);
    }
}

// The twin the last-member rule keeps was written again in place with its
// modification time kept (cp -p, rsync -t, touch -r): its change time shows
// it is no longer a copy, so the other, the last copy of that content,
// stays. Before the job, and while the job runs (right before the other's
// turn).
TEST_F(ItemCheckedBeforeActing, AKeptTwinRewrittenWithItsTimeKeptKeepsTheLastCopyInPlace)
{
    for (const bool duringTheJob : {false, true}) {
        for (const bool trash : {true, false}) {
            SCOPED_TRACE(std::string(duringTheJob ? "during the job" : "before the job") + (trash ? ", trash" : ", move"));
            emptyHomeTrash();
            TempTree t;
            const QString dest = t.folder("dest");
            Pair pair(t);
            const FoundItemPtr one = pair.item(pair.one), two = pair.item(pair.two);
            ASSERT_TRUE(one && two);
            const qint64 seen = two->foundFacts().ctimeNs;
            auto rewrite = [&] { rewriteKeepingTime(pair.two, "SAME CONTENT", seen); };
            if (duringTheJob)
                QBZTMoveToTrash::setBeforeActingHook(rewrite);
            else
                rewrite();
            ResultListStub list(pair.run->items());
            ASSERT_TRUE(runJob(engine, jobRequest(trash, {one}, &list, dest)));
            QBZTMoveToTrash::setBeforeActingHook({});
            EXPECT_EQ(readAll(pair.two), QByteArray("SAME CONTENT"));
            EXPECT_EQ(entriesOf(files()), QStringList());
            if (trash) {
                EXPECT_EQ(readAll(pair.one), QByteArray("same content"));
                EXPECT_EQ(entriesOf(dest), QStringList());
                EXPECT_EQ(engine.lastReport().value("Last_Member").toInt(), 1);
            } else {
                // A move removes no copy: the last one of its content is
                // moved, whole.
                EXPECT_EQ(readAll(dest + "/one.txt"), QByteArray("same content"));
                EXPECT_EQ(engine.lastReport().value("Last_Member").toInt(), 0);
            }
        }
    }
}

// The same when the item that would take the last copy is the folder that
// holds it: the folder stays whole.
TEST_F(ItemCheckedBeforeActing, AKeptTwinChangedWhileTheJobRunsKeepsTheFolderHoldingTheOtherCopy)
{
    for (const bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "trash" : "move");
        emptyHomeTrash();
        TempTree t;
        const QString dest = t.folder("dest");
        const QString one = t.file("loc/a/one.txt", "same content");
        const QString two = t.file("loc/b/two.txt", "same content");
        t.file("loc/a/other.txt", "first");
        SearchRun run({t.at("loc")}, sameContentCriteria());
        ASSERT_EQ(run.items().size(), 2u);
        const FoundItemList folders = itemsOfFolders({t.at("loc")});
        const FoundItemPtr folderA = itemAt(folders, t.at("loc/a")), kept = itemAt(run.items(), two);
        ASSERT_TRUE(folderA && kept);
        const qint64 seen = kept->foundFacts().ctimeNs;
        QBZTMoveToTrash::setBeforeActingHook([&] { rewriteKeepingTime(two, "SAME CONTENT", seen); });
        ResultListStub list(run.items());
        QVariantMap request = jobRequest(trash, {folderA}, &list, dest);
        request.insert("excludeFolder", false);
        ASSERT_TRUE(runJob(engine, request));
        QBZTMoveToTrash::setBeforeActingHook({});
        EXPECT_EQ(entriesOf(files()), QStringList());
        if (trash) {
            EXPECT_EQ(readAll(one), QByteArray("same content"));
            EXPECT_EQ(entriesOf(t.at("loc/a")), (QStringList{"one.txt", "other.txt"}));
            EXPECT_EQ(entriesOf(dest), QStringList());
            EXPECT_EQ(engine.lastReport().value("Last_Member").toInt(), 1);
        } else {
            // A move takes the folder whole, the last copy in it.
            EXPECT_EQ(readAll(dest + "/a/one.txt"), QByteArray("same content"));
            EXPECT_EQ(engine.lastReport().value("Last_Member").toInt(), 0);
        }
    }
}

// The twin kept unchanged, the other goes, by trash or move: the checks
// leave a plain job alone.
TEST_F(ItemCheckedBeforeActing, AnUnchangedDuplicateGoesWhileItsTwinStays)
{
    for (const bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "trash" : "move");
        emptyHomeTrash();
        TempTree t;
        const QString dest = t.folder("dest");
        Pair pair(t);
        const FoundItemPtr one = pair.item(pair.one);
        ResultListStub list(pair.run->items());
        ASSERT_TRUE(runJob(engine, jobRequest(trash, {one}, &list, dest)));
        EXPECT_FALSE(exists(pair.one));
        EXPECT_EQ(readAll(pair.two), QByteArray("same content"));
        EXPECT_EQ(trash ? entriesOf(files()) : entriesOf(dest), QStringList{"one.txt"});
        EXPECT_TRUE(engine.lastReport().isEmpty()) << engine.lastReport().keys().join(',').toStdString();
    }
}

// Two names of one file (hard links) beside a copy: moving one name changes
// the change time the other shows, and the job that did it still takes the
// other as the one found.
TEST_F(ItemCheckedBeforeActing, TheOtherNameOfAFileTheJobMovedIsStillTheOneFound)
{
    for (const bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "trash" : "move");
        emptyHomeTrash();
        TempTree t;
        const QString dest = t.folder("dest");
        // A search lists one name of a file: the other name is found by a
        // second search, beside a helper copy, and listed in the same group.
        const QString a = t.file("loc/a.txt", "same content");
        const QString c = t.file("loc/c.txt", "same content");
        t.folder("other");
        const QString b = t.at("other/b.txt");
        ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()), 0);
        const QString helper = t.file("other/helper.txt", "same content");
        SearchRun first({t.at("loc")}, sameContentCriteria());
        SearchRun second({t.at("other")}, sameContentCriteria());
        ASSERT_TRUE(QFile::remove(helper));
        const FoundItemPtr itemA = itemAt(first.items(), a), itemB = itemAt(second.items(), b),
                           itemC = itemAt(first.items(), c);
        ASSERT_TRUE(itemA && itemB && itemC);
        ASSERT_EQ(itemA->groupCount(), itemB->groupCount());
        ResultListStub list({itemA, itemC, itemB});
        ASSERT_TRUE(runJob(engine, jobRequest(trash, {itemA, itemB}, &list, dest)));
        EXPECT_FALSE(exists(a));
        EXPECT_FALSE(exists(b));
        EXPECT_EQ(readAll(c), QByteArray("same content"));
        EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 0);
        EXPECT_EQ(trash ? entriesOf(files()).size() : entriesOf(dest).size(), 2);
    }
}

// What Ferrow itself does to a found item (a rename, a label) is not a
// change by someone else: the item stays the one found and goes.
TEST_F(ItemCheckedBeforeActing, AnItemRenamedOrLabelledByFerrowIsStillTheOneFound)
{
    TempTree t;
    Pair pair(t);
    const FoundItemPtr one = pair.item(pair.one);
    ASSERT_TRUE(one);
    const qint64 seen = one->foundFacts().ctimeNs;
    // What the rename and the label writer do, then the renewal they ask.
    const bool unchanged = one->isUnchangedSinceFound();
    ASSERT_TRUE(unchanged);
    const QString renamed = t.at("loc/one renamed.txt");
    ASSERT_EQ(::rename(QFile::encodeName(pair.one).constData(), QFile::encodeName(renamed).constData()), 0);
    changeTimeBeyond(renamed, seen);
    one->setNewValues(FileRef::fromPath(renamed));
    EXPECT_FALSE(one->isUnchangedSinceFound());
    one->renewFoundFacts(unchanged);
    EXPECT_TRUE(one->isUnchangedSinceFound());

    // Changed by someone else first: a later change of Ferrow's renews
    // nothing, and the item still reads as changed.
    const FoundItemPtr two = pair.item(pair.two);
    rewriteKeepingTime(pair.two, "SAME CONTENT", two->foundFacts().ctimeNs);
    const bool twoUnchanged = two->isUnchangedSinceFound();
    EXPECT_FALSE(twoUnchanged);
    two->renewFoundFacts(twoUnchanged);
    EXPECT_FALSE(two->isUnchangedSinceFound());

    ResultListStub list(pair.run->items());
    ASSERT_TRUE(runJob(engine, trashRequest({one}, &list)));
    EXPECT_FALSE(exists(renamed));
    EXPECT_EQ(entriesOf(files()), QStringList{"one renamed.txt"});
}

// Undo carries back only the file the job moved. A new file at the
// destination that holds the moved file's inode number (ext4 gives a freed
// number to the next new file) is another file: it stays there, and is
// reported. Made deterministic by writing the moved file again in place
// (the same inode, size and modification time as the job left it).
TEST_F(ItemCheckedBeforeActing, UndoNeverCarriesBackANewFileThatGotTheMovedFilesInode)
{
    TempTree t;
    const QString a = t.file("src/a.txt", "mine");
    const QString kept = t.file("src/b.txt", "b");
    const QString dest = t.folder("dest");
    const FoundItemList items = itemsOfFiles({t.at("src")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest)));
    ASSERT_TRUE(exists(dest + "/a.txt"));
    rewriteKeepingTime(dest + "/a.txt", "your", ctimeNsOf(dest + "/a.txt"));

    ASSERT_TRUE(runUndo(engine));
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readAll(dest + "/a.txt"), QByteArray("your"));
    EXPECT_EQ(readAll(kept), QByteArray("b"));
    EXPECT_FALSE(exists(dest + "/b.txt"));
    EXPECT_EQ(engine.lastReport().value("Changed_Since").toInt(), 1);
    EXPECT_EQ(engine.lastRestoredCount(), 1);
}

// A master the job itself removes designates nothing: whether the job names
// the same entry or another entry of the same path (one file listed twice).
TEST(AliasChoiceForJob, AMasterTheJobRemovesIsNoMasterByEntryOrByPath)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "same");
    const QString b = t.file("loc/b.txt", "same");
    const FoundItemList first = itemsOfFiles({t.at("loc")});
    const FoundItemList second = itemsOfFiles({t.at("loc")});
    const FoundItemPtr masterA = itemAt(first, a), againA = itemAt(second, a), itemB = itemAt(first, b);
    ASSERT_TRUE(masterA && againA && itemB);
    ASSERT_NE(masterA.get(), againA.get());
    struct Case {
        const char* name;
        FoundItemList jobItems;
        bool masterStays;
    };
    const Case cases[] = {
        {"the job names the master's own entry", {itemB, masterA}, false},
        {"the job names another entry of the master's path", {itemB, againA}, false},
        {"the job names other files only", {itemB}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap choice{{"aliasType", 1}, {"items", QVariant::fromValue(FoundItemList{masterA})}};
        const FoundItemList masters =
            FoundItemsOfVariant(moveanswer::aliasChoiceForJob(choice, c.jobItems).value("items"));
        EXPECT_EQ(masters.size(), c.masterStays ? 1u : 0u);
    }
}

// A restore acts only on the item its record names: a file of the same name
// and size in files/, with the recorded .trashinfo, but another inode, is
// not it.
TEST_F(ItemCheckedBeforeActing, ARestoreRecordNamesItsItemByInodeAsWellAsSizeAndTrashInfo)
{
    TempTree t;
    const QString a = t.file("loc/a.txt", "mine");
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    ASSERT_TRUE(runJob(engine, trashRequest(items, &list)));
    const QStringList records = restoreFilesIn(homeTrash());
    ASSERT_EQ(records.size(), 1);
    QList<RestoreRecordEntry> entries;
    QString error;
    ASSERT_TRUE(restorefile::read(records.first(), homeTrash(), entries, &error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 1);
    ASSERT_TRUE(entries.first().checked);
    const QString trashed = entries.first().newPath;
    EXPECT_TRUE(restorefile::isRecordedItem(entries.first()));

    struct Case {
        const char* name;
        std::function<void(RestoreRecordEntry&)> alter;
    };
    const Case cases[] = {
        {"another inode", [](RestoreRecordEntry& e) { e.inode += 1; }},
        {"another size", [](RestoreRecordEntry& e) { e.size += 1; }},
        {"another Path in the .trashinfo", [](RestoreRecordEntry& e) { e.trashInfoPath += "x"; }},
        {"another deletion date", [](RestoreRecordEntry& e) { e.deletionDate += "x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreRecordEntry e = entries.first();
        c.alter(e);
        EXPECT_FALSE(restorefile::isRecordedItem(e));
    }

    // Through the restore: the item in files/ is swapped for another file
    // of the same size (its .trashinfo kept); it stays in the Trash.
    const QString other = t.file("elsewhere/a.txt", "your");
    ASSERT_TRUE(QFile::remove(trashed));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(trashed).constData()), 0);
    engine.setMountTable(kHomeOnly);
    const auto outcome = engine.restoreItemsOfFileAtPath(records.first());
    EXPECT_TRUE(outcome.valid) << outcome.error.toStdString();
    EXPECT_EQ(outcome.restored, 0);
    EXPECT_EQ(outcome.mismatched, 1);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readAll(trashed), QByteArray("your"));
}

} // namespace
