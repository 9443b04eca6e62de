// Times a search walk (no criteria: every item is queued and reported).
// Usage: bench_folder_walk FOLDER [RUNS]
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace ferrow;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // Text that is no number reads as 0, and max() turns 0 or a negative count into one run.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    for (int run = 0; run < runs; ++run) {
        // Each run has its own window object: its id string goes to the observer and the object
        // itself to the controller, which ties the notification to this run.
        QObject window;
        bool done = false;
        qulonglong found = 0;
        const auto token = NotificationCenter::distributed().addObserver(
            &window, searchkeys::kSearchDidTerminate, ObjectRegistry::idString(&window),
            [&](const Notification& n) {
                const auto list = n.userInfo.value(searchkeys::kResult).value<SearchResultList>();
                found = list ? list->size() : 0;
                done = true;
            });
        LocationEntry e;
        e.path = folder;
        e.name = QFileInfo(folder).fileName();
        QElapsedTimer t;
        t.start();
        auto c = QBZTSearchController::initWithObject(&window, nullptr);
        c->prepareToSearchWithDict({{searchkeys::kListToScan, QVariantList{e.toMap()}}});
        // The 50 ms is the longest one pass may go on handling events, not a sleep; the loop ends
        // once the callback has set done.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Waiting here puts the end of the search thread into the printed time, as t is read
        // afterwards.
        c->waitForSearchThread();
        std::printf("run %d: %llu items in %lld ms\n", run + 1, found, t.elapsed());
        // The callback holds found and done by reference, so it has to go before they do.
        NotificationCenter::distributed().removeObserver(token);
    }
    return 0;
}
