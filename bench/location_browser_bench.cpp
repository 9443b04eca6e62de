// Opening a folder row's browser on a folder of 20,000 entries: the listing
// (on the main thread, as the browser does it) and the first display of the
// tree, offscreen.
//   bench_location_browser_bench [count]   (use QT_QPA_PLATFORM=offscreen)
#include "app/QBZTLocationController.h"
#include "app/QBZTLocationFileSystem.h"
#include "app/QBZTScanLocation.h"
#include "app/ui/QBZTLocationOutlineView.h"
#include "app/ui/QBZTScanListScroll.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace ferrow;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i) {
        QFile f(dir.path() + QStringLiteral("/item %1.txt").arg(i));
        f.open(QIODevice::WriteOnly);
    }
    QTextStream out(stdout);
    // The listing alone.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        auto items = QBZTLocationFileSystem::listFolder(dir.path(), {}, false);
        out << "listing " << items.size() << " entries: " << t.elapsed() << " ms\n";
    }
    // The browser opened and shown.
    QObject owner;
    auto* row = QBZTLocationController::initWithDict({{"path", dir.path()}, {"name", "many"}}, nullptr, &owner);
    QWidget host;
    host.resize(260, 400);
    auto* widget = new QBZTScanLocationWidget(row->scanLocation(), &host);
    row->setTriangleEnabled(true);
    host.show();
    QElapsedTimer t;
    t.start();
    row->scanLocation()->triangleAction(true);
    row->scanLocation()->setFrameSize(QSize(260, QBZTScanLocation::kBigHeight + QBZTLocationController::kBoxHeight));
    QApplication::processEvents();
    widget->grab();
    out << "browser open and drawn (" << widget->outline()->model()->rowCount() << " rows): " << t.elapsed()
        << " ms\n";
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    out << "peak memory: " << ru.ru_maxrss / 1024 << " MB\n";
    return 0;
}
