#pragma once
// The delegate of a window, as its views ask it whether the window is active.
#include "foundation/WindowActiveSource.h"

class QWidget;

namespace ferrow {

// Makes delegate the delegate of window (null clears it). The delegate must
// outlive the window or be cleared first.
void setWindowDelegate(QWidget* window, WindowActiveSource* delegate);
// The delegate of the widget's window: the window itself when it answers, else
// the one set with setWindowDelegate(); null when there is none.
WindowActiveSource* windowDelegate(const QWidget* widget);

} // namespace ferrow
