#pragma once
// The layout of the basic mode's views, shared by the logic that sizes them
// and the widgets that draw them. Qt's coordinates (y downward).
//
// The main view holds, from top to bottom: the header (back and forward
// buttons, the jump pop-up), the scroll view with the jobs view, and the
// info line. The jobs view shows either the home page (a gray title field
// over the tiles of the ten collections) or one collection, whose boxes
// (duplicate, similar, option) are stacked one under the other.
#include <QRect>

namespace ferrow::basiclayout {

// Main view.
constexpr int kHeaderHeight = 34;
constexpr int kInfoHeight = 28;

// Home page (the jobs view's own height there is kHomeHeight).
constexpr int kHomeMargin = 16;
constexpr int kTitleHeight = 22;     // searchTypesTxt
constexpr int kTileWidth = 290;
constexpr int kTileHeight = 58;
constexpr int kTileColumns = 2;
constexpr int kTileCount = 10;      // one tile a collection
constexpr int kTileIconSize = 40;
constexpr int kHomeHeight = 2 * kHomeMargin + kTitleHeight + 4 + 5 * kTileHeight + 12;

// A collection view: boxes of a title strip, a description and the rows of
// their matrix (or check box), kBoxGap apart.
constexpr int kBoxMargin = 14;       // left, right and top margin
constexpr int kBoxTitleHeight = 24;
constexpr int kBoxDescrHeight = 36;
constexpr int kCellHeight = 22;
constexpr int kBoxBottomPad = 12;
constexpr int kBoxGap = 0;           // boxes touch: their rounding joins them
constexpr int kBottomMargin = 18;
constexpr int kOptionNoteHeight = 16;  // the note under the option's check box

// Height of a box with rows of cells.
constexpr int boxHeight(int rows)
{
    return kBoxTitleHeight + kBoxDescrHeight + rows * kCellHeight + kBoxBottomPad;
}

} // namespace ferrow::basiclayout
