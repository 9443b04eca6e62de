// The smart-basket panel's sheet of a real result window (two searched
// folders, so two location labels) with the four panes the program
// installs.
//   bench_sb_panes_sheet_gallery --shots DIR   writes sb_panes_sheet.png
#include "GalleryPreferences.h"
#include "GalleryResultWindow.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBAttributesView.h"
#include "smartbaskets/QBZTSBCriteriaViewCntrl.h"
#include "smartbaskets/QBZTSBMiscView.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextStream>

using namespace ferrow;
using namespace ferrow::gallery;

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // The configuration folder is moved into the temporary one before the application object
    // exists, so the user's own settings are neither read nor written there.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    // A missing option and an option without a folder both give an empty string, which below means
    // that the window stays open and no picture is written.
    const QString shots = i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();

    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.sbpanessheet"));
    // The panel, its sheet, the panes and the basket column are all installed before the result
    // window is opened, because the column is taken from that window right afterwards.
    InstallSmartBasketPanel();
    InstallSmartBasketPanelSheet();
    InstallSmartBasketPaneViews();
    QBZTBasketColumnView::installInResultWindows();

    Search search;
    const QVariantMap result = runSearch(makeTwoFolderSample(dir.path()), search);
    QBZTResultWindow* window = openFinishedResultWindow(result, {1040, 560});
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    if (!column)
        return 1;
    column->column().basketAction(-2);   // "new smart basket"
    settle();
    QBZTSBPanelSheet* sheet = nullptr;
    // The list of top-level widgets also holds hidden ones, so a sheet counts when it is visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<QBZTSBPanelSheet*>(w); s && s->isVisible())
            sheet = s;
    // This comes before the test for the sheet, so an interactive run goes on even if no sheet was
    // found, while a shots run ends with 1.
    if (shots.isEmpty())
        return app.exec();
    if (!sheet)
        return 1;
    QDir().mkpath(shots);
    sheet->resize(700, 900);
    settle();
    const QString path = shots + QStringLiteral("/sb_panes_sheet.png");
    sheet->grab().save(path);
    QTextStream(stdout) << path << "\n";

    // A location-label row with both labels, and the name row: the summary
    // with its label images.
    auto* panel = static_cast<QBZTSBPanelCntrl*>(column->column().smartWindowCntrl());
    // A missing panel or a pane of another type gives null here. The summary shot is then left out
    // and the program still ends with 0.
    auto* misc = qobject_cast<QBZTSBMiscView*>(panel ? panel->criteriaViewCntrl()->viewWithTag(kSBMiscPane) : nullptr);
    auto* attributes = qobject_cast<QBZTSBAttributesView*>(panel ? panel->criteriaViewCntrl()->viewWithTag(kSBAttributesPane) : nullptr);
    if (misc && attributes) {
        // The row is switched on before its text is set, and the pane is told of both changes
        // because they are made from code.
        attributes->ctl(QStringLiteral("nameCheck"))->setState(1);
        attributes->checksAction(attributes->ctl(QStringLiteral("nameCheck")));
        attributes->ctl(QStringLiteral("nameFld"))->setText(QStringLiteral("IMG"));
        attributes->controlTextDidChange();
        misc->ctl(QStringLiteral("ferrowLabelCheck"))->setState(1);
        misc->checksAction(misc->ctl(QStringLiteral("ferrowLabelCheck")));
        for (int tag : {0, 1}) {
            // The popup is announced before each pick, as if the user opened the menu once for
            // label 0 and again for label 1.
            misc->labelPopupWillOpen(0);
            misc->pickLabelItem(0, tag);
        }
        settle();
        const QString summary = shots + QStringLiteral("/sb_panes_sheet_summary.png");
        sheet->summaryView()->grab().save(summary);
        QTextStream(stdout) << summary << "\n";
    }
    // The window goes first, while the preferences are still in place. The global pointer is then
    // cleared before the local preferences object is destroyed.
    delete window;
    SetGlobalPrefs(nullptr);
    return 0;
}
