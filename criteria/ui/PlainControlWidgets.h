#pragma once
// The widgets the pane builders make from a pane logic's plain controls.
//
// The criteria panes and the smart-basket panes both build their logic with
// plain controls first, then make a widget for each and put the widget's
// adapter in the plain control's place. The controls they draw alike (check
// boxes, pop-ups, radio cells, fields, labels) are made here; each builder
// lays them out and sizes them its own way.
#include "criteria/CriteriaControl.h"

#include <Qt>

#include <memory>

class QButtonGroup;
class QWidget;

namespace ferrow {

// One plain control made real: its widget, the adapter that takes its place
// in the logic, and for a matrix the group of its cells.
struct PlainWidget {
    QWidget* widget = nullptr;
    std::unique_ptr<CriteriaControl> adapter;
    QButtonGroup* cells = nullptr;
};

// A check box, pop-up, matrix, field or label with the plain control's title
// (and hidden second title), items, selection, check, text, editability and
// tag; nothing for the other kinds. A matrix lines its cells up along
// `cells`, `cellSpacing` apart (-1: the style's spacing).
PlainWidget MakePlainWidget(const PlainControl& plain, QWidget* parent, Qt::Orientation cells, int cellSpacing);

// Names the made widget and gives it the plain control's enabling, state and
// visibility.
void AdoptPlainState(const PlainControl& plain, const QString& name, const PlainWidget& made);

} // namespace ferrow
