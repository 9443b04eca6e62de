/*
 * Mirrors the state of a QBProgress in a dialog and sends the user's wish to stop back to it.
 * Texts, button state and animation arrive by signals. Ending runs in a circle: the logic asks for
 * the end, the dialog finishes with that code, and the finished signal reports back to the logic.
 * The guarded pointer lets either object go first.
 */
#include "foundation/ui/QBProgressSheet.h"

#include "foundation/QBProgress.h"
#include "platform/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrow {

QBProgressSheet::QBProgressSheet(QBProgress* progress, QWidget* parent)
    : QDialog(parent)
    , progress_(progress)
{
    buildProgress();
    // The signals connected below report only later changes, so the current state is copied once
    // here, after the widgets exist.
    infoFld_->setText(progress->infoFieldContent());
    itemsInfoFld_->setText(progress->processedText());
    stopBtn_->setEnabled(progress->stopEnabled());
    onAnimation(progress->isAnimating());
    progress->setPanel(this);

    connect(progress, &QBProgress::infoChanged, infoFld_, &QLabel::setText);
    connect(progress, &QBProgress::processedChanged, itemsInfoFld_, &QLabel::setText);
    connect(progress, &QBProgress::stopEnabledChanged, stopBtn_, &QWidget::setEnabled);
    connect(progress, &QBProgress::animationChanged, this, &QBProgressSheet::onAnimation);
    connect(progress, &QBProgress::showRequested, this, &QBProgressSheet::onShow);
    connect(progress, &QBProgress::endSheetRequested, this, &QBProgressSheet::onEndSheet);
    // Hiding does not emit finished, so this way out skips the end handler below.
    connect(progress, &QBProgress::closeRequested, this, &QWidget::hide);
    connect(progress, &QBProgress::bringToFrontRequested, this, &QBProgressSheet::bringToFront);
    connect(stopBtn_, &QPushButton::clicked, progress, &QBProgress::stopAction);
    connect(this, &QDialog::finished, this, [this](int code) {
        if (progress_)
            progress_->removeSheetDidEnd(this, code);
    });
}

void QBProgressSheet::install()
{
    QBProgress::setViewMaker([](QBProgress& progress) {
        auto* sheet = new QBProgressSheet(&progress);
        // The sheet is made without a parent, so the end of its progress is what frees it.
        QObject::connect(&progress, &QObject::destroyed, sheet, &QObject::deleteLater);
    });
}

QBProgressSheet::~QBProgressSheet()
{
    // The panel is cleared only if it is still this one; a sheet set later stays registered.
    if (progress_ && progress_->panel() == this)
        progress_->setPanel(nullptr);
}

void QBProgressSheet::buildProgress()
{
    setObjectName(QStringLiteral("Progress"));
    setMinimumWidth(380);
    infoFld_ = new QLabel(this);
    infoFld_->setObjectName(QStringLiteral("infoFld"));
    infoFld_->setWordWrap(true);
    itemsInfoFld_ = new QLabel(this);
    itemsInfoFld_->setObjectName(QStringLiteral("itemsInfoFld"));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    stopBtn_ = new QPushButton(tr_(QStringLiteral("Stop")), this);
    stopBtn_->setObjectName(QStringLiteral("stopBtn"));
    // Otherwise Enter anywhere in the dialog could press Stop.
    stopBtn_->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(itemsInfoFld_, 1);
    bottom->addWidget(stopBtn_);
    auto* box = new QVBoxLayout(this);
    box->addWidget(infoFld_);
    box->addWidget(progressBar_);
    box->addLayout(bottom);
}

void QBProgressSheet::onAnimation(bool running)
{
    // An empty range is Qt's indeterminate (moving) bar.
    if (running)
        progressBar_->setRange(0, 0);
    else
        progressBar_->setRange(0, 1);
}

void QBProgressSheet::onShow(QObject* window)
{
    if (auto* w = qobject_cast<QWidget*>(window)) {
        // Setting a parent hides the widget, and a new modality takes effect only at the next
        // show, so show comes last in both branches. A null or non-widget window takes the other
        // branch.
        setParent(w, Qt::Sheet | Qt::Dialog);
        setWindowModality(Qt::WindowModal);
        show();
    } else {
        setParent(nullptr, Qt::Dialog);
        setWindowModality(Qt::ApplicationModal);
        // Shown, not run: the caller's timer drives the session, and no event
        // is served here (one could end the job's owner under that timer).
        show();
    }
}

void QBProgressSheet::onEndSheet(int code)
{
    done(code); // finished -> the logic's end handler closes the sheet
}

void QBProgressSheet::reject()
{
    // The base reject is not called, so the dialog stays open until the logic ends it. While Stop
    // is disabled, Escape does nothing.
    if (progress_ && stopBtn_->isEnabled())
        progress_->stopAction();
}

void QBProgressSheet::bringToFront(QObject* window)
{
    // This raises the window that was passed, not the sheet; anything but a widget is ignored.
    if (auto* w = qobject_cast<QWidget*>(window)) {
        w->raise();
        w->activateWindow();
    }
}

} // namespace ferrow
