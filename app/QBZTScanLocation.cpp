/*
 * Holds the state of one row and works out where its parts lie, leaving the painting to a widget
 * that listens for changed(). A change of name, size or kind runs layoutControls(), which places
 * everything and ends in adjustPriorityView(); if the stepper is in use, that goes on to narrow
 * the neighbouring fields and to show or hide the stepper by the row's tick. The stepper view
 * exists only after awakeFromNib(); until then the priority methods find no view and do nothing to
 * it. User actions leave as notifications carrying the window's identity, and the triangle also
 * emits signals.
 */
#include "app/QBZTScanLocation.h"

#include "app/AppBeep.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace ferrow {

namespace {
constexpr int kTriangleX = 2;
constexpr int kTriangleSize = 12;
constexpr int kIconX = 16;

int titleWidth(const QString& text, int pointSize)
{
    // Font metrics need a running GUI application; without one each character counts as 7 points,
    // so layout still gives repeatable numbers.
    if (!qGuiApp)
        return int(text.size()) * 7;
    QFont f;
    f.setPointSize(pointSize);
    return QFontMetrics(f).horizontalAdvance(text);
}
} // namespace

QBZTScanLocation::QBZTScanLocation(QObject* parent) : QBZTScanListSuperview(parent)
{
    setFrame(QRect(0, 0, kRowWidth, kBigHeight));
}

QBZTScanLocation::~QBZTScanLocation() = default;

void QBZTScanLocation::awakeFromNib()
{
    QBZTScanListSuperview::awakeFromNib();
    // The priority stepper: hidden, just right of the icon at its leftmost.
    priorityViewCntrl_ = QBZTPriorityCntrl::init(this);
    if (QBZTPriorityView* pv = priorityView()) {
        // The icon frame is empty until this first layout, and the stepper's leftmost position is
        // taken from it: in a big row the icon covers 16 to 51, which gives 54.
        layoutControls();
        pv->setPriorityViewMinLeft(locImageFrame_.right() + 1 + 2);
        pv->adjustPriorityViewItems();
        // The width comes from the laid-out strip, 93 with the default sizes, and replaces the
        // provisional 86 the controller gave the view.
        const int w = pv->priorityValueFldFrame().right() + 1;
        pv->setFrame(QRect(0, 4, w, 22));
        pv->setHidden(true);
        pv->setPriorityViewMaxWidth(w);
        pv->setPriorityViewMaxLeft(285);
    }
    isSelected_ = false;
    imLastDisk_ = false;
    tag_ = 0;
    bigSize_ = frame();
    // The second layout is needed because the stepper's width and limits have changed since the
    // first; in a row 260 wide its left edge is now 260 - 5 - 93 = 162.
    layoutControls();
}

QBZTPriorityView* QBZTScanLocation::priorityView() const
{
    return priorityViewCntrl_ ? priorityViewCntrl_->priorityView() : nullptr;
}

void QBZTScanLocation::setPriorityViewMaxLeft(double x)
{
    // Forwards to the stepper view, since the limit used in placing it is the one stored there and
    // not the row's inherited copy.
    if (QBZTPriorityView* pv = priorityView())
        pv->setPriorityViewMaxLeft(x);
}

void QBZTScanLocation::layoutControls()
{
    const int w = frame().width();
    if (isSmall_) {
        triangleFrame_ = QRect(kTriangleX, (kSmallHeight - kTriangleSize) / 2, kTriangleSize, kTriangleSize);
        locImageFrame_ = QRect(kIconX, 3, kSmallIcon, kSmallIcon);
        // A small row's check box is only as wide as its title plus 28, while a big row's reaches
        // almost to the right edge. QRect::right() is the last point inside, so adding 5 leaves a
        // gap of 4.
        locCheckFrame_ = QRect(locImageFrame_.right() + 5, 3, titleWidth(name_, 10) + 28, 18);
    } else {
        triangleFrame_ = QRect(kTriangleX, 8, kTriangleSize, kTriangleSize);
        locImageFrame_ = QRect(kIconX, 10, kBigIcon, kBigIcon);
        locCheckFrame_ = QRect(locImageFrame_.right() + 5, 5, w - locImageFrame_.right() - 10, 18);
    }
    const int infoX = locCheckFrame_.x() + 2;
    locInfoFrame_ = QRect(infoX, 24, 54, 14);
    locInfoFrame2_ = QRect(infoX, 38, 54, 14);
    // In a big row 260 wide infoX is 58, so the capacity starts at 114 and is 126 wide, which
    // keeps 20 points free on the right.
    locCapacityFrame_ = QRect(infoX + 56, 24, w - infoX - 56 - 20, 14);
    locFreeSizeFrame_ = QRect(infoX + 56, 38, w - infoX - 56 - 20, 14);
    lockedImgFrame_ = QRect(w - 22, 26, 12, 14);
    pathFrame_ = QRect(infoX, 24, w - infoX - 10, 16);
    adjustPriorityView();
}

void QBZTScanLocation::adjustPriorityView()
{
    QBZTPriorityView* pv = priorityView();
    if (!pv)
        return;
    // Right edge 5 points inside the row, never right of the largest left
    // edge, never left of the smallest (which wins).
    double x = frame().width() - 5 - pv->frame().width();
    // With a stepper 93 wide, a row of 500 gives 402 and is held at 285; a row of 140 gives 42 and
    // is pushed to 54.
    x = std::min(x, pv->priorityViewMaxLeft());
    x = std::max(x, pv->priorityViewMinLeft());
    pv->setFrameOrigin(QPoint(int(x), isSmall_ ? 1 : 4));
    if (pv->priorityViewIsVisible()) {
        pv->setDivideTxtHidden(true);
        // Runs after the move because the neighbours are measured from the stepper's new position.
        // The stepper then shows only in a ticked row.
        adjustOtherViews();
        showPriorityView(!checked_);
    }
    emit changed();
}

void QBZTScanLocation::adjustOtherViews()
{
    QBZTPriorityView* pv = priorityView();
    const bool visible = pv && pv->priorityViewIsVisible();
    // The stepper's label starts 15 points inside its view, so the fields may run up to there: a
    // view at 162 gives 177.
    const double x = visible ? pv->frame().x() + 15 : 15;
    if (!isSmall_) {
        if (visible)
            setInfoFldSizeWidthMaxRigthX(x);
    } else if (visible) {
        setCheckButtonWidthMaxRigthX(x);
    } else {
        locCheckFrame_.setWidth(titleWidth(name_, 10) + 28);
    }
    // The divider is needed only when the title runs into the stepper. In a small row with the
    // check box at 38 and x at 177, a title up to 119 wide hides it.
    if (pv && visible)
        pv->setDivideTxtHidden(titleWidth(name_, 10) + 20 <= x - locCheckFrame_.x());
    // Gives the volume fields back the width they lost to the stepper, keeping at least 1 when the
    // row is too narrow.
    if (!visible) {
        const int w = frame().width();
        locCapacityFrame_.setWidth(std::max(1, w - locCapacityFrame_.x() - 20));
        locFreeSizeFrame_.setWidth(std::max(1, w - locFreeSizeFrame_.x() - 20));
    }
    adjustPopupView();
}

void QBZTScanLocation::setInfoFldSizeWidthMaxRigthX(double x)
{
    const int w = std::max(1, int(x) - locCapacityFrame_.x());
    locCapacityFrame_.setWidth(w);
    locFreeSizeFrame_.setWidth(w);
}

void QBZTScanLocation::setCheckButtonWidthMaxRigthX(double x)
{
    locCheckFrame_.setWidth(std::max(1, int(x) - locCheckFrame_.x()));
}

void QBZTScanLocation::showPriorityView(bool hidden)
{
    QBZTPriorityView* pv = priorityView();
    if (!pv)
        return;
    pv->setHidden(hidden);
    // Cleared first so that a folder, a small row or a hidden stepper does not keep an earlier
    // result.
    volumeFieldsHidden_ = false;
    if (isDisk_ && !isSmall_ && !hidden) {
        // The capacity text must end left of the stepper.
        const int limit = pv->frame().x() + 15;
        const int capEnd = locCapacityFrame_.x() + titleWidth(capacityText_, 9);
        // With the limit at 177 and the capacity starting at 114, a text 63 or wider hides the
        // volume fields.
        volumeFieldsHidden_ = capEnd >= limit || locInfoFrame2_.right() >= limit;
    }
    emit changed();
}

void QBZTScanLocation::adjustPopupView()
{
    // The exclusion pop-up is placed by the folder row's controller.
}

void QBZTScanLocation::managePriorityVisibility(bool visible, unsigned maxValue)
{
    QBZTPriorityView* pv = priorityView();
    if (!pv)
        return;
    pv->setPriorityViewIsVisible(visible);
    pv->setStepperMaxValue(maxValue);
    // Needed here for switching off, since adjustPriorityView() resizes the neighbours only while
    // the stepper is in use. For the same reason the view is hidden explicitly below.
    adjustOtherViews();
    adjustPriorityView();
    if (!visible)
        pv->setHidden(true);
    emit changed();
}

qint16 QBZTScanLocation::priorityValue() const
{
    QBZTPriorityView* pv = priorityView();
    // A result of 0 means either a value of 0 or a stepper that is out of use or hidden. Otherwise
    // the number is parsed from the field's text, not taken from the stepper.
    if (!pv || !pv->priorityViewIsVisible() || pv->isHidden())
        return 0;
    return qint16(pv->valueFieldInt());
}

void QBZTScanLocation::checkAction()
{
    // Reports the tick as it stands and toggles nothing; locView lets an observer find this row
    // through the registry.
    NotificationCenter::local().post(QStringLiteral("checkLocationWasTouched"), windowIdString_,
                                     {{QStringLiteral("tag"), tag_},
                                      {QStringLiteral("isChecked"), checked_},
                                      {QStringLiteral("locView"), ObjectRegistry::idOf(this)}});
}

void QBZTScanLocation::locImageAction()
{
    setIsSelected(!isSelected_);
    NotificationCenter::distributed().post(QStringLiteral("locationItemDidTouched"), windowIdString_);
}

void QBZTScanLocation::triangleAction(bool open)
{
    // A request for the state already held ends here, so it neither asks the gate nor repeats the
    // signals. With no gate set, every remaining request passes.
    if (!hasTriangle() || !triangleEnabled_ || open == triangleOpen_)
        return;
    if (toggleGate_ && !toggleGate_()) {
        Beep();
        emit changed();    // the triangle shows its state again
        return;
    }
    // Set before anything is announced, so listeners already read the new state. Opening also
    // posts a notification under the row's own identity; closing only emits its signal.
    triangleOpen_ = open;
    emit changed();
    if (open) {
        NotificationCenter::local().post(QStringLiteral("TriangleDidOpenNotification"),
                                         ObjectRegistry::idString(this));
        emit triangleDidOpen();
    } else {
        emit triangleDidClose();
    }
}

void QBZTScanLocation::setLocCheck(bool on)
{
    checked_ = on;
    // The tick decides whether the stepper shows, so the strip is worked out again.
    adjustPriorityView();
    emit changed();
}

void QBZTScanLocation::setName(const QString& name)
{
    name_ = name;
    layoutControls();
}

void QBZTScanLocation::setIcon(const QIcon& icon)
{
    icon_ = icon;
    emit changed();
}

void QBZTScanLocation::setVolumeTexts(const QString& capacity, const QString& freeSize)
{
    capacityText_ = capacity;
    freeSizeText_ = freeSize;
    emit changed();
}

void QBZTScanLocation::setIsLocked(bool on)
{
    isLocked_ = on;
    emit changed();
}

QString QBZTScanLocation::displayedPath() const
{
    const QString home = QDir::homePath();
    if (path_ == home)
        return QStringLiteral("~");
    // The slash keeps a sibling such as /home/annex from being shortened when home is /home/ann.
    // The cut leaves the slash in place, giving ~/Music.
    if (path_.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path_.mid(home.size());
    return path_;
}

void QBZTScanLocation::setTriangleEnabled(bool on)
{
    triangleEnabled_ = on;
    emit changed();
}

void QBZTScanLocation::setIsSelected(bool on)
{
    isSelected_ = on;
    emit changed();
}

void QBZTScanLocation::setImLastDisk(bool on, bool) { imLastDisk_ = on; }

void QBZTScanLocation::setPath(const QString& path)
{
    path_ = path;
    emit changed();
}

void QBZTScanLocation::setIsAnimating(bool on)
{
    isAnimating_ = on;
    emit changed();
}

void QBZTScanLocation::setAnimatioProgress(double p)
{
    progress_ = p;
    emit changed();
}

void QBZTScanLocation::setIsDisk(bool on)
{
    isDisk_ = on;
    layoutControls();
}

void QBZTScanLocation::isSmartFolder(bool on)
{
    isSmartFolder_ = on;
    emit changed();
}

void QBZTScanLocation::setIsSmall(bool on)
{
    isSmall_ = on;
    layoutControls();
}

double QBZTScanLocation::separatorFraction() const
{
    if (isSmall_ && !triangleOpen_ && !isAnimating_)
        return 0;
    // A closed row in animation follows the progress but not below 0.8: 0.3 gives 0.8 and 0.9
    // stays 0.9. An open row has full strength even while animating.
    if (isAnimating_ && !triangleOpen_)
        return std::max(progress_, 0.8);
    return 1.0;
}

QRect QBZTScanLocation::selectionHighlightRect() const
{
    if (!isSelected_ || isAnimating_)
        return {};
    // A big row marks only its icon, 36 points grown to 40; a small row's highlight runs from the
    // icon to the end of the check box.
    if (!isSmall_)
        return locImageFrame_.adjusted(-2, -2, 2, 2);
    return QRect(locImageFrame_.x() - 1, locImageFrame_.y() - 1,
                 locCheckFrame_.right() - locImageFrame_.x() + 2, locImageFrame_.height() + 1);
}

} // namespace ferrow
