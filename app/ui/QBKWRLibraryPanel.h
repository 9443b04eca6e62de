#pragma once
// The open panel that asks the user for the iTunes library file when the
// reader finds none: one ".xml" file, no folders, application-modal. The
// program installs it once at launch; the reader then shows it on the main
// thread when it needs it.
#include <QString>

namespace ferrow {

class QBKWRLibraryPanel {
public:
    // Makes the panel the library reader's chooser.
    static void install();
    // Runs the panel with the message; the chosen file's path, or an empty
    // text when the user cancels. Main thread.
    static QString runModal(const QString& message);
};

} // namespace ferrow
