/*
 * Connects the result list's actions to their dialogs by installing two callbacks: one opens a
 * sheet by its name, the other asks for folders. A sheet request is a map whose "delegate" and
 * "window" entries hold QObject pointers, cast here to the types needed; a failed cast gives null.
 * Move panels and burners are kept as direct children of the delegate, so a later request finds
 * the same one and it is destroyed with its owner.
 */
#include "ResultListActionsUI.h"

#include "actions/QBZTResultListActions.h"
#include "foundation/ui/QBInterfaceUtilitiesUI.h"
#include "foundation/ui/QBOpenPanel.h"
#include "actions/QBZTMovePanel.h"
#include "actions/ui/QBBurnSheet.h"
#include "actions/ui/QBColorLabelSheet.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTMoveProgressSheet.h"
#include "results/ui/QBZTResultWindow.h"
#include "results/ui/ResultSaving.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ferrow {

// The actions must already have an engine, since the sheet's constructor reads from it at once.
void EnsureMoveProgressSheet(QBZTResultListActions& actions, QWidget* window)
{
    // One sheet per engine, freed with it.
    static QHash<QObject*, QPointer<QBZTMoveProgressSheet>> sheets;
    QBZTMoveToTrash* engine = actions.moveDel();
    // The value is null both for an unknown engine and for a sheet already deleted with its
    // window, so in either case a new sheet is made.
    if (sheets.value(engine))
        return;
    auto* sheet = new QBZTMoveProgressSheet(engine, window);
    sheets.insert(engine, sheet);
    // The sheet is the context object, so the lambda is dropped if the sheet goes first. The
    // engine is half destroyed at this point and serves just as a key.
    QObject::connect(engine, &QObject::destroyed, sheet, [engine, sheet] {
        sheets.remove(engine);
        sheet->deleteLater();
    });
}

namespace {

// The burn sheet of a result window's actions: one burner per window's
// actions, its views on the window; the actions answer it.
void showBurnSheet(const QVariantMap& request)
{
    auto* actions = qobject_cast<QBZTResultListActions*>(request.value(QStringLiteral("delegate")).value<QObject*>());
    if (!actions)
        return;
    // The search stops at direct children, so a burner nested deeper is not taken by mistake.
    auto* burn = actions->findChild<QBBurn*>(QString(), Qt::FindDirectChildrenOnly);
    if (!burn) {
        burn = new QBBurn(actions);
        installBurnViews(*burn, qobject_cast<QWidget*>(request.value(QStringLiteral("window")).value<QObject*>()));
    }
    // Runs for new and reused burners alike; the views are installed once, on the window of the
    // first request.
    burn->showPanelWithDict(request, actions);
}

} // namespace

void InstallResultListActionsUI()
{
    InstallResultListActions();
    // The options sheet: one panel per result window's actions, its dialog
    // on the window; the label sheet, answering on the actions' bus identity;
    // the burn sheet; the export and save panels.
    QBZTResultListActions::setSheetOpener([](const QString& sheet, const QVariantMap& request) {
        if (sheet == QLatin1String("ColorLabelPanel")) {
            auto* actions = qobject_cast<QBZTResultListActions*>(request.value(QStringLiteral("delegate")).value<QObject*>());
            if (actions)
                QBColorLabelSheet::showForItems(actions->parkedItems(),
                                                qobject_cast<QWidget*>(request.value(QStringLiteral("window")).value<QObject*>()),
                                                actions, request.value(QStringLiteral("info")).toString());
            return;
        }
        if (sheet == QLatin1String("Burn")) {
            showBurnSheet(request);
            return;
        }
        // Export and save: the window's save panels, then the jobs with
        // their progress sheet.
        if (sheet == QLatin1String("ExportHtml") || sheet == QLatin1String("SavedResult")) {
            // These two sheets need the result window itself and no delegate; another kind of
            // window makes the request end quietly.
            if (auto* window = qobject_cast<QBZTResultWindow*>(request.value(QStringLiteral("window")).value<QObject*>())) {
                if (sheet == QLatin1String("ExportHtml"))
                    ExportListOfWindow(*window);
                else
                    SaveResultOfWindow(*window);
            }
            return;
        }
        if (sheet != QLatin1String("MovePanel"))
            return;
        QObject* delegate = request.value(QStringLiteral("delegate")).value<QObject*>();
        if (!delegate)
            return;
        auto* panel = delegate->findChild<QBZTMovePanel*>(QString(), Qt::FindDirectChildrenOnly);
        QWidget* window = qobject_cast<QWidget*>(request.value(QStringLiteral("window")).value<QObject*>());
        // Done before the panel is shown, so the progress sheet is already listening when a move
        // starts. A delegate of another type skips this step but still gets its panel.
        if (auto* actions = qobject_cast<QBZTResultListActions*>(delegate))
            EnsureMoveProgressSheet(*actions, window);
        if (!panel) {
            panel = new QBZTMovePanel(delegate);
            // No pointer is kept: the dialog is owned by the window passed as its parent.
            new QBZTMoveOptionsSheet(panel, qobject_cast<QWidget*>(request.value(QStringLiteral("window")).value<QObject*>()));
        }
        panel->showPanelWithDict(request);
    });
    SetDirectoryAsker([](QObject* window, const QString& promptKey,
                         std::function<void(int, const QStringList&)> done) {
        // done is captured by value because the callback can outlive this call. The names are read
        // before the panel is closed, and done runs last, with an empty list if there was no
        // panel.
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
