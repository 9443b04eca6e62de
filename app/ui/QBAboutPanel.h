#pragma once
// The About panel: the splash image over the scrolling credits. A thin view
// over QBAbout, which decides when it scrolls, wraps and closes.
#include "app/QBAbout.h"

#include <QTextBrowser>
#include <QWidget>

class QLabel;

namespace ferrow {

// The credits view: draws a 70 % white background over the panel and closes
// the panel on any click.
class QBAboutTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit QBAboutTextView(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class QBAboutPanel : public QWidget, public QBAboutView {
    Q_OBJECT
public:
    explicit QBAboutPanel(QBAbout& controller);
    ~QBAboutPanel() override;

    QBAboutTextView* creditsFld() const { return creditsFld_; }
    QLabel* imageFld() const { return imageFld_; }
    // The program's name and version, still between the banner and the
    // scrolling credits.
    QLabel* titleFld() const { return titleFld_; }

    // QBAboutView.
    bool isVisible() const override { return QWidget::isVisible(); }
    QTextDocument* creditsDocument() override;
    void scrollCreditsTo(int y) override;
    int creditsHeight() const override;
    int creditsViewportHeight() const override;
    void centre() override;
    void setModalPanelLevel(bool modal) override;
    void makeKeyAndOrderFront() override;
    void close() override { QWidget::close(); }
    bool optionKeyHeld() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildAbout();
    void awakeFromNib();
    // Moves the title paragraph of new credits to the still title field.
    void pinTitle();

    QBAbout& controller_;
    QLabel* imageFld_ = nullptr;
    QLabel* titleFld_ = nullptr;
    QBAboutTextView* creditsFld_ = nullptr;
};

} // namespace ferrow
