#pragma once
// The result window's widgets: a thin view over QBZTResultPanel.
//
// Toolbar (built from the panel's item descriptions), the found items in a
// QTreeView over QBZTFoundItemsModel, and the status line (spinner, text,
// Stop button). Window events (activation, close) go to the panel, which
// decides.
#include "results/QBZTResultPanel.h"

#include <QMainWindow>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolBar;
class QTimer;
class QTreeView;

namespace ferrow {

class QBZTFoundItemsModel;
class QBZTFoundListOutlineView;
class QBZTResultViews;
class QBZTQuickLookWindow;
class QBZTResultDrawer;
class QBZTResultDrawerView;

class QBZTResultWindow : public QMainWindow, public QBZTResultWindowView {
    Q_OBJECT
public:
    explicit QBZTResultWindow(QWidget* parent = nullptr);
    ~QBZTResultWindow() override;

    QBZTResultPanel& panel() { return *panel_; }
    QBZTFoundListOutlineView* listView() const { return view_; }
    QMenu* contextMenu() const { return cMenu_; }
    QLabel* infoField() const { return infoFld_; }
    QLabel* itemsInfoField() const { return itemsInfoFld_; }
    // The status line's note of the items the search left out; a click
    // lists them with their reasons. Hidden when nothing was left out.
    QPushButton* skippedItemsButton() const { return skippedBtn_; }
    void showSkippedItems();
    QBZTFoundItemsModel* model() const { return model_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The basket column beside the list (null when none was installed).
    QWidget* basketColumn() const { return basketColumn_; }
    QSplitter* splitter() const { return splitter_; }
    // The list and the image browser with their path bars.
    QBZTResultViews* resultViews() const { return resultViews_; }

    // Makes the basket column of a new window: the factory builds the column
    // widget, gives the panel its column (setBasketCntrl) and answers the
    // widget, which the window places left of the list. Set once at start-up.
    using BasketColumnFactory = std::function<QWidget*(QBZTResultWindow& window)>;
    static void setBasketColumnFactory(BasketColumnFactory factory);
    // Gives a new window the application's menu bar. Set once at start-up.
    using MenuBarInstaller = std::function<void(QBZTResultWindow& window)>;
    static void setMenuBarInstaller(MenuBarInstaller installer);
    QLineEdit* searchField() const { return searchField_; }

    // QBZTResultWindowView.
    void setWindowTitleText(const QString& title) override;
    void moveWindowBy(int dx, int dy) override;
    void showWindow(bool activate) override;
    void setStatusText(const QString& text) override;
    void setSpinning(bool on) override;
    void setStopButtonVisible(bool on) override;
    void setSearchPlaceholder(const QString& text) override;
    void beep() override;
    QObject* windowObject() override { return this; }
    void openDrawer() override;
    void toggleQuickLook() override;

    // The drawer beside the list and the Quick Look window it feeds.
    QBZTResultDrawer* resultDrawer() const { return drawer_; }
    QBZTResultDrawerView* drawerView() const { return drawerView_; }
    QBZTQuickLookWindow* quickLookWindow() const { return quickLook_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildToolbar();
    void buildList();
    void buildStatusLine();
    void buildContextMenu();
    QWidget* buildResultViews();
    // The basket column at its width in the split view's room now.
    void placeBasketColumn();
    void fitFirstSize();
    void fitBasketBar();
    // The drawer, its toolbar items and the selection it follows
    // (QBZTResultWindowDrawer.cpp).
    void installDrawer();
    void showSelectionInDrawer();
    // The 16 x 16 square of the item in the list from which Quick Look
    // opens (28 right of and 18 below the top-left of its Name cell, screen
    // coordinates); empty when the item is not a shown row.
    QRect rectOfItem(const FoundItemPtr& item) const;
    void placeQuickLook();
    void fitItemsInfo();
    void showContextMenu(const QPoint& pos);
public:
    // Sets the context menu up as it is about to open (titles, enabling).
    void prepareContextMenu();
private:
    void searchEntered();
    void toolbarItemAction(const QString& target, const QString& action, int tag);
    void updateToolbarEnabled();
    QMenu* buildSearchMenu();

    std::unique_ptr<QBZTResultPanel> panel_;
    QToolBar* toolbar_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QMenu* searchMenu_ = nullptr;
    QBZTFoundListOutlineView* view_ = nullptr;
    QBZTResultViews* resultViews_ = nullptr;
    QMenu* cMenu_ = nullptr;
    QWidget* trashButton_ = nullptr;
    QWidget* basketColumn_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QBZTFoundItemsModel* model_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* infoFld_ = nullptr;
    QLabel* itemsInfoFld_ = nullptr;
    QPushButton* abortJobBtn_ = nullptr;
    QPushButton* skippedBtn_ = nullptr;
    void updateSkippedItemsButton();
    // Asks the panel whether the window may close, the close box held back.
    bool askMayClose();

    bool closing_ = false;
    bool askingToClose_ = false;
    QBZTResultDrawer* drawer_ = nullptr;
    QBZTResultDrawerView* drawerView_ = nullptr;
    QBZTQuickLookWindow* quickLook_ = nullptr;
    // Saves the window's state once the divider rests.
    QTimer* saveStateTimer_ = nullptr;
    // The basket column's width: the stored one, then the user's.
    int columnWidth_ = 0;
};

} // namespace ferrow
