#pragma once
// The baskets of a result window's basket column, without their widgets.
//
// Every basket is a pair: a controller (what the column asks) and a view
// state (`QBZTBasketSuperview`: what the row shows and how a click on it
// selects it). The view state is the "view" of the bus: its registry text is
// the "sender" of "basketSelectionDidChange". The widgets in baskets/ui only
// draw a view state and forward clicks to it.
//
// Geometry is kept in the column's document coordinates (y downwards, the
// first basket at the top): `frame` of a view state is its row.
#include "results/QBZTFoundItem.h"
#include "results/QBZTSortDescriptor.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

#include <QImage>
#include <QMimeData>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace ferrow {

// Basket ids.
namespace basketid {
inline constexpr int kAllItems = 1000000;
inline constexpr int kLabelBase = 2000000;
inline constexpr int kManualBase = 1000000;
inline constexpr int kDefaultOne = -2;      // one item / masters
inline constexpr int kDefaultAllButOne = -1; // all but one / items to remove
inline constexpr int kBuiltInOne = 1;
inline constexpr int kBuiltInAllButOne = 2;
inline constexpr int kServiceBelow = -99;
} // namespace basketid

// Heights of a basket's title band, in points.
inline constexpr qreal kLargeBandHeight = 46;
inline constexpr qreal kSmallBandHeight = 26;
inline constexpr qreal kLargeIconSide = 32;
inline constexpr qreal kSmallIconSide = 16;

// The row state of one basket (`QBZTBasketSuperview` with the common view
// contract). Values are plain fields any thread may set; `changed` tells the
// widget (queued to the main thread).
class QBZTBasketSuperview : public QObject {
    Q_OBJECT
public:
    explicit QBZTBasketSuperview(QObject* parent = nullptr);

    // The result window's identity on the bus and the lock-free click rules.
    void setWindowIdString(const QString& id) { windowId_ = id; }
    QString windowIdString() const { return windowId_; }
    QString idString() const;

    // ---- Selection -------------------------------------------------------------
    bool isKey() const { return isKey_; }
    void setIsKey(bool on);
    // A click released inside the highlighted band (`mouseDown:` once the
    // mouse is up): ignored when selected; refused with a beep (and one
    // "userInfoMessage" per display job) while the list is being filled or
    // the start-up load fills this basket;
    // otherwise the basket becomes key and "basketSelectionDidChange" is
    // posted. Answers whether the click selected the basket.
    bool clickInHighlight();
    void setDiplayingIsWorking(bool on);
    bool displayingIsWorking() const { return displayingIsWorking_; }
    void setAlreadyHappened(bool on) { alreadyHappened_ = on; }
    bool alreadyHappened() const { return alreadyHappened_; }
    int beepCount() const { return beeps_; }

    // ---- Title and values -------------------------------------------------------------
    QString title() const;
    void setTitle(const QString& title);
    qint32 foundCount() const { return foundCount_.load(); }
    quint64 foundSize() const { return foundSize_.load(); }
    void setFoundCount(qint32 n);
    void setFoundSize(quint64 n);
    qint32 trashedCount() const { return trashedCount_.load(); }
    quint64 trashedSize() const { return trashedSize_.load(); }
    void setTrashedCount(qint32 n);
    void setTrashedSize(quint64 n);
    qint32 removedCount() const { return removedCount_.load(); }
    quint64 removedSize() const { return removedSize_.load(); }
    void setRemovedCount(qint32 n);
    void setRemovedSize(quint64 n);
    qint32 checkedCount() const { return checkedCount_.load(); }
    // Shown at once / stored only (shown at the next title change).
    void setCheckedCount(qint32 n);
    void setItemsCheckedCount(qint32 n) { checkedCount_ = n; }
    // What the value box lists for this kind of basket.
    bool showsRemoved() const { return showsRemoved_; }
    bool showsChecked() const { return showsChecked_; }
    void setShows(bool removed, bool checked) { showsRemoved_ = removed; showsChecked_ = checked; }

    // ---- Size mode and leaving items ----------------------------------------------------
    void setIsFolderCompareContent(bool on) { isFolderCompareContent_ = on; }
    bool isFolderCompareContent() const { return isFolderCompareContent_; }
    // An item leaves the result: trashed or removed values grow by its size
    // (with or without folder contents, by the size mode). With
    // countsRemoved NO (smart baskets) found values go down instead of the
    // removed ones growing.
    void removeFoundItem(const FoundItemPtr& item, bool isTrashed);
    // A moved item came back (an undone move): the removed values it added
    // go down again. Found values are set by the basket that counts again.
    void returnFoundItem(const FoundItemPtr& item);
    void setCountsRemoved(bool on) { countsRemoved_ = on; }

    // ---- Icon ------------------------------------------------------------------------------
    // The icon resource last chosen, without its size suffix ("Basket.png").
    QString currentImageName() const;
    void changeIconSizeWithName(const QString& name);
    // The file to show now: the "_16" variant while small baskets are chosen
    // and the column is not animating.
    QString iconFileName() const;
    static void setBasketSizeIsAnimating(bool on);
    static bool basketSizeIsAnimating();
    // A label basket's label image number (-1: none).
    int labelNumber() const { return label_; }
    void setLabelNumber(int label) { label_ = label; }

    // ---- Jobs -----------------------------------------------------------------------------
    bool jobInProgress() const { return jobInProgress_; }
    bool loadDefaultIsWorking() const { return loadDefaultIsWorking_; }
    void setJobInProgress(bool on);
    void setLoadDefaultIsWorking(bool on);

    // ---- Value box and geometry ----------------------------------------------------------------
    bool isOpen() const { return isOpen_; }
    void setIsOpen(bool on) { isOpen_ = on; }
    qreal infoHeight() const { return infoHeight_; }
    void setInfoHeight(qreal h) { infoHeight_ = h; }
    QRectF frame() const;
    void setFrame(const QRectF& r);
    // Height of the title band now (large or small).
    qreal bandHeight() const;
    void setBandHeight(qreal h);
    bool triangleLocked() const { return triangleLocked_; }
    void setTriangleLocked(bool on) { triangleLocked_ = on; }

    // ---- Image-browser state -----------------------------------------------------------------
    QVariantMap iBrowserInfo() const;
    void setiBrowserInfo(const QVariantMap& info);

    // `adjustSizeOfField:`: the width of a value field at x so that it ends
    // 7 points inside a view of viewWidth; 0 when it starts beyond the view.
    // A field is never widened.
    static qreal adjustSizeOfField(qreal x, qreal width, qreal viewWidth);

    // A tool tip for the row.
    QString toolTip() const;
    void setToolTip(const QString& t);

    // Redraw request (also emitted by every setter).
    void setNeedsDisplay() { emit changed(); }

signals:
    void changed();
    void beeped();

private:
    // Sets a value, then tells the widget.
    template <class Field, class Value>
    void setAndShow(Field& field, Value value)
    {
        field = value;
        emit changed();
    }
    // A value kept under the lock, read or set.
    template <class T>
    T lockedValue(const T& field) const
    {
        QMutexLocker lock(&mutex_);
        return field;
    }
    template <class T>
    void setLocked(T& field, const T& value)
    {
        QMutexLocker lock(&mutex_);
        field = value;
    }

    QString windowId_;
    bool isKey_ = false;
    bool displayingIsWorking_ = false;
    bool alreadyHappened_ = false;
    int beeps_ = 0;
    mutable QMutex mutex_;
    QString title_;
    QString toolTip_;
    std::atomic<qint32> foundCount_{0}, trashedCount_{0}, removedCount_{0}, checkedCount_{0};
    std::atomic<quint64> foundSize_{0}, trashedSize_{0}, removedSize_{0};
    bool showsRemoved_ = true;
    bool showsChecked_ = false;
    bool countsRemoved_ = true;
    bool isFolderCompareContent_ = false;
    QString currentImageName_;
    int label_ = -1;
    std::atomic<bool> jobInProgress_{false};
    std::atomic<bool> loadDefaultIsWorking_{false};
    bool isOpen_ = false;
    bool triangleLocked_ = false;
    qreal infoHeight_ = 60;
    QRectF frame_;
    qreal band_ = kLargeBandHeight;
    QVariantMap iBrowserInfo_;
};

// The basket controller: what the column knows of every kind.
class QBZTBasketController : public QObject {
    Q_OBJECT
public:
    enum Kind { AllItems = 1, Label = 2, Smart = 3, Manual = 4 };
    explicit QBZTBasketController(QObject* parent = nullptr);
    ~QBZTBasketController() override;

    virtual Kind kind() const = 0;
    virtual int basketId() const = 0;
    virtual QString basketIdString() const { return QString::number(basketId()); }
    // `initializeBasket`: builds the view state (main thread).
    virtual void initializeBasket();
    QBZTBasketSuperview* basketView() const { return view_; }
    // The large height of the closed basket (the nib frame).
    qreal bigHeight() const { return kLargeBandHeight; }
    QString title() const { return view_ ? view_->title() : QString(); }

    QBZTSortDescriptors currentSortDescriptors() const;
    bool hasSortDescriptors() const;
    // A null (nullopt) argument keeps the held copy; an equal one too.
    void setCurrSortDescriptors(const std::optional<QBZTSortDescriptors>& descriptors);

    void setIsFolderCompareContent(bool on) { isFolderCompareContent_ = on; }
    bool isFolderCompareContent() const { return isFolderCompareContent_; }
    // Whether the basket's icon shows it empty.
    bool wasEmpty() const { return wasEmpty_.load(); }

protected:
    virtual void awakeFromNib() {}
    // The icon follows the basket's emptiness: the full or the empty icon,
    // changed only when that state flips.
    void followEmptiness(bool empty, const QString& fullIcon, const QString& emptyIcon);
    QBZTBasketSuperview* view_ = nullptr;
    bool isFolderCompareContent_ = false;
    std::atomic<bool> wasEmpty_{true};

private:
    mutable QMutex sortMutex_;
    std::optional<QBZTSortDescriptors> cDescriptors_;
};

// The all-items basket (id 1000000).
class QBZTAllItemsBasketController : public QBZTBasketController {
    Q_OBJECT
public:
    explicit QBZTAllItemsBasketController(const QVariantMap& dict, QObject* parent = nullptr);
    Kind kind() const override { return AllItems; }
    int basketId() const override { return basketid::kAllItems; }
    // The icon follows the count: "Basket" while items are found, else
    // "Empty_Basket"; changed only when that state flips.
    void changeBasketIcon(int count);
    // The search-criteria text of the value box (its view redraws).
    void setDescription(const QString& html);
    QString criteriaDescription() const { return description_; }
    void setDescriptionInfos(const QVariantList& infos) { infos_ = infos; }
    QVariantList criteriaDescriptionInfos() const { return infos_; }

    // The display options of the value box: tag 0 "Show Alternate Color BKGD
    // Group", tag 1 "Show Bullet Group"; saved, then
    // "optionListGroupViewDidChange" is posted.
    static void matrixAction(int tag, bool on);
    // The disclosure rows: tag 1 (search criteria) is element 0 of "All items
    // basket triangle value", any other tag element 1.
    static void storeTriangleValue(int tag, bool open);
    // The value box's triangle: refused (beep, answers false) while this
    // basket is being computed.
    bool triangleAction(bool open);

protected:
    void awakeFromNib() override;

private:
    QString description_;
    QVariantList infos_;
};

// A label basket: one searched place (id 2000000 + label).
class QBZTLabelBasketController : public QBZTBasketController {
    Q_OBJECT
public:
    QBZTLabelBasketController(const QVariantMap& dict, int label, QObject* parent = nullptr);
    Kind kind() const override { return Label; }
    int basketId() const override { return basketid::kLabelBase + label_; }
    QString basketIdString() const override { return path_; }
    int theFerrowLabel() const { return label_; }
    QString path() const { return path_; }
    QString name() const { return name_; }
    bool isApplSupport() const { return isApplSupport_; }
    bool isAperture() const { return isAperture_; }
    QString appSuppPath() const { return appSuppPath_; }
    QString containerImagePath() const { return containerImagePath_; }
    // The icon shown: the place's icon, or with a container picture the
    // library's icon with the picture in its lower right quarter (32 x 32).
    QImage image() const;
    // The 32 x 32 icon with the picture scaled to 16 x 16 in the lower right
    // quarter; the plain icon (scaled to 32) when the picture is null.
    static QImage composeContainerIcon(const QImage& icon, const QImage& picture);
    // The place the context menu reveals: the library for an Aperture
    // container, the path otherwise.
    QString revealPath() const { return isAperture_ && isApplSupport_ ? appSuppPath_ : path_; }
    // The context menu's item: reveals revealPath() in the file manager.
    void contextualMenuAction();
    // The value box's spinner turns while the basket is computed and its box
    // is open (the triangle is served during a job too).
    bool spinnerTurns() const { return view_ && view_->jobInProgress() && view_->isOpen(); }
    // The label image's tooltip text before the place (the nib's text).
    static QString nibToolTip();

protected:
    void awakeFromNib() override;

private:
    int label_ = 0;
    QString path_, name_, appSuppPath_, containerImagePath_;
    bool isApplSupport_ = false;
    bool isAperture_ = false;
    QImage image_;
};

// How label baskets reveal a place (the application installs the file
// manager's reveal; without one the folder holding the place is opened).
void SetBasketRevealer(std::function<bool(const QString& path)> revealer);

// A smart basket: criteria, columns and the items the search chose.
class QBZTSmartBasketController : public QBZTBasketController {
    Q_OBJECT
public:
    // criteria: "ToolTip" is taken out of it; its "basketName" is the title.
    QBZTSmartBasketController(QVariantMap criteria, const QString& description, QObject* parent = nullptr);
    Kind kind() const override { return Smart; }
    int basketId() const override { return basketId_.load(); }
    void setId(int id) { basketId_ = id; }
    QVariantMap criteriaDict() const;
    void setCriteriaDict(const QVariantMap& criteria);
    QVariantList columns() const;
    void setColumns(const QVariantList& columns);
    bool isDefault() const { return isDefault_; }
    void setIsDefault(bool on) { isDefault_ = on; }
    QString description() const { return descr_; }
    void setDescription(const QString&) {}
    // nullopt while the items are still to be computed. Items that left the
    // result (group -1) are dropped on the first read after a removal.
    std::optional<FoundItemList> items();
    void setItems(const std::optional<FoundItemList>& items);
    qsizetype numberOfItems() const;
    void removeFoundItem(const FoundItemPtr& item, bool isTrashed);
    void changeBasketIcon();
    // Asks the basket's row to open its name field (now, or as soon as the
    // row exists); the row takes the request when it opens the field.
    void openFieldName();
    bool takeNameFieldRequest() { return std::exchange(nameFieldRequested_, false); }

signals:
    void nameFieldRequested();

protected:
    void awakeFromNib() override;

private:
    mutable QMutex mutex_;
    bool nameFieldRequested_ = false;
    std::atomic<int> basketId_{0};
    QVariantMap criteria_;
    QVariantList columns_;
    QString descr_;
    QString toolTip_;
    bool isDefault_ = false;
    std::optional<FoundItemList> items_;
    bool isChanged_ = false;
};

// The name tree that matches saved basket items with the items of a reopened
// window: a node goes left of a node whose item name orders below its own
// (ignoring case), right otherwise (equal names go right).
struct TreeForBasket {
    FoundItemPtr item;
    std::unique_ptr<TreeForBasket> left;
    std::unique_ptr<TreeForBasket> right;
};
using BasketTreePtr = std::shared_ptr<const TreeForBasket>;
void AddNodeToBasketTree(std::unique_ptr<TreeForBasket>& root, const FoundItemPtr& item);
BasketTreePtr BuildBasketTree(const FoundItemList& items);
// `searchNode:toTree:foundArray:`: the item of the tree whose name equals
// the target's name (case ignored) and whose device and inode are the
// target's; null when none.
FoundItemPtr SearchBasketTree(const TreeForBasket* node, const FileRef& target);

// YES while a restored manual basket is being set up or a search basket
// being filled anywhere in the process (a name being edited never holds it).
bool ManualBasketIsWorking();

// A manual or search basket (id 1000000 + creation number). The controller
// keeps the basket's items itself; drops, the remove button, the Delete key
// and the restore of saved results are decided here, the row only draws.
class QBZTManualBasketController : public QBZTBasketController {
    Q_OBJECT
public:
    // dict: "count", "isFolderCompareContent", "delegate" (the column's
    // registry text), "searchBasketDict" {"name", "items"} for a search basket.
    explicit QBZTManualBasketController(const QVariantMap& dict, QObject* parent = nullptr);
    ~QBZTManualBasketController() override;
    Kind kind() const override { return Manual; }
    int basketId() const override { return basketid::kManualBase + count_; }
    int count() const { return count_; }
    bool isSearchBasket() const { return isSearchBasket_.load(); }

    // The column's questions and lookups (set by the column).
    std::function<QStringList()> allManualBasketsName;
    std::function<FoundItemPtr(quint32)> itemWithSerial;
    // Called on the main thread when this basket's restore has ended (after
    // its items and icon are in). Without it the basket with "basketsFound"
    // 0 ends the reader's job itself.
    std::function<void()> restoreDidEnd;

    // ---- Items -----------------------------------------------------------------------------
    // Pruned of items that left the result (group -1) when some did.
    std::optional<FoundItemList> items();
    qsizetype numberOfItems() const;
    quint64 size() const;
    // `additems:`: each item once (by identity); answers how many were added.
    int additems(const FoundItemList& items);
    void setItems(const FoundItemList& items) { additems(items); }
    // An item leaves the result: it leaves the basket's list now, and count,
    // size and icon are those of the items left.
    void removeFoundItem(const FoundItemPtr& item, bool isTrashed);
    // A member that left came back (an undone move): it is listed again and
    // the count and size are those of the members in the result.
    void returnFoundItem(const FoundItemPtr& item);
    // The remove button: the given selected items that are in the basket go;
    // "basketSelectionDidChange" follows. Answers how many went.
    int removeAction(const FoundItemList& selected);
    // "selectionDidChange": the list's registry number and its selection
    // count; the remove button is enabled when the basket is selected and
    // rows are selected.
    void selectionDidChange(qint32 listNumber, qsizetype selectionCount);
    qint32 listNumber() const { return listNumber_.load(); }
    bool removeEnabled() const { return removeEnabled_.load(); }
    void changeBasketIcon();

    // ---- Drops -----------------------------------------------------------------------------
    // `draggingEntered:`: a search basket, a drag without the private type
    // or the selected basket refuses; otherwise the outline shows.
    bool draggingEntered(bool hasFoundItemsType);
    // `draggingUpdated:`: the outline crawls (phase + 1).
    bool draggingUpdated();
    void draggingExited();
    // `performDragOperation:`: the serials of a payload of this window and
    // process are looked up among the window's items; anything else adds
    // nothing. windowSerial: the window's registry number.
    bool performDragOperation(const QMimeData* data, qint32 windowSerial);
    bool locHighlight() const { return locHighlight_.load(); }
    qreal dashPhase() const { return dashPhase_; }

    // ---- Naming -----------------------------------------------------------------------------
    bool nameFieldOpen() const { return fieldOpen_.load(); }
    // New basket: "New_Manually_Basket" with the creation number, then open.
    void openFieldName();
    // Opens the name for editing (double click); the row shows the field.
    void openField();
    // End of editing: a non-empty text that differs becomes the title.
    void titleAction(const QString& text);
    void setTitle(const QString& t) { titleAction(t); }
    bool isNameAlreadyTaken(const QString& name, bool showFeedback) const;

    // ---- Search baskets ----------------------------------------------------------------------
    void initializeSearchBasketWithDict(const QVariantMap& dict);
    // A free name: the proposed one, else "%@ #%d" with 1, 2, ...
    static QString uniqueSearchName(const QString& proposed, const QStringList& taken);
    void setIsKeyForSearchType(bool on);

    // ---- Deleting -----------------------------------------------------------------------------
    // Delete or Backspace: posts "deleteManualBasket" when the basket is
    // selected and focused; answers whether the key was taken.
    bool performKeyEquivalent(int qtKey, bool isActive);
    void contextualMenuAction();

    // ---- Saved results ------------------------------------------------------------------------------
    // One alias record per item (an item without one is left out).
    QVariantList itemsAliasData();
    // Starts the restore thread. allItemsFound: a BasketTreePtr, or a
    // FoundItemList the tree is built from. progressInfo: "progress" (a
    // QObject answering wasStopped()), "savedCntrl" (the registry number of
    // the reader, which answers setProcessedCount(qint64) and
    // basketsDidTerminated()), "basketsFound" (the baskets still to restore
    // after this one).
    void setItemsWithAliasData(const QVariantList& aliases, const QVariant& allItemsFound,
                               const QVariantMap& progressInfo);
    // Feeds the reader's count every 0.1 s until the restore ends.
    void installTimer(const QVariantMap& info);
    quint32 alreadyProcessed() const { return alreadyProcessed_.load(); }
    bool jobIsTerminated() const { return jobIsTerminated_.load(); }
    // Waits for the restore thread (tests, closing).
    void waitForRestore();
    // The reader named by "savedCntrl" of a progress dictionary: a registry
    // number (an object in the dictionary itself is taken as it is); null
    // when it is gone.
    static QObject* savedResultReader(const QVariantMap& info);
    // Runs on the restore thread once the aliases are looked up, before the
    // found items go into the basket (tests hold the restore there).
    static void setRestoreLookedUpHook(std::function<void()> hook);

signals:
    void nameFieldOpened();

protected:
    void awakeFromNib() override;

private:
    void doSetAliases(QVariantList aliases, BasketTreePtr tree, QVariantMap progress);
    void setFoundValues();
    FoundItemList itemsHeld() const;
    // Count, size and icon from the items held.
    void showHeldValues();
    quint64 sizeOfItem(const FoundItemPtr& item) const;
    void postFromView(const QString& name);

    int count_ = 0;
    QString delegate_;
    std::atomic<bool> isSearchBasket_{false};
    mutable QMutex mutex_;
    FoundItemList items_;
    quint64 size_ = 0;
    bool isChanged_ = false;
    std::atomic<bool> fieldOpen_{false};
    std::atomic<bool> locHighlight_{false};
    std::atomic<bool> removeEnabled_{false};
    std::atomic<qint32> listNumber_{0};
    qreal dashPhase_ = 0;
    QVariantMap searchDict_;
    std::atomic<quint32> alreadyProcessed_{0};
    std::atomic<bool> jobIsTerminated_{true};
    std::thread restore_;
};

} // namespace ferrow
Q_DECLARE_METATYPE(ferrow::BasketTreePtr)
