/*
 * Carries a search's counts from the threads that produce them to text signals a view can follow.
 * The setters overwrite pending values under the lock; each timer tick, updateProgressStatus(),
 * copies them, compares them with the values last shown and emits only the changes.
 * prepareToSearch() has to run first, because it sets the start time and starts the timer. The
 * tick stops that timer itself once isSearching_ is false.
 */
#include "engine/QBZTSearchProgress.h"

#include "platform/StringTable.h"

#include <QDateTime>
#include <QMutexLocker>

#include <cmath>

namespace ferrow {

QBZTSearchProgress::QBZTSearchProgress(QObject* window, QObject* parent)
    : QObject(parent)
    , wObject_(window)
{
    pTimer_.setInterval(100);
    connect(&pTimer_, &QTimer::timeout, this, &QBZTSearchProgress::updateProgressStatus);
    mainInfoText_ = StringTable::localized(QStringLiteral("scanning"));
}

QBZTSearchProgress::~QBZTSearchProgress() = default;

double QBZTSearchProgress::currentTime() const
{
    if (clock_)
        return clock_();
    // Dividing as a double keeps the fraction the half-second test needs: 1500 ms give 1.5.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void QBZTSearchProgress::prepareToSearch()
{
    // 1.
    isSearching_ = true;
    wasStopped_ = false;
    panelAlreadyShown_ = false;
    // Shown and pending counts both restart at zero, so a tick sees no change until a count moves;
    // the zero texts are therefore emitted here explicitly.
    foundCount_ = checkedCount_ = itemsToCheckCount_ = 0;
    countFieldUpdates_ = 0;
    // 2.
    {
        QMutexLocker lock(&progressLock_);
        foundCounts_ = checkedCounts_ = itemsToCheckCounts_ = 0;
    }
    const QString zero = QStringLiteral("0");
    itemsToCheckText_ = checkedText_ = foundText_ = zero;
    emit itemsToCheckChanged(zero);
    emit checkedChanged(zero);
    emit foundChanged(zero);
    // 3.
    locationName_.clear();
    mainInfoName_.clear();
    mainInfoText_ = StringTable::localized(QStringLiteral("scanning"));
    emit mainInfoChanged(mainInfoText_);
    // 4-5.
    startTime_ = currentTime();
    now_ = 0;
    pTimer_.start();
}

void QBZTSearchProgress::setFoundCount(quint32 count)
{
    // Only the latest value survives between ticks: 10, 25 and 40 handed in within one interval
    // show as 40 alone.
    QMutexLocker lock(&progressLock_);
    foundCounts_ = count;
}

void QBZTSearchProgress::setCheckedCount(quint32 count)
{
    QMutexLocker lock(&progressLock_);
    checkedCounts_ = count;
}

void QBZTSearchProgress::setItemsToCheckCount(quint32 count)
{
    QMutexLocker lock(&progressLock_);
    itemsToCheckCounts_ = count;
}

void QBZTSearchProgress::setLocationName(const QVariantMap& location)
{
    const QVariant name = location.value(QStringLiteral("name"));
    // A missing name is stored as a null string, which showPanel() tests for; the displayed text
    // becomes empty but not null.
    locationName_ = name.isValid() ? name.toString() : QString();
    locationText_ = name.isValid() ? name.toString() : QString(QLatin1String(""));
    locationIconPath_ = location.value(QStringLiteral("path")).toString();
    emit locationChanged(locationText_, locationIconPath_);
}

void QBZTSearchProgress::setMainInfoName(const QString& text)
{
    mainInfoName_ = text;
    mainInfoText_ = text;
    emit mainInfoChanged(text);
}

void QBZTSearchProgress::stopAction()
{
    // This only raises the flag. The timer keeps ticking until setIsSearching(false), but a sheet
    // not yet shown stays hidden.
    wasStopped_ = true;
}

void QBZTSearchProgress::showPanel()
{
    emit animationChanged(true);
    emit locationChanged(locationName_.isNull() ? QString(QLatin1String("")) : locationName_, locationIconPath_);
    elapsedText_ = QBNumberUtilities::sharedControl().secondsToFormatString(0);
    emit elapsedChanged(elapsedText_);
    emit showRequested(wObject_);
}

void QBZTSearchProgress::updateProgressStatus()
{
    // 1.
    now_ = currentTime() - startTime_;
    // 2. A search shorter than half a second never shows the sheet.
    if (now_ >= 0.5 && !panelAlreadyShown_ && isSearching_ && !wasStopped_) {
        showPanel();
        panelAlreadyShown_ = true;
    }
    // 3.
    if (panelAlreadyShown_) {
        auto show = [this](quint32 latest, quint32& shown, QString& text, void (QBZTSearchProgress::*signal)(const QString&)) {
            if (latest == shown)
                return;
            shown = latest;
            text = QBNumberUtilities::sharedControl().numberToFormatString(double(latest));
            ++countFieldUpdates_;
            emit(this->*signal)(text);
        };
        // The three counts are copied under one lock, which is released before their signals go
        // out, so slots on those signals don't hold up the setters.
        quint32 toCheck, checked, found;
        {
            QMutexLocker lock(&progressLock_);
            toCheck = itemsToCheckCounts_;
            checked = checkedCounts_;
            found = foundCounts_;
        }
        show(toCheck, itemsToCheckCount_, itemsToCheckText_, &QBZTSearchProgress::itemsToCheckChanged);
        show(checked, checkedCount_, checkedText_, &QBZTSearchProgress::checkedChanged);
        show(found, foundCount_, foundText_, &QBZTSearchProgress::foundChanged);
        QMutexLocker lock(&progressLock_);
        // Whole seconds are rounded down: 2.9 shows as 2.
        elapsedText_ = QBNumberUtilities::secondsToFormatString(qint32(std::floor(now_)));
        emit elapsedChanged(elapsedText_);
    }
    // 4.
    if (!isSearching_) {
        // A search that ended before the sheet appeared has nothing to close. Coming after step 3,
        // this lets the last tick refresh the fields first.
        if (panelAlreadyShown_)
            emit endRequested();
        emit animationChanged(false);
        pTimer_.stop();
    }
}

} // namespace ferrow
