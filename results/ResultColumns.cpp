/*
 * Describes the columns of a result list in one static table and derives the rest from it by
 * identifier: titles, cell values, the layout of a stored session and the status texts.
 * ResultDisplayValue picks an item's value through a chain of identifier tests, steered by a
 * context that CurrentResultDisplayContext fills from the preferences. A session is a list of maps
 * with "identifier", "position" and "width"; InstalledColumnsForSession turns it into columns,
 * while DescriptorsWithViewPositions and DescriptorsWithWidth return changed copies of it. The
 * identifiers are plain strings repeated in several functions, so renaming one means changing each
 * of them.
 */
#include "ResultColumns.h"
#include "QBZTFoundItemsController.h"

#include "ResultPreferences.h"

#include "foundation/FinderLabels.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/StringTable.h"

#include <QImage>

namespace ferrow {

namespace {

using C = QBZTSortDescriptor::Comparison;
constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment Ctr = Qt::AlignHCenter;
constexpr Qt::Alignment R = Qt::AlignRight;

// The maximum comes before the minimum, and all the sizes are plain ints, so a swapped pair still
// compiles. For "Name", 200, 1000, 30 means width 200, at most 1000, at least 30.
ResultColumnSetup col(const QString& id, const QString& key, Qt::Alignment headerAlign, int w, int max, int min,
                      int resizing, ResultCellKind cell, Qt::Alignment cellAlign, bool ascending, C cmp,
                      const QString& toolTip = {}, const QString& image = {})
{
    ResultColumnSetup s;
    s.identifier = id;
    s.headerKey = key;
    s.headerImage = image;
    s.toolTipKey = toolTip;
    s.headerAlignment = headerAlign;
    s.cellAlignment = cellAlign;
    s.width = w;
    s.maxWidth = max;
    s.minWidth = min;
    s.resizing = resizing;
    s.cell = cell;
    // The sort key is the identifier, not the title key: the column titled by "DupGroup" sorts
    // under "DuplicateGroup".
    s.prototype = QBZTSortDescriptor{id, ascending, cmp};
    return s;
}

// A new column needs a row here and a branch in ResultDisplayValue, which otherwise answers a null
// QVariant for it. If its value may need the disk, its identifier also belongs in
// ResultColumnReadsDisk.
QList<ResultColumnSetup> makeTable()
{
    using K = ResultCellKind;
    // The comparison matters only where both sort values are strings; CompareSortValues ignores it
    // for numbers.
    const C P = C::Plain, I = C::CaseInsensitive;
    QList<ResultColumnSetup> t;
    t << col("DuplicateGroup", "DupGroup", Ctr, 90, 120, 30, 3, K::BulletAndText, R, true, P, "Duplicate Group ID");
    t << col("Priority", "P", Ctr, 20, 30, 30, 0, K::TextCenter, Ctr, false, P, "Priority");
    t << col("Flag", {}, Ctr, 20, 0, 0, 0, K::Image, Ctr, false, P, "Flag", "ZadavFlagHeader");
    // Has neither a title key nor a header image; ResultColumnTitle recognises it by its
    // identifier and supplies the sign.
    t << col("Check", {}, Ctr, 20, 0, 0, 0, K::CheckBox, Ctr, false, P);
    t << col("SystemLabel", {}, Ctr, 20, 0, 0, 0, K::Image, Ctr, true, P, "Finder Labels", "SystemLabelHeader");
    t << col("FerrowLabel", {}, Ctr, 20, 0, 0, 0, K::Image, Ctr, true, P, "Application labels", "OwnerLabelHeader");
    t << col("Name", "Name", L, 200, 1000, 30, 3, K::ImageAndText, L, true, I);
    t << col("Parent", "Parent", L, 200, 1000, 30, 3, K::Text, L, true, I);
    // In these loops one string serves as both the identifier and the title key.
    for (const char* id : {"Date_Modified", "Date_Created"})
        t << col(id, id, L, 150, 1000, 30, 3, K::Date, L, true, P);
    t << col("Size", "Size", R, 80, 1000, 30, 3, K::TextRight, R, true, P);
    t << col("Type", "Type", Ctr, 1000, 0, 0, 1, K::TextCenter, Ctr, true, P);
    t << col("Extension", "Extension", L, 80, 1000, 30, 3, K::Text, L, true, I);
    t << col("Creator", "Creator", Ctr, 1000, 0, 0, 1, K::TextCenter, Ctr, true, P);
    t << col("Kind", "Kind", L, 150, 1000, 30, 3, K::Text, L, true, I);
    t << col("Path", "Path", L, 150, 1500, 30, 3, K::Text, L, true, I);
    for (const char* id : {"Song_Name", "Artist", "Album", "Genre"})
        t << col(id, id, L, 150, 1000, 30, 3, K::Text, L, true, I);
    t << col("Year", "Year", L, 150, 1000, 30, 3, K::Text, L, true, P);
    t << col("Duration", "Duration", Ctr, 1000, 0, 0, 3, K::TextRight, R, true, P);
    t << col("Bit_Rate", "Bit_Rate", Ctr, 1000, 0, 0, 3, K::Text, L, true, P);
    t << col("Date_Taken", "Date_Taken", L, 150, 1000, 30, 3, K::Date, L, true, P);
    for (const char* id : {"Latitude", "Longitude"})
        t << col(id, id, L, 150, 1000, 30, 3, K::Text, L, true, P);
    for (const char* id : {"Pixels_Width", "Pixels_Height"})
        t << col(id, id, R, 80, 1000, 30, 3, K::TextRight, R, true, P);
    t << col("Camera", "Camera", L, 150, 1000, 30, 3, K::Text, L, true, I);
    t << col("Orientation", "Orientation", L, 150, 1000, 30, 3, K::Text, L, true, P);
    return t;
}

// Empty but not null, so it differs from QString(), for which isNull() is true.
QString empty()
{
    return QString(QLatin1String(""));
}

// Puts the values into the "%@" marks of the localized text from left to right, so a translation
// must keep the marks in the order of the values. With {"3", "12 KB"}, "%@ files, %@" becomes "3
// files, 12 KB". Surplus values are dropped and surplus marks stay in the text.
QString formatCount(const QString& key, const QStringList& values)
{
    QString text = tr_(key);
    for (const QString& v : values) {
        const int at = text.indexOf(QStringLiteral("%@"));
        if (at < 0)
            break;
        text.replace(at, 2, v);
    }
    return text;
}

} // namespace

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Nothing changes it afterwards.
const QList<ResultColumnSetup>& ResultColumnSetupTable()
{
    static const QList<ResultColumnSetup> table = makeTable();
    return table;
}

// Matches the whole identifier, case included, and hands out a copy that the caller may change
// without touching the table.
std::optional<ResultColumnSetup> ResultColumnSetupFor(const QString& identifier)
{
    for (const ResultColumnSetup& s : ResultColumnSetupTable())
        if (s.identifier == identifier)
            return s;
    return std::nullopt;
}

QString ResultColumnTitle(const ResultColumnSetup& setup)
{
    // Has to come before the test for an empty key, since "Check" has no key and would otherwise
    // get no title.
    if (setup.identifier == QLatin1String("Check"))
        return QString(QChar(0x221A));   // Mac OS Roman 0xC3
    if (setup.headerKey.isEmpty())
        return QString();
    return tr_(setup.headerKey);
}

// Takes a snapshot: a preference changed later shows only in a newly made context. memoryOnly
// keeps its default of false, so a caller that paints has to set it.
ResultDisplayContext CurrentResultDisplayContext(bool isSameSearch, bool isFolderCompareContent)
{
    ResultDisplayContext c;
    c.isSameSearch = isSameSearch;
    c.isFolderCompareContent = isFolderCompareContent;
    c.calculateFolderSize = resultprefs::boolValue(QStringLiteral("Calculate Folder Size"), false);
    c.showFerrowLabel = resultprefs::boolValue(QStringLiteral("Show Ferrow Label"), true);
    c.sizeScale = qint16(resultprefs::integerValue(QStringLiteral("Size Scale"), 4));
    c.doublePrecision = resultprefs::boolValue(QStringLiteral("Double Precision"), true);
    return c;
}

// Reads the highest byte first: 0x54455854 gives "TEXT". A space is kept, bytes from 0x80 up are
// taken as Latin-1, and a single control byte discards the whole code.
QString FourCharacterCode(quint32 code)
{
    if (code == 0)
        return empty();
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uchar c = uchar((code >> shift) & 0xFF);
        // The code's text is 'XXXX' only when every byte is a character.
        if (c < 0x20 || c == 0x7F)
            return empty();
        s += QChar(QLatin1Char(char(c)));
    }
    return s;
}

// The branches of ResultDisplayValue for these columns do not look at memoryOnly, so a caller that
// must stay off the disk has to ask here first.
bool ResultColumnReadsDisk(const QString& id)
{
    static const QStringList disk{"Kind",      "Type",        "Creator",       "Song_Name",     "Album",
                                  "Artist",    "Genre",       "Year",          "Duration",      "Bit_Rate",
                                  "Date_Taken", "Latitude",   "Longitude",     "Pixels_Width",  "Pixels_Height",
                                  "Camera",    "Orientation"};
    return disk.contains(id);
}

QVariant ResultDisplayValue(QBZTFoundItem& item, const QString& id, const ResultDisplayContext& c)
{
    auto& numbers = QBNumberUtilities::sharedControl();
    // Group numbers are shown only for a search for same items; in other lists the cell stays
    // blank.
    if (id == QLatin1String("DuplicateGroup"))
        return c.isSameSearch ? numbers.numberToFormatString(item.groupCount()) : empty();
    if (id == QLatin1String("SystemLabel"))
        return SystemLabelImageWithKey(item.systemLabel());
    if (id == QLatin1String("Priority"))
        return item.priority().toString();
    if (id == QLatin1String("FerrowLabel"))
        return c.showFerrowLabel ? QVariant(item.ferrowLabelImage()) : QVariant();
    if (id == QLatin1String("Name"))
        return item.name();
    if (id == QLatin1String("Date_Modified"))
        return QVariant::fromValue(item.cfDateModified());
    if (id == QLatin1String("Date_Created"))
        return QVariant::fromValue(item.cfDateCreated());
    if (id == QLatin1String("Size")) {
        // A folder shows a dash unless its size is wanted, either by the preference or because the
        // list compares folder contents. The test precedes the size call, so no size is requested
        // for a dash.
        if (item.isPlainFolder() && !c.calculateFolderSize && !c.isFolderCompareContent)
            return QStringLiteral("-");
        const quint64 size = c.memoryOnly ? item.storedSize() : item.size();
        return numbers.sizeToFormatString(size, c.sizeScale, c.doublePrecision);
    }
    if (id == QLatin1String("Type"))
        return FourCharacterCode(item.type());
    if (id == QLatin1String("Creator"))
        return FourCharacterCode(item.creator());
    if (id == QLatin1String("Extension"))
        return item.extension();
    if (id == QLatin1String("Kind"))
        return item.kind();
    if (id == QLatin1String("Path")) {
        const QString p = c.memoryOnly ? item.storedRef().path : item.path();
        return p.isEmpty() ? empty() : p;
    }
    if (id == QLatin1String("Song_Name"))
        return item.songName();
    if (id == QLatin1String("Album"))
        return item.album();
    if (id == QLatin1String("Artist"))
        return item.artist();
    if (id == QLatin1String("Genre"))
        return item.genre();
    if (id == QLatin1String("Year"))
        return item.year();
    if (id == QLatin1String("Duration"))
        return QBNumberUtilities::secondsToFormatString(item.duration());
    // A rate below 1 counts as unknown and leaves the cell blank instead of showing "0 kbps".
    if (id == QLatin1String("Bit_Rate")) {
        const qint32 rate = item.bitRate();
        return rate < 1 ? empty() : QString::asprintf("%d kbps", rate);
    }
    if (id == QLatin1String("Flag"))
        return item.userFlag() ? QVariant(FlagImage()) : QVariant();
    // Shows the same user flag as the "Flag" column, but as the number 1 or 0 instead of an image.
    if (id == QLatin1String("Check"))
        return item.userFlag() ? 1 : 0;
    if (id == QLatin1String("Parent")) {
        if (!c.memoryOnly)
            return item.parent();
        // Takes the folder name from the path text alone: in "/a/b/c.txt" the last slash is at 4
        // and the one before at 2, which gives "b".
        const QString p = item.storedRef().path;
        const int slash = p.lastIndexOf(QLatin1Char('/'));
        // Also guards the search below: for "/x" it would start at -1, which Qt reads as the end
        // of the string, find the same slash again and answer "x" instead of "/".
        if (slash <= 0)
            return slash == 0 ? QStringLiteral("/") : empty();
        const int before = p.lastIndexOf(QLatin1Char('/'), slash - 1);
        return p.mid(before + 1, slash - before - 1);
    }
    if (id == QLatin1String("Date_Taken")) {
        // Zero stands for no date and gives a blank cell rather than a formatted date.
        const qint64 taken = item.dateTaken();
        return taken == 0 ? QVariant(empty()) : QVariant::fromValue(item.cfDateTaken());
    }
    if (id == QLatin1String("Latitude"))
        return item.formattedLatitude();
    if (id == QLatin1String("Longitude"))
        return item.formattedLongitude();
    if (id == QLatin1String("Pixels_Width") || id == QLatin1String("Pixels_Height")) {
        const quint32 v = id == QLatin1String("Pixels_Width") ? item.width() : item.height();
        // A dimension of 0 means there is nothing to show, so the cell is blank and not "0".
        return v == 0 ? empty() : numbers.numberToFormatString(double(v));
    }
    if (id == QLatin1String("Camera"))
        return item.camera();
    if (id == QLatin1String("Orientation"))
        return item.orientation();
    return {};
}

QList<InstalledColumn> InstalledColumnsForSession(const QVariantList& descriptors)
{
    // "Name" is there from the start, so the list is never empty and the upper bound of the
    // position below cannot drop under 0. An empty session yields just this column at width 200.
    QList<InstalledColumn> cols{{QStringLiteral("Name"), 200}};
    for (const QVariant& v : descriptors) {
        const QVariantMap d = v.toMap();
        const QString id = d.value(QStringLiteral("identifier")).toString();
        const auto setup = ResultColumnSetupFor(id);
        if (!setup)
            continue;   // a stored identifier without a column
        if (id != QLatin1String("Name")) {
            bool present = false;
            for (const InstalledColumn& c : cols)
                present = present || c.identifier == id;
            // The first descriptor of such a column wins; a later one is skipped whole, its
            // position and width included.
            if (present)
                continue;   // a column is shown once
            cols.append({id, setup->width});
        }
        // Positions refer to the columns installed so far, so descriptors should come sorted by
        // position. With "Size" at 0 and then "Name" at 1, "Size" is appended and moved to the
        // front, and "Name" stays at 1. A position past the end is clamped to the last place; a
        // negative or absent one becomes 0.
        const int position = qBound(0, d.value(QStringLiteral("position")).toInt(), int(cols.size()) - 1);
        cols.move(cols.size() - 1, position);
        bool ok = false;
        const double width = d.value(QStringLiteral("width")).toDouble(&ok);
        // Looked up by identifier because the move has changed the index. A width that is absent,
        // not a number or not positive leaves the default; a fraction is cut off, so 150.7 gives
        // 150.
        for (InstalledColumn& c : cols)
            if (c.identifier == id && ok && width > 0)
                c.width = int(width);
    }
    return cols;
}

// The source stays untouched, and other entries of a descriptor, such as its width, are carried
// over.
QVariantList DescriptorsWithViewPositions(const QVariantList& source,
                                          const std::function<int(const QString&)>& visualIndex)
{
    QList<QVariantMap> copies;
    for (const QVariant& v : source) {
        QVariantMap d = v.toMap();
        const int index = visualIndex(d.value(QStringLiteral("identifier")).toString());
        if (index >= 0)
            d.insert(QStringLiteral("position"), index);
        copies << d;
    }
    // A hidden column keeps its old position and may tie with a shown one; the stable sort then
    // leaves both in their source order. A descriptor without a position sorts as 0.
    std::stable_sort(copies.begin(), copies.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("position")).toInt() < b.value(QStringLiteral("position")).toInt();
    });
    QVariantList out;
    for (const QVariantMap& d : copies)
        out << d;
    return out;
}

// Answers nullopt both when the identifier is not found and when the width is already the same, so
// a caller can skip saving in either case.
std::optional<QVariantList> DescriptorsWithWidth(const QVariantList& source, const QString& identifier, double width)
{
    QVariantList out = source;
    for (QVariant& v : out) {
        QVariantMap d = v.toMap();
        if (d.value(QStringLiteral("identifier")).toString() != identifier)
            continue;
        if (d.value(QStringLiteral("width")).toDouble() == width)
            return std::nullopt;
        d.insert(QStringLiteral("width"), width);
        // toMap() gave a copy, so without this assignment the new width would never reach the
        // list.
        v = d;
        return out;
    }
    return std::nullopt;
}

// The size is formatted with a fixed scale of 4, not with the "Size Scale" preference.
QString ResultGroupInfoText(qsizetype groupItemCount, quint64 groupBytes, bool doublePrecision)
{
    auto& numbers = QBNumberUtilities::sharedControl();
    // One item is "1 item", not "1 items".
    return formatCount(groupItemCount == 1 ? QStringLiteral("Group_Info_sing") : QStringLiteral("Group_Info"),
                       {numbers.numberToFormatString(double(groupItemCount)),
                                                      numbers.sizeToFormatString(groupBytes, 4, doublePrecision)});
}

QString ResultStatusText(qsizetype itemCount, qsizetype selectedCount, quint64 selectedBytes, const QString& groupInfo,
                         bool doublePrecision)
{
    auto& numbers = QBNumberUtilities::sharedControl();
    QString main;
    // The singular key follows the number of items in the list, in both branches: one selected
    // item out of five still uses the plural text. selectedBytes is not used when nothing is
    // selected.
    if (selectedCount == 0)
        main = formatCount(itemCount == 1 ? QStringLiteral("Items_in_list_sing") : QStringLiteral("Items_in_list"),
                           {numbers.numberToFormatString(double(itemCount))});
    else
        main = formatCount(itemCount == 1 ? QStringLiteral("Selected_Items_Info_sing") : QStringLiteral("Selected_Items_Info"),
                           {numbers.numberToFormatString(double(selectedCount)),
                            numbers.sizeToFormatString(selectedBytes, 4, doublePrecision),
                            numbers.numberToFormatString(double(itemCount))});
    // The group part is put in front only when exactly one item is selected. Giving both texts to
    // one arg() call fills the marks in a single pass, so a "%2" inside groupInfo stays as it is.
    if (!groupInfo.isNull() && selectedCount == 1)
        return QString(QStringLiteral("%1 - %2")).arg(groupInfo, main);
    return main;
}

QString SkippedItemsNote(qsizetype count)
{
    // A negative count is treated like zero and gives a null string.
    if (count <= 0)
        return {};
    auto& numbers = QBNumberUtilities::sharedControl();
    return formatCount(count == 1 ? QStringLiteral("Skipped_Item_Note") : QStringLiteral("Skipped_Items_Note"),
                       {numbers.numberToFormatString(double(count))});
}

QString SkippedItemsList(const QList<SkippedItem>& items)
{
    QStringList lines;
    lines.reserve(items.size());
    // An item without a reason is listed by its path alone. The two-argument arg() matters here:
    // with chained calls, a path such as "/a/%2" would have the reason inserted into it.
    for (const SkippedItem& s : items)
        lines << (s.reason.isEmpty() ? s.path : QStringLiteral("%1: %2").arg(s.path, s.reason));
    // Line breaks stand only between items, so the text has none at its end, and an empty list
    // gives an empty text.
    return lines.join(QLatin1Char('\n'));
}

} // namespace ferrow
