/*
 * Loads the Mail preferences plist on demand and caches it together with the last path component
 * of its MailDir entry. mailDict() triggers the load, while hasMailDict() and localAccountFName()
 * only report what is already cached. One mutex guards both cached values.
 */
#include "engine/QBMailSupport.h"

#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QtDebug>

namespace ferrow {

QBMailSupport& QBMailSupport::sharedControl()
{
    static QBMailSupport shared;
    return shared;
}

QString QBMailSupport::preferencesPath()
{
    return paths::home() + QStringLiteral("/Library/Preferences/com.apple.mail.plist");
}

QString QBMailSupport::sourceMailLocationPath() const
{
    const QString path = paths::home() + QStringLiteral("/Library/Mail/");
    return QFileInfo(path).isDir() ? path : QString(QLatin1String(""));
}

void QBMailSupport::initializeMailLocationDict()
{
    const QString path = preferencesPath();
    if (!QFileInfo::exists(path))
        return;
    bool ok = false;
    QString error;
    const QVariantMap dict = plist::readDictionary(path, &ok, &error);
    if (!ok) {
        qWarning().noquote() << "Mail preferences:" << error;
        return;
    }
    QMutexLocker lock(&mutex_);
    mailDict_ = dict;
    const QString mailDir = dict.value(QStringLiteral("MailDir")).toString();
    if (!mailDir.isEmpty()) {
        QString trimmed = mailDir;
        // "/Users/a/Mail//" is cut to "/Users/a/Mail" and yields "Mail"; with a trailing slash
        // left on, the last section would be empty.
        while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
            trimmed.chop(1);
        localAccountFName_ = trimmed.section(QLatin1Char('/'), -1);
    }
}

QVariantMap QBMailSupport::mailDict()
{
    {
        QMutexLocker lock(&mutex_);
        if (mailDict_)
            return *mailDict_;
    }
    // Called with the lock released, because the loader locks mutex_ itself. Two threads may
    // therefore both read the file.
    initializeMailLocationDict();
    QMutexLocker lock(&mutex_);
    // A missing or unreadable file leaves the cache unset, so callers get an empty map and the
    // next call tries again.
    return mailDict_.value_or(QVariantMap());
}

bool QBMailSupport::hasMailDict() const
{
    QMutexLocker lock(&mutex_);
    return mailDict_.has_value();
}

QString QBMailSupport::localAccountFName() const
{
    QMutexLocker lock(&mutex_);
    return localAccountFName_.isNull() ? QString(QLatin1String("")) : localAccountFName_;
}

void QBMailSupport::reset()
{
    QMutexLocker lock(&mutex_);
    // Clearing the optional makes the next mailDict() reread the file.
    mailDict_.reset();
    localAccountFName_.clear();
}

} // namespace ferrow
