// The job chooser of the basic mode, without a display, over a small job
// resource of the test's own.
#include "BasicModeSupport.h"
#include "TestSupport.h"

#include "engine/CriteriaReading.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ferrow;
using namespace ferrow::test;

namespace {

QVariantMap folderEntry(const QString& path)
{
    return {{"path", path}, {"name", path}, {"isAppSupport", false}, {"No_Show_Error", true}};
}

// Builds a complete search: files with the listed extensions that have the same size and the same
// data. The list keeps its inner quotes, as in "\"jpg\"", which is the form stored in the job
// records.
QVariantMap extensionCriteria(const QString& list)
{
    return {{"isExtension", true},
            {"extensionStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 1}, {"string", list}}},
            {"isSize", true},
            {"sizeStruct", QVariantMap{{"isSame", true}, {"isUnique", false}, {"isSameData", true}}}};
}

// All five keys are written even when the lists are empty, so a record made with the defaults is
// well formed and simply has no locations or exclusions of its own.
QVariantMap jobRecord(const QVariantMap& criteria, const QVariantList& locations = {}, bool chooseLocations = false,
                      const QVariantList& excluded = {}, bool chooseExcluded = false)
{
    return {{"Criteria", criteria},
            {"Locations", locations},
            {"Choose Locations", chooseLocations},
            {"Excluded Apps", excluded},
            {"Choose Excluded", chooseExcluded}};
}

QVariantMap macroCriteria(const char* flag, const char* structKey, bool withFlag)
{
    QVariantMap c = extensionCriteria("\"jpg\"");
    // Without the flag the dictionary is still there but its criterion is not on. Job 8 uses this
    // to show that such a date is left alone.
    if (withFlag)
        c.insert(flag, true);
    // An unresolved date macro: 7 together with "days_subtract_from_today" means the day seven
    // days before the search, and has to be turned into a date string before the criteria are
    // read.
    c.insert(structKey, QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 3}, {"date", 7},
                                    {"operation", "days_subtract_from_today"}});
    return c;
}

// The jobs of the tests.
QVariantMap fixtureJobs()
{
    const QVariantList pictures{folderEntry("~/Pictures")};
    const QVariantList photoLibs{QVariantMap{{"tag", 3}}};
    QVariantMap jobs;
    // The only matrix job here with both locations and excluded applications, so tests choose it
    // first whenever there must be something to take back or to leave untouched.
    jobs["1"] = jobRecord(extensionCriteria("\"jpg\""), pictures, true, photoLibs, true);
    jobs["5"] = jobRecord(macroCriteria("isModified", "modifiedStruct", true));
    jobs["6"] = jobRecord(extensionCriteria("\"png\""));
    jobs["7"] = jobRecord(macroCriteria("isCreated", "createdStruct", true));
    jobs["8"] = jobRecord(macroCriteria("isModified", "modifiedStruct", false));
    // Jobs 9 and 10 are each wrong in one place, a string for the criteria and a dictionary for
    // the list of locations. Either must make the whole record unusable.
    jobs["9"] = QVariantMap{{"Criteria", "not a dictionary"}};
    jobs["10"] = QVariantMap{{"Criteria", extensionCriteria("\"gif\"")}, {"Locations", QVariantMap{{"a", 1}}}};
    QVariantMap iPhoto = extensionCriteria("\"jpg\"");
    // Explicitly false, so that ticking box 200 has a value to overwrite and the merge can be told
    // apart from the plain record.
    iPhoto.insert("photoOptionsStruct", QVariantMap{{"isReportDeads", false}});
    jobs["29"] = jobRecord(iPhoto, {QVariantMap{{"isAppSupport", true}, {"isiPhoto", true}}}, true);
    jobs["39"] = jobRecord(extensionCriteria("\"mp3\""));
    jobs["57"] = jobRecord(extensionCriteria("\"m4a\""));
    jobs["74"] = jobRecord(extensionCriteria("\"emlx\""));
    jobs["100"] = jobRecord(QVariantMap{{"isEmptyFile", true}});
    jobs["200"] = jobRecord(QVariantMap{{"photoOptionsStruct", QVariantMap{{"isReportDeads", true}}}},
                            {QVariantMap{{"isAppSupport", true}, {"isiPhoto", true}}}, true,
                            {QVariantMap{{"tag", 4}}}, true);
    // The extra "isMp3" shows whether the box's record is handed over whole or reduced to the
    // dead-file option.
    jobs["201"] = jobRecord(QVariantMap{{"songOptionsStruct", QVariantMap{{"isReportDeads", true}, {"isMp3", true}}}},
                            {QVariantMap{{"isAppSupport", true}, {"isiTunes", true}}}, true);
    return jobs;
}

class BasicJobsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resource_ = tree_.at("BasicJobs.criteria");
        ASSERT_TRUE(plist::writeFile(resource_, fixtureJobs()));
        QBZTBasicJobsView::setJobsResourcePath(resource_);
        view_ = std::make_unique<QBZTBasicJobsView>(&window_);
        // The view gets a provider and not the list itself. Since it always answers with the same
        // object, a test can change list_.mail or list_.iTunes later and the view will see it.
        view_->setLocationsListProvider([this] { return &list_; });
    }
    // The path is static and outlives the fixture, so it would otherwise still name this test's
    // file when later tests run.
    void TearDown() override { QBZTBasicJobsView::setJobsResourcePath(QString()); }

    // Reduces the recorded calls to their names for checks of order; the arguments stay readable
    // in list_.calls.
    QStringList callNames() const
    {
        QStringList names;
        for (const auto& c : list_.calls)
            names << c.what;
        return names;
    }

    // Members are destroyed in reverse order, so view_ goes first, while the window and the list
    // it refers to still exist. Keep view_ last.
    TempTree tree_;
    QString resource_;
    QObject window_;
    RecordingLocationsList list_;
    std::unique_ptr<QBZTBasicJobsView> view_;
};

} // namespace

TEST_F(BasicJobsViewTest, WakesOnTheHomePageWithTenCollectionsAndNineteenMatrices)
{
    EXPECT_EQ(view_->currJumpTag(), QBZTBasicJobsView::kHomeTag);
    EXPECT_EQ(view_->currView(), nullptr);
    EXPECT_FALSE(view_->backEnabled());
    EXPECT_FALSE(view_->forwardEnabled());
    EXPECT_EQ(view_->selectedJobTag(), 0);
    ASSERT_EQ(view_->jobsArray().size(), 10);
    EXPECT_EQ(view_->collectionsModel()->rowCount(), 10);
    EXPECT_EQ(view_->jumpItems().size(), 10);
    for (int i = 0; i < 10; ++i) {
        const BasicCollectionRecord& r = view_->jobsArray().at(i);
        EXPECT_EQ(r.tag, QString::number(i + 1));
        EXPECT_EQ(r.view, view_->viewWithTag(i + 1));
        EXPECT_FALSE(r.plainName.contains('\n'));
        // The localized names may contain line breaks, which plainName turns into spaces. The copy
        // into a QString is there because replace() changes the string it is called on.
        EXPECT_EQ(r.plainName, QString(StringTable::localized(r.tag, "JobNames")).replace('\n', ' '));
        EXPECT_FALSE(r.icon.isNull()) << "collection " << i + 1 << " has no tile image";
        EXPECT_FALSE(r.icon16.isNull()) << "collection " << i + 1 << " has no small image";
    }
    // Tags run from 1 to 10, and the neighbours on both sides must give null instead of a view.
    EXPECT_EQ(view_->viewWithTag(0), nullptr);
    EXPECT_EQ(view_->viewWithTag(11), nullptr);

    // Walking order: image, EXIF, Aperture, iPhoto, music, tags, iTunes,
    // applications, other (duplicate then similar), then Misc.
    const auto& all = view_->allMatrixes();
    ASSERT_EQ(all.size(), 19);
    // Two matrices per collection: i = 7 gives 7 / 2 + 1 = 4 and an odd index, so it is the
    // similar matrix of the iPhoto collection.
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(all[i].tag, i / 2 + 1);
        EXPECT_EQ(all[i].kind, i % 2 ? QBZTBasicJobMatrix::Similar : QBZTBasicJobMatrix::Duplicate);
    }
    // The last collection has one matrix instead of two, which makes 9 * 2 + 1 = 19.
    EXPECT_EQ(all[18].tag, 10);
    EXPECT_EQ(all[6].cells.first().tag, 29);   // iPhoto duplicates
    EXPECT_EQ(all[13].cells.last().tag, 66);   // iTunes similar
    EXPECT_EQ(all[17].cells.last().tag, 82);
    // These are the first and last tags of each range, such as 34 and 38 for iPhoto, so a bound
    // that is off by one shows up. The next loop does the same for the duplicate ranges.
    for (int tag : {6, 10, 15, 18, 24, 28, 34, 38, 44, 48, 53, 56, 62, 66, 70, 72, 78, 82})
        EXPECT_TRUE(QBZTBasicJobsView::isSimilarJob(tag)) << tag;
    for (int tag : {1, 5, 11, 14, 19, 23, 29, 33, 39, 43, 49, 52, 57, 61, 67, 69, 73, 77})
        EXPECT_TRUE(QBZTBasicJobsView::isDuplicateJob(tag)) << tag;
    EXPECT_FALSE(QBZTBasicJobsView::isDuplicateJob(100));
}

TEST_F(BasicJobsViewTest, ArrowKeysWalkTheCollectionsAroundTheHomePage)
{
    const int home = QBZTBasicJobsView::kHomeTag;
    struct Case {
        int from, key, to;
    };
    // Key 124 is the right arrow and 123 the left. Home and the ten collections form a ring, so
    // right from 10 and left from 1 both arrive at home.
    const Case cases[] = {{home, 124, 1}, {10, 124, home}, {home, 123, 10}, {1, 123, home}, {4, 124, 5}, {4, 123, 3}};
    for (const Case& c : cases) {
        // Each case first jumps to its own start, so none depends on where the previous one ended.
        // The first jump goes to home while home is already shown.
        view_->jumpAction(c.from);
        ASSERT_EQ(view_->currJumpTag(), c.from);
        EXPECT_TRUE(view_->performKeyEquivalent(c.key));
        EXPECT_EQ(view_->currJumpTag(), c.to) << "from " << c.from << " key " << c.key;
    }
    // False tells the caller that the key was not used, so it can be handled elsewhere.
    EXPECT_FALSE(view_->performKeyEquivalent(125));
    EXPECT_FALSE(view_->performKeyEquivalent(36));
}

TEST_F(BasicJobsViewTest, ShowingACollectionSizesTheJobsViewAndHidesTheHomePage)
{
    ViewState super;
    view_->setSuperview(&super);
    // Gives the jobs view a known size. The original height set next is what the home page has to
    // return to after a collection has changed it.
    view_->jobsView()->setFrame(QRect(0, 0, 600, 300));
    view_->setOriginalHeight(300);
    view_->addSubviews();

    view_->jumpAction(4);
    ViewState* iPhoto = view_->viewWithTag(4);
    EXPECT_EQ(view_->currView(), iPhoto);
    EXPECT_FALSE(iPhoto->isHidden());
    EXPECT_TRUE(view_->jobsCollectionView()->isHidden());
    EXPECT_TRUE(view_->searchTypesTxt()->isHidden());
    // The height comes from the collection and is passed on to the superview, while the width of
    // 600 is taken over from the jobs view.
    EXPECT_EQ(view_->jobsView()->frame().height(), QBZTBasicJobsView::collectionViewHeight(4));
    EXPECT_EQ(super.frame().height(), QBZTBasicJobsView::collectionViewHeight(4));
    EXPECT_EQ(iPhoto->frame().width(), 600);

    // Going straight from one collection to another must hide the first, without passing through
    // the home page.
    view_->jumpAction(9);
    EXPECT_TRUE(iPhoto->isHidden());
    EXPECT_FALSE(view_->viewWithTag(9)->isHidden());

    view_->jumpAction(QBZTBasicJobsView::kHomeTag);
    EXPECT_EQ(view_->currView(), nullptr);
    EXPECT_TRUE(view_->viewWithTag(9)->isHidden());
    EXPECT_FALSE(view_->jobsCollectionView()->isHidden());
    // Back to the original height of 300, not the height that collection 9 left behind.
    EXPECT_EQ(view_->jobsView()->frame().height(), 300);
    EXPECT_EQ(super.frame().height(), 300);
}

TEST_F(BasicJobsViewTest, HistoryKeepsTwentyEntriesAndASpentHistoryDisablesItsSegment)
{
    // Press 10 reaches collection 10, press 11 wraps to home, and presses 12 to 21 run through 1
    // to 10 again.
    for (int i = 0; i < 21; ++i)
        view_->performKeyEquivalent(124);
    // home, 1..10, home, 1..9 went back: 21 tags, the oldest dropped.
    ASSERT_EQ(view_->backArray().size(), 20);
    EXPECT_EQ(view_->backArray().first(), "1");
    EXPECT_EQ(view_->backArray().last(), "9");
    EXPECT_EQ(view_->currJumpTag(), 10);
    EXPECT_TRUE(view_->backEnabled());
    EXPECT_FALSE(view_->forwardEnabled());

    // Back: to 9; 10 goes to the forward history.
    view_->navigationAction(0);
    // Segment 0 is back and segment 1 is forward. Going back takes 9 off the back history and puts
    // the collection just left, 10, on the forward one.
    EXPECT_EQ(view_->currJumpTag(), 9);
    EXPECT_EQ(view_->forwArray(), QStringList{"10"});
    EXPECT_TRUE(view_->forwardEnabled());
    // Forward with one entry: back to 10 and the segment is disabled.
    view_->navigationAction(1);
    EXPECT_EQ(view_->currJumpTag(), 10);
    EXPECT_TRUE(view_->forwArray().isEmpty());
    EXPECT_FALSE(view_->forwardEnabled());
    // Going forward put 9, the collection it left, on the back history again, so a step back and
    // forth restores both lists.
    EXPECT_EQ(view_->backArray().last(), "9");
    // Another segment tag does nothing.
    view_->navigationAction(5);
    EXPECT_EQ(view_->currJumpTag(), 10);
}

TEST_F(BasicJobsViewTest, AHistoryEntryOfTheCollectionShownIsConsumedWithoutEffect)
{
    const int home = QBZTBasicJobsView::kHomeTag;
    view_->performKeyEquivalent(124);   // to 1; back: home
    view_->performKeyEquivalent(123);   // to home; forward: 1
    // A jump does not clear the forward history. That is how its entry can come to name the very
    // collection on screen.
    view_->jumpAction(1);               // to 1; back: home, home
    ASSERT_EQ(view_->forwArray(), QStringList{"1"});
    view_->navigationAction(1);         // the entry is the collection shown
    EXPECT_EQ(view_->currJumpTag(), 1);
    EXPECT_TRUE(view_->forwArray().isEmpty());
    EXPECT_FALSE(view_->forwardEnabled());
    // No third entry was added: a step that changes nothing must not be recorded, or Back would
    // later lead to the collection already shown.
    EXPECT_EQ(view_->backArray(), (QStringList{QString::number(home), QString::number(home)}));
}

TEST_F(BasicJobsViewTest, ShowingACollectionAnnouncesItsName)
{
    QStringList titles;
    // Observes only what is sent under this window's id, which the view was given when it was
    // built.
    NotificationCenter::local().addObserver(&window_, "showBasicPanelInfo", ObjectRegistry::idString(&window_),
                                            [&](const Notification& n) { titles << n.userInfo["string"].toString(); });
    view_->jumpAction(5);
    view_->jumpAction(QBZTBasicJobsView::kHomeTag);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], view_->recordWithTag(5)->plainName);
    EXPECT_EQ(titles[1], StringTable::localized("0", "JobNames"));
    // The callback refers to the local titles, while window_ lives on until the fixture is gone.
    // It has to be removed before this function returns.
    NotificationCenter::local().removeObservers(&window_);
}

TEST_F(BasicJobsViewTest, AJobClickChoosesOneJobOverAllMatricesAndAppliesItsLocations)
{
    // Jobs 6 and 1 belong to different matrices of the same collection, so choosing 1 has to clear
    // a selection outside its own matrix.
    view_->matrixesAction(6);
    view_->matrixesAction(1);
    EXPECT_EQ(view_->selectedJobTag(), 1);
    int selected = 0;
    // A selectedTag of 0 means that the matrix has no selection, so this counts the matrices that
    // still have one.
    for (const QBZTBasicJobMatrix& m : view_->allMatrixes())
        if (m.selectedTag) {
            ++selected;
            EXPECT_EQ(m.selectedTag, 1);
        }
    EXPECT_EQ(selected, 1);
    // Both calls come from job 1. Job 6 made none: it has no locations or exclusions, and nothing
    // had been applied before it.
    ASSERT_EQ(callNames(), (QStringList{"setListToScan", "setExcludedApps"}));
    EXPECT_TRUE(list_.calls[0].isBasicJob);
    EXPECT_EQ(list_.calls[0].value.toMap()["listToScan"].toList(), (QVariantList{folderEntry("~/Pictures")}));
    EXPECT_EQ(list_.calls[1].value.toList(), (QVariantList{QVariantMap{{"tag", 3}}}));
    EXPECT_TRUE(view_->hasLocationsUsed());
    EXPECT_TRUE(view_->hasExcludedUsed());

    // A job without its own locations or exclusions takes the earlier ones back.
    list_.calls.clear();
    view_->matrixesAction(6);
    ASSERT_EQ(callNames(), (QStringList{"unchecklocations", "setExcludedApps"}));
    // The list to uncheck is the one job 1 applied, so the view has to remember it; the record of
    // job 6 does not contain it. Exclusions are taken back by setting an empty list.
    EXPECT_EQ(list_.calls[0].value.toList(), (QVariantList{folderEntry("~/Pictures")}));
    EXPECT_TRUE(list_.calls[1].value.toList().isEmpty());
    EXPECT_FALSE(view_->hasLocationsUsed());
    EXPECT_FALSE(view_->hasExcludedUsed());
    // And nothing more the next time.
    list_.calls.clear();
    // Job 39 has no lists either, but both "used" flags are already off, so there is nothing left
    // to undo.
    view_->matrixesAction(39);
    EXPECT_TRUE(list_.calls.isEmpty());
}

TEST_F(BasicJobsViewTest, AnAltClickChoosesTheJobButLeavesTheLocationsAlone)
{
    // Job 1 has both locations and exclusions, so an empty call list can only come from the
    // modifier.
    view_->matrixesAction(1, Qt::AltModifier);
    EXPECT_EQ(view_->selectedJobTag(), 1);
    EXPECT_FALSE(view_->infoField().isEmpty());
    EXPECT_TRUE(list_.calls.isEmpty());
    EXPECT_FALSE(view_->hasLocationsUsed());
}

TEST_F(BasicJobsViewTest, AJobWithoutAWellFormedRecordChangesNothingButItsMatrix)
{
    // Starts from a valid job, so that the loop can show the chosen tag and the info line
    // surviving each bad click.
    view_->matrixesAction(1);
    const QString info = view_->infoField();
    list_.calls.clear();
    for (int tag : {9, 10, 2}) {   // wrong "Criteria", wrong "Locations", no record
        view_->matrixesAction(tag);
        EXPECT_EQ(view_->selectedJobTag(), 1);
        EXPECT_EQ(view_->infoField(), info);
        EXPECT_TRUE(list_.calls.isEmpty());
        EXPECT_FALSE(view_->criteriaWithTag(tag).has_value());
        // The clicked cell does stay selected in its matrix, so here the matrix and
        // selectedJobTag() disagree. Code that needs the chosen job must ask selectedJobTag().
        EXPECT_EQ(view_->matrixWithCell(tag)->selectedTag, tag);
    }
    EXPECT_FALSE(QBZTBasicJobsView::selectedJobWithTag(9).has_value());

    // The whole resource unreadable: every lookup answers nothing.
    ASSERT_TRUE(QFile(resource_).open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The temporary QFile closed at the end of its statement and left a file of zero length. Even
    // job 1, which was readable a moment ago, must now give nothing.
    EXPECT_FALSE(QBZTBasicJobsView::selectedJobWithTag(1).has_value());
    EXPECT_FALSE(view_->criteriaWithTag(1).has_value());
}

TEST_F(BasicJobsViewTest, TheResourceIsReadAfreshOnEveryLookup)
{
    ASSERT_TRUE(view_->criteriaWithTag(39).has_value());
    QVariantMap jobs = fixtureJobs();
    jobs["39"] = jobRecord(extensionCriteria("\"ogg\""));
    ASSERT_TRUE(plist::writeFile(resource_, jobs));
    // The same view answers with the new list, so it keeps no copy of the jobs between lookups.
    EXPECT_EQ(view_->criteriaWithTag(39)->value("extensionStruct").toMap()["string"], "\"ogg\"");
}

TEST_F(BasicJobsViewTest, TheInfoLineNamesCollectionBoxAndJob)
{
    view_->matrixesAction(1);
    const QString images = view_->recordWithTag(1)->plainName;
    EXPECT_EQ(view_->infoField(), QStringLiteral("%1 -> %2 -> %3")
                                      .arg(images, view_->dupTitle(1), view_->cellWithTag(1)->title));
    view_->matrixesAction(6);
    EXPECT_EQ(view_->infoField(), QStringLiteral("%1 -> %2 -> %3")
                                      .arg(images, view_->simTitle(1), view_->cellWithTag(6)->title));
    // Collection 10 has no duplicate or similar box to name, so the middle part is left out.
    view_->matrixesAction(100);
    EXPECT_EQ(view_->infoField(), QStringLiteral("%1 -> %2")
                                      .arg(view_->recordWithTag(10)->plainName, view_->cellWithTag(100)->title));
}

TEST_F(BasicJobsViewTest, DeadImagesBoxMergesIntoAnIPhotoJobAndGoesOffForAMusicJob)
{
    // The box is ticked before any job is chosen and has to stay on when an iPhoto job follows.
    view_->checksAction(200, true);
    view_->matrixesAction(29);
    const auto criteria = view_->criteriaWithTag(view_->selectedJobTag());
    ASSERT_TRUE(criteria.has_value());
    // The job's own value was false and the box wins. The extension list on the next line shows
    // that only the photo options were changed.
    EXPECT_EQ(criteria->value("photoOptionsStruct").toMap(), (QVariantMap{{"isReportDeads", true}}));
    EXPECT_EQ(criteria->value("extensionStruct").toMap()["string"], "\"jpg\"");
    EXPECT_TRUE(view_->iPhotoOptionCheck().on);

    // A music job: the box goes off and the job's criteria stay as they are.
    view_->matrixesAction(39);
    const auto music = view_->criteriaWithTag(view_->selectedJobTag());
    ASSERT_TRUE(music.has_value());
    // Compared as a whole, so any photo option left over from the box would fail here.
    EXPECT_EQ(*music, fixtureJobs()["39"].toMap()["Criteria"].toMap());
    EXPECT_FALSE(view_->iPhotoOptionCheck().on);
    EXPECT_EQ(view_->deadImagesTag(), 0);
}

TEST_F(BasicJobsViewTest, ABoxAloneGivesItsOwnRecordAndTheTwoBoxesExcludeEachOther)
{
    // Tag 0 means no job. With no box ticked either, there is nothing to search for and the result
    // is empty.
    EXPECT_FALSE(view_->criteriaWithTag(0).has_value());
    view_->checksAction(201, true);
    EXPECT_EQ(view_->deadSongsTag(), 201);
    EXPECT_EQ(view_->infoField(), view_->iTunesOptionCheck().title);
    // Its record went to the locations list at once.
    ASSERT_EQ(callNames(), (QStringList{"setListToScan", "setExcludedApps"}));
    // The record of the box was sent to the list, yet it is not counted as locations used by a
    // job.
    EXPECT_FALSE(view_->hasLocationsUsed());
    // With tag 0 the criteria fall back to the record of the ticked box, unchanged.
    const auto songs = view_->criteriaWithTag(0);
    ASSERT_TRUE(songs.has_value());
    EXPECT_EQ(*songs, fixtureJobs()["201"].toMap()["Criteria"].toMap());

    view_->checksAction(200, true);
    EXPECT_FALSE(view_->iTunesOptionCheck().on);
    EXPECT_TRUE(view_->iPhotoOptionCheck().on);
    EXPECT_EQ(view_->criteriaWithTag(0)->value("photoOptionsStruct").toMap()["isReportDeads"], true);
    view_->checksAction(201, true);
    EXPECT_FALSE(view_->iPhotoOptionCheck().on);

    view_->checksAction(201, false);
    EXPECT_TRUE(view_->infoField().isEmpty());
    EXPECT_FALSE(view_->criteriaWithTag(0).has_value());
}

TEST_F(BasicJobsViewTest, ABoxTickedOnceAJobIsChosenAppliesNothingOfItsOwn)
{
    view_->matrixesAction(29);
    const QString info = view_->infoField();
    list_.calls.clear();
    // Ticking, unticking and switching to the other box must all stay silent, because the chosen
    // job has already supplied the locations and the info line.
    for (const auto& [tag, on] : {std::pair{200, true}, std::pair{200, false}, std::pair{201, true}}) {
        view_->checksAction(tag, on);
        EXPECT_TRUE(list_.calls.isEmpty()) << tag << on;
        EXPECT_EQ(view_->infoField(), info) << tag << on;
    }
    EXPECT_EQ(view_->selectedJobTag(), 29);
}

TEST_F(BasicJobsViewTest, TheDateMacroResolvesToTheDaySevenDaysBeforeTheSearch)
{
    for (int tag : {5, 7}) {   // "modifiedStruct", "createdStruct"
        view_->matrixesAction(tag);
        // The macro is resolved in the lookup, not in the stored record, so the date depends on
        // the day the criteria are asked for.
        const auto criteria = view_->criteriaWithTag(view_->selectedJobTag());
        ASSERT_TRUE(criteria.has_value());
        const char* key = tag == 5 ? "modifiedStruct" : "createdStruct";
        const QVariant date = criteria->value(key).toMap()["date"];
        ASSERT_EQ(date.typeId(), QMetaType::QString) << key;
        QBZTSearchCriteria read(*criteria);
        EXPECT_TRUE(read.invalidCriteria().isEmpty()) << read.invalidCriteria().join(", ").toStdString();
        if (tag == 5) {
            EXPECT_TRUE(read.isModifiedAfter());
            // The expected time is counted back from today too, so the test does not depend on a
            // fixed date.
            EXPECT_EQ(read.modSecs(), criteriaRelativeDay(7));
        } else {
            EXPECT_TRUE(read.isCreatedAfter());
            EXPECT_EQ(read.createdSecs(), criteriaRelativeDay(7));
        }
    }
    // Without the flag entry the number stays.
    view_->matrixesAction(8);
    EXPECT_EQ(view_->criteriaWithTag(8)->value("modifiedStruct").toMap()["date"].toInt(), 7);
}

TEST_F(BasicJobsViewTest, LibrariesThatAreAbsentDisableTheirJobs)
{
    view_->matrixesAction(74);
    // Mail shares its collection with ordinary jobs, so only 74 and 79 are disabled while their
    // neighbour 73 stays usable.
    list_.mail = false;
    view_->appSupportChangedAvailability();
    EXPECT_FALSE(view_->cellWithTag(74)->enabled);
    EXPECT_FALSE(view_->cellWithTag(79)->enabled);
    EXPECT_TRUE(view_->cellWithTag(73)->enabled);
    EXPECT_EQ(view_->selectedJobTag(), 74);   // a chosen Mail job stays chosen
    EXPECT_EQ(view_->matrixWithCell(74)->selectedTag, 74);

    view_->matrixesAction(57);
    ASSERT_FALSE(view_->infoField().isEmpty());
    list_.iTunes = false;
    // The notification reaches every jobs view, whoever posts it.
    NotificationCenter::local().post("appSupportChangedAvailability", "someone", {{"isAvaialble", true}});
    // The notification said "available", yet the job was dropped: the view asks its locations list
    // and does not rely on the value posted. Unlike the Mail job above, a chosen iTunes job is
    // given up together with its info line.
    EXPECT_EQ(view_->selectedJobTag(), 0);
    EXPECT_TRUE(view_->infoField().isEmpty());
    for (auto kind : {QBZTBasicJobMatrix::Duplicate, QBZTBasicJobMatrix::Similar}) {
        // Collection 7 holds nothing but iTunes jobs, so both of its matrices are disabled
        // completely.
        const QBZTBasicJobMatrix* m = view_->matrix(7, kind);
        EXPECT_EQ(m->selectedTag, 0);
        for (const BasicJobCell& c : m->cells)
            EXPECT_FALSE(c.enabled) << c.tag;
    }
    // Each box follows its own library, so the iPhoto box is not affected.
    EXPECT_FALSE(view_->iTunesOptionCheck().enabled);
    EXPECT_TRUE(view_->iPhotoOptionCheck().enabled);
    // A disabled job cannot be clicked.
    view_->matrixesAction(57);
    // Tag 57 was clicked again while disabled, and the chosen tag has to remain 0.
    EXPECT_EQ(view_->selectedJobTag(), 0);

    // Back again.
    list_.iTunes = true;
    view_->appSupportChangedAvailability();
    EXPECT_TRUE(view_->cellWithTag(57)->enabled);
    EXPECT_TRUE(view_->iTunesOptionCheck().enabled);
}

TEST_F(BasicJobsViewTest, WithoutALocationsListEveryLibraryCountsAsAbsent)
{
    view_->setLocationsListProvider([] { return nullptr; });
    view_->appSupportChangedAvailability();
    // The first and last job of the Aperture, iPhoto and iTunes collections, plus the two Mail
    // jobs.
    for (int tag : {19, 28, 29, 38, 57, 66, 74, 79})
        EXPECT_FALSE(view_->cellWithTag(tag)->enabled) << tag;
    EXPECT_TRUE(view_->cellWithTag(1)->enabled);
    // A click still chooses a job.
    view_->matrixesAction(1);
    // Job 1 brings locations and exclusions, so this also covers applying them when there is no
    // list to receive them.
    EXPECT_EQ(view_->selectedJobTag(), 1);
}

TEST_F(BasicJobsViewTest, ResetDropsTheJobAndTheBoxesButKeepsTheLocationsUsed)
{
    view_->matrixesAction(1);
    view_->checksAction(200, true);
    view_->deselectAllMatrixes();
    EXPECT_EQ(view_->selectedJobTag(), 0);
    EXPECT_FALSE(view_->iPhotoOptionCheck().on);
    EXPECT_TRUE(view_->infoField().isEmpty());
    for (const QBZTBasicJobMatrix& m : view_->allMatrixes())
        EXPECT_EQ(m.selectedTag, 0);
    // The flag must survive the reset: the locations are still set in the list, and the flag is
    // what lets the next job without locations take them back.
    EXPECT_TRUE(view_->hasLocationsUsed());
    EXPECT_FALSE(view_->criteriaWithTag(view_->selectedJobTag()).has_value());
}

TEST_F(BasicJobsViewTest, AHiddenCollectionShiftsNothing)
{
    QVariantList visible;
    // Only collection 2 is hidden. The others keep their tags, so tag and position no longer match
    // from collection 3 on.
    for (int i = 1; i <= 10; ++i)
        visible.append(QVariantMap{{"isVisible", i != 2}, {"tag", QString::number(i)}, {"imageName", "Image.tif"}});
    QBFerrowAppPreferences delegate;
    auto prefs = QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.basictest")}, &delegate);
    prefs->setObject(visible, "Visible basic views");
    // The global preferences are replaced just while the view is built, so visibility has to be
    // read in its constructor. Restoring them before the first ASSERT means a failure cannot leave
    // the global pointing at the local prefs.
    QBZTPreferences* before = GetGlobalPrefs();
    SetGlobalPrefs(prefs.get());
    QBZTBasicJobsView view(&window_);
    SetGlobalPrefs(before);
    ASSERT_EQ(view.jobsArray().size(), 9);
    EXPECT_EQ(view.recordWithTag(2), nullptr);
    EXPECT_EQ(view.recordWithTag(3)->plainName, QString(StringTable::localized("3", "JobNames")).replace('\n', ' '));
    // A jump to a hidden collection is ignored and the home page stays.
    view.jumpAction(2);
    EXPECT_EQ(view.currJumpTag(), QBZTBasicJobsView::kHomeTag);
    view.jumpAction(1);
    // The arrow key goes to the next visible collection, so it steps from 1 to 3.
    view.performKeyEquivalent(124);
    EXPECT_EQ(view.currJumpTag(), 3);
    view.matrixesAction(74);
    // Job 74 belongs to collection 9, which now sits at index 7. Looking it up by position, as tag
    // minus one, would give the name of collection 10.
    EXPECT_TRUE(view.infoField().startsWith(view.recordWithTag(9)->plainName + " -> "));
}

// --- The controller ----------------------------------------------------------------

TEST_F(BasicJobsViewTest, TheControllerAnswersTheSearchWindowThroughItsLocationsList)
{
    StandInSearchWindow searchWindow;
    // The controller gets its locations list through the search window, not from the provider that
    // the fixture installed on view_.
    searchWindow.list = &list_;
    std::unique_ptr<QBZTBasicModeContrl> c(
        QBZTBasicModeContrl::initWithDelegate(&searchWindow, &window_, QRect(260, 30, 660, 530)));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mainBasicView()->frame(), QRect(260, 30, 660, 530));
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // the header.
    EXPECT_EQ(c->basicScrollView()->frame().top(), c->headerView()->frame().bottom() + 1);
    // The info view ends at the lower edge of the main view: a height of 530 with rows counted
    // from 0 makes 529 the last one.
    EXPECT_EQ(c->infoView()->frame().bottom(), 529);
    // The home page returns to this height after a collection, so it must be taken from the real
    // frame.
    EXPECT_EQ(c->jobsBasicView()->originalHeight(), c->mainJobsBasicView()->frame().height());
    for (int tag = 1; tag <= 10; ++tag)
        EXPECT_TRUE(c->jobsBasicView()->viewWithTag(tag)->isHidden());

    EXPECT_FALSE(c->basicModeChosenJobCriteria().has_value());
    EXPECT_TRUE(c->searchDescription().isEmpty());
    c->jobsBasicView()->matrixesAction(1);
    ASSERT_TRUE(c->basicModeChosenJobCriteria().has_value());
    EXPECT_EQ(*c->basicModeChosenJobCriteria(), fixtureJobs()["1"].toMap()["Criteria"].toMap());
    EXPECT_EQ(c->searchDescription(), c->jobsBasicView()->infoField());
    // Only the controller's own jobs view was clicked in this test, so the call shows that its
    // jobs reach the window's list.
    EXPECT_EQ(callNames().first(), "setListToScan");

    // Availability is asked of the same list.
    list_.aperture = false;
    NotificationCenter::local().post("appSupportChangedAvailability", "org.ferrow.karvelplus", {{"isAvaialble", true}});
    // As before, the posted value says "available" and the list decides. 19 is the first Aperture
    // job.
    EXPECT_FALSE(c->jobsBasicView()->cellWithTag(19)->enabled);

    // A reset through the controller also has to empty what the search window asks for, both the
    // criteria and the description.
    c->resetJobs();
    EXPECT_FALSE(c->basicModeChosenJobCriteria().has_value());
    EXPECT_TRUE(c->searchDescription().isEmpty());
}
