/*
 * Gives the key texts of a criteria dictionary named QString constants, so that code storing an
 * entry and code looking it up can share one spelling. The texts are part of the saved data:
 * RenameSmartBasketRecord, for one, writes kBasketName into the record kept in the preferences. A
 * changed text therefore leaves entries already stored under the old one unfound, while a changed
 * constant name only touches the code. Lookups in a QVariantMap are case-sensitive, so "ToolTip"
 * and "toolTip" would be two different keys.
 */
#pragma once
// The keys of a smart-basket criteria dictionary: the flag of each criterion
// ("is..."), its sub-dictionary ("...Struct") and the keys inside them. One
// header for the reader and every writer.
#include <QString>

namespace ferrow::smartkeys {

// Defines one constant. The inline variable is a single object shared by all translation units
// that include the header, and QStringLiteral builds its character data at compile time, so text
// must be a string literal and not a variable. The semicolon belongs to the macro: uses stand
// without one, and two can share a line, as the flag and sub-dictionary pairs below do. The macro
// is undefined after the last key so that it does not reach the files that include this one.
#define FERROW_SBKEY(name, text) inline const QString name = QStringLiteral(text);

// Constant and text do not always match, so neither can be guessed from the other: kAllBaskets is
// "ALL" and kToleranceDegrees is "toleranceDegressValue". Odd spellings such as "beetweenSize" are
// the real keys and have to stay. Nor can a sub-dictionary key be worked out from its flag.
// "isSize" does go with "sizeStruct", but "isLatLocationTaken" goes with "locationLatTakenStruct"
// and "isWidthPixelsSize" with "pixelsWidthStruct". A new criterion needs both constants written
// out as a pair.
FERROW_SBKEY(kBasketName, "basketName")
FERROW_SBKEY(kLoadAlways, "loadAlways")
FERROW_SBKEY(kBasketArray, "basketArray")
FERROW_SBKEY(kDescr, "descr")
FERROW_SBKEY(kToolTip, "ToolTip")
FERROW_SBKEY(kAllBaskets, "ALL")

FERROW_SBKEY(kWhichItem, "whichItem")
FERROW_SBKEY(kWhichItem2, "whichItem2")
FERROW_SBKEY(kWhichItems, "whichItems")
FERROW_SBKEY(kString, "string")
FERROW_SBKEY(kSeparator, "separator")
FERROW_SBKEY(kArraySeparators, "arraySeparators")
FERROW_SBKEY(kDate, "date")
FERROW_SBKEY(kBetweenDate, "betweenDate")
FERROW_SBKEY(kSize, "size")
FERROW_SBKEY(kBeetweenSize, "beetweenSize")
FERROW_SBKEY(kSizeScale, "sizeScale")
FERROW_SBKEY(kPath, "path")
FERROW_SBKEY(kPaths, "paths")
FERROW_SBKEY(kSearchSubFolder, "searchSubFolder")
FERROW_SBKEY(kMultipleReport, "multipleReport")
FERROW_SBKEY(kLocsInfo, "locsInfo")
FERROW_SBKEY(kFerrowLabel, "ferrowLabel")
FERROW_SBKEY(kPriority, "priority")
FERROW_SBKEY(kYear, "year")
FERROW_SBKEY(kDuration, "duration")
FERROW_SBKEY(kTolerance, "tolerance")
FERROW_SBKEY(kBitRate, "bitRate")
FERROW_SBKEY(kWidth, "width")
FERROW_SBKEY(kWidthBetween, "widthBetween")
FERROW_SBKEY(kHeight, "height")
FERROW_SBKEY(kHeightBetween, "heightBetween")
FERROW_SBKEY(kLibArray, "libArray")
FERROW_SBKEY(kName, "name")
FERROW_SBKEY(kChild, "child")
FERROW_SBKEY(kIsTolerance, "isTolerance")
FERROW_SBKEY(kToleranceDegrees, "toleranceDegressValue")
FERROW_SBKEY(kToleranceMinutes, "toleranceMinutesValue")
FERROW_SBKEY(kToleranceSeconds, "toleranceSecondValue")

// The 43 criteria in reading order: flag and sub-dictionary.
FERROW_SBKEY(kIsName, "isName") FERROW_SBKEY(kNameStruct, "nameStruct")
FERROW_SBKEY(kIsModified, "isModified") FERROW_SBKEY(kModifiedStruct, "modifiedStruct")
FERROW_SBKEY(kIsCreated, "isCreated") FERROW_SBKEY(kCreatedStruct, "createdStruct")
FERROW_SBKEY(kIsType, "isType") FERROW_SBKEY(kTypeStruct, "typeStruct")
FERROW_SBKEY(kIsExtension, "isExtension") FERROW_SBKEY(kExtensionStruct, "extensionStruct")
FERROW_SBKEY(kIsCreator, "isCreator") FERROW_SBKEY(kCreatorStruct, "creatorStruct")
FERROW_SBKEY(kIsSize, "isSize") FERROW_SBKEY(kSizeStruct, "sizeStruct")
FERROW_SBKEY(kIsKind, "isKind") FERROW_SBKEY(kKindStruct, "kindStruct")
FERROW_SBKEY(kIsLabel, "isLabel") FERROW_SBKEY(kLabelStruct, "labelStruct")
FERROW_SBKEY(kIsPermissions, "isPermissions") FERROW_SBKEY(kPermissionsStruct, "permissionsStruct")
FERROW_SBKEY(kIsFerrowLabel, "isFerrowLabel") FERROW_SBKEY(kFerrowLabelStruct, "ferrowLabelStruct")
FERROW_SBKEY(kIsDuplicateIn, "isDuplicateIn") FERROW_SBKEY(kDuplicateInStruct, "duplicateInStruct")
FERROW_SBKEY(kIsLocation, "isLocation") FERROW_SBKEY(kLocationStruct, "locationStruct")
FERROW_SBKEY(kIsReportGroup, "isReportGroup") FERROW_SBKEY(kReportGroupStruct, "reportGroupStruct")
FERROW_SBKEY(kIsDateCreatedGroup, "isDateCreatedGroup") FERROW_SBKEY(kDateCreatedGroupStruct, "dateCreatedGroupStruct")
FERROW_SBKEY(kIsDateModifiedGroup, "isDateModifiedGroup") FERROW_SBKEY(kDateModifiedGroupStruct, "dateModifiedGroupStruct")
FERROW_SBKEY(kIsSizeGroup, "isSizeGroup") FERROW_SBKEY(kSizeGroupStruct, "sizeGroupStruct")
FERROW_SBKEY(kIsBitRateGroup, "isBitRateGroup") FERROW_SBKEY(kBitRateGroupStruct, "bitRateGroupStruct")
FERROW_SBKEY(kIsPriorityGroup, "isPriorityGroup") FERROW_SBKEY(kPriorityGroupStruct, "priorityGroupStruct")
FERROW_SBKEY(kIsSongName, "isSongName") FERROW_SBKEY(kSongNameStruct, "songNameStruct")
FERROW_SBKEY(kIsArtist, "isArtist") FERROW_SBKEY(kArtistStruct, "artistStruct")
FERROW_SBKEY(kIsAlbum, "isAlbum") FERROW_SBKEY(kAlbumStruct, "albumStruct")
FERROW_SBKEY(kIsGenre, "isGenre") FERROW_SBKEY(kGenreStruct, "genreStruct")
FERROW_SBKEY(kIsYear, "isYear") FERROW_SBKEY(kYearStruct, "yearStruct")
FERROW_SBKEY(kIsDuration, "isDuration") FERROW_SBKEY(kDurationStruct, "durationStruct")
FERROW_SBKEY(kIsBitRate, "isBitRate") FERROW_SBKEY(kBitRateStruct, "bitRateStruct")
FERROW_SBKEY(kIsDateTaken, "isDateTaken") FERROW_SBKEY(kDateTakenStruct, "dateTakenStruct")
FERROW_SBKEY(kIsLatLocationTaken, "isLatLocationTaken") FERROW_SBKEY(kLocationLatTakenStruct, "locationLatTakenStruct")
FERROW_SBKEY(kIsLonLocationTaken, "isLonLocationTaken") FERROW_SBKEY(kLocationLonTakenStruct, "locationLonTakenStruct")
FERROW_SBKEY(kIsWidthPixelsSize, "isWidthPixelsSize") FERROW_SBKEY(kPixelsWidthStruct, "pixelsWidthStruct")
FERROW_SBKEY(kIsHeightPixelsSize, "isHeightPixelsSize") FERROW_SBKEY(kPixelsHeightStruct, "pixelsHeightStruct")
FERROW_SBKEY(kIsOrientation, "isOrientation") FERROW_SBKEY(kOrientationStruct, "orientationStruct")
FERROW_SBKEY(kIsCameraMake, "isCameraMake") FERROW_SBKEY(kCameraMakeStruct, "cameraMakeStruct")
FERROW_SBKEY(kIsCameraModel, "isCameraModel") FERROW_SBKEY(kCameraModelStruct, "cameraModelStruct")
FERROW_SBKEY(kIsiTunesLib, "isiTunesLib") FERROW_SBKEY(kITunesLibStruct, "iTunesLibStruct")
FERROW_SBKEY(kIsiTunesIsIn, "isiTunesIsIn") FERROW_SBKEY(kITunesIsInStruct, "iTunesIsInStruct")
FERROW_SBKEY(kIsiPodLib, "isiPodLib") FERROW_SBKEY(kIPodLibStruct, "iPodLibStruct")
FERROW_SBKEY(kIsiPhotoLib, "isiPhotoLib") FERROW_SBKEY(kIPhotoLibStruct, "iPhotoLibStruct")
FERROW_SBKEY(kIsiPhotoIsIn, "isiPhotoIsIn") FERROW_SBKEY(kIPhotoIsInStruct, "iPhotoIsInStruct")
FERROW_SBKEY(kIsApertureLib, "isApertureLib") FERROW_SBKEY(kApertureLibStruct, "apertureLibStruct")
FERROW_SBKEY(kIsApertureIsIn, "isApertureIsIn") FERROW_SBKEY(kApertureIsInStruct, "apertureIsInStruct")
FERROW_SBKEY(kIsMailLib, "isMailLib") FERROW_SBKEY(kMailLibStruct, "mailLibStruct")
FERROW_SBKEY(kIsMailIsIn, "isMailIsIn") FERROW_SBKEY(kMailIsInStruct, "mailIsInStruct")

#undef FERROW_SBKEY

// "basketArray" in live form: any number as first element means every
// non-empty user basket.
inline constexpr int kAllUserBaskets = 1001;

} // namespace ferrow::smartkeys
