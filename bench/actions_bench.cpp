// Speed of the move engine on 10,000 small files: trash, a move on the same
// disk, and a copy to /dev/shm (another file system). Each job runs through
// the engine as the result window runs it (worker, timer, log, restore
// file); the found items come from a real search of the tree first.
//   bench_actions_bench [COUNT]
#include "ActionsBenchSupport.h"
#include "actions/QBZTMoveToTrash.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

namespace {

using namespace actionsbench;

// The whole index goes into the name, so no name repeats across the subfolders, which suits the
// unique-name search in foundFiles. File 499 goes to d0 and file 500 starts d1. Contents grow with
// the digits: file 7 has 20 bytes, file 1234 has 80.
void makeFiles(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString sub = QStringLiteral("%1/d%2").arg(folder).arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(sub);
        QFile f(QStringLiteral("%1/file%2.txt").arg(sub).arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(i).repeated(20));
    }
}

// Answers the seconds from the request to jobDidEnd. The signal is connected before the job starts
// so that a quick end is not missed; after ten minutes the wait gives up and the time so far is
// answered.
double runJob(QBZTMoveToTrash& engine, const QVariantMap& request)
{
    bool ended = false;
    QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    QElapsedTimer t;
    t.start();
    engine.moveWithDict(request);
    waitFor([&] { return ended; }, 600000);
    // The handler refers to the local flag, and the engine outlives this call, so the connection
    // must be gone before the next job ends.
    QObject::disconnect(&engine, &QBZTMoveToTrash::jobDidEnd, nullptr, nullptr);
    return t.elapsed() / 1000.0;
}

QVariantMap request(const FoundItemList& items, bool trash, const QString& destination = {})
{
    QVariantList list;
    for (const FoundItemPtr& i : items)
        list << QVariant::fromValue(i);
    return {{"items", list},           {"isTrash", trash},          {"isSameSearch", false},
            {"excludeFolder", true},   {"reportEmptyFolders", 0},   {"neastedEmptied", 0},
            {"aliasDict", QVariantMap()}, {"destination", destination}, {"renameOption", 0},
            {"preserveDirOption", 0}};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir home;
    // Set before the engine is made, so that whatever follows the XDG folders lands in the
    // temporary home and is removed with it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-bench-XXXXXX"));
    QTextStream out(stdout);

    QBZTMoveToTrash engine;
    const QString trashSrc = home.path() + "/trash-src";
    makeFiles(trashSrc, count);
    FoundItemList items = foundFiles(trashSrc);
    out << "trash of " << items.size() << " files: " << runJob(engine, request(items, true)) << " s\n";
    out.flush();
    {
        // Putting them back from their restore record.
        const QStringList records = engine.permanentPaths();
        // Restoring is timed as a plain call: each record's call returns its own count, so there
        // is no jobDidEnd to wait for.
        QElapsedTimer t;
        t.start();
        int restored = 0;
        for (const QString& record : records)
            restored += engine.restoreItemsOfFileAtPath(record).restored;
        out << "restore of " << restored << " trashed files: " << t.elapsed() / 1000.0 << " s\n";
        out.flush();
    }

    // Source and destination lie in the same temporary folder, which keeps the move on one disk.
    const QString moveSrc = home.path() + "/move-src";
    const QString moveDest = home.path() + "/move-dest";
    makeFiles(moveSrc, count);
    QDir().mkpath(moveDest);
    items = foundFiles(moveSrc);
    out << "same-disk move of " << items.size() << " files: " << runJob(engine, request(items, false, moveDest))
        << " s\n";
    out.flush();
    {
        // undoMove takes no request, so runJob does not fit and its connect, wait and disconnect
        // are repeated here. This block has to come before the copy job, which uses the same
        // engine.
        bool ended = false;
        QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
        QElapsedTimer t;
        t.start();
        engine.undoMove();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(&engine, &QBZTMoveToTrash::jobDidEnd, nullptr, nullptr);
        out << "undo of that move (" << engine.lastRestoredCount() << " files): " << t.elapsed() / 1000.0 << " s\n";
        out.flush();
    }

    const QString copySrc = home.path() + "/copy-src";
    makeFiles(copySrc, count);
    items = foundFiles(copySrc);
    // The request is built as for the move above, with another destination. A rename cannot cross
    // file systems, so the bytes themselves have to be copied to /dev/shm.
    out << "copy of " << items.size() << " files to /dev/shm: "
        << runJob(engine, request(items, false, shm.path())) << " s\n";
    return 0;
}
