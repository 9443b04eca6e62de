#pragma once
// The widgets the result window's actions need: the folder a move goes to is
// asked with the open panel, as a sheet on the result window.
class QWidget;

namespace ferrow {

class QBZTResultListActions;

// The progress sheet of the actions' move engine (made once, on the window).
void EnsureMoveProgressSheet(QBZTResultListActions& actions, QWidget* window);

// Installs the actions of every result list and their folder question.
void InstallResultListActionsUI();

} // namespace ferrow
