#pragma once
// The named controls of a pane built in code.
//
// A pane's logic reaches each of its controls by the name its widget carries
// ("sNameCheck", "durationSlider", ...). At creation every name holds a
// control kept in memory, set up with the pane's items, titles and texts; when
// there is a display the pane's widget builds one real widget per name from
// that control and puts its adapter in place, so the same logic drives the
// screen. The controls in memory stay owned here.
#include "CriteriaControl.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ferrow {

class PaneOutlets {
public:
    // Makes the control in memory for a name (replacing any).
    PlainControl* add(const QString& name, CriteriaControl::Kind kind, int tag = 0);
    // The control under the name; CriteriaControl::none() when there is none.
    CriteriaControl* operator()(const QString& name) const;
    // The control made by add() for the name (the widget builder copies its
    // set-up), or null.
    PlainControl* plain(const QString& name) const;
    // Puts a control (not owned) in place of the name's.
    void replace(const QString& name, CriteriaControl* control);
    // The names in the order they were added.
    const QStringList& names() const { return order_; }

private:
    std::vector<std::unique_ptr<PlainControl>> owned_;
    QHash<QString, PlainControl*> plain_;
    QHash<QString, CriteriaControl*> current_;
    QStringList order_;
};

// The beep of a refused or clamped value. The widget library installs the
// real sound; every beep is counted so a test can see that one sounded.
void PaneBeep();
int PaneBeepCount();
void SetPaneBeepSound(std::function<void()> sound);

} // namespace ferrow
