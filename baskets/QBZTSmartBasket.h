#pragma once
// The row of one smart basket in the basket column, without a display: its
// identity, title editing (which renames the saved record), the items the
// search chose (pruned of items that left the result), found and trashed
// values, the icon state, option-click recomputing and the context menu.
//
// Ids: -2 and -1 are the default pair of a result window, 1 and 2 the
// built-in records, 3 and up the user's saved baskets. Only a saved user
// basket (id 3 and up) can be renamed, taken out, modified or deleted from
// its row.
//
// Threads: values and items may be set from any thread (the column's lock
// serialises them); `changed` tells the widget, which repaints on the main
// thread.
#include "results/QBZTFoundItem.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>

namespace ferrow {

// The outcome of renaming a saved smart basket.
enum class SmartBasketRename { Renamed, Unchanged, NameTaken, NoRecord };

// Renames the saved record stored under oldTitle in "Baskets": an empty or
// unchanged text stores nothing; a name that is already a key of "Baskets"
// shows "FileNameToSaveAlreadyExist" naming it and stores nothing; otherwise
// the record moves to the new key with its criteria's "basketName" changed,
// and the preferences are saved. Main thread.
SmartBasketRename RenameSmartBasketRecord(const QString& oldTitle, const QString& text);

class QBZTSmartBasket : public QObject {
    Q_OBJECT
public:
    // The icons of the row (resource names of resources/images).
    static inline const QString kIconFull = QStringLiteral("Smart_Basket");
    static inline const QString kIconEmpty = QStringLiteral("Empty_Smart_Basket");
    static inline const QString kIconDisabled = QStringLiteral("Empty_Smart_Basket_Disabled");

    // criteria: the smart-basket criteria dictionary; "ToolTip" is taken out
    // of it and kept as the row's tool tip; "basketName" is the title.
    QBZTSmartBasket(QVariantMap criteria, int basketId, QObject* parent = nullptr);

    // ---- Identity and criteria -----------------------------------------------------
    int basketId() const { return basketId_; }
    QString basketIdString() const { return QString::number(basketId_); }
    void setId(int id) { basketId_ = id; }
    QVariantMap criteriaDict() const;
    // Keeps a copy; the title becomes its "basketName".
    void setCriteriaDict(const QVariantMap& criteria);
    QString toolTip() const { return toolTip_; }
    bool isFolderCompareContent() const { return isFolderCompareContent_; }
    // The window on whose identity the row posts.
    void setWindowIdString(const QString& id) { windowId_ = id; }

    // ---- Title and its editing ----------------------------------------------------------
    QString title() const;
    void setTitle(const QString& title);
    bool fieldIsOpen() const { return fldIsOpen_; }
    // Whether the title may be edited: a saved user basket (id 3 and up).
    bool canRename() const { return basketId_ >= 3; }
    // A double click on the title (`openFieldName` when allowed). Answers
    // whether the field opened.
    bool doubleClickOnTitle(bool columnIsBusy);
    // The end of the editing with the typed text (`titleAction:`). A name
    // already used by a saved basket keeps the field open and shows
    // "FileNameToSaveAlreadyExist"; an empty or unchanged text ends the
    // editing without storing. Otherwise the record moves to the new key in
    // "Baskets", with "basketName" changed, and the preferences are saved.
    using RenameResult = SmartBasketRename;
    RenameResult titleAction(const QString& text);
    // YES when "Baskets" holds the name as a key; then the error is shown.
    static bool isNameAlreadyTaken(const QString& name);

    // ---- Items and values -----------------------------------------------------------------
    // nullopt while the items are still to be computed. Items that left the
    // result (group -1) are dropped (and recounted) at the next read.
    std::optional<FoundItemList> items();
    void setItems(const std::optional<FoundItemList>& items);
    qsizetype numberOfItems() const;
    void removeFoundItem(const FoundItemPtr& item, bool isTrashed);
    qint32 foundCount() const { return itemsCount_.load(); }
    quint64 foundSize() const { return foundSize_.load(); }
    qint32 trashedCount() const { return trashedCount_.load(); }
    quint64 trashedSize() const { return trashedSize_.load(); }
    void setFoundCount(qint32 n);
    void setFoundSize(quint64 n);
    void setTrashedCount(qint32 n);
    void setTrashedSize(quint64 n);

    // ---- Icon and default load -----------------------------------------------------------------
    // The icon resource shown now.
    QString iconName() const;
    bool wasEmpty() const { return wasEmpty_; }
    void changeBasketIcon();
    void loadDefaultJobDidStart();
    void loadDefaultJobDidEnd();
    bool loadDefaultIsWorking() const { return loadDefaultIsWorking_.load(); }
    void localJobDidStart() { jobInProgress_ = true; emit changed(); }
    void localJobDidEnd() { jobInProgress_ = false; emit changed(); }
    bool jobInProgress() const { return jobInProgress_.load(); }

    // ---- Selection ---------------------------------------------------------------------------------
    bool isKey() const { return isKey_; }
    void setIsKey(bool on) { isKey_ = on; emit changed(); }
    // A click released on the row. While the column fills the list or loads
    // the default baskets: a beep and, once per filling, "userInfoMessage".
    // Otherwise an unselected row becomes key; with Alt held its items are
    // dropped so the column computes them again; "basketSelectionDidChange"
    // is posted. Answers whether the row became key.
    bool clickOnRow(bool altHeld, bool columnIsBusy);
    void setAlreadyHappened(bool on) { alreadyHappened_ = on; }
    int beepCount() const { return beeps_; }

    // ---- Context menu -------------------------------------------------------------------------------
    // Tags 1 (take out), 2 (modify) and 3 (delete) only for a saved user
    // basket (id 3 and up); every other tag is enabled.
    bool validateMenuItem(int tag) const;
    // Posts "contextualBasketMenuAction" (object: the window, {"sender": this
    // row's identity, "tag"}).
    void contextualMenuAction(int tag);

    QString idString() const;

signals:
    void changed();
    void beeped();

private:
    void beep();

    mutable QMutex mutex_;
    QVariantMap criteria_;
    QString title_;
    QString toolTip_;
    QString windowId_;
    int basketId_ = 0;
    bool isFolderCompareContent_ = false;
    bool fldIsOpen_ = false;
    bool isKey_ = false;
    bool alreadyHappened_ = false;
    int beeps_ = 0;
    std::optional<FoundItemList> items_;
    bool isChanged_ = false;
    bool wasEmpty_ = true;
    QString icon_ = kIconEmpty;
    std::atomic<bool> loadDefaultIsWorking_{false};
    std::atomic<bool> jobInProgress_{false};
    std::atomic<qint32> itemsCount_{0}, trashedCount_{0};
    std::atomic<quint64> foundSize_{0}, trashedSize_{0};
};

} // namespace ferrow
