#pragma once
// The progress sheet of a job that runs on a worker (saving a result,
// reopening one, exporting a list): a 0.1 s timer on the main thread shows
// the shared progress sheet once the job has lasted its delay, gives it the
// worker's count and step text, and tells it when the job has ended. The
// sheet's Stop sets the flag the worker reads (wasStopped, any thread).
#include "foundation/QBProgress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace ferrow {

class QBZTJobProgress : public QObject {
    Q_OBJECT
public:
    struct Job {
        QObject* delegate = nullptr; // the sheet's delegate (its Stop calls basketsDidTerminated())
        QObject* window = nullptr;   // the sheet's window; none: an application-modal panel
        QString infoKey;             // the first text
        int delayMs = 500;           // shown only for jobs that last this long
        std::function<int()> processed;   // the count shown
        std::function<bool()> ended;      // the job has ended
        std::function<QString()> stepKey; // the text of the step now (empty: keep)
        std::function<QObject*()> bringToFront; // the window shown at the end, if any
    };

    explicit QBZTJobProgress(QObject* parent = nullptr);

    QBProgress* progress() { return &progress_; }
    // Starts watching a job (the previous one is forgotten).
    void start(Job job);
    // Stop was pressed on the sheet of the current job (any thread).
    bool wasStopped() const { return progress_.wasStopped(); }
    bool panelShown() const { return shown_; }
    bool isWatching() const { return timer_.isActive(); }
    // One tick of the timer (tests).
    void updateProgressStatus();

signals:
    // The job has ended and the sheet was told so.
    void finished();

private:
    QBProgress progress_;
    QTimer timer_;
    QElapsedTimer clock_;
    Job job_;
    bool shown_ = false;
    QString lastStep_;
};

} // namespace ferrow
