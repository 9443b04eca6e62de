/*
 * Builds the widgets of four built-in criteria panes and wires them to the pane logic in both
 * directions. For a pane, a build function creates a pane view, makes the Qt widgets, wraps them
 * in adapters that the view keeps, and stores the adapter pointers in the pane's outlets. User
 * signals then call the pane's action methods with those adapters, and the pane changes the
 * widgets through the same outlets. Rows come first, then their check box connections, and bind
 * comes last, tying the view's height, clicks and lifetime to the pane.
 */
#include "QBZTBuiltInPaneViews.h"

#include "CriteriaWidgetControls.h"
#include "QBZTCriteriaPaneView.h"
#include "QBZTKindChooserSheet.h"
#include "criteria/QBZTCommonView.h"
#include "criteria/QBZTFileView.h"
#include "criteria/QBZTOtherCommonView.h"
#include "criteria/QBZTSpecialCriteriaView.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/QBInterfaceUtilitiesUI.h"
#include "foundation/ui/QBOpenPanel.h"
#include "foundation/ui/ViewStateBinding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ferrow {

namespace {

using Items = QList<CriteriaControl::Item>;

// Makes controls in one pane view and keeps their adapters there.
struct Maker {
    // Borrowed: a Maker is a short-lived helper on the build function's stack, and the connections
    // capture adapters or outlets, not the Maker.
    QBZTCriteriaPaneView* view;

    // Hands ownership of the new adapter to the pane view and returns a plain pointer for the
    // outlets. Outlet pointers are therefore good for as long as the view keeps its adapters.
    CriteriaControl* keep(CriteriaControl* c) { return view->keep(std::unique_ptr<CriteriaControl>(c)); }

    // The item data carries the item's tag, which PopUpControl reads as the selection, while the
    // widget's own tag is the criterion index. Nothing is selected explicitly, so Qt makes the
    // first added item current.
    QComboBox* combo(QWidget* parent, const Items& items, int tag)
    {
        auto* c = new QComboBox(parent);
        for (const auto& item : items)
            c->addItem(item.title, item.tag);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        setCriterionTag(c, tag);
        return c;
    }
    CriteriaControl* popup(QComboBox* c) { return keep(new PopUpControl(c)); }
    QCheckBox* checkBox(QWidget* parent, const QString& title, int tag)
    {
        auto* b = new QCheckBox(title, parent);
        setCriterionTag(b, tag);
        return b;
    }
    CriteriaControl* check(QCheckBox* b) { return keep(new ButtonControl(b)); }
    // The default minimum suits fields in a layout; callers with tight space pass a smaller one.
    QLineEdit* lineEdit(QWidget* parent, int minWidth = 120)
    {
        auto* e = new QLineEdit(parent);
        e->setMinimumWidth(minWidth);
        return e;
    }
    CriteriaControl* field(QLineEdit* e) { return keep(new FieldControl(e)); }
    CriteriaControl* label(QLabel* l) { return keep(new LabelControl(l)); }
    // Radio cells stacked in a column; the group's ids are the cell tags.
    QButtonGroup* cells(QWidget* parent, QBoxLayout* into, const Items& items, int selected)
    {
        // A group of its own makes the cells exclusive among themselves, whatever other buttons
        // share the parent.
        auto* group = new QButtonGroup(parent);
        for (const auto& item : items) {
            auto* b = new QRadioButton(item.title, parent);
            group->addButton(b, item.tag);
            into->addWidget(b);
        }
        // button() returns null when no cell has the wanted tag; the column then starts with no
        // cell checked.
        if (QAbstractButton* b = group->button(selected))
            b->setChecked(true);
        return group;
    }
    // Adds a criterion's row around `box`; the row's triangle, check box and
    // box go into the pane's outlets.
    void addRow(const QString& title, QWidget* box, CriteriaControl*& triangle, CriteriaControl*& check,
                CriteriaControl*& boxControl)
    {
        // The reference is used just long enough to copy the three adapters out, so nothing here
        // depends on it after more rows are added.
        const QBZTCriteriaPaneView::Row& r = view->addCriterion(title, box);
        triangle = r.triangleControl;
        check = r.checkControl;
        boxControl = r.boxControl;
    }
    // A criterion's box laid out on a grid, its cells in a column on the
    // left `rows` grid rows high.
    struct CellsBox {
        QWidget* box;
        QGridLayout* grid;
        QButtonGroup* cells;
    };
    // Returns the grid with column 0 taken by the cells; callers fill the columns from 1 on. The
    // cell with tag 0 starts checked if there is one. `rows` must match the number of lines the
    // caller puts beside the cells: 4 for the name box, 2 for a date box.
    CellsBox cellsBox(const Items& items, int rows)
    {
        // Has no parent yet; the caller passes it on to the pane view with addRow.
        auto* box = new QWidget;
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(8, 4, 8, 6);
        auto* column = new QVBoxLayout;
        QButtonGroup* group = cells(box, column, items, 0);
        grid->addLayout(column, 0, 0, rows, 1, Qt::AlignTop);
        return {box, grid, group};
    }
};

// Asks the pane for a new height whenever the widget's layout changes (a
// box opened or closed, the style polished the controls).
class LayoutWatcher : public QObject {
public:
    // Parented to the view, so the watcher goes away with it and needs no owner. The pane is held
    // by QPointer because it can be destroyed before the view.
    LayoutWatcher(QBZTBuiltInPane* pane, QWidget* view) : QObject(view), pane_(pane) { view->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Show counts too, since the first real sizes may be known only when the view appears.
        if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) && pane_)
            QMetaObject::invokeMethod(pane_, [p = pane_] { if (p) p->relayout(); }, Qt::QueuedConnection);
        // The event is only watched; false lets the view handle it as usual.
        return false;
    }

private:
    QPointer<QBZTBuiltInPane> pane_;
};

// The widget follows the pane: frame, visibility, life; its height is
// measured from its layout.
template <class Pane>
void bind(Pane* pane, QBZTCriteriaPaneView* view)
{
    // Named like every pane widget of the search window.
    view->setObjectName(QStringLiteral("pane%1").arg(pane->paneTag()));
    // The view has no parent given here, so the pane's end is what removes it. deleteLater waits
    // for the event loop, which keeps the view valid for handlers still running.
    QObject::connect(pane, &QObject::destroyed, view, &QObject::deleteLater);
    // The pane calls this whenever it needs its height, so the value is computed from the present
    // layout and not stored.
    pane->setHeightMeasure([view] {
        // Polishing applies the style's fonts and metrics, which change the size hints. Without
        // it, a view that has not been shown yet could be measured with the wrong sizes.
        view->ensurePolished();
        for (QWidget* child : view->findChildren<QWidget*>())
            child->ensurePolished();
        // Brings pending layout changes up to date before the hint is read, for example after a
        // box was closed.
        view->layout()->activate();
        // The larger value wins so that contents are not squeezed: a hint of 180 with a minimum of
        // 200 gives 200.
        return qMax(view->layout()->sizeHint().height(), view->layout()->minimumSize().height());
    });
    new LayoutWatcher(pane, view);
    // The view reports a row index; it is turned into the triangle's adapter at the time of the
    // click, because the pane's action expects a control.
    QObject::connect(view, &QBZTCriteriaPaneView::triangleClicked, pane, [pane, view](int index) {
        pane->trianglesActionFromView(view->rows()[index].triangleControl);
    });
    bindViewState(pane, view);
}

// Every row's check box sends its adapter to the pane's check action.
template <class Pane>
void connectRowChecks(Pane* pane, QBZTCriteriaPaneView* view)
{
    // Covers the rows that exist at this moment, so it must run after the last addRow. Check boxes
    // placed in plain widget rows are not among them and are connected by their build functions.
    for (const auto& r : view->rows()) {
        // Copied out of the row so that the lambda holds the adapter itself and no reference to
        // the loop's row.
        CriteriaControl* check = r.checkControl;
        QObject::connect(r.check, &QCheckBox::clicked, pane, [pane, check] { pane->checksAction(check); });
    }
}

// Makes a container with a horizontal line and no margins. The layout comes back through `line`,
// which must not be null; the returned widget still has to be placed by the caller.
QWidget* row(QWidget* parent, QBoxLayout** line)
{
    auto* w = new QWidget(parent);
    *line = new QHBoxLayout(w);
    (*line)->setContentsMargins(0, 0, 0, 0);
    (*line)->setSpacing(6);
    return w;
}

// ---- Common attributes -------------------------------------------------------------------

void buildCommon(QBZTCommonView* pane)
{
    auto* view = new QBZTCriteriaPaneView(0, pane->name());
    Maker m{view};
    // A reference to the pane's own outlets. The lambdas below capture it by reference and so
    // reach the pane's object, not a local that ends with this function. They read an outlet at
    // the time of the signal, and having the pane as context ends the connections with it.
    QBZTCommonView::Outlets& o = pane->outlets();

    // Name.
    const auto [nameBox, grid, nameCells] = m.cellsBox(QBZTCommonView::matrixCells(0), 4);
    QComboBox* namePopup = m.combo(nameBox, paneitems::textOperators(), 0);
    QLineEdit* nameField = m.lineEdit(nameBox, 140);
    auto* opLine = new QHBoxLayout;
    opLine->addWidget(namePopup);
    opLine->addWidget(nameField, 1);
    grid->addLayout(opLine, 0, 1, 1, 2);
    QCheckBox* noExt = m.checkBox(nameBox, paneText("Common.excludeExtension"), 0);
    QCheckBox* expr = m.checkBox(nameBox, paneText("Common.excludeExpression"), 0);
    grid->addWidget(noExt, 1, 1, 1, 2);
    grid->addWidget(expr, 2, 1, 1, 2);
    auto* sepLine = new QHBoxLayout;
    QLineEdit* separators = m.lineEdit(nameBox, 50);
    QLineEdit* differences = m.lineEdit(nameBox, 80);
    sepLine->addWidget(new QLabel(paneText("Common.separators"), nameBox));
    sepLine->addWidget(separators);
    sepLine->addWidget(new QLabel(paneText("Common.differences"), nameBox));
    sepLine->addWidget(differences, 1);
    grid->addLayout(sepLine, 3, 1, 1, 2);
    // The contents span columns 1 and 2; the stretch on 2 sends spare width there and keeps the
    // cells' column narrow.
    grid->setColumnStretch(2, 1);
    m.addRow(QBZTCommonView::criterionTitle(0), nameBox, o.nameTriangle, o.nameCheck, o.nameBox);
    o.nameRadioMtx = m.keep(new MatrixControl(nameCells, 0));
    o.namePopup = m.popup(namePopup);
    o.nameField = m.field(nameField);
    o.excludeExtensionCheck = m.check(noExt);
    o.excludeExpressionCheck = m.check(expr);
    o.nameSeparatorFld = m.field(separators);
    o.nameDifferenceFld = m.field(differences);
    // idClicked and activated report user choices, not selections made in code. The pane can thus
    // set these controls from its actions without triggering the same action again.
    QObject::connect(nameCells, &QButtonGroup::idClicked, pane, [pane, &o](int) { pane->radiosAction(o.nameRadioMtx); });
    QObject::connect(namePopup, &QComboBox::activated, pane, [pane, &o](int) { pane->popupsAction(o.namePopup); });
    QObject::connect(noExt, &QCheckBox::clicked, pane, [pane, &o] { pane->basicAction(o.excludeExtensionCheck); });
    QObject::connect(expr, &QCheckBox::clicked, pane, [pane, &o] { pane->basicAction(o.excludeExpressionCheck); });
    // textEdited fires for typing but not for setText, so text the logic writes into a field does
    // not come back as a user change.
    for (QLineEdit* e : {nameField, separators, differences})
        QObject::connect(e, &QLineEdit::textEdited, pane, [pane] { pane->controlTextDidChange(); });

    // Dates.
    for (int index : {1, 2}) {
        // Index 1 fills dateMod and 2 fills dateCreat. The reference points into the pane's
        // outlets, so the lambdas that capture it stay valid after this pass of the loop.
        QBZTCommonView::Outlets::Date& d = index == 1 ? o.dateMod : o.dateCreat;
        const auto [box, g, cells] = m.cellsBox(QBZTCommonView::matrixCells(index), 2);
        QComboBox* popup = m.combo(box, paneitems::dateOperators(), index);
        g->addWidget(popup, 0, 1, Qt::AlignLeft);
        auto* dates = new QHBoxLayout;
        QLineEdit* f1 = m.lineEdit(box, 110);
        auto* andLabel = new QLabel(paneText("Common.and"), box);
        QLineEdit* f2 = m.lineEdit(box, 110);
        dates->addWidget(f1);
        dates->addWidget(andLabel);
        dates->addWidget(f2);
        // Takes the spare width, so the two fields stay together on the left when the pane is
        // wide.
        dates->addStretch(1);
        g->addLayout(dates, 1, 1);
        g->setColumnStretch(1, 1);
        m.addRow(QBZTCommonView::criterionTitle(index), box, d.triangle, d.check, d.box);
        d.mtx = m.keep(new MatrixControl(cells, index));
        d.popup = m.popup(popup);
        d.field1 = m.field(f1);
        d.field2 = m.field(f2);
        d.andLabel = m.label(andLabel);
        QObject::connect(cells, &QButtonGroup::idClicked, pane, [pane, &d](int) { pane->radiosAction(d.mtx); });
        QObject::connect(popup, &QComboBox::activated, pane, [pane, &d](int) { pane->popupsAction(d.popup); });
        for (QLineEdit* e : {f1, f2})
            QObject::connect(e, &QLineEdit::textEdited, pane, [pane] { pane->controlTextDidChange(); });
    }
    // All three rows, the name and both dates, exist by now and get their check actions here.
    connectRowChecks(pane, view);
    bind(pane, view);
}


// The button beside a type or extension field that opens the chooser of
// kinds as a sheet; the chosen list goes back into the field.
QToolButton* kindChooserButton(QWidget* box, QLineEdit* field, QBZTFileView* pane, int row,
                               const std::shared_ptr<QBZTKindCaches>& caches)
{
    auto* button = new QToolButton(box);
    button->setText(QStringLiteral("\u2026"));
    // The test knows two cases: the type row, and anything else as the extension row. The creator
    // row has its own button below and must not come here.
    button->setObjectName(row == QBZTFileView::TypeRow ? QStringLiteral("chooseTypes") : QStringLiteral("chooseExtensions"));
    button->setToolTip(paneText(row == QBZTFileView::TypeRow ? QStringLiteral("Files.chooseTypes")
                                                             : QStringLiteral("Files.chooseExtensions")));
    // The lambda's copy of the shared pointer keeps the caches alive for as long as the button is
    // connected, well after the build function has returned.
    QObject::connect(button, &QToolButton::clicked, pane, [box, field, pane, row, caches] {
        // The field's enabling decides, even if the button itself can be clicked: a disabled field
        // gives a beep and no sheet opens.
        if (!field->isEnabled()) {
            PaneBeep();
            return;
        }
        // The answer arrives later through a callback, when the field may already have been
        // deleted. The guarded pointer turns null in that case and the answer is dropped.
        const QPointer<QLineEdit> target(field);
        // The field's present text goes along, so the chooser can start from the current list.
        QBZTKindChooserSheet::open(box->window(),
                                   row == QBZTFileView::TypeRow ? QBZTKindChooser::TypeRow
                                                                : QBZTKindChooser::ExtensionRow,
                                   field->text(), caches, [target, pane](const QString& list) {
                                       if (!target)
                                           return;
                                       target->setText(list);
                                       // setText sends no textEdited, so the pane has to be told
                                       // of the new list by hand.
                                       pane->controlTextDidChange();
                                   });
    });
    return button;
}

// The button beside the creator field: the creator code of one chosen file
// goes into the field, in place of its text.
QToolButton* creatorChooserButton(QWidget* box, QLineEdit* field, QBZTFileView* pane)
{
    auto* button = new QToolButton(box);
    button->setText(QStringLiteral("\u2026"));
    button->setObjectName(QStringLiteral("chooseCreator"));
    button->setToolTip(paneText(QStringLiteral("Files.chooseCreator")));
    QObject::connect(button, &QToolButton::clicked, pane, [box, field, pane] {
        // The same rule as for the kind chooser: no panel opens for a disabled field.
        if (!field->isEnabled()) {
            PaneBeep();
            return;
        }
        // Guards the callback against a field that is gone by the time the panel closes.
        const QPointer<QLineEdit> target(field);
        QBInterfaceUtilitiesUI::askForTypes(
            [target, pane](QBOpenPanel* panel, int code, const QVariant&) {
                // Any code but 1, or an empty choice, leaves the field's text as it was.
                if (!target || code != 1 || panel->filenames().isEmpty())
                    return;
                // One creator code fits the field, so further names would be ignored. The path is
                // checked next, since the file can disappear between the choice and this call.
                const QString path = panel->filenames().first();
                if (!QFileInfo::exists(path))
                    return;
                // Replaces the whole text, unlike an addition to a list, and then reports the
                // change because setText does not.
                target->setText(QBZTKindChooser::codesOfFile(path).creator);
                pane->controlTextDidChange();
            },
            box->window(), {}, QStringLiteral("ask_single_type"));
    });
    return button;
}

// ---- Files and packages ------------------------------------------------------------------

// The type, extension or creator row: cells, operator, the list field with
// its chooser button, and a line of help.
void buildListRow(Maker& m, QBZTFileView* pane, int r, const std::shared_ptr<QBZTKindCaches>& kindCaches)
{
    QBZTFileView::Outlets& o = pane->outlets();
    // Row 0 is type, 1 is extension and the rest creator. `r` also indexes the three help keys
    // below, so it must stay within 0 to 2.
    QBZTFileView::ListRow& lr = r == 0 ? o.type : r == 1 ? o.ext : o.creator;
    static const char* const infoKeys[3] = {"Files.typeInfo", "Files.extInfo", "Files.creatorInfo"};
    const auto [box, g, cells] = m.cellsBox(QBZTFileView::matrixCells(r), 2);
    QComboBox* popup = m.combo(box, paneitems::isOperators(), r);
    QLineEdit* field = m.lineEdit(box, 140);
    auto* line = new QHBoxLayout;
    line->addWidget(popup);
    line->addWidget(field, 1);
    // The kind sets, their list and on/off buttons live in the chooser's
    // sheet: the row itself has none of them.
    lr.kindSetPopup = lr.list = lr.offBtn = lr.onBtn = CriteriaControl::none();
    // A placeholder until the chooser button below has its adapter; the other four outlets above
    // keep theirs.
    lr.btn = CriteriaControl::none();
    // The creator row reads its code from a chosen file; the other two rows pick from the list of
    // kinds and share the caches.
    QToolButton* chooser = r == QBZTFileView::CreatorRow ? creatorChooserButton(box, field, pane)
                                                         : kindChooserButton(box, field, pane, r, kindCaches);
    line->addWidget(chooser);
    // The kind is given because ButtonControl would otherwise report itself as a check box.
    lr.btn = m.keep(new ButtonControl(chooser, CriteriaControl::Kind::PushButton));
    g->addLayout(line, 0, 1);
    auto* info = new QLabel(paneText(QString::fromLatin1(infoKeys[r])), box);
    QFont small = info->font();
    // Scales the label's own font, so the help line follows the system size: 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    info->setFont(small);
    // Disabled just to draw the help text in the style's grey; a label takes no input here.
    info->setEnabled(false);
    g->addWidget(info, 1, 1);
    g->setColumnStretch(1, 1);
    m.addRow(QBZTFileView::rowTitle(r), box, lr.triangle, lr.check, lr.box);
    lr.mtx = m.keep(new MatrixControl(cells, r));
    lr.popup = m.popup(popup);
    lr.field = m.field(field);
    lr.infoFld = m.label(info);
    // `lr` refers to the row inside the pane's outlets, so capturing it by reference outlasts this
    // function.
    QObject::connect(cells, &QButtonGroup::idClicked, pane, [pane, &lr](int) { pane->radiosAction(lr.mtx); });
    // A new operator is treated like edited text in these rows and not sent to popupsAction, as no
    // field appears or disappears with it here.
    QObject::connect(popup, &QComboBox::activated, pane, [pane] { pane->controlTextDidChange(); });
    QObject::connect(field, &QLineEdit::textEdited, pane, [pane] { pane->controlTextDidChange(); });
}

// The same/unique/value cells of the size row with the data and resource
// fork boxes beside them.
QWidget* buildSizeCells(Maker& m, QBZTFileView* pane, QWidget* box)
{
    QBZTFileView::Outlets& o = pane->outlets();
    QBoxLayout* top = nullptr;
    // The cells get topRow as parent, not the outer box, and form one line with the fork boxes to
    // their right.
    QWidget* topRow = row(box, &top);
    auto* column = new QVBoxLayout;
    QButtonGroup* cells = m.cells(topRow, column, QBZTFileView::matrixCells(QBZTFileView::SizeRow), 0);
    top->addLayout(column);
    auto* forks = new QVBoxLayout;
    // Both fork boxes carry tag 3, so the tag cannot tell them apart; the action relies on which
    // adapter it receives.
    QCheckBox* dataSame = m.checkBox(topRow, paneText("Files.dataSize"), 3);
    QCheckBox* resSame = m.checkBox(topRow, paneText("Files.resSize"), 3);
    forks->addWidget(dataSame);
    forks->addWidget(resSame);
    forks->addStretch(1);
    top->addSpacing(16);
    top->addLayout(forks);
    top->addStretch(1);
    o.sizeMtx = m.keep(new MatrixControl(cells, QBZTFileView::SizeRow));
    o.sizeDataSameCheck = m.check(dataSame);
    o.sizeResSameCheck = m.check(resSame);
    // The starting choice is the data fork alone. setChecked emits no clicked signal, so the pane
    // gets no action from it.
    dataSame->setChecked(true);
    QObject::connect(cells, &QButtonGroup::idClicked, pane, [pane, &o](int) { pane->radiosAction(o.sizeMtx); });
    for (QCheckBox* b : {dataSame, resSame}) {
        // Picks the adapter that belongs to this box. It is captured by value, since both names
        // end with the loop.
        CriteriaControl* c = b == dataSame ? o.sizeDataSameCheck : o.sizeResSameCheck;
        QObject::connect(b, &QCheckBox::clicked, pane, [pane, c] { pane->basicAction(c); });
    }
    return topRow;
}

// One of the total, data and resource size rows: its fields stand where the
// pane's geometry says, the unit pop-up following the last shown field.
QWidget* buildSizeValueRow(Maker& m, QBZTFileView* pane, QWidget* box, int i)
{
    QBZTFileView::Outlets& o = pane->outlets();
    // Row 0 is the total, 1 the data fork and 2 the resource fork. The same index selects the
    // title key and the geometry, so the three must stay in step.
    QBZTFileView::SizeValueRow& sr = i == 0 ? o.sizeTot : i == 1 ? o.sizeData : o.sizeRes;
    static const char* const rowKeys[3] = {"Files.totalSize", "Files.dataSizeRow", "Files.resSizeRow"};
    const QBZTFileView::SizeRowGeometry geo = pane->sizeRowGeometry(i);
    // This line has no layout: its children are placed by coordinates from the pane. Its height
    // and minimum width must therefore be set by hand, or the outer layout would have no size to
    // go by.
    auto* line = new QWidget(box);
    line->setFixedHeight(28);
    // Leaves 80 after the second field for the 64 wide unit pop-up. With field2X 300 and
    // field2Width 60 the line is at least 440 wide.
    line->setMinimumWidth(geo.field2X + geo.field2Width + 80);
    QCheckBox* check = m.checkBox(line, paneText(QString::fromLatin1(rowKeys[i])), i);
    check->setGeometry(8, 3, 110, 22);
    QComboBox* op = m.combo(line, paneitems::sizeOperators(), i);
    // Starts at 120 and ends 6 before the first field: with field1X 230 the width is 104 and the
    // right edge lies at 224.
    op->setGeometry(120, 1, geo.field1X - 126, 26);
    // The small minimum matters because setGeometry cannot go below it; the default of 120 could
    // push a field over its neighbour.
    QLineEdit* f1 = m.lineEdit(line, 40);
    f1->setGeometry(geo.field1X, 2, geo.field1Width, 24);
    auto* andLabel = new QLabel(paneText("Files.and"), line);
    andLabel->setAlignment(Qt::AlignCenter);
    // Fills exactly the gap between the fields. With field1X 230, field1Width 60 and field2X 320
    // it starts at 290 and is 30 wide.
    andLabel->setGeometry(geo.field1X + geo.field1Width, 2, geo.field2X - geo.field1X - geo.field1Width, 24);
    QLineEdit* f2 = m.lineEdit(line, 40);
    f2->setGeometry(geo.field2X, 2, geo.field2Width, 24);
    QComboBox* unit = m.combo(line, paneitems::sizeUnits(), i);
    unit->setGeometry(geo.unitX, 1, 64, 26);
    // The total size is the one value row that starts checked.
    if (i == 0)
        check->setChecked(true);
    sr.check = m.check(check);
    sr.popup = m.popup(op);
    sr.field1 = m.field(f1);
    sr.andLabel = m.label(andLabel);
    sr.field2 = m.field(f2);
    sr.unitPopup = m.popup(unit);
    CriteriaControl* popupControl = sr.popup;
    QObject::connect(check, &QCheckBox::clicked, pane, [pane] { pane->sizeChecksAction(); });
    QObject::connect(op, &QComboBox::activated, pane, [pane, popupControl] { pane->popupsAction(popupControl); });
    QObject::connect(unit, &QComboBox::activated, pane, [pane] { pane->controlTextDidChange(); });
    for (QLineEdit* e : {f1, f2})
        QObject::connect(e, &QLineEdit::textEdited, pane, [pane] { pane->controlTextDidChange(); });
    // The signal goes to all three rows, so each compares the index and moves its own pop-up
    // alone. The position is asked for again because the last shown field may have changed; y
    // stays as it was. With the pop-up as context, the connection ends when it is deleted.
    QObject::connect(pane, &QBZTFileView::sizeRowLayoutChanged, unit, [pane, unit, i](int moved) {
        if (moved == i)
            unit->move(pane->sizeRowGeometry(i).unitX, unit->y());
    });
    return line;
}

// Size: the cells with the fork boxes, then the three value rows.
void buildSizeRow(Maker& m, QBZTFileView* pane)
{
    QBZTFileView::Outlets& o = pane->outlets();
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(8, 4, 8, 6);
    v->setSpacing(2);
    // The cells' line goes in first and the value rows below it in index order, 0 to 2, which is
    // also their order on screen.
    v->addWidget(buildSizeCells(m, pane, box));
    for (int i = 0; i < 3; ++i)
        v->addWidget(buildSizeValueRow(m, pane, box, i));
    m.addRow(QBZTFileView::rowTitle(QBZTFileView::SizeRow), box, o.sizeTriangle, o.sizeCheck, o.sizeBox);
}

// Content: which forks to compare and which to skip.
void buildContentRow(Maker& m, QBZTFileView* pane)
{
    QBZTFileView::Outlets& o = pane->outlets();
    auto* box = new QWidget;
    auto* g = new QGridLayout(box);
    g->setContentsMargins(8, 4, 8, 6);
    // The compare boxes carry tag 4 and the skip boxes tag 0. Within a pair the tags are equal, so
    // the adapters distinguish them.
    QCheckBox* compData = m.checkBox(box, paneText("Files.compareData"), 4);
    QCheckBox* compRes = m.checkBox(box, paneText("Files.compareRes"), 4);
    QCheckBox* skipData = m.checkBox(box, paneText("Files.skipData"), 0);
    QCheckBox* skipRes = m.checkBox(box, paneText("Files.skipRes"), 0);
    // Comparing data forks is on from the start, set before the connections are made.
    compData->setChecked(true);
    g->addWidget(compData, 0, 0);
    g->addWidget(compRes, 1, 0);
    g->addWidget(skipData, 0, 1);
    g->addWidget(skipRes, 1, 1);
    // Column 2 is empty and takes the spare width, which keeps the two pairs close together.
    g->setColumnStretch(2, 1);
    m.addRow(QBZTFileView::rowTitle(QBZTFileView::ContentRow), box, o.contTriangle, o.contCheck, o.contBox);
    o.contCompData = m.check(compData);
    o.contCompRes = m.check(compRes);
    o.contSkipData = m.check(skipData);
    o.contSkipRes = m.check(skipRes);
    // The compare boxes send their own adapter, so the pane can react to the one that was clicked.
    // The skip boxes below merely report that something changed.
    QObject::connect(compData, &QCheckBox::clicked, pane, [pane, &o] { pane->basicAction(o.contCompData); });
    QObject::connect(compRes, &QCheckBox::clicked, pane, [pane, &o] { pane->basicAction(o.contCompRes); });
    for (QCheckBox* b : {skipData, skipRes})
        QObject::connect(b, &QCheckBox::clicked, pane, [pane] { pane->controlTextDidChange(); });
}

// Empty files: a line without a box.
void buildEmptyFileRow(Maker& m, QBZTFileView* pane)
{
    QBZTFileView::Outlets& o = pane->outlets();
    QBoxLayout* line = nullptr;
    QWidget* w = row(m.view, &line);
    // Replaces the zero margins set by row(); the left inset of 26 is the same as in the
    // miscellaneous and special panes.
    line->setContentsMargins(26, 2, 4, 0);
    QCheckBox* empty = m.checkBox(w, QBZTFileView::rowTitle(QBZTFileView::EmptyFileRow), 5);
    empty->setFont(QBInterfaceUtilities::themeFont(QBInterfaceUtilities::kThemeSmallEmphasizedSystemFont));
    line->addWidget(empty);
    line->addStretch(1);
    m.view->addWidgetRow(w);
    o.emptyFileCheck = m.check(empty);
    // Connected here because this line does not come from addRow, so connectRowChecks does not
    // reach it.
    QObject::connect(empty, &QCheckBox::clicked, pane, [pane, &o] { pane->basicAction(o.emptyFileCheck); });
}

void buildFiles(QBZTFileView* pane)
{
    auto* view = new QBZTCriteriaPaneView(1, pane->name());
    Maker m{view};
    // The type and extension rows share one set of kind caches for their
    // choosers.
    auto kindCaches = std::make_shared<QBZTKindCaches>();
    // Counts through the row constants, so they must be consecutive, with the creator row last.
    // The calls after this loop add the remaining rows in their order from top to bottom.
    for (int r = QBZTFileView::TypeRow; r <= QBZTFileView::CreatorRow; ++r)
        buildListRow(m, pane, r, kindCaches);
    buildSizeRow(m, pane);
    buildContentRow(m, pane);
    buildEmptyFileRow(m, pane);
    connectRowChecks(pane, view);
    bind(pane, view);
}

// ---- Miscellaneous -----------------------------------------------------------------------

QIcon labelIcon(const QBInterfaceUtilities::LabelMenuEntry& e)
{
    // An entry's own image comes first; without one, a round swatch is drawn in its colour.
    if (!e.image.isNull())
        return QIcon(QPixmap::fromImage(e.image));
    QPixmap swatch(12, 12);
    // A new pixmap has undefined contents, so it is cleared first; the corners around the dot
    // would otherwise show garbage.
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.setRenderHint(QPainter::Antialiasing);
    // An entry without a valid colour gets a grey dot.
    p.setBrush(e.color.isValid() ? e.color : QColor(Qt::gray));
    p.setPen(Qt::NoPen);
    // Leaves a margin of 1 on each side: a circle of 10 in a pixmap of 12.
    p.drawEllipse(1, 1, 10, 10);
    return QIcon(swatch);
}

void buildMisc(QBZTOtherCommonView* pane)
{
    auto* view = new QBZTCriteriaPaneView(2, pane->name());
    Maker m{view};
    QBZTOtherCommonView::Outlets& o = pane->outlets();
    // The whole pane is one grid added as a single widget row, without triangles or boxes that
    // open.
    auto* rows = new QWidget;
    auto* g = new QGridLayout(rows);
    g->setContentsMargins(26, 4, 8, 4);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(3);
    using P = QBZTOtherCommonView;
    auto checkAt = [&](int r) {
        QCheckBox* b = m.checkBox(rows, P::rowTitle(r), r);
        // The folder options take grid row 4, so rows after the folder row move down by one. The
        // kind row, number 4, lands on grid row 5, next to its pop-ups.
        g->addWidget(b, r <= P::FolderRow ? r : r + 1, 0);
        return b;
    };
    // Takes the grid row, not the criterion row, so from the kind row on it is one more than the
    // tag. Left alignment keeps a pop-up at its natural width.
    auto comboAt = [&](int gridRow, int col, const Items& items, int tag) {
        QComboBox* c = m.combo(rows, items, tag);
        g->addWidget(c, gridRow, col, Qt::AlignLeft);
        return c;
    };
    QCheckBox* has = checkAt(P::CustomIconRow);
    QComboBox* hasPopup = comboAt(0, 1, P::hasItems(), 0);
    QCheckBox* locked = checkAt(P::LockedRow);
    QComboBox* lockedPopup = comboAt(1, 1, P::lockedItems(), 1);
    QCheckBox* visibility = checkAt(P::VisibilityRow);
    QComboBox* visibilityPopup = m.combo(rows, P::visibilityItems(), 2);
    // Spans two columns, which comboAt does not do, so that its width does not fall on column 1
    // alone.
    g->addWidget(visibilityPopup, 2, 1, 1, 2, Qt::AlignLeft);
    QCheckBox* folder = checkAt(P::FolderRow);
    QComboBox* folderPopup = comboAt(3, 1, P::folderItems(), 3);
    auto* options = new QHBoxLayout;
    QCheckBox* excludeIcons = m.checkBox(rows, P::folderOptionTitle(1), 0);
    QCheckBox* nested = m.checkBox(rows, P::folderOptionTitle(2), 0);
    options->addWidget(excludeIcons);
    options->addWidget(nested);
    options->addStretch(1);
    g->addLayout(options, 4, 1, 1, 3);
    QCheckBox* kind = checkAt(P::KindRow);
    // Both pop-ups of this row carry the row's tag, 4; the label row below does the same with 5.
    // The adapter passed to the action tells them apart.
    QComboBox* kind1 = comboAt(5, 1, paneitems::isOperators(), 4);
    QComboBox* kind2 = comboAt(5, 2, P::kindItems(), 4);
    QCheckBox* label = checkAt(P::LabelRow);
    QComboBox* label1 = comboAt(6, 1, paneitems::isOperators(), 5);
    // Starts empty because combo() adds titles without icons; the loop below adds icon, name and
    // key. An entry with no name shows its default name, and the key serves as the item's tag.
    QComboBox* label2 = m.combo(rows, {}, 5);
    for (const QBInterfaceUtilities::LabelMenuEntry& e : QBInterfaceUtilities::labelMenuEntries())
        label2->addItem(labelIcon(e), e.name.isEmpty() ? e.defaultName : e.name, e.labelKey);
    g->addWidget(label2, 6, 2, Qt::AlignLeft);
    QCheckBox* permissions = checkAt(P::PermissionsRow);
    QComboBox* permissionsPopup = m.combo(rows, P::permissionsItems(), 6);
    // Has no text yet; the pane writes it through permissionsInfoFld.
    auto* permissionsInfo = new QLabel(rows);
    auto* permLine = new QHBoxLayout;
    permLine->setSpacing(6);
    permLine->addWidget(permissionsInfo);
    permLine->addWidget(permissionsPopup);
    permLine->addStretch(1);
    g->addLayout(permLine, 7, 1, 1, 3);
    // Column 3 holds nothing but the ends of the spanning lines and takes the spare width, so the
    // pop-ups stay near their check boxes.
    g->setColumnStretch(3, 1);
    view->addWidgetRow(rows);

    o.hasCheck = m.check(has);
    o.hasPopup = m.popup(hasPopup);
    o.lockedCheck = m.check(locked);
    o.lockedPopup = m.popup(lockedPopup);
    o.visibilityCheck = m.check(visibility);
    o.visibilityPopup = m.popup(visibilityPopup);
    o.folderEmptyCheck = m.check(folder);
    o.folderEmptyPopup = m.popup(folderPopup);
    o.excludeFCIconCheck = m.check(excludeIcons);
    o.neastedEmptiedCheck = m.check(nested);
    o.kindCheck = m.check(kind);
    o.kindPopup1 = m.popup(kind1);
    o.kindPopup2 = m.popup(kind2);
    o.labelCheck = m.check(label);
    o.labelPopup1 = m.popup(label1);
    o.labelPopup2 = m.popup(label2);
    o.permissionsCheck = m.check(permissions);
    o.permissionsPopup = m.popup(permissionsPopup);
    o.permissionsInfoFld = m.label(permissionsInfo);

    // The pairs copy the adapter pointers, so this list must come after the outlets above have
    // been filled.
    const QList<QPair<QCheckBox*, CriteriaControl*>> checks{
        {has, o.hasCheck},     {locked, o.lockedCheck}, {visibility, o.visibilityCheck}, {folder, o.folderEmptyCheck},
        {kind, o.kindCheck},   {label, o.labelCheck},   {permissions, o.permissionsCheck}};
    // Does for this grid what connectRowChecks does for criterion rows.
    for (const auto& c : checks) {
        CriteriaControl* control = c.second;
        QObject::connect(c.first, &QCheckBox::clicked, pane, [pane, control] { pane->checksAction(control); });
    }
    const QList<QPair<QComboBox*, CriteriaControl*>> popups{
        {hasPopup, o.hasPopup},   {lockedPopup, o.lockedPopup}, {visibilityPopup, o.visibilityPopup},
        {folderPopup, o.folderEmptyPopup}, {kind1, o.kindPopup1}, {kind2, o.kindPopup2},
        {label1, o.labelPopup1},  {label2, o.labelPopup2},   {permissionsPopup, o.permissionsPopup}};
    // The nine pop-ups share one action and send their adapter along; the signal's item index is
    // not used, as the pane can ask the adapter for the selection.
    for (const auto& p : popups) {
        CriteriaControl* control = p.second;
        QObject::connect(p.first, &QComboBox::activated, pane, [pane, control] { pane->popupsActions(control); });
    }
    // These two options need no adapter: the pane is told that something changed and reads both
    // boxes through its outlets.
    for (QCheckBox* b : {excludeIcons, nested})
        QObject::connect(b, &QCheckBox::clicked, pane, [pane] { pane->basicAction(); });
    bind(pane, view);
}

// ---- Special -----------------------------------------------------------------------------

void buildSpecial(QBZTSpecialCriteriaView* pane)
{
    auto* view = new QBZTCriteriaPaneView(5, pane->name());
    Maker m{view};
    QBZTSpecialCriteriaView::Outlets& o = pane->outlets();
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(26, 4, 8, 6);
    QCheckBox* check = m.checkBox(w, QBZTSpecialCriteriaView::checkTitle(), 0);
    check->setFont(QBInterfaceUtilities::themeFont(QBInterfaceUtilities::kThemeSmallEmphasizedSystemFont));
    h->addWidget(check, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // The cell with tag 0 is preselected, so there is a choice as soon as the check box turns the
    // matrix on.
    QButtonGroup* cells = m.cells(w, column, QBZTSpecialCriteriaView::specialCells(), 0);
    h->addLayout(column);
    h->addStretch(1);
    view->addWidgetRow(w);
    o.searchForCheck = m.check(check);
    o.specialMtx = m.keep(new MatrixControl(cells, 0));
    // Matches the check box, which starts unchecked. It goes through the adapter because a
    // QButtonGroup has no enabled state of its own.
    o.specialMtx->setEnabled(false);
    // The pane has a single check box and a single matrix, so neither action needs to say which
    // control was used.
    QObject::connect(check, &QCheckBox::clicked, pane, [pane] { pane->checksAction(); });
    QObject::connect(cells, &QButtonGroup::idClicked, pane, [pane] { pane->basicAction(); });
    bind(pane, view);
}

} // namespace

// Picks the builder by the pane's real type. A null pane or one of another type gives false with
// nothing built. A successful call makes a new view and overwrites the pane's outlets, so it
// should run once for a pane, before its logic uses those outlets. The view is not returned; bind
// connects it to the pane.
bool BuildBuiltInPaneView(QBZTCriteriaSuperview* pane)
{
    if (auto* p = dynamic_cast<QBZTCommonView*>(pane))
        buildCommon(p);
    else if (auto* p = dynamic_cast<QBZTFileView*>(pane))
        buildFiles(p);
    else if (auto* p = dynamic_cast<QBZTOtherCommonView*>(pane))
        buildMisc(p);
    else if (auto* p = dynamic_cast<QBZTSpecialCriteriaView*>(pane))
        buildSpecial(p);
    else
        return false;
    return true;
}

} // namespace ferrow
