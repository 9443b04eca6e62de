/*
 * Passes the parent to NSView_extension and adds nothing else.
 */
#include "foundation/ui/QBSubview.h"

namespace ferrow {

QBSubview::QBSubview(QWidget* parent) : NSView_extension(parent) {}

} // namespace ferrow
