/*
 * Keeps a basket of found items, filled by hand or from a search, and keeps the view's count, size
 * and icon in step with it. Dropped items, items from a search dictionary and items restored from
 * saved alias data are all added through additems. mutex_ guards the list and its total size,
 * because the restore thread adds items too. A restore looks saved aliases up in a name tree on
 * its own thread and reports its end through a call queued to the controller, while a timer
 * publishes the progress and joins the finished thread.
 */
#include "QBZTBasketControllers.h"

#include "foundation/QBProgress.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/TestHook.h"
#include "platform/ObjectRegistry.h"
#include "platform/FileRef.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"
#include "results/ResultDrag.h"

#include <algorithm>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <unordered_set>

namespace ferrow {

namespace {

// One flag for the whole process (written on the main thread and on restore
// threads, polled by the column's restore).
std::atomic<int> gManualWorking{0};

// Runs on the restore thread after the alias lookup and before the items are added. It is shared
// by the whole process, so setRestoreLookedUpHook affects the restore of every basket.
TestHook gRestoreLookedUpHook;

// A count rather than a switch, so overlapping jobs do not hide each other: two restores raise it
// to 2, the first end lowers it to 1, and ManualBasketIsWorking still answers true. Each call
// needs one endWorking.
void beginWorking()
{
    ++gManualWorking;
}

void endWorking()
{
    if (gManualWorking.load() > 0)
        --gManualWorking;
}

// The name of the item a reference designates, as the file system has it.
QString nameOfRef(const FileRef& ref)
{
    return QFileInfo(ref.path).fileName();
}

// The identity of an item as the engine recorded it, with its full path.
FileRef identityOf(const FoundItemPtr& item)
{
    FileRef r = item->storedRef();
    r.path = item->path();
    // A record with neither device nor inode cannot be matched, since SearchBasketTree compares
    // exactly these two numbers. They are then read from the file system through the item's
    // current path.
    if (r.device == 0 && r.inode == 0)
        r = FileRef::fromPath(r.path);
    return r;
}

// Asks an object for a bool by method name, so its class need not be known here. A null object, or
// one whose meta-object lists no such method without parameters, answers false. The direct
// connection runs the method on the calling thread, which is the restore thread when doSetAliases
// asks.
bool callBool(QObject* o, const char* method)
{
    if (!o || o->metaObject()->indexOfMethod(QByteArray(method) + "()") < 0)
        return false;
    bool answer = false;
    QMetaObject::invokeMethod(o, method, Qt::DirectConnection, Q_RETURN_ARG(bool, answer));
    return answer;
}

} // namespace

bool ManualBasketIsWorking()
{
    return gManualWorking.load() > 0;
}

// ---- The name tree ------------------------------------------------------------------------------

void AddNodeToBasketTree(std::unique_ptr<TreeForBasket>& root, const FoundItemPtr& item)
{
    if (!item)
        return;
    const QString name = item->name();
    // slot points at the owning pointer itself, the root or a child, so an empty tree and a
    // missing child are filled by the same assignment. Larger names go left: under a root "b", "c"
    // goes left and "a" goes right. Equal names go right, and SearchBasketTree relies on both
    // rules.
    std::unique_ptr<TreeForBasket>* slot = &root;
    while (*slot) {
        const QString nodeName = (*slot)->item->name();
        // The node's name below the new one: left; otherwise right.
        slot = nodeName.compare(name, Qt::CaseInsensitive) < 0 ? &(*slot)->left : &(*slot)->right;
    }
    *slot = std::make_unique<TreeForBasket>();
    (*slot)->item = item;
}

// Null items are skipped. The tree is not balanced: items that arrive sorted by name form one long
// chain, and a search then visits the nodes one after another.
BasketTreePtr BuildBasketTree(const FoundItemList& items)
{
    std::unique_ptr<TreeForBasket> root;
    for (const FoundItemPtr& item : items)
        AddNodeToBasketTree(root, item);
    return BasketTreePtr(std::move(root));
}

// Finds the item that has both the target's file name and its device and inode. The name only
// guides the descent, so a target without a file name finds nothing, and neither does an item
// whose name now differs from the one in the target's path.
FoundItemPtr SearchBasketTree(const TreeForBasket* node, const FileRef& target)
{
    if (!node || target.isNull())
        return nullptr;
    const QString name = nameOfRef(target);
    if (name.isEmpty())
        return nullptr;
    while (node) {
        // The order must mirror AddNodeToBasketTree, with the same case-insensitive comparison and
        // the larger names on the left.
        const int order = node->item->name().compare(name, Qt::CaseInsensitive);
        if (order < 0) {
            node = node->left.get();
        } else if (order > 0) {
            node = node->right.get();
        } else {
            // Items in different folders can share a name, so the identity decides. On a mismatch
            // the search goes on to the right, where further items of an equal name were inserted.
            const FileRef ref = identityOf(node->item);
            if (!ref.isNull() && ref.device == target.device && ref.inode == target.inode)
                return node->item;
            node = node->right.get();
        }
    }
    return nullptr;
}

// ---- Controller ------------------------------------------------------------------------------------

QBZTManualBasketController::QBZTManualBasketController(const QVariantMap& dict, QObject* parent)
    : QBZTBasketController(parent)
{
    // Missing keys give 0, false and an empty string. count_ is the number that openFieldName puts
    // into the default title.
    count_ = dict.value(QStringLiteral("count")).toInt();
    isFolderCompareContent_ = dict.value(QStringLiteral("isFolderCompareContent")).toBool();
    delegate_ = dict.value(QStringLiteral("delegate")).toString();
    if (dict.value(QStringLiteral("searchBasketDict")).typeId() == QMetaType::QVariantMap)
        searchDict_ = dict.value(QStringLiteral("searchBasketDict")).toMap();
}

QBZTManualBasketController::~QBZTManualBasketController()
{
    // The restore thread works on this object's members, and destroying a std::thread that is
    // still joinable ends the program. The join therefore comes before any member goes away.
    waitForRestore();
}

void QBZTManualBasketController::waitForRestore()
{
    if (restore_.joinable())
        restore_.join();
}

// view_ is used without a check here, so it has to be set before this call. wasEmpty_ and the
// empty icon are set together, so that the recorded state matches what is shown.
void QBZTManualBasketController::awakeFromNib()
{
    view_->setShows(false, false);
    view_->setCountsRemoved(false);
    view_->setInfoHeight(58);
    wasEmpty_ = true;
    view_->changeIconSizeWithName(QStringLiteral("Empty_Manual_Basket.png"));
    view_->setFoundCount(0);
    view_->setFoundSize(0);
}

// The flag given at construction decides which of the item's two sizes counts. No lock is taken,
// so the methods that hold mutex_ can call this for each item.
quint64 QBZTManualBasketController::sizeOfItem(const FoundItemPtr& item) const
{
    if (!item)
        return 0;
    return isFolderCompareContent_ ? item->folderSize() : item->noFolderSize();
}

std::optional<FoundItemList> QBZTManualBasketController::items()
{
    bool pruned = false;
    {
        QMutexLocker lock(&mutex_);
        // Pruning waits for a read: only after isChanged_ was set are items with group -1 dropped.
        // The sizes are compared before kept is moved into items_, because a moved-from list no
        // longer has a dependable length.
        if (isChanged_) {
            FoundItemList kept;
            kept.reserve(items_.size());
            for (const FoundItemPtr& item : items_)
                if (item && item->groupCount() != -1)
                    kept.push_back(item);
            pruned = kept.size() != items_.size();
            items_ = std::move(kept);
            isChanged_ = false;
        }
    }
    // showHeldValues takes mutex_ itself, so it runs after the lock above is released.
    if (pruned)
        showHeldValues();
    return itemsHeld();
}

// Returns a copy without pruning, so it can still contain items with group -1 until items() is
// called.
FoundItemList QBZTManualBasketController::itemsHeld() const
{
    QMutexLocker lock(&mutex_);
    return items_;
}

// Recomputes count and size from the list instead of adjusting them, so it also corrects values
// after removals and returns. Call it without holding mutex_.
void QBZTManualBasketController::showHeldValues()
{
    qint32 count = 0;
    {
        QMutexLocker lock(&mutex_);
        size_ = 0;
        for (const FoundItemPtr& i : items_)
            size_ += sizeOfItem(i);
        count = qint32(items_.size());
    }
    if (view_)
        view_->setFoundCount(count);
    setFoundValues();
    changeBasketIcon();
}

qsizetype QBZTManualBasketController::numberOfItems() const
{
    QMutexLocker lock(&mutex_);
    return qsizetype(items_.size());
}

quint64 QBZTManualBasketController::size() const
{
    QMutexLocker lock(&mutex_);
    return size_;
}

void QBZTManualBasketController::setFoundValues()
{
    if (!view_)
        return;
    quint64 s = 0;
    {
        QMutexLocker lock(&mutex_);
        s = size_;
    }
    view_->setFoundSize(s);
}

// Adds the items the basket does not hold yet and returns how many were added. Items are compared
// by pointer, and the set also grows with the input, so with A held, adding A, B, B returns 1. The
// icon is left to the caller, which calls or queues changeBasketIcon afterwards.
int QBZTManualBasketController::additems(const FoundItemList& items)
{
    int added = 0;
    {
        QMutexLocker lock(&mutex_);
        std::unordered_set<const QBZTFoundItem*> in;
        in.reserve(items_.size() + items.size());
        for (const FoundItemPtr& i : items_)
            in.insert(i.get());
        for (const FoundItemPtr& item : items) {
            if (!item || !in.insert(item.get()).second)
                continue;
            size_ += sizeOfItem(item);
            items_.push_back(item);
            item->addBasket(this);
            ++added;
        }
        // The view's own count is raised by the number added, not set from the list, so it must be
        // right beforehand.
        if (view_ && added > 0)
            view_->setFoundCount(view_->foundCount() + added);
    }
    setFoundValues();
    return added;
}

void QBZTManualBasketController::removeFoundItem(const FoundItemPtr& item, bool isTrashed)
{
    Q_UNUSED(isTrashed);
    if (!item)
        return;
    // The item leaves the basket's list at once (what the basket shows is
    // what it holds); it keeps naming the basket, so that an undone move
    // brings it back here.
    {
        QMutexLocker lock(&mutex_);
        items_.erase(std::remove_if(items_.begin(), items_.end(),
                                    [&](const FoundItemPtr& i) { return i.get() == item.get(); }),
                     items_.end());
        isChanged_ = true;
    }
    // The size is summed anew rather than reduced by this item, so a call for an item the basket
    // does not hold leaves the size correct.
    showHeldValues();
}

// Undoes removeFoundItem. An item still in group -1 is refused, since the next prune would drop it
// again, and an item already in the list is not added twice. showHeldValues is called as well
// because items() refreshes the view only when it pruned something.
void QBZTManualBasketController::returnFoundItem(const FoundItemPtr& item)
{
    if (!item || item->groupCount() == -1)
        return;
    {
        QMutexLocker lock(&mutex_);
        if (std::none_of(items_.begin(), items_.end(), [&](const FoundItemPtr& i) { return i.get() == item.get(); }))
            items_.push_back(item);
        isChanged_ = true;
    }
    items();
    showHeldValues();
}

// Takes the selected items out for good: unlike removeFoundItem, it also makes each item forget
// this basket. Selected items that are not in the basket are ignored, and the result counts only
// those really removed.
int QBZTManualBasketController::removeAction(const FoundItemList& selected)
{
    if (selected.empty())
        return 0;
    int removed = 0;
    {
        QMutexLocker lock(&mutex_);
        std::unordered_set<const QBZTFoundItem*> going;
        for (const FoundItemPtr& s : selected)
            if (s)
                going.insert(s.get());
        FoundItemList kept;
        kept.reserve(items_.size());
        for (const FoundItemPtr& item : items_) {
            if (going.count(item.get())) {
                const quint64 s = sizeOfItem(item);
                // size_ is unsigned, so the subtraction stops at zero: 50 held and 80 removed
                // gives 0 instead of a huge number.
                size_ = size_ > s ? size_ - s : 0;
                item->removeBasket(this);
                ++removed;
            } else {
                kept.push_back(item);
            }
        }
        items_ = std::move(kept);
        if (view_)
            view_->setFoundCount(qMax(0, view_->foundCount() - removed));
    }
    setFoundValues();
    changeBasketIcon();
    // Posted after the lock is released and the view is up to date, so receivers that read the
    // basket see the new list.
    if (removed > 0)
        postFromView(QStringLiteral("basketSelectionDidChange"));
    return removed;
}

void QBZTManualBasketController::selectionDidChange(qint32 listNumber, qsizetype selectionCount)
{
    // The first number other than 0 is kept; later calls change only the button state and the
    // display.
    if (listNumber_.load() == 0)
        listNumber_ = listNumber;
    removeEnabled_ = view_ && view_->isKey() && selectionCount > 0;
    if (view_)
        view_->setNeedsDisplay();
}

void QBZTManualBasketController::changeBasketIcon()
{
    if (!view_)
        return;
    if (isSearchBasket_.load())
        followEmptiness(numberOfItems() == 0, QStringLiteral("Search_Basket.png"),
                        QStringLiteral("Empty_Search_Basket.png"));
    else
        followEmptiness(numberOfItems() == 0, QStringLiteral("Manual_Basket.png"),
                        QStringLiteral("Empty_Manual_Basket.png"));
}

// ---- Drops -------------------------------------------------------------------------------------------

bool QBZTManualBasketController::draggingEntered(bool hasFoundItemsType)
{
    // Search baskets take no drops, and neither does the basket that is currently key.
    // locHighlight_ stays unset after a refusal, so draggingUpdated refuses too.
    if (isSearchBasket_.load() || !hasFoundItemsType || (view_ && view_->isKey()))
        return false;
    dashPhase_ = 0;
    locHighlight_ = true;
    if (view_)
        view_->setNeedsDisplay();
    return true;
}

bool QBZTManualBasketController::draggingUpdated()
{
    if (!locHighlight_.load())
        return false;
    dashPhase_ += 1.0;
    if (view_)
        view_->setNeedsDisplay();
    return true;
}

void QBZTManualBasketController::draggingExited()
{
    locHighlight_ = false;
    if (view_)
        view_->setNeedsDisplay();
}

bool QBZTManualBasketController::performDragOperation(const QMimeData* data, qint32 windowSerial)
{
    if (isSearchBasket_.load())
        return false;
    locHighlight_ = false;
    if (view_)
        view_->setNeedsDisplay();
    // From here on the drop counts as handled, even when nothing in it can be added. Only a search
    // basket answers false.
    if (!data || !data->hasFormat(kFoundItemsPboardType))
        return true;
    // Only a payload of this process and this window names items, and only
    // serials of this window's items are taken.
    const std::optional<QList<quint32>> serials = AcceptedFoundItemsDrop(data, windowSerial);
    if (!serials || !itemWithSerial)
        return true;
    FoundItemList found;
    found.reserve(serials->size());
    for (quint32 s : *serials)
        if (FoundItemPtr item = itemWithSerial(s))
            found.push_back(item);
    additems(found);
    changeBasketIcon();
    return true;
}

// ---- Naming --------------------------------------------------------------------------------------------

void QBZTManualBasketController::openFieldName()
{
    if (view_)
        view_->setTitle(StringTable::localized(QStringLiteral("New_Manually_Basket"))
                            .replace(QStringLiteral("%d"), QString::number(count_)));
    openField();
}

void QBZTManualBasketController::openField()
{
    fieldOpen_ = true;
    if (view_)
        view_->setNeedsDisplay();
    emit nameFieldOpened();
}

void QBZTManualBasketController::titleAction(const QString& text)
{
    // An empty or unchanged text keeps the present title, but the field closes in either case.
    // Whether the name is taken is not tested here; isNameAlreadyTaken does that.
    if (view_ && !text.isEmpty() && text != view_->title())
        view_->setTitle(text);
    fieldOpen_ = false;
    if (view_)
        view_->setNeedsDisplay();
}

bool QBZTManualBasketController::isNameAlreadyTaken(const QString& name, bool showFeedback) const
{
    // Without the callback there are no names to compare with, so no name counts as taken. The
    // comparison is case-sensitive: "Work" and "work" can exist side by side.
    if (!allManualBasketsName)
        return false;
    if (!allManualBasketsName().contains(name, Qt::CaseSensitive))
        return false;
    if (showFeedback)
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("FileNameToSaveAlreadyExist"), QString(), {name});
    return true;
}

// ---- Search baskets ------------------------------------------------------------------------------------

QString QBZTManualBasketController::uniqueSearchName(const QString& proposed, const QStringList& taken)
{
    // Tries the name itself, then adds a rising number: with "Photos" and "Photos #1" taken,
    // "Photos" becomes "Photos #2".
    if (!taken.contains(proposed))
        return proposed;
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1 #%2").arg(proposed).arg(n);
        if (!taken.contains(name))
            return name;
    }
}

void QBZTManualBasketController::initializeSearchBasketWithDict(const QVariantMap& dict)
{
    beginWorking();
    isSearchBasket_ = true;
    // The names are collected before the title is set; otherwise the new title could collide with
    // itself and gain a number.
    QStringList taken = allManualBasketsName ? allManualBasketsName() : QStringList();
    // This basket's own (empty) title is not a taken name.
    if (view_)
        taken.removeOne(view_->title());
    const QString name = uniqueSearchName(dict.value(QStringLiteral("name")).toString(), taken);
    if (view_) {
        view_->setTitle(name);
        // The value box holds no hint for a search basket: it is shorter.
        view_->setInfoHeight(40);
        wasEmpty_ = true;
        view_->changeIconSizeWithName(QStringLiteral("Empty_Search_Basket.png"));
    }
    additems(dict.value(QStringLiteral("items")).value<FoundItemList>());
    changeBasketIcon();
    endWorking();
}

void QBZTManualBasketController::setIsKeyForSearchType(bool on)
{
    if (!view_)
        return;
    view_->setIsKey(on);
    postFromView(QStringLiteral("basketSelectionDidChange"));
}

// ---- Deleting ----------------------------------------------------------------------------------------------

bool QBZTManualBasketController::performKeyEquivalent(int qtKey, bool isActive)
{
    if (qtKey != Qt::Key_Delete && qtKey != Qt::Key_Backspace)
        return false;
    // While the name field is open the key is not taken, so erasing a character does not delete
    // the basket.
    if (!view_ || !view_->isKey() || !isActive || fieldOpen_.load())
        return false;
    postFromView(QStringLiteral("deleteManualBasket"));
    return true;
}

void QBZTManualBasketController::contextualMenuAction()
{
    postFromView(QStringLiteral("deleteManualBasket"));
}

void QBZTManualBasketController::postFromView(const QString& name)
{
    if (!view_)
        return;
    NotificationCenter::distributed().post(name, view_->windowIdString(),
                                           {{QStringLiteral("sender"), view_->idString()}});
}

// ---- Saving and restoring -------------------------------------------------------------------------------------

QVariantList QBZTManualBasketController::itemsAliasData()
{
    QVariantList out;
    // items() prunes first, so items that left the result are not saved. Items without an identity
    // or alias data are skipped, which can make the output shorter than the basket.
    for (const FoundItemPtr& item : items().value_or(FoundItemList())) {
        const FileRef ref = identityOf(item);
        if (ref.isNull())
            continue;
        const QByteArray alias = ref.toAliasData();
        if (!alias.isEmpty())
            out.append(alias);
    }
    return out;
}

void QBZTManualBasketController::setItemsWithAliasData(const QVariantList& aliases, const QVariant& allItemsFound,
                                                      const QVariantMap& progressInfo)
{
    // An earlier restore must end first: assigning to a joinable std::thread ends the program, and
    // the old thread would still write the counters reset below.
    waitForRestore();
    alreadyProcessed_ = 0;
    jobIsTerminated_ = false;
    // Raised before the thread starts, so there is no gap in which the restore looks idle.
    // doSetAliases lowers it.
    beginWorking();
    BasketTreePtr tree;
    // Accepts a finished tree, which several baskets can be given, or a plain list from which a
    // tree is built. With any other value tree stays null, every lookup fails and the restore ends
    // with no items.
    if (allItemsFound.canConvert<BasketTreePtr>() && allItemsFound.userType() == qMetaTypeId<BasketTreePtr>())
        tree = allItemsFound.value<BasketTreePtr>();
    else if (allItemsFound.userType() == qMetaTypeId<FoundItemList>())
        tree = BuildBasketTree(allItemsFound.value<FoundItemList>());
    restore_ = std::thread([this, aliases, tree, progressInfo] { doSetAliases(aliases, tree, progressInfo); });
}

void QBZTManualBasketController::doSetAliases(QVariantList aliases, BasketTreePtr tree, QVariantMap progress)
{
    // sheet is a plain pointer used on this thread, so the progress object must outlive the loop
    // below. The reader is held in a QPointer because it is used later, in the queued call, when
    // it may be gone.
    QObject* sheet = progress.value(QStringLiteral("progress")).value<QObject*>();
    QPointer<QObject> saved = savedResultReader(progress);
    FoundItemList found;
    for (const QVariant& v : aliases) {
        // Asked before each alias. A stop ends only the lookup: items found so far are still added
        // and the end is still reported. Without a progress object the loop runs through.
        if (auto* bar = qobject_cast<QBProgress*>(sheet); bar ? bar->wasStopped() : callBool(sheet, "wasStopped"))
            break;
        if (v.typeId() != QMetaType::QByteArray)
            continue;
        const FileRef target = FileRef::fromAliasData(v.toByteArray());
        if (target.isNull())
            continue;
        if (FoundItemPtr item = SearchBasketTree(tree.get(), target))
            found.push_back(item);
        // Counts aliases that could be decoded, whether or not an item was found; entries skipped
        // above do not count.
        ++alreadyProcessed_;
    }
    gRestoreLookedUpHook.run();
    if (!found.empty()) {
        additems(found);
        // Not waited for: a window closing during the restore joins this
        // thread, and the queued call goes with the basket.
        QMetaObject::invokeMethod(this, [this] { changeBasketIcon(); }, Qt::QueuedConnection);
    }
    // Both are settled before the final call is queued, so restoreDidEnd already finds this
    // basket's job ended.
    jobIsTerminated_ = true;
    endWorking();
    // Zero marks the last basket, and a missing key reads as zero too. With 2 the basket ends
    // without telling the reader or posting the notification.
    const bool last = progress.value(QStringLiteral("basketsFound")).toInt() == 0;
    QMetaObject::invokeMethod(
        this,
        [this, saved, last] {
            // A set callback replaces the rest: neither the reader nor the notification centre is
            // told, even for the last basket.
            if (restoreDidEnd) {
                restoreDidEnd();
                return;
            }
            if (!last)
                return;
            // The last basket of the restore ends the reader's job.
            if (saved && saved->metaObject()->indexOfMethod("basketsDidTerminated()") >= 0)
                QMetaObject::invokeMethod(saved, "basketsDidTerminated", Qt::DirectConnection);
            NotificationCenter::local().post(QStringLiteral("basketsDidTerminated"), delegate_);
        },
        Qt::QueuedConnection);
}

QObject* QBZTManualBasketController::savedResultReader(const QVariantMap& info)
{
    const QVariant v = info.value(QStringLiteral("savedCntrl"));
    // The entry is either a QObject pointer or a registry number. A number such as 7 is looked up;
    // text that is no number, zero and negative values give null.
    if (v.metaType().flags() & QMetaType::PointerToQObject)
        return v.value<QObject*>();
    bool ok = false;
    const qint32 id = qint32(v.toLongLong(&ok));
    return ok && id > 0 ? ObjectRegistry::find(id) : nullptr;
}

void QBZTManualBasketController::setRestoreLookedUpHook(std::function<void()> hook)
{
    gRestoreLookedUpHook.set(std::move(hook));
}

void QBZTManualBasketController::installTimer(const QVariantMap& info)
{
    // The timer can outlast the reader, so feed checks the QPointer each time and does nothing
    // once the reader is gone.
    QPointer<QObject> saved = savedResultReader(info);
    const auto feed = [this, saved] {
        if (!saved)
            return;
        const quint32 n = alreadyProcessed_.load();
        // The signature is looked up first because the reader may declare the slot with either
        // integer type, and the argument type has to match the declared one.
        if (saved->metaObject()->indexOfMethod("setProcessedCount(qint64)") >= 0)
            QMetaObject::invokeMethod(saved, "setProcessedCount", Qt::DirectConnection, Q_ARG(qint64, qint64(n)));
        else if (saved->metaObject()->indexOfMethod("setProcessedCount(quint32)") >= 0)
            QMetaObject::invokeMethod(saved, "setProcessedCount", Qt::DirectConnection, Q_ARG(quint32, n));
    };
    // Shows the first value at once instead of after the first 100 ms.
    feed();
    auto* timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this, timer, feed] {
        feed();
        // The flag is set near the end of the thread, after the items were added, so this join is
        // short. setItemsWithAliasData clears the flag; one left over from an earlier restore
        // would stop the timer at its first tick.
        if (jobIsTerminated_.load()) {
            timer->stop();
            timer->deleteLater();
            waitForRestore();
        }
    });
    timer->start();
}

} // namespace ferrow
