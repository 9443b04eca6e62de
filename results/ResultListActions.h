#pragma once
// What the result list asks of the actions on found items (move and trash,
// labels, burning, export, saving, opening). The actions' own classes
// implement it; until one is given, the list beeps for each request.
// Items are named by shared pointer; every call comes on the main thread.
#include "QBZTFoundItem.h"

#include <QString>
#include <QVariantMap>

namespace ferrow {

class ResultListActions {
public:
    virtual ~ResultListActions() = default;
    // `moveWithDict:` of the move engine: the request of a drag to the
    // trash, {"items", "isSameSearch", "delegate", "window", "isTrash"}.
    virtual void moveWithDict(const QVariantMap& request) = 0;
    // Result menu: burn (5), move (6), trash (7), export (8), remove from
    // the list (9), flag (10).
    virtual void burnAction() = 0;
    virtual void moveAction() = 0;
    virtual void trashAction() = 0;
    virtual void exportAction() = 0;
    virtual void removeFromList() = 0;
    virtual void markAsFlagged() = 0;
    // Label menu, tags 1 (selection) and 2 (displayed basket).
    virtual void systemLabelAction(int tag) = 0;
    virtual void revealInFinder() = 0;
    virtual void launchWithFinder() = 0;
    virtual void saveResultMenuAction() = 0;
    // Context menu: trash (6) and move (7) of the selection.
    virtual void sendMoveActionWithItems(const FoundItemList& items, const QString& info, int whichAction) = 0;
    virtual void prepareToAskLocationWithItems(const FoundItemList& items) = 0;
    // The drawer's Quick Look toggle.
    virtual void quickLookAction() = 0;
};

} // namespace ferrow
