// Shows the smart baskets of a result window over a real duplicates search of
// two folders: the default pair chosen by the smart-basket search, a saved
// basket that keeps the newest copies and one that stays empty.
//   bench_smart_basket_gallery              opens the window
//   bench_smart_basket_gallery --shots DIR  writes the screenshots into DIR
//                                           (use QT_QPA_PLATFORM=offscreen)
#include "GalleryPreferences.h"
#include "GalleryShots.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/LocationEntry.h"
#include "GalleryResultWindow.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppColumnSessions.h"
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
#include <QLineEdit>
#include <QTreeView>

using namespace ferrow;

namespace {

using namespace gallery;


// Stores two saved baskets in the preferences, searches a sample of two folders and opens the
// result window with its basket column. Without a shots folder the window is left to the user;
// otherwise baskets are selected by id and four pictures are saved. The preferences and the basket
// hooks have to be in place before the search runs and the window opens. Ids 3 and 4, given to the
// saved baskets here, are the ones looked up in the column later.
QVariantMap savedRecord(int id, const QVariantMap& criteria)
{
    return {{"Basket id", id},
            {"Criteria", criteria},
            {"Columns", QBFerrowAppColumnSessions::defaultListViewSessions().value("1000").toList()}};
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // Set before QApplication is made, so that settings files go into the temporary folder and
    // vanish with it.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_smart_basket_gallery");
    // No value ends the run, while an empty string is a valid answer that leads to the open window
    // further down.
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;

    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.smartbasketgallery"));
    SetIsQuickLookAvailable(true);
    InstallSmartBasketPanel();
    InstallSmartBasketSearch();
    // Has to come before the result window is opened, since the shots need its column to be a
    // QBZTBasketColumnView.
    QBZTBasketColumnView::installInResultWindows();

    // Two saved baskets loaded with every result.
    const QVariantMap newest{{"basketName", "Newest copy of each group"}, {"loadAlways", true},
                             {"isDateModifiedGroup", true},
                             {"dateModifiedGroupStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 1}, {"multipleReport", false}}}};
    // A later shot needs this basket empty, so the sample must hold no file over this limit.
    const QVariantMap large{{"basketName", "Files over 1 GB"}, {"loadAlways", true}, {"isSize", true},
                            {"sizeStruct", QVariantMap{{"whichItem", 3}, {"size", qulonglong(1000000000)}}}};
    // Each basket's name is both the key here and the basketName in its criteria, so the two have
    // to be changed together.
    prefs->setObject(QVariantMap{{"Newest copy of each group", savedRecord(3, newest)},
                                 {"Files over 1 GB", savedRecord(4, large)}},
                     "Baskets");
    // Equal to the highest id given above; raise it when a saved basket is added.
    prefs->setObject(4, "Last Basket id");

    Search search;
    const QStringList folders = makeTwoFolderSample(dir.path());
    // Give the copies different modification times, the archive's older.
    for (const QString& f : {QStringLiteral("/Archive 2023/Reports/Quarterly Report Q3 (copy).pdf"),
                             QStringLiteral("/Archive 2023/Photos/IMG_0412.jpg"),
                             QStringLiteral("/Archive 2023/Music/01 Morning Light.mp3")}) {
        QFile file(dir.path() + f);
        // ReadWrite matters: WriteOnly alone would truncate the file, and the copy would no longer
        // equal its original. The times are set before the search so that it finds them in place.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime().addDays(-400), QFileDevice::FileModificationTime);
    }
    const QVariantMap result = runSearch(folders, search);

    QBZTResultWindow* window = openResultWindow(result, {1040, 480});
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    if (shots.isEmpty() || !column)
        return showUntilQuit(app, window);
    // The two widths add up to the 1040 of the window.
    window->splitter()->setSizes({300, 740});

    QStringList written;
    const auto save = [&](const QString& name) { saveWhenStill(window, shots, name, written); };
    waitUntilLoaded(window);
    QBZTBasketCntrl& c = column->column();
    // Turns a basket id into its position in the column. The default pair has the ids -1 and -2,
    // so the -1 returned for an unknown id is a position that does not exist, not a basket.
    const auto indexOfId = [&](int id) {
        for (int k = 0; k < c.basketsCount(); ++k)
            if (c.controllerAtIndex(k)->basketId() == id)
                return k;
        return -1;
    };
    const auto select = [&](int index) {
        if (QBZTBasketController* b = c.controllerAtIndex(index))
            b->basketView()->clickInHighlight();
        const int count = c.itemsCountForBasketAtIndex(index);
        // The click only starts the change, so this waits until the column has moved, its job has
        // ended and the list holds the basket's number of rows. The row count alone would not do:
        // two baskets of three items each would look the same.
        waitFor([&] {
            return c.currSelected() == index && c.jobDidTerminate() && window->model()->rowCount() == count;
        });
        // The column is found by its identifier, not a fixed position, because each saved basket
        // carries its own list of columns.
        window->listView()->resizeColumnToContents(int(window->model()->columnIdentifiers().indexOf("Name")));
    };

    // "All but one item of each duplicate group" selected: the copies to trash.
    select(indexOfId(-1));
    save(QStringLiteral("smart-basket-filled.png"));
    // The saved basket that stays empty.
    select(indexOfId(4));
    save(QStringLiteral("smart-basket-empty.png"));
    // The default pair veiled while the column loads it.
    select(indexOfId(3));
    // Starts the veil by hand on both baskets. The matching end calls after the shot are needed,
    // or the veil would still be there in the last picture.
    for (int id : {-2, -1})
        c.loadDefaultDidStartForBaketAtIndex(indexOfId(id));
    save(QStringLiteral("smart-basket-veiled.png"));
    for (int id : {-2, -1})
        c.loadDefaultDidEndForBaketAtIndex(indexOfId(id));
    // The saved basket's title being edited.
    if (QBZTBasketRow* row = column->rowAt(indexOfId(3))) {
        row->openFieldName();
        // The field is asked for only after the row was told to open it, and may still be null.
        if (row->titleField())
            row->titleField()->setText(QStringLiteral("Newest copies"));
    }
    save(QStringLiteral("smart-basket-title-editing.png"));

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    // The window goes first, while the global preferences are still set, in case its destructor
    // reads them.
    delete window;
    SetGlobalPrefs(nullptr);
    // Each of the four save() calls is expected to add one name, so this number has to change when
    // a shot is added or removed.
    return written.size() == 4 ? 0 : 1;
}
