#pragma once
// The preferences store and the one preferences controller of the process.
//
// QBZTCFPreferences is a typed key-value store over one preferences domain:
// the XML plist <identifier>.plist in ~/.config/Ferrow/. A second domain (the
// previous edition's) may be added as a suite: keys the own domain lacks read
// from it. QBZTPreferences holds the defaults, the committed snapshot and the
// working copy, lets its delegate convert between stored and in-memory forms,
// saves, and tells other processes ("defaultsChanged") that they changed.
#include "platform/FileRef.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace ferrow {

class QBZTCFPreferences {
public:
    // identifiers: one or two (own domain, previous edition's domain). An
    // empty list gives no object (nullptr).
    static std::unique_ptr<QBZTCFPreferences> initWithApplication(const QStringList& identifiers);
    static std::unique_ptr<QBZTCFPreferences> preferencesWithApplication(const QString& identifier);

    QString identifier() const { return identifier_; }

    // Typed reads: a value of another type reads as absent (invalid / empty).
    QVariantList arrayForKey(const QString& key, bool* present = nullptr) const;
    QVariantMap dictionaryForKey(const QString& key, bool* present = nullptr) const;
    QString stringForKey(const QString& key, bool* present = nullptr) const;
    QByteArray dataForKey(const QString& key, bool* present = nullptr) const;
    QStringList stringArrayForKey(const QString& key, bool* present = nullptr) const;
    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double floatForKey(const QString& key) const;

    // A value a property list cannot hold (a date outside the years 1 to
    // 9999, a string with a NUL, another type) is not taken: the key keeps
    // its value and the log says why, so later writes still succeed.
    void setObject(const QVariant& value, const QString& key);
    void setData(const QByteArray& value, const QString& key) { setObject(value, key); }
    void setBool(bool value, const QString& key);
    void setInteger(qint32 value, const QString& key);
    void setFloat(float value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Writes the domain when it changed, then rereads it from disk. Answers
    // whether that succeeded. A domain file that cannot be parsed reads as
    // empty (with a message on the log) and is only replaced by a later write.
    bool synchronize();

    // The path of the domain's file.
    QString filePath() const;
    // The last load or write error, empty when none.
    QString lastError() const;

    // A domain file that could not be read is moved aside, under
    // corruptFileName(), just before the first write replaces it; this
    // answers where it went (empty when nothing was moved).
    QString keptCorruptFile() const;
    static QString corruptFileName(const QString& path, const QDateTime& when);
    // Moves a domain file that could not be read aside now rather than at
    // the first write. Answers whether one was moved; when the move fails,
    // *error says why and the file stays for the first write to try again.
    bool keepUnreadableFileNow(QString* error = nullptr);

private:
    explicit QBZTCFPreferences(const QString& identifier);
    void syncronizeWithPreferencesOfOldVersion(const QString& oldIdentifier);
    void load();
    bool keepCorruptFile(QString* error);

    QString identifier_;
    QString suiteIdentifier_;
    mutable QRecursiveMutex mutex_;
    QVariantMap domain_;
    QVariantMap suite_;
    bool dirty_ = false;
    bool corrupt_ = false;
    QString keptCorruptFile_;
    QString lastError_;
};

class QBZTPreferences;

// The delegate's methods; each is optional: answering false means "does not
// answer this method".
class QBZTPreferencesDelegate {
public:
    virtual ~QBZTPreferencesDelegate() = default;
    virtual bool defaultValues(QVariantMap& defaults) { return false; }
    virtual bool loadPreferencesFromDefaults(QVariantMap& values, QBZTPreferences& prefs) { return false; }
    virtual bool savePreferencesToDefaults(const QVariantMap& values, QBZTPreferences& prefs) { return false; }
    virtual bool updateUI(const QVariantMap& displayedValues) { return false; }
    virtual bool defaultsChanged() { return false; }
};

class QBZTPreferences : public QObject {
    Q_OBJECT
public:
    // identifiers: the application's own identifier and optionally the
    // previous edition's. An empty list gives nullptr.
    static std::unique_ptr<QBZTPreferences> initWithApplication(const QStringList& identifiers,
                                                                 QBZTPreferencesDelegate* delegate);
    ~QBZTPreferences() override;

    // The committed value, or an invalid QVariant. Takes no lock; safe from
    // any thread.
    QVariant objectForKey(const QString& key) const;
    // Convenience readers over objectForKey().
    bool boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
    qint64 integerForKey(const QString& key) const { return objectForKey(key).toLongLong(); }
    double floatForKey(const QString& key) const { return objectForKey(key).toDouble(); }
    QString stringForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;

    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    void saveDefaults();
    void reloadDefaults();

    const QVariantMap& defaultValues();
    // A copy of the committed snapshot.
    QVariantMap currentValues() const;
    QVariantMap displayedValues() const;
    QBZTCFPreferences& cfPreferences() { return *prefs_; }
    QRecursiveMutex& notificationLock() { return notificationLock_; }
    QBZTPreferencesDelegate* delegate() const { return delegate_; }
    void setDelegate(QBZTPreferencesDelegate* d) { delegate_ = d; }
    QString identifier() const { return identifier_; }

    void commitDisplayedValues();
    void discardDisplayedValues();
    QVariantMap loadPreferencesFromDefaults();
    void savePreferencesToDefaults(const QVariantMap& values);
    void updateUI();
    void defaultsChanged();

private:
    QBZTPreferences() = default;
    void onDefaultsChanged(const QVariantMap& userInfo);

    // The committed snapshot. Readers take a reference-counted copy of the
    // pointer atomically and read from it, so a commit that publishes a new
    // snapshot never frees one a reader on another thread still holds: the
    // old map lives until its last reader drops it.
    using Snapshot = std::shared_ptr<const QVariantMap>;
    std::atomic<Snapshot> currentValues_;

    QString identifier_;
    std::unique_ptr<QBZTCFPreferences> prefs_;
    QVariantMap defaultValues_;
    bool defaultsBuilt_ = false;
    QVariantMap displayedValues_;
    QBZTPreferencesDelegate* delegate_ = nullptr;
    QRecursiveMutex notificationLock_;
};

// Keeps a file reference under a key of the application's preferences domain
// as an alias record, and stores the domain at once.
void SaveFSRefToPref(const FileRef& ref, const QString& key);
// Reads it back; false when absent, not data, or not resolvable.
bool LoadFSRefFromPref(FileRef& ref, const QString& key);

} // namespace ferrow
