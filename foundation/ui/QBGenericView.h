#pragma once
// A plain grey box (0.9) with a dark outline (0.24).
#include <QWidget>

class QPainter;

namespace ferrow {

class QBGenericView : public QWidget {
    Q_OBJECT
public:
    explicit QBGenericView(QWidget* parent = nullptr);
    void drawGenericRect(QPainter& p, const QRectF& rect, bool withStroke);

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace ferrow
