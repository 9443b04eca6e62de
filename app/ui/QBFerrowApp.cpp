#include "app/ui/QBFerrowApp.h"

#include "app/AppBeep.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "app/ui/QBKWRLibraryPanel.h"
#include "app/ui/QBZTSearchWindow.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/ui/QBZTAlertPanel.h"
#include "guided/ui/QBZTBasicModeView.h"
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
} // namespace

void InstallApplicationViews(QBFerrowApp& app)
{
    QBZTAlertPanel::install();
    QBKWRLibraryPanel::install();
    QBZTApplescript::setErrorPresenter([](const QVariantMap& info) { QBZTErrorDelegate::showError(info); });
    SetBeepSound([] { QApplication::beep(); });
    InstallCriteriaPaneViews();
    InstallBasicModeViews();

    QBFerrowApp* appPtr = &app;
    QBZTController::setPanelMaker([appPtr] {
        auto* window = new QBZTSearchWindow(appPtr);
        QBZTSearchPanel* panel = window->controller();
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
    h.showAbout = [appPtr] {
        QMessageBox::about(QApplication::activeWindow(), QStringLiteral("Karvel Plus"),
                           QStringLiteral("<b>Karvel Plus</b><br>%1").arg(appPtr->currentVersion()));
    };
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
