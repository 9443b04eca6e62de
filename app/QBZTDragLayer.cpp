#include "app/QBZTDragLayer.h"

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
    NotificationCenter::distributed().post(QStringLiteral("addNewLocationItems"), ids::kApplication,
                                           {{QStringLiteral("itemsArray"), localPaths(urls)}});
    return true;
}

QBZTDragLayerView::QBZTDragLayerView(const QSize& viewport, int scrollerWidth)
    : viewport_(viewport), scrollerWidth_(scrollerWidth)
{
}

// Within 2 points of the top and left edges, and of the bottom and of the
// right less the scroller.
QPoint QBZTDragLayerView::clamp(const QPoint& p) const
{
    return QPoint(std::clamp(p.x(), kInset, std::max(kInset, viewport_.width() - scrollerWidth_ - kInset)),
                  std::clamp(p.y(), kInset, std::max(kInset, viewport_.height() - kInset)));
}

void QBZTDragLayerView::mouseDown(const QPoint& p, int scrollY)
{
    const QPoint c = clamp(p);
    anchor_ = QPoint(c.x(), c.y() + scrollY);
    current_ = c;
    moved_ = false;
}

QRect QBZTDragLayerView::mouseDragged(const QPoint& p, int scrollY)
{
    current_ = clamp(p);
    moved_ = true;
    return rubberRectInList(scrollY).translated(0, -scrollY);
}

int QBZTDragLayerView::autoscrollTarget(const QPoint& p, int scrollY, int maxScroll) const
{
    int y = scrollY;
    if (p.y() < 0)
        y += p.y();
    else if (p.y() > viewport_.height())
        y += p.y() - viewport_.height();
    return std::clamp(y, 0, std::max(0, maxScroll));
}

QRect QBZTDragLayerView::rubberRectInList(int scrollY) const
{
    if (!moved_)
        return {};
    const QPoint now(current_.x(), current_.y() + scrollY);
    return QRect(QPoint(std::min(anchor_.x(), now.x()), std::min(anchor_.y(), now.y())),
                 QPoint(std::max(anchor_.x(), now.x()), std::max(anchor_.y(), now.y())));
}

QString QBZTDragLayerView::rectString(const QRect& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool QBZTDragLayerView::mouseUp(const QString& windowIdString, int scrollY)
{
    if (!moved_)
        return false;
    NotificationCenter::local().post(QStringLiteral("SelectByRect"), windowIdString,
                                     {{QStringLiteral("rubberRect"), rectString(rubberRectInList(scrollY))}});
    moved_ = false;
    return true;
}

} // namespace ferrow
