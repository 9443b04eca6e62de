/*
 * Draws one collapsible row for an application-library location and sends the user's clicks back
 * to it. The row object holds the state: handlers built here pass each click to the row or its
 * controller, and the row's change signals then run sync, which copies the state back into the
 * child widgets. While sync runs, syncing_ is set so that handlers can tell a programmatic change
 * from a user's. The main icon, its highlight, the small application icons and the backgrounds are
 * not widgets; paintEvent draws them from the same row state, using the same measures as sync.
 */
#include "QBZTASLocationWidget.h"

#include "app/QBZTASLocation.h"
#include "app/QBZTASLocationCntrl.h"
#include "foundation/ui/ViewStateBinding.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

namespace ferrow {

namespace {
// The order here is the order of the sub-rows and of the painted icons. Position plus one is the
// triangle number, so kAperture, third in the list, has triangle 3. The list must be at least as
// long as subRows_, and triangle() has the limit of 4 written out.
constexpr int kSubTags[4] = {QBZTASLocation::kITunes, QBZTASLocation::kIPhoto, QBZTASLocation::kAperture,
                             QBZTASLocation::kMail};
constexpr int kIndent = 20;

// Works on a copy, so the caller's font is unchanged. Bold is set both ways: a bold font comes
// back plain unless bold is asked for.
QFont sized(QFont f, int points, bool bold = false)
{
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}
} // namespace

// The controller must not be null, since the row is fetched from it at once. The children are
// built before the connections and the first sync, because sync uses them without checking.
QBZTASLocationWidget::QBZTASLocationWidget(QBZTASLocationCntrl* controller, QWidget* parent)
    : QWidget(parent), controller_(controller), row_(controller->asLocationView())
{
    setObjectName(QStringLiteral("asLocation"));
    build();
    bindViewState(row_, this);
    connect(row_, &QBZTScanListSuperview::changed, this, &QBZTASLocationWidget::sync);
    connect(row_, &ViewState::frameChanged, this, &QBZTASLocationWidget::sync);
    // A priority view reports its own value and its hiding, and both affect the sub-row's layout.
    // A tag without such a view gets no connection, and its spin box stays hidden.
    for (int tag : kSubTags)
        if (QBZTPriorityView* pv = row_->priorityViewWithTag(qint16(tag))) {
            connect(pv, &QBZTScanListSuperview::changed, this, &QBZTASLocationWidget::sync);
            connect(pv, &ViewState::hiddenChanged, this, &QBZTASLocationWidget::sync);
        }
    // The signals only tell of later changes, so the starting state is copied once by hand.
    sync();
}

QBZTASLocation* QBZTASLocationWidget::row() const { return row_; }

// Creates the children once, without positions; sync and layoutSubRows place them. The row must
// exist, as its project model goes straight into the tree.
void QBZTASLocationWidget::build()
{
    triangle_ = new QToolButton(this);
    triangle_->setObjectName(QStringLiteral("triangle"));
    triangle_->setAutoRaise(true);
    triangle_->setCheckable(true);
    // Listens to clicked, which setChecked does not emit, so sync can set the arrow without
    // opening or closing the row again.
    connect(triangle_, &QToolButton::clicked, this, [this](bool on) {
        if (row_)
            row_->triangleAction(0, on);
    });
    mainCheck_ = new QCheckBox(this);
    mainCheck_->setObjectName(QStringLiteral("mainCheck"));
    connect(mainCheck_, &QCheckBox::clicked, this, [this](bool on) {
        if (row_ && !syncing_) {
            // The main box stores its tick in the row before the action runs; the application
            // boxes below hand theirs to the action alone.
            row_->setChecked(QBZTASLocation::kMain, on);
            row_->appsCheckAction(QBZTASLocation::kMain, on);
        }
    });
    mainName_ = new QLabel(this);
    mainName_->setObjectName(QStringLiteral("mainName"));
    popup_ = new QToolButton(this);
    popup_->setObjectName(QStringLiteral("excludedPopup"));
    popup_->setPopupMode(QToolButton::InstantPopup);
    popup_->setFont(sized(font(), 9));
    popup_->setMenu(new QMenu(popup_));
    // The entries are fetched each time the menu opens, so sync has no menu contents to keep up to
    // date.
    connect(popup_->menu(), &QMenu::aboutToShow, this, &QBZTASLocationWidget::rebuildPopupMenu);

    const QFont small = sized(font(), 9);
    for (size_t i = 0; i < subRows_.size(); ++i) {
        SubRow& s = subRows_[i];
        s.tag = kSubTags[i];
        // Triangles are addressed by number, 1 to 4, with 0 for the header. The check boxes,
        // exclude buttons and priorities are addressed by tag; the two must not be mixed.
        const int number = int(i) + 1;
        s.triangle = new QToolButton(this);
        s.triangle->setAutoRaise(true);
        s.triangle->setCheckable(true);
        s.triangle->setObjectName(QStringLiteral("subTriangle%1").arg(number));
        connect(s.triangle, &QToolButton::clicked, this, [this, number](bool on) {
            if (row_)
                row_->triangleAction(number, on);
        });
        s.check = new QCheckBox(this);
        s.check->setObjectName(QStringLiteral("appCheck%1").arg(s.tag));
        connect(s.check, &QCheckBox::clicked, this, [this, tag = s.tag](bool on) {
            if (row_ && !syncing_)
                row_->appsCheckAction(tag, on);
        });
        s.icon = new QLabel(this);
        s.exclude = new QToolButton(this);
        s.exclude->setObjectName(QStringLiteral("exclude%1").arg(s.tag));
        s.exclude->setText(tr_(QStringLiteral("Exclude_App")));
        s.exclude->setFont(small);
        connect(s.exclude, &QToolButton::clicked, this, [this, tag = s.tag] {
            if (controller_)
                controller_->excludeAction(tag);
        });
        s.priority = new QSpinBox(this);
        s.priority->setRange(QBZTPriorityView::kMinimum, QBZTPriorityView::kMaximum);
        s.priority->setFont(small);
        s.priority->setPrefix(tr_(QStringLiteral("Priority")) + QStringLiteral(" "));
        connect(s.priority, &QSpinBox::valueChanged, this, [this, tag = s.tag](int v) {
            // Unlike clicked, valueChanged also fires when layoutSubRows calls setValue. Without
            // this test a refresh would go back to the priority view as a step by the user.
            if (syncing_ || !row_)
                return;
            if (QBZTPriorityView* pv = row_->priorityViewWithTag(qint16(tag)))
                pv->stepperAction(v);
        });
        s.info = new QLabel(this);
        s.info->setFont(small);
        s.info->setWordWrap(true);
        s.info->setStyleSheet(QStringLiteral("color: #555"));
    }
    masters_ = new QRadioButton(tr_(QStringLiteral("Aperture_Master_Images")), this);
    versions_ = new QRadioButton(tr_(QStringLiteral("Aperture_Versions")), this);
    masters_->setFont(small);
    versions_->setFont(small);
    connect(masters_, &QRadioButton::clicked, this, [this] { if (row_) row_->selectApertureMtxCell(0); });
    connect(versions_, &QRadioButton::clicked, this, [this] { if (row_) row_->selectApertureMtxCell(1); });
    excludeMasters_ = new QCheckBox(tr_(QStringLiteral("Aperture_Master_Images")), this);
    excludeVersions_ = new QCheckBox(tr_(QStringLiteral("Aperture_Versions")), this);
    excludeMasters_->setFont(small);
    excludeVersions_->setFont(small);
    // excludedCheckAction takes no arguments, so the new cell state has to be in the row before it
    // is called. Cell 0 stands for masters and cell 1 for versions, as in the radio buttons'
    // selection.
    auto cell = [this](int tag, bool on) {
        if (!row_ || syncing_)
            return;
        row_->setExcludeCell(tag, on);
        row_->excludedCheckAction();
    };
    connect(excludeMasters_, &QCheckBox::clicked, this, [cell](bool on) { cell(0, on); });
    connect(excludeVersions_, &QCheckBox::clicked, this, [cell](bool on) { cell(1, on); });
    picker_ = new QTreeView(this);
    picker_->setObjectName(QStringLiteral("apertureList"));
    picker_->setModel(row_->projects());
    picker_->header()->hide();
    picker_->setFont(small);
    picker_->setIconSize(QSize(16, 16));
    picker_->expandAll();
    // A model reset collapses the tree, so it is expanded again. Connecting after setModel makes
    // this run after the view's own reset handling, which would otherwise undo it.
    connect(row_->projects(), &QAbstractItemModel::modelReset, picker_, &QTreeView::expandAll);
    note_ = new QLabel(this);
    note_->setFont(sized(font(), 8));
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #666"));
}

// Answers null for a tag that is neither the main one nor a sub-row's.
QCheckBox* QBZTASLocationWidget::checkBox(int tag) const
{
    if (tag == QBZTASLocation::kMain)
        return mainCheck_;
    for (const SubRow& s : subRows_)
        if (s.tag == tag)
            return s.check;
    return nullptr;
}

QToolButton* QBZTASLocationWidget::excludeButton(int tag) const
{
    for (const SubRow& s : subRows_)
        if (s.tag == tag)
            return s.exclude;
    return nullptr;
}

// Number 0 is the header's triangle and 1 to 4 are the sub-rows'; 5 or -1 gives null.
QToolButton* QBZTASLocationWidget::triangle(int number) const
{
    if (number == 0)
        return triangle_;
    return number >= 1 && number <= 4 ? subRows_[size_t(number - 1)].triangle : nullptr;
}

// Clears the old entries first, so repeated openings do not pile them up. Without a controller the
// menu stays empty.
void QBZTASLocationWidget::rebuildPopupMenu()
{
    QMenu* menu = popup_->menu();
    menu->clear();
    if (!controller_)
        return;
    for (const QBZTASLocationCntrl::PopupItem& item : controller_->excludedPopupWasTouched()) {
        switch (item.kind) {
        case QBZTASLocationCntrl::PopupItem::Title:
            // The title gets no entry, because the button shows its own text, set in sync.
            break;
        case QBZTASLocationCntrl::PopupItem::Separator:
            menu->addSeparator();
            break;
        case QBZTASLocationCntrl::PopupItem::Heading:
            menu->addAction(item.title)->setEnabled(false);
            break;
        case QBZTASLocationCntrl::PopupItem::RestoreAll:
            menu->addAction(item.title, this, [this] {
                // A null pointer asks for everything to be restored; a library entry passes its
                // own description instead.
                if (controller_)
                    controller_->restoreExcludedAction(nullptr);
            });
            break;
        case QBZTASLocationCntrl::PopupItem::Library: {
            const int tag = item.represented.value(QStringLiteral("tag")).toInt();
            QAction* a = menu->addAction(row_->appIcon(tag), item.title);
            a->setFont(sized(menu->font(), 11));
            // The item list is gone once the loop ends, so the handler keeps its own copy and
            // passes a pointer to that.
            const QVariantMap represented = item.represented;
            connect(a, &QAction::triggered, this, [this, represented] {
                if (controller_)
                    controller_->restoreExcludedAction(&represented);
            });
            break;
        }
        }
    }
}

// Places the sub-rows from top downwards, refreshes their contents, and answers the y below the
// last one. Each takes kSubHeaderHeight, plus subRowViewHeight when open. It sets spin box values,
// so it must run while syncing_ is set.
int QBZTASLocationWidget::layoutSubRows(int top)
{
    const int w = width() > 0 ? width() : QBZTASLocation::kRowWidth;
    int y = top;
    for (size_t i = 0; i < subRows_.size(); ++i) {
        SubRow& s = subRows_[i];
        const int number = int(i) + 1;
        const bool open = row_->triangleOpen(number);
        const QBZTASLocation::CheckBox& c = row_->check(s.tag);
        s.triangle->setGeometry(kIndent - 2, y + 4, 16, 16);
        s.triangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        s.triangle->setChecked(open);
        s.icon->setGeometry(kIndent + 16, y + 4, 16, 16);
        s.icon->setPixmap(row_->appIcon(s.tag).pixmap(16, 16));
        s.check->setText(c.title);
        s.check->setChecked(c.ticked);
        s.check->setEnabled(c.enabled);
        QBZTPriorityView* pv = row_->priorityViewWithTag(qint16(s.tag));
        const bool showPriority = pv && !pv->isHidden();
        const int excludeW = 58;
        const int priorityW = 84;
        const int right = w - 6;
        s.exclude->setGeometry(right - excludeW, y + 2, excludeW, 20);
        s.exclude->setEnabled(controller_ && controller_->excludeButtonEnabled(s.tag));
        s.priority->setVisible(showPriority);
        if (showPriority) {
            s.priority->setGeometry(right - excludeW - priorityW - 4, y + 1, priorityW, 22);
            if (s.priority->value() != pv->stepperValue())
                s.priority->setValue(pv->stepperValue());
        }
        // The title gets what the right-hand controls leave. At width 400, right is 394: with a
        // priority box the title ends at 244 and is 188 wide, without one it ends at 332 and is
        // 276 wide. It never gets less than 40.
        const int checkRight = showPriority ? right - excludeW - priorityW - 8 : right - excludeW - 4;
        s.check->setGeometry(kIndent + 36, y + 2, std::max(40, checkRight - kIndent - 36), 20);
        y += QBZTASLocation::kSubHeaderHeight;
        s.info->setVisible(open);
        const bool aperture = s.tag == QBZTASLocation::kAperture;
        if (open) {
            const int h = row_->subRowViewHeight(number);
            s.info->setGeometry(kIndent + 36, y, w - kIndent - 44, 16);
            s.info->setText(row_->infoText(number));
            if (aperture) {
                const bool excluded = row_->apertureIsExcluded();
                masters_->setGeometry(kIndent + 36, y + 18, 120, 20);
                versions_->setGeometry(kIndent + 156, y + 18, 100, 20);
                // The exclusion boxes lie exactly over the radio buttons. This works because
                // apertureIsExcluded shows one pair and hides the other.
                excludeMasters_->setGeometry(masters_->geometry());
                excludeVersions_->setGeometry(versions_->geometry());
                picker_->setGeometry(kIndent + 36, y + 42, w - kIndent - 44, 120);
                // The note takes the height left under the tree. With h at 220 it is 50 high and
                // ends 4 pixels above the sub-row's end, so h has to exceed 170 for it to have any
                // room.
                note_->setGeometry(kIndent + 36, y + 166, w - kIndent - 44, h - 170);
                masters_->setVisible(!excluded);
                versions_->setVisible(!excluded);
                excludeMasters_->setVisible(excluded);
                excludeVersions_->setVisible(excluded);
            }
            y += h;
        }
        if (aperture) {
            picker_->setVisible(open);
            note_->setVisible(open);
            // These widgets are children of the whole row, not of the sub-row, so closing the
            // sub-row does not hide them by itself.
            if (!open) {
                for (QWidget* wdg : {static_cast<QWidget*>(masters_), static_cast<QWidget*>(versions_),
                                     static_cast<QWidget*>(excludeMasters_), static_cast<QWidget*>(excludeVersions_)})
                    wdg->setVisible(false);
            }
        }
    }
    return y;
}

// Copies the whole row state into the widgets, whichever signal called it. It changes nothing when
// the row is gone.
void QBZTASLocationWidget::sync()
{
    if (!row_)
        return;
    syncing_ = true;
    const int w = width() > 0 ? width() : QBZTASLocation::kRowWidth;
    const bool small = row_->isSmall();
    const int header = row_->closedHeight();
    const int iconSize = small ? 18 : 36;
    const int center = small ? header / 2 : 22;
    triangle_->setGeometry(2, center - 7, 14, 14);
    triangle_->setArrowType(row_->triangleOpen(0) ? Qt::DownArrow : Qt::RightArrow);
    triangle_->setChecked(row_->triangleOpen(0));
    triangle_->setEnabled(row_->triangleEnabled());

    // The name starts right of the painted icon: 64 in a big row and 41 in a small one. These sums
    // must agree with the icon rectangle in paintEvent, which starts at 22.
    const int nameX = 16 + 6 + iconSize + (small ? 1 : 6);
    // A hidden popup counts as width 0, which gives its space to the name. In a big row 400 wide
    // the name has 246 with the popup and 324 without.
    const int popupW = controller_ && !controller_->excludedPopupHidden() ? 78 : 0;
    popup_->setVisible(popupW > 0);
    popup_->setText(tr_(QStringLiteral("Excluded_Apps_Popup")));
    popup_->setGeometry(w - popupW - 6, center - 10, popupW, 20);
    const int space = w - nameX - popupW - 12;
    const QBZTASLocation::CheckBox& main = row_->check(QBZTASLocation::kMain);
    // The fonts are set before the names are shortened below, since the cut is measured with each
    // widget's current font.
    mainCheck_->setFont(sized(font(), 10, !small));
    mainName_->setFont(sized(font(), 10, !small));
    mainCheck_->setChecked(main.ticked);
    mainCheck_->setEnabled(main.enabled);
    const int textY = small ? center - 10 : 6;
    // With the separate name hidden, the box carries the name as its own text; otherwise the box
    // is bare and the label beside it holds the name. The 24 and 20 taken off keep the shortened
    // text clear of the box and the edge.
    if (row_->mainNameHidden()) {
        mainName_->hide();
        mainCheck_->setText(mainCheck_->fontMetrics().elidedText(row_->currName(), Qt::ElideRight, space - 24));
        mainCheck_->setGeometry(nameX, textY, space, 20);
    } else {
        mainName_->show();
        mainCheck_->setText(QString());
        mainCheck_->setGeometry(nameX, textY, 20, 20);
        mainName_->setText(mainName_->fontMetrics().elidedText(row_->mainName(), Qt::ElideRight, space - 20));
        mainName_->setGeometry(nameX + 18, textY, space - 18, 20);
    }

    const bool open = row_->triangleOpen(0);
    // Shows or hides the parts that each sub-row has in both states. The rest depends on the
    // sub-row's own triangle, and layoutSubRows decides it.
    for (SubRow& s : subRows_)
        for (QWidget* wdg : {static_cast<QWidget*>(s.triangle), static_cast<QWidget*>(s.check),
                             static_cast<QWidget*>(s.icon), static_cast<QWidget*>(s.exclude)})
            wdg->setVisible(open);
    if (open) {
        layoutSubRows(header + 2);
    } else {
        for (SubRow& s : subRows_) {
            s.priority->setVisible(false);
            s.info->setVisible(false);
        }
        for (QWidget* wdg : {static_cast<QWidget*>(masters_), static_cast<QWidget*>(versions_),
                             static_cast<QWidget*>(excludeMasters_), static_cast<QWidget*>(excludeVersions_),
                             static_cast<QWidget*>(picker_), static_cast<QWidget*>(note_)})
            wdg->setVisible(false);
    }
    // One of the two calls passes true, and as sibling radio buttons, checking one unchecks the
    // other.
    masters_->setChecked(row_->isMasterImages());
    versions_->setChecked(!row_->isMasterImages());
    masters_->setEnabled(row_->apertureMtxEnabled());
    versions_->setEnabled(row_->apertureMtxEnabled());
    excludeMasters_->setChecked(row_->excludeCell(0));
    excludeVersions_->setChecked(row_->excludeCell(1));
    note_->setText(row_->apertureNote());
    picker_->setEnabled(row_->projects()->editable());
    syncing_ = false;
    // The painted parts also depend on the row state, so a repaint is requested even if no child
    // widget changed.
    update();
}

void QBZTASLocationWidget::paintEvent(QPaintEvent*)
{
    if (!row_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool small = row_->isSmall();
    const int header = row_->closedHeight();
    const int iconSize = small ? 18 : 36;
    const QRect icon(22, small ? (header - iconSize) / 2 : 4, iconSize, iconSize);
    if (row_->triangleOpen(0))
        p.fillRect(QRect(0, header, width(), height() - header), QColor(0xe6, 0xe9, 0xed));
    // Drawn before the image, so the highlight shows as a frame 2 pixels wide around it. It is
    // left out while the row is animating.
    if (row_->isSelected() && !row_->isAnimating()) {
        p.setPen(QColor(0x5b, 0x7f, 0xb5));
        p.setBrush(QColor(0x8f, 0xaa, 0xd3, 120));
        p.drawRoundedRect(QRectF(icon.adjusted(-2, -2, 2, 2)), 3, 3);
    }
    row_->mainImage().paint(&p, icon);
    // The installed applications' icons below the header (big rows).
    if (!small) {
        const int d = 18;
        int x = 22 + iconSize + 6 + 16;
        for (int tag : kSubTags) {
            if (row_->isAvailable(tag))
                row_->appIcon(tag).paint(&p, QRect(x, 30, d - 2, d - 2));
            // The position advances even for an application that is not available, which leaves a
            // gap and keeps each icon in its place. In a big row the third one is at x 116 whether
            // or not the first two are drawn.
            x += d;
        }
    }
    // The bottom line is left out only for a small closed row.
    if (!(small && !row_->triangleOpen(0))) {
        p.setPen(QColor(0, 0, 0, 40));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
}

void QBZTASLocationWidget::mousePressEvent(QMouseEvent* event)
{
    const int iconSize = row_ && row_->isSmall() ? 18 : 36;
    // The clickable area is 2 pixels wider than the icon on each side and as high as the closed
    // row, so a press beside the open sub-rows does not count. Other presses go to the base class,
    // which lets the parent have them.
    if (row_ && QRect(20, 0, iconSize + 4, row_->closedHeight()).contains(event->position().toPoint())) {
        row_->mainIconAction();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace ferrow
