/*
 * Sets thread priorities through the system or an installed setter, and sounds the engine's beep.
 * Both hooks live in function-local statics guarded by one mutex. Callers copy a hook under the
 * lock and run the copy after releasing it, so a hook may itself install another without
 * deadlocking.
 */
#include "engine/ThreadPriority.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

namespace ferrow {

namespace {

std::mutex& hooksMutex()
{
    static std::mutex m;
    return m;
}

std::function<bool(double)>& prioritySetter()
{
    static std::function<bool(double)> s;
    return s;
}

std::function<void()>& beepSound()
{
    static std::function<void()> s;
    return s;
}

std::atomic<int> beeps{0};

} // namespace

int niceIncrementForPriority(double priority)
{
    const double p = std::clamp(priority, 0.0, 1.0);
    return int(std::lround((1.0 - p) * 10.0));
}

bool setCurrentThreadPriorityOfSystem(double priority)
{
    // The process's nice value is that of its first thread.
    errno = 0;
    // getpriority can rightly answer -1 as a nice value, so a failure shows only in errno, which
    // is why it is cleared first.
    const int base = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    if (base == -1 && errno != 0)
        return false;
    // With a process at 12 and priority 0.0, 12 + 10 is capped at 19, the weakest nice value.
    const int nice = std::min(19, base + niceIncrementForPriority(priority));
    // Linux applies PRIO_PROCESS with a thread id to that one thread.
    return ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice) == 0;
}

bool setCurrentThreadPriority(double priority)
{
    std::function<bool(double)> setter;
    {
        std::lock_guard lock(hooksMutex());
        setter = prioritySetter();
    }
    return setter ? setter(priority) : setCurrentThreadPriorityOfSystem(priority);
}

void setThreadPrioritySetter(std::function<bool(double)> setter)
{
    std::lock_guard lock(hooksMutex());
    prioritySetter() = std::move(setter);
}

void engineBeep(const char* why)
{
    qWarning("search: %s", why);
    ++beeps;
    std::function<void()> sound;
    {
        std::lock_guard lock(hooksMutex());
        sound = beepSound();
    }
    if (sound)
        sound();
}

void setEngineBeepSound(std::function<void()> sound)
{
    std::lock_guard lock(hooksMutex());
    beepSound() = std::move(sound);
}

int engineBeepCount() { return beeps.load(); }

} // namespace ferrow
