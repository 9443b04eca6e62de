#pragma once
// The data cell of the result list's check column: draws as the base cell and
// tracks the mouse as a button does: the check toggles when the press and the
// release both land on it; a release elsewhere changes nothing.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace ferrow {

class QBButtonCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QBButtonCell(QObject* parent = nullptr);

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QRect checkRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QPersistentModelIndex pressed_;
};

} // namespace ferrow
