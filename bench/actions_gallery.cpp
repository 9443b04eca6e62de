// Shows the move engine's progress sheet over a stand-in result window while
// real jobs run: a trash of many small files and a move of them to another
// disk (/dev/shm, so the files are copied).
//   bench_actions_gallery              runs both jobs on screen
//   bench_actions_gallery --shots DIR  writes move-progress-trash.png and
//                                      move-progress-move.png into DIR
//                                      (use QT_QPA_PLATFORM=offscreen)
#include "GalleryShots.h"
#include "ActionsBenchSupport.h"
#include "actions/QBZTMoveToTrash.h"
#include "actions/ui/QBZTMoveProgressSheet.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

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
#include <QTreeWidget>

using namespace ferrow;

namespace {

using namespace actionsbench;

QVariantMap request(const FoundItemList& items, bool trash, QObject* window, const QString& destination = {})
{
    QVariantList list;
    for (const FoundItemPtr& i : items)
        list << QVariant::fromValue(i);
    return {{"items", list},           {"isTrash", trash},          {"isSameSearch", false},
            {"excludeFolder", true},   {"reportEmptyFolders", 0},   {"neastedEmptied", 0},
            {"window", QVariant::fromValue<QObject*>(window)},
            {"aliasDict", QVariantMap()}, {"destination", destination}, {"renameOption", 0},
            {"preserveDirOption", 0}};
}

// Runs one job; with a shot path, grabs the window and sheet once the sheet
// has been up for a while.
bool runJob(QBZTMoveToTrash& engine, QMainWindow* window, QBZTMoveProgressSheet* sheet, const QVariantMap& req,
            const QString& shot, QStringList& written)
{
    bool ended = false;
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.moveWithDict(req);
    QElapsedTimer t;
    t.start();
    bool grabbed = shot.isEmpty();
    while (!ended && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!grabbed && engine.panelAlreadyShown() && t.elapsed() > 1500) {
            grabbed = true;
            if (compose(window, sheet).save(shot))
                written << shot;
        }
    }
    QObject::disconnect(c);
    return grabbed;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_actions_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-gallery-XXXXXX"));

    // Enough files that each job runs past the half second after which the
    // sheet appears.
    const int count = 40000;
    QStringList written;
    bool ok = true;
    QBZTMoveToTrash engine;

    const QString trashSrc = home.path() + "/Pictures";
    makePhotoFiles(trashSrc, count);
    FoundItemList items = foundFiles(trashSrc);
    QMainWindow* window = makeWindow();
    showItems(window, items);
    window->show();
    auto* sheet = new QBZTMoveProgressSheet(&engine, window);
    ok &= runJob(engine, window, sheet, request(items, true, window),
                 shots.isEmpty() ? QString() : shots + "/move-progress-trash.png", written);

    const QString moveSrc = home.path() + "/Imported";
    makePhotoFiles(moveSrc, count);
    items = foundFiles(moveSrc);
    showItems(window, items);
    ok &= runJob(engine, window, sheet, request(items, false, window, shm.path()),
                 shots.isEmpty() ? QString() : shots + "/move-progress-move.png", written);

    for (const QString& w : written)
        QTextStream(stdout) << w << "\n";
    delete window;
    return ok ? 0 : 1;
}
