#pragma once
// The widgets of the Common attributes, Files and packages, Miscellaneous
// and Special panes, built in code. Each builder makes the pane's controls,
// hands their adapters to the pane as its outlets, wires every control to the
// pane's action, and binds the widget to the pane's frame.
namespace ferrow {

class QBZTCriteriaSuperview;

// Builds the widget when the pane is one of the four; false otherwise.
bool BuildBuiltInPaneView(QBZTCriteriaSuperview* pane);

} // namespace ferrow
