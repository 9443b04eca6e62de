/*
 * Connects the application's shared menus to the result window in front. One helper object hangs
 * under each result panel as a direct child, and a command finds it through the key window's
 * controller. The update and setup methods ask the panel's list, drawer and basket column what is
 * possible and write enabled state, target and title into the menu items. When an item is chosen,
 * its handler looks up the key window's helper and calls perform, which tests the conditions again
 * before it passes the command on, and beeps when nothing can take it.
 */
#include "QBZTResultWindowMenus.h"

#include "platform/StringTable.h"

#include "AppBeep.h"
#include "MenuModel.h"
#include "actions/QBZTResultListActions.h"
#include "baskets/QBZTBasketCntrl.h"
#include "foundation/GlobalState.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTPathList.h"
#include "results/QBZTResultDrawer.h"
#include "results/QBZTResultList.h"
#include "results/QBZTResultPanel.h"

#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QSet>

namespace ferrow {

namespace {
// The tags of the items, as the application's menus carry them.
constexpr int kSaveResult = -2, kOpenItems = -3, kQuickLook = -6;
constexpr int kPreviewInDrawer = 1;
constexpr int kSelectAllDuplicates = 2, kFlagItems = 10, kFindEmptyFolders = 12;
// The result list's own commands (burn, move, trash, export, remove from the
// list) keep the list's tags; the drawer's information follows them.
constexpr int kBurn = 5, kRemoveFromList = 9, kShowInfo = 11;
// Tags are unique only within one menu: 5 is kBurn in the Result menu and kNewBasket in the Basket
// menu. That is why perform takes the menu along with the tag.
constexpr int kNewBasket = 5, kNewSmartBasket = 6;
// The Basket menu's lists: make active, remove, modify, delete.
constexpr int kBasketListTags[] = {1, 2, 3, 4};
// The basket column's own commands for them.
constexpr int kColumnNewSmartBasket = -2, kColumnNewManualBasket = -3;
// The context menu's entries the File menu shares.
constexpr int kContextOpen = 3;

// Keeps the enabled state and the target in step: a disabled item also loses its target. A menu
// without an item of that tag is left as it is, so callers may pass tags that a given menu lacks.
void setItem(MenuModel& menu, int tag, bool enabled, QObject* target)
{
    if (MenuItemPtr item = menu.itemWithTag(tag)) {
        item->enabled = enabled;
        item->target = enabled ? target : nullptr;
    }
}
} // namespace

// The panel becomes the QObject parent, so it deletes this helper along with itself. The parent
// link is also what lets of() find the helper among the panel's children.
QBZTResultWindowMenus::QBZTResultWindowMenus(QBZTResultPanel* panel, Host host)
    : QObject(panel)
    , panel_(panel)
    , host_(std::move(host))
{
    setObjectName(QStringLiteral("resultWindowMenuSide"));
    connect(panel, &QBZTResultPanel::windowClosing, this, &QBZTResultWindowMenus::windowClosing);
}

// Keeps one helper per panel. A second call for the same panel replaces the host callbacks of the
// existing helper and returns that one, so its signal connection is not made twice. A null panel
// gives null.
QBZTResultWindowMenus* QBZTResultWindowMenus::attach(QBZTResultPanel* panel, Host host)
{
    if (!panel)
        return nullptr;
    if (QBZTResultWindowMenus* existing = of(panel)) {
        existing->setHost(std::move(host));
        return existing;
    }
    return new QBZTResultWindowMenus(panel, std::move(host));
}

// Resolves a controller in three steps: the helper itself, then the panel named in the
// "ferrowResultPanel" property, then the controller's own children. The search covers direct
// children only, so a helper deeper in the object tree, under some other panel, is not mistaken
// for this controller's.
QBZTResultWindowMenus* QBZTResultWindowMenus::of(QObject* controller)
{
    if (!controller)
        return nullptr;
    if (auto* self = qobject_cast<QBZTResultWindowMenus*>(controller))
        return self;
    if (auto* panel = qvariant_cast<QObject*>(controller->property("ferrowResultPanel")))
        controller = panel;
    return controller->findChild<QBZTResultWindowMenus*>(QString(), Qt::FindDirectChildrenOnly);
}

// Lets a controller that is not the panel stand for it: of() follows this property to the panel.
// Passing a null panel undoes the link, since of() then searches the controller's own children
// again.
void QBZTResultWindowMenus::setServedBy(QObject* keyController, QBZTResultPanel* panel)
{
    if (keyController)
        keyController->setProperty("ferrowResultPanel", QVariant::fromValue<QObject*>(panel));
}

QBZTResultWindowMenus* QBZTResultWindowMenus::keyWindow() { return of(KeyWindowController()); }

// Compares through of(), so the key window is also cleared when its controller only points to this
// panel by property. When another window is the key one, closing this one leaves it alone.
void QBZTResultWindowMenus::windowClosing()
{
    // A window that closes serves the menus no more.
    if (of(KeyWindowController()) == this)
        SetKeyWindowController(nullptr);
}

QBZTResultPanel* QBZTResultWindowMenus::panel() const { return panel_; }

QBZTResultList* QBZTResultWindowMenus::resultList() const { return panel_ ? panel_->resultList() : nullptr; }

QBZTBasketCntrl* QBZTResultWindowMenus::basketColumn() const
{
    // The cast gives null when the panel's basket controller is of another type, and callers treat
    // that like a missing column.
    return panel_ ? dynamic_cast<QBZTBasketCntrl*>(panel_->basketCntrl()) : nullptr;
}

// A host that gives no focus callback counts as having the focus in the list, so the commands then
// act on the list's selection.
bool QBZTResultWindowMenus::focusInList() const { return host_.focusInList ? host_.focusInList() : true; }

QBZTPathList* QBZTResultWindowMenus::focusedPathBar() const
{
    return host_.focusedPathBar ? host_.focusedPathBar() : nullptr;
}

QString QBZTResultWindowMenus::resultWindowTitle() const { return panel_ ? panel_->windowTitle() : QString(); }

// Needs both the callback and a drawer returned by it, since a host may supply the callback and
// still have no drawer.
bool QBZTResultWindowMenus::hasDrawer() const { return host_.drawer && host_.drawer(); }

// ---- Filling the menus ------------------------------------------------------------------------------

QBZTResultList::BasketQuicklyState QBZTResultWindowMenus::basketQuicklyState() const
{
    QBZTResultList* list = resultList();
    if (!list)
        return {};
    using Focus = QBZTResultList::MenuFocus;
    // The path bar is asked for only when the list lacks the focus, so the list wins if both could
    // apply. With neither, the focus is Elsewhere and the bar passed on is null.
    QBZTPathList* bar = focusInList() ? nullptr : focusedPathBar();
    const Focus focus = focusInList() ? Focus::List : bar ? Focus::PathBar : Focus::Elsewhere;
    return list->updateBasketQuicklyItems(focus, bar);
}

void QBZTResultWindowMenus::updateBasketQuicklyItems(MenuModel& menu)
{
    if (!resultList())
        return;
    const QBZTResultList::BasketQuicklyState st = basketQuicklyState();
    // The menu is recognised by its address, not by its contents. Folder items carry tags 1 to 3
    // and parent items 4 to 6; any other menu passes through unchanged.
    if (&menu == BasketWithFolderMenu()) {
        for (int tag : {1, 2, 3})
            setItem(menu, tag, st.folderEnabled, panel_);
    } else if (&menu == BasketWithParentMenu()) {
        for (int tag : {4, 5, 6})
            setItem(menu, tag, st.parentEnabled, panel_);
    }
}

void QBZTResultWindowMenus::resultListUpdateFileMenuItems(MenuModel& menu)
{
    QBZTResultList* list = resultList();
    if (!list)
        return;
    const QBZTResultList::FileMenuState st = list->updateFileMenuItems(focusInList());
    setItem(menu, kOpenItems, st.openEnabled, panel_);
    setItem(menu, kSaveResult, st.saveEnabled, panel_);
    if (MenuItemPtr item = menu.itemWithTag(kQuickLook)) {
        // Quick Look needs the list's consent and a drawer, because perform hands the command to
        // the drawer. The title is updated even when the item is disabled, and an empty title
        // keeps the old one.
        item->enabled = st.quickLookShown && st.quickLookEnabled && hasDrawer();
        item->target = item->enabled ? panel_.data() : nullptr;
        if (!st.quickLookTitle.isEmpty())
            item->title = st.quickLookTitle;
    }
}

void QBZTResultWindowMenus::basketsUpdateFileMenuItems(MenuModel& menu)
{
    // The column's new-basket commands, where the File menu carries them.
    QBZTBasketCntrl* column = basketColumn();
    if (!column)
        return;
    for (int tag : {kColumnNewSmartBasket, kColumnNewManualBasket}) {
        MenuItemPtr item = menu.itemWithTag(tag);
        // The action must be checked because the column's tags -2 and -3 are also those of
        // kSaveResult and kOpenItems. Without this test, a File menu's save and open items would
        // be switched on and off by the basket column's state.
        if (!item || item->action != QLatin1String("basketAction:"))
            continue;
        item->enabled = column->validateMenuItem();
        item->target = item->enabled ? panel_.data() : nullptr;
    }
}

void QBZTResultWindowMenus::setupResultMenu(MenuModel& menu)
{
    QBZTResultList* list = resultList();
    if (!list)
        return;
    list->setupResultMenu();
    const bool any = list->selectionCount() > 0;
    // Finding empty folders is offered only once the list's job has ended and no sizes are being
    // gathered.
    const bool idle = list->jobDidTerminate() && !list->isGatheringSize();
    setItem(menu, kSelectAllDuplicates, list->model() && list->model()->rowCount() > 0, panel_);
    setItem(menu, kFlagItems, list->validateMenuItem(QBZTResultList::MenuKind::Result, 10), panel_);
    setItem(menu, kFindEmptyFolders, any && idle, panel_);
    // Runs over tags 5 to 9, so the tags between kBurn and kRemoveFromList must stay contiguous
    // list commands. The list decides on each of them, and all are off while it has no actions
    // object.
    for (int tag = kBurn; tag <= kRemoveFromList; ++tag)
        setItem(menu, tag, list->actions() && list->validateMenuItem(QBZTResultList::MenuKind::Result, tag), panel_);
    setItem(menu, kShowInfo, hasDrawer(), panel_);
    // The item names what it does: the drawer open, it hides it.
    if (MenuItemPtr info = menu.itemWithTag(kShowInfo)) {
        QBZTResultDrawer* drawer = host_.drawer ? host_.drawer() : nullptr;
        const bool open = drawer && drawer->isOpen();
        info->title = StringTable::localized(open ? QStringLiteral("Hide Info") : QStringLiteral("Show Info"),
                                             QStringLiteral("MainMenu"));
    }
}

void QBZTResultWindowMenus::setupViewMenu(MenuModel& menu)
{
    // "Preview in the Drawer" is ticked while the drawers preview the items.
    if (MenuItemPtr preview = menu.itemWithTag(kPreviewInDrawer)) {
        QBZTResultDrawer* drawer = host_.drawer ? host_.drawer() : nullptr;
        preview->checked = drawer && drawer->isShowPreview();
    }
}

// The caller must make sure that a drawer exists, as perform does with hasDrawer(), because the
// callback and its result are used here untested.
void QBZTResultWindowMenus::togglePreviewInDrawer()
{
    // The same as the drawer's Preview box (every drawer follows); turned on,
    // the drawer opens so that the preview is seen.
    QBZTResultDrawer* drawer = host_.drawer();
    const bool on = !drawer->isShowPreview();
    drawer->checksAction(0, on);
    // The info action is the one behind Show Info and Hide Info, so it is called only on a closed
    // drawer; on an open one it would hide the preview just turned on.
    if (on && !drawer->isOpen())
        drawer->toolBarInfoAction();
}

void QBZTResultWindowMenus::setupLabelMenu(MenuModel& menu)
{
    QBZTResultList* list = resultList();
    if (!list)
        return;
    for (int tag : {1, 2})
        setItem(menu, tag, list->validateMenuItem(QBZTResultList::MenuKind::Label, tag), panel_);
}

void QBZTResultWindowMenus::setupBasketMenus(MenuModel& menu)
{
    QBZTBasketCntrl* column = basketColumn();
    const bool enabled = column && column->validateMenuItem();
    for (int tag : {kNewBasket, kNewSmartBasket})
        setItem(menu, tag, enabled, panel_);
    // The saved baskets to make active, remove, modify and delete, as the
    // column's own basket menu lists them, without its title item.
    if (!column) {
        // Submenus left from another window hold entries for that window's column, so they are
        // removed when this window has no column to fill them.
        DetachBasketLists(menu);
        return;
    }
    BasketMenuEntry title;
    title.tag = -1000;
    const QList<BasketMenuList> lists = column->setupBasketMenus({{title}, {title}, {title}, {title}});
    // The menu can outlive the column, so the entry handlers hold a guarded pointer. It turns null
    // when the column is destroyed, and the entry then beeps.
    QPointer<QBZTBasketCntrl> target(column);
    // List 0 goes to the item with tag 1 and list 3 to the one with tag 4. The second bound covers
    // a column that returns fewer than four lists.
    for (int i = 0; i < 4 && i < lists.size(); ++i) {
        MenuItemPtr item = menu.itemWithTag(kBasketListTags[i]);
        if (!item)
            continue;
        // A new submenu is built on each call and replaces the old one at the end, so entries for
        // baskets that no longer exist do not pile up.
        auto sub = std::make_shared<MenuModel>(item->title);
        for (const BasketMenuEntry& e : lists.at(i)) {
            if (e.separator) {
                sub->addSeparator();
                continue;
            }
            MenuItemPtr entry = sub->addItem(e.title, e.tag, e.action);
            entry->toolTip = e.toolTip;
            entry->representedObject = e.representedObject;
            entry->enabled = e.enabled && !e.action.isEmpty();
            entry->target = panel_;
            // An entry that cannot act (the placeholder) beeps if reached.
            const bool acts = entry->enabled;
            // The entry is captured by value because the lists it comes from are gone when this
            // method returns, long before the user chooses anything.
            entry->handler = [target, e, acts](MenuItem&) {
                if (acts && target)
                    target->basketMenuEntryAction(e);
                else
                    Beep();
            };
        }
        item->target = panel_;
        item->submenu = std::move(sub);
    }
}

// Once its submenu is gone, such an item falls back to the handler set by installMenuActions,
// which ends in a beep for these tags.
void QBZTResultWindowMenus::DetachBasketLists(MenuModel& menu)
{
    for (int tag : kBasketListTags)
        if (MenuItemPtr item = menu.itemWithTag(tag)) {
            item->submenu.reset();
            item->target = nullptr;
        }
}

// ---- Carrying the commands out ------------------------------------------------------------------------

bool QBZTResultWindowMenus::perform(Menu menu, int tag)
{
    // The list is required for every menu, so without one even the drawer and basket commands
    // beep.
    QBZTResultList* list = resultList();
    if (!list) {
        Beep();
        return false;
    }
    const qsizetype s = list->selectionCount();
    switch (menu) {
    case Menu::File:
        if (tag == kOpenItems && s > 0) {
            list->contextualMenuAction(kContextOpen);
            return true;
        }
        if (tag == kSaveResult && list->updateFileMenuItems(focusInList()).saveEnabled && list->actions()) {
            list->actions()->saveResultMenuAction();
            return true;
        }
        if (tag == kQuickLook) {
            if (QBZTResultDrawer* drawer = host_.drawer ? host_.drawer() : nullptr) {
                drawer->quickLookAction();
                return true;
            }
        }
        break;
    case Menu::FolderBasket:
    case Menu::ParentBasket: {
        // Through the path bar when its table has the focus; otherwise the
        // list's one selected item.
        const QBZTResultList::BasketQuicklyState st = basketQuicklyState();
        const bool parent = menu == Menu::ParentBasket;
        // The tag must fit the menu as well as the state: with ParentBasket, tag 5 passes when the
        // parent is enabled, while tag 2 falls through to the beep.
        if ((parent ? st.parentEnabled : st.folderEnabled) && (parent ? tag >= 4 && tag <= 6 : tag >= 1 && tag <= 3)) {
            QBZTPathList* bar = focusedPathBar();
            // Both the list's decision and a bar that is present now are needed; if the bar has
            // lost the focus meanwhile, the list takes the command.
            if (st.target == QBZTResultList::BasketQuicklyState::Target::PathBar && bar)
                bar->basketQuicklyAction(tag);
            else
                list->basketQuicklyAction(tag);
            return true;
        }
        break;
    }
    case Menu::View:
        if (tag == kPreviewInDrawer && hasDrawer()) {
            togglePreviewInDrawer();
            return true;
        }
        break;
    case Menu::Result:
        if (tag == kSelectAllDuplicates) {
            selectAllDuplicates();
            return true;
        }
        if (tag == kFlagItems && s > 0 && list->actions()) {
            // Each selected item's flag is turned over.
            list->resultMenuAction(kFlagItems);
            return true;
        }
        if (tag == kFindEmptyFolders && s > 0) {
            findEmptyFolders();
            return true;
        }
        if (tag >= kBurn && tag <= kRemoveFromList && list->actions()
            && list->validateMenuItem(QBZTResultList::MenuKind::Result, tag)) {
            list->resultMenuAction(tag);
            return true;
        }
        if (tag == kShowInfo) {
            if (QBZTResultDrawer* drawer = host_.drawer ? host_.drawer() : nullptr) {
                drawer->toolBarInfoAction();
                return true;
            }
        }
        break;
    case Menu::Label:
        if (list->validateMenuItem(QBZTResultList::MenuKind::Label, tag)) {
            list->labelMenuAction(tag);
            return true;
        }
        break;
    case Menu::Basket:
        // The menu's tags are translated into the column's own: 5 becomes -3 and 6 becomes -2. The
        // column's answer is returned as it is, so a refusal there does not beep here.
        if (QBZTBasketCntrl* column = basketColumn(); column && column->validateMenuItem()
                                                       && (tag == kNewBasket || tag == kNewSmartBasket))
            return column->basketAction(tag == kNewBasket ? kColumnNewManualBasket : kColumnNewSmartBasket);
        break;
    }
    Beep();
    return false;
}

void QBZTResultWindowMenus::selectAllDuplicates()
{
    QBZTResultList* list = resultList();
    QBZTResultListView* view = list ? list->view() : nullptr;
    if (!view || !list->model()) {
        Beep();
        return;
    }
    // Every listed item whose duplicate group still has another member.
    QList<qsizetype> rows;
    // A group of three gives all three of its listed rows, not two with one spared, so an action
    // on this selection would reach every listed copy.
    const int count = list->model()->rowCount();
    for (int row = 0; row < count; ++row)
        if (const FoundItemPtr item = list->itemAtRow(row); item && item->itemsInGroup() > 1)
            rows.append(row);
    if (rows.isEmpty()) {
        Beep();
        return;
    }
    // Done only after the empty case has returned, so a list without duplicates keeps its present
    // selection.
    view->deselectAll();
    view->selectRows(rows);
}

void QBZTResultWindowMenus::findEmptyFolders()
{
    QBZTResultList* list = resultList();
    // The search is started by the concrete actions class; with no list, or with actions of
    // another type, the command beeps.
    auto* actions = list ? dynamic_cast<QBZTResultListActions*>(list->actions()) : nullptr;
    if (!actions) {
        Beep();
        return;
    }
    // The folders that hold the selected items, each once.
    QStringList folders;
    // The set answers whether a folder was seen, while the list keeps the order of first
    // appearance. Selecting /a/b/x and /a/b/y gives /a/b once.
    QSet<QString> seen;
    for (const FoundItemPtr& item : list->selectedItems()) {
        const QString path = item ? item->path() : QString();
        if (path.isEmpty())
            continue;
        const QString folder = QFileInfo(path).path();
        // A folder that no longer exists on disk is left out, and if none remains the command
        // beeps instead of starting an empty search.
        if (!seen.contains(folder) && QFileInfo(folder).isDir()) {
            seen.insert(folder);
            folders << folder;
        }
    }
    if (folders.isEmpty()) {
        Beep();
        return;
    }
    QVariantList paths;
    for (const QString& f : folders)
        paths << f;
    actions->startFindEmptyFolders({{QStringLiteral("emptiesPath"), paths}, {QStringLiteral("neastedEmptied"), true}});
}

// ---- The menus' actions ------------------------------------------------------------------------------------

void QBZTResultWindowMenus::installMenuActions(MenuModel* file, MenuModel* folderBasket, MenuModel* parentBasket,
                                               MenuModel* view, MenuModel* result, MenuModel* label,
                                               MenuModel* basket)
{
    // Only items with neither a handler nor a submenu get one, so calling this again replaces
    // nothing. The handler stores just the menu and tag and looks up the key window when chosen,
    // so one installation serves whichever result window is in front. A null menu is skipped.
    auto install = [](MenuModel* menu, Menu which, std::initializer_list<int> tags) {
        if (!menu)
            return;
        for (int tag : tags)
            if (MenuItemPtr item = menu->itemWithTag(tag); item && !item->handler && !item->submenu)
                item->handler = [which, tag](MenuItem&) {
                    if (QBZTResultWindowMenus* key = keyWindow())
                        key->perform(which, tag);
                    else
                        Beep();
                };
    };
    install(file, Menu::File, {kSaveResult, kOpenItems, kQuickLook});
    install(folderBasket, Menu::FolderBasket, {1, 2, 3});
    install(parentBasket, Menu::ParentBasket, {4, 5, 6});
    install(view, Menu::View, {kPreviewInDrawer});
    // The literals 6, 7 and 8 complete the run from kBurn to kRemoveFromList that setupResultMenu
    // enables and perform accepts; a tag added to that run must be listed here too, or its item
    // gets no handler.
    install(result, Menu::Result, {kSelectAllDuplicates, kFlagItems, kFindEmptyFolders, kBurn, 6, 7, 8,
                                   kRemoveFromList, kShowInfo});
    install(label, Menu::Label, {1, 2});
    // The four lists beep while they hold no submenu (no result window in
    // front); with one, the submenu's entries act.
    install(basket, Menu::Basket, {kNewBasket, kNewSmartBasket, 1, 2, 3, 4});
}

} // namespace ferrow
