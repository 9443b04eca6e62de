// The application's menus: built as the main menu holds them, customised at
// launch, filled when they open, validated, and their actions.
#include "QBFerrowApp.h"

#include "AppBeep.h"
#include "QBZTController.h"
#include "QBZTSearchDrawer.h"
#include "QBZTResultWindowMenus.h"
#include "QBZTSearchPanel.h"
#include "ResultWindowMenus.h"
#include "foundation/GlobalState.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"
#include "results/QBZTResultList.h"

#include <QCoreApplication>
#include <QFile>

namespace ferrow {

namespace {
// Looks the key up in the "MainMenu" table. The keys are read as UTF-8 because some contain an
// ellipsis character.
QString menuText(const char* key) { return StringTable::localized(QString::fromUtf8(key), QStringLiteral("MainMenu")); }
std::shared_ptr<MenuModel> newMenu(const char* key) { return std::make_shared<MenuModel>(menuText(key)); }

QBZTController* documentMenus()
{
    // Made at the first call and kept for the rest of the run, so rebuilding the menus uses the
    // same controller.
    static QBZTController* c = [] {
        auto* menus = new QBZTController;
        // It serves the menus only: the first window after a crash window
        // closes is opened by the document, never by this controller too.
        NotificationCenter::distributed().removeObservers(menus, QStringLiteral("crashWindowDidClose"));
        return menus;
    }();
    return c;
}

// Tries the folders in order, relative to the program's directory, and answers the first file that
// exists, or an empty string. For "User Manual" and "pdf" that is resources/User Manual.pdf, then
// ../share/ferrow/User Manual.pdf.
QString resourcePath(const QString& name, const QString& type,
                     const QStringList& folders = {QStringLiteral("/resources/"), QStringLiteral("/../share/ferrow/")})
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& folder : folders) {
        const QString p = dir + folder + name + QLatin1Char('.') + type;
        if (QFile::exists(p))
            return p;
    }
    return {};
}
} // namespace

void QBFerrowApp::buildMenus()
{
    menus_.ferrowMenu = newMenu("Ferrow");
    MenuModel& app = *menus_.ferrowMenu;
    // The handlers here look their hook up when the item is chosen, not when the menu is built, so
    // the hooks may be installed later. An empty hook makes the choice do nothing.
    app.addItem(menuText("About Ferrow"), 100, QStringLiteral("orderFrontStandardAboutPanel:"))->handler =
        [this](MenuItem&) { if (hooks_.showAbout) hooks_.showAbout(); };
    app.addSeparator();
    app.addItem(menuText("Preferences…"), 101, QStringLiteral("showPrefPanelAction:"), QStringLiteral(","))->handler =
        [this](MenuItem&) { if (hooks_.showPreferences) hooks_.showPreferences(); };
    app.addSeparator();
    // The tag selects both the title, "Web_1" for tag 1, and the behaviour in webMenuAction(): 4
    // starts an update check, while 1 and 3 open the address that setupWebMenu() stores in the
    // item.
    for (int tag : {1, 3, 4})
        app.addItem(menuText(QStringLiteral("Web_%1").arg(tag).toLatin1().constData()), tag,
                    QStringLiteral("webMenuAction:"))
            ->handler = [this](MenuItem& item) { webMenuAction(item); };
    app.addSeparator();
    app.addItem(menuText("Quit Ferrow"), 102, QStringLiteral("terminate:"), QStringLiteral("q"))->handler =
        [this](MenuItem&) { if (hooks_.quit) hooks_.quit(); };

    buildFileMenu();
    buildEditMenu();
    buildViewMenus();
    buildDocumentMenus();
    buildWindowAndHelpMenus();
}

// Other methods find these items by tag: fileMenuNeedsUpdate() disables several of the negative
// ones, customizeMenus() removes some, and insertQuickLookItem() places its item after -5. A
// changed tag has to be changed there too.
void QBFerrowApp::buildFileMenu()
{
    menus_.fileMenu = newMenu("File");
    MenuModel& f = *menus_.fileMenu;
    f.addItem(menuText("New Search Window"), 200, QStringLiteral("newDocument:"), QStringLiteral("n"))->handler =
        [this](MenuItem&) { if (hooks_.newDocument) hooks_.newDocument(); };
    f.addItem(menuText("Open…"), 201, QStringLiteral("openDocument:"), QStringLiteral("o"))->handler =
        [this](MenuItem&) { if (hooks_.openDocument) hooks_.openDocument(); };
    f.addItem(menuText("Open Saved Result…"), -1, QStringLiteral("openSavedResult:"))->handler =
        [this](MenuItem&) { if (hooks_.openSavedResult) hooks_.openSavedResult(); };
    f.addItem(menuText("Save Result…"), -2, QStringLiteral("saveResult:"), QStringLiteral("s"))->handler =
        [this](MenuItem&) { if (hooks_.saveResult) hooks_.saveResult(); };
    f.addSeparator();
    // No handler is set for the items that act on the selection; finishLaunching() hands this menu
    // to installMenuActions() for them.
    f.addItem(menuText("Open Selected Items"), -3, QStringLiteral("openItems:"));
    f.addItem(menuText("Reveal in File Manager"), -4, QStringLiteral("revealItems:"), QStringLiteral("r"));
    f.addItem(menuText("Open in Default Application"), -5, QStringLiteral("openItems:"));
    // The two burn items must stay next to each other, because customizeMenus() finds the first by
    // tag and removes two items at its index.
    f.addItem(menuText("Burn…"), -7, QStringLiteral("burnItems:"));
    f.addItem(menuText("Burn Options…"), -70, QStringLiteral("burnOptions:"));
    f.addItem(menuText("Export List…"), -8, QStringLiteral("exportList:"))->handler =
        [this](MenuItem&) { if (hooks_.exportList) hooks_.exportList(); };
    f.addSeparator();
    menus_.basketWithFolderMenu = newMenu("Basket from Folder");
    menus_.basketWithParentMenu = newMenu("Basket from Parent Folder");
    // The folder's basket takes the options 1 to 3 as tags 1 to 3, the
    // parent folder's as tags 4 to 6.
    for (int option = 1; option <= 3; ++option) {
        // Option 2, for example, takes its title from "Basket_Option_2" and gets tag 2 in the
        // folder menu and tag 5 in the parent menu. The distinct ranges let one action and one
        // update method serve both.
        const QByteArray key = QStringLiteral("Basket_Option_%1").arg(option).toLatin1();
        menus_.basketWithFolderMenu->addItem(menuText(key.constData()), option, QStringLiteral("basketQuicklyAction:"));
        menus_.basketWithParentMenu->addItem(menuText(key.constData()), option + 3, QStringLiteral("basketQuicklyAction:"));
    }
    // The item and menus_ share the same submenu object, so an update through either is seen in
    // both.
    f.addItem(menuText("Basket from Folder"), 210)->submenu = menus_.basketWithFolderMenu;
    f.addItem(menuText("Basket from Parent Folder"), 211)->submenu = menus_.basketWithParentMenu;
    f.addSeparator();
    f.addItem(menuText("Close Window"), 202, QStringLiteral("performClose:"), QStringLiteral("w"))->handler =
        [this](MenuItem&) { if (hooks_.closeKeyWindow) hooks_.closeKeyWindow(); };
    f.addItem(menuText("Page Setup…"), 203, QStringLiteral("runPageLayout:"), QStringLiteral("P"))->handler =
        [this](MenuItem&) { if (hooks_.runPageLayout) hooks_.runPageLayout(); };
}

void QBFerrowApp::buildEditMenu()
{
    menus_.editMenu = newMenu("Edit");
    MenuModel& e = *menus_.editMenu;
    // The action name is asked for again at the moment of choosing, since what can be undone may
    // have changed after the menu was last updated.
    e.addItem(menuText("Undo"), 400, QStringLiteral("undo:"), QStringLiteral("z"))->handler = [this](MenuItem&) {
        if (hooks_.undoActionName && !hooks_.undoActionName().isEmpty() && hooks_.undo)
            hooks_.undo();
    };
    e.addSeparator();
    const struct {
        const char* title;
        int tag;
        const char* action;
        const char* key;
    } textItems[] = {{"Cut", 401, "cut:", ""}, // Ctrl+X flags the selected items; a field cuts with it itself
                     {"Copy", 402, "copy:", "c"},
                     {"Paste", 403, "paste:", "v"},
                     {"Select All", 404, "selectAll:", "a"}};
    for (const auto& t : textItems) {
        // Each handler captures its own copy of the action, which must outlive this loop.
        const QString action = QString::fromLatin1(t.action);
        e.addItem(menuText(t.title), t.tag, action, QString::fromLatin1(t.key))->handler = [this, action](MenuItem&) {
            // The field with the focus may have changed since the item was enabled, so it is asked
            // again before the command is carried out.
            if (hooks_.performTextCommand && hooks_.textCommandEnabled && hooks_.textCommandEnabled(action))
                hooks_.performTextCommand(action);
        };
        if (t.tag == 403)
            e.addSeparator();
    }
    e.needsUpdate = [this](MenuModel& menu) { editMenuNeedsUpdate(menu); };
}

void QBFerrowApp::editMenuNeedsUpdate(MenuModel& menu)
{
    // Undo carries the name of the action it undoes and is on only while an
    // undo is registered for the key window; the text items follow the field
    // that has the focus.
    const QString name = hooks_.undoActionName ? hooks_.undoActionName() : QString();
    if (MenuItemPtr undo = menu.itemWithTag(400)) {
        // With an action name the title is made from "Undo %@" and the name. Without one it goes
        // back to plain "Undo", or the previous name would remain.
        undo->title = name.isEmpty() ? menuText("Undo")
                                     : QBZTErrorDelegate::replaceContentOfString(menuText("Undo %@"), {name});
        undo->enabled = !name.isEmpty();
    }
    // Without the hook the four text items are turned off. Each asks with its own action, so a
    // field may accept "copy:" and refuse "paste:".
    for (const MenuItemPtr& item : menu.items())
        if (item->tag >= 401 && item->tag <= 404)
            item->enabled = hooks_.textCommandEnabled && hooks_.textCommandEnabled(item->action);
}

void QBFerrowApp::buildViewMenus()
{
    menus_.precMenu = newMenu("Decimal Precision");
    // Tag 1 means two decimals and tag 2 one. The launch code and decimalPrecAction() both rely on
    // this, and awakeFromNib() adapts the comma in the titles.
    for (int tag : {1, 2})
        menus_.precMenu->addItem(menuText(tag == 1 ? "Two decimals (0,00)" : "One decimal (0,0)"), tag,
                                 QStringLiteral("decimalPrecAction:"))
            ->handler = [this](MenuItem& item) { decimalPrecAction(item); };
    menus_.sizeScaleMenu = newMenu("Size Scale");
    // By unit, Automatic last; each item's tag is the "Size Scale" it stores.
    for (int tag : {1, 2, 3, 5, 4})
        menus_.sizeScaleMenu->addItem(menuText(QStringLiteral("Scale_%1").arg(tag).toLatin1().constData()), tag,
                                      QStringLiteral("sizeScaleAction:"))
            ->handler = [this](MenuItem& item) { sizeScaleAction(item); };
    menus_.viewMenu = newMenu("View");
    MenuModel& v = *menus_.viewMenu;
    // The order of this menu matters: customizeMenus() keeps the items at indexes 0 to 3 and
    // removes the rest. A new item meant to stay has to be among the first four, or that limit
    // must move.
    v.addItem(menuText("Decimal Precision"), 10)->submenu = menus_.precMenu;
    v.addItem(menuText("Size Scale"), 11)->submenu = menus_.sizeScaleMenu;
    // Tags are unique within a menu at best: the precision and size-scale menus have a tag 1 too,
    // so validateMenuItem() checks the menu as well as the tag for this item.
    v.addItem(menuText("Preview in the Drawer"), 1, QStringLiteral("toggleQuickLookView:"));
    v.addItem(menuText("Columns"), 12, QStringLiteral("columnsMenuItemAction:"))->handler =
        [this](MenuItem&) { columnsMenuItemAction(); };
    v.addSeparator();
    v.addItem(menuText("Customize Toolbar…"), 13, QStringLiteral("runToolbarCustomizationPalette:"));
}

void QBFerrowApp::buildDocumentMenus()
{
    menus_.searchMenu = newMenu("Search");
    // The key search window fills the rest each time the menu opens.
    menus_.searchMenu->addItem(menuText("Add Locations…"), 1, QStringLiteral("locationsAction:"), QStringLiteral("L"));
    menus_.searchMenu->addItem(menuText("Lists to Scan"), 2);
    menus_.criteriaPanesMenu = newMenu("Criteria Panes");
    menus_.resultMenu = newMenu("Result");
    MenuModel& r = *menus_.resultMenu;
    // These entries get neither action nor handler here. They are placed first because
    // awakeFromNib() of the shared controller receives the menu below.
    r.addItem(menuText("Result Information"), 20);
    r.addItem(menuText("Refine Search"), 1);
    r.addItem(menuText("Select All Duplicates"), 2);
    r.addItem(menuText("Compare Items"), 5);
    r.addItem(menuText("Sort by Group"), 8);
    r.addItem(menuText("Sort Options"), 9);
    // Flags or checks each selected item, toggling it; its title follows the
    // key window's list (the list retitles it through the flag records).
    r.addItem(StringTable::localized(QStringLiteral("Flag/Unflag")), 10, QStringLiteral("markAsFlagged:"));
    r.addSeparator();
    r.addItem(menuText("Find Empty Folders"), 12);
    menus_.labelMenu = newMenu("Label");
    menus_.labelMenu->addItem(menuText("Label Selected Items…"), 1, QStringLiteral("systemLabelAction:"));
    menus_.labelMenu->addItem(menuText("Label Basket Items…"), 2, QStringLiteral("systemLabelAction:"));
    menus_.basketMenu = newMenu("Basket");
    menus_.basketMenu->addItem(menuText("New Basket"), 5);
    menus_.basketMenu->addItem(menuText("New Smart Basket…"), 6);
    menus_.basketMenu->addSeparator();
    // The result window in front fills these with its saved baskets.
    menus_.basketMenu->addItem(menuText("Make Active"), 1);
    menus_.basketMenu->addItem(menuText("Remove"), 2);
    menus_.basketMenu->addItem(menuText("Modify"), 3);
    menus_.basketMenu->addItem(menuText("Delete"), 4);
    // The five menus must hold their basic items by now, since the controller takes them over in
    // this call.
    documentMenus()->awakeFromNib(menus_.searchMenu.get(), menus_.criteriaPanesMenu.get(), menus_.resultMenu.get(),
                                  menus_.basketMenu.get(), menus_.labelMenu.get());
    // The result list's own commands, after the items the controller keeps:
    // burn, move and trash the displayed basket's items, export the list,
    // take the selection off the list, and the drawer's item information.
    r.addSeparator();
    // Tags 5, 8 and 9 are already used higher up in this menu, so a tag alone does not identify
    // these items; their action does.
    r.addItem(menuText("Burn…"), 5, QStringLiteral("burnAction:"));
    r.addItem(menuText("Move…"), 6, QStringLiteral("moveAction:"));
    r.addItem(menuText("Move to Trash…"), 7, QStringLiteral("trashAction:"));
    r.addItem(menuText("Export List…"), 8, QStringLiteral("exportAction:"));
    r.addItem(menuText("Remove from List"), 9, QStringLiteral("removeFromList:"));
    r.addSeparator();
    r.addItem(menuText("Show Info"), 11, QStringLiteral("toolBarInfoAction:"));
    // The shared Result menu's flag records (the entry and the separator
    // after it): the key window's list retitles the entry through them.
    static QList<FlagMenuRecord> flagRecords;
    // The list is static and outlives this call, so a second build must empty it or records of the
    // former menu would stay.
    flagRecords.clear();
    for (const FlagMenuItemRecord& r : FlagMenuItemsArray()) {
        FlagMenuRecord record;
        // A weak reference keeps the record from prolonging the item's life. Setting a title after
        // the item is gone does nothing.
        std::weak_ptr<MenuItem> item = r.mItem;
        record.isSeparator = r.mItem && r.mItem->separator;
        record.alreadyRemoved = r.alreadyRemoved;
        record.setTitle = [item](const QString& title) {
            if (MenuItemPtr i = item.lock())
                i->title = title;
        };
        flagRecords.append(record);
    }
    // Hands out a reference to the static list, so callers share one set of records and what they
    // change in it persists.
    SetResultMenuFlagRecordsProvider([]() -> QList<FlagMenuRecord>& { return flagRecords; });
}

void QBFerrowApp::buildWindowAndHelpMenus()
{
    menus_.windowMenu = newMenu("Window");
    MenuModel& w = *menus_.windowMenu;
    w.addItem(menuText("Minimize"), 300, QStringLiteral("performMiniaturize:"), QStringLiteral("m"))->handler =
        [this](MenuItem&) { if (hooks_.minimizeKeyWindow) hooks_.minimizeKeyWindow(); };
    w.addItem(menuText("Zoom"), 301, QStringLiteral("performZoom:"))->handler =
        [this](MenuItem&) { if (hooks_.zoomKeyWindow) hooks_.zoomKeyWindow(); };
    w.addSeparator();
    w.addItem(menuText("Restore Window"), 13000, QStringLiteral("restorePersistentAction:"))->handler =
        [this](MenuItem&) { if (hooks_.showRestoreWindow) hooks_.showRestoreWindow(); };
    w.addItem(menuText("Strategy Wizard"), 302, QStringLiteral("showStrategyAction:"))->handler =
        [this](MenuItem&) { showStrategyAction(); };
    // This separator is at index 5 and ends the six fixed items. windowMenuNeedsUpdate() treats
    // everything from index 6 on as window items and removes it, so a further fixed item means
    // changing the numbers there.
    w.addSeparator();

    menus_.helpMenu = newMenu("Help");
    MenuModel& h = *menus_.helpMenu;
    h.addItem(menuText("Strategy Wizard"), 302, QStringLiteral("showStrategyAction:"))->handler =
        [this](MenuItem&) { showStrategyAction(); };
    h.addSeparator();
    // The tag picks the title, "Manual_0" for 0, and the document that showUserManualAction()
    // opens. The order puts tag 1 last of the three, where customizeHelpMenu() expects it.
    for (int tag : {0, 2, 1})
        h.addItem(menuText(QStringLiteral("Manual_%1").arg(tag).toLatin1().constData()), tag,
                  QStringLiteral("showUserManualAction:"))
            ->handler = [this](MenuItem& item) { showUserManualAction(item); };
    h.addItem(menuText("Ferrow Help"), 9, QStringLiteral("showHelp:"));
}

// Trims the built menus to this edition's items, partly by tag and partly by position, so it
// depends on the build order. The View menu loses everything from index 4 on, the separator and
// the toolbar item, and is walked from the end so that a removal does not shift the indexes still
// to come.
void QBFerrowApp::customizeMenus()
{
    // 1.
    renameFerrowMenuItems();
    // 2.
    MenuModel& f = *menus_.fileMenu;
    // Saved results are written and read by this program, so Save Result stays in the File menu.
    const int burn = f.indexOfItemWithTag(-7);
    // Removing the first burn item moves its options item up to the same index, so the second call
    // takes that one. Without a burn item nothing is removed here.
    if (burn >= 0) {
        f.removeItemAtIndex(burn);
        f.removeItemAtIndex(burn);
    }
    f.removeItemAtIndex(f.indexOfItemWithTag(-8));
    // 3.
    for (int i = menus_.viewMenu->count() - 1; i >= 4; --i)
        menus_.viewMenu->removeItemAtIndex(i);
    // 4.
    customizeHelpMenu();
}

void QBFerrowApp::renameFerrowMenuItems()
{
    const QString from = QStringLiteral("Ferrow"), to = QStringLiteral("Karvel Plus");
    MenuModel& m = *menus_.ferrowMenu;
    // The titles are changed in place and those without the name stay as they are. The Help menu
    // is not covered; customizeHelpMenu() renames its own remaining item.
    for (const MenuItemPtr& item : m.items())
        item->title.replace(from, to);
    QString title = m.title();
    m.setTitle(title.replace(from, to));
}

void QBFerrowApp::customizeHelpMenu()
{
    MenuModel& h = *menus_.helpMenu;
    // Of the six items, the ones with tags 0 and 2 go first and then the last one, the help item.
    // The strategy item, the separator and the manual with tag 1 are left, so the manual is the
    // last item when it is renamed below.
    h.removeItemAtIndex(h.indexOfItemWithTag(0));
    h.removeItemAtIndex(h.indexOfItemWithTag(2));
    h.removeItemAtIndex(h.count() - 1);
    if (MenuItemPtr last = h.itemAt(h.count() - 1))
        last->title.replace(QStringLiteral("Ferrow"), QStringLiteral("Karvel Plus"));
}

// Stores the addresses that webMenuAction() opens. The item with tag 4 gets none because it starts
// a check instead.
void QBFerrowApp::setupWebMenu()
{
    if (MenuItemPtr item = menus_.ferrowMenu->itemWithTag(1))
        item->representedObject = QBInterfaceUtilities::sharedControl().replaceFerrowName(tr_(QStringLiteral("newVA")));
    if (MenuItemPtr item = menus_.ferrowMenu->itemWithTag(3))
        item->representedObject = tr_(QStringLiteral("supportA"));
}

void QBFerrowApp::webMenuAction(MenuItem& sender)
{
    if (sender.tag == 4) {
        // Set before the check starts, so that the check can already read it.
        if (checker_.setIsCheckNow)
            checker_.setIsCheckNow(true);
        if (checker_.startCheckUpdate)
            checker_.startCheckUpdate();
        if (prefs_) {
            // Recording the date keeps the timed check from following soon after: with the default
            // end-of-month value the difference in checkForUpdate() is about 0 until the month
            // changes.
            const double now = checker_.currDateToCheckUpdate ? checker_.currDateToCheckUpdate() : endOfCurrentMonth();
            prefs_->setObject(float(now), QStringLiteral("Last Checked Date"));
            prefs_->saveDefaults();
        }
        return;
    }
    const QUrl url(sender.representedObject.toString());
    // An item without a stored address gives an empty URL, and nothing is opened.
    if (url.isValid() && !url.isEmpty() && hooks_.openUrl)
        hooks_.openUrl(url);
}

// Tags 0 and 1 open an installed document and tag 2 a page on the help server. For tag 1 the
// search goes through both places for the PDF, then tries help/index.html beside the program and
// under ../share/ferrow.
void QBFerrowApp::showUserManualAction(MenuItem& sender)
{
    QString path;
    if (sender.tag == 0)
        path = resourcePath(QStringLiteral("Quick Start Guide"), QStringLiteral("pdf"));
    else if (sender.tag == 1)
        path = resourcePath(QStringLiteral("User Manual"), QStringLiteral("pdf"));
    else if (sender.tag == 2) {
        const QString server = tr_(QStringLiteral("helpServer"));
        // The localized "language" text fills the %1, so the page follows the language of the
        // string table.
        const QUrl url(server + QStringLiteral("/Ferrow_2_Help/%1/fls/startUp.html").arg(tr_(QStringLiteral("language"))));
        if (hooks_.openUrl && url.isValid())
            hooks_.openUrl(url);
        return;
    }
    // The manuals ship as HTML pages beside the program; the PDF editions are
    // taken first when present.
    if (path.isEmpty() && (sender.tag == 0 || sender.tag == 1))
        path = resourcePath(sender.tag == 0 ? QStringLiteral("help/quickstart") : QStringLiteral("help/index"),
                            QStringLiteral("html"), {QStringLiteral("/"), QStringLiteral("/../share/ferrow/")});
    if (path.isEmpty())
        return;   // not installed: nothing to open
    // fromLocalFile() is needed because a bare path is not a URL and the file names contain
    // spaces.
    if (hooks_.openUrl)
        hooks_.openUrl(QUrl::fromLocalFile(path));
}

void QBFerrowApp::showStrategyAction()
{
    QObject* key = KeyWindowController();
    // From a result window the wizard opens in the search window behind it,
    // brought to the front.
    QBZTSearchPanel* panel = SearchPanelOfKeyWindow();
    // The panel differs from the key window when a result window is in front; a search window that
    // is already key is left where it is.
    if (panel && panel != key && hooks_.activateWindow)
        hooks_.activateWindow(panel);
    // The notification carries the identity of one search panel, so observers can tell which
    // window is meant. Without a search panel the key window's own identity is used, and with
    // neither nothing is posted.
    const QString object = panel ? ObjectRegistry::idString(panel->panel()) : ObjectRegistry::idString(key);
    if (key || panel)
        NotificationCenter::local().post(QStringLiteral("showStrategyFromHelpMenu"), object);
}

void QBFerrowApp::columnsMenuItemAction()
{
    NotificationCenter::distributed().post(QStringLiteral("columnsMenuItemChosen"), ids::kApplication);
}

void QBFerrowApp::decimalPrecAction(MenuItem& sender)
{
    setMenuState(*menus_.precMenu, sender.tag);
    if (prefs_) {
        prefs_->setObject(sender.tag == 1, QStringLiteral("Double Precision"));
        prefs_->saveDefaults();
    }
    // Posted after the value is saved, so a listener that reads the preference finds the new one.
    // The name is the same as in sizeScaleAction(): either choice changes how sizes are shown.
    NotificationCenter::distributed().post(QStringLiteral("sizeScaleDidChange"), ids::kApplication);
}

void QBFerrowApp::sizeScaleAction(MenuItem& sender)
{
    setMenuState(*menus_.sizeScaleMenu, sender.tag);
    if (prefs_) {
        // The tag itself is the stored value, and finishLaunching() uses it as a tag again to
        // restore the mark.
        prefs_->setObject(qint32(sender.tag), QStringLiteral("Size Scale"));
        prefs_->saveDefaults();
    }
    NotificationCenter::distributed().post(QStringLiteral("sizeScaleDidChange"), ids::kApplication);
}

// Menus are told apart by address, not by title. The precision and size-scale menus also call this
// but match no branch, so nothing happens for them. The View menu changes only while a result
// window is key.
void QBFerrowApp::menuNeedsUpdate(MenuModel& menu)
{
    if (&menu == menus_.basketWithFolderMenu.get() || &menu == menus_.basketWithParentMenu.get())
        basketMenuNeedsUpdate(menu);
    else if (&menu == menus_.fileMenu.get())
        fileMenuNeedsUpdate(menu);
    else if (&menu == menus_.windowMenu.get())
        windowMenuNeedsUpdate(menu);
    else if (&menu == menus_.viewMenu.get())
        if (QBZTResultWindowMenus* result = QBZTResultWindowMenus::keyWindow())
            result->setupViewMenu(menu);
}

void QBFerrowApp::basketMenuNeedsUpdate(MenuModel& menu)
{
    if (ResultWindowMenus* result = AsResultWindow(KeyWindowController())) {
        result->updateBasketQuicklyItems(menu);
        return;
    }
    // One loop serves both basket menus: the folder's holds tags 1 to 3 and the parent's 4 to 6,
    // and a tag the menu lacks is passed over. Clearing the target drops the link to a result
    // window served earlier.
    for (int tag = 1; tag <= 6; ++tag)
        if (MenuItemPtr item = menu.itemWithTag(tag)) {
            item->enabled = false;
            item->target = nullptr;
        }
}

void QBFerrowApp::fileMenuNeedsUpdate(MenuModel& menu)
{
    QObject* key = KeyWindowController();
    if (ResultWindowMenus* result = AsResultWindow(key)) {
        // The baskets and the result list each update their own items, so both calls are needed.
        result->basketsUpdateFileMenuItems(menu);
        result->resultListUpdateFileMenuItems(menu);
        return;
    }
    // Everything that needs a result window is turned off first; the preview case below may turn
    // items on again. Tag -8 is removed at launch and is then simply not found.
    for (int tag : {-2, -3, -4, -5, -8})
        if (MenuItemPtr item = menu.itemWithTag(tag)) {
            item->enabled = false;
            item->target = nullptr;
        }
    // The preview window is key: the result window it serves fills the menu.
    if (key && key->objectName() == QLatin1String("quickLookPanel")) {
        QObject* served = LastServedWindow();
        if (!served)
            return;
        if (ResultWindowMenus* result = AsResultWindow(served)) {
            // Only the list's part is filled in here; the basket part is left to the case where
            // the result window itself is key.
            result->resultListUpdateFileMenuItems(menu);
            return;
        }
    }
    // Reached when no result window is key and none is being served by a key preview window, so
    // the preview item is turned off too.
    if (MenuItemPtr item = menu.itemWithTag(-6)) {
        item->enabled = false;
        item->target = nullptr;
    }
}

MenuItemPtr QBFerrowApp::menuItemFromArray(QList<MenuItemPtr>& array, const QString& windowName)
{
    if (windowName.isEmpty())
        return nullptr;
    // Takes the first match out of the array and answers a copy. With two windows titled "A", the
    // first call gets the first item and the next call the second, so no item is used twice. An
    // empty name or no match answers null and leaves the array as it was.
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i)->title != windowName)
            continue;
        auto copy = std::make_shared<MenuItem>(*array.at(i));
        array.removeAt(i);
        return copy;
    }
    return nullptr;
}

MenuItemPtr QBFerrowApp::menuItemFromArray(QList<MenuItemPtr>& array, const QObject* windowController)
{
    // A null controller has to be refused, because it would match an item whose target is unset or
    // already destroyed.
    if (!windowController)
        return nullptr;
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i)->target.data() != windowController)
            continue;
        // The caller gets its own copy and may set the indentation without touching the item that
        // was collected.
        auto copy = std::make_shared<MenuItem>(*array.at(i));
        array.removeAt(i);
        return copy;
    }
    return nullptr;
}

// Rebuilds the part after the six fixed items. For open windows P, S, R1 and R2, where R1 and R2
// are results of search window S and P is some other panel, the items come out as S, then R1 and
// R2 indented, then P.
void QBFerrowApp::windowMenuNeedsUpdate(MenuModel& menu)
{
    // The desktop keeps no window items in our menus: they are made here
    // from the open windows, then ordered as search windows and their result
    // windows.
    for (int i = menu.count() - 1; i >= 6; --i)
        menu.removeItemAtIndex(i);
    if (hooks_.windowItems) {
        for (const auto& [title, controller] : hooks_.windowItems()) {
            MenuItemPtr item = menu.addItem(title, 0, QStringLiteral("makeKeyAndOrderFront:"));
            // The guarded pointer becomes null when the window's controller is destroyed, so an
            // item chosen after that does nothing.
            QPointer<QObject> target(controller);
            item->target = controller;
            item->handler = [this, target](MenuItem&) {
                if (target && hooks_.activateWindow)
                    hooks_.activateWindow(target);
            };
        }
    }
    if (menu.count() < 6)
        return;
    QList<MenuItemPtr> collected;
    // Starts at 5, the fixed separator, which the test skips; the window items just added follow
    // from 6. Items without a title are dropped here.
    for (int i = 5; i < menu.count(); ++i)
        if (!menu.itemAt(i)->separator && !menu.itemAt(i)->title.isEmpty())
            collected.append(menu.itemAt(i));
    // The items leave the menu but stay alive in collected, from where they are put back in their
    // new order.
    for (int i = menu.count() - 1; i >= 6; --i)
        menu.removeItemAtIndex(i);
    const QList<QPointer<QObject>> windows = WindowsArray();
    if (!windows.isEmpty())
        menu.addSeparator();
    bool first = true;
    for (const QPointer<QObject>& w : windows) {
        // An entry whose window has been destroyed, or that is not a search window, gives null
        // here and is skipped.
        auto* panel = qobject_cast<QBZTSearchPanel*>(w.data());
        if (!panel)
            continue;
        if (!first)
            menu.addSeparator();
        // Separators go between search windows, not before the first one, so each window forms a
        // group with its results.
        first = false;
        // Each window's item is found by the window's controller, which the
        // item targets; titles may repeat (a saved result reopened twice).
        MenuItemPtr own = menuItemFromArray(collected, static_cast<const QObject*>(panel));
        // The title is only the fallback for a window that no item targets, since it could pick
        // another window with the same title.
        if (!own)
            own = menuItemFromArray(collected, panel->title());
        if (own) {
            own->indentation = 0;
            menu.addItem(own);
        }
        // Held until the end of this pass of the loop, so the panel's two lists of result windows
        // cannot change under the same lock while they are read.
        QMutexLocker lock(&panel->accessLock());
        QList<MenuItemPtr> results;
        for (const QString& title : panel->recordedResultWindowTitles())
            results.append(menuItemFromArray(collected, title));
        // A window already found by title has left collected by now, so this lookup does not list
        // it a second time. Lookups without a match add null, which the loop below skips.
        for (const QBZTSearchPanel::ResultWindowEntry& entry : panel->resultWindows())
            results.append(menuItemFromArray(collected, static_cast<const QObject*>(entry.panel.data())));
        for (const MenuItemPtr& item : results) {
            if (!item)
                continue;
            // The indentation shows the result window as belonging to the search window above it.
            item->indentation = 1;
            menu.addItem(item);
        }
    }
    // What is left belongs to no search window and goes to the end without indentation, so no
    // titled window goes missing from the menu.
    for (const MenuItemPtr& item : collected) {
        if (menu.indexOfItem(item) >= 0)
            continue;
        item->indentation = 0;
        menu.addItem(item);
    }
}

// The tests run from the most specific to the most general, and the first that applies decides:
// window items, items aimed at a search window, then the rules of the menu that holds the item.
// What no rule covers is enabled.
bool QBFerrowApp::validateMenuItem(const MenuItem& item) const
{
    // The Window menu's window items bring their window to the front from
    // whichever window is in front: no window's own rules apply to them.
    if (item.action == QLatin1String("makeKeyAndOrderFront:"))
        return true;
    // Items aimed at a search window (or its drawer) are the window's to validate.
    QObject* target = item.target.data();
    if (auto* drawer = qobject_cast<QBZTSearchDrawer*>(target))
        target = drawer->parent();
    if (auto* panel = qobject_cast<QBZTSearchPanel*>(target))
        return panel->validateMenuItem(item);
    // Compares addresses because tags repeat from menu to menu. It does not look into submenus,
    // which is why the precision and size-scale menus are tested separately from View.
    auto contains = [&item](const std::shared_ptr<MenuModel>& m) {
        if (!m)
            return false;
        for (const MenuItemPtr& i : m->items())
            if (i.get() == &item)
                return true;
        return false;
    };
    const bool inView = contains(menus_.viewMenu);
    if (inView || contains(menus_.precMenu) || contains(menus_.sizeScaleMenu)) {
        // These menus change how a result window shows its list, so without one in front they are
        // off.
        if (!AsResultWindow(KeyWindowController()))
            return false;
        // The drawer preview is offered only while results are not already shown in the preview
        // view. The menu test matters, as "Two decimals" has tag 1 as well.
        if (inView && item.tag == 1 && prefs_)
            return !prefs_->boolForKey(QStringLiteral("Show Result by QuickLook View"));
        return true;
    }
    // The Result, Label and Basket menus act on the result window in front.
    if (contains(menus_.resultMenu) || contains(menus_.labelMenu) || contains(menus_.basketMenu))
        return AsResultWindow(KeyWindowController()) != nullptr;
    // Restoring needs something to restore: without the hook, or when it reports no permanent
    // files, the item is off.
    if (item.tag == 13000)
        return hooks_.thereArePermanentFiles && hooks_.thereArePermanentFiles();
    // Windows that are not there yet offer nothing.
    if (contains(menus_.ferrowMenu)) {
        // The item is on as soon as the hook behind it is installed, the same test its handler
        // makes when chosen.
        if (item.tag == 100)
            return bool(hooks_.showAbout);
        if (item.tag == 101)
            return bool(hooks_.showPreferences);
    }
    if (contains(menus_.fileMenu) && item.tag == 203)
        return bool(hooks_.runPageLayout);
    return true;
}

} // namespace ferrow
