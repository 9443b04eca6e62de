/*
 * Drives the strategy wizard without widgets: tests set choices on the step objects, call
 * continueStrategy() to go on and addView(-1, false) to go back, then read the visited steps and
 * the criteria built so far. Steps 0 to 9 choose what kind of file to look for and how files must
 * match; from step 10 on, the choices depend on the scanned locations and fill the nested
 * basketCriteria map. Later tests cover drops of folders, saving and replaying a whole strategy,
 * and the numbering of locations, which must agree with the search's own.
 */
#include "StrategySupport.h"
#include "TestSupport.h"

#include "criteria/PaneOutlets.h"
#include "engine/CriteriaKeys.h"
#include "engine/LocationLabels.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTStrategyCntrl.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeData>

#include <memory>

using namespace ferrow;
using namespace ferrow::test;

namespace {

QVariantMap emptySearchCriteria()
{
    // Each known flag is present and false, so a test can compare whole maps and tell a rule that
    // was never set from one switched on.
    QVariantMap c;
    for (const QString& flag : criteria::allCriterionFlags())
        c.insert(flag, false);
    return c;
}

// A key that is absent or holds no map gives an empty map, so chained lookups end in default
// values and a failed expectation, not a crash.
QVariantMap sub(const QVariantMap& m, const char* key) { return m.value(key).toMap(); }

// Sets up a wizard with its own preferences and records every change of the Continue button in
// enables_. Steps are reached by number: 0 start, 1 images, 2 music, 3 movies, 4 text, 5
// documents, 6 music tags, 8 matching, 10 to 16 the basket steps.
class StrategyWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs_ = QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.strategytest")}, &prefsDelegate_);
        // The global preferences are shared by the whole test program, so the old pointer is kept
        // and put back in TearDown().
        previousPrefs_ = GetGlobalPrefs();
        SetGlobalPrefs(prefs_.get());
        // On by default here, so a test that must not be stopped by the question switches it off
        // itself.
        prefs_->setObject(true, "Ask Same Basket");
        wizard_.reset(QBZTStrategyCntrl::initWithFrame(QRect(0, 0, 700, 520), emptySearchCriteria(), &window_));
        wizard_->startBasketView()->setEmptyCriteria(QBZTSBPanelCntrl::emptyCriteria());
        // Filtered by the id of window_, the window this wizard was made with, so a second wizard
        // with another window does not add to the list.
        NotificationCenter::local().addObserver(&observer_, "updateContinueBtn", ObjectRegistry::idString(&window_),
                                                [this](const Notification& n) {
                                                    enables_.append(n.userInfo.value("enable").toBool());
                                                });
    }
    void TearDown() override
    {
        // The wizard goes first, so it never runs with preferences other than those it was made
        // under.
        wizard_.reset();
        SetGlobalPrefs(previousPrefs_);
    }

    // The cast is not checked: the type must be the one that belongs to that step number.
    template <typename T>
    T* stepAt(int i) const { return static_cast<T*>(wizard_->step(i)); }
    int current() const { return wizard_->currentStepIndex(); }
    QList<int> visited() const
    {
        QList<int> out;
        for (const QVariant& v : wizard_->viewHistory())
            out << v.toMap().value("view").toInt();
        return out;
    }
    // Steps 0 to 9 for a start choice with its defaults.
    void kindSteps(int startTag)
    {
        // Starts a new walk each time, so one test can run several kinds on the same wizard and
        // still get a history that begins at step 0.
        wizard_->showNewPanel();
        stepAt<QBZTSMStart>(0)->popupAction(startTag);
        while (current() != 9 && current() >= 0) {
            const int before = current();
            wizard_->continueStrategy();
            // A step that refuses to go on would keep the loop running for ever; this leaves the
            // helper and names the step.
            ASSERT_NE(current(), before) << "stuck on step " << before;
        }
    }
    void useLocations(const QVariantList& list)
    {
        locations_.list = list;
        // The wizard gets a pointer to the shared list, so a later call replaces the contents
        // behind that same pointer.
        wizard_->addLocationsController(&locations_);
    }

    QBFerrowAppPreferences prefsDelegate_;
    std::unique_ptr<QBZTPreferences> prefs_;
    QBZTPreferences* previousPrefs_ = nullptr;
    QObject window_;
    QObject observer_;
    QList<bool> enables_;
    // Declared before wizard_, so the list is still there while the wizard is destroyed.
    StandInStrategyLocations locations_;
    std::unique_ptr<QBZTStrategyCntrl> wizard_;
};

// ---- The controller ----

TEST_F(StrategyWizardTest, HistoryKeepsWhatEachStepAddedWhenLeft)
{
    wizard_->showNewPanel();
    ASSERT_EQ(visited(), QList<int>{0});
    // One entry counts as empty: the question is whether there is a step to go back to, not
    // whether the list has entries.
    EXPECT_TRUE(wizard_->hystoryIsEmpty());
    auto* start = stepAt<QBZTSMStart>(0);
    start->popupAction(10);   // folders
    wizard_->continueStrategy();
    EXPECT_EQ(visited(), (QList<int>{0, 7}));
    EXPECT_FALSE(wizard_->hystoryIsEmpty());
    // The pop-up's value is written into the entry of step 0 only when the step is left, so that
    // going back can restore it.
    EXPECT_EQ(sub(wizard_->viewHistory().at(0).toMap(), "values").value("popup").toInt(), 10);
    EXPECT_TRUE(QBZTSMSuperview::kindIsFolder(wizard_->currCriteria()));

    // The index -1 means back: the last entry is dropped and the step before it is shown again.
    wizard_->addView(-1, false);
    EXPECT_EQ(visited(), QList<int>{0});
    EXPECT_EQ(current(), 0);
    start->popupAction(2);    // images
    wizard_->continueStrategy();
    ASSERT_EQ(visited(), (QList<int>{0, 1}));
    // The first entry holds what step 0 built before any choice; the second
    // what it built from the new choice.
    EXPECT_EQ(sub(wizard_->viewHistory().at(0).toMap(), "criteria"), emptySearchCriteria());
    EXPECT_EQ(sub(wizard_->viewHistory().at(1).toMap(), "criteria"), emptySearchCriteria());
    // Step 1 has been entered but not left, so its entry has criteria but no values yet.
    EXPECT_FALSE(wizard_->viewHistory().at(1).toMap().contains("values"));

    // Back from one entry leaves step 0 with an empty history.
    wizard_->addView(-1, false);
    // From {0, 1} the first call leaves {0} and the second leaves nothing, yet step 0 stays
    // current, so the wizard always has a step to show.
    wizard_->addView(-1, false);
    EXPECT_TRUE(wizard_->viewHistory().isEmpty());
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(wizard_->hystoryIsEmpty());
}

TEST_F(StrategyWizardTest, UnfoldingTwiceChangesTheHeightOncePostsOnce)
{
    auto* image = stepAt<QBZTSMImage>(1);
    int posts = 0;
    // Filtered by the id of this step, so frame changes of other steps are not counted.
    NotificationCenter::local().addObserver(&observer_, "subviewChangedFrame", ObjectRegistry::idString(image),
                                            [&posts](const Notification&) { ++posts; });
    ASSERT_TRUE(image->isSmall());
    const int folded = image->view()->frame().height();
    const int top = image->view()->frame().top();
    image->showlist(true);
    // Repeating the call must do nothing; adding the height again would give folded + 2 *
    // kListHeight and a second post.
    image->showlist(true);
    EXPECT_EQ(image->view()->frame().height(), folded + QBZTSMSuperview::kListHeight);
    // The box grows downwards only, so its top edge stays where it was.
    EXPECT_EQ(image->view()->frame().top(), top);
    EXPECT_EQ(posts, 1);
    image->showlist(false);
    image->showlist(false);
    EXPECT_EQ(image->view()->frame().height(), folded);
    // One post for unfolding and one for folding, from four calls.
    EXPECT_EQ(posts, 2);
}

TEST_F(StrategyWizardTest, TheCriteriaViewGrowsWithTheStepAndTheContainerCoversIt)
{
    ViewState criteriaView, superview;
    criteriaView.setFrame(QRect(0, 0, 700, 200));
    superview.setFrame(QRect(0, 0, 720, 180));
    // The sizes must be set before this call, since the wizard lays itself out inside these two
    // views.
    wizard_->setSuperviews(&criteriaView, &superview);
    wizard_->showNewPanel();
    wizard_->mainView()->finishAnimation();
    // The step starts 60 below the top, so adding 90 leaves 30 free beneath it. The container is
    // only 180 high here, so the step's own need decides.
    EXPECT_EQ(criteriaView.frame().height(), wizard_->step(0)->view()->frame().height() + 90);
    superview.setFrame(QRect(0, 0, 720, 600));
    // Resizing the container is enough to start a new layout. It now offers more than the step
    // needs, so its height counts, less 2: 600 gives 598.
    EXPECT_EQ(criteriaView.frame().height(), 598);
    EXPECT_EQ(wizard_->view()->frame().size(), criteriaView.frame().size());
    // The step sits centred, 60 points below the top.
    const QRect step = wizard_->step(0)->view()->frame();
    EXPECT_EQ(step.top(), 60);
    // Centred in the 700 wide criteria view, not in the 720 wide container: a step 500 wide would
    // start at 100.
    EXPECT_EQ(step.left(), (700 - step.width()) / 2);
}

TEST_F(StrategyWizardTest, HidingSlidesOutThenTellsTheWindow)
{
    int terminated = 0;
    NotificationCenter::local().addObserver(&observer_, "strategyVisibilityTerminated",
                                            ObjectRegistry::idString(&window_),
                                            [&terminated](const Notification&) { ++terminated; });
    wizard_->showNewPanel();
    EXPECT_FALSE(wizard_->view()->isHidden());
    EXPECT_EQ(wizard_->mainView()->lastAnimationMs(), QBZTSMSuperview::kDefaultAnimationMs);
    wizard_->mainView()->finishAnimation();
    EXPECT_EQ(wizard_->view()->frame().top(), 0);
    // Showing the panel must not post the message; it belongs to the end of hiding alone.
    EXPECT_EQ(terminated, 0);

    // The probe is read when the animation starts: with Shift held the slide takes 10000 ms. It is
    // static, so it is put back straight after the call to keep later tests at normal speed.
    QBZTSMSuperview::setShiftKeyProbe([] { return true; });
    wizard_->showPanel(false);
    QBZTSMSuperview::setShiftKeyProbe([] { return false; });
    EXPECT_EQ(wizard_->mainView()->lastAnimationMs(), 10000);
    // The view stays visible while it slides out; it is hidden, and the window told, only when the
    // animation ends.
    EXPECT_FALSE(wizard_->view()->isHidden());
    wizard_->mainView()->finishAnimation();
    EXPECT_TRUE(wizard_->view()->isHidden());
    EXPECT_EQ(terminated, 1);
    // History and step stay for a resume.
    EXPECT_EQ(visited(), QList<int>{0});
}

// ---- Kind steps ----

TEST_F(StrategyWizardTest, JpegImagesMatchedByNameDatesSizeAndContent)
{
    wizard_->showNewPanel();
    stepAt<QBZTSMStart>(0)->popupAction(2);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 1);
    // Tag 4 is JPEG, as the table of fixed formats in the last test shows.
    stepAt<QBZTSMImage>(1)->popupAction(4);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 7);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 8);
    // Selected on top of the defaults, this adds the comparison of contents that the isData and
    // skipData checks look for below.
    stepAt<QBZTSMMatchKind>(8)->selectCellWithTag(2);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 9);
    const QVariantMap c = wizard_->currCriteria();
    // Type codes have four characters, so "jp2" is padded with a space; without it the code would
    // not match.
    EXPECT_EQ(sub(c, "typeStruct").value("string").toString(), "'JPEG','jp2 '");
    EXPECT_EQ(sub(c, "typeStruct").value("whichItem").toInt(), 1);
    EXPECT_EQ(sub(c, "extensionStruct").value("string").toString(), R"("jpg","jpeg","jpe","jp2")");
    // Read back below as "kind is not alias": whichItem 2 gives the "not" and whichItem2 1 the
    // alias.
    EXPECT_EQ(sub(c, "kindStruct"), (QVariantMap{{"whichItem", 2}, {"whichItem2", 1}}));
    EXPECT_FALSE(c.value("isVisibility").toBool());
    EXPECT_TRUE(sub(c, "sizeStruct").value("isSameData").toBool());
    EXPECT_TRUE(sub(c, "contentStruct").value("isData").toBool());
    EXPECT_TRUE(sub(c, "contentStruct").value("skipData").toBool());

    // Reading the map with the search's own class proves that the wizard and the search agree on
    // key names and numbers, which comparing the raw map cannot show.
    const QBZTSearchCriteria read(c);
    EXPECT_TRUE(read.isTypeIs());
    EXPECT_TRUE(read.isKindNot());
    EXPECT_TRUE(read.isKindAlias());
    EXPECT_TRUE(read.isSameName());
    EXPECT_TRUE(read.isSameSize());
    EXPECT_EQ(read.types().size(), 2u);
    EXPECT_TRUE(read.invalidCriteria().isEmpty());
}

TEST_F(StrategyWizardTest, EachKindChoiceWritesItsRules)
{
    struct Case {
        const char* what;
        int startTag;
        std::function<void(QBZTStrategyCntrl&)> choose;   // on the family step
        QList<int> path;
        std::function<void(const QVariantMap&)> check;
    };
    const QList<Case> cases{
        {"folders", 10, {}, {0, 7, 9},
         [](const QVariantMap& c) {
             // Folders skip step 8, and neither size nor content is compared; name and both dates
             // remain.
             EXPECT_EQ(sub(c, "kindStruct"), (QVariantMap{{"whichItem", 1}, {"whichItem2", 3}}));
             EXPECT_TRUE(c.value("isName").toBool());
             EXPECT_TRUE(c.value("isModified").toBool());
             EXPECT_TRUE(c.value("isCreated").toBool());
             EXPECT_FALSE(c.value("isSize").toBool());
             EXPECT_FALSE(c.value("isContent").toBool());
         }},
        {"PDF documents", 7, {}, {0, 7, 8, 9},
         [](const QVariantMap& c) {
             EXPECT_EQ(sub(c, "typeStruct").value("string").toString(), "'PDF ','APDF'");
             EXPECT_EQ(sub(c, "extensionStruct").value("string").toString(), R"("pdf","pdp")");
             EXPECT_EQ(sub(c, "kindStruct").value("whichItem").toInt(), 2);
         }},
        {"songs in MP3 matched by tags", 3,
         [](QBZTStrategyCntrl& w) {
             // Two steps are prepared here: the format on step 2, and on step 6 the choice to
             // match by song tags.
             static_cast<QBZTSMMusic*>(w.step(2))->popupAction(3);
             static_cast<QBZTSMMusicInfo*>(w.step(6))->selectCellWithTag(1);
         },
         {0, 2, 6, 8, 9},
         [](const QVariantMap& c) {
             // The MP3 choice alone writes type and extension rules, but here they are gone along
             // with the kind rule: isMusic and the tag comparisons take their place.
             EXPECT_TRUE(c.value("isMusic").toBool());
             EXPECT_FALSE(c.value("isType").toBool());
             EXPECT_FALSE(c.value("isExtension").toBool());
             EXPECT_FALSE(c.value("isKind").toBool());
             EXPECT_TRUE(c.value("isSongName").toBool());
             EXPECT_TRUE(c.value("isArtist").toBool());
             EXPECT_TRUE(c.value("isAlbum").toBool());
             EXPECT_FALSE(c.value("isName").toBool());
             EXPECT_FALSE(c.value("isModified").toBool());
         }},
        {"rich text", 8, [](QBZTStrategyCntrl& w) { static_cast<QBZTSMText*>(w.step(4))->popupAction(2); },
         {0, 4, 7, 8, 9},
         [](const QVariantMap& c) {
             // Rich text is recognised by its extension alone, so no type rule may be set.
             EXPECT_FALSE(c.value("isType").toBool());
             EXPECT_EQ(sub(c, "extensionStruct").value("string").toString(), R"("rtf")");
         }},
        {"plain text", 8, [](QBZTStrategyCntrl& w) { static_cast<QBZTSMText*>(w.step(4))->popupAction(4); },
         {0, 4, 7, 8, 9},
         [](const QVariantMap& c) {
             // No empty piece: a trailing comma would stand for every type.
             EXPECT_EQ(sub(c, "typeStruct").value("string").toString(), "'TEXT','sEXT','ttro'");
             const QBZTSearchCriteria read(c);
             EXPECT_EQ(read.types().size(), 3u);
         }},
        {"movies of all formats", 4, {}, {0, 3, 8, 9},
         [](const QVariantMap& c) {
             // No format was chosen, so the step's default takes in the whole family of movie
             // types.
             EXPECT_EQ(sub(c, "typeStruct").value("string").toString(), QBFileKinds::allMoviesTypes());
         }},
        {"every document", 9, {}, {0, 5, 7, 8, 9},
         [](const QVariantMap& c) {
             EXPECT_EQ(sub(c, "kindStruct"), (QVariantMap{{"whichItem", 1}, {"whichItem2", 5}}));
         }},
        {"aliases", 5, {}, {0, 7, 8, 9},
         [](const QVariantMap& c) {
             // The counterpart of the JPEG case: whichItem 1 asks for aliases where 2 left them
             // out.
             EXPECT_EQ(sub(c, "kindStruct"), (QVariantMap{{"whichItem", 1}, {"whichItem2", 1}}));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Runs before the walk begins, so a choice on a family step has to survive showNewPanel().
        // All cases share one wizard, so choices made in one case are still there in the next.
        if (k.choose)
            k.choose(*wizard_);
        kindSteps(k.startTag);
        EXPECT_EQ(visited(), k.path);
        k.check(wizard_->currCriteria());
    }
}

TEST_F(StrategyWizardTest, PopupPositionsGiveTheNextStep)
{
    auto* start = stepAt<QBZTSMStart>(0);
    // Pairs of pop-up tag and next step. Images, songs, movies, text and documents lead to steps
    // of their own; the other tags go straight to step 7.
    const QList<QPair<int, int>> startTags{{1, 7}, {2, 1}, {3, 2}, {4, 3}, {5, 7}, {6, 7},
                                           {7, 7}, {8, 4}, {9, 5}, {10, 7}};
    for (const auto& [tag, next] : startTags) {
        start->selectItemWithTag(tag);
        EXPECT_EQ(start->currChosenValue(), next) << "start tag " << tag;
    }
    // The pop-up items and the position table must have the same length, or a newly added item
    // would have no next step.
    EXPECT_EQ(start->popupItems().size(), QBZTSMStart::positionTable().size());
    auto* music = stepAt<QBZTSMMusic>(2);
    const QList<QPair<int, int>> musicTags{{1, 8}, {2, 6}, {3, 6}, {4, 6}, {6, 8}, {7, 8}};
    for (const auto& [tag, next] : musicTags) {
        music->selectItemWithTag(tag);
        EXPECT_EQ(music->currChosenValue(), next) << "song tag " << tag;
        // Tags 2 to 4 are the MP3 and AAC formats, the same ones that lead to step 6 for matching
        // by tags; the others are handled as ordinary files.
        EXPECT_EQ(music->currChosenCriteria({}).value("isMusic").toBool(), tag >= 2 && tag <= 4) << tag;
    }
    EXPECT_EQ(music->popupItems().size(), QBZTSMMusic::positionTable().size());
    // A tag the movie step does not list leaves the criteria unchanged.
    auto* movie = stepAt<QBZTSMMovie>(3);
    movie->selectItemWithTag(5);
    EXPECT_NE(movie->popupTag(), 5);
}

TEST_F(StrategyWizardTest, AListChoiceWithoutSelectionDisablesContinueAndFallsBackToTheFamily)
{
    auto* image = stepAt<QBZTSMImage>(1);
    // Tag 6 unfolds the list with nothing selected. There is nothing to go on with yet, so
    // Continue has to be off.
    image->popupAction(6);
    ASSERT_FALSE(enables_.isEmpty());
    EXPECT_FALSE(enables_.last());
    EXPECT_FALSE(image->isSmall());
    EXPECT_EQ(image->list()->rows(), image->kindsArray());
    const QVariantMap all = image->currChosenCriteria({});
    // With no row selected the step falls back to all image types, so the criteria never hold an
    // empty type rule.
    EXPECT_EQ(sub(all, "typeStruct").value("string").toString(), QBFileKinds::allImagesTypes());
    // The kinds listed can differ from one machine to another, so the rest is checked only if
    // there is a row to select.
    if (!image->list()->rows().isEmpty()) {
        image->list()->setSelectedRows({0});
        EXPECT_TRUE(enables_.last());
        const QVariantMap one = image->currChosenCriteria({});
        EXPECT_NE(sub(one, "typeStruct").value("string").toString(), QBFileKinds::allImagesTypes());
    }
    // A fixed format needs no list: the list folds and Continue comes back on.
    image->popupAction(2);
    EXPECT_TRUE(image->isSmall());
    EXPECT_TRUE(enables_.last());
}

TEST_F(StrategyWizardTest, TheApplicationChooserFillsTheListOrPutsThePopupBack)
{
    QList<QBZTSMKindFamilyStep*> opened;
    // Takes the place of the file dialog, so opening it only adds the step to a list; the test
    // then plays the dialog's end itself.
    QBZTSMKindFamilyStep::setApplicationChooser([&opened](QBZTSMKindFamilyStep* s) { opened << s; });
    auto* movie = stepAt<QBZTSMMovie>(3);
    movie->popupAction(3);
    // Tag 7 asks for an application. The step has to remember tag 3, because cancelling the dialog
    // must bring it back.
    movie->popupAction(7);
    ASSERT_EQ(opened.size(), 1);
    // Code 0 is a cancelled dialog; nothing is taken over and the list stays folded.
    movie->multipleTypesPanelWillEnd(QString(), 0);
    EXPECT_EQ(movie->popupTag(), 3);
    EXPECT_TRUE(movie->isSmall());

    // An application chosen: its kinds fill the list, named in the header.
    TempTree tree;
    // A desktop entry with two MIME types, from which the list of kinds is filled.
    const QString app = tree.file("Viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\n"
                                                    "Exec=viewer %f\nMimeType=video/mp4;video/quicktime;\n");
    movie->popupAction(7);
    ASSERT_EQ(opened.size(), 2);
    movie->multipleTypesPanelWillEnd(app, 1);
    EXPECT_EQ(movie->popupTag(), 7);
    EXPECT_EQ(movie->oldPopupMenuItemTag(), 7);
    EXPECT_FALSE(movie->isSmall());
    EXPECT_TRUE(movie->list()->firstColumnTitle().contains("Viewer"));
    // The filled list has no selection yet, so Continue waits for a row.
    EXPECT_FALSE(enables_.last());
    if (!movie->list()->rows().isEmpty()) {
        movie->list()->setSelectedRows({0});
        EXPECT_TRUE(enables_.last());
        EXPECT_TRUE(movie->currChosenCriteria({}).value("isExtension").toBool());
    }
    // The chooser is static and refers to the local list, so it has to be removed before that list
    // goes out of scope.
    QBZTSMKindFamilyStep::setApplicationChooser({});
}

TEST_F(StrategyWizardTest, DocumentKindsAreGatheredOnceAndDroppedWhenTheStepIsGone)
{
    // Atomic, so the count stays right even if the source runs on another thread.
    std::atomic<int> calls{0};
    QBZTSMDocument::setDocumentKindsSource([&calls] {
        ++calls;
        return QVariantMap{{"Plain text document", QVariantMap{{"extensions", QVariantList{"txt"}}}},
                           {"PDF document", QVariantMap{{"extensions", QVariantList{"pdf"}}}}};
    });
    auto* doc = stepAt<QBZTSMDocument>(5);
    doc->popupAction(8);
    doc->popupAction(8);   // while gathering: waits for the running one
    EXPECT_EQ(doc->gatheringsStarted(), 1);
    ASSERT_TRUE(waitUntil([doc] { return !doc->isGathering(); }));
    // The rows come sorted by name, so row 1 is plain text, as the "txt" rule below confirms.
    EXPECT_EQ(doc->list()->rows(), (QStringList{"PDF document", "Plain text document"}));
    EXPECT_FALSE(enables_.last());
    doc->list()->setSelectedRows({1});
    const QVariantMap c = doc->currChosenCriteria({});
    EXPECT_EQ(sub(c, "extensionStruct").value("string").toString(), R"("txt")");
    doc->popupAction(1);
    doc->popupAction(8);
    // Leaving the list and coming back uses the kinds already gathered: no second run starts and
    // the source is not asked again.
    EXPECT_EQ(doc->gatheringsStarted(), 1);
    EXPECT_EQ(calls.load(), 1);

    // A second step closed while it gathers: nothing arrives anywhere.
    auto* other = new QBZTSMDocument;
    other->popupAction(8);
    delete other;
    // Gives a result still waiting in the event queue its chance to arrive, which would show up
    // here if it were sent to the deleted step. The source did run for that step, hence a count of
    // 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), 2);
    // The source refers to the local counter, so it must not stay installed after this test.
    QBZTSMDocument::setDocumentKindsSource({});
}

// ---- Location rows ----

TEST_F(StrategyWizardTest, LocationRowsAsTheBaseOperationsBuildThem)
{
    const QVariantMap folder = folderEntry("/data/A");
    const QVariantMap aperture = apertureWithProjects({"P1", "P2"});
    {
        QVariantList rows{folder, aperture};
        int notShow = -1;
        // Unfolds the rows in place: the library keeps its own row and is followed by one row per
        // project, giving folder, library, P1, P2. notShow becomes the library's index, 1, because
        // its projects represent it.
        QBZTSMSuperview::getLocations(rows, &notShow);
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(notShow, 1);
        EXPECT_TRUE(rows.at(1).toMap().value("show").toBool());
        EXPECT_EQ(rows.at(2).toMap().value("apertureName").toString(), "P1");
        EXPECT_EQ(rows.at(3).toMap().value("aperturePath").toString(), "/lib/Aperture/P2");
        QVariantList separated;
        // Takes the library's row out and hands it over separately, so three rows remain to be
        // shown.
        QBZTSMSuperview::separeNotShowItems(rows, notShow, &separated);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows.at(0).toMap().value("path").toString(), "/data/A");
        EXPECT_EQ(separated.size(), 1);
    }
    {
        QVariantList rows{aperture, folder};
        int notShow = -1;
        QBZTSMSuperview::getLocations(rows, &notShow);
        EXPECT_EQ(notShow, 0);
        // The output list may be null when the row taken out is not needed. With the library
        // first, the rows P1, P2 and folder remain, so the folder is at index 2.
        QBZTSMSuperview::separeNotShowItems(rows, notShow, nullptr);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows.at(2).toMap().value("path").toString(), "/data/A");
    }
    {
        QVariantList rows{iTunesWithIPod()};
        int notShow = -1;
        QBZTSMSuperview::getLocations(rows, &notShow);
        ASSERT_EQ(rows.size(), 2);
        // iTunes and its iPod are both shown, so no row stands over the others and the index keeps
        // its -1.
        EXPECT_EQ(notShow, -1);
        EXPECT_TRUE(rows.at(1).toMap().value("isiPod").toBool());
    }
}

TEST_F(StrategyWizardTest, LabelRowsCarryTheSearchsLabels)
{
    struct Case {
        const char* what;
        QVariantList list;
        QStringList texts;
        QList<int> labels;
    };
    // Turns the pair into a library of which only two playlists are scanned, and without the iPod.
    QVariantMap playlists = iTunesWithIPod();
    playlists.insert("isAlliTunesSongs", false);
    playlists.insert("isiPod", false);
    playlists.insert("itPlaylists", QVariantList{QVariantMap{{"name", "Jazz"}}, QVariantMap{{"name", "Rock"}}});
    const QList<Case> cases{
        {"two folders and iTunes with the iPod",
         {folderEntry("/data/A"), folderEntry("/data/B"), iTunesWithIPod()},
         {"/data/A", "/data/B", "iTunes", "iPod"},
         {0, 1, 2, 3}},
        {"Aperture with three projects", {apertureWithProjects({"P1", "P2", "P3"})}, {"P1", "P2", "P3"}, {0, 1, 2}},
        {"a library before a folder", {apertureWithProjects({"P1", "P2"}), folderEntry("/data/A")},
         {"P1", "P2", "/data/A"}, {0, 1, 2}},
        {"iPhoto beside Aperture", {[] {
             QVariantMap e = apertureWithProjects({}, true);
             e.insert("isAllProjects", true);
             return e;
         }()},
         {"iPhoto", "Aperture"}, {0, 1}},
        // Each playlist is a label of the search: one row each.
        {"two playlists", {folderEntry("/data/A"), playlists}, {"/data/A", "Jazz", "Rock"}, {0, 1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QVariantList rows = QBZTSMSuperview::labelRows(k.list);
        QStringList texts;
        QList<int> labels;
        for (const QVariant& r : rows) {
            // Compares the text a user would see, which for a folder is its whole path and for a
            // library part its name.
            texts << DisplayOfLocationRow(r.toMap()).text;
            labels << r.toMap().value("label").toInt();
            EXPECT_FALSE(r.toMap().value("isChecked").toBool());
        }
        EXPECT_EQ(texts, k.texts);
        EXPECT_EQ(labels, k.labels);
        // The same numbers as the search's own table.
        QList<int> engine;
        // Collects each label once, in order of first use. A single location has the label -1 in
        // the search, while its row shows 0, so negative labels are raised to 0 before comparing.
        for (const LocationLabelPart& p : LocationLabels::parts(k.list))
            if (!engine.contains(std::max(0, p.label)))
                engine << std::max(0, p.label);
        // A tick in the wizard is saved as one of these numbers, so a difference would make a
        // strategy act on the wrong location.
        EXPECT_EQ(labels, engine);
    }
}

TEST_F(StrategyWizardTest, TheSearchNumbersLocationsByItsTable)
{
    // Several entries: one number each, a pair of libraries two.
    const std::vector<EntryLabels> plan =
        LocationLabels::plan({folderEntry("/a"), iTunesWithIPod(), folderEntry("/b")});
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].entry, 0);
    EXPECT_EQ(plan[1].iTunes, 1);
    EXPECT_EQ(plan[1].iPod, 2);
    EXPECT_EQ(plan[2].entry, 3);
    // One folder alone keeps -1; a lone pair starts at 0.
    EXPECT_EQ(LocationLabels::plan({folderEntry("/a")})[0].entry, -1);
    const auto pair = LocationLabels::plan({iTunesWithIPod()});
    EXPECT_EQ(pair[0].iTunes, 0);
    EXPECT_EQ(pair[0].iPod, 1);
    // The pair's two parts carry the numbers, so the entry as a whole writes none.
    EXPECT_FALSE(pair[0].writesEntryLabel);
}

// ---- Basket steps ----

class StrategyBasketTest : public StrategyWizardTest {
protected:
    // Walks to step 10 with images and their defaults. The locations are added before step 9 is
    // left, because step 10 chooses its next step from them.
    void toLocations(const QVariantList& list)
    {
        kindSteps(2);
        useLocations(list);
        wizard_->continueStrategy();
        ASSERT_EQ(current(), 10);
    }
    QVariantMap basket() const { return sub(wizard_->currCriteria(), "basketCriteria"); }
};

TEST_F(StrategyBasketTest, TwoFoldersMarkOneKeepASubfolderAndTakeAllButOne)
{
    TempTree tree;
    const QString a = tree.folder("A"), b = tree.folder("B");
    const QString photos = tree.folder("A/Photos");
    toLocations({folderEntry(a), folderEntry(b)});
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 11);
    auto* label = stepAt<QBZTSMLabel>(11);
    ASSERT_EQ(label->items().size(), 2);
    // Marks folder A, whose label is 0.
    label->setChecked(0, true);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 12);
    auto* keep = stepAt<QBZTSMKeep>(12);
    // Only the marked location appears in the keep step, so B has no node here.
    ASSERT_EQ(keep->root().child.size(), 1u);
    EXPECT_EQ(keep->root().child[0]->path, a);
    keep->addItems({photos});
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 13);
    auto* dupIn = stepAt<QBZTSMDuplicateIn>(13);
    ASSERT_EQ(dupIn->items().size(), 1);
    // This step offers the locations that were not marked, which leaves B with label 1.
    EXPECT_EQ(dupIn->items().at(0).toMap().value("label").toInt(), 1);
    EXPECT_FALSE(dupIn->infoTxtIsShown());
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 14);
    auto* groups = stepAt<QBZTSMGroups>(14);
    // With two folders a group can span locations; the test with one folder expects true here.
    EXPECT_FALSE(groups->onlyEachGroup());
    groups->setMatrixTag(1);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 16);
    // Step 15 is not on the way: it serves the case of a single folder, where no location can be
    // marked.
    EXPECT_EQ(visited().mid(visited().indexOf(10)), (QList<int>{10, 11, 12, 13, 14, 16}));

    const QVariantMap bc = basket();
    EXPECT_EQ(sub(bc, "ferrowLabelStruct"), (QVariantMap{{"whichItem", 1}, {"whichItems", QVariantList{0}}}));
    EXPECT_TRUE(bc.value("isLocation").toBool());
    // The number 2 stands for folders to keep; the mark-copy step writes 1 into the same
    // structure, so the number alone tells the two meanings apart.
    EXPECT_EQ(sub(bc, "locationStruct").value("whichItem").toInt(), 2);
    EXPECT_EQ(sub(bc, "locationStruct").value("paths").toStringList(), QStringList{photos});
    // The only row of step 13 was left ticked, and a full selection sets no limit, so no rule is
    // written.
    EXPECT_FALSE(bc.value("isDuplicateIn").toBool());
    EXPECT_EQ(sub(bc, "reportGroupStruct").value("whichItem").toInt(), 1);
    // Every key of the empty smart-basket criteria is still there.
    for (const QString& k : QBZTSBPanelCntrl::emptyCriteria().keys())
        EXPECT_TRUE(bc.contains(k)) << k.toStdString();
}

TEST_F(StrategyBasketTest, OneFolderAsksTheSameBasketQuestionUnlessSwitchedOff)
{
    // Has to exist before the wizard asks, or the question would not reach the recorder.
    QuestionRecorder questions;
    toLocations({folderEntry("/data/A")});
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 15);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 14);
    EXPECT_TRUE(stepAt<QBZTSMGroups>(14)->onlyEachGroup());
    // The alternate button means no: the wizard stays on step 14 so the choice can be changed.
    questions.answer = kAlertAlternateReturn;
    wizard_->continueStrategy();
    EXPECT_EQ(current(), 14);
    ASSERT_EQ(questions.requests.size(), 1);
    EXPECT_EQ(questions.requests.at(0).preferenceName, "Ask Same Basket");
    // With the preference off the wizard goes on unasked, so the count of questions stays at 1.
    prefs_->setObject(false, "Ask Same Basket");
    wizard_->continueStrategy();
    EXPECT_EQ(current(), 16);
    EXPECT_EQ(questions.requests.size(), 1);
}

TEST_F(StrategyBasketTest, StepTenRoutesByLocations)
{
    const QVariantMap allProjects = [] {
        // The library still lists its projects, but it is scanned as a whole and so counts as one
        // location.
        QVariantMap e = apertureWithProjects({"P1", "P2"});
        e.insert("isAllProjects", true);
        return e;
    }();
    const QVariantMap mail{{"isAppSupport", true}, {"isMail", true}, {"mailName", "Mail"}};
    struct Case {
        const char* what;
        QVariantList list;
        int next;
    } cases[] = {
        {"two folders", {folderEntry("/a"), folderEntry("/b")}, 11},
        {"one folder", {folderEntry("/a")}, 15},
        {"iTunes with the iPod", {iTunesWithIPod()}, 11},
        {"Aperture with three projects", {apertureWithProjects({"P1", "P2", "P3"})}, 11},
        {"Aperture with one project", {apertureWithProjects({"P1"})}, 14},
        {"Aperture whole", {allProjects}, 14},
        {"Mail", {mail}, 14},
    };
    auto* step = stepAt<QBZTSMStartBasket>(10);
    // Given to the step directly, so the routing is checked without walking the wizard.
    step->setScanListCntrl(&locations_);
    for (const Case& c : cases) {
        locations_.list = c.list;
        EXPECT_EQ(step->currChosenValue(), c.next) << c.what;
    }
    locations_.answer = -1;
    // If the list cannot give its locations there is no next step, and -1 says so.
    EXPECT_EQ(step->currChosenValue(), -1);
}

TEST_F(StrategyBasketTest, LabelStepRules)
{
    auto* label = stepAt<QBZTSMLabel>(11);
    label->setScanListCntrl(&locations_);
    locations_.list = {folderEntry("/a"), folderEntry("/b")};
    // Fills the rows from the list; the step also listens for changed locations from here on, as
    // the posts below rely on.
    label->viewDidMoveToWindow();
    ASSERT_EQ(label->items().size(), 2);
    // With nothing marked there is nothing to keep, so step 12 is left out.
    EXPECT_EQ(label->currChosenValue(), 13);
    label->setChecked(0, true);
    label->setChecked(1, true);
    const int beeps = PaneBeepCount();
    // Marking each location leaves none to hold the remaining file, so the step refuses and beeps.
    // The beep count is shared, so only its rise is checked.
    EXPECT_EQ(label->currChosenValue(), -1);
    EXPECT_EQ(PaneBeepCount(), beeps + 1);

    // A folder and a library row, one ticked: on to step 13, rule kept.
    locations_.list = {folderEntry("/a"), iTunesWithIPod()};
    // Sent without a list, so the step has to read the locations again itself: the folder, iTunes
    // and the iPod make three rows.
    NotificationCenter::local().post("strategyLocationsChanged", ObjectRegistry::idString(&window_), {});
    ASSERT_EQ(label->items().size(), 3);
    EXPECT_FALSE(label->items().at(0).toMap().value("isChecked").toBool());
    label->setChecked(1, true);
    // Row 1 is iTunes, a library without folders to keep, so the way leads to 13 and not to 12.
    EXPECT_EQ(label->currChosenValue(), 13);
    EXPECT_EQ(sub(sub(label->currChosenCriteria({}), "basketCriteria"), "ferrowLabelStruct").value("whichItems"),
              QVariantList{1});
    locations_.answer = -1;
    EXPECT_EQ(label->currChosenValue(), -1);

    // A change carries the new list: the rows follow it, ticks reset.
    NotificationCenter::local().post("strategyLocationsChanged", ObjectRegistry::idString(&window_),
                                     {{"listToScan", QVariantList{folderEntry("/x"), folderEntry("/y")}}});
    ASSERT_EQ(label->items().size(), 2);
    EXPECT_EQ(label->items().at(1).toMap().value("path").toString(), "/y");
    EXPECT_FALSE(label->items().at(0).toMap().value("isChecked").toBool());
}

TEST_F(StrategyBasketTest, SongsInMp3TakeTheHighestBitRateWithoutAsking)
{
    QuestionRecorder questions;
    wizard_->showNewPanel();
    stepAt<QBZTSMStart>(0)->popupAction(3);
    stepAt<QBZTSMMusic>(2)->popupAction(3);
    // Step 6 keeps its default, so the songs are compared as files and the MP3 choice stays known
    // to the later steps.
    while (current() != 9)
        wizard_->continueStrategy();
    useLocations({folderEntry("/data/A")});
    // Three steps with a single folder: 9 to 10, 10 to 15 and 15 to 14.
    wizard_->continueStrategy();
    wizard_->continueStrategy();
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 14);
    auto* groups = stepAt<QBZTSMGroups>(14);
    EXPECT_TRUE(groups->bitRateBoxShown());
    EXPECT_TRUE(groups->matrixEnabled());
    groups->setBitRateCheck(true);
    // The bit rate decides which copy stays, so the general choice in the matrix is switched off
    // with it.
    EXPECT_FALSE(groups->matrixEnabled());
    EXPECT_TRUE(groups->bitRateControlsEnabled());
    groups->setBitRatePopupTag(2);
    groups->setMultipleCheck(true);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 16);
    // The question is switched on in SetUp(), so no request here means that the bit rate rule
    // makes it unnecessary.
    EXPECT_TRUE(questions.requests.isEmpty());
    EXPECT_EQ(sub(basket(), "bitRateGroupStruct"),
              (QVariantMap{{"whichItem", 1}, {"whichItem2", 2}, {"multipleReport", true}}));
    // Only one of the two rules may be written, as both would decide about the same group.
    EXPECT_FALSE(basket().value("isReportGroup").toBool());

    // Back to images: the box folds and the check is cleared.
    groups->setMP3IsChosen({});
    EXPECT_FALSE(groups->bitRateBoxShown());
    EXPECT_FALSE(groups->bitRateCheck());
}

TEST_F(StrategyBasketTest, TheEndStepNamesAndSavesTheStrategy)
{
    auto* end = stepAt<QBZTSMEnd>(16);
    EXPECT_EQ(end->endOptions().value("name").toString(), "Strategy Wizard");
    end->setStrategyName("Photos twice");
    end->setInstallCheck(false);
    // The wizard returns the step's current values, so the window need not know about the last
    // step.
    EXPECT_EQ(wizard_->endOptions(), (QVariantMap{{"install", false}, {"name", "Photos twice"}}));
    int saves = 0;
    NotificationCenter::local().addObserver(&observer_, "saveStrategy", ObjectRegistry::idString(&window_),
                                            [&saves](const Notification&) { ++saves; });
    end->saveAction();
    EXPECT_EQ(saves, 1);
}

// ---- Drops ----

class StrategyDropTest : public StrategyBasketTest {
protected:
    static std::unique_ptr<QMimeData> drag(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        // Packs the paths as a property list under the wizard's own data type; a drag without that
        // type is refused.
        data->setData(SublocationPboardType(), plist::toData(QVariantList(paths.begin(), paths.end())));
        return data;
    }
    void SetUp() override
    {
        // The base class has to run first, since it makes the wizard and the empty locations list
        // that are filled here.
        StrategyBasketTest::SetUp();
        a_ = tree_.folder("A");
        b_ = tree_.folder("B");
        tree_.folder("A/Photos/2020");
        tree_.folder("B/Music");
        locations_.list = {folderEntry(a_), folderEntry(b_)};
        // In the order of the list, so rowA_ stands for A and rowB_ for B. stranger_ stays out and
        // plays a row the wizard does not know.
        locations_.views = {&rowA_, &rowB_};
    }
    TempTree tree_;
    QString a_, b_;
    QObject rowA_, rowB_, stranger_;
};

TEST_F(StrategyDropTest, KeepStepTakesOnlySoundFoldersOfMarkedLocations)
{
    auto* keep = stepAt<QBZTSMKeep>(12);
    keep->setScanListCntrl(&locations_);
    // Marks label 0 as step 11 would, so A is the only location that may give folders to keep.
    keep->setChosenLabel({{"basketCriteria", QVariantMap{{"isFerrowLabel", true},
                                                          {"ferrowLabelStruct", QVariantMap{{"whichItems", QVariantList{0}}}}}}});
    ASSERT_EQ(keep->root().child.size(), 1u);
    const QString photos = a_ + "/Photos";
    // A drop has to pass several tests: it must come from a known row of a marked location, and
    // each path must exist, be absolute, be in its simplest form and lie inside that location.
    // Each refused case breaks one of these rules.
    struct Case {
        const char* what;
        QStringList paths;
        QObject* row;
        bool accepted;
    } cases[] = {
        {"a folder of the marked location", {photos}, &rowA_, true},
        {"from outside the window", {photos}, nullptr, false},
        {"from a row that is not the strategy's", {photos}, &stranger_, false},
        {"from the unmarked location", {b_ + "/Music"}, &rowB_, false},
        {"outside the location it came from", {b_ + "/Music"}, &rowA_, false},
        {"not canonical", {a_ + "/Photos/../Photos"}, &rowA_, false},
        {"relative", {"A/Photos"}, &rowA_, false},
        {"missing", {a_ + "/Nothing"}, &rowA_, false},
    };
    for (const Case& c : cases) {
        auto data = drag(c.paths);
        EXPECT_EQ(keep->validateDrop(data.get(), c.row, nullptr), c.accepted) << c.what;
    }
    QMimeData plain;
    plain.setText(photos);
    // The right path as plain text is not enough, even from the right row.
    EXPECT_FALSE(keep->validateDrop(&plain, &rowA_, nullptr));

    auto data = drag({photos});
    ASSERT_TRUE(keep->acceptDrop(data.get(), &rowA_));
    EXPECT_EQ(keep->keptPaths(), QStringList{photos});
    // An overlapping folder beeps and is skipped.
    const int beeps = PaneBeepCount();
    auto inner = drag({photos + "/2020"});
    // "Photos/2020" lies inside the kept "Photos". The drop counts as handled and returns true,
    // but nothing is added and the beep tells the user.
    EXPECT_TRUE(keep->acceptDrop(inner.get(), &rowA_));
    EXPECT_EQ(PaneBeepCount(), beeps + 1);
    EXPECT_EQ(keep->keptPaths(), QStringList{photos});
    // Removing a location node drops its kept folders.
    keep->buttonsAction({keep->root().child[0].get()});
    EXPECT_TRUE(keep->keptPaths().isEmpty());
    EXPECT_EQ(keep->root().child.size(), 1u);

    // Changed locations: no location node until the marks come again.
    keep->viewDidMoveToWindow();
    NotificationCenter::local().post("strategyLocationsChanged", ObjectRegistry::idString(&window_),
                                     {{"listToScan", locations_.list}});
    // The marks were numbers into the old list and may mean other locations now, so the tree is
    // emptied even though the same list is sent.
    EXPECT_TRUE(keep->root().child.empty());
    EXPECT_TRUE(keep->chosenItems().isEmpty());
}

TEST_F(StrategyDropTest, DuplicateInRowsAreTheUnmarkedLocationsAndResetOnAChange)
{
    // The labels are A 0, B 1, iTunes 2 and iPod 3. Marking 1 and 3 leaves rows for 0 and 2.
    locations_.list = {folderEntry(a_), folderEntry(b_), iTunesWithIPod()};
    auto* dupIn = stepAt<QBZTSMDuplicateIn>(13);
    dupIn->setScanListCntrl(&locations_);
    dupIn->viewDidMoveToWindow();
    const QVariantMap marked{{"basketCriteria", QVariantMap{{"isFerrowLabel", true},
                                                            {"ferrowLabelStruct", QVariantMap{{"whichItems", QVariantList{1, 3}}}}}}};
    dupIn->setChosenLabel(marked);
    ASSERT_EQ(dupIn->items().size(), 2);
    EXPECT_EQ(dupIn->items().at(0).toMap().value("label").toInt(), 0);
    EXPECT_EQ(dupIn->items().at(1).toMap().value("label").toInt(), 2);
    EXPECT_FALSE(dupIn->noMarkedAsCopy());
    dupIn->setChecked(0, false);
    // Rows start ticked, so unticking A leaves label 2. The saved number is the label, not the
    // row, which is 1.
    EXPECT_EQ(sub(sub(dupIn->currChosenCriteria({}), "basketCriteria"), "duplicateInStruct").value("whichItems"),
              QVariantList{2});
    dupIn->setChecked(1, false);
    // Allowed with no row ticked, because the marks from step 11 already tell which copies to
    // take.
    EXPECT_EQ(dupIn->currChosenValue(), 14);   // step 11 marked some
    NotificationCenter::local().post("strategyLocationsChanged", ObjectRegistry::idString(&window_),
                                     {{"listToScan", locations_.list}});
    ASSERT_EQ(dupIn->items().size(), 4);
    // The change also dropped the marks of step 11, so all four locations are listed again.
    EXPECT_TRUE(dupIn->noMarkedAsCopy());
    for (int r = 0; r < 4; ++r)
        dupIn->setChecked(r, false);
    const int beeps = PaneBeepCount();
    // With no marks and no ticks there is no copy left to choose, so the step refuses and beeps.
    EXPECT_EQ(dupIn->currChosenValue(), -1);
    EXPECT_EQ(PaneBeepCount(), beeps + 1);
}

TEST_F(StrategyDropTest, MarkCopyStepSkipsOverlapsAndRefusesStrangers)
{
    auto* mark = stepAt<QBZTSMMarkCopy>(15);
    mark->setScanListCntrl(&locations_);
    // The second path lies inside the first, so only the first may be added.
    auto data = drag({a_ + "/Photos", a_ + "/Photos/2020"});
    EXPECT_FALSE(mark->acceptDrop(data.get(), nullptr));
    EXPECT_FALSE(mark->acceptDrop(data.get(), &stranger_));
    auto outside = drag({b_ + "/Music"});
    // The row is known, but the folder belongs to the other location.
    EXPECT_FALSE(mark->acceptDrop(outside.get(), &rowA_));
    EXPECT_TRUE(mark->acceptDrop(data.get(), &rowA_));
    EXPECT_EQ(mark->items(), QStringList{a_ + "/Photos"});
    const QVariantMap c = mark->currChosenCriteria({{"basketCriteria", QVariantMap()}});
    EXPECT_EQ(sub(sub(c, "basketCriteria"), "locationStruct").value("whichItem").toInt(), 1);
    // The step has not been shown yet and does not listen, so this message changes nothing; the
    // same message after viewDidMoveToWindow() empties the list.
    NotificationCenter::local().post("strategyLocationsChanged", ObjectRegistry::idString(&window_), {});
    EXPECT_FALSE(mark->notifAlreadyInstalled());
    mark->viewDidMoveToWindow();
    NotificationCenter::local().post("strategyLocationsChanged", ObjectRegistry::idString(&window_), {});
    EXPECT_TRUE(mark->items().isEmpty());
}

// ---- Replay ----

TEST_F(StrategyBasketTest, ASavedStrategyIsReplayedWithEveryStepRestored)
{
    // A strategy: images from the list, folders A and B, all but one.
    const QVariantList list{folderEntry("/data/A"), folderEntry("/data/B")};
    auto* image = stepAt<QBZTSMImage>(1);
    wizard_->showNewPanel();
    stepAt<QBZTSMStart>(0)->popupAction(2);
    wizard_->continueStrategy();
    image->popupAction(6);
    ASSERT_GE(image->list()->rows().size(), 2);
    image->list()->setSelectedRows({0, 1});
    const QStringList chosenKinds{image->list()->rows().at(0), image->list()->rows().at(1)};
    while (current() != 9)
        wizard_->continueStrategy();
    // Goes forward and back twice with other locations, so the history has to drop steps 15 and 11
    // again. The list of visited steps below shows that neither is left in it.
    useLocations({folderEntry("/data/A")});
    wizard_->continueStrategy();
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 15);
    wizard_->addView(-1, false);
    useLocations(list);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 11);
    wizard_->addView(-1, false);
    wizard_->addView(-1, false);
    ASSERT_EQ(current(), 9);
    // Via step 10 straight to 14 with one library.
    useLocations({apertureWithProjects({"P1"})});
    wizard_->continueStrategy();
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 14);
    // Leaving step 14 would otherwise stop at the question about the same basket.
    prefs_->setObject(false, "Ask Same Basket");
    stepAt<QBZTSMGroups>(14)->setMatrixTag(1);
    wizard_->continueStrategy();
    ASSERT_EQ(current(), 16);
    ASSERT_EQ(visited(), (QList<int>{0, 1, 7, 8, 9, 10, 14, 16}));
    stepAt<QBZTSMEnd>(16)->setStrategyName("Twice");

    // The search window completes the last entry and saves the record.
    QVariantList history = wizard_->viewHistory();
    QVariantMap last = history.last().toMap();
    QVariantMap criteria = sub(last, "criteria");
    QVariantMap bc = sub(criteria, "basketCriteria");
    bc.insert("basketName", "Twice");
    criteria.insert("basketCriteria", bc);
    criteria.insert("listToScan", list);
    last.insert("criteria", criteria);
    history.last() = last;
    const QVariantMap record = QBZTStrategyCntrl::strategyRecord(history, QByteArray("<p>summary</p>"));
    // Going through bytes and back shows that the record holds only values a property list can
    // store, as it must when read from a file.
    const QVariantMap stored = plist::fromData(plist::toData(record)).toMap();

    // Another wizard replays it.
    QObject window;
    std::unique_ptr<QBZTStrategyCntrl> replay(
        QBZTStrategyCntrl::initWithFrame(QRect(0, 0, 700, 520), emptySearchCriteria(), &window));
    // This wizard was given no locations controller, so the replay has to work from the record
    // alone.
    ASSERT_TRUE(replay->installSavedStrategy(stored));
    EXPECT_EQ(replay->viewHistory().size(), 8);
    EXPECT_TRUE(replay->isEndView());
    // The current criteria are those of the last entry, including the name and list added by the
    // search window.
    EXPECT_EQ(replay->currCriteria(), criteria);
    EXPECT_EQ(replay->currCriteria().value("listToScan").toList().size(), 2);
    EXPECT_EQ(static_cast<QBZTSMEnd*>(replay->step(16))->strategyName(), "Twice");
    auto* replayedImage = static_cast<QBZTSMImage*>(replay->step(1));
    EXPECT_EQ(replayedImage->popupTag(), 6);
    EXPECT_FALSE(replayedImage->isSmall());
    // The replayed list has each of its rows selected, among them both kinds chosen at first.
    EXPECT_EQ(replayedImage->list()->numberOfSelectedRows(), replayedImage->list()->rows().size());
    for (const QString& k : chosenKinds)
        EXPECT_TRUE(replayedImage->list()->rows().contains(k)) << k.toStdString();
    EXPECT_EQ(static_cast<QBZTSMGroups*>(replay->step(14))->matrixTag(), 1);
    // Back walks through the saved steps.
    replay->addView(-1, false);
    // The step before 16 in the saved path is 14, so going back follows the history and not the
    // step numbers.
    EXPECT_EQ(replay->currentStepIndex(), 14);
    EXPECT_FALSE(replay->hystoryIsEmpty());
}

TEST_F(StrategyBasketTest, ReplayRestoresTheTicksOfTheBasketSteps)
{
    const QVariantList list{folderEntry("/data/A"), folderEntry("/data/B"), folderEntry("/data/C")};
    useLocations(list);
    const QVariantMap empty = QBZTSBPanelCntrl::emptyCriteria();
    // Lays the given rules over the full set of empty basket keys, so each entry has the shape the
    // wizard itself saves.
    auto withBasket = [&empty](const QVariantMap& rules) {
        QVariantMap bc = empty;
        for (auto it = rules.begin(); it != rules.end(); ++it)
            bc.insert(it.key(), it.value());
        return QVariantMap{{"basketCriteria", bc}};
    };
    const QVariantMap label{{"isFerrowLabel", true}, {"ferrowLabelStruct", QVariantMap{{"whichItem", 1}, {"whichItems", QVariantList{0}}}}};
    QVariantMap dup = label;
    dup.insert("isDuplicateIn", true);
    dup.insert("duplicateInStruct", QVariantMap{{"whichItem", 1}, {"whichItems", QVariantList{2}}});
    // Each entry holds the criteria as they were on entering its step, so what a step chose is
    // found in the entry after it: the mark of step 11 is in entry 13, and the choice of step 13
    // is in entry 16.
    const QVariantList history{
        QVariantMap{{"view", 11}, {"criteria", withBasket({})}, {"values", QVariantMap{{"null", -1}}}},
        QVariantMap{{"view", 13}, {"criteria", withBasket(label)}, {"values", QVariantMap{{"null", -1}}}},
        QVariantMap{{"view", 16}, {"criteria", withBasket(dup)}},
    };
    ASSERT_TRUE(wizard_->installSavedStrategy({{"viewHistory", history}}));
    auto* labelStep = stepAt<QBZTSMLabel>(11);
    ASSERT_EQ(labelStep->items().size(), 3);
    EXPECT_TRUE(labelStep->items().at(0).toMap().value("isChecked").toBool());
    EXPECT_FALSE(labelStep->items().at(1).toMap().value("isChecked").toBool());
    auto* dupStep = stepAt<QBZTSMDuplicateIn>(13);
    // Location 0 is marked, so the rows carry labels 1 and 2. The saved choice is label 2, which
    // ticks the second row.
    ASSERT_EQ(dupStep->items().size(), 2);
    EXPECT_FALSE(dupStep->items().at(0).toMap().value("isChecked").toBool());
    EXPECT_TRUE(dupStep->items().at(1).toMap().value("isChecked").toBool());
}

TEST_F(StrategyBasketTest, ARecordOfTheWrongShapeIsRefusedAndChangesNothing)
{
    wizard_->showNewPanel();
    const QVariantList before = wizard_->viewHistory();
    // In turn: no history, a history that is not a list, an empty one, a step number out of range,
    // an entry without criteria, and values that are not a map.
    const QList<QVariantMap> bad{
        {},
        {{"viewHistory", "text"}},
        {{"viewHistory", QVariantList{}}},
        {{"viewHistory", QVariantList{QVariantMap{{"view", 40}, {"criteria", QVariantMap()}}}}},
        {{"viewHistory", QVariantList{QVariantMap{{"view", 3}}}}},
        {{"viewHistory", QVariantList{QVariantMap{{"view", 3}, {"criteria", QVariantMap()}, {"values", 7}}}}},
    };
    for (const QVariantMap& r : bad) {
        QString why;
        EXPECT_FALSE(QBZTStrategyCntrl::isStrategyRecord(r, &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(wizard_->installSavedStrategy(r));
        // The record is checked as a whole before anything is taken over, so a refused one leaves
        // the running walk as it was.
        EXPECT_EQ(wizard_->viewHistory(), before);
    }
}

} // namespace

// Every fixed format of the four family steps, as the pop-up offers it:
// the type codes and extensions it writes, and whether it marks songs.
TEST(StrategyKindFormats, EachFixedFormatWritesItsTypesAndExtensions)
{
    struct Case {
        const char* what;
        // Makes a new step for each case, without a wizard, so no earlier choice can affect the
        // result.
        std::function<std::unique_ptr<QBZTSMKindFamilyStep>()> make;
        int tag;
        const char* types; // empty: no type rule
        const char* extensions;
        bool music;
    };
    const auto image = [] { return std::unique_ptr<QBZTSMKindFamilyStep>(new QBZTSMImage); };
    const auto movie = [] { return std::unique_ptr<QBZTSMKindFamilyStep>(new QBZTSMMovie); };
    const auto text = [] { return std::unique_ptr<QBZTSMKindFamilyStep>(new QBZTSMText); };
    const auto song = [] { return std::unique_ptr<QBZTSMKindFamilyStep>(new QBZTSMMusic); };
    // The combined MP3 and AAC format writes the MP3 codes followed by the AAC codes, so a change
    // to either single format has to be made in the combined row too.
    const Case cases[] = {
        {"TIFF", image, 2, "'TIFF'", R"("tif","tiff")", false},
        {"Photoshop", image, 3, "'8BPS'", R"("psd")", false},
        {"JPEG", image, 4, "'JPEG','jp2 '", R"("jpg","jpeg","jpe","jp2")", false},
        {"GIF", image, 5, "'GIF ','GIFf'", R"("gif")", false},
        {"QuickTime", movie, 2, "'MooV','moov'", R"("mov","qt")", false},
        {"AVI", movie, 3, "'VfW '", R"("avi","vfw")", false},
        {"MPEG-4", movie, 4, "'mpg4','M4V '", R"("mp4","mpg4","m4v")", false},
        {"RTF", text, 2, "", R"("rtf")", false},
        {"RTFD", text, 3, "", R"("rtfd")", false},
        {"plain text", text, 4, "'TEXT','sEXT','ttro'", R"("txt","text")", false},
        {"HTML", text, 5, "", R"("html","htm")", false},
        {"MP3 and AAC", song, 2, "'mp3!','MP3!','MPG3','mpg3','Mp3 ','MP3 ','M4A ','M4P ','M4B '",
         R"("mp3","MP3","m4a","m4p","m4b")", true},
        {"MP3", song, 3, "'mp3!','MP3!','MPG3','mpg3','Mp3 ','MP3 '", R"("mp3","MP3")", true},
        {"AAC", song, 4, "'M4A ','M4P ','M4B '", R"("m4a","m4p","m4b")", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto step = c.make();
        step->popupAction(c.tag);
        const QVariantMap got = step->currChosenCriteria({});
        const QString types = QString::fromLatin1(c.types);
        // A format without type codes must leave the rule off, not write an empty one.
        EXPECT_EQ(got.value("isType").toBool(), !types.isEmpty());
        if (!types.isEmpty())
            EXPECT_EQ(sub(got, "typeStruct").value("string").toString(), types);
        EXPECT_TRUE(got.value("isExtension").toBool());
        EXPECT_EQ(sub(got, "extensionStruct").value("string").toString(), QString::fromLatin1(c.extensions));
        EXPECT_EQ(got.value("isMusic").toBool(), c.music);
    }
}
