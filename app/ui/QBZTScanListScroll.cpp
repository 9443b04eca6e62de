/*
 * Shows search locations as a scrolling list of row widgets and turns clicks, drags and drops into
 * calls on the logic objects behind them. State lives in those objects: a row's controls call its
 * logic, change signals come back to sync() and syncBox(), and these copy texts, checks and frames
 * into the child widgets. The scroll area adds a widget per supported row, sizes its document from
 * the list's frame and reports the scroll offset back. Its event filter runs the rubber-band
 * selection, and one drop state drives the highlight over the rows.
 */
#include "QBZTScanListScroll.h"

#include "QBZTASLocationWidget.h"
#include "QBZTLocationOutlineView.h"
#include "app/LocationRowController.h"
#include "app/QBZTASLocationCntrl.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTLocationTreeModel.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/ui/ViewStateBinding.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include "foundation/ui/QBOpenPanel.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QRubberBand>
#include <QTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

namespace ferrow {

namespace {
// A disk gets the drive icon without a look at its path; a path for which the provider has no icon
// falls back to the folder icon.
QIcon iconForRow(const QBZTScanLocation* row)
{
    static QFileIconProvider provider;
    if (row->isDisk())
        return provider.icon(QFileIconProvider::Drive);
    const QIcon icon = provider.icon(QFileInfo(row->path()));
    return icon.isNull() ? provider.icon(QFileIconProvider::Folder) : icon;
}
// The icon at 16 points, at half opacity for an invisible item.
QIcon ghostIfDimmed(const QIcon& icon, bool dimmed)
{
    if (!dimmed)
        return icon;
    // Opacity is a painter setting and not a property of QIcon, so the icon is painted anew.
    // Without the transparent fill the pixmap would start with undefined pixels.
    QPixmap ghost(16, 16);
    ghost.fill(Qt::transparent);
    QPainter p(&ghost);
    p.setOpacity(0.5);
    icon.paint(&p, ghost.rect());
    p.end();
    return QIcon(ghost);
}
} // namespace

// Order matters: controller_ must be set before buildBox(), which leaves out the exclusion box
// without it, and buildBox() must run before the closing sync(), which places the pop-up button
// made there. The row must not be null.
QBZTScanLocationWidget::QBZTScanLocationWidget(QBZTScanLocation* row, QWidget* parent) : QWidget(parent), row_(row)
{
    setObjectName(QStringLiteral("scanLocation"));
    // Drops of its sub-location tree find the row they came from.
    setProperty("locationRowView", QVariant::fromValue<QObject*>(row));
    setAttribute(Qt::WA_StyledBackground, false);
    check_ = new QCheckBox(this);
    check_->setObjectName(QStringLiteral("locCheck"));
    // clicked comes from the user and not from setChecked(), so sync() can set the box without
    // running the row's action again.
    connect(check_, &QCheckBox::clicked, this, [this](bool on) {
        if (!row_)
            return;
        row_->setLocCheck(on);
        row_->checkAction();
    });
    triangle_ = new QToolButton(this);
    triangle_->setObjectName(QStringLiteral("triangle"));
    triangle_->setAutoRaise(true);
    triangle_->setCheckable(true);
    triangle_->setArrowType(Qt::RightArrow);
    connect(triangle_, &QToolButton::clicked, this, [this](bool on) {
        if (row_)
            row_->triangleAction(on);
    });
    priority_ = new QWidget(this);
    priority_->setObjectName(QStringLiteral("priorityView"));
    priorityLabel_ = new QLabel(tr_(QStringLiteral("Priority")), priority_);
    QFont small = priorityLabel_->font();
    small.setPointSize(8);
    priorityLabel_->setFont(small);
    // Parts the location's title from the label when the title runs up to it.
    priorityDivide_ = new QLabel(tr_(QStringLiteral("Priority_Divider")), priority_);
    priorityDivide_->setObjectName(QStringLiteral("priorityDivideTxt"));
    priorityDivide_->setFont(small);
    priorityDivide_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette dividerPalette = priorityDivide_->palette();
    dividerPalette.setColor(QPalette::WindowText, QColor(110, 110, 110));
    priorityDivide_->setPalette(dividerPalette);
    stepper_ = new QSpinBox(priority_);
    stepper_->setObjectName(QStringLiteral("priorityStepper"));
    stepper_->setRange(QBZTPriorityView::kMinimum, QBZTPriorityView::kMaximum);
    stepper_->setFont(small);
    // valueChanged also fires when sync() sets the spin box, but the view then already holds that
    // value and the comparison ends the round trip. If the view holds 3 and the user steps to 4,
    // they differ and stepperAction(4) runs.
    connect(stepper_, &QSpinBox::valueChanged, this, [this](int v) {
        if (row_ && row_->priorityView() && row_->priorityView()->stepperValue() != v)
            row_->priorityView()->stepperAction(v);
    });
    bindViewState(row, this);
    row->setIcon(iconForRow(row));
    controller_ = qobject_cast<QBZTLocationController*>(row->parent());
    buildBox();
    connect(row, &QBZTScanListSuperview::changed, this, &QBZTScanLocationWidget::sync);
    // The title and the pop-up button are laid out around the priority view, so its own moves and
    // hiding need a full sync() too.
    if (QBZTPriorityView* pv = row->priorityView()) {
        connect(pv, &QBZTScanListSuperview::changed, this, &QBZTScanLocationWidget::sync);
        connect(pv, &ViewState::frameChanged, this, &QBZTScanLocationWidget::sync);
        connect(pv, &ViewState::hiddenChanged, this, &QBZTScanLocationWidget::sync);
    }
    connect(row, &ViewState::frameChanged, this, &QBZTScanLocationWidget::sync);
    sync();
}

// Works from the row's present state alone and remembers nothing between calls, so it may run
// after any change, in any order of signals.
void QBZTScanLocationWidget::sync()
{
    if (!row_)
        return;
    check_->setChecked(row_->locCheck());
    check_->setEnabled(row_->locCheckEnabled());
    const QRect cf = row_->locCheckFrame();
    QFont f = check_->font();
    f.setPointSize(10);
    f.setBold(!row_->isSmall());
    check_->setFont(f);
    // The title ends before a shown priority stepper.
    int titleRight = cf.right();
    if (QBZTPriorityView* pv = row_->priorityView(); pv && !pv->isHidden())
        titleRight = std::min(titleRight, pv->frame().x() - 2);
    // With a wide check box at x 40 and the priority view at x 200, the title may reach 198: cw is
    // 198 - 40 + 1 = 159 and the text is elided to 137. The limits of 20 and 10 keep both widths
    // positive when the stepper sits close.
    const int cw = std::max(20, titleRight - cf.x() + 1);
    check_->setText(check_->fontMetrics().elidedText(row_->name(), Qt::ElideMiddle, std::max(10, cw - 22)));
    check_->setGeometry(cf.x(), cf.y(), cw, cf.height() + 2);
    check_->setToolTip(row_->path());
    triangle_->setVisible(row_->hasTriangle());
    triangle_->setEnabled(row_->triangleEnabled());
    triangle_->setChecked(row_->triangleOpen());
    triangle_->setArrowType(row_->triangleOpen() ? Qt::DownArrow : Qt::RightArrow);
    triangle_->setGeometry(row_->triangleFrame().adjusted(-1, -1, 1, 1));
    if (QBZTPriorityView* pv = row_->priorityView()) {
        priority_->setGeometry(pv->frame().x(), pv->frame().y(), pv->frame().width(), 22);
        priority_->setVisible(!pv->isHidden());
        priorityLabel_->setGeometry(pv->priorityTxtFrame());
        priorityDivide_->setGeometry(pv->priorityDivideTxtFrame());
        priorityDivide_->setVisible(!pv->divideTxtHidden());
        // One spin box stands in for both the stepper and the value field, so it takes the
        // rectangle around the two.
        stepper_->setGeometry(pv->priorityStepperFrame().united(pv->priorityValueFldFrame()).adjusted(0, 2, 0, 0));
        if (stepper_->value() != pv->stepperValue())
            stepper_->setValue(pv->stepperValue());
    }
    setToolTip(row_->path());
    syncBox();
    update();
}

// The pop-up button is made for every row, the box with its check boxes and outline only when
// there is a controller. Those members therefore stay null together, and syncBox() tests box_ for
// all of them.
void QBZTScanLocationWidget::buildBox()
{
    popup_ = new QToolButton(this);
    popup_->setObjectName(QStringLiteral("excludedPopup"));
    popup_->setText(tr_(QStringLiteral("Excluded_Popup")));
    popup_->setPopupMode(QToolButton::InstantPopup);
    popup_->setAutoRaise(true);
    QFont small = popup_->font();
    small.setPointSize(8);
    popup_->setFont(small);
    auto* menu = new QMenu(popup_);
    popup_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &QBZTScanLocationWidget::rebuildPopupMenu);
    if (!controller_)
        return;
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("invisibleBox"));
    excludeSystem_ = new QCheckBox(tr_(QStringLiteral("Exclude_System_Items")), box_);
    excludeSystem_->setObjectName(QStringLiteral("excludeSystemCheck"));
    excludeSystem_->setFont(small);
    QPalette pal = excludeSystem_->palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(88, 92, 98));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(88, 92, 98));
    excludeSystem_->setPalette(pal);
    connect(excludeSystem_, &QCheckBox::clicked, this, [this](bool on) {
        if (controller_)
            controller_->checksAction(2, on);
    });
    showInvisibles_ = new QCheckBox(tr_(QStringLiteral("Show_Invisible_Items")), box_);
    showInvisibles_->setObjectName(QStringLiteral("showInvisiblesCheck"));
    showInvisibles_->setFont(small);
    // An explicit hide() keeps this check box hidden when its parent box is shown; syncBox() then
    // gives its strip to the outline.
    showInvisibles_->hide();
    connect(showInvisibles_, &QCheckBox::clicked, this, [this](bool on) {
        if (controller_)
            controller_->checksAction(1, on);
    });
    outline_ = new QBZTLocationOutlineView(box_);
    outline_->setLocationModel(new QBZTLocationTreeModel(controller_, outline_));
    outline_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(outline_, &QWidget::customContextMenuRequested, this, &QBZTScanLocationWidget::browserMenu);
    connect(controller_, &QBZTLocationController::exclusionsChanged, this, &QBZTScanLocationWidget::syncBox);
}

// Runs at the end of sync() and also by itself when the controller reports changed exclusions, so
// the button appears or goes without a change in the row.
void QBZTScanLocationWidget::syncBox()
{
    if (!row_)
        return;
    const bool hasExclusions = controller_ && !controller_->excludedItems().isEmpty();
    // The pop-up at the right of the header, left of the priority stepper
    // when it shows; hidden in a small row when it would run into it.
    QRect pf(width() - 74, row_->isSmall() ? 3 : row_->closedHeight() - 22, 66, 18);
    // In a row 400 wide the button starts at x 326. With a stepper shown at x 300 in a small row,
    // its right edge moves to 296 and its left edge to 231, since QRect::right() is x + width - 1.
    if (QBZTPriorityView* pv = row_->priorityView(); pv && !pv->isHidden() && row_->isSmall())
        pf.moveRight(pv->frame().x() - 4);
    popup_->setGeometry(pf);
    const bool collides = row_->isSmall() && pf.left() < row_->locCheckFrame().x() + 30;
    popup_->setVisible(hasExclusions && !collides);
    if (!box_)
        return;
    box_->setVisible(row_->triangleOpen());
    box_->setGeometry(4, row_->closedHeight(), width() - 8, row_->boxHeight() - 6);
    excludeSystem_->setEnabled(controller_->excludeSystemCheckEnabled());
    excludeSystem_->setChecked(controller_->excludeSystemCheck());
    excludeSystem_->setGeometry(4, 2, box_->width() - 8, 18);
    showInvisibles_->setChecked(controller_->showInvisiblesCheck());
    showInvisibles_->setGeometry(4, 20, box_->width() - 8, 18);
    // The outline starts below the last visible check box: at 22 under the first, which ends at
    // 20, or at 40 when the second, ending at 38, is visible too.
    const int top = showInvisibles_->isVisible() ? 40 : 22;
    outline_->setGeometry(0, top, box_->width(), box_->height() - top);
}

// Runs each time the menu is about to open, so it needs no update when exclusions change. clear()
// deletes the old actions along with their connections, so handlers do not pile up.
void QBZTScanLocationWidget::rebuildPopupMenu()
{
    QMenu* menu = popup_->menu();
    menu->clear();
    if (!controller_)
        return;
    const auto items = controller_->excludedPopupItems();
    for (qsizetype i = 1; i < items.size(); ++i) {    // the title is the button's
        const auto& item = items.at(i);
        if (item.kind == QBZTLocationController::PopupItem::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(item.title);
        a->setEnabled(item.enabled);
        QFont f = a->font();
        f.setPointSize(11);
        a->setFont(f);
        // An exclusion's title may begin with a tilde, which QFileInfo does not expand, so the
        // path is expanded for the icon lookup. The title is shown and handed back as it is.
        if (item.kind == QBZTLocationController::PopupItem::Exclusion)
            a->setIcon(ghostIfDimmed(QFileIconProvider().icon(QFileInfo(paths::expandTilde(item.title))), item.dimmed));
        // Exclusions and the restore-all entry share one handler, and last tells the controller
        // which was picked. The title is captured by value, since the item list ends with this
        // method.
        const bool last = item.kind == QBZTLocationController::PopupItem::RestoreAll;
        if (item.kind == QBZTLocationController::PopupItem::Exclusion || last)
            connect(a, &QAction::triggered, this, [this, title = item.title, last] {
                if (controller_)
                    controller_->restoreExcludedAction(title, last);
            });
    }
}

void QBZTScanLocationWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!controller_)
        return;
    QMenu menu(this);
    menu.addAction(tr_(QStringLiteral("Reveal_In_File_Manager")), this, [this] { controller_->contextualMenuAction(1); });
    menu.addAction(tr_(QStringLiteral("Remove_Location")), this, [this] { controller_->contextualMenuAction(2); });
    menu.exec(event->globalPos());
}

// Acts on the outline's selection plus the clicked row: with A and B selected, a click on C covers
// A, B and C, and a click on empty space covers A and B.
void QBZTScanLocationWidget::browserMenu(const QPoint& pos)
{
    if (!controller_ || !outline_)
        return;
    // The cast is unchecked and relies on the outline using the model handed to it in buildBox().
    auto* model = static_cast<QBZTLocationTreeModel*>(outline_->model());
    const QModelIndex clicked = outline_->indexAt(pos);
    QModelIndexList rows = outline_->selectionModel()->selectedIndexes();
    if (clicked.isValid() && !rows.contains(clicked))
        rows << clicked;
    QList<bool> folders;
    for (const QModelIndex& i : rows)
        folders << i.data(QBZTLocationTreeModel::IsFolderRole).toBool();
    const QStringList paths = model->pathsOf(rows);
    QMenu menu(this);
    const struct { int tag; const char* key; } items[] = {
        {1, "Exclude_Items"}, {2, "Add_As_Location"}, {3, "Reveal_In_File_Manager"}, {4, "Open_Items"}};
    for (const auto& it : items) {
        QAction* a = menu.addAction(tr_(QString::fromLatin1(it.key)));
        a->setEnabled(QBZTLocationController::validateBrowserMenuItem(it.tag, folders));
        const int tag = it.tag;
        connect(a, &QAction::triggered, this, [this, model, rows, paths, tag] {
            if (tag == 1) {
                // The selection is cleared before the model changes under it. The captured list is
                // const inside the lambda, hence the copy for excludeRows().
                outline_->clearSelection();
                QModelIndexList all = rows;
                model->excludeRows(QModelIndex(), all);
            } else if (controller_) {
                controller_->listContextualMenuAction(tag, paths);
            }
        });
    }
    menu.exec(outline_->viewport()->mapToGlobal(pos));
}

void QBZTScanLocationWidget::paintEvent(QPaintEvent*)
{
    if (!row_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect bounds = rect();
    // The open box's background.
    if (row_->triangleOpen()) {
        // The open rectangle as the background, the location's band over it
        // in the window's colours.
        const bool active = !window() || window()->isActiveWindow() || !isVisible();
        const QRect head(0, 0, width(), row_->closedHeight());
        // The whole row is filled first and the head painted over it, so the box colour stays
        // wherever the closed rectangle does not reach. The intersection keeps the band out of the
        // open box.
        p.fillRect(bounds, locationBackgroundColor(active));
        p.fillRect(QBZTScanListSuperview::closedRectWithRect(head, row_->isSmall()).intersected(head),
                   locationForegroundColor(active));
    }
    // The selection highlight.
    const QRect hl = row_->selectionHighlightRect();
    if (!hl.isEmpty()) {
        QColor c = palette().color(QPalette::Highlight);
        QPainterPath path;
        path.addRoundedRect(QBZTScanListSuperview::hilitedRect(hl), 3, 3);
        QColor fill = c;
        fill.setAlphaF(0.2f);
        p.fillPath(path, fill);
        p.setPen(QPen(c, 1.5));
        p.drawPath(path);
    }
    // The icon.
    row_->icon().paint(&p, row_->locImageFrame());
    // The separator.
    const double fraction = row_->separatorFraction();
    if (fraction > 0) {
        p.setPen(QPen(QBZTScanListSuperview::horizontalLineColor(fraction), 0.5));
        // The half-point line is centred half a point above the bottom edge, so it stays inside
        // the widget.
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    if (row_->isSmall())
        return;
    QFont small = font();
    small.setPointSize(9);
    p.setFont(small);
    p.setPen(QColor(80, 80, 80));
    if (row_->isDisk()) {
        if (!row_->volumeFieldsHidden()) {
            p.drawText(row_->locInfoFrame(), Qt::AlignLeft | Qt::AlignVCenter, tr_(QStringLiteral("Capacity_Label")));
            p.drawText(row_->locInfoFrame2(), Qt::AlignLeft | Qt::AlignVCenter, tr_(QStringLiteral("Free_Label")));
            p.drawText(row_->locCapacityFrame(), Qt::AlignLeft | Qt::AlignVCenter, row_->capacityText());
            p.drawText(row_->locFreeSizeFrame(), Qt::AlignLeft | Qt::AlignVCenter, row_->freeSizeText());
        }
        if (row_->isLocked())
            p.drawText(row_->lockedImgFrame(), Qt::AlignCenter, QStringLiteral("🔒"));
        return;
    }
    // A folder's path below its check box.
    QRect pr = row_->pathFrame();
    // The path may run 15 points into the priority view's frame: with the view at x 200 its right
    // edge is at most 215.
    if (QBZTPriorityView* pv = row_->priorityView(); pv && pv->priorityViewIsVisible())
        pr.setRight(std::min(pr.right(), pv->frame().x() + 15));
    const QString text = p.fontMetrics().elidedText(row_->displayedPath(), Qt::ElideMiddle, pr.width());
    if (!text.isEmpty())
        p.drawText(pr, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void QBZTScanLocationWidget::mousePressEvent(QMouseEvent* event)
{
    // A click on the row's icon, or anywhere on the row outside its
    // controls, selects it (or takes the selection off it) as the icon does;
    // the list then has the keyboard, so that Delete removes the selection.
    if (row_ && event->button() == Qt::LeftButton) {
        row_->locImageAction();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QBZTScanListScroll*>(w)) {
                scroll->setFocus(Qt::MouseFocusReason);
                break;
            }
        // Without the base call the event stays accepted, so the press does not travel up to the
        // document, where the list's event filter would start a rubber band.
        return;
    }
    QWidget::mousePressEvent(event);
}

// With a list, its size is taken over first, then the rows already there, then rowAdded covers
// later ones. Without a list this stays an empty frame that still takes drops and offers the add
// menu.
QBZTScanListScroll::QBZTScanListScroll(QBZTScanListCntrl* list, QWidget* parent) : QScrollArea(parent), list_(list)
{
    setObjectName(QStringLiteral("locationsList"));
    setWidgetResizable(false);
    // A one-point frame, drawn in event(); the list's colour fills the rest.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document_ = new QWidget;
    document_->setObjectName(QStringLiteral("scanListView"));
    setWidget(document_);
    // The rows lie over the list's colour (setWidget makes the document
    // fill its own background).
    document_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(true);
    viewport()->installEventFilter(this);
    document_->installEventFilter(this);
    autoscroll_ = new QTimer(this);
    autoscroll_->setInterval(100);
    connect(autoscroll_, &QTimer::timeout, this, [this] {
        if (!dragLayer_)
            return;
        QScrollBar* bar = verticalScrollBar();
        const int before = bar->value();
        // The distance past the edge sets the speed: at y -12 each tick moves up 12, and at y 310
        // in a viewport 300 high it moves down 10.
        const int step = lastMouse_.y() < 0 ? lastMouse_.y() : lastMouse_.y() - viewport()->height();
        bar->setValue(std::clamp(before + step, 0, bar->maximum()));
        // The layer hears the distance really scrolled and not the wanted one: from value 5 with a
        // step of -12 the bar stops at 0 and the layer gets -5.
        band_->setGeometry(dragLayer_->autoscrolled(lastMouse_, bar->value() - before));
    });
    // The list view's origin is the scroll offset.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (list_)
            list_->scanListView()->setFrameOrigin(QPoint(0, -v));
    });
    if (!list)
        return;
    // Takes the size but not the origin, which comes from the scroll bar and is already applied by
    // the scroll area. The height stays at least 1 even for a frame of height 0.
    auto follow = [this](const QRect& f) { document_->resize(f.width(), std::max(f.height(), 1)); };
    connect(list->scanListView(), &ViewState::frameChanged, this, follow);
    follow(list->scanListView()->frame());
    for (LocationRowController* row : list->locationViewsArray())
        addRowWidget(row);
    connect(list, &QBZTScanListCntrl::rowAdded, this, &QBZTScanListScroll::addRowWidget);
}

// Picks the widget class by the row's type; a row that is neither the application row nor a
// QBZTScanLocation gets no widget.
void QBZTScanListScroll::addRowWidget(LocationRowController* row)
{
    if (auto* apps = qobject_cast<QBZTASLocationCntrl*>(row)) {
        // The application row keeps one widget while it is hidden and shown.
        for (auto* w : document_->findChildren<QBZTASLocationWidget*>(Qt::FindDirectChildrenOnly))
            if (w->row() == apps->asLocationView())
                return;
        auto* w = new QBZTASLocationWidget(apps, document_);
        w->setVisible(!apps->locationView()->isHidden());
        connect(apps->asLocationView(), &QObject::destroyed, w, &QObject::deleteLater);
        return;
    }
    if (auto* s = qobject_cast<QBZTScanLocation*>(row->locationView())) {
        auto* w = new QBZTScanLocationWidget(s, document_);
        w->show();
        w->setVisible(!s->isHidden());
        // The row's widget goes with its logic.
        connect(s, &QObject::destroyed, w, &QObject::deleteLater);
        // A folder or smart folder the user added comes into view (the
        // volumes are listed from the top at the start).
        if (!s->isDisk()) {
            // The row is revealed once after the present event, then again from eventFilter() on
            // its moves, resizes and shows for 1.5 seconds. After that the filter goes, so later
            // layout changes no longer pull the list back to this row.
            revealing_.append(w);
            w->installEventFilter(this);
            QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] {
                if (p && p->isVisible())
                    ensureWidgetVisible(p, 0, 0);
            });
            QTimer::singleShot(1500, this, [this, p = QPointer<QWidget>(w)] {
                revealing_.removeAll(p);
                // A QPointer turns null when its widget is deleted, so this also sweeps out rows
                // that went before their time was up.
                revealing_.removeAll(nullptr);
                if (p)
                    p->removeEventFilter(this);
            });
        }
    }
}

// Compares logic objects over the document's direct children, so the cost grows with the rows.
// Returns null when no QBZTScanLocationWidget matches, as for the application row. The row must
// not be null.
QBZTScanLocationWidget* QBZTScanListScroll::widgetForRow(const LocationRowController* row) const
{
    for (auto* w : document_->findChildren<QBZTScanLocationWidget*>(Qt::FindDirectChildrenOnly))
        if (w->row() == row->locationView())
            return w;
    return nullptr;
}

} // namespace ferrow

namespace ferrow {

// Blocks until the panel closes, and cancelling posts nothing. The chosen paths go out as a
// notification and not straight into list_; a new row reaches this widget through rowAdded.
void QBZTScanListScroll::addFoldersWithPanel()
{
    QBOpenPanel panel(this);
    panel.setChoosesDirectories(true, {QStringLiteral("savedSearch")});
    panel.setMessage(tr_(QStringLiteral("Add_Location")));
    if (panel.exec() != QDialog::Accepted)
        return;
    NotificationCenter::distributed().post(QStringLiteral("addNewLocationItems"), ids::kApplication,
                                           {{QStringLiteral("itemsArray"), panel.filenames()}});
}

// The drag is judged once, on entry. The highlighted flag keeps the answer, and dragMoveEvent()
// checks it in place of reading the URLs again.
void QBZTScanListScroll::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls() || !QBZTScanListDrop::acceptsDrag(event->mimeData()->urls())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    drop_.setHighlighted(true);
    paintDropOutline();
}

void QBZTScanListScroll::dragMoveEvent(QDragMoveEvent* event)
{
    if (!drop_.highlighted()) {
        event->ignore();
        return;
    }
    drop_.advance();
    paintDropOutline();
    event->acceptProposedAction();
}

void QBZTScanListScroll::dragLeaveEvent(QDragLeaveEvent*)
{
    drop_.draggingExited();
    paintDropOutline();
}

void QBZTScanListScroll::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls() && QBZTScanListDrop::performDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
    // Qt sends no drag-leave event after a drop, so the drag is ended here, for an accepted and a
    // refused drop alike.
    drop_.draggingExited();
    paintDropOutline();
}

void QBZTScanListScroll::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr_(QStringLiteral("Add_Location")), this, &QBZTScanListScroll::addFoldersWithPanel);
    QAction* remove = menu.addAction(tr_(QStringLiteral("Remove_Location")), this, [this] {
        if (list_)
            list_->removeAction();
    });
    remove->setEnabled(list_ && list_->thereAreSelected());
    menu.exec(event->globalPos());
}

namespace {
// Drawn over the rows while a drop is possible.
class DropOverlay : public QWidget {
public:
    // Holds a reference to the drop state, not a copy, so each paint reads the current phase; the
    // state must exist whenever this paints. Mouse events pass through to the rows below.
    DropOverlay(const QBZTScanListDrop& drop, QWidget* parent) : QWidget(parent), drop_(drop)
    {
        setObjectName(QStringLiteral("dropHighlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor::fromRgbF(0, 0.384f, 0.808f, 0.1f));
        // The bounds less the scroller's width, inset by 5 points.
        const QRectF outline = QRectF(rect().adjusted(0, 0, -15, 0)).adjusted(5, 5, -5, -5);
        QPen pen(Qt::white, 3);
        // QPen measures dashes in pen widths, so lengths in points are divided by the width of 3;
        // a dash of 9 points would be 3 units. The offset uses the same unit.
        pen.setDashPattern({QBZTScanListDrop::kDash / 3, QBZTScanListDrop::kGap / 3});
        pen.setDashOffset(drop_.phase() / 3);
        p.setPen(pen);
        p.drawRoundedRect(outline, 6, 6);
    }

private:
    const QBZTScanListDrop& drop_;
};
} // namespace

// A widget that is not visible counts as active, so rendering it off screen gives the active
// colours.
bool QBZTScanListScroll::drawsActive() const
{
    return !window() || window()->isActiveWindow() || !isVisible();
}

// Qt hands the viewport's paint events to this method, hence the painter on viewport(). The scroll
// area's own paint event is dealt with in event().
void QBZTScanListScroll::paintEvent(QPaintEvent*)
{
    // The list in the location colour of the window's state.
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), locationForegroundColor(drawsActive()));
}

bool QBZTScanListScroll::event(QEvent* event)
{
    // The window became key or stopped being it: the colours change.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        viewport()->update();
    // Only painting bypasses the base class; activation events still reach it. The box frame set
    // in the constructor therefore just reserves the one-point margin.
    if (event->type() != QEvent::Paint)
        return QScrollArea::event(event);
    // The frame around the list and its scroller: grey 0.24.
    QPainter p(this);
    p.setPen(QColor::fromRgbF(0.24f, 0.24f, 0.24f));
    p.setBrush(Qt::NoBrush);
    // A one-point pen draws one point beyond the rectangle's size, so an area of 300 by 200 needs
    // 299 by 199 to stay inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    return true;
}

void QBZTScanListScroll::paintDropOutline()
{
    if (!overlay_)
        overlay_ = new DropOverlay(drop_, viewport());
    // The geometry is set on each call because the viewport may have been resized since the
    // overlay was made.
    overlay_->setGeometry(viewport()->rect());
    overlay_->setVisible(drop_.highlighted());
    overlay_->raise();
    overlay_->update();
}

// Watches two kinds of object: rows just added, and the document and viewport, where it runs the
// drag selection. Returning true consumes the mouse event; the rest goes on to the base class.
bool QBZTScanListScroll::eventFilter(QObject* watched, QEvent* event)
{
    // A newly added row is brought into view while it settles in its place.
    if (auto* w = qobject_cast<QWidget*>(watched); w && revealing_.contains(QPointer<QWidget>(w))) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] {
                if (p && p->isVisible())
                    ensureWidgetVisible(p, 0, 0);
            });
        return QScrollArea::eventFilter(watched, event);
    }

    if ((watched != document_ && watched != viewport()) || !list_)
        return QScrollArea::eventFilter(watched, event);
    auto* me = dynamic_cast<QMouseEvent*>(event);
    if (!me)
        return QScrollArea::eventFilter(watched, event);
    // The document sits inside the viewport: map from it up to the viewport.
    const QPoint inViewport = watched == viewport() ? me->position().toPoint()
                                                    : document_->mapTo(viewport(), me->position().toPoint());
    // The point is now in viewport coordinates, which the layer and the band share: with the list
    // scrolled by 120, y 150 in the document is y 30 here.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton)
            break;
        // The layer lives as long as one drag, and its presence tells the move and release cases
        // that a drag is running.
        dragLayer_ = std::make_unique<QBZTDragLayerView>(viewport()->size(), 0, list_->windowIdString());
        dragLayer_->mouseDown(inViewport);
        // Made before the first move, which uses it unchecked, and kept for later drags. It is
        // shown on a move, so a plain click shows no band.
        if (!band_)
            band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
        return true;
    case QEvent::MouseMove:
        if (!dragLayer_)
            break;
        lastMouse_ = inViewport;
        band_->setGeometry(dragLayer_->mouseDragged(inViewport));
        band_->show();
        if (dragLayer_->isOutside(inViewport))
            autoscroll_->start();
        else
            autoscroll_->stop();
        return true;
    case QEvent::MouseButtonRelease:
        if (!dragLayer_)
            break;
        // The timer stops before the layer goes, since its handler scrolls on the layer's behalf.
        autoscroll_->stop();
        band_->hide();
        dragLayer_->mouseUp();
        dragLayer_.reset();
        return true;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace ferrow
