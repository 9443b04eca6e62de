#include "QBZTCriteriaSuperview.h"

#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <atomic>

namespace ferrow {

namespace {
std::atomic<bool> g_criteriaSetBeingApplied{false};
} // namespace

bool IsCriteriaSetBeingApplied() { return g_criteriaSetBeingApplied; }
void SetCriteriaSetBeingApplied(bool on) { g_criteriaSetBeingApplied = on; }

namespace {
QBZTCriteriaSuperview::ViewBuilder& viewBuilder()
{
    static QBZTCriteriaSuperview::ViewBuilder builder;
    return builder;
}
} // namespace

QBZTCriteriaSuperview::QBZTCriteriaSuperview(QObject* parent) : ViewState(parent) {}

QBZTCriteriaSuperview::~QBZTCriteriaSuperview() = default;

void QBZTCriteriaSuperview::setControlsValueFromCriteria(const QVariantMap& criteria)
{
    NotificationCenter::local().post(QStringLiteral("setControlsValueFromDictionary"), windowIdString(), criteria);
}

void QBZTCriteriaSuperview::updateCriteriaSummary()
{
    const QString id = windowIdString();
    NotificationCenter::distributed().post(QStringLiteral("startUpdateSummaryField"), id);
    NotificationCenter::distributed().post(QStringLiteral("createSummaryString"), id);
}

QVariantMap QBZTCriteriaSuperview::criteriaValue(QVariantMap* into, bool updateViews)
{
    return {};
}

QObject* QBZTCriteriaSuperview::window() const
{
    if (window_)
        return window_;
    return superview_ ? superview_->window() : nullptr;
}

void QBZTCriteriaSuperview::setWindow(QObject* window)
{
    window_ = window;
    emit windowChanged(window);
}

QString QBZTCriteriaSuperview::windowIdString() const
{
    QObject* w = window();
    return w ? ObjectRegistry::idString(w) : QString();
}

void QBZTCriteriaSuperview::addSubview(QBZTCriteriaSuperview* view)
{
    if (!view || view == this)
        return;
    if (view->superview_ && view->superview_ != this)
        view->superview_->subviews_.removeAll(view);
    view->superview_ = this;
    if (!subviews_.contains(view))
        subviews_.append(view);
    emit subviewAdded(view);
}

void QBZTCriteriaSuperview::setViewBuilder(ViewBuilder builder)
{
    viewBuilder() = std::move(builder);
}

void QBZTCriteriaSuperview::buildViewFor(QBZTCriteriaSuperview* pane)
{
    if (pane && viewBuilder())
        viewBuilder()(pane);
}

} // namespace ferrow
