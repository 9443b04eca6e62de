#pragma once
// The search window: a thin view over its controller (QBZTSearchPanel). Its
// widgets sit where the controller's view states say and follow them; the
// mode buttons, the switch and the window's close go back to the controller.
#include "app/QBZTSearchPanel.h"

#include <QMainWindow>
#include <QPointer>

class QAbstractButton;
class QDockWidget;
class QLabel;
class QScrollArea;

namespace ferrow {

class QBFerrowApp;
class QBTitleTextFieldBlack;

class QBZTSearchWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and its controller (owned by the document that asks
    // for it); the controller's set-up runs afterwards.
    explicit QBZTSearchWindow(QBFerrowApp* app);
    ~QBZTSearchWindow() override;

    QBZTSearchPanel* controller() const { return panel_; }
    QDockWidget* drawerDock() const { return drawer_; }

    // Every search window of the process, in creation order.
    static QList<QBZTSearchWindow*> all();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildContent();
    void connectController();
    void syncModeButtons();
    void attachBasicView();
    void connectDrawer();

    QPointer<QBZTSearchPanel> panel_;
    QWidget* content_ = nullptr;
    QScrollArea* criteriaScroll_ = nullptr;
    QBTitleTextFieldBlack* titleMode_ = nullptr;
    QLabel* listTitle_ = nullptr;
    QLabel* infoField_ = nullptr;
    QAbstractButton* basicBtn_ = nullptr;
    QAbstractButton* advancedBtn_ = nullptr;
    QDockWidget* drawer_ = nullptr;
};

} // namespace ferrow
