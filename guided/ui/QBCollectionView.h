#pragma once
// The home page of the basic mode: one tile per job collection, in a list
// view in icon mode over the collections model. The view draws no
// background (the jobs view draws the panel and the tiles' cells) and keeps
// no selection; each tile highlights under the mouse over its icon and name
// and opens its collection when clicked (QBCViewTracker).
#include "guided/QBCViewTracker.h"

#include <QListView>
#include <QStyledItemDelegate>

namespace ferrow {

class QBCollectionView : public QListView {
    Q_OBJECT
public:
    explicit QBCollectionView(QWidget* parent = nullptr);

    // The tile's tracking rectangle in the viewport: its icon, and its name
    // beside it (the name's width + the icon's width + 4).
    QRect trackingRect(const QModelIndex& index) const;
    // The tile whose tracking rectangle holds the point (viewport), or -1.
    int rowAtTrackingPoint(const QPoint& point) const;
    QBCViewTracker* tracker() const { return tracker_; }

    void setModel(QAbstractItemModel* model) override;

signals:
    // A tile was clicked: show the collection of that tag.
    void showJobCollection(int tag);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void trackTo(int row);
    int tagOfRow(int row) const;

    QBCViewTracker* tracker_;
    int hoverRow_ = -1;
    int pressedRow_ = -1;
};

// Draws one tile: the highlight (when the tracker says so), the icon and the
// embossed name.
class QBCViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QBCViewDelegate(QBCollectionView* view);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The icon's and the name's rectangles inside a tile's rectangle.
    static QRect iconRect(const QRect& tile);
    static QRect nameRect(const QRect& tile, const QString& name);
    static QFont nameFont();

private:
    QBCollectionView* view_;
};

} // namespace ferrow
