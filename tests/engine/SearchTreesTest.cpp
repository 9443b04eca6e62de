// The second pass: comparison trees, duplicate groups, unique searches and the
// duration stage, fed with records built by hand.
#include "FilterSupport.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>
#include <map>
#include <set>

using namespace ferrow;
using namespace ferrow::test::filter;
using ferrow::test::records::ProgressStandIn;

namespace {

// Packs the characters with the first one in the highest byte: "TEXT" becomes 0x54455854. The
// array reference of five accepts a four-character literal with its closing zero, and the quint8
// casts keep a character above 0x7F from spreading its sign bit into the other bytes.
constexpr quint32 fourCC(const char (&s)[5])
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

const QVariantMap kSameSize{{"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
const QVariantMap kUniqueSize{{"isSize", true},
                              {"sizeStruct", QVariantMap{{"isUnique", true}, {"isSameData", true}}}};

// Values of b replace those of a under the same key, and the replacement is whole: a sizeStruct in
// b takes the place of the one in a, and the entries inside the two are not combined.
QVariantMap merged(QVariantMap a, const QVariantMap& b)
{
    a.insert(b);
    return a;
}

// The controllers are made in the test bodies and hold pointers to window and progress, so being
// locals there they go away before these members do.
class TreesTest : public ::testing::Test {
protected:
    std::unique_ptr<QBZTSearchController> make(const QVariantMap& criteria)
    {
        return controllerWith(&window, &progress, criteria);
    }

    QObject window;
    ProgressStandIn progress;
};

// The names differ and the sizes are all 500, so size alone brings the files together. b meets a
// in the tree and opens group 1, then c joins it.
TEST_F(TreesTest, ThreeIdenticalFilesMakeOneGroupOfThree)
{
    auto c = make(kSameSize);
    ASSERT_TRUE(c->isSameSearch);
    for (const char* n : {"a", "b", "c"})
        ASSERT_TRUE(offer(*c, makeItem(n, 500)));
    c->secondTestProcess();
    // The second and third are results at once; the first stays in the tree.
    ASSERT_EQ(results(*c).size(), 2u);
    finish(*c);
    const auto r = results(*c);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].name, "b");
    EXPECT_EQ(r[1].name, "c");
    EXPECT_EQ(r[2].name, "a");   // the first member reaches the list at the end
    for (const Result& x : r) {
        EXPECT_EQ(x.group, 1u);
        EXPECT_EQ(x.counter, 3u);
    }
    // All three hold the same counter.
    EXPECT_EQ(c->cStyleArray->front()->itemsInGroup, c->cStyleArray->back()->itemsInGroup);
    // The first member is counted as well, although it reaches the list last, and the progress
    // sheet must have been told the final number.
    EXPECT_EQ(c->itemsFoundCount, 3u);
    EXPECT_EQ(c->checkedFilesCount, 3u);
    EXPECT_EQ(progress.found.load(), 3u);
}

TEST_F(TreesTest, UniqueSearchKeepsOnlyTheOddFile)
{
    auto c = make(kUniqueSize);
    ASSERT_TRUE(c->isUniqueSearch);
    for (const char* n : {"a", "b", "c"})
        ASSERT_TRUE(offer(*c, makeItem(n, 500)));
    ASSERT_TRUE(offer(*c, makeItem("odd", 501)));
    finish(*c);
    const auto r = results(*c);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "odd");
    // The odd file never joined a group, so there is no number of members to show.
    EXPECT_EQ(r[0].counter, 0u);
    EXPECT_EQ(c->checkedFilesCount, 4u);
    // Once a second file of size 500 arrives, the first stops being unique too, so all three are
    // counted here and not just the two later ones. That leaves 4 - 3 = 1 found.
    EXPECT_EQ(c->notDupesCount, 3u);
    EXPECT_EQ(c->itemsFoundCount, c->checkedFilesCount - c->notDupesCount);
}

TEST_F(TreesTest, UniqueSearchWhereEverythingDiffers)
{
    auto c = make(kUniqueSize);
    for (int i = 0; i < 20; ++i) {
        // 7 and 20 have no common divisor, so the formula gives each size from 1 to 20 once, in
        // the jumbled order 1, 8, 15, 2, 9 and so on.
        ASSERT_TRUE(offer(*c, makeItem(QString::number(i), quint64((i * 7) % 20 + 1))));
        c->secondTestProcess();
        // The relation is checked after every single item, because the found count is already in
        // use while a search is still running.
        EXPECT_EQ(c->itemsFoundCount, c->checkedFilesCount - c->notDupesCount);
    }
    finish(*c);
    EXPECT_EQ(results(*c).size(), 20u);
}

TEST_F(TreesTest, GroupsAreNumberedInOpeningOrder)
{
    auto c = make(kSameSize);
    // Groups open when their second member arrives: 30 first, then 10, then 20.
    const std::pair<const char*, quint64> items[] = {{"a", 10}, {"b", 20}, {"c", 30}, {"d", 30},
                                                     {"e", 10}, {"f", 5},  {"g", 20}, {"h", 10}};
    for (auto [n, s] : items)
        offer(*c, makeItem(n, s));
    finish(*c);
    std::map<QString, Result> byName;
    for (const Result& r : results(*c))
        byName[r.name] = r;
    // f is the one file of size 5, so it stays alone and must not be reported.
    EXPECT_FALSE(byName.count("f"));
    // d meets c and opens group 1 for size 30. e then meets a and opens group 2 for size 10, and g
    // meets b and opens group 3 for size 20. h arrives last and joins group 2, which is how that
    // group comes to three members.
    EXPECT_EQ(byName["c"].group, 1u);
    EXPECT_EQ(byName["d"].group, 1u);
    EXPECT_EQ(byName["a"].group, 2u);
    EXPECT_EQ(byName["e"].group, 2u);
    EXPECT_EQ(byName["h"].group, 2u);
    EXPECT_EQ(byName["b"].group, 3u);
    EXPECT_EQ(byName["g"].group, 3u);
    EXPECT_EQ(byName["a"].counter, 3u);
    EXPECT_EQ(byName["c"].counter, 2u);
    EXPECT_EQ(c->currGroupCount, 3u);
}

TEST_F(TreesTest, SameNameAndSameSize)
{
    auto c = make(merged(kSameSize, {{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}}));
    auto dated = [](const char* name, quint64 size, qint64 mod) {
        SearchItemInfo i = makeItem(name, size);
        i.modDate = mod;
        return i;
    };
    // Items belong together only when every chosen criterion agrees. The name is compared without
    // regard to case, and the modification date is not chosen in this first search, so it has no
    // say.
    offer(*c, dated("Report.txt", 100, 1000));
    offer(*c, dated("report.TXT", 100, 2000));   // case of the name and date differ: same group
    offer(*c, dated("report.txt", 101, 1000));   // size differs: alone
    offer(*c, dated("other.txt", 100, 1000));    // name differs: alone
    offer(*c, dated("REPORT.txt", 100, 1000));
    finish(*c);
    std::set<QString> names;
    for (const Result& r : results(*c)) {
        names.insert(r.name);
        EXPECT_EQ(r.group, 1u);
        EXPECT_EQ(r.counter, 3u);
    }
    EXPECT_EQ(names, (std::set<QString>{"Report.txt", "report.TXT", "REPORT.txt"}));

    // With the modification date compared too, the date splits them.
    auto d = make(merged(kSameSize, {{"isName", true},
                                     {"nameStruct", QVariantMap{{"isSame", true}}},
                                     {"isModified", true},
                                     {"modifiedStruct", QVariantMap{{"isSame", true}}}}));
    // Name and size agree for all three, so the dates 1000, 2000 and 1000 decide: the first and
    // the third form the group and the middle one is left alone.
    offer(*d, dated("Report.txt", 100, 1000));
    offer(*d, dated("report.TXT", 100, 2000));
    offer(*d, dated("REPORT.txt", 100, 1000));
    finish(*d);
    std::set<QString> grouped;
    for (const Result& r : results(*d))
        grouped.insert(r.name);
    EXPECT_EQ(grouped, (std::set<QString>{"Report.txt", "REPORT.txt"}));
}

// The first argument is the node in the tree and the second is the newcomer. 0 means that they
// belong together, 1 that the newcomer sorts after the node, -1 that it sorts before, and -2 that
// no comparison is possible. A tree built on these answers needs the signs to be consistent across
// all the criteria.
TEST_F(TreesTest, ComparisonChainEdges)
{
    auto node = [](SearchItemInfo i) {
        auto n = QBZTSearchController::newTreeToCheck();
        n->item = std::move(i);
        return n;
    };
    auto typed = [](quint32 type, const char* name) {
        SearchItemInfo i = makeItem(name);
        setFinderField(i, &SearchFileInfo::fileType, type);
        // Takes what follows the last dot, so "b.TXT" gets the extension TXT with its case kept.
        // Ignoring the case is left to the comparison.
        i.setExtension(QString(name).section('.', -1));
        return i;
    };
    // No comparison criterion: cannot be compared.
    auto none = make({{"isName", true}, {"nameStruct", QVariantMap{{"whichItem", 1}, {"string", "a"}}}});
    EXPECT_EQ(none->compareForSameUnique(node(makeItem("a")).get(), node(makeItem("a")).get()), -2);

    // Type alone: a new item without a type is dropped.
    auto type = make({{"isType", true}, {"typeStruct", QVariantMap{{"isSame", true}}}});
    auto a = node(typed(fourCC("TEXT"), "a.txt"));
    EXPECT_EQ(type->compareForSameUnique(a.get(), node(typed(0, "b.txt")).get()), -2);
    // The extensions txt and jpg differ here, but only the type was chosen, so the two items still
    // match.
    EXPECT_EQ(type->compareForSameUnique(a.get(), node(typed(fourCC("TEXT"), "b.jpg")).get()), 0);
    EXPECT_EQ(type->compareForSameUnique(a.get(), node(typed(fourCC("ZZZZ"), "b.txt")).get()), 1);
    EXPECT_EQ(type->compareForSameUnique(a.get(), node(typed(fourCC("AAAA"), "b.txt")).get()), -1);
    // With the extension compared too, the extension decides (ignoring case).
    auto typeExt = make({{"isType", true},
                         {"typeStruct", QVariantMap{{"isSame", true}}},
                         {"isExtension", true},
                         {"extensionStruct", QVariantMap{{"isSame", true}}}});
    // The newcomer has no type, which was enough to drop it in the search by type alone. With the
    // extension chosen as well it can be compared again, and TXT equals txt.
    EXPECT_EQ(typeExt->compareForSameUnique(a.get(), node(typed(0, "b.TXT")).get()), 0);
    // jpg sorts before txt, hence -1.
    EXPECT_EQ(typeExt->compareForSameUnique(a.get(), node(typed(0, "b.jpg")).get()), -1);

    // Genre: a song without genre text cannot be compared.
    auto genre = make({{"isGenre", true}, {"genreStruct", QVariantMap{{"isSame", true}}}});
    auto song = [](const QString& g) {
        SearchItemInfo i = makeItem("s.mp3");
        i.setSongInfo(std::make_unique<SongInfo>());
        i.songInfo()->genre = g;
        return i;
    };
    auto rock = node(song("Rock"));
    // The song has its information record but the genre in it is empty, so this covers a missing
    // value and not a missing record.
    EXPECT_EQ(genre->compareForSameUnique(rock.get(), node(song(QString())).get()), -2);
    EXPECT_EQ(genre->compareForSameUnique(rock.get(), node(song("rock")).get()), 0);

    // Year: the numbers the year texts begin with.
    auto year = make({{"isYear", true}, {"yearStruct", QVariantMap{{"isSame", true}}}});
    auto dated = [](const QString& y) {
        SearchItemInfo i = makeItem("s.m4a");
        i.setSongInfo(std::make_unique<SongInfo>());
        i.songInfo()->year = y;
        return i;
    };
    auto y2004 = node(dated("2004"));
    // The longer text begins with the number 2004 and so equals the plain year. The month, the day
    // and the time after it play no part.
    EXPECT_EQ(year->compareForSameUnique(y2004.get(), node(dated("2004-05-01T08:00:00Z")).get()), 0);
    EXPECT_EQ(year->compareForSameUnique(y2004.get(), node(dated("2003-12-31")).get()), -1);
    EXPECT_EQ(year->compareForSameUnique(y2004.get(), node(dated("2005")).get()), 1);

    // Pixel size as the only step without a dimension chosen.
    auto pixels = make({{"isPixelsSize", true}, {"pixelsSizeStruct", QVariantMap{{"isSame", true}}}});
    SearchItemInfo p1 = makeItem("p.jpg");
    p1.setExifInfo(std::make_unique<ExifInfo>());
    SearchItemInfo p2 = makeItem("q.jpg");
    p2.setExifInfo(std::make_unique<ExifInfo>());
    // Both pictures have an Exif record, but the criteria name no dimension to compare, so there
    // is no ground to call them equal or to order them.
    EXPECT_EQ(pixels->compareForSameUnique(node(std::move(p1)).get(), node(std::move(p2)).get()), -2);

    // Numbers and texts.
    EXPECT_EQ(QBZTSearchController::compareForSameNumber(5, 5), 0);
    EXPECT_EQ(QBZTSearchController::compareForSameNumber(5, 4), -1);
    // Converted to quint64, -1 becomes 18446744073709551615, which is larger than 5, so the
    // newcomer sorts after.
    EXPECT_EQ(QBZTSearchController::compareForSameNumber(5, quint64(qint64(-1))), 1);   // negatives sort last
    EXPECT_EQ(QBZTSearchController::compareForSameString("abc", "ABC"), 0);
    // A missing text gives -2 and is not treated as an empty text that sorts first.
    EXPECT_EQ(QBZTSearchController::compareForSameString("abc", QString()), -2);
    EXPECT_EQ(QBZTSearchController::compareForSameString("b", "a"), -1);
}

TEST_F(TreesTest, NestedEmptyFolderMetAgainBelowTheRootIsDropped)
{
    auto c = make({{"isFolder", true},
                   {"folderStruct", QVariantMap{{"whichItem", 1}, {"neastedEmptied", true}}},
                   {"isName", true},
                   {"nameStruct", QVariantMap{{"isSame", true}}}});
    ASSERT_TRUE(c->isSameSearch);
    ASSERT_TRUE(c->criteria()->isNestedEmptied());
    auto folder = [](const QString& path) {
        SearchItemInfo i = makeItem(path.section('/', -1));
        i.ref.setPath(path);
        i.isFolder = true;
        // Nodes go straight into addNode in this test and are compared by name, so the comparison
        // name has to be filled in here.
        i.setComparisonName(i.originalName());
        auto n = QBZTSearchController::newTreeToCheck();
        n->item = std::move(i);
        return n;
    };
    std::unique_ptr<TreeToCheck> root;
    c->addNode(folder("/x/a"), root);
    c->addNode(folder("/x/b"), root);   // below the root
    // With two nodes the root has a single child, and the test does not care on which side it is.
    // The plain pointer stays good through the additions below, because the node is owned by the
    // tree and does not move in memory.
    TreeToCheck* b = root->left ? root->left.get() : root->right.get();
    ASSERT_TRUE(b);
    // The same folder offered again (the topmost empty ancestor of two empty
    // sub-folders) is not grouped with itself.
    c->addNode(folder("/x/b"), root);
    // The names are equal, so the comparison alone would have opened a group. The equal path is
    // what must keep this second offer out.
    EXPECT_FALSE(b->inGroup);
    EXPECT_EQ(c->currGroupCount, 0u);
    // Another folder of the same name is.
    c->addNode(folder("/y/b"), root);
    // /y/b has the same name under another path, so now b gets a partner and the first group
    // opens. This shows that the earlier refusal left the node usable.
    EXPECT_TRUE(b->inGroup);
    EXPECT_EQ(c->currGroupCount, 1u);
}

TEST_F(TreesTest, PhotosGroupByLocationWithinTolerance)
{
    // The longitude and the two hemisphere letters are the same in the photos of this test, so the
    // latitude alone separates them.
    auto at = [](const char* name, double lat, double lon) {
        SearchItemInfo i = makeItem(name, 100);
        i.setExifInfo(std::make_unique<ExifInfo>());
        i.exifInfo()->latitude = lat;
        i.exifInfo()->latitudeRef = "N";
        i.exifInfo()->longitude = lon;
        i.exifInfo()->longitudeRef = "W";
        return i;
    };
    auto loose = make({{"isLocationTaken", true},
                       {"locationTakenStruct", QVariantMap{{"isSame", true}, {"isTolerance", true},
                                                           {"toleranceSecondValue", 36.0}}}});
    // The tolerance of 36 seconds is 36 / 3600 = 0.01 degree. 48.005 is 0.005 away and matches,
    // while 48.02 is 0.02 away and does not.
    EXPECT_EQ(loose->compareSameLocationTaken(48.0, 48.005), 0);
    EXPECT_EQ(loose->compareSameLocationTaken(48.0, 48.02), 1);
    ASSERT_TRUE(offer(*loose, at("a.jpg", 48.0, 2.0)));
    ASSERT_TRUE(offer(*loose, at("b.jpg", 48.005, 2.0)));
    ASSERT_TRUE(offer(*loose, at("c.jpg", 48.5, 2.0)));
    finish(*loose);
    std::set<QString> grouped;
    for (const Result& r : results(*loose))
        grouped.insert(r.name);
    // c.jpg lies half a degree from the other two, far outside the tolerance, so it stays alone
    // and is not reported.
    EXPECT_EQ(grouped, (std::set<QString>{"a.jpg", "b.jpg"}));

    // Within the tolerance is strictly less than it: two places exactly one
    // tolerance apart (a quarter of a degree, exact in binary) are not the
    // same place.
    auto quarter = make({{"isLocationTaken", true},
                         {"locationTakenStruct", QVariantMap{{"isSame", true}, {"isTolerance", true},
                                                             {"toleranceMinutesValue", 15.0}}}});
    // 15 minutes are 0.25 degree, so a distance of 0.125 is inside. The full distance of 0.25 is
    // then tried in both directions, because the sign of the difference must not matter.
    EXPECT_EQ(quarter->compareSameLocationTaken(48.0, 48.125), 0);
    EXPECT_NE(quarter->compareSameLocationTaken(48.0, 48.25), 0);
    EXPECT_NE(quarter->compareSameLocationTaken(48.25, 48.0), 0);

    auto exact = make({{"isLocationTaken", true}, {"locationTakenStruct", QVariantMap{{"isSame", true}}}});
    EXPECT_EQ(exact->compareSameLocationTaken(48.0, 48.0), 0);
    // Without a tolerance even a millionth of a degree makes two different places.
    EXPECT_EQ(exact->compareSameLocationTaken(48.0, 48.000001), 1);
}

TEST_F(TreesTest, MatchingSearchReportsEveryItemAtOnce)
{
    auto c = make({{"isName", true}, {"nameStruct", QVariantMap{{"whichItem", 1}, {"string", "keep"}}}});
    offer(*c, makeItem("keep1"));
    offer(*c, makeItem("drop"));
    offer(*c, makeItem("keep2"));
    c->secondTestProcess();
    // The results are read without finish(). Nothing is compared with other items here, so no
    // first member is waiting in a tree for the end of the search.
    const auto r = results(*c);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, "keep1");
    EXPECT_EQ(r[1].name, "keep2");
    EXPECT_EQ(c->itemsFoundCount, 2u);
}

TEST_F(TreesTest, QueuedItemWithoutNameStaysAtTheHead)
{
    auto c = make(kSameSize);
    SearchItemInfo nameless = makeItem("x", 5);
    nameless.setOriginalName(QString());
    // The items go straight into the queue, so the one without a name really gets to its head.
    c->itemInfoCStyle.push_back(std::move(nameless));
    c->itemInfoCStyle.push_back(makeItem("y", 5));
    c->secondTestProcess();
    // The empty name ends the turn; it is not skipped. y has a name but stands behind it, so both
    // remain queued and nothing is counted as checked.
    EXPECT_EQ(c->itemInfoCStyle.size(), 2u);
    EXPECT_EQ(c->checkedFilesCount, 0u);
}

TEST_F(TreesTest, WhileTheWalkRunsTheTurnEndsWhenAWorkerIsIdleOrHasRoomForAFolder)
{
    auto c = make(kSameSize);
    for (const char* n : {"a", "b", "c", "d"})
        offer(*c, makeItem(n, 1));
    c->mainCompleted = false;
    // The walk is made to look unfinished with one worker busy and one idle. The turn then takes a
    // single item and ends, so that the idle worker does not have to wait.
    c->t1IsWorking = true;
    c->t2IsWorking = false;
    c->secondTestProcess();
    EXPECT_EQ(c->checkedFilesCount, 1u);
    // Both walk, one without a folder queued for it.
    c->t2IsWorking = true;
    // One queued folder for two busy workers still leaves room for another, so again a single item
    // is taken and the total becomes 2.
    c->queuedFolders = 1;
    c->secondTestProcess();
    EXPECT_EQ(c->checkedFilesCount, 2u);
    // Both walk, each with its next folder queued.
    c->queuedFolders = 2;
    c->secondTestProcess();
    EXPECT_EQ(c->checkedFilesCount, 4u);
    // No real worker stands behind these flags, so they are taken back before the controller is
    // destroyed.
    c->t1IsWorking = false;
    c->t2IsWorking = false;
    c->queuedFolders = 0;
}

TEST_F(TreesTest, DegenerateTreeNeedsNoStack)
{
    // Every new size is larger: the tree becomes one long chain. Inserting and
    // emptying it runs on a thread with a small stack.
    auto c = make(kSameSize);
    constexpr int kCount = 6000;
    std::atomic<bool> done{false};
    // The lambda uses locals of the test by reference, so the thread has to be waited for before
    // the test reads its results or leaves normally.
    QThread* t = QThread::create([&] {
        for (int i = 0; i < kCount; ++i) {
            auto n = QBZTSearchController::newTreeToCheck();
            // The sizes run from 1 to 6000 and each is new, so none of these items finds a partner
            // while the tree is built.
            n->item = makeItem("f", quint64(i + 1));
            c->addNode(std::move(n), c->checkTree);
        }
        auto n = QBZTSearchController::newTreeToCheck();
        n->item = makeItem("last", quint64(kCount));
        c->addNode(std::move(n), c->checkTree);   // joins the deepest node
        // Emptying the tree belongs on the small stack as well: going down one call per level
        // could use it up just as inserting could.
        c->freeComparisonTrees();
        done = true;
    });
    // The stack size has an effect only when it is set before the thread starts.
    t->setStackSize(128 * 1024);
    t->start();
    ASSERT_TRUE(t->wait(120000));
    delete t;
    EXPECT_TRUE(done);
    const auto r = results(*c);
    // The last item has size 6000 like the one before it, so those two are the only group. The
    // other 5999 are freed without becoming results.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].counter, 2u);
}

TEST_F(TreesTest, DurationAloneGroupsWithinTolerance)
{
    auto c = make({{"isDuration", true},
                   {"durationStruct", QVariantMap{{"isSame", true}, {"tolerance", 2}}},
                   {"songOptionsStruct", QVariantMap{{"isMp3", true}, {"isAAC", true}}}});
    // Duration as the only criterion is a case of its own: the items are not compared as they
    // arrive but are set aside until the durations are collected.
    ASSERT_TRUE(c->criteria()->isOnlySameDuration());
    auto song = [](const char* name, qint32 d) {
        SearchItemInfo i = makeItem(name, 10);
        i.setSongInfo(std::make_unique<SongInfo>());
        i.songInfo()->title = name;
        i.songInfo()->duration = d;
        return i;
    };
    // First stage: everything is set aside in one group.
    ASSERT_TRUE(offer(*c, song("a.mp3", 200)));
    ASSERT_TRUE(offer(*c, song("b.mp3", 201)));
    ASSERT_TRUE(offer(*c, song("c.mp3", 300)));
    ASSERT_TRUE(offer(*c, song("d.mp3", 302)));
    finish(*c);
    // All four songs are in durationItems at this point and none is a result yet, although
    // finish() has already run once.
    EXPECT_TRUE(results(*c).empty());
    ASSERT_EQ(c->durationItems.size(), 4u);

    // Duration stage.
    c->timeAlreadyGot = true;
    c->collectSongsTime();
    EXPECT_TRUE(c->isOnlyDuration);
    EXPECT_TRUE(c->durationItems.empty());
    // The second finish() is needed because the duration stage has filled a tree again, whose
    // first members reach the results only when it is emptied.
    finish(*c);
    std::map<QString, Result> byName;
    for (const Result& r : results(*c))
        byName[r.name] = r;
    // The tolerance of 2 is strict, as it is for places. 200 and 201 differ by 1 and match, while
    // 300 and 302 differ by exactly 2 and do not.
    ASSERT_EQ(byName.size(), 2u) << "200 and 201 group; 300 and 302 do not";
    EXPECT_TRUE(byName.count("a.mp3"));
    EXPECT_TRUE(byName.count("b.mp3"));
    EXPECT_EQ(byName["a.mp3"].group, 1u);
    EXPECT_EQ(byName["a.mp3"].counter, 2u);
}

TEST_F(TreesTest, UniqueByDurationAloneSetsEveryCandidateAside)
{
    auto c = make({{"isDuration", true}, {"durationStruct", QVariantMap{{"isUnique", true}, {"tolerance", 2}}}});
    ASSERT_TRUE(c->isUniqueSearch);
    ASSERT_TRUE(c->criteria()->isOnlySameDuration());
    auto song = [](const char* name, qint32 d) {
        SearchItemInfo i = makeItem(name, 10);
        i.setSongInfo(std::make_unique<SongInfo>());
        i.songInfo()->duration = d;
        return i;
    };
    for (auto [n, d] : {std::pair{"a.mp3", 200}, {"b.mp3", 201}, {"c.mp3", 300}})
        ASSERT_TRUE(offer(*c, song(n, d)));
    finish(*c);
    // a and b will turn out not to be unique, but that cannot be known before the duration stage,
    // so all three have to be kept until then.
    EXPECT_EQ(c->durationItems.size(), 3u);
    c->timeAlreadyGot = true;
    c->collectSongsTime();
    finish(*c);
    const auto r = results(*c);
    // 200 and 201 lie within the tolerance of 2 and rule each other out. 300 has no neighbour, so
    // c is the one unique song.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "c.mp3");
}

TEST_F(TreesTest, FlaggedImageSkipsTheSizeTests)
{
    auto c = make(merged(kSameSize, {{"isContent", true},
                                     {"contentStruct", QVariantMap{{"isData", true}}},
                                     {"sizeStruct", QVariantMap{{"isCustomTotal", true},
                                                                {"whichTotalItem", 2},
                                                                {"totalSize", 10}}}}));
    c->criteria()->setIsImageContent(true);
    SearchItemInfo probe = makeItem("big.jpg", 5000);
    setFinderField(probe, &SearchFileInfo::fileType, fourCC("JPEG"));
    // Whether an image gets flagged depends on the build, so a throwaway item is tried first and
    // the test is skipped when the flag stays off.
    c->isImageContent(&probe);
    if (!probe.isImageContent)
        GTEST_SKIP() << "this build flags no image for its pixels";
    SearchItemInfo image = makeItem("big.jpg", 5000);
    setFinderField(image, &SearchFileInfo::fileType, fourCC("JPEG"));
    // Both items have 5000 bytes. The text file fails the size criterion below, so the image can
    // pass here only because it is flagged and its size is not tested.
    EXPECT_TRUE(c->checkForNoSameUniqueCriteria(&image));
    EXPECT_TRUE(image.isImageContent);
    // The assignment in brackets reuses probe and yields the variable itself, so its address can
    // be taken. The new record carries neither the JPEG type nor the image flag.
    EXPECT_FALSE(c->checkForNoSameUniqueCriteria(&(probe = makeItem("big.txt", 5000))));
}

} // namespace

namespace {

// Gives the number of nodes on the longest way down, so a null tree has height 0 and a lone root
// height 1. The level vector holds the nodes of one depth at a time.
int treeHeight(const TreeToCheck* n)
{
    // Without recursion: a level-by-level count.
    int height = 0;
    std::vector<const TreeToCheck*> level;
    if (n)
        level.push_back(n);
    while (!level.empty()) {
        ++height;
        std::vector<const TreeToCheck*> next;
        for (const TreeToCheck* x : level) {
            // Only children that exist go into the next level, so an empty level means that the
            // bottom has been passed.
            if (x->left)
                next.push_back(x->left.get());
            if (x->right)
                next.push_back(x->right.get());
        }
        level.swap(next);
    }
    return height;
}

} // namespace

TEST_F(TreesTest, TreesStayBalancedWhateverTheOrderOfArrival)
{
    // Sizes in increasing order, decreasing order and zigzag; every tenth
    // size comes twice. The same groups come out, numbered 1, 2, 3 ... in
    // opening order, and the tree stays as shallow as a balanced tree is.
    constexpr int kCount = 4000;
    // Each order yields 4000 different sizes plus 400 repeats, 4400 in all. The zigzag runs 8000,
    // 2, 7998, 4 and so on: its large half ends at 4002 and its small half at 4000, so no size
    // repeats by accident.
    auto sizesFor = [](int order) {
        std::vector<quint64> sizes;
        for (int i = 0; i < kCount; ++i) {
            const quint64 s = order == 0 ? quint64(i + 1)
                : order == 1             ? quint64(kCount - i)
                                         : quint64(i % 2 ? i + 1 : kCount * 2 - i);
            sizes.push_back(s);
            // The repeat follows its original directly, and the check of the group numbers at the
            // end relies on that.
            if (i % 10 == 0)
                sizes.push_back(s);
        }
        return sizes;
    };
    for (int order = 0; order < 3; ++order) {
        auto c = make(kSameSize);
        const std::vector<quint64> sizes = sizesFor(order);
        int height = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            auto n = QBZTSearchController::newTreeToCheck();
            // The name carries the position in the list, so that the position can be read back
            // from a result with mid(1).
            n->item = makeItem(QStringLiteral("f%1").arg(i), sizes[i]);
            c->addNode(std::move(n), c->checkTree);
        }
        // The height has to be taken before freeComparisonTrees, which empties the tree.
        height = treeHeight(c->comparisonTree().get());
        EXPECT_LE(height, 18) << "order " << order;   // 1.44 log2(4000) is about 17.2
        // log2(4400) is about 12.1, so the limit is roughly 24 comparisons for each item on
        // average. A tree that grew into a chain would need far more than that.
        EXPECT_LE(double(c->treeComparisonCount()) / double(sizes.size()), 2 * std::log2(double(sizes.size())))
            << "order " << order;
        c->freeComparisonTrees();
        std::map<quint32, std::set<quint64>> sizesOfGroup;
        for (const Result& r : results(*c))
            sizesOfGroup[r.group].insert(r.name.mid(1).toULongLong());
        // Every tenth of the 4000 sizes comes twice, so 400 groups are expected and the sizes that
        // came once must not appear.
        ASSERT_EQ(sizesOfGroup.size(), std::size_t(kCount / 10)) << "order " << order;
        // Groups numbered in the order their second member arrived.
        quint32 expected = 1;
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            // Two equal neighbours are a pair, and the group opens when the second of them
            // arrives. Going through the list from the front therefore meets the pairs in the
            // order of their group numbers.
            if (sizes[i] != sizes[i - 1])
                continue;
            std::set<quint64> members{i - 1, i};
            EXPECT_EQ(sizesOfGroup[expected], members) << "order " << order << " group " << expected;
            ++expected;
        }
    }
}

TEST_F(TreesTest, AnItemThatCannotBeComparedStaysOutOfTheTreeWhenItComesFirst)
{
    auto typed = [](const char* name, quint32 type) {
        SearchItemInfo i = makeItem(name);
        setFinderField(i, &SearchFileInfo::fileType, type);
        return i;
    };
    // Duplicate search by type: the item without a type is dropped even as
    // the first one, and the two typed items still meet.
    auto c = make({{"isType", true}, {"typeStruct", QVariantMap{{"isSame", true}}}});
    // This item arrives while the tree is still empty, so there is no other item it could be
    // compared with. It has to be found unfit on its own, or it would become the first node.
    offer(*c, typed("untyped", 0));
    offer(*c, typed("a", fourCC("TEXT")));
    offer(*c, typed("b", fourCC("TEXT")));
    finish(*c);
    std::set<QString> names;
    for (const Result& r : results(*c))
        names.insert(r.name);
    EXPECT_EQ(names, (std::set<QString>{"a", "b"}));

    // Unique search: the untyped item is not a result, and counts as not unique.
    auto u = make({{"isType", true}, {"typeStruct", QVariantMap{{"isUnique", true}}}});
    offer(*u, typed("untyped", 0));
    offer(*u, typed("a", fourCC("TEXT")));
    offer(*u, typed("b", fourCC("ABCD")));
    finish(*u);
    names.clear();
    for (const Result& r : results(*u))
        names.insert(r.name);
    EXPECT_EQ(names, (std::set<QString>{"a", "b"}));
    // Three items were offered and the two typed ones are unique. The untyped one is counted here
    // so that the number found, 3 - 1 = 2, still agrees with the list.
    EXPECT_EQ(u->notDupesCount, 1u);
}

TEST_F(TreesTest, PackagesOfOneSizeFindTheirTwinsWhateverTheTreeShape)
{
    // Packages are compared by equality alone: those of one size that differ
    // wait in a list beside the tree, so a later copy meets every one of them
    // even after the tree has turned.
    ferrow::test::TempTree tree;
    auto c = make(merged(kSameSize, {{"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}}}));
    // The packages all have 100 bytes and differ only in the byte they are filled with, so the
    // size never separates them and the content has to. Their files are really written, because a
    // comparison of content reads them.
    auto package = [&](const QString& name, char fill) {
        tree.file(name + "/Contents/data", QByteArray(100, fill));
        SearchItemInfo i = makeItem(name, 100);
        i.ref.setPath(tree.at(name));
        i.isFolder = i.isPackage = true;
        return i;
    };
    std::vector<SearchItemInfo> items;
    // Files of other sizes around them make the tree turn.
    for (int k = 0; k < 4; ++k) {
        items.push_back(package(QStringLiteral("p%1.app").arg(k), char('a' + k)));
        // The sizes run from 200 to 205, 210 to 215 and so on up to 235. None occurs twice, so
        // these files shape the tree but never form a group.
        for (int s = 0; s < 6; ++s)
            items.push_back(makeItem(QStringLiteral("x%1_%2").arg(k).arg(s), quint64(200 + k * 10 + s)));
    }
    // The copies come in reverse order, so the package that entered last is asked for first and
    // p0, which has been in longest, comes at the end.
    for (int k = 3; k >= 0; --k)
        items.push_back(package(QStringLiteral("copy%1.app").arg(k), char('a' + k)));
    for (SearchItemInfo& i : items) {
        auto n = QBZTSearchController::newTreeToCheck();
        n->item = std::move(i);
        c->addNode(std::move(n), c->checkTree);
    }
    c->freeComparisonTrees();
    std::map<quint32, std::set<QString>> groups;
    for (const Result& r : results(*c))
        groups[r.group].insert(r.name);
    ASSERT_EQ(groups.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const std::set<QString> pair{QStringLiteral("p%1.app").arg(k), QStringLiteral("copy%1.app").arg(k)};
        // Groups are numbered as their second members arrive: copy3 comes first and makes p3 and
        // copy3 group 1, and copy0 comes last and makes group 4. That gives 4 - k.
        EXPECT_EQ(groups[quint32(4 - k)], pair);
    }
}

TEST_F(TreesTest, TheWalkReadsSmallFilesOnlyWhenSizeAndContentAloneAreCompared)
{
    ferrow::test::TempTree tree;
    const QByteArray same(100, 'x');
    // The copy differs from the original in its last byte only, so the sizes agree and the content
    // alone can tell c from a and b.
    QByteArray other = same;
    other[99] = 'y';
    struct File {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<File> files{{"a", same}, {"b", same}, {"c", other}, {"big", QByteArray(5000, 'z')}};
    // The items go through processFileItem, the way the walk delivers them, and stay in the queue.
    // What was read up to then can be looked at before any comparison has run.
    auto walkInto = [&](QBZTSearchController& c) {
        for (const File& f : files) {
            SearchItemInfo i = makeItem(f.name, quint64(f.bytes.size()));
            i.ref = FileRef::fromPath(tree.file(f.name, f.bytes));
            c.processFileItem(std::move(i));
        }
    };
    const QVariantMap content = merged(kSameSize, {{"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}}});

    auto c = make(content);
    walkInto(*c);
    {
        // The lock guards the queue while it is inspected, and the inner block releases it again
        // before finish() runs.
        QMutexLocker lock(&c->notificationLock);
        ASSERT_EQ(c->itemInfoCStyle.size(), files.size());
        for (const SearchItemInfo& i : c->itemInfoCStyle) {
            // The limit is taken from QBCrc32 and not written as a number, so the test follows the
            // block size. Files up to one block must already have complete sums, and larger ones
            // must have none yet.
            if (i.dataSize <= QBCrc32::kBlockSize) {
                ASSERT_TRUE(i.blockSums()) << qPrintable(i.originalName());
                EXPECT_TRUE(QBCrc32::cacheIsComplete(i.blockSums()));
            } else {
                EXPECT_FALSE(i.blockSums()) << qPrintable(i.originalName());
            }
        }
    }
    finish(*c);
    std::set<QString> grouped;
    for (const Result& r : results(*c))
        grouped.insert(r.name);
    // a and b have the same bytes, c differs in one of them, and no other file has the size of
    // big.
    EXPECT_EQ(grouped, (std::set<QString>{"a", "b"}));

    // With the name compared too, nothing is read before the comparison.
    auto named = make(merged(content, {{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}}));
    walkInto(*named);
    // The lock is declared after the controller that owns the mutex, so at the end of the test it
    // is released before the mutex is destroyed.
    QMutexLocker lock(&named->notificationLock);
    for (const SearchItemInfo& i : named->itemInfoCStyle)
        EXPECT_FALSE(i.blockSums()) << qPrintable(i.originalName());
}
