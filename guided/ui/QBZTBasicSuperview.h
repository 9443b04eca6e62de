#pragma once
// The drawing of the basic mode: the base of its views (headers, the tiles'
// cells and the home page's panel), the scroll view around the jobs, and the
// shade of the scroll view's edges. Coordinates are Qt's (y downward): what
// is drawn at the far y edge of a rectangle on the Mac is drawn at its top.
#include "foundation/ui/NSView_extension.h"

#include <QPainterPath>
#include <QScrollArea>

class QAbstractItemView;

namespace ferrow {

// The blue header shading and the drop shadow every box of the basic mode uses.
struct BasicModeColors {
    static void headerShading(QPainter& p, const QPainterPath& clip, const QRectF& rect, bool active);
    static QPointF shadowOffset() { return {3, 3}; }   // right and down
    static constexpr qreal kShadowBlur = 4;
    static QColor shadowColor() { return QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f); }
};

// A rectangle's outline with the chosen corners rounded, in Qt's coordinates.
QPainterPath BasicRoundedPath(const QRectF& rect, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight,
                              qreal radius);

// A linear gradient over rect from grey 0.5 with alpha 0.2 to clear: from its
// lower edge upward, or with `downward` from its upper edge downward.
void DrawShadeBlackToClear(QPainter& p, const QRectF& rect, bool downward);

class QBZTBasicSuperview : public NSView_extension {
    Q_OBJECT
public:
    explicit QBZTBasicSuperview(QWidget* parent = nullptr);

    // The title strip over the home page: its top corners rounded.
    void drawFieldHeaderWithRect(QPainter& p, const QRectF& rect);
    // One tile's cell; a cell of the bottom row rounds its bottom-left corner
    // when it is at the left side, else its bottom-right one.
    void drawItemViewWithContext(QPainter& p, const QRectF& itemRect, bool isAtBottom, bool isAtLeftSide);
    // The home page's panel: the collection view's rectangle grown upward by
    // the field's height + 4, then each tile's cell, then the field's header.
    void drawJobsBackgroundRect(QPainter& p, const QRectF& collectionRect, const QRectF& fieldRect,
                                QAbstractItemView* collectionView);
    // Whether the window is active (its delegate says so); public for the tiles.
    bool isWindowActive() const { return windowIsActive(); }
};

// The scroll view around the jobs: a texture, shades at both edges, a frame.
class QBZTBasicModeScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit QBZTBasicModeScroll(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace ferrow
