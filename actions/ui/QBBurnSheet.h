#pragma once
// The burn options sheet, the drive chooser and the burn progress panel: thin
// views over QBBurn (actions/QBBurn.h).
#include "actions/QBBurn.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ferrow {

class QBBurnSheet : public QDialog {
    Q_OBJECT
public:
    explicit QBBurnSheet(QBBurn& burn, QWidget* parent = nullptr);
    void refresh();

private:
    QBBurn& burn_;
    QButtonGroup* options_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* preserve_ = nullptr;
    QLabel *count_ = nullptr, *size_ = nullptr, *info_ = nullptr;
    QLabel *checkedCaption_ = nullptr, *checked_ = nullptr, *gatheredCaption_ = nullptr, *gathered_ = nullptr;
    QProgressBar* spinning_ = nullptr;
    QPushButton *burnBtn_ = nullptr, *cancelBtn_ = nullptr;
};

// The drive chooser: the drives xorriso lists; OK is accepted only when the
// medium of the chosen drive is suitable.
class QBBurnSetupPanel : public QDialog {
    Q_OBJECT
public:
    explicit QBBurnSetupPanel(QBBurn& burn, QWidget* parent = nullptr);
    QString chosenDrive() const;
    // Runs the panel modally; the chosen drive or an empty text.
    static QString run(QBBurn& burn, QWidget* parent);

    // The disc image file the image entry writes (tests set it directly).
    void setImagePath(const QString& path);

private:
    void tryAccept();
    void driveChanged();
    void chooseImage();
    bool imageChosen() const;
    QBBurn& burn_;
    QComboBox* drives_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLineEdit* imagePath_ = nullptr;
    QPushButton* imageChoose_ = nullptr;
    QPushButton* ok_ = nullptr;
    QList<DiscDevice> devices_;
};

// The progress of one burn.
class QBBurnProgressPanel : public QDialog {
    Q_OBJECT
public:
    QBBurnProgressPanel(DiscBurn* burn, const QString& discName, QWidget* parent = nullptr);

private:
    QLabel* line_ = nullptr;
    QLabel* result_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Connects a QBBurn to these views (the sheet on window, the setup panel, a
// progress panel per burn, the beep).
QBBurnSheet* installBurnViews(QBBurn& burn, QWidget* window);

} // namespace ferrow
