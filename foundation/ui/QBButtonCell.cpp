/*
 * Tracks the mouse in pressed_ from press to release, since one delegate can serve many cells and
 * must remember which one was pressed. The check state itself stays in the model: it is read
 * through CheckStateRole and written with setData().
 */
#include "foundation/ui/QBButtonCell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

namespace ferrow {

QBButtonCell::QBButtonCell(QObject* parent) : QStyledItemDelegate(parent) {}

QRect QBButtonCell::checkRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Fills the option from the index; without it the style would not know that the cell has a
    // check and would reserve no place for it.
    initStyleOption(&opt, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
}

bool QBButtonCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const Qt::ItemFlags flags = model ? model->flags(index) : Qt::ItemFlags();
    const QVariant value = index.data(Qt::CheckStateRole);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !value.isValid())
        return false;
    switch (event->type()) {
    // Of two quick clicks the second press arrives as a double click; treating it as a press lets
    // both toggle.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        if (checkRect(option, index).contains(me->position().toPoint())) {
            pressed_ = index;
            return true;
        }
        pressed_ = QPersistentModelIndex();
        return false;
    }
    case QEvent::MouseMove:
        return pressed_.isValid() && pressed_ == index;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Compared before pressed_ is cleared. A persistent index follows its row and turns
        // invalid if the row is removed.
        const bool wasPressedHere = pressed_.isValid() && pressed_ == index;
        pressed_ = QPersistentModelIndex();
        if (me->button() != Qt::LeftButton || !wasPressedHere)
            return false;
        if (!checkRect(option, index).contains(me->position().toPoint()))
            return true;   // went up outside: no change
        const auto state = static_cast<Qt::CheckState>(value.toInt());
        // A partially checked cell becomes checked.
        return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    case QEvent::KeyPress:
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    default:
        return false;
    }
}

} // namespace ferrow
