/*
 * Turns the location rows into the dictionary a search works from, and puts a stored dictionary
 * back onto the rows. Building goes row by row through takeEntry, which fills a BuildState that
 * reaches the caller only once every row has been accepted. Restoring unticks everything, applies
 * the stored entries to matching rows, adds rows for what is left and applies again. The strategy
 * wizard's checks and the priority steppers both start from a fresh build, which they compare with
 * the remembered original locations or use to count the steppers. The isStrategy_ flag decides
 * whether a build also records the row views.
 */
#include "app/QBZTScanListCntrl.h"

#include "app/AppBeep.h"
#include "app/LocationRowController.h"
#include "app/QBZTASLocationCntrl.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanLocation.h"
#include "app/QBZTSearchPanel.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFilesUtilities.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"
#include "platform/StandardPaths.h"

#include <sys/stat.h>

namespace ferrow {

namespace {
const QString kListToScan = QStringLiteral("listToScan");
// Serves both as a flag on a single entry and as a key of the finished dictionary, where it is
// true if at least one application entry carried it.
const QString kIsMail = QStringLiteral("isMail");
// Holds the row views in the same order as the list to scan, so an index into one is an index into
// the other.
const QString kViews = QStringLiteral("views");
// A marker that may stand among an entry's excluded items; it is turned into a flag before the
// entry reaches its row.
const QString kExcludeSystem = QStringLiteral("Exclude_System");
constexpr int kMaxLabelUnits = 8;

bool entryIsApplication(const QVariantMap& e) { return e.value(QStringLiteral("isAppSupport")).toBool(); }
} // namespace

// The running state of one build of the list.
struct QBZTScanListCntrl::BuildState {
    // Entries and, in a strategy build, views grow together in takeEntry; adding to one alone
    // would break the index match between them.
    QVariantList entries;
    QList<QPointer<QBZTScanListSuperview>> views;
    bool labels = true;
    int smartFolders = 0;
    // Label units beyond the one that each entry already counts for, so the units used are the
    // number of entries plus this.
    int extraUnits = 0;
    bool isMail = false;
};

// A plain location takes one unit. An application entry can take more: iTunes together with iPod
// takes two, and Aperture with three chosen projects and iPhoto takes 3 + 1 = 4, while all
// projects count as one.
int QBZTScanListCntrl::labelUnitsOfEntry(const QVariantMap& e)
{
    if (!entryIsApplication(e))
        return 1;
    auto yes = [&e](const char* k) { return e.value(QString::fromLatin1(k)).toBool(); };
    if (yes("isiTunes") && yes("isiPod"))
        return 2;
    if (yes("isAperture")) {
        int units = yes("isAllProjects") ? 1 : int(e.value(QStringLiteral("apProjects")).toList().size());
        if (yes("isiPhoto"))
            ++units;
        return units;
    }
    return 1;
}

// Answers false to end the whole build, not just to skip the entry. The entry is appended only
// after all the checks have passed.
bool QBZTScanListCntrl::takeEntry(BuildState& s, const QVariantMap& entry, QBZTScanListSuperview* view,
                                  bool showFeedback)
{
    QBZTErrorDelegate& alerts = QBZTErrorDelegate::sharedControl();
    int extra = 0;
    // 2. An application entry; a failed application check ends the build.
    if (entry.contains(QStringLiteral("error")))
        return false;
    if (entryIsApplication(entry)) {
        // The entry itself is counted by entries.size(), so only the units above one are carried
        // separately.
        extra = labelUnitsOfEntry(entry) - 1;
        if (entry.value(kIsMail).toBool())
            s.isMail = true;
    }
    // 3. One smart folder at most.
    if (entry.value(QStringLiteral("isSmartFolder")).toBool()) {
        // The second smart folder stops the build; the message appears only when the caller asked
        // for feedback.
        if (s.smartFolders > 0) {
            if (showFeedback)
                alerts.showError(QStringLiteral("SmartFolderLimitReached"), {}, {});
            return false;
        }
        ++s.smartFolders;
    }
    // 4. At most eight label units, tested before the entry is added.
    if (s.labels && int(s.entries.size()) + s.extraUnits + extra >= kMaxLabelUnits) {
        if (showFeedback)
            alerts.showError(QStringLiteral("LocationsLimitReached"), QStringLiteral("ChangePrefsDescr"), {});
        return false;
    }
    s.extraUnits += extra;
    // 5.
    s.entries.append(entry);
    // Views are recorded only for the wizard, at the same position as their entry.
    if (isStrategy_)
        s.views.append(view);
    return true;
}

bool QBZTScanListCntrl::listToScan(QVariantMap& dict, bool showFeedback)
{
    // Everything is gathered in this local state and copied to dict at the very end, which is how
    // a failed build leaves the caller's dictionary untouched.
    BuildState s;
    s.labels = pref(QStringLiteral("Show Ferrow Label"), true).toBool();
    // 1. Every row in display order.
    for (LocationRowController* row : rows_) {
        const QVariantMap entry = row->locationToSearch(showFeedback);
        // An empty map means that the row has nothing to contribute, which is not an error.
        if (entry.isEmpty())
            continue;
        if (!takeEntry(s, entry, row->locationView(), showFeedback))
            return false;
    }
    // 6. The application-library row while it is not shown.
    if (appsSupport_ && !rows_.contains(appsSupport_.data())) {
        const QVariantMap entry = appsSupport_->locationToSearch(showFeedback);
        if (!entry.isEmpty() && !takeEntry(s, entry, appsSupport_->locationView(), showFeedback))
            return false;
    }
    // 7.
    if (!s.entries.isEmpty()) {
        // A successful build resets the escalation in reportEmptyList, so the next empty list
        // starts again with the milder message.
        errorAlreadyHappened_ = false;
        dict.insert(kListToScan, s.entries);
        dict.insert(kIsMail, s.isMail);
        if (appsSupport_) {
            const QVariantList excluded = appsSupport_->excludedAppItems();
            if (!excluded.isEmpty())
                dict.insert(QStringLiteral("ExcludedApps"), excluded);
        }
        if (isStrategy_) {
            QVariantList views;
            // The views go into the dictionary as plain object pointers, which later lookups
            // compare by identity.
            for (const auto& v : s.views)
                views.append(QVariant::fromValue<QObject*>(v.data()));
            dict.insert(kViews, views);
            strategyViews_ = s.views;
        }
        return true;
    }
    // 8.
    reportEmptyList(showFeedback);
    return false;
}

void QBZTScanListCntrl::reportEmptyList(bool showFeedback)
{
    // Silent callers, such as the priority update, must neither beep nor use up the first, milder
    // message.
    if (!showFeedback)
        return;
    Beep();
    // The first empty list gives a status-line message; another one without a successful build in
    // between brings up the alert.
    if (!errorAlreadyHappened_) {
        errorAlreadyHappened_ = true;
        emit infoMessage(QStringLiteral("No_Location"));
    } else {
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("No_Location"), {}, {});
    }
}

// Builds with feedback on, so calling this can beep or show an alert. An empty answer stands for
// every kind of failure.
QVariantList QBZTScanListCntrl::locationsArray()
{
    QVariantMap dict;
    if (!listToScan(dict, true))
        return {};
    return dict.value(kListToScan).toList();
}

// ---- Restoring ----

void QBZTScanListCntrl::setListToScan(const QVariantMap& dict, bool isBasicJob)
{
    // 1. The startup volume must be reachable.
    QVariantList remaining = dict.value(kListToScan).toList();
    {
        // Leaving here, before anything is unticked, keeps the rows' present state when the check
        // fails.
        struct stat st {};
        if (::stat("/", &st) != 0)
            return;
    }
    // 2.
    uncheckAll(nullptr, false);
    // 3. Apply pass.
    LocationRowController* lastTouched = nullptr;
    // Entries that found their row are taken out of remaining; what stays is the work for the add
    // pass.
    applyStoredEntries(remaining, lastTouched);
    QStringList missing;
    bool suppress = false;
    // 5, 6. The add pass, once, then the apply pass again.
    if (!remaining.isEmpty()) {
        // The add pass creates the rows but does not take entries out of remaining, so the second
        // apply pass can still give the new rows their stored settings.
        addMissingEntries(remaining, missing, suppress);
        activateAllTriangleLocation(true);
        applyStoredEntries(remaining, lastTouched);
    }
    // 4. The change is announced once.
    if (auto* folder = qobject_cast<QBZTLocationController*>(lastTouched))
        folder->scanLocation()->checkAction();
    // 7.
    warnMissing(missing, suppress, isBasicJob);
}

// Matches stored entries to existing rows and removes each one it has dealt with. lastTouched ends
// up as the row of the earliest applied entry, because the walk runs backwards.
bool QBZTScanListCntrl::applyStoredEntries(QVariantList& remaining, LocationRowController*& lastTouched)
{
    bool any = false;
    // Going from the end keeps the indexes still to be visited valid when an entry is removed.
    for (qsizetype i = remaining.size() - 1; i >= 0; --i) {
        QVariantMap entry = remaining.at(i).toMap();
        if (entryIsApplication(entry)) {
            // Removed even when there is no controller to take it, since the add pass would
            // otherwise treat the entry as a folder path.
            remaining.removeAt(i);
            if (appsSupport_) {
                appsSupport_->setLocation(entry);
                lastTouched = appsSupport_;
                any = true;
            }
            continue;
        }
        const QString path = AbsoluteLocationPath(entry.value(QStringLiteral("path")).toString());
        for (QBZTLocationController* row : folderRows()) {
            if (row->path() != path)
                continue;
            struct stat st {};
            SystemPath sp(path);
            // A row whose path cannot be reached is not applied. Its entry stays in remaining, so
            // the add pass tries it and reports it as missing if that fails too.
            if (::stat(sp.c_str(), &st) != 0)
                break;
            remaining.removeAt(i);
            // The system folders are left out either because a task searches the startup volume or
            // because the stored exclusions contain the marker.
            bool excludeSystem = IsFromTask() && path == QStringLiteral("/");
            QStringList excluded = entry.value(QStringLiteral("excluded")).toStringList();
            if (excluded.contains(kExcludeSystem)) {
                // The marker is taken out of the exclusions and passed on as the flag, so the row
                // does not receive it as an excluded item.
                excluded.removeAll(kExcludeSystem);
                entry.insert(QStringLiteral("excluded"), QVariantList(excluded.cbegin(), excluded.cend()));
                excludeSystem = true;
            }
            row->setLocation(entry, excludeSystem);
            lastTouched = row;
            any = true;
            break;
        }
    }
    return any;
}

// Tries to add a row for each entry left over, and collects the paths that could not be added for
// warnMissing.
bool QBZTScanListCntrl::addMissingEntries(QVariantList& remaining, QStringList& missing, bool& suppress)
{
    bool any = false;
    for (const QVariant& v : remaining) {
        const QVariantMap entry = v.toMap();
        const QString path = paths::expandTilde(entry.value(QStringLiteral("path")).toString());
        if (addChosenLocation(path)) {
            any = true;
            continue;
        }
        missing.append(path);
        // One missing entry with this key silences the warning for all the missing paths, not only
        // for its own.
        if (entry.contains(QStringLiteral("No_Show_Error")))
            suppress = true;
    }
    // New rows may still be animating in; the caller applies settings to them straight after this
    // returns.
    waitUntilAnimationIsTerminated();
    return any;
}

// Stays quiet for basic jobs and tasks. A single missing path is named in the message, while
// several are given only as a formatted number.
void QBZTScanListCntrl::warnMissing(const QStringList& missing, bool suppress, bool isBasicJob)
{
    if (missing.isEmpty() || suppress || isBasicJob || IsFromTask())
        return;
    QBZTErrorDelegate& alerts = QBZTErrorDelegate::sharedControl();
    const QString pref = QStringLiteral("Warning, volume(s) not found");
    if (missing.size() == 1)
        alerts.showInformationalPanelWithView(QStringLiteral("No_item_at_path_sing"), {}, {missing.first()}, pref);
    else
        alerts.showInformationalPanelWithView(
            QStringLiteral("No_item_at_path_plur"), {},
            {QBNumberUtilities::sharedControl().numberToFormatString(double(missing.size()))}, pref);
}

// ---- Unchecking ----

void QBZTScanListCntrl::uncheckAll(const QList<LocationRowController*>* rows, bool needsUpdate)
{
    // Null means every listed row, whereas a pointer to an empty list means none of them.
    const QList<LocationRowController*>& list = rows ? *rows : rows_;
    bool hadApplicationRow = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        hadApplicationRow = hadApplicationRow || list.at(i)->isApplicationRow();
        // Only the last row may trigger the update: for three rows with needsUpdate set, the flags
        // passed are false, false, true.
        list.at(i)->setLocationCheckValue(false, needsUpdate && i == list.size() - 1);
    }
    if (!appsSupport_)
        return;
    // The loop cannot reach a controller whose row is not in the list, so it is unticked
    // separately here.
    if (!hadApplicationRow)
        appsSupport_->setLocationCheckValue(false, needsUpdate);
    appsSupport_->restoreExcludedAction(nullptr);
}

QBZTASLocationCntrl* QBZTScanListCntrl::appsSupport() const { return appsSupport_.data(); }

void QBZTScanListCntrl::setExcludedApps(const QVariantList& records)
{
    if (appsSupport_)
        appsSupport_->setExcludedApps(records);
}

bool QBZTScanListCntrl::apertureIsAvailable() const { return appsSupport_ && appsSupport_->apertureIsAvailable(); }
bool QBZTScanListCntrl::iPhotoIsAvailable() const { return appsSupport_ && appsSupport_->iPhotoIsAvailable(); }
bool QBZTScanListCntrl::iTunesIsAvailable() const { return appsSupport_ && appsSupport_->iTunesIsAvailable(); }
bool QBZTScanListCntrl::mailIsAvailable() const { return appsSupport_ && appsSupport_->mailIsAvailable(); }

// Gathers the rows that match the entries, each at most once even if a location is repeated, and
// hands them to uncheckAll without an update.
void QBZTScanListCntrl::unchecklocations(const QVariantList& entries)
{
    QList<LocationRowController*> collected;
    for (const QVariant& v : entries) {
        const QVariantMap e = v.toMap();
        if (entryIsApplication(e)) {
            if (appsSupport_ && !collected.contains(appsSupport_.data()))
                collected.append(appsSupport_);
            continue;
        }
        const QString path = AbsoluteLocationPath(e.value(QStringLiteral("path")).toString());
        for (QBZTLocationController* row : folderRows())
            if (row->path() == path && !collected.contains(row))
                collected.append(row);
    }
    uncheckAll(&collected, false);
}

// ---- The strategy wizard ----

int QBZTScanListCntrl::checkForLocations(QVariantList* array)
{
    // 1.
    isStrategy_ = true;
    // Read before the build, because the caller's array is overwritten with the new list on
    // success.
    const bool fromPriority = array && !array->isEmpty() &&
                              array->first().toMap().value(QStringLiteral("isFromPriority")).toBool();
    // 2.
    QVariantMap dict;
    // Stays -1 when the build fails or the locations no longer match, and the caller's array is
    // then left as it was.
    int answer = -1;
    if (listToScan(dict, true)) {
        const QVariantList list = dict.value(kListToScan).toList();
        int count = 0;
        if (strategyCheckForSameLocations(list)) {
            answer = int(list.size());
        } else if (fromPriority && strategyCheckForPriorities(list, &count)) {
            setOriginalStrategyLocations(dict);
            answer = count;
        } else {
            QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Locations_Changed"), {}, {});
        }
        if (answer >= 0 && array)
            *array = list;
    }
    // Must be switched off again on every path, or later ordinary builds would go on recording
    // views; an early return added above would skip it.
    isStrategy_ = false;
    return answer;
}

namespace {
// Takes the map by value, so the keys are removed from a copy and the compared lists stay intact.
QVariantMap without(QVariantMap m, const QStringList& keys)
{
    for (const QString& k : keys)
        m.remove(k);
    return m;
}
} // namespace

// Compares entry by entry at the same position, so the same folders in another order count as
// different. Sizes, lock state and priority are dropped first, since they can change while the
// location stays the same.
bool QBZTScanListCntrl::strategyCheckForSameLocations(const QVariantList& list) const
{
    const QVariantList stored = originalStrategyLocationsArray();
    if (stored.size() != list.size())
        return false;
    const QStringList keys{QStringLiteral("priority"), QStringLiteral("freeSize"), QStringLiteral("totSize"),
                           QStringLiteral("isLocked")};
    for (qsizetype i = 0; i < list.size(); ++i)
        if (without(list.at(i).toMap(), keys) != without(stored.at(i).toMap(), keys))
            return false;
    return true;
}

// Ignores only the priority when comparing, then counts the entries with a priority above zero:
// priorities 2, 0 and 1 give 2. The count is written only when the lists match.
bool QBZTScanListCntrl::strategyCheckForPriorities(const QVariantList& list, int* count) const
{
    const QVariantList stored = originalStrategyLocationsArray();
    if (stored.size() != list.size())
        return false;
    int n = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantMap e = list.at(i).toMap();
        if (without(e, {QStringLiteral("priority")}) != without(stored.at(i).toMap(), {QStringLiteral("priority")}))
            return false;
        if (e.value(QStringLiteral("priority")).toInt() > 0)
            ++n;
    }
    *count = n;
    return true;
}

void QBZTScanListCntrl::setOriginalStrategyLocations(const QVariantMap& dict)
{
    // The first set of locations is stored without a notification, as there is nothing yet that it
    // could have changed.
    if (originalStrateyLocs_.isEmpty()) {
        originalStrateyLocs_ = dict;
        return;
    }
    // When the lists are equal the old dictionary is kept whole, including its recorded views.
    if (dict.value(kListToScan).toList() == originalStrateyLocs_.value(kListToScan).toList())
        return;
    originalStrateyLocs_ = dict;
    QVariantMap info = dict;
    // The views are object pointers meant for this list's own lookups, so they are left out of
    // what is posted.
    info.remove(kViews);
    NotificationCenter::local().post(QStringLiteral("strategyLocationsChanged"), windowIdString_, info);
}

QVariantList QBZTScanListCntrl::originalStrategyLocationsArray() const
{
    return originalStrateyLocs_.value(kListToScan).toList();
}

// Looks among the views remembered with the original locations, not at the rows' present ticks.
bool QBZTScanListCntrl::viewWasChosen(QBZTScanListSuperview* view) const
{
    for (const QVariant& v : originalStrateyLocs_.value(kViews).toList())
        if (v.value<QObject*>() == view)
            return true;
    return false;
}

// marked holds positions in the original list to scan. The view's position among the recorded
// views is the same number, so a view at index 2 is marked when marked contains 2.
bool QBZTScanListCntrl::labelIsMarked(QBZTScanListSuperview* view, const QList<int>& marked) const
{
    const QVariantList views = originalStrateyLocs_.value(kViews).toList();
    for (qsizetype i = 0; i < views.size(); ++i)
        if (views.at(i).value<QObject*>() == view)
            return marked.contains(int(i));
    return false;
}

// An object that is not a row view gives a null cast and so counts as not chosen.
bool QBZTScanListCntrl::viewWasChosen(QObject* rowView) const
{
    auto* view = qobject_cast<QBZTScanListSuperview*>(rowView);
    return view && viewWasChosen(view);
}

bool QBZTScanListCntrl::labelIsMarked(QObject* rowView, const QList<int>& marked) const
{
    auto* view = qobject_cast<QBZTScanListSuperview*>(rowView);
    return view && labelIsMarked(view, marked);
}

int QBZTScanListCntrl::strategyIndexOfView(QObject* rowView) const
{
    // Without this test a null argument could match a null pointer stored among the views.
    if (!rowView)
        return -1;
    const QVariantList views = originalStrateyLocs_.value(kViews).toList();
    for (qsizetype i = 0; i < views.size(); ++i)
        if (views.at(i).value<QObject*>() == rowView)
            return int(i);
    return -1;
}

// ---- Priorities ----

void QBZTScanListCntrl::hideAllPriorityViews()
{
    for (QBZTLocationController* row : folderRows())
        row->scanLocation()->managePriorityVisibility(false, 0);
    if (appsSupport_)
        appsSupport_->asLocationView()->hideAllPriorityViews();
}

// Works from a clean slate: hides every stepper, shows those the present list calls for, then
// corrects the row the user has just touched. A null userInfo leaves out the last step.
void QBZTScanListCntrl::managePriorityVisibility(const QVariantMap* userInfo)
{
    // 1.
    hideAllPriorityViews();
    if (!pref(QStringLiteral("Show Ferrow Label"), true).toBool())
        return;
    // 2.
    QVariantMap dict;
    // Built without feedback, as this only refreshes the display. If the build fails, the steppers
    // stay hidden.
    if (listToScan(dict, false)) {
        QVariantList list = dict.value(kListToScan).toList();
        // Both image libraries: a stepper each.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariantMap e = list.at(i).toMap();
            if (!entryIsApplication(e))
                continue;
            if (e.value(QStringLiteral("isiPhoto")).toBool() && e.value(QStringLiteral("isAperture")).toBool()) {
                // One entry holding both libraries is split into two before counting, so two
                // folders plus that entry give n = 4 rather than 3. The two replacements carry
                // only the flags that tell which library they are for.
                list.removeAt(i);
                list.append(QVariantMap{{QStringLiteral("isAppSupport"), true}, {QStringLiteral("isiPhoto"), true}});
                list.append(
                    QVariantMap{{QStringLiteral("isAppSupport"), true}, {QStringLiteral("isAperture"), true}});
            }
            // Only the first application entry is looked at. Leaving the loop here also means that
            // the removal above cannot upset the index.
            break;
        }
        const qsizetype n = list.size();
        for (const QVariant& v : list) {
            const QVariantMap e = v.toMap();
            if (entryIsApplication(e)) {
                if (!appsSupport_)
                    continue;
                QBZTASLocation* row = appsSupport_->asLocationView();
                QVariantMap record = row->priorityViewDictWithDict(e);
                if (record.isEmpty())
                    continue;
                // With a single location there is nothing to rank, so its stepper stays hidden;
                // folder rows follow the same rule below.
                if (n == 1)
                    record.insert(QStringLiteral("show"), false);
                row->managePriorityVisibility(record, unsigned(n == 1 ? 1 : n));
                continue;
            }
            QBZTScanLocation* view = nullptr;
            for (QBZTLocationController* row : folderRows())
                if (row->path() == e.value(QStringLiteral("path")).toString()) {
                    view = row->scanLocation();
                    break;
                }
            if (!view)
                continue;
            if (n == 1)
                view->managePriorityVisibility(false, 1);
            else
                view->managePriorityVisibility(view->locCheck(), unsigned(n));
        }
    }
    // 3. The touched row.
    if (userInfo) {
        // The notification names the touched view by its registry number, which may belong to a
        // folder row, to the application row or to no object at all; the cast lets only a folder
        // row through.
        auto* view = qobject_cast<QBZTScanLocation*>(
            ObjectRegistry::find(userInfo->value(QStringLiteral("locView")).toInt()));
        if (view && !view->locCheck())
            view->managePriorityVisibility(false, 0);
        if (appsSupport_ && ObjectRegistry::find(userInfo->value(QStringLiteral("locView")).toInt())
                                == appsSupport_->asLocationView()) {
            QBZTASLocation* row = appsSupport_->asLocationView();
            const int checkTag = userInfo->value(QStringLiteral("checkBtn")).toInt();
            // The application row has several boxes, so only the stepper belonging to the box
            // named by checkBtn is hidden, and only if that box is now unticked.
            if (!row->check(checkTag).ticked) {
                QVariantMap record = row->priorityViewDictWithDict(*userInfo);
                if (!record.isEmpty()) {
                    record.insert(QStringLiteral("show"), false);
                    row->managePriorityVisibility(record, 0);
                }
            }
        }
    }
}

void QBZTScanListCntrl::setExcludedSystemFolderForLocationWithTag(int tag)
{
    for (QBZTLocationController* row : folderRows())
        if (row->scanLocation()->tag() != 0 && row->scanLocation()->tag() == tag)
            row->setLocation({}, true);
}

// ---- Preferences ----

QVariant QBZTScanListCntrl::pref(const QString& key, const QVariant& fallback) const
{
    // The fallback covers both a missing preferences object and a key that has no value yet.
    QBZTPreferences* p = GetGlobalPrefs();
    const QVariant v = p ? p->objectForKey(key) : QVariant();
    return v.isValid() ? v : fallback;
}

void QBZTScanListCntrl::setPref(const QString& key, const QVariant& value)
{
    // Without a preferences object the value is dropped silently. Saving is a separate step,
    // through savePrefs.
    if (QBZTPreferences* p = GetGlobalPrefs())
        p->setObject(value, key);
}

void QBZTScanListCntrl::savePrefs()
{
    if (QBZTPreferences* p = GetGlobalPrefs())
        p->saveDefaults();
}

} // namespace ferrow
