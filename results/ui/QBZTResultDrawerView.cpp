/*
 * Builds the Open With submenu, the floating Quick Look window and the info dock, three sets of
 * widgets that read a result drawer and report clicks and edits back to it. The drawer holds the
 * state: its signals call the refresh methods, which copy its facts, preview and check states into
 * the widgets. User actions take the other way, into the drawer's action methods, and come back as
 * signals. The drawer is held through a guarded pointer, so the refreshes test it for null before
 * they read. Widgets must be built before the signals are connected and the first refresh runs.
 */
#include "results/ui/QBZTResultDrawerView.h"

#include "foundation/ui/QBOpenPanel.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"
#include "results/QBZTPathList.h"
#include "results/ui/QBZTPreviewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrow {

// ---- Open With submenu ---------------------------------------------------------------------

QBZTOpenWithQMenu::QBZTOpenWithQMenu(std::function<QString()> path, QWidget* parent)
    : QMenu(parent), path_(std::move(path))
{
    // The path function is already called from this constructor, through the first rebuild, so
    // whatever it captures must be ready by then. The later rebuilds come with aboutToShow.
    setObjectName(QStringLiteral("openWithMenu"));
    setTitle(tr_(QStringLiteral("Open With")));
    connect(this, &QMenu::aboutToShow, this, &QBZTOpenWithQMenu::rebuild);
    rebuild();
}

// Drops the old actions together with their connections and makes new ones for the document that
// the path function names now. An unset function counts as an empty path.
void QBZTOpenWithQMenu::rebuild()
{
    clear();
    const QString doc = path_ ? path_() : QString();
    const QList<QBZTOpenWithEntry> entries = QBZTOpenWithMenu::sharedControl().openWithMenu(doc);
    for (const QBZTOpenWithEntry& e : entries) {
        if (e.kind == QBZTOpenWithEntry::Kind::Separator) {
            addSeparator();
            continue;
        }
        // From here on the entry is a real action. Its flags are stored as dynamic properties, so
        // that setAlternatesShown can sort the actions later without keeping the entry list.
        QAction* a = addAction(QIcon(QPixmap::fromImage(e.icon)), e.title);
        a->setData(e.tag);
        a->setToolTip(e.toolTip);
        a->setEnabled(e.enabled);
        a->setProperty("alternate", e.alternate);
        // This marks only entries that have an alternate. One without an alternate gets false here
        // and stays visible while Alt is held, as nothing would take its place.
        a->setProperty("application", e.hasAlternate);
        const QString app = e.applURL.toLocalFile();
        switch (e.kind) {
        case QBZTOpenWithEntry::Kind::Application:
            // The application path is copied into the slot, but the document's path is asked for
            // again on the click, so the action works on the document current at that moment.
            connect(a, &QAction::triggered, this, [app, this] {
                QBZTOpenWithMenu::sharedControl().openItemWithApplication(app, path_ ? path_() : QString());
            });
            break;
        case QBZTOpenWithEntry::Kind::Remove:
            connect(a, &QAction::triggered, this, [app, this] {
                QBZTOpenWithMenu::sharedControl().removeApplication(app, path_ ? path_() : QString());
            });
            break;
        case QBZTOpenWithEntry::Kind::Add:
            connect(a, &QAction::triggered, this, &QBZTOpenWithQMenu::chooseApplication);
            break;
        default:
            break;
        }
    }
    // Alt may have been pressed before the menu opened, in which case no key event reaches this
    // menu. The keyboard is therefore asked directly for its present state.
    setAlternatesShown(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
}

// Swaps the two groups marked in rebuild: with shown true the alternates appear and the
// applications that have one disappear, with false the reverse. Actions with neither mark, such as
// separators, are left as they are.
void QBZTOpenWithQMenu::setAlternatesShown(bool shown)
{
    for (QAction* a : actions()) {
        if (a->property("alternate").toBool())
            a->setVisible(shown);
        else if (a->property("application").toBool())
            a->setVisible(!shown);
    }
}

// Pressing Alt while the menu is open swaps the entries in place. The event still goes on to
// QMenu, which needs it for its own keyboard handling.
void QBZTOpenWithQMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        setAlternatesShown(true);
    QMenu::keyPressEvent(event);
}

void QBZTOpenWithQMenu::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        setAlternatesShown(false);
    QMenu::keyReleaseEvent(event);
}

// Lets the user pick a desktop file and adds that application for the document. The path is read
// once, before the panel opens, so a selection changed in the meantime does not redirect the
// choice. Without a document no panel appears.
void QBZTOpenWithQMenu::chooseApplication()
{
    const QString doc = path_ ? path_() : QString();
    if (doc.isEmpty())
        return;
    auto* panel = new QBOpenPanel(parentWidget() ? parentWidget()->window() : nullptr);
    // open() returns at once, so the panel has to live on the heap beyond this method and deletes
    // itself when it is closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setChoosesOneFile({QStringLiteral("desktop")});
    panel->setMessage(tr_(QStringLiteral("ask_for_application")));
    panel->setDirectory(QBZTOpenWithMenu::applicationDirectories().value(0));
    panel->setWindowModality(Qt::WindowModal);
    // The panel is its own context object, so the connection lasts as long as the panel and does
    // not depend on this menu. The slot uses just the panel and the copied path.
    connect(panel, &QDialog::accepted, panel, [panel, doc] {
        const QString app = panel->filenames().value(0);
        if (!app.isEmpty())
            QBZTOpenWithMenu::sharedControl().addApplication(app, doc);
    });
    panel->open();
}

// ---- Quick Look window -----------------------------------------------------------------------

QBZTQuickLookWindow::QBZTQuickLookWindow(QBZTResultDrawer* drawer, QWidget* keys, QWidget* parent)
    : QWidget(parent, Qt::Tool), drawer_(drawer), keys_(keys)
{
    // The four pages are made once and reused; reload fills one of them and brings it to the
    // front. The window starts hidden and comes up through reload, when the drawer reports that
    // Quick Look is on.
    setObjectName(QStringLiteral("quickLookWindow"));
    resize(560, 460);
    auto* l = new QVBoxLayout(this);
    stack_ = new QStackedWidget(this);
    image_ = new QLabel(stack_);
    image_->setAlignment(Qt::AlignCenter);
    text_ = new QPlainTextEdit(stack_);
    text_->setReadOnly(true);
    facts_ = new QLabel(stack_);
    facts_->setAlignment(Qt::AlignCenter);
    facts_->setTextFormat(Qt::PlainText);
    facts_->setWordWrap(true);
    media_ = new QBZTPreviewMedia(stack_);
    media_->setObjectName(QStringLiteral("quickLookMedia"));
    stack_->addWidget(image_);
    stack_->addWidget(text_);
    stack_->addWidget(facts_);
    stack_->addWidget(media_);
    l->addWidget(stack_);
    connect(drawer, &QBZTResultDrawer::quickLookChanged, this, &QBZTQuickLookWindow::reload);
}

// Brings the window in line with the drawer: hides it when Quick Look is off or the drawer is
// gone, else picks the page for the current item's preview kind, fills it and shows the window if
// it was hidden.
void QBZTQuickLookWindow::reload()
{
    // Stopping comes before every branch, so a movie or sound of the previous item does not play
    // on behind another page or in a hidden window.
    media_->stop();
    if (!drawer_ || !drawer_->quickLookShown()) {
        hide();
        return;
    }
    const FoundItemPtr item = drawer_->previewItemAtIndex(drawer_->indexOfCurrentURL());
    // With no single item to preview, the drawer's message text stands in for the facts.
    if (!item) {
        setWindowTitle(tr_(QStringLiteral("Quick Look")));
        facts_->setText(drawer_->infoString());
        stack_->setCurrentWidget(facts_);
    } else {
        setWindowTitle(displayFileName(item->name()));
        const QString p = item->path();
        const QBZTPreviewState st = drawer_->previewForItem(*item);
        if (st.kind == QBZTPreviewState::Kind::Image) {
            QImage img = st.image;
            // Leaves 24 pixels in each direction for the margins. Images are only ever scaled
            // down: in the initial 560 by 460 window the room is 536 by 436, so a 1072 by 436
            // image is halved to 536 by 218, while a 100 by 100 one keeps its size.
            const QSize room = size() - QSize(24, 24);
            if (img.width() > room.width() || img.height() > room.height())
                img = img.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            image_->setPixmap(QPixmap::fromImage(img));
            stack_->setCurrentWidget(image_);
        } else if (st.kind == QBZTPreviewState::Kind::Text) {
            // The note, when there is one, follows the text after a blank line, since this page
            // has no separate field for it.
            text_->setPlainText(st.textNote.isEmpty() ? st.text : st.text + QStringLiteral("\n\n") + st.textNote);
            stack_->setCurrentWidget(text_);
        } else if (st.kind == QBZTPreviewState::Kind::Media) {
            // Movies and sounds play here (the song's tags and cover above).
            media_->showMedia(st, drawer_->facts(), drawer_->isAutoPlay());
            stack_->setCurrentWidget(media_);
        } else {
            // Other kinds: the item's facts under its icon.
            image_->clear();
            // All four values go into one arg call, which replaces the markers in a single pass.
            // With chained calls a file name containing "%2" would be taken for a marker.
            facts_->setText(QStringLiteral("%1\n\n%2\n%3\n%4")
                                .arg(displayFileName(item->name()), item->kind(),
                                     QString::number(item->size()) + QStringLiteral(" bytes"),
                                     QBZTFoundItem::formattedDate(item->dateModified(), QRectF(0, 0, 300, 17))));
            stack_->setCurrentWidget(facts_);
        }
        Q_UNUSED(p);
    }
    // A window already on screen keeps the place the user gave it; the placing callback runs just
    // before a hidden window comes up, and may be unset.
    if (!isVisible()) {
        if (placeBeforeShow)
            placeBeforeShow();
        show();
    }
}

QWidget* QBZTQuickLookWindow::currentPage() const
{
    return stack_->currentWidget();
}

void QBZTQuickLookWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape and the space bar close the window; other keys act on the
    // list (arrows change the selection the window shows).
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) && event->modifiers() == Qt::NoModifier) {
        // While the drawer counts Quick Look as shown, closing goes through it, so that its state
        // and the window agree. Hiding directly is left for a drawer that is gone or already has
        // Quick Look off.
        if (drawer_ && drawer_->quickLookShown())
            drawer_->quickLookAction();
        else
            hide();
        return;
    }
    if (keys_) {
        // The list gets a fresh event built from this one. sendEvent delivers it before returning,
        // so the copy can live on the stack. With modifiers, space and Escape come this way too,
        // as the test above takes them plain.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(keys_, &copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing by the window's own button has to tell the drawer as well. The test keeps a window that
// closes after Quick Look was already switched off from calling the action a second time.
void QBZTQuickLookWindow::closeEvent(QCloseEvent* event)
{
    if (drawer_ && drawer_->quickLookShown())
        drawer_->quickLookAction();
    event->accept();
}

// ---- The dock ----------------------------------------------------------------------------------------

QBZTResultDrawerView::~QBZTResultDrawerView()
{
    // Child widgets are deleted by the base class destructors, after this class's members are
    // gone. A slot running at that point would use destroyed members, so every connection from a
    // descendant to this object is cut first.
    for (QObject* field : findChildren<QObject*>())
        field->disconnect(this);
}

QBZTResultDrawerView::QBZTResultDrawerView(QBZTResultDrawer* drawer, QWidget* parent)
    : QDockWidget(tr_(QStringLiteral("Info")), parent), drawer_(drawer)
{
    setObjectName(QStringLiteral("resultDrawer"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    // Widgets and menu come before the connections below: nameFieldReset is connected straight to
    // nameFld_, which is null until this call. The drawer must not be null either, as building the
    // sections asks it which ones are open.
    resultDrawerEvo();
    buildContextMenu();
    connect(drawer, &QBZTResultDrawer::contentChanged, this, &QBZTResultDrawerView::refreshContent);
    connect(drawer, &QBZTResultDrawer::sizeTextChanged, this, &QBZTResultDrawerView::refreshSize);
    // Rewrites the two dates alone. A full refresh would also reset the name field and so discard
    // a name being typed while the dock is resized.
    connect(drawer, &QBZTResultDrawer::datesChanged, this, [this] {
        if (drawer_) {
            createdFld_->setText(drawer_->facts().created);
            modifiedFld_->setText(drawer_->facts().modified);
        }
    });
    connect(drawer, &QBZTResultDrawer::previewChanged, this, &QBZTResultDrawerView::refreshPreview);
    connect(drawer, &QBZTResultDrawer::checksChanged, this, &QBZTResultDrawerView::refreshChecks);
    connect(drawer, &QBZTResultDrawer::nameFieldReset, nameFld_, &QLineEdit::setText);
    connect(drawer, &QBZTResultDrawer::beepRequested, this, [] { QApplication::beep(); });
    connect(drawer, &QBZTResultDrawer::openChanged, this, [this] { setVisible(drawer_ && drawer_->isOpen()); });
    // A dock tabbed behind another also reports that it is not visible, although it was not
    // closed. isVisible() is still true then, so the drawer is told to close only when the dock is
    // really hidden.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (drawer_ && !visible && !isVisible())
            drawer_->setOpen(false);
    });
    // The signals tell of later changes only, so the state the drawer has now is read once here.
    refreshContent();
    refreshChecks();
    refreshPreview();
}

// Wraps a body in a box with a bold arrow button above it and links the button to the drawer's
// record for that tag. The caller places the returned box; disclosure may be null when the button
// is not wanted.
QWidget* QBZTResultDrawerView::buildSection(int tag, const QString& titleKey, QWidget* body, QToolButton** disclosure)
{
    auto* box = new QWidget(this);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* button = new QToolButton(box);
    button->setObjectName(QStringLiteral("disclosure%1").arg(tag));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(tr_(titleKey));
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    const bool open = drawer_->sectionOpen(tag);
    // The stored state is set before toggled is connected, so restoring it is not reported to the
    // drawer as a click.
    button->setChecked(open);
    button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // The attributes and photo sections fold; the options section only
    // records its state, its check boxes stay in reach.
    const bool folds = tag != 3;
    // For tag 3, folds is false, so a section stored as closed still shows its body: open is
    // false, but !folds is true. For tags 1 and 2 the body follows open.
    body->setVisible(open || !folds);
    connect(button, &QToolButton::toggled, this, [this, button, body, tag, folds](bool on) {
        button->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        if (folds)
            body->setVisible(on);
        drawer_->disclosureAction(tag, on);
    });
    l->addWidget(button);
    l->addWidget(body);
    if (disclosure)
        *disclosure = button;
    return box;
}

// Builds both pages and the connections from their controls to the drawer. Nothing is filled in
// here; the refresh methods do that after the constructor has connected the drawer.
void QBZTResultDrawerView::resultDrawerEvo()
{
    pages_ = new QStackedWidget(this);
    // The message view.
    infoDescrFld_ = new QLabel(pages_);
    infoDescrFld_->setObjectName(QStringLiteral("infoDescrFld"));
    infoDescrFld_->setAlignment(Qt::AlignCenter);
    infoDescrFld_->setWordWrap(true);
    QFont big = infoDescrFld_->font();
    big.setPointSize(16);
    infoDescrFld_->setFont(big);
    QPalette pal = infoDescrFld_->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    infoDescrFld_->setPalette(pal);
    // The message label has to be added first and the info page second, because refreshContent
    // selects the info page by index 1.
    pages_->addWidget(infoDescrFld_);

    // The facts and the preview.
    auto* info = new QWidget(pages_);
    auto* v = new QVBoxLayout(info);
    v->setContentsMargins(8, 8, 8, 8);
    auto* head = new QHBoxLayout;
    imageView_ = new QLabel(info);
    imageView_->setFixedSize(48, 48);
    nameFld_ = new QLineEdit(info);
    nameFld_->setObjectName(QStringLiteral("nameFld"));
    // editingFinished comes on Return and again when the field loses the focus, even if nothing
    // was typed. The modified flag lets only a real edit through.
    connect(nameFld_, &QLineEdit::editingFinished, this, [this] {
        if (drawer_ && !drawer_->currItems().empty() && nameFld_->isModified()) {
            // Cleared before the rename starts, so that a focus change during the rename, for
            // example to a message box, does not start a second one.
            nameFld_->setModified(false);
            const FoundItemPtr item = drawer_->currItems().front();
            // With a list delegate the rename goes through renameAction, without one the drawer
            // renames the item itself. On success the field takes the item's name, which need not
            // be spelled as it was typed.
            if (drawer_->listDelegate() ? drawer_->renameAction(nameFld_->text())
                                        : drawer_->renameFile(item, nameFld_->text()))
                nameFld_->setText(item->name());
        }
    });
    head->addWidget(imageView_);
    head->addWidget(nameFld_, 1);
    v->addLayout(head);

    // Attributes.
    auto* attrs = new QWidget(info);
    auto* form = new QFormLayout(attrs);
    form->setContentsMargins(14, 0, 0, 0);
    const auto field = [attrs] {
        auto* l = new QLabel(attrs);
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    kindFld_ = field();
    createdFld_ = field();
    modifiedFld_ = field();
    createdFld_->setObjectName(QStringLiteral("createdFld"));
    modifiedFld_->setObjectName(QStringLiteral("modifiedFld"));
    // The dates take the field's width and are fitted to it (the drawer's
    // width decides whether the time shows), so the text never widens it.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (QLabel* date : {createdFld_, modifiedFld_}) {
        date->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        date->installEventFilter(this);
    }
    sizeFld_ = field();
    sizeFld_->setObjectName(QStringLiteral("sizeFld"));
    form->addRow(tr_(QStringLiteral("Kind:")), kindFld_);
    form->addRow(tr_(QStringLiteral("Created:")), createdFld_);
    form->addRow(tr_(QStringLiteral("Modified:")), modifiedFld_);
    auto* sizeRow = new QHBoxLayout;
    spinning_ = new QProgressBar(attrs);
    // Equal minimum and maximum turn the bar into a busy indicator without a percentage, since the
    // amount of work is not known.
    spinning_->setRange(0, 0);
    spinning_->setFixedSize(40, 10);
    spinning_->setTextVisible(false);
    spinning_->hide();
    sizeRow->addWidget(sizeFld_, 1);
    sizeRow->addWidget(spinning_);
    sizeTxtFld_ = new QLabel(tr_(QStringLiteral("Size:")), attrs);
    calcSizeCheck_ = new QCheckBox(tr_(QStringLiteral("Size:")), attrs);
    calcSizeCheck_->setObjectName(QStringLiteral("calcSizeCheck"));
    // clicked is used and not toggled: refreshChecks sets the boxes with setChecked, which does
    // not emit clicked, so the drawer's own state is not sent back to it as an action. The two
    // option boxes below rely on the same.
    connect(calcSizeCheck_, &QCheckBox::clicked, this, [this](bool on) { drawer_->calcSizeAction(on); });
    // Label and check box share one cell of the form. refreshContent shows the check box for a
    // plain folder and the plain label for everything else, so one of the two is seen at a time.
    auto* sizeLabel = new QWidget(attrs);
    auto* sl = new QHBoxLayout(sizeLabel);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(sizeTxtFld_);
    sl->addWidget(calcSizeCheck_);
    form->addRow(sizeLabel, sizeRow);
    v->addWidget(buildSection(1, QStringLiteral("Drawer_Attributes"), attrs, nullptr));

    // Photo facts.
    auto* exif = new QWidget(info);
    auto* ef = new QFormLayout(exif);
    ef->setContentsMargins(14, 0, 0, 0);
    // The order must match exifValues in refreshContent, which fills the labels by the same index:
    // "Pixels:" at 1 belongs to f.pixels at 1.
    const char* exifTitles[6] = {"Date taken:", "Pixels:", "Orientation:", "Latitude:", "Longitude:", "Camera:"};
    for (int i = 0; i < 6; ++i) {
        exifFields_[i] = new QLabel(exif);
        exifFields_[i]->setObjectName(QStringLiteral("exifField%1").arg(i));
        exifFields_[i]->setTextFormat(Qt::PlainText);
        ef->addRow(tr_(QString::fromLatin1(exifTitles[i])), exifFields_[i]);
    }
    exifSection_ = buildSection(2, QStringLiteral("Drawer_EXIF"), exif, nullptr);
    exifSection_->setObjectName(QStringLiteral("exifSection"));
    v->addWidget(exifSection_);

    // Options.
    auto* opts = new QWidget(info);
    auto* ol = new QHBoxLayout(opts);
    ol->setContentsMargins(14, 0, 0, 0);
    previewCheck_ = new QCheckBox(tr_(QStringLiteral("Show Preview")), opts);
    previewCheck_->setObjectName(QStringLiteral("previewCheck"));
    autoPlayCheck_ = new QCheckBox(tr_(QStringLiteral("Auto Play")), opts);
    autoPlayCheck_->setObjectName(QStringLiteral("autoPlayCheck"));
    // The first argument tells the drawer which box was clicked: 0 for the preview, 1 for auto
    // play.
    connect(previewCheck_, &QCheckBox::clicked, this, [this](bool on) { drawer_->checksAction(0, on); });
    connect(autoPlayCheck_, &QCheckBox::clicked, this, [this](bool on) { drawer_->checksAction(1, on); });
    ol->addWidget(previewCheck_);
    ol->addWidget(autoPlayCheck_);
    ol->addStretch();
    v->addWidget(buildSection(3, QStringLiteral("Drawer_Options"), opts, nullptr));

    previewCntrl_ = new QBZTPreviewController(info);
    // Low enough for the window, drawer open, on a laptop's screen; the
    // preview takes the height the window has beyond it.
    previewCntrl_->previewView()->setMinimumHeight(100);
    connect(previewCntrl_->anywayView()->showAnywayBtn(), &QPushButton::clicked, this,
            [this] { drawer_->anywayAction(); });
    v->addWidget(previewCntrl_->previewView(), 1);
    pages_->addWidget(info);
    setWidget(pages_);
    setMinimumWidth(260);
}

void QBZTResultDrawerView::buildContextMenu()
{
    cMenu_ = new QMenu(this);
    QAction* reveal = cMenu_->addAction(tr_(QStringLiteral("Reveal in File Manager")));
    connect(reveal, &QAction::triggered, this, [this] { contextualMenuAction(1); });
    QAction* open = cMenu_->addAction(tr_(QStringLiteral("Open")));
    connect(open, &QAction::triggered, this, [this] { contextualMenuAction(2); });
    // The submenu asks for the path through this function every time, so it follows the selection
    // and gets an empty path once the drawer is gone.
    openWith_ = new QBZTOpenWithQMenu([this] { return drawer_ ? drawer_->path() : QString(); }, cMenu_);
    QAction* ow = cMenu_->addMenu(openWith_);
    ow->setData(3);
    // The actions are enabled when the menu opens, as the selection changes without the menu being
    // told. The first item is looked at only after the test that there is one.
    connect(cMenu_, &QMenu::aboutToShow, this, [this, reveal, open, ow] {
        const bool any = drawer_ && !drawer_->currItems().empty();
        reveal->setEnabled(any);
        open->setEnabled(any);
        ow->setEnabled(any && !drawer_->currItems().front()->isPlainFolder());
    });
}

// Tag 1 reveals the drawer's current path, any other value opens it. An empty path, or a drawer
// that is gone, does nothing.
void QBZTResultDrawerView::contextualMenuAction(int tag)
{
    const QString p = drawer_ ? drawer_->path() : QString();
    if (p.isEmpty())
        return;
    // Reveal: the item selected in the file manager; open: the desktop's
    // opener with its file URL.
    if (tag == 1)
        RevealItem(p);
    else
        OpenItem(p);
}

// Passes the width of the modified field on to the drawer, which answers with datesChanged when
// the texts change. Both date fields lie in the same form column, so watching one is enough. Their
// ignored width policy keeps a new text from resizing the field and starting the round again.
bool QBZTResultDrawerView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == modifiedFld_ && drawer_)
        drawer_->setDateFieldSize(QSizeF(static_cast<QResizeEvent*>(event)->size()));
    // The event is passed on in every case, so the label still handles its own resize.
    return QDockWidget::eventFilter(watched, event);
}

void QBZTResultDrawerView::contextMenuEvent(QContextMenuEvent* event)
{
    cMenu_->popup(event->globalPos());
}

void QBZTResultDrawerView::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // The size reported is that of the contents, without the dock's title bar and frame. Resizes
    // made by the layout while the dock is hidden are not reported.
    if (drawer_ && isVisible())
        drawer_->drawerWillResizeContents(widget() ? widget()->size() : size());
}

// Shows either the message page or the facts of the current item. With the message page the fact
// fields are left as they were, since they are out of sight and are refilled before they are shown
// again.
void QBZTResultDrawerView::refreshContent()
{
    if (!drawer_)
        return;
    if (drawer_->isEmptyView()) {
        infoDescrFld_->setText(drawer_->infoString());
        pages_->setCurrentWidget(infoDescrFld_);
        return;
    }
    const QBZTDrawerFacts& f = drawer_->facts();
    pages_->setCurrentIndex(1);
    imageView_->setPixmap(QPixmap::fromImage(f.icon));
    nameFld_->setText(f.name);
    nameFld_->setModified(false);
    // An item whose file went cannot be renamed; its kind line says it is gone
    // and where it was.
    nameFld_->setReadOnly(f.isGone);
    kindFld_->setWordWrap(f.isGone);
    kindFld_->setToolTip(f.isGone ? displayFileName(f.storedPath) : QString());
    kindFld_->setText(f.kind);
    createdFld_->setText(f.created);
    modifiedFld_->setText(f.modified);
    calcSizeCheck_->setVisible(f.isPlainFolder);
    sizeTxtFld_->setVisible(!f.isPlainFolder);
    // The photo section is always there: "unknown" in every field for an
    // item that is not a photo.
    exifSection_->setVisible(true);
    const QString* exifValues[6] = {&f.dateTaken, &f.pixels, &f.orientation, &f.latitude, &f.longitude, &f.camera};
    for (int i = 0; i < 6; ++i)
        exifFields_[i]->setText(*exifValues[i]);
    refreshSize();
}

// Kept apart from refreshContent because the size text can change repeatedly while a folder is
// being measured; the name field and the other facts are not touched by it.
void QBZTResultDrawerView::refreshSize()
{
    if (!drawer_)
        return;
    sizeFld_->setText(drawer_->facts().size);
    spinning_->setVisible(drawer_->isSpinning());
}

void QBZTResultDrawerView::refreshPreview()
{
    if (!drawer_)
        return;
    previewCntrl_->show(drawer_->preview(), drawer_->facts(), drawer_->isAutoPlay());
    // "Auto Play" is offered while a movie or a sound is previewed.
    autoPlayCheck_->setVisible(drawer_->preview().kind == QBZTPreviewState::Kind::Media);
}

// Copies the drawer's settings into the boxes. Auto play is greyed out while the preview is off,
// but keeps its check mark, so the setting is still seen.
void QBZTResultDrawerView::refreshChecks()
{
    if (!drawer_)
        return;
    previewCheck_->setChecked(drawer_->isShowPreview());
    autoPlayCheck_->setChecked(drawer_->isAutoPlay());
    autoPlayCheck_->setEnabled(drawer_->isShowPreview());
    calcSizeCheck_->setChecked(drawer_->calcFoldSize());
}

} // namespace ferrow
