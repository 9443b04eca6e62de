#pragma once
// The strategy wizard: seventeen steps that build, answer by answer, the
// criteria of a search together with the criteria of the smart basket that
// will hold its result. It lies over the search window's criteria area and is
// driven by the window's Continue and Back buttons.
//
// History entries {"view": step, "criteria": the strategy so far, "values":
// the step's controls when the user left it}. A saved strategy record is
// {"viewHistory": the history, "Description Data": the summary text}.
//
// Runs without a display: the container and the steps are ViewStates that
// the widgets of guided/ui/QBZTStrategyView.h follow. Posts, with the search
// window as object, "updateContinueBtn" {"enable"}, "saveStrategy" and
// "strategyVisibilityTerminated".
#include "guided/QBZTSMBasketSteps.h"
#include "guided/QBZTSMKindSteps.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace ferrow {

class QBZTStrategyCntrl : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepCount = 17;
    static constexpr int kLocationStep = 9;
    static constexpr int kGroupsStep = 14;
    static constexpr int kEndStep = 16;

    // The wizard over a criteria area of that frame; criteria: the search
    // window's empty criteria; window: the object of the notifications.
    // The caller owns the answer.
    static QBZTStrategyCntrl* initWithFrame(const QRect& frame, const QVariantMap& criteria, QObject* window);
    ~QBZTStrategyCntrl() override;

    // The container of the steps.
    ViewState* view() const { return mainView_->view(); }
    QBZTSMSuperview* mainView() const { return mainView_; }
    QBZTSMStartBasket* startBasketView() const { return startBasketView_; }
    QBZTSMSuperview* step(int index) const { return viewsArray_.value(index); }
    const QList<QBZTSMSuperview*>& viewsArray() const { return viewsArray_; }
    QObject* window() const { return window_; }

    void showNewPanel();
    void showPanel(bool show);
    bool isShown() const { return shown_; }
    // Forward (showFlag true) to the step; back (the step is ignored).
    void addView(int step, bool showFlag);
    void continueStrategy();
    QVariantMap currCriteria() const;
    QVariantMap endOptions() const;
    bool hystoryIsEmpty() const;
    bool isLocationView() const;
    bool isEndView() const;
    const QVariantList& viewHistory() const { return viewHistory_; }
    // The search window's locations list (implementing
    // QBZTStrategyLocationsList), for steps 10 to 16.
    void addLocationsController(QObject* scanListCntrl);
    // Replays a saved strategy record; false (and nothing changed) when the
    // record is not one.
    bool installSavedStrategy(const QVariantMap& record);

    // The step now shown, or null.
    QBZTSMSuperview* currentStep() const { return current_; }
    int currentStepIndex() const { return current_ ? current_->stepIndex() : -1; }

    // The criteria view the container lies in, and its superview, whose
    // heights the wizard adjusts (none: nothing is adjusted).
    void setSuperviews(ViewState* criteriaView, ViewState* criteriaSuperview);
    void adjustViewSize();

    // Whether a saved strategy record has the form the wizard replays.
    static bool isStrategyRecord(const QVariantMap& record, QString* error = nullptr);
    // The record of a history and the summary text (HTML).
    static QVariantMap strategyRecord(const QVariantList& history, const QByteArray& descriptionData);

    // Builds the wizard's widgets when there is a display.
    using ViewBuilder = std::function<void(QBZTStrategyCntrl*)>;
    static void setViewBuilder(ViewBuilder builder);

signals:
    // The step shown changed.
    void currentStepChanged(ferrow::QBZTSMSuperview* step);

private:
    QBZTStrategyCntrl(const QRect& frame, QObject* window);
    void initilizeViewArray();
    // Puts one step into the container.
    void addView(QBZTSMSuperview* step);
    void removeCurrentStep();
    void initializeStrategy();
    void sizeChanged();
    void goForward(int step);
    void goBack();

    QPointer<QObject> window_;
    QRect wRect_;
    QBZTSMSuperview* mainView_ = nullptr;
    QList<QBZTSMSuperview*> viewsArray_;
    QVariantList viewHistory_;
    QBZTSMSuperview* current_ = nullptr;
    QBZTSMStart* startView_ = nullptr;
    QBZTSMStartBasket* startBasketView_ = nullptr;
    QPointer<ViewState> criteriaView_;
    QPointer<ViewState> criteriaSuperview_;
    bool shown_ = false;
};

} // namespace ferrow
