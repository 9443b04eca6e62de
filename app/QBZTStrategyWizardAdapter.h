#pragma once
// The guided strategy wizard behind the search window's wizard interface:
// each operation the window asks for goes to the wizard's controller, and
// the window's criteria view and its scroll view become the views whose
// heights the wizard adjusts.
#include "StrategyWizardHost.h"

#include <memory>

namespace ferrow {

class QBZTStrategyCntrl;

class QBZTStrategyWizardAdapter : public StrategyWizard, public StrategyWizard::BasketStart {
public:
    explicit QBZTStrategyWizardAdapter(QBZTStrategyCntrl* controller);
    ~QBZTStrategyWizardAdapter() override;

    // The factory the application installs: the wizard of the window whose
    // bus identity is given (null when that window is gone).
    static std::unique_ptr<StrategyWizard> make(const QString& windowIdString, const QRect& frame,
                                                const QVariantMap& emptyCriteria);
    // The controller behind a window's wizard, or null when the wizard is
    // not this one.
    static QBZTStrategyCntrl* controllerOf(StrategyWizard* wizard);

    QBZTStrategyCntrl* controller() const { return controller_.get(); }

    void addLocationsController(QObject* locationsList) override;
    void addView(int index, bool showFlag) override;
    void continueStrategy() override;
    QVariantMap currCriteria() const override;
    QVariantMap endOptions() const override;
    bool hystoryIsEmpty() const override;
    bool isLocationView() const override;
    bool isEndView() const override;
    void showNewPanel() override;
    void showPanel(bool show) override;
    StrategyWizard::BasketStart* startBasketView() override { return this; }
    void setEmptyCriteria(const QVariantMap& basketCriteria) override;
    ViewState* view() const override;
    QVariantList viewHistory() const override;
    void installSavedStrategy(const QVariantMap& record) override;
    void setSuperviews(ViewState* criteriaView, ViewState* criteriaSuperview) override;

private:
    std::unique_ptr<QBZTStrategyCntrl> controller_;
};

} // namespace ferrow
