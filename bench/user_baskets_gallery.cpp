// Shows the user's baskets of a result window over a real duplicates search
// of two folders: a library container's label basket with its picture, a
// manual basket with items (and under a drop), a search basket.
//   bench_user_baskets_gallery              opens the window
//   bench_user_baskets_gallery --shots DIR  writes the screenshots into DIR
//                                           (use QT_QPA_PLATFORM=offscreen)
#include "GalleryPreferences.h"
#include "GalleryResultWindow.h"
#include "GalleryShots.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "results/QBZTResultList.h"
#include <QPainter>
#include <QLineEdit>
#include <QToolButton>
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

using namespace ferrow;

namespace {

using namespace gallery;

} // namespace

// Each shot builds on the state left by the one before: baskets stay in the column once added, and
// new ones are found by their last position, so the order of the blocks matters. With a shots
// folder the result is 0 when all the pictures were written and 1 otherwise.
int main(int argc, char** argv)
{
    // Declared first, so it is destroyed last: the sample folders, the cover and the configuration
    // are deleted from disk only after the window and the application are gone.
    QTemporaryDir dir;
    // The gallery's preferences live in its own folder.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    // Made after XDG_CONFIG_HOME is set, so that a configuration path looked up from here on falls
    // inside the temporary folder.
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_user_baskets_gallery");
    // No value ends the run with 2. A value that is an empty string is valid and leads to the open
    // window further down.
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;

    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.userbasketsgallery"));
    SetIsQuickLookAvailable(true);
    InstallSmartBasketPanel();
    QBZTBasketColumnView::installInResultWindows();

    Search search;
    const QVariantMap result = runSearch(makeTwoFolderSample(dir.path()), search);

    QBZTResultWindow* window = openResultWindow(result, {1040, 600});
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    // Everything below dereferences column, so a failed cast must not get past this line.
    if (shots.isEmpty() || !column)
        return showUntilQuit(app, window);
    // The two widths add up to the 1040 asked for the window.
    window->splitter()->setSizes({290, 750});

    QStringList written;
    const auto save = [&](const QString& name) { saveWhenStill(window, shots, name, written); };
    QBZTFoundItemsController* items = waitUntilLoaded(window);
    window->listView()->resizeColumnToContents(int(window->model()->columnIdentifiers().indexOf("Name")));
    QBZTBasketCntrl& c = column->column();

    // A library container: an iTunes playlist with its cover picture.
    QImage cover(64, 64, QImage::Format_ARGB32);
    {
        cover.fill(QColor(200, 60, 90));
        // The painter lives only in this block, so it has let go of the image before the cover is
        // saved.
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(250, 210, 80));
        p.setPen(Qt::NoPen);
        // Both discs are centred on (32, 32), the middle of the 64 by 64 picture: 14 + 36/2 and 28
        // + 8/2.
        p.drawEllipse(QRectF(14, 14, 36, 36));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QRectF(28, 28, 8, 8));
    }
    const QString coverPath = dir.path() + QStringLiteral("/cover.png");
    cover.save(coverPath);
    auto* playlist = new QBZTLabelBasketController(
        {{"isAppSupport", true},
         {"isiTunes", true},
         {"iTunesIconPath", dir.path() + QStringLiteral("/Documents/Music")},
         {"iTunesName", QStringLiteral("Road Trip Mix")},
         {"iTunesPath", dir.path() + QStringLiteral("/Documents/Music")},
         {"containerImagePath", coverPath}},
        2);
    playlist->initializeBasket();
    playlist->basketView()->setWindowIdString(c.windowIdString());
    c.addBasketView(playlist);
    // Count and size are set by hand here; they are not worked out from the search.
    playlist->basketView()->setFoundCount(3);
    playlist->basketView()->setFoundSize(1104000);
    c.triangleAction(playlist, true);
    playlist->basketView()->clickInHighlight();
    // Both conditions are needed: a selected basket whose job is still running could be pictured
    // with a list that is not final.
    waitFor([&] { return c.currSelected() == c.indexOfBasket(playlist) && c.jobDidTerminate(); });
    save(QStringLiteral("user-baskets-label-large.png"));

    // A manual basket with items, its value box open.
    c.triangleAction(playlist, false);
    c.basketAction(-3);
    // Relies on the action above having put the new manual basket at the end of the column.
    auto* manual = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    settle();
    // Typed into the open name field, as the user would.
    if (QBZTBasketRow* r = column->rowAt(c.lastBasketPosition()); r && r->titleField()) {
        r->titleField()->setText(QStringLiteral("Keep for taxes"));
        // Setting the text from code does not finish an edit as Return would, so the action is
        // called by hand.
        r->titleAction();
    } else {
        // With no row or no open name field, the name goes straight to the controller.
        manual->titleAction(QStringLiteral("Keep for taxes"));
    }
    FoundItemList some;
    for (const FoundItemPtr& i : items->allItems())
        if (i->name().contains(QStringLiteral("Quarterly")) || i->name().contains(QStringLiteral("budget")))
            some.push_back(i);
    // The match above respects case: a name with "budget" is taken, one with only "Budget" is not.
    manual->additems(some);
    manual->changeBasketIcon();
    c.triangleAction(manual, true);
    manual->basketView()->clickInHighlight();
    waitFor([&] { return c.currSelected() == c.lastBasketPosition() && c.jobDidTerminate(); });
    window->listView()->selectAll();
    save(QStringLiteral("user-baskets-manual-with-items.png"));

    // The same basket under a drop (another basket selected).
    c.controllerAtIndex(0)->basketView()->clickInHighlight();
    waitFor([&] { return c.currSelected() == 0 && c.jobDidTerminate(); });
    manual->draggingEntered(true);
    for (int k = 0; k < 5; ++k)
        manual->draggingUpdated();
    save(QStringLiteral("user-baskets-manual-drop.png"));
    // Leaving comes after the shot, since the picture needs the drag still over the basket.
    manual->draggingExited();
    c.triangleAction(manual, false);

    // A search basket made by the search field.
    FoundItemList found;
    for (const FoundItemPtr& i : items->allItems())
        if (i->name().contains(QStringLiteral("IMG"), Qt::CaseInsensitive))
            found.push_back(i);
    c.newSearchBasketWithDict({{"name", QStringLiteral("IMG")}, {"items", QVariant::fromValue(found)}});
    auto* searchBasket = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    c.triangleAction(searchBasket, true);
    // Unlike the earlier baskets this one is not clicked: the wait counts on the new search basket
    // being selected by its own creation.
    waitFor([&] { return c.currSelected() == c.lastBasketPosition() && c.jobDidTerminate(); });
    save(QStringLiteral("user-baskets-search.png"));

    // Small baskets: the label image of the small set, the icon as composed.
    c.basketAction(-8);
    // Waits for the animation to start before waiting for its end; otherwise the second wait could
    // succeed at once, before anything has moved.
    waitFor([&] { return column->isAnimating(); }, 2000);
    waitFor([&] { return !column->isAnimating(); }, 3000);
    save(QStringLiteral("user-baskets-small.png"));
    c.basketAction(-8);
    waitFor([&] { return !column->isAnimating(); }, 3000);

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    // The window goes while the preferences still exist, then the global pointer is cleared before
    // prefs leaves scope.
    delete window;
    SetGlobalPrefs(nullptr);
    // Matches the five save calls above; adding or removing a shot means changing this number.
    return written.size() == 5 ? 0 : 1;
}
