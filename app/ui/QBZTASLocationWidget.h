#pragma once
// The application-library row of the locations list as widgets: the header
// (triangle, row icon, main check box or name, the exclusion pop-up) and the
// box of the four application sub-rows with their check boxes, exclude
// buttons, priority steppers and, for Aperture, the master/versions choice
// and the project picker. Everything it shows comes from the row's logic
// (app/QBZTASLocation.h, app/QBZTASLocationCntrl.h); clicks go back to it.
#include <QPointer>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeView;

namespace ferrow {

class QBZTASLocation;
class QBZTASLocationCntrl;

class QBZTASLocationWidget : public QWidget {
    Q_OBJECT
public:
    QBZTASLocationWidget(QBZTASLocationCntrl* controller, QWidget* parent);
    QBZTASLocation* row() const;

    QCheckBox* checkBox(int tag) const;
    QToolButton* excludeButton(int tag) const;
    QToolButton* excludedPopup() const { return popup_; }
    QToolButton* triangle(int number) const;
    QTreeView* projectPicker() const { return picker_; }
    // Fills the pop-up's menu as it is about to show.
    void rebuildPopupMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct SubRow {
        int tag = 0;
        QToolButton* triangle = nullptr;
        QCheckBox* check = nullptr;
        QLabel* icon = nullptr;
        QToolButton* exclude = nullptr;
        QSpinBox* priority = nullptr;
        QLabel* info = nullptr;
    };
    void build();
    void sync();
    int layoutSubRows(int top);

    QPointer<QBZTASLocationCntrl> controller_;
    QPointer<QBZTASLocation> row_;
    QToolButton* triangle_ = nullptr;
    QCheckBox* mainCheck_ = nullptr;
    QLabel* mainName_ = nullptr;
    QToolButton* popup_ = nullptr;
    std::array<SubRow, 4> subRows_;
    QRadioButton* masters_ = nullptr;
    QRadioButton* versions_ = nullptr;
    QCheckBox* excludeMasters_ = nullptr;
    QCheckBox* excludeVersions_ = nullptr;
    QTreeView* picker_ = nullptr;
    QLabel* note_ = nullptr;
    bool syncing_ = false;
};

} // namespace ferrow
