// Shots of the search window's saved lists and strategy hosting: the
// list-to-scan pop-up with saved lists, the save sheet with its keep box,
// the remove sheet describing a saved list, and the window with the strategy
// strip and the strategy wizard over the criteria view, on its first and
// on its last step.
//   bench_search_menu_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "GalleryApp.h"
#include "GalleryShots.h"
#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTCustomSave.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTSearchPanel.h"
#include "app/QBZTStrategyWizardAdapter.h"
#include "app/StrategyWizardHost.h"
#include "foundation/ui/KindTableView.h"
#include "guided/QBZTStrategyCntrl.h"
#include "guided/ui/QBZTStrategyView.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSavedEntriesSheets.h"
#include "app/ui/QBZTSearchWindow.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/ViewState.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ferrow;
using ferrow::gallery::shot;

namespace {
// Seeds the preferences with saved lists, opens one document and drives its search window through
// the pop-up, two sheets and the strategy wizard, taking a shot between steps. Each shot's result
// goes into one list of strings, where an empty entry turns into exit code 1. The steps are called
// straight from main, so settle() is what lets timers, animations and repaints run between an
// action and its shot. The stages share one panel and depend on their order: the fixed scan source
// used for the save sheet has to be removed before the wizard stage works with the locations list.
void settle(int ms = 100)
{
    QElapsedTimer t;
    t.start();
    // Keeps pumping for the whole period even when the queue is empty, since a timer may fire late
    // in it. The 20 ms cap hands control back to the clock when events keep arriving.
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}


// The name is the last part of the path, so "/media/backup/Music" gives "Music". QDir only splits
// the string here, so the folder need not exist.
QVariantMap folder(const QString& path, const QStringList& excluded = {})
{
    return {{"path", path}, {"name", QDir(path).dirName()}, {"excluded", QVariant(excluded)},
            {"isAppSupport", false}, {"isDisk", false}, {"isLocked", false}};
}

template <typename T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

} // namespace

// Returns 2 without a usable shots folder, 1 when the launch fails or a shot is missing, and 0
// otherwise.
int main(int argc, char** argv)
{
    // Declared before QApplication so that the temporary home is in place when Qt starts. Locals
    // are destroyed in reverse order, so it also goes away last.
    ferrow::gallery::GalleryHome home;
    QApplication qapp(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::requiredShotsFolder(qapp.arguments(), "bench_search_menu_gallery");
    if (!shotsArg)
        return 2;
    const QString dir = *shotsArg;
    QBFerrowApp app;
    if (!ferrow::gallery::launchWithViews(app))
        return 1;

    const QString h = home.path();
    QBZTPreferences* prefs = app.preferences();
    prefs->setObject(false, QStringLiteral("Is basic search"));
    // Unlike a folder() entry, this one has no path, only flags.
    const QVariantMap apps{{"isAppSupport", true}, {"isiTunes", true}, {"isiPhoto", true}, {"isMail", true}};
    // The keys are the list names. "Photos" and "Everything at home" are looked up again for the
    // remove sheet, so a change of name here has to be made there too.
    prefs->setObject(QVariantMap{{"Photos", QVariantList{folder(h + "/Pictures", {h + "/Pictures/Thumbnails", h + "/Pictures/Cache"})}},
                                 {"backup disk", QVariantList{folder("/media/backup/Documents"), folder("/media/backup/Music")}},
                                 {"Everything at home", QVariantList{folder(h + "/Documents"), folder(h + "/Music"), apps}}},
                     QStringLiteral("Saved list To Scan"));
    prefs->setObject(QVariantList{folder(h + "/Documents"), folder(h + "/Downloads")},
                     QStringLiteral("Last List to Scan Used"));
    QStringList written;

    QBZTSearchPanel* panel = DocumentController::shared().newDocument()->searchPanel();
    auto* window = qobject_cast<QBZTSearchWindow*>(panel->panel());
    settle(300);
    panel->waitUntilLoadedTerminated();
    settle();
    panel->waitUntilUpdateTerminated();
    QElapsedTimer t;
    t.start();
    // Bounded at ten seconds, so a start-up that never reports its end cannot hang the run.
    while (!panel->startUpTerminated() && t.elapsed() < 10000)
        settle(50);

    // The pop-up, open.
    if (auto* popup = qobject_cast<QToolButton*>(window->listToScanPopup())) {
        QMenu* menu = popup->menu();
        // popup() returns at once, while exec() would block until the menu closes and leave no
        // chance for the shot. The point (0, height) is the button's lower left corner, turned
        // into screen coordinates because a menu is a window of its own.
        menu->popup(popup->mapToGlobal(QPoint(0, popup->height())));
        settle(200);
        written << shot(menu, dir, QStringLiteral("list_to_scan_popup"));
        menu->hide();
    }

    // The save sheet with its keep box.
    panel->setListToScanSource([h](QVariantMap& d, bool) {
        // Gives the panel these two folders whatever is ticked in its locations list. The home
        // path is captured by value because the function is called later.
        d.insert("listToScan", QVariantList{folder(h + "/Pictures", {h + "/Pictures/Cache"}), folder(h + "/Music")});
        d.insert("ExcludedApps", QVariantList());
        return true;
    });
    // The menu is brought up to date first, because the result of itemWithTag() is dereferenced at
    // once and the item has to exist.
    panel->listToScanMenu()->update();
    panel->manageListToScanAction(*panel->listToScanMenu()->itemWithTag(1));
    settle();
    if (auto* save = window->findChild<QBZTCustomSavePanel*>()) {
        save->nameField()->setText(QStringLiteral("Pictures and music"));
        settle();
        written << shot(save, dir, QStringLiteral("save_list_sheet"));
        // Cancelled rather than saved, so that the seeded lists are what the remove sheet shows
        // next.
        save->pressButton(QBZTCustomSave::kCancelTag);
    }
    settle();

    // The remove sheet describing a list with exclusions.
    panel->manageListToScanAction(*panel->listToScanMenu()->itemWithTag(2));
    settle();
    if (auto* remove = window->findChild<QBZTRemoveSavedPanel*>()) {
        // The row is asked for by name because a QVariantMap sorts its keys: "Everything at home"
        // comes before "Photos" there, though it was written last.
        const int row = QBZTRemoveSaved::sharedControl()->names().indexOf(QStringLiteral("Photos"));
        remove->list()->selectionModel()->select(remove->list()->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
        settle();
        written << shot(remove, dir, QStringLiteral("remove_saved_sheet"));
        const int apps = QBZTRemoveSaved::sharedControl()->names().indexOf(QStringLiteral("Everything at home"));
        // ClearAndSelect drops the "Photos" row first, so one list is selected at a time.
        remove->list()->selectionModel()->select(remove->list()->model()->index(apps, 0), QItemSelectionModel::ClearAndSelect);
        settle();
        written << shot(remove, dir, QStringLiteral("remove_saved_sheet_apps"));
        remove->pressButton(QBZTRemoveSaved::kCloseTag);
    }
    settle();

    // The wizard with its strip, on its first step.
    prefs->setObject(false, QStringLiteral("Ask Same Basket"));
    // Two folders ticked in the locations list, as a person adds them.
    panel->setListToScanSource(nullptr);
    if (QBZTScanListCntrl* list = panel->scanList()) {
        // Clears the ticks left from start-up, so that the strategy works on the folders added
        // below.
        list->uncheckAll(nullptr, true);
        for (const char* sub : {"/Pictures", "/Music"}) {
            QDir().mkpath(h + QLatin1String(sub));
            list->addChosenLocation(h + QLatin1String(sub));
            // Waits out one row's animation before the next folder is added.
            list->waitUntilAnimationIsTerminated();
        }
        for (QBZTLocationController* row : list->folderRows())
            if (row->path().startsWith(h))
                row->setLocationCheckValue(true, false);
        settle(300);
    }
    panel->showStrategyFromHelpMenu();
    settle(600);
    written << shot(window, dir, QStringLiteral("strategy_strip"));
    // A folder strategy, continued to its last step.
    QBZTStrategyView* view = window->findChild<QBZTStrategyView*>();
    // The view gives the widgets to fill in, and the controller tells which step is current, so
    // both are needed.
    QBZTStrategyCntrl* wizard = QBZTStrategyWizardAdapter::controllerOf(panel->strategyWizard());
    if (view && wizard) {
        if (auto* popup = view->stepWidget(0)->findChild<TagComboBox*>(QStringLiteral("popup"))) {
            const int row = popup->findData(10);
            popup->setCurrentIndex(row);
            // QComboBox sends activated() for a person's choice but not for setCurrentIndex(), so
            // it is emitted by hand.
            emit popup->activated(row);
        }
        // Twelve presses at most, so a step that does not advance cannot loop forever. The end
        // test comes before each press, so none is made on the end step.
        for (int guard = 0; guard < 12 && !wizard->isEndView(); ++guard) {
            panel->navigationAction(1);
            settle(100);
            // The label step lists the two folders.
            if (wizard->currentStepIndex() == 11) {
                settle(500);
                written << shot(window, dir, QStringLiteral("strategy_labels"));
            }
        }
        if (auto* name = view->stepWidget(QBZTStrategyCntrl::kEndStep)->findChild<QLineEdit*>(QStringLiteral("strategyFld"))) {
            name->setText(QStringLiteral("Twin folders"));
            // As with the combo box, setText() does not send textEdited(), so it is sent by hand.
            emit name->textEdited(name->text());
        }
        settle(600);
        written << shot(window, dir, wizard->isEndView() ? QStringLiteral("strategy_end") : QString());
        panel->closeStrategyAction();
        settle(600);
    } else {
        // One empty entry stands for the wizard shots that could not be taken and makes the run
        // return 1.
        written << QString();
    }

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    // Closes the documents while the application objects still exist.
    DocumentController::shared().closeAll();
    return written.contains(QString()) ? 1 : 0;
}
