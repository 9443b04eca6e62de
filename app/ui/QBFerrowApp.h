#pragma once
// The program: the application object, its menus and windows.
namespace ferrow {

class QBFerrowApp;

// Installs the widgets the logic asks for: alert panels, the library panel,
// the beep, the pane, basic-mode and search windows, the menus' windows.
void InstallApplicationViews(QBFerrowApp& app);

// Starts Ferrow: the application object, the preferences controller and the
// first window (or the documents named on the command line). Answers the
// process's exit code.
int runFerrow(int argc, char** argv);

} // namespace ferrow
