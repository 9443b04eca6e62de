#pragma once
// What the galleries of the running program share: a home folder of their
// own, the application launched with its views, and a widget's picture
// written into the shots folder. Header-only: every bench/*.cpp is a program
// of its own.
#include "app/QBFerrowApp.h"
#include "app/ui/QBFerrowApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

namespace ferrow::gallery {

// HOME and the configuration folder inside a temporary folder of the
// program's own; made before the QApplication.
class GalleryHome {
public:
    GalleryHome()
    {
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/.config")).toUtf8());
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Installs the application's views and launches it; answers whether it
// finished launching.
inline bool launchWithViews(QBFerrowApp& app)
{
    InstallApplicationViews(app);
    app.awakeFromNib();
    return app.finishLaunching();
}

// Turns the event loop for at least ms milliseconds, once at the least.
inline void settleFor(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}

// Writes the widget's picture as dir/name.png; answers its path, or an empty
// text when there is no widget or the picture could not be written.
inline QString shot(QWidget* w, const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return w && w->grab().save(path) ? path : QString();
}

} // namespace ferrow::gallery
