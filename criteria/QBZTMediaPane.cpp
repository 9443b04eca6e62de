/*
 * Runs a criteria pane whose rows are stored as control names and looked up through ctl() when
 * needed. The leading rows are criteria, in the order of criterionPrefixes_, and a row after them
 * holds the options. User actions rebuild a row's dictionary and pass it to the enabling and
 * naming helpers. Notifications about other criteria arrive through observers added once loading
 * has ended; they lock or release the criterion check boxes through isFolderControlsDict, unless
 * maskedByLibrary() holds.
 */
#include "QBZTMediaPane.h"

#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

namespace ferrow {

void QBZTMediaPane::addRow(const QString& check, const QString& triangle, const QString& box)
{
    rows_.append({check, triangle, box});
}

// The row number is compared with the count of prefixes, so criterionPrefixes_ must be filled
// first: with two prefixes, rows 0 and 1 get a check box and row 2 a plain label. Add rows in
// ascending order from 0, because rows_ is indexed by position, and pass criterionPrefixes_[row]
// as the prefix, since later methods find the check box by it.
void QBZTMediaPane::addStandardRow(int row, const QString& prefix, const QString& table, bool withMatrix)
{
    using Kind = CriteriaControl::Kind;
    const auto text = [&](const QString& key) {
        return StringTable::localized(QStringLiteral("%1.%2.%3").arg(table).arg(row).arg(key),
                                      QStringLiteral("CriteriaPanes"));
    };
    const bool criterion = row < criterionPrefixes_.size();
    const QString lead = criterion ? prefix + "Check" : QStringLiteral("optionsMainTxt");
    if (criterion)
        outlets_.add(lead, Kind::CheckBox, row)->withTitle(text(QStringLiteral("title")));
    else
        outlets_.add(lead, Kind::Label, row)->withText(text(QStringLiteral("title")));
    outlets_.add(prefix + "Triangle", Kind::Disclosure, row);
    outlets_.add(prefix + "Box", Kind::Box, row)->setHidden(true);
    if (withMatrix)
        outlets_.add(prefix + "Mtx", Kind::Matrix, row)
            ->withItems({{0, text(QStringLiteral("cell0"))},
                         {1, text(QStringLiteral("cell1"))},
                         {2, text(QStringLiteral("cell2"))}},
                        0);
    addRow(lead, prefix + "Triangle", prefix + "Box");
}

// If both flags are set, isSame wins. A dictionary with neither, even an empty one, gives cell 2.
int QBZTMediaPane::sameUniqueCell(const QVariantMap& sub)
{
    if (sub.value(QStringLiteral("isSame")).toBool())
        return 0;
    if (sub.value(QStringLiteral("isUnique")).toBool())
        return 1;
    return 2;
}

MainViewsDict QBZTMediaPane::mainViews() const
{
    MainViewsDict views;
    for (int i = 0; i < rows_.size(); ++i)
        views.insert(i, {ctl(rows_[i].triangle), ctl(rows_[i].check), ctl(rows_[i].box)});
    return views;
}

void QBZTMediaPane::controlsReplaced()
{
    keepAllDicts();
    enableControlsOfAllCriteria();
    updateAllCheckButtons();
}

// The box follows the triangle's state, which must already be the new one. Without a dictionary
// for the row the button name is left alone, but the box still moves and the signal is still sent.
void QBZTMediaPane::trianglesAction(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    CriteriaControl* triangle = ctl(rows_[row].triangle);
    CriteriaControl* box = ctl(rows_[row].box);
    const bool open = triangle->state() == 1;
    box->setHidden(!open);
    const PaneDict pane = allDicts();
    if (row < pane.allControlsDicts.size())
        updateCheckBtnName(triangle, pane.allNamesDicts, pane.allMainDictsViews, pane.allControlsDicts[row]);
    emit boxVisibilityChanged(row, open);
}

PaneDict QBZTMediaPane::freshAllDicts()
{
    PaneDict pane;
    for (int row = 0; row < rows_.size(); ++row)
        pane.allControlsDicts.append(controlsDictForRow(row));
    pane.allMainDictsViews = mainViews();
    pane.allNamesDicts = names_;
    pane.name = name();
    pane.senderViewTag = paneTag();
    return pane;
}

// Starts from the kept dictionaries and renews only the last one, the options. The size test
// matters because in a shorter kept list the last entry would belong to another row.
PaneDict QBZTMediaPane::allDicts()
{
    PaneDict pane = kept_;
    if (!rows_.isEmpty() && pane.allControlsDicts.size() == rows_.size())
        pane.allControlsDicts.last() = optionControlsDict();
    return pane;
}

SameUniqueCommand QBZTMediaPane::sameMatrixDict(bool matrixIsSame)
{
    SameUniqueCommand command;
    for (const QString& prefix : criterionPrefixes_)
        command.controlsArray.append(ctl(prefix + "Mtx"));
    command.controlsTag = paneTag();
    command.matrixIsSame = matrixIsSame;
    command.allDictionaryControls = allDicts();
    return command;
}

// Building the command also stores enable in iCanEnable_, so build it only to carry it out at
// once.
EnableCommand QBZTMediaPane::isFolderControlsDict(bool enable)
{
    EnableCommand command;
    for (const QString& prefix : criterionPrefixes_)
        command.controlsArray.append(ctl(prefix + "Check"));
    command.controlsTag = paneTag();
    command.enable = enable;
    command.allDictionaryControls = freshAllDicts();
    iCanEnable_ = enable;
    return command;
}

void QBZTMediaPane::enableControls()
{
    for (int row = 0; row < criterionPrefixes_.size(); ++row)
        updateCriteriaControl(ctl(criterionPrefixes_[row] + "Check"), controlsDictForRow(row));
    optionsUpdate();
}

void QBZTMediaPane::updateAllCheckButtons()
{
    for (int row = 0; row < rows_.size(); ++row)
        updateCheckBtnName(row);
}

void QBZTMediaPane::updateCheckBtnName(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    const ControlsDict controls = controlsDictForRow(row);
    updateCheckBtnName(ctl(rows_[row].triangle), names_, mainViews(), controls);
}

// The row's own controls are settled first, then the other panes are told, and the summary comes
// last so that it follows the changed controls.
void QBZTMediaPane::checksAction(int row)
{
    if (row < 0 || row >= criterionPrefixes_.size())
        return;
    updateCriteriaControl(ctl(criterionPrefixes_[row] + "Check"), controlsDictForRow(row));
    sendNotForImagesSongsWasTouched();
    optionsUpdate();
    refreshSummary();
}

void QBZTMediaPane::radiosAction(int row)
{
    if (row < 0 || row >= criterionPrefixes_.size())
        return;
    radiosAction(ctl(criterionPrefixes_[row] + "Mtx"));
}

QVariantMap QBZTMediaPane::criteriaValue(QVariantMap* into, bool updateViews)
{
    return collectCriteria(freshAllDicts(), into, updateViews);
}

// The state is stored even while a library masks the pane. After enable = false, a folder
// notification with enable = true is ignored by specialCriterionWasTouched, so the check boxes
// stay locked until this notification comes with true.
void QBZTMediaPane::emptyFileWasTouched(bool enable)
{
    emptyFileIsChecked_ = !enable;
    if (!maskedByLibrary())
        enableForSpecialCriteria(isFolderControlsDict(enable));
}

void QBZTMediaPane::specialCriterionWasTouched(bool enable)
{
    if (emptyFileIsChecked_ || maskedByLibrary())
        return;
    enableForSpecialCriteria(isFolderControlsDict(enable));
}

// A pane observes the same name and id that it posts to, so the flag makes it skip its own message
// once.
void QBZTMediaPane::notForImagesSongsWasTouched(const QVariantMap& info)
{
    if (isSentFromHere_ || maskedByLibrary()) {
        isSentFromHere_ = false;
        return;
    }
    bool enable = info.value(QStringLiteral("enable")).toBool();
    // Only messages not marked isFromKind are remembered. After a plain false, a true from the
    // kind side is turned into false, so it cannot release what the plain message locked; a later
    // plain true does.
    if (!info.value(QStringLiteral("isFromKind")).toBool())
        wasEnabled_ = enable;
    else if (enable && !wasEnabled_)
        enable = false;
    enableForSpecialCriteria(isFolderControlsDict(enable));
}

// With a media sender in this pane the others are told false and this pane skips the message.
// Without one, true is posted and this pane acts on it too.
void QBZTMediaPane::sendNotForImagesSongsWasTouched()
{
    isSentFromHere_ = mediaSender() != nullptr;
    postNotForImagesSongsWasTouched(!isSentFromHere_);
}

void QBZTMediaPane::setInititalizeVars()
{
    isSentFromHere_ = false;
    wasEnabled_ = true;
}

QList<bool> QBZTMediaPane::saveStates(const QStringList& names) const
{
    QList<bool> states;
    for (const QString& name : names)
        states.append(ctl(name)->isEnabled());
    return states;
}

// States are matched by position, so names must have the order given to saveStates; the shorter
// list ends the loop.
void QBZTMediaPane::restoreStates(const QStringList& names, const QList<bool>& states)
{
    for (int i = 0; i < names.size() && i < states.size(); ++i)
        ctl(names[i])->setEnabled(states[i]);
}

void QBZTMediaPane::installSummaryNotification(const Notification& n)
{
    // The base call can end the loading. Comparing before and after adds the observers only at
    // that change, so later summary notifications do not add them twice.
    const bool before = loadTerminated();
    QBZTCriteriaSuperview::installSummaryNotification(n);
    if (before || !loadTerminated())
        return;
    NotificationCenter& bus = NotificationCenter::distributed();
    const QString id = busIdString();
    auto enable = [](const Notification& m) { return m.userInfo.value(QStringLiteral("enable")).toBool(); };
    bus.addObserver(this, QStringLiteral("emptyFileWasTouched"), id,
                    [this, enable](const Notification& m) { emptyFileWasTouched(enable(m)); });
    for (const char* name : {"folderOptionWasTouched", "compressedItemWasTouched", "itemDisableAllWasTouched"})
        bus.addObserver(this, QString::fromLatin1(name), id,
                        [this, enable](const Notification& m) { specialCriterionWasTouched(enable(m)); });
    bus.addObserver(this, QStringLiteral("notForImagesSongsWasTouched"), id,
                    [this](const Notification& m) { notForImagesSongsWasTouched(m.userInfo); });
    // This one comes over the local center under the window's id, or under the bus id while the
    // window has none.
    NotificationCenter::local().addObserver(this, QStringLiteral("appsSupportWasTouched"),
                                            windowIdString().isEmpty() ? id : windowIdString(),
                                            [this](const Notification& m) { appsSupportWasTouched(m.userInfo); });
}

void QBZTMediaPane::postNotForImagesSongsWasTouched(bool enable)
{
    NotificationCenter::distributed().post(QStringLiteral("notForImagesSongsWasTouched"), busIdString(),
                                           {{QStringLiteral("enable"), enable}});
}

} // namespace ferrow
