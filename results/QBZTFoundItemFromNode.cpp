// The one place where a found item reads the search engine's records.
#include "QBZTFoundItem.h"

#include "ResultPreferences.h"
#include "engine/SearchFolderListing.h"

#include <QFileInfo>

namespace ferrow {

FoundItemPtr QBZTFoundItem::itemWithTreeNode(const TreeToCheck& node, quint32 serial)
{
    auto item = std::make_shared<QBZTFoundItem>();
    item->serial_ = serial;
    item->initializeWithNode(node);
    return item;
}

void QBZTFoundItem::initializeWithNode(const TreeToCheck& node)
{
    const SearchItemInfo& info = node.item;

    // Reference and name.
    ref_ = info.ref;
    // The identity as found: what the walk read of it, else (a record made
    // elsewhere) what is at its path now, when it is still the item of the
    // record.
    if (info.walked.known()) {
        factSize_ = info.walked.size;
        factKind_ = info.walked.kind;
        mtimeNs_ = info.walked.mtimeNs;
        ctimeNs_ = info.walked.ctimeNs;
        hasMtime_ = info.walked.hasTime;
        hasCtime_ = info.walked.hasChangeTime;
    } else if (ItemIdentity now; readItemIdentity(ref_.path, now)
               && ((ref_.device == 0 && ref_.inode == 0) || (ref_.device == now.device && ref_.inode == now.inode))) {
        setFoundFacts(now);
    }
    name_ = info.originalName().isNull() ? QString(QLatin1String("")) : info.originalName();

    // Dates, codes and flags.
    dateModified_ = info.modDate;
    dateCreated_ = info.createDate;
    type_ = info.fileInfo().fileType;
    creator_ = info.fileInfo().fileCreator;
    finderFlags_ = info.fileInfo().finderFlags;
    quint64 rsrcSize = info.rsrcSize();
    if (info.walked.attributesUnread) {
        // The search needed none of them: the item reads its own.
        FinderInfo finder;
        std::uint64_t rsrc = 0;
        SearchFolderListing::readAttributes(info.ref.path(), info.walked.kind, finder, rsrc);
        type_ = finder.fileType();
        creator_ = finder.fileCreator();
        finderFlags_ = finder.finderFlags();
        rsrcSize = rsrc;
    }

    // The extension of the name; the kind stays absent.
    extension_ = extensionOfName(name_);
    kind_ = QString();

    isDirectory_ = info.isFolder;
    isPackage_ = info.isPackage;

    ferrowLabel_ = resultprefs::boolValue(QStringLiteral("Show Ferrow Label"), true) ? info.ferrowLabel : qint16(-1);

    size_ = info.dataSize + rsrcSize;

    // Group membership: the item joins the owners of the group's counter.
    groupCount_ = qint32(node.groupNumber);
    itemsInGroup_ = node.itemsInGroup;

    if (info.songInfo()) {
        setSongVariables(*info.songInfo());
        songFields().isSong = true;
    }

    isMailItem_ = info.isMail;
    if (info.appSuppInfo()) {
        // For a Mail item the identifier is the message's dictionary itself.
        trackID_ = info.appSuppInfo()->itemID;
        if (!isMailItem_) {
            if (info.appSuppInfo()->isAperture)
                isApertureItem_ = true;
            else
                isPhotoItem_ = true;
        }
    }

    if (info.exifInfo()) {
        PhotoFields& p = photoFields();
        const ExifInfo& e = *info.exifInfo();
        p.dateTaken = e.dateTaken;
        p.latitude = e.latitude;
        p.longitude = e.longitude;
        p.width = quint32(qMax(0, e.width));
        p.height = quint32(qMax(0, e.height));
        p.orientation = e.orientation;
        p.latitudeRef = e.latitudeRef;
        p.longitudeRef = e.longitudeRef;
        p.camera = e.camera;
        p.modelIsAlreadyTaken = e.camera.split(QStringLiteral(", ")).size() >= 2;
    }

    // A replayed saved result keeps the user's check mark in the
    // comparison-name slot as a number.
    const QVariant& slot = info.comparisonName();
    switch (slot.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
        userFlag_ = slot.toBool();
        break;
    default:
        userFlag_ = false;
    }
}

} // namespace ferrow
