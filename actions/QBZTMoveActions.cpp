/*
 * Carries a move or trash request in two halves joined by a notification. The first half parks the
 * items on the engine, registers for the answer and shows the panel, which calls back here for
 * counts and sizes while the sheet is up. The second half filters the parked items by the chosen
 * option, empties the parking place and starts the engine. The parked items and destination are
 * shared state, so they must be read before they are cleared.
 */
#include "actions/QBZTMoveActions.h"

#include "actions/MoveAnswer.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"


namespace ferrow {
namespace {

} // namespace

QBZTMoveActions::QBZTMoveActions(QBZTMoveToTrash* engine, QBZTMovePanel* panel, QObject* window, QObject* parent)
    : QObject(parent)
    , engine_(engine)
    , panel_(panel)
    , window_(window)
{
}

QBZTMoveActions::~QBZTMoveActions() = default;

void QBZTMoveActions::sendMoveActionWithItems(const FoundItemList& items, const QString& info, int whichAction,
                                              const QString& where)
{
    if (!engine_ || !panel_ || engine_->jobInProgress())
        return;
    const bool isTrash = whichAction == 1;
    engine_->parkItemsToMove(items);
    if (!isTrash)
        engine_->parkDestination(where);
    // One registration serves the pending answer: a second sheet shown before the first is
    // answered reuses it, as two observers would run continueToMove twice.
    if (!observing_) {
        observing_ = true;
        NotificationCenter::local().addObserver(this, QStringLiteral("continueToMove"), ObjectRegistry::idString(this),
                                                [this](const Notification& n) {
                                                    continueToMove(n.userInfo);
                                                });
    }
    const QBZTPreferences* prefs = GetGlobalPrefs();
    const QVariant security = prefs ? prefs->objectForKey(QStringLiteral("Security Trash")) : QVariant();
    // An unset preference means level 2; toInt() on the invalid variant would give 0.
    const int securityLevel = security.isValid() ? security.toInt() : 2;
    quint64 size = 0;
    // Covers everything parked, before any flag filter, and chooses between folderSize and
    // noFolderSize just as sizeOfParkedItemsWithFlagOption does, so the totals are comparable.
    for (const FoundItemPtr& p : items)
        size += facts_.compareFolderContent ? p->folderSize() : p->noFolderSize();
    moveanswer::SheetContext context;
    context.window = window_;
    context.delegate = this;
    context.basketCntrl = basketCntrl_.data();
    context.foundItemsCntrl = foundItemsCntrl_.data();
    context.isTrash = isTrash;
    context.info = info;
    context.destination = isTrash ? QString() : where;
    context.size = size;
    context.count = int(items.size());
    context.securityLevel = securityLevel;
    context.isSameSearch = facts_.isSameSearch;
    context.excludeFolder = facts_.excludeFolder;
    context.flagColumnIsInstalled = facts_.flagColumnIsInstalled;
    QVariantMap dict = moveanswer::optionsSheetRequest(context);
    dict.insert(QStringLiteral("allItems"), QVariant::fromValue(all_));
    panel_->showPanelWithDict(dict);
}

void QBZTMoveActions::continueToMove(const QVariantMap& info)
{
    NotificationCenter::local().removeObservers(this, QStringLiteral("continueToMove"));
    observing_ = false;
    const bool isTrash = info.value(QStringLiteral("isTrash")).toBool();
    // engine_ is a QPointer and can have become null while the sheet was open; that ends the
    // request like a cancel.
    if (info.value(QStringLiteral("cancel")).toBool() || !engine_) {
        if (engine_) {
            engine_->parkItemsToMove({});
            engine_->parkDestination({});
        }
        return;
    }
    // A master that this job removes is no master.
    QVariantMap answer = info;
    // The filter reads the engine's parked list, so it must run before that list is emptied below.
    const FoundItemList items = moveanswer::applyAliasChoiceAtJobStart(
        itemsToSubstituteWithOption(info.value(QStringLiteral("option")).toInt()), answer);
    engine_->parkItemsToMove({});
    moveanswer::RequestContext context;
    context.isSameSearch = facts_.isSameSearch;
    context.excludeFolder = facts_.excludeFolder;
    context.emptyFoldersWindow = facts_.emptyFoldersSearch;
    context.delegate = this;
    context.window = window_;
    context.destination = engine_->destination();
    // Cleared only after context took its value; in the other order a move would lose its target
    // folder.
    engine_->parkDestination({});
    if (items.empty()) {
        QBZTErrorDelegate::sharedControl().showError(
            QStringLiteral("No_Items_To_Move"), QString(),
            {StringTable::localized(isTrash ? QStringLiteral("Trash_Descr") : QStringLiteral("Move_Move"))});
        emit nothingToMove();
        return;
    }
    const QVariantMap request = moveanswer::engineRequest(items, answer, context);
    lastRequest_ = request;
    engine_->moveWithDict(request);
}

quint64 QBZTMoveActions::sizeOfParkedItemsWithFlagOption(int option, int* count)
{
    quint64 size = 0;
    if (!engine_)
        return 0;
    // Adds to *count without resetting it, so the caller starts from 0; a null count asks for the
    // size alone. Three selected items of 10, 20 and 30 bytes return 60 and raise *count by 3.
    for (const FoundItemPtr& p : moveanswer::itemsWithFlagOption(engine_->itemsToMove(), option)) {
        if (count)
            ++*count;
        size += facts_.compareFolderContent ? p->folderSize() : p->noFolderSize();
    }
    return size;
}

FoundItemList QBZTMoveActions::itemsToSubstituteWithOption(int option)
{
    return engine_ ? moveanswer::itemsWithFlagOption(engine_->itemsToMove(), option) : FoundItemList();
}

} // namespace ferrow
