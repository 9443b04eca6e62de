#pragma once
// The progress of a running search: the search's progress delegate.
//
// The engine's threads hand in the three counts, the location and the phase
// at any moment; the counts are kept under a lock of their own and shown
// from a 0.1 s timer on the main thread, so no worker ever waits for the
// screen. The sheet appears only when a search has run for half a second.
// This class needs no display: the sheet (app/ui/QBZTSearchProgressSheet)
// follows its signals, and its Stop button calls stopAction().
#include "engine/QBZTSearchProgressDelegate.h"
#include "foundation/QBNumberUtilities.h"

#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <functional>

namespace ferrow {

class QBZTSearchProgress : public QObject, public QBZTSearchProgressDelegate {
    Q_OBJECT
public:
    // `initWithObject:`: the search window the sheet is attached to.
    explicit QBZTSearchProgress(QObject* window, QObject* parent = nullptr);
    ~QBZTSearchProgress() override;

    // ---- The delegate ---------------------------------------------------
    void prepareToSearch() override;
    bool wasStopped() override { return wasStopped_.load(); }
    void setFoundCount(quint32 count) override;
    void setCheckedCount(quint32 count) override;
    void setItemsToCheckCount(quint32 count) override;
    void setLocationName(const QVariantMap& location) override;
    void setMainInfoName(const QString& text) override;
    void setIsSearching(bool searching) override { isSearching_.store(searching); }
    void stopAction() override;
    QObject* stopBtn() override { return stopButton_; }

    // The display step, run by the timer (public for tests).
    void updateProgressStatus();
    void showPanel();

    QObject* wObject() const { return wObject_; }
    bool isSearching() const { return isSearching_.load(); }
    bool panelAlreadyShown() const { return panelAlreadyShown_; }
    bool timerRunning() const { return pTimer_.isActive(); }
    double now() const { return now_; }
    QString locationName() const { return locationName_; }
    QString mainInfoName() const { return mainInfoName_; }
    // What the fields show.
    QString itemsToCheckText() const { return itemsToCheckText_; }
    QString checkedText() const { return checkedText_; }
    QString foundText() const { return foundText_; }
    QString elapsedText() const { return elapsedText_; }
    QString locationText() const { return locationText_; }
    QString locationIconPath() const { return locationIconPath_; }
    QString mainInfoText() const { return mainInfoText_; }
    // How many times a count field was changed since the search started.
    int countFieldUpdates() const { return countFieldUpdates_; }

    // The view that follows this sheet (set by the view).
    void setStopButton(QObject* button) { stopButton_ = button; }
    // Seconds since 1970 as the sheet reads them (tests replace the clock).
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

signals:
    void itemsToCheckChanged(const QString& text);
    void checkedChanged(const QString& text);
    void foundChanged(const QString& text);
    void elapsedChanged(const QString& text);
    void locationChanged(const QString& name, const QString& iconPath);
    void mainInfoChanged(const QString& text);
    // Show the sheet on the window; end it and close it.
    void showRequested(QObject* window);
    void endRequested();
    void animationChanged(bool running);

private:
    double currentTime() const;

    QPointer<QObject> wObject_;
    QPointer<QObject> stopButton_;
    std::atomic<bool> isSearching_{false};
    std::atomic<bool> wasStopped_{false};
    bool panelAlreadyShown_ = false;
    double now_ = 0;
    double startTime_ = 0;
    QTimer pTimer_;
    // Values last shown, and the latest handed in (under progressLock).
    quint32 foundCount_ = 0, checkedCount_ = 0, itemsToCheckCount_ = 0;
    quint32 foundCounts_ = 0, checkedCounts_ = 0, itemsToCheckCounts_ = 0;
    QString locationName_, mainInfoName_;
    QRecursiveMutex progressLock_;
    // The number formatter: the shared one (main thread only).
    std::function<double()> clock_;
    QString itemsToCheckText_, checkedText_, foundText_, elapsedText_, locationText_, locationIconPath_,
        mainInfoText_;
    int countFieldUpdates_ = 0;
};

} // namespace ferrow
