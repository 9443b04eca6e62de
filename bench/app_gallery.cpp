// Shots of the search window: the basic mode, the default advanced column,
// a column of all six panes, and each pane alone.
//   bench_app_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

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
        QTextStream(stderr) << "usage: bench_app_gallery --shots DIR\n";
        return 2;
    }
    const QString dir = args.at(i + 1);
    QDir().mkpath(dir);
    QBFerrowApp app;
    InstallApplicationViews(app);
    app.awakeFromNib();
    if (!app.finishLaunching())
        return 1;
    QStringList written;

    // A fresh user: the basic mode.
    QBZTSearchPanel* basic = DocumentController::shared().newDocument()->searchPanel();
    settle();
    written << shot(windowOf(basic), dir, QStringLiteral("search_basic_mode"));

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
