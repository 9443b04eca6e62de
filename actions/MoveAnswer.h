#pragma once
// The options sheet's answer ("continueToMove") turned into the move engine's
// request. The result list's actions and the stand-alone move actions share
// these steps: the items the flag option selects, the groups that keep a
// master of the alias choice, and the request itself.
#include "results/QBZTFoundItem.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ferrow::moveanswer {

// The items the sheet's flag option selects: 1 the unflagged ones, 2 the
// flagged ones, any other option all of them.
FoundItemList itemsWithFlagOption(const FoundItemList& items, int option);

// Items whose group has a master; both lists sorted by group, ascending.
FoundItemList removeItemsWithoutMaster(const FoundItemList& masters, const FoundItemList& items);

// The answer's alias choice; empty when there is none or it is not a dictionary.
QVariantMap aliasChoice(const QVariantMap& answer);

// The alias choice as it stands for a job of these items: a master that the
// job itself moves or trashes designates nothing, so its group becomes a group
// without a master and the choice's "moveMissingMasters" decides its items.
QVariantMap aliasChoiceForJob(QVariantMap aliasChoice, const FoundItemList& items);

// With an alias choice that does not move missing masters, only the items of
// groups that have a master in the choice (sorted by group); else the items
// as they are.
FoundItemList itemsKeptByAliasChoice(FoundItemList items, const QVariantMap& aliasChoice);

// The master choice when a job starts: the answer's alias choice is fitted to
// the items (aliasChoiceForJob) and written back into the answer; answers the
// items that the choice leaves in the job (itemsKeptByAliasChoice).
FoundItemList applyAliasChoiceAtJobStart(FoundItemList items, QVariantMap& answer);

// What the window knows when it sends the request.
struct RequestContext {
    bool isSameSearch = false;
    bool excludeFolder = false;
    // The window lists emptied folders: no new report of empty folders.
    bool emptyFoldersWindow = false;
    QObject* delegate = nullptr;
    QObject* window = nullptr;
    QString destination; // a move's destination
};

// What the options sheet is opened with ("MovePanel" request).
struct SheetContext {
    QObject* window = nullptr;
    QObject* delegate = nullptr;
    QObject* basketCntrl = nullptr;
    QObject* foundItemsCntrl = nullptr;
    bool isTrash = false;
    QString info;                 // the sheet's description line
    QString destination;          // a move's destination folder
    quint64 size = 0;             // of the parked items
    int count = 0;
    int securityLevel = 2;        // "Security Trash"
    bool isSameSearch = false;
    bool excludeFolder = false;
    bool isAperture = false;
    bool isMasterImages = false;
    bool flagColumnIsInstalled = true;
};
// The request: secure deletion ("sAvailable") is offered for a trash of a
// duplicate search without folders at security levels 1 and 2.
QVariantMap optionsSheetRequest(const SheetContext& context);

// The engine's request for the items the answer leaves. Every key is written,
// "aliasDict" included, so a request without aliases keeps its destination.
QVariantMap engineRequest(const FoundItemList& items, const QVariantMap& answer, const RequestContext& context);

} // namespace ferrow::moveanswer
