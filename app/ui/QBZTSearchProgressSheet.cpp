/*
 * Shows a running search's counts, location and elapsed time in a window-modal dialog driven by
 * the signals of a progress object. The constructor builds the widgets, fills in the texts already
 * known and then connects the signals. Stopping goes the other way: the button and reject() ask
 * the progress object to stop, and the dialog hides when that object requests the end.
 */
#include "app/ui/QBZTSearchProgressSheet.h"

#include "engine/QBZTSearchProgress.h"
#include "foundation/QBDocumentKinds.h"
#include "platform/StringTable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrow {

// The widgets must exist before the texts are set, the button is handed over and the signals are
// connected. Current texts are fetched because signals sent earlier are lost; the elapsed time
// stays blank until its first signal. The progress object must not be null.
QBZTSearchProgressSheet::QBZTSearchProgressSheet(QBZTSearchProgress* progress, QWidget* parent)
    : QDialog(parent)
    , progress_(progress)
{
    buildSearchProgress();
    itemsToCheckFld_->setText(progress->itemsToCheckText());
    checkedFld_->setText(progress->checkedText());
    foundItemsFld_->setText(progress->foundText());
    mainInfoFld_->setText(progress->mainInfoText());
    progress->setStopButton(stopBtn_);

    connect(progress, &QBZTSearchProgress::itemsToCheckChanged, itemsToCheckFld_, &QLabel::setText);
    connect(progress, &QBZTSearchProgress::checkedChanged, checkedFld_, &QLabel::setText);
    connect(progress, &QBZTSearchProgress::foundChanged, foundItemsFld_, &QLabel::setText);
    connect(progress, &QBZTSearchProgress::elapsedChanged, elapsedTimeFld_, &QLabel::setText);
    connect(progress, &QBZTSearchProgress::mainInfoChanged, mainInfoFld_, &QLabel::setText);
    connect(progress, &QBZTSearchProgress::locationChanged, this, &QBZTSearchProgressSheet::onLocation);
    connect(progress, &QBZTSearchProgress::showRequested, this, &QBZTSearchProgressSheet::onShow);
    connect(progress, &QBZTSearchProgress::endRequested, this, [this] {
        // A range of 0 to 1 ends the busy animation. The sheet is hidden and not deleted, so a
        // later showRequested can bring it back.
        progressBar_->setRange(0, 1);
        hide();
    });
    connect(progress, &QBZTSearchProgress::animationChanged, this,
            [this](bool on) { progressBar_->setRange(0, on ? 0 : 1); });
    connect(stopBtn_, &QPushButton::clicked, progress, &QBZTSearchProgress::stopAction);
}

void QBZTSearchProgressSheet::buildSearchProgress()
{
    setWindowTitle(StringTable::localized(QStringLiteral("scanning")));
    // Modality must be set while the dialog is hidden, as Qt does not apply a change to a visible
    // window.
    setWindowModality(Qt::WindowModal);
    imageCntrl_ = new QLabel(this);
    imageCntrl_->setFixedSize(48, 48);
    locationFld_ = new QLabel(this);
    mainInfoFld_ = new QLabel(this);
    itemsToCheckFld_ = new QLabel(QStringLiteral("0"), this);
    checkedFld_ = new QLabel(QStringLiteral("0"), this);
    foundItemsFld_ = new QLabel(QStringLiteral("0"), this);
    elapsedTimeFld_ = new QLabel(this);
    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, 1);
    progressBar_->setTextVisible(false);
    stopBtn_ = new QPushButton(StringTable::localized(QStringLiteral("Stop")), this);

    auto* head = new QHBoxLayout;
    head->addWidget(imageCntrl_);
    auto* names = new QVBoxLayout;
    names->addWidget(locationFld_);
    names->addWidget(mainInfoFld_);
    head->addLayout(names, 1);

    auto* counts = new QFormLayout;
    counts->addRow(StringTable::localized(QStringLiteral("Items to check:")), itemsToCheckFld_);
    counts->addRow(StringTable::localized(QStringLiteral("Checked:")), checkedFld_);
    counts->addRow(StringTable::localized(QStringLiteral("Found:")), foundItemsFld_);
    counts->addRow(StringTable::localized(QStringLiteral("Elapsed time:")), elapsedTimeFld_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progressBar_, 1);
    bottom->addWidget(stopBtn_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(counts);
    layout->addLayout(bottom);
}

void QBZTSearchProgressSheet::onLocation(const QString& name, const QString& iconPath)
{
    locationFld_->setText(name);
    const QIcon icon = iconPath.isEmpty() ? QIcon() : QBDocumentKinds::iconForItemPath(iconPath);
    // An empty path or a null icon sets an empty pixmap, which clears the previous location's
    // picture.
    imageCntrl_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(48, 48));
}

void QBZTSearchProgressSheet::onShow(QObject* window)
{
    if (auto* w = qobject_cast<QWidget*>(window)) {
        if (parentWidget() != w)
            setParent(w, windowFlags());
    }
    show();
}

// Escape and the close button end up here. The base class is not called, so the sheet stays open
// until endRequested hides it.
void QBZTSearchProgressSheet::reject()
{
    if (progress_)
        progress_->stopAction();
}

} // namespace ferrow
