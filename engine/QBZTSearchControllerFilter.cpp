// The first-pass filter of a search: every criterion that needs no second
// item, in a fixed order, cheap tests first. Runs on the thread that met the
// item (a walking worker, the search thread or a library-gathering thread),
// on that thread's private copy of the item, without a lock.
#include "engine/QBZTSearchController.h"
#include "engine/QBExifImage.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"
#include "platform/AliasFile.h"

#include <sys/stat.h>

#include <algorithm>

namespace ferrow {

namespace {

constexpr quint32 fourCC(const char (&s)[5])
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

constexpr quint16 kAliasFlag = 0x8000;
constexpr quint16 kInvisibleFlag = 0x4000;
constexpr quint16 kCustomIconFlag = 0x0400;
constexpr quint16 kLabelMask = 0x000E;

// An alias as the rest of the program sees one: the Finder's alias flag, a
// symbolic link, or a link entry file.
bool isAliasItem(const SearchItemInfo* item, quint16 flags)
{
    if (flags & kAliasFlag)
        return true;
    if (item->walked.kind == S_IFLNK)
        return true;
    // Only a file of a link entry's size is opened to look.
    return item->walked.kind == S_IFREG && !item->isFolder && mayBeAliasFileOfSize(qint64(item->walked.size))
        && isAliasFile(item->ref.path());
}

bool isAppType(quint32 type)
{
    return type == fourCC("APPC") || type == fourCC("APPL") || type == fourCC("cdev");
}

// The day tests shared by the modification and creation dates. d and the
// bounds are the starts of local days.
struct DayOperators {
    bool is, before, after, isNot, today, yesterday, between, notBetween;
};

bool passesDayTest(qint64 d, qint64 m, qint64 b, const DayOperators& op)
{
    if (op.is || op.today || op.yesterday)
        return d == m;
    if (op.before)
        return d < m;
    if (op.after)
        return d > m;
    if (op.between)
        return m <= d && d <= b;
    if (op.notBetween)
        return d < m || d > b;
    if (op.isNot)
        return d != m;
    return true;
}

// The five size operators on one value.
bool passesSizeTest(quint64 t, quint64 v, quint64 w, bool is, bool less, bool greater, bool between,
                    bool notBetween)
{
    if (is)
        return t == v;
    if (less)
        return t < v;
    if (greater)
        return t > v;
    if (between)
        return v <= t && t <= w;
    if (notBetween)
        return t < v || t > w;
    return true;
}

// What the steps of the first-pass filter share about one item.
struct FilterPass {
    QBZTSearchController& controller;
    const QBZTSearchCriteria& c;
    SearchItemInfo* item;
    bool filesOnly;   // the search leaves folders out: the criteria of files apply
    quint16 flags;    // Finder flags
    quint32 type;     // file type
    // Set by the type step: the type test failed, and the extension step
    // decides.
    bool typeFailed = false;
};

using FilterStep = bool (*)(FilterPass&);

bool hasTypeOperator(const QBZTSearchCriteria& c)
{
    return c.isTypeIs() || c.isTypeNot();
}

bool hasExtensionOperator(const QBZTSearchCriteria& c)
{
    return c.isExtensionIs() || c.isExtensionNot();
}

// 1. Visibility.
bool passesVisibility(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (c.isVisible() && c.isInvisible())
        return true;
    const bool invisibleFlag = p.flags & kInvisibleFlag;
    if (c.isVisible())
        return !(p.item->nameStartsWithDot() || invisibleFlag);
    if (c.isInvisible())
        return invisibleFlag || p.item->nameStartsWithDot();
    return true;
}

// 2. Permissions.
bool passesPermissions(FilterPass& p)
{
    return p.controller.checkPermissions(p.item->permissions);
}

// 3. Custom icon.
bool passesCustomIcon(FilterPass& p)
{
    if (p.c.isHasCustomIcon() && !(p.flags & kCustomIconFlag))
        return false;
    return !(p.c.isHasCustomIconNot() && (p.flags & kCustomIconFlag));
}

// 4. Locked.
bool passesLocked(FilterPass& p)
{
    if (p.c.isLockedIs() && !p.item->isLocked)
        return false;
    return !(p.c.isLockedNot() && p.item->isLocked);
}

// 5. Label.
bool passesLabel(FilterPass& p)
{
    if (p.c.isLabelIs() && qint32(p.flags & kLabelMask) != p.c.whichLabel())
        return false;
    return !(p.c.isLabelNot() && qint32(p.flags & kLabelMask) == p.c.whichLabel());
}

// 6. Empty file.
bool passesEmptyFile(FilterPass& p)
{
    if (!p.filesOnly || !p.c.isEmptyFile())
        return true;
    if (p.item->isPackage && p.item->itemCount() != 0)
        return false;
    return p.item->dataSize == 0 && p.item->rsrcSize() == 0;
}

// 7. Creator. A creator or type list that could not be read lets no item
// through.
bool passesCreator(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (!p.filesOnly)
        return true;
    if (c.isCreatorInvalid() || c.isTypeInvalid())
        return false;
    if (c.isCreatorIs() && p.item->fileInfo().fileCreator != c.creator())
        return false;
    return !(c.isCreatorNot() && p.item->fileInfo().fileCreator == c.creator());
}

// 8. File type. With an extension test on too, a failing type test is only
// remembered: the extension step decides.
bool passesType(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (!p.filesOnly || !hasTypeOperator(c))
        return true;
    const std::vector<quint32>& types = c.types();
    const size_t count = std::min(types.size(), size_t(std::max(c.typesCount(), 0)));
    const bool listed =
        std::find(types.begin(), types.begin() + qptrdiff(count), p.type) != types.begin() + qptrdiff(count);
    p.typeFailed = c.isTypeIs() ? !listed : listed;
    return !p.typeFailed || hasExtensionOperator(c);
}

// 9. Empty folder.
bool passesEmptyFolder(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (!c.isFolderEmpty() && !c.isFolderNotEmpty())
        return true;
    if (!p.item->isFolder || p.item->isPackage)
        return false;
    const bool empty = p.controller.startCheckForEmptyFolder(p.item);
    return c.isFolderEmpty() == empty;
}

// 10. Modification date, by whole days. A date criterion whose text could
// not be read lets no item through.
bool passesModificationDate(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (c.isModifiedDateInvalid())
        return false;
    if (!c.isDateModified())
        return true;
    const qint64 d = QBDateUtilities::sharedControl().convertDateOfCurrFile(p.item->modDate);
    const DayOperators op{c.isModifiedIs(),      c.isModifiedBefore(), c.isModifiedAfter(),
                          c.isModifiedNot(),     c.isModifiedToday(),  c.isModifiedYesterday(),
                          c.isModifiedBetween(), c.isModifiedNotBetween()};
    return passesDayTest(d, c.modSecs(), c.modBetweenSecs(), op);
}

// 11. Creation date.
bool passesCreationDate(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (c.isCreatedDateInvalid())
        return false;
    if (!c.isDateCreated())
        return true;
    const qint64 d = QBDateUtilities::sharedControl().convertDateOfCurrFile(p.item->createDate);
    const DayOperators op{c.isCreatedIs(),      c.isCreatedBefore(), c.isCreatedAfter(),
                          c.isCreatedNot(),     c.isCreatedToday(),  c.isCreatedYesterday(),
                          c.isCreatedBetween(), c.isCreatedNotBetween()};
    return passesDayTest(d, c.createdSecs(), c.createdBetweenSecs(), op);
}

// 12. Image content: sets or clears the flag.
bool marksImageContent(FilterPass& p)
{
    p.controller.isImageContent(p.item);
    return true;
}

// 13. Sizes; an image compared by its pixels skips them.
bool passesSizes(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    const SearchItemInfo* item = p.item;
    if (!p.filesOnly || !c.isSize() || item->isImageContent)
        return true;
    if (c.isSkipData() && !(item->dataSize > c.skipDataValue()))
        return false;
    if (c.isSkipResource() && !(item->rsrcSize() > c.skipResourceValue()))
        return false;
    if (c.isTotalSize()
        && !passesSizeTest(item->dataSize + item->rsrcSize(), c.sizeValue(), c.sizeBetweenValue(), c.isSizeIs(),
                           c.isSizeLess(), c.isSizeGreater(), c.isSizeBetween(), c.isSizeNotBetween()))
        return false;
    if (c.isDataSize()
        && !passesSizeTest(item->dataSize, c.sizeValue(), c.sizeBetweenValue(), c.isSizeIs(), c.isSizeLess(),
                           c.isSizeGreater(), c.isSizeBetween(), c.isSizeNotBetween()))
        return false;
    return !c.isResourceSize()
        || passesSizeTest(item->rsrcSize(), c.sizeResValue(), c.sizeResBetweenValue(), c.isResSizeIs(),
                          c.isResSizeLess(), c.isResSizeGreater(), c.isResSizeBetween(), c.isResSizeNotBetween());
}

bool isFontItem(FilterPass& p)
{
    if (p.type == fourCC("FFIL") || p.type == fourCC("LWFN") || p.type == fourCC("tfil"))
        return true;
    if (!p.controller.nameForSearch(p.item->originalName(), p.item))
        return false;
    const QString& ext = p.item->extension();
    return !ext.isNull()
        && (ext == QLatin1String("ttf") || ext == QLatin1String("dfont") || ext == QLatin1String("otf"));
}

bool isNotDocument(const FilterPass& p)
{
    static const quint32 notDocuments[] = {
        fourCC("APPC"), fourCC("APPL"), fourCC("BNDL"), fourCC("COM "), fourCC("Comp"),
        fourCC("FFIL"), fourCC("INIT"), fourCC("LWFN"), fourCC("cdev"), fourCC("iLIB"),
        fourCC("pref"), fourCC("sfil"), fourCC("shlb"), fourCC("stub"), fourCC("tfil")};
    return std::find(std::begin(notDocuments), std::end(notDocuments), p.type) != std::end(notDocuments)
        || isAliasItem(p.item, p.flags) || p.item->isApplication;
}

// 14. Kind (one kind at a time).
bool passesKind(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (!p.filesOnly || !(c.isKindIs() || c.isKindNot()))
        return true;
    const bool kindIs = c.isKindIs();
    if (c.isKindAlias())
        return kindIs == isAliasItem(p.item, p.flags);
    if (c.isKindApplication()) {
        const bool app = isAppType(p.type) || p.item->isApplication;
        if (kindIs != app)
            return false;
        return c.isBothApp() || p.controller.isRightApp(p.item);
    }
    if (c.isKindFont())
        return kindIs == isFontItem(p);
    if (c.isKindDocument())
        return kindIs != isNotDocument(p);
    if (c.isKindSound())
        return kindIs == p.controller.isSoundItem(p.item);
    return true;
}

// 15. Folder kind (files only or not).
bool passesFolderKind(FilterPass& p)
{
    if (!p.c.isKindFolder() || !(p.c.isKindIs() || p.c.isKindNot()))
        return true;
    const bool plainFolder = p.item->isFolder && !p.item->isPackage;
    return p.c.isKindIs() == plainFolder;
}

// 16. Compressed files.
bool passesCompressed(FilterPass& p)
{
    if (!p.filesOnly || !p.c.isCompressedFile())
        return true;
    p.controller.nameForSearch(p.item->originalName(), p.item);
    return QBFileKinds::isCompressed(p.type, p.item->extension());
}

// 17. Name.
bool passesName(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (!c.isName())
        return true;
    if (!p.controller.nameForSearch(p.item->originalName(), p.item))
        return false;
    const QString& n = c.name();
    const QString comparison = p.item->comparisonName().toString();
    if (c.isNameContains() && !comparison.contains(n, Qt::CaseInsensitive))
        return false;
    if (c.isNameStart() && !(comparison.size() >= n.size() && comparison.startsWith(n, Qt::CaseInsensitive)))
        return false;
    if (c.isNameEnd() && !(comparison.size() >= n.size() && comparison.endsWith(n, Qt::CaseInsensitive)))
        return false;
    if (c.isNameIs() && comparison.compare(n, Qt::CaseInsensitive) != 0)
        return false;
    if (c.nameIsNot() && comparison.compare(n, Qt::CaseInsensitive) == 0)
        return false;
    return !(c.nameDoesntContains() && comparison.contains(n, Qt::CaseInsensitive));
}

// 18. Extension. "Rescued": a type test is on and passed, so either test
// passing lets the item through.
bool passesExtension(FilterPass& p)
{
    const QBZTSearchCriteria& c = p.c;
    if (!hasExtensionOperator(c))
        return true;
    const bool rescued = hasTypeOperator(c) && !p.typeFailed;
    if (!p.controller.nameForSearch(p.item->originalName(), p.item)) {
        // The name preparation drops names without extension here; such an
        // item fails "is" even when its type is listed.
        return rescued && !(c.isExtensionIs() && p.item->extension().isEmpty());
    }
    if (p.item->extension().isEmpty())
        return !c.isExtensionIs();
    const bool listed = c.extensions().contains(p.item->extension(), Qt::CaseSensitive);
    return !(c.isExtensionIs() ? !listed : listed) || rescued;
}

// 19. Orphan files.
bool passesOrphan(FilterPass& p)
{
    return !p.filesOnly || !p.c.isOrphanFile() || p.controller.isOrphanItem(p.item);
}

// 20. Unused preference files: while the applications are collected only
// applications pass.
bool passesUnusedPreferences(FilterPass& p)
{
    if (!p.filesOnly || !p.c.isUnusedPrefsFile())
        return true;
    if (!p.controller.collectAppIsTerminated.load())
        return isAppType(p.type) || p.item->isApplication;
    return p.controller.isUnusedPreferences(p.item);
}

// 21. Photo criteria: read the EXIF data once.
bool passesPhoto(FilterPass& p)
{
    if (!p.c.isPhotoTag())
        return true;
    if (!p.item->exifInfo())
        p.item->setExifInfo(QBExifImage::sharedControl().exifInfoWithFSRef(p.item->ref, p.c.cameraTag()));
    if (!p.item->exifInfo())
        return false;
    return p.controller.checkForExif(p.item);
}

// 22. Song criteria.
bool passesSong(FilterPass& p)
{
    if (!p.c.isSongTags())
        return true;
    if (p.item->isPackage)
        return false;
    return p.controller.isRightSong(p.item);
}

// Steps 1 to 21, in their order: cheap tests first.
constexpr FilterStep kFileSteps[] = {
    passesVisibility,       passesPermissions,  passesCustomIcon, passesLocked,    passesLabel,
    passesEmptyFile,        passesCreator,      passesType,       passesEmptyFolder,
    passesModificationDate, passesCreationDate, marksImageContent, passesSizes,    passesKind,
    passesFolderKind,       passesCompressed,   passesName,       passesExtension, passesOrphan,
    passesUnusedPreferences, passesPhoto};

} // namespace

bool QBZTSearchController::checkForNoSameUniqueCriteria(SearchItemInfo* item)
{
    const QBZTSearchCriteria* c = criteria();
    if (!item)
        return false;
    if (!c)
        return true;
    FilterPass pass{*this, *c, item, c->excludeFolder(), item->fileInfo().finderFlags, item->fileInfo().fileType};
    // The duration stage re-tests the songs set aside by their song criteria
    // alone.
    if (!isOnlyDuration) {
        for (FilterStep step : kFileSteps) {
            if (!step(pass))
                return false;
        }
    }
    return passesSong(pass);
}

bool QBZTSearchController::checkPermissions(const SearchPermissionInfo& permissions)
{
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return true;
    const quint16 mode = permissions.mode;
    // Each test tests what it names: read and write needs both of the owner's
    // bits; write needs the write bit of the others and of the owner.
    if (c->isPReadWrite())
        return (mode & 0600) == 0600;
    if (c->isPRead())
        return (mode & 0700) == 0400;
    if (c->isPWrite())
        return (mode & 0202) == 0202;
    if (c->isPNoAccess())
        return (mode & 0700) == 0;
    if (c->isPOwnership())
        return permissions.userID == quint32(c->userID());
    if (c->isPNotOwnership())
        return permissions.userID != quint32(c->userID());
    return true;
}

bool QBZTSearchController::isSoundItem(const SearchItemInfo* item)
{
    if (!item)
        return false;
    static const quint32 soundTypes[] = {
        fourCC(".WAV"), fourCC("AIFC"), fourCC("AIFF"), fourCC("AUDB"), fourCC("M4A "), fourCC("M4B "),
        fourCC("M4P "), fourCC("MP3 "), fourCC("MP3!"), fourCC("MP3U"), fourCC("MPEG"), fourCC("MPG "),
        fourCC("MPG2"), fourCC("MPG3"), fourCC("MooV"), fourCC("Mp3 "), fourCC("PLAY"), fourCC("PLS "),
        fourCC("RMP "), fourCC("Sd2f"), fourCC("WAVE"), fourCC("mp3!"), fourCC("mpg3"), fourCC("mpg4"),
        fourCC("sfil")};
    const quint32 type = item->fileInfo().fileType;
    if (std::find(std::begin(soundTypes), std::end(soundTypes), type) != std::end(soundTypes))
        return true;
    // The name preparation may fill the extension of this thread's own copy.
    auto* own = const_cast<SearchItemInfo*>(item);
    nameForSearch(own->originalName(), own);
    if (own->extension().isNull())
        return false;
    static const QStringList soundExtensions = {
        QStringLiteral("aif"),  QStringLiteral("aiff"), QStringLiteral("m3u"), QStringLiteral("pls"),
        QStringLiteral("rmp"),  QStringLiteral("mp3"),  QStringLiteral("mp2"), QStringLiteral("aifc"),
        QStringLiteral("wav"),  QStringLiteral("wave"), QStringLiteral("mpg"), QStringLiteral("nvf"),
        QStringLiteral("cdda"), QStringLiteral("aa"),   QStringLiteral("m4a"), QStringLiteral("m4p"),
        QStringLiteral("m4b"),  QStringLiteral("au"),   QStringLiteral("mid"), QStringLiteral("snd"),
        QStringLiteral("AIF"),  QStringLiteral("AIFF")};
    return soundExtensions.contains(own->extension(), Qt::CaseSensitive);
}

} // namespace ferrow
