// Tells ThreadSanitizer about Qt's own synchronisation. Debian's Qt is not
// built with the sanitizer: the slow paths of its mutexes, its wait
// conditions, semaphores and read-write locks run on futexes the sanitizer
// never sees, and so does the hand-over of a queued call or a posted event to
// the thread that runs it. Every access our code makes on either side of such
// a hand-over is then reported as a race.
//
// Loaded with LD_PRELOAD into a program built with -fsanitize=thread, this
// library takes the place of those entry points (same names and symbol
// version as in libQt6Core and libQt6Widgets), calls the real ones, and
// marks the order they establish with the sanitizer's acquire and release:
//  - a mutex, recursive mutex or read-write lock: release before unlocking,
//    acquire after locking (the inline fast paths are atomics compiled into
//    our code, on the same address, and seen already);
//  - a wait condition: the mutex released before the wait and acquired after
//    it, the condition released by a wake and acquired after the wait;
//  - a semaphore: released by release(), acquired by a successful acquire;
//  - events and queued calls: every post, emission or invocation from our
//    code releases one token that every delivery acquires. That is coarser
//    than the real order (it may hide a race between two unrelated events),
//    never finer.
#include <QThread>
#include <QVariant>

#include <dlfcn.h>

#include <cstdint>
#include <functional>

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
void __tsan_mutex_pre_lock(void* addr, unsigned flags);
void __tsan_mutex_post_lock(void* addr, unsigned flags, int recursion);
void __tsan_mutex_pre_unlock(void* addr, unsigned flags);
int __tsan_mutex_post_unlock(void* addr, unsigned flags);
}

namespace {

char eventToken;

// QDeadlineTimer's layout, passed by value as the real one is.
struct Deadline {
    std::int64_t t1;
    unsigned t2;
    int type;
};

template <typename Fn>
Fn real(const char* name)
{
    void* p = dlvsym(RTLD_NEXT, name, "Qt_6");
    if (!p)
        p = dlsym(RTLD_NEXT, name);
    return reinterpret_cast<Fn>(p);
}

#define REAL(type, name) static const auto fn = real<type>(name)

} // namespace

extern "C" {

// ---- QBasicMutex ------------------------------------------------------------------------
void _ZN11QBasicMutex12lockInternalEv(void* self)
{
    REAL(void (*)(void*), "_ZN11QBasicMutex12lockInternalEv");
    fn(self);
    __tsan_acquire(self);
}

bool _ZN11QBasicMutex12lockInternalEi(void* self, int timeout)
{
    REAL(bool (*)(void*, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = fn(self, timeout);
    if (locked)
        __tsan_acquire(self);
    return locked;
}

void _ZN11QBasicMutex14unlockInternalEv(void* self)
{
    REAL(void (*)(void*), "_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(self);
    fn(self);
}

// ---- QRecursiveMutex --------------------------------------------------------------------
bool _ZN15QRecursiveMutex7tryLockEi(void* self, int timeout)
{
    REAL(bool (*)(void*, int), "_ZN15QRecursiveMutex7tryLockEi");
    const bool locked = fn(self, timeout);
    if (locked)
        __tsan_acquire(self);
    return locked;
}

void _ZN15QRecursiveMutex6unlockEv(void* self)
{
    REAL(void (*)(void*), "_ZN15QRecursiveMutex6unlockEv");
    __tsan_release(self);
    fn(self);
}

// ---- QWaitCondition ---------------------------------------------------------------------
// Qt's headers tell the sanitizer of a QMutex's lock and unlock in our code;
// a wait unlocks and locks it again inside Qt, which is told here too, or the
// next lock by another thread would be taken for a double lock.
namespace {
void unlockedForWait(void* mutex)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_release(mutex);
    __tsan_mutex_post_unlock(mutex, 0);
}
void lockedAfterWait(void* mutex)
{
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_acquire(mutex);
    __tsan_mutex_post_lock(mutex, 0, 0);
}
} // namespace

bool _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(void* self, void* mutex, Deadline deadline)
{
    REAL(bool (*)(void*, void*, Deadline), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    unlockedForWait(mutex);
    const bool woken = fn(self, mutex, deadline);
    lockedAfterWait(mutex);
    __tsan_acquire(self);
    return woken;
}

bool _ZN14QWaitCondition4waitEP6QMutexm(void* self, void* mutex, unsigned long time)
{
    REAL(bool (*)(void*, void*, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    unlockedForWait(mutex);
    const bool woken = fn(self, mutex, time);
    lockedAfterWait(mutex);
    __tsan_acquire(self);
    return woken;
}

bool _ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer(void* self, void* lock, Deadline deadline)
{
    REAL(bool (*)(void*, void*, Deadline), "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    __tsan_release(lock);
    const bool woken = fn(self, lock, deadline);
    __tsan_acquire(self);
    __tsan_acquire(lock);
    return woken;
}

void _ZN14QWaitCondition7wakeOneEv(void* self)
{
    REAL(void (*)(void*), "_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(self);
    fn(self);
}

void _ZN14QWaitCondition7wakeAllEv(void* self)
{
    REAL(void (*)(void*), "_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(self);
    fn(self);
}

// ---- QSemaphore -------------------------------------------------------------------------
void _ZN10QSemaphore7acquireEi(void* self, int n)
{
    REAL(void (*)(void*, int), "_ZN10QSemaphore7acquireEi");
    fn(self, n);
    __tsan_acquire(self);
}

bool _ZN10QSemaphore10tryAcquireEi(void* self, int n)
{
    REAL(bool (*)(void*, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool got = fn(self, n);
    if (got)
        __tsan_acquire(self);
    return got;
}

bool _ZN10QSemaphore10tryAcquireEii(void* self, int n, int timeout)
{
    REAL(bool (*)(void*, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool got = fn(self, n, timeout);
    if (got)
        __tsan_acquire(self);
    return got;
}

void _ZN10QSemaphore7releaseEi(void* self, int n)
{
    REAL(void (*)(void*, int), "_ZN10QSemaphore7releaseEi");
    __tsan_release(self);
    fn(self, n);
}

// ---- QReadWriteLock ---------------------------------------------------------------------
void _ZN14QReadWriteLock11lockForReadEv(void* self)
{
    REAL(void (*)(void*), "_ZN14QReadWriteLock11lockForReadEv");
    fn(self);
    __tsan_acquire(self);
}

void _ZN14QReadWriteLock12lockForWriteEv(void* self)
{
    REAL(void (*)(void*), "_ZN14QReadWriteLock12lockForWriteEv");
    fn(self);
    __tsan_acquire(self);
}

bool _ZN14QReadWriteLock14tryLockForReadEv(void* self)
{
    REAL(bool (*)(void*), "_ZN14QReadWriteLock14tryLockForReadEv");
    const bool got = fn(self);
    if (got)
        __tsan_acquire(self);
    return got;
}

bool _ZN14QReadWriteLock15tryLockForWriteEv(void* self)
{
    REAL(bool (*)(void*), "_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool got = fn(self);
    if (got)
        __tsan_acquire(self);
    return got;
}

void _ZN14QReadWriteLock6unlockEv(void* self)
{
    REAL(void (*)(void*), "_ZN14QReadWriteLock6unlockEv");
    __tsan_release(self);
    fn(self);
}

// ---- Threads ----------------------------------------------------------------------------
// The end of a thread's run happens before a wait on it returns: the thread
// releases itself as its last act (its finished signal, emitted in the thread
// with a direct connection), and the wait acquires it.
void _ZN7QThread5startENS_8PriorityE(QThread* self, int priority)
{
    REAL(void (*)(QThread*, int), "_ZN7QThread5startENS_8PriorityE");
    static const char* const kMarked = "tsanReleasesAtItsEnd";
    if (!self->property(kMarked).toBool()) {
        self->setProperty(kMarked, true);
        QObject::connect(self, &QThread::finished, [self] { __tsan_release(self); });
    }
    fn(self, priority);
}

bool _ZN7QThread4waitE14QDeadlineTimer(void* self, Deadline deadline)
{
    REAL(bool (*)(void*, Deadline), "_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = fn(self, deadline);
    if (ended) {
        __tsan_acquire(self);
        __tsan_acquire(&eventToken);
    }
    return ended;
}

// ---- The thread pool ---------------------------------------------------------------------
// A function handed to the pool runs on one of its threads after the hand-over;
// it is wrapped so that it acquires what the caller released.
namespace {
std::function<void()> afterHandOver(std::function<void()> run)
{
    std::function<void()> wrapped = [run = std::move(run)] {
        __tsan_acquire(&eventToken);
        run();
        __tsan_release(&eventToken);
    };
    // Released once the wrapper is made, so that its memory is handed over too.
    __tsan_release(&eventToken);
    return wrapped;
}
} // namespace

void _ZN11QThreadPool5startESt8functionIFvvEEi(void* self, std::function<void()>* run, int priority)
{
    REAL(void (*)(void*, std::function<void()>*, int), "_ZN11QThreadPool5startESt8functionIFvvEEi");
    std::function<void()> wrapped = afterHandOver(std::move(*run));
    __tsan_release(&eventToken);
    fn(self, &wrapped, priority);
}

bool _ZN11QThreadPool8tryStartESt8functionIFvvEE(void* self, std::function<void()>* run)
{
    REAL(bool (*)(void*, std::function<void()>*), "_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    std::function<void()> wrapped = afterHandOver(std::move(*run));
    __tsan_release(&eventToken);
    return fn(self, &wrapped);
}

// ---- Events and queued calls ------------------------------------------------------------
void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(void* receiver, void* event, int priority)
{
    REAL(void (*)(void*, void*, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&eventToken);
    fn(receiver, event, priority);
}

bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    void* object, void* slot, int type, void* ret)
{
    REAL(bool (*)(void*, void*, int, void*),
         "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    __tsan_release(&eventToken);
    const bool done = fn(object, slot, type, ret);
    __tsan_acquire(&eventToken);
    return done;
}

void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(void* sender, const void* meta, int index, void** argv)
{
    REAL(void (*)(void*, const void*, int, void**), "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(&eventToken);
    fn(sender, meta, index, argv);
    __tsan_acquire(&eventToken);
}

void _ZN11QMetaObject8activateEP7QObjectiPPv(void* sender, int index, void** argv)
{
    REAL(void (*)(void*, int, void**), "_ZN11QMetaObject8activateEP7QObjectiPPv");
    __tsan_release(&eventToken);
    fn(sender, index, argv);
    __tsan_acquire(&eventToken);
}

void _ZN11QMetaObject8activateEP7QObjectiiPPv(void* sender, int offset, int local, void** argv)
{
    REAL(void (*)(void*, int, int, void**), "_ZN11QMetaObject8activateEP7QObjectiiPPv");
    __tsan_release(&eventToken);
    fn(sender, offset, local, argv);
    __tsan_acquire(&eventToken);
}

// Every event the event loop delivers passes the application's notify (its
// table entry in libQt6Widgets is bound by name, so this one is taken).
bool _ZN12QApplication6notifyEP7QObjectP6QEvent(void* app, void* receiver, void* event)
{
    REAL(bool (*)(void*, void*, void*), "_ZN12QApplication6notifyEP7QObjectP6QEvent");
    __tsan_acquire(&eventToken);
    const bool handled = fn(app, receiver, event);
    // A blocking queued call returns to its caller once this delivery ends.
    __tsan_release(&eventToken);
    return handled;
}

bool _ZN16QCoreApplication15notifyInternal2EP7QObjectP6QEvent(void* receiver, void* event)
{
    REAL(bool (*)(void*, void*), "_ZN16QCoreApplication15notifyInternal2EP7QObjectP6QEvent");
    __tsan_acquire(&eventToken);
    const bool handled = fn(receiver, event);
    __tsan_release(&eventToken);
    return handled;
}

} // extern "C"
