#pragma once
// The flag-and-value form of one search's criteria dictionary.
//
// The search controller builds one per search, before the search thread
// starts; every step of the search then asks its getters. Each test turns on
// one boolean per operator (isNameContains, isSizeBetween, ...), never on an
// operator code. After construction the object is read-only, except for the
// three setters (see below); its getters take no lock.
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <vector>

namespace ferrow {

// Fields, in declaration order. B: flag; I: signed 32-bit; SEC: classic
// seconds (the start of a local day), kept in 64 bits; U64: byte count;
// OST: four-character code; DBL: degrees; TXT: text.
#define FERROW_SEARCH_CRITERIA_FIELDS(B, I, SEC, U64, OST, DBL, TXT, LIST, DICT)                       \
    /* name */                                                                                         \
    B(isSameName) B(isUniqueName) B(isNameContains) B(isNameStart) B(isNameEnd) B(isNameIs)             \
    B(nameIsNot) B(nameDoesntContains) B(noExtensionCompare) TXT(name) B(isExcludeExpression)           \
    LIST(separators) LIST(differences) I(separatorsCount) I(differencesCount)                            \
    /* date modified */                                                                                \
    B(isSameModified) B(isUniqueModified) B(isModifiedIs) B(isModifiedBefore) B(isModifiedAfter)        \
    B(isModifiedNot) B(isModifiedToday) B(isModifiedYesterday) B(isModifiedBetween)                     \
    B(isModifiedNotBetween) SEC(modSecs) SEC(modBetweenSecs) B(isSameModifiedDay)                          \
    /* date created */                                                                                 \
    B(isSameCreated) B(isUniqueCreated) B(isCreatedIs) B(isCreatedBefore) B(isCreatedAfter)             \
    B(isCreatedNot) B(isCreatedToday) B(isCreatedYesterday) B(isCreatedBetween)                         \
    B(isCreatedNotBetween) SEC(createdSecs) SEC(createdBetweenSecs) B(isSameCreatedDay)                  \
    /* file type (types: see below) */                                                                 \
    B(isSameType) B(isUniqueType) B(isTypeIs) B(isTypeNot) I(typesCount)                                  \
    /* extension */                                                                                    \
    B(isSameExtension) B(isUniqueExtension) B(isExtensionIs) B(isExtensionNot) LIST(extensions)          \
    /* creator */                                                                                      \
    B(isSameCreator) B(isUniqueCreator) B(isCreatorIs) B(isCreatorNot) OST(creator)                     \
    /* size */                                                                                         \
    B(isSameSize) B(isUniqueSize) B(isSameDataSize) B(isSameResourceSize) B(isTotalSize) B(isDataSize)  \
    B(isResourceSize) B(isSizeIs) B(isSizeLess) B(isSizeGreater) B(isSizeBetween) B(isSizeNotBetween)   \
    U64(sizeValue) U64(sizeBetweenValue) B(isResSizeIs) B(isResSizeLess) B(isResSizeGreater)            \
    B(isResSizeBetween) B(isResSizeNotBetween) U64(sizeResValue) U64(sizeResBetweenValue)               \
    /* content */                                                                                      \
    B(isCompareContent) B(isDataContent) B(isResourceContent) B(isSkipData) U64(skipDataValue)          \
    B(isSkipResource) U64(skipResourceValue) B(treatPackAsFolder)                                       \
    /* file attributes */                                                                              \
    B(isEmptyFile) B(isHasCustomIcon) B(isHasCustomIconNot) B(isLockedIs) B(isLockedNot) B(isVisible)   \
    B(isInvisible)                                                                                      \
    /* folder */                                                                                       \
    B(isFolderEmpty) B(isExcludeEFCustIcon) B(isNestedEmptied) B(isFolderNotEmpty)                      \
    B(isFolderCompareContent)                                                                           \
    /* kind */                                                                                         \
    B(isKindAlias) B(isKindApplication) B(isKindFolder) B(isKindFont) B(isKindDocument) B(isKindSound)  \
    B(isKindIs) B(isKindNot)                                                                            \
    /* label */                                                                                        \
    B(isLabelIs) B(isLabelNot) I(whichLabel)                                                            \
    /* permissions */                                                                                  \
    B(isPReadWrite) B(isPRead) B(isPWrite) B(isPNoAccess) B(isPOwnership) B(isPNotOwnership) I(userID)  \
    /* song name */                                                                                    \
    B(isSongNameSame) B(isSongNameUnique) B(isSongNameContains) B(isSongNameStart) B(isSongNameEnd)     \
    B(isSongNameIs) B(isSongNameIsNot) B(isSongNameDoesntContain) TXT(songName)                         \
    /* artist */                                                                                       \
    B(isSameArtist) B(isUniqueArtist) B(isArtistContains) B(isArtistStart) B(isArtistEnd)               \
    B(isArtistIs) B(isArtistIsNot) B(isArtistDoesntContain) TXT(artistName)                             \
    /* album */                                                                                        \
    B(isSameAlbum) B(isUniqueAlbum) B(isAlbumContains) B(isAlbumStart) B(isAlbumEnd) B(isAlbumIs)       \
    B(isAlbumIsNot) B(isAlbumDoesntContain) TXT(albumName)                                              \
    /* genre */                                                                                        \
    B(isSameGenre) B(isUniqueGenre) B(isGenreContains) B(isGenreStart) B(isGenreEnd) B(isGenreIs)       \
    B(isGenreIsNot) B(isGenreDoesntContain) TXT(genreName)                                              \
    /* year */                                                                                         \
    B(isSameYear) B(isUniqueYear) B(isYearIs) B(isYearLess) B(isYearGreater) I(year)                    \
    /* duration */                                                                                     \
    B(isSameDuration) B(isUniqueDuration) B(isDurationIs) B(isDurationLess) B(isDurationGreater)        \
    I(durationTime) I(durationTolerance)                                                                \
    /* song options */                                                                                 \
    B(isMP3) B(isAAC) TXT(playlistName) B(isPlaylist) B(isOnlyDead)                                     \
    /* search scope */                                                                                 \
    B(excludeFolder) B(isSongTags) B(isCompressedFile) B(isTempFolder) B(isOrphanFile)                  \
    B(isUnusedPrefsFile) B(isPhotoTag)                                                                  \
    /* date taken */                                                                                   \
    B(isSameDateTaken) B(isUniqueDateTaken) B(isDateTakenIs) B(isDateTakenBefore) B(isDateTakenAfter)   \
    B(isDateTakenNot) B(isDateTakenToday) B(isDateTakenYesterday) B(isDateTakenBetween)                 \
    B(isDateTakenNotBetween) SEC(takenSecs) SEC(takenBetweenSecs) B(isSameDateTakenDay)                    \
    /* location taken */                                                                               \
    B(isSameLocationTaken) B(isUniqueLocationTaken) DBL(locationTolerance) B(isLatitudeLocation)        \
    DBL(latitude) TXT(latitudeRef) B(isLatitudeIs) B(isLatitudeLess) B(isLatitudeGreater)               \
    B(isLatitudeBetween) B(isLatitudeNotBetween) DBL(latitudeBetween) B(isLongitudeLocation)            \
    DBL(longitude) TXT(longitudeRef) B(isLongitudeIs) B(isLongitudeLess) B(isLongitudeGreater)          \
    B(isLongitudeBetween) B(isLongitudeNotBetween) DBL(longitudeBetween)                                \
    /* pixel size */                                                                                   \
    B(isSamePixelsSize) B(isUniquePixelsSize) B(isSameWidthPixelsSize) B(isSameHeightPixelsSize)        \
    B(isPixelsWidthSize) B(isPixelsHeightSize) I(pixelsWidth) I(pixelsHeight) I(pixelsBetWidth)         \
    I(pixelsBetHeight) B(isPixelsIs) B(isPixelsLess) B(isPixelsGreater) B(isPixelsBetween)              \
    B(isPixelsNotBetween)                                                                               \
    /* camera model */                                                                                 \
    B(isSameCameraModel) B(isUniqueCameraModel) B(isCameraModelContains) B(isCameraModelStart)          \
    B(isCameraModelEnd) B(isCameraModelIs) B(isCameraModelIsNot) B(isCameraModelDoesntContain)          \
    LIST(cameraMakeModel) I(cameraTag)                                                                  \
    /* excluded libraries */                                                                           \
    B(excludeiTunesItems) B(excludeiPodItems) B(excludeiPhotoItems) B(excludeApertureItems)             \
    B(excludeMailsItems) DICT(excludeiTunesItemsDict) DICT(excludeiPodItemsDict)                        \
    DICT(excludeiPhotoItemsDict) DICT(excludeApertureItemsDict) DICT(excludeMailsItemsDict)             \
    /* applications and content */                                                                     \
    B(isClassicApp) B(isBothApp) B(isImageContent) B(isOnlyContent)

class QBZTSearchCriteria {
public:
    // The only constructor: reads the criteria dictionary (the search
    // dictionary less its list to scan). Keys that are not criteria pass
    // through untouched.
    explicit QBZTSearchCriteria(const QVariantMap& dictionary);
    QBZTSearchCriteria(const QBZTSearchCriteria&) = delete;
    QBZTSearchCriteria& operator=(const QBZTSearchCriteria&) = delete;

    // Plain getters, one per field.
#define FERROW_GET_B(n) bool n() const { return m_##n; }
#define FERROW_GET_I(n) qint32 n() const { return m_##n; }
#define FERROW_GET_SEC(n) qint64 n() const { return m_##n; }
#define FERROW_GET_U64(n) quint64 n() const { return m_##n; }
#define FERROW_GET_OST(n) quint32 n() const { return m_##n; }
#define FERROW_GET_DBL(n) double n() const { return m_##n; }
#define FERROW_GET_TXT(n) const QString& n() const { return m_##n; }
#define FERROW_GET_LIST(n) const QStringList& n() const { return m_##n; }
#define FERROW_GET_DICT(n) const QVariantMap& n() const { return m_##n; }
    FERROW_SEARCH_CRITERIA_FIELDS(FERROW_GET_B, FERROW_GET_I, FERROW_GET_SEC, FERROW_GET_U64, FERROW_GET_OST,
                                  FERROW_GET_DBL, FERROW_GET_TXT, FERROW_GET_LIST, FERROW_GET_DICT)
#undef FERROW_GET_B
#undef FERROW_GET_I
#undef FERROW_GET_SEC
#undef FERROW_GET_U64
#undef FERROW_GET_OST
#undef FERROW_GET_DBL
#undef FERROW_GET_TXT
#undef FERROW_GET_LIST
#undef FERROW_GET_DICT

    // The type codes of the file-type test (typesCount of them).
    const std::vector<quint32>& types() const { return m_types; }
    // Whether isDeads: written by setIsDead while the reading thread waits.
    bool isDeads() const { return m_isDeads.load(std::memory_order_acquire); }

    // Derived predicates.
    bool isSameSearch() const;
    bool isUniqueSearch() const;
    bool isOnlySameDuration() const;
    bool isName() const;
    bool isSize() const;
    bool isType() const;
    bool isExtension() const;
    bool isCreator() const;
    bool isTypeNoSameUnique() const;
    bool isExtensionNoSameUnique() const;
    bool isCreatorNoSameUnique() const;
    bool isKind() const;
    bool isDateModified() const;
    bool isDateCreated() const;
    bool isDateTaken() const;
    bool isSongName() const;
    bool isArtist() const;
    bool isAlbum() const;
    bool isGenre() const;
    bool isYear() const;
    bool isDuration() const;
    bool isLocationTaken() const;
    bool isPixelsSize() const;
    bool isCameraModel() const;
    bool extensionNedeed() const;
    // Whether any criterion reads what files' extended attributes hold (Finder
    // flags, label, type, creator, custom icon, resource fork): true unless
    // every criterion set is one known to need none of it.
    bool needsFileAttributes() const;
    bool releaseItemNedeed() const;

    // Fill types/typesCount and extensions from a list text ("Images" and
    // "Songs" select the built-in lists). Pieces of a type list that are not
    // quoted codes are left out and kept in malformedTypes.
    void defineTypesWithString(const QString& text);
    void defineExtensionsWithString(const QString& text);
    // Makes the extension criterion a test "is" against the list.
    void setExtensions(const QStringList& extensions);
    const QStringList& malformedTypes() const { return m_malformedTypes; }
    void setIsImageContent(bool on) { m_isImageContent = on; }
    void setIsDead(bool on) { m_isDeads.store(on, std::memory_order_release); }

    // Criteria whose value could not be read: a date text that is no date, a
    // type list or creator code that is not made of quoted four-character
    // codes. Such a criterion tests nothing and lets no item pass; each one
    // is named in the log when it is read.
    const QStringList& invalidCriteria() const { return m_invalidCriteria; }
    bool isModifiedDateInvalid() const { return m_invalidCriteria.contains(QStringLiteral("date modified")); }
    bool isCreatedDateInvalid() const { return m_invalidCriteria.contains(QStringLiteral("date created")); }
    bool isTakenDateInvalid() const { return m_invalidCriteria.contains(QStringLiteral("date taken")); }
    bool isTypeInvalid() const { return m_invalidCriteria.contains(QStringLiteral("file type")); }
    bool isCreatorInvalid() const { return m_invalidCriteria.contains(QStringLiteral("creator")); }

private:
    void initializeCriteriaWithDict(const QVariantMap& dict);
    // The steps of reading a criteria dictionary, in order.
    struct DateFields;
    void readDate(const QVariantMap& s, const QString& key, const QString& criterion, qint64& out);
    void readDateCriterion(const QVariantMap& s, const DateFields& f, const QString& criterion);
    bool readCompareMode(const QVariantMap& s, bool& same, bool& unique);
    bool isActive(const QVariantMap& dict, const QString& flag);
    void readNameCriterion(const QVariantMap& dict);
    void readFileDateCriteria(const QVariantMap& dict);
    void readKindCodeCriteria(const QVariantMap& dict);
    void readSizeCriterion(const QVariantMap& dict);
    void readContentCriteria(const QVariantMap& dict);
    void readFlagCriteria(const QVariantMap& dict);
    void readFolderKindLabelCriteria(const QVariantMap& dict);
    void readPermissionsCriterion(const QVariantMap& dict);
    void readSongTextCriteria(const QVariantMap& dict);
    void readYearDurationCriteria(const QVariantMap& dict);
    void readSongOptions(const QVariantMap& dict);
    void readSpecialSearch(const QVariantMap& dict);
    void readDateTakenCriterion(const QVariantMap& dict);
    void readLocationTakenCriterion(const QVariantMap& dict);
    void readPixelSizeCriterion(const QVariantMap& dict);
    void readCameraModelCriterion(const QVariantMap& dict);
    void restrictPhotoSearchToImages();
    void readPhotoOptions(const QVariantMap& dict);
    void readExclusions(const QVariantMap& dict);

#define FERROW_FIELD_B(n) bool m_##n = false;
#define FERROW_FIELD_I(n) qint32 m_##n = 0;
#define FERROW_FIELD_SEC(n) qint64 m_##n = 0;
#define FERROW_FIELD_U64(n) quint64 m_##n = 0;
#define FERROW_FIELD_OST(n) quint32 m_##n = 0;
#define FERROW_FIELD_DBL(n) double m_##n = 0.0;
#define FERROW_FIELD_TXT(n) QString m_##n;
#define FERROW_FIELD_LIST(n) QStringList m_##n;
#define FERROW_FIELD_DICT(n) QVariantMap m_##n;
    FERROW_SEARCH_CRITERIA_FIELDS(FERROW_FIELD_B, FERROW_FIELD_I, FERROW_FIELD_SEC, FERROW_FIELD_U64,
                                  FERROW_FIELD_OST, FERROW_FIELD_DBL, FERROW_FIELD_TXT, FERROW_FIELD_LIST,
                                  FERROW_FIELD_DICT)
#undef FERROW_FIELD_B
#undef FERROW_FIELD_I
#undef FERROW_FIELD_SEC
#undef FERROW_FIELD_U64
#undef FERROW_FIELD_OST
#undef FERROW_FIELD_DBL
#undef FERROW_FIELD_TXT
#undef FERROW_FIELD_LIST
#undef FERROW_FIELD_DICT

    std::vector<quint32> m_types;
    std::atomic<bool> m_isDeads{false};
    QStringList m_invalidCriteria;
    QStringList m_malformedTypes;
    void markInvalid(const QString& criterion, const QString& why);
};

} // namespace ferrow
