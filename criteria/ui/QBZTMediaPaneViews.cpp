#include "QBZTMediaPaneViews.h"

#include "CriteriaWidgetControls.h"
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
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ferrow {

namespace {
using Kind = CriteriaControl::Kind;

// A slider or a stepper: its value is the control's state. Setting it from
// the logic sends no action back.
class ValueControl : public CriteriaControl {
public:
    ValueControl(QAbstractSlider* slider) : slider_(slider) {}
    ValueControl(QSpinBox* spin) : spin_(spin) {}
    Kind kind() const override { return Kind::Other; }
    int state() const override { return slider_ ? slider_->value() : spin_ ? spin_->value() : 0; }
    void setState(int value) override
    {
        if (slider_) {
            const QSignalBlocker block(slider_);
            slider_->setValue(value);
        } else if (spin_) {
            const QSignalBlocker block(spin_);
            spin_->setValue(value);
        }
    }
    bool isEnabled() const override { return w() && w()->isEnabled(); }
    void setEnabled(bool on) override
    {
        if (w())
            w()->setEnabled(on);
    }
    bool isHidden() const override { return w() && w()->isHidden(); }
    void setHidden(bool on) override
    {
        if (w())
            w()->setHidden(on);
    }

private:
    QWidget* w() const { return slider_ ? static_cast<QWidget*>(slider_) : spin_; }
    QPointer<QAbstractSlider> slider_;
    QPointer<QSpinBox> spin_;
};

// The title text of a row without a check box (the options rows): shown in
// the row's header, it reads as a text, never as an on/off button.
class TitleTextControl : public CriteriaControl {
public:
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
    QPointer<QCheckBox> box_;
};

// The widgets of one pane, made from its named controls.
struct PaneWidgets {
    QBZTMediaPane* pane;
    QBZTCriteriaPaneView* view;
    QHash<QString, QWidget*> widgets;
    QHash<QString, QButtonGroup*> groups;

    QWidget* operator[](const QString& name) const { return widgets.value(name); }
    template <class T> T* as(const QString& name) const { return qobject_cast<T*>(widgets.value(name)); }

    // Makes the widget of every named control that is not a row's triangle,
    // check box or box, and puts its adapter in the logic's place.
    void makeAll(QWidget* parent, const QSet<QString>& rowControls)
    {
        for (const QString& name : pane->outlets().names()) {
            if (rowControls.contains(name))
                continue;
            PlainControl* plain = pane->outlets().plain(name);
            if (!plain)
                continue;
            std::unique_ptr<CriteriaControl> adapter;
            QWidget* w = nullptr;
            switch (plain->kind()) {
            case Kind::CheckBox: {
                auto* b = new QCheckBox(plain->title(), parent);
                b->setChecked(plain->state() == 1);
                setCriterionTag(b, plain->tag());
                adapter = std::make_unique<ButtonControl>(b);
                w = b;
                break;
            }
            case Kind::PopUp: {
                auto* c = new QComboBox(parent);
                for (const auto& item : plain->items())
                    c->addItem(item.title, item.tag);
                c->setCurrentIndex(qMax(0, c->findData(plain->selectedTag())));
                setCriterionTag(c, plain->tag());
                adapter = std::make_unique<PopUpControl>(c);
                w = c;
                break;
            }
            case Kind::Matrix: {
                auto* box = new QWidget(parent);
                auto* lay = new QVBoxLayout(box);
                lay->setContentsMargins(0, 0, 0, 0);
                lay->setSpacing(1);
                auto* group = new QButtonGroup(box);
                for (const auto& item : plain->items()) {
                    auto* r = new QRadioButton(item.title, box);
                    group->addButton(r, item.tag);
                    lay->addWidget(r);
                    r->setChecked(item.tag == plain->selectedTag());
                }
                groups.insert(name, group);
                adapter = std::make_unique<MatrixControl>(group, plain->tag());
                w = box;
                break;
            }
            case Kind::TextField: {
                auto* e = new QLineEdit(plain->text(), parent);
                e->setReadOnly(!plain->isEditable());
                e->setMinimumWidth(40);
                adapter = std::make_unique<FieldControl>(e);
                w = e;
                break;
            }
            case Kind::Label: {
                auto* l = new QLabel(plain->text(), parent);
                adapter = std::make_unique<LabelControl>(l);
                w = l;
                break;
            }
            default:
                continue;  // sliders and steppers are made by the pane's builder
            }
            w->setObjectName(name);
            // The state through the adapter: a matrix's cells, not its frame.
            adapter->setEnabled(plain->isEnabled());
            if (plain->isHidden())
                w->setHidden(true);
            widgets.insert(name, w);
            pane->outlets().replace(name, view->keep(std::move(adapter)));
        }
    }

    void addValue(const QString& name, QWidget* w, std::unique_ptr<CriteriaControl> adapter)
    {
        w->setObjectName(name);
        widgets.insert(name, w);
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
            auto* box = new QWidget;
            PlainControl* check = pane->outlets().plain(rows[i].check);
            const QString title = check ? check->title() : QString();
            QBZTCriteriaPaneView::Row& row = view->addCriterion(title, box);
            box->setObjectName(boxNames.value(i));
            pane->outlets().replace(rows[i].triangle, row.triangleControl);
            pane->outlets().replace(rows[i].box, row.boxControl);
            if (check && check->kind() == Kind::Label) {
                row.check->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 0px; height: 0px; }"));
                row.check->setFocusPolicy(Qt::NoFocus);
                row.check->setAttribute(Qt::WA_TransparentForMouseEvents);
                pane->outlets().replace(rows[i].check,
                                        view->keep(std::make_unique<TitleTextControl>(row.check)));
            } else {
                if (check)
                    row.check->setChecked(check->state() == 1);
                pane->outlets().replace(rows[i].check, row.checkControl);
            }
        }
    }
    QWidget* box(int row) const { return view->rows().at(row).box; }
};

// Sets the pane's height to its widget's and moves the panes below.
void fitPane(QBZTCriteriaSuperview* pane, QWidget* view)
{
    view->layout()->activate();
    const int height = view->sizeHint().height();
    const QRect f = pane->frame();
    const int delta = height - f.height();
    if (delta == 0)
        return;
    pane->setFrame(QRect(f.x(), f.y(), f.width(), height));
    QBZTCriteriaSuperview* container = pane->superview();
    if (!container)
        return;
    for (const auto& other : container->subviews())
        if (other && other != pane && !other->isHidden() && other->frame().y() > f.y())
            other->setFrame(other->frame().translated(0, delta));
    const QRect c = container->frame();
    container->setFrame(QRect(c.x(), c.y(), c.width(), c.height() + delta));
}

QHBoxLayout* line(QGridLayout* grid, int row, int col, int span = 1)
{
    auto* l = new QHBoxLayout;
    l->setSpacing(4);
    grid->addLayout(l, row, col, 1, span);
    return l;
}

void finish(PaneWidgets& w, QBZTMediaPane* pane)
{
    QBZTCriteriaPaneView* view = w.view;
    // The container finds its panes' widgets by this name.
    view->setObjectName(QStringLiteral("pane%1").arg(pane->paneTag()));
    QObject::connect(view, &QBZTCriteriaPaneView::triangleClicked, pane,
                     [pane](int row) { pane->trianglesAction(row); });
    QObject::connect(pane, &QBZTMediaPane::boxVisibilityChanged, view, [pane, view](int row, bool open) {
        view->setBoxOpen(row, open);
        fitPane(pane, view);
    });
    QObject::connect(pane, &QObject::destroyed, view, &QObject::deleteLater);
    pane->controlsReplaced();
    bindViewState(pane, view);
    fitPane(pane, view);
}

// ---- Music ------------------------------------------------------------------------------

void layoutSongRow(PaneWidgets& w, int row, const QString& p)
{
    auto* grid = new QGridLayout(w.box(row));
    grid->setContentsMargins(22, 2, 6, 4);
    grid->setHorizontalSpacing(10);
    grid->addWidget(w[p + "Mtx"], 0, 0, 2, 1, Qt::AlignTop);
    auto* l = line(grid, 0, 1);
    l->addWidget(w[p + "Popup"]);
    if (row < 5) {
        l->addWidget(w[p + "Field"], 1);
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
    auto* t = line(grid, 1, 1);
    t->addWidget(w["durationStr1"]);
    t->addWidget(w["durationSlider"], 1);
    t->addWidget(w["durationSecs"]);
    w.as<QLabel>("durationSecs")->setMinimumWidth(20);
}

} // namespace

QBZTCriteriaPaneView* BuildSongPaneView(QBZTSongView* pane)
{
    auto* view = new QBZTCriteriaPaneView(QBZTSongView::kPaneNumber, pane->name());
    PaneWidgets w{pane, view, {}, {}};
    QSet<QString> rowControls;
    for (const auto& r : pane->rowNames())
        rowControls << r.check << r.triangle << r.box;
    w.addRows({"sNameBox", "artistBox", "albumBox", "genreBox", "yearBox", "durationBox", "optionsBox"});
    w.makeAll(view, rowControls);
    auto* slider = new QSlider(Qt::Horizontal, view);
    slider->setRange(0, QBZTSongView::kToleranceMaximum);
    w.addValue("durationSlider", slider, std::make_unique<ValueControl>(slider));

    const QStringList& p = QBZTSongView::rowPrefixes();
    for (int row = 0; row < 6; ++row)
        layoutSongRow(w, row, p[row]);
    // The options row.
    auto* grid = new QGridLayout(w.box(6));
    grid->setContentsMargins(22, 2, 6, 4);
    grid->setHorizontalSpacing(10);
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
    grid->setColumnStretch(2, 1);

    // Actions.
    for (int row = 0; row < 6; ++row) {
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
    QObject::connect(slider, &QSlider::valueChanged, pane, [pane] { pane->sliderAction(); });
    finish(w, pane);
    return view;
}

// ---- Photo ------------------------------------------------------------------------------

QBZTCriteriaPaneView* BuildPhotoPaneView(QBZTPhotoView* pane)
{
    auto* view = new QBZTCriteriaPaneView(QBZTPhotoView::kPaneNumber, pane->name());
    PaneWidgets w{pane, view, {}, {}};
    QSet<QString> rowControls;
    for (const auto& r : pane->rowNames())
        rowControls << r.check << r.triangle << r.box;
    w.addRows({"dateTakenBox", "locationBox", "pixelSizeBox", "cameraModelBox", "optionsBox"});
    w.makeAll(view, rowControls);
    const int maxima[3] = {QBZTPhotoView::kDegreesStepMax, QBZTPhotoView::kMinutesStepMax,
                           QBZTPhotoView::kSecondsStepMax};
    const char* steps[3] = {"locationDegressStep", "locationMinutesStep", "locationSecsStep"};
    for (int i = 0; i < 3; ++i) {
        auto* spin = new QSpinBox(view);
        spin->setRange(0, maxima[i]);
        spin->setFixedWidth(18);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        w.addValue(QString::fromLatin1(steps[i]), spin, std::make_unique<ValueControl>(spin));
        const int tag = i + 1;
        QObject::connect(spin, &QSpinBox::valueChanged, pane, [pane, tag] { pane->stepperAction(tag); });
    }
    auto narrow = [&](const QString& name, int width) {
        if (auto* e = w.as<QLineEdit>(name))
            e->setFixedWidth(width);
    };

    // Date taken.
    {
        auto* g = new QGridLayout(w.box(0));
        g->setContentsMargins(22, 2, 6, 4);
        g->setHorizontalSpacing(10);
        g->addWidget(w["dateTakenMtx"], 0, 0, 2, 1, Qt::AlignTop);
        g->addWidget(w["dateTakenPopup"], 0, 1, 1, 3, Qt::AlignLeft);
        g->addWidget(w["dateTakenFld1"], 1, 1);
        g->addWidget(w["dateTakenAnd"], 1, 2);
        g->addWidget(w["dateTakenFld2"], 1, 3);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    // Location.
    {
        auto* g = new QGridLayout(w.box(1));
        g->setContentsMargins(22, 2, 6, 4);
        g->setHorizontalSpacing(8);
        g->addWidget(w["locationMtx"], 0, 0, 4, 1, Qt::AlignTop);
        auto* tol = line(g, 0, 1, 2);
        tol->addWidget(w["locationToleranceTxt"]);
        const char* tolParts[3][3] = {{"locationSameDegressFld", "locationDegressStep", "locationDegressTxt"},
                                      {"locationSameMinutesFld", "locationMinutesStep", "locationMinutesTxt"},
                                      {"locationSameSecsFld", "locationSecsStep", "locationSecsTxt"}};
        for (int i = 0; i < 3; ++i) {
            const auto& part = tolParts[i];
            narrow(QString::fromLatin1(part[0]), i == 2 ? 52 : 34);
            tol->addWidget(w[QString::fromLatin1(part[0])]);
            tol->addWidget(w[QString::fromLatin1(part[1])]);
            tol->addWidget(w[QString::fromLatin1(part[2])]);
        }
        tol->addStretch(1);
        int r = 1;
        for (const char* axis : {"locationLat", "locationLon"}) {
            const QString x = QString::fromLatin1(axis);
            auto* head = line(g, r++, 1, 2);
            head->addWidget(w[x + "Check"]);
            head->addWidget(w[x + "Popup1"]);
            head->addWidget(w[x + "CardPopup"]);
            head->addStretch(1);
            auto* values = line(g, r++, 1, 2);
            values->setSpacing(2);
            for (int pair = 1; pair <= 2; ++pair) {
                const QString n = QString::number(pair);
                if (pair == 2)
                    values->addWidget(w[x + "And"]);
                narrow(x + "DegressFld" + n, 34);
                narrow(x + "MinutesFld" + n, 28);
                narrow(x + "SecsFld" + n, 50);
                for (const char* part : {"DegressFld", "DegressTxt", "MinutesFld", "MinutesTxt", "SecsFld", "SecsTxt"})
                    values->addWidget(w[x + QString::fromLatin1(part) + n]);
            }
            values->addStretch(1);
        }
    }
    // Pixel size.
    {
        auto* g = new QGridLayout(w.box(2));
        g->setContentsMargins(22, 2, 6, 4);
        g->setHorizontalSpacing(8);
        g->addWidget(w["pixelSizeMtx"], 0, 0, 3, 1, Qt::AlignTop);
        auto* top = line(g, 0, 1);
        top->addWidget(w["pixelSizePopup"]);
        top->addSpacing(12);
        top->addWidget(w["pixelSizeWidthSameCheck"]);
        top->addWidget(w["pixelSizeHeightSameCheck"]);
        top->addStretch(1);
        for (const char* d : {"Width", "Height"}) {
            const QString dim = QString::fromLatin1(d);
            auto* l = line(g, dim == QLatin1String("Width") ? 1 : 2, 1);
            w[QStringLiteral("pixelSize%1Check").arg(dim)]->setMinimumWidth(70);
            l->addWidget(w[QStringLiteral("pixelSize%1Check").arg(dim)]);
            narrow(QStringLiteral("pixelSize%1Fld1").arg(dim), 60);
            narrow(QStringLiteral("pixelSize%1Fld2").arg(dim), 60);
            l->addWidget(w[QStringLiteral("pixelSize%1Fld1").arg(dim)]);
            l->addWidget(w[QStringLiteral("pixelSize%1And").arg(dim)]);
            l->addWidget(w[QStringLiteral("pixelSize%1Fld2").arg(dim)]);
            l->addStretch(1);
        }
    }
    // Camera model.
    {
        auto* g = new QGridLayout(w.box(3));
        g->setContentsMargins(22, 2, 6, 4);
        g->setHorizontalSpacing(10);
        g->addWidget(w["cameraModelMakeMtx"], 0, 0, 2, 1, Qt::AlignTop);
        g->addWidget(w["cameraModelMtx"], 0, 1, Qt::AlignTop | Qt::AlignLeft);
        auto* value = line(g, 1, 1);
        value->addWidget(w["cameraModelPopup"]);
        value->addWidget(w["cameraModelFld"], 1);
        g->setColumnStretch(1, 1);
    }
    // Options.
    {
        auto* g = new QGridLayout(w.box(4));
        g->setContentsMargins(22, 2, 6, 4);
        g->addWidget(w["iPhotoDeadRecsCheck"], 0, 0, 1, 2);
        g->addWidget(w["iPhotoAlbumCheck"], 1, 0, 1, 2);
        g->addWidget(w["iPhotoOptionsAlbumStr"], 2, 0);
        g->addWidget(w["iPhotoAlbumFld"], 2, 1);
        g->setColumnStretch(1, 1);
    }

    // Actions.
    const char* rowPrefixes[4] = {"dateTaken", "location", "pixelSize", "cameraModel"};
    for (int row = 0; row < 4; ++row) {
        const QString p = QString::fromLatin1(rowPrefixes[row]);
        QObject::connect(view->rows()[row].check, &QCheckBox::clicked, pane, [pane, row] { pane->checksAction(row); });
        QObject::connect(w.groups.value(p + "Mtx"), &QButtonGroup::idClicked, pane,
                         [pane, row](int) { pane->radiosAction(row); });
    }
    const QList<QPair<const char*, int>> popups{{"dateTakenPopup", 1},
                                                {"pixelSizePopup", 2},
                                                {"locationLatPopup1", 3},
                                                {"locationLonPopup1", 4},
                                                {"locationLatCardPopup", 0},
                                                {"locationLonCardPopup", 0},
                                                {"cameraModelPopup", 0}};
    for (const auto& [name, tag] : popups)
        QObject::connect(w.as<QComboBox>(QString::fromLatin1(name)), &QComboBox::activated, pane,
                         [pane, tag = tag] { pane->popupsAction(tag); });
    for (int tag = 1; tag <= 19; ++tag)
        QObject::connect(w.as<QLineEdit>(QBZTPhotoView::numberFieldName(tag)), &QLineEdit::textEdited, pane,
                         [pane, tag] { pane->controlTextDidChange(tag); });
    for (const char* f : {"dateTakenFld1", "dateTakenFld2", "cameraModelFld", "iPhotoAlbumFld"})
        QObject::connect(w.as<QLineEdit>(QString::fromLatin1(f)), &QLineEdit::textEdited, pane,
                         [pane] { pane->controlTextDidChange(0); });
    for (const char* c : {"locationLatCheck", "locationLonCheck", "pixelSizeWidthCheck", "pixelSizeHeightCheck"}) {
        const QString name = QString::fromLatin1(c);
        QObject::connect(w.as<QCheckBox>(name), &QCheckBox::clicked, pane, [pane, name] { pane->otherChecksAction(name); });
    }
    for (const char* c : {"pixelSizeWidthSameCheck", "pixelSizeHeightSameCheck", "iPhotoDeadRecsCheck"})
        QObject::connect(w.as<QCheckBox>(QString::fromLatin1(c)), &QCheckBox::clicked, pane,
                         [pane] { pane->basicAction(0); });
    QObject::connect(w.as<QCheckBox>("iPhotoAlbumCheck"), &QCheckBox::clicked, pane, [pane] { pane->basicAction(6); });
    QObject::connect(w.groups.value("cameraModelMakeMtx"), &QButtonGroup::idClicked, pane,
                     [pane](int) { pane->cameraModelMakeMtxAction(); });
    QButtonGroup* camera = w.groups.value("cameraModelMtx");
    QObject::connect(pane, &QBZTPhotoView::cameraTitlesChanged, view,
                     [camera](const QStringList& titles, double width) {
                         const auto buttons = camera->buttons();
                         for (QAbstractButton* b : buttons) {
                             const int id = camera->id(b);
                             if (id >= 0 && id < titles.size())
                                 b->setText(titles[id]);
                             b->setMinimumWidth(qMax(int(width), b->sizeHint().width()));
                         }
                     });
    finish(w, pane);
    pane->setCameraModelMtxTitle();
    return view;
}

bool BuildMediaPaneView(QBZTCriteriaSuperview* pane)
{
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
