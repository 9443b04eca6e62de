/*
 * Builds AppleScript sources for Mail, Aperture, iPhoto and iTunes and hands them to an installed
 * runner. Each public action composes one script, except the mail action, which composes one per
 * mailbox, and passes it to run(), which records the error text and reports a failure. The runner
 * and the error presenter are shared by all instances and guarded by one lock. Item ids travel as
 * one text with an id per line, which the script itself splits. Most scripts wrap the work on an
 * item in a try block, so a true result means that the script ran, not that every item was
 * changed.
 */
#include "foundation/QBZTApplescript.h"
#include "foundation/MainThreadGate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QtDebug>

namespace ferrow {
namespace {

// Guards both hooks below. It is held only while a hook is copied or replaced, never while one
// runs, so a hook may install another without a deadlock.
QMutex g_hooksLock;
QBZTApplescript::Runner g_runner;
QBZTApplescript::ErrorPresenter g_presenter;

// Used while no runner is installed. The text goes under the key that runScript() and showError()
// look at, so it is reported like an error from a script.
AppleScriptRun notAvailableRun(const QString&)
{
    AppleScriptRun r;
    r.errorInfo.insert(QStringLiteral("error"), QBZTApplescript::notAvailableError());
    return r;
}

// The ids text as the scripts take it: one trailing line feed dropped.
QString idsLiteral(QString ids)
{
    // "12\n15\n" becomes "12\n15"; with the last line feed kept, the split in the script would
    // yield an empty third id. Only one is dropped, so callers must not end the text with blank
    // lines.
    if (ids.endsWith(QLatin1Char('\n')))
        ids.chop(1);
    return QBZTApplescript::quoted(ids);
}

// Opening lines of every script: the ids text split at line feeds.
QString idListLines(const QString& ids)
{
    // The text item delimiters are global to the script, and later text conversions depend on
    // them, so they are restored right after the split. The ids "12\n15" give the list {"12",
    // "15"}. The line feeds stand unescaped inside the literal, which AppleScript allows.
    return QStringLiteral("set idsText to ") + idsLiteral(ids) + QStringLiteral("\n"
        "set savedDelimiters to AppleScript's text item delimiters\n"
        "set AppleScript's text item delimiters to linefeed\n"
        "set idList to every text item of idsText\n"
        "set AppleScript's text item delimiters to savedDelimiters\n");
}

// The source of script 5 and 7: the library, or the first iPod.
const char* const kSourceLines =
    "        if (libraryChoice as number) > 0 then\n"
    "            set theSource to (first source whose kind is iPod)\n"
    "        else\n"
    "            set theSource to (first source whose kind is library)\n"
    "        end if\n";

// Sets the variable that kSourceLines tests: "0" selects the library and "1" the first iPod. It
// must stand in the script before those lines, which turn the text into a number.
QString libraryChoice(bool isiTunes)
{
    return QStringLiteral("set libraryChoice to ") + QBZTApplescript::quoted(isiTunes ? QStringLiteral("0") : QStringLiteral("1"))
        + QLatin1Char('\n');
}

} // namespace

// Makes an AppleScript string literal. Backslash and double quote each get a backslash in front,
// so say "hi" becomes "say \"hi\"" and cannot end the literal early. Names, keywords and ids all
// pass through here before they enter a script.
QString QBZTApplescript::quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

void QBZTApplescript::setRunner(Runner runner)
{
    // An empty runner is accepted and brings back the not-available answer.
    QMutexLocker lock(&g_hooksLock);
    g_runner = std::move(runner);
}

void QBZTApplescript::setErrorPresenter(ErrorPresenter presenter)
{
    QMutexLocker lock(&g_hooksLock);
    g_presenter = std::move(presenter);
}

AppleScriptRun QBZTApplescript::runScript(const QString& script)
{
    Runner runner;
    {
        // The copy lets the script run without the lock. A long script does not block the setters,
        // and replacing the runner meanwhile does not disturb the run in progress.
        QMutexLocker lock(&g_hooksLock);
        runner = g_runner;
    }
    AppleScriptRun r = runner ? runner(script) : notAvailableRun(script);
    // showError() is silent for an empty message, so a failed run that brings no error entry gets
    // a general text here. An entry that is already present is kept as it is.
    if (!r.ok && !r.errorInfo.contains(QStringLiteral("error")))
        r.errorInfo.insert(QStringLiteral("error"), QStringLiteral("the script failed"));
    return r;
}

void QBZTApplescript::showError(const QVariantMap& errorInfo)
{
    const QString message = errorInfo.value(QStringLiteral("error")).toString();
    if (message.isEmpty())
        return;
    ErrorPresenter presenter;
    {
        QMutexLocker lock(&g_hooksLock);
        presenter = g_presenter;
    }
    // Only the message is passed on; other entries of the runner's error map do not reach the
    // presenter.
    const QVariantMap info{{QStringLiteral("error"), message}};
    // Without a presenter the failure still leaves a trace on the log.
    if (!presenter) {
        qWarning().noquote() << "script failed:" << message;
        return;
    }
    // The closure owns copies of the presenter and the message, so a presenter installed in the
    // meantime does not affect this report.
    MainThreadGate::waitOnMain([presenter, info] { presenter(info); });
}

// The common end of all actions. lastError_ describes the latest run only: success clears it, and
// failure stores the text before the error is shown, so it is current while the presenter runs.
bool QBZTApplescript::run(const QString& script)
{
    const AppleScriptRun r = runScript(script);
    if (r.ok) {
        lastError_.clear();
        return true;
    }
    lastError_ = r.errorInfo.value(QStringLiteral("error")).toString();
    showError(r.errorInfo);
    return false;
}

// Expects account name -> mailbox name -> a map with the ids text under "mails". Two accounts with
// two and one mailboxes make three scripts, run in key order. The first failure ends the loop, and
// deletions from earlier mailboxes remain done. An empty map runs nothing and answers true.
bool QBZTApplescript::notifyMailDeletion(const QVariantMap& mailDict)
{
    const QString local = QStringLiteral("LocalAccount");
    for (auto acc = mailDict.cbegin(); acc != mailDict.cend(); ++acc) {
        const QVariantMap boxes = acc.value().toMap();
        // This key marks mailboxes that belong to no account. Their script addresses the mailbox
        // directly, so the account name is passed empty and goes unused.
        const bool isLocal = acc.key() == local;
        for (auto box = boxes.cbegin(); box != boxes.cend(); ++box) {
            const QString ids = box.value().toMap().value(QStringLiteral("mails")).toString();
            if (!run(deletionMailScriptWithAccount(isLocal ? QString() : acc.key(), box.key(), ids, isLocal)))
                return false;
        }
    }
    return true;
}

bool QBZTApplescript::notifyDeletion(const QString& ids, bool isiTunes)
{
    return run(deletionScriptWithString(ids, isiTunes));
}

bool QBZTApplescript::notifyiPhotoDeletion(const QString& ids)
{
    return run(deletioniPhotoScriptWithString(ids));
}

bool QBZTApplescript::markApertureItems(const QString& ids, const QString& keywordToAdd)
{
    return run(markApertureScriptWithString(ids, keywordToAdd));
}

// The keyword is found by its text, so it must be the one given to markApertureItems().
bool QBZTApplescript::undoApertureItems(const QString& ids, const QString& keywordToAdd)
{
    return run(undoApertureScriptWithString(ids, keywordToAdd));
}

bool QBZTApplescript::createiPhotoAlbum(const QString& ids, const QString& albumName)
{
    return run(albumScriptWithString(ids, albumName));
}

bool QBZTApplescript::createPlaylist(const QString& ids, bool isiTunes, const QString& playlistName)
{
    return run(playlistScriptWithString(ids, isiTunes, playlistName));
}

// 1. Mail: delete each message by id from one mailbox.
QString QBZTApplescript::deletionMailScriptWithAccount(const QString& account, const QString& mailbox,
                                                       const QString& mailsId, bool localAccount)
{
    QString s;
    // The account property is written only for the form of the delete line that refers to
    // accountName; both tests of localAccount in this method have to agree.
    if (!localAccount)
        s += QStringLiteral("property accountName : ") + quoted(account) + QLatin1Char('\n');
    s += QStringLiteral("property mailboxName : ") + quoted(mailbox) + QLatin1Char('\n');
    s += idListLines(mailsId);
    // The long limit, 30000 seconds or 8 hours 20 minutes, replaces AppleScript's default of two
    // minutes for a reply. The try block sits inside the loop, so a message that is already gone
    // does not keep the following ones from being deleted.
    s += QStringLiteral(
        "tell application \"Mail\"\n"
        "    with timeout of 30000 seconds\n"
        "        repeat with anId in idList\n"
        "            set theId to (anId as number)\n"
        "            try\n");
    s += localAccount
        ? QStringLiteral("                delete (first message of mailbox mailboxName whose id is theId)\n")
        : QStringLiteral("                delete (first message of mailbox mailboxName of account accountName whose id is theId)\n");
    s += QStringLiteral(
        "            end try\n"
        "        end repeat\n"
        "    end timeout\n"
        "end tell\n");
    return s;
}

// 2. Aperture: add the keyword to each version's "Keywords" tag.
QString QBZTApplescript::markApertureScriptWithString(const QString& ids, const QString& keywordToAdd)
{
    // A present value is extended, not replaced: "sea, sun" with the keyword "dup" becomes "sea,
    // sun, dup". A value that already contains the keyword is left alone, so marking twice adds
    // nothing. The ids stay text here, unlike the numeric ids of the other applications.
    return QStringLiteral("set theKeyword to ") + quoted(keywordToAdd) + QLatin1Char('\n') + idListLines(ids)
        + QStringLiteral(
            "tell application \"Aperture\"\n"
            "    with timeout of 30000 seconds\n"
            "        repeat with anId in idList\n"
            "            set theId to (anId as text)\n"
            "            try\n"
            "                tell image version id theId\n"
            "                    if exists (IPTC tag \"Keywords\") then\n"
            "                        set theValue to value of IPTC tag \"Keywords\"\n"
            "                        if theValue does not contain theKeyword then\n"
            "                            set theValue to theValue & \", \" & theKeyword\n"
            "                            make new IPTC tag with properties {name:\"Keywords\", value:theValue}\n"
            "                        end if\n"
            "                    else\n"
            "                        make new IPTC tag with properties {name:\"Keywords\", value:theKeyword}\n"
            "                    end if\n"
            "                end tell\n"
            "            end try\n"
            "        end repeat\n"
            "    end timeout\n"
            "end tell\n");
}

// 3. Aperture: take every occurrence of the keyword out of "Keywords".
QString QBZTApplescript::undoApertureScriptWithString(const QString& ids, const QString& keywordToAdd)
{
    // Removal works by splitting the value at the keyword and joining the pieces again. The
    // delimiters must be emptied before the join, or the conversion to text would put the keyword
    // back between the pieces. They are then restored, so the next version starts from the same
    // setting. A version without the keyword is not written to.
    return QStringLiteral("set theKeyword to ") + quoted(keywordToAdd) + QLatin1Char('\n') + idListLines(ids)
        + QStringLiteral(
            "tell application \"Aperture\"\n"
            "    with timeout of 30000 seconds\n"
            "        repeat with anId in idList\n"
            "            set theId to (anId as text)\n"
            "            try\n"
            "                tell image version id theId\n"
            "                    if exists (IPTC tag \"Keywords\") then\n"
            "                        set theValue to (value of IPTC tag \"Keywords\") as text\n"
            "                        if theValue contains theKeyword then\n"
            "                            set keptDelimiters to AppleScript's text item delimiters\n"
            "                            set AppleScript's text item delimiters to theKeyword\n"
            "                            set thePieces to every text item of theValue\n"
            "                            set AppleScript's text item delimiters to \"\"\n"
            "                            set theValue to thePieces as text\n"
            "                            set AppleScript's text item delimiters to keptDelimiters\n"
            "                            make new IPTC tag with properties {name:\"Keywords\", value:theValue}\n"
            "                        end if\n"
            "                    end if\n"
            "                end tell\n"
            "            end try\n"
            "        end repeat\n"
            "    end timeout\n"
            "end tell\n");
}

// 4. iPhoto: remove each photo (id + 2^32) from the library.
QString QBZTApplescript::deletioniPhotoScriptWithString(const QString& ids)
{
    // Callers pass the ids without the offset, which the script adds itself: 25 addresses photo
    // 4294967321. An id that already includes it would point to a different photo.
    return idListLines(ids)
        + QStringLiteral(
            "tell application \"iPhoto\"\n"
            "    with timeout of 30000 seconds\n"
            "        select photo library album\n"
            "        repeat with anId in idList\n"
            "            set theId to (anId as number) + 4294967296\n"
            "            try\n"
            "                remove (photo id theId)\n"
            "            end try\n"
            "        end repeat\n"
            "    end timeout\n"
            "end tell\n");
}

// 5. iTunes: delete each track by database ID from the library or the iPod.
QString QBZTApplescript::deletionScriptWithString(const QString& ids, bool isiTunes)
{
    // The choice and the id list are set up before the tell block, while the source lines must
    // stand inside it because "source" and "kind" are iTunes terms. With isiTunes true the choice
    // is "0", so the tracks are looked up in the library. A track that is not found is skipped.
    return libraryChoice(isiTunes) + idListLines(ids)
        + QStringLiteral(
            "tell application \"iTunes\"\n"
            "    with timeout of 30000 seconds\n")
        + QLatin1String(kSourceLines)
        + QStringLiteral(
            "        repeat with anId in idList\n"
            "            set theId to (anId as number)\n"
            "            try\n"
            "                delete (first track of library playlist 1 of theSource whose database ID is theId)\n"
            "            end try\n"
            "        end repeat\n"
            "    end timeout\n"
            "end tell\n");
}

// 6. iPhoto: a fresh album of that name holding the photos.
QString QBZTApplescript::albumScriptWithString(const QString& ids, const QString& albumName)
{
    // An existing album of the same name is removed first, so repeating the call leaves one album
    // with the new photos instead of adding to the old one. The ids get the same offset as in the
    // deletion script, and a photo that cannot be added is passed over.
    return QStringLiteral("set albumName to ") + quoted(albumName) + QLatin1Char('\n') + idListLines(ids)
        + QStringLiteral(
            "tell application \"iPhoto\"\n"
            "    activate\n"
            "    with timeout of 30000 seconds\n"
            "        if exists album albumName then\n"
            "            remove album albumName\n"
            "        end if\n"
            "        set theAlbum to new album name albumName\n"
            "        repeat with anId in idList\n"
            "            set theId to (anId as number) + 4294967296\n"
            "            try\n"
            "                add (photo id theId) to theAlbum\n"
            "            end try\n"
            "        end repeat\n"
            "    end timeout\n"
            "end tell\n");
}

// 7. iTunes: an emptied playlist of that name, filled with the tracks.
QString QBZTApplescript::playlistScriptWithString(const QString& ids, bool isiTunes, const QString& playlistName)
{
    // Unlike the iPhoto album, an existing playlist is kept and only emptied; a missing one is
    // created first, so the reference that follows finds it in both cases. Emptying has its own
    // try block, so an error there does not prevent the filling. Tracks are looked up in the
    // chosen source, the same one that holds the playlist, and their order follows the ids text.
    return QStringLiteral("set playlistName to ") + quoted(playlistName) + QLatin1Char('\n') + libraryChoice(isiTunes)
        + idListLines(ids)
        + QStringLiteral(
            "tell application \"iTunes\"\n"
            "    activate\n"
            "    with timeout of 30000 seconds\n")
        + QLatin1String(kSourceLines)
        + QStringLiteral(
            "        if not (exists user playlist playlistName of theSource) then\n"
            "            make new playlist at theSource with properties {name:playlistName}\n"
            "        end if\n"
            "        set thePlaylist to user playlist playlistName of theSource\n"
            "        try\n"
            "            delete every track of thePlaylist\n"
            "        end try\n"
            "        set view of front browser window to thePlaylist\n"
            "        repeat with anId in idList\n"
            "            set theId to (anId as number)\n"
            "            try\n"
            "                duplicate (first track of library playlist 1 of theSource whose database ID is theId) to thePlaylist\n"
            "            end try\n"
            "        end repeat\n"
            "    end timeout\n"
            "end tell\n");
}

} // namespace ferrow
