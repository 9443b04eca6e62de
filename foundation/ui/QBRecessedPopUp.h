#pragma once
// A recessed pull-down popup whose title lights up while the mouse is over it:
// light grey without shadow inside, dark grey embossed outside.
#include "foundation/DrawingHelpers.h"

#include <QMenu>
#include <QPushButton>

namespace ferrow {

class QBRecessedPopUp : public QPushButton {
    Q_OBJECT
public:
    explicit QBRecessedPopUp(QWidget* parent = nullptr);

    // The title item (the first item of a pull-down popup) and its attributes.
    QString titleItemText() const { return text(); }
    const TextAttributes& titleAttributes() const { return titleAttributes_; }
    void setTitleAttributes(const TextAttributes& attrs);
    // Enter and leave are followed over the current bounds at all times.
    void updateTrackingAreas();
    int trackingAreaGeneration() const { return trackingArea_; }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int trackingArea_ = 0;
    TextAttributes titleAttributes_;
};

// Restyles the popup's title item: mouse over, white level 0.8 and no shadow;
// otherwise white level 0.2 with the shadow; baseline offset 3.
void SetPopMenuShadowedString(QBRecessedPopUp* popup, bool mouseOver);

} // namespace ferrow
