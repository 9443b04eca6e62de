#pragma once
// The widgets of the basic mode: the main view the search window installs
// (header with back/forward and the jump pop-up, the scroll view with the
// jobs, the info line) and the jobs view (home page tiles or one
// collection). Thin views over QBZTBasicModeContrl / QBZTBasicJobsView.
#include "guided/ui/QBZTBasicSuperview.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QToolButton;

namespace ferrow {

class QBCollectionView;
class QBTitleTextFieldGray;
class QBZTBasicJobChoiceView;
class QBZTBasicJobsView;
class QBZTBasicModeContrl;

// The jobs view: the home page's panel and tiles, and the collections' views.
class QBZTBasicJobsWidget : public QBZTBasicSuperview {
    Q_OBJECT
public:
    QBZTBasicJobsWidget(QBZTBasicJobsView* jobs, QWidget* parent = nullptr);
    QBCollectionView* jobsCollectionView() const { return collectionView_; }
    QBTitleTextFieldGray* searchTypesTxt() const { return searchTypesTxt_; }
    QBZTBasicJobChoiceView* choiceView(int collectionTag) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QPointer<QBZTBasicJobsView> jobs_;
    QBCollectionView* collectionView_ = nullptr;
    QBTitleTextFieldGray* searchTypesTxt_ = nullptr;
    QList<QBZTBasicJobChoiceView*> choiceViews_;
};

// The view the search window installs.
class QBZTBasicMainView : public QBZTBasicSuperview {
    Q_OBJECT
public:
    explicit QBZTBasicMainView(QBZTBasicModeContrl* controller, QWidget* parent = nullptr);
    QBZTBasicJobsWidget* jobsWidget() const { return jobsWidget_; }
    QBZTBasicModeScroll* basicScrollView() const { return scroll_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void buildHeader();
    void buildInfoLine();
    void populateJumpPopup();
    void sync();

    QPointer<QBZTBasicModeContrl> controller_;
    QBZTBasicJobsView* jobs_ = nullptr;
    QWidget* header_ = nullptr;
    QToolButton* backBtn_ = nullptr;
    QToolButton* forwardBtn_ = nullptr;
    QComboBox* jumpPopup_ = nullptr;
    QBZTBasicModeScroll* scroll_ = nullptr;
    QBZTBasicJobsWidget* jobsWidget_ = nullptr;
    QLabel* info_ = nullptr;
};

// Makes the basic-mode controller build its widget when it is made.
void InstallBasicModeViews();

} // namespace ferrow
