#pragma once
// A view animation of the locations list: views moved from one frame to
// another and views faded in or out, together, over a duration and a curve,
// with progress marks. Runs on the main thread's event loop; no display.
#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QVariantAnimation;

namespace ferrow {

class ViewState;

class RowAnimation : public QObject {
    Q_OBJECT
public:
    struct Move {
        QPointer<ViewState> view;
        QRect start;
        QRect end;
    };
    struct Fade {
        QPointer<ViewState> view;
        bool fadeIn = true;
    };

    // The platform's duration where none is set, and the duration while
    // Shift is held.
    static constexpr int kDefaultMs = 250;
    static constexpr int kShiftMs = 10000;
    // Scales every duration (tests shorten the animations with it).
    static void setTimeScale(double scale);
    static double timeScale();

    explicit RowAnimation(QObject* parent = nullptr);
    ~RowAnimation() override;

    QList<Move> moves;
    QList<Fade> fades;
    int durationMs = kDefaultMs;
    QEasingCurve::Type curve = QEasingCurve::InOutQuad;
    // Called at each mark reached (progress 0 to 1); answers the next mark
    // (a value past 1 for none).
    std::function<double(double)> onProgressMark;
    double firstMark = 2.0;
    std::function<void()> onEnd;

    void start();
    void stop();
    // Jumps to the end at once: the end state applied and onEnd called, as
    // if the duration had run out. Nothing when not running.
    void finish();
    bool isRunning() const { return running_; }

private:
    void apply(double p);
    QVariantAnimation* anim_ = nullptr;
    double nextMark_ = 2.0;
    bool running_ = false;
};

} // namespace ferrow
