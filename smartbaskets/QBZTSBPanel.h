#pragma once
// The smart-basket panel's window as its logic sees it: a state object whose
// registry number is the object of the panes' messages. It is always fully
// opaque. The sheet widget (smartbaskets/ui) shows it; without a display it
// stands alone.
#include "foundation/ViewState.h"

#include <functional>

namespace ferrow {

class QBZTSBPanel : public ViewState {
    Q_OBJECT
public:
    explicit QBZTSBPanel(QObject* parent = nullptr) : ViewState(parent) {}

    bool isOpaque() const { return true; }
    double alphaValue() const { return 1.0; }

    // Whether the sheet is the key window (the panes draw active or not).
    Q_INVOKABLE bool windowIsActive() const { return active_; }
    void setWindowIsActive(bool on) { active_ = on; }

    // The sheet is shown over the result window and until it ends.
    bool isSheetVisible() const { return visible_; }
    void beginSheet()
    {
        visible_ = true;
        emit sheetBegan();
    }
    void endSheet(int returnCode)
    {
        if (!visible_)
            return;
        visible_ = false;
        emit sheetEnded(returnCode);
    }

signals:
    void sheetBegan();
    void sheetEnded(int returnCode);

private:
    bool active_ = false;
    bool visible_ = false;
};

} // namespace ferrow
