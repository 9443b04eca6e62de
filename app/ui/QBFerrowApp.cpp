#include "app/ui/QBFerrowApp.h"
#include "app/ui/SavedResultCommands.h"

#include "actions/QBZTRestore.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBZTRestoreWindow.h"
#include "actions/ui/ResultListActionsUI.h"

#include "app/AppBeep.h"
#include "actions/AESendEvent.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "app/ui/QBAboutPanel.h"
#include "app/ui/QBKWRLibraryPanel.h"
#include "app/ui/QBZTPreferencesWindow.h"
#include "app/ui/QBZTSearchWindow.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/ui/QBZTAlertPanel.h"
#include "foundation/ui/QBZTQuickHelpPanels.h"
#include "guided/ui/QBZTBasicModeView.h"
#include "guided/ui/QBZTStrategyView.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

namespace ferrow {

namespace {
QWidget* windowOf(QObject* controller)
{
    auto* panel = qobject_cast<QBZTSearchPanel*>(controller);
    return panel ? qobject_cast<QWidget*>(panel->panel()) : qobject_cast<QWidget*>(controller);
}

// The preferences window's controller, made on first use and kept; its
// window is made the first time it is shown.
QBZTPreferencesPanel* preferencesPanel(QBFerrowApp* app, bool withWindow)
{
    static QPointer<QBZTPreferencesPanel> panel;
    static QPointer<QBZTPreferencesWindow> window;
    if (!panel)
        panel = new QBZTPreferencesPanel(app->preferences(), app);
    if (withWindow && !window) {
        window = new QBZTPreferencesWindow(panel);
        window->setAttribute(Qt::WA_QuitOnClose, false);
        QObject::connect(panel, &QObject::destroyed, window, &QObject::deleteLater);
    }
    return panel;
}

// The preferences panel, the update check, the About panel and the quick help.
void installPanels(QBFerrowApp& app)
{
    QBZTQuickHelpPanels::install();
    QBFerrowApp* appPtr = &app;
    QBFerrowApp::Hooks& h = app.hooks();
    h.showPreferences = [appPtr] { preferencesPanel(appPtr, true)->showPanelAndShowPane(); };
    app.setUpdateChecker({[] { return QBZTPreferencesPanel::currDateToCheckUpdate(); },
                          [appPtr] { preferencesPanel(appPtr, false)->startCheckUpdate(); },
                          [appPtr](bool now) { preferencesPanel(appPtr, false)->setIsCheckNow(now); }});
    h.showAbout = [appPtr] {
        static QPointer<QBAbout> about;
        if (!about)
            about = new QBAbout(
                [](QBAbout& controller) {
                    auto* panel = new QBAboutPanel(controller);
                    panel->setAttribute(Qt::WA_QuitOnClose, false);
                    return std::unique_ptr<QBAboutView>(panel);
                },
                appPtr);
        about->openAboutPanel(appPtr, false);
    };
}
} // namespace

void InstallApplicationViews(QBFerrowApp& app)
{
    QBZTAlertPanel::install();
    QBKWRLibraryPanel::install();
    QBZTApplescript::setErrorPresenter([](const QVariantMap& info) { QBZTErrorDelegate::showError(info); });
    SetBeepSound([] { QApplication::beep(); });
    InstallCriteriaPaneViews();
    InstallBasicModeViews();
    QBZTStrategyView::installHooks();

    QBFerrowApp* appPtr = &app;
    QBZTController::setPanelMaker([appPtr] {
        auto* window = new QBZTSearchWindow(appPtr);
        QBZTSearchPanel* panel = window->controller();
        ConnectResultWindowCommands(panel);
        QObject::connect(panel, &QBZTSearchPanel::willClose, panel, [panel] {
            QTimer::singleShot(0, [doc = QPointer<QBZTController>(panel->document())] {
                if (doc)
                    DocumentController::shared().closeDocument(doc);
            });
        });
        QTimer::singleShot(0, window, [window] {
            window->show();
            window->raise();
            window->activateWindow();
            // New users meet the getting-started panel over their first window.
            if (AllCreatedCount() == 1)
                if (QBZTQuickHelp* help = QBZTQuickHelp::sharedControl())
                    help->showGettingStartedPanel();
        });
        return panel;
    });

    QBFerrowApp::Hooks& h = app.hooks();
    h.newDocument = [] { DocumentController::shared().newDocument(); };
    h.openDocument = [] {
        const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                          QStringLiteral("Ferrow documents (*.ztli *.plist);;All files (*)"));
        if (!path.isEmpty())
            DocumentController::shared().openDocument(path);
    };
    h.closeKeyWindow = [] {
        if (QWidget* w = QApplication::activeWindow())
            w->close();
    };
    h.quit = [] { QApplication::closeAllWindows(); QApplication::quit(); };
    h.activateWindow = [](QObject* controller) {
        if (QWidget* w = windowOf(controller)) {
            w->show();
            w->raise();
            w->activateWindow();
        }
    };
    h.windowItems = [] {
        QList<QPair<QString, QObject*>> items;
        for (QBZTSearchWindow* w : QBZTSearchWindow::all())
            if (w->controller())
                items.append({w->windowTitle(), w->controller()});
        return items;
    };
    h.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // The restore window: one controller for the application's life, its
    // window made when first shown.
    auto* restore = new QBZTRestore(appPtr);
    auto restoreWindow = std::make_shared<QPointer<QBZTRestoreWindow>>();
    h.showRestoreWindow = [restore, restoreWindow] {
        if (!*restoreWindow)
            *restoreWindow = new QBZTRestoreWindow(restore);
        restore->showWindow();
    };
    h.thereArePermanentFiles = [] { return QBZTRestore::thereArePermanentFiles(); };
    installPanels(app);
    InstallSavedResultCommands(app);
}

int runFerrow(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrow"));
    QApplication::setApplicationVersion(QStringLiteral(FERROW_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    QBFerrowApp app;
    InstallApplicationViews(app);
    app.awakeFromNib();
    if (!app.finishLaunching())
        return 1;
    // Every result window gets its basket column and smart-basket panel.
    InstallSmartBasketPanel();
    InstallSmartBasketSearch();
    QBZTBasketColumnView::installInResultWindows();
    InstallResultListActionsUI();
    SetEmptyFoldersSearchStarter([](QObject* resultPanel, const QVariantMap& request) {
        // The search window that shows this result window, else the first
        // one, else a new one.
        QBZTSearchPanel* target = nullptr;
        QBZTSearchPanel* first = nullptr;
        for (const QPointer<QObject>& w : WindowsArray()) {
            auto* panel = qobject_cast<QBZTSearchPanel*>(w.data());
            if (!panel)
                continue;
            if (!first)
                first = panel;
            for (const auto& entry : panel->resultWindows())
                if (entry.panel && entry.panel.data() == resultPanel)
                    target = panel;
            if (target)
                break;
        }
        if (!target)
            target = first;
        if (!target)
            if (QBZTController* document = DocumentController::shared().newDocument())
                target = document->searchPanel();
        if (target)
            target->proceedToSearchEmptyFolders(request);
    });
    SetBasketRevealer([](const QString& path) { return AESendEvent().aeSendRevealRequestForPath(path) == kNoErr; });
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, [&app] {
        app.applicationShouldTerminate();
        app.applicationWillTerminate();
        DocumentController::shared().closeAll();
    });
    // Documents named on the command line; else the first untitled window.
    int opened = 0;
    const QStringList args = qapp.arguments().mid(1);
    for (const QString& path : args) {
        if (path.startsWith(QLatin1Char('-')))
            continue;
        ++opened;
        DocumentController::shared().openDocument(path);
    }
    if (opened == 0 || SearchWindowCount() == 0)
        DocumentController::shared().newDocument();
    return qapp.exec();
}

} // namespace ferrow
