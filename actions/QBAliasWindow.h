#pragma once
// The replace-by-alias window: the user picks, for each duplicate group that
// loses items in a move or trash job, the member that stays (the master), and
// the kind of replacement (alias file or symbolic link). Masters come either
// from a basket of the result window (one kept item of the group in that
// basket) or are chosen by hand in a list of the groups.
//
// This class holds the window's state and behaviour and runs without a
// display; actions/ui/QBAliasWindowSheet is the thin window-modal dialog over
// it, shown on the move options sheet. The two lists are gathered on a worker
// thread; the main thread polls every 0.2 s and takes the finished list only
// once the worker has cleared its working flag.
#include "foundation/QBInterfaceUtilities.h"
#include "results/QBZTFoundItem.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ferrow {

class QBZTMovePanel;

// One row of either list. Roots: isFolder, children. Basket rows: masters
// (the found items the basket provides), id. Group rows: item (the first item
// to remove), children (member rows), dotImage. Member rows: item, path,
// isEnabled (NO for an item being removed), check (1: chosen), superRow.
struct AliasRow {
    QString name;                 // the plain name
    QBAttributedText title;       // the name as shown (with a dot or icon)
    QString dotImage;             // group rows: "RedDot", "OrangeDot", "GreenDot"
    int check = 0;
    bool isFolder = false;
    bool isEnabled = true;
    std::vector<std::shared_ptr<AliasRow>> children;
    FoundItemList masters;
    FoundItemPtr item;
    QString path;
    QString id;
    AliasRow* superRow = nullptr;
};
using AliasRowPtr = std::shared_ptr<AliasRow>;

// One basket that may provide masters, as the basket column describes it.
struct AliasBasket {
    QString title;
    QString id;
    FoundItemList items;
    qint64 itemCount = 0;
    QImage icon;        // the basket's image (may be null)
    QImage labelImage;  // a label basket's label image (may be null)
};

// What the window reads of the result window. The default reads the basket
// column and the found items of the request; tests give their own.
class QBAliasSources {
public:
    virtual ~QBAliasSources() = default;
    virtual FoundItemList allItems() = 0;
    virtual bool isSelectedAllItemsBasket() = 0;
    virtual qint64 allItemsBasketCount() = 0;
    // Label baskets, then the user baskets that are not empty; the basket
    // selected in the column is left out.
    virtual QList<AliasBasket> candidateBaskets() = 0;
    // The request's controllers ("basketCntrl", "foundItemsCntrl").
    static std::shared_ptr<QBAliasSources> fromRequest(const QVariantMap& request);
};

class QBAliasWindow : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 kNotFound = 0x7FFFFFFF;
    static constexpr int kGroupRowHeight = 18;
    static constexpr int kMemberRowHeight = 42;

    explicit QBAliasWindow(QBZTMovePanel* delegate, QObject* parent = nullptr);
    ~QBAliasWindow() override;

    // Tests: the result window seen through these sources in place of the
    // request's controllers.
    void setSources(std::shared_ptr<QBAliasSources> sources) { fixedSources_ = std::move(sources); }

    // ---- Opening -------------------------------------------------------------------
    // Answers whether the window opened (showRequested is emitted then).
    bool showWindowWithDictionary(const QVariantMap& request);
    // Whether the window may open; *basketModeAllowed: the by-basket mode.
    bool checkForBasketsAvailability(bool* basketModeAllowed);

    // ---- Modes and gathering -----------------------------------------------------------
    void segmentAction(int tag);
    int selectedSegment() const { return segment_; }
    bool basketSegmentEnabled() const { return basketAllowed_; }
    void startToGatherInfo();
    // The 0.2 s poll; public for tests.
    void updateProgressStatus();
    bool isGathering() const { return gatherIsWorking_.load(std::memory_order_acquire); }
    // Waits for the worker (tests, destruction).
    void waitForGathering();

    // The two gatherings, on the worker; each answers the new root row.
    // items: the items to remove in group order.
    AliasRowPtr gatherManualMastersWithItems(const FoundItemList& items, const FoundItemList& all);
    AliasRowPtr gatherBasketsWithItems(const FoundItemList& items, const QList<AliasBasket>& baskets);
    static qint32 indexOfObject(const FoundItemPtr& item, const FoundItemList& array, qint32 start,
                                const QSet<const QBZTFoundItem*>* substituteItems);
    static FoundItemList sortedByGroup(FoundItemList items);

    // ---- Lists ---------------------------------------------------------------------
    AliasRowPtr basketRoot() const { return basketItems_; }
    AliasRowPtr manualRoot() const { return manualItems_; }
    // Ticks a basket row (only one stays ticked), or unticks it.
    void toggleBasket(AliasRow* row);
    // A member row's radio: flips its choice, clears its brothers, sets the dot.
    void chooseMember(AliasRow* row);
    FoundItemList chosenItems() const;
    bool thereAreChosenItems() const;

    // ---- Buttons -------------------------------------------------------------------
    void performAction(int tag);
    void setMoveMissingTag(int tag) { moveMissingTag_ = tag; }
    int moveMissingTag() const { return moveMissingTag_; }
    void setAliasType(int type) { aliasType_ = type; }
    int aliasType() const { return aliasType_; }
    void infoAction(int tag);
    bool infoVisible(int tag) const;
    void setWindowVisible(bool on) { windowVisible_ = on; }

    // ---- Texts ---------------------------------------------------------------------
    QString titleText() const { return titleText_; }
    QString popupTitle(int index) const { return popupTitles_[index == 0 ? 0 : 1]; }
    QString substituteText() const { return substituteText_; }
    QVariantMap lastChoice() const { return choseItemsDict_; }
    QString segmentLabel(int tag) const;

    // The label image and the basket icon side by side (icon at x 10, y 1).
    static QImage compositeImageLabel(const QImage& label, const QImage& icon);
    // A dot of the group rows, drawn in code.
    static QImage dotImage(const QString& name);
    static QString format(QString format, const QStringList& args);

signals:
    void changed();
    void listsReloaded();
    void gatheringChanged(bool working);
    void showRequested(QObject* moveWindow);
    void closeRequested();

private:
    void doGatherInfo(FoundItemList items, int mode, bool update, FoundItemList all, QList<AliasBasket> baskets);
    void removeSheetDidEnd(int returnCode);
    std::shared_ptr<QBAliasSources> sources() const;

    QPointer<QBZTMovePanel> moveWindowDelegate_;
    std::shared_ptr<QBAliasSources> fixedSources_;
    std::shared_ptr<QBAliasSources> requestSources_;
    QVariantMap moveWindSettings_;
    bool hasRequest_ = false;
    int segment_ = 1;
    bool basketAllowed_ = true;
    std::atomic<bool> gatherIsWorking_{false};
    std::atomic<bool> stopRequested_{false};
    bool isGatherBasket_ = false;
    bool isGatherItems_ = false;
    bool updateAliasLists_ = true;
    AliasRowPtr basketItems_;
    AliasRowPtr manualItems_;
    AliasRowPtr pendingRoot_;
    QVariantMap choseItemsDict_;
    std::thread worker_;
    QTimer timer_;
    int moveMissingTag_ = 0;
    int aliasType_ = 0;
    bool windowVisible_ = false;
    QString titleText_;
    QString popupTitles_[2];
    QString substituteText_;
    QString toTrash_, toMove_;
};

} // namespace ferrow
