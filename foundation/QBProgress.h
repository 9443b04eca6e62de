#pragma once
// A small generic progress panel for a job the user waits for: an
// information text, a count of processed items, an indeterminate bar and a
// Stop button. This is the panel's logic; it needs no display. The panel
// itself (foundation/ui/QBProgressSheet) observes it through the signals
// below and is shown as a sheet on a window, or application-modal without one.
//
// Main thread. Worker threads reach it with queued invokes, e.g.
//   QMetaObject::invokeMethod(progress, "setProcessedCount", Qt::QueuedConnection, Q_ARG(qint64, n));
// wasStopped() may be read from any thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>

namespace ferrow {

class QBProgress : public QObject {
    Q_OBJECT
public:
    enum class State { Loaded, ShownAsSheet, ShownModal, Ended };
    Q_ENUM(State)

    explicit QBProgress(QObject* parent = nullptr);
    ~QBProgress() override;

    // Makes the view of a progress that is about to show and has none (the
    // application installs the sheet; without a maker the logic runs alone).
    using ViewMaker = std::function<void(QBProgress& progress)>;
    static void setViewMaker(ViewMaker maker);

    // {"delegate": QObject*, "info": key of the information text,
    //  "window": QObject* (absent: application-modal)}.
    Q_INVOKABLE void showPanel(const QVariantMap& info);
    void showPanel(QObject* delegate, const QString& infoKey, QObject* window);

    Q_INVOKABLE void setProcessedCount(qint64 count);
    Q_INVOKABLE void setInfoField(const QString& text);
    QString infoFieldContent() const { return info_; }
    QString processedText() const { return processed_; }
    Q_INVOKABLE void enableStopBtn(bool on);
    bool stopEnabled() const { return stopEnabled_; }

    // The Stop button: sets the flag, then calls the delegate's
    // basketsDidTerminated() when it has one.
    Q_INVOKABLE void stopAction();
    bool wasStopped() const { return wasStopped_.load(); }
    Q_INVOKABLE void setWasStopped(bool on) { wasStopped_.store(on); }

    Q_INVOKABLE void setDelegateWindow(QObject* window) { dWindow_ = window; }
    QObject* delegateWindow() const { return dWindow_; }
    QObject* delegate() const { return delegate_; }
    QObject* window() const { return window_; }

    // With true: stops the bar, ends the sheet (code 0) or the modal session
    // and closes the panel, then brings the delegate window to the front.
    Q_INVOKABLE void setJobIsTerminated(bool terminated);
    // End handler of the sheet: closes it.
    void removeSheetDidEnd(QObject* sheet, int returnCode);

    // The panel attached to this logic (the view), or null.
    QObject* panel() const { return panel_; }
    void setPanel(QObject* panel) { panel_ = panel; }

    State state() const { return state_; }
    bool isAnimating() const { return animating_; }
    bool sessionActive() const { return state_ == State::ShownModal; }
    bool panelOpen() const { return open_; }

signals:
    void infoChanged(const QString& text);
    void processedChanged(const QString& text);
    void stopEnabledChanged(bool on);
    void animationChanged(bool running);
    // Show as a sheet on window, or application-modal when window is null;
    // with a modal session, the view runs the session once.
    void showRequested(QObject* window);
    // End the sheet with this code; the view answers with removeSheetDidEnd.
    void endSheetRequested(int returnCode);
    void closeRequested();
    void bringToFrontRequested(QObject* window);

private:
    void close();

    QString info_;
    QString processed_;
    bool stopEnabled_ = true;
    bool animating_ = false;
    bool open_ = false;
    std::atomic<bool> wasStopped_{false};
    State state_ = State::Loaded;
    QPointer<QObject> delegate_;
    QPointer<QObject> dWindow_;
    QPointer<QObject> window_;
    QPointer<QObject> panel_;
};

} // namespace ferrow
