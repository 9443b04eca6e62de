#pragma once
// The widget of one criteria pane: a title band in the pane's colour and,
// per criterion, a row with the disclosure triangle and the check box above
// the criterion's box of controls. The behaviour is the pane's logic object
// (a QBZTCriteriaSuperview); the view only shows it.
//
// The scroll view that holds the panes (QBZTSearchScroll) takes no drops.
#include "criteria/CriteriaControl.h"
#include "foundation/ui/NSView_extension.h"

#include <QScrollArea>

#include <memory>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace ferrow {

class QBDisclosureButton;
class QBTitleTextFieldGray;
class QBZTCriteriaSuperview;

class QBZTCriteriaPaneView : public NSView_extension {
    Q_OBJECT
public:
    QBZTCriteriaPaneView(int paneNumber, const QString& title, QWidget* parent = nullptr);
    ~QBZTCriteriaPaneView() override;

    struct Row {
        QBDisclosureButton* triangle = nullptr;
        QCheckBox* check = nullptr;
        QWidget* box = nullptr;
        // Their adapters, for the pane's main views dictionary.
        CriteriaControl* triangleControl = nullptr;
        CriteriaControl* checkControl = nullptr;
        CriteriaControl* boxControl = nullptr;
    };
    // Adds a criterion at the next index (the answer is valid until the next
    // addition): its triangle and check box carry the
    // index as tag; the box starts closed (hidden). The view owns the box.
    Row& addCriterion(const QString& title, QWidget* box);
    const std::vector<Row>& rows() const { return rows_; }
    // Adds a line of its own below the criteria (a criterion without a box).
    void addWidgetRow(QWidget* row);
    // Opens or closes a box (the triangle's state follows).
    void setBoxOpen(int index, bool open);
    // The pane's main views dictionary over the rows.
    MainViewsDict mainViews() const;

    // Keeps an adapter alive for the view's life and answers it.
    CriteriaControl* keep(std::unique_ptr<CriteriaControl> control);

    int paneNumber() const { return paneNumber_; }
    QBTitleTextFieldGray* titleField() const { return title_; }

signals:
    // A triangle was clicked (after its box opened or closed).
    void triangleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The dashed highlight of a drag over the panes; drawn only while the
    // enclosing scroll view says a drag is working.
    void drawDragAndDropAnimationWithRect(QPainter& p, const QRectF& rect);

private:
    int paneNumber_;
    QBTitleTextFieldGray* title_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    std::vector<Row> rows_;
    std::vector<std::unique_ptr<CriteriaControl>> adapters_;
};

class QBZTSearchScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit QBZTSearchScroll(QWidget* parent = nullptr);

    bool dragAndDropIsWorking() const { return locHighlight_; }
    const qreal* dashArray() const { return dashArray_; }
    qreal dashPhase() const { return dashPhase_; }
    bool isFlipped() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal dashArray_[2] = {6.0, 4.0};
    qreal dashPhase_ = 0;
    bool locHighlight_ = false;
};

} // namespace ferrow
