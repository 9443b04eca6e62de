/*
 * Declares a pane that keeps raw pointers to its controls in Outlets and derives from them the
 * dictionaries that the base class walks to enable, describe and collect criteria. The outlets
 * have to be filled before awakeFromNib() builds those dictionaries, and
 * initializeViewsWithWidth() comes after it, since it goes through the built rows.
 */
#pragma once
// The Common attributes pane (pane 0): the name, the modification date and
// the creation date of every item.
#include "CriteriaPaneSupport.h"

namespace ferrow {

// Keeps two numberings side by side: tags and table keys run 0, 1, 2 and controls dictionary
// numbers 1, 2, 3 for name, modification and creation date.
class QBZTCommonView : public QBZTBuiltInPane {
    Q_OBJECT
public:
    // The controls of the pane; the widget builder sets them, or
    // makePlainOutlets() makes them in memory.
    struct Outlets {
        CriteriaControl* nameTriangle = nullptr;
        CriteriaControl* nameCheck = nullptr;
        CriteriaControl* nameBox = nullptr;
        CriteriaControl* nameRadioMtx = nullptr;
        CriteriaControl* namePopup = nullptr;
        CriteriaControl* nameField = nullptr;
        CriteriaControl* excludeExtensionCheck = nullptr;
        CriteriaControl* excludeExpressionCheck = nullptr;
        // This field and nameDifferenceFld are editable only while excludeExpressionCheck is
        // ticked, whichever cell of the matrix is selected.
        CriteriaControl* nameSeparatorFld = nullptr;
        CriteriaControl* nameDifferenceFld = nullptr;
        // Index 1 modification date, 2 creation date.
        struct Date {
            CriteriaControl* triangle = nullptr;
            CriteriaControl* check = nullptr;
            CriteriaControl* box = nullptr;
            CriteriaControl* mtx = nullptr;
            CriteriaControl* popup = nullptr;
            CriteriaControl* field1 = nullptr;
            // Upper date of a range; popupsAction() hides it together with andLabel for every
            // other operator.
            CriteriaControl* field2 = nullptr;
            CriteriaControl* andLabel = nullptr;
        } dateMod, dateCreat;
    };

    QBZTCommonView();
    ~QBZTCommonView() override;

    // Gives write access for a builder. Pointers changed after awakeFromNib() do not reach the
    // dictionaries already built from them.
    Outlets& outlets() { return o_; }
    void trianglesActionFromView(CriteriaControl* triangle) override { trianglesAction(triangle); }
    // Tests one pointer for the whole set, so a builder that sets nameCheck has to set the others
    // too.
    bool hasOutlets() const override { return o_.nameCheck != nullptr; }
    void makePlainOutlets() override;

    // Item tables of the pane's matrices (the widgets use them too).
    static QList<CriteriaControl::Item> matrixCells(int index);
    static QString criterionTitle(int index);

    // Loading: names, views, enabling, pane dictionary; then waits for its
    // window's announcement.
    void awakeFromNib();
    void initializeViewsWithWidth(int width);

    // Actions.
    void checksAction(CriteriaControl* check);
    void radiosAction(CriteriaControl* matrix);
    using QBZTCriteriaSuperview::radiosAction;
    void popupsAction(CriteriaControl* popup);
    void basicAction(CriteriaControl* sender);
    void controlTextDidChange();
    void trianglesAction(CriteriaControl* triangle);
    // Hides the base function of the same name; the using line below keeps its four-argument form
    // callable on this class.
    void updateCheckBtnName(CriteriaControl* triangle);
    using QBZTCriteriaSuperview::updateCheckBtnName;
    // Takes no arguments and covers all three rows, unlike the base overload, which refines a
    // single criterion.
    void enableControls();
    using QBZTCriteriaSuperview::enableControls;

    ControlsDict nameControlsDict() const;
    ControlsDict modifiedControlsDict() const;
    ControlsDict createdControlsDict() const;

    QVariantMap criteriaValue(QVariantMap* into, bool updateViews) override;
    void setButtonsValues(const QVariantMap& criteria) override;

    const NamesDict& namesDict() const { return dictNamesViews_; }
    const MainViewsDict& mainViews() const { return dictViews_; }

protected:
    // Answers the dictionary built at load; the base class asks for it whenever it describes or
    // couples the pane.
    PaneDict allDicts() override { return allDicts_; }
    // Makes the pane subscribe to the same/unique choice, so its matrices follow one made in
    // another pane.
    bool observesSameUnique() const override { return true; }
    bool observesSpecialSearch() const override { return true; }
    EnableCommand disableControlsDict(bool enable) override;
    EnableCommand alternateEnabledCntrls(bool enable) override;
    void uncheckedAction(int index) override;
    int estimatedHeight() const override;

private:
    void initializeNamesDicts();
    void initializeDictViews();
    PaneDict buildAllDicts() const;
    // Any index but 1 gives the creation date; callers pass only 1 or 2.
    const Outlets::Date& date(int index) const { return index == 1 ? o_.dateMod : o_.dateCreat; }
    void restoreDate(int index, const QVariantMap& criteria);

    Outlets o_;
    MainViewsDict dictViews_;
    NamesDict dictNamesViews_;
    // Built once from the three members above and holding the same control pointers, so it shows
    // live control states without being rebuilt.
    PaneDict allDicts_;
};

} // namespace ferrow
