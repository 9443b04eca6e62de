// Shows the move engine's progress sheet over a stand-in result window while
// real jobs run: a trash of many small files and a move of them to another
// disk (/dev/shm, so the files are copied).
//   bench_actions_gallery              runs both jobs on screen
//   bench_actions_gallery --shots DIR  writes move-progress-trash.png and
//                                      move-progress-move.png into DIR
//                                      (use QT_QPA_PLATFORM=offscreen)
#include "actions/QBZTMoveToTrash.h"
#include "actions/ui/QBZTMoveProgressSheet.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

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

void waitFor(const std::function<bool()>& done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

FoundItemList foundFiles(const QString& folder)
{
    QObject window;
    QuietProgress progress;
    QVariantMap result;
    bool heard = false;
    NotificationCenter::distributed().addObserver(&window, searchkeys::kSearchDidTerminate,
                                                  ObjectRegistry::idString(&window), [&](const Notification& n) {
                                                      result = n.userInfo;
                                                      heard = true;
                                                  });
    auto engine = QBZTSearchController::initWithObject(&window, &progress);
    LocationEntry entry;
    entry.path = folder;
    entry.name = QFileInfo(folder).fileName();
    engine->prepareToSearchWithDict({{searchkeys::kListToScan, QVariantList{entry.toMap()}},
                                     {"isName", true},
                                     {"nameStruct", QVariantMap{{"isUnique", true}}},
                                     {"isKind", true},
                                     {"kindStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 3}}}});
    waitFor([&] { return heard; });
    engine->waitForSearchThread();
    FoundItemList items;
    const QVariant v = result.value(searchkeys::kResult);
    if (v.metaType() == QMetaType::fromType<SearchResultList>())
        if (SearchResultList nodes = v.value<SearchResultList>())
            for (const auto& node : *nodes)
                items.push_back(QBZTFoundItem::itemWithTreeNode(*node, quint32(items.size() + 1)));
    return items;
}

void makeFiles(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString sub = QStringLiteral("%1/Photos %2").arg(folder).arg(i / 400);
        if (i % 400 == 0)
            QDir().mkpath(sub);
        QFile f(QStringLiteral("%1/IMG_%2.jpg").arg(sub).arg(i, 5, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("\xFF\xD8\xFF\xE0 sample ").repeated(40 + i % 7));
    }
}

// A stand-in for the result window: a list of the found items.
QMainWindow* makeWindow()
{
    auto* w = new QMainWindow;
    w->setWindowTitle(QStringLiteral("Ferrow - Same content"));
    auto* list = new QTreeWidget;
    list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Path")});
    list->header()->resizeSection(0, 180);
    w->setCentralWidget(list);
    w->resize(760, 440);
    return w;
}

void showItems(QMainWindow* window, const FoundItemList& items)
{
    auto* list = static_cast<QTreeWidget*>(window->centralWidget());
    list->clear();
    for (size_t i = 0; i < items.size() && i < 40; ++i)
        list->addTopLevelItem(new QTreeWidgetItem({items[i]->name(), storedPathOf(items[i])}));
}

// The window with the sheet drawn where a sheet hangs: at the top, centred.
QImage compose(QMainWindow* window, QWidget* sheet)
{
    QImage image = window->grab().toImage();
    const QImage s = sheet->grab().toImage();
    QPainter p(&image);
    const int x = (image.width() - s.width()) / 2;
    p.fillRect(x - 1, 0, s.width() + 2, s.height() + 1, QColor(0, 0, 0, 60));
    p.drawImage(x, 0, s);
    return image;
}

QVariantMap request(const FoundItemList& items, bool trash, QObject* window, const QString& destination = {})
{
    QVariantList list;
    for (const FoundItemPtr& i : items)
        list << QVariant::fromValue(i);
    return {{"items", list},           {"isTrash", trash},          {"isSameSearch", false},
            {"excludeFolder", true},   {"reportEmptyFolders", 0},   {"neastedEmptied", 0},
            {"window", QVariant::fromValue<QObject*>(window)},
            {"aliasDict", QVariantMap()}, {"destination", destination}, {"renameOption", 0},
            {"preserveDirOption", 0}};
}

// Runs one job; with a shot path, grabs the window and sheet once the sheet
// has been up for a while.
bool runJob(QBZTMoveToTrash& engine, QMainWindow* window, QBZTMoveProgressSheet* sheet, const QVariantMap& req,
            const QString& shot, QStringList& written)
{
    bool ended = false;
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.moveWithDict(req);
    QElapsedTimer t;
    t.start();
    bool grabbed = shot.isEmpty();
    while (!ended && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!grabbed && engine.panelAlreadyShown() && t.elapsed() > 1500) {
            grabbed = true;
            if (compose(window, sheet).save(shot))
                written << shot;
        }
    }
    QObject::disconnect(c);
    return grabbed;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    QString shots;
    if (i >= 0) {
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_actions_gallery --shots DIR\n";
            return 2;
        }
        shots = args.at(i + 1);
        QDir().mkpath(shots);
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    QTemporaryDir shm(QStringLiteral("/dev/shm/ferrow-gallery-XXXXXX"));

    // Enough files that each job runs past the half second after which the
    // sheet appears.
    const int count = 40000;
    QStringList written;
    bool ok = true;
    QBZTMoveToTrash engine;

    const QString trashSrc = home.path() + "/Pictures";
    makeFiles(trashSrc, count);
    FoundItemList items = foundFiles(trashSrc);
    QMainWindow* window = makeWindow();
    showItems(window, items);
    window->show();
    auto* sheet = new QBZTMoveProgressSheet(&engine, window);
    ok &= runJob(engine, window, sheet, request(items, true, window),
                 shots.isEmpty() ? QString() : shots + "/move-progress-trash.png", written);

    const QString moveSrc = home.path() + "/Imported";
    makeFiles(moveSrc, count);
    items = foundFiles(moveSrc);
    showItems(window, items);
    ok &= runJob(engine, window, sheet, request(items, false, window, shm.path()),
                 shots.isEmpty() ? QString() : shots + "/move-progress-move.png", written);

    for (const QString& w : written)
        QTextStream(stdout) << w << "\n";
    delete window;
    return ok ? 0 : 1;
}
