#pragma once
// What a search window asks of the strategy wizard it hosts. The wizard
// builds, step by step, a search and the smart-basket criteria that pick the
// wanted items of its result; the window shows it in place of the criteria
// panes, drives its navigation strip and starts the strategy's search.
//
// The wizard posts three local notifications, object the window's bus
// identity:
//   "saveStrategy"                 its last step's save button (no user info);
//   "updateContinueBtn"            {"enable": bool}: a step's choice became
//                                  usable or unusable;
//   "strategyVisibilityTerminated" its hide animation has ended.
//
// The application installs a factory that makes the real wizard; without one
// a window has no wizard and asking for it beeps.
#include <QObject>
#include <QRect>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ferrow {

class ViewState;

class StrategyWizard {
public:
    virtual ~StrategyWizard() = default;

    // The locations list of the window (a QBZTScanListCntrl), handed to the
    // steps from the basket part on.
    virtual void addLocationsController(QObject* locationsList) = 0;
    // showFlag true: records the current step's values, appends {"view":
    // index, "criteria": the current step's criteria applied to a copy of
    // the previous ones} to the history and shows that step. false: drops
    // the last history entry and shows the one before (index ignored).
    virtual void addView(int index, bool showFlag) = 0;
    // Moves to the step the current step chose; nothing on a negative choice.
    virtual void continueStrategy() = 0;
    // The "criteria" of the last history entry (search criteria plus
    // "basketCriteria").
    virtual QVariantMap currCriteria() const = 0;
    // {"install": bool, "name": the strategy's name} from the last step.
    virtual QVariantMap endOptions() const = 0;
    // Fewer than two history entries.
    virtual bool hystoryIsEmpty() const = 0;
    virtual bool isLocationView() const = 0;
    virtual bool isEndView() const = 0;
    // Restarts the history at step 0 and shows the wizard.
    virtual void showNewPanel() = 0;
    // Shows or hides the wizard (animated; hiding ends with
    // "strategyVisibilityTerminated").
    virtual void showPanel(bool show) = 0;
    // The step that starts the smart-basket part: it keeps a copy of the
    // empty smart-basket criteria as its starting point.
    class BasketStart {
    public:
        virtual ~BasketStart() = default;
        virtual void setEmptyCriteria(const QVariantMap& basketCriteria) = 0;
    };
    virtual BasketStart* startBasketView() = 0;
    // The wizard's main view (the step container); its view() is the widget
    // when there is a display.
    virtual ViewState* view() const = 0;
    // The history: {"view", "criteria", "values"} entries, oldest first
    // ("values" only on entries the user continued from).
    virtual QVariantList viewHistory() const = 0;
    // Replays a saved strategy record {"viewHistory", "Description Data"}.
    virtual void installSavedStrategy(const QVariantMap& record) = 0;
    // The window's criteria view (the wizard lies over it) and the view
    // around it: the wizard makes the criteria view as tall as its step
    // needs, or as tall as the view around it. A wizard that never resizes
    // anything ignores them.
    virtual void setSuperviews(ViewState* criteriaView, ViewState* criteriaSuperview) {}
};

// Makes the wizard of one search window: the window's bus identity (the
// object of the wizard's notifications), the bounds of the criteria view
// and the window's empty search criteria. Null: no wizard.
using StrategyWizardFactory = std::function<std::unique_ptr<StrategyWizard>(
    const QString& windowIdString, const QRect& frame, const QVariantMap& emptyCriteria)>;

void SetStrategyWizardFactory(StrategyWizardFactory factory);
const StrategyWizardFactory& GetStrategyWizardFactory();

} // namespace ferrow
