#pragma once
// The widgets of the criteria panes and of their container.
class QWidget;

namespace ferrow {

class QBZTCriteriaSuperview;

// Makes the pane loaders build a widget for every pane they make.
void InstallCriteriaPaneViews();
// The widget that shows the container: its panes' widgets are placed in it
// as the container's logic adds them.
QWidget* MakeCriteriaContainerView(QBZTCriteriaSuperview* container, QWidget* parent);

} // namespace ferrow
