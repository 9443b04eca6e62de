#include "QBZTJobProgress.h"

#include "platform/StringTable.h"

namespace ferrow {

QBZTJobProgress::QBZTJobProgress(QObject* parent)
    : QObject(parent)
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &QBZTJobProgress::updateProgressStatus);
}

void QBZTJobProgress::start(Job job)
{
    job_ = std::move(job);
    shown_ = false;
    lastStep_.clear();
    progress_.setWasStopped(false);
    progress_.enableStopBtn(true);
    clock_.start();
    timer_.start();
}

void QBZTJobProgress::updateProgressStatus()
{
    const bool ended = !job_.ended || job_.ended();
    // 1. Shown once the job has lasted its delay; a job stopped before
    // then shows none (showing the sheet would take its Stop back).
    if (!shown_ && !ended && !progress_.wasStopped() && clock_.elapsed() >= job_.delayMs) {
        progress_.showPanel(job_.delegate, job_.infoKey, job_.window);
        shown_ = true;
    }
    // 2, 3. The count and the step's text.
    if (shown_) {
        if (job_.processed)
            progress_.setProcessedCount(job_.processed());
        const QString step = job_.stepKey ? job_.stepKey() : QString();
        if (!step.isEmpty() && step != lastStep_) {
            lastStep_ = step;
            progress_.setInfoField(StringTable::localized(step));
        }
    }
    // 4. The end.
    if (ended) {
        timer_.stop();
        if (shown_) {
            if (job_.bringToFront)
                progress_.setDelegateWindow(job_.bringToFront());
            progress_.setJobIsTerminated(true);
        }
        emit finished();
    }
}

} // namespace ferrow
