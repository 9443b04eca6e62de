/*
 * Runs the replace-by-alias window: checks a move or trash request, gathers candidate masters and
 * hands the user's choice to the move panel. A request enters through showWindowWithDictionary,
 * which picks a mode and starts a worker thread over lists copied on the main thread beforehand.
 * The worker builds a tree of rows in pendingRoot_ and clears gatherIsWorking_; the timer's poll
 * then joins it and moves the tree into basketItems_ or manualItems_. The row methods change the
 * check marks in those trees, and the buttons collect the ticked rows, pass them on and end the
 * request. To cancel, clear the flag, join, and only then touch what the worker wrote.
 */
#include "actions/QBAliasWindow.h"

#include "actions/QBZTMovePanel.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "foundation/FinderLabels.h"
#include "foundation/GlobalState.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ResultPreferences.h"

#include <QPainter>

#include <algorithm>

namespace ferrow {
namespace {

const QString kInstructionsPref = QStringLiteral("Intructions Alias is Opened");
const QString kAliasTypePref = QStringLiteral("Alias Type is Opened");

// A null item counts as group 0, so sorting and searching need no null check of their own.
qint32 groupOf(const FoundItemPtr& item) { return item ? item->groupCount() : 0; }

QString number(qint64 n) { return QBNumberUtilities::sharedControl().numberToFormatString(double(n)); }

// The fallback covers both missing preferences and a key that was never stored.
bool prefBool(const QString& key, bool fallback)
{
    const QBZTPreferences* prefs = GetGlobalPrefs();
    const QVariant v = prefs ? prefs->objectForKey(key) : QVariant();
    return v.isValid() ? v.toBool() : fallback;
}

// The run of items of one group, starting at index i of the items to remove;
// i moves past it.
QSet<const QBZTFoundItem*> takeRun(const FoundItemList& items, size_t& i)
{
    // The set holds bare pointers, so membership means the same object, and it is valid only while
    // the item list keeps the objects alive. The caller must pass i below items.size() and a list
    // sorted by group; otherwise the run would hold just part of a group.
    QSet<const QBZTFoundItem*> run;
    const qint32 g = groupOf(items[i]);
    while (i < items.size() && groupOf(items[i]) == g)
        run.insert(items[i++].get());
    return run;
}

// A basket's image as the basket column shows it: a label basket's place
// icon, else the image file the basket's view has chosen; null when none.
QImage basketImage(const QBZTBasketController* basket)
{
    // A label basket without an icon of its own falls through to the image name of its view, like
    // the other baskets.
    if (auto* l = qobject_cast<const QBZTLabelBasketController*>(basket)) {
        const QImage made = l->image();
        if (!made.isNull())
            return made;
    }
    const QBZTBasketSuperview* view = basket->basketView();
    const QString name = view ? view->currentImageName() : QString();
    return name.isEmpty() ? QImage() : QImage(QStringLiteral(":/images/") + name);
}

// The result window's basket column and found items.
class RequestSources : public QBAliasSources {
public:
    // The two controllers are held as QPointer, which turns null when the object is destroyed, so
    // the methods test them at each call. The list from the request serves when there is no
    // found-items controller.
    RequestSources(QBZTBasketCntrl* baskets, QBZTFoundItemsController* found, FoundItemList all)
        : baskets_(baskets), found_(found), all_(std::move(all)) {}
    FoundItemList allItems() override { return found_ ? found_->allItems() : all_; }
    bool isSelectedAllItemsBasket() override { return baskets_ && baskets_->isSelectedAllItemsBasket(); }
    qint64 allItemsBasketCount() override
    {
        // Basket 0 stands for the one with all items; without a basket column the size of the full
        // list takes its place.
        return baskets_ ? baskets_->itemsCountForBasketAtIndex(0) : qint64(allItems().size());
    }
    QList<AliasBasket> candidateBaskets() override
    {
        QList<AliasBasket> out;
        if (!baskets_)
            return out;
        // The selected basket is recognised by its pointer in the loop below, which also passes
        // over null entries.
        const QBZTBasketController* selected = baskets_->controllerAtIndex(baskets_->currSelected());
        const bool showLabel = resultprefs::boolValue(QStringLiteral("Show Ferrow Label"), true);
        QList<QBZTBasketController*> all;
        // The label baskets are added one by one because their list has another element type than
        // the common base list.
        for (QBZTLabelBasketController* l : baskets_->allBasketsLabel())
            all << l;
        all << baskets_->allNotEmptyUsersBaskets();
        for (QBZTBasketController* b : all) {
            if (!b || b == selected)
                continue;
            AliasBasket a;
            a.title = b->title();
            a.id = b->basketIdString();
            a.icon = basketImage(b);
            if (auto* l = qobject_cast<QBZTLabelBasketController*>(b)) {
                if (found_)
                    a.items = found_->itemsForLabel(l->theFerrowLabel());
                // The label number is used as an index, so it is checked against both ends of the
                // image list. A label outside that range, or the preference being off, leaves
                // labelImage null, and the row is later drawn with the basket icon alone.
                const QList<QImage> images = Labelmages();
                if (showLabel && l->theFerrowLabel() >= 0 && l->theFerrowLabel() < images.size())
                    a.labelImage = images.at(l->theFerrowLabel());
            } else if (auto* s = qobject_cast<QBZTSmartBasketController*>(b)) {
                // A basket whose items are not set yet counts as empty, and gatherBasketsWithItems
                // skips empty baskets.
                a.items = s->items().value_or(FoundItemList());
            } else if (auto* m = qobject_cast<QBZTManualBasketController*>(b)) {
                a.items = m->items().value_or(FoundItemList());
            }
            a.itemCount = qint64(a.items.size());
            out << a;
        }
        return out;
    }

private:
    QPointer<QBZTBasketCntrl> baskets_;
    QPointer<QBZTFoundItemsController> found_;
    FoundItemList all_;
};

} // namespace

std::shared_ptr<QBAliasSources> QBAliasSources::fromRequest(const QVariantMap& request)
{
    // A missing key or an object of another class gives null here, which RequestSources accepts
    // and answers with its fallbacks.
    auto* baskets = qobject_cast<QBZTBasketCntrl*>(request.value(QStringLiteral("basketCntrl")).value<QObject*>());
    auto* found =
        qobject_cast<QBZTFoundItemsController*>(request.value(QStringLiteral("foundItemsCntrl")).value<QObject*>());
    return std::make_shared<RequestSources>(baskets, found, FoundItemsOfVariant(request.value(QStringLiteral("allItems"))));
}

// Fills the "%@" marks from left to right, one for each argument: "%@ - %@ items" with "a.txt" and
// "3" gives "a.txt - 3 items". Arguments beyond the last mark are ignored, and marks without an
// argument stay in the text.
QString QBAliasWindow::format(QString format, const QStringList& args)
{
    for (const QString& a : args) {
        const qsizetype at = format.indexOf(QLatin1String("%@"));
        if (at < 0)
            break;
        format.replace(at, 2, a);
    }
    return format;
}

QImage QBAliasWindow::dotImage(const QString& name)
{
    QImage img(12, 12, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Orange is the starting colour, so "OrangeDot" and any unknown name both give it.
    QColor c(0xf0, 0x8c, 0x1e);
    if (name == QLatin1String("GreenDot"))
        c = QColor(0x3c, 0xb3, 0x4a);
    else if (name == QLatin1String("RedDot"))
        c = QColor(0xd8, 0x2c, 0x2c);
    p.setPen(c.darker(130));
    p.setBrush(c);
    // The circle spans 1.5 to 10.5, and the pen adds half a pixel on either side, so the outline
    // stays inside the 12 x 12 image.
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return img;
}

QImage QBAliasWindow::compositeImageLabel(const QImage& label, const QImage& icon)
{
    // With the sizes used by the basket rows, an 8 x 17 label and a 16 x 16 icon, the result is 26
    // x 17: the icon starts at x 10, two pixels right of the label, and at y 17 - 1 - 16 = 0.
    QImage out(icon.width() + 10, label.height(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Source mode copies the label with its transparency as it is; the icon is then blended over
    // it in the normal mode.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, label);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Mac y 1 from the bottom: the icon's bottom edge 1 point above ours.
    p.drawImage(10, out.height() - 1 - icon.height(), icon);
    return out;
}

QBAliasWindow::QBAliasWindow(QBZTMovePanel* delegate, QObject* parent)
    : QObject(parent)
    , moveWindowDelegate_(delegate)
{
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &QBAliasWindow::updateProgressStatus);
    basketItems_.reset();
    manualItems_.reset();
}

QBAliasWindow::~QBAliasWindow()
{
    // Clearing the flag makes the worker leave its loops early. The join must follow, because the
    // worker uses this object's members and destroying a joinable std::thread ends the program.
    gatherIsWorking_.store(false, std::memory_order_release);
    waitForGathering();
}

void QBAliasWindow::waitForGathering()
{
    if (worker_.joinable())
        worker_.join();
}

std::shared_ptr<QBAliasSources> QBAliasWindow::sources() const
{
    // Sources given through setSources win over those of the request.
    return fixedSources_ ? fixedSources_ : requestSources_;
}

QString QBAliasWindow::segmentLabel(int tag) const
{
    return tr_(tag == 0 ? QStringLiteral("AliasSegment_Basket") : QStringLiteral("AliasSegment_Manual"));
}

// ---- Opening ------------------------------------------------------------------------

bool QBAliasWindow::checkForBasketsAvailability(bool* basketModeAllowed)
{
    auto src = sources();
    const qint64 n = qint64(FoundItemsOfVariant(moveWindSettings_.value(QStringLiteral("itemsToSubstitute"))).size());
    // Without sources the total is 0, and since an empty request is refused first, the comparison
    // of counts below cannot match then.
    const qint64 all = src ? src->allItemsBasketCount() : 0;
    QBZTErrorDelegate& alerts = QBZTErrorDelegate::sharedControl();
    const auto refuseNothing = [&] {
        alerts.showError(QStringLiteral("No_Items_To_Move"), QString(), {tr_(QStringLiteral("substitute"))});
        return false;
    };
    if (n == 0)
        return refuseNothing();
    // If every item is to be replaced, no item stays behind to act as master. The test compares
    // counts, not the items themselves.
    if (n == all) {
        alerts.showError(QStringLiteral("Same_Count_Error"), QStringLiteral("Try_it_Again_Mess"), {});
        return false;
    }
    if (src && src->isSelectedAllItemsBasket()) {
        // With the all-items basket selected, the user may go on with the manual list alone. Any
        // answer but the default one refuses the window, and basketModeAllowed is then left as the
        // caller set it.
        const int answer = alerts.askToTheUserWithView(
            QStringLiteral("All_Items_Basket_with_Flag_Error"), QStringLiteral("Only_Manual_Choice"), {},
            QStringLiteral("Continue_Button"), QStringLiteral("Cancel_Button"), QString(),
            QStringLiteral("Ask Open Alias Widow"));
        if (answer != kAlertDefaultReturn)
            return false;
        *basketModeAllowed = false;
        return true;
    }
    *basketModeAllowed = true;
    return true;
}

bool QBAliasWindow::showWindowWithDictionary(const QVariantMap& request)
{
    moveWindSettings_ = request;
    requestSources_ = fixedSources_ ? nullptr : QBAliasSources::fromRequest(request);
    toTrash_ = tr_(QStringLiteral("toTrash"));
    toMove_ = tr_(QStringLiteral("toMove"));
    bool allowed = true;
    // The settings and sources are stored before this check because it reads both; a refusal drops
    // the settings again.
    if (!checkForBasketsAvailability(&allowed)) {
        moveWindSettings_.clear();
        return false;
    }
    hasRequest_ = true;
    basketAllowed_ = allowed;
    // When the basket mode is barred the window moves to the manual list; otherwise the segment of
    // the last use is kept.
    if (!allowed)
        segment_ = 1;
    const bool trash = request.value(QStringLiteral("isTrash")).toBool();
    const QString act = trash ? toTrash_ : toMove_;
    popupTitles_[0] = format(tr_(QStringLiteral("AliasPopup_Item1")), {act.toLower()});
    popupTitles_[1] = format(tr_(QStringLiteral("AliasPopup_Item2")), {act});
    titleText_ = format(tr_(QStringLiteral("AliasWindow_Title")),
                        {tr_(trash ? QStringLiteral("trashed") : QStringLiteral("moved"))});
    // This must be set before segmentAction, which starts the gathering and reads it to decide
    // whether lists from an earlier request can be reused.
    updateAliasLists_ = request.value(QStringLiteral("updateAliasLists")).toBool();
    segmentAction(segment_);
    emit showRequested(request.value(QStringLiteral("moveWindow")).value<QObject*>());
    return true;
}

// ---- Modes and gathering ----------------------------------------------------------------

void QBAliasWindow::segmentAction(int tag)
{
    // Asking for the basket list while it is barred gives the manual list. Tags other than 0 and 1
    // leave the segment as it was.
    if (tag == 0 && !basketAllowed_)
        tag = 1;
    if (tag == 0 || tag == 1)
        segment_ = tag;
    emit changed();
    startToGatherInfo();
}

void QBAliasWindow::startToGatherInfo()
{
    // Without an accepted request there are no items to gather, so a call before opening or after
    // closing does nothing.
    if (!hasRequest_)
        return;
    // The exchange asks the worker to stop and learns in the same step whether it was still
    // running, so a worker that finishes at this very moment cannot be misjudged.
    if (gatherIsWorking_.exchange(false, std::memory_order_acq_rel)) {
        // A gathering of the other mode still runs: it stops at its next
        // item and its partial list is dropped.
        timer_.stop();
        waitForGathering();
        pendingRoot_.reset();
        // An interrupted gathering may not have delivered the text with the counts or a full list,
        // so the next one is made a full update, which also drops the list of the other mode.
        updateAliasLists_ = true;
    }
    const AliasRowPtr& existing = segment_ == 0 ? basketItems_ : manualItems_;
    // Switching back to a mode whose list is already built shows that list again with its check
    // marks, unless an update was asked for.
    if ((segment_ == 0 || segment_ == 1) && !updateAliasLists_ && existing)
        return;
    // A finished worker still has to be joined before worker_ can take a new thread; assigning
    // over a joinable thread ends the program.
    waitForGathering();
    if (updateAliasLists_) {
        basketItems_.reset();
        manualItems_.reset();
        choseItemsDict_.clear();
        // Views hold plain pointers to rows, so they are told at once that the old trees are gone.
        emit listsReloaded();
    }
    auto src = sources();
    // Everything read from the sources is taken here, on the main thread, and handed to the worker
    // by value, so the worker does not call the controllers. Only the input of the current mode is
    // read.
    FoundItemList items = FoundItemsOfVariant(moveWindSettings_.value(QStringLiteral("itemsToSubstitute")));
    FoundItemList all = segment_ == 1 && src ? src->allItems() : FoundItemList();
    QList<AliasBasket> baskets = segment_ == 0 && src ? src->candidateBaskets() : QList<AliasBasket>();
    isGatherBasket_ = false;
    isGatherItems_ = false;
    pendingRoot_.reset();
    // The flag must be up before the thread starts: the gathering loops run only while it is set,
    // and the poll takes a cleared flag as the sign that the list is ready.
    gatherIsWorking_.store(true, std::memory_order_release);
    emit gatheringChanged(true);
    timer_.start();
    worker_ = std::thread(&QBAliasWindow::doGatherInfo, this, std::move(items), segment_, updateAliasLists_,
                          std::move(all), std::move(baskets));
}

void QBAliasWindow::doGatherInfo(FoundItemList items, int mode, bool update, FoundItemList all,
                                 QList<AliasBasket> baskets)
{
    // Both gatherings walk the items group by group and rely on this order.
    items = sortedByGroup(std::move(items));
    if (update) {
        QSet<qint32> groups;
        for (const FoundItemPtr& f : items)
            groups.insert(groupOf(f));
        const QString text = format(tr_(QStringLiteral("%@ items to substitute in %@ groups")),
                                    {number(qint64(items.size())), number(groups.size())});
        // The text is set in the main thread's event loop, not here, since the main thread reads
        // substituteText_. With this as the receiver, Qt drops the queued call if the window is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this, text] { substituteText_ = text; emit changed(); },
                                  Qt::QueuedConnection);
    }
    AliasRowPtr root;
    if (mode == 1) {
        isGatherItems_ = true;
        root = gatherManualMastersWithItems(items, sortedByGroup(std::move(all)));
    } else if (mode == 0) {
        isGatherBasket_ = true;
        root = gatherBasketsWithItems(items, baskets);
    }
    // Written before the flag is cleared with release order; the acquire load in
    // updateProgressStatus then guarantees that the poll sees the whole tree. After a cancel the
    // partial tree lands here too, and the canceller resets it once it has joined.
    pendingRoot_ = root;
    // Published: the main thread reads the list only once it sees this.
    gatherIsWorking_.store(false, std::memory_order_release);
}

void QBAliasWindow::updateProgressStatus()
{
    if (gatherIsWorking_.load(std::memory_order_acquire))
        return;
    timer_.stop();
    // The worker has nothing left to do after clearing its flag, so this join returns almost at
    // once.
    waitForGathering();
    // The flags set by the worker tell which list was built.
    if (isGatherItems_ && pendingRoot_)
        manualItems_ = pendingRoot_;
    if (isGatherBasket_ && pendingRoot_)
        basketItems_ = pendingRoot_;
    pendingRoot_.reset();
    // From here on, switching modes reuses finished lists instead of gathering them again.
    updateAliasLists_ = false;
    emit listsReloaded();
    emit gatheringChanged(false);
    const AliasRowPtr built = isGatherItems_ ? manualItems_ : isGatherBasket_ ? basketItems_ : nullptr;
    // The message appears only for a visible window and a list without rows.
    if (windowVisible_ && built && built->children.empty())
        QBZTErrorDelegate::sharedControl().showInformationalPanelForWindow(nullptr, QStringLiteral("noItemsFound"),
                                                                           QString(), {});
}

FoundItemList QBAliasWindow::sortedByGroup(FoundItemList items)
{
    // The stable sort keeps the given order within a group, so the first item of a group, whose
    // name labels the group row, is the first one of the request.
    std::stable_sort(items.begin(), items.end(),
                     [](const FoundItemPtr& a, const FoundItemPtr& b) { return groupOf(a) < groupOf(b); });
    return items;
}

// Finds the first entry of the item's group at or after start; the array must be sorted by group.
// With groups 2, 2, 5, 7 and start 0, an item of group 5 gives index 2, while one of group 4 stops
// at the 5 and gives kNotFound. With substituteItems given, aliases and the items being removed
// are passed over, so the result can serve as a master.
qint32 QBAliasWindow::indexOfObject(const FoundItemPtr& item, const FoundItemList& array, qint32 start,
                                    const QSet<const QBZTFoundItem*>* substituteItems)
{
    const qint32 g = groupOf(item);
    for (qint32 i = std::max<qint32>(0, start); i < qint32(array.size()); ++i) {
        const qint32 h = groupOf(array[i]);
        if (h > g)
            break;
        if (h != g)
            continue;
        if (substituteItems && (array[i]->isAlias() || substituteItems->contains(array[i].get())))
            continue;
        return i;
    }
    return kNotFound;
}

AliasRowPtr QBAliasWindow::gatherManualMastersWithItems(const FoundItemList& items, const FoundItemList& all)
{
    auto root = std::make_shared<AliasRow>();
    root->name = QStringLiteral("Root");
    root->isFolder = true;
    // Items and full list both rise by group, so each search resumes where the last hit was, and
    // the full list is walked about once instead of once per group.
    qint32 from = 0;
    size_t i = 0;
    while (i < items.size() && gatherIsWorking_.load(std::memory_order_relaxed)) {
        const FoundItemPtr first = items[i];
        const qint32 g = groupOf(first);
        // No exclusion set is passed: the list is to show the group's removed items as well,
        // disabled.
        const qint32 at = indexOfObject(first, all, from, nullptr);
        if (at == kNotFound) {
            // Advancing by a single item is enough here: the rest of the group fails the same
            // search and is passed over one by one.
            ++i;
            continue;
        }
        from = at;
        const QSet<const QBZTFoundItem*> run = takeRun(items, i);
        auto group = std::make_shared<AliasRow>();
        group->name = first->name();
        group->isFolder = true;
        group->item = first;
        // Say group 4 holds A, B and C and B is to be removed: the row is named after B and gets A
        // and C enabled and B disabled. Aliases are left out, since a master has to be a real
        // file.
        for (qint32 k = at; k < qint32(all.size()) && groupOf(all[k]) == g; ++k) {
            if (all[k]->isAlias())
                continue;
            auto member = std::make_shared<AliasRow>();
            member->name = all[k]->name();
            member->item = all[k];
            member->isEnabled = !run.contains(all[k].get());
            // The back pointer is a plain one because the group already owns its members; a shared
            // pointer here would form a cycle that is never freed. It is valid as long as the
            // group row lives.
            member->superRow = group.get();
            group->children.push_back(member);
        }
        // A group with fewer than two members offers nothing to choose between.
        if (group->children.size() < 2)
            continue;
        const bool noneEnabled = std::none_of(group->children.begin(), group->children.end(),
                                              [](const AliasRowPtr& r) { return r->isEnabled; });
        // Red marks a group whose members are all being removed, so none can be chosen; orange
        // marks one that still waits for a choice.
        group->dotImage = noneEnabled ? QStringLiteral("RedDot") : QStringLiteral("OrangeDot");
        const QString text = format(tr_(QStringLiteral("%@ - %@ items")),
                                    {first->name(), number(qint64(group->children.size()))});
        group->title = QBInterfaceUtilities::sharedControl().attributedString(text, dotImage(group->dotImage));
        // Members that can be chosen come first, and the order within both halves is kept.
        std::stable_sort(group->children.begin(), group->children.end(),
                         [](const AliasRowPtr& a, const AliasRowPtr& b) { return a->isEnabled && !b->isEnabled; });
        root->children.push_back(group);
    }
    return root;
}

AliasRowPtr QBAliasWindow::gatherBasketsWithItems(const FoundItemList& items, const QList<AliasBasket>& baskets)
{
    auto root = std::make_shared<AliasRow>();
    root->name = QStringLiteral("Root");
    root->isFolder = true;
    for (const AliasBasket& basket : baskets) {
        if (!gatherIsWorking_.load(std::memory_order_relaxed))
            break;
        if (basket.items.empty())
            continue;
        const FoundItemList b = sortedByGroup(basket.items);
        auto row = std::make_shared<AliasRow>();
        row->name = basket.title;
        row->id = basket.id;
        // The search position belongs to one basket and starts over with the next, since each has
        // its own sorted list.
        qint32 from = 0;
        size_t i = 0;
        while (i < items.size() && gatherIsWorking_.load(std::memory_order_relaxed)) {
            const FoundItemPtr first = items[i];
            const qint32 g = groupOf(first);
            // The run is taken before the search, so i has already moved on when a group without a
            // match is skipped.
            const QSet<const QBZTFoundItem*> run = takeRun(items, i);
            const qint32 at = indexOfObject(first, b, from, &run);
            if (at == kNotFound)
                continue;
            from = at;
            // A basket settles a group only if exactly one of its items there stays. If the basket
            // holds A, B and C of a group and A and B are removed, one is kept and C becomes the
            // master; if only A is removed, two are kept, the choice is open, and the group adds
            // no master.
            int kept = 0;
            for (qint32 k = at; k < qint32(b.size()) && groupOf(b[k]) == g; ++k)
                if (!run.contains(b[k].get()))
                    ++kept;
            if (kept == 1)
                row->masters.push_back(b[at]);
        }
        // Baskets that can provide no master get no row, and neither does one whose walk was cut
        // short by a cancel, as its counts would be too low.
        if (row->masters.empty() || !gatherIsWorking_.load(std::memory_order_relaxed))
            continue;
        const qint64 n = qint64(row->masters.size());
        // The number of masters fills two places of the text, followed by the basket's total
        // number of items.
        const QString text = format(tr_(QStringLiteral("basketTitleForAliasList")),
                                    {basket.title, number(n), number(n), number(basket.itemCount)});
        if (!basket.icon.isNull()) {
            QImage icon = basket.icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (!basket.labelImage.isNull())
                icon = compositeImageLabel(basket.labelImage.scaled(8, 17), icon);
            row->title = QBInterfaceUtilities::sharedControl().attributedString(text, icon);
            row->name = text;
        } else {
            row->title = QBAttributedText(basket.title); // the plain title
        }
        root->children.push_back(row);
    }
    return root;
}

// ---- Lists ---------------------------------------------------------------------------

void QBAliasWindow::toggleBasket(AliasRow* row)
{
    if (!row || !basketItems_)
        return;
    // The new state is worked out before the loop, because the loop clears this row too. A ticked
    // row thus ends unticked, and an unticked one ends as the only ticked row.
    const int now = row->check == 1 ? 0 : 1;
    for (const AliasRowPtr& r : basketItems_->children)
        r->check = 0;
    row->check = now;
    emit listsReloaded();
}

void QBAliasWindow::chooseMember(AliasRow* row)
{
    // Rows of items being removed cannot become masters, and rows without a group, such as basket
    // or group rows, are ignored.
    if (!row || !row->isEnabled || !row->superRow)
        return;
    row->check = row->check == 1 ? 0 : 1;
    AliasRow* group = row->superRow;
    if (row->check == 1)
        for (const AliasRowPtr& brother : group->children)
            if (brother.get() != row)
                brother->check = 0;
    // Green shows that the group has a master. Unticking brings back orange; red cannot apply, as
    // the clicked row itself is enabled.
    group->dotImage = row->check == 1 ? QStringLiteral("GreenDot") : QStringLiteral("OrangeDot");
    const QString text =
        format(tr_(QStringLiteral("%@ - %@ items")), {row->name, number(qint64(group->children.size()))});
    // The dot is part of the title text, so the title has to be rebuilt whenever the dot changes.
    group->title = QBInterfaceUtilities::sharedControl().attributedString(text, dotImage(group->dotImage));
    emit changed();
}

FoundItemList QBAliasWindow::chosenItems() const
{
    FoundItemList out;
    if (segment_ == 1 && manualItems_) {
        for (const AliasRowPtr& g : manualItems_->children)
            for (const AliasRowPtr& m : g->children)
                if (m->check == 1 && m->isEnabled) {
                    out.push_back(m->item);
                    // At most one member per group is ticked, so the search moves on to the next
                    // group. Groups without a choice add nothing to the result.
                    break;
                }
    } else if (segment_ == 0 && basketItems_) {
        for (const AliasRowPtr& b : basketItems_->children)
            if (b->check == 1)
                return b->masters;
    }
    return out;
}

// Uses the same conditions as chosenItems and must be kept in step with it. A ticked basket row is
// enough here, because rows are built only for baskets with at least one master.
bool QBAliasWindow::thereAreChosenItems() const
{
    if (segment_ == 1 && manualItems_) {
        for (const AliasRowPtr& g : manualItems_->children)
            for (const AliasRowPtr& m : g->children)
                if (m->check == 1 && m->isEnabled)
                    return true;
    } else if (segment_ == 0 && basketItems_) {
        for (const AliasRowPtr& b : basketItems_->children)
            if (b->check == 1)
                return true;
    }
    return false;
}

// ---- Buttons ---------------------------------------------------------------------------

void QBAliasWindow::performAction(int tag)
{
    if (tag == 1) {
        if (thereAreChosenItems()) {
            const int answer = QBZTErrorDelegate::sharedControl().askToTheUserWithView(
                QStringLiteral("Proceed_Alias"), QString(), {segmentLabel(segment_)},
                QStringLiteral("Continue_Button"), QStringLiteral("Cancel_Button"), QString(),
                QStringLiteral("Ask Proceed Alias"));
            // Declining returns before closeRequested, so the window stays open with its choices
            // and its request intact.
            if (answer != kAlertDefaultReturn)
                return;
            removeSheetDidEnd(1);
        } else {
            // Confirming without any choice ends like a cancel: the panel receives an empty map.
            choseItemsDict_.clear();
            removeSheetDidEnd(0);
        }
    } else {
        removeSheetDidEnd(tag);
    }
    emit closeRequested();
}

void QBAliasWindow::removeSheetDidEnd(int returnCode)
{
    if (returnCode == 1) {
        const FoundItemList items = chosenItems();
        // The map carries the three values the panel gets: whether to move items of groups without
        // a master, the chosen masters, and the kind of replacement.
        choseItemsDict_ = {{QStringLiteral("moveMissingMasters"), moveMissingTag_ == 1},
                           {QStringLiteral("items"), QVariant::fromValue(items)},
                           {QStringLiteral("aliasType"), aliasType_}};
        if (moveWindowDelegate_)
            moveWindowDelegate_->setAliasItems(choseItemsDict_);
    } else {
        if (moveWindowDelegate_)
            moveWindowDelegate_->setAliasItems(QVariantMap());
        // A gathering still under way is stopped here, since its list would belong to a request
        // that is being closed.
        if (gatherIsWorking_.exchange(false, std::memory_order_acq_rel)) {
            // The worker stops at its next item; the partial list is dropped.
            timer_.stop();
            waitForGathering();
            pendingRoot_.reset();
            updateAliasLists_ = true;
            emit gatheringChanged(false);
        }
    }
    moveWindSettings_.clear();
    // Turns later calls of startToGatherInfo into no-ops until the next request is accepted.
    hasRequest_ = false;
}

void QBAliasWindow::infoAction(int tag)
{
    const QString key = tag == 0 ? kInstructionsPref : kAliasTypePref;
    if (QBZTPreferences* prefs = GetGlobalPrefs()) {
        // Stores the opposite of what is shown now. As the panels count as visible until a value
        // is stored, the first call writes false. Tag 0 is the instructions panel; any other tag
        // means the alias type panel.
        prefs->setObject(!infoVisible(tag), key);
        prefs->saveDefaults();
    }
    emit changed();
}

bool QBAliasWindow::infoVisible(int tag) const
{
    return prefBool(tag == 0 ? kInstructionsPref : kAliasTypePref, true);
}

} // namespace ferrow
