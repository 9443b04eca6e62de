// Shows a result window over a real duplicates search of a sample tree.
//   bench_results_gallery              opens the window
//   bench_results_gallery --shots DIR  writes result-loading.png,
//                                      result-loaded.png and
//                                      result-status.png, the list's shots
//                                      (result-list-active.png,
//                                      result-list-inactive.png,
//                                      result-list-flags.png) and
//                                      result-context-menu.png into DIR
//                                      (use QT_QPA_PLATFORM=offscreen)
#include "GalleryShots.h"
#include "engine/LocationEntry.h"
#include "GalleryResultWindow.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

using namespace ferrow;

namespace {

using namespace gallery;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_results_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;

    // As the application sets it at launch.
    SetIsQuickLookAvailable(true);
    QTemporaryDir dir;
    Search search;
    const QVariantMap result = runSearch(makeHomeSample(dir.path()), search);

    QBZTResultWindow* window = openResultWindow(result, {1000, 420});
    if (shots.isEmpty()) {
        QObject::connect(&app, &QApplication::lastWindowClosed, [&] { window->panel().setShowWindowTerminated(true); });
        const int code = app.exec();
        delete window;
        return code;
    }

    QStringList written;
    // Loading: shown at once, before the list is in.
    saveShot(window, shots + QStringLiteral("/result-loading.png"), written);
    // Loaded: every item listed, the status line clear again.
    waitUntilListed(window);
    window->listView()->resizeColumnToContents(int(window->model()->columnIdentifiers().indexOf("Name")));
    saveShot(window, shots + QStringLiteral("/result-loaded.png"), written);
    // A status message: the search field finds nothing.
    window->searchField()->setText(QStringLiteral("invoice"));
    emit window->searchField()->returnPressed();
    QCoreApplication::processEvents();
    saveShot(window, shots + QStringLiteral("/result-status.png"), written);

    // The list: group stripes and lines, the bullets of the selected group,
    // real kinds and dates; active, then inactive.
    QBZTResultList* list = window->panel().resultList();
    const auto col = [](const char* id, int position, int width) {
        return QVariantMap{{"identifier", id}, {"position", position}, {"width", width}};
    };
    window->resize(1180, 420);
    list->setListColumnsWithArray({col("DuplicateGroup", 0, 60), col("Check", 1, 22), col("SystemLabel", 2, 22),
                                   col("Name", 3, 230), col("Size", 4, 80), col("Kind", 5, 140),
                                   col("Date_Modified", 6, 250), col("Parent", 7, 110), col("Path", 8, 300)});
    window->searchField()->clear();
    window->listView()->selectRows({3});
    window->listView()->viewport()->repaint();
    window->model()->waitForDiskValues();
    QCoreApplication::processEvents();
    saveShot(window, shots + QStringLiteral("/result-list-active.png"), written);
    window->panel().windowDidResignKey();
    window->listView()->viewport()->repaint();
    saveShot(window, shots + QStringLiteral("/result-list-inactive.png"), written);
    window->panel().windowDidBecomeKey();
    // A flag column: some items flagged, the context menu reads Flag/Unflag;
    // without it, Check/Uncheck.
    list->setListColumnsWithArray({col("DuplicateGroup", 0, 60), col("Flag", 1, 22), col("Name", 2, 230),
                                   col("Size", 3, 80), col("Extension", 4, 80), col("Kind", 5, 160),
                                   col("Date_Created", 6, 95), col("Path", 7, 300)});
    window->model()->itemAtRow(1)->setUserFlag();
    window->model()->itemAtRow(4)->setUserFlag();
    window->model()->refreshAll();
    window->listView()->viewport()->repaint();
    window->model()->waitForDiskValues();
    QCoreApplication::processEvents();
    saveShot(window, shots + QStringLiteral("/result-list-flags.png"), written);
    list->setListColumnsWithArray({col("DuplicateGroup", 0, 60), col("Check", 1, 22), col("Name", 2, 230),
                                   col("Size", 3, 80), col("Path", 4, 300)});
    window->listView()->deselectAll();
    window->listView()->selectRows({2});
    window->prepareContextMenu();
    window->contextMenu()->adjustSize();
    saveShot(window->contextMenu(), shots + QStringLiteral("/result-context-menu.png"), written);

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    delete window;
    return written.size() == 7 ? 0 : 1;
}
