// The image browser over 5,000 images of its own (JPEG and PNG, several
// sizes): the time until every visible thumbnail is shown, and the longest
// main-thread stall (a 16 ms timer's worst delay) while the browser scrolls
// from top to bottom and back in steps.
//   QT_QPA_PLATFORM=offscreen bench_image_browser_bench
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
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
