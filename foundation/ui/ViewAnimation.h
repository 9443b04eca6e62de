#pragma once
// Moves and resizes a set of views from their start frames to their end
// frames together, with an ease-in-out curve, reporting progress marks and its
// end to a delegate.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace ferrow {

// One moving view.
struct ViewAnimationEntry {
    QPointer<QWidget> target;
    QRect startFrame;
    QRect endFrame;
};

class ViewAnimation : public QObject {
    Q_OBJECT
public:
    // The default duration of view animations, in milliseconds.
    static constexpr int kDefaultDuration = 500;

    explicit ViewAnimation(QList<ViewAnimationEntry> entries, QObject* parent = nullptr);
    ~ViewAnimation() override;

    void setDuration(int ms);
    int duration() const;
    // Marks are fractions of the elapsed time (0 to 1).
    void addProgressMark(double mark);
    const QList<ViewAnimationEntry>& viewAnimations() const { return entries_; }
    // Linear progress of time, 0 to 1.
    double currentProgress() const;
    bool isAnimating() const;

    // How a frame is applied (default: setGeometry).
    std::function<void(QWidget*, const QRect&)> applyFrame;
    std::function<void(ViewAnimation*, double mark)> didReachProgressMark;
    std::function<void(ViewAnimation*)> didEnd;

    void startAnimation();
    // Jumps to the end at once (the end is reported as usual).
    void finishNow();
    // The underlying time line (tests step it).
    QVariantAnimation* timeLine() { return &timeLine_; }

private:
    void step(double easedValue);
    void fireMarks(double progress);

    QList<ViewAnimationEntry> entries_;
    QVariantAnimation timeLine_;
    QList<double> marks_;
    bool ended_ = false;
};

} // namespace ferrow
