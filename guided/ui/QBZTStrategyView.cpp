/*
 * Builds the strategy wizard that lies over the criteria view: a box for each step of the
 * controller, filled with controls chosen by the step's class or, failing that, its number. The
 * step objects hold the state; the controls pass user input to a step's setters and read the step
 * again when it signals a change. Most controls listen to signals that Qt sends for user actions
 * alone, so a refresh does not come back as input; the kind list needs a flag for that. The
 * closures keep plain pointers to the steps, so the widgets must not outlive the controller. The
 * application chooser is set apart from this, through installHooks.
 */
#include "guided/ui/QBZTStrategyView.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/FinderLabels.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/ui/KindTableView.h"
#include "foundation/ui/ViewStateBinding.h"
#include "guided/QBZTStrategyCntrl.h"
#include "platform/StringTable.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ferrow {

namespace {

QString T(const QString& key) { return StringTable::localized(key, QStringLiteral("StrategyMaker")); }
// Decodes the literal as UTF-8, which keys with an ellipsis such as "Save…" need to reach the
// table intact.
QString T(const char* key) { return T(QString::fromUtf8(key)); }

constexpr int kHeaderHeight = 22;

QIcon iconOf(const QString& path)
{
    // An empty path gives a null icon without asking for the document's kind; iconWithLabel checks
    // for the empty pixmap that follows from it.
    return path.isEmpty() ? QIcon() : QBDocumentKinds::iconForItemPath(path);
}

QImage labelImage(int label)
{
    const QList<QImage> images = Labelmages_Small();
    // A label outside the list gives a null image, which callers read as "no mark": with 8 images,
    // both -1 and 8 do so.
    return label >= 0 && label < images.size() ? images.at(label) : QImage();
}

// The item's icon followed by the label image of its location.
QIcon iconWithLabel(const QString& path, int label)
{
    const QImage mark = labelImage(label);
    const QPixmap icon = iconOf(path).pixmap(16, 16);
    if (mark.isNull())
        return QIcon(icon);
    // The icon takes x 0 to 15 and the mark x 20 to 31, with 2 pixels above and below it. Views
    // showing these icons set their icon size to 34 by 16, or the pair would be scaled down.
    QPixmap both(34, 16);
    // A new pixmap's content is undefined, so the gap between the two images has to be cleared
    // first.
    both.fill(Qt::transparent);
    QPainter p(&both);
    if (!icon.isNull())
        p.drawPixmap(0, 0, icon);
    p.drawImage(QRect(20, 2, 12, 12), mark);
    // The painter must let go of the pixmap before it is copied into the icon.
    p.end();
    return QIcon(both);
}

// ---- The box of a step ----

class StepBox : public QWidget {
public:
    // The step's number selects its texts and its object name: step 11 reads "Step11Title" and
    // "Step11Text" and is called "strategyStep11". The step is borrowed, not owned.
    StepBox(QBZTSMSuperview* step, QWidget* parent) : QWidget(parent), step_(step)
    {
        setObjectName(QStringLiteral("strategyStep%1").arg(step->stepIndex()));
        auto* outer = new QVBoxLayout(this);
        // The top margin of 36 keeps the layout clear of the title band, which DrawStrategyStepBox
        // paints from 4.2 to 26.2. The title is therefore not in the layout but placed by hand.
        outer->setContentsMargins(18, kHeaderHeight + 14, 22, 14);
        outer->setSpacing(8);
        title_ = new QLabel(T(QStringLiteral("Step%1Title").arg(step->stepIndex())), this);
        title_->setObjectName(QStringLiteral("stepTitle"));
        QFont f = title_->font();
        f.setBold(true);
        title_->setFont(f);
        QPalette pal = title_->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        title_->setPalette(pal);
        title_->setGeometry(14, 8, 480, kHeaderHeight - 2);
        auto* text = new QLabel(T(QStringLiteral("Step%1Text").arg(step->stepIndex())), this);
        text->setObjectName(QStringLiteral("stepText"));
        text->setWordWrap(true);
        outer->addWidget(text);
        // The builders append their controls here in the order they should appear. The stretch
        // added after this layout takes the spare height and keeps them together at the top.
        content_ = new QVBoxLayout;
        content_->setSpacing(6);
        outer->addLayout(content_);
        outer->addStretch(1);
        bindViewState(step->view(), this);
    }
    QVBoxLayout* content() const { return content_; }
    QBZTSMSuperview* step() const { return step_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        DrawStrategyStepBox(p, rect());
    }
    // The title lies outside the layout, so its width has to follow the box here.
    void resizeEvent(QResizeEvent*) override { title_->setGeometry(16, 8, width() - 40, kHeaderHeight - 2); }

private:
    QBZTSMSuperview* step_;
    QLabel* title_;
    QVBoxLayout* content_;
};

// A pop-up of a step's items, following the step.
TagComboBox* addPopup(StepBox* box, QBZTSMPopupStep* step)
{
    // Entries are matched by tag and not by index, because a separator takes up an index too:
    // after one item and a separator, the second item sits at index 2.
    auto* popup = new TagComboBox(box);
    popup->setObjectName(QStringLiteral("popup"));
    for (const StepChoice& c : step->popupItems()) {
        if (c.isSeparator())
            popup->insertSeparator(popup->count());
        else
            popup->addItemWithTag(T(c.titleKey), c.tag);
    }
    popup->selectItemWithTag(step->popupTag());
    // activated is sent when the user picks an entry, not when code selects one, so the update
    // below does not call popupAction again.
    QObject::connect(popup, &QComboBox::activated, step, [popup, step](int) { step->popupAction(popup->selectedTag()); });
    QObject::connect(step, &QBZTSMSuperview::changed, popup, [popup, step] {
        if (popup->selectedTag() != step->popupTag())
            popup->selectItemWithTag(step->popupTag());
    });
    box->content()->addWidget(popup, 0, Qt::AlignLeft);
    return popup;
}

// Radio cells with the given tags.
QButtonGroup* addMatrix(StepBox* box, const QList<StepChoice>& cells, int selected,
                        const std::function<void(int)>& choose)
{
    // The buttons' ids are the tags, which lets a click and a later lookup use the same number. A
    // tag must not be -1, as the group would then assign an id of its own.
    auto* group = new QButtonGroup(box);
    for (const StepChoice& c : cells) {
        auto* b = new QRadioButton(T(c.titleKey), box);
        b->setObjectName(QStringLiteral("cell%1").arg(c.tag));
        group->addButton(b, c.tag);
        // If no cell has the selected tag, the matrix starts with nothing checked.
        b->setChecked(c.tag == selected);
        box->content()->addWidget(b);
    }
    // idClicked answers to clicks and not to setChecked, so followMatrix can move the choice
    // without reporting it back. The lambda copies the function because it runs long after this
    // call has returned.
    QObject::connect(group, &QButtonGroup::idClicked, box, [choose](int id) { choose(id); });
    return group;
}

// Keeps the checked cell in line with the step. The object passed must really be a
// QBZTSMSuperview, since the cast is not checked at run time. The tag is asked for anew at each
// change; one without a button leaves the choice as it was.
void followMatrix(QButtonGroup* group, QObject* step, const std::function<int()>& tag)
{
    QObject::connect(static_cast<QBZTSMSuperview*>(step), &QBZTSMSuperview::changed, group, [group, tag] {
        if (QAbstractButton* b = group->button(tag()))
            b->setChecked(true);
    });
}

// The kind list of a family step.
void addKindList(StepBox* box, QBZTSMKindFamilyStep* step)
{
    // The item model is a copy of the step's list, filled again when the list reloads or changes
    // its title. The selection travels both ways, from the list to the table and back.
    auto* view = new QTableView(box);
    view->setObjectName(QStringLiteral("kindList"));
    auto* model = new QStandardItemModel(view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // In this mode a click toggles one row and leaves the others selected, with no modifier key
    // needed.
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->setDefaultSectionSize(18);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFixedHeight(QBZTSMSuperview::kListHeight - 10);
    QBZTSMKindList* list = step->list();
    // Set while either side is writing to the other, so that the echo is ignored. It is shared
    // because the lambdas using it live on after this function.
    auto syncing = std::make_shared<bool>(false);
    auto reload = [model, list, view, syncing] {
        *syncing = true;
        // Clearing also drops the columns and the header, which is why both are set up again on
        // each reload.
        model->clear();
        model->setColumnCount(1);
        for (const QString& r : list->rows())
            model->appendRow(new QStandardItem(r));
        const ChooserColumnTitle t = list->columnTitle();
        // U+FFFC is the placeholder character for an embedded object. The header shows the icon
        // separately, so the character is taken out of the text.
        auto* header = new QStandardItem(QString(t.text).remove(QChar(0xFFFC)));
        if (!t.icon.isNull())
            header->setIcon(QPixmap::fromImage(t.icon));
        model->setHorizontalHeaderItem(0, header);
        view->clearSelection();
        for (int r : list->selectedRows())
            view->selectionModel()->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        *syncing = false;
    };
    reload();
    QObject::connect(list, &QBZTSMKindList::reloaded, view, reload);
    QObject::connect(list, &QBZTSMKindList::titleChanged, view, reload);
    // Follows a selection changed in the list itself. When the change came from the table, the
    // flag is still set and the table is left alone.
    QObject::connect(list, &QBZTSMKindList::selectionChanged, view, [view, model, list, syncing] {
        if (*syncing)
            return;
        *syncing = true;
        view->clearSelection();
        for (int r : list->selectedRows())
            view->selectionModel()->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        *syncing = false;
    });
    // Needs the selection model that setModel created, so it has to come after that call; another
    // setModel would leave this connection on the old one.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [view, list, syncing] {
        if (*syncing)
            return;
        QList<int> rows;
        for (const QModelIndex& i : view->selectionModel()->selectedRows())
            rows << i.row();
        *syncing = true;
        // The whole selection is handed over, not the difference, so an empty list means that
        // nothing is selected any more.
        list->setSelectedRows(rows);
        *syncing = false;
    });
    // A small step hides its table. This runs once now and again at each change, because the size
    // can change with the pop-up's choice.
    auto visibility = [view, step] { view->setVisible(!step->isSmall()); };
    visibility();
    QObject::connect(step, &QBZTSMSuperview::changed, view, visibility);
    box->content()->addWidget(view);
    // Document steps get a note as well, shown for as long as they are gathering.
    if (auto* doc = qobject_cast<QBZTSMDocument*>(step)) {
        auto* note = new QLabel(T("Gathering the kinds of documents…"), box);
        note->setObjectName(QStringLiteral("gatheringNote"));
        note->setVisible(doc->isGathering());
        QObject::connect(doc, &QBZTSMSuperview::changed, note, [note, doc] { note->setVisible(doc->isGathering()); });
        box->content()->addWidget(note);
    }
}

// ---- Location rows of steps 11 and 13 ----

class LocationRowsModel : public QAbstractTableModel {
public:
    // The model stores no rows: it calls the first function whenever it needs them and sends a
    // changed check to the second. The step stays the one place where the data lives, and the view
    // has to be told through reset() when it changes.
    LocationRowsModel(std::function<QVariantList()> rows, std::function<void(int, bool)> check, QObject* parent)
        : QAbstractTableModel(parent), rows_(std::move(rows)), check_(std::move(check))
    {
    }
    // A table's cells have no children, so a valid parent must report 0 rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_().size()); }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The rows are counted afresh, since the step's list may have become shorter after the
        // index was made.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const QVariantMap row = rows_().value(index.row()).toMap();
        const LocationRowDisplay d = DisplayOfLocationRow(row);
        // Column 0 carries the check box and no text; the location's text, icon and tool tip
        // belong to column 1.
        if (index.column() == 0) {
            if (role == Qt::CheckStateRole)
                return row.value(QStringLiteral("isChecked")).toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return d.text;
        case Qt::DecorationRole:
            return iconWithLabel(d.iconPath, d.label);
        case Qt::ToolTipRole:
            return QStringLiteral("%1 (%2)").arg(d.text).arg(d.label);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Without this flag the view would draw the box but not let the user toggle it.
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
            return false;
        // Anything but fully checked counts as off.
        check_(index.row(), value.toInt() == Qt::Checked);
        // Both columns are announced, so the location's cell is drawn again along with its check.
        emit dataChanged(index, index.siblingAtColumn(1));
        return true;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QString() : T("Location");
    }
    // Nothing happens between the two calls because there is no copy to refill: the reset makes
    // the views drop what they know and ask for the rows again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    std::function<QVariantList()> rows_;
    std::function<void(int, bool)> check_;
};

QTableView* addLocationRows(StepBox* box, QBZTSMSuperview* step, std::function<QVariantList()> rows,
                            std::function<void(int, bool)> check)
{
    auto* view = new QTableView(box);
    view->setObjectName(QStringLiteral("locationRows"));
    // The closures move into the model, and the view owns the model, so all of them go together
    // with the box.
    auto* model = new LocationRowsModel(std::move(rows), std::move(check), view);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    view->horizontalHeader()->resizeSection(0, 26);
    view->horizontalHeader()->setStretchLastSection(true);
    // The check boxes are the sole choice in these rows; a highlighted row would have no meaning.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setIconSize(QSize(34, 16));
    view->setFixedHeight(QBZTSMSuperview::kListHeight);
    // A change to the step refreshes the whole table, as the signal does not say which rows it
    // concerns.
    QObject::connect(step, &QBZTSMSuperview::changed, model, [model] { model->reset(); });
    box->content()->addWidget(view);
    return view;
}

// ---- Drops of sub-locations ----

class KeepTree : public QTreeWidget {
public:
    KeepTree(QBZTSMKeep* step, QWidget* parent) : QTreeWidget(parent), step_(step)
    {
        setObjectName(QStringLiteral("keepTree"));
        setHeaderLabel(T("Folders kept out of the basket"));
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setFixedHeight(QBZTSMSuperview::kListHeight);
        setIconSize(QSize(34, 16));
        // The tree follows its own signal and not the general changed one, so other changes to the
        // step leave its selection alone.
        connect(step, &QBZTSMKeep::treeChanged, this, &KeepTree::rebuild);
        rebuild();
    }
    // Builds two levels: the locations, and under each the folders kept out of it. Every item is
    // entered in nodes_ with the step's node it stands for.
    void rebuild()
    {
        clear();
        // clear() has deleted the items, so the old keys point to nothing and must go before new
        // ones are entered.
        nodes_.clear();
        for (const auto& location : step_->root().child) {
            // Shows the last part of the path, "Music" for "/data/Music"; the tool tip holds the
            // full path, which tells apart folders of the same name.
            auto* item = new QTreeWidgetItem(this, {location->path.section('/', -1)});
            item->setIcon(0, iconWithLabel(location->path, location->label));
            item->setToolTip(0, location->path);
            // The node still belongs to the step. This pointer is good until the step alters its
            // tree, after which treeChanged has to bring about a rebuild.
            nodes_.insert(item, location.get());
            for (const auto& kept : location->child) {
                auto* k = new QTreeWidgetItem(item, {kept->path.section('/', -1)});
                k->setIcon(0, iconWithLabel(kept->path, kept->label));
                k->setToolTip(0, kept->path);
                nodes_.insert(k, kept.get());
            }
            item->setExpanded(true);
        }
    }
    // Translates the selected items into the step's nodes. A location and a folder under it can
    // both be in the result.
    QList<const KeepNode*> selectedNodes() const
    {
        QList<const KeepNode*> out;
        for (QTreeWidgetItem* i : selectedItems())
            out << nodes_.value(i);
        return out;
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { accept(e, e->mimeData(), e->position().toPoint()); }
    void dragMoveEvent(QDragMoveEvent* e) override { accept(e, e->mimeData(), e->position().toPoint()); }
    // QTreeWidget's own drop handling is not called, so no item is inserted here; new ones appear
    // through rebuild. The step decides whether the drop is taken.
    void dropEvent(QDropEvent* e) override
    {
        if (step_->acceptDrop(e->mimeData(), LocationRowViewOfDrag(e->source(), this)))
            e->acceptProposedAction();
        else
            e->ignore();
    }

private:
    void accept(QDropEvent* e, const QMimeData* data, const QPoint& pos)
    {
        // Over the empty area itemAt returns null, which is not a key, so the step gets a null
        // node. The position already is in the viewport's coordinates, as itemAt expects.
        const KeepNode* on = nodes_.value(itemAt(pos));
        if (step_->validateDrop(data, LocationRowViewOfDrag(e->source(), this), on))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    QBZTSMKeep* step_;
    QHash<QTreeWidgetItem*, const KeepNode*> nodes_;
};

// The flat counterpart of KeepTree for step 15. Its rows stand in the order of the step's items,
// so a row number is enough to name an item to the step.
class MarkCopyList : public QListWidget {
public:
    MarkCopyList(QBZTSMMarkCopy* step, QWidget* parent) : QListWidget(parent), step_(step)
    {
        setObjectName(QStringLiteral("markCopyList"));
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setFixedHeight(QBZTSMSuperview::kListHeight);
        // Here any change to the step rebuilds the list, which also drops its selection.
        connect(step, &QBZTSMSuperview::changed, this, &MarkCopyList::rebuild);
        rebuild();
    }
    void rebuild()
    {
        clear();
        for (const QString& p : step_->items())
            addItem(new QListWidgetItem(iconOf(p), p));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { check(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { check(e); }
    // As in the tree, the list adds nothing by itself: the step takes the data, and the rows come
    // from rebuild.
    void dropEvent(QDropEvent* e) override
    {
        if (step_->acceptDrop(e->mimeData(), LocationRowViewOfDrag(e->source(), this)))
            e->acceptProposedAction();
        else
            e->ignore();
    }

private:
    // Serves both entering and moving, so the pointer's shape follows the step's verdict during
    // the whole drag.
    void check(QDropEvent* e)
    {
        if (step_->validateDrop(e->mimeData(), LocationRowViewOfDrag(e->source(), this)))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    QBZTSMMarkCopy* step_;
};

// Makes a button that is enabled while the view has a selection. The view must already have its
// model, because the connection is made to the selection model of this moment. What a click
// removes is left to the caller.
QPushButton* addRemoveButton(StepBox* box, QAbstractItemView* view)
{
    auto* remove = new QPushButton(T("Remove"), box);
    remove->setObjectName(QStringLiteral("removeBtn"));
    remove->setEnabled(false);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, remove,
                     [remove, view] { remove->setEnabled(view->selectionModel()->hasSelection()); });
    box->content()->addWidget(remove, 0, Qt::AlignRight);
    return remove;
}

// ---- The steps' contents ----

// Step 11: the locations whose label marks the copies.
void buildLabelStep(StepBox* box, QBZTSMSuperview* step)
{
    // The cast relies on the step's number: ownStepBuilders calls this for 11, so the step with
    // that number must be of this class. The other builders depend on their numbers likewise.
    auto* s = static_cast<QBZTSMLabel*>(step);
    addLocationRows(box, s, [s] { return s->items(); }, [s](int r, bool on) { s->setChecked(r, on); });
}

// Step 12: the folders kept out of the basket, with their remove button.
void buildKeepStep(StepBox* box, QBZTSMSuperview* step)
{
    auto* s = static_cast<QBZTSMKeep*>(step);
    auto* tree = new KeepTree(s, box);
    box->content()->addWidget(tree);
    QPushButton* remove = addRemoveButton(box, tree);
    // The nodes are looked up at the click, from the tree as it then stands, and collected before
    // the step acts on them.
    QObject::connect(remove, &QPushButton::clicked, tree, [tree, s] { s->buttonsAction(tree->selectedNodes()); });
}

// Step 13: the locations a duplicate stands in, and the note shown when
// none is marked.
void buildDuplicateInStep(StepBox* box, QBZTSMSuperview* step)
{
    auto* s = static_cast<QBZTSMDuplicateIn*>(step);
    addLocationRows(box, s, [s] { return s->items(); }, [s](int r, bool on) { s->setChecked(r, on); });
    auto* info = new QLabel(T("No location was marked: every location is offered."), box);
    info->setObjectName(QStringLiteral("infoTxt"));
    info->setWordWrap(true);
    info->setVisible(s->infoTxtIsShown());
    // The note is looked at again after each change, so it can come and go as locations are
    // checked.
    QObject::connect(s, &QBZTSMSuperview::changed, info, [info, s] { info->setVisible(s->infoTxtIsShown()); });
    box->content()->addWidget(info);
}

// Step 14: which items of each group, then the bit rate box.
void buildGroupsStep(StepBox* box, QBZTSMSuperview* step)
{
    auto* s = static_cast<QBZTSMGroups*>(step);
    // The tags 0 and 1 are what the step stores for the choice; changing them here means changing
    // the step as well.
    QButtonGroup* matrix = addMatrix(box, {{QStringLiteral("One item of each group"), 0},
                                           {QStringLiteral("All but one item of each group"), 1}},
                                     s->matrixTag(), [s](int tag) { s->setMatrixTag(tag); });
    // One holder for the check box, the pop-up and the second check box, so that the whole group
    // can be hidden with one call.
    auto* bitBox = new QWidget(box);
    bitBox->setObjectName(QStringLiteral("bitRateBox"));
    auto* row = new QVBoxLayout(bitBox);
    row->setContentsMargins(0, 4, 0, 0);
    auto* check = new QCheckBox(T("Choose by bit rate"), bitBox);
    check->setObjectName(QStringLiteral("bitRateCheck"));
    auto* line = new QHBoxLayout;
    auto* popup = new TagComboBox(bitBox);
    popup->setObjectName(QStringLiteral("bitRatePopup"));
    popup->addItemWithTag(T("the lowest bit rate"), 1);
    popup->addItemWithTag(T("the highest bit rate"), 2);
    auto* multiple = new QCheckBox(T("Several items when they tie"), bitBox);
    multiple->setObjectName(QStringLiteral("multipleCheck"));
    line->addWidget(popup);
    line->addWidget(multiple);
    line->addStretch(1);
    row->addWidget(check);
    row->addLayout(line);
    box->content()->addWidget(bitBox);
    // Reads everything from the step in one go, since one setting can enable, disable or hide
    // others. It is run once by hand and then after each change.
    auto sync = [=] {
        if (QAbstractButton* b = matrix->button(s->matrixTag()))
            b->setChecked(true);
        // Enabling is done for all buttons, apart from which one is checked, so a disabled matrix
        // still shows its choice.
        for (QAbstractButton* b : matrix->buttons())
            b->setEnabled(s->matrixEnabled());
        check->setChecked(s->bitRateCheck());
        popup->selectItemWithTag(s->bitRatePopupTag());
        multiple->setChecked(s->multipleCheck());
        popup->setEnabled(s->bitRateControlsEnabled());
        multiple->setEnabled(s->bitRateControlsEnabled());
        bitBox->setVisible(s->bitRateBoxShown());
    };
    sync();
    QObject::connect(s, &QBZTSMSuperview::changed, bitBox, sync);
    // clicked is used and not toggled: toggled would also fire for the setChecked calls in sync
    // and send the step's own value back to it.
    QObject::connect(check, &QCheckBox::clicked, s, [s](bool on) { s->setBitRateCheck(on); });
    QObject::connect(multiple, &QCheckBox::clicked, s, [s](bool on) { s->setMultipleCheck(on); });
    QObject::connect(popup, &QComboBox::activated, s, [s, popup](int) { s->setBitRatePopupTag(popup->selectedTag()); });
}

// Step 15: the copies dropped to be marked, with their remove button.
void buildMarkCopyStep(StepBox* box, QBZTSMSuperview* step)
{
    auto* s = static_cast<QBZTSMMarkCopy*>(step);
    auto* list = new MarkCopyList(s, box);
    box->content()->addWidget(list);
    QPushButton* remove = addRemoveButton(box, list);
    QObject::connect(remove, &QPushButton::clicked, list, [list, s] {
        // The row numbers are gathered before the step is called, because a rebuild during that
        // call would make the indexes invalid.
        QList<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows())
            rows << i.row();
        s->buttonsAction(rows);
    });
}

// Step 16: the strategy's name, its saving and whether it runs now.
void buildEndStep(StepBox* box, QBZTSMSuperview* step)
{
    auto* s = static_cast<QBZTSMEnd*>(step);
    auto* name = new QLineEdit(box);
    name->setObjectName(QStringLiteral("strategyFld"));
    name->setPlaceholderText(T("Strategy Wizard"));
    name->setText(s->strategyName());
    auto* install = new QCheckBox(T("Run the strategy now"), box);
    install->setObjectName(QStringLiteral("installCheck"));
    install->setChecked(s->installCheck());
    auto* save = new QPushButton(T("Save…"), box);
    save->setObjectName(QStringLiteral("saveBtn"));
    auto* line = new QHBoxLayout;
    line->addWidget(name, 1);
    line->addWidget(save);
    box->content()->addLayout(line);
    box->content()->addWidget(install);
    // textEdited is sent for typing and not for setText, so a name set by the step is not reported
    // back to it.
    QObject::connect(name, &QLineEdit::textEdited, s, [s](const QString& t) { s->setStrategyName(t); });
    QObject::connect(install, &QCheckBox::clicked, s, [s](bool on) { s->setInstallCheck(on); });
    QObject::connect(save, &QPushButton::clicked, s, [s] { s->saveAction(); });
    QObject::connect(s, &QBZTSMSuperview::changed, name, [name, s, install] {
        // Setting the text moves the cursor to the end. Without the comparison, a step that
        // signals a change at each keystroke would throw the cursor out of the middle of the name.
        if (name->text() != s->strategyName())
            name->setText(s->strategyName());
        install->setChecked(s->installCheck());
    });
}

// The contents of the steps that are neither a pop-up nor a matrix, by
// step number.
using StepBuilder = void (*)(StepBox*, QBZTSMSuperview*);
// The table is made at the first call and then shared. Its keys must agree with the steps'
// stepIndex(), for the builders cast the step without a check.
const QHash<int, StepBuilder>& ownStepBuilders()
{
    static const QHash<int, StepBuilder> builders{
        {11, buildLabelStep},  {12, buildKeepStep},     {13, buildDuplicateInStep},
        {14, buildGroupsStep}, {15, buildMarkCopyStep}, {16, buildEndStep},
    };
    return builders;
}

void buildContent(StepBox* box, QBZTSMSuperview* step)
{
    // A family step is a pop-up step too, as the call to addPopup shows, so it has to be tested
    // first; otherwise it would get its pop-up and return without the kind list.
    if (auto* family = qobject_cast<QBZTSMKindFamilyStep*>(step)) {
        addPopup(box, family);
        addKindList(box, family);
        return;
    }
    if (auto* popup = qobject_cast<QBZTSMPopupStep*>(step)) {
        addPopup(box, popup);
        return;
    }
    if (auto* matrix = qobject_cast<QBZTSMMatrixStep*>(step)) {
        QButtonGroup* g = addMatrix(box, matrix->matrixCells(), matrix->matrixTag(),
                                    [matrix](int tag) { matrix->selectCellWithTag(tag); });
        // addMatrix sets the cell once and reports clicks; following later changes of the step
        // needs this second connection.
        followMatrix(g, matrix, [matrix] { return matrix->matrixTag(); });
        return;
    }
    // A number missing from the table gives a null builder, and the box then shows just its title
    // and its text.
    if (StepBuilder build = ownStepBuilders().value(step->stepIndex()))
        build(box, step);
}

} // namespace

// Paints the box from back to front within b. The painter's antialiasing and pen stay changed
// afterwards, so a caller that draws on must save and restore it. For a 300 by 200 rectangle the
// box is 296 by 196, the border's outline 290 by 190 and the band 287.6 by 22.
void DrawStrategyStepBox(QPainter& p, const QRectF& b)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal x = b.x(), y = b.y(), w = b.width(), h = b.height();
    // 1. The box with its shadow, down and to the right.
    const QRectF box(x, y, w - 4, h - 4);
    QPainterPath path;
    path.addRoundedRect(box, 7, 7);
    // The box was made 4 smaller than b to leave room for this shadow, which is shifted by 3; in a
    // full-size box it would be cut off.
    fillPathWithShadow(p, path, QColor::fromRgbF(0.97f, 0.97f, 0.97f), QPointF(3, 3), 3,
                       QColor::fromRgbF(0, 0, 0, 1.0f / 3));
    // 2. The title band along the top edge, its top corners rounded.
    const QRectF inner(x + 3, y + 3, w - 10, h - 10);
    const QRectF band(inner.x() + 1.2, inner.y() + 1.2, inner.width() - 2.4, kHeaderHeight);
    QPainterPath bandPath;
    bandPath.moveTo(band.bottomLeft());
    bandPath.lineTo(band.left(), band.top() + 6);
    // A square of 12 gives a corner of radius 6. The arc starts at 180 degrees, the left, and the
    // negative sweep takes it clockwise to the top; the second arc goes on from the top to the
    // right.
    bandPath.arcTo(QRectF(band.left(), band.top(), 12, 12), 180, -90);
    bandPath.lineTo(band.right() - 6, band.top());
    bandPath.arcTo(QRectF(band.right() - 12, band.top(), 12, 12), 90, -90);
    bandPath.lineTo(band.bottomRight());
    bandPath.closeSubpath();
    // Grey from the top to a third down, then darker to black at the bottom.
    QLinearGradient shade(band.center().x(), band.top() + band.height() / 3, band.center().x(), band.bottom());
    shade.setColorAt(0, QColor::fromRgbF(0.4444f, 0.4444f, 0.4444f));
    shade.setColorAt(1, Qt::black);
    p.fillPath(bandPath, shade);
    // 3. The border.
    QPainterPath border;
    border.addRoundedRect(inner, 7, 7);
    // A pen of 2 reaches 1 to either side of the outline, from 2 to 4 at the left edge. The band
    // starts at 4.2, so the two do not overlap.
    p.setPen(QPen(QColor::fromRgbF(0.82f, 0.82f, 0.82f), 2));
    p.drawPath(border);
}

// Finds the row view a drag began in by climbing from the source widget through its parents to the
// first object with a "locationRowView" property. The result is null when no ancestor has one.
QObject* LocationRowViewOfDrag(const QObject* source, const QWidget* target)
{
    const auto* w = qobject_cast<const QWidget*>(source);
    // The source is null for a drag from another application. Such a drag, or one from another
    // window, counts as having no row view.
    if (!w || !target || w->window() != target->window())
        return nullptr;
    for (const QObject* o = w; o; o = o->parent()) {
        const QVariant v = o->property("locationRowView");
        // The nearest property ends the search, even if the pointer in it is null.
        if (v.isValid())
            return v.value<QObject*>();
    }
    return nullptr;
}

QBZTStrategyView::QBZTStrategyView(QBZTStrategyCntrl* controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("strategyView"));
    // Boxes are kept in the order of viewsArray(), and stepWidget counts by that position, not by
    // stepIndex().
    for (QBZTSMSuperview* step : controller->viewsArray()) {
        auto* box = new StepBox(step, this);
        buildContent(box, step);
        steps_ << box;
    }
    bindViewState(controller->view(), this);
    // The boxes and their lists read the steps, which go with the
    // controller: the view goes with it, before the steps do.
    connect(controller, &QObject::destroyed, this, [this] { delete this; });
}

// An index outside the list gives null.
QWidget* QBZTStrategyView::stepWidget(int index) const { return steps_.value(index); }

void QBZTStrategyView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The dark fill is partly transparent, so the criteria view shows through dimmed around the
    // boxes.
    p.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.7f));
}

// An ignored press would be passed on to the parent, and a click beside the boxes would then act
// on the criteria view under the wizard.
void QBZTStrategyView::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Puts the wizard over the criteria view, which becomes its parent and so owns it. Without a
// criteria view the result has no parent, and neither the filters nor the frame are set up.
// Showing the view is not done here.
QBZTStrategyView* QBZTStrategyView::install(QBZTStrategyCntrl* controller, QWidget* criteriaView)
{
    auto* view = new QBZTStrategyView(controller, criteriaView);
    if (criteriaView) {
        // Both widgets are watched: the parent because its size sets the wizard's, and the wizard
        // itself because others may move or resize it.
        criteriaView->installEventFilter(view);
        view->installEventFilter(view);
        controller->view()->setFrame(QRect(QPoint(0, 0), criteriaView->size()));
    }
    // Lifts the wizard above the children the criteria view already has; one added later would lie
    // on top of it.
    view->raise();
    return view;
}

bool QBZTStrategyView::eventFilter(QObject* watched, QEvent* event)
{
    // Whoever sized it last (the window or the controller's frame), the
    // wizard ends up covering the whole criteria view.
    QWidget* parent = parentWidget();
    // setGeometry can send the wizard a move and a resize at once, which come back to this filter.
    // The flag stops that round, and the geometry test skips the work when the size is already
    // right.
    if (parent && !covering_ && (watched == parent || watched == this)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
        && geometry() != parent->rect()) {
        covering_ = true;
        setGeometry(parent->rect());
        covering_ = false;
    }
    // The event is watched, not consumed, so both widgets still handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void QBZTStrategyView::installHooks()
{
    // The chooser is set for the class as a whole, so one call serves all family steps; it is told
    // which step asked.
    QBZTSMKindFamilyStep::setApplicationChooser([](QBZTSMKindFamilyStep* step) {
        QWidget* parent = nullptr;
        // Without a widget as the step's window there is nothing to be modal to, so the dialog
        // below blocks the whole application instead.
        if (auto* w = qobject_cast<QWidget*>(step->window()))
            parent = w;
        auto* dialog = new QFileDialog(parent, T("Choose an application"), QStringLiteral("/usr/share/applications"),
                                       T("Applications (*.desktop *.app)"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        // open() returns at once and nothing here keeps the dialog, so it has to delete itself
        // when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The step may be destroyed while the dialog is open. The guarded pointer then turns null
        // and the answer is dropped.
        QPointer<QBZTSMKindFamilyStep> guard(step);
        // finished comes for a cancelled dialog as well, so the step hears the outcome either way.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, guard](int result) {
            if (!guard)
                return;
            const QStringList files = dialog->selectedFiles();
            // The second argument is 1 for an accepted dialog with a file, else 0. If nothing is
            // selected, value(0) gives an empty string where first() would fail.
            guard->multipleTypesPanelWillEnd(files.value(0), result == QDialog::Accepted && !files.isEmpty() ? 1 : 0);
        });
        dialog->open();
    });
}

} // namespace ferrow
