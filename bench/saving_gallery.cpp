// Shows the saved-result, export and columns-chooser dialogs over a real
// duplicates search of a sample tree.
//   bench_saving_gallery --shots DIR  writes columns-chooser.png (from the
//                                     list), columns-chooser-export.png,
//                                     export-accessory-html.png,
//                                     export-accessory-text.png and
//                                     saved-result-reopened.png (a saved
//                                     result reopened after one copy was
//                                     deleted) into DIR
//                                     (use QT_QPA_PLATFORM=offscreen)
#include "GalleryResultWindow.h"
#include "GalleryShots.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/QBZTSearchController.h"
#include "foundation/GlobalState.h"
#include "platform/ObjectRegistry.h"
#include "results/QBZTExportHtml.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/QBZTSavedResult.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultWindow.h"
#include "results/ui/ResultSaving.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

using namespace ferrow;

namespace {

using namespace gallery;

// A main window keeps the size it was opened with, while a dialog or bare widget is first fitted
// to its contents. Pending layout and paint events are then handled so that the picture shows the
// settled state.
bool save(QWidget& w, const QString& path, QStringList& written)
{
    if (!qobject_cast<QMainWindow*>(&w))
        w.adjustSize();
    QCoreApplication::processEvents();
    return saveShot(&w, path, written);
}

// Returns once the list is filled. The shots need that, and so does the saving step in main, which
// takes all items from the window's controller.
QBZTResultWindow* openWindow(const QVariantMap& result)
{
    QBZTResultWindow* window = openResultWindow(result, {1100, 420});
    waitUntilListed(window);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = requiredShotsFolder(app.arguments(), "bench_saving_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;
    SetIsQuickLookAvailable(true);
    // Comes before the first result window is opened, so that both windows of this run are made
    // with it in effect.
    QBZTBasketColumnView::installInResultWindows();
    QTemporaryDir dir;
    const QString home = makeHomeSample(dir.path());
    Search search;
    const QVariantMap result = runSearch(home, search);
    QBZTResultWindow* window = openWindow(result);
    QStringList written;

    // The chooser from the list.
    QBZTFoundItemsController* c = window->panel().resultList()->foundItemsController();
    {
        // The live columns with none disabled; the chooser for the export further down is given
        // the columns that the HTML export rules out.
        QBZTColumnsDialog chooser(c->currentColumns(), {}, c->isPriority(), window);
        chooser.show();
        save(chooser, shots + "/columns-chooser.png", written);
    }
    // The export panel's accessory view and its chooser.
    {
        QBZTExportAccessory accessory;
        accessory.resize(520, 34);
        accessory.show();
        save(accessory, shots + "/export-accessory-html.png", written);
        // The same accessory is switched over, so the second picture differs from the first by the
        // format alone.
        accessory.setFormat(false);
        save(accessory, shots + "/export-accessory-text.png", written);
        QBZTColumnsDialog chooser(c->currentColumns(), exporthtml::disabledColumns(), false, window);
        chooser.show();
        save(chooser, shots + "/columns-chooser-export.png", written);
    }

    // Saved, one copy deleted, reopened.
    const QString file = dir.path() + "/Duplicates.ztli";
    // Gathered from the open window while both files deleted below are still on disk.
    savedresult::SaveRequest r;
    r.items = c->allItems();
    // Without a basket column the request keeps its default basket fields. With one, the call
    // returns the baskets and reports through the pointer whether there are manual ones.
    if (QBZTBasketColumn* column = c->basketCntrl())
        r.basketsInfo = column->allBasketsContentInfo(&r.hasManualBaskets);
    r.windowSettings = savedresult::windowSettings(QStringLiteral("Duplicates in Documents"), *c);
    QString error;
    if (!savedresult::writeSavedResult(file, r, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    // The order matters: removed after the save and before the read, the files are gone by the
    // time the saved entries are looked up. The count of entries not found is printed at the end.
    QFile::remove(home + "/Downloads/Quarterly Report Q3.pdf");
    QFile::remove(home + "/Desktop/household-budget (2).csv");
    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    if (!back.ok) {
        QTextStream(stderr) << back.error << "\n";
        return 1;
    }
    // No search is run on this controller; the reopened result refers to it by its registry ID. It
    // is held until main returns, and so outlives the window made from that result.
    auto engine = std::make_unique<QBZTSearchController>();
    QBZTResultWindow* reopened = openWindow(savedresult::resultDictionary(back, ObjectRegistry::idOf(engine.get()), 0));
    reopened->listView()->resizeColumnToContents(int(reopened->model()->columnIdentifiers().indexOf("Name")));
    save(*reopened, shots + "/saved-result-reopened.png", written);
    QTextStream(stdout) << "not found: " << back.notFound << "\n" << written.join('\n') << "\n";
    // Deleted by hand so that both windows are gone before the locals are destroyed, the
    // controller, the sample folder and finally the application object among them.
    delete reopened;
    delete window;
    return 0;
}
