#pragma once
// A plain light-grey area (grey 0.9).
#include <QWidget>

namespace ferrow {

class QBSubSplitPathView : public QWidget {
    Q_OBJECT
public:
    explicit QBSubSplitPathView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace ferrow
