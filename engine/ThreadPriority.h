#pragma once
// Priorities of the threads of a search, as fractions from 0 to 1 (0.5 for
// an ordinary thread), and the beep the engine sounds when one is refused.
//
// On Linux a priority is the nice value of the calling thread, counted from
// the nice value of the process: 1.0 keeps it, every lower priority adds
// (1.0 - priority) x 10, rounded (0.6 adds 4, 0.4 adds 6), up to 19. An
// ordinary user may always lower a thread's priority, never raise it above
// the process's, so the highest priority asked is the process's own.
#include <functional>

namespace ferrow {

// The nice value added to the process's for that priority.
int niceIncrementForPriority(double priority);

// Sets the calling thread's priority; false when the system refused it.
// Goes through the setter installed with setThreadPrioritySetter when there
// is one.
bool setCurrentThreadPriority(double priority);
// Sets the priority without the installed setter.
bool setCurrentThreadPriorityOfSystem(double priority);
// Tests: every priority the engine asks goes to setter instead (empty: the
// system again).
void setThreadPrioritySetter(std::function<bool(double)> setter);

// The engine's beep: a line in the log, and the sound installed with
// setEngineBeepSound (called on the thread that beeps). Every beep is
// counted.
void engineBeep(const char* why);
void setEngineBeepSound(std::function<void()> sound);
int engineBeepCount();

} // namespace ferrow
