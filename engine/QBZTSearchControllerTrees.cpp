// The second pass of a search: comparison trees and duplicate groups.
#include "engine/QBZTSearchController.h"

#include <QMutexLocker>

namespace ferrow {

void QBZTSearchController::secondTestProcess()
{
    secondTestProcessWithArray(itemInfoCStyle);
    secondTestProcessWithArray(itemInfoCStyleForImages);
}

void QBZTSearchController::secondTestProcessWithArray(ItemInfoArrayCStyle& queue)
{
    for (;;) {
        SearchItemInfo item;
        {
            QMutexLocker lock(&notificationLock);
            if (queue.empty())
                return;
            item = std::move(queue.front());
            queue.pop_front();
        }
        secondTestForItem(std::move(item));
    }
}

void QBZTSearchController::secondTestForItem(SearchItemInfo item)
{
    auto node = newTreeToCheck();
    node->item = std::move(item);
    processFoundItem(std::move(node));
}

void QBZTSearchController::addNode(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root)
{
    if (!root) {
        root = std::move(node);
        return;
    }
    processFoundItem(std::move(node));
}

qint16 QBZTSearchController::compareForSameUnique(TreeToCheck* inTree, TreeToCheck* newNode)
{
    return compareForSameSize(inTree, newNode);
}

} // namespace ferrow
