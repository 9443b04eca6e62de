/*
 * Puts the state of a QBAliasWindow on screen and sends the user's clicks back to it. Control runs
 * in a circle: a widget calls the window, the window signals a change, and refresh() or
 * reloadLists() reads the new state into the widgets. The two tree models hand out raw AliasRow
 * pointers inside their indexes, and the delegate reads those pointers to paint rows, show
 * tooltips and track the mouse. A change to the row tree therefore has to go through a model reset
 * before the views use their indexes again. The sheet opens and hides when the window asks for it.
 */
#include "actions/ui/QBAliasWindowSheet.h"

#include "platform/StringTable.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace ferrow {

// ---- AliasRowModel -------------------------------------------------------------------

AliasRowModel::AliasRowModel(QBAliasWindow* window, bool baskets, QObject* parent)
    : QAbstractItemModel(parent), window_(window), baskets_(baskets)
{
    // Keeps hold of the root whose rows the indexes point to. The flag picks the tree here and the
    // column layout in the other methods.
    held_ = baskets_ ? window_->basketRoot() : window_->manualRoot();
}

// Fetches the root again between the begin and end of a reset. The views then drop the indexes
// that carry pointers into the earlier tree instead of following them.
void AliasRowModel::reload()
{
    beginResetModel();
    held_ = baskets_ ? window_->basketRoot() : window_->manualRoot();
    endResetModel();
}

AliasRow* AliasRowModel::root() const { return held_.get(); }

// An invalid index stands for the root, so index() and rowCount() need no special case for the top
// level. The result is null if there is no root.
AliasRow* AliasRowModel::rowAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<AliasRow*>(index.internalPointer()) : root();
}

// The index carries the address of the row itself, and both columns of a basket row carry the same
// one. Rows and columns out of range give an invalid index.
QModelIndex AliasRowModel::index(int row, int column, const QModelIndex& parent) const
{
    AliasRow* p = rowAt(parent);
    if (!p || row < 0 || row >= int(p->children.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

// Searches for the row's superRow among the children of the root, so the model supports two
// levels: groups and their members. A member whose superRow is the third group gets the parent
// index (2, 0). A top-level row finds no match, or has no superRow, and gets an invalid index,
// which means the root.
QModelIndex AliasRowModel::parent(const QModelIndex& child) const
{
    AliasRow* r = rowAt(child);
    if (!child.isValid() || !r || !r->superRow || !root())
        return {};
    const auto& top = root()->children;
    for (size_t i = 0; i < top.size(); ++i)
        if (top[i].get() == r->superRow)
            return createIndex(int(i), 0, r->superRow);
    return {};
}

int AliasRowModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention children hang from column 0, so an index in the second column reports
    // none.
    if (parent.column() > 0)
        return 0;
    AliasRow* p = rowAt(parent);
    return p ? int(p->children.size()) : 0;
}

int AliasRowModel::columnCount(const QModelIndex&) const { return baskets_ ? 2 : 1; }

QVariant AliasRowModel::data(const QModelIndex& index, int role) const
{
    AliasRow* r = rowAt(index);
    if (!index.isValid() || !r)
        return {};
    // The name moves to column 1 in a basket list, where column 0 holds the check box.
    const int nameColumn = baskets_ ? 1 : 0;
    // A check value other than 1 is drawn as unchecked.
    if (baskets_ && index.column() == 0 && role == Qt::CheckStateRole)
        return r->check == 1 ? Qt::Checked : Qt::Unchecked;
    if (index.column() == nameColumn) {
        // U+FFFC is the character that holds the place of an image inside rich text. It is removed
        // from the title, since the image is drawn separately as the decoration. A row with an
        // empty title shows its name.
        if (role == Qt::DisplayRole)
            return r->title.isEmpty() ? r->name : r->title.string().remove(QChar(0xFFFC)).trimmed();
        if (role == Qt::DecorationRole && baskets_) {
            // The first run with an image supplies the icon; a title without one falls through to
            // an empty value.
            for (const auto& run : r->title.runs())
                if (!run.attachment.isNull())
                    return run.attachment;
        }
    }
    return {};
}

// The value offered by the view is ignored. The window toggles the basket itself, and data() then
// reads the result from the row's check field.
bool AliasRowModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!baskets_ || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    window_->toggleBasket(rowAt(index));
    return true;
}

// Rows of the group list are enabled but not selectable, because members are chosen by their radio
// button.
Qt::ItemFlags AliasRowModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (baskets_) {
        f |= Qt::ItemIsSelectable;
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant AliasRowModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The check box column has an empty heading.
    if (baskets_ && section == 0)
        return QString();
    return tr_(baskets_ ? QStringLiteral("AliasColumn_Basket") : QStringLiteral("AliasColumn_Groups"));
}

// ---- QBAliasMasterDelegate -----------------------------------------------------------

QBAliasMasterDelegate::QBAliasMasterDelegate(QBAliasWindow* window, QObject* parent)
    : QStyledItemDelegate(parent), window_(window), view_(qobject_cast<QTreeView*>(parent))
{
    // The parent doubles as the view to watch. With a parent that is not a QTreeView the delegate
    // still paints, but it installs no filter and the radio buttons get no mouse events.
    if (view_) {
        viewport_ = view_->viewport();
        viewport_->installEventFilter(this);
    }
}

// Loads a cell with one row before it is drawn, tracked or measured. The same cell serves many
// rows, so each field is set again for each row.
QBAliasMasterCell& QBAliasMasterDelegate::prepare(QBAliasMasterCell& cell, AliasRow* row, const QFont& font) const
{
    cell.setItemDictionary(row);
    cell.setFont(font);
    QImage icon;
    if (row && row->item) {
        // The path is looked up once and then kept in the row, which spares later paints the call.
        if (row->path.isEmpty())
            row->path = row->item->path();
        icon = row->item->fileIconWithSize(QSize(32, 32));
    }
    // A null image is set too, otherwise a row without an item would show the icon of the row
    // drawn before it.
    cell.setImage(icon);
    QBAliasWindow* w = window_;
    // The action holds the window and not the delegate; a choice goes directly to chooseMember().
    cell.setRadioButtonAction([w](AliasRow* r) { w->chooseMember(r); });
    return cell;
}

void QBAliasMasterDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* row = static_cast<AliasRow*>(index.internalPointer());
    if (!row)
        return;
    if (row->isFolder) {
        // A group row: its dot and title across the row, on a light band.
        p->save();
        p->fillRect(option.rect, QColor(0xe8, 0xec, 0xf2));
        const QImage dot = QBAliasWindow::dotImage(row->dotImage);
        const QRect r = option.rect;
        p->drawImage(QPoint(r.x() + 4, r.y() + (r.height() - dot.height()) / 2), dot);
        QFont f = option.font;
        f.setBold(true);
        p->setFont(f);
        p->setPen(Qt::black);
        const QString text = row->title.string().remove(QChar(0xFFFC)).trimmed();
        // The title starts 22 pixels in, to the right of the dot, and stops 4 pixels before the
        // edge. These make the 26 taken off the width for eliding: a row 300 wide leaves 274 for
        // the text.
        p->drawText(r.adjusted(22, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width() - 26));
        p->restore();
        return;
    }
    const bool highlighted = option.state & QStyle::State_Selected;
    // The background is filled before the cell is drawn, so the cell can paint its text over the
    // highlight.
    if (highlighted)
        p->fillRect(option.rect, option.palette.highlight());
    // The row being tracked draws its pressed state.
    if (tracker_.isTracking() && tracker_.itemDictionary() == row)
        tracker_.draw(*p, option.rect, highlighted);
    else
        prepare(cell_, row, option.font).draw(*p, option.rect, highlighted);
}

// The height depends on the kind of row alone, so the list must not assume uniform row heights.
// The width comes from the base class.
QSize QBAliasMasterDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* row = static_cast<AliasRow*>(index.internalPointer());
    const int h = row && row->isFolder ? QBAliasWindow::kGroupRowHeight : QBAliasWindow::kMemberRowHeight;
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), h);
}

bool QBAliasMasterDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    auto* row = static_cast<AliasRow*>(index.internalPointer());
    if (!event || event->type() != QEvent::ToolTip || !row)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString text;
    if (row->isFolder) {
        // A group row: its title elided across the row.
        QFont f = option.font;
        f.setBold(true);
        const QString title = row->title.string().remove(QChar(0xFFFC)).trimmed();
        // Uses the same bold font and the same 26 pixels as paint(), so the tooltip appears when
        // the title was cut. In a row 300 wide a title of 280 gets one and a title of 270 does
        // not. Change both places together.
        if (QFontMetrics(f).horizontalAdvance(title) > option.rect.width() - 26)
            text = title;
    } else {
        // A cell of its own keeps this query from disturbing tracker_, which may be in the middle
        // of a press.
        QBAliasMasterCell cell;
        text = prepare(cell, row, option.font).expansionText(event->pos(), option.rect);
    }
    // No text means the title fits. A tooltip left over from another row is hidden, and true is
    // returned so that the view does no further handling.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Passing the row's rectangle makes Qt hide the tooltip once the mouse leaves that row.
    QToolTip::showText(event->globalPos(), text, view, option.rect);
    return true;
}

bool QBAliasMasterDelegate::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // The type is tested before anything else is touched, so the other events of the viewport pass
    // through at once.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    if (!view_ || watched != viewport_)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->position().toPoint();
    // A double click counts as a press. Qt sends it in place of the second press, so a quick
    // second click would otherwise be lost.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (me->button() != Qt::LeftButton)
            return false;
        const QModelIndex index = view_->indexAt(pos);
        auto* row = static_cast<AliasRow*>(index.internalPointer());
        // Clicks on empty space and on group rows go on to the view, which handles them itself,
        // for example to fold a group.
        if (!index.isValid() || !row || row->isFolder)
            return false;
        QBAliasMasterCell& cell = prepare(tracker_, row, view_->font());
        // A press outside the tracked part goes on to the view if the row is enabled; for a
        // disabled row it is swallowed here.
        if (!cell.trackPress(pos, view_->visualRect(index)))
            return !row->isEnabled;  // a disabled row ignores the click
        // A persistent index follows its row when the model changes and becomes invalid on a
        // reset. A reload during a press therefore makes the later moves and the release fall out
        // at the validity test below.
        tracked_ = index;
        view_->viewport()->update();
        return true;
    }
    if (!tracked_.isValid() || !tracker_.isTracking())
        return false;
    // Computed anew for each event, because the list may have scrolled since the press.
    const QRect rect = view_->visualRect(tracked_);
    if (type == QEvent::MouseMove) {
        // Repaints just when the cell reports a change, not on each mouse move.
        if (tracker_.trackMove(pos, rect))
            view_->viewport()->update();
    } else {
        // The release goes to the cell while tracked_ is still set; clearing it afterwards ends
        // the tracking until the next press.
        tracker_.trackRelease(pos, rect);
        tracked_ = QPersistentModelIndex();
        view_->viewport()->update();
    }
    return true;
}

// ---- QBAliasWindowSheet --------------------------------------------------------------

QBAliasWindowSheet::QBAliasWindowSheet(QBAliasWindow* window, QWidget* parent)
    : QDialog(parent), window_(window)
{
    setWindowModality(Qt::WindowModal);
    // The models come before buildAliasWindow(), which hands them to the two lists.
    basketModel_ = new AliasRowModel(window_, true, this);
    manualModel_ = new AliasRowModel(window_, false, this);
    buildAliasWindow();
    connect(window_, &QBAliasWindow::changed, this, &QBAliasWindowSheet::refresh);
    connect(window_, &QBAliasWindow::listsReloaded, this, &QBAliasWindowSheet::reloadLists);
    connect(window_, &QBAliasWindow::gatheringChanged, this, &QBAliasWindowSheet::refresh);
    // The widgets are brought up to date before they appear. open() returns at once, so the
    // window's code is not held up by the dialog.
    connect(window_, &QBAliasWindow::showRequested, this, [this](QObject*) { refresh(); open(); });
    connect(window_, &QBAliasWindow::closeRequested, this, [this] { hide(); });
    // Some widgets are built without text, so a first refresh fills them and picks the visible
    // list.
    refresh();
}

// Reported from the show and hide events and not from the callers, so that the window also learns
// of a dialog dismissed with Escape.
void QBAliasWindowSheet::showEvent(QShowEvent* e)
{
    window_->setWindowVisible(true);
    QDialog::showEvent(e);
}

void QBAliasWindowSheet::hideEvent(QHideEvent* e)
{
    window_->setWindowVisible(false);
    QDialog::hideEvent(e);
}

// Creates the widgets, connects them to the window and lays them out last. Texts and states that
// can change are left to refresh().
void QBAliasWindowSheet::buildAliasWindow()
{
    setObjectName(QStringLiteral("AliasWindow"));
    resize(560, 560);
    titleTxt_ = new QLabel(this);
    titleTxt_->setObjectName(QStringLiteral("titleTxt"));
    titleTxt_->setWordWrap(true);
    QFont tf = titleTxt_->font();
    tf.setBold(true);
    titleTxt_->setFont(tf);

    instructionInfoBtn_ = new QToolButton(this);
    instructionInfoBtn_->setText(QStringLiteral("?"));
    instructionInfoTxt_ = new QLabel(tr_(QStringLiteral("AliasWindow_Instructions")), this);
    instructionInfoTxt_->setWordWrap(true);

    segBasket_ = new QPushButton(window_->segmentLabel(0), this);
    segManual_ = new QPushButton(window_->segmentLabel(1), this);
    segBasket_->setObjectName(QStringLiteral("segmentBasket"));
    segManual_->setObjectName(QStringLiteral("segmentManual"));
    segment_ = new QButtonGroup(this);
    segment_->setExclusive(true);
    // The button ids are the segment numbers: 0 for the baskets, 1 for the list by hand. refresh()
    // looks the buttons up by the same numbers.
    for (auto [b, tag] : {std::pair{segBasket_, 0}, std::pair{segManual_, 1}}) {
        b->setCheckable(true);
        segment_->addButton(b, tag);
    }
    // idClicked comes from user clicks, not from setChecked(), so refresh() can set the segment
    // without calling back into the window.
    connect(segment_, &QButtonGroup::idClicked, window_, &QBAliasWindow::segmentAction);

    basketList_ = new QTreeView(this);
    basketList_->setObjectName(QStringLiteral("basketList"));
    basketList_->setModel(basketModel_);
    basketList_->setRootIsDecorated(false);
    // The check box column stays at 28 pixels, and the name column takes the rest.
    basketList_->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    basketList_->header()->resizeSection(0, 28);
    basketList_->header()->setStretchLastSection(true);
    basketList_->setIconSize(QSize(26, 17));

    manualList_ = new QTreeView(this);
    manualList_->setObjectName(QStringLiteral("manualList"));
    manualList_->setModel(manualModel_);
    // The list has to be the parent, since the delegate finds its view through it.
    manualList_->setItemDelegate(new QBAliasMasterDelegate(window_, manualList_));
    // A double click on a row is left to the radio tracking and does not fold a group.
    manualList_->setExpandsOnDoubleClick(false);
    manualList_->setSelectionMode(QAbstractItemView::NoSelection);
    manualList_->setRootIsDecorated(true);
    manualList_->setUniformRowHeights(false);
    manualList_->setMouseTracking(true);

    manuallySubTxt_ = new QLabel(tr_(QStringLiteral("AliasWindow_ManualNote")), this);
    manuallySubTxt_->setWordWrap(true);
    loadingTxt_ = new QLabel(tr_(QStringLiteral("AliasWindow_Loading")), this);
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(120);
    substituteFld_ = new QLabel(this);
    substituteFld_->setObjectName(QStringLiteral("substituteFld"));

    moveMissingPopup_ = new QComboBox(this);
    moveMissingPopup_->setObjectName(QStringLiteral("moveMissingPopup"));
    // The entries start blank and get their titles in refresh(). They are added before the
    // connection below, because the first entry makes itself current and that change would
    // otherwise be reported as a choice of tag 0.
    moveMissingPopup_->addItem(QString(), 0);
    moveMissingPopup_->addItem(QString(), 1);
    connect(moveMissingPopup_, &QComboBox::currentIndexChanged, this,
            [this](int i) { window_->setMoveMissingTag(moveMissingPopup_->itemData(i).toInt()); });

    aliasTypeMtx_ = new QButtonGroup(this);
    auto* aliasFile = new QRadioButton(tr_(QStringLiteral("AliasType_AliasFile")), this);
    auto* symlink = new QRadioButton(tr_(QStringLiteral("AliasType_SymbolicLink")), this);
    aliasFile->setObjectName(QStringLiteral("aliasTypeAliasFile"));
    symlink->setObjectName(QStringLiteral("aliasTypeSymbolicLink"));
    aliasTypeMtx_->addButton(aliasFile, 0);
    aliasTypeMtx_->addButton(symlink, 1);
    // Setting the default does not emit idClicked, so the window is told of a type when the user
    // clicks one.
    aliasFile->setChecked(true);
    connect(aliasTypeMtx_, &QButtonGroup::idClicked, window_, &QBAliasWindow::setAliasType);
    aliasTypeInfoBtn_ = new QToolButton(this);
    aliasTypeInfoBtn_->setText(QStringLiteral("?"));
    aliasTypeInfoTxt_ = new QLabel(tr_(QStringLiteral("AliasWindow_TypeInfo")), this);
    aliasTypeInfoTxt_->setWordWrap(true);
    // The numbers 0 and 1 name the two information texts here and again in infoVisible().
    connect(instructionInfoBtn_, &QToolButton::clicked, window_, [this] { window_->infoAction(0); });
    connect(aliasTypeInfoBtn_, &QToolButton::clicked, window_, [this] { window_->infoAction(1); });

    cancelBtn_ = new QPushButton(StringTable::localized(QStringLiteral("Cancel_Button"), QStringLiteral("Errors")), this);
    doneBtn_ = new QPushButton(tr_(QStringLiteral("AliasWindow_Done")), this);
    doneBtn_->setObjectName(QStringLiteral("doneBtn"));
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    doneBtn_->setDefault(true);
    // Cancel passes 0 and Done passes 1. Neither button closes the dialog itself; it hides when
    // the window emits closeRequested.
    connect(cancelBtn_, &QPushButton::clicked, window_, [this] { window_->performAction(0); });
    connect(doneBtn_, &QPushButton::clicked, window_, [this] { window_->performAction(1); });

    auto* box = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(titleTxt_, 1);
    top->addWidget(instructionInfoBtn_);
    box->addLayout(top);
    box->addWidget(instructionInfoTxt_);
    auto* seg = new QHBoxLayout;
    seg->addStretch(1);
    seg->setSpacing(0);
    seg->addWidget(segBasket_);
    seg->addWidget(segManual_);
    seg->addStretch(1);
    box->addLayout(seg);
    box->addWidget(manuallySubTxt_);
    // Both lists sit in the same column with the same stretch. One of them is visible at a time,
    // and it takes the spare height.
    box->addWidget(basketList_, 1);
    box->addWidget(manualList_, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(progress_);
    status->addWidget(loadingTxt_);
    status->addWidget(substituteFld_, 1);
    box->addLayout(status);
    box->addWidget(moveMissingPopup_);
    auto* type = new QHBoxLayout;
    type->addWidget(aliasFile);
    type->addWidget(symlink);
    type->addStretch(1);
    type->addWidget(aliasTypeInfoBtn_);
    box->addLayout(type);
    box->addWidget(aliasTypeInfoTxt_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(doneBtn_);
    box->addLayout(buttons);
}

// Reads the window's whole visible state again, whatever changed, so it can be called at any time
// and repeatedly with the same result.
void QBAliasWindowSheet::refresh()
{
    titleTxt_->setText(window_->titleText());
    const int s = window_->selectedSegment();
    segBasket_->setEnabled(window_->basketSegmentEnabled());
    segment_->button(s)->setChecked(true);
    basketList_->setVisible(s == 0);
    manualList_->setVisible(s == 1);
    manuallySubTxt_->setVisible(s == 1);
    moveMissingPopup_->setItemText(0, window_->popupTitle(0));
    moveMissingPopup_->setItemText(1, window_->popupTitle(1));
    substituteFld_->setText(window_->substituteText());
    const bool working = window_->isGathering();
    progress_->setVisible(working);
    loadingTxt_->setVisible(working);
    // Done stays off while gathering runs, whereas Cancel remains available.
    doneBtn_->setEnabled(!working);
    // An information text shown or hidden grows or shrinks the window by
    // its height at the bottom; the lists keep their size.
    for (QLabel* text : {instructionInfoTxt_, aliasTypeInfoTxt_}) {
        const bool show = window_->infoVisible(text == instructionInfoTxt_ ? 0 : 1);
        // isVisibleTo() tells whether the text would show along with the dialog, so the test also
        // works before the dialog is first opened. An unchanged text is skipped, otherwise each
        // refresh would resize the window again.
        if (text->isVisibleTo(this) == show)
            continue;
        // The height is worked out from the width, with the dialog's width standing in when the
        // text has none, plus one layout gap. With a text 48 high and a gap of 6, a dialog 560
        // high grows to 614 when the text is shown and returns to 560 when it is hidden.
        const int h = text->heightForWidth(text->width() > 0 ? text->width() : width()) + layout()->spacing();
        text->setVisible(show);
        if (isVisible())
            resize(width(), height() + (show ? h : -h));
    }
    // The delegate reads the rows as it paints, so a repaint is enough to show a changed choice of
    // member.
    manualList_->viewport()->update();
}

void QBAliasWindowSheet::reloadLists()
{
    basketModel_->reload();
    manualModel_->reload();
    // A model reset makes the tree forget its expanded and spanned rows, so both are restored
    // after the reload. Spanning lets a group title use the full row.
    manualList_->expandAll();
    for (int r = 0; r < manualModel_->rowCount(); ++r)
        manualList_->setFirstColumnSpanned(r, QModelIndex(), true);
    refresh();
}

} // namespace ferrow
