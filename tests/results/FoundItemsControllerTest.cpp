// The found-items controller over the result of a real search: building,
// handing the nodes back, the basket set-up pipeline and its notifications,
// sessions, sorting, stripes and the search field.
#include "ResultsSupport.h"

#include "engine/SearchKeys.h"
#include "foundation/QBFerrowAppColumnSessions.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <thread>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// Counts the posts of one notification name.
class Heard : public QObject {
public:
    // The object is optional: left out, a post is heard whatever its object, as with loaded in the
    // first test. The callback keeps a pointer to this Heard, which as a QObject cannot be copied
    // or moved away from that address.
    Heard(NotificationCenter& center, const QString& name, const QString& object = {})
    {
        center.addObserver(this, name, object, [this](const Notification& n) {
            ++count;
            last = n;
        });
    }
    int count = 0;
    Notification last;
};

// Stays in the event loop for ms, so late posts would arrive.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition turns true once ms has passed, and the time limit lies a second beyond it, so
    // the elapsed time ends the wait and not the limit.
    waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// A result list made by hand: one node per (name, group) pair.
QVariantMap handMadeResult(TempTree& tree, const QList<std::pair<QString, quint32>>& entries)
{
    auto list = std::make_shared<ArrayCStyle>();
    QMap<quint32, GroupCounter> counters;
    for (const auto& [name, group] : entries) {
        auto n = std::make_unique<TreeToCheck>();
        // Each file holds its own name as text, folder part included. For plain ASCII names the
        // character count stored in dataSize therefore equals the bytes on disk: "m/2" gives 3.
        n->item.ref = FileRef::fromPath(tree.file(name, name.toUtf8()));
        n->item.setOriginalName(QFileInfo(name).fileName());
        n->item.dataSize = quint64(name.size());
        n->groupNumber = group;
        // Group 0 means no group: such a node gets no counter and adds nothing to kGroupCount. For
        // the others the counter starts at 0 and goes up by one with each member. Entries in
        // groups 1, 1 and 0 give one counter holding 2, a group count of 1 and a result count of
        // 3.
        if (group) {
            if (!counters.contains(group))
                counters[group] = makeGroupCounter(0);
            ++*counters[group];
            n->itemsInGroup = counters[group];
        }
        list->push_back(std::move(n));
    }
    // The types matter as much as the values: a group count, flag or location list of another type
    // is read as 0, false or an empty list, as the test with wrong types shows.
    return {{kResult, QVariant::fromValue(SearchResultList(list))},
            {kIsSameSearch, true},
            {kGroupCount, uint(counters.size())},
            {kResultCount, qulonglong(entries.size())}};
}

class FoundItemsControllerTest : public ::testing::Test {
protected:
    // Builds the list of result with a recording column; waits for it.
    std::unique_ptr<QBZTFoundItemsController> build(const QVariantMap& result)
    {
        return builtController(result, column, panel);
    }

    PublishedPreferences prefs;
    TempTree tree;
    // These objects are lent to the controllers, which the tests hold in local variables. Locals
    // are destroyed before the fixture, so no controller outlives its column or panel.
    RecordingBasketColumn column;
    RecordingView view;
    QBZTResultPanel panel;
};

} // namespace

TEST_F(FoundItemsControllerTest, ARealSearchBecomesOneItemPerNodeAndEveryNodeGoesBack)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    const QVariantMap& result = search.result();
    ASSERT_EQ(result.value(kResultCount).toInt(), 7);
    // The list is shared, so the test's pointer sees the same list the controller takes its nodes
    // from, and finding it empty afterwards shows that each one was moved out.
    SearchResultList list = result.value(kResult).value<SearchResultList>();
    ASSERT_TRUE(list);

    Heard loaded(NotificationCenter::distributed(), "loadFoundItemsDidTerminate");
    Heard continued(NotificationCenter::distributed(), "continueSavedResultWithController", ids::kApplication);
    auto c = build(result);

    EXPECT_TRUE(list->empty());   // every node was taken and handed back
    EXPECT_TRUE(search.engine().displayingFoundItemsDidTerminateFlag());
    const FoundItemList all = c->allItems();
    ASSERT_EQ(all.size(), 7u);
    QMap<qint32, QStringList> groups;
    for (const FoundItemPtr& item : all) {
        groups[item->groupCount()] << item->name();
        // The nodes are gone: only the members share the counter now.
        EXPECT_EQ(item->itemsInGroup(), 0u + quint32(std::count_if(all.begin(), all.end(), [&](const FoundItemPtr& o) {
                                              return o->groupCount() == item->groupCount();
                                          })));
    }
    EXPECT_EQ(groups.size(), 3);
    EXPECT_EQ(c->numberOfItems(), 7);
    EXPECT_EQ(c->groupCount(), 3u);
    EXPECT_TRUE(c->isSameSearch());
    EXPECT_TRUE(column.calls().contains("setIsSameSearch:1"));
    EXPECT_TRUE(column.calls().contains("setIsMulipleLocations:0"));

    ASSERT_TRUE(waitUntil([&] { return loaded.count > 0; }));
    EXPECT_EQ(loaded.last.object, c->idString());
    EXPECT_EQ(loaded.last.userInfo.value("object").toString(), c->idString());

    // The result list asks for the baskets once the list is in.
    c->setupBaskets();
    ASSERT_TRUE(waitUntil([&] { return continued.count > 0; }, 10000));
    // The event loop runs for another 700 ms, so that a second post of either notification would
    // arrive and break the counts of 1 below.
    settle(700);
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(continued.count, 1);
    EXPECT_EQ(continued.last.userInfo.value("itemsCntrl").toLongLong(), ObjectRegistry::idOf(c.get()));
    EXPECT_EQ(column.basket(0).count, 7);
    // The seven files are three of 21 bytes, two of 20 and two of 3000: 63 + 40 + 6000 = 6103
    // bytes, with every duplicate counted and not just one per group.
    EXPECT_EQ(column.basket(0).size, quint64(3 * 21 + 2 * 20 + 2 * 3000));
    EXPECT_EQ(column.countOf("jobDidStart:"), column.countOf("jobDidEnd:"));
    EXPECT_TRUE(column.calls().contains("setSavedBasketIsWorking:0"));
}

TEST_F(FoundItemsControllerTest, SavedBasketsLoadedAtStartAreCollectedBeforeTheResultContinues)
{
    QVariantMap baskets{
        {"Last Basket id", 4},
        {"Kept", QVariantMap{{"Basket id", 4}, {"Criteria", QVariantMap{{"basketName", "Kept"}, {"loadAlways", true}}}}},
        {"Shelved", QVariantMap{{"Basket id", 3}, {"Criteria", QVariantMap{{"basketName", "Shelved"}, {"loadAlways", false}}}}},
        {"Default", QVariantMap{{"Basket id", 1}, {"isDefaultBasket", true}, {"Criteria", QVariantMap{{"basketName", "Default"}}}}},
    };
    prefs.prefs().setObject(baskets, "Baskets");
    QVariantMap result = handMadeResult(tree, {{"a.txt", 1}, {"b.txt", 1}, {"c.txt", 0}});
    result.insert(kStrategyBasketCriteria, QVariantMap{{"basketName", "From a strategy"}});
    int collected = 0;
    Heard continued(NotificationCenter::distributed(), "continueSavedResultWithController", ids::kApplication);
    auto c = std::make_unique<QBZTFoundItemsController>(nullptr, &column, &column);
    c->setSmartItemsCollector([&](QBZTFoundItemsController&, const FoundItemList& items, int index) {
        // The collector announces the start of its job itself. The column's running count must be
        // back at 0 at the end of the test, so each such start has to be met by an end.
        column.jobDidStartForBaketAtIndex(index);
        ++collected;
        return std::optional<FoundItemList>(FoundItemList(items.begin(), items.begin() + 1));
    });
    c->createListWithResult(result);
    ASSERT_TRUE(waitUntil([&] { return c->listIsBuilt(); }));
    c->setupBaskets();
    ASSERT_TRUE(waitUntil([&] { return continued.count > 0; }, 10000));
    settle(500);

    // "Default" (id 1) then "Kept" (id 4), then the strategy basket; not "Shelved".
    EXPECT_EQ(column.basketsCount(), 4);
    // Index 0 is the full list, so the loaded baskets start at 1, and a total of four means that
    // three were loaded.
    EXPECT_EQ(column.basket(1).title, "Default");
    EXPECT_EQ(column.basket(2).title, "Kept");
    EXPECT_EQ(column.basket(3).title, "strategy");
    EXPECT_EQ(collected, 3);
    EXPECT_EQ(continued.count, 1);
    EXPECT_EQ(column.countOf("loadDefaultDidStart:"), 3);
    EXPECT_EQ(column.countOf("loadDefaultDidEnd:"), 3);
    EXPECT_EQ(column.basket(2).items->size(), 1u);
    EXPECT_TRUE(column.calls().contains("setBasketSegBtnEnabled:0"));
    EXPECT_EQ(column.calls().filter("setBasketSegBtnEnabled").last(), "setBasketSegBtnEnabled:1");
    EXPECT_EQ(column.running.load(), 0);

    // A smart basket already collected is shown from its items, not collected again.
    column.select(2);
    c->displayCurrentList(2);
    EXPECT_EQ(c->numberOfItems(), 1);
    EXPECT_EQ(collected, 3);
}

TEST_F(FoundItemsControllerTest, LabelBasketsCountTheirItems)
{
    TempTree second;
    const QString one = makeDuplicatesTree(tree);
    second.file("other/report.txt", "the quarterly report\n");
    SearchRun search({one, second.at("other")}, sameContentCriteria());
    auto c = build(search.result());
    c->setupBaskets();
    // Adding the label baskets and counting their items are separate steps, so both are awaited:
    // the counts below are final only once the job of basket 2 has ended.
    ASSERT_TRUE(waitUntil([&] { return column.countOf("doAddLabelBaskets") == 1 && column.countOf("jobDidEnd:2") == 1; }, 10000));
    EXPECT_EQ(column.basket(1).count + column.basket(2).count, column.basket(0).count);
    EXPECT_EQ(column.basket(2).count, 1);
    column.select(2);
    c->displayCurrentList(2);
    ASSERT_EQ(c->numberOfItems(), 1);
    EXPECT_EQ(c->childAtIndex(0)->name(), "report.txt");
    // Labels number the locations from 0, so the second location has label 1, while its basket has
    // index 2 because index 0 is the full list.
    EXPECT_EQ(c->childAtIndex(0)->ferrowLabel(), 1);
}

TEST_F(FoundItemsControllerTest, AResultWithoutListOrWithWrongTypesGivesAnEmptyOrPlainWindow)
{
    auto empty = build({{kIsSameSearch, true}, {kResultCount, 0}});
    EXPECT_EQ(empty->numberOfItems(), 0);
    empty->setupBaskets();
    ASSERT_TRUE(waitUntil([&] { return column.countOf("setItemsCount:0") > 0; }));
    EXPECT_EQ(column.basket(0).count, 0);
    EXPECT_EQ(column.basket(0).size, 0u);

    QVariantMap odd = handMadeResult(tree, {{"x.txt", 1}, {"y.txt", 1}});
    // None of these is converted: the text "1" does not become a group count of 1, and "yes" does
    // not become true. Each is read as the empty value of its expected type, while the list itself
    // is still built.
    odd.insert(kGroupCount, QStringLiteral("1"));
    odd.insert(kIsSameSearch, QStringLiteral("yes"));
    odd.insert(kLocations, QStringLiteral("not a list"));
    auto c = build(odd);
    EXPECT_EQ(c->numberOfItems(), 2);
    EXPECT_EQ(c->groupCount(), 0u);
    EXPECT_FALSE(c->isSameSearch());
    EXPECT_TRUE(c->searchedLocations().isEmpty());
}

TEST_F(FoundItemsControllerTest, StripesSwitchWhereTheGroupChanges)
{
    auto c = build(handMadeResult(tree, {{"1", 3}, {"2", 3}, {"3", 5}, {"4", 5}, {"5", 5}, {"6", 8}}));
    Heard stripes(NotificationCenter::local(), "updateGroupInfoArray", "window 7");
    // The values alternate between 1 and 2 and move on when the group differs from that of the row
    // before: groups 3, 3, 5, 5, 5, 8 give 1, 1, 2, 2, 2, 1. The group numbers themselves do not
    // matter, so group 8 is back at stripe 1.
    const QVariantList s = c->updateGroupInfoArrayWithObject("window 7");
    QList<int> values;
    for (const QVariant& v : s)
        values << v.toInt();
    EXPECT_EQ(values, (QList<int>{1, 1, 2, 2, 2, 1}));
    EXPECT_EQ(stripes.count, 1);
    EXPECT_EQ(stripes.last.userInfo.value("groupInfoArray").toList(), s);
}

TEST_F(FoundItemsControllerTest, SessionsByKindOfSearch)
{
    struct Case {
        bool same, song, exif;
        const char* session;
    };
    // Songs are looked at before EXIF, so the last case, with both flags set, gets a 1002 name.
    // When kIsSameSearch is false, the song and EXIF names gain " no duplicate", while the plain
    // search changes from 1000 to 1001.
    for (const Case& k : {Case{true, false, false, "1000"}, Case{false, false, false, "1001"},
                          Case{true, true, false, "1002"}, Case{false, true, false, "1002 no duplicate"},
                          Case{true, false, true, "1003"}, Case{false, false, true, "1003 no duplicate"},
                          Case{false, true, true, "1002 no duplicate"}}) {
        auto c = build({{kIsSameSearch, k.same}, {kIsSearchSong, k.song}, {kIsSearchExif, k.exif}});
        // The flag starts as true, the opposite of the expected answer, so the check also shows
        // that currentSession writes it.
        bool user = true;
        EXPECT_EQ(c->currentSession(&user), k.session);
        EXPECT_FALSE(user);
    }
    // A user basket uses its own title and columns.
    RecordingBasketColumn::Basket smart;
    smart.kind = RecordingBasketColumn::Basket::Smart;
    smart.user = true;
    smart.title = "Big files";
    smart.columns = {QVariantMap{{"identifier", "Name"}, {"position", 0}, {"width", 100}}};
    column.addBasket(smart);
    column.select(1);
    auto c = build({{kIsSameSearch, true}});
    bool user = false;
    EXPECT_EQ(c->currentSession(&user), "Big files");
    EXPECT_TRUE(user);
    EXPECT_EQ(c->currentColumns(), smart.columns);
}

TEST_F(FoundItemsControllerTest, AMissingSessionResetsEverySession)
{
    // Just session 1000 is stored, while a search with kIsSameSearch false asks for 1001. That one
    // missing entry replaces the whole dictionary with the defaults, so the single column set here
    // for 1000 is lost too.
    prefs.prefs().setObject(QVariantMap{{"1000", QVariantList{QVariantMap{{"identifier", "Name"}}}}},
                            "List View Sessions");
    auto c = build({{kIsSameSearch, false}});
    const QVariantList columns = c->currentColumns();
    EXPECT_EQ(columns, QBFerrowAppColumnSessions::defaultColumnsForSession(1001, false));
    EXPECT_EQ(prefs.prefs().objectForKey("List View Sessions").toMap(),
              QBFerrowAppColumnSessions::defaultListViewSessions());
}

TEST_F(FoundItemsControllerTest, ThePriorityColumnComesAndGoes)
{
    auto c = build({});
    QVariantList columns;
    for (const char* id : {"A", "B", "C", "D"})
        columns << QVariantMap{{"identifier", id}, {"position", columns.size()}, {"width", 10}};
    const QVariantList original = columns;
    c->updateColumsForPrioirty(columns);   // no priorities: unchanged
    EXPECT_EQ(columns, original);
    QVariantList withPriority = original;
    withPriority.insert(2, QVariantMap{{"identifier", "Priority"}, {"position", 2}, {"width", 20.0}});
    // Inserting at index 2 pushes C and D to indexes 3 and 4, so their stored positions are moved
    // along. Removing the column must bring them back to 2 and 3, or the comparison with original
    // fails.
    for (int i = 3; i < 5; ++i) {
        QVariantMap m = withPriority[i].toMap();
        m["position"] = i;
        withPriority[i] = m;
    }
    c->updateColumsForPrioirty(withPriority);   // removed again
    EXPECT_EQ(withPriority, original);
}

TEST_F(FoundItemsControllerTest, SortingByColumns)
{
    auto c = build(handMadeResult(tree, {{"b.txt", 1}, {"C.md", 1}, {"a", 2}, {"d.jpg", 2}}));
    const auto names = [&] {
        QStringList out;
        for (const FoundItemPtr& i : c->items())
            out << i->name();
        return out;
    };
    using C = QBZTSortDescriptor::Comparison;
    c->sortDataUsingDescriptors({{"Name", true, C::CaseInsensitive}});
    EXPECT_EQ(names(), (QStringList{"a", "b.txt", "C.md", "d.jpg"}));
    EXPECT_TRUE(AscendingDict().value("Name").toBool());
    // The first descriptor decides: group 2 (a, d.jpg) comes before group 1 (b.txt, C.md). The
    // name orders the rows inside a group, ascending even though the groups descend.
    c->sortDataUsingDescriptors({{"DuplicateGroup", false, C::Plain}, {"Name", true, C::CaseInsensitive}});
    EXPECT_EQ(names(), (QStringList{"a", "d.jpg", "b.txt", "C.md"}));
    EXPECT_TRUE(c->sortIsTerminated());

    // The label preference off: a sort by label leaves the order alone.
    prefs.prefs().setObject(false, "Show Ferrow Label");
    c->sortDataUsingDescriptors({{"FerrowLabel", true, C::Plain}});
    EXPECT_EQ(names(), (QStringList{"a", "d.jpg", "b.txt", "C.md"}));

    // A sort by kind has every item's kind read first.
    c->sortDataUsingDescriptors({{"Kind", true, C::LocalizedCaseInsensitive}});
    for (const FoundItemPtr& i : c->items())
        EXPECT_FALSE(i->storedKind().isEmpty()) << i->name().toStdString();
}

TEST_F(FoundItemsControllerTest, PathAndParentSortsUseTheKnownPaths)
{
    RecordingPresenter presenter;
    auto c = build(handMadeResult(tree, {{"b/one", 1}, {"a/two", 1}, {"c/three", 2}, {"a/four", 2}}));
    const auto names = [&] {
        QStringList out;
        for (const FoundItemPtr& i : c->items())
            out << i->name();
        return out;
    };
    FoundItemPtr gone, moved;
    for (const FoundItemPtr& i : c->items()) {
        if (i->name() == "three")
            gone = i;
        if (i->name() == "one")
            moved = i;
    }
    // One item found gone before the sort sorts as an empty path; one that
    // vanished unseen keeps its known place, and nobody is warned by a sort.
    ASSERT_EQ(gone->path(), tree.at("c/three"));
    ASSERT_EQ(moved->path(), tree.at("b/one"));
    ASSERT_TRUE(QFile::remove(tree.at("c/three")));
    // Asking for the path is how the item learns that its file is gone. It also causes the first
    // warning, awaited next so that it cannot be mistaken for one raised by the sorts.
    EXPECT_EQ(gone->path(), "");
    ASSERT_TRUE(waitUntil([&] { return presenter.requests.size() == 1; }));
    ASSERT_TRUE(QFile::remove(tree.at("b/one")));
    using C = QBZTSortDescriptor::Comparison;
    c->sortDataUsingDescriptors({{"Path", true, C::CaseInsensitive}});
    // The compared paths are "" for three, then a/four, a/two and b/one. The file of "one" is
    // already deleted, but its path has not been asked for since, so b/one still counts.
    EXPECT_EQ(names(), (QStringList{"three", "four", "two", "one"}));
    c->sortDataUsingDescriptors({{"Parent", false, C::CaseInsensitive}, {"Name", true, C::CaseInsensitive}});
    EXPECT_EQ(names(), (QStringList{"one", "four", "two", "three"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter.requests.size(), 1);
    // The check comes when the item is used.
    EXPECT_EQ(moved->path(), "");
    EXPECT_TRUE(waitUntil([&] { return presenter.requests.size() == 2; }));

    struct Case {
        const char* path;
        const char* parent;
    };
    // The part after the last slash is cut off and the last name of the rest is taken, so "/a/b/"
    // gives "b", as "/a/b/c.txt" does. For "/c.txt" nothing but the root is left, answered as "/";
    // an empty path gives an empty name.
    for (const Case& k : {Case{"/a/b/c.txt", "b"}, Case{"/c.txt", "/"}, Case{"/a/c", "a"}, Case{"", ""},
                          Case{"rel/x", "rel"}, Case{"/a/b/", "b"}})
        EXPECT_EQ(QBZTFoundItem::parentNameOfPath(k.path), k.parent) << k.path;
}

TEST_F(FoundItemsControllerTest, RowsEqualByEveryColumnFollowTheirCurrentPaths)
{
    auto c = build(handMadeResult(tree, {{"m/2", 4}, {"m/3", 4}, {"m/1", 4}}));
    const auto names = [&] {
        QStringList out;
        for (const FoundItemPtr& i : c->items())
            out << i->name();
        return out;
    };
    using C = QBZTSortDescriptor::Comparison;
    // Sorted on a worker (a header click: the places of the paths are made
    // and kept) and on the main thread (the paths compared).
    const auto sort = [&](bool onWorker, bool ascending) {
        const QBZTSortDescriptors d{{"DuplicateGroup", ascending, C::Plain}};
        if (!onWorker)
            return c->sortDataUsingDescriptors(d);
        std::thread worker([&] { c->sortDataUsingDescriptors(d); });
        worker.join();
    };
    // The three rows share group 4, so the sort column cannot separate them and the path decides.
    // It runs upwards even when the column is descending, so all four runs give 1, 2, 3.
    for (bool onWorker : {true, false})
        for (bool ascending : {true, false}) {
            sort(onWorker, ascending);
            EXPECT_EQ(names(), (QStringList{"1", "2", "3"})) << onWorker << ascending;
        }
    // A renamed item takes its new path's place at the next sort.
    FoundItemPtr last = c->items().back();
    const QString renamed = tree.at("m/0");
    ASSERT_TRUE(QFile::rename(last->path(), renamed));
    // Renaming changes the disk alone; setNewValues gives the item its new reference and drops the
    // place kept for its old path. The row that was last as "m/3" then sorts first as "m/0".
    last->setNewValues(FileRef::fromPath(renamed));
    for (bool onWorker : {false, true}) {
        sort(onWorker, true);
        EXPECT_EQ(names(), (QStringList{"0", "1", "2"})) << onWorker;
    }
    // A subset keeps the places of the full list; unknown places are made
    // only when asked.
    EXPECT_EQ(QBZTFoundItemsController::placesOfPaths({c->items()[2], c->items()[0]}, false),
              (std::vector<quint32>{2, 0}));
    // Setting new values drops the item's place even though the path is the same. One item without
    // a place leaves the whole answer empty when making places is not allowed; the next call,
    // where it is allowed by default, numbers the list afresh.
    last->setNewValues(FileRef::fromPath(renamed));
    EXPECT_TRUE(QBZTFoundItemsController::placesOfPaths(c->items(), false).empty());
    EXPECT_EQ(QBZTFoundItemsController::placesOfPaths(c->items()), (std::vector<quint32>{0, 1, 2}));
}

TEST_F(FoundItemsControllerTest, ADurationSortReadsEverySongOnce)
{
    // Silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz): 39 make a second.
    const auto silent = [](int frames) {
        // The length 4 is passed because the header ends in a zero byte, at which the text would
        // otherwise stop. A frame lasts 1152 / 44100 = 0.026 s and takes 144 * 128000 / 44100 =
        // 417 bytes, rounded down.
        QByteArray one("\xFF\xFB\x90\x00", 4);
        one.append(QByteArray(417 - 4, '\0'));
        return one.repeated(frames);
    };
    auto c = build(handMadeResult(tree, {{"long.mp3", 1}, {"short.mp3", 1}, {"middle.mp3", 2}, {"notes.txt", 2}}));
    // The items exist already, and the files are rewritten under them. 390, 78 and 195 frames last
    // about 10.2, 2.0 and 5.1 seconds, which read as 10, 2 and 5.
    for (const auto& [name, frames] : {std::pair<const char*, int>{"long.mp3", 390}, {"short.mp3", 78},
                                       {"middle.mp3", 195}}) {
        QFile f(tree.at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));   // the same file, rewritten
        f.write(silent(frames));
    }
    using C = QBZTSortDescriptor::Comparison;
    std::thread worker([&] { c->sortDataUsingDescriptors({{"Duration", true, C::Plain}}); });
    worker.join();
    QStringList names;
    QList<int> seconds;
    for (const FoundItemPtr& i : c->items()) {
        names << i->name();
        seconds << int(i->durationValue());
    }
    // notes.txt has duration 0 and sorts by it: first when ascending, last when descending.
    // Missing extensions and folder sizes, by contrast, go last both ways.
    EXPECT_EQ(names, (QStringList{"notes.txt", "short.mp3", "middle.mp3", "long.mp3"}));
    EXPECT_EQ(seconds, (QList<int>{0, 2, 5, 10}));

    // The longest song becomes the shortest on disk: a second sort uses the
    // durations read once and opens no file again.
    {
        QFile f(tree.at("long.mp3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(silent(39));
    }
    std::thread again([&] { c->sortDataUsingDescriptors({{"Duration", false, C::Plain}}); });
    again.join();
    names.clear();
    seconds.clear();
    for (const FoundItemPtr& i : c->items()) {
        names << i->name();
        seconds << int(i->durationValue());
    }
    EXPECT_EQ(names, (QStringList{"long.mp3", "middle.mp3", "short.mp3", "notes.txt"}));
    // long.mp3 now holds about one second of sound, so reading it again would give 1 and put it
    // after short.mp3. The kept 10 leaves it in front.
    EXPECT_EQ(seconds, (QList<int>{10, 5, 2, 0}));
}

TEST(SortKeys, RepeatedTextsAreNumberedInTheirOrder)
{
    using C = QBZTSortDescriptor::Comparison;
    // Two columns a row: repeating texts (numbered) and numbers (left alone);
    // a column that also holds a number is left alone too.
    const QStringList texts{"b", "a", "C", "", "\u00e9", "a"};
    std::vector<PreparedSortKey> values, original;
    for (int i = 0; i < 300; ++i) {
        // The rows lie flat: row i has its text at 2i and its number at 2i + 1. The calls to
        // numberRepeatedTexts name a column and this row width of 2, so the neighbouring column is
        // stepped over.
        values.push_back(PrepareSortKey(texts.at(i % texts.size()), C::CaseInsensitive));
        values.push_back(PrepareSortKey(i % 7, C::Plain));
    }
    original = values;
    QBZTFoundItemsController::numberRepeatedTexts(values, 0, 2);
    QBZTFoundItemsController::numberRepeatedTexts(values, 1, 2);
    // The numbering is right if two keys compare exactly as they did before it. The step of 7 for
    // b shares no factor with the 6 entries in texts, so b still meets each of them.
    for (size_t a = 0; a < 300; ++a)
        for (size_t b = 0; b < 300; b += 7) {
            EXPECT_EQ(ComparePreparedKeys(values[a * 2], values[b * 2]),
                      ComparePreparedKeys(original[a * 2], original[b * 2]));
            EXPECT_EQ(ComparePreparedKeys(values[a * 2 + 1], values[b * 2 + 1]),
                      ComparePreparedKeys(original[a * 2 + 1], original[b * 2 + 1]));
        }
    EXPECT_EQ(values[0].type, PreparedSortKey::Type::Unsigned);

    std::vector<PreparedSortKey> mixed = original;
    // Index 10 is column 0 of row 5. One number among the texts is enough to leave the whole
    // column as it was.
    mixed[10] = PrepareSortKey(5, C::Plain);
    QBZTFoundItemsController::numberRepeatedTexts(mixed, 0, 2);
    EXPECT_EQ(mixed[0].type, PreparedSortKey::Type::Text);
}

TEST_F(FoundItemsControllerTest, SearchFieldComparesLettersAsTheLanguageDoes)
{
    auto c = build(handMadeResult(tree, {{"notes", 0}, {"Straße.txt", 0}, {"ﬁnal cut", 0}, {"xabx", 0}}));
    panel.setView(&view);
    struct Case {
        int choice;
        const char* text;
        qsizetype expected;
    };
    // Case and letter forms are folded before comparing: "Straße.txt" matches as "strasse.txt" and
    // the name with the ligature as "final cut", so one letter can stand for two. The result is
    // the index of the first match, or -1; item 3 holds "bx" but does not start with it.
    for (const Case& k : {Case{1, "STRASSE", 1}, Case{1, "strasse.TXT", 1}, Case{1, "ẞ", 1}, Case{2, "strass", 1},
                          Case{4, "STRASSE.txt", 1}, Case{1, "FINAL", 2}, Case{2, "final", 2},
                          // "starts with" is not "contains"
                          Case{2, "bx", -1}, Case{2, "ab", -1}, Case{1, "bx", 3}}) {
        prefs.prefs().setObject(QVariantMap{{"Create Search Basket", false}, {"Search Found Items Choice", k.choice}},
                                "Search Found Items Option");
        EXPECT_EQ(c->searchItemFromSearchFieldWithString({{"string", QString::fromUtf8(k.text)}, {"baskteTitle", "t"}}),
                  k.expected)
            << k.choice << " " << k.text;
    }
}

TEST_F(FoundItemsControllerTest, SearchFieldChoices)
{
    auto c = build(handMadeResult(tree, {{"a", 0}, {"Abc.txt", 0}, {"ABC.txt.bak", 0}, {"xabx", 0}}));
    panel.setView(&view);
    struct Case {
        int choice;
        const char* text;
        qsizetype expected;
    };
    // Choice 1 contains, 2 starts with, 4 is the whole name.
    for (const Case& k : {Case{2, "ab", 1}, Case{2, "x", 3}, Case{1, "x", 1}, Case{4, "abc.TXT", 1},
                          Case{4, "abc.txt.BAK", 2}, Case{1, "BX", 3}, Case{1, "zz", -1}, Case{3, "a", -1}}) {
        prefs.prefs().setObject(QVariantMap{{"Create Search Basket", false}, {"Search Found Items Choice", k.choice}},
                                "Search Found Items Option");
        // With the whole name asked, "abc.TXT" matches index 1 and not ABC.txt.bak, which needs
        // the longer text. Choice 3 matches nothing here, so "a" gives -1 even though item 0 has
        // that name. This case and "zz" are the two misses counted below.
        EXPECT_EQ(c->searchItemFromSearchFieldWithString({{"string", k.text}, {"baskteTitle", "t"}}), k.expected)
            << k.choice << " " << k.text;
    }
    // Each miss beeped and showed the message.
    EXPECT_EQ(view.beeps, 2);
    EXPECT_EQ(panel.statusText(), tr_("noItemsFound"));

    // With "Create Search Basket" every match goes into a new search basket.
    prefs.prefs().setObject(QVariantMap{{"Create Search Basket", true}, {"Search Found Items Choice", 1}},
                            "Search Found Items Option");
    // Here -1 does not mean a miss: the matches go into a basket and no row is answered. Abc.txt,
    // ABC.txt.bak and xabx hold "ab", hence the 3 items.
    EXPECT_EQ(c->searchItemFromSearchFieldWithString({{"string", "ab"}, {"baskteTitle", "ab items"}}), -1);
    ASSERT_EQ(column.searchBaskets().size(), 1);
    const QVariantMap made = column.searchBaskets().first().toMap();
    EXPECT_EQ(made.value("name").toString(), "ab items");
    EXPECT_EQ(made.value("items").value<FoundItemList>().size(), 3u);
    EXPECT_EQ(c->searchItemFromSearchFieldWithString({{"string", "nothing"}, {"baskteTitle", "n"}}), -1);
    EXPECT_EQ(column.searchBaskets().size(), 1);
    EXPECT_EQ(view.beeps, 3);
    // "Starts with" leaves out the name that only holds the text.
    prefs.prefs().setObject(QVariantMap{{"Create Search Basket", true}, {"Search Found Items Choice", 2}},
                            "Search Found Items Option");
    EXPECT_EQ(c->searchItemFromSearchFieldWithString({{"string", "ab"}, {"baskteTitle", "starting"}}), -1);
    ASSERT_EQ(column.searchBaskets().size(), 2);
    EXPECT_EQ(column.searchBaskets().last().toMap().value("items").value<FoundItemList>().size(), 2u);
    panel.setView(nullptr);
}

TEST_F(FoundItemsControllerTest, IndexQueriesAndClosing)
{
    auto c = build(handMadeResult(tree, {{"one", 1}, {"two", 1}, {"three", 0}}));
    ASSERT_EQ(c->numberOfItems(), 3);
    // An index outside the list gives a blank item rather than a null pointer, so the answer can
    // be used without a null check. Its serial 0 tells it apart from the items of the list, which
    // count from 1: the third one has serial 3.
    const FoundItemPtr outside = c->childAtIndex(3);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->name(), "");
    EXPECT_EQ(outside->serial(), 0u);
    EXPECT_EQ(c->childAtIndex(-1)->name(), "");
    EXPECT_EQ(c->indexWithItem(c->childAtIndex(1)), 1);
    EXPECT_EQ(c->indexWithItem(outside), 0x7FFFFFFF);
    EXPECT_EQ(c->firstChildWithGroupID(1, 1)->name(), "two");
    EXPECT_EQ(c->firstChildWithGroupID(2, 0)->name(), "");   // above the search's group count
    EXPECT_EQ(c->itemWithSerial(3)->name(), "three");

    const FoundItemPtr member = c->childAtIndex(0);
    EXPECT_EQ(member->itemsInGroup(), 2u);
    // Closing marks the items as removed, which is how the group number becomes -1 and the counter
    // goes from 2 to 0. The items stay in allItems, so the checks below can still read them.
    c->windowWillClose();
    EXPECT_TRUE(c->jobIsAborted());
    EXPECT_EQ(member->groupCount(), -1);
    // The group's counter is down to 0 and its last member let it go.
    EXPECT_EQ(member->itemsInGroup(), 0u);
    EXPECT_FALSE(c->allItems()[1]->holdsGroupCounter());
}

TEST_F(FoundItemsControllerTest, WhereLocationLabelsApply)
{
    struct Case {
        QVariantList locations;
        bool labels;
        bool multiple;
    };
    const QVariantMap folder{{"path", "/a"}};
    const QVariantMap itunesPlaylists{{"isAppSupport", true}, {"isiTunes", true}, {"itPlaylists", QVariantList{1, 2}}};
    const QVariantMap itunesAll{{"isAppSupport", true}, {"isiTunes", true}, {"isAlliTunesSongs", true}};
    const QVariantMap itunesAndIPod{{"isAppSupport", true}, {"isiTunes", true}, {"isiPod", true}};
    const QVariantMap apertureProjects{{"isAppSupport", true}, {"isAperture", true}, {"apProjects", QVariantList{1, 2, 3}}};
    const QVariantMap images{{"isAppSupport", true}, {"isAperture", true}, {"isiPhoto", true}};
    // Labels apply when the items can come from more than one place, which may be several
    // playlists or projects inside one library: 2 playlists or 3 projects count as a single
    // location and still get labels. One folder, or all songs of one library, gets none.
    for (const Case& k : {Case{{folder}, false, false}, Case{{folder, folder}, true, true},
                          Case{{itunesPlaylists}, true, false}, Case{{itunesAll}, false, false},
                          Case{{itunesAndIPod}, true, true}, Case{{apertureProjects}, true, false},
                          Case{{images}, true, true}}) {
        auto c = build({{kLocations, k.locations}});
        EXPECT_EQ(c->checkMultipleAppSupportLocations(), k.labels);
        EXPECT_EQ(c->isMultipleLocs(), k.multiple);
    }
    prefs.prefs().setObject(false, "Show Ferrow Label");
    auto c = build({{kLocations, QVariantList{folder, folder}}});
    EXPECT_FALSE(c->checkMultipleAppSupportLocations());
}

TEST_F(FoundItemsControllerTest, ABasketChangeShowsThatBasketsItems)
{
    struct Delegate : QBZTFoundItemsDelegate {
        QStringList calls;
        QObject* old = nullptr;
        void setCanSelect(bool on) override { calls << QStringLiteral("setCanSelect:%1").arg(on); }
        void setJobDidTerminated(bool on) override { calls << QStringLiteral("setJobDidTerminated:%1").arg(on); }
        void prepareToChangeiBrowserContent(QObject* o) override
        {
            old = o;
            calls << "prepareToChangeiBrowserContent";
        }
        void startToDisplayData() override { calls << "startToDisplayData"; }
        void updateList() override { calls << "updateList"; }
        void restoreHeaderListIfNeeded() override { calls << "restoreHeaderListIfNeeded"; }
        void endToDisplayData() override { calls << "endToDisplayData"; }
    } delegate;
    RecordingBasketColumn::Basket label;
    label.kind = RecordingBasketColumn::Basket::Label;
    label.label = -1;
    column.addBasket(label);
    auto c = std::make_unique<QBZTFoundItemsController>(&delegate, &column, &column);
    c->createListWithResult(handMadeResult(tree, {{"x", 1}, {"y", 1}}));
    ASSERT_TRUE(waitUntil([&] { return c->listIsBuilt(); }));
    delegate.calls.clear();

    QObject oldView;
    // The basket is selected before the post, because the controller answers the notification by
    // showing the selected one. The old view travels as its registry id, not as a pointer, and
    // reaches the delegate as the object again.
    column.select(1);
    NotificationCenter::local().post("basketDidChange", ObjectRegistry::idString(&column),
                                     {{"oldBasketView", qlonglong(ObjectRegistry::idOf(&oldView))}});
    ASSERT_TRUE(waitUntil([&] { return delegate.calls.contains("endToDisplayData"); }));
    // Selecting is switched off before the content changes and on again once the list is updated,
    // so the delegate is told not to select while the items are being swapped.
    EXPECT_EQ(delegate.calls, (QStringList{"setCanSelect:0", "setJobDidTerminated:0", "prepareToChangeiBrowserContent",
                                           "startToDisplayData", "updateList", "restoreHeaderListIfNeeded",
                                           "setJobDidTerminated:1", "setCanSelect:1", "endToDisplayData"}));
    EXPECT_EQ(delegate.old, &oldView);
    EXPECT_EQ(column.countOf("jobForDisplayingDidStart"), 1);
    EXPECT_EQ(column.countOf("jobForDisplayingDidEnd"), 1);
    // The label basket of label -1 (items of a single location) holds both.
    EXPECT_EQ(c->numberOfItems(), 2);
}

TEST_F(FoundItemsControllerTest, RemovedItemsArePurgedAtTheNextDisplay)
{
    auto c = build(handMadeResult(tree, {{"k1", 1}, {"k2", 1}, {"k3", 1}}));
    // The flag takes k2 out of its group at once, but the item stays in the list, so the indexes
    // of the others do not shift until the next display.
    c->allItems()[1]->itemWillRemoveWithFlag();
    EXPECT_EQ(c->allItems().size(), 3u);
    c->setIsChanged(true);
    c->displayCurrentList(0);
    ASSERT_EQ(c->allItems().size(), 2u);
    EXPECT_EQ(c->numberOfItems(), 2);
    EXPECT_EQ(c->childAtIndex(1)->name(), "k3");
    EXPECT_TRUE(column.calls().contains("changeAllBasketIcon:2"));
    // The counter went from 3 to 2 when k2 was flagged, and the purge must not count it down a
    // second time.
    EXPECT_EQ(c->childAtIndex(0)->itemsInGroup(), 2u);
}
