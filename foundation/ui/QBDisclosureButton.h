#pragma once
// A disclosure triangle. A press inside shows the half-turned triangle; a
// release inside toggles the state and sends action(); a release outside
// changes nothing. In rows that are not highlighted it can show grey.
#include "foundation/ui/QBDisclosureCell.h"

#include <QWidget>

namespace ferrow {

class QBDisclosureButton : public QWidget {
    Q_OBJECT
public:
    explicit QBDisclosureButton(QWidget* parent = nullptr);

    void setState(int state);
    int state() const { return cell_.state(); }
    void setChangeColorWhenHighlighted(bool on);
    void setSuperviewIsHighlighted(bool highlighted);
    bool isChangeColorWhenHighlighted() const { return isChangeColorWhenHighlighted_; }
    bool isHighlighted() const { return isHighlighted_; }

    // The tag that names the box the triangle opens.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QBDisclosureCell& cell() { return cell_; }
    const QBDisclosureCell& cell() const { return cell_; }

    QSize sizeHint() const override { return QSize(13, 13); }

signals:
    // Sent after a click has toggled the state.
    void action(ferrow::QBDisclosureButton* sender);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QBDisclosureCell cell_;
    bool tracking_ = false;
    bool isChangeColorWhenHighlighted_ = false;
    bool isHighlighted_ = false;
    int tag_ = 0;
};

} // namespace ferrow
