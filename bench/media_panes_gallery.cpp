// Shows the Music and Photo panes as the search window makes them (through
// their loaders), each with its boxes open: once as loaded and once with
// values, and the type and extension choosers.
//
//   bench_media_panes_gallery              opens the samples
//   bench_media_panes_gallery --shots DIR  writes a PNG of each into DIR
//                                          (use QT_QPA_PLATFORM=offscreen)
#include "criteria/QBZTCriteriaPaneLoaders.h"
#include "criteria/QBZTPhotoView.h"
#include "criteria/QBZTSongView.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "criteria/ui/QBZTKindChooserSheet.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTextStream>
#include <QThread>
#include <QWidget>

#include <functional>

using namespace ferrow;

namespace {

// Each triangle takes two steps: its control is put in state 1, then the pane's action is called
// with the row's index, since no click happens here to do either. The index counts in the order of
// rowNames(), so the control and the action have to use the same row number.
void openAll(QBZTMediaPane* pane)
{
    for (int row = 0; row < pane->rowNames().size(); ++row) {
        pane->ctl(pane->rowNames()[row].triangle)->setState(1);
        pane->trianglesAction(row);
    }
}

// Builds the map that appsSupportWasTouched takes for a library that has just been ticked:
// isChecked is true whatever the arguments, and the caller only chooses the kind. Note that
// checkBtn is the text "1", not a bool.
QVariantMap library(const QString& type, bool music, bool image)
{
    return {{"type", type}, {"isChecked", true}, {"isMusic", music}, {"isImage", image},
            {"isMail", false}, {"checkBtn", "1"}};
}

// The loader's result is cast with static_cast, which checks nothing at run time, so the Music
// loader has to return a QBZTSongView. The library is announced first, the values are set next,
// and the boxes are opened last.
QBZTSongView* musicWithValues()
{
    auto* v = static_cast<QBZTSongView*>(QBZTMusicCntrl::initWithWidth(520));
    v->appsSupportWasTouched(library("isiTunes", true, false));
    // Each "is..." flag switches a criterion on and the "...Struct" map beside it holds its
    // settings. The rows are given different shapes on purpose of the shot: a text, a unique flag
    // with no item, a year, and a duration with a tolerance.
    v->setButtonsValues(
        {{"isArtist", true},
         {"artistStruct", QVariantMap{{"whichItem", 1}, {"string", "Bach"}}},
         {"isAlbum", true},
         {"albumStruct", QVariantMap{{"isUnique", true}}},
         {"isYear", true},
         {"yearStruct", QVariantMap{{"whichItem", 3}, {"year", 1985}}},
         {"isDuration", true},
         {"durationStruct", QVariantMap{{"whichItem", 1}, {"duration", 187}, {"tolerance", 4}}},
         {"songOptionsStruct", QVariantMap{{"isMp3", true}, {"isAAC", false}, {"isReportDeads", true},
                                           {"isPlaylist", true}, {"playlistName", "Bach duplicates"}}}});
    openAll(v);
    return v;
}

QBZTPhotoView* photoWithValues()
{
    auto* p = static_cast<QBZTPhotoView*>(QBZTPhotoCntrl::initWithWidth(520));
    p->appsSupportWasTouched(library("isIPhoto", false, true));
    // Angles are split into degrees, minutes and seconds. The latitude has two bounds: 45° 20' 0"
    // (about 45.333 degrees) and, in the "Bet" values, 45° 50' 12.5" (about 45.837). The tolerance
    // is 30 seconds, about 0.0083 of a degree. Longitude is off, so it carries no values.
    const QVariantMap location{{"isTolerance", true},
                               {"toleranceDegressValue", 0},
                               {"toleranceMinutesValue", 0},
                               {"toleranceSecondValue", 30.0},
                               {"isLatitude", true},
                               {"latitudeWhichItem", 7},
                               {"latitudeDegressValue", 45},
                               {"latitudeMinutesValue", 20},
                               {"latitudeSecondValue", 0.0},
                               {"latitudeRef", "N"},
                               {"latitudeBetDegressValue", 45},
                               {"latitudeBetMinutesValue", 50},
                               {"latitudeBetSecondValue", 12.5},
                               {"isLongitude", false}};
    // Here date and betweenDate are the numbers 30 and 1, read together with the operation, not
    // calendar dates as in a typed range. The two camera names share one string, parted by a
    // comma.
    p->setButtonsValues({{"isDateTaken", true},
                         {"dateTakenStruct", QVariantMap{{"whichItem", 7}, {"date", 30},
                                                         {"operation", "days_subtract_from_today"},
                                                         {"betweenDate", 1},
                                                         }},
                         {"isLocationTaken", true},
                         {"locationTakenStruct", location},
                         {"isPixelsSize", true},
                         {"pixelsSizeStruct", QVariantMap{{"whichItem", 3}, {"isHeight", true}, {"height", 600}}},
                         {"isCameraModel", true},
                         {"cameraModelStruct", QVariantMap{{"whichItem", 1}, {"string", "Canon, Nikon"},
                                                           {"cameraWhichItem", 1}}},
                         {"photoOptionsStruct", QVariantMap{{"isReportDeads", true}, {"isCreateAlbum", true},
                                                            {"albumName", "Found twice"}}}});
    openAll(p);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Comes before the first pane is made: add, below, counts on each pane's view() being a
    // QWidget.
    InstallCriteriaPaneViews();
    const QStringList args = app.arguments();

    QList<QPair<QString, QWidget*>> shots;
    // The cast gives null when the view is not a widget; such a pane gets no entry and so is not
    // part of the total that the exit code is checked against.
    auto add = [&](const QString& name, QBZTCriteriaSuperview* pane) {
        if (auto* w = qobject_cast<QWidget*>(pane->view()))
            shots.append({name, w});
    };
    auto* musicOpen = static_cast<QBZTSongView*>(QBZTMusicCntrl::initWithWidth(520));
    openAll(musicOpen);
    add("music_pane_open", musicOpen);
    add("music_pane_values", musicWithValues());
    auto* photoOpen = static_cast<QBZTPhotoView*>(QBZTPhotoCntrl::initWithWidth(520));
    openAll(photoOpen);
    add("photo_pane_open", photoOpen);
    add("photo_pane_values", photoWithValues());

    // The choosers: types with the images set, extensions of a typed list,
    // and extensions while every document kind is being gathered.
    auto caches = std::make_shared<QBZTKindCaches>();
    auto* types = QBZTKindChooserSheet::open(nullptr, QBZTKindChooser::TypeRow, {}, caches);
    // The set is picked first and one entry is cleared after it, so the shot shows a set with a
    // change made by hand.
    types->chooser()->filesSetPopupAction(2);
    types->chooser()->setChecked(1, false);
    shots.append({"type_chooser_images", types});
    auto* exts = QBZTKindChooserSheet::open(nullptr, QBZTKindChooser::ExtensionRow,
                                            "\"pdf\",\"jpg\",\"png\",\"mp3\",\"txt\"", caches);
    shots.append({"extension_chooser_list", exts});
    // Replaced only now, after the first two choosers are open. The three-second sleep keeps the
    // gathering unfinished while the shots are taken. That chooser is the last in the list, so the
    // six grabs before it have to fit in the same three seconds.
    QBZTKindCaches::setKindSource([] {
        QThread::sleep(3);
        return QVariantMap();
    });
    auto* gathering = QBZTKindChooserSheet::open(nullptr, QBZTKindChooser::ExtensionRow, {},
                                                 std::make_shared<QBZTKindCaches>());
    gathering->chooser()->filesSetPopupAction(QBZTKindCaches::kAllKindsSlot);
    shots.append({"extension_chooser_gathering", gathering});

    // indexOf gives -1 without the option, and the samples then open in a window. The samples are
    // already built by this point in both cases.
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i >= 0) {
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_media_panes_gallery --shots DIR\n";
            return 2;
        }
        const QDir dir(args.at(i + 1));
        QDir().mkpath(dir.path());
        QTextStream out(stdout);
        int written = 0;
        for (const auto& shot : shots) {
            QWidget* w = shot.second;
            w->show();
            // Lets the pending show, layout and paint events run, so that the grab has the widget
            // in its final state.
            QApplication::processEvents();
            const QString path = dir.filePath(shot.first + QStringLiteral(".png"));
            // The .png suffix selects the format. A failed save prints no path and the loop goes
            // on with the other samples; the failure shows in the exit code.
            if (w->grab().save(path)) {
                out << path << '\n';
                ++written;
            }
        }
        return written == shots.size() ? 0 : 1;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ferrow music and photo panes"));
    auto* row = new QHBoxLayout(&window);
    for (const auto& shot : shots) {
        // Setting the parent this way also resets the window flags, so the chooser sheets become
        // plain children in the row instead of windows of their own.
        shot.second->setParent(&window);
        row->addWidget(shot.second, 0, Qt::AlignTop);
    }
    window.show();
    return app.exec();
}
