/*
 * Provides the dialogs for burning a disc: the options sheet, the panel that picks a drive or
 * image file, and the progress panel. The sheet passes input to QBBurn and reads its texts and
 * states back whenever fieldsChanged arrives. installBurnViews() ties the parts together: QBBurn's
 * signals open and hide the sheet and bring up the progress panel, while the setup panel runs
 * through a callback that returns the chosen target. The progress panel listens to the DiscBurn
 * itself.
 */
#include "actions/ui/QBBurnSheet.h"

#include "platform/StringTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ferrow {

QBBurnSheet::QBBurnSheet(QBBurn& burn, QWidget* parent) : QDialog(parent), burn_(burn)
{
    setObjectName(QStringLiteral("BurnPanel"));
    setWindowTitle(tr_(QStringLiteral("Burn_Title")));
    setWindowModality(Qt::WindowModal);
    auto* v = new QVBoxLayout(this);
    options_ = new QButtonGroup(this);
    auto* optRow = new QHBoxLayout;
    // The numbers become the button ids and are what optionsMtxAction() receives, so they must
    // keep their meaning if the order on screen changes.
    const QList<QPair<int, QString>> opts{{0, QStringLiteral("Burn_Option_All")},
                                          {1, QStringLiteral("Burn_Option_Unflagged")},
                                          {2, QStringLiteral("Burn_Option_Flagged")}};
    for (const auto& [tag, key] : opts) {
        auto* r = new QRadioButton(tr_(key));
        r->setObjectName(QStringLiteral("option%1").arg(tag));
        options_->addButton(r, tag);
        optRow->addWidget(r);
    }
    options_->button(0)->setChecked(true);
    v->addLayout(optRow);
    auto* form = new QFormLayout;
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("nameFld"));
    // Shows the name that is used when the field stays empty; the image file name and the progress
    // panel fall back to the same word.
    name_->setPlaceholderText(QStringLiteral("Duplicate"));
    form->addRow(tr_(QStringLiteral("Burn_Disc_Name")), name_);
    count_ = new QLabel;
    size_ = new QLabel;
    form->addRow(tr_(QStringLiteral("Burn_Items")), count_);
    form->addRow(tr_(QStringLiteral("Burn_Size")), size_);
    checkedCaption_ = new QLabel(tr_(QStringLiteral("Burn_Checked")));
    checked_ = new QLabel;
    gatheredCaption_ = new QLabel(tr_(QStringLiteral("Burn_Gathered")));
    gathered_ = new QLabel;
    form->addRow(checkedCaption_, checked_);
    form->addRow(gatheredCaption_, gathered_);
    v->addLayout(form);
    preserve_ = new QCheckBox(tr_(QStringLiteral("Burn_Preserve")));
    preserve_->setObjectName(QStringLiteral("dirStructCheck"));
    v->addWidget(preserve_);
    info_ = new QLabel;
    info_->setObjectName(QStringLiteral("infoFld"));
    info_->setWordWrap(true);
    v->addWidget(info_);
    auto* bottom = new QHBoxLayout;
    spinning_ = new QProgressBar;
    // An empty range makes this a busy indicator without a percentage.
    spinning_->setRange(0, 0);
    spinning_->setMaximumWidth(120);
    spinning_->setTextVisible(false);
    bottom->addWidget(spinning_);
    bottom->addStretch();
    cancelBtn_ = new QPushButton;
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    burnBtn_ = new QPushButton(tr_(QStringLiteral("Burn")));
    burnBtn_->setObjectName(QStringLiteral("continueBtn"));
    burnBtn_->setDefault(true);
    bottom->addWidget(cancelBtn_);
    bottom->addWidget(burnBtn_);
    v->addLayout(bottom);
    setMinimumWidth(440);

    // From here on input goes to burn_. refresh() does not write to the name field, the check box
    // or the chosen option, so a change made by the user cannot loop back through fieldsChanged.
    connect(options_, &QButtonGroup::idClicked, this, [this](int id) { burn_.optionsMtxAction(id); });
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) { burn_.setDiscName(t); });
    connect(preserve_, &QCheckBox::toggled, this, [this](bool on) { burn_.setPreserveDirectories(on); });
    connect(burnBtn_, &QPushButton::clicked, this, [this] { burn_.performAction(1); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { burn_.performAction(0); });
    connect(&burn_, &QBBurn::fieldsChanged, this, &QBBurnSheet::refresh);
    // Fills the labels and the title of the cancel button, which were created empty.
    refresh();
}

void QBBurnSheet::refresh()
{
    count_->setText(burn_.countText());
    size_->setText(burn_.sizeText());
    info_->setText(burn_.infoText());
    checked_->setText(burn_.itemsInfoText());
    gathered_->setText(burn_.sizeProcessedText());
    // Captions and values are hidden together, so no caption is left standing without its number.
    for (QWidget* w : {static_cast<QWidget*>(checkedCaption_), static_cast<QWidget*>(checked_),
                       static_cast<QWidget*>(gatheredCaption_), static_cast<QWidget*>(gathered_)})
        w->setVisible(burn_.progressPairsVisible());
    spinning_->setVisible(burn_.isSpinning());
    burnBtn_->setEnabled(burn_.burnEnabled());
    cancelBtn_->setText(burn_.cancelTitle());
    // While work goes on, the inputs are locked so that the options cannot change underneath it.
    // The cancel button stays usable, and the burn button follows its own rule in burnEnabled().
    const bool working = burn_.isWorking() || burn_.isSpinning();
    name_->setEnabled(!working);
    preserve_->setEnabled(!working);
    for (QAbstractButton* b : options_->buttons())
        b->setEnabled(!working);
}

QBBurnSetupPanel::QBBurnSetupPanel(QBBurn& burn, QWidget* parent) : QDialog(parent), burn_(burn)
{
    setObjectName(QStringLiteral("BurnSetupPanel"));
    setWindowTitle(tr_(QStringLiteral("Burn_Title")));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(tr_(QStringLiteral("Burn_Choose_Drive"))));
    auto* row = new QFormLayout;
    drives_ = new QComboBox;
    drives_->setObjectName(QStringLiteral("drives"));
    // The drives are read once, when the panel is built. One that is plugged in later appears the
    // next time the panel opens.
    devices_ = DiscRecorder::devices();
    for (const DiscDevice& d : devices_)
        if (burn_.setupPanelDeviceCouldBeTarget(d))
            drives_->addItem(QStringLiteral("%1 — %2").arg(d.description, d.path), d.path);
    // A disc image file stands in for a drive, last in the list.
    drives_->addItem(tr_(QStringLiteral("Burn_Image_File")), QString());
    // The drive list is complete at this point, with the image entry last and its path empty.
    row->addRow(tr_(QStringLiteral("Burn_Drive")), drives_);
    auto* imageRow = new QHBoxLayout;
    imagePath_ = new QLineEdit;
    imagePath_->setObjectName(QStringLiteral("imagePath"));
    imagePath_->setReadOnly(true);
    imageChoose_ = new QPushButton(tr_(QStringLiteral("Burn_Image_Choose")));
    imageChoose_->setObjectName(QStringLiteral("imageChoose"));
    imageRow->addWidget(imagePath_);
    imageRow->addWidget(imageChoose_);
    row->addRow(QString(), imageRow);
    v->addLayout(row);
    prompt_ = new QLabel;
    prompt_->setObjectName(QStringLiteral("prompt"));
    prompt_->setWordWrap(true);
    v->addWidget(prompt_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(tr_(QStringLiteral("Cancel")));
    ok_ = new QPushButton(tr_(QStringLiteral("Burn")));
    ok_->setObjectName(QStringLiteral("burn"));
    ok_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok_);
    v->addLayout(buttons);
    setMinimumWidth(420);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &QBBurnSetupPanel::tryAccept);
    connect(imageChoose_, &QPushButton::clicked, this, &QBBurnSetupPanel::chooseImage);
    // Connected after the list was filled, because filling it changes the current index and
    // driveChanged() uses widgets that did not exist then.
    connect(drives_, &QComboBox::currentIndexChanged, this, &QBBurnSetupPanel::driveChanged);
    // Without a drive, the panel says why and offers the image at once.
    if (drives_->count() == 1)
        prompt_->setText(tr_(QStringLiteral("Burn_No_Drive")));
    // Sets the first state by hand, since no index change has been seen yet.
    driveChanged();
}

bool QBBurnSetupPanel::imageChosen() const
{
    // The image entry is recognised by its place at the end, so nothing may be added after it.
    // With two drives the indexes 0 and 1 are drives and 2 is the image.
    return drives_->currentIndex() == drives_->count() - 1;
}

// The path controls work for the image entry alone. A drive can be accepted at once, an image once
// a path is there.
void QBBurnSetupPanel::driveChanged()
{
    const bool image = imageChosen();
    imagePath_->setEnabled(image);
    imageChoose_->setEnabled(image);
    ok_->setEnabled(!image || !imagePath_->text().isEmpty());
}

// The text is set before driveChanged() runs, because that method reads it to decide whether the
// burn button is enabled.
void QBBurnSetupPanel::setImagePath(const QString& path)
{
    imagePath_->setText(path);
    burn_.setImageTarget(DiscRecorder::imageTarget(path));
    driveChanged();
}

void QBBurnSetupPanel::chooseImage()
{
    // Suggests the disc name as a file in the home folder; an empty name gives Duplicate.iso.
    const QString name = burn_.discNameField().isEmpty() ? QStringLiteral("Duplicate") : burn_.discNameField();
    const QString path = QFileDialog::getSaveFileName(this, tr_(QStringLiteral("Burn_Image_File")),
                                                      QDir::home().filePath(name + QStringLiteral(".iso")),
                                                      QStringLiteral("Disc images (*.iso)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    // An empty path means the file dialog was cancelled, and an earlier choice is then kept.
    if (!path.isEmpty())
        setImagePath(path);
}

// Gives the image's target string or the drive's path, so callers handle both as one kind of
// string.
QString QBBurnSetupPanel::chosenDrive() const
{
    if (imageChosen())
        return DiscRecorder::imageTarget(imagePath_->text());
    return drives_->currentData().toString();
}

// Accepts the panel after two checks: there is a target, and QBBurn finds its medium suitable. If
// either fails, the reason appears in the prompt and the panel stays open, so the user can change
// the disc or the choice and try again.
void QBBurnSetupPanel::tryAccept()
{
    if (chosenDrive().isEmpty()) {
        prompt_->setText(tr_(QStringLiteral("Burn_Image_None")));
        return;
    }
    QString prompt;
    if (burn_.setupPanelDeviceContainsSuitableMedia(chosenDrive(), prompt))
        accept();
    else
        prompt_->setText(prompt);
}

// Blocks until the panel closes. An empty string means that it was cancelled. The choice is read
// while the panel still exists on the stack.
QString QBBurnSetupPanel::run(QBBurn& burn, QWidget* parent)
{
    QBBurnSetupPanel panel(burn, parent);
    return panel.exec() == QDialog::Accepted ? panel.chosenDrive() : QString();
}

QBBurnProgressPanel::QBBurnProgressPanel(DiscBurn* burn, const QString& discName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BurnProgressPanel"));
    setWindowTitle(tr_(QStringLiteral("Burn_Title")));
    // The panel deletes itself on closing, so it has to be created with new, and a pointer kept to
    // it goes stale after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(tr_(QStringLiteral("Burn_Progress")).replace(QStringLiteral("%@"), discName)));
    bar_ = new QProgressBar;
    // The bar counts tenths of a percent: a progress of 42.5 becomes the value 425.
    bar_->setRange(0, 1000);
    v->addWidget(bar_);
    line_ = new QLabel;
    line_->setObjectName(QStringLiteral("line"));
    line_->setWordWrap(true);
    v->addWidget(line_);
    result_ = new QLabel;
    result_->setObjectName(QStringLiteral("result"));
    result_->setWordWrap(true);
    v->addWidget(result_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    button_ = new QPushButton(tr_(QStringLiteral("Stop")));
    row->addWidget(button_);
    v->addLayout(row);
    setMinimumWidth(440);
    // One button has two jobs. While the burn runs it asks for a stop and leaves the panel open
    // for the result; otherwise it closes the panel. The burn is held as a plain pointer, so it
    // must remain valid as long as the button can be clicked.
    connect(button_, &QPushButton::clicked, this, [this, burn] {
        if (burn && burn->isRunning())
            burn->stop();
        else
            close();
    });
    connect(burn, &DiscBurn::progress, this, [this](double percent, const QString& line) {
        bar_->setValue(int(percent * 10));
        line_->setText(line);
    });
    connect(burn, &DiscBurn::finished, this, [this](bool ok, const QString& failure) {
        // Success fills the bar, while a failure leaves it at the point the burn had reached.
        bar_->setValue(ok ? 1000 : bar_->value());
        result_->setText(ok ? tr_(QStringLiteral("Burn_Done"))
                            : tr_(QStringLiteral("Burn_Failed")) + QLatin1Char(' ') + failure);
        button_->setText(tr_(QStringLiteral("Close")));
    });
}

// Connects a QBBurn to its dialogs and returns the sheet, which belongs to the given window if
// there is one. The sheet is the context of the connections, so they end when it is destroyed.
QBBurnSheet* installBurnViews(QBBurn& burn, QWidget* window)
{
    auto* sheet = new QBBurnSheet(burn, window);
    // open() does not block, so the signal returns to QBBurn while the sheet is on screen.
    QObject::connect(&burn, &QBBurn::sheetShown, sheet, [sheet] { sheet->open(); });
    QObject::connect(&burn, &QBBurn::sheetEnded, sheet, [sheet] { sheet->hide(); });
    QObject::connect(&burn, &QBBurn::beepRequested, sheet, [] { QApplication::beep(); });
    // The panel hangs on the widget sent with the signal, or on the window given at installation
    // if that object is missing or not a widget. Nobody keeps the pointer, as the panel deletes
    // itself.
    QObject::connect(&burn, &QBBurn::burnStarted, sheet, [window, &burn](DiscBurn* b, QObject* w) {
        auto* panel = new QBBurnProgressPanel(b, burn.discNameField().isEmpty() ? QStringLiteral("Duplicate")
                                                                                  : burn.discNameField(),
                                              qobject_cast<QWidget*>(w) ? qobject_cast<QWidget*>(w) : window);
        // Blocks the parent window if an object came with the signal; otherwise the panel floats
        // freely.
        panel->setWindowModality(w ? Qt::WindowModal : Qt::NonModal);
        panel->show();
    });
    // The runner belongs to the burn and not to the sheet, so the window it captures has to live
    // as long as the runner can be called.
    burn.setSetupPanelRunner([window](QBBurn& b) { return QBBurnSetupPanel::run(b, window); });
    return sheet;
}

} // namespace ferrow
