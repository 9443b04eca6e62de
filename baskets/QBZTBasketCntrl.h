#pragma once
// The basket column of one result window, without its widgets.
//
// The column owns the stack of baskets beside the result list: the
// all-items basket (always first), one label basket per searched place, the
// smart baskets (the default pair of a duplicates search, saved records,
// baskets made through the smart-basket panel) and the manual and search
// baskets. It hands out their ids, keeps the saved basket records ("Baskets")
// in their stored form, follows the selection, counts the jobs that keep the
// window open, builds the four basket menus, writes and restores the basket
// information of saved results, and lays the baskets out large or small.
//
// Threads: every read or change of the basket list holds `notificationLock`;
// the lock is released around every message to a view state or a post. The
// views are made and placed on the main thread (callers on other threads
// wait). The widgets (baskets/ui) follow the signals below.
#include "QBZTBasketControllers.h"
#include "QBZTSmartBasketPanel.h"

#include "results/QBZTBasketColumn.h"
#include "results/QBZTResultPanel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ferrow {

// One entry of a basket menu as the column builds it; the widgets make
// QMenus from these lists.
struct BasketMenuEntry {
    QString title;
    int tag = 0;
    QString action;   // "makeActiveAction", "removeAction", ...; empty: none
    bool enabled = true;
    bool separator = false;
    QString toolTip;
    QVariant representedObject;
};
using BasketMenuList = QList<BasketMenuEntry>;

// One step of a size animation: a basket view (or the document, view null)
// moving from one frame to another.
struct BasketFrameChange {
    QPointer<QBZTBasketSuperview> view;   // null: the document view
    QRectF start;
    QRectF end;
};

class QBZTBasketCntrl : public QObject, public QBZTBasketColumn, public QBZTWatchedJob {
    Q_OBJECT
public:
    static constexpr int kPlaceholderTag = -1000;
    static constexpr int kMinWidth = 100;
    static constexpr int kMaxWidth = 500;

    explicit QBZTBasketCntrl(QObject* parent = nullptr);
    ~QBZTBasketCntrl() override;

    // ---- Set-up ----------------------------------------------------------------------
    void setResultPanel(QBZTResultPanel* panel) { resultPanel_ = panel; }
    // `awakeFromNib`: the all-items basket is made on the next turn of the
    // event loop (dropped if this column goes first).
    void awakeFromNib();
    // The observers of the window's notifications (object: its id text).
    void installNotifications(const QString& windowIdString);
    void windowWillClose();
    QString windowIdString() const { return windowId_; }
    QString idString() const;
    // The document view's width (the column's visible width).
    void setDocumentWidth(qreal width);
    qreal documentWidth() const { return docWidth_; }
    qreal documentHeight() const;

    // ---- QBZTBasketColumn --------------------------------------------------------------
    void setIsSameSearch(bool on) override { isSameSearch_ = on; }
    void setIsSearchSong(bool on) override { isSearchSong_ = on; }
    void setIsSearchExif(bool on) override { isSearchExif_ = on; }
    void setIsiTunes(bool on) override { isiTunes_ = on; }
    void setIsiPod(bool on) override { isiPod_ = on; }
    void setIsiPhoto(bool on) override { isiPhoto_ = on; }
    void setIsMail(bool on) override { isMail_ = on; }
    void setIsAperture(bool on) override { isAperture_ = on; }
    void setIsMulipleLocations(bool on) override { isMulipleLocations_ = on; }
    bool isMulipleLocations() const override { return isMulipleLocations_; }
    bool isSameSearch() const { return isSameSearch_; }
    void setItemsCheckedCount(quint32 count) override;
    quint32 itemsCheckedCount() const { return itemsCheckedCount_; }
    void setIsFolderCompareContent(bool on) override { isFolderCompareContent_ = on; }
    void setIsPriority(bool on) override { isPriority_ = on; }
    void setLocationPriorityInfo(const QVariantList& info) override;
    void setSavedBasketIsWorking(bool on) override { savedBasketIsWorking_ = on; }
    void setBasketSegBtnEnabled(bool on) override;
    bool basketSegBtnEnabled() const { return segEnabled_.load(); }
    QBZTResultPanel* resultPanelCntrl() const override { return resultPanel_; }
    void setFoundItemsCntrl(QBZTFoundItemsController* controller) override;

    int basketsCount() const override;
    int currSelected() const override { return currSelected_.load(); }
    int lastBasketPosition() const override { return basketsCount() - 1; }
    QObject* basketAtIndex(int index) const override;
    QString basketTitleAtIndex(int index) const override;
    void setNeedsDisplayOfBasketAtIndex(int index) override;
    void setNeedsDisplayOfMainBasketView() override { emit layoutChanged(); }
    void doAddLabelBaskets(const QVariantMap& info) override;
    int addSavedSmartBasket(const QVariantMap& record, bool makeIsKey) override;
    void createStrategyBasket(const QVariantMap& criteria) override;
    QVariantList sortedByIdBasketsDictionary(const QVariantMap& baskets) const override;
    void newSearchBasketWithDict(const QVariantMap& dict) override;
    void changeAllBasketIcon(int count) override;

    void jobForDisplayingDidStart() override;
    void jobForDisplayingDidEnd() override;
    void jobDidStartForBaketAtIndex(int index) override;
    void jobDidEndForBaketAtIndex(int index) override;
    void loadDefaultDidStartForBaketAtIndex(int index) override;
    void loadDefaultDidEndForBaketAtIndex(int index) override;
    bool jobDidTerminate() const override { return jobDidTerminate_.load(); }
    bool basketsCurrJobs() const override;
    double startTime() const override { return 0.0; }

    bool isBasketLabelAtIndex(int index) const override;
    bool isBasketManualAtIndex(int index) const override;
    bool isBasketSmartAtIndex(int index) const override;
    bool isUserBasketAtIndex(int index) const override;
    bool isServicesAtIndex(int index) const override;
    bool isRightBasketForDragAtIndex(int index) const override;
    int labelIDAtIndex(int index) const override;
    void setItemsCountForBasketAtIndex(int index, qint32 count) override;
    void setItemsSizeForBasketAtIndex(int index, quint64 size) override;
    std::optional<FoundItemList> smartItemsAtIndex(int index) const override;
    std::optional<FoundItemList> manualItemsAtIndex(int index) const override;
    void setSmartBasketItems(const FoundItemList& items, int index) override;
    QVariantMap searchCriteriaAtIndex(int index) const override;
    QVariantList smartBasketColumnsAtIndex(int index) const override;
    void setSmartBasketColumns(const QVariantList& columns, int index) override;
    QBZTSortDescriptors currentSortDescriptorsAtIndex(int index) const override;
    void setCurrentSortDescriptors(const QBZTSortDescriptors& descriptors, int index) override;
    void setCriteriaDescription(const QString& description, int index) override;
    void setCriteriaDescriptionInfos(const QVariantList& infos) override;
    void setiBrowserInfo(const QVariantMap& info, QObject* basketView) override;
    QVariantMap savediBrowserInfOfBasketAtIndex(int index) const override;

    // ---- More per-index questions ------------------------------------------------------
    bool isSelectedAllItemsBasket() const { return currSelected() == 0; }
    int basketKindIDWithIndex(int index) const;
    bool isMainBasketAtIndex(int index) const;
    bool isDefaultAtIndex(int index) const;
    qint32 itemsCountForBasketAtIndex(int index) const;
    quint64 itemsSizeForBasketAtIndex(int index) const;
    QString criteriaDescriptionOfMainBasket() const;
    QVariantList criteriaDescriptionInfosOfMainBasket() const;
    void itemWillRemoveFromAllBasket(const FoundItemPtr& item, bool isTrashed) override;
    void itemWillRemoveFromLabelBasket(const FoundItemPtr& item, int label, bool isTrashed) override;
    void updateAllNeededBaskets() override;
    void itemsDidReturn(const FoundItemList& items) override;
    // The size unit changed: every size is shown again.
    void sizeScaleIsChanged();
    QList<QBZTLabelBasketController*> allBasketsLabel() const;
    QStringList allManualBasketsName() const;
    QList<QBZTBasketController*> allNotEmptyUsersBaskets() const;

    // ---- The baskets ----------------------------------------------------------------------
    QBZTBasketController* controllerAtIndex(int index) const;
    QBZTBasketController* basketWithId(int basketId) const;
    int indexOfBasket(const QBZTBasketController* basket) const;
    QList<QBZTBasketController*> baskets() const;
    // Places a made basket at the bottom (main thread; from another thread
    // the caller waits).
    void addBasketView(QBZTBasketController* controller);
    // Takes a basket out of the window; the saved record stays.
    void removeBasket(QBZTBasketController* controller);
    // Null when the window closed before the basket could be shown.
    QBZTManualBasketController* initializeManualBasket(const QVariantMap& dict);
    // The selected rows of the list a manual basket learned from
    // "selectionDidChange".
    FoundItemList selectedListItems(const QBZTManualBasketController* basket) const;
    void selectionDidChange(qint32 listNumber);
    // The window's panel, made on first use (null when no panel is
    // registered).
    QBZTSmartBasketPanel* smartWindowCntrl();
    QVariantMap smartPanelSettings() const;
    // Shows the panel, empty (no record) or to modify the record.
    void initializeSmartBasket(const QVariantMap& record);
    bool criteriaIsValid(const QVariantMap& criteria) override;
    bool criteriaAppSuppIsIn(const QVariantMap& criteria, QBZTFoundItemsController* sender) override;
    void removeFoundItemFromBasket(QObject* basket, const FoundItemPtr& item, bool isTrashed) override;

    // ---- Selection, refused commands -------------------------------------------------------------
    void basketSelectionDidChanged(const QString& sender);
    void userInfoMessage();
    // Beeps and, the first time in the window's life, asks for the message.
    void refuseCommand();
    bool alreadyHappened() const { return alreadyHappened_; }
    int beepCount() const { return beeps_.load(); }

    // ---- Commands and menus ------------------------------------------------------------------------
    // -2 new smart basket, -3 new manual basket, -8 icon sizes. Answers
    // whether the command ran.
    bool basketAction(int tag);
    // Menu items aimed at the column are enabled with the segmented control.
    bool validateMenuItem() const { return segEnabled_.load(); }
    // The File menu's items -2 and -3 (enabled when the key window is a
    // result window).
    BasketMenuList updateFileMenuItems(const BasketMenuList& menu, bool keyWindowIsResult) const;
    BasketMenuList setupMakeActiveMenuWithMenu(const BasketMenuList& menu) const;
    BasketMenuList setupRemoveMenuWithMenu(const BasketMenuList& menu) const;
    BasketMenuList setupModifyMenuWithMenu(const BasketMenuList& menu) const;
    BasketMenuList setupDeleteMenuWithMenu(const BasketMenuList& menu) const;
    // The four lists of the application's Basket menu (items tagged 1 to 4),
    // built from the toolbar menus given (their title item is left out).
    QList<BasketMenuList> setupBasketMenus(const QList<BasketMenuList>& toolbarMenus) const;
    void makeActiveAction(int tag);
    void removeAction(int tag);
    void modifyAction(const QString& title, const QVariant& representedObject);
    void deleteAction(int tag, const QString& title);
    // Carries out the command of one entry of a basket menu (by its action).
    void basketMenuEntryAction(const BasketMenuEntry& entry);
    void serviceBasketMenuAction() {}

    // ---- Saved results ---------------------------------------------------------------------------------
    QVariantList allBasketsContentInfo(bool* hasManualBaskets) const override;
    // Restores counts by id and remakes the manual baskets, each filled from
    // its alias records by a restore of its own (allItemsFound: the name
    // tree as a BasketTreePtr, or the window's items). The local
    // notification "basketsDidTerminated" (object the column) follows at
    // once without manual baskets, else when the last one is restored; a
    // "savedCntrl" object of progressInfo is told basketsDidTerminated().
    void setAllBasketsContentInfo(const QVariantList& info, const QVariant& allItemsFound,
                                  const QVariantMap& progressInfo) override;

    // ---- Icon sizes and split view -----------------------------------------------------------------------
    void toggleSizeIconAction();
    void basketViewDidChange();
    // Lays every basket out in the size of the preference; the frames to
    // animate go out with `animateFrames`.
    QList<BasketFrameChange> changeAllBasketsSize();
    // Lays one basket out; gives its new height. Without animation the view
    // takes the new height at once.
    qreal changeBasketViewsSizeWithController(QBZTBasketController* controller, bool isSmallSize,
                                              bool withAnimation);
    void animationDidReachProgressMark() { QBZTBasketSuperview::setBasketSizeIsAnimating(false); }
    void animationDidEnd();
    static int constrainMaxCoordinate(int proposed) { return proposed > kMaxWidth ? kMaxWidth : proposed; }
    static int constrainMinCoordinate(int proposed) { return proposed < kMinWidth ? kMinWidth : proposed; }
    static int constrainSplitPosition(int proposed)
    {
        return proposed < kMinWidth ? kMinWidth : (proposed > kMaxWidth ? kMaxWidth : proposed);
    }
    // Opens or closes a basket's value box (the triangle); the baskets below
    // move by the change of height.
    bool triangleAction(QBZTBasketController* controller, bool open);

    // ---- Smart baskets and deletion ------------------------------------------------------------------------
    QVariantMap defaultBasketForAllButOne(bool allButOne, const QVariantMap& options);
    QVariantMap priorityBasketWitArray(const QVariantList& locsInfo, int whichBasket, const QVariantMap& options);
    void activateBasketWithId(int basketId);
    void createSmartBasket(const QVariantMap& criteria, const QString& description, const QVariantList& columns,
                           int basketId);
    void modifySmartBasket(const QVariantMap& criteria, const QString& description, const QVariantList& columns,
                           int basketId, bool criteriaIsSame);
    void createBasketWithLocation(const QVariantMap& info);
    // Deletes a saved smart basket (record and all), after the question.
    // Answers whether the record was deleted.
    bool deletebasketWithId(int basketId, const QString& basketName);
    void deleteManualBasket(const QString& sender);
    void contextualBasketMenuAction(const QString& sender, int tag);
    // Saved descriptions name each location label by an image (the object
    // character) followed by one character and the label basket's name up to
    // the next double quote: the images and names are refreshed for this
    // window. start: where the search begins, left where it stopped.
    QString changeSavedLabelNames(const QString& html, const QVariantList& labels, int* start) const;

    // The default pair for the found-items controller: both records keyed by
    // name (report pair, or priority pair when priorities are active).
    QVariantMap defaultBaskets();

    // ---- "Baskets" records -----------------------------------------------------------------------------------
    // Makes records 1 and 2 when "Baskets" lacks them ("Last Basket id" at
    // least 2); answers whether anything was added (and saved).
    static bool ensureBuiltInBaskets();
    static QVariantMap builtInRecord(bool allButOne);
    static QVariantMap savedBaskets();
    // Rich text of a plain name (the stored "Description Data" form).
    static QByteArray descriptionDataWithText(const QString& text);
    // "Description Data" as rich text; empty for data that is none.
    static QString descriptionFromData(const QVariant& data);

signals:
    // Main thread.
    void basketAdded(ferrow::QBZTBasketController* controller);
    void basketRemoved(ferrow::QBZTBasketController* controller);
    void layoutChanged();
    void animateFrames(const QList<ferrow::BasketFrameChange>& changes, int durationMs);
    void beeped();
    void segEnabledChanged(bool on);

private:
    void doShowBaskets();
    void restoreManualBaskets(const QList<QVariantMap>& entries, const QVariant& allItemsFound,
                              const QVariantMap& progressInfo);
    void initializeAllItemsBasket(const QVariantMap& dict);
    void initializeLabelBasket(const QVariantMap& dict, int label);
    int initializeMultipleLabelBasketsWithDict(const QVariantMap& dict, int label, int whichApp);
    // The basket's view made and placed on the main thread; false (the
    // controller deleted) when the window closed first.
    bool makeOnMain(QBZTBasketController* controller);
    // Makes and places several baskets in one turn of the main thread, in
    // their order; those not placed (the window closed first) are deleted.
    void makeAllOnMain(std::vector<QBZTBasketController*>& controllers);
    void moveBasketViewUpGreaterThan(qreal y, qreal offset);
    QBZTSmartBasketController* smartAt(int index) const;
    BasketMenuList buildRecordsMenu(const BasketMenuList& menu, int keep, const QString& action,
                                const std::function<bool(int)>& listed, bool placeholder) const;
    void postSelection(QBZTBasketSuperview* view);
    void postLocal(const QString& name, QBZTBasketSuperview* view);
    void relayoutFrom(int index);

    QPointer<QBZTResultPanel> resultPanel_;
    QPointer<QBZTFoundItemsController> foundItems_;
    QString windowId_;
    mutable QRecursiveMutex notificationLock_;
    QList<QPointer<QBZTBasketController>> basketsArray_;
    std::atomic<int> currSelected_{0};
    bool alreadyHappened_ = false;
    std::atomic<int> beeps_{0};
    std::atomic<bool> jobDidTerminate_{true};
    std::atomic<bool> isSameSearch_{false}, isSearchSong_{false}, isSearchExif_{false};
    std::atomic<bool> allBasketIsWorking_{false}, labelBasketIsWorking_{false}, savedBasketIsWorking_{false};
    std::unique_ptr<QBZTSmartBasketPanel> smartWindowCntrl_;
    bool panelTried_ = false;
    std::atomic<int> manualCreatedCount_{0};
    std::atomic<int> localCurrentJobs_{0}, defalultCurrentJobs_{0};
    bool isStrategy_ = false;
    std::atomic<quint32> itemsCheckedCount_{0};
    std::atomic<bool> isiPhoto_{false}, isAperture_{false}, isMail_{false}, isiTunes_{false}, isiPod_{false},
        isMulipleLocations_{false};
    std::atomic<bool> isFolderCompareContent_{false};
    std::atomic<bool> isPriority_{false};
    QVariantList priorityLocationsInfo_;
    std::atomic<bool> segEnabled_{true};
    qreal docWidth_ = 200;
    qreal docHeight_ = 0;
    std::atomic<bool> closing_{false};
    QList<QPointer<QObject>> animatingMasks_;
};

} // namespace ferrow

Q_DECLARE_METATYPE(ferrow::BasketFrameChange)
