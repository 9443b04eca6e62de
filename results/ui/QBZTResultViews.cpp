/*
 * Puts the list view and the thumbnail browser of one result panel on two pages of a stack, with a
 * path bar for each and a bar below to switch, sort and zoom. Both views use the same model and
 * one shared selection model, so a selection made in one is known to the other. Switching runs
 * through switch_, which is given callbacks for the stored preference, the permission to switch,
 * the selection and the page change. A model reset leads to updateSortDecriptorForiBrowser, which
 * brings sort menu, grouping and thumbnail subtitles in line with the new content. The parts are
 * built first, then the callbacks are set, and the stored view is shown last.
 */
#include "QBZTResultViews.h"

#include "QBResultIKBrowser.h"
#include "QBZTFoundListOutlineView.h"
#include "QBZTPathBar.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/QBZTResultPanel.h"
#include "results/ResultColumns.h"
#include "results/ResultPreferences.h"

#include <QButtonGroup>
#include <QPointer>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrow {

namespace {
// Both strings are the keys under which the settings are stored; with another spelling the saved
// view and zoom would no longer be found.
const QString kShowBrowser = QStringLiteral("Show Result by QuickLook View");
const QString kZoom = QStringLiteral("Image Browser Zoom");
} // namespace

// The sort value shown under each thumbnail: the text the list shows in
// that column (sizes with the list's scale and precision, "-" for a folder
// whose size is not known, group numbers with separators).
class BrowserSubtitleSource : public QBZTItemValueSource {
public:
    explicit BrowserSubtitleSource(QBZTResultList* list) : list_(list) {}
    // Dates use the item's own formatted text and the name gives no subtitle. Everything else goes
    // through the same display function and context as a list column, so the context must be told
    // about duplicate searches and folder comparisons.
    QString valueInfoForItem(QBZTFoundItem& item, const QString& key) override
    {
        if (key == QLatin1String("Date_Modified"))
            return item.formattedDateModified();
        if (key == QLatin1String("Date_Created"))
            return item.formattedDateCreated();
        if (key == QLatin1String("Name"))
            return QString();
        QBZTFoundItemsController* c = list_ ? list_->foundItemsController() : nullptr;
        ResultDisplayContext context = CurrentResultDisplayContext(c && c->isSameSearch(),
                                                                   c && c->isFolderCompareContent());
        // The flag is off only for columns that do need the disk, so other values are taken from
        // what is already in memory.
        context.memoryOnly = !ResultColumnReadsDisk(key);
        const QVariant v = ResultDisplayValue(item, key, context);
        // A value that is not a string is not converted; the thumbnail then shows no subtitle
        // text.
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    }

private:
    QBZTResultList* list_;
};

QBZTResultViews::QBZTResultViews(QBZTResultPanel* panel, QBZTFoundListOutlineView* listView, QWidget* parent)
    : QWidget(parent),
      panel_(panel),
      list_(panel->resultList()),
      listView_(listView),
      listPath_(std::make_unique<QBZTPathList>()),
      browserPath_(std::make_unique<QBZTPathList>()),
      subtitles_(std::make_unique<BrowserSubtitleSource>(panel->resultList()))
{
    setObjectName(QStringLiteral("QBZTResultViews"));
    // Both path lists carry the panel's window id, the same one that filters the selection
    // notifications below.
    listPath_->windowIdString = browserPath_->windowIdString = panel->windowIdString();
    // Opening and revealing: the desktop's opener, one argument per path,
    // never a shell; revealing opens the item's folder. The argument is a
    // file URL of the path's exact bytes, so a name that is not UTF-8 is
    // reached by its real name.
    for (QBZTPathList* bar : {listPath_.get(), browserPath_.get()}) {
        bar->launchRequest = [](const QStringList& paths) {
            for (const QString& p : paths)
                OpenItem(p);
        };
        bar->revealInFinderRequest = [](const QString& path) { RevealItem(path); };
    }
    browserPath_->setPathBtnForView(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);
    // The order matters: the browser half takes over the list view's selection model, and the
    // switch bar has to exist before the first page is shown, as that checks a segment and shows
    // or hides the tools.
    buildListHalf();
    buildBrowserHalf();
    buildSwitchBar();
    // The button group is not a widget itself. Its parent is the bar made in buildSwitchBar, and
    // that is what goes into the layout.
    layout->addWidget(switchViewSegment_->parent() ? static_cast<QWidget*>(switchViewSegment_->parent()) : nullptr);

    // Without a stored choice the thumbnails are shown.
    switch_.readShowsBrowser = [] { return resultprefs::boolValue(kShowBrowser, true); };
    switch_.storeShowsBrowser = [](bool on) {
        resultprefs::setObject(on, kShowBrowser);
        resultprefs::save();
    };
    // No switching while the search is still running or sizes are being gathered; switchViewAction
    // then puts the segment back.
    switch_.canSwitch = [this] { return list_->jobDidTerminate() && !list_->isGatheringSize(); };
    // The two views share one selection: leaving either clears it.
    switch_.clearSelection = [this] { listView_->selectionModel()->clearSelection(); };
    // Both views show the same model: the content is there already, so the
    // display ends at once.
    switch_.reload = [this](bool) { switch_.displayDidEnd(); };
    switch_.showContainer = [this](bool browser) { showResultByQuickLookView(browser); };

    NotificationCenter::distributed().addObserver(this, QStringLiteral("selectionDidChange"), panel->windowIdString(),
                                                  [this](const Notification&) { listSelectionDidChange(); });
    connect(list_->model(), &QAbstractItemModel::modelReset, this, &QBZTResultViews::updateSortDecriptorForiBrowser);
    intitializeiBrowserStuff();
    // The stored view is shown directly and not through switch_, so opening the window neither
    // clears a selection nor writes the preference again.
    showResultByQuickLookView(switch_.readShowsBrowser());
}

QBZTResultViews::~QBZTResultViews()
{
    // The observer's function captures this object, so it has to be removed before the object
    // goes. The members, subtitles_ among them, are still alive during this body.
    NotificationCenter::distributed().removeObservers(this);
    deallociBrowserSortInfoDict();
}

// Puts the list above its path bar in a splitter. Extra height goes to the list, and the divider
// is kept inside the limits that QBZTPathList computes.
void QBZTResultViews::buildListHalf()
{
    listSplit_ = new QSplitter(Qt::Vertical, stack_);
    listSplit_->setObjectName(QStringLiteral("listHorizontalSplit"));
    listSplit_->setChildrenCollapsible(false);
    listView_->setParent(listSplit_);
    listView_->setMinimumHeight(int(QBZTPathList::minimumDividerPosition()));
    listSplit_->addWidget(listView_);
    listPathBar_ = new QBZTPathBar(listPath_.get(), listSplit_);
    listSplit_->addWidget(listPathBar_);
    listSplit_->setStretchFactor(0, 1);
    listSplit_->setStretchFactor(1, 0);
    listSplit_->setSizes({500, 96});
    // The divider stops at 116 points from the top and at the split's height
    // less 29 from it, where the lower pane (23 points and the divider) shows
    // the breadcrumb in place of the table.
    constexpr int kHandle = 6;
    listSplit_->setHandleWidth(kHandle);
    // The lower pane may shrink to 29 less the handle, which is 23 pixels, the height named above
    // for the breadcrumb.
    listPathBar_->setMinimumHeight(29 - kHandle);
    connect(listSplit_, &QSplitter::splitterMoved, this, [this](int pos, int index) {
        if (index != 1)
            return;
        const int height = listSplit_->height();
        // A drag past a limit is corrected afterwards. In a split 600 high with the divider held
        // at 571, the panes get 571 and 600 - 571 - 6 = 23. setSizes does not emit splitterMoved,
        // so the correction does not call this slot again.
        const int wanted = int(QBZTPathList::constrainSplitPosition(pos, height));
        if (wanted != pos)
            listSplit_->setSizes({wanted, height - wanted - listSplit_->handleWidth()});
    });
    stack_->addWidget(listSplit_);
}

// Builds the thumbnail page and ties the browser to the list through callbacks, so that double
// clicks, flags, dragging and the permission to select are decided by the list, as they are for
// the list view.
void QBZTResultViews::buildBrowserHalf()
{
    ibSuperview_ = new QWidget(stack_);
    ibSuperview_->setObjectName(QStringLiteral("iBSuperview"));
    auto* v = new QVBoxLayout(ibSuperview_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    browser_ = new QBResultIKBrowser(list_->model(), ibSuperview_);
    browser_->setWindowActiveSource([this] { return panel_->windowIsActive(); });
    browser_->doubleClickAction = [this] {
        if (list_->actions())
            list_->actions()->launchWithFinder();
    };
    browser_->flagToggled = [this] { list_->updateMe(); };
    browser_->canSelect = [this] { return list_->canSelect(); };
    browser_->writeItems = [this](const FoundItemList& items) { return list_->writeItems(items); };
    // Collapsed groups are remembered per basket.
    list_->browserCollapsedGroups = [this] { return browser_->colapsedGroups(); };
    // The list keeps this function, so it holds a guarded pointer and answers false once these
    // views are gone.
    list_->browserIsShown = [self = QPointer<QBZTResultViews>(this)] { return self && self->showsBrowser(); };
    browser_->takeGroupsToCollapse = [this] { return list_->takeGroupsToCollapse(); };
    v->addWidget(browser_, 1);
    browserPathBar_ = new QBZTPathBar(browserPath_.get(), ibSuperview_);
    browserPathBar_->setFixedHeight(24);
    v->addWidget(browserPathBar_);
    // One selection for both views: the drawer, Quick Look and the status
    // line follow the list's, whichever view changed it.
    QItemSelectionModel* own = browser_->selectionModel();
    // Qt accepts a foreign selection model only if it works on the view's own model, so both views
    // must already show the list's model. setSelectionModel does not delete the old one, which is
    // why it is fetched before and deleted after.
    browser_->setSelectionModel(listView_->selectionModel());
    delete own;
    // Connected after the exchange, since a connection made earlier would belong to the deleted
    // selection model and never fire.
    connect(browser_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QBZTResultViews::browserSelectionDidChange);
    stack_->addWidget(ibSuperview_);
}

// The button ids 1 for the list and 2 for the thumbnails are what switchViewAction receives and
// what showResultByQuickLookView uses to check the right button.
void QBZTResultViews::buildSwitchBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("viewSwitchBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 2, 6, 2);
    switchViewSegment_ = new QButtonGroup(bar);
    switchViewSegment_->setExclusive(true);
    const QList<QPair<int, QString>> segments{{1, tr("List")}, {2, tr("Thumbnails")}};
    for (const auto& [tag, title] : segments) {
        auto* b = new QToolButton(bar);
        b->setObjectName(tag == 1 ? QStringLiteral("switchToList") : QStringLiteral("switchToBrowser"));
        b->setText(title);
        b->setCheckable(true);
        switchViewSegment_->addButton(b, tag);
        h->addWidget(b);
    }
    connect(switchViewSegment_, &QButtonGroup::idClicked, this, &QBZTResultViews::switchViewAction);
    h->addStretch(1);
    browserTools_ = new QWidget(bar);
    auto* t = new QHBoxLayout(browserTools_);
    t->setContentsMargins(0, 0, 0, 0);
    sortPopup_ = new QToolButton(browserTools_);
    sortPopup_->setObjectName(QStringLiteral("sortPopupMenu"));
    sortPopup_->setPopupMode(QToolButton::InstantPopup);
    sortPopupMenu_ = new QMenu(sortPopup_);
    sortPopup_->setMenu(sortPopupMenu_);
    t->addWidget(sortPopup_);
    t->addSpacing(12);
    auto* small = new QLabel(QStringLiteral("\u25AB"), browserTools_);
    t->addWidget(small);
    zoomSlider_ = new QSlider(Qt::Horizontal, browserTools_);
    zoomSlider_->setObjectName(QStringLiteral("zoomSlider"));
    // The slider works in whole percent and the browser in fractions: position 35 becomes a zoom
    // of 0.35.
    zoomSlider_->setRange(0, 100);
    zoomSlider_->setFixedWidth(120);
    t->addWidget(zoomSlider_);
    auto* big = new QLabel(QStringLiteral("\u25A2"), browserTools_);
    t->addWidget(big);
    // valueChanged also comes from setValue in code, so the places that set the slider block its
    // signals meanwhile.
    connect(zoomSlider_, &QSlider::valueChanged, this, [this](int v) { zoomSliderAction(v / 100.0); });
    h->addWidget(browserTools_);
}

bool QBZTResultViews::showsBrowser() const
{
    return stack_->currentWidget() == ibSuperview_;
}

// A click has already checked its button when this runs. If the switch is refused, the page on
// show is set again, which checks the old button. While a switch is under way nothing is touched,
// as that switch will set the segment itself.
void QBZTResultViews::switchViewAction(int tag)
{
    if (!switch_.switchViewAction(tag) && !switch_.isSwitchingView())
        showResultByQuickLookView(showsBrowser()); // keep the segment in step
}

// Changes the page and brings everything that depends on it along: scroll position, browser path
// bar, checked segment and browser tools. It is also safe to repeat for the page already on show,
// which switchViewAction makes use of.
void QBZTResultViews::showResultByQuickLookView(bool browser)
{
    stack_->setCurrentWidget(browser ? static_cast<QWidget*>(ibSuperview_) : listSplit_);
    // A selection made since (none, after a switch) is brought into view.
    const QModelIndex current = listView_->selectionModel()->currentIndex();
    // Clearing a selection leaves the current index in place, so a valid index alone does not
    // prove that something is selected; the row is tested too.
    if (current.isValid() && listView_->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        if (browser)
            browser_->scrollTo(current.siblingAtColumn(browser_->modelColumn()));
        else
            listView_->scrollTo(current);
    }
    browserSelectionDidChange();
    if (QAbstractButton* b = switchViewSegment_->button(browser ? 2 : 1))
        b->setChecked(true);
    browserTools_->setVisible(browser);
}

void QBZTResultViews::intitializeiBrowserStuff()
{
    order_.clear();
    // The test is for a stored value, not for a value above zero, so a saved zoom of 0 is kept and
    // 0.3 is used only when nothing was saved.
    const double zoom = resultprefs::object(kZoom).isValid() ? resultprefs::object(kZoom).toDouble() : 0.3;
    browser_->setZoomValue(zoom);
    {
        QSignalBlocker block(zoomSlider_);
        // Adding 0.5 rounds to the nearest step: 0.29 * 100 comes out slightly below 29 in
        // floating point and would be cut to 28. The signal is blocked so that reading the
        // preference does not write it back.
        zoomSlider_->setValue(int(zoom * 100 + 0.5));
    }
    setSubtitleCellRect(QRectF(0, 0, browser_->cellSize().width() - 25, browser_->cellSize().height()));
    rebuildSortMenu();
}

// Packs what the sort menu depends on into bits: 1 for a duplicate search, 2 for priorities, 4 for
// labels, which need more than one location and the preference. A duplicate search in two
// locations with labels on and no priorities gives 1 + 4 = 5.
int QBZTResultViews::sortMenuKind() const
{
    QBZTFoundItemsController* c = list_->foundItemsController();
    const bool dup = c && c->isSameSearch();
    const bool prio = c && c->isPriority();
    const bool labels = c && c->searchedLocations().size() > 1
                        && resultprefs::boolValue(QStringLiteral("Show Ferrow Label"), true);
    return (dup ? 1 : 0) | (prio ? 2 : 0) | (labels ? 4 : 0);
}

void QBZTResultViews::rebuildSortMenu()
{
    // The keys offered follow the result on display: its kind of search,
    // its location priorities and its number of locations.
    menuKind_ = sortMenuKind();
    sortMenu_.setup(menuKind_ & 1, menuKind_ & 2, menuKind_ & 4);
    markMenu();
}

// With rows, the frame depends on whether the thumbnails are grouped, so the zoom and the group
// flag must be set on the browser before this is called.
QRectF QBZTResultViews::subtitleFrame() const
{
    const QSizeF cell = browser_->cellSize();
    if (list_->model()->rowCount() > 0)
        return CellFramesFor(cell, browser_->sortIsByGroup()).subtitle;
    return QRectF(0, 0, cell.width() - 25, cell.height());
}

// Fills the popup again from the sort menu's items, leaving out hidden ones, and puts the active
// key into the button's text.
void QBZTResultViews::markMenu()
{
    sortPopupMenu_->clear();
    QString current;
    for (const BrowserSortMenuItem& item : sortMenu_.items()) {
        if (item.isSeparator) {
            sortPopupMenu_->addSeparator();
            continue;
        }
        if (item.hidden)
            continue;
        QAction* a = sortPopupMenu_->addAction(item.title);
        a->setCheckable(true);
        a->setChecked(item.on);
        const int tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] { sortPopupAction(tag); });
        // Several items can be checked at once. Those with a tag of 100 or more do not name the
        // button; without a checked item below 100 it just reads "Sort".
        if (item.on && tag < 100)
            current = item.title;
    }
    sortPopup_->setText(current.isEmpty() ? tr("Sort") : tr("Sort: %1").arg(current));
}

void QBZTResultViews::sortPopupAction(int tag)
{
    // A false answer means there is nothing to sort. Otherwise order_, handed to the menu here, is
    // the order that the header and the list both take below.
    if (!sortMenu_.sortPopupAction(tag, order_))
        return;
    markMenu();
    // Both views show one model: the list's header takes the order too.
    listView_->setSortDescriptors(order_);
    list_->startToSort(order_);
}

// The new zoom changes the cell size, so the browser gets it first and the subtitle frame is
// computed last.
void QBZTResultViews::zoomSliderAction(double zoom)
{
    browser_->setZoomValue(zoom);
    {
        QSignalBlocker block(zoomSlider_);
        zoomSlider_->setValue(int(zoom * 100 + 0.5));
    }
    resultprefs::setObject(zoom, kZoom);
    resultprefs::save();
    setSubtitleCellRect(subtitleFrame());
}

// Runs after every model reset. The menu is rebuilt first if its kind no longer fits, because the
// default order and the subtitle title below are looked up in it.
void QBZTResultViews::updateSortDecriptorForiBrowser()
{
    QBZTFoundItemsController* c = list_->foundItemsController();
    if (!sortMenu_.isUpdated() || sortMenuKind() != menuKind_)
        rebuildSortMenu();
    order_ = c ? c->currentSortDescriptors() : QBZTSortDescriptors();
    if (order_.isEmpty()) {
        // A result without a sort order falls back to the menu item with tag 0 for a duplicate
        // search and tag 3 otherwise. If the menu has no such item, the order stays empty and the
        // subtitle is left alone.
        const BrowserSortMenuItem* def = sortMenu_.itemWithTag(c && c->isSameSearch() ? 0 : 3);
        if (def)
            order_ = {def->descriptor};
    }
    // Only the leading key decides on grouping. The flag is set before subtitleFrame is called
    // below, which reads it.
    browser_->setSortIsByGroup(!order_.isEmpty() && order_.first().key == QLatin1String("DuplicateGroup"));
    browser_->updateGroupInfo(); // the group table follows every new content
    if (!order_.isEmpty()) {
        if (const auto title = sortMenu_.selectMenuItemWithRepresentedObject(order_.first(), order_.first().ascending))
            setSubtitleInfo(*title, order_.first().key, subtitles_.get(), subtitleFrame());
    }
    markMenu();
    browser_->viewport()->update();
}

// One selected item with a path is shown in the browser's path bar and no selection empties it.
// With several items the bar keeps what it showed last.
void QBZTResultViews::browserSelectionDidChange()
{
    const FoundItemList items = browser_->selectedItems();
    if (items.size() == 1 && !items.front()->path().isEmpty())
        browserPathBar_->showPath(items.front()->path());
    else if (items.empty())
        browserPathBar_->showPath({});
}

// The bar is given a path only when it differs from the one on show, so notifications that do not
// change the path cause no needless update.
void QBZTResultViews::listSelectionDidChange()
{
    const QString p = list_->pathBarPath();
    if (p != listPath_->currPath())
        listPathBar_->showPath(p);
}

QString QBZTResultViews::shownPath() const
{
    return showsBrowser() ? browserPath_->currPath() : listPath_->currPath();
}

} // namespace ferrow
