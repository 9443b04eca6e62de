/*
 * Runs searches through QBZTSearchController over temporary folders and checks the dictionary that
 * reaches the receiver registered under the window's identity. A folder walker defined here stands
 * in for the real one: the controller calls it with a location entry and a label, and it hands
 * every file it keeps to processFoundItem. The searcher has to be in place before
 * prepareToSearchWithDict starts the work, and results are read only once the receiver is done and
 * the search thread has been waited for. The nesting tests fill locsArray on a bare controller and
 * call checkDoubleLocations directly, and the last test takes location entries through their
 * dictionary form and back.
 */
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/ApplicationLocationEntry.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <pthread.h>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

// The path goes in exactly as given, trailing slash included, so the nesting tests can pass
// unclean paths. The name is what follows the last slash: "/d/a" gives "a", while "/d/a/" gives an
// empty name.
QVariantMap folder(const QString& path)
{
    LocationEntry e;
    e.path = path;
    e.name = QFileInfo(path).fileName();
    return e.toMap();
}

// Walks a folder location as the real walk does as far as locations go: its
// "excluded" folders and everything inside them are skipped; every file is a
// result carrying the location's label.
void walkLocation(QBZTSearchController& c, const QVariantMap& entry, qint16 label)
{
    QStringList excluded;
    // Both sides of the comparison below are cleaned. An excluded "/d/a/" becomes "/d/a"; left as
    // it was, it would match neither the folder itself nor, with another slash added, anything
    // inside it.
    for (const QVariant& v : entry.value(kExcluded).toList())
        excluded << QDir::cleanPath(v.toString());
    QDirIterator it(entry.value(kPath).toString(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = QDir::cleanPath(it.next());
        bool skip = false;
        // The added slash keeps the match on whole path components: with "/t/photos" excluded,
        // "/t/photos/2009/b.jpg" is skipped but "/t/photos2009/c.jpg" is not.
        for (const QString& x : excluded)
            skip = skip || p == x || p.startsWith(x + '/');
        // The iterator still descends into an excluded folder. Its contents stay out because each
        // path inside fails the prefix test, not because the walk is cut short there.
        if (skip || it.fileInfo().isDir())
            continue;
        auto node = QBZTSearchController::newTreeToCheck();
        node->item.setOriginalName(it.fileName());
        node->item.ref = FileRef::fromPath(p);
        node->item.ferrowLabel = label;
        {
            // The lock covers just the two counters; its scope ends before the node is handed to
            // processFoundItem.
            QMutexLocker lock(&c.progressLock);
            ++c.itemsFoundCount;
            ++c.checkedFilesCount;
        }
        c.processFoundItem(std::move(node));
    }
}

// The window serves as an identity: the controller is created for it and the receiver listens
// under its id string. Each test gets a fresh set of these members, so no result carries over from
// another test.
class SearchControllerTest : public ::testing::Test {
protected:

    // Runs one search for the window and waits for the receiver to finish.
    std::unique_ptr<QBZTSearchController> search(const QVariantMap& dict,
                                                 QBZTSearchController::FolderSearcher searcher = walkLocation,
                                                 QBZTSearchController::SearchRunner runner = {})
    {
        auto c = QBZTSearchController::initWithObject(&window, &progress);
        c->setFolderSearcher(std::move(searcher));
        if (runner)
            c->setSearchRunner(std::move(runner));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. If the search does not start, the wait below fails as well.
        EXPECT_TRUE(c->prepareToSearchWithDict(dict));
        EXPECT_TRUE(test::waitUntil([&] { return receiver.done(); }));
        // Delivery of the result does not mean that the thread has ended. Waiting for it lets
        // tests read plain locals that their searcher wrote on that thread, such as the "searched"
        // counters, without a data race.
        c->waitForSearchThread();
        return c;
    }

    // Must stay declared above the receiver, whose initializer takes the window's id; members are
    // built in order of declaration.
    QObject window;
    ProgressStandIn progress;
    ResultWindowStandIn receiver{ObjectRegistry::idString(&window)};
    test::TempTree tree;
};

TEST_F(SearchControllerTest, NestedFolderIsSearchedOnceAndSiblingsWithSharedPrefixAreNot)
{
    tree.file("photos/a.jpg", "a");
    tree.file("photos/2009/b.jpg", "b");
    tree.file("photos2009/c.jpg", "c");
    // List order decides the labels expected below: photos is 0, photos/2009 is 1 and photos2009
    // is 2.
    const QVariantList list{folder(tree.at("photos")), folder(tree.at("photos/2009")), folder(tree.at("photos2009"))};
    auto c = search({{kListToScan, list}, {"isName", true}, {"nameStruct", QVariantMap{{"whichItem", 1}}}});

    const QVariantMap r = receiver.result();
    const QVariantList locs = r.value(kLocations).toList();
    ASSERT_EQ(locs.size(), 3);
    // The outer entry gives up the nested folder, so b.jpg is found through entry 1 alone. The
    // third path merely begins with the same letters and appears in no list.
    EXPECT_EQ(locs[0].toMap().value(kExcluded).toList(), QVariantList{tree.at("photos/2009")});
    EXPECT_TRUE(locs[1].toMap().value(kExcluded).toList().isEmpty());
    EXPECT_TRUE(locs[2].toMap().value(kExcluded).toList().isEmpty());

    // Each file once, with the label of the location that searched it.
    QMap<QString, qint16> labels;
    for (const FoundItemStandIn& f : receiver.items()) {
        EXPECT_FALSE(labels.contains(f.name)) << f.name.toStdString();
        labels[f.name] = f.label;
    }
    EXPECT_EQ(labels, (QMap<QString, qint16>{{"a.jpg", 0}, {"b.jpg", 1}, {"c.jpg", 2}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(locs[i].toMap().value(kFerrowLabel).toInt(), i);
    // Holds the last label given out, not the number of labels: three locations use 0, 1 and 2.
    EXPECT_EQ(r.value(kCurrFerrowLabel).toInt(), 2);
    EXPECT_EQ(r.value(kResultCount).toULongLong(), 3u);
    EXPECT_EQ(r.value(kCheckedFilesCount).toInt(), 3);
}

TEST_F(SearchControllerTest, SingleLocationGetsNoLabel)
{
    tree.file("only/x.txt", "x");
    auto c = search({{kListToScan, QVariantList{folder(tree.at("only"))}}});
    const QVariantMap r = receiver.result();
    // With one location there is nothing to tell apart. The key is left out of the entry, and -1,
    // meaning no label, is what the walker receives and what the item carries.
    EXPECT_FALSE(r.value(kLocations).toList().value(0).toMap().contains(kFerrowLabel));
    EXPECT_EQ(r.value(kCurrFerrowLabel).toInt(), -1);
    ASSERT_EQ(receiver.items().size(), 1u);
    EXPECT_EQ(receiver.items()[0].label, -1);
}

TEST(CheckDoubleLocations, NestingRules)
{
    struct Case {
        const char* what;
        QStringList paths;
        // Runs parallel to paths: excluded[i] is what entry i must skip, in the order in which the
        // list names those folders.
        QList<QStringList> excluded;  // per entry
    };
    // In "two levels", "/d" skips both "/d/a" and "/d/a/b" while "/d/a" skips "/d/a/b", which
    // leaves each file to its innermost entry. The root needs care, since "/" plus a slash gives
    // "//", which is no prefix of "/home/u". Two equal paths must not exclude each other, or
    // neither entry would search the folder.
    const QList<Case> cases{
        {"sub-folder listed first", {"/d/a/b", "/d/a"}, {{}, {"/d/a/b"}}},
        {"trailing slash on the outer", {"/d/a/", "/d/a/b"}, {{"/d/a/b"}, {}}},
        {"shared name prefix", {"/d/a", "/d/ab"}, {{}, {}}},
        {"two levels", {"/d", "/d/a", "/d/a/b"}, {{"/d/a", "/d/a/b"}, {"/d/a/b"}, {}}},
        {"the root volume holds everything", {"/", "/home/u"}, {{"/home/u"}, {}}},
        {"same folder twice is not nested", {"/d/a", "/d/a"}, {{}, {}}},
    };
    for (const Case& tc : cases) {
        // A bare controller is enough, because checkDoubleLocations works on locsArray alone; no
        // window, progress or thread takes part. A new one for each case keeps earlier entries
        // out.
        QBZTSearchController c;
        for (const QString& p : tc.paths)
            c.locsArray << folder(p);
        c.checkDoubleLocations();
        for (int i = 0; i < tc.paths.size(); ++i) {
            QStringList got;
            for (const QVariant& v : c.locsArray[i].toMap().value(kExcluded).toList())
                got << v.toString();
            EXPECT_EQ(got, tc.excluded[i]) << tc.what << " entry " << i;
        }
    }
}

TEST(CheckDoubleLocations, LibrariesOtherThanMailAreNotFolders)
{
    QBZTSearchController c;
    ApplicationLocationEntry iTunes;
    iTunes.isiTunes = true;
    iTunes.path = "/m";  // not a folder location, whatever it holds
    ApplicationLocationEntry mail;
    mail.isMail = true;
    mail.path = "/m/Mail";
    // The iTunes entry has the same path as the first folder. Were it treated as a folder, it
    // would be given "/m/Mail" and "/m/x" to skip too; the mail entry does count as one and is
    // excluded from "/m".
    c.locsArray = {folder("/m"), iTunes.toMap(), mail.toMap(), folder("/m/x")};
    c.checkDoubleLocations();
    QStringList got;
    for (const QVariant& v : c.locsArray[0].toMap().value(kExcluded).toList())
        got << v.toString();
    EXPECT_EQ(got, (QStringList{"/m/Mail", "/m/x"}));
    EXPECT_FALSE(c.locsArray[1].toMap().contains(kExcluded));
}

TEST_F(SearchControllerTest, EmptyResultHasNoListAndNoDeadItems)
{
    tree.folder("empty");
    auto c = search({{kListToScan, QVariantList{folder(tree.at("empty"))}}});
    const QVariantMap r = receiver.result();
    EXPECT_EQ(r.value(kResultCount).toULongLong(), 0u);
    // Presence is tested first, because a missing key would also read back as a null list. An
    // empty search keeps this key with a null value but drops the dead items key altogether.
    ASSERT_TRUE(r.contains(kResult));
    EXPECT_FALSE(r.value(kResult).value<SearchResultList>());
    EXPECT_FALSE(r.contains(kDeadItems));
    EXPECT_EQ(r.value(kGroupCount).toUInt(), 0u);
    EXPECT_FALSE(r.value(kWasStopped).toBool());
}

TEST_F(SearchControllerTest, EmptyListEndsAtOnce)
{
    auto c = search({{kListToScan, QVariantList{}}});
    // Even with no location to search, a result is posted, and exactly once, so a waiting window
    // is released.
    EXPECT_EQ(receiver.heard(), 1);
    EXPECT_EQ(receiver.result().value(kResultCount).toULongLong(), 0u);
    EXPECT_TRUE(receiver.result().value(kLocations).toList().isEmpty());
}

TEST_F(SearchControllerTest, DeadItemsAndDeadOnlySearch)
{
    tree.file("f/x", "x");
    // Only the song option asking for dead records: found items do not count.
    const QVariantMap dict{{kListToScan, QVariantList{folder(tree.at("f"))}},
                           {"songOptionsStruct", QVariantMap{{"isReportDeads", true}}}};
    // The ordinary walk runs first so that f/x really is found. The count of 0 below then shows
    // that the found item was left out, not that nothing was there.
    auto c = search(dict, [](QBZTSearchController& ctl, const QVariantMap& e, qint16 l) {
        walkLocation(ctl, e, l);
        ctl.deadItems << QVariantMap{{"name", "gone.mp3"}};
    });
    const QVariantMap r = receiver.result();
    EXPECT_EQ(r.value(kResultCount).toULongLong(), 0u);
    EXPECT_TRUE(r.value(kIsDeads).toBool());
    ASSERT_TRUE(r.contains(kDeadItems));
    EXPECT_EQ(r.value(kDeadItems).toList().size(), 1);
}

TEST_F(SearchControllerTest, MailSearchTestsMailExtensionsOnly)
{
    ApplicationLocationEntry mail;
    mail.isMail = true;
    mail.path = tree.folder("Mail");
    mail.mailName = "Mail";
    const QVariantMap dict{{kListToScan, QVariantList{mail.toMap()}},
                           {kIsMail, true},
                           {"isExtension", true},
                           {"extensionStruct", QVariantMap{{"whichItem", 2}, {"string", "\"txt\""}}}};
    auto c = search(dict);
    // The criteria are dereferenced on the next line, so a null pointer has to end the test here.
    ASSERT_TRUE(c->criteria());
    const QBZTSearchCriteria& crit = *c->criteria();
    // The dictionary asks for "is not txt". For a mail search that request is replaced as a whole:
    // the list becomes the two mail extensions and the test turns from "is not" into "is".
    EXPECT_EQ(crit.extensions(), (QStringList{"emlx", "eml"}));
    EXPECT_TRUE(crit.isExtensionIs());
    EXPECT_FALSE(crit.isExtensionNot());
    const QVariantMap r = receiver.result();
    EXPECT_TRUE(r.value(kIsMail).toBool());
    EXPECT_TRUE(r.value(kExcludeFolder).toBool());
}

TEST_F(SearchControllerTest, WithoutMailTheExtensionTestStays)
{
    const QVariantMap dict{{kListToScan, QVariantList{folder(tree.folder("d"))}},
                           {"isExtension", true},
                           {"extensionStruct", QVariantMap{{"whichItem", 2}, {"string", "\"txt\""}}}};
    auto c = search(dict);
    const QBZTSearchCriteria& crit = *c->criteria();
    // The quotes around txt in the request do not reach the list. This is the same request as in
    // the mail test, here kept with its "is not" sense.
    EXPECT_EQ(crit.extensions(), QStringList{"txt"});
    EXPECT_TRUE(crit.isExtensionNot());
    EXPECT_FALSE(receiver.result().value(kIsMail).toBool());
}

TEST_F(SearchControllerTest, ResultDictionaryHoldsEveryKeyWithItsType)
{
    tree.file("d/x", "x");
    const QVariantMap dict{
        {kListToScan, QVariantList{folder(tree.at("d"))}},
        {"isName", true},
        {"nameStruct", QVariantMap{{"isSame", true}}},
        {"isKind", true},
        {"kindStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 3}}},
        {"songOptionsStruct", QVariantMap{{"isPlaylist", true}, {"playlistName", "Duplicate Songs"}}},
    };
    auto c = search(dict);
    const QVariantMap r = receiver.result();
    // The stored type of each value is compared, not just whether it converts. A count saved as
    // Int in place of ULongLong would still read correctly through toULongLong() but fails here.
    const QMap<QString, int> types{
        {kResult, qMetaTypeId<SearchResultList>()},
        {kResultCount, QMetaType::ULongLong},
        {kLocations, QMetaType::QVariantList},
        {kIsSameSearch, QMetaType::Bool},
        {kIsUniqueSearch, QMetaType::Bool},
        {kIsSearchSong, QMetaType::Bool},
        {kIsSearchExif, QMetaType::Bool},
        {kExcludeFolder, QMetaType::Bool},
        {kWasStopped, QMetaType::Bool},
        {kCheckedFilesCount, QMetaType::Int},
        {kCurrFerrowLabel, QMetaType::Short},
        {kSearchDelegate, QMetaType::LongLong},
        {kGroupCount, QMetaType::UInt},
        {kIsiPhoto, QMetaType::Bool},
        {kIsAperture, QMetaType::Bool},
        {kIsMasterImages, QMetaType::Bool},
        {kIsMail, QMetaType::Bool},
        {kIsiTunes, QMetaType::Bool},
        {kIsiPod, QMetaType::Bool},
        {kIsASearchForEmptyFoldersAfterTrashed, QMetaType::Bool},
        {kIsPlaylist, QMetaType::Bool},
        {kPlaylistName, QMetaType::QString},
        {kIsDeads, QMetaType::Bool},
        {kIsFolderCompareContent, QMetaType::Bool},
    };
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        ASSERT_TRUE(r.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(r.value(it.key()).metaType().id(), it.value()) << it.key().toStdString();
    }
    // Together with the loop above this makes the table exact: a key added to the result must be
    // added to the table too.
    EXPECT_EQ(r.size(), types.size()); // "deadItems" absent: none collected
    EXPECT_TRUE(r.value(kIsSameSearch).toBool());
    EXPECT_FALSE(r.value(kIsUniqueSearch).toBool());
    // "is not a folder" excludes folders.
    EXPECT_TRUE(r.value(kExcludeFolder).toBool());
    EXPECT_TRUE(r.value(kIsPlaylist).toBool());
    EXPECT_EQ(r.value(kPlaylistName).toString(), "Duplicate Songs");
    // The controller is named by its identity, which finds it.
    EXPECT_EQ(ObjectRegistry::find(qint32(r.value(kSearchDelegate).toLongLong())), c.get());
    EXPECT_EQ(r.value(kSearchDelegate).toLongLong(), c->controllerIdString().toLongLong());
}

TEST_F(SearchControllerTest, AnotherWindowNeverSeesTheResult)
{
    QObject otherWindow;
    ResultWindowStandIn otherReceiver(ObjectRegistry::idString(&otherWindow));
    tree.file("d/x", "x");
    auto c = search({{kListToScan, QVariantList{folder(tree.at("d"))}}});
    ASSERT_EQ(receiver.heard(), 1);
    // Gives a delivery still waiting in the event queue its chance to arrive, so that the zero
    // below does not merely mean "not yet".
    QCoreApplication::processEvents();
    EXPECT_EQ(otherReceiver.heard(), 0);
    EXPECT_EQ(receiver.names(), QStringList{"x"});
}

TEST_F(SearchControllerTest, ThreadsProgressAndEndOfDisplay)
{
    tree.file("d/x", "x");
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    // Written on the search thread and read on this one, hence atomic.
    std::atomic<size_t> stack{0};
    std::atomic<bool> preparedBeforeRun{false};
    // The steps of search() are spelled out here because the checks between starting and finishing
    // need the controller while it is at work.
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    c->setFolderSearcher([&](QBZTSearchController& ctl, const QVariantMap& e, qint16 l) {
        pthread_attr_t attr;
        // If the attributes cannot be read, stack stays 0 and the size check below fails rather
        // than passing unnoticed. They are destroyed only after a successful call, which is what
        // fills them.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            size_t s = 0;
            pthread_attr_getstacksize(&attr, &s);
            stack = s;
            pthread_attr_destroy(&attr);
        }
        preparedBeforeRun = progress.prepareCount.load() == 1;
        walkLocation(ctl, e, l);
    });
    ASSERT_TRUE(c->prepareToSearchWithDict({{kListToScan, QVariantList{folder(tree.at("d"))}}}));
    EXPECT_FALSE(c->prepareToSearchWithDict({})); // one search per controller
    EXPECT_EQ(progress.prepareThread, mainThread);
    c->waitUntilDisplayingFoundItemsDidTerminate();
    EXPECT_TRUE(c->displayingFoundItemsDidTerminateFlag());
    ASSERT_TRUE(test::waitUntil([&] { return receiver.done(); }));
    EXPECT_EQ(receiver.names(), QStringList{"x"});
    c->waitForSearchThread();
    // At least, not exactly: the system may give a thread more stack than was asked for.
    EXPECT_GE(stack.load(), size_t(QBZTSearchController::kSearchThreadStackSize));
    EXPECT_TRUE(preparedBeforeRun);
    EXPECT_EQ(progress.searchingOffCount.load(), 1);
    // The location names are waited for on their own, so the test does not rely on their arriving
    // before the result. The check after it requires them to be delivered on the main thread.
    ASSERT_TRUE(test::waitUntil([&] { return !progress.locationNames.isEmpty(); }));
    EXPECT_EQ(progress.locationThread, mainThread);
    EXPECT_EQ(progress.locationNames[0].toMap().value(kPath).toString(), tree.at("d"));
}

TEST_F(SearchControllerTest, StopEndsTheLoopAndStillPosts)
{
    tree.file("a/1", "1");
    tree.file("b/2", "2");
    int searched = 0;
    auto c = search({{kListToScan, QVariantList{folder(tree.at("a")), folder(tree.at("b"))}}},
                    [&](QBZTSearchController& ctl, const QVariantMap& e, qint16 l) {
                        ++searched;
                        walkLocation(ctl, e, l);
                        // The stop comes after folder a has been walked, so item "1" is already
                        // handed over and stays in the result, while folder b is never passed to
                        // the searcher.
                        progress.stopAction();
                    });
    EXPECT_EQ(searched, 1);
    const QVariantMap r = receiver.result();
    EXPECT_TRUE(r.value(kWasStopped).toBool());
    EXPECT_EQ(receiver.names(), QStringList{"1"});
}

TEST_F(SearchControllerTest, MissingLocationIsSkippedAndTheOthersAreSearched)
{
    tree.file("b/2", "2");
    auto c = search({{kListToScan, QVariantList{folder(tree.at("gone")), folder(tree.at("b"))}}});
    EXPECT_EQ(receiver.names(), QStringList{"2"});
    // Labels follow the position in the list. The missing folder at position 0 keeps its number,
    // so the file in the second folder still carries 1.
    EXPECT_EQ(receiver.items()[0].label, 1);
}

TEST_F(SearchControllerTest, EmptyFoldersSearchMakesNoNestedCheckAndReportsItsFirstLocation)
{
    // The second folder lies inside the first, so an ordinary search would give the first entry an
    // excluded list. Here that list must stay empty, and only the first entry is reported.
    const QVariantList list{folder(tree.folder("e")), folder(tree.folder("e/f"))};
    int searched = 0;
    auto c = search({{kListToScan, list}, {kIsASearchForEmptyFoldersAfterTrashed, true}},
                    [&](QBZTSearchController&, const QVariantMap&, qint16) { ++searched; });
    const QVariantMap r = receiver.result();
    EXPECT_TRUE(r.value(kIsASearchForEmptyFoldersAfterTrashed).toBool());
    const QVariantList locs = r.value(kLocations).toList();
    ASSERT_EQ(locs.size(), 1);
    EXPECT_TRUE(locs[0].toMap().value(kExcluded).toList().isEmpty());
    EXPECT_EQ(searched, 0); // the walk is not the empty-folders job
}

TEST_F(SearchControllerTest, LibraryEntriesTakeLabelsPerPartAndContainer)
{
    struct Case {
        const char* what;
        QVariantList list;
        qint16 currLabel;
        QList<QVariant> ferrowLabels;  // per entry; invalid = absent
        QVariant apertureLabel;        // of the first entry
        QStringList flags;             // set in the result
    };
    ApplicationLocationEntry tunesAndPod;
    tunesAndPod.isiTunes = tunesAndPod.isiPod = true;
    ApplicationLocationEntry photoAndAperture;
    photoAndAperture.isiPhoto = photoAndAperture.isAperture = true;
    photoAndAperture.isMasterImages = true;
    ApplicationLocationEntry tunesWithPlaylists;
    tunesWithPlaylists.isiTunes = true;
    tunesWithPlaylists.itPlaylists = {QVariantMap{{kChild, QVariantList{1}}}, QVariantMap{{kChild, QVariantList{2}}},
                                      QVariantMap{{kChild, QVariantList{3}}}};
    const QString d = tree.folder("plain");
    // The second column is the last label in use. iPhoto with Aperture takes 0 and 1, the latter
    // under the Aperture key. Three playlists take 0, 1 and 2, so the folder after them starts at
    // 3. iTunes with iPod also ends at 1, but its entry stores no label.
    const QList<Case> cases{
        {"iTunes and iPod in one entry", {tunesAndPod.toMap()}, 1, {QVariant()}, QVariant(), {kIsiTunes, kIsiPod}},
        {"iPhoto and Aperture in one entry", {photoAndAperture.toMap()}, 1, {0}, 1,
         {kIsiPhoto, kIsAperture, kIsMasterImages}},
        {"three playlists then a folder", {tunesWithPlaylists.toMap(), folder(d)}, 3, {0, 3}, QVariant(), {kIsiTunes}},
    };
    for (const Case& tc : cases) {
        // A new receiver for each case, so that done() and result() speak of this search and not
        // of the one before.
        ResultWindowStandIn r2(ObjectRegistry::idString(&window));
        auto c = QBZTSearchController::initWithObject(&window, &progress);
        ASSERT_TRUE(c->prepareToSearchWithDict({{kListToScan, tc.list}}));
        ASSERT_TRUE(test::waitUntil([&] { return r2.done(); })) << tc.what;
        c->waitForSearchThread();
        const QVariantMap r = r2.result();
        EXPECT_EQ(r.value(kCurrFerrowLabel).toInt(), tc.currLabel) << tc.what;
        const QVariantList locs = r.value(kLocations).toList();
        for (int i = 0; i < tc.ferrowLabels.size(); ++i) {
            const QVariantMap e = locs.value(i).toMap();
            if (tc.ferrowLabels[i].isValid())
                EXPECT_EQ(e.value(kFerrowLabel), QVariant(qint64(tc.ferrowLabels[i].toInt()))) << tc.what;
            else
                EXPECT_FALSE(e.contains(kFerrowLabel)) << tc.what;
        }
        const QVariantMap first = locs.value(0).toMap();
        if (tc.apertureLabel.isValid())
            EXPECT_EQ(first.value(kApertureFerrowLabel).toInt(), tc.apertureLabel.toInt()) << tc.what;
        else
            EXPECT_FALSE(first.contains(kApertureFerrowLabel)) << tc.what;
        // All six flags are checked in every case, so one that is set without being expected fails
        // as well; the mail flag must be false throughout.
        for (const QString& k : {kIsiPhoto, kIsAperture, kIsMasterImages, kIsiTunes, kIsiPod, kIsMail})
            EXPECT_EQ(r.value(k).toBool(), tc.flags.contains(k)) << tc.what << " " << k.toStdString();
    }
}


} // namespace

namespace {

TEST(LocationEntries, DictionaryFormsRoundTrip)
{
    LocationEntry e;
    e.path = "/d/a";
    e.name = "a";
    e.excluded = {"/d/a/b"};
    e.isDisk = true;
    const QVariantMap m = e.toMap();
    EXPECT_FALSE(m.value(kIsAppSupport).toBool());
    EXPECT_FALSE(m.contains(kFerrowLabel));
    EXPECT_FALSE(LocationEntry::isApplicationEntry(m));
    // A missing label key comes back as hasFerrowLabel false with the number -1, so an entry
    // without a label stays distinct from one labelled 0.
    const LocationEntry back = LocationEntry::fromMap(m);
    EXPECT_EQ(back.excluded, e.excluded);
    EXPECT_TRUE(back.isDisk);
    EXPECT_FALSE(back.hasFerrowLabel);
    EXPECT_EQ(back.ferrowLabel, -1);

    ApplicationLocationEntry a;
    a.isAperture = true;
    a.apProjects = {QVariantMap{{kProjectUuid, "u1"}}};
    a.keyList = {QVariantList{"Folder"}};
    const QVariantMap am = a.toMap();
    EXPECT_TRUE(LocationEntry::isApplicationEntry(am));
    EXPECT_FALSE(am.contains(kItPlaylists)); // absent: the whole library
    // The selected projects and the nested key list have to survive unchanged.
    const ApplicationLocationEntry ab = ApplicationLocationEntry::fromMap(am);
    EXPECT_TRUE(ab.isAperture);
    EXPECT_EQ(ab.apProjects, a.apProjects);
    EXPECT_EQ(ab.keyList, a.keyList);
}

} // namespace
