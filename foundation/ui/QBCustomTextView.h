#pragma once
// A borderless, transparent scroll view: neither it nor its viewport draws a
// background, so the view behind shows through.
#include <QScrollArea>

namespace ferrow {

class QBCustomTextView : public QScrollArea {
    Q_OBJECT
public:
    explicit QBCustomTextView(QWidget* parent = nullptr);
    bool isOpaque() const { return false; }
};

} // namespace ferrow
