/*
 * Turns a clip rectangle and per-row stripe data into a list of fills and separator lines, without
 * touching a painter. The walk goes down by one row pitch at a time, and the lines come from
 * comparing each row's group number with that of the row above.
 */
#include "ResultStripes.h"

#include <cmath>

namespace ferrow {

ResultStripeColours ResultStripeColoursFor(bool active)
{
    if (active)
        return {QColor::fromRgbF(0.7345f, 0.7734f, 0.8125f), QColor::fromRgbF(0.84f, 0.88f, 0.90f),
                QColor::fromRgbF(0.94f, 0.95f, 0.96f)};
    return {QColor::fromRgbF(0.78f, 0.78f, 0.78f), QColor::fromRgbF(0.86f, 0.86f, 0.86f),
            QColor::fromRgbF(0.96f, 0.96f, 0.96f)};
}

ResultBackgroundPlan PlanResultBackground(const ResultBackgroundInput& in)
{
    ResultBackgroundPlan plan;
    const double h = in.rowPitch;
    if (h <= 0 || in.stripes.isEmpty())
        return plan;
    const qsizetype n = in.itemCount;
    const QRectF& c = in.clip;
    short previousStripe = 0;
    // Starts at the row edge at or above the clip: with pitch 18 and clip y 40, trunc(2.22) * 18 =
    // 36, so row 2 comes first, cut to begin at 40.
    for (double y = std::trunc(c.y() / h) * h; y < c.y() + c.height(); y += h) {
        const QRectF r = QRectF(in.visible.x(), y, in.visible.width(), h).intersected(c);
        if (in.stillValid && !in.stillValid()) {
            plan.stopped = true;
            return plan;
        }
        const qsizetype row = qsizetype(std::trunc((y + h / 2) / h));
        bool group = false;
        qint32 rowGroup = 0;
        if (row < in.stripes.size()) {
            group = in.stripes.at(row) % 2 != 0;
            rowGroup = row < n && in.groupOfRow ? in.groupOfRow(row) : 0;
        }
        plan.fills.append({r, group});
        if (row > 0 && row - 1 < n) {
            const qint32 previousGroup = in.groupOfRow ? in.groupOfRow(row - 1) : 0;
            if (row - 1 < in.stripes.size())
                previousStripe = in.stripes.at(row - 1);
            if (previousGroup == rowGroup)
                continue;
        }
        if (row == n && previousStripe % 2 == 0)
            continue;
        // In that example r.y() is 40 while row 2 starts at 36, so no line is added.
        if (std::trunc(double(row) * h) == r.y() && row <= n)
            plan.lines.append(QRectF(r.x(), r.y(), r.width(), 1));
    }
    return plan;
}

} // namespace ferrow
