#pragma once
// Opening and revealing items for the locations list: opening is `xdg-open`
// with the file as its one argument (one process per file), revealing asks
// the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) and,
// when none answers, opens the folder that holds the item. Never a shell.
#include <QString>
#include <QStringList>

#include <functional>

namespace ferrow {

class LocationFinderRequests {
public:
    // Starts a program with its arguments; answers whether it started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    // Asks the file manager to show items; answers whether it accepted.
    using Revealer = std::function<bool(const QStringList& uris)>;

    // Replaces the real launcher and revealer (tests); empty restores them.
    static void setLauncher(Launcher launcher);
    static void setRevealer(Revealer revealer);

    // Opens each path with its default application.
    static bool finderLaunchItems(const QStringList& paths);
    // Shows the item in the file manager.
    static bool aeSendRevealRequestForPath(const QString& path);
};

} // namespace ferrow
