/*
 * Turns the text of a type or extension list field into a list of tickable document kinds and
 * writes the ticked kinds back into the field. A choice of kind set goes through
 * filesSetPopupAction, which takes entries from the shared caches, the field or the ready-made
 * lists and hands them to updateList; that calls updateTextField when the field is to be
 * rewritten. The set of all kinds is read on a pool thread, and the gathered signal brings it to
 * the row that asked. Saved sets, files and applications write the field first and then let the
 * list follow it.
 */
#include "QBZTKindChooser.h"

#include "QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBZTPreferences.h"
#include "platform/FinderInfo.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>

#include <algorithm>

namespace ferrow {

namespace {
const QString kName = QStringLiteral("name");
const QString kChecked = QStringLiteral("isChecked");
const QString kTypes = QStringLiteral("types");
const QString kExtensions = QStringLiteral("extensions");

QMutex& sourceLock()
{
    static QMutex lock;
    return lock;
}
// The source is common to all caches and is read by pool threads, so both users of this reference
// hold sourceLock() while they touch it.
QBZTKindCaches::KindSource& kindSource()
{
    static QBZTKindCaches::KindSource source;
    return source;
}

QStringList sortedNames(const QVariantMap& kinds)
{
    QStringList names = kinds.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}
} // namespace

// ---- Caches -----------------------------------------------------------------------------

QBZTKindCaches::QBZTKindCaches() = default;
QBZTKindCaches::~QBZTKindCaches() = default;

// An unknown row or tag gives an empty list, just as an unfilled slot does. The entries are
// returned by value, so ticks changed in a chooser do not reach the cache.
KindEntries QBZTKindCaches::slot(int row, int tag) const
{
    if (row < 0 || row > 1 || tag < 0 || tag >= kSlotCount)
        return {};
    return slots_[row][tag];
}

void QBZTKindCaches::setSlot(int row, int tag, const KindEntries& entries)
{
    // Slot 0 (no kinds) is never filled.
    if (row < 0 || row > 1 || tag <= 0 || tag >= kSlotCount)
        return;
    slots_[row][tag] = entries;
}

void QBZTKindCaches::setKindSource(KindSource source)
{
    QMutexLocker lock(&sourceLock());
    kindSource() = std::move(source);
}

// Appends to the lists without clearing them; either pointer may be null when only one side is
// wanted. A kind with types but no extensions gives a type entry alone, so the two lists can
// differ in length. Each new entry starts ticked.
void QBZTKindCaches::entriesOfKinds(const QVariantMap& kinds, KindEntries* types, KindEntries* extensions)
{
    for (const QString& name : sortedNames(kinds)) {
        const QVariantMap kind = kinds.value(name).toMap();
        const QStringList t = kind.value(kTypes).toStringList();
        const QStringList e = kind.value(kExtensions).toStringList();
        if (types && !t.isEmpty())
            types->append({{kTypes, t}, {kName, name}, {kChecked, true}});
        if (extensions && !e.isEmpty())
            extensions->append({{kExtensions, e}, {kName, name}, {kChecked, true}});
    }
}

void QBZTKindCaches::startGathering(int askingRow)
{
    // Counted up here on the calling thread and counted down in handOver.
    ++running_;
    QPointer<QBZTKindCaches> self(this);
    QThreadPool::globalInstance()->start([self, askingRow] {
        KindSource source;
        {
            // Only the copying of the source is locked. It runs outside the lock, so a slow source
            // does not hold up setKindSource.
            QMutexLocker lock(&sourceLock());
            source = kindSource();
        }
        const QVariantMap kinds = source ? source() : QBDocumentKinds::allDocumentsNamesWithTypes();
        KindEntries types, extensions;
        entriesOfKinds(kinds, &types, &extensions);
        // The hand-over runs on the main thread, and only while the caches
        // exist: a pane closed meanwhile drops the result.
        QObject* receiver = self.data();
        if (!receiver)
            return;
        QMetaObject::invokeMethod(
            receiver,
            [self, types, extensions, askingRow] {
                if (self)
                    self->handOver(types, extensions, askingRow);
            },
            Qt::QueuedConnection);
    });
}

// Both rows get their slot although the signal names only the row that asked, so the other row
// finds its set ready at its next choice. An empty result does not overwrite a slot, but the
// signal is sent all the same, because the asking chooser needs it to end its indicator.
void QBZTKindCaches::handOver(const KindEntries& types, const KindEntries& extensions, int askingRow)
{
    --running_;
    if (!types.isEmpty())
        slots_[0][kAllKindsSlot] = types;
    if (!extensions.isEmpty())
        slots_[1][kAllKindsSlot] = extensions;
    emit gathered(askingRow);
}

// ---- Chooser ----------------------------------------------------------------------------

QBZTKindChooser::QBZTKindChooser(Row row, CriteriaControl* field, std::shared_ptr<QBZTKindCaches> caches,
                                 QObject* parent)
    : QObject(parent), row_(row), field_(field ? field : CriteriaControl::none()),
      caches_(caches ? std::move(caches) : std::make_shared<QBZTKindCaches>())
{
    // Later methods use field_ and caches_ without a null check, which is why a missing field is
    // replaced by CriteriaControl::none() and missing caches by a private set.
    connect(caches_.get(), &QBZTKindCaches::gathered, this, &QBZTKindChooser::gatheringEnded);
    NotificationCenter::distributed().addObserver(this, QStringLiteral("justUpdateMenu"), ids::kApplication,
                                                  [this](const Notification& n) {
                                                      if (n.userInfo.value(QStringLiteral("key")).toString()
                                                          == preferenceKey())
                                                          emit menuNeedsUpdate();
                                                  });
}

QBZTKindChooser::~QBZTKindChooser()
{
    // The observer's lambda holds this, so it has to go before the chooser does.
    NotificationCenter::distributed().removeObservers(this);
}

QString QBZTKindChooser::preferenceKey() const
{
    return isType() ? QStringLiteral("Saved Types") : QStringLiteral("Saved Extensions");
}

void QBZTKindChooser::refreshSummary()
{
    emit fieldChanged();
}

// Sets 2 to 7 rewrite the field from their kinds; set 1 reads the field and rewrites it only if
// update is set. A set that yields no kinds is not cached, so it is computed again at the next
// choice.
void QBZTKindChooser::filesSetPopupAction(int tag, bool update, bool optionKey)
{
    if (tag < 0 || tag >= QBZTKindCaches::kSlotCount)
        return;
    selectedTag_ = tag;
    KindEntries entries = caches_->slot(row_, tag);
    bool rewrite = true;
    if (tag == QBZTKindCaches::kAllKindsSlot) {
        // a. The first choice starts the gathering; its end shows the list.
        if (entries.isEmpty()) {
            gathering_ = true;
            emit gatheringChanged(true);
            caches_->startGathering(row_);
            // The turning indicator stays until the gathering's end shows
            // its list.
            return;
        }
    } else if (tag == 1) {
        // b.
        entries = collectCustomSetFromField();
        // While the user types, update is false, because a rewrite would replace half-finished
        // text.
        rewrite = update;
    } else if (tag == 0) {
        // c.
        updateList(nullptr, true);
    } else if (entries.isEmpty()) {
        // d.
        entries = collectKindWithIndex(tag, isType());
    }
    // Set 0 always gets past this test: its slot is never filled, and its field has just been
    // emptied, so it ends in the last updateList call with nothing to show.
    if (!entries.isEmpty()) {
        // e.
        caches_->setSlot(row_, tag, entries);
        updateList(&entries, rewrite);
        return;
    }
    // f.
    if (!field_->text().isEmpty())
        return;
    // A field with text has already left above with the list untouched, so a half-typed entry does
    // not make the kinds vanish. For an empty field, rewrite is false only for set 1 without
    // update; with Option held the current kinds then stay listed but unticked.
    if (optionKey && !rewrite)
        allOffAction();
    else
        updateList(nullptr, false);
}

void QBZTKindChooser::updateKindListWithTag(bool updateTextField)
{
    filesSetPopupAction(1, updateTextField, false);
}

KindEntries QBZTKindChooser::collectCustomSetFromField() const
{
    QString text = field_->text();
    text.remove(QStringLiteral(" \n"));
    // An entry needs two quotes and at least one character between them, as in "c", so shorter
    // text names no kind.
    if (text.size() < 3)
        return {};
    if (!QBFileKinds::typesInStringAreRigth(&text, isType()))
        return {};
    return getKindNames(text, isType());
}

KindEntries QBZTKindChooser::getKindNames(const QString& list, bool isType)
{
    const QVariantMap kinds = isType ? QBDocumentKinds::kindNamesWithTypes(list, QString())
                                     : QBDocumentKinds::kindNamesWithTypes(QString(), list);
    KindEntries entries;
    QBZTKindCaches::entriesOfKinds(kinds, isType ? &entries : nullptr, isType ? nullptr : &entries);
    return entries;
}

// Covers only the ready-made sets 2 to 6; another tag or an empty ready-made list gives no
// entries. The lists go through getKindNames, the same lookup as a typed list.
KindEntries QBZTKindChooser::collectKindWithIndex(int tag, bool isType)
{
    QString list;
    switch (tag) {
    case 2:
        list = isType ? QBFileKinds::allImagesTypes() : QBFileKinds::allImagesExtensions();
        break;
    case 3:
        list = isType ? QBFileKinds::allMusicTypes() : QBFileKinds::allMusicExtensions();
        break;
    case 4:
        list = isType ? QBFileKinds::allMoviesTypes() : QBFileKinds::allMoviesExtensions();
        break;
    case 5:
        list = isType ? QBFileKinds::allTextTypes() : QBFileKinds::allTextExtensions();
        break;
    case 6:
        list = isType ? QStringLiteral("'PDF ','APDF'") : QStringLiteral("\"pdf\",\"pdp\"");
        break;
    default:
        return {};
    }
    if (list.isEmpty())
        return {};
    return getKindNames(list, isType);
}

// Null entries show an empty list, and with updateField they also empty the field. The signal
// fieldChanged is sent once either way, by updateTextField or by the direct refreshSummary call.
void QBZTKindChooser::updateList(const KindEntries* entries, bool updateField)
{
    // a.
    if (gathering_) {
        gathering_ = false;
        emit gatheringChanged(false);
    }
    // b.
    current_ = entries ? *entries : KindEntries();
    emit listChanged();
    // c.
    if (updateField)
        updateTextField(current_, true);
    else
        refreshSummary();
}

// The first entry decides between the type and the extension form, so all entries must be of one
// sort.
void QBZTKindChooser::updateTextField(const KindEntries& entries, bool replace)
{
    // a.
    const bool types = !entries.isEmpty() && entries.first().contains(kTypes);
    // b.
    QString text;
    for (const QVariantMap& entry : entries) {
        if (!entry.value(kChecked).toBool())
            continue;
        if (types)
            text += entry.value(kTypes).toStringList().join(u',') + u',';
        else
            text += entry.value(kExtensions).toStringList().join(QStringLiteral("\",\"")) + QStringLiteral("\",\"");
    }
    // c.
    if (replace) {
        // Types carry their own quotes, so 'PDF ','APDF', only loses its last comma. Extensions
        // come bare and get their quotes from the separator: pdf and pdp have become pdf","pdp","
        // here, and dropping two characters and adding a quote in front gives "pdf","pdp".
        if (text.size() >= 2) {
            if (types) {
                text.chop(1);
            } else {
                text.chop(2);
                text.prepend(u'"');
            }
        } else {
            text.clear();
        }
    } else {
        text += field_->text();
    }
    // d.
    field_->setText(text);
    refreshSummary();
}

QVariant QBZTKindChooser::objectValue(const QString& column, int row) const
{
    if (row < 0 || row >= current_.size())
        return {};
    if (column == QLatin1String("name"))
        return current_[row].value(kName);
    if (column == QLatin1String("check"))
        return current_[row].value(kChecked).toBool();
    return {};
}

// Changes only the shown copy. An unticked kind stays listed and can be ticked again, and choosing
// a cached set anew brings back all its ticks.
void QBZTKindChooser::setChecked(int row, bool checked)
{
    if (row < 0 || row >= current_.size())
        return;
    current_[row].insert(kChecked, checked);
    emit listChanged();
    updateTextField(current_, true);
}

void QBZTKindChooser::allOnAction()
{
    for (QVariantMap& entry : current_)
        entry.insert(kChecked, true);
    // Copied because updateList assigns to current_ from the pointer it is given.
    const KindEntries entries = current_;
    updateList(&entries, true);
}

// With no tick left updateTextField builds an empty text, so the field is cleared while the kinds
// stay listed.
void QBZTKindChooser::allOffAction()
{
    for (QVariantMap& entry : current_)
        entry.insert(kChecked, false);
    const KindEntries entries = current_;
    updateList(&entries, true);
}

// Both rows may share the caches and then both get the signal, so each drops the one meant for the
// other.
void QBZTKindChooser::gatheringEnded(int askingRow)
{
    if (askingRow != row_)
        return;
    const KindEntries entries = caches_->slot(row_, QBZTKindCaches::kAllKindsSlot);
    updateList(&entries, true);
}

// ---- Menu -------------------------------------------------------------------------------

namespace {
QVariantMap savedSets(const QString& key)
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    return prefs ? prefs->dictionaryForKey(key) : QVariantMap();
}
} // namespace

QStringList QBZTKindChooser::savedSetNames() const
{
    QStringList names = savedSets(preferenceKey()).keys();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool QBZTKindChooser::validateMenuItem(int tag) const
{
    if (tag == SaveItem)
        return !field_->text().isEmpty();
    if (tag == RemoveItem)
        return !savedSets(preferenceKey()).isEmpty();
    return true;
}

// A name that is no longer saved changes nothing. The field is set first because set 1 is read
// from it; if no kind matches, the saved text stays as it is.
void QBZTKindChooser::chooseSavedSet(const QString& name)
{
    const QVariantMap sets = savedSets(preferenceKey());
    if (!sets.contains(name))
        return;
    field_->setText(sets.value(name).toString());
    updateKindListWithTag(true);
}

// The key and the notification name are the pair that the constructor's observer listens for.
QVariantMap QBZTKindChooser::saveRequest(QObject* window) const
{
    return {{QStringLiteral("window"), window ? ObjectRegistry::idString(window) : QString()},
            {QStringLiteral("key"), preferenceKey()},
            {QStringLiteral("stringToSave"), field_->text()},
            {QStringLiteral("notification"), QStringLiteral("justUpdateMenu")}};
}

QVariantMap QBZTKindChooser::removeRequest(QObject* window) const
{
    QVariantMap request = saveRequest(window);
    request.insert(QStringLiteral("windowName"), isType() ? QStringLiteral("types") : QStringLiteral("extensions"));
    return request;
}

// Unreadable Finder information and a code of 0 both end as ''. The extension is the part after
// the last dot, so archive.tar.gz gives "gz".
QBZTKindChooser::FileCodes QBZTKindChooser::codesOfFile(const QString& path)
{
    FileCodes codes;
    FinderInfo info;
    const bool known = readFinderInfo(path, info) == 0;
    const OSType type = known ? info.fileType() : 0;
    const OSType creator = known ? info.fileCreator() : 0;
    codes.type = type ? QBFileKinds::quotedStringFromTypeCode(type) : QStringLiteral("''");
    codes.creator = creator ? QBFileKinds::quotedStringFromTypeCode(creator) : QStringLiteral("''");
    codes.extension = u'"' + QFileInfo(path).suffix() + u'"';
    return codes;
}

// A file without a type code puts '' into the type field. That is below the three characters
// collectCustomSetFromField asks for, so the field keeps it and the list does not change.
void QBZTKindChooser::singleTypeChosen(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    const FileCodes codes = codesOfFile(path);
    field_->setText(isType() ? codes.type : codes.extension);
    updateKindListWithTag(true);
}

void QBZTKindChooser::applicationChosen(const QString& path)
{
    field_->setText(QBFileKinds::multiTypesFromURL(path, isType()));
    updateKindListWithTag(true);
}

// Only records and announces the state; the kinds, their ticks and the field stay as they are.
void QBZTKindChooser::setListsEnabled(bool shown)
{
    listsShown_ = shown;
    emit listsEnabledChanged(shown);
}

} // namespace ferrow
