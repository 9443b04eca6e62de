// The image browser over 5,000 images of its own (JPEG and PNG, several
// sizes): the time until every visible thumbnail is shown, and the longest
// main-thread stall (a 16 ms timer's worst delay) while the browser scrolls
// from top to bottom and back in steps.
//   QT_QPA_PLATFORM=offscreen bench_image_browser_bench
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace ferrow;

namespace {

// The search's progress sheet: nothing to show here.
class QuietProgress : public QObject, public QBZTSearchProgressDelegate {
public:
    void prepareToSearch() override {}
    bool wasStopped() override { return false; }
    void setFoundCount(quint32) override {}
    void setCheckedCount(quint32) override {}
    void setItemsToCheckCount(quint32) override {}
    void setLocationName(const QVariantMap&) override {}
    void setMainInfoName(const QString&) override {}
    void setIsSearching(bool) override {}
    void stopAction() override {}
};

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A photo tree: pictures painted here (JPEG and PNG, several sizes), copied
// into other folders so they form duplicate groups.
QImage painting(int n, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv((n * 47) % 360, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((n * 47 + 40) % 360, 200, 120));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((n * 83) % 360, 180, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * (0.25 + 0.1 * (n % 5)), size.height() * 0.35), size.height() * 0.18,
                  size.height() * 0.18);
    p.setBrush(QColor(30, 70 + 20 * (n % 4), 40));
    QPolygonF hills;
    hills << QPointF(0, size.height());
    for (int x = 0; x <= 8; ++x)
        hills << QPointF(size.width() * x / 8.0, size.height() * (0.6 + 0.12 * ((x * (n + 3)) % 3)));
    hills << QPointF(size.width(), size.height());
    p.drawPolygon(hills);
    return img;
}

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

// The search that found the result: it must outlive the window that takes
// its nodes over.
struct Search {
    QObject window;
    QuietProgress progress;
    std::unique_ptr<QBZTSearchController> engine;
};

QVariantMap runSearch(const QString& folder, Search& search)
{
    QObject& window = search.window;
    QuietProgress& progress = search.progress;
    QVariantMap result;
    bool heard = false;
    NotificationCenter::distributed().addObserver(&window, searchkeys::kSearchDidTerminate,
                                                  ObjectRegistry::idString(&window),
                                                  [&](const Notification& n) {
                                                      result = n.userInfo;
                                                      heard = true;
                                                  });
    std::unique_ptr<QBZTSearchController>& engine = search.engine;
    engine = QBZTSearchController::initWithObject(&window, &progress);
    LocationEntry entry;
    entry.path = folder;
    entry.name = QFileInfo(folder).fileName();
    const QVariantMap dict{{searchkeys::kListToScan, QVariantList{entry.toMap()}},
                           {"isContent", true},
                           {"contentStruct", QVariantMap{{"isData", true}}},
                           {"isSize", true},
                           {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
    engine->prepareToSearchWithDict(dict);
    QElapsedTimer t;
    t.start();
    while (!heard && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    engine->waitForSearchThread();
    return result;
}

void waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget& w, const QString& path, QStringList& written)
{
    if (!w.grab().save(path))
        return false;
    written << path;
    return true;
}

} // namespace

namespace {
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
