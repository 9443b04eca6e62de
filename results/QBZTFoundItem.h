#pragma once
// One thing a search found: a file, a folder, a package or an item of an
// application library.
//
// An item is made once from a result node of the search (initializeWithNode,
// the only place that reads the engine's records) and copies out what it
// needs, so the node can be released at once. Values that cost a disk access
// (path check, kind, icon, song tags, durations, photo metadata, folder and
// package sizes) are filled the first time someone asks and then kept; any
// thread may ask, and two threads asking at once fill a value once. Song and
// photo fields live in side records made on first need, so a plain item stays
// small.
//
// Items are shared (FoundItemPtr) between the window's lists, baskets and
// workers. Each has a serial number in its window: requests, notifications and
// drags name an item by that serial or by its shared pointer, never by its
// address.
//
// The shared state of all result windows (ascending dictionary, priority
// array, folder-compare-content switch, image-browser subtitle state) is kept
// in the plain functions at the end.
#include "engine/SearchRecords.h"
#include "platform/CatalogInfo.h"
#include "platform/FileRef.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <vector>

namespace ferrow {

class QBZTFoundItem;
using FoundItemPtr = std::shared_ptr<QBZTFoundItem>;
using FoundItemList = std::vector<FoundItemPtr>;

class QBZTFoundItem : public std::enable_shared_from_this<QBZTFoundItem> {
public:
    // The missing value of a text column when ascending.
    static inline const QString kMissingText = QStringLiteral("zzzzzzz");

    // An empty item: numbers 0, texts empty, no reference (the answer for an
    // index out of range).
    QBZTFoundItem() = default;
    QBZTFoundItem(const QBZTFoundItem&) = delete;
    QBZTFoundItem& operator=(const QBZTFoundItem&) = delete;
    ~QBZTFoundItem();

    // `+itemWithTreeNode:`: a new item filled from a result node. The node is
    // only read; it may be released right afterwards.
    static FoundItemPtr itemWithTreeNode(const TreeToCheck& node, quint32 serial = 0);
    // Fills this item from the node (construction, step by step).
    void initializeWithNode(const TreeToCheck& node);

    // The item's number in its window (0 for an empty item).
    quint32 serial() const { return serial_; }
    void setSerial(quint32 s) { serial_ = s; }
    // The extension of a name: "" when it has none (a hidden name such as
    // ".bashrc" has none).
    static QString extensionOfName(const QString& name);
    // Items found gone are reported together once the caller is done; this
    // forgets the ones not reported yet (a test's end, whose tree is gone).
    static void discardPendingVanishedReports();

    // ---- Identity and file system ----------------------------------------
    // The reference when the object is still there (same device and inode at
    // its path), else a null reference.
    FileRef ref() const;
    // The reference as built, without any check.
    FileRef storedRef() const;
    // After a rename: the new reference; name, extension, kind, path and icon
    // are dropped and made again.
    void setNewValues(const FileRef& ref);
    // What the item was when it was found (device and inode are the
    // reference's): what a job compares right before it acts on the item.
    ItemIdentity foundFacts() const;
    // Whether the item at the reference's path is still the one found,
    // unchanged since: the same device, inode and file type, size,
    // modification and change times. now (optional) receives the facts of
    // what is there (unknown when nothing is).
    bool isUnchangedSinceFound(ItemIdentity* now = nullptr) const;
    // Ferrow itself changed the item (its label, its name, a move undone):
    // the facts become those of what is at the reference's path now. An item
    // that had changed before that (wasUnchanged false) keeps the facts it
    // was found with, so that it still reads as changed.
    void renewFoundFacts(bool wasUnchanged = true);
    // The name becomes the path's last component; an empty path changes
    // nothing.
    void changeOtherInfoWithPath(const QString& path);
    QString name() const;
    // The path, checked: "" once the item is known to be gone (the user is told
    // once, on the main thread, when a known path stops leading to it).
    QString path();
    // The cached path when non-empty, else a null string; no lookup.
    QString storedPath() const;
    // Where the item was found, without disk access: the cached path, else
    // the reference's, without a trailing slash ("" when unknown).
    QString foundPath() const;
    // The item was found gone by an earlier path check; no lookup.
    bool isKnownGone() const;
    // A job of this window is moving, trashing or deleting the item: its
    // disappearance is expected and not reported to the user.
    void setLeavingByJob(bool on) { leavingByJob_ = on; }
    bool isLeavingByJob() const { return leavingByJob_.load(); }
    // The name of the containing folder; "" without a path.
    QString parent();
    // The file URL of the path (Quick Look's preview item).
    QUrl previewItemURL();
    // The name as the lists draw it: the text with the shared name options
    // (11-point system font, left aligned, cut at its tail).
    QString attributedName() const { return name(); }
    static const QVariantMap& attributedStringNameOptions();

    // ---- Dates (classic seconds) -----------------------------------------
    qint64 dateModified() const { return dateModified_; }
    qint64 dateCreated() const { return dateCreated_; }
    quint64 cfDateModified() const { return quint64(qMax<qint64>(0, dateModified_)); }
    quint64 cfDateCreated() const { return quint64(qMax<qint64>(0, dateCreated_)); }
    QString formattedDateModified() const;
    QString formattedDateCreated() const;
    // Full style with time from 220 points, long without time from 160, else
    // short without time.
    static QString formattedDate(qint64 seconds, const QRectF& rect);

    // ---- Type and kind ---------------------------------------------------
    quint32 type();
    quint32 creator();
    QString kind();
    // The kind held, without asking ("" while none is held).
    QString storedKind() const;
    QString extension() const;
    bool isText() const;
    bool isFont() const;
    bool isImage() const;
    bool isApplication() const;
    bool isDirectory() const { return isDirectory_; }
    bool isPackage() const { return isPackage_; }
    // A folder that is not a package.
    bool isPlainFolder() const { return isDirectory_ && !isPackage_; }
    bool isInvisible() const;
    bool isAlias() const;
    quint16 finderFlags() const { return finderFlags_.load(); }
    void setfFlags(quint16 flags) { finderFlags_ = flags; }

    // ---- Sizes -------------------------------------------------------------
    quint64 size();
    quint64 noFolderSize();
    quint64 folderSize();
    quint64 cfSize();
    // The stored size, no computing.
    quint64 storedSize() const { return size_.load(); }

    // ---- Labels, flag and priority ---------------------------------------
    int systemLabel() const { return finderFlags() & 0x0E; }
    qint16 ferrowLabel() const { return ferrowLabel_; }
    QImage ferrowLabelImage() const;
    QVariant priority() const;
    bool userFlag() const { return userFlag_.load(); }
    // Toggles the flag.
    void setUserFlag() { userFlag_ = !userFlag_.load(); }

    // ---- Group -------------------------------------------------------------
    qint32 groupCount() const { return groupCount_.load(); }
    quint32 itemsInGroup() const;
    void subtractUnitItemsInGroup();
    void addUnitItemsInGroup();
    // The item leaves its window: group number -1, the shared counter goes
    // down by one and is dropped when it reaches 0. A second call does
    // nothing.
    void itemWillRemoveWithFlag();
    // An item that left comes back (an undone move): its group number and
    // its place in the group's counter again. False when it had not left.
    bool returnToWindow();
    // Whether the item still holds its group counter (tests).
    bool holdsGroupCounter() const;

    // ---- Baskets -------------------------------------------------------------
    QList<QObject*> baskets() const;
    void addBasket(QObject* basket);
    void removeBasket(QObject* basket);

    // ---- Song tags -----------------------------------------------------------
    QString songName();
    QString artist();
    QString album();
    QString genre();
    QString year();
    QVariant trackID() const;
    void setTrackID(const QVariant& id);
    bool isiTunesTrackID() const;
    bool isSyncSong() const;
    bool isSong() const;
    qint32 duration();
    qint32 bitRate();
    qint32 durationValue() const;
    qint32 bitRateValue() const;
    void setDuration(qint32 d);
    void setBitRate(qint32 b);
    void headerSongInfo();
    void songTag();
    void setSongVariables(const SongInfo& song);

    // ---- Library items -------------------------------------------------------
    bool isPhotoItem() const { return isPhotoItem_; }
    bool isMailItem() const { return isMailItem_; }
    bool isApertureItem() const { return isApertureItem_; }
    // The Mail message's dictionary {"accountName", "mailboxName", "mailId"}.
    QVariantMap mailDict() const;

    // ---- Photo metadata ------------------------------------------------------
    qint64 dateTaken();
    double latitude();
    double longitude();
    QString latitudeRef();
    QString longitudeRef();
    quint32 width();
    quint32 height();
    quint64 cfDateTaken() { return quint64(qMax<qint64>(0, dateTaken())); }
    QString formattedDateTaken();
    QString formattedLatitude();
    QString formattedLongitude();
    // "" without a size, else the text of "Portrait" or "Landscape".
    QString orientation();
    QString camera();
    void imageExif();
    void setExifVariables(const ExifInfo& exif);

    // ---- Icons and previews --------------------------------------------------
    QImage fileIcon();
    QImage fileIconWithSize(const QSize& size);
    QImage qlImage();
    bool canUseQuickLook();

    // ---- Image browser ---------------------------------------------------------
    QString imageUID() { return path(); }
    // What the image browser draws: the icon image for an alias, the path
    // for a preview (when Quick Look can show it) or for the file's icon.
    enum class ImageRepresentationType { Image, QuickLookPath, IconRefPath };
    ImageRepresentationType imageRepresentationType();
    QVariant imageRepresentation();
    QString imageTitle() const { return QString(QLatin1String("")); }
    QString imageSubtitle();

    // ---- Sort value ------------------------------------------------------------
    // The value by which the item sorts in the column of that identifier; a
    // missing value sorts last in both directions (the ascending dictionary
    // tells the direction). An identifier without a row answers the item
    // itself (a FoundItemPtr; null for an item no pointer shares).
    QVariant valueForUndefinedKey(const QString& identifier);
    // The same value for a sort of the whole list: "Path" and "Parent" come
    // from the path last known (the item's check happens when it is used, as
    // the list shows the known path too), so a sort reads nothing from disk
    // for them; "" for an item already found gone.
    QVariant sortValueForKey(const QString& identifier);
    // The item's place in the last ordering of paths made for sorting (the
    // order of rows equal by every column): (ordering number << 32) | place,
    // 0 when none was made or the path changed since.
    quint64 pathRank() const { return pathRank_.load(std::memory_order_relaxed); }
    void setPathRank(quint64 rank) { pathRank_.store(rank, std::memory_order_relaxed); }
    // The last component of a path's folder ("/" for an item at the root).
    static QString parentNameOfPath(const QString& path);

private:
    struct SongFields {
        QString songName, artist, album, genre, year;
        qint32 duration = 0;
        qint32 bitRate = 0;
        bool isiTunesTrackID = false;
        bool isSyncSong = false;
        bool isSong = false;
        bool headerAlreadyTaken = false;
    };
    struct PhotoFields {
        qint64 dateTaken = 0;
        double latitude = 0.0;
        double longitude = 0.0;
        QString latitudeRef, longitudeRef, camera;
        quint32 width = 0;
        quint32 height = 0;
        qint32 orientation = 0;
        bool modelIsAlreadyTaken = false;
    };
    SongFields& songFields();   // caller holds the item's lock
    PhotoFields& photoFields(); // caller holds the item's lock
    void computeContentSizeIfNeeded(bool folderRule);
    void reportVanished(const QString& oldPath);

    void setFoundFacts(const ItemIdentity& facts); // caller holds the item's lock

    quint32 serial_ = 0;
    FileRef ref_;
    // The facts of the item as found, beside the reference's device and
    // inode (factKind_ 0: none known).
    quint64 factSize_ = 0;
    qint64 mtimeNs_ = 0;
    qint64 ctimeNs_ = 0;
    std::atomic<quint64> size_{0};
    std::atomic<quint64> pathRank_{0};
    QString name_;
    QString path_;               // null: not checked yet; "": gone
    QString kind_;               // null: not asked yet
    QString extension_;
    qint64 dateModified_ = 0;
    qint64 dateCreated_ = 0;
    quint32 type_ = 0;
    quint32 creator_ = 0;
    std::atomic<qint32> groupCount_{0};
    GroupCounter itemsInGroup_;
    qint32 leftGroup_ = 0;       // the group number before the item left
    GroupCounter leftCounter_;   // the group's counter while the item is out
    QVariant trackID_;
    QImage fileIcon_;
    QList<QPointer<QObject>> baskets_;
    std::unique_ptr<SongFields> song_;
    std::unique_ptr<PhotoFields> photo_;
    qint16 ferrowLabel_ = -1;
    std::atomic<quint16> finderFlags_{0};
    quint16 factKind_ = 0;
    bool hasMtime_ = false;
    bool hasCtime_ = false;
    bool isDirectory_ = false;
    bool isPackage_ = false;
    std::atomic<bool> userFlag_{false};
    std::atomic<bool> leavingByJob_{false};
    bool isPhotoItem_ = false;
    bool isMailItem_ = false;
    bool isApertureItem_ = false;
    bool packageTypeAsked_ = false;
    bool songTagAsked_ = false;   // kept here: a plain item gets no song record
    bool exifAsked_ = false;
    bool contentSizeDone_ = false;
};

// ---- Shared state of all result windows -------------------------------------

// The ascending dictionary of the last sort: column identifier -> YES when
// ascending. An absent key counts as descending.
void SetAscendingDict(const QVariantMap& dict);
QVariantMap AscendingDict();
bool IsAscendingForKey(const QString& key);

// The priority array: [{"ferrowLabel", "priority"}], or empty.
void SetPriorityArray(const QVariantList& array);
QVariantList PriorityArray();
// The priority of the first entry with that label, else the number 0.
QVariant PriorityWithFerrowLabelValue(qint16 ferrowLabel);

void SetIsFolderCompareContent(bool on);
bool IsFolderCompareContent();

// Answers the display text of one item in one column (the result list).
class QBZTItemValueSource {
public:
    virtual ~QBZTItemValueSource() = default;
    virtual QString valueInfoForItem(QBZTFoundItem& item, const QString& identifier) = 0;
};

// The image browser's subtitle state.
void setSubtitleInfo(const QString& title, const QString& key, QBZTItemValueSource* delegate, const QRectF& rect);
void setSubtitleCellRect(const QRectF& rect);
void deallociBrowserSortInfoDict();
// The state as a dictionary {"info", "key", "cellRect"} (tests); empty when none.
QVariantMap SubtitleInfo();

} // namespace ferrow

Q_DECLARE_METATYPE(ferrow::FoundItemPtr)
Q_DECLARE_METATYPE(ferrow::FoundItemList)

namespace ferrow {

// The items a QVariant carries: a FoundItemList, or a list of single items
// (null ones left out).
inline FoundItemList FoundItemsOfVariant(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<FoundItemList>())
        return v.value<FoundItemList>();
    FoundItemList out;
    for (const QVariant& e : v.toList())
        if (const FoundItemPtr p = e.value<FoundItemPtr>())
            out.push_back(p);
    return out;
}

} // namespace ferrow
