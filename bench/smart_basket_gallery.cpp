// Shows the smart baskets of a result window over a real duplicates search of
// two folders: the default pair chosen by the smart-basket search, a saved
// basket that keeps the newest copies and one that stays empty.
//   bench_smart_basket_gallery              opens the window
//   bench_smart_basket_gallery --shots DIR  writes the screenshots into DIR
//                                           (use QT_QPA_PLATFORM=offscreen)
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppColumnSessions.h"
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
#include <QLineEdit>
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


QVariantMap savedRecord(int id, const QVariantMap& criteria)
{
    return {{"Basket id", id},
            {"Criteria", criteria},
            {"Columns", QBFerrowAppColumnSessions::defaultListViewSessions().value("1000").toList()}};
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    QString shots;
    if (i >= 0) {
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_smart_basket_gallery --shots DIR\n";
            return 2;
        }
        shots = args.at(i + 1);
        QDir().mkpath(shots);
    }

    QBFerrowAppPreferences prefsDelegate;
    std::unique_ptr<QBZTPreferences> prefs =
        QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.smartbasketgallery")}, &prefsDelegate);
    SetGlobalPrefs(prefs.get());
    SetIsQuickLookAvailable(true);
    InstallSmartBasketPanel();
    InstallSmartBasketSearch();
    QBZTBasketColumnView::installInResultWindows();

    // Two saved baskets loaded with every result.
    const QVariantMap newest{{"basketName", "Newest copy of each group"}, {"loadAlways", true},
                             {"isDateModifiedGroup", true},
                             {"dateModifiedGroupStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 1}, {"multipleReport", false}}}};
    const QVariantMap large{{"basketName", "Files over 1 GB"}, {"loadAlways", true}, {"isSize", true},
                            {"sizeStruct", QVariantMap{{"whichItem", 3}, {"size", qulonglong(1000000000)}}}};
    prefs->setObject(QVariantMap{{"Newest copy of each group", savedRecord(3, newest)},
                                 {"Files over 1 GB", savedRecord(4, large)}},
                     "Baskets");
    prefs->setObject(4, "Last Basket id");

    Search search;
    const QStringList folders = makeSampleTree(dir.path());
    // Give the copies different modification times, the archive's older.
    for (const QString& f : {QStringLiteral("/Archive 2023/Reports/Quarterly Report Q3 (copy).pdf"),
                             QStringLiteral("/Archive 2023/Photos/IMG_0412.jpg"),
                             QStringLiteral("/Archive 2023/Music/01 Morning Light.mp3")}) {
        QFile file(dir.path() + f);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime().addDays(-400), QFileDevice::FileModificationTime);
    }
    const QVariantMap result = runSearch(folders, search);

    auto* window = new QBZTResultWindow;
    window->resize(1040, 480);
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
    window->splitter()->setSizes({300, 740});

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
    QBZTBasketCntrl& c = column->column();
    const auto indexOfId = [&](int id) {
        for (int k = 0; k < c.basketsCount(); ++k)
            if (c.controllerAtIndex(k)->basketId() == id)
                return k;
        return -1;
    };
    const auto select = [&](int index) {
        if (QBZTBasketController* b = c.controllerAtIndex(index))
            b->basketView()->clickInHighlight();
        const int count = c.itemsCountForBasketAtIndex(index);
        waitFor([&] {
            return c.currSelected() == index && c.jobDidTerminate() && window->model()->rowCount() == count;
        });
        window->listView()->resizeColumnToContents(int(window->model()->columnIdentifiers().indexOf("Name")));
    };

    // "All but one item of each duplicate group" selected: the copies to trash.
    select(indexOfId(-1));
    save(QStringLiteral("smart-basket-filled.png"));
    // The saved basket that stays empty.
    select(indexOfId(4));
    save(QStringLiteral("smart-basket-empty.png"));
    // The default pair veiled while the column loads it.
    select(indexOfId(3));
    for (int id : {-2, -1})
        c.loadDefaultDidStartForBaketAtIndex(indexOfId(id));
    save(QStringLiteral("smart-basket-veiled.png"));
    for (int id : {-2, -1})
        c.loadDefaultDidEndForBaketAtIndex(indexOfId(id));
    // The saved basket's title being edited.
    if (QBZTBasketRow* row = column->rowAt(indexOfId(3))) {
        row->openFieldName();
        if (row->titleField())
            row->titleField()->setText(QStringLiteral("Newest copies"));
    }
    save(QStringLiteral("smart-basket-title-editing.png"));

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    delete window;
    SetGlobalPrefs(nullptr);
    return written.size() == 4 ? 0 : 1;
}
