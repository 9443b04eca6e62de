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

#include <functional>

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
    // The drag left the list, or was dropped on it: the highlight goes, and
    // while this program is in front its search window counts as active
    // again (a drag from another program may have taken that away).
    void draggingExited();
    // Whether this program is in front (IsThisTheFrontProcess() when not
    // set; tests put a stand-in here).
    static void setFrontProcessQuery(std::function<bool()> query);

private:
    double phase_ = 0;
    bool highlighted_ = false;
};

// The rubber band over the list. Points are in the layer's coordinates,
// which start at the scroll view's top left corner and do not scroll.
class QBZTDragLayerView {
public:
    // scrollView: the scroll view's size; scrollerWidth: its vertical
    // scroller's width; windowIdString: the window "SelectByRect" goes to.
    QBZTDragLayerView(const QSize& scrollView, int scrollerWidth, const QString& windowIdString);

    // The press: the anchor.
    void mouseDown(const QPoint& p);
    // The mouse dragged to p: the rectangle moves and "SelectByRect" is
    // posted with it. Answers the rectangle.
    QRect mouseDragged(const QPoint& p);
    // Whether p lies outside the scroll view (autoscroll every 0.1 s then).
    bool isOutside(const QPoint& p) const;
    // An autoscroll step moved the visible rows by deltaY: the anchor moves
    // with them and the rectangle follows p.
    QRect autoscrolled(const QPoint& p, int deltaY);
    // The release: the rectangle becomes the one to clean.
    void mouseUp();

    QRect rubberRect() const { return rubberRect_; }
    QRect cleanRubberRect() const { return cleanRubberRect_; }
    QPoint anchor() const { return anchor_; }
    // The rectangle for point p and anchor a in a scroll view of size s.
    static QRect rubberRectFor(QPoint p, const QPoint& a, const QSize& s, int scrollerWidth);
    static QString rectString(const QRect& r);

    static constexpr int kInset = 2;

private:
    QSize scrollView_;
    int scrollerWidth_ = 0;
    QString windowIdString_;
    QPoint anchor_;
    QRect rubberRect_;
    QRect cleanRubberRect_;
};

} // namespace ferrow
