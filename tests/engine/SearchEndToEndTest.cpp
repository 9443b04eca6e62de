// Whole searches through every stage: criteria, walk, first-pass filter,
// comparison trees, content comparison, result dictionary.
#include "SearchStandIns.h"
#include "WholeSearch.h"
#include "TestSupport.h"

#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <unistd.h>

#include <limits>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

class SearchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three copies of one text, two of another, and traps: the same size
        // with other bytes, the same name with other content, an empty file.
        tree.file("loc/a/report.txt", "the quarterly report\n");
        tree.file("loc/b/report copy.txt", "the quarterly report\n");
        tree.file("loc/c/deep/report.txt", "the quarterly report\n");
        tree.file("loc/a/notes.md", "notes, notes\n");
        tree.file("loc/c/notes.md", "notes, notes\n");
        tree.file("loc/b/trap.txt", "the quarterly rep0rt\n");   // same size as report.txt
        tree.file("loc/b/notes.md", "something else entirely\n"); // same name as notes.md
        tree.file("loc/empty.txt", "");
    }

    // Runs the search with the real walk; answers the result dictionary.
    QVariantMap run(const QVariantMap& criteria)
    {
        const test::whole::Outcome o = test::whole::runSearch({tree.at("loc")}, criteria, tree.path());
        EXPECT_TRUE(o.finished);
        items = o.items;
        return o.result;
    }

    // Relative paths of the found items, by group number.
    QMap<quint32, QStringList> groups() const
    {
        QMap<quint32, QStringList> out;
        for (const FoundItemStandIn& f : items)
            out[f.groupNumber] << QDir(tree.path()).relativeFilePath(f.path);
        for (QStringList& g : out)
            g.sort();
        return out;
    }

    test::TempTree tree;
    std::vector<FoundItemStandIn> items;
};

using test::whole::sameContent;

} // namespace

TEST_F(SearchEndToEnd, SameContentGroupsTheCopiesAndLeavesTheTraps)
{
    const QVariantMap r = run(sameContent());
    EXPECT_FALSE(r.value(kWasStopped).toBool());
    EXPECT_TRUE(r.value(kIsSameSearch).toBool());
    const auto g = groups();
    ASSERT_EQ(g.size(), 2);
    QList<QStringList> found = g.values();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found[0], (QStringList{"loc/a/notes.md", "loc/c/notes.md"}));
    EXPECT_EQ(found[1], (QStringList{"loc/a/report.txt", "loc/b/report copy.txt", "loc/c/deep/report.txt"}));
    // Each member shares its group's counter, which counts the members.
    for (const FoundItemStandIn& f : items) {
        ASSERT_TRUE(f.counter);
        EXPECT_EQ(f.counter->load(), quint32(g.value(f.groupNumber).size()));
    }
    EXPECT_EQ(r.value(kGroupCount).toUInt(), 2u);
    EXPECT_EQ(r.value(kResultCount).toInt(), 5);
}

TEST_F(SearchEndToEnd, SameNameAndUniqueName)
{
    run({{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}});
    QList<QStringList> same = groups().values();
    std::sort(same.begin(), same.end());
    ASSERT_EQ(same.size(), 2);
    EXPECT_EQ(same[0], (QStringList{"loc/a/notes.md", "loc/b/notes.md", "loc/c/notes.md"}));
    EXPECT_EQ(same[1], (QStringList{"loc/a/report.txt", "loc/c/deep/report.txt"}));

    // Unique names: the items no other item shares a name with (files only,
    // as the folders a, b, c, deep have names of their own too).
    run({{"isName", true}, {"nameStruct", QVariantMap{{"isUnique", true}}},
         {"isKind", true}, {"kindStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 3}}}});
    QStringList unique;
    for (const FoundItemStandIn& f : items)
        unique << QDir(tree.path()).relativeFilePath(f.path);
    unique.sort();
    EXPECT_EQ(unique, (QStringList{"loc/b/report copy.txt", "loc/b/trap.txt", "loc/empty.txt"}));
}

TEST_F(SearchEndToEnd, TwoRunsGiveTheSameResultInTheSameOrder)
{
    run(sameContent());
    QStringList first;
    for (const FoundItemStandIn& f : items)
        first << QStringLiteral("%1:%2").arg(f.groupNumber).arg(f.path);
    run(sameContent());
    QStringList second;
    for (const FoundItemStandIn& f : items)
        second << QStringLiteral("%1:%2").arg(f.groupNumber).arg(f.path);
    EXPECT_EQ(first, second);
}

TEST_F(SearchEndToEnd, ASymbolicLinkIsNeverADuplicateOfItsTarget)
{
    // Links of the same length as the text they point to.
    const QString target = tree.at("loc/a/report.txt");
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), tree.at("loc/link1").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), tree.at("loc/link2").toLocal8Bit().constData()), 0);
    run(sameContent());
    for (const FoundItemStandIn& f : items)
        EXPECT_FALSE(QFileInfo(f.path).isSymLink()) << f.path.toStdString();
}

TEST(SearchReadAhead, TheWalkReadsPartnersOfLargeFilesAheadWithTheSameResult)
{
    // Large files (for this test, 8 KiB and more): copies, same-size traps
    // that differ in their first and in their last block, a size met once.
    test::TempTree tree;
    auto bytes = [](int size, char seed) {
        QByteArray b(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            b[i] = char(seed + i * 7 + i / 4096);
        return b;
    };
    const QByteArray two = bytes(40000, 1), three = bytes(50000, 2), lone = bytes(60000, 3);
    QByteArray firstTrap = bytes(30000, 4), lastTrap = bytes(20000, 5);
    tree.file("loc/a/two", two);
    tree.file("loc/b/two", two);
    tree.file("loc/a/three", three);
    tree.file("loc/b/three", three);
    tree.file("loc/c/three", three);
    tree.file("loc/a/first", firstTrap);
    firstTrap[5] = char(firstTrap[5] ^ 1);
    tree.file("loc/b/first", firstTrap);
    tree.file("loc/a/last", lastTrap);
    lastTrap[19999] = char(lastTrap[19999] ^ 1);
    tree.file("loc/b/last", lastTrap);
    tree.file("loc/c/lone", lone);

    struct Run {
        QStringList found;   // group number and path, in the order posted
        QList<QStringList> groups;
        quint64 readAhead = 0, readByTheSearch = 0;
    };
    auto search = [&](quint64 minimum) {
        Run run;
        const test::whole::Outcome o = test::whole::runSearch(
            {tree.at("loc")}, test::whole::sameContent(), tree.path(), [&](QBZTSearchController& c) {
                c.sizePartners().setMinimumSize(minimum);
                run.readAhead = c.sizePartners().bytesRead();
                run.readByTheSearch = c.contentChecker().bytesRead();
            });
        EXPECT_TRUE(o.finished);
        for (const FoundItemStandIn& f : o.items)
            run.found << QStringLiteral("%1:%2").arg(f.groupNumber).arg(QDir(tree.path()).relativeFilePath(f.path));
        run.groups = o.groups;
        return run;
    };
    const Run off = search(std::numeric_limits<quint64>::max());
    const Run on = search(8192);

    EXPECT_EQ(off.groups, (QList<QStringList>{{"loc/a/three", "loc/b/three", "loc/c/three"}, {"loc/a/two", "loc/b/two"}}));
    EXPECT_EQ(on.found, off.found);
    EXPECT_EQ(off.readAhead, 0u);
    // Ahead: block 0 of each size's first file and of each partner, and the
    // partners that agree there read whole (the copy of two, those of three,
    // the last-block trap; a partner of three walked at the same moment as
    // the other may take its block 0 alone). The trap that differs in block 0
    // is not read further. The search reads the first file of each size.
    const quint64 mostAhead = 4 * 4096 + 4096 + 40000 + 2 * 50000 + 20000;
    EXPECT_LE(on.readAhead, mostAhead);
    EXPECT_GE(on.readAhead, mostAhead - 50000 + 4096);
    EXPECT_GE(on.readByTheSearch, quint64(40000 + 50000 + 20000));
    EXPECT_LT(on.readByTheSearch, off.readByTheSearch);
}
