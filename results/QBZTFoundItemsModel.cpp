/*
 * Presents the controller's found items to a Qt view as a flat table, with a row for each item and
 * a column for each identifier. reload() takes a copy of the list and data() answers from that
 * copy. Values that need the disk, and the icon names, are queued by displayValue(), which answers
 * with an empty string at first. fetchPending() gives the queue to one background reader, and
 * applyDiskValues() stores the answers on the main thread and announces the cells, so the view
 * asks again and finds them cached.
 */
#include "QBZTFoundItemsModel.h"

#include "QBZTFoundItemsController.h"

#include "foundation/FinderLabels.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QThread>

#include <algorithm>
#include <thread>

namespace ferrow {

namespace {

// The icon of an item: the names of its type's icons, read on the worker
// (the type may need the file's first bytes); the theme's image is made on
// the main thread, once per name.
const QString kIconKey = QStringLiteral("#icon");

QStringList iconNamesOfItem(QBZTFoundItem& item)
{
    static const QMimeDatabase db;
    const QString path = item.storedRef().path;
    // A folder's type is looked up by name, which spares an examination of the path.
    const QMimeType mime = item.isPlainFolder() ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                                : db.mimeTypeForFile(path);
    // Ordered from the most specific name to the most general, since iconForNames() takes the
    // first one the theme has. The last name also chooses the drawing when there is none.
    return {mime.iconName(), mime.genericIconName(),
            item.isPlainFolder() ? QStringLiteral("folder") : QStringLiteral("text-x-generic")};
}

// A plain page or folder, where the desktop has no icon theme.
QImage drawnIcon(bool folder)
{
    QImage image(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (folder) {
        p.setPen(QColor(90, 120, 170));
        p.setBrush(QColor(150, 185, 230));
        // Half-pixel coordinates centre the thin pen on a pixel, which keeps the antialiased
        // outline sharp.
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    } else {
        p.setPen(QColor(120, 120, 120));
        p.setBrush(Qt::white);
        QPolygonF page;
        page << QPointF(3.5, 1.5) << QPointF(9.5, 1.5) << QPointF(12.5, 4.5) << QPointF(12.5, 14.5)
             << QPointF(3.5, 14.5);
        p.drawPolygon(page);
        p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
        p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    }
    return image;
}

QImage iconForNames(const QStringList& names)
{
    // Shared by all models and not locked, so it may be used only on the main thread, as data()
    // does.
    static QHash<QString, QImage> cache;
    if (names.isEmpty())
        return {};
    const QString key = names.join(QLatin1Char('|'));
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return it.value();
    QImage image;
    for (const QString& n : names) {
        const QIcon icon = QIcon::fromTheme(n);
        if (!icon.isNull()) {
            image = icon.pixmap(QSize(16, 16)).toImage();
            break;
        }
    }
    // Relies on iconNamesOfItem() putting "folder" last for folders; any other last name gives the
    // page.
    if (image.isNull())
        image = drawnIcon(names.last() == QLatin1String("folder"));
    // The drawn fallback is cached too, so names the theme lacks are not looked up at each paint.
    cache.insert(key, image);
    return image;
}

} // namespace

// The reader thread shares alive_ by its own pointer, so the flag can still be read after the
// model is gone.
QBZTFoundItemsModel::QBZTFoundItemsModel(QObject* parent)
    : QAbstractItemModel(parent)
    , alive_(std::make_shared<std::atomic<bool>>(true))
{
    fetchTimer_ = new QTimer(this);
    fetchTimer_->setSingleShot(true);
    // The short delay gathers the requests of one paint into a single batch.
    fetchTimer_->setInterval(50);
    connect(fetchTimer_, &QTimer::timeout, this, &QBZTFoundItemsModel::fetchPending);
}

QBZTFoundItemsModel::~QBZTFoundItemsModel()
{
    // A reader still at work answers nobody.
    *alive_ = false;
}

void QBZTFoundItemsModel::setController(QBZTFoundItemsController* controller)
{
    controller_ = controller;
}

void QBZTFoundItemsModel::setColumns(const QStringList& identifiers, const ResultDisplayContext& context)
{
    // With unchanged columns a refresh is enough. A reset would make the view drop its selection
    // and current item.
    if (identifiers == identifiers_) {
        context_ = context;
        refreshAll();
        return;
    }
    beginResetModel();
    identifiers_ = identifiers;
    context_ = context;
    endResetModel();
}

void QBZTFoundItemsModel::reload()
{
    beginResetModel();
    // The model keeps its own copy, so a sort in the controller does not move rows under the view
    // until the next reload. Cached disk values stay usable, because they are keyed by serial and
    // not by row.
    rows_ = controller_ ? controller_->items() : FoundItemList();
    endResetModel();
}

void QBZTFoundItemsModel::refreshAll()
{
    if (rows_.empty() || identifiers_.isEmpty())
        return;
    // The cache is emptied before the signal, so that the view's new questions lead to new reads.
    diskValues_.clear();
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool QBZTFoundItemsModel::waitForDiskValues(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Events have to run here: the timer starts the batch and the reader's answer arrives as a
    // queued call, so a plain sleep would wait for nothing.
    while ((!queue_.isEmpty() || workers_ > 0 || fetchTimer_->isActive()) && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return queue_.isEmpty() && workers_ == 0;
}

FoundItemPtr QBZTFoundItemsModel::itemAtRow(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

QModelIndex QBZTFoundItemsModel::index(int row, int column, const QModelIndex& parent) const
{
    // The list has no tree below it, so a valid parent has no cells. Row and column identify a
    // cell without an internal pointer.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex QBZTFoundItemsModel::parent(const QModelIndex&) const
{
    return {};
}

int QBZTFoundItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int QBZTFoundItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(identifiers_.size());
}

QVariant QBZTFoundItemsModel::displayValue(QBZTFoundItem& item, const QString& id, int row) const
{
    if (id != kIconKey && !ResultColumnReadsDisk(id)) {
        // The shared context stays unchanged; only this copy is marked memoryOnly, because the
        // call is made while the view paints.
        ResultDisplayContext c = context_;
        c.memoryOnly = true;
        return ResultDisplayValue(item, id, c);
    }
    const QPair<quint32, QString> key(item.serial(), id);
    const auto it = diskValues_.constFind(key);
    if (it != diskValues_.cend())
        return it.value();
    // Repaints ask for the same cell many times. The key stays in pending_ until its answer is
    // stored, so it is queued once.
    if (!pending_.contains(key)) {
        pending_.insert(key);
        // The shared pointer keeps the item alive until the reader is done with it. The row is
        // only a hint for emitChangedRows().
        queue_.append({item.shared_from_this(), id, row});
        // A running timer is left alone; starting it again at each request would put the batch off
        // for as long as the user scrolls.
        if (!fetchTimer_->isActive())
            const_cast<QTimer*>(fetchTimer_)->start();
    }
    return QString(QLatin1String(""));
}

void QBZTFoundItemsModel::fetchPending()
{
    if (queue_.isEmpty())
        return;
    if (workers_ > 0) {
        fetchTimer_->start();   // one reader at a time
        return;
    }
    QList<DiskRequest> batch;
    // The swap leaves the queue empty, so requests made while the reader works form the next
    // batch.
    batch.swap(queue_);
    // The reader works on copies of the context and the batch and does not touch the model's
    // members.
    const ResultDisplayContext context = context_;
    auto alive = alive_;
    // Lowered in applyDiskValues(). A reader therefore has to answer even with an empty list, or
    // no later batch would start.
    ++workers_;
    // The reader knows the model only by a guarded pointer: the answer goes
    // through the application object and is dropped when the model is gone,
    // so closing a window never waits for a slow disk.
    QPointer<QBZTFoundItemsModel> self(this);
    std::thread([self, batch, context, alive] {
        QList<DiskValue> values;
        for (const DiskRequest& r : batch) {
            // The only way out without an answer, taken when the model is gone and nobody counts
            // its readers.
            if (!alive->load())
                return;
            if (r.item)
                values.append({r.item->serial(), r.id, r.row,
                               r.id == kIconKey ? QVariant(iconNamesOfItem(*r.item))
                                                : ResultDisplayValue(*r.item, r.id, context)});
        }
        // The queued call runs on the main thread, where the model is destroyed too, so it cannot
        // vanish between the test of self and its use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, values, alive] {
                if (!self || !alive->load())
                    return;
                self->applyDiskValues(values);
            },
            Qt::QueuedConnection);
    }).detach();
}

void QBZTFoundItemsModel::applyDiskValues(const QList<DiskValue>& values)
{
    --workers_;
    for (const DiskValue& v : values) {
        const QPair<quint32, QString> key(v.serial, v.id);
        // Values are stored before the change is announced. Otherwise the view would ask for the
        // cell again, find nothing and queue another read.
        diskValues_.insert(key, v.value);
        pending_.remove(key);
    }
    emitChangedRows(values);
}

void QBZTFoundItemsModel::emitChangedRows(const QList<DiskValue>& values)
{
    // Only the cells whose value arrived change: a change over every row
    // would have the view measure each row of a long list.
    QHash<quint32, int> rowOfSerial;   // built only when the list was reordered meanwhile
    const auto rowOf = [&](const DiskValue& v) {
        // The row noted at the request is right unless the list changed since, and the serial
        // proves it. Otherwise a map of all rows is built once for the batch; an item no longer
        // listed gives -1.
        if (v.row >= 0 && v.row < int(rows_.size()) && rows_[size_t(v.row)]->serial() == v.serial)
            return v.row;
        if (rowOfSerial.isEmpty())
            for (size_t r = 0; r < rows_.size(); ++r)
                rowOfSerial.insert(rows_[r]->serial(), int(r));
        return rowOfSerial.value(v.serial, -1);
    };
    QHash<int, QList<int>> rowsByColumn;
    for (const DiskValue& v : values) {
        // Icon names are kept under their own key but are shown in the Name column. Values of
        // columns no longer displayed are cached without a signal.
        const int c = columnOf(v.id == kIconKey ? QStringLiteral("Name") : v.id);
        const int r = c >= 0 ? rowOf(v) : -1;
        if (r >= 0)
            rowsByColumn[c].append(r);
    }
    for (auto it = rowsByColumn.begin(); it != rowsByColumn.end(); ++it) {
        QList<int>& rows = it.value();
        std::sort(rows.begin(), rows.end());
        // One change for each run of neighbouring rows.
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype j = i;
            // The test also accepts equal rows, which occur when two values belong to one cell.
            // Rows 3, 4, 4, 5, 9 give two signals, one for 3 to 5 and one for 9.
            while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
                ++j;
            emit dataChanged(index(rows[i], it.key()), index(rows[j], it.key()), {Qt::DisplayRole, Qt::DecorationRole});
            i = j + 1;
        }
    }
}

QVariant QBZTFoundItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= identifiers_.size())
        return {};
    QBZTFoundItem& item = *rows_[size_t(index.row())];
    const QString& id = identifiers_.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // These columns show a check box or an image and have no text.
        if (id == QLatin1String("Check") || id == QLatin1String("Flag") || id == QLatin1String("SystemLabel")
            || id == QLatin1String("FerrowLabel"))
            return {};
        const QVariant v = displayValue(item, id, index.row());
        // Only strings are shown as text; a value of another type leaves the cell blank.
        return v.typeId() == QMetaType::QString ? v : QVariant();
    }
    case Qt::DecorationRole:
        if (id == QLatin1String("Flag") || id == QLatin1String("SystemLabel") || id == QLatin1String("FerrowLabel")) {
            const QVariant v = displayValue(item, id, index.row());
            // While the value is still awaited it is an empty string, which gives a null image and
            // so no decoration.
            const QImage image = v.value<QImage>();
            return image.isNull() ? QVariant() : QVariant(image);
        }
        if (id == QLatin1String("Name")) {
            const QStringList names = displayValue(item, kIconKey, index.row()).toStringList();
            const QImage icon = iconForNames(names);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        return {};
    case Qt::CheckStateRole:
        if (id == QLatin1String("Check"))
            return item.userFlag() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        const auto setup = ResultColumnSetupFor(id);
        // A column without a setup is aligned to the left.
        return int((setup ? setup->cellAlignment : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::ToolTipRole:
        if (id == QLatin1String("Name") || id == QLatin1String("Path"))
            return item.storedRef().path;
        return {};
    case SecondsRole:
        if (id == QLatin1String("Date_Modified"))
            return qlonglong(item.cfDateModified());
        if (id == QLatin1String("Date_Created"))
            return qlonglong(item.cfDateCreated());
        if (id == QLatin1String("Date_Taken")) {
            const QVariant v = displayValue(item, id, index.row());
            // A string means that the date is not read yet or that there is none; both count as 0
            // seconds. The two dates above are taken from the item directly.
            return v.typeId() == QMetaType::QString ? qlonglong(0) : v.toLongLong();
        }
        return {};
    case InvisibleRole:
        return item.isInvisible();
    case GroupRole:
        return item.groupCount();
    case IdentifierRole:
        return id;
    case SortValueRole:
        return item.valueForUndefinedKey(id);
    case SerialRole:
        return item.serial();
    default:
        return {};
    }
}

bool QBZTFoundItemsModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= int(rows_.size()))
        return false;
    if (identifiers_.at(index.column()) != QLatin1String("Check"))
        return false;
    // The value passed by the view is ignored: setUserFlag() takes no argument, and the item
    // settles its new state.
    rows_[size_t(index.row())]->setUserFlag();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit flagToggled();
    return true;
}

QVariant QBZTFoundItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= identifiers_.size())
        return {};
    const QString& id = identifiers_.at(section);
    const auto setup = ResultColumnSetupFor(id);
    // An identifier without a setup has no header at all, not even its identifier.
    if (!setup)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ResultColumnTitle(*setup);
    case Qt::ToolTipRole:
        return setup->toolTipKey.isEmpty() ? QVariant() : QVariant(tr_(setup->toolTipKey));
    case Qt::TextAlignmentRole:
        return int(setup->headerAlignment | Qt::AlignVCenter);
    case Qt::DecorationRole:
        // The image headers: the flag, the system labels, the location labels.
        if (id == QLatin1String("Flag"))
            return FlagImage();
        if (id == QLatin1String("SystemLabel"))
            return SystemLabelImageWithKey(2);
        if (id == QLatin1String("FerrowLabel")) {
            const QList<QImage> labels = Labelmages_Small();
            // Takes the second small label, or the first if there is only one.
            return labels.isEmpty() ? QVariant() : QVariant(labels.value(1, labels.first()));
        }
        return {};
    case IdentifierRole:
        return id;
    default:
        return {};
    }
}

Qt::ItemFlags QBZTFoundItemsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    // Matches setData(), which accepts a change only in this column.
    if (identifiers_.at(index.column()) == QLatin1String("Check"))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace ferrow
