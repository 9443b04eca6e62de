#pragma once
// The logic of the locations list's drop target and rubber band, without a
// display: which drags are accepted, the dash of the drop outline, and the
// rubber rectangle's clamping, autoscroll and report.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace ferrow {

class QBZTScanListDrop {
public:
    // The local paths of a drag (other URLs are ignored).
    static QStringList localPaths(const QList<QUrl>& urls);
    // A drag is accepted when one of its local paths is a folder, volume or
    // smart folder (it has directory information).
    static bool acceptsDrag(const QList<QUrl>& urls);
    // Posts "addNewLocationItems" with every dropped local path; answers
    // whether the drop was accepted.
    static bool performDrop(const QList<QUrl>& urls);

    // The animated outline: dash {10, 6}, the phase advancing by 1 per update.
    static constexpr double kDash = 10;
    static constexpr double kGap = 6;
    double phase() const { return phase_; }
    void advance() { phase_ += 1; }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; phase_ = 0; }

private:
    double phase_ = 0;
    bool highlighted_ = false;
};

class QBZTDragLayerView {
public:
    // viewport: the visible area of the list; content: its document size;
    // scrollerWidth: the width of the vertical scroller.
    QBZTDragLayerView(const QSize& viewport, int scrollerWidth);

    // A press in the list's empty area (viewport coordinates) and the
    // scroll offset at that moment.
    void mouseDown(const QPoint& p, int scrollY);
    // The mouse moved; answers the rubber rectangle in viewport coordinates.
    QRect mouseDragged(const QPoint& p, int scrollY);
    // The scroll offset to move to while the mouse is outside (every 0.1 s),
    // within 0 .. maxScroll.
    int autoscrollTarget(const QPoint& p, int scrollY, int maxScroll) const;
    // The rectangle in the list's coordinates, and its text form
    // "{{x, y}, {w, h}}"; empty when the mouse never moved.
    QRect rubberRectInList(int scrollY) const;
    static QString rectString(const QRect& r);
    bool moved() const { return moved_; }
    // Posts "SelectByRect" for the window (nothing for a click alone).
    bool mouseUp(const QString& windowIdString, int scrollY);

    static constexpr int kInset = 2;

private:
    QPoint clamp(const QPoint& p) const;
    QSize viewport_;
    int scrollerWidth_ = 0;
    QPoint anchor_;       // in list coordinates
    QPoint current_;      // in viewport coordinates
    bool moved_ = false;
};

} // namespace ferrow
