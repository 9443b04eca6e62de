#pragma once
// The "MoveProgress" sheet: a thin window-modal dialog over the move engine.
// It shows the engine's status, counter and time lines and its bar, and
// forwards the Stop button; the engine decides when it is shown and ended.
#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ferrow {

class QBZTMoveToTrash;

class QBZTMoveProgressSheet : public QDialog {
    Q_OBJECT
public:
    // Attaches the sheet to the engine; parent: the result window (the
    // window the engine asks for replaces it when the sheet is shown).
    explicit QBZTMoveProgressSheet(QBZTMoveToTrash* engine, QWidget* parent = nullptr);

    QLabel* infoFld() const { return infoFld_; }
    QLabel* itemsInfoFld() const { return itemsInfoFld_; }
    QLabel* timeInfoFld() const { return timeInfoFld_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* stopBtn() const { return stopBtn_; }

public slots:
    // Escape means Stop while Stop is enabled.
    void reject() override;

private:
    void buildMoveProgress();
    void onShow(int mode, QObject* window);
    void onAnimation(bool running);

    QPointer<QBZTMoveToTrash> engine_;
    QLabel* infoFld_ = nullptr;
    QLabel* itemsInfoFld_ = nullptr;
    QLabel* timeInfoFld_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
};

} // namespace ferrow
