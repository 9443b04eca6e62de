// Shows the image browser of a result window over a real duplicates search of
// painted photos, and the path bars.
//   bench_image_browser_gallery --shots DIR  writes browser-by-group-active.png,
//       browser-by-group-inactive.png, browser-by-name.png,
//       pathbar-table.png and pathbar-breadcrumb.png into DIR
//       (use QT_QPA_PLATFORM=offscreen)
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
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextStream>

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
    const QString home = root + QStringLiteral("/Pictures");
    const QStringList names{"Beach sunset.jpg", "Mountain lake.jpg", "IMG_0412.jpg", "Harbour at dawn.png",
                            "Family picnic in the park, summer 2023.jpg", "Forest trail.png", "Snow.jpg"};
    const QList<QSize> sizes{{1600, 1000}, {800, 1200}, {1200, 900}, {640, 640}, {2000, 1100}, {700, 1000}, {900, 600}};
    for (int n = 0; n < names.size(); ++n) {
        const QString first = home + "/Holiday 2023/" + names[n];
        QDir().mkpath(QFileInfo(first).path());
        painting(n, sizes[n]).save(first, nullptr, 90);
        const int copies = 1 + n % 3;
        for (int c = 0; c < copies; ++c) {
            const QString other = home + (c == 0 ? "/Imported/" : c == 1 ? "/Backup/Old/" : "/Desktop/") + names[n];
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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i < 0 || i + 1 >= args.size()) {
        QTextStream(stderr) << "usage: bench_image_browser_gallery --shots DIR\n";
        return 2;
    }
    const QString shots = args.at(i + 1);
    QDir().mkpath(shots);
    SetIsQuickLookAvailable(true);
    QTemporaryDir dir;
    Search search;
    const QVariantMap result = runSearch(makeSampleTree(dir.path()), search);

    auto* window = new QBZTResultWindow;
    window->resize(1000, 640);
    window->show();
    QApplication::setActiveWindow(window);
    waitFor([&] { return window->panel().windowIsActive(); }, 2000);
    window->panel().showResult(result);
    waitFor([&] { return window->model()->rowCount() > 0 && window->panel().resultList()->jobDidTerminate(); });
    window->panel().setShowWindowTerminated(true);
    waitFor([&] { return !window->panel().progressTimerActive(); });

    QBZTResultViews* views = window->resultViews();
    views->switchViewAction(2);
    QBResultIKBrowser* browser = views->browser();
    QStringList written;
    const auto settle = [&] {
        browser->viewport()->repaint();
        browser->thumbnails().waitForDone();
        QCoreApplication::processEvents();
        browser->viewport()->repaint();
        QCoreApplication::processEvents();
    };
    window->model()->itemAtRow(1)->setUserFlag();
    window->model()->itemAtRow(4)->setUserFlag();
    browser->selectionModel()->select(window->model()->index(2, browser->modelColumn()),
                                      QItemSelectionModel::ClearAndSelect);
    settle();
    save(*window, shots + "/browser-by-group-active.png", written);
    bool active = false;
    browser->setWindowActiveSource([&] { return active; });
    settle();
    save(*window, shots + "/browser-by-group-inactive.png", written);
    browser->setWindowActiveSource([&] { return true; });
    views->sortPopupAction(3); // by name
    window->panel().resultList()->waitForSort();
    waitFor([&] { return !window->panel().progressTimerActive(); });
    QCoreApplication::processEvents();
    views->zoomSliderAction(0.15);
    settle();
    save(*window, shots + "/browser-by-name.png", written);

    // The list with its path bar: the table, then the breadcrumb face.
    views->switchViewAction(1);
    window->listView()->selectRows({3});
    QCoreApplication::processEvents();
    QSplitter* split = views->listHorizontalSplit();
    split->setSizes({400, 130});
    QCoreApplication::processEvents();
    save(*window, shots + "/pathbar-table.png", written);
    split->setSizes({520, 22});
    QCoreApplication::processEvents();
    save(*window, shots + "/pathbar-breadcrumb.png", written);

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    delete window;
    return written.size() == 5 ? 0 : 1;
}
