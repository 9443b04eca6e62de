/*
 * Checks how a dictionary of search settings turns into the answers QBZTSearchCriteria gives. A
 * test builds the dictionary, mostly with on() and merged(), constructs the model from it and asks
 * its accessors; one test first sends the dictionary through a property list file. The larger
 * tests are tables whose rows pair a dictionary with the expected answers, and the others follow
 * lists, dates and defaults step by step. The date texts depend on the default locale, which the
 * writing and the reading side must share.
 */
#include "TestSupport.h"

#include "engine/CriteriaKeys.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/GlobalState.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

using namespace ferrow;

namespace {

// Builds the settings of one criterion: the flag set to true and, beside it, the values under the
// key sub. on("isName", "nameStruct", {{"isSame", true}}) gives isName = true and nameStruct =
// {isSame = true}. An empty sub leaves the flag alone and drops values.
QVariantMap on(const QString& flag, const QString& sub, const QVariantMap& values)
{
    QVariantMap d{{flag, true}};
    if (!sub.isEmpty())
        d.insert(sub, values);
    return d;
}

// Copies the top-level keys in order, so a later part replaces an earlier one with the same key.
// Nested dictionaries are replaced whole, not combined: two parts that both carry sizeStruct keep
// only the second, so put all values of one criterion into a single on().
QVariantMap merged(std::initializer_list<QVariantMap> parts)
{
    QVariantMap d;
    for (const QVariantMap& p : parts)
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            d.insert(it.key(), it.value());
    return d;
}

// Writes the date as the default locale does, since the model reads dates as text. Where the short
// form has only two digits for the year, the century must be restored on reading for the 2009 and
// 2045 dates below to come out right.
QString shortDate(const QDate& d)
{
    return QLocale().toString(d, QLocale::ShortFormat);
}

// Midnight in UTC, counted in seconds from 1 January 1904: the added 2082844800 is the 24107 days
// from there to 1 January 1970, times 86400. Using UTC keeps the result the same in every time
// zone, and 64 bits hold dates past 2040.
qint64 classicMidnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() + 2082844800;
}

} // namespace

TEST(SearchCriteria, EveryFlagOffLooksForDeadRecordsOfVisibleItems)
{
    QVariantMap empty;
    // The flags are present but false, so the model must look at their value and not just at
    // whether the key exists.
    for (const QString& f : criteria::allCriterionFlags())
        empty.insert(f, false);
    empty.insert("songOptionsStruct", QVariantMap{{"isMp3", true}, {"isAAC", true}});
    const QBZTSearchCriteria c(empty);
    EXPECT_TRUE(c.isOnlyDead());
    EXPECT_TRUE(c.isOnlyContent());
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(c.isInvisible());
    EXPECT_FALSE(c.isSameSearch());
    EXPECT_FALSE(c.isUniqueSearch());
    EXPECT_FALSE(c.excludeFolder());
    EXPECT_FALSE(c.isMP3()); // read only for a song search
    // Pins the length of the flag list, so adding or removing a criterion flag means changing this
    // number too.
    EXPECT_EQ(criteria::allCriterionFlags().size(), 27);
}

// Each row sets a comparison flag and looks at the modes derived from it, above all whether the
// search as a whole counts as a search for sames or for uniques.
TEST(SearchCriteria, ComparisonModes)
{
    struct Case {
        const char* what;
        QVariantMap dict;
        std::function<bool(const QBZTSearchCriteria&)> check;
    };
    // A size comparison needs isSameData or a like choice: isSame alone compares nothing, though
    // the size criterion still leaves folders out. isOnlySameDuration holds while duration is the
    // sole comparison and goes off once same name joins it. A unique name still counts as
    // isOnlyContent, while a same name does not. Comparing folder contents is a duplicate search
    // that has to keep folders.
    const Case cases[] = {
        {"same wins over unique", on("isName", "nameStruct", {{"isSame", true}, {"isUnique", true}}),
         [](const auto& c) { return c.isSameName() && !c.isUniqueName() && c.isSameSearch() && !c.isOnlyContent(); }},
        {"unique name", on("isName", "nameStruct", {{"isUnique", true}}),
         [](const auto& c) { return c.isUniqueName() && c.isUniqueSearch() && c.isOnlyContent(); }},
        {"same size without data or resource has no effect", on("isSize", "sizeStruct", {{"isSame", true}}),
         [](const auto& c) { return !c.isSameSize() && !c.isSameSearch() && c.excludeFolder(); }},
        {"same size with data", on("isSize", "sizeStruct", {{"isSame", true}, {"isSameData", true}}),
         [](const auto& c) { return c.isSameSize() && c.isSameDataSize() && c.isSameSearch(); }},
        {"same duration alone", on("isDuration", "durationStruct", {{"isSame", true}, {"tolerance", 2}}),
         [](const auto& c) { return c.isOnlySameDuration() && c.durationTolerance() == 2 && c.isSongTags(); }},
        {"same duration and same name",
         merged({on("isDuration", "durationStruct", {{"isSame", true}}), on("isName", "nameStruct", {{"isSame", true}})}),
         [](const auto& c) { return !c.isOnlySameDuration(); }},
        {"same camera counts no value operator",
         on("isCameraModel", "cameraModelStruct", {{"isSame", true}, {"cameraWhichItem", 2}}),
         [](const auto& c) { return !c.isCameraModel() && c.isSameSearch() && c.cameraTag() == 2; }},
        {"same pixels reads the dimensions",
         on("isPixelsSize", "pixelsSizeStruct", {{"isSame", true}, {"isSameWidth", true}}),
         [](const auto& c) { return c.isSamePixelsSize() && c.isSameWidthPixelsSize() && !c.isSameHeightPixelsSize(); }},
        {"folder content compare is a duplicate search", on("isFolder", "folderStruct", {{"compareContent", true}}),
         [](const auto& c) { return c.isFolderCompareContent() && c.isSameSearch() && !c.excludeFolder(); }},
    };
    for (const Case& k : cases) {
        const QBZTSearchCriteria c(k.dict);
        // The checks join many conditions into one result, so the row's text is what tells which
        // case failed.
        EXPECT_TRUE(k.check(c)) << k.what;
        // A single criterion switched on is enough to end the dead record search that all flags
        // off stands for.
        EXPECT_FALSE(c.isOnlyDead()) << k.what;
    }
}

// The whichItem codes have no common meaning: each dictionary has its own table. Between is 4 for
// data and resource sizes but 7 for pixels and latitude, and 4 for pixels sets no operator at all.
// A code moved from one criterion to another therefore has to be looked up again.
TEST(SearchCriteria, ValueOperatorsAndCodesOutsideTheirTables)
{
    struct Case {
        const char* what;
        QVariantMap dict;
        // Takes the finished model, so a row can test several accessors together, including those
        // that must stay false.
        std::function<bool(const QBZTSearchCriteria&)> check;
    };
    // The ligature in the name is one character and becomes the two letters f and i, which makes
    // "file". The creator '8BIM' is packed with its first character highest: 38, 42, 49, 4D give
    // 0x3842494D. 45 degrees and 30 minutes are 45 + 30/60 = 45.5, and a reference of S does not
    // make the value negative. A tolerance of 36 seconds is 36/3600 = 0.01, which binary fractions
    // cannot hold exactly, hence the margin of 1e-7. With both sizes set, the total of 5000 is
    // used and the data size of 7 ignored.
    const Case cases[] = {
        {"name ends with, normalized",
         on("isName", "nameStruct", {{"whichItem", 3}, {"string", QString::fromUtf8("ﬁle")}}),
         [](const auto& c) { return c.isNameEnd() && c.name() == "file"; }},
        {"name expression in characters",
         on("isName", "nameStruct", {{"isExcludeExpression", true}, {"separators", "-_"}, {"differences", "0"}}),
         [](const auto& c) { return c.separatorsCount() == 2 && c.separators() == QStringList{"-", "_"} && c.differencesCount() == 1; }},
        {"a number where text belongs counts as absent",
         on("isName", "nameStruct", {{"whichItem", 1}, {"string", 0}}),
         [](const auto& c) { return c.isNameContains() && c.name().isEmpty(); }},
        {"range code 4 sets no operator",
         on("isPixelsSize", "pixelsSizeStruct", {{"whichItem", 4}, {"isWidth", true}, {"width", 640}}),
         [](const auto& c) { return c.isPixelsWidthSize() && !c.isPixelsIs() && !c.isPixelsLess() && !c.isPixelsGreater() && !c.isPixelsBetween() && !c.isPixelsNotBetween() && c.isPhotoTag(); }},
        {"pixel between reads upper bounds of the chosen dimension only",
         on("isPixelsSize", "pixelsSizeStruct", {{"whichItem", 7}, {"isHeight", true}, {"height", 100}, {"heightBetween", 200}, {"width", 5}}),
         [](const auto& c) { return c.isPixelsBetween() && c.pixelsHeight() == 100 && c.pixelsBetHeight() == 200 && c.pixelsWidth() == 0; }},
        {"visibility unknown code: both",
         on("isVisibility", "visibilityStruct", {{"whichItem", 9}}),
         [](const auto& c) { return c.isVisible() && c.isInvisible(); }},
        {"visibility 1: invisible only",
         on("isVisibility", "visibilityStruct", {{"whichItem", 1}}),
         [](const auto& c) { return !c.isVisible() && c.isInvisible(); }},
        {"special 0 is compressed files", on("isSpecial", "specialStruct", {{"whichItem", 0}}),
         [](const auto& c) { return c.isCompressedFile() && c.excludeFolder(); }},
        {"special 1: temporary folders visible or not", on("isSpecial", "specialStruct", {{"whichItem", 1}}),
         [](const auto& c) { return c.isTempFolder() && c.isInvisible() && c.isVisible(); }},
        {"special 3 compares names without extension", on("isSpecial", "specialStruct", {{"whichItem", 3}}),
         [](const auto& c) { return c.isUnusedPrefsFile() && c.noExtensionCompare() && c.excludeFolder(); }},
        {"total size wins over data",
         on("isSize", "sizeStruct", {{"isCustomTotal", true}, {"whichTotalItem", 2}, {"totalSize", qint64(5000)},
                                     {"isCustomData", true}, {"whichDataItem", 3}, {"dataSize", 7}}),
         [](const auto& c) { return c.isTotalSize() && c.isSizeLess() && !c.isDataSize() && !c.isSizeGreater() && c.sizeValue() == 5000; }},
        {"data and resource between take their own bounds",
         on("isSize", "sizeStruct", {{"isCustomData", true}, {"whichDataItem", 4}, {"dataSize", 10}, {"dataBSize", 20},
                                     {"isCustomRes", true}, {"whichResItem", 4}, {"resSize", 30}, {"resBSize", 40}}),
         [](const auto& c) { return c.isSizeBetween() && c.isResSizeBetween() && c.sizeValue() == 10 && c.sizeBetweenValue() == 20 && c.sizeResValue() == 30 && c.sizeResBetweenValue() == 40; }},
        {"upper bound read only for between codes",
         on("isSize", "sizeStruct", {{"isCustomData", true}, {"whichDataItem", 1}, {"dataSize", 10}, {"dataBSize", 20}}),
         [](const auto& c) { return c.isSizeIs() && c.sizeBetweenValue() == 0; }},
        {"skip amounts absent read as 0",
         on("isContent", "contentStruct", {{"isData", true}, {"skipData", true}}),
         [](const auto& c) { return c.isCompareContent() && c.isDataContent() && c.isSkipData() && c.skipDataValue() == 0 && c.isSize(); }},
        {"kind not folder excludes folders",
         on("isKind", "kindStruct", {{"whichItem", 1}, {"whichItem2", 2}}),
         [](const auto& c) { return c.isKindIs() && c.isKindApplication() && c.excludeFolder() && c.isBothApp(); }},
        {"kind folder keeps folders",
         on("isKind", "kindStruct", {{"whichItem", 2}, {"whichItem2", 3}}),
         [](const auto& c) { return c.isKindNot() && c.isKindFolder() && !c.excludeFolder(); }},
        {"label value and operator",
         on("isLabel", "labelStruct", {{"whichItem", 2}, {"whichItem2", 6}}),
         [](const auto& c) { return c.isLabelNot() && c.whichLabel() == 6; }},
        {"camera list trimmed",
         on("isCameraModel", "cameraModelStruct", {{"whichItem", 4}, {"string", "Canon EOS, Nikon D70"}}),
         [](const auto& c) { return c.isCameraModelIs() && c.cameraMakeModel() == QStringList{"Canon EOS", "Nikon D70"} && c.isCameraModel(); }},
        {"creator code", on("isCreator", "creatorStruct", {{"whichItem", 1}, {"string", "'8BIM'"}}),
         [](const auto& c) { return c.isCreatorIs() && c.creator() == 0x3842494Du; }},
        {"song options only with a song criterion",
         merged({on("isYear", "yearStruct", {{"whichItem", 2}, {"year", 1999}}),
                 QVariantMap{{"songOptionsStruct", QVariantMap{{"isMp3", true}, {"isPlaylist", true}, {"playlistName", "Dupes"}}}}}),
         [](const auto& c) { return c.isYearLess() && c.year() == 1999 && c.isMP3() && !c.isAAC() && c.isPlaylist() && c.playlistName() == "Dupes"; }},
        {"coordinates to decimal degrees",
         on("isLocationTaken", "locationTakenStruct",
            {{"isLatitude", true}, {"latitudeWhichItem", 7}, {"latitudeDegressValue", 45}, {"latitudeMinutesValue", 30},
             {"latitudeSecondValue", 0.0}, {"latitudeRef", "S"}, {"latitudeBetDegressValue", 46},
             {"isTolerance", true}, {"toleranceSecondValue", 36.0}}),
         [](const auto& c) { return c.isLatitudeLocation() && c.isLatitudeBetween() && c.latitude() == 45.5 && c.latitudeRef() == "S" && c.latitudeBetween() == 46.0 && std::abs(c.locationTolerance() - 0.01) < 1e-7 && c.isLocationTaken(); }},
        {"excluded libraries by tag, iPod included",
         QVariantMap{{"ExcludedApps", QVariantList{QVariantMap{{"tag", 2}, {"x", 1}}, QVariantMap{{"tag", 9}}, QVariantMap{{"tag", 5}}}}},
         [](const auto& c) { return c.excludeiPodItems() && c.excludeiPodItemsDict().value("x").toInt() == 1 && c.excludeMailsItems() && !c.excludeiTunesItems(); }},
    };
    // These rows also fix what is left unread: a bound outside a between code reads as 0, as does
    // the width when only the height is chosen. A missing skip amount is 0, and missing minutes
    // and seconds leave 46 degrees at 46.0. The excluded libraries are found by their tag and not
    // by their place in the list, and the matching entry is handed back with its other keys.
    for (const Case& k : cases) {
        const QBZTSearchCriteria c(k.dict);
        EXPECT_TRUE(k.check(c)) << k.what;
    }
}

TEST(SearchCriteria, TypeAndExtensionLists)
{
    // The list is text with each extension in double quotes and commas between; the quotes are not
    // part of the result.
    const QBZTSearchCriteria ext(on("isExtension", "extensionStruct", {{"whichItem", 1}, {"string", "\"jpg\",\"tif\""}}));
    // The extra parentheses are needed: without them the macro would take the comma inside the
    // braces as the start of another argument.
    EXPECT_EQ(ext.extensions(), (QStringList{"jpg", "tif"}));
    EXPECT_TRUE(ext.isExtensionIs());
    EXPECT_TRUE(ext.excludeFolder());
    EXPECT_TRUE(ext.extensionNedeed());

    // Types are quoted with single quotes and packed four characters to a number: J, P, E, G are
    // 4A, 50, 45, 47, giving 0x4A504547.
    const QBZTSearchCriteria types(on("isType", "typeStruct", {{"whichItem", 2}, {"string", "'JPEG','TIFF',"}}));
    EXPECT_EQ(types.typesCount(), 2); // the trailing comma adds no type 0
    EXPECT_EQ(types.types(), (std::vector<quint32>{0x4A504547u, 0x54494646u}));
    EXPECT_TRUE(types.isTypeNot());

    // A bare word without quotes names a built-in group, which expands to its whole list.
    const QBZTSearchCriteria images(on("isType", "typeStruct", {{"whichItem", 1}, {"string", "Images"}}));
    EXPECT_EQ(images.typesCount(), 30);
    // The count and the list are separate accessors, so they are checked against each other.
    EXPECT_EQ(static_cast<int>(images.types().size()), images.typesCount());
    const QBZTSearchCriteria songs(on("isExtension", "extensionStruct", {{"whichItem", 1}, {"string", "Songs"}}));
    EXPECT_FALSE(songs.extensions().isEmpty());
    // Only one member is asked for, so the song group may grow without touching this test, unlike
    // the image types, whose number is fixed.
    EXPECT_TRUE(songs.extensions().contains("mp3"));

    // A single unquoted character is neither a quoted list nor a group, and yields an empty list
    // instead of the extension x.
    const QBZTSearchCriteria tooShort(on("isExtension", "extensionStruct", {{"whichItem", 1}, {"string", "x"}}));
    EXPECT_TRUE(tooShort.extensions().isEmpty());

    QBZTSearchCriteria mail(on("isExtension", "extensionStruct", {{"whichItem", 2}, {"string", "\"txt\""}}));
    // Replaces the list and also turns the operator to "is". Had the "is not" of code 2 stayed,
    // the search would leave out the very mail files it was given.
    mail.setExtensions({"emlx", "eml"});
    EXPECT_TRUE(mail.isExtensionIs());
    EXPECT_FALSE(mail.isExtensionNot());
    EXPECT_EQ(mail.extensions(), (QStringList{"emlx", "eml"}));
}

TEST(SearchCriteria, DateTakenBringsInTheImageRestrictionUnlessAnExtensionTestIsSet)
{
    // Code 5 means today here. No extension criterion is given, so the image restriction has to
    // come from the model itself.
    const QVariantMap taken = on("isDateTaken", "dateTakenStruct", {{"whichItem", 5}, {"date", shortDate(QDate::currentDate())}});
    const QBZTSearchCriteria c(taken);
    EXPECT_TRUE(c.isPhotoTag());
    EXPECT_TRUE(c.isDateTakenToday());
    EXPECT_TRUE(c.isExtensionIs());
    EXPECT_TRUE(c.isTypeIs());
    // The same 30 types as the Images group in the test above.
    EXPECT_EQ(c.typesCount(), 30);
    EXPECT_EQ(c.extensions().size(), 55);
    // Read together with the next line: alias is the kind and "not" the operator, so aliases are
    // left out of the search.
    EXPECT_TRUE(c.isKindAlias());
    EXPECT_TRUE(c.isKindNot());

    // An extension criterion of the user's own, even a negative one, switches the whole
    // restriction off. The list must hold just "raw": mixed with the 55 image extensions, "is not"
    // would exclude the pictures being looked for.
    const QBZTSearchCriteria withExt(merged({taken, on("isExtension", "extensionStruct", {{"whichItem", 2}, {"string", "\"raw\""}})}));
    EXPECT_TRUE(withExt.isExtensionNot());
    EXPECT_FALSE(withExt.isExtensionIs());
    EXPECT_FALSE(withExt.isKindAlias());
    EXPECT_EQ(withExt.extensions(), QStringList{"raw"});
}

TEST(SearchCriteria, DatesAreDayStartsAndUnreadableDatesAreRefused)
{
    // Day and month of the second date can be swapped and still make a valid date, 6 February, so
    // reading the parts in the wrong order would show in the comparison.
    const QDate a(2009, 5, 14), b(2009, 6, 2);
    // Code 7 is between, the case in which both dates are read.
    const QBZTSearchCriteria c(on("isCreated", "createdStruct",
                                  {{"whichItem", 7}, {"date", shortDate(a)}, {"betweenDate", shortDate(b)}}));
    EXPECT_TRUE(c.isCreatedBetween());
    EXPECT_TRUE(c.isDateCreated());
    EXPECT_EQ(c.createdSecs(), classicMidnight(a));
    EXPECT_EQ(c.createdBetweenSecs(), classicMidnight(b));
    EXPECT_TRUE(c.invalidCriteria().isEmpty());

    // The upper bound is read only for between codes.
    const QBZTSearchCriteria before(on("isModified", "modifiedStruct",
                                       {{"whichItem", 2}, {"date", shortDate(a)}, {"betweenDate", shortDate(b)}}));
    // Code 2 has one bound, so the betweenDate given is ignored and its accessor stays 0.
    EXPECT_EQ(before.modSecs(), classicMidnight(a));
    EXPECT_EQ(before.modBetweenSecs(), 0);

    // After 2040 the seconds do not wrap.
    const QDate late(2045, 1, 2);
    const QBZTSearchCriteria future(on("isModified", "modifiedStruct", {{"whichItem", 1}, {"date", shortDate(late)}}));
    // 2 January 2045 is day 51502 from 1904, which makes 4449772800 seconds. A 32-bit count would
    // wrap to 154805504, a day in 1908, and the search would compare against that.
    EXPECT_EQ(future.modSecs(), classicMidnight(late));
    EXPECT_GT(future.modSecs(), qint64(0xFFFFFFFFu));

    // The operator survives although the text is no date, so isModifiedAfter() alone does not show
    // that the date can be used; isModifiedDateInvalid() has to be asked as well.
    const QBZTSearchCriteria bad(on("isModified", "modifiedStruct", {{"whichItem", 3}, {"date", "no such day"}}));
    EXPECT_TRUE(bad.isModifiedAfter());
    EXPECT_TRUE(bad.isModifiedDateInvalid());
    // The unreadable text must not turn into 1 January 2001, a plausible day that nobody entered.
    EXPECT_NE(bad.modSecs(), classicMidnight(QDate(2001, 1, 1)));
}

TEST(SearchCriteria, SameModelAfterAPlistRoundTrip)
{
    // The sizes are 8589934592 and 17179869184, both too large for 32 bits, so a writer or reader
    // that narrows integers would be caught. Code 5 for the total is "not between", which makes
    // the model read both bounds.
    const QVariantMap dict = merged({
        on("isName", "nameStruct", {{"whichItem", 6}, {"string", "copy"}, {"extensionIsExcluded", true}}),
        on("isSize", "sizeStruct", {{"isCustomTotal", true}, {"whichTotalItem", 5}, {"totalSize", qint64(1) << 33}, {"totalBSize", qint64(1) << 34}}),
        on("isLabel", "labelStruct", {{"whichItem", 1}, {"whichItem2", 4}}),
        on("isPermissions", "permissionsStruct", {{"whichItem", 5}}),
        QVariantMap{{"isMail", true}, {"isASearchForEmptyFoldersAfterTrashed", false}},
    });
    test::TempTree t;
    const QString path = t.at("criteria.plist");
    ASSERT_TRUE(plist::writeFile(path, dict, plist::Format::Binary));
    const QBZTSearchCriteria a(dict);
    // Built from the file alone. toMap() gives an empty map if the value read is no dictionary,
    // and the name check below would then fail.
    const QBZTSearchCriteria b(plist::readFile(path).toMap());
    EXPECT_EQ(a.nameDoesntContains(), b.nameDoesntContains());
    EXPECT_EQ(b.name(), "copy");
    // Comes from extensionIsExcluded in the name settings, here without the special search that
    // also sets it.
    EXPECT_TRUE(b.noExtensionCompare());
    EXPECT_TRUE(b.isSizeNotBetween());
    EXPECT_EQ(b.sizeValue(), quint64(1) << 33);
    EXPECT_EQ(b.sizeBetweenValue(), quint64(1) << 34);
    EXPECT_TRUE(b.isLabelIs());
    EXPECT_EQ(b.whichLabel(), 4);
    EXPECT_TRUE(b.isPOwnership());
    // Compared between the two models, since the test assumes no particular user number.
    EXPECT_EQ(a.userID(), b.userID());
}

// Which criteria need what files' extended attributes hold (Finder flags,
// type, creator, resource fork) and which the catalog facts answer alone.
TEST(SearchCriteria, NeedsFileAttributesOnlyForWhatTheyHold)
{
    // Code 2 accepts visible and invisible items. It is needed in each row that expects false,
    // because the default of visible items only already requires the attributes and would hide
    // what the other criteria ask for.
    const QVariantMap all = on("isVisibility", "visibilityStruct", {{"whichItem", 2}});
    // A comparison of data sizes needs no attributes, which makes it a neutral base to add other
    // criteria to.
    const QVariantMap sameData = on("isSize", "sizeStruct", {{"isSame", true}, {"isSameData", true}});
    struct Case {
        const char* what;
        QVariantMap dict;
        bool needs;
    };
    // Apart from the two visibility rows, a row expecting true adds its criterion to settings that
    // need nothing by themselves, so the answer can be traced to that one addition. The resource
    // row differs from the neutral size comparison just by isSameResource.
    const Case cases[] = {
        {"same data size, any visibility", merged({sameData, all}), false},
        {"same name and data size, any visibility",
         merged({sameData, all, on("isName", "nameStruct", {{"isSame", true}})}), false},
        {"same date modified, any visibility", merged({all, on("isModified", "modifiedStruct", {{"isSame", true}})}),
         false},
        {"visible items only (the default)", sameData, true},
        {"invisible items only", merged({sameData, on("isVisibility", "visibilityStruct", {{"whichItem", 1}})}), true},
        {"same resource size",
         merged({all, on("isSize", "sizeStruct", {{"isSame", true}, {"isSameData", true}, {"isSameResource", true}})}),
         true},
        {"label", merged({sameData, all, on("isLabel", "labelStruct", {{"whichItem", 1}, {"whichItem2", 2}})}), true},
        {"locked (kept with the attributes, to be safe)", merged({sameData, all, on("isLocked", "lockedStruct", {{"whichItem", 1}})}), true},
        {"custom icon", merged({sameData, all, on("isHasCustomIcon", "customIconStruct", {{"whichItem", 1}})}), true},
        {"same type", merged({all, on("isType", "typeStruct", {{"isSame", true}})}), true},
        {"data content", merged({sameData, all, on("isContent", "contentStruct", {{"isData", true}})}), true},
    };
    for (const Case& k : cases) {
        const QBZTSearchCriteria c(k.dict);
        // Both directions matter: a wrong false would judge a criterion without the attributes it
        // depends on, and a wrong true would ask for them where the catalog facts are enough.
        EXPECT_EQ(c.needsFileAttributes(), k.needs) << k.what;
    }
}
