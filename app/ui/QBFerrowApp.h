#pragma once
// The program: the application object, its menus and windows.
class QUrl;

namespace ferrow {

class QBFerrowApp;

// Installs the widgets the logic asks for: alert panels, the library panel,
// the beep, the pane, basic-mode and search windows, the menus' windows.
void InstallApplicationViews(QBFerrowApp& app);

// Opens an address with the desktop; a file of ours that no program could
// show is reported with an alert naming the file.
void OpenUrlOrSay(const QUrl& url);

// Wires the program as it runs: the views above, the menus, the launch, and
// what every result window gets (its basket column, smart-basket panel and
// sheet, list actions and their sheets, the search for emptied folders).
// Answers false when the launch fails. The program and its journey tests
// both start through it.
bool StartFerrowApp(QBFerrowApp& app);

// The program's end, once its event loop has stopped: the application's
// last steps, then every document with its windows, each closed once and in
// a fixed order (windows before their controllers).
void FinishFerrowApp(QBFerrowApp& app);

// The Qt application's own settings for Ferrow: its names, its icon, and
// the event filters it keeps on every window (each window on its parent's
// screen).
void PrepareFerrowApplication();

// Starts Ferrow: the application object, the preferences controller and the
// first window (or the documents named on the command line). Answers the
// process's exit code.
int runFerrow(int argc, char** argv);

} // namespace ferrow
