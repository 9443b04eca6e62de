#pragma once
// The widgets of the Music and Photo panes: one real control per named
// control of the pane's logic, laid out in the rows' boxes, with their
// signals sent to the logic's actions.
class QWidget;

namespace ferrow {

class QBZTCriteriaPaneView;
class QBZTPhotoView;
class QBZTSongView;
class QBZTCriteriaSuperview;

// Builds the pane's widget (bound to the pane's frame and visibility) and
// answers it; the widget goes with the pane.
QBZTCriteriaPaneView* BuildSongPaneView(QBZTSongView* pane);
QBZTCriteriaPaneView* BuildPhotoPaneView(QBZTPhotoView* pane);
// Builds the widget of a Music or Photo pane; false for other panes.
bool BuildMediaPaneView(QBZTCriteriaSuperview* pane);

} // namespace ferrow
