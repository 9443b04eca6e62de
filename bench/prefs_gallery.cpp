// Shots of the preferences window (each pane, and the update pane while a
// check runs), the About panel with its credits, and both quick-help panels.
//   bench_prefs_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "GalleryApp.h"
#include "app/QBAbout.h"
#include "app/QBZTPreferencesPanel.h"
#include "app/ui/QBAboutPanel.h"
#include "app/ui/QBZTPreferencesWindow.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/QBZTQuickHelp.h"
#include "foundation/ui/QBZTQuickHelpPanels.h"
#include "platform/Identifiers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

namespace {
void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString shot(QWidget* w, const QString& dir, const QString& name)
{
    wait(50);
    return gallery::shot(w, dir, name);
}
} // namespace

int main(int argc, char** argv)
{
    ferrow::gallery::GalleryHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--shots"));
    const QString dir = at >= 0 && at + 1 < args.size() ? args[at + 1] : QStringLiteral(".");

    QBFerrowAppPreferences delegate;
    auto prefs = QBZTPreferences::initWithApplication({ids::kApplication}, &delegate);
    SetGlobalPrefs(prefs.get());
    prefs->setObject(qint32(1), QStringLiteral("Security Trash"));
    prefs->setObject(qint32(10), QStringLiteral("Max size to preview"));
    prefs->setObject(true, QStringLiteral("Check for update"));
    QStringList written;

    // Preferences: each pane, then the update pane with a check running.
    QBZTPreferencesPanel panel;
    QBZTPreferencesWindow window(&panel);
    for (const QString& pane : {QBZTPreferencesPanel::kGeneralPane, QBZTPreferencesPanel::kWarningsPane,
                                QBZTPreferencesPanel::kUpdatePane}) {
        panel.showPanelAndShowPane(pane);
        written << shot(&window, dir, QStringLiteral("preferences_") + pane);
    }
    // The spinner as a running check shows it.
    emit panel.spinningChanged(true);
    written << shot(&window, dir, QStringLiteral("preferences_update_checking"));
    window.close();

    // About: at the top, then scrolled a little.
    QBAbout about([](QBAbout& a) { return std::unique_ptr<QBAboutView>(new QBAboutPanel(a)); });
    about.openAboutPanel(nullptr, false);
    auto* aboutPanel = dynamic_cast<QBAboutPanel*>(about.view());
    written << shot(aboutPanel, dir, QStringLiteral("about"));
    for (int i = 0; i < 60; ++i)
        about.scrollAboutText();
    written << shot(aboutPanel, dir, QStringLiteral("about_scrolled"));
    about.closeAction();

    // Quick help.
    QBZTQuickHelpPanels::install();
    QBZTQuickHelp* help = QBZTQuickHelp::sharedControl();
    auto* panels = static_cast<QBZTQuickHelpPanels*>(help->view());
    help->showStandardGettingStartedPanel();
    written << shot(panels->getStartedPanel(), dir, QStringLiteral("quickhelp_getting_started"));
    help->showResultTipPanel();
    written << shot(panels->resultTipPanel(), dir, QStringLiteral("quickhelp_result_tip"));

    QTextStream out(stdout);
    for (const QString& path : written)
        out << (path.isEmpty() ? QStringLiteral("(failed)") : path) << '\n';
    QBZTQuickHelp::releaseSharedControl();
    SetGlobalPrefs(nullptr);
    return 0;
}
