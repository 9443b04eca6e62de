/*
 * Declares a pane whose parts are tied together by the row number: it is the tag of a row's check
 * box, the index of its dictionary and the key of its texts. A widget fills outlets() first, or
 * lets awakeFromNib build plain controls, and afterwards reports clicks and edits through the
 * action methods. Messages from other panes and from the locations list arrive at the private
 * handlers. The flags at the end carry what those handlers must remember from one message to the
 * next.
 */
#pragma once
// The Miscellaneous pane (pane 2): custom icon, locked, visibility, folder,
// kind, label and permissions. Its folder and kind criteria restrict the
// other panes ("folderOptionWasTouched", "notForImagesSongsWasTouched");
// the application libraries ticked as locations mask the criteria that do
// not apply to library records.
#include "CriteriaPaneSupport.h"

namespace ferrow {

class QBZTOtherCommonView : public QBZTBuiltInPane {
    Q_OBJECT
public:
    // Runs from 0 without gaps, because loops count up to kRows, which is 7. New rows go before
    // kRows and need a case in rowCheck and controlsDict.
    enum Row { CustomIconRow = 0, LockedRow, VisibilityRow, FolderRow, KindRow, LabelRow, PermissionsRow, kRows };

    // Plain pointers, null until filled. The methods use them without testing, so a partly filled
    // set is not enough.
    struct Outlets {
        CriteriaControl* hasCheck = nullptr;
        CriteriaControl* hasPopup = nullptr;
        CriteriaControl* lockedCheck = nullptr;
        CriteriaControl* lockedPopup = nullptr;
        CriteriaControl* visibilityCheck = nullptr;
        CriteriaControl* visibilityPopup = nullptr;
        CriteriaControl* folderEmptyCheck = nullptr;
        CriteriaControl* folderEmptyPopup = nullptr;   // tag 3
        CriteriaControl* excludeFCIconCheck = nullptr;
        CriteriaControl* neastedEmptiedCheck = nullptr;
        CriteriaControl* kindCheck = nullptr;
        CriteriaControl* kindPopup1 = nullptr;         // tag 4
        CriteriaControl* kindPopup2 = nullptr;         // tag 4
        CriteriaControl* labelCheck = nullptr;
        CriteriaControl* labelPopup1 = nullptr;
        CriteriaControl* labelPopup2 = nullptr;
        CriteriaControl* permissionsCheck = nullptr;
        CriteriaControl* permissionsPopup = nullptr;   // tag 6
        CriteriaControl* permissionsInfoFld = nullptr;
    };

    QBZTOtherCommonView();
    ~QBZTOtherCommonView() override;

    Outlets& outlets() { return o_; }
    // Tests one pointer on behalf of the whole set.
    bool hasOutlets() const override { return o_.hasCheck != nullptr; }
    void makePlainOutlets() override;

    // Item tables (the widgets use them too).
    static QString rowTitle(int row);
    static QList<CriteriaControl::Item> hasItems();
    static QList<CriteriaControl::Item> lockedItems();
    static QList<CriteriaControl::Item> visibilityItems();
    static QList<CriteriaControl::Item> folderItems();
    static QList<CriteriaControl::Item> kindItems();
    static QList<CriteriaControl::Item> permissionsItems();
    static QString folderOptionTitle(int which);  // 1 exclude custom icons, 2 nested emptied

    // To be called again after outlets are exchanged, since the kept dictionaries hold the old
    // pointers.
    void awakeFromNib();
    void initializeViewsWithWidth(int width);

    void checksAction(CriteriaControl* check);
    void popupsActions(CriteriaControl* popup);
    void basicAction();
    void controlTextDidChange();
    void updatePermissionsDescr();
    void postKindCheckNotification();
    void sendNotForImagesSongsWasTouchedNotification();
    void enableControls();
    using QBZTCriteriaSuperview::enableControls;

    ControlsDict controlsDict(int row) const;
    QVariantMap criteriaValue(QVariantMap* into, bool updateViews) override;
    void setButtonsValues(const QVariantMap& criteria) override;

    bool libraryMaskApplied() const { return alreadyDisabled_; }

protected:
    // Hands out a copy of what awakeFromNib built; before that call it is empty.
    PaneDict allDicts() override { return allDicts_; }
    bool observesSpecialSearch() const override { return true; }
    void installSummaryNotification(const Notification& n) override;
    void setControlsValueFromDictionary(const Notification& n) override;
    EnableCommand disableControlsDict(bool enable) override;
    EnableCommand alternateEnabledCntrls(bool enable) override;
    void uncheckedAction(int index) override;
    int estimatedHeight() const override;

private:
    void folderOptionWasTouched(const Notification& n);
    void appsSupportWasTouched(const Notification& n);
    EnableCommand isFolderControlsDict(bool enable);
    QList<CriteriaControl*> librarySensitiveControls() const;
    CriteriaControl* rowCheck(int row) const;

    Outlets o_;
    MainViewsDict dictViews_;
    NamesDict dictNamesViews_;
    PaneDict allDicts_;
    // True between the pane's own kind announcement and its arrival back here.
    bool senderIsKind_ = false;
    bool isImage_ = false;
    bool isMusic_ = false;
    bool isMail_ = false;
    // True while at least one library is ticked; it also says that oldConditions_ holds the states
    // from before the mask.
    bool alreadyDisabled_ = false;
    // Follows alreadyDisabled_ at the end of each library message and makes checksAction refuse
    // the folder row.
    bool isAppSupport_ = false;
    // Matched by index with librarySensitiveControls.
    QList<bool> oldConditions_;
};

} // namespace ferrow
