#pragma once
// The widgets of the strategy wizard: the darkened container over the search
// window's criteria area and one box per step, built in code. Each widget
// follows its step's ViewState and forwards the user's choices to the step.
#include <QWidget>

namespace ferrow {

class QBZTStrategyCntrl;
class QBZTSMSuperview;

// The container: fills its rectangle with grey 0.1 at alpha 0.7 and holds
// the seventeen step boxes. It is deleted with its controller.
class QBZTStrategyView : public QWidget {
    Q_OBJECT
public:
    QBZTStrategyView(QBZTStrategyCntrl* controller, QWidget* parent);
    QBZTStrategyCntrl* controller() const { return controller_; }
    // The box of a step.
    QWidget* stepWidget(int index) const;

    // Lays the wizard over a criteria view (its child, following the
    // controller's container).
    static QBZTStrategyView* install(QBZTStrategyCntrl* controller, QWidget* criteriaView);
    // The application chooser of the kind steps (a window-modal file dialog
    // for an application entry) and the default view builder.
    static void installHooks();

protected:
    void paintEvent(QPaintEvent* e) override;
    // Clicks on the shade reach nothing below it.
    void mousePressEvent(QMouseEvent* e) override;
    // The wizard covers the criteria view whatever size the window gives it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QBZTStrategyCntrl* controller_;
    QList<QWidget*> steps_;
    bool covering_ = false;
};

// The box every step draws: a rounded light box with a shadow, a dark title
// band and a grey border (Qt's coordinates).
void DrawStrategyStepBox(class QPainter& p, const QRectF& bounds);

// The row view of a drag that started in a location row of this window's
// locations list, or null (outside the window, or no location row).
QObject* LocationRowViewOfDrag(const QObject* source, const QWidget* target);

} // namespace ferrow
