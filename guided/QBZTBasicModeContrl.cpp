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
    // 3, 4. The jobs view in the scroll view's document, shown from its top.
    const int jobsHeight = kHomeHeight;
    mainJobsBasicView_->setFrame(QRect(0, 0, frame.width() - 2, jobsHeight));
    initialScroll_ = QPoint(0, 0);
    // 5. The jobs view keeps its home page height.
    jobsView_->setSuperview(mainJobsBasicView_);
    jobsView_->setOriginalHeight(jobsHeight);
    jobsView_->jobsView()->setFrame(QRect(0, 0, frame.width() - 2, jobsHeight));
    // 2. and the home page.
    layoutForSize(frame.size());
    // 6. The collections' views, hidden.
    jobsView_->addSubviews();
    // From now on the views follow the main view's size.
    connect(mainBasicView_, &ViewState::frameChanged, this, [this](const QRect& r) { layoutForSize(r.size()); });
}

void QBZTBasicModeContrl::layoutForSize(const QSize& size)
{
    using namespace basiclayout;
    const int w = size.width();
    const int h = size.height();
    // The header on top, the info line at the bottom, the scroll view between.
    headerView_->setFrame(QRect(0, 0, w, kHeaderHeight));
    infoView_->setFrame(QRect(0, h - kInfoHeight, w, kInfoHeight));
    basicScrollView_->setFrame(QRect(0, kHeaderHeight, w, h - kHeaderHeight - kInfoHeight));
    // The jobs as wide as the scroll view's document (two points of its edge
    // less).
    jobsView_->setWidth(w - 2);
    // The home page: the gray title over the tiles, centred; the tiles in
    // two columns, in one where two do not fit.
    // One point more than the tiles: a list view wraps a row that reaches its last pixel.
    const int columns = w - 2 - 2 * kHomeMargin >= kTileColumns * kTileWidth + 1 ? kTileColumns : 1;
    const int rows = (kTileCount + columns - 1) / columns;
    const int gridWidth = columns * kTileWidth + 1;
    const int x = std::max(kHomeMargin, (w - 2 - gridWidth) / 2);
    jobsView_->searchTypesTxt()->setFrame(QRect(x, kHomeMargin, gridWidth, kTitleHeight));
    jobsView_->jobsCollectionView()->setFrame(QRect(x, kHomeMargin + kTitleHeight + 4, gridWidth, rows * kTileHeight));
    const int homeHeight = kHomeHeight + (rows - 5) * kTileHeight;
    if (homeHeight != jobsView_->originalHeight()) {
        jobsView_->setOriginalHeight(homeHeight);
        if (!jobsView_->currView()) {
            mainJobsBasicView_->setFrameSize(QSize(w - 2, homeHeight));
            jobsView_->jobsView()->setFrameSize(QSize(w - 2, homeHeight));
        }
    }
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
