#pragma once
// The Finder-label sheet as a window-modal dialog: a thin view over
// QBColorLabelPanel; the picker widget passes hover and clicks of its eight
// areas to QBColorLabelView.
#include "actions/QBColorLabelPanel.h"

#include <QDialog>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace ferrow {

class QBColorLabelPicker : public QWidget {
    Q_OBJECT
public:
    QBColorLabelPicker(QBColorLabelView* view, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void hoverTo(int tag);
    QBColorLabelView* view_;
    int hovered_ = -1;
};

class QBColorLabelSheet : public QDialog {
    Q_OBJECT
public:
    QBColorLabelSheet(QBColorLabelPanel* panel, QWidget* parent = nullptr);
    QBColorLabelPanel* panel() const { return panel_; }
    QBColorLabelPicker* picker() const { return picker_; }

    // The entry point of the result list: shows the sheet on window for the
    // parked items (counted by option here), with info as its caption. The
    // answer is posted as "continueToAssigLabel" with notificationObject's
    // registry identity as object. One sheet per window is made and kept.
    static QBColorLabelSheet* showForItems(const FoundItemList& items, QWidget* window, QObject* notificationObject,
                                           const QString& info);

private:
    void buildColorLabelPanel();
    void refresh();

    QBColorLabelPanel* panel_;
    QBColorLabelPicker* picker_ = nullptr;
    QLabel* infoFld_ = nullptr;
    QLabel* countFld_ = nullptr;
    QLabel* labelFld_ = nullptr;
    QButtonGroup* optionsMtx_ = nullptr;
    QPushButton* continueBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
};

} // namespace ferrow
