/*
 * Decides which home-page tile is drawn highlighted or pressed, and when a click opens its
 * collection. Entering a tile sets the current row and starts a timer, whose timeout copies it to
 * the shown row; a press skips the wait. The owner, row and mouse-down flag live in one static
 * shared by the trackers, so a drag begun in one view holds back highlights in the others.
 */
#include "guided/QBCViewTracker.h"

#include <QPointer>

namespace ferrow {

namespace {
// The tracking area highlighted now, over every tile view, and the mouse-down flag.
struct Shared {
    QPointer<const QObject> owner;
    int row = -1;
    bool mouseDown = false;
};
Shared& shared()
{
    static Shared s;
    return s;
}
bool isShared(const QObject* owner, int row)
{
    return shared().owner == owner && shared().row == row;
}
} // namespace

QBCViewTracker::QBCViewTracker(QObject* parent) : QObject(parent)
{
    delay_.setSingleShot(true);
    delay_.setInterval(kHighlightDelayMs);
    connect(&delay_, &QTimer::timeout, this, [this] {
        shownRow_ = currRow_;
        emit needsDisplay();
    });
}

QBCViewTracker::~QBCViewTracker()
{
    // The mouse-down flag is kept, as the press may still be going on over another view.
    if (shared().owner == this)
        shared() = Shared{nullptr, -1, shared().mouseDown};
}

bool QBCViewTracker::sharedMouseDown() { return shared().mouseDown; }
void QBCViewTracker::resetShared() { shared() = Shared{}; }

void QBCViewTracker::setCurrArea(int row, bool delayed)
{
    currRow_ = row;
    shared().owner = this;
    shared().row = row;
    if (delayed) {
        // Starting again restarts the wait, so a quick pass over several tiles shows just the last
        // one.
        delay_.start();
    } else {
        delay_.stop();
        shownRow_ = row;
        emit needsDisplay();
    }
}

void QBCViewTracker::mouseEntered(int row)
{
    inside_.insert(row);
    if (!shared().mouseDown || isShared(this, row))
        setCurrArea(row, true);
}

void QBCViewTracker::mouseExited(int row)
{
    // The shared owner and row stay, so a pressed tile is known again when the drag returns.
    inside_.remove(row);
    if (currRow_ == row) {
        currRow_ = -1;
        delay_.stop();
    }
    if (shownRow_ == row)
        shownRow_ = -1;
    emit needsDisplay();
}

void QBCViewTracker::mouseDown(int row, bool hitInside)
{
    hitInsideRow_ = hitInside ? row : -1;
    if (row >= 0 && hitInside && currRow_ != row)
        setCurrArea(row, false);
    else if (row >= 0 && hitInside && shownRow_ != row)
        setCurrArea(row, false);   // pressed before the delay ran out
    shared().mouseDown = true;
    emit needsDisplay();
}

int QBCViewTracker::mouseUp(int row, int tag)
{
    const int open = row >= 0 && inside_.contains(row) ? tag : 0;
    hitInsideRow_ = -1;
    // Reset before openCollection is emitted, so its receivers already see the mouse as up.
    shared().owner = nullptr;
    shared().row = -1;
    shared().mouseDown = false;
    emit needsDisplay();
    if (open > 0)
        emit openCollection(open);
    return open;
}

void QBCViewTracker::updateTrackingAreas()
{
    delay_.stop();
    currRow_ = shownRow_ = -1;
    inside_.clear();
    if (shared().owner == this) {
        shared().owner = nullptr;
        shared().row = -1;
    }
    emit needsDisplay();
}

} // namespace ferrow
