/*
 * Copies the state's frame, visibility and opacity to the widget once, then connects the change
 * signals so that later changes follow; no widget change is written back here.
 */
#include "ViewStateBinding.h"

#include "foundation/ViewState.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

namespace ferrow {

namespace {
void applyAlpha(QWidget* w, double alpha)
{
    if (alpha >= 1.0) {
        // Full opacity drops the effect, which Qt deletes, so the widget paints directly again;
        // below that, one effect is reused throughout a fade.
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}
} // namespace

void bindViewState(ViewState* state, QWidget* widget)
{
    if (!state || !widget)
        return;
    state->setView(widget);
    QPointer<QWidget> w(widget);
    widget->setGeometry(state->frame());
    widget->setVisible(!state->isHidden());
    applyAlpha(widget, state->alphaValue());
    // The widget is the context object, so the connections end when it is destroyed.
    QObject::connect(state, &ViewState::frameChanged, widget, [w](const QRect& r) { if (w) w->setGeometry(r); });
    QObject::connect(state, &ViewState::hiddenChanged, widget, [w](bool hidden) { if (w) w->setVisible(!hidden); });
    QObject::connect(state, &ViewState::alphaChanged, widget, [w](double a) { if (w) applyAlpha(w, a); });
}

} // namespace ferrow
