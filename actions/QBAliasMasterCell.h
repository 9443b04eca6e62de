#pragma once
// One member row of the by-hand list of the replace-by-alias window: the
// member's icon, a radio button, its name and, under it, its path in grey.
// The radio chooses the member as its group's master. The cell reads and
// writes its state in the row (AliasRow); the geometry is plain functions so
// that it is checked without a display. actions/ui/QBAliasMasterDelegate is
// the item delegate that draws it in the list and passes it the mouse.
#include "actions/QBAliasWindow.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>

namespace ferrow {

namespace aliascell {
// Geometry, for a cell frame in the list's coordinates. A null image size
// means no icon (a 32 x 32 area).
QRect imageRect(const QRect& bounds, const QSize& imageSize);
QRect radioButtonRect(const QRect& bounds);
QRect titleRect(const QRect& bounds, const QSize& titleSize);
// Empty without a subtitle (subTitleWidth < 0).
QRect subTitleRect(const QRect& titleRect, const QRect& bounds, int subTitleWidth);
// The radio button and the title: the area that tracks the mouse.
QRect radioAndTitleRect(const QRect& bounds, const QSize& titleSize);
QSize cellSize(const QRect& bounds, const QSize& titleSize);
} // namespace aliascell

class QBAliasMasterCell {
public:
    enum class Hit { None, Content, Trackable };

    QBAliasMasterCell();

    void setItemDictionary(AliasRow* row) { row_ = row; }
    AliasRow* itemDictionary() const { return row_; }
    void setImage(const QImage& image) { image_ = image; }
    QImage image() const { return image_; }
    void setFont(const QFont& font) { font_ = font; }
    // What a click on the radio sends (the window's chooseMember).
    void setRadioButtonAction(std::function<void(AliasRow*)> action) { action_ = std::move(action); }

    QString title() const { return row_ ? row_->name : QString(); }
    QString subTitle() const { return row_ ? row_->path : QString(); }
    bool isEnabled() const { return row_ && row_->isEnabled; }
    bool isChecked() const { return row_ && row_->check == 1; }
    void setIsChecked(bool on) { if (row_) row_->check = on ? 1 : 0; }
    bool mouseDownInRadioButton() const { return mouseDown_; }

    // "AliasRadioBtn_" + disabled/pressed/normal + "" or "_checked".
    QString radioButtonImageName() const;
    // The six radio images, drawn in code at 16 x 16.
    static QImage radioButtonImage(const QString& name);

    QSize titleSize() const;
    int subTitleNaturalWidth() const;
    // The path cut with "…" at its end to fit the width.
    QString subTitleWithWidth(int width) const;
    QColor subTitleColor(bool highlighted) const;

    Hit hitTest(const QPoint& p, const QRect& bounds) const;
    // Tracking: a press starts it only in an enabled cell; each move sets the
    // pressed state from the radio-and-title area; the release sends the
    // action when the last state was pressed. Answers whether to redraw.
    bool trackPress(const QPoint& p, const QRect& bounds);
    bool trackMove(const QPoint& p, const QRect& bounds);
    // Answers whether the radio action was sent.
    bool trackRelease(const QPoint& p, const QRect& bounds);
    bool isTracking() const { return tracking_; }

    void draw(QPainter& p, const QRect& bounds, bool highlighted) const;
    // The expansion frame: the whole title, when the cell's title area cuts
    // it short and p lies in that area; else empty.
    QString expansionText(const QPoint& p, const QRect& bounds) const;

private:
    AliasRow* row_ = nullptr;
    QImage image_;
    QFont font_;
    std::function<void(AliasRow*)> action_;
    bool mouseDown_ = false;
    bool tracking_ = false;
};

} // namespace ferrow
