/*
 * Draws the location tree and runs each row's Exclude button by hand, since the button is painted
 * and not a widget. A press on the button is kept from QTreeView and remembered in pressed_ and
 * excludeIsSelected_; moves update the second, and a release inside the button hands the row and
 * the current selection to the model. The delegate reads the same two values to shade the pressed
 * button, so each change to them is followed by a viewport update.
 */
#include "QBZTLocationOutlineView.h"

#include "app/QBZTLocationTreeModel.h"

#include <QFileIconProvider>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace ferrow {

namespace {
// Shared by excludeRectOf and paint, which must place the button alike or clicks would miss what
// is drawn.
constexpr int kButton = 14;
constexpr int kIcon = QBZTLocationTreeModel::kIconSize;

// For an item that went away before its row was shown.
const QIcon& folderIcon()
{
    static const QIcon i = QFileIconProvider().icon(QFileIconProvider::Folder);
    return i;
}
const QIcon& fileIcon()
{
    static const QIcon i = QFileIconProvider().icon(QFileIconProvider::File);
    return i;
}
} // namespace

QBZTLocationOutlineView::QBZTLocationOutlineView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("locContentList"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setMouseTracking(false);
    setItemDelegate(new QBZTImageAndTextCell(this));
    setIndentation(14);
}

// The view does not own the model; model_ is kept because the release handler calls it. Collapsing
// a row is also passed on to the model.
void QBZTLocationOutlineView::setLocationModel(QBZTLocationTreeModel* model)
{
    model_ = model;
    setModel(model);
    connect(this, &QTreeView::collapsed, model, &QBZTLocationTreeModel::collapse);
}

// A row that is not on show has an empty visualRect and gives an empty rectangle, which contains
// no point, so it cannot be hit. For a cell at y 40 that is 18 high, the button starts at 40 + (18
// - 14) / 2 = 42.
QRect QBZTLocationOutlineView::excludeRectOf(const QModelIndex& index) const
{
    const QRect cell = visualRect(index);
    if (!cell.isValid())
        return {};
    return QRect(cell.x() + 3, cell.y() + (cell.height() - kButton) / 2, kButton, kButton);
}

void QBZTLocationOutlineView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const QModelIndex index = indexAt(p);
    if (event->button() == Qt::LeftButton && index.isValid() &&
        !index.data(QBZTLocationTreeModel::IsExcludedRole).toBool() && excludeRectOf(index).contains(p)) {
        // QTreeView does not see this press, so a multiple selection survives it and is still
        // there for the release.
        pressed_ = index;
        excludeIsSelected_ = true;
        viewport()->update();
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void QBZTLocationOutlineView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves of a button press stay here too; passed on, they could start a drag of the row.
    if (pressed_.isValid()) {
        const bool inside = excludeRectOf(pressed_).contains(event->position().toPoint());
        if (inside != excludeIsSelected_) {
            excludeIsSelected_ = inside;
            viewport()->update();
        }
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void QBZTLocationOutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_.isValid()) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    const QModelIndex pressed = pressed_;
    const bool inside = excludeRectOf(pressed).contains(event->position().toPoint());
    pressed_ = QPersistentModelIndex();
    excludeIsSelected_ = false;
    if (inside && model_) {
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        // Asked before excludeRows, because plain indexes are only good until the model changes.
        // Pressing the button of an unselected row leaves the selection as it is.
        const bool wasSelection = selected.contains(pressed);
        model_->excludeRows(pressed, selected);
        if (wasSelection)
            clearSelection();
    }
    viewport()->update();
    event->accept();
}

QBZTImageAndTextCell::QBZTImageAndTextCell(QBZTLocationOutlineView* view) : QStyledItemDelegate(view), view_(view) {}

QSize QBZTImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The 9 is the spacing in paint: 3 before the button, 3 after it and 3 after the icon. The
    // name therefore starts at 14 + kIcon + 9 from the cell's left edge.
    s.setWidth(s.width() + kButton + kIcon + 9);
    s.setHeight(std::max(s.height(), 18));
    return s;
}

void QBZTImageAndTextCell::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QRect r = opt.rect;
    if (opt.state & QStyle::State_Selected)
        p->fillRect(r, opt.palette.color(QPalette::Highlight).lighter(160));
    const bool excluded = index.data(QBZTLocationTreeModel::IsExcludedRole).toBool();
    const bool invisible = index.data(QBZTLocationTreeModel::IsInvisibleRole).toBool();
    const bool folder = index.data(QBZTLocationTreeModel::IsFolderRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The Exclude button: a round minus sign.
    const QRect button(r.x() + 3, r.y() + (r.height() - kButton) / 2, kButton, kButton);
    // Excluded rows lose the button but keep its space, so icons and names stay aligned.
    if (!excluded) {
        p->setPen(QPen(QColor(150, 40, 40), 1.2));
        p->setBrush(QColor(235, 90, 90));
        p->drawEllipse(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5));
        p->setPen(QPen(Qt::white, 2));
        p->drawLine(QPointF(button.left() + 4, button.center().y() + 0.5),
                    QPointF(button.right() - 3, button.center().y() + 0.5));
        if (view_->excludeIsSelected() && view_->pressedIndex() == index) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0, 0, 0, 128));
            p->drawEllipse(QRectF(button).adjusted(1, 1, -1, -1));
        }
    }
    // The icon.
    const QRect icon(button.right() + 4, r.y() + (r.height() - kIcon) / 2, kIcon, kIcon);
    // Opacity dims the icon alone; it goes back to 1 before the name, which is dimmed by its
    // colour instead.
    p->setOpacity(invisible || excluded ? 0.5 : 1.0);
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull())
        p->drawImage(icon, image);
    else
        (folder ? folderIcon() : fileIcon()).paint(p, icon);
    p->setOpacity(1.0);
    // The name.
    const QRect text(icon.right() + 4, r.y(), r.right() - icon.right() - 4, r.height());
    p->setPen(invisible || excluded ? opt.palette.color(QPalette::PlaceholderText) : opt.palette.color(QPalette::Text));
    p->setFont(opt.font);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                opt.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    p->restore();
}

} // namespace ferrow
