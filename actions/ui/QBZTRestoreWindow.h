#pragma once
// The "Restore" window: a thin dialog over QBZTRestore with a table of the
// restore files (a check column and the row's text) and the Restore (tag 1)
// and Close (tag 2) buttons. The restoring engine's progress sheet hangs on
// this window.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTableView;

namespace ferrow {

class QBZTRestore;
class QBZTMoveProgressSheet;

class QBZTRestoreWindow : public QDialog {
    Q_OBJECT
public:
    explicit QBZTRestoreWindow(QBZTRestore* controller, QWidget* parent = nullptr);

    QTableView* list() const { return list_; }
    QPushButton* restoerBtn() const { return restoerBtn_; }
    QPushButton* closeBtn() const { return closeBtn_; }

private:
    void buildRestore();
    void onShow();

    QPointer<QBZTRestore> controller_;
    QLabel* infoFld_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* restoerBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QBZTMoveProgressSheet* progress_ = nullptr;
};

} // namespace ferrow
