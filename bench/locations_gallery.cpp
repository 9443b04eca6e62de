// Shots of the locations list: two volumes and two folders with one row
// selected and the priority steppers shown, the same rows small, and the
// search window with the list of this machine's volumes.
//   bench_locations_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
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
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

namespace {
void settle(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}

QString shot(QWidget* w, const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return w->grab().save(path) ? path : QString();
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i < 0 || i + 1 >= args.size()) {
        QTextStream(stderr) << "usage: bench_locations_gallery --shots DIR\n";
        return 2;
    }
    const QString dir = args.at(i + 1);
    QDir().mkpath(dir);
    QTextStream out(stdout);

    QBFerrowApp app;
    InstallApplicationViews(app);
    app.awakeFromNib();
    app.finishLaunching();
    RowAnimation::setTimeScale(0.05);

    // A second volume and two folders of the user.
    const QString backup = home.path() + QStringLiteral("/media/Backup");
    QDir().mkpath(backup);
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    QDir().mkpath(home.path() + QStringLiteral("/Pictures/Holidays 2024"));
    GetGlobalPrefs()->setObject(QStringList{home.path() + QStringLiteral("/Documents"),
                                            home.path() + QStringLiteral("/Pictures/Holidays 2024")},
                                QStringLiteral("Added Folders"));
    const QList<MountEntry> table = parseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:17 / " +
                                                   backup.toUtf8() + " rw - ext4 /dev/sdb1 rw\n");
    QBVolumeUtilities volumes(table, home.path() + QStringLiteral("/none"), home.path() + QStringLiteral("/none"));

    QBZTScanListCntrl list(QStringLiteral("1"));
    list.setVolumeUtilities(&volumes);
    list.setListWidth(260);
    list.awakeFromNib();
    list.installSummaryNotification();
    while (list.isWorking() || list.locationViewsArray().size() < 4)
        settle(20);
    settle(50);
    auto rows = list.folderRows();
    rows[0]->setLocationCheckValue(true, false);
    rows[2]->setLocationCheckValue(true, false);
    rows[3]->setLocationCheckValue(true, false);
    rows[3]->scanLocation()->priorityView()->setValue(2);
    list.managePriorityVisibility(nullptr);
    rows[2]->setIsSelected(true);

    QBZTScanListScroll scroll(&list);
    scroll.resize(260, list.scanListView()->frame().height() + 20);
    scroll.show();
    settle(100);
    out << shot(&scroll, dir, QStringLiteral("locations_list")) << '\n';

    GetGlobalPrefs()->setObject(true, QStringLiteral("Location Size"));
    list.changeAllLocationsSize();
    settle(300);
    out << shot(&scroll, dir, QStringLiteral("locations_list_small")) << '\n';

    // The search window as a person sees it, with this machine's volumes.
    QBZTSearchPanel* panel = DocumentController::shared().newDocument()->searchPanel();
    settle(800);
    if (auto* w = qobject_cast<QWidget*>(panel->panel()))
        out << shot(w, dir, QStringLiteral("search_window_locations")) << '\n';
    return 0;
}
