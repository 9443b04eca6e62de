// Shows the four smart-basket panes as the panel makes them, with values,
// and the Misc pane while its iTunes list loads and after the loading was
// stopped. The library files are written into a private home.
//
//   bench_sb_panes_gallery              opens the samples
//   bench_sb_panes_gallery --shots DIR  writes a PNG of each into DIR
//                                       (use QT_QPA_PLATFORM=offscreen)
#include "engine/SearchRecords.h"
#include "platform/Plist.h"
#include "results/QBZTFoundItem.h"
#include "smartbaskets/QBZTSBAttributesView.h"
#include "smartbaskets/QBZTSBMiscView.h"
#include "smartbaskets/QBZTSBMusicView.h"
#include "smartbaskets/QBZTSBPhotoView.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

using namespace ferrow;

namespace {

// Builds one playlist entry with the keys of the library's property list. The extra map is taken
// by value, filled in and handed back, so a caller's own keys such as "Master" stay beside the
// three set here. For example, playlist(6, "Chill", {3}) gives id 6, that name and an item list of
// one map, {"Track ID": 3}.
QVariantMap playlist(int id, const QString& name, const QList<int>& tracks, QVariantMap extra = {})
{
    QVariantList items;
    for (int t : tracks)
        items.append(QVariantMap{{"Track ID", t}});
    extra.insert("Playlist ID", id);
    extra.insert("Name", name);
    extra.insert("Playlist Items", items);
    return extra;
}

// Makes one found item for each id, with no file behind it on disk. The id serves as file name,
// inode, node number and track ID at once, so songs({3}) gives /music/3.mp3 with track ID 3. The
// track ID is the number that the playlists list, so the two sets of ids have to agree for an item
// to be in a playlist.
FoundItemList songs(const QList<int>& ids)
{
    FoundItemList out;
    for (int id : ids) {
        TreeToCheck n;
        n.item.ref.setPath(QStringLiteral("/music/%1.mp3").arg(id));
        n.item.ref.inode = quint64(id);
        FoundItemPtr item = QBZTFoundItem::itemWithTreeNode(n, quint32(id));
        item->setTrackID(id);
        out.push_back(item);
    }
    return out;
}

QBZTSBMiscView::Settings miscSettings(const FoundItemList& items)
{
    QBZTSBMiscView::Settings s;
    s.isSameSearch = true;
    s.isiTunes = s.isiPhoto = s.isMail = true;
    s.isMulipleLocations = true;
    // Two of the labels share the title "Music" and differ in folder and number, so a choice among
    // them has to go by number. The values given to the Misc pane below pick 0 and 2, which are
    // those two.
    s.labelBaskets = {{"Music", "/home/me/Music", 0, {}}, {"Backup", "/media/backup", 1, {}}, {"Music", "/srv/Music", 2, {}}};
    // The lambda keeps its own copy of the list, since it outlives this function's argument, and
    // gives the same items whatever number it is asked for.
    s.foundItems = [items](int) { return std::optional<FoundItemList>(items); };
    return s;
}

// The scroll area takes ownership of the pane and has no parent itself, so it can be shown as a
// window. Its height is the pane's hint plus 4, up to 900: a hint of 500 gives 504, one of 1200
// gives 900 and a scroll bar.
QWidget* scrolled(QWidget* pane)
{
    auto* area = new QScrollArea;
    area->setWidget(pane);
    area->setWidgetResizable(true);
    area->resize(600, qMin(900, pane->sizeHint().height() + 4));
    return area;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // HOME is changed before the application object and the panes exist, so that a home folder
    // looked up later is the temporary one and not the user's.
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();

    const QString lib = home.path() + "/Music/iTunes/iTunes Music Library.xml";
    // The new temporary folder is empty, so the folders above the library file are made first.
    QDir().mkpath(QFileInfo(lib).path());
    // The playlists refer to tracks by number and the track table stays empty. Tracks 5 and 9 have
    // no found item below, so "Music" and "Road trip" reach beyond the search result. Playlist 5
    // is the one the Misc pane's values select.
    plist::writeFile(lib, QVariantMap{{"Tracks", QVariantMap{}},
                                      {"Playlists", QVariantList{playlist(1, "Library", {1, 2, 3, 4}, {{"Master", true}}),
                                                                 playlist(2, "Music", {1, 2, 3, 4, 5}, {{"Distinguished Kind", 4}}),
                                                                 playlist(5, "Road trip", {1, 2, 9}),
                                                                 playlist(6, "Chill", {3})}}});
    const FoundItemList items = songs({1, 2, 3, 4});
    const QString music = home.path() + "/Music";

    QList<QPair<QString, QWidget*>> shots;

    auto* attributes = new QBZTSBAttributesView;
    // Each criterion is a pair of keys, a flag that turns its row on and a struct with the row's
    // values. The extensions are one string of quoted names separated by commas.
    attributes->setButtonsValues(
        {{"isName", true},
         {"nameStruct", QVariantMap{{"whichItem", 7}, {"whichItem2", 1}, {"separator", "-_"}, {"string", false}}},
         {"isModified", true},
         {"modifiedStruct", QVariantMap{{"whichItem", 7}, {"date", "1/2/2024"}, {"betweenDate", "3/4/2024"}}},
         {"isExtension", true},
         {"extensionStruct", QVariantMap{{"whichItem", 1}, {"string", "\"mp3\",\"m4a\""}}},
         {"isSize", true},
         {"sizeStruct", QVariantMap{{"whichItem", 4}, {"size", 2000000}, {"beetweenSize", 9000000}, {"sizeScale", 2}}},
         {"isPermissions", true},
         {"permissionsStruct", QVariantMap{{"whichItem", 5}}}});
    shots.append({"sb_attributes_pane", scrolled(BuildSBPaneView(attributes))});

    auto* misc = new QBZTSBMiscView;
    // The settings go in before the values, because the values name label baskets by numbers that
    // the settings supply.
    misc->setSettings(miscSettings(items));
    misc->setButtonsValues({{"isFerrowLabel", true},
                            {"ferrowLabelStruct", QVariantMap{{"whichItem", 1}, {"whichItems", QVariantList{0, 2}}}},
                            {"isLocation", true},
                            {"locationStruct", QVariantMap{{"whichItem", 1}, {"path", ""}, {"paths", QStringList{music, "/srv/Music"}},
                                                           {"searchSubFolder", true}}},
                            {"isSizeGroup", true},
                            {"sizeGroupStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 2}, {"multipleReport", true}}},
                            {"isiTunesIsIn", true},
                            {"iTunesIsInStruct", QVariantMap{{"whichItem", 1}, {"libArray", QVariantList{QVariantMap{{"id", 5}}}}}}});
    // This view is kept by name because the menu and missing-path shots at the end use it again.
    QWidget* miscView = scrolled(BuildSBPaneView(misc));
    shots.append({"sb_misc_pane", miscView});

    auto* musicPane = new QBZTSBMusicView;
    musicPane->setButtonsValues({{"isArtist", true},
                                 {"artistStruct", QVariantMap{{"whichItem", 1}, {"string", "Bach"}}},
                                 {"isYear", true},
                                 {"yearStruct", QVariantMap{{"whichItem", 3}, {"year", 1985}}},
                                 {"isBitRate", true},
                                 {"bitRateStruct", QVariantMap{{"whichItem", 3}, {"bitRate", "192"}}},
                                 {"isDuration", true},
                                 {"durationStruct", QVariantMap{{"whichItem", 1}, {"duration", 187}, {"tolerance", 5}}}});
    shots.append({"sb_music_pane", scrolled(BuildSBPaneView(musicPane))});

    auto* photo = new QBZTSBPhotoView;
    // Latitudes are given in degrees, minutes and seconds: 45 degrees 10 minutes N, with 46
    // degrees 0 minutes as the between value and a tolerance of 5 minutes.
    photo->setButtonsValues(
        {{"isLatLocationTaken", true},
         {"locationLatTakenStruct",
          QVariantMap{{"isTolerance", true}, {"toleranceDegressValue", 0}, {"toleranceMinutesValue", 5}, {"toleranceSecondValue", 0.0},
                      {"latitudeWhichItem", 7}, {"latitudeDegressValue", 45}, {"latitudeMinutesValue", 10}, {"latitudeSecondValue", 0.0},
                      {"latitudeRef", "N"}, {"latitudeBetDegressValue", 46}, {"latitudeBetMinutesValue", 0}, {"latitudeBetSecondValue", 0.0}}},
         {"isWidthPixelsSize", true},
         {"pixelsWidthStruct", QVariantMap{{"whichItem", 7}, {"width", 800}, {"widthBetween", 1600}}},
         {"isOrientation", true},
         {"orientationStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 2}}},
         {"isCameraMake", true},
         {"cameraMakeStruct", QVariantMap{{"whichItem", 1}, {"string", "Canon"}}}});
    shots.append({"sb_photo_pane", scrolled(BuildSBPaneView(photo))});

    // The Misc pane while the iTunes list loads (the reader waits), then
    // after the loading was stopped.
    QSemaphore gate;
    // Makes a Misc pane whose playlist reader is held at the gate. The gate starts with no
    // permits, so the reader has to run off this thread or the acquire would hang the program
    // here. The reader refers to the gate in main, so it has to be let through before main
    // returns.
    auto loadingPane = [&](bool stop) {
        auto* pane = new QBZTSBMiscView;
        pane->setSettings(miscSettings(items));
        SBLibraryReaders readers = SBLibraryReaders::real();
        // The real reader is copied into the lambda before the member is overwritten; calling it
        // through the member would make the wrapper call itself.
        readers.iTunesPlaylists = [&gate, real = readers.iTunesPlaylists] {
            gate.acquire();
            return real();
        };
        pane->lists()->setReaders(readers);
        QWidget* view = scrolled(BuildSBPaneView(pane));
        // The readers are already replaced at this point, since checking the box starts the load.
        // The state is set and then the action is called, in the order a click would do it.
        pane->ctl("iTunesIsInCheck")->setState(1);
        pane->checksAction(pane->ctl("iTunesIsInCheck"));
        if (stop) {
            // Unchecking stops the load while the reader still stands at the gate, so the stopped
            // state doesn't depend on how fast the file is read.
            pane->ctl("iTunesIsInCheck")->setState(0);
            pane->checksAction(pane->ctl("iTunesIsInCheck"));
        }
        return view;
    };
    shots.append({"sb_misc_loading", loadingPane(false)});
    shots.append({"sb_misc_stopped", loadingPane(true)});

    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    int rc = 0;
    if (i >= 0) {
        // With no folder after --shots the pictures go into the current folder.
        const QString dir = i + 1 < args.size() ? args[i + 1] : QStringLiteral(".");
        QDir().mkpath(dir);
        // Let the loaded lists arrive first.
        QEventLoop loop;
        // The plain Misc pane uses the real reader and can fill its list in this time. The two
        // gated panes can't, because the gate opens after the last shot.
        QTimer::singleShot(600, &loop, &QEventLoop::quit);
        loop.exec();
        for (const auto& [name, w] : shots) {
            w->show();
            // This name is tested first because it also begins with "sb_misc_" and would otherwise
            // be cut to the 520 height of the loading shots.
            if (auto* area = qobject_cast<QScrollArea*>(w); area && name == "sb_misc_pane") {
                // The whole pane.
                area->resize(620, area->widget()->sizeHint().height() + 4);
            } else if (area && name.startsWith("sb_misc_")) {
                // The library rows.
                area->resize(620, 520);
                // The new size has to be laid out before the position of the list is used for
                // scrolling. The margin of 200 keeps some of the rows around the list in view.
                QApplication::processEvents();
                if (QWidget* tree = area->widget()->findChild<QWidget*>("iTunesIsInList"))
                    area->ensureWidgetVisible(tree, 0, 200);
            }
            QApplication::processEvents();
            w->grab().save(dir + "/" + name + ".png");
            QTextStream(stdout) << dir << "/" << name << ".png\n";
        }
        // The Misc pane's location-label menu open, and its location field
        // holding a path that names nothing.
        if (auto* area = qobject_cast<QScrollArea*>(miscView)) {
            QWidget* pane = area->widget();
            if (auto* button = pane->findChild<QToolButton*>("ferrowLabelPopup2"); button && button->menu()) {
                QMenu* menu = button->menu();
                // The loop above has left this view on screen, which gives the button a real
                // position. popup returns at once, where exec would wait for a choice and the grab
                // would never be reached.
                menu->popup(button->mapToGlobal(QPoint(0, button->height())));
                QApplication::processEvents();
                menu->grab().save(dir + "/sb_misc_label_menu.png");
                QTextStream(stdout) << dir << "/sb_misc_label_menu.png\n";
                menu->hide();
            }
            if (auto* field = pane->findChild<QLineEdit*>("itemLocFld")) {
                field->setText("/no/such/folder");
                // Setting the text from code isn't typing, and QLineEdit sends no textEdited for
                // it, so the pane is told of the change by hand.
                misc->controlTextDidChange("itemLocFld");
                QApplication::processEvents();
                field->parentWidget()->grab().save(dir + "/sb_misc_missing_path.png");
                QTextStream(stdout) << dir << "/sb_misc_missing_path.png\n";
            }
        }
        // Each waiting reader takes one permit, so ten is ample for the two panes. Without this
        // the readers would still be waiting on the gate when main destroys it.
        gate.release(10);
    } else {
        for (const auto& [name, w] : shots) {
            w->setWindowTitle(name);
            w->show();
        }
        // The gate stays shut while the windows are open, so the loading pane keeps its loading
        // look until the program quits.
        rc = app.exec();
        gate.release(10);
    }
    return rc;
}
