#pragma once
// The basic mode of a search window: ready-made jobs chosen with one click.
//
// Runs without a display: its views are ViewStates that the window's widgets
// follow; the widget library installs a view builder at start-up. The job
// chooser itself is QBZTBasicJobsView. Posts the local "showBasicPanelInfo"
// (object the search window, {"string": text}) and observes
// "appSupportChangedAvailability".
//
// Views (y downward, in the frame the search window gives):
//   mainBasicView       the whole frame
//   headerView          the strip with back/forward and the jump pop-up
//   basicScrollView     below it, down to the info line
//   mainJobsBasicView   the scroll view's document, holding the jobs view
//   infoView            the info line at the bottom
#include "foundation/ViewState.h"
#include "guided/QBZTBasicJobsView.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ferrow {

class QBZTBasicModeContrl : public QObject {
    Q_OBJECT
public:
    // Builds the basic mode in that frame for the search window controller
    // `delegate` (whose window object is `window`); null when it cannot be
    // built. The caller owns the answer.
    static QBZTBasicModeContrl* initWithDelegate(QObject* delegate, QObject* window, const QRect& frame);
    ~QBZTBasicModeContrl() override;

    // The basic-mode view.
    ViewState* mainBasicView() const { return mainBasicView_; }
    // A copy of the criteria of the chosen job (boxes merged, date macro
    // resolved); none when no job is chosen or its record cannot be read.
    std::optional<QVariantMap> basicModeChosenJobCriteria() const;
    // The chosen job's information text, as plain text.
    QString searchDescription() const;
    // Deselects every job and both boxes.
    void resetJobs();

    QObject* delegate() const { return delegate_; }
    QObject* window() const { return window_; }
    QBZTBasicJobsView* jobsBasicView() const { return jobsView_; }
    ViewState* headerView() const { return headerView_; }
    ViewState* basicScrollView() const { return basicScrollView_; }
    ViewState* mainJobsBasicView() const { return mainJobsBasicView_; }
    ViewState* infoView() const { return infoView_; }
    // Whether the application libraries are available, as last announced by
    // "appSupportChangedAvailability" {"isAvaialble"}.
    bool librariesAvailable() const { return librariesAvailable_; }
    // Where the scroll view should be scrolled to after set-up (its top-left).
    QPoint initialScrollPosition() const { return initialScroll_; }

    // Builds the basic-mode widget when there is a display.
    using ViewBuilder = std::function<void(QBZTBasicModeContrl* controller)>;
    static void setViewBuilder(ViewBuilder builder);

private:
    QBZTBasicModeContrl(QObject* delegate, QObject* window);
    void initializeViewWithRect(const QRect& frame);
    // Lays the views out over the main view's size: header and info line
    // across, the scroll view between, the jobs as wide as it.
    void layoutForSize(const QSize& size);

    QPointer<QObject> delegate_;
    QPointer<QObject> window_;
    ViewState* mainBasicView_ = nullptr;
    ViewState* headerView_ = nullptr;
    ViewState* basicScrollView_ = nullptr;
    ViewState* mainJobsBasicView_ = nullptr;
    ViewState* infoView_ = nullptr;
    QBZTBasicJobsView* jobsView_ = nullptr;
    QPoint initialScroll_;
    bool librariesAvailable_ = true;
};

} // namespace ferrow
