#pragma once
// The cell of a disclosure triangle: its state (open or closed), the image of
// that state, the pressed image while the mouse is down inside, and the grey
// variant for rows that are not highlighted.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace ferrow {

class QBDisclosureCell {
public:
    // Takes the white east, south and south-east images.
    QBDisclosureCell();

    static bool prefersTrackingUntilMouseUp() { return true; }

    // Mouse tracking, with inside = the point lies in the cell's frame. The
    // press and every drag report through mouseTracked(); the release through
    // mouseUp(), which toggles the state and sends the action only inside.
    // Both answer YES, as tracking always does.
    bool mouseTracked(bool inside, QWidget* controlView = nullptr);
    bool mouseUp(bool inside, QWidget* controlView = nullptr);

    void setState(int value, QWidget* controlView = nullptr);
    int state() const { return state_ ? 1 : 0; }
    void showAdeguateFinalImageForView(QWidget* controlView);
    void setSuperviewIsHighlighted(bool highlighted, QWidget* controlView = nullptr);
    void setChangeColorWhenHighlighted(bool on);
    bool isChangeColorWhenHighlighted() const { return isChangeColorWhenHighlighted_; }
    bool isHighlighted() const { return isHighlighted_; }
    bool isMouseDownInButton() const { return isMouseDownInButton_; }

    // Answers the image; a null image is reported ("Image is invalid") with a beep.
    const QImage& validateImage(const QImage& image) const;

    // What the control shows: the alternate image while pressed inside.
    const QImage& image() const { return image_; }
    const QImage& alternateImage() const { return alternateImage_; }
    const QImage& displayedImage() const { return isMouseDownInButton_ ? alternateImage_ : image_; }

    // The action, sent to its target when the mouse goes up inside.
    std::function<void()> action;

    // The six triangles: 1 east, 2 south-east, 3 south (white), 4 to 6 the same
    // in grey; drawn once per process. Any other type gives a null image.
    static QImage disclosureImage(int type);

private:
    const QImage& finalImage() const;
    bool useGray() const { return isChangeColorWhenHighlighted_ && !isHighlighted_; }

    QImage eastImage_, southImage_, southEastImage_;
    QImage eastGrayImage_, southGrayImage_, southEastGrayImage_;
    bool state_ = false;
    bool isMouseDownInButton_ = false;
    bool isChangeColorWhenHighlighted_ = false;
    bool isHighlighted_ = false;
    QImage image_;
    QImage alternateImage_;
};

} // namespace ferrow
