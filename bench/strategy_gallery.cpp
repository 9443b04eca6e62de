// Shots of the strategy wizard over a criteria area: the first step, the
// image step with its kind list, the label step with three locations and an
// iTunes library with its iPod, and the groups step with the bit-rate box.
//   bench_strategy_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "GalleryApp.h"
#include "guided/QBZTStrategyCntrl.h"
#include "guided/QBZTStrategyLocationsList.h"
#include "guided/ui/QBZTStrategyView.h"
#include "foundation/FinderLabels.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QDir>
#include <QMimeData>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

namespace {

// Drives a strategy wizard through its step objects, with a plain widget as the criteria area and
// a small object supplying the locations. Each scenario restarts the wizard with showNewPanel(),
// makes its choices on the steps and moves on with continueStrategy(). The wizard holds a pointer
// to the one locations object, so main changes the scenario by replacing the list inside it. Steps
// are addressed by fixed numbers, which have to match the wizard's own. Without a shots folder the
// window stays open on the first step.
class GalleryLocations : public QObject, public QBZTStrategyLocationsList {
    Q_OBJECT
    Q_INTERFACES(ferrow::QBZTStrategyLocationsList)
public:
    int checkForLocations(QVariantList* array) override
    {
        // The array may be null when the caller wants just the count.
        if (array)
            *array = list;
        return int(list.size());
    }
    QVariantList locationsArray() override { return list; }
    // The null test is needed because row is itself null in the first scenarios, and a null view
    // would otherwise count as chosen.
    bool viewWasChosen(QObject* v) const override { return v && v == row; }
    bool labelIsMarked(QObject* v, const QList<int>& marked) const override { return v == row && marked.contains(0); }
    // The row stands for the first location, index 0; -1 means the view belongs to no location.
    int strategyIndexOfView(QObject* v) const override { return v && v == row ? 0 : -1; }
    QVariantList list;
    // Not owned. It stays null until main points it at an object for the scenario with two
    // folders.
    QObject* row = nullptr;
};

// The name is what follows the last slash: "/home/ana/Pictures" gives "Pictures". A path ending in
// a slash would give an empty name.
QVariantMap folder(const QString& path)
{
    return {{"path", path}, {"name", path.section('/', -1)}, {"isAppSupport", false}, {"excluded", QVariantList()},
            {"isDisk", false}, {"isSmartFolder", false}, {"isLocked", false}, {"priority", 0}};
}

void settle(int ms = 50)
{
    gallery::settleFor(ms);
}

QString shot(QWidget* w, const QString& dir, const QString& name)
{
    // Settles before each picture, so callers can go straight from an action to its shot.
    settle();
    return gallery::shot(w, dir, name);
}

} // namespace

int main(int argc, char** argv)
{
    ferrow::gallery::GalleryHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    // Stays empty when --shots is absent or is the last argument with no folder after it; both
    // cases open the window.
    const QString dir = i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    BuildLocationLabelImages();
    QBZTStrategyView::installHooks();

    // The search window's criteria area, with something under the shade.
    QWidget window;
    window.resize(720, 560);
    window.setWindowTitle(QStringLiteral("Strategy wizard"));
    auto* criteria = new QWidget(&window);
    criteria->setGeometry(0, 0, 720, 560);
    criteria->setAutoFillBackground(true);
    // Declared after the window, so it is destroyed first, while the window and the criteria area
    // still exist.
    std::unique_ptr<QBZTStrategyCntrl> wizard(
        QBZTStrategyCntrl::initWithFrame(criteria->rect(), QVariantMap(), &window));
    wizard->startBasketView()->setEmptyCriteria(QBZTSBPanelCntrl::emptyCriteria());
    QBZTStrategyView::install(wizard.get(), criteria);
    GalleryLocations locations;
    locations.list = {folder(QStringLiteral("/home/ana/Pictures")), folder(QStringLiteral("/media/ana/Backup/Photos")),
                      QVariantMap{{"isAppSupport", true},  {"isiTunes", true},          {"isiPod", true},
                                  {"isAlliTunesSongs", true}, {"iTunesName", "iTunes"}, {"iPodName", "Ana's iPod"},
                                  {"iTunesIconPath", "/usr/share/icons"}, {"iPodIconPath", "/media"}}};
    wizard->addLocationsController(&locations);

    wizard->showNewPanel();
    // Jumps to the end of the opening animation, so that no shot catches the wizard half way.
    wizard->mainView()->finishAnimation();
    window.show();
    if (dir.isEmpty())
        return app.exec();

    QStringList files;
    files << shot(&window, dir, QStringLiteral("strategy_step0_start"));

    // static_cast checks nothing at run time, so each number has to go with its class: 0 start, 1
    // image, 2 music, 11 label, 12 keep, 14 groups, 15 mark copy, 16 end.
    static_cast<QBZTSMStart*>(wizard->step(0))->popupAction(2);
    wizard->continueStrategy();
    auto* image = static_cast<QBZTSMImage*>(wizard->step(1));
    image->popupAction(6);
    image->list()->setSelectedRows({1, 3});
    files << shot(&window, dir, QStringLiteral("strategy_step1_image_list"));

    // Five presses lead from step 1 to step 11, so the numbers are not consecutive along this
    // path. A change in which steps the wizard passes over changes the number of presses needed
    // here.
    wizard->continueStrategy();
    wizard->continueStrategy();
    wizard->continueStrategy();
    wizard->continueStrategy();
    wizard->continueStrategy();
    auto* label = static_cast<QBZTSMLabel*>(wizard->step(11));
    label->setChecked(0, true);
    files << shot(&window, dir, QStringLiteral("strategy_step11_labels"));

    // Songs in MP3: the groups step offers the bit rate.
    wizard->showNewPanel();
    wizard->mainView()->finishAnimation();
    static_cast<QBZTSMStart*>(wizard->step(0))->popupAction(3);
    // Set while the wizard is still on its first step; the choice has to be made before the
    // presses below go past the music step.
    static_cast<QBZTSMMusic*>(wizard->step(2))->popupAction(3);
    locations.list = {folder(QStringLiteral("/home/ana/Music"))};
    // Stops on step 14 without leaving it, because the test comes before each press. Ten presses
    // at most keep a step that does not advance from looping forever.
    for (int guard = 0; guard < 10 && wizard->currentStepIndex() != 14; ++guard)
        wizard->continueStrategy();
    auto* groups = static_cast<QBZTSMGroups*>(wizard->step(14));
    groups->setBitRateCheck(true);
    groups->setBitRatePopupTag(2);
    files << shot(&window, dir, QStringLiteral("strategy_step14_bitrate"));

    wizard->continueStrategy();
    static_cast<QBZTSMEnd*>(wizard->step(16))->setStrategyName(QStringLiteral("Best MP3 of each song"));
    files << shot(&window, dir, QStringLiteral("strategy_step16_end"));

    // Two folders of pictures: the keep and duplicate-in steps.
    QTemporaryDir data;
    const QString pictures = data.path() + QStringLiteral("/Pictures");
    const QString backup = data.path() + QStringLiteral("/Backup");
    // mkpath() makes the parents too, so Pictures and Backup appear along with their subfolders.
    for (const char* f : {"Pictures/Holidays 2019", "Pictures/Scans", "Backup/Old phone"})
        QDir(data.path()).mkpath(QString::fromLatin1(f));
    // A bare object is enough to stand for a row of the locations list, since GalleryLocations
    // only compares its address.
    QObject row;
    locations.row = &row;
    wizard->showNewPanel();
    wizard->mainView()->finishAnimation();
    static_cast<QBZTSMStart*>(wizard->step(0))->popupAction(1);
    locations.list = {folder(pictures), folder(backup)};
    // As the locations list does when the strategy's locations change.
    NotificationCenter::local().post(QStringLiteral("strategyLocationsChanged"), ObjectRegistry::idString(&window),
                                     {{QStringLiteral("listToScan"), locations.list}});
    for (int guard = 0; guard < 10 && wizard->currentStepIndex() != 11; ++guard)
        wizard->continueStrategy();
    // This is the step pointer taken in the first scenario, so it relies on the wizard keeping its
    // step objects across showNewPanel().
    label->setChecked(0, true);
    wizard->continueStrategy();
    // Adds a subfolder of the first location, so the keep step has an entry to show.
    static_cast<QBZTSMKeep*>(wizard->step(12))->addItems({pictures + QStringLiteral("/Scans")});
    files << shot(&window, dir, QStringLiteral("strategy_step12_keep"));
    wizard->continueStrategy();
    files << shot(&window, dir, QStringLiteral("strategy_step13_duplicate_in"));

    // One folder: the mark-copy step with two dropped folders.
    wizard->showNewPanel();
    wizard->mainView()->finishAnimation();
    locations.list = {folder(pictures)};
    for (int guard = 0; guard < 10 && wizard->currentStepIndex() != 15; ++guard)
        wizard->continueStrategy();
    QMimeData drag;
    // Imitates a drag of two subfolders: the paths travel as a property list under the sublocation
    // type.
    drag.setData(SublocationPboardType(), plist::toData(QVariantList{pictures + QStringLiteral("/Holidays 2019"),
                                                                     pictures + QStringLiteral("/Scans")}));
    // The row is passed as the view dragged from. GalleryLocations gives it index 0, which is the
    // Pictures folder that holds both paths.
    static_cast<QBZTSMMarkCopy*>(wizard->step(15))->acceptDrop(&drag, &row);
    files << shot(&window, dir, QStringLiteral("strategy_step15_mark_copy"));

    QTextStream out(stdout);
    for (const QString& f : files)
        out << f << '\n';
    // A null QString compares equal to an empty one, so one empty entry is enough to return 1.
    return files.contains(QString()) ? 1 : 0;
}

#include "strategy_gallery.moc"
