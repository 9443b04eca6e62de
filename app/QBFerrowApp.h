#pragma once
// The application object: the start-up sequence (preferences controller,
// menus, Quick Look item, update-check timing), the application menus and
// their validation, and the clean-up at quit. Runs without a display: the
// menus are MenuModels that the menu bar mirrors.
#include "MenuModel.h"
#include "foundation/QBZTPreferences.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <functional>
#include <memory>

class QTimer;

namespace ferrow {

// The menus of the menu bar, as built at launch.
struct MainMenus {
    std::shared_ptr<MenuModel> ferrowMenu, fileMenu, editMenu, viewMenu, precMenu, sizeScaleMenu, searchMenu,
        criteriaPanesMenu, resultMenu, labelMenu, basketMenu, windowMenu, helpMenu, basketWithFolderMenu,
        basketWithParentMenu;
    // In menu-bar order.
    QList<std::shared_ptr<MenuModel>> bar() const;
};

class QBFerrowApp : public QObject {
    Q_OBJECT
public:
    // Records the system version and creates the (empty) windows array.
    explicit QBFerrowApp(QObject* parent = nullptr);
    ~QBFerrowApp() override;

    // Builds the shared images and the menus, with the application as the
    // delegate of the precision, size-scale and View menus.
    void awakeFromNib();

    // The launch steps, in order; `delegate` converts stored preference
    // values (null: the application's own table, QBFerrowAppPreferences).
    // Answers false, ending the launch set-up, when the preferences
    // controller cannot be made.
    bool finishLaunching(QBZTPreferencesDelegate* delegate = nullptr);

    // Preferences that could not be read (launch): the file is moved aside at
    // once and the user is told where it went, once, in an alert shown when
    // the event loop runs.
    void tellAboutUnreadablePreferences();
    // Removes every "Basket type" 5 record of "Baskets" (launch).
    void removeLocationBasketsIfAny();
    // Removes the first record of each id recorded with AddBasketId() (quit).
    void deleteAllLocationBaskets();

    // Update-check timing (0.5 s timer while "Check for update" is on).
    void checkForUpdate(bool forced = false);
    bool updateTimerActive() const;
    // The check itself and its date value belong to the preferences window;
    // these hooks stand for them (defaults: no check, the end of the month).
    struct UpdateChecker {
        std::function<double()> currDateToCheckUpdate;
        std::function<void()> startCheckUpdate;
        std::function<void(bool)> setIsCheckNow;
    };
    void setUpdateChecker(UpdateChecker checker);
    // Seconds since 1 January 2001 of the end of the current month.
    static double endOfCurrentMonth();

    // The shared preview window (Quick Look). Its frame for an item is the
    // zero rectangle on the system version we answer.
    QRect previewPanelFrameForURL(const QUrl& url) const { return {}; }
    // The preview window closes.
    void quickLookWindowWillClose();
    // The preview window resigns key; `newKey` is the controller of the
    // window that becomes key (null for none).
    void quickLookWindowDidResignKey(QObject* newKey);

    // Menus.
    const MainMenus& menus() const { return menus_; }
    void customizeMenus();
    void renameFerrowMenuItems();
    void customizeHelpMenu();
    void setupWebMenu();
    void menuNeedsUpdate(MenuModel& menu);
    static MenuItemPtr menuItemFromArray(QList<MenuItemPtr>& array, const QString& windowName);
    // The same by the window's controller, the item's target: two windows
    // of one title each keep their own item.
    static MenuItemPtr menuItemFromArray(QList<MenuItemPtr>& array, const QObject* windowController);
    bool validateMenuItem(const MenuItem& item) const;

    // Menu actions.
    void columnsMenuItemAction();
    void decimalPrecAction(MenuItem& sender);
    void sizeScaleAction(MenuItem& sender);
    void webMenuAction(MenuItem& sender);
    void showUserManualAction(MenuItem& sender);
    void showStrategyAction();
    QString currentVersion() const;

    // Windows the menus act on; the window widgets install these.
    struct Hooks {
        std::function<void(const QUrl&)> openUrl;
        std::function<void()> showPreferences;
        std::function<void()> showAbout;
        std::function<void()> showRestoreWindow;
        std::function<bool()> thereArePermanentFiles;
        std::function<void()> runPageLayout;
        std::function<void()> newDocument;
        std::function<void()> openDocument;
        std::function<void()> closeKeyWindow;
        // The window in front: to the dock, or between its zoomed and its
        // own size.
        std::function<void()> minimizeKeyWindow;
        std::function<void()> zoomKeyWindow;
        std::function<void()> quit;
        std::function<void(QObject* controller)> activateWindow;
        // Titles of the application's windows, in the order the desktop keeps
        // them (the Window menu's window items).
        std::function<QList<QPair<QString, QObject*>>()> windowItems;
        // The open result windows' controllers, and whether a controller's
        // window is still open.
        std::function<QList<QObject*>()> resultWindows;
        // The shared preview window: shown, and closing it.
        std::function<bool()> quickLookPanelIsVisible;
        std::function<void()> closeQuickLookPanel;
        // The File menu's saved-result commands.
        std::function<void()> openSavedResult;
        std::function<void()> saveResult;
        std::function<void()> exportList;
        // The key window's undo: the name of the registered action ("" when
        // nothing can be undone now), and undoing it.
        std::function<QString()> undoActionName;
        std::function<void()> undo;
        // The text field that has the focus: whether it takes the Edit
        // command ("cut:", "copy:", "paste:", "selectAll:"), and doing it.
        std::function<bool(const QString& action)> textCommandEnabled;
        std::function<void(const QString& action)> performTextCommand;
    };
    Hooks& hooks() { return hooks_; }

    // Always lets the application terminate; records that it accepted.
    bool applicationShouldTerminate();
    // Deletes this run's location baskets, sets the termination flag and
    // waits for the job threads to finish the item in hand.
    void applicationWillTerminate();

    QBZTPreferences* preferences() const { return prefs_.get(); }
    // The crash reporter's stand-in: it looks and finds no report.
    int crashReportsFound() const { return 0; }

private:
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void editMenuNeedsUpdate(MenuModel& menu);
    void buildViewMenus();
    void buildWindowAndHelpMenus();
    void buildDocumentMenus();
    void fileMenuNeedsUpdate(MenuModel& menu);
    void windowMenuNeedsUpdate(MenuModel& menu);
    void basketMenuNeedsUpdate(MenuModel& menu);
    void insertQuickLookItem();
    void setMenuState(MenuModel& menu, int onTag);

    std::unique_ptr<QBZTPreferencesDelegate> ownDelegate_;
    std::unique_ptr<QBZTPreferences> prefs_;
    MainMenus menus_;
    QTimer* updateTimer_ = nullptr;
    UpdateChecker checker_;
    Hooks hooks_;
    bool willTerminateDone_ = false;
};

} // namespace ferrow
