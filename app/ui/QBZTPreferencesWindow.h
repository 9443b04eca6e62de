#pragma once
// The preferences window: a thin view over QBZTPreferencesPanel. It shows the
// controller's control states, writes the user's changes back into them, and
// forwards the buttons; the controller decides what is stored and posted.
#include "app/QBZTPreferencesPanel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace ferrow {

class QBZTPreferencesWindow : public QWidget {
    Q_OBJECT
public:
    // Builds "Preferences" over the controller (not owned).
    explicit QBZTPreferencesWindow(QBZTPreferencesPanel* controller, QWidget* parent = nullptr);
    ~QBZTPreferencesWindow() override;

    QBZTPreferencesPanel* controller() const { return controller_; }
    QTabWidget* tabView() const { return tabView_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPreferences();
    QWidget* buildGeneralPane();
    QWidget* buildWarningsPane();
    QWidget* buildUpdatePane();
    void showControls();
    void showPane(const QString& identifier);

    QBZTPreferencesPanel* controller_;
    QTabWidget* tabView_ = nullptr;
    QComboBox* securityTrashPopup_ = nullptr;
    QCheckBox* ferrowLabelCheck_ = nullptr;
    QCheckBox* appSupportCheck_ = nullptr;
    QCheckBox* writeLogCheck_ = nullptr;
    QCheckBox* sizeFoldersCheck_ = nullptr;
    QComboBox* fileLimitPopup_ = nullptr;
    QCheckBox* checkForUpdateCheck_ = nullptr;
    QPushButton* checkNowBtn_ = nullptr;
    QProgressBar* upSpinning_ = nullptr;
    QPushButton* sendReportBtn_ = nullptr;
    QComboBox* gotoPopup_ = nullptr;
    bool closingByDone_ = false;
};

} // namespace ferrow
