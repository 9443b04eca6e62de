// Shows the image browser of a result window over a real duplicates search of
// painted photos, and the path bars.
//   bench_image_browser_gallery --shots DIR  writes browser-by-group-active.png,
//       browser-by-group-inactive.png, browser-by-name.png,
//       pathbar-table.png, pathbar-labelled-selected.png and
//       pathbar-breadcrumb.png into DIR
//       (use QT_QPA_PLATFORM=offscreen)
#include "GalleryPictures.h"
#include "GalleryShots.h"
#include "GalleryResultWindow.h"
#include "foundation/GlobalState.h"
#include "platform/FinderInfo.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

namespace {

using namespace gallery;

// A photo tree: pictures painted here (JPEG and PNG, several sizes), copied
// into other folders so they form duplicate groups.
QString makeSampleTree(const QString& root)
{
    const QString home = root + QStringLiteral("/Pictures");
    const QStringList names{"Beach sunset.jpg", "Mountain lake.jpg", "IMG_0412.jpg", "Harbour at dawn.png",
                            "Family picnic in the park, summer 2023.jpg", "Forest trail.png", "Snow.jpg"};
    const QList<QSize> sizes{{1600, 1000}, {800, 1200}, {1200, 900}, {640, 640}, {2000, 1100}, {700, 1000}, {900, 600}};
    for (int n = 0; n < names.size(); ++n) {
        const QString first = home + "/Holiday 2023/" + names[n];
        QDir().mkpath(QFileInfo(first).path());
        painting(n, sizes[n]).save(first, nullptr, 90);
        const int copies = 1 + n % 3;
        if (n == 0) {
            // The folder of the originals wears a red label.
            FinderInfo info;
            info.setFinderFlags(0x000C);
            writeFinderInfo(home + "/Holiday 2023", info);
        }
        for (int c = 0; c < copies; ++c) {
            const QString other = home + (c == 0 ? "/Imported/" : c == 1 ? "/Backup/Old/" : "/Desktop/") + names[n];
            QDir().mkpath(QFileInfo(other).path());
            QFile::copy(first, other);
        }
    }
    return home;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = requiredShotsFolder(app.arguments(), "bench_image_browser_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;
    SetIsQuickLookAvailable(true);
    QTemporaryDir dir;
    Search search;
    const QVariantMap result = runSearch(makeSampleTree(dir.path()), search);

    QBZTResultWindow* window = openResultWindow(result, {1000, 640});
    waitUntilListed(window);

    QBZTResultViews* views = window->resultViews();
    views->switchViewAction(2);
    QBResultIKBrowser* browser = views->browser();
    QStringList written;
    const auto settle = [&] {
        browser->viewport()->repaint();
        browser->thumbnails().waitForDone();
        QCoreApplication::processEvents();
        browser->viewport()->repaint();
        QCoreApplication::processEvents();
    };
    window->model()->itemAtRow(1)->setUserFlag();
    window->model()->itemAtRow(4)->setUserFlag();
    browser->selectionModel()->select(window->model()->index(2, browser->modelColumn()),
                                      QItemSelectionModel::ClearAndSelect);
    settle();
    saveShot(window, shots + "/browser-by-group-active.png", written);
    bool active = false;
    browser->setWindowActiveSource([&] { return active; });
    settle();
    saveShot(window, shots + "/browser-by-group-inactive.png", written);
    browser->setWindowActiveSource([&] { return true; });
    views->sortPopupAction(3); // by name
    window->panel().resultList()->waitForSort();
    waitFor([&] { return !window->panel().progressTimerActive(); });
    QCoreApplication::processEvents();
    views->zoomSliderAction(0.15);
    settle();
    saveShot(window, shots + "/browser-by-name.png", written);

    // The list with its path bar: the table, then the breadcrumb face.
    views->switchViewAction(1);
    window->listView()->selectionModel()->clearSelection();
    window->listView()->selectRows({3});
    QCoreApplication::processEvents();
    QSplitter* split = views->listHorizontalSplit();
    split->setSizes({400, 130});
    QCoreApplication::processEvents();
    // The pane's face fades in: shot once it is whole.
    const auto faded = [&] {
        QElapsedTimer t;
        t.start();
        waitFor([&] { return t.elapsed() > 400; }, 1000);
    };
    faded();
    saveShot(window, shots + "/pathbar-table.png", written);
    // A labelled folder's row, selected: the label's dot beside the icon.
    if (auto* table = views->listPathBar()->table(); table && table->count() > 2) {
        table->setCurrentRow(table->count() - 2);
        QCoreApplication::processEvents();
        saveShot(views->listPathBar(), shots + "/pathbar-labelled-selected.png", written);
        table->clearSelection();
    }
    split->setSizes({520, 22});
    QCoreApplication::processEvents();
    faded();
    saveShot(window, shots + "/pathbar-breadcrumb.png", written);

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    delete window;
    return written.size() == 6 ? 0 : 1;
}
