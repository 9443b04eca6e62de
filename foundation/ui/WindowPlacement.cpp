#include "WindowPlacement.h"

#include "foundation/ScreenPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ferrow {

namespace {

// The frame's extra size around the window's content: known once the window
// manager has decorated it, else none.
QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// Moves the window's frame to the rectangle (a smaller frame also resizes).
void applyFrame(QWidget* window, const QRect& frame)
{
    const QMargins m = frameMarginsOf(window);
    const QSize content = frame.size().shrunkBy(m);
    if (content.width() < window->width() || content.height() < window->height())
        window->resize(content.expandedTo(window->minimumSize()));
    if (frame.topLeft() != window->frameGeometry().topLeft())
        window->move(frame.topLeft());
}

void placeInside(QWidget* window)
{
    QScreen* screen = screenForNewWindow(window);
    if (!screen)
        return;
    applyFrame(window, placement::placedInside(window->frameGeometry(), screen->availableGeometry()));
}

// Keeps a window inside its screen whenever it is shown: at the show, and
// again once the window manager has given it its frame.
class PlacementGuard : public QObject {
public:
    explicit PlacementGuard(QWidget* window) : QObject(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }
    // Once per window; true when this call installed it. (Told by name: a
    // class without its own meta-object cannot be looked for by type, every
    // child would answer.)
    static bool install(QWidget* window)
    {
        if (isInstalledOn(window))
            return false;
        new PlacementGuard(window);
        return true;
    }
    static bool isInstalledOn(const QWidget* window)
    {
        return window->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly) != nullptr;
    }
    static constexpr const char* kName = "ferrowPlacementGuard";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            placeInside(window);
            // The window manager decorates the window a little later: its
            // frame is checked again then.
            for (int ms : {0, 250})
                QTimer::singleShot(ms, this, [window] {
                    if (window && window->isVisible())
                        placeInside(window);
                });
        }
        return false;
    }
};

constexpr const char* kApplicationPlacementName = "ferrowApplicationPlacement";

// Installs the guard on every window that is about to be shown.
class ApplicationPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool)
            && PlacementGuard::install(w))
            placeInside(w);
        return false;
    }
};

} // namespace

void keepEveryWindowOnParentScreen()
{
    // Deleting the filter (it is the application's child) ends it.
    static QPointer<ApplicationPlacement> filter;
    if (filter || !qApp)
        return;
    filter = new ApplicationPlacement(qApp);
    filter->setObjectName(QLatin1String(kApplicationPlacementName));
    qApp->installEventFilter(filter);
}

bool isKeptOnParentScreen(const QWidget* window)
{
    return window && PlacementGuard::isInstalledOn(window);
}

QScreen* screenForNewWindow(const QWidget* window)
{
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!parent || parent == window) {
        parent = QApplication::activeWindow();
        if (parent == window)
            parent = nullptr;
    }
    if (parent && parent->isVisible())
        if (QScreen* s = QGuiApplication::screenAt(parent->frameGeometry().center()))
            return s;
    if (parent && parent->screen())
        return parent->screen();
    if (window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

void keepOnParentScreen(QWidget* window)
{
    if (!window)
        return;
    placeInside(window);
    PlacementGuard::install(window);
}

void centreOnParentScreen(QWidget* window)
{
    if (!window)
        return;
    if (QScreen* screen = screenForNewWindow(window))
        applyFrame(window, placement::centredIn(window->frameGeometry().size(), screen->availableGeometry()));
    PlacementGuard::install(window);
}

} // namespace ferrow
