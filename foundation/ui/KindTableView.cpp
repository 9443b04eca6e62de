/*
 * Shows kind names in a one-column table and offers a combo box whose items are found by tag. The
 * table holds no kinds of its own: reloadData() pulls the names from the rows source, so their
 * order there decides which row stands for which kind. The title lives in the model's header data,
 * which both setFirstColumnTitle() forms write and firstColumnTitle() reads.
 */
#include "foundation/ui/KindTableView.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>

namespace ferrow {

KindTableView::KindTableView(QWidget* parent) : QTableView(parent)
{
    // The column must exist before a title is set, because the model refuses header data for a
    // section it does not have.
    model_.setColumnCount(1);
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

bool KindTableView::isRowSelected(int row) const
{
    return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

int KindTableView::numberOfSelectedRows() const
{
    return selectionModel() ? int(selectionModel()->selectedRows().size()) : 0;
}

void KindTableView::deselectAll()
{
    if (selectionModel())
        selectionModel()->clearSelection();
}

void KindTableView::reloadData()
{
    const QStringList rows = rowsSource_ ? rowsSource_() : QStringList();
    // Title and icon are read before the rows go and written back at the end, so a reload keeps
    // them.
    const QVariant header = model_.headerData(0, Qt::Horizontal, Qt::DisplayRole);
    const QVariant icon = model_.headerData(0, Qt::Horizontal, Qt::DecorationRole);
    model_.removeRows(0, model_.rowCount());
    for (const QString& name : rows) {
        auto* item = new QStandardItem(name);
        item->setEditable(false);
        model_.appendRow(item);
    }
    model_.setHeaderData(0, Qt::Horizontal, header, Qt::DisplayRole);
    model_.setHeaderData(0, Qt::Horizontal, icon, Qt::DecorationRole);
}

QString KindTableView::firstColumnTitle() const
{
    return model_.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
}

void KindTableView::setFirstColumnTitle(const QString& title)
{
    model_.setHeaderData(0, Qt::Horizontal, title, Qt::DisplayRole);
    model_.setHeaderData(0, Qt::Horizontal, QVariant(), Qt::DecorationRole);
}

void KindTableView::setFirstColumnTitle(const ChooserColumnTitle& title)
{
    // A header shows its icon before the text: the text keeps the icon's
    // place as a space.
    QString text = title.text;
    // The length stays the same: with the icon at index 9, only that character becomes a space.
    // The default position of -1 leaves the text as it is.
    if (title.iconPosition >= 0 && title.iconPosition < text.size())
        text[title.iconPosition] = QLatin1Char(' ');
    model_.setHeaderData(0, Qt::Horizontal, text, Qt::DisplayRole);
    model_.setHeaderData(0, Qt::Horizontal,
                         title.icon.isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(title.icon))),
                         Qt::DecorationRole);
}

TagComboBox::TagComboBox(QWidget* parent) : QComboBox(parent) {}

void TagComboBox::addItemWithTag(const QString& title, int tag)
{
    addItem(title, tag);
}

void TagComboBox::selectItemWithTag(int tag)
{
    // An unknown tag leaves the current choice alone; of several items with the same tag, the
    // first is selected.
    const int i = findData(tag);
    if (i >= 0)
        setCurrentIndex(i);
}

int TagComboBox::selectedTag() const
{
    const QVariant v = currentData();
    // With no current item the data is invalid, hence -1, so -1 is unsuitable as a real tag.
    return v.isValid() ? v.toInt() : -1;
}

} // namespace ferrow
