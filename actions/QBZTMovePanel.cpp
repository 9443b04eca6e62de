/*
 * Keeps the state of the options sheet from its setup to the posted answer. showPanelWithDict
 * loads the request, adjusts texts and band heights, and has the delegate count the items of the
 * selected option. User actions then change single fields and emit changed() so that a view can
 * refresh. Continue goes through performAction, which may first detour to the alias window and
 * resume in setAliasItems; each ending passes through removeSheetDidEnd, which posts the answer
 * and asks for the sheet to close. Check boxes and the selected option persist from one showing to
 * the next.
 */
#include "actions/QBZTMovePanel.h"

#include "foundation/GlobalState.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <utility>

namespace ferrow {
namespace {

QString L(const char* key)
{
    return StringTable::localized(QString::fromLatin1(key));
}

QString replaced(const QString& text)
{
    return QBInterfaceUtilities::sharedControl().replaceFerrowName(text);
}

} // namespace

QBZTMovePanel::QBZTMovePanel(QObject* parent)
    : QObject(parent)
{
    awakeFromNib();
}

QBZTMovePanel::~QBZTMovePanel() = default;

void QBZTMovePanel::awakeFromNib()
{
    moveUndoString_ = replaced(L("moveUndoString"));
    trashUndoString_ = replaced(L("trashUndoString"));
    trashNoteString_ = L("MoveOptions_TrashNote");
    trashNote_ = trashNoteString_;
    // The starting note has to be the one for a move, matching renameBtnAlreadySmall_ = false:
    // checkForRenameButton replaces the note only when that flag flips.
    undoNote_ = moveUndoString_;
    aliasCntrlsAlreadyVisible_ = true;
    unflaggedStr_ = L("Unflagged items");
    flaggedStr_ = L("Flagged items");
    cell1_ = unflaggedStr_;
    cell2_ = flaggedStr_;
}

QString QBZTMovePanel::cellTitle(int tag) const
{
    if (tag == 1)
        return cell1_;
    if (tag == 2)
        return cell2_;
    return L("All items");
}

void QBZTMovePanel::setFlaggedCellsNames(bool flagColumnIsInstalled)
{
    cell1_ = flagColumnIsInstalled ? unflaggedStr_ : L("Unchecked items");
    cell2_ = flagColumnIsInstalled ? flaggedStr_ : L("Checked items");
}

void QBZTMovePanel::showPanelWithDict(const QVariantMap& dict)
{
    // Step 1.
    window_ = dict.value(QStringLiteral("window")).value<QObject*>();
    delegate_ = dict.value(QStringLiteral("delegate")).value<QObject*>();
    // The delegate travels as a QObject, while the questions belong to a separate interface, hence
    // the cross-cast. It gives null when the object does not implement the interface; the count
    // then stays 0, which disables Continue.
    answers_ = dynamic_cast<QBZTMovePanelDelegate*>(delegate_.data());
    basketCntrl_ = dict.value(QStringLiteral("basketCntrl")).value<QObject*>();
    foundItemsCntrl_ = dict.value(QStringLiteral("foundItemsCntrl")).value<QObject*>();
    allItems_ = dict.value(QStringLiteral("allItems")).value<FoundItemList>();
    isTrash_ = dict.value(QStringLiteral("isTrash")).toBool();
    isAperture_ = dict.value(QStringLiteral("isAperture")).toBool();
    isMasterImages_ = dict.value(QStringLiteral("isMasterImages")).toBool();
    destination_ = isTrash_ ? QString() : dict.value(QStringLiteral("destination")).toString();
    continueAfterAlias_ = false;
    // Steps 2 to 5.
    setFlaggedCellsNames(dict.value(QStringLiteral("flagColumnIsInstalled")).toBool());
    // Reads isTrash_, isAperture_ and isMasterImages_, so step 1 must have set them.
    assignApertureText();
    // The band is hidden only when sAvailable and isAperture are both false; a missing key counts
    // as false. An Aperture job therefore keeps the band even without sAvailable.
    checkSecurity(!dict.value(QStringLiteral("sAvailable")).toBool() && !isAperture_);
    info_ = dict.value(QStringLiteral("info")).toString();
    // Step 6.
    optionsMtxAction(selectedOption_);
    // Step 7.
    const bool emptiesSearch = answers_ && answers_->isASearchForEmptyFoldersAfterTrashed();
    emptyFoldersEnabled_ = !emptiesSearch;
    // The tick may survive from an earlier showing, so the dependent box is worked out again here
    // rather than only in emptyFoldersAction.
    includeEmptiesEnabled_ = emptyFoldersCheck_ && !emptiesSearch;
    // Steps 8 and 9: the alias band is offered for duplicate searches.
    checkForRenameButton(isTrash_);
    showAliasControls(dict.value(QStringLiteral("isSameSearch")).toBool());
    emit changed();
    // Step 10.
    emit showRequested(window_);
}

void QBZTMovePanel::assignApertureText()
{
    if (!isAperture_) {
        trashNote_ = trashNoteString_;
        return;
    }
    const char* phraseKey = isTrash_ ? (isMasterImages_ ? "Duplicate_Master_to_trash" : "Duplicate_Version_to_trash")
                                     : (isMasterImages_ ? "Duplicate_Master_to_move" : "Duplicate_Version_to_move");
    const QString phrase = StringTable::localized(QString::fromLatin1(phraseKey), QStringLiteral("Aperture"));
    // Japanese has a separate sentence for trashing and fills in the phrase alone. The other
    // languages share one sentence for both jobs, so the verb goes in first and the phrase second;
    // swapping the list would swap the words.
    if (CurrAppLanguage() == QLatin1String("ja")) {
        const QString format = isTrash_ ? L("Aperture_Trash_Instructions") : replaced(L("Aperture_Move_Instructions"));
        trashNote_ = QBZTErrorDelegate::replaceContentOfString(format, {phrase});
    } else {
        trashNote_ = QBZTErrorDelegate::replaceContentOfString(replaced(L("Aperture_Move_Instructions")),
                                                               {isTrash_ ? L("trashed") : L("moved"), phrase});
    }
}

void QBZTMovePanel::setHeight(int h)
{
    if (h == height_)
        return;
    height_ = h;
    emit heightChanged(h);
}

void QBZTMovePanel::checkSecurity(bool hide)
{
    // Heights change by differences, so each band must skip a repeated state or it would be
    // subtracted twice. From 420, hiding the security band gives 382, a trash then 331, and a
    // search without duplicates 307; showing the same kind of job again leaves 307.
    if (hide == securityAlreadySmall_)
        return;
    securityAlreadySmall_ = hide;
    setHeight(height_ + (hide ? -kSecurityBand : kSecurityBand));
    emit changed();
}

void QBZTMovePanel::checkForRenameButton(bool isTrash)
{
    if (isTrash == renameBtnAlreadySmall_)
        return;
    renameBtnAlreadySmall_ = isTrash;
    undoNote_ = isTrash ? trashUndoString_ : moveUndoString_;
    setHeight(height_ + (isTrash ? -kMoveBand : kMoveBand));
    emit changed();
}

void QBZTMovePanel::showAliasControls(bool show)
{
    if (show == aliasCntrlsAlreadyVisible_)
        return;
    aliasCntrlsAlreadyVisible_ = show;
    setHeight(height_ + (show ? kAliasBand : -kAliasBand));
    emit changed();
}

void QBZTMovePanel::optionsMtxAction(int tag)
{
    selectedOption_ = tag;
    // Must start at 0 because the delegate adds to it.
    int count = 0;
    const quint64 size = answers_ ? answers_->sizeOfParkedItemsWithFlagOption(tag, &count) : 0;
    count_ = count;
    countText_ = QBNumberUtilities::sharedControl().numberToFormatString(count);
    const QBZTPreferences* prefs = GetGlobalPrefs();
    // Double precision applies when the preference is unset; only a stored false turns it off.
    const QVariant precision = prefs ? prefs->objectForKey(QStringLiteral("Double Precision")) : QVariant();
    sizeText_ = QBNumberUtilities::sharedControl().sizeToFormatString(size, 4,
                                                                       precision.isValid() ? precision.toBool() : true);
    // Another option selects other items, so the next alias request has to announce that its lists
    // are out of date. Since setup also comes through here, the first request of each showing
    // carries true.
    updateAliasLists_ = true;
    emit changed();
}

void QBZTMovePanel::emptyFoldersAction(bool on)
{
    emptyFoldersCheck_ = on;
    // Unticking the report disables the dependent box but leaves its own tick as it was.
    includeEmptiesEnabled_ = on && emptyFoldersEnabled_;
    emit changed();
}

void QBZTMovePanel::setCreateAliasCheck(bool on)
{
    createAliasCheck_ = on;
    settingsAliasAction(0);
}

void QBZTMovePanel::settingsAliasAction(int tag)
{
    if (tag == 0) {
        emit changed();
        return;
    }
    if (tag != 1)
        return; // no control of the sheet carries another tag
    QVariantMap request{{QStringLiteral("isTrash"), isTrash_},
                        {QStringLiteral("flagOption"), selectedOption_},
                        {QStringLiteral("basketCntrl"), QVariant::fromValue<QObject*>(basketCntrl_.data())},
                        {QStringLiteral("foundItemsCntrl"), QVariant::fromValue<QObject*>(foundItemsCntrl_.data())},
                        {QStringLiteral("moveWindow"), QVariant::fromValue<QObject*>(window_.data())},
                        {QStringLiteral("updateAliasLists"), updateAliasLists_}};
    request.insert(QStringLiteral("itemsToSubstitute"),
                   QVariant::fromValue(answers_ ? answers_->itemsToSubstituteWithOption(selectedOption_)
                                                : FoundItemList()));
    request.insert(QStringLiteral("allItems"), QVariant::fromValue(allItems_));
    // Cleared only after the request copied it: reopening the alias window with the same option
    // then sends false.
    updateAliasLists_ = false;
    emit aliasWindowRequested(request);
}

QString QBZTMovePanel::aliasNote() const
{
    return aliasChoiceMissing() ? L("MoveOptions_AliasFirst") : QString();
}

// Takes the alias window's choice, an empty map meaning no masters. The exchange ends the wait
// whichever it is, so masters chosen later through the settings button do not start the job
// unasked.
void QBZTMovePanel::setAliasItems(const QVariantMap& aliasChoice)
{
    aliasDict_ = aliasChoice;
    // The answer a Continue waited for: with masters the job goes; without,
    // the sheet stays for the user to choose again or untick the box.
    if (std::exchange(continueAfterAlias_, false) && !aliasDict_.isEmpty()) {
        removeSheetDidEnd(1);
        return;
    }
    emit changed();
}

void QBZTMovePanel::performAction(int tag)
{
    // With the alias box visible and ticked but no masters chosen, Continue only opens the alias
    // window and remembers that it was pressed. Nothing is posted yet; setAliasItems finishes the
    // job, and cancelling drops the wait.
    if (tag == 1 && aliasChoiceMissing()) {
        continueAfterAlias_ = true;
        settingsAliasAction(1);
        return;
    }
    continueAfterAlias_ = false;
    removeSheetDidEnd(tag);
}

void QBZTMovePanel::removeSheetDidEnd(int returnCode)
{
    // The identity must equal the one the observer registered with, here
    // ObjectRegistry::idString(this) in sendMoveActionWithItems, so that the answer reaches the
    // result window that asked.
    const QString object = delegate_ ? ObjectRegistry::idString(delegate_) : QString();
    QVariantMap info;
    if (returnCode == 1) {
        // Masters chosen before the box was unticked must not reach the job, so they are dropped.
        if (!createAliasCheck_ || aliasDict_.isEmpty())
            aliasDict_ = QVariantMap();
        info = {{QStringLiteral("option"), selectedOption_},
                {QStringLiteral("isTrash"), isTrash_},
                {QStringLiteral("reportEmptyFolders"), emptyFoldersCheck_ ? 1 : 0},
                {QStringLiteral("neastedEmptied"), includeEmptiesCheck_ ? 1 : 0},
                {QStringLiteral("aliasDict"), aliasDict_}};
        if (!isTrash_) {
            info.insert(QStringLiteral("renameOption"), renameCheck_ ? 1 : 0);
            info.insert(QStringLiteral("preserveDirOption"), dirStructCheck_ ? 1 : 0);
        }
        // info already holds its own copy; clearing the field makes the next sheet ask for masters
        // again instead of reusing these.
        aliasDict_.clear();
    } else {
        // Carries no option, as the receiver returns on cancel before reading one.
        info = {{QStringLiteral("cancel"), true}, {QStringLiteral("isTrash"), isTrash_}};
    }
    lastPosted_ = info;
    NotificationCenter::local().post(QStringLiteral("continueToMove"), object, info);
    emit closeRequested();
}

} // namespace ferrow
