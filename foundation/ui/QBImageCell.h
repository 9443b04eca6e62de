#pragma once
// The data cell of the result list's flag column: draws as the base cell.
#include <QStyledItemDelegate>

namespace ferrow {

class QBImageCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QBImageCell(QObject* parent = nullptr);
};

} // namespace ferrow
