// Shows the shared parts of the criteria panes with real criteria:
//   - a pane with an open criterion and a closed one whose sentence is too
//     long for its box (cut title, the sentence as tool tip);
//   - the criteria summary of two panes, one sentence invalid (red);
//   - the summary without criteria.
//
//   bench_criteria_gallery              opens the samples
//   bench_criteria_gallery --shots DIR  writes a PNG of each into DIR
//                                       (use QT_QPA_PLATFORM=offscreen)
#include "criteria/QBZTCriteriaSuperview.h"
#include "criteria/QBZTSummaryText.h"
#include "criteria/ui/CriteriaWidgetControls.h"
#include "criteria/ui/QBZTCriteriaPaneView.h"
#include "criteria/ui/QBZTSearchTextView.h"
#include "foundation/QBDateUtilities.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextStream>
#include <QVBoxLayout>

using namespace ferrow;

namespace {

// A pane whose logic is the shared base over the widgets it was given.
class GalleryPane : public QBZTCriteriaSuperview {
public:
    // The name and number go both to the base and into dict_, because readers of allDicts() see
    // only dict_. The two must stay equal: change one and the pane and its posted fragment would
    // disagree.
    GalleryPane(int number, const QString& title, const QString& tableName, int count)
    {
        setPaneTag(number);
        setName(title);
        dict_.name = title;
        dict_.senderViewTag = number;
        dict_.allNamesDicts = namesFromStringTable(tableName, count);
    }
    // Returns a copy, so changing the result leaves the pane as it was. The samples fill dict_
    // directly instead.
    PaneDict allDicts() override { return dict_; }
    // Opens up the base's title update to the samples, which call it after each change that can
    // alter a title: a new box size, or a criterion opened or closed.
    void refreshTitles() { updateAllCheckButtons(); }
    PaneDict dict_;
};

// Makes widgets for one pane view and wraps each in a CriteriaControl. The helpers return the
// control, not the widget, so a caller who wants to place the widget reads last before the next
// popup, field or label call overwrites it. matrix leaves last alone, because it puts its buttons
// into the grid itself.
struct Builder {
    QBZTCriteriaPaneView* view;
    QWidget* last = nullptr;  // the widget made last

    // Passes ownership to the view. Give it only a freshly made control that nothing else owns, or
    // it would be deleted twice.
    CriteriaControl* keep(CriteriaControl* c) { return view->keep(std::unique_ptr<CriteriaControl>(c)); }

    // Same / unique / value radio cells with their titles.
    CriteriaControl* matrix(QWidget* box, QGridLayout* grid, int index, const QStringList& titles, int selected)
    {
        // The button ids are the positions in titles, so with three titles selected must be 0, 1
        // or 2. With another number group->button() returns null and the setChecked call below
        // crashes.
        auto* group = new QButtonGroup(box);
        auto* cells = new QVBoxLayout;
        for (int tag = 0; tag < titles.size(); ++tag) {
            auto* b = new QRadioButton(titles[tag], box);
            group->addButton(b, tag);
            cells->addWidget(b);
        }
        group->button(selected)->setChecked(true);
        // The buttons fill column 0 over rows 0 to 3, which leaves column 1 onwards free for the
        // popup, fields and check boxes of the same criterion.
        grid->addLayout(cells, 0, 0, 4, 1, Qt::AlignTop);
        return keep(new MatrixControl(group, index));
    }
    CriteriaControl* popup(QWidget* box, const QList<QPair<int, QString>>& items, int selected)
    {
        auto* combo = new QComboBox(box);
        for (const auto& item : items)
            combo->addItem(item.second, item.first);
        // selected is the operator number stored as item data, not a position. In kDateOps the
        // number 7 is found at position 6, "is between". A number missing from the list gives -1,
        // which leaves the combo box without a selection.
        combo->setCurrentIndex(combo->findData(selected));
        last = combo;
        return keep(new PopUpControl(combo));
    }
    CriteriaControl* field(QWidget* box, const QString& text)
    {
        auto* edit = new QLineEdit(text, box);
        edit->setMinimumWidth(90);
        last = edit;
        return keep(new FieldControl(edit));
    }
    CriteriaControl* label(QWidget* box, const QString& text)
    {
        auto* l = new QLabel(text, box);
        last = l;
        return keep(new LabelControl(l));
    }
};

// Each pair is the operator number and its title. Code selects by number, so rows can be reordered
// freely, but a changed number also has to be changed in the samples that pass it.
const QList<QPair<int, QString>> kTextOps{{1, "contains"}, {2, "starts with"}, {3, "ends with"},
                                           {4, "is"},       {5, "is not"},      {6, "does not contain"}};
const QList<QPair<int, QString>> kDateOps{{1, "is"},        {2, "is before"}, {3, "is after"}, {4, "is not"},
                                           {5, "is today"},  {6, "is yesterday"}, {7, "is between"},
                                           {8, "is not between"}};

// Formats the date through the shared date utilities rather than with a fixed pattern, so the text
// in the fields, and with it the picture, can vary with the locale.
QString longDate(int y, int m, int d)
{
    return QBDateUtilities::sharedControl().localeFormattedDateStringWithDate(QDate(y, m, d).startOfDay(),
                                                                              QBDateStyleLong);
}

// The Common attributes sample: name open, modification date closed.
struct CommonSample {
    GalleryPane pane{0, "Common attributes", "Common", 3};
    QBZTCriteriaPaneView* view = new QBZTCriteriaPaneView(0, "Common attributes");

    // Builds both criteria first, then gives the pane their controls and main views, and only then
    // sizes the boxes and refreshes the titles. The controls are listed in the order of the
    // addCriterion calls, name before date, so that position 0 means the same criterion in both
    // lists.
    CommonSample()
    {
        view->setFixedWidth(360);
        Builder b{view};
        // Name, open.
        auto* nameBox = new QWidget;
        auto* g = new QGridLayout(nameBox);
        CriteriaControl* m = b.matrix(nameBox, g, 0, {"with the same name", "with a unique name", "name"}, 2);
        CriteriaControl* op = b.popup(nameBox, kTextOps, 2);
        g->addWidget(b.last, 0, 1);
        CriteriaControl* f1 = b.field(nameBox, "Invoice");
        g->addWidget(b.last, 1, 1);
        auto* noExt = new QCheckBox("without extension", nameBox);
        auto* diff = new QCheckBox("allow differences", nameBox);
        g->addWidget(noExt, 2, 1);
        g->addWidget(diff, 3, 1);
        ControlsDict name(1);
        name.set("matrix", m).set("popup1", op).set("field1", f1)
            .set("check1", b.keep(new ButtonControl(noExt))).set("check2", b.keep(new ButtonControl(diff)));
        view->addCriterion("Name", nameBox);

        // Modification date, closed: "is between" two dates.
        auto* dateBox = new QWidget;
        auto* dg = new QGridLayout(dateBox);
        CriteriaControl* dm = b.matrix(dateBox, dg, 1, {"same modification date", "unique modification date", "modification date"}, 2);
        // Operator 7, "is between", is the reason for two date fields with "and" between them. The
        // popup spans columns 1 to 3 above, and the three widgets share row 1 below it.
        CriteriaControl* dop = b.popup(dateBox, kDateOps, 7);
        dg->addWidget(b.last, 0, 1, 1, 3);
        CriteriaControl* d1 = b.field(dateBox, longDate(2023, 1, 1));
        dg->addWidget(b.last, 1, 1);
        CriteriaControl* and1 = b.label(dateBox, "and");
        dg->addWidget(b.last, 1, 2);
        CriteriaControl* d2 = b.field(dateBox, longDate(2024, 6, 30));
        dg->addWidget(b.last, 1, 3);
        ControlsDict modified(2);
        modified.set("matrix", dm).set("popup1", dop).set("field1", d1).set("field2", d2).set("stringField1", and1);
        view->addCriterion("Modification date", dateBox);

        for (const auto& row : view->rows())
            row.check->setChecked(true);
        pane.dict_.allControlsDicts = {name, modified};
        pane.dict_.allMainDictsViews = view->mainViews();
        view->setBoxOpen(0, true);
        // The view has not been shown yet, so no layout pass has sized the boxes. They get 340
        // pixels, inside the view's fixed 360, before the titles are worked out, since a long
        // sentence is cut to fit its box.
        for (const auto& row : view->rows())
            row.box->resize(340, row.box->sizeHint().height());
        pane.refreshTitles();
        // A title depends on whether its criterion is open, so each click on a triangle works the
        // titles out again. The lambda keeps this, so the sample must not be copied or moved and
        // must stay alive as long as the view can send the signal.
        QObject::connect(view, &QBZTCriteriaPaneView::triangleClicked, [this](int) { pane.refreshTitles(); });
    }
};

// A Music paragraph: artist contains "Bach", year left empty with "is".
struct MusicSample {
    // The pane logic runs here on PlainControl objects, with no pane view behind them. That is
    // enough to produce a summary fragment.
    GalleryPane pane{3, "Music", "Music", 6};
    std::vector<std::unique_ptr<PlainControl>> owned;

    // The vector holds pointers to the controls, so they stay at their addresses when it grows,
    // and the raw pointers stored in the dictionaries remain valid as long as the sample lives.
    PlainControl* make(CriteriaControl::Kind kind, int tag = 0)
    {
        owned.push_back(std::make_unique<PlainControl>(kind, tag));
        return owned.back().get();
    }
    MusicSample()
    {
        using K = CriteriaControl::Kind;
        // withItems returns a reference, and the & in front turns it back into the pointer that
        // set() takes. The same form is used for withText and withState below.
        auto textOps = [&](int selected) {
            QList<CriteriaControl::Item> items;
            for (const auto& op : kTextOps)
                items.append({op.first, op.second});
            return &make(K::PopUp)->withItems(items, selected);
        };
        auto matrix = [&](const QString& what, int index) {
            return &make(K::Matrix, index)->withItems({{0, "same " + what}, {1, "unique " + what}, {2, what}}, 2);
        };
        ControlsDict artist(11);
        artist.set("matrix", matrix("artist", 1)).set("popup1", textOps(1))
            .set("field1", &make(K::TextField)->withText("Bach, Johann Sebastian"));
        ControlsDict year(14);
        // The popup selects number 2, "is before", and the field holds the two digits "19".
        year.set("matrix", matrix("year", 4))
            .set("popup1", &make(K::PopUp)->withItems({{1, "is"}, {2, "is before"}, {3, "is after"}}, 2))
            .set("field1", &make(K::TextField)->withText("19"));
        // The dictionaries without controls keep the positions aligned: artist is at 1 and year at
        // 4, matching the check boxes made in the loop below and the indexes given to their
        // matrices.
        pane.dict_.allControlsDicts = {ControlsDict(10), artist, ControlsDict(12), ControlsDict(13), year};
        // Only the check boxes at 1 and 4 are ticked. The first and last member of each entry are
        // null, as this sample has no such widgets.
        for (int i = 0; i < 5; ++i)
            pane.dict_.allMainDictsViews.insert(i, {nullptr, &make(K::CheckBox, i)->withState(i == 1 || i == 4), nullptr});
    }
};

// Pairs each widget with the base name of its PNG. The returned pointers include common.view, so
// common has to outlive the list.
QList<QPair<QString, QWidget*>> buildSamples(CommonSample& common, MusicSample& music)
{
    QList<QPair<QString, QWidget*>> shots;
    shots.append({"criteria_pane_open_and_closed", common.view});

    // The summary of both panes: the fragments the panes post, joined.
    SummaryCollector collector;
    collector.start();
    collector.add(common.pane.summaryFragmentWithDict(common.pane.allDicts()));
    collector.add(music.pane.summaryFragmentWithDict(music.pane.allDicts()));
    // Panes 0 and 3 have just added their fragments; these empty ones complete the tags 0 to 5, so
    // the collector has heard from all six panes before summary() is read.
    for (int pane : {1, 2, 4, 5})
        collector.add({{"criteriaString", QString()}, {"attributes", QString()}, {"senderViewTag", pane}});
    auto* summary = new QBZTSearchTextView;
    summary->setObjectName("summary");
    summary->setFixedSize(320, 300);
    summary->showSummary(collector.summary());
    shots.append({"criteria_summary_two_panes", summary});

    auto* empty = new QBZTSearchTextView;
    empty->setObjectName("summaryEmpty");
    empty->setFixedSize(320, 110);
    empty->setNoCriteriaText("No criteria chosen.\nTick a criterion in the panes to describe the search.");
    empty->showSummary({});
    shots.append({"criteria_summary_no_criteria", empty});
    return shots;
}

} // namespace

// The QApplication comes first because the samples create widgets. With --shots the exit code is 0
// when all images were saved, 1 when one was not, and 2 when the folder is missing from the
// command line.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    CommonSample common;
    MusicSample music;
    const QList<QPair<QString, QWidget*>> shots = buildSamples(common, music);

    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i >= 0) {
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_criteria_gallery --shots DIR\n";
            return 2;
        }
        const QDir dir(args.at(i + 1));
        QDir().mkpath(dir.path());
        QTextStream out(stdout);
        int written = 0;
        for (const auto& shot : shots) {
            QWidget* w = shot.second;
            w->show();
            // Only the pane view is fitted to its content, as the summaries have fixed sizes. The
            // titles are refreshed after that, because the new size can change where a sentence is
            // cut.
            if (w == common.view)
                w->adjustSize();
            if (w == common.view)
                common.pane.refreshTitles();
            QApplication::processEvents();
            const QString path = dir.filePath(shot.first + QStringLiteral(".png"));
            if (w->grab().save(path)) {
                out << path << '\n';
                ++written;
            }
        }
        // The tool tip of the closed criterion, for the record.
        out << "tool tip: " << common.view->rows()[1].check->toolTip() << '\n';
        return written == shots.size() ? 0 : 1;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ferrow criteria gallery"));
    auto* row = new QHBoxLayout(&window);
    // Adding a widget to the layout makes it a child of window, which then deletes it. window is
    // declared after common, so it goes first, and the view is gone before the pane its signal
    // refers to.
    for (const auto& shot : shots)
        row->addWidget(shot.second, 0, Qt::AlignTop);
    window.show();
    return app.exec();
}
