// Shots of the locations list: two volumes and three folders with one row
// selected and the priority steppers shown, the same rows small, and the
// search window with the list of this machine's volumes.
//   bench_locations_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "GalleryApp.h"
#include "GalleryShots.h"
#include "app/LocationRowController.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"
#include "app/QBZTSearchPanel.h"
#include "app/RowAnimation.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTScanListScroll.h"
#include "app/ui/QBZTSearchWindow.h"
#include "foundation/GlobalState.h"
#include "foundation/QBVolumeUtilities.h"
#include "foundation/QBZTPreferences.h"
#include "platform/MountTable.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;
using ferrow::gallery::shot;

namespace {
// Builds one locations list over prepared folders and a made-up mount table, then takes it through
// a series of states and saves a picture of each. The states build on one another: checks,
// selection, row size, an open box, a drag and a rubber band are all applied to the same rows, so
// moving a step changes the later shots. After each change the event loop runs for a while, so
// that layout and animation have caught up before the picture is taken. The search window comes
// last and shows a separate document.
void settle(int ms = 0)
{
    gallery::settleFor(ms);
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the application, the list and the volumes all work
    // with paths inside this home.
    ferrow::gallery::GalleryHome home;
    QApplication qapp(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::requiredShotsFolder(qapp.arguments(), "bench_locations_gallery");
    if (!shotsArg)
        return 2;
    const QString dir = *shotsArg;
    QTextStream out(stdout);

    QBFerrowApp app;
    ferrow::gallery::launchWithViews(app);
    RowAnimation::setTimeScale(0.05);

    // A second volume and two folders of the user.
    const QString backup = home.path() + QStringLiteral("/media/Backup");
    QDir().mkpath(backup);
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    QDir().mkpath(home.path() + QStringLiteral("/Pictures/Holidays 2024"));
    // A name too long for the room beside the priority stepper.
    QDir().mkpath(home.path() + QStringLiteral("/Pictures/Scanned letters of the family archive"));
    // Stored before the list wakes up, so that these folders are there as rows 2 to 4, after the
    // two volumes. The row indexes used further down depend on this order.
    GetGlobalPrefs()->setObject(QStringList{home.path() + QStringLiteral("/Documents"),
                                            home.path() + QStringLiteral("/Pictures/Holidays 2024"),
                                            home.path() + QStringLiteral("/Pictures/Scanned letters of the family archive")},
                                QStringLiteral("Added Folders"));
    // Two lines in the format of Linux's mountinfo: the root on one device and the Backup folder
    // on another. The list thus shows the same two volumes on any machine, without mounting
    // anything.
    const QList<MountEntry> table = parseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:17 / " +
                                                   backup.toUtf8() + " rw - ext4 /dev/sdb1 rw\n");
    // The list is given the address of this object, so it has to be declared before the list and
    // outlive it.
    QBVolumeUtilities volumes(table, home.path() + QStringLiteral("/none"), home.path() + QStringLiteral("/none"));

    QBZTScanListCntrl list(QStringLiteral("1"));
    list.setVolumeUtilities(&volumes);
    list.setListWidth(260);
    list.awakeFromNib();
    list.installSummaryNotification();
    // Five rows are two volumes plus three added folders. The wait has no time limit, so the
    // number must follow any change to the folders or the mount table above.
    while (list.isWorking() || list.locationViewsArray().size() < 5)
        settle(20);
    settle(50);
    auto rows = list.folderRows();
    // Row 1 stays unchecked, so the shot shows both states. The priority steppers are updated
    // after the checks are set.
    rows[0]->setLocationCheckValue(true, false);
    rows[2]->setLocationCheckValue(true, false);
    rows[3]->setLocationCheckValue(true, false);
    rows[3]->scanLocation()->priorityView()->setValue(2);
    rows[4]->setLocationCheckValue(true, false);
    list.managePriorityVisibility(nullptr);
    rows[2]->setIsSelected(true);

    QBZTScanListScroll scroll(&list);    // the rows' width within its frame
    scroll.resize(262, list.scanListView()->frame().height() + 20);
    scroll.show();
    settle(100);
    out << shot(&scroll, dir, QStringLiteral("locations_list")) << '\n';

    GetGlobalPrefs()->setObject(true, QStringLiteral("Location Size"));
    list.changeAllLocationsSize();
    settle(300);
    out << shot(&scroll, dir, QStringLiteral("locations_list_small")) << '\n';

    // Big again; the Documents row's box open on its items, invisible ones
    // shown and dimmed, a few excluded.
    GetGlobalPrefs()->setObject(false, QStringLiteral("Location Size"));
    list.changeAllLocationsSize();
    settle(300);
    const QString docs = home.path() + QStringLiteral("/Documents");
    for (const char* d : {"Invoices", "Letters", "Photos", "Music", ".cache", "Mail.app/Contents"})
        QDir().mkpath(docs + QLatin1Char('/') + QLatin1String(d));
    // Opening for writing is enough to create each file empty. Files and folders must exist before
    // the row's box is opened below.
    for (const char* f : {"notes.txt", "Report 2024.pdf", ".hidden-settings"}) {
        QFile file(docs + QLatin1Char('/') + QLatin1String(f));
        file.open(QIODevice::WriteOnly);
    }
    QBZTLocationController* docRow = rows[2];
    docRow->checksAction(1, true);
    docRow->excludePath(docs + QStringLiteral("/Music"));
    docRow->excludePath(docs + QStringLiteral("/Letters"));
    docRow->scanLocation()->triangleAction(true);
    settle(400);
    // The open box has made the list taller, so its height is read again after the animation.
    scroll.resize(262, list.scanListView()->frame().height() + 10);
    settle(100);
    out << shot(&scroll, dir, QStringLiteral("locations_browser_open")) << '\n';
    if (auto* w = scroll.widgetForRow(docRow)) {
        QMenu* menu = w->excludedPopup()->menu();
        // popup() emits this signal as well, so slots connected to it run twice for this shot.
        emit menu->aboutToShow();
        // popup() returns at once, whereas exec() would block until the menu closes and leave no
        // chance to take the shot.
        menu->popup(QPoint(0, 0));
        settle(200);
        out << shot(menu, dir, QStringLiteral("locations_excluded_popup")) << '\n';
        menu->hide();
    }
    docRow->scanLocation()->triangleAction(false);
    settle(400);
    // The mouse positions below are fixed points in the viewport, and the rubber band starts at y
    // = 300, so the height must stay above that.
    scroll.resize(262, 330);
    settle(100);

    // A drag of a folder over the list.
    {
        // The drag events just point to this data and do not own it. It must live until the leave
        // event has been handled, and is deleted here afterwards.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(docs + QStringLiteral("/Photos"))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(scroll.viewport(), &enter);
        for (int k = 0; k < 3; ++k) {
            QDragMoveEvent move(QPoint(60, 60 + k), Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(scroll.viewport(), &move);
        }
        settle(100);
        out << shot(&scroll, dir, QStringLiteral("locations_drop_highlight")) << '\n';
        // Ends the drag, so that its highlight does not carry over into the rubber band shot.
        QDragLeaveEvent leave;
        QApplication::sendEvent(scroll.viewport(), &leave);
        delete data;
    }
    // A rubber band from the empty part below the rows up over two rows.
    for (auto* r : list.locationViewsArray())
        r->setIsSelected(false);
    {
        QWidget* vp = scroll.viewport();
        // The drag runs up and to the left, so the band covers x from 40 to 230 and y from 100 to
        // 300.
        const QPoint from(230, 300), to(40, 100);
        QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &press);
        // A move changes no button, hence NoButton, while the held left button is passed in the
        // state that follows.
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        settle(150);
        out << shot(&scroll, dir, QStringLiteral("locations_rubber_band")) << '\n';
        // Sent after the shot, since letting go of the button ends the band.
        QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(vp, &release);
    }

    // The search window as a person sees it, with this machine's volumes.
    QBZTSearchPanel* panel = DocumentController::shared().newDocument()->searchPanel();
    settle(800);
    if (auto* w = qobject_cast<QWidget*>(panel->panel()))
        out << shot(w, dir, QStringLiteral("search_window_locations")) << '\n';
    return 0;
}
