#pragma once
// The Photo pane (pane 4): date taken, location taken (GPS latitude and
// longitude with a tolerance), pixel size, camera model and the photo
// library options (dead images, album).
//
// Its controls are named as the pane's widget names them. Number fields
// carry the tags of the table in controlTextDidChange(); the reference
// pop-ups' items are titled "N", "S" and "E", "W", the texts the search
// compares with a photo's GPS references.
#include "QBZTMediaPane.h"

namespace ferrow {

class QBZTPhotoView : public QBZTMediaPane {
    Q_OBJECT
public:
    static constexpr int kPaneNumber = 4;
    static constexpr int kRowCount = 5;
    // The ranges of the tolerance steppers.
    static constexpr int kDegreesStepMax = 10;
    static constexpr int kMinutesStepMax = 60;
    static constexpr int kSecondsStepMax = 60;

    explicit QBZTPhotoView(int width = 480);
    ~QBZTPhotoView() override;

    ControlsDict dateTakenControlsDict();
    ControlsDict locationControlsDict();
    ControlsDict pixelsControlsDict();
    ControlsDict cameraControlsDict();
    ControlsDict optionControlsDict() override;
    ControlsDict controlsDictForRow(int row) override;

    // The photo sender: the first photo check box that is on; else the
    // iPhoto library while it is ticked; else null.
    CriteriaControl* isPhoto() const;
    bool isiPhoto() const { return isiPhoto_; }

    // The name of the number field with a tag (1 to 19), or "".
    static QString numberFieldName(int tag);

    // Control actions.
    // Operator pop-ups: 1 date, 2 pixels, 3 latitude, 4 longitude.
    void popupsAction(int popupTag);
    void stepperAction(int tag);
    // The latitude or longitude box, the width or height box (by name).
    void otherChecksAction(const QString& checkName);
    // Option boxes; tag 6 is the create-album box.
    void basicAction(int tag);
    void cameraModelMakeMtxAction();
    void setCameraModelMtxTitle();
    // A number field's text changed (by its tag).
    void controlTextDidChange(int tag);

    void setButtonsValues(const QVariantMap& criteria) override;
    void appsSupportWasTouched(const QVariantMap& info) override;

    void optionsUpdate() override;

    // The width given to the camera matrix's cells by the last titling.
    double cameraCellWidth() const { return cameraCellWidth_; }

signals:
    // The camera matrix's cells were titled anew (the widget shows them).
    void cameraTitlesChanged(const QStringList& titles, double cellWidth);

protected:
    CriteriaControl* mediaSender() const override { return isPhoto(); }
    bool maskedByLibrary() const override { return isMusic_ || isMail_; }

private:
    void buildControls();
    void selectByTitle(CriteriaControl* popup, const QString& title);
    void restoreCoordinate(const QVariantMap& sub, const QString& axis, const QString& prefix);
    static QStringList maskedControls();

    bool isiPhoto_ = false;
    PlainControl iPhotoCheck_{CriteriaControl::Kind::CheckBox};
    QString isStr_;
    QString areStr_;
    QStringList cameraStrs_;
    double cameraCellWidth_ = 0;
};

} // namespace ferrow
