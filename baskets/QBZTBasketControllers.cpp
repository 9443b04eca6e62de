/*
 * Keeps the counts, sizes, icon, title and selection state of result baskets, and changes them as
 * found items are set, removed, trashed or returned. A controller reads its settings in its
 * constructor. initializeBasket() then creates the view and runs the subclass's awakeFromNib() to
 * fill it, so view_ is null until that call and several methods test for it. Item changes go from
 * a controller to its view's counters, and the icon follows only when the basket turns empty or
 * stops being empty. The animation flag and the reveal handler are shared by all baskets in the
 * process.
 */
#include "QBZTBasketControllers.h"

#include "foundation/QBDocumentKinds.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/ResultPreferences.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QUrl>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ferrow {

namespace {

// One flag for the whole process: while it is set, iconFileName() gives the full-size name for
// every basket, whatever the size preference says.
std::atomic<bool> gIsAnimating{false};

// Accepts only booleans and numbers. A missing key gives an invalid variant and so false, and a
// string such as "1" is also false here, although QVariant::toBool() alone would make it true.
bool readBool(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toBool();
    default:
        return false;
    }
}

// Does not convert: a number stored under the key gives an empty string, the same as a missing
// key.
QString readString(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Gives the size by which the counters move. The same folderContent choice has to be used when an
// item is removed and when it is returned, or the totals would not come back to where they were.
quint64 sizeOf(const FoundItemPtr& item, bool folderContent)
{
    if (!item)
        return 0;
    return folderContent ? item->folderSize() : item->noFolderSize();
}

} // namespace

// ---- QBZTBasketSuperview --------------------------------------------------------------

QBZTBasketSuperview::QBZTBasketSuperview(QObject* parent)
    : QObject(parent)
{
    ObjectRegistry::idOf(this);
}

QString QBZTBasketSuperview::idString() const
{
    return ObjectRegistry::idString(const_cast<QBZTBasketSuperview*>(this));
}

void QBZTBasketSuperview::setIsKey(bool on)
{
    setAndShow(isKey_, on);
}

// Returns true only when this click made the basket the key one. A basket that is already key
// returns false silently, while a busy one returns false with a beep. Only this basket's own state
// is set here; others learn of the change from the posted notification, which carries this
// basket's id as sender.
bool QBZTBasketSuperview::clickInHighlight()
{
    if (isKey_)
        return false;
    // Refused while the list is being filled, and while the start-up load
    // fills this basket (it would be collected twice at once).
    if (displayingIsWorking_ || loadDefaultIsWorking_.load()) {
        ++beeps_;
        emit beeped();
        // The beep comes with every refused click, but the message is posted once, until
        // setDiplayingIsWorking() clears the flag.
        if (!alreadyHappened_) {
            NotificationCenter::distributed().post(QStringLiteral("userInfoMessage"), windowId_);
            alreadyHappened_ = true;
        }
        return false;
    }
    // The key state is set before the post, so an observer that asks this basket during the
    // notification already finds it selected.
    setIsKey(true);
    NotificationCenter::distributed().post(QStringLiteral("basketSelectionDidChange"), windowId_,
                                           {{QStringLiteral("sender"), idString()}});
    return true;
}

// Clears alreadyHappened_ on both start and end, so each filling of the list can show its message
// once more.
void QBZTBasketSuperview::setDiplayingIsWorking(bool on)
{
    displayingIsWorking_ = on;
    alreadyHappened_ = false;
}

QString QBZTBasketSuperview::title() const
{
    return lockedValue(title_);
}

void QBZTBasketSuperview::setTitle(const QString& title)
{
    setLocked(title_, title);
    emit changed();
}

QString QBZTBasketSuperview::toolTip() const
{
    return lockedValue(toolTip_);
}

// Unlike setTitle(), this does not emit changed() itself.
void QBZTBasketSuperview::setToolTip(const QString& t)
{
    setLocked(toolTip_, t);
}

void QBZTBasketSuperview::setFoundCount(qint32 n)
{
    setAndShow(foundCount_, n);
}

void QBZTBasketSuperview::setFoundSize(quint64 n)
{
    setAndShow(foundSize_, n);
}

void QBZTBasketSuperview::setTrashedCount(qint32 n)
{
    setAndShow(trashedCount_, n);
}

void QBZTBasketSuperview::setTrashedSize(quint64 n)
{
    setAndShow(trashedSize_, n);
}

void QBZTBasketSuperview::setRemovedCount(qint32 n)
{
    setAndShow(removedCount_, n);
}

void QBZTBasketSuperview::setRemovedSize(quint64 n)
{
    setAndShow(removedSize_, n);
}

void QBZTBasketSuperview::setCheckedCount(qint32 n)
{
    setAndShow(checkedCount_, n);
}

// Works in two modes. Without countsRemoved_ the found values shrink: from 10 items and 500 bytes,
// trashing one of 120 bytes leaves 9 and 380, with 1 and 120 added to the trashed values. With
// countsRemoved_ the found values stay at 10 and 500, and the item is added to either the trashed
// or the removed values, not both.
void QBZTBasketSuperview::removeFoundItem(const FoundItemPtr& item, bool isTrashed)
{
    const quint64 size = sizeOf(item, isFolderCompareContent_);
    if (!countsRemoved_) {
        const quint64 found = foundSize_.load();
        // The sizes are unsigned, so taking 120 from 100 would wrap to a huge number; the result
        // stops at 0 instead.
        setFoundSize(found > size ? found - size : 0);
        setFoundCount(qMax(0, foundCount_.load() - 1));
        if (isTrashed) {
            setTrashedSize(trashedSize_.load() + size);
            setTrashedCount(trashedCount_.load() + 1);
        }
        return;
    }
    if (isTrashed) {
        setTrashedSize(trashedSize_.load() + size);
        setTrashedCount(trashedCount_.load() + 1);
    } else {
        setRemovedSize(removedSize_.load() + size);
        setRemovedCount(removedCount_.load() + 1);
    }
}

// Reverses only the removed branch of removeFoundItem(). The trashed values are left alone, and a
// basket that does not count removed items ignores the call.
void QBZTBasketSuperview::returnFoundItem(const FoundItemPtr& item)
{
    if (!countsRemoved_)
        return;
    const quint64 size = sizeOf(item, isFolderCompareContent_);
    const quint64 removed = removedSize_.load();
    setRemovedSize(removed > size ? removed - size : 0);
    setRemovedCount(qMax(0, removedCount_.load() - 1));
}

QString QBZTBasketSuperview::currentImageName() const
{
    return lockedValue(currentImageName_);
}

// Stores only the image name and announces the change. The size variant is worked out later, when
// iconFileName() is called.
void QBZTBasketSuperview::changeIconSizeWithName(const QString& name)
{
    setLocked(currentImageName_, name);
    emit changed();
}

// With the "Basket Size" preference on and no animation running, "Basket.png" becomes
// "Basket_16.png". completeBaseName() cuts at the last dot, so "a.b.png" gives "a.b_16.png"; a
// directory in the name would be dropped.
QString QBZTBasketSuperview::iconFileName() const
{
    const QString name = currentImageName();
    if (name.isEmpty())
        return name;
    if (!resultprefs::boolValue(QStringLiteral("Basket Size"), false) || gIsAnimating.load())
        return name;
    const QFileInfo fi(name);
    return QStringLiteral("%1_16.%2").arg(fi.completeBaseName(), fi.suffix());
}

void QBZTBasketSuperview::setBasketSizeIsAnimating(bool on)
{
    gIsAnimating = on;
}

bool QBZTBasketSuperview::basketSizeIsAnimating()
{
    return gIsAnimating.load();
}

void QBZTBasketSuperview::setJobInProgress(bool on)
{
    setAndShow(jobInProgress_, on);
}

// While on, clickInHighlight() refuses this basket. Turning it off does not restore an icon: the
// disabled one stays until another call to changeIconSizeWithName() replaces it.
void QBZTBasketSuperview::setLoadDefaultIsWorking(bool on)
{
    loadDefaultIsWorking_ = on;
    if (on)
        changeIconSizeWithName(QStringLiteral("Empty_Smart_Basket_Disabled.png"));
    emit changed();
}

QRectF QBZTBasketSuperview::frame() const
{
    return lockedValue(frame_);
}

void QBZTBasketSuperview::setFrame(const QRectF& r)
{
    setLocked(frame_, r);
    emit changed();
}

qreal QBZTBasketSuperview::bandHeight() const
{
    return lockedValue(band_);
}

void QBZTBasketSuperview::setBandHeight(qreal h)
{
    setLocked(band_, h);
}

QVariantMap QBZTBasketSuperview::iBrowserInfo() const
{
    return lockedValue(iBrowserInfo_);
}

void QBZTBasketSuperview::setiBrowserInfo(const QVariantMap& info)
{
    setLocked(iBrowserInfo_, info);
}

// Limits a field's width so that it ends at least 7 short of the view's right edge. In a view 200
// wide with x at 20 there is room for 173, so a width of 180 becomes 173 and 100.6 is returned
// unchanged. The comparison uses the width rounded down, so 173.8 also passes unchanged. A field
// that starts at or beyond the edge gets 0.
qreal QBZTBasketSuperview::adjustSizeOfField(qreal x, qreal width, qreal viewWidth)
{
    const qreal cut = std::floor(width);
    if (x >= std::floor(viewWidth))
        return 0;
    if (cut > viewWidth - x - 7)
        return viewWidth - x - 7;
    return width;
}

// ---- QBZTBasketController ----------------------------------------------------------------

QBZTBasketController::QBZTBasketController(QObject* parent)
    : QObject(parent)
{
    ObjectRegistry::idOf(this);
}

QBZTBasketController::~QBZTBasketController() = default;

// Has an effect only once; later calls find view_ set and return. The view is a child of the
// controller and is deleted with it. The folder setting and the frame are passed on before
// awakeFromNib(), so the subclass works on a view that already has both.
void QBZTBasketController::initializeBasket()
{
    if (view_)
        return;
    view_ = new QBZTBasketSuperview(this);
    view_->setIsFolderCompareContent(isFolderCompareContent_);
    const QRectF f(0, 0, 200, bigHeight());
    view_->setFrame(f);
    awakeFromNib();
}

// An unset value and an empty list look the same here; hasSortDescriptors() tells them apart.
QBZTSortDescriptors QBZTBasketController::currentSortDescriptors() const
{
    QMutexLocker lock(&sortMutex_);
    return cDescriptors_.value_or(QBZTSortDescriptors());
}

bool QBZTBasketController::hasSortDescriptors() const
{
    QMutexLocker lock(&sortMutex_);
    return cDescriptors_.has_value();
}

// A differing list replaces the stored one and an equal list changes nothing. Passing no value
// also changes nothing, so this call cannot bring the controller back to the unset state.
void QBZTBasketController::setCurrSortDescriptors(const std::optional<QBZTSortDescriptors>& descriptors)
{
    QMutexLocker lock(&sortMutex_);
    if (cDescriptors_ && descriptors && *descriptors != *cDescriptors_)
        cDescriptors_.reset();
    if (descriptors && !cDescriptors_)
        cDescriptors_ = *descriptors;
}

// Changes the icon only when the state flips, so repeated calls with the same state leave any icon
// set in between untouched. It uses view_ without a test, so callers must check it first.
void QBZTBasketController::followEmptiness(bool empty, const QString& fullIcon, const QString& emptyIcon)
{
    if (!empty && wasEmpty_.load()) {
        wasEmpty_ = false;
        view_->changeIconSizeWithName(fullIcon);
    } else if (empty && !wasEmpty_.load()) {
        wasEmpty_ = true;
        view_->changeIconSizeWithName(emptyIcon);
    }
}

// ---- All items ------------------------------------------------------------------------------

QBZTAllItemsBasketController::QBZTAllItemsBasketController(const QVariantMap& dict, QObject* parent)
    : QBZTBasketController(parent)
{
    wasEmpty_ = false;
    isFolderCompareContent_ = readBool(dict, QStringLiteral("isFolderCompareContent"));
}

void QBZTAllItemsBasketController::awakeFromNib()
{
    view_->setShows(true, true);
    // The value lines, the search-criteria text and the two display options.
    view_->setInfoHeight(92 + 150);
    view_->setTitle(QCoreApplication::translate("baskets", "All Items"));
    // The flag and the icon are set as a pair: with the flag at false, a first count of 0 counts
    // as a flip and brings in the empty icon.
    wasEmpty_ = false;
    view_->changeIconSizeWithName(QStringLiteral("Basket.png"));
}

// May be called before the view exists; the text is kept and only the redraw is skipped.
void QBZTAllItemsBasketController::setDescription(const QString& html)
{
    description_ = html;
    if (view_)
        view_->setNeedsDisplay();
}

// A negative count leaves both the icon and the remembered state as they are.
void QBZTAllItemsBasketController::changeBasketIcon(int count)
{
    if (count < 0 || !view_)
        return;
    followEmptiness(count == 0, QStringLiteral("Basket.png"), QStringLiteral("Empty_Basket.png"));
}

void QBZTAllItemsBasketController::matrixAction(int tag, bool on)
{
    if (tag == 0)
        resultprefs::setObject(on, QStringLiteral("Show Alternate Color BKGD Group"));
    else if (tag == 1)
        resultprefs::setObject(on, QStringLiteral("Show Bullet Group"));
    // Saving and posting come after the value is stored, so observers that read the preferences
    // see the new setting. A tag other than 0 or 1 stores nothing but still saves and posts.
    resultprefs::save();
    NotificationCenter::distributed().post(QStringLiteral("optionListGroupViewDidChange"), ids::kApplication);
}

// The preference is a list of two states: tag 1 uses index 0 and any other tag uses index 1.
// Missing entries are filled with true, so closing tag 1 with nothing saved yet stores false,
// true. The whole list is read first so that the other triangle's state is kept.
void QBZTAllItemsBasketController::storeTriangleValue(int tag, bool open)
{
    QVariantList values = resultprefs::object(QStringLiteral("All items basket triangle value")).toList();
    while (values.size() < 2)
        values.append(true);
    values[tag == 1 ? 0 : 1] = open;
    resultprefs::setObject(values, QStringLiteral("All items basket triangle value"));
    resultprefs::save();
}

// Returns whether the view took the new state; during a job it beeps and stays as it was. The
// state is not saved here, which is the task of storeTriangleValue().
bool QBZTAllItemsBasketController::triangleAction(bool open)
{
    if (!view_)
        return false;
    if (view_->jobInProgress()) {
        emit view_->beeped();
        return false;
    }
    view_->setIsOpen(open);
    return true;
}

// ---- Label baskets ------------------------------------------------------------------------------

QBZTLabelBasketController::QBZTLabelBasketController(const QVariantMap& dict, int label, QObject* parent)
    : QBZTBasketController(parent)
    , label_(label)
{
    isApplSupport_ = readBool(dict, QStringLiteral("isAppSupport"));
    isFolderCompareContent_ = readBool(dict, QStringLiteral("isFolderCompareContent"));
    if (isApplSupport_) {
        struct Row {
            const char* flag;
            const char* path;
            const char* name;
            const char* lib;
            bool picture;
        };
        // The first row whose flag is set wins, so the order matters: with both isMail and
        // isiPhoto set, the mail keys are used. The last row has no flag and matches whenever none
        // before it did, so it must stay last. The picture column says whether containerImagePath
        // is read as well.
        static const Row rows[] = {
            {"isAperture", "apertureIconPath", "apertureName", "aperturePath", true},
            {"isMail", "mailIconPath", "mailName", "mailPath", false},
            {"isiPhoto", "iPhotoIconPath", "iPhotoName", "iPhotoPath", true},
            {"isiTunes", "iTunesIconPath", "iTunesName", "iTunesPath", true},
            {nullptr, "iPodIconPath", "iPodName", "iPodPath", true},
        };
        for (const Row& r : rows) {
            if (r.flag && !readBool(dict, QString::fromLatin1(r.flag)))
                continue;
            if (r.flag && QLatin1String(r.flag) == QLatin1String("isAperture"))
                isAperture_ = true;
            path_ = readString(dict, QString::fromLatin1(r.path));
            name_ = readString(dict, QString::fromLatin1(r.name));
            appSuppPath_ = readString(dict, QString::fromLatin1(r.lib));
            if (r.picture)
                containerImagePath_ = readString(dict, QStringLiteral("containerImagePath"));
            // Without this the loop would run on to the row without a flag and overwrite the
            // values just read.
            break;
        }
    } else {
        path_ = readString(dict, QStringLiteral("path"));
        name_ = readString(dict, QStringLiteral("name"));
        // A place without a name takes the last part of its path, so "/a/b/Music" is shown as
        // "Music".
        if (name_.isEmpty())
            name_ = QFileInfo(path_).fileName();
    }
}

void QBZTLabelBasketController::awakeFromNib()
{
    view_->setShows(true, false);
    view_->setInfoHeight(74);
    view_->setTitle(name_);
    view_->setLabelNumber(label_);
    // The icon: the place's own, or the library's with the container's
    // picture in its corner.
    QImage icon;
    // Pixmaps need a QGuiApplication. In a process that has only a QCoreApplication the icon stays
    // a null image, which composeContainerIcon() accepts.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QIcon ic = QBDocumentKinds::iconForItemPath(path_);
        icon = ic.pixmap(32, 32).toImage();
    }
    if (!containerImagePath_.isEmpty()) {
        QImageReader reader(containerImagePath_);
        // If the picture cannot be read, read() returns a null image and the result is the plain
        // icon on the 32 by 32 canvas.
        image_ = composeContainerIcon(icon, reader.read());
    } else {
        image_ = icon;
    }
    const QString t = nibToolTip();
    // For library baskets path_ comes from one of the icon path keys, so it is left out of the
    // tool tip. Passing both strings in one arg() call replaces the markers in a single pass, so a
    // "%2" inside the translated text is not taken for a marker.
    view_->setToolTip(isApplSupport_ ? QStringLiteral("%1.").arg(t) : QStringLiteral("%1: %2").arg(t, path_));
}

QString QBZTLabelBasketController::nibToolTip()
{
    return QCoreApplication::translate("baskets", "Items found in this place");
}

QImage QBZTLabelBasketController::image() const
{
    return image_;
}

// Always gives a 32 by 32 image. The icon is stretched to the full area and the picture to 16 by
// 16, without keeping proportions; a null image is skipped, and two null images give a transparent
// result.
QImage QBZTLabelBasketController::composeContainerIcon(const QImage& icon, const QImage& picture)
{
    QImage out(32, 32, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!icon.isNull())
        p.drawImage(QRect(0, 0, 32, 32), icon);
    if (!picture.isNull()) {
        // The lower right quarter (y downwards here).
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(QRect(16, 16, 16, 16), picture);
    }
    return out;
}

namespace {

// A static inside the function is created on first use, so a handler can be set even during the
// start-up of other static objects. It is empty until SetBasketRevealer() fills it.
std::function<bool(const QString&)>& revealer()
{
    static std::function<bool(const QString&)> r;
    return r;
}

} // namespace

// The handler replaces the desktop call for all label baskets. Passing an empty function brings
// back the default of opening the folder.
void SetBasketRevealer(std::function<bool(const QString& path)> r)
{
    revealer() = std::move(r);
}

void QBZTLabelBasketController::contextualMenuAction()
{
    const QString path = revealPath();
    if (path.isEmpty())
        return;
    // The answer is not examined: a place that is gone reveals nothing.
    if (revealer()) {
        revealer()(path);
        return;
    }
    // Opens the folder that holds the item, not the item itself: for "/a/b/c.txt" that is "/a/b".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// ---- Smart baskets --------------------------------------------------------------------------------

QBZTSmartBasketController::QBZTSmartBasketController(QVariantMap criteria, const QString& description,
                                                     QObject* parent)
    : QBZTBasketController(parent)
{
    if (criteria.contains(QStringLiteral("ToolTip"))) {
        toolTip_ = readString(criteria, QStringLiteral("ToolTip"));
        // The tool tip is kept apart from the criteria, so criteriaDict() does not return it.
        // setCriteriaDict() removes the key for the same reason.
        criteria.remove(QStringLiteral("ToolTip"));
    }
    isFolderCompareContent_ = readBool(criteria, QStringLiteral("isFolderCompareContent"));
    criteria_ = criteria;
    descr_ = description;
}

void QBZTSmartBasketController::awakeFromNib()
{
    view_->setShows(false, false);
    // Makes the view lower its found values when an item is removed, which removeFoundItem() below
    // relies on.
    view_->setCountsRemoved(false);
    view_->setInfoHeight(56);
    view_->setTitle(readString(criteria_, QStringLiteral("basketName")));
    if (!toolTip_.isEmpty())
        view_->setToolTip(toolTip_);
    // The text is needed only until the view has it.
    toolTip_.clear();
    // The empty basket's icon until its items are in.
    view_->changeIconSizeWithName(QStringLiteral("Empty_Smart_Basket.png"));
}

QVariantMap QBZTSmartBasketController::criteriaDict() const
{
    QMutexLocker lock(&mutex_);
    return criteria_;
}

// The lock ends before the view is called, because setTitle() emits changed() and a connected
// handler may call a method here that takes mutex_. A tool tip in the new criteria is dropped; the
// view keeps its present one.
void QBZTSmartBasketController::setCriteriaDict(const QVariantMap& criteria)
{
    {
        QMutexLocker lock(&mutex_);
        criteria_ = criteria;
        criteria_.remove(QStringLiteral("ToolTip"));
    }
    if (view_)
        view_->setTitle(readString(criteria, QStringLiteral("basketName")));
}

QVariantList QBZTSmartBasketController::columns() const
{
    QMutexLocker lock(&mutex_);
    return columns_;
}

void QBZTSmartBasketController::setColumns(const QVariantList& columns)
{
    QMutexLocker lock(&mutex_);
    columns_ = columns;
}

// Returns a copy of the list after dropping, if a removal was reported since the last call, null
// entries and items whose groupCount() is -1. With five items of which one has -1, four are kept
// and the view's count becomes 4. An empty optional means that no list is set, which differs from
// an empty list.
std::optional<FoundItemList> QBZTSmartBasketController::items()
{
    bool pruned = false;
    std::optional<FoundItemList> out;
    {
        QMutexLocker lock(&mutex_);
        if (isChanged_ && items_) {
            FoundItemList kept;
            for (const FoundItemPtr& item : *items_)
                if (item && item->groupCount() != -1)
                    kept.push_back(item);
            // Pruning only takes items away, so comparing the two sizes is enough to tell whether
            // something changed.
            pruned = kept.size() != items_->size();
            items_ = std::move(kept);
            if (view_ && pruned)
                view_->setFoundCount(qint32(items_->size()));
        }
        isChanged_ = false;
        out = items_;
    }
    // An emptied basket shows the empty icon.
    if (pruned)
        changeBasketIcon();
    return out;
}

// Takes the list as it is and clears isChanged_, so items() does not prune it until a removal is
// reported. Passing no list sets both the count and the size to 0; with a list only the count is
// set here.
void QBZTSmartBasketController::setItems(const std::optional<FoundItemList>& items)
{
    {
        QMutexLocker lock(&mutex_);
        items_ = items;
        isChanged_ = false;
    }
    if (view_) {
        if (!items)
            view_->setFoundSize(0);
        view_->setFoundCount(items ? qint32(items->size()) : 0);
    }
    changeBasketIcon();
}

qsizetype QBZTSmartBasketController::numberOfItems() const
{
    QMutexLocker lock(&mutex_);
    return items_ ? qsizetype(items_->size()) : 0;
}

// Finds the item by pointer, so an equal item held in another object does not match. A second call
// for the same item finds nothing and leaves the view's counters alone, unless the list held it
// twice.
void QBZTSmartBasketController::removeFoundItem(const FoundItemPtr& item, bool isTrashed)
{
    if (!item)
        return;
    bool held = false;
    {
        QMutexLocker lock(&mutex_);
        if (items_) {
            const auto at = std::find_if(items_->begin(), items_->end(),
                                         [&](const FoundItemPtr& i) { return i.get() == item.get(); });
            if (at != items_->end()) {
                items_->erase(at);
                held = true;
            }
        }
        // Set even when the item was not in the list, so the next items() call checks the
        // remaining ones for a groupCount() of -1.
        isChanged_ = true;
    }
    // The found values go down by the item, the trashed ones grow: once
    // for an item the basket held.
    if (view_ && held)
        view_->removeFoundItem(item, isTrashed);
    changeBasketIcon();
}

// The flag is set before the signal, so a receiver can read it, and so can code that was not
// connected at the time. It is not cleared here.
void QBZTSmartBasketController::openFieldName()
{
    nameFieldRequested_ = true;
    emit nameFieldRequested();
}

// numberOfItems() gives 0 when no list is set, so that case counts as empty too. Call this without
// holding mutex_.
void QBZTSmartBasketController::changeBasketIcon()
{
    if (!view_)
        return;
    followEmptiness(numberOfItems() == 0, QStringLiteral("Smart_Basket.png"), QStringLiteral("Empty_Smart_Basket.png"));
    // Otherwise the icon stays: a basket that is still empty after the
    // default load keeps the disabled icon, since its empty state did not
    // flip.
}

} // namespace ferrow
