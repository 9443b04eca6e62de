// The result list: columns and sessions, display values, status line, the
// background plan, drags, sorting by the header, folder sizes and menus.
#include "ResultsSupport.h"

#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDateUtilities.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ResultColumns.h"
#include "results/ResultDrag.h"
#include "results/ResultStripes.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultWindow.h"
#include "results/ui/ResultCells.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;
using namespace ferrow::searchkeys;

namespace {

// Counts the distributed notifications with one name, narrowed by object if given, and keeps the
// last one. It hears only what is posted after it is made, so tests create it before the action
// they watch.
class Heard : public QObject {
public:
    Heard(const QString& name, const QString& object = {})
    {
        NotificationCenter::distributed().addObserver(this, name, object, [this](const Notification& n) {
            ++count;
            last = n;
        });
    }
    int count = 0;
    Notification last;
};

// Makes a list item straight from a path, without a search. A file must exist already, as its size
// is read from disk here; a folder gets 0, so any size displayed for it was measured elsewhere.
// Group 0 is used for items outside a group.
FoundItemPtr itemFor(const QString& path, quint32 serial, qint32 group = 0, bool folder = false)
{
    TreeToCheck n;
    n.item.ref = FileRef::fromPath(path);
    n.item.setOriginalName(QFileInfo(path).fileName());
    n.item.dataSize = folder ? 0 : quint64(QFileInfo(path).size());
    n.item.isFolder = folder;
    n.groupNumber = quint32(group);
    return QBZTFoundItem::itemWithTreeNode(n, serial);
}

// One column descriptor in the form the stored sessions use. The width is a double here, while the
// installed columns hold whole pixels.
QVariantMap column(const QString& id, int position, double width)
{
    return {{"identifier", id}, {"position", position}, {"width", width}};
}

// Every action request the list makes.
class RecordingActions : public ResultListActions {
public:
    // The only request kept whole, because tests look into its map. The other methods leave a
    // short text in calls, so a test can compare order and count with one string list.
    void moveWithDict(const QVariantMap& r) override { requests << r; }
    void burnAction() override { calls << "burn"; }
    void moveAction() override { calls << "move"; }
    void trashAction() override { calls << "trash"; }
    void exportAction() override { calls << "export"; }
    void removeFromList() override { calls << "remove"; }
    void markAsFlagged() override { calls << "flag"; }
    void systemLabelAction(int tag) override { calls << QString("label %1").arg(tag); }
    void revealInFinder() override { calls << "reveal"; }
    void launchWithFinder() override { calls << "open"; }
    void saveResultMenuAction() override { calls << "save"; }
    void sendMoveActionWithItems(const FoundItemList& items, const QString& info, int which) override
    {
        // Records the number of items and the last argument: two items with which = 1 read "trash
        // selection 2 1".
        calls << QString("trash selection %1 %2").arg(items.size()).arg(which);
        Q_UNUSED(info);
    }
    void prepareToAskLocationWithItems(const FoundItemList& items) override
    {
        calls << QString("move selection %1").arg(items.size());
    }
    void quickLookAction() override { calls << "quicklook"; }
    QStringList calls;
    QList<QVariantMap> requests;
};

// ---- Columns and display values (no display) --------------------------------------------------

TEST(ResultColumnsTest, DisplayValuesFollowTheTable)
{
    PublishedPreferences prefs;
    TempTree tree;
    const FoundItemPtr folder = itemFor(tree.folder("Plain"), 1, 0, true);
    // Gives the folder something to measure. Its item was made with size 0, so a text other than
    // "-" below must come from these 2500 bytes or at least from an attempt to add them up.
    tree.file("Plain/inside.txt", QByteArray(2500, 'x'));
    const FoundItemPtr file = itemFor(tree.file("song.mp3", QByteArray(4000, 's')), 2, 7);

    ResultDisplayContext c;
    c.isSameSearch = false;
    // A folder shows "-" until either of two switches is on. They are tried one at a time, the
    // first being turned off again before the second, so each is seen to be enough by itself.
    EXPECT_EQ(ResultDisplayValue(*folder, "Size", c).toString(), "-");
    c.calculateFolderSize = true;
    EXPECT_NE(ResultDisplayValue(*folder, "Size", c).toString(), "-");
    c.calculateFolderSize = false;
    c.isFolderCompareContent = true;
    EXPECT_NE(ResultDisplayValue(*folder, "Size", c).toString(), "-");

    // A unique search shows no group number; a duplicate search does.
    c = {};
    EXPECT_EQ(ResultDisplayValue(*file, "DuplicateGroup", c).toString(), "");
    // The item and its group 7 stay the same; only the context decides whether the number is
    // shown.
    c.isSameSearch = true;
    EXPECT_EQ(ResultDisplayValue(*file, "DuplicateGroup", c).toString(), "7");

    file->setBitRate(192);
    EXPECT_EQ(ResultDisplayValue(*file, "Bit_Rate", c).toString(), "192 kbps");
    EXPECT_EQ(ResultDisplayValue(*file, "Type", c).toString(), "");   // code 0
    EXPECT_EQ(ResultDisplayValue(*file, "Path", c).toString(), tree.at("song.mp3"));
    EXPECT_EQ(ResultDisplayValue(*file, "Check", c).toInt(), 0);
    // Without the user flag this column has no value at all, whereas "Check" gives 0. Once the
    // flag is set, both follow it: 1 for "Check" and an image here.
    EXPECT_FALSE(ResultDisplayValue(*file, "Flag", c).isValid());
    file->setUserFlag();
    EXPECT_EQ(ResultDisplayValue(*file, "Check", c).toInt(), 1);
    EXPECT_FALSE(ResultDisplayValue(*file, "Flag", c).value<QImage>().isNull());
    // An unknown identifier yields an invalid value, which differs from the empty string a known
    // column gives for missing data.
    EXPECT_FALSE(ResultDisplayValue(*file, "NoSuchColumn", c).isValid());

    // Four-character codes: printable bytes only.
    EXPECT_EQ(FourCharacterCode(0x54455854), "TEXT");
    EXPECT_EQ(FourCharacterCode(0), "");
    // The bytes are 0x54, 0x45, 0x01 and 0x54. One unprintable byte empties the whole code; the
    // result is not a shortened "TET".
    EXPECT_EQ(FourCharacterCode(0x54450154), "");
}

TEST(ResultColumnsTest, ASessionInstallsNameAtItsPositionAndSkipsUnknownColumns)
{
    // "Name" at position 4 behind four narrow columns.
    const QVariantList session{column("Flag", 0, 20), column("Check", 1, 20), column("SystemLabel", 2, 20),
                               column("FerrowLabel", 3, 20), column("Name", 4, 240), column("Gone", 5, 99),
                               column("Size", 5, 77.5), column("Kind", 6, 130)};
    // "Gone" is no known column and is dropped, although it shares position 5 with "Size". "Size"
    // then follows "Name" directly, and its width 77.5 is cut to 77.
    const QList<InstalledColumn> cols = InstalledColumnsForSession(session);
    const QList<InstalledColumn> want{{"Flag", 20}, {"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20},
                                      {"Name", 240}, {"Size", 77}, {"Kind", 130}};
    EXPECT_EQ(cols, want);
    // Each width, whatever its value.
    for (int w : {31, 150, 999}) {
        // A copy is changed, so each width starts from the same session and only the descriptor of
        // "Name" differs.
        QVariantList s = session;
        s[4] = column("Name", 4, w);
        EXPECT_EQ(InstalledColumnsForSession(s).at(4), (InstalledColumn{"Name", w}));
    }
    // Without a "Name" descriptor, "Name" stays at the right end.
    EXPECT_EQ(InstalledColumnsForSession({column("Size", 0, 80)}).last().identifier, "Name");
}

TEST(ResultColumnsTest, MovesAndWidthsAreWrittenIntoCopiesOfTheSession)
{
    const QVariantList source{column("DuplicateGroup", 0, 90), column("Name", 1, 200), column("Size", 2, 80),
                              column("Path", 3, 150)};
    // Name and Size swapped in the view; Path not shown keeps its position.
    const QHash<QString, int> view{{"DuplicateGroup", 0}, {"Size", 1}, {"Name", 2}};
    // The lambda answers -1 for a column the view does not show. "Path" gets that answer and keeps
    // position 3, while "Size" and "Name" take 1 and 2.
    const QVariantList moved =
        DescriptorsWithViewPositions(source, [&](const QString& id) { return view.value(id, -1); });
    QStringList order;
    for (const QVariant& v : moved)
        order << v.toMap().value("identifier").toString();
    // The order is read from the list itself, so the descriptors have to be rearranged and not
    // merely renumbered.
    EXPECT_EQ(order, QStringList({"DuplicateGroup", "Size", "Name", "Path"}));
    EXPECT_EQ(moved.at(3).toMap().value("position").toInt(), 3);

    // The result is empty when there is nothing to write, either because the width is the same or
    // because the session lacks the column. A caller can thus skip storing; otherwise it gets a
    // changed copy, with the neighbours as they were.
    const auto wider = DescriptorsWithWidth(source, "Size", 120);
    ASSERT_TRUE(wider);
    EXPECT_EQ(wider->at(2).toMap().value("width").toDouble(), 120.0);
    EXPECT_EQ(wider->at(1), source.at(1));
    EXPECT_FALSE(DescriptorsWithWidth(source, "Size", 80));   // unchanged
    EXPECT_FALSE(DescriptorsWithWidth(source, "Kind", 80));   // not in the session
}

TEST(ResultColumnsTest, StatusLineTexts)
{
    EXPECT_EQ(ResultStatusText(0, 0, 0, {}, true), tr_("Items_in_list").replace("%@", "0"));
    EXPECT_EQ(ResultStatusText(1234, 0, 0, {}, true), tr_("Items_in_list").replace("%@", "1,234"));
    const QString group = ResultGroupInfoText(2, 2048, true);
    // The arguments run: items in the list, items selected, bytes selected, group text. One
    // selected item is the case in which the group part is put in front.
    const QString one = ResultStatusText(10, 1, 1024, group, true);
    ASSERT_TRUE(one.startsWith(group + " - "));
    EXPECT_TRUE(one.endsWith(" of 10 items"));
    // Two selected: no group part.
    EXPECT_FALSE(ResultStatusText(10, 2, 1024, group, true).contains(group));
    // One item is said in the singular, two and none in the plural.
    const struct {
        // These rows also fix the unit: 1000 bytes read as 1.00 KB and 2000 as 2.00 KB, so a
        // kilobyte is 1000 bytes here and not 1024.
        QString text;
        const char* expected;
    } counts[] = {{ResultStatusText(1, 0, 0, {}, true), "1 item"},
                  {ResultStatusText(2, 0, 0, {}, true), "2 items"},
                  {ResultStatusText(0, 0, 0, {}, true), "0 items"},
                  {ResultStatusText(1, 1, 1000, {}, true), "1 selected (1.00 KB) of 1 item"},
                  {ResultGroupInfoText(1, 1000, true), "Group: 1 item, 1.00 KB"},
                  {ResultGroupInfoText(2, 2000, true), "Group: 2 items, 2.00 KB"}};
    for (const auto& c : counts)
        EXPECT_EQ(c.text.toStdString(), c.expected);
}

TEST(ResultColumnsTest, DateCellDetailFollowsTheWidth)
{
    // Larger than a signed 32-bit number can hold (about 2.15 billion), so a narrowing on the way
    // to the text would show up.
    const qint64 seconds = 3'800'000'000;
    auto& dates = QBDateUtilities::sharedControl();
    const QString full = dates.stringWithSeconds(seconds, 4, true, true);
    const QString longDate = dates.stringWithSeconds(seconds, 3, true, false);
    const QString shortDate = dates.stringWithSeconds(seconds, 1, true, false);
    // The widths sit on both sides of each limit: 160 still gives date and time while 159 gives
    // the long date, and 100 still gives the long date while 99 gives the short one.
    for (const auto& [width, want] : {std::pair{400, full}, {160, full}, {159, longDate}, {100, longDate},
                                      {99, shortDate}, {40, shortDate}})
        EXPECT_EQ(QBZTDateCell::textForWidth(seconds, width), want) << width;
    EXPECT_GT(full.size(), longDate.size());   // the time is added
    // Zero seconds means there is no date, so the cell stays empty whatever its width.
    EXPECT_EQ(QBZTDateCell::textForWidth(0, 200), "");
    EXPECT_EQ(QBZTResultImageAndTextCell::iconOpacity(true), 0.5);
    EXPECT_EQ(QBZTResultImageAndTextCell::iconOpacity(false), 1.0);
}

// ---- Background plan -------------------------------------------------------------------------------

ResultBackgroundInput stripedInput(const QList<qint32>& groups, QRectF clip)
{
    ResultBackgroundInput in;
    in.clip = clip;
    in.visible = QRectF(0, 0, 300, 1000);
    // Ten pixels per row keep the numbers easy to follow: row n starts at y = 10n.
    in.rowPitch = 10;
    in.itemCount = groups.size();
    // Starts at 2 with a previous group of 0, so the first group with another number flips it and
    // gets stripe 1.
    short stripe = 2;
    qint32 previous = 0;
    for (qint32 g : groups) {
        if (g != previous) {
            // 3 - stripe swaps 1 and 2. It happens only where the group changes, so the groups 3,
            // 3, 5 give the stripes 1, 1, 2.
            stripe = short(3 - stripe);
            previous = g;
        }
        in.stripes << stripe;
    }
    // The list is captured by value because the input is used after this function has returned,
    // when the caller's temporary list may be gone.
    in.groupOfRow = [groups](qsizetype row) { return groups.at(row); };
    return in;
}

// Returns where the lines lie and checks on the way that each is one pixel high.
QList<double> lineTops(const ResultBackgroundPlan& plan)
{
    QList<double> tops;
    for (const QRectF& r : plan.lines) {
        EXPECT_EQ(r.height(), 1.0);
        tops << r.y();
    }
    return tops;
}

TEST(ResultStripesTest, GroupsAlternateAndLinesStartEachGroup)
{
    // Groups 3,3,5,5,5,8: stripes 1,1,2,2,2,1.
    const ResultBackgroundPlan plan = PlanResultBackground(stripedInput({3, 3, 5, 5, 5, 8}, QRectF(0, 0, 300, 100)));
    // The clip is 100 high, which makes ten strips of 10 although there are six items. The four
    // below the last row are filled as well, in the base colour, and so appear as false in the
    // list below.
    ASSERT_EQ(plan.fills.size(), 10);
    QList<bool> group;
    for (const auto& f : plan.fills)
        group << f.group;
    EXPECT_EQ(group, QList<bool>({true, true, false, false, false, true, false, false, false, false}));
    // Top of the first row, of each new group, and below the last group
    // (painted in the group colour).
    EXPECT_EQ(lineTops(plan), QList<double>({0, 20, 50, 60}));

    // The last group in the base colour: no closing line.
    EXPECT_EQ(lineTops(PlanResultBackground(stripedInput({3, 3, 5}, QRectF(0, 0, 300, 60)))),
              QList<double>({0, 20}));
    // A rectangle starting inside a row: that row's top is not painted.
    EXPECT_EQ(lineTops(PlanResultBackground(stripedInput({3, 3, 5, 5, 5, 8}, QRectF(0, 25, 300, 40)))),
              QList<double>({50, 60}));
    // No stripe data: nothing.
    ResultBackgroundInput none = stripedInput({3, 5}, QRectF(0, 0, 300, 40));
    none.stripes.clear();
    EXPECT_TRUE(PlanResultBackground(none).fills.isEmpty());
    // Data that change under the painting end it.
    ResultBackgroundInput changing = stripedInput({3, 5}, QRectF(0, 0, 300, 40));
    int asked = 0;
    // Answers true once and false from the second call on. One strip is planned before the plan
    // gives up, which is why exactly one fill is expected.
    changing.stillValid = [&asked] { return ++asked < 2; };
    const ResultBackgroundPlan stopped = PlanResultBackground(changing);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.fills.size(), 1);
}

TEST(ResultStripesTest, ColoursOfActiveAndInactiveWindows)
{
    const ResultStripeColours active = ResultStripeColoursFor(true);
    // The tolerance leaves room for rounding to 8-bit channels, which moves a value by at most
    // about 0.002.
    EXPECT_NEAR(active.line.redF(), 0.7345, 0.003);
    EXPECT_NEAR(active.line.blueF(), 0.8125, 0.003);
    EXPECT_NEAR(active.group.greenF(), 0.88, 0.003);
    EXPECT_NEAR(active.base.blueF(), 0.96, 0.003);
    const ResultStripeColours inactive = ResultStripeColoursFor(false);
    for (const auto& [c, grey] : {std::pair{inactive.line, 0.78}, {inactive.group, 0.86}, {inactive.base, 0.96}}) {
        EXPECT_NEAR(c.redF(), grey, 0.003);
        // The tolerance above could hide a slight tint, so the channels are also compared exactly:
        // an inactive window's stripes are pure grey.
        EXPECT_EQ(c.red(), c.green());
        EXPECT_EQ(c.green(), c.blue());
    }
}

// ---- Drag payload ------------------------------------------------------------------------------------

TEST(ResultDragTest, SerialsForEveryItemAndUrlsOnlyForFiles)
{
    TempTree tree;
    const FoundItemPtr a = itemFor(tree.file("a.txt", "a"), 11);
    const FoundItemPtr b = itemFor(tree.file("b.txt", "b"), 12);
    const FoundItemPtr song = itemFor(tree.file("synced.m4a", "s"), 13);
    SongInfo synced;
    synced.isSyncSong = true;
    song->setSongVariables(synced);
    // A precondition of the test: were the song not marked as synced, the missing URL below would
    // prove nothing.
    ASSERT_TRUE(song->isSyncSong());

    qsizetype written = 0;
    // 42 plays the part of the window's id. The song stands in the middle so that the serials 11,
    // 13, 12 show the dragged order being kept, not a sorted one.
    const auto data = FoundItemsMimeData({a, song, b}, 42, &written);
    // Three items are counted though only two URLs are written; the count belongs to the private
    // type, which carries the song as well.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(tree.at("a.txt")), QUrl::fromLocalFile(tree.at("b.txt"))}));
    EXPECT_EQ(AcceptedFoundItemsDrop(data.get(), 42), QList<quint32>({11, 13, 12}));
    // Another window, a forged process, a damaged payload: refused.
    EXPECT_FALSE(AcceptedFoundItemsDrop(data.get(), 43));
    // Only the process id differs. The window number matches, so the refusal has to come from the
    // process check.
    FoundItemsDragPayload forged{QCoreApplication::applicationPid() + 1, 42, {11}};
    QMimeData other;
    other.setData(kFoundItemsPboardType, EncodeFoundItemsPayload(forged));
    EXPECT_FALSE(AcceptedFoundItemsDrop(&other, 42));
    QByteArray cut = data->data(kFoundItemsPboardType);
    // Takes five bytes off the end, so the last serial is incomplete and reading runs out of data.
    cut.chop(5);
    other.setData(kFoundItemsPboardType, cut);
    EXPECT_FALSE(AcceptedFoundItemsDrop(&other, 42));
    QByteArray huge;
    QDataStream s(&huge, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // A header written by hand that announces 0x7FFFFFFF serials and is followed by none. The
    // decoder must refuse it because the bytes are missing; believing the count could mean
    // reserving gigabytes.
    s << quint32(0x46524449) << qint64(QCoreApplication::applicationPid()) << qint32(42) << quint32(0x7FFFFFFF);
    EXPECT_FALSE(DecodeFoundItemsPayload(huge));

    // Only synced songs: no file URLs, the private type still written.
    const auto onlySong = FoundItemsMimeData({song}, 42, &written);
    EXPECT_FALSE(onlySong->hasUrls());
    EXPECT_EQ(written, 1);
}

// ---- The list in its window ------------------------------------------------------------------------------

class ResultListTest : public ::testing::Test {
protected:
    // A window showing a real duplicates search of the sample tree.
    std::unique_ptr<QBZTResultWindow> openWindow(bool sameSearch = true)
    {
        // The files must be there before the next statement, because SearchRun is given this
        // folder to search.
        const QString loc = makeDuplicatesTree(tree);
        search = std::make_unique<SearchRun>(QStringList{loc},
                                             sameSearch ? sameContentCriteria() : uniqueNameCriteria());
        auto w = std::make_unique<QBZTResultWindow>();
        w->resultViews()->switchViewAction(1); // these tests drive the list
        // Attached before any result arrives, so it watches the model being filled as well. In
        // Fatal mode, a breach of the item model rules ends the test program at once.
        tester = std::make_unique<QAbstractItemModelTester>(w->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The recorder is in place before the result is shown, so no request made by the list can
        // slip past it.
        w->panel().resultList()->setActions(&actions);
        QVariantMap result = search->result();
        result.insert(kDoNotBringToFront, true);
        w->panel().showResult(result);
        // Rows may appear while the job still runs, so both conditions are awaited. EXPECT is used
        // because gtest's ASSERT macros return without a value, which a function returning a
        // window cannot do.
        EXPECT_TRUE(waitUntil([&] {
            return w->model()->rowCount() > 0 && w->panel().resultList()->jobDidTerminate();
        }, 20000));
        return w;
    }
    // Each test ends with this. The two settings come first because close() acts on the state it
    // finds.
    void close(QBZTResultWindow& w)
    {
        w.panel().setShowWindowTerminated(true);
        prefs.prefs().setObject(false, "Ask Close Window");
        w.close();
    }

    // The window belongs to the test body and is destroyed before these members. The list's
    // pointer to actions therefore stays valid for as long as the list lives.
    PublishedPreferences prefs;
    TempTree tree;
    std::unique_ptr<SearchRun> search;
    std::unique_ptr<QAbstractItemModelTester> tester;
    RecordingActions actions;
};

TEST_F(ResultListTest, StoredSessionIsInstalledAndMovesAndWidthsAreWrittenBack)
{
    QVariantMap sessions = prefs.prefs().objectForKey("List View Sessions").toMap();
    // The whole map is read, one entry replaced and the map written back, so the sessions under
    // other keys survive. It must happen before openWindow, which installs the columns.
    sessions.insert("1000", QVariantList{column("DuplicateGroup", 0, 40), column("Check", 1, 20),
                                         column("SystemLabel", 2, 20), column("FerrowLabel", 3, 20),
                                         column("Name", 4, 180), column("Size", 5, 90), column("Path", 6, 150)});
    prefs.prefs().setObject(sessions, "List View Sessions");
    auto w = openWindow();
    QBZTResultList* list = w->panel().resultList();
    QBZTFoundListOutlineView* view = w->listView();
    EXPECT_EQ(w->model()->columnIdentifiers(),
              QStringList({"DuplicateGroup", "Check", "SystemLabel", "FerrowLabel", "Name", "Size", "Path"}));
    // Sections are numbered as in the session, so 4 is "Name" and 5 is "Size". The last one,
    // "Path", is stretched to fill the view, so its stored 150 is not compared.
    EXPECT_EQ(view->header()->sectionSize(4), 180);
    EXPECT_EQ(view->header()->sectionSize(5), 90);
    EXPECT_TRUE(view->header()->stretchLastSection());
    // A duplicate search sorts by group; the header shows it.
    EXPECT_EQ(view->sortDescriptors().first().key, "DuplicateGroup");
    EXPECT_EQ(view->header()->sortIndicatorSection(), 0);

    // Reads the preferences anew at each call, so the checks see what was really written and not
    // an earlier copy.
    const auto stored = [&] {
        return prefs.prefs().objectForKey("List View Sessions").toMap().value("1000").toList();
    };
    // A move while a job runs is not stored; a resize is.
    list->setJobDidTerminated(false);
    // moveSection takes visual positions: "Size" goes from place 5 to place 1 on screen. The
    // stored session must still have it at 5.
    view->header()->moveSection(5, 1);
    EXPECT_EQ(stored().at(5).toMap().value("identifier").toString(), "Size");
    // resizeSection takes the logical number, so 4 is still "Name" although the move above has
    // shifted it on screen.
    view->header()->resizeSection(4, 222);
    EXPECT_EQ(stored().at(4).toMap().value("width").toDouble(), 222.0);
    list->setJobDidTerminated(true);
    // Once idle, a move is stored with the view's positions.
    view->header()->moveSection(view->header()->visualIndex(6), 2);
    QStringList order;
    for (const QVariant& v : stored())
        order << v.toMap().value("identifier").toString();
    // "Size" stands at 1 here although its own move was not stored at the time. The later move of
    // "Path" writes the order of the entire view and so catches up on the earlier one.
    EXPECT_EQ(order, QStringList({"DuplicateGroup", "Size", "Path", "Check", "SystemLabel", "FerrowLabel", "Name"}));
    close(*w);
}

TEST_F(ResultListTest, StatusLineReadsTheGroupAndTheSelection)
{
    auto w = openWindow();
    QBZTResultList* list = w->panel().resultList();
    EXPECT_EQ(list->statusLine(), tr_("Items_in_list").replace("%@", "7"));
    EXPECT_EQ(w->itemsInfoField()->toolTip(), list->statusLine());
    // Made before the selection changes, and limited to this window's id so that another window's
    // notification is not counted.
    Heard selection("selectionDidChange", w->panel().windowIdString());
    w->listView()->selectRows({0});
    ASSERT_TRUE(waitUntil([&] { return selection.count >= 1; }));
    // The notification names the view by its registry id, not by a pointer.
    EXPECT_EQ(selection.last.userInfo.value("list").toInt(), ObjectRegistry::idOf(w->listView()));
    const FoundItemPtr first = w->model()->itemAtRow(0);
    EXPECT_EQ(list->currSelectedGroup(), first->groupCount());
    // The group part and the selection part are joined by " - ", so a single selected item of a
    // group gives exactly two pieces.
    const QStringList parts = list->statusLine().split(" - ");
    ASSERT_EQ(parts.size(), 2);
    qsizetype inGroup = 0;
    for (const FoundItemPtr& i : w->model()->rows())
        inGroup += i->groupCount() == first->groupCount();
    // The expected number is counted from the rows themselves, so the check does not depend on
    // which group was sorted to the top.
    EXPECT_TRUE(parts.at(0).contains(QString::number(inGroup)));
    EXPECT_TRUE(parts.at(1).endsWith("of 7 items"));
    EXPECT_EQ(list->pathBarPath(), first->storedRef().path);
    EXPECT_EQ(list->path(), first->storedRef().path);
    EXPECT_EQ(list->visibleItemWithPath(first->storedRef().path), first);
    EXPECT_FALSE(list->visibleItemWithPath("/no/such/item"));
    // The drawer's zoom rectangle: the columns left of "Name", then its width.
    QBZTFoundListOutlineView* view = w->listView();
    double left = 0;
    // Columns can be moved, so the widths are summed in visual order and each position is turned
    // into its logical section. Adding up logical sections would go wrong once "Name" had been
    // dragged elsewhere.
    for (int v = 0; v < view->header()->visualIndex(w->model()->columnOf("Name")); ++v)
        left += view->header()->sectionSize(view->header()->logicalIndex(v));
    EXPECT_EQ(list->rectOfNameColumn(), QRectF(left, 0, view->columnWidth("Name"), 0));
    // Two selected: no group part.
    w->listView()->selectRows({1});
    // selectRows adds to the selection: row 0 from above is still selected beside row 1, which
    // makes two.
    EXPECT_FALSE(list->statusLine().contains(" - "));
    close(*w);
}

TEST_F(ResultListTest, AUniqueSearchSortsByNameAndShowsNoGroup)
{
    auto w = openWindow(false);
    QBZTResultList* list = w->panel().resultList();
    EXPECT_EQ(w->listView()->sortDescriptors().first().key, "Name");
    EXPECT_FALSE(list->showBullet());
    const int group = w->model()->columnOf("DuplicateGroup");
    // columnOf gives a negative number for a column that is not installed. In that case there are
    // no cells to check.
    if (group >= 0)
        for (int row = 0; row < w->model()->rowCount(); ++row)
            EXPECT_EQ(w->model()->index(row, group).data().toString(), "");
    // Compares each row with the one before it, hence the start at 1. Equal names are allowed, and
    // case is ignored as in the sort.
    for (int row = 1; row < w->model()->rowCount(); ++row)
        EXPECT_LE(w->model()->itemAtRow(row - 1)->name().compare(w->model()->itemAtRow(row)->name(),
                                                                 Qt::CaseInsensitive),
                  0);
    close(*w);
}

TEST_F(ResultListTest, HeaderClickSortsOnAWorkerAndIsPutBackWhenRefused)
{
    auto w = openWindow();
    QBZTResultList* list = w->panel().resultList();
    QBZTFoundListOutlineView* view = w->listView();
    // The window has to be shown so that the header is laid out and the click position below means
    // something.
    w->show();
    const int name = w->model()->columnOf("Name");
    ASSERT_GE(name, 0);
    const auto clickHeader = [&](int section) {
        // Five pixels inside the section's left edge, measured in the viewport so that scrolling
        // is taken into account. The click goes to the viewport because that is the widget which
        // receives a header's mouse events.
        const QPoint at(view->header()->sectionViewportPosition(section) + 5, view->header()->height() / 2);
        QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {}, at);
    };
    // Select one item; after the sort it is selected again.
    view->selectRows({3});
    // The item is remembered and not its row, as the sort may put it anywhere.
    const FoundItemPtr selected = w->model()->itemAtRow(3);
    clickHeader(name);
    // The rows are ordered on a worker, so nothing about them can be checked until this has
    // returned.
    ASSERT_TRUE(list->waitForSort());
    EXPECT_EQ(view->sortDescriptors().first().key, "Name");
    for (int row = 1; row < w->model()->rowCount(); ++row)
        EXPECT_LE(w->model()->itemAtRow(row - 1)->name().compare(w->model()->itemAtRow(row)->name(),
                                                                 Qt::CaseInsensitive),
                  0);
    ASSERT_EQ(list->selectedItems().size(), 1u);
    EXPECT_EQ(list->selectedItems().front(), selected);

    // While the list is being built (a job runs), a click is refused and
    // the header goes back to the previous order at the end of the job.
    const FoundItemList before = w->model()->rows();
    list->setJobDidTerminated(false);
    clickHeader(w->model()->columnOf("Size"));
    // The header is ahead of the rows at this point: it already names "Size" while the items are
    // still in the order by name. That gap is what the restore below closes.
    EXPECT_EQ(view->sortDescriptors().first().key, "Size");
    EXPECT_EQ(w->model()->rows(), before);
    // The job must be marked as ended before the restore; while it runs, the list refuses changes
    // of order.
    list->setJobDidTerminated(true);
    list->restoreHeaderListIfNeeded();
    EXPECT_EQ(view->sortDescriptors().first().key, "Name");
    EXPECT_EQ(view->header()->sortIndicatorSection(), name);
    close(*w);
}

TEST_F(ResultListTest, TickingACheckBoxWhileSortedByCheckResorts)
{
    auto w = openWindow();
    QBZTResultList* list = w->panel().resultList();
    QBZTFoundListOutlineView* view = w->listView();
    list->setListColumnsWithArray({column("Check", 0, 20), column("Name", 1, 200), column("Size", 2, 80)});
    EXPECT_EQ(w->model()->columnIdentifiers(), QStringList({"Check", "Name", "Size"}));
    EXPECT_FALSE(list->flagColumnIsInstalled());
    // Saved before the change, because sortDescriptorsDidChange takes the old descriptors and they
    // are lost once the new ones are set.
    const QBZTSortDescriptors previous = view->sortDescriptors();
    view->setSortDescriptors({ResultColumnSetupFor("Check")->prototype});   // descending
    list->sortDescriptorsDidChange(previous);
    ASSERT_TRUE(list->waitForSort());
    // In descending order the ticked items come first, so the last row is the place to find an
    // unticked one. The assertion below makes sure of it.
    const int last = w->model()->rowCount() - 1;
    const FoundItemPtr item = w->model()->itemAtRow(last);
    ASSERT_FALSE(item->userFlag());
    // Ticks the box through the model, the way a view does. The test starts no sort after this;
    // the list has to notice the change itself.
    EXPECT_TRUE(w->model()->setData(w->model()->index(last, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(list->isLiveSort());
    ASSERT_TRUE(list->waitForSort());
    // The ticked item has travelled from the last row to the first, and it is the same object, not
    // a copy.
    EXPECT_EQ(w->model()->itemAtRow(0), item);
    EXPECT_EQ(w->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    close(*w);
}

TEST_F(ResultListTest, AValueReadFromDiskRefreshesItsOwnCellOnly)
{
    auto w = openWindow();
    w->hide();   // only the cell asked below is read
    QBZTResultList* list = w->panel().resultList();
    list->setListColumnsWithArray({column("Name", 0, 200), column("Kind", 1, 120)});
    QBZTFoundItemsModel* model = w->model();
    ASSERT_GE(model->rowCount(), 4);
    const int kind = model->columnOf("Kind");
    // Created before the value is asked for, so the change signalled when it arrives is recorded.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model->index(2, kind).data().toString(), "");   // asked, not read yet
    // The first question only started the reading and got an empty text. This waits for the value,
    // after which the same question is answered.
    ASSERT_TRUE(model->waitForDiskValues());
    QList<QPair<int, int>> kindRanges;
    for (const QList<QVariant>& args : changed) {
        const QModelIndex from = args.at(0).toModelIndex(), to = args.at(1).toModelIndex();
        if (from.column() == kind)
            kindRanges.append({from.row(), to.row()});
    }
    // Row 2, and any row the model checker read, each alone.
    EXPECT_TRUE(kindRanges.contains(QPair<int, int>(2, 2)));
    // dataChanged carries a first and a last cell. Equal rows mean that one cell was refreshed,
    // where a wider range would repaint neighbours for nothing.
    for (const auto& [from, to] : kindRanges)
        EXPECT_EQ(from, to);
    EXPECT_NE(model->index(2, kind).data().toString(), "");
    close(*w);
}

TEST_F(ResultListTest, DragsAreTrashedOnlyFromTheirOwnWindow)
{
    auto w = openWindow();
    auto other = std::make_unique<QBZTResultWindow>();
    QBZTResultList* list = w->panel().resultList();
    const FoundItemList items{w->model()->itemAtRow(0), w->model()->itemAtRow(1), w->model()->itemAtRow(2)};
    qsizetype written = 0;
    const auto data = list->writeItems(items, &written);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(data->urls().size(), 3);
    // The payload carries serial numbers only, so the list looks its own items up again and must
    // return the same objects in the dragged order.
    EXPECT_EQ(list->acceptedDrop(data.get()), items);
    // The same data offered to the second window are refused, because the window id written into
    // them is not its own.
    EXPECT_TRUE(other->panel().resultList()->acceptedDrop(data.get()).empty());
    list->trashDraggedItems(list->acceptedDrop(data.get()));
    ASSERT_EQ(actions.requests.size(), 1);
    const QVariantMap r = actions.requests.first();
    // The request holds all the receiver needs: the items, the kind of move, the kind of search,
    // and the window as a registry id.
    EXPECT_EQ(r.value("items").value<FoundItemList>(), items);
    EXPECT_TRUE(r.value("isTrash").toBool());
    EXPECT_TRUE(r.value("isSameSearch").toBool());
    EXPECT_EQ(r.value("window").toInt(), ObjectRegistry::idOf(w.get()));

    // The toolbar's Trash item takes the drop of its own window only.
    auto* trash = w->findChild<QWidget*>("toolbarItem7");
    ASSERT_TRUE(trash);
    EXPECT_TRUE(trash->acceptDrops());
    // Sends the two events of a real drop in their usual order, directly and without a mouse. Both
    // must be accepted for the drop to count.
    const auto drop = [&](const QMimeData* mime) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(trash, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(trash, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    const auto foreign = other->panel().resultList()->writeItems({});
    EXPECT_FALSE(drop(foreign.get()));
    // Still the one request from the direct call above, so the refused drop did not trigger
    // anything on the side.
    EXPECT_EQ(actions.requests.size(), 1);
    EXPECT_TRUE(drop(data.get()));
    ASSERT_EQ(actions.requests.size(), 2);
    EXPECT_EQ(actions.requests.last().value("items").value<FoundItemList>(), items);
    other->panel().setShowWindowTerminated(true);
    close(*w);
}

TEST_F(ResultListTest, StopDuringFolderSizesTurnsThemOffInEveryWindow)
{
    // Two windows of a search that keeps folders.
    const QString loc = makeDuplicatesTree(tree);
    SearchRun run({loc}, sameContentCriteria());
    // Folders are kept in this result, since the test is about measuring them and the windows
    // would otherwise have none to size.
    QVariantMap result = run.result();
    result.insert(kDoNotBringToFront, true);
    result.insert(kExcludeFolder, false);
    QBZTResultWindow first, second;
    for (QBZTResultWindow* w : {&first, &second}) {
        w->panel().showResult(result);
        ASSERT_TRUE(waitUntil([&] {
            return w->model()->rowCount() > 0 && w->panel().resultList()->jobDidTerminate();
        }, 20000));
        // Runs the search again for the next window. Handing over the same result would let both
        // windows work on the same nodes.
        result = SearchRun({loc}, sameContentCriteria()).result();   // each window its own nodes
        result.insert(kDoNotBringToFront, true);
        result.insert(kExcludeFolder, false);
    }

    prefs.prefs().setObject(true, "Calculate Folder Size");
    first.panel().resultList()->calculateFoldersSize();
    second.panel().resultList()->calculateFoldersSize();
    EXPECT_TRUE(first.panel().resultList()->folderSizeTimerActive());
    // Stopped in the first window only. The second is never told directly, so it has to find out
    // through the shared preference that this call turns off.
    first.panel().resultList()->abortJobAction();   // the Stop button while sizes are measured
    EXPECT_FALSE(prefs.prefs().objectForKey("Calculate Folder Size").toBool());
    for (QBZTResultWindow* w : {&first, &second}) {
        // The timers end on their own time, so each window is given a moment before its status
        // text is read.
        EXPECT_TRUE(waitUntil([&] { return !w->panel().resultList()->folderSizeTimerActive(); }));
        EXPECT_EQ(w->panel().statusText(), tr_("Calc_Folder_Removed"));
        EXPECT_TRUE(w->panel().resultList()->jobDidTerminate());
    }
    close(second);
    close(first);
}

TEST_F(ResultListTest, FlagEntriesFollowTheColumnsAndTheSearchFieldIsRemembered)
{
    // The application's Result menu entries: a title, a separator, a title.
    QList<FlagMenuRecord> resultMenu;
    QStringList titles{"Flag/Unflag", "-", "Flag/Unflag"};
    // Each record holds a setter that writes to one entry of titles, with the index captured by
    // value because the loop variable changes. The entry at index 1 is marked as the separator.
    for (int i = 0; i < 3; ++i)
        resultMenu.append({[&titles, i](const QString& t) { titles[i] = t; }, i == 1, false});
    // The provider hands out a reference to a local list. The return type is written out because a
    // plain lambda would return a copy, and the provider has to be removed again before the test
    // ends.
    SetResultMenuFlagRecordsProvider([&resultMenu]() -> QList<FlagMenuRecord>& { return resultMenu; });

    auto w = openWindow();
    QBZTResultList* list = w->panel().resultList();
    // The default duplicates session has no "Flag" column.
    ASSERT_FALSE(list->flagColumnIsInstalled());
    list->setupResultMenu();
    // Only the two titles change; the separator between them must not be given a text.
    EXPECT_EQ(titles, QStringList({tr_("Check/Uncheck"), "-", tr_("Check/Uncheck")}));
    w->prepareContextMenu();
    EXPECT_EQ(w->contextMenu()->actions().first()->text(), tr_("Check/Uncheck"));
    EXPECT_TRUE(w->contextMenu()->actions().at(1)->isSeparator());

    // The space bar asks Quick Look only with "Flag" installed and the list
    // active; a double click on a row opens.
    w->show();
    QBZTFoundListOutlineView* view = w->listView();
    view->setFocus();
    ASSERT_TRUE(waitUntil([&] { return view->isActive(); }));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(actions.calls.contains("quicklook"));
    list->setListColumnsWithArray({column("Flag", 0, 20), column("Name", 1, 200)});
    // The focus is set again after the columns were replaced, so that the key press differs from
    // the earlier one in nothing but the installed column.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(actions.calls.count("quicklook"), 1);
    const QRect row0 = view->visualRect(w->model()->index(0, 1));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row0.center());
    EXPECT_EQ(actions.calls.count("open"), 1);
    // Three pixels above the bottom of the viewport, past the few rows of the sample. A double
    // click there must not open the selected item.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(row0.center().x(), view->viewport()->height() - 3));
    EXPECT_EQ(actions.calls.count("open"), 1);   // below the rows
    // Starts a fresh record, because the comparison of calls further down expects exactly the two
    // entries made there.
    actions.calls.clear();
    // The double clicks left a selection behind. It has to go before the entries are checked with
    // nothing selected.
    view->deselectAll();
    list->setupResultMenu();
    EXPECT_EQ(titles, QStringList({tr_("Flag/Unflag"), "-", tr_("Flag/Unflag")}));
    w->prepareContextMenu();
    EXPECT_EQ(w->contextMenu()->actions().first()->text(), tr_("Flag/Unflag"));

    // Enabling: nothing without a selection; reveal for one item only.
    EXPECT_FALSE(list->validateMenuItem(QBZTResultList::MenuKind::Context, 1));
    w->listView()->selectRows({0});
    EXPECT_TRUE(list->validateMenuItem(QBZTResultList::MenuKind::Context, 1));
    EXPECT_TRUE(list->validateMenuItem(QBZTResultList::MenuKind::Context, 4));    // a file
    EXPECT_FALSE(list->validateMenuItem(QBZTResultList::MenuKind::Context, 8));   // not a folder
    EXPECT_TRUE(list->validateMenuItem(QBZTResultList::MenuKind::Context, 9));
    w->listView()->selectRows({1});
    // Row 1 joins row 0, so two items are selected now and the entry for a single item is refused.
    // The titles and calls below count on these two.
    EXPECT_FALSE(list->validateMenuItem(QBZTResultList::MenuKind::Context, 2));
    EXPECT_TRUE(list->validateMenuItem(QBZTResultList::MenuKind::Result, 9));
    EXPECT_FALSE(list->validateMenuItem(QBZTResultList::MenuKind::Result, 5, false));
    list->contextualMenuAction(6);
    list->contextualMenuAction(7);
    // Entry 6 asks for the trash and entry 7 for a move, both for the two selected items; the
    // final 1 is the last argument passed with the trash request.
    EXPECT_EQ(actions.calls, QStringList({"trash selection 2 1", "move selection 2"}));

    // Quick Look entry titles.
    SetIsQuickLookAvailable(true);
    SetQuickLookIsActive(true);
    EXPECT_EQ(list->updateFileMenuItems(true).quickLookTitle, tr_("Close Quick Look"));
    // Whether Quick Look is open is global state, not the list's. When it is closed, the title
    // depends on the selection: with two items it names the number, with none it is the plain
    // title.
    SetQuickLookIsActive(false);
    EXPECT_EQ(list->updateFileMenuItems(true).quickLookTitle,
              tr_("Quick Look %@ items").replace("%@", "2"));
    w->listView()->deselectAll();
    EXPECT_EQ(list->updateFileMenuItems(true).quickLookTitle, tr_("Quick Look"));
    SetIsQuickLookAvailable(false);
    EXPECT_FALSE(list->updateFileMenuItems(true).quickLookShown);

    // The columns chooser is asked for in the key window only.
    QSignalSpy chooser(list, &QBZTResultList::columnsPanelRequested);
    w->panel().windowDidResignKey();
    NotificationCenter::distributed().post("columnsMenuItemChosen", "org.ferrow.karvelplus", {});
    // Gives a notification still in the queue the chance to arrive. Without it, a count of 0 might
    // only mean that nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(chooser.count(), 0);
    w->panel().windowDidBecomeKey();
    NotificationCenter::distributed().post("columnsMenuItemChosen", "org.ferrow.karvelplus", {});
    // The same notification as before, and a count of exactly 1: the one posted while the window
    // was not key must not be made up for later.
    EXPECT_TRUE(waitUntil([&] { return chooser.count() == 1; }));
    EXPECT_EQ(chooser.first().first().toMap().value("columns").toList(), w->panel().foundItemsController()->currentColumns());
    w->panel().windowDidResignKey();

    // Tag 101: "Create Search Basket" stored, placeholder changed.
    list->toolBarSearchAction(101);
    EXPECT_TRUE(prefs.prefs().objectForKey("Search Found Items Option").toMap().value("Create Search Basket").toBool());
    EXPECT_EQ(w->searchField()->placeholderText(), tr_("Create_Basket"));
    list->toolBarSearchAction(100);
    // Tags 100 and above switch options, while a small tag such as 2 is stored as the choice
    // itself, next to the basket option in the same dictionary.
    list->toolBarSearchAction(2);
    EXPECT_EQ(prefs.prefs().objectForKey("Search Found Items Option").toMap().value("Search Found Items Choice").toInt(),
              2);
    // Choice 2 with a composed text finds names in either form.
    tree.file("loc/d/caf\u00e9.txt", "unique words");
    const qsizetype row = list->toolBarSearchAction(9, "REPORT");
    // Asserted before the row is used as an index, because a search without a match gives no valid
    // row.
    ASSERT_GE(row, 0);
    EXPECT_TRUE(w->model()->itemAtRow(int(row))->name().startsWith("report", Qt::CaseInsensitive));
    // The row found becomes the selection and replaces what was selected before, unlike
    // selectRows.
    EXPECT_EQ(list->selectionCount(), 1);
    // Both the provider and the setters in its records refer to locals of this test. Left in
    // place, the next window to set up its menu would write to memory that is gone.
    SetResultMenuFlagRecordsProvider({});
    close(*w);
}

} // namespace
