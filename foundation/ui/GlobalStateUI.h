#pragma once
// The application-wide helpers that work on widgets. Main thread only.
class QHeaderView;

namespace ferrow {

// Resizing masks of a table column, as callers combine them.
inline constexpr int kTableColumnNoResizing = 0;
inline constexpr int kTableColumnAutoresizingMask = 1; // the table resizes the column
inline constexpr int kTableColumnUserResizingMask = 2; // the user drags the column's edge

// Sets the resizing mask of one column of a table or outline (its header
// section). Callers pass 3 (resizable by the user and by the table) or 0. A
// column the user may resize is interactive; one only the table resizes
// stretches with it; with 0 its width is fixed. A column the header does not
// have is left alone.
void SetColumnResizable(QHeaderView* header, int column, int resizingMask);
// The mask last set for the column, or -1 when none was set.
int ColumnResizingMask(const QHeaderView* header, int column);

} // namespace ferrow
