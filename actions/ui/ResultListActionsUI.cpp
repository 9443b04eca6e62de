#include "ResultListActionsUI.h"

#include "actions/QBZTResultListActions.h"
#include "foundation/ui/QBInterfaceUtilitiesUI.h"
#include "foundation/ui/QBOpenPanel.h"

#include <QWidget>

namespace ferrow {

void InstallResultListActionsUI()
{
    InstallResultListActions();
    SetDirectoryAsker([](QObject* window, const QString& promptKey,
                         std::function<void(int, const QStringList&)> done) {
        QBInterfaceUtilitiesUI::askForDirectories(
            [done](QBOpenPanel* panel, int code, const QVariant&) {
                const QStringList folders = panel ? panel->filenames() : QStringList();
                if (panel)
                    panel->close();
                done(code, folders);
            },
            qobject_cast<QWidget*>(window), promptKey, false);
    });
}

} // namespace ferrow
