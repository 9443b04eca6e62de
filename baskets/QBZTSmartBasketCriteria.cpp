/*
 * Turns the dictionary of a smart basket into typed flags and values that the rest of the program
 * can query. The constructor runs initializeCriteriaWithDict, which walks the criteria in a fixed
 * order and hands the larger ones to the read methods; a criterion is read when its own flag is
 * on, and its operator code then sets one bool out of a list. Values of the wrong type fall back
 * to zero or empty, while unreadable dates, creator texts and lost library lists raise
 * m_hasUnreadableDate or m_hasUnreadableValue. Reading only adds to the members, so an object is
 * meant to be filled once. Beyond the object itself, the library criteria share a process-wide,
 * mutex-guarded hand-off of item lists, which makes the order of construction matter.
 */
#include "QBZTSmartBasketCriteria.h"

#include "SmartBasketKeys.h"
#include "engine/CriteriaReading.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QMutex>
#include <QtDebug>

#include <algorithm>
#include <unistd.h>

namespace ferrow {

using namespace smartkeys;

namespace {

// Bool is left out on purpose of the switch: readBool tests it separately, and readInt takes a
// stored true as 0, not 1. Text made of digits is no number here either.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A Bool is taken as it stands and a number counts as true when its whole value is not 0. A
// missing key or a text such as "true" gives false, so the criterion it guards is skipped.
bool readBool(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return isNumber(v) && v.toLongLong() != 0;
}

// Gives 0 for a missing key and for a value that is no number. Where 0 is itself a meaningful
// code, the caller passes present to tell a stored 0 from nothing stored, as readGroups does.
qint32 readInt(const QVariantMap& d, const QString& key, bool* present = nullptr)
{
    const QVariant v = d.value(key);
    const bool ok = isNumber(v);
    if (present)
        *present = ok;
    // The narrowing keeps the low 32 bits, so a stored 4294967297 comes out as 1.
    return ok ? qint32(v.toLongLong()) : 0;
}

// Reads an unsigned amount; negative numbers and values that are no number become 0.
quint64 readU64(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    if (!isNumber(v))
        return 0;
    // Floating values are handled apart because converting a negative double to an unsigned type
    // is undefined, hence the test for > 0 first. The cast drops the fraction: 1536.9 gives 1536.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble() > 0 ? quint64(v.toDouble()) : 0;
    // An unsigned 64-bit value is taken directly. Through toLongLong, one above the signed range
    // would turn negative and be clamped to 0.
    return v.typeId() == QMetaType::ULongLong ? v.toULongLong() : quint64(qMax<qint64>(0, v.toLongLong()));
}

double readDouble(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return isNumber(v) ? v.toDouble() : 0.0;
}

// Numbers are not turned into text: a stored 12 reads as an empty string, the same as a missing
// key.
QString readText(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// A missing or mistyped struct gives an empty map, so the reads that follow find zeros and empty
// texts and setOperator sets no flag.
QVariantMap readDict(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// Only a QVariantList matches. A QStringList comes back as an empty list, which is why readName
// looks for that type itself.
QVariantList readList(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

// Entries that are no numbers are dropped, so an index in the result may differ from the index in
// the stored list.
QList<int> readNumbers(const QVariantMap& d, const QString& key)
{
    QList<int> out;
    for (const QVariant& v : readList(d, key))
        if (isNumber(v))
            out << int(v.toLongLong());
    return out;
}

// Degrees, minutes and seconds to decimal degrees; the seconds term is
// computed in single precision.
double degrees(const QVariantMap& d, const QString& deg, const QString& min, const QString& sec)
{
    // Degrees and minutes are read as whole numbers, only the seconds may carry a fraction. For
    // example 48, 30 and 36 give 48 + 0.5 + 0.01 = 48.51.
    const float seconds = float(readDouble(d, sec));
    return double(readInt(d, deg)) + double(readInt(d, min)) / 60.0 + double(seconds / 3600.0f);
}

// Sets flags[code - 1] for a code in 1..count.
void setOperator(qint32 code, std::initializer_list<bool*> flags)
{
    // Code 0, which readInt gives for a missing value, is out of range and sets nothing, as does a
    // code past the end of the list. With two flags, code 2 sets the second. Flags are never
    // cleared here.
    if (code >= 1 && code <= qint32(flags.size()))
        *flags.begin()[code - 1] = true;
}

// The is-in hand-off held (iTunes, iPhoto, Aperture, Mail), one lock.
struct HandOff {
    QMutex mutex;
    // The optional separates a held list that happens to be empty from a slot with nothing in it;
    // readLibraries branches on that difference.
    std::optional<FoundItemList> held[4];
};
HandOff& handOff()
{
    // The local static is built on first use, and the language makes that step thread-safe; the
    // contents still need the mutex.
    static HandOff h;
    return h;
}

} // namespace

// A leading slash becomes a component of its own, and doubled or trailing slashes add nothing:
// "/Users//me/" gives "/", "Users", "me". An empty path gives an empty list.
QStringList SmartBasketPathComponents(const QString& path)
{
    QStringList out;
    if (path.startsWith(QLatin1Char('/')))
        out << QStringLiteral("/");
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out << piece;
    return out;
}

// Reads the criteria first and then keeps the untouched dictionary, which isCriteriaEqualTo
// compares later.
QBZTSmartBasketCriteria::QBZTSmartBasketCriteria(const QVariantMap& dictionary)
{
    initializeCriteriaWithDict(dictionary);
    criteriaDict_ = dictionary;
}

// Compares the dictionaries, not the parsed flags, so a difference that reading ignores still
// counts. The basket's name and its load-always setting are taken out of both copies first: two
// baskets that differ only there are equal.
bool QBZTSmartBasketCriteria::isCriteriaEqualTo(const QVariantMap& other) const
{
    QVariantMap a = criteriaDict_, b = other;
    for (QVariantMap* m : {&a, &b}) {
        m->remove(kBasketName);
        m->remove(kLoadAlways);
    }
    return a == b;
}

// Flattens the entries into one list of items in stored order. Each entry is a map whose children
// sit under kChild; entries that are no map, children that hold no FoundItemPtr and null pointers
// are passed over, so the result has no null item.
FoundItemList QBZTSmartBasketCriteria::appSuppArray(const QVariantList& entries)
{
    FoundItemList out;
    for (const QVariant& e : entries) {
        if (e.typeId() != QMetaType::QVariantMap)
            continue;
        for (const QVariant& c : e.toMap().value(kChild).toList())
            if (c.canConvert<FoundItemPtr>())
                if (FoundItemPtr item = c.value<FoundItemPtr>())
                    out.push_back(item);
    }
    return out;
}

// Wants at least one criterion switched on, judged by keys that start with "is". The priority
// group is passed over, so it does not make a dictionary valid alone. Only a real Bool counts
// here, whereas readBool also accepts a nonzero number.
bool QBZTSmartBasketCriteria::criteriaIsValid(const QVariantMap& dictionary)
{
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("is")) || it.key() == kIsPriorityGroup)
            continue;
        if (it.value().typeId() == QMetaType::Bool && it.value().toBool())
            return true;
    }
    return false;
}

// True while at least one slot holds a list, that is, after a reading filled it and before a later
// reading took it or clearHandOffSlots emptied it.
bool QBZTSmartBasketCriteria::AppSuppAlreadyCreated()
{
    QMutexLocker lock(&handOff().mutex);
    for (const auto& s : handOff().held)
        if (s)
            return true;
    return false;
}

// Empties the slots so that the next reading of an is-in criterion builds its list from its own
// dictionary instead of taking one left by an earlier object.
void QBZTSmartBasketCriteria::clearHandOffSlots()
{
    QMutexLocker lock(&handOff().mutex);
    for (auto& s : handOff().held)
        s.reset();
}

// The range test guards the five-element index. The tags are those of the isIns table in
// readLibraries, which uses 0, 2, 3 and 4; they are not the slot numbers of the hand-off. True
// says the criterion was on, even if its list is empty.
bool QBZTSmartBasketCriteria::hasIsInItems(int libraryTag) const
{
    return libraryTag >= 0 && libraryTag < 5 && hasIsIn_[libraryTag];
}

// True only once an operator was recognised: a permissions criterion that is on but has a code
// outside 1 to 6 leaves this false.
bool QBZTSmartBasketCriteria::isPermissions() const
{
    return m_isPReadWrite || m_isPRead || m_isPWrite || m_isPNoAccess || m_isPOwnership || m_isPNotOwnership;
}

bool QBZTSmartBasketCriteria::isSongName() const
{
    return m_isSongNameContains || m_isSongNameStart || m_isSongNameEnd || m_isSongNameIs || m_isSongNameIsNot
        || m_isSongNameDoesntContain;
}
bool QBZTSmartBasketCriteria::isArtist() const
{
    return m_isArtistContains || m_isArtistStart || m_isArtistEnd || m_isArtistIs || m_isArtistIsNot
        || m_isArtistDoesntContain;
}
bool QBZTSmartBasketCriteria::isAlbum() const
{
    return m_isAlbumContains || m_isAlbumStart || m_isAlbumEnd || m_isAlbumIs || m_isAlbumIsNot
        || m_isAlbumDoesntContain;
}
bool QBZTSmartBasketCriteria::isGenre() const
{
    return m_isGenreContains || m_isGenreStart || m_isGenreEnd || m_isGenreIs || m_isGenreIsNot
        || m_isGenreDoesntContain;
}

// Asks whether a song criterion has a usable operator. m_isSongTags is a looser sign: reading sets
// it as soon as such a criterion is on, whatever its code, and also for the bit rate group.
bool QBZTSmartBasketCriteria::isTags() const
{
    return isSongName() || isArtist() || isAlbum() || isGenre() || isYear() || isDuration() || isBitRate();
}

// The two unreadable marks count as well, so a criterion whose value could not be read is not
// mistaken for one that was never there. Location, group selections, song tags and the library
// flags are not part of this test; a new criterion is missed here until it is added.
bool QBZTSmartBasketCriteria::alreadyChecked() const
{
    return m_isFerrowLabelIs || m_isFerrowLabelNot || m_isLabelIs || m_isLabelNot || m_isCreatorIs || m_isCreatorNot
        || m_isTypeIs || m_isTypeNot || m_isModifiedIs || m_isModifiedBefore || m_isModifiedAfter || m_isModifiedNot
        || m_isModifiedToday || m_isModifiedYesterday || m_isModifiedBetween || m_isModifiedNotBetween
        || m_isCreatedIs || m_isCreatedBefore || m_isCreatedAfter || m_isCreatedNot || m_isCreatedToday
        || m_isCreatedYesterday || m_isCreatedBetween || m_isCreatedNotBetween || m_isSizeIs || m_isSizeLess
        || m_isSizeGreater || m_isSizeBetween || m_isSizeNotBetween || m_isKindAlias || m_isKindApplication
        || m_isKindFolder || m_isKindFont || m_isKindDocument || m_isKindSound || m_isKindImage || m_isKindArchive
        || m_isKindMovie || m_isExtensionIs || m_isExtensionNot || m_isNameContains || m_isNameStart || m_isNameEnd
        || m_isNameIs || m_nameIsNot || m_nameDoesntContains || m_isNameEndWithNumber || m_isNameDoesntEndWithNumber
        || isPermissions() || m_isDateTaken || m_isLatitudeLocation || m_isLongitudeLocation || m_isPixelsWidthSize
        || m_isPixelsHeightSize || m_isOrientation || m_isCameraMake || m_isCameraModel || m_hasUnreadableDate
        || m_hasUnreadableValue;
}

// The type of the result follows the way the paths were stored: a list for several locations, even
// when no usable path was left in it, otherwise a single string. Callers have to check which one
// they got.
QVariant QBZTSmartBasketCriteria::location() const
{
    if (hasLocationsArray_)
        return locationsArray_;
    return location_;
}

// ---- Reading ------------------------------------------------------------------------------

void QBZTSmartBasketCriteria::initializeCriteriaWithDict(const QVariantMap& dict)
{
    // Each criterion has an on flag and a struct with its details; the struct is ignored while the
    // flag is off.
    const auto on = [&dict](const QString& key) { return readBool(dict, key); };

    // 1. Baskets whose items are not reported.
    const QVariant basketArray = dict.value(kBasketArray);
    // An empty list leaves the option off, the same as a missing one.
    if (basketArray.typeId() == QMetaType::QVariantList && !basketArray.toList().isEmpty()) {
        rAIBasketArray_ = basketArray.toList();
        m_isDoNotRAlreadyInBasket = true;
    }
    // 2. Name.
    if (on(kIsName))
        readName(readDict(dict, kNameStruct));
    // 3. Dates modified and created.
    if (on(kIsModified)) {
        // The order of these pointers is the meaning of the stored codes 1 to 8, so it must not
        // change: code 3 sets m_isModifiedAfter.
        bool* flags[8] = {&m_isModifiedIs, &m_isModifiedBefore, &m_isModifiedAfter, &m_isModifiedNot,
                          &m_isModifiedToday, &m_isModifiedYesterday, &m_isModifiedBetween, &m_isModifiedNotBetween};
        readDate(readDict(dict, kModifiedStruct), flags, modSecs_, modBetweenSecs_, "date modified");
    }
    if (on(kIsCreated)) {
        bool* flags[8] = {&m_isCreatedIs, &m_isCreatedBefore, &m_isCreatedAfter, &m_isCreatedNot,
                          &m_isCreatedToday, &m_isCreatedYesterday, &m_isCreatedBetween, &m_isCreatedNotBetween};
        readDate(readDict(dict, kCreatedStruct), flags, createdSecs_, createdBetweenSecs_, "date created");
    }
    // 4. Type.
    if (on(kIsType)) {
        // m_excludeFolder is shared by many criteria and is only ever switched on during reading,
        // so one criterion that rules folders out is enough.
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kTypeStruct);
        // Splitting a missing or empty text still yields one empty piece, which the check in the
        // loop drops, so types_ then stays empty.
        const QString text = readText(s, kString);
        for (const QString& piece : text.split(QLatin1Char(','))) {
            // An empty piece (a trailing comma) is ignored, never a code 0.
            if (piece.trimmed().isEmpty())
                continue;
            bool ok = false;
            types_.push_back(criteriaTypeCode(piece, &ok));
        }
        setOperator(readInt(s, kWhichItem), {&m_isTypeIs, &m_isTypeNot});
    }
    // 5. Extension.
    if (on(kIsExtension)) {
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kExtensionStruct);
        const QString text = readText(s, kString);
        // The stored form is quoted and comma-separated. The first and last characters are cut off
        // and the rest is split at the quote-comma-quote between entries: "jpg","png" first
        // becomes jpg","png and then jpg and png. A text under two characters has no room for the
        // quotes and gives no extension.
        if (text.size() >= 2)
            for (const QString& e : text.mid(1, text.size() - 2).split(QStringLiteral("\",\"")))
                if (!e.isEmpty())
                    extensions_ << e;
        setOperator(readInt(s, kWhichItem), {&m_isExtensionIs, &m_isExtensionNot});
    }
    // 6. Creator.
    if (on(kIsCreator)) {
        m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kCreatorStruct);
        // Each code of the list is compared; a text that is no code (a
        // word such as Images) makes the criterion select nothing.
        const QString text = readText(s, kString);
        QStringList malformed;
        creators_ = criteriaTypes(text, &malformed);
        // An empty result counts as unreadable too, so a missing text also blocks the criterion.
        // The operator flag is set below all the same, which means a test of the flags has to look
        // at m_hasUnreadableValue as well.
        if (!malformed.isEmpty() || creators_.empty()) {
            m_hasUnreadableValue = true;
            qWarning("smart basket: the creator text \"%s\" is no list of codes; the criterion selects no item",
                     qUtf8Printable(text));
        }
        setOperator(readInt(s, kWhichItem), {&m_isCreatorIs, &m_isCreatorNot});
    }
    // 7. Size.
    if (on(kIsSize))
        readSize(readDict(dict, kSizeStruct));
    // 8. Kind.
    if (on(kIsKind))
        readKind(readDict(dict, kKindStruct));
    // 9. Finder label: the label bits.
    if (on(kIsLabel)) {
        const QVariantMap s = readDict(dict, kLabelStruct);
        // The mask keeps bits 1 to 3, where the Finder flags hold the label: a stored 13 becomes
        // 12, and a value with other bits only becomes 0.
        whichLabel_ = readInt(s, kWhichItem2) & 0x0E;
        setOperator(readInt(s, kWhichItem), {&m_isLabelIs, &m_isLabelNot});
    }
    // 10. Permissions.
    if (on(kIsPermissions)) {
        // The user is taken when the criteria are read, not when an item is tested.
        userID_ = qint32(::getuid());
        setOperator(readInt(readDict(dict, kPermissionsStruct), kWhichItem),
                    {&m_isPReadWrite, &m_isPRead, &m_isPWrite, &m_isPNoAccess, &m_isPOwnership, &m_isPNotOwnership});
    }
    // 11. Location labels.
    if (on(kIsFerrowLabel)) {
        const QVariantMap s = readDict(dict, kFerrowLabelStruct);
        ferrowLabels_ = readNumbers(s, kWhichItems);
        setOperator(readInt(s, kWhichItem), {&m_isFerrowLabelIs, &m_isFerrowLabelNot});
    }
    // 12. Duplicate in.
    if (on(kIsDuplicateIn)) {
        // m_isSearchGroup is also set by the report, date, size and priority groups in readGroups.
        m_isSearchGroup = true;
        const QVariantMap s = readDict(dict, kDuplicateInStruct);
        dupeInFerrowLabels_ = readNumbers(s, kWhichItems);
        setOperator(readInt(s, kWhichItem), {&m_isDupeInFerrowLabelIs, &m_isDupeInFerrowLabelNot});
    }
    // 13. Location.
    if (on(kIsLocation))
        readLocation(readDict(dict, kLocationStruct));
    // 14 - 19. Group selections.
    readGroups(dict);
    // 20 - 26. Song tags.
    readSongs(dict);
    // 27 - 34. Photo data.
    readPhotos(dict);
    // 35 - 43. Libraries.
    readLibraries(dict);
}

void QBZTSmartBasketCriteria::readName(const QVariantMap& s)
{
    // name_ is assigned only from a real text and is kept in the form criteriaNormalizeName
    // returns, so whatever it is compared with needs the same form.
    if (s.value(kString).typeId() == QMetaType::QString)
        name_ = criteriaNormalizeName(s.value(kString).toString());
    const qint32 code = readInt(s, kWhichItem);
    setOperator(code, {&m_isNameContains, &m_isNameStart, &m_isNameEnd, &m_isNameIs, &m_nameIsNot,
                       &m_nameDoesntContains, &m_isNameEndWithNumber, &m_isNameDoesntEndWithNumber});
    // Only the two "ends with a number" operators, 7 and 8, use separators and a position; for the
    // other codes these stored values are ignored.
    if (code == 7 || code == 8) {
        // A list of texts, in either of the forms a list of texts takes.
        const QVariant stored = s.value(kArraySeparators);
        // readList gives an empty list for a QStringList, so the branch below fills it without
        // adding a text twice.
        QVariantList list = readList(s, kArraySeparators);
        if (stored.typeId() == QMetaType::QStringList)
            for (const QString& text : stored.toStringList())
                list.append(text);
        for (const QVariant& v : list)
            if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                separators_ << v.toString();
        // 1 stands for before the extension and 2 for after it; with another value both flags stay
        // off.
        const qint32 where = readInt(s, kWhichItem2);
        if (where == 2)
            m_isAfterExtension = true;
        else if (where == 1)
            m_isBeforeExtension = true;
    }
}

// Returns the seconds of a date text. On failure it returns 0, which is only a filler:
// m_hasUnreadableDate is what tells callers that the value must not be used.
qint64 QBZTSmartBasketCriteria::dayOfText(const QVariant& value, const char* what)
{
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    bool ok = false;
    // ok stays false for an empty text or a value that is no text, so a missing date takes the
    // failure path like a malformed one.
    const qint64 secs = text.isEmpty() ? 0 : criteriaDateToSeconds(text, &ok);
    if (ok)
        return secs;
    // Such a criterion selects nothing; the text is named on the log.
    m_hasUnreadableDate = true;
    qWarning("smart basket: the %s text \"%s\" cannot be read; the criterion selects no item", what,
             qUtf8Printable(text));
    return 0;
}

// Shared by the modified, created and taken dates. flags must list eight pointers in code order:
// is, before, after, not, today, yesterday, between, not between. With a code outside 1 to 8
// neither the flags nor the seconds are touched.
void QBZTSmartBasketCriteria::readDate(const QVariantMap& s, bool* flags[8], qint64& secs, qint64& betweenSecs,
                                       const char* what)
{
    const qint32 code = readInt(s, kWhichItem);
    if (code < 1 || code > 8)
        return;
    *flags[code - 1] = true;
    // Today and yesterday are the local days at the time of reading.
    if (code == 5 || code == 6) {
        // The argument counts days back, 0 for today and 1 for yesterday. The day is fixed here,
        // so an object kept past midnight still refers to the old one.
        secs = criteriaRelativeDay(code == 5 ? 0 : 1);
        return;
    }
    // The operator flag is already set at this point and stays set if the text turns out to be
    // unreadable.
    secs = dayOfText(s.value(kDate), what);
    // The second date is read only for the two between operators; otherwise a missing one would
    // mark the whole criterion as unreadable.
    if (code == 7 || code == 8)
        betweenSecs = dayOfText(s.value(kBetweenDate), what);
}

void QBZTSmartBasketCriteria::readSize(const QVariantMap& s)
{
    // Folders are excluded and m_isSize is set even when the operator code is unknown.
    m_excludeFolder = true;
    m_isSize = true;
    sizeValue_ = readU64(s, kSize);
    const qint32 code = readInt(s, kWhichItem);
    setOperator(code, {&m_isSizeIs, &m_isSizeLess, &m_isSizeGreater, &m_isSizeBetween, &m_isSizeNotBetween});
    // Only between (4) and not between (5) have a second bound; for the others sizeBetweenValue_
    // keeps its earlier value.
    if (code == 4 || code == 5)
        sizeBetweenValue_ = readU64(s, kBeetweenSize);
}

void QBZTSmartBasketCriteria::readKind(const QVariantMap& s)
{
    // Two codes work together: the first says is or is not, the second names the kind. Codes 2 and
    // 7, for example, mean "is not an image".
    setOperator(readInt(s, kWhichItem), {&m_isKindIs, &m_isKindNot});
    setOperator(readInt(s, kWhichItem2), {&m_isKindAlias, &m_isKindApplication, &m_isKindFolder, &m_isKindFont,
                                          &m_isKindDocument, &m_isKindSound, &m_isKindImage, &m_isKindArchive,
                                          &m_isKindMovie});
    // Folders stay in only for "kind is folder". Both codes must have been read before this test;
    // "is not folder" and the other kinds exclude them.
    if (!(m_isKindIs && m_isKindFolder))
        m_excludeFolder = true;
}

void QBZTSmartBasketCriteria::readLocation(const QVariantMap& s)
{
    // Plain POSIX paths: no volume prefix is added.
    // The list as stored (an array) or as a pane hands it over before it is
    // stored (a list of strings): either is several locations.
    const QVariant paths = s.value(kPaths);
    // Set by the type alone, so a list whose entries are all dropped still makes location() return
    // an empty list rather than a string.
    if (paths.typeId() == QMetaType::QVariantList || paths.typeId() == QMetaType::QStringList) {
        hasLocationsArray_ = true;
        for (const QVariant& p : paths.toList())
            if (p.typeId() == QMetaType::QString && !p.toString().isEmpty())
                locationsArray_ << QDir::cleanPath(p.toString());
    } else {
        const QString path = readText(s, kPath);
        location_ = path.isEmpty() ? QString() : QDir::cleanPath(path);
        // Components are kept only for a single location, and are cut from the cleaned path, in
        // which "." and ".." are already resolved as far as the text allows.
        pathComponents_ = SmartBasketPathComponents(location_);
    }
    m_isSearchSubFolder = readBool(s, kSearchSubFolder);
    setOperator(readInt(s, kWhichItem), {&m_isLocationIs, &m_isLocationNot});
}

void QBZTSmartBasketCriteria::readGroups(const QVariantMap& dict)
{
    const auto on = [&dict](const QString& key) { return readBool(dict, key); };
    if (on(kIsReportGroup)) {
        m_isSearchGroup = true;
        bool present = false;
        // Here 0 is a real code (one item of each group) and 1 means all but one. Without present,
        // a missing code would read as 0 and choose the first.
        const qint32 code = readInt(readDict(dict, kReportGroupStruct), kWhichItem, &present);
        if (present && code == 1)
            m_isEachAllButOne = true;
        else if (present && code == 0)
            m_isEachAnItem = true;
    }
    // Date groups: both rows write the same fields.
    for (const auto& [flag, structKey, created] :
         {std::tuple{kIsDateCreatedGroup, kDateCreatedGroupStruct, true},
          std::tuple{kIsDateModifiedGroup, kDateModifiedGroupStruct, false}}) {
        // The created row comes first and the modified row second; a row that is off leaves the
        // shared fields alone.
        if (!on(flag))
            continue;
        m_isSearchGroup = true;
        (created ? m_isEachDateCreated : m_isEachDateMod) = true;
        const QVariantMap s = readDict(dict, structKey);
        const qint32 code = readInt(s, kWhichItem);
        if (code == 2)
            isEachDateNot_ = true;
        else if (code == 1)
            isEachDateIs_ = true;
        const qint32 which = readInt(s, kWhichItem2);
        if (which == 2)
            m_isEachDateOldest = true;
        else if (which == 1)
            m_isEachDateNewest = true;
        // The multiple report is read only when the group is not negated; with the "not" operator
        // the stored value is ignored.
        if (!isEachDateNot_)
            isEachDateMultiple_ = readBool(s, kMultipleReport);
    }
    if (on(kIsSizeGroup)) {
        m_excludeFolder = true;
        m_isSearchGroup = true;
        const QVariantMap s = readDict(dict, kSizeGroupStruct);
        const qint32 code = readInt(s, kWhichItem);
        if (code == 2)
            isEachSizeNot_ = true;
        else if (code == 1)
            isEachSizeIs_ = true;
        const qint32 which = readInt(s, kWhichItem2);
        // Code 2 picks the biggest here, while in the date groups 2 picks the oldest, so the two
        // code tables cannot be merged.
        if (which == 2)
            m_isEachSizeBiggest = true;
        else if (which == 1)
            m_isEachSizeSmallest = true;
        if (!isEachSizeNot_)
            isEachSizeMultiple_ = readBool(s, kMultipleReport);
    }
    if (on(kIsBitRateGroup)) {
        m_excludeFolder = true;
        // Unlike the size group, this one marks the criteria as needing song tags and does not set
        // m_isSearchGroup.
        m_isSongTags = true;
        const QVariantMap s = readDict(dict, kBitRateGroupStruct);
        const qint32 code = readInt(s, kWhichItem);
        if (code == 2)
            isEachBitRateNot_ = true;
        else if (code == 1)
            isEachBitRateIs_ = true;
        const qint32 which = readInt(s, kWhichItem2);
        if (which == 2)
            m_isEachBitRateHighest = true;
        else if (which == 1)
            m_isEachBitRateLowest = true;
        if (!isEachBitRateNot_)
            isEachBitRateMultiple_ = readBool(s, kMultipleReport);
    }
    if (on(kIsPriorityGroup)) {
        m_isSearchGroup = true;
        m_isPriority = true;
        const QVariantMap s = readDict(dict, kPriorityGroupStruct);
        for (const QVariant& v : readList(s, kLocsInfo))
            if (v.typeId() == QMetaType::QVariantMap)
                priorities_ << v;
        // Sorts by ascending kPriority, with a missing number counting as 0. Stability keeps the
        // stored order among equals: priorities 2, 1, 1 become the two 1s as stored, then the 2.
        std::stable_sort(priorities_.begin(), priorities_.end(), [](const QVariant& a, const QVariant& b) {
            return readDouble(a.toMap(), kPriority) < readDouble(b.toMap(), kPriority);
        });
        bool present = false;
        // As with the report group, 0 is a valid code, so its presence has to be checked.
        const qint32 code = readInt(s, kWhichItem, &present);
        if (present && code == 1)
            m_isPriorityAllButOne = true;
        else if (present && code == 0)
            m_isPriorityAnItem = true;
    }
}

void QBZTSmartBasketCriteria::readSongs(const QVariantMap& dict)
{
    const auto on = [&dict](const QString& key) { return readBool(dict, key); };
    // One row per text criterion. The flag pointers in ops follow the stored codes 1 to 6:
    // contains, starts, ends, is, is not, does not contain. An initializer_list only refers to its
    // elements, which live as long as the rows array, so a row must not be kept beyond this
    // method.
    struct TextRow {
        const QString& flag;
        const QString& key;
        QString* text;
        std::initializer_list<bool*> ops;
    };
    const TextRow rows[] = {
        {kIsSongName, kSongNameStruct, &songName_,
         {&m_isSongNameContains, &m_isSongNameStart, &m_isSongNameEnd, &m_isSongNameIs, &m_isSongNameIsNot,
          &m_isSongNameDoesntContain}},
        {kIsArtist, kArtistStruct, &artistName_,
         {&m_isArtistContains, &m_isArtistStart, &m_isArtistEnd, &m_isArtistIs, &m_isArtistIsNot,
          &m_isArtistDoesntContain}},
        {kIsAlbum, kAlbumStruct, &albumName_,
         {&m_isAlbumContains, &m_isAlbumStart, &m_isAlbumEnd, &m_isAlbumIs, &m_isAlbumIsNot,
          &m_isAlbumDoesntContain}},
        {kIsGenre, kGenreStruct, &genreName_,
         {&m_isGenreContains, &m_isGenreStart, &m_isGenreEnd, &m_isGenreIs, &m_isGenreIsNot,
          &m_isGenreDoesntContain}},
    };
    for (const TextRow& row : rows) {
        if (!on(row.flag))
            continue;
        // These are set before the operator is known, so an unknown code still excludes folders
        // and asks for song tags.
        m_excludeFolder = true;
        m_isSongTags = true;
        const QVariantMap s = readDict(dict, row.key);
        *row.text = readText(s, kString);
        setOperator(readInt(s, kWhichItem), row.ops);
    }
    if (on(kIsYear)) {
        m_excludeFolder = m_isSongTags = true;
        const QVariantMap s = readDict(dict, kYearStruct);
        year_ = readInt(s, kYear);
        setOperator(readInt(s, kWhichItem), {&m_isYearIs, &m_isYearLess, &m_isYearGreater});
    }
    if (on(kIsDuration)) {
        m_excludeFolder = m_isSongTags = true;
        const QVariantMap s = readDict(dict, kDurationStruct);
        durationTolerance_ = readInt(s, kTolerance);
        durationTime_ = readInt(s, kDuration);
        setOperator(readInt(s, kWhichItem), {&m_isDurationIs, &m_isDurationLess, &m_isDurationGreater});
    }
    if (on(kIsBitRate)) {
        m_excludeFolder = m_isSongTags = true;
        const QVariantMap s = readDict(dict, kBitRateStruct);
        // A number, or text of digits as the panes write it.
        const QVariant v = s.value(kBitRate);
        bool ok = isNumber(v);
        qint32 rate = ok ? qint32(v.toLongLong()) : 0;
        // Text is trimmed and must consist of digits alone: " 192 " gives 192, while "192 kbps"
        // and "-5" are refused. toInt then clears ok for a number too large for an int.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            const bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
            rate = digits ? t.toInt(&ok) : 0;
            ok = digits && ok;
        }
        bitRate_ = rate;
        // Without a usable rate no operator flag is set, since a comparison against 0 would select
        // the wrong songs. A missing value is passed over silently; only a stored but unusable one
        // is logged.
        if (ok)
            setOperator(readInt(s, kWhichItem), {&m_isBitRateIs, &m_isBitRateLess, &m_isBitRateGreater});
        else if (v.isValid())
            qWarning("smart basket: the bit rate \"%s\" is not a number; the criterion is left out",
                     qUtf8Printable(v.toString()));
    }
}

void QBZTSmartBasketCriteria::readPhotos(const QVariantMap& dict)
{
    const auto on = [&dict](const QString& key) { return readBool(dict, key); };
    if (on(kIsDateTaken)) {
        bool* flags[8] = {&m_isDateTakenIs, &m_isDateTakenBefore, &m_isDateTakenAfter, &m_isDateTakenNot,
                          &m_isDateTakenToday, &m_isDateTakenYesterday, &m_isDateTakenBetween,
                          &m_isDateTakenNotBetween};
        // readDate may find no valid code or no readable text; m_isDateTaken is set after it
        // regardless, and alreadyChecked relies on that flag.
        readDate(readDict(dict, kDateTakenStruct), flags, takenSecs_, takenBetweenSecs_, "date taken");
        m_isPhotoTag = m_excludeFolder = m_isDateTaken = true;
    }
    // Describes one axis so that latitude and longitude share the loop below. The stored keys are
    // built from prefix, and the flags in ops are in the order is, less, greater, between, not
    // between.
    struct Coordinate {
        const QString& flag;
        const QString& key;
        const char* prefix;
        bool* location;
        QString* ref;
        double* value;
        double* between;
        std::initializer_list<bool*> ops;
    };
    const Coordinate coordinates[] = {
        {kIsLatLocationTaken, kLocationLatTakenStruct, "latitude", &m_isLatitudeLocation, &latitudeRef_, &latitude_,
         &latitudeBetween_,
         {&m_isLatitudeIs, &m_isLatitudeLess, &m_isLatitudeGreater, &m_isLatitudeBetween, &m_isLatitudeNotBetween}},
        {kIsLonLocationTaken, kLocationLonTakenStruct, "longitude", &m_isLongitudeLocation, &longitudeRef_,
         &longitude_, &longitudeBetween_,
         {&m_isLongitudeIs, &m_isLongitudeLess, &m_isLongitudeGreater, &m_isLongitudeBetween,
          &m_isLongitudeNotBetween}},
    };
    for (const Coordinate& c : coordinates) {
        if (!on(c.flag))
            continue;
        m_isPhotoTag = true;
        *c.location = true;
        // Only the longitude row excludes folders; a latitude criterion alone leaves
        // m_excludeFolder as it was.
        if (c.location == &m_isLongitudeLocation)
            m_excludeFolder = true;
        const QVariantMap s = readDict(dict, c.key);
        // Both axes write the same tolerance and longitude is read last, so its value stands when
        // both are on.
        locationTolerance_ = readBool(s, kIsTolerance)
            ? degrees(s, kToleranceDegrees, kToleranceMinutes, kToleranceSeconds)
            : 0.0;
        // The prefix plus a fixed ending gives the key, for example "latitudeDegressValue". The
        // endings have to match the stored keys letter by letter, the spelling "Degress" included.
        const QString p = QLatin1String(c.prefix);
        *c.value = degrees(s, p + QStringLiteral("DegressValue"), p + QStringLiteral("MinutesValue"),
                           p + QStringLiteral("SecondValue"));
        *c.ref = readText(s, p + QStringLiteral("Ref"));
        const qint32 code = readInt(s, p + QStringLiteral("WhichItem"));
        // Stored codes have a gap: 1 to 3 are used directly, 7 (between) becomes 4 and 8 (not
        // between) becomes 5. Codes 4 to 6 and those above 8 become 0, which setOperator ignores,
        // as it does negative ones.
        const qint32 index = code <= 3 ? code : code == 7 ? 4 : code == 8 ? 5 : 0;
        setOperator(index, c.ops);
        if (code == 7 || code == 8)
            *c.between = degrees(s, p + QStringLiteral("BetDegressValue"), p + QStringLiteral("BetMinutesValue"),
                                 p + QStringLiteral("BetSecondValue"));
    }
    // Width and height each read their own operator.
    const auto rangeIndex = [](qint32 code) { return code <= 3 ? code : code == 7 ? 4 : code == 8 ? 5 : 0; };
    if (on(kIsWidthPixelsSize)) {
        m_isPhotoTag = m_isPixelsWidthSize = m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kPixelsWidthStruct);
        pixelsWidth_ = readInt(s, kWidth);
        // The second bound is read for each operator and is 0 when absent; it has a meaning only
        // with the two between flags.
        pixelsBetWidth_ = readInt(s, kWidthBetween);
        // The mapping is the one used for coordinates: code 8 becomes 5 and sets
        // m_isWidthNotBetween, while a stored 5 becomes 0 and sets nothing.
        setOperator(rangeIndex(readInt(s, kWhichItem)),
                    {&m_isWidthIs, &m_isWidthLess, &m_isWidthGreater, &m_isWidthBetween, &m_isWidthNotBetween});
    }
    if (on(kIsHeightPixelsSize)) {
        m_isPhotoTag = m_isPixelsHeightSize = m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kPixelsHeightStruct);
        pixelsHeight_ = readInt(s, kHeight);
        pixelsBetHeight_ = readInt(s, kHeightBetween);
        setOperator(rangeIndex(readInt(s, kWhichItem)), {&m_isHeightIs, &m_isHeightLess, &m_isHeightGreater,
                                                        &m_isHeightBetween, &m_isHeightNotBetween});
    }
    if (on(kIsOrientation)) {
        m_isPhotoTag = m_isOrientation = m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kOrientationStruct);
        setOperator(readInt(s, kWhichItem), {&m_isOrientationIs, &m_isOrientationNot});
        // orientation_ holds the text tr_ returns for the word, not a code, so it must be compared
        // with text obtained the same way. A code other than 1 or 2 leaves it unchanged.
        const qint32 which = readInt(s, kWhichItem2);
        if (which == 2)
            orientation_ = tr_(QStringLiteral("Portrait"));
        else if (which == 1)
            orientation_ = tr_(QStringLiteral("Landscape"));
    }
    if (on(kIsCameraMake)) {
        m_isCameraMake = m_isPhotoTag = m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kCameraMakeStruct);
        cameraMake_ = readText(s, kString);
        // The six operators have the same code order as the song texts: 4 sets m_isCameraMakeIs.
        setOperator(readInt(s, kWhichItem), {&m_isCameraMakeContains, &m_isCameraMakeStart, &m_isCameraMakeEnd,
                                             &m_isCameraMakeIs, &m_isCameraMakeIsNot, &m_isCameraMakeDoesntContain});
    }
    if (on(kIsCameraModel)) {
        m_isCameraModel = m_isPhotoTag = m_excludeFolder = true;
        const QVariantMap s = readDict(dict, kCameraModelStruct);
        cameraModel_ = readText(s, kString);
        setOperator(readInt(s, kWhichItem),
                    {&m_isCameraModelContains, &m_isCameraModelStart, &m_isCameraModelEnd, &m_isCameraModelIs,
                     &m_isCameraModelIsNot, &m_isCameraModelDoesntContain});
    }
}

void QBZTSmartBasketCriteria::readLibraries(const QVariantMap& dict)
{
    const auto on = [&dict](const QString& key) { return readBool(dict, key); };
    // A row of the plain library criteria: lib says the criterion is on, while is and isNot carry
    // the operator codes 1 and 2.
    struct Lib {
        const QString& flag;
        const QString& key;
        bool *lib, *is, *isNot;
    };
    const Lib libs[] = {
        {kIsiTunesLib, kITunesLibStruct, &m_isiTunesLib, &m_isiTunesLibIs, &m_isiTunesLibIsNot},
        {kIsiPodLib, kIPodLibStruct, &m_isiPodLib, &m_isiPodLibIs, &m_isiPodLibIsNot},
        {kIsiPhotoLib, kIPhotoLibStruct, &m_isiPhotoLib, &m_isiPhotoLibIs, &m_isiPhotoLibIsNot},
        {kIsApertureLib, kApertureLibStruct, &m_isApertureLib, &m_isApertureLibIs, &m_isApertureLibIsNot},
        {kIsMailLib, kMailLibStruct, &m_isMailLib, &m_isMailLibIs, &m_isMailLibIsNot},
    };
    for (const Lib& l : libs) {
        if (!on(l.flag))
            continue;
        *l.lib = m_excludeFolder = true;
        setOperator(readInt(readDict(dict, l.key), kWhichItem), {l.is, l.isNot});
    }
    // slot indexes the hand-off and tag indexes hasIsIn_. The two numberings differ, iPhoto being
    // slot 1 but tag 2, so they must not be swapped.
    struct IsIn {
        const QString& flag;
        const QString& key;
        int slot, tag;
        bool *isIn, *is, *isNot;
        FoundItemList* items;
    };
    const IsIn isIns[] = {
        {kIsiTunesIsIn, kITunesIsInStruct, 0, 0, &m_isiTunesIsIn, &m_isiTunesIsInIs, &m_isiTunesIsInIsNot,
         &iTunesIsInItems_},
        {kIsiPhotoIsIn, kIPhotoIsInStruct, 1, 2, &m_isiPhotoIsIn, &m_isiPhotoIsInIs, &m_isiPhotoIsInIsNot,
         &iPhotoIsInItems_},
        {kIsApertureIsIn, kApertureIsInStruct, 2, 3, &m_isApertureIsIn, &m_isApertureIsInIs,
         &m_isApertureIsInIsNot, &apertureIsInItems_},
        {kIsMailIsIn, kMailIsInStruct, 3, 4, &m_isMailIsIn, &m_isMailIsInIs, &m_isMailIsInIsNot, &mailIsInItems_},
    };
    for (const IsIn& l : isIns) {
        if (!on(l.flag))
            continue;
        *l.isIn = m_excludeFolder = true;
        const QVariantMap s = readDict(dict, l.key);
        {
            // Fill when empty, take and empty when full.
            QMutexLocker lock(&handOff().mutex);
            // The first reading builds its list from kLibArray and leaves it in the slot; the next
            // one takes that list without looking at its own dictionary. Readings therefore work
            // in pairs: after an odd number the slot stays full until another reading or
            // clearHandOffSlots. Test and change happen under one lock, so two threads cannot both
            // find the slot empty or take the same list.
            std::optional<FoundItemList>& slot = handOff().held[l.slot];
            if (slot) {
                *l.items = *slot;
                // Emptying the slot ends the pair; otherwise later baskets would keep getting this
                // list instead of their own.
                slot.reset();
            } else {
                *l.items = appSuppArray(readList(s, kLibArray));
                slot = *l.items;
            }
        }
        hasIsIn_[l.tag] = true;
        // The saved lists are gone: the criterion selects nothing.
        if (s.value(QStringLiteral("libArrayLost")).toBool()) {
            // The same mark as for a malformed creator text. The list and the operator are still
            // stored, so the mark is what keeps the criterion from selecting items.
            m_hasUnreadableValue = true;
            qWarning("smart basket: the lists of a library criterion are gone; the criterion selects no item");
        }
        setOperator(readInt(s, kWhichItem), {l.is, l.isNot});
    }
}

} // namespace ferrow
