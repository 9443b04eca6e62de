// End-to-end searches over generated trees with the real walk.
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/FinderInfo.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"
#include "platform/CatalogInfo.h"
#include "engine/SearchFolderListing.h"
#include "engine/QBCrc32.h"
#include "WholeSearch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

class SearchWalkTest : public ::testing::Test {
protected:
    // Runs a search with the real walk and waits for the receiver.
    std::unique_ptr<QBZTSearchController> search(const QVariantMap& dict, ResultWindowStandIn& r,
                                                 const std::function<void()>& whileRunning = {},
                                                 std::size_t queueBound = 0)
    {
        auto c = QBZTSearchController::initWithObject(&window, &progress);
        c->setFolderSearcher({});
        if (queueBound)
            c->firstPassQueueBound = queueBound;
        EXPECT_TRUE(c->prepareToSearchWithDict(dict));
        if (whileRunning)
            whileRunning();
        EXPECT_TRUE(test::waitUntil([&] { return r.done(); }, 60000));
        c->waitForSearchThread();
        return c;
    }

    // Paths of the found items, relative to the tree.
    QStringList relPaths(const ResultWindowStandIn& r) const
    {
        QStringList out;
        for (const FoundItemStandIn& f : r.items())
            out << QDir(tree.path()).relativeFilePath(f.path);
        return out;
    }

    QObject window;
    ProgressStandIn progress;
    test::TempTree tree;
};

TEST_F(SearchWalkTest, WalkVisitsEveryEntryOnceAndHonoursHiddenPackagesExclusionsAndLinks)
{
    QStringList files;
    for (int i = 0; i < 130; ++i)
        files << tree.file(QStringLiteral("loc/big/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "x");
    tree.file("loc/.hidden.txt", "h");
    tree.file("loc/.hiddendir/inside.txt", "h");
    tree.file("loc/Tool.app/Contents/Info.plist", "p");
    tree.file("loc/deep/a/b/skipme/never.txt", "n");
    tree.file("loc/deep/a/b/keep/z.txt", "z");
    tree.file("loc/s1/one.txt", "1");
    tree.file("loc/s2/two.txt", "2");
    tree.file("loc/s3/three.txt", "3");
    // A link back to the top must not be followed; a hard link is one file.
    ASSERT_EQ(::symlink(QFile::encodeName(tree.at("loc")).constData(),
                        QFile::encodeName(tree.at("loc/s1/loop")).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(tree.at("loc/s2/two.txt")).constData(),
                     QFile::encodeName(tree.at("loc/s3/two-again.txt")).constData()), 0);

    QVariantMap entry = folderEntry(tree.at("loc"));
    entry[kExcluded] = QVariantList{tree.at("loc/deep/a/b/skipme")};
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = search({{kListToScan, QVariantList{entry}}}, r);

    const QStringList found = relPaths(r);
    QMap<QString, int> seen;
    for (const QString& p : found)
        ++seen[p];
    for (auto it = seen.begin(); it != seen.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // The 130 entries of the big folder, each once.
    int big = 0;
    for (const QString& p : found)
        big += p.startsWith("loc/big/f");
    EXPECT_EQ(big, 130);
    // Hidden names are neither tested nor walked.
    for (const QString& p : found)
        EXPECT_FALSE(p.contains("/.")) << p.toStdString();
    // The application is one item; nothing inside it.
    EXPECT_TRUE(seen.contains("loc/Tool.app"));
    for (const QString& p : found)
        EXPECT_FALSE(p.startsWith("loc/Tool.app/")) << p.toStdString();
    // The exclusion deep in the tree.
    EXPECT_TRUE(seen.contains("loc/deep/a/b/keep/z.txt"));
    for (const QString& p : found)
        EXPECT_FALSE(p.contains("skipme")) << p.toStdString();
    // The link is an item of its own, never walked.
    EXPECT_TRUE(seen.contains("loc/s1/loop"));
    for (const QString& p : found)
        EXPECT_FALSE(p.startsWith("loc/s1/loop/")) << p.toStdString();
    EXPECT_EQ(int(seen.contains("loc/s2/two.txt")) + int(seen.contains("loc/s3/two-again.txt")), 1);

    EXPECT_FALSE(r.result().value(kWasStopped).toBool());
}

TEST_F(SearchWalkTest, InvisibleItemsAreWalkedWhenTheCriteriaAskForThem)
{
    tree.file("loc/.hidden.txt", "h");
    tree.file("loc/.hiddendir/inside.txt", "h");
    tree.file("loc/plain.txt", "p");
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = search({{kListToScan, QVariantList{folderEntry(tree.at("loc"))}},
                     {"isVisibility", true},
                     {"visibilityStruct", QVariantMap{{"whichItem", 2}}}},
                    r);
    const QStringList paths = relPaths(r);
    const QSet<QString> found(paths.begin(), paths.end());
    EXPECT_TRUE(found.contains("loc/.hidden.txt"));
    EXPECT_TRUE(found.contains("loc/.hiddendir/inside.txt"));
    EXPECT_TRUE(found.contains("loc/plain.txt"));
}

TEST_F(SearchWalkTest, PackagesAreWalkedOnlyWhenAskedAndApplicationsNever)
{
    tree.file("loc/Tool.bundle/Contents/inner.txt", "same bytes");
    tree.file("loc/Run.app/Contents/inner.txt", "same bytes");
    tree.file("loc/other/copy.txt", "same bytes");
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = search({{kListToScan, QVariantList{folderEntry(tree.at("loc"))}},
                     {"isContent", true},
                     {"contentStruct", QVariantMap{{"isData", true}, {"treatPack", true}}}},
                    r);
    ASSERT_TRUE(c->criteria()->treatPackAsFolder());
    const QStringList found = relPaths(r);
    EXPECT_TRUE(found.contains("loc/Tool.bundle/Contents/inner.txt"));
    for (const QString& p : found)
        EXPECT_FALSE(p.startsWith("loc/Run.app/")) << p.toStdString();
}

TEST_F(SearchWalkTest, FinderInvisibleFolderIsTestedButNotWalked)
{
    const QString inv = tree.folder("loc/inv");
    tree.file("loc/inv/inside.txt", "i");
    tree.file("loc/seen.txt", "s");
    if (!supportsUserAttributes(inv))
        GTEST_SKIP() << "no extended attributes here";
    FinderInfo fi;
    fi.setFinderFlags(kIsInvisible);
    ASSERT_EQ(writeFinderInfo(inv, fi), kNoErr);
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = search({{kListToScan, QVariantList{folderEntry(tree.at("loc"))}}}, r);
    const QStringList found = relPaths(r);
    // The folder is offered to the filter, which keeps visible items only.
    EXPECT_FALSE(found.contains("loc/inv"));
    EXPECT_TRUE(found.contains("loc/seen.txt"));
    EXPECT_FALSE(found.contains("loc/inv/inside.txt"));
}

// The walk looks up files' extended attributes only when the criteria test
// something they hold; a criterion that does still sees it.
TEST_F(SearchWalkTest, FileAttributesAreReadOnlyForCriteriaThatNeedThem)
{
    // Three files of one data size: "fork" has a resource fork, "hid" is
    // invisible by its Finder flags.
    tree.file("loc/a.dat", "12345");
    tree.file("loc/fork.dat", "abcde");
    tree.file("loc/hid.dat", "vwxyz");
    for (int i = 0; i < 20; ++i)
        tree.file(QStringLiteral("loc/f%1.dat").arg(i), QByteArray(100 + i, 'x'));
    if (!supportsUserAttributes(tree.at("loc")))
        GTEST_SKIP() << "no extended attributes here";
    ASSERT_EQ(writeResourceFork(tree.at("loc/fork.dat"), "rsrc"), kNoErr);
    FinderInfo fi;
    fi.setFinderFlags(kIsInvisible);
    ASSERT_EQ(writeFinderInfo(tree.at("loc/hid.dat"), fi), kNoErr);

    const QVariantMap sameData{{"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
    const QVariantMap sameTotal{
        {"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}, {"isSameResource", true}}}};
    const QVariantMap anyVisibility{{"isVisibility", true}, {"visibilityStruct", QVariantMap{{"whichItem", 2}}}};
    const auto with = [](QVariantMap a, const QVariantMap& b) {
        a.insert(b);
        return a;
    };
    struct Case {
        const char* what;
        QVariantMap criteria;
        bool readsFiles;
        QStringList group;   // the one group found, sorted
    };
    const Case cases[] = {
        {"same data size, any visibility", with(sameData, anyVisibility), false,
         {"loc/a.dat", "loc/fork.dat", "loc/hid.dat"}},
        {"same data size, visible items only", sameData, true, {"loc/a.dat", "loc/fork.dat"}},
        {"same data and resource size", with(sameTotal, anyVisibility), true, {"loc/a.dat", "loc/hid.dat"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QVariantMap dict = k.criteria;
        dict.insert(kListToScan, QVariantList{folderEntry(tree.at("loc"))});
        const std::uint64_t before = SearchFolderListing::attributeLookups();
        ResultWindowStandIn r(ObjectRegistry::idString(&window));
        auto c = search(dict, r);
        const std::uint64_t lookups = SearchFolderListing::attributeLookups() - before;
        // Only the searched folder itself is looked up when files are not.
        if (k.readsFiles)
            EXPECT_GE(lookups, 23u);
        else
            EXPECT_LE(lookups, 2u);
        QStringList found = relPaths(r);
        found.sort();
        EXPECT_EQ(found, k.group);
    }
}

TEST_F(SearchWalkTest, UnresolvableLocationIsSkippedAndNamedAndTheOthersAreSearched)
{
    tree.file("one/a.txt", "a");
    tree.file("two/b.txt", "b");
    const QString missing = tree.at("gone");
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = search({{kListToScan, QVariantList{folderEntry(tree.at("one")), folderEntry(missing),
                                                folderEntry(tree.at("two"))}}},
                    r);
    EXPECT_EQ(c->skippedLocations(), QStringList{missing});
    const QVariantList locs = r.result().value(kLocations).toList();
    ASSERT_EQ(locs.size(), 3);
    EXPECT_TRUE(locs[1].toMap().value("locationNotFound").toBool());
    const QStringList found = relPaths(r);
    EXPECT_TRUE(found.contains("one/a.txt"));
    EXPECT_TRUE(found.contains("two/b.txt"));
}

TEST_F(SearchWalkTest, StopDuringALargeWalkEndsWithAPartialValidResult)
{
    for (int d = 0; d < 60; ++d)
        for (int f = 0; f < 60; ++f)
            tree.file(QStringLiteral("big/d%1/e%2/f%3.txt").arg(d).arg(f % 6).arg(f), "x");
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = search({{kListToScan, QVariantList{folderEntry(tree.at("big"))}}}, r, [&] {
        test::waitUntil([&] { return progress.toCheck.load() > 50 || r.done(); }, 20000);
        progress.stopAction();
    });
    const QVariantMap res = r.result();
    EXPECT_TRUE(res.value(kWasStopped).toBool());
    EXPECT_LT(r.items().size(), size_t(60 * 60 + 60 * 7));
    EXPECT_FALSE(c->t1IsWorking || c->t2IsWorking);
}

TEST_F(SearchWalkTest, TwoRunsGiveTheSameResultInTheSameOrder)
{
    for (int d = 0; d < 5; ++d)
        for (int f = 0; f < 20; ++f)
            tree.file(QStringLiteral("loc/D%1/sub/F%2.dat").arg(d).arg(f), "y");
    tree.file("other/x.dat", "x");
    const QVariantList list{folderEntry(tree.at("loc")), folderEntry(tree.at("other"))};
    QStringList first, second;
    QList<qint16> firstLabels, secondLabels;
    {
        ResultWindowStandIn r(ObjectRegistry::idString(&window));
        auto c = search({{kListToScan, list}}, r);
        first = relPaths(r);
        for (const auto& f : r.items())
            firstLabels << f.label;
    }
    {
        ResultWindowStandIn r(ObjectRegistry::idString(&window));
        auto c = search({{kListToScan, list}}, r);
        second = relPaths(r);
        for (const auto& f : r.items())
            secondLabels << f.label;
    }
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstLabels, secondLabels);
    EXPECT_TRUE(first.contains("other/x.dat"));
}

// Workers that wait for the comparison to empty a short first-pass queue
// change nothing of the result: the same groups, in the same order.
TEST_F(SearchWalkTest, AShortFirstPassQueueGivesTheSameGroups)
{
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 40; ++f)
            tree.file(QStringLiteral("loc/D%1/F%2.dat").arg(d).arg(f), QByteArray(f % 9 + 1, char('a' + f % 5)));
    const QVariantMap dict{{kListToScan, QVariantList{folderEntry(tree.at("loc"))}},
                           {"isSize", true},
                           {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}},
                           {"isContent", true},
                           {"contentStruct", QVariantMap{{"isData", true}}}};
    auto groupsWith = [&](std::size_t bound) {
        ResultWindowStandIn r(ObjectRegistry::idString(&window));
        auto c = search(dict, r, {}, bound);
        QStringList out;
        for (const auto& f : r.items())
            out << QStringLiteral("%1 %2").arg(f.groupNumber).arg(QDir(tree.path()).relativeFilePath(f.path));
        return out;
    };
    const QStringList roomy = groupsWith(0);
    ASSERT_EQ(roomy.size(), 240);
    EXPECT_EQ(groupsWith(2), roomy);
}

// A wide folder met after the top level is handed out is walked by both
// workers, batch by batch: every file once, in the same groups as when the
// folder is walked alone, and its sub-folders too.
TEST_F(SearchWalkTest, AWideFolderWalkedByBothWorkersGivesEveryFileOnce)
{
    for (int f = 0; f < 1500; ++f)
        tree.file(QStringLiteral("loc/wide/F%1.dat").arg(f, 4, 10, QLatin1Char('0')), QByteArray::number(f % 300));
    for (int d = 0; d < 5; ++d)
        for (int f = 0; f < 3; ++f)
            tree.file(QStringLiteral("loc/wide/S%1/G%2.dat").arg(d).arg(f), QByteArray::number(f % 300));
    const QVariantMap dict{{kListToScan, QVariantList{folderEntry(tree.at("loc"))}},
                           {"isSize", true},
                           {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}},
                           {"isContent", true},
                           {"contentStruct", QVariantMap{{"isData", true}}}};
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    // A short first-pass queue keeps the first worker in the wide folder
    // until the top level is handed out.
    auto c = search(dict, r, {}, 2);
    EXPECT_GT(c->walkHelpJobs.load(), 0u);
    QMap<QString, QStringList> groups;
    QSet<QString> seen;
    for (const FoundItemStandIn& f : r.items()) {
        EXPECT_FALSE(seen.contains(f.path)) << f.path.toStdString();
        seen.insert(f.path);
        QFile file(f.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        groups[QString::number(f.groupNumber)] << QString::fromLatin1(file.readAll());
    }
    EXPECT_EQ(seen.size(), 1515);
    EXPECT_EQ(groups.size(), 300);
    for (const QStringList& members : groups) {
        EXPECT_EQ(members.size(), members.first().toInt() < 3 ? 10 : 5);
        EXPECT_EQ(members.count(members.first()), members.size());
    }
}

// The result list comes in one order whatever the walk met first: groups by
// the path of their first member, members by path, groups numbered 1, 2, 3
// in that order.
TEST_F(SearchWalkTest, TheResultListIsInTheOrderOfFirstPathsThenPaths)
{
    const struct {
        const char* path;
        int size;
    } files[] = {{"loc/m/b.dat", 3}, {"loc/a/z.dat", 3}, {"loc/z/a.dat", 3}, {"loc/m/a.dat", 5}, {"loc/z/y.dat", 5},
                 {"loc/b/q.dat", 7}, {"loc/B/q.dat", 7}, {"loc/a/zz.dat", 9}, {"loc/ab.dat", 11}};
    for (const auto& f : files)
        tree.file(QString::fromLatin1(f.path), QByteArray(f.size, 'x'));
    // (Paths compare by code units: "B" sorts before "a".)
    const QString expected = QStringLiteral("1 B/q.dat, 1 b/q.dat, 2 a/z.dat, 2 m/b.dat, 2 z/a.dat, 3 m/a.dat, 3 z/y.dat");
    for (int run = 0; run < 5; ++run) {
        ResultWindowStandIn r(ObjectRegistry::idString(&window));
        auto c = search({{kListToScan, QVariantList{folderEntry(tree.at("loc"))}},
                         {"isSize", true},
                         {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}},
                        r);
        QStringList got;
        for (const auto& f : r.items())
            got << QStringLiteral("%1 %2").arg(f.groupNumber).arg(QDir(tree.at("loc")).relativeFilePath(f.path));
        EXPECT_EQ(got.join(QLatin1String(", ")), expected) << "run " << run;
    }
}

// Paths that share long beginnings, differ in their length alone, or hold
// characters beyond the first plane (two UTF-16 units each, which sort
// before U+E000-U+FFFF by units) are ordered as QString::compare orders them.
TEST_F(SearchWalkTest, TheResultListOrdersPathsByTheirUtf16Units)
{
    const QStringList first{QStringLiteral("shared-beginning-of-names-1.dat"),
                            QStringLiteral("shared-beginning-of-names-10.dat"),
                            QStringLiteral("shared-beginning-of-names-1.da"), QString::fromUtf8("\xef\xbc\xa1.dat"),
                            QString::fromUtf8("\xf0\x9f\x98\x80.dat"), QStringLiteral("Shared-beginning.dat")};
    const QStringList second{QStringLiteral("shared-beginning-of-names-2.dat"), QString::fromUtf8("\xe2\x82\xac.dat"),
                             QStringLiteral("shared-beginning-of-names-2.dax")};
    QList<QStringList> groups;
    for (const auto& [names, size] : {std::pair{first, 13}, std::pair{second, 17}}) {
        QStringList paths;
        for (const QString& n : names)
            paths << tree.file(QStringLiteral("loc/") + n, QByteArray(size, 'x'));
        std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
        groups << paths;
    }
    std::sort(groups.begin(), groups.end(),
              [](const QStringList& a, const QStringList& b) { return QString::compare(a.first(), b.first()) < 0; });
    QStringList expected;
    for (int g = 0; g < groups.size(); ++g)
        for (const QString& p : groups[g])
            expected << QStringLiteral("%1 %2").arg(g + 1).arg(p);
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = search({{kListToScan, QVariantList{folderEntry(tree.at("loc"))}},
                     {"isSize", true},
                     {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}},
                    r);
    QStringList got;
    for (const auto& f : r.items())
        got << QStringLiteral("%1 %2").arg(f.groupNumber).arg(f.path);
    EXPECT_EQ(got, expected);
}

// A controller whose criteria come from dict (a search of nothing builds them).
std::unique_ptr<QBZTSearchController> controllerWithCriteria(QObject* window, QVariantMap dict)
{
    dict[kListToScan] = QVariantList();
    auto c = QBZTSearchController::initWithObject(window, nullptr);
    c->setFolderSearcher({});
    EXPECT_TRUE(c->prepareToSearchWithDict(dict));
    c->waitForSearchThread();
    return c;
}

TEST(SearchWalkNames, ExcludeExpressionCutsTheVariablePart)
{
    struct Case {
        QString separators;
        QString name;
        QString expected;
    };
    const QList<Case> cases{
        {"_", "photo_123.jpg", "photo.jpg"},
        {"_", "photo_a12.jpg", "photo_a12.jpg"},
        {"_", "_123.jpg", "_123.jpg"}, // would become empty
        {"_", "report", "report"},
        {"", "track7.mp3", "track.mp3"},
        {"", "track7b.mp3", "track7b.mp3"},
    };
    QObject w;
    for (const Case& k : cases) {
        const QVariantMap nameStruct{{"whichItem", 1}, {"isExcludeExpression", true},
                                     {"separators", k.separators}, {"differences", "0123456789"}};
        auto c = controllerWithCriteria(&w, {{"isName", true}, {"nameStruct", nameStruct}});
        ASSERT_TRUE(c->criteria()->isExcludeExpression());
        EXPECT_EQ(c->stringExpression(k.name), k.expected) << k.name.toStdString();
    }
}

TEST(SearchWalkNames, FileWithoutExtensionIsDroppedWhenExtensionsAreNeeded)
{
    QObject w;
    auto c = controllerWithCriteria(&w, {{"isExtension", true},
                                         {"extensionStruct", QVariantMap{{"whichItem", 1}, {"extensions", "txt"}}}});
    if (!c->criteria()->extensionNedeed() || !c->criteria()->releaseItemNedeed())
        GTEST_SKIP() << "these criteria keep items without extension";
    SearchItemInfo item;
    EXPECT_FALSE(c->nameForSearch("README", &item));
    EXPECT_TRUE(item.comparisonName().isNull());
    SearchItemInfo other;
    EXPECT_TRUE(c->nameForSearch("notes.txt", &other));
    EXPECT_EQ(other.extension(), "txt");
}

} // namespace

// The listing hands out every entry once, in the order of folderNameLess,
// each with its own path, whatever the names: ASCII names of every case and
// length, and a folder where other names stand among them (UTF-8 and a byte
// that is not UTF-8). More names than one batch.
TEST_F(SearchWalkTest, ListingHandsOutEveryNameInFolderNameOrderWithItsPath)
{
    QStringList ascii{"b", "B", "a", "A", "A10", "a2", "a10", "_x", "Zeta", "zeta", ".hidden",
                      "a-b", "a.b", "ab", "aB", "Ab", "AB", "abc", "~", "0", "9z", "Z9",
                      // Names that agree in their first 8 letters but for case.
                      "abcdefgh", "ABCDEFGH", "abcdefghB", "ABCDEFGHa", "abcdefghij", "Abcdefgh-", "abcdefgH"};
    for (int i = 0; i < 80; ++i)
        ascii << QStringLiteral("n%1").arg(i * 7 % 80);
    const QStringList others{"\u00e9", "\u00c9mile", "e", "E", "\u00e9t\u00e9", "zz\u4e2d"};
    const QByteArray notUtf8("ab\xff");
    struct Case {
        const char* folder;
        QStringList names;
        bool withRawName;
    };
    for (const Case& k : {Case{"ascii", ascii, false}, Case{"mixed", ascii + others, true}}) {
        QStringList expected;
        for (const QString& n : k.names) {
            tree.file(QStringLiteral("%1/%2").arg(k.folder, n), "x");
            expected << n;
        }
        const QString folder = tree.at(k.folder);
        if (k.withRawName) {
            const QByteArray raw = QFile::encodeName(folder) + '/' + notUtf8;
            const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
            expected << decodePath(notUtf8);
        }
        std::sort(expected.begin(), expected.end(), folderNameLess);

        SearchFolderListing listing;
        ASSERT_EQ(listing.open(folder), kNoErr);
        QStringList got;
        std::vector<SearchCatalogEntry> batch;
        OSErr status = kNoErr;
        while (status == kNoErr) {
            status = listing.nextBatch(batch);
            for (const SearchCatalogEntry& e : batch) {
                got << e.name;
                EXPECT_EQ(e.ref.path, folder + QLatin1Char('/') + e.name);
            }
        }
        EXPECT_EQ(status, kErrFSNoMoreItems);
        EXPECT_EQ(got, expected) << k.folder;
    }
}

// ---- Files of one block read as they are listed ------------------------------

namespace {

// Every entry of folder, described by a listing that reads files of one
// block or by one that does not, on a thread of its own (which starts
// with no files met).
std::vector<SearchCatalogEntry> listAll(const QString& folder, bool readsSmallFiles)
{
    std::vector<SearchCatalogEntry> all;
    std::thread([&] {
        SearchFolderListing listing;
        listing.setReadsSmallFiles(readsSmallFiles);
        ASSERT_EQ(listing.open(folder), kNoErr);
        std::vector<SearchCatalogEntry> batch;
        OSErr status = kNoErr;
        while (status == kNoErr) {
            status = listing.nextBatch(batch);
            for (SearchCatalogEntry& e : batch) {
                e.folderFd = -1;
                e.rawName = nullptr;
                e.folder = nullptr;
                all.push_back(std::move(e));
            }
        }
    }).join();
    return all;
}

} // namespace

TEST_F(SearchWalkTest, AListingThatReadsSmallFilesDescribesEveryEntryAsByNameAndSumsFilesOfOneBlock)
{
    // Files of one block first, so that the listing opens the later files
    // first; then every other kind of entry.
    QMap<QString, QByteArray> contents;
    for (int i = 0; i < 48; ++i)
        contents[QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'))] = QByteArray(1 + i * 80, char('a' + i % 26));
    contents["zblock"] = QByteArray(4096, 'b');
    contents["zlarge"] = QByteArray(4097, 'l');
    contents["zempty"] = QByteArray();
    contents["zlocked"] = "not for everyone";
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        tree.file("f/" + it.key(), it.value());
    ASSERT_EQ(::chmod(QFile::encodeName(tree.at("f/zlocked")).constData(), 0), 0);
    ASSERT_EQ(::symlink("s00", QFile::encodeName(tree.at("f/zlink")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.at("f/zpipe")).constData(), 0644), 0);
    tree.folder("f/zsub");

    const std::vector<SearchCatalogEntry> byName = listAll(tree.at("f"), false);
    const std::vector<SearchCatalogEntry> read = listAll(tree.at("f"), true);
    ASSERT_EQ(read.size(), byName.size());
    ASSERT_EQ(read.size(), std::size_t(contents.size() + 3));
    int summed = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const SearchCatalogEntry& r = read[i];
        const SearchCatalogEntry& n = byName[i];
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(r.name, n.name);
        EXPECT_EQ(r.ref.path, n.ref.path);
        EXPECT_EQ(r.st.stx_mode, n.st.stx_mode);
        EXPECT_EQ(r.st.stx_size, n.st.stx_size);
        EXPECT_EQ(r.st.stx_ino, n.st.stx_ino);
        EXPECT_EQ(r.st.stx_nlink, n.st.stx_nlink);
        EXPECT_EQ(r.st.stx_mtime.tv_sec, n.st.stx_mtime.tv_sec);
        EXPECT_EQ(r.st.stx_mtime.tv_nsec, n.st.stx_mtime.tv_nsec);
        EXPECT_EQ(r.ref.inode, n.ref.inode);
        EXPECT_EQ(r.attributesUnread, n.attributesUnread);
        EXPECT_FALSE(n.hasBlockSum);
        const bool oneBlock = S_ISREG(r.st.stx_mode) && r.st.stx_size > 0 && r.st.stx_size <= QBCrc32::kBlockSize;
        if (!oneBlock || (r.name == "zlocked" && ::access(QFile::encodeName(r.ref.path).constData(), R_OK) != 0)) {
            EXPECT_FALSE(r.hasBlockSum);
            continue;
        }
        if (!r.hasBlockSum)
            continue;   // one of the first files, described by name
        ++summed;
        const QByteArray& bytes = contents[r.name];
        EXPECT_EQ(r.blockSum, QBCrc32::crc32Of(bytes.constData(), std::size_t(bytes.size())));
    }
    // The first files met are described by name; once they show that most
    // files are of one block, every later one is read.
    EXPECT_GE(summed, 48 - 32 + 1);
    const auto zblock = std::find_if(read.begin(), read.end(), [](const auto& e) { return e.name == "zblock"; });
    ASSERT_NE(zblock, read.end());
    EXPECT_TRUE(zblock->hasBlockSum);
}

TEST_F(SearchWalkTest, FilesOfOneBlockReadAsTheyAreListedOrLaterGroupAlike)
{
    // a<i> and z<i> are copies, m<i> has their size and another last byte;
    // in name order the a's and the first m's are met before the walk
    // reads files as it lists them, the rest after.
    for (int i = 0; i < 20; ++i) {
        const QByteArray body = QByteArray(100 + i * 150, char('a' + i)) + "1";
        QByteArray trap = body;
        trap[trap.size() - 1] = '2';
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        tree.file("loc/many/a" + n, body);
        tree.file("loc/many/z" + n, body);
        tree.file("loc/many/m" + n, trap);
    }
    const test::whole::Outcome o =
        test::whole::runSearch({tree.at("loc")}, test::whole::sameContent(), tree.at("loc"));
    ASSERT_TRUE(o.finished);
    QList<QStringList> expected;
    for (int i = 0; i < 20; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        expected << QStringList{"many/a" + n, "many/z" + n};
    }
    EXPECT_EQ(o.groups, expected);
}
