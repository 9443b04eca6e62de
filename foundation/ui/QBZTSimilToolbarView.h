#pragma once
// A strip that looks like a toolbar: a vertical grey shading that follows the
// window's active state, with a dark line along its bottom edge.
#include <QWidget>

namespace ferrow {

class QBZTSimilToolbarView : public QWidget {
    Q_OBJECT
public:
    explicit QBZTSimilToolbarView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace ferrow
