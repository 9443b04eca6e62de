#pragma once
// The state of a view as the logic of a window sees it: its frame in its
// superview (Qt's coordinates, y downward), whether it is hidden, and its
// opacity. Controllers that run without a display keep their views' geometry
// in these; a widget bound to one (foundation/ui/ViewStateBinding.h) follows
// every change, and may push its own size back with setFrame().
#include <QObject>
#include <QPointer>
#include <QRect>

namespace ferrow {

class ViewState : public QObject {
    Q_OBJECT
public:
    explicit ViewState(QObject* parent = nullptr) : QObject(parent) {}

    QRect frame() const { return frame_; }
    void setFrame(const QRect& frame)
    {
        if (frame == frame_)
            return;
        frame_ = frame;
        emit frameChanged(frame_);
    }
    void setFrameSize(const QSize& size) { setFrame(QRect(frame_.topLeft(), size)); }
    void setFrameOrigin(const QPoint& origin) { setFrame(QRect(origin, frame_.size())); }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden)
    {
        if (hidden == hidden_)
            return;
        hidden_ = hidden;
        emit hiddenChanged(hidden_);
    }

    // 0 (transparent) to 1 (opaque).
    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha)
    {
        if (alpha == alpha_)
            return;
        alpha_ = alpha;
        emit alphaChanged(alpha_);
    }

    // The widget that shows this state, when there is a display (null
    // without one). The logic never calls it; the window's widgets do.
    QObject* view() const { return view_; }
    void setView(QObject* view) { view_ = view; }

signals:
    void frameChanged(const QRect& frame);
    void hiddenChanged(bool hidden);
    void alphaChanged(double alpha);

private:
    QRect frame_;
    bool hidden_ = false;
    double alpha_ = 1.0;
    QPointer<QObject> view_;
};

} // namespace ferrow
