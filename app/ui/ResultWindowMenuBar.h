#pragma once
// A result window's side of the application's menus: the window gets the
// menu bar, and while it is active its controller is the key window's
// controller, which fills the File menu's reveal (-4) and open (-5) entries
// from the list, the image browser or the path bar that has the focus.
namespace ferrow {

class QBFerrowApp;
class QBZTResultWindow;

void InstallResultWindowMenuBar(QBZTResultWindow& window, QBFerrowApp* app);

} // namespace ferrow
