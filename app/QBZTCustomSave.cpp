/*
 * Stores named entries in dictionaries of the preferences, and lists and removes them again.
 * Saving and removing each have one shared control that serves one request at a time: the request
 * is kept in cDict_, a presenter may show a sheet for it, and performAction is called until it
 * answers true. Both read a whole dictionary, change the copy, write it back, save the preferences
 * and then post the notification the request names. The window of a request is watched, so that
 * its destruction ends the request.
 */
#include "QBZTCustomSave.h"

#include "AppBeep.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace ferrow {

namespace {
// These texts are the keys under which entries are stored, so changing one would hide what users
// have already saved.
const QString kListsKey = QStringLiteral("Saved list To Scan");
const QString kExcludedKey = QStringLiteral("Saved Excluded Apps");
const QString kTypesKey = QStringLiteral("Saved Types");
const QString kExtensionsKey = QStringLiteral("Saved Extensions");

QBZTCustomSave::Presenter& savePresenter()
{
    static QBZTCustomSave::Presenter p;
    return p;
}
QBZTRemoveSaved::Presenter& removePresenter()
{
    static QBZTRemoveSaved::Presenter p;
    return p;
}

QString text(const char* key) { return StringTable::localized(QString::fromLatin1(key)); }

// Answers a copy: changes reach the preferences only through storeDictionary. The optional flag
// tells a stored dictionary, even an empty one, from a missing value or one of another type.
QVariantMap storedDictionary(const QString& key, bool* present = nullptr)
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    const QVariant v = prefs ? prefs->objectForKey(key) : QVariant();
    if (present)
        *present = v.typeId() == QMetaType::QVariantMap;
    return v.toMap();
}

void storeDictionary(const QString& key, const QVariantMap& dict)
{
    if (QBZTPreferences* prefs = GetGlobalPrefs())
        prefs->setObject(dict, key);
}

void saveDefaults()
{
    if (QBZTPreferences* prefs = GetGlobalPrefs())
        prefs->saveDefaults();
}

// A request that names no notification changes the preferences silently. Listeners receive the key
// only and must read the new content themselves.
void postChange(const QVariantMap& request)
{
    const QString name = request.value(QStringLiteral("notification")).toString();
    if (name.isEmpty())
        return;
    NotificationCenter::distributed().post(name, ids::kApplication,
                                           {{QStringLiteral("key"), request.value(QStringLiteral("key"))}});
}

// Replaces the final ",\n" by ".".
QString closeList(QString s)
{
    // Both characters of the separator go: "A,\nB,\n" becomes "A,\nB.". An empty text stays empty,
    // without a full stop.
    if (s.endsWith(QLatin1String(",\n"))) {
        s.chop(2);
        s += QLatin1Char('.');
    }
    return s;
}
} // namespace

QObject* SavedEntriesRequestWindow(const QVariantMap& request)
{
    const QVariant w = request.value(QStringLiteral("window"));
    if (!w.isValid() || w.isNull())
        return nullptr;
    // The window may be given as an object or as its registered id. A null object pointer falls
    // through to the id lookup, where an empty text answers null.
    if (w.canConvert<QObject*>())
        if (QObject* o = w.value<QObject*>())
            return o;
    const QString id = w.toString();
    return id.isEmpty() ? nullptr : ObjectRegistry::find(id);
}

QString LocationListText(const QVariantList& list, bool removeSheetWords)
{
    // The three tables run in parallel: position i must mean the same application in each, and the
    // loop below counts on five entries.
    static const char* const flags[] = {"isiTunes", "isiPod", "isiPhoto", "isAperture", "isMail"};
    static const char* const tipWords[] = {"iTunes Music", "iPod Music", "iPhoto Images", "Aperture Images",
                                           "Mail Messages"};
    static const char* const sheetWords[] = {"iTunes Music", "iPod Music", "iPhoto Image", "Aperture Image",
                                             "Mail e-mails"};
    QString s;
    for (const QVariant& v : list) {
        const QVariantMap entry = v.toMap();
        if (!entry.value(QStringLiteral("isAppSupport")).toBool()) {
            s += entry.value(QStringLiteral("path")).toString() + QStringLiteral(",\n");
            const QVariantList excluded = entry.value(QStringLiteral("excluded")).toList();
            // Excluded paths appear only in the wording for the remove sheet. The path /Music with
            // /Music/Old excluded gives "/Music,\n\tExcluded:\n\t\t/Music/Old.", with the heading
            // taken from the string table.
            if (removeSheetWords && !excluded.isEmpty()) {
                s += QLatin1Char('\t') + text("Excluded:") + QLatin1Char('\n');
                for (const QVariant& path : excluded)
                    s += QStringLiteral("\t\t") + path.toString() + QStringLiteral(",\n");
            }
            continue;
        }
        // An entry with several flags set adds one line for each, in table order.
        for (int i = 0; i < 5; ++i)
            if (entry.value(QString::fromLatin1(flags[i])).toBool())
                s += text(removeSheetWords ? sheetWords[i] : tipWords[i]) + QStringLiteral(",\n");
    }
    return closeList(s);
}

// ---- Save ----

QBZTCustomSave* QBZTCustomSave::sharedControl()
{
    static QBZTCustomSave* shared = new QBZTCustomSave;
    return shared;
}

void QBZTCustomSave::setPresenter(Presenter presenter) { savePresenter() = std::move(presenter); }

// Answers false when a sheet is already open; that one is asked to come forward and its request
// stays untouched.
bool QBZTCustomSave::askNameToSave(const QVariantMap& request)
{
    if (panelAreadyOpen_) {
        Beep();
        emit raiseRequested();
        return false;
    }
    cDict_ = request;
    window_ = SavedEntriesRequestWindow(request);
    panelAreadyOpen_ = true;
    // A window that goes takes its sheet along: the request ends with it.
    if (window_)
        windowWatch_ = connect(window_, &QObject::destroyed, this, [this] { performAction(kCancelTag, {}, false); });
    // Comes last because the presenter may call performAction at once and needs the request,
    // window and open mark in place. Without a presenter the request still counts as open until
    // performAction ends it.
    if (savePresenter())
        savePresenter()(this);
    return true;
}

// Works on copies, so the request's own list keeps its exclusions. Items that are not dictionaries
// pass through unchanged.
QVariantList QBZTCustomSave::listWithoutExclusions(const QVariantList& list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& v : list) {
        if (v.typeId() != QMetaType::QVariantMap) {
            out.append(v);
            continue;
        }
        QVariantMap entry = v.toMap();
        entry.remove(QStringLiteral("excluded"));
        out.append(entry);
    }
    return out;
}

// Answers false when nothing was stored, so that the sheet can stay open for another name.
bool QBZTCustomSave::save(const QString& name, bool keepChecked)
{
    const QString key = cDict_.value(QStringLiteral("key")).toString();
    if (name.isEmpty() || key.isEmpty()) {
        Beep();
        return false;
    }
    QVariantMap saved = storedDictionary(key);
    // An existing entry is never overwritten. The comparison minds case, so "Work" and "work" can
    // stand side by side.
    if (saved.contains(name)) {
        Beep();
        QBZTErrorDelegate::sharedControl().showErrorForWindow(window_, QStringLiteral("FileNameToSaveAlreadyExist"),
                                                              QString(), {name});
        return false;
    }
    QVariant value = cDict_.value(QStringLiteral("stringToSave"));
    if (keepCheckVisible()) {
        const QString excludedKey = cDict_.value(QStringLiteral("ExcludedAppsKey")).toString();
        // Without an exclusions key the dictionary stays empty; the removal below then finds
        // nothing, and no write is made under an empty key.
        QVariantMap excluded = excludedKey.isEmpty() ? QVariantMap() : storedDictionary(excludedKey);
        if (!keepChecked) {
            value = listWithoutExclusions(value.toList());
            // A list saved without its exclusions never inherits a leftover
            // record of the same name.
            if (excluded.remove(name) > 0)
                storeDictionary(excludedKey, excluded);
        } else if (!excludedKey.isEmpty()) {
            // Replaces any leftover record of that name, so the exclusions stored are those of
            // this request, even when they are an empty list.
            excluded.insert(name, cDict_.value(QStringLiteral("ExcludedApps")).toList());
            storeDictionary(excludedKey, excluded);
        }
    }
    saved.insert(name, value);
    storeDictionary(key, saved);
    saveDefaults();
    // Posted after the save, so that a listener reading the preferences finds the new entry.
    postChange(cDict_);
    return true;
}

// True means the sheet may close, which is also the answer when none is open. After a failed save
// the request is kept, and the user can try again.
bool QBZTCustomSave::performAction(int tag, const QString& name, bool keepChecked)
{
    if (!panelAreadyOpen_)
        return true;
    if (tag == kSaveTag && !save(name, keepChecked))
        return false;
    // Sent before the state is cleared, so listeners can still read the request. A new one started
    // directly from here is refused, as the panel still counts as open.
    emit panelEnded(tag);
    customSaveSheetDidEnd(tag);
    return true;
}

void QBZTCustomSave::customSaveSheetDidEnd(int)
{
    // The watch is cut first; otherwise destroying this window later would cancel whatever request
    // is open by then.
    disconnect(windowWatch_);
    panelAreadyOpen_ = false;
    cDict_.clear();
    window_ = nullptr;
}

// ---- Remove ----

QBZTRemoveSaved* QBZTRemoveSaved::sharedControl()
{
    static QBZTRemoveSaved* shared = new QBZTRemoveSaved;
    return shared;
}

void QBZTRemoveSaved::setPresenter(Presenter presenter) { removePresenter() = std::move(presenter); }

QString QBZTRemoveSaved::bInfoString() { return text("Remove_Saved_Info"); }

// Opens only when there is something to remove, and answers false otherwise.
bool QBZTRemoveSaved::showRemovePanel(const QVariantMap& request)
{
    if (panelAreadyOpen_) {
        Beep();
        emit raiseRequested();
        return false;
    }
    cDict_ = request;
    // dataToDelete reads the key from cDict_, so the request is stored first and dropped again if
    // no entries are found.
    if (!dataToDelete()) {
        cDict_.clear();
        Beep();
        return false;
    }
    window_ = SavedEntriesRequestWindow(request);
    panelAreadyOpen_ = true;
    if (window_)
        windowWatch_ = connect(window_, &QObject::destroyed, this, [this] { performAction(kCloseTag, {}); });
    removeEnabled_ = false;
    setInfo(bInfoString(), false);
    if (removePresenter())
        removePresenter()(this);
    return true;
}

QString QBZTRemoveSaved::titleText() const
{
    // The request's window name is itself a key of the string table: it is translated first, then
    // placed in the title.
    return text("Remove_Saved_Title").arg(text(cDict_.value(QStringLiteral("windowName")).toString().toUtf8().constData()));
}

bool QBZTRemoveSaved::dataToDelete()
{
    const QString key = cDict_.value(QStringLiteral("key")).toString();
    bool present = false;
    const QVariantMap saved = storedDictionary(key, &present);
    dataTree_.clear();
    if (!present || saved.isEmpty()) {
        emit rowsChanged();
        return false;
    }
    // The keys come out in case-sensitive order, and sorting turns "Zoo", "apple" into "apple",
    // "Zoo". The stable sort keeps "Work" before "work", so names differing only in case have a
    // fixed order.
    QStringList names = saved.keys();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) {
        const QVariant value = saved.value(name);
        // Location lists are turned into readable text here, once; other values are kept raw and
        // converted by infoForData when selected. A row's position in dataTree_ is the number the
        // selection uses.
        const QVariant data = key == kListsKey ? QVariant(descriptionOfList(value.toList())) : value;
        dataTree_.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("data"), data}});
    }
    emit rowsChanged();
    return true;
}

QStringList QBZTRemoveSaved::names() const
{
    QStringList out;
    for (const QVariant& row : dataTree_)
        out.append(row.toMap().value(QStringLiteral("name")).toString());
    return out;
}

QString QBZTRemoveSaved::descriptionOfList(const QVariantList& list) { return LocationListText(list, true); }

QString QBZTRemoveSaved::infoForData(const QString& key, const QVariant& data, bool* isHtml)
{
    *isHtml = false;
    // These entries are stored as one text of types or extensions. It goes into the matching
    // argument, the other stays empty, and the kind names found are shown one to a line.
    if (key == kTypesKey || key == kExtensionsKey) {
        QStringList kinds;
        const QString list = data.toString();
        if (key == kTypesKey)
            QBDocumentKinds::kindNamesWithTypes(list, QString(), &kinds);
        else
            QBDocumentKinds::kindNamesWithTypes(QString(), list, &kinds);
        return kinds.join(QStringLiteral(",\n"));
    }
    // Location lists end here too, since dataToDelete has already made them text.
    if (data.typeId() == QMetaType::QString)
        return data.toString();
    // Rich text kept as HTML (a strategy's summary).
    const QByteArray bytes = data.typeId() == QMetaType::QByteArray
                                 ? data.toByteArray()
                                 : data.toMap().value(QStringLiteral("Description Data")).toByteArray();
    *isHtml = true;
    // A value with no such bytes gives an empty text that is still marked as HTML.
    return QString::fromUtf8(bytes);
}

void QBZTRemoveSaved::setInfo(const QString& text, bool html)
{
    infoText_ = text;
    infoIsHtml_ = html;
    emit infoChanged();
}

void QBZTRemoveSaved::outlineViewSelectionDidChange(const QList<int>& selectedRows)
{
    // Any selection enables removal, but only a single row within the list shows its own details.
    // None, several or an outdated row number bring back the general text.
    removeEnabled_ = !selectedRows.isEmpty();
    if (selectedRows.size() == 1 && selectedRows.first() >= 0 && selectedRows.first() < dataTree_.size()) {
        bool html = false;
        const QString info = infoForData(cDict_.value(QStringLiteral("key")).toString(),
                                         dataTree_.at(selectedRows.first()).toMap().value(QStringLiteral("data")),
                                         &html);
        setInfo(info, html);
        return;
    }
    setInfo(bInfoString(), false);
}

// Removing answers false, so the sheet stays open for further removals; any other tag closes it.
bool QBZTRemoveSaved::performAction(int tag, const QList<int>& selectedRows)
{
    if (!panelAreadyOpen_)
        return true;
    if (tag != kRemoveTag) {
        emit panelEnded(tag);
        removeSheetDidEnd(tag);
        return true;
    }
    const QString key = cDict_.value(QStringLiteral("key")).toString();
    // Read again from the preferences rather than rebuilt from the rows, so entries stored since
    // the sheet opened are not lost.
    QVariantMap saved = storedDictionary(key);
    // A removed location list takes its excluded libraries with it.
    QString excludedKey = cDict_.value(QStringLiteral("ExcludedAppsKey")).toString();
    // A request for location lists may leave out the exclusions key; the standard one is then
    // used.
    if (excludedKey.isEmpty() && key == kListsKey)
        excludedKey = kExcludedKey;
    QVariantMap excluded = excludedKey.isEmpty() ? QVariantMap() : storedDictionary(excludedKey);
    bool excludedChanged = false;
    QList<int> rows = selectedRows;
    // Rows 3, 1, 3 become 1, 3 and are removed from the end, 3 before 1, so earlier numbers stay
    // valid. A repeated 3 would otherwise take the row that moved into its place.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const int row = rows.at(i);
        if (row < 0 || row >= dataTree_.size())
            continue;
        const QString name = dataTree_.at(row).toMap().value(QStringLiteral("name")).toString();
        saved.remove(name);
        // The right-hand side runs even when the flag is already true, so the exclusions of every
        // removed name go.
        excludedChanged |= excluded.remove(name) > 0;
        dataTree_.removeAt(row);
    }
    storeDictionary(key, saved);
    if (excludedChanged)
        storeDictionary(excludedKey, excluded);
    saveDefaults();
    emit selectionCleared();
    emit rowsChanged();
    // The old row numbers no longer fit, so the selection is treated as empty: removal is disabled
    // and the general text returns.
    outlineViewSelectionDidChange({});
    postChange(cDict_);
    return false;
}

void QBZTRemoveSaved::removeSheetDidEnd(int)
{
    // Cut before the state is cleared, so that the old window's destruction cannot close a later
    // request.
    disconnect(windowWatch_);
    panelAreadyOpen_ = false;
    cDict_.clear();
    dataTree_.clear();
    window_ = nullptr;
    removeEnabled_ = false;
    emit selectionCleared();
}

} // namespace ferrow
