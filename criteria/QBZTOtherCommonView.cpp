/*
 * Keeps seven criterion rows in step with each other, with the other panes and with the ticked
 * application libraries. awakeFromNib has to run before the rest is used, because it fills the
 * outlets and builds the kept dictionaries from them. A click goes to checksAction or
 * popupsActions, which apply a row's enabling and then refresh the summary or post a message. The
 * folder and kind rows also listen to the message they post themselves, and senderIsKind_ tells
 * the two origins apart. Stored criteria come back through setControlsValueFromDictionary, which
 * writes the controls first and announces the restrictions afterwards.
 */
#include "QBZTOtherCommonView.h"

#include "engine/CriteriaKeys.h"

namespace ferrow {

using namespace criteria;
using Kind = CriteriaControl::Kind;

namespace {
// Sender and receivers meet through these exact strings, so a changed spelling silently cuts the
// coupling.
const QString kFolderOption = QStringLiteral("folderOptionWasTouched");
const QString kNotForImagesSongs = QStringLiteral("notForImagesSongsWasTouched");
const QString kEnable = QStringLiteral("enable");

// The three pop-up tags equal FolderRow, KindRow and PermissionsRow. updatePermissionsDescr
// depends on that equality, because it looks its texts up by the pop-up's tag.
constexpr int kFolderPopupTag = 3;
constexpr int kKindPopupTag = 4;
constexpr int kPermissionsPopupTag = 6;

// The library mask: enabled states of the library-sensitive controls.
constexpr bool kLibraryMask[10] = {false, false, true, true, true, true, true, false, false, false};
} // namespace

QBZTOtherCommonView::QBZTOtherCommonView()
{
    // The same number 2 goes into senderViewTag and into controlsTag of the enabling commands, so
    // the four places change together.
    setPaneTag(2);
    setName(StringTable::localized(QStringLiteral("Miscellaneous"), QStringLiteral("SearchWindow")));
}

QBZTOtherCommonView::~QBZTOtherCommonView() = default;

// The row number is part of the text key: FolderRow, which is 3, reads "Misc.check.3". Reordering
// the rows therefore means renumbering the texts.
QString QBZTOtherCommonView::rowTitle(int row) { return paneText(QStringLiteral("Misc.check.%1").arg(row)); }
QList<CriteriaControl::Item> QBZTOtherCommonView::hasItems() { return paneItems(QStringLiteral("Misc.has"), {1, 2}); }
QList<CriteriaControl::Item> QBZTOtherCommonView::lockedItems() { return paneItems(QStringLiteral("Misc.locked"), {1, 2}); }
QList<CriteriaControl::Item> QBZTOtherCommonView::visibilityItems()
{
    return paneItems(QStringLiteral("Misc.visibility"), {InvisibleOnly, VisibleAndInvisible});
}
QList<CriteriaControl::Item> QBZTOtherCommonView::folderItems()
{
    return paneItems(QStringLiteral("Misc.folder"), {FolderEmpty, FolderNotEmpty});
}
QList<CriteriaControl::Item> QBZTOtherCommonView::kindItems()
{
    return paneItems(QStringLiteral("Misc.kind"),
                     {KindAlias, KindApplication, KindFolder, KindFont, KindDocument, KindSound});
}
QList<CriteriaControl::Item> QBZTOtherCommonView::permissionsItems()
{
    return paneItems(QStringLiteral("Misc.permissions"),
                     {ReadAndWrite, ReadOnlyAccess, WriteAccess, NoAccess, OwnedByUser, NotOwnedByUser});
}
QString QBZTOtherCommonView::folderOptionTitle(int which)
{
    return paneText(QStringLiteral("Misc.folderOption.%1").arg(which));
}

void QBZTOtherCommonView::makePlainOutlets()
{
    // Check boxes carry their row number as tag, which is how checksAction finds the row again.
    o_.hasCheck = plainCheck(CustomIconRow, rowTitle(CustomIconRow));
    o_.hasPopup = plainPopUp(CustomIconRow, hasItems(), 1);
    o_.lockedCheck = plainCheck(LockedRow, rowTitle(LockedRow));
    o_.lockedPopup = plainPopUp(LockedRow, lockedItems(), 1);
    o_.visibilityCheck = plainCheck(VisibilityRow, rowTitle(VisibilityRow));
    o_.visibilityPopup = plainPopUp(VisibilityRow, visibilityItems(), InvisibleOnly);
    o_.folderEmptyCheck = plainCheck(FolderRow, rowTitle(FolderRow));
    o_.folderEmptyPopup = plainPopUp(kFolderPopupTag, folderItems(), FolderEmpty);
    o_.excludeFCIconCheck = plainCheck(0, folderOptionTitle(1));
    o_.neastedEmptiedCheck = plainCheck(0, folderOptionTitle(2));
    o_.kindCheck = plainCheck(KindRow, rowTitle(KindRow));
    o_.kindPopup1 = plainPopUp(kKindPopupTag, paneitems::isOperators(), Is);
    o_.kindPopup2 = plainPopUp(kKindPopupTag, kindItems(), KindAlias);
    o_.labelCheck = plainCheck(LabelRow, rowTitle(LabelRow));
    o_.labelPopup1 = plainPopUp(LabelRow, paneitems::isOperators(), Is);
    // The label list is fetched at run time and may be empty. The initial selection then falls
    // back to tag 0 instead of reading a first item that does not exist.
    const QList<CriteriaControl::Item> labels = paneitems::labels();
    o_.labelPopup2 = plainPopUp(LabelRow, labels, labels.isEmpty() ? 0 : labels.first().tag);
    o_.permissionsCheck = plainCheck(PermissionsRow, rowTitle(PermissionsRow));
    o_.permissionsPopup = plainPopUp(kPermissionsPopupTag, permissionsItems(), ReadAndWrite);
    o_.permissionsInfoFld = plainLabel(QString());
}

CriteriaControl* QBZTOtherCommonView::rowCheck(int row) const
{
    // A number outside the rows gives null, which checksAction accepts and treats as a plain
    // summary refresh.
    switch (row) {
    case CustomIconRow: return o_.hasCheck;
    case LockedRow: return o_.lockedCheck;
    case VisibilityRow: return o_.visibilityCheck;
    case FolderRow: return o_.folderEmptyCheck;
    case KindRow: return o_.kindCheck;
    case LabelRow: return o_.labelCheck;
    case PermissionsRow: return o_.permissionsCheck;
    default: return nullptr;
    }
}

// ---- Loading ---------------------------------------------------------------------------

void QBZTOtherCommonView::awakeFromNib()
{
    // Controls already placed by a widget are kept; plain ones are built when there are none.
    // Either way the outlets are filled before the dictionaries below copy their pointers.
    if (!hasOutlets())
        makePlainOutlets();
    // Names: only the permissions' two descriptions.
    dictNamesViews_.clear();
    // Keyed by row number 6, the tag under which updatePermissionsDescr asks for the texts.
    dictNamesViews_.insert(PermissionsRow, {{QStringLiteral("name"), paneText(QStringLiteral("Misc.6.name"))},
                                            {QStringLiteral("ExtraStr"), paneText(QStringLiteral("Misc.6.ExtraStr"))}});
    dictViews_.clear();
    // The first and last members stay null, since these rows have a check box but no triangle or
    // box.
    for (int row = 0; row < kRows; ++row)
        dictViews_.insert(row, {nullptr, rowCheck(row), nullptr});
    enableControls();
    // Cleared before appending, so that a second call replaces the seven row dictionaries instead
    // of adding seven more behind them.
    allDicts_.allControlsDicts.clear();
    for (int row = 0; row < kRows; ++row)
        allDicts_.allControlsDicts.append(controlsDict(row));
    // These are copies of the maps as they stand now. A later change to dictViews_ or
    // dictNamesViews_ does not reach allDicts_ until this method runs again.
    allDicts_.allMainDictsViews = dictViews_;
    allDicts_.allNamesDicts = dictNamesViews_;
    allDicts_.name = name();
    allDicts_.senderViewTag = 2;
    updatePermissionsDescr();
    senderIsKind_ = false;
    // Comes last, so that the controls and dictionaries exist before a message can arrive.
    startObservingInstall();
}

void QBZTOtherCommonView::initializeViewsWithWidth(int width)
{
    setFrame(QRect(frame().topLeft(), QSize(width, estimatedHeight())));
    relayout();
}

int QBZTOtherCommonView::estimatedHeight() const
{
    // Counts one line more than there are rows: eight line heights, the title height and 12 more.
    return kTitleHeight + (kRows + 1) * kLineHeight + 12;
}

void QBZTOtherCommonView::installSummaryNotification(const Notification& n)
{
    // Once loading has ended a further install message is ignored, which keeps the two observers
    // below from being registered twice.
    if (loadTerminated())
        return;
    QBZTCriteriaSuperview::installSummaryNotification(n);
    // The base decides whether this message ends the loading. If it did not, nothing is registered
    // and the next message gets another chance.
    if (!loadTerminated())
        return;
    observeDistributed(kFolderOption, [this](const Notification& m) { folderOptionWasTouched(m); });
    observeLocal(QStringLiteral("appsSupportWasTouched"), [this](const Notification& m) { appsSupportWasTouched(m); });
}

// ---- Controls dictionaries -------------------------------------------------------------

ControlsDict QBZTOtherCommonView::controlsDict(int row) const
{
    // The dictionary number is the row plus 17, so KindRow, which is 4, gives 21. The row's own
    // check box is not part of its dictionary; callers pass it separately as the sender. An
    // unknown row yields an empty dictionary.
    switch (row) {
    case CustomIconRow:
        return ControlsDict(17).set(QStringLiteral("popup1"), o_.hasPopup);
    case LockedRow:
        return ControlsDict(18).set(QStringLiteral("popup1"), o_.lockedPopup);
    case VisibilityRow:
        return ControlsDict(19).set(QStringLiteral("popup1"), o_.visibilityPopup);
    case FolderRow:
        return ControlsDict(20)
            .set(QStringLiteral("popup1"), o_.folderEmptyPopup)
            .set(QStringLiteral("check1"), o_.excludeFCIconCheck)
            .set(QStringLiteral("check2"), o_.neastedEmptiedCheck);
    case KindRow:
        return ControlsDict(21).set(QStringLiteral("popup1"), o_.kindPopup1).set(QStringLiteral("popup2"), o_.kindPopup2);
    case LabelRow:
        return ControlsDict(22).set(QStringLiteral("popup1"), o_.labelPopup1).set(QStringLiteral("popup2"), o_.labelPopup2);
    case PermissionsRow:
        return ControlsDict(23)
            .set(QStringLiteral("popup1"), o_.permissionsPopup)
            .set(QStringLiteral("stringField1"), o_.permissionsInfoFld);
    default:
        return {};
    }
}

EnableCommand QBZTOtherCommonView::disableControlsDict(bool enable)
{
    EnableCommand command;
    // Names the check boxes of all seven rows; the pop-ups depending on them are reached through
    // the dictionaries sent along.
    command.controlsArray = {o_.hasCheck,         o_.kindCheck,       o_.labelCheck,      o_.lockedCheck,
                             o_.permissionsCheck, o_.visibilityCheck, o_.folderEmptyCheck};
    command.controlsTag = 2;
    command.enable = enable;
    command.allDictionaryControls = allDicts_;
    return command;
}

EnableCommand QBZTOtherCommonView::alternateEnabledCntrls(bool enable)
{
    EnableCommand command;
    // Splits the same seven check boxes into two groups: kind and folder on one side, the
    // remaining five as the alternate group.
    command.controlsArray = {o_.kindCheck, o_.folderEmptyCheck};
    command.alternateControlsArray = {o_.hasCheck, o_.labelCheck, o_.lockedCheck, o_.permissionsCheck,
                                      o_.visibilityCheck};
    command.controlsTag = 2;
    command.enable = enable;
    command.allDictionaryControls = allDicts_;
    return command;
}

EnableCommand QBZTOtherCommonView::isFolderControlsDict(bool enable)
{
    EnableCommand command;
    // Holds the kind check box alone, because that is the control of this pane which a folder
    // restriction switches.
    command.controlsArray = {o_.kindCheck};
    command.controlsTag = 2;
    command.enable = enable;
    command.allDictionaryControls = allDicts_;
    return command;
}

// ---- Actions ---------------------------------------------------------------------------

void QBZTOtherCommonView::checksAction(CriteriaControl* check)
{
    // A null sender becomes -1 and so ends in the default branch.
    const int tag = check ? check->tag() : -1;
    switch (tag) {
    case CustomIconRow:
    case LockedRow:
    case VisibilityRow:
    case LabelRow:
    case PermissionsRow:
        updateCriteriaControl(check, controlsDict(tag));
        refreshSummary();
        break;
    case FolderRow:
        // A library record is never a folder.
        if (isAppSupport_) {
            // The tick is taken back before anything depends on it, so no enabling changes and no
            // message goes out.
            check->setState(0);
            return;
        }
        updateCriteriaControl(check, controlsDict(FolderRow));
        // A kind criterion "is folder" would state the same restriction twice, so ticking the
        // folder row unticks it. Other kinds, or the other operator, leave the kind check box
        // alone.
        if (o_.kindPopup1->selectedTag() == Is && o_.kindPopup2->selectedTag() == KindFolder)
            o_.kindCheck->setState(0);
        // Cleared so that this pane handles the coming message as well and switches its own kind
        // check box. Ticking the folder row sends enable false, unticking it sends true.
        senderIsKind_ = false;
        // The receivers of the announcement refresh the summary.
        postDistributed(kFolderOption, {{kEnable, check->state() != 1}});
        break;
    case KindRow:
        postKindCheckNotification();
        sendNotForImagesSongsWasTouchedNotification();
        updateCriteriaControl(check, controlsDict(KindRow));
        break;
    default:
        refreshSummary();
        break;
    }
}

void QBZTOtherCommonView::popupsActions(CriteriaControl* popup)
{
    switch (popup ? popup->tag() : -1) {
    case kFolderPopupTag: {
        // The two extra options belong to the search for empty folders, so they are available just
        // while that item is selected.
        const bool empty = o_.folderEmptyPopup->selectedTag() == FolderEmpty;
        o_.excludeFCIconCheck->setEnabled(empty);
        o_.neastedEmptiedCheck->setEnabled(empty);
        refreshSummary();
        break;
    }
    case kKindPopupTag:
        // Both messages depend on the operator, and the folder one also on the chosen kind, so a
        // change in either pop-up sends both again.
        postKindCheckNotification();
        sendNotForImagesSongsWasTouchedNotification();
        break;
    case kPermissionsPopupTag:
        updatePermissionsDescr();
        refreshSummary();
        break;
    default:
        refreshSummary();
        break;
    }
}

void QBZTOtherCommonView::basicAction() { refreshSummary(); }
void QBZTOtherCommonView::controlTextDidChange() { refreshSummary(); }

void QBZTOtherCommonView::updatePermissionsDescr()
{
    const int tag = o_.permissionsPopup->selectedTag();
    // Two texts serve six items: no access and the two ownership items take "ExtraStr", the three
    // access items take "name".
    const bool ownership = tag == NoAccess || tag == OwnedByUser || tag == NotOwnedByUser;
    // A tag without an entry gives an empty map, and the description then becomes blank.
    const QVariantMap names = dictNamesViews_.value(o_.permissionsPopup->tag());
    o_.permissionsInfoFld->setText(names.value(ownership ? QStringLiteral("ExtraStr") : QStringLiteral("name")).toString());
}

void QBZTOtherCommonView::postKindCheckNotification()
{
    // Set before posting, because folderOptionWasTouched reads it to recognise the message as the
    // pane's own.
    senderIsKind_ = true;
    // Three conditions must hold together. With the box ticked, "is" and folder selected, enable
    // is false; unticking the box or choosing another kind makes it true.
    const bool isFolderKind = o_.kindPopup1->selectedTag() == Is && o_.kindPopup2->selectedTag() == KindFolder
        && o_.kindCheck->state() == 1;
    postDistributed(kFolderOption, {{kEnable, !isFolderKind}});
}

void QBZTOtherCommonView::sendNotForImagesSongsWasTouchedNotification()
{
    // Unlike the folder message this ignores which kind is chosen: "is application" restricts the
    // song and photo criteria just as "is folder" does.
    const bool restricted = o_.kindCheck->state() == 1 && o_.kindPopup1->selectedTag() == Is;
    postDistributed(kNotForImagesSongs, {{kEnable, !restricted}, {QStringLiteral("isFromKind"), true}});
}

void QBZTOtherCommonView::enableControls()
{
    for (int row = 0; row < kRows; ++row)
        updateCriteriaControl(rowCheck(row), controlsDict(row));
}

void QBZTOtherCommonView::uncheckedAction(int index)
{
    // Goes the same way as a click, so unticking the folder or kind row from code also informs the
    // other panes.
    checksAction(rowCheck(index));
}

// ---- Couplings -------------------------------------------------------------------------

void QBZTOtherCommonView::folderOptionWasTouched(const Notification& n)
{
    // The pane's own kind announcement.
    if (senderIsKind_) {
        // The mark covers one message. Left set, it would swallow the next folder message from
        // elsewhere.
        senderIsKind_ = false;
        return;
    }
    // A message without "enable" reads as false and so disables the kind check box.
    enableForSpecialCriteria(isFolderControlsDict(n.userInfo.value(kEnable).toBool()));
}

QList<CriteriaControl*> QBZTOtherCommonView::librarySensitiveControls() const
{
    // The order is shared with kLibraryMask and oldConditions_, which are matched by index. Kind
    // and folder come first and meet false, the five other check boxes meet true, and the folder
    // row's three dependent controls meet false.
    return {o_.kindCheck,       o_.folderEmptyCheck,   o_.hasCheck,           o_.labelCheck,
            o_.lockedCheck,     o_.permissionsCheck,   o_.visibilityCheck,    o_.excludeFCIconCheck,
            o_.neastedEmptiedCheck, o_.folderEmptyPopup};
}

void QBZTOtherCommonView::appsSupportWasTouched(const Notification& n)
{
    // 1.
    isImage_ = n.userInfo.value(QStringLiteral("isImage")).toBool();
    isMusic_ = n.userInfo.value(QStringLiteral("isMusic")).toBool();
    isMail_ = n.userInfo.value(QStringLiteral("isMail")).toBool();
    const QList<CriteriaControl*> controls = librarySensitiveControls();
    bool lifted = false;
    if (!isImage_ && !isMusic_ && !isMail_) {
        // 2. The mask is lifted: the saved states come back.
        alreadyDisabled_ = false;
        // The second bound covers the case where no mask was ever applied: nothing was saved, so
        // nothing is written.
        for (int i = 0; i < controls.size() && i < oldConditions_.size(); ++i)
            controls[i]->setEnabled(oldConditions_[i]);
        lifted = true;
    } else if (!alreadyDisabled_) {
        // 3. The mask is applied.
        alreadyDisabled_ = true;
        // The states are saved before the mask overwrites them, and just for the first library. A
        // second one ticked later would otherwise save the masked states as if they were the
        // original ones.
        oldConditions_.clear();
        for (CriteriaControl* c : controls)
            oldConditions_.append(c->isEnabled());
        for (int i = 0; i < controls.size(); ++i)
            controls[i]->setEnabled(kLibraryMask[i]);
    }
    // 5.
    isAppSupport_ = alreadyDisabled_;
    // Runs after the states were written, so that the dependent controls of each row follow its
    // check box again.
    enableControls();
    // 6.
    if (lifted && o_.folderEmptyCheck->state() == 1) {
        // Lifting the mask may have enabled the kind check box again although the folder criterion
        // is still on. Announcing it once more restores that restriction here and in the other
        // panes.
        senderIsKind_ = false;
        postDistributed(kFolderOption, {{kEnable, false}});
    }
}

// ---- Collect and restore ---------------------------------------------------------------

QVariantMap QBZTOtherCommonView::criteriaValue(QVariantMap* into, bool updateViews)
{
    return collectCriteria(allDicts_, into, updateViews);
}

void QBZTOtherCommonView::setControlsValueFromDictionary(const Notification& n)
{
    setDoNotUpdateCriteriaSummary(true);
    setButtonsValues(n.userInfo);
    // With the folder row on, its message is the one that counts. Going on to the kind message
    // with kind off would send enable true and undo it.
    if (o_.folderEmptyCheck->state() == 1) {
        senderIsKind_ = false;
        postDistributed(kFolderOption, {{kEnable, false}});
        return;
    }
    postKindCheckNotification();
    // Without a library mask or a folder criterion nothing should hold the kind row back, so it
    // becomes available again.
    if (!o_.kindCheck->isEnabled() && !isImage_ && !isMusic_ && !isMail_)
        o_.kindCheck->setEnabled(true);
    sendNotForImagesSongsWasTouchedNotification();
}

void QBZTOtherCommonView::setButtonsValues(const QVariantMap& criteria)
{
    // Holds references to the key constants, not copies, so the table must be filled with named
    // strings that outlive it.
    struct Entry {
        int row;
        const QString& flag;
        const QString& structKey;
    };
    const Entry entries[kRows] = {{CustomIconRow, kIsHasCustomIcon, kHasCustomIconStruct},
                                  {LockedRow, kIsLocked, kLockedStruct},
                                  {VisibilityRow, kIsVisibility, kVisibilityStruct},
                                  {FolderRow, kIsFolder, kFolderStruct},
                                  {KindRow, kIsKind, kKindStruct},
                                  {LabelRow, kIsLabel, kLabelStruct},
                                  {PermissionsRow, kIsPermissions, kPermissionsStruct}};
    for (const Entry& e : entries) {
        CriteriaControl* check = rowCheck(e.row);
        const bool on = criteria.value(e.flag).toBool();
        check->setState(on ? 1 : 0);
        // A row that is off, or on without its details, has its check box set but keeps the rest
        // of its controls.
        if (!on || !criteria.contains(e.structKey))
            continue;
        const QVariantMap sub = criteria.value(e.structKey).toMap();
        const ControlsDict c = controlsDict(e.row);
        if (e.row == FolderRow) {
            o_.excludeFCIconCheck->setState(sub.value(kExcludeCustomIcon).toBool() ? 1 : 0);
            o_.neastedEmptiedCheck->setState(sub.value(kNeastedEmptied).toBool() ? 1 : 0);
        }
        // An absent item number reads as 0 and is passed on as such.
        c[QStringLiteral("popup1")]->selectTag(sub.value(kWhichItem).toInt());
        if (e.row == KindRow || e.row == LabelRow)
            c[QStringLiteral("popup2")]->selectTag(sub.value(kWhichItem2).toInt());
        // Selecting an item from code does not pass through popupsActions, so the description is
        // brought up to date here.
        if (e.row == PermissionsRow)
            updatePermissionsDescr();
    }
    // One pass after the loop is enough, since the enabling depends on the restored check boxes.
    enableControls();
    setUpdateTerminated(true);
}

} // namespace ferrow
