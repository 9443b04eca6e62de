#include "QBZTCriteriaPaneViews.h"
#include "QBZTMediaPaneViews.h"

#include "QBZTBuiltInPaneViews.h"
#include "criteria/CriteriaPaneSupport.h"

#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/ui/QBTitleTextFieldGray.h"
#include "foundation/ui/ViewStateBinding.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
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

class ContainerView : public QWidget {
public:
    using QWidget::QWidget;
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
    auto* view = new ContainerView(parent);
    view->setObjectName(QStringLiteral("mainCriteriaView"));
    view->setAutoFillBackground(true);
    bindViewState(container, view);
    // Qt's scroll area sizes its widget from the minimum size: keep it at
    // the container's frame.
    view->setMinimumSize(container->frame().size());
    QObject::connect(container, &ViewState::frameChanged, view, [view](const QRect& r) {
        view->setMinimumSize(r.size());
        view->resize(r.size());
    });
    QObject::connect(container, &QBZTCriteriaSuperview::subviewAdded, view, [view](QBZTCriteriaSuperview* pane) {
        if (auto* w = qobject_cast<QWidget*>(pane->view())) {
            w->setParent(view);
            w->setGeometry(pane->frame());
            w->setVisible(!pane->isHidden());
        }
    });
    return view;
}

} // namespace ferrow
