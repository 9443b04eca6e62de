#pragma once
// What a drag of found items carries: file URLs for other programs and the
// private type "QBZTFoundItemsPboardType" for this window's own widgets.
//
// The private type names items by their serials in their window, with the
// process id and the window's registry number beside them; it is read only by
// a widget of the same window in the same process. No address is written.
#include "QBZTFoundItem.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <optional>

namespace ferrow {

inline const QString kFoundItemsPboardType = QStringLiteral("application/x-ferrow-found-items");
inline const QString kFoundItemsPboardName = QStringLiteral("QBZTFoundItemsPboardType");

struct FoundItemsDragPayload {
    qint64 processId = 0;
    qint32 windowSerial = 0;
    QList<quint32> serials;
};

QByteArray EncodeFoundItemsPayload(const FoundItemsDragPayload& payload);
std::optional<FoundItemsDragPayload> DecodeFoundItemsPayload(const QByteArray& bytes);

// The file URLs of the dragged items: those with a path that are not songs
// synchronised from a device, in drag order. Paths are taken as known (no disk
// check); an item already found gone has none.
QList<QUrl> DraggedFileUrls(const FoundItemList& items);

// `writeItems:toPasteboard:`: the file URLs (only when there is at least one)
// and the private type. *written: the number of items in the private type.
std::unique_ptr<QMimeData> FoundItemsMimeData(const FoundItemList& items, qint32 windowSerial,
                                               qsizetype* written = nullptr);

// The serials of a drop, when it comes from this process and from the window
// of that registry number; nullopt otherwise.
std::optional<QList<quint32>> AcceptedFoundItemsDrop(const QMimeData* data, qint32 windowSerial);

} // namespace ferrow
