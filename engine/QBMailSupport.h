#pragma once
// Where Mail keeps its mailboxes, and Mail's preferences: the account list
// and the folder name of the local account. Read from the same places under
// the user's home as on a Mac (~/Library/Mail/,
// ~/Library/Preferences/com.apple.mail.plist); never written.
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ferrow {

class QBMailSupport {
public:
    static QBMailSupport& sharedControl();

    // "~/Library/Mail/" with the home folder put in, when that folder exists;
    // else the empty string.
    QString sourceMailLocationPath() const;
    // Mail's preferences; the first call that finds the file reads it and
    // keeps it. Empty (and tried again next time) while the file is missing
    // or cannot be read.
    QVariantMap mailDict();
    bool hasMailDict() const;
    // The local account's folder name (last component of "MailDir"), or the
    // empty string; filled by the first successful mailDict().
    QString localAccountFName() const;
    // Reads the preferences file when it exists.
    void initializeMailLocationDict();

    static QString preferencesPath();
    // Forgets what was read (tests, a new home folder).
    void reset();

private:
    mutable QMutex mutex_;
    std::optional<QVariantMap> mailDict_;
    QString localAccountFName_;
};

} // namespace ferrow
