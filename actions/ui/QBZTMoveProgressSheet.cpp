/*
 * Builds the progress dialog and ties it to a move engine in both directions. The constructor
 * first copies the engine's present state into the widgets, then connects signals so that later
 * changes follow. Clicks on Stop go back to the engine, and closing is left to it: the sheet ends
 * when endSheetRequested arrives, not when the user dismisses it.
 */
#include "actions/ui/QBZTMoveProgressSheet.h"

#include "actions/QBZTMoveToTrash.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrow {

QBZTMoveProgressSheet::QBZTMoveProgressSheet(QBZTMoveToTrash* engine, QWidget* parent)
    : QDialog(parent)
    , engine_(engine)
{
    // Must come first: the labels and the button are null until this has run.
    buildMoveProgress();
    // The signals report later changes, so text set before the sheet existed has to be fetched
    // here.
    infoFld_->setText(engine->infoFld());
    itemsInfoFld_->setText(engine->itemsInfo());
    timeInfoFld_->setText(engine->timeInfo());
    stopBtn_->setEnabled(engine->stopEnabled());
    connect(engine, &QBZTMoveToTrash::infoChanged, infoFld_, &QLabel::setText);
    connect(engine, &QBZTMoveToTrash::itemsInfoChanged, itemsInfoFld_, &QLabel::setText);
    connect(engine, &QBZTMoveToTrash::timeInfoChanged, timeInfoFld_, &QLabel::setText);
    connect(engine, &QBZTMoveToTrash::stopEnabledChanged, stopBtn_, &QWidget::setEnabled);
    connect(engine, &QBZTMoveToTrash::animationChanged, this, &QBZTMoveProgressSheet::onAnimation);
    connect(engine, &QBZTMoveToTrash::showPanelRequested, this, &QBZTMoveProgressSheet::onShow);
    // Uses done() because reject() is overridden below and would ask the engine to stop instead of
    // closing.
    connect(engine, &QBZTMoveToTrash::endSheetRequested, this, [this](int code) { done(code); });
    connect(stopBtn_, &QPushButton::clicked, engine, &QBZTMoveToTrash::stopAction);
    connect(engine, &QBZTMoveToTrash::beepRequested, this, [] { QApplication::beep(); });
    connect(engine, &QBZTMoveToTrash::attentionRequested, this, [engine] {
        if (auto* w = qobject_cast<QWidget*>(engine->window()))
            QApplication::alert(w->window());
    });
}

void QBZTMoveProgressSheet::buildMoveProgress()
{
    setObjectName(QStringLiteral("MoveProgress"));
    setMinimumWidth(420);
    infoFld_ = new QLabel(this);
    infoFld_->setObjectName(QStringLiteral("infoFld"));
    infoFld_->setWordWrap(true);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    // A range of 0 to 0 puts QProgressBar in its busy state, with no percentage.
    progressBar_->setRange(0, 0);
    itemsInfoFld_ = new QLabel(this);
    itemsInfoFld_->setObjectName(QStringLiteral("itemsInfoFld"));
    timeInfoFld_ = new QLabel(this);
    timeInfoFld_->setObjectName(QStringLiteral("timeInfoFld"));
    timeInfoFld_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stopBtn_ = new QPushButton(tr_(QStringLiteral("Stop")), this);
    stopBtn_->setObjectName(QStringLiteral("stopBtn"));
    // Keeps Enter from pressing Stop.
    stopBtn_->setAutoDefault(false);

    auto* counters = new QHBoxLayout;
    counters->addWidget(itemsInfoFld_, 1);
    counters->addWidget(timeInfoFld_);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(stopBtn_);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(20, 16, 20, 14);
    box->addWidget(infoFld_);
    box->addWidget(progressBar_);
    box->addLayout(counters);
    box->addLayout(bottom);
}

void QBZTMoveProgressSheet::onAnimation(bool running)
{
    // Running gives the range 0 to 0, the moving busy bar; stopped gives 0 to 1, a bar at rest.
    progressBar_->setRange(0, running ? 0 : 1);
}

// setParent() hides the widget, and a change of modality takes effect on a hidden window, so
// show() comes last. Without a widget to sit on, the sheet keeps its parent and blocks the whole
// application.
void QBZTMoveProgressSheet::onShow(int mode, QObject* window)
{
    Q_UNUSED(mode);
    if (auto* w = qobject_cast<QWidget*>(window)) {
        setParent(w, Qt::Sheet | Qt::Dialog);
        setWindowModality(Qt::WindowModal);
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
    show();
}

// The base method is not called, so the sheet stays open until the engine ends it. With Stop
// disabled, or the engine gone, the key does nothing.
void QBZTMoveProgressSheet::reject()
{
    if (engine_ && stopBtn_->isEnabled())
        engine_->stopAction();
}

} // namespace ferrow
