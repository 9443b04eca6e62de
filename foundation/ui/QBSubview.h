#pragma once
// A pane base view without behaviour of its own.
#include "foundation/ui/NSView_extension.h"

namespace ferrow {

class QBSubview : public NSView_extension {
    Q_OBJECT
public:
    explicit QBSubview(QWidget* parent = nullptr);
};

} // namespace ferrow
