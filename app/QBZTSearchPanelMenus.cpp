// The search window's toolbar, its share of the Search and Criteria Panes
// menus, the list-to-scan menu with its saved lists, and the validation of
// the menu items aimed at the window.
#include "AppBeep.h"
#include "MenuModel.h"
#include "QBZTController.h"
#include "QBZTCustomSave.h"
#include "QBZTScanListCntrl.h"
#include "QBZTSearchDrawer.h"
#include "QBZTSearchPanel.h"
#include "ResultWindowMenus.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace ferrow {

namespace {
// The saved lists and their exclusions are two dictionaries keyed by list name, so one name must
// find both halves. The last-used pair are plain lists without a name.
const QString kSavedLists = QStringLiteral("Saved list To Scan");
const QString kSavedExcluded = QStringLiteral("Saved Excluded Apps");
const QString kLastList = QStringLiteral("Last List to Scan Used");
const QString kLastExcluded = QStringLiteral("Last Excluded Apps Used");
const QString kListAction = QStringLiteral("manageListToScanAction:");
const QString kStrategyAction = QStringLiteral("showStrategyAction:");

// The three helpers differ only in the string table they read. A key looked up through the wrong
// one misses its translation, and manageListToScanAction() also compares a title with mainText().
QString windowText(const char* key) { return StringTable::localized(QString::fromUtf8(key), QStringLiteral("SearchWindow")); }
QString mainText(const char* key) { return StringTable::localized(QString::fromUtf8(key)); }
QString menuText(const char* key) { return StringTable::localized(QString::fromUtf8(key), QStringLiteral("MainMenu")); }

// Without preferences the answer is an invalid QVariant, which the callers' toMap() and toList()
// turn into an empty container, so they need no check of their own.
QVariant pref(const QString& key)
{
    QBZTPreferences* p = GetGlobalPrefs();
    return p ? p->objectForKey(key) : QVariant();
}

// The keys leave the map in case-sensitive order, and the stable sort keeps that order for names
// that differ only in case: "Work" stays before "work".
QStringList sortedNames(const QVariantMap& dict)
{
    QStringList names = dict.keys();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// The tag is one that no command here uses, so a search by tag cannot take a separator for a
// command.
MenuItemPtr separatorItem()
{
    auto item = std::make_shared<MenuItem>();
    item->separator = true;
    item->tag = INT_MIN;
    return item;
}

// True when any search window is key, not just this one. False when the key window has another
// kind of controller or none.
bool keyIsSearchWindow() { return qobject_cast<QBZTSearchPanel*>(KeyWindowController()) != nullptr; }

// Compares addresses, not contents: a copy of an item is not held by the menu of the original.
// Submenus are not searched, only the menu's own items.
bool menuHolds(const MenuModel* menu, const MenuItem& item)
{
    if (!menu)
        return false;
    for (const MenuItemPtr& i : menu->items())
        if (i.get() == &item)
            return true;
    return false;
}

// One chooser serves all search windows. It is made empty on first use and stays so until
// setCriteriaFileChooser() fills it.
QBZTSearchPanel::CriteriaFileChooser& criteriaFileChooser()
{
    static QBZTSearchPanel::CriteriaFileChooser chooser;
    return chooser;
}
} // namespace

// ---- Toolbar ----

void QBZTSearchPanel::inizializeToolbar()
{
    // toolbar_ must exist before this is called, as it is used without a check.
    toolbarIdentifier_ = QStringLiteral("QBZTToolbar");
    toolbar_->setProperty("identifier", toolbarIdentifier_);
    toolbar_->setProperty("allowsUserCustomization", false);
    toolbar_->setProperty("displayMode", QStringLiteral("iconAndLabel"));
}

void QBZTSearchPanel::toolbarSummaryAction()
{
    if (drawer_)
        drawer_->toolbarSummaryAction();
}

void QBZTSearchPanel::toolbarCriteriaAction() { Beep(); }

void QBZTSearchPanel::setCriteriaFileChooser(CriteriaFileChooser chooser) { criteriaFileChooser() = std::move(chooser); }

void QBZTSearchPanel::importCriteriaAction()
{
    if (criteriaFileChooser())
        criteriaFileChooser()(this);
    else
        Beep();
}

// ---- Search menu ----

void QBZTSearchPanel::setupSearchMenu(MenuModel& menu)
{
    // Read once for the whole menu: the enabled states and ticks set below are a snapshot and
    // change only when the menu is set up again.
    const bool key = keyIsSearchWindow();
    // The handlers hold a guarded pointer, so one that runs after this window is destroyed does
    // nothing.
    QPointer<QBZTSearchPanel> self(this);
    // The items after the list-to-scan item are the window's own.
    const int keep = std::max(menu.indexOfItemWithTag(2), menu.indexOfItemWithTag(1)) + 1;
    // Goes from the end so that the indexes still to be visited stay valid. With tags 1 and 2 at
    // indexes 0 and 1, keep is 2 and everything from index 2 on is removed.
    for (int i = menu.count() - 1; i >= keep; --i)
        menu.removeItemAtIndex(i);
    // Reuses the item with this tag or appends a new one, so the order of the calls below is the
    // order of new items in the menu. A reused item keeps its title and shortcut and gets only the
    // action anew.
    auto item = [&](int tag, const QString& title, const QString& action, const QString& shortcut = {}) {
        MenuItemPtr it = menu.itemWithTag(tag);
        if (!it)
            it = menu.addItem(title, tag, action, shortcut);
        it->action = action;
        // Drops a submenu left from an earlier set-up, perhaps another window's. The submenus of
        // items 2 and 6 must therefore be attached after this call.
        it->submenu.reset();
        return it;
    };
    MenuItemPtr add = item(1, menuText("Add Locations…"), QStringLiteral("locationsAction:"), QStringLiteral("L"));
    add->target = this;
    add->enabled = key;
    add->representedObject = QStringLiteral("addNewLocation");
    add->handler = [self](MenuItem&) { if (self) self->locationsAction(1); };

    MenuItemPtr lists = item(2, menuText("Lists to Scan"), QString());
    // The menu item shares ownership of the submenu with the window. buildListToScanMenus() has to
    // run first, or the reference is still null.
    lists->submenu = subManageListScanMenuRef_;
    lists->enabled = true;

    menu.addSeparator();
    for (int tag : {kBasicModeMenuTag, kAdvancedModeMenuTag}) {
        const bool basic = tag == kBasicModeMenuTag;
        MenuItemPtr mode = item(tag, windowText(basic ? "Basic_Mode" : "Advanced_Mode"),
                                QStringLiteral("toggleModeAction:"), basic ? QStringLiteral("1") : QStringLiteral("2"));
        mode->target = this;
        mode->enabled = key;
        // Ticks the item of the current mode. In advanced mode isBasicMode_ is false: tag 3
        // compares true with false and is unticked, tag 4 compares false with false and is ticked.
        mode->checked = basic == isBasicMode_;
        mode->handler = [self, tag](MenuItem&) { if (self) self->toggleModeAction(tag, true); };
    }
    menu.addSeparator();
    MenuItemPtr import = item(5, menuText("Import Criteria…"), QStringLiteral("importCriteria:"));
    import->target = this;
    import->enabled = key;
    import->handler = [self](MenuItem&) { if (self) self->importCriteriaAction(); };
    MenuItemPtr strategies = item(6, menuText("Strategies"), QString());
    strategies->submenu = subStrategyMenuRef_;
    strategies->enabled = true;
    menu.addSeparator();
    MenuItemPtr summary = item(7, menuText("Criteria Summary"), QStringLiteral("toolbarSummaryAction:"),
                               QStringLiteral("D"));
    summary->target = drawer_;
    summary->enabled = key;
    summary->handler = [self](MenuItem&) { if (self) self->toolbarSummaryAction(); };
    menu.addSeparator();
    // The Search button's command: on while the button is, hidden with it
    // under the strategy wizard.
    MenuItemPtr search = item(kSearchMenuTag, menuText("Search"), QStringLiteral("searchAction:"), QStringLiteral("\r"));
    search->target = this;
    search->enabled = key && searchEnabled_ && !isStrategyVisible_;
    // The handler asks again instead of relying on the enabled state above, because the button or
    // the wizard may have changed since the menu was set up.
    search->handler = [self](MenuItem&) {
        if (self && self->searchEnabled() && !self->isStrategyVisible())
            self->searchAction();
    };
}


// ---- The list-to-scan menu ----

void QBZTSearchPanel::buildListToScanMenus()
{
    // This menu is a child of the window and goes with it. The two submenus below are held by
    // shared pointers instead, because items of the Search menu hold them too.
    mListToScanMenu_ = new MenuModel(windowText("Lists_To_Scan"), this);
    mListToScanMenu_->setObjectName(QStringLiteral("listToScanMenu"));
    mListToScanMenu_->addItem(windowText("Lists_To_Scan"));
    QPointer<QBZTSearchPanel> self(this);
    mListToScanMenu_->needsUpdate = [self](MenuModel& m) { if (self) self->menuNeedsUpdate(m); };
    if (!manageListToScanMenuItemsWithMenu(*mListToScanMenu_))
        return;
    subManageListScanMenuRef_ = std::make_shared<MenuModel>(menuText("Lists to Scan"));
    subManageListScanMenu_ = subManageListScanMenuRef_.get();
    // Starts at 1 to leave out the title. The items are copied, so each menu has its own objects
    // with the same target and handler, and each is later rebuilt by its own needsUpdate.
    for (int i = 1; i < mListToScanMenu_->count(); ++i)
        subManageListScanMenu_->addItem(std::make_shared<MenuItem>(*mListToScanMenu_->itemAt(i)));
    subManageListScanMenu_->needsUpdate = [self](MenuModel& m) { if (self) self->menuNeedsUpdate(m); };

    subStrategyMenuRef_ = std::make_shared<MenuModel>(menuText("Strategies"));
    subStrategyMenu_ = subStrategyMenuRef_.get();
    subStrategyMenu_->needsUpdate = [self](MenuModel& m) { if (self) self->strategyMenuNeedsUpdate(m); };
}

// Appends Save (tag 1) and then Remove (tag 2). collectListToScanMenuItems() finds the two by
// their place at the end, so nothing but a separator may follow them.
MenuModel* QBZTSearchPanel::manageListToScanMenuItemsWithMenu(MenuModel& menu)
{
    QPointer<QBZTSearchPanel> self(this);
    for (int tag : {1, 2}) {
        MenuItemPtr item = menu.addItem(mainText(tag == 1 ? "Save_list_To_Scan" : "Remove_list_To_Scan"), tag, kListAction);
        item->target = this;
        item->handler = [self](MenuItem& i) { if (self) self->manageListToScanAction(i); };
    }
    return &menu;
}

void QBZTSearchPanel::menuNeedsUpdate(MenuModel& menu)
{
    // The menus are told apart by address; any other menu is left as it is.
    if (&menu == mListToScanMenu_) {
        collectListToScanMenuItems(menu);
    } else if (&menu == subManageListScanMenu_) {
        // The rebuild keeps item 0 as a title: a placeholder stands in for it.
        menu.insertItem(std::make_shared<MenuItem>(), 0);
        collectListToScanMenuItems(menu);
        menu.removeItemAtIndex(0);
    }
}

void QBZTSearchPanel::collectListToScanMenuItems(MenuModel& menu)
{
    const QVariantMap saved = pref(kSavedLists).toMap();
    const QStringList names = sortedNames(saved);
    const QVariantList last = pref(kLastList).toList();
    const bool key = keyIsSearchWindow();
    QPointer<QBZTSearchPanel> self(this);
    // 1. Keeps the title and the two commands.
    const int n = menu.count();
    // The last item tells which layout is being rebuilt: one that ends with the two commands, or
    // one with a separator after them.
    const MenuItemPtr lastItem = menu.itemAt(n - 1);
    if (lastItem && !lastItem->separator) {
        // Removes what lies between the title and the last two items. With 8 items, indexes 5 down
        // to 1 go and the title, Save and Remove stay; with 3 items the loop does not run.
        for (int i = n - 3; i >= 1; --i)
            menu.removeItemAtIndex(i);
        if (!names.isEmpty() || !last.isEmpty())
            menu.insertItem(separatorItem(), 1);
    } else {
        // A separator at the end makes three items to keep after the title, so the loop starts one
        // index lower.
        for (int i = n - 4; i >= 1; --i)
            menu.removeItemAtIndex(i);
    }
    // The title must be exactly the saved name, since manageListToScanAction() finds the list by
    // it after ruling out tags 1 and 2.
    auto listItem = [&](const QString& title, const QVariantList& list) {
        auto item = std::make_shared<MenuItem>();
        item->title = title;
        item->action = kListAction;
        item->target = this;
        item->toolTip = locationToolTip(list);
        item->enabled = key;
        item->handler = [self](MenuItem& i) { if (self) self->manageListToScanAction(i); };
        return item;
    };
    // 2. The saved lists, so that they read in ascending order.
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        menu.insertItem(listItem(names.at(i), saved.value(names.at(i)).toList()), 1);
    // 3. The last list used, apart from the saved ones.
    if (!last.isEmpty()) {
        // A title, a separator and two commands make 4 items, so more than 4 means saved lists are
        // present and need a line above them. With saved lists A and B the result is title, last
        // list, separator, A, B, separator, Save, Remove.
        if (menu.count() > 4)
            menu.insertItem(separatorItem(), 1);
        menu.insertItem(listItem(mainText("Last_ListToScan_Used"), last), 1);
    }
}

QString QBZTSearchPanel::locationToolTip(const QVariantList& list) { return LocationListText(list, false); }

bool QBZTSearchPanel::listToScanFor(QVariantMap& dict, bool showFeedback) const
{
    // An installed source replaces the locations list entirely: when it refuses, the list is not
    // asked. Without a source and without a list the answer is false.
    if (listToScanSource_)
        return listToScanSource_(dict, showFeedback);
    QBZTScanListCntrl* list = scanList();
    return list && list->listToScan(dict, showFeedback);
}

void QBZTSearchPanel::manageListToScanAction(const MenuItem& item)
{
    if (item.tag == 1) {
        QVariantMap dict;
        // Asked without feedback, so a list that refuses ends the command silently.
        if (!listToScanFor(dict, false))
            return;
        // The list and its exclusions go along with a preference key for each. Choosing the saved
        // list later looks both up under the same name.
        QBZTCustomSave::sharedControl()->askNameToSave(
            {{QStringLiteral("window"), QVariant::fromValue<QObject*>(window_.data())},
             {QStringLiteral("key"), kSavedLists},
             {QStringLiteral("ExcludedAppsKey"), kSavedExcluded},
             {QStringLiteral("stringToSave"), dict.value(QStringLiteral("listToScan")).toList()},
             {QStringLiteral("ExcludedApps"), dict.value(QStringLiteral("ExcludedApps")).toList()},
             {QStringLiteral("keepExcluded"), true}});
        return;
    }
    if (item.tag == 2) {
        QBZTRemoveSaved::sharedControl()->showRemovePanel(
            {{QStringLiteral("window"), QVariant::fromValue<QObject*>(window_.data())},
             {QStringLiteral("windowName"), QStringLiteral("list to scan")},
             {QStringLiteral("key"), kSavedLists}});
        return;
    }
    QBZTScanListCntrl* list = scanList();
    if (!list)
        return;
    if (item.title == mainText("Last_ListToScan_Used")) {
        list->setListToScan({{QStringLiteral("listToScan"), pref(kLastList).toList()}}, false);
        list->setExcludedApps(pref(kLastExcluded).toList());
    } else {
        // The preferences are read again at the moment of choice, so a name that was removed after
        // the menu was built is ignored.
        const QVariantMap saved = pref(kSavedLists).toMap();
        if (!saved.contains(item.title))
            return;
        list->setListToScan({{QStringLiteral("listToScan"), saved.value(item.title).toList()}}, false);
        // A list saved without its exclusions has none: none are applied.
        list->setExcludedApps(pref(kSavedExcluded).toMap().value(item.title).toList());
    }
    if (!isBasicMode_)
        mainCriteriaView_->updateCriteriaSummary();
}

// The tests run from the general to the particular and the first that applies decides, so their
// order matters.
bool QBZTSearchPanel::validateMenuItem(const MenuItem& item) const
{
    // 1, 2.
    if (!startUpTerminated_ || !keyIsSearchWindow())
        return false;
    // Both menus are asked because the submenu holds copies, which are different objects from the
    // pop-up's items.
    const bool inLists = menuHolds(mListToScanMenu_, item) || menuHolds(subManageListScanMenu_, item);
    // Items of these menus stay usable in the basic mode and under the strategy wizard; the next
    // test turns all others off there.
    const bool inSearch = menuHolds(SearchMenu(), item);
    // 3, 4.
    if ((isBasicMode_ || isStrategyVisible_) && !inLists && !inSearch)
        return false;
    // 5.
    if (inSearch)
        return true;
    // 6.
    if (inLists) {
        if (item.tag == 2)
            return !pref(kSavedLists).toMap().isEmpty();
        if (item.tag == 1) {
            // Collects the list into a dictionary that is thrown away, the same silent request the
            // Save command makes, so the item is on just when the command would go ahead.
            QVariantMap dict;
            return listToScanFor(dict, false);
        }
        return true;
    }
    // The Strategy menu.
    if (menuHolds(subStrategyMenu_, item)) {
        // Reached only in the advanced mode with the wizard hidden. Remove needs a saved strategy,
        // and resume needs a wizard that has already been made.
        if (item.tag == 2)
            return !pref(QStringLiteral("Saved Strategy")).toMap().isEmpty();
        if (item.tag == 3)
            return strategyCntrl_ != nullptr;
        return true;
    }
    // 7.
    if (item.representedObject.toString() == QLatin1String("addNewLocation"))
        return true;
    // The remaining items carry their pane's tag as represented object. A value that is no number
    // reads as 0, which is the tag of the common pane.
    const int paneTag = item.representedObject.toInt();
    // A pane without an entry in the array counts as not installed.
    auto installed = [this](int tag) {
        for (const QVariant& v : criteriaViewsArray_) {
            const QVariantMap entry = v.toMap();
            if (entry.value(QStringLiteral("View Tag")).toInt() == tag)
                return entry.value(QStringLiteral("Is Installed")).toBool();
        }
        return false;
    };
    if (item.tag == 1 || item.tag == 2)
        return !installed(paneTag);
    if (item.tag == 3) {
        const auto count = std::count_if(criteriaViewsArray_.cbegin(), criteriaViewsArray_.cend(), [](const QVariant& v) {
            return v.toMap().value(QStringLiteral("Is Installed")).toBool();
        });
        // Needs the pane to be shown together with at least one other: with a single installed
        // pane the count is 1 and the item is off.
        return installed(paneTag) && count >= 2;
    }
    return true;
}

// The Criteria Panes menu: one item per pane, ticked when the pane is shown.
void QBZTSearchPanel::setupCriteriaPanesMenus(MenuModel& menu)
{
    // Built anew each time in the order of criteriaViewsArray_, with ticks and enabled states as
    // they are now. An entry whose pane does not exist gets no item.
    menu.removeAllItems();
    for (const QVariant& v : criteriaViewsArray_) {
        const QVariantMap entry = v.toMap();
        QBZTCriteriaSuperview* pane = viewWithTag(entry.value(QStringLiteral("View Tag")).toInt());
        if (!pane)
            continue;
        MenuItemPtr item = menu.addItem(pane->name(), pane->paneTag());
        item->checked = entry.value(QStringLiteral("Is Installed")).toBool();
        item->enabled = !isBasicMode_;
        QPointer<QBZTSearchPanel> self(this);
        const int tag = pane->paneTag();
        // Keeps the tag rather than the pane pointer, so the pane is looked up again when the item
        // is chosen.
        item->handler = [self, tag](MenuItem&) {
            if (self)
                self->criteriaPanesMenuAction(tag);
        };
    }
}

void QBZTSearchPanel::criteriaPanesMenuAction(int tag)
{
    QBZTCriteriaSuperview* pane = viewWithTag(tag);
    if (isBasicMode_ || !pane) {
        Beep();
        return;
    }
    // One pass finds both the entry of the wanted pane and the highest position among installed
    // panes. Positions of panes not installed are ignored.
    qint64 lastPosition = 0;
    int index = -1;
    for (int i = 0; i < criteriaViewsArray_.size(); ++i) {
        const QVariantMap entry = criteriaViewsArray_.at(i).toMap();
        if (entry.value(QStringLiteral("View Tag")).toInt() == tag)
            index = i;
        if (entry.value(QStringLiteral("Is Installed")).toBool())
            lastPosition = qMax(lastPosition, entry.value(QStringLiteral("View Position")).toLongLong());
    }
    if (index < 0) {
        Beep();
        return;
    }
    QVariantMap entry = criteriaViewsArray_.at(index).toMap();
    if (!entry.value(QStringLiteral("Is Installed")).toBool()) {
        entry.insert(QStringLiteral("Is Installed"), true);
        // Puts the pane below all others: installed positions 1 and 3 give 4, and with none
        // installed it gets 1.
        entry.insert(QStringLiteral("View Position"), lastPosition + 1);
        // entry is a copy, so the change has to be written back. This comes before storing and
        // showing, which both need the updated array.
        criteriaViewsArray_[index] = entry;
        // Without preferences the pane is still shown, but the choice is not stored.
        if (QBZTPreferences* p = GetGlobalPrefs()) {
            p->setObject(criteriaViewsArray_, QStringLiteral("Criteria Views"));
            p->saveDefaults();
        }
        showViewWithTag(tag, true);
    }
    // Sent for a pane that was already shown as well; in that case nothing was changed or stored.
    emit criteriaPaneShown(tag);
}

} // namespace ferrow
