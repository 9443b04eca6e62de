// The image browser over 5,000 images of its own (JPEG and PNG, several
// sizes): the time until every visible thumbnail is shown, and the longest
// main-thread stall (a 16 ms timer's worst delay) while the browser scrolls
// from top to bottom and back in steps.
//   QT_QPA_PLATFORM=offscreen bench_image_browser_bench
// With --groups N: N pairs of small files (kept in /dev/shm when there is
// one), found as N groups, and the time of one repaint of the browser with
// its group bezels at the top of the list and at its end.
//   QT_QPA_PLATFORM=offscreen bench_image_browser_bench --groups 50000
#include "GalleryPictures.h"
#include "GalleryResultWindow.h"
#include "foundation/GlobalState.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTResultViews.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace ferrow;

namespace {

using namespace gallery;

// A photo tree: pictures painted here (JPEG and PNG, several sizes), copied
// into other folders so they form duplicate groups.
QString makeSampleTree(const QString& root)
{
    // 100 pictures (JPEG and PNG, several sizes), each copied into 50
    // folders: 5,000 images.
    const QString home = root + QStringLiteral("/Pictures");
    const QList<QSize> sizes{{640, 480}, {1024, 768}, {480, 800}, {1600, 1200}, {300, 300}};
    for (int n = 0; n < 100; ++n) {
        const QString name = QStringLiteral("picture %1.%2").arg(n, 3, 10, QLatin1Char('0')).arg(n % 2 ? "png" : "jpg");
        const QString first = home + "/f00/" + name;
        QDir().mkpath(QFileInfo(first).path());
        painting(n, sizes[n % sizes.size()]).save(first, nullptr, 85);
        for (int c = 1; c < 50; ++c) {
            const QString other = home + QStringLiteral("/f%1/").arg(c, 2, 10, QLatin1Char('0')) + name;
            QDir().mkpath(QFileInfo(other).path());
            QFile::copy(first, other);
        }
    }
    return home;
}

// Whether every row in view has its thumbnail (or is known unreadable).
bool visibleThumbnailsShown(QBResultIKBrowser* b)
{
    const QRect v = b->viewport()->rect();
    bool any = false;
    for (int r = 0; r < b->model()->rowCount(); ++r) {
        const QRect cell = b->visualRect(b->model()->index(r, b->modelColumn()));
        if (!cell.intersects(v))
            continue;
        any = true;
        const QString path = b->foundModel()->itemAtRow(r)->path();
        if (b->thumbnails().request(path, b->thumbnailSize()).isNull()
            && !b->thumbnails().failed(path, b->thumbnailSize()))
            return false;
    }
    return any;
}
// N pairs of small files: N duplicate groups.
QString makePairs(const QString& root, int pairs)
{
    const QString home = root + QStringLiteral("/Pairs");
    for (int n = 0; n < pairs; ++n) {
        const QString folder = home + QStringLiteral("/d%1").arg(n / 1000);
        if (n % 1000 == 0)
            QDir().mkpath(folder);
        const QByteArray bytes = QByteArray::number(n);
        for (const char* side : {"a", "b"}) {
            QFile f(folder + QStringLiteral("/%1-%2.txt").arg(n).arg(side));
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }
    }
    return home;
}

// Milliseconds per repaint of the browser's viewport, over a few repaints.
double repaintTime(QBResultIKBrowser* b)
{
    constexpr int kRepaints = 5;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRepaints; ++i)
        b->viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e6 / kRepaints;
}

int groupsBench(int pairs)
{
    QTextStream out(stdout);
    QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/ferrow-bench-XXXXXX") : QString());
    QElapsedTimer t;
    t.start();
    const QString tree = makePairs(dir.path(), pairs);
    Search search;
    const QVariantMap result = runSearch(tree, search);
    out << "made and searched " << pairs << " pairs in " << t.elapsed() << " ms\n";
    auto* window = new QBZTResultWindow;
    window->resize(1100, 760);
    window->show();
    window->resultViews()->switchViewAction(2);
    window->panel().showResult(result);
    waitFor([&] { return window->model()->rowCount() > 0 && window->panel().resultList()->jobDidTerminate(); }, 600000);
    window->panel().setShowWindowTerminated(true);
    QBResultIKBrowser* b = window->resultViews()->browser();
    out << "items: " << window->model()->rowCount() << ", groups: " << b->groupTable().size() << "\n";
    out << "one repaint at the top: " << repaintTime(b) << " ms\n";
    b->verticalScrollBar()->setValue(b->verticalScrollBar()->maximum());
    out << "one repaint at the end: " << repaintTime(b) << " ms\n";
    out.flush();
    delete window;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--groups")); at >= 0 && at + 1 < args.size())
        return groupsBench(args.at(at + 1).toInt());
    QTextStream out(stdout);
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    const QString tree = makeSampleTree(dir.path());
    out << "made 5000 images in " << t.elapsed() << " ms\n";
    out.flush();
    Search search;
    t.restart();
    const QVariantMap result = runSearch(tree, search);
    out << "search: " << t.elapsed() << " ms\n";

    auto* window = new QBZTResultWindow;
    window->resize(1100, 760);
    window->show();
    window->resultViews()->switchViewAction(2);
    window->panel().showResult(result);
    waitFor([&] { return window->model()->rowCount() > 0 && window->panel().resultList()->jobDidTerminate(); }, 60000);
    window->panel().setShowWindowTerminated(true);
    QBResultIKBrowser* b = window->resultViews()->browser();
    out << "items: " << window->model()->rowCount() << "\n";

    // Time until every visible thumbnail is shown.
    t.restart();
    b->viewport()->repaint();
    waitFor([&] { return visibleThumbnailsShown(b); }, 60000);
    out << "first screen of thumbnails shown: " << t.elapsed() << " ms\n";

    // Scroll down and back in steps, one step per 16 ms tick.
    QScrollBar* bar = b->verticalScrollBar();
    const int step = b->gridSize().height();
    qint64 worst = 0;
    qint64 ticks = 0;
    bool down = true;
    bool done = false;
    QElapsedTimer gap;
    QTimer timer;
    timer.setInterval(16);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (gap.isValid())
            worst = std::max(worst, gap.elapsed() - 16);
        gap.restart();
        ++ticks;
        if (down) {
            bar->setValue(bar->value() + step);
            if (bar->value() >= bar->maximum())
                down = false;
        } else {
            bar->setValue(bar->value() - step);
            if (bar->value() <= 0)
                done = true;
        }
    });
    t.restart();
    timer.start();
    waitFor([&] { return done; }, 120000);
    timer.stop();
    out << "scrolled " << bar->maximum() << " px down and back in " << ticks << " steps, " << t.elapsed()
        << " ms; longest main-thread stall: " << worst << " ms\n";
    t.restart();
    waitFor([&] { return visibleThumbnailsShown(b); }, 60000);
    out << "thumbnails of the last screen shown " << t.elapsed() << " ms after the scroll ended; reads: "
        << b->thumbnails().readsDone() << "\n";
    delete window;
    return 0;
}
