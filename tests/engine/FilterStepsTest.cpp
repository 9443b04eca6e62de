// Steps of the first-pass filter that only a test of their own guards: the
// Finder attributes, whole days, the candidate exclusions of the special
// searches, the Classic choice of applications, and a stop while a smart
// folder's results are listed.
#include "FilterSupport.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"
#include "foundation/QBDateUtilities.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

using namespace ferrow;
using namespace ferrow::test::filter;
using ferrow::test::records::ProgressStandIn;

namespace {

// The tests ask single steps of the first-pass filter for a verdict on item records filled in by
// hand. Most of them take a table of cases, build a controller from a criteria dictionary, set the
// item's fields and compare the answer with the expected one. The controller's search thread has
// ended before a check runs, so the calls are made from the test's own thread. Two tests go
// further: the orphan test changes the process environment and needs real files, and the smart
// folder test runs a listing that is stopped halfway and then drains the queues.
constexpr quint32 fourCC(const char (&s)[5])
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

// A criterion takes two entries: a flag that switches it on and a nested dictionary with its
// choices. The empty file criterion has no choices, so its case is written without this helper.
QVariantMap crit(const QString& flag, const QString& structKey, const QVariantMap& sub)
{
    return {{flag, true}, {structKey, sub}};
}

// Midnight is taken in local time, because the filter compares local days. The conversion's result
// is dereferenced unchecked, so pass only dates that the classic seconds can hold.
qint64 dayStart(const QDate& d)
{
    return *QBDateUtilities::classicSecondsFromDate(QDateTime(d, QTime(0, 0)));
}

// Criteria carry dates as text in the default locale's short format. Writing them through QLocale
// keeps the tests independent of the machine's date order.
QString dateText(const QDate& d)
{
    return QLocale().toString(d, QLocale::ShortFormat);
}

// The controllers get plain pointers to the window and the progress object. Both are fixture
// members, so they outlive the controllers, which are locals of the test bodies.
class FilterSteps : public ::testing::Test {
protected:
    std::unique_ptr<QBZTSearchController> make(const QVariantMap& criteria)
    {
        return controllerWith(&window, &progress, criteria);
    }

    QObject window;
    ProgressStandIn progress;
    test::TempTree tree;
};

// One record of the attribute table: what is set on the item.
struct Attributes {
    // The cases fill this by position, so the order of the fields matters: in "resource fork only"
    // the fifth value, 5, is the resource size. Trailing values left out stay zero or false.
    const char* what;
    quint16 flags = 0;
    quint32 creator = 0;
    quint64 data = 0, rsrc = 0;
    bool package = false;
    qint32 itemCount = 0;
};

SearchItemInfo itemWith(const Attributes& a)
{
    SearchItemInfo i = makeItem(QStringLiteral("item.dat"), a.data, a.rsrc);
    setFinderField(i, &SearchFileInfo::finderFlags, a.flags);
    setFinderField(i, &SearchFileInfo::fileCreator, a.creator);
    i.isPackage = a.package;
    // A package is a folder on disk, so both marks are set together.
    i.isFolder = a.package;
    i.setItemCount(a.itemCount);
    return i;
}

} // namespace

TEST_F(FilterSteps, FinderAttributesEmptyFilesAndCreators)
{
    const Attributes plain{"plain, 10 bytes", 0, 0, 10};
    const Attributes icon{"custom icon", 0x0400, 0, 10};
    const Attributes label4{"label bits 4", 0x0004, 0, 10};
    // 0x0404 is 0x0400 and 0x0004 together. The label must be masked out of the flags before it is
    // compared, or this item would fail "label is 4".
    const Attributes label4icon{"label bits 4 and a custom icon", 0x0404, 0, 10};
    const Attributes label6{"label bits 6", 0x0006, 0, 10};
    const Attributes label4Invisible{"label bits 4 and the alias flag", 0x8004, 0, 10};
    const Attributes empty{"empty file"};
    // No data bytes but 5 resource bytes: a file is empty only when both forks are.
    const Attributes onlyResource{"resource fork only", 0, 0, 0, 5};
    const Attributes emptyPackage{"package holding nothing", 0, 0, 0, 0, true, 0};
    // Its sizes are 0, as for the package above, so only the item count of 3 tells that it isn't
    // empty.
    const Attributes fullPackage{"package holding three items, measured 0", 0, 0, 0, 0, true, 3};
    const Attributes photoshop{"creator 8BIM", 0, fourCC("8BIM"), 10};
    const Attributes other{"creator ttxt", 0, fourCC("ttxt"), 10};

    // In these dictionaries whichItem 1 means "is" and 2 means "is not"; whichItem2 holds the
    // label as it stands in the flags, so 4 matches 0x0004. The creator text carries its own
    // single quotes, which are not part of the four characters compared.
    const struct {
        const char* criterion;
        QVariantMap dict;
        std::vector<std::pair<Attributes, bool>> items;
    } cases[] = {
        {"has a custom icon", crit("isHasCustomIcon", "customIconStruct", {{"whichItem", 1}}),
         {{icon, true}, {label4icon, true}, {plain, false}}},
        {"has no custom icon", crit("isHasCustomIcon", "customIconStruct", {{"whichItem", 2}}),
         {{icon, false}, {label4icon, false}, {plain, true}}},
        {"label is 4", crit("isLabel", "labelStruct", {{"whichItem", 1}, {"whichItem2", 4}}),
         {{label4, true}, {label4icon, true}, {label4Invisible, true}, {label6, false}, {plain, false}}},
        {"label is none", crit("isLabel", "labelStruct", {{"whichItem", 1}, {"whichItem2", 0}}),
         {{plain, true}, {icon, true}, {label4, false}}},
        {"label is not 4", crit("isLabel", "labelStruct", {{"whichItem", 2}, {"whichItem2", 4}}),
         {{label4, false}, {label4icon, false}, {label6, true}, {plain, true}}},
        {"empty file", {{"isEmptyFile", true}},
         {{empty, true}, {plain, false}, {onlyResource, false}, {emptyPackage, true}, {fullPackage, false}}},
        {"creator is 8BIM", crit("isCreator", "creatorStruct", {{"whichItem", 1}, {"string", "'8BIM'"}}),
         {{photoshop, true}, {other, false}, {plain, false}}},
        {"creator is not 8BIM", crit("isCreator", "creatorStruct", {{"whichItem", 2}, {"string", "'8BIM'"}}),
         {{photoshop, false}, {other, true}, {plain, true}}},
    };
    for (const auto& tc : cases) {
        // One controller serves all items of a case, so a verdict must not depend on the items
        // checked before it.
        auto c = make(tc.dict);
        for (const auto& [attributes, pass] : tc.items) {
            SearchItemInfo item = itemWith(attributes);
            EXPECT_EQ(c->checkForNoSameUniqueCriteria(&item), pass) << tc.criterion << ": " << attributes.what;
        }
    }
}

TEST_F(FilterSteps, DatesAreComparedByWholeLocalDays)
{
    const QDate d(2009, 5, 14), e(2009, 6, 2);
    const qint64 start = dayStart(d);
    // Taken from the next midnight rather than by adding 86399 seconds, so it also holds on a day
    // of 23 or 25 hours.
    const qint64 last = dayStart(d.addDays(1)) - 1;       // 23:59:59 of the day
    const qint64 before = start - 1;                      // 23:59:59 of the day before
    const qint64 after = last + 1;                        // 00:00 of the day after
    const qint64 lastOfE = dayStart(e.addDays(1)) - 1;

    // The moments sit one second either side of each border. "After" must reject 23:59:59 of the
    // day and accept the next midnight, and "between" must accept the last second of the second
    // day. A comparison with the bare midnight of the criterion's date would fail both.
    const struct {
        const char* op;
        QVariantMap sub;
        std::vector<std::pair<qint64, bool>> moments;
    } cases[] = {
        {"is", {{"whichItem", 1}, {"date", dateText(d)}},
         {{start, true}, {start + 13 * 3600, true}, {last, true}, {before, false}, {after, false}}},
        {"is not", {{"whichItem", 4}, {"date", dateText(d)}}, {{last, false}, {before, true}, {after, true}}},
        {"before", {{"whichItem", 2}, {"date", dateText(d)}}, {{before, true}, {start, false}, {last, false}}},
        {"after", {{"whichItem", 3}, {"date", dateText(d)}}, {{last, false}, {after, true}, {before, false}}},
        {"between, both days whole",
         {{"whichItem", 7}, {"date", dateText(d)}, {"betweenDate", dateText(e)}},
         {{start, true}, {lastOfE, true}, {before, false}, {lastOfE + 1, false}}},
        {"not between", {{"whichItem", 8}, {"date", dateText(d)}, {"betweenDate", dateText(e)}},
         {{start, false}, {lastOfE, false}, {before, true}, {lastOfE + 1, true}}},
    };
    // The same table runs against the modification date and then the creation date, as each has
    // its own flag and dictionary.
    for (const bool created : {false, true}) {
        for (const auto& tc : cases) {
            auto c = make(created ? crit("isCreated", "createdStruct", tc.sub)
                                  : crit("isModified", "modifiedStruct", tc.sub));
            for (const auto& [moment, pass] : tc.moments) {
                SearchItemInfo item = makeItem(QStringLiteral("dated.txt"), 1);
                // The other date is far away, so that only the tested one decides.
                item.modDate = created ? dayStart(QDate(1990, 1, 1)) : moment;
                // 1990 counts as "before" and as "is not", so reading the wrong date turns an
                // expected false into a true.
                item.createDate = created ? moment : dayStart(QDate(1990, 1, 1));
                EXPECT_EQ(c->checkForNoSameUniqueCriteria(&item), pass)
                    << (created ? "created " : "modified ") << tc.op << " at "
                    << QBDateUtilities::dateFromClassicSeconds(moment).toString(Qt::ISODate).toStdString();
            }
        }
    }
}

TEST_F(FilterSteps, SpecialSearchesLeaveOutSystemFilesAndApplications)
{
    auto c = make(crit("isSpecial", "specialStruct", {{"whichItem", 2}}));   // orphan files
    // Each row after the first sets one field, so each exclusion is proved alone. MACZ differs
    // from MACS in its last character only and must stay a candidate: the creator is compared
    // whole.
    const struct {
        const char* what;
        quint32 type, creator;
        quint16 flags;
        bool application;
        bool excluded;
    } cases[] = {
        {"a plain file", 0, 0, 0, false, false},
        {"creator MACS (the system's own)", 0, fourCC("MACS"), 0, false, true},
        {"creator MACZ", 0, fourCC("MACZ"), 0, false, false},
        {"type APPL", fourCC("APPL"), 0, 0, false, true},
        {"type pref", fourCC("pref"), 0, 0, false, true},
        {"an alias", 0, 0, 0x8000, false, true},
        {"an application", 0, 0, 0, true, true},
    };
    for (const auto& tc : cases) {
        SearchItemInfo item = makeItem(QStringLiteral("thing.zzfr"), 1);
        setFinderField(item, &SearchFileInfo::fileType, tc.type);
        setFinderField(item, &SearchFileInfo::fileCreator, tc.creator);
        setFinderField(item, &SearchFileInfo::finderFlags, tc.flags);
        item.isApplication = tc.application;
        EXPECT_EQ(c->isntRight(&item), tc.excluded) << tc.what;
    }

    // A file of a type no application opens is an orphan, unless its creator
    // is the system's. No system applications here, the system's types; the
    // folder outlives the test, as the type database keeps the folders it
    // was first given.
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    const QString typesOnly = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/system-types-only");
    QDir().mkpath(typesOnly);
    // The link's result is not checked: on a later run the link is already there and is used
    // again.
    QFile::link(QStringLiteral("/usr/share/mime"), typesOnly + QStringLiteral("/mime"));
    // This has to precede the first isOrphanItem call below, which looks for applications in these
    // folders.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(typesOnly));
    // The destructor puts the variable back on every way out of the test, including the early
    // return made by GTEST_SKIP.
    struct Restore {
        QByteArray dirs;
        ~Restore() { qputenv("XDG_DATA_DIRS", dirs); }
    } restore{oldDirs};
    // The orphan check gets a real file. Control bytes keep a guess by content from taking it for
    // text, which some application might open.
    const QString path = tree.file(QStringLiteral("data.zzfr-unknown"), QByteArray(64, '\x01'));
    SearchItemInfo orphan = makeItem(QStringLiteral("data.zzfr-unknown"), 64);
    orphan.ref = FileRef::fromPath(path);
    // This is also the control for the check below: only if the file is an orphan without a
    // creator does a false answer with MACS prove anything.
    if (!c->isOrphanItem(&orphan))
        GTEST_SKIP() << "an application of this machine opens any file, so no file is an orphan here";
    // Same name, size and path as the orphan; the creator is the only difference.
    SearchItemInfo system = makeItem(QStringLiteral("data.zzfr-unknown"), 64);
    system.ref = FileRef::fromPath(path);
    setFinderField(system, &SearchFileInfo::fileCreator, fourCC("MACS"));
    EXPECT_FALSE(c->isOrphanItem(&system));
}

TEST_F(FilterSteps, TheClassicChoiceOfApplications)
{
    const QString app = tree.folder(QStringLiteral("Tool.app"));
    const QString doc = tree.file(QStringLiteral("letter.txt"), "x");
    auto item = [](const QString& path, bool application) {
        SearchItemInfo i = makeItem(QFileInfo(path).fileName(), 1);
        i.ref = FileRef::fromPath(path);
        i.isApplication = application;
        return i;
    };
    // The Classic choice has three states: the key absent means both kinds, false native only,
    // true Classic only. An invalid QVariant, as {} gives, leaves the key out.
    auto kind = [](int op, const QVariant& classic) {
        QVariantMap d = crit("isKind", "kindStruct", {{"whichItem", op}, {"whichItem2", 2}});
        if (classic.isValid())
            d.insert("isClassicApp", classic);
        return d;
    };
    // The last row is not the opposite of the third. With Classic only, "is not an application"
    // rejects the document too, so the choice must be tested before the verdict is simply negated.
    const struct {
        const char* what;
        QVariantMap dict;
        bool app, document;
    } cases[] = {
        {"is an application, both kinds", kind(1, {}), true, false},
        {"is an application, native only", kind(1, false), true, false},
        {"is an application, Classic only: none here", kind(1, true), false, false},
        {"is not an application, both kinds", kind(2, {}), false, true},
        {"is not an application, native only", kind(2, false), false, true},
        {"is not an application, Classic only: nothing passes", kind(2, true), false, false},
    };
    for (const auto& tc : cases) {
        auto c = make(tc.dict);
        SearchItemInfo a = item(app, true);
        SearchItemInfo d = item(doc, false);
        EXPECT_EQ(c->checkForNoSameUniqueCriteria(&a), tc.app) << tc.what;
        EXPECT_EQ(c->checkForNoSameUniqueCriteria(&d), tc.document) << tc.what;
    }
    // An application that has gone is no application of either kind.
    auto native = make(kind(1, false));
    SearchItemInfo gone = item(app, true);
    // The item still says it is an application; only its path now leads nowhere. The native check
    // must therefore look at the disk and not trust the mark.
    gone.ref.setPath(tree.at(QStringLiteral("Gone.app")));
    EXPECT_FALSE(native->isRightApp(&gone));
}

namespace {

// Presses Stop as soon as the search learns how many results a smart folder
// has, that is while they are listed.
class StopWhileListed : public ProgressStandIn {
public:
    void setItemsToCheckCount(quint32 c) override
    {
        toCheck = c;
        // A count of 0 doesn't stop the search; only a listing that has results does.
        if (c > 0)
            stopped = true;
    }
};

} // namespace

TEST(SmartFolderStop, StoppingWhileResultsAreListedGathersNothing)
{
    test::TempTree tree;
    // The three files have equal sizes and contents, so without the stop they would be candidates
    // for the same-data search.
    const QVariantList results{tree.file("r/a.txt", "aaa"), tree.file("r/b.txt", "aaa"), tree.folder("r/folder"),
                               tree.file("r/folder/c.txt", "aaa")};
    QObject window;
    StopWhileListed progress;
    auto c = controllerWith(&window, &progress, {{"isSize", true},
                                                 {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}});
    // Set by hand because doQuerySearch is called directly. Being true beforehand, it shows below
    // that a stopped listing clears it too.
    c->queryisWorking = true;
    c->doQuerySearch(results);
    EXPECT_TRUE(progress.stopped.load());
    EXPECT_FALSE(c->queryisWorking.load());
    {
        // The queue is guarded by this lock. The inner block releases it before finish drains the
        // queues.
        QMutexLocker lock(&c->notificationLock);
        EXPECT_TRUE(c->itemInfoCStyle.empty());
    }
    // The stop is withdrawn first, so that an empty result means nothing was gathered, not that
    // the second pass was stopped as well.
    progress.stopped = false;
    finish(*c);
    EXPECT_TRUE(ferrow::test::filter::results(*c).empty());
}
