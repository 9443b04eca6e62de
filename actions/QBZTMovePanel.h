#pragma once
// The options of a move or trash job, shown as a sheet before every job of a
// result window: which parked items (all, unflagged, flagged), the report of
// emptied folders, for a move the renaming and the preserved structure, the
// undo note, the security note or the Aperture instructions, and the
// alias-replacement choice.
//
// This class holds the sheet's state and behaviour; actions/ui/
// QBZTMoveOptionsSheet is a thin window-modal dialog over it. Its three
// bands (security 38, alias 24, move-only 51 points) change the sheet's
// height only when their state changes. The end posts "continueToMove" on
// the local centre with the registry identity of the delegate as object.
#include "results/QBZTFoundItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace ferrow {

// What the sheet asks of the result list that showed it.
class QBZTMovePanelDelegate {
public:
    virtual ~QBZTMovePanelDelegate() = default;
    // Total size of the parked items that option selects (1 unflagged, 2
    // flagged, else all), adding their number to *count.
    virtual quint64 sizeOfParkedItemsWithFlagOption(int option, int* count) = 0;
    virtual bool isASearchForEmptyFoldersAfterTrashed() = 0;
    virtual FoundItemList itemsToSubstituteWithOption(int option) = 0;
};

class QBZTMovePanel : public QObject {
    Q_OBJECT
public:
    static constexpr int kSecurityBand = 38;
    static constexpr int kAliasBand = 24;
    static constexpr int kMoveBand = 51;
    // The sheet's height with every band shown.
    static constexpr int kFullHeight = 420;

    explicit QBZTMovePanel(QObject* parent = nullptr);
    ~QBZTMovePanel() override;

    // ---- Operations -------------------------------------------------------------
    void setFlaggedCellsNames(bool flagColumnIsInstalled);
    // Sets the sheet up from a MoveOptionsDictionary and asks for it.
    void showPanelWithDict(const QVariantMap& dict);
    void assignApertureText();
    void checkForRenameButton(bool isTrash);
    void checkSecurity(bool hide);
    void showAliasControls(bool show);
    void optionsMtxAction(int tag);
    void emptyFoldersAction(bool on);
    void setRenameCheck(bool on) { renameCheck_ = on; emit changed(); }
    void setDirStructCheck(bool on) { dirStructCheck_ = on; emit changed(); }
    void setIncludeEmptiesCheck(bool on) { includeEmptiesCheck_ = on; emit changed(); }
    void setCreateAliasCheck(bool on);
    // tag 0: the alias check box; tag 1: the settings button, which asks
    // for the replace-by-alias window (aliasWindowRequested).
    void settingsAliasAction(int tag);
    void setAliasItems(const QVariantMap& aliasChoice);
    // The replace-by-alias window refused to open (it said why): a Continue
    // that waited for its answer is dropped, the sheet stays.
    void aliasWindowDidNotOpen() { continueAfterAlias_ = false; emit changed(); }
    // Both buttons: tag 1 continues, any other cancels.
    void performAction(int tag);

    // ---- What the view shows --------------------------------------------------------
    QString info() const { return info_; }
    QString countText() const { return countText_; }
    QString sizeText() const { return sizeText_; }
    int count() const { return count_; }
    int selectedOption() const { return selectedOption_; }
    QString cellTitle(int tag) const;
    QString trashNote() const { return trashNote_; }
    QString undoNote() const { return undoNote_; }
    bool continueEnabled() const { return count_ != 0; }
    bool renameCheck() const { return renameCheck_; }
    bool dirStructCheck() const { return dirStructCheck_; }
    bool emptyFoldersCheck() const { return emptyFoldersCheck_; }
    bool includeEmptiesCheck() const { return includeEmptiesCheck_; }
    bool emptyFoldersEnabled() const { return emptyFoldersEnabled_; }
    bool includeEmptiesEnabled() const { return includeEmptiesEnabled_; }
    bool createAliasCheck() const { return createAliasCheck_; }
    bool securityVisible() const { return !securityAlreadySmall_; }
    bool moveBandVisible() const { return !renameBtnAlreadySmall_; }
    bool aliasBandVisible() const { return aliasCntrlsAlreadyVisible_; }
    bool settingsAliasVisible() const { return aliasCntrlsAlreadyVisible_ && createAliasCheck_; }
    // The alias box is ticked and no master is chosen yet: Continue asks
    // for them first (the replace-by-alias window), never runs the job as
    // if the box were off.
    bool aliasChoiceMissing() const { return settingsAliasVisible() && aliasDict_.isEmpty(); }
    QString aliasNote() const;
    // What the sheet acts on: a move's destination folder ("" for a trash).
    QString destination() const { return destination_; }
    // "GreenDot" with an alias answer, "OrangeDot" without.
    QString settingsAliasImage() const { return aliasDict_.isEmpty() ? QStringLiteral("OrangeDot") : QStringLiteral("GreenDot"); }
    bool isTrash() const { return isTrash_; }
    bool isAperture() const { return isAperture_; }
    int height() const { return height_; }
    QObject* window() const { return window_; }
    QObject* delegate() const { return delegate_; }
    // The dictionary of the last end (tests).
    QVariantMap lastPosted() const { return lastPosted_; }

signals:
    void changed();
    void showRequested(QObject* window);
    void closeRequested();
    void heightChanged(int height);
    // The AliasWindowRequest for the replace-by-alias window.
    void aliasWindowRequested(const QVariantMap& request);

private:
    void awakeFromNib();
    void removeSheetDidEnd(int returnCode);
    void setHeight(int h);

    QPointer<QObject> window_;
    QPointer<QObject> delegate_;
    QBZTMovePanelDelegate* answers_ = nullptr;
    bool isTrash_ = false;
    bool isAperture_ = false;
    bool isMasterImages_ = false;
    QString moveUndoString_, trashUndoString_, trashNoteString_, unflaggedStr_, flaggedStr_;
    QString cell1_, cell2_;
    bool securityAlreadySmall_ = false;
    bool renameBtnAlreadySmall_ = false;
    bool aliasCntrlsAlreadyVisible_ = true;
    bool updateAliasLists_ = false;
    QVariantMap aliasDict_;
    bool continueAfterAlias_ = false;
    QString destination_;
    int selectedOption_ = 0;
    int count_ = 0;
    QString info_, countText_, sizeText_, trashNote_, undoNote_;
    bool renameCheck_ = false;
    bool dirStructCheck_ = false;
    bool emptyFoldersCheck_ = false;
    bool includeEmptiesCheck_ = false;
    bool emptyFoldersEnabled_ = true;
    bool includeEmptiesEnabled_ = false;
    bool createAliasCheck_ = false;
    int height_ = kFullHeight;
    QVariantMap lastPosted_;
    QPointer<QObject> basketCntrl_, foundItemsCntrl_;
    FoundItemList allItems_;
};

} // namespace ferrow
