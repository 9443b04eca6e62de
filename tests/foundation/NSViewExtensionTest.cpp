/*
 * Tests a pane that folds boxes open and shut with an animation, along with the helpers that stack
 * views, build table items, paint the title strip and choose file types. The folding tests send
 * mouse events to a disclosure button; its action reaches showHideBox, which starts an animation
 * that the test waits out, pauses or finishes before it compares geometry. Expected frames are
 * worked out by hand from the coordinates set in Pane and in the fixture, so a change there has to
 * be carried into the numbers below. The types chooser test swaps shared services for fixed
 * answers and puts the old ones back at its end.
 */
#include "foundation/ui/KindTableView.h"
#include "foundation/ui/NSView_extension.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/WindowDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

using namespace ferrow;

namespace {

// Builds the event by hand and delivers it with sendEvent, which is synchronous: whatever the
// widget does in answer has happened when this returns.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    // The buttons are those still held after the event, so a release reports none, while a move
    // counts as a drag with the left one down.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // This is the button that caused the event; a move is caused by none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A click that presses and releases in the middle of the widget.
void click(QWidget* w)
{
    // Both events use the same point inside the widget, so the release counts as a click and not
    // as a drag off the control.
    const QPoint c = w->rect().center();
    sendMouse(w, QEvent::MouseButtonPress, c);
    sendMouse(w, QEvent::MouseButtonRelease, c);
}

// A criteria pane with two boxes; the first one open, the second closed.
class Pane : public NSView_extension {
public:
    // Lays out two rows of button, title and box. The first box spans y 25 to 75 and the second
    // row starts at 80, so the second row has to move when the first box folds.
    explicit Pane(QWidget* parent) : NSView_extension(parent)
    {
        setGeometry(0, 10, 300, 160);
        tri1 = new QBDisclosureButton(this);
        tri1->setTag(1);
        tri1->setGeometry(4, 5, 13, 13);
        check1 = new QLabel("Same name", this);
        check1->setGeometry(20, 5, 200, 16);
        box1 = new QWidget(this);
        box1->setGeometry(20, 25, 260, 50);
        inner = new QLabel("inside", box1);
        inner->setGeometry(5, 5, 100, 16);
        tri1->setState(1);

        tri2 = new QBDisclosureButton(this);
        tri2->setTag(2);
        tri2->setGeometry(4, 80, 13, 13);
        check2 = new QLabel("Ignore extension", this);
        check2->setGeometry(20, 80, 200, 16);
        box2 = new QWidget(this);
        box2->setGeometry(20, 100, 260, 40);
        box2->hide();

        // The key in the table equals the tag of the row's button, 1 here and 2 below; keep the
        // two in step.
        BoxEntry e1;
        e1.triangle = tri1;
        e1.check = check1;
        e1.box = box1;
        // The gap between title and box: the title starts at 5 and is 16 high, so the box belongs
        // at 5 + 16 + 4 = 25, where it was placed above.
        e1.deltaOriginY = 4;
        table.insert(1, e1);
        BoxEntry e2;
        e2.triangle = tri2;
        e2.check = check2;
        e2.box = box2;
        table.insert(2, e2);
        // Connected after the table is filled, so an action finds both entries. The lambda reads
        // the threshold at each click, not once here.
        for (auto* t : {tri1, tri2})
            QObject::connect(t, &QBDisclosureButton::action, this,
                             [this](QBDisclosureButton* s) { showHideBox(s, table, threshold); });
    }

    // Counts refused requests, since the beep itself can't be observed.
    int beeps = 0;
    // Stands in for the real keyboard, so a test can hold Shift without sending key events.
    bool shift = false;
    float threshold = 20;
    BoxTable table;
    QBDisclosureButton *tri1, *tri2;
    QLabel *check1, *check2, *inner;
    QWidget *box1, *box2;

protected:
    void beep() override { ++beeps; }
    Qt::KeyboardModifiers currentKeyboardModifiers() const override
    {
        return shift ? Qt::ShiftModifier : Qt::NoModifier;
    }
};

// Puts the pane in a container among three siblings, each a different case for the move: one
// visible below, one hidden below, and one beside the pane at the same y. The pane ends at 10 +
// 160 = 170, above the first two.
class BoxAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        container = std::make_unique<QWidget>();
        container->resize(400, 400);
        // The container is the parent and deletes these widgets; the raw pointers in the fixture
        // only borrow them.
        pane = new Pane(container.get());
        below = new QWidget(container.get());
        below->setGeometry(0, 200, 300, 30);
        hiddenBelow = new QWidget(container.get());
        hiddenBelow->setGeometry(0, 250, 300, 30);
        hiddenBelow->hide();
        sameY = new QWidget(container.get());
        sameY->setGeometry(310, 10, 50, 30);
        // Needed for the isVisible checks, as a child is visible only when its parents are shown.
        // The siblings and boxes hidden explicitly stay hidden.
        container->show();
    }

    // Returns false if the animation is still running when the wait gives up, so callers assert on
    // it before they look at final frames.
    bool waitEnd() { return test::waitUntil([&] { return !pane->viewIsAnimating(); }, 10000); }

    std::unique_ptr<QWidget> container;
    Pane* pane = nullptr;
    QWidget* below = nullptr;
    QWidget* hiddenBelow = nullptr;
    QWidget* sameY = nullptr;
};

} // namespace

TEST_F(BoxAnimation, ClosingAndOpeningMoveThePaneAndWhatLiesBelow)
{
    QObject observer;
    QStringList ended;
    NotificationCenter::local().addObserver(&observer, "animationDidEnd", {},
                                            [&](const Notification& n) { ended << n.object; });
    // Folding the first box takes its height of 50 and 2 points more. The pane, its container and
    // what lies below must all use this same 52.
    const int d = 50 + 2;
    click(pane->tri1);
    EXPECT_EQ(pane->tri1->state(), 0);
    // The click only starts the animation; geometry is checked after waitEnd, when the last step
    // has been applied.
    ASSERT_TRUE(pane->viewIsAnimating());
    ASSERT_NE(pane->currentAnimation(), nullptr);
    EXPECT_EQ(pane->currentAnimation()->duration(), ViewAnimation::kDefaultDuration);
    ASSERT_TRUE(waitEnd());

    EXPECT_TRUE(pane->box1->isHidden());
    // Full height again, right under its title control plus the gap.
    EXPECT_EQ(pane->box1->geometry(), QRect(20, 5 + 16 + 4, 260, 50));
    EXPECT_EQ(pane->inner->geometry(), QRect(5, 5, 100, 16));
    EXPECT_EQ(pane->height(), 160 - d);
    EXPECT_EQ(container->height(), 400 - d);
    EXPECT_EQ(below->y(), 200 - d);
    EXPECT_EQ(hiddenBelow->y(), 250);   // hidden views stay
    EXPECT_EQ(sameY->y(), 10);          // level with the pane: stays
    EXPECT_EQ(pane->tri2->y(), 80 - d); // the boxes below follow
    EXPECT_EQ(pane->check2->y(), 80 - d);
    EXPECT_EQ(pane->box2->y(), 100 - d);
    EXPECT_EQ(pane->check1->y(), 5);    // above: stays
    EXPECT_EQ(ended, QStringList({ObjectRegistry::idString(pane->box1)}));
    // The resizing masks are back as they were.
    for (QWidget* w : {pane->box1, static_cast<QWidget*>(pane->inner), static_cast<QWidget*>(pane->tri2),
                       pane->box2})
        EXPECT_EQ(resizingMaskOf(w), 0u);

    // Opening undoes the same 52 points: the pane goes from 108 back to 160 and the view below
    // from 148 back to 200. A rounding error in either direction would show here.
    click(pane->tri1);
    EXPECT_EQ(pane->tri1->state(), 1);
    ASSERT_TRUE(waitEnd());
    EXPECT_TRUE(pane->box1->isVisible());
    EXPECT_EQ(pane->box1->geometry(), QRect(20, 25, 260, 50));
    EXPECT_EQ(pane->inner->geometry(), QRect(5, 5, 100, 16));
    EXPECT_EQ(pane->height(), 160);
    EXPECT_EQ(container->height(), 400);
    EXPECT_EQ(below->y(), 200);
    EXPECT_EQ(pane->tri2->y(), 80);
    EXPECT_EQ(pane->box2->y(), 100);
    EXPECT_EQ(ended.size(), 1);   // only closing posts
}

// A click flips the button before its action is handled, so a refusal must also flip it back.
// Otherwise the triangle would disagree with its box.
TEST_F(BoxAnimation, ClickDuringAnAnimationBeepsAndPutsTheControlBack)
{
    click(pane->tri1);
    ASSERT_TRUE(pane->viewIsAnimating());
    click(pane->tri2);   // would open the second box
    EXPECT_EQ(pane->beeps, 1);
    EXPECT_EQ(pane->tri2->state(), 0);
    EXPECT_TRUE(pane->box2->isHidden());
    // This button is at 0 from the click that started the animation, so it must return to 0, not
    // to the 1 it had at first.
    click(pane->tri1);   // would reopen the first one
    EXPECT_EQ(pane->beeps, 2);
    EXPECT_EQ(pane->tri1->state(), 0);
    ASSERT_TRUE(waitEnd());
    EXPECT_TRUE(pane->box1->isHidden());
    EXPECT_TRUE(pane->box2->isHidden());
    // Only the first closing took effect: 160 - 52 = 108.
    EXPECT_EQ(pane->height(), 160 - 52);
    // Afterwards requests are taken again.
    click(pane->tri2);
    EXPECT_EQ(pane->beeps, 2);
    EXPECT_TRUE(pane->viewIsAnimating());
    ASSERT_TRUE(waitEnd());
    EXPECT_TRUE(pane->box2->isVisible());
}

TEST_F(BoxAnimation, ShiftGivesSlowMotion)
{
    pane->shift = true;
    click(pane->tri1);
    ASSERT_NE(pane->currentAnimation(), nullptr);
    EXPECT_EQ(pane->currentAnimation()->duration(), 10000);
    // Jumps to the end so the test does not sit through the slow run; the end state must be the
    // same as after a normal one.
    pane->currentAnimation()->finishNow();
    EXPECT_FALSE(pane->viewIsAnimating());
    EXPECT_TRUE(pane->box1->isHidden());
}

// Drives showHideBox directly with its own threshold. The button's state is set first because it
// tells the direction: 1 opens, 0 closes. Pausing the time line and setting its time gives a fixed
// position, free of the machine's speed.
TEST_F(BoxAnimation, BoxAppearsAndVanishesAtTheThreshold)
{
    // Opening with the usual threshold: hidden while shorter than 20 points.
    pane->tri2->setState(1);
    pane->showHideBox(pane->tri2, pane->table, 20);
    ViewAnimation* a = pane->currentAnimation();
    ASSERT_NE(a, nullptr);
    a->timeLine()->pause();
    a->timeLine()->setCurrentTime(20);
    EXPECT_LT(pane->box2->height(), 20);
    EXPECT_TRUE(pane->box2->isHidden());
    a->timeLine()->setCurrentTime(400);
    EXPECT_GE(pane->box2->height(), 20);
    EXPECT_FALSE(pane->box2->isHidden());
    a->timeLine()->resume();
    ASSERT_TRUE(waitEnd());

    // A threshold above the box's height: opening shows it only at the end.
    pane->tri2->setState(0);
    // The box is 40 high and never reaches 1000, so the height test alone would never show it; the
    // end of the opening has to.
    pane->showHideBox(pane->tri2, pane->table, 1000);
    ASSERT_TRUE(waitEnd());
    pane->tri2->setState(1);
    pane->showHideBox(pane->tri2, pane->table, 1000);
    // Fetched again after each start, since the earlier pointer belongs to a run that has ended.
    a = pane->currentAnimation();
    a->timeLine()->pause();
    a->timeLine()->setCurrentTime(490);
    EXPECT_TRUE(pane->box2->isHidden());
    a->timeLine()->resume();
    ASSERT_TRUE(waitEnd());
    EXPECT_TRUE(pane->box2->isVisible());

    // Closing with it: hidden at the first progress mark.
    pane->tri1->setState(0);
    pane->showHideBox(pane->tri1, pane->table, 1000);
    a = pane->currentAnimation();
    a->timeLine()->pause();
    a->timeLine()->setCurrentTime(1);
    // Still close to its full 50 points, so the box is hidden because of the threshold and not
    // because it has shrunk away.
    EXPECT_GT(pane->box1->height(), 40);
    EXPECT_TRUE(pane->box1->isHidden());
    a->timeLine()->resume();
    ASSERT_TRUE(waitEnd());
}

TEST_F(BoxAnimation, ViewsBelowAreListedInSubviewOrder)
{
    // The flag picks the direction: true moves down by 30, false up by 30. The call only plans the
    // move: the end frame is compared with the view's current geometry, which must not have
    // changed yet.
    const auto entries = pane->adjustBelowViewsWithHeight(30, true, pane, container.get());
    // An assertion, because the next lines read the first entry. The hidden sibling and the one
    // level with the pane are left out.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].target, below);
    EXPECT_EQ(entries[0].endFrame, below->geometry().translated(0, 30));
    const auto up = pane->adjustBelowViewsWithHeight(30, false, pane, container.get());
    EXPECT_EQ(up[0].endFrame, below->geometry().translated(0, -30));
    // Measured from the lower view, only the hidden one is further down, so nothing is listed.
    EXPECT_TRUE(pane->adjustBelowViewsWithHeight(30, true, below, container.get()).isEmpty());
}

// Both helpers take a view without a parent, give it one and leave it hidden. The parent then
// deletes it, which is why neither view is deleted here.
TEST(NSViewExtension, StackingInstallsHiddenViews)
{
    QWidget super;
    super.resize(320, 400);
    QWidget* v = new QWidget;
    v->resize(200, 40);
    NSView_extension::addViewWithDictionary({&super, v, 120});
    EXPECT_EQ(v->parentWidget(), &super);
    EXPECT_TRUE(v->isHidden());
    // The view is stretched to its parent's width of 320 and keeps its height of 40; only y comes
    // from the caller.
    EXPECT_EQ(v->geometry(), QRect(0, 120, 320, 40));

    NSView_extension pane;
    QWidget* w = new QWidget;
    w->resize(100, 30);
    pane.makeHiddenAndAppendView(w, 60, 300);
    EXPECT_EQ(w->parentWidget(), &pane);
    EXPECT_TRUE(w->isHidden());
    // This variant indents by 20 and makes the view 262 wide for the 300 passed in; again the
    // height of 30 is kept.
    EXPECT_EQ(w->geometry(), QRect(20, 60, 262, 30));
}

TEST(NSViewExtension, TableItemsComeFromTheInterfaceUtilities)
{
    NSView_extension pane;
    const QString path = QStringLiteral("/tmp/a file");
    // U+FFFC is the object replacement character, which holds the place of an image in the text.
    // The icon therefore counts as one character in the strings compared below.
    const QString obj(QChar(0xFFFC));
    const QBAttributedText plain = pane.attributedItemForTableView(path);
    EXPECT_EQ(plain.string(), QStringLiteral(" ") + obj + QStringLiteral(" ") + path);
    EXPECT_EQ(plain.string(), QBInterfaceUtilities::sharedControl().attributedItemForTableView(path).string());
    bool sawIcon = false;
    for (const auto& run : plain.runs())
        if (run.isAttachment()) {
            sawIcon = true;
            EXPECT_EQ(run.baselineOffset, -5);
        }
    EXPECT_TRUE(sawIcon);

    QImage label(7, 16, QImage::Format_ARGB32);
    label.fill(Qt::red);
    const QBAttributedText labelled = pane.attributedItemWithLabelForTableView(path, label);
    // With a label the leading space gives way to the label image; the icon and the path follow as
    // before.
    EXPECT_EQ(labelled.string(), obj + QStringLiteral(" ") + obj + QStringLiteral(" ") + path);
    ASSERT_TRUE(labelled.runs().first().isAttachment());
    EXPECT_EQ(labelled.runs().first().attachment.size(), QSize(7, 16));
    EXPECT_EQ(labelled.runs().first().baselineOffset, -3);
}

TEST(NSViewExtension, DateMacroGivesTodayForZero)
{
    const auto today = NSView_extension::performMacro("days_subtract_from_today", 0);
    ASSERT_TRUE(today.has_value());
    const QDate now = QDate::currentDate();
    // Yesterday is accepted too, because midnight may pass between the macro call and the reading
    // of the clock.
    EXPECT_TRUE(*today == QLocale().toString(now, QLocale::ShortFormat) ||
                *today == QLocale().toString(now.addDays(-1), QLocale::ShortFormat));
    EXPECT_FALSE(NSView_extension::performMacro("other", 0).has_value());
}

namespace {

// Answers from plain fields, so a test can change the window's state between two paints.
class Delegate : public WindowActiveSource {
public:
    bool active = true;
    bool search = false;
    bool windowIsActive() const override { return active; }
    bool isSearchWindow() const override { return search; }
};

class StripPane : public NSView_extension {
public:
    using NSView_extension::NSView_extension;

protected:
    // Paints the strip over the top 20 points in pure blue, so that any tint from the frame shows
    // up as blue against grey.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawTitleBackRect(p, QRectF(0, 0, width(), 20), 0.0f, 0.0f, 1.0f);
    }
};

} // namespace

TEST(NSViewExtension, TitleStripIsFramedOnlyInAnActiveWindow)
{
    QWidget window;
    window.resize(200, 100);
    auto* pane = new StripPane(&window);
    pane->setGeometry(0, 0, 200, 100);
    Delegate d;
    setWindowDelegate(&window, &d);
    // Grabbing paints the pane afresh without showing the window, so each image reflects the
    // delegate as it is at that moment.
    const QImage active = pane->grab().toImage();
    d.active = false;
    const QImage inactive = pane->grab().toImage();
    // Gives the third case, a window without a delegate. It also detaches d, which is destroyed
    // before the window.
    setWindowDelegate(&window, nullptr);
    const QImage none = pane->grab().toImage();

    const QRgb grey = QColor::fromRgbF(0.9f, 0.9f, 0.9f).rgb();
    EXPECT_EQ(inactive.pixel(10, 10), grey);
    EXPECT_EQ(inactive.pixel(1, 50), grey);
    EXPECT_EQ(none.pixel(1, 50), grey);
    // The frame: blue at 0.35 over grey, left of the 5.5-point margin.
    const QColor frame = active.pixelColor(1, 50);
    // By that mix red is 0.9 × 0.65 = 0.585 and blue 0.585 + 0.35 = 0.935, about 89 apart in 255
    // steps. The limit of 40 leaves room for rounding.
    EXPECT_GT(frame.blue(), frame.red() + 40);
    EXPECT_EQ(active.pixel(10, 10), grey);   // the title area has none
    EXPECT_EQ(active.pixel(197, 50), grey);  // right margin
}

namespace {

// Plays the pane and the list's delegate in one object and records each request to show or hide
// the table.
class Step : public NSView_extension, public KindListDelegate {
public:
    QList<bool> shown;
    void showTable(KindList*, bool show) override { shown << show; }
};

} // namespace

TEST(NSViewExtension, TypesChooserOverRealViews)
{
    // A copy of the shared services, written back on the last line. The checks between are
    // expectations, which don't leave the test early, so the restore is reached even when one
    // fails.
    TypesChooserServices saved = TypesChooserServices::shared();
    auto& services = TypesChooserServices::shared();
    // Kind 1 asks for type codes, other values for extensions. Movie is missing from both answers,
    // matching the selection made later.
    services.multiTypesFromURL = [](const QString&, int kind) {
        return kind == 1 ? QStringLiteral("'JPEG','TIFF','TIF '") : QStringLiteral("\"jpg\",\"jpeg\",\"tif\"");
    };
    services.kindNamesWithTypes = [](const QString&, const QString&) {
        // A QVariantMap is sorted by key, so the rows come out as JPEG image, Movie, TIFF image.
        return QVariantMap{
            {"JPEG image", QVariantMap{{"types", QStringList{"'JPEG'"}}, {"extensions", QStringList{"jpg", "jpeg"}}}},
            {"Movie", QVariantMap{{"types", QStringList{"'MooV'"}}, {"extensions", QStringList{"mov"}}}},
            {"TIFF image", QVariantMap{{"types", QStringList{"'TIFF'", "'TIF '"}}, {"extensions", QStringList{"tif"}}}},
        };
    };
    QWidget window;
    auto* step = new Step;
    step->setParent(&window);
    auto* list = new KindTableView(step);
    list->setKindListDelegate(step);
    list->setRowsSource([step] { return step->kindsArray(); });
    auto* popup = new TagComboBox(step);
    popup->addItemWithTag("Any", 1);
    popup->addItemWithTag("Documents", 3);
    popup->addItemWithTag("Other application...", 7);
    popup->selectItemWithTag(7);

    QObject observer;
    QVariant enable;
    // Filtered by the window's id, so only notifications posted for this window set the variable.
    NotificationCenter::local().addObserver(&observer, "updateContinueBtn", ObjectRegistry::idString(&window),
                                            [&](const Notification& n) { enable = n.userInfo.value("enable"); });
    // Result 1 confirms the panel. The 3 in the context is the popup tag to return to on a cancel;
    // here it goes unused and the popup stays at 7.
    step->multipleTypesPanelWillEnd("/opt/apps/Viewer", 1, {list, "Kinds", 3, popup});
    EXPECT_EQ(step->shown, QList<bool>({true}));
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->firstColumnTitle(), "Kinds -   Viewer -");
    EXPECT_EQ(enable, false);
    list->selectRow(0);
    // Select without Clear adds row 2 to row 0, which leaves Movie in the middle unselected.
    list->selectionModel()->select(list->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(step->typesFromSelection(*list), "'JPEG','TIFF','TIF '");
    EXPECT_EQ(step->extensionsFromSelection(*list), "\"jpg\",\"jpeg\",\"tif\"");
    EXPECT_EQ(popup->selectedTag(), 7);

    // Cancel: the popup goes back to the item it showed before.
    step->multipleTypesPanelWillEnd("/opt/apps/Viewer", 0, {list, "Kinds", 3, popup});
    EXPECT_EQ(popup->selectedTag(), 3);
    // Cancelling touches only the popup: the rows and the selection from the confirmed call
    // remain.
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->numberOfSelectedRows(), 2);
    TypesChooserServices::shared() = saved;
}
