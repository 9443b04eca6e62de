/*
 * Turns the plain controls of a smart-basket pane into Qt widgets and wires them back to the
 * pane's logic. Control runs from BuildSBPaneView through buildPane to the sections, their rows
 * and makeControl, which picks a builder for a control's name and kind. Where a widget comes with
 * an adapter, the adapter takes the plain control's place in the pane's outlets, so the logic then
 * reads and writes the widget. Signals are connected after the widgets exist, because the
 * connecting code looks them up by name in the PaneWidget. The pane's own signals, such as
 * controlsChanged and restored, later refresh lists, titles, colours and open sections.
 */
#include "QBZTSBPaneViews.h"

#include "criteria/ui/CriteriaWidgetControls.h"
#include "criteria/ui/PlainControlWidgets.h"
#include "platform/StringTable.h"
#include "smartbaskets/QBZTSBAttributesView.h"
#include "smartbaskets/QBZTSBLibraryListModel.h"
#include "smartbaskets/QBZTSBMiscView.h"
#include "smartbaskets/QBZTSBMusicView.h"
#include "smartbaskets/QBZTSBPhotoView.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace ferrow {

namespace {
using Kind = CriteriaControl::Kind;
// Reads the literal as Latin-1, one character per byte, so literals passed here should stay plain
// ASCII; a UTF-8 accent would become two characters.
inline QString S(const char* s) { return QString::fromLatin1(s); }

// The editable separator combo: a text field with a list of values.
class ComboTextControl : public CriteriaControl {
public:
    // The combo belongs to its Qt parent, not to this adapter. The QPointer turns null when the
    // combo is deleted, after which the getters give empty or false and the setters do nothing.
    explicit ComboTextControl(QComboBox* c) : c_(c) {}
    Kind kind() const override { return Kind::TextField; }
    QString text() const override { return c_ ? c_->currentText() : QString(); }
    void setText(const QString& t) override
    {
        if (c_) {
            // Text set by the logic must not emit editTextChanged, which connectComboBox sends to
            // the pane's action; the logic would otherwise be called back by its own change.
            const QSignalBlocker block(c_.data());
            c_->setEditText(t);
        }
    }
    bool isEnabled() const override { return c_ && c_->isEnabled(); }
    void setEnabled(bool on) override
    {
        if (c_)
            c_->setEnabled(on);
    }
    bool isEditable() const override { return c_ && c_->isEnabled(); }
    // Editable and enabled are one state here: a combo that may not be edited is greyed out as a
    // whole, its list of values included.
    void setEditable(bool on) override { setEnabled(on); }
    bool isHidden() const override { return c_ && c_->isHidden(); }
    void setHidden(bool on) override
    {
        if (c_)
            c_->setHidden(on);
    }

private:
    QPointer<QComboBox> c_;
};

// The root widget of one built pane. It owns the adapters that the pane's outlets point to, so
// those outlets are good for use only while this view lives.
class PaneWidget : public QFrame {
public:
    PaneWidget(QBZTSBPane* pane, QWidget* parent) : QFrame(parent), pane_(pane)
    {
        setObjectName(QStringLiteral("pane%1").arg(pane->paneTag()));
        // Without this the window colour set in the palette below would not be painted.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor::fromRgbF(0.93, 0.93, 0.93));
        setPalette(pal);
    }
    // Takes ownership and returns a plain pointer for the outlets. The pointer stays valid when
    // the vector grows, because the adapter itself lives on the heap and only its unique_ptr
    // moves.
    CriteriaControl* keep(std::unique_ptr<CriteriaControl> c)
    {
        adapters_.push_back(std::move(c));
        return adapters_.back().get();
    }
    // Not owned. buildPane deletes the view when the pane is destroyed.
    QBZTSBPane* pane_;
    std::vector<std::unique_ptr<CriteriaControl>> adapters_;
    // The widgets by control name, filled by makeControl and the Misc list builders.
    // connectActions walks this map, so a widget that is not entered here gets no action.
    QHash<QString, QWidget*> widgets;
    // The section headers, by section.
    QList<QToolButton*> headers;
};

QColor tint(double alpha)
{
    QColor c = QBZTSBPane::paneColor();
    c.setAlphaF(float(alpha));
    return c;
}

// ---- Building one control ------------------------------------------------------------------------------

// The label menus' items show a tick and the label's image side by side,
// as a menu of several choices with images does: the style's own check box
// would give way to the image. The icon column is as wide as both.
constexpr int kTickWidth = 14;
// 14 for the tick, a gap of 2 and 8 for the label image make 24 pixels.
constexpr int kLabelMenuIconWidth = kTickWidth + 2 + 8;

// Built from a style key, so the proxy makes a base style of its own. Wrapping the application's
// style object instead would take ownership of it away from the application.
class LabelMenuStyle : public QProxyStyle {
public:
    explicit LabelMenuStyle(const QString& key) : QProxyStyle(key) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Only menus get the wider icon column; other widgets drawn with this style keep the usual
        // size. Without it a 24-pixel icon would be scaled down to the style's small icon size.
        if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget))
            return kLabelMenuIconWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item && !item->icon.isNull()) {
            // The icon holds the tick: no sunken frame around it.
            QStyleOptionMenuItem plain(*item);
            // The option is const, so a copy is changed. The action itself stays checkable and
            // checked; just its drawing as a checked item is dropped.
            plain.checked = false;
            plain.checkType = QStyleOptionMenuItem::NotCheckable;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

// Paints a 24 by 16 picture with the tick on the left and the label image from x = 16 to the right
// edge. An unticked item without a label still gets a transparent icon, so titles line up and
// LabelMenuStyle treats such items like the rest.
QImage SBLabelMenuIcon(const QImage& label, bool ticked, const QColor& tickColour)
{
    QImage icon(kLabelMenuIconWidth, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    if (ticked) {
        QPen pen(tickColour, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        // A short stroke down to the right, then a long one up. With the 2-pixel pen it ends near
        // x = 12.5, inside the 14 pixels kept for the tick.
        const QPointF tick[3] = {{3.0, 8.5}, {6.0, 11.5}, {11.5, 4.0}};
        p.drawPolyline(tick, 3);
    }
    if (!label.isNull())
        p.drawImage(QRect(kTickWidth + 2, 0, 8, 16), label);
    return icon;
}

namespace {

// The label and location pop-ups of the Misc pane take several choices: the
// logic keeps the ticks and its control stays in place; the button's menu
// shows them, each label with its image and its basket's path.
PlainWidget makeTickMenu(QBZTSBMiscView* misc, int popupTag, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(160);
    auto* menu = new QMenu(b);
    menu->setObjectName(popupTag == 0 ? S("ferrowLabelMenu") : S("dupeLocMenu"));
    auto* style = new LabelMenuStyle(QApplication::style()->name());
    // setStyle() does not take ownership, so the menu is made the style's parent and deletes it.
    style->setParent(menu);
    menu->setStyle(style);
    menu->setToolTipsVisible(true);
    b->setMenu(menu);
    // The menu is filled afresh at each opening. The pane is told first, so that it can bring its
    // items up to date before they are read; clear() then deletes the old actions together with
    // their connections.
    QObject::connect(menu, &QMenu::aboutToShow, b, [misc, menu, popupTag] {
        misc->labelPopupWillOpen(popupTag);
        menu->clear();
        const QColor tick = menu->palette().color(QPalette::Text);
        const QList<CriteriaControl::Item> items = misc->labelPopup(popupTag)->items();
        for (const CriteriaControl::Item& item : items) {
            // An item tagged 10 or more gets a separator before it unless it stands first. Tags 1,
            // 2, 10, 11 give a line before 10 and another before 11.
            if (item.tag >= 10 && menu->actions().size() && !menu->actions().last()->isSeparator())
                menu->addSeparator();
            QAction* a = menu->addAction(item.title);
            a->setCheckable(true);
            // The check state and the icon's tick come from the same item state, 1 meaning ticked;
            // LabelMenuStyle draws the icon's tick alone.
            a->setChecked(item.state == 1);
            a->setEnabled(misc->validateLabelItem(popupTag, item.tag));
            a->setIcon(QIcon(QPixmap::fromImage(SBLabelMenuIcon(misc->labelItemImage(item.tag), item.state == 1, tick))));
            const QString path = misc->labelItemToolTip(item.tag);
            if (!path.isEmpty())
                a->setToolTip(path);
            // The tag is copied because the item belongs to a list that is gone once this handler
            // returns, while the action may be triggered later.
            const int tag = item.tag;
            QObject::connect(a, &QAction::triggered, misc, [misc, popupTag, tag] { misc->pickLabelItem(popupTag, tag); });
        }
    });
    // No adapter: makeControl then leaves the outlet as it is, and the ticks stay in the logic's
    // control, where followTickMenuTitles reads them.
    return {b, nullptr};
}

// A field that offers values to pick: an editable combo.
PlainWidget makeValuesField(const PlainControl& plain, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    for (const auto& item : plain.items())
        c->addItem(item.title);
    // Set after the items, because adding the first item to an empty combo makes it current and
    // puts its title into the field.
    c->setEditText(plain.text());
    c->setMinimumWidth(110);
    return {c, std::make_unique<ComboTextControl>(c)};
}

PlainWidget makePushButton(const PlainControl& plain, QWidget* parent)
{
    auto* b = new QPushButton(plain.title(), parent);
    // In a dialog, push buttons are auto-default and Enter typed in a field could press one of
    // them.
    b->setAutoDefault(false);
    // Titles of at most one character, such as a plus or minus sign, get a narrow button.
    if (plain.title().size() <= 1)
        b->setMaximumWidth(28);
    setCriterionTag(b, plain.tag());
    return {b, std::make_unique<ButtonControl>(b, Kind::PushButton)};
}

// The controls only the smart-basket panes draw: push buttons, the Misc
// pane's tick menus and the fields that offer values.
PlainWidget makeOwnControl(QBZTSBPane* pane, const QString& name, const PlainControl& plain, QWidget* parent)
{
    // An empty result means that the control is not one of these, and makeControl goes on to the
    // next builder. Text fields without items take that way too.
    auto* misc = qobject_cast<QBZTSBMiscView*>(pane);
    if (plain.kind() == Kind::PushButton)
        return makePushButton(plain, parent);
    if (plain.kind() == Kind::PopUp && misc && (name == S("ferrowLabelPopup2") || name == S("dupeLocPopup2")))
        return makeTickMenu(misc, name == S("ferrowLabelPopup2") ? 0 : 1, parent);
    if (plain.kind() == Kind::TextField && !plain.items().isEmpty())
        return makeValuesField(plain, parent);
    return {};
}

// The smart-basket look of a control made as in the criteria panes: pop-ups
// as wide as their items, a click in a matrix sent to the pane, the photo
// pane's number fields narrow.
void styleSharedControl(QBZTSBPane* pane, const PlainControl& plain, const PlainWidget& made)
{
    if (auto* c = qobject_cast<QComboBox*>(made.widget))
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // idClicked comes from user clicks and not from setChecked(), so a cell set by the logic does
    // not call the action back.
    if (made.cells)
        QObject::connect(made.cells, &QButtonGroup::idClicked, pane, [pane] { pane->basicsAction(); });
    if (qobject_cast<QLineEdit*>(made.widget)) {
        // In the photo pane a tag above 0 marks the fields to be narrowed; its untagged fields get
        // the same minimum width as those of the other panes.
        if (plain.tag() > 0 && qobject_cast<QBZTSBPhotoView*>(pane))
            made.widget->setFixedWidth(54);
        else
            made.widget->setMinimumWidth(90);
    }
}

// The duration slider and the location steppers; nothing for the lists,
// which the pane's own builder makes.
PlainWidget makeValueControl(const PlainControl& plain, const QString& name, QWidget* parent)
{
    if (name == S("durationSlider")) {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setRange(0, 30);
        s->setFixedWidth(90);
        return {s, std::make_unique<ValueControl>(s)};
    }
    if (name.endsWith(S("Step"))) {
        auto* s = new QSpinBox(parent);
        // The stepper with tag 1 runs up to kDegreesStepMax, the others up to 60.
        s->setRange(0, plain.tag() == 1 ? QBZTSBPhotoView::kDegreesStepMax : 60);
        // The field beside it shows the value; the stepper is kept for the
        // logic only.
        s->setVisible(false);
        return {s, std::make_unique<ValueControl>(s)};
    }
    return {};
}

// Tries three builders in turn: the pane's own controls, the shared ones, then sliders and
// steppers. The first to return a widget wins. Gives null when the outlets have no plain control
// of that name or when no builder knows it; callers skip such a control.
QWidget* makeControl(PaneWidget* view, const QString& name, QWidget* parent)
{
    QBZTSBPane* pane = view->pane_;
    PlainControl* plain = pane->outlets().plain(name);
    if (!plain)
        return nullptr;
    PlainWidget made = makeOwnControl(pane, name, *plain, parent);
    if (!made.widget) {
        made = MakePlainWidget(*plain, parent, Qt::Horizontal, -1);
        if (made.widget)
            styleSharedControl(pane, *plain, made);
    }
    if (!made.widget)
        made = makeValueControl(*plain, name, parent);
    if (!made.widget)
        return nullptr;
    // The plain control's state is carried over before the adapter takes its name in the outlets,
    // so the logic does not meet a widget still showing its defaults.
    AdoptPlainState(*plain, name, made);
    if (made.adapter) {
        // After the enabling: a field that cannot be edited looks disabled.
        if (plain->kind() == Kind::TextField)
            made.adapter->setEditable(plain->isEditable());
        // The view keeps the adapter and the outlets get a bare pointer. From here on the logic
        // works on the widget itself.
        pane->outlets().replace(name, view->keep(std::move(made.adapter)));
    }
    view->widgets.insert(name, made.widget);
    return made.widget;
}

// ---- Lists of the Misc pane --------------------------------------------------------------------------------

QWidget* makeLocationList(PaneWidget* view, QBZTSBMiscView* misc, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(S("itemLocList"));
    list->setFixedHeight(64);
    auto fill = [list, misc] {
        // Both clear() and setCurrentRow() can emit currentRowChanged, which is connected to
        // selectLocationRow below. Unblocked, a refill would overwrite the very selection it is
        // about to restore, with -1 while the list is empty.
        const QSignalBlocker block(list);
        list->clear();
        // The array may be null; the list then stays empty.
        if (misc->locationsArray())
            list->addItems(*misc->locationsArray());
        list->setCurrentRow(misc->selectedLocationRow());
        // The list can be used only while its check box is both ticked and enabled.
        list->setEnabled(misc->ctl(S("itemLocCheck"))->state() == 1 && misc->ctl(S("itemLocCheck"))->isEnabled());
    };
    fill();
    QObject::connect(misc, &QBZTSBMiscView::locationsChanged, list, fill);
    QObject::connect(misc, &QBZTSBPane::controlsChanged, list, fill);
    QObject::connect(list, &QListWidget::currentRowChanged, misc, [misc](int row) { misc->selectLocationRow(row); });
    view->widgets.insert(S("itemLocList"), list);
    return list;
}

QWidget* makeLibraryOutline(PaneWidget* view, QBZTSBMiscView* misc, int tag, QWidget* parent)
{
    // Tags go in steps of two from 8: 8 is iTunes, 10 iPod, 12 iPhoto, 14 aperture, 16 mail. Tag
    // 12 gives index 2 and the prefix iPhotoIsIn, from which the names of the list, spinner and
    // check box are formed. A tag outside this range has no name here, as the index is not
    // checked.
    const QString prefix = QStringLiteral("%1IsIn").arg(QStringList{S("iTunes"), S("iPod"), S("iPhoto"), S("aperture"), S("mail")}[(tag - 8) / 2]);
    auto* box = new QWidget(parent);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(24, 0, 0, 0);
    lay->setSpacing(2);
    auto* spinner = new QProgressBar(box);
    spinner->setObjectName(prefix + S("Spinning"));
    // Equal bounds of 0 make Qt show a busy bar without a percentage, as the length of the loading
    // is not known.
    spinner->setRange(0, 0);
    spinner->setFixedHeight(10);
    spinner->setTextVisible(false);
    spinner->hide();
    auto* tree = new QTreeView(box);
    tree->setObjectName(prefix + S("List"));
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setFixedHeight(110);
    QBZTSBLibraryLists* lists = misc->lists();
    // The tree is the model's parent, so the two go together.
    auto* model = new QBZTSBLibraryListModel(lists, tag, tree);
    tree->setModel(model);
    tree->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    tree->header()->resizeSection(0, 28);
    tree->header()->setStretchLastSection(true);
    lay->addWidget(spinner);
    lay->addWidget(tree);
    auto follow = [misc, tree, prefix] {
        CriteriaControl* check = misc->ctl(prefix + S("Check"));
        tree->setEnabled(check->state() == 1 && check->isEnabled());
        // Repaints even when the enabled state is unchanged, in which case setEnabled() alone
        // would do nothing.
        tree->viewport()->update();
    };
    follow();
    QObject::connect(misc, &QBZTSBPane::controlsChanged, tree, follow);
    // The signal is shared by the libraries, so each spinner answers to its own tag alone.
    QObject::connect(lists, &QBZTSBLibraryLists::loadingChanged, spinner, [spinner, tag](int t, bool on) {
        if (t == tag)
            spinner->setVisible(on);
    });
    // The tree is entered under the list's name, but the caller receives the box around it, so
    // hiding a row's list hides the spinner with it.
    view->widgets.insert(prefix + S("List"), tree);
    return box;
}

// ---- Choosers of the Attributes pane ----------------------------------------------------------------------

SBSavedSetSheets& savedSetSheets()
{
    // One handler serves the choosers of every pane. It is empty until SetSBSavedSetSheets is
    // called, and askSavedSetSheet then opens nothing.
    static SBSavedSetSheets sheets;
    return sheets;
}

// The save and remove items of a chooser menu: the shared sheets over the
// panel's window.
void askSavedSetSheet(QBZTKindChooser* chooser, QPushButton* button, bool remove)
{
    QVariantMap request = remove ? chooser->removeRequest(button->window()) : chooser->saveRequest(button->window());
    // The chooser's request gets the window added, stored as a QObject pointer, so whoever opens
    // the sheet must read it back as that type.
    request.insert(S("window"), QVariant::fromValue<QObject*>(button->window()));
    if (savedSetSheets())
        savedSetSheets()(request, remove);
}

// The menu of the type (3) or extension (4) row: the saved sets, the save
// and remove items, then the type or extension of one file or of an
// application. The creator row (5) asks for a file at once.
void openChooserMenu(QBZTSBAttributesView* pane, int tag, QPushButton* button)
{
    // This row has no menu and needs no chooser, so it is handled before the chooser is looked up.
    // A cancelled dialog gives an empty path and changes nothing.
    if (tag == 5) {
        const QString path = QFileDialog::getOpenFileName(button->window(), StringTable::localized(S("ask_single_type")));
        if (!path.isEmpty())
            pane->creatorFileChosen(path);
        return;
    }
    QBZTKindChooser* chooser = pane->chooser(tag);
    if (!chooser)
        return;
    QMenu menu(button);
    menu.setObjectName(tag == 3 ? S("typeChooserMenu") : S("extChooserMenu"));
    for (const QString& name : chooser->savedSetNames())
        QObject::connect(menu.addAction(name), &QAction::triggered, pane, [pane, tag, name] { pane->chooseSavedSet(tag, name); });
    // At this point the menu holds just the saved sets, so the separator is left out when there
    // are none.
    if (!menu.isEmpty())
        menu.addSeparator();
    // The menu runs its own event loop, during which the button may be deleted. The guard then
    // turns null and the sheet is not opened.
    QPointer<QPushButton> guard(button);
    for (const auto& [item, key] : {std::pair{int(QBZTKindChooser::SaveItem), "Chooser.save"},
                                    std::pair{int(QBZTKindChooser::RemoveItem), "Chooser.remove"}}) {
        QAction* a = menu.addAction(sbText(S(key)));
        a->setData(item);
        a->setEnabled(chooser->validateMenuItem(item));
        const bool remove = item == QBZTKindChooser::RemoveItem;
        QObject::connect(a, &QAction::triggered, pane, [pane, tag, guard, remove] {
            if (guard && pane->chooser(tag))
                askSavedSetSheet(pane->chooser(tag), guard, remove);
        });
    }
    menu.addSeparator();
    QAction* file = menu.addAction(sbText(tag == 3 ? S("Chooser.fileType") : S("Chooser.fileExtension")));
    file->setData(int(QBZTKindChooser::FileItem));
    QAction* app = menu.addAction(sbText(tag == 3 ? S("Chooser.appTypes") : S("Chooser.appExtensions")));
    app->setData(int(QBZTKindChooser::ApplicationItem));
    QObject::connect(file, &QAction::triggered, pane, [pane, tag, button] {
        const QString path = QFileDialog::getOpenFileName(button->window(), StringTable::localized(S("ask_single_type")));
        // The chooser is looked up again because the dialog's event loop has run since the menu
        // was built. A cancelled dialog leaves the path empty.
        if (!path.isEmpty() && pane->chooser(tag))
            pane->chooser(tag)->singleTypeChosen(path);
    });
    QObject::connect(app, &QAction::triggered, pane, [pane, tag, button] {
        const QString path = QFileDialog::getOpenFileName(button->window(), StringTable::localized(S("ask_multiple_types")),
                                                          S("/usr/share/applications"), S("*.desktop"));
        if (!path.isEmpty() && pane->chooser(tag))
            pane->chooser(tag)->applicationChosen(path);
    });
    // Opens at the button's lower left corner and blocks until the menu closes, which is why the
    // menu can live on the stack.
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

// ---- Actions -----------------------------------------------------------------------------------------------

// A row's check box goes to the pane's check action, any other to its basic
// action.
void connectCheckBox(QBZTSBPane* pane, const QString& name, QCheckBox* b)
{
    // Collected once, when connecting, and copied into the handler; later changes to the row
    // definitions would not be seen.
    QSet<QString> rowChecks;
    for (const QBZTSBPane::RowDef& r : pane->rowDefs())
        rowChecks.insert(r.check);
    // clicked comes from the user, not from setChecked(), so restoring a basket does not run the
    // action for each box.
    QObject::connect(b, &QCheckBox::clicked, pane, [pane, name, rowChecks] {
        if (rowChecks.contains(name))
            pane->checksAction(pane->ctl(name));
        else
            pane->basicsAction();
    });
}

// The popup number each pane's pop-up action takes.
void popUpActivated(QBZTSBPane* pane, const QString& name, int tag)
{
    // Photo and attributes pop-ups are numbered by name, Misc ones by the tag of their plain
    // control, and other panes get no number. A photo pop-up missing from the table is reported as
    // -1.
    if (auto* photo = qobject_cast<QBZTSBPhotoView*>(pane)) {
        static const QHash<QString, int> tags{{S("dateTakenPopup"), 0}, {S("locationLatPopup1"), 1},
                                              {S("locationLonPopup1"), 2}, {S("pixelSizePopup"), 3}};
        photo->popupsAction(tags.value(name, -1));
    } else if (auto* attributes = qobject_cast<QBZTSBAttributesView*>(pane)) {
        static const QHash<QString, int> tags{{S("namePopup"), 0}, {S("namePopup2"), 0},
                                              {S("dateModPopup"), 1}, {S("dateCreatPopup"), 2},
                                              {S("sizePopup"), 6}, {S("permissionsPopup"), 9}};
        // contains() is asked first because value() would return 0 for an unknown name, which is
        // the number of the name pop-ups. Names beginning with kindPopup are sent as 7 and the
        // remaining ones as -1, both to the basic action.
        if (tags.contains(name))
            attributes->popupsAction(tags.value(name));
        else
            attributes->basicsAction(name.startsWith(S("kindPopup")) ? 7 : -1);
    } else if (auto* misc = qobject_cast<QBZTSBMiscView*>(pane)) {
        misc->basicsAction(tag);
    } else {
        pane->basicsAction();
    }
}

// An editable combo is a text field, so typing and picking a value both arrive through
// editTextChanged. A plain pop-up uses activated, which comes from a user's choice and not from
// setCurrentIndex().
void connectComboBox(QBZTSBPane* pane, const QString& name, QComboBox* c)
{
    if (c->isEditable()) {
        auto* attributes = qobject_cast<QBZTSBAttributesView*>(pane);
        QObject::connect(c, &QComboBox::editTextChanged, pane, [attributes, pane] {
            if (attributes)
                attributes->comboTextDidChange();
            else
                pane->basicsAction();
        });
        return;
    }
    const int tag = pane->outlets().plain(name) ? pane->outlets().plain(name)->tag() : 0;
    QObject::connect(c, &QComboBox::activated, pane, [pane, name, tag] { popUpActivated(pane, name, tag); });
}

void connectField(QBZTSBPane* pane, const QString& name, QLineEdit* e)
{
    auto* photo = qobject_cast<QBZTSBPhotoView*>(pane);
    auto* misc = qobject_cast<QBZTSBMiscView*>(pane);
    // textEdited is sent for typing and not for setText(), so fields filled by the logic do not
    // report back. The photo pane tells its fields apart by tag, the Misc pane by name, and the
    // other panes are told just that some text changed.
    QObject::connect(e, &QLineEdit::textEdited, pane, [=] {
        if (photo)
            photo->controlTextDidChange(photo->outlets().plain(name) ? photo->outlets().plain(name)->tag() : 0);
        else if (misc)
            misc->controlTextDidChange(name);
        else
            pane->controlTextDidChange();
    });
}

void connectPushButton(QBZTSBPane* pane, const QString& name, QPushButton* b)
{
    auto* attributes = qobject_cast<QBZTSBAttributesView*>(pane);
    auto* misc = qobject_cast<QBZTSBMiscView*>(pane);
    // Misc buttons are told apart by name. In the attributes pane a push button opens the chooser
    // of the row given by its tag, so its plain control must be in the outlets. In other panes a
    // click does nothing.
    QObject::connect(b, &QPushButton::clicked, pane, [=] {
        if (misc && name == S("itemLocPlusBtn"))
            misc->addPathAction();
        else if (misc && name == S("itemLocMinusBtn"))
            misc->removePathAction();
        else if (misc && name == S("itemLocBtn"))
            misc->directoryChosen(QFileDialog::getExistingDirectory(b->window(), StringTable::localized(S("ask_add_Location"))));
        else if (attributes)
            openChooserMenu(attributes, pane->outlets().plain(name)->tag(), b);
    });
}

// The music pane's duration slider and the photo pane's steppers.
void connectValue(QBZTSBPane* pane, const QString& name, QWidget* w)
{
    // connectActions sends whatever it did not recognise here. Tick menu buttons, lists and labels
    // match neither branch and stay unconnected; they have their own connections or need none.
    if (auto* s = qobject_cast<QSlider*>(w)) {
        auto* music = qobject_cast<QBZTSBMusicView*>(pane);
        QObject::connect(s, &QSlider::valueChanged, pane, [music](int v) {
            if (music)
                music->sliderAction(v);
        });
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        auto* photo = qobject_cast<QBZTSBPhotoView*>(pane);
        const int tag = pane->outlets().plain(name)->tag();
        QObject::connect(s, &QSpinBox::valueChanged, pane, [photo, tag] {
            if (photo)
                photo->stepperAction(tag);
        });
    }
}

// The Misc pane's tick menu buttons list their ticked items.
void followTickMenuTitles(PaneWidget* view, QBZTSBMiscView* misc)
{
    // Numbers 0 and 1 are the popup tags that makeTickMenu was given. With items A and C ticked
    // the button reads "A, C". A pane without one of the buttons skips it.
    auto titles = [view, misc] {
        for (int p = 0; p < 2; ++p) {
            auto* b = qobject_cast<QToolButton*>(view->widgets.value(p == 0 ? S("ferrowLabelPopup2") : S("dupeLocPopup2")));
            if (!b)
                continue;
            QStringList ticked;
            for (const CriteriaControl::Item& item : misc->labelPopup(p)->items())
                if (item.state == 1)
                    ticked.append(item.title);
            b->setText(ticked.isEmpty() ? sbText(S("Misc.noneChosen")) : ticked.join(S(", ")));
            b->setEnabled(misc->labelPopup(p)->isEnabled());
        }
    };
    // Run once for the first display, then after each change the pane announces.
    titles();
    QObject::connect(misc, &QBZTSBPane::controlsChanged, view, titles);
}

// The Misc pane's location field shows a path that names nothing in red.
void followPathField(PaneWidget* view, QBZTSBMiscView* misc)
{
    auto* field = qobject_cast<QLineEdit*>(view->widgets.value(S("itemLocFld")));
    if (!field)
        return;
    // Kept from before the first colouring, so the field can go back to its usual colour once the
    // path is valid again.
    const QPalette normal = field->palette();
    auto colour = [field, misc, normal] {
        QPalette p = normal;
        if (misc->pathFieldNamesNothing())
            p.setColor(QPalette::Text, Qt::red);
        field->setPalette(p);
    };
    colour();
    QObject::connect(misc, &QBZTSBPane::controlsChanged, field, colour);
}

// Every control of the pane sends its changes to the pane's action for it.
void connectActions(PaneWidget* view)
{
    QBZTSBPane* pane = view->pane_;
    // Needs the complete widget map, so it runs after the last section is built. The names are
    // copied into the handlers, which outlive this loop.
    for (auto it = view->widgets.begin(); it != view->widgets.end(); ++it) {
        const QString name = it.key();
        QWidget* w = it.value();
        if (auto* b = qobject_cast<QCheckBox*>(w))
            connectCheckBox(pane, name, b);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            connectComboBox(pane, name, c);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            connectField(pane, name, e);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            connectPushButton(pane, name, b);
        else
            connectValue(pane, name, w);
    }
    // These two look up their widgets by name as well and set their first state at once.
    if (auto* misc = qobject_cast<QBZTSBMiscView*>(pane)) {
        followTickMenuTitles(view, misc);
        followPathField(view, misc);
    }
}

// ---- The pane ------------------------------------------------------------------------------------------------

// The lines of one criterion row: the check box and its controls, the
// second bound of a coordinate range, the lists and example under the row,
// and the controls every criterion of the row shares.
class RowLines {
public:
    // The layouts made here have no owner until addTo() puts them into the section's box, so a
    // RowLines must end with addTo().
    explicit RowLines(QWidget* check) : line_(new QHBoxLayout)
    {
        line_->setSpacing(4);
        check->setMinimumWidth(120);
        line_->addWidget(check);
    }

    // Puts the control of one role on its line.
    void place(const QString& role, QWidget* w)
    {
        static const QSet<QString> secondBound{S("stringField4"), S("field4"), S("label4"), S("field5"),
                                               S("label5"), S("field6"), S("label6")};
        // commonKey of an empty string gives the prefix that the shared roles begin with. The
        // shared popup1 is the exception and stays on the row's first line, beside the check box.
        const bool shared = role.startsWith(QBZTSBCriteriaSuperview::commonKey(QString())) &&
                            role != QBZTSBCriteriaSuperview::commonKey(S("popup1"));
        if (secondBound.contains(role))
            indented(second_)->addWidget(w);
        else if (shared)
            indented(common_)->addWidget(w);
        else
            line_->addWidget(w);
    }
    void placeBelow(QWidget* w) { below_.append(w); }

    // Hides every control of the row (a row that is not shown, the iPod's
    // lists).
    void hide()
    {
        for (int i = 0; i < line_->count(); ++i)
            if (QWidget* w = line_->itemAt(i)->widget())
                w->hide();
        for (QWidget* w : std::as_const(below_))
            w->hide();
    }

    // The lines in their order into the section's box.
    void addTo(QVBoxLayout* rows)
    {
        // The stretch at the end keeps the controls together on the left; otherwise they would
        // spread over the width of the pane.
        line_->addStretch(1);
        rows->addLayout(line_);
        if (second_) {
            second_->addStretch(1);
            rows->addLayout(second_);
        }
        for (QWidget* w : std::as_const(below_))
            rows->addWidget(w);
        if (common_) {
            common_->addStretch(1);
            rows->addLayout(common_);
        }
    }

private:
    // A line under the check box's column, made when first used.
    static QHBoxLayout* indented(QHBoxLayout*& l)
    {
        // The pointer is passed by reference so that the new layout lands in second_ or common_. A
        // line that no role uses stays null, and addTo() leaves it out.
        if (!l) {
            l = new QHBoxLayout;
            l->setSpacing(4);
            // The check box's minimum width of 120 plus the spacing of 4 puts this line's first
            // control under the one beside the check box. The example line in addRow uses the same
            // 124.
            l->addSpacing(124);
        }
        return l;
    }
    QHBoxLayout* line_;
    QHBoxLayout* second_ = nullptr;
    QHBoxLayout* common_ = nullptr;
    QList<QWidget*> below_;
};

// A list of the Misc pane: the locations, or a library's lists.
QWidget* makeMiscList(PaneWidget* view, QBZTSBMiscView* misc, const QString& name, QWidget* box)
{
    return name == S("itemLocList") ? makeLocationList(view, misc, box)
                                    : makeLibraryOutline(view, misc, misc->outlets().plain(name)->tag(), box);
}

// One criterion row into its section's box; `placed` holds the controls
// an earlier row already shows.
void addRow(PaneWidget* view, const QBZTSBPane::RowDef& row, QWidget* box, QVBoxLayout* rows, QSet<QString>& placed)
{
    auto* misc = qobject_cast<QBZTSBMiscView*>(view->pane_);
    // Without a check box there is no row: its other controls are neither built nor marked as
    // placed, so a later row may still show them.
    QWidget* check = makeControl(view, row.check, box);
    if (!check)
        return;
    placed.insert(row.check);
    RowLines lines(check);
    for (const auto& [role, name] : row.roles) {
        // A control named by several rows is shown in the first of them. The set is shared by the
        // sections of the pane, so this holds across sections too.
        if (role == S("extraCheck") || placed.contains(name))
            continue;
        // Marked before it is built, so a control that yields no widget is not tried again by a
        // later row.
        placed.insert(name);
        if (misc && role == S("tableView1")) {
            lines.placeBelow(makeMiscList(view, misc, name, box));
            continue;
        }
        QWidget* w = makeControl(view, name, box);
        if (!w)
            continue;
        if (name == S("nameFileStr")) {
            // The example line stands under its row.
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setIndent(124);
            lines.placeBelow(w);
        } else {
            lines.place(role, w);
        }
    }
    // isHidden() asks whether the check box itself was hidden. isVisible() would be false for
    // every row at this time, because the view has not been shown yet.
    if (check->isHidden())
        lines.hide();
    // Hidden rows are laid out too: their layouts need an owner, and their widgets a place should
    // they be shown later.
    lines.addTo(rows);
}

QLabel* makePaneTitle(QBZTSBPane* pane, QWidget* view)
{
    auto* title = new QLabel(pane->name(), view);
    title->setObjectName(S("viewNameFld"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; padding: 3px; }")
                             .arg(QBZTSBPane::paneColor().name()));
    return title;
}

// The section's title, which opens and closes its box (the triangle). A
// section starts closed.
QToolButton* makeSectionHeader(const QString& text, int s, QWidget* view)
{
    auto* header = new QToolButton(view);
    header->setObjectName(QStringLiteral("triangle%1").arg(s));
    header->setText(text);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(Qt::RightArrow);
    header->setCheckable(true);
    header->setChecked(false);
    header->setAutoRaise(true);
    header->setStyleSheet(S("QToolButton { font-weight: bold; border: none; }"));
    return header;
}

QFrame* makeSectionBox(int s, QWidget* view)
{
    auto* box = new QFrame(view);
    box->setObjectName(QStringLiteral("section%1").arg(s));
    // The selector names this one frame, so the tint does not spread to the controls inside it.
    // Its alpha of 40 out of 255 is about 16 percent; tint() supplies just the red, green and
    // blue.
    box->setStyleSheet(QStringLiteral("QFrame#section%1 { background: rgba(%2,%3,%4,40); border-radius: 4px; }")
                           .arg(s)
                           .arg(tint(1).red())
                           .arg(tint(1).green())
                           .arg(tint(1).blue()));
    return box;
}

// One section: its header, then its box with the rows of the section.
void addSection(PaneWidget* view, QVBoxLayout* outer, int s, QSet<QString>& placed)
{
    QBZTSBPane* pane = view->pane_;
    QToolButton* header = makeSectionHeader(pane->sectionTitles()[s], s, view);
    outer->addWidget(header);
    QFrame* box = makeSectionBox(s, view);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(8, 6, 8, 6);
    rows->setSpacing(3);
    // Rows keep the order of the definitions within their section. A row whose section number has
    // no title is not built.
    for (const QBZTSBPane::RowDef& row : pane->rowDefs())
        if (row.section == s)
            addRow(view, row, box, rows, placed);
    outer->addWidget(box);
    // Closing hides the box and leaves the hidden state of the controls inside untouched, so rows
    // the logic has hidden stay hidden when the section opens.
    box->setVisible(false);
    QObject::connect(header, &QToolButton::toggled, box, [header, box](bool open) {
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        box->setVisible(open);
    });
    // Sections are added from 0 upwards, so a header's place in the list equals its section
    // number; openSectionsInUse depends on that.
    view->headers.append(header);
}

// Rows set from a saved basket stay in sight: each section that holds a
// ticked row opens (none is closed).
void openSectionsInUse(PaneWidget* view)
{
    QBZTSBPane* pane = view->pane_;
    for (const QBZTSBPane::RowDef& row : pane->rowDefs()) {
        CriteriaControl* check = pane->ctl(row.check);
        // Checking the header emits toggled, which shows the box and turns the arrow. A header
        // that is already checked emits nothing, and a section number outside the headers is
        // passed over.
        if (check->state() == 1 && !check->isHidden() && row.section >= 0 && row.section < view->headers.size())
            view->headers[row.section]->setChecked(true);
    }
}

// The order matters: widgets first, then their connections, then the pane is told that its
// controls were replaced, and last the sections are opened from the state that results.
QWidget* buildPane(QBZTSBPane* pane, QWidget* parent)
{
    auto* view = new PaneWidget(pane, parent);
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(4);
    outer->addWidget(makePaneTitle(pane, view));
    QSet<QString> placed;
    for (int s = 0; s < pane->sectionTitles().size(); ++s)
        addSection(view, outer, s, placed);
    outer->addStretch(1);
    connectActions(view);
    pane->controlsReplaced();
    openSectionsInUse(view);
    // A basket restored into an existing view opens its sections again; those the user has opened
    // stay open.
    QObject::connect(pane, &QBZTSBPane::restored, view, [view] { openSectionsInUse(view); });
    // The view's handlers use the pane, so the view goes when the pane does. Deletion is deferred
    // to the event loop, not done while the pane is being destroyed.
    QObject::connect(pane, &QObject::destroyed, view, &QObject::deleteLater);
    // At least 560 pixels wide, or the width of the pane's frame if that is larger: a frame of 700
    // gives 700, one of 400 gives 560.
    view->setMinimumWidth(qMax(560, pane->frame().width()));
    return view;
}

} // namespace

// Returns null when the given pane is null or is not a QBZTSBPane, so callers must check the
// result.
QWidget* BuildSBPaneView(QBZTSBCriteriaSuperview* pane, QWidget* parent)
{
    auto* p = qobject_cast<QBZTSBPane*>(pane);
    return p ? buildPane(p, parent) : nullptr;
}

// Replaces the handler for panes already built as well, since it is looked up at each use. An
// empty handler turns the sheets off.
void SetSBSavedSetSheets(SBSavedSetSheets sheets)
{
    savedSetSheets() = std::move(sheets);
}

void InstallSmartBasketPaneViews()
{
    RegisterSmartBasketPanes();
    // The same factory serves the pane tags from 0 up to kSBPaneCount - 1; the pane it is handed
    // decides what is built.
    for (int tag = 0; tag < kSBPaneCount; ++tag)
        RegisterSBPaneViewFactory(tag, [](QBZTSBCriteriaSuperview* pane, QWidget* parent) { return BuildSBPaneView(pane, parent); });
}

} // namespace ferrow
