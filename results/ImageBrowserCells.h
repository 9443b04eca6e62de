#pragma once
// Geometry and colours of the image browser's cells and background, as pure
// functions (no display needed). Rectangles marked "up" are in cell-local
// coordinates with the origin at the bottom left and y upwards (as the cell
// layout is reasoned about); FlipToTop turns them into widget coordinates.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>

namespace ferrow {

using ColorComponents = std::array<double, 4>; // red, green, blue, alpha

// Ends of a cell's group band for a stripe value (1 or 2; other values keep
// the caller's red, green and blue). Alpha becomes 0.9.
void darkColorForGroups(short stripe, ColorComponents& c, bool windowIsActive);
void lightColorForGroups(short stripe, ColorComponents& c, bool windowIsActive);
// Ends of a location chip for labels 0..7 (others keep red, green and blue).
// Alpha becomes 1.0.
void darkColorForLabel(qint16 label, ColorComponents& c);
void lightColorForLabel(qint16 label, ColorComponents& c);

// The check button's image for the item's flag and the press state.
QString CheckButtonImageName(bool flagged, bool pressed);

// The location chip of a cell of that height (up), or an empty rectangle when
// the label is not 0..7 (as an unsigned 16-bit value).
QRectF LocationChipRect(qint16 label, double cellHeight);

// The frames of one cell. F is the cell's frame (up, origin at 0,0); the
// image area lies above the name line, the subtitle below F.
struct CellFrames {
    QRectF cell;           // F
    QRectF imageContainer; // F raised by 15, 15 lower
    QRectF title;          // the name line
    QRectF subtitle;       // the sort value's line
    double textWidth = 0;  // W: the wider of title and subtitle
    double titleY = 0;     // tY: title y less F.y
};
CellFrames CellFramesFor(const QSizeF& cellSize, bool grouped);
// The thumbnail's frame inside the container: fitted into the container
// inset by 8, keeping the image's aspect ratio, in whole points, then inset
// by a further 8; zero for an empty image or no room.
QRectF ImageFrameIn(const QRectF& imageContainer, const QSizeF& imageSize);
// The selection frame (up) of a cell.
QRectF SelectionFrame(const QSizeF& cellSize, bool grouped);
// The background of a cell (up): the whole cell when not grouped, the band
// behind the name lines when grouped.
QRectF BackgroundFrame(const CellFrames& frames, bool grouped);
// The check button's image position (up) for an image of that size.
QRectF CheckButtonFrame(const CellFrames& frames, const QSizeF& imageSize);
// The name's text rectangle (up) right of a check button of width iw.
QRectF NameFrame(const CellFrames& frames, double checkButtonWidth);
// The name needs a tool tip when its width exceeds the name rectangle.
bool NameNeedsToolTip(double nameWidth, const CellFrames& frames, double checkButtonWidth);

// A rectangle in up coordinates of a box of that height, in widget
// coordinates (origin at the top left, y downwards).
QRectF FlipToTop(const QRectF& up, double boxHeight);

// The scale of the background's icon (w x h) in a visible area: 1 when it
// fits with a 30-point margin, else scaled down, never below 0.2.
double BackgroundIconScale(const QSizeF& icon, const QSizeF& visible);
// The first row (up) of the pattern tiles so the pattern stays anchored to
// the top of the content: visibleY/visibleHeight of the visible rectangle,
// boundsHeight of the whole content, th the tile's height.
double PatternFirstRowY(double visibleY, double visibleHeight, double boundsHeight, double th);

// The stripe value of the last group looked up; a new lookup only when the
// group changes from one cell to the next.
class LastGroupColor {
public:
    short colorFor(qint32 group, const std::function<short()>& lookup);
    void forget() { has_ = false; }
    int lookups() const { return lookups_; }

private:
    bool has_ = false;
    qint32 lastGroup_ = 0;
    short lastGroupColor_ = 0;
    int lookups_ = 0;
};

} // namespace ferrow
