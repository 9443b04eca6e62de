#pragma once
// Where a new window goes on its screen: wholly inside the screen's
// available area (the screen less its panels and docks). Plain rectangle
// arithmetic; foundation/ui/WindowPlacement.h applies it to windows.
#include <QRect>
#include <QSize>

namespace ferrow::placement {

// The frame moved the least distance that puts it wholly inside room; a
// frame larger than room in a direction is cut to room's size there and
// starts at its edge. An empty room leaves the frame as it is.
QRect placedInside(const QRect& frame, const QRect& room);
// A frame of the size centred in room, then kept inside it.
QRect centredIn(const QSize& frameSize, const QRect& room);

} // namespace ferrow::placement
