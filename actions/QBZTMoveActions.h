#pragma once
// A result window's side of a move or trash: the items are parked on the
// window's engine (and the destination of a move), the options sheet is
// shown, and its "continueToMove" answer becomes the engine's request.
//
// It answers the sheet's questions (counts and sizes of the parked items by
// flag option) and the engine's (every item of the window, for the
// last-member rule). The result list of a window owns one.
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTMoveToTrash.h"

#include <QObject>
#include <QPointer>

namespace ferrow {

class QBZTMoveActions : public QObject, public QBZTMovePanelDelegate, public QBZTMoveDelegate {
    Q_OBJECT
public:
    // engine, panel: the window's; window: the sheet's parent.
    QBZTMoveActions(QBZTMoveToTrash* engine, QBZTMovePanel* panel, QObject* window, QObject* parent = nullptr);
    ~QBZTMoveActions() override;

    // What the window knows of its search.
    struct SearchFacts {
        bool isSameSearch = false;         // a duplicate search
        bool excludeFolder = false;        // the result holds no folders
        bool emptyFoldersSearch = false;   // the window shows emptied folders
        bool flagColumnIsInstalled = true;
        bool compareFolderContent = false; // sizes are folder sizes
    };
    void setSearchFacts(const SearchFacts& facts) { facts_ = facts; }
    // Every item of the window.
    void setAllItems(const FoundItemList& items) { all_ = items; }
    // The result window's basket column and found-items controller, handed
    // to the replace-by-alias window through the options sheet.
    void setResultControllers(QObject* basketCntrl, QObject* foundItemsCntrl)
    {
        basketCntrl_ = basketCntrl;
        foundItemsCntrl_ = foundItemsCntrl;
    }

    // Parks the items (and the destination of a move) and shows the sheet.
    // whichAction: 0 move, 1 trash. info: the sheet's description line.
    void sendMoveActionWithItems(const FoundItemList& items, const QString& info, int whichAction,
                                 const QString& where = {});
    // The sheet's answer.
    void continueToMove(const QVariantMap& info);

    // QBZTMovePanelDelegate
    quint64 sizeOfParkedItemsWithFlagOption(int option, int* count) override;
    bool isASearchForEmptyFoldersAfterTrashed() override { return facts_.emptyFoldersSearch; }
    FoundItemList itemsToSubstituteWithOption(int option) override;
    // QBZTMoveDelegate
    FoundItemList allFoundItems() override { return all_; }

    QBZTMoveToTrash* engine() const { return engine_; }
    QBZTMovePanel* panel() const { return panel_; }
    // The request of the last job started (tests).
    QVariantMap lastRequest() const { return lastRequest_; }

signals:
    // The sheet's filter left nothing to act on ("No_Items_To_Move" shown).
    void nothingToMove();

private:
    QPointer<QBZTMoveToTrash> engine_;
    QPointer<QBZTMovePanel> panel_;
    QPointer<QObject> window_;
    SearchFacts facts_;
    FoundItemList all_;
    QPointer<QObject> basketCntrl_, foundItemsCntrl_;
    bool observing_ = false;
    QVariantMap lastRequest_;
};

} // namespace ferrow
