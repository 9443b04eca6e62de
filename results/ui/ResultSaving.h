#pragma once
// Saving a result window, exporting its list and choosing its columns: the
// dialogs over QBZTSavedResult, QBZTExportHtml and QBZTColumnsPanel.
#include "results/QBZTColumnsPanel.h"

#include <QDialog>
#include <QFileDialog>
#include <QVariantList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ferrow {

class QBZTResultWindow;

// The columns chooser: one check box per column, in groups; "Done" answers.
class QBZTColumnsDialog : public QDialog {
    Q_OBJECT
public:
    QBZTColumnsDialog(const QVariantList& columns, const QStringList& toDisable, bool isPriority,
                      QWidget* parent = nullptr);
    QVariantList answer() const { return chooser_.doneAction(); }
    QCheckBox* boxFor(const QString& identifier) const;

private:
    QBZTColumnsPanel chooser_;
    QList<QPair<QString, QCheckBox*>> boxes_;
};

// The export panel's accessory view: format pop-up, "Tab Formatted" (text
// only) and "Columns".
class QBZTExportAccessory : public QWidget {
    Q_OBJECT
public:
    explicit QBZTExportAccessory(QWidget* parent = nullptr);
    QComboBox* popup() const { return popup_; }
    QCheckBox* checkBtn() const { return checkBtn_; }
    QPushButton* columnsBtn() const { return columnsBtn_; }
    bool isHtml() const;
    void setFormat(bool html);

signals:
    void formatChanged(const QString& extension);
    void columnsClicked();

private:
    QComboBox* popup_ = nullptr;
    QCheckBox* checkBtn_ = nullptr;
    QPushButton* columnsBtn_ = nullptr;
};

// The export panel: a save dialog with the accessory below it. The name gets
// the extension of the format chosen in the accessory.
class QBZTExportPanel : public QFileDialog {
    Q_OBJECT
public:
    explicit QBZTExportPanel(QWidget* parent = nullptr);
    QBZTExportAccessory* accessory() const { return accessory_; }
    // The file written for a typed path.
    QString requiredPath(const QString& typed) const;
    void accept() override;

private:
    QBZTExportAccessory* accessory_ = nullptr;
};

// The commands of a result window.
void SaveResultOfWindow(QBZTResultWindow& window);
void ExportListOfWindow(QBZTResultWindow& window);
void ShowColumnsChooserOfWindow(QBZTResultWindow& window, const QVariantMap& info);
// The result window that is active, or the last one shown.
QBZTResultWindow* ActiveResultWindow();
// The chooser's answer reaches every later window of the process.
void ConnectColumnsChooser(QBZTResultWindow& window);

} // namespace ferrow
