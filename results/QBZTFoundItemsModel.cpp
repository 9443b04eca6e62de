#include "QBZTFoundItemsModel.h"

#include "QBZTFoundItemsController.h"

#include "foundation/FinderLabels.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QColor>
#include <QMimeDatabase>
#include <QRectF>

#include <algorithm>

namespace ferrow {

namespace {

QString fourCharacters(quint32 code)
{
    if (code == 0)
        return QString(QLatin1String(""));
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += QChar(char((code >> shift) & 0xFF));
    return s;
}

QString kindFromName(const QBZTFoundItem& item)
{
    static const QMimeDatabase db;
    if (item.isPlainFolder())
        return db.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    return db.mimeTypeForFile(item.name(), QMimeDatabase::MatchExtension).comment();
}

} // namespace

QBZTFoundItemsModel::QBZTFoundItemsModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void QBZTFoundItemsModel::setController(QBZTFoundItemsController* controller, const QString& stripeObject)
{
    controller_ = controller;
    NotificationCenter::local().removeObservers(this);
    NotificationCenter::local().addObserver(this, QStringLiteral("updateGroupInfoArray"), stripeObject,
                                            [this](const Notification& n) {
                                                QList<short> stripes;
                                                for (const QVariant& v :
                                                     n.userInfo.value(QStringLiteral("groupInfoArray")).toList())
                                                    stripes << short(v.toInt());
                                                stripes_ = stripes;
                                                if (!rows_.empty() && !identifiers_.isEmpty())
                                                    emit dataChanged(index(0, 0),
                                                                     index(rowCount() - 1, columnCount() - 1),
                                                                     {Qt::BackgroundRole, StripeRole});
                                            });
}

void QBZTFoundItemsModel::reload()
{
    beginResetModel();
    rows_ = controller_ ? controller_->items() : FoundItemList();
    identifiers_.clear();
    widths_.clear();
    if (controller_) {
        QVariantList columns = controller_->currentColumns();
        std::stable_sort(columns.begin(), columns.end(), [](const QVariant& a, const QVariant& b) {
            return a.toMap().value(QStringLiteral("position")).toInt()
                   < b.toMap().value(QStringLiteral("position")).toInt();
        });
        for (const QVariant& c : columns) {
            const QVariantMap m = c.toMap();
            identifiers_ << m.value(QStringLiteral("identifier")).toString();
            widths_ << qMax(20, m.value(QStringLiteral("width")).toInt());
        }
    }
    if (stripes_.size() != qsizetype(rows_.size()))
        stripes_.clear();
    endResetModel();
}

FoundItemPtr QBZTFoundItemsModel::itemAtRow(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

QModelIndex QBZTFoundItemsModel::index(int row, int column, const QModelIndex& parent) const
{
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

QString QBZTFoundItemsModel::displayText(QBZTFoundItem& item, const QString& id)
{
    if (id == QLatin1String("Name"))
        return item.name();
    if (id == QLatin1String("DuplicateGroup"))
        return item.groupCount() > 0 ? QString::number(item.groupCount()) : QString();
    if (id == QLatin1String("Date_Modified"))
        return QBZTFoundItem::formattedDate(item.dateModified(), QRectF(0, 0, 150, 16));
    if (id == QLatin1String("Date_Created"))
        return QBZTFoundItem::formattedDate(item.dateCreated(), QRectF(0, 0, 150, 16));
    if (id == QLatin1String("Size")) {
        if (item.isPlainFolder() && item.storedSize() == 0)
            return QStringLiteral("-");
        return QBNumberUtilities::sharedControl().sizeToFormatString(item.storedSize());
    }
    if (id == QLatin1String("Type"))
        return fourCharacters(item.type());
    if (id == QLatin1String("Creator"))
        return fourCharacters(item.creator());
    if (id == QLatin1String("Kind")) {
        const QString held = item.storedKind();
        return held.isEmpty() ? kindFromName(item) : held;
    }
    if (id == QLatin1String("Extension"))
        return item.extension();
    if (id == QLatin1String("Path")) {
        const QString p = item.storedPath();
        return p.isNull() ? item.storedRef().path : p;
    }
    return QString();
}

QVariant QBZTFoundItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= identifiers_.size())
        return {};
    QBZTFoundItem& item = *rows_[size_t(index.row())];
    const QString& id = identifiers_.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(item, id);
    case Qt::DecorationRole:
        if (id == QLatin1String("FerrowLabel"))
            return item.ferrowLabelImage();
        if (id == QLatin1String("SystemLabel"))
            return SystemLabelImageWithKey(item.systemLabel());
        return {};
    case Qt::CheckStateRole:
        if (id == QLatin1String("Check") || id == QLatin1String("Flag"))
            return item.userFlag() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (id == QLatin1String("Size") || id == QLatin1String("DuplicateGroup"))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ToolTipRole:
        if (id == QLatin1String("Name"))
            return item.storedRef().path;
        return {};
    case Qt::BackgroundRole:
    case StripeRole: {
        const int row = index.row();
        const short stripe = row < stripes_.size() ? stripes_.at(row) : short(0);
        if (role == StripeRole)
            return stripe;
        if (stripe == 1)
            return QColor(0xED, 0xF3, 0xFE);
        return {};
    }
    case SortValueRole:
        return item.valueForUndefinedKey(id);
    case SerialRole:
        return item.serial();
    default:
        return {};
    }
}

QVariant QBZTFoundItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= identifiers_.size())
        return {};
    const QString& id = identifiers_.at(section);
    if (role == Qt::DisplayRole) {
        if (id == QLatin1String("SystemLabel") || id == QLatin1String("FerrowLabel") || id == QLatin1String("Check"))
            return QString();
        return tr_(id);
    }
    if (role == Qt::ToolTipRole)
        return tr_(id);
    return {};
}

Qt::ItemFlags QBZTFoundItemsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const QString& id = identifiers_.at(index.column());
    if (id == QLatin1String("Check") || id == QLatin1String("Flag"))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace ferrow
