/*
 * Connects the application's saved-result and export commands to the code that carries them out.
 * Installation registers the opener and the message display with the result classes and fills the
 * application's hooks, which the menus call later. The hooks look up the active result window when
 * they run, so a command without such a window does nothing. A separate connection equips result
 * windows with their columns chooser as a search panel opens them.
 */
#include "SavedResultCommands.h"

#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/SavedResultOpening.h"
#include "engine/QBZTSearchController.h"
#include "platform/StringTable.h"
#include "results/QBZTSavedResult.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBZTResultWindow.h"
#include "results/ui/ResultSaving.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace ferrow {

namespace {

// A command's title as a dialog's title: without the "…" that says, in a
// menu, that a dialog follows.
QString dialogTitle(QString title)
{
    // One character goes for the single ellipsis and three for typed dots: "Export..." becomes
    // "Export". Trimming then removes a space that stood before them.
    if (title.endsWith(QChar(0x2026)))
        title.chop(1);
    else if (title.endsWith(QLatin1String("...")))
        title.chop(3);
    return title.trimmed();
}

void showSavedResultMessage(const QString& key, const QString& message, const QString& detail)
{
    // A placeholder takes the detail. Without one, a non-empty detail replaces the text, except
    // for the savedItemsNotFound keys, where it is appended: "Not found" with detail "3" gives
    // "Not found (3)".
    QString text = StringTable::localized(key);
    if (text.contains(QLatin1String("%@")))
        text.replace(QLatin1String("%@"), detail);
    else if (!detail.isEmpty() && !key.startsWith(QLatin1String("savedItemsNotFound")))
        text = detail;
    else if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    const bool note = key == QLatin1String("restoredSavedItemsInfo");
    auto* box = new QMessageBox(note ? QMessageBox::Information : QMessageBox::Warning, QStringLiteral("Ferrow"), text, QMessageBox::Ok,
                                QApplication::activeWindow());
    // A message equal to the detail is already part of the text and would appear twice.
    if (!message.isEmpty() && message != detail)
        box->setInformativeText(message);
    if (note) {
        // The user may turn the note off for good.
        auto* never = new QCheckBox(StringTable::localized(QStringLiteral("Do not show this message again")), box);
        box->setCheckBox(never);
        QObject::connect(box, &QMessageBox::finished, box, [never] {
            if (never->isChecked()) {
                resultprefs::setObject(false, QStringLiteral("Show Saved Info"));
                resultprefs::save();
            }
        });
    }
    // open() returns at once, so the box must delete itself after closing; the caller neither
    // waits for it nor owns it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

void ConnectResultWindowCommands(QBZTSearchPanel* panel)
{
    // The panel is also the connection's context, which ends the connection together with the
    // panel. A view whose window is of another class is passed over.
    QObject::connect(panel, &QBZTSearchPanel::resultWindowOpened, panel, [](QBZTResultPanel* result) {
        QObject* window = result && result->view() ? result->view()->windowObject() : nullptr;
        if (auto* w = qobject_cast<QBZTResultWindow*>(window))
            ConnectColumnsChooser(*w);
    });
}

void InstallSavedResultCommands(QBFerrowApp& app)
{
    QBZTController::setSavedResultOpener(OpenSavedResultInPanel);
    QBZTSavedResult::setMessageSink(showSavedResultMessage);
    // Through the application's hooks: the menus are built after this.
    QBFerrowApp::Hooks& h = app.hooks();
    h.openSavedResult = [] {
        const QString path = QFileDialog::getOpenFileName(nullptr, dialogTitle(StringTable::localized(QStringLiteral("Open Saved Result…"))),
                                                          QString(), QStringLiteral("Ferrow Saved Result (*.ztli)"));
        // The path is empty when the user cancels the dialog.
        if (!path.isEmpty())
            DocumentController::shared().openDocument(path);
    };
    h.saveResult = [] {
        if (QBZTResultWindow* w = ActiveResultWindow())
            SaveResultOfWindow(*w);
    };
    h.exportList = [] {
        if (QBZTResultWindow* w = ActiveResultWindow())
            ExportListOfWindow(*w);
    };
}

} // namespace ferrow
