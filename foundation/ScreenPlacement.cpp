#include "ScreenPlacement.h"

#include <QtGlobal>

namespace ferrow::placement {

namespace {
// One direction: the start of a span of the length inside [roomStart,
// roomStart + roomLength), and the length cut to the room's.
void placeSpan(int* start, int* length, int roomStart, int roomLength)
{
    *length = qMin(*length, roomLength);
    *start = qBound(roomStart, *start, roomStart + roomLength - *length);
}
} // namespace

QRect placedInside(const QRect& frame, const QRect& room)
{
    if (room.isEmpty())
        return frame;
    int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    placeSpan(&x, &w, room.x(), room.width());
    placeSpan(&y, &h, room.y(), room.height());
    return QRect(x, y, w, h);
}

QRect centredIn(const QSize& frameSize, const QRect& room)
{
    QRect frame(QPoint(0, 0), frameSize);
    frame.moveCenter(room.center());
    return placedInside(frame, room);
}

} // namespace ferrow::placement
