// The smart-basket search over the found items of a real duplicates search
// and over groups made by hand: the default pair, exclusion, removed
// members, extreme values, duplicate-in and location priorities.
#include "ResultsSupport.h"
#include "SmartSupport.h"

#include "baskets/QBZTSmartBasketSearch.h"
#include "results/QBZTFoundItemsController.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;
using namespace ferrow::test::smart;

namespace {

// Code 0 picks one item of each group, code 1 all but one. The optional array names the baskets
// whose items are to be left out; when it is empty the key is not written at all.
QVariantMap report(int code, const QVariantList& basketArray = {})
{
    QVariantMap d{{"isReportGroup", true}, {"reportGroupStruct", QVariantMap{{"whichItem", code}}}};
    if (!basketArray.isEmpty())
        d.insert("basketArray", basketArray);
    return d;
}

// A window's baskets for the search: their criteria by object.
class Window : public QBZTSmartBasketSearchDelegate {
public:
    QMap<QObject*, QVariantMap> criteria;
    QList<QObject*> notEmpty;
    QList<QObject*> allNotEmptyUsersBaskets() override { return notEmpty; }
    // A basket without an entry gives an empty map, so tests need to register only the baskets
    // whose criteria matter.
    QVariantMap criteriaOfBasket(QObject* b) override { return criteria.value(b); }
};

// Keys each item by its group number. Items removed from the result have group -1 and so gather
// under that key, which lets a test check that none of them was chosen.
QMap<qint32, FoundItemList> byGroup(const FoundItemList& items)
{
    QMap<qint32, FoundItemList> out;
    for (const FoundItemPtr& i : items)
        out[i->groupCount()].push_back(i);
    return out;
}

class SmartBasketSearchTest : public ::testing::Test {
protected:
    // The found items of a real search of the duplicates tree (groups of 3,
    // 2 and 2 copies).
    FoundItemList realResult(const QVariantMap& criteria, bool* isSame = nullptr)
    {
        const QString loc = makeDuplicatesTree(tree);
        SearchRun search({loc}, criteria);
        controller = std::make_unique<QBZTFoundItemsController>(nullptr, &column, &column);
        controller->setResultPanel(&panel);
        controller->createListWithResult(search.result());
        // The list is built in the background, and the search it is built from ends with this
        // function, so the wait must come before the return. EXPECT is used because an ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return controller->listIsBuilt(); }, 20000));
        if (isSame)
            *isSame = controller->isSameSearch();
        return controller->allItems();
    }
    // Each call makes a new search object and gets the chosen items back directly. By default the
    // result counts as one of duplicates, there is no window to ask about baskets, and the highest
    // location label is 0.
    FoundItemList run(const FoundItemList& items, const QVariantMap& criteria, bool isSameSearch = true,
                      QBZTSmartBasketSearchDelegate* delegate = nullptr, int maxLabel = 0)
    {
        QBZTSmartBasketSearch s({{"isSameSearch", isSameSearch}, {"maxFerrowLabel", maxLabel}}, delegate);
        return s.prepareToSearchIn(items, criteria);
    }

    PublishedPreferences prefs;
    TempTree tree;
    RecordingBasketColumn column;
    QBZTResultPanel panel;
    // Must stay the last member: members are destroyed in reverse order, so the controller goes
    // before the panel and the column it was given pointers to.
    std::unique_ptr<QBZTFoundItemsController> controller;
};

} // namespace

TEST_F(SmartBasketSearchTest, TheDefaultPairSplitsEveryGroupIntoOneToKeepAndTheRestToRemove)
{
    const FoundItemList all = realResult(sameContentCriteria());
    ASSERT_EQ(all.size(), 7u);
    const FoundItemList keep = run(all, report(0));
    const FoundItemList remove = run(all, report(1));
    // Groups of 3, 2 and 2 give one each to keep, 3 in all, and 2 + 1 + 1 = 4 to remove.
    EXPECT_EQ(keep.size(), 3u);
    EXPECT_EQ(remove.size(), 4u);
    const auto groups = byGroup(all), kept = byGroup(keep), removed = byGroup(remove);
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        SCOPED_TRACE(testing::Message() << "group " << it.key());
        // An assertion, not an expectation, because front() below needs a non-empty list.
        ASSERT_EQ(kept.value(it.key()).size(), 1u);
        EXPECT_EQ(removed.value(it.key()).size(), it.value().size() - 1);
        // The one kept is exactly the one "all but one" leaves.
        QSet<QBZTFoundItem*> both;
        // Items are compared by address, so two copies with equal names cannot be mistaken for
        // each other.
        for (const FoundItemPtr& i : removed.value(it.key()))
            both.insert(i.get());
        EXPECT_FALSE(both.contains(kept.value(it.key()).front().get()));
    }
    // Trashing "all but one" leaves one copy of every group on disk.
    QSet<QString> left;
    QSet<QBZTFoundItem*> gone;
    for (const FoundItemPtr& i : remove)
        gone.insert(i.get());
    for (const FoundItemPtr& i : all)
        if (!gone.contains(i.get()))
            left.insert(QString::number(i->groupCount()));
    // Each group number enters the set once, so its size is the number of groups that still have a
    // copy: 3 of 3.
    EXPECT_EQ(left.size(), groups.size());
}

TEST_F(SmartBasketSearchTest, AGroupWithAMemberMissingKeepsOneCopy)
{
    FoundItemList all = realResult(sameContentCriteria());
    const auto groups = byGroup(all);
    // The key is read straight from the iterator found, which is valid only because the tree has a
    // group of three.
    const qint32 big = std::find_if(groups.begin(), groups.end(), [](const FoundItemList& g) { return g.size() == 3; }).key();
    struct Case {
        const char* what;
        bool removeFromWindow;   // removed from the result (group -1), else only absent from the list
        size_t expectInBigGroup;
    };
    const Case cases[] = {
        {"all three listed", false, 2},
        {"one absent from a reopened result, stale counter", false, 1},
        {"one trashed from the window (last: it changes the item)", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the list is copied; the items themselves are shared, so a change to one of them
        // lasts into later rows.
        FoundItemList items = all;
        // The first row is the baseline and loses nothing; the other rows take the first listed
        // member out of the big group.
        if (&c != &cases[0]) {
            auto victim = std::find_if(items.begin(), items.end(), [&](const FoundItemPtr& i) { return i->groupCount() == big; });
            // The pointer is copied out before the erase, which makes the iterator invalid.
            FoundItemPtr v = *victim;
            items.erase(victim);
            if (c.removeFromWindow) {
                v->itemWillRemoveWithFlag();
                items.push_back(v);   // still listed, but gone from its group
            }
        }
        const auto removed = byGroup(run(items, report(1)));
        // Three members leave 2 to remove. With one absent or trashed, two remain and only 1 may
        // be chosen: a search that still counted three would choose both and leave no copy.
        EXPECT_EQ(removed.value(big).size(), c.expectInBigGroup);
        // The trashed item is still in the list with group -1; it must neither be chosen nor be
        // treated as a group of its own.
        EXPECT_FALSE(removed.contains(-1));
    }
}

TEST_F(SmartBasketSearchTest, GroupCriteriaOnAUniqueSearchGiveNothing)
{
    bool same = true;
    const FoundItemList all = realResult(uniqueNameCriteria(), &same);
    ASSERT_FALSE(all.empty());
    EXPECT_FALSE(same);
    // The items of a unique search are not copies of each other, so with the flag false both
    // halves of the pair come out empty rather than offering files for removal.
    EXPECT_TRUE(run(all, report(1), same).empty());
    EXPECT_TRUE(run(all, report(0), same).empty());
    // An item-level criterion still works there.
    EXPECT_FALSE(run(all, {{"isName", true}, {"nameStruct", QVariantMap{{"whichItem", 1}, {"string", "report"}}}}, same)
                     .empty());
}

TEST_F(SmartBasketSearchTest, ExcludedBasketsLeaveTheGroupFirst)
{
    const FoundItemList all = realResult(sameContentCriteria());
    QObject oneOfEach;
    Window window;
    window.notEmpty = {&oneOfEach};
    // Exclusion goes by the baskets noted on each item, so the three kept copies must be marked
    // before the next search runs.
    for (const FoundItemPtr& i : run(all, report(0)))
        i->addBasket(&oneOfEach);
    // Live form: the basket object; then "every non-empty user basket".
    for (const QVariantList& live : {QVariantList{QVariant::fromValue<QObject*>(&oneOfEach)}, QVariantList{1001}}) {
        const FoundItemList chosen = run(all, report(1, live), true, &window);
        // Taking out the 3 kept copies leaves 2 + 1 + 1 = 4, and all of them are chosen. The
        // excluded copy counts as the one that stays; if another were held back in each group,
        // only 1 item would come out.
        EXPECT_EQ(chosen.size(), 4u);
        for (const FoundItemPtr& i : chosen)
            EXPECT_FALSE(i->baskets().contains(&oneOfEach));
    }
}

TEST_F(SmartBasketSearchTest, ExtremeValuesAndDuplicateIn)
{
    // The third value is the location label. The sizes are 1, 4 and 4 bytes in group 1, 2 and 2 in
    // group 2, and 1 and 2 in group 3; only group 2 lies wholly in one location.
    const FoundItemList items = makeItems(tree, {{"g1/small", 1, 0, "a"},
                                                 {"g1/big", 1, 1, "aaaa"},
                                                 {"g1/big2", 1, 2, "aaaa"},
                                                 {"g2/same1", 2, 0, "bb"},
                                                 {"g2/same2", 2, 0, "bb"},
                                                 {"g3/x", 3, 0, "c"},
                                                 {"g3/y", 3, 2, "cc"}});
    // Code 1 means "is" and 2 "is not"; the second choice is 1 for the smallest and 2 for the
    // biggest. The last flag lets all tied items in instead of one.
    const auto sizeGroup = [](int code, int which, bool multiple) {
        return QVariantMap{{"isSizeGroup", true},
                           {"sizeGroupStruct", QVariantMap{{"whichItem", code}, {"whichItem2", which}, {"multipleReport", multiple}}}};
    };
    // Built on "one of each group", so every group that passes the location test gives a single
    // item.
    const auto dupeIn = [](int code, const QVariantList& labels) {
        QVariantMap d = report(0);
        d.insert("isDuplicateIn", true);
        d.insert("duplicateInStruct", QVariantMap{{"whichItem", code}, {"whichItems", labels}});
        return d;
    };
    struct Case {
        const char* what;
        QVariantMap criteria;
        QStringList expect;
    };
    // Group 2 has no size extreme because its members are equal, so it gives nothing even with
    // ties allowed. "Not biggest" leaves out both 4-byte files, not just the one picked as
    // biggest. In the last row label 2 decides which groups pass, not which item is taken: "small"
    // and "x" both lie at label 0.
    const Case cases[] = {
        {"biggest", sizeGroup(1, 2, false), {"big", "y"}},
        {"biggest with ties", sizeGroup(1, 2, true), {"big", "big2", "y"}},
        {"smallest", sizeGroup(1, 1, false), {"small", "x"}},
        {"not biggest", sizeGroup(2, 2, false), {"small", "x"}},
        {"duplicate in one location only", dupeIn(1, {11}), {"same1"}},
        {"duplicate in several locations", dupeIn(2, {11}), {"small", "x"}},
        {"duplicate in all three locations", dupeIn(1, {12}), {"small"}},
        {"duplicate in label 2", dupeIn(1, {2}), {"small", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A highest label of 2 means labels 0, 1 and 2, the three locations that "all" has to
        // cover; only group 1 has a copy in each.
        QStringList got = namesOf(run(items, c.criteria, true, nullptr, 2));
        got.sort();
        QStringList want = c.expect;
        want.sort();
        EXPECT_EQ(got, want);
    }
}

TEST_F(SmartBasketSearchTest, NewestAndOldestOfEachGroupAreNeverSwapped)
{
    // Two groups, each with an old, a middle and a new copy, listed in an
    // order that is neither; a fourth copy of the second group ties the new
    // one.
    const QDateTime day(QDate(2012, 6, 1), QTime(12, 0));
    // The first group differs by days, the second by 60 seconds around noon of a single day, so
    // comparing dates without the time would fail.
    const FoundItemList items = makeItems(tree, {{.name = "g1/mid", .group = 1, .modified = day.addDays(5)},
                                                 {.name = "g1/new", .group = 1, .modified = day.addDays(9)},
                                                 {.name = "g1/old", .group = 1, .modified = day},
                                                 {.name = "g2/new", .group = 2, .modified = day.addSecs(60)},
                                                 {.name = "g2/old", .group = 2, .modified = day.addSecs(-60)},
                                                 {.name = "g2/mid", .group = 2, .modified = day},
                                                 {.name = "g2/new too", .group = 2, .modified = day.addSecs(60)}});
    // Here the second choice is 1 for the newest and 2 for the oldest, so the higher value comes
    // first, the other way round from the size criterion.
    const auto dateGroup = [](const char* flag, const char* structKey, int code, int which, bool multiple) {
        return QVariantMap{{flag, true},
                           {structKey, QVariantMap{{"whichItem", code}, {"whichItem2", which}, {"multipleReport", multiple}}}};
    };
    struct Case {
        const char* what;
        QVariantMap criteria;
        QStringList expect; // paths below the tree
    };
    const char* mod = "isDateModifiedGroup";
    const char* modStruct = "dateModifiedGroupStruct";
    const char* cre = "isDateCreatedGroup";
    const char* creStruct = "dateCreatedGroupStruct";
    // With "new" and "new too" tied, "the newest" gives just one of them, yet "all but the newest"
    // leaves out both. The two choices therefore do not add up to the whole group, and a tied copy
    // is never offered as an older one.
    const Case cases[] = {
        {"modified: the newest", dateGroup(mod, modStruct, 1, 1, false), {"g1/new", "g2/new"}},
        {"modified: the newest with ties", dateGroup(mod, modStruct, 1, 1, true), {"g1/new", "g2/new", "g2/new too"}},
        {"modified: the oldest", dateGroup(mod, modStruct, 1, 2, false), {"g1/old", "g2/old"}},
        {"modified: all but the newest", dateGroup(mod, modStruct, 2, 1, false), {"g1/mid", "g1/old", "g2/mid", "g2/old"}},
        {"modified: all but the oldest", dateGroup(mod, modStruct, 2, 2, false),
         {"g1/mid", "g1/new", "g2/mid", "g2/new", "g2/new too"}},
        {"created: the newest", dateGroup(cre, creStruct, 1, 1, false), {"g1/new", "g2/new"}},
        {"created: all but the newest", dateGroup(cre, creStruct, 2, 1, false), {"g1/mid", "g1/old", "g2/mid", "g2/old"}},
        {"created: the oldest", dateGroup(cre, creStruct, 1, 2, false), {"g1/old", "g2/old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got;
        for (const FoundItemPtr& i : run(items, c.criteria))
            got << QFileInfo(i->path()).dir().dirName() + "/" + i->name();
        got.sort();
        // Only the result is sorted, so the lists in the table must be written in sorted order.
        EXPECT_EQ(got, c.expect);
    }
}

TEST_F(SmartBasketSearchTest, ASongWhoseBitRateWasNotReadIsNeverTheExtreme)
{
    // One group of three copies: 128 and 320 kbit/s, and one whose rate
    // could not be read.
    // MPEG-1 layer III frames at 44.1 kHz: 128 kbit/s (417 bytes) and
    // 320 kbit/s (1044 bytes); the third file holds no frame at all.
    const auto frames = [](const char* header, int size) {
        // The length of 4 is given because the header ends in a zero byte, at which a plain C
        // string would stop. Zeros fill the frame up to its full size, so the next header starts
        // exactly where a reader expects it: 4 + 413 = 417 bytes for the lower rate.
        return (QByteArray(header, 4) + QByteArray(size - 4, '\0')).repeated(40);
    };
    const FoundItemList items = makeItems(tree, {{"g/low.mp3", 1, 0, frames("\xFF\xFB\x90\x00", 417)},
                                                 {"g/high.mp3", 1, 0, frames("\xFF\xFB\xE0\x00", 1044)},
                                                 {"g/unread.mp3", 1, 0, QByteArray(3000, 'z')}});
    const auto bitRateGroup = [](int code, int which) {
        return QVariantMap{{"isBitRateGroup", true},
                           {"bitRateGroupStruct", QVariantMap{{"whichItem", code}, {"whichItem2", which}}}};
    };
    struct Case {
        const char* what;
        QVariantMap criteria;
        QStringList expect;
    };
    // The unread file is in neither "is" row and in both "is not" rows. Were a missing rate taken
    // as 0, it would win as the lowest and push "low.mp3" out of the first row.
    const Case cases[] = {
        {"lowest, is", bitRateGroup(1, 1), {"low.mp3"}},
        {"highest, is", bitRateGroup(1, 2), {"high.mp3"}},
        {"lowest, is not", bitRateGroup(2, 1), {"high.mp3", "unread.mp3"}},
        {"highest, is not", bitRateGroup(2, 2), {"low.mp3", "unread.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got = namesOf(run(items, c.criteria, true, nullptr, 2));
        got.sort();
        EXPECT_EQ(got, c.expect);
    }
}

TEST_F(SmartBasketSearchTest, LocationPriorities)
{
    // Group 1 lies at labels 0 and 1, group 2 at labels 2 and 3; the priorities below cover only
    // the first two.
    const FoundItemList items = makeItems(tree, {{"l0/a", 1, 0}, {"l1/a", 1, 1}, {"l2/b", 2, 2}, {"l3/b", 2, 3}});
    // Code 0 picks the master of each group, code 1 the items to remove. The larger priority
    // number wins.
    const auto priority = [](int code) {
        return QVariantMap{{"isPriorityGroup", true},
                           {"priorityGroupStruct",
                            QVariantMap{{"whichItem", code},
                                        {"locsInfo", QVariantList{QVariantMap{{"ferrowLabel", 0}, {"priority", 1}},
                                                                  QVariantMap{{"ferrowLabel", 1}, {"priority", 2}}}}}}};
    };
    Window window;
    const FoundItemList masters = run(items, priority(0), true, &window);
    // Label 1 has the higher priority; group 2 has no entry: the highest
    // label in no basket.
    EXPECT_EQ(namesOf(masters), QStringList({"a", "b"}));
    // Both copies in a group have the same name, so only the label shows which was picked: 1 for
    // its priority of 2 against 1, and 3 as the highest label of a group without entries.
    EXPECT_EQ(masters[0]->ferrowLabel(), 1);
    EXPECT_EQ(masters[1]->ferrowLabel(), 3);

    QObject mastersBasket;
    // The second pass builds on the first: the masters' basket must be known to the window with
    // its criteria and also be noted on the items it holds.
    window.criteria.insert(&mastersBasket, priority(0));
    for (const FoundItemPtr& i : masters)
        i->addBasket(&mastersBasket);
    const FoundItemList toRemove = run(items, priority(1), true, &window);
    // Four items less the two masters leave "l0/a" and "l2/b".
    ASSERT_EQ(toRemove.size(), 2u);
    for (const FoundItemPtr& i : toRemove)
        EXPECT_FALSE(i->baskets().contains(&mastersBasket));
}

TEST_F(SmartBasketSearchTest, LibraryPools)
{
    // The slots are static and outlast a single search. They are cleared before, between and after
    // the playlist searches so that none of these starts with what another left.
    QBZTSmartBasketCriteria::clearHandOffSlots();
    const FoundItemList items = makeItems(tree, {{"s1.mp3"}, {"s2.mp3"}, {"s3.mp3"}, {"m.eml"}, {"p.jpg"}});
    // The window's iTunes songs are the three mp3 files, its mails the eml.
    class Libraries : public QBZTSmartBasketSearchDelegate {
    public:
        FoundItemList songs, mails;
        // Tag 0 asks for the songs and 4 for the mails. No value for other tags says there is no
        // such library, which is not the same as an empty one.
        std::optional<FoundItemList> libraryItems(int tag) override
        {
            if (tag == 0)
                return songs;
            if (tag == 4)
                return mails;
            return std::nullopt;
        }
    } window;
    window.songs = {items[0], items[1], items[2]};
    window.mails = {items[3]};
    // Builds a single playlist whose members are passed as the found items themselves. Code 1 asks
    // for songs in it, code 2 for songs outside it.
    const auto isIn = [](int code, const FoundItemList& in) {
        QVariantList child;
        for (const FoundItemPtr& i : in)
            child << QVariant::fromValue(i);
        return QVariantMap{{"isiTunesIsIn", true},
                           {"iTunesIsInStruct",
                            QVariantMap{{"whichItem", code},
                                        {"libArray", QVariantList{QVariantMap{{"name", "Road trip"}, {"child", child}}}}}}};
    };
    EXPECT_EQ(namesOf(run(items, isIn(1, {items[1]}), true, &window)), QStringList({"s2.mp3"}));
    QBZTSmartBasketCriteria::clearHandOffSlots();
    // "Not in" is taken within the songs: s1, s2 and s3 less s2 leaves two. The mail and the
    // picture are not in the playlist either, but they do not come up.
    EXPECT_EQ(namesOf(run(items, isIn(2, {items[1]}), true, &window)), QStringList({"s1.mp3", "s3.mp3"}));
    QBZTSmartBasketCriteria::clearHandOffSlots();

    const auto lib = [](const char* flag, const char* key, int code) {
        return QVariantMap{{flag, true}, {key, QVariantMap{{"whichItem", code}}}};
    };
    EXPECT_EQ(namesOf(run(items, lib("isMailLib", "mailLibStruct", 1), true, &window)), QStringList({"m.eml"}));
    // Not in the mail library: what is left are the files that are mails
    // (none but the library's own) ...
    EXPECT_TRUE(run(items, lib("isMailLib", "mailLibStruct", 2), true, &window).empty());
    // ... and with the iTunes library flag also set they are filtered as songs.
    QVariantMap both = lib("isiTunesLib", "iTunesLibStruct", 1);
    // Inserting a whole map merges it; the two criteria use different keys, so neither overwrites
    // the other.
    both.insert(lib("isMailLib", "mailLibStruct", 2));
    EXPECT_EQ(namesOf(run(items, both, true, &window)), QStringList({"s1.mp3", "s2.mp3", "s3.mp3"}));
}
