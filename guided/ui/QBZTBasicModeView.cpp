/*
 * Puts the basic mode on screen: a header with navigation and a jump list, a scrolling area with
 * the home page and the ten collection views, and a line telling the current choice. The widgets
 * hold no navigation state. Clicks, jumps and arrow keys go to the jobs logic, whose stateChanged
 * signal leads to sync(), which refreshes the header and the info line from it. Visibility and
 * placement come from view states, to which the widgets are bound as they are built. The builder
 * registered at the end makes this tree for a controller and ties its life to it.
 */
#include "QBZTBasicModeView.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/ui/QBTitleTextFieldGray.h"
#include "foundation/ui/ViewStateBinding.h"
#include "guided/BasicModeLayout.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/QBZTBasicModeContrl.h"
#include "guided/ui/QBCollectionView.h"
#include "guided/ui/QBZTBasicJobChoiceView.h"
#include "platform/StringTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

namespace ferrow {

using namespace basiclayout;

namespace {
QString jobText(const char* key)
{
    return StringTable::localized(QString::fromLatin1(key), QStringLiteral("JobNames"));
}

// The info line: one line, cut at its end with an ellipsis where the view is
// narrower than the text (the whole text is its tool tip).
class InfoLine : public QLabel {
public:
    // The property marks the label as one that shortens its own text, so a width smaller than the
    // text is expected here.
    explicit InfoLine(QWidget* parent) : QLabel(parent) { setProperty("elidesText", true); }

protected:
    // Shortens the text only while painting, to the width left after the indent. text() stays
    // whole, so the tool tip can show all of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect().adjusted(indent(), 0, 0, 0);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        style()->drawItemText(&p, r, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                              foregroundRole());
    }
};
} // namespace

// --- The jobs view -------------------------------------------------------------------

QBZTBasicJobsWidget::QBZTBasicJobsWidget(QBZTBasicJobsView* jobs, QWidget* parent)
    : QBZTBasicSuperview(parent), jobs_(jobs)
{
    setObjectName(QStringLiteral("jobsBasicView"));
    searchTypesTxt_ = new QBTitleTextFieldGray(this);
    searchTypesTxt_->setObjectName(QStringLiteral("searchTypesTxt"));
    searchTypesTxt_->setText(jobText("Collections_Title"));
    searchTypesTxt_->setTextShadow(true, Qt::AlignLeft, true);
    searchTypesTxt_->setCanDrawBackGround(false);
    // The title follows its view state from here on, as do the other bound widgets, so code that
    // has only the logic can still steer them.
    bindViewState(jobs->searchTypesTxt(), searchTypesTxt_);

    collectionView_ = new QBCollectionView(this);
    collectionView_->setModel(jobs->collectionsModel());
    bindViewState(jobs->jobsCollectionView(), collectionView_);
    connect(collectionView_, &QBCollectionView::showJobCollection, this, [this](int tag) {
        if (jobs_)
            jobs_->showJobCollectionWithIndex(tag, false);
    });
    // Each collection's view, hidden until shown.
    for (int tag = 1; tag <= 10; ++tag) {
        auto* v = new QBZTBasicJobChoiceView(jobs, tag, this);
        bindViewState(jobs->viewWithTag(tag), v);
        choiceViews_.append(v);
    }
    connect(jobs, &QBZTBasicJobsView::stateChanged, this, qOverload<>(&QWidget::update));
}

// Tags count from 1 and the list from 0, so tag 10 gives the entry at 9. Tags 0 and 11 give null.
QBZTBasicJobChoiceView* QBZTBasicJobsWidget::choiceView(int collectionTag) const
{
    return collectionTag >= 1 && collectionTag <= choiceViews_.size() ? choiceViews_.at(collectionTag - 1) : nullptr;
}

void QBZTBasicJobsWidget::paintEvent(QPaintEvent*)
{
    // Only the home page has a panel of its own.
    if (collectionView_->isHidden())
        return;
    QPainter p(this);
    // The panel is drawn from the present geometry of the list and the title, both children of
    // this widget. It therefore lies behind the tiles, whose view has a transparent background.
    drawJobsBackgroundRect(p, QRectF(collectionView_->geometry()), QRectF(searchTypesTxt_->geometry()),
                           collectionView_);
}

void QBZTBasicJobsWidget::changeEvent(QEvent* e)
{
    // Repaints when the window gains or loses activation, so the panel's look can follow it.
    if (e->type() == QEvent::ActivationChange)
        update();
    QBZTBasicSuperview::changeEvent(e);
}

// --- The main view ---------------------------------------------------------------------

QBZTBasicMainView::QBZTBasicMainView(QBZTBasicModeContrl* controller, QWidget* parent)
    : QBZTBasicSuperview(parent), controller_(controller), jobs_(controller->jobsBasicView())
{
    setObjectName(QStringLiteral("mainBasicView"));
    // The main view takes the keyboard focus itself, so the arrow keys arrive in keyPressEvent().
    // The segments, the scroll view and the job buttons refuse focus and don't take it away when
    // clicked.
    setFocusPolicy(Qt::StrongFocus);
    buildHeader();

    scroll_ = new QBZTBasicModeScroll(this);
    scroll_->setObjectName(QStringLiteral("basicScrollView"));
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* document = new QWidget;
    document->setObjectName(QStringLiteral("mainJobsBasicView"));
    jobsWidget_ = new QBZTBasicJobsWidget(jobs_, document);
    bindViewState(jobs_->jobsView(), jobsWidget_);
    bindViewState(controller->mainJobsBasicView(), document);
    // The scroll view takes ownership of the document, which was made without a parent. The jobs
    // widget is already its child and goes with it.
    scroll_->setWidget(document);
    // The scroll view's texture shows around the jobs.
    document->setAutoFillBackground(false);
    bindViewState(controller->basicScrollView(), scroll_);

    buildInfoLine();
    // Connected last, because sync() uses the header's buttons, the jump list and the info line
    // without checking that they exist. The call that follows fills them with the present state.
    connect(jobs_, &QBZTBasicJobsView::stateChanged, this, &QBZTBasicMainView::sync);
    sync();
}

// Builds the row of controls over the jobs: the two segments, a gap of 10, then the jump list. The
// stretch at the end keeps them at the left when the view grows.
void QBZTBasicMainView::buildHeader()
{
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("headerView"));
    bindViewState(controller_->headerView(), header_);
    auto* layout = new QHBoxLayout(header_);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(0);

    // The back and forward segments (tags 0 and 1).
    auto* nav = new QWidget(header_);
    nav->setObjectName(QStringLiteral("navBtn"));
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    // Both segments differ only in arrow, name, tip and tag. The click handler captures the tag by
    // value, as it runs after this method has returned.
    auto makeSegment = [&](Qt::ArrowType arrow, const char* name, const char* tip, int tag) {
        auto* b = new QToolButton(nav);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        b->setToolTip(jobText(tip));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(30, 24);
        connect(b, &QToolButton::clicked, this, [this, tag] { jobs_->navigationAction(tag); });
        navLayout->addWidget(b);
        return b;
    };
    backBtn_ = makeSegment(Qt::LeftArrow, "navBack", "Back", 0);
    forwardBtn_ = makeSegment(Qt::RightArrow, "navForward", "Forward", 1);
    layout->addWidget(nav);
    layout->addSpacing(10);

    jumpPopup_ = new QComboBox(header_);
    jumpPopup_->setObjectName(QStringLiteral("jumpPopup"));
    jumpPopup_->setMinimumWidth(230);
    jumpPopup_->setIconSize(QSize(16, 16));
    populateJumpPopup();
    // The signal is activated, which comes only from the user. sync() also sets the current item,
    // and that must not count as a jump.
    connect(jumpPopup_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        jobs_->jumpAction(jumpPopup_->itemData(index).toInt());
        // The list already shows the picked item. If the logic stayed where it was, this puts the
        // entry of the current tag back.
        sync();
    });
    layout->addWidget(jumpPopup_);
    layout->addStretch(1);
}

// Fills the list anew: the home item, then one item for each collection. Each carries its tag as
// data, which is how a pick becomes a jump and how sync() finds the item for the current tag.
void QBZTBasicMainView::populateJumpPopup()
{
    jumpPopup_->clear();
    jumpPopup_->addItem(jobText("Home_Item"), QBZTBasicJobsView::kHomeTag);
    QFont f = jumpPopup_->font();
    f.setPointSizeF(9.5);
    for (const QBZTBasicJobsView::JumpItem& item : jobs_->jumpItems()) {
        // Indented one level under the home item.
        jumpPopup_->addItem(QIcon(QPixmap::fromImage(item.icon16)), QStringLiteral("   ") + item.title, item.tag);
        // The smaller font is set for each item just added, at the last position, so the home item
        // keeps the list's own font.
        jumpPopup_->setItemData(jumpPopup_->count() - 1, f, Qt::FontRole);
    }
}

void QBZTBasicMainView::buildInfoLine()
{
    info_ = new InfoLine(this);
    info_->setObjectName(QStringLiteral("choiceInfoFld"));
    info_->setIndent(12);
    // Plain text keeps Qt from reading a job's title as markup.
    info_->setTextFormat(Qt::PlainText);
    bindViewState(controller_->infoView(), info_);
}

// Copies the logic's state into the header and the info line. It may run at any time once all of
// them are built.
void QBZTBasicMainView::sync()
{
    backBtn_->setEnabled(jobs_->backEnabled());
    forwardBtn_->setEnabled(jobs_->forwardEnabled());
    const int index = jumpPopup_->findData(jobs_->currJumpTag());
    // A tag without an entry gives -1 and leaves the list as it is. An unchanged item is not set
    // again.
    if (index >= 0 && index != jumpPopup_->currentIndex())
        jumpPopup_->setCurrentIndex(index);
    const QString info = jobs_->infoField();
    // With no choice the line shows a grey hint and drops the tool tip, which would otherwise keep
    // the last choice. With one, prefix and choice are joined by a space, and the same full text
    // becomes the tool tip.
    if (info.isEmpty()) {
        info_->setText(jobText("Info_None"));
        info_->setToolTip(QString());
        info_->setStyleSheet(QStringLiteral("color: #777;"));
    } else {
        info_->setText(jobText("Info_Prefix") + QLatin1Char(' ') + info);
        info_->setToolTip(info_->text());
        info_->setStyleSheet(QStringLiteral("color: #1d2a44; font-weight: bold;"));
    }
}

// Turns the left and right arrows into the logic's key codes. Other keys, and an arrow the logic
// doesn't take, go on to the base class.
void QBZTBasicMainView::keyPressEvent(QKeyEvent* e)
{
    const int code = e->key() == Qt::Key_Left ? QBZTBasicJobsView::kKeyLeft
                   : e->key() == Qt::Key_Right ? QBZTBasicJobsView::kKeyRight : 0;
    if (code && jobs_->performKeyEquivalent(code)) {
        e->accept();
        return;
    }
    QBZTBasicSuperview::keyPressEvent(e);
}

void QBZTBasicMainView::mousePressEvent(QMouseEvent* e)
{
    // A click on the view brings the focus back, for example from the jump list, so the arrow keys
    // work again.
    setFocus(Qt::MouseFocusReason);
    QBZTBasicSuperview::mousePressEvent(e);
}

// Registers the function that builds the widgets for a controller. No widget is made until it is
// called with one.
void InstallBasicModeViews()
{
    QBZTBasicModeContrl::setViewBuilder([](QBZTBasicModeContrl* c) {
        auto* view = new QBZTBasicMainView(c);
        // The view has no parent, so it is deleted after its controller is destroyed. As the view
        // is the receiver, the connection ends by itself if the view goes first.
        QObject::connect(c, &QObject::destroyed, view, &QObject::deleteLater);
        bindViewState(c->mainBasicView(), view);
    });
}

} // namespace ferrow
