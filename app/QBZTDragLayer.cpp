/*
 * Filters a drag down to its local paths, takes the drop when one of them has directory
 * information, and turns mouse points into a clamped rubber rectangle. Nothing is added to the
 * list here: the paths leave in a distributed notification. The rubber band needs mouseDown()
 * first, because mouseDragged() and autoscrolled() measure from its anchor. Each drag step posts
 * the rectangle as text to one window, and mouseUp() turns it into the one to clean.
 */
#include "app/QBZTDragLayer.h"

#include "app/QBZTSearchPanel.h"
#include "foundation/GlobalState.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace ferrow {

QStringList QBZTScanListDrop::localPaths(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& u : urls)
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            out << u.toLocalFile();
    return out;
}

bool QBZTScanListDrop::acceptsDrag(const QList<QUrl>& urls)
{
    for (const QString& p : localPaths(urls))
        if (!QBVolumeUtilities::sharedControl().directoryInfoForPath(p).value(QStringLiteral("path")).toString().isEmpty())
            return true;
    return false;
}

bool QBZTScanListDrop::performDrop(const QList<QUrl>& urls)
{
    if (!acceptsDrag(urls))
        return false;
    // One path with directory information carries the whole drop: local paths without it are
    // posted too.
    NotificationCenter::distributed().post(QStringLiteral("addNewLocationItems"), ids::kApplication,
                                           {{QStringLiteral("itemsArray"), localPaths(urls)}});
    return true;
}

namespace {
std::function<bool()>& frontProcessQuery()
{
    static std::function<bool()> query;
    return query;
}
} // namespace

void QBZTScanListDrop::setFrontProcessQuery(std::function<bool()> query) { frontProcessQuery() = std::move(query); }

void QBZTScanListDrop::draggingExited()
{
    const auto& query = frontProcessQuery();
    if (query ? query() : IsThisTheFrontProcess())
        SetSearchWindowIsActive(true);
    setHighlighted(false);
}

QBZTDragLayerView::QBZTDragLayerView(const QSize& scrollView, int scrollerWidth, const QString& windowIdString)
    : scrollView_(scrollView), scrollerWidth_(scrollerWidth), windowIdString_(windowIdString)
{
}

QRect QBZTDragLayerView::rubberRectFor(QPoint p, const QPoint& a, const QSize& s, int ws)
{
    // 1. At least 2 points from the left and top edges.
    p.setX(std::max(p.x(), kInset));
    p.setY(std::max(p.y(), kInset));
    // 2.
    int x = std::min(p.x(), a.x()), y = std::min(p.y(), a.y());
    // Example with a = (10, 10), s = 200 x 100 and ws = 15: p = (190, 120) gives w = 180 and h =
    // 110. The steps below take off 7 and 22, so the right edge stops at 183 and the bottom at 98.
    int w = std::abs(p.x() - a.x()), h = std::abs(p.y() - a.y());
    // 3, 4. Short of the bottom, and of the right less the scroller.
    if (p.y() >= s.height())
        h -= (p.y() - s.height()) + kInset;
    if (p.x() >= s.width() - ws)
        w -= (p.x() - s.width()) + kInset + ws;
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

QString QBZTDragLayerView::rectString(const QRect& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void QBZTDragLayerView::mouseDown(const QPoint& p)
{
    anchor_ = p;
    rubberRect_ = QRect();
}

QRect QBZTDragLayerView::mouseDragged(const QPoint& p)
{
    rubberRect_ = rubberRectFor(p, anchor_, scrollView_, scrollerWidth_);
    NotificationCenter::local().post(QStringLiteral("SelectByRect"), windowIdString_,
                                     {{QStringLiteral("rubberRect"), rectString(rubberRect_)}});
    return rubberRect_;
}

bool QBZTDragLayerView::isOutside(const QPoint& p) const
{
    return !QRect(QPoint(0, 0), scrollView_).contains(p);
}

QRect QBZTDragLayerView::autoscrolled(const QPoint& p, int deltaY)
{
    // Only the dragged point is clamped, so a scrolled anchor may lie outside the view: 10 less a
    // deltaY of 30 gives -20.
    anchor_.ry() -= deltaY;
    return mouseDragged(p);
}

void QBZTDragLayerView::mouseUp()
{
    // A press without a drag leaves the rectangle null, and the earlier rectangle to clean is
    // kept.
    if (!rubberRect_.isNull()) {
        cleanRubberRect_ = rubberRect_;
        rubberRect_ = QRect();
    }
}

} // namespace ferrow
