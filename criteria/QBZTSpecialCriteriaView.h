#pragma once
// The Special pane (pane 5): four ready-made searches (compressed files,
// temporary folders, orphan files, unused preference files). Choosing one
// tells the other panes of the window which of their criteria go with it.
#include "CriteriaPaneSupport.h"

namespace ferrow {

class QBZTSpecialCriteriaView : public QBZTBuiltInPane {
    Q_OBJECT
public:
    struct Outlets {
        CriteriaControl* searchForCheck = nullptr;
        CriteriaControl* specialMtx = nullptr;  // cells tagged 0..3
    };

    QBZTSpecialCriteriaView();
    ~QBZTSpecialCriteriaView() override;

    Outlets& outlets() { return o_; }
    bool hasOutlets() const override { return o_.searchForCheck != nullptr; }
    void makePlainOutlets() override;
    static QList<CriteriaControl::Item> specialCells();
    static QString checkTitle();

    void awakeFromNib();
    void initializeViewsWithWidth(int width);

    void checksAction();
    void basicAction();
    // Announces the chosen search to the other panes.
    void postNotification();

    ControlsDict specialDict() const;
    QVariantMap criteriaValue(QVariantMap* into, bool updateViews) override;
    void setButtonsValues(const QVariantMap& criteria) override;

    bool isImage() const { return isImage_; }
    bool isMusic() const { return isMusic_; }
    bool isMail() const { return isMail_; }

protected:
    PaneDict allDicts() override { return allDicts_; }
    void installSummaryNotification(const Notification& n) override;
    int estimatedHeight() const override;

private:
    void appsSupportWasTouched(const Notification& n);
    void folderOptionWasTouched(const Notification& n);
    EnableCommand isFolderControlsDict(bool enable);

    Outlets o_;
    MainViewsDict dictViews_;
    NamesDict dictNamesViews_;
    PaneDict allDicts_;
    bool isImage_ = false;
    bool isMusic_ = false;
    bool isMail_ = false;
};

} // namespace ferrow
