/*
 * Keeps the state of a list row that offers iTunes, iPod, iPhoto, Aperture and Mail as check
 * boxes, with foldable sub rows and priority views beside them. A click runs through
 * appsCheckAction(): the tick is stored, the boxes of competing application groups are locked or
 * freed, the main box takes over the resulting name, and a notification carries a snapshot of it
 * all. Check boxes, availability, icons and priority controls are indexed by tag, while the
 * triangles and heights go by sub row number; subRowOfTag() converts between them. Changes are
 * announced with changed(), and a triangle click adds heightChanged(). Priority views do nothing
 * until initializePriorityViewWithCheckBtn() has run for their tag.
 */
#include "app/QBZTASLocation.h"

#include "app/AppBeep.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace ferrow {

namespace {
// Preference key of a map from sub row number, as text, to open or closed. With another key the
// saved positions would no longer be found.
const QString kTrianglePositions = QStringLiteral("AS triangle position");
constexpr int kSubRowViewHeight = 40;
constexpr int kApertureViewHeight = 236;
constexpr int kPriorityWidth = 86;

QString apertureText(const QString& key) { return StringTable::localized(key, QStringLiteral("Aperture")); }
} // namespace

QBZTASLocation::QBZTASLocation(QObject* parent) : QBZTScanListSuperview(parent)
{
    // The row starts at its large size; adjustPriorityView() falls back to the same kRowWidth when
    // the frame has no width.
    setFrame(QRect(0, 0, kRowWidth, kBigHeight));
    // Has to exist before any box is ticked, because setChecked() and setApertureIsExcluded() use
    // projects_ without a null check.
    projects_ = new ApertureProjectTree(this);
}

QBZTASLocation::~QBZTASLocation() = default;

void QBZTASLocation::awakeFromNib()
{
    QBZTScanListSuperview::awakeFromNib();
    currName_.clear();
    isSelected_ = false;
    imLastDisk_ = false;
    // The titles of the layout.
    checks_[kMain].title.clear();
    checks_[kITunes].title = QStringLiteral("iTunes");
    checks_[kIPod].title = QStringLiteral("iPod");
    checks_[kIPhoto].title = QStringLiteral("iPhoto");
    checks_[kAperture].title = QStringLiteral("Aperture");
    checks_[kMail].title = QStringLiteral("Mail");
    mainName_ = tr_(QStringLiteral("Application_Support_Name"));
    // The master/versions choice waits for Aperture to be ticked; the
    // exclusion cells show only while Aperture's library is excluded.
    apertureMtxEnabled_ = false;
    // The iPod line is never shown.
    checks_[kIPod].hidden = true;
    // The main box has no name yet; setCurrName() enables it as soon as an application gives it
    // one.
    checks_[kMain].enabled = false;
    emit changed();
}

// ---- Check boxes ----

const QBZTASLocation::CheckBox& QBZTASLocation::check(int tag) const
{
    // Clamping keeps reads inside the array: tag -1 reads box 0 and tag 9 reads box 5. The setters
    // for ticks and enabling reject such tags instead.
    return checks_[size_t(std::clamp(tag, 0, 5))];
}

// Stores a tick without touching the other boxes or posting a notification; appsCheckAction() adds
// both. An unchanged value returns early, so no needless changed() goes out.
void QBZTASLocation::setChecked(int tag, bool on)
{
    if (tag < 0 || tag > 5 || checks_[size_t(tag)].ticked == on)
        return;
    checks_[size_t(tag)].ticked = on;
    // The project tree is editable while Aperture is ticked or its library is excluded.
    // setApertureIsExcluded() applies the same rule from the other side, so the two must stay in
    // step.
    if (tag == kAperture)
        projects_->setEditable(apertureIsExcluded_ || on);
    emit changed();
}

void QBZTASLocation::setCheckEnabled(int tag, bool on)
{
    if (tag < 0 || tag > 5 || checks_[size_t(tag)].enabled == on)
        return;
    checks_[size_t(tag)].enabled = on;
    emit changed();
}

// A box that is ticked but locked counts as off. This is how a tick left behind in a locked group
// drops out of the flags in touchedInfo().
bool QBZTASLocation::isOn(int tag) const { return check(tag).ticked && check(tag).enabled; }

void QBZTASLocation::appsCheckAction(int tag, bool on)
{
    setChecked(tag, on);
    updateMainCheck(tag);
    // Comes last so that the posted snapshot already holds the new tick, the new locks and the new
    // state of the main box.
    sendTouchedNotification(tag, true);
}

// Enforces that music (iTunes, iPod), images (iPhoto, Aperture) and Mail exclude one another. A
// tick in one group disables boxes of the others but leaves their ticks alone. Then the name of
// the main box is worked out from the ticks.
void QBZTASLocation::updateMainCheck(int tag)
{
    if (tag < 1 || tag > 5)
        return;
    const bool on = check(tag).ticked;
    auto enableIfInstalled = [this](int t, bool enabled) {
        // An application that is not available stays disabled, even when its group is freed again.
        if (available_[size_t(t)])
            setCheckEnabled(t, enabled);
    };
    if (tag == kITunes || tag == kIPod) {
        // The partner box counts too. With iTunes and iPod both ticked, unticking iTunes gives on
        // = false and other = true, so iPhoto, Mail and Aperture stay locked until iPod is
        // unticked as well.
        const bool other = check(tag == kITunes ? kIPod : kITunes).ticked;
        for (int t : {kIPhoto, kMail, kAperture})
            enableIfInstalled(t, !(on || other));
        if (available_[kAperture])
            apertureMtxEnabled_ = false;
    } else if (tag == kIPhoto || tag == kAperture) {
        // Same rule for the image pair: iTunes and Mail come free once neither iPhoto nor Aperture
        // is ticked.
        const bool other = check(tag == kIPhoto ? kAperture : kIPhoto).ticked;
        for (int t : {kITunes, kMail})
            enableIfInstalled(t, !(on || other));
        apertureMtxEnabled_ = check(kAperture).ticked;
    } else {
        for (int t : {kIPhoto, kITunes, kAperture})
            enableIfInstalled(t, !on);
        if (available_[kAperture])
            apertureMtxEnabled_ = false;
    }
    // The current name.
    QString name;
    // A full pair gets a joint name and is tested before the single titles; otherwise the loop
    // would stop at the first of the two and show just that one.
    if (check(kIPod).ticked && check(kITunes).ticked)
        name = tr_(QStringLiteral("iTunes & iPod Music"));
    else if (check(kIPhoto).ticked && check(kAperture).ticked)
        name = tr_(QStringLiteral("iPhoto & Aperture Images"));
    else {
        for (int t : {kIPhoto, kAperture, kIPod, kITunes})
            if (check(t).ticked) {
                name = check(t).title;
                break;
            }
        // Mail is not in the loop above, so its title arrives here, when Mail was just ticked and
        // no other application is. If nothing is ticked the name stays empty, which switches the
        // main box off.
        if (name.isEmpty() && on)
            name = check(tag).title;
    }
    setCurrName(name);
}

// Ties the main box to the name: a non-empty name enables and ticks it, an empty one disables and
// unticks it. The fields are written directly, so one changed() covers all of them.
void QBZTASLocation::setCurrName(const QString& name)
{
    currName_ = name;
    const bool has = !name.isEmpty();
    checks_[kMain].enabled = has;
    checks_[kMain].ticked = has;
    checks_[kMain].title = name;
    emit changed();
}

void QBZTASLocation::setMainName(const QString& name)
{
    mainName_ = name;
    emit changed();
}

// Builds the snapshot sent to listeners. For the main box, "type" and "tag" describe the first
// ticked application, while "isChecked" still refers to the main box itself.
QVariantMap QBZTASLocation::touchedInfo(int tag, bool needsUpdate) const
{
    int resolved = tag;
    int checkBtn = tag;
    if (tag == kMain) {
        resolved = 0;
        // The order decides when several boxes are ticked: with iPod and iPhoto both ticked, iPod
        // is reported.
        for (int t : {kIPod, kITunes, kIPhoto, kAperture, kMail})
            if (check(t).ticked) {
                resolved = t;
                break;
            }
        // Music is reported under its own box, anything else under the main one. With just iPhoto
        // ticked, resolved becomes kIPhoto but checkBtn stays kMain.
        checkBtn = check(kIPod).ticked ? kIPod : check(kITunes).ticked ? kITunes : kMain;
    }
    static const char* const types[] = {"isMail", "isiTunes", "isiPod", "isIPhoto", "isAperture", "isMail"};
    // Unticking the main box leaves the application ticks as they are, so the image, music and
    // mail flags have to be forced to false here.
    const bool mainOff = tag == kMain && !check(kMain).ticked;
    return {
        {QStringLiteral("type"), QString::fromLatin1(types[std::clamp(resolved, 0, 5)])},
        {QStringLiteral("isImage"), !mainOff && (isOn(kIPhoto) || isOn(kAperture))},
        {QStringLiteral("isMusic"), !mainOff && (isOn(kIPod) || isOn(kITunes))},
        {QStringLiteral("isMail"), !mainOff && isOn(kMail)},
        {QStringLiteral("isChecked"), check(tag).ticked},
        {QStringLiteral("needsUpdate"), needsUpdate},
        {QStringLiteral("checkBtn"), checkBtn},
        {QStringLiteral("tag"), QString::number(resolved)},
        {QStringLiteral("locView"), ObjectRegistry::idOf(const_cast<QBZTASLocation*>(this))},
    };
}

void QBZTASLocation::sendTouchedNotification(int tag, bool needsUpdate)
{
    NotificationCenter::local().post(QStringLiteral("appsSupportWasTouched"), windowIdString_,
                                     touchedInfo(tag, needsUpdate));
}

// ---- Applications ----

void QBZTASLocation::setAvailability(int tag, bool available)
{
    if (tag < 1 || tag > 5)
        return;
    available_[size_t(tag)] = available;
    // Losing an application disables its box at once but keeps its tick. Gaining one does not
    // enable the box; that is left to setCheckEnabled() or the next updateMainCheck().
    if (!available)
        checks_[size_t(tag)].enabled = false;
    emit changed();
}

bool QBZTASLocation::isAvailable(int tag) const { return tag >= 1 && tag <= 5 && available_[size_t(tag)]; }

QIcon QBZTASLocation::appIcon(int tag) const { return icons_[size_t(std::clamp(tag, 0, 5))]; }

void QBZTASLocation::setAppIcon(int tag, const QIcon& icon)
{
    icons_[size_t(std::clamp(tag, 0, 5))] = icon;
    emit changed();
}

void QBZTASLocation::setMainImage(const QIcon& icon)
{
    mainImage_ = icon;
    emit changed();
}

QString QBZTASLocation::infoText(int subRow) const
{
    switch (subRow) {
    case kITunesRow:
        return tr_(QStringLiteral("iTunes Search and Synchronize"));
    case kIPhotoRow:
        return tr_(QStringLiteral("iPhoto_Library_Info"));
    case kApertureRow:
        return tr_(QStringLiteral("Aperture_Library_Info"));
    case kMailRow:
        return tr_(QStringLiteral("Mail_Library_Info"));
    default:
        return {};
    }
}

// Fills the "%@" placeholders of the localized note from left to right, in the order of the keys.
void QBZTASLocation::setUpdateInfoField()
{
    QString note = tr_(QStringLiteral("Aperture_Keywords_Note"));
    for (const char* key : {"Duplicate_Master_to_move", "Duplicate_Version_to_move", "Duplicate_Master_to_trash",
                            "Duplicate_Version_to_trash"}) {
        // The search restarts at the front, and since filled placeholders are gone it finds the
        // next open one. A note with two placeholders takes the two "to_move" texts, and the third
        // pass ends the loop.
        const qsizetype at = note.indexOf(QStringLiteral("%@"));
        if (at < 0)
            break;
        note.replace(at, 2, apertureText(QString::fromLatin1(key)));
    }
    apertureNote_ = note;
    emit changed();
}

void QBZTASLocation::mainIconAction()
{
    setIsSelected(!isSelected_);
    // Posted for clicks on the icon alone; setIsSelected() called from elsewhere changes the
    // selection without telling other processes.
    NotificationCenter::distributed().post(QStringLiteral("locationItemDidTouched"), windowIdString_);
}

void QBZTASLocation::setIsSelected(bool on)
{
    if (isSelected_ == on)
        return;
    isSelected_ = on;
    emit changed();
}

// ---- Triangles ----

bool QBZTASLocation::triangleOpen(int number) const { return number >= 0 && number <= 4 && open_[size_t(number)]; }

void QBZTASLocation::setTriangleEnabled(bool on)
{
    triangleEnabled_ = on;
    emit changed();
}

void QBZTASLocation::triangleAction(int number, bool open)
{
    if (number < 0 || number > 4 || open_[size_t(number)] == open)
        return;
    // Triangle 0 is not remembered, which matches addApplicationsViews(), where it starts closed.
    if (number > 0) {
        if (QBZTPreferences* p = GetGlobalPrefs()) {
            // The whole map is read, changed and written back, so the saved positions of the other
            // triangles survive.
            QVariantMap positions = p->objectForKey(kTrianglePositions).toMap();
            positions.insert(QString::number(number), open);
            p->setObject(positions, kTrianglePositions);
            p->saveDefaults();
        }
    }
    // Set before the signals, so that a listener calling boxHeight() on heightChanged() gets the
    // new height.
    open_[size_t(number)] = open;
    emit changed();
    emit heightChanged();
}

// Restores the triangles from the preferences. It writes open_ directly rather than through
// triangleAction(), which would save every value again and emit heightChanged() for each one that
// differs.
void QBZTASLocation::addApplicationsViews()
{
    const QBZTPreferences* p = GetGlobalPrefs();
    const QVariantMap positions = p ? p->objectForKey(kTrianglePositions).toMap() : QVariantMap();
    // A number that was never saved yields an invalid QVariant, which reads as false, so that sub
    // row starts closed.
    for (int n = kITunesRow; n <= kMailRow; ++n)
        open_[size_t(n)] = positions.value(QString::number(n)).toBool();
    open_[0] = false;
    emit changed();
}

// ---- Geometry ----

void QBZTASLocation::setIsSmall(bool on)
{
    if (isSmall_ == on)
        return;
    isSmall_ = on;
    emit changed();
}

int QBZTASLocation::subRowViewHeight(int subRow) const
{
    return subRow == kApertureRow ? kApertureViewHeight : kSubRowViewHeight;
}

int QBZTASLocation::boxHeight() const
{
    // The four sub row headers count even when everything is closed. Opening iTunes and Aperture
    // adds 40 + 236 = 276 to that base; triangle 0 has no effect on the height.
    int h = 4 * kSubHeaderHeight + 4;
    for (int n = kITunesRow; n <= kMailRow; ++n)
        if (open_[size_t(n)])
            h += subRowViewHeight(n);
    return h;
}

// ---- Aperture ----

void QBZTASLocation::selectApertureMtxCell(int tag)
{
    apertureMtxSelected_ = tag == 0 ? 0 : 1;
    emit changed();
}

void QBZTASLocation::setExcludeCell(int tag, bool on)
{
    excludeCells_[tag == 0 ? 0 : 1] = on;
    emit changed();
}

// Keeps at least one exclusion cell on: if both are off it beeps and turns both on.
// setExcludeCell() does not check this, so call this after it.
void QBZTASLocation::excludedCheckAction()
{
    if (!excludeCells_[0] && !excludeCells_[1]) {
        Beep();
        excludeCells_ = {true, true};
    }
    emit changed();
}

void QBZTASLocation::setApertureIsExcluded(bool on)
{
    apertureIsExcluded_ = on;
    projects_->setEditable(on || check(kAperture).ticked);
    emit changed();
}

void QBZTASLocation::prepareApertureProjects(const QString& dataFilePath, const QString& appPath)
{
    // The version passed on is whatever apertureVersion_ holds at this moment, so it must be set
    // beforehand.
    projects_->prepareApertureProjects(dataFilePath, apertureVersion_, appPath);
}

// ---- Priorities ----

int QBZTASLocation::subRowOfTag(int tag)
{
    switch (tag) {
    case kITunes:
        return kITunesRow;
    case kIPhoto:
        return kIPhotoRow;
    case kAperture:
        return kApertureRow;
    case kMail:
        return kMailRow;
    default:
        return 0;
    }
}

void QBZTASLocation::initializePriorityViewWithCheckBtn(int tag)
{
    // Runs once per tag; a second call would otherwise replace the control and list the tag twice.
    if (subRowOfTag(tag) == 0 || priority_[size_t(tag)])
        return;
    priority_[size_t(tag)] = QBZTPriorityCntrl::init(this);
    QBZTPriorityView* pv = priority_[size_t(tag)] ? priority_[size_t(tag)]->priorityView() : nullptr;
    if (!pv)
        return;
    pv->adjustPriorityViewItems();
    pv->setPriorityViewMinLeft(20 + 24);
    // Places the view 8 short of the right edge of a row of standard width. adjustPriorityView()
    // repeats this for the real width.
    pv->setFrame(QRect(kRowWidth - kPriorityWidth - 8, 1, kPriorityWidth, 22));
    pv->setHidden(true);
    pv->setPriorityViewMaxWidth(kPriorityWidth);
    // hideAllPriorityViews() and adjustPriorityView() walk this list, so a tag joins it only once
    // its view exists.
    availablePriorityTags_.append(tag);
}

QBZTPriorityView* QBZTASLocation::priorityViewWithTag(qint16 tag) const
{
    if (subRowOfTag(tag) == 0 || !priority_[size_t(tag)])
        return nullptr;
    return priority_[size_t(tag)]->priorityView();
}

// Returns 0 both when the tag has no view and when the view is not marked visible, so callers
// cannot tell these cases from a value of 0.
qint16 QBZTASLocation::priorityValueWithTag(qint16 tag) const
{
    QBZTPriorityView* pv = priorityViewWithTag(tag);
    if (!pv || !pv->priorityViewIsVisible())
        return 0;
    return qint16(pv->valueFieldInt());
}

// Reduces a notification's dictionary to the record managePriorityVisibility() expects. An empty
// result means that no priority view belongs to the tag.
QVariantMap QBZTASLocation::priorityViewDictWithDict(const QVariantMap& dict) const
{
    int tag = 0;
    if (dict.contains(QStringLiteral("tag"))) {
        // An explicit tag wins over the flags. It may be text, as touchedInfo() sends it, because
        // toInt() parses it.
        tag = dict.value(QStringLiteral("tag")).toInt();
    } else {
        const std::pair<const char*, int> keys[] = {
            {"isiTunes", kITunes}, {"isiPhoto", kIPhoto}, {"isAperture", kAperture}, {"isMail", kMail}};
        for (const auto& [key, t] : keys)
            if (dict.value(QString::fromLatin1(key)).toBool()) {
                tag = t;
                break;
            }
    }
    if (!priorityViewWithTag(qint16(tag)))
        return {};
    QVariantMap record{{QStringLiteral("tag"), tag}};
    if (dict.contains(QStringLiteral("show")))
        record.insert(QStringLiteral("show"), dict.value(QStringLiteral("show")));
    return record;
}

void QBZTASLocation::managePriorityVisibility(const QVariantMap& record, unsigned maxValue)
{
    const int tag = record.value(QStringLiteral("tag")).toInt();
    QBZTPriorityView* pv = priorityViewWithTag(qint16(tag));
    if (!pv)
        return;
    // An explicit "show" overrides the tick; without it the view follows its check box.
    const bool visible =
        record.contains(QStringLiteral("show")) ? record.value(QStringLiteral("show")).toBool() : check(tag).ticked;
    // The flag and the hidden state are separate: priorityValueWithTag() goes by the flag, while
    // adjustPriorityView() may later hide a flagged view whose box is unticked.
    pv->setPriorityViewIsVisible(visible);
    pv->setStepperMaxValue(maxValue);
    pv->setHidden(!visible);
    emit changed();
}

void QBZTASLocation::hideAllPriorityViews()
{
    for (int tag : std::as_const(availablePriorityTags_))
        managePriorityVisibility({{QStringLiteral("tag"), tag}, {QStringLiteral("show"), false}}, 0);
}

void QBZTASLocation::adjustPriorityView()
{
    for (int tag : std::as_const(availablePriorityTags_)) {
        QBZTPriorityView* pv = priorityViewWithTag(qint16(tag));
        if (!pv)
            continue;
        const int width = frame().width() > 0 ? frame().width() : kRowWidth;
        QRect f = pv->frame();
        // The outer std::max keeps the upper limit from falling below the lower one, which
        // std::clamp() does not allow. In a row 500 wide, a view of width 86 aims for 500 - 86 - 8
        // = 406; with limits 44 and 300 it lands at 300.
        const double x = std::clamp(double(width - f.width() - 8), pv->priorityViewMinLeft(),
                                    std::max(pv->priorityViewMinLeft(), pv->priorityViewMaxLeft()));
        f.moveLeft(int(x));
        pv->setFrame(f);
        if (pv->priorityViewIsVisible()) {
            pv->setDivideTxtHidden(true);
            pv->setHidden(!check(tag).ticked);
        }
    }
    emit changed();
}

} // namespace ferrow
