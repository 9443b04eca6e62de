/*
 * Holds the state behind the preferences panel: showing it copies the stored preferences into a
 * set of control values, and Done writes them back and notifies listeners. It also runs the update
 * checker as a separate process, collects its output and turns the answer into a notification that
 * the panel itself observes. A working flag admits one check at a time, and a second flag tells
 * whether the user asked for it and so should see the result. Both ways a check can end remove the
 * observers and clear these flags.
 */
#include "QBZTPreferencesPanel.h"

#include "BuildVersion.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QTimeZone>

namespace ferrow {

namespace {
// These names do double duty: they are the words looked for in the checker's output and the
// notifications posted from it.
const QString kNoUpdates = QStringLiteral("QBUpdateNoUpdates");
const QString kTerminated = QStringLiteral("QBUpdateCheckDidTerminateForUI");
// The most of the checker's output that is read; an answer is one short line.
constexpr qint64 kMaxUpdaterOutput = 64 * 1024;
constexpr int kMaxAnswerText = 256;

// Among the file limits, tag 10 gives index 3; a stored value that no item carries, such as 3,
// gives -1, meaning nothing is selected.
int indexOfTag(const QList<QBZTPreferencesPanel::PopupItem>& items, qint64 tag)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].tag == tag)
            return i;
    return -1;
}

// The way back from index to stored value. No selection (-1) or an index past the end gives 0.
qint32 tagAt(const QList<QBZTPreferencesPanel::PopupItem>& items, int index)
{
    return index >= 0 && index < items.size() ? items[index].tag : 0;
}
} // namespace

QBZTPreferencesPanel::QBZTPreferencesPanel(QBZTPreferences* prefs, QObject* parent)
    : QObject(parent), prefs_(prefs), version_(ShortVersionString())
{
    // The first page is the maker's web site.
    webPages_ = {{tr_(QStringLiteral("Karvel Plus Web Site")), tr_(QStringLiteral("webSiteA"))},
                 {tr_(QStringLiteral("Karvel Plus Support")), tr_(QStringLiteral("supportA"))}};
    openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

// The process is disconnected before it is killed, since its finished signal would otherwise call
// into an object being destroyed. The wait is limited to one second so that closing cannot hang.
QBZTPreferencesPanel::~QBZTPreferencesPanel()
{
    NotificationCenter::distributed().removeObservers(this);
    if (updater_) {
        updater_->disconnect(this);
        updater_->kill();
        updater_->waitForFinished(1000);
    }
}

const QList<QBZTPreferencesPanel::PopupItem>& QBZTPreferencesPanel::securityTrashItems()
{
    // Built once on the first call, so the titles keep the language in force at that moment.
    static const QList<PopupItem> items = {{tr_(QStringLiteral("Never offer secure trash")), 0},
                                           {tr_(QStringLiteral("Offer secure trash, off")), 1},
                                           {tr_(QStringLiteral("Offer secure trash, on")), 2}};
    return items;
}

const QList<QBZTPreferencesPanel::PopupItem>& QBZTPreferencesPanel::fileLimitItems()
{
    // The tag is the number of megabytes and is stored as it stands.
    static const QList<PopupItem> items = {{QStringLiteral("1 MB"), 1},   {QStringLiteral("2 MB"), 2},
                                           {QStringLiteral("5 MB"), 5},   {QStringLiteral("10 MB"), 10},
                                           {QStringLiteral("20 MB"), 20}, {QStringLiteral("50 MB"), 50},
                                           {QStringLiteral("100 MB"), 100}};
    return items;
}

// The preferences given at construction win over the global ones. The result can be null, which
// the callers check before use.
QBZTPreferences* QBZTPreferencesPanel::prefs() const { return prefs_ ? prefs_ : GetGlobalPrefs(); }

void QBZTPreferencesPanel::setHasAppSupportCheck(bool has)
{
    hasAppSupportCheck_ = has;
    // Without the check box there is no value to compare, so Done announces nothing about it.
    if (!has)
        controls_.appSupport.reset();
}

// Showing.

void QBZTPreferencesPanel::readControls()
{
    QBZTPreferences* p = prefs();
    if (!p)
        return;
    controls_.securityTrash = indexOfTag(securityTrashItems(), p->integerForKey(QStringLiteral("Security Trash")));
    controls_.ferrowLabel = p->boolForKey(QStringLiteral("Show Ferrow Label"));
    if (hasAppSupportCheck_)
        controls_.appSupport = p->boolForKey(QStringLiteral("Show Applications Support"));
    else
        controls_.appSupport.reset();
    controls_.writeLog = p->boolForKey(QStringLiteral("Write Log"));
    controls_.sizeFolders = p->boolForKey(QStringLiteral("Calculate Folder Size"));
    controls_.fileLimit = indexOfTag(fileLimitItems(), p->integerForKey(QStringLiteral("Max size to preview")));
    controls_.checkForUpdate = p->boolForKey(QStringLiteral("Check for update"));
}

void QBZTPreferencesPanel::showPanelAndShowPane(const QString& paneIdentifier)
{
    // The values must be fresh before the signals go out, because the view redraws from them.
    readControls();
    emit controlsChanged();
    emit showRequested(paneIdentifier);
}

// Done.

void QBZTPreferencesPanel::storeFiveValues()
{
    // Relies on the caller having checked that preferences exist. It changes the values in memory;
    // doneAction saves them later.
    QBZTPreferences* p = prefs();
    p->setObject(controls_.ferrowLabel, QStringLiteral("Show Ferrow Label"));
    p->setObject(tagAt(securityTrashItems(), controls_.securityTrash), QStringLiteral("Security Trash"));
    p->setObject(controls_.writeLog, QStringLiteral("Write Log"));
    p->setObject(tagAt(fileLimitItems(), controls_.fileLimit), QStringLiteral("Max size to preview"));
    p->setObject(controls_.sizeFolders, QStringLiteral("Calculate Folder Size"));
}

void QBZTPreferencesPanel::announceAppSupportChange()
{
    if (!controls_.appSupport)
        return;
    const bool show = *controls_.appSupport;
    // The stored value is the reference, so the notification goes out only for a real change:
    // stored off and ticked on posts show = true, while on and on posts nothing.
    if (show != prefs()->boolForKey(QStringLiteral("Show Applications Support")))
        NotificationCenter::distributed().post(QStringLiteral("applicationSupportItemVisibilityChanged"),
                                               ids::kApplication, {{QStringLiteral("show"), show}});
}

void QBZTPreferencesPanel::doneAction()
{
    QBZTPreferences* p = prefs();
    if (!p)
        return;
    // 1.
    storeFiveValues();
    // 2.
    NotificationCenter::distributed().post(QStringLiteral("calculateFoldersSize"), ids::kApplication);
    // 3.
    announceAppSupportChange();
    // 4.
    p->setObject(controls_.checkForUpdate, QStringLiteral("Check for update"));
    // Saves the update choice together with the five values stored above, before the panel closes
    // and the label change is announced.
    p->saveDefaults();
    // 5.
    emit closeRequested();
    NotificationCenter::distributed().post(QStringLiteral("showFerrowLabelPreferencesDidChange"), ids::kApplication);
}

// Warnings and web pages.

void QBZTPreferencesPanel::resetWarningsAction()
{
    if (QBZTPreferences* p = prefs())
        QBFerrowAppPreferences::resetWarnings(*p);
}

void QBZTPreferencesPanel::gotoAction(int index)
{
    // The range test also covers -1, the index of a pop-up without a selection.
    if (index >= 0 && index < webPages_.size())
        goTo(webPages_[index].address);
}

void QBZTPreferencesPanel::bugAction() { goTo(tr_(QStringLiteral("bugA"))); }

void QBZTPreferencesPanel::goTo(const QString& address)
{
    const QUrl url(address);
    // An address from the string table that is empty or malformed is ignored.
    if (url.isValid() && !url.isEmpty() && openUrl_)
        openUrl_(url);
}

// Update check.

void QBZTPreferencesPanel::setSpinning(bool on)
{
    // Listeners hear only real changes, so repeated calls with the same state are harmless.
    if (upSpinning_ == on)
        return;
    upSpinning_ = on;
    emit spinningChanged(on);
}

void QBZTPreferencesPanel::checkNowAction()
{
    // Set before the check starts, because the handlers that end a check read it. If a check is
    // already running, startCheckUpdate returns at once and the running check reports to the user
    // in its place.
    isCheckNow_ = true;
    setSpinning(true);
    startCheckUpdate();
    if (QBZTPreferences* p = prefs()) {
        // The value is a month's last day in seconds, not the present moment. As a float it is
        // rounded: near 800 million, neighbouring values lie 64 seconds apart.
        p->setObject(float(currDateToCheckUpdate()), QStringLiteral("Last Checked Date"));
        p->saveDefaults();
    }
}

QStringList QBZTPreferencesPanel::updateHelperArguments() const
{
    // The arguments are positional, so their order and number must match what the checker expects.
    return {QStringLiteral("1"),
            tr_(QStringLiteral("language")),
            ids::kApplication,
            tr_(QStringLiteral("updateFolderA")),
            QStringLiteral("0"),
            QStringLiteral("KarvelUpdate.xml"),
            QStringLiteral("%1").arg(version_)};
}

QString QBZTPreferencesPanel::updaterPath() const
{
    // A path set explicitly wins; otherwise the checker is looked for beside the running program.
    if (!updaterPath_.isEmpty())
        return updaterPath_;
    return QStringLiteral("%1/%2").arg(QCoreApplication::applicationDirPath(), QStringLiteral("ferrow-update"));
}

void QBZTPreferencesPanel::observeUpdaterAnswers()
{
    auto& bus = NotificationCenter::distributed();
    bus.addObserver(this, kTerminated, ids::kApplication, [this](const Notification&) { checkDidTerminateForUI(); });
    bus.addObserver(this, kNoUpdates, ids::kApplication, [this](const Notification& n) {
        noUpdateWereFounds(n.userInfo.value(QStringLiteral("string")).toString());
    });
}

// Observers are added anew for each check, so they must go when it ends; otherwise the next answer
// would be handled twice.
void QBZTPreferencesPanel::stopObservingUpdaterAnswers()
{
    auto& bus = NotificationCenter::distributed();
    bus.removeObservers(this, kTerminated);
    bus.removeObservers(this, kNoUpdates);
}

void QBZTPreferencesPanel::startCheckUpdate()
{
    // 1.
    if (qbUpdateIsWorking_)
        return;
    // 2.
    observeUpdaterAnswers();
    // 3. An argument list, never a shell.
    auto* process = new QProcess(this);
    process->setProgram(updaterPath());
    process->setArguments(updateHelperArguments());
    // A checker that tries to read input gets end of file at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    // Leftover text from an earlier check could otherwise be taken for this one's answer.
    updaterOutput_.clear();
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        // The output is read even past the limit, so the pipe keeps draining and the excess is
        // dropped. With 65,000 bytes held, only 536 more are kept.
        const QByteArray chunk = process->readAllStandardOutput();
        if (updaterOutput_.size() < kMaxUpdaterOutput)
            updaterOutput_.append(chunk.left(kMaxUpdaterOutput - updaterOutput_.size()));
    });
    connect(process, &QProcess::finished, this, [this] { updaterFinished(); });
    process->start();
    // Blocks the caller for up to five seconds. On failure everything set up above is undone and
    // the working flag stays false, so a later check can start.
    if (!process->waitForStarted(5000)) {
        qWarning("The update checker %s could not be started: %s", qPrintable(updaterPath()),
                 qPrintable(process->errorString()));
        process->disconnect(this);
        process->deleteLater();
        stopObservingUpdaterAnswers();
        return;
    }
    updater_ = process;
    qbUpdateIsWorking_ = true;
}

// Takes the first line whose part before a tab is exactly one of the two known names, and skips
// all other output. "QBUpdateNoUpdates", a tab and "Some_Key" give that name and the text
// "Some_Key"; without a tab the text is empty. Either result pointer may be null.
bool QBZTPreferencesPanel::parseUpdaterAnswer(const QByteArray& output, QString* name, QString* text)
{
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int tab = line.indexOf(QLatin1Char('\t'));
        const QString head = tab < 0 ? line : line.left(tab);
        if (head != kNoUpdates && head != kTerminated)
            continue;
        if (name)
            *name = head;
        if (text)
            *text = tab < 0 ? QString() : line.mid(tab + 1).trimmed().left(kMaxAnswerText);
        return true;
    }
    return false;
}

void QBZTPreferencesPanel::updaterFinished()
{
    if (updater_) {
        // Takes what arrived after the last read signal, under the same limit.
        const QByteArray rest = updater_->readAllStandardOutput();
        if (updaterOutput_.size() < kMaxUpdaterOutput)
            updaterOutput_.append(rest.left(kMaxUpdaterOutput - updaterOutput_.size()));
        // Deletion is put off because this runs inside the process's own finished signal. Clearing
        // the pointer keeps the destructor from touching it.
        updater_->deleteLater();
        updater_ = nullptr;
    }
    QString name, text;
    // A checker that ends without a valid answer ends the check all the same.
    if (!parseUpdaterAnswer(updaterOutput_, &name, &text))
        name = kTerminated;
    QVariantMap info;
    if (name == kNoUpdates)
        info.insert(QStringLiteral("string"), text);
    // The panel's own observers receive this and end the check. Empty output, for example, posts
    // the termination name without a text.
    NotificationCenter::distributed().post(name, ids::kApplication, info);
}

void QBZTPreferencesPanel::checkDidTerminateForUI()
{
    stopObservingUpdaterAnswers();
    if (isCheckNow_) {
        setSpinning(false);
        isCheckNow_ = false;
    }
    qbUpdateIsWorking_ = false;
}

void QBZTPreferencesPanel::noUpdateWereFounds(const QString& text)
{
    stopObservingUpdaterAnswers();
    // A check the user did not ask for ends without a message.
    if (isCheckNow_) {
        // The checker's text is passed on as a message key, with a general one when it sent none.
        const QString key = text.isEmpty() ? QStringLiteral("No_Version_Detected") : text;
        // Good news, not a fault: the information icon.
        QBZTErrorDelegate::sharedControl().showInformationalPanelForWindow(nullptr, key, QString(), {version_});
        isCheckNow_ = false;
        setSpinning(false);
    }
    qbUpdateIsWorking_ = false;
}

// The date of the check.

double QBZTPreferencesPanel::currDateToCheckUpdate() { return currDateToCheckUpdate(QDate::currentDate()); }

double QBZTPreferencesPanel::currDateToCheckUpdate(const QDate& today)
{
    // Each day of a month gives the same result: midnight, local time, at the start of the month's
    // last day. In a UTC time zone, 15 January 2001 gives 31 January, 30 days after the reference,
    // so 30 * 86400 = 2592000 seconds.
    const int days = QBDateUtilities::daysOfMonth(today.month(), today.year());
    const QDateTime lastDay(QDate(today.year(), today.month(), days), QTime(0, 0), Qt::LocalTime);
    // The reference is fixed in UTC while the last day is local, so the result shifts with the
    // time zone's offset.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.secsTo(lastDay));
}

} // namespace ferrow
