// The search window's commands that act on its locations list.
#include "QBZTSearchPanel.h"

namespace ferrow {

void QBZTSearchPanel::locationsListCommand(int tag)
{
    Q_UNUSED(tag);
}

void QBZTSearchPanel::locationItemDidTouchedAction() {}

} // namespace ferrow
