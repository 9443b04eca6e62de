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

bool startsWithDot(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

} // namespace

bool QBZTSearchController::checkForNoSameUniqueCriteria(SearchItemInfo* item)
{
    const QBZTSearchCriteria* c = criteria();
    if (!item)
        return false;
    if (!c)
        return true;

    const bool gated = c->excludeFolder();
    const quint16 flags = item->fileInfo().finderFlags;
    const quint32 type = item->fileInfo().fileType;

    if (!isOnlyDuration) {
        // 1. Visibility.
        if (!(c->isVisible() && c->isInvisible())) {
            const bool invisibleFlag = flags & kInvisibleFlag;
            if (c->isVisible()) {
                if (startsWithDot(item->originalName()) || invisibleFlag)
                    return false;
            } else if (c->isInvisible()) {
                if (!invisibleFlag && !startsWithDot(item->originalName()))
                    return false;
            }
        }

        // 2. Permissions.
        if (!checkPermissions(item->permissions))
            return false;

        // 3. Custom icon.
        if (c->isHasCustomIcon() && !(flags & kCustomIconFlag))
            return false;
        if (c->isHasCustomIconNot() && (flags & kCustomIconFlag))
            return false;

        // 4. Locked.
        if (c->isLockedIs() && !item->isLocked)
            return false;
        if (c->isLockedNot() && item->isLocked)
            return false;

        // 5. Label.
        if (c->isLabelIs() && qint32(flags & kLabelMask) != c->whichLabel())
            return false;
        if (c->isLabelNot() && qint32(flags & kLabelMask) == c->whichLabel())
            return false;

        // 6. Empty file.
        if (gated && c->isEmptyFile()) {
            if (item->isPackage && item->itemCount != 0)
                return false;
            if (item->dataSize != 0 || item->rsrcSize() != 0)
                return false;
        }

        // 7. Creator. A creator or type list that could not be read lets no
        // item through.
        if (gated && (c->isCreatorInvalid() || c->isTypeInvalid()))
            return false;
        if (gated) {
            if (c->isCreatorIs() && item->fileInfo().fileCreator != c->creator())
                return false;
            if (c->isCreatorNot() && item->fileInfo().fileCreator == c->creator())
                return false;
        }

        // 8. File type. With an extension test on too, a failing type test is
        // only remembered: the extension step decides.
        const bool typeOperator = c->isTypeIs() || c->isTypeNot();
        const bool extensionOperator = c->isExtensionIs() || c->isExtensionNot();
        bool typeFailed = false;
        if (gated && typeOperator) {
            const std::vector<quint32>& types = c->types();
            const size_t count = std::min(types.size(), size_t(std::max(c->typesCount(), 0)));
            const bool listed = std::find(types.begin(), types.begin() + qptrdiff(count), type)
                != types.begin() + qptrdiff(count);
            typeFailed = c->isTypeIs() ? !listed : listed;
            if (typeFailed && !extensionOperator)
                return false;
        }

        // 9. Empty folder.
        if (c->isFolderEmpty() || c->isFolderNotEmpty()) {
            if (!item->isFolder || item->isPackage)
                return false;
            const bool empty = startCheckForEmptyFolder(item);
            if (c->isFolderEmpty() != empty)
                return false;
        }

        // 10. Modification date, by whole days. A date criterion whose text
        // could not be read lets no item through.
        if (c->isModifiedDateInvalid())
            return false;
        if (c->isDateModified()) {
            const qint64 d = QBDateUtilities::sharedControl().convertDateOfCurrFile(item->modDate);
            const DayOperators op{c->isModifiedIs(),    c->isModifiedBefore(), c->isModifiedAfter(),
                                  c->isModifiedNot(),   c->isModifiedToday(),  c->isModifiedYesterday(),
                                  c->isModifiedBetween(), c->isModifiedNotBetween()};
            if (!passesDayTest(d, c->modSecs(), c->modBetweenSecs(), op))
                return false;
        }

        // 11. Creation date.
        if (c->isCreatedDateInvalid())
            return false;
        if (c->isDateCreated()) {
            const qint64 d = QBDateUtilities::sharedControl().convertDateOfCurrFile(item->createDate);
            const DayOperators op{c->isCreatedIs(),    c->isCreatedBefore(), c->isCreatedAfter(),
                                  c->isCreatedNot(),   c->isCreatedToday(),  c->isCreatedYesterday(),
                                  c->isCreatedBetween(), c->isCreatedNotBetween()};
            if (!passesDayTest(d, c->createdSecs(), c->createdBetweenSecs(), op))
                return false;
        }

        // 12. Image content: sets or clears the flag.
        isImageContent(item);

        // 13. Sizes; an image compared by its pixels skips them.
        if (gated && c->isSize() && !item->isImageContent) {
            if (c->isSkipData() && !(item->dataSize > c->skipDataValue()))
                return false;
            if (c->isSkipResource() && !(item->rsrcSize() > c->skipResourceValue()))
                return false;
            if (c->isTotalSize()
                && !passesSizeTest(item->dataSize + item->rsrcSize(), c->sizeValue(), c->sizeBetweenValue(),
                                   c->isSizeIs(), c->isSizeLess(), c->isSizeGreater(), c->isSizeBetween(),
                                   c->isSizeNotBetween()))
                return false;
            if (c->isDataSize()
                && !passesSizeTest(item->dataSize, c->sizeValue(), c->sizeBetweenValue(), c->isSizeIs(),
                                   c->isSizeLess(), c->isSizeGreater(), c->isSizeBetween(),
                                   c->isSizeNotBetween()))
                return false;
            if (c->isResourceSize()
                && !passesSizeTest(item->rsrcSize(), c->sizeResValue(), c->sizeResBetweenValue(), c->isResSizeIs(),
                                   c->isResSizeLess(), c->isResSizeGreater(), c->isResSizeBetween(),
                                   c->isResSizeNotBetween()))
                return false;
        }

        // 14. Kind (one kind at a time).
        if (gated && (c->isKindIs() || c->isKindNot())) {
            const bool kindIs = c->isKindIs();
            if (c->isKindAlias()) {
                if (kindIs != isAliasItem(item, flags))
                    return false;
            } else if (c->isKindApplication()) {
                const bool app = isAppType(type) || item->isApplication;
                if (kindIs != app)
                    return false;
                if (!c->isBothApp() && !isRightApp(item))
                    return false;
            } else if (c->isKindFont()) {
                bool font = type == fourCC("FFIL") || type == fourCC("LWFN") || type == fourCC("tfil");
                if (!font && nameForSearch(item->originalName(), item)) {
                    const QString& ext = item->extension();
                    font = !ext.isNull()
                        && (ext == QLatin1String("ttf") || ext == QLatin1String("dfont") || ext == QLatin1String("otf"));
                }
                if (kindIs != font)
                    return false;
            } else if (c->isKindDocument()) {
                static const quint32 notDocuments[] = {
                    fourCC("APPC"), fourCC("APPL"), fourCC("BNDL"), fourCC("COM "), fourCC("Comp"),
                    fourCC("FFIL"), fourCC("INIT"), fourCC("LWFN"), fourCC("cdev"), fourCC("iLIB"),
                    fourCC("pref"), fourCC("sfil"), fourCC("shlb"), fourCC("stub"), fourCC("tfil")};
                const bool notDocument = std::find(std::begin(notDocuments), std::end(notDocuments), type)
                        != std::end(notDocuments)
                    || isAliasItem(item, flags) || item->isApplication;
                if (kindIs == notDocument)
                    return false;
            } else if (c->isKindSound()) {
                if (kindIs != isSoundItem(item))
                    return false;
            }
        }

        // 15. Folder kind (files only or not).
        if (c->isKindFolder() && (c->isKindIs() || c->isKindNot())) {
            const bool plainFolder = item->isFolder && !item->isPackage;
            if (c->isKindIs() != plainFolder)
                return false;
        }

        // 16. Compressed files.
        if (gated && c->isCompressedFile()) {
            nameForSearch(item->originalName(), item);
            if (!QBFileKinds::isCompressed(type, item->extension()))
                return false;
        }

        // 17. Name.
        if (c->isName()) {
            if (!nameForSearch(item->originalName(), item))
                return false;
            const QString& n = c->name();
            const QString comparison = item->comparisonName().toString();
            if (c->isNameContains() && !comparison.contains(n, Qt::CaseInsensitive))
                return false;
            if (c->isNameStart() && !(comparison.size() >= n.size() && comparison.startsWith(n, Qt::CaseInsensitive)))
                return false;
            if (c->isNameEnd() && !(comparison.size() >= n.size() && comparison.endsWith(n, Qt::CaseInsensitive)))
                return false;
            if (c->isNameIs() && comparison.compare(n, Qt::CaseInsensitive) != 0)
                return false;
            if (c->nameIsNot() && comparison.compare(n, Qt::CaseInsensitive) == 0)
                return false;
            if (c->nameDoesntContains() && comparison.contains(n, Qt::CaseInsensitive))
                return false;
        }

        // 18. Extension. "Rescued": a type test is on and passed, so either
        // test passing lets the item through.
        if (extensionOperator) {
            const bool rescued = typeOperator && !typeFailed;
            if (!nameForSearch(item->originalName(), item)) {
                // The name preparation drops names without extension here;
                // such an item fails "is" even when its type is listed.
                if (!rescued || (c->isExtensionIs() && item->extension().isEmpty()))
                    return false;
            } else if (item->extension().isEmpty()) {
                if (c->isExtensionIs())
                    return false;
            } else {
                const bool listed = c->extensions().contains(item->extension(), Qt::CaseSensitive);
                if ((c->isExtensionIs() ? !listed : listed) && !rescued)
                    return false;
            }
        }

        // 19. Orphan files.
        if (gated && c->isOrphanFile() && !isOrphanItem(item))
            return false;

        // 20. Unused preference files: while the applications are collected
        // only applications pass.
        if (gated && c->isUnusedPrefsFile()) {
            if (!collectAppIsTerminated.load()) {
                if (!isAppType(type) && !item->isApplication)
                    return false;
            } else if (!isUnusedPreferences(item)) {
                return false;
            }
        }

        // 21. Photo criteria: read the EXIF data once.
        if (c->isPhotoTag()) {
            if (!item->exifInfo())
                item->setExifInfo(QBExifImage::sharedControl().exifInfoWithFSRef(item->ref, c->cameraTag()));
            if (!item->exifInfo())
                return false;
            if (!checkForExif(item))
                return false;
        }
    }

    // 22. Song criteria.
    if (c->isSongTags()) {
        if (item->isPackage)
            return false;
        return isRightSong(item);
    }
    return true;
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
