// A new window's frame is put wholly inside its screen's available area:
// moved the least, cut to the area when larger, centred when asked.
#include "foundation/ScreenPlacement.h"
#include "foundation/ui/WindowPlacement.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

using namespace ferrow;

TEST(ScreenPlacement, AFrameIsMovedTheLeastIntoTheAvailableArea)
{
    // A 1600 x 1000 screen with a 30-point panel at the top.
    const QRect room(0, 30, 1600, 970);
    const struct {
        QRect frame;
        QRect expected;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},     // inside: left alone
        {{1400, 100, 400, 300}, {1200, 100, 400, 300}},   // past the right edge
        {{-50, 100, 400, 300}, {0, 100, 400, 300}},       // past the left edge
        {{600, 850, 560, 460}, {600, 540, 560, 460}},     // below the bottom (Quick Look by a low row)
        {{600, 0, 400, 300}, {600, 30, 400, 300}},        // under the top panel
        {{1500, 900, 400, 300}, {1200, 700, 400, 300}},   // off a corner
        {{100, 100, 2000, 300}, {0, 100, 1600, 300}},     // wider than the screen: cut, at its edge
        {{100, 100, 400, 1400}, {100, 30, 400, 970}},     // taller than the screen
        {{3000, 3000, 10, 10}, {1590, 990, 10, 10}},      // on another screen's place
    };
    for (const auto& c : cases) {
        const QRect placed = placement::placedInside(c.frame, room);
        EXPECT_EQ(placed, c.expected) << c.frame.x() << "," << c.frame.y();
        EXPECT_TRUE(room.contains(placed));
    }
    // A second screen to the right: its own area counts.
    const QRect right(1600, 0, 1280, 1024);
    EXPECT_EQ(placement::placedInside({2700, 900, 400, 300}, right), QRect(2480, 724, 400, 300));
    // No area known: the frame stays.
    EXPECT_EQ(placement::placedInside({-10, -10, 50, 50}, QRect()), QRect(-10, -10, 50, 50));
}

TEST(ScreenPlacement, ACentredFrameStaysInsideTheArea)
{
    const QRect room(0, 30, 1600, 970);
    const QRect about = placement::centredIn({420, 420}, room);
    EXPECT_EQ(about.center(), room.center());
    EXPECT_TRUE(room.contains(about));
    const QRect big = placement::centredIn({1800, 1200}, room);
    EXPECT_EQ(big, room);
}

TEST(WindowPlacement, AWindowPartlyOffItsParentsScreenIsMovedWhollyOnIt)
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    QScreen* screen = screenForNewWindow(&parent);
    ASSERT_TRUE(screen);
    const QRect room = screen->availableGeometry();

    // A panel of the parent's, placed past the screen's bottom-right corner.
    QWidget panel(&parent, Qt::Window);
    panel.resize(qMin(400, room.width()), qMin(300, room.height()));
    panel.move(room.right() - 100, room.bottom() - 50);
    keepOnParentScreen(&panel);
    panel.show();
    EXPECT_EQ(screenForNewWindow(&panel), screen);
    EXPECT_TRUE(room.contains(panel.frameGeometry())) << panel.frameGeometry().x() << "," << panel.frameGeometry().y();
    // Moved away again and shown again: back on the screen.
    panel.hide();
    panel.move(room.left() - 300, room.top() - 300);
    panel.show();
    EXPECT_TRUE(room.contains(panel.frameGeometry()));

    // Centred: in the middle of the area.
    QWidget about(&parent, Qt::Window);
    about.resize(200, 100);
    centreOnParentScreen(&about);
    EXPECT_EQ(about.frameGeometry().center(), room.center());
}

TEST(WindowPlacement, AWindowWithChildrenOfItsOwnIsKeptOnItsScreenToo)
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    QScreen* screen = screenForNewWindow(&parent);
    ASSERT_TRUE(screen);
    const QRect room = screen->availableGeometry();

    // A window with a layout and a label: its first child is no guard.
    QWidget panel(&parent, Qt::Window);
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(new QLabel(QStringLiteral("text"), &panel));
    panel.resize(qMin(400, room.width()), qMin(300, room.height()));
    keepOnParentScreen(&panel);
    panel.move(room.right() - 100, room.bottom() - 50);
    panel.show();
    EXPECT_TRUE(room.contains(panel.frameGeometry())) << panel.frameGeometry().x() << "," << panel.frameGeometry().y();
}
