/*
 * Draws a row of label swatches and puts it in a window-modal dialog whose state lives in a
 * QBColorLabelPanel and in that panel's QBColorLabelView. The picker turns mouse positions into
 * area tags for the view, while the radio buttons and push buttons call the panel. Both objects
 * answer with signals, and refresh() then copies their texts and enabled state into the widgets.
 * showForItems() finds or makes the sheet of a window and hands the items to the panel, whose
 * showRequested signal opens the dialog.
 */
#include "actions/ui/QBColorLabelSheet.h"

#include "platform/StringTable.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ferrow {

QBColorLabelPicker::QBColorLabelPicker(QBColorLabelView* view, QWidget* parent)
    : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("labelView"));
    // Without tracking, Qt sends move events only while a button is held down, and hovering would
    // go unnoticed.
    setMouseTracking(true);
    // QWidget::update has several overloads, so the one without arguments must be picked by hand.
    connect(view_, &QBColorLabelView::needsDisplay, this, qOverload<>(&QWidget::update));
}

QSize QBColorLabelPicker::sizeHint() const { return QBColorLabelView::viewSize(); }

void QBColorLabelPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Centres an image in its area: a 16 pixel image in a 20 pixel area starts 2 pixels in.
    const auto drawIn = [&p](const QRect& r, const QImage& img) {
        p.drawImage(QPoint(r.x() + (r.width() - img.width()) / 2, r.y() + (r.height() - img.height()) / 2), img);
    };
    drawIn(QBColorLabelView::noneRect(), view_->noneImage());
    p.setPen(QColor(0xb0, 0xb0, 0xb0));
    // QRect::right() is the last column inside the rectangle, so an area at x 0 that is 20 wide
    // gives 19 and puts the line at 23.
    const int sep = QBColorLabelView::noneRect().right() + 4;
    p.drawLine(sep, 4, sep, height() - 4);
    for (int c = 0; c < 7; ++c)
        drawIn(QBColorLabelView::cellRect(c), view_->cellImage(c));
}

// Keeps the view's enter and exit calls paired. Going from area 2 to area 3 calls mouseExited(2),
// then mouseEntered(3); a negative tag means no area, so leaving the widget only exits the last
// one. Moves inside one area are dropped by the first test.
void QBColorLabelPicker::hoverTo(int tag)
{
    if (tag == hovered_)
        return;
    if (hovered_ >= 0)
        view_->mouseExited(hovered_);
    hovered_ = tag;
    if (tag >= 0)
        view_->mouseEntered(tag);
}

void QBColorLabelPicker::mouseMoveEvent(QMouseEvent* e) { hoverTo(QBColorLabelView::trackTagAt(e->position().toPoint())); }

void QBColorLabelPicker::leaveEvent(QEvent*) { hoverTo(-1); }

// Acts on the press, not the release. The none area sends label 0; for the others the tag is made
// an index by taking off redTrackRectTag, so the third colour reads labelMap[2]. A tag below
// noneTrackRectTag matches neither branch and does nothing.
void QBColorLabelPicker::mousePressEvent(QMouseEvent* e)
{
    const int tag = QBColorLabelView::trackTagAt(e->position().toPoint());
    if (tag == QBColorLabelView::noneTrackRectTag)
        view_->labelAction(0);
    else if (tag > QBColorLabelView::noneTrackRectTag)
        view_->labelAction(QBColorLabelView::labelMap[size_t(tag - QBColorLabelView::redTrackRectTag)]);
}

QBColorLabelSheet::QBColorLabelSheet(QBColorLabelPanel* panel, QWidget* parent)
    : QDialog(parent), panel_(panel)
{
    setWindowModality(Qt::WindowModal);
    // Must come before the first refresh(), which writes to the widgets made here.
    buildColorLabelPanel();
    connect(panel_, &QBColorLabelPanel::changed, this, &QBColorLabelSheet::refresh);
    // The text under the picker comes from the view, not the panel, so the view's redraw signal
    // has to refresh the sheet as well.
    connect(panel_->labelView(), &QBColorLabelView::needsDisplay, this, &QBColorLabelSheet::refresh);
    // The fields are filled before the dialog appears. open() returns at once, so the answer comes
    // through the panel and not as a return value.
    connect(panel_, &QBColorLabelPanel::showRequested, this, [this](QObject*) { refresh(); open(); });
    connect(panel_, &QBColorLabelPanel::closeRequested, this, [this] { hide(); });
    refresh();
}

void QBColorLabelSheet::buildColorLabelPanel()
{
    // showForItems() finds an existing sheet by this name; the two strings must stay the same or
    // each call would make another sheet.
    setObjectName(QStringLiteral("ColorLabelPanel"));
    setMinimumWidth(380);
    infoFld_ = new QLabel(this);
    infoFld_->setObjectName(QStringLiteral("infoFld"));
    infoFld_->setWordWrap(true);
    auto* countDescr = new QLabel(tr_(QStringLiteral("ColorLabel_Count")), this);
    countFld_ = new QLabel(this);
    countFld_->setObjectName(QStringLiteral("countFld"));
    optionsMtx_ = new QButtonGroup(this);
    auto* all = new QRadioButton(tr_(QStringLiteral("ColorLabel_All")), this);
    auto* unflagged = new QRadioButton(tr_(QStringLiteral("ColorLabel_Unflagged")), this);
    auto* flagged = new QRadioButton(tr_(QStringLiteral("ColorLabel_Flagged")), this);
    // The ids 0, 1 and 2 are what optionsMtxAction receives.
    optionsMtx_->addButton(all, 0);
    optionsMtx_->addButton(unflagged, 1);
    optionsMtx_->addButton(flagged, 2);
    all->setChecked(true);
    // idClicked comes from user clicks only, so the setChecked above is not reported to the panel.
    connect(optionsMtx_, &QButtonGroup::idClicked, panel_, &QBColorLabelPanel::optionsMtxAction);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* caption = new QLabel(tr_(QStringLiteral("ColorLabel_Label")), this);
    picker_ = new QBColorLabelPicker(panel_->labelView(), this);
    picker_->setFixedSize(picker_->sizeHint());
    labelFld_ = new QLabel(this);
    labelFld_->setObjectName(QStringLiteral("labelFld"));
    labelFld_->setAlignment(Qt::AlignCenter);
    labelFld_->setMinimumWidth(picker_->sizeHint().width());
    closeBtn_ = new QPushButton(StringTable::localized(QStringLiteral("Cancel_Button"), QStringLiteral("Errors")), this);
    continueBtn_ = new QPushButton(StringTable::localized(QStringLiteral("Continue_Button"), QStringLiteral("Errors")), this);
    continueBtn_->setObjectName(QStringLiteral("continueBtn"));
    continueBtn_->setDefault(true);
    // The buttons only tell the panel, 0 for cancel and 1 for continue; the dialog stays up until
    // closeRequested arrives.
    connect(closeBtn_, &QPushButton::clicked, panel_, [this] { panel_->performAction(0); });
    connect(continueBtn_, &QPushButton::clicked, panel_, [this] { panel_->performAction(1); });

    auto* box = new QVBoxLayout(this);
    box->addWidget(infoFld_);
    auto* count = new QHBoxLayout;
    count->addWidget(countDescr);
    count->addWidget(countFld_);
    count->addStretch(1);
    box->addLayout(count);
    auto* options = new QHBoxLayout;
    options->addWidget(all);
    options->addWidget(unflagged);
    options->addWidget(flagged);
    options->addStretch(1);
    box->addLayout(options);
    box->addWidget(separator);
    auto* pick = new QHBoxLayout;
    pick->addWidget(caption);
    auto* pickCol = new QVBoxLayout;
    pickCol->addWidget(picker_);
    pickCol->addWidget(labelFld_);
    pick->addLayout(pickCol);
    pick->addStretch(1);
    box->addLayout(pick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeBtn_);
    buttons->addWidget(continueBtn_);
    box->addLayout(buttons);
}

void QBColorLabelSheet::refresh()
{
    infoFld_->setText(panel_->info());
    countFld_->setText(panel_->countText());
    continueBtn_->setEnabled(panel_->continueEnabled());
    labelFld_->setText(panel_->labelView()->labelFld());
}

QBColorLabelSheet* QBColorLabelSheet::showForItems(const FoundItemList& items, QWidget* window,
                                                   QObject* notificationObject, const QString& info)
{
    // Only direct children count, so a sheet that belongs to a nested widget is not taken for this
    // window's own. Without a window there is nothing to search and a new sheet is made.
    auto* sheet = window ? window->findChild<QBColorLabelSheet*>(QStringLiteral("ColorLabelPanel"),
                                                                 Qt::FindDirectChildrenOnly)
                         : nullptr;
    if (!sheet) {
        auto* panel = new QBColorLabelPanel(window);
        sheet = new QBColorLabelSheet(panel, window);
    }
    // The sheet's constructor has connected to the panel by now, so a showRequested sent during
    // this call is heard. The window is stored explicitly as a QObject pointer, the type the
    // variant then holds.
    sheet->panel()->showPanelWithDict({{QStringLiteral("window"), QVariant::fromValue<QObject*>(window)},
                                       {QStringLiteral("delegate"), QVariant::fromValue(notificationObject)},
                                       {QStringLiteral("info"), info},
                                       {QStringLiteral("count"), int(items.size())},
                                       {QStringLiteral("items"), QVariant::fromValue(items)}});
    return sheet;
}

} // namespace ferrow
