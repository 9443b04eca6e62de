// The first-pass filter of a search.
#include "engine/QBZTSearchController.h"

namespace ferrow {

bool QBZTSearchController::checkForNoSameUniqueCriteria(SearchItemInfo* item)
{
    Q_UNUSED(item);
    return true;
}

bool QBZTSearchController::checkPermissions(const SearchPermissionInfo& permissions)
{
    Q_UNUSED(permissions);
    return true;
}

bool QBZTSearchController::isSoundItem(const SearchItemInfo* item)
{
    Q_UNUSED(item);
    return false;
}

} // namespace ferrow
