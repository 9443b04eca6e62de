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

    // Builds the kept pane dictionary.
    void keepAllDicts() { kept_ = freshAllDicts(); }
    virtual PaneDict freshAllDicts() = 0;
    PaneDict allDicts() override { return kept_; }
    MainViewsDict mainViews() const;

    void addRow(const QString& check, const QString& triangle, const QString& box);

    // Library mask: the enabled states of the given check boxes are saved at
    // the first library ticked and given back when none is ticked.
    QList<bool> saveStates(const QStringList& names) const;
    void restoreStates(const QStringList& names, const QList<bool>& states);

    // Registers the per-window messages of the media panes after the base's.
    void installSummaryNotification(const Notification& n) override;
    bool observesSameUnique() const override { return true; }
    // Special criteria of other panes, and the song / photo coupling.
    virtual void emptyFileWasTouched(bool enable) = 0;
    virtual void specialCriterionWasTouched(bool enable) = 0;
    virtual void notForImagesSongsWasTouched(const QVariantMap& info) = 0;
    void postNotForImagesSongsWasTouched(bool enable);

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
};

} // namespace ferrow
