// Which thread may change each comparison tree.
#include "engine/QBZTSearchController.h"

#include <QThread>
#include <QtDebug>

namespace ferrow {

namespace {

// Each thread has its own copy, false at first, so a thread that never sets it runs
// secondTestProcess in full.
thread_local bool tGatheringOnly = false;

} // namespace

void QBZTSearchController::setGatheringOnlyThread(bool on)
{
    tGatheringOnly = on;
}

bool QBZTSearchController::isGatheringOnlyThread()
{
    return tGatheringOnly;
}

void QBZTSearchController::takeImageTreeOwnership()
{
    imageTreeOwner = QThread::currentThreadId();
}

// The tree is recognised by the address of its root slot, so callers must pass the member itself;
// a root held anywhere else is not checked.
void QBZTSearchController::checkTreeOwnership(const std::unique_ptr<TreeToCheck>& root)
{
    std::atomic<Qt::HANDLE>* owner = nullptr;
    if (&root == &checkTree)
        owner = &checkTreeOwner;
    else if (&root == &checkTreeForImages)
        owner = &imageTreeOwner;
    if (!owner)
        return;
    const Qt::HANDLE self = QThread::currentThreadId();
    if (!root) {
        // A new root: the tree is this thread's from now on.
        owner->store(self);
        return;
    }
    const Qt::HANDLE expected = owner->load();
    if (expected == self)
        return;
    // Q_ASSERT_X expands to nothing in release builds, where this count is the only trace and
    // addNode goes on to insert.
    insertionsOffOwnThread.fetch_add(1);
    Q_ASSERT_X(false, "addNode", "a comparison tree is changed off the thread that owns it");
}

} // namespace ferrow
