/*
 * Builds two parentless tool windows, one with getting-started steps and one with a tip about
 * duplicate groups, and shows, centres and closes them on request. Requests name a panel by its
 * Panel value, which window() turns into a widget. Button clicks go the other way, as numbers
 * handed to controller_, while the tick box is only read when asked. The controller is held by
 * reference, so it has to outlive the panels.
 */
#include "QBZTQuickHelpPanels.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ferrow {

namespace {
QLabel* paragraph(QWidget* parent, const QString& html)
{
    auto* label = new QLabel(html, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    return label;
}
QWidget* makePanel(const char* name, const QString& title)
{
    // Without a parent the panel is a window of its own that no Qt parent deletes, which is why
    // the destructor does. Closing it only hides it, as WA_DeleteOnClose is not set, so the stored
    // pointers stay valid and the panel can be shown again.
    auto* panel = new QWidget(nullptr, Qt::Tool);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setWindowTitle(title);
    // Keeps an open panel from holding the program alive once its other windows are closed.
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    return panel;
}
} // namespace

QBZTQuickHelpPanels::QBZTQuickHelpPanels(QBZTQuickHelp& controller) : controller_(controller)
{
    buildGetStartedPanel();
    buildResultTipPanel();
}

QBZTQuickHelpPanels::~QBZTQuickHelpPanels()
{
    delete getStartedPanel_;
    delete resultTipPanel_;
}

void QBZTQuickHelpPanels::install()
{
    // The maker builds new panels around the QBZTQuickHelp it is given and hands over their
    // ownership in the unique_ptr.
    QBZTQuickHelp::setViewMaker(
        [](QBZTQuickHelp& help) { return std::unique_ptr<QBZTQuickHelpView>(new QBZTQuickHelpPanels(help)); });
}

void QBZTQuickHelpPanels::buildGetStartedPanel()
{
    getStartedPanel_ = makePanel("getStartedPanel", QStringLiteral("Getting Started"));
    auto* layout = new QVBoxLayout(getStartedPanel_);
    layout->addWidget(paragraph(getStartedPanel_, QStringLiteral("<b>Welcome to Karvel Plus</b>")));
    layout->addWidget(paragraph(
        getStartedPanel_,
        QStringLiteral("<ol style='margin-left:-20px'>"
                       "<li>Tick the folders and volumes to scan in the locations list.</li>"
                       "<li>Pick a job, such as <i>Duplicate files</i>, in the basic mode.</li>"
                       "<li>Press <b>Search</b>. The duplicates open in a result window.</li></ol>")));
    auto* row = new QHBoxLayout;
    helpPopup_ = new QComboBox(getStartedPanel_);
    helpPopup_->setObjectName(QStringLiteral("helpPopup"));
    // The number travels as item data and does not depend on the entry's position: User Manual
    // sits at index 1 but sends 2 to helpAction.
    helpPopup_->addItem(QStringLiteral("Quick Start Guide"), 1);
    helpPopup_->addItem(QStringLiteral("User Manual"), 2);
    row->addWidget(helpPopup_);
    auto* helpBtn = new QPushButton(QStringLiteral("Open"), getStartedPanel_);
    helpBtn->setObjectName(QStringLiteral("helpBtn"));
    // The popup is read at the click, not when connecting. The panel is the context object, so the
    // connection ends with it.
    QObject::connect(helpBtn, &QPushButton::clicked, getStartedPanel_,
                     [this] { controller_.helpAction(helpPopup_->currentData().toInt()); });
    row->addWidget(helpBtn);
    row->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), getStartedPanel_);
    close->setObjectName(QStringLiteral("closeGetStartingWBtn"));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, getStartedPanel_, [this] { controller_.closeAction(1); });
    row->addWidget(close);
    layout->addLayout(row);
    getStartedPanel_->setFixedWidth(400);
}

void QBZTQuickHelpPanels::buildResultTipPanel()
{
    resultTipPanel_ = makePanel("resultTipPanel", QStringLiteral("Tip"));
    auto* layout = new QVBoxLayout(resultTipPanel_);
    layout->addWidget(paragraph(
        resultTipPanel_,
        QStringLiteral("<b>Your duplicates are grouped.</b><br>Each group holds copies of the same item. "
                       "Drop the copies you want to remove into a basket, or use the basket "
                       "<i>All but one item of each duplicate group</i>, then move or trash the basket. "
                       "The last copy of a group is always kept.")));
    auto* row = new QHBoxLayout;
    doNotShowAgainCheck_ = new QCheckBox(QStringLiteral("Do not show this tip again"), resultTipPanel_);
    doNotShowAgainCheck_->setObjectName(QStringLiteral("doNotShowAgainCheck"));
    row->addWidget(doNotShowAgainCheck_);
    row->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), resultTipPanel_);
    close->setObjectName(QStringLiteral("closeResultWBtn"));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, resultTipPanel_, [this] { controller_.closeAction(3); });
    row->addWidget(close);
    layout->addLayout(row);
    resultTipPanel_->setFixedWidth(380);
}

bool QBZTQuickHelpPanels::isVisible(Panel panel) const { return window(panel)->isVisible(); }

void QBZTQuickHelpPanels::centre(Panel panel)
{
    QWidget* w = window(panel);
    // Sizing comes first because centring needs the final height, which follows from the wrapped
    // text at the fixed width.
    w->adjustSize();
    centreOnParentScreen(w);
}

void QBZTQuickHelpPanels::orderFront(Panel panel, bool key)
{
    QWidget* w = window(panel);
    w->show();
    w->raise();
    // Without key the panel is raised but does not ask for the keyboard focus.
    if (key)
        w->activateWindow();
}

void QBZTQuickHelpPanels::close(Panel panel) { window(panel)->close(); }

bool QBZTQuickHelpPanels::doNotShowAgainChecked() const { return doNotShowAgainCheck_->isChecked(); }

} // namespace ferrow
