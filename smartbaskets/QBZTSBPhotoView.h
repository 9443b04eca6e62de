#pragma once
// The Photo pane of the smart-basket panel (pane tag 3): date taken,
// latitude, longitude, pixel width, pixel height, orientation, camera make
// and camera model (criteria 35 to 42). Latitude and longitude share the
// tolerance fields, width and height share the operator pop-up. Choosing
// folders in the Attributes pane disables every row but orientation.
#include "QBZTSBPane.h"

namespace ferrow {

class QBZTSBPhotoView : public QBZTSBPane {
    Q_OBJECT
public:
    static constexpr int kDegreesStepMax = 10;
    static constexpr int kMinutesStepMax = 60;
    static constexpr int kSecondsStepMax = 60;

    explicit QBZTSBPhotoView(QObject* parent = nullptr);

    // The name of the number field with a tag (1 to 19), or "".
    static QString numberFieldName(int tag);

    // Operator pop-ups: 0 date, 1 latitude, 2 longitude, 3 or 4 the pixel
    // pop-up; any other tag only refreshes the summary.
    void popupsAction(int tag);
    // Tolerance steppers 1 to 3 (degrees, minutes, seconds).
    void stepperAction(int tag);
    // A number field (by tag) or another field (tag 0) changed.
    void controlTextDidChange(int tag);

    void criteriaValue(QVariantMap* criteria) override;
    void setButtonsValues(const QVariantMap& criteria) override;
    void folderOptionWasTouched(const Notification& n) override;
    bool observesFolderOption() const override { return true; }
    bool isFlipped() const override { return false; }

private:
    void restoreCoordinate(const QVariantMap& sub, const QString& axis, const QString& prefix);
};

void RegisterSBPhotoPane();

} // namespace ferrow
