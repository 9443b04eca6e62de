#include "QBZTSearchWindow.h"
#include "QBZTScanListScroll.h"
#include "app/QBZTScanListCntrl.h"
#include <QScrollBar>

#include "MenuMirror.h"
#include "QBZTSavedEntriesSheets.h"
#include "app/MenuModel.h"
#include "app/StrategyWizardHost.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "criteria/ui/QBZTSearchTextView.h"
#include "QBZTSearchProgressSheet.h"
#include "results/ui/QBZTResultWindow.h"
#include "foundation/ui/QBInterfaceUtilitiesUI.h"
#include "foundation/ui/QBOpenPanel.h"
#include "foundation/ui/QBTitleTextFieldBlack.h"
#include "foundation/ui/ViewStateBinding.h"
#include "foundation/ui/WindowDelegate.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QResizeEvent>
#include <QScreen>
#include <QDockWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace ferrow {

namespace {
QList<QPointer<QBZTSearchWindow>>& windows()
{
    static QList<QPointer<QBZTSearchWindow>> w;
    return w;
}
QString text(const char* key) { return StringTable::localized(QString::fromLatin1(key), QStringLiteral("SearchWindow")); }
// A command's title as a dialog's title: without the "…" that says, in a
// menu, that a dialog follows.
QString dialogTitle(QString title)
{
    if (title.endsWith(QChar(0x2026)))
        title.chop(1);
    else if (title.endsWith(QLatin1String("...")))
        title.chop(3);
    return title.trimmed();
}

// The program's result windows and folder panel, installed once.
void installWindowMakers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QBZTSearchPanel::setResultWindowFactory([] {
        auto* window = new QBZTResultWindow;
        QPointer<QBZTResultWindow> w(window);
        QBZTSearchPanel::ResultWindowHandle handle;
        handle.owner = window;
        handle.panel = &window->panel();
        handle.isOnScreen = [w] { return w && w->isVisible(); };
        handle.outlive = [w] {
            if (w)
                w->setAttribute(Qt::WA_DeleteOnClose, true);
        };
        return handle;
    });
    InstallSavedEntriesSheets();
    QBZTSearchPanel::setCriteriaFileChooser([](QBZTSearchPanel* panel) {
        auto* parent = qobject_cast<QWidget*>(panel->panel());
        auto* dialog = new QFileDialog(parent, dialogTitle(StringTable::localized(QStringLiteral("Import Criteria…"), QStringLiteral("MainMenu"))));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QBZTSearchPanel> p(panel);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [p, dialog](int result) {
            const QStringList files = dialog->selectedFiles();
            if (p)
                p->importCriteriaPanelWillEnd(files.value(0), result == QDialog::Accepted ? 1 : 0);
        });
        dialog->open();
    });
    // Several folders and smart folders at once, as the list's own "Add
    // Folder…" asks for them.
    QBZTSearchPanel::setFolderChooser([](QBZTSearchPanel* panel, const QString& promptKey) {
        auto* parent = qobject_cast<QWidget*>(panel->panel());
        QPointer<QBZTSearchPanel> p(panel);
        QBInterfaceUtilitiesUI::askForDirectories(
            [p](QBOpenPanel* open, int returnCode, const QVariant&) {
                if (p)
                    p->addLocationPanelWillEnd(returnCode == 1 ? 1 : 0, open ? open->filenames() : QStringList());
            },
            parent, promptKey, true);
    });
}

// The window's content: as large as the window makes it, from the minimum
// its widgets need up; each new size goes to the window.
class ContentView : public QWidget {
public:
    ContentView(QWidget* parent, std::function<void(const QSize&, const QSize&)> resized,
                std::function<QSize()> minimum)
        : QWidget(parent), resized_(std::move(resized)), minimum_(std::move(minimum))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {QBZTSearchPanel::kWindowWidth, QBZTSearchPanel::kWindowHeight}; }
    QSize minimumSizeHint() const override { return minimum_ ? minimum_() : sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The first size is measured from the layout as built.
        const QSize old = laidOut_.isValid() ? laidOut_ : sizeHint();
        laidOut_ = event->size();
        resized_(old, laidOut_);
    }

private:
    std::function<void(const QSize&, const QSize&)> resized_;
    std::function<QSize()> minimum_;
    QSize laidOut_;
};

// Tells the drawer when the user resizes it.
class DrawerResizeWatcher : public QObject {
public:
    DrawerResizeWatcher(QDockWidget* dock, QBZTSearchPanel* panel) : QObject(dock), panel_(panel) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && panel_ && panel_->drawer()) {
            auto* dock = static_cast<QDockWidget*>(watched);
            if (dock->isVisible() && (QApplication::mouseButtons() & Qt::LeftButton))
                panel_->drawer()->drawerWillResizeContents(static_cast<QResizeEvent*>(event)->size());
        }
        return false;
    }

private:
    QPointer<QBZTSearchPanel> panel_;
};
} // namespace

QList<QBZTSearchWindow*> QBZTSearchWindow::all()
{
    QList<QBZTSearchWindow*> out;
    for (const auto& w : windows())
        if (w)
            out.append(w);
    return out;
}

QBZTSearchWindow::QBZTSearchWindow(QBFerrowApp* app) : app_(app)
{
    setObjectName(QStringLiteral("searchWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    windows().append(this);
    installWindowMakers();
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
    content_ = new ContentView(
        this, [this](const QSize& oldSize, const QSize& newSize) { contentResized(oldSize, newSize); },
        [this] { return minimumContentSize(); });
    content_->setObjectName(QStringLiteral("content"));
    content_->resize(content_->sizeHint());
    setCentralWidget(content_);

    listTitle_ = new QLabel(text("Lists_To_Scan"), content_);
    listTitle_->setObjectName(QStringLiteral("listToScanFld"));
    listTitle_->setIndent(8);
    listTitle_->setStyleSheet(QStringLiteral("background:#d9dce2; color:#333; font-weight:bold;"));
    bindViewState(panel_->listToScanFld(), listTitle_);
    listTitle_->setText(QString());
    buildLocationsSegments();
    buildListToScanPopup();

    auto* locations = new QBZTScanListScroll(panel_->scanList(), content_);
    bindViewState(panel_->locationsScrollView(), locations);
    if (QBZTScanListCntrl* list = panel_->scanList())
        list->setListWidth(panel_->locationsScrollView()->frame().width() - 2 * locations->frameWidth()
                           - locations->verticalScrollBar()->sizeHint().width());

    titleMode_ = new QBTitleTextFieldBlack(content_);
    titleMode_->setObjectName(QStringLiteral("titleModeFld"));
    bindViewState(panel_->titleModeFld(), titleMode_);

    criteriaScroll_ = new QScrollArea(content_);
    criteriaScroll_->setObjectName(QStringLiteral("criteriaScrollView"));
    criteriaScroll_->setWidgetResizable(true);
    criteriaScroll_->setFrameShape(QFrame::NoFrame);
    criteriaScroll_->setWidget(MakeCriteriaContainerView(panel_->mainCriteriaView(), nullptr));
    // The panes are laid out for the column's width as built: a narrower
    // window scrolls them sideways.
    criteriaScroll_->widget()->setMinimumWidth(QBZTSearchPanel::kWindowWidth - QBZTSearchPanel::kListWidth - 1
                                               - criteriaScroll_->verticalScrollBar()->sizeHint().width());
    bindViewState(panel_->criteriaScrollView(), criteriaScroll_);

    auto* switchBtn = new QToolButton(content_);
    switchBtn->setObjectName(QStringLiteral("switchViewBtn"));
    bindViewState(panel_->switchViewBtn(), switchBtn);

    // The status line: mode buttons, the message, the busy indicator and
    // the Search and Reset buttons.
    const int statusTop = QBZTSearchPanel::kWindowHeight - QBZTSearchPanel::kStatusHeight;
    auto* statusLine = new QFrame(content_);
    statusLine_ = statusLine;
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
    spinning_ = new QProgressBar(content_);
    spinning_->setObjectName(QStringLiteral("spinning"));
    spinning_->setRange(0, 0);
    spinning_->setTextVisible(false);
    spinning_->setGeometry(266, QBZTSearchPanel::kWindowHeight - 36, 16, 16);
    spinning_->hide();
    infoField_ = new QLabel(content_);
    infoField_->setObjectName(QStringLiteral("infoField"));
    infoField_->setGeometry(kInfoX, QBZTSearchPanel::kWindowHeight - 44, 400, 30);
    infoField_->setStyleSheet(QStringLiteral("color:#555;"));
    auto* search = new QPushButton(text("Search_Button"), content_);
    search->setObjectName(QStringLiteral("searchBtn"));
    search->setDefault(true);
    search->setEnabled(panel_->searchEnabled());
    bindViewState(panel_->searchBtn(), search);
    // Search waits for the locations list's first listing.
    connect(search, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->searchAction();
    });
    searchBtn_ = search;
    auto* reset = new QPushButton(text("Reset_Button"), content_);
    reset->setObjectName(QStringLiteral("resetBtn"));
    bindViewState(panel_->resetBtn(), reset);
    connect(reset, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->resetAction();
    });
    buildStrategyStrip();
}

// The locations list, and beside it a column narrow enough for a small
// screen (the panes and the jobs scroll inside it); below them a status line
// wide enough for its buttons and a short message.
QSize QBZTSearchWindow::minimumContentSize() const
{
    constexpr int kColumn = 380;
    constexpr int kMessage = 120;
    // Reset and Search with their margins, as built at the right edge.
    constexpr int kButtons = 214;
    const int width = qMax(QBZTSearchPanel::kListWidth + 1 + kColumn, kInfoX + kMessage + 8 + kButtons);
    return {width, QBZTSearchPanel::kWindowHeight - 160};
}

// The views of the controller follow its frames; the status line's own
// widgets keep to the bottom edge here, the message taking the width.
void QBZTSearchWindow::contentResized(const QSize& oldSize, const QSize& newSize)
{
    if (panel_)
        panel_->contentDidResize(oldSize, newSize);
    const int h = newSize.height();
    if (statusLine_)
        statusLine_->setGeometry(0, h - QBZTSearchPanel::kStatusHeight, newSize.width(), QBZTSearchPanel::kStatusHeight);
    if (basicBtn_)
        basicBtn_->move(basicBtn_->x(), h - 44);
    if (advancedBtn_)
        advancedBtn_->move(advancedBtn_->x(), h - 44);
    if (spinning_)
        spinning_->move(spinning_->x(), h - 36);
    if (infoField_ && panel_)
        infoField_->setGeometry(kInfoX, h - 44, qMax(120, panel_->resetBtn()->frame().x() - 8 - kInfoX), 30);
}

// The strategy wizard's strip in place of Search and Reset: close, Back
// (tag 0) and Continue (tag 1).
void QBZTSearchWindow::buildStrategyStrip()
{
    auto* nav = new QWidget(content_);
    nav->setObjectName(QStringLiteral("strategyNavView"));
    auto* row = new QHBoxLayout(nav);
    row->setContentsMargins(0, 0, 0, 0);
    auto* close = new QPushButton(StringTable::localized(QStringLiteral("Close_Button")), nav);
    close->setObjectName(QStringLiteral("closeStrategyBtn"));
    backStrategyBtn_ = new QPushButton(StringTable::localized(QStringLiteral("Back_Button")), nav);
    backStrategyBtn_->setObjectName(QStringLiteral("backStrategyBtn"));
    continueStrategyBtn_ = new QPushButton(StringTable::localized(QStringLiteral("Continue_Button")), nav);
    continueStrategyBtn_->setObjectName(QStringLiteral("continueStrategyBtn"));
    continueStrategyBtn_->setDefault(true);
    row->addWidget(close);
    row->addStretch(1);
    row->addWidget(backStrategyBtn_);
    row->addWidget(continueStrategyBtn_);
    bindViewState(panel_->strategyNavView(), nav);
    connect(close, &QPushButton::clicked, this, [this] { if (panel_) panel_->closeStrategyAction(); });
    connect(backStrategyBtn_, &QPushButton::clicked, this, [this] { if (panel_) panel_->navigationAction(0); });
    connect(continueStrategyBtn_, &QPushButton::clicked, this, [this] { if (panel_) panel_->navigationAction(1); });
    auto sync = [this] {
        backStrategyBtn_->setEnabled(panel_->backStrategyEnabled());
        continueStrategyBtn_->setEnabled(panel_->continueStrategyEnabled());
    };
    connect(panel_, &QBZTSearchPanel::strategyNavChanged, this, sync);
    sync();
    connect(panel_, &QBZTSearchPanel::strategyWizardCreated, this, [this] { attachStrategyView(); });
}

void QBZTSearchWindow::attachStrategyView()
{
    StrategyWizard* wizard = panel_->strategyWizard();
    ViewState* state = wizard ? wizard->view() : nullptr;
    auto* w = state ? qobject_cast<QWidget*>(state->view()) : nullptr;
    if (!w)
        return;
    // It lies over the criteria view, inside the scroll view, and follows the
    // frame the wizard gives it there.
    auto* criteria = qobject_cast<QWidget*>(panel_->mainCriteriaView()->view());
    if (criteria && w->parentWidget() != criteria)
        w->setParent(criteria);
    else if (!criteria)
        w->setParent(content_);
    w->setGeometry(criteria ? state->frame() : criteriaScroll_->geometry());
    w->setVisible(!state->isHidden());
    w->raise();
    // The wizard stands in for the panes: never over the basic mode.
    auto follow = [this, w, state] {
        const bool show = !state->isHidden() && panel_ && !panel_->isBasicMode();
        w->setVisible(show);
        if (show)
            w->raise();
    };
    connect(state, &ViewState::hiddenChanged, w, follow);
    connect(panel_, &QBZTSearchPanel::modeChanged, w, follow);
}

// The list-to-scan pop-up over the list's title strip: the saved lists and
// the save and remove commands.
void QBZTSearchWindow::buildListToScanPopup()
{
    auto* popup = new QToolButton(content_);
    popup->setObjectName(QStringLiteral("listToScanPopup"));
    popup->setText(text("Lists_To_Scan") + QStringLiteral(" ▾"));
    popup->setAutoRaise(true);
    popup->setPopupMode(QToolButton::InstantPopup);
    popup->setStyleSheet(QStringLiteral("QToolButton { font-weight:bold; color:#333; } QToolButton::menu-indicator { image:none; }"));
    const QRect strip = panel_->listToScanFld()->frame();
    popup->setGeometry(strip.x() + 4, strip.y() + 3, strip.width() - 5 * 22 - 12, strip.height() - 6);
    auto* menu = new QMenu(popup);
    menu->setObjectName(QStringLiteral("listToScanMenu"));
    menu->setToolTipsVisible(true);
    menu->setStyleSheet(QStringLiteral("QMenu::separator { height:1px; background:#c8cbd2; margin:4px 8px; }"));
    if (MenuModel* model = panel_->subManageListScanMenu())
        MirrorMenu(menu, model, app_);
    popup->setMenu(menu);
    listToScanPopup_ = popup;
}

// The locations commands, at the right end of the list's title strip:
// add, remove, check or uncheck, uncheck all, row size (tags 1 to 5).
void QBZTSearchWindow::buildLocationsSegments()
{
    static const char* const labels[] = {"+", "\u2212", "\u2713", "\u2610", "\u21D5"};
    static const char* const tips[] = {"Locations_Add", "Locations_Remove", "Locations_Check",
                                       "Locations_Uncheck_All", "Locations_Size"};
    const QRect strip = panel_->listToScanFld()->frame();
    constexpr int kButton = 22;
    int x = strip.right() - 5 * kButton - 4;
    for (int index = 0; index < 5; ++index) {
        auto* b = new QToolButton(content_);
        b->setObjectName(QStringLiteral("locationsSeg%1").arg(index));
        b->setText(QString::fromUtf8(labels[index]));
        b->setToolTip(text(tips[index]));
        b->setAutoRaise(true);
        b->setGeometry(x + index * kButton, strip.y() + (strip.height() - kButton) / 2, kButton, kButton);
        b->setEnabled(panel_->locationsSegmentEnabled(index));
        const int tag = index + 1;
        connect(b, &QToolButton::clicked, this, [this, tag] {
            if (panel_)
                panel_->locationsAction(tag);
        });
        locationsSegBtn_[index] = b;
    }
    connect(panel_, &QBZTSearchPanel::locationsSegmentChanged, this, [this](int index, bool enabled) {
        if (index >= 0 && index < 5 && locationsSegBtn_[index])
            locationsSegBtn_[index]->setEnabled(enabled);
    });
}

void QBZTSearchWindow::connectController()
{
    connect(panel_, &QBZTSearchPanel::titleChanged, this, &QWidget::setWindowTitle);
    // A second window steps 24 right and down: from the last search window
    // still shown, so that each new one is seen beside the others (back at
    // the top left of the screen where a step would leave it).
    connect(panel_, &QBZTSearchPanel::windowFrameChanged, this, [this](const QRect& r) {
        const QBZTSearchWindow* last = nullptr;
        for (const QBZTSearchWindow* w : all())
            if (w != this && w->isVisible())
                last = w;
        if (!last) {
            move(r.topLeft());
            return;
        }
        const QPoint step(24, 24);
        QPoint to = last->frameGeometry().topLeft() + step;
        if (QScreen* screen = last->screen()) {
            const QRect room = screen->availableGeometry();
            const QSize size = frameGeometry().size();
            if (room.contains(QRect(last->frameGeometry().topLeft(), size)) && !room.contains(QRect(to, size)))
                to = room.topLeft() + step;
        }
        move(to);
    });
    connect(panel_, &QBZTSearchPanel::titleModeChanged, this, [this](int mode) { titleMode_->setMode(mode); });
    connect(panel_, &QBZTSearchPanel::listToScanDarkLineChanged, this, [this](bool on) {
        listTitle_->setStyleSheet(on ? QStringLiteral("background:#d9dce2; color:#333; font-weight:bold; border-bottom:1px solid #555;")
                                     : QStringLiteral("background:#d9dce2; color:#333; font-weight:bold;"));
    });
    connect(panel_, &QBZTSearchPanel::modeChanged, this, [this] { syncModeButtons(); });
    // A pane chosen in the Criteria Panes menu is brought into view, its top
    // first.
    connect(panel_, &QBZTSearchPanel::criteriaPaneShown, this, [this](int tag) {
        QBZTCriteriaSuperview* pane = panel_ ? panel_->viewWithTag(tag) : nullptr;
        auto* w = pane ? qobject_cast<QWidget*>(pane->view()) : nullptr;
        if (!w || !criteriaScroll_)
            return;
        // Once the column has taken the pane in.
        QTimer::singleShot(0, criteriaScroll_, [scroll = criteriaScroll_, w = QPointer<QWidget>(w)] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (!w)
                return;
            const QRect frame = w->geometry();
            scroll->ensureVisible(0, frame.bottom(), 0, 0);
            scroll->ensureVisible(0, frame.top(), 0, 0);
        });
    });
    connect(panel_, &QBZTSearchPanel::basicPartCreated, this, [this] { attachBasicView(); });
    // The basic mode names the collection it shows in the title strip.
    connect(panel_, &QBZTSearchPanel::basicPanelInfo, titleMode_, &QLabel::setText);
    connect(panel_, &QBZTSearchPanel::statusTextChanged, infoField_, &QLabel::setText);
    connect(panel_, &QBZTSearchPanel::statusColorChanged, infoField_, [this](bool black) {
        infoField_->setStyleSheet(black ? QStringLiteral("color:#000;") : QStringLiteral("color:#555;"));
    });
    connect(panel_, &QBZTSearchPanel::spinningChanged, spinning_, &QWidget::setVisible);
    connect(panel_, &QBZTSearchPanel::searchEnabledChanged, searchBtn_, &QWidget::setEnabled);
    connect(panel_, &QBZTSearchPanel::attentionRequested, this, [this] { QApplication::alert(this); });
    connect(panel_, &QBZTSearchPanel::searchStarted, this, [this] {
        // The progress sheet of this window's searches, made on first use.
        if (!progressSheet_ && panel_ && panel_->progress())
            progressSheet_ = new QBZTSearchProgressSheet(panel_->progress(), this);
    });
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
    summaryFld_ = new QBZTSearchTextView(drawer_);
    summaryFld_->setObjectName(QStringLiteral("searchTextView"));
    summaryFld_->setNoCriteriaText(QBZTSearchDrawer::noCriteriaString());
    summaryFld_->setPlainText(QBZTSearchDrawer::noCriteriaString());
    drawer_->setWidget(summaryFld_);
    drawer_->installEventFilter(new DrawerResizeWatcher(drawer_, panel_));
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
        showDrawer(d->isOpen());
        connect(d, &QBZTSearchDrawer::openChanged, drawer_, [this](bool open) { showDrawer(open); });
        connect(d, &QBZTSearchDrawer::summaryChanged, summaryFld_, [this] { showDrawerText(); });
        connect(d, &QBZTSearchDrawer::noteChanged, summaryFld_, [this] { showDrawerText(); });
    });
}

// The drawer opens beside the content, as a drawer does: the window grows by
// it (and gives it back when it closes), the content keeps its size.
void QBZTSearchWindow::showDrawer(bool open)
{
    if (!isVisible()) {
        // Not laid out yet: the content at its own width.
        drawer_->setVisible(open);
        resize(qMax(width(), sizeHint().width()), height());
        return;
    }
    const int contentWidth = content_->width();
    drawer_->setVisible(open);
    if (layout())
        layout()->activate();
    resize(qMax(minimumSizeHint().width(), width() + contentWidth - content_->width()), height());
}

void QBZTSearchWindow::showDrawerText()
{
    QBZTSearchDrawer* d = panel_ ? panel_->drawer() : nullptr;
    if (!d)
        return;
    summaryFld_->showSummary(d->summary());
    if (d->noteText().isEmpty())
        return;
    // The note stands after a blank line, outside the summary's boxes.
    QTextCursor cursor(summaryFld_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertBlock(QTextBlockFormat());
    if (d->noteIsRich())
        cursor.insertHtml(d->noteText());
    else
        cursor.insertText(d->noteText(), QTextCharFormat());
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

// Return and Enter press the window's default button, as a dialog's do: the
// strategy wizard's Continue while it is shown, else Search. Widgets that
// take Return themselves (a list editing a cell, a multi-line field) keep it.
void QBZTSearchWindow::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        for (QPushButton* b : {continueStrategyBtn_, searchBtn_})
            if (b && b->isVisibleTo(this) && b->isEnabled()) {
                b->click();
                e->accept();
                return;
            }
    }
    // Delete or Backspace where no field takes it: the selected locations
    // go, as with the list's remove segment.
    const bool remove = e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace;
    if (remove && mods == Qt::NoModifier && panel_) {
        QBZTScanListCntrl* list = panel_->scanList();
        if (list && list->thereAreSelected() && panel_->startUpTerminated()) {
            panel_->locationsAction(2);
            e->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(e);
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
