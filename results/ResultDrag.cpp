#include "ResultDrag.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>

namespace ferrow {

namespace {
constexpr quint32 kMagic = 0x46524449;   // "FRDI"
}

QByteArray EncodeFoundItemsPayload(const FoundItemsDragPayload& p)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << p.processId << p.windowSerial << quint32(p.serials.size());
    for (quint32 s : p.serials)
        out << s;
    return bytes;
}

std::optional<FoundItemsDragPayload> DecodeFoundItemsPayload(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, count = 0;
    FoundItemsDragPayload p;
    in >> magic >> p.processId >> p.windowSerial >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return std::nullopt;
    // Each serial takes four bytes: a count beyond the data is refused.
    if (qint64(count) * 4 > bytes.size())
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        quint32 s = 0;
        in >> s;
        p.serials << s;
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return p;
}

QList<QUrl> DraggedFileUrls(const FoundItemList& items)
{
    // The paths as known (an item found gone has none); they are not checked
    // on the disk again here, so a drag of many items starts at once. A file
    // that went away since is reported by the program it is dropped on.
    QList<QUrl> urls;
    urls.reserve(qsizetype(items.size()));
    for (const FoundItemPtr& item : items) {
        if (!item || item->isSyncSong())
            continue;
        const QString known = item->storedPath();
        const QString path = known.isNull() ? item->storedRef().path : known;
        if (!path.isEmpty() && !item->isKnownGone())
            urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

std::unique_ptr<QMimeData> FoundItemsMimeData(const FoundItemList& items, qint32 windowSerial, qsizetype* written)
{
    auto data = std::make_unique<QMimeData>();
    const QList<QUrl> urls = DraggedFileUrls(items);
    if (!urls.isEmpty())
        data->setUrls(urls);
    FoundItemsDragPayload p;
    p.processId = QCoreApplication::applicationPid();
    p.windowSerial = windowSerial;
    for (const FoundItemPtr& item : items)
        if (item)
            p.serials << item->serial();
    data->setData(kFoundItemsPboardType, EncodeFoundItemsPayload(p));
    if (written)
        *written = p.serials.size();
    return data;
}

std::optional<QList<quint32>> AcceptedFoundItemsDrop(const QMimeData* data, qint32 windowSerial)
{
    if (!data || !data->hasFormat(kFoundItemsPboardType))
        return std::nullopt;
    const auto p = DecodeFoundItemsPayload(data->data(kFoundItemsPboardType));
    if (!p || p->processId != QCoreApplication::applicationPid() || p->windowSerial != windowSerial
        || windowSerial == 0)
        return std::nullopt;
    return p->serials;
}

} // namespace ferrow
