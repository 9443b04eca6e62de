// Shots of the search window: the basic mode (home page, a highlighted tile,
// collections with a chosen job, the inactive look), the default advanced
// column, a column of all six panes, and each pane alone.
//   bench_app_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "GalleryApp.h"
#include "GalleryShots.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/QBZTBasicModeContrl.h"
#include "guided/ui/QBCollectionView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRadioButton>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;
using ferrow::gallery::shot;

namespace {
void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

QBZTSearchWindow* windowOf(QBZTSearchPanel* p) { return qobject_cast<QBZTSearchWindow*>(p->panel()); }

void loadPanes(QBZTSearchPanel* p)
{
    p->waitUntilAnimationIsTerminated();
    settle();
    p->waitUntilLoadedTerminated();
    settle();
    p->waitUntilUpdateTerminated();
    settle();
}


void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The basic mode's shots: a tile under the mouse, then collections with
// their jobs, one chosen by a click on its button, active and inactive.
void basicModeShots(QBZTSearchPanel* panel, const QString& dir, QStringList& written)
{
    QBZTSearchWindow* window = windowOf(panel);
    QBZTBasicJobsView* jobs = panel->mainBasicCntrl()->jobsBasicView();
    auto* mainView = window->findChild<QWidget*>(QStringLiteral("mainBasicView"));
    auto* tiles = window->findChild<QBCollectionView*>(QStringLiteral("jobsCollectionView"));
    if (tiles && tiles->model()) {
        const QPoint at = tiles->trackingRect(tiles->model()->index(4, 0)).center();
        QMouseEvent move(QEvent::MouseMove, at, tiles->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tiles->viewport(), &move);
        wait(QBCViewTracker::kHighlightDelayMs + 100);
        written << shot(mainView, dir, QStringLiteral("basic_tile_highlighted"));
        QMouseEvent leave(QEvent::MouseMove, QPoint(1, 1), tiles->viewport()->mapToGlobal(QPoint(1, 1)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tiles->viewport(), &leave);
    }

    // Images: the second duplicate job chosen.
    jobs->showJobCollectionWithIndex(1, false);
    settle();
    if (auto* job = window->findChild<QRadioButton*>(QStringLiteral("job2")))
        job->click();
    settle();
    written << shot(window, dir, QStringLiteral("search_basic_job_chosen"));
    written << shot(mainView, dir, QStringLiteral("basic_collection_images"));
    panel->windowDidResignKey();
    mainView->update();
    for (QWidget* w : mainView->findChildren<QWidget*>())
        w->update();
    settle();
    written << shot(mainView, dir, QStringLiteral("basic_collection_images_inactive"));
    panel->windowDidBecomeKey();

    // The iPhoto library (absent here: its jobs and box disabled), music tags, Misc.
    for (int tag : {4, 6, 10}) {
        jobs->showJobCollectionWithIndex(tag, false);
        settle();
        written << shot(mainView, dir, QStringLiteral("basic_collection_%1").arg(tag));
    }
    jobs->showJobCollectionWithIndex(QBZTBasicJobsView::kHomeTag, false);
    settle();
}
} // namespace

int main(int argc, char** argv)
{
    ferrow::gallery::GalleryHome home;
    QApplication qapp(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::requiredShotsFolder(qapp.arguments(), "bench_app_gallery");
    if (!shotsArg)
        return 2;
    const QString dir = *shotsArg;
    QBFerrowApp app;
    if (!ferrow::gallery::launchWithViews(app))
        return 1;
    QStringList written;

    // A fresh user: the basic mode.
    QBZTSearchPanel* basic = DocumentController::shared().newDocument()->searchPanel();
    settle();
    written << shot(windowOf(basic), dir, QStringLiteral("search_basic_mode"));
    basicModeShots(basic, dir, written);

    // The first switch: the default column (common above files) and the drawer.
    basic->toggleModeAction(kAdvancedModeTag, false, true);
    loadPanes(basic);
    windowOf(basic)->adjustSize();
    settle();
    written << shot(windowOf(basic), dir, QStringLiteral("search_advanced_default"));

    // Every pane installed, in tag order.
    QVariantList all;
    for (int t = 0; t < 6; ++t)
        all.append(QVariantMap{{"Is Installed", true}, {"View Position", t + 1}, {"View Tag", t}});
    app.preferences()->setObject(all, QStringLiteral("Criteria Views"));
    QBZTSearchPanel* six = DocumentController::shared().newDocument()->searchPanel();
    loadPanes(six);
    windowOf(six)->adjustSize();
    settle();
    written << shot(windowOf(six), dir, QStringLiteral("search_advanced_six_panes"));
    for (int t = 0; t < 6; ++t)
        if (auto* w = qobject_cast<QWidget*>(six->viewWithTag(t)->view()))
            written << shot(w, dir, QStringLiteral("pane_%1").arg(t));

    QTextStream out(stdout);
    int failed = 0;
    for (const QString& f : written) {
        if (f.isEmpty())
            ++failed;
        else
            out << f << '\n';
    }
    DocumentController::shared().closeAll();
    return failed ? 1 : 0;
}
