/*
 * Leaves all drawing and editing to QStyledItemDelegate and only passes on the parent.
 */
#include "foundation/ui/QBImageCell.h"

namespace ferrow {

QBImageCell::QBImageCell(QObject* parent) : QStyledItemDelegate(parent) {}

} // namespace ferrow
