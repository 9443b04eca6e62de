/*
 * Runs a time line from 0 to 1 and, at each value, gives every live target a frame between its
 * start and its end. Frames follow the eased value but marks follow elapsed time: 125 ms into 500,
 * progress is 0.25 while the eased value is 0.125. When the time line finishes, the end frames are
 * applied and the remaining marks reported before didEnd is called.
 */
#include "foundation/ui/ViewAnimation.h"

#include <QEasingCurve>

#include <algorithm>

namespace ferrow {

namespace {
QRect lerp(const QRect& a, const QRect& b, double t)
{
    // Rounds to the nearest pixel: from 0 to 100 at 0.125 gives 12.5, so 13.
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}
} // namespace

ViewAnimation::ViewAnimation(QList<ViewAnimationEntry> entries, QObject* parent)
    : QObject(parent), entries_(std::move(entries))
{
    timeLine_.setStartValue(0.0);
    timeLine_.setEndValue(1.0);
    timeLine_.setDuration(kDefaultDuration);
    timeLine_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&timeLine_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        step(v.toDouble());
    });
    connect(&timeLine_, &QVariantAnimation::finished, this, [this] {
        step(1.0);
        if (ended_)
            return;
        ended_ = true;
        // A copy: the delegate may clear its hooks while it is told.
        if (auto cb = didEnd)
            cb(this);
    });
}

ViewAnimation::~ViewAnimation()
{
    // Stopping emits no finished signal, so destroying a running animation does not call didEnd.
    timeLine_.stop();
}

void ViewAnimation::setDuration(int ms)
{
    timeLine_.setDuration(ms);
}

int ViewAnimation::duration() const
{
    return timeLine_.duration();
}

void ViewAnimation::addProgressMark(double mark)
{
    marks_.append(mark);
    // Sorted because fireMarks looks only at the first mark.
    std::sort(marks_.begin(), marks_.end());
}

double ViewAnimation::currentProgress() const
{
    const int d = timeLine_.duration();
    if (ended_)
        return 1.0;
    // A zero duration counts as complete, which also avoids dividing by zero.
    return d > 0 ? std::clamp(double(timeLine_.currentTime()) / d, 0.0, 1.0) : 1.0;
}

bool ViewAnimation::isAnimating() const
{
    return timeLine_.state() == QAbstractAnimation::Running;
}

void ViewAnimation::startAnimation()
{
    ended_ = false;
    step(0.0);
    timeLine_.start();
}

void ViewAnimation::finishNow()
{
    if (timeLine_.state() == QAbstractAnimation::Running)
        timeLine_.setCurrentTime(timeLine_.duration());   // emits finished
}

void ViewAnimation::step(double eased)
{
    for (const ViewAnimationEntry& e : entries_) {
        // The QPointer turns null once its widget is destroyed.
        if (!e.target)
            continue;
        const QRect r = lerp(e.startFrame, e.endFrame, eased);
        if (applyFrame)
            applyFrame(e.target, r);
        else
            e.target->setGeometry(r);
    }
    fireMarks(currentProgress());
}

void ViewAnimation::fireMarks(double progress)
{
    // Every mark passed since the last frame is reported in order; the
    // delegate may add new ones while it is told.
    while (!marks_.isEmpty() && marks_.first() <= progress) {
        // Taken off before the callback, so the mark is not reported again and the list may change
        // during the call.
        const double m = marks_.takeFirst();
        if (auto cb = didReachProgressMark)
            cb(this, m);
    }
}

} // namespace ferrow
