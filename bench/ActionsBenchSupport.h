#pragma once
// What the action galleries and the actions bench share: the items of a real
// search over a folder, sample files, and a stand-in result window with a
// sheet drawn where it hangs. Header-only: every bench/*.cpp is a program.
#include "GallerySearch.h"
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

inline void waitFor(const std::function<bool()>& done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The items of a search of the folder for files of one kind whose names
// are unique.
inline FoundItemList foundFiles(const QString& folder)
{
    gallery::Search search;
    const QVariantMap criteria{{"isName", true},
                               {"nameStruct", QVariantMap{{"isUnique", true}}},
                               {"isKind", true},
                               {"kindStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 3}}}};
    return gallery::foundItemsOf(gallery::runSearchWith({folder}, criteria, search, 120000));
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
