// The windows of undo and restore and the move and trash options, with real
// data: the options sheet of a trash, of a move and of Aperture items over a
// stand-in result window; the restore window listing the records of two real
// trash jobs; and the progress sheet while a large record is restored.
//   bench_restore_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
#include "GalleryShots.h"
#include "actions/QBZTMoveActions.h"
#include "actions/QBZTMovePanel.h"
#include "ActionsBenchSupport.h"
#include "actions/QBZTMoveToTrash.h"
#include "actions/QBZTRestore.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTMoveProgressSheet.h"
#include "actions/ui/QBZTRestoreWindow.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

using namespace ferrow;

namespace {

using namespace actionsbench;


// Packs the items and the window into the dictionary the engine takes, starts a trash job and
// keeps the event loop turning in waitFor until the engine signals its end. Returns false if
// waitFor came back without that signal.
bool trashAll(QBZTMoveToTrash& engine, const FoundItemList& items, QObject* window)
{
    QVariantList list;
    for (const FoundItemPtr& i : items)
        list << QVariant::fromValue(i);
    bool ended = false;
    // Connected before the job starts, so an end signalled during the moveWithDict call is seen
    // too. The lambda writes to a local of this function, and the engine outlives the call, so the
    // connection must be cut before returning.
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.moveWithDict({{"items", list}, {"isTrash", true}, {"isSameSearch", false}, {"excludeFolder", true},
                         {"reportEmptyFolders", 0}, {"neastedEmptied", 0},
                         {"window", QVariant::fromValue<QObject*>(window)}, {"aliasDict", QVariantMap()}});
    waitFor([&] { return ended; });
    QObject::disconnect(c);
    return ended;
}

// Makes ten passes over the pending events, each of at most about 10 ms. A pass returns early when
// nothing is pending, so this lets queued layout and painting happen but does not wait for a timer
// or a long job.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::requiredShotsFolder(app.arguments(), "bench_restore_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;
    QTemporaryDir home;
    // Both folders are set before the first trash job, so that the trash and the records are kept
    // under the temporary home, which is removed when main returns.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    QStringList written;
    // Only a picture that was really saved enters the list printed at the end; a failed save just
    // leaves its path out.
    const auto save = [&](const QImage& image, const QString& name) {
        const QString path = shots + QLatin1Char('/') + name;
        if (image.save(path))
            written << path;
    };

    // The options sheet over a result window with real found items.
    const QString photos = home.path() + "/Pictures";
    makePhotoFiles(photos, 120);
    FoundItemList items = foundFiles(photos);
    for (size_t k = 0; k < items.size(); k += 3)
        items[k]->setUserFlag();
    QMainWindow* window = makeWindow();
    showItems(window, items);
    window->show();
    QBZTMoveToTrash engine;
    QBZTMovePanel panel;
    auto* sheet = new QBZTMoveOptionsSheet(&panel, window);
    QBZTMoveActions actions(&engine, &panel, window);
    QBZTMoveActions::SearchFacts facts;
    facts.isSameSearch = true;
    actions.setSearchFacts(facts);
    actions.sendMoveActionWithItems(items, StringTable::localized("Trash_Selection"), 1);
    settle();
    save(compose(window, sheet), "move-options-trash.png");
    panel.performAction(0);
    actions.sendMoveActionWithItems(items, StringTable::localized("Move_Selection"), 0, home.path() + "/Sorted");
    // The options are changed while the sheet is open, after the request and before the picture,
    // so the shot shows them in their new state.
    panel.setRenameCheck(true);
    panel.emptyFoldersAction(true);
    panel.optionsMtxAction(1);
    settle();
    save(compose(window, sheet), "move-options-move.png");
    panel.performAction(0);
    QVariantMap aperture{{"window", QVariant::fromValue<QObject*>(window)},
                         {"delegate", QVariant::fromValue<QObject*>(&actions)},
                         {"isTrash", true},
                         {"info", StringTable::localized("Trash_Basket")},
                         {"sAvailable", true},
                         {"isAperture", true},
                         {"isMasterImages", false},
                         {"flagColumnIsInstalled", false},
                         {"isSameSearch", false}};
    // This stage hands its dictionary straight to the panel instead of going through
    // sendMoveActionWithItems, so the engine is given the items by hand first.
    engine.parkItemsToMove(items);
    panel.showPanelWithDict(aperture);
    settle();
    save(compose(window, sheet), "move-options-aperture.png");
    panel.performAction(0);
    settle();

    // Two real trash jobs, listed in the restore window.
    const QString docs = home.path() + "/Documents";
    makePhotoFiles(docs, 24);
    FoundItemList docItems = foundFiles(docs);
    // The 24 files are split into 7 and 17, which gives two records with different counts. The
    // split needs at least 7 found items.
    const FoundItemList first(docItems.begin(), docItems.begin() + 7);
    const FoundItemList second(docItems.begin() + 7, docItems.end());
    trashAll(engine, first, window);
    // More than a whole second passes between the jobs, so their times differ even when kept in
    // whole seconds.
    QThread::msleep(1200);
    trashAll(engine, second, window);
    QBZTRestore restore;
    QBZTRestoreWindow restoreWindow(&restore);
    restore.showWindow();
    restore.toggleRow(1);
    settle();
    save(restoreWindow.grab().toImage(), "restore-window.png");

    // A large record restored: the progress sheet in its restoring mode.
    const QString big = home.path() + "/Imported";
    makePhotoFiles(big, 30000);
    trashAll(engine, foundFiles(big), window);
    restore.permanentItems();
    // The large record is found by its count, not by its row: 7 and 17 stay under the limit, 30000
    // passes it.
    for (int r = 0; r < restore.rowCount(); ++r)
        if (restore.rows()[r].count > 1000)
            restore.toggleRow(r);
    bool grabbed = false;
    // The mover exists only once the restore has begun, so its panel signal is connected from
    // inside this handler. All of it must be in place before restoreAction.
    QObject::connect(&restore, &QBZTRestore::moveCtrlCreated, &restore, [&](QBZTMoveToTrash* mover) {
        QObject::connect(mover, &QBZTMoveToTrash::showPanelRequested, &restore, [&, mover] {
            QTimer::singleShot(700, &restore, [&, mover] {
                // The panel may be requested more than once, but one picture is enough; a job that
                // ended within the 700 ms has no progress left to show.
                if (grabbed || !mover->jobInProgress())
                    return;
                grabbed = true;
                auto* progress = restoreWindow.findChild<QBZTMoveProgressSheet*>();
                if (progress)
                    save(progress->grab().toImage(), "restore-progress.png");
            });
        });
    });
    restore.restoreAction(QBZTRestore::RestoreTag);
    settle();
    save(restoreWindow.grab().toImage(), "restore-window-after.png");

    for (const QString& w : written)
        QTextStream(stdout) << w << "\n";
    // Deleted by hand while the panel, the actions and the engine, all locals of main, still
    // exist.
    delete window;
    return 0;
}
