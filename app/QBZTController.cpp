/*
 * Opens and closes search documents, builds a search window for each, and passes menu updates to
 * the controller of the key window. A file goes from openDocument through typeOfFile and
 * initWithContentsOfURL to makeWindowControllers, while a saved result is handed to a search
 * window and leaves no document behind. Menus, installed hooks, the key controller and the
 * saved-result mark sit in one MenuState shared by every instance. The hooks must be installed
 * before the first window is made, or the built-in fallbacks are used.
 */
#include "QBZTController.h"

#include "QBZTSearchPanel.h"
#include "ResultWindowMenus.h"
#include "QBZTResultWindowMenus.h"
#include "results/QBZTResultPanel.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"
#include "platform/Plist.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ferrow {

namespace {
// The QPointer members turn null when their object is deleted, so the accessors below can answer
// null at any time. The records in flagItems hold plain menu pointers and get no such protection.
struct MenuState {
    QPointer<MenuModel> search, criteriaPanes, result, label, basket;
    QPointer<QBZTController> selfController;
    QList<FlagMenuItemRecord> flagItems;
    QBZTController::PanelMaker panelMaker;
    QBZTController::SavedResultOpener savedResultOpener;
    QBZTController::SheetQuery sheetQuery;
    // Set while a saved result is being opened. The next makeWindowControllers call clears it and
    // builds no window, so each setting must be matched by exactly one such call.
    bool isSavedResultURL = false;
    QPointer<QObject> keyController;
};
MenuState& state()
{
    static MenuState s;
    return s;
}

// An installed query decides alone; the panel's own answer counts only when there is none.
bool hasSheet(QBZTSearchPanel* panel)
{
    if (state().sheetQuery)
        return state().sheetQuery(panel);
    return panel->hasAttachedSheet();
}
} // namespace

QObject* KeyWindowController() { return state().keyController; }
void SetKeyWindowController(QObject* controller) { state().keyController = controller; }
ResultWindowMenus* AsResultWindow(QObject* controller)
{
    if (auto* direct = dynamic_cast<ResultWindowMenus*>(controller))
        return direct;
    // A result window's controller carries its menu side as a child.
    return QBZTResultWindowMenus::of(controller);
}

MenuModel* SearchMenu() { return state().search; }
MenuModel* CriteriaPanesMenu() { return state().criteriaPanes; }
MenuModel* ResultMenu() { return state().result; }
MenuModel* LabelMenu() { return state().label; }
MenuModel* BasketMenu() { return state().basket; }
QBZTController* DocumentMenusController() { return state().selfController; }
QList<FlagMenuItemRecord>& FlagMenuItemsArray() { return state().flagItems; }

void QBZTController::setPanelMaker(PanelMaker maker) { state().panelMaker = std::move(maker); }
void QBZTController::setSavedResultOpener(SavedResultOpener opener) { state().savedResultOpener = std::move(opener); }
void QBZTController::setSheetQuery(SheetQuery query) { state().sheetQuery = std::move(query); }

QBZTController::QBZTController()
{
    // The process id is the object of the notification, so that one posted for another running
    // copy of the program opens no window here.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    NotificationCenter::distributed().addObserver(this, QStringLiteral("crashWindowDidClose"), pid,
                                                  [this](const Notification&) { openFirstWindow(); });
}

QBZTController::~QBZTController()
{
    // The observer's callback captures this object, so it has to go first, even when there is no
    // panel to close.
    NotificationCenter::distributed().removeObservers(this);
    if (!panel_)
        return;
    // The window goes before its controller: nothing it draws or delivers
    // afterwards can reach a controller that is gone.
    QPointer<QBZTSearchPanel> panel = panel_;
    // Runs while both the panel and its window still exist, so the closing code can use either.
    panel->windowWillClose();
    QPointer<QObject> window = panel->panel();
    // A window that is a child of the panel is deleted along with it; only a widget with another
    // parent, or none, needs its own delete.
    if (window && window->isWidgetType() && window->parent() != panel.data())
        delete window.data();
    // If deleting the window already took the panel with it, the QPointer is null here and the
    // delete does nothing.
    delete panel.data();
}

// A saved result is recognised by its suffix alone, in any case ("Old.ZTLI" counts), and its
// content is not read. Any other file is read in full and must have a dictionary at its root: a
// property list holding an array is refused.
QString QBZTController::typeOfFile(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("there is no such file");
        return {};
    }
    if (info.suffix().compare(QLatin1String("ztli"), Qt::CaseInsensitive) == 0)
        return kSavedResultType;
    QString readError;
    const QVariant v = plist::readFile(path, &readError);
    if (!v.isValid()) {
        if (error)
            *error = readError.isEmpty() ? QStringLiteral("it is not a property list")
                                         : QStringLiteral("it is not a property list (%1)").arg(readError);
        return {};
    }
    if (v.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("it holds no dictionary of criteria");
        return {};
    }
    return kCriteriaSetType;
}

// For a criteria set only the path is recorded, and the caller must call makeWindowControllers to
// get the window. For a saved result all the work happens here, and null is the normal answer.
QBZTController* QBZTController::initWithContentsOfURL(const QString& path, const QString& type)
{
    if (type == kCriteriaSetType) {
        auto* doc = new QBZTController;
        doc->setFileURL(path);
        return doc;
    }
    if (type == kSavedResultType) {
        state().isSavedResultURL = true;
        // This temporary document lends its methods only. Its makeWindowControllers call uses up
        // the mark set above, so it never owns a panel and its destructor has nothing to close.
        QBZTController doc;
        doc.prepareToRestoreSavedResultWithURL(path);
        doc.makeWindowControllers();
        return nullptr;
    }
    return nullptr;
}

void QBZTController::openFirstWindow()
{
    // Dropping the observer makes this a one-time event: a later notification cannot open a window
    // again after the user has closed this one.
    NotificationCenter::distributed().removeObservers(this, QStringLiteral("crashWindowDidClose"));
    makeWindowControllers();
}

void QBZTController::makeWindowControllers()
{
    if (state().isSavedResultURL) {
        state().isSavedResultURL = false;
        return;
    }
    // A second call does nothing while the panel lives. Once the panel is deleted panel_ is null,
    // and a call builds a new one.
    if (panel_)
        return;
    QBZTSearchPanel* panel = state().panelMaker ? state().panelMaker() : new QBZTSearchPanel;
    IncrementWindowCount();
    IncrementAllCreatedCount();
    // The document is set before the two loading steps, so they can already ask for it. The panel
    // is registered and made key only once loaded, and the signal comes last, so its listeners
    // find the panel in its final place.
    panel->setDocument(this);
    panel->awakeFromNib();
    panel->windowDidLoad();
    panel_ = panel;
    AddSearchController(panel);
    SetKeyWindowController(panel);
    emit panelCreated(panel);
}

void QBZTController::prepareToRestoreSavedResultWithURL(const QString& path)
{
    // One pass from the last window opened to the first: the first that is
    // the key window or has no sheet receives the result.
    QBZTSearchPanel* chosen = nullptr;
    const QList<QPointer<QObject>> windows = WindowsArray();
    // With windows A, B and C opened in that order, C searching and B showing a sheet without
    // being key, A is chosen and becomes key. The key window is accepted even with a sheet.
    for (qsizetype i = windows.size() - 1; i >= 0 && !chosen; --i) {
        auto* p = qobject_cast<QBZTSearchPanel*>(windows.at(i).data());
        // A window busy searching takes no saved result: another one does.
        if (!p || p->isSearching() || (KeyWindowController() != p && hasSheet(p)))
            continue;
        chosen = p;
        if (KeyWindowController() != p)
            SetKeyWindowController(p);
    }
    if (!chosen) {
        // The mark is lifted so that newDocument really builds a window, then put back for the
        // caller's own makeWindowControllers. Left set, newDocument would use it up without a
        // window and the temporary document would build one instead.
        const bool wasSaved = state().isSavedResultURL;
        state().isSavedResultURL = false;
        DocumentController::shared().newDocument();
        state().isSavedResultURL = wasSaved;
        const QList<QPointer<QObject>> now = WindowsArray();
        chosen = now.isEmpty() ? nullptr : qobject_cast<QBZTSearchPanel*>(now.last().data());
    }
    if (chosen && state().savedResultOpener)
        state().savedResultOpener(path, chosen);
}

void QBZTController::savedResultPanelWillEnd(const QString& path, int returnCode)
{
    if (returnCode == 1)
        prepareToRestoreSavedResultWithURL(path);
}

void QBZTController::awakeFromNib(MenuModel* searchMenu, MenuModel* criteriaPanesMenu, MenuModel* resultMenu,
                                  MenuModel* basketMenu, MenuModel* labelMenu)
{
    // 1.
    MenuState& s = state();
    s.search = searchMenu;
    s.criteriaPanes = criteriaPanesMenu;
    s.result = resultMenu;
    s.basket = basketMenu;
    s.label = labelMenu;
    s.selfController = this;
    // The callbacks capture this instance, so it must live as long as these menus can ask for an
    // update.
    for (MenuModel* m : {searchMenu, criteriaPanesMenu, resultMenu, basketMenu, labelMenu})
        if (m)
            m->needsUpdate = [this](MenuModel& menu) { menuNeedsUpdate(menu); };
    // 2. The Search menu keeps its first two items.
    if (searchMenu)
        for (int i = searchMenu->count() - 1; i >= 2; --i)
            searchMenu->removeItemAtIndex(i);
    if (!resultMenu)
        return;
    // 3.
    resultMenu->removeItemAtIndex(resultMenu->indexOfItemWithTag(1));
    resultMenu->removeItemAtIndex(0);
    resultMenu->removeItemAtIndex(resultMenu->indexOfItemWithTag(5));
    const int eight = resultMenu->indexOfItemWithTag(8);
    if (eight >= 0) {
        // The follower goes first so that the index stays valid: with tag 8 at 6, item 7 is
        // removed, then item 6.
        resultMenu->removeItemAtIndex(eight + 1);
        resultMenu->removeItemAtIndex(eight);
    }
    // 4.
    if (MenuItemPtr ten = resultMenu->itemWithTag(10))
        ten->keyEquivalent = QStringLiteral("x");
    // 5.
    s.flagItems.clear();
    // Nothing is removed here, only recorded, with the higher index first. With tag 10 at 4 the
    // records read 5, then 4, so taking the items out in list order leaves the second index right.
    const int tenIndex = resultMenu->indexOfItemWithTag(10);
    if (tenIndex >= 0) {
        if (MenuItemPtr after = resultMenu->itemAt(tenIndex + 1))
            s.flagItems.append({resultMenu, after, tenIndex + 1, false});
        s.flagItems.append({resultMenu, resultMenu->itemAt(tenIndex), tenIndex, false});
    }
}

QBZTSearchPanel* SearchPanelOfKeyWindow()
{
    QObject* key = KeyWindowController();
    if (auto* panel = qobject_cast<QBZTSearchPanel*>(key))
        return panel;
    QBZTResultWindowMenus* menus = QBZTResultWindowMenus::of(key);
    QBZTResultPanel* result = menus ? menus->panel() : nullptr;
    // The walk goes on without a result window too, because it also finds the fallback: the last
    // search panel in the list.
    QBZTSearchPanel* last = nullptr;
    for (const QPointer<QObject>& w : WindowsArray()) {
        auto* panel = qobject_cast<QBZTSearchPanel*>(w.data());
        if (!panel)
            continue;
        last = panel;
        if (!result)
            continue;
        // The list of result windows is read under the panel's lock, held for one panel at a time.
        QMutexLocker lock(&panel->accessLock());
        for (const QBZTSearchPanel::ResultWindowEntry& entry : panel->resultWindows())
            if (entry.panel == result)
                return panel;
    }
    return last;
}

// Menus are told apart by address, and an unknown one is left alone. When the key window is of the
// wrong kind, the Search, Result and Label menus keep their items as they are.
void QBZTController::menuNeedsUpdate(MenuModel& menu)
{
    QObject* key = KeyWindowController();
    auto* panel = qobject_cast<QBZTSearchPanel*>(key);
    ResultWindowMenus* result = AsResultWindow(key);
    MenuState& s = state();
    if (&menu == s.search) {
        if (panel)
            panel->setupSearchMenu(menu);
    } else if (&menu == s.criteriaPanes) {
        // The panes of the search window in front, or of the one behind the
        // result window in front.
        if (QBZTSearchPanel* owner = SearchPanelOfKeyWindow())
            owner->setupCriteriaPanesMenus(menu);
        else
            menu.removeAllItems();
    } else if (&menu == s.result) {
        if (result)
            result->setupResultMenu(menu);
    } else if (&menu == s.label) {
        if (result)
            result->setupLabelMenu(menu);
    } else if (&menu == s.basket) {
        if (result) {
            // Taken before the set-up so that only the items already in the menu are enabled
            // afterwards; those the set-up adds keep the state it gave them.
            const QList<MenuItemPtr> before = menu.items();
            result->setupBasketMenus(menu);
            for (const MenuItemPtr& item : before)
                item->enabled = true;
        } else {
            QBZTResultWindowMenus::DetachBasketLists(menu);
        }
    }
}

DocumentController& DocumentController::shared()
{
    // Never deleted, so no destructor closes the documents at exit; closeAll has to be called for
    // that.
    static DocumentController* c = new DocumentController;
    return *c;
}

QBZTController* DocumentController::newDocument()
{
    auto* doc = new QBZTController;
    // Listed before its window is built, so that listeners of panelCreated already find the
    // document in documents().
    documents_.append(doc);
    doc->makeWindowControllers();
    emit documentOpened(doc);
    return doc;
}

QBZTController* DocumentController::openDocument(const QString& path, QString* error)
{
    QString why;
    const QString type = QBZTController::typeOfFile(path, &why);
    if (type.isEmpty()) {
        if (error)
            *error = why;
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Document_Unreadable"),
                                                     QStringLiteral("Document_Unreadable_Mess"),
                                                     {displayFileName(QFileInfo(path).fileName()), why});
        return nullptr;
    }
    QBZTController* doc = QBZTController::initWithContentsOfURL(path, type);
    // The type is known at this point, so null means a saved result that was handed over: neither
    // *error nor an alert is set.
    if (!doc)
        return nullptr;
    documents_.append(doc);
    doc->makeWindowControllers();
    emit documentOpened(doc);
    return doc;
}

void DocumentController::closeDocument(QBZTController* document)
{
    // A document is closed once: a request for one already closing (or gone)
    // is dropped.
    if (!document || documents_.removeAll(QPointer<QBZTController>(document)) == 0)
        return;
    delete document;
}

void DocumentController::closeAll()
{
    // The list is emptied before the first delete, so a closeDocument call made during one finds
    // nothing and cannot delete twice. Documents already gone are null in the copy.
    const auto docs = documents_;
    documents_.clear();
    for (const QPointer<QBZTController>& d : docs)
        delete d.data();
}

} // namespace ferrow
