// The search window's status line (timed, blinking messages and the start-up
// progress), the busy indicator, the locations commands and Reset.
#include "QBZTSearchPanel.h"

#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QDateTime>
#include <QTimer>

namespace ferrow {

namespace {
// Held in a function-local static, so it is built on first use and shared by all search panels. It
// starts empty, which is why locationsAction tests it before the call.
QBZTSearchPanel::FolderChooser& folderChooser()
{
    static QBZTSearchPanel::FolderChooser c;
    return c;
}
} // namespace

void QBZTSearchPanel::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

// Time in seconds, from clock_ when one is set, otherwise from the system clock: 1500 ms reads as
// 1.5. Message deadlines are on this scale.
double QBZTSearchPanel::now() const
{
    return clock_ ? clock_() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void QBZTSearchPanel::setStatusText(const QString& text)
{
    statusText_ = text;
    emit statusTextChanged(text);
}

void QBZTSearchPanel::setSpinning(bool on)
{
    spinning_ = on;
    emit spinningChanged(on);
}

// ---- Timed messages ----------------------------------------------------------------

void QBZTSearchPanel::installInfoTimer(const QString& key)
{
    // 1. A running message ends at once.
    if (oneShotTimer_)
        updateInfoFieldFromTimer();
    // 2.
    if (key.isEmpty())
        return;
    // 3.
    setStatusText(tr_(key));
    // 4. The blink keeps going from one message to the next.
    if (!currStatusTextColor_) {
        // The colour from before the blink is kept here, and its presence also marks the blink as
        // running. A message that follows another therefore neither keeps a half-blinked colour
        // nor starts a second blink timer.
        currStatusTextColor_ = statusBlack_;
        blinkTimer_ = new QTimer(this);
        blinkTimer_->setInterval(kBlinkMs);
        connect(blinkTimer_, &QTimer::timeout, this, &QBZTSearchPanel::updateInfoTextFieldColorTimer);
        blinkTimer_->start();
    }
    // 5.
    messageDeadline_ = now() + kStatusMessageSeconds;
    // A non-null oneShotTimer_ means that a message is showing. Step 1 has cleared it, so no
    // earlier timer is lost here.
    oneShotTimer_ = new QTimer(this);
    oneShotTimer_->setSingleShot(true);
    oneShotTimer_->setInterval(kStatusMessageSeconds * 1000);
    connect(oneShotTimer_, &QTimer::timeout, this, &QBZTSearchPanel::updateInfoFieldFromTimer);
    oneShotTimer_->start();
}

void QBZTSearchPanel::updateInfoTextFieldColorTimer()
{
    // The message's time is counted on the clock, so a message ends on time
    // whatever the timers were doing.
    if (oneShotTimer_ && now() >= messageDeadline_)
        updateInfoFieldFromTimer();
    // The blink is taken down on the tick after the message ended, not when it ends, so a message
    // that follows at once takes over the running blink.
    if (!oneShotTimer_) {
        if (blinkTimer_) {
            blinkTimer_->stop();
            // This slot runs from the timer's own timeout, so the timer may only be deleted later,
            // not here.
            blinkTimer_->deleteLater();
            blinkTimer_ = nullptr;
        }
        if (currStatusTextColor_) {
            statusBlack_ = *currStatusTextColor_;
            currStatusTextColor_.reset();
            emit statusColorChanged(statusBlack_);
        }
        return;
    }
    // Black becomes the kept colour, anything else black.
    statusBlack_ = statusBlack_ ? *currStatusTextColor_ : true;
    emit statusColorChanged(statusBlack_);
}

// Ends the timer but leaves the text alone. The deletion is deferred because the call can come
// from this timer's own timeout.
void QBZTSearchPanel::stopMessageTimer()
{
    if (!oneShotTimer_)
        return;
    oneShotTimer_->stop();
    oneShotTimer_->deleteLater();
    oneShotTimer_ = nullptr;
}

void QBZTSearchPanel::updateInfoFieldFromTimer()
{
    setStatusText(QString());
    stopMessageTimer();
}

// ---- Start-up progress -------------------------------------------------------------------

void QBZTSearchPanel::jobWillStartupAction()
{
    // A second call restarts the delay. The old timer is stopped first, or it could still fire
    // before its deferred deletion and clear the new pTimer_.
    if (pTimer_) {
        pTimer_->stop();
        pTimer_->deleteLater();
    }
    pTimer_ = new QTimer(this);
    pTimer_->setSingleShot(true);
    pTimer_->setInterval(kStartupProgressMs);
    connect(pTimer_, &QTimer::timeout, this, &QBZTSearchPanel::updateProgressStatus);
    pTimer_->start();
}

void QBZTSearchPanel::updateProgressStatus()
{
    if (pTimer_) {
        pTimer_->deleteLater();
        pTimer_ = nullptr;
    }
    if (!startUpTerminated_)
        showProgress(1);
}

// The flag is set first for a pTimer_ that is still pending: when start-up ends before
// kStartupProgressMs has passed, updateProgressStatus later finds it set and shows nothing.
void QBZTSearchPanel::jobDidTerminateAction()
{
    startUpTerminated_ = true;
    showProgress(0);
    searchEnabled_ = true;
    emit searchEnabledChanged(true);
}

// Kind 1 shows the progress, any other value hides it. The text is the one timed messages use, so
// either call replaces a message's text without touching its timers.
void QBZTSearchPanel::showProgress(int kind)
{
    if (kind == 1) {
        setSpinning(true);
        setStatusText(tr_(QStringLiteral("Loading_Volumes")));
    } else {
        setSpinning(false);
        setStatusText(QString());
    }
}

void QBZTSearchPanel::progressForGenericJob(bool start) { setSpinning(start); }

// ---- Locations commands ----------------------------------------------------------------------

void QBZTSearchPanel::setLocationsSegmentEnabled(bool enabled, int tag)
{
    // Tags count from 1 and segments from 0, so tag 5 is index 4. A tag outside the range changes
    // nothing and emits nothing.
    const int index = tag - 1;
    if (index < 0 || index >= int(segmentEnabled_.size()))
        return;
    segmentEnabled_[index] = enabled;
    emit locationsSegmentChanged(index, enabled);
}

void QBZTSearchPanel::locationsAction(int tag)
{
    switch (tag) {
    case 1:
        // addLocationPanelWillEnd marks the window active again, whatever the return code.
        SetSearchWindowIsActive(false);
        if (folderChooser())
            folderChooser()(this, QStringLiteral("ask_add_Location"));
        break;
    case 2:
    case 3:
    case 4:
        locationsListCommand(tag);
        break;
    case 5: {
        // The segment stays off until toggleLocationIcons has run the list command and enables it
        // again.
        setLocationsSegmentEnabled(false, 5);
        if (QBZTPreferences* p = GetGlobalPrefs()) {
            // The new value is stored before the notification goes out, so an observer that reads
            // the preference finds the toggled state.
            p->setObject(!p->objectForKey(QStringLiteral("Location Size")).toBool(), QStringLiteral("Location Size"));
            p->saveDefaults();
        }
        NotificationCenter::distributed().post(QStringLiteral("toggleLocationIcons"), ids::kApplication);
        break;
    }
    default:
        break;
    }
}

void QBZTSearchPanel::addLocationPanelWillEnd(int returnCode, const QStringList& paths)
{
    SetSearchWindowIsActive(true);
    if (returnCode != 1)
        return;
    NotificationCenter::distributed().post(QStringLiteral("addNewLocationItems"), ids::kApplication,
                                           {{QStringLiteral("itemsArray"), QVariant(paths)}});
}

void QBZTSearchPanel::toggleLocationIcons()
{
    locationsListCommand(5);
    setLocationsSegmentEnabled(true, 5);
}

// ---- Reset -------------------------------------------------------------------------------------

void QBZTSearchPanel::resetAction()
{
    if (isBasicMode_) {
        if (mainBasicCntrl_)
            mainBasicCntrl_->resetJobs();
        return;
    }
    // The variables and views are initialised before the criteria are set, and the badge timer
    // comes last. The strategy code repeats these three steps whenever it refills the panes.
    initializeUpdateVarsViews();
    mainCriteriaView_->setControlsValueFromCriteria(emptyCriteria());
    installUpdateBadgeTimer();
}

} // namespace ferrow
