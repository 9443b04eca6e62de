/*
 * Moves and fades a set of views from one progress value that runs from 0 to 1. start() feeds the
 * values of a QVariantAnimation to apply(), which sets frames and opacities and then calls the
 * progress marks that are due. A natural end and finish() both lead to the final state and onEnd,
 * while stop() leaves the views where they are and does not call onEnd.
 */
#include "app/RowAnimation.h"

#include "foundation/ViewState.h"

#include <QVariantAnimation>

#include <atomic>

namespace ferrow {

namespace {
std::atomic<double> g_scale{1.0};

// Each coordinate is mixed and rounded separately: from 10 to 20 at 0.25 gives 12.5, hence 13.
QRect interpolate(const QRect& a, const QRect& b, double p)
{
    auto mix = [p](int x, int y) { return qRound(x + (y - x) * p); };
    return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}
} // namespace

void RowAnimation::setTimeScale(double scale) { g_scale = scale; }
double RowAnimation::timeScale() { return g_scale; }

RowAnimation::RowAnimation(QObject* parent) : QObject(parent) {}
RowAnimation::~RowAnimation() { stop(); }

void RowAnimation::start()
{
    running_ = true;
    nextMark_ = firstMark;
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(std::max(1, int(durationMs * timeScale())));
    anim_->setEasingCurve(curve);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        apply(1.0);
        running_ = false;
        anim_->deleteLater();
        anim_ = nullptr;
        if (onEnd)
            onEnd();
    });
    apply(0.0);
    anim_->start();
}

void RowAnimation::stop()
{
    if (anim_) {
        anim_->disconnect(this);
        anim_->stop();
        anim_->deleteLater();
        anim_ = nullptr;
    }
    running_ = false;
}

void RowAnimation::finish()
{
    if (!running_ || !anim_)
        return;
    // Reaching the total duration stops the animation, which reports its end
    // through the same path as a natural end.
    anim_->setCurrentTime(anim_->totalDuration());
}

void RowAnimation::apply(double p)
{
    for (const Move& m : moves)
        if (m.view)
            m.view->setFrame(interpolate(m.start, m.end, p));
    for (const Fade& f : fades)
        if (f.view)
            f.view->setAlphaValue(f.fadeIn ? p : 1.0 - p);
    // One step can pass several marks, so the loop catches up. The callback returns the next mark,
    // which must be a later one for the loop to end; a value above 1.0 means no more.
    while (onProgressMark && p >= nextMark_ && nextMark_ <= 1.0)
        nextMark_ = onProgressMark(nextMark_);
}

} // namespace ferrow
