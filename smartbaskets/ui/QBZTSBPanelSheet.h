#pragma once
// The smart-basket panel's sheet: a window-modal dialog over the result
// window with the basket's name, the stacked criteria panes, the live
// description and the buttons Reset, Close, Modify and Install, and Create
// (or Modify). It is a view over QBZTSBPanelCntrl: every button goes to the
// controller, which ends the sheet.
//
// Each pane's widget is made by the view factory registered for its pane
// tag; a pane without one gets no widget. The widget belongs to its pane:
// the sheet shows it and lets go of it when the panel goes.
#include <QDialog>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QLineEdit;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;

namespace ferrow {

class QBZTSBCriteriaSuperview;
class QBZTSBPanelCntrl;

// Makes the widget of a pane (its rows over the criteria/ui adapters).
using SBPaneViewFactory = std::function<QWidget*(QBZTSBCriteriaSuperview* pane, QWidget* parent)>;
void RegisterSBPaneViewFactory(int paneTag, SBPaneViewFactory factory);
SBPaneViewFactory SBPaneViewFactoryFor(int paneTag);

// The scroll view of the panes and of the description: a light grey ground
// framed in a slightly darker grey.
class QBZTSBasketScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit QBZTSBasketScroll(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QBZTSBPanelSheet : public QDialog {
    Q_OBJECT
public:
    QBZTSBPanelSheet(QBZTSBPanelCntrl& controller, QWidget* parent = nullptr);
    ~QBZTSBPanelSheet() override;

    // The sheet of a controller, made on first use.
    static QBZTSBPanelSheet* sheetFor(QBZTSBPanelCntrl& controller, QWidget* parent);

    QLineEdit* nameField() const { return nameFld_; }
    QPushButton* createButton() const { return createBtn_; }
    QPushButton* modifyInstallButton() const { return modifyInstallBtn_; }
    QPushButton* closeButton() const { return closeBtn_; }
    QPushButton* resetButton() const { return resetBtn_; }
    QTextBrowser* summaryView() const { return summaryFld_; }
    QWidget* criteriaView() const { return criteriaView_; }

    // Lets go of the panel's summary and panes (the panel is going).
    void detach();
    // The panes' view back at its top left (before the sheet shows a basket).
    void scrollToTop();

protected:
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    void buildPanes();
    void refresh();

    QPointer<QBZTSBPanelCntrl> controller_;
    QLineEdit* nameFld_ = nullptr;
    QPushButton* createBtn_ = nullptr;
    QPushButton* modifyInstallBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QPushButton* resetBtn_ = nullptr;
    QTextBrowser* summaryFld_ = nullptr;
    QWidget* criteriaView_ = nullptr;
    QBZTSBasketScroll* scroll_ = nullptr;
    QVBoxLayout* panesLayout_ = nullptr;
    QList<QPointer<QWidget>> paneWidgets_;
};

// Shows the sheet over the result window whenever a panel controller asks.
void InstallSmartBasketPanelSheet();

} // namespace ferrow
