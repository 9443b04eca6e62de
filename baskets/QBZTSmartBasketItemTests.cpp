// The tests that decide for one found item whether it meets a smart basket's
// criteria, and the location test.
#include "QBZTSmartBasketSearch.h"

#include "engine/CriteriaReading.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"

#include <QFile>
#include <QSet>

#include <sys/stat.h>

namespace ferrow {

namespace {

// The array reference accepts only literals of exactly four characters plus the closing zero, so a
// code of the wrong length does not compile. "APPL" becomes 0x4150504C: 'A' is 0x41 and lands in
// the top byte.
constexpr quint32 code4(const char (&s)[5])
{
    // The cast to quint8 comes first because char may be signed: a character of 0x80 or above
    // would otherwise widen to a negative number and fill the bytes above it with ones.
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

// 00:00 of the day of classic seconds, in the application's time zone.
qint64 dayOf(qint64 secs)
{
    return QBDateUtilities::sharedControl().convertDateOfCurrFile(secs);
}

// Starts at 1 so that 0 is free to mean "no operator is on", which textMatches lets pass.
enum TextOp { Contains = 1, Begins, Ends, Is, IsNot, NotContains };

} // namespace

// Compares without regard to case. The op is a plain int, so the unnamed 0 can be passed: it
// reaches the default branch and the text passes. The criterion then asks no more than what its
// caller checked before.
bool QBZTSmartBasketSearch::textMatches(const QString& value, const QString& wanted, int op) const
{
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    switch (op) {
    case Contains: return value.contains(wanted, cs);
    case NotContains: return !value.contains(wanted, cs);
    case Begins: return value.size() >= wanted.size() && value.startsWith(wanted, cs);
    case Ends: return value.size() >= wanted.size() && value.endsWith(wanted, cs);
    case Is: return value.compare(wanted, cs) == 0;
    case IsNot: return value.compare(wanted, cs) != 0;
    default: return true;
    }
}

// Works on whole days: d, secs and between are all seconds at 00:00, so equality means "the same
// day". The first operator that is on in the order below decides. "Today" and "yesterday" share
// the equality with "is", because secs already holds the day they mean. "Between" includes both
// end days, and "not between" is its exact opposite. With no operator on, the date passes.
bool QBZTSmartBasketSearch::dateMatches(qint64 d, qint64 secs, qint64 between, const bool ops[8]) const
{
    // is, before, after, is not, today, yesterday, between, not between
    if (ops[0] || ops[4] || ops[5])
        return d == secs;
    if (ops[1])
        return d < secs;
    if (ops[2])
        return d > secs;
    if (ops[3])
        return d != secs;
    if (ops[6])
        return secs <= d && d <= between;
    if (ops[7])
        return d < secs || d > between;
    return true;
}

// ---- 1. Per-item tests -----------------------------------------------------------------------------

// The tests of one item, one per criterion, in the order the item meets
// them; each answers whether the item passes.
struct QBZTSmartBasketSearch::ItemTests {
    // References, not copies: the search, the criteria and the item must outlive this object,
    // which itemMatch makes on its stack for one item.
    const QBZTSmartBasketSearch& search;
    const QBZTSmartBasketCriteria& c;
    const FoundItemPtr& item;
    // Set by the type test: the type failed, and an extension criterion may
    // still let the item pass.
    bool typeFailed = false;

    // 1.1 Location labels (per group with group criteria).
    bool locationLabels()
    {
        // With group criteria the label is not judged here, so the item passes this step whatever
        // its label.
        if (c.isSearchGroup() || !(c.isFerrowLabelIs() || c.isFerrowLabelNot()))
            return true;
        const bool found = c.ferrowLabels().contains(item->ferrowLabel());
        // One comparison covers both operators: "is" passes when the label was found, and "is
        // not", where isFerrowLabelIs() is false, passes when it was not.
        return c.isFerrowLabelIs() == found;
    }

    // 1.2 Finder label.
    bool finderLabel()
    {
        if (c.isLabelIs() && item->systemLabel() != c.whichLabel())
            return false;
        return !(c.isLabelNot() && item->systemLabel() == c.whichLabel());
    }

    // 1.3 Creator.
    bool creator()
    {
        if (!c.isCreatorIs() && !c.isCreatorNot())
            return true;
        const quint32 creator = item->creator();
        const bool found = std::find(c.creators().begin(), c.creators().end(), creator) != c.creators().end();
        // If both flags were on, "is" would win. An empty list makes "is" reject every item and
        // "is not" accept every item.
        return c.isCreatorIs() ? found : !found;
    }

    // 1.4 Type (an extension criterion may still let the item pass).
    bool type()
    {
        if (!c.isTypeIs() && !c.isTypeNot())
            return true;
        const quint32 type = item->type();
        const bool found = std::find(c.types().begin(), c.types().end(), type) != c.types().end();
        // The result is stored as well as returned because extension() needs it later. With both
        // criteria on, a failed type returns true here and leaves the decision to the extension:
        // for type TEXT and extension "txt", an item of another type named "a.txt" gets past this
        // step and passes there.
        typeFailed = (c.isTypeIs() && !found) || (c.isTypeNot() && found);
        return !typeFailed || c.isExtensionNoSameUnique();
    }

    // 1.5 Modification date.
    bool modificationDate()
    {
        // The order of these eight entries must be the one dateMatches expects, since it knows the
        // operators by index alone.
        const bool ops[8] = {c.isModifiedIs(),    c.isModifiedBefore(),    c.isModifiedAfter(),
                             c.isModifiedNot(),   c.isModifiedToday(),     c.isModifiedYesterday(),
                             c.isModifiedBetween(), c.isModifiedNotBetween()};
        // Without an operator the item's date is not fetched or converted at all.
        return !std::any_of(std::begin(ops), std::end(ops), [](bool b) { return b; })
            || search.dateMatches(dayOf(item->dateModified()), c.modSecs(), c.modBetweenSecs(), ops);
    }

    // 1.6 Creation date.
    bool creationDate()
    {
        const bool ops[8] = {c.isCreatedIs(),    c.isCreatedBefore(),    c.isCreatedAfter(),
                             c.isCreatedNot(),   c.isCreatedToday(),     c.isCreatedYesterday(),
                             c.isCreatedBetween(), c.isCreatedNotBetween()};
        // The same rule as for the modification date: the item's time of day is dropped by dayOf
        // before the comparison.
        return !std::any_of(std::begin(ops), std::end(ops), [](bool b) { return b; })
            || search.dateMatches(dayOf(item->dateCreated()), c.createdSecs(), c.createdBetweenSecs(), ops);
    }

    // 1.7 Size.
    bool size()
    {
        if (!c.isSize())
            return true;
        // The setting of the search decides which size counts, so the same folder can pass or fail
        // depending on whether folder contents are compared.
        const quint64 v = search.isFolderCompareContent_ ? item->folderSize() : item->noFolderSize();
        const quint64 s = c.sizeValue(), b = c.sizeBetweenValue();
        // Each operator that is on can reject the item, and with none on the size passes. With 100
        // and 200, "between" keeps 100 and 200 themselves, and "not between" keeps 99 and 201.
        return !((c.isSizeIs() && v != s) || (c.isSizeLess() && !(v < s)) || (c.isSizeGreater() && !(v > s))
                 || (c.isSizeBetween() && !(s <= v && v <= b)) || (c.isSizeNotBetween() && !(v < s || v > b)));
    }

    // Whether the item is of the kind the criteria name; none when they name
    // no kind this test knows.
    std::optional<bool> isOfKind() const
    {
        const quint32 type = item->type();
        const QString ext = item->extension();
        // The first kind flag that is on decides. The type code or the extension is enough for an
        // application, so an item with the extension "app" counts without a matching code.
        if (c.isKindApplication())
            return type == code4("APPL") || type == code4("APPC") || type == code4("cdev") || ext == QLatin1String("app");
        if (c.isKindFont())
            return QBFileKinds::isFont(type, ext);
        if (c.isKindDocument())
            return QBFileKinds::isText(type, ext);
        if (c.isKindSound())
            return QBFileKinds::isMediaSound(type, ext) || QBFileKinds::isMP3File(type, ext)
                || QBFileKinds::isAACFile(type, ext);
        if (c.isKindImage())
            return QBFileKinds::isImage(type, ext);
        if (c.isKindArchive())
            return QBFileKinds::isCompressed(type, ext);
        if (c.isKindMovie())
            return QBFileKinds::isMovieItem(type, ext);
        // No answer is different from "no": kind() would let "is not" pass on a "no", but on an
        // empty result it passes both operators.
        return std::nullopt;
    }

    // 1.8 Folders, aliases and kinds.
    bool kind()
    {
        if (!c.excludeFolder())
            return true;
        // A package is a directory on disk but counts as a single file here, so it goes on to the
        // kind tests while a plain folder is rejected.
        if (item->isDirectory() && !item->isPackage())
            return false;
        // Must come before the general alias check below, which rejects every alias and would make
        // "kind is alias" impossible to meet.
        if (c.isKindAlias()) {
            if (c.isKindIs() && !item->isAlias())
                return false;
            return !(c.isKindNot() && item->isAlias());
        }
        if (item->isAlias())
            return false;
        // Empty means that no known kind was asked for, and the item passes. The dereferences are
        // valid only because r is checked first.
        const std::optional<bool> r = isOfKind();
        return !(r && ((c.isKindIs() && !*r) || (c.isKindNot() && *r)));
    }

    // 1.9 Kind folder.
    bool kindFolder()
    {
        if (!c.isKindFolder())
            return true;
        // Packages count as files here too, so "kind is folder" rejects them and "kind is not
        // folder" keeps them.
        const bool plain = item->isDirectory() && !item->isPackage();
        return !((c.isKindIs() && !plain) || (c.isKindNot() && plain));
    }

    // 1.10 Extension.
    bool extension()
    {
        if (!c.isExtensionIs() && !c.isExtensionNot())
            return true;
        const QString ext = item->extension();
        if (ext.isEmpty())
            return false;
        const bool found = c.extensions().contains(ext);
        const bool failed = (c.isExtensionIs() && !found) || (c.isExtensionNot() && found);
        // The other half of the type rule: a failed extension is forgiven when a type criterion
        // exists and the item met it. typeFailed is only meaningful because type() has already run
        // for this item. If both failed, the item is rejected here.
        return !failed || (c.isTypeNoSameUnique() && !typeFailed);
    }

    // 1.11 Name.
    bool name()
    {
        if (!(c.isNameContains() || c.isNameStart() || c.isNameEnd() || c.isNameIs() || c.nameIsNot()
              || c.nameDoesntContains()))
            return true;
        // The item's name is normalized before the comparison, as equal-looking names can be
        // stored as different character sequences. The criteria's name is used as it is.
        const QString name = criteriaNormalizeName(item->name());
        // NotContains needs no test of its own, because the check above ensures that one of the
        // six flags is on.
        const int op = c.isNameContains() ? Contains : c.isNameStart() ? Begins : c.isNameEnd() ? Ends
                     : c.isNameIs()       ? Is       : c.nameIsNot()   ? IsNot  : NotContains;
        return search.textMatches(name, c.name(), op);
    }

    // 1.11 Name ending with a number, before or after the extension.
    bool nameEndingWithNumber()
    {
        if (!c.isNameEndWithNumber() && !c.isNameDoesntEndWithNumber())
            return true;
        QString tested;
        const QString name = item->name();
        const QString ext = item->extension();
        // Before the extension, the dot goes too: "img12.png" has 9 characters and an extension of
        // 3, so left(5) gives "img12". After the extension, only that part is tested, so "mp3"
        // ends with a number. An item without an extension is tested by its whole name either way.
        if (c.isBeforeExtension())
            tested = ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
        else if (c.isAfterExtension())
            tested = ext.isEmpty() ? name : ext;
        const bool ends = search.stringContainsNumber(tested);
        return c.isNameEndWithNumber() == ends;
    }

    // 1.12 Permissions.
    bool permissions()
    {
        if (!c.isPermissions())
            return true;
        const QString path = item->storedRef().path;
        if (path.isEmpty())
            return true;
        struct stat st {};
        // lstat does not follow a symbolic link, so the mode and owner are those of the link
        // itself. A failure, such as a file that is gone, rejects the item.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        return search.checkPermissions(quint32(st.st_mode), quint32(st.st_uid));
    }

    // 1.13 Photo data.
    bool photo()
    {
        if (!c.isPhotoTag())
            return true;
        if (!item->isImage())
            return false;
        return search.checkForExif(item);
    }
};

// Joins all criteria with "and": the first test that fails ends the work for this item. Locations
// and song tags are not among these tests and have methods of their own below.
bool QBZTSmartBasketSearch::itemMatch(const FoundItemPtr& item) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    // A criterion whose date, creator list or library lists could not be read selects
    // nothing.
    if (c.hasUnreadableDate() || c.hasUnreadableValue())
        return false;
    using Test = bool (ItemTests::*)();
    // The order matters: type must run before extension, which reads the typeFailed it leaves
    // behind. Permissions makes a system call, so items that failed earlier are spared it. A new
    // test has to be added here, or it will not run.
    static constexpr Test kTests[] = {
        &ItemTests::locationLabels, &ItemTests::finderLabel, &ItemTests::creator,      &ItemTests::type,
        &ItemTests::modificationDate, &ItemTests::creationDate, &ItemTests::size,      &ItemTests::kind,
        &ItemTests::kindFolder,     &ItemTests::extension,   &ItemTests::name,         &ItemTests::nameEndingWithNumber,
        &ItemTests::permissions,    &ItemTests::photo};
    // Made anew for each item, so typeFailed starts as false and nothing carries over from the
    // previous one.
    ItemTests tests{*this, c, item};
    for (Test test : kTests) {
        if (!(tests.*test)())
            return false;
    }
    return true;
}

bool QBZTSmartBasketSearch::checkPermissions(quint32 mode, quint32 ownerID) const
{
    // One rule with the search engine: each test tests what it names.
    const QBZTSmartBasketCriteria& c = *criteria_;
    // Octal masks on the file mode. Both owner bits must be set, while the execute bit and the
    // group's and others' bits are ignored: 0644 and 0755 pass, 0444 does not.
    if (c.isPReadWrite())
        return (mode & 0600) == 0600;
    // Means that the owner may read and do nothing else: 0444 gives 0400 and passes, while 0644
    // gives 0600 and 0544 gives 0500, and both fail.
    if (c.isPRead())
        return (mode & 0700) == 0400;
    if (c.isPWrite())
        return (mode & 0202) == 0202;
    // Looks at the owner's bits only, so 0044 passes although group and others may read.
    if (c.isPNoAccess())
        return (mode & 0700) == 0;
    if (c.isPOwnership())
        return ownerID == quint32(c.userID());
    if (c.isPNotOwnership())
        return ownerID != quint32(c.userID());
    return true;
}

// ---- 2. Photo tests -------------------------------------------------------------------------------------

namespace {

// is, less, greater, between, not between with an open tolerance; a
// tolerance of 0 makes "is" an equality.
bool coordinateMatches(double x, double l, double b, double t, const bool ops[5])
{
    // With 48 and a tolerance of 0.5, "is" accepts 48.4 but not 48.5, as the ends are open. A
    // tolerance of 0 needs its own branch because no number lies strictly between 48 and 48, so
    // nothing would match.
    if (ops[0])
        return t == 0.0 ? x == l : (l - t < x && x < l + t);
    if (ops[1])
        return x < l + t;
    if (ops[2])
        return x > l - t;
    // The tolerance moves both ends outward. With a tolerance of 0 the ends themselves are left
    // out, unlike in pixelsMatch.
    if (ops[3])
        return l - t < x && x < b + t;
    if (ops[4])
        return x < l - t || x > b + t;
    return true;
}

// Whole pixels without a tolerance, so "between" includes both bounds: 800 and 1200 accept 800 and
// 1200. The order of ops is the same as for coordinateMatches.
bool pixelsMatch(qint64 w, qint64 v, qint64 b, const bool ops[5])
{
    if (ops[0])
        return w == v;
    if (ops[1])
        return w < v;
    if (ops[2])
        return w > v;
    if (ops[3])
        return v <= w && w <= b;
    if (ops[4])
        return w < v || w > b;
    return true;
}

} // namespace

// Each photo criterion that is on must hold. Most steps first ask whether the item carries the
// value at all, because a missing value would otherwise pass a negative operator such as "is not".
bool QBZTSmartBasketSearch::checkForExif(const FoundItemPtr& item) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    if (c.isDateTaken()) {
        // Here 0 means that no date was taken. Without this check such a photo would be compared
        // as if it had been taken on the first day of the count.
        if (item->dateTaken() == 0)
            return false;
        const bool ops[8] = {c.isDateTakenIs(), c.isDateTakenBefore(), c.isDateTakenAfter(), c.isDateTakenNot(),
                             c.isDateTakenToday(), c.isDateTakenYesterday(), c.isDateTakenBetween(),
                             c.isDateTakenNotBetween()};
        if (!dateMatches(dayOf(item->dateTaken()), c.takenSecs(), c.takenBetweenSecs(), ops))
            return false;
    }
    if (c.isLatitudeLocation()) {
        // The reference is compared as text, case included, and must agree before the number is
        // looked at.
        const QString ref = item->latitudeRef();
        if (ref.isEmpty() || ref != c.latitudeRef())
            return false;
        const bool ops[5] = {c.isLatitudeIs(), c.isLatitudeLess(), c.isLatitudeGreater(), c.isLatitudeBetween(),
                             c.isLatitudeNotBetween()};
        if (!coordinateMatches(item->latitude(), c.latitude(), c.latitudeBetween(), c.locationTolerance(), ops))
            return false;
    }
    if (c.isLongitudeLocation()) {
        const QString ref = item->longitudeRef();
        if (ref.isEmpty() || ref != c.longitudeRef())
            return false;
        const bool ops[5] = {c.isLongitudeIs(), c.isLongitudeLess(), c.isLongitudeGreater(), c.isLongitudeBetween(),
                             c.isLongitudeNotBetween()};
        if (!coordinateMatches(item->longitude(), c.longitude(), c.longitudeBetween(), c.locationTolerance(), ops))
            return false;
    }
    if (c.isPixelsWidthSize()) {
        const bool ops[5] = {c.isWidthIs(), c.isWidthLess(), c.isWidthGreater(), c.isWidthBetween(),
                             c.isWidthNotBetween()};
        // A width of 0 means unknown and fails under every operator, including "less", which 0
        // would otherwise meet.
        if (item->width() == 0 || !pixelsMatch(item->width(), c.pixelsWidth(), c.pixelsBetWidth(), ops))
            return false;
    }
    if (c.isPixelsHeightSize()) {
        const bool ops[5] = {c.isHeightIs(), c.isHeightLess(), c.isHeightGreater(), c.isHeightBetween(),
                             c.isHeightNotBetween()};
        if (item->height() == 0 || !pixelsMatch(item->height(), c.pixelsHeight(), c.pixelsBetHeight(), ops))
            return false;
    }
    if (c.isOrientation()) {
        const QString o = item->orientation();
        // Only an orientation that is present is compared. An item without one goes on to the
        // camera tests.
        if (!o.isEmpty()) {
            if (c.isOrientationIs()) {
                if (o.compare(c.orientation(), Qt::CaseInsensitive) != 0)
                    return false;
            } else if (c.isOrientationNot()) {
                if (o.compare(c.orientation(), Qt::CaseInsensitive) == 0)
                    return false;
            } else {
                return false;
            }
        }
    }
    const QString camera = item->camera();
    // The camera text holds make and model in one string. For "Maker, Model 5" the separator is at
    // 5, so left(5) is "Maker" and mid(7) is "Model 5". Only the first ", " splits, so a later one
    // stays part of the model.
    const qsizetype comma = camera.indexOf(QLatin1String(", "));
    if (c.isCameraMake()) {
        if (camera.isEmpty())
            return false;
        // The 0 at the end stands for no operator, and textMatches then passes: the criterion asks
        // only that the item has a camera text. Without a separator the whole text counts as the
        // make.
        const int op = c.isCameraMakeContains() ? Contains : c.isCameraMakeStart() ? Begins
                     : c.isCameraMakeEnd()      ? Ends     : c.isCameraMakeIs()    ? Is
                     : c.isCameraMakeIsNot()    ? IsNot    : c.isCameraMakeDoesntContain() ? NotContains : 0;
        if (!textMatches(comma < 0 ? camera : camera.left(comma), c.cameraMake(), op))
            return false;
    }
    if (c.isCameraModel()) {
        // Without a separator there is no model to compare, so the item fails even under "is not".
        if (camera.isEmpty() || comma < 0)
            return false;
        const int op = c.isCameraModelContains() ? Contains : c.isCameraModelStart() ? Begins
                     : c.isCameraModelEnd()      ? Ends     : c.isCameraModelIs()    ? Is
                     : c.isCameraModelIsNot()    ? IsNot    : c.isCameraModelDoesntContain() ? NotContains : 0;
        if (!textMatches(camera.mid(comma + 2), c.cameraModel(), op))
            return false;
    }
    return true;
}

// ---- 3. Ends with a number ---------------------------------------------------------------------------------

bool QBZTSmartBasketSearch::stringContainsNumber(const QString& s) const
{
    if (s.isEmpty())
        return false;
    const QBZTSmartBasketCriteria& c = *criteria_;
    // The separator that stands last in the text counts, whichever it is: in "a-1_2" with "-" and
    // "_" the positions are 1 and 3, so the character at 4, "2", is tested. A text without a
    // separator fails, even if it ends in a digit.
    if (c.separatorsCount() > 0) {
        qsizetype p = -1;
        for (const QString& sep : c.separators())
            p = qMax(p, s.lastIndexOf(sep));
        if (p < 0)
            return false;
        return p + 1 < s.size() && s.at(p + 1).isDigit() && s.at(p + 1).unicode() < 128;
    }
    // isDigit() also accepts digits of other scripts, so the limit of 128 narrows the test to 0 to
    // 9.
    return s.back().isDigit() && s.back().unicode() < 128;
}

// ---- 4. Location -------------------------------------------------------------------------------------------------

FoundItemList QBZTSmartBasketSearch::itemsMatchWithComponents(const QStringList& components,
                                                              const FoundItemList& items,
                                                              const QString& location) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    const qsizetype a = components.size();
    FoundItemList out;
    // Runs from the last item to the first, so the result is in reverse order. The decrement
    // inside the condition stops the unsigned index before it can go below 0.
    for (size_t i = items.size(); i-- > 0;) {
        const QString path = items[i]->storedRef().path;
        if (path.isEmpty())
            continue;
        const QStringList p = SmartBasketPathComponents(path);
        // Comparing piece by piece keeps "/ab/c" out of "/a", though its text contains "/a". The
        // check for a > 0 matters because an empty location would otherwise hold every path.
        bool inside = a > 0 && p.size() >= a && path.contains(location);
        for (qsizetype k = 0; inside && k < a; ++k)
            inside = p[k] == components[k];
        // Without subfolders only direct children and the location itself stay inside. For "/a",
        // with 2 components, "/a/b" has 3 and stays, while "/a/b/c" has 4 and counts as outside,
        // so "is not" then selects it.
        if (inside && !c.isSearchSubFolder() && p.size() > a + 1)
            inside = false;
        // One comparison serves both operators: "is" keeps the items inside, "is not" the ones
        // outside. Items without a path were skipped above and appear in neither.
        if (inside == c.isLocationIs())
            out.push_back(items[i]);
    }
    return out;
}

bool QBZTSmartBasketSearch::checkForMutipleNotPaths(const QString& path) const
{
    // Inside a location: its components are the first ones of the path.
    const QStringList p = SmartBasketPathComponents(path);
    // One location that holds the path is enough to answer false, at any depth below it. An empty
    // list answers true.
    for (const QString& location : criteria_->locationsArray()) {
        const QStringList l = SmartBasketPathComponents(location);
        if (l.isEmpty() || p.size() < l.size())
            continue;
        bool inside = true;
        for (qsizetype k = 0; inside && k < l.size(); ++k)
            inside = p[k] == l[k];
        if (inside)
            return false;
    }
    return true;
}

FoundItemList QBZTSmartBasketSearch::itemsMatchInPaths(const FoundItemList& items) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    if (!c.isMultipleLocations())
        return itemsMatchWithComponents(c.pathComponents(), items, c.singleLocation());
    FoundItemList out;
    if (c.isLocationIs()) {
        // Collects the items location by location. One that lies in two of them, such as "/a/b/c"
        // with "/a" and "/a/b" when subfolders count, must appear once in the result.
        for (const QString& location : c.locationsArray()) {
            const FoundItemList inside = itemsMatchWithComponents(SmartBasketPathComponents(location), items, location);
            QSet<const QBZTFoundItem*> fresh;
            for (const FoundItemPtr& i : inside)
                fresh.insert(i.get());
            // Drops the earlier entry before the new ones are added, so an item keeps the place of
            // the last location that holds it. Comparing pointers is enough, since both lists
            // share the same item objects.
            out.erase(std::remove_if(out.begin(), out.end(), [&](const FoundItemPtr& i) { return fresh.contains(i.get()); }),
                      out.end());
            out.insert(out.end(), inside.begin(), inside.end());
        }
        return out;
    }
    // "Is not" needs one pass over the items, because an item must lie outside all the locations
    // at once. This way keeps the original order.
    for (const FoundItemPtr& item : items) {
        const QString path = item->storedRef().path;
        if (!path.isEmpty() && checkForMutipleNotPaths(path))
            out.push_back(item);
    }
    return out;
}

// ---- 5. Song tags -----------------------------------------------------------------------------------------------------

bool QBZTSmartBasketSearch::itemMatchTag(const FoundItemPtr& item) const
{
    const QBZTSmartBasketCriteria& c = *criteria_;
    // Anything that is not a song fails first, even when all the operators are negative.
    if (!item->isSong())
        return false;
    if (c.isBitRate()) {
        const qint32 b = item->bitRate();
        if ((c.isBitRateIs() && b != c.bitRate()) || (c.isBitRateLess() && !(b < c.bitRate()))
            || (c.isBitRateGreater() && !(b > c.bitRate())))
            return false;
    }
    if (c.isDuration()) {
        // With 200 and a tolerance of 5, "is" accepts 196 to 204, "less" anything below 205 and
        // "greater" anything above 195. Using 64 bits keeps the sums from overflowing.
        const qint64 d = item->duration(), D = c.durationTime(), t = c.durationTolerance();
        // A tolerance of 0 makes "is" an equality.
        if (c.isDurationIs() && !(t == 0 ? d == D : (D - t < d && d < D + t)))
            return false;
        if (c.isDurationLess() && !(d < D + t))
            return false;
        if (c.isDurationGreater() && !(d > D - t))
            return false;
    }
    if (c.isYear()) {
        const qint64 y = item->year().trimmed().toLongLong();
        if ((c.isYearIs() && y != c.year()) || (c.isYearLess() && !(y < c.year()))
            || (c.isYearGreater() && !(y > c.year())))
            return false;
    }
    // wanted is a reference, which is valid because the criteria getters return references to
    // members that outlive the rows. value is a copy, as it may come from a temporary.
    struct Row {
        bool on;
        QString value;
        const QString& wanted;
        int op;
    };
    // Picks the first flag that is on, in the order of TextOp, or 0 when none is. The arguments
    // are all plain booleans, so a swapped pair would compile and choose the wrong operator.
    const auto opOf = [](bool a, bool b, bool e, bool i, bool n, bool d) {
        return a ? Contains : b ? Begins : e ? Ends : i ? Is : n ? IsNot : d ? NotContains : 0;
    };
    const Row rows[] = {
        {c.isSongName(), c.isSongName() ? item->songName() : QString(), c.songName(),
         opOf(c.isSongNameContains(), c.isSongNameStart(), c.isSongNameEnd(), c.isSongNameIs(), c.isSongNameIsNot(),
              c.isSongNameDoesntContain())},
        {c.isArtist(), c.isArtist() ? item->artist() : QString(), c.artistName(),
         opOf(c.isArtistContains(), c.isArtistStart(), c.isArtistEnd(), c.isArtistIs(), c.isArtistIsNot(),
              c.isArtistDoesntContain())},
        {c.isAlbum(), c.isAlbum() ? item->album() : QString(), c.albumName(),
         opOf(c.isAlbumContains(), c.isAlbumStart(), c.isAlbumEnd(), c.isAlbumIs(), c.isAlbumIsNot(),
              c.isAlbumDoesntContain())},
        {c.isGenre(), c.isGenre() ? item->genre() : QString(), c.genreName(),
         opOf(c.isGenreContains(), c.isGenreStart(), c.isGenreEnd(), c.isGenreIs(), c.isGenreIsNot(),
              c.isGenreDoesntContain())},
    };
    // Every text criterion that is on must match. Rows that are off hold an empty value, because
    // the item's tag was not asked for, and must not be compared.
    for (const Row& r : rows)
        if (r.on && !textMatches(r.value, r.wanted, r.op))
            return false;
    return true;
}

} // namespace ferrow
