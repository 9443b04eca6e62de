// Mail gathering: every message file of Mail's accounts becomes an item of
// the search, marked as a Mail item and carrying its account, mailbox and
// message number, and the size of the message without Mail's first line
// and trailing property list.
#include "engine/QBZTSearchController.h"
#include "platform/PathBytes.h"

#include "engine/QBMailSupport.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFilesUtilities.h"
#include "platform/CatalogInfo.h"
#include "platform/StandardPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ferrow {

namespace {

// Reads up to 20 bytes at offset; false on an error other than the end of
// the file.
bool readAt(int fd, off_t offset, QByteArray& out)
{
    char buf[20];
    // pread may return fewer bytes than asked, so the loop gathers until 20 are held or the file
    // ends. Near the end of the file out is simply shorter, and past it empty, with true returned.
    qsizetype got = 0;
    while (got < qsizetype(sizeof buf)) {
        const ssize_t r = ::pread(fd, buf + got, sizeof buf - size_t(got), offset + off_t(got));
        if (r < 0) {
            // A signal interrupted the read before any data came; the same range is asked for
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            break;
        got += r;
    }
    out = QByteArray(buf, got);
    return true;
}

// The integer value of text read as ASCII: leading blanks, a sign, digits.
qint64 integerValue(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    qint64 value = 0;
    // Stops at the first other character, so "1234\n" gives 1234, and text without digits gives 0.
    // There is no overflow check: the caller passes at most 8 bytes.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10 + (text[i++] - '0');
    return negative ? -value : value;
}

} // namespace

// Walks the accounts on a worker thread but returns only when that walk is over. Meanwhile the
// calling thread delivers posted events and takes the queued items through secondTestProcess.
void QBZTSearchController::processMailLocations(const QString& path, qint16 ferrowLabel)
{
    Q_UNUSED(path);   // the accounts come from Mail's preferences
    // Set before the thread starts: set later, it could overwrite the worker's final false and the
    // loop below would never end.
    mailIsWorking = true;
    std::unique_ptr<QThread> worker(QThread::create(onGate([this, ferrowLabel] { doProcessMail(ferrowLabel); })));
    worker->setObjectName(QStringLiteral("mail"));
    worker->start();
    // Excluded mail files go into a tree of refs and not through processGatheredFileItem, so this
    // walk leaves nothing to test.
    const bool excluded = criteria() && criteria()->excludeMailsItems();
    do {
        QCoreApplication::sendPostedEvents();
        if (!excluded)
            secondTestProcess();
        // Sleeps at most 2 ms, less if the thread ends, so that the loop neither spins nor lets
        // items pile up.
        worker->wait(QDeadlineTimer(2));
    } while (mailIsWorking.load());
    // The flag falls shortly before the thread itself ends, and the QThread object must not be
    // destroyed while it still runs.
    worker->wait();
}

void QBZTSearchController::doProcessMail(qint16 ferrowLabel)
{
    const QVariantList accounts =
        QBMailSupport::sharedControl().mailDict().value(QStringLiteral("MailAccounts")).toList();
    for (const QVariant& a : accounts) {
        // Leaves the loop rather than the method: mailIsWorking must still be cleared below, or
        // processMailLocations would wait forever.
        if (wasStopped())
            break;
        const QVariantMap account = a.toMap();
        QString folder = account.value(QStringLiteral("AccountPath")).toString();
        if (folder.isEmpty())
            continue;
        if (SystemVersion() >= 0x1070) {
            // From 10.7 the accounts live in a "V2" folder next to them.
            const QString expanded = paths::expandTilde(folder);
            // The folder is split so that V2 can go between its parts: ".../Mail/IMAP-a" becomes
            // ".../Mail/V2/IMAP-a".
            QString parent = QFileInfo(expanded).path();
            const QString last = QFileInfo(expanded).fileName();
            if (QBFilesUtilities::sharedControl().itemIsAlias(parent)
                || QBFilesUtilities::sharedControl().itemIsSymbolicLink(parent)) {
                OSErr aliasErr = kNoErr;
                const QString resolved = QBFilesUtilities::sharedControl().resolveAliasAndLinks(parent, &aliasErr);
                // If the alias or link cannot be resolved, the parent stays as it was.
                if (aliasErr == kNoErr && !resolved.isEmpty())
                    parent = resolved;
            }
            folder = QFileInfo::exists(parent) ? parent + QStringLiteral("/V2/") + last : parent + QLatin1Char('/') + last;
        }
        mailsWithPath(folder, account, ferrowLabel);
    }
    mailIsWorking = false;
}

// Walks one folder of an account depth first and hands each message file to processMailFilePath.
// The account's dictionary goes down unchanged through the recursion.
void QBZTSearchController::mailsWithPath(const QString& givenPath, const QVariantMap& mailbox, qint16 ferrowLabel)
{
    if (wasStopped())
        return;
    // From 10.7 on, doProcessMail has already expanded the tilde while inserting V2.
    const QString path = SystemVersion() <= 0x106F ? paths::expandTilde(givenPath) : givenPath;
    QStringList names;
    const OSErr err = listFolder(path, names);
    // An unreadable folder ends only its own branch; the caller goes on with the next entry.
    if (err != kNoErr) {
        qWarning().noquote() << QStringLiteral("Mail: the folder \"%1\" cannot be read (error %2)").arg(path).arg(err);
        return;
    }
    const bool isLocal = mailbox.value(QStringLiteral("AccountType")).toString() == QLatin1String("LocalAccount");
    // Worked out at the first message file that yields them, then reused for the rest of this
    // folder. Each recursive call starts with its own empty pair.
    QString mailboxName, accountName;
    for (const QString& name : std::as_const(names)) {
        if (wasStopped())
            return;
        const QString entry = path + QLatin1Char('/') + name;
        CatalogInfo info;
        if (getCatalogInfo(entry, kCatInfoNodeFlags, info) != kNoErr)
            continue;
        if (info.isFolder()) {
            mailsWithPath(entry, mailbox, ferrowLabel);
            continue;
        }
        const QString ext = QFileInfo(name).suffix();
        if (ext != QLatin1String("emlx") && ext != QLatin1String("eml"))
            continue;
        if (mailboxName.isEmpty() || accountName.isEmpty()) {
            if (isLocal) {
                QString key = QBMailSupport::sharedControl().localAccountFName();
                if (key.isEmpty())
                    key = QStringLiteral("Mailboxes");
                const qsizetype at = entry.indexOf(key);
                if (at >= 0) {
                    // The extra 1 skips the slash after the key. With the key "Mailboxes",
                    // ".../Mailboxes/Work/Bills.mbox/Messages/12.emlx" gives "Work/Bills", so
                    // parent folders stay in the name.
                    QString rest = entry.mid(at + key.size() + 1);
                    const qsizetype mbox = rest.indexOf(QLatin1String(".mbox"));
                    if (mbox >= 0)
                        rest.truncate(mbox);
                    mailboxName = rest;
                    accountName = QStringLiteral("LocalAccount");
                }
            } else {
                QString upTo = path;
                const qsizetype mbox = upTo.indexOf(QLatin1String(".mbox"));
                if (mbox >= 0) {
                    // Cuts at the first ".mbox" and keeps the last component before it:
                    // ".../IMAP-a/INBOX.mbox/Messages" gives "INBOX".
                    upTo.truncate(mbox);
                    upTo = upTo.mid(upTo.lastIndexOf(QLatin1Char('/')) + 1);
                }
                mailboxName = upTo;
                accountName = mailbox.value(QStringLiteral("AccountName")).toString();
            }
        }
        if (mailboxName.isEmpty() || accountName.isEmpty())
            continue;
        // Only the last suffix is dropped for the number: "123.emlx" gives "123",
        // "123.partial.emlx" gives "123.partial".
        const QVariantMap mailInfo{{QStringLiteral("mailboxName"), mailboxName},
                                   {QStringLiteral("mailId"), QFileInfo(name).completeBaseName()},
                                   {QStringLiteral("accountName"), accountName}};
        processMailFilePath(entry, mailInfo, ferrowLabel);
    }
}

void QBZTSearchController::processMailFilePath(const QString& path, const QVariantMap& mailInfo, qint16 ferrowLabel)
{
    const FileRef ref = FileRef::fromPath(QDir::cleanPath(path));
    if (ref.isNull() || wasStopped())
        return;
    CatalogInfo info;
    if (getCatalogInfo(ref.path, kCatInfoAll, info) != kNoErr)
        return;
    const QString name = QFileInfo(ref.path).fileName();
    // For excluded mail only the ref is recorded; no search item is made.
    if (criteria() && criteria()->excludeMailsItems()) {
        addGatheredFileToAppRefsTree(ref, name);
        return;
    }
    SearchItemInfo item;
    item.ref = ref;
    if (!setGatheredItemVariables(item, info, ferrowLabel))
        return;
    item.setOriginalName(name);
    // Reads the item's ref and dataSize, so it has to follow the steps that fill the item.
    setMailFileInfo(mailInfo, item);
    item.isMail = true;
    processGatheredFileItem(std::move(item));
}

void QBZTSearchController::setMailFileInfo(const QVariantMap& mailInfo, SearchItemInfo& info)
{
    auto supp = std::make_unique<AppSuppInfo>();
    supp->isAperture = false;
    supp->itemID = mailInfo;
    // The file is opened only when contents are compared. Otherwise the size is the low 32 bits of
    // the data size and this count stays 0.
    supp->mailCharCount = 0;
    if (criteria() && criteria()->isCompareContent())
        supp->mailSize = mailMessageSizeWithoutXML(info.ref.path(), &supp->mailCharCount);
    else
        supp->mailSize = quint32(info.dataSize & 0xFFFFFFFFu);
    info.setAppSuppInfo(std::move(supp));
}

// Returns the length given on the first line, less surplus line feeds at the message's end.
// charCount may be null; it receives the number of digits of that length if such feeds were found,
// and 0 if none were.
quint32 QBZTSearchController::mailMessageSizeWithoutXML(const QString& path, quint16* charCount)
{
    quint16 dummy = 0;
    quint16& count = charCount ? *charCount : dummy;
    const int fd = openRegularFile(path);
    if (fd < 0)
        return 0;
    QByteArray head;
    if (!readAt(fd, 0, head)) {
        ::close(fd);
        return 0;
    }
    // The length line; a file without one (or with a nonsense one) has 0.
    const qint64 length = integerValue(head.left(8));
    // Eight characters hold at most 99999999, so the cast loses nothing.
    quint32 n = length > 0 ? quint32(length) : 0;
    const quint16 d = mailCharCountWithSize(n);
    count = d;
    // Below 19 the offset of the tail would be negative, so such short messages keep their length
    // unexamined.
    if (quint64(n) + d >= 19) {
        QByteArray tail;
        // The 20 bytes end on the message's last byte. With a first line of "1234" and a line
        // feed, the message fills offsets 5 to 1238; the read starts at 1234 + 4 - 19 = 1219 and
        // ends at 1238.
        if (!readAt(fd, off_t(quint64(n) + d - 19), tail)) {
            ::close(fd);
            return n;
        }
        // Surplus line feeds before the message's last byte.
        quint32 feeds = 0;
        // Starts one byte before the last, which is never counted: a message ending in three line
        // feeds has two surplus ones. At most 19 can be found.
        for (qsizetype i = tail.size() - 2; i >= 0 && tail.at(i) == '\n'; --i)
            ++feeds;
        n -= feeds;
        if (feeds == 0)
            count = 0;
    } else {
        count = 0;
    }
    ::close(fd);
    return n;
}

// Counts the decimal digits of size: 0 and 9 give 1, 10 gives 2, 1234 gives 4. It stops at 10, the
// most a quint32 can need.
quint16 QBZTSearchController::mailCharCountWithSize(quint32 size)
{
    quint16 digits = 1;
    for (quint64 limit = 10; digits < 10 && size >= limit; limit *= 10)
        ++digits;
    return digits;
}

} // namespace ferrow
