// What a person reaches from a result window of the running program, over a
// real duplicates search: the window's Edit menu with Undo after a move, and
// the sheets its requests open (burn, export, save, the progress sheet).
//   bench_result_window_gallery              opens the window
//   bench_result_window_gallery --shots DIR  writes the screenshots into DIR
//                                            (use QT_QPA_PLATFORM=offscreen)
#include "GalleryApp.h"
#include "GalleryResultWindow.h"
#include "GalleryShots.h"

#include "actions/QBBurn.h"
#include "actions/QBZTMovePanel.h"
#include "actions/ui/QBBurnSheet.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/ResultListActionsUI.h"
#include "app/QBFerrowApp.h"
#include "app/ui/QBFerrowApp.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/QBZTSmartBasketPanel.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/StringTable.h"
#include "foundation/ui/QBProgressSheet.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTJobProgress.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QListWidget>
#include <QMenuBar>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;
using namespace ferrow::gallery;

namespace {

// Answers every alert with its default button, so the gallery never waits.
class DefaultAnswers : public QBZTAlertPresenter {
public:
    int present(const QBAlertRequest&, QBZTErrorDelegate&) override { return kAlertDefaultReturn; }
};

QMenu* menuTitled(QMainWindow* window, const QString& title)
{
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->menu()->title() == title)
            return a->menu();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    QString shots;
    if (i >= 0) {
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_result_window_gallery --shots DIR\n";
            return 2;
        }
        shots = args.at(i + 1);
        QDir().mkpath(shots);
    }

    QBFerrowApp app;
    if (!ferrow::gallery::launchWithViews(app))
        return 1;
    InstallSmartBasketPanel();
    InstallSmartBasketSearch();
    QBZTBasketColumnView::installInResultWindows();
    InstallResultListActionsUI();
    DefaultAnswers answers;
    if (!shots.isEmpty())
        QBZTErrorDelegate::sharedControl().setPresenter(&answers);

    Search search;
    const QVariantMap result = runSearch(makeHomeSample(dir.path() + QStringLiteral("/home")), search);
    // The window's default width, so the basket column has its own width.
    QBZTResultWindow* window = openResultWindow(result, {1110, 460});
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    if (shots.isEmpty() || !column) {
        const int code = qapp.exec();
        delete window;
        return code;
    }
    QBZTResultList* list = window->panel().resultList();
    waitUntilLoaded(window);

    QStringList written;
    int expected = 0;
    const auto save = [&](QWidget* w, const QString& name) {
        ++expected;
        settle();
        saveShot(w, shots + QLatin1Char('/') + name, written);
    };

    // "All but one item of each duplicate group" moved to a folder: the
    // window's Edit menu offers to undo the move.
    QBZTBasketCntrl& c = column->column();
    const int last = c.lastBasketPosition();
    if (QBZTBasketController* b = c.controllerAtIndex(last))
        b->basketView()->clickInHighlight();
    waitFor([&] { return c.currSelected() == last && c.jobDidTerminate() && window->model()->rowCount() > 0; });
    waitFor([&] { return list->jobDidTerminate() && !window->panel().progressTimerActive(); });
    // That basket selected: its title, in bold, whole in the column.
    save(window, QStringLiteral("result-window-all-but-one-basket.png"));
    // The image browser by group, its first group collapsed with its
    // disclosure triangle; then back to the list.
    QBZTBasketCntrl& baskets = column->column();
    if (QBZTBasketController* b = baskets.controllerAtIndex(0))
        b->basketView()->clickInHighlight();
    waitFor([&] { return baskets.currSelected() == 0 && baskets.jobDidTerminate() && list->jobDidTerminate(); });
    window->resultViews()->switchViewAction(2);
    QBResultIKBrowser* browser = window->resultViews()->browser();
    waitFor([&] { return browser->isVisible() && !browser->groupTable().isEmpty(); }, 5000);
    browser->toggleGroup(0);
    {
        QElapsedTimer t;
        t.start();
        waitFor([&] { return t.elapsed() > 600; }, 1000); // thumbnails
    }
    browser->verticalScrollBar()->setValue(0);
    save(window, QStringLiteral("result-window-browser-group-collapsed.png"));
    browser->toggleGroup(0);
    window->resultViews()->switchViewAction(1);
    // The window's own menu bar with its Result menu open over two selected
    // duplicates (the menu drawn where it drops down).
    {
        window->listView()->setFocus();
        window->listView()->selectionModel()->clearSelection();
        for (int row = 0; row < 2 && row < window->model()->rowCount(); ++row)
            window->listView()->selectionModel()->select(window->model()->index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        settle();
        ++expected;
        QMenu* resultMenu = menuTitled(window, StringTable::localized(QStringLiteral("Result"), QStringLiteral("MainMenu")));
        if (resultMenu) {
            QAction* title = resultMenu->menuAction();
            const QRect at = window->menuBar()->actionGeometry(title);
            window->menuBar()->setActiveAction(title);
            emit resultMenu->aboutToShow();
            resultMenu->popup(window->menuBar()->mapToGlobal(at.bottomLeft()));
            settle();
            QPixmap picture = window->grab();
            QPainter painter(&picture);
            painter.drawPixmap(window->menuBar()->mapTo(window, at.bottomLeft()), resultMenu->grab());
            painter.end();
            const QString path = shots + QStringLiteral("/result-window-menu-bar-result-menu.png");
            if (picture.save(path))
                written << path;
            resultMenu->hide();
            window->menuBar()->setActiveAction(nullptr);
        }
    }
    // The path bar's context menu with its Open With submenu.
    if (QBZTPathBar* bar = window->resultViews()->listPathBar()) {
        window->listView()->setCurrentIndex(window->model()->index(0, 0));
        settle();
        if (bar->table()->count() > 0)
            bar->table()->item(bar->table()->count() - 1)->setSelected(true);
        QMenu* menu = bar->contextMenu();
        emit menu->aboutToShow();
        menu->popup(window->mapToGlobal(QPoint(200, 300)));
        save(menu, QStringLiteral("result-window-path-bar-menu.png"));
        menu->hide();
    } else {
        ++expected;
    }

    // Export request: the save panel with its accessory view, on the window.
    list->resultMenuAction(8);
    QFileDialog* exportPanel = nullptr;
    waitFor([&] {
        for (auto* d : window->findChildren<QFileDialog*>())
            if (d->isVisible())
                exportPanel = d;
        return exportPanel != nullptr;
    }, 3000);
    if (exportPanel) {
        exportPanel->resize(760, 520);
        save(exportPanel, QStringLiteral("result-window-export-panel.png"));
        exportPanel->reject();
    } else {
        ++expected;
    }
    // The progress sheet of a long export (the count staged), Stop on.
    {
        QBZTJobProgress staged;
        QBZTJobProgress::Job job;
        job.window = window;
        job.infoKey = QStringLiteral("Exporting_html");
        job.delayMs = 0;
        job.processed = [] { return 1284; };
        job.ended = [] { return false; };
        staged.start(job);
        waitFor([&] { return staged.panelShown(); }, 2000);
        QElapsedTimer t;
        t.start();
        waitFor([&] { return t.elapsed() > 300; }, 1000);
        save(qobject_cast<QWidget*>(staged.progress()->panel()), QStringLiteral("result-window-export-progress.png"));
        staged.progress()->setJobIsTerminated(true);
    }

    // Burn request: the burn sheet on the window, counting the basket's items.
    list->resultMenuAction(5);
    if (auto* sheet = window->findChild<QBBurnSheet*>()) {
        save(sheet, QStringLiteral("result-window-burn-sheet.png"));
        if (auto* owner = dynamic_cast<QObject*>(list->actions()))
            if (auto* burn = owner->findChild<QBBurn*>())
                burn->performAction(0);
    } else {
        ++expected;
    }
    const QString destination = dir.path() + QStringLiteral("/Moved copies");
    QDir().mkpath(destination);
    SetDirectoryAsker([destination](QObject*, const QString&, std::function<void(int, const QStringList&)> done) {
        done(1, {destination});
    });
    list->resultMenuAction(6);
    if (auto* owner = dynamic_cast<QObject*>(list->actions()))
        if (auto* panel = owner->findChild<QBZTMovePanel*>())
            panel->performAction(1);
    waitFor([&] { return window->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); }, 20000);
    QApplication::setActiveWindow(window);
    if (QMenu* edit = menuTitled(window, StringTable::localized("Edit", "MainMenu"))) {
        emit edit->aboutToShow();
        edit->popup(window->mapToGlobal(QPoint(60, 0)));
        save(edit, QStringLiteral("result-window-edit-menu-undo.png"));
        edit->hide();
    } else {
        ++expected;
    }

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    delete window;
    return written.size() == expected ? 0 : 1;
}
