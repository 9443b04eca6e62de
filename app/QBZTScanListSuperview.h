#pragma once
// The common base of the views of the locations list (the location rows and
// the priority view), their priority fields and their drawing rules, and the
// small priority stepper of a row with its controller.
//
// These are the views' logic: geometry in Qt's coordinates (y downward) kept
// in the inherited ViewState, values and flags; the widgets of
// app/ui/QBZTScanListScroll.h draw them and forward the user's clicks.
#include "foundation/ViewState.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <memory>

namespace ferrow {

class QBZTPriorityView;

class QBZTScanListSuperview : public ViewState {
    Q_OBJECT
public:
    explicit QBZTScanListSuperview(QObject* parent = nullptr);

    void awakeFromNib();
    // Always stores 285, whatever is given.
    void setPriorityViewMaxLeft(double);
    void setPriorityViewMinLeft(double x) { priorityViewMinLeft_ = x; }
    void setPriorityViewMaxWidth(double w) { priorityViewMaxWidth_ = w; }
    void setPriorityViewIsVisible(bool on) { priorityViewIsVisible_ = on; }
    bool priorityViewIsVisible() const { return priorityViewIsVisible_; }
    double priorityViewMinLeft() const { return priorityViewMinLeft_; }
    double priorityViewMaxLeft() const { return priorityViewMaxLeft_; }
    double priorityViewMaxWidth() const { return priorityViewMaxWidth_; }
    // Has no effect: the stepper keeps the range it was built with.
    void setStepperMaxValue(unsigned) {}

    // Lays the priority strip's controls out in its 22-point strip.
    void adjustPriorityViewItems();
    QRect priorityTxtFrame() const { return priorityTxtFrame_; }
    QRect priorityStepperFrame() const { return priorityStepperFrame_; }
    QRect priorityValueFldFrame() const { return priorityValueFldFrame_; }
    QRect priorityDivideTxtFrame() const { return priorityDivideTxtFrame_; }

    // The drawing rules (the widgets paint with them).
    // The box of an open row: same x and width, top raised by a quarter of
    // the height, 1.5 times as high; `isSmall` changes nothing.
    static QRect closedRectWithRect(const QRect& rect, bool isSmall);
    // The band of the row at the height of a control.
    QRect hilightRectFromControl(const QRect& controlFrame) const;
    // The highlight around a rectangle: grown by 1 on each side, corner 3.
    static QRect hilitedRect(const QRect& rect) { return rect.adjusted(-1, -1, 1, 1); }
    // The grey of a separator line drawn at a fraction of its strength.
    static QColor horizontalLineColor(double fraction);
    // The open rectangle of the row's background: the bounds shortened by
    // the given rectangle's height.
    QRect openRectForLocationRect(const QRect& rect) const;

signals:
    // Something the widget shows changed.
    void changed();

protected:
    QRect priorityTxtFrame_{0, 0, 38, 16};
    QRect priorityStepperFrame_{0, 0, 16, 22};
    QRect priorityValueFldFrame_{0, 0, 28, 20};
    QRect priorityDivideTxtFrame_{0, 0, 8, 16};

private:
    double priorityViewMinLeft_ = 0;
    double priorityViewMaxLeft_ = 285;
    double priorityViewMaxWidth_ = 0;
    bool priorityViewIsVisible_ = false;
};

// The priority stepper of a row: a label, a stepper and a value field.
class QBZTPriorityView : public QBZTScanListSuperview {
    Q_OBJECT
public:
    explicit QBZTPriorityView(QObject* parent = nullptr) : QBZTScanListSuperview(parent) {}

    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 99;

    // The stepper was clicked: the field takes its value.
    void stepperAction(int stepperValue);
    // The field was edited: the stepper takes its integer value.
    void controlTextDidChange(const QString& text);
    // Both take the value.
    void setValue(int value);

    int stepperValue() const { return stepperValue_; }
    QString valueFieldText() const { return valueText_; }
    int valueFieldInt() const { return valueText_.toInt(); }
    bool divideTxtHidden() const { return divideTxtHidden_; }
    void setDivideTxtHidden(bool hidden);

private:
    int stepperValue_ = 0;
    QString valueText_ = QStringLiteral("0");
    bool divideTxtHidden_ = false;
};

// Builds a row's priority view.
class QBZTPriorityCntrl {
public:
    // Null when the view cannot be built.
    static std::unique_ptr<QBZTPriorityCntrl> init(QObject* viewParent);
    QBZTPriorityView* priorityView() const { return priorityView_; }

private:
    // The building function of the priority strip.
    bool Priority(QObject* viewParent);
    QBZTPriorityView* priorityView_ = nullptr;
};

} // namespace ferrow
