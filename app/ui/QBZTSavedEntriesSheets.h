#pragma once
// The dialogs of the shared save and remove sheets: thin views over
// QBZTCustomSave and QBZTRemoveSaved. A dialog is window-modal on the
// request's window when it has one, application-modal otherwise.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QListView;
class QPushButton;
class QLabel;
class QStringListModel;
class QTextBrowser;

namespace ferrow {

class QBZTCustomSave;
class QBZTRemoveSaved;

class QBZTCustomSavePanel : public QDialog {
    Q_OBJECT
public:
    QBZTCustomSavePanel(QBZTCustomSave* controller, QWidget* parent);
    QLineEdit* nameField() const { return nameFld_; }
    QCheckBox* keepCheck() const { return keepCheck_; }
    void pressButton(int tag);

protected:
    void reject() override;

private:
    QPointer<QBZTCustomSave> controller_;
    QLineEdit* nameFld_ = nullptr;
    QCheckBox* keepCheck_ = nullptr;
};

class QBZTRemoveSavedPanel : public QDialog {
    Q_OBJECT
public:
    QBZTRemoveSavedPanel(QBZTRemoveSaved* controller, QWidget* parent);
    QListView* list() const { return list_; }
    QTextBrowser* infoView() const { return infoFld_; }
    QPushButton* removeButton() const { return removeBtn_; }
    void pressButton(int tag);

protected:
    void reject() override;

private:
    void reloadRows();
    void showInfo();
    QList<int> selectedRows() const;

    QPointer<QBZTRemoveSaved> controller_;
    QLabel* titleFld_ = nullptr;
    QListView* list_ = nullptr;
    QStringListModel* model_ = nullptr;
    QTextBrowser* infoFld_ = nullptr;
    QPushButton* removeBtn_ = nullptr;
};

// Installs the dialogs as the sheets' presenters, and routes the kind
// choosers' save and remove commands to the shared sheets.
void InstallSavedEntriesSheets();

} // namespace ferrow
