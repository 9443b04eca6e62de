#include "QBZTBasicModeContrl.h"

#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"

namespace ferrow {

namespace {
QBZTBasicModeContrl::ViewBuilder& viewBuilder()
{
    static QBZTBasicModeContrl::ViewBuilder builder;
    return builder;
}
} // namespace

QBZTBasicModeContrl* QBZTBasicModeContrl::initWithDelegate(QObject* delegate, QObject* window, const QRect& frame)
{
    auto* c = new QBZTBasicModeContrl(delegate, window, frame);
    if (viewBuilder())
        viewBuilder()(c);
    return c;
}

QBZTBasicModeContrl::QBZTBasicModeContrl(QObject* delegate, QObject* window, const QRect& frame)
    : delegate_(delegate), window_(window), mainBasicView_(new ViewState(this))
{
    mainBasicView_->setObjectName(QStringLiteral("mainBasicView"));
    mainBasicView_->setFrame(frame);
    NotificationCenter::local().addObserver(this, QStringLiteral("appSupportChangedAvailability"), ids::kApplication,
                                            [this](const Notification& n) {
                                                librariesAvailable_ =
                                                    n.userInfo.value(QStringLiteral("isAvaialble")).toBool();
                                            });
}

QBZTBasicModeContrl::~QBZTBasicModeContrl() = default;

std::optional<QVariantMap> QBZTBasicModeContrl::basicModeChosenJobCriteria() const
{
    return chosenJob_;
}

QString QBZTBasicModeContrl::searchDescription() const
{
    return chosenDescription_;
}

void QBZTBasicModeContrl::resetJobs()
{
    chosenJob_.reset();
    chosenDescription_.clear();
}

void QBZTBasicModeContrl::setViewBuilder(ViewBuilder builder)
{
    viewBuilder() = std::move(builder);
}

} // namespace ferrow
