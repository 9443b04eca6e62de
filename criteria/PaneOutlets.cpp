/*
 * Keeps a pane's controls by name and counts its beeps. plain_ remembers the in-memory control and
 * current_ the one in use, so replace() can swap in another while plain() still returns the
 * original.
 */
#include "PaneOutlets.h"

#include <atomic>

namespace ferrow {

PlainControl* PaneOutlets::add(const QString& name, CriteriaControl::Kind kind, int tag)
{
    // A control added earlier under the same name stays owned, so pointers to it remain valid.
    owned_.push_back(std::make_unique<PlainControl>(kind, tag));
    PlainControl* control = owned_.back().get();
    // A name already known keeps its place in the order and is not listed twice.
    if (!current_.contains(name))
        order_.append(name);
    plain_.insert(name, control);
    current_.insert(name, control);
    return control;
}

CriteriaControl* PaneOutlets::operator()(const QString& name) const
{
    CriteriaControl* control = current_.value(name);
    return control ? control : CriteriaControl::none();
}

PlainControl* PaneOutlets::plain(const QString& name) const
{
    return plain_.value(name);
}

void PaneOutlets::replace(const QString& name, CriteriaControl* control)
{
    if (!control)
        return;
    if (!current_.contains(name))
        order_.append(name);
    current_.insert(name, control);
}

namespace {
std::atomic<int> g_beeps{0};
std::function<void()>& beepSound()
{
    static std::function<void()> sound;
    return sound;
}
} // namespace

void PaneBeep()
{
    // Counted even when no sound is installed.
    ++g_beeps;
    if (beepSound())
        beepSound()();
}

int PaneBeepCount() { return g_beeps.load(); }

void SetPaneBeepSound(std::function<void()> sound) { beepSound() = std::move(sound); }

} // namespace ferrow
