#pragma once
// Scripts sent to other applications (Mail, Aperture, iPhoto, iTunes) to
// remove their records, mark image versions, or make albums and playlists.
// The builders make the exact script text; inserted texts become AppleScript
// string literals (backslashes and double quotes escaped), and the ids of
// Mail, iTunes and iPhoto are turned into numbers by the script itself.
//
// There is no AppleScript on Linux: the runner answers the error
// "not available", which every operation reports as a failure (false, and
// the error shown through the error presenter). A runner can be installed
// for a system that has one (and by the tests).
#include <QString>
#include <QVariantMap>

#include <functional>

namespace ferrow {

struct AppleScriptRun {
    bool ok = false;
    QString result;        // what the script answered
    QVariantMap errorInfo; // on failure: {"error": message}
};

class QBZTApplescript {
public:
    using Runner = std::function<AppleScriptRun(const QString& script)>;
    using ErrorPresenter = std::function<void(const QVariantMap& errorInfo)>;

    // The error message of the runner when no scripting exists here.
    static QString notAvailableError() { return QStringLiteral("not available"); }

    // Replaces the runner (an empty function restores the default one).
    static void setRunner(Runner runner);
    // Shows a failure to the user; called on the main thread, the caller
    // waiting until it returns. The application installs the alert
    // controller's showError: here. Empty restores the default (warning log).
    static void setErrorPresenter(ErrorPresenter presenter);
    // Compiles and runs a script through the current runner.
    static AppleScriptRun runScript(const QString& script);

    // Operations. Each gives true only when its script ran and answered.
    // mailDict: account -> {mailbox -> {"mails": ids text}}; "LocalAccount"
    // names the local mailboxes. Stops at the first failing mailbox.
    bool notifyMailDeletion(const QVariantMap& mailDict);
    bool notifyDeletion(const QString& ids, bool isiTunes);
    bool notifyiPhotoDeletion(const QString& ids);
    bool markApertureItems(const QString& ids, const QString& keywordToAdd);
    bool undoApertureItems(const QString& ids, const QString& keywordToAdd);
    bool createiPhotoAlbum(const QString& ids, const QString& albumName);
    bool createPlaylist(const QString& ids, bool isiTunes, const QString& playlistName);

    // Script texts.
    static QString deletionMailScriptWithAccount(const QString& account, const QString& mailbox,
                                                 const QString& mailsId, bool localAccount);
    static QString markApertureScriptWithString(const QString& ids, const QString& keywordToAdd);
    static QString undoApertureScriptWithString(const QString& ids, const QString& keywordToAdd);
    static QString deletioniPhotoScriptWithString(const QString& ids);
    static QString deletionScriptWithString(const QString& ids, bool isiTunes);
    static QString albumScriptWithString(const QString& ids, const QString& albumName);
    static QString playlistScriptWithString(const QString& ids, bool isiTunes, const QString& playlistName);

    // Shows errorInfo's "error" (when there is one) on the main thread and
    // waits until it has been shown.
    static void showError(const QVariantMap& errorInfo);

    // An AppleScript string literal of text: quoted, \ and " escaped.
    static QString quoted(const QString& text);

    // The error text of this object's last failed operation.
    QString lastError() const { return lastError_; }

private:
    bool run(const QString& script);
    QString lastError_;
};

} // namespace ferrow
