/*
 * Counts each beep atomically, then plays the installed sound, kept in a function-local static, if
 * there is one.
 */
#include "AppBeep.h"

#include <atomic>

namespace ferrow {

namespace {
std::function<void()>& sound()
{
    static std::function<void()> s;
    return s;
}
std::atomic<int> beeps{0};
} // namespace

void Beep()
{
    ++beeps;
    if (sound())
        sound()();
}

void SetBeepSound(std::function<void()> s) { sound() = std::move(s); }

int BeepCount() { return beeps.load(); }

} // namespace ferrow
