/*
 * Shows found items as a grid of thumbnail cells: a delegate paints each cell, and the view paints
 * the backdrop and the group frames beneath them. Cell frames are computed with y pointing up and
 * flipped into the view, for painting and for hit tests alike. A model reset cancels waiting
 * thumbnail reads and rebuilds stripes, group table and row ranges; a group is collapsed by hiding
 * its rows after the first. A left press is offered to the disclosure triangle first, then to the
 * check button's line, and last to the list's own selection.
 */
#include "QBResultIKBrowser.h"

#include <utility>

#include "foundation/DrawingHelpers.h"
#include "platform/PathBytes.h"
#include "results/QBZTFoundItemsModel.h"

#include <QDrag>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace ferrow {

namespace {

QColor rgba(const ColorComponents& c)
{
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

// The subtitle's height below the cell frame, in the view.
constexpr int kSubtitleHeight = 14;

} // namespace

// ---- Cell ------------------------------------------------------------------------------------

QBImageBrowserCell::QBImageBrowserCell(QBResultIKBrowser* browser)
    : QStyledItemDelegate(browser), browser_(browser)
{
}

// Keeps each image by name for the life of the process, the drawn fallback included, so a state is
// loaded or drawn once. The static hash has no lock of its own: call this from the GUI thread.
QImage QBImageBrowserCell::checkButtonImage(bool flagged, bool pressed)
{
    static QHash<QString, QImage> imgsDict;
    const QString name = CheckButtonImageName(flagged, pressed);
    auto it = imgsDict.constFind(name);
    if (it != imgsDict.cend())
        return *it;
    QImage img = createCGImageWithName(name);
    if (img.isNull()) {
        // Drawn here when the resource is not compiled in.
        img = QImage(14, 14, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 14);
        g.setColorAt(0, pressed ? QColor(200, 205, 215) : QColor(255, 255, 255));
        g.setColorAt(1, pressed ? QColor(170, 178, 190) : QColor(225, 228, 234));
        p.setPen(QPen(QColor(110, 115, 125), 1));
        p.setBrush(g);
        // The half-point inset puts the one-point outline on whole pixels and keeps it inside the
        // 14 x 14 image.
        p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
        if (flagged) {
            p.setPen(QPen(QColor(30, 60, 140), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3.5, 7.5), QPointF(6, 10.5), QPointF(11, 3.5)}));
        }
    }
    imgsDict.insert(name, img);
    return img;
}

// The subtitle hangs below the cell frame, so an item is 14 points taller than cellSize(). Frame
// computations use cellSize() alone and must not be given this height.
QSize QBImageBrowserCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return browser_->cellSize() + QSize(0, kSubtitleHeight);
}

// Paints from back to front: band, selection, picture, check button and name, subtitle, location
// chip. A cell whose thumbnail is still being read stops after the placeholder; the repaint on
// thumbnailReady draws it in full.
void QBImageBrowserCell::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const FoundItemPtr item = browser_->foundModel()->itemAtRow(index.row());
    if (!item)
        return;
    const bool grouped = browser_->sortIsByGroup();
    const QSizeF size = browser_->cellSize();
    const double H = size.height();
    const CellFrames f = CellFramesFor(size, grouped);
    // The cell's frame F in the view; "up" rectangles are flipped into it.
    const QPointF origin = option.rect.topLeft();
    auto place = [&](const QRectF& up) { return FlipToTop(up, H).translated(origin); };

    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // The request also queues the read, so painting a cell is what loads its thumbnail. For a null
    // image, failed() tells a file that cannot be read, which gets its icon, from one still
    // waiting, which gets the placeholder.
    const QImage thumb = browser_->thumbnails().request(item->path(), browser_->thumbnailSize());
    const bool ready = !thumb.isNull() || browser_->thumbnails().failed(item->path(), browser_->thumbnailSize());

    // Until the thumbnail is ready the cell is its placeholder alone.
    const QRectF imageArea = f.imageContainer.adjusted(0, 16, 0, 0);
    const QRectF container = place(imageArea);
    if (!ready) {
        const QRectF ph = container.adjusted(16, 16, -16, -16);
        p->setPen(QPen(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.9f), 2));
        p->setBrush(QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.3f));
        p->drawRoundedRect(ph, 10, 10);
        p->restore();
        return;
    }

    // Background: the cell's whole frame, or the band behind the names.
    const QRectF band = place(BackgroundFrame(f, grouped).translated(grouped ? 0 : 7, grouped ? 0 : 6));
    {
        // Ungrouped cells use these values as they stand: a gradient from light grey at the bottom
        // to white at the top.
        ColorComponents dark{0.93, 0.93, 0.93, 1.0}, light{1.0, 1.0, 1.0, 1.0};
        if (grouped) {
            // An item with a group count of zero takes stripe 0 without asking for the row's
            // colour.
            const short stripe = item->groupCount() > 0
                                     ? lastGroup_.colorFor(item->groupCount(),
                                                           [&] { return browser_->colorWithIndex(index.row()); })
                                     : short(0);
            darkColorForGroups(stripe, dark, browser_->windowIsActive());
            lightColorForGroups(stripe, light, browser_->windowIsActive());
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(77, 77, 77, 40));
            p->drawRoundedRect(band.translated(2, 2), 4, 4); // shadow
        }
        QLinearGradient g(band.bottomLeft(), band.topLeft());
        g.setColorAt(0, rgba(dark));
        g.setColorAt(1, rgba(light));
        p->setPen(QPen(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f), 1));
        p->setBrush(g);
        p->drawRoundedRect(band.adjusted(0.5, 0.5, -0.5, -0.5), grouped ? 4 : 6, grouped ? 4 : 6);
    }

    // Selection frame: around the thumbnail and the name lines, border 2,
    // rounder when the cells are not grouped.
    if (option.state & QStyle::State_Selected) {
        const QColor sel = option.palette.color(browser_->windowIsActive() ? QPalette::Active : QPalette::Inactive,
                                                QPalette::Highlight);
        const QRectF subtitle = place(f.subtitle);
        QRectF r = grouped ? container.united(band).united(subtitle) : band.united(subtitle);
        // Grown by 3 points to clear the contents, then held one point inside the item, because
        // half of the 2-point border is drawn outside the rectangle and would be cut off.
        r = r.adjusted(-3, -3, 3, 3).intersected(QRectF(option.rect).adjusted(1, 1, -1, -1));
        QColor fill = sel;
        fill.setAlphaF(0.2f);
        p->setPen(QPen(sel, 2));
        p->setBrush(fill);
        p->drawRoundedRect(r, grouped ? 6 : 8, grouped ? 6 : 8);
    }

    // The thumbnail, or the item's icon when none can be made.
    if (!thumb.isNull()) {
        const QRectF target = place(ImageFrameIn(imageArea, thumb.size()));
        p->drawImage(target, thumb);
        p->setPen(QPen(QColor(0, 0, 0, 60), 1));
        p->setBrush(Qt::NoBrush);
        p->drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        // Reached only for a failed read, since a null image that is still waiting has returned at
        // the placeholder.
        const QImage icon = item->fileIconWithSize(QSize(64, 64));
        const QRectF target = place(ImageFrameIn(imageArea, QSizeF(64, 64)));
        // Keeps the icon square and never above 64 points: a target of 50 x 64 gives a side of 50,
        // centred.
        const double side = std::min({target.width(), target.height(), 64.0});
        p->drawImage(QRectF(target.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), icon);
    }

    // Check button and name.
    const QImage btn = checkButtonImage(item->userFlag(), browser_->isPressedInside(index.row()));
    const QRectF btnRect = place(CheckButtonFrame(f, btn.size()));
    p->drawImage(btnRect.topLeft(), btn);
    QFont font = option.font;
    // helpEvent() measures the name at the same 8.5 points. Change both together, or tooltips
    // would no longer match the names that are cut short.
    font.setPointSizeF(8.5);
    p->setFont(font);
    const QRectF nameRect = place(NameFrame(f, btn.width()));
    const QString name = displayFileName(item->name());
    p->setPen(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(name, Qt::ElideRight, int(nameRect.width())));

    // The sort value below.
    const QString subtitle = item->imageSubtitle();
    if (!subtitle.isEmpty()) {
        QFont small = font;
        small.setPointSizeF(7.5);
        p->setFont(small);
        p->setPen(QColor(90, 90, 90));
        // Raising the top edge by 2 points makes the line taller and moves the centred text up by
        // one point.
        const QRectF subRect = place(f.subtitle).adjusted(0, -2, 0, 0);
        p->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, int(subRect.width())));
    }

    // Location chip.
    const QRectF chipUp = LocationChipRect(item->ferrowLabel(), H);
    if (!chipUp.isNull()) {
        const QRectF chip = place(chipUp);
        ColorComponents light{0, 0, 0, 1}, dark{0, 0, 0, 1};
        lightColorForLabel(item->ferrowLabel(), light);
        darkColorForLabel(item->ferrowLabel(), dark);
        // The gradient begins at 30 percent of the width, and Qt pads what lies before it with the
        // first colour: a chip 100 points wide is plainly light for its first 30.
        QLinearGradient g(chip.left() + 0.3 * chip.width(), chip.center().y(), chip.right(), chip.center().y());
        g.setColorAt(0, rgba(light));
        g.setColorAt(1, rgba(dark));
        p->setPen(QPen(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f), 1));
        p->setBrush(g);
        p->drawRoundedRect(chip, 4, 4);
    }
    p->restore();
}

// Shows the full name when it does not fit its line, and otherwise hides a tip left from another
// cell. Both cases count as handled; a row without an item returns false.
bool QBImageBrowserCell::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    const FoundItemPtr item = browser_->foundModel()->itemAtRow(index.row());
    if (!item)
        return false;
    const CellFrames f = CellFramesFor(browser_->cellSize(), browser_->sortIsByGroup());
    const int iw = checkButtonImage(false, false).width();
    QFont font = option.font;
    font.setPointSizeF(8.5);
    const QString name = displayFileName(item->name());
    if (NameNeedsToolTip(QFontMetrics(font).horizontalAdvance(name), f, iw)) {
        QToolTip::showText(event->globalPos(), name, view);
        return true;
    }
    QToolTip::hideText();
    return true;
}

// ---- Browser ---------------------------------------------------------------------------------

QBResultIKBrowser::QBResultIKBrowser(QBZTFoundItemsModel* model, QWidget* parent)
    : QListView(parent), model_(model), thumbs_(std::make_unique<ThumbnailCache>())
{
    setObjectName(QStringLiteral("QBResultIKBrowser"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // QListView may then measure one item for all, which holds because sizeHint() ignores the
    // index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows, as the list selects them: the two views share a selection.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSpacing(9); // intercell spacing 18 x 20 (half on each side)
    // Lays out 400 cells at a time with events handled in between, so a long result does not block
    // the window while it is placed.
    setLayoutMode(QListView::Batched);
    setBatchSize(400);
    setMouseTracking(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // paintEvent() fills the viewport itself before the cells are drawn.
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new QBImageBrowserCell(this));
    setModel(model);
    setZoomValue(0.3);
    // The signal names a path and not a row, so the whole viewport is repainted.
    connect(thumbs_.get(), &ThumbnailCache::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
    // Connected after setModel(), so the view's own reset, which forgets hidden rows, runs first
    // and updateGroupInfo() then hides rows in the reset view. Reads queued for the old rows are
    // cancelled to leave the pool to the new ones.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        thumbs_->cancelPending();
        updateGroupInfo();
    });
}

QBResultIKBrowser::~QBResultIKBrowser() = default;

// Maps a zoom of 0 to 1, clamped, to cell widths of 96 to 320 points. At 0.3 the width is
// int(163.2) = 163 and the height int(149.96) + 20 = 169; the grid step is then 181 x 203, which
// leaves room for the subtitle and the gaps. The layout is redone at once.
void QBResultIKBrowser::setZoomValue(double zoom)
{
    zoom_ = qBound(0.0, zoom, 1.0);
    const int w = int(96 + zoom_ * 224);
    cellSize_ = QSize(w, int(w * 0.92) + 20);
    setGridSize(cellSize_ + QSize(18, kSubtitleHeight + 20));
    doItemsLayout();
    viewport()->update();
}

// Rounds the cell width up: 163 gives (194 / 32) * 32 = 192, and widths from 161 to 192 all ask
// for that same cache key.
QSize QBResultIKBrowser::thumbnailSize() const
{
    // Whole steps of 32 points, so a small zoom change keeps the cache.
    const int side = ((cellSize_.width() + 31) / 32) * 32;
    return QSize(side, side);
}

void QBResultIKBrowser::setSortIsByGroup(bool on)
{
    if (sortIsByGroup_ == on)
        return;
    sortIsByGroup_ = on;
    updateGroupInfo();
}

// Rebuilds what is derived from the rows. The group table is empty unless sorting by group, and
// groups_, ranges_ and collapsed_ have to change together because group numbers index all of them.
// An equal table keeps its collapsed groups; a different one starts expanded, since the old
// numbers may name other rows.
void QBResultIKBrowser::updateGroupInfo()
{
    const FoundItemList& rows = model_->rows();
    stripes_ = StripeValues(rows);
    const QList<GroupIBInfo> table = sortIsByGroup_ && !rows.empty() ? BuildGroupTable(rows) : QList<GroupIBInfo>();
    const QList<int> wereCollapsed = collapsed_;
    if (table == groups_ && !table.isEmpty()) {
        // The same groups: they stay as they were.
        collapsed_.clear();
        // colapsGroups() skips groups already in collapsed_, so the list had to be emptied for the
        // rows to be hidden again after a model reset.
        colapsGroups(wereCollapsed);
    } else {
        // toggleGroup() shows rows by the old ranges_, so this must come before they are replaced.
        // The loop runs over a copy because each call shortens collapsed_.
        for (int g : wereCollapsed)
            toggleGroup(g); // expanded before the table changes
        collapsed_.clear();
        groups_ = table;
        ranges_ = GroupRanges(groups_);
    }
    // Runs last, because the numbers handed over refer to the new table and need its ranges.
    if (!groups_.isEmpty() && takeGroupsToCollapse)
        colapsGroups(takeGroupsToCollapse());
    viewport()->update();
}

short QBResultIKBrowser::colorWithIndex(qsizetype row) const
{
    return row >= 0 && row < stripes_.size() ? stripes_.at(row) : 0;
}

// While canSelect answers false, mouse and key events leave the selection as it is. A call without
// an event, as made when code sets the current item, still takes the normal path.
QItemSelectionModel::SelectionFlags QBResultIKBrowser::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const
{
    if (canSelect && !canSelect() && event)
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

// Gives selected rows in ascending order, each once. The selection covers whole rows, so an index
// list can name a row once per column: 3, 1, 3 becomes 1, 3.
QList<int> QBResultIKBrowser::selectedRowNumbers() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

qsizetype QBResultIKBrowser::selectionCount() const
{
    return selectedRowNumbers().size();
}

// Answers -1 for an empty selection and also for several selected rows.
qsizetype QBResultIKBrowser::indexOfselectedItem() const
{
    const QList<int> rows = selectedRowNumbers();
    return rows.size() == 1 ? rows.first() : -1;
}

FoundItemList QBResultIKBrowser::selectedItems() const
{
    FoundItemList out;
    for (int r : selectedRowNumbers())
        if (FoundItemPtr item = model_->itemAtRow(r))
            out.push_back(item);
    return out;
}

// The area that reacts as the check button, in viewport coordinates, or an empty rectangle when
// the row has no place in the view. It starts from the same cell frames as paint(), so a change to
// the name line's position has to reach both.
QRectF QBResultIKBrowser::checkButtonRect(int row) const
{
    const QRect cell = visualRect(model_->index(row, modelColumn()));
    if (!cell.isValid())
        return {};
    const CellFrames f = CellFramesFor(cellSize_, sortIsByGroup_);
    const QImage btn = QBImageBrowserCell::checkButtonImage(false, false);
    // The hit area covers the whole name line.
    const QRectF up(4, f.titleY + 2, f.textWidth + 2, btn.height());
    const QRectF r = FlipToTop(up, cellSize_.height());
    return r.translated(cell.topLeft());
}

// Gives -1 also for a point inside a cell but off its name line, so a click on the thumbnail goes
// on to selection.
int QBResultIKBrowser::indexOfCellAtPoint(const QPoint& p) const
{
    const QModelIndex at = indexAt(p);
    if (!at.isValid())
        return -1;
    return checkButtonRect(at.row()).contains(p) ? at.row() : -1;
}

// A press on a triangle or a name line is not passed to QListView, so that press does not change
// the selection. Other mouse buttons skip both tests and go to the list.
void QBResultIKBrowser::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int g = groupOfDisclosureAt(event->position().toPoint());
        if (g >= 0) {
            toggleGroup(g);
            return;
        }
    }
    const int cell = event->button() == Qt::LeftButton ? indexOfCellAtPoint(event->position().toPoint()) : -1;
    press_.mouseDown(cell, cell >= 0 ? checkButtonRect(cell) : QRectF());
    if (cell >= 0) {
        viewport()->update(checkButtonRect(cell).toAlignedRect());
        return;
    }
    QListView::mousePressEvent(event);
}

void QBResultIKBrowser::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = int(press_.pressedCell());
    if (press_.mouseDragged(event->position())) {
        viewport()->update(checkButtonRect(cell).toAlignedRect());
        return;
    }
    QListView::mouseMoveEvent(event);
}

void QBResultIKBrowser::mouseReleaseEvent(QMouseEvent* event)
{
    // Both values are read before mouseUp() ends the press, because the repaint below still needs
    // the cell.
    const bool wasPressed = press_.pressedCell() >= 0;
    const int cell = int(press_.pressedCell());
    const qsizetype toggled = press_.mouseUp(event->position());
    // A negative answer means nothing is toggled. Otherwise the item is changed first and
    // flagToggled runs after it.
    if (toggled >= 0) {
        if (FoundItemPtr item = model_->itemAtRow(int(toggled))) {
            item->setUserFlag();
            if (flagToggled)
                flagToggled();
        }
    }
    // A press that began on a check button keeps its release wherever the pointer is; QListView
    // did not get the press and does not get the release either.
    if (wasPressed) {
        viewport()->update(checkButtonRect(cell).toAlignedRect());
        return;
    }
    QListView::mouseReleaseEvent(event);
}

// Two quick clicks on a name line do not run doubleClickAction. Elsewhere the list handles the
// event first, and the action runs only if something is selected afterwards.
void QBResultIKBrowser::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (indexOfCellAtPoint(event->position().toPoint()) >= 0)
        return;
    QListView::mouseDoubleClickEvent(event);
    if (selectionCount() > 0 && doubleClickAction)
        doubleClickAction();
}

// Replaces Qt's own drag, with the data built by the writeItems callback. No drag starts without
// selected items, without the callback or when it returns null.
void QBResultIKBrowser::startDrag(Qt::DropActions)
{
    const FoundItemList items = selectedItems();
    if (items.empty() || !writeItems)
        return;
    std::unique_ptr<QMimeData> data = writeItems(items);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the data, hence release().
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// Hides all rows of the given groups but the first: a group starting at row 10 with 4 rows hides
// 11 to 13. The numbers index ranges_, which must match the model's present rows; numbers out of
// range or already collapsed are skipped.
void QBResultIKBrowser::colapsGroups(const QList<int>& groups)
{
    if (groups_.isEmpty())
        return;
    const auto& ranges = ranges_;
    for (int g : groups) {
        if (g < 0 || g >= ranges.size() || collapsed_.contains(g))
            continue;
        collapsed_.append(g);
        // A collapsed group keeps its first item in view.
        for (qsizetype r = ranges[g].first + 1; r < ranges[g].first + ranges[g].second; ++r)
            setRowHidden(int(r), true);
    }
}

QList<int> QBResultIKBrowser::colapsedGroups() const
{
    return collapsed_;
}

void QBResultIKBrowser::toggleGroup(int g)
{
    const auto& ranges = ranges_;
    if (g < 0 || g >= ranges.size())
        return;
    if (!collapsed_.contains(g)) {
        colapsGroups({g});
        viewport()->update();
        return;
    }
    collapsed_.removeAll(g);
    // The row count is a second bound because updateGroupInfo() calls this with the old ranges,
    // when the model may already hold fewer rows.
    for (qsizetype r = ranges[g].first + 1; r < ranges[g].first + ranges[g].second && r < model_->rowCount(); ++r)
        setRowHidden(int(r), false);
    viewport()->update();
}

// A 12-point square, 3 points in from the corner of the group's first cell, used for painting and
// for clicks. It is empty for a group of fewer than two rows, which has nothing to collapse.
QRect QBResultIKBrowser::disclosureRect(int g) const
{
    const auto& ranges = ranges_;
    if (!sortIsByGroup_ || g < 0 || g >= ranges.size() || ranges[g].second < 2)
        return {};
    const QRect first = visualRect(model_->index(int(ranges[g].first), modelColumn()));
    if (!first.isValid())
        return {};
    return QRect(first.left() + 3, first.top() + 3, 12, 12);
}

int QBResultIKBrowser::groupOfDisclosureAt(const QPoint& p) const
{
    // The triangle lies in the first cell of its group.
    const QModelIndex under = indexAt(p);
    // The row leads straight to one group, so a single rectangle is tested instead of one per
    // group.
    const qsizetype g = under.isValid() ? groupOfRow(under.row()) : -1;
    return g >= 0 && disclosureRect(int(g)).contains(p) ? int(g) : -1;
}

void QBResultIKBrowser::resizeEvent(QResizeEvent* event)
{
    // A new width lays the cells out in other rows: the selected item, or
    // else the first one in view, stays in view (the drawer opening or
    // closing does not move the thumbnails away). Several resizes may come
    // before the scroll: the layout seen by the later ones is not yet redone,
    // so a selected anchor is kept over any other the later ones would take.
    QPersistentModelIndex anchor;
    bool selected = false;
    // Takes the first selected cell that is in view; the column test passes over the same row's
    // other columns.
    for (const QModelIndex& i : selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList())
        if (i.column() == modelColumn() && viewport()->rect().intersects(visualRect(i))) {
            anchor = i;
            selected = true;
            break;
        }
    if (!anchor.isValid())
        anchor = indexAt(QPoint(gridSize().width() / 2, gridSize().height() / 2));
    // The anchor is chosen before this call, while the cells still have their old positions.
    QListView::resizeEvent(event);
    // A change of height alone keeps the same number of cells per line, so no scroll is needed.
    if (!anchor.isValid() || event->oldSize().width() == event->size().width())
        return;
    // Within a series of resizes the first anchor stays, with one exception: an unselected one
    // gives way to a selected one, and not the other way round.
    if (!resizeScrollPending_ || !resizeAnchor_.isValid() || (selected && !resizeAnchorSelected_)) {
        resizeAnchor_ = anchor;
        resizeAnchorSelected_ = selected;
    }
    if (resizeScrollPending_)
        return;
    resizeScrollPending_ = true;
    // Runs once control is back in the event loop, so several resizes share one scroll. With this
    // as context object, the call is dropped if the browser is deleted first.
    QTimer::singleShot(0, this, [this] {
        resizeScrollPending_ = false;
        // Taking the anchor out leaves the member invalid, so the next resize chooses afresh.
        const QPersistentModelIndex keep = std::exchange(resizeAnchor_, QPersistentModelIndex());
        if (keep.isValid())
            scrollTo(keep, resizeAnchorSelected_ ? QAbstractItemView::EnsureVisible : QAbstractItemView::PositionAtTop);
    });
}

void QBResultIKBrowser::paintEvent(QPaintEvent* event)
{
    {
        // This painter must end with its block: QListView opens its own on the viewport, and a
        // widget takes one active painter at a time. Painting first also puts the backdrop and
        // frames beneath the cells.
        QPainter p(viewport());
        paintBackground(p);
        if (sortIsByGroup_)
            paintGroupBezels(p);
    }
    QListView::paintEvent(event);
}

// Layers a flat colour, the pattern, a faint icon and three soft gradients. The pattern's first
// row is computed from the scroll position, while icon and gradients are placed by the viewport
// alone. An image that is null leaves out its layer.
void QBResultIKBrowser::paintBackground(QPainter& p)
{
    static const QImage pattern = createCGImageWithName(QStringLiteral("SearchPattern.png"));
    static const QImage icon = createCGImageWithName(QStringLiteral("App.png"));
    const QRect v = viewport()->rect();
    const double boundsHeight = std::max<double>(v.height(), verticalScrollBar()->maximum() + v.height());
    // Turns the scroll value into a distance from the bottom: with a view 600 high and a scroll
    // maximum of 1400 the bounds are 2000, so visibleY is 1400 at the top and 0 at the end.
    const double visibleY = boundsHeight - (verticalScrollBar()->value() + v.height()); // up coordinates
    p.fillRect(v, QColor(236, 239, 243));
    if (!pattern.isNull()) {
        const double th = pattern.height(), tw = pattern.width();
        // Rows in up coordinates, drawn flipped.
        for (double y = PatternFirstRowY(visibleY, v.height(), boundsHeight, th); y > -th; y -= th)
            for (double x = 0; x < v.width(); x += tw)
                p.drawImage(QPointF(x, v.height() - y - th), pattern);
    }
    if (!icon.isNull()) {
        const double s = BackgroundIconScale(icon.size(), v.size());
        const QSizeF sz = QSizeF(icon.size()) * s;
        p.save();
        p.setOpacity(0.2);
        p.drawImage(QRectF(QPointF(v.width() / 2.0 - sz.width() / 2, v.height() / 2.0 - sz.height() / 2), sz), icon);
        p.restore();
    }
    // Bottom shadow, top edge, below the top.
    QLinearGradient bottom(0, v.height(), 0, v.height() - 40);
    bottom.setColorAt(0, QColor::fromRgbF(0.4345f, 0.4734f, 0.5125f, 0.3f));
    bottom.setColorAt(1, QColor::fromRgbF(0.871f, 0.8906f, 0.914f, 0));
    p.fillRect(QRectF(0, v.height() - 40, v.width(), 40), bottom);
    QLinearGradient top(0, 0, 0, 11);
    top.setColorAt(0, QColor::fromRgbF(0.991f, 1, 1, 0));
    top.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.5f));
    p.fillRect(QRectF(0, 0, v.width(), 11), top);
    QLinearGradient below(0, 10, 0, 50);
    below.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.5f));
    below.setColorAt(1, QColor::fromRgbF(0.991f, 1, 1, 0));
    p.fillRect(QRectF(0, 10, v.width(), 40), below);
}

// A binary search that needs ranges_ in ascending order of first row. With the ranges (0, 3) and
// (5, 2), row 6 gives group 1; row 4 finds group 0 but lies past its end and gives -1.
qsizetype QBResultIKBrowser::groupOfRow(qsizetype row) const
{
    // The last group starting at or before row.
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), row,
                                        [](qsizetype r, const QPair<qsizetype, qsizetype>& g) { return r < g.first; });
    if (after == ranges_.begin())
        return -1;
    const qsizetype g = (after - ranges_.begin()) - 1;
    return row < ranges_[g].first + ranges_[g].second ? g : -1;
}

void QBResultIKBrowser::paintGroupBezels(QPainter& p)
{
    if (groups_.isEmpty())
        return;
    const QRect v = viewport()->rect();
    // Only the groups in view are painted: from the group of the first row
    // in view to the first group below the view.
    const int first = indexAt(QPoint(gridSize().width() / 2, gridSize().height() / 2)).row();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const auto& ranges = ranges_;
    // If no cell lies under the probe point, first is -1, and the walk starts at group 0 without
    // skipping any.
    const qsizetype firstGroup = first >= 0 ? std::max<qsizetype>(0, groupOfRow(first)) : 0;
    for (qsizetype g = firstGroup; g < ranges.size(); ++g) {
        const auto [start, count] = ranges[g];
        if (count < 2 || (first >= 0 && start + count < first))
            continue;
        // One rounded rectangle per line of the run.
        QRect line;
        int lowestTop = std::numeric_limits<int>::min();
        // Draws the frame gathered so far if it touches the view, then empties it for the next
        // line. Even groups get a stronger white than odd ones, so neighbours can be told apart.
        auto flush = [&] {
            if (line.isValid() && line.intersects(v)) {
                p.setPen(QPen(QColor(120, 135, 155, 90), 1));
                p.setBrush(QColor(255, 255, 255, g % 2 ? 70 : 120));
                p.drawRoundedRect(QRectF(line).adjusted(-5, -4, 5, 4), 10, 10);
            }
            line = {};
        };
        for (qsizetype r = start; r < start + count; ++r) {
            // Hidden rows of a collapsed group must not widen its frame, so the frame shrinks to
            // the first cell.
            if (isRowHidden(int(r)))
                continue;
            const QRect rect = visualRect(model_->index(int(r), modelColumn()));
            if (!rect.isValid())
                continue;
            // A different top means the next line of cells: five cells starting at the left of a
            // view three wide give one frame around three and one around two.
            if (line.isValid() && rect.top() != line.top())
                flush();
            line = line.isValid() ? line.united(rect) : rect;
            lowestTop = std::max(lowestTop, rect.top());
            if (rect.top() > v.bottom())
                break;
        }
        // The last line has no following cell to close it.
        flush();
        // The disclosure triangle: pointing down while open, right when collapsed.
        const QRect d = disclosureRect(int(g));
        if (d.isValid() && d.intersects(v)) {
            const QRectF t = QRectF(d).adjusted(2, 2, -2, -2);
            QPolygonF tri;
            if (collapsed_.contains(int(g)))
                tri << t.topLeft() << QPointF(t.right(), t.center().y()) << t.bottomLeft();
            else
                tri << t.topLeft() << t.topRight() << QPointF(t.center().x(), t.bottom());
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(70, 80, 95));
            p.drawPolygon(tri);
        }
        // Rows are placed downwards in order, so once a group reaches below the view the later
        // ones lie below it too.
        if (lowestTop > v.bottom())
            break;
    }
    p.restore();
}

} // namespace ferrow
