#pragma once
// The two quick-help panels ("QuickHelp"): getting started and the result
// tip. A thin view over QBZTQuickHelp, which decides when they show.
#include "foundation/QBZTQuickHelp.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ferrow {

class QBZTQuickHelpPanels : public QBZTQuickHelpView {
public:
    explicit QBZTQuickHelpPanels(QBZTQuickHelp& controller);
    ~QBZTQuickHelpPanels() override;

    // Makes these panels the quick help's view (start-up).
    static void install();

    QWidget* getStartedPanel() const { return getStartedPanel_; }
    QWidget* resultTipPanel() const { return resultTipPanel_; }

    // QBZTQuickHelpView.
    bool isVisible(Panel panel) const override;
    void centre(Panel panel) override;
    void orderFront(Panel panel, bool key) override;
    void close(Panel panel) override;
    bool doNotShowAgainChecked() const override;

private:
    void buildGetStartedPanel();
    void buildResultTipPanel();
    QWidget* window(Panel panel) const { return panel == GettingStarted ? getStartedPanel_ : resultTipPanel_; }

    QBZTQuickHelp& controller_;
    QWidget* getStartedPanel_ = nullptr;
    QWidget* resultTipPanel_ = nullptr;
    QCheckBox* doNotShowAgainCheck_ = nullptr;
    QComboBox* helpPopup_ = nullptr;
};

} // namespace ferrow
