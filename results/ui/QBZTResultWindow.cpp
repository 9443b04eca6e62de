#include "QBZTResultWindow.h"
#include "QBZTResultViews.h"
#include "QBResultIKBrowser.h"
#include <QItemSelectionModel>

#include "platform/NotificationCenter.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ResultColumns.h"
#include "results/QBZTResultDrawer.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ResultPreferences.h"
#include "results/ResultWindowState.h"
#include "QBZTFoundListOutlineView.h"
#include "QBZTResultDrawerView.h"
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "foundation/GlobalState.h"
#include "foundation/QBZTQuickHelp.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace ferrow {

namespace {

QIcon toolbarIcon(const QString& image, const QStyle* style)
{
    QStyle::StandardPixmap which = QStyle::SP_FileIcon;
    if (image == QLatin1String("Move"))
        which = QStyle::SP_DirOpenIcon;
    else if (image == QLatin1String("Trash"))
        which = QStyle::SP_TrashIcon;
    else if (image == QLatin1String("QuickLook"))
        which = QStyle::SP_FileDialogContentsView;
    else if (image == QLatin1String("ToolbarInfo"))
        which = QStyle::SP_MessageBoxInformation;
    // Every item at the toolbar's size, so the labels line up.
    const QPixmap big = style->standardIcon(which).pixmap(QSize(64, 64));
    return QIcon(big.scaled(QSize(24, 24), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QBZTResultWindow::BasketColumnFactory& basketColumnFactory()
{
    static QBZTResultWindow::BasketColumnFactory factory;
    return factory;
}

// Every result window of the process, in the order they were made.
QList<QPointer<QBZTResultWindow>>& resultWindowsMade()
{
    static QList<QPointer<QBZTResultWindow>> windows;
    windows.removeAll(QPointer<QBZTResultWindow>());
    return windows;
}

} // namespace

void QBZTResultWindow::setBasketColumnFactory(BasketColumnFactory factory)
{
    basketColumnFactory() = std::move(factory);
}

namespace {
QBZTResultWindow::MenuBarInstaller& menuBarInstaller()
{
    static QBZTResultWindow::MenuBarInstaller installer;
    return installer;
}
} // namespace

void QBZTResultWindow::setMenuBarInstaller(MenuBarInstaller installer)
{
    menuBarInstaller() = std::move(installer);
}

QBZTResultWindow::QBZTResultWindow(QWidget* parent)
    : QMainWindow(parent)
    , panel_(std::make_unique<QBZTResultPanel>())
{
    setObjectName(QStringLiteral("ResultPanelEvo"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resultWindowsMade().append(this);
    resize(900, 520);
    panel_->setView(this);
    buildToolbar();
    buildList();
    buildStatusLine();
    connect(view_, &QBZTFoundListOutlineView::statusLineChanged, this, [this](const QString& text) {
        itemsInfoFld_->setToolTip(text);
        fitItemsInfo();
        updateSkippedItemsButton();
    });
    updateToolbarEnabled();
    installDrawer();
    if (menuBarInstaller())
        menuBarInstaller()(*this);
    fitFirstSize();
}

// The first size: room for the basket column at its width, beside it the
// list in either of its modes, and the drawer open.
void QBZTResultWindow::fitFirstSize()
{
    constexpr int kListRoom = 640;
    // (A window without the column keeps the size it was made with.)
    if (!splitter_)
        return;
    int w = columnWidth_ + splitter_->handleWidth() + qMax(kListRoom, splitter_->widget(1)->minimumSizeHint().width());
    // (Sizes that need no look at the list's rows: a hidden window reads no
    // values from disk.)
    if (drawerView_)
        w += qMax(drawerView_->minimumWidth(), drawer_ ? drawer_->drawerSize().width() : 0);
    resize(w, 560);
}

// The bar under the basket column: where the column is narrower than its
// buttons need (the divider goes down to 100 points), only the Baskets
// pop-up stays; the two new-basket buttons' commands are in the Basket menu.
void QBZTResultWindow::fitBasketBar()
{
    auto* bar = basketColumn_ ? basketColumn_->findChild<QWidget*>(QStringLiteral("basketBar")) : nullptr;
    if (!bar || !bar->layout())
        return;
    const QList<QWidget*> adders{bar->findChild<QWidget*>(QStringLiteral("basketSegBtnSmart")),
                                 bar->findChild<QWidget*>(QStringLiteral("basketSegBtnManual"))};
    int whole = 0;
    for (QWidget* b : adders)
        whole += b ? b->sizeHint().width() : 0;
    if (auto* menu = bar->findChild<QWidget*>(QStringLiteral("basketMenuBtn")))
        whole += menu->sizeHint().width();
    const QMargins m = bar->layout()->contentsMargins();
    whole += m.left() + m.right() + 2 * bar->layout()->spacing() + 8;
    const bool fits = basketColumn_->width() >= whole;
    for (QWidget* b : adders)
        if (b && b->isVisibleTo(bar) != fits)
            b->setVisible(fits);
}

QBZTResultWindow::~QBZTResultWindow()
{
    // The panel's jobs may turn the event loop while they end: the views
    // stop listening first.
    if (resultViews_)
        NotificationCenter::distributed().removeObservers(resultViews_);
    if (drawer_)
        NotificationCenter::distributed().removeObservers(drawer_);
    // A divider moved just before the window went is kept too.
    if (saveStateTimer_ && saveStateTimer_->isActive())
        resultprefs::save();
    // Nothing is drawn any more: the views read the panel when they paint.
    setUpdatesEnabled(false);
    panel_->setView(nullptr);
    panel_.reset();
}

// ---- Building ---------------------------------------------------------------------------

// The list (with its path bar) and the image browser, switchable.
QWidget* QBZTResultWindow::buildResultViews()
{
    resultViews_ = new QBZTResultViews(panel_.get(), view_, this);
    return resultViews_;
}

void QBZTResultWindow::buildToolbar()
{
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("QBZTResultToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, toolbar_);

    for (const QString& id : panel_->toolbarIdentifiers()) {
        if (id == QBZTResultPanel::kSpace) {
            auto* gap = new QWidget(toolbar_);
            gap->setFixedWidth(12);
            toolbar_->addWidget(gap);
            continue;
        }
        if (id == QBZTResultPanel::kFlexibleSpace) {
            auto* stretch = new QWidget(toolbar_);
            stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            toolbar_->addWidget(stretch);
            continue;
        }
        const QBZTResultPanel::ToolbarItem item = panel_->toolbarItem(id);
        if (id == QLatin1String("9")) {
            searchField_ = new QLineEdit(toolbar_);
            searchField_->setObjectName(QStringLiteral("toolbarSearchField"));
            searchField_->setClearButtonEnabled(true);
            searchField_->setMinimumWidth(item.minSize.width());
            searchField_->setMaximumWidth(item.maxSize.width());
            searchField_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            searchField_->setToolTip(item.toolTip);
            searchField_->setPlaceholderText(panel_->searchPlaceholder());
            searchMenu_ = buildSearchMenu();
            QAction* menuAction = searchField_->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                                          QLineEdit::LeadingPosition);
            connect(menuAction, &QAction::triggered, this, [this] {
                searchMenu_->deleteLater();
                searchMenu_ = buildSearchMenu();
                searchMenu_->popup(searchField_->mapToGlobal(QPoint(0, searchField_->height())));
            });
            connect(searchField_, &QLineEdit::returnPressed, this, &QBZTResultWindow::searchEntered);
            toolbar_->addWidget(searchField_);
            continue;
        }
        auto* button = new QToolButton(toolbar_);
        button->setObjectName(QStringLiteral("toolbarItem%1").arg(id));
        button->setIcon(toolbarIcon(item.image, style()));
        button->setText(item.label);
        button->setToolTip(item.toolTip);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        if (!item.menu.isEmpty()) {
            auto* menu = new QMenu(button);
            for (const QBZTResultPanel::MenuEntry& e : item.menu) {
                if (e.tag == -1000)
                    continue;   // the button itself is the title item
                QAction* a = menu->addAction(e.title);
                a->setData(e.tag);
                connect(a, &QAction::triggered, this, [this, t = item.target, act = e.action, tag = e.tag] {
                    toolbarItemAction(t, act, tag);
                });
            }
            // Each entry as the list validates it when the menu opens: the
            // selection's entries need a selection, the basket's entries a
            // basket with items.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                QBZTResultList* list = panel_->resultList();
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        a->setEnabled(list && list->validateMenuItem(QBZTResultList::MenuKind::Other, a->data().toInt()));
            });
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        connect(button, &QToolButton::clicked, this, [this, t = item.target, act = item.action, tag = item.tag] {
            toolbarItemAction(t, act, tag);
        });
        toolbar_->addWidget(button);
        if (id == QLatin1String("7")) {
            trashButton_ = button;
            button->setAcceptDrops(true);
            button->installEventFilter(this);
        }
    }
}

// The Move and Trash items act as the Result menu's Move (6) and Trash (7) on
// the shown basket; their "Selected items..." entries as the context menu's.
void QBZTResultWindow::toolbarItemAction(const QString& target, const QString& action, int tag)
{
    QBZTResultList* list = panel_->resultList();
    if (target != QLatin1String("resultList") || !list)
        return;
    // A pull-down entry acts only while it validates (a key stroke or a
    // stale menu may reach here with nothing to act on).
    const bool menuEntry = action == QLatin1String("contextualMenuAction") || tag == 1;
    if (menuEntry && !list->validateMenuItem(QBZTResultList::MenuKind::Other, tag))
        return;
    if (action == QLatin1String("trashAction"))
        list->resultMenuAction(7);
    else if (action == QLatin1String("moveAction"))
        list->resultMenuAction(6);
    else if (action == QLatin1String("contextualMenuAction"))
        list->contextualMenuAction(tag);
}

QMenu* QBZTResultWindow::buildSearchMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("toolbarSearchMenu"));
    for (const QBZTResultPanel::SearchMenuEntry& e : panel_->toolbarSearchMenu()) {
        if (e.tag == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(e.title);
        a->setCheckable(true);
        a->setChecked(e.checked);
        a->setData(e.tag);
        const int tag = e.tag;
        connect(a, &QAction::triggered, this, [this, tag] { panel_->resultList()->toolBarSearchAction(tag); });
    }
    return menu;
}

void QBZTResultWindow::buildList()
{
    QBZTResultList* list = panel_->resultList();
    model_ = list->model();
    view_ = new QBZTFoundListOutlineView(list, panel_->windowIdString(), this);
    view_->setWindowActiveSource([this] { return panel_ && panel_->windowIsActive(); });
    list->setView(view_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &QBZTResultWindow::showContextMenu);
    buildContextMenu();
    if (basketColumnFactory())
        basketColumn_ = basketColumnFactory()(*this);
    QWidget* views = buildResultViews();
    if (!basketColumn_) {
        setCentralWidget(views);
        return;
    }
    // The basket column left of the list, in a split view.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("resultSplitView"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(basketColumn_);
    splitter_->addWidget(views);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // The width the user last gave the column, else one wide enough for
    // the built-in baskets' titles.
    // Placed again whenever the split view changes size (placeBasketColumn):
    // a split view shares a change of its size out in proportion.
    columnWidth_ = resultwindowstate::storedBasketColumnWidth(basketColumn_->sizeHint().width());
    resize(qMax(width(), columnWidth_ + 750), 560);
    splitter_->setSizes({columnWidth_, qMax(1, width() - columnWidth_)});
    splitter_->installEventFilter(this);
    basketColumn_->installEventFilter(this);
    setCentralWidget(splitter_);
    saveStateTimer_ = new QTimer(this);
    saveStateTimer_->setSingleShot(true);
    saveStateTimer_->setInterval(500);
    connect(saveStateTimer_, &QTimer::timeout, this, [] { resultprefs::save(); });
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        columnWidth_ = splitter_->sizes().value(0);
        fitBasketBar();
        if (resultwindowstate::storeBasketColumnWidth(columnWidth_))
            saveStateTimer_->start();
    });
}

void QBZTResultWindow::placeBasketColumn()
{
    // The column keeps its width when the window or the drawer changes the
    // room; the list takes the difference.
    const int room = splitter_->width() - splitter_->handleWidth();
    if (room <= 0)
        return;
    const int minList = qMax(1, splitter_->widget(1)->minimumSizeHint().width());
    const int column = qMax(basketColumn_->minimumWidth(), qMin(columnWidth_, room - minList));
    if (splitter_->sizes().value(0) != column)
        splitter_->setSizes({column, qMax(1, room - column)});
    fitBasketBar();
}

void QBZTResultWindow::buildContextMenu()
{
    // Tags 1 to 9; the first two entries follow the installed columns.
    cMenu_ = new QMenu(this);
    cMenu_->setObjectName(QStringLiteral("cMenu"));
    const QList<QPair<int, QString>> entries{{1, QStringLiteral("Flag/Unflag")},
                                             {0, QString()},
                                             {2, QStringLiteral("Reveal_In_Finder")},
                                             {3, QStringLiteral("Open_With_Finder")},
                                             {4, QStringLiteral("Open_With")},
                                             {0, QString()},
                                             {5, QStringLiteral("Remove_From_List")},
                                             {6, QStringLiteral("Trash_Selection")},
                                             {7, QStringLiteral("Move_Selection")},
                                             {0, QString()},
                                             {8, QStringLiteral("Basket_With_Folder")},
                                             {9, QStringLiteral("Basket_With_Parent")}};
    for (const auto& [tag, key] : entries) {
        if (tag == 0) {
            cMenu_->addSeparator();
            continue;
        }
        // Entry 4 is the Open With submenu of the one selected item.
        QAction* a = tag == 4 ? cMenu_->addMenu(new QBZTOpenWithQMenu([this] { return panel_->resultList()->path(); },
                                                                      cMenu_))
                              : cMenu_->addAction(tr_(key));
        a->setData(tag);
        a->setObjectName(QStringLiteral("contextMenuItem%1").arg(tag));
        const int t = tag;
        if (tag != 4)
            connect(a, &QAction::triggered, this, [this, t] { panel_->resultList()->contextualMenuAction(t); });
    }
}

void QBZTResultWindow::prepareContextMenu()
{
    QBZTResultList* list = panel_->resultList();
    const QList<QAction*> actions = cMenu_->actions();
    QList<FlagMenuRecord> firstTwo;
    for (int i = 0; i < 2 && i < actions.size(); ++i) {
        QAction* a = actions.at(i);
        firstTwo.append({[a](const QString& title) { a->setText(title); }, a->isSeparator(), false});
    }
    list->contextMenuNeedsUpdate(firstTwo);
    for (QAction* a : actions)
        if (!a->isSeparator())
            a->setEnabled(list->validateMenuItem(QBZTResultList::MenuKind::Context, a->data().toInt()));
}

void QBZTResultWindow::showContextMenu(const QPoint& pos)
{
    prepareContextMenu();
    cMenu_->popup(view_->viewport()->mapToGlobal(pos));
}

void QBZTResultWindow::fitItemsInfo()
{
    // Cut to the field's width, at the end.
    const QString text = itemsInfoFld_->toolTip();
    itemsInfoFld_->setText(itemsInfoFld_->fontMetrics().elidedText(text, Qt::ElideRight, itemsInfoFld_->width()));
}

bool QBZTResultWindow::eventFilter(QObject* watched, QEvent* event)
{
    // While the window asks whether it may close, the window manager's close
    // box is held back: the question's answer decides.
    if (askingToClose_ && event->type() == QEvent::Close && watched == windowHandle()) {
        event->ignore();
        return true;
    }
    // The panel goes first when the window is destroyed; events that arrive
    // while its jobs end (a repaint) find no panel.
    if (!panel_)
        return QMainWindow::eventFilter(watched, event);
    if (watched == itemsInfoFld_ && event->type() == QEvent::Resize)
        fitItemsInfo();
    if (watched == splitter_ && event->type() == QEvent::Resize)
        placeBasketColumn();
    if (watched == basketColumn_ && event->type() == QEvent::Resize)
        fitBasketBar();
    // The toolbar's Trash item takes a drop of this window's own found items.
    if (watched == trashButton_) {
        QBZTResultList* list = panel_->resultList();
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDropEvent*>(event);
            if (!list->acceptedDrop(e->mimeData()).empty()) {
                e->setDropAction(Qt::MoveAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            const FoundItemList items = list->acceptedDrop(e->mimeData());
            if (items.empty()) {
                e->ignore();
                return true;
            }
            e->setDropAction(Qt::MoveAction);
            e->accept();
            list->trashDraggedItems(items);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void QBZTResultWindow::buildStatusLine()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(8, 2, 8, 2);
    spinner_ = new QProgressBar(line);
    spinner_->setObjectName(QStringLiteral("spinning"));
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(60, 12);
    spinner_->setTextVisible(false);
    spinner_->setVisible(false);
    infoFld_ = new QLabel(line);
    infoFld_->setObjectName(QStringLiteral("infoFld"));
    infoFld_->setTextFormat(Qt::PlainText);
    abortJobBtn_ = new QPushButton(tr_(QStringLiteral("Stop")), line);
    abortJobBtn_->setObjectName(QStringLiteral("abortJobBtn"));
    abortJobBtn_->setVisible(false);
    connect(abortJobBtn_, &QPushButton::clicked, this, [this] { panel_->abortJobAction(); });
    row->addWidget(spinner_);
    row->addWidget(infoFld_, 1);
    itemsInfoFld_ = new QLabel(line);
    itemsInfoFld_->setObjectName(QStringLiteral("itemsInfoFld"));
    itemsInfoFld_->setTextFormat(Qt::PlainText);
    itemsInfoFld_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    itemsInfoFld_->setMinimumWidth(120);
    itemsInfoFld_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    itemsInfoFld_->installEventFilter(this);
    row->addWidget(itemsInfoFld_, 2);
    skippedBtn_ = new QPushButton(line);
    skippedBtn_->setObjectName(QStringLiteral("skippedItemsBtn"));
    skippedBtn_->setFlat(true);
    skippedBtn_->setCursor(Qt::PointingHandCursor);
    skippedBtn_->setVisible(false);
    skippedBtn_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(skippedBtn_, &QPushButton::clicked, this, &QBZTResultWindow::showSkippedItems);
    row->addWidget(skippedBtn_);
    row->addWidget(abortJobBtn_);
    statusBar()->addWidget(line, 1);
    statusBar()->setSizeGripEnabled(true);
}

// ---- The list -----------------------------------------------------------------------------

void QBZTResultWindow::searchEntered()
{
    const qsizetype row = panel_->resultList()->toolBarSearchAction(9, searchField_->text());
    // With the thumbnails shown, the match is brought into view there and
    // the browser takes the keyboard (the list is hidden).
    if (row < 0 || !resultViews_ || !resultViews_->showsBrowser())
        return;
    if (QBResultIKBrowser* browser = resultViews_->browser(); browser && browser->model()) {
        const QModelIndex index = browser->model()->index(int(row), 0);
        if (!index.isValid())
            return;
        if (browser->selectionModel())
            browser->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        browser->scrollTo(index);
        browser->setFocus(Qt::OtherFocusReason);
    }
}

// ---- QBZTResultWindowView ----------------------------------------------------------------------

void QBZTResultWindow::setWindowTitleText(const QString& title)
{
    setWindowTitle(title);
}

// A new result window opens dx, dy from the window it comes from: the last
// result window still open, else the active window (the search window that
// found it). Where that would leave the screen, the cascade starts again at
// the top left of its area.
void QBZTResultWindow::moveWindowBy(int dx, int dy)
{
    const QWidget* from = nullptr;
    for (const QPointer<QBZTResultWindow>& w : resultWindowsMade())
        if (w && w != this && w->isVisible())
            from = w;   // the last made of those still shown
    if (!from) {
        QWidget* active = QApplication::activeWindow();
        from = active && active != this ? active->window() : nullptr;
    }
    const QPoint origin = from ? from->frameGeometry().topLeft() : pos();
    QPoint to = origin + QPoint(dx, dy);
    if (QScreen* screen = from ? from->screen() : this->screen()) {
        const QRect room = screen->availableGeometry();
        const QSize size = frameGeometry().size();
        // (A window larger than the screen is cut to it when shown.)
        if (room.contains(QRect(origin, size)) && !room.contains(QRect(to, size)))
            to = room.topLeft() + QPoint(dx, dy);
    }
    if (!from || isVisible()) {
        move(to);
        return;
    }
    // Not shown yet, its frame is unknown (a window manager may place the
    // content where the frame was asked for): the content is placed, with
    // the frame the window it comes from has.
    setGeometry(QRect(to + (from->geometry().topLeft() - from->frameGeometry().topLeft()), size()));
}

void QBZTResultWindow::showWindow(bool activate)
{
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    show();
    raise();
    if (activate)
        activateWindow();
    else
        // Ordered in front without becoming active: once more after the
        // window that was active has finished coming up (a reopened result
        // opens with its search window).
        QTimer::singleShot(250, this, [this] {
            if (isVisible())
                raise();
        });
    // The tip on using a result, until the user turns it off.
    QTimer::singleShot(0, this, [] {
        if (QBZTQuickHelp* help = QBZTQuickHelp::sharedControl())
            help->showResultTipPanel();
    });
}

void QBZTResultWindow::setStatusText(const QString& text)
{
    infoFld_->setText(text);
}

void QBZTResultWindow::updateSkippedItemsButton()
{
    const QBZTFoundItemsController* found = panel_ ? panel_->foundItemsController() : nullptr;
    const QString note = found ? SkippedItemsNote(found->skippedItems().size()) : QString();
    skippedBtn_->setText(note);
    skippedBtn_->setToolTip(note.isEmpty() ? QString() : tr_(QStringLiteral("Skipped_Items_Title")));
    // Its whole text, always: the list's status line gives way first.
    skippedBtn_->setMinimumWidth(note.isEmpty() ? 0 : skippedBtn_->sizeHint().width());
    itemsInfoFld_->setMinimumWidth(note.isEmpty() ? 120 : 60);
    skippedBtn_->setVisible(!note.isEmpty());
}

void QBZTResultWindow::showSkippedItems()
{
    const QBZTFoundItemsController* found = panel_ ? panel_->foundItemsController() : nullptr;
    if (!found || found->skippedItems().isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Information, tr_(QStringLiteral("Skipped_Items_Title")),
                                SkippedItemsNote(found->skippedItems().size()), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("skippedItemsBox"));
    box->setInformativeText(tr_(QStringLiteral("Skipped_Items_Text")));
    box->setDetailedText(SkippedItemsList(found->skippedItems()));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void QBZTResultWindow::setSpinning(bool on)
{
    spinner_->setVisible(on);
}

void QBZTResultWindow::setStopButtonVisible(bool on)
{
    abortJobBtn_->setVisible(on);
}

void QBZTResultWindow::setSearchPlaceholder(const QString& text)
{
    if (searchField_)
        searchField_->setPlaceholderText(text);
}

void QBZTResultWindow::beep()
{
    QApplication::beep();
}

// ---- Window events ---------------------------------------------------------------------------------

void QBZTResultWindow::closeEvent(QCloseEvent* event)
{
    if (closing_ || !panel_) {
        event->accept();
        return;
    }
    if (askingToClose_) {
        event->ignore();
        return;
    }
    // Quitting asked its one question for every window already.
    if (!ApplicationTerminatedNow() && !askMayClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
    panel_->windowWillClose();
    if (drawer_)
        drawer_->windowWillClose();
}

bool QBZTResultWindow::askMayClose()
{
    QPointer<QWindow> handle = windowHandle();
    QPointer<QBZTResultWindow> self(this);
    askingToClose_ = true;
    if (handle)
        handle->installEventFilter(this);
    const bool mayClose = panel_->windowShouldClose();
    if (!self)
        return false;
    if (handle)
        handle->removeEventFilter(this);
    askingToClose_ = false;
    return mayClose;
}

void QBZTResultWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && panel_) {
        if (isActiveWindow())
            panel_->windowDidBecomeKey();
        else
            panel_->windowDidResignKey();
        updateToolbarEnabled();
    }
    QMainWindow::changeEvent(event);
}

void QBZTResultWindow::updateToolbarEnabled()
{
    // The toolbar's controls work only while the window is active.
    const bool active = panel_->windowIsActive();
    for (QObject* child : toolbar_->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            if (w != toolbar_)
                w->setEnabled(active);
}

} // namespace ferrow
