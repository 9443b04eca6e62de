/*
 * Places the parts of a row's priority strip, supplies the rectangles and grey the rows are
 * painted with, and keeps the stepper and its text field in step. Frames are plain rectangles held
 * on the object; changed() tells the widget to read them again. The stepper view derives from the
 * same base as the row that holds it, so each has its own copy of the priority fields.
 */
#include "app/QBZTScanListSuperview.h"

#include <algorithm>

namespace ferrow {

namespace {
constexpr int kStripHeight = 22;
}

QBZTScanListSuperview::QBZTScanListSuperview(QObject* parent) : ViewState(parent) {}

void QBZTScanListSuperview::awakeFromNib() { priorityViewIsVisible_ = false; }

void QBZTScanListSuperview::setPriorityViewMaxLeft(double) { priorityViewMaxLeft_ = 285; }

void QBZTScanListSuperview::adjustPriorityViewItems()
{
    // 1. The label, centred in the strip.
    const int txtY = (kStripHeight - priorityTxtFrame_.height()) / 2;
    priorityTxtFrame_.moveTopLeft(QPoint(15, txtY));
    // 2. The divider beside it, on the label's line.
    priorityDivideTxtFrame_.moveTopLeft(QPoint(11, txtY));
    // 3. The stepper right of the label, 2 points over it.
    priorityStepperFrame_.moveTopLeft(QPoint(priorityTxtFrame_.x() + priorityTxtFrame_.width() - 2, -2));
    // 4. The value field right of the stepper.
    priorityValueFldFrame_.moveTopLeft(QPoint(priorityStepperFrame_.x() + priorityStepperFrame_.width() - 2,
                                              (kStripHeight - priorityValueFldFrame_.height()) / 2));
    emit changed();
}

QRect QBZTScanListSuperview::closedRectWithRect(const QRect& rect, bool)
{
    return QRect(rect.x(), rect.y() - rect.height() / 4, rect.width(), rect.height() * 3 / 2);
}

QRect QBZTScanListSuperview::hilightRectFromControl(const QRect& controlFrame) const
{
    return QRect(frame().x(), controlFrame.y(), frame().width(), controlFrame.height());
}

QColor QBZTScanListSuperview::horizontalLineColor(double fraction)
{
    // A weaker line is a lighter grey: 1.0 gives 0.58, 0.8 gives 0.725, and 0.58 or less gives
    // white. Zero or below counts as full strength.
    const double level = std::clamp(0.58 / (fraction > 0 ? fraction : 1.0), 0.0, 1.0);
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

QRect QBZTScanListSuperview::openRectForLocationRect(const QRect& rect) const
{
    const QRect bounds(QPoint(0, 0), frame().size());
    return bounds.adjusted(0, 0, 0, -rect.height());
}

void QBZTPriorityView::stepperAction(int stepperValue)
{
    stepperValue_ = std::clamp(stepperValue, kMinimum, kMaximum);
    valueText_ = QString::number(stepperValue_);
    emit changed();
}

void QBZTPriorityView::controlTextDidChange(const QString& text)
{
    // The text stays as typed and only the stepper is clamped: 150 stays in the field while the
    // stepper takes 99. Text that is no integer gives the stepper 0.
    valueText_ = text;
    stepperValue_ = std::clamp(text.trimmed().toInt(), kMinimum, kMaximum);
    emit changed();
}

void QBZTPriorityView::setValue(int value)
{
    stepperValue_ = std::clamp(value, kMinimum, kMaximum);
    valueText_ = QString::number(stepperValue_);
    emit changed();
}

void QBZTPriorityView::setDivideTxtHidden(bool hidden)
{
    divideTxtHidden_ = hidden;
    emit changed();
}

std::unique_ptr<QBZTPriorityCntrl> QBZTPriorityCntrl::init(QObject* viewParent)
{
    auto c = std::make_unique<QBZTPriorityCntrl>();
    if (!c->Priority(viewParent))
        return nullptr;
    return c;
}

bool QBZTPriorityCntrl::Priority(QObject* viewParent)
{
    // The controller holds a bare pointer and does not delete the view, which is handed viewParent
    // as its parent.
    priorityView_ = new QBZTPriorityView(viewParent);
    priorityView_->setObjectName(QStringLiteral("priorityView"));
    priorityView_->awakeFromNib();
    priorityView_->setFrame(QRect(0, 0, 86, 22));
    return true;
}

} // namespace ferrow
