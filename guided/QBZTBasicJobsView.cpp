/*
 * Holds the state behind the basic mode's jobs view: the page shown with its back and forward
 * histories, the one job selected over the matrices, the two dead-record boxes and the info line.
 * The visible collections come from the preferences, the job records from a property list read at
 * each lookup. A click on a cell selects the job, writes the info line and passes the job's
 * locations and exclusions to the locations list. criteriaWithTag() later joins the job's record
 * with a checked box and performs the date macros. Changes are announced with stateChanged.
 */
#include "guided/QBZTBasicJobsView.h"

#include "foundation/DateMacro.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "guided/BasicModeLayout.h"
#include "guided/QBZTBasicLocationsList.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <QDebug>
#include <QFileInfo>

namespace ferrow {

namespace {

const QString kJobNames = QStringLiteral("JobNames");
const QString kDefaultResource = QStringLiteral(":/BasicJobs.criteria");

QString& resourcePathOverride()
{
    static QString path;
    return path;
}

// The job tags of the boxes of collections 1 to 9: {duplicate first, last,
// similar first, last}.
struct CollectionJobs {
    int dupFirst, dupLast, simFirst, simLast;
};
// The ranges run on from 1 to 82 without gap or overlap, and collectionOfJob() and
// isDuplicateJob() rely on it. Collection 2, for example, has duplicate jobs 11 to 14 and similar
// jobs 15 to 18. Collection 10 is not here: it has the Misc jobs alone.
constexpr CollectionJobs kCollectionJobs[9] = {
    {1, 5, 6, 10},   {11, 14, 15, 18}, {19, 23, 24, 28}, {29, 33, 34, 38}, {39, 43, 44, 48},
    {49, 52, 53, 56}, {57, 61, 62, 66}, {67, 69, 70, 72}, {73, 77, 78, 82},
};
// The Misc jobs.
constexpr int kMiscFirst = 100;
constexpr int kMiscLast = 108;
constexpr int kCollectionCount = 10;

QString jobName(const QString& key)
{
    return StringTable::localized(key, kJobNames);
}

bool isTagIn(int tag, int first, int last) { return tag >= first && tag <= last; }

// The image of a resource name; a ".tif" name is also looked for as ".png".
QImage collectionImage(const QString& name)
{
    if (name.isEmpty())
        return {};
    QImage image = createCGImageWithName(name);
    if (image.isNull() && name.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive))
        image = createCGImageWithName(name.left(name.size() - 4) + QStringLiteral(".png"));
    return image;
}

// "Image.tif" gives "Image_16.tif".
QString smallImageName(const QString& name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // QFileInfo's suffix is what follows the last dot, so "a.b.tif" gives "a.b_16.tif"; a name
    // without a suffix just gets "_16" at its end.
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    return suffix.isEmpty() ? base + QStringLiteral("_16") : QStringLiteral("%1_16.%2").arg(base, suffix);
}

// A record whose parts have the wrong shape counts as missing.
bool isWellFormedJob(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap job = value.toMap();
    // Criteria must be there, but the two lists may be absent: value() then gives their readers an
    // empty list. Present with another type, either of them rules out the whole record.
    if (job.value(QStringLiteral("Criteria")).typeId() != QMetaType::QVariantMap)
        return false;
    for (const char* key : {"Locations", "Excluded Apps"}) {
        const QString k = QString::fromLatin1(key);
        if (job.contains(k) && job.value(k).typeId() != QMetaType::QVariantList)
            return false;
    }
    return true;
}

} // namespace

// --- Matrices -------------------------------------------------------------------

bool QBZTBasicJobMatrix::hasCell(int cellTag) const
{
    return cellWithTag(cellTag) != nullptr;
}

const BasicJobCell* QBZTBasicJobMatrix::cellWithTag(int cellTag) const
{
    for (const BasicJobCell& c : cells)
        if (c.tag == cellTag)
            return &c;
    return nullptr;
}

void QBZTBasicJobMatrix::deselectAllRadioButOneWithTag(int cellTag)
{
    // A matrix that lacks the cell ends with no selection, so calling this on each matrix with one
    // tag leaves a single job selected over them all.
    selectedTag = hasCell(cellTag) ? cellTag : 0;
}

// --- Collections model ---------------------------------------------------------------

void QBZTBasicCollectionsModel::setContent(const QList<BasicCollectionRecord>& records)
{
    beginResetModel();
    records_ = records;
    endResetModel();
}

int QBZTBasicCollectionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(records_.size());
}

QVariant QBZTBasicCollectionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= records_.size())
        return {};
    const BasicCollectionRecord& r = records_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return r.name;
    case Qt::DecorationRole: return r.icon;
    case Qt::ToolTipRole:
    case PlainNameRole: return r.plainName;
    case TagRole: return r.tag.toInt();
    case Icon16Role: return r.icon16;
    default: return {};
    }
}

// --- Set-up ----------------------------------------------------------------------------

QBZTBasicJobsView::QBZTBasicJobsView(QObject* window, QObject* parent)
    : QObject(parent), window_(window)
{
    jobsView_ = new ViewState(this);
    jobsView_->setObjectName(QStringLiteral("jobsBasicView"));
    jobsCollectionView_ = new ViewState(this);
    jobsCollectionView_->setObjectName(QStringLiteral("jobsCollectionView"));
    searchTypesTxt_ = new ViewState(this);
    searchTypesTxt_->setObjectName(QStringLiteral("searchTypesTxt"));
    collectionsModel_ = new QBZTBasicCollectionsModel(this);
    // The views and the matrices come before wake(): makeJobsArray() looks a view up by position,
    // tag 1 at index 0, and would read past the end of a shorter list. They start hidden with
    // width 0 and get their width later, from setWidth(), addSubviews() or showView().
    for (int tag = 1; tag <= kCollectionCount; ++tag) {
        auto* v = new ViewState(this);
        v->setObjectName(QStringLiteral("collectionView%1").arg(tag));
        v->setFrame(QRect(0, 0, 0, collectionViewHeight(tag)));
        v->setHidden(true);
        collectionViews_.append(v);
    }
    iPhotoBox_.tag = kDeadImagesTag;
    iPhotoBox_.title = jobName(QStringLiteral("Box_200"));
    iTunesBox_.tag = kDeadSongsTag;
    iTunesBox_.title = jobName(QStringLiteral("Box_201"));
    buildMatrixes();
    wake();
}

QBZTBasicJobsView::~QBZTBasicJobsView()
{
    // The observer's callback holds this pointer, so it must go before the object does.
    NotificationCenter::local().removeObservers(this);
}

void QBZTBasicJobsView::buildMatrixes()
{
    auto makeCells = [](int first, int last) {
        QList<BasicJobCell> cells;
        for (int t = first; t <= last; ++t)
            cells.append({t, jobName(QStringLiteral("Job_%1").arg(t)), true});
        return cells;
    };
    // Each collection adds its duplicate matrix and then its similar one under the same tag, so a
    // tag alone does not name a matrix; matrix() needs the kind too. With Misc last there are 19.
    for (int c = 0; c < 9; ++c) {
        const CollectionJobs& j = kCollectionJobs[c];
        QBZTBasicJobMatrix dup;
        dup.tag = c + 1;
        dup.kind = QBZTBasicJobMatrix::Duplicate;
        dup.cells = makeCells(j.dupFirst, j.dupLast);
        matrixes_.append(dup);
        QBZTBasicJobMatrix sim;
        sim.tag = c + 1;
        sim.kind = QBZTBasicJobMatrix::Similar;
        sim.cells = makeCells(j.simFirst, j.simLast);
        matrixes_.append(sim);
    }
    QBZTBasicJobMatrix misc;
    misc.tag = 10;
    misc.kind = QBZTBasicJobMatrix::Misc;
    misc.cells = makeCells(kMiscFirst, kMiscLast);
    matrixes_.append(misc);
}

void QBZTBasicJobsView::wake()
{
    // The records come first, since the jump pop-up is filled from them. Clearing the matrices
    // also turns off both dead-record boxes.
    makeJobsArray();
    deselectAllMatrixes();
    backEnabled_ = forwardEnabled_ = false;
    populateJumpPopupMenu();
    currJumpTag_ = kHomeTag;
    currView_ = nullptr;
    NotificationCenter::local().addObserver(this, QStringLiteral("appSupportChangedAvailability"), QString(),
                                            [this](const Notification&) { appSupportChangedAvailability(); });
}

void QBZTBasicJobsView::setLocationsListProvider(std::function<QBZTBasicLocationsList*()> provider)
{
    locationsProvider_ = std::move(provider);
}

QBZTBasicLocationsList* QBZTBasicJobsView::locationsList() const
{
    return locationsProvider_ ? locationsProvider_() : nullptr;
}

QString QBZTBasicJobsView::windowIdString() const
{
    return window_ ? ObjectRegistry::idString(window_) : QString();
}

// --- The job resource ---------------------------------------------------------------------

void QBZTBasicJobsView::setJobsResourcePath(const QString& path)
{
    // An empty path brings the default resource back. The path is asked for at each lookup, so a
    // new one counts from the next lookup on.
    resourcePathOverride() = path;
}

QString QBZTBasicJobsView::jobsResourcePath()
{
    return resourcePathOverride().isEmpty() ? kDefaultResource : resourcePathOverride();
}

QVariantMap QBZTBasicJobsView::jobsResource()
{
    bool ok = false;
    QString error;
    const QVariantMap jobs = plist::readDictionary(jobsResourcePath(), &ok, &error);
    if (!ok)
        qWarning().noquote() << QStringLiteral("Ferrow: the basic jobs cannot be read: %1").arg(error);
    return jobs;
}

std::optional<QVariantMap> QBZTBasicJobsView::selectedJobWithTag(int tag)
{
    // Both an absent and a malformed record answer nullopt, but the malformed one is also logged.
    // The tag is looked up as text, since a property list's dictionary has string keys.
    const QVariant job = jobsResource().value(QString::number(tag));
    if (!job.isValid())
        return std::nullopt;
    if (!isWellFormedJob(job)) {
        qWarning().noquote() << QStringLiteral("Ferrow: the basic job %1 is not a well-formed record").arg(tag);
        return std::nullopt;
    }
    return job.toMap();
}

// --- Collections ---------------------------------------------------------------------------

const QList<BasicCollectionRecord>& QBZTBasicJobsView::jobsArray()
{
    // A flag tells whether the list was made, since an empty list is a valid result when no
    // collection is visible.
    if (!jobsArrayMade_)
        makeJobsArray();
    return jobsArray_;
}

void QBZTBasicJobsView::makeJobsArray()
{
    // Rebuilding drops the old records, so a pointer from recordWithTag() must not be kept across
    // it.
    jobsArrayMade_ = true;
    jobsArray_.clear();
    const QString key = QStringLiteral("Visible basic views");
    QVariant stored;
    if (QBZTPreferences* prefs = GetGlobalPrefs())
        stored = prefs->objectForKey(key);
    // A stored value that is not a list counts as missing. An empty list is still a list, though,
    // and leaves no collection visible.
    if (stored.typeId() != QMetaType::QVariantList) {
        // Without the application's preferences: their default.
        QVariantMap defaults;
        QBFerrowAppPreferences().defaultValues(defaults);
        stored = defaults.value(key);
    }
    const QVariantList visible = stored.toList();
    for (const QVariant& v : visible) {
        if (v.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = v.toMap();
        if (!entry.value(QStringLiteral("isVisible")).toBool())
            continue;
        BasicCollectionRecord r;
        r.isVisible = true;
        r.tag = entry.value(QStringLiteral("tag")).toString();
        r.imageName = entry.value(QStringLiteral("imageName")).toString();
        r.icon = collectionImage(r.imageName);
        r.icon16 = collectionImage(smallImageName(r.imageName));
        r.name = jobName(r.tag);
        r.plainName = QString(r.name).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Null when the tag is not 1 to 10, and toInt() gives 0 for text that is no number. Such a
        // record is listed but cannot be shown.
        r.view = viewWithTag(r.tag.toInt());
        jobsArray_.append(r);
    }
    collectionsModel_->setContent(jobsArray_);
}

const BasicCollectionRecord* QBZTBasicJobsView::recordWithTag(int tag) const
{
    // Tags are compared as text, so a stored "03" would not be found for 3. Hidden collections are
    // not in the list and answer null, which is how the arrow keys pass them over.
    const QString text = QString::number(tag);
    for (const BasicCollectionRecord& r : jobsArray_)
        if (r.tag == text)
            return &r;
    return nullptr;
}

ViewState* QBZTBasicJobsView::viewWithTag(int tag) const
{
    if (tag < 1 || tag > kCollectionCount)
        return nullptr;
    return collectionViews_.at(tag - 1);
}

int QBZTBasicJobsView::collectionOfJob(int jobTag)
{
    // The test runs from a collection's first duplicate job to its last similar one: job 16 falls
    // in 11 to 18 and answers 2. A tag that fits no range answers 0.
    for (int c = 0; c < 9; ++c)
        if (isTagIn(jobTag, kCollectionJobs[c].dupFirst, kCollectionJobs[c].simLast))
            return c + 1;
    if (isTagIn(jobTag, kMiscFirst, kMiscLast))
        return 10;
    return 0;
}

bool QBZTBasicJobsView::isSimilarJob(int jobTag)
{
    for (const CollectionJobs& j : kCollectionJobs)
        if (isTagIn(jobTag, j.simFirst, j.simLast))
            return true;
    return false;
}

bool QBZTBasicJobsView::isDuplicateJob(int jobTag)
{
    // With no gaps in 1 to 82, what is not similar there is a duplicate job; the Misc jobs are
    // neither.
    return isTagIn(jobTag, 1, 82) && !isSimilarJob(jobTag);
}

QString QBZTBasicJobsView::dupTitle(int collectionTag) const
{
    if (collectionTag < 1 || collectionTag > 9)
        return {};
    return jobName(QStringLiteral("Dup_%1").arg(collectionTag));
}

QString QBZTBasicJobsView::simTitle(int collectionTag) const
{
    if (collectionTag < 1 || collectionTag > 9)
        return {};
    return jobName(QStringLiteral("Sim_%1").arg(collectionTag));
}

int QBZTBasicJobsView::collectionViewHeight(int collectionTag)
{
    using namespace basiclayout;
    // A box takes 72 plus 22 for each row. Collection 10 has 9 rows, so 14 + 270 + 18 = 302.
    if (collectionTag == 10)
        return kBoxMargin + boxHeight(kMiscLast - kMiscFirst + 1) + kBottomMargin;
    if (collectionTag < 1 || collectionTag > 9)
        return 0;
    const CollectionJobs& j = kCollectionJobs[collectionTag - 1];
    // Collection 1 has two boxes of 5 rows: 14 + 182 + 0 + 182, and 18 at the bottom, make 396.
    int h = kBoxMargin + boxHeight(j.dupLast - j.dupFirst + 1) + kBoxGap + boxHeight(j.simLast - j.simFirst + 1);
    // Collection 4 has the same rows plus a one-row box of 94 and its note of 16, so it ends at
    // 506.
    if (collectionTag == 4 || collectionTag == 7)
        h += kBoxGap + boxHeight(1) + kOptionNoteHeight;   // the dead-record box
    return h + kBottomMargin;
}

void QBZTBasicJobsView::addSubviews()
{
    for (const BasicCollectionRecord& r : jobsArray()) {
        if (!r.view)
            continue;
        r.view->setFrame(QRect(0, 0, jobsView_->frame().width(), r.view->frame().height()));
        r.view->setHidden(true);
    }
}

void QBZTBasicJobsView::setWidth(int width)
{
    auto widen = [width](ViewState* v) {
        if (v)
            v->setFrameSize(QSize(width, v->frame().height()));
    };
    widen(superview_);
    widen(jobsView_);
    for (ViewState* v : collectionViews_)
        widen(v);
}

void QBZTBasicJobsView::hideCollectionItems(bool hide)
{
    jobsCollectionView_->setHidden(hide);
    searchTypesTxt_->setHidden(hide);
}

// --- Navigation -------------------------------------------------------------------------------

QString QBZTBasicJobsView::homeTitle()
{
    return StringTable::contains(QStringLiteral("0"), kJobNames) ? jobName(QStringLiteral("0")) : QString();
}

void QBZTBasicJobsView::populateJumpPopupMenu()
{
    jumpItems_.clear();
    for (const BasicCollectionRecord& r : jobsArray())
        jumpItems_.append({r.tag.toInt(), r.plainName, r.icon16});
}

void QBZTBasicJobsView::showJobCollectionWithIndex(int index, bool goForward)
{
    if (index == currJumpTag_)
        return;
    ViewState* view = nullptr;
    if (index == kHomeTag) {
        view = jobsCollectionView_;
    } else if (const BasicCollectionRecord* r = recordWithTag(index)) {
        view = r->view;
    }
    if (!view)
        return;
    // goForward names the history that gets the page being left, not the direction: a jump from
    // home to 3 with false puts home on the back history. The page is stored before currJumpTag_
    // changes. A jump clears neither history.
    if (goForward)
        setForwardArray(currJumpTag_);
    else
        setBackArray(currJumpTag_);
    showView(view, currView_);
    currJumpTag_ = index;
    showCurrCollectionInfo(index);
    emit stateChanged();
}

void QBZTBasicJobsView::showView(ViewState* show, ViewState* hide)
{
    const int width = jobsView_->frame().width();
    // The home page is never put in currView_: null there means home. Home takes originalHeight_,
    // while a collection sizes the jobs view and its superview by its own height.
    if (show == jobsCollectionView_) {
        if (superview_)
            superview_->setFrameSize(QSize(width, originalHeight_));
        jobsView_->setFrame(QRect(0, 0, width, originalHeight_));
        currView_ = nullptr;
        hideCollectionItems(false);
    } else {
        const int height = show->frame().height();
        if (superview_)
            superview_->setFrameSize(QSize(width, height));
        jobsView_->setFrame(QRect(0, 0, width, height));
        show->setFrame(QRect(0, 0, width, height));
        currView_ = show;
        show->setHidden(false);
    }
    // A collection that replaces another hides the old one. Coming from home, hide is null and the
    // home items have to be hidden instead.
    if (hide && hide != show)
        hide->setHidden(true);
    else if (!hide && show != jobsCollectionView_)
        hideCollectionItems(true);
}

void QBZTBasicJobsView::showCurrCollectionInfo(int tag)
{
    QString title;
    if (tag == kHomeTag) {
        title = homeTitle();
    } else if (const BasicCollectionRecord* r = recordWithTag(tag)) {
        title = r->plainName;
    }
    if (!title.isEmpty())
        NotificationCenter::local().post(QStringLiteral("showBasicPanelInfo"), windowIdString(),
                                         {{QStringLiteral("string"), title}});
}

void QBZTBasicJobsView::pushHistory(QStringList& history, bool& enabled, int tag)
{
    enabled = true;
    history.append(QString::number(tag));
    while (history.size() > kHistoryLimit)
        history.removeFirst();
}

void QBZTBasicJobsView::setBackArray(int tag)
{
    pushHistory(backArray_, backEnabled_, tag);
}

void QBZTBasicJobsView::setForwardArray(int tag)
{
    pushHistory(forwArray_, forwardEnabled_, tag);
}

void QBZTBasicJobsView::navigationAction(int segmentTag)
{
    if (segmentTag != 0 && segmentTag != 1)
        return;
    QStringList& history = segmentTag == 0 ? backArray_ : forwArray_;
    bool& enabled = segmentTag == 0 ? backEnabled_ : forwardEnabled_;
    if (history.isEmpty())
        return;
    // The entry is used up even if it leads nowhere, as when it names the page shown or a
    // collection without a view. After jumps from home to 3 to 5 the back history holds home and
    // 3: going back takes 3 and puts 5 on the forward history.
    const int tag = history.takeLast().toInt();
    if (history.isEmpty())
        enabled = false;
    if (tag == currJumpTag_) {
        emit stateChanged();
        return;
    }
    ViewState* view = tag == kHomeTag ? jobsCollectionView_ : nullptr;
    if (!view) {
        const BasicCollectionRecord* r = recordWithTag(tag);
        view = r ? r->view.data() : nullptr;
    }
    if (!view) {
        emit stateChanged();
        return;
    }
    // The collection shown goes to the other history.
    if (segmentTag == 0)
        setForwardArray(currJumpTag_);
    else
        setBackArray(currJumpTag_);
    currJumpTag_ = tag;
    showView(view, currView_);
    showCurrCollectionInfo(tag);
    emit stateChanged();
}

bool QBZTBasicJobsView::performKeyEquivalent(int keyCode)
{
    if (keyCode != kKeyRight && keyCode != kKeyLeft)
        return false;
    const bool next = keyCode == kKeyRight;
    // The home page sits between collection 10 and collection 1. A collection
    // hidden in "Visible basic views" is stepped over.
    int tag = currJumpTag_;
    // The ring has 11 places, home and 10 collections, so 11 steps come full round. Home stops the
    // walk, so with 10 hidden a step right from 9 lands on home. From home with nothing visible
    // the walk ends at home again, and the jump then does nothing.
    for (int step = 0; step <= kCollectionCount; ++step) {
        if (next)
            tag = tag == kHomeTag ? 1 : (tag >= kCollectionCount ? kHomeTag : tag + 1);
        else
            tag = tag == kHomeTag ? kCollectionCount : (tag <= 1 ? kHomeTag : tag - 1);
        if (tag == kHomeTag || recordWithTag(tag))
            break;
    }
    // Right goes on with goForward NO, left with YES.
    showJobCollectionWithIndex(tag, !next);
    return true;
}

// --- Jobs -----------------------------------------------------------------------------------------

const QBZTBasicJobMatrix* QBZTBasicJobsView::matrixWithCell(int cellTag) const
{
    for (const QBZTBasicJobMatrix& m : matrixes_)
        if (m.hasCell(cellTag))
            return &m;
    return nullptr;
}

QBZTBasicJobMatrix* QBZTBasicJobsView::mutableMatrixWithCell(int cellTag)
{
    for (QBZTBasicJobMatrix& m : matrixes_)
        if (m.hasCell(cellTag))
            return &m;
    return nullptr;
}

const QBZTBasicJobMatrix* QBZTBasicJobsView::matrix(int collectionTag, QBZTBasicJobMatrix::Kind kind) const
{
    for (const QBZTBasicJobMatrix& m : matrixes_)
        if (m.tag == collectionTag && m.kind == kind)
            return &m;
    return nullptr;
}

const BasicJobCell* QBZTBasicJobsView::cellWithTag(int cellTag) const
{
    const QBZTBasicJobMatrix* m = matrixWithCell(cellTag);
    return m ? m->cellWithTag(cellTag) : nullptr;
}

void QBZTBasicJobsView::matrixesAction(int cellTag, Qt::KeyboardModifiers modifiers)
{
    QBZTBasicJobMatrix* sender = mutableMatrixWithCell(cellTag);
    if (!sender)
        return;
    const BasicJobCell* cell = sender->cellWithTag(cellTag);
    if (!cell || !cell->enabled)
        return;
    // 1. The clicked matrix selects the cell; without a record nothing more.
    sender->selectedTag = cellTag;
    // Without a record the other matrices, selectedJobTag_ and the info line stay as they were;
    // just the clicked matrix has moved.
    const std::optional<QVariantMap> job = selectedJobWithTag(cellTag);
    if (!job) {
        emit stateChanged();
        return;
    }
    // 2. Exactly one job over all matrices; the info line.
    selectedJobTag_ = cellTag;
    // Must come before the info line is set: the duplicate and similar matrices of a collection
    // share a tag, and setInfoChoiceWithSelectedMatrix() takes the last of them that has a
    // selection.
    for (QBZTBasicJobMatrix& m : matrixes_)
        m.deselectAllRadioButOneWithTag(cellTag);
    setInfoChoiceWithSelectedMatrix(sender->tag);
    // 3. Alt held: the locations and exclusions stay as they are.
    if (!(modifiers & Qt::AltModifier)) {
        applyJobLocations(*job);
        applyJobExclusions(*job);
    }
    emit stateChanged();
}

void QBZTBasicJobsView::applyJobLocations(const QVariantMap& job)
{
    QBZTBasicLocationsList* list = locationsList();
    // What the last job put in the list is remembered, so a job without its own locations hands
    // over just those to be unchecked. If no earlier job chose locations, the list is not touched.
    // The memory is kept up even while there is no list.
    if (job.value(QStringLiteral("Choose Locations")).toBool()) {
        locationsUsed_ = job.value(QStringLiteral("Locations")).toList();
        hasLocationsUsed_ = true;
        if (list)
            list->setListToScan({{QStringLiteral("listToScan"), locationsUsed_}}, true);
    } else if (hasLocationsUsed_) {
        if (list)
            list->unchecklocations(locationsUsed_);
        locationsUsed_.clear();
        hasLocationsUsed_ = false;
    }
}

void QBZTBasicJobsView::applyJobExclusions(const QVariantMap& job)
{
    QBZTBasicLocationsList* list = locationsList();
    // Unlike locations, exclusions are taken back by setting an empty list, not by naming the
    // entries to undo. That happens just when an earlier job chose them.
    if (job.value(QStringLiteral("Choose Excluded")).toBool()) {
        excludedUsed_ = job.value(QStringLiteral("Excluded Apps")).toList();
        hasExcludedUsed_ = true;
        if (list)
            list->setExcludedApps(excludedUsed_);
    } else if (hasExcludedUsed_) {
        if (list)
            list->setExcludedApps({});
        excludedUsed_.clear();
        hasExcludedUsed_ = false;
    }
}

void QBZTBasicJobsView::deselectAllMatrixes()
{
    for (QBZTBasicJobMatrix& m : matrixes_) {
        m.allowsEmptySelection = true;
        m.deselectAllCells();
    }
    // Set before the boxes are turned off, because their setters clear the info line just when no
    // job is selected.
    selectedJobTag_ = 0;
    setiPhotoOption(false);
    setiTunesOption(false);
    emit stateChanged();
}

// --- Dead-record boxes ----------------------------------------------------------------------------

void QBZTBasicJobsView::checksAction(int boxTag, bool on)
{
    BasicOptionBox* box = nullptr;
    if (boxTag == kDeadImagesTag) {
        box = &iPhotoBox_;
        iPhotoBox_.on = on;
        // The two boxes exclude each other. The setter may empty the info line, so the new box's
        // title has to be written after it, as happens below.
        if (on)
            setiTunesOption(false);
    } else if (boxTag == kDeadSongsTag) {
        box = &iTunesBox_;
        iTunesBox_.on = on;
        if (on)
            setiPhotoOption(false);
    } else {
        return;
    }
    // A selected job keeps the info line and the lists; a box turned on beside it takes effect
    // later, in addSearchOptionsToDict().
    if (selectedJobTag_ <= 0) {
        if (on) {
            setInfoChoiceWithBox(*box);
            applyBoxRecord(boxTag);
        } else {
            clearInfoChoice();
        }
    }
    emit stateChanged();
}

void QBZTBasicJobsView::applyBoxRecord(int boxTag)
{
    const std::optional<QVariantMap> record = selectedJobWithTag(boxTag);
    QBZTBasicLocationsList* list = locationsList();
    if (!record || !list)
        return;
    list->setListToScan({{QStringLiteral("listToScan"), record->value(QStringLiteral("Locations")).toList()}},
                        true);
    list->setExcludedApps(record->value(QStringLiteral("Excluded Apps")).toList());
}

void QBZTBasicJobsView::setiPhotoOption(bool on)
{
    iPhotoBox_.on = on;
    // With no job selected the info line belongs to the boxes, so it is emptied when one goes off.
    // The other box is left alone here; checksAction() sees to the exclusion.
    if (!on && selectedJobTag_ <= 0)
        clearInfoChoice();
    emit stateChanged();
}

void QBZTBasicJobsView::setiTunesOption(bool on)
{
    iTunesBox_.on = on;
    if (!on && selectedJobTag_ <= 0)
        clearInfoChoice();
    emit stateChanged();
}

// --- Availability ------------------------------------------------------------------------------------

void QBZTBasicJobsView::appSupportChangedAvailability()
{
    QBZTBasicLocationsList* list = locationsList();
    // Without a list the four count as unavailable, so their jobs are disabled. Tags 74 and 79
    // below belong to collection 9, one a duplicate job and one a similar job.
    const bool aperture = list && list->apertureIsAvailable();
    const bool iPhoto = list && list->iPhotoIsAvailable();
    const bool iTunes = list && list->iTunesIsAvailable();
    const bool mail = list && list->mailIsAvailable();
    setAppSupportTag(3, aperture);
    setAppSupportTag(4, iPhoto);
    setAppSupportTag(7, iTunes);
    // Mail: only its two jobs of the "other" collection.
    for (QBZTBasicJobMatrix& m : matrixes_)
        for (BasicJobCell& c : m.cells)
            if (c.tag == 74 || c.tag == 79)
                c.enabled = mail;
    emit stateChanged();
}

void QBZTBasicJobsView::setAppSupportTag(int collectionTag, bool enabled)
{
    if (collectionTag == 7)
        iTunesBox_.enabled = enabled;
    else if (collectionTag == 4)
        iPhotoBox_.enabled = enabled;
    else if (collectionTag != 3)
        return;
    // A matrix's own choice is cleared in the loop, but the job selected over the matrices is kept
    // apart in selectedJobTag_ and must be dropped as well. With job 30 selected, disabling
    // collection 4 resets it to 0 and empties the info line.
    bool dropped = false;
    for (QBZTBasicJobMatrix& m : matrixes_) {
        if (m.tag != collectionTag)
            continue;
        if (!enabled)
            m.deselectAllCells();
        for (BasicJobCell& c : m.cells) {
            c.enabled = enabled;
            if (!enabled && c.tag == selectedJobTag_)
                dropped = true;
        }
    }
    if (dropped) {
        selectedJobTag_ = 0;
        clearInfoChoice();
    }
    emit stateChanged();
}

// --- Info line and criteria -----------------------------------------------------------------------------

void QBZTBasicJobsView::setInfo(const QString& text)
{
    if (info_ == text)
        return;
    info_ = text;
    emit stateChanged();
}

void QBZTBasicJobsView::clearInfoChoice()
{
    setInfo(QString());
}

void QBZTBasicJobsView::setInfoChoiceWithBox(const BasicOptionBox& box)
{
    setInfo(box.title);
}

QString QBZTBasicJobsView::subTitleJob(int jobTag) const
{
    const int collection = collectionOfJob(jobTag);
    // A Misc job is neither kind and has no subtitle, so its info line has two parts instead of
    // three.
    if (isDuplicateJob(jobTag))
        return dupTitle(collection);
    if (isSimilarJob(jobTag))
        return simTitle(collection);
    return {};
}

void QBZTBasicJobsView::setInfoChoiceWithSelectedMatrix(int matrixCollectionTag)
{
    const QBZTBasicJobMatrix* sender = nullptr;
    for (const QBZTBasicJobMatrix& m : matrixes_)
        if (m.tag == matrixCollectionTag && m.selectedTag != 0)
            sender = &m;
    if (!sender)
        return;
    // Null when the collection is hidden; the line then falls back to the job's title alone.
    const BasicCollectionRecord* record = recordWithTag(matrixCollectionTag);
    const QString c = record ? record->plainName : QString();
    const BasicJobCell* cell = sender->cellWithTag(sender->selectedTag);
    const QString j = cell ? cell->title : QString();
    const QString s = subTitleJob(sender->selectedTag);
    // Job 16 reads as the name of collection 2, then its Sim_2 title, then the Job_16 title. The
    // texts go into arg() in one call, so a percent sign and digit inside a name is not taken for
    // a place marker.
    if (!c.isEmpty() && !s.isEmpty())
        setInfo(QStringLiteral("%1 -> %2 -> %3").arg(c, s, j));
    else if (!c.isEmpty())
        setInfo(QStringLiteral("%1 -> %2").arg(c, j));
    else if (!j.isEmpty())
        setInfo(j);
}

QVariantMap QBZTBasicJobsView::addSearchOptionsToDict(const QVariantMap& job)
{
    QString key;
    std::optional<QVariantMap> box;
    // A box counts with no job selected or with a job of its own collection: 29 to 38 are
    // collection 4, 57 to 66 collection 7. With another job it is turned off and the job goes back
    // unchanged, so asking for criteria can alter the view's state and emit stateChanged.
    if (iPhotoBox_.on) {
        if (selectedJobTag_ > 0 && !isTagIn(selectedJobTag_, 29, 38)) {
            setiPhotoOption(false);
            return job;
        }
        key = QStringLiteral("photoOptionsStruct");
        box = selectedJobWithTag(kDeadImagesTag);
    } else if (iTunesBox_.on) {
        if (selectedJobTag_ > 0 && !isTagIn(selectedJobTag_, 57, 66)) {
            setiTunesOption(false);
            return job;
        }
        key = QStringLiteral("songOptionsStruct");
        box = selectedJobWithTag(kDeadSongsTag);
    } else {
        return job;
    }
    if (!box)
        return job;
    if (job.isEmpty())
        return *box;
    // Works on copies, so the caller's record stays as it is. One key of the box's criteria is put
    // into the job's, replacing a value already there; the job's other criteria and its lists are
    // kept.
    QVariantMap merged = job;
    QVariantMap criteria = job.value(QStringLiteral("Criteria")).toMap();
    criteria.insert(key, box->value(QStringLiteral("Criteria")).toMap().value(key));
    merged.insert(QStringLiteral("Criteria"), criteria);
    return merged;
}

std::optional<QVariantMap> QBZTBasicJobsView::criteriaWithTag(int tag)
{
    // Without a job tag the box alone supplies the criteria. An empty criteria map counts as none
    // here, so nullopt tells the caller that there is nothing to search for.
    if (tag <= 0) {
        if (!iPhotoBox_.on && !iTunesBox_.on)
            return std::nullopt;
        const QVariantMap record = addSearchOptionsToDict({});
        const QVariant criteria = record.value(QStringLiteral("Criteria"));
        if (criteria.typeId() != QMetaType::QVariantMap || criteria.toMap().isEmpty())
            return std::nullopt;
        return criteria.toMap();
    }
    const std::optional<QVariantMap> job = selectedJobWithTag(tag);
    if (!job)
        return std::nullopt;
    // The box is merged before the date macros are performed, so they get its criteria too.
    const QVariantMap withOptions = addSearchOptionsToDict(*job);
    const QVariantMap resolved = DateMacro::searchAndPerformMacro(withOptions);
    const QVariant criteria = resolved.value(QStringLiteral("Criteria"));
    if (criteria.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return criteria.toMap();
}

} // namespace ferrow
