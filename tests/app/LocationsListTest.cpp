/*
 * Tests the list of locations to search, from the rows it shows to the dictionary it hands to a
 * search. The fixture launches a fresh application, invents a mount table with two volumes and
 * opens lists on it; preferences and mounted volumes decide the rows, ticks on the rows decide
 * what listToScan() returns, and setListToScan() goes the other way. Lists share one set of
 * preferences and talk through notifications, some of which arrive later, while rows move by
 * animation. For that reason the tests drain events or wait for animations before they look at
 * rows, and TearDown() puts the process-wide state back.
 */
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/LocationRowController.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanListSuperview.h"
#include "app/QBZTScanLocation.h"
#include "app/QBZTSearchPanel.h"
#include "app/RowAnimation.h"
#include "foundation/GlobalState.h"
#include "foundation/QBVolumeUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/MountTable.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"
#include "platform/StandardPaths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QVariantAnimation>

#include <sys/stat.h>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::drain;
using ferrow::test::HangGuard;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// Stands in for the user: it keeps each request for inspection and answers with the first button,
// or with a default-constructed button's code when the request has none, so no alert blocks a
// test.
class RecordingAlerts : public QBZTAlertPresenter {
public:
    QList<QBAlertRequest> requests;
    int present(const QBAlertRequest& r, QBZTErrorDelegate&) override
    {
        requests.append(r);
        return r.buttons.value(0).returnCode;
    }
};

// Expected texts come from the same lookup the application uses, so the tests compare which
// message was chosen and with which names, not its wording.
QString msg(const char* key, const QStringList& names = {})
{
    return QBZTErrorDelegate::messageText(QString::fromLatin1(key), names, true);
}

// A row of another kind: an application library entry.
class TestAppRow : public LocationRowController {
public:
    // Handed out unchanged by locationToSearch(), whatever the tick state, so a test changes what
    // the row contributes by assigning to this map.
    QVariantMap entry;
    QBZTScanListSuperview view;
    bool selected = false;
    // The override is const but must return a pointer through which the list can move and resize
    // the view, hence the cast on the member.
    QBZTScanListSuperview* locationView() const override { return const_cast<QBZTScanListSuperview*>(&view); }
    QVariantMap locationToSearch(bool) override { return entry; }
    bool isDisk() const override { return false; }
    bool isApplicationRow() const override { return true; }
    void setTriangleEnabled(bool) override {}
    void setLocationCheckValue(bool, bool) override {}
    bool isSelected() const override { return selected; }
    void setIsSelected(bool on) override { selected = on; }
    // Reports the present height, so switching between small and big rows leaves this one as it
    // is.
    int changeViewInSmallSize(bool, bool) override { return view.frame().height(); }
};

// Owns everything a list needs: application, alert recorder, temporary tree, mount table and
// volume helper. Lists keep using the helper through a plain pointer, so they must not outlive it.
class LocationsList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_));
        // These lists show no application-library row (its own tests do).
        prefs().setObject(false, QStringLiteral("Show Applications Support"));
        QBZTErrorDelegate::sharedControl().setPresenter(&alerts);
        // Shortens the row animations for the run. The scale is process-wide, and TearDown() sets
        // it back to 1.0.
        RowAnimation::setTimeScale(0.02);
        // The probe captures the fixture, so a test can hold or release Shift by setting a bool.
        // It must be cleared in TearDown(), or it would refer to a destroyed fixture.
        QBZTScanListCntrl::setShiftKeyProbe([this] { return shift; });
        QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents"));
        volumePath = tree.folder(QStringLiteral("Backup"));
        // Two lines in the kernel's mountinfo layout: "/" and the temporary "Backup" folder, each
        // on its own device number. The list therefore sees a second volume without anything being
        // mounted.
        mountTable = parseMountInfo("1 0 8:97 / / rw - ext4 /dev/sdz1 rw\n"
                                    "2 1 8:98 / " + volumePath.toUtf8() + " rw - ext4 /dev/sdz2 rw\n");
        // at() builds a path without creating anything, so both of these arguments name places
        // that do not exist.
        volumes = std::make_unique<QBVolumeUtilities>(mountTable, tree.at(QStringLiteral("none")),
                                                      tree.at(QStringLiteral("none")));
    }
    void TearDown() override
    {
        // The lists go first, while the application, the preferences and the volume helper they
        // work with are still there. Resetting the application before them would leave the lists
        // with dead globals.
        lists.clear();
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        QBZTScanListCntrl::setShiftKeyProbe({});
        RowAnimation::setTimeScale(1.0);
        app_.reset();
        ResetGlobalStateForTests();
        // Leaves no stored folders or removed disks behind, so the next test again starts as a
        // fresh user.
        QDir(paths::preferencesDir()).removeRecursively();
    }
    // Valid between the launch in SetUp() and the reset in TearDown(); outside that span the
    // global pointer must not be relied on.
    QBZTPreferences& prefs() { return *GetGlobalPrefs(); }

    // A listed list of a window with the given identity.
    QBZTScanListCntrl* openList(const QString& id = QStringLiteral("9001"))
    {
        // The id keeps windows apart: notifications meant for one list are posted with its id, so
        // tests that open two lists pass different ones.
        auto list = std::make_unique<QBZTScanListCntrl>(id);
        list->setVolumeUtilities(volumes.get());
        list->awakeFromNib();
        // The observer is in place before the summary job is started, so its end cannot be missed.
        // After the first arrival events are drained and the count is checked again, which catches
        // a job that announces its end twice.
        int terminated = 0;
        QObject ctx;
        NotificationCenter::distributed().addObserver(&ctx, QStringLiteral("jobDidTerminate"), id,
                                                      [&](const Notification&) { ++terminated; });
        list->installSummaryNotification();
        EXPECT_TRUE(waitUntil([&] { return terminated == 1; }));
        drain();
        EXPECT_EQ(terminated, 1);
        EXPECT_FALSE(list->isWorking());
        // The fixture keeps ownership. The returned pointer stays good until TearDown() clears the
        // vector, also when further lists are opened, since the vector moves the owners and not
        // the lists.
        lists.push_back(std::move(list));
        return lists.back().get();
    }
    // Paths in row order, top first. Application rows are shown by a marker, so they keep their
    // place in the comparison without being asked for a path.
    QStringList rowPaths(QBZTScanListCntrl* list)
    {
        QStringList out;
        for (LocationRowController* r : list->locationViewsArray())
            out << (r->isApplicationRow() ? QStringLiteral("<apps>") : r->path());
        return out;
    }
    // Adds and ticks n fixture folders.
    QList<QBZTLocationController*> tickFolders(QBZTScanListCntrl* list, int n, const QString& prefix = "f")
    {
        // Works in two passes: first each folder is added and its animation finished, then the
        // rows are found again by path. With prefix "f" and n = 2 that is "f0" and "f1". The match
        // is on the start of the path, so another fixture folder beginning with the same prefix
        // would be ticked too.
        QList<QBZTLocationController*> out;
        for (int i = 0; i < n; ++i) {
            const QString p = tree.folder(QStringLiteral("%1%2").arg(prefix).arg(i));
            EXPECT_TRUE(list->addChosenLocation(p));
            list->waitUntilAnimationIsTerminated();
        }
        for (QBZTLocationController* r : list->folderRows())
            if (r->path().startsWith(tree.path() + QStringLiteral("/") + prefix)) {
                // The second argument is false here; the search-window test passes true, which
                // also applies the system exclusions.
                r->setLocationCheckValue(true, false);
                out << r;
            }
        return out;
    }
    void uncheckAllRows(QBZTScanListCntrl* list) { list->uncheckAll(nullptr, false); }

    std::unique_ptr<QBFerrowApp> app_;
    RecordingAlerts alerts;
    TempTree tree;
    QString volumePath;
    QList<MountEntry> mountTable;
    std::unique_ptr<QBVolumeUtilities> volumes;
    std::vector<std::unique_ptr<QBZTScanListCntrl>> lists;
    bool shift = false;
};

TEST_F(LocationsList, FreshUserListsVolumesThenDocuments)
{
    // Nothing is stored yet: "/" and the backup folder come from the invented mount table, and
    // Documents is the folder SetUp() made sure exists.
    QBZTScanListCntrl* list = openList();
    EXPECT_EQ(rowPaths(list), (QStringList{QStringLiteral("/"), volumePath, QDir::homePath() + "/Documents"}));
    // Rows stacked top down, the list as high as all of them.
    int y = 0;
    // Each row's top must equal the summed heights of the rows above it, so a gap or an overlap
    // shows at the first row that is off.
    for (LocationRowController* r : list->locationViewsArray()) {
        EXPECT_EQ(r->locationView()->frame().y(), y);
        y += r->locationView()->frame().height();
    }
    EXPECT_EQ(list->scanListView()->frame().height(), y);
    // The last volume carries the mark; the tags count up from 1.
    auto rows = list->folderRows();
    // Index 1 is the backup volume, with Documents after it. The mark decides where a newly added
    // volume goes; the removal and unmount tests show what happens once the marked row is gone.
    EXPECT_TRUE(rows.at(1)->scanLocation()->imLastDisk());
    EXPECT_EQ(rows.at(0)->scanLocation()->tag(), 1);
    EXPECT_EQ(rows.at(2)->scanLocation()->tag(), 3);
}

TEST_F(LocationsList, MissingAddedFolderIsSkippedButKept)
{
    // The folder is named but not created, so the stored list starts with an entry that cannot be
    // shown.
    const QString gone = tree.at(QStringLiteral("gone"));
    prefs().setObject(QStringList{gone, QStringLiteral("~/Documents")}, QStringLiteral("Added Folders"));
    QBZTScanListCntrl* list = openList();
    // The three are "/", the backup volume and Documents; the missing folder gets no row.
    EXPECT_EQ(rowPaths(list).size(), 3);
    // Kept, and made absolute.
    EXPECT_EQ(prefs().objectForKey(QStringLiteral("Added Folders")).toStringList(),
              (QStringList{gone, QDir::homePath() + "/Documents"}));
    // It comes back when it exists at a mount change.
    tree.folder(QStringLiteral("gone"));
    list->updateListToScan();
    EXPECT_TRUE(rowPaths(list).contains(gone));
}

TEST_F(LocationsList, EntryHasExactlyTheTenKeys)
{
    QBZTScanListCntrl* list = openList();
    QBZTLocationController* row = list->folderRows().at(2);
    // An unticked row contributes an empty map, so the row has to be ticked before its keys can be
    // checked.
    EXPECT_TRUE(row->locationToSearch(true).isEmpty());
    row->setLocationCheckValue(true, false);
    const QVariantMap e = row->locationToSearch(true);
    QStringList keys = e.keys();
    keys.sort();
    // Comparing the whole key list fails on an extra key as well as on a missing one.
    EXPECT_EQ(keys, (QStringList{"excluded", "freeSize", "isAppSupport", "isDisk", "isLocked", "isSmartFolder",
                                 "name", "path", "priority", "totSize"}));
    EXPECT_EQ(e.value("priority").toInt(), 0);
    EXPECT_EQ(e.value("path").toString(), QDir::homePath() + "/Documents");
}

TEST_F(LocationsList, LabelLimitOfEightUnits)
{
    QBZTScanListCntrl* list = openList();
    // Clears whatever the list ticked by itself, so that the nine folders below are the whole
    // count.
    uncheckAllRows(list);
    auto rows = tickFolders(list, 9);
    ASSERT_EQ(rows.size(), 9);
    // Nine ticked minus this one leaves eight, the largest number that is still accepted. Ticking
    // it again below makes nine, the smallest that is refused.
    rows.last()->setLocationCheckValue(false, false);
    QVariantMap dict{{"criteria", 1}};
    EXPECT_TRUE(list->listToScan(dict, true));
    EXPECT_EQ(dict.value("listToScan").toList().size(), 8);
    EXPECT_FALSE(dict.value("isMail").toBool());
    EXPECT_FALSE(dict.contains("views"));

    // A ninth is refused, the dictionary unchanged.
    rows.last()->setLocationCheckValue(true, false);
    // Starts with one key of its own, so the comparison after the refusal notices both an added
    // "listToScan" and a lost "criteria".
    QVariantMap refused{{"criteria", 1}};
    alerts.requests.clear();
    EXPECT_FALSE(list->listToScan(refused, true));
    EXPECT_EQ(refused, (QVariantMap{{"criteria", 1}}));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.at(0).messageText, msg("LocationsLimitReached"));
    EXPECT_EQ(alerts.requests.at(0).informativeText, QBZTErrorDelegate::informativeText("ChangePrefsDescr", true));
    // Without feedback: no alert.
    EXPECT_FALSE(list->listToScan(refused, false));
    EXPECT_EQ(alerts.requests.size(), 1);

    // Labels off: any number.
    prefs().setObject(false, QStringLiteral("Show Ferrow Label"));
    // The same nine rows that were refused above pass now, which ties the limit to the label
    // preference and not to the list itself.
    EXPECT_TRUE(list->listToScan(refused, true));
    EXPECT_EQ(refused.value("listToScan").toList().size(), 9);
}

TEST_F(LocationsList, ApplicationEntryUnitsAndErrors)
{
    QBZTScanListCntrl* list = openList();
    uncheckAllRows(list);
    auto* app = new TestAppRow;
    app->view.setFrame(QRect(0, 0, 260, 40));
    // Two flags besides the marker count as two units for one row, so units and entries differ in
    // the checks that follow.
    app->entry = {{"isAppSupport", true}, {"isiTunes", true}, {"isiPod", true}};
    list->addLocationViewWithDict({{"locationController", QVariant::fromValue<QObject*>(app)}, {"index", -1}});
    auto rows = tickFolders(list, 7);
    QVariantMap dict;
    EXPECT_FALSE(list->listToScan(dict, true));    // 2 + 7 = 9 units
    rows.last()->setLocationCheckValue(false, false);
    EXPECT_TRUE(list->listToScan(dict, true));     // 2 + 6 = 8
    // Six folders and one application row make seven entries, although they use eight units.
    EXPECT_EQ(dict.value("listToScan").toList().size(), 7);
    // The entry stays at its row's position.
    EXPECT_TRUE(dict.value("listToScan").toList().at(0).toMap().value("isAppSupport").toBool());

    // Unit table.
    const struct { QVariantMap e; int units; } cases[] = {
        {{{"path", "/x"}}, 1},
        {{{"isAppSupport", true}, {"isiTunes", true}}, 1},
        {{{"isAppSupport", true}, {"isAperture", true}, {"isAllProjects", true}}, 1},
        {{{"isAppSupport", true}, {"isAperture", true}, {"apProjects", QVariantList{1, 2, 3}}}, 3},
        {{{"isAppSupport", true}, {"isAperture", true}, {"apProjects", QVariantList{1, 2, 3}}, {"isiPhoto", true}}, 4},
        {{{"isAppSupport", true}, {"isMail", true}}, 1},
    };
    // The units of an entry add up. Three chosen projects give 3, and adding "isiPhoto" gives 4;
    // with "isAllProjects" the project library counts as 1. A plain path counts as 1 as well.
    for (const auto& c : cases)
        EXPECT_EQ(QBZTScanListCntrl::labelUnitsOfEntry(c.e), c.units) << c.e.keys().join(',').toStdString();

    // An application entry with "error" ends the build silently.
    app->entry.insert("error", 1);
    alerts.requests.clear();
    QVariantMap untouched;
    EXPECT_FALSE(list->listToScan(untouched, true));
    EXPECT_TRUE(untouched.isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
    // Mail sets "isMail".
    app->entry = {{"isAppSupport", true}, {"isMail", true}};
    EXPECT_TRUE(list->listToScan(untouched, true));
    EXPECT_TRUE(untouched.value("isMail").toBool());
}

TEST_F(LocationsList, OneSmartFolderAtMost)
{
    QBZTScanListCntrl* list = openList();
    uncheckAllRows(list);
    // With labels off the unit limit does not apply, so it cannot be the reason for the refusal
    // below.
    prefs().setObject(false, QStringLiteral("Show Ferrow Label"));
    for (const char* n : {"a.savedSearch", "b.savedSearch"}) {
        const QString f = tree.file(QString::fromLatin1(n), "<plist/>");
        ASSERT_TRUE(list->addChosenLocation(f));
        list->waitUntilAnimationIsTerminated();
    }
    // Ticks are set after both rows are in, so the list is asked with two smart folders ticked at
    // once.
    for (QBZTLocationController* r : list->folderRows())
        if (r->isSmartFolder())
            r->setLocationCheckValue(true, false);
    QVariantMap dict;
    EXPECT_FALSE(list->listToScan(dict, true));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.at(0).messageText, msg("SmartFolderLimitReached"));
    // The smart folder's name loses its extension; it has no triangle.
    QBZTLocationController* smart = list->folderRows().last();
    EXPECT_EQ(smart->name(), QStringLiteral("b"));
    EXPECT_FALSE(smart->scanLocation()->hasTriangle());
}

TEST_F(LocationsList, NothingTickedStatusThenAlert)
{
    QBZTScanListCntrl* list = openList();
    uncheckAllRows(list);
    QStringList status;
    QObject::connect(list, &QBZTScanListCntrl::infoMessage, [&](const QString& k) { status << k; });
    // The beep counter runs on through the process, so the test compares against its value at this
    // point and not against zero.
    const int beeps = BeepCount();
    QVariantMap dict;
    // Refusals in a row escalate: the first gives a status message, the second an alert. Both
    // beep, which makes the counter two higher.
    EXPECT_FALSE(list->listToScan(dict, true));
    EXPECT_EQ(status, QStringList{"No_Location"});
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_FALSE(list->listToScan(dict, true));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.at(0).messageText, msg("No_Location"));
    EXPECT_EQ(BeepCount(), beeps + 2);
    // A success in between resets.
    list->folderRows().at(0)->setLocationCheckValue(true, false);
    // After a successful build the next refusal counts as a first one again: the status list grows
    // to 2 while the alerts stay at 1.
    EXPECT_TRUE(list->listToScan(dict, true));
    list->folderRows().at(0)->setLocationCheckValue(false, false);
    EXPECT_FALSE(list->listToScan(dict, true));
    EXPECT_EQ(status.size(), 2);
    EXPECT_EQ(alerts.requests.size(), 1);
}

TEST_F(LocationsList, RestoreWarnsForMissingPaths)
{
    QBZTScanListCntrl* list = openList();
    const QString a = tree.at("missingA"), b = tree.at("missingB");
    const QString here = tree.folder("here");
    // Builds the smallest dictionary that setListToScan() is given in these tests: a path and an
    // empty exclusion list for each entry, and on request the key that silences the warning.
    auto entries = [](const QStringList& ps, bool noShow = false) {
        QVariantList out;
        for (const QString& p : ps) {
            QVariantMap e{{"path", p}, {"excluded", QVariantList{}}};
            if (noShow)
                e.insert("No_Show_Error", true);
            out << e;
        }
        return QVariantMap{{"listToScan", out}};
    };
    // One path is missing and one exists, so the singular message is expected, with the missing
    // path as its name.
    list->setListToScan(entries({a, here}), false);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.at(0).messageText, msg("No_item_at_path_sing", {a}));
    // The existing folder was added and ticked.
    QVariantMap dict;
    ASSERT_TRUE(list->listToScan(dict, false));
    // A single entry comes back, so the rows that were not in the restored dictionary are not
    // ticked.
    EXPECT_EQ(dict.value("listToScan").toList().size(), 1);
    EXPECT_EQ(dict.value("listToScan").toList().at(0).toMap().value("path").toString(), here);

    alerts.requests.clear();
    list->setListToScan(entries({a, b}), false);
    ASSERT_EQ(alerts.requests.size(), 1);
    // With two paths missing there is still one alert; it carries the number, "2", in place of the
    // paths.
    EXPECT_EQ(alerts.requests.at(0).messageText, msg("No_item_at_path_plur", {"2"}));

    alerts.requests.clear();
    // Three separate ways to keep quiet about a missing path: the key in the entry, the second
    // argument, and the process-wide task flag. Each call uses a path that would otherwise raise
    // the alert seen above.
    list->setListToScan(entries({a}, true), false);
    list->setListToScan(entries({a}), true);
    SetIsFromTask(true);
    list->setListToScan(entries({a}), false);
    // The flag is global, so it is put back at once; left on, it would silence the warnings of
    // later calls as well.
    SetIsFromTask(false);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(LocationsList, RestoreAppliesExclusionsAndSystemMarker)
{
    const QString loc = tree.folder("sys");
    // The marker is expanded against the folders that lie directly in the location, so "System"
    // and "Library" have to exist before the restore.
    tree.folder("sys/System");
    tree.folder("sys/Library");
    const QString keep = tree.folder("sys/keep");
    QBZTScanListCntrl* list = openList();
    ASSERT_TRUE(list->addChosenLocation(loc));
    list->waitUntilAnimationIsTerminated();
    // Mixes an ordinary exclusion with the marker: the ordinary path must come through as it is,
    // while the marker is replaced by real paths.
    QVariantMap entry{{"path", loc}, {"excluded", QVariantList{keep, "Exclude_System"}}, {"priority", 3}};
    list->setListToScan({{"listToScan", QVariantList{entry}}}, false);
    // The location was added last, so its row is the last one.
    QBZTLocationController* row = list->folderRows().last();
    EXPECT_TRUE(row->scanLocation()->locCheck());
    const QStringList ex = row->excludedItems();
    EXPECT_TRUE(ex.contains(loc + "/System"));
    EXPECT_TRUE(ex.contains(loc + "/Library"));
    EXPECT_TRUE(ex.contains(keep));
    EXPECT_FALSE(ex.contains("Exclude_System"));
    EXPECT_TRUE(row->excludeSystemCheck());
    // Other rows were unticked.
    EXPECT_FALSE(list->folderRows().at(0)->scanLocation()->locCheck());
}

TEST_F(LocationsList, StrategyCheck)
{
    QBZTScanListCntrl* list = openList();
    uncheckAllRows(list);
    auto rows = tickFolders(list, 2);
    // The "views" key is written just in strategy mode; the label test checks that an ordinary
    // build leaves it out. The mode is switched off again straight after the build.
    list->setIsStrategy(true);
    QVariantMap stored;
    ASSERT_TRUE(list->listToScan(stored, true));
    list->setIsStrategy(false);
    EXPECT_EQ(stored.value("views").toList().size(), 2);
    // Sizes, lock and priority differ only.
    QVariantList l = stored.value("listToScan").toList();
    // The stored copy now differs from the live rows in fields that do not say which location is
    // meant. The comparison has to look past them, or a disk whose free space changed would spoil
    // a stored strategy.
    QVariantMap e0 = l[0].toMap();
    e0["freeSize"] = 1;
    e0["totSize"] = 2;
    e0["isLocked"] = true;
    e0["priority"] = 4;
    l[0] = e0;
    stored["listToScan"] = l;
    list->setOriginalStrategyLocations(stored);
    // A match returns the number of locations, here 2; a mismatch returns -1.
    EXPECT_EQ(list->checkForLocations(nullptr), 2);
    EXPECT_TRUE(list->viewWasChosen(rows[0]->scanLocation()));
    // Labels are given as indexes into the strategy's views, counted from 0, so the second ticked
    // row answers to 1.
    EXPECT_TRUE(list->labelIsMarked(rows[1]->scanLocation(), {1}));
    EXPECT_FALSE(list->isStrategy());
    // The strategy wizard reaches the same answers through its interface.
    auto* wizardSide = qobject_cast<QBZTStrategyLocationsList*>(static_cast<QObject*>(list));
    ASSERT_NE(wizardSide, nullptr);
    QObject* secondRow = rows[1]->scanLocation();
    EXPECT_TRUE(wizardSide->viewWasChosen(secondRow));
    EXPECT_EQ(wizardSide->strategyIndexOfView(secondRow), 1);
    EXPECT_TRUE(wizardSide->labelIsMarked(secondRow, {1}));
    EXPECT_FALSE(wizardSide->labelIsMarked(secondRow, {0}));
    QObject stranger;
    EXPECT_FALSE(wizardSide->viewWasChosen(&stranger));
    EXPECT_EQ(wizardSide->strategyIndexOfView(&stranger), -1);
    EXPECT_EQ(wizardSide->strategyIndexOfView(nullptr), -1);

    // A change posts "strategyLocationsChanged" once; the same list nothing.
    int changed = 0;
    QObject ctx;
    NotificationCenter::local().addObserver(&ctx, "strategyLocationsChanged", list->windowIdString(),
                                            [&](const Notification&) { ++changed; });
    QVariantMap other = stored;
    // Drops the first location from the strategy while both rows stay ticked. Setting the same
    // dictionary a second time must not count as another change.
    other["listToScan"] = QVariantList{l[1]};
    list->setOriginalStrategyLocations(other);
    list->setOriginalStrategyLocations(other);
    EXPECT_EQ(changed, 1);
    // A removed location.
    alerts.requests.clear();
    QVariantList arr;
    // Two rows are ticked but the strategy now lists one, so the answer is -1, this time with an
    // alert.
    EXPECT_EQ(list->checkForLocations(&arr), -1);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.at(0).messageText, msg("Locations_Changed"));
    // Reordered.
    other["listToScan"] = QVariantList{l[1], l[0]};
    list->setOriginalStrategyLocations(other);
    EXPECT_EQ(list->checkForLocations(&arr), -1);
    // From the priority step: priorities alone differ; the count of those > 0.
    QVariantList same = stored.value("listToScan").toList();
    // The first entry still has the priority 4 set further up and this one gets 9. Both are above
    // 0, so the priority step expects 2.
    QVariantMap p1 = same[1].toMap();
    p1["priority"] = 9;
    same[1] = p1;
    other["listToScan"] = same;
    list->setOriginalStrategyLocations(other);
    QVariantList fromPriority{QVariantMap{{"isFromPriority", true}}};
    EXPECT_EQ(list->checkForLocations(&fromPriority), 2);
}

TEST_F(LocationsList, PriorityStepperVisibility)
{
    QBZTScanListCntrl* list = openList();
    uncheckAllRows(list);
    auto rows = list->folderRows();
    // Does what a click on the check box leads to: it sets the tick and then hands the list the
    // row's tag, state and registry id. Setting the tick alone would not update the steppers.
    auto touch = [&](QBZTLocationController* r, bool on) {
        r->setLocationCheckValue(on, false);
        QVariantMap info{{"tag", r->scanLocation()->tag()}, {"isChecked", on},
                         {"locView", ObjectRegistry::idOf(r->scanLocation())}};
        list->managePriorityVisibility(&info);
    };
    auto shown = [](QBZTLocationController* r) { return !r->scanLocation()->priorityView()->isHidden(); };
    // A priority ranks one location against another, so a single ticked row shows no stepper. The
    // second tick brings up both, and the unticked row stays without.
    touch(rows[1], true);
    EXPECT_FALSE(shown(rows[1]));
    touch(rows[2], true);
    EXPECT_TRUE(shown(rows[1]));
    EXPECT_TRUE(shown(rows[2]));
    EXPECT_FALSE(shown(rows[0]));
    rows[2]->scanLocation()->priorityView()->setValue(5);
    EXPECT_EQ(rows[2]->locationToSearch(true).value("priority").toInt(), 5);
    // Back to one ticked row, so the stepper of the row that is still ticked disappears as well.
    touch(rows[1], false);
    EXPECT_FALSE(shown(rows[1]));
    EXPECT_FALSE(shown(rows[2]));
    // Hidden: priority 0 whatever the stepper shows.
    EXPECT_EQ(rows[2]->locationToSearch(true).value("priority").toInt(), 0);
    // Labels off: none shown.
    touch(rows[1], true);
    prefs().setObject(false, QStringLiteral("Show Ferrow Label"));
    // Called without a touched row, this re-evaluates the steppers after a preference change. Two
    // rows are ticked here, so the label preference is what hides them.
    list->managePriorityVisibility(nullptr);
    EXPECT_FALSE(shown(rows[1]));
}

TEST_F(LocationsList, RemovingKeepsTopRowAndPreferences)
{
    QBZTScanListCntrl* list = openList();
    // Selects the top row too, to show that removeAction() leaves it in place even then.
    for (LocationRowController* r : list->locationViewsArray())
        r->setIsSelected(true);
    EXPECT_TRUE(list->thereAreSelected());
    QStringList removedPosted;
    QObject ctx;
    NotificationCenter::distributed().addObserver(&ctx, "removeLocationItemsNotification", ids::kApplication,
                                                  [&](const Notification& n) {
                                                      removedPosted = n.userInfo.value("pathsArray").toStringList();
                                                  });
    list->removeAction();
    list->waitUntilAnimationIsTerminated();
    drain();
    EXPECT_EQ(rowPaths(list), QStringList{"/"});
    // The removed paths are announced from the bottom up: Documents first, then the volume above
    // it.
    EXPECT_EQ(removedPosted, (QStringList{QDir::homePath() + "/Documents", volumePath}));
    EXPECT_FALSE(list->thereAreSelected());    // one row only
    // The two kinds are remembered differently. A volume would come back by itself from the mount
    // table, so its removal is recorded; a folder is simply taken out of the stored list.
    EXPECT_EQ(prefs().objectForKey("Removed Disks").toStringList(), QStringList{volumePath});
    EXPECT_TRUE(prefs().objectForKey("Added Folders").toStringList().isEmpty());
    EXPECT_EQ(list->scanListView()->frame().height(), list->locationViewsArray().at(0)->locationView()->frame().height());

    // A restart: the volume stays out, also at a mount change.
    QBZTScanListCntrl* second = openList("9002");
    EXPECT_EQ(rowPaths(second), QStringList{"/"});
    second->updateListToScan();
    EXPECT_EQ(rowPaths(second), QStringList{"/"});
    // Until added again: no row carries the last-volume mark, so it goes to
    // the top.
    ASSERT_TRUE(second->addChosenLocation(volumePath));
    second->waitUntilAnimationIsTerminated();
    EXPECT_EQ(rowPaths(second), (QStringList{volumePath, "/"}));
    // Adding the volume by hand also takes it off the record of removed disks, so it is not left
    // out again at the next update.
    EXPECT_TRUE(prefs().objectForKey("Removed Disks").toStringList().isEmpty());

    // Nothing selected: an empty "pathsArray" is still posted.
    removedPosted = {"x"};
    second->removeAction();
    drain();
    EXPECT_TRUE(removedPosted.isEmpty());
}

TEST_F(LocationsList, RowsBelowRemovedRowsMoveByBothHeights)
{
    QBZTScanListCntrl* list = openList();
    auto added = tickFolders(list, 3);
    // Three rows from the start plus f0, f1 and f2 make six; the two removed are f0 and f1, and f2
    // is the row that has to move.
    auto rows = list->locationViewsArray();
    ASSERT_EQ(rows.size(), 6);
    rows[3]->setIsSelected(true);
    rows[4]->setIsSelected(true);
    // Taken before the removal: f2 must end where f0 began, having moved up by the heights of both
    // rows. Moving by one height would leave a gap.
    const int expectedTop = rows[3]->locationView()->frame().y();
    list->removeLocationItems(false);
    list->waitUntilAnimationIsTerminated();
    EXPECT_EQ(rows[5]->locationView()->frame().y(), expectedTop);
    // Documents and the three added folders are still stored, because the argument was false.
    EXPECT_EQ(list->locationViewsArray().size(), 4);
    // remember NO: preferences unchanged.
    EXPECT_EQ(prefs().objectForKey("Added Folders").toStringList().size(), 4);
}

TEST_F(LocationsList, AddedFolderReachesEveryListOnce)
{
    QBZTScanListCntrl* one = openList("9101");
    QBZTScanListCntrl* two = openList("9102");
    const QString dir = tree.folder("shared");
    const QString file = tree.file("plain.txt", "x");
    // The array holds the folder twice, a plain file and a path that does not exist. Just one new
    // row may result from it in each list.
    NotificationCenter::distributed().post("addNewLocationItems", ids::kApplication,
                                           {{"itemsArray", QStringList{dir, file, dir, tree.at("vanished")}}});
    // Distributed notifications are delivered through the event loop, so the lists have not seen
    // the post before this.
    drain();
    one->waitUntilAnimationIsTerminated();
    two->waitUntilAnimationIsTerminated();
    for (QBZTScanListCntrl* l : {one, two}) {
        EXPECT_EQ(rowPaths(l).count(dir), 1);
        EXPECT_EQ(rowPaths(l).size(), 4);
        EXPECT_EQ(rowPaths(l).last(), dir);
    }
    // Both lists handle the same notification and share the preferences, so the second one must
    // not store the folder again.
    EXPECT_EQ(prefs().objectForKey("Added Folders").toStringList().count(dir), 1);
    // Not folders: nothing.
    EXPECT_FALSE(one->addChosenLocation(file));
    EXPECT_FALSE(one->addChosenLocation(QString()));
    // On disk this is a directory, but the ".app" ending makes the list refuse it.
    const QString app = tree.folder("Tool.app");
    EXPECT_FALSE(one->addChosenLocation(app));
    EXPECT_EQ(rowPaths(one).size(), 4);
}

TEST_F(LocationsList, UnmountRemovesVolumeAndItsFoldersOnly)
{
    const QString inVolume = tree.folder("Backup/Photos");
    // Replaces the default stored folders, so there is no Documents row in this test.
    prefs().setObject(QStringList{inVolume}, QStringLiteral("Added Folders"));
    QBZTScanListCntrl* list = openList();
    EXPECT_EQ(rowPaths(list), (QStringList{"/", volumePath, inVolume}));
    // The volume goes away: its mount point and folders vanish.
    QDir(volumePath).removeRecursively();
    list->updateListToScan();
    EXPECT_EQ(rowPaths(list), QStringList{"/"});
    // Going away with its volume is not a removal by the user, so neither preference changes. That
    // is what lets the rows return further down.
    EXPECT_EQ(prefs().objectForKey("Added Folders").toStringList(), QStringList{inVolume});
    EXPECT_TRUE(prefs().objectForKey("Removed Disks").toStringList().isEmpty());
    // Back: the volume row and its folder's row return; the mark went with
    // the volume's row, so the volume comes in at the top.
    tree.folder("Backup/Photos");
    list->updateListToScan();
    EXPECT_EQ(rowPaths(list), (QStringList{volumePath, "/", inVolume}));
}

TEST_F(LocationsList, AnimationsAndSizes)
{
    QBZTScanListCntrl* list = openList();
    shift = true;
    ASSERT_TRUE(list->addChosenLocation(tree.folder("slow")));
    // The duration and curve of the move are known as soon as the row is added; the fade-in
    // follows the move, so its duration is read after the wait.
    EXPECT_EQ(list->lastAnimationMs(), RowAnimation::kShiftMs);
    EXPECT_EQ(list->lastAnimationCurve(), int(QEasingCurve::InOutQuad));
    list->waitUntilAnimationIsTerminated();
    EXPECT_EQ(list->lastFadeInMs(), RowAnimation::kShiftMs);
    shift = false;
    ASSERT_TRUE(list->addChosenLocation(tree.folder("fast")));
    list->waitUntilAnimationIsTerminated();
    // The nominal duration is what is recorded: the fixture scales time by 0.02, and the value is
    // still 200.
    EXPECT_EQ(list->lastFadeInMs(), 200);
    EXPECT_DOUBLE_EQ(list->folderRows().last()->scanLocation()->alphaValue(), 1.0);

    // Small, then big again.
    const int big = list->scanListView()->frame().height();
    prefs().setObject(true, "Location Size");
    list->changeAllLocationsSize();
    // Five rows: "/", the volume, Documents, "slow" and "fast". The result of the wait is not used
    // because the comparison after it reports the actual height on failure.
    waitUntil([&] { return list->scanListView()->frame().height() == 5 * QBZTScanLocation::kSmallHeight; });

    EXPECT_EQ(list->scanListView()->frame().height(), 5 * QBZTScanLocation::kSmallHeight);
    prefs().setObject(false, "Location Size");
    list->changeAllLocationsSize();
    EXPECT_TRUE(waitUntil([&] { return list->scanListView()->frame().height() == big; }));
    drain();
    EXPECT_EQ(list->folderRows().last()->scanLocation()->frame().height(), QBZTScanLocation::kBigHeight);
}

TEST_F(LocationsList, RubberBandSelectsByHitBands)
{
    QBZTScanListCntrl* list = openList();
    auto rows = list->locationViewsArray();
    const QRect r0 = list->hitRectOfRow(rows[0]);
    const QRect r1 = list->hitRectOfRow(rows[1]);
    int touched = 0;
    QObject ctx;
    NotificationCenter::distributed().addObserver(&ctx, "locationItemDidTouched", list->windowIdString(),
                                                  [&](const Notification&) { ++touched; });
    // The rectangle travels as text in the form {{x, y}, {width, height}}. It starts 2 below the
    // top of the first band and is as high as the distance between the two tops, so it ends 2
    // inside the second band and does not reach the third.
    NotificationCenter::local().post("SelectByRect", list->windowIdString(),
                                     {{"rubberRect", QStringLiteral("{{%1, %2}, {%3, %4}}")
                                                         .arg(r0.x() + 2).arg(r0.y() + 2).arg(10)
                                                         .arg(r1.y() - r0.y())}});
    drain();
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_FALSE(rows[2]->isSelected());
    // Two rows were selected, but the list announces the change once.
    EXPECT_EQ(touched, 1);
    // Toggling the selection ticks both and announces it.
    list->checkUncheckSelection();
    EXPECT_TRUE(list->folderRows().at(0)->scanLocation()->locCheck());
    EXPECT_TRUE(list->folderRows().at(1)->scanLocation()->locCheck());
}

TEST(LocationRowViews, GeometryAndPriorityView)
{
    // The rectangle grows by 5 above and below: y goes from 40 to 35 and the height from 20 to 30.
    // For this input the flag makes no difference.
    EXPECT_EQ(QBZTScanListSuperview::closedRectWithRect(QRect(0, 40, 300, 20), false), QRect(0, 35, 300, 30));
    EXPECT_EQ(QBZTScanListSuperview::closedRectWithRect(QRect(0, 40, 300, 20), true), QRect(0, 35, 300, 30));
    QBZTScanListSuperview base;
    // A value this small does not stick: 12 reads back as 285.
    base.setPriorityViewMaxLeft(12);
    EXPECT_EQ(base.priorityViewMaxLeft(), 285);
    QBZTPriorityView pv;
    // Stepper and text field have to agree whichever side changes: 3 is set from code, 7 is typed
    // and 8 comes from the stepper.
    pv.setValue(3);
    EXPECT_EQ(pv.stepperValue(), 3);
    EXPECT_EQ(pv.valueFieldText(), QStringLiteral("3"));
    pv.controlTextDidChange(QStringLiteral("7"));
    EXPECT_EQ(pv.stepperValue(), 7);
    pv.stepperAction(8);
    EXPECT_EQ(pv.valueFieldText(), QStringLiteral("8"));
    pv.adjustPriorityViewItems();
    EXPECT_EQ(pv.priorityTxtFrame().x(), 15);
    // QRect::right() is x + width - 1, so the added 1 gives the real edge; the stepper overlaps
    // the text field by 2.
    EXPECT_EQ(pv.priorityStepperFrame().x(), pv.priorityTxtFrame().right() + 1 - 2);
    EXPECT_EQ(pv.priorityStepperFrame().y(), -2);

    // A row: ticking posts "checkLocationWasTouched"; the icon toggles.
    QBZTScanLocation row;
    row.awakeFromNib();
    row.setWindowIdString("4242");
    row.setTag(6);
    QVariantMap got;
    int touched = 0;
    QObject ctx;
    NotificationCenter::local().addObserver(&ctx, "checkLocationWasTouched", "4242",
                                            [&](const Notification& n) { got = n.userInfo; });
    NotificationCenter::distributed().addObserver(&ctx, "locationItemDidTouched", "4242",
                                                  [&](const Notification&) { ++touched; });
    // Sets the state without going through the click; checkAction() is the call that reports it.
    // The result is checked before any draining, so this local notification must be delivered by
    // the time the call returns.
    row.setLocCheck(true);
    row.checkAction();
    EXPECT_EQ(got.value("tag").toInt(), 6);
    EXPECT_TRUE(got.value("isChecked").toBool());
    EXPECT_EQ(got.value("locView").toInt(), ObjectRegistry::idOf(&row));
    // Two clicks on the icon select the row and unselect it again, and each of them is announced,
    // which gives 2.
    row.locImageAction();
    row.locImageAction();
    drain();
    EXPECT_FALSE(row.isSelected());
    EXPECT_EQ(touched, 2);
    // The path with the home folder as "~".
    row.setPath(QDir::homePath() + "/Pictures");
    EXPECT_EQ(row.displayedPath(), QStringLiteral("~/Pictures"));
}

} // namespace

namespace {

TEST_F(LocationsList, OnlyFoldersAreAdded)
{
    QBZTScanListCntrl* list = openList();
    const QStringList before = rowPaths(list);
    // The byte 0xe9 followed by "-" is not valid UTF-8, so this name tests paths that cannot be
    // decoded in the usual way.
    const QByteArray rawName = QByteArray("caf\xe9-folder");
    const QString rawDir = tree.path() + "/" + decodePath(rawName);
    // The directory is made with the raw bytes, so the name on disk does not depend on how Qt
    // would encode the string.
    ASSERT_EQ(::mkdir((QFile::encodeName(tree.path()) + "/" + rawName).constData(), 0755), 0);
    // Each of these has its own reason to be refused: plain files, an application bundle, missing
    // paths, one of them with a line break and shell characters, an empty string, a relative path
    // and a file whose name is not UTF-8.
    const QString notFolders[] = {
        tree.file("plain.txt", "x"),
        tree.folder("Tool.app"),
        tree.at("vanished"),
        tree.at("line\nbreak; rm -rf ~"),
        QString(),
        QStringLiteral("relative/path"),
        tree.file(decodePath(QByteArray("raw\xff.txt")), "x"),
    };
    for (const QString& p : notFolders) {
        EXPECT_FALSE(list->addChosenLocation(p)) << p.toStdString();
        list->waitUntilAnimationIsTerminated();
    }
    EXPECT_EQ(rowPaths(list), before);
    // The refused paths must not reach the preferences either, or they would be tried again
    // whenever a list is opened.
    EXPECT_EQ(prefs().objectForKey("Added Folders").toStringList(), QStringList{QDir::homePath() + "/Documents"});
    // A folder whose name is not UTF-8 is a folder like any other.
    ASSERT_TRUE(list->addChosenLocation(rawDir));
    list->waitUntilAnimationIsTerminated();
    EXPECT_EQ(rowPaths(list).last(), rawDir);
    // Encoding the row's path gives back the exact bytes on disk, so decoding lost nothing.
    EXPECT_EQ(encodePath(rowPaths(list).last()), QFile::encodeName(tree.path()) + "/" + rawName);
}

} // namespace

namespace {

TEST_F(LocationsList, OpeningABoxMovesTheRowsBelow)
{
    QBZTScanListCntrl* list = openList();
    auto rows = list->folderRows();
    QBZTScanLocation* first = rows[0]->scanLocation();
    // Positions are recorded with the box closed. They serve twice: plus the box height while it
    // is open, and unchanged after it is closed.
    const int belowTop = rows[1]->scanLocation()->frame().y();
    const int listHeight = list->scanListView()->frame().height();
    int closed = 0;
    QObject ctx;
    NotificationCenter::local().addObserver(&ctx, "TriangleDidCloseNotification", ObjectRegistry::idString(first),
                                            [&](const Notification&) { ++closed; });
    ASSERT_TRUE(first->triangleEnabled());
    first->triangleAction(true);
    // The animation is already under way when triangleAction() returns, so the request on the
    // other row below falls into it.
    EXPECT_TRUE(list->boxIsAnimating());
    // A request while the box moves beeps and changes nothing.
    const int beeps = BeepCount();
    rows[1]->scanLocation()->triangleAction(true);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(rows[1]->scanLocation()->triangleOpen());
    ASSERT_TRUE(waitUntil([&] { return !list->boxIsAnimating(); }));
    const int box = QBZTLocationController::kBoxHeight;
    // One height shows up in three places: the opened row grows by it, the row below moves down by
    // it, and the list becomes higher by it.
    EXPECT_EQ(first->frame().height(), QBZTScanLocation::kBigHeight + box);
    EXPECT_EQ(rows[1]->scanLocation()->frame().y(), belowTop + box);
    EXPECT_EQ(list->scanListView()->frame().height(), listHeight + box);
    EXPECT_NE(rows[0]->rootItem(), nullptr);
    // Closing: back, and the tree is dropped at the end.
    first->triangleAction(false);
    ASSERT_TRUE(waitUntil([&] { return !list->boxIsAnimating(); }));
    // The closing is announced once, after the animation has ended, with the row's own registry id
    // as the sender.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rows[0]->rootItem(), nullptr);
    EXPECT_EQ(rows[1]->scanLocation()->frame().y(), belowTop);
    EXPECT_EQ(list->scanListView()->frame().height(), listHeight);
}

} // namespace

namespace {

// The search window's own list: this machine's volumes, then Documents; the
// window learns that the list is ready; a ticked row's system items are
// excluded and the priorities follow the ticks.
TEST_F(LocationsList, SearchWindowListsAndAnswersTicks)
{
    QBZTController* doc = DocumentController::shared().newDocument();
    QBZTSearchPanel* panel = doc->searchPanel();
    QBZTScanListCntrl* list = panel->scanList();
    ASSERT_TRUE(list);
    // The window fills its list after it has been created, so the rows must not be read before
    // start-up has finished.
    ASSERT_TRUE(waitUntil([&] { return panel->startUpTerminated(); }));
    // Just the first and last rows are compared, because the number of volumes between them
    // depends on the machine.
    EXPECT_EQ(list->locationViewsArray().first()->path(), QStringLiteral("/"));
    EXPECT_EQ(list->locationViewsArray().last()->path(), QDir::homePath() + "/Documents");
    auto rows = list->folderRows();
    QBZTLocationController* root = rows.first();
    QBZTLocationController* docs = rows.last();
    root->setLocationCheckValue(true, true);
    EXPECT_TRUE(root->excludeSystemCheck());
    // The kernel's /proc counts as a system item and is left out of the search, while the users'
    // folders under /home stay in.
    EXPECT_TRUE(root->excludedItems().contains("/proc"));
    EXPECT_FALSE(root->excludedItems().contains("/home"));
    docs->setLocationCheckValue(true, true);
    EXPECT_FALSE(root->scanLocation()->priorityView()->isHidden());
    EXPECT_FALSE(docs->scanLocation()->priorityView()->isHidden());
    docs->setLocationCheckValue(false, true);
    EXPECT_TRUE(root->scanLocation()->priorityView()->isHidden());
    // The window belongs to the shared document controller and not to the fixture, so it is closed
    // here, before TearDown() resets the application.
    DocumentController::shared().closeAll();
}

} // namespace

// A wait entered where the event loop cannot advance the animation (inside
// another animation's tick, where no animation timer fires) and a wait
// nested in another list's wait both end, with the rows in their end state.
TEST_F(LocationsList, WaitsEndTheRunningAnimationsWithoutTheEventLoop)
{
    QBZTScanListCntrl* one = openList("9201");
    QBZTScanListCntrl* two = openList("9202");
    const int before = one->locationViewsArray().size();
    bool reached = false;
    // A plain Qt animation whose tick serves as the awkward place to wait in; the row time scale
    // does not apply to it.
    QVariantAnimation outer;
    outer.setDuration(50);
    outer.setStartValue(0.0);
    outer.setEndValue(1.0);
    QObject::connect(&outer, &QVariantAnimation::valueChanged, &outer, [&] {
        // The value changes at many ticks, and the waits below may let another one in. The flag is
        // set before the work starts, so the body runs once.
        if (reached)
            return;
        reached = true;
        // Inside this tick: two animated additions to each list, the second
        // waiting for the first; the second list's first addition comes in
        // while the first list's row is still fading in.
        ASSERT_TRUE(one->addChosenLocation(tree.folder("tick1")));
        EXPECT_TRUE(one->addItemIsAnimating());
        ASSERT_TRUE(two->addChosenLocation(tree.folder("tick2")));
        // The list's first row may still be fading in, so this call has to finish that animation
        // itself before it can begin the next.
        ASSERT_TRUE(one->addChosenLocation(tree.folder("tick3")));
        two->waitUntilAnimationIsTerminated();
        ASSERT_TRUE(two->addChosenLocation(tree.folder("tick4")));
        one->waitUntilAnimationIsTerminated();
        two->waitUntilAnimationIsTerminated();
    });
    {
        // A wait that does not end would block the whole test run, so this stretch is put under a
        // guard.
        HangGuard guard("a wait inside an animation's tick");
        outer.start();
        ASSERT_TRUE(waitUntil([&] { return reached; }));
    }
    for (QBZTScanListCntrl* l : {one, two}) {
        EXPECT_FALSE(l->addItemIsAnimating());
        // Each list got two folders: "tick1" and "tick3" in one, "tick2" and "tick4" in the other.
        // None may be lost or left half faded when its animation is cut short.
        EXPECT_EQ(l->locationViewsArray().size(), before + 2);
        for (LocationRowController* r : l->locationViewsArray()) {
            EXPECT_FALSE(r->locationView()->isHidden());
            EXPECT_DOUBLE_EQ(r->locationView()->alphaValue(), 1.0);
        }
    }

    // A removal started while an addition runs: the wait ends both, the
    // selected row gone and the added one shown.
    ASSERT_TRUE(one->addChosenLocation(tree.folder("tick5")));
    // This is the top row, and here it does go, unlike in the test that selects all rows and calls
    // removeAction(). Its path is noted before the removal, as the row object cannot be asked
    // afterwards.
    one->locationViewsArray().at(0)->setIsSelected(true);
    const QString firstPath = rowPaths(one).at(0);
    one->removeLocationItems(false);
    {
        HangGuard guard("a wait after a removal");
        one->waitUntilAnimationIsTerminated();
    }
    EXPECT_FALSE(one->removeItemIsAnimating());
    EXPECT_FALSE(rowPaths(one).contains(firstPath));
    EXPECT_TRUE(rowPaths(one).contains(tree.path() + "/tick5"));
    EXPECT_DOUBLE_EQ(one->locationViewsArray().last()->locationView()->alphaValue(), 1.0);
}
