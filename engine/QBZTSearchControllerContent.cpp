// Size and content comparison.
#include "engine/QBZTSearchController.h"

namespace ferrow {

qint16 QBZTSearchController::compareForSameSize(TreeToCheck* inTree, TreeToCheck* newNode)
{
    const quint64 a = inTree->item.dataSize + inTree->item.rsrcSize;
    const quint64 b = newNode->item.dataSize + newNode->item.rsrcSize;
    return a == b ? 0 : (b < a ? -1 : 1);
}

void QBZTSearchController::isImageContent(SearchItemInfo* item)
{
    item->isImageContent = false;
}

} // namespace ferrow
