/*
 * Checks folder rows, the listing behind their browser, drops onto the list and the rubber band by
 * calling them directly, with no simulated input events. Most tests lay out real folders in a
 * temporary tree, build a row or a listing on them and compare the resulting paths, names or
 * rectangles. A row gathers its exclusions in one list that hand-made exclusions, the system items
 * check, the pop-up and the tick all change, so the order of calls inside a test matters. Results
 * sent through the notification centers are caught by observers registered before the action.
 * Tests that need Finder flags first see whether they can be written at all.
 */
#include "app/QBZTDragLayer.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTLocationFileSystem.h"
#include "app/QBZTScanLocation.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/FinderInfo.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

using namespace ferrow;
using ferrow::test::TempTree;

namespace {

// Builds a row from the least it is given here, a path and the name taken from its last part.
// Tests keep the parent in a local declared after the temporary tree, so it is destroyed before
// the folders are removed.
QBZTLocationController* rowFor(const QString& path, QObject* parent)
{
    return QBZTLocationController::initWithDict({{"path", path}, {"name", QFileInfo(path).fileName()}}, nullptr,
                                                parent);
}

// Keeps the order of the listing, so comparing with a string list checks the sorting as well as
// the content.
QStringList names(const std::vector<QBZTLocationFileSystem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.name;
    return out;
}

// Three trees stand for the cases: one with macOS folders, one with several Linux ones, and one
// that has a single "usr", which is not enough to count as a system.
TEST(FolderRows, SystemItemsBox)
{
    TempTree t;
    QObject owner;
    const QString mac = t.folder("mac");
    t.folder("mac/System");
    t.folder("mac/Library");
    t.folder("mac/private");
    const QString linux_ = t.folder("linux");
    t.folder("linux/usr");
    t.folder("linux/etc");
    t.folder("linux/proc");
    const QString plain = t.folder("plain");
    t.folder("plain/usr");

    QBZTLocationController* none = rowFor(plain, &owner);
    EXPECT_FALSE(none->excludeSystemCheckEnabled());
    // Ticking the check on a row that does not offer it must leave the exclusions alone.
    none->checksAction(2, true);
    EXPECT_TRUE(none->excludedItems().isEmpty());

    QBZTLocationController* lin = rowFor(linux_, &owner);
    ASSERT_TRUE(lin->excludeSystemCheckEnabled());
    EXPECT_EQ(lin->falsePath(), linux_);
    // Made before the check is ticked, so that its absence from the exclusions means it was passed
    // over, not that it did not exist.
    t.folder("linux/home/user");
    lin->checksAction(2, true);
    EXPECT_TRUE(lin->excludedItems().contains(linux_ + "/proc"));
    EXPECT_TRUE(lin->excludedItems().contains(linux_ + "/usr"));
    // The users' folders are no system items on a Linux system.
    EXPECT_FALSE(lin->excludedItems().contains(linux_ + "/home"));

    // Mixes exclusions made by hand with those the check adds, to see how the two are told apart
    // when it is unticked.
    QBZTLocationController* row = rowFor(mac, &owner);
    ASSERT_TRUE(row->excludeSystemCheckEnabled());
    const QString byHand = t.folder("mac/mine");
    row->excludePath(byHand);
    row->excludePath(mac + "/Library");    // a system path excluded by hand
    row->checksAction(2, true);
    EXPECT_TRUE(row->excludedItems().contains(mac + "/System"));
    EXPECT_TRUE(row->excludedItems().contains(mac + "/private"));
    // A path already excluded by hand is not added a second time.
    EXPECT_EQ(row->excludedItems().count(mac + "/Library"), 1);
    row->checksAction(2, false);
    // Unticking takes out system paths by what they are, not by who added them: "Library" goes
    // although it was excluded by hand first, and the ordinary folder "mine" stays.
    EXPECT_EQ(row->excludedItems(), QStringList{byHand});
}

TEST(FolderRows, ExclusionPopup)
{
    TempTree t;
    QObject owner;
    const QString loc = t.folder("loc");
    QBZTLocationController* row = rowFor(loc, &owner);
    row->scanLocation()->setLocCheck(true);
    // Added out of order and in mixed case: the pop-up is expected to sort them as A, b, c and to
    // leave ".hidden" out while invisible items are not shown.
    for (const char* n : {"b", "A", ".hidden", "c"})
        row->excludePath(t.folder(QStringLiteral("loc/") + QLatin1String(n)));
    row->excludePath(loc);
    // Separators become "-", so one list comparison covers titles, order and the place of the
    // separator. It asks the row afresh at each call and so follows later changes.
    auto titles = [&] {
        QStringList out;
        for (const auto& i : row->excludedPopupItems())
            out << (i.kind == QBZTLocationController::PopupItem::Separator ? QStringLiteral("-") : i.title);
        return out;
    };
    QStringList expect{"loc", tr_("Restore_Excluded"), loc, loc + "/A", loc + "/b", loc + "/c", "-",
                       tr_("Restore_All_Excluded")};
    EXPECT_EQ(titles(), expect);
    const auto items = row->excludedPopupItems();
    // Entry 1 is the heading and cannot be chosen. The first path that can be restored is entry 3.
    EXPECT_FALSE(items.at(1).enabled);
    EXPECT_FALSE(items.at(2).enabled);    // the location's own path
    EXPECT_TRUE(items.at(3).enabled);
    // The hidden folder was excluded all along; this setting changes just what the pop-up lists,
    // not the exclusions.
    row->setShowInvisiblesCheck(true);
    EXPECT_TRUE(titles().contains(loc + "/.hidden"));

    // Restoring one, the own path stays; restore-all clears.
    row->restoreExcludedAction(loc + "/A", false);
    // Asking for the location's own path singly has no effect, which matches its disabled entry;
    // it takes restore-all to remove it.
    row->restoreExcludedAction(loc, false);
    EXPECT_FALSE(row->excludedItems().contains(loc + "/A"));
    EXPECT_TRUE(row->excludedItems().contains(loc));
    // With the second argument true the path plays no part, so an empty one is passed.
    row->restoreExcludedAction(QString(), true);
    EXPECT_TRUE(row->excludedItems().isEmpty());
    EXPECT_TRUE(row->excludedPopupHidden());
    // Unticking clears the exclusions.
    row->excludePath(loc + "/b");
    row->setLocationCheckValue(false, false);
    EXPECT_TRUE(row->excludedItems().isEmpty());
    // An unticked row gives an empty entry, so it adds nothing to a search.
    EXPECT_TRUE(row->locationToSearch(true).isEmpty());
}

TEST(FolderRows, BrowserListing)
{
    TempTree t;
    const QString loc = t.folder("loc");
    t.file("loc/.dot", "x");
    const QString flagged = t.file("loc/flagged", "x");
    FinderInfo fi;
    fi.setFinderFlags(0x4000);
    // The write fails where the file system has no extended attributes. The result is kept so that
    // the checks on the flag can be left out there.
    const bool haveXattr = writeFinderInfo(flagged, fi) == kNoErr;
    t.folder("loc/Mail.app/Contents");
    t.folder("loc/sub");
    t.file("loc/Zeta.txt");
    t.file("loc/alpha.txt");

    auto plain = QBZTLocationFileSystem::listFolder(loc, {}, false);
    EXPECT_EQ(names(plain), (QStringList{"alpha.txt", "Mail", "sub", "Zeta.txt"}) +
                                (haveXattr ? QStringList{} : QStringList{}));
    if (!haveXattr)
        EXPECT_EQ(names(plain).size(), 4);
    // "Mail.app" loses its extension in the list and counts as a file, since a package is not to
    // be opened like a folder.
    for (const auto& i : plain)
        if (i.name == "Mail")
            EXPECT_FALSE(i.isFolder);
    auto all = QBZTLocationFileSystem::listFolder(loc, {}, true);
    EXPECT_TRUE(names(all).contains(".dot"));
    if (haveXattr) {
        EXPECT_TRUE(names(all).contains("flagged"));
        for (const auto& i : all)
            if (i.name == "flagged")
                EXPECT_TRUE(i.isInvisible);
    }

    // 57 entries list 57 (one more than a batch).
    const QString many = t.folder("many");
    for (int i = 0; i < 57; ++i)
        t.file(QStringLiteral("many/f%1").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(QBZTLocationFileSystem::listFolder(many, {}, false).size(), 57u);

    // An exclusion written with "~" matches the folder written in full.
    const QString home = QDir::homePath();
    QDir(home).mkpath("x/inner");
    QDir(home).mkpath("y");
    // Excluding "x" hides just that folder; "y" is there to show that the rest of the home folder
    // is still listed.
    const auto homeItems = names(QBZTLocationFileSystem::listFolder(home, {"~/x"}, false));
    EXPECT_FALSE(homeItems.contains("x"));
    EXPECT_TRUE(homeItems.contains("y"));
    // Listing an excluded folder itself gives nothing, and a path deeper inside it counts as
    // excluded through its parent.
    EXPECT_TRUE(QBZTLocationFileSystem::listFolder(home + "/x", {"~/x"}, false).empty());
    EXPECT_TRUE(PathOrParentIsExcluded(home + "/x/inner", {"~/x"}));

    // A collapse forgets the children; the next expansion lists anew.
    QBZTLocationTreeNode root({"loc", loc, true, false}, nullptr);
    // The first count reads the folder and keeps the children. That is why "loc/new" is not
    // counted on the second call, which still gives 4, and appears as the fifth after
    // removeAllChildren.
    EXPECT_EQ(root.numberOfChildren({}, false), 4);
    t.folder("loc/new");
    EXPECT_EQ(root.numberOfChildren({}, false), 4);
    root.removeAllChildren();
    EXPECT_EQ(root.numberOfChildren({}, false), 5);
    // A vanished folder lists nothing.
    QBZTLocationTreeNode gone({"gone", t.at("gone"), true, false}, nullptr);
    EXPECT_EQ(gone.numberOfChildren({}, false), 0);
}

// The pressed row comes first in the result and the rest of the selection follows: pressing 5 with
// 2 and 5 selected gives 5, 2. Pressing 7 leaves that selection out of it and gives 7 alone.
TEST(FolderRows, ExcludeButtonActsOnSelectionOnlyWhenPressedRowIsInIt)
{
    EXPECT_EQ(QBZTLocationController::rowsToExclude(5, {2, 5}), (QList<int>{5, 2}));
    EXPECT_EQ(QBZTLocationController::rowsToExclude(7, {2, 5}), (QList<int>{7}));
    EXPECT_EQ(QBZTLocationController::rowsToExclude(3, {}), (QList<int>{3}));
}

TEST(FolderRows, DragCarriesOnlyFolders)
{
    TempTree t;
    const QString a = t.folder("a"), b = t.folder("b"), f = t.file("f.txt", "x");
    // The caller owns the returned data, hence the unique_ptr. The file sits between the two
    // folders to show that dropping it keeps the order of the others.
    std::unique_ptr<QMimeData> data(QBZTLocationController::sublocationMimeData({a, f, b}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    // The same folders travel twice, as URLs and as a property list of plain paths under the
    // program's own type.
    EXPECT_EQ(plist::fromData(data->data(QBZTLocationController::sublocationPboardType())).toList(),
              (QVariantList{a, b}));
    // When no folder is left there is no data at all rather than an empty object, so callers must
    // check for null.
    EXPECT_EQ(QBZTLocationController::sublocationMimeData({f}), nullptr);
    // The browser's menu.
    EXPECT_TRUE(QBZTLocationController::validateBrowserMenuItem(2, {true}));
    EXPECT_FALSE(QBZTLocationController::validateBrowserMenuItem(2, {false}));
    EXPECT_FALSE(QBZTLocationController::validateBrowserMenuItem(2, {true, true}));
    EXPECT_FALSE(QBZTLocationController::validateBrowserMenuItem(3, {true, false}));
    EXPECT_TRUE(QBZTLocationController::validateBrowserMenuItem(1, {true, false}));
    EXPECT_FALSE(QBZTLocationController::validateBrowserMenuItem(4, {}));
}

TEST(FolderRows, DropTargetAcceptsLocalFoldersOnly)
{
    TempTree t;
    const QString dir = t.folder("dir"), file = t.file("file.txt", "x");
    EXPECT_FALSE(QBZTScanListDrop::acceptsDrag({QUrl::fromLocalFile(file)}));
    EXPECT_FALSE(QBZTScanListDrop::acceptsDrag({QUrl("https://example.org/x")}));
    // One local folder is enough for the whole drag to be accepted, whatever else it carries.
    EXPECT_TRUE(QBZTScanListDrop::acceptsDrag({QUrl::fromLocalFile(file), QUrl::fromLocalFile(dir)}));
    QStringList posted;
    QObject ctx;
    NotificationCenter::distributed().addObserver(&ctx, "addNewLocationItems", ids::kApplication,
                                                  [&](const Notification& n) {
                                                      posted = n.userInfo.value("itemsArray").toStringList();
                                                  });
    EXPECT_FALSE(QBZTScanListDrop::performDrop({QUrl::fromLocalFile(file)}));
    EXPECT_TRUE(QBZTScanListDrop::performDrop(
        {QUrl::fromLocalFile(file), QUrl("https://example.org/x"), QUrl::fromLocalFile(dir)}));
    // The posted list is read after the event loop has turned a few times, because delivery need
    // not happen inside performDrop.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The web address is dropped but the plain file is still passed on, so whoever receives the
    // list has to sort out files for itself.
    EXPECT_EQ(posted, (QStringList{file, dir}));
    QBZTScanListDrop drop;
    drop.setHighlighted(true);
    drop.advance();
    drop.advance();
    // Each advance moves the phase on by one, counted from the moment the highlight was set.
    EXPECT_EQ(drop.phase(), 2);
}

TEST(FolderRows, RubberBand)
{
    // The view is 260 by 300 with 15 taken by the scroller. The last argument is the sender that
    // the observer below has to name to hear of the band.
    QBZTDragLayerView layer(QSize(260, 300), 15, "77");
    QStringList rects;
    QObject ctx;
    NotificationCenter::local().addObserver(&ctx, "SelectByRect", "77", [&](const Notification& n) {
        rects << n.userInfo.value("rubberRect").toString();
    });
    // A click alone posts nothing.
    layer.mouseDown(QPoint(50, 50));
    layer.mouseUp();
    EXPECT_TRUE(rects.isEmpty());
    EXPECT_TRUE(layer.cleanRubberRect().isNull());
    // 2 points from the top and left edges.
    layer.mouseDown(QPoint(100, 100));
    // The pointer at -40 is held at 2, so the band runs from 2 to the anchor at 100 and is 98 wide
    // and high.
    EXPECT_EQ(layer.mouseDragged(QPoint(-40, -40)), QRect(2, 2, 98, 98));
    EXPECT_EQ(rects.last(), QStringLiteral("{{2, 2}, {98, 98}}"));
    // Short of the bottom, and of the right less the scroller.
    const QRect r = layer.mouseDragged(QPoint(400, 350));
    // Adds x and width because QRect::right() is one less than that sum. The limits come to 243
    // across and 298 down, with the anchor still at 100, 100.
    EXPECT_EQ(r.x() + r.width(), 260 - 15 - 2);
    EXPECT_EQ(r.y() + r.height(), 300 - 2);
    EXPECT_TRUE(layer.isOutside(QPoint(10, 350)));
    EXPECT_FALSE(layer.isOutside(QPoint(10, 150)));
    // An autoscroll of 40 keeps the anchor on the same rows.
    EXPECT_EQ(layer.autoscrolled(QPoint(120, 290), 40), QRect(100, 60, 20, 230));
    layer.mouseUp();
    // Releasing ends the live band but keeps its last rectangle, which can still be asked for
    // afterwards.
    EXPECT_EQ(layer.cleanRubberRect(), QRect(100, 60, 20, 230));
    EXPECT_TRUE(layer.rubberRect().isNull());
}

} // namespace

// A volume row shows its capacity and free space up to terabytes with two
// decimals, whatever the Size Scale and Double Precision preferences say.
TEST(FolderRows, VolumeSizesIgnoreTheSizeScale)
{
    SetSystemVersion(0x1068);
    auto prefs = QBZTPreferences::initWithApplication({"org.ferrow.test.volumerows"}, nullptr);
    ASSERT_TRUE(prefs);
    SetGlobalPrefs(prefs.get());
    TempTree t;
    const quint64 tb = 1000ull * 1000 * 1000 * 1000;
    // Each pair sets both preferences to different values; the text must come out the same for all
    // four.
    for (const auto& [scale, twoDigits] : {std::pair{1, false}, std::pair{2, true}, std::pair{5, false}, std::pair{4, true}}) {
        SCOPED_TRACE(scale);
        prefs->setObject(qint64(scale), QStringLiteral("Size Scale"));
        prefs->setObject(twoDigits, QStringLiteral("Double Precision"));
        QObject owner;
        // A new row is made in each turn, so its texts are formed under the preferences just set
        // and not left over from the turn before.
        auto* row = QBZTLocationController::initWithDict(
            {{"path", t.path()}, {"name", "Disk"}, {"isDisk", true}, {"totSize", 5 * tb}, {"freeSize", 2500000000ull}},
            nullptr, &owner);
        ASSERT_TRUE(row);
        auto* view = qobject_cast<QBZTScanLocation*>(row->locationView());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->capacityText().toStdString(), "5.00 TB");
    }
    // The global pointer refers to an object this test owns, so it is cleared before that object
    // is destroyed.
    SetGlobalPrefs(nullptr);
}

// The sub-location browser takes a folder for a package by its has-bundle
// flag as well as by its extension: such a folder is listed as a file.
TEST(FolderRows, AFolderWithTheBundleFlagIsListedAsAFile)
{
    TempTree t;
    const QString loc = t.folder("loc");
    // The name has no extension, so the flag alone can make this folder a package; "plain" is the
    // same case without the flag.
    const QString bundle = t.folder("loc/Bundle");
    t.folder("loc/Bundle/Contents");
    t.folder("loc/plain");
    FinderInfo fi;
    fi.setFinderFlags(kHasBundle);
    if (writeFinderInfo(bundle, fi) != kNoErr)
        GTEST_SKIP() << "no extended attributes here";
    const struct {
        const char* name;
        bool isFolder;
    } expected[] = {{"Bundle", false}, {"plain", true}};
    const auto listed = QBZTLocationFileSystem::listFolder(loc, {}, false);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // Without this a missing entry would pass unnoticed, since the loop would then compare
        // nothing.
        bool found = false;
        for (const auto& i : listed)
            if (i.name == QLatin1String(e.name)) {
                found = true;
                EXPECT_EQ(i.isFolder, e.isFolder);
            }
        EXPECT_TRUE(found);
    }
    // A node added by path decides the same way.
    QBZTLocationTreeNode root({"loc", loc, true, false}, nullptr);
    // Given just a path, the node has to work out for itself whether it is a folder.
    root.appendItem(bundle);
    ASSERT_EQ(root.childCount(), 1);
    EXPECT_FALSE(root.childAtIndex(0)->nodeData().isFolder);
}
