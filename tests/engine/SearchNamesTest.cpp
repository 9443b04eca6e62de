// Searches over trees with hard names: names that are not UTF-8, paths longer
// than the system takes in one call, folders the user may not enter.
#include "FileNameFixtures.h"
#include "SearchStandIns.h"
#include "WholeSearch.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include <sys/stat.h>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

class SearchNames : public ::testing::Test {
protected:
    void TearDown() override { test::removeDeepContents(tree.path()); }

    // A same-content search of loc with the real walk; answers the groups as
    // sorted lists of raw paths relative to the tree.
    QList<QList<QByteArray>> sameContentGroups()
    {
        const test::whole::Outcome o = test::whole::runSearch({tree.at("loc")}, test::whole::sameContent(), tree.path());
        EXPECT_TRUE(o.finished);
        unwalked = o.unwalked;
        const QByteArray root = QFile::encodeName(tree.path()) + '/';
        QMap<quint32, QList<QByteArray>> byGroup;
        for (const FoundItemStandIn& f : o.items) {
            QByteArray p = encodePath(f.path);
            if (p.startsWith(root))
                p = p.mid(root.size());
            byGroup[f.groupNumber] << p;
        }
        QList<QList<QByteArray>> out;
        for (QList<QByteArray>& g : byGroup) {
            std::sort(g.begin(), g.end());
            out << g;
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Open to others: one test searches it as another user.
    test::TempTree tree{test::TempTree::OpenToOthers};
    QList<QBZTSearchController::UnwalkedItem> unwalked;
};

} // namespace

TEST_F(SearchNames, AFileNamedInLatin1IsGroupedWithItsCopyByItsRealName)
{
    const QString loc = tree.folder("loc");
    ASSERT_TRUE(test::writeRawNamed(loc, "caf\xe9.txt", "same bytes"));
    tree.file("loc/copy.txt", "same bytes");
    // Same size, other bytes, named as a lossy reading would name the first.
    ASSERT_TRUE(test::writeRawNamed(loc, "caf\xef\xbf\xbd.txt", "different!"));
    const auto groups = sameContentGroups();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first(), (QList<QByteArray>{"loc/caf\xe9.txt", "loc/copy.txt"}));
    EXPECT_TRUE(unwalked.isEmpty());
}

TEST_F(SearchNames, AFileAtAPathOfSixThousandBytesIsGroupedWithItsCopy)
{
    tree.file("loc/top.txt", "deep copy");
    const QByteArray deep =
        test::makeDeepFile(QFile::encodeName(tree.at("loc")), 6000, "deep.txt", "deep copy");
    ASSERT_FALSE(deep.isEmpty());
    ASSERT_GE(deep.size(), 6000);
    const auto groups = sameContentGroups();
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups.first().size(), 2);
    EXPECT_EQ(QFile::encodeName(tree.path()) + '/' + groups.first().at(0), deep);
    EXPECT_EQ(groups.first().at(1), QByteArray("loc/top.txt"));
    EXPECT_TRUE(unwalked.isEmpty());
}

TEST_F(SearchNames, AFolderThatCannotBeEnteredIsReportedAndTheRestIsSearched)
{
    if (!tree.isOpenToOthers())
        GTEST_SKIP() << "no temporary folder that another user can traverse";
    tree.file("loc/a.txt", "pair");
    tree.file("loc/b.txt", "pair");
    tree.file("loc/closed/c.txt", "pair");
    const QString closed = tree.at("loc/closed");
    ::chmod(QFile::encodeName(closed).constData(), 0700);
    QList<QList<QByteArray>> groups;
    {
        test::AsNobodyUser nobody;
        if (!nobody.ok())
            GTEST_SKIP() << "cannot act as another user (no user 65534 can be taken)";
        groups = sameContentGroups();
    }
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first(), (QList<QByteArray>{"loc/a.txt", "loc/b.txt"}));
    ASSERT_EQ(unwalked.size(), 1);
    EXPECT_EQ(unwalked.first().path, closed);
    EXPECT_EQ(unwalked.first().status, kAccessDeniedErr);
    // Said in the error's own words, not as a number.
    EXPECT_EQ(unwalked.first().reason, QStringLiteral("permission denied"));
}
