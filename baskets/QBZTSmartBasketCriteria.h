/*
 * Turns one saved search setup into plain flags, one per operator, and the operands they need, so
 * the item tests can work from getters alone. The flag names live in one macro list that is
 * expanded twice, once for the getters and once for the members behind them. The private readers
 * split the work by family, such as dates, sizes, songs and photos. A flag says whether a
 * criterion applies and the value getter says what to compare with, so ask the flag first: an
 * operand left at its starting 0 looks like a real 0.
 */
#pragma once
// The reader of a smart-basket criteria dictionary.
//
// One dictionary becomes a flat set of flags and ready-to-compare values
// (days in classic seconds at 00:00, type codes, byte counts, path
// components, decimal degrees), one getter each, plus summary answers that
// tell the smart-basket search which stages run. The object never changes
// after construction.
//
// Values of the wrong type read as absent. A date text that cannot be read
// makes its criterion select nothing (`hasUnreadableDate`), and the log names
// the text; so do a creator list with a text that is no code and a library
// criterion whose saved lists are gone (`hasUnreadableValue`). "today" and
// "yesterday" are the local calendar days at the time
// the model is read, whatever text was stored with them.
#include "results/QBZTFoundItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <tuple>
#include <vector>

namespace ferrow {

// A name added here yields a getter and a member that starts false, but it has no effect until a
// reader sets it and a test asks for it. The operators of a family are separate flags, not one
// enum, so the type does not keep two from being on together: dateMatches takes the first that is
// on in its own order, while the size test applies each that is on. Each line except the last must
// end in a backslash, or the list is cut short there.
#define FERROW_SB_BOOLS(B)                                                                                            \
    B(isDoNotRAlreadyInBasket)                                                                                         \
    B(isNameContains) B(isNameStart) B(isNameEnd) B(isNameIs) B(nameIsNot) B(nameDoesntContains)                       \
    B(isNameEndWithNumber) B(isNameDoesntEndWithNumber) B(isBeforeExtension) B(isAfterExtension)                       \
    B(isModifiedIs) B(isModifiedBefore) B(isModifiedAfter) B(isModifiedNot) B(isModifiedToday)                        \
    B(isModifiedYesterday) B(isModifiedBetween) B(isModifiedNotBetween)                                               \
    B(isCreatedIs) B(isCreatedBefore) B(isCreatedAfter) B(isCreatedNot) B(isCreatedToday) B(isCreatedYesterday)       \
    B(isCreatedBetween) B(isCreatedNotBetween)                                                                        \
    B(isTypeIs) B(isTypeNot) B(isExtensionIs) B(isExtensionNot) B(isCreatorIs) B(isCreatorNot)                        \
    B(isSize) B(isSizeIs) B(isSizeLess) B(isSizeGreater) B(isSizeBetween) B(isSizeNotBetween)                          \
    B(isKindAlias) B(isKindApplication) B(isKindFolder) B(isKindFont) B(isKindDocument) B(isKindSound)                \
    B(isKindImage) B(isKindArchive) B(isKindMovie) B(isKindIs) B(isKindNot)                                           \
    B(isLabelIs) B(isLabelNot)                                                                                         \
    B(isPReadWrite) B(isPRead) B(isPWrite) B(isPNoAccess) B(isPOwnership) B(isPNotOwnership)                          \
    B(isFerrowLabelIs) B(isFerrowLabelNot) B(isDupeInFerrowLabelIs) B(isDupeInFerrowLabelNot)                          \
    B(isLocationIs) B(isLocationNot) B(isSearchSubFolder)                                                              \
    B(isEachAnItem) B(isEachAllButOne) B(isEachDateCreated)                                                            \
    B(isEachDateNewest) B(isEachDateOldest) B(isEachDateMod)                                                           \
    B(isEachSizeSmallest) B(isEachSizeBiggest) B(isEachBitRateLowest) B(isEachBitRateHighest)                         \
    B(isSongNameContains) B(isSongNameStart) B(isSongNameEnd) B(isSongNameIs) B(isSongNameIsNot)                      \
    B(isSongNameDoesntContain)                                                                                         \
    B(isArtistContains) B(isArtistStart) B(isArtistEnd) B(isArtistIs) B(isArtistIsNot) B(isArtistDoesntContain)      \
    B(isAlbumContains) B(isAlbumStart) B(isAlbumEnd) B(isAlbumIs) B(isAlbumIsNot) B(isAlbumDoesntContain)             \
    B(isGenreContains) B(isGenreStart) B(isGenreEnd) B(isGenreIs) B(isGenreIsNot) B(isGenreDoesntContain)             \
    B(isYearIs) B(isYearLess) B(isYearGreater) B(isBitRateIs) B(isBitRateLess) B(isBitRateGreater)                    \
    B(isDurationIs) B(isDurationLess) B(isDurationGreater)                                                            \
    B(excludeFolder) B(isSongTags) B(isSearchGroup)                                                                    \
    B(isDateTaken) B(isDateTakenIs) B(isDateTakenBefore) B(isDateTakenAfter) B(isDateTakenNot)                        \
    B(isDateTakenToday) B(isDateTakenYesterday) B(isDateTakenBetween) B(isDateTakenNotBetween)                        \
    B(isLatitudeLocation) B(isLatitudeIs) B(isLatitudeLess) B(isLatitudeGreater) B(isLatitudeBetween)                 \
    B(isLatitudeNotBetween)                                                                                            \
    B(isLongitudeLocation) B(isLongitudeIs) B(isLongitudeLess) B(isLongitudeGreater) B(isLongitudeBetween)            \
    B(isLongitudeNotBetween)                                                                                           \
    B(isPixelsWidthSize) B(isPixelsHeightSize)                                                                         \
    B(isWidthIs) B(isWidthLess) B(isWidthGreater) B(isWidthBetween) B(isWidthNotBetween)                              \
    B(isHeightIs) B(isHeightLess) B(isHeightGreater) B(isHeightBetween) B(isHeightNotBetween)                         \
    B(isOrientation) B(isOrientationIs) B(isOrientationNot)                                                            \
    B(isCameraMake) B(isCameraMakeContains) B(isCameraMakeStart) B(isCameraMakeEnd) B(isCameraMakeIs)                 \
    B(isCameraMakeIsNot) B(isCameraMakeDoesntContain)                                                                  \
    B(isCameraModel) B(isCameraModelContains) B(isCameraModelStart) B(isCameraModelEnd) B(isCameraModelIs)            \
    B(isCameraModelIsNot) B(isCameraModelDoesntContain)                                                                \
    B(isPhotoTag)                                                                                                      \
    B(isiTunesLib) B(isiTunesLibIs) B(isiTunesLibIsNot) B(isiTunesIsIn) B(isiTunesIsInIs) B(isiTunesIsInIsNot)        \
    B(isiPodLib) B(isiPodLibIs) B(isiPodLibIsNot)                                                                      \
    B(isiPhotoLib) B(isiPhotoLibIs) B(isiPhotoLibIsNot) B(isiPhotoIsIn) B(isiPhotoIsInIs) B(isiPhotoIsInIsNot)        \
    B(isApertureLib) B(isApertureLibIs) B(isApertureLibIsNot) B(isApertureIsIn) B(isApertureIsInIs)                   \
    B(isApertureIsInIsNot)                                                                                             \
    B(isMailLib) B(isMailLibIs) B(isMailLibIsNot) B(isMailIsIn) B(isMailIsInIs) B(isMailIsInIsNot)                    \
    B(isPriority) B(isPriorityAnItem) B(isPriorityAllButOne)                                                           \
    B(hasUnreadableDate) B(hasUnreadableValue)

// A boxed boolean of the group families: unset, or a value.
using BoxedBool = std::optional<bool>;

// Built once from a dictionary and then read through const getters, so one object can serve the
// tests of many items. Many getters return references into the object, so it must outlive whatever
// holds on to them.
class QBZTSmartBasketCriteria {
public:
    // `initWithDictionary:`.
    explicit QBZTSmartBasketCriteria(const QVariantMap& dictionary);

    // The reference is valid only as long as this object. Copy the map if it has to live longer.
    const QVariantMap& criteriaDict() const { return criteriaDict_; }
    // The kept dictionary and the given one are equal once both lose
    // "basketName" and "loadAlways".
    bool isCriteriaEqualTo(const QVariantMap& other) const;
    // Every entry's "child" found items, in entry order.
    static FoundItemList appSuppArray(const QVariantList& entries);

// For isSizeLess this writes isSizeLess(), returning m_isSizeLess. The members are declared
// further down, which is fine because bodies inside a class are compiled once the whole class is
// known. The helper macro is dropped right after use so it does not leak into files that include
// this header.
#define FERROW_SB_GETTER(name) bool name() const { return m_##name; }
    FERROW_SB_BOOLS(FERROW_SB_GETTER)
#undef FERROW_SB_GETTER

    // ---- Values -----------------------------------------------------------------
    // "basketArray" in live form: a number (every non-empty user basket) or
    // basket objects.
    const QVariantList& rAIBasketArray() const { return rAIBasketArray_; }
    // The name test passes the item's name through criteriaNormalizeName and compares the result
    // with this text as it is, so this text has to be in the same normalized form to match.
    const QString& name() const { return name_; }
    // Used by the test for names that end with a number. An empty list is a case of its own: the
    // test then looks at the last character instead of the one after a separator.
    const QStringList& separators() const { return separators_; }
    qint32 separatorsCount() const { return qint32(separators_.size()); }
    // The first of a pair that serves all eight date operators: "between" uses it as the first day
    // and modBetweenSecs() as the last, both included, and the other operators use this one alone.
    // Item dates are cut to 00:00 before the comparison, so a value with a time of day in it would
    // never be equal to one. If the first day is later than the last, "between" selects nothing.
    qint64 modSecs() const { return modSecs_; }
    qint64 modBetweenSecs() const { return modBetweenSecs_; }
    qint64 createdSecs() const { return createdSecs_; }
    qint64 createdBetweenSecs() const { return createdBetweenSecs_; }
    // Four-character codes packed into 32 bits, first character in the highest byte. The type test
    // passes when the item's code equals one of them.
    const std::vector<quint32>& types() const { return types_; }
    qint32 typesCount() const { return qint32(types_.size()); }
    // Compared with the item's extension exactly, case included, so "JPG" in this list does not
    // match "jpg". Entries carry no dot, as the item's extension has none either.
    const QStringList& extensions() const { return extensions_; }
    // The creator codes of the list (a criterion holding a text that is no
    // code selects nothing: `hasUnreadableValue`).
    const std::vector<quint32>& creators() const { return creators_; }
    // A byte count, unsigned like the item sizes it is compared with. For "between" it is the
    // lower bound and sizeBetweenValue() the upper, both included.
    quint64 sizeValue() const { return sizeValue_; }
    quint64 sizeBetweenValue() const { return sizeBetweenValue_; }
    qint32 whichLabel() const { return whichLabel_; }
    // Signed here but cast to unsigned for the ownership test, so -2 stands for the owner number
    // 4294967294.
    qint32 userID() const { return userID_; }
    // The item test uses this list only when isSearchGroup() is off. With group criteria on, it
    // lets items pass without looking at it.
    const QList<int>& ferrowLabels() const { return ferrowLabels_; }
    const QList<int>& dupeInFerrowLabels() const { return dupeInFerrowLabels_; }
    // The pieces of the one location. Their number also sets the depth rule: "/a" has 2
    // components, so without subfolders an item inside may have at most 3.
    const QStringList& pathComponents() const { return pathComponents_; }
    qint32 componentsCount() const { return qint32(pathComponents_.size()); }
    // The one location's path.
    const QString& singleLocation() const { return location_; }
    // The location tests use this only when isMultipleLocations() is true. Otherwise they work
    // from pathComponents() and singleLocation().
    const QStringList& locationsArray() const { return locationsArray_; }
    // Three states: unset, false and true. In a condition the optional itself tells only whether a
    // value was given, so `if (c.isEachDateIs())` is true for a stored false as well. Dereference
    // it to get the value.
    BoxedBool isEachDateIs() const { return isEachDateIs_; }
    BoxedBool isEachDateNot() const { return isEachDateNot_; }
    BoxedBool isEachDateMultiple() const { return isEachDateMultiple_; }
    BoxedBool isEachSizeIs() const { return isEachSizeIs_; }
    BoxedBool isEachSizeNot() const { return isEachSizeNot_; }
    BoxedBool isEachSizeMultiple() const { return isEachSizeMultiple_; }
    BoxedBool isEachBitRateIs() const { return isEachBitRateIs_; }
    BoxedBool isEachBitRateNot() const { return isEachBitRateNot_; }
    BoxedBool isEachBitRateMultiple() const { return isEachBitRateMultiple_; }
    const QString& songName() const { return songName_; }
    const QString& artistName() const { return artistName_; }
    const QString& albumName() const { return albumName_; }
    const QString& genreName() const { return genreName_; }
    qint32 year() const { return year_; }
    qint32 bitRate() const { return bitRate_; }
    // Compared in the same unit as the item's duration(). The tolerance widens the match on both
    // sides with open ends, except that a tolerance of 0 makes "is" an exact comparison.
    qint32 durationTime() const { return durationTime_; }
    qint32 durationTolerance() const { return durationTolerance_; }
    qint64 takenSecs() const { return takenSecs_; }
    qint64 takenBetweenSecs() const { return takenBetweenSecs_; }
    // One tolerance for both latitude and longitude, in the unit of the coordinates. It widens
    // every coordinate operator, so "less" with 10 and a tolerance of 0.5 accepts values below
    // 10.5.
    double locationTolerance() const { return locationTolerance_; }
    // Must equal the item's own reference exactly before the number is compared. An item with a
    // different or empty one fails, even under "not between".
    const QString& latitudeRef() const { return latitudeRef_; }
    double latitude() const { return latitude_; }
    double latitudeBetween() const { return latitudeBetween_; }
    const QString& longitudeRef() const { return longitudeRef_; }
    double longitude() const { return longitude_; }
    double longitudeBetween() const { return longitudeBetween_; }
    // The pixel values come in pairs like the sizes: this is the operand or lower bound and
    // pixelsBetWidth() is the upper bound, included in "between".
    qint32 pixelsWidth() const { return pixelsWidth_; }
    qint32 pixelsHeight() const { return pixelsHeight_; }
    qint32 pixelsBetWidth() const { return pixelsBetWidth_; }
    qint32 pixelsBetHeight() const { return pixelsBetHeight_; }
    const QString& orientation() const { return orientation_; }
    // Matched against the part of the item's camera text before the first ", ", while
    // cameraModel() is matched against the part after it. Case is ignored in both.
    const QString& cameraMake() const { return cameraMake_; }
    const QString& cameraModel() const { return cameraModel_; }
    const FoundItemList& iTunesIsInItems() const { return iTunesIsInItems_; }
    const FoundItemList& iPhotoIsInItems() const { return iPhotoIsInItems_; }
    const FoundItemList& apertureIsInItems() const { return apertureIsInItems_; }
    const FoundItemList& mailIsInItems() const { return mailIsInItems_; }
    // Whether each is-in list was given (a missing list differs from an
    // empty one).
    bool hasIsInItems(int libraryTag) const;
    // Unsigned, so subtracting from an empty list's 0 wraps to a huge number. Check for 0 first
    // when counting down.
    quint32 priorityCount() const { return quint32(priorities_.size()); }
    // {"ferrowLabel", "priority"} maps by ascending priority.
    const QVariantList& priorities() const { return priorities_; }

    // ---- Composite answers --------------------------------------------------------
    bool isPermissions() const;
    bool isEachReport() const { return m_isEachAnItem || m_isEachAllButOne; }
    // The newest and oldest flags do not count here: they alone leave this false, because the
    // answer depends on which date is compared, created or modified.
    bool isEachDate() const { return m_isEachDateCreated || m_isEachDateMod; }
    // True as soon as a value was given, even false: a stored isEachSizeNot of false still makes
    // this a size criterion. Testing the value instead would change which dictionaries count.
    bool isEachSize() const { return isEachSizeIs_.has_value() || isEachSizeNot_.has_value(); }
    bool isEachBitRate() const { return isEachBitRateIs_.has_value() || isEachBitRateNot_.has_value(); }
    bool isSongName() const;
    bool isArtist() const;
    bool isAlbum() const;
    bool isGenre() const;
    bool isYear() const { return m_isYearIs || m_isYearLess || m_isYearGreater; }
    bool isDuration() const { return m_isDurationIs || m_isDurationLess || m_isDurationGreater; }
    bool isBitRate() const { return m_isBitRateIs || m_isBitRateLess || m_isBitRateGreater; }
    bool isTags() const;
    // Combines the bit rate and duration criteria, whether they compare items with each other or
    // with a fixed value. Year and the text tags do not count.
    bool isMediaHeader() const { return isEachBitRate() || isDuration() || isBitRate(); }
    bool alreadyChecked() const;
    // Asked by the extension test, just as the type test asks isExtensionNoSameUnique(). When both
    // criteria are present, each test lets the other one save an item, so the two answers have to
    // stay in step with the flags those tests use.
    bool isTypeNoSameUnique() const { return m_isTypeIs || m_isTypeNot; }
    bool isExtensionNoSameUnique() const { return m_isExtensionIs || m_isExtensionNot; }
    // Answers from a separate flag and not from the length of the list, so an empty list can still
    // count as several locations. In that case "is" selects nothing and "is not" selects every
    // item that has a path.
    bool isMultipleLocations() const { return hasLocationsArray_; }
    // `location`: the list of several locations, else the one path.
    QVariant location() const;
    // Looks at the first entry alone, so a 11 later in the list has no effect. The empty check
    // must come first, because first() may not be called on an empty list.
    bool isInAFerrowLocationOnly() const { return !dupeInFerrowLabels_.isEmpty() && dupeInFerrowLabels_.first() == 11; }
    bool isAllFerrowLocations() const { return !dupeInFerrowLabels_.isEmpty() && dupeInFerrowLabels_.first() == 12; }
    bool isAppSupportIsIn() const { return m_isiTunesIsIn || m_isiPhotoIsIn || m_isApertureIsIn || m_isMailIsIn; }
    // Covers five libraries where isAppSupportIsIn() covers four: the iPod has library flags but
    // no is-in flags.
    bool isAppSupportLib() const
    {
        return m_isiTunesLib || m_isiPodLib || m_isiPhotoLib || m_isApertureLib || m_isMailLib;
    }
    // The panel's validity rule: a criterion flag other than "isPriorityGroup"
    // is on.
    static bool criteriaIsValid(const QVariantMap& dictionary);

    // ---- The is-in hand-off -------------------------------------------------------
    // Whether any of the four process-wide slots holds a list.
    static bool AppSuppAlreadyCreated();
    // Empties every slot (tests, closing).
    static void clearHandOffSlots();

private:
    void initializeCriteriaWithDict(const QVariantMap& dict);
    void readName(const QVariantMap& s);
    // Takes pointers to the flags of one date family, so the same code can fill different
    // families. As a parameter, flags[8] is just a pointer and the compiler does not check the
    // length, so the caller must pass eight entries in the order the method expects.
    void readDate(const QVariantMap& s, bool* flags[8], qint64& secs, qint64& betweenSecs, const char* what);
    qint64 dayOfText(const QVariant& value, const char* what);
    void readSize(const QVariantMap& s);
    void readKind(const QVariantMap& s);
    void readLocation(const QVariantMap& s);
    void readGroups(const QVariantMap& dict);
    void readSongs(const QVariantMap& dict);
    void readPhotos(const QVariantMap& dict);
    void readLibraries(const QVariantMap& dict);

// Writes the member behind each getter with a starting value of false, so a flag no reader touches
// reads as "criterion absent" and not as an undefined value.
#define FERROW_SB_MEMBER(name) bool m_##name = false;
    FERROW_SB_BOOLS(FERROW_SB_MEMBER)
#undef FERROW_SB_MEMBER

    QVariantMap criteriaDict_;
    QVariantList rAIBasketArray_;
    QString name_;
    QStringList separators_;
    // The starting 0 is also a valid number of seconds, so it cannot mean "no date given". That is
    // what the operator flags are for.
    qint64 modSecs_ = 0, modBetweenSecs_ = 0, createdSecs_ = 0, createdBetweenSecs_ = 0;
    std::vector<quint32> types_;
    QStringList extensions_;
    std::vector<quint32> creators_;
    quint64 sizeValue_ = 0, sizeBetweenValue_ = 0;
    qint32 whichLabel_ = 0;
    qint32 userID_ = 0;
    QList<int> ferrowLabels_, dupeInFerrowLabels_;
    QString location_;
    QStringList pathComponents_;
    QStringList locationsArray_;
    // Kept beside the list so that an empty list can be told from one that was not given.
    bool hasLocationsArray_ = false;
    BoxedBool isEachDateIs_, isEachDateNot_, isEachDateMultiple_;
    BoxedBool isEachSizeIs_, isEachSizeNot_, isEachSizeMultiple_;
    BoxedBool isEachBitRateIs_, isEachBitRateNot_, isEachBitRateMultiple_;
    QString songName_, artistName_, albumName_, genreName_;
    qint32 year_ = 0, bitRate_ = 0, durationTime_ = 0, durationTolerance_ = 0;
    qint64 takenSecs_ = 0, takenBetweenSecs_ = 0;
    double locationTolerance_ = 0;
    QString latitudeRef_, longitudeRef_;
    double latitude_ = 0, latitudeBetween_ = 0, longitude_ = 0, longitudeBetween_ = 0;
    qint32 pixelsWidth_ = 0, pixelsHeight_ = 0, pixelsBetWidth_ = 0, pixelsBetHeight_ = 0;
    QString orientation_, cameraMake_, cameraModel_;
    FoundItemList iTunesIsInItems_, iPhotoIsInItems_, apertureIsInItems_, mailIsInItems_;
    bool hasIsIn_[5] = {false, false, false, false, false};
    QVariantList priorities_;
};

// A path split into components, the first being "/" for an absolute path
// (empty pieces dropped, so "/a//b/" is "/", "a", "b").
QStringList SmartBasketPathComponents(const QString& path);

} // namespace ferrow
