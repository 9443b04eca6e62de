/*
 * Runs the real smart-basket panes inside one criteria view controller, without the panel around
 * them. Criteria go in through setControlsValueFromCriteria, spread over the panes, and come back
 * through collectCriteria, so each test compares what was restored with what is collected. The
 * second test adds a library list that arrives with a delay and collects whenever
 * "updateAppSuppCriteria" is posted. The pane loaders are registered per tag outside the
 * controller: they must be in place before awakeFromNib, and each test clears them at its end.
 */
#include "LibraryListFixtures.h"
#include "TestSupport.h"

#include "baskets/QBZTSmartBasketCriteria.h"
#include "platform/NotificationCenter.h"
#include "smartbaskets/QBZTSBLibraryLists.h"

#include "smartbaskets/QBZTSBCriteriaViewCntrl.h"
#include "smartbaskets/QBZTSBMiscView.h"
#include "smartbaskets/QBZTSBMusicView.h"

#include <gtest/gtest.h>

#include <QTextDocument>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::lists;

// The four panes made by their loaders inside the panel's view controller:
// restored together, collected together, described in the summary.
TEST(SBPanesInPanel, LoadedPanesRestoreCollectAndDescribe)
{
    RegisterSmartBasketPanes();
    QObject window;
    QBZTSBCriteriaViewCntrl vc(nullptr, &window);
    vc.awakeFromNib();
    // The casts make sure that the registered loaders supplied the real pane classes; a missing or
    // different pane gives null and stops the test.
    ASSERT_TRUE(qobject_cast<QBZTSBMusicView*>(vc.musicView()));
    ASSERT_TRUE(qobject_cast<QBZTSBMiscView*>(vc.miscView()));
    // Starts from the full empty set, so that criteria not named here are switched off explicitly
    // and are not left to what a pane showed before.
    QVariantMap criteria = QBZTSBCriteriaViewCntrl::emptyCriteria();
    criteria.insert("isArtist", true);
    criteria.insert("artistStruct", QVariantMap{{"whichItem", 1}, {"string", "Bach"}});
    criteria.insert("isOrientation", true);
    criteria.insert("orientationStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 2}});
    vc.setControlsValueFromCriteria(criteria);
    const QVariantMap collected = vc.collectCriteria();
    EXPECT_EQ(collected.value("artistStruct").toMap().value("string").toString(), "Bach");
    EXPECT_TRUE(collected.value("isOrientation").toBool());
    EXPECT_FALSE(collected.value("isName").toBool());
    // Stricter than the line before: the key itself has to be absent, not merely false.
    EXPECT_FALSE(collected.contains("isiPodIsIn"));
    EXPECT_TRUE(vc.hasSummary());
    EXPECT_TRUE(vc.descriptionText()->toPlainText().contains("Bach")) << vc.descriptionText()->toPlainText().toStdString();
    // An empty loader unregisters the pane, so a later test in the same program does not pick up
    // these ones.
    for (int tag = 0; tag < kSBPaneCount; ++tag)
        RegisterSBPaneLoader(tag, {});
}

// A saved basket with an "is in" choice, restored while the library's list is
// already loaded: the choice is applied, and the criteria handed on, only
// once every pane holds this basket's criteria (never the song name the
// panel showed before). A saved choice of lists that are gone keeps its
// criterion, which then selects nothing.
TEST(SBPanesInPanel, ASavedLibraryChoiceWaitsForEveryPaneAndAChoiceThatIsGoneSelectsNothing)
{
    RegisterSmartBasketPanes();
    TempTree tree;
    // The library has to be on disk before a restored choice makes the pane load its list.
    writeITunesLibrary(usualPlaylists());
    const FoundItemList songs = tracks(tree, {17, 18, 19, 20});
    QObject window;
    QBZTSBCriteriaViewCntrl vc(nullptr, &window);
    vc.awakeFromNib();
    auto* misc = qobject_cast<QBZTSBMiscView*>(vc.miscView());
    ASSERT_TRUE(misc);
    QBZTSBMiscView::Settings settings;
    settings.isSameSearch = true;
    settings.isiTunes = true;
    settings.isMulipleLocations = true;
    // Answers at once with the same four tracks, whatever number is asked for.
    settings.foundItems = [&](int) { return std::optional<FoundItemList>(songs); };
    misc->setSettings(settings);
    // The panel window the lists speak to.
    misc->lists()->setWindowObject("the panel window");

    // What the panel hands on at each "updateAppSuppCriteria".
    QObject context;
    QList<QVariantMap> handedOn;
    // The empty object name accepts the message from any sender. Collecting inside the handler
    // records the criteria as a listener would find them at that moment, so a restore that is only
    // half done would show up.
    NotificationCenter::local().addObserver(&context, "updateAppSuppCriteria", QString(),
                                            [&](const Notification&) { handedOn.append(vc.collectCriteria()); });
    // Builds a saved basket with one criterion on the artist and one on a playlist, so a test can
    // tell whether both come from the same basket.
    const auto basket = [](const QString& artist, int playlist) {
        QVariantMap c = QBZTSBCriteriaViewCntrl::emptyCriteria();
        c.insert("isArtist", true);
        c.insert("artistStruct", QVariantMap{{"whichItem", 1}, {"string", artist}});
        c.insert("isiTunesIsIn", true);
        c.insert("iTunesIsInStruct",
                 QVariantMap{{"whichItem", 1},
                             {"libArray", QVariantList{QVariantMap{{"id", playlist}, {"isMainLibrary", false}}}}});
        return c;
    };
    // The first restore also has to load the list, so this message comes only after the library
    // has been read.
    vc.setControlsValueFromCriteria(basket("Mozart", 7));
    ASSERT_TRUE(waitUntil([&] { return !handedOn.isEmpty(); }, 10000))
        << "the list never came: list " << bool(misc->lists()->list(sblists::kiTunesTag)) << " loading "
        << misc->lists()->isLoading(sblists::kiTunesTag) << " waiting " << misc->lists()->hasWaitingChoice(sblists::kiTunesTag)
        << " check " << misc->ctl("iTunesIsInCheck")->state() << misc->ctl("iTunesIsInCheck")->isEnabled();
    ASSERT_TRUE(misc->lists()->list(sblists::kiTunesTag));
    EXPECT_EQ(handedOn.last().value("artistStruct").toMap().value("string").toString(), "Mozart");

    handedOn.clear();
    // Now the list is already there and the choice could be applied at once. Handing on before the
    // music pane is restored would collect "Mozart" with the new choice; the single message has to
    // carry "Bach" and playlist 7.
    vc.setControlsValueFromCriteria(basket("Bach", 7));
    ASSERT_TRUE(waitUntil([&] { return !handedOn.isEmpty(); }, 10000))
        << "list " << bool(misc->lists()->list(sblists::kiTunesTag)) << " loading "
        << misc->lists()->isLoading(sblists::kiTunesTag) << " waiting " << misc->lists()->hasWaitingChoice(sblists::kiTunesTag);
    EXPECT_EQ(handedOn.size(), 1);
    EXPECT_EQ(handedOn.last().value("artistStruct").toMap().value("string").toString(), "Bach");
    const QVariantList chosen = handedOn.last().value("iTunesIsInStruct").toMap().value("libArray").toList();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].toMap().value("id").toInt(), 7);

    // Playlist 70 is no longer in the library.
    handedOn.clear();
    vc.setControlsValueFromCriteria(basket("Bach", 70));
    ASSERT_TRUE(waitUntil([&] { return !handedOn.isEmpty(); }, 10000));
    EXPECT_EQ(handedOn.size(), 1);
    const QVariantMap lost = handedOn.last();
    EXPECT_TRUE(lost.value("isiTunesIsIn").toBool()) << "the criterion was dropped: it would select every Bach song";
    // The lost choice is marked as unreadable, so the criteria differ from a basket that never had
    // a playlist criterion.
    EXPECT_TRUE(QBZTSmartBasketCriteria(lost).hasUnreadableValue());
    // A new choice in the list is a criterion again.
    EXPECT_TRUE(misc->lists()->savedChoiceLost(sblists::kiTunesTag));
    // Clicks the first row whose check can be used. If there were none, nothing would be clicked
    // and the expectation after the loop would fail, as the choice would still count as lost.
    for (int row = 0; row < misc->lists()->list(sblists::kiTunesTag)->count(); ++row)
        if (misc->lists()->cellEnabled(sblists::kiTunesTag, row)) {
            misc->lists()->clickCheck(sblists::kiTunesTag, row);
            break;
        }
    EXPECT_FALSE(misc->lists()->savedChoiceLost(sblists::kiTunesTag));
    QVariantMap again;
    misc->criteriaValue(&again);
    // The mark for a lost choice may be absent or false here; both read as false, and the
    // criterion holds a real choice again.
    EXPECT_FALSE(again.value("iTunesIsInStruct").toMap().value("libArrayLost").toBool());
    for (int tag = 0; tag < kSBPaneCount; ++tag)
        RegisterSBPaneLoader(tag, {});
}
