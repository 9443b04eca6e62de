// Shows the basket column of a result window over a real duplicates search of
// two folders.
//   bench_baskets_gallery              opens the window
//   bench_baskets_gallery --shots DIR  writes the column's screenshots into
//                                      DIR (use QT_QPA_PLATFORM=offscreen)
#include "GalleryPreferences.h"
#include "GalleryShots.h"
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

// Runs a search over a two-folder sample and opens its result window, then either leaves it to the
// user or drives the basket column through a fixed series of states with a screenshot after each.
// The states build on one another: each step starts from the selection, basket size and active
// window left by the one before, so moving a step changes later pictures. Clicks and activation
// take effect later, so a wait stands between most actions and their shot.
int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the folder with the sample and the preferences
    // outlasts every other local object.
    QTemporaryDir dir;
    // The gallery's preferences live in its own folder.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    // No value ends the program with code 2, while an empty string means that the window is just
    // shown.
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_baskets_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;

    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.basketsgallery"));
    SetIsQuickLookAvailable(true);
    InstallSmartBasketPanel();
    // Installed before the result window is opened, since the column is fetched from that window
    // right afterwards.
    QBZTBasketColumnView::installInResultWindows();

    Search search;
    const QVariantMap result = runSearch(makeTwoFolderSample(dir.path()), search);

    QBZTResultWindow* window = openResultWindow(result, {1040, 460});
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    if (shots.isEmpty() || !column)
        return showUntilQuit(app, window);
    // The two widths add up to the 1040 the window was opened with.
    window->splitter()->setSizes({290, 750});

    QStringList written;
    // The names gathered in written are printed at the end, and their count decides the exit code.
    const auto save = [&](const QString& name) { saveWhenStill(window, shots, name, written); };
    // Loaded: the all-items basket selected, the label baskets and the
    // default pair filled.
    waitUntilLoaded(window);
    window->listView()->resizeColumnToContents(int(window->model()->columnIdentifiers().indexOf("Name")));
    save(QStringLiteral("baskets-large-all-selected.png"));

    // A basket selected: "All but one item of each duplicate group".
    QBZTBasketCntrl& c = column->column();
    const int last = c.lastBasketPosition();
    if (QBZTBasketController* b = c.controllerAtIndex(last))
        b->basketView()->clickInHighlight();
    // The selection alone is not enough: the job must have ended and the list must hold rows
    // before the picture is taken.
    waitFor([&] { return c.currSelected() == last && c.jobDidTerminate() && window->model()->rowCount() > 0; });
    save(QStringLiteral("baskets-large-smart-selected.png"));

    // The all-items basket's values opened.
    c.setCriteriaDescription(QStringLiteral("<p>Items with the <b>same data contents</b> and the <b>same size</b>, "
                                            "in Documents and Archive 2023.</p>"),
                             0);
    c.triangleAction(c.controllerAtIndex(0), true);
    save(QStringLiteral("baskets-large-values-open.png"));
    // Closed again so that the later shots show the column without the opened values.
    c.triangleAction(c.controllerAtIndex(0), false);

    // The window inactive.
    QWidget other;
    other.resize(200, 100);
    other.show();
    // Activating a second window is what makes the result window inactive; other stays alive to
    // the end because it is used again for the small baskets.
    QApplication::setActiveWindow(&other);
    waitFor([&] { return !window->panel().windowIsActive(); }, 2000);
    save(QStringLiteral("baskets-large-inactive.png"));

    // Small baskets.
    QApplication::setActiveWindow(window);
    waitFor([&] { return window->panel().windowIsActive(); }, 2000);
    c.basketAction(-8);
    // Waits for the animation to start and then to end; waiting for the end alone could succeed
    // before it had begun.
    waitFor([&] { return column->isAnimating(); }, 2000);
    waitFor([&] { return !column->isAnimating(); }, 3000);
    save(QStringLiteral("baskets-small-active.png"));
    if (QBZTBasketController* b = c.controllerAtIndex(1))
        b->basketView()->clickInHighlight();
    // Rows are not asked for here, so a label basket with an empty list passes too.
    waitFor([&] { return c.currSelected() == 1 && c.jobDidTerminate(); });
    save(QStringLiteral("baskets-small-label-selected.png"));
    QApplication::setActiveWindow(&other);
    waitFor([&] { return !window->panel().windowIsActive(); }, 2000);
    save(QStringLiteral("baskets-small-inactive.png"));
    // Back to large baskets for the next run.
    c.basketAction(-8);
    waitFor([&] { return !column->isAnimating(); }, 3000);

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    // The window goes while the global preferences are still set; these are then cleared before
    // the local prefs object is destroyed on return.
    delete window;
    SetGlobalPrefs(nullptr);
    // Seven is the number of save calls above, so adding or removing a shot means changing it here
    // too.
    return written.size() == 7 ? 0 : 1;
}
