#include "app/ui/QBFerrowApp.h"

#include "app/QBFerrowApp.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTErrorDelegate.h"
#include "app/ui/QBKWRLibraryPanel.h"
#include "foundation/ui/QBZTAlertPanel.h"

#include <QApplication>
#include <QMainWindow>

namespace ferrow {

int runFerrow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrow"));
    // Alerts are shown by the real panel; script failures reach the user
    // through the shared alert controller.
    QBZTAlertPanel::install();
    // Libraries that cannot be found are asked for with an open panel.
    QBKWRLibraryPanel::install();
    QBZTApplescript::setErrorPresenter([](const QVariantMap& info) { QBZTErrorDelegate::showError(info); });
    QBFerrowApp ferrowApp;
    ferrowApp.awakeFromNib();
    if (!ferrowApp.finishLaunching())
        return 1;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &ferrowApp, [&ferrowApp] {
        ferrowApp.applicationShouldTerminate();
        ferrowApp.applicationWillTerminate();
    });
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ferrow"));
    window.resize(800, 500);
    window.show();
    return app.exec();
}

} // namespace ferrow
