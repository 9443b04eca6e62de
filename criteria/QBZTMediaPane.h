#pragma once
// What the Music and Photo panes share: named controls built in code, rows of
// triangle / check box / box, the messages of the other panes (the special
// criteria of the Files, Miscellaneous and Special panes, the song and photo
// coupling) and the library rows of the locations list.
//
// The library check boxes of the locations list are not handed over: the
// pane keeps a check box in memory per library that mirrors the "isChecked"
// the locations list sends, and uses it where the pane needs that check box
// (as the options row's deciding sender).
#include "PaneOutlets.h"
#include "QBZTCriteriaSuperview.h"

#include <QList>
#include <QStringList>

namespace ferrow {

class QBZTMediaPane : public QBZTCriteriaSuperview {
    Q_OBJECT
public:
    // Row naming: the check box, triangle and box of row i.
    struct RowNames {
        QString check, triangle, box;
    };

    PaneOutlets& outlets() { return outlets_; }
    CriteriaControl* ctl(const QString& name) const { return outlets_(name); }
    const QList<RowNames>& rowNames() const { return rows_; }

    // The widget has put its real controls in place: the kept dictionaries
    // are rebuilt over them and the enabling is applied again.
    void controlsReplaced();

    // The names dictionary (texts of the sentences).
    const NamesDict& namesDict() const { return names_; }

    // Opens or closes a row's box (the triangle's state follows) and titles
    // its check box.
    void trianglesAction(int row);

    // The rows: the criterion rows first (each with its check box
    // "<prefix>Check" and same/unique matrix "<prefix>Mtx"), the options row
    // last.
    virtual ControlsDict controlsDictForRow(int row) = 0;
    virtual ControlsDict optionControlsDict() = 0;

    // Control actions of a criterion row: its check box, its matrix.
    void checksAction(int row);
    void radiosAction(int row);
    // Titles a row's check box from the row's controls.
    virtual void updateCheckBtnName(int row);

    // The enabling of every criterion row, then the options row.
    void enableControls();
    // The options row's enabling, decided by the pane's sender of now.
    virtual void optionsUpdate() = 0;

    QVariantMap criteriaValue(QVariantMap* into, bool updateViews) override;
    // A control that only changes the sentences (operator pop-ups, fields).
    void basicAction() { refreshSummary(); }

    void setInititalizeVars() override;
    bool wasEnabled() const { return wasEnabled_; }
    bool emptyFileIsChecked() const { return emptyFileIsChecked_; }
    bool isImage() const { return isImage_; }
    bool isMusic() const { return isMusic_; }
    bool isMail() const { return isMail_; }

    // The library rows of the locations list ("appsSupportWasTouched").
    virtual void appsSupportWasTouched(const QVariantMap& info) = 0;

signals:
    // A box opened or closed (the widget resizes the pane).
    void boxVisibilityChanged(int row, bool open);

protected:
    QBZTMediaPane() = default;
    using QBZTCriteriaSuperview::radiosAction;
    using QBZTCriteriaSuperview::updateCheckBtnName;

    // Builds the kept pane dictionary.
    void keepAllDicts() { kept_ = freshAllDicts(); }
    // Every row's controls dictionary, built afresh.
    PaneDict freshAllDicts();
    // The kept dictionary with the options row of now (it follows the
    // criterion rows and the libraries).
    PaneDict allDicts() override;
    MainViewsDict mainViews() const;
    SameUniqueCommand sameMatrixDict(bool matrixIsSame) override;
    // Enables or disables the criterion rows' check boxes.
    EnableCommand isFolderControlsDict(bool enable);
    void enableControlsOfAllCriteria() override { enableControls(); }
    void updateAllCheckButtons() override;
    void uncheckedAction(int row) override { checksAction(row); }

    void addRow(const QString& check, const QString& triangle, const QString& box);
    // Adds row number row of the pane: the criterion rows' check box titled
    // "<table>.<row>.title" (the options row's label "optionsMainTxt"), the
    // triangle, the hidden box and, with a matrix, its cells
    // "<table>.<row>.cell0" to "cell2".
    void addStandardRow(int row, const QString& prefix, const QString& table, bool withMatrix);
    // The cell of a same/unique matrix a stored criterion selects: 0 same,
    // 1 unique, 2 the criterion's own form.
    static int sameUniqueCell(const QVariantMap& sub);

    // The first criterion check box that is on, else the check box of the
    // pane's library while it is ticked; else null.
    virtual CriteriaControl* mediaSender() const = 0;
    // Whether a library the pane does not search (or Mail) is ticked: the
    // pane's rows then stay as that library left them.
    virtual bool maskedByLibrary() const = 0;

    // Library mask: the enabled states of the given check boxes are saved at
    // the first library ticked and given back when none is ticked.
    QList<bool> saveStates(const QStringList& names) const;
    void restoreStates(const QStringList& names, const QList<bool>& states);

    // Registers the per-window messages of the media panes after the base's.
    void installSummaryNotification(const Notification& n) override;
    bool observesSameUnique() const override { return true; }
    // Special criteria of other panes, and the song / photo coupling.
    void emptyFileWasTouched(bool enable);
    void specialCriterionWasTouched(bool enable);
    void notForImagesSongsWasTouched(const QVariantMap& info);
    void postNotForImagesSongsWasTouched(bool enable);
    // Tells the other panes whether this pane's criteria are in force.
    void sendNotForImagesSongsWasTouched();

    // The prefixes of the criterion rows' controls, in row order.
    QStringList criterionPrefixes_;
    PaneOutlets outlets_;
    QList<RowNames> rows_;
    NamesDict names_;
    PaneDict kept_;

    bool emptyFileIsChecked_ = false;
    bool isImage_ = false;
    bool isMusic_ = false;
    bool isMail_ = false;
    bool alreadyDisabled_ = false;
    QList<bool> oldConditions_;
    bool isSentFromHere_ = false;
    bool wasEnabled_ = true;
    // Whether the special criteria of other panes last let the rows be
    // enabled.
    bool iCanEnable_ = true;
};

} // namespace ferrow
