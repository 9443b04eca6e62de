#pragma once
// A title field on a shaded strip with embossed text. In a search window the
// strip follows the window's active state; elsewhere it is always active.
#include "foundation/DrawingHelpers.h"

#include <QLabel>

namespace ferrow {

class QBTitleTextFieldBlack : public QLabel {
    Q_OBJECT
public:
    explicit QBTitleTextFieldBlack(QWidget* parent = nullptr);

    // Its current text (with a leading tab when asked) in the embossed
    // attributes for the shadow flag, the baseline and white level 0.2, with
    // the given alignment.
    void setTextShadow(bool shadow, Qt::Alignment justification, bool withTab, qreal baseline);
    void drawShadingTitleRect(QPainter& p, const QRectF& rect);
    // Records the mode and shows the text of key "0" of "JobNames", centred.
    void setMode(int mode);
    int mode() const { return currMode_; }
    void setDrawDarkLine(bool on) { isDarkLine_ = on; update(); }
    bool isDarkLine() const { return isDarkLine_; }

    // Whether the strip is drawn active.
    bool isActiveLook() const;
    const TextAttributes& textAttributes() const { return attrs_; }
    QString displayedText() const { return (withTab_ ? QStringLiteral("\t") : QString()) + text(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    qint32 currMode_ = 0;
    bool isDarkLine_ = false;
    TextAttributes attrs_;
    bool withTab_ = false;
};

} // namespace ferrow
