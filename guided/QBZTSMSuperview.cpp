/*
 * Folds wizard steps, slides their container in and out, builds search criteria maps and turns
 * scan list entries into rows. Folding and sliding both work by changing the frame of the
 * ViewState and then posting a notification, under the step's own id for a fold and under the
 * window's id for a finished hide. The criteria builders return an extended copy and leave the
 * caller's map alone, so their calls can be chained. getLocations() instead edits the list it is
 * given, and the position it reports fits the index of separeNotShowItems(). animation_ holds the
 * running slide and is null when nothing moves.
 */
#include "guided/QBZTSMSuperview.h"

#include "criteria/PaneOutlets.h"
#include "engine/LocationLabels.h"
#include "engine/QBApertureSupport.h"
#include "guided/QBZTStrategyLocationsList.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QGuiApplication>
#include <QVariantAnimation>

namespace ferrow {

namespace {
inline QString S(const char* s) { return QString::fromLatin1(s); }

std::function<bool()>& shiftProbe()
{
    // The cast fails for a plain QCoreApplication or no application at all, so the keyboard is
    // asked only when a QGuiApplication exists; without one the answer is false.
    static std::function<bool()> probe = [] {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    };
    return probe;
}

QVariantMap sameRule()
{
    return {{S("isSame"), true}, {S("isUnique"), false}, {S("whichItem"), false}, {S("string"), false}};
}
} // namespace

QVariantMap HistoryCriteria(const QVariantList& history, int i)
{
    if (i < 0 || i >= history.size())
        return {};
    return history.at(i).toMap().value(S("criteria")).toMap();
}

QVariantMap HistoryValues(const QVariantList& history, int i)
{
    if (i < 0 || i >= history.size())
        return {};
    return history.at(i).toMap().value(S("values")).toMap();
}

QBZTSMSuperview::QBZTSMSuperview(int index, const QRect& frame, QObject* parent)
    : QObject(parent), index_(index), view_(new ViewState(this))
{
    view_->setObjectName(index < 0 ? S("strategyContainer") : QStringLiteral("strategyStep%1").arg(index));
    view_->setFrame(frame);
}

QBZTSMSuperview::~QBZTSMSuperview() = default;

QString QBZTSMSuperview::windowId() const
{
    // window_ is a QPointer and turns null when the window is destroyed, so a late notification
    // goes out under an empty id instead of reading a dead object.
    return window_ ? ObjectRegistry::idString(window_) : QString();
}

QVariantMap QBZTSMSuperview::values() const
{
    return {{S("null"), -1}};
}

void QBZTSMSuperview::beep() const { PaneBeep(); }

void QBZTSMSuperview::postUpdateContinue(bool enable) const
{
    NotificationCenter::local().post(S("updateContinueBtn"), windowId(), {{S("enable"), enable}});
}

QBZTStrategyLocationsList* QBZTSMSuperview::scanListCntrl() const
{
    return scanListCntrl_ ? qobject_cast<QBZTStrategyLocationsList*>(scanListCntrl_.data()) : nullptr;
}

int QBZTSMSuperview::checkForLocations(QVariantList* array) const
{
    QBZTStrategyLocationsList* list = scanListCntrl();
    return list ? list->checkForLocations(array) : -1;
}

QVariantList QBZTSMSuperview::locationsArray() const
{
    QBZTStrategyLocationsList* list = scanListCntrl();
    return list ? list->locationsArray() : QVariantList();
}

// ---- Folding ----

void QBZTSMSuperview::showlist(bool showFlag)
{
    // Unfolding only when folded, folding only when shown.
    if (showFlag != isSmall_)
        return;
    // For a height of 300, folding gives 171 and unfolding gives 300 again.
    QRect f = view_->frame();
    // The top edge stays: the step grows or shrinks at its bottom.
    f.setHeight(f.height() + (showFlag ? kListHeight : -kListHeight));
    // The flag changes before the frame does, so code that reacts to the frame or to the
    // notification and reads isSmall() gets the new state.
    isSmall_ = !showFlag;
    view_->setFrame(f);
    NotificationCenter::local().post(S("subviewChangedFrame"), ObjectRegistry::idString(this), {});
    emit changed();
}

// ---- Container animation ----

void QBZTSMSuperview::setShiftKeyProbe(std::function<bool()> probe) { shiftProbe() = std::move(probe); }

// Sliding in uses only the size of the current frame and starts from a fixed place below; sliding
// out moves the frame from where it is down by its own height. With a height of 400, showing runs
// from y 400 to 0 and hiding from 0 to 400.
void QBZTSMSuperview::showWithAnimation(bool show)
{
    // A slide still running is completed first. That puts the frame at its resting place before it
    // is read below, and a hide that was cut short still posts its end notification.
    finishAnimation();
    const QRect current = view_->frame();
    const int w = current.width();
    const int h = current.height();
    QRect start, end;
    if (show) {
        // Slides up from below the criteria area into place.
        start = QRect(0, h, w, h);
        end = QRect(0, 0, w, h);
        // The frame moves below before the view is unhidden, otherwise the container would flash
        // up at its old place.
        view_->setFrame(start);
        view_->setHidden(false);
        hideIsRunning_ = false;
    } else {
        start = current;
        end = current.translated(0, h);
        hideIsRunning_ = true;
    }
    auto* anim = new QVariantAnimation(this);
    lastAnimationMs_ = (shiftProbe() && shiftProbe()()) ? 10000 : kDefaultAnimationMs;
    anim->setDuration(lastAnimationMs_);
    anim->setStartValue(start);
    anim->setEndValue(end);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { view_->setFrame(v.toRect()); });
    connect(anim, &QVariantAnimation::finished, this, &QBZTSMSuperview::animationDidEnd);
    // Stored before start(), because the first value may arrive during that call and isAnimating()
    // has to be true by then.
    animation_ = anim;
    anim->start();
}

// Jumps to the last moment, at which Qt stops the animation and emits finished, so
// animationDidEnd() normally runs inside setCurrentTime().
void QBZTSMSuperview::finishAnimation()
{
    if (!animation_)
        return;
    QVariantAnimation* anim = animation_;
    anim->setCurrentTime(anim->duration());
    // The same pointer still being there means finished did not get through, so the end is run by
    // hand. Comparing with the saved pointer also spares a new slide that a listener started
    // during the notification.
    if (animation_ == anim)
        animationDidEnd();
}

void QBZTSMSuperview::stopAnimation()
{
    hideIsRunning_ = false;
    if (!animation_)
        return;
    // The connections are cut first, so that stopping cannot reach the lambda or
    // animationDidEnd(). The view keeps the frame it has at this moment and no end notification is
    // posted.
    animation_->disconnect(this);
    animation_->stop();
    animation_->deleteLater();
    animation_ = nullptr;
}

void QBZTSMSuperview::animationDidEnd()
{
    if (animation_) {
        view_->setFrame(animation_->endValue().toRect());
        animation_->disconnect(this);
        animation_->deleteLater();
        animation_ = nullptr;
    }
    if (!hideIsRunning_)
        return;
    view_->setHidden(true);
    // This flag and animation_ are both reset before posting, so a listener may start the next
    // slide right away, and a second call announces nothing.
    hideIsRunning_ = false;
    NotificationCenter::local().post(S("strategyVisibilityTerminated"), windowId(), {});
}

// ---- Criteria builders ----

QVariantMap QBZTSMSuperview::addToCriteria(const QVariantMap& criteria, const QString& types,
                                           const QString& extensions)
{
    // An empty types or extensions text adds no rule. With both empty the copy goes back
    // unchanged, kind included; otherwise addKindToCriteria() replaces a kind set earlier.
    QVariantMap c = criteria;
    auto rule = [](const QString& text) {
        return QVariantMap{{S("isSame"), false}, {S("isUnique"), false}, {S("whichItem"), 1}, {S("string"), text}};
    };
    bool added = false;
    if (!types.isEmpty()) {
        c.insert(S("isType"), true);
        c.insert(S("typeStruct"), rule(types));
        added = true;
    }
    if (!extensions.isEmpty()) {
        c.insert(S("isExtension"), true);
        c.insert(S("extensionStruct"), rule(extensions));
        added = true;
    }
    // The kind is not alias.
    return added ? addKindToCriteria(c, 2, 1) : c;
}

// insert() replaces an existing kindStruct, so the last call decides. A popup2Value of 3 is what
// kindIsFolder() looks for.
QVariantMap QBZTSMSuperview::addKindToCriteria(const QVariantMap& criteria, int popupValue, int popup2Value)
{
    QVariantMap c = criteria;
    c.insert(S("isKind"), true);
    c.insert(S("kindStruct"), QVariantMap{{S("whichItem"), popupValue}, {S("whichItem2"), popup2Value}});
    return c;
}

QVariantMap QBZTSMSuperview::addCopyLocationsToCriteria(const QVariantMap& criteria, int popupValue,
                                                        const QStringList& paths)
{
    QVariantMap c = criteria;
    // The nested map is a copy and has to be put back below. Its other keys survive, while an
    // earlier locationStruct is replaced.
    QVariantMap basket = c.value(S("basketCriteria")).toMap();
    basket.insert(S("isLocation"), true);
    basket.insert(S("locationStruct"), QVariantMap{{S("whichItem"), popupValue},
                                                   {S("path"), QString()},
                                                   {S("paths"), QVariant(paths)},
                                                   {S("searchSubFolder"), true}});
    c.insert(S("basketCriteria"), basket);
    return c;
}

bool QBZTSMSuperview::kindIsFolder(const QVariantMap& criteria)
{
    return criteria.value(S("isKind")).toBool() &&
           criteria.value(S("kindStruct")).toMap().value(S("whichItem2")).toInt() == 3;
}

// Call it after the kind is chosen, as the kind decides whether size and content are added.
// Without isSongName, tag 2 and a whichItem2 of 1 get both blocks, while a folder gets just the
// name and date rules. With isSongName and a tag other than 2 the map comes back unchanged.
QVariantMap QBZTSMSuperview::addFinalCriteria(const QVariantMap& criteria, int tag)
{
    QVariantMap c = criteria;
    // 1. Same name and dates, unless the songs are matched by their tags.
    if (!c.value(S("isSongName")).toBool()) {
        QVariantMap name = sameRule();
        name.insert(S("extensionIsExcluded"), false);
        c.insert(S("isName"), true);
        c.insert(S("nameStruct"), name);
        c.insert(S("isModified"), true);
        c.insert(S("modifiedStruct"), sameRule());
        c.insert(S("isCreated"), true);
        c.insert(S("createdStruct"), sameRule());
    }
    // 2. Same size and content, never for folders.
    if (tag == 2 && !kindIsFolder(c)) {
        QVariantMap size{{S("isSame"), true},       {S("isUnique"), false},     {S("isSameData"), true},
                         {S("isSameResource"), false}, {S("isCustomTotal"), false}, {S("whichTotalItem"), false},
                         {S("totalSize"), false},   {S("totalBSize"), false},   {S("isCustomData"), false},
                         {S("whichDataItem"), false}, {S("dataSize"), false},   {S("dataBSize"), false},
                         {S("isCustomRes"), false}, {S("whichResItem"), false}, {S("resSize"), false},
                         {S("resBSize"), false},    {S("sizeTScale"), false},   {S("sizeDScale"), false},
                         {S("sizeRScale"), false}};
        c.insert(S("isSize"), true);
        c.insert(S("sizeStruct"), size);
        c.insert(S("isContent"), true);
        c.insert(S("contentStruct"),
                 QVariantMap{{S("isData"), true}, {S("isRes"), false}, {S("skipData"), true}, {S("skipRes"), false}});
    }
    return c;
}

// ---- Location rows ----

QVariantList& QBZTSMSuperview::getLocations(QVariantList& array, int* notShowCount)
{
    auto yes = [](const QVariantMap& m, const char* k) { return m.value(S(k)).toBool(); };
    // Each entry as received is looked at once; rows inserted for it are not.
    qsizetype i = 0;
    while (i < array.size()) {
        QVariantMap e = array.at(i).toMap();
        qsizetype inserted = 0;
        if (yes(e, "isAppSupport")) {
            QVariantList extra;
            if (yes(e, "isiTunes") && yes(e, "isiPod"))
                extra.append(QVariantMap{{S("isiPod"), true},
                                         {S("isChecked"), false},
                                         {S("isAppSupport"), true},
                                         {S("iPodIconPath"), e.value(S("iPodIconPath"))},
                                         {S("iPodName"), e.value(S("iPodName"))},
                                         {S("iPodPath"), e.value(S("iPodPath"))}});
            if (yes(e, "isAperture")) {
                e.insert(S("show"), true);
                array[i] = e;
            }
            if (yes(e, "isiPhoto") && yes(e, "isAperture") && yes(e, "isAllProjects"))
                extra.append(QVariantMap{{S("isAperture"), true},
                                         {S("isChecked"), false},
                                         {S("isAppSupport"), true},
                                         {S("apertureIconPath"), e.value(S("apertureIconPath"))},
                                         {S("apertureName"), e.value(S("apertureName"))},
                                         {S("aperturePath"), e.value(S("aperturePath"))}});
            if (yes(e, "isAperture") && !yes(e, "isAllProjects")) {
                const QString appPath = QBApertureSupport::sharedControl().apertureAppPath();
                // Asked once for the whole entry; its project rows carry keyList and projectUuid
                // only when the value is 300 or more.
                const bool withKeys = QBApertureSupport::sharedControl().apertureVersionWithPath(QString()) >= 300;
                for (const QVariant& pv : e.value(S("apProjects")).toList()) {
                    const QVariantMap p = pv.toMap();
                    QVariantMap row{{S("isAperture"), true},
                                    {S("isChecked"), false},
                                    {S("isAppSupport"), true},
                                    {S("badgeIconPath"), appPath + S("Contents/Resources/a_newProject.tiff")},
                                    {S("show"), true},
                                    {S("apertureIconPath"), e.value(S("apertureIconPath"))},
                                    {S("apertureName"), p.value(S("name"))},
                                    {S("aperturePath"), p.value(S("path"))}};
                    if (withKeys) {
                        row.insert(S("keyList"), p.value(S("keyList")));
                        row.insert(S("projectUuid"), p.value(S("projectUuid")));
                    }
                    extra.append(row);
                }
                // Despite its name this receives a position: that of the last Aperture entry with
                // chosen projects and no iPhoto. Rows are inserted only behind i, so the position
                // stays valid to the end. Without such an entry the caller's value is left as it
                // was.
                if (!yes(e, "isiPhoto") && notShowCount)
                    *notShowCount = int(i);
            }
            for (const QVariant& r : extra)
                array.insert(i + 1 + inserted++, r);
        }
        // An entry at 0 with two project rows makes i jump to 3, where the next received entry now
        // stands.
        i += 1 + inserted;
    }
    return array;
}

QVariantList& QBZTSMSuperview::separeNotShowItems(QVariantList& array, int index, QVariantList* separeIn)
{
    // Cleared before the index is tested, so an index out of range, such as -1, yields an empty
    // list here and leaves array as it is.
    if (separeIn)
        separeIn->clear();
    if (index >= 0 && index < array.size()) {
        const QVariant row = array.takeAt(index);
        if (separeIn)
            separeIn->append(row);
    }
    return array;
}

QList<int> QBZTSMSuperview::entryLabels(const QVariantList& listToScan)
{
    QList<int> out;
    const std::vector<EntryLabels> plan = LocationLabels::plan(listToScan);
    for (qsizetype i = 0; i < listToScan.size(); ++i) {
        const bool isApp = listToScan.at(i).toMap().value(S("isAppSupport")).toBool();
        // A negative label becomes 0, as in labelRows(), so both agree on the number shown.
        out.append(isApp ? -1 : std::max<int>(0, plan[size_t(i)].entry));
    }
    return out;
}

QVariantList QBZTSMSuperview::labelRows(const QVariantList& listToScan)
{
    QVariantList rows;
    // Several parts may carry one label. The first part met gives the row and the later ones are
    // skipped, so labels 2, 0, 2, 1 yield three rows, sorted below to 0, 1, 2.
    QList<int> seen;
    for (const LocationLabelPart& part : LocationLabels::parts(listToScan)) {
        // A search of one label numbers it -1; its row shows 0.
        const int label = std::max(0, part.label);
        if (seen.contains(label))
            continue;
        seen.append(label);
        const QVariantMap e = listToScan.at(part.entryIndex).toMap();
        QVariantMap row;
        // Builds a library row afresh, replacing whatever row held. Name and path come from the
        // container when it has them, else from the entry; the icon comes from the entry alone,
        // and keyList and projectUuid from the container alone.
        auto library = [&](const char* flag, const char* nameKey, const char* iconKey, const char* pathKey,
                           const QVariantMap& container) {
            row = {{S("isAppSupport"), true}, {S(flag), true}};
            row.insert(S(iconKey), e.value(S(iconKey)));
            const QString name = container.value(S("name")).toString();
            row.insert(S(nameKey), name.isEmpty() ? e.value(S(nameKey)) : name);
            const QString path = container.value(S("path")).toString();
            row.insert(S(pathKey), path.isEmpty() ? e.value(S(pathKey)) : path);
            for (const char* k : {"keyList", "projectUuid"})
                if (container.contains(S(k)))
                    row.insert(S(k), container.value(S(k)));
        };
        const QVariantList chosen = LocationLabels::chosenContainers(e, part.kind);
        // An index of -1 or one past the chosen containers gives an empty map, with which
        // library() falls back to the entry's own name and path.
        const QVariantMap container =
            part.containerIndex >= 0 && part.containerIndex < chosen.size() ? chosen.at(part.containerIndex).toMap()
                                                                             : QVariantMap();
        switch (part.kind) {
        case LocationLabelPart::Location:
            row = e;
            break;
        case LocationLabelPart::Mail:
            library("isMail", "mailName", "mailIconPath", "mailPath", {});
            break;
        case LocationLabelPart::IPhoto:
            library("isiPhoto", "iPhotoName", "iPhotoIconPath", "iPhotoPath", container);
            break;
        case LocationLabelPart::Aperture:
            library("isAperture", "apertureName", "apertureIconPath", "aperturePath", container);
            row.insert(S("show"), true);
            break;
        case LocationLabelPart::ITunes:
            library("isiTunes", "iTunesName", "iTunesIconPath", "iTunesPath", container);
            break;
        case LocationLabelPart::IPod:
            library("isiPod", "iPodName", "iPodIconPath", "iPodPath", {});
            break;
        }
        // Set after the switch, because the cases replace the whole row; this also resets an
        // isChecked copied from the entry. entryIndex leads back to the entry in listToScan.
        row.insert(S("entryIndex"), part.entryIndex);
        row.insert(S("label"), label);
        row.insert(S("isChecked"), false);
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(S("label")).toInt() < b.toMap().value(S("label")).toInt();
    });
    return rows;
}

} // namespace ferrow
