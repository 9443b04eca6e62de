// The windows of undo and restore and the move and trash options, with real
// data: the options sheet of a trash, of a move and of Aperture items over a
// stand-in result window; the restore window listing the records of two real
// trash jobs; and the progress sheet while a large record is restored.
//   bench_restore_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
#include "actions/QBZTMoveActions.h"
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTMoveToTrash.h"
#include "actions/QBZTRestore.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTMoveProgressSheet.h"
#include "actions/ui/QBZTRestoreWindow.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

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
#include <QThread>
#include <QTimer>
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


bool trashAll(QBZTMoveToTrash& engine, const FoundItemList& items, QObject* window)
{
    QVariantList list;
    for (const FoundItemPtr& i : items)
        list << QVariant::fromValue(i);
    bool ended = false;
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.moveWithDict({{"items", list}, {"isTrash", true}, {"isSameSearch", false}, {"excludeFolder", true},
                         {"reportEmptyFolders", 0}, {"neastedEmptied", 0},
                         {"window", QVariant::fromValue<QObject*>(window)}, {"aliasDict", QVariantMap()}});
    waitFor([&] { return ended; });
    QObject::disconnect(c);
    return ended;
}

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i < 0 || i + 1 >= args.size()) {
        QTextStream(stderr) << "usage: bench_restore_gallery --shots DIR\n";
        return 2;
    }
    const QString shots = args.at(i + 1);
    QDir().mkpath(shots);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    QStringList written;
    const auto save = [&](const QImage& image, const QString& name) {
        const QString path = shots + QLatin1Char('/') + name;
        if (image.save(path))
            written << path;
    };

    // The options sheet over a result window with real found items.
    const QString photos = home.path() + "/Pictures";
    makeFiles(photos, 120);
    FoundItemList items = foundFiles(photos);
    for (size_t k = 0; k < items.size(); k += 3)
        items[k]->setUserFlag();
    QMainWindow* window = makeWindow();
    showItems(window, items);
    window->show();
    QBZTMoveToTrash engine;
    QBZTMovePanel panel;
    auto* sheet = new QBZTMoveOptionsSheet(&panel, window);
    QBZTMoveActions actions(&engine, &panel, window);
    QBZTMoveActions::SearchFacts facts;
    facts.isSameSearch = true;
    actions.setSearchFacts(facts);
    actions.sendMoveActionWithItems(items, StringTable::localized("Trash_Selection"), 1);
    settle();
    save(compose(window, sheet), "move-options-trash.png");
    panel.performAction(0);
    actions.sendMoveActionWithItems(items, StringTable::localized("Move_Selection"), 0, home.path() + "/Sorted");
    panel.setRenameCheck(true);
    panel.emptyFoldersAction(true);
    panel.optionsMtxAction(1);
    settle();
    save(compose(window, sheet), "move-options-move.png");
    panel.performAction(0);
    QVariantMap aperture{{"window", QVariant::fromValue<QObject*>(window)},
                         {"delegate", QVariant::fromValue<QObject*>(&actions)},
                         {"isTrash", true},
                         {"info", StringTable::localized("Trash_Basket")},
                         {"sAvailable", true},
                         {"isAperture", true},
                         {"isMasterImages", false},
                         {"flagColumnIsInstalled", false},
                         {"isSameSearch", false}};
    engine.parkItemsToMove(items);
    panel.showPanelWithDict(aperture);
    settle();
    save(compose(window, sheet), "move-options-aperture.png");
    panel.performAction(0);
    settle();

    // Two real trash jobs, listed in the restore window.
    const QString docs = home.path() + "/Documents";
    makeFiles(docs, 24);
    FoundItemList docItems = foundFiles(docs);
    const FoundItemList first(docItems.begin(), docItems.begin() + 7);
    const FoundItemList second(docItems.begin() + 7, docItems.end());
    trashAll(engine, first, window);
    QThread::msleep(1200);
    trashAll(engine, second, window);
    QBZTRestore restore;
    QBZTRestoreWindow restoreWindow(&restore);
    restore.showWindow();
    restore.toggleRow(1);
    settle();
    save(restoreWindow.grab().toImage(), "restore-window.png");

    // A large record restored: the progress sheet in its restoring mode.
    const QString big = home.path() + "/Imported";
    makeFiles(big, 30000);
    trashAll(engine, foundFiles(big), window);
    restore.permanentItems();
    for (int r = 0; r < restore.rowCount(); ++r)
        if (restore.rows()[r].count > 1000)
            restore.toggleRow(r);
    bool grabbed = false;
    QObject::connect(&restore, &QBZTRestore::moveCtrlCreated, &restore, [&](QBZTMoveToTrash* mover) {
        QObject::connect(mover, &QBZTMoveToTrash::showPanelRequested, &restore, [&, mover] {
            QTimer::singleShot(700, &restore, [&, mover] {
                if (grabbed || !mover->jobInProgress())
                    return;
                grabbed = true;
                auto* progress = restoreWindow.findChild<QBZTMoveProgressSheet*>();
                if (progress)
                    save(progress->grab().toImage(), "restore-progress.png");
            });
        });
    });
    restore.restoreAction(QBZTRestore::RestoreTag);
    settle();
    save(restoreWindow.grab().toImage(), "restore-window-after.png");

    for (const QString& w : written)
        QTextStream(stdout) << w << "\n";
    delete window;
    return 0;
}
