// The per-item, song-tag and location tests of the smart-basket search, by
// tables of cases over files made for each test.
#include "SmartSupport.h"

#include "baskets/QBZTSmartBasketSearch.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::smart;

namespace {

// Builds one criterion as a flag and its value dictionary. It lives in the unnamed namespace, so
// the function of the same name in SmartBasketCriteriaTest.cpp does not clash with it at link
// time.
QVariantMap row(const QString& flag, const QString& structKey, const QVariantMap& values)
{
    return {{flag, true}, {structKey, values}};
}

// A search whose model is read from dict, for testing single items.
std::unique_ptr<QBZTSmartBasketSearch> searchWith(const QVariantMap& dict)
{
    // The constructor's dictionary carries no criterion; the model under test is put in afterwards
    // by setCriteriaForTests(). No second argument is needed, because these tests call the
    // matching methods directly and do not run a whole search.
    auto s = std::make_unique<QBZTSmartBasketSearch>(QVariantMap{{"isSameSearch", true}}, nullptr);
    s->setCriteriaForTests(std::make_shared<QBZTSmartBasketCriteria>(dict));
    return s;
}

} // namespace

TEST(SmartBasketItems, EndsWithANumber)
{
    struct Case {
        QStringList separators;
        const char* text;
        bool ends;
    };
    // With separators, everything after the last one must be a number: "a_b-7" leaves "7" and
    // passes, "a-b_x7" leaves "x7" and fails. A text without any separator, or with nothing after
    // it, fails as well. With an empty separator list it is enough that the text ends in digits,
    // as "track12" does.
    const Case cases[] = {
        {{"_"}, "IMG_1234", true},  {{"_"}, "IMG_A", false},   {{"_"}, "IMG", false},  {{"_"}, "IMG_", false},
        {{"_", "-"}, "a_b-7", true}, {{"_", "-"}, "a-b_x7", false}, {{}, "track12", true}, {{}, "track", false},
        {{}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVariantList seps;
        for (const QString& s : c.separators)
            seps << s;
        // "string" holds the number 0 in place of a text, and whichItem 7 selects the
        // ends-with-a-number test. The separators come from the case, so each case needs its own
        // search.
        auto s = searchWith(row("isName", "nameStruct",
                                {{"whichItem", 7}, {"string", 0}, {"whichItem2", 1}, {"arraySeparators", seps}}));
        EXPECT_EQ(s->stringContainsNumber(QString::fromLatin1(c.text)), c.ends);
    }
    // Through the item: before the extension, separator "_".
    TempTree tree;
    // These names end in letters if the extension is included, so "IMG_1234.jpg" can pass only
    // when ".jpg" is cut off first. "IMG.jpg" has no separator left to split at.
    const FoundItemList items = makeItems(tree, {{"IMG_1234.jpg"}, {"IMG_A.jpg"}, {"IMG.jpg"}});
    auto s = searchWith(row("isName", "nameStruct",
                            {{"whichItem", 7}, {"string", 0}, {"whichItem2", 1}, {"arraySeparators", QVariantList{"_"}}}));
    EXPECT_TRUE(s->itemMatch(items[0]));
    EXPECT_FALSE(s->itemMatch(items[1]));
    EXPECT_FALSE(s->itemMatch(items[2]));
}

TEST(SmartBasketItems, NamesExtensionsKindsAndFolders)
{
    TempTree tree;
    tree.folder("Tool.app/Contents");
    tree.folder("Other.App/Contents");
    tree.folder("plain");
    const FoundItemList items = makeItems(tree, {{"Report.txt"}, {"photo.jpg"}, {"photo.png"}, {"noext"}});
    // Makes a folder item by hand, since makeItems() is used here for plain files. A dot in the
    // name marks it as a package, which makes "Tool.app" and "Other.App" packages and "plain" an
    // ordinary folder.
    auto item = [&](const QString& rel) {
        TreeToCheck n;
        n.item.ref = FileRef::fromPath(tree.at(rel));
        n.item.setOriginalName(rel);
        n.item.isFolder = true;
        n.item.isPackage = rel.contains('.');
        return QBZTFoundItem::itemWithTreeNode(n, 99);
    };
    const FoundItemPtr app = item("Tool.app"), capital = item("Other.App"), plain = item("plain");
    struct Case {
        const char* what;
        QVariantMap dict;
        FoundItemPtr item;
        bool match;
    };
    // For kinds, whichItem is the operator and whichItem2 the kind: 2 is application, 3 is folder.
    const QVariantMap kindApp = row("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 2}});
    const QVariantMap kindFolder = row("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 3}});
    // The wanted text is longer than the name "Report.txt", so the comparison must fail cleanly
    // and not match on the part that exists.
    const QVariantMap begins = row("isName", "nameStruct", {{"whichItem", 2}, {"string", "a much longer text"}});
    const QVariantMap contains = row("isName", "nameStruct", {{"whichItem", 1}, {"string", "REPORT"}});
    const QVariantMap ext = row("isExtension", "extensionStruct", {{"whichItem", 1}, {"string", "\"jpg\""}});
    // Case matters for the bundle suffix, so ".App" is no application, but not for name texts,
    // where "REPORT" finds "Report.txt". A package does not count as a folder. Plain folders fail
    // an extension criterion, as it excludes folders altogether.
    const Case cases[] = {
        {"kind app: .app bundle", kindApp, app, true},
        {"kind app: .App is no application", kindApp, capital, false},
        {"kind folder: plain folder", kindFolder, plain, true},
        {"kind folder: package", kindFolder, app, false},
        {"excluding criterion: plain folder never", ext, plain, false},
        {"name begins with a longer text", begins, items[0], false},
        {"name contains, case ignored", contains, items[0], true},
        {"extension jpg", ext, items[1], true},
        {"extension jpg on png", ext, items[2], false},
        {"extension on an item without one", ext, items[3], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(searchWith(c.dict)->itemMatch(c.item), c.match);
    }
}

// An alias passes only the kind "alias": whatever its name says it is, it is
// no image and no document, and "is not" an image must not select it.
TEST(SmartBasketItems, AnAliasIsOfNoKindButAlias)
{
    TempTree tree;
    const FoundItemList items = makeItems(tree, {{"notes.txt"}, {"photo.jpg"}, {"link to notes.txt"}, {"link.jpg"}});
    const FoundItemPtr notes = items[0], photo = items[1], aliasNotes = items[2], aliasPhoto = items[3];
    // The flag bit alone makes an item an alias here; the files on disk are ordinary ones. Their
    // names end in .txt and .jpg so that a test by name would take them for a document and an
    // image.
    aliasNotes->setfFlags(0x8000);
    aliasPhoto->setfFlags(0x8000);
    // Most alias rows below expect no match. Were the flag not recognised, some of them could fail
    // or pass for the wrong reason, so the test stops here in that case.
    ASSERT_TRUE(aliasNotes->isAlias());
    ASSERT_FALSE(notes->isAlias());
    const auto kind = [](int which, int code) {
        return row("isKind", "kindStruct", {{"whichItem", which}, {"whichItem2", code}});
    };
    // Is and Alias share the value 1 without conflict: the first two constants go into whichItem,
    // the other three into whichItem2.
    enum { Is = 1, IsNot = 2, Alias = 1, Document = 5, Image = 7 };
    // The "is not" rows matter most. "link to notes.txt" is no image, so plain negation would
    // select it, but an alias must be turned away before the negation is applied. The ordinary
    // notes.txt passes the same criterion.
    const struct {
        const char* what;
        QVariantMap dict;
        FoundItemPtr item;
        bool match;
    } cases[] = {
        {"an alias is not an image by its name", kind(Is, Image), aliasPhoto, false},
        {"an alias is not selected by \"is not an image\"", kind(IsNot, Image), aliasNotes, false},
        {"an alias is not a document", kind(Is, Document), aliasNotes, false},
        {"an alias is not selected by \"is not a document\"", kind(IsNot, Document), aliasPhoto, false},
        {"an alias is an alias", kind(Is, Alias), aliasNotes, true},
        {"an alias fails \"is not an alias\"", kind(IsNot, Alias), aliasPhoto, false},
        {"a plain file is no alias", kind(Is, Alias), notes, false},
        {"a plain file passes \"is not an alias\"", kind(IsNot, Alias), notes, true},
        {"a plain picture is an image", kind(Is, Image), photo, true},
        {"a plain text is not an image", kind(IsNot, Image), notes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(searchWith(c.dict)->itemMatch(c.item), c.match);
    }
}

TEST(SmartBasketItems, PermissionsFollowTheEngineRule)
{
    TempTree tree;
    const FoundItemList items = makeItems(tree, {{"ro.txt"}, {"rw.txt"}, {"wo.txt"}, {"none.txt"}});
    // In the order of the items. 0622 gives the owner read and write and the others write, so it
    // meets two of the codes below. 0044 gives the owner nothing and lets everyone else read.
    const mode_t modes[] = {0400, 0600, 0622, 0044};
    // The modes change after the items were made, so the expected results hold only if permissions
    // are read from the file no earlier than the match.
    for (size_t i = 0; i < items.size(); ++i)
        ASSERT_TRUE(::chmod(QFile::encodeName(items[i]->storedRef().path).constData(), modes[i]) == 0);
    struct Case {
        int code;
        bool expect[4];   // ro, rw, wo, none
    };
    // Code 1 looks only at the owner's two bits, so 0600 and 0622 both pass. Code 3 needs the
    // write bit of the others as well, which leaves 0622. Code 4 accepts 0044, so read bits for
    // group and others do not count as access. Code 6 names no rule and selects nothing.
    const Case cases[] = {
        {1, {false, true, true, false}},   // read and write: both owner bits
        {2, {true, false, false, false}},  // read only
        {3, {false, false, true, false}},  // write only: others' and owner's write bits
        {4, {false, false, false, true}},  // no access
        {5, {true, true, true, true}},     // owned by the current user
        {6, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        auto s = searchWith(row("isPermissions", "permissionsStruct", {{"whichItem", c.code}}));
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " item " << i);
            EXPECT_EQ(s->itemMatch(items[i]), c.expect[i]);
        }
    }
    // A file that vanished fails.
    QFile::remove(items[0]->storedRef().path);
    // Code 5 accepted every item while the files existed, so a failure now can only come from the
    // missing file.
    EXPECT_FALSE(searchWith(row("isPermissions", "permissionsStruct", {{"whichItem", 5}}))->itemMatch(items[0]));
}

TEST(SmartBasketItems, SongTags)
{
    TempTree tree;
    // Durations are in seconds, and the year is kept as text. All songs share one title, so a test
    // on the song name selects every song or none.
    const auto song = [](qint32 duration, qint32 rate, const char* year) {
        SongTagData d;
        d.duration = duration;
        d.bitRate = rate;
        d.year = QString::fromLatin1(year);
        d.title = QStringLiteral("A Song");
        return d;
    };
    // Tags are handed over with the item, as the files hold only "x". note.txt gets none and must
    // stay out of every result.
    const FoundItemList items = makeItems(tree, {{"178.mp3", 0, -1, "x", song(178, 128, "1998")},
                                                 {"179.mp3", 0, -1, "x", song(179, 192, "1999")},
                                                 {"180.mp3", 0, -1, "x", song(180, 192, "1999")},
                                                 {"181.mp3", 0, -1, "x", song(181, 256, "2000")},
                                                 {"182.mp3", 0, -1, "x", song(182, 320, "2001")},
                                                 {"note.txt"}});
    struct Case {
        const char* what;
        QVariantMap dict;
        QStringList matches;
    };
    // The tolerance is exclusive: with 180 and 2, the durations 179 and 181 pass, but 178 and 182,
    // exactly 2 away, do not. With tolerance 0 the exact value must still match, so a bare
    // "difference below tolerance" is not enough. Years are compared as numbers although songs
    // hold them as text, and "a so" finds "A Song" because case is ignored.
    const Case cases[] = {
        {"180 +- 2", row("isDuration", "durationStruct", {{"whichItem", 1}, {"duration", 180}, {"tolerance", 2}}),
         {"179.mp3", "180.mp3", "181.mp3"}},
        {"180 +- 0", row("isDuration", "durationStruct", {{"whichItem", 1}, {"duration", 180}, {"tolerance", 0}}),
         {"180.mp3"}},
        {"bit rate text 192", row("isBitRate", "bitRateStruct", {{"whichItem", 1}, {"bitRate", "192"}}),
         {"179.mp3", "180.mp3"}},
        {"bit rate number 192", row("isBitRate", "bitRateStruct", {{"whichItem", 1}, {"bitRate", 192}}),
         {"179.mp3", "180.mp3"}},
        {"year 1999", row("isYear", "yearStruct", {{"whichItem", 1}, {"year", 1999}}), {"179.mp3", "180.mp3"}},
        {"year greater than 1999", row("isYear", "yearStruct", {{"whichItem", 3}, {"year", 1999}}),
         {"181.mp3", "182.mp3"}},
        {"song name begins", row("isSongName", "songNameStruct", {{"whichItem", 2}, {"string", "a so"}}),
         {"178.mp3", "179.mp3", "180.mp3", "181.mp3", "182.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Song criteria go through itemMatchTag(), separate from the itemMatch() used by the other
        // tests. Results are collected in item order, so the expected lists must follow that
        // order.
        auto s = searchWith(c.dict);
        QStringList got;
        for (const FoundItemPtr& i : items)
            if (s->itemMatchTag(i))
                got << i->name();
        EXPECT_EQ(got, c.matches);
    }
}

TEST(SmartBasketItems, Locations)
{
    TempTree tree;
    const QString T = tree.path();
    const FoundItemList items = makeItems(tree, {{"a/x/f"}, {"a/x/sub/g"}, {"b/h"}, {"m/a/x/f"}, {"c/k"}});
    // Location criteria are applied to a whole list, not item by item. Each run sorts a copy by
    // path before handing it over, then cuts the temporary folder and its slash off the results,
    // so T/a/x/f becomes "a/x/f". The final sort makes the expected lists alphabetical, whatever
    // order the search returns.
    const auto run = [&](const QVariantMap& s) {
        QBZTSmartBasketSearch search(QVariantMap{}, nullptr);
        search.setCriteriaForTests(std::make_shared<QBZTSmartBasketCriteria>(row("isLocation", "locationStruct", s)));
        FoundItemList sorted = items;
        SortItemsByKey(sorted, "Path");
        QStringList out;
        for (const FoundItemPtr& i : search.itemsMatchInPaths(sorted))
            out << i->storedRef().path.mid(T.size() + 1);
        out.sort();
        return out;
    };
    struct Case {
        const char* what;
        QVariantMap s;
        QStringList expect;
    };
    // "m/a/x/f" contains the text of the wanted folder but does not lie under it, so it must
    // survive every "not in" row. An empty "path" goes with a list in "paths". In the two-folder
    // rows searchSubFolder is not set, and a/x/sub/g is in neither result: it is not taken as
    // inside, nor is it let through as outside.
    const Case cases[] = {
        {"in a/x, no sub-folders", {{"whichItem", 1}, {"path", T + "/a/x"}}, {"a/x/f"}},
        {"in a/x with sub-folders", {{"whichItem", 1}, {"path", T + "/a/x"}, {"searchSubFolder", true}},
         {"a/x/f", "a/x/sub/g"}},
        {"not in a/x: the same path elsewhere stays", {{"whichItem", 2}, {"path", T + "/a/x"}, {"searchSubFolder", true}},
         {"b/h", "c/k", "m/a/x/f"}},
        {"not in a/x and b", {{"whichItem", 2}, {"path", ""}, {"paths", QVariantList{T + "/a/x", T + "/b"}}},
         {"c/k", "m/a/x/f"}},
        {"in a/x and b", {{"whichItem", 1}, {"path", ""}, {"paths", QVariantList{T + "/a/x", T + "/b"}}},
         {"a/x/f", "b/h"}},
        // A pane's criteria before they are stored hold the list as strings.
        {"in a/x and b, listed as strings", {{"whichItem", 1}, {"path", ""}, {"paths", QStringList{T + "/a/x", T + "/b"}}},
         {"a/x/f", "b/h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.s), c.expect);
    }
}

TEST(SmartBasketItems, AnUnreadableDateSelectsNothing)
{
    TempTree tree;
    const FoundItemList items = makeItems(tree, {{"a.txt"}});
    // Operator 4 is "is not". If unreadable text were read as some default day, nearly any file
    // would differ from that day and be selected, so this operator shows the rule best.
    EXPECT_FALSE(searchWith(row("isModified", "modifiedStruct", {{"whichItem", 4}, {"date", "not a date"}}))
                     ->itemMatch(items[0]));
    // Modified today: a file written now.
    EXPECT_TRUE(searchWith(row("isModified", "modifiedStruct", {{"whichItem", 5}, {"date", "whatever"}}))
                    ->itemMatch(items[0]));
    // Operator 6, yesterday, works without any stored date, and a file written just now does not
    // belong to that day.
    EXPECT_FALSE(searchWith(row("isModified", "modifiedStruct", {{"whichItem", 6}}))->itemMatch(items[0]));
}

TEST(SmartBasketItems, DatesBeforeAfterBetweenAndNotBetween)
{
    // Items modified (and created) on the 13th to the 17th of a month; the
    // criteria name the 14th, 15th and 16th. A day is a whole day: its first
    // and last minute are the same day.
    const QDate d13(2011, 3, 13), d14(2011, 3, 14), d15(2011, 3, 15), d16(2011, 3, 16), d17(2011, 3, 17);
    TempTree tree;
    // The times sit at the edges of the days. 13.txt and 14.txt are one minute apart but belong to
    // different days, as are 16.txt and 17.txt, while the two files of the 15th are almost a whole
    // day apart and must be treated alike.
    const FoundItemList items = makeItems(tree, {
        {.name = "13.txt", .modified = QDateTime(d13, QTime(23, 59))},
        {.name = "14.txt", .modified = QDateTime(d14, QTime(0, 0))},
        {.name = "15 early.txt", .modified = QDateTime(d15, QTime(0, 1))},
        {.name = "15 late.txt", .modified = QDateTime(d15, QTime(23, 59))},
        {.name = "16.txt", .modified = QDateTime(d16, QTime(23, 59))},
        {.name = "17.txt", .modified = QDateTime(d17, QTime(0, 0))},
    });
    // Writes a day as criteria store it, in the locale's short style. The time is lost in the
    // text, so whole-day behaviour has to come from the matching.
    auto date = [](const QDate& d) {
        return QBDateUtilities::sharedControl().localeFormattedDateStringWithDate(QDateTime(d, QTime(12, 0)),
                                                                                  QBDateStyleShort);
    };
    struct Case {
        const char* what;
        const char* flag;
        const char* structKey;
        int op; // 1 is, 2 before, 3 after, 4 is not, 7 between, 8 not between
        // An unset second date is invalid, which marks the operators that take a single day.
        QDate from, to;
        QStringList expected;
    };
    // "After the 15th" starts at midnight of the 16th, so 15 late.txt is not in it. "Between"
    // includes both named days to their last minute, which keeps 16.txt at 23:59, and "not
    // between" is its exact complement. A range from the 15th to the 15th still covers that whole
    // day.
    const Case cases[] = {
        {"modified is", "isModified", "modifiedStruct", 1, d15, {}, {"15 early.txt", "15 late.txt"}},
        {"modified before", "isModified", "modifiedStruct", 2, d15, {}, {"13.txt", "14.txt"}},
        {"modified after", "isModified", "modifiedStruct", 3, d15, {}, {"16.txt", "17.txt"}},
        {"modified is not", "isModified", "modifiedStruct", 4, d15, {}, {"13.txt", "14.txt", "16.txt", "17.txt"}},
        {"modified between, both days included", "isModified", "modifiedStruct", 7, d14, d16,
         {"14.txt", "15 early.txt", "15 late.txt", "16.txt"}},
        {"modified not between", "isModified", "modifiedStruct", 8, d14, d16, {"13.txt", "17.txt"}},
        {"created before", "isCreated", "createdStruct", 2, d14, {}, {"13.txt"}},
        {"created after", "isCreated", "createdStruct", 3, d16, {}, {"17.txt"}},
        {"created between one day", "isCreated", "createdStruct", 7, d15, d15, {"15 early.txt", "15 late.txt"}},
        {"created not between", "isCreated", "createdStruct", 8, d15, d16, {"13.txt", "14.txt", "17.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap values{{"whichItem", c.op}, {"date", date(c.from)}};
        // The second date is stored only when the case has one, so single-day criteria look as
        // they would without a range.
        if (c.to.isValid())
            values.insert("betweenDate", date(c.to));
        auto s = searchWith(row(c.flag, c.structKey, values));
        QStringList matched;
        for (const FoundItemPtr& i : items)
            if (s->itemMatch(i))
                matched << i->name();
        EXPECT_EQ(matched, c.expected);
    }
}

TEST(SmartBasketItems, TypeOrExtensionEitherLetsAnItemPassButNeverWithoutAnExtension)
{
    // Packs four letters with the first in the highest byte, the same number the criteria reader
    // gets from the quoted text 'JPEG', 0x4A504547.
    const quint32 jpeg = (quint32('J') << 24) | (quint32('P') << 16) | (quint32('E') << 8) | quint32('G');
    const quint32 tiff = (quint32('T') << 24) | (quint32('I') << 16) | (quint32('F') << 8) | quint32('F');
    TempTree tree;
    // Type and extension are set against each other: typed.png has only the wanted type,
    // untyped.jpg only the wanted extension, both.jpg has both and the last file neither. "typed"
    // has the type but no extension at all.
    const FoundItemList items = makeItems(tree, {
        {.name = "typed.png", .type = jpeg},
        {.name = "untyped.jpg"},
        {.name = "typed", .type = jpeg},
        {.name = "other.png", .type = tiff},
        {.name = "both.jpg", .type = jpeg},
        {.name = "untyped.png"},
    });
    const QVariantMap typeIs{{"whichItem", 1}, {"string", "'JPEG'"}};
    const QVariantMap typeNot{{"whichItem", 2}, {"string", "'JPEG'"}};
    const QVariantMap extIs{{"whichItem", 1}, {"string", "\"jpg\""}};
    const QVariantMap extNot{{"whichItem", 2}, {"string", "\"jpg\""}};
    struct Case {
        const char* what;
        QVariantMap type, extension; // empty: no such criterion
        QStringList expected;
    };
    // With both criteria, one is enough: both.jpg fails "type is not JPEG" but passes by its
    // extension, and typed.png fails both and is left out. "typed" passes while the type stands
    // alone, yet drops out of each row that also has an extension criterion, even where its type
    // matches. An item without a type passes "type is not".
    const Case cases[] = {
        {"type is alone", typeIs, {}, {"typed.png", "typed", "both.jpg"}},
        {"extension is alone", {}, extIs, {"untyped.jpg", "both.jpg"}},
        {"type is or extension is", typeIs, extIs, {"typed.png", "untyped.jpg", "both.jpg"}},
        {"type is not or extension is", typeNot, extIs, {"untyped.jpg", "other.png", "both.jpg", "untyped.png"}},
        {"type is or extension is not", typeIs, extNot, {"typed.png", "other.png", "both.jpg", "untyped.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap dict;
        // An unused criterion is left out entirely. Adding its flag with empty values would switch
        // it on without an operator.
        if (!c.type.isEmpty())
            dict.insert(row("isType", "typeStruct", c.type));
        if (!c.extension.isEmpty())
            dict.insert(row("isExtension", "extensionStruct", c.extension));
        auto s = searchWith(dict);
        QStringList matched;
        for (const FoundItemPtr& i : items)
            if (s->itemMatch(i))
                matched << i->name();
        EXPECT_EQ(matched, c.expected);
    }
}

TEST(SmartBasketItems, PhotoData)
{
    TempTree tree;
    // Latitude is a positive number with the hemisphere beside it, so 48.55 N and 48.55 S differ
    // only in the letter.
    const auto photo = [](double lat, const char* ref, int w, int h, const char* camera) {
        ExifTagData e;
        e.latitude = lat;
        e.latitudeRef = QString::fromLatin1(ref);
        e.width = w;
        e.height = h;
        e.camera = QString::fromLatin1(camera);
        return e;
    };
    // The values are set by hand (the files hold no metadata), so every case
    // gets fresh items before a lazy read could replace them.
    const auto fresh = [&] {
        return makeItems(tree, {{"n4855.jpg", 0, -1, "x", {}, photo(48.55, "N", 800, 600, "")},
                                {"s4855.jpg", 0, -1, "x", {}, photo(48.55, "S", 1024, 768, "")},
                                {"n487.jpg", 0, -1, "x", {}, photo(48.7, "N", 799, 1200, "")},
                                {"n485.jpg", 0, -1, "x", {}, photo(48.5, "N", 2000, 500, "")}});
    };
    // Asks for 48 degrees 30 minutes north, which is 48.5. The tolerance is turned into whole
    // minutes, and adding 0.5 before cutting off keeps 0.1 degrees at 6 minutes even if the
    // product comes out just below 6. A tolerance of 0 also clears isTolerance.
    const auto latitude = [](int code, double tolerance) {
        const int minutes = int(tolerance * 60 + 0.5);
        return row("isLatLocationTaken", "locationLatTakenStruct",
                   {{"latitudeWhichItem", code}, {"latitudeDegressValue", 48}, {"latitudeMinutesValue", 30},
                    {"latitudeSecondValue", 0.0}, {"latitudeRef", "N"}, {"isTolerance", tolerance > 0},
                    {"toleranceDegressValue", 0}, {"toleranceMinutesValue", minutes}, {"toleranceSecondValue", 0.0}});
    };
    // Width and height carry opposite operators, 2 for less and 3 for greater, so a mix-up of the
    // two would change the result.
    QVariantMap widthLessHeightGreater = row("isWidthPixelsSize", "pixelsWidthStruct", {{"whichItem", 2}, {"width", 1000}});
    widthLessHeightGreater.insert(row("isHeightPixelsSize", "pixelsHeightStruct", {{"whichItem", 3}, {"height", 700}}));
    struct Case {
        const char* what;
        QVariantMap dict;
        QStringList matches;
    };
    // With 6 minutes of tolerance 48.55 N is 0.05 away and passes, 48.7 is 0.2 away and fails, and
    // 48.55 S fails by hemisphere. Both size criteria must hold: 799 x 1200 does, 800 x 600 is too
    // low and 1024 x 768 too wide. The range includes its ends, so 800 and 1024 pass and 799 does
    // not. Portrait means higher than wide.
    const Case cases[] = {
        {"latitude 48.5 N +- 0.1", latitude(1, 0.1), {"n4855.jpg", "n485.jpg"}},
        {"latitude 48.5 N +- 0", latitude(1, 0), {"n485.jpg"}},
        {"width below 1000, height above 700", widthLessHeightGreater, {"n487.jpg"}},
        {"width between 800 and 1024", row("isWidthPixelsSize", "pixelsWidthStruct",
                                           {{"whichItem", 7}, {"width", 800}, {"widthBetween", 1024}}),
         {"n4855.jpg", "s4855.jpg"}},
        {"orientation portrait", row("isOrientation", "orientationStruct", {{"whichItem", 1}, {"whichItem2", 2}}),
         {"n487.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = searchWith(c.dict);
        QStringList got;
        // The list returned by fresh() lives until the loop ends, so the items stay valid while
        // they are matched, and the next case starts from new ones.
        for (const FoundItemPtr& i : fresh())
            if (s->itemMatch(i))
                got << i->name();
        EXPECT_EQ(got, c.matches);
    }
}
