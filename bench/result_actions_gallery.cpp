// Shows what the actions of a result window add to it, over a real
// duplicates search of two folders: the status line while items are removed
// from the list and while labels are written, and the window after "All but
// one item of each duplicate group" went to the Trash (a private Trash).
//   bench_result_actions_gallery              opens the window
//   bench_result_actions_gallery --shots DIR  writes the screenshots into DIR
//                                             (use QT_QPA_PLATFORM=offscreen)
#include "GalleryPreferences.h"
#include "GalleryShots.h"
#include "actions/QBAliasWindow.h"
#include "actions/QBZTMovePanel.h"
#include "actions/ui/QBAliasWindowSheet.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "results/QBZTResultList.h"
#include "platform/StringTable.h"
#include "foundation/QBZTErrorDelegate.h"
#include <QDateTime>
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/LocationEntry.h"
#include "GalleryResultWindow.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

using namespace ferrow;

namespace {

using namespace gallery;

} // namespace

// Without a folder the window simply stays open for use. With one, main stages two status lines,
// then runs a real move to the Trash through the sheets and pictures each state. Returns 2 when
// the arguments give no usable result, 1 when a picture is absent and 0 when all were written.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // Set before QApplication is made, so nothing started with it reads the user's own
    // configuration.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    // The items go to a Trash of the gallery's own.
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_result_actions_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;

    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.actionsgallery"));
    // The installers run before the result window is opened, because the window gets its basket
    // column and its actions from them; the cast of basketColumn() below depends on it.
    InstallSmartBasketPanel();
    QBZTBasketColumnView::installInResultWindows();
    InstallResultListActionsUI();

    Search search;
    const QVariantMap result = runSearch(makeHomeSample(dir.path() + QStringLiteral("/home")), search);

    QBZTResultWindow* window = openResultWindow(result, {1040, 460});
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    // Everything after this uses the column without another check, so a window with a different
    // kind of column is only shown.
    if (shots.isEmpty() || !column)
        return showUntilQuit(app, window);
    // The two widths add up to the window's 1040.
    window->splitter()->setSizes({290, 750});
    QBZTResultList* list = window->panel().resultList();
    waitUntilLoaded(window);
    window->listView()->resizeColumnToContents(int(window->model()->columnIdentifiers().indexOf("Name")));

    QStringList written;
    // Four pictures are taken in every run: removal, labels, and the two after the trash. The
    // options sheet and the alias window add one each when they appear, so a full run expects 6.
    int expected = 4;
    const auto grab = [&](const QString& name) {
        settle();
        saveShot(window, shots + QLatin1Char('/') + name, written);
    };
    // The basket "All but one item of each duplicate group".
    QBZTBasketCntrl& c = column->column();
    const int last = c.lastBasketPosition();
    if (QBZTBasketController* b = c.controllerAtIndex(last))
        b->basketView()->clickInHighlight();
    // The click only starts the change of basket. The selection, the basket's job and the rows are
    // awaited first, then the list's own job, so that the row count read afterwards is that of the
    // finished list.
    waitFor([&] { return c.currSelected() == last && c.jobDidTerminate() && window->model()->rowCount() > 0; });
    waitFor([&] { return list->jobDidTerminate() && !window->panel().progressTimerActive(); });
    const int shown = window->model()->rowCount();

    // The status line of a removal from the list, held while it is drawn:
    // the message with the count, the spinner and the Stop button.
    const auto stage = [&](bool removing, const QString& message) {
        // Puts the list in the state of a running job without starting one: not terminated, and
        // either removing or labelling, never both. The flags are set before the progress timer is
        // installed with the message.
        list->setJobDidTerminated(false);
        list->setIsRemoving(removing);
        list->setIsLabelling(!removing);
        list->setNotShowStop(false);
        // The start time is in seconds, not milliseconds, and lies 4 seconds back, so the job
        // looks as if it had been running for a while.
        list->setStartTime(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 4);
        window->panel().installProgressTimerWithMessage(message, list);
    };
    // Takes back what stage set, then gives the progress timer up to 3 seconds to stop, so the
    // next stage does not begin with the old one still active.
    const auto unstage = [&] {
        list->setIsRemoving(false);
        list->setIsLabelling(false);
        list->setStartTime(0);
        list->setJobDidTerminated(true);
        waitFor([&] { return !window->panel().progressTimerActive(); }, 3000);
    };
    stage(true, QBZTErrorDelegate::replaceContentOfString(StringTable::localized("RemoveInProgress"),
                                                          {QString::number(shown)}));
    grab(QStringLiteral("actions-removal-in-progress.png"));
    unstage();
    list->setLabelCounts(2, shown);
    stage(false, QBZTErrorDelegate::replaceContentOfString(StringTable::localized("LabelProgress"),
                                                           {QStringLiteral("0"), QString::number(shown)}));
    QElapsedTimer tick;
    tick.start();
    // Used as a pause that keeps events running: the condition holds after 700 ms, before the 1000
    // ms limit, and the progress timer can work meanwhile.
    waitFor([&] { return tick.elapsed() > 700; }, 1000);
    grab(QStringLiteral("actions-labels-in-progress.png"));
    unstage();

    // Move to Trash from the Result menu: the options sheet, then Continue.
    list->resultMenuAction(7);
    QBZTMoveOptionsSheet* sheet = nullptr;
    // The sheet is looked up again on each try, as it may not exist yet. After a timeout the
    // pointer may still be null, hence the check below.
    waitFor([&] {
        sheet = window->findChild<QBZTMoveOptionsSheet*>();
        return sheet && sheet->isVisible();
    }, 5000);
    if (sheet) {
        settle();
        saveShot(sheet, shots + QStringLiteral("/actions-trash-options-sheet.png"), written);
        ++expected;
        // The actions are reached through an interface, so the cast crosses over to QObject for
        // findChild and gives null if the object behind it is not one.
        if (auto* owner = dynamic_cast<QObject*>(list->actions()))
            if (auto* panel = owner->findChild<QBZTMovePanel*>()) {
                // The alias settings: the replace-by-alias window by basket,
                // offering the window's own baskets.
                panel->setCreateAliasCheck(true);
                panel->settingsAliasAction(1);
                auto* alias = sheet->findChild<QBAliasWindow*>();
                auto* aliasSheet = sheet->findChild<QBAliasWindowSheet*>();
                if (alias && aliasSheet) {
                    alias->segmentAction(0);
                    // Each try also asks the alias window to update its status, so the gathering
                    // is followed from here. The wait can time out, which is why the root is
                    // tested again before its first child is used.
                    waitFor([&] {
                        alias->updateProgressStatus();
                        return !alias->isGathering() && alias->basketRoot();
                    }, 5000);
                    if (alias->basketRoot() && !alias->basketRoot()->children.empty())
                        alias->toggleBasket(alias->basketRoot()->children[0].get());
                    settle();
                    const QString aliasPath = shots + QStringLiteral("/actions-alias-by-basket-from-window.png");
                    if (aliasSheet->grab().save(aliasPath))
                        written << aliasPath;
                    // Counted whether or not the save worked, so a failed save shows up as a
                    // mismatch in the exit code.
                    ++expected;
                    alias->performAction(0);
                    aliasSheet->hide();
                }
                // The alias option was on only for its picture; it is turned off before 1
                // continues the move, while the 0 above merely closed the alias window.
                panel->setCreateAliasCheck(false);
                panel->performAction(1);
            }
        QApplication::setActiveWindow(window);
    }
    // The trashed items were the whole basket, so the list must become empty; the job and the
    // removal flag are awaited as well.
    waitFor([&] { return window->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); }, 20000);
    waitFor([&] { return !window->panel().progressTimerActive(); }, 3000);
    grab(QStringLiteral("actions-after-trash-basket.png"));
    if (QBZTBasketController* b = c.controllerAtIndex(0))
        b->basketView()->clickInHighlight();
    waitFor([&] { return c.currSelected() == 0 && c.jobDidTerminate() && window->model()->rowCount() > 0; });
    waitFor([&] { return list->jobDidTerminate() && !window->panel().progressTimerActive(); });
    grab(QStringLiteral("actions-after-trash-all-items.png"));

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    delete window;
    // The global pointer is cleared before the local preferences are destroyed, and after the
    // window that may use them is gone.
    SetGlobalPrefs(nullptr);
    return written.size() == expected ? 0 : 1;
}
