#pragma once
// The applications whose libraries the locations list can search, as this
// system knows them: an application is its desktop entry (found by its
// identifier or by the creator code it declares), its version is the bundle
// version it declares, and it runs when one of the user's own processes runs
// its program.
//
// Ending a process is guarded: only a process of this user, whose program and
// start time are still those found, gets SIGTERM; the wait for its end keeps
// the event loop running; nothing here ever sends SIGKILL.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace ferrow::apps {

// The desktop entry of the application with this identifier or creator code
// (0: none) in the applications folders of the data directories; a null
// string when none is installed.
QString findApplication(quint32 creator, const QString& bundleIdentifier);

// The application's version: the integer value of "CFBundleVersion" of
// Contents/Info.plist when the application is a bundle folder, else of the
// desktop entry's X-Ferrow-BundleVersion; 0 when it declares none.
qint64 bundleVersion(const QString& appPath);

// The absolute program an application's entry runs (its Exec line's first
// word, looked up on PATH when it has no folder); empty when there is none.
QString programOfApplication(const QString& appPath);

// Starts the application with an argument list (never a shell); answers the
// new process's id, or 0 when it could not be started.
qint64 launchApplication(const QString& appPath);

// One process as it was found.
struct ProcessIdentity {
    qint64 pid = 0;
    quint32 uid = 0;          // real user id
    quint64 startTime = 0;    // field 22 of /proc/<pid>/stat
    QString executable;       // target of /proc/<pid>/exe
    char state = 0;           // field 3 of /proc/<pid>/stat
    bool isValid() const { return pid > 0; }
};

// What /proc says about a process now; nothing when it is gone or unreadable.
std::optional<ProcessIdentity> readProcess(qint64 pid);

// The first process of this user that runs the application's program with
// the entry's own arguments (or whose program is named like its
// identifier); invalid when none runs.
ProcessIdentity findRunningApplication(const QString& appPath, const QString& bundleIdentifier);

enum class EndResult {
    Ended,         // the process ended after SIGTERM, or was gone already
    NotOwned,      // another user's process: not signalled
    Changed,       // the pid now runs another program or was reused: not signalled
    StillRunning,  // signalled, still running after the wait
};

// Sends SIGTERM to the process found earlier when it is still that process
// and this user's, then waits up to waitMs for it to end, serving the event
// loop meanwhile.
EndResult terminateProcess(const ProcessIdentity& found, int waitMs = 2000);

// The uid the checks count as "this user": the real uid of this process.
quint32 currentUid();

} // namespace ferrow::apps
