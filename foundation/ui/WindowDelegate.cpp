#include "foundation/ui/WindowDelegate.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ferrow {

namespace {
// A delegate that is also an object is guarded: once it is gone its window
// has no delegate, even while the window itself is still alive.
struct Delegate {
    WindowActiveSource* source = nullptr;
    QPointer<QObject> guard;
    bool guarded = false;
};
QHash<const QWidget*, Delegate>& delegates()
{
    static QHash<const QWidget*, Delegate> map;
    return map;
}
} // namespace

void setWindowDelegate(QWidget* window, WindowActiveSource* delegate)
{
    if (!window)
        return;
    if (delegate) {
        if (!delegates().contains(window))
            QObject::connect(window, &QObject::destroyed, [window] { delegates().remove(window); });
        auto* object = dynamic_cast<QObject*>(delegate);
        delegates().insert(window, Delegate{delegate, object, object != nullptr});
    } else {
        delegates().remove(window);
    }
}

WindowActiveSource* windowDelegate(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    const QWidget* w = widget->window();
    if (auto* own = dynamic_cast<WindowActiveSource*>(const_cast<QWidget*>(w)))
        return own;
    const auto it = delegates().constFind(w);
    if (it == delegates().constEnd() || (it->guarded && !it->guard))
        return nullptr;
    return it->source;
}

} // namespace ferrow
