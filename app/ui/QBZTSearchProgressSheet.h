#pragma once
// The sheet of a running search: a thin window-modal dialog over a
// QBZTSearchProgress. It shows what the logic says and forwards Stop.
#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ferrow {

class QBZTSearchProgress;

class QBZTSearchProgressSheet : public QDialog {
    Q_OBJECT
public:
    explicit QBZTSearchProgressSheet(QBZTSearchProgress* progress, QWidget* parent = nullptr);

    QLabel* itemsToCheckFld() const { return itemsToCheckFld_; }
    QLabel* checkedFld() const { return checkedFld_; }
    QLabel* foundItemsFld() const { return foundItemsFld_; }
    QLabel* elapsedTimeFld() const { return elapsedTimeFld_; }
    QLabel* locationFld() const { return locationFld_; }
    QLabel* mainInfoFld() const { return mainInfoFld_; }
    QLabel* imageCntrl() const { return imageCntrl_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* stopBtn() const { return stopBtn_; }

public slots:
    // Escape means Stop; the search ends the sheet.
    void reject() override;

private:
    void buildSearchProgress();
    void onLocation(const QString& name, const QString& iconPath);
    void onShow(QObject* window);

    QPointer<QBZTSearchProgress> progress_;
    QLabel* itemsToCheckFld_ = nullptr;
    QLabel* checkedFld_ = nullptr;
    QLabel* foundItemsFld_ = nullptr;
    QLabel* elapsedTimeFld_ = nullptr;
    QLabel* locationFld_ = nullptr;
    QLabel* mainInfoFld_ = nullptr;
    QLabel* imageCntrl_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
};

} // namespace ferrow
