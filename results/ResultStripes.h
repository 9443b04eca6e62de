#pragma once
// The background of the result list: group stripes and group lines, as a
// plan of fills and lines for one rectangle, computed without a display.
//
// Rows of one duplicate group share one colour; consecutive groups alternate
// between the group colour (odd stripe value) and the base colour (even
// value, and rows without stripe data); a one-point line runs along the top
// of the first row and of each row that starts a new group, and below the
// last item when the last group is painted in the group colour. A row whose
// top edge lies outside the painted rectangle gets no line.
#include <QColor>
#include <QList>
#include <QRectF>

#include <functional>

namespace ferrow {

struct ResultStripeColours {
    QColor line;
    QColor group;
    QColor base;
};
// The colours for an active and for an inactive window.
ResultStripeColours ResultStripeColoursFor(bool windowIsActive);

struct ResultBackgroundPlan {
    struct Fill {
        QRectF rect;
        bool group = false;   // the group colour, else the base colour
    };
    QList<Fill> fills;
    QList<QRectF> lines;      // one point high, in the line colour
    bool stopped = false;     // the painting ended early (data changed)
};

struct ResultBackgroundInput {
    QRectF clip;              // the rectangle to paint
    QRectF visible;           // the visible rectangle (x and width used)
    double rowPitch = 18;     // row height plus spacing
    qsizetype itemCount = 0;  // numberOfItems, taken once
    QList<short> stripes;     // one value per row
    // The group number of a row (< itemCount).
    std::function<qint32(qsizetype)> groupOfRow;
    // Asked before each row: false ends the painting (new data, count changed).
    std::function<bool()> stillValid;
};

ResultBackgroundPlan PlanResultBackground(const ResultBackgroundInput& in);

} // namespace ferrow
