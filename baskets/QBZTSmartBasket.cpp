/*
 * Keeps the state of one smart basket row: its title, criteria, items, totals, icon and selection.
 * Changes are announced through the changed signal, while selection and menu actions are posted
 * under the window's identity. mutex_ guards criteria, title, items and icon and is not recursive,
 * so methods release it before they call a setter or emit a signal. Removed items are only flagged
 * at first; the next items() call drops them and refreshes count and icon. Renaming changes the
 * stored preferences first and the row afterwards.
 */
#include "QBZTSmartBasket.h"

#include "SmartBasketKeys.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/ResultPreferences.h"

namespace ferrow {

using namespace smartkeys;

namespace {
// "Baskets" maps each title to a record, and the record's "Criteria" map holds the title again as
// its basket name. A rename has to change both places.
const QString kBaskets = QStringLiteral("Baskets");
const QString kCriteria = QStringLiteral("Criteria");
} // namespace

// The tool tip is taken out before the criteria are stored, so criteriaDict never returns it. Tool
// tip and folder flag are read only here; setCriteriaDict replaces the criteria and the title but
// leaves these two.
QBZTSmartBasket::QBZTSmartBasket(QVariantMap criteria, int basketId, QObject* parent)
    : QObject(parent), basketId_(basketId)
{
    if (criteria.contains(kToolTip)) {
        toolTip_ = criteria.value(kToolTip).toString();
        criteria.remove(kToolTip);
    }
    isFolderCompareContent_ = criteria.value(QStringLiteral("isFolderCompareContent")).toBool();
    criteria_ = criteria;
    title_ = criteria.value(kBasketName).toString();
}

QString QBZTSmartBasket::idString() const
{
    return ObjectRegistry::idString(const_cast<QBZTSmartBasket*>(this));
}

QVariantMap QBZTSmartBasket::criteriaDict() const
{
    QMutexLocker lock(&mutex_);
    return criteria_;
}

void QBZTSmartBasket::setCriteriaDict(const QVariantMap& criteria)
{
    {
        QMutexLocker lock(&mutex_);
        criteria_ = criteria;
        criteria_.remove(kToolTip);
    }
    // setTitle locks mutex_ itself, so calling it inside the block above would deadlock.
    setTitle(criteria.value(kBasketName).toString());
}

QString QBZTSmartBasket::title() const
{
    QMutexLocker lock(&mutex_);
    return title_;
}

void QBZTSmartBasket::setTitle(const QString& title)
{
    {
        QMutexLocker lock(&mutex_);
        title_ = title;
    }
    // Emitted without the lock, because a directly connected slot may call title() or another
    // method that locks.
    emit changed();
}

void QBZTSmartBasket::beep()
{
    ++beeps_;
    emit beeped();
}

// ---- Title editing -----------------------------------------------------------------------------

bool QBZTSmartBasket::doubleClickOnTitle(bool columnIsBusy)
{
    // Opens only for ids from 3 up, and not while the field is already open, the column is busy or
    // the defaults are loading.
    if (fldIsOpen_ || columnIsBusy || loadDefaultIsWorking_.load() || !canRename())
        return false;
    fldIsOpen_ = true;
    emit changed();
    return true;
}

bool QBZTSmartBasket::isNameAlreadyTaken(const QString& name)
{
    const QVariantMap baskets = resultprefs::dictionary(kBaskets);
    if (!baskets.contains(name))
        return false;
    QBZTErrorDelegate::sharedControl().showError(QStringLiteral("FileNameToSaveAlreadyExist"), QString(), {name});
    return true;
}

SmartBasketRename RenameSmartBasketRecord(const QString& old, const QString& text)
{
    if (text.isEmpty() || text == old)
        return SmartBasketRename::Unchanged;
    // Tested after the unchanged case; otherwise keeping the old name would be reported as taken
    // by the basket itself.
    if (QBZTSmartBasket::isNameAlreadyTaken(text))
        return SmartBasketRename::NameTaken;
    QVariantMap baskets = resultprefs::dictionary(kBaskets);
    // A missing key gives an invalid value, which is not a map, so it ends as NoRecord with the
    // preferences untouched.
    const QVariant stored = baskets.value(old);
    if (stored.typeId() != QMetaType::QVariantMap)
        return SmartBasketRename::NoRecord;
    QVariantMap record = stored.toMap();
    QVariantMap criteria = record.value(kCriteria).toMap();
    // All edits are made on copies and stored in one step by setObject. Renaming "Work" to "Jobs"
    // removes the key "Work", writes "Jobs" into the criteria and inserts the same record under
    // "Jobs".
    baskets.remove(old);
    criteria.insert(kBasketName, text);
    record.insert(kCriteria, criteria);
    baskets.insert(text, record);
    resultprefs::setObject(baskets, kBaskets);
    resultprefs::save();
    return SmartBasketRename::Renamed;
}

QBZTSmartBasket::RenameResult QBZTSmartBasket::titleAction(const QString& text)
{
    if (!fldIsOpen_)
        return RenameResult::Unchanged;
    // The current title is the key of the stored record, so it must be read before setTitle
    // changes it. With NoRecord the field closes and the title stays as it was.
    const RenameResult r = RenameSmartBasketRecord(title(), text);
    // A taken name keeps the field open for another one.
    if (r == RenameResult::NameTaken)
        return r;
    if (r == RenameResult::Renamed) {
        {
            QMutexLocker lock(&mutex_);
            criteria_.insert(kBasketName, text);
        }
        setTitle(text);
    }
    fldIsOpen_ = false;
    emit changed();
    return r;
}

// ---- Items -------------------------------------------------------------------------------------------

std::optional<FoundItemList> QBZTSmartBasket::items()
{
    std::optional<FoundItemList> pruned;
    {
        QMutexLocker lock(&mutex_);
        // An unflagged list is returned as it is, including nullopt for items that are still to be
        // computed.
        if (!isChanged_)
            return items_;
        pruned.emplace();
        for (const FoundItemPtr& item : *items_)
            if (item->groupCount() != -1)
                pruned->push_back(item);
    }
    // Called after the lock is released, since setItems locks too. It also clears isChanged_, so
    // the next read does not prune again.
    setItems(pruned);
    return pruned;
}

void QBZTSmartBasket::setItems(const std::optional<FoundItemList>& items)
{
    qint32 count = 0;
    {
        QMutexLocker lock(&mutex_);
        items_ = items;
        count = items ? qint32(items->size()) : 0;
        isChanged_ = false;
    }
    // nullopt means not yet computed and resets the size. A list, even an empty one, leaves
    // foundSize_ alone, so its size has to be set separately.
    if (!items)
        setFoundSize(0);
    setFoundCount(count);
    changeBasketIcon();
}

qsizetype QBZTSmartBasket::numberOfItems() const
{
    QMutexLocker lock(&mutex_);
    return items_ ? qsizetype(items_->size()) : 0;
}

// Adjusts the totals at once but leaves the item in the list; items() drops it later if its group
// is -1. The icon depends on the list's length, so it can turn empty only after that. The item
// must not be null.
void QBZTSmartBasket::removeFoundItem(const FoundItemPtr& item, bool isTrashed)
{
    const quint64 size = isFolderCompareContent_ ? item->folderSize() : item->noFolderSize();
    // The size is unsigned and stops at zero: 100 less 30 gives 70, while 20 less 30 gives 0.
    setFoundSize(foundSize_.load() >= size ? foundSize_.load() - size : 0);
    {
        QMutexLocker lock(&mutex_);
        isChanged_ = true;
    }
    setFoundCount(itemsCount_.load() - 1);
    if (isTrashed) {
        setTrashedSize(trashedSize_.load() + size);
        setTrashedCount(trashedCount_.load() + 1);
    }
    changeBasketIcon();
}

void QBZTSmartBasket::setFoundCount(qint32 n) { itemsCount_ = n; emit changed(); }
void QBZTSmartBasket::setFoundSize(quint64 n) { foundSize_ = n; emit changed(); }
void QBZTSmartBasket::setTrashedCount(qint32 n) { trashedCount_ = n; emit changed(); }
void QBZTSmartBasket::setTrashedSize(quint64 n) { trashedSize_ = n; emit changed(); }

// ---- Icon ----------------------------------------------------------------------------------------------

QString QBZTSmartBasket::iconName() const
{
    QMutexLocker lock(&mutex_);
    return icon_;
}

void QBZTSmartBasket::changeBasketIcon()
{
    {
        QMutexLocker lock(&mutex_);
        const qsizetype count = items_ ? qsizetype(items_->size()) : 0;
        // Acts only on a change between empty and filled, so repeated calls cause no needless
        // signal. Items still to be computed count as empty.
        if (count > 0 && wasEmpty_) {
            wasEmpty_ = false;
            icon_ = kIconFull;
        } else if (count == 0 && !wasEmpty_) {
            wasEmpty_ = true;
            icon_ = kIconEmpty;
        } else {
            return;
        }
    }
    emit changed();
}

void QBZTSmartBasket::loadDefaultJobDidStart()
{
    loadDefaultIsWorking_ = true;
    {
        QMutexLocker lock(&mutex_);
        icon_ = kIconDisabled;
    }
    emit changed();
}

void QBZTSmartBasket::loadDefaultJobDidEnd()
{
    loadDefaultIsWorking_ = false;
    emit changed();
}

// ---- Selection and menu ------------------------------------------------------------------------------------

bool QBZTSmartBasket::clickOnRow(bool altHeld, bool columnIsBusy)
{
    // A click on the row that is already key does nothing, not even a beep.
    if (isKey_)
        return false;
    if (columnIsBusy || loadDefaultIsWorking_.load()) {
        beep();
        // Every refused click beeps, but the message is posted once, until
        // setAlreadyHappened(false) allows it again.
        if (!alreadyHappened_) {
            alreadyHappened_ = true;
            NotificationCenter::distributed().post(QStringLiteral("userInfoMessage"), windowId_,
                                                   {{QStringLiteral("message"), QStringLiteral("Job_In_Progress")}});
        }
        return false;
    }
    setIsKey(true);
    // The items are dropped before the notification is posted, so a receiver that reads them finds
    // nullopt and knows they must be computed.
    if (altHeld)
        setItems(std::nullopt);
    NotificationCenter::distributed().post(QStringLiteral("basketSelectionDidChange"), windowId_,
                                           {{QStringLiteral("sender"), idString()}});
    return true;
}

bool QBZTSmartBasket::validateMenuItem(int tag) const
{
    // Tags 1 to 3 need a saved basket: id 3 enables them, ids 2 and -1 do not.
    if (tag >= 1 && tag <= 3)
        return basketId_ >= 3;
    return true;
}

void QBZTSmartBasket::contextualMenuAction(int tag)
{
    NotificationCenter::distributed().post(QStringLiteral("contextualBasketMenuAction"), windowId_,
                                           {{QStringLiteral("sender"), idString()}, {QStringLiteral("tag"), tag}});
}

} // namespace ferrow
