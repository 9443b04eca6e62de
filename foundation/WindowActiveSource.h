#pragma once
// What a window's delegate answers to the views that draw themselves in the
// window's active or inactive look: the search window and the smart-basket
// panel implement it. A window makes its delegate known to its views with
// setWindowDelegate() (foundation/ui/WindowDelegate.h).
namespace ferrow {

class WindowActiveSource {
public:
    virtual ~WindowActiveSource() = default;
    // YES while the window is the key window (for the search window: while
    // any search window is key).
    virtual bool windowIsActive() const = 0;
    // Whether the delegate is a search window: the black title field follows
    // the active state only there.
    virtual bool isSearchWindow() const { return false; }
};

} // namespace ferrow
