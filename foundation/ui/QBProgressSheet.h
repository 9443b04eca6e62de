#pragma once
// The progress panel: a thin window-modal dialog over a QBProgress. It
// shows the logic's texts and forwards the Stop button; the logic decides
// when it is shown and ended.
#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ferrow {

class QBProgress;

class QBProgressSheet : public QDialog {
    Q_OBJECT
public:
    // Builds the panel and attaches it to progress (progress->panel()).
    explicit QBProgressSheet(QBProgress* progress, QWidget* parent = nullptr);
    ~QBProgressSheet() override;
    // Every progress that shows gets this sheet (made then, freed with it).
    static void install();

    QLabel* infoFld() const { return infoFld_; }
    QLabel* itemsInfoFld() const { return itemsInfoFld_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* stopBtn() const { return stopBtn_; }

public slots:
    // Escape or closing the panel means Stop; the job ends it.
    void reject() override;

private:
    void buildProgress(); // the panel's widgets
    void onShow(QObject* window);
    void onEndSheet(int code);
    void onAnimation(bool running);
    static void bringToFront(QObject* window);

    QPointer<QBProgress> progress_;
    QLabel* infoFld_ = nullptr;
    QLabel* itemsInfoFld_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
};

} // namespace ferrow
