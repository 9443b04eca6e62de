#pragma once
// The widget of the basic mode.
namespace ferrow {

// Makes the basic-mode controller build its widget when it is made.
void InstallBasicModeViews();

} // namespace ferrow
