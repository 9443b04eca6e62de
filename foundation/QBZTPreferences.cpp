/*
 * Two layers of settings work together here. The lower one keeps a property list in memory under a
 * mutex, rereads it after each successful save and moves an unreadable file aside before replacing
 * it. The upper one edits a working copy, publishes it as an immutable snapshot and relies on a
 * delegate to carry values between that snapshot and the lower store. A save runs from working
 * copy to snapshot, store, disk and finally a notification to other processes; a reload runs the
 * other way. The two functions at the end keep file references in the same store.
 */
#include "QBZTPreferences.h"

#include "GlobalState.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "platform/PathBytes.h"
#include "platform/StandardPaths.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ferrow {
namespace {

const QString kBaskets = QStringLiteral("Baskets");
const QString kDefaultsChanged = QStringLiteral("defaultsChanged");
const QString kSender = QStringLiteral("QBFerrowSender");

// Bool is deliberately not a number here: boolForKey and integerForKey test for it separately, and
// floatForKey therefore reads a stored true as 0.0.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// QBZTCFPreferences

QBZTCFPreferences::QBZTCFPreferences(const QString& identifier) : identifier_(identifier)
{
    load();
}

// The object comes back with its own domain already loaded by the constructor. A second identifier
// adds a further load that brings in the suite; an empty second identifier is ignored.
std::unique_ptr<QBZTCFPreferences> QBZTCFPreferences::initWithApplication(const QStringList& identifiers)
{
    if (identifiers.isEmpty() || identifiers.first().isEmpty())
        return nullptr;
    std::unique_ptr<QBZTCFPreferences> p(new QBZTCFPreferences(identifiers.first()));
    if (identifiers.size() > 1 && !identifiers.at(1).isEmpty())
        p->syncronizeWithPreferencesOfOldVersion(identifiers.at(1));
    return p;
}

std::unique_ptr<QBZTCFPreferences> QBZTCFPreferences::preferencesWithApplication(const QString& identifier)
{
    return initWithApplication(QStringList{identifier});
}

QString QBZTCFPreferences::filePath() const
{
    return paths::preferencesFile(identifier_);
}

QString QBZTCFPreferences::lastError() const
{
    QMutexLocker lock(&mutex_);
    return lastError_;
}

// Replaces the in-memory domain with what is on disk, so unsaved changes would be lost if this ran
// while dirty_ is set. synchronize() therefore calls it only after a successful write or when
// nothing has changed. A missing file gives an empty domain and no error.
void QBZTCFPreferences::load()
{
    QMutexLocker lock(&mutex_);
    lastError_.clear();
    domain_.clear();
    const QString path = filePath();
    corrupt_ = false;
    QFileInfo info(path);
    // exists() follows links and answers false for a dangling one. The extra test sends such a
    // link to the reader, where a failure marks it as unreadable, instead of treating it as a
    // missing file.
    if (info.exists() || info.isSymLink()) {
        bool ok = false;
        QString err;
        domain_ = plist::readDictionary(path, &ok, &err);
        if (!ok) {
            lastError_ = err;
            corrupt_ = true;
            qWarning().noquote() << "Ferrow: cannot read the preferences:" << err
                                 << "- using the default values; the file will be kept beside the new one"
                                    " at the next save";
        }
    }
    // A suite that cannot be read only logs a warning. It does not set corrupt_ or lastError_,
    // because this class never writes the suite's file and so never has to move it aside.
    if (!suiteIdentifier_.isEmpty()) {
        const QString suitePath = paths::preferencesFile(suiteIdentifier_);
        suite_.clear();
        if (QFileInfo::exists(suitePath)) {
            bool ok = false;
            QString err;
            suite_ = plist::readDictionary(suitePath, &ok, &err);
            if (!ok)
                qWarning().noquote() << "Ferrow: cannot read the previous edition's preferences" << err;
        }
    }
}

// The time has a resolution of one second, so two calls within the same second give the same name;
// keepCorruptFile() resolves such clashes.
QString QBZTCFPreferences::corruptFileName(const QString& path, const QDateTime& when)
{
    return path + QStringLiteral(".corrupt-") + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// Takes no lock itself: both callers already hold mutex_. On success corrupt_ is cleared, so a
// later save does not try to move the file a second time.
bool QBZTCFPreferences::keepCorruptFile(QString* error)
{
    const QString path = filePath();
    QString target = corruptFileName(path, QDateTime::currentDateTime());
    // The first choice has no number, then "-2", "-3" and so on are tried until a name is free.
    // rename() silently replaces an existing target file, so a clash would destroy a copy kept
    // earlier. The link test also counts dangling links as taken.
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = corruptFileName(path, QDateTime::currentDateTime()) + QStringLiteral("-%1").arg(n);
    // rename() moves the entry itself: a link stays a link, a FIFO a FIFO.
    if (::rename(SystemPath(path).c_str(), SystemPath(target).c_str()) != 0
        && errno != ENOENT) {
        if (error)
            *error = QStringLiteral("%1: cannot keep the unreadable preferences file as %2: %3")
                         .arg(path, target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    corrupt_ = false;
    keptCorruptFile_ = target;
    qWarning().noquote() << "Ferrow: the unreadable preferences file was kept as" << target;
    return true;
}

bool QBZTCFPreferences::keepUnreadableFileNow(QString* error)
{
    QMutexLocker lock(&mutex_);
    if (!corrupt_)
        return false;
    QString err;
    if (!keepCorruptFile(&err)) {
        lastError_ = err;
        qWarning().noquote() << "Ferrow:" << err;
        if (error)
            *error = err;
        return false;
    }
    return true;
}

QString QBZTCFPreferences::keptCorruptFile() const
{
    QMutexLocker lock(&mutex_);
    return keptCorruptFile_;
}

// Names the suite and loads again, since the constructor's load knew only the own domain. Then,
// for two particular application identifiers, it copies the baskets into the own domain without
// two entries. The result stays in memory, marked dirty, until synchronize() is called.
void QBZTCFPreferences::syncronizeWithPreferencesOfOldVersion(const QString& oldIdentifier)
{
    {
        QMutexLocker lock(&mutex_);
        suiteIdentifier_ = oldIdentifier;
    }
    load();
    if (identifier_ != ids::kApplication && identifier_ != ids::kFullEdition)
        return;
    bool present = false;
    // This read falls through to the suite, so the baskets may come from either domain. Setting
    // them below puts the trimmed dictionary in the own domain, where it hides the suite's copy.
    QVariantMap baskets = dictionaryForKey(kBaskets, &present);
    if (!present)
        return;
    baskets.remove(QStringLiteral("An item of each duplicate group"));
    baskets.remove(QStringLiteral("All but one item of each duplicate group"));
    removeObjectForKey(kBaskets);
    setObject(baskets, kBaskets);
}

// The own domain wins even when its value has an unexpected type; the typed readers then report
// the key as absent rather than trying the suite.
QVariant QBZTCFPreferences::objectForKey(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    auto it = domain_.constFind(key);
    if (it != domain_.cend())
        return it.value();
    return suite_.value(key);
}

// The type must match exactly, with no conversion. A QStringList held in memory is not accepted
// here, while stringArrayForKey() takes both list types.
QVariantList QBZTCFPreferences::arrayForKey(const QString& key, bool* present) const
{
    const QVariant v = objectForKey(key);
    const bool ok = v.typeId() == QMetaType::QVariantList;
    if (present) *present = ok;
    return ok ? v.toList() : QVariantList{};
}

QVariantMap QBZTCFPreferences::dictionaryForKey(const QString& key, bool* present) const
{
    const QVariant v = objectForKey(key);
    const bool ok = v.typeId() == QMetaType::QVariantMap;
    if (present) *present = ok;
    return ok ? v.toMap() : QVariantMap{};
}

QString QBZTCFPreferences::stringForKey(const QString& key, bool* present) const
{
    const QVariant v = objectForKey(key);
    const bool ok = v.typeId() == QMetaType::QString;
    if (present) *present = ok;
    return ok ? v.toString() : QString{};
}

QByteArray QBZTCFPreferences::dataForKey(const QString& key, bool* present) const
{
    const QVariant v = objectForKey(key);
    const bool ok = v.typeId() == QMetaType::QByteArray;
    if (present) *present = ok;
    return ok ? v.toByteArray() : QByteArray{};
}

// All or nothing: a list such as "a", 3, "b" gives an empty result with *present false, not the
// two strings.
QStringList QBZTCFPreferences::stringArrayForKey(const QString& key, bool* present) const
{
    const QVariant v = objectForKey(key);
    bool ok = v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
    QStringList out;
    if (ok) {
        for (const QVariant& e : v.toList()) {
            if (e.typeId() != QMetaType::QString) {
                ok = false;
                break;
            }
            out.append(e.toString());
        }
    }
    if (present) *present = ok;
    return ok ? out : QStringList{};
}

// Numbers count as true unless zero, so 0.5 is true. Strings are trimmed and lowercased: " YES "
// and "2" are true, while "no" and "0.5" are false because neither parses as a whole number and
// toLongLong() then gives 0.
bool QBZTCFPreferences::boolForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toLongLong() != 0;
    }
    return false;
}

// A stored true reads as 1. A string must be a whole number once trimmed: " 12 " gives 12, but
// "12abc" gives 0, the same answer as for a missing key.
qint64 QBZTCFPreferences::integerForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool || isNumber(v))
        return v.toLongLong();
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toLongLong();
    return 0;
}

// Stricter than the other two scalar readers: a string such as "1.5" gives 0.0.
double QBZTCFPreferences::floatForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return isNumber(v) ? v.toDouble() : 0.0;
}

void QBZTCFPreferences::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // A value no property list can hold would make every later write fail:
    // it is not taken, and the key keeps what it held.
    QString err;
    // Encodes a dictionary holding just this pair as a trial and discards the bytes; an empty
    // result means the value was refused. The test runs before the lock is taken, so other threads
    // are not held up by the encoding.
    if (plist::toData(QVariantMap{{key, value}}, plist::Format::Binary, &err).isEmpty()) {
        qWarning().noquote() << "Ferrow: the preference" << key << "is not changed:" << err;
        return;
    }
    QMutexLocker lock(&mutex_);
    domain_.insert(key, value);
    dirty_ = true;
}

void QBZTCFPreferences::setBool(bool value, const QString& key)
{
    setObject(QVariant(value), key);
}

// Widened to 64 bits, so the store holds one integer type whatever the caller passes.
void QBZTCFPreferences::setInteger(qint32 value, const QString& key)
{
    setObject(QVariant(static_cast<qint64>(value)), key);
}

// The conversion to double is exact but keeps the float's rounding: 0.1f is stored as about
// 0.100000001, so comparing it with the double 0.1 fails.
void QBZTCFPreferences::setFloat(float value, const QString& key)
{
    setObject(QVariant(static_cast<double>(value)), key);
}

// Touches the own domain only. If the suite has the same key, later reads return the suite's value
// rather than nothing. Removing an absent key leaves dirty_ alone and so causes no write.
void QBZTCFPreferences::removeObjectForKey(const QString& key)
{
    QMutexLocker lock(&mutex_);
    if (domain_.remove(key))
        dirty_ = true;
}

// Either failure returns before load(), which keeps the changes in memory and dirty_ set, so the
// next call tries again. The mutex is held throughout, so no setter can slip a change in between
// the write and the reread that would wipe it; load() can lock again because the mutex is
// recursive.
bool QBZTCFPreferences::synchronize()
{
    QMutexLocker lock(&mutex_);
    if (dirty_) {
        QString err;
        // Must come before the write, which would otherwise replace the unreadable file and lose
        // its contents.
        if (corrupt_ && !keepCorruptFile(&err)) {
            lastError_ = err;
            qWarning().noquote() << "Ferrow: cannot save the preferences:" << err;
            return false;
        }
        if (!plist::writeFile(filePath(), domain_, plist::Format::Xml, &err)) {
            lastError_ = err;
            qWarning().noquote() << "Ferrow: cannot save the preferences:" << err;
            return false;
        }
        dirty_ = false;
    }
    load();
    return true;
}

// ---------------------------------------------------------------------------
// QBZTPreferences

std::unique_ptr<QBZTPreferences> QBZTPreferences::initWithApplication(const QStringList& identifiers,
                                                                     QBZTPreferencesDelegate* delegate)
{
    if (identifiers.isEmpty() || identifiers.first().isEmpty())
        return nullptr;
    std::unique_ptr<QBZTPreferences> p(new QBZTPreferences());
    p->identifier_ = identifiers.first();
    p->delegate_ = delegate;
    QStringList ids = identifiers.mid(0, 2);
    // Once our own domain exists, the previous edition's is not read again.
    if (ids.size() == 2 && QFileInfo::exists(paths::preferencesFile(p->identifier_)))
        ids.removeLast();
    // The order from here matters. The delegate's load receives this object and may use
    // cfPreferences(), so the store has to exist first; the snapshot must be published before
    // discardDisplayedValues() copies it; and the observer comes last, so a notification meets a
    // complete object.
    p->prefs_ = QBZTCFPreferences::initWithApplication(ids);
    p->currentValues_.store(std::make_shared<const QVariantMap>(p->loadPreferencesFromDefaults()));
    p->discardDisplayedValues();
    QBZTPreferences* self = p.get();
    NotificationCenter::distributed().addObserver(self, p->identifier_, kDefaultsChanged,
                                                  [self](const Notification& n) {
                                                      self->onDefaultsChanged(n.userInfo);
                                                  });
    return p;
}

QBZTPreferences::~QBZTPreferences()
{
    // The observer's callback holds a raw pointer to this object, so it must be gone before the
    // members are destroyed.
    NotificationCenter::distributed().removeObservers(this);
}

QVariant QBZTPreferences::objectForKey(const QString& key) const
{
    const Snapshot s = currentValues_.load();
    return s ? s->value(key) : QVariant();
}

QString QBZTPreferences::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QVariantMap QBZTPreferences::dictionaryForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QVariantList QBZTPreferences::arrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap QBZTPreferences::currentValues() const
{
    const Snapshot s = currentValues_.load();
    return s ? *s : QVariantMap();
}

QVariantMap QBZTPreferences::displayedValues() const
{
    QMutexLocker lock(&const_cast<QRecursiveMutex&>(notificationLock_));
    return displayedValues_;
}

// The flag is set before the delegate is called, so a delegate that asks for the defaults while
// filling them gets the partly filled map instead of endless recursion.
const QVariantMap& QBZTPreferences::defaultValues()
{
    if (!defaultsBuilt_) {
        defaultsBuilt_ = true;
        if (delegate_)
            delegate_->defaultValues(defaultValues_);
    }
    return defaultValues_;
}

// Changes the working copy and publishes it at once, so readers on other threads see the value
// straight away. Nothing reaches the disk until saveDefaults(). The lock is released before the
// delegate's updateUI() is called.
void QBZTPreferences::setObject(const QVariant& value, const QString& key)
{
    {
        QMutexLocker lock(&notificationLock_);
        displayedValues_.insert(key, value);
    }
    commitDisplayedValues();
    updateUI();
}

void QBZTPreferences::removeObjectForKey(const QString& key)
{
    {
        QMutexLocker lock(&notificationLock_);
        displayedValues_.remove(key);
    }
    commitDisplayedValues();
    updateUI();
}

// Copies under the lock and publishes a fresh map rather than editing the current one, which
// readers may be using without a lock.
void QBZTPreferences::commitDisplayedValues()
{
    QVariantMap copy;
    {
        QMutexLocker lock(&notificationLock_);
        copy = displayedValues_;
    }
    currentValues_.store(std::make_shared<const QVariantMap>(std::move(copy)));
}

// The reverse of a commit: the working copy becomes the published snapshot again, and the delegate
// is told to show it.
void QBZTPreferences::discardDisplayedValues()
{
    {
        QMutexLocker lock(&notificationLock_);
        displayedValues_ = currentValues();
    }
    updateUI();
}

QVariantMap QBZTPreferences::loadPreferencesFromDefaults()
{
    QVariantMap values;
    if (delegate_)
        delegate_->loadPreferencesFromDefaults(values, *this);
    return values;
}

void QBZTPreferences::savePreferencesToDefaults(const QVariantMap& values)
{
    if (!delegate_)
        return;
    // Held while the delegate runs, so other threads cannot change the working copy during the
    // conversion. The lock is recursive, so the delegate may still call methods here that take it.
    QMutexLocker lock(&notificationLock_);
    delegate_->savePreferencesToDefaults(values, *this);
}

void QBZTPreferences::updateUI()
{
    if (delegate_)
        delegate_->updateUI(displayedValues());
}

void QBZTPreferences::defaultsChanged()
{
    if (delegate_)
        delegate_->defaultsChanged();
}

// The notification goes last because listeners respond by rereading the file; posted earlier, it
// could make them load the old values.
void QBZTPreferences::saveDefaults()
{
    commitDisplayedValues();
    savePreferencesToDefaults(currentValues());
    prefs_->synchronize();
    NotificationCenter::distributed().post(identifier_, kDefaultsChanged, {{kSender, ids::kApplication}});
}

// synchronize() first writes any pending change in the store, then rereads the file. The snapshot
// is rebuilt from that, and the working copy is overwritten with it.
void QBZTPreferences::reloadDefaults()
{
    prefs_->synchronize();
    currentValues_.store(std::make_shared<const QVariantMap>(loadPreferencesFromDefaults()));
    discardDisplayedValues();
}

void QBZTPreferences::onDefaultsChanged(const QVariantMap& userInfo)
{
    // Our own posts (and those of another copy of this application) carry our
    // identifier and change nothing.
    if (userInfo.value(kSender).toString() == ids::kApplication)
        return;
    // Reload first, so that the delegate finds the new values when it is told about the change.
    reloadDefaults();
    defaultsChanged();
}

// ---------------------------------------------------------------------------

namespace {

// Prefers the running controller's store. A second store on the same file would have its own copy
// of the domain, and whichever saved last would overwrite the other's changes. The temporary store
// serves only when there is no controller, and it lives until f returns.
template <typename F>
auto withApplicationDomain(F f)
{
    if (QBZTPreferences* p = GetGlobalPrefs())
        return f(p->cfPreferences());
    auto store = QBZTCFPreferences::preferencesWithApplication(ids::kApplication);
    return f(*store);
}

} // namespace

void SaveFSRefToPref(const FileRef& ref, const QString& key)
{
    // A reference that yields no alias record leaves the value stored earlier under this key in
    // place.
    const QByteArray alias = ref.toAliasData();
    if (alias.isEmpty())
        return;
    withApplicationDomain([&](QBZTCFPreferences& store) {
        store.setData(alias, key);
        return store.synchronize();
    });
}

// ref is assigned only after the record has been found and resolved, so the caller's value
// survives every failure.
bool LoadFSRefFromPref(FileRef& ref, const QString& key)
{
    return withApplicationDomain([&](QBZTCFPreferences& store) {
        bool present = false;
        const QByteArray data = store.dataForKey(key, &present);
        if (!present)
            return false;
        const FileRef r = FileRef::fromAliasData(data);
        if (r.isNull())
            return false;
        ref = r;
        return true;
    });
}

} // namespace ferrow
