// Reading smart-basket criteria dictionaries: summary flags, operators,
// values, wrong types, relative days and the is-in hand-off.
#include "SmartSupport.h"

#include "baskets/QBZTSmartBasketCriteria.h"
#include "engine/CriteriaReading.h"
#include "foundation/QBDateUtilities.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::smart;

namespace {

// Makes a dictionary with one criterion: its on/off flag and, under a key of its own beside the
// flag, the dictionary of its values. Rows of different criteria share no keys, so a test can
// merge several into one dictionary.
QVariantMap row(const QString& flag, const QString& structKey, const QVariantMap& values)
{
    return {{flag, true}, {structKey, values}};
}

// Criteria hold days as text in the locale's short style, so the tests produce that text with the
// application's own formatter instead of a fixed pattern. Noon is only a carrier for the day.
QString shortDate(const QDate& d)
{
    return QBDateUtilities::sharedControl().localeFormattedDateStringWithDate(QDateTime(d, QTime(12, 0)),
                                                                              QBDateStyleShort);
}

} // namespace

TEST(SmartBasketCriteria, SummaryFlagsOfSingleRows)
{
    // Rows fill this struct by position, so the eight flags must keep this order. A flag left off
    // the end of a row would read as false without a compile error.
    struct Case {
        const char* what;
        QVariantMap dict;
        bool searchGroup, excludeFolder, songTags, photoTag, allButOne, eachReport, eachBitRate, checked;
    };
    // Both report-group rows expect eachReport, but only whichItem 1 is "all but one". For kinds,
    // whichItem 1 is "is" and 2 "is not", while whichItem2 names the kind: 3 folder, 1 alias. Only
    // "is folder" keeps folders in; "is not folder" and "is alias" both set excludeFolder. The
    // coordinate rows differ there too: false for latitude, true for longitude.
    const Case cases[] = {
        {"all but one", row("isReportGroup", "reportGroupStruct", {{"whichItem", 1}}), true, false, false, false, true,
         true, false, false},
        {"one of each", row("isReportGroup", "reportGroupStruct", {{"whichItem", 0}}), true, false, false, false, false,
         true, false, false},
        {"bit-rate group", row("isBitRateGroup", "bitRateGroupStruct", {{"whichItem", 1}, {"whichItem2", 2}}), false,
         true, true, false, false, false, true, false},
        {"latitude only", row("isLatLocationTaken", "locationLatTakenStruct", {{"latitudeWhichItem", 1}}), false,
         false, false, true, false, false, false, true},
        {"longitude", row("isLonLocationTaken", "locationLonTakenStruct", {{"longitudeWhichItem", 1}}), false, true,
         false, true, false, false, false, true},
        {"kind is folder", row("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 3}}), false, false, false,
         false, false, false, false, true},
        {"kind is not folder", row("isKind", "kindStruct", {{"whichItem", 2}, {"whichItem2", 3}}), false, true, false,
         false, false, false, false, true},
        {"kind is alias", row("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 1}}), false, true, false, false,
         false, false, false, true},
        {"duplicate in", row("isDuplicateIn", "duplicateInStruct", {{"whichItem", 1}, {"whichItems", QVariantList{11}}}),
         true, false, false, false, false, false, false, false},
        {"year", row("isYear", "yearStruct", {{"whichItem", 1}, {"year", 1999}}), false, true, true, false, false,
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QBZTSmartBasketCriteria m(c.dict);
        EXPECT_EQ(m.isSearchGroup(), c.searchGroup);
        EXPECT_EQ(m.excludeFolder(), c.excludeFolder);
        EXPECT_EQ(m.isSongTags(), c.songTags);
        EXPECT_EQ(m.isPhotoTag(), c.photoTag);
        EXPECT_EQ(m.isEachAllButOne(), c.allButOne);
        EXPECT_EQ(m.isEachReport(), c.eachReport);
        EXPECT_EQ(m.isEachBitRate(), c.eachBitRate);
        EXPECT_EQ(m.alreadyChecked(), c.checked);
    }
    // The same empty value dictionary is refused for a priority group and accepted for a report
    // group, so validity depends on the kind of criterion and not just on the flag being set.
    EXPECT_FALSE(QBZTSmartBasketCriteria::criteriaIsValid(row("isPriorityGroup", "priorityGroupStruct", {})));
    EXPECT_TRUE(QBZTSmartBasketCriteria::criteriaIsValid(row("isReportGroup", "reportGroupStruct", {})));
}

TEST(SmartBasketCriteria, ValuesAreReadyToCompare)
{
    // Many criteria go into one dictionary, which also shows that reading one of them does not
    // disturb the others.
    QVariantMap d;
    // The number 0 under "string" stands where a text would be. The name must then come out empty,
    // not as "0", while whichItem 7 with whichItem2 1 selects "ends with a number, before the
    // extension".
    d.insert(row("isName", "nameStruct",
                 {{"whichItem", 7}, {"string", 0}, {"whichItem2", 1}, {"arraySeparators", QVariantList{"_", "-"}}}));
    d.insert(row("isType", "typeStruct", {{"whichItem", 1}, {"string", "'JPEG','TIFF',"}}));
    d.insert(row("isExtension", "extensionStruct", {{"whichItem", 1}, {"string", "\"jpg\",\"JPG\""}}));
    d.insert(row("isLatLocationTaken", "locationLatTakenStruct",
                 {{"latitudeWhichItem", 1}, {"latitudeDegressValue", 48}, {"latitudeMinutesValue", 51},
                  {"latitudeSecondValue", 30.0}, {"latitudeRef", "N"}, {"isTolerance", true},
                  {"toleranceDegressValue", 0}, {"toleranceMinutesValue", 1}, {"toleranceSecondValue", 0.0}}));
    d.insert(row("isWidthPixelsSize", "pixelsWidthStruct", {{"whichItem", 2}, {"width", 800}}));
    d.insert(row("isHeightPixelsSize", "pixelsHeightStruct", {{"whichItem", 3}, {"height", 600}}));
    d.insert(row("isPriorityGroup", "priorityGroupStruct",
                 {{"whichItem", 0},
                  {"locsInfo", QVariantList{QVariantMap{{"ferrowLabel", 0}, {"priority", 2}},
                                            QVariantMap{{"ferrowLabel", 1}, {"priority", 0}}}}}));
    // A non-empty basket list is what turns isDoNotRAlreadyInBasket() on; the next test expects an
    // empty list to leave it off.
    d.insert("basketArray", QVariantList{1001});
    const QBZTSmartBasketCriteria m(d);
    EXPECT_TRUE(m.name().isEmpty());
    EXPECT_EQ(m.separatorsCount(), 2);
    EXPECT_TRUE(m.isBeforeExtension());
    EXPECT_TRUE(m.isNameEndWithNumber());
    EXPECT_EQ(m.typesCount(), 2);   // the trailing comma is no type 0
    // The first letter lands in the highest byte: J 0x4A, P 0x50, E 0x45, G 0x47 give 0x4A504547.
    EXPECT_EQ(m.types().front(), 0x4A504547u);
    // Extensions lose their quotes but keep their case, and spellings that differ only in case
    // both stay in the list.
    EXPECT_EQ(m.extensions(), QStringList({"jpg", "JPG"}));
    // 48 degrees, 51 minutes and 30 seconds are 48 + 51/60 + 30/3600 = 48.858333, positive for
    // north. The tolerance of one minute is 1/60 of a degree.
    EXPECT_NEAR(m.latitude(), 48.858333, 1e-6);
    EXPECT_NEAR(m.locationTolerance(), 1.0 / 60.0, 1e-9);
    // Width and height each keep their own operator.
    EXPECT_TRUE(m.isWidthLess());
    EXPECT_FALSE(m.isWidthGreater());
    EXPECT_TRUE(m.isHeightGreater());
    EXPECT_FALSE(m.isHeightLess());
    ASSERT_EQ(m.priorityCount(), 2u);
    // Entries are ordered by rising priority, not as stored: label 1 with priority 0 comes before
    // label 0 with priority 2. Priority 0 is a real value, since both entries are counted.
    EXPECT_EQ(m.priorities().first().toMap().value("ferrowLabel").toInt(), 1);
    EXPECT_TRUE(m.isDoNotRAlreadyInBasket());

    // A composed accented letter is held decomposed.
    const QBZTSmartBasketCriteria accent(row("isName", "nameStruct", {{"whichItem", 1}, {"string", QString::fromUtf8("caf\u00e9")}}));
    EXPECT_EQ(accent.name(), QString::fromUtf8("cafe\u0301"));

    // One path in "paths" is still several locations.
    const QBZTSmartBasketCriteria locs(row("isLocation", "locationStruct", {{"whichItem", 1}, {"path", ""}, {"paths", QVariantList{"/x/y"}}}));
    EXPECT_TRUE(locs.isMultipleLocations());
    EXPECT_EQ(locs.location().toStringList(), QStringList{"/x/y"});
}

TEST(SmartBasketCriteria, WrongTypesReadAsAbsentAndBitRateTextIsANumber)
{
    // Each flag is good but its values are not: an operator given as text, a size given as a list,
    // an operator given as a dictionary. The criterion stays on, yet has no operator and a zero
    // value, so neither "is" nor "is not" may be reported.
    QVariantMap d;
    d.insert(row("isSize", "sizeStruct", {{"whichItem", "1"}, {"size", QVariantList{1, 2}}}));
    d.insert(row("isLabel", "labelStruct", {{"whichItem", QVariantMap{}}}));
    d.insert("isKind", true);   // no sub-dictionary
    d.insert("basketArray", QVariantList{});
    const QBZTSmartBasketCriteria m(d);
    EXPECT_TRUE(m.isSize());
    EXPECT_FALSE(m.isSizeIs());
    EXPECT_EQ(m.sizeValue(), 0u);
    EXPECT_FALSE(m.isLabelIs() || m.isLabelNot());
    EXPECT_FALSE(m.isKindIs() || m.isKindNot());
    EXPECT_TRUE(m.excludeFolder());
    EXPECT_FALSE(m.isDoNotRAlreadyInBasket());

    // The bit rate is the exception to the strict typing above: text and both integer widths must
    // give the same number.
    for (const QVariant& rate : {QVariant("192"), QVariant(192), QVariant(qlonglong(192))}) {
        const QBZTSmartBasketCriteria r(row("isBitRate", "bitRateStruct", {{"whichItem", 1}, {"bitRate", rate}}));
        EXPECT_TRUE(r.isBitRateIs());
        EXPECT_EQ(r.bitRate(), 192);
    }
    // The whole text has to be a number. "128k" is not cut down to 128, and the operator is
    // dropped along with the value.
    const QBZTSmartBasketCriteria bad(row("isBitRate", "bitRateStruct", {{"whichItem", 1}, {"bitRate", "128k"}}));
    EXPECT_FALSE(bad.isBitRateIs());
}

TEST(SmartBasketCriteria, DatesAreDaysAndTodayIsTheDayOfReading)
{
    const QDate first(2010, 1, 1), last(2010, 1, 31);
    const QBZTSmartBasketCriteria between(row(
        "isModified", "modifiedStruct", {{"whichItem", 7}, {"date", shortDate(first)}, {"betweenDate", shortDate(last)}}));
    EXPECT_FALSE(between.hasUnreadableDate());
    // From the 1st to the 31st is 30 days, 2592000 seconds. Comparing the difference keeps the
    // check free of absolute times, and shows that the upper value is not moved on to the end of
    // the last day.
    EXPECT_EQ(between.modBetweenSecs() - between.modSecs(), 30 * 86400);

    // The stored text of "today" is an old day: the reader takes the present day.
    const QBZTSmartBasketCriteria today(
        row("isModified", "modifiedStruct", {{"whichItem", 5}, {"date", shortDate(QDate(2001, 5, 5))}}));
    EXPECT_TRUE(today.isModifiedToday());
    EXPECT_EQ(today.modSecs(), criteriaRelativeDay(0));
    // Operator 6 means yesterday and takes its day from the clock, so text that cannot be parsed
    // is no error here.
    const QBZTSmartBasketCriteria yesterday(row("isCreated", "createdStruct", {{"whichItem", 6}, {"date", "garbage"}}));
    EXPECT_EQ(yesterday.createdSecs(), criteriaRelativeDay(1));
    EXPECT_FALSE(yesterday.hasUnreadableDate());

    // Operator 2 does need the stored day, so text that cannot be parsed is reported. The
    // criterion still counts in alreadyChecked() and is not dropped.
    const QBZTSmartBasketCriteria unreadable(row("isModified", "modifiedStruct", {{"whichItem", 2}, {"date", "the day after"}}));
    EXPECT_TRUE(unreadable.hasUnreadableDate());
    EXPECT_TRUE(unreadable.alreadyChecked());
}

TEST(SmartBasketCriteria, EqualityIgnoresNameAndLoadAlways)
{
    QVariantMap a = row("isReportGroup", "reportGroupStruct", {{"whichItem", 1}});
    QVariantMap b = a;
    a.insert("basketName", "one");
    a.insert("loadAlways", true);
    b.insert("basketName", "two");
    // The model is built from one dictionary and compared with the other. Besides the different
    // names, loadAlways is missing from b altogether, and that must not count either; an extra
    // criterion flag must.
    const QBZTSmartBasketCriteria m(a);
    EXPECT_TRUE(m.isCriteriaEqualTo(b));
    b.insert("isLabel", true);
    EXPECT_FALSE(m.isCriteriaEqualTo(b));
}

TEST(SmartBasketCriteria, IsInListsAreHandedOverOnce)
{
    TempTree tree;
    const FoundItemList songs = makeItems(tree, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
    // Packs items as the criterion stores them: one library entry whose "child" list holds the
    // item pointers themselves in variants.
    const auto isIn = [](const FoundItemList& items) {
        QVariantList child;
        for (const FoundItemPtr& i : items)
            child << QVariant::fromValue(i);
        return row("isiTunesIsIn", "iTunesIsInStruct",
                   {{"whichItem", 1}, {"libArray", QVariantList{QVariantMap{{"name", "list"}, {"child", child}}}}});
    };
    // The slots are static and shared by all criteria objects, so a list left over from another
    // test would be taken by the first object here.
    QBZTSmartBasketCriteria::clearHandOffSlots();
    const QBZTSmartBasketCriteria first(isIn({songs[0], songs[1]}));
    EXPECT_EQ(first.iTunesIsInItems().size(), 2u);
    EXPECT_TRUE(QBZTSmartBasketCriteria::AppSuppAlreadyCreated());
    // Reading the first criteria left its list in the slot. This one asks for c.mp3 but receives
    // a.mp3 and b.mp3, which empties the slot, so the third object reads its own list again.
    const QBZTSmartBasketCriteria second(isIn({songs[2]}));   // takes the slot's list
    EXPECT_EQ(namesOf(second.iTunesIsInItems()), QStringList({"a.mp3", "b.mp3"}));
    EXPECT_FALSE(QBZTSmartBasketCriteria::AppSuppAlreadyCreated());
    const QBZTSmartBasketCriteria third(isIn({songs[2]}));
    EXPECT_EQ(namesOf(third.iTunesIsInItems()), QStringList({"c.mp3"}));
    // The third object was built with the slot empty, so its list may be waiting there now.
    // Clearing keeps it away from later tests.
    QBZTSmartBasketCriteria::clearHandOffSlots();
}
