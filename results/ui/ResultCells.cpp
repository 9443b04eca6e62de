/*
 * Draws the cells of the result list as Qt item delegates. The plain text cell settles alignment
 * and elision in initStyleOption and leaves the drawing to QStyledItemDelegate. The others build
 * on it: one paints icon and name itself over the style's selection, one gives up part of its
 * rectangle to a bullet, and one swaps the model's text for a date that fits the width. What a
 * cell needs beyond the text comes from model roles or, for the bullet, from callbacks asked while
 * painting, so no cell stores anything about a row.
 */
#include "ResultCells.h"

#include "results/QBZTFoundItemsModel.h"

#include "foundation/QBDateUtilities.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace ferrow {

QBZTTextCell::QBZTTextCell(QObject* parent, Qt::Alignment alignment)
    : QStyledItemDelegate(parent)
    , alignment_(alignment)
{
}

void QBZTTextCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call comes first because it fills the option from the model, alignment and
    // background included; the assignments after it would otherwise be overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = alignment_ | Qt::AlignVCenter;
    option->textElideMode = Qt::ElideRight;
    // The list paints its own group stripes under the rows.
    option->backgroundBrush = Qt::NoBrush;
}

void QBZTTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

void QBZTResultImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
    // Without this flag the style neither draws an icon nor leaves room for one, so the icon can
    // be painted below at its own place and opacity.
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.icon = QIcon();
    QRect textRect = opt.rect;
    if (!icon.isNull()) {
        // A 16 pixel icon moves the text rectangle 19 to the right. The icon starts at 1, and the
        // text, inset by 2 more, at 21.
        const int w = icon.width() + 3;
        textRect.setLeft(opt.rect.left() + w);
    }
    // Selection and focus over the whole cell, then the text beside the icon.
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem bg = opt;
    // With the text cleared, the style paints only the background, selection and focus; otherwise
    // the name would be drawn twice.
    bg.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &bg, painter, widget);
    QStyleOptionViewItem text = opt;
    text.rect = textRect;
    text.state &= ~QStyle::State_HasFocus;
    text.showDecorationSelected = false;
    // The view uses one painter for many cells, so pen, font and opacity must not leak into the
    // next one.
    painter->save();
    const QPalette::ColorGroup cg = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    painter->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                              : QPalette::Text));
    painter->setFont(opt.font);
    // The 4 pixels match the inset of 2 on each side in drawText, so the elided text fits.
    const QString elided = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width() - 4);
    painter->drawText(textRect.adjusted(2, 0, -2, 0), int(Qt::AlignLeft | Qt::AlignVCenter), elided);
    if (!icon.isNull()) {
        // Centres the icon, rounding the odd pixel down the cell: height 19 and icon 16 give an
        // offset of (19 - 16 + 1) / 2 = 2.
        const QPoint at(opt.rect.left() + 1, opt.rect.top() + (opt.rect.height() - icon.height() + 1) / 2);
        painter->setOpacity(iconOpacity(index.data(QBZTFoundItemsModel::InvisibleRole).toBool()));
        painter->drawImage(at, icon);
    }
    painter->restore();
}

QBZTBulletAndTextCell::QBZTBulletAndTextCell(std::function<int()> selectedGroup, std::function<bool()> isShow,
                                             QObject* parent)
    : QBZTTextCell(parent, Qt::AlignRight)
    , selectedGroup_(std::move(selectedGroup))
    , isShow_(std::move(isShow))
{
}

QImage QBZTBulletAndTextCell::bullet()
{
    // Painted on the first call and shared afterwards. The half-pixel offset lets the one-pixel
    // outline of the 8 wide circle fill the 9 x 9 image exactly.
    static const QImage image = [] {
        QImage b(QSize(9, 9), QImage::Format_ARGB32_Premultiplied);
        b.fill(Qt::transparent);
        QPainter p(&b);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(40, 70, 140));
        p.setBrush(QColor(70, 110, 200));
        p.drawEllipse(QRectF(0.5, 0.5, 8, 8));
        return b;
    }();
    return image;
}

void QBZTBulletAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const bool show = isShow_ && isShow_();
    if (!show) {
        QBZTTextCell::paint(painter, option, index);
        return;
    }
    const QImage b = bullet();
    QStyleOptionViewItem opt = option;
    // Every row gives up these 12 pixels while bullets are on, not just rows of the selected
    // group, so the right-aligned numbers stay in line.
    opt.rect.setRight(opt.rect.right() - (b.width() + 3));
    QBZTTextCell::paint(painter, opt, index);
    const int group = index.data(QBZTFoundItemsModel::GroupRole).toInt();
    // Group 0, which is also what a missing value converts to, gets no bullet even if
    // selectedGroup_ answers 0.
    if (selectedGroup_ && group != 0 && group == selectedGroup_()) {
        const QPoint at(opt.rect.right() + 2, option.rect.top() + (option.rect.height() - b.height() + 1) / 2);
        painter->drawImage(at, b);
    }
}

QString QBZTDateCell::textForWidth(qint64 seconds, int width)
{
    if (seconds == 0)
        return QString();
    auto& dates = QBDateUtilities::sharedControl();
    // The widest form is tested first, so a width of 159 falls to the second call and 99 to the
    // last.
    if (width >= 160)
        return dates.stringWithSeconds(seconds, 4, true, true);
    if (width >= 100)
        return dates.stringWithSeconds(seconds, 3, true, false);
    return dates.stringWithSeconds(seconds, 1, true, false);
}

void QBZTDateCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const qint64 seconds = index.data(QBZTFoundItemsModel::SecondsRole).toLongLong();
    opt.text = textForWidth(seconds, option.rect.width());
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Goes straight to the style: the inherited paint would fill the option from the model again
    // and lose the date text set above.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

} // namespace ferrow
