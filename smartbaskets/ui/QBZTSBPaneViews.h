#pragma once
// The widgets of the four smart-basket panes: a title band in the pane's
// colour, then each section's rows (check box and controls) in a tinted box.
// Every named control of the pane's logic gets a real control whose adapter
// takes its place; the several-choice label pop-ups, the location list and
// the library outlines mirror the logic. The behaviour stays in the panes.
#include <QColor>
#include <QImage>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace ferrow {

class QBZTSBCriteriaSuperview;

// The widget of an Attributes, Misc, Music or Photo pane (null for any
// other view). The widget goes with the pane.
QWidget* BuildSBPaneView(QBZTSBCriteriaSuperview* pane, QWidget* parent = nullptr);

// Where the save and remove items of the Attributes pane's type and
// extension menus send their requests ("window", "key", "stringToSave",
// "notification"; "windowName" for a removal): the program's shared save and
// remove sheets, installed with them.
using SBSavedSetSheets = std::function<void(const QVariantMap& request, bool remove)>;
void SetSBSavedSetSheets(SBSavedSetSheets sheets);

// The icon of an item of the Misc pane's location-label menus: a tick (when
// ticked) and the label's image (8 x 16) side by side.
QImage SBLabelMenuIcon(const QImage& label, bool ticked, const QColor& tickColour);

// Registers the four panes' loaders (and, with a panel sheet, their views).
void InstallSmartBasketPaneViews();

} // namespace ferrow
