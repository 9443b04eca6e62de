/*
 * Takes searches from the panel's command to their result window, running the real engine over
 * small temporary trees while alerts are recorded instead of shown. A test opens a panel in basic
 * or advanced mode, gives it a list to scan and criteria, starts the search and polls until it
 * ends, then checks the alerts, stored preferences and result windows. Pane summaries and other
 * messages arrive through queued notifications, so the event queue has to be drained before their
 * effect is read. Other tests call the panel, its drawer or its end-of-search handlers directly,
 * with a hand-driven clock or made-up results.
 */
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTResultPanel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::drain;
using namespace ferrow::searchkeys;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// Answers at once and keeps the request, so no test blocks on a dialog. The same answer is given
// to every question until a test changes it.
class Alerts : public QBZTAlertPresenter {
public:
    QList<QBAlertRequest> asked;
    int answer = kAlertDefaultReturn;
    int present(const QBAlertRequest& request, QBZTErrorDelegate&) override
    {
        asked.append(request);
        return answer;
    }
    // Comparing this whole list with the expected one also shows that no further alert was raised.
    QStringList texts() const
    {
        QStringList t;
        for (const QBAlertRequest& r : asked)
            t << r.messageText;
        return t;
    }
};

QString errorsText(const char* key) { return StringTable::localized(QString::fromLatin1(key), "Errors"); }

// A plain folder as the list to scan holds it, with its special flags off. Tests that need a
// library or smart folder insert the one flag on top.
QVariantMap folderEntry(const QString& path)
{
    return {{kPath, path}, {kName, QDir(path).dirName()}, {kExcluded, QVariantList()},
            {kIsDisk, false}, {kIsAppSupport, false}, {"isLocked", false}};
}

// A criterion takes two parts: the flag that switches it on and the struct that says how to
// compare. With both of these on, files must agree in name and in data.
QVariantMap sameNameAndContent()
{
    return {{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}},
            {"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}}};
}

// Where both maps have a key, the value from b wins. The first map is taken by value, so the
// caller's copy stays as it was.
QVariantMap merged(QVariantMap a, const QVariantMap& b)
{
    a.insert(b);
    return a;
}

class SearchStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_));
        // The delegate is given the address of a member of the fixture, so TearDown takes it back
        // before the fixture is destroyed.
        QBZTErrorDelegate::sharedControl().setPresenter(&alerts_);
    }
    void TearDown() override
    {
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        DocumentController::shared().closeAll();
        // Lets whatever closing the windows has queued run while the application still exists.
        drain();
        app_.reset();
        ResetGlobalStateForTests();
    }
    QBZTPreferences& prefs() { return *app_->preferences(); }

    // The preference says whether the mode is basic, hence the negation, and it must be set before
    // the document is made. Advanced mode also has to load and update its panes; each wait has a
    // drain around it so that queued messages are handled between the stages.
    QBZTSearchPanel* open(bool advanced)
    {
        prefs().setObject(!advanced, "Is basic search");
        QBZTController* doc = DocumentController::shared().newDocument();
        drain();
        QBZTSearchPanel* p = doc->searchPanel();
        if (advanced) {
            drain();
            p->waitUntilLoadedTerminated();
            drain();
            p->waitUntilUpdateTerminated();
            drain();
        }
        return p;
    }
    // The panes show these criteria (the rest off).
    void showCriteria(QBZTSearchPanel* p, const QVariantMap& criteria)
    {
        // Starting from the empty template switches off what an earlier call in the same test had
        // switched on.
        QVariantMap all = QBZTSearchPanel::emptyCriteria();
        for (auto it = criteria.cbegin(); it != criteria.cend(); ++it)
            all.insert(it.key(), it.value());
        p->initializeUpdateVarsViews();
        p->mainCriteriaView()->setControlsValueFromCriteria(all);
        drain();
        p->waitUntilUpdateTerminated();
        // The outcome is deliberately not checked: after two seconds at most, the code below fills
        // in for panes that have not reported.
        waitUntil([&] { return p->drawer()->countViews() >= 4; }, 2000);
        // Panes that say nothing of their own yet answer with an empty summary.
        if (p->drawer()->countViews() < 6)
            for (int tag : {kMusicPane, kPhotoPane})
                NotificationCenter::distributed().post("justUpdateSummaryField", p->windowIdString(),
                                                       {{"senderViewTag", tag}, {"criteriaString", ""},
                                                        {"attributes", "0,0,0#_#"}});
        drain();
    }
    // The lambda copies the list, because the panel calls it later, when a search starts.
    // Returning true tells the panel that the list could be supplied.
    void scan(QBZTSearchPanel* p, const QVariantList& list)
    {
        p->setListToScanSource([list](QVariantMap& dict, bool) {
            dict.insert(kListToScan, list);
            dict.insert(kIsMail, false);
            return true;
        });
    }

    std::unique_ptr<QBFerrowApp> app_;
    Alerts alerts_;
};

} // namespace

// The first refused press beeps and writes to the status line; it also sets the error state. A
// second press in that state beeps again and raises the alert as well.
TEST_F(SearchStartTest, NoCriteriaBeepsThenAlertsAndMixedCriteriaAreRefusedWithoutABeep)
{
    TempTree tree;
    tree.file("a.txt", "x");
    QBZTSearchPanel* p = open(true);
    scan(p, {folderEntry(tree.path())});
    // Only "same content": no criteria for a search.
    showCriteria(p, {{"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}}});
    int beeps = BeepCount();
    p->searchAction();
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(p->statusText(), tr_("No_Criteria"));
    EXPECT_TRUE(alerts_.asked.isEmpty());
    EXPECT_TRUE(p->errorAlreadyHappened());
    EXPECT_FALSE(p->isSearching());
    p->searchAction();
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_EQ(alerts_.texts(), QStringList{errorsText("No_Criteria")});

    // A song name with a date taken: the alert, no beep, the error state kept.
    alerts_.asked.clear();
    beeps = BeepCount();
    // One music criterion and one photo criterion, each on, cannot be combined. The check is
    // called directly here, so no search has to be started.
    EXPECT_FALSE(p->criteriaIsValid({{"isSongName", true}, {"isDateTaken", true}}));
    EXPECT_EQ(BeepCount(), beeps);
    ASSERT_EQ(alerts_.asked.size(), 1);
    EXPECT_EQ(alerts_.asked[0].messageText, errorsText("Not_Compatible_Criteria"));
    EXPECT_EQ(alerts_.asked[0].informativeText, errorsText("Try_it_Again_Mess"));
    EXPECT_TRUE(p->errorAlreadyHappened());
    // A report of dead songs counts as a music criterion; "isContent" alone is none.
    EXPECT_FALSE(p->criteriaIsValid({{"isContent", true}}));
    // The option sits inside the song struct, with no top-level flag on, and is still enough.
    EXPECT_TRUE(p->criteriaIsValid({{"songOptionsStruct", QVariantMap{{"isReportDeads", true}}}}));
    // Still the one alert from the mixed criteria: neither of the last two checks raised another.
    EXPECT_EQ(alerts_.asked.size(), 1);
}

// The tree holds two pairs of equal names, one of PDFs and one of text files. If the bad type were
// silently dropped, both pairs would be found, so the search has to be refused.
TEST_F(SearchStartTest, ATickedCriterionThatIsNotValidRefusesTheSearchAndSaysWhich)
{
    TempTree tree;
    tree.file("one/a.pdf", "same");
    tree.file("two/a.pdf", "same");
    tree.file("one/b.txt", "other");
    tree.file("two/b.txt", "other");
    QBZTSearchPanel* p = open(true);
    scan(p, {folderEntry(tree.path())});
    // The type written with double quotes, as an extension would be: no
    // type list, so a search run without it would find every type.
    const QVariantMap byNameOfType{{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}},
                                   {"isType", true},
                                   {"typeStruct", QVariantMap{{"whichItem", 1}, {"string", "\"PDF \""}}}};
    showCriteria(p, byNameOfType);
    const int beeps = BeepCount();
    p->searchAction();
    EXPECT_FALSE(p->isSearching());
    // The refusal comes before an engine is made, so there is nothing to cancel.
    EXPECT_EQ(p->searchCntrl(), nullptr);
    EXPECT_EQ(BeepCount(), beeps);
    ASSERT_EQ(alerts_.asked.size(), 1);
    // The localized message has a placeholder for the details. Taking the text before "%@" gives a
    // prefix that holds whatever is filled in.
    EXPECT_TRUE(alerts_.asked[0].messageText.startsWith(
        errorsText("Invalid_Criteria").section(QStringLiteral("%@"), 0, 0)))
        << alerts_.asked[0].messageText.toStdString();
    // The details name the failing criterion in its pane's own words.
    EXPECT_TRUE(alerts_.asked[0].messageText.contains(
        StringTable::localized(QStringLiteral("Files.0.invalidString"), "CriteriaPanes")))
        << alerts_.asked[0].messageText.toStdString();
    EXPECT_EQ(alerts_.asked[0].informativeText, errorsText("Invalid_Criteria_Mess"));
    {
        // The list of result windows is read under the panel's lock. The inner block releases it
        // before the next search starts.
        QMutexLocker lock(&p->accessLock());
        EXPECT_TRUE(p->resultWindows().isEmpty());
    }

    // The same criterion as its hint shows it, in single quotes, searches.
    alerts_.asked.clear();
    QVariantMap valid = byNameOfType;
    valid["typeStruct"] = QVariantMap{{"whichItem", 1}, {"string", "'PDF '"}};
    showCriteria(p, valid);
    p->searchAction();
    EXPECT_TRUE(alerts_.asked.isEmpty());
    // A tree this small may be finished before the check runs, so a result already asking for
    // attention also counts as a search that started.
    EXPECT_TRUE(p->isSearching() || p->attentionRequests() > 0);
    ASSERT_TRUE(waitUntil([&] { return !p->isSearching(); }, 20000));
}

TEST_F(SearchStartTest, EmptyCriteriaIsTheTemplateAndNewEachTime)
{
    QVariantMap a = QBZTSearchPanel::emptyCriteria();
    // A criterion added to the template changes this count, and must start as false unless its key
    // ends in "OptionsStruct".
    EXPECT_EQ(a.size(), 29);
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (it.key().endsWith("OptionsStruct") == false)
            EXPECT_EQ(it.value(), QVariant(false)) << it.key().toStdString();
    // The options maps are compared whole. Each repeats its own name as a flag, and in the song
    // options the two file formats start on while the rest are off.
    EXPECT_EQ(a["songOptionsStruct"].toMap(),
              (QVariantMap{{"songOptionsStruct", false}, {"isMp3", true}, {"isAAC", true}, {"isReportDeads", false},
                           {"isPlaylist", false}, {"playlistName", false}}));
    EXPECT_EQ(a["photoOptionsStruct"].toMap(), (QVariantMap{{"photoOptionsStruct", false}, {"isReportDeads", false},
                                                            {"isCreateAlbum", false}, {"albumName", false}}));
    // Changing one copy must not show in the next, or criteria from one search would leak into
    // another.
    a["isName"] = true;
    EXPECT_EQ(QBZTSearchPanel::emptyCriteria()["isName"], QVariant(false));
}

// Two of the three files share name and bytes, so exactly two items must be found; the third
// differs in both.
TEST_F(SearchStartTest, SearchOpensAResultWindowThatGetsTheDescriptionAndStoresTheLastUsed)
{
    TempTree tree;
    const QByteArray bytes(4000, 'k');
    tree.file("one/same.txt", bytes);
    tree.file("two/same.txt", bytes);
    tree.file("two/other.txt", "lonely");
    QBZTSearchPanel* p = open(true);
    const QVariantList list{folderEntry(tree.path())};
    scan(p, list);
    showCriteria(p, sameNameAndContent());
    const std::optional<QVariantMap> collected = p->collectCriteria(false);
    ASSERT_TRUE(collected);
    EXPECT_TRUE(collected->value("isName").toBool());
    EXPECT_TRUE(collected->value("isContent").toBool());
    // The description is built from pane records that arrive by notification, so it is waited for.
    // The result window and the preferences are later compared with it.
    ASSERT_TRUE(waitUntil([&] { return !p->drawer()->description().isEmpty(); }));

    // A guarded pointer turns null when the panel is deleted, which is how the end of the test
    // knows that the closed window has really gone.
    QPointer<QBZTResultPanel> opened;
    QObject::connect(p, &QBZTSearchPanel::resultWindowOpened, p, [&](QBZTResultPanel* r) { opened = r; });
    p->searchAction();
    ASSERT_TRUE(p->isSearching());
    QPointer<QBZTSearchController> engine = p->searchCntrl();
    ASSERT_TRUE(engine);
    // A second press while searching changes nothing.
    p->searchAction();
    // The same engine is still in place, so the second press neither restarted nor replaced the
    // search.
    EXPECT_EQ(p->searchCntrl(), engine.data());

    // The window's opening alone is not enough. The request for attention is awaited too, because
    // the item count and the engine's release are checked straight afterwards without another
    // wait.
    ASSERT_TRUE(waitUntil([&] { return opened && p->attentionRequests() == 1; }, 20000));
    EXPECT_FALSE(p->isSearching());
    QBZTFoundItemsController* found = opened->foundItemsController();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->allItems().size(), 2u);
    EXPECT_EQ(found->searchCriteriaString(), p->drawer()->description());
    // The controller of the search went once the window had its items.
    EXPECT_FALSE(engine);
    EXPECT_EQ(p->searchCntrl(), nullptr);
    {
        QMutexLocker lock(&p->accessLock());
        ASSERT_EQ(p->resultWindows().size(), 1);
        // The number of the result's window; a panel without one (no search
        // window has installed the program's window makers in this process)
        // goes by its own.
        QObject* window = opened->view() ? opened->view()->windowObject() : nullptr;
        EXPECT_EQ(p->resultWindows()[0].windowNumber, ObjectRegistry::idOf(window ? window : opened.data()));
        EXPECT_TRUE(opened->showWindowTerminated());
    }

    // The last-used preferences.
    EXPECT_EQ(prefs().objectForKey("Last List to Scan Used").toList(), list);
    EXPECT_EQ(prefs().objectForKey("Last Excluded Apps Used").toList(), QVariantList());
    const QVariantMap last = prefs().objectForKey("Last Criteria Used").toMap();
    EXPECT_FALSE(last.contains(kListToScan));
    EXPECT_FALSE(last.contains(kExcludedApps));
    EXPECT_EQ(last.value(kIsASearchForEmptyFoldersAfterTrashed), QVariant(false));
    EXPECT_TRUE(last.value("isName").toBool());
    // The description is kept as UTF-8 bytes, so it is decoded before the comparison.
    EXPECT_EQ(QString::fromUtf8(last.value("Description Data").toByteArray()), p->drawer()->description());

    // A "resultWindowCommunications" without "didClose" changes nothing;
    // the close of that very window removes its entry.
    const qint64 number = ObjectRegistry::idOf(opened.data());
    p->resultWindowCommunications({{"windowNumber", number}, {"object", opened->idString()}});
    // This one does say that a window closed, but its number is off by 1000 and its object is "0",
    // so it matches no entry.
    p->resultWindowCommunications({{"windowNumber", number + 1000}, {"didClose", true}, {"object", "0"}});
    {
        QMutexLocker lock(&p->accessLock());
        EXPECT_EQ(p->resultWindows().size(), 1);
    }
    opened->windowWillClose();
    ASSERT_TRUE(waitUntil([&] { return !opened; }));
    // Locked after the wait, so that the close handled during it does not run with this lock held
    // by the test.
    QMutexLocker lock(&p->accessLock());
    EXPECT_TRUE(p->resultWindows().isEmpty());
}

// In basic mode the criteria come from the chosen job. With none chosen the command is refused, so
// the second half hands the panel a complete dictionary instead.
TEST_F(SearchStartTest, BasicModeSearchStoresNoDescriptionAndNothingFoundIsTold)
{
    TempTree tree;
    tree.file("only.txt", "one");
    QBZTSearchPanel* p = open(false);
    ASSERT_TRUE(p->isBasicMode());
    const QVariantList list{folderEntry(tree.path())};
    scan(p, list);
    // No job chosen: no criteria.
    const int beeps = BeepCount();
    p->searchAction();
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(p->isSearching());

    p->proceedToSearchWithDict(merged({{kListToScan, list}, {kIsASearchForEmptyFoldersAfterTrashed, false}},
                                      sameNameAndContent()));
    ASSERT_TRUE(p->isSearching());
    // Read as soon as the search has started: the last-used criteria are stored at the start and,
    // unlike in advanced mode, without a description.
    EXPECT_FALSE(prefs().objectForKey("Last Criteria Used").toMap().contains("Description Data"));
    ASSERT_TRUE(waitUntil([&] { return !p->isSearching(); }, 20000));
    // A single file has nothing to match, which gives this one alert and no result window. The
    // refused press before it only beeped.
    EXPECT_EQ(alerts_.texts(), QStringList{errorsText("noItemsFound")});
    EXPECT_EQ(p->searchCntrl(), nullptr);
    QMutexLocker lock(&p->accessLock());
    EXPECT_TRUE(p->resultWindows().isEmpty());
}

// Mixing a smart folder with ordinary folders raises a question first, and the alternate answer
// cancels the search.
TEST_F(SearchStartTest, SpecialLocationsAskAndCancelStillStoresTheLastUsed)
{
    TempTree tree;
    QBZTSearchPanel* p = open(false);
    QVariantMap smart = folderEntry(tree.folder("saved"));
    smart.insert(kIsSmartFolder, true);
    const QVariantList mixed{folderEntry(tree.folder("plain")), smart};

    alerts_.answer = kAlertAlternateReturn;
    p->proceedToSearchWithDict(merged({{kListToScan, mixed}}, sameNameAndContent()));
    EXPECT_FALSE(p->isSearching());
    ASSERT_EQ(alerts_.asked.size(), 1);
    EXPECT_EQ(alerts_.asked[0].messageText, errorsText("SmartFolderAndOthers"));
    // The list was stored even though the search was cancelled, so the next window can still offer
    // it.
    EXPECT_EQ(prefs().objectForKey("Last List to Scan Used").toList(), mixed);

    // A smart folder alone asks nothing; with the question turned off nothing is asked.
    alerts_.asked.clear();
    EXPECT_TRUE(p->checkForAppSUpportAndOther({smart}));
    prefs().setObject(false, "Ask Smart Folder and Other");
    // The recorded answer is still cancel, so a true result here can only mean that no question
    // was put.
    EXPECT_TRUE(p->checkForAppSUpportAndOther(mixed));
    EXPECT_TRUE(alerts_.asked.isEmpty());
}

TEST_F(SearchStartTest, EachSpecialLocationQuestionReadsItsOwnPreference)
{
    TempTree tree;
    QBZTSearchPanel* p = open(false);
    QVariantMap library = folderEntry(tree.folder("library"));
    library.insert(kIsAppSupport, true);
    QVariantMap smart = folderEntry(tree.folder("saved"));
    smart.insert(kIsSmartFolder, true);
    const QVariantMap plain = folderEntry(tree.folder("plain"));
    // One round: the special location that is paired with a plain folder, how the two preferences
    // are set, and the alert expected. A null key means that no question may be asked.
    struct Case {
        const char* what;
        QVariantMap special;
        bool askLibrary, askSmart;
        const char* asked; // the question's key, or nothing
    };
    const Case cases[] = {
        {"library, both questions on", library, true, true, "AppSupportAndOthers"},
        {"library, its question off", library, false, true, nullptr},
        {"library, the smart-folder question off", library, true, false, "AppSupportAndOthers"},
        {"smart folder, both questions on", smart, true, true, "SmartFolderAndOthers"},
        {"smart folder, its question off", smart, true, false, nullptr},
        {"smart folder, the library question off", smart, false, true, "SmartFolderAndOthers"},
    };
    alerts_.answer = kAlertAlternateReturn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both preferences are written in every round, so nothing carries over from the one
        // before.
        prefs().setObject(c.askLibrary, "Ask App Supp and Other");
        prefs().setObject(c.askSmart, "Ask Smart Folder and Other");
        alerts_.asked.clear();
        // Cancel stops the search only when the question is asked.
        EXPECT_EQ(p->checkForAppSUpportAndOther({plain, c.special}), c.asked == nullptr);
        if (!c.asked) {
            EXPECT_TRUE(alerts_.asked.isEmpty());
            continue;
        }
        ASSERT_EQ(alerts_.asked.size(), 1);
        EXPECT_EQ(alerts_.asked[0].messageText, errorsText(c.asked));
    }
}

// An emptied-folders request made during a search must wait until that search's window has loaded.
// Two requests are made, and only the later one may run.
TEST_F(SearchStartTest, EmptyFoldersRequestWaitsForTheRunningSearchsWindow)
{
    TempTree tree;
    const QByteArray bytes(3000, 'q');
    tree.file("a/dup.bin", bytes);
    tree.file("b/dup.bin", bytes);
    const QString emptied = tree.folder("left/empty");
    QBZTSearchPanel* p = open(false);
    // A marker value that neither search may overwrite. Searches started through searchWithDict or
    // for emptied folders leave the last-used list alone, unlike those started through
    // proceedToSearchWithDict.
    prefs().setObject(QVariantList{"untouched"}, "Last List to Scan Used");

    // The dictionary: the template, the folders, the emptied-folders search.
    const QVariantMap request{{"emptiesPath", QVariantList{emptied}}, {"neastedEmptied", false}};
    // The template's name criterion stays off and its folder criterion is switched on. Each
    // emptied path becomes one location, so one path gives a list of one.
    const QVariantMap dict = QBZTSearchPanel::emptyFoldersSearchDictionaryWithRequest(request);
    EXPECT_EQ(dict.value(kIsASearchForEmptyFoldersAfterTrashed), QVariant(true));
    EXPECT_EQ(dict.value("isFolder"), QVariant(true));
    EXPECT_EQ(dict.value("isName"), QVariant(false));
    EXPECT_FALSE(dict.contains(kIsMail));
    ASSERT_EQ(dict.value(kListToScan).toList().size(), 1);

    QList<QVariantMap> ends;
    // Results are copied in the order in which the searches end, which is what the checks on
    // ends[0] and ends[1] rely on.
    QObject::connect(p, &QBZTSearchPanel::searchDidEnd, p, [&](const QVariantMap& r) { ends.append(r); });
    p->searchWithDict(merged({{kListToScan, QVariantList{folderEntry(tree.path())}}}, sameNameAndContent()));
    ASSERT_TRUE(p->isSearching());
    // Replaced by the request on the next line while the first search is still running. Had it
    // been kept in a queue, the second search would have reported "/nowhere".
    p->proceedToSearchEmptyFolders({{"emptiesPath", QVariantList{"/nowhere"}}});
    p->proceedToSearchEmptyFolders(request);
    EXPECT_TRUE(p->emptyFoldersSearchIsWaiting());
    // The search ends, its window loads, then the latest request runs.
    ASSERT_TRUE(waitUntil([&] { return ends.size() == 2; }, 20000));
    EXPECT_FALSE(ends[0].value(kIsASearchForEmptyFoldersAfterTrashed).toBool());
    EXPECT_TRUE(ends[1].value(kIsASearchForEmptyFoldersAfterTrashed).toBool());
    // value(0) gives an empty value for a short list, so a missing location fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(ends[1].value(kLocations).toList().value(0).toMap().value(kPath), emptied);
    EXPECT_EQ(prefs().objectForKey("Last List to Scan Used").toList(), QVariantList{"untouched"});
    // Preparing the request is a state of its own, apart from searching. Both must be over before
    // the windows are counted: one for the duplicates and one for the empty folder.
    ASSERT_TRUE(waitUntil([&] { return !p->isSearching() && !p->isPreparingEmptyFolders(); }, 20000));
    QMutexLocker lock(&p->accessLock());
    EXPECT_EQ(p->resultWindows().size(), 2);
}

// The folder holds a file, so it does not qualify. The alert has its own text, different from the
// one for ordinary searches.
TEST_F(SearchStartTest, AnEmptyFoldersSearchFindingNothingSaysSo)
{
    TempTree tree;
    tree.file("full/x.txt", "x");
    QBZTSearchPanel* p = open(false);
    p->proceedToSearchEmptyFolders({{"emptiesPath", QVariantList{tree.at("full")}}, {"neastedEmptied", false}});
    ASSERT_TRUE(waitUntil([&] { return !alerts_.asked.isEmpty(); }, 20000));
    EXPECT_EQ(alerts_.texts(), QStringList{errorsText("No empty folders found")});
}

TEST_F(SearchStartTest, DeadRecordsGoToTheirPanelAndStrayNotificationsAreIgnored)
{
    QBZTSearchPanel* p = open(false);
    QList<QPair<bool, QVariantMap>> shown;
    // The presenter is set for the whole class and captures a local list by reference, so it has
    // to be cleared before this test returns.
    QBZTSearchPanel::setDeadRecordsPresenter(
        [&](bool iPhoto, const QVariantList&, const QVariantMap& options) { shown.append({iPhoto, options}); });
    // A result is accepted only while the panel is searching. Each call therefore sets that state
    // and supplies an engine again before handing in the made-up result.
    auto ended = [&](const QVariantMap& result) {
        p->setIsSearching(true);
        p->setSearchCntrl(std::make_unique<QBZTSearchController>());
        p->searchDidTerminate(result);
    };
    ended({{kResultCount, 0}, {kIsDeads, true}, {kDeadItems, QVariantList{QVariantMap{{"Name", "gone"}}}},
           {kIsiPhoto, true}});
    // Without the iPhoto key the flag is read as false, so these records are presented as the
    // other kind.
    ended({{kResultCount, 0}, {kIsDeads, true}, {kDeadItems, QVariantList{QVariantMap{{"Name", "gone"}}}}});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].first);
    EXPECT_EQ(shown[0].second, (QVariantMap{{"isReportDeadRecords", true}, {"isiPhoto", true}}));
    EXPECT_FALSE(shown[1].first);
    // Dead records reported but none listed: nothing found.
    ended({{kResultCount, 0}, {kIsDeads, true}});
    EXPECT_EQ(alerts_.texts(), QStringList{errorsText("noItemsFound")});
    QBZTSearchPanel::setDeadRecordsPresenter({});

    // Not searching: ignored. A load naming no live window: ignored.
    p->searchDidTerminate({{kResultCount, 0}});
    // The count is still one, from the dead-records case above, so this stray result raised no
    // alert.
    EXPECT_EQ(alerts_.asked.size(), 1);
    p->loadFoundItemsDidTerminate({{"object", 999999}, {"wObject", 999998}});
    EXPECT_EQ(p->attentionRequests(), 0);
}

// Time comes from a variable that the test moves by hand, and the timer's handler is called
// directly, so nothing has to wait in real time.
TEST_F(SearchStartTest, StatusMessagesLastTwentySecondsFromTheLatestAndBlink)
{
    QBZTSearchPanel* p = open(false);
    double t = 1000;
    p->setClock([&] { return t; });
    QStringList shown;
    QObject::connect(p, &QBZTSearchPanel::statusTextChanged, p, [&](const QString& s) { shown << s; });
    p->installInfoTimer("No_Criteria");
    EXPECT_EQ(p->statusText(), tr_("No_Criteria"));
    EXPECT_TRUE(p->statusIsBlinking());
    // Each tick switches the colour: black on the first, back to the normal colour on the second.
    p->updateInfoTextFieldColorTimer();
    EXPECT_TRUE(p->statusTextIsBlack());
    p->updateInfoTextFieldColorTimer();
    EXPECT_FALSE(p->statusTextIsBlack());
    t += 5;
    // Shown at 1005, so it must last until 1025. The first message would have run out at 1020, yet
    // at 1024.9 the line is still there: the newer message restarts the count.
    p->installInfoTimer("No_Location");
    EXPECT_EQ(p->statusText(), tr_("No_Location"));
    t += 19.9;
    p->updateInfoTextFieldColorTimer();
    EXPECT_EQ(p->statusText(), tr_("No_Location"));
    // At exactly twenty seconds the text is cleared, so the limit itself counts as expired.
    t += 0.1;
    p->updateInfoTextFieldColorTimer();
    EXPECT_EQ(p->statusText(), "");
    // The blink has stopped and the colour is the status line's own.
    EXPECT_FALSE(p->statusIsBlinking());
    EXPECT_FALSE(p->statusTextIsBlack());
    // The empty string in the middle shows that a new message clears the old one first instead of
    // writing over it.
    EXPECT_EQ(shown, (QStringList{tr_("No_Criteria"), "", tr_("No_Location"), ""}));
}

TEST_F(SearchStartTest, StartUpProgressShowsOnlyWhenTheListIsLate)
{
    QBZTSearchPanel* p = open(false);
    QStringList shown;
    QObject::connect(p, &QBZTSearchPanel::statusTextChanged, p, [&](const QString& s) { shown << s; });
    // The list reports at once: the loading text never shows.
    p->jobWillStartupAction();
    p->jobDidTerminateAction();
    // The condition is never true, so this is simply a pause of 50 ms that gives a delayed loading
    // text the chance to appear.
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(shown.contains(tr_("Loading_Volumes")));
    EXPECT_TRUE(p->searchEnabled());
    EXPECT_FALSE(p->isSpinning());
}

TEST_F(SearchStartTest, DrawerAssemblesOnTheSixthRecordKeepsTheNoteApartAndSharesItsSize)
{
    QBZTSearchPanel* p = open(false);
    QBZTSearchDrawer* d = p->drawer();
    const QString id = p->windowIdString();
    // One full round as the panes perform it: the start message, then the records, all addressed
    // by window id. The drain delivers them before the summary is read.
    auto cycle = [&](const QList<QVariantMap>& records) {
        NotificationCenter::distributed().post("startUpdateSummaryField", id);
        for (const QVariantMap& r : records)
            NotificationCenter::distributed().post("justUpdateSummaryField", id, r);
        drain();
    };
    auto record = [](int tag, const QString& text, const QString& runs) {
        return QVariantMap{{"senderViewTag", tag}, {"criteriaString", text}, {"attributes", runs}};
    };
    // Six blank records, one for each tag from 0 to 5. The later rounds replace a single entry, so
    // the text can come from that record alone.
    QList<QVariantMap> none;
    for (int tag = 0; tag < 6; ++tag)
        none << record(tag, "", "0,0,0#_#");
    cycle(none);
    EXPECT_TRUE(d->showsNoCriteria());
    EXPECT_EQ(d->description(), "");

    // One character: kept, with its full stop.
    QList<QVariantMap> one = none;
    one[2] = record(2, "x", "0,0,0#_#");
    cycle(one);
    EXPECT_EQ(d->summaryText(), "x.\n");

    // Five records do not assemble.
    QList<QVariantMap> header = none;
    header[1] = record(1, "Files\n\nsame content,\n", "0,5,1#_#");
    // Leaves out the record with tag 5, so the summary of the previous round is still showing.
    cycle(header.mid(0, 5));
    EXPECT_EQ(d->summaryText(), "x.\n");
    // The missing record is posted without a new start message, which would begin another round.
    // It completes the five already received.
    NotificationCenter::distributed().post("justUpdateSummaryField", id, header[5]);
    drain();
    // The closing comma has become a full stop and the line under the heading now starts with a
    // capital.
    EXPECT_EQ(d->summaryText(), "Files\n\nSame content.\n");
    // The paragraph's range as joined, before its closing became a full stop.
    EXPECT_EQ(d->infos().value(1).toMap().value("end").toInt(), d->summaryText().size() + 1);
    // The heading must be heavier than the rest; which of the two weights is written does not
    // matter.
    EXPECT_TRUE(d->description().contains("font-weight:700") || d->description().contains("font-weight:600"));

    d->addNote("my own note");
    EXPECT_EQ(d->noteText(), "my own note");
    // Result windows and preferences receive the description, so the user's note must stay out of
    // it.
    EXPECT_FALSE(d->description().contains("my own note"));

    // The size is stored as text in the shared preferences, where the panel opened next finds it.
    d->drawerWillResizeContents(QSize(333, 200));
    EXPECT_EQ(prefs().objectForKey("Search Drawer Settings").toMap().value("Drawer Size"), QVariant("333, 200"));
    QBZTSearchPanel* second = open(false);
    EXPECT_EQ(second->drawer()->contentSize(), QSize(333, 200));
}

// Notes may be pasted in at any size. They are limited both in total and per line, since one huge
// line and very many short ones are different cases.
TEST_F(SearchStartTest, ALongNoteIsCutBeforeItIsLaidOut)
{
    QBZTSearchDrawer* d = open(true)->drawer();
    ASSERT_TRUE(d);
    const QByteArray line(1 << 20, 'n');
    QByteArray manyLines;
    // Each line is 41 characters with its break, so the note comes to 12,300 characters without
    // having one long line.
    for (int i = 0; i < 300; ++i)
        manyLines += QByteArray(40, 'l') + '\n';
    const struct {
        const char* what;
        QByteArray note;
    } notes[] = {
        {"one line of 1 MB", line},
        {"one rich line of 1 MB", "<p><b>" + line + "</b></p>"},
        {"many short lines", manyLines},
        {"many long lines", (QByteArray(5000, 'w') + '\n').repeated(200)},
    };
    const QChar ellipsis(0x2026);
    for (const auto& n : notes) {
        SCOPED_TRACE(n.what);
        d->addNote(n.note);
        const QString shown = d->noteText();
        // A note with markup is also shown as plain text once it has been cut, so that no tag is
        // left half open.
        EXPECT_FALSE(d->noteIsRich());
        // The one extra character is the ellipsis that marks the cut; the limit for each line
        // below allows for it in the same way.
        EXPECT_LE(shown.size(), QBZTSearchDrawer::kMostNoteCharacters + 1);
        for (const QString& l : shown.split('\n'))
            EXPECT_LE(l.size(), QBZTSearchDrawer::kMostNoteLineCharacters + 1);
        // The first 40 bytes with the two opening tags taken out. For the rich note that leaves 34
        // letters, which must come first in the text shown.
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(n.note.left(40)).remove("<p>").remove("<b>")));
        if (n.note.size() > QBZTSearchDrawer::kMostNoteCharacters)
            EXPECT_TRUE(shown.endsWith(ellipsis));
    }
    // A note of ordinary length is shown as it is, rich or not.
    d->addNote("<p>short <b>note</b></p>");
    EXPECT_EQ(d->noteText(), "<p>short <b>note</b></p>");
    EXPECT_TRUE(d->noteIsRich());
}

TEST_F(SearchStartTest, ResetClearsTheJobInBasicModeAndThePanesInAdvancedMode)
{
    QBZTSearchPanel* basic = open(false);
    QVariantMap given;
    QObject observer;
    // Filtered by window id, so the two panels opened in this test cannot be taken for one
    // another.
    NotificationCenter::local().addObserver(&observer, "setControlsValueFromDictionary", basic->windowIdString(),
                                            [&](const Notification& n) { given = n.userInfo; });
    basic->resetAction();
    EXPECT_TRUE(given.isEmpty());
    EXPECT_FALSE(basic->mainBasicCntrl()->basicModeChosenJobCriteria());

    QBZTSearchPanel* advanced = open(true);
    NotificationCenter::local().addObserver(&observer, "setControlsValueFromDictionary", advanced->windowIdString(),
                                            [&](const Notification& n) { given = n.userInfo; });
    // The notification goes through the local centre, and its content is read straight after the
    // call with no drain in between.
    advanced->resetAction();
    EXPECT_EQ(given, QBZTSearchPanel::emptyCriteria());
    EXPECT_TRUE(advanced->pollTimerActive());
}

TEST_F(SearchStartTest, LocationCommandsReachEveryWindowAndTheDrawerStoresItsState)
{
    QBZTSearchPanel* a = open(false);
    QBZTSearchPanel* b = open(false);
    // The row size: stored, and every window's size segment comes back.
    a->locationsAction(5);
    EXPECT_FALSE(a->locationsSegmentEnabled(4));
    EXPECT_TRUE(prefs().objectForKey("Location Size").toBool());
    b->setLocationsSegmentEnabled(false, 5);
    drain();
    EXPECT_TRUE(a->locationsSegmentEnabled(4));
    EXPECT_TRUE(b->locationsSegmentEnabled(4));

    // Folders chosen in the panel go to every locations list.
    QString asked;
    QBZTSearchPanel::setFolderChooser([&](QBZTSearchPanel*, const QString& prompt) { asked = prompt; });
    QVariantMap added;
    QObject observer;
    NotificationCenter::distributed().addObserver(&observer, "addNewLocationItems", ids::kApplication,
                                                  [&](const Notification& n) { added = n.userInfo; });
    a->locationsAction(1);
    EXPECT_EQ(asked, "ask_add_Location");
    // A result of 0 means the dialog was cancelled. The drain before the check matters: without it
    // a wrongly posted message would still be queued and the map would be empty anyway.
    a->addLocationPanelWillEnd(0, {"/tmp"});
    drain();
    EXPECT_TRUE(added.isEmpty());
    a->addLocationPanelWillEnd(1, {"/tmp"});
    drain();
    EXPECT_EQ(added.value("itemsArray").toStringList(), QStringList{"/tmp"});
    QBZTSearchPanel::setFolderChooser({});

    // The summary command toggles the drawer and stores whether it is open.
    const bool open = a->drawer()->isOpen();
    a->drawer()->toolbarSummaryAction();
    EXPECT_EQ(a->drawer()->isOpen(), !open);
    EXPECT_EQ(prefs().objectForKey("Search Drawer Settings").toMap().value("Is Open"), QVariant(!open));
}
