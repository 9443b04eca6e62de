#pragma once
// The mouse behaviour of the home page's tiles, without a display. Each tile
// has a tracking area over its icon and name; the view reports the mouse
// entering and leaving those areas, presses and releases.
//  - Entering a tile's area highlights it 0.2 s later (while the mouse is
//    up, or while it is down and that tile was the one pressed).
//  - Leaving it removes the highlight at once.
//  - A press inside the area of a tile without a highlight gives it one.
//  - A release while the mouse is inside the area of the tile opens its
//    collection; a release outside does nothing.
// The tile highlighted and the mouse-down flag are shared by every tile of
// every view, so a pressed tile keeps its pressed look when the mouse is
// dragged out and back in, and no other tile highlights during the drag.
#include <QObject>
#include <QSet>
#include <QTimer>

namespace ferrow {

class QBCViewTracker : public QObject {
    Q_OBJECT
public:
    static constexpr int kHighlightDelayMs = 200;

    explicit QBCViewTracker(QObject* parent = nullptr);
    ~QBCViewTracker() override;

    // Events of the tile at `row` (its collection tag is `tag`).
    void mouseEntered(int row);
    void mouseExited(int row);
    void mouseDown(int row, bool hitInside);
    // Answers the tag to open, or 0.
    int mouseUp(int row, int tag);
    // The tracking areas were made anew (the tiles changed): no highlight.
    void updateTrackingAreas();

    // The tile whose highlight is drawn now (-1: none), and whether it is
    // drawn in its pressed look.
    int highlightedRow() const { return shownRow_; }
    bool pressedLook() const { return shownRow_ >= 0 && sharedMouseDown(); }
    bool isInside(int row) const { return inside_.contains(row); }

    static bool sharedMouseDown();
    // Forgets the shared state (tests).
    static void resetShared();

signals:
    // The tiles need redrawing.
    void needsDisplay();
    // A release inside a tile: show the collection of that tag.
    void openCollection(int tag);

private:
    void setCurrArea(int row, bool delayed);

    QTimer delay_;
    int currRow_ = -1;         // the tile's highlighted area (-1: none)
    int shownRow_ = -1;        // what is drawn
    QSet<int> inside_;
    int hitInsideRow_ = -1;
};

} // namespace ferrow
