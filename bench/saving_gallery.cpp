// Shows the saved-result, export and columns-chooser dialogs over a real
// duplicates search of a sample tree.
//   bench_saving_gallery --shots DIR  writes columns-chooser.png (from the
//                                     list), columns-chooser-export.png,
//                                     export-accessory-html.png,
//                                     export-accessory-text.png and
//                                     saved-result-reopened.png (a saved
//                                     result reopened after one copy was
//                                     deleted) into DIR
//                                     (use QT_QPA_PLATFORM=offscreen)
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/QBZTExportHtml.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/QBZTSavedResult.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultWindow.h"
#include "results/ui/ResultSaving.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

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

// A home-like tree with copies in several places.
QString makeSampleTree(const QString& root)
{
    const QString home = root + QStringLiteral("/Documents");
    const QByteArray report = QByteArray("Quarterly report, third quarter.\n").repeated(900);
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0 sample photo bytes ").repeated(5200);
    const QByteArray song = QByteArray("ID3 sample song frames ").repeated(16000);
    const QByteArray sheet = QByteArray("name,amount\nrent,950\n").repeated(300);
    write(home + "/Work/Quarterly Report Q3.pdf", report);
    write(home + "/Work/Old/Quarterly Report Q3 (copy).pdf", report);
    write(home + "/Downloads/Quarterly Report Q3.pdf", report);
    write(home + "/Pictures/Holiday 2023/IMG_0412.jpg", photo);
    write(home + "/Pictures/Imported/IMG_0412.jpg", photo);
    write(home + "/Music/Album/01 Morning Light.mp3", song);
    write(home + "/Downloads/01 Morning Light.mp3", song);
    write(home + "/Music/Backup/Morning Light.mp3", song);
    write(home + "/Budget/household-budget.csv", sheet);
    write(home + "/Desktop/household-budget (2).csv", sheet);
    write(home + "/Work/notes.txt", "only one of these\n");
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
    if (!qobject_cast<QMainWindow*>(&w))
        w.adjustSize();
    QCoreApplication::processEvents();
    if (!w.grab().save(path))
        return false;
    written << path;
    return true;
}

QBZTResultWindow* openWindow(const QVariantMap& result)
{
    auto* window = new QBZTResultWindow;
    window->resize(1100, 420);
    window->show();
    QApplication::setActiveWindow(window);
    window->panel().showResult(result);
    waitFor([&] { return window->model()->rowCount() > 0 && window->panel().resultList()->jobDidTerminate(); });
    window->panel().setShowWindowTerminated(true);
    waitFor([&] { return !window->panel().progressTimerActive(); });
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i < 0 || i + 1 >= args.size()) {
        QTextStream(stderr) << "usage: bench_saving_gallery --shots DIR\n";
        return 2;
    }
    const QString shots = args.at(i + 1);
    QDir().mkpath(shots);
    SetIsQuickLookAvailable(true);
    QBZTBasketColumnView::installInResultWindows();
    QTemporaryDir dir;
    const QString home = makeSampleTree(dir.path());
    Search search;
    const QVariantMap result = runSearch(home, search);
    QBZTResultWindow* window = openWindow(result);
    QStringList written;

    // The chooser from the list.
    QBZTFoundItemsController* c = window->panel().resultList()->foundItemsController();
    {
        QBZTColumnsDialog chooser(c->currentColumns(), {}, c->isPriority(), window);
        chooser.show();
        save(chooser, shots + "/columns-chooser.png", written);
    }
    // The export panel's accessory view and its chooser.
    {
        QBZTExportAccessory accessory;
        accessory.resize(520, 34);
        accessory.show();
        save(accessory, shots + "/export-accessory-html.png", written);
        accessory.setFormat(false);
        save(accessory, shots + "/export-accessory-text.png", written);
        QBZTColumnsDialog chooser(c->currentColumns(), exporthtml::disabledColumns(), false, window);
        chooser.show();
        save(chooser, shots + "/columns-chooser-export.png", written);
    }

    // Saved, one copy deleted, reopened.
    const QString file = dir.path() + "/Duplicates.ztli";
    savedresult::SaveRequest r;
    r.items = c->allItems();
    if (QBZTBasketColumn* column = c->basketCntrl())
        r.basketsInfo = column->allBasketsContentInfo(&r.hasManualBaskets);
    r.windowSettings = savedresult::windowSettings(QStringLiteral("Duplicates in Documents"), *c);
    QString error;
    if (!savedresult::writeSavedResult(file, r, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QFile::remove(home + "/Downloads/Quarterly Report Q3.pdf");
    QFile::remove(home + "/Desktop/household-budget (2).csv");
    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    if (!back.ok) {
        QTextStream(stderr) << back.error << "\n";
        return 1;
    }
    auto engine = std::make_unique<QBZTSearchController>();
    QBZTResultWindow* reopened = openWindow(savedresult::resultDictionary(back, ObjectRegistry::idOf(engine.get()), 0));
    reopened->listView()->resizeColumnToContents(int(reopened->model()->columnIdentifiers().indexOf("Name")));
    save(*reopened, shots + "/saved-result-reopened.png", written);
    QTextStream(stdout) << "not found: " << back.notFound << "\n" << written.join('\n') << "\n";
    delete reopened;
    delete window;
    return 0;
}
