#pragma once
// The system beep, as the logic of the windows sounds it. The widget library
// installs the real sound at start-up; without it nothing is heard. Every
// beep is counted, so a test can see that one sounded.
#include <functional>

namespace ferrow {

void Beep();
void SetBeepSound(std::function<void()> sound);
int BeepCount();

} // namespace ferrow
