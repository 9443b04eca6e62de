// Items that cannot be compared by content (a file the user cannot read, a
// named pipe, a socket, a file that changed after it was listed) are left
// out of the comparison, named with their reason, and never make a true
// duplicate drop out.
#include "FilterSupport.h"
#include "WholeSearch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::whole;

namespace {

// Makes the whole process act as "nobody" for the life of the object (the
// search threads included), so that permissions apply when the tests run
// as root.
class AsNobody {
public:
    AsNobody() { ok_ = ::geteuid() != 0 || (::setegid(65534) == 0 && ::seteuid(65534) == 0); }
    ~AsNobody()
    {
        if (::geteuid() != ::getuid()) {
            [[maybe_unused]] int rc = ::seteuid(::getuid());
            rc = ::setegid(::getgid());
        }
    }
    bool ok() const { return ok_; }
    bool isOtherUser() const { return ::geteuid() == 65534; }

private:
    bool ok_;
};

bool makeSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr {};
    if (std::size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool listsSkipped(const Outcome& o, const QString& path, const QString& reasonPart)
{
    const QVariantList listed = o.result.value(searchkeys::kSkippedItems).toList();
    const bool inResult = std::any_of(listed.begin(), listed.end(), [&](const QVariant& v) {
        const QVariantMap m = v.toMap();
        return m.value(searchkeys::kPath).toString() == path
            && m.value(searchkeys::kReason).toString().contains(reasonPart);
    });
    const bool inController = std::any_of(o.skipped.begin(), o.skipped.end(), [&](const auto& s) {
        return s.path == path && s.reason.contains(reasonPart);
    });
    return inResult && inController;
}

TEST(SearchSkippedItems, AnUnreadableFileOfTheSameSizeNeverHidesACopiedPair)
{
    // The third file has the copies' size (and, in one case, even their
    // content), but belongs to another user who keeps it to himself; it
    // sorts before, between or after them.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"a.txt", "zzzzzzzzzz"}, {"bb.txt", "abcdefghij"}, {"m.txt", "zzzzzzzzzz"}, {"z.txt", "abcdefghij"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempTree tree(TempTree::OpenToOthers);
        if (!tree.isOpenToOthers())
            GTEST_SKIP() << "no temporary folder that another user can traverse";
        tree.file("loc/b.txt", "abcdefghij");
        tree.file("loc/c.txt", "abcdefghij");
        const QString locked = tree.file(QStringLiteral("loc/") + k.name, k.bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0600), 0);
        for (const char* open : {"", "/loc"})
            ::chmod(QFile::encodeName(tree.path() + open).constData(), 0755);
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(QFile::encodeName(locked).constData(), 0, 0), 0);
        for (int run = 0; run < 20; ++run) {
            Outcome o;
            {
                AsNobody nobody;
                if (!nobody.ok())
                    GTEST_SKIP() << "cannot act as another user here";
                if (::faccessat(AT_FDCWD, QFile::encodeName(locked).constData(), R_OK, AT_EACCESS) == 0)
                    GTEST_SKIP() << "this user can read every file";
                o = runSearch({tree.at("loc")}, sameContent(), tree.at("loc"));
            }
            ASSERT_TRUE(o.finished);
            ASSERT_EQ(text(o.groups), text({{"b.txt", "c.txt"}})) << "run " << run;
            EXPECT_TRUE(listsSkipped(o, locked, QStringLiteral("cannot be read"))) << "run " << run;
            EXPECT_EQ(o.skipped.size(), 1) << "run " << run;
        }
    }
}

// Whether the searching user may read a file is told by the owner, group or
// other bits that apply to him, never by the others: a third copy that the
// bits of his class keep from him is left out, one they let him read is
// grouped with its copies.
TEST(SearchSkippedItems, TheModeBitsOfTheSearchersClassDecideWhetherACopyIsRead)
{
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool readable;
    } cases[] = {
        {"own-others-only", 65534, 0, 0044, false},   // his own file, owner bits deny
        {"own-owner-only", 65534, 0, 0400, true},
        {"group-others-only", 0, 65534, 0604, false}, // his group's, group bits deny
        {"group-group-only", 0, 65534, 0040, true},
        {"others", 0, 0, 0004, true},
        {"nobodys", 0, 0, 0660, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (::geteuid() != 0)
            GTEST_SKIP() << "files of other owners are made as root";
        TempTree tree(TempTree::OpenToOthers);
        if (!tree.isOpenToOthers())
            GTEST_SKIP() << "no temporary folder that another user can traverse";
        tree.file("loc/b.txt", "abcdefghij");
        tree.file("loc/c.txt", "abcdefghij");
        const QString third = tree.file(QStringLiteral("loc/m-") + k.name, "abcdefghij");
        for (const char* open : {"", "/loc"})
            ::chmod(QFile::encodeName(tree.path() + open).constData(), 0755);
        ASSERT_EQ(::chown(QFile::encodeName(third).constData(), k.owner, k.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(third).constData(), k.mode), 0);
        Outcome o;
        {
            AsNobody nobody;
            if (!nobody.ok() || !nobody.isOtherUser())
                GTEST_SKIP() << "cannot act as another user here";
            ASSERT_EQ(::faccessat(AT_FDCWD, QFile::encodeName(third).constData(), R_OK, AT_EACCESS) == 0, k.readable);
            o = runSearch({tree.at("loc")}, sameContent(), tree.at("loc"));
        }
        ASSERT_TRUE(o.finished);
        if (k.readable) {
            EXPECT_EQ(text(o.groups), text({{"b.txt", "c.txt", QStringLiteral("m-") + k.name}}));
            EXPECT_TRUE(o.skipped.empty());
        } else {
            EXPECT_EQ(text(o.groups), text({{"b.txt", "c.txt"}}));
            EXPECT_TRUE(listsSkipped(o, third, QStringLiteral("cannot be read: ")));
            EXPECT_EQ(o.skipped.size(), 1);
        }
    }
}

TEST(SearchSkippedItems, ASpecialFileNeverHidesTwoEmptyFiles)
{
    // A named pipe or a socket has the size of an empty file.
    enum Kind { Fifo, Socket };
    const struct {
        Kind kind;
        const char* name;
    } cases[] = {{Fifo, "a.fifo"}, {Fifo, "bb"}, {Fifo, "z.fifo"}, {Socket, "a.sock"}, {Socket, "z.sock"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempTree tree;
        tree.file("loc/b.txt", "");
        tree.file("loc/c.txt", "");
        const QString special = tree.at(QStringLiteral("loc/") + k.name);
        if (k.kind == Fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(special).constData(), 0644), 0);
        else if (!makeSocket(special))
            GTEST_SKIP() << "no socket can be made in the temporary folder";
        for (int run = 0; run < 20; ++run) {
            const Outcome o = runSearch({tree.at("loc")}, sameContent(), tree.at("loc"));
            ASSERT_TRUE(o.finished);
            ASSERT_EQ(text(o.groups), text({{"b.txt", "c.txt"}})) << "run " << run;
            EXPECT_TRUE(listsSkipped(o, special, QStringLiteral("not a regular file"))) << "run " << run;
            EXPECT_EQ(o.skipped.size(), 1) << "run " << run;
        }
    }
}

// ---- A file rewritten after the walk --------------------------------------

class ChangedFileTest : public ::testing::Test {
protected:
    // The item the walk makes of path.
    SearchItemInfo walked(QBZTSearchController& c, const QString& path)
    {
        SearchCatalogEntry e;
        EXPECT_EQ(SearchFolderListing::describe(path, e), kNoErr);
        SearchItemInfo item;
        item.ref = e.ref;
        EXPECT_TRUE(c.setCurrVariables(&item, e, -1));
        item.setOriginalName(e.name);
        return item;
    }

    std::unique_ptr<QBZTSearchController> make()
    {
        return test::filter::controllerWith(&window, &progress, sameContent());
    }

    // The groups of the result list, by name, after the end of the search.
    static QList<QStringList> groupsAtTheEnd(QBZTSearchController& c)
    {
        test::filter::finish(c);
        c.withdrawChangedResults();
        QMap<quint32, QStringList> byGroup;
        for (const test::filter::Result& r : test::filter::results(c))
            byGroup[r.group] << r.name;
        QList<QStringList> out;
        for (QStringList g : byGroup) {
            g.sort();
            out << g;
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static void rewrite(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QObject window;
    test::records::ProgressStandIn progress;
    TempTree tree;
};

TEST_F(ChangedFileTest, AFileRewrittenAfterTheWalkIsNeverGroupedByItsOldSize)
{
    // Two empty files and a third, empty when the walk listed it, that is
    // then written; the three meet in every order.
    const QString w = tree.file("w", "");
    tree.file("e1", "");
    tree.file("e2", "");
    const char* orders[][3] = {{"w", "e1", "e2"}, {"e1", "w", "e2"}, {"e1", "e2", "w"},
                               {"w", "e2", "e1"}, {"e2", "w", "e1"}, {"e2", "e1", "w"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order[0]) + order[1] + order[2]);
        rewrite(w, "");
        auto c = make();
        std::vector<SearchItemInfo> items;
        for (const char* n : order)
            items.push_back(walked(*c, tree.at(n)));
        rewrite(w, QByteArray(262144, 'w'));
        for (SearchItemInfo& item : items)
            ASSERT_TRUE(test::filter::offer(*c, std::move(item)));
        EXPECT_EQ(text(groupsAtTheEnd(*c)), text({{"e1", "e2"}}));
        const auto skipped = c->skippedItems();
        ASSERT_EQ(skipped.size(), 1);
        EXPECT_EQ(skipped.first().path.toStdString(), w.toStdString());
        EXPECT_EQ(skipped.first().reason.toStdString(), "changed since it was listed");
    }
}

TEST_F(ChangedFileTest, AFileRewrittenAfterItWasGroupedLeavesItsGroup)
{
    // w and e1 are compared and grouped while w is still empty; then w is
    // written. With e2 to come the group goes on without w; without it the
    // group is no group any more.
    const QString w = tree.file("w", "");
    tree.file("e1", "");
    tree.file("e2", "");
    for (bool third : {true, false}) {
        SCOPED_TRACE(third ? "with e2" : "without e2");
        rewrite(w, "");
        auto c = make();
        ASSERT_TRUE(test::filter::offer(*c, walked(*c, w)));
        ASSERT_TRUE(test::filter::offer(*c, walked(*c, tree.at("e1"))));
        SearchItemInfo e2 = walked(*c, tree.at("e2"));
        c->secondTestProcess();
        ASSERT_EQ(test::filter::results(*c).size(), 1u);   // e1 joined w's group
        rewrite(w, "now with something in it");
        if (third)
            ASSERT_TRUE(test::filter::offer(*c, std::move(e2)));
        const QList<QStringList> expected = third ? QList<QStringList>{{"e1", "e2"}} : QList<QStringList>{};
        EXPECT_EQ(text(groupsAtTheEnd(*c)), text(expected));
        const auto skipped = c->skippedItems();
        ASSERT_EQ(skipped.size(), 1);
        EXPECT_EQ(skipped.first().path.toStdString(), w.toStdString());
        if (third) {
            ASSERT_TRUE(c->cStyleArray);
            for (const auto& n : *c->cStyleArray)
                EXPECT_EQ(n->itemsInGroup ? n->itemsInGroup->load() : 0u, 2u);
        }
        EXPECT_EQ(c->itemsFoundCount, third ? 2u : 0u);
    }
}

TEST_F(ChangedFileTest, EveryFileRewrittenAfterItsSumsWereTakenIsNamedOnceBySameAndByUniqueSearches)
{
    // w and e1 agree, and their sums are taken when they meet; then w is
    // written, keeping its length. e2, met later, agrees with the sums w had.
    // A duplicate search leaves w for its last look (the group goes on as e1
    // and e2); a search for unique files has no such look and names w when e2
    // meets it.
    const QByteArray same(3000, 's');
    const QString w = tree.file("w", same);
    tree.file("e1", same);
    tree.file("e2", same);
    for (bool unique : {false, true}) {
        SCOPED_TRACE(unique ? "unique" : "same");
        rewrite(w, same);
        QVariantMap criteria = sameContent();
        if (unique)
            criteria[QStringLiteral("sizeStruct")] = QVariantMap{{"isUnique", true}, {"isSameData", true}};
        auto c = test::filter::controllerWith(&window, &progress, criteria);
        ASSERT_EQ(c->isUniqueSearch, unique);
        ASSERT_TRUE(test::filter::offer(*c, walked(*c, w)));
        ASSERT_TRUE(test::filter::offer(*c, walked(*c, tree.at("e1"))));
        SearchItemInfo e2 = walked(*c, tree.at("e2"));
        c->secondTestProcess();
        rewrite(w, QByteArray(3000, 'x'));
        ASSERT_TRUE(test::filter::offer(*c, std::move(e2)));
        test::filter::finish(*c);
        c->withdrawChangedResults();
        const auto skipped = c->skippedItems();
        ASSERT_EQ(skipped.size(), 1);
        EXPECT_EQ(skipped.first().path.toStdString(), w.toStdString());
        EXPECT_EQ(skipped.first().reason.toStdString(), "changed since it was listed");
        QStringList left;
        for (const test::filter::Result& r : test::filter::results(*c))
            left << r.name;
        left.sort();
        // The search for unique files lists none of the three: the two
        // copies have each other, and w changed.
        EXPECT_EQ(left.join(u','), unique ? QString() : QStringLiteral("e1,e2"));
    }
}

TEST_F(ChangedFileTest, AChangedNodeStillLeadsTwinsToEachOther)
{
    // Three blocks each. x and y differ in the second block, so comparing
    // them reads two blocks of x; then x is rewritten. y's twin, met later,
    // still finds y past x; a file equal to x's old content goes past x one
    // way, and its own twin follows it there.
    const QByteArray first(4096, 'a'), second(4096, 'b'), other(4096, 'c'), third(4096, 'd');
    const QString x = tree.file("x", first + second + third);
    tree.file("y", first + other + third);
    tree.file("y twin", first + other + third);
    tree.file("old x", first + second + third);
    tree.file("old x twin", first + second + third);
    auto c = make();
    ASSERT_TRUE(test::filter::offer(*c, walked(*c, x)));
    ASSERT_TRUE(test::filter::offer(*c, walked(*c, tree.at("y"))));
    std::vector<SearchItemInfo> later;
    for (const char* n : {"y twin", "old x", "old x twin"})
        later.push_back(walked(*c, tree.at(n)));
    c->secondTestProcess();
    ASSERT_TRUE(c->comparisonTree() && c->comparisonTree()->crcCache);
    rewrite(x, first + third);
    for (SearchItemInfo& item : later)
        ASSERT_TRUE(test::filter::offer(*c, std::move(item)));
    EXPECT_EQ(text(groupsAtTheEnd(*c)), text({{"old x", "old x twin"}, {"y", "y twin"}}));
    ASSERT_EQ(c->skippedItems().size(), 1);
    EXPECT_EQ(c->skippedItems().first().path.toStdString(), x.toStdString());
}

} // namespace

// ---- Only regular files are members ----------------------------------------

TEST(SearchSkippedItems, SpecialFilesAreNeverMembersOfAnyGroup)
{
    // Named pipes, sockets and device nodes all have the size (and often the
    // name) of an empty file; none of them is a file that can be kept or
    // removed as a copy.
    const QVariantMap sameSize{{"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
    const QVariantMap sameName{{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}};
    const struct {
        const char* what;
        QVariantMap criteria;
        QList<QStringList> groups;
    } searches[] = {
        {"same size", sameSize, {{"a/empty.txt", "b/empty.txt"}}},
        {"same name", sameName, {{"a/empty.txt", "b/empty.txt"}}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.what);
        TempTree tree;
        tree.file("loc/a/empty.txt", "");
        tree.file("loc/b/empty.txt", "");
        QStringList specials;
        const QString fifo = tree.at("loc/c/empty.txt");
        QDir().mkpath(tree.at("loc/c"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        specials << fifo;
        QDir().mkpath(tree.at("loc/d"));
        if (makeSocket(tree.at("loc/d/empty.txt")))
            specials << tree.at("loc/d/empty.txt");
        QDir().mkpath(tree.at("loc/e"));
        // A device node can be made only by the superuser.
        if (::mknod(QFile::encodeName(tree.at("loc/e/empty.txt")).constData(), S_IFCHR | 0644, makedev(1, 3)) == 0)
            specials << tree.at("loc/e/empty.txt");
        const Outcome o = runSearch({tree.at("loc")}, s.criteria, tree.at("loc"));
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(text(o.groups), text(s.groups));
        for (const QString& special : specials)
            EXPECT_TRUE(listsSkipped(o, special, QStringLiteral("not a regular file"))) << special.toStdString();
    }
}

TEST(SearchSkippedItems, ASearchByTagsOrPixelsEndsOverNamedPipesNamedLikeSongsAndPictures)
{
    // Each search reads the items' tags or pixels; a pipe called *.mp3 or
    // *.jpg must neither be waited on nor found.
    const struct {
        const char* what;
        QVariantMap criteria;
    } searches[] = {
        {"same duration", {{"isDuration", true}, {"durationStruct", QVariantMap{{"isSame", true}, {"tolerance", 2}}}}},
        {"same pixel width",
         {{"isPixelsSize", true}, {"pixelsSizeStruct", QVariantMap{{"isSame", true}, {"isSameWidth", true}}}}},
        {"taken before a date",
         {{"isDateTaken", true}, {"dateTakenStruct", QVariantMap{{"whichItem", 5}, {"date", "1/1/2030"}}}}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.what);
        TempTree tree;
        tree.file("loc/real.mp3", "not really a song");
        QStringList pipes;
        for (const char* name : {"loc/song.mp3", "loc/song.m4a", "loc/photo.jpg"}) {
            pipes << tree.at(name);
            ASSERT_EQ(::mkfifo(QFile::encodeName(pipes.last()).constData(), 0644), 0);
        }
        Outcome o;
        EXPECT_TRUE(returnsWithoutAWriter(pipes, [&] {
            o = runSearch({tree.at("loc")}, s.criteria, tree.at("loc"));
        }));
        EXPECT_TRUE(o.finished);
        for (const QString& pipe : pipes) {
            EXPECT_FALSE(o.found.contains(QDir(tree.at("loc")).relativeFilePath(pipe))) << pipe.toStdString();
            EXPECT_TRUE(listsSkipped(o, pipe, QStringLiteral("named pipe"))) << pipe.toStdString();
        }
    }
}
