#pragma once
// A grey title field: bold grey text, optionally embossed. The pane colour and
// the background flag are recorded; the field draws as a plain text field.
#include "foundation/DrawingHelpers.h"

#include <QLabel>

namespace ferrow {

class QBTitleTextFieldGray : public QLabel {
    Q_OBJECT
public:
    explicit QBTitleTextFieldGray(QWidget* parent = nullptr);

    void setTextShadow(bool shadow, Qt::Alignment justification, bool withTab);
    void setPaneColor(float red, float green, float blue);
    void setCanDrawBackGround(bool on) { canDrawBackGround_ = on; }
    bool canDrawBackGround() const { return canDrawBackGround_; }
    const float* paneColor() const { return color_; }
    const TextAttributes& textAttributes() const { return attrs_; }
    QString displayedText() const { return (withTab_ ? QStringLiteral("\t") : QString()) + text(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    float color_[3] = {0, 0, 0};
    bool canDrawBackGround_ = false;
    TextAttributes attrs_;
    bool withTab_ = false;
};

} // namespace ferrow
