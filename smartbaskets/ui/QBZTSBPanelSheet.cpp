/*
 * Puts a panel controller's state on screen and sends the user's edits and clicks back to it. The
 * installed presenter takes the controller's sheet from sheetFor, which keeps it in a property of
 * the controller, then scrolls it to the top and opens it. The constructor asks the registered
 * factories for the pane widgets, so they must be registered before a controller's sheet is first
 * made. After that, stateChanged leads to refresh and sheetEnded closes the dialog. When the
 * controller goes, detach gives up the borrowed document and widgets before the sheet is deleted.
 */
#include "QBZTSBPanelSheet.h"

#include "platform/StringTable.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ferrow {

namespace {

QMap<int, SBPaneViewFactory>& viewFactories()
{
    // Built on the first call, so a factory can be registered during static initialisation without
    // depending on its order.
    static QMap<int, SBPaneViewFactory> map;
    return map;
}

// The result window whose registry number the panel names.
QWidget* resultWindowWithId(const QString& id)
{
    // An empty id ends the search here, so it can't match a window whose own id is empty.
    if (id.isEmpty())
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<QBZTResultWindow*>(w))
            if (r->panel().windowIdString() == id)
                return r;
    return nullptr;
}

// The key of the dynamic property in which a controller carries its sheet.
const char* const kSheetProperty = "ferrowSmartBasketSheet";

} // namespace

void RegisterSBPaneViewFactory(int paneTag, SBPaneViewFactory factory)
{
    // An empty factory takes the tag's entry out, so the map holds only callable ones.
    if (factory)
        viewFactories().insert(paneTag, std::move(factory));
    else
        viewFactories().remove(paneTag);
}

// An unregistered tag gives an empty function, which throws when called: test it first, as
// buildPanes does.
SBPaneViewFactory SBPaneViewFactoryFor(int paneTag) { return viewFactories().value(paneTag); }

// ---- Scroll view ---------------------------------------------------------------------------------------

QBZTSBasketScroll::QBZTSBasketScroll(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
}

void QBZTSBasketScroll::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    p.fillRect(r, QColor::fromRgbF(0.8, 0.8, 0.8));
    p.setPen(QColor::fromRgbF(0.78, 0.78, 0.78));
    // A one-pixel outline reaches one pixel past the rectangle's width and height. For a 100 x 50
    // viewport the adjusted 99 x 49 rectangle puts the frame on column 99 and row 49, the last
    // visible ones.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QScrollArea::paintEvent(event);
}

// ---- Sheet ---------------------------------------------------------------------------------------------------

QBZTSBPanelSheet::QBZTSBPanelSheet(QBZTSBPanelCntrl& controller, QWidget* parent)
    : QDialog(parent)
    , controller_(&controller)
{
    setObjectName(QStringLiteral("SmartBasketCriteriaPanel"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr_(QStringLiteral("Smart Basket")));
    resize(620, 680);

    auto* top = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr_(QStringLiteral("SmartBasketNameLabel")), this));
    nameFld_ = new QLineEdit(this);
    nameRow->addWidget(nameFld_, 1);
    top->addLayout(nameRow);

    scroll_ = new QBZTSBasketScroll(this);
    auto* scroll = scroll_;
    criteriaView_ = new QWidget;
    criteriaView_->setAutoFillBackground(false);
    panesLayout_ = new QVBoxLayout(criteriaView_);
    panesLayout_->setContentsMargins(10, 10, 10, 10);
    panesLayout_->setSpacing(8);
    scroll->setWidget(criteriaView_);
    top->addWidget(scroll, 3);

    top->addWidget(new QLabel(tr_(QStringLiteral("SmartBasketSummaryTitle")), this));
    summaryFld_ = new QTextBrowser(this);
    summaryFld_->setReadOnly(true);
    summaryFld_->setOpenLinks(false);
    // The browser shows the controller's own document, not a copy, so changes to its text appear
    // without a call to refresh.
    summaryFld_->setDocument(controller.criteriaViewCntrl()->descriptionText());
    summaryFld_->setMinimumHeight(120);
    summaryFld_->setMaximumHeight(200);
    top->addWidget(summaryFld_, 1);

    auto* buttons = new QHBoxLayout;
    resetBtn_ = new QPushButton(tr_(QStringLiteral("Reset")), this);
    closeBtn_ = new QPushButton(tr_(QStringLiteral("Close")), this);
    modifyInstallBtn_ = new QPushButton(tr_(QStringLiteral("Modify and Install")), this);
    createBtn_ = new QPushButton(this);
    createBtn_->setDefault(true);
    buttons->addWidget(resetBtn_);
    buttons->addStretch(1);
    buttons->addWidget(closeBtn_);
    buttons->addWidget(modifyInstallBtn_);
    buttons->addWidget(createBtn_);
    top->addLayout(buttons);

    // Needs criteriaView_ and panesLayout_, both set above.
    buildPanes();

    QBZTSBPanelCntrl* c = &controller;
    // textEdited comes from typing alone, so the setText in refresh is not sent back to the
    // controller as an edit.
    connect(nameFld_, &QLineEdit::textEdited, c, [c](const QString& t) { c->setNameFieldText(t); });
    connect(createBtn_, &QPushButton::clicked, c, [c] { c->performAction(QBZTSBPanelCntrl::kCreateTag); });
    connect(modifyInstallBtn_, &QPushButton::clicked, c,
            [c] { c->performAction(QBZTSBPanelCntrl::kModifyInstallTag); });
    connect(closeBtn_, &QPushButton::clicked, c, [c] { c->performAction(QBZTSBPanelCntrl::kCloseTag); });
    connect(resetBtn_, &QPushButton::clicked, c, [c] { c->criteriaViewCntrl()->resetAction(); });
    connect(c, &QBZTSBPanelCntrl::stateChanged, this, &QBZTSBPanelSheet::refresh);
    connect(c->panel(), &QBZTSBPanel::sheetEnded, this, [this](int code) { done(code); });
    refresh();
}

QBZTSBPanelSheet::~QBZTSBPanelSheet() = default;

// The parent counts only when the sheet is made; a later call returns the stored sheet with the
// parent it has.
QBZTSBPanelSheet* QBZTSBPanelSheet::sheetFor(QBZTSBPanelCntrl& controller, QWidget* parent)
{
    auto* sheet = controller.property(kSheetProperty).value<QBZTSBPanelSheet*>();
    if (!sheet) {
        sheet = new QBZTSBPanelSheet(controller, parent);
        controller.setProperty(kSheetProperty, QVariant::fromValue(sheet));
        // The sheet goes with its controller (or with the window it covers).
        QObject::connect(&controller, &QBZTSBPanelCntrl::aboutToBeDestroyed, sheet, [sheet] {
            // deleteLater acts only once the event loop runs again, when the controller may be
            // gone, so the ties are cut at once.
            sheet->detach();
            sheet->deleteLater();
        });
    }
    return sheet;
}

void QBZTSBPanelSheet::detach()
{
    // The summary gets an empty document of its own, so it no longer refers to the controller's.
    summaryFld_->setDocument(new QTextDocument(summaryFld_));
    // The panes' widgets belong to their panes.
    for (QWidget* w : paneWidgets_)
        if (w)
            w->setParent(nullptr);
    // Unparented above, the widgets are not deleted along with the sheet; those already gone read
    // as null and were passed over.
    paneWidgets_.clear();
    // Cleared before hide, so that an activation change caused by hiding doesn't reach the
    // controller.
    controller_ = nullptr;
    hide();
}

void QBZTSBPanelSheet::buildPanes()
{
    QBZTSBCriteriaViewCntrl* vc = controller_->criteriaViewCntrl();
    // Tags run upwards from 0 and set the panes' order from top to bottom.
    for (int tag = 0; tag < kSBPaneCount; ++tag) {
        QBZTSBCriteriaSuperview* pane = vc->viewWithTag(tag);
        SBPaneViewFactory factory = SBPaneViewFactoryFor(tag);
        if (!pane || !factory)
            continue;
        if (QWidget* w = factory(pane, criteriaView_)) {
            panesLayout_->addWidget(w);
            paneWidgets_.append(w);
        }
    }
    // Takes up the spare height, so a few short panes stay together at the top.
    panesLayout_->addStretch(1);
}

void QBZTSBPanelSheet::refresh()
{
    if (!controller_)
        return;
    // setText moves the cursor to the end even for equal text, so it is skipped when nothing
    // differs; otherwise typing in the middle of the name could make the cursor jump.
    if (nameFld_->text() != controller_->nameFieldText())
        nameFld_->setText(controller_->nameFieldText());
    createBtn_->setText(controller_->createButtonTitle());
    createBtn_->setEnabled(controller_->createEnabled());
    modifyInstallBtn_->setEnabled(controller_->createEnabled());
    modifyInstallBtn_->setHidden(controller_->modifyInstallHidden());
}

void QBZTSBPanelSheet::scrollToTop()
{
    // The sheet is kept between baskets: each one starts at the first pane.
    scroll_->verticalScrollBar()->setValue(0);
    scroll_->horizontalScrollBar()->setValue(0);
}

void QBZTSBPanelSheet::reject()
{
    // Escape closes as the Close button does.
    if (controller_ && controller_->panel()->isSheetVisible())
        controller_->performAction(QBZTSBPanelCntrl::kCloseTag);
    // Runs in both cases, so the dialog also closes when the panel doesn't count its sheet as
    // visible.
    QDialog::reject();
}

void QBZTSBPanelSheet::changeEvent(QEvent* event)
{
    // The event comes for gaining and for losing activation alike; isActiveWindow tells which.
    if (event->type() == QEvent::ActivationChange && controller_) {
        if (isActiveWindow())
            controller_->windowDidBecomeKey();
        else
            controller_->windowDidResignKey();
    }
    QDialog::changeEvent(event);
}

void InstallSmartBasketPanelSheet()
{
    QBZTSBPanelCntrl::setSheetPresenter([](QBZTSBPanelCntrl& controller) {
        QWidget* parent = resultWindowWithId(controller.parentWindowIdString());
        if (!parent)
            parent = QApplication::activeWindow();
        QBZTSBPanelSheet* sheet = QBZTSBPanelSheet::sheetFor(controller, parent);
        sheet->scrollToTop();
        // open returns at once instead of waiting for an answer; the result arrives later through
        // sheetEnded.
        sheet->open();
        sheet->raise();
    });
}

} // namespace ferrow
