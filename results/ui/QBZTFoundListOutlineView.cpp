/*
 * Shows the result list as a flat tree view and passes what the user does with columns, sorting,
 * selection, keys and drags on to the list object. The list and its model supply the content.
 * Column setup is applied on installation and again after each model reset, and header signals are
 * reported back unless a flag marks the change as the view's own. A second flag does the same for
 * row selections made by code. Group stripes arrive by notification, are kept by row, and are
 * painted under the rows before the base class draws the cells.
 */
#include "QBZTFoundListOutlineView.h"

#include "ResultCells.h"

#include "foundation/ui/GlobalStateUI.h"
#include "foundation/ui/QBButtonCell.h"
#include "foundation/ui/QBImageCell.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/ResultPreferences.h"

#include <QApplication>
#include <QDrag>
#include <QHash>
#include <QStyle>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ferrow {

QBZTFoundListOutlineView::QBZTFoundListOutlineView(QBZTResultList* list, const QString& stripeObject,
                                                   QWidget* parent)
    : QTreeView(parent)
    , list_(list)
    , stripeObject_(stripeObject)
{
    // The list must exist here, since its model is used at once; later methods test the pointer
    // before each use. Delegates are not set yet: that waits for installColumns or the first model
    // reset.
    setObjectName(QStringLiteral("resultList"));
    setModel(list->model());
    // Equal row heights let backgroundPlan take the height of row 0 as the pitch of the whole
    // list.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // Pixel scrolling makes verticalOffset a distance in pixels, which the background arithmetic
    // relies on. With scrolling by item it would be a row number and the stripes would drift from
    // the rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // paintEvent fills the background and the stripes itself, then lets the tree view draw on top.
    viewport()->setAutoFillBackground(false);
    QHeaderView* h = header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setStretchLastSection(true);
    h->setFirstSectionMovable(true);
    connect(h, &QHeaderView::sectionClicked, this, &QBZTFoundListOutlineView::headerClicked);
    connect(h, &QHeaderView::sectionMoved, this, [this] {
        if (!installing_ && list_)
            list_->outlineViewColumnDidMove();
    });
    // Widths are reported under the column's identifier rather than its number, so the list can
    // keep them whatever place the column has.
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // The last column follows the view's width; its width is not the user's.
        if (installing_ || !list_ || header()->visualIndex(logical) == header()->count() - 1)
            return;
        list_->outlineViewColumnDidResize(list_->model()->columnIdentifiers().value(logical), size);
    });
    connect(list->model(), &QBZTFoundItemsModel::flagToggled, this, [this] {
        if (list_)
            list_->updateMe();
    });
    // Delegates are held by logical column number, so after a reset that brings other columns the
    // old ones would draw the wrong kind of cell.
    connect(list->model(), &QAbstractItemModel::modelReset, this, &QBZTFoundListOutlineView::applyColumnSetup);
    // The stripes replace the stored ones as a whole. They may arrive before or after the rows
    // they describe, which is why backgroundPlan compares the counts before using them.
    NotificationCenter::local().addObserver(this, QStringLiteral("updateGroupInfoArray"), stripeObject_,
                                            [this](const Notification& n) {
                                                QList<short> stripes;
                                                const QVariantList values =
                                                    n.userInfo.value(QStringLiteral("groupInfoArray")).toList();
                                                stripes.reserve(values.size());
                                                for (const QVariant& v : values)
                                                    stripes << short(v.toInt());
                                                stripes_ = stripes;
                                                viewport()->update();
                                            });
}

QBZTFoundListOutlineView::~QBZTFoundListOutlineView()
{
    // The observer's function holds a bare pointer to this view, so it must be gone before the
    // view is.
    NotificationCenter::local().removeObservers(this);
}

// ---- Columns -------------------------------------------------------------------------------

void QBZTFoundListOutlineView::installColumns(const QList<InstalledColumn>& columns)
{
    // The moves and resizes below would otherwise be reported to the list as the user's. Sections
    // are placed from left to right, so a later move never disturbs a finished place: the order 2,
    // 0, 1 becomes 0, 2, 1 and then 0, 1, 2.
    installing_ = true;
    QHeaderView* h = header();
    // The model's columns are in installed order: every section at its own
    // place, then the stored widths.
    for (int logical = 0; logical < h->count(); ++logical)
        h->moveSection(h->visualIndex(logical), logical);
    // Resize modes and the minimum section size are set before the widths, so that the widths are
    // applied under the final rules.
    applyColumnSetup();
    // Entry i belongs to logical column i, which by now is also its visual place. Surplus entries
    // or surplus sections are left alone.
    for (int i = 0; i < columns.size() && i < h->count(); ++i)
        h->resizeSection(i, columns.at(i).width);
    installing_ = false;
}

void QBZTFoundListOutlineView::applyColumnSetup()
{
    if (!list_)
        return;
    // The earlier value is put back at the end instead of false: when installColumns is the
    // caller, its own resizes still have to go unreported after this returns.
    const bool was = installing_;
    installing_ = true;
    const QStringList ids = list_->model()->columnIdentifiers();
    QHeaderView* h = header();
    for (int i = 0; i < ids.size(); ++i) {
        // A column without a known setup keeps the delegate and resize mode it has.
        const auto setup = ResultColumnSetupFor(ids.at(i));
        if (!setup)
            continue;
        QAbstractItemDelegate* old = itemDelegateForColumn(i);
        QAbstractItemDelegate* cell = nullptr;
        switch (setup->cell) {
        case ResultCellKind::ImageAndText: cell = new QBZTResultImageAndTextCell(this); break;
        case ResultCellKind::BulletAndText:
            // The bullet cell gets functions instead of values, so each call reads the list's
            // present group and bullet setting without a new delegate.
            cell = new QBZTBulletAndTextCell([this] { return list_ ? list_->currSelectedGroup() : 0; },
                                             [this] { return list_ && list_->showBullet(); },
                                             this);
            break;
        case ResultCellKind::Text: cell = new QBZTTextCell(this); break;
        case ResultCellKind::TextCenter: cell = new QBZTTextCellCenterJust(this); break;
        case ResultCellKind::TextRight: cell = new QBZTTextCellRightJust(this); break;
        case ResultCellKind::Date: cell = new QBZTDateCell(this); break;
        case ResultCellKind::Image: cell = new QBImageCell(this); break;
        case ResultCellKind::CheckBox: cell = new QBButtonCell(this); break;
        }
        setItemDelegateForColumn(i, cell);
        // The new delegate is already in place, so the view no longer refers to the old one.
        // Deletion waits for the event loop because an event being handled may still use it. The
        // view's general delegate is spared, as other columns may depend on it.
        if (old && old != itemDelegate())
            old->deleteLater();
        SetColumnResizable(h, i, setup->resizing == 3 ? 3 : 0);
        // This comes after the general helper, so for the value 1 the interactive mode has the
        // last word.
        if (setup->resizing == 1)
            h->setSectionResizeMode(i, QHeaderView::Interactive);
        if (setup->minWidth > 0)
            h->setMinimumSectionSize(qMin(h->minimumSectionSize(), setup->minWidth));
    }
    h->setMinimumSectionSize(20);
    h->setStretchLastSection(true);
    installing_ = was;
}

// Converts an identifier to the place on screen, which differs from the model's column number once
// the user has moved columns. Gives -1 for an unknown column.
int QBZTFoundListOutlineView::visualIndexOfColumn(const QString& identifier) const
{
    const int logical = list_ ? list_->model()->columnOf(identifier) : -1;
    return logical < 0 ? -1 : header()->visualIndex(logical);
}

int QBZTFoundListOutlineView::columnWidth(const QString& identifier) const
{
    const int logical = list_ ? list_->model()->columnOf(identifier) : -1;
    return logical < 0 ? 0 : header()->sectionSize(logical);
}

// Widens a column until its widest text fits; a column that is already wide enough is never
// narrowed. The resize is made without the installing flag, so the list hears of it like a resize
// by the user.
void QBZTFoundListOutlineView::fitColumnToTexts(const QString& identifier)
{
    const int logical = list_ ? list_->model()->columnOf(identifier) : -1;
    // The last column fills the view already.
    if (logical < 0 || header()->isSectionHidden(logical) || header()->visualIndex(logical) == header()->count() - 1)
        return;
    const int row = rowOfWidestText(logical);
    if (row < 0)
        return;
    const QModelIndex index = model()->index(row, logical);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QAbstractItemDelegate* cell = itemDelegateForIndex(index);
    // Takes the larger of the delegate's own hint and the bare text with a margin on both sides.
    // With a text of 100 pixels and a frame margin of 2, the text needs 100 + 2 * 3 = 106; a
    // delegate asking for 120 wins.
    const int needed = qMax(cell ? cell->sizeHint(option, index).width() : 0,
                            option.fontMetrics.horizontalAdvance(index.data().toString())
                                + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1));
    if (needed > header()->sectionSize(logical))
        header()->resizeSection(logical, needed);
}

int QBZTFoundListOutlineView::rowOfWidestText(int column) const
{
    // Only the longest texts are measured (one character shorter is not
    // wider in practice), each once: a list may hold many thousands of rows.
    QHash<QString, int> longest;
    // Texts of 4, 9, 8 and 6 characters show the course: 4 is dropped when 9 arrives, 8 stays as
    // it is only one shorter, and 6 is passed over. Two texts are then measured.
    qsizetype length = 0;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QString text = model()->index(row, column).data().toString();
        if (text.size() > length) {
            length = text.size();
            longest.removeIf([length](const auto& t) { return t.key().size() + 1 < length; });
        }
        if (text.size() + 1 >= length && !longest.contains(text))
            longest.insert(text, row);
    }
    // Stays -1 only when there are no rows, since even an empty text is kept as a candidate.
    int widest = -1, best = -1;
    for (auto it = longest.cbegin(); it != longest.cend(); ++it)
        if (const int w = fontMetrics().horizontalAdvance(it.key()); w > widest) {
            widest = w;
            best = it.value();
        }
    return best;
}

// ---- Sorting ---------------------------------------------------------------------------------

void QBZTFoundListOutlineView::setSortDescriptors(const QBZTSortDescriptors& descriptors)
{
    // Stores the order and moves the header's arrow, but does not tell the list to sort;
    // headerClicked does that afterwards. An empty order or a key without a column removes the
    // arrow.
    sortDescriptors_ = descriptors;
    const int logical = descriptors.isEmpty() || !list_ ? -1 : list_->model()->columnOf(descriptors.first().key);
    if (logical < 0) {
        header()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header()->setSortIndicator(logical, descriptors.first().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void QBZTFoundListOutlineView::headerClicked(int section)
{
    if (!list_)
        return;
    const QString id = list_->model()->columnIdentifiers().value(section);
    const auto setup = ResultColumnSetupFor(id);
    if (!setup)
        return;
    const QBZTSortDescriptors previous = sortDescriptors_;
    QBZTSortDescriptor first = setup->prototype;
    // Only a second click on the leading column reverses its direction. A column that was further
    // down the order, or not in it, starts from its prototype's direction.
    if (!previous.isEmpty() && previous.first().key == id)
        first.ascending = !previous.first().ascending;
    // The earlier keys stay behind the new one as tie breakers, at most three in all and none
    // twice. With A, B, C in force, a click on D gives D, A, B, and a click on B gives B, A, C.
    QBZTSortDescriptors now{first};
    for (const QBZTSortDescriptor& d : previous)
        if (d.key != id && now.size() < 3)
            now << d;
    // The new order is stored before the list is told, and the list receives the former one for
    // comparison.
    setSortDescriptors(now);
    list_->sortDescriptorsDidChange(previous);
}

// ---- Selection ----------------------------------------------------------------------------------

FoundItemList QBZTFoundListOutlineView::selectedRows() const
{
    FoundItemList out;
    if (!list_ || !selectionModel())
        return out;
    QList<int> rows;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows << row;
    // Ranges come in the order they were selected and may share rows, so the numbers are sorted
    // and made unique. The items then follow the order on screen, each row once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    out.reserve(size_t(rows.size()));
    for (int row : rows)
        if (FoundItemPtr item = list_->model()->itemAtRow(row))
            out.push_back(item);
    return out;
}

qsizetype QBZTFoundListOutlineView::selectionCount() const
{
    if (!selectionModel() || !model())
        return 0;
    // Rows are selected whole: cells over columns is the number of rows.
    const qsizetype columns = qMax(1, model()->columnCount());
    // With 5 columns, ranges of 3 and 2 whole rows hold 15 + 10 = 25 cells, which gives 5 rows
    // without listing them.
    qsizetype cells = 0;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        cells += qsizetype(r.height()) * r.width();
    return cells / columns;
}

qsizetype QBZTFoundListOutlineView::selectedRowNumber() const
{
    if (!selectionModel() || !selectionModel()->hasSelection())
        return -1;
    const QModelIndex current = selectionModel()->currentIndex();
    // The current row can be unselected, for instance after a click that took it out of the
    // selection. The bottom row of the last range then stands in.
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QItemSelection sel = selectionModel()->selection();
    return sel.isEmpty() ? -1 : sel.last().bottom();
}

void QBZTFoundListOutlineView::deselectAll()
{
    if (selectionModel())
        selectionModel()->clearSelection();
}

void QBZTFoundListOutlineView::selectRows(const QList<qsizetype>& rows)
{
    // Adds the rows to the present selection; to replace it, call deselectAll first. An empty list
    // changes nothing and does not notify the list object.
    if (!model() || rows.isEmpty() || !selectionModel())
        return;
    QList<qsizetype> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    const int lastColumn = model()->columnCount() - 1;
    QItemSelection selection;
    // Neighbouring rows are joined into ranges, and a repeated row simply falls into the open one.
    // Rows 7, 3, 4, 4, 5 become 3 to 5 and 7. The last range is still open after the loop and
    // needs the final flush.
    qsizetype start = sorted.first(), end = start;
    const auto flush = [&] {
        selection.append(QItemSelectionRange(model()->index(int(start), 0), model()->index(int(end), lastColumn)));
    };
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        if (sorted.at(i) == end + 1 || sorted.at(i) == end) {
            end = sorted.at(i);
            continue;
        }
        flush();
        start = end = sorted.at(i);
    }
    flush();
    // Keeps selectionChanged from reporting to the list during these two calls; the list is told
    // directly at the end, after the scroll. The current row is the first one the caller gave, not
    // the lowest, and setting it leaves the selection as it is.
    selecting_ = true;
    selectionModel()->select(selection, QItemSelectionModel::Select);
    selectionModel()->setCurrentIndex(model()->index(int(rows.first()), 0), QItemSelectionModel::NoUpdate);
    selecting_ = false;
    scrollRowToVisible(rows.first());
    if (list_)
        list_->performChangeSelectionWork();
}

void QBZTFoundListOutlineView::scrollRowToVisible(qsizetype row)
{
    if (model() && row >= 0 && row < model()->rowCount())
        scrollTo(model()->index(int(row), 0));
}

// Only calls that carry an event are held back during a sort; those without one take the normal
// path.
QItemSelectionModel::SelectionFlags QBZTFoundListOutlineView::selectionCommand(const QModelIndex& index,
                                                                             const QEvent* event) const
{
    // While a sort runs the user cannot change the selection.
    if (list_ && !list_->canSelect() && event)
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void QBZTFoundListOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // The base class has already updated the display. The list is told only of changes that
    // selectRows did not make and that fall outside a sort.
    if (!selecting_ && list_ && list_->canSelect())
        list_->outlineViewSelectionDidChange();
}

// ---- Painting ---------------------------------------------------------------------------------

ResultBackgroundPlan QBZTFoundListOutlineView::backgroundPlan(const QRect& rect) const
{
    ResultBackgroundInput in;
    // The plan works in content coordinates, where row 0 starts at 0 however far the view is
    // scrolled. At an offset of 250, a clip from 0 to 40 becomes 250 to 290; paintEvent subtracts
    // the offset again.
    const int offset = verticalOffset();
    in.clip = QRectF(rect.translated(0, offset));
    in.visible = QRectF(viewport()->rect().translated(0, offset));
    const int rows = model() ? model()->rowCount() : 0;
    // An empty list still gets a pitch of 18, and so does a row height of zero or less, so the
    // plan always has a positive pitch.
    in.rowPitch = rows > 0 ? rowHeight(model()->index(0, 0)) : 18;
    if (in.rowPitch <= 0)
        in.rowPitch = 18;
    in.itemCount = rows;
    // Stripes made for another number of rows would colour the wrong ones, so they are withheld
    // until a matching set arrives.
    in.stripes = stripes_.size() == rows ? stripes_ : QList<short>();
    in.groupOfRow = [this](qsizetype row) {
        const FoundItemPtr item = list_ ? list_->model()->itemAtRow(int(row)) : nullptr;
        return item ? item->groupCount() : 0;
    };
    return PlanResultBackground(in);
}

void QBZTFoundListOutlineView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const bool active = windowIsActive_ ? windowIsActive_() : isActiveWindow();
    const ResultStripeColours colours = ResultStripeColoursFor(active);
    const bool stripes = resultprefs::boolValue(QStringLiteral("Show Alternate Color BKGD Group"), true);
    p.fillRect(event->rect(), palette().base());
    if (stripes) {
        const int offset = verticalOffset();
        const ResultBackgroundPlan plan = backgroundPlan(event->rect());
        for (const ResultBackgroundPlan::Fill& f : plan.fills)
            p.fillRect(f.rect.translated(0, -offset), f.group ? colours.group : colours.base);
        // Lines are drawn after the fills, which would otherwise cover them.
        for (const QRectF& line : plan.lines)
            p.fillRect(line.translated(0, -offset), colours.line);
    }
    // The base class opens its own painter on the viewport, and a widget can have only one active
    // at a time.
    p.end();
    QTreeView::paintEvent(event);
}

void QBZTFoundListOutlineView::redisplay()
{
    viewport()->update();
}

// ---- Keys, mouse, focus --------------------------------------------------------------------------

void QBZTFoundListOutlineView::keyPressEvent(QKeyEvent* event)
{
    // The plain space bar opens the quick look only while the view has focus and the flag column
    // is installed. Space with a modifier goes to the tree view.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (flagColumnIsInstalled_ && isActive_ && list_) {
            list_->quickLookAction();
            event->accept();
            return;
        }
        event->ignore();   // the space bar never type-selects
        return;
    }
    QTreeView::keyPressEvent(event);
}

void QBZTFoundListOutlineView::keyboardSearch(const QString& search)
{
    // Type-select looks at names only.
    if (!list_ || search.trimmed().isEmpty())
        return;
    const FoundItemList& rows = list_->model()->rows();
    if (rows.empty())
        return;
    // The search begins at the current row, or at the top when there is none, and wraps around:
    // with 5 rows and row 3 current, it tries 3, 4, 0, 1, 2.
    const qsizetype from = qMax<qsizetype>(0, currentIndex().row());
    for (size_t k = 0; k < rows.size(); ++k) {
        const size_t i = (size_t(from) + k) % rows.size();
        if (list_->typeSelectString(rows[i], QStringLiteral("Name")).startsWith(search, Qt::CaseInsensitive)) {
            const QModelIndex index = model()->index(int(i), 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
            return;
        }
    }
}

void QBZTFoundListOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The point only decides whether a row was hit; the action is called without that row.
    if (index.isValid() && list_ && list_->actions()) {
        list_->actions()->launchWithFinder();
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void QBZTFoundListOutlineView::focusInEvent(QFocusEvent* event)
{
    // keyPressEvent reads this flag to decide whether the space bar may act.
    isActive_ = true;
    QTreeView::focusInEvent(event);
}

void QBZTFoundListOutlineView::focusOutEvent(QFocusEvent* event)
{
    isActive_ = false;
    QTreeView::focusOutEvent(event);
}

void QBZTFoundListOutlineView::makeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
}

void QBZTFoundListOutlineView::takeFocusAfterSort()
{
    // A sort that ends while a name is typed (a new basket's name field)
    // leaves the field alone: taking its focus would end the name.
    if (QWidget* typing = QApplication::focusWidget();
        qobject_cast<QLineEdit*>(typing) && typing->window() == window())
        return;
    makeFirstResponder();
}

void QBZTFoundListOutlineView::setStatusLine(const QString& text)
{
    emit statusLineChanged(text);
}

qint32 QBZTFoundListOutlineView::registryNumber() const
{
    return ObjectRegistry::idOf(const_cast<QBZTFoundListOutlineView*>(this));
}

// ---- Drag ---------------------------------------------------------------------------------------------

void QBZTFoundListOutlineView::startDrag(Qt::DropActions)
{
    if (!list_)
        return;
    const FoundItemList items = selectedRows();
    if (items.empty())
        return;
    // The items are written before the drag object exists. Ownership of the data then passes to
    // the drag, hence the release.
    std::unique_ptr<QMimeData> data = list_->writeItems(items);
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    // Every operation is offered, inside and outside the program.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

} // namespace ferrow
