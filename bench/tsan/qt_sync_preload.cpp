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
//
// It also mends one thing in the sanitizer itself: QProcess starts a program
// with clone(CLONE_VM | CLONE_VFORK), whose child runs on the parent's memory
// and thread-local storage. The sanitizer's clone handling then runs its
// after-fork code for the child on the parent thread's own state, and leaves
// that thread ignoring every synchronisation (and reporting nothing) for the
// rest of the run: its mutexes, condition variables and hand-overs are then
// unseen and the other threads' accesses are reported against it. Such a
// clone is made a copy-on-write one here (CLONE_VFORK kept: the parent still
// waits until the child has run the program).
#include <QObject>
#include <QThread>
#include <QVariant>

#include <dlfcn.h>
#include <link.h>
#include <sched.h>

#include <cstdarg>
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

// Whether pc lies in the program itself (all of our code, built with the
// sanitizer) rather than in a library such as Qt's or one of its plugins.
bool inTheProgram(const void* pc)
{
    struct Segments {
        std::uintptr_t begin[16] = {}, end[16] = {};
        int count = 0;
    };
    static const Segments segments = [] {
        Segments s;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                auto* s = static_cast<Segments*>(data);
                for (int i = 0; i < info->dlpi_phnum && s->count < 16; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_LOAD)
                        continue;
                    s->begin[s->count] = info->dlpi_addr + ph.p_vaddr;
                    s->end[s->count] = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
                    ++s->count;
                }
                return 1; // the first object is the program
            },
            &s);
        return s;
    }();
    const auto at = reinterpret_cast<std::uintptr_t>(pc);
    for (int i = 0; i < segments.count; ++i)
        if (at >= segments.begin[i] && at < segments.end[i])
            return true;
    return false;
}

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
// next lock by another thread would be taken for a double lock. A wait called
// from a library (a Qt plugin waits on its own mutexes) is on a mutex whose
// lock the sanitizer never saw: only the order is marked there.
namespace {
void unlockedForWait(void* mutex, bool annotated)
{
    if (annotated)
        __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_release(mutex);
    if (annotated)
        __tsan_mutex_post_unlock(mutex, 0);
}
void lockedAfterWait(void* mutex, bool annotated)
{
    if (annotated)
        __tsan_mutex_pre_lock(mutex, 0);
    __tsan_acquire(mutex);
    if (annotated)
        __tsan_mutex_post_lock(mutex, 0, 0);
}
} // namespace

bool _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(void* self, void* mutex, Deadline deadline)
{
    REAL(bool (*)(void*, void*, Deadline), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    const bool annotated = inTheProgram(__builtin_return_address(0));
    unlockedForWait(mutex, annotated);
    const bool woken = fn(self, mutex, deadline);
    lockedAfterWait(mutex, annotated);
    __tsan_acquire(self);
    return woken;
}

bool _ZN14QWaitCondition4waitEP6QMutexm(void* self, void* mutex, unsigned long time)
{
    REAL(bool (*)(void*, void*, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    const bool annotated = inTheProgram(__builtin_return_address(0));
    unlockedForWait(mutex, annotated);
    const bool woken = fn(self, mutex, time);
    lockedAfterWait(mutex, annotated);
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

// A thread seen finished has released itself (see above).
bool _ZNK7QThread10isFinishedEv(QThread* self)
{
    REAL(bool (*)(QThread*), "_ZNK7QThread10isFinishedEv");
    const bool finished = fn(self);
    if (finished)
        __tsan_acquire(self);
    return finished;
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
// A call handed to another thread is shared by the two: the thread that
// runs it and the one that handed it over each drop a reference (inside Qt,
// unseen), and the last one deletes it, after the other has run it or let it
// go. The call is wrapped so that every use of it is ordered after the
// previous one: made, run, deleted.
namespace {
class HandedOverCall : public QtPrivate::QSlotObjectBase {
public:
    explicit HandedOverCall(QtPrivate::QSlotObjectBase* call)
        : QSlotObjectBase(&impl)
        , call_(call)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* wrapper = static_cast<HandedOverCall*>(self);
        __tsan_acquire(wrapper);
        switch (which) {
        case Destroy:
            wrapper->call_->destroyIfLastRef();
            delete wrapper;
            return;
        case Call:
            wrapper->call_->call(receiver, args);
            break;
        case Compare:
            *ret = wrapper->call_->compare(args);
            break;
        }
        __tsan_release(wrapper);
    }

    QtPrivate::QSlotObjectBase* call_;
};
} // namespace

void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(void* receiver, void* event, int priority)
{
    REAL(void (*)(void*, void*, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&eventToken);
    fn(receiver, event, priority);
}

bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QtPrivate::QSlotObjectBase* slot, int type, void* ret)
{
    REAL(bool (*)(QObject*, QtPrivate::QSlotObjectBase*, int, void*),
         "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    __tsan_release(&eventToken);
    const bool done = fn(object, new HandedOverCall(slot), type, ret);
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

// ---- Descriptors --------------------------------------------------------------------------
// The sanitizer ignores what Qt's libraries call (the suppressions), a close
// among them: a descriptor our code opened and handed to a QFile, closed by
// it, stayed open in the sanitizer's books, and the next open that got its
// number was taken for a race with the first. Calls made from here are not
// ignored, so every close is told.
int close(int fd)
{
    static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    return next(fd);
}

// ---- Starting a program ------------------------------------------------------------------
int clone(int (*run)(void*), void* stack, int flags, void* arg, ...)
{
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    va_list more;
    va_start(more, arg);
    void* parentTid = va_arg(more, void*);
    void* tls = va_arg(more, void*);
    void* childTid = va_arg(more, void*);
    va_end(more);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD))
        flags &= ~CLONE_VM;
    return next(run, stack, flags, arg, parentTid, tls, childTid);
}

} // extern "C"
