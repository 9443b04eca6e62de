// The ready-made jobs compiled into the program: one record for every job
// cell and box, each one read correctly by the search's criteria reader.
#include "engine/ApplicationLocationEntry.h"
#include "engine/CriteriaKeys.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/DateMacro.h"
#include "guided/QBZTBasicJobsView.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QSet>

using namespace ferrow;

namespace {
QString describe(const QString& tag, const QString& what) { return QStringLiteral("job %1: %2").arg(tag, what); }
} // namespace

TEST(BasicJobsResource, EveryCellHasARecordAndEveryRecordACell)
{
    // The resource path is a static setting shared by all views and tests, so it is cleared before
    // the built-in jobs are read.
    QBZTBasicJobsView::setJobsResourcePath(QString());
    const QVariantMap jobs = QBZTBasicJobsView::jobsResource();
    ASSERT_FALSE(jobs.isEmpty());
    QObject window;
    QBZTBasicJobsView view(&window);
    // The two boxes are not matrix cells, so the loop below cannot find them. Without these seeds
    // their records would be reported as having no cell.
    QSet<QString> cells{QStringLiteral("200"), QStringLiteral("201")};
    for (const QBZTBasicJobMatrix& m : view.allMatrixes())
        for (const BasicJobCell& c : m.cells) {
            cells.insert(QString::number(c.tag));
            EXPECT_TRUE(StringTable::contains(QStringLiteral("Job_%1").arg(c.tag), "JobNames")) << c.tag;
            EXPECT_TRUE(QBZTBasicJobsView::selectedJobWithTag(c.tag).has_value()) << c.tag;
        }
    // This is the reverse direction: every record needs a cell. Together with the equal sizes
    // below, the two sets of tags must be identical.
    for (const QString& tag : jobs.keys())
        EXPECT_TRUE(cells.contains(tag)) << "record without a cell: " << tag.toStdString();
    EXPECT_EQ(cells.size(), jobs.size());
    // Only collections 1 to 9 have a duplicate and a similar box with titles; collection 10 has a
    // single matrix.
    for (int c = 1; c <= 9; ++c) {
        EXPECT_FALSE(view.dupTitle(c).isEmpty());
        EXPECT_FALSE(view.simTitle(c).isEmpty());
    }
}

TEST(BasicJobsResource, EveryJobReadsAsCriteriaAndLocations)
{
    QBZTBasicJobsView::setJobsResourcePath(QString());
    const QVariantMap jobs = QBZTBasicJobsView::jobsResource();
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
        const QString tag = it.key();
        const auto record = QBZTBasicJobsView::selectedJobWithTag(tag.toInt());
        // An ASSERT, because the rest of the loop dereferences the record. One malformed record
        // therefore ends the test, while the EXPECTs below let it go on and report more.
        ASSERT_TRUE(record.has_value()) << describe(tag, "not a well-formed record").toStdString();
        // Checks the stored type, not the converted value: an integer 1 would pass toBool() but
        // fails here, and so does a missing key.
        for (const char* key : {"Choose Locations", "Choose Excluded"})
            EXPECT_EQ(record->value(key).typeId(), QMetaType::Bool) << describe(tag, key).toStdString();

        // The criteria as the search takes them: the date macro resolved.
        const QVariantMap criteria =
            DateMacro::searchAndPerformMacro(*record).value("Criteria").toMap();
        QBZTSearchCriteria read(criteria);
        EXPECT_TRUE(read.invalidCriteria().isEmpty())
            << describe(tag, read.invalidCriteria().join(", ")).toStdString();
        // The records of the two boxes carry just the option for dead files, so the checks on
        // criterion flags are left to the other jobs.
        if (tag == "200") {
            EXPECT_TRUE(criteria.value("photoOptionsStruct").toMap().value("isReportDeads").toBool());
            EXPECT_TRUE(read.isDeads());
        } else if (tag == "201") {
            EXPECT_TRUE(criteria.value("songOptionsStruct").toMap().value("isReportDeads").toBool());
            EXPECT_TRUE(read.isDeads());
        } else {
            bool anyFlag = false;
            for (const QString& flag : criteria::allCriterionFlags()) {
                const QVariant v = criteria.value(flag);
                // Each flag has to be present even when it is off, since a missing one gives an
                // invalid QVariant and not a Bool.
                EXPECT_EQ(v.typeId(), QMetaType::Bool) << describe(tag, flag).toStdString();
                if (!v.toBool())
                    continue;
                // Comparing content does not count as a criterion by itself, as it only refines a
                // same criterion, which is checked further down.
                if (flag != criteria::kIsContent)
                    anyFlag = true;
            }
            EXPECT_TRUE(anyFlag) << describe(tag, "no criterion is on").toStdString();
            // A content comparison only with a same criterion.
            if (read.isCompareContent())
                EXPECT_TRUE(read.isSameSearch()) << describe(tag, "content without a same criterion").toStdString();
            // An extension list, when given, reads as bare extensions.
            for (const QString& e : read.extensions())
                EXPECT_FALSE(e.isEmpty() || e.contains('"') || e.contains(',')) << describe(tag, e).toStdString();
        }
        // A macro never stays a number in a criterion that is on.
        for (const char* pair : {"isModified:modifiedStruct", "isCreated:createdStruct", "isDateTaken:dateTakenStruct"}) {
            // Splits into flag and dictionary, for example p[0] "isModified" and p[1]
            // "modifiedStruct". Only a criterion that is on and has an "operation" is held to
            // this: its date must have become a string.
            const QStringList p = QString::fromLatin1(pair).split(':');
            if (criteria.value(p[0]).toBool() && criteria.value(p[1]).toMap().contains("operation"))
                EXPECT_EQ(criteria.value(p[1]).toMap().value("date").typeId(), QMetaType::QString)
                    << describe(tag, p[1]).toStdString();
        }

        for (const QVariant& v : record->value("Locations").toList()) {
            ASSERT_EQ(v.typeId(), QMetaType::QVariantMap) << describe(tag, "a location that is no dictionary").toStdString();
            const QVariantMap entry = v.toMap();
            // Only the presence of the key is tested, not its value.
            EXPECT_TRUE(entry.contains("No_Show_Error")) << describe(tag, "a location that would warn").toStdString();
            if (LocationEntry::isApplicationEntry(entry)) {
                const ApplicationLocationEntry app = ApplicationLocationEntry::fromMap(entry);
                EXPECT_TRUE(app.isMail || app.isiTunes || app.isiPhoto || app.isAperture || app.isiPod)
                    << describe(tag, "a library entry with no library").toStdString();
            } else {
                const LocationEntry folder = LocationEntry::fromMap(entry);
                // Folders are given relative to the home directory, so a built-in record fits any
                // user account.
                EXPECT_TRUE(folder.path.startsWith("~/")) << describe(tag, folder.path).toStdString();
                EXPECT_FALSE(folder.name.isEmpty());
            }
        }
        for (const QVariant& v : record->value("Excluded Apps").toList()) {
            const int app = v.toMap().value("tag").toInt();
            EXPECT_TRUE(app >= criteria::AppITunes && app <= criteria::AppMail) << describe(tag, "excluded app").toStdString();
        }
    }
}

TEST(BasicJobsResource, LibraryJobsSearchTheirLibrary)
{
    QBZTBasicJobsView::setJobsResourcePath(QString());
    auto libraryOf = [](int tag) {
        // Only the first location is looked at. An empty list yields a default entry, because
        // first() must not be called on an empty list.
        const QVariantList locations = QBZTBasicJobsView::selectedJobWithTag(tag)->value("Locations").toList();
        return locations.isEmpty() ? ApplicationLocationEntry{} : ApplicationLocationEntry::fromMap(locations.first().toMap());
    };
    // Each range covers both matrices of one collection: for Aperture 19 to 23 are the duplicate
    // jobs and 24 to 28 the similar ones.
    for (int tag = 19; tag <= 28; ++tag)
        EXPECT_TRUE(libraryOf(tag).isAperture) << tag;
    for (int tag = 29; tag <= 38; ++tag)
        EXPECT_TRUE(libraryOf(tag).isiPhoto) << tag;
    for (int tag = 57; tag <= 66; ++tag)
        EXPECT_TRUE(libraryOf(tag).isiTunes) << tag;
    // The Mail jobs have no collection to themselves. 74 lies among the duplicate jobs 73 to 77
    // and 79 among the similar jobs 78 to 82 of collection 9.
    EXPECT_TRUE(libraryOf(74).isMail);
    EXPECT_TRUE(libraryOf(79).isMail);
    EXPECT_TRUE(libraryOf(200).isiPhoto);
    EXPECT_TRUE(libraryOf(201).isiTunes);
}
