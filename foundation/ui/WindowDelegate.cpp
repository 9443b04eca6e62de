#include "foundation/ui/WindowDelegate.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ferrow {

namespace {
QHash<const QWidget*, WindowActiveSource*>& delegates()
{
    static QHash<const QWidget*, WindowActiveSource*> map;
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
        delegates().insert(window, delegate);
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
    return delegates().value(w, nullptr);
}

} // namespace ferrow
