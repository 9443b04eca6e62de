#pragma once
// The list area of one result window: it makes the window's found-items
// controller, hands it the result, owns the list's model and every column the
// list can show, installs and writes back the column sessions, sorts by the
// header on a worker, follows the selection (status line, "selectionDidChange"),
// writes drags, measures folder sizes, and answers the menus and the search
// field. The outline view (results/ui) is a thin view over it, reached through
// QBZTResultListView; actions on the items go through ResultListActions.
#include "QBZTFoundItemsController.h"
#include "QBZTFoundItemsModel.h"
#include "QBZTResultPanel.h"
#include "ResultColumns.h"
#include "ResultListActions.h"

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace ferrow {

// The outline view as the list drives it. Main thread only.
class QBZTResultListView {
public:
    virtual ~QBZTResultListView() = default;
    // The found items of the selected rows, in row order.
    virtual FoundItemList selectedRows() const = 0;
    virtual qsizetype selectionCount() const = 0;
    // The last row selected; -1 with none.
    virtual qsizetype selectedRowNumber() const = 0;
    virtual void deselectAll() = 0;
    // Adds the rows to the selection (one selection change); the first is
    // scrolled into view.
    virtual void selectRows(const QList<qsizetype>& rows) = 0;
    virtual void scrollRowToVisible(qsizetype row) = 0;
    // Columns installed (left to right); the last one fills the view.
    virtual void installColumns(const QList<InstalledColumn>& columns) = 0;
    // The column's index from the left; -1 when not shown.
    virtual int visualIndexOfColumn(const QString& identifier) const = 0;
    virtual int columnWidth(const QString& identifier) const = 0;
    // The header's order (its indicator shows the first key).
    virtual QBZTSortDescriptors sortDescriptors() const = 0;
    virtual void setSortDescriptors(const QBZTSortDescriptors& descriptors) = 0;
    virtual void setSortIsByDupGroup(bool on) = 0;
    virtual void setFlagColumnIsInstalled(bool on) = 0;
    virtual void makeFirstResponder() = 0;
    // The focus after a sort: the list's, unless the user is typing in a
    // field of its window (a basket's name, the search field).
    virtual void takeFocusAfterSort() { makeFirstResponder(); }
    virtual void redisplay() = 0;
    // Widens the column, when it is narrower than the widest of its texts.
    virtual void fitColumnToTexts(const QString& identifier) { Q_UNUSED(identifier); }
    virtual void setStatusLine(const QString& text) = 0;
    // The outline view's registry number ("list" of "selectionDidChange").
    virtual qint32 registryNumber() const = 0;
};

class QBZTResultList;
class QBZTPathList;
// Makes the actions of each new result list (the actions library registers
// it); without one the list beeps for each action.
using ResultListActionsFactory = std::function<std::unique_ptr<ResultListActions>(QBZTResultList& list)>;
void SetResultListActionsFactory(ResultListActionsFactory factory);

// One entry of a menu whose title follows the installed columns.
struct FlagMenuRecord {
    std::function<void(const QString&)> setTitle;
    bool isSeparator = false;
    bool alreadyRemoved = false;
};
// The application's flag entries of the Result menu (shared by all windows);
// the application sets the provider, tests too.
void SetResultMenuFlagRecordsProvider(std::function<QList<FlagMenuRecord>&()> provider);
QList<FlagMenuRecord>& ResultMenuFlagRecords();

class QBZTResultList : public QObject, public QBZTFoundItemsDelegate, public QBZTWatchedJob {
    Q_OBJECT
public:
    explicit QBZTResultList(QBZTResultPanel* panel);
    ~QBZTResultList() override;

    void setView(QBZTResultListView* view);
    QBZTResultListView* view() const { return view_; }
    QBZTFoundItemsModel* model() const { return model_.get(); }
    void setActions(ResultListActions* actions) { actions_ = actions; }
    ResultListActions* actions() const { return actions_; }

    // ---- Loading -------------------------------------------------------------------
    // `listWithResult:delegate:`: starts the building of the found items.
    void listWithResult(const QVariantMap& result);
    QBZTFoundItemsController* foundItemsController() const { return controller_.get(); }
    bool isASearchForEmptyFoldersAfterTrashed() const { return emptyFoldersSearch_; }

    // ---- The watched job ----------------------------------------------------------------
    bool jobDidTerminate() const override { return jobDidTerminate_.load(); }
    double startTime() const override { return startTime_.load(); }
    bool canSelect() const { return canSelect_.load(); }
    bool isSort() const { return isSort_.load(); }
    bool isLabelling() const { return isLabelling_.load(); }
    bool isRemoving() const { return isRemoving_.load(); }
    bool notShowStop() const { return notShowStop_.load(); }
    qint32 labelledItemsCount() const { return labelledItemsCount_.load(); }
    qint32 itemsToLabelCount() const { return itemsToLabelCount_.load(); }
    // The job fields of the actions (removal and labels).
    void setStartTime(double seconds) { startTime_ = seconds; }
    void setIsLabelling(bool on) { isLabelling_ = on; }
    void setIsRemoving(bool on) { isRemoving_ = on; }
    void setNotShowStop(bool on) { notShowStop_ = on; }
    void setLabelCounts(qint32 labelled, qint32 toLabel)
    {
        labelledItemsCount_ = labelled;
        itemsToLabelCount_ = toLabel;
    }
    QBZTResultPanel* panel() const { return panel_; }
    bool isGatheringSize() const { return isGatheringSize_.load(); }
    qint32 foldersCount() const { return foldersCount_.load(); }
    qint32 calculatedfolders() const { return calculatedfolders_.load(); }
    bool isLiveSort() const { return isLiveSort_; }
    void setIsLiveSort(bool on) { isLiveSort_ = on; }

    // ---- QBZTFoundItemsDelegate ----------------------------------------------------------
    void setCanSelect(bool on) override { canSelect_ = on; }
    void setJobDidTerminated(bool on) override { jobDidTerminate_ = on; }
    void startToDisplayData() override;
    void updateList() override;
    void restoreHeaderListIfNeeded() override;
    void endToDisplayData() override;
    // The controller's automatic priority order: the header shows it and the
    // rows (the image browser shows the same ones) are sorted by it, at once
    // when the list is idle, else when the job under way ends.
    void setSortDescriptors(const QBZTSortDescriptors& descriptors) override;
    // The basket on display changes: the image browser's collapsed groups are
    // remembered for the previous basket (when there are any), and those of
    // the next basket are collapsed once its group table is built.
    void prepareToChangeiBrowserContent(QObject* oldBasketView) override;
    // The browser's collapsed groups now (set by the browser's view).
    std::function<QList<int>()> browserCollapsedGroups;
    // Whether the image browser is the view shown (set by the window's views).
    std::function<bool()> browserIsShown;
    // The remembered groups of the basket on display, once after each change
    // of basket (empty afterwards).
    QList<int> takeGroupsToCollapse();

    // ---- Columns --------------------------------------------------------------------------
    // `setListColumnsWithArray:`.
    void setListColumnsWithArray(const QVariantList& descriptors);
    QVariantList currColumnsArray() const { return currColumnsArray_; }
    bool flagColumnIsInstalled() const { return flagColumnIsInstalled_; }
    static QString collapsedGroupsKey() { return QStringLiteral("colapsedGroups"); }
    bool aMarkColumnIsInstalled() const;
    QBZTSortDescriptors defaultListSortDescriptors();
    void outlineViewColumnDidMove();
    void outlineViewColumnDidResize(const QString& identifier, int width);
    void changeChosenColumns(const QVariantList& columns);
    // The size scale or the precision changed: the sizes are written again
    // and their column widened to fit them.
    void sizeScaleDidChange();
    bool showBullet() const;

    // ---- Status line -------------------------------------------------------------------------
    void groupInfoForGroupId();
    QString statusLine() const { return statusLine_; }
    qint32 currSelectedGroup() const { return currSelectedGroup_; }

    // ---- Sorting ------------------------------------------------------------------------------
    // A header click: the header shows the new order; previous is the old one.
    void sortDescriptorsDidChange(const QBZTSortDescriptors& previous);
    void startToSort(const QBZTSortDescriptors& descriptors);
    // Sorts the displayed items and refreshes the view (main thread).
    void sortData();
    // Starts the sort of an order set while a job ran, once the list is idle.
    void startPendingPrioritySort();
    // After a flag changed (`updateMe`): a re-sort when sorted by "Flag" or
    // "Check", else a redraw.
    void updateMe();
    // Waits (running events) until no sort runs (tests, closing).
    bool waitForSort(int timeoutMs = 30000);

    // ---- Selection -------------------------------------------------------------------------------
    void outlineViewSelectionDidChange();
    void performChangeSelectionWork();
    FoundItemList selectedItems() const;
    // What the drawer is to show for the selection now: one item that exists,
    // or the empty state (none, or one without a path) with "isEmptySelection",
    // or two or more with "isMultipleSelection".
    void drawerSelection(FoundItemList* items, QString* flag) const;
    qsizetype selectionCount() const;
    FoundItemPtr itemAtSelectedRow() const;
    FoundItemPtr itemAtRow(qsizetype row) const;
    // The path of the one selected item, when it exists.
    QString path() const;
    // Type-select: the name for "Name", nothing for other columns.
    QString typeSelectString(const FoundItemPtr& item, const QString& identifier) const;
    // The first listed item with that path, or null.
    FoundItemPtr visibleItemWithPath(const QString& path) const;
    // x: the widths of the columns left of "Name", summed in column order
    // (cut to whole points after each addition); width: that of "Name".
    QRectF rectOfNameColumn() const;
    // The path shown in the path bar (empty for none).
    QString pathBarPath() const { return pathBarPath_; }

    // ---- Drag --------------------------------------------------------------------------------------
    // `writeItems:toPasteboard:toListedView:`; *written: items in the private type.
    std::unique_ptr<QMimeData> writeItems(const FoundItemList& items, qsizetype* written = nullptr);
    // The items of a drop of this window's own found items; empty otherwise.
    FoundItemList acceptedDrop(const QMimeData* data) const;
    void trashDraggedItems(const FoundItemList& items);
    qint32 windowSerial() const;

    // ---- Folder sizes --------------------------------------------------------------------------------
    void calculateFoldersSize();
    void abortJobAction();
    bool folderSizeTimerActive() const { return sizeTimer_ != nullptr; }

    // ---- Menus -----------------------------------------------------------------------------------------
    enum class MenuKind { Result, Context, Label, File, SortPopup, Other };
    void setupResultMenu();
    // The context menu is about to open; its first two entries' records.
    void contextMenuNeedsUpdate(const QList<FlagMenuRecord>& firstTwoEntries);
    void removeFlagItems(bool toCheck, bool contextMenu);
    bool contexMenuAlreadyRemoved() const { return contexMenuAlreadyRemoved_; }
    bool resultMenuAlreadyRemoved() const { return resultMenuAlreadyRemoved_; }
    bool validateMenuItem(MenuKind menu, int tag, bool keyWindowIsResultWindow = true) const;
    void contextualMenuAction(int tag);
    void resultMenuAction(int tag);
    // Label menu: 1 labels the selection, 2 the displayed basket's items.
    void labelMenuAction(int tag);
    // File menu set-up: what each entry shows.
    struct FileMenuState {
        bool revealEnabled = false;
        bool openEnabled = false;
        bool saveEnabled = false;
        bool quickLookShown = false;
        bool quickLookEnabled = false;
        QString quickLookTitle;
    };
    FileMenuState updateFileMenuItems(bool focusInList) const;
    // Where the keyboard focus is in the window, as the menus see it: the
    // outline view or the image browser, the path bar's table, elsewhere.
    enum class MenuFocus { List, PathBar, Elsewhere };
    // Make-basket menus: folder entries (1 to 3) and parent entries (4 to 6).
    // The target is the object the chosen entry acts through: this list, the
    // path bar, or none (the entry then acts on this list's one selected
    // item).
    struct BasketQuicklyState {
        enum class Target { None, List, PathBar };
        bool folderEnabled = false;
        bool parentEnabled = false;
        Target target = Target::None;
    };
    // pathBar: the path bar whose table has the focus (focus PathBar).
    BasketQuicklyState updateBasketQuicklyItems(MenuFocus focus, const QBZTPathList* pathBar = nullptr) const;
    void basketQuicklyAction(int tag);
    void newLocationBasketWithParent(bool parent, short option);
    void quickLookAction();
    void windowDidBecomeKey();
    void windowDidResignKey() { isKeyWindow_ = false; }

    // ---- Search field --------------------------------------------------------------------------------------
    // Tags 1, 2, 4, 100, 101: the choices; 9: Return with the text. Answers
    // the row selected, or -1.
    qsizetype toolBarSearchAction(int tag, const QString& text = {});

    void windowWillClose();

signals:
    // The displayed list was replaced.
    void listDidChange();
    void statusLineChanged(const QString& text);
    // "columnsMenuItemChosen" reached the key window: the columns chooser
    // is to be shown with {"columns", "isPriority"}.
    void columnsPanelRequested(const QVariantMap& info);

private:
    // What the model's texts depend on besides the items, as set now.
    ResultDisplayContext displayContext() const;
    void loadFoundItemsDidTerminate();
    void itemsDidChange();
    void sortItems();
    void finishSortDisplay();
    void doStartTimer(QBZTSortDescriptors descriptors);
    void endSortJob(const FoundItemList& kept);
    void selectItems(const FoundItemList& items);
    void updateProgressStatus();
    bool sessionSource(QString* session, bool* isUserBasket, QVariantList* source) const;
    void storeSession(const QString& session, bool isUserBasket, const QVariantList& columns, bool isMove);
    QString windowIdString() const;
    void beep() const;

    QPointer<QBZTResultPanel> panel_;
    QBZTResultListView* view_ = nullptr;
    ResultListActions* actions_ = nullptr;
    std::unique_ptr<ResultListActions> ownActions_;
    std::atomic<bool> isLabelling_{false};
    std::atomic<bool> isRemoving_{false};
    std::atomic<bool> notShowStop_{false};
    std::atomic<qint32> labelledItemsCount_{0};
    std::atomic<qint32> itemsToLabelCount_{0};
    std::unique_ptr<QBZTFoundItemsController> controller_;
    std::unique_ptr<QBZTFoundItemsModel> model_;

    std::atomic<bool> jobDidTerminate_{true};
    std::atomic<double> startTime_{0};
    std::atomic<bool> canSelect_{true};
    bool restoreCollapsedGroups_ = false;
    std::atomic<bool> isSort_{false};
    std::atomic<bool> columnsChanging_{false};
    std::atomic<bool> basketIsChanged_{false};
    bool emptyFoldersSearch_ = false;
    bool windowWillClose_ = false;
    bool isKeyWindow_ = false;
    bool isLiveSort_ = false;
    bool flagColumnIsInstalled_ = false;
    bool resultMenuAlreadyRemoved_ = false;
    bool contexMenuAlreadyRemoved_ = false;
    QList<FlagMenuRecord> contextMenuFlagArray_;
    bool contextMenuFlagArrayMade_ = false;
    QBZTSortDescriptors oldSortDescriptors_;
    bool oldIsAlreadyFull_ = false;
    // An order set while a job ran, to sort by once it ends.
    bool prioritySortPending_ = false;
    bool updatingList_ = false; // updateList sorts by the order itself
    QVariantList currColumnsArray_;
    qint32 currSelectedGroup_ = 0;
    qint32 oldCurrSelectedGroup_ = 0;
    QString currGroupInfo_;
    QString statusLine_;
    QString pathBarPath_;
    // The sort's and the folder sizes' waits for the main thread.
    std::shared_ptr<MainThreadGate> gate_ = MainThreadGate::create();
    std::thread sortThread_;

    std::atomic<bool> isGatheringSize_{false};
    std::atomic<qint32> foldersCount_{0};
    std::atomic<qint32> calculatedfolders_{0};
    std::atomic<bool> calcSizeWasStopped_{false};
    bool sizeHasActivated_ = false;
    QTimer* sizeTimer_ = nullptr;
    std::thread sizeThread_;
};

} // namespace ferrow
