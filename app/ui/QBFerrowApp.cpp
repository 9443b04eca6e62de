#include "QBFerrowApp.h"

#include <QApplication>
#include <QMainWindow>

namespace ferrow {

int runFerrow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrow"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ferrow"));
    window.resize(800, 500);
    window.show();
    return app.exec();
}

} // namespace ferrow
