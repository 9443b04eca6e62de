#pragma once
// The search window: a thin view over its controller (QBZTSearchPanel). Its
// widgets sit where the controller's view states say and follow them; the
// mode buttons, the switch and the window's close go back to the controller.
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBZTSearchProgressSheet.h"

#include <QMainWindow>
#include <QPointer>

#include <array>

class QAbstractButton;
class QDockWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace ferrow {

class QBFerrowApp;
class QBTitleTextFieldBlack;
class QBZTSearchProgressSheet;
class QBZTSearchTextView;

class QBZTSearchWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and its controller (owned by the document that asks
    // for it); the controller's set-up runs afterwards.
    explicit QBZTSearchWindow(QBFerrowApp* app);
    ~QBZTSearchWindow() override;

    QBZTSearchPanel* controller() const { return panel_; }
    QDockWidget* drawerDock() const { return drawer_; }
    QBZTSearchTextView* summaryView() const { return summaryFld_; }
    QLabel* infoField() const { return infoField_; }
    QPushButton* searchButton() const { return searchBtn_; }
    QAbstractButton* listToScanPopup() const { return listToScanPopup_; }
    QPushButton* backStrategyButton() const { return backStrategyBtn_; }
    QPushButton* continueStrategyButton() const { return continueStrategyBtn_; }
    QBZTSearchProgressSheet* progressSheet() const { return progressSheet_; }

    // Every search window of the process, in creation order.
    static QList<QBZTSearchWindow*> all();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildContent();
    void connectController();
    void syncModeButtons();
    void attachBasicView();
    void connectDrawer();
    void buildLocationsSegments();
    void showDrawerText();
    void showDrawer(bool open);
    void buildStrategyStrip();
    void attachStrategyView();
    void buildListToScanPopup();
    void contentResized(const QSize& oldSize, const QSize& newSize);
    QSize minimumContentSize() const;
    // Where the status line's message starts, right of the busy indicator.
    static constexpr int kInfoX = 288;

    QPointer<QBZTSearchPanel> panel_;
    QBFerrowApp* app_ = nullptr;
    QAbstractButton* listToScanPopup_ = nullptr;
    QPushButton* backStrategyBtn_ = nullptr;
    QPushButton* continueStrategyBtn_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* statusLine_ = nullptr;
    QScrollArea* criteriaScroll_ = nullptr;
    QBTitleTextFieldBlack* titleMode_ = nullptr;
    QLabel* listTitle_ = nullptr;
    QLabel* infoField_ = nullptr;
    QAbstractButton* basicBtn_ = nullptr;
    QAbstractButton* advancedBtn_ = nullptr;
    QDockWidget* drawer_ = nullptr;
    QBZTSearchTextView* summaryFld_ = nullptr;
    QProgressBar* spinning_ = nullptr;
    QPushButton* searchBtn_ = nullptr;
    std::array<QAbstractButton*, 5> locationsSegBtn_{};
    QPointer<QBZTSearchProgressSheet> progressSheet_;
};

} // namespace ferrow
