/*
 * Gives the library reader a callback that runs a blocking open panel for one xml file and turns
 * its outcome into a path.
 */
#include "app/ui/QBKWRLibraryPanel.h"

#include "engine/QBKWRFilesUtilities.h"
#include "foundation/ui/QBOpenPanel.h"

namespace ferrow {

void QBKWRLibraryPanel::install()
{
    QBKWRFilesUtilities::setLibraryChooser([](const QString& message) { return runModal(message); });
}

QString QBKWRLibraryPanel::runModal(const QString& message)
{
    QBOpenPanel panel;
    panel.setChoosesOneFile({QStringLiteral("xml")});
    panel.setMessage(message);
    panel.setWindowModality(Qt::ApplicationModal);
    if (panel.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = panel.filenames();
    // An accepted panel can still hold no name, which answers like a cancel.
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace ferrow
