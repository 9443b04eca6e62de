/*
 * Carries the search window's wizard calls over to a QBZTStrategyCntrl that the adapter owns. make
 * turns the window's identity string into its object and wraps a new controller around it;
 * controllerOf leads back from the interface to that controller. The history, criteria and current
 * step stay in the controller, and the adapter keeps no copy of them.
 */
#include "QBZTStrategyWizardAdapter.h"

#include "guided/QBZTStrategyCntrl.h"
#include "platform/ObjectRegistry.h"

namespace ferrow {

// Takes ownership of the controller, which must not be null: the forwarding methods use it without
// a test.
QBZTStrategyWizardAdapter::QBZTStrategyWizardAdapter(QBZTStrategyCntrl* controller) : controller_(controller) {}

// Defined here because the header only declares QBZTStrategyCntrl, and unique_ptr needs the
// complete type to delete it.
QBZTStrategyWizardAdapter::~QBZTStrategyWizardAdapter() = default;

std::unique_ptr<StrategyWizard> QBZTStrategyWizardAdapter::make(const QString& windowIdString, const QRect& frame,
                                                                const QVariantMap& emptyCriteria)
{
    // A null result makes the panel's strategyCntrl() give up, and its callers then beep.
    QObject* window = ObjectRegistry::find(windowIdString);
    if (!window)
        return nullptr;
    // The wizard posts with the window's identity: the one the host listens on.
    return std::make_unique<QBZTStrategyWizardAdapter>(QBZTStrategyCntrl::initWithFrame(frame, emptyCriteria, window));
}

QBZTStrategyCntrl* QBZTStrategyWizardAdapter::controllerOf(StrategyWizard* wizard)
{
    auto* adapter = dynamic_cast<QBZTStrategyWizardAdapter*>(wizard);
    return adapter ? adapter->controller() : nullptr;
}

void QBZTStrategyWizardAdapter::addLocationsController(QObject* list) { controller_->addLocationsController(list); }
void QBZTStrategyWizardAdapter::addView(int index, bool showFlag) { controller_->addView(index, showFlag); }
void QBZTStrategyWizardAdapter::continueStrategy() { controller_->continueStrategy(); }
QVariantMap QBZTStrategyWizardAdapter::currCriteria() const { return controller_->currCriteria(); }
QVariantMap QBZTStrategyWizardAdapter::endOptions() const { return controller_->endOptions(); }
bool QBZTStrategyWizardAdapter::hystoryIsEmpty() const { return controller_->hystoryIsEmpty(); }
bool QBZTStrategyWizardAdapter::isLocationView() const { return controller_->isLocationView(); }
bool QBZTStrategyWizardAdapter::isEndView() const { return controller_->isEndView(); }
void QBZTStrategyWizardAdapter::showNewPanel() { controller_->showNewPanel(); }
void QBZTStrategyWizardAdapter::showPanel(bool show) { controller_->showPanel(show); }

void QBZTStrategyWizardAdapter::setEmptyCriteria(const QVariantMap& basketCriteria)
{
    // The adapter returns itself from startBasketView(), so the window's own null test passes even
    // when the controller has no basket view. The criteria are then dropped here.
    if (QBZTSMStartBasket* start = controller_->startBasketView())
        start->setEmptyCriteria(basketCriteria);
}

ViewState* QBZTStrategyWizardAdapter::view() const { return controller_->view(); }
QVariantList QBZTStrategyWizardAdapter::viewHistory() const { return controller_->viewHistory(); }
void QBZTStrategyWizardAdapter::installSavedStrategy(const QVariantMap& record)
{
    controller_->installSavedStrategy(record);
}

void QBZTStrategyWizardAdapter::setSuperviews(ViewState* criteriaView, ViewState* criteriaSuperview)
{
    controller_->setSuperviews(criteriaView, criteriaSuperview);
}

} // namespace ferrow
