// The result window: its controller without a display (titles, toolbar,
// status line, progress, closing) and its widgets fed a real search.
#include "ResultsSupport.h"

#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/QBZTResultPanel.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// Counts the notifications of one name and keeps the last, so a test can wait on the count and
// then read the userInfo. A test creates it before the step that posts, because a posting made
// before the observer exists would not be counted.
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

class ResultPanelTest : public ::testing::Test {
protected:
    // The reset comes first so that the window counters start afresh: the title test expects its
    // first duplicates window to carry no number. The preferences are installed after it, and
    // Quick Look is switched off so that the toolbar test begins without item "10".
    void SetUp() override
    {
        ResetGlobalStateForTests();
        SetGlobalPrefs(&prefs.prefs());
        SetIsQuickLookAvailable(false);
    }
    // Google Test runs this before it destroys the fixture, so the preferences handed over by
    // pointer in SetUp still exist while the globals are reset.
    void TearDown() override { ResetGlobalStateForTests(); }

    PublishedPreferences prefs;
    TempTree tree;
};

// A job whose state the test sets.
struct Job : QBZTWatchedJob {
    // The panel does not get told of the end; it sees this flag the next time updateProgressStatus
    // runs.
    bool done = false;
    // In seconds, on the same scale as the clock given to the panel: a start of 1000 and a clock
    // of 1001 make a job one second old.
    double start = 0;
    bool jobDidTerminate() const override { return done; }
    double startTime() const override { return start; }
};

} // namespace

TEST_F(ResultPanelTest, TitlesCountWindowsOfEachKind)
{
    QBZTResultPanel panel;
    const QString dupes = tr_("Duplicate_search");
    const QString incomplete = tr_("Incomplete");
    // The first flag asks for the duplicates title, the second for the unique one, the third adds
    // the "incomplete" word and the fourth asks for the empty folders title. The first window of a
    // kind has no number; the following ones get 2, 3 and so on, placed before the "incomplete"
    // word.
    EXPECT_EQ(panel.setWindowName(true, false, false, false), dupes);
    EXPECT_EQ(panel.setWindowName(true, false, false, false), dupes + " 2");
    EXPECT_EQ(panel.setWindowName(true, false, true, false), dupes + " 3 " + incomplete);
    // Unique searches have their own counter: this is the first of them, so it has no number
    // although three duplicates windows came before.
    EXPECT_EQ(panel.setWindowName(false, true, true, false), tr_("Unique_search") + " " + incomplete);
    EXPECT_EQ(panel.setWindowName(false, false, false, false), tr_("Custom_search"));
    // The fourth flag wins over the first. The window is titled as empty folders and the
    // duplicates counter stays at 3.
    EXPECT_EQ(panel.setWindowName(true, false, false, true), tr_("Empty Folders After Removed Items"));
    EXPECT_EQ(DupeWindowsCount(), 3);

    // A reopened result keeps its name and moves no counter.
    RecordingView view;
    QBZTResultPanel named;
    named.setView(&view);
    named.showResult({{kWindowName, "Saved on Monday"}, {kIsSameSearch, true}, {kResultCount, 0}});
    EXPECT_EQ(view.title, "Saved on Monday");
    EXPECT_TRUE(view.activated);
    EXPECT_EQ(DupeWindowsCount(), 3);
    // The 1 comes from the single unique title asked for above; the reopened window added nothing.
    EXPECT_EQ(UniqueWindowsCount(), 1);
    named.setShowWindowTerminated(true);

    // Reopened beside the window it came from, or twice: the stored title
    // each time, unchanged (what a second save proposes), and no counter moves.
    RecordingView twinView, thirdView;
    QBZTResultPanel twin, third;
    twin.setView(&twinView);
    third.setView(&thirdView);
    twin.showResult({{kWindowName, "Saved on Monday"}, {kIsSameSearch, true}, {kResultCount, 0}});
    third.showResult({{kWindowName, "Saved on Monday"}, {kIsSameSearch, true}, {kResultCount, 0}});
    EXPECT_EQ(twinView.title, "Saved on Monday");
    EXPECT_EQ(thirdView.title, "Saved on Monday");
    EXPECT_EQ(third.windowTitle(), "Saved on Monday");
    EXPECT_EQ(DupeWindowsCount(), 3);
    twin.setShowWindowTerminated(true);
    third.setShowWindowTerminated(true);

    // "doNotBringToFront": shown, not made key.
    RecordingView behind;
    QBZTResultPanel quiet;
    quiet.setView(&behind);
    quiet.showResult({{kWindowName, "Behind"}, {kDoNotBringToFront, true}});
    EXPECT_TRUE(behind.shown);
    EXPECT_FALSE(behind.activated);
    // This flag would be false for a window brought to the front too, until it becomes key. The
    // view's activated field is what tells the two cases apart.
    EXPECT_FALSE(quiet.windowIsActive());
    quiet.setShowWindowTerminated(true);
}

TEST_F(ResultPanelTest, ToolbarWithAndWithoutQuickLook)
{
    QBZTResultPanel panel;
    const QString sp = QBZTResultPanel::kSpace;
    const QString flex = QBZTResultPanel::kFlexibleSpace;
    EXPECT_EQ(panel.toolbarIdentifiers(), (QStringList{sp, "6", "7", sp, flex, "9", "11"}));
    SetIsQuickLookAvailable(true);
    // Called after the availability changes. Item "10" then takes its place between "9" and "11",
    // and the rest of the order stays as it was.
    panel.setupToolbar();
    EXPECT_EQ(panel.toolbarIdentifiers(), (QStringList{sp, "6", "7", sp, flex, "9", "10", "11"}));

    const auto search = panel.toolbarItem("9");
    // The same limits, 50 and 400, are found again on the real search field in the window test
    // below.
    EXPECT_EQ(search.minSize.width(), 50);
    EXPECT_EQ(search.maxSize.width(), 400);
    const auto move = panel.toolbarItem("6");
    // Asserted, not just expected, because the lines below index into the menu. They compare by
    // position, so the order of the entries is fixed as well as their tags.
    ASSERT_EQ(move.menu.size(), 3);
    EXPECT_EQ(move.menu[0].tag, -1000);
    EXPECT_EQ(move.menu[1].tag, 7);
    EXPECT_EQ(move.menu[1].action, "contextualMenuAction");
    EXPECT_EQ(move.menu[2].tag, 1);
    EXPECT_EQ(panel.toolbarItem("7").menu[1].tag, 6);
    EXPECT_EQ(panel.toolbarItem("11").target, "drawer");

    // Tags are gathered in menu order, which gives the positions used below: position 0 is tag 1,
    // position 1 is tag 2, position 4 is tag 100 and position 5 is tag 101. Two entries are ticked
    // at once, as the menu holds two independent choices.
    QList<int> tags;
    for (const auto& e : panel.toolbarSearchMenu())
        tags << e.tag;
    EXPECT_EQ(tags, (QList<int>{1, 2, 4, 0, 100, 101}));
    EXPECT_TRUE(panel.toolbarSearchMenu()[0].checked);
    EXPECT_TRUE(panel.toolbarSearchMenu()[4].checked);
    EXPECT_EQ(panel.searchPlaceholder(), tr_("Select_Item"));

    // The two choices are stored in one preference map, so the second call must keep what the
    // first wrote. After 101 and then 2 the map holds the basket flag as true and the choice as 2,
    // and the ticks move to positions 1 and 5.
    panel.toolBarSearchMenuAction(101);
    panel.toolBarSearchMenuAction(2);
    const QVariantMap option = prefs.prefs().objectForKey("Search Found Items Option").toMap();
    EXPECT_TRUE(option.value("Create Search Basket").toBool());
    EXPECT_EQ(option.value("Search Found Items Choice").toInt(), 2);
    // The placeholder follows the basket choice: it is the basket text even though tag 2 was
    // chosen last.
    EXPECT_EQ(panel.searchPlaceholder(), tr_("Create_Basket"));
    EXPECT_TRUE(panel.toolbarSearchMenu()[1].checked);
    EXPECT_TRUE(panel.toolbarSearchMenu()[5].checked);
}

TEST_F(ResultPanelTest, StatusMessagesLastTwentySecondsAndSurviveTheEndOfAJob)
{
    RecordingView view;
    QBZTResultPanel panel;
    panel.setView(&view);
    Job job;
    job.start = 1000;
    // The clock stands still one second into the job, below the three seconds from which the
    // sorting text appears, so progress updates have no reason to replace the message.
    panel.setClock([] { return 1001.0; });
    panel.installProgressTimerWithMessage("Working", &job);
    EXPECT_TRUE(view.spinning);
    EXPECT_EQ(panel.progressTimerInterval(), 300);
    // The message replaces the "Working" text while the job is still running, and both timers are
    // now active, each with its own interval in milliseconds.
    panel.installInfoTimer("noItemsFound");
    EXPECT_EQ(view.status, tr_("noItemsFound"));
    EXPECT_EQ(panel.messageTimerInterval(), 20000);
    job.done = true;
    // Called by hand in place of a timer tick, so the test need not wait. The panel sees that the
    // job is done, stops the spinner and its progress timer, and leaves the line to the message
    // timer.
    panel.updateProgressStatus();
    EXPECT_FALSE(view.spinning);
    EXPECT_FALSE(panel.progressTimerActive());
    EXPECT_EQ(view.status, tr_("noItemsFound"));   // the message stays
    // Stands in for the end of the twenty seconds: the message is cleared and its timer stops.
    panel.updateInfoFieldFromTimer();
    EXPECT_EQ(view.status, "");
    EXPECT_FALSE(panel.messageTimerActive());

    // Without a message the end of the job empties the line.
    job.done = false;
    panel.installProgressTimerWithMessage("Working", &job);
    job.done = true;
    panel.updateProgressStatus();
    EXPECT_EQ(view.status, "");
}

TEST_F(ResultPanelTest, LoadingShowsSortingFromThreeSecondsAndTheTimeAfterTen)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    RecordingView view;
    QBZTResultPanel panel;
    panel.setView(&view);
    panel.showResult(search.result());
    // The tree yields seven found items, and that count fills the "%@" of the localized text.
    EXPECT_EQ(view.status, tr_("Organizing_Found_Items").replace("%@", "7"));
    EXPECT_EQ(view.moved, QPoint(24, 24));
    EXPECT_TRUE(view.activated);
    EXPECT_FALSE(panel.windowIsActive());   // active only once the window becomes key
    QBZTResultList* list = panel.resultList();
    // The real job has to be over before its flag is changed by hand below; otherwise its own end
    // could interfere with the simulated one.
    ASSERT_TRUE(waitUntil([&] { return list->jobDidTerminate(); }, 20000));

    // The same list watched again as a long job, on the panel's clock.
    list->setJobDidTerminated(false);
    double now = list->startTime();
    // The variable is captured by reference, so each addition to it moves the panel's clock. The
    // job's age goes 2, 4 and then 12 seconds.
    panel.setClock([&now] { return now; });
    panel.installProgressTimerWithMessage(QString(), list);
    // A marker text: if an update writes anything to the line, the marker is gone. At 2 seconds it
    // must still be there.
    view.status = "unchanged";
    now += 2;
    panel.updateProgressStatus();
    EXPECT_EQ(view.status, "unchanged");
    now += 2;
    panel.updateProgressStatus();
    EXPECT_EQ(view.status, tr_("Sorting"));
    now += 8;
    panel.updateProgressStatus();
    // The age is written as minutes and seconds, so 2 + 2 + 8 seconds appear as "00:12".
    EXPECT_EQ(view.status, tr_("Sorting_Gathering").replace("%@", "00:12"));
    list->setJobDidTerminated(true);
    panel.updateProgressStatus();
    EXPECT_EQ(view.status, "");
    EXPECT_FALSE(view.spinning);
    panel.setShowWindowTerminated(true);
}

TEST_F(ResultPanelTest, ClosingWaitsForJobsAndAnnouncesItself)
{
    RecordingPresenter presenter;
    RecordingView view;
    RecordingBasketColumn column;
    QBZTResultPanel panel;
    panel.setView(&view);
    panel.setBasketCntrl(&column, &column);
    // Panel and column are linked in both directions before a basket job is started.
    column.panel = &panel;

    // Before the result is shown: refused.
    EXPECT_FALSE(panel.windowShouldClose());
    EXPECT_EQ(view.beeps, 1);
    EXPECT_EQ(view.status, tr_("Job_In_Progress"));
    EXPECT_EQ(panel.messageTimerInterval(), 20000);

    // A basket job running: refused.
    panel.setShowWindowTerminated(true);
    column.jobDidStartForBaketAtIndex(0);
    EXPECT_FALSE(panel.windowShouldClose());
    EXPECT_EQ(view.beeps, 2);
    column.jobDidEndForBaketAtIndex(0);

    // Idle: the question is asked; "no" keeps the window.
    presenter.answer = kAlertAlternateReturn;
    EXPECT_FALSE(panel.windowShouldClose());
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests[0].preferenceName, "Ask Close Window");
    // With "Ask Close Window" NO nothing is asked.
    prefs.prefs().setObject(false, "Ask Close Window");
    EXPECT_TRUE(panel.windowShouldClose());
    EXPECT_EQ(presenter.requests.size(), 1);

    // Listens for this panel's id alone. windowShouldClose merely answers whether closing is
    // allowed; the announcement comes from windowWillClose, called next.
    Heard closed("resultWindowCommunications", panel.idString());
    panel.windowWillClose();
    ASSERT_TRUE(waitUntil([&] { return closed.count == 1; }));
    EXPECT_TRUE(closed.last.userInfo.value("didClose").toBool());
    EXPECT_EQ(closed.last.userInfo.value("object").toString(), panel.idString());
    // The number is the registry id of the view's window, while "object" is the panel's id string.
    EXPECT_EQ(closed.last.userInfo.value("windowNumber").toLongLong(), ObjectRegistry::idOf(&view.window));
}

TEST_F(ResultPanelTest, AResultWithoutListOpensAnEmptyWindow)
{
    RecordingView view;
    RecordingBasketColumn column;
    QBZTResultPanel panel;
    panel.setView(&view);
    panel.setBasketCntrl(&column, &column);
    // Registered before showResult, since with nothing to load the end may come at once.
    Heard loaded("loadFoundItemsDidTerminate", panel.idString());
    panel.showResult({{kIsSameSearch, true}, {kResultCount, 0}});
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    ASSERT_TRUE(waitUntil([&] { return column.countOf("setItemsCount:0") == 1; }));
    EXPECT_EQ(column.basket(0).count, 0);
    EXPECT_EQ(panel.foundItemsController()->numberOfItems(), 0);
    // Here "object" is the registry number of the found items controller and "wObject" that of the
    // panel, unlike the closing notification, where "object" is an id string.
    EXPECT_EQ(loaded.last.userInfo.value("object").toLongLong(), ObjectRegistry::idOf(panel.foundItemsController()));
    EXPECT_EQ(loaded.last.userInfo.value("wObject").toLongLong(), ObjectRegistry::idOf(&panel));
    panel.setShowWindowTerminated(true);
}

TEST_F(ResultPanelTest, TheWindowShowsTheFoundItemsOfARealSearch)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    QVariantMap result = search.result();
    result.insert(kDoNotBringToFront, true);

    QBZTResultWindow window;
    // Attached before the result is shown, so it watches the model being filled. In Fatal mode an
    // inconsistent row or index signal ends the test program at once. Declared after the window,
    // it is destroyed before the model it watches.
    QAbstractItemModelTester tester(window.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Heard loaded("loadFoundItemsDidTerminate", window.panel().idString());
    window.panel().showResult(result);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window.windowTitle(), tr_("Duplicate_search"));
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1 && window.model()->rowCount() == 7; }, 20000));

    // The columns of the duplicates session; rows striped by group.
    const QStringList ids = window.model()->columnIdentifiers();
    EXPECT_EQ(ids.first(), "DuplicateGroup");
    const int name = int(ids.indexOf("Name"));
    ASSERT_GE(name, 0);
    EXPECT_TRUE(window.listView()->uniformRowHeights());
    ASSERT_TRUE(waitUntil([&] { return window.listView()->stripes().size() == 7; }));
    // Stripes alternate between 1 and 2 whenever the group number changes, through 3 - stripe.
    // Starting from 2, the first group gets 1, the next 2, the third 1; groups numbered 1, 1, 1,
    // 2, 2, 3, 3 would give 1, 1, 1, 2, 2, 1, 1. The start value 0 for the group makes the first
    // row count as a change.
    int previousGroup = 0, stripe = 2;
    for (int row = 0; row < 7; ++row) {
        const int group = window.model()->itemAtRow(row)->groupCount();
        if (group != previousGroup) {
            stripe = 3 - stripe;
            previousGroup = group;
        }
        EXPECT_EQ(window.listView()->stripes().at(row), stripe);
    }

    // The search field selects the first match.
    QLineEdit* field = window.searchField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->minimumWidth(), 50);
    EXPECT_EQ(field->maximumWidth(), 400);
    // Setting the text and emitting the signal by hand take the place of typing and pressing
    // Return.
    field->setText("copy");
    emit field->returnPressed();
    const QModelIndex current = window.listView()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_TRUE(window.model()->itemAtRow(current.row())->name().contains("copy"));

    // Closing: refused until the shell says the result is shown; then it
    // closes without a question when told not to ask.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    window.panel().setShowWindowTerminated(true);
    prefs.prefs().setObject(false, "Ask Close Window");
    Heard closed("resultWindowCommunications", window.panel().idString());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(waitUntil([&] { return closed.count == 1; }));
    // With a real window the announced number is the id of the window itself.
    EXPECT_EQ(closed.last.userInfo.value("windowNumber").toLongLong(), ObjectRegistry::idOf(&window));
}
