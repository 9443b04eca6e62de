#include "engine/QBZTSearchController.h"
#include "engine/SearchRecords.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace ferrow;

namespace {

std::unique_ptr<TreeToCheck> node(const QString& name, bool inGroup)
{
    auto n = QBZTSearchController::newTreeToCheck();
    n->item.setOriginalName(name);
    n->inGroup = inGroup;
    n->crcCache = std::make_unique<CRCCache>(CRCCache{1, 2, 3});
    return n;
}

// A tree of five nodes:        root(g)
//                             /       \
//                        l(-)          r(g)
//                       /    \
//                   ll(g)    lr(-)
std::unique_ptr<TreeToCheck> sampleTree()
{
    auto root = node("root", true);
    root->left = node("l", false);
    root->right = node("r", true);
    root->left->left = node("ll", true);
    root->left->right = node("lr", false);
    return root;
}

QStringList resultNames(const QBZTSearchController& c)
{
    QStringList names;
    if (c.cStyleArray)
        for (const auto& n : *c.cStyleArray)
            names << n->item.originalName();
    return names;
}

TEST(SearchRecords, FreeUnusedTreeNodesKeepsWhatTheSearchAsksFor)
{
    struct Case {
        const char* what;
        bool same, unique;
        QStringList expected;  // list order: last result first
    };
    // Post-order is ll, lr, l, r, root; each result is pushed at the front.
    const QList<Case> cases{
        {"duplicate search keeps grouped nodes", true, false, {"root", "r", "ll"}},
        {"unique search keeps ungrouped nodes", false, true, {"l", "lr"}},
        {"duplicate wins over unique", true, true, {"root", "r", "ll"}},
        {"neither keeps nothing", false, false, {}},
    };
    for (const Case& tc : cases) {
        QBZTSearchController c;
        c.isSameSearch = tc.same;
        c.isUniqueSearch = tc.unique;
        c.freeUnusedTreeNodes(sampleTree());
        EXPECT_EQ(resultNames(c), tc.expected) << tc.what;
        if (c.cStyleArray) {
            for (const auto& n : *c.cStyleArray) {
                EXPECT_FALSE(n->crcCache) << tc.what;   // freed on entering the list
                EXPECT_FALSE(n->left || n->right) << tc.what;
            }
        }
    }
    QBZTSearchController c;
    c.freeUnusedTreeNodes(nullptr);
    EXPECT_FALSE(c.cStyleArray);
}

TEST(SearchRecords, DegenerateTreesAreFreedWithoutDeepRecursion)
{
    // A chain far deeper than a default stack could recurse through.
    constexpr int depth = 400000;
    auto chain = [] {
        auto root = QBZTSearchController::newTreeToCheck();
        TreeToCheck* tip = root.get();
        for (int i = 0; i < depth; ++i) {
            tip->right = QBZTSearchController::newTreeToCheck();
            tip->right->inGroup = (i % 2) == 0;
            tip = tip->right.get();
        }
        return root;
    };
    {
        auto t = chain();
        t.reset();
    }
    QBZTSearchController c;
    c.isSameSearch = true;
    c.freeUnusedTreeNodes(chain());
    ASSERT_TRUE(c.cStyleArray);
    EXPECT_EQ(c.cStyleArray->size(), size_t(depth / 2));
}

TEST(SearchRecords, SetcStyleArrayKeepsAnExistingList)
{
    QBZTSearchController c;
    auto first = std::make_shared<ArrayCStyle>();
    first->push_front(node("first", true));
    EXPECT_TRUE(c.setcStyleArray(first));
    auto second = std::make_shared<ArrayCStyle>();
    second->push_front(node("second", true));
    EXPECT_FALSE(c.setcStyleArray(second));
    EXPECT_EQ(resultNames(c), QStringList{"first"});
}

TEST(SearchRecords, ReleaseUnusedMemoryItem)
{
    QBZTSearchController c;
    SearchItemInfo empty;
    c.releaseUnusedMemoryItem(empty);  // nothing to free; still usable
    empty.setOriginalName("still usable");
    EXPECT_EQ(empty.originalName(), "still usable");

    // A Mail item: the receiver's share of the mail information outlives the node.
    const QVariantMap mailInfo{{"subject", "hello"}};
    auto n = QBZTSearchController::newTreeToCheck();
    n->item.setOriginalName("1.emlx");
    n->item.setExtension("emlx");
    n->item.setComparisonName("1");
    n->item.isMail = true;
    n->item.setSongInfo(std::make_unique<SongInfo>());
    n->item.setExifInfo(std::make_unique<ExifInfo>());
    n->item.setImageDigest(std::make_unique<ImageDigest>(ImageDigest{10, 20}));
    n->item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
    n->item.appSuppInfo()->itemID = mailInfo;
    const QVariant kept = n->item.appSuppInfo()->itemID;
    c.releaseUnusedMemoryItem(n->item);
    EXPECT_TRUE(n->item.originalName().isNull());
    EXPECT_TRUE(n->item.extension().isNull());
    EXPECT_FALSE(n->item.comparisonName().isValid());
    EXPECT_FALSE(n->item.songInfo() || n->item.exifInfo() || n->item.appSuppInfo() || n->item.imageDigest());
    c.releaseSingleNode(std::move(n));
    EXPECT_EQ(kept.toMap().value("subject").toString(), "hello");
}

TEST(SearchRecords, GroupCounterIsOwnedByItsMembers)
{
    GroupCounter counter = makeGroupCounter();
    const qint64 live = GroupCounter::liveCounters();
    auto a = node("a", true);
    auto b = node("b", true);
    a->itemsInGroup = counter;
    b->itemsInGroup = counter;
    ++*b->itemsInGroup;
    counter.reset();
    EXPECT_EQ(a->itemsInGroup->load(), 2u);
    QBZTSearchController c;
    c.releaseSingleNode(std::move(a));
    EXPECT_EQ(GroupCounter::liveCounters(), live);
    EXPECT_EQ(b->itemsInGroup.useCount(), 1u);
    c.releaseSingleNode(std::move(b));
    EXPECT_EQ(GroupCounter::liveCounters(), live - 1);  // the last member freed it
}

TEST(SearchRecords, MovingAnItemMovesWhatItOwns)
{
    SearchItemInfo a;
    a.setSongInfo(std::make_unique<SongInfo>());
    a.songInfo()->title = "Song";
    SongInfo* held = a.songInfo();
    ItemInfoArrayCStyle queue;
    queue.push_back(std::move(a));
    EXPECT_FALSE(a.songInfo());
    EXPECT_EQ(queue.front().songInfo(), held);

    QBZTSearchController c;
    c.itemInfoCStyle = std::move(queue);
    c.freeUnusedInfoCStyle();
    EXPECT_TRUE(c.itemInfoCStyle.empty());
}

TEST(SearchRecords, FreeFolderContentArrayRoutesGroupedFoldersOnly)
{
    QBZTSearchController c;
    c.folderContentArray.push_back(node("grouped", true));
    c.folderContentArray.push_back(node("alone", false));
    c.freeFolderContentArray();
    EXPECT_TRUE(c.folderContentArray.empty());
    EXPECT_EQ(resultNames(c), QStringList{"grouped"});
}

TEST(SearchRecords, ItemIdAnswersTheFirstMatchOnThePath)
{
    // 10(label 1) -> right 10(label 2); left 5(label 3)
    auto root = std::make_unique<IdsTree>();
    root->id = 10;
    root->label = 1;
    root->right = std::make_unique<IdsTree>();
    root->right->id = 10;
    root->right->label = 2;
    root->left = std::make_unique<IdsTree>();
    root->left->id = 5;
    root->left->label = 3;
    qint16 label = -1;
    EXPECT_EQ(itemId(10, root.get(), &label), 1);
    EXPECT_EQ(label, 1);
    EXPECT_EQ(itemId(5, root.get(), &label), 1);
    EXPECT_EQ(label, 3);
    label = 42;
    EXPECT_EQ(itemId(7, root.get(), &label), 0);
    EXPECT_EQ(label, 42);
    EXPECT_EQ(itemId(7, nullptr, &label), 0);
}

} // namespace

// The flags and the label of a record live in the padding of the structures
// before them: storing a whole structure leaves its neighbours alone, and a
// moved record keeps every field.
TEST(SearchRecords, StoringAStructureKeepsTheFieldsPackedBesideIt)
{
    SearchItemInfo item;
    item.isMail = item.isLocked = item.isFolder = true;
    item.isPackage = item.isApplication = item.isImageContent = true;
    item.ferrowLabel = 7;
    item.setItemCount(42);
    item.setExtension("txt");
    item.setComparisonName(QVariant(3));

    SearchWalkFacts facts;
    facts.size = 5;
    facts.kind = S_IFREG;
    facts.hasTime = true;
    item.walked = facts;
    SearchFileInfo info;
    info.fileType = 0x54455854;
    info.locationH = -3;
    item.setFileInfo(info);
    item.permissions = SearchPermissionInfo();

    auto check = [](const SearchItemInfo& i) {
        EXPECT_TRUE(i.isMail && i.isLocked && i.isFolder && i.isPackage && i.isApplication && i.isImageContent);
        EXPECT_EQ(i.ferrowLabel, 7);
        EXPECT_EQ(i.itemCount(), 42);
        EXPECT_EQ(i.walked.size, 5u);
        EXPECT_EQ(i.walked.kind, S_IFREG);
        EXPECT_TRUE(i.walked.hasTime);
        EXPECT_EQ(i.fileInfo().fileType, 0x54455854u);
        EXPECT_EQ(i.fileInfo().locationH, -3);
        EXPECT_EQ(i.extension(), "txt");
        EXPECT_EQ(i.comparisonName(), QVariant(3));
    };
    check(item);
    SearchItemInfo moved = std::move(item);
    check(moved);

    item.setExtension(QString());
    item.setComparisonName(QVariant());
    EXPECT_TRUE(item.extension().isNull());
    EXPECT_FALSE(item.comparisonName().isValid());
    item.setExtension(QString(""));
    EXPECT_FALSE(item.extension().isNull());
    EXPECT_TRUE(item.extension().isEmpty());
}

// A block-sum cache keeps its values through every change of length: inside
// the array, moved out to a buffer of its own, trimmed back in, and copied.
TEST(SearchRecords, BlockSumCacheKeepsItsValuesAcrossLengths)
{
    CRCCache c(2, 7u);
    std::vector<quint32> model(2, 7u);
    auto same = [&] { return std::equal(c.begin(), c.end(), model.begin(), model.end()); };
    for (std::size_t n : {3u, 4u, 5u, 9u, 40u, 12u, 3u, 0u, 6u}) {
        c.resize(n, quint32(n));
        model.resize(n, quint32(n));
        if (n)
            c[n - 1] = model[n - 1] = quint32(1000 + n);
        EXPECT_TRUE(same()) << n;
        c.shrink_to_fit();
        EXPECT_TRUE(same()) << n;
        const CRCCache copy = c;
        EXPECT_EQ(copy, c);
    }
    c.assign(3, 5u);
    EXPECT_EQ(c, (CRCCache{5, 5, 5}));
}

TEST(SearchRecords, ANodesCacheSlotHoldsAOneBlockSumInPlaceAndGivesItBackAsItsCache)
{
    struct Case {
        const char* what;
        CRCCache cache;
        bool inPlace;
    };
    const Case cases[] = {
        {"one block", CRCCache{0u, 0x12345678u}, true},
        {"one block, sum 0", CRCCache{0u, 0u}, true},
        {"one block, every bit of the sum", CRCCache{0u, 0xFFFFFFFFu}, true},
        {"two blocks", CRCCache{1u, 7u, 9u}, false},
        {"block 0 of a longer file, with room", CRCCache{0u, 7u, 0u}, false},
        {"an image digest", CRCCache{4000u, 0xABCDu}, false},
        {"a long cache", CRCCache(600, 3u), false},
    };
    for (const Case& tc : cases) {
        CacheSlot slot;
        EXPECT_FALSE(slot) << tc.what;
        slot = std::make_unique<CRCCache>(tc.cache);
        EXPECT_TRUE(slot) << tc.what;
        EXPECT_EQ(slot.holdsOneBlockSum(), tc.inPlace) << tc.what;
        // Moved with its node; taken out whole; put back as it was.
        CacheSlot moved(std::move(slot));
        EXPECT_FALSE(slot) << tc.what;
        std::unique_ptr<CRCCache> out = moved.take();
        EXPECT_FALSE(moved) << tc.what;
        ASSERT_TRUE(out) << tc.what;
        EXPECT_EQ(*out, tc.cache) << tc.what;
        moved.put(std::move(out));
        EXPECT_EQ(moved.holdsOneBlockSum(), tc.inPlace) << tc.what;
        EXPECT_EQ(*moved.take(), tc.cache) << tc.what;
        moved = std::make_unique<CRCCache>(tc.cache);
        moved.reset();
        EXPECT_FALSE(moved) << tc.what;
    }
    CacheSlot empty;
    EXPECT_FALSE(empty.take());
    empty.put(nullptr);
    EXPECT_FALSE(empty);
}
