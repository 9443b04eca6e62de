/*
 * Runs one search pane whose check box switches a matrix of four ready-made searches on and off.
 * Ticking the box goes through checksAction(), which enables the matrix and then broadcasts the
 * choice, while picking another cell only broadcasts. In the other direction, library and folder
 * notifications arrive once loading has ended and decide whether the box can be used.
 * criteriaValue() and setButtonsValues() save and restore the box and the chosen cell, and both go
 * through checksAction() when they change the box, so the matrix and the other panes stay in step
 * with it.
 */
#include "QBZTSpecialCriteriaView.h"

#include "engine/CriteriaKeys.h"

namespace ferrow {

using namespace criteria;

namespace {
const QString kCompressedItem = QStringLiteral("compressedItemWasTouched");
const QString kItemDisableAll = QStringLiteral("itemDisableAllWasTouched");
} // namespace

QBZTSpecialCriteriaView::QBZTSpecialCriteriaView()
{
    // The same number is used as senderViewTag in awakeFromNib() and as controlsTag in
    // isFolderControlsDict(), so the three have to change together.
    setPaneTag(5);
    setName(StringTable::localized(QStringLiteral("Special"), QStringLiteral("SearchWindow")));
}

QBZTSpecialCriteriaView::~QBZTSpecialCriteriaView() = default;

QList<CriteriaControl::Item> QBZTSpecialCriteriaView::specialCells()
{
    return paneItems(QStringLiteral("Special.cells"), {CompressedFiles, TemporaryFolders, OrphanFiles,
                                                       UnusedPreferenceFiles});
}

QString QBZTSpecialCriteriaView::checkTitle()
{
    return paneText(QStringLiteral("Special.check"));
}

void QBZTSpecialCriteriaView::makePlainOutlets()
{
    o_.searchForCheck = plainCheck(0, checkTitle());
    o_.specialMtx = plainMatrix(0, specialCells(), CompressedFiles);
    // The matrix starts disabled, and checksAction() opens it when the box is ticked.
    o_.specialMtx->setEnabled(false);
}

// Outlets set through outlets() must be in place before this runs: the dictionaries built here
// copy the control pointers, so a control replaced later would not be found through them. Plain
// controls are made only when no check box was supplied. Clearing the two view dictionaries first
// lets a second call rebuild them without leftovers.
void QBZTSpecialCriteriaView::awakeFromNib()
{
    if (!hasOutlets())
        makePlainOutlets();
    dictNamesViews_.clear();
    dictViews_.clear();
    dictViews_.insert(0, {nullptr, o_.searchForCheck, nullptr});
    allDicts_.allControlsDicts = {specialDict()};
    allDicts_.allMainDictsViews = dictViews_;
    allDicts_.allNamesDicts = dictNamesViews_;
    allDicts_.name = name();
    allDicts_.senderViewTag = 5;
    startObservingInstall();
}

void QBZTSpecialCriteriaView::initializeViewsWithWidth(int width)
{
    setFrame(QRect(frame().topLeft(), QSize(width, estimatedHeight())));
    relayout();
}

// Title, one line for the check box, then four matrix cells of 22 each and 12 of margin, so 100 is
// added to the two constants. A fifth search in specialCells() needs a larger factor here.
int QBZTSpecialCriteriaView::estimatedHeight() const
{
    return kTitleHeight + kLineHeight + 4 * 22 + 12;
}

// The key 24 must match the criterionKeys(24) that criteriaValue() passes along with this
// dictionary.
ControlsDict QBZTSpecialCriteriaView::specialDict() const
{
    ControlsDict c(24);
    c.set(QStringLiteral("matrix"), o_.specialMtx);
    return c;
}

void QBZTSpecialCriteriaView::installSummaryNotification(const Notification& n)
{
    // Once loading has ended there is nothing left to do, and going on would register the two
    // observers below a second time.
    if (loadTerminated())
        return;
    QBZTCriteriaSuperview::installSummaryNotification(n);
    // The superclass call above may or may not finish the load. The observers are added only on
    // the call that finishes it, so they are registered once.
    if (!loadTerminated())
        return;
    observeDistributed(QStringLiteral("folderOptionWasTouched"),
                       [this](const Notification& m) { folderOptionWasTouched(m); });
    observeLocal(QStringLiteral("appsSupportWasTouched"), [this](const Notification& m) { appsSupportWasTouched(m); });
}

// ---- Actions ---------------------------------------------------------------------------

void QBZTSpecialCriteriaView::checksAction()
{
    o_.specialMtx->setEnabled(o_.searchForCheck->state() == 1);
    postNotification();
}

void QBZTSpecialCriteriaView::basicAction()
{
    postNotification();
}

// "enable" is the opposite of the box: ticking it sends false, which tells the receivers to give
// way to the special search, and clearing it sends true. Compressed and orphan files share one
// notification and are told apart by isOrphan, so ticking the box with orphan files chosen sends
// enable false and isOrphan true. A matrix with no known cell selected sends nothing.
void QBZTSpecialCriteriaView::postNotification()
{
    const bool enable = o_.searchForCheck->state() != 1;
    switch (o_.specialMtx->selectedTag()) {
    case CompressedFiles:
        postDistributed(kCompressedItem, {{QStringLiteral("enable"), enable}, {QStringLiteral("isOrphan"), false}});
        break;
    case OrphanFiles:
        postDistributed(kCompressedItem, {{QStringLiteral("enable"), enable}, {QStringLiteral("isOrphan"), true}});
        break;
    case TemporaryFolders:
    case UnusedPreferenceFiles:
        postDistributed(kItemDisableAll, {{QStringLiteral("enable"), enable}});
        break;
    default:
        break;
    }
}

// ---- Libraries and folders -------------------------------------------------------------

void QBZTSpecialCriteriaView::appsSupportWasTouched(const Notification& n)
{
    isImage_ = n.userInfo.value(QStringLiteral("isImage")).toBool();
    isMusic_ = n.userInfo.value(QStringLiteral("isMusic")).toBool();
    isMail_ = n.userInfo.value(QStringLiteral("isMail")).toBool();
    o_.searchForCheck->setEnabled(!isImage_ && !isMusic_ && !isMail_);
    // Read after the box has been enabled or disabled above, since the matrix needs a box that is
    // both ticked and usable. The tick itself is kept, so the matrix opens again when the library
    // is left.
    o_.specialMtx->setEnabled(o_.searchForCheck->state() == 1 && o_.searchForCheck->isEnabled());
    // Nothing is announced: the other panes keep the last announcement's enabling.
}

// Only the check box is listed as a control to switch; the pane's dictionaries go along as context
// for enableForSpecialCriteria().
EnableCommand QBZTSpecialCriteriaView::isFolderControlsDict(bool enable)
{
    EnableCommand command;
    command.controlsArray = {o_.searchForCheck};
    command.controlsTag = 5;
    command.enable = enable;
    command.allDictionaryControls = allDicts_;
    return command;
}

void QBZTSpecialCriteriaView::folderOptionWasTouched(const Notification& n)
{
    // An image or mail library has already disabled the box, and a folder option must not enable
    // it again.
    if (isImage_ || isMail_)
        return;
    enableForSpecialCriteria(isFolderControlsDict(n.userInfo.value(QStringLiteral("enable")).toBool()));
}

// ---- Collect and restore ---------------------------------------------------------------

QVariantMap QBZTSpecialCriteriaView::criteriaValue(QVariantMap* into, bool updateViews)
{
    QVariantMap d;
    // A box that is ticked but disabled counts as off, so a search masked by a library is not
    // collected.
    const bool ticked = o_.searchForCheck->state() == 1 && o_.searchForCheck->isEnabled();
    std::optional<QVariantMap> sub;
    if (ticked)
        sub = criteriaWithDict(specialDict(), criterionKeys(24));
    // This key is written in both cases, so a map passed in `into` loses an older true value when
    // the search is off.
    d.insert(kIsSpecial, sub.has_value());
    if (sub) {
        d.insert(kSpecialStruct, *sub);
    } else if (ticked && updateViews) {
        // The box is ticked but its matrix gave no criterion. With updateViews set, the box is
        // cleared to match the result, and checksAction() disables the matrix and tells the other
        // panes.
        o_.searchForCheck->setState(0);
        checksAction();
    }
    if (into)
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            into->insert(it.key(), it.value());
    return d;
}

void QBZTSpecialCriteriaView::setButtonsValues(const QVariantMap& criteria)
{
    // The old state and code are read before anything is restored, because the comparison below
    // needs them. With the box already on, going from compressed to orphan files leaves the state
    // at 1 and is noticed only through the code.
    const int oldState = o_.searchForCheck->state();
    const int oldCode = o_.specialMtx->selectedTag();
    o_.searchForCheck->setState(criteria.value(kIsSpecial).toBool() ? 1 : 0);
    // The cell is left alone when the restored search is off or has no stored structure, so the
    // previous choice stays selected.
    if (o_.searchForCheck->state() == 1 && criteria.contains(kSpecialStruct))
        o_.specialMtx->selectTag(criteria.value(kSpecialStruct).toMap().value(kWhichItem).toInt());
    // A restore that leaves the search on announces it whenever the box or
    // the code changed, so the other panes follow the restored search and
    // not the previous one; a box turned off announces the end.
    const bool changed = o_.searchForCheck->state() != oldState
        || (o_.searchForCheck->state() == 1 && o_.specialMtx->selectedTag() != oldCode);
    if (changed)
        checksAction();
    setUpdateTerminated(true);
}

} // namespace ferrow
