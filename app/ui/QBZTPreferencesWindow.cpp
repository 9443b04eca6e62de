/*
 * Builds the three tabs in code and keeps their controls in step with the controller's Controls.
 * User changes go straight into that structure through small handlers, while controlsChanged makes
 * showControls copy the structure back to the widgets. The buttons only call the controller, which
 * answers through signals to show a pane, close the window or run the progress bar. closingByDone_
 * separates a close the controller asked for from one by the user.
 */
#include "QBZTPreferencesWindow.h"
#include "foundation/ui/WindowPlacement.h"

#include "platform/StringTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ferrow {

namespace {
// The tag is stored as item data, but the window exchanges choices with Controls as row numbers,
// both when reading and when writing.
QComboBox* popup(QWidget* parent, const char* name, const QList<QBZTPreferencesPanel::PopupItem>& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const auto& item : items)
        box->addItem(item.title, item.tag);
    return box;
}
QCheckBox* check(QWidget* parent, const char* name, const QString& title)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}
// Small print at nine tenths of the label's font: 10 points become 9.
QLabel* note(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    label->setFont(f);
    return label;
}
} // namespace

QBZTPreferencesWindow::QBZTPreferencesWindow(QBZTPreferencesPanel* controller, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(controller)
{
    setObjectName(QStringLiteral("preferencesPanel"));
    // The widgets must exist before the signals are connected, because the handlers use their
    // pointers unchecked. Nothing is filled in here: the controls keep their initial states until
    // the first controlsChanged.
    buildPreferences();
    connect(controller_, &QBZTPreferencesPanel::controlsChanged, this, &QBZTPreferencesWindow::showControls);
    connect(controller_, &QBZTPreferencesPanel::showRequested, this, &QBZTPreferencesWindow::showPane);
    connect(controller_, &QBZTPreferencesPanel::closeRequested, this, [this] {
        // close() delivers closeEvent before it returns, so the flag is set for exactly that
        // event. Without it the controller would get windowWillClose for a close it requested
        // itself.
        closingByDone_ = true;
        close();
        closingByDone_ = false;
    });
    connect(controller_, &QBZTPreferencesPanel::spinningChanged, this, [this](bool on) { upSpinning_->setVisible(on); });
}

QBZTPreferencesWindow::~QBZTPreferencesWindow() = default;

void QBZTPreferencesWindow::buildPreferences()
{
    setWindowTitle(tr_(QStringLiteral("Preferences")));
    auto* layout = new QVBoxLayout(this);
    tabView_ = new QTabWidget(this);
    tabView_->setObjectName(QStringLiteral("tabView"));
    tabView_->addTab(buildGeneralPane(), tr_(QStringLiteral("General")));
    tabView_->addTab(buildWarningsPane(), tr_(QStringLiteral("Warnings")));
    tabView_->addTab(buildUpdatePane(), tr_(QStringLiteral("Updates")));
    layout->addWidget(tabView_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* done = new QPushButton(tr_(QStringLiteral("Done")), this);
    done->setObjectName(QStringLiteral("doneBtn"));
    done->setDefault(true);
    // Done does not close the window directly; that happens when closeRequested arrives.
    connect(done, &QPushButton::clicked, controller_, &QBZTPreferencesPanel::doneAction);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    setMinimumWidth(480);
}

QWidget* QBZTPreferencesWindow::buildGeneralPane()
{
    auto* pane = new QWidget;
    // The object name doubles as the pane's identifier: showPane finds the tab by it. The other
    // two panes are named the same way.
    pane->setObjectName(QBZTPreferencesPanel::kGeneralPane);
    auto* form = new QFormLayout(pane);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The handlers keep this reference after the method returns, so the controller must outlive
    // the window and controls() must keep returning the same object. Its contents may be replaced,
    // as showControls does.
    QBZTPreferencesPanel::Controls& c = controller_->controls();

    securityTrashPopup_ = popup(pane, "securityTrashPopup", QBZTPreferencesPanel::securityTrashItems());
    // activated comes only from a user's choice, not from setCurrentIndex, so showControls does
    // not trigger it. The check boxes use toggled, which fires for both.
    connect(securityTrashPopup_, &QComboBox::activated, this, [&c](int i) { c.securityTrash = i; });
    form->addRow(QStringLiteral("Secure trash:"), securityTrashPopup_);

    fileLimitPopup_ = popup(pane, "fileLimitPopup", QBZTPreferencesPanel::fileLimitItems());
    connect(fileLimitPopup_, &QComboBox::activated, this, [&c](int i) { c.fileLimit = i; });
    form->addRow(QStringLiteral("Preview files up to:"), fileLimitPopup_);

    ferrowLabelCheck_ = check(pane, "ferrowLabelCheck", QStringLiteral("Show location labels and priorities"));
    connect(ferrowLabelCheck_, &QCheckBox::toggled, this, [&c](bool on) { c.ferrowLabel = on; });
    form->addRow(QString(), ferrowLabelCheck_);
    appSupportCheck_ = check(pane, "appSupportCheck", QStringLiteral("Show the applications' libraries in the locations list"));
    connect(appSupportCheck_, &QCheckBox::toggled, this, [&c](bool on) {
        // An empty appSupport means the option is not offered and the box is hidden. showControls
        // still unchecks the hidden box, which can send toggled(false); without this test that
        // would turn the empty value into false.
        if (c.appSupport)
            c.appSupport = on;
    });
    form->addRow(QString(), appSupportCheck_);
    writeLogCheck_ = check(pane, "writeLogCheck", QStringLiteral("Keep a log of moved and trashed items"));
    connect(writeLogCheck_, &QCheckBox::toggled, this, [&c](bool on) { c.writeLog = on; });
    form->addRow(QString(), writeLogCheck_);
    sizeFoldersCheck_ = check(pane, "sizeFoldersCheck", QStringLiteral("Calculate the size of folders in results"));
    connect(sizeFoldersCheck_, &QCheckBox::toggled, this, [&c](bool on) { c.sizeFolders = on; });
    form->addRow(QString(), sizeFoldersCheck_);
    return pane;
}

// Nothing in this pane has an entry in Controls, so showControls has no work here.
QWidget* QBZTPreferencesWindow::buildWarningsPane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QBZTPreferencesPanel::kWarningsPane);
    auto* layout = new QVBoxLayout(pane);
    auto* text = new QLabel(QStringLiteral("Questions and warnings you asked not to see again stay hidden. "
                                           "Reset them to see each one again the next time it applies, and "
                                           "to see the tip of the result windows again."),
                            pane);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("Reset All Warnings"), pane);
    reset->setObjectName(QStringLiteral("resetWarningsBtn"));
    connect(reset, &QPushButton::clicked, controller_, &QBZTPreferencesPanel::resetWarningsAction);
    row->addWidget(reset);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return pane;
}

QWidget* QBZTPreferencesWindow::buildUpdatePane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QBZTPreferencesPanel::kUpdatePane);
    auto* layout = new QVBoxLayout(pane);
    QBZTPreferencesPanel::Controls& c = controller_->controls();

    checkForUpdateCheck_ = check(pane, "checkForUpdateCheck", QStringLiteral("Check for a new version once a week"));
    connect(checkForUpdateCheck_, &QCheckBox::toggled, this, [&c](bool on) { c.checkForUpdate = on; });
    layout->addWidget(checkForUpdateCheck_);
    auto* checkRow = new QHBoxLayout;
    checkNowBtn_ = new QPushButton(QStringLiteral("Check Now"), pane);
    checkNowBtn_->setObjectName(QStringLiteral("checkNowBtn"));
    connect(checkNowBtn_, &QPushButton::clicked, controller_, &QBZTPreferencesPanel::checkNowAction);
    checkRow->addWidget(checkNowBtn_);
    upSpinning_ = new QProgressBar(pane);
    upSpinning_->setObjectName(QStringLiteral("upSpinning"));
    // A range of 0 to 0 makes the bar a busy indicator with no percentage. It stays hidden until
    // spinningChanged or showControls turns it on.
    upSpinning_->setRange(0, 0);
    upSpinning_->setTextVisible(false);
    upSpinning_->setMaximumWidth(120);
    upSpinning_->setVisible(false);
    checkRow->addWidget(upSpinning_);
    checkRow->addStretch();
    layout->addLayout(checkRow);
    layout->addWidget(note(pane, QStringLiteral("The check only asks whether a newer version exists; "
                                                "nothing is downloaded or installed.")));
    layout->addSpacing(12);

    auto* webRow = new QHBoxLayout;
    gotoPopup_ = new QComboBox(pane);
    gotoPopup_->setObjectName(QStringLiteral("gotoPopup"));
    // Row 0 is only the title of the menu, so the pages start at row 1.
    gotoPopup_->addItem(QStringLiteral("Visit…"));
    for (const auto& page : controller_->webPages())
        gotoPopup_->addItem(page.title, page.address);
    // Row 3 of the box is page 2 of webPages(), hence i - 1; choosing the title does nothing. The
    // box then returns to the title, so it works as a menu and not as a setting. Setting the index
    // in code does not send activated again.
    connect(gotoPopup_, &QComboBox::activated, this, [this](int i) {
        if (i > 0)
            controller_->gotoAction(i - 1);
        gotoPopup_->setCurrentIndex(0);
    });
    webRow->addWidget(gotoPopup_);
    sendReportBtn_ = new QPushButton(QStringLiteral("Report a Problem…"), pane);
    sendReportBtn_->setObjectName(QStringLiteral("sendReportBtn"));
    connect(sendReportBtn_, &QPushButton::clicked, controller_, &QBZTPreferencesPanel::bugAction);
    webRow->addWidget(sendReportBtn_);
    webRow->addStretch();
    layout->addLayout(webRow);
    layout->addStretch();
    return pane;
}

void QBZTPreferencesWindow::showControls()
{
    // A copy, not a reference: the setters below can fire toggled handlers that write into the
    // live structure while it is being shown.
    const QBZTPreferencesPanel::Controls c = controller_->controls();
    // setChecked sends toggled, which writes the same value back.
    securityTrashPopup_->setCurrentIndex(c.securityTrash);
    fileLimitPopup_->setCurrentIndex(c.fileLimit);
    ferrowLabelCheck_->setChecked(c.ferrowLabel);
    appSupportCheck_->setVisible(c.appSupport.has_value());
    appSupportCheck_->setChecked(c.appSupport.value_or(false));
    writeLogCheck_->setChecked(c.writeLog);
    sizeFoldersCheck_->setChecked(c.sizeFolders);
    checkForUpdateCheck_->setChecked(c.checkForUpdate);
    // Puts the copy back, so showing the states leaves them exactly as they were, whatever the
    // handlers wrote meanwhile.
    controller_->controls() = c;
    upSpinning_->setVisible(controller_->upSpinning());
}

// An empty or unknown identifier leaves the current tab in place. The tab is chosen and the size
// settled before centring, so the window is placed at its new size. Raising and activating also
// bring forward a window that is already open behind others.
void QBZTPreferencesWindow::showPane(const QString& identifier)
{
    if (!identifier.isEmpty())
        for (int i = 0; i < tabView_->count(); ++i)
            if (tabView_->widget(i)->objectName() == identifier)
                tabView_->setCurrentIndex(i);
    adjustSize();
    centreOnParentScreen(this);
    show();
    raise();
    activateWindow();
}

void QBZTPreferencesWindow::closeEvent(QCloseEvent* event)
{
    // Reached with the flag unset when the user closes the window by its frame, which bypasses
    // Done; the controller has to be told.
    if (!closingByDone_)
        controller_->windowWillClose();
    QWidget::closeEvent(event);
}

} // namespace ferrow
