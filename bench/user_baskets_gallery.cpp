// Shows the user's baskets of a result window over a real duplicates search
// of two folders: a library container's label basket with its picture, a
// manual basket with items (and under a drop), a search basket.
//   bench_user_baskets_gallery              opens the window
//   bench_user_baskets_gallery --shots DIR  writes the screenshots into DIR
//                                           (use QT_QPA_PLATFORM=offscreen)
#include "GalleryShots.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "results/QBZTResultList.h"
#include <QPainter>
#include <QLineEdit>
#include <QToolButton>
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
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
#include <QTreeView>

using namespace ferrow;

namespace {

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

// Two places with copies within and across them.
QStringList makeSampleTree(const QString& root)
{
    const QString docs = root + QStringLiteral("/Documents");
    const QString archive = root + QStringLiteral("/Archive 2023");
    const QByteArray report = QByteArray("Quarterly report, third quarter.\n").repeated(900);
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0 sample photo bytes ").repeated(5200);
    const QByteArray song = QByteArray("ID3 sample song frames ").repeated(16000);
    const QByteArray sheet = QByteArray("name,amount\nrent,950\n").repeated(300);
    write(docs + "/Work/Quarterly Report Q3.pdf", report);
    write(docs + "/Downloads/Quarterly Report Q3.pdf", report);
    write(archive + "/Reports/Quarterly Report Q3 (copy).pdf", report);
    write(docs + "/Pictures/Holiday/IMG_0412.jpg", photo);
    write(archive + "/Photos/IMG_0412.jpg", photo);
    write(docs + "/Music/01 Morning Light.mp3", song);
    write(archive + "/Music/01 Morning Light.mp3", song);
    write(archive + "/Music/Backup/Morning Light.mp3", song);
    write(docs + "/Budget/household-budget.csv", sheet);
    write(docs + "/Desktop/household-budget (2).csv", sheet);
    write(docs + "/Work/notes.txt", "only one of these\n");
    return {docs, archive};
}

struct Search {
    QObject window;
    QuietProgress progress;
    std::unique_ptr<QBZTSearchController> engine;
};

QVariantMap runSearch(const QStringList& folders, Search& search)
{
    QVariantMap result;
    bool heard = false;
    NotificationCenter::distributed().addObserver(&search.window, searchkeys::kSearchDidTerminate,
                                                  ObjectRegistry::idString(&search.window),
                                                  [&](const Notification& n) {
                                                      result = n.userInfo;
                                                      heard = true;
                                                  });
    search.engine = QBZTSearchController::initWithObject(&search.window, &search.progress);
    QVariantList list;
    for (const QString& folder : folders) {
        LocationEntry entry;
        entry.path = folder;
        entry.name = QFileInfo(folder).fileName();
        list << entry.toMap();
    }
    const QVariantMap dict{{searchkeys::kListToScan, list},
                           {"isContent", true},
                           {"contentStruct", QVariantMap{{"isData", true}}},
                           {"isSize", true},
                           {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
    search.engine->prepareToSearchWithDict(dict);
    QElapsedTimer t;
    t.start();
    while (!heard && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    search.engine->waitForSearchThread();
    return result;
}

void waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // The gallery's preferences live in its own folder.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_user_baskets_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;

    QBFerrowAppPreferences prefsDelegate;
    std::unique_ptr<QBZTPreferences> prefs =
        QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.userbasketsgallery")}, &prefsDelegate);
    SetGlobalPrefs(prefs.get());
    SetIsQuickLookAvailable(true);
    InstallSmartBasketPanel();
    QBZTBasketColumnView::installInResultWindows();

    Search search;
    const QVariantMap result = runSearch(makeSampleTree(dir.path()), search);

    auto* window = new QBZTResultWindow;
    window->resize(1040, 600);
    window->show();
    QApplication::setActiveWindow(window);
    waitFor([&] { return window->panel().windowIsActive(); }, 2000);
    window->panel().showResult(result);
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    if (shots.isEmpty() || !column) {
        const int code = app.exec();
        delete window;
        SetGlobalPrefs(nullptr);
        return code;
    }
    window->splitter()->setSizes({290, 750});

    QStringList written;
    const auto save = [&](const QString& name) {
        settle();
        waitFor([&] { return !window->panel().progressTimerActive(); }, 3000);
        settle();
        const QString path = shots + QLatin1Char('/') + name;
        if (window->grab().save(path))
            written << path;
    };
    QBZTFoundItemsController* items = nullptr;
    waitFor([&] {
        items = window->panel().foundItemsController();
        return items && items->loadingIsComplete();
    });
    window->panel().setShowWindowTerminated(true);
    waitFor([&] { return !window->panel().progressTimerActive(); });
    window->listView()->resizeColumnToContents(int(window->model()->columnIdentifiers().indexOf("Name")));
    QBZTBasketCntrl& c = column->column();

    // A library container: an iTunes playlist with its cover picture.
    QImage cover(64, 64, QImage::Format_ARGB32);
    {
        cover.fill(QColor(200, 60, 90));
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(250, 210, 80));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(14, 14, 36, 36));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QRectF(28, 28, 8, 8));
    }
    const QString coverPath = dir.path() + QStringLiteral("/cover.png");
    cover.save(coverPath);
    auto* playlist = new QBZTLabelBasketController(
        {{"isAppSupport", true},
         {"isiTunes", true},
         {"iTunesIconPath", dir.path() + QStringLiteral("/Documents/Music")},
         {"iTunesName", QStringLiteral("Road Trip Mix")},
         {"iTunesPath", dir.path() + QStringLiteral("/Documents/Music")},
         {"containerImagePath", coverPath}},
        2);
    playlist->initializeBasket();
    playlist->basketView()->setWindowIdString(c.windowIdString());
    c.addBasketView(playlist);
    playlist->basketView()->setFoundCount(3);
    playlist->basketView()->setFoundSize(1104000);
    c.triangleAction(playlist, true);
    playlist->basketView()->clickInHighlight();
    waitFor([&] { return c.currSelected() == c.indexOfBasket(playlist) && c.jobDidTerminate(); });
    save(QStringLiteral("user-baskets-label-large.png"));

    // A manual basket with items, its value box open.
    c.triangleAction(playlist, false);
    c.basketAction(-3);
    auto* manual = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    settle();
    // Typed into the open name field, as the user would.
    if (QBZTBasketRow* r = column->rowAt(c.lastBasketPosition()); r && r->titleField()) {
        r->titleField()->setText(QStringLiteral("Keep for taxes"));
        r->titleAction();
    } else {
        manual->titleAction(QStringLiteral("Keep for taxes"));
    }
    FoundItemList some;
    for (const FoundItemPtr& i : items->allItems())
        if (i->name().contains(QStringLiteral("Quarterly")) || i->name().contains(QStringLiteral("budget")))
            some.push_back(i);
    manual->additems(some);
    manual->changeBasketIcon();
    c.triangleAction(manual, true);
    manual->basketView()->clickInHighlight();
    waitFor([&] { return c.currSelected() == c.lastBasketPosition() && c.jobDidTerminate(); });
    window->listView()->selectAll();
    save(QStringLiteral("user-baskets-manual-with-items.png"));

    // The same basket under a drop (another basket selected).
    c.controllerAtIndex(0)->basketView()->clickInHighlight();
    waitFor([&] { return c.currSelected() == 0 && c.jobDidTerminate(); });
    manual->draggingEntered(true);
    for (int k = 0; k < 5; ++k)
        manual->draggingUpdated();
    save(QStringLiteral("user-baskets-manual-drop.png"));
    manual->draggingExited();
    c.triangleAction(manual, false);

    // A search basket made by the search field.
    FoundItemList found;
    for (const FoundItemPtr& i : items->allItems())
        if (i->name().contains(QStringLiteral("IMG"), Qt::CaseInsensitive))
            found.push_back(i);
    c.newSearchBasketWithDict({{"name", QStringLiteral("IMG")}, {"items", QVariant::fromValue(found)}});
    auto* searchBasket = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    c.triangleAction(searchBasket, true);
    waitFor([&] { return c.currSelected() == c.lastBasketPosition() && c.jobDidTerminate(); });
    save(QStringLiteral("user-baskets-search.png"));

    // Small baskets: the label image of the small set, the icon as composed.
    c.basketAction(-8);
    waitFor([&] { return column->isAnimating(); }, 2000);
    waitFor([&] { return !column->isAnimating(); }, 3000);
    save(QStringLiteral("user-baskets-small.png"));
    c.basketAction(-8);
    waitFor([&] { return !column->isAnimating(); }, 3000);

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    delete window;
    SetGlobalPrefs(nullptr);
    return written.size() == 5 ? 0 : 1;
}
