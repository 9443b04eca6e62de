// The comparison trees are changed only by their own threads, also while a
// smart folder's results are walked on the gathering thread.
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSet>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

using Groups = QSet<QStringList>;

// Files of sizes 1..kSizes, so that sizes repeat across and within both
// locations.
constexpr int kSizes = 97;

// Every regular file under the roots grouped by size: the groups a same-size
// search must find.
Groups expectedGroups(const QStringList& roots)
{
    QMap<qint64, QStringList> bySize;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            bySize[QFileInfo(p).size()] << p;
        }
    }
    Groups out;
    for (QStringList g : std::as_const(bySize)) {
        if (g.size() < 2)
            continue;
        g.sort();
        out.insert(g);
    }
    return out;
}

} // namespace

TEST(TreeThreads, ASameSizeSearchOverASmartFolderAndAPlainFolderInsertsOnTheTreesOwnThread)
{
    test::TempTree tree;
    int n = 0;
    // The smart folder finds folders, each walked on the gathering thread
    // with sub-folders for the walking workers.
    for (int top = 0; top < 12; ++top)
        for (int sub = 0; sub < 8; ++sub)
            for (int f = 0; f < 4; ++f, ++n)
                tree.file(QStringLiteral("scope/found%1/sub%2/f%3.dat").arg(top).arg(sub).arg(f),
                          QByteArray(n % kSizes + 1, char('a' + n % 7)));
    for (int sub = 0; sub < 10; ++sub)
        for (int f = 0; f < 6; ++f, ++n)
            tree.file(QStringLiteral("plain/d%1/p%2.dat").arg(sub).arg(f), QByteArray(n % kSizes + 1, 'p'));
    const QString saved = tree.at("folders.savedSearch");
    ASSERT_TRUE(plist::writeFile(
        saved, QVariantMap{{"RawQueryDict", QVariantMap{{"RawQuery", "kMDItemFSName == \"found*\""},
                                                        {"SearchScopes", QVariantList{tree.at("scope")}}}}}));
    const Groups expected = expectedGroups({tree.at("scope"), tree.at("plain")});
    ASSERT_GT(expected.size(), 50);

    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        QVariantMap dict{{"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
        dict.insert(kListToScan,
                    QVariantList{QVariantMap{{kPath, saved}, {kName, "Found folders"}, {kIsSmartFolder, true}},
                                 folderEntry(tree.at("plain"))});
        QObject window;
        ProgressStandIn progress;
        ResultWindowStandIn receiver(ObjectRegistry::idString(&window));
        auto c = QBZTSearchController::initWithObject(&window, &progress);
        c->setFolderSearcher({});
        ASSERT_TRUE(c->prepareToSearchWithDict(dict));
        ASSERT_TRUE(test::waitUntil([&] { return receiver.done(); }, 60000));
        c->waitForSearchThread();

        EXPECT_EQ(c->insertionsOffOwnThread.load(), 0u);
        QMap<quint32, QStringList> byGroup;
        for (const FoundItemStandIn& f : receiver.items())
            byGroup[f.groupNumber] << f.path;
        Groups found;
        for (QStringList g : std::as_const(byGroup)) {
            g.sort();
            found.insert(g);
        }
        EXPECT_EQ(found.size(), expected.size());
        EXPECT_TRUE(found == expected);
    }
}

TEST(TreeThreads, AnInsertionFromAnotherThreadIsCaught)
{
    // Rebuilt by hand: the search thread's tree has a root; another thread
    // inserting into it is counted. (A debug build stops at the assertion,
    // so the check itself is only tried in other builds.)
#ifdef QT_NO_DEBUG
    QBZTSearchController c;
    auto first = std::make_unique<TreeToCheck>();
    c.checkTreeOwnership(c.checkTree);
    c.checkTree = std::move(first);
    c.checkTreeOwnership(c.checkTree);
    EXPECT_EQ(c.insertionsOffOwnThread.load(), 0u);
    std::thread other([&] { c.checkTreeOwnership(c.checkTree); });
    other.join();
    EXPECT_EQ(c.insertionsOffOwnThread.load(), 1u);
    // The image tree passes to each image thread as it starts.
    c.checkTreeOwnership(c.checkTreeForImages);
    c.checkTreeForImages = std::make_unique<TreeToCheck>();
    std::thread image([&] {
        c.takeImageTreeOwnership();
        c.checkTreeOwnership(c.checkTreeForImages);
    });
    image.join();
    EXPECT_EQ(c.insertionsOffOwnThread.load(), 1u);
#else
    GTEST_SKIP() << "a debug build stops at the assertion itself";
#endif
}
