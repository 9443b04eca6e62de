// Shots of the search window in the advanced mode with all six criteria
// panes open: at its default size, and maximized on a 1600 x 1000 screen,
// scrolled by the wheel to the middle of the column.
//   bench_criteria_column_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "GalleryApp.h"
#include "GalleryShots.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

using namespace ferrow;

namespace {
void settle(int ms = 100)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}
} // namespace

int main(int argc, char** argv)
{
    ferrow::gallery::GalleryHome home;
    QApplication qapp(argc, argv);
    const std::optional<QString> shots = ferrow::gallery::requiredShotsFolder(qapp.arguments(), "bench_criteria_column_gallery");
    if (!shots)
        return 2;
    QBFerrowApp app;
    if (!ferrow::gallery::launchWithViews(app))
        return 1;
    app.preferences()->setObject(false, QStringLiteral("Is basic search"));
    QVariantList views;
    for (int tag = 0; tag < 6; ++tag)
        views.append(QVariantMap{{QStringLiteral("Is Installed"), true},
                                 {QStringLiteral("View Position"), tag + 1},
                                 {QStringLiteral("View Tag"), tag}});
    app.preferences()->setObject(views, QStringLiteral("Criteria Views"));
    QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
    auto* window = qobject_cast<QBZTSearchWindow*>(p->panel());
    settle();
    p->waitUntilLoadedTerminated();
    settle(300);
    QStringList written;
    ferrow::gallery::saveShot(window, *shots + QStringLiteral("/search-all-panes-default.png"), written);
    window->setGeometry(0, 0, 1600, 1000);
    settle(300);
    if (auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("criteriaScrollView")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    settle(300);
    ferrow::gallery::saveShot(window, *shots + QStringLiteral("/search-all-panes-maximized.png"), written);
    for (const QString& path : written)
        QTextStream(stdout) << path << '\n';
    DocumentController::shared().closeAll();
    return written.size() == 2 ? 0 : 1;
}
