/*
 * Runs the strategy wizard: it creates the steps, shows one at a time in a sliding container and
 * records the way through them in viewHistory_. Each entry it adds names a step and holds the
 * criteria gathered before that step was entered; the step's own keys are added when it is left,
 * so going back and choosing again does not pile up old choices. Moving forward appends an entry,
 * going back removes the last, and a saved strategy replaces the whole list. removeCurrentStep()
 * has to run before another step is shown, since it drops the frame observer and hides the old
 * step.
 */
#include "guided/QBZTStrategyCntrl.h"

#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

namespace ferrow {

namespace {
inline QString S(const char* s) { return QString::fromLatin1(s); }

QBZTStrategyCntrl::ViewBuilder& viewBuilder()
{
    static QBZTStrategyCntrl::ViewBuilder builder;
    return builder;
}
} // namespace

void QBZTStrategyCntrl::setViewBuilder(ViewBuilder builder) { viewBuilder() = std::move(builder); }

QBZTStrategyCntrl* QBZTStrategyCntrl::initWithFrame(const QRect& frame, const QVariantMap& criteria, QObject* window)
{
    // No parent is passed, so the caller has to delete the object. The builder, if one is set,
    // runs last and meets a controller with its steps in place.
    auto* c = new QBZTStrategyCntrl(frame, window);
    c->startView_->setEmptyCriteria(criteria);
    if (viewBuilder())
        viewBuilder()(c);
    return c;
}

QBZTStrategyCntrl::QBZTStrategyCntrl(const QRect& frame, QObject* window) : window_(window), wRect_(frame)
{
    viewHistory_.reserve(1);
    initilizeViewArray();
    mainView_ = new QBZTSMSuperview(-1, frame, this);
    mainView_->setWindow(window);
    mainView_->view()->setHidden(true);
}

QBZTStrategyCntrl::~QBZTStrategyCntrl()
{
    // The observers' lambdas capture this, so they must not outlive it. stopAnimation() then drops
    // a running slide without the notification that marks the end of a hide.
    NotificationCenter::local().removeObservers(this);
    mainView_->stopAnimation();
}

void QBZTStrategyCntrl::initilizeViewArray()
{
    startView_ = new QBZTSMStart(this);
    startBasketView_ = new QBZTSMStartBasket(this);
    // The position in this list is the step number. The history, saved strategies, the switch in
    // goForward() and its static_casts depend on it, for instance 7 for QBZTSMVisibility and 12
    // for QBZTSMKeep, so inserting or moving a step breaks them.
    viewsArray_ = {startView_,
                   new QBZTSMImage(this),
                   new QBZTSMMusic(this),
                   new QBZTSMMovie(this),
                   new QBZTSMText(this),
                   new QBZTSMDocument(this),
                   new QBZTSMMusicInfo(this),
                   new QBZTSMVisibility(this),
                   new QBZTSMMatchKind(this),
                   new QBZTSMLocation(this),
                   startBasketView_,
                   new QBZTSMLabel(this),
                   new QBZTSMKeep(this),
                   new QBZTSMDuplicateIn(this),
                   new QBZTSMGroups(this),
                   new QBZTSMMarkCopy(this),
                   new QBZTSMEnd(this)};
    for (QBZTSMSuperview* s : std::as_const(viewsArray_)) {
        s->setWindow(window_);
        s->view()->setHidden(true);
    }
}

// ---- Showing ----

void QBZTStrategyCntrl::showNewPanel()
{
    // With the history empty, the move to step 0 finds no previous entry and takes its first
    // criteria from startView_.
    initializeStrategy();
    addView(0, true);
    showPanel(true);
}

void QBZTStrategyCntrl::showPanel(bool show)
{
    shown_ = show;
    if (show) {
        // Sized before the slide, because adjustViewSize() leaves the container alone while it is
        // animating and the slide takes its distance from the height.
        adjustViewSize();
        if (criteriaSuperview_)
            connect(criteriaSuperview_, &ViewState::frameChanged, this, &QBZTStrategyCntrl::adjustViewSize,
                    Qt::UniqueConnection);
    } else if (criteriaSuperview_) {
        disconnect(criteriaSuperview_, &ViewState::frameChanged, this, &QBZTStrategyCntrl::adjustViewSize);
    }
    mainView_->showWithAnimation(show);
}

void QBZTStrategyCntrl::setSuperviews(ViewState* criteriaView, ViewState* criteriaSuperview)
{
    criteriaView_ = criteriaView;
    criteriaSuperview_ = criteriaSuperview;
}

void QBZTStrategyCntrl::adjustViewSize()
{
    if (!criteriaView_ || !current_)
        return;
    // Of the 90 points of margin, 60 lie above the step, where addView() places it, and 30 remain
    // below. A step 300 high makes a criteria view of 350 grow to 390; a superview of 500 then
    // makes it 498.
    const int h = current_->view()->frame().height();
    QRect a = criteriaView_->frame();
    // 1. The criteria view is at least as tall as the step and its margins.
    if (h + 90 > a.height()) {
        a.setHeight(h + 90);
        criteriaView_->setFrame(a);
    }
    // 2. It fills its superview when that is taller.
    if (criteriaSuperview_) {
        const int bh = criteriaSuperview_->frame().height();
        // The second half lets an oversized view follow a shrinking superview: with 390 needed, a
        // view of 498 becomes 448 when the superview drops to 450.
        if (bh > a.height() || (bh > h + 90 && a.height() > h + 90)) {
            a.setHeight(bh - 2);
            criteriaView_->setFrame(a);
        }
    }
    // The container covers the criteria view.
    QRect m = mainView_->view()->frame();
    // During a slide the animation keeps setting the whole frame, so a size set here would be
    // lost.
    if (m.size() != a.size() && !mainView_->isAnimating())
        mainView_->view()->setFrame(QRect(m.topLeft(), a.size()));
}

// ---- History ----

void QBZTStrategyCntrl::removeCurrentStep()
{
    if (!current_)
        return;
    NotificationCenter::local().removeObservers(this, S("subviewChangedFrame"));
    current_->view()->setHidden(true);
    current_ = nullptr;
}

void QBZTStrategyCntrl::initializeStrategy()
{
    removeCurrentStep();
    viewHistory_.clear();
}

void QBZTStrategyCntrl::addView(QBZTSMSuperview* step)
{
    if (current_ != step) {
        current_ = step;
        step->view()->setHidden(false);
    }
    // The container is sized first, since the centring below uses its width: 600 puts a step of
    // 520 at x 40.
    adjustViewSize();
    const QRect container = mainView_->view()->frame();
    const QRect f = step->view()->frame();
    // Centred, 60 points below the container's top edge.
    step->view()->setFrameOrigin(QPoint((container.width() - f.width()) / 2, 60));
}

void QBZTStrategyCntrl::sizeChanged() { adjustViewSize(); }

void QBZTStrategyCntrl::addView(int stepIndex, bool showFlag)
{
    if (showFlag)
        goForward(stepIndex);
    else
        goBack();
    emit currentStepChanged(current_);
}

void QBZTStrategyCntrl::goForward(int n)
{
    QBZTSMSuperview* next = viewsArray_.value(n);
    if (!next)
        return;
    // 1.
    const bool hasPrevious = !viewHistory_.isEmpty();
    QVariantMap previous = hasPrevious ? viewHistory_.last().toMap() : QVariantMap();
    QBZTSMSuperview* left = hasPrevious ? viewsArray_.value(previous.value(S("view")).toInt()) : startView_;
    removeCurrentStep();
    // 2.
    if (n == kGroupsStep)
        static_cast<QBZTSMGroups*>(next)->setMP3IsChosen(previous.value(S("criteria")).toMap());
    // 3.
    addView(next);
    // 4.
    if (hasPrevious && left) {
        previous.insert(S("values"), left->values());
        viewHistory_.last() = previous;
    }
    // 5. The step left adds its keys now.
    const QVariantMap criteria = left ? left->currChosenCriteria(previous.value(S("criteria")).toMap()) : QVariantMap();
    // With step 0 left for step 1, the new entry holds entry 0's criteria plus the keys of the
    // start step. It has no values yet; they are written when step 1 is left in turn.
    viewHistory_.append(QVariantMap{{S("view"), n}, {S("criteria"), criteria}});
    // 6.
    NotificationCenter::local().addObserver(this, S("subviewChangedFrame"), ObjectRegistry::idString(next),
                                            [this](const Notification&) { sizeChanged(); });
    // 7.
    switch (n) {
    case 7:
        static_cast<QBZTSMVisibility*>(next)->setIsFolders(criteria);
        break;
    case 12:
        static_cast<QBZTSMKeep*>(next)->setChosenLabel(criteria);
        break;
    case 13:
        static_cast<QBZTSMDuplicateIn*>(next)->setChosenLabel(criteria);
        break;
    case kGroupsStep:
        static_cast<QBZTSMGroups*>(next)->isOnlyEachGroup(criteria);
        break;
    default:
        break;
    }
    next->viewDidMoveToWindow();
}

void QBZTStrategyCntrl::goBack()
{
    removeCurrentStep();
    // From a history of 0, 1, 7 this returns to 1. The criteria go with the removed entry, but the
    // step object lives on.
    if (!viewHistory_.isEmpty())
        viewHistory_.removeLast();
    // Back from the first entry: step 0 again, with an empty history.
    const int index = viewHistory_.isEmpty() ? 0 : viewHistory_.last().toMap().value(S("view")).toInt();
    QBZTSMSuperview* step = viewsArray_.value(index);
    if (!step)
        return;
    addView(step);
    NotificationCenter::local().addObserver(this, S("subviewChangedFrame"), ObjectRegistry::idString(step),
                                            [this](const Notification&) { sizeChanged(); });
    step->viewDidMoveToWindow();
}

void QBZTStrategyCntrl::continueStrategy()
{
    if (!current_)
        return;
    const int next = current_->currChosenValue();
    if (next >= 0)
        addView(next, true);
}

QVariantMap QBZTStrategyCntrl::currCriteria() const
{
    return viewHistory_.isEmpty() ? QVariantMap() : viewHistory_.last().toMap().value(S("criteria")).toMap();
}

QVariantMap QBZTStrategyCntrl::endOptions() const
{
    return static_cast<QBZTSMEnd*>(viewsArray_.at(kEndStep))->endOptions();
}

// The entry of the first step alone leaves nothing to go back to, so it counts as empty.
bool QBZTStrategyCntrl::hystoryIsEmpty() const { return viewHistory_.size() < 2; }

bool QBZTStrategyCntrl::isLocationView() const { return currentStepIndex() == kLocationStep; }

bool QBZTStrategyCntrl::isEndView() const { return currentStepIndex() == kEndStep; }

void QBZTStrategyCntrl::addLocationsController(QObject* scanListCntrl)
{
    // Steps below 10 get no list here; without one, checkForLocations() gives -1.
    for (int i = 10; i < kStepCount; ++i)
        viewsArray_.at(i)->setScanListCntrl(scanListCntrl);
}

// ---- Saved strategies ----

bool QBZTStrategyCntrl::isStrategyRecord(const QVariantMap& record, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QVariant history = record.value(S("viewHistory"));
    // The type is tested before toList(), which would turn a foreign value into an empty or
    // converted list without complaint.
    if (history.typeId() != QMetaType::QVariantList || history.toList().isEmpty())
        return fail(S("no history of steps"));
    for (const QVariant& v : history.toList()) {
        if (v.typeId() != QMetaType::QVariantMap)
            return fail(S("a history entry is not a dictionary"));
        const QVariantMap e = v.toMap();
        bool ok = false;
        const int view = e.value(S("view")).toInt(&ok);
        if (!ok || view < 0 || view >= kStepCount)
            return fail(S("a history entry names no step"));
        if (e.value(S("criteria")).typeId() != QMetaType::QVariantMap)
            return fail(S("a history entry has no criteria"));
        // Values may be missing, because an entry gets them only when its step is left.
        if (e.contains(S("values")) && e.value(S("values")).typeId() != QMetaType::QVariantMap)
            return fail(S("a history entry's values are not a dictionary"));
    }
    return true;
}

QVariantMap QBZTStrategyCntrl::strategyRecord(const QVariantList& history, const QByteArray& descriptionData)
{
    return {{S("viewHistory"), history}, {S("Description Data"), descriptionData}};
}

bool QBZTStrategyCntrl::installSavedStrategy(const QVariantMap& record)
{
    // Checked before anything changes, so a refused record leaves the running strategy as it is.
    // The checks also allow last() and at() below without tests of their own.
    if (!isStrategyRecord(record))
        return false;
    // 1.
    initializeStrategy();
    // 2. The End step is shown; its entry is replaced next.
    addView(kEndStep, true);
    // 3.
    const QVariantList saved = record.value(S("viewHistory")).toList();
    viewHistory_ = saved;
    // 4. Every step the strategy visited gets its controls back.
    for (int i = 0; i < saved.size(); ++i)
        if (QBZTSMSuperview* s = viewsArray_.value(saved.at(i).toMap().value(S("view")).toInt()))
            s->setSavedCriteria(saved, i);
    // The step shown is the last saved one.
    const int last = saved.last().toMap().value(S("view")).toInt();
    if (last != kEndStep) {
        removeCurrentStep();
        // Shown directly and not through goForward(), which would append an entry to the history
        // just restored. The observer is therefore added by hand.
        addView(viewsArray_.at(last));
        NotificationCenter::local().addObserver(this, S("subviewChangedFrame"),
                                                ObjectRegistry::idString(viewsArray_.at(last)),
                                                [this](const Notification&) { sizeChanged(); });
    }
    emit currentStepChanged(current_);
    return true;
}

} // namespace ferrow
