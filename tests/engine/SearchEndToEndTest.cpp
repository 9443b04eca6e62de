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
