// A search whose comparison chain starts at the size keeps one tree per
// size: the same groups, numbers and results come out as from the one tree
// of a search that orders by the same sizes through another step first.
#include "FilterSupport.h"
#include "TestSupport.h"
#include "WholeSearch.h"

#include "engine/QBCrc32.h"
#include "engine/SearchFolderListing.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::filter;
using ferrow::test::records::ProgressStandIn;

namespace {

const QVariantMap kSameSize{{"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
// Equal modification dates of every item (none is set) send the chain on to
// the size: it orders as the size alone does, through one tree.
const QVariantMap kSameDate{{"isModified", true}, {"modifiedStruct", QVariantMap{{"isSame", true}}}};

QVariantMap merged(QVariantMap a, const QVariantMap& b)
{
    a.insert(b);
    return a;
}

// Name, group and member count of each result, in the order of the final
// result list.
std::vector<std::tuple<QString, quint32, quint32>> finalResults(QBZTSearchController& c)
{
    finish(c);
    c.orderResultList();
    std::vector<std::tuple<QString, quint32, quint32>> out;
    for (const Result& r : results(c))
        out.emplace_back(r.name, r.group, r.counter);
    return out;
}

std::string text(const std::vector<std::tuple<QString, quint32, quint32>>& rs)
{
    std::string s;
    for (const auto& [name, group, counter] : rs)
        s += name.toStdString() + ":" + std::to_string(group) + "/" + std::to_string(counter) + " ";
    return s;
}

class SizeTreesTest : public ::testing::Test {
protected:
    std::unique_ptr<QBZTSearchController> make(const QVariantMap& criteria)
    {
        return controllerWith(&window, &progress, criteria);
    }

    // The item the walk makes of a file of the tree, with the sum of a
    // one-block file read as the walk reads it.
    SearchItemInfo walked(QBZTSearchController& c, const QString& name)
    {
        SearchCatalogEntry e;
        EXPECT_EQ(SearchFolderListing::describe(tree.at(name), e), kNoErr);
        SearchItemInfo item;
        item.ref = e.ref;
        EXPECT_TRUE(c.setCurrVariables(&item, e, -1));
        item.setOriginalName(e.name);
        if (item.dataSize > 0 && item.dataSize <= QBCrc32::kBlockSize)
            item.setBlockSums(QBCrc32::blockSumsOfSmallFile(item.ref, item.dataSize, -1, nullptr));
        return item;
    }

    // Offers the files in that order, in turns of a few, as the walk hands
    // them over; a mail message first when foldAt is reached (the sizes
    // alone cannot place it: from then on every item goes into one tree).
    void offerAll(QBZTSearchController& c, const QStringList& names, int foldAt = -1)
    {
        int n = 0;
        for (const QString& name : names) {
            if (n == foldAt) {
                SearchItemInfo mail = walked(c, "message");
                mail.isMail = true;
                ASSERT_TRUE(offer(c, std::move(mail)));
                c.secondTestProcess();
            }
            ASSERT_TRUE(offer(c, walked(c, name))) << name.toStdString();
            if (++n % 3 == 0)
                c.secondTestProcess();
        }
    }

    QObject window;
    ProgressStandIn progress;
    TempTree tree;
};

} // namespace

TEST_F(SizeTreesTest, TreesBySizeFindTheGroupsNumbersAndResultsOfOneTree)
{
    // One-block files: several contents of each size, some of them twice or
    // three times; files of several blocks: copies, and files that agree
    // with them up to their last block; empty files.
    QStringList names;
    auto add = [&](const QString& name, const QByteArray& bytes) {
        tree.file(name, bytes);
        names << name;
    };
    for (int size : {1, 7, 100, 4095, 4096}) {
        for (int content = 0; content < 5; ++content) {
            const QByteArray bytes(size, char('a' + content));
            const int copies = content % 3 + 1;
            for (int k = 0; k < copies; ++k)
                add(QStringLiteral("s%1_c%2_%3").arg(size).arg(content).arg(k), bytes);
        }
    }
    for (int size : {4097, 9000, 20000}) {
        QByteArray bytes(size, 'x');
        add(QStringLiteral("big%1_a").arg(size), bytes);
        add(QStringLiteral("big%1_b").arg(size), bytes);
        bytes[size - 1] = 'y';
        add(QStringLiteral("big%1_last").arg(size), bytes);
        bytes[0] = 'y';
        add(QStringLiteral("big%1_first").arg(size), bytes);
    }
    add("empty1", {});
    add("empty2", {});
    tree.file("message", QByteArray(12345, 'm'));
    // One modification date for all, for the search that compares dates.
    const struct timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const QString& name : names + QStringList{"message"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tree.at(name)).constData(), when, 0), 0);

    // Three orders of arrival, the last one also with a mail message met
    // half-way, which folds the trees by size into one.
    std::vector<QStringList> orders{names, names, names, names};
    std::reverse(orders[1].begin(), orders[1].end());
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
    std::shuffle(orders[3].begin(), orders[3].end(), std::mt19937(11));
    for (std::size_t o = 0; o < orders.size(); ++o) {
        const int foldAt = o == 3 ? int(names.size() / 2) : -1;
        auto bySize = make(whole::sameContent());
        offerAll(*bySize, orders[o], foldAt);
        EXPECT_EQ(!bySize->checkTree, foldAt < 0) << "order " << o;
        auto oneTree = make(merged(whole::sameContent(), kSameDate));
        offerAll(*oneTree, orders[o], foldAt);
        const auto expected = finalResults(*oneTree);
        const auto got = finalResults(*bySize);
        EXPECT_EQ(text(got), text(expected)) << "order " << o;
        // 5 sizes x (3 contents with copies) + 3 pairs of large copies + the empty pair.
        std::set<quint32> groups;
        for (const auto& r : got)
            groups.insert(std::get<1>(r));
        EXPECT_EQ(groups.size(), std::size_t(5 * 3 + 3 + 1)) << "order " << o;
        // Each item met only items of its own size.
        EXPECT_LT(bySize->treeComparisonCount(), oneTree->treeComparisonCount()) << "order " << o;
    }
}

TEST_F(SizeTreesTest, AnItemTheSizesCannotPlaceFoldsTheTreesIntoOneInTheirOrder)
{
    // Sizes placed by size first; then a package (compared without an
    // order) or a mail message (compared by its message's size with
    // another) sends every item into one tree, which takes in those placed
    // so far: later copies still find their groups, numbered in opening
    // order.
    for (const char* kind : {"package", "mail"}) {
        auto c = make(kSameSize);
        auto reference = make(merged(kSameSize, kSameDate));
        auto odd = [&] {
            SearchItemInfo i = makeItem("odd", 17);
            if (std::string(kind) == "package")
                i.isFolder = i.isPackage = true;
            else
                i.isMail = true;
            return i;
        };
        std::size_t later = 0;
        for (QBZTSearchController* x : {c.get(), reference.get()}) {
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(offer(*x, makeItem(QStringLiteral("a%1").arg(i), quint64((i * 37) % 40 + 1))));
            x->secondTestProcess();
            EXPECT_TRUE(x == reference.get() || !x->checkTree) << kind;
            ASSERT_TRUE(offer(*x, odd())) << kind;
            later = 0;
            for (int i = 0; i < 40; i += 3, ++later)
                ASSERT_TRUE(offer(*x, makeItem(QStringLiteral("b%1").arg(i), quint64(i + 1))));
        }
        const auto expected = finalResults(*reference);
        const auto got = finalResults(*c);
        EXPECT_EQ(text(got), text(expected)) << kind;
        // Every later item found its group; the odd one joined that of size 17.
        EXPECT_EQ(got.size(), 2 * later + 2) << kind << ": " << text(got);
    }
}

TEST_F(SizeTreesTest, TheSizeOfATreeIsTheSizeTheChainCompares)
{
    // Data and resource sizes together: 10 + 5 is 15 + 0. The resource size
    // alone: 3 whatever the data. Data alone: the resource does not count.
    struct Case {
        const char* what;
        QVariantMap size;
        std::vector<std::pair<quint64, quint64>> items;   // data, resource
        std::size_t found;
    };
    const std::vector<Case> cases{
        {"data and resource", {{"isSame", true}, {"isSameData", true}, {"isSameResource", true}},
         {{10, 5}, {15, 0}, {14, 0}}, 2},
        {"resource", {{"isSame", true}, {"isSameResource", true}}, {{10, 3}, {20, 3}, {20, 4}}, 2},
        {"data", {{"isSame", true}, {"isSameData", true}}, {{10, 3}, {10, 4}, {11, 3}}, 2},
    };
    for (const Case& k : cases) {
        auto c = make({{"isSize", true}, {"sizeStruct", k.size}});
        int n = 0;
        for (auto [data, rsrc] : k.items)
            ASSERT_TRUE(offer(*c, makeItem(QStringLiteral("i%1").arg(n++), data, rsrc))) << k.what;
        const auto got = finalResults(*c);
        EXPECT_EQ(got.size(), k.found) << k.what << ": " << text(got);
        EXPECT_FALSE(c->checkTree) << k.what;
    }
}

TEST_F(SizeTreesTest, OneBlockFilesOfOneTotalButOtherDataSizesAreNotOrderedByTheirSums)
{
    // Data and resource sizes together, data content: "a" is 100 bytes and
    // a 50-byte resource fork, "b" and its copy 150 bytes and none. The
    // totals agree, the data forks cannot be compared: the first item met
    // drops every later one of another data size. Files of one data size
    // are still ordered and grouped by their sums.
    const QVariantMap dataAndResource{
        {"isContent", true},
        {"contentStruct", QVariantMap{{"isData", true}}},
        {"isSize", true},
        {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}, {"isSameResource", true}}}};
    tree.file("a", QByteArray(100, 'x'));
    tree.file("b", QByteArray(150, 'y'));
    tree.file("b copy", QByteArray(150, 'y'));
    tree.file("c", QByteArray(150, 'z'));
    tree.file("c copy", QByteArray(150, 'z'));
    struct Case {
        const char* what;
        QStringList order;
        std::size_t found;
    };
    const std::vector<Case> cases{
        {"another data size first", {"a", "b", "b copy"}, 0},
        {"one data size only", {"b", "c", "b copy", "c copy"}, 4},
        {"one data size, then another", {"b", "c", "a", "b copy"}, 2},
    };
    for (const Case& k : cases) {
        auto c = make(dataAndResource);
        for (const QString& name : k.order) {
            SearchItemInfo item = walked(*c, name);
            ASSERT_TRUE(item.blockSums()) << k.what;
            if (name == "a")
                item.setRsrcSize(50);
            ASSERT_TRUE(offer(*c, std::move(item))) << k.what;
            c->secondTestProcess();
        }
        const auto got = finalResults(*c);
        EXPECT_EQ(got.size(), k.found) << k.what << ": " << text(got);
    }
}

TEST_F(SizeTreesTest, AChainWithAStepBeforeTheSizeKeepsOneTree)
{
    // A unique search by genre and size: a song without genre text cannot be
    // compared, and is dropped by the first song it meets, whatever its size;
    // trees by size would leave it alone in its own and make it a result.
    auto c = make({{"isGenre", true},
                   {"genreStruct", QVariantMap{{"isUnique", true}}},
                   {"isSize", true},
                   {"sizeStruct", QVariantMap{{"isUnique", true}, {"isSameData", true}}}});
    ASSERT_TRUE(c->isUniqueSearch);
    const std::pair<const char*, quint64> songs[] = {{"Rock", 10}, {"Pop", 20}, {nullptr, 30}};
    for (auto [genre, size] : songs) {
        SearchItemInfo i = makeItem(genre ? QString::fromLatin1(genre) : QStringLiteral("none"), size);
        i.setSongInfo(std::make_unique<SongInfo>());
        i.songInfo()->genre = genre ? QString::fromLatin1(genre) : QString();
        auto n = QBZTSearchController::newTreeToCheck();
        n->item = std::move(i);
        c->addNode(std::move(n), c->checkTree);
    }
    EXPECT_TRUE(c->checkTree);
    c->freeComparisonTrees();
    std::set<QString> names;
    for (const Result& r : results(*c))
        names.insert(r.name);
    EXPECT_EQ(names, (std::set<QString>{"Rock", "Pop"}));
}

TEST_F(SizeTreesTest, GroupedFilesPassTheEndCheckWhateverTheBytesOfTheirNames)
{
    // The check at the end of a search looks each grouped file up by the
    // bytes of its path: names that are no UTF-8 are found as they are and
    // stay in their group.
    const QByteArray raw("caf\xe9-\xff.bin");
    const QByteArray folder = QFile::encodeName(tree.at("loc"));
    ASSERT_TRUE(tree.file("loc/plain.bin", QByteArray(5000, 'q')).size() > 0);
    for (const QByteArray& name : {raw, QByteArray("w\xfe.bin")}) {
        const int fd = ::open((folder + "/" + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray bytes(5000, 'q');
        ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    const whole::Outcome o = whole::runSearch({tree.at("loc")}, whole::sameContent(), tree.at("loc"));
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.groups.size(), 1);
    EXPECT_EQ(o.groups.first().size(), 3) << whole::text(o.groups);
    EXPECT_TRUE(o.skipped.isEmpty());
}
