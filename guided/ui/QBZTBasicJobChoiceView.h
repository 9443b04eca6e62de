#pragma once
// The view of one job collection: up to three titled boxes stacked one under
// the other (duplicate jobs, similar jobs, an option such as the dead-record
// box), each with a description and its radio buttons or check box. Thin: the
// jobs view's logic (QBZTBasicJobsView) keeps the choice; the buttons send
// their clicks there and follow its state.
#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QRadioButton;

namespace ferrow {

class QBZTBasicJobsView;

class QBZTBasicJobChoiceView : public QWidget {
    Q_OBJECT
public:
    QBZTBasicJobChoiceView(QBZTBasicJobsView* jobs, int collectionTag, QWidget* parent = nullptr);

    int collectionTag() const { return collectionTag_; }
    // How many of the three title fields exist.
    short panesCount() const;
    QLabel* dupTitleFld() const { return dupTitleFld_; }
    QLabel* simTitleFld() const { return simTitleFld_; }
    QLabel* optionTitleFld() const { return optionTitleFld_; }
    QWidget* dupeMatrix() const { return dupeMatrix_; }
    QWidget* simMatrix() const { return simMatrix_; }
    QCheckBox* optionCheck() const { return optionCheck_; }
    QRadioButton* cellWithTag(int tag) const { return cells_.value(tag); }

    // One box and its title strip; radius 6 when either rounding is asked
    // for, and a box rounded at its bottom reaches 5 lower.
    void drawTaskBoxRect(QPainter& p, const QRectF& box, const QRectF& title, bool topRounded, bool bottomRounded);
    // The texture over a rectangle, framed in grey 0.65 with the stroke.
    void drawGenericRect(QPainter& p, const QRectF& rect, bool withStroke);
    // The rectangles drawn for each box, in the order duplicate, similar,
    // option: {box, title, top rounded, bottom rounded}.
    struct BoxGeometry {
        QRectF box, title;
        bool topRounded = false, bottomRounded = false;
    };
    QList<BoxGeometry> boxGeometries() const;

    // Follows the logic's choice, enabling and boxes.
    void sync();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Box {
        QLabel* title = nullptr;
        QLabel* description = nullptr;
        QWidget* lowest = nullptr;     // the matrix, or the text under the option
        QList<QAbstractButton*> buttons;
    };
    Box makeBox(const QString& title, const QString& description);
    QWidget* makeMatrix(Box& box, int collectionTag, int kind, const char* name);
    void layoutBoxes();
    bool windowActive() const;

    QPointer<QBZTBasicJobsView> jobs_;
    int collectionTag_;
    QList<Box> boxes_;
    QLabel* dupTitleFld_ = nullptr;
    QLabel* simTitleFld_ = nullptr;
    QLabel* optionTitleFld_ = nullptr;
    QWidget* dupeMatrix_ = nullptr;
    QWidget* simMatrix_ = nullptr;
    QCheckBox* optionCheck_ = nullptr;
    QLabel* atBottomDescrOptionFld_ = nullptr;
    QHash<int, QRadioButton*> cells_;
};

} // namespace ferrow
