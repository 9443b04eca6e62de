/*
 * Presents the options of a QBZTMovePanel as a dialog: figures, three radio choices, check boxes
 * and notes, shown or hidden as the panel says. Clicks and toggles are written to the panel, and
 * its changed signal leads to refresh(), which copies everything back under the refreshing_ flag
 * so that the copying is not taken for user input. Continue, Cancel and Escape all go through
 * performAction(), and the dialog closes when the panel sends closeRequested. The alias settings
 * window is made on the first request and then kept.
 */
#include "actions/ui/QBZTMoveOptionsSheet.h"

#include "actions/QBAliasWindow.h"
#include "actions/QBZTMovePanel.h"
#include "actions/ui/QBAliasWindowSheet.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrow {
namespace {

// Draws the status dot of the alias settings button. Only the name "GreenDot" gives green; any
// other name, an empty one included, gives orange.
QIcon dot(const QString& name)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(name == QLatin1String("GreenDot") ? QColor(0x3c, 0xb3, 0x4a) : QColor(0xf0, 0x8c, 0x1e));
    // The 10 pixel circle leaves one pixel free on each side of the 12 pixel pixmap, so the
    // smoothed edge is not cut off.
    p.drawEllipse(1, 1, 10, 10);
    return QIcon(pm);
}

QFrame* separator(QWidget* parent, const QString& name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// A wrapping label at nine tenths of the normal font size, so 10 points become 9.
QLabel* note(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    return l;
}

} // namespace

QBZTMoveOptionsSheet::QBZTMoveOptionsSheet(QBZTMovePanel* panel, QWidget* parent)
    : QDialog(parent)
    , panel_(panel)
{
    // Has to run first, because the connections below and refresh() use the widgets it makes.
    buildMoveOptions();
    connect(panel, &QBZTMovePanel::changed, this, &QBZTMoveOptionsSheet::refresh);
    connect(panel, &QBZTMovePanel::showRequested, this, &QBZTMoveOptionsSheet::onShow);
    // Uses done() and not reject(), since reject() is overridden here and would send the panel
    // another cancel while the sheet is still visible.
    connect(panel, &QBZTMovePanel::closeRequested, this, [this] { done(0); });
    connect(optionsMtx_, &QButtonGroup::idClicked, panel, &QBZTMovePanel::optionsMtxAction);
    // toggled also fires when refresh() calls setChecked(), unlike idClicked above. Without the
    // flag each refresh would write values back to the panel in the middle of reading them.
    connect(renameCheck_, &QCheckBox::toggled, this, [this](bool on) { if (!refreshing_) panel_->setRenameCheck(on); });
    connect(dirStructCheck_, &QCheckBox::toggled, this, [this](bool on) { if (!refreshing_) panel_->setDirStructCheck(on); });
    connect(emptyFoldersCheck_, &QCheckBox::toggled, this, [this](bool on) { if (!refreshing_) panel_->emptyFoldersAction(on); });
    connect(includeEmptiesCheck_, &QCheckBox::toggled, this,
            [this](bool on) { if (!refreshing_) panel_->setIncludeEmptiesCheck(on); });
    connect(createAliasCheck_, &QCheckBox::toggled, this, [this](bool on) { if (!refreshing_) panel_->setCreateAliasCheck(on); });
    connect(settingsAliasBtn_, &QToolButton::clicked, panel, [panel] { panel->settingsAliasAction(1); });
    connect(panel, &QBZTMovePanel::aliasWindowRequested, this, &QBZTMoveOptionsSheet::showAliasWindow);
    connect(continueBtn_, &QPushButton::clicked, panel, [panel] { panel->performAction(1); });
    connect(closeBtn_, &QPushButton::clicked, panel, [panel] { panel->performAction(0); });
    refresh();
}

// Gives the radio button for tags 0 to 2 and null for any other tag, so callers must check the
// result.
QRadioButton* QBZTMoveOptionsSheet::optionCell(int tag) const
{
    return tag >= 0 && tag < 3 ? cells_[tag] : nullptr;
}

void QBZTMoveOptionsSheet::buildMoveOptions()
{
    setObjectName(QStringLiteral("MoveOptions"));
    // The width is fixed so that refresh() can work out the height of wrapped text from it.
    setFixedWidth(500);
    infoFld_ = new QLabel(this);
    infoFld_->setObjectName(QStringLiteral("infoFld"));
    infoFld_->setWordWrap(true);
    QFont bold = infoFld_->font();
    bold.setBold(true);
    infoFld_->setFont(bold);
    destinationFld_ = new QLabel(this);
    destinationFld_->setObjectName(QStringLiteral("destinationFld"));
    destinationFld_->setWordWrap(true);
    // A path may hold characters that look like markup; plain text shows them as they are.
    destinationFld_->setTextFormat(Qt::PlainText);
    destinationFld_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    countDescrFld_ = new QLabel(tr_(QStringLiteral("MoveOptions_Count")), this);
    countFld_ = new QLabel(this);
    countFld_->setObjectName(QStringLiteral("countFld"));
    sizeDescrFld_ = new QLabel(tr_(QStringLiteral("MoveOptions_Size")), this);
    sizeFld_ = new QLabel(this);
    sizeFld_->setObjectName(QStringLiteral("sizeFld"));
    whichFld_ = new QLabel(tr_(QStringLiteral("MoveOptions_Which")), this);
    optionsMtx_ = new QButtonGroup(this);
    // The tag serves as array index, button id and argument of cellTitle(), and is compared with
    // selectedOption(), so these must keep the same numbering.
    for (int tag : {0, 1, 2}) {
        cells_[tag] = new QRadioButton(this);
        cells_[tag]->setObjectName(QStringLiteral("optionCell%1").arg(tag));
        optionsMtx_->addButton(cells_[tag], tag);
    }
    trashNoteFld_ = note(this, QStringLiteral("trashNoteFld"));
    undoNoteFld_ = note(this, QStringLiteral("undoNoteFld"));
    horizSeparator_ = separator(this, QStringLiteral("horizSeparator"));
    horizSeparator2_ = separator(this, QStringLiteral("horizSeparator2"));
    renameCheck_ = new QCheckBox(tr_(QStringLiteral("MoveOptions_Rename")), this);
    renameCheck_->setObjectName(QStringLiteral("renameCheck"));
    dirStructCheck_ = new QCheckBox(tr_(QStringLiteral("MoveOptions_DirStruct")), this);
    dirStructCheck_->setObjectName(QStringLiteral("dirStructCheck"));
    emptyFoldersCheck_ = new QCheckBox(tr_(QStringLiteral("MoveOptions_EmptyFolders")), this);
    emptyFoldersCheck_->setObjectName(QStringLiteral("emptyFoldersCheck"));
    includeEmptiesCheck_ = new QCheckBox(tr_(QStringLiteral("MoveOptions_IncludeEmpties")), this);
    includeEmptiesCheck_->setObjectName(QStringLiteral("includeEmptiesCheck"));
    emptyFoldersFld_ = note(this, QStringLiteral("emptyFoldersFld"));
    emptyFoldersFld_->setText(tr_(QStringLiteral("MoveOptions_EmptyFoldersInfo")));
    createAliasCheck_ = new QCheckBox(tr_(QStringLiteral("MoveOptions_CreateAlias")), this);
    createAliasCheck_->setObjectName(QStringLiteral("createAliasCheck"));
    settingsAliasBtn_ = new QToolButton(this);
    settingsAliasBtn_->setObjectName(QStringLiteral("settingsAliasBtn"));
    settingsAliasBtn_->setText(tr_(QStringLiteral("MoveOptions_AliasSettings")));
    settingsAliasBtn_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    aliasNoteFld_ = note(this, QStringLiteral("aliasNoteFld"));
    continueBtn_ = new QPushButton(tr_(QStringLiteral("Continue_Title")), this);
    continueBtn_->setObjectName(QStringLiteral("continueBtn"));
    continueBtn_->setDefault(true);
    closeBtn_ = new QPushButton(tr_(QStringLiteral("Cancel_Title")), this);
    closeBtn_->setObjectName(QStringLiteral("closeBtn"));
    // Without this, Cancel would become the default button when it has the focus, and Return would
    // trigger it.
    closeBtn_->setAutoDefault(false);

    auto* figures = new QGridLayout;
    figures->addWidget(countDescrFld_, 0, 0);
    figures->addWidget(countFld_, 0, 1);
    figures->addWidget(sizeDescrFld_, 1, 0);
    figures->addWidget(sizeFld_, 1, 1);
    figures->setColumnStretch(1, 1);
    auto* cells = new QVBoxLayout;
    cells->setSpacing(2);
    for (int tag : {0, 1, 2})
        cells->addWidget(cells_[tag]);
    auto* which = new QHBoxLayout;
    which->addWidget(whichFld_, 0, Qt::AlignTop);
    which->addLayout(cells, 1);
    auto* alias = new QHBoxLayout;
    alias->addWidget(createAliasCheck_);
    alias->addWidget(settingsAliasBtn_);
    alias->addStretch(1);
    auto* indent = new QHBoxLayout;
    // Sets the box in from the left, as a sub-option of the empty folders check above it.
    indent->addSpacing(22);
    indent->addWidget(includeEmptiesCheck_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeBtn_);
    buttons->addWidget(continueBtn_);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(20, 16, 20, 14);
    box->setSpacing(6);
    box->addWidget(infoFld_);
    box->addWidget(destinationFld_);
    box->addLayout(figures);
    box->addLayout(which);
    box->addWidget(trashNoteFld_);
    box->addWidget(undoNoteFld_);
    box->addWidget(horizSeparator_);
    box->addLayout(alias);
    box->addWidget(aliasNoteFld_);
    box->addWidget(renameCheck_);
    box->addWidget(dirStructCheck_);
    box->addWidget(horizSeparator2_);
    box->addWidget(emptyFoldersCheck_);
    box->addLayout(indent);
    box->addWidget(emptyFoldersFld_);
    // Takes up any height left over, which keeps the buttons at the bottom edge.
    box->addStretch(1);
    box->addLayout(buttons);
}

// Copies the panel's whole state into the widgets and then sets the height to fit. It runs on
// every change and before each show, so it must not depend on the sheet being visible. Without a
// panel the widgets keep what they last showed.
void QBZTMoveOptionsSheet::refresh()
{
    if (!panel_)
        return;
    // Stays set until the last line, so an early return added in between would leave the check
    // boxes cut off from the panel.
    refreshing_ = true;
    QBZTMovePanel& p = *panel_;
    infoFld_->setText(p.info());
    // The translated text carries a %@ placeholder that takes the display name of the destination;
    // with no destination the label is emptied and hidden.
    destinationFld_->setText(p.destination().isEmpty()
                                 ? QString()
                                 : tr_(QStringLiteral("MoveOptions_Destination")).replace(QStringLiteral("%@"),
                                                                                          displayFileName(p.destination())));
    destinationFld_->setVisible(!p.destination().isEmpty());
    aliasNoteFld_->setText(p.aliasNote());
    aliasNoteFld_->setVisible(!p.aliasNote().isEmpty());
    countFld_->setText(p.countText());
    sizeFld_->setText(p.sizeText());
    for (int tag : {0, 1, 2}) {
        cells_[tag]->setText(p.cellTitle(tag));
        // The group is exclusive, so unchecking its current button has no effect. Going from 0 to
        // 2, the false for 0 is ignored and the true for 2 then clears it. An option outside 0 to
        // 2 would leave the old choice standing.
        cells_[tag]->setChecked(p.selectedOption() == tag);
    }
    trashNoteFld_->setText(p.trashNote());
    trashNoteFld_->setVisible(p.securityVisible());
    undoNoteFld_->setText(p.undoNote());
    renameCheck_->setChecked(p.renameCheck());
    dirStructCheck_->setChecked(p.dirStructCheck());
    renameCheck_->setVisible(p.moveBandVisible());
    dirStructCheck_->setVisible(p.moveBandVisible());
    emptyFoldersCheck_->setChecked(p.emptyFoldersCheck());
    emptyFoldersCheck_->setEnabled(p.emptyFoldersEnabled());
    includeEmptiesCheck_->setChecked(p.includeEmptiesCheck());
    includeEmptiesCheck_->setEnabled(p.includeEmptiesEnabled());
    createAliasCheck_->setChecked(p.createAliasCheck());
    createAliasCheck_->setVisible(p.aliasBandVisible());
    // One line between the notes and the folder options when no band is
    // shown between them.
    horizSeparator2_->setVisible(p.aliasBandVisible() || p.moveBandVisible());
    settingsAliasBtn_->setVisible(p.settingsAliasVisible());
    settingsAliasBtn_->setIcon(dot(p.settingsAliasImage()));
    continueBtn_->setEnabled(p.continueEnabled());
    // The bands give the height; the destination and the alias note add
    // their own lines.
    int extra = 0;
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
    // false while the sheet is not yet on screen, and the extra height would be missed before the
    // first show.
    for (QLabel* l : {destinationFld_, aliasNoteFld_})
        if (!l->isHidden())
            extra += l->heightForWidth(width() - 40) + 6;
    setFixedHeight(p.height() + extra);
    refreshing_ = false;
}

// Attaches the sheet to the given window and blocks only that one. If the object is null or not a
// widget, the sheet blocks the whole application instead.
void QBZTMoveOptionsSheet::onShow(QObject* window)
{
    refresh();
    if (auto* w = qobject_cast<QWidget*>(window)) {
        // The flags must be passed along, as setParent() without them would embed the sheet in the
        // window as an ordinary child. Changing the parent also hides the widget, so show() has to
        // come afterwards.
        setParent(w, Qt::Sheet | Qt::Dialog);
        setWindowModality(Qt::WindowModal);
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
    show();
}

// Closing the dialog from its title bar arrives here too. The visibility test keeps a hidden sheet
// from sending a cancel, and without a panel the plain dialog behaviour applies.
void QBZTMoveOptionsSheet::reject()
{
    // Escape is Cancel: the panel posts the cancel and closes the sheet.
    if (panel_ && isVisible())
        panel_->performAction(0);
    else
        QDialog::reject();
}

void QBZTMoveOptionsSheet::showAliasWindow(const QVariantMap& request)
{
    // Made on first use and kept: its lists outlive a show.
    if (!aliasWindow_) {
        aliasWindow_ = new QBAliasWindow(panel_, this);
        aliasSheet_ = new QBAliasWindowSheet(aliasWindow_, this);
    }
    // The request is const, so a copy takes the extra entry that names this sheet as the move
    // window.
    QVariantMap r = request;
    r.insert(QStringLiteral("moveWindow"), QVariant::fromValue<QObject*>(this));
    // The window is tried first, whether or not a panel remains; only when it reports that it did
    // not open is the panel told.
    if (!aliasWindow_->showWindowWithDictionary(r) && panel_)
        panel_->aliasWindowDidNotOpen();
}

} // namespace ferrow
