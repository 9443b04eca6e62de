// The smart-basket panel over a result window of a real duplicates search:
// the basket column's "new smart basket" request opens the sheet, a basket is
// created from two panes (with a location-label row), and the column's
// "modify" request opens it again. The panes here are small widget panes of
// the gallery's own, registered as the panel's panes.
//   bench_sbpanel_gallery              opens the window
//   bench_sbpanel_gallery --shots DIR  writes sbpanel-create.png,
//                                      sbpanel-modify.png (QT_QPA_PLATFORM=offscreen)
#include "GalleryPreferences.h"
#include "GalleryShots.h"
#include "GalleryResultWindow.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "criteria/ui/CriteriaWidgetControls.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"
#include "smartbaskets/ui/SBMultiPopUpControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextStream>

using namespace ferrow;

namespace {

using namespace gallery;

// A pane whose rows are real widgets behind the criteria adapters.
class GalleryPane : public QBZTSBCriteriaSuperview {
public:
    // One line of the pane: its check box and the controls beside it, stored by key such as
    // "popup1" under the criterion's number. Both hold plain pointers; the adapters belong to the
    // pane's own list.
    struct Row {
        CriteriaControl* check;
        ControlsDict controls;
    };

    // The title band takes row 0 across six columns, so the criteria rows begin at row 1.
    // Observation starts last, when the frame and its layout exist.
    GalleryPane(int tag, const QString& title)
    {
        setPaneTag(tag);
        setName(title);
        view = new QFrame;
        view->setFrameShape(QFrame::StyledPanel);
        view->setStyleSheet(QStringLiteral("QFrame { background: #f4f4f4; }"));
        grid = new QGridLayout(view);
        auto* band = new QLabel(title, view);
        QFont f = band->font();
        f.setBold(true);
        band->setFont(f);
        grid->addWidget(band, 0, 0, 1, 6);
        startObservingInstall();
    }
    // The frame is handed to the sheet as a child, so the sheet may delete it first. The guarded
    // pointer is then null and this delete does nothing; otherwise the pane deletes the frame
    // itself.
    ~GalleryPane() override { delete view.data(); }
    bool isFlipped() const override { return false; }

    // Takes ownership of an adapter and returns the plain pointer for use in a row. The pointer
    // stays good when the list grows, because the list moves its unique pointers and not the
    // adapters.
    template <typename T>
    T* own(T* control)
    {
        adapters.emplace_back(control);
        return control;
    }
    // Adds a checked line and returns a reference into the row list. Adding another row can move
    // the list's storage, so a row's popups and fields have to be added before the next addRow.
    // The check tag and the criterion number are separate: the year row has check tag 2 and
    // criterion 32.
    Row& addRow(int checkTag, int criterionTag, const QString& title)
    {
        auto* box = new QCheckBox(title, view);
        setCriterionTag(box, checkTag);
        // The row count is read before the box is added, so it is the first free line: 1 after the
        // title band, then 2. The add functions below use the count minus one, which is the line
        // of the latest row.
        const int line = grid->rowCount();
        grid->addWidget(box, line, 0);
        Row r{own(new ButtonControl(box)), ControlsDict(criterionTag)};
        rows.append(r);
        const int index = rows.size() - 1;
        // The lambda keeps the index and not a reference, since the list may move its rows. With
        // the frame as context the connection ends when the frame is deleted.
        QObject::connect(box, &QCheckBox::toggled, view, [this, index] { checksAction(rows[index].check); });
        column = 1;
        return rows.last();
    }
    // Puts a combo box on the latest line, so it has to be called for the row just added. Each
    // item's tag is stored as its data and the selection goes by tag, not by position; a tag that
    // isn't in the list leaves nothing selected. The signal is connected after the first
    // selection, so building a pane doesn't refresh the summary.
    void addPopUp(Row& r, const char* key, const QList<QPair<int, QString>>& items, int selected)
    {
        auto* combo = new QComboBox(view);
        for (const auto& [tag, text] : items)
            combo->addItem(text, tag);
        combo->setCurrentIndex(combo->findData(selected));
        grid->addWidget(combo, grid->rowCount() - 1, column++);
        r.controls.set(QString::fromLatin1(key), own(new PopUpControl(combo)));
        QObject::connect(combo, &QComboBox::currentIndexChanged, view, [this] { updateCriteriaSummary(); });
    }
    void addField(Row& r, const char* key, const QString& text)
    {
        auto* field = new QLineEdit(text, view);
        field->setMaximumWidth(140);
        grid->addWidget(field, grid->rowCount() - 1, column++);
        r.controls.set(QString::fromLatin1(key), own(new FieldControl(field)));
        // textEdited comes from typing and not from setText, so filling the field from code
        // doesn't refresh the summary for each field.
        QObject::connect(field, &QLineEdit::textEdited, view, [this] { updateCriteriaSummary(); });
    }
    // The multiple choice is stored under "popup2", the key that the size row uses for its unit.
    // The actions are connected one by one, so the menu has to hold its items already.
    void addMulti(Row& r, const QList<CriteriaControl::Item>& items)
    {
        QToolButton* button = makeMultiSelectPopUp(items, view);
        grid->addWidget(button, grid->rowCount() - 1, column++, 1, 2);
        r.controls.set(QStringLiteral("popup2"), own(new MultiPopUpControl(button)));
        for (QAction* a : button->menu()->actions())
            QObject::connect(a, &QAction::toggled, view, [this] { updateCriteriaSummary(); });
    }
    // Finds the box by criterion number, not by check tag. The boxes are created in row order as
    // children of the frame, so the position of the row in the list is also the position of its
    // box among the child check boxes. An unknown number gives null.
    QCheckBox* checkBox(int criterionTag)
    {
        for (const Row& r : rows)
            if (r.controls.number() == criterionTag)
                return view->findChildren<QCheckBox*>().value(rows.indexOf(r));
        return nullptr;
    }

    PaneDict allDicts() override
    {
        PaneDict p;
        for (const Row& r : rows) {
            // The dictionary is copied, so the check box added for a description goes into the
            // result and not into the row itself.
            ControlsDict c = r.controls;
            if (isForDescrString())
                c.set(QStringLiteral("check1"), r.check);
            p.allControlsDicts.append(c);
        }
        p.allNamesDicts = names;
        p.name = name();
        p.senderViewTag = paneTag();
        return p;
    }
    void criteriaValue(QVariantMap* into) override
    {
        for (const Row& r : rows)
            writeRow(r.check, r.controls, into);
    }
    // Finds the row by the adapter's address and brings its controls in line with the box. The
    // summary is refreshed after that, so it sees the row's new state.
    void checksAction(CriteriaControl* check) override
    {
        for (const Row& r : rows)
            if (r.check == check)
                updateCriteriaControl(check, r.controls);
        updateCriteriaSummary();
    }
    void setButtonsValues(const QVariantMap& criteria) override
    {
        const QSignalBlocker block(view);
        for (Row& r : rows) {
            const int tag = r.controls.number();
            const bool on = criteria.value(criterionFlagKey(tag)).toBool();
            const QVariantMap s = criteria.value(criterionStructKey(tag)).toMap();
            // Values are loaded for rows that are on. A row that is off keeps what its controls
            // held and just has its box cleared.
            if (on) {
                r.controls[QStringLiteral("popup1")]->selectTag(s.value(QStringLiteral("whichItem")).toInt());
                const QString key = criterionKeys(tag).value(1);
                if (tag == 6) {
                    const int unit = s.value(QStringLiteral("sizeScale")).toInt();
                    const qulonglong bytes = s.value(QStringLiteral("size")).toULongLong();
                    r.controls[QStringLiteral("popup2")]->selectTag(unit);
                    // The criterion holds bytes and the field shows them in the chosen unit, with
                    // thousands and not 1024. 500000 bytes in unit 1 show as 500. The division is
                    // a whole one, so 2500000 bytes in unit 2 show as 2.
                    r.controls[QStringLiteral("field1")]->setText(QString::number(bytes / (unit == 1 ? 1000 : 1000000)));
                } else if (r.controls.has(QStringLiteral("field1"))) {
                    r.controls[QStringLiteral("field1")]->setText(s.value(key).toString());
                }
                // The label row keeps a list of label numbers, and each number is the tag of an
                // item in the menu.
                if (tag == 10)
                    for (const QVariant& v : s.value(QStringLiteral("whichItems")).toList())
                        r.controls[QStringLiteral("popup2")]->setItemState(v.toInt(), 1);
            }
            r.check->setState(on ? 1 : 0);
            updateCriteriaControl(r.check, r.controls);
        }
        updateCriteriaSummary();
    }

    QPointer<QFrame> view;
    QGridLayout* grid = nullptr;
    int column = 1;
    QList<Row> rows;
    // The texts for a row are found by its check tag and not by its criterion number: the camera
    // make row, criterion 41, has its text at 6.
    NamesDict names;
    std::vector<std::unique_ptr<CriteriaControl>> adapters;
};

// indexOf in checkBox needs this comparison. Each row has its own check adapter, so the pointer
// alone identifies the row.
bool operator==(const GalleryPane::Row& a, const GalleryPane::Row& b) { return a.check == b.check; }

// Builds the sample pane for one tag with its starting values. The titles are picked by the tag
// itself, so their order has to follow the pane tags from 0 to 3. The Misc pane takes its labels
// from the controller; the others use fixed items.
GalleryPane* makePane(int tag, QBZTSBCriteriaViewCntrl* controller)
{
    static const char* const titles[] = {"Attributes", "Misc", "Music", "Photo"};
    auto* p = new GalleryPane(tag, QString::fromLatin1(titles[tag]));
    const QList<QPair<int, QString>> text{{1, "contains"}, {2, "starts with"}, {3, "ends with"}, {4, "is"}};
    switch (tag) {
    case kSBAttributesPane: {
        auto& name = p->addRow(0, 0, "name");
        p->addPopUp(name, "popup1", text, 1);
        p->addField(name, "field1", "copy");
        auto& size = p->addRow(6, 6, "size");
        p->addPopUp(size, "popup1", {{1, "is"}, {2, "less than"}, {3, "greater than"}}, 3);
        p->addField(size, "field1", "500");
        p->addPopUp(size, "popup2", {{1, "KB"}, {2, "MB"}}, 1);
        p->names[0] = QVariantMap{{"invalidString", "(type a name)"}};
        p->names[6] = QVariantMap{{"ExtraStr", "the %@ is"}, {"invalidNumber", "(type a size)"}};
        break;
    }
    case kSBMiscPane: {
        auto& label = p->addRow(0, 10, "location label");
        p->addPopUp(label, "popup1", {{1, "is"}, {2, "is not"}}, 1);
        QList<CriteriaControl::Item> items;
        // Entries that aren't label baskets are skipped. The basket's label number becomes the
        // item's tag, so a choice in the menu can be stored and restored by that number.
        for (const QVariant& v : controller->allBasketsLabel()) {
            auto* basket = qobject_cast<QBZTLabelBasketController*>(v.value<QObject*>());
            if (!basket)
                continue;
            CriteriaControl::Item item{basket->theFerrowLabel(), basket->title(), true};
            item.representedObject = QVariant::fromValue<QObject*>(basket);
            items.append(item);
        }
        p->addMulti(label, items);
        p->names[0] = QVariantMap{{"invalidString", "(choose a location)"}, {"ExtraStr", "one of"}};
        break;
    }
    case kSBMusicPane: {
        auto& song = p->addRow(0, 28, "song name");
        p->addPopUp(song, "popup1", text, 1);
        p->addField(song, "field1", "Morning");
        auto& year = p->addRow(2, 32, "year");
        p->addPopUp(year, "popup1", {{1, "is"}, {2, "before"}, {3, "after"}}, 3);
        p->addField(year, "field1", "2019");
        p->names[0] = QVariantMap{{"invalidString", "(type a title)"}};
        p->names[2] = QVariantMap{{"invalidString", "(type a year)"}};
        break;
    }
    default: {
        auto& make = p->addRow(6, 41, "camera make");
        p->addPopUp(make, "popup1", text, 1);
        p->addField(make, "field1", "");
        p->names[6] = QVariantMap{{"invalidString", "(type a make)"}};
        break;
    }
    }
    // The boxes start unchecked, so this pass puts the controls of each row into the matching
    // state before the pane is shown.
    for (GalleryPane::Row& r : p->rows)
        p->updateCriteriaControl(r.check, r.controls);
    p->initializeViewsWithWidth(560, controller);
    // The height is taken last, because the layout's hint depends on the rows added above.
    p->setFrameSize(QSize(560, p->view->sizeHint().height()));
    return p;
}

// Gives each pane tag a loader, which builds the pane, and a view factory, which hands its frame
// to the sheet. The loader ignores the width it is passed, as makePane works with 560. The
// factory's cast holds because the loaders registered here make nothing but GalleryPane objects.
void registerPanes()
{
    for (int tag = 0; tag < kSBPaneCount; ++tag) {
        RegisterSBPaneLoader(tag, [tag](double, QBZTSBCriteriaViewCntrl* c) { return makePane(tag, c); });
        RegisterSBPaneViewFactory(tag, [](QBZTSBCriteriaSuperview* pane, QWidget* parent) -> QWidget* {
            auto* p = static_cast<GalleryPane*>(pane);
            p->view->setParent(parent);
            return p->view;
        });
    }
}

// Returns the first visible sheet, or null. Hidden sheets are passed over, so a closed one isn't
// taken for the open one.
QBZTSBPanelSheet* openSheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<QBZTSBPanelSheet*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    // No value ends the program with 2, while an empty folder name means an interactive run.
    const std::optional<QString> shotsArg = ferrow::gallery::shotsFolder(app.arguments(), "bench_sbpanel_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;

    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.sbpanelgallery"));
    // The panes are registered before the panel is installed and the request for a new basket is
    // made, so the panel has loaders to call when it builds its panes.
    registerPanes();
    InstallSmartBasketPanel();
    InstallSmartBasketPanelSheet();
    QBZTBasketColumnView::installInResultWindows();

    Search search;
    const QVariantMap result = runSearch(makeTwoFolderSample(dir.path()), search);
    QBZTResultWindow* window = openFinishedResultWindow(result, {1040, 560});
    auto* column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
    if (!column)
        return 1;
    QBZTBasketCntrl& c = column->column();

    // The column's "new smart basket" request.
    c.basketAction(-2);
    settle();
    QBZTSBPanelSheet* sheet = openSheet();
    // An interactive run stays open even without a sheet; a run that writes pictures needs one and
    // ends with 1 below.
    if (shots.isEmpty())
        return showUntilQuit(app, window);
    QStringList written;
    // Events are settled before each shot, so changes made just before it are drawn.
    const auto save = [&](QWidget* w, const QString& name) {
        settle();
        saveShot(w, shots + QLatin1Char('/') + name, written);
    };
    if (!sheet)
        return 1;
    auto* vc = static_cast<QBZTSBPanelCntrl*>(c.smartWindowCntrl())->criteriaViewCntrl();
    auto* attributes = static_cast<GalleryPane*>(vc->attributesView());
    auto* misc = static_cast<GalleryPane*>(vc->miscView());
    auto* music = static_cast<GalleryPane*>(vc->musicView());
    // setChecked sends toggled when the state changes, so checksAction runs as it would after a
    // click and the row's controls follow.
    attributes->checkBox(6)->setChecked(true);
    // Two location labels.
    GalleryPane::Row& label = misc->rows[0];
    const QList<CriteriaControl::Item> labels = label.controls[QStringLiteral("popup2")]->items();
    // Takes up to two labels by their tags, so a search with a single label still works. They are
    // chosen before the row's box is checked, and the summary then includes them.
    for (int k = 0; k < labels.size() && k < 2; ++k)
        label.controls[QStringLiteral("popup2")]->setItemState(labels[k].tag, 1);
    misc->checkBox(10)->setChecked(true);
    music->checkBox(28)->setChecked(true);
    sheet->nameField()->setText(QStringLiteral("Large songs"));
    // The name is given to the panel as well as to the field, since text set from code isn't typed
    // input.
    static_cast<QBZTSBPanelCntrl*>(c.smartWindowCntrl())->setNameFieldText(QStringLiteral("Large songs"));
    save(sheet, QStringLiteral("sbpanel-create.png"));
    sheet->createButton()->click();
    settle();
    save(window, QStringLiteral("sbpanel-created-in-column.png"));

    // The column's "modify" request for the new basket.
    c.modifyAction(QStringLiteral("Large songs"), QVariant());
    settle();
    // The sheet is looked up afresh, because the earlier pointer belongs to the sheet of the
    // create step.
    sheet = openSheet();
    if (sheet) {
        // This adds the year row, "after 2019" from the pane's starting values, through the same
        // Music pane as before. It relies on the panel keeping its panes between the two requests.
        music->checkBox(32)->setChecked(true);
        save(sheet, QStringLiteral("sbpanel-modify.png"));
        sheet->closeButton()->click();
    }

    QTextStream out(stdout);
    for (const QString& f : written)
        out << f << '\n';
    // The window is deleted while the preferences are still set, and the global pointer is cleared
    // before the local object goes.
    delete window;
    SetGlobalPrefs(nullptr);
    // Three pictures make a full run: the create sheet, the window with the new basket and the
    // modify sheet. If the second sheet doesn't open there are two, and the program ends with 1.
    return written.size() == 3 ? 0 : 1;
}
