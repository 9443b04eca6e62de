#pragma once
// Shows the application's menu models in a window's menu bar: each QMenu is
// rebuilt from its model (after the model's own update and the application's
// validation) every time it is about to show.
class QMenu;
class QMenuBar;

namespace ferrow {

class MenuModel;
class QBFerrowApp;

void MirrorMenuBar(QMenuBar* bar, QBFerrowApp* app);
void MirrorMenu(QMenu* menu, MenuModel* model, QBFerrowApp* app);

} // namespace ferrow
