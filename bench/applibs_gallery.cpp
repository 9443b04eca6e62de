// Shots of the application-library row of the locations list: iTunes ticked
// with the priority steppers shown, the Aperture sub-row with its project
// picker, and the pop-up of excluded libraries.
//   bench_applibs_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home with made-up applications and libraries, so the
// user's preferences are not touched.
#include "GalleryApp.h"
#include "GalleryShots.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTASLocation.h"
#include "app/QBZTASLocationCntrl.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/RowAnimation.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTASLocationWidget.h"
#include "app/ui/QBZTScanListScroll.h"
#include "foundation/GlobalState.h"
#include "foundation/QBVolumeUtilities.h"
#include "foundation/QBZTPreferences.h"
#include "platform/MountTable.h"
#include "platform/Plist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

using namespace ferrow;
using ferrow::gallery::shot;

namespace {
void settle(int ms = 0)
{
    gallery::settleFor(ms);
}


// Opening a file for writing creates the file but not its folders, so these are made first.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Desktop entries of the four applications and a library for each.
void makeApplicationsAndLibraries(const QString& home)
{
    // Must match the XDG_DATA_HOME that main sets, because desktop entries are looked up in its
    // applications folder.
    const QString apps = home + QStringLiteral("/.local/share/applications/");
    const struct { const char* id; const char* name; int version; } entries[] = {
        {"com.apple.iTunes", "iTunes", 10}, {"com.apple.iPhoto", "iPhoto", 9},
        {"com.apple.Aperture", "Aperture", 3}, {"com.apple.Mail", "Mail", 4}};
    // The id becomes the file name and the version a key inside it: com.apple.iTunes.desktop says
    // version 10. Exec is /bin/true, so starting an entry would do nothing.
    for (const auto& e : entries)
        write(apps + QString::fromLatin1(e.id) + QStringLiteral(".desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true\nX-Ferrow-BundleVersion=%2\n")
                  .arg(QString::fromLatin1(e.name))
                  .arg(e.version)
                  .toUtf8());
    // The libraries are as small as they can be: iTunes has an empty track table and Mail just a
    // folder. iPhoto gets only its desktop entry.
    plist::writeFile(home + QStringLiteral("/Music/iTunes/iTunes Music Library.xml"),
                     QVariantMap{{QStringLiteral("Tracks"), QVariantMap()}}, plist::Format::Xml);
    QDir().mkpath(home + QStringLiteral("/Library/Mail"));
    const QString lib = home + QStringLiteral("/Pictures/Aperture Library.aplibrary");
    QDir().mkpath(lib + QStringLiteral("/Database/Folders"));
    QVariantList albums;
    const char* names[] = {"Iceland 2024", "Family", "Street photography", "Studio portraits"};
    int n = 0;
    for (const char* name : names) {
        // The counter goes up before use, so the first project is P1 with 120 * 1 + 7 = 127 photos
        // and the fourth P4 with 487. The same id names the album, its key list and its .apfolder
        // file, which ties the three together.
        const QString uuid = QStringLiteral("P%1").arg(++n);
        albums.append(QVariantMap{{QStringLiteral("uuid"), uuid}, {QStringLiteral("AlbumName"), QString::fromUtf8(name)},
                                  {QStringLiteral("Album Type"), QStringLiteral("4")},
                                  {QStringLiteral("PhotoCount"), 120 * n + 7},
                                  {QStringLiteral("KeyList"), QVariantList{uuid}}});
        plist::writeFile(lib + QStringLiteral("/Database/Folders/%1.apfolder").arg(uuid),
                         QVariantMap{{QStringLiteral("isInTrash"), false}}, plist::Format::Xml);
    }
    plist::writeFile(lib + QStringLiteral("/ApertureData.xml"), QVariantMap{{QStringLiteral("List of Albums"), albums}},
                     plist::Format::Xml);
    plist::writeFile(lib + QStringLiteral("/Info.plist"),
                     QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.1")}},
                     plist::Format::Xml);
    // Aperture's own preferences name the library's path, so this must be the folder filled above.
    plist::writeFile(home + QStringLiteral("/Library/Preferences/com.apple.Aperture.plist"),
                     QVariantMap{{QStringLiteral("LibraryPath"), lib}}, plist::Format::Xml);
}
} // namespace

int main(int argc, char** argv)
{
    ferrow::gallery::GalleryHome home;
    // The data home is where the made-up desktop entries are written. The system-wide data folders
    // point to a path that is not created, so applications installed on the machine stay out of
    // the shots. Both are set before QApplication starts.
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_DATA_DIRS", (home.path() + QStringLiteral("/none")).toUtf8());
    QApplication qapp(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::requiredShotsFolder(qapp.arguments(), "bench_applibs_gallery");
    if (!shotsArg)
        return 2;
    const QString dir = *shotsArg;
    QTextStream out(stdout);
    // The files must be on disk before the program starts and the list looks for applications.
    makeApplicationsAndLibraries(home.path());

    QBFerrowApp app;
    ferrow::gallery::launchWithViews(app);
    RowAnimation::setTimeScale(0.05);
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    // A made-up mount table with a single ext4 volume at the root, so the list looks the same
    // whatever disks the machine has.
    const QList<MountEntry> table = parseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
    // The list keeps a pointer to this object, so it is declared first and destroyed last.
    QBVolumeUtilities volumes(table, home.path() + QStringLiteral("/none"), home.path() + QStringLiteral("/none"));

    QBZTScanListCntrl list(QStringLiteral("1"));
    // The volumes and the width are handed over before awakeFromNib, so that the list has them
    // from its start.
    list.setVolumeUtilities(&volumes);
    list.setListWidth(340);
    list.awakeFromNib();
    list.installSummaryNotification();
    // The applications row comes only while events run, and appsSupport is null until then. Both
    // conditions must hold before the pointer is used below.
    while (list.isWorking() || !list.appsSupport())
        settle(20);
    settle(50);
    QBZTASLocationCntrl* apps = list.appsSupport();
    QBZTASLocation* row = apps->asLocationView();
    {
        // In a block of its own, so that this view of the list is gone before the second one is
        // made for the later shots.
        QBZTScanListScroll first(&list);
        first.resize(360, list.scanListView()->frame().height() + 10);
        first.show();
        settle(100);
        out << shot(&first, dir, QStringLiteral("applibs_row_initial")) << '\n';
    }

    // iTunes ticked beside the startup volume: both get priorities.
    list.folderRows().first()->setLocationCheckValue(true, false);
    row->appsCheckAction(QBZTASLocation::kITunes, true);
    // The two priorities differ, 1 for iTunes and 2 for the startup volume, so each stepper can be
    // told apart in the shot.
    row->priorityViewWithTag(QBZTASLocation::kITunes)->setValue(1);
    list.folderRows().first()->scanLocation()->priorityView()->setValue(2);
    // Decides anew whether the steppers show. It is called by hand here and after each later
    // change of ticks or exclusions.
    list.managePriorityVisibility(nullptr);
    // The first call opens the whole row, the second the iTunes part inside it. The outer row
    // stays open until the small-rows shot.
    row->triangleAction(0, true);
    row->triangleAction(QBZTASLocation::kITunesRow, true);
    settle(300);

    QBZTScanListScroll scroll(&list);
    scroll.resize(360, list.scanListView()->frame().height() + 10);
    scroll.show();
    settle(200);
    out << shot(&scroll, dir, QStringLiteral("applibs_row_itunes")) << '\n';

    // Aperture: its sub-row open on the project picker, one project left out.
    row->appsCheckAction(QBZTASLocation::kITunes, false);
    row->triangleAction(QBZTASLocation::kITunesRow, false);
    row->appsCheckAction(QBZTASLocation::kAperture, true);
    row->triangleAction(QBZTASLocation::kApertureRow, true);
    ApertureProjectTree* projects = row->projects();
    // The third child exists only with more than two projects. The library made above has four, so
    // one is left out and three stay ticked.
    if (projects->projectCount() > 2)
        projects->setItemChecked(projects->allProjectsItem()->child[2].get());
    list.managePriorityVisibility(nullptr);
    settle(300);
    // Opening or closing a part changes the list's height, so the view is fitted to it again,
    // after the wait that lets the row reach its new size.
    scroll.resize(360, list.scanListView()->frame().height() + 10);
    settle(200);
    out << shot(&scroll, dir, QStringLiteral("applibs_aperture_picker")) << '\n';

    // iTunes and Mail excluded: the pop-up lists them.
    row->appsCheckAction(QBZTASLocation::kAperture, false);
    row->triangleAction(QBZTASLocation::kApertureRow, false);
    // Both are unticked by now. Excluding them moves them from the row to the pop-up, which is
    // grabbed below.
    apps->excludeAction(QBZTASLocation::kITunes);
    apps->excludeAction(QBZTASLocation::kMail);
    list.managePriorityVisibility(nullptr);
    settle(300);
    scroll.resize(360, list.scanListView()->frame().height() + 10);
    settle(200);
    out << shot(&scroll, dir, QStringLiteral("applibs_excluded_row")) << '\n';
    for (auto* w : scroll.documentView()->findChildren<QBZTASLocationWidget*>()) {
        QMenu* menu = w->excludedPopup()->menu();
        emit menu->aboutToShow();
        // Unlike exec, popup returns at once, so the menu can be grabbed while it is open.
        menu->popup(QPoint(0, 0));
        settle(200);
        out << shot(menu, dir, QStringLiteral("applibs_excluded_popup")) << '\n';
        menu->hide();
    }
    // Small rows.
    GetGlobalPrefs()->setObject(true, QStringLiteral("Location Size"));
    row->triangleAction(0, false);
    settle(100);
    // Takes no size itself, so the preference is set before the call. The longer wait lets the
    // rows settle before their new height is read.
    list.changeAllLocationsSize();
    settle(400);
    scroll.resize(360, list.scanListView()->frame().height() + 10);
    settle(100);
    out << shot(&scroll, dir, QStringLiteral("applibs_small")) << '\n';
    return 0;
}
