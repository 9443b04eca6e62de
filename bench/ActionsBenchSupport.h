#pragma once
// What the action galleries and the actions bench share: the items of a real
// search over a folder, sample files, and a stand-in result window with a
// sheet drawn where it hangs. Header-only: every bench/*.cpp is a program.
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "actions/QBZTMoveToTrash.h"
#include "results/QBZTFoundItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTreeWidget>

#include <functional>

namespace ferrow::actionsbench {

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

inline void waitFor(const std::function<bool()>& done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline FoundItemList foundFiles(const QString& folder)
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

inline void makePhotoFiles(const QString& folder, int count)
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
inline QMainWindow* makeWindow()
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

inline void showItems(QMainWindow* window, const FoundItemList& items)
{
    auto* list = static_cast<QTreeWidget*>(window->centralWidget());
    list->clear();
    for (size_t i = 0; i < items.size() && i < 40; ++i)
        list->addTopLevelItem(new QTreeWidgetItem({items[i]->name(), storedPathOf(items[i])}));
}

// The window with the sheet drawn where a sheet hangs: at the top, centred.
inline QImage compose(QMainWindow* window, QWidget* sheet)
{
    QImage image = window->grab().toImage();
    const QImage s = sheet->grab().toImage();
    QPainter p(&image);
    const int x = (image.width() - s.width()) / 2;
    p.fillRect(x - 1, 0, s.width() + 2, s.height() + 1, QColor(0, 0, 0, 60));
    p.drawImage(x, 0, s);
    return image;
}

} // namespace ferrow::actionsbench
