// Empty folders, the follow-up search after a trash, orphan files and the
// small trees of the library gathering.
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/FinderInfo.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test::records;

namespace {

// The caller's list to scan is replaced with an empty one in this function's own copy of the
// dictionary, so the search started here has no location to walk. Waiting for the search thread
// leaves a controller whose criteria are set and that is idle, and the tests then call its methods
// directly from their own thread.
std::unique_ptr<QBZTSearchController> controllerWithCriteria(QObject* window, QVariantMap dict)
{
    dict[kListToScan] = QVariantList();
    auto c = QBZTSearchController::initWithObject(window, nullptr);
    c->setFolderSearcher({});
    EXPECT_TRUE(c->prepareToSearchWithDict(dict));
    c->waitForSearchThread();
    return c;
}

// The nested option travels under the key "neastedEmptied", the same spelling that the follow-up
// request in this suite uses. Respelling it here alone would leave the option unset, and the tests
// that expect a climb would fail.
QVariantMap emptyFolderCriteria(bool nested, bool customIcon = false)
{
    return {{"isFolder", true},
            {"folderStruct", QVariantMap{{"whichItem", 1}, {"excludeCustomIcon", customIcon}, {"neastedEmptied", nested}}}};
}

// Reads the entry from disk, so the path must exist before the call. The label defaults to -1, so
// a test that registers a location root for such an item has to insert it under -1. The orphan
// test also uses this helper for plain files.
SearchItemInfo folderItem(QBZTSearchController& c, const QString& path, qint16 label = -1)
{
    SearchCatalogEntry e;
    EXPECT_EQ(SearchFolderListing::describe(path, e), kNoErr) << path.toStdString();
    SearchItemInfo item;
    item.ref = e.ref;
    c.setCurrVariables(&item, e, label);
    item.setOriginalName(e.name);
    return item;
}

// The controllers are locals of the test bodies, so they are destroyed before the window they were
// made for and before the tree their references point into.
class EmptyFolderTest : public ::testing::Test {
protected:
    QObject window;
    test::TempTree tree;
};

TEST_F(EmptyFolderTest, WhatCountsAsEmpty)
{
    // A folder whose one file is .DS_Store has to count as empty, just like the folder "nothing",
    // which holds no entry at all.
    tree.file("dsstore/.DS_Store", "x");
    tree.folder("nothing");
    tree.file("visible/a.txt", "a");
    tree.folder("holdsEmpty/sub");
    // Only an invisible file named as an icon leaves a folder empty: a
    // visible file of such a name, or an invisible one of another name, is
    // content.
    tree.file("visibleIcon/icons.png", "png");

    auto plain = controllerWithCriteria(&window, emptyFolderCriteria(false));
    auto nested = controllerWithCriteria(&window, emptyFolderCriteria(true));
    // A reference can be asked for with a path that is not on disk, as "missing" shows below. The
    // check must then answer false, because a folder that cannot be found is not an empty one.
    auto ref = [&](const char* rel) { return FileRef::fromPath(tree.at(rel)); };

    EXPECT_TRUE(plain->checkForEmptyFolder(ref("dsstore")));
    EXPECT_TRUE(plain->checkForEmptyFolder(ref("nothing")));
    EXPECT_FALSE(plain->checkForEmptyFolder(ref("visible")));
    EXPECT_FALSE(plain->checkForEmptyFolder(ref("visibleIcon")));
    // The one entry of holdsEmpty is an empty sub-folder. That is content for the plain search and
    // counts for nothing in the nested one, so the same folder gives opposite answers.
    EXPECT_FALSE(plain->checkForEmptyFolder(ref("holdsEmpty")));
    EXPECT_TRUE(nested->checkForEmptyFolder(ref("holdsEmpty")));
    EXPECT_FALSE(plain->checkForEmptyFolder(ref("missing")));
}

TEST_F(EmptyFolderTest, AFolderHoldingOnlyItsCustomIconCountsAsEmptyUnlessAskedOtherwise)
{
    const QString icon = tree.file("icon/Icon\r", "");
    FinderInfo fi;
    // The name alone is not enough to have the icon file ignored. Without the invisible flag it
    // would be a visible file and therefore content, and the first expectation below would fail.
    fi.setFinderFlags(kIsInvisible);
    if (writeFinderInfo(icon, fi) != kNoErr)
        GTEST_SKIP() << "extended attributes cannot be written in the temporary folder, so no custom-icon file "
                        "can be made";
    auto plain = controllerWithCriteria(&window, emptyFolderCriteria(false));
    // The second argument sets excludeCustomIcon, which turns the icon file into content. Both
    // controllers look at the same folder, so the option alone accounts for the different answers.
    auto iconCounts = controllerWithCriteria(&window, emptyFolderCriteria(false, true));
    EXPECT_TRUE(plain->checkForEmptyFolder(FileRef::fromPath(tree.at("icon"))));
    EXPECT_FALSE(iconCounts->checkForEmptyFolder(FileRef::fromPath(tree.at("icon"))));
}

TEST_F(EmptyFolderTest, ThreeEmptySubFoldersReportTheirParentOnce)
{
    // keep.txt gives loc content of its own, and loc is also the searched location, so parent is
    // the highest folder that a climb from a, b or c can report.
    tree.file("loc/keep.txt", "k");
    for (const char* s : {"loc/parent/a", "loc/parent/b", "loc/parent/c"})
        tree.folder(s);
    auto c = controllerWithCriteria(&window, emptyFolderCriteria(true));
    // The root is filed under -1 because folderItem gives its items that label here.
    c->locationRoots.insert(-1, tree.at("loc"));
    for (const char* s : {"loc/parent/a", "loc/parent/b", "loc/parent/c"}) {
        SearchItemInfo item = folderItem(*c, tree.at(s));
        // The call rewrites the item in place: it goes in as a, b or c and comes out as parent.
        // Nothing is removed from disk between the rounds, so all three climbs end at the same
        // folder.
        ASSERT_TRUE(c->startCheckForEmptyFolder(&item));
        EXPECT_EQ(item.ref.path(), tree.at("loc/parent"));
        EXPECT_EQ(item.originalName(), "parent");
        auto node = QBZTSearchController::newTreeToCheck();
        node->item = std::move(item);
        // parent is offered three times. The first offer makes the node and the other two must add
        // neither a node nor a count, which is why itemsFoundCount is 1 and the tree is a single
        // node without children.
        c->addFolderToNode(std::move(node), c->foldersTree);
    }
    EXPECT_EQ(c->itemsFoundCount, 1u);
    ASSERT_TRUE(c->foldersTree);
    EXPECT_FALSE(c->foldersTree->left || c->foldersTree->right);
    // Until this call the folder tree owns the node. The tree is moved in, and the folder is then
    // expected in cStyleArray, the list that holds the results.
    c->freeUnusedFoldersTreeNodes(std::move(c->foldersTree));
    ASSERT_TRUE(c->cStyleArray);
    ASSERT_EQ(c->cStyleArray->size(), 1u);
    EXPECT_EQ(c->cStyleArray->front()->item.ref.path(), tree.at("loc/parent"));
}

TEST_F(EmptyFolderTest, ASearchedFolderOfferedToItsOwnSearchIsNeverAResult)
{
    // However the walk comes to offer a searched location itself (a second
    // location inside the first, met through another name of it), the empty
    // folder the user chose is not reported: trashing the results would
    // remove it.
    tree.folder("outer/loc/chosen");
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "not nested");
        auto c = controllerWithCriteria(&window, emptyFolderCriteria(nested));
        // The inner location has label 4, but the item for it is offered below with label 3.
        // Comparing an item only with the root of its own label would let it through, so the roots
        // of the other locations have to be looked at too.
        c->locationRoots.insert(3, tree.at("outer/loc"));
        c->locationRoots.insert(4, tree.at("outer/loc/chosen"));
        SearchItemInfo chosen = folderItem(*c, tree.at("outer/loc/chosen"), 3);
        EXPECT_FALSE(c->startCheckForEmptyFolder(&chosen));
        // In the nested round outer/loc holds nothing but an empty folder and would count as empty
        // itself, so there it is refused for being a searched root. In the other round its
        // sub-folder is content anyway.
        SearchItemInfo root = folderItem(*c, tree.at("outer/loc"), 3);
        EXPECT_FALSE(c->startCheckForEmptyFolder(&root));
    }
}

TEST_F(EmptyFolderTest, ClimbNeverLeavesTheSearchedLocation)
{
    // Everything above the empty folder up to the top of the tree is empty
    // but for it: the climb stops below the searched location.
    tree.folder("outer/loc/a/b/c");
    auto c = controllerWithCriteria(&window, emptyFolderCriteria(true));
    // The searched location is a. From c the climb reaches b, which holds only c, and the next
    // step would be a itself, so b is the answer.
    c->locationRoots.insert(3, tree.at("outer/loc/a"));
    SearchItemInfo item = folderItem(*c, tree.at("outer/loc/a/b/c"), 3);
    ASSERT_TRUE(c->startCheckForEmptyFolder(&item));
    EXPECT_EQ(item.ref.path(), tree.at("outer/loc/a/b"));
    // The climb changes the folder but must keep the label, which still says which location the
    // item came from.
    EXPECT_EQ(item.ferrowLabel, 3);

    // Without the nested option nothing climbs.
    auto flat = controllerWithCriteria(&window, emptyFolderCriteria(false));
    // This controller has no location root registered, and the item still comes back unchanged as
    // c.
    SearchItemInfo leaf = folderItem(*flat, tree.at("outer/loc/a/b/c"));
    EXPECT_TRUE(flat->startCheckForEmptyFolder(&leaf));
    EXPECT_EQ(leaf.ref.path(), tree.at("outer/loc/a/b/c"));
}

TEST_F(EmptyFolderTest, FollowUpClimbReportsTheHighestEmptiedFolder)
{
    tree.file("t/keep.txt", "k");
    tree.folder("t/x/y/z");
    auto c = controllerWithCriteria(&window, emptyFolderCriteria(true));
    // The flag is set by hand and no location root is registered, so the contents of the folders
    // have to end the climb. From z it passes y and x, and it stops below t because keep.txt is in
    // there.
    c->isASearchForEmptyFoldersAfterTrashed = true;
    SearchItemInfo item = folderItem(*c, tree.at("t/x/y/z"));
    ASSERT_TRUE(c->startCheckForEmptyFolder(&item));
    EXPECT_EQ(item.ref.path(), tree.at("t/x"));
    EXPECT_EQ(item.originalName(), "x");
    // The item now describes another folder than the one it was made from, so its name and its
    // folder flag must still fit the new path.
    EXPECT_TRUE(item.isFolder);
}

TEST_F(EmptyFolderTest, FollowUpSearchTestsTheFoldersATrashEmptied)
{
    // What the trash left: two folders now empty, one folder that went too.
    tree.file("docs/keep.txt", "k");
    tree.folder("docs/old");
    tree.file("music/keep.mp3", "k");
    tree.file("music/album/.DS_Store", "");
    const QVariantMap request{
        {"emptiesPath", QVariantList{tree.at("docs/old"), tree.at("vanished"), tree.at("music/album")}},
        {"neastedEmptied", true}};
    const QVariantMap dict = QBZTSearchController::emptyFoldersSearchDictionary(request);
    EXPECT_TRUE(dict.value(kIsASearchForEmptyFoldersAfterTrashed).toBool());
    // The vanished folder still gets an entry: the dictionary is built from the paths as given,
    // and the search sorts out later what no longer exists.
    ASSERT_EQ(dict.value(kListToScan).toList().size(), 3);

    ProgressStandIn progress;
    // The listener has to exist before the search starts, because a termination posted earlier
    // would not reach it and the wait below would run into its time limit.
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    ASSERT_TRUE(c->prepareToSearchWithDict(dict));
    ASSERT_TRUE(test::waitUntil([&] { return r.done(); }, 20000));
    c->waitForSearchThread();
    EXPECT_TRUE(c->criteria()->isFolderEmpty());
    EXPECT_TRUE(c->criteria()->isNestedEmptied());

    QStringList found;
    for (const FoundItemStandIn& f : r.items())
        found << f.path;
    // Sorting makes the comparison independent of the order in which the folders were found.
    found.sort();
    EXPECT_EQ(found, (QStringList{tree.at("docs/old"), tree.at("music/album")}));
    // A path that is gone is noted as skipped and does not fail the search, so the other two are
    // still tested and reported.
    EXPECT_EQ(c->skippedLocations(), QStringList{tree.at("vanished")});
    EXPECT_FALSE(c->t1IsWorking);
    EXPECT_EQ(r.result().value(kLocations).toList().size(), 1);
}

TEST(OrphanFiles, AFileIsAnOrphanUntilAnApplicationOpensIt)
{
    test::TempTree tree;
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    // No system applications, the system's type database.
    tree.folder("system");
    QFile::link("/usr/share/mime", tree.at("system/mime"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(tree.at("system")));
    // The length is given because the bytes contain a zero. Without it the array would end after
    // the third byte.
    const QString file = tree.file("doc.ferrowtest", QByteArray("\x01\x02\x03\x00\xff", 5));
    const QString text = tree.file("notes.txt", "plain words");
    QObject w;
    auto c = controllerWithCriteria(&w, {});
    SearchItemInfo item = folderItem(*c, file);
    SearchItemInfo textItem = folderItem(*c, text);
    // The answer is taken while no application is registered and checked further down. The same
    // controller must change its answer once the desktop entry exists, so an answer kept from this
    // first call would fail the test.
    const bool orphanBefore = c->isOrphanItem(&textItem);

    // An application that opens plain text.
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // The desktop entry goes to the user's own applications folder and not into the temporary
    // tree, so the test has to delete it itself at the end.
    QDir().mkpath(apps);
    QFile desktop(apps + "/org.example.Editor.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\nMimeType=text/plain;\n");
    // Closing writes out the buffered text, so the lookups below read a complete entry.
    desktop.close();
    EXPECT_FALSE(c->isOrphanItem(&textItem));
    EXPECT_TRUE(orphanBefore);
    EXPECT_TRUE(c->isOrphanItem(&item));
    // The identifier is asked for in lower case while the file is named
    // org.example.Editor.desktop, so letter case must not matter here.
    EXPECT_EQ(QBZTSearchController::applicationStatusForInfo(0, "org.example.editor"), kNoErr);
    EXPECT_EQ(QBZTSearchController::applicationStatusForInfo(0, "org.example.none"), -10814);

    // An alias or a preference file is never an orphan.
    setFinderField(item, &SearchFileInfo::finderFlags, kIsAlias);
    EXPECT_FALSE(c->isOrphanItem(&item));
    // The alias flag is cleared first, so the next answer depends on the file type alone. The item
    // was an orphan before either change, so each of them has to turn the answer by itself.
    setFinderField(item, &SearchFileInfo::finderFlags, 0);
    setFinderField(item, &SearchFileInfo::fileType, fourCharCode("pref"));
    EXPECT_FALSE(c->isOrphanItem(&item));
    QFile::remove(apps + "/org.example.Editor.desktop");
    // The environment belongs to the whole process, so the earlier value is put back for the tests
    // that run after this one.
    qputenv("XDG_DATA_DIRS", oldDirs);
}

TEST(LibraryTrees, NodeIdentifiersAreGatheredOnce)
{
    QBZTSearchController c;
    // The first sight of a number stores it and gives 0, and a repeat gives -48. 0xFFFFFFF0 would
    // be negative as a signed 32-bit value, so it tries the upper end of the range, and 3 must
    // still be found after it went in.
    EXPECT_EQ(c.idAlreadyExist(quint32(77)), 0);
    EXPECT_EQ(c.idAlreadyExist(quint32(77)), -48);
    EXPECT_EQ(c.idAlreadyExist(quint32(3)), 0);
    EXPECT_EQ(c.idAlreadyExist(quint32(0xFFFFFFF0u)), 0);
    EXPECT_EQ(c.idAlreadyExist(quint32(3)), -48);

    // By reference, equal inode numbers of two volumes stay two files.
    FileRef a{"/a", 1, 77}, b{"/b", 2, 77};
    // 77 was already gathered above as a bare number, yet the first reference with that inode
    // gives 0, so the two overloads must not answer from each other's entries.
    EXPECT_EQ(c.idAlreadyExist(a), 0);
    EXPECT_EQ(c.idAlreadyExist(b), 0);
    EXPECT_EQ(c.idAlreadyExist(a), -48);
}

TEST(LibraryTrees, ContainerTreeLabels)
{
    auto container = [](std::initializer_list<int> ids) {
        QVariantList l;
        for (int i : ids)
            l << i;
        return QVariantMap{{"child", l}};
    };
    struct Case {
        qint16 start;
        QVariantList containers;
        qint16 end;
        QList<QPair<int, qint16>> lookups;
    };
    // A single container leaves the label as it was: 7 stays 7. Several take one label each and
    // leave the next free one, so two containers from 3 use 3 and 4 and end at 5. From -1 the
    // numbering begins at 0. In the second case 5 is in both containers and keeps the label of the
    // first, 3.
    const QList<Case> cases{
        {7, {container({1, 2})}, 7, {{1, 7}, {2, 7}}},
        {3, {container({5}), container({6, 5})}, 5, {{5, 3}, {6, 4}}},
        {-1, {container({9}), container({8})}, 2, {{9, 0}, {8, 1}}},
    };
    for (const Case& k : cases) {
        qint16 label = k.start;
        auto root = QBZTSearchController::idListTreeWithArray(k.containers, &label);
        EXPECT_EQ(label, k.end);
        for (const auto& [id, want] : k.lookups) {
            // No case expects -9, so a lookup that reports success without writing a label is
            // noticed.
            qint16 got = -9;
            ASSERT_EQ(itemId(id, root.get(), &got), 1) << id;
            EXPECT_EQ(got, want) << id;
        }
    }
    // Without containers there is no tree at all, and callers get a null pointer.
    qint16 label = 4;
    EXPECT_EQ(QBZTSearchController::idListTreeWithArray({}, &label), nullptr);
}

TEST(LibraryTrees, LibraryFilesAreStoredOnceAndFoundByReference)
{
    test::TempTree tree;
    auto node = [&](const QString& rel) {
        auto n = std::make_unique<FSRefTree>();
        n->ref = FileRef::fromPath(tree.file(rel, "x"));
        n->object = QFileInfo(rel).fileName();
        return n;
    };
    std::unique_ptr<FSRefTree> root;
    QBZTSearchController::addNodeAppRefToTree(node("lib/Song.mp3"), root);
    QBZTSearchController::addNodeAppRefToTree(node("lib/Song.mp3"), root);
    QBZTSearchController::addNodeAppRefToTree(node("lib/alpha.mp3"), root);
    // The name equals that of lib/Song.mp3 when case is ignored, but it is another file, so it
    // needs its own node. Of the four additions only the repeated Song.mp3 is dropped, which
    // leaves three nodes.
    QBZTSearchController::addNodeAppRefToTree(node("other/SONG.mp3"), root);
    int count = 0;
    std::function<void(const FSRefTree*)> walk = [&](const FSRefTree* n) {
        if (!n)
            return;
        ++count;
        walk(n->left.get());
        walk(n->right.get());
    };
    walk(root.get());
    EXPECT_EQ(count, 3);

    SearchItemInfo item;
    item.ref = FileRef::fromPath(tree.at("other/SONG.mp3"));
    item.setOriginalName("SONG.mp3");
    // -2 means that the file is in the tree. The tree also holds a different file with the same
    // name in other case, and meeting that one must not end the lookup with a wrong answer.
    EXPECT_EQ(QBZTSearchController::appItemAlreadyExists(root.get(), item), -2);
    SearchItemInfo outside;
    outside.ref = FileRef::fromPath(tree.file("elsewhere/song.mp3", "y"));
    outside.setOriginalName("song.mp3");
    // The name matches two stored files but the reference matches neither, so a name by itself is
    // not enough. A null root gives the same 0.
    EXPECT_EQ(QBZTSearchController::appItemAlreadyExists(root.get(), outside), 0);
    EXPECT_EQ(QBZTSearchController::appItemAlreadyExists(nullptr, outside), 0);
}

TEST(LibraryTrees, SmartFolderResultsAreReducedToTheirOutermostFolders)
{
    test::TempTree tree;
    const QString f = tree.folder("F");
    const QString inside = tree.file("F/sub/inner.txt", "i");
    const QString elsewhere = tree.file("G/outer.txt", "o");
    auto entry = [](const QString& p, bool folder) { return QVariantMap{{"path", p}, {"isAFolder", folder}}; };
    QBZTSearchController c;
    const QVariantList grouped = c.groupItemsByLocation(
        {entry(f, true), entry(inside, false), entry(elsewhere, false), entry(tree.at("gone"), false)});
    // inner.txt is dropped because it lies below F, which is in the list itself, and "gone"
    // because it is not on disk. In both calls of this test the survivors come out in the reverse
    // of the order they were given in.
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(grouped[0].toMap().value("path").toString(), elsewhere);
    EXPECT_EQ(grouped[1].toMap().value("path").toString(), f);

    // Without folders, only the order changes.
    const QVariantList files = c.groupItemsByLocation({entry(inside, false), entry(elsewhere, false)});
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toMap().value("path").toString(), elsewhere);
}

} // namespace

namespace {

TEST(TemporaryFolders, OnlyVolumesAreSearchedAndEachHasItsFolders)
{
    const QStringList startup = QBZTSearchController::temporaryFoldersOfVolume("/");
    if (QFileInfo("/tmp").isDir())
        EXPECT_TRUE(startup.contains("/tmp"));
    const QString cache = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    // The folder has to exist, because stat gives a device number only for something that is on
    // disk.
    QDir().mkpath(cache);
    // The cache folder belongs to exactly one volume: the one holding it.
    QString root = cache;
    while (root != "/") {
        const QString parent = QFileInfo(root).path();
        struct stat a {}, b {};
        ::stat(QFile::encodeName(root).constData(), &a);
        ::stat(QFile::encodeName(parent).constData(), &b);
        // A parent on another device means that root is a mount point. With a cache in
        // /home/u/.cache and /home mounted separately the climb stops at /home, and with a single
        // volume it runs up to "/".
        if (a.st_dev != b.st_dev)
            break;
        root = parent;
    }
    EXPECT_TRUE(QBZTSearchController::temporaryFoldersOfVolume(root).contains(cache));

    // A plain folder entry is not searched in a temporary-folders search.
    test::TempTree tree;
    tree.file("plain/a.txt", "a");
    QObject window;
    ProgressStandIn progress;
    ResultWindowStandIn r(ObjectRegistry::idString(&window));
    // The entry names an ordinary folder inside a volume, not the top of one.
    LocationEntry e;
    e.path = tree.at("plain");
    e.name = "plain";
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    ASSERT_TRUE(c->prepareToSearchWithDict(
        {{kListToScan, QVariantList{e.toMap()}}, {"isSpecial", true}, {"specialStruct", QVariantMap{{"whichItem", 1}}}}));
    ASSERT_TRUE(test::waitUntil([&] { return r.done(); }, 20000));
    c->waitForSearchThread();
    EXPECT_TRUE(c->criteria()->isTempFolder());
    // a.txt is in that folder, so an empty result together with a finished search shows that the
    // folder was passed over.
    EXPECT_TRUE(r.items().empty());
}

} // namespace
