/*
 * Lays out the tiles of a collections model and turns raw mouse events into hover, press and click
 * reports for a tracker, which decides which tile looks highlighted and when a collection opens.
 * Mouse positions are tested against a rectangle around the icon and name, not the whole grid
 * cell, and the delegate paints its highlight around that same rectangle, so both follow one piece
 * of geometry. The view remembers the hovered and the pressed row between events. Whenever the
 * model or the size changes, the tracker's areas are rebuilt and the hovered row is forgotten.
 */
#include "guided/ui/QBCollectionView.h"

#include "foundation/DrawingHelpers.h"
#include "guided/BasicModeLayout.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/ui/QBZTBasicSuperview.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace ferrow {

using namespace basiclayout;

// --- The view ----------------------------------------------------------------

QBCollectionView::QBCollectionView(QWidget* parent) : QListView(parent), tracker_(new QBCViewTracker(this))
{
    setObjectName(QStringLiteral("jobsCollectionView"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Each tile gets the same cell whatever its name, matching the delegate's fixed size hint. A
    // long name therefore can't widen its tile, and nameRect limits the name's width instead.
    setGridSize(QSize(kTileWidth, kTileHeight));
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The jobs view draws the panel behind the tiles.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setItemDelegate(new QBCViewDelegate(this));
    // A list view paints on its viewport, so the repaint has to be asked of the viewport. The
    // overload picked is the one without arguments, which redraws all of it.
    connect(tracker_, &QBCViewTracker::needsDisplay, viewport(), qOverload<>(&QWidget::update));
    connect(tracker_, &QBCViewTracker::openCollection, this, &QBCollectionView::showJobCollection);
}

// The base class takes the model first, because the tracking rectangles depend on its layout and
// data. A later reset of the model runs the same two steps again through the connection below.
void QBCollectionView::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    // New content: the tiles' tracking areas are made anew.
    tracker_->updateTrackingAreas();
    // Row numbers of the former content mean nothing now. With -1 the next mouse move reports an
    // entry even if it lands on the same row number.
    hoverRow_ = -1;
    if (model)
        connect(model, &QAbstractItemModel::modelReset, tracker_, [this] {
            tracker_->updateTrackingAreas();
            hoverRow_ = -1;
        });
}

// Joins icon and name into one rectangle, as high as the icon. The name starts 8 right of the icon
// and its width includes 4 spare, so adding only 4 ends the area at the text: for a text 60 wide
// the name is 64, and icon + 4 + 64 equals icon + 8 + 60.
QRect QBCollectionView::trackingRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const QRect tile = visualRect(index);
    const QRect icon = QBCViewDelegate::iconRect(tile);
    const QRect name = QBCViewDelegate::nameRect(tile, index.data(Qt::DisplayRole).toString());
    return QRect(icon.x(), icon.y(), icon.width() + 4 + name.width(), icon.height());
}

// Tests the rows in order and returns the first hit. The space between tiles, and the part of a
// cell outside icon and name, gives -1.
int QBCollectionView::rowAtTrackingPoint(const QPoint& point) const
{
    if (!model())
        return -1;
    for (int row = 0; row < model()->rowCount(); ++row)
        if (trackingRect(model()->index(row, 0)).contains(point))
            return row;
    return -1;
}

// A row outside the model, including the -1 of a press that hit no tile, gives tag 0.
int QBCollectionView::tagOfRow(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return 0;
    return model()->index(row, 0).data(QBZTBasicCollectionsModel::TagRole).toInt();
}

// Reports a change of hovered row to the tracker, the exit of the old row before the entry of the
// new one. Moves within one tile return at once, so the tracker hears of each crossing a single
// time.
void QBCollectionView::trackTo(int row)
{
    if (row == hoverRow_)
        return;
    if (hoverRow_ >= 0)
        tracker_->mouseExited(hoverRow_);
    hoverRow_ = row;
    if (row >= 0) {
        tracker_->mouseEntered(row);
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

void QBCollectionView::mouseMoveEvent(QMouseEvent* e)
{
    trackTo(rowAtTrackingPoint(e->position().toPoint()));
}

void QBCollectionView::mousePressEvent(QMouseEvent* e)
{
    // No selection: the press only arms the tile under the mouse.
    if (e->button() != Qt::LeftButton)
        return;
    const int row = rowAtTrackingPoint(e->position().toPoint());
    // Kept until the release, which reports the tile where the press began, not the one under the
    // mouse by then.
    pressedRow_ = row;
    tracker_->mouseDown(row, row >= 0);
}

void QBCollectionView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The hover is brought up to date first, so the tracker already knows where the button came up
    // when mouseUp arrives.
    trackTo(rowAtTrackingPoint(e->position().toPoint()));
    const int row = pressedRow_;
    // Cleared before the tracker is told, because a click may open a collection and change this
    // view before mouseUp returns.
    pressedRow_ = -1;
    tracker_->mouseUp(row, tagOfRow(row));
}

// Qt delivers the second press of a quick pair as a double click. Handling it as a press arms the
// tile again, so the release that follows has a row to report.
void QBCollectionView::mouseDoubleClickEvent(QMouseEvent* e)
{
    mousePressEvent(e);
}

void QBCollectionView::leaveEvent(QEvent* e)
{
    // While a button is held the hover stays as it is. The release then updates it from its own
    // position.
    if (!QGuiApplication::mouseButtons())
        trackTo(-1);
    QListView::leaveEvent(e);
}

void QBCollectionView::resizeEvent(QResizeEvent* e)
{
    // The base class lays out the tiles for the new size first. The areas are renewed after that,
    // and forgetting the hovered row makes the next move report its tile afresh.
    QListView::resizeEvent(e);
    tracker_->updateTrackingAreas();
    hoverRow_ = -1;
}

// --- The tiles -------------------------------------------------------------------

QBCViewDelegate::QBCViewDelegate(QBCollectionView* view) : QStyledItemDelegate(view), view_(view) {}

QFont QBCViewDelegate::nameFont()
{
    QFont f = QGuiApplication::font();
    f.setPointSizeF(10);
    f.setBold(true);
    return f;
}

QRect QBCViewDelegate::iconRect(const QRect& tile)
{
    return QRect(tile.x() + 16, tile.y() + (tile.height() - kTileIconSize) / 2, kTileIconSize, kTileIconSize);
}

// Measures the name line by line and takes the widest. Two lines of 18 give a height of 36,
// starting 18 above the icon's centre, so the text stays centred on the icon for one or more
// lines.
QRect QBCViewDelegate::nameRect(const QRect& tile, const QString& name)
{
    const QRect icon = iconRect(tile);
    const QFontMetrics fm(nameFont());
    int width = 0;
    const QStringList lines = name.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    const int left = icon.right() + 1 + 8;
    // A long name is limited to end about 8 before the tile's right edge. The 4 added to the
    // text's width leave room for the last glyph and the shadow.
    width = std::min(width + 4, tile.right() - 8 - left);
    const int height = fm.lineSpacing() * int(lines.size());
    return QRect(left, icon.center().y() - height / 2, width, height);
}

QSize QBCViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kTileWidth, kTileHeight);
}

// Draws back to front: highlight, icon, then name. The painter is shared by the tiles of one paint
// pass, so its state is saved here and restored at the end.
void QBCViewDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect tile = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (view_->tracker()->highlightedRow() == index.row()) {
        // The half in 4.5 puts the edges on pixel centres, where the outline of width 1 comes out
        // sharp.
        const QRectF area = QRectF(view_->trackingRect(index)).adjusted(-4.5, -4.5, 4.5, 4.5);
        const QPainterPath path = BasicRoundedPath(area, true, true, true, true, 6);
        const bool down = view_->tracker()->pressedLook();
        const QColor first = down ? QColor::fromRgbF(0.7345f, 0.7734f, 0.8125f)
                                  : QColor::fromRgbF(0.8345f, 0.8734f, 0.9125f);
        const QColor second = down ? QColor::fromRgbF(0.6345f, 0.6734f, 0.7125f)
                                   : QColor::fromRgbF(0.7345f, 0.7734f, 0.8125f);
        // The gradient starts a third of the way down. Above that point Qt continues the first
        // colour, so the top third is plain.
        QLinearGradient g(QPointF(0, area.top() + area.height() / 3), QPointF(0, area.bottom()));
        g.setColorAt(0, first);
        g.setColorAt(1, second);
        p->fillPath(path, g);
        p->setPen(QPen(QColor::fromRgbF(0.4345f, 0.4734f, 0.5125f), 1));
        p->drawPath(path);
    }
    const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
    if (!icon.isNull())
        p->drawImage(QRectF(iconRect(tile)), icon);
    const QString name = index.data(Qt::DisplayRole).toString();
    TextAttributes attrs = embossedDictionaryString(true, 0, 0.1);
    attrs.font = nameFont();
    attrs.shadowColor = QColor::fromRgbF(1, 1, 1, 0.9f);
    attrs.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QRect nameArea = nameRect(tile, name);
    const QStringList lines = name.split(QLatin1Char('\n'));
    const qreal lineHeight = QFontMetrics(attrs.font).lineSpacing();
    // Each line is drawn in its own strip, one line spacing below the last, because the lines were
    // split at the newlines that nameRect counted.
    for (int i = 0; i < lines.size(); ++i)
        drawAttributedText(*p, QRectF(nameArea.x(), nameArea.y() + i * lineHeight, nameArea.width() + 4, lineHeight),
                           lines.at(i), attrs);
    p->restore();
}

} // namespace ferrow
