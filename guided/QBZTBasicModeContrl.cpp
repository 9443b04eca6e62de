#include "QBZTBasicModeContrl.h"

#include "guided/BasicModeLayout.h"
#include "guided/QBZTBasicLocationsList.h"
#include "platform/NotificationCenter.h"

#include <QMetaObject>

namespace ferrow {

namespace {
QBZTBasicModeContrl::ViewBuilder& viewBuilder()
{
    static QBZTBasicModeContrl::ViewBuilder builder;
    return builder;
}
} // namespace

QBZTBasicLocationsList* BasicLocationsListOf(QObject* controller)
{
    if (!controller)
        return nullptr;
    const QMetaObject* meta = controller->metaObject();
    if (meta->indexOfMethod("scanListCntrl()") < 0)
        return nullptr;
    QObject* list = nullptr;
    if (!QMetaObject::invokeMethod(controller, "scanListCntrl", Qt::DirectConnection, Q_RETURN_ARG(QObject*, list)))
        return nullptr;
    return list ? qobject_cast<QBZTBasicLocationsList*>(list) : nullptr;
}

QBZTBasicModeContrl* QBZTBasicModeContrl::initWithDelegate(QObject* delegate, QObject* window, const QRect& frame)
{
    auto* c = new QBZTBasicModeContrl(delegate, window);
    c->initializeViewWithRect(frame);
    if (viewBuilder())
        viewBuilder()(c);
    return c;
}

QBZTBasicModeContrl::QBZTBasicModeContrl(QObject* delegate, QObject* window)
    : delegate_(delegate), window_(window)
{
    auto makeView = [this](const char* name) {
        auto* v = new ViewState(this);
        v->setObjectName(QString::fromLatin1(name));
        return v;
    };
    mainBasicView_ = makeView("mainBasicView");
    headerView_ = makeView("headerView");
    basicScrollView_ = makeView("basicScrollView");
    mainJobsBasicView_ = makeView("mainJobsBasicView");
    infoView_ = makeView("infoView");
    jobsView_ = new QBZTBasicJobsView(window, this);
    QPointer<QObject> d(delegate);
    jobsView_->setLocationsListProvider([d]() { return BasicLocationsListOf(d); });
    NotificationCenter::local().addObserver(this, QStringLiteral("appSupportChangedAvailability"), QString(),
                                            [this](const Notification& n) {
                                                librariesAvailable_ =
                                                    n.userInfo.value(QStringLiteral("isAvaialble"), true).toBool();
                                            });
}

QBZTBasicModeContrl::~QBZTBasicModeContrl()
{
    NotificationCenter::local().removeObservers(this);
}

void QBZTBasicModeContrl::initializeViewWithRect(const QRect& frame)
{
    using namespace basiclayout;
    // 1. The main view takes the frame.
    mainBasicView_->setFrame(frame);
    const int w = frame.width();
    const int h = frame.height();
    // 2. The header on top, the info line at the bottom, the scroll view between.
    headerView_->setFrame(QRect(0, 0, w, kHeaderHeight));
    infoView_->setFrame(QRect(0, h - kInfoHeight, w, kInfoHeight));
    basicScrollView_->setFrame(QRect(0, kHeaderHeight, w, h - kHeaderHeight - kInfoHeight));
    // 3, 4. The jobs view in the scroll view's document, shown from its top.
    const int jobsHeight = kHomeHeight;
    mainJobsBasicView_->setFrame(QRect(0, 0, w - 2, jobsHeight));
    initialScroll_ = QPoint(0, 0);
    // 5. The jobs view keeps its home page height.
    jobsView_->setSuperview(mainJobsBasicView_);
    jobsView_->setOriginalHeight(jobsHeight);
    jobsView_->jobsView()->setFrame(QRect(0, 0, w - 2, jobsHeight));
    // The home page: the gray title over the tiles, centred.
    // One point more than the tiles: a list view wraps a row that reaches its last pixel.
    const int gridWidth = kTileColumns * kTileWidth + 1;
    const int x = std::max(kHomeMargin, (w - 2 - gridWidth) / 2);
    jobsView_->searchTypesTxt()->setFrame(QRect(x, kHomeMargin, gridWidth, kTitleHeight));
    jobsView_->jobsCollectionView()->setFrame(
        QRect(x, kHomeMargin + kTitleHeight + 4, gridWidth, 5 * kTileHeight));
    // 6. The collections' views, hidden.
    jobsView_->addSubviews();
}

std::optional<QVariantMap> QBZTBasicModeContrl::basicModeChosenJobCriteria() const
{
    return jobsView_->criteriaWithTag(jobsView_->selectedJobTag());
}

QString QBZTBasicModeContrl::searchDescription() const
{
    return jobsView_->infoField();
}

void QBZTBasicModeContrl::resetJobs()
{
    jobsView_->deselectAllMatrixes();
}

void QBZTBasicModeContrl::setViewBuilder(ViewBuilder builder)
{
    viewBuilder() = std::move(builder);
}

} // namespace ferrow
