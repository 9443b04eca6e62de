#include "QBZTSearchWindow.h"

#include "MenuMirror.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "foundation/ui/QBTitleTextFieldBlack.h"
#include "foundation/ui/ViewStateBinding.h"
#include "foundation/ui/WindowDelegate.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/StringTable.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolButton>

namespace ferrow {

namespace {
QList<QPointer<QBZTSearchWindow>>& windows()
{
    static QList<QPointer<QBZTSearchWindow>> w;
    return w;
}
QString text(const char* key) { return StringTable::localized(QString::fromLatin1(key), QStringLiteral("SearchWindow")); }
} // namespace

QList<QBZTSearchWindow*> QBZTSearchWindow::all()
{
    QList<QBZTSearchWindow*> out;
    for (const auto& w : windows())
        if (w)
            out.append(w);
    return out;
}

QBZTSearchWindow::QBZTSearchWindow(QBFerrowApp* app)
{
    setObjectName(QStringLiteral("searchWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    windows().append(this);
    panel_ = new QBZTSearchPanel(this);
    setWindowDelegate(this, panel_);
    setWindowTitle(panel_->title());
    if (app)
        MirrorMenuBar(menuBar(), app);
    buildContent();
    connectController();
    connectDrawer();
    setGeometry(QRect(panel_->windowFrame().topLeft(), sizeHint()));
}

QBZTSearchWindow::~QBZTSearchWindow()
{
    setWindowDelegate(this, nullptr);
    windows().removeAll(QPointer<QBZTSearchWindow>(this));
    if (KeyWindowController() == panel_.data())
        SetKeyWindowController(nullptr);
}

void QBZTSearchWindow::buildContent()
{
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    content_->setFixedSize(QBZTSearchPanel::kWindowWidth, QBZTSearchPanel::kWindowHeight);
    setCentralWidget(content_);

    listTitle_ = new QLabel(text("Lists_To_Scan"), content_);
    listTitle_->setObjectName(QStringLiteral("listToScanFld"));
    listTitle_->setIndent(8);
    listTitle_->setStyleSheet(QStringLiteral("background:#d9dce2; color:#333; font-weight:bold;"));
    bindViewState(panel_->listToScanFld(), listTitle_);

    auto* locations = new QListView(content_);
    locations->setObjectName(QStringLiteral("locationsList"));
    bindViewState(panel_->locationsScrollView(), locations);

    titleMode_ = new QBTitleTextFieldBlack(content_);
    titleMode_->setObjectName(QStringLiteral("titleModeFld"));
    bindViewState(panel_->titleModeFld(), titleMode_);

    criteriaScroll_ = new QScrollArea(content_);
    criteriaScroll_->setObjectName(QStringLiteral("criteriaScrollView"));
    criteriaScroll_->setWidgetResizable(false);
    criteriaScroll_->setFrameShape(QFrame::NoFrame);
    criteriaScroll_->setWidget(MakeCriteriaContainerView(panel_->mainCriteriaView(), nullptr));
    bindViewState(panel_->criteriaScrollView(), criteriaScroll_);

    auto* switchBtn = new QToolButton(content_);
    switchBtn->setObjectName(QStringLiteral("switchViewBtn"));
    bindViewState(panel_->switchViewBtn(), switchBtn);

    // The status line: mode buttons, the message, the busy indicator and
    // the Search and Reset buttons.
    const int statusTop = QBZTSearchPanel::kWindowHeight - QBZTSearchPanel::kStatusHeight;
    auto* statusLine = new QFrame(content_);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setGeometry(0, statusTop, QBZTSearchPanel::kWindowWidth, QBZTSearchPanel::kStatusHeight);
    statusLine->setStyleSheet(QStringLiteral("#statusLine { background:#eceef2; border-top:1px solid #c8cbd2; }"));
    statusLine->lower();
    auto makeMode = [this](const QString& label, int tag, int x) {
        auto* b = new QPushButton(label, content_);
        b->setObjectName(tag == kBasicModeTag ? QStringLiteral("basicModeBtn") : QStringLiteral("advancedModeBtn"));
        b->setCheckable(true);
        b->setGeometry(x, QBZTSearchPanel::kWindowHeight - 44, 120, 30);
        connect(b, &QPushButton::clicked, this, [this, tag](bool on) {
            if (panel_)
                panel_->toggleModeAction(tag, false, on);
            syncModeButtons();
        });
        return b;
    };
    basicBtn_ = makeMode(text("Basic_Mode"), kBasicModeTag, 12);
    advancedBtn_ = makeMode(text("Advanced_Mode"), kAdvancedModeTag, 134);
    infoField_ = new QLabel(content_);
    infoField_->setObjectName(QStringLiteral("infoField"));
    infoField_->setGeometry(270, QBZTSearchPanel::kWindowHeight - 44, 380, 30);
    auto* search = new QPushButton(text("Search_Button"), content_);
    search->setObjectName(QStringLiteral("searchBtn"));
    search->setDefault(true);
    bindViewState(panel_->searchBtn(), search);
    auto* reset = new QPushButton(text("Reset_Button"), content_);
    reset->setObjectName(QStringLiteral("resetBtn"));
    bindViewState(panel_->resetBtn(), reset);
    auto* nav = new QWidget(content_);
    nav->setObjectName(QStringLiteral("strategyNavView"));
    bindViewState(panel_->strategyNavView(), nav);
}

void QBZTSearchWindow::connectController()
{
    connect(panel_, &QBZTSearchPanel::titleChanged, this, &QWidget::setWindowTitle);
    connect(panel_, &QBZTSearchPanel::windowFrameChanged, this, [this](const QRect& r) { move(r.topLeft()); });
    connect(panel_, &QBZTSearchPanel::titleModeChanged, this, [this](int mode) { titleMode_->setMode(mode); });
    connect(panel_, &QBZTSearchPanel::listToScanDarkLineChanged, this, [this](bool on) {
        listTitle_->setStyleSheet(on ? QStringLiteral("background:#d9dce2; color:#333; font-weight:bold; border-bottom:1px solid #555;")
                                     : QStringLiteral("background:#d9dce2; color:#333; font-weight:bold;"));
    });
    connect(panel_, &QBZTSearchPanel::modeChanged, this, [this] { syncModeButtons(); });
    connect(panel_, &QBZTSearchPanel::basicPartCreated, this, [this] { attachBasicView(); });
    // The basic mode names the collection it shows in the title strip.
    connect(panel_, &QBZTSearchPanel::basicPanelInfo, titleMode_, &QLabel::setText);
    connect(panel_, &QBZTSearchPanel::makeKeyRequested, this, [this] {
        SetKeyWindowController(panel_);
        panel_->windowDidBecomeKey();
    });
}

void QBZTSearchWindow::attachBasicView()
{
    QBZTBasicModeContrl* basic = panel_->mainBasicCntrl();
    if (!basic)
        return;
    if (auto* w = qobject_cast<QWidget*>(basic->mainBasicView()->view())) {
        w->setParent(content_);
        w->setGeometry(basic->mainBasicView()->frame());
        w->setVisible(!basic->mainBasicView()->isHidden());
    }
}

void QBZTSearchWindow::connectDrawer()
{
    drawer_ = new QDockWidget(text("Drawer_Title"), this);
    drawer_->setObjectName(QStringLiteral("searchDrawer"));
    drawer_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* summary = new QTextBrowser(drawer_);
    summary->setObjectName(QStringLiteral("searchTextView"));
    summary->setPlainText(text("Drawer_Empty"));
    drawer_->setWidget(summary);
    drawer_->setMinimumWidth(220);
    addDockWidget(Qt::RightDockWidgetArea, drawer_);
    drawer_->hide();
    // The drawer is made by the controller's set-up.
    connect(panel_, &QBZTSearchPanel::modeChanged, this, [this] {
        QBZTSearchDrawer* d = panel_->drawer();
        if (!d || d->property("ferrowBound").toBool())
            return;
        d->setProperty("ferrowBound", true);
        drawer_->resize(d->contentSize().width(), drawer_->height());
        drawer_->setVisible(d->isOpen());
        connect(d, &QBZTSearchDrawer::openChanged, drawer_, [this](bool open) {
            drawer_->setVisible(open);
            adjustSize();
        });
    });
}

void QBZTSearchWindow::syncModeButtons()
{
    if (!panel_)
        return;
    basicBtn_->setChecked(panel_->isBasicMode());
    advancedBtn_->setChecked(!panel_->isBasicMode());
}

void QBZTSearchWindow::closeEvent(QCloseEvent* e)
{
    if (panel_)
        panel_->windowWillClose();
    QMainWindow::closeEvent(e);
}

void QBZTSearchWindow::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && panel_) {
        if (isActiveWindow()) {
            SetKeyWindowController(panel_);
            panel_->windowDidBecomeKey();
        } else {
            panel_->windowDidResignKey();
        }
    }
    QMainWindow::changeEvent(e);
}

} // namespace ferrow
