// The same/unique coupling, the enabling rules and the restore broadcast,
// across the panes of two search windows.
#include "CriteriaFixtures.h"
#include "TestSupport.h"

#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::testing;
using ferrow::test::waitUntil;

namespace {

// Posts the install notification with the window's id string in the payload, not as the sender.
// Nothing may be read from a pane straight afterwards: the tests run drain() first, then look at
// loadTerminated().
void announce(QObject* window)
{
    NotificationCenter::distributed().post("installSummaryNotification", ids::kApplication,
                                           {{"window", ObjectRegistry::idString(window)}});
}

// Each pass handles the events pending at that moment, so five passes also cover handlers that
// post again. It does not wait for time to go by; where a result may come later the tests use
// waitUntil instead.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A pane with one criterion in the same form and one in the value form.
struct CoupledPane {
    // Declared before the pane on purpose: members are destroyed in reverse order, so the controls
    // outlive the pane, whose dictionaries hold plain pointers to them.
    Controls k;
    TestPane pane;
    PlainControl* sameMatrix;
    PlainControl* valueMatrix;
    // The tag given to each matrix is the index that add() hands out, 0 for Name and 1 for Artist;
    // keep the two in step when adding a criterion.
    CoupledPane(int tag, QObject* window) : pane(tag, "Pane")
    {
        sameMatrix = k.matrix(0, "name", 0);
        valueMatrix = k.matrix(2, "artist", 1);
        pane.add(ControlsDict(1).set("matrix", sameMatrix).set("popup1", k.textOps(1)).set("field1", k.field("a")),
                 k.check(1, "Name", 0), k.make(Kind::Disclosure, 0), nullptr, {{"name", "Name"}});
        pane.add(ControlsDict(11).set("matrix", valueMatrix).set("popup1", k.textOps(1)).set("field1", k.field("b")),
                 k.check(1, "Artist", 1), k.make(Kind::Disclosure, 1), nullptr, {{"name", "Artist"}});
        // The window is set before observing starts, so the pane waits for the announcement of
        // this window. Without it the pane would bind to whichever window is announced first.
        pane.setWindow(window);
        pane.start();
    }
};

} // namespace

TEST(CriteriaCoupling, UniqueInOneMatrixMovesEveryOtherFormOfTheWindowOnly)
{
    QObject windowA, windowB;
    // a1 and b1 share pane tag 0, so only the window can tell them apart in the checks below.
    CoupledPane a1(0, &windowA), a2(1, &windowA), b1(0, &windowB);
    // The second window's announcement is not taken by the first window's panes.
    announce(&windowB);
    drain();
    EXPECT_FALSE(a1.pane.loadTerminated());
    EXPECT_TRUE(b1.pane.loadTerminated());
    announce(&windowA);
    drain();
    ASSERT_TRUE(a1.pane.loadTerminated());
    ASSERT_TRUE(a2.pane.loadTerminated());

    int posts = 0;
    QObject counter;
    NotificationCenter::distributed().addObserver(&counter, "matrixSameUniqueWasTouched", {},
                                                  [&](const Notification&) { ++posts; });

    // The value cell posts nothing.
    a1.valueMatrix->selectTag(2);
    // selectTag only changes the control; radiosAction is the step that runs the coupling, as a
    // click would.
    a1.pane.radiosAction(a1.valueMatrix);
    // An absence cannot be waited for, so the events are run out before the count is compared with
    // 0.
    drain();
    EXPECT_EQ(posts, 0);

    a1.sameMatrix->selectTag(1);
    a1.pane.radiosAction(a1.sameMatrix);
    ASSERT_TRUE(waitUntil([&] { return a2.sameMatrix->selectedTag() == 1; }));
    // The wait ends as soon as the sibling pane has moved. Draining once more lets through any
    // post that pane might make in answer, so a count of 1 also shows that a receiving pane does
    // not echo.
    drain();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(a2.sameMatrix->selectedTag(), 1);
    EXPECT_EQ(a2.valueMatrix->selectedTag(), 2);  // the value form stays
    EXPECT_EQ(a1.valueMatrix->selectedTag(), 2);
    EXPECT_EQ(b1.sameMatrix->selectedTag(), 0);   // the other window does not react
    // Two radiosAction calls were made and only one of them posted, so this count differs from
    // posts. It comes from a free function and not from a pane.
    EXPECT_EQ(UpdateCount(), 2);
}

TEST(CriteriaCoupling, RestoreReachesOnlyTheWindowsPanes)
{
    QObject windowA, windowB;
    CoupledPane a(0, &windowA), b(0, &windowB);
    announce(&windowA);
    announce(&windowB);
    drain();
    // A bare base view with no criteria of its own: it only needs the window to know which panes
    // to address.
    QBZTCriteriaSuperview container;
    container.setWindow(&windowA);
    container.setControlsValueFromCriteria({{"isName", true}});
    // There is no drain() before this check, so the restore has to reach the pane before
    // setControlsValueFromCriteria returns. TestPane just records the map it is handed.
    EXPECT_EQ(a.pane.restored.value("isName"), QVariant(true));
    // The restore leaves this flag up; the next special refresh takes it down again, as
    // ARestoreSkipsTheNextSpecialRefreshOnce shows.
    EXPECT_TRUE(a.pane.doNotUpdateCriteriaSummary());
    EXPECT_TRUE(b.pane.restored.isEmpty());
}

TEST(CriteriaEnabling, ACheckBoxOffDisablesEverythingButTheLabels)
{
    Controls k;
    QBZTCriteriaSuperview view;
    PlainControl* check = k.check(0);
    PlainControl* matrix = k.matrix(2, "name");
    PlainControl* popup = k.textOps(1);
    PlainControl* field = k.field("x");
    PlainControl* label = k.label("and");
    label->setEditable(false);
    // check2 is off, and field2 depends on it as well as on the criterion's own check box, so
    // ticking the criterion alone does not open field2.
    const ControlsDict name = ControlsDict(1).set("matrix", matrix).set("popup1", popup).set("field1", field)
                                  .set("stringField1", label).set("check2", k.check(0)).set("field2", k.field())
                                  .set("field3", k.field());
    view.updateCriteriaControl(check, name);
    EXPECT_FALSE(matrix->isEnabled());
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_FALSE(field->isEditable());
    EXPECT_FALSE(label->isEditable());

    check->setState(1);
    view.updateCriteriaControl(check, name);
    EXPECT_TRUE(matrix->isEnabled());
    EXPECT_TRUE(popup->isEnabled());
    EXPECT_TRUE(field->isEditable());
    // Enabling selects the field's text once, and the earlier pass with the box off added nothing
    // to the count.
    EXPECT_EQ(field->selectTextCount, 1);
    EXPECT_FALSE(name["field2"]->isEditable());  // differences off

    // While the strategy is out the value form leaves the field alone.
    field->setEditable(false);
    popup->setEnabled(false);
    view.setStrategyIsOut(true);
    // Here the sender is the matrix, on its value cell 2, and not the check box.
    view.enableControls(matrix, name);
    EXPECT_TRUE(popup->isEnabled());
    EXPECT_FALSE(field->isEditable());
    EXPECT_EQ(field->selectTextCount, 1);

    // A pane without check boxes decides by its "extraSender".
    PlainControl* text = k.label("Kind");
    PlainControl* extra = k.check(0);
    PlainControl* kindPopup = k.popup(1, {{1, "is"}});
    ControlsDict kind(21);
    // The deciding box sits in the same dictionary as the controls it governs, so the enabling
    // pass has to leave that key out or it would lock its own switch.
    kind.set("popup1", kindPopup).set("extraSender", extra);
    view.updateCriteriaControl(text, kind);
    EXPECT_FALSE(kindPopup->isEnabled());
    EXPECT_TRUE(extra->isEnabled());  // a marker, not touched
    extra->setState(1);
    view.updateCriteriaControl(text, kind);
    EXPECT_TRUE(kindPopup->isEnabled());
}

TEST(CriteriaEnabling, SizeRowsFollowTheTotalRow)
{
    Controls k;
    QBZTCriteriaSuperview view;
    // check3 is the total row, check4 and check5 are rows that only count while it is off. check4
    // starts ticked and check5 does not, which tells "row available" from "row in use" later on.
    PlainControl* check3 = k.check(1);
    PlainControl* check4 = k.check(1);
    PlainControl* check5 = k.check(0);
    ControlsDict size(7);
    size.set("matrix", k.matrix(2, "size")).set("check1", k.check(0)).set("check2", k.check(0))
        .set("check3", check3).set("check4", check4).set("check5", check5);
    for (int f = 1; f <= 6; ++f)
        size.set(QString("field%1").arg(f), k.field("1"));
    for (int p = 1; p <= 6; ++p)
        size.set(QString("popup%1").arg(p), k.sizeOps(1));
    // With the total row ticked its field2 is open, while check4 is disabled in spite of its tick
    // and takes popup2 with it.
    view.updateCriteriaControl(k.check(1), size);
    EXPECT_FALSE(check4->isEnabled());
    EXPECT_FALSE(size["popup2"]->isEnabled());
    EXPECT_TRUE(size["field2"]->isEditable());
    EXPECT_FALSE(size["check1"]->isEnabled());

    // Releasing the total row makes check4 and check5 available. check4 is still ticked, so popup2
    // and field3 open at once; check5 is not, so popup3 and field5 stay closed. popup1 belongs to
    // the total row and closes with it.
    check3->setState(0);
    view.updateCriteriaControl(k.check(1), size);
    EXPECT_TRUE(check4->isEnabled());
    EXPECT_TRUE(check5->isEnabled());
    EXPECT_TRUE(size["popup2"]->isEnabled());
    EXPECT_TRUE(size["field3"]->isEditable());
    EXPECT_FALSE(size["popup3"]->isEnabled());  // its row is not ticked
    EXPECT_FALSE(size["field5"]->isEditable());
    EXPECT_FALSE(size["popup1"]->isEnabled());
}

TEST(CriteriaEnabling, TheSpecialSearchDisablesTheCheckBoxesAndSkipsTheEmptyFile)
{
    QObject window;
    Controls k;
    TestPane pane(1, "Files");
    PlainControl* nameCheck = k.check(1, "Name", 0);
    PlainControl* emptyCheck = k.check(1, "Empty", 1);
    PlainControl* popup = k.textOps(1);
    pane.add(ControlsDict(1).set("matrix", k.matrix(2, "name")).set("popup1", popup), nameCheck, nullptr, nullptr, {});
    // This criterion has an empty controls dictionary, so its check box is all there is to enable
    // or disable.
    pane.add(ControlsDict(9), emptyCheck, nullptr, nullptr, {});
    pane.setWindow(&window);
    pane.start();
    announce(&window);
    drain();
    ASSERT_TRUE(pane.loadTerminated());
    // The window's id is the sender here, whereas the install notification carries it in the
    // payload.
    NotificationCenter::distributed().post("itemDisableAllWasTouched", ObjectRegistry::idString(&window),
                                           {{"enable", false}});
    ASSERT_TRUE(waitUntil([&] { return !nameCheck->isEnabled(); }));
    EXPECT_FALSE(emptyCheck->isEnabled());
    EXPECT_FALSE(popup->isEnabled());
    NotificationCenter::distributed().post("itemDisableAllWasTouched", ObjectRegistry::idString(&window),
                                           {{"enable", true}});
    // Name kept its tick while it was disabled, so its popup comes back together with the check
    // box.
    ASSERT_TRUE(waitUntil([&] { return nameCheck->isEnabled(); }));
    EXPECT_TRUE(popup->isEnabled());
}

TEST(CriteriaEnabling, ARestoreSkipsTheNextSpecialRefreshOnce)
{
    QObject window;
    Controls k;
    TestPane pane(2, "Misc");
    pane.add(ControlsDict(18).set("popup1", k.popup(1, {{1, "is"}})), k.check(1, "Locked", 0), nullptr, nullptr, {});
    // start() is not called, since this test calls the enabling method directly and needs no
    // announcement.
    pane.setWindow(&window);
    int starts = 0;
    QObject counter;
    NotificationCenter::distributed().addObserver(&counter, "startUpdateSummaryField", ObjectRegistry::idString(&window),
                                                  [&](const Notification&) { ++starts; });
    pane.setDoNotUpdateCriteriaSummary(true);
    // This call uses up the flag: it posts no start and leaves the flag false, so the identical
    // call below does post one.
    pane.enableForSpecialCriteria(EnableCommand{{}, {}, 2, true, pane.allDicts()});
    drain();
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(pane.doNotUpdateCriteriaSummary());
    pane.enableForSpecialCriteria(EnableCommand{{}, {}, 2, true, pane.allDicts()});
    drain();
    EXPECT_EQ(starts, 1);
    // Nor while a criteria-set file is applied.
    SetCriteriaSetBeingApplied(true);
    pane.enableForSpecialCriteria(EnableCommand{{}, {}, 2, true, pane.allDicts()});
    // The flag is lowered before the events run, so the choice to post must be made inside the
    // call and not at delivery. It also has to be lowered because it is set through a free
    // function and would otherwise outlast this test.
    SetCriteriaSetBeingApplied(false);
    drain();
    EXPECT_EQ(starts, 1);
}

TEST(CriteriaCoupling, AnUnboundPaneTakesTheFirstAnnouncedWindow)
{
    QObject window;
    Controls k;
    TestPane pane(0, "Common");
    // No setWindow call comes first, which is what leaves the pane free to adopt a window.
    pane.start();
    announce(&window);
    drain();
    ASSERT_TRUE(pane.loadTerminated());
    EXPECT_EQ(pane.window(), &window);
    EXPECT_EQ(pane.busIdString(), ObjectRegistry::idString(&window));
    // Later announcements change nothing.
    QObject other;
    // The pane has finished loading by now; both its window and its bus id come from the first
    // announcement and stay put.
    announce(&other);
    drain();
    EXPECT_EQ(pane.window(), &window);
}
