#pragma once
// The Music pane of the smart-basket panel (pane tag 2): song name, artist,
// album, genre, year, bit rate and duration (criteria 28 to 34). Choosing
// folders in the Attributes pane disables all seven rows.
#include "QBZTSBPane.h"

namespace ferrow {

class QBZTSBMusicView : public QBZTSBPane {
    Q_OBJECT
public:
    explicit QBZTSBMusicView(QObject* parent = nullptr);

    static QStringList checkNames();
    // The duration tolerance slider moved.
    void sliderAction(int value);
    void setButtonsValues(const QVariantMap& criteria) override;
    void folderOptionWasTouched(const Notification& n) override;
    bool observesFolderOption() const override { return true; }
    bool isFlipped() const override { return false; }

    // The tolerance text: the seconds followed by the seconds sign.
    static QString toleranceText(int seconds) { return QStringLiteral("%1\"").arg(seconds); }
};

void RegisterSBMusicPane();

} // namespace ferrow
