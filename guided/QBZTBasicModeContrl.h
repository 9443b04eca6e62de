#pragma once
// The basic mode of a search window: ready-made jobs chosen with one click.
//
// Runs without a display: its main view is a ViewState that the window's
// widgets follow; the widget library installs a view builder at start-up.
// Posts the local "showBasicPanelInfo" (object the search window,
// {"string": text}) and observes "appSupportChangedAvailability".
#include "foundation/ViewState.h"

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
    // Builds the basic-mode view in that frame for the search window
    // controller `delegate` (whose window object is `window`); null when it
    // cannot be built. The caller owns the answer.
    static QBZTBasicModeContrl* initWithDelegate(QObject* delegate, QObject* window, const QRect& frame);
    ~QBZTBasicModeContrl() override;

    // The basic-mode view.
    ViewState* mainBasicView() const { return mainBasicView_; }
    // A copy of the criteria of the chosen job; none when no job is chosen.
    std::optional<QVariantMap> basicModeChosenJobCriteria() const;
    // The chosen job's information text (rich text, HTML).
    QString searchDescription() const;
    // Deselects every job.
    void resetJobs();

    QObject* delegate() const { return delegate_; }
    QObject* window() const { return window_; }
    // Whether the application libraries are available, as last announced by
    // "appSupportChangedAvailability" {"isAvaialble"}.
    bool librariesAvailable() const { return librariesAvailable_; }

    // Builds the basic-mode widget when there is a display.
    using ViewBuilder = std::function<void(QBZTBasicModeContrl* controller)>;
    static void setViewBuilder(ViewBuilder builder);

private:
    QBZTBasicModeContrl(QObject* delegate, QObject* window, const QRect& frame);

    QPointer<QObject> delegate_;
    QPointer<QObject> window_;
    ViewState* mainBasicView_ = nullptr;
    std::optional<QVariantMap> chosenJob_;
    QString chosenDescription_;
    bool librariesAvailable_ = true;
};

} // namespace ferrow
