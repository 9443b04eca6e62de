#pragma once
// Makes a widget follow a ViewState: its geometry, its visibility and its
// opacity (a fade of the logic is an opacity effect here).
class QWidget;

namespace ferrow {

class ViewState;

void bindViewState(ViewState* state, QWidget* widget);

} // namespace ferrow
