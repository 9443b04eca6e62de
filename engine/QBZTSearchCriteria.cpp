/*
 * Turns the stored dictionary of a search into flags and values, and answers questions about the
 * combination that came out. The constructor runs the readers in a fixed order over one
 * dictionary; they share the member flags, so a later reader can rely on, or override, what an
 * earlier one set. A reader checks the flag of its criterion, opens the criterion's
 * sub-dictionary, then takes either a comparison mode (same or unique) or an operator with its
 * value. Values that cannot be parsed are collected by name as invalid criteria instead of
 * stopping the reading. The predicates at the end only combine flags and change nothing.
 */
#include "QBZTSearchCriteria.h"

#include "CriteriaKeys.h"
#include "CriteriaReading.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"

#include <QDate>
#include <QSet>
#include <QDebug>

#include <unistd.h>

namespace ferrow {

using namespace criteria;

namespace {

// Typed reads: a value of the wrong type counts as absent. Writers store a 0
// number where a text is absent; that reads as no text.
bool readBool(const QVariantMap& d, const QString& key)
{
    // The test is on the double, so a stored 0.5 counts as true, where a conversion to an integer
    // first could lose it. A text such as "1" or "true" is not converted and reads as false, like
    // a missing key.
    const QVariant v = d.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float:
        return v.toDouble() != 0.0;
    default:
        return false;
    }
}

// Looks at the stored type and not at whether QVariant could convert, because QVariant would also
// turn the text "12" into a number. A Bool counts as a number, so readInt gives 1 for a stored
// true.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A missing key and a value of the wrong type both give 0, so a caller cannot tell them from a
// stored 0. The number goes through 64 bits and is then cut to 32: 4294967297 comes out as 1.
qint32 readInt(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return isNumber(v) ? static_cast<qint32>(v.toLongLong()) : 0;
}

quint64 readU64(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    if (!isNumber(v))
        return 0;
    // Converting a negative double to an unsigned type is undefined in C++, so zero and below are
    // caught first and give 0. A size stored as 1.5e10 becomes 15000000000, which would not fit in
    // readInt's result.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble() <= 0 ? 0 : static_cast<quint64>(v.toDouble());
    return static_cast<quint64>(v.toLongLong());
}

double readDouble(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return isNumber(v) ? v.toDouble() : 0.0;
}

// The optional present flag separates an absent text from an empty one, since both come back as an
// empty string. readDate needs the difference; callers that treat the two alike leave the argument
// out.
QString readText(const QVariantMap& d, const QString& key, bool* present = nullptr)
{
    const QVariant v = d.value(key);
    const bool ok = v.typeId() == QMetaType::QString;
    if (present)
        *present = ok;
    return ok ? v.toString() : QString();
}

// A missing sub-dictionary gives an empty map and not an error. The readers then run on as usual
// and get false, 0 or an empty text for each key they ask for.
QVariantMap readDict(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// Every character of the text is one entry.
QStringList characters(const QString& text)
{
    // The text "-_." gives the three entries "-", "_" and "."; there is no delimiter, so a comma
    // or a space in the text is an entry of its own. An empty text gives an empty list.
    QStringList out;
    for (const QChar c : text)
        out.append(QString(c));
    return out;
}

// Degrees, minutes and seconds to decimal degrees (the seconds term in
// single precision), always positive.
double degrees(const QVariantMap& d, const QString& deg, const QString& min, const QString& sec)
{
    // 10 degrees, 30 minutes and 36 seconds give 10 + 0.5 + 0.01 = 10.51. Degrees and minutes are
    // read as whole numbers, and only the seconds keep a fraction. Absent parts count as 0.
    const float seconds = static_cast<float>(readDouble(d, sec));
    return readInt(d, deg) + readInt(d, min) / 60.0 + static_cast<double>(seconds / 3600.0f);
}

// Sets one operator flag of the text family.
void textOp(qint32 code, bool& contains, bool& start, bool& end, bool& is, bool& isNot, bool& notContains)
{
    // Flags are only raised here, never lowered, so the caller's flags must still be false. An
    // unknown code raises none of them and leaves the criterion active without an operator;
    // nothing reports it as invalid.
    switch (code) {
    case TextContains: contains = true; break;
    case TextStartsWith: start = true; break;
    case TextEndsWith: end = true; break;
    case TextIs: is = true; break;
    case TextIsNot: isNot = true; break;
    case TextDoesNotContain: notContains = true; break;
    default: break;
    }
}

} // namespace

QBZTSearchCriteria::QBZTSearchCriteria(const QVariantMap& dictionary)
{
    initializeCriteriaWithDict(dictionary);
}

// Expects a freshly built object. Most readers raise flags without clearing them first, so a
// second call on the same object would add the new dictionary's criteria to those of the old one.
void QBZTSearchCriteria::initializeCriteriaWithDict(const QVariantMap& dict)
{
    // Both flags start as true and are disproved while reading: isActive clears this one at the
    // first criterion that is on, and a "same" comparison clears the next one. They must therefore
    // be set before any reader runs.
    m_isOnlyDead = true;
    m_isOnlyContent = true;
    readNameCriterion(dict);
    readFileDateCriteria(dict);
    // Has to come before restrictPhotoSearchToImages, which looks at the extension and type
    // operators read here to decide whether the dictionary already restricts the files.
    readKindCodeCriteria(dict);
    readSizeCriterion(dict);
    readContentCriteria(dict);
    readFlagCriteria(dict);
    readFolderKindLabelCriteria(dict);
    readPermissionsCriterion(dict);
    readSongTextCriteria(dict);
    readYearDurationCriteria(dict);
    // Follows all the song criteria, because the format options are read only when one of them has
    // raised m_isSongTags.
    readSongOptions(dict);
    // Must stay after readNameCriterion. That reader assigns m_noExtensionCompare from the
    // dictionary, so with the order turned round it could put back to false what the search for
    // unused preference files raises here.
    readSpecialSearch(dict);
    readDateTakenCriterion(dict);
    readLocationTakenCriterion(dict);
    readPixelSizeCriterion(dict);
    readCameraModelCriterion(dict);
    // Needs m_isPhotoTag in its final state, so all four photo readers come first.
    restrictPhotoSearchToImages();
    readPhotoOptions(dict);
    // The choice between classic and native applications depends on m_isKindApplication, which the
    // kind criterion set earlier.
    readExclusions(dict);
}

// Reads a date text into classic seconds at the start of its day; an
// unreadable text makes the criterion invalid (never a silent 2001).
void QBZTSearchCriteria::readDate(const QVariantMap& s, const QString& key, const QString& criterion, qint64& out)
{
    bool present = false;
    const QString text = readText(s, key, &present);
    bool ok = false;
    // ok stays false when the text is absent, so a missing date is refused in the same way as one
    // that cannot be parsed; the message then shows an empty date between the quotes.
    const qint64 secs = present ? criteriaDateToSeconds(text, &ok) : 0;
    if (!ok) {
        markInvalid(criterion, QStringLiteral("the date \"%1\" cannot be read").arg(text));
        // The 0 only gives the field a defined value. What tells the two cases apart is the entry
        // in m_invalidCriteria, so code that uses the seconds must not take 0 as a sign of
        // failure.
        out = 0;
        return;
    }
    out = secs;
}

// The three date criteria share one shape.
struct QBZTSearchCriteria::DateFields {
    // Pointers to the members of one date criterion, filled by position in the braces of the three
    // callers. The flags all have the same type, so two swapped pointers would compile and
    // silently set the wrong operator; a new field must be added at the same place in each caller.
    bool *same, *unique, *is, *before, *after, *isNot, *today, *yesterday, *between, *notBetween;
    qint64 *secs, *betweenSecs;
    bool* byDay;
};

// Takes the first of three ways that applies: same, unique, or an operator with its dates. The
// comparison modes return before any date is read, so a bad date text left in the dictionary
// cannot invalidate them. Both also read the option to compare by day.
void QBZTSearchCriteria::readDateCriterion(const QVariantMap& s, const DateFields& f, const QString& criterion)
{
    if (readBool(s, kIsSame)) {
        *f.same = true;
        *f.byDay = readBool(s, kSameDay);
        // Only the "same" mode clears this flag, here as in readCompareMode; the "unique" mode
        // below leaves it alone.
        m_isOnlyContent = false;
        return;
    }
    if (readBool(s, kIsUnique)) {
        *f.unique = true;
        *f.byDay = readBool(s, kSameDay);
        return;
    }
    const qint32 code = readInt(s, kWhichItem);
    // The table is indexed by the code itself, so its order has to follow the Date codes from
    // DateIs to DateNotBetween. Slot 0 is a null placeholder. The range check must stay ahead of
    // the write below, or an unknown code would write through null or past the end of the table.
    bool* flags[] = {nullptr, f.is, f.before, f.after, f.isNot, f.today, f.yesterday, f.between, f.notBetween};
    if (code < DateIs || code > DateNotBetween)
        return;
    *flags[code] = true;
    // Today and yesterday are the days of the search, whatever text was
    // stored with them when the set was saved.
    if (code == DateToday || code == DateYesterday) {
        *f.secs = criteriaRelativeDay(code == DateToday ? 0 : 1);
        // Returns before readDate, so a stale, missing or unreadable stored text cannot make a
        // search for today or yesterday invalid. The day is worked out when the dictionary is
        // read, not when an item is tested.
        return;
    }
    // The range operators need a second date, and either date can invalidate the criterion. If
    // both are unreadable, markInvalid logs twice but lists the criterion once. The two dates are
    // stored in the order given.
    readDate(s, kDate, criterion, *f.secs);
    if (code == DateBetween || code == DateNotBetween)
        readDate(s, kBetweenDate, criterion, *f.betweenSecs);
}

// "isSame" wins over "isUnique"; answers whether a comparison mode was set.
bool QBZTSearchCriteria::readCompareMode(const QVariantMap& s, bool& same, bool& unique)
{
    // When the answer is true, the callers skip the operator and the value, so these keep their
    // initial state. The size criterion does not use this method because its comparison also needs
    // a choice of what to compare.
    if (readBool(s, kIsSame)) {
        same = true;
        m_isOnlyContent = false;
        return true;
    }
    if (readBool(s, kIsUnique)) {
        unique = true;
        return true;
    }
    return false;
}

// Whether the criterion of a flag is on; any criterion on means the search is
// more than a search for dead items.
bool QBZTSearchCriteria::isActive(const QVariantMap& dict, const QString& flag)
{
    // The test has a side effect on m_isOnlyDead, so it is for criteria only. Options such as
    // reporting dead items or making a playlist are read with readBool instead, which lets a
    // search with nothing but those options remain a search for dead items.
    if (!readBool(dict, flag))
        return false;
    m_isOnlyDead = false;
    return true;
}

// 1. Name.
void QBZTSearchCriteria::readNameCriterion(const QVariantMap& dict)
{
    if (isActive(dict, kIsName)) {
        const QVariantMap s = readDict(dict, kNameStruct);
        // This option and the exclude expression are read before the mode is known, because they
        // shape how names are compared and so matter to the comparison modes as well as to the
        // operators.
        m_noExtensionCompare = readBool(s, kExtensionIsExcluded);
        m_isExcludeExpression = readBool(s, kIsExcludeExpression);
        if (m_isExcludeExpression) {
            m_separators = characters(readText(s, kSeparators));
            m_differences = characters(readText(s, kDifferences));
            // The counts repeat the sizes of the two lists and are set only here, so code that
            // changes a list later has to update its count too. With the expression off, lists and
            // counts are left alone.
            m_separatorsCount = static_cast<qint32>(m_separators.size());
            m_differencesCount = static_cast<qint32>(m_differences.size());
        }
        if (!readCompareMode(s, m_isSameName, m_isUniqueName)) {
            textOp(readInt(s, kWhichItem), m_isNameContains, m_isNameStart, m_isNameEnd, m_isNameIs, m_nameIsNot,
                   m_nameDoesntContains);
            m_name = criteriaNormalizeName(readText(s, kString));
        }
    }
}

// 2-3. Date modified and date created.
void QBZTSearchCriteria::readFileDateCriteria(const QVariantMap& dict)
{
    // File dates do not raise m_excludeFolder, unlike type, size or content, so a search by these
    // dates alone leaves folders in. Modified and created fill separate fields and can both be
    // active.
    if (isActive(dict, kIsModified))
        readDateCriterion(readDict(dict, kModifiedStruct),
                          {&m_isSameModified, &m_isUniqueModified, &m_isModifiedIs, &m_isModifiedBefore,
                           &m_isModifiedAfter, &m_isModifiedNot, &m_isModifiedToday, &m_isModifiedYesterday,
                           &m_isModifiedBetween, &m_isModifiedNotBetween, &m_modSecs, &m_modBetweenSecs, &m_isSameModifiedDay},
                          QStringLiteral("date modified"));
    // 3. Date created
    if (isActive(dict, kIsCreated))
        readDateCriterion(readDict(dict, kCreatedStruct),
                          {&m_isSameCreated, &m_isUniqueCreated, &m_isCreatedIs, &m_isCreatedBefore,
                           &m_isCreatedAfter, &m_isCreatedNot, &m_isCreatedToday, &m_isCreatedYesterday,
                           &m_isCreatedBetween, &m_isCreatedNotBetween, &m_createdSecs, &m_createdBetweenSecs, &m_isSameCreatedDay},
                          QStringLiteral("date created"));
}

// 4-6. File type, extension, creator.
void QBZTSearchCriteria::readKindCodeCriteria(const QVariantMap& dict)
{
    // Folders are left out as soon as the criterion is on, whatever mode or operator follows. The
    // same holds for extension and creator below.
    if (isActive(dict, kIsType)) {
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kTypeStruct);
        if (!readCompareMode(s, m_isSameType, m_isUniqueType)) {
            const qint32 code = readInt(s, kWhichItem);
            if (code == Is) m_isTypeIs = true;
            else if (code == IsNot) m_isTypeNot = true;
            const QString text = readText(s, kString);
            defineTypesWithString(text);
            // One bad piece is enough: a list with one good quoted code and the bare piece abc
            // keeps the good code in m_types, but the whole criterion is marked invalid.
            // defineTypesWithString only collects the pieces; the report is made here.
            if (!m_malformedTypes.isEmpty())
                markInvalid(QStringLiteral("file type"),
                            QStringLiteral("the type list \"%1\" holds pieces that are not quoted four-character "
                                           "codes (%2)")
                                .arg(text, m_malformedTypes.join(QLatin1Char('|'))));
        }
    }
    // 5. Extension
    if (isActive(dict, kIsExtension)) {
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kExtensionStruct);
        if (!readCompareMode(s, m_isSameExtension, m_isUniqueExtension)) {
            const qint32 code = readInt(s, kWhichItem);
            if (code == Is) m_isExtensionIs = true;
            else if (code == IsNot) m_isExtensionNot = true;
            // Unlike types and creators, extensions have no validity check. A text that yields
            // nothing leaves m_extensions empty with the operator flag still raised.
            defineExtensionsWithString(readText(s, kString));
        }
    }
    // 6. Creator
    if (isActive(dict, kIsCreator)) {
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kCreatorStruct);
        if (!readCompareMode(s, m_isSameCreator, m_isUniqueCreator)) {
            const qint32 code = readInt(s, kWhichItem);
            if (code == Is) m_isCreatorIs = true;
            else if (code == IsNot) m_isCreatorNot = true;
            // A creator is one code and not a list, so the whole text must be a single quoted
            // code. The ok flag decides and not the value, since m_creator is assigned in either
            // case.
            const QString text = readText(s, kString);
            bool ok = false;
            m_creator = criteriaTypeCode(text, &ok);
            if (!ok)
                markInvalid(QStringLiteral("creator"),
                            QStringLiteral("the creator \"%1\" is not a four-character code in single quotes")
                                .arg(text));
        }
    }
}

// 7. Size.
void QBZTSearchCriteria::readSizeCriterion(const QVariantMap& dict)
{
    if (isActive(dict, kIsSize)) {
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kSizeStruct);
        // "Same" wins over "unique" when both are stored, as in readCompareMode. The logic is
        // written out here because the mode takes effect only if the data size, the resource size
        // or both were chosen; with neither, no comparison flag is raised although the criterion
        // counts as active.
        const bool same = readBool(s, kIsSame);
        const bool unique = !same && readBool(s, kIsUnique);
        if (same || unique) {
            m_isSameDataSize = readBool(s, kIsSameData);
            m_isSameResourceSize = readBool(s, kIsSameResource);
            if (m_isSameDataSize || m_isSameResourceSize) {
                if (same) {
                    m_isSameSize = true;
                    m_isOnlyContent = false;
                } else {
                    m_isUniqueSize = true;
                }
            }
        } else {
            // One switch serves two sets of flags, which is why they come in as references: the
            // set shared by total and data size, and the separate set for the resource size.
            auto sizeOp = [](qint32 code, bool& is, bool& less, bool& greater, bool& between, bool& notBetween) {
                switch (code) {
                case SizeIs: is = true; break;
                case SizeLess: less = true; break;
                case SizeGreater: greater = true; break;
                case SizeBetween: between = true; break;
                case SizeNotBetween: notBetween = true; break;
                default: break;
                }
            };
            // A total size takes precedence, and the data and resource parts are then not read at
            // all. That is what allows total and data size to share the same operator flags and
            // value fields; m_isTotalSize and m_isDataSize tell which of the two the value belongs
            // to.
            if (readBool(s, kIsCustomTotal)) {
                m_isTotalSize = true;
                const qint32 code = readInt(s, kWhichTotalItem);
                sizeOp(code, m_isSizeIs, m_isSizeLess, m_isSizeGreater, m_isSizeBetween, m_isSizeNotBetween);
                m_sizeValue = readU64(s, kTotalSize);
                // The upper value is read only for the two range operators. For "is", "less" and
                // "greater" it keeps its initial value and means nothing.
                if (code == SizeBetween || code == SizeNotBetween)
                    m_sizeBetweenValue = readU64(s, kTotalBSize);
            } else {
                if (readBool(s, kIsCustomData)) {
                    m_isDataSize = true;
                    const qint32 code = readInt(s, kWhichDataItem);
                    sizeOp(code, m_isSizeIs, m_isSizeLess, m_isSizeGreater, m_isSizeBetween, m_isSizeNotBetween);
                    m_sizeValue = readU64(s, kDataSize);
                    if (code == SizeBetween || code == SizeNotBetween)
                        m_sizeBetweenValue = readU64(s, kDataBSize);
                }
                // Not an else branch: data and resource size can both be set. For example, data
                // size greater than 1000 and resource size equal to 0 fill m_sizeValue with 1000
                // and m_sizeResValue with 0, each with its own operator.
                if (readBool(s, kIsCustomRes)) {
                    m_isResourceSize = true;
                    const qint32 code = readInt(s, kWhichResItem);
                    sizeOp(code, m_isResSizeIs, m_isResSizeLess, m_isResSizeGreater, m_isResSizeBetween,
                           m_isResSizeNotBetween);
                    m_sizeResValue = readU64(s, kResSize);
                    if (code == SizeBetween || code == SizeNotBetween)
                        m_sizeResBetweenValue = readU64(s, kResBSize);
                }
            }
        }
    }
}

// 8-9. Content and empty files.
void QBZTSearchCriteria::readContentCriteria(const QVariantMap& dict)
{
    if (isActive(dict, kIsContent)) {
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kContentStruct);
        m_isDataContent = readBool(s, kIsData);
        m_isResourceContent = readBool(s, kIsRes);
        m_isCompareContent = m_isDataContent || m_isResourceContent;
        // The skip amounts are read even when their flags are off, so a nonzero amount alone does
        // not mean that anything is skipped. The flags also make isSize() answer true.
        m_isSkipData = readBool(s, kSkipData);
        m_isSkipResource = readBool(s, kSkipRes);
        m_skipDataValue = readU64(s, kSkipDataAmount);
        m_skipResourceValue = readU64(s, kSkipResAmount);
        // Stored with the content criterion, but the folder walk asks for it as well: a package is
        // then walked like a folder instead of being taken as a single item. With the content
        // criterion off, the stored value is never read.
        m_treatPackAsFolder = readBool(s, kTreatPack);
    }
    // 9. Empty file
    if (isActive(dict, kIsEmptyFile)) {
        m_excludeFolder = true;
        m_isEmptyFile = true;
    }
}

// 10-12. Custom icon, locked, visibility (flag off: visible items only).
void QBZTSearchCriteria::readFlagCriteria(const QVariantMap& dict)
{
    if (isActive(dict, kIsHasCustomIcon)) {
        const qint32 code = readInt(readDict(dict, kHasCustomIconStruct), kWhichItem);
        // Is and IsNot have a flag each and not one shared boolean, so an unknown code can leave
        // both false. Locked below works in the same way.
        if (code == Is) m_isHasCustomIcon = true;
        else if (code == IsNot) m_isHasCustomIconNot = true;
    }
    // 11. Locked
    if (isActive(dict, kIsLocked)) {
        const qint32 code = readInt(readDict(dict, kLockedStruct), kWhichItem);
        if (code == Is) m_isLockedIs = true;
        else if (code == IsNot) m_isLockedNot = true;
    }
    // 12. Visibility (flag off: visible items only)
    if (isActive(dict, kIsVisibility)) {
        const qint32 code = readInt(readDict(dict, kVisibilityStruct), kWhichItem);
        // Three outcomes are kept apart by two flags: invisible only, both, and, with the
        // criterion off, visible only. The walk drops names that start with a dot unless
        // m_isInvisible is set, and needsFileAttributes looks for the case where both are set.
        if (code == InvisibleOnly) {
            m_isInvisible = true;
        } else {
            // Both visible and invisible, also for an unknown code.
            m_isVisible = true;
            m_isInvisible = true;
        }
    } else {
        m_isVisible = true;
    }
}

// 13-15. Folder, kind, label.
void QBZTSearchCriteria::readFolderKindLabelCriteria(const QVariantMap& dict)
{
    if (isActive(dict, kIsFolder)) {
        const QVariantMap s = readDict(dict, kFolderStruct);
        m_isExcludeEFCustIcon = readBool(s, kExcludeCustomIcon);
        m_isNestedEmptied = readBool(s, kNeastedEmptied);
        m_isFolderCompareContent = readBool(s, kCompareContent);
        // Comparing the contents of folders is a "same" comparison without an kIsSame key:
        // isSameSearch() counts it, so it has to clear this flag just as readCompareMode does.
        if (m_isFolderCompareContent)
            m_isOnlyContent = false;
        const qint32 code = readInt(s, kWhichItem);
        if (code == FolderEmpty) m_isFolderEmpty = true;
        else if (code == FolderNotEmpty) m_isFolderNotEmpty = true;
    }
    // 14. Kind
    if (isActive(dict, kIsKind)) {
        const QVariantMap s = readDict(dict, kKindStruct);
        // Two codes work together: this one says "is" or "is not", and kWhichItem2 below names the
        // kind. An unknown kind raises no kind flag, yet the operator flag stays set.
        const qint32 code = readInt(s, kWhichItem);
        if (code == Is) m_isKindIs = true;
        else if (code == IsNot) m_isKindNot = true;
        switch (readInt(s, kWhichItem2)) {
        case KindAlias: m_isKindAlias = true; break;
        case KindApplication: m_isKindApplication = true; break;
        case KindFolder: m_isKindFolder = true; break;
        case KindFont: m_isKindFont = true; break;
        case KindDocument: m_isKindDocument = true; break;
        case KindSound: m_isKindSound = true; break;
        default: break;
        }
        // Folders stay in for the folder kind alone, under "is not" as well as "is". The flag is
        // only ever raised here, so folders that another criterion has left out are not brought
        // back.
        if (!m_isKindFolder)
            m_excludeFolder = true;
    }
    // 15. Label
    if (isActive(dict, kIsLabel)) {
        const QVariantMap s = readDict(dict, kLabelStruct);
        m_whichLabel = readInt(s, kWhichItem2);
        const qint32 code = readInt(s, kWhichItem);
        if (code == Is) m_isLabelIs = true;
        else if (code == IsNot) m_isLabelNot = true;
    }
}

// 16. Permissions, for the user who runs the search.
void QBZTSearchCriteria::readPermissionsCriterion(const QVariantMap& dict)
{
    if (isActive(dict, kIsPermissions)) {
        // getuid() gives the real user ID, not the effective one; the two differ in a program that
        // runs with the set-user-ID bit. The field is filled only while this criterion is on.
        m_userID = static_cast<qint32>(::getuid());
        switch (readInt(readDict(dict, kPermissionsStruct), kWhichItem)) {
        case ReadAndWrite: m_isPReadWrite = true; break;
        case ReadOnlyAccess: m_isPRead = true; break;
        case WriteAccess: m_isPWrite = true; break;
        case NoAccess: m_isPNoAccess = true; break;
        case OwnedByUser: m_isPOwnership = true; break;
        case NotOwnedByUser: m_isPNotOwnership = true; break;
        default: break;
        }
    }
}

// 17-20. Song texts.
void QBZTSearchCriteria::readSongTextCriteria(const QVariantMap& dict)
{
    // One row for each song text, so that four criteria share a single reading loop. Like
    // DateFields, a row is filled by position and its flags have the same type, so the compiler
    // will not notice two members in the wrong order.
    struct SongText {
        const QString& flag; const QString& sub;
        bool *same, *unique, *contains, *start, *end, *is, *isNot, *notContains;
        QString* value;
    };
    const SongText songTexts[] = {
        {kIsSongName, kSongNameStruct, &m_isSongNameSame, &m_isSongNameUnique, &m_isSongNameContains,
         &m_isSongNameStart, &m_isSongNameEnd, &m_isSongNameIs, &m_isSongNameIsNot, &m_isSongNameDoesntContain,
         &m_songName},
        {kIsArtist, kArtistStruct, &m_isSameArtist, &m_isUniqueArtist, &m_isArtistContains, &m_isArtistStart,
         &m_isArtistEnd, &m_isArtistIs, &m_isArtistIsNot, &m_isArtistDoesntContain, &m_artistName},
        {kIsAlbum, kAlbumStruct, &m_isSameAlbum, &m_isUniqueAlbum, &m_isAlbumContains, &m_isAlbumStart,
         &m_isAlbumEnd, &m_isAlbumIs, &m_isAlbumIsNot, &m_isAlbumDoesntContain, &m_albumName},
        {kIsGenre, kGenreStruct, &m_isSameGenre, &m_isUniqueGenre, &m_isGenreContains, &m_isGenreStart,
         &m_isGenreEnd, &m_isGenreIs, &m_isGenreIsNot, &m_isGenreDoesntContain, &m_genreName},
    };
    for (const SongText& t : songTexts) {
        if (!isActive(dict, t.flag))
            continue;
        m_excludeFolder = true;
        // Raised by song texts, year and duration alike. readSongOptions reads it to decide on the
        // format options, and extensionNedeed() answers true because of it.
        m_isSongTags = true;
        const QVariantMap s = readDict(dict, t.sub);
        if (!readCompareMode(s, *t.same, *t.unique)) {
            textOp(readInt(s, kWhichItem), *t.contains, *t.start, *t.end, *t.is, *t.isNot, *t.notContains);
            *t.value = readText(s, kString);
        }
    }
}

// 21-22. Year and duration.
void QBZTSearchCriteria::readYearDurationCriteria(const QVariantMap& dict)
{
    if (isActive(dict, kIsYear)) {
        m_excludeFolder = true;
        m_isSongTags = true;
        const QVariantMap s = readDict(dict, kYearStruct);
        if (!readCompareMode(s, m_isSameYear, m_isUniqueYear)) {
            switch (readInt(s, kWhichItem)) {
            case NumberIs: m_isYearIs = true; break;
            case NumberLess: m_isYearLess = true; break;
            case NumberGreater: m_isYearGreater = true; break;
            default: break;
            }
            // Read even if the operator code was unknown, and an absent year becomes 0 without
            // being reported as invalid.
            m_year = readInt(s, kYear);
        }
    }
    // 22. Duration
    if (isActive(dict, kIsDuration)) {
        m_excludeFolder = true;
        m_isSongTags = true;
        const QVariantMap s = readDict(dict, kDurationStruct);
        // Read ahead of the mode because the tolerance belongs to the comparison of two durations
        // as well as to a test against a fixed one.
        m_durationTolerance = readInt(s, kTolerance);
        if (!readCompareMode(s, m_isSameDuration, m_isUniqueDuration)) {
            switch (readInt(s, kWhichItem)) {
            case NumberIs: m_isDurationIs = true; break;
            case NumberLess: m_isDurationLess = true; break;
            case NumberGreater: m_isDurationGreater = true; break;
            default: break;
            }
            m_durationTime = readInt(s, kDuration);
        }
    }
}

// Song options, after the song criteria.
void QBZTSearchCriteria::readSongOptions(const QVariantMap& dict)
{
    const QVariantMap s = readDict(dict, kSongOptionsStruct);
    if (m_isSongTags) {
        m_isMP3 = readBool(s, kIsMp3);
        m_isAAC = readBool(s, kIsAAC);
    }
    // Can be raised here or by the photo options, and neither place stores false, so one of the
    // two is enough. It does not depend on a song criterion being on, and neither does the
    // playlist below.
    if (readBool(s, kIsReportDeads))
        m_isDeads.store(true);
    if (readBool(s, kIsPlaylist)) {
        m_playlistName = readText(s, kPlaylistName);
        m_isPlaylist = true;
    }
}

// 23. Special search (codes from 0).
void QBZTSearchCriteria::readSpecialSearch(const QVariantMap& dict)
{
    if (isActive(dict, kIsSpecial)) {
        // readInt gives 0 for a missing code, so with codes that start at 0 a missing one selects
        // the same search as a stored 0.
        switch (readInt(readDict(dict, kSpecialStruct), kWhichItem)) {
        case CompressedFiles: m_isCompressedFile = true; m_excludeFolder = true; break;
        // Raising m_isInvisible lets the walk keep entries whose names start with a dot. Folders
        // are what this search is after, so it is the only case here that does not raise
        // m_excludeFolder.
        case TemporaryFolders: m_isTempFolder = true; m_isInvisible = true; break;
        case OrphanFiles: m_isOrphanFile = true; m_excludeFolder = true; break;
        case UnusedPreferenceFiles:
            m_isUnusedPrefsFile = true;
            m_excludeFolder = true;
            m_noExtensionCompare = true;
            break;
        default: break;
        }
    }
}

// 24. Date taken.
void QBZTSearchCriteria::readDateTakenCriterion(const QVariantMap& dict)
{
    if (isActive(dict, kIsDateTaken)) {
        m_excludeFolder = true;
        // Marks the search as a photo search, which later makes restrictPhotoSearchToImages add
        // its own file restriction. The other photo criteria raise it too, even when their mode or
        // operator turns out to be unset.
        m_isPhotoTag = true;
        readDateCriterion(readDict(dict, kDateTakenStruct),
                          {&m_isSameDateTaken, &m_isUniqueDateTaken, &m_isDateTakenIs, &m_isDateTakenBefore,
                           &m_isDateTakenAfter, &m_isDateTakenNot, &m_isDateTakenToday, &m_isDateTakenYesterday,
                           &m_isDateTakenBetween, &m_isDateTakenNotBetween, &m_takenSecs, &m_takenBetweenSecs, &m_isSameDateTakenDay},
                          QStringLiteral("date taken"));
    }
}

// 25. Location taken.
void QBZTSearchCriteria::readLocationTakenCriterion(const QVariantMap& dict)
{
    if (isActive(dict, kIsLocationTaken)) {
        m_excludeFolder = true;
        m_isPhotoTag = true;
        const QVariantMap s = readDict(dict, kLocationTakenStruct);
        // Read before the mode, so it is there for comparisons too. Without the flag,
        // m_locationTolerance keeps its initial value even if tolerance parts are stored.
        if (readBool(s, kIsTolerance))
            m_locationTolerance = degrees(s, kToleranceDegressValue, kToleranceMinutesValue, kToleranceSecondValue);
        if (!readCompareMode(s, m_isSameLocationTaken, m_isUniqueLocationTaken)) {
            // Binds one axis to its members, so that latitude and longitude go through the same
            // code. The name is also the first part of the dictionary keys that axisKey builds, so
            // it is data and not just a label.
            struct Axis {
                QString name; const QString& flagKey; bool* on; double* value; QString* ref;
                bool *is, *less, *greater, *between, *notBetween; double* betweenValue;
            };
            const Axis axes[] = {
                {QStringLiteral("latitude"), kIsLatitude, &m_isLatitudeLocation, &m_latitude, &m_latitudeRef,
                 &m_isLatitudeIs, &m_isLatitudeLess, &m_isLatitudeGreater, &m_isLatitudeBetween,
                 &m_isLatitudeNotBetween, &m_latitudeBetween},
                {QStringLiteral("longitude"), kIsLongitude, &m_isLongitudeLocation, &m_longitude, &m_longitudeRef,
                 &m_isLongitudeIs, &m_isLongitudeLess, &m_isLongitudeGreater, &m_isLongitudeBetween,
                 &m_isLongitudeNotBetween, &m_longitudeBetween},
            };
            for (const Axis& a : axes) {
                // Each axis has its own switch, so a search can limit the latitude and leave the
                // longitude open; an axis that is off keeps all its fields untouched.
                if (!readBool(s, a.flagKey))
                    continue;
                *a.on = true;
                const qint32 code = readInt(s, axisKey(a.name, "WhichItem"));
                switch (code) {
                case RangeIs: *a.is = true; break;
                case RangeLess: *a.less = true; break;
                case RangeGreater: *a.greater = true; break;
                case RangeBetween: *a.between = true; break;
                case RangeNotBetween: *a.notBetween = true; break;
                default: break;
                }
                *a.value = degrees(s, axisKey(a.name, "DegressValue"), axisKey(a.name, "MinutesValue"),
                                   axisKey(a.name, "SecondValue"));
                *a.ref = readText(s, axisKey(a.name, "Ref"));
                // The spelling of the key suffixes matters: another spelling would look up another
                // key, and a missing key reads as 0 degrees with no error. No reference text is
                // read for the second value, only for the first.
                if (code == RangeBetween || code == RangeNotBetween)
                    *a.betweenValue = degrees(s, axisKey(a.name, "BetDegressValue"),
                                              axisKey(a.name, "BetMinutesValue"), axisKey(a.name, "BetSecondValue"));
            }
        }
    }
}

// 26. Pixel size.
void QBZTSearchCriteria::readPixelSizeCriterion(const QVariantMap& dict)
{
    if (isActive(dict, kIsPixelsSize)) {
        m_excludeFolder = true;
        m_isPhotoTag = true;
        const QVariantMap s = readDict(dict, kPixelsSizeStruct);
        if (readCompareMode(s, m_isSamePixelsSize, m_isUniquePixelsSize)) {
            // A comparison can cover the width, the height or both. These two flags are separate
            // from the ones below, which choose what is tested against fixed numbers.
            m_isSameWidthPixelsSize = readBool(s, kIsSameWidth);
            m_isSameHeightPixelsSize = readBool(s, kIsSameHeight);
        } else {
            m_isPixelsWidthSize = readBool(s, kIsWidth);
            m_isPixelsHeightSize = readBool(s, kIsHeight);
            // Width and height share this one operator. With width only, "between", 800 and 1200,
            // m_pixelsWidth becomes 800 and m_pixelsBetWidth 1200, while the height fields are
            // left alone.
            const qint32 code = readInt(s, kWhichItem);
            switch (code) {
            case RangeIs: m_isPixelsIs = true; break;
            case RangeLess: m_isPixelsLess = true; break;
            case RangeGreater: m_isPixelsGreater = true; break;
            case RangeBetween: m_isPixelsBetween = true; break;
            case RangeNotBetween: m_isPixelsNotBetween = true; break;
            default: break;
            }
            const bool between = code == RangeBetween || code == RangeNotBetween;
            if (m_isPixelsWidthSize) {
                m_pixelsWidth = readInt(s, kWidth);
                if (between)
                    m_pixelsBetWidth = readInt(s, kWidthBetween);
            }
            if (m_isPixelsHeightSize) {
                m_pixelsHeight = readInt(s, kHeight);
                if (between)
                    m_pixelsBetHeight = readInt(s, kHeightBetween);
            }
        }
    }
}

// 27. Camera model.
void QBZTSearchCriteria::readCameraModelCriterion(const QVariantMap& dict)
{
    if (isActive(dict, kIsCameraModel)) {
        m_excludeFolder = true;
        m_isPhotoTag = true;
        const QVariantMap s = readDict(dict, kCameraModelStruct);
        // Chooses which camera tag is meant, and is read before the mode because the comparison
        // modes need the choice as well.
        m_cameraTag = readInt(s, kCameraWhichItem);
        if (!readCompareMode(s, m_isSameCameraModel, m_isUniqueCameraModel)) {
            textOp(readInt(s, kWhichItem), m_isCameraModelContains, m_isCameraModelStart, m_isCameraModelEnd,
                   m_isCameraModelIs, m_isCameraModelIsNot, m_isCameraModelDoesntContain);
            // Pieces are trimmed, so "abc, def" gives "abc" and "def". Empty pieces are kept:
            // "abc,,def" gives three entries, and an empty or missing text gives a list with one
            // empty entry, not an empty list.
            for (const QString& piece : readText(s, kString).split(QLatin1Char(',')))
                m_cameraMakeModel.append(piece.trimmed());
        }
    }
}

// Image restriction of a photo search.
void QBZTSearchCriteria::restrictPhotoSearchToImages()
{
    // Applies only when the dictionary has no "is" or "is not" test of its own for extension or
    // type. A search by date taken alone gets the image lists; one that also asks for certain
    // extensions keeps just those. Comparing extensions or types does not count as such a test.
    if (m_isPhotoTag && !isExtensionNoSameUnique() && !isTypeNoSameUnique()) {
        m_isExtensionIs = true;
        m_isTypeIs = true;
        m_types = criteriaBuiltInTypes(QStringLiteral("Images"));
        // Has to follow the assignment of m_types, because the count is kept apart from the list
        // and the list is replaced here without defineTypesWithString.
        m_typesCount = static_cast<qint32>(m_types.size());
        m_extensions = criteriaBuiltInExtensions(QStringLiteral("Images"));
        // Together with the next line this says "kind is not alias", which leaves aliases out of
        // the photo search. It also makes isKind() answer true without a kind criterion in the
        // dictionary.
        m_isKindAlias = true;
        m_isKindNot = true;
    }
}

// Photo options.
void QBZTSearchCriteria::readPhotoOptions(const QVariantMap& dict)
{
    const QVariantMap s = readDict(dict, kPhotoOptionsStruct);
    if (readBool(s, kIsReportDeads))
        m_isDeads.store(true);
    if (readBool(s, kIsCreateAlbum)) {
        // Uses the same two fields as the playlist of the song options. These options are read
        // later, so when both are switched on the album name replaces the playlist name.
        m_playlistName = readText(s, kAlbumName);
        m_isPlaylist = true;
    }
}

// Excluded libraries; classic or native applications.
void QBZTSearchCriteria::readExclusions(const QVariantMap& dict)
{
    const QVariant excluded = dict.value(kExcludedApps);
    if (excluded.typeId() == QMetaType::QVariantList) {
        // Entries that are not dictionaries are skipped one by one and the rest still count. The
        // whole entry is kept beside its flag, and if a tag appears twice the later entry replaces
        // the earlier one.
        for (const QVariant& e : excluded.toList()) {
            if (e.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap entry = e.toMap();
            switch (readInt(entry, kTag)) {
            case AppITunes: m_excludeiTunesItems = true; m_excludeiTunesItemsDict = entry; break;
            case AppIPod: m_excludeiPodItems = true; m_excludeiPodItemsDict = entry; break;
            case AppIPhoto: m_excludeiPhotoItems = true; m_excludeiPhotoItemsDict = entry; break;
            case AppAperture: m_excludeApertureItems = true; m_excludeApertureItemsDict = entry; break;
            case AppMail: m_excludeMailsItems = true; m_excludeMailsItemsDict = entry; break;
            default: break;
            }
        }
    }
    // Classic or native applications.
    if (m_isKindApplication) {
        // Three states come out of one key: true means classic, false means native, and a missing
        // or non-numeric value means both. That is why the type is tested first; a plain toBool()
        // would turn a missing key into false.
        const QVariant classic = dict.value(kIsClassicApp);
        if (isNumber(classic))
            m_isClassicApp = classic.toBool();
        else
            m_isBothApp = true;
    }
}

void QBZTSearchCriteria::markInvalid(const QString& criterion, const QString& why)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the user's own text,
    // which is part of why, stays as it is and is not taken for a place to fill.
    qWarning().noquote() << QStringLiteral("Ferrow: %1; the %2 criterion lets no item pass").arg(why, criterion);
    // The name doubles as the key of the list, so callers must pass the same wording for the same
    // criterion. Repeated failures of one criterion then leave a single entry.
    if (!m_invalidCriteria.contains(criterion))
        m_invalidCriteria.append(criterion);
}

void QBZTSearchCriteria::defineTypesWithString(const QString& text)
{
    // List, count and malformed pieces are cleared together, so a new definition never mixes with
    // an earlier one and the caller's check of m_malformedTypes concerns this text alone. The two
    // built-in names are matched exactly, including case.
    m_types.clear();
    m_typesCount = 0;
    m_malformedTypes.clear();
    if (text == QLatin1String("Images") || text == QLatin1String("Songs")) {
        m_types = criteriaBuiltInTypes(text);
    } else {
        // An empty piece (a trailing comma) adds nothing, and a piece that is
        // no quoted code gives no code: never a code 0 that would match every
        // file without a type.
        m_types = criteriaTypes(text, &m_malformedTypes);
    }
    m_typesCount = static_cast<qint32>(m_types.size());
}

void QBZTSearchCriteria::defineExtensionsWithString(const QString& text)
{
    // Cleared before the early returns below, so a text that is too short leaves no extensions
    // instead of those of an earlier call.
    m_extensions.clear();
    if (text == QLatin1String("Images") || text == QLatin1String("Songs")) {
        m_extensions = criteriaBuiltInExtensions(text);
        return;
    }
    // A text too short to hold a quoted list gives no extension.
    if (text.size() < 2)
        return;
    m_extensions = QBFileKinds::extensionsFromString(text);
}

// Replaces whatever extension criterion was read with "is one of these". The list is taken as
// given, without parsing. Clearing the comparison flags matters: a leftover one would keep
// isSameSearch() or isUniqueSearch() true.
void QBZTSearchCriteria::setExtensions(const QStringList& extensions)
{
    m_extensions = extensions;
    m_excludeFolder = true;
    m_isSameExtension = false;
    m_isUniqueExtension = false;
    m_isExtensionIs = true;
    m_isExtensionNot = false;
}

// --- Derived predicates ---------------------------------------------------------

bool QBZTSearchCriteria::isSameSearch() const
{
    // True if at least one criterion compares items with each other. The choice between data and
    // resource size is not listed because it is made only together with m_isSameSize. A new "same"
    // criterion has to be added here to count.
    return m_isSameName || m_isSameSize || m_isSameModified || m_isSameCreated || m_isSameType || m_isSameCreator
        || m_isSameExtension || m_isSongNameSame || m_isSameArtist || m_isSameAlbum || m_isSameGenre
        || m_isSameYear || m_isSameDuration || m_isSameDateTaken || m_isSameLocationTaken || m_isSamePixelsSize
        || m_isSameCameraModel || m_isFolderCompareContent;
}

bool QBZTSearchCriteria::isUniqueSearch() const
{
    return m_isUniqueName || m_isUniqueSize || m_isUniqueModified || m_isUniqueCreated || m_isUniqueType
        || m_isUniqueCreator || m_isUniqueExtension || m_isSongNameUnique || m_isUniqueArtist || m_isUniqueAlbum
        || m_isUniqueGenre || m_isUniqueYear || m_isUniqueDuration || m_isUniqueDateTaken
        || m_isUniqueLocationTaken || m_isUniquePixelsSize || m_isUniqueCameraModel;
}

bool QBZTSearchCriteria::isOnlySameDuration() const
{
    // "Same" and "unique" are judged apart: same duration with same artist gives false, but same
    // duration with unique name gives true, because the name is then not among the other "same"
    // flags.
    const bool otherSame = m_isSameName || m_isSameSize || m_isSameModified || m_isSameCreated || m_isSameType
        || m_isSameCreator || m_isSameExtension || m_isSongNameSame || m_isSameArtist || m_isSameAlbum
        || m_isSameGenre || m_isSameYear;
    const bool otherUnique = m_isUniqueName || m_isUniqueSize || m_isUniqueModified || m_isUniqueCreated
        || m_isUniqueType || m_isUniqueCreator || m_isUniqueExtension || m_isSongNameUnique || m_isUniqueArtist
        || m_isUniqueAlbum || m_isUniqueGenre || m_isUniqueYear;
    if (m_isSameDuration && !otherSame)
        return true;
    return m_isUniqueDuration && !otherUnique;
}

bool QBZTSearchCriteria::isName() const
{
    // The two options count as well as the operators. The search for unused preference files
    // raises m_noExtensionCompare, so this answers true for it even without a name criterion.
    return m_isSameName || m_isUniqueName || m_isNameContains || m_isNameStart || m_isNameEnd || m_isNameIs
        || m_nameIsNot || m_nameDoesntContains || m_noExtensionCompare || m_isExcludeExpression;
}

bool QBZTSearchCriteria::isSize() const
{
    // The skip flags come from the content criterion, so a content search that skips part of the
    // data counts as using sizes even though the size criterion is off.
    return m_isSameSize || m_isUniqueSize || m_isTotalSize || m_isDataSize || m_isResourceSize || m_isSkipData
        || m_isSkipResource;
}

bool QBZTSearchCriteria::needsFileAttributes() const
{
    // Comparisons and tests of names, data sizes and dates: what the catalog
    // facts of an entry answer. Any other criterion set counts as needing
    // the attributes.
    static const QSet<QLatin1String> withoutAttributes = {
        QLatin1String("isSameName"),      QLatin1String("isUniqueName"),     QLatin1String("noExtensionCompare"),
        QLatin1String("isSameSize"),      QLatin1String("isUniqueSize"),     QLatin1String("isSameDataSize"),
        QLatin1String("isDataSize"),      QLatin1String("isSizeIs"),         QLatin1String("isSizeLess"),
        QLatin1String("isSizeGreater"),   QLatin1String("isSizeBetween"),    QLatin1String("isSizeNotBetween"),
        QLatin1String("isSkipData"),      QLatin1String("isSameModified"),   QLatin1String("isUniqueModified"),
        QLatin1String("isSameModifiedDay"), QLatin1String("isSameCreated"),  QLatin1String("isUniqueCreated"),
        QLatin1String("isSameCreatedDay"), QLatin1String("excludeFolder")};
    // Visible and invisible items alike: no Finder flag is tested.
    const bool anyVisibility = m_isVisible && m_isInvisible;
    // A visibility flag is let off only if both are set. With visible items only, m_isVisible
    // alone is enough to make the whole answer true, whatever else is compared.
    const auto free = [&](QLatin1String n) {
        return withoutAttributes.contains(n)
               || (anyVisibility && (n == QLatin1String("isVisible") || n == QLatin1String("isInvisible")));
    };
    bool needs = false;
// Expanded once for each field in the first group of the field list, with #n giving the field's
// name without its m_ prefix. The texts in the set must match those names exactly. A new or
// renamed flag that is not in the set counts as needing the attributes, so forgetting it costs
// extra reading and not a wrong result.
#define FERROW_NEEDS_B(n) needs = needs || (m_##n && !free(QLatin1String(#n)));
#define FERROW_NEEDS_NONE(n)
    // The first argument handles the one group that is tested; the other groups expand to nothing
    // and cannot influence the answer.
    FERROW_SEARCH_CRITERIA_FIELDS(FERROW_NEEDS_B, FERROW_NEEDS_NONE, FERROW_NEEDS_NONE, FERROW_NEEDS_NONE,
                                  FERROW_NEEDS_NONE, FERROW_NEEDS_NONE, FERROW_NEEDS_NONE, FERROW_NEEDS_NONE,
                                  FERROW_NEEDS_NONE)
#undef FERROW_NEEDS_B
#undef FERROW_NEEDS_NONE
    return needs;
}

bool QBZTSearchCriteria::isType() const { return m_isSameType || m_isUniqueType || m_isTypeIs || m_isTypeNot; }
bool QBZTSearchCriteria::isExtension() const
{
    return m_isSameExtension || m_isUniqueExtension || m_isExtensionIs || m_isExtensionNot;
}
bool QBZTSearchCriteria::isCreator() const
{
    return m_isSameCreator || m_isUniqueCreator || m_isCreatorIs || m_isCreatorNot;
}
// These three leave out the comparison modes, unlike isType(), isExtension() and isCreator().
// restrictPhotoSearchToImages relies on that: only a real "is" or "is not" test stops it from
// adding its own lists.
bool QBZTSearchCriteria::isTypeNoSameUnique() const { return m_isTypeIs || m_isTypeNot; }
bool QBZTSearchCriteria::isExtensionNoSameUnique() const { return m_isExtensionIs || m_isExtensionNot; }
bool QBZTSearchCriteria::isCreatorNoSameUnique() const { return m_isCreatorIs || m_isCreatorNot; }
bool QBZTSearchCriteria::isKind() const { return m_isKindIs || m_isKindNot; }

// Covers the operators only. A search that merely compares modification dates answers false here
// and shows up in isSameSearch() or isUniqueSearch(). The other two dates follow the same rule.
bool QBZTSearchCriteria::isDateModified() const
{
    return m_isModifiedIs || m_isModifiedBefore || m_isModifiedAfter || m_isModifiedNot || m_isModifiedToday
        || m_isModifiedYesterday || m_isModifiedBetween || m_isModifiedNotBetween;
}
bool QBZTSearchCriteria::isDateCreated() const
{
    return m_isCreatedIs || m_isCreatedBefore || m_isCreatedAfter || m_isCreatedNot || m_isCreatedToday
        || m_isCreatedYesterday || m_isCreatedBetween || m_isCreatedNotBetween;
}
bool QBZTSearchCriteria::isDateTaken() const
{
    return m_isDateTakenIs || m_isDateTakenBefore || m_isDateTakenAfter || m_isDateTakenNot || m_isDateTakenToday
        || m_isDateTakenYesterday || m_isDateTakenBetween || m_isDateTakenNotBetween;
}
// Counts the comparison modes along with the operators, in contrast to the date predicates above.
// Artist, album, genre, year and duration do likewise.
bool QBZTSearchCriteria::isSongName() const
{
    return m_isSongNameSame || m_isSongNameUnique || m_isSongNameContains || m_isSongNameStart || m_isSongNameEnd
        || m_isSongNameIs || m_isSongNameIsNot || m_isSongNameDoesntContain;
}
bool QBZTSearchCriteria::isArtist() const
{
    return m_isSameArtist || m_isUniqueArtist || m_isArtistContains || m_isArtistStart || m_isArtistEnd
        || m_isArtistIs || m_isArtistIsNot || m_isArtistDoesntContain;
}
bool QBZTSearchCriteria::isAlbum() const
{
    return m_isSameAlbum || m_isUniqueAlbum || m_isAlbumContains || m_isAlbumStart || m_isAlbumEnd || m_isAlbumIs
        || m_isAlbumIsNot || m_isAlbumDoesntContain;
}
bool QBZTSearchCriteria::isGenre() const
{
    return m_isSameGenre || m_isUniqueGenre || m_isGenreContains || m_isGenreStart || m_isGenreEnd || m_isGenreIs
        || m_isGenreIsNot || m_isGenreDoesntContain;
}
bool QBZTSearchCriteria::isYear() const
{
    return m_isSameYear || m_isUniqueYear || m_isYearIs || m_isYearLess || m_isYearGreater;
}
bool QBZTSearchCriteria::isDuration() const
{
    return m_isSameDuration || m_isUniqueDuration || m_isDurationIs || m_isDurationLess || m_isDurationGreater;
}
// Tells whether an axis is tested against fixed values. readLocationTakenCriterion sets the axis
// flags only outside the comparison modes, so comparing locations answers false. Pixel size and
// camera model below also leave comparisons out.
bool QBZTSearchCriteria::isLocationTaken() const { return m_isLatitudeLocation || m_isLongitudeLocation; }
bool QBZTSearchCriteria::isPixelsSize() const { return m_isPixelsWidthSize || m_isPixelsHeightSize; }
bool QBZTSearchCriteria::isCameraModel() const
{
    return m_isCameraModelContains || m_isCameraModelStart || m_isCameraModelEnd || m_isCameraModelIs
        || m_isCameraModelIsNot || m_isCameraModelDoesntContain;
}

// A photo search usually gets here through isExtension(), because restrictPhotoSearchToImages
// raises the extension flag; if the dictionary restricts the type instead, the photo criteria
// alone do not make this true.
bool QBZTSearchCriteria::extensionNedeed() const
{
    return isExtension() || m_isKindFont || m_isKindDocument || m_isKindSound || m_isCompressedFile
        || m_isOrphanFile || m_isUnusedPrefsFile || m_isSongTags || m_isImageContent;
}

// Not the opposite of extensionNedeed(): for an "extension is" search and for song criteria both
// can be true. The listed kinds and special searches answer false at once, and otherwise only the
// "extension is not" operator does.
bool QBZTSearchCriteria::releaseItemNedeed() const
{
    if (m_isKindFont || m_isKindDocument || m_isKindSound || m_isCompressedFile || m_isOrphanFile
        || m_isUnusedPrefsFile)
        return false;
    return !m_isExtensionNot;
}

} // namespace ferrow
