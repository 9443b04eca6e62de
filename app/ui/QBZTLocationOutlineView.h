#pragma once
// The sub-location browser of a folder row: a tree of the location's items
// whose rows carry an Exclude button (QBZTImageAndTextCell draws it), which
// the view tracks as a button: pressed, dragged out and back, released.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace ferrow {

class QBZTLocationTreeModel;

class QBZTLocationOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit QBZTLocationOutlineView(QWidget* parent = nullptr);
    void setLocationModel(QBZTLocationTreeModel* model);

    bool excludeIsSelected() const { return excludeIsSelected_; }
    QPersistentModelIndex pressedIndex() const { return pressed_; }
    // The Exclude button of a row: 14 x 14 at 3 points into the cell,
    // vertically centred.
    QRect excludeRectOf(const QModelIndex& index) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QBZTLocationTreeModel* model_ = nullptr;
    QPersistentModelIndex pressed_;
    bool excludeIsSelected_ = false;
};

// Draws a row: the Exclude button (not for excluded items), the icon (dimmed
// for invisible or excluded items) and the name.
class QBZTImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QBZTImageAndTextCell(QBZTLocationOutlineView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QBZTLocationOutlineView* view_;
};

} // namespace ferrow
