#pragma once
// The File menu's saved-result and export commands, the reopening of saved
// results (File > Open, Open Saved Result and the command line) and the
// columns chooser of every result window.
namespace ferrow {

class QBFerrowApp;
class QBZTSearchPanel;

void InstallSavedResultCommands(QBFerrowApp& app);
// Result windows of this search window get their columns chooser.
void ConnectResultWindowCommands(QBZTSearchPanel* panel);

} // namespace ferrow
