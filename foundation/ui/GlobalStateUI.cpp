#include "foundation/ui/GlobalStateUI.h"

#include <QByteArray>
#include <QHeaderView>
#include <QVariant>

namespace ferrow {
namespace {

// The mask is kept on the header, one property per column, so that it can be
// read back: the resize mode alone does not tell 3 from 2.
QByteArray maskProperty(int column)
{
    return QByteArrayLiteral("columnResizingMask") + QByteArray::number(column);
}

} // namespace

void SetColumnResizable(QHeaderView* header, int column, int resizingMask)
{
    if (!header || column < 0 || column >= header->count())
        return;
    QHeaderView::ResizeMode mode = QHeaderView::Fixed;
    if (resizingMask & kTableColumnUserResizingMask)
        mode = QHeaderView::Interactive;
    else if (resizingMask & kTableColumnAutoresizingMask)
        mode = QHeaderView::Stretch;
    header->setSectionResizeMode(column, mode);
    header->setProperty(maskProperty(column).constData(), resizingMask);
}

int ColumnResizingMask(const QHeaderView* header, int column)
{
    if (!header)
        return -1;
    const QVariant m = header->property(maskProperty(column).constData());
    return m.isValid() ? m.toInt() : -1;
}

} // namespace ferrow
