// Column resizing masks on a table's header.
#include "foundation/ui/GlobalStateUI.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

using namespace ferrow;

TEST(GlobalStateUI, ColumnResizingMaskSetsTheSectionMode)
{
    QStandardItemModel model(2, 4);
    QTableView view;
    view.setModel(&model);
    QHeaderView* header = view.horizontalHeader();

    struct Case { int column; int mask; QHeaderView::ResizeMode mode; };
    for (const Case c : {Case{0, 3, QHeaderView::Interactive}, Case{1, 0, QHeaderView::Fixed},
                         Case{2, kTableColumnUserResizingMask, QHeaderView::Interactive},
                         Case{3, kTableColumnAutoresizingMask, QHeaderView::Stretch}}) {
        SetColumnResizable(header, c.column, c.mask);
        EXPECT_EQ(header->sectionResizeMode(c.column), c.mode) << c.column;
        EXPECT_EQ(ColumnResizingMask(header, c.column), c.mask) << c.column;
    }

    // Set back to fixed and to resizable again: the last call wins.
    SetColumnResizable(header, 0, 0);
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
    SetColumnResizable(header, 0, 3);
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);

    // A column the header does not have, and no header, change nothing.
    SetColumnResizable(header, 9, 3);
    EXPECT_EQ(ColumnResizingMask(header, 9), -1);
    SetColumnResizable(nullptr, 0, 3);
    EXPECT_EQ(ColumnResizingMask(nullptr, 0), -1);
}
