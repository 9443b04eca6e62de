// Reopened saved results over files that changed in between: which file an
// entry comes back as, which groups are offered again, and how far the
// reading walks (folders, volumes, a stop).
#include "ResultsSupport.h"

#include "platform/FileRef.h"
#include "platform/Plist.h"
#include "results/QBZTSavedResult.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

QByteArray aliasOf(const QString& path, quint64 device, quint64 inode)
{
    return plist::toData(QVariantMap{{"path", path}, {"device", qint64(device)}, {"inode", qint64(inode)}},
                         plist::Format::Binary);
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// The entries of a saved file, by the path each was saved at.
using Entries = std::map<QString, QVariantMap>;

Entries entriesOf(const QVariantMap& root)
{
    Entries out;
    for (const QVariant& v : root.value("foundItems").toList()) {
        const QVariantMap e = v.toMap();
        out[plist::fromData(e.value("alias").toByteArray()).toMap().value("path").toString()] = e;
    }
    return out;
}

// What a reopened file gave: each node by its path, with its group (0: none).
struct Reopened {
    savedresult::ReadOutcome outcome;
    std::map<QString, quint32> groups;
};

Reopened reopen(const QString& file, const std::function<bool()>& stopped = {})
{
    Reopened r;
    r.outcome = savedresult::readSavedResult(file, stopped);
    if (r.outcome.ok)
        for (const auto& n : *r.outcome.list)
            r.groups[n->item.ref.path()] = n->inGroup ? n->groupNumber : 0;
    return r;
}

// Mounts a small tmpfs at target for the life of the object (when allowed).
class Tmpfs {
public:
    explicit Tmpfs(const QString& target)
        : target_(target)
    {
        ok_ = ::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", 0, "size=4m") == 0;
    }
    ~Tmpfs()
    {
        if (ok_)
            ::umount2(QFile::encodeName(target_).constData(), MNT_DETACH);
    }
    bool ok() const { return ok_; }

private:
    QString target_;
    bool ok_ = false;
};

// Counts the times folders are opened for reading.
class FolderOpens {
public:
    FolderOpens() { fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
    ~FolderOpens()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watch(const QString& folder)
    {
        // Closes are watched too: identical events in a row would be told
        // as one.
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE_NOWRITE);
        if (wd < 0)
            return false;
        names_[wd] = folder;
        return true;
    }
    // The opens of each watched folder since the last call.
    std::map<QString, int> take()
    {
        std::map<QString, int> out;
        for (const auto& [wd, name] : names_)
            out[name] = 0;
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if ((ev->mask & IN_OPEN) && (ev->mask & IN_ISDIR) && ev->len == 0)
                    ++out[names_[ev->wd]];
                at += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
        return out;
    }

private:
    int fd_ = -1;
    std::map<int, QString> names_;
};

// A tree, its saved result and the file edited from it.
class SavedFixture {
public:
    // The saved result of a same-content search over the duplicates tree:
    // groups "report" (a/report.txt, b/report copy.txt, c/report.txt),
    // "notes" (a/notes.md, c/notes.md) and "photo" (a/photo.raw,
    // b/photo copy.raw), as the program writes it.
    QVariantMap savedRoot(const std::function<void(SavedFixture&)>& beforeSave = {})
    {
        loc = makeDuplicatesTree(tree);
        SearchRun search({loc}, sameContentCriteria());
        RecordingBasketColumn column;
        QBZTResultPanel panel;
        auto c = builtController(search.result(), column, panel);
        if (beforeSave)
            beforeSave(*this);
        savedresult::SaveRequest r;
        r.items = c->allItems();
        r.basketsInfo = {QVariantMap{{"basketKindID", 1}, {"ID", 0}, {"foundCount", int(r.items.size())}}};
        r.windowSettings = savedresult::windowSettings("Duplicates", *c);
        const QString file = tree.at("saved.ztli");
        QString error;
        EXPECT_TRUE(savedresult::writeSavedResult(file, r, &error)) << error.toStdString();
        c->waitForThreads();
        return plist::readDictionary(file);
    }

    QString write(QVariantMap root, const Entries& entries)
    {
        QVariantList list;
        for (const auto& [path, e] : entries)
            list << e;
        root.insert("foundItems", list);
        const QString file = tree.at("edited.ztli");
        EXPECT_TRUE(plist::writeFile(file, root));
        return file;
    }

    QString at(const QString& rel) const { return loc + "/" + rel; }

    TempTree tree;
    QString loc;
};
using Fixture = SavedFixture;

class SavedResultFactsTest : public ::testing::Test {
protected:
    PublishedPreferences prefs;
    TempTree tree;
};

// Sets the modification time of path back to what st says.
void restoreTime(const QString& path, const struct stat& st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void rewrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// Each case changes the tree (and maybe the file) after the save; the
// reopened result must hold exactly the expected files, each in a group
// ("grouped") or in none ("alone").
TEST_F(SavedResultFactsTest, OnlyFilesWhoseFactsStillAgreeJoinTheirGroups)
{
    struct Case {
        const char* what;
        std::function<void(Fixture&, Entries&)> change;
        std::map<QString, const char*> expected; // relative path -> "grouped" / "alone"
        quint32 notFound;
        quint32 changed;
        std::function<void(Fixture&)> beforeSave = {};
    };
    const std::map<QString, const char*> untouched{{"a/report.txt", "grouped"},     {"b/report copy.txt", "grouped"},
                                                  {"c/report.txt", "grouped"},     {"a/notes.md", "grouped"},
                                                  {"c/notes.md", "grouped"},       {"a/photo.raw", "grouped"},
                                                  {"b/photo copy.raw", "grouped"}};
    auto with = [&](std::initializer_list<std::pair<const QString, const char*>> changes,
                    std::initializer_list<QString> gone = {}) {
        std::map<QString, const char*> m = untouched;
        for (const QString& g : gone)
            m.erase(g);
        for (const auto& [k, v] : changes)
            m[k] = v;
        return m;
    };
    // A photo deleted since; ext4 gives its freed inode number to the next
    // new file of the folder, a 17-byte document (made here by naming the
    // document's inode in the photo's entry).
    auto inodeGivenToADocument = [](Fixture& t, Entries& e) {
        const QString doc = t.tree.file("loc/a/doc.txt", "a short document\n");
        ASSERT_TRUE(QFile::remove(t.at("a/photo.raw")));
        const struct stat st = statOf(doc);
        e[t.at("a/photo.raw")].insert("alias", aliasOf(t.at("a/photo.raw"), st.st_dev, st.st_ino));
    };
    auto stripFacts = [](Entries& e) {
        for (auto& [path, entry] : e)
            entry.remove("itemFacts");
    };
    const std::vector<Case> cases{
        {"untouched", [](Fixture&, Entries&) {}, untouched, 0, 0},
        {"a new file given the inode of a deleted photo is not the photo", inodeGivenToADocument,
         with({{"b/photo copy.raw", "alone"}}, {"a/photo.raw"}), 1, 0},
        {"in a file without facts, the file given that inode is shown in no group",
         [&](Fixture& t, Entries& e) {
             inodeGivenToADocument(t, e);
             stripFacts(e);
         },
         with({{"b/photo copy.raw", "alone"}, {"a/doc.txt", "alone"}}, {"a/photo.raw"}), 0, 1},
        {"renamed in its folder, it keeps its group",
         [](Fixture& t, Entries&) {
             ASSERT_TRUE(QFile::rename(t.at("c/notes.md"), t.at("c/notes, renamed.md")));
         },
         with({{"c/notes, renamed.md", "grouped"}}, {"c/notes.md"}), 0, 0},
        {"moved to another folder of the location, it keeps its group",
         [](Fixture& t, Entries&) {
             t.tree.folder("loc/b/deep/er");
             ASSERT_TRUE(QFile::rename(t.at("a/photo.raw"), t.at("b/deep/er/photo.raw")));
         },
         with({{"b/deep/er/photo.raw", "grouped"}}, {"a/photo.raw"}), 0, 0},
        {"edited since, it leaves the group; the two others stay one",
         [](Fixture& t, Entries&) {
             QFile f(t.at("b/report copy.txt"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("unique work added after the search\n");
         },
         with({{"b/report copy.txt", "alone"}}), 0, 1},
        {"rewritten in place with its size and time kept, it leaves the group",
         [](Fixture& t, Entries&) {
             const struct stat before = statOf(t.at("c/report.txt"));
             rewrite(t.at("c/report.txt"), "THE QUARTERLY REPORT\n");
             restoreTime(t.at("c/report.txt"), before);
         },
         with({{"c/report.txt", "alone"}}), 0, 1},
        {"replaced by another file of its name, size and time, it leaves the group",
         [](Fixture& t, Entries&) {
             const struct stat before = statOf(t.at("a/notes.md"));
             const QString other = t.tree.file("loc/other notes.md", "NOTES, NOTES, NOTES\n");
             restoreTime(other, before);
             ASSERT_TRUE(QFile::remove(t.at("a/notes.md")));
             ASSERT_TRUE(QFile::rename(other, t.at("a/notes.md")));
         },
         with({{"a/notes.md", "alone"}, {"c/notes.md", "alone"}}), 0, 1},
        {"in a file without facts, another file now at its path is shown in no group",
         [&](Fixture& t, Entries& e) {
             stripFacts(e);
             const QString other = t.tree.file("loc/other report.txt", "the quarterly report\n");
             ASSERT_TRUE(QFile::remove(t.at("c/report.txt")));
             ASSERT_TRUE(QFile::rename(other, t.at("c/report.txt")));
         },
         with({{"c/report.txt", "alone"}}), 0, 1},
        {"a file without facts whose pair no longer has its size: no group",
         [&](Fixture& t, Entries& e) {
             stripFacts(e);
             QFile f(t.at("c/notes.md"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("more notes\n");
         },
         with({{"a/notes.md", "alone"}, {"c/notes.md", "alone"}}), 0, 0},
        {"edited between the search and the save, it leaves the group",
         [](Fixture&, Entries&) {}, with({{"a/notes.md", "alone"}, {"c/notes.md", "alone"}}), 0, 1,
         [](Fixture& t) {
             QFile f(t.at("a/notes.md"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("and more\n");
         }},
        {"rewritten between the search and the save with its size kept, it leaves the group",
         [](Fixture&, Entries&) {}, with({{"c/report.txt", "alone"}}), 0, 1,
         [](Fixture& t) {
             const struct stat before = statOf(t.at("c/report.txt"));
             rewrite(t.at("c/report.txt"), "THE QUARTERLY REPORT\n");
             struct stat later = before;
             later.st_mtim.tv_sec += 5;
             restoreTime(t.at("c/report.txt"), later);
         }},
        {"facts of the wrong shape: shown, in no group",
         [](Fixture& t, Entries& e) { e[t.at("a/report.txt")].insert("itemFacts", "big"); },
         with({{"a/report.txt", "alone"}}), 0, 1},
        {"a group whose files were of several sizes when saved (by name) stays one",
         [](Fixture& t, Entries& e) {
             e[t.at("a/notes.md")].insert("groupCount", e[t.at("a/photo.raw")].value("groupCount"));
         },
         with({{"c/notes.md", "alone"}}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture t;
        const QVariantMap root = t.savedRoot(c.beforeSave);
        Entries entries = entriesOf(root);
        ASSERT_EQ(entries.size(), 7u);
        c.change(t, entries);
        const QString loc = t.loc;
        const Reopened back = reopen(t.write(root, entries));
        ASSERT_TRUE(back.outcome.ok) << back.outcome.error.toStdString();
        std::map<quint32, int> sizes;
        for (const auto& [path, group] : back.groups)
            if (group != 0)
                ++sizes[group];
        std::map<std::string, std::string> got, expected;
        for (const auto& [path, group] : back.groups)
            got[path.mid(loc.size() + 1).toStdString()] = group != 0 && sizes[group] >= 2 ? "grouped" : "alone";
        for (const auto& [k, v] : c.expected)
            expected[k.toStdString()] = v;
        EXPECT_EQ(got, expected);
        EXPECT_EQ(back.outcome.notFound, c.notFound);
        EXPECT_EQ(back.outcome.changed, c.changed);
    }
}

// A moved item looked for under "/" is named by a clean path, whether it is
// met in the folder that held it or in the walk of the location.
TEST_F(SavedResultFactsTest, AnItemFoundAgainUnderTheRootHasACleanPath)
{
    const struct stat etc = statOf("/etc");
    const QString probe = tree.at("probe.ztli");
    QVariantMap root{{"windowSettings", QVariantMap{{"windowName", "Root"},
                                                    {"searchedLocations", QVariantList{QVariantMap{{"path", "/"}}}}}}};
    QVariantMap entry;
    for (const QString& savedAt : {QString("/ferrow gone since"), QString("/ferrow gone since/etc")}) {
        SCOPED_TRACE(savedAt.toStdString());
        entry.insert("alias", aliasOf(savedAt, etc.st_dev, etc.st_ino));
        root.insert("foundItems", QVariantList{entry});
        ASSERT_TRUE(plist::writeFile(probe, root));
        const Reopened back = reopen(probe);
        ASSERT_TRUE(back.outcome.ok) << back.outcome.error.toStdString();
        ASSERT_EQ(back.groups.size(), 1u);
        EXPECT_EQ(back.groups.begin()->first, "/etc");
    }
}

// The size of a folder item is read once however often the file names it,
// and the walk stays on the folder's volume.
TEST_F(SavedResultFactsTest, AFolderNamedManyTimesIsWalkedOnceAndOnItsOwnVolume)
{
    const QString big = tree.folder("big");
    for (int i = 0; i < 4; ++i)
        tree.file(QString("big/d%1/f").arg(i), "f");
    const QString mnt = tree.folder("big/mnt");
    Tmpfs volume(mnt);
    if (volume.ok())
        for (int i = 0; i < 6; ++i)
            tree.file(QString("big/mnt/inside%1").arg(i), "x");
    FolderOpens opens;
    ASSERT_TRUE(opens.watch(tree.at("big/d0")));
    if (volume.ok())
        ASSERT_TRUE(opens.watch(mnt));
    QVariantList entries;
    const QByteArray alias = FileRef::fromPath(big).toAliasData();
    for (int i = 0; i < 50; ++i)
        entries << QVariantMap{{"alias", alias}, {"groupCount", 0}};
    const QString file = tree.at("folder.ztli");
    ASSERT_TRUE(plist::writeFile(file, QVariantMap{{"foundItems", entries},
                                                   {"windowSettings", QVariantMap{{"windowName", "F"}}}}));
    opens.take();
    const Reopened back = reopen(file);
    ASSERT_TRUE(back.outcome.ok) << back.outcome.error.toStdString();
    ASSERT_EQ(back.outcome.list->size(), 1u);
    const std::map<QString, int> seen = opens.take();
    EXPECT_EQ(seen.at(tree.at("big/d0")), 1) << "the folder is walked once per entry";
    // d0..d3 with a file each, and the mount point as one item.
    EXPECT_EQ(back.outcome.list->front()->item.itemCount(), 9);
    if (!volume.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here: the volume's bound is not checked";
    EXPECT_EQ(seen.at(mnt), 0) << "the walk entered another volume";
}

// The lookup of a moved item walks only the searched locations on its own
// volume, and stops as soon as it has found it.
TEST_F(SavedResultFactsTest, TheMovedItemLookupStaysOnTheItemsVolume)
{
    const QString disk = tree.folder("disk");
    const QString other = tree.folder("other");
    Tmpfs volume(other);
    if (!volume.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString inside = tree.folder("other/inside");
    tree.file("other/inside/x", "x");
    const QString moved = tree.file("disk/moved.txt", "moved");
    const struct stat st = statOf(moved);
    FolderOpens opens;
    ASSERT_TRUE(opens.watch(other));
    ASSERT_TRUE(opens.watch(inside));
    const QVariantMap entry{{"alias", aliasOf(disk + "/gone/moved.txt", st.st_dev, st.st_ino)}};
    const QString file = tree.at("moved.ztli");
    ASSERT_TRUE(plist::writeFile(
        file, QVariantMap{{"foundItems", QVariantList{entry}},
                          {"windowSettings",
                           QVariantMap{{"searchedLocations",
                                        QVariantList{QVariantMap{{"path", other}}, QVariantMap{{"path", disk}}}}}}}));
    opens.take();
    const Reopened back = reopen(file);
    ASSERT_TRUE(back.outcome.ok) << back.outcome.error.toStdString();
    ASSERT_EQ(back.groups.size(), 1u);
    EXPECT_EQ(back.groups.begin()->first, moved);
    const std::map<QString, int> seen = opens.take();
    EXPECT_EQ(seen.at(other), 0) << "a location on another volume was walked";
    EXPECT_EQ(seen.at(inside), 0) << "a location on another volume was walked";
}

// A stop pressed while a folder item is walked, or while a moved item is
// looked for, ends the reading there.
TEST_F(SavedResultFactsTest, AStopEndsTheWalksOfTheReading)
{
    for (int i = 0; i < 30; ++i)
        tree.file(QString("big/d%1/f").arg(i), "f");
    FolderOpens opens;
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(opens.watch(tree.at(QString("big/d%1").arg(i))));
    const QString folderFile = tree.at("folder.ztli");
    ASSERT_TRUE(plist::writeFile(
        folderFile, QVariantMap{{"foundItems", QVariantList{QVariantMap{
                                                   {"alias", FileRef::fromPath(tree.at("big")).toAliasData()}}}}}));
    // The lookup: one item gone from a location of 30 folders.
    const struct stat st = statOf(tree.file("z/moved.txt", "m"));
    const QString movedFile = tree.at("moved.ztli");
    ASSERT_TRUE(plist::writeFile(
        movedFile,
        QVariantMap{{"foundItems", QVariantList{QVariantMap{
                                       {"alias", aliasOf(tree.at("big/gone/moved.txt"), st.st_dev, st.st_ino + 100000)}}}},
                    {"windowSettings",
                     QVariantMap{{"searchedLocations", QVariantList{QVariantMap{{"path", tree.at("big")}}}}}}}));
    for (const QString& file : {folderFile, movedFile}) {
        SCOPED_TRACE(file.toStdString());
        // Stop is pressed once the folder of the item is being read: the
        // first folder below it opened.
        opens.take();
        int entered = 0;
        auto count = [&] {
            for (const auto& [name, n] : opens.take())
                entered += n;
        };
        const Reopened back = reopen(file, [&] {
            count();
            return entered > 0;
        });
        count();
        EXPECT_FALSE(back.outcome.ok);
        EXPECT_EQ(entered, 1) << "folders were walked after the stop, or the stop was never asked";
    }
}
