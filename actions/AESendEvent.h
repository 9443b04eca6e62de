#pragma once
// Opening and revealing items in the desktop's file manager.
//
// Open runs `xdg-open` once per item, the item's absolute path as its one
// argument (never a shell). Reveal asks the file manager over the session bus
// (org.freedesktop.FileManager1.ShowItems with the item's percent-encoded
// file:// URI) when that name is owned or can be activated, and otherwise
// opens the folder that holds the item with `xdg-open`. The file manager
// raises its own window.
//
// Both answer a status: 0 when the request was handed on; the item's status
// (kFnfErr for a missing item) when an item does not resolve, in which case
// nothing is opened or sent; kNoSuchProcess (-600) when there is neither a
// file manager on the bus nor an `xdg-open` to run. Callers may ignore it.
#include "platform/OSStatus.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ferrow {

class AESendEvent {
public:
    // No file manager to talk to.
    static constexpr OSErr kNoSuchProcess = -600;

    // Starts a program with its arguments, detached; answers whether it
    // started. The default runs the program found on PATH.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    // Shows items (file URIs) in the file manager; answers whether it
    // accepted. The default calls ShowItems on the session bus when the name
    // is owned or activatable, else answers false.
    using Revealer = std::function<bool(const QStringList& uris)>;

    // Replace the real launcher and revealer (tests); empty restores them.
    static void setLauncher(Launcher launcher);
    static void setRevealer(Revealer revealer);

    AESendEvent() = default;

    // Opens the items with their default applications. Each path is checked
    // first; an alias file opens its target. An empty list answers 0.
    OSErr finderLaunchItems(const QStringList& paths);
    // Shows one item in a file manager window.
    OSErr aeSendRevealRequestForPath(const QString& path);

    // The percent-encoded file:// URI of an absolute path (its bytes).
    static QString fileUri(const QString& path);
    // The item a path designates: an absolute, clean path; an alias file
    // gives its target. The status of the first failing step.
    static OSErr resolveItem(const QString& path, QString& resolved, bool followAlias);
};

} // namespace ferrow
