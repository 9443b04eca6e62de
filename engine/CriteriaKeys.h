/*
 * Names each entry of the criteria dictionary in one place, so that writer and reader cannot drift
 * apart over a spelling or a number. A macro table of the criteria is expanded twice, into a pair
 * of key constants per row and into the ordered list of allCriterionFlags; the other keys are
 * plain constants grouped by sub-dictionary, and unscoped enums hold the codes. Texts and numbers
 * are the format itself: renaming a constant leaves the data alone, but changing its text or
 * number means that dictionaries written earlier no longer match.
 */
#pragma once
// The criteria dictionary: every key, operator code and value encoding, shared
// by the panes that write it and the search that reads it.
//
// Top level: for each criterion a flag "is<Criterion>" and, when the flag is
// YES, a sub-dictionary "<criterion>Struct". Dates are texts in the user's
// locale; sizes are unsigned 64-bit byte counts; type lists and extension
// lists are quoted, comma-separated texts (or the words "Images" / "Songs").
#include <QString>

namespace ferrow::criteria {

// --- Flags and sub-dictionaries of the 27 criteria, in reading order ----------
#define FERROW_CRITERIA_LIST(X)                                              \
    X(Name, "isName", "nameStruct")                                          \
    X(Modified, "isModified", "modifiedStruct")                              \
    X(Created, "isCreated", "createdStruct")                                 \
    X(Type, "isType", "typeStruct")                                          \
    X(Extension, "isExtension", "extensionStruct")                           \
    X(Creator, "isCreator", "creatorStruct")                                 \
    X(Size, "isSize", "sizeStruct")                                          \
    X(Content, "isContent", "contentStruct")                                 \
    X(EmptyFile, "isEmptyFile", "")                                          \
    X(HasCustomIcon, "isHasCustomIcon", "customIconStruct")                  \
    X(Locked, "isLocked", "lockedStruct")                                    \
    X(Visibility, "isVisibility", "visibilityStruct")                        \
    X(Folder, "isFolder", "folderStruct")                                    \
    X(Kind, "isKind", "kindStruct")                                          \
    X(Label, "isLabel", "labelStruct")                                       \
    X(Permissions, "isPermissions", "permissionsStruct")                     \
    X(SongName, "isSongName", "songNameStruct")                              \
    X(Artist, "isArtist", "artistStruct")                                    \
    X(Album, "isAlbum", "albumStruct")                                       \
    X(Genre, "isGenre", "genreStruct")                                       \
    X(Year, "isYear", "yearStruct")                                          \
    X(Duration, "isDuration", "durationStruct")                              \
    X(Special, "isSpecial", "specialStruct")                                 \
    X(DateTaken, "isDateTaken", "dateTakenStruct")                           \
    X(LocationTaken, "isLocationTaken", "locationTakenStruct")               \
    X(PixelsSize, "isPixelsSize", "pixelsSizeStruct")                        \
    X(CameraModel, "isCameraModel", "cameraModelStruct")

// Builds both constant names from the id, not from the texts: Modified gives kIsModified and
// kModifiedStruct, while HasCustomIcon gives kIsHasCustomIcon and a kHasCustomIconStruct that
// holds "customIconStruct".
#define FERROW_DECLARE_CRITERION(id, flag, sub)                              \
    inline const QString kIs##id = QStringLiteral(flag);                     \
    inline const QString k##id##Struct = QStringLiteral(sub);
FERROW_CRITERIA_LIST(FERROW_DECLARE_CRITERION)
#undef FERROW_DECLARE_CRITERION

// Every criterion flag, in reading order.
inline const QStringList& allCriterionFlags()
{
// Takes the literals straight from the table and not from the kIs constants, so the list does not
// depend on those globals being initialised and can be used by another static initialiser. A new
// row enters at its own place and moves the index of the flags after it.
#define FERROW_FLAG_NAME(id, flag, sub) QStringLiteral(flag),
    static const QStringList flags{FERROW_CRITERIA_LIST(FERROW_FLAG_NAME)};
#undef FERROW_FLAG_NAME
    return flags;
}

// Option dictionaries and other top-level keys.
inline const QString kSongOptionsStruct = QStringLiteral("songOptionsStruct");
// The option dictionaries are not rows of the table, so a loop over allCriterionFlags does not
// meet them.
inline const QString kPhotoOptionsStruct = QStringLiteral("photoOptionsStruct");
inline const QString kExcludedApps = QStringLiteral("ExcludedApps");
// This key and the two after it start with "is" like the criterion flags but stand outside the
// table. Code that goes through a dictionary by allCriterionFlags has to handle them separately.
inline const QString kIsClassicApp = QStringLiteral("isClassicApp");
inline const QString kIsASearchForEmptyFoldersAfterTrashed = QStringLiteral("isASearchForEmptyFoldersAfterTrashed");
inline const QString kIsMail = QStringLiteral("isMail");

// --- Common sub-keys ----------------------------------------------------------
inline const QString kIsSame = QStringLiteral("isSame");
// Sub-dictionaries share these texts, so such a key says something only together with the
// sub-dictionary it is read from.
inline const QString kIsUnique = QStringLiteral("isUnique");
inline const QString kWhichItem = QStringLiteral("whichItem");
inline const QString kWhichItem2 = QStringLiteral("whichItem2");
inline const QString kString = QStringLiteral("string");

// nameStruct
inline const QString kExtensionIsExcluded = QStringLiteral("extensionIsExcluded");
inline const QString kIsExcludeExpression = QStringLiteral("isExcludeExpression");
inline const QString kSeparators = QStringLiteral("separators");
inline const QString kDifferences = QStringLiteral("differences");
// date structs
inline const QString kDate = QStringLiteral("date");
// Since dates are texts in the user's locale, they have to be read with the locale they were
// written in: 3/4/2020 is a day in March in the United States and one in April in Britain.
inline const QString kBetweenDate = QStringLiteral("betweenDate");
inline const QString kOperation = QStringLiteral("operation");
// Spelled with underscores, unlike the keys around it, so it cannot be derived from their pattern.
inline const QString kDaysSubtractFromToday = QStringLiteral("days_subtract_from_today");
// With "isSame" or "isUnique": compare the local calendar days, not the seconds.
inline const QString kSameDay = QStringLiteral("sameDay");
// sizeStruct
inline const QString kIsSameData = QStringLiteral("isSameData");
inline const QString kIsSameResource = QStringLiteral("isSameResource");
// The keys for total, data and res run in parallel: an isCustom flag, a which...Item, a size and a
// BSize each. A change to one group usually concerns the other two.
inline const QString kIsCustomTotal = QStringLiteral("isCustomTotal");
inline const QString kWhichTotalItem = QStringLiteral("whichTotalItem");
inline const QString kTotalSize = QStringLiteral("totalSize");
inline const QString kTotalBSize = QStringLiteral("totalBSize");
inline const QString kIsCustomData = QStringLiteral("isCustomData");
inline const QString kWhichDataItem = QStringLiteral("whichDataItem");
inline const QString kDataSize = QStringLiteral("dataSize");
inline const QString kDataBSize = QStringLiteral("dataBSize");
inline const QString kIsCustomRes = QStringLiteral("isCustomRes");
inline const QString kWhichResItem = QStringLiteral("whichResItem");
inline const QString kResSize = QStringLiteral("resSize");
inline const QString kResBSize = QStringLiteral("resBSize");
// The scales complete the three groups, told apart by one letter: T for total, D for data and R
// for res.
inline const QString kSizeTScale = QStringLiteral("sizeTScale");
inline const QString kSizeDScale = QStringLiteral("sizeDScale");
inline const QString kSizeRScale = QStringLiteral("sizeRScale");
// contentStruct
inline const QString kIsData = QStringLiteral("isData");
inline const QString kIsRes = QStringLiteral("isRes");
inline const QString kSkipData = QStringLiteral("skipData");
inline const QString kSkipRes = QStringLiteral("skipRes");
inline const QString kSkipDataAmount = QStringLiteral("skipDataAmount");
inline const QString kSkipResAmount = QStringLiteral("skipResAmount");
inline const QString kTreatPack = QStringLiteral("treatPack");
// folderStruct
inline const QString kExcludeCustomIcon = QStringLiteral("excludeCustomIcon");
// The spelling is part of the stored key. Correcting it here would leave the entry unfound in
// dictionaries that already hold it.
inline const QString kNeastedEmptied = QStringLiteral("neastedEmptied");
inline const QString kCompareContent = QStringLiteral("compareContent");
// yearStruct, durationStruct
inline const QString kYear = QStringLiteral("year");
inline const QString kDuration = QStringLiteral("duration");
inline const QString kTolerance = QStringLiteral("tolerance");
// songOptionsStruct, photoOptionsStruct
inline const QString kIsMp3 = QStringLiteral("isMp3");
inline const QString kIsAAC = QStringLiteral("isAAC");
inline const QString kIsReportDeads = QStringLiteral("isReportDeads");
inline const QString kIsPlaylist = QStringLiteral("isPlaylist");
inline const QString kPlaylistName = QStringLiteral("playlistName");
inline const QString kIsCreateAlbum = QStringLiteral("isCreateAlbum");
inline const QString kAlbumName = QStringLiteral("albumName");
// locationTakenStruct
inline const QString kIsTolerance = QStringLiteral("isTolerance");
inline const QString kToleranceDegressValue = QStringLiteral("toleranceDegressValue");
// "Minutes" is plural and "Second" singular in the stored texts, so a key put together from a
// pattern would miss one of them. The tolerance keys name no axis, unlike those made by axisKey.
inline const QString kToleranceMinutesValue = QStringLiteral("toleranceMinutesValue");
inline const QString kToleranceSecondValue = QStringLiteral("toleranceSecondValue");
// These two are whole keys. The values of an axis get theirs from axisKey, where "latitude" and
// "DegressValue" give "latitudeDegressValue", so the suffix must repeat the stored spelling too.
inline const QString kIsLatitude = QStringLiteral("isLatitude");
inline const QString kIsLongitude = QStringLiteral("isLongitude");
// "<axis>WhichItem", "<axis>DegressValue", ... for "latitude" and "longitude".
inline QString axisKey(const QString& axis, const char* suffix) { return axis + QLatin1String(suffix); }
// pixelsSizeStruct
inline const QString kIsSameWidth = QStringLiteral("isSameWidth");
// Width and height have separate keys throughout, so one can be compared or limited without the
// other.
inline const QString kIsSameHeight = QStringLiteral("isSameHeight");
inline const QString kIsWidth = QStringLiteral("isWidth");
inline const QString kIsHeight = QStringLiteral("isHeight");
inline const QString kWidth = QStringLiteral("width");
inline const QString kWidthBetween = QStringLiteral("widthBetween");
inline const QString kHeight = QStringLiteral("height");
inline const QString kHeightBetween = QStringLiteral("heightBetween");
// cameraModelStruct
inline const QString kCameraWhichItem = QStringLiteral("cameraWhichItem");
// ExcludedApps entries
inline const QString kTag = QStringLiteral("tag");

// --- Operator codes -------------------------------------------------------------
enum TextOp { TextContains = 1, TextStartsWith, TextEndsWith, TextIs, TextIsNot, TextDoesNotContain };
// The numbers follow from the order, so a new operator belongs at the end; put in the middle, it
// would shift the codes after it. Codes differ between enums: "is not" is 4 here, 5 in TextOp and
// 2 in IsOp, and 1 means "contains" in TextOp but "is" here.
enum DateOp { DateIs = 1, DateBefore, DateAfter, DateIsNot, DateToday, DateYesterday, DateBetween, DateNotBetween };
enum IsOp { Is = 1, IsNot = 2 };
enum NumberOp { NumberIs = 1, NumberLess, NumberGreater };
// Shares 1 to 3 with NumberOp and RangeOp, but "between" is 4 here and 7 in RangeOp, so a code
// must be read with the enum of its own criterion.
enum SizeOp { SizeIs = 1, SizeLess, SizeGreater, SizeBetween, SizeNotBetween };
// The gap is deliberate in the numbers: 7 and 8 equal DateBetween and DateNotBetween, while 4 to
// 6, which DateOp uses for other operators, have no meaning here.
enum RangeOp { RangeIs = 1, RangeLess = 2, RangeGreater = 3, RangeBetween = 7, RangeNotBetween = 8 };
enum VisibilityOp { InvisibleOnly = 1, VisibleAndInvisible = 2 };
enum FolderOp { FolderEmpty = 1, FolderNotEmpty = 2 };
enum KindCode { KindAlias = 1, KindApplication, KindFolder, KindFont, KindDocument, KindSound };
// Access and ownership share one list of codes, so a single code asks for one or the other, not
// both.
enum PermissionOp { ReadAndWrite = 1, ReadOnlyAccess, WriteAccess, NoAccess, OwnedByUser, NotOwnedByUser };
// The special searches count from 0.
enum SpecialSearch { CompressedFiles = 0, TemporaryFolders = 1, OrphanFiles = 2, UnusedPreferenceFiles = 3 };
// Counts from 0 as well. A missing key read with QVariant::toInt also gives 0, which here means
// MakeAndModel, whereas in the enums that count from 1 it matches no code.
enum CameraField { MakeAndModel = 0, ModelOnly = 1, MakeOnly = 2 };
// These are the five libraries of ApplicationLocationEntry, but Mail comes first there and is 5
// here, so match them by name and not by position.
enum ApplicationTag { AppITunes = 1, AppIPod = 2, AppIPhoto = 3, AppAperture = 4, AppMail = 5 };

} // namespace ferrow::criteria
