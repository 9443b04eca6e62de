/*
 * Builds the widgets of the song pane and the photo pane from the named controls that the pane's
 * logic already holds. A builder first makes the rows and the plain widgets through PaneWidgets,
 * then adds the sliders or steppers, lays the widgets out by name, and connects user input to the
 * pane's action methods. As each widget is made, its adapter replaces the plain control in the
 * pane's outlets, so the logic goes on under the same names but acts on real widgets. finish comes
 * after the widgets and connections, because it tells the pane that its controls were replaced and
 * then fits the pane's height. BuildMediaPaneView picks the builder by the pane's type.
 */
#include "QBZTMediaPaneViews.h"

#include "CriteriaWidgetControls.h"
#include "PlainControlWidgets.h"
#include "QBZTCriteriaPaneView.h"
#include "criteria/QBZTPhotoView.h"
#include "criteria/QBZTSongView.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/ViewStateBinding.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>

namespace ferrow {

namespace {
using Kind = CriteriaControl::Kind;

// The title text of a row without a check box (the options rows): shown in
// the row's header, it reads as a text, never as an on/off button.
class TitleTextControl : public CriteriaControl {
public:
    // Reads and writes go straight to the check box, which must therefore outlive its use as a
    // title; once it is gone, the getters give an empty text or 0 and the setters do nothing.
    explicit TitleTextControl(QCheckBox* box) : box_(box) {}
    Kind kind() const override { return Kind::Label; }
    bool isBordered() const override { return false; }
    QString text() const override { return box_ ? box_->text() : QString(); }
    void setText(const QString& t) override
    {
        if (box_)
            box_->setText(t);
    }
    QString toolTip() const override { return box_ ? box_->toolTip() : QString(); }
    void setToolTip(const QString& tip) override
    {
        if (box_)
            box_->setToolTip(tip);
    }
    double width() const override { return box_ ? box_->width() : 0; }

private:
    // A QPointer, because the view's widgets can be deleted while this adapter is still reachable;
    // Qt then sets it to null.
    QPointer<QCheckBox> box_;
};

// The widgets of one pane, made from its named controls.
struct PaneWidgets {
    // Filled by startPaneView and passed to the layout and connect helpers. It holds plain
    // pointers and deletes nothing itself.
    QBZTMediaPane* pane;
    QBZTCriteriaPaneView* view;
    // Widgets by control name. The row triangles, checks and boxes are not in here; they are
    // reached through view->rows().
    QHash<QString, QWidget*> widgets;
    // Only controls made of several cells have an entry. The group reports which cell was clicked,
    // while the entry of the same name in widgets is what goes into a layout.
    QHash<QString, QButtonGroup*> groups;

    // Gives null for an unknown name, so a widget must be made before the layout helper that
    // places it runs.
    QWidget* operator[](const QString& name) const { return widgets.value(name); }
    // Null when the name is unknown or the widget is of another class. Several callers use the
    // result at once, so a name and its type here have to match the pane's named controls.
    template <class T> T* as(const QString& name) const { return qobject_cast<T*>(widgets.value(name)); }

    // Makes the widget of every named control that is not a row's triangle,
    // check box or box, and puts its adapter in the logic's place; sliders
    // and steppers are made by the pane's builder.
    void makeAll(QWidget* parent, const QSet<QString>& rowControls)
    {
        for (const QString& name : pane->outlets().names()) {
            if (rowControls.contains(name))
                continue;
            PlainControl* plain = pane->outlets().plain(name);
            if (!plain)
                continue;
            PlainWidget made = MakePlainWidget(*plain, parent, Qt::Vertical, 1);
            // A control for which no widget is made keeps its plain control in the outlets, where
            // addValue can still read its state later.
            if (!made.widget)
                continue;
            // An explicit minimum takes precedence over the field's own size hint, so a layout may
            // shrink the field down to 40 pixels. Fields that need an exact width get it later
            // from narrow or setFixedWidth.
            if (plain->kind() == Kind::TextField)
                made.widget->setMinimumWidth(40);
            if (made.cells)
                groups.insert(name, made.cells);
            // The state is taken over before the outlet is replaced, while the plain control is
            // still the one registered under this name.
            AdoptPlainState(*plain, name, made);
            widgets.insert(name, made.widget);
            // The view takes ownership of the adapter through keep; the outlets get only the
            // pointer.
            pane->outlets().replace(name, view->keep(std::move(made.adapter)));
        }
    }

    // Registers a widget the builder made itself, such as a slider or stepper. Set the widget's
    // range before calling this: Qt clamps a value to the current range, which ends at 99 by
    // default. Connect its valueChanged afterwards, so that taking over the old state does not run
    // the pane's action.
    void addValue(const QString& name, QWidget* w, std::unique_ptr<CriteriaControl> adapter)
    {
        w->setObjectName(name);
        widgets.insert(name, w);
        // Looked up before replace below, since afterwards the name stands for the new adapter.
        PlainControl* plain = pane->outlets().plain(name);
        CriteriaControl* a = view->keep(std::move(adapter));
        if (plain) {
            a->setState(plain->state());
            w->setEnabled(plain->isEnabled());
        }
        pane->outlets().replace(name, a);
    }

    // The rows: the view's triangle, check box (or title text) and box.
    void addRows(const QStringList& boxNames)
    {
        const auto& rows = pane->rowNames();
        for (int i = 0; i < rows.size(); ++i) {
            // Made without a parent and handed to addCriterion, which puts it into the view's row.
            auto* box = new QWidget;
            PlainControl* check = pane->outlets().plain(rows[i].check);
            const QString title = check ? check->title() : QString();
            QBZTCriteriaPaneView::Row& row = view->addCriterion(title, box);
            box->setObjectName(boxNames.value(i));
            pane->outlets().replace(rows[i].triangle, row.triangleControl);
            pane->outlets().replace(rows[i].box, row.boxControl);
            // A row whose check is a label still gets a QCheckBox from the view. Its indicator is
            // shrunk to nothing, and it accepts neither focus nor mouse, so the user cannot toggle
            // it; the outlet gets the text adapter instead of the row's check adapter.
            if (check && check->kind() == Kind::Label) {
                row.check->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 0px; height: 0px; }"));
                row.check->setFocusPolicy(Qt::NoFocus);
                row.check->setAttribute(Qt::WA_TransparentForMouseEvents);
                pane->outlets().replace(rows[i].check,
                                        view->keep(std::make_unique<TitleTextControl>(row.check)));
            } else {
                // Only state 1 ticks the box; another value, such as a mixed state, leaves it
                // unticked.
                if (check)
                    row.check->setChecked(check->state() == 1);
                pane->outlets().replace(rows[i].check, row.checkControl);
            }
        }
    }
    QWidget* box(int row) const { return view->rows().at(row).box; }
    // Does nothing when the name is unknown or is not a line edit.
    void narrow(const QString& name, int width) const
    {
        if (auto* e = as<QLineEdit>(name))
            e->setFixedWidth(width);
    }
};

// The pane's view with its rows and the widgets of its named controls.
PaneWidgets startPaneView(QBZTMediaPane* pane, int number, const QStringList& boxNames)
{
    // The view starts without a parent; finish ties its lifetime to the pane's.
    PaneWidgets w{pane, new QBZTCriteriaPaneView(number, pane->name()), {}, {}};
    // Collects the names that addRows serves, so that makeAll does not build a second widget for
    // them.
    QSet<QString> rowControls;
    for (const auto& r : pane->rowNames())
        rowControls << r.check << r.triangle << r.box;
    w.addRows(boxNames);
    w.makeAll(w.view, rowControls);
    return w;
}

// The grid of a row's box, its cells `spacing` apart (-1: the style's).
QGridLayout* boxGrid(const PaneWidgets& w, int row, int spacing)
{
    // The grid becomes the layout of the row's box. The left margin of 22 indents the contents,
    // and the callers fill the cells from column 0.
    auto* grid = new QGridLayout(w.box(row));
    grid->setContentsMargins(22, 2, 6, 4);
    grid->setHorizontalSpacing(spacing);
    return grid;
}

// Sets the pane's height to its widget's and moves the panes below.
void fitPane(QBZTCriteriaSuperview* pane, QWidget* view)
{
    // Opening or closing a box changes what the layout needs; activating it first makes the size
    // hint below current.
    view->layout()->activate();
    const int height = view->sizeHint().height();
    const QRect f = pane->frame();
    // Positive when the pane grows. For a pane at y 100 whose height goes from 60 to 90, delta is
    // 30: visible panes with y above 100 move down by 30 and the container gets 30 taller. When
    // the pane shrinks, the same steps run with a negative delta.
    const int delta = height - f.height();
    if (delta == 0)
        return;
    pane->setFrame(QRect(f.x(), f.y(), f.width(), height));
    QBZTCriteriaSuperview* container = pane->superview();
    if (!container)
        return;
    // The test uses the pane's old y, which the resize above leaves unchanged. Hidden panes and
    // panes at the same y keep their frames.
    for (const auto& other : container->subviews())
        if (other && other != pane && !other->isHidden() && other->frame().y() > f.y())
            other->setFrame(other->frame().translated(0, delta));
    const QRect c = container->frame();
    container->setFrame(QRect(c.x(), c.y(), c.width(), c.height() + delta));
}

// Adds a horizontal strip to the grid at the given cell, spanning span columns, so that its
// widgets are spaced on their own and not by the grid's columns.
QHBoxLayout* line(QGridLayout* grid, int row, int col, int span = 1)
{
    auto* l = new QHBoxLayout;
    l->setSpacing(4);
    grid->addLayout(l, row, col, 1, span);
    return l;
}

// Call this last, once the outlets hold their adapters and the layouts are filled. The box signal
// is connected before controlsReplaced, so a visibility change sent from there already reaches the
// view.
void finish(PaneWidgets& w, QBZTMediaPane* pane)
{
    QBZTCriteriaPaneView* view = w.view;
    // The container finds its panes' widgets by this name.
    view->setObjectName(QStringLiteral("pane%1").arg(pane->paneTag()));
    QObject::connect(view, &QBZTCriteriaPaneView::triangleClicked, pane,
                     [pane](int row) { pane->trianglesAction(row); });
    // The view is the context object, so Qt drops this connection when the view goes and the
    // lambda cannot run on a deleted view.
    QObject::connect(pane, &QBZTMediaPane::boxVisibilityChanged, view, [pane, view](int row, bool open) {
        view->setBoxOpen(row, open);
        fitPane(pane, view);
    });
    // deleteLater waits for the event loop, so the view is not deleted in the middle of the pane's
    // destruction.
    QObject::connect(pane, &QObject::destroyed, view, &QObject::deleteLater);
    pane->controlsReplaced();
    bindViewState(pane, view);
    // Sizes the pane for its starting contents; later changes come through boxVisibilityChanged.
    fitPane(pane, view);
}

// ---- Music ------------------------------------------------------------------------------

void layoutSongRow(PaneWidgets& w, int row, const QString& p)
{
    // Column 0 holds the row's cells over two grid rows, column 1 the values. Rows 0 to 4 have a
    // pop-up and one field; row 5, the duration, has two fields and a second line with the slider.
    // The row number must agree with the order of the box names and prefixes in BuildSongPaneView.
    auto* grid = boxGrid(w, row, 10);
    grid->addWidget(w[p + "Mtx"], 0, 0, 2, 1, Qt::AlignTop);
    auto* l = line(grid, 0, 1);
    l->addWidget(w[p + "Popup"]);
    if (row < 5) {
        l->addWidget(w[p + "Field"], 1);
        // Row 4 is the year, limited to four characters.
        if (row == 4)
            w.as<QLineEdit>(p + "Field")->setMaxLength(4);
        return;
    }
    w.as<QLineEdit>("durationField1")->setFixedWidth(40);
    w.as<QLineEdit>("durationField2")->setFixedWidth(40);
    l->addWidget(w["durationField1"]);
    l->addWidget(w["durationColon"]);
    l->addWidget(w["durationField2"]);
    l->addStretch(1);
    // The slider takes the spare width of this line. It is made by BuildSongPaneView and not by
    // makeAll, so it must be registered before this row is laid out.
    auto* t = line(grid, 1, 1);
    t->addWidget(w["durationStr1"]);
    t->addWidget(w["durationSlider"], 1);
    t->addWidget(w["durationSecs"]);
    // A minimum width keeps the slider from changing length while the number beside it goes from
    // one digit to two.
    w.as<QLabel>("durationSecs")->setMinimumWidth(20);
}

} // namespace

// Rows 0 to 5 are the criteria and share one layout and one set of connections through their
// prefixes; row 6 holds the options and is laid out and connected by hand.
QBZTCriteriaPaneView* BuildSongPaneView(QBZTSongView* pane)
{
    PaneWidgets w = startPaneView(pane, QBZTSongView::kPaneNumber,
                                  {"sNameBox", "artistBox", "albumBox", "genreBox", "yearBox", "durationBox", "optionsBox"});
    QBZTCriteriaPaneView* view = w.view;
    auto* slider = new QSlider(Qt::Horizontal, view);
    // Comes before addValue, so that the state carried over is not clamped to the slider's default
    // range.
    slider->setRange(0, QBZTSongView::kToleranceMaximum);
    w.addValue("durationSlider", slider, std::make_unique<ValueControl>(slider));

    const QStringList& p = QBZTSongView::rowPrefixes();
    for (int row = 0; row < 6; ++row)
        layoutSongRow(w, row, p[row]);
    // The options row.
    auto* grid = boxGrid(w, 6, 10);
    grid->addWidget(w["optionsMtx"], 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(w["optionsDeadRecsCheck"], 0, 1, 1, 2);
    grid->addWidget(w["optionsPlaylistCheck"], 1, 1, 1, 2);
    grid->addWidget(w["optionsStr1"], 2, 1);
    grid->addWidget(w["optionsField"], 2, 2);
    auto* info = w.as<QLabel>("optionsiTunesInfo");
    info->setWordWrap(true);
    QFont small = info->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    info->setFont(small);
    grid->addWidget(info, 3, 0, 1, 3);
    // The spare width goes to column 2, where the options field is.
    grid->setColumnStretch(2, 1);

    // Actions.
    for (int row = 0; row < 6; ++row) {
        // clicked, idClicked, activated and textEdited fire for the user's input but not when code
        // sets a value. The pane can therefore update its own controls without starting these
        // actions again.
        QObject::connect(view->rows()[row].check, &QCheckBox::clicked, pane, [pane, row] { pane->checksAction(row); });
        QObject::connect(w.groups.value(p[row] + "Mtx"), &QButtonGroup::idClicked, pane,
                         [pane, row](int) { pane->radiosAction(row); });
        QObject::connect(w.as<QComboBox>(p[row] + "Popup"), &QComboBox::activated, pane, [pane] { pane->basicAction(); });
    }
    for (const char* f : {"sNameField", "artistField", "albumField", "genreField", "yearField", "durationField1",
                             "durationField2", "optionsField"})
        QObject::connect(w.as<QLineEdit>(f), &QLineEdit::textEdited, pane, [pane] { pane->basicAction(); });
    QObject::connect(w.groups.value("optionsMtx"), &QButtonGroup::idClicked, pane, [pane](int) { pane->basicAction(); });
    QObject::connect(w.as<QCheckBox>("optionsDeadRecsCheck"), &QCheckBox::clicked, pane, [pane] { pane->basicAction(); });
    QObject::connect(w.as<QCheckBox>("optionsPlaylistCheck"), &QCheckBox::clicked, pane,
                     [pane] { pane->playlistCheckAction(); });
    // Unlike the signals above, valueChanged also fires when code moves the slider, so
    // sliderAction runs for the pane's own changes too.
    QObject::connect(slider, &QSlider::valueChanged, pane, [pane] { pane->sliderAction(); });
    finish(w, pane);
    return view;
}

// ---- Photo ------------------------------------------------------------------------------

namespace {

// The steppers of the location tolerance: degrees, minutes, seconds.
void makeToleranceSteppers(PaneWidgets& w, QBZTPhotoView* pane)
{
    // The maxima and the names below share one order, and position i gives the tag i + 1: 1 for
    // degrees, 2 for minutes, 3 for seconds. stepperAction tells the steppers apart by that tag.
    const int maxima[3] = {QBZTPhotoView::kDegreesStepMax, QBZTPhotoView::kMinutesStepMax,
                           QBZTPhotoView::kSecondsStepMax};
    const char* steps[3] = {"locationDegressStep", "locationMinutesStep", "locationSecsStep"};
    for (int i = 0; i < 3; ++i) {
        auto* spin = new QSpinBox(w.view);
        spin->setRange(0, maxima[i]);
        // Just wide enough for the arrows. The number is shown in the separate field that
        // layoutLocationTolerance puts before the stepper.
        spin->setFixedWidth(18);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        w.addValue(QString::fromLatin1(steps[i]), spin, std::make_unique<ValueControl>(spin));
        const int tag = i + 1;
        // Connected after addValue, so taking over the starting value does not call stepperAction.
        // Later changes made by code do call it.
        QObject::connect(spin, &QSpinBox::valueChanged, pane, [pane, tag] { pane->stepperAction(tag); });
    }
}

// The two date fields in columns 1 and 3 stretch equally, with the joining word between them at
// its natural width.
void layoutDateTaken(const PaneWidgets& w)
{
    QGridLayout* g = boxGrid(w, 0, 10);
    g->addWidget(w["dateTakenMtx"], 0, 0, 2, 1, Qt::AlignTop);
    g->addWidget(w["dateTakenPopup"], 0, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(w["dateTakenFld1"], 1, 1);
    g->addWidget(w["dateTakenAnd"], 1, 2);
    g->addWidget(w["dateTakenFld2"], 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
}

// The tolerance line: a field, its stepper and its unit for each of
// degrees, minutes and seconds.
void layoutLocationTolerance(const PaneWidgets& w, QGridLayout* g)
{
    // Needs the steppers from makeToleranceSteppers; before that call their names have no widget.
    auto* tol = line(g, 0, 1, 2);
    tol->addWidget(w["locationToleranceTxt"]);
    const char* tolParts[3][3] = {{"locationSameDegressFld", "locationDegressStep", "locationDegressTxt"},
                                  {"locationSameMinutesFld", "locationMinutesStep", "locationMinutesTxt"},
                                  {"locationSameSecsFld", "locationSecsStep", "locationSecsTxt"}};
    for (int i = 0; i < 3; ++i) {
        const auto& part = tolParts[i];
        // Index 2 is the seconds field, which gets 52 pixels where degrees and minutes get 34.
        w.narrow(QString::fromLatin1(part[0]), i == 2 ? 52 : 34);
        for (const char* name : part)
            tol->addWidget(w[QString::fromLatin1(name)]);
    }
    tol->addStretch(1);
}

// The latitude or longitude: its check and pop-ups on one line, the two
// bounds (degrees, minutes, seconds each) on the line below.
void layoutLocationAxis(const PaneWidgets& w, QGridLayout* g, const QString& x, int gridRow)
{
    // x is the prefix the control names are built from, and the axis fills gridRow and the row
    // after it. With x "locationLat" and pair 2, the first field is "locationLatDegressFld2".
    auto* head = line(g, gridRow, 1, 2);
    head->addWidget(w[x + "Check"]);
    head->addWidget(w[x + "Popup1"]);
    head->addWidget(w[x + "CardPopup"]);
    head->addStretch(1);
    auto* values = line(g, gridRow + 1, 1, 2);
    // Tighter than the 4 that line sets, since both bounds with their unit texts share this one
    // line.
    values->setSpacing(2);
    for (int pair = 1; pair <= 2; ++pair) {
        const QString n = QString::number(pair);
        if (pair == 2)
            values->addWidget(w[x + "And"]);
        w.narrow(x + "DegressFld" + n, 34);
        w.narrow(x + "MinutesFld" + n, 28);
        w.narrow(x + "SecsFld" + n, 50);
        for (const char* part : {"DegressFld", "DegressTxt", "MinutesFld", "MinutesTxt", "SecsFld", "SecsTxt"})
            values->addWidget(w[x + QString::fromLatin1(part) + n]);
    }
    values->addStretch(1);
}

void layoutLocation(const PaneWidgets& w)
{
    QGridLayout* g = boxGrid(w, 1, 8);
    g->addWidget(w["locationMtx"], 0, 0, 4, 1, Qt::AlignTop);
    layoutLocationTolerance(w, g);
    // Each axis takes two grid rows: latitude 1 and 2, longitude 3 and 4, below the tolerance in
    // row 0. Adding a line to an axis means moving the one after it.
    layoutLocationAxis(w, g, QStringLiteral("locationLat"), 1);
    layoutLocationAxis(w, g, QStringLiteral("locationLon"), 3);
}

void layoutPixelSize(const PaneWidgets& w)
{
    QGridLayout* g = boxGrid(w, 2, 8);
    g->addWidget(w["pixelSizeMtx"], 0, 0, 3, 1, Qt::AlignTop);
    auto* top = line(g, 0, 1);
    top->addWidget(w["pixelSizePopup"]);
    top->addSpacing(12);
    top->addWidget(w["pixelSizeWidthSameCheck"]);
    top->addWidget(w["pixelSizeHeightSameCheck"]);
    top->addStretch(1);
    int gridRow = 1;
    for (const char* d : {"Width", "Height"}) {
        const QString x = QStringLiteral("pixelSize") + QString::fromLatin1(d);
        auto* l = line(g, gridRow++, 1);
        // The same minimum for both checks lets the width and height fields line up, although each
        // line is a layout of its own.
        w[x + "Check"]->setMinimumWidth(70);
        l->addWidget(w[x + "Check"]);
        w.narrow(x + "Fld1", 60);
        w.narrow(x + "Fld2", 60);
        l->addWidget(w[x + "Fld1"]);
        l->addWidget(w[x + "And"]);
        l->addWidget(w[x + "Fld2"]);
        l->addStretch(1);
    }
}

void layoutCameraModel(const PaneWidgets& w)
{
    // Two sets of cells: those for the make in column 0, those for the model above the pop-up and
    // field in column 1.
    QGridLayout* g = boxGrid(w, 3, 10);
    g->addWidget(w["cameraModelMakeMtx"], 0, 0, 2, 1, Qt::AlignTop);
    g->addWidget(w["cameraModelMtx"], 0, 1, Qt::AlignTop | Qt::AlignLeft);
    auto* value = line(g, 1, 1);
    value->addWidget(w["cameraModelPopup"]);
    value->addWidget(w["cameraModelFld"], 1);
    g->setColumnStretch(1, 1);
}

void layoutPhotoOptions(const PaneWidgets& w)
{
    // This box has no column of cells, so its check boxes start at column 0 and span both columns.
    QGridLayout* g = boxGrid(w, 4, -1);
    g->addWidget(w["iPhotoDeadRecsCheck"], 0, 0, 1, 2);
    g->addWidget(w["iPhotoAlbumCheck"], 1, 0, 1, 2);
    g->addWidget(w["iPhotoOptionsAlbumStr"], 2, 0);
    g->addWidget(w["iPhotoAlbumFld"], 2, 1);
    g->setColumnStretch(1, 1);
}

// The row checks and cells, pop-ups and fields of the photo pane, each sent
// to the pane's action for it.
void connectPhotoControls(const PaneWidgets& w, QBZTPhotoView* pane)
{
    // The order must match the pane's rows, because the index is what checksAction and
    // radiosAction receive. Row 4, the options, is left out; its check boxes are connected in
    // connectPhotoChecks.
    const char* rowPrefixes[4] = {"dateTaken", "location", "pixelSize", "cameraModel"};
    for (int row = 0; row < 4; ++row) {
        const QString p = QString::fromLatin1(rowPrefixes[row]);
        QObject::connect(w.view->rows()[row].check, &QCheckBox::clicked, pane, [pane, row] { pane->checksAction(row); });
        QObject::connect(w.groups.value(p + "Mtx"), &QButtonGroup::idClicked, pane,
                         [pane, row](int) { pane->radiosAction(row); });
    }
    // Tags 1 to 4 tell popupsAction which pop-up was used. The three with tag 0 look alike to it.
    const QList<QPair<const char*, int>> popups{{"dateTakenPopup", 1},
                                                {"pixelSizePopup", 2},
                                                {"locationLatPopup1", 3},
                                                {"locationLonPopup1", 4},
                                                {"locationLatCardPopup", 0},
                                                {"locationLonCardPopup", 0},
                                                {"cameraModelPopup", 0}};
    // The tag is copied with tag = tag because a structured binding cannot be captured directly
    // before C++20.
    for (const auto& [name, tag] : popups)
        QObject::connect(w.as<QComboBox>(QString::fromLatin1(name)), &QComboBox::activated, pane,
                         [pane, tag = tag] { pane->popupsAction(tag); });
    // Number fields are known to the pane by tags 1 to 19, and numberFieldName turns a tag into
    // the control's name. The text fields below pass 0, which stays outside that range.
    for (int tag = 1; tag <= 19; ++tag)
        QObject::connect(w.as<QLineEdit>(QBZTPhotoView::numberFieldName(tag)), &QLineEdit::textEdited, pane,
                         [pane, tag] { pane->controlTextDidChange(tag); });
    for (const char* f : {"dateTakenFld1", "dateTakenFld2", "cameraModelFld", "iPhotoAlbumFld"})
        QObject::connect(w.as<QLineEdit>(QString::fromLatin1(f)), &QLineEdit::textEdited, pane,
                         [pane] { pane->controlTextDidChange(0); });
}

// The other check boxes and the camera's make cells.
void connectPhotoChecks(const PaneWidgets& w, QBZTPhotoView* pane)
{
    for (const char* c : {"locationLatCheck", "locationLonCheck", "pixelSizeWidthCheck", "pixelSizeHeightCheck"}) {
        const QString name = QString::fromLatin1(c);
        // The name is captured by value, as the lambda outlives this loop; otherChecksAction uses
        // it to tell the four boxes apart.
        QObject::connect(w.as<QCheckBox>(name), &QCheckBox::clicked, pane, [pane, name] { pane->otherChecksAction(name); });
    }
    for (const char* c : {"pixelSizeWidthSameCheck", "pixelSizeHeightSameCheck", "iPhotoDeadRecsCheck"})
        QObject::connect(w.as<QCheckBox>(QString::fromLatin1(c)), &QCheckBox::clicked, pane,
                         [pane] { pane->basicAction(0); });
    // Passes 6 where the boxes above pass 0, so basicAction can tell this one from them.
    QObject::connect(w.as<QCheckBox>("iPhotoAlbumCheck"), &QCheckBox::clicked, pane, [pane] { pane->basicAction(6); });
    QObject::connect(w.groups.value("cameraModelMakeMtx"), &QButtonGroup::idClicked, pane,
                     [pane](int) { pane->cameraModelMakeMtxAction(); });
}

// The camera model cells take the titles the pane gives them, all as wide
// as the widest.
void followCameraTitles(const PaneWidgets& w, QBZTPhotoView* pane)
{
    QButtonGroup* camera = w.groups.value("cameraModelMtx");
    // Must be connected before the pane sends its titles; BuildPhotoPaneView asks for them at its
    // end.
    QObject::connect(pane, &QBZTPhotoView::cameraTitlesChanged, w.view,
                     [camera](const QStringList& titles, double width) {
                         const auto buttons = camera->buttons();
                         for (QAbstractButton* b : buttons) {
                             const int id = camera->id(b);
                             // A cell whose id has no title in the list keeps its text.
                             if (id >= 0 && id < titles.size())
                                 b->setText(titles[id]);
                             // Measured after the new text is set. The given width is cut to whole
                             // pixels, and a cell that needs more gets more: with width 80.6, a
                             // button whose hint is 92 gets 92 and one whose hint is 70 gets 80.
                             b->setMinimumWidth(qMax(int(width), b->sizeHint().width()));
                         }
                     });
}

} // namespace

QBZTCriteriaPaneView* BuildPhotoPaneView(QBZTPhotoView* pane)
{
    PaneWidgets w = startPaneView(pane, QBZTPhotoView::kPaneNumber,
                                  {"dateTakenBox", "locationBox", "pixelSizeBox", "cameraModelBox", "optionsBox"});
    makeToleranceSteppers(w, pane);
    layoutDateTaken(w);
    layoutLocation(w);
    layoutPixelSize(w);
    layoutCameraModel(w);
    layoutPhotoOptions(w);
    connectPhotoControls(w, pane);
    connectPhotoChecks(w, pane);
    followCameraTitles(w, pane);
    finish(w, pane);
    // Comes after followCameraTitles, so a cameraTitlesChanged sent from here finds the cells
    // connected.
    pane->setCameraModelMtxTitle();
    return w.view;
}

// Returns false and builds no view for a pane that is neither of the two types. The built view is
// not returned: its object name is how it is found, and it goes when the pane is destroyed.
bool BuildMediaPaneView(QBZTCriteriaSuperview* pane)
{
    // A static's initializer runs once, so the sound is installed at the first call and before a
    // pane is built by it, however many panes follow.
    static const bool soundInstalled = [] {
        SetPaneBeepSound([] { QApplication::beep(); });
        return true;
    }();
    Q_UNUSED(soundInstalled);
    if (auto* song = qobject_cast<QBZTSongView*>(pane)) {
        BuildSongPaneView(song);
        return true;
    }
    if (auto* photo = qobject_cast<QBZTPhotoView*>(pane)) {
        BuildPhotoPaneView(photo);
        return true;
    }
    return false;
}

} // namespace ferrow
