#pragma once
// Every window and panel opens wholly on the screen that holds the window it
// was opened from (its parent, else the active window), inside the screen's
// available area, whatever its frame adds once the window manager decorates
// it. The rules are foundation/ScreenPlacement.h.
class QScreen;
class QWidget;

namespace ferrow {

// The screen of the window's parent, else of the active window, else the
// window's own, else the primary screen.
QScreen* screenForNewWindow(const QWidget* window);
// Moves (and if need be shrinks) the window so its frame lies wholly inside
// that screen's available area; from now on it is kept there each time it
// is shown, once its frame is known.
void keepOnParentScreen(QWidget* window);
// Centres the window on that screen (inside its available area), and keeps
// it there as keepOnParentScreen does.
void centreOnParentScreen(QWidget* window);
// From now on every window and panel of the application is kept on its
// parent's screen each time it is shown (menus, tool tips and other pop-ups
// are left to Qt). The application's child named "ferrowApplicationPlacement"
// does it; deleting it stops it.
void keepEveryWindowOnParentScreen();
// Whether the window is kept on its parent's screen each time it is shown.
bool isKeptOnParentScreen(const QWidget* window);

} // namespace ferrow
