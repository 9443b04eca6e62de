#include "QBZTCriteriaPaneViews.h"
#include "QBZTMediaPaneViews.h"

#include "QBZTBuiltInPaneViews.h"
#include "criteria/CriteriaPaneSupport.h"

#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/ui/QBTitleTextFieldGray.h"
#include "foundation/ui/ViewStateBinding.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPointer>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace ferrow {

namespace {
// The pane colours, by pane number.
const float kPaneColors[6][3] = {{0.36f, 0.55f, 0.80f}, {0.40f, 0.66f, 0.45f}, {0.62f, 0.50f, 0.78f},
                                 {0.85f, 0.45f, 0.45f}, {0.86f, 0.64f, 0.30f}, {0.50f, 0.50f, 0.55f}};

// A pane without criteria yet: its title band in the pane's colour.
class EmptyPaneView : public QWidget {
public:
    explicit EmptyPaneView(QBZTCriteriaSuperview* pane) : pane_(pane)
    {
        setObjectName(QStringLiteral("pane%1").arg(pane->paneTag()));
        title_ = new QBTitleTextFieldGray(this);
        title_->setText(pane->name());
        const int tag = qBound(0, pane->paneTag(), 5);
        title_->setPaneColor(kPaneColors[tag][0], kPaneColors[tag][1], kPaneColors[tag][2]);
        title_->setCanDrawBackGround(true);
        title_->setTextShadow(true, Qt::AlignLeft | Qt::AlignVCenter, true);
        tag_ = tag;
    }

protected:
    void resizeEvent(QResizeEvent*) override { title_->setGeometry(0, 0, width(), kTitleHeight); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = QColor::fromRgbF(kPaneColors[tag_][0], kPaneColors[tag_][1], kPaneColors[tag_][2]);
        QColor back = c.lighter(185);
        p.fillRect(rect().adjusted(0, kTitleHeight, 0, -2), back);
        p.setPen(c);
        p.drawRect(rect().adjusted(0, 0, -1, -3));
    }

private:
    QPointer<QBZTCriteriaSuperview> pane_;
    QBTitleTextFieldGray* title_;
    int tag_ = 0;
    static constexpr int kTitleHeight = 24;
};

// The column of panes. A Qt layout stacks the shown panes from the top in
// the order they were shown (each new one at the bottom), every pane at the
// height its own layout asks for and as wide as the column; the panes'
// frames in the logic are then brought to where the widgets stand.
class ContainerView : public QWidget {
public:
    explicit ContainerView(QBZTCriteriaSuperview* container, QWidget* parent) : QWidget(parent), container_(container)
    {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        column_->addStretch(1);
    }

    void adopt(QBZTCriteriaSuperview* pane)
    {
        auto* w = qobject_cast<QWidget*>(pane->view());
        if (!w)
            return;
        // The layout places the pane from now on, not the pane's frame.
        QObject::disconnect(pane, &ViewState::frameChanged, w, nullptr);
        w->setParent(this);
        QSizePolicy policy = w->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Fixed);
        w->setSizePolicy(policy);
        if (!w->layout())
            w->setFixedHeight(qMax(pane->frame().height(), 24));
        w->installEventFilter(this);
        // The wheel scrolls the column; it changes a pop-up or a stepper only
        // once the user has clicked into it.
        for (QWidget* control : w->findChildren<QWidget*>())
            if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control)) {
                control->setFocusPolicy(Qt::StrongFocus);
                control->installEventFilter(this);
            }
        QPointer<QBZTCriteriaSuperview> p(pane);
        QObject::connect(pane, &ViewState::hiddenChanged, this, [this, p](bool hidden) {
            if (p)
                placePane(p, hidden);
        });
        placePane(pane, pane->isHidden());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto* control = static_cast<QWidget*>(watched);
            if (control->hasFocus())
                return false;
            // Not taken here: the event goes on to the scroll view.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            scheduleSync();
        return false;
    }
    // The scroll view moves the column to scroll it. Qt then repaints only
    // what it believes newly exposed, and the window went on showing the
    // panes where they had been: the whole visible column is drawn again.
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        scheduleSync();
    }

private:
    // A pane shown goes to the bottom of the column; a pane hidden leaves it.
    void placePane(QBZTCriteriaSuperview* pane, bool hidden)
    {
        auto* w = qobject_cast<QWidget*>(pane->view());
        if (!w)
            return;
        column_->removeWidget(w);
        w->setVisible(!hidden);
        if (!hidden)
            column_->insertWidget(column_->count() - 1, w);
        scheduleSync();
    }

    // The logic's frames follow the widgets once the layout has run.
    void scheduleSync()
    {
        if (syncPending_)
            return;
        syncPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            syncPending_ = false;
            syncFrames();
        }, Qt::QueuedConnection);
    }
    void syncFrames()
    {
        if (!container_)
            return;
        int bottom = 0;
        for (int i = 0; i < column_->count(); ++i) {
            QWidget* w = column_->itemAt(i)->widget();
            if (!w || w->isHidden())
                continue;
            bottom = qMax(bottom, w->geometry().bottom() + 1);
            for (const auto& pane : container_->subviews())
                if (pane && pane->view() == w)
                    pane->setFrame(w->geometry());
        }
        const QRect c = container_->frame();
        container_->setFrame(QRect(c.topLeft(), QSize(width(), bottom)));
    }

    QPointer<QBZTCriteriaSuperview> container_;
    QVBoxLayout* column_ = nullptr;
    bool syncPending_ = false;
};
} // namespace

void InstallCriteriaPaneViews()
{
    SetPaneBeepSound([] { QApplication::beep(); });
    QBZTCriteriaSuperview::setViewBuilder([](QBZTCriteriaSuperview* pane) {
        if (BuildBuiltInPaneView(pane) || BuildMediaPaneView(pane))
            return;
        auto* view = new EmptyPaneView(pane);
        QObject::connect(pane, &QObject::destroyed, view, &QObject::deleteLater);
        bindViewState(pane, view);
    });
}

QWidget* MakeCriteriaContainerView(QBZTCriteriaSuperview* container, QWidget* parent)
{
    auto* view = new ContainerView(container, parent);
    view->setObjectName(QStringLiteral("mainCriteriaView"));
    // The scroll view sizes the column: as wide as its viewport, as high as
    // the shown panes (at least the viewport).
    container->setView(view);
    view->setVisible(!container->isHidden());
    QObject::connect(container, &ViewState::hiddenChanged, view, [view](bool hidden) { view->setVisible(!hidden); });
    for (const auto& pane : container->subviews())
        if (pane)
            view->adopt(pane);
    QObject::connect(container, &QBZTCriteriaSuperview::subviewAdded, view,
                     [view](QBZTCriteriaSuperview* pane) { view->adopt(pane); });
    return view;
}

} // namespace ferrow
