// The shared save and remove sheets: names, collisions, the keep box and the
// excluded libraries that go with a saved list, descriptions, removal, and
// their dialogs.
#include "AppTestSupport.h"
#include "app/AppBeep.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTCustomSave.h"
#include "app/ui/QBZTSavedEntriesSheets.h"
#include "criteria/ui/QBZTKindChooserSheet.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTextBrowser>

using namespace ferrow;
using ferrow::test::launchFreshApp;

namespace {

// Records every alert and answers it at once with the default button, so a test can check the
// message and never waits for a dialog.
class Alerts : public QBZTAlertPresenter {
public:
    QList<QBAlertRequest> asked;
    int present(const QBAlertRequest& r, QBZTErrorDelegate&) override
    {
        asked.append(r);
        return kAlertDefaultReturn;
    }
};

// One location of a list to scan. The name is the last part of the path, so "/data" gives "data".
// The "excluded" key is there even when the list is empty, which matters where whole maps are
// compared.
QVariantMap folder(const QString& path, const QStringList& excluded = {})
{
    return {{"path", path}, {"name", QDir(path).dirName()}, {"excluded", QVariant(excluded)},
            {"isAppSupport", false}};
}

// A request to save a list. It names two preference keys, one for the list and one for the
// excluded libraries stored under the same name. "keepExcluded" is what makes the keep box appear.
// There is no "window" here; a test that wants a sheet on a window inserts it.
QVariantMap listRequest(const QVariantList& list, const QVariantList& apps)
{
    return {{"key", "Saved list To Scan"}, {"ExcludedAppsKey", "Saved Excluded Apps"},
            {"stringToSave", list}, {"ExcludedApps", apps}, {"keepExcluded", true}};
}

// Both sheet controllers and the error delegate are shared by the whole process, so each test
// starts with a fresh app and has to leave them closed and without pointers into the fixture.
class SavedEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_));
        QBZTErrorDelegate::sharedControl().setPresenter(&alerts_);
        // Collects the user info of each "listsChanged" post, so a test can count the posts and
        // compare what they carry.
        NotificationCenter::distributed().addObserver(&ctx_, "listsChanged", ids::kApplication,
                                                      [this](const Notification& n) { posted_.append(n.userInfo); });
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave a panel open. The next test's
        // request would then be refused with a beep, so open panels are ended here, while the
        // preferences still exist.
        if (save()->panelAreadyOpen())
            save()->performAction(QBZTCustomSave::kCancelTag, {}, false);
        if (remove()->panelAreadyOpen())
            remove()->performAction(QBZTRemoveSaved::kCloseTag, {});
        // The program's sheets again: the search windows install them only
        // once in a process, and later tests open them.
        InstallSavedEntriesSheets();
        // The presenter is a member of this fixture and the delegate outlives it, so the pointer
        // has to be taken back before the fixture is destroyed.
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        app_.reset();
        ResetGlobalStateForTests();
    }
    static QBZTCustomSave* save() { return QBZTCustomSave::sharedControl(); }
    static QBZTRemoveSaved* remove() { return QBZTRemoveSaved::sharedControl(); }
    // Dereferences the global pointer without a check, so it may be called only while app_ is
    // alive.
    QBZTPreferences& prefs() { return *GetGlobalPrefs(); }
    // Reads a preference back as a map. A value that is missing or is no map comes out as an empty
    // map, so contains() simply answers false.
    QVariantMap stored(const char* key) { return prefs().objectForKey(QString::fromLatin1(key)).toMap(); }

    std::unique_ptr<QBFerrowApp> app_;
    Alerts alerts_;
    QObject ctx_;
    QVariantList posted_;
};

TEST_F(SavedEntriesTest, SaveRefusesEmptyAndTakenNamesAndKeepsThePanelOpen)
{
    // The name "A" is taken by a list with other contents ("/old" against "/data"), so an
    // overwrite would show when it is read back.
    prefs().setObject(QVariantMap{{"A", QVariantList{folder("/old")}}}, "Saved list To Scan");
    const QVariantList list{folder("/data")};
    ASSERT_TRUE(save()->askNameToSave(listRequest(list, {})));
    EXPECT_TRUE(save()->keepCheckVisible());

    int beeps = BeepCount();
    // performAction returns whether the panel was closed. An empty name gives false and a beep but
    // no alert, unlike the taken name below, which gives both.
    EXPECT_FALSE(save()->performAction(QBZTCustomSave::kSaveTag, QString(), true));
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(alerts_.asked.isEmpty());

    beeps = BeepCount();
    EXPECT_FALSE(save()->performAction(QBZTCustomSave::kSaveTag, "A", true));
    EXPECT_EQ(BeepCount(), beeps + 1);
    ASSERT_EQ(alerts_.asked.size(), 1);
    // The expected text is built from the same message key and argument, so the check holds in
    // whatever language the strings are loaded.
    EXPECT_EQ(alerts_.asked[0].messageText,
              QBZTErrorDelegate::messageText("FileNameToSaveAlreadyExist", {"A"}, false));
    EXPECT_EQ(stored("Saved list To Scan").value("A").toList(), QVariantList{folder("/old")});
    EXPECT_TRUE(save()->panelAreadyOpen());

    // A second request while the panel is open is refused with a beep.
    beeps = BeepCount();
    EXPECT_FALSE(save()->askNameToSave(listRequest(list, {})));
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(save()->request().value("stringToSave").toList(), list);

    // Cancel stores nothing.
    EXPECT_TRUE(save()->performAction(QBZTCustomSave::kCancelTag, "B", true));
    // The name "B" was passed along with the cancel tag and is ignored: the panel closes and no
    // entry of that name appears.
    EXPECT_FALSE(save()->panelAreadyOpen());
    EXPECT_FALSE(stored("Saved list To Scan").contains("B"));
}

TEST_F(SavedEntriesTest, KeepBoxDecidesWhetherExclusionsAreStored)
{
    // One folder with two exclusions, one with none, and an excluded library, so both places where
    // exclusions are kept are covered.
    const QVariantList list{folder("/data", {"/data/cache", "/data/tmp"}), folder("/music")};
    const QVariantList apps{QVariantMap{{"tag", 1}}};
    struct Case { bool keep; QVariantList expectList; bool expectApps; };
    const QList<Case> cases{
        {false, QVariantList{folder("/data"), folder("/music")}, false},
        {true, list, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        // Empties the saved lists for each case. Otherwise the "L" stored by the first case would
        // be a taken name in the second, and the save would be refused.
        prefs().setObject(QVariantMap{}, "Saved list To Scan");
        // A leftover record of the name from an earlier list.
        prefs().setObject(QVariantMap{{"L", QVariantList{QVariantMap{{"tag", 5}}}}}, "Saved Excluded Apps");
        ASSERT_TRUE(save()->askNameToSave(listRequest(list, apps)));
        ASSERT_TRUE(save()->performAction(QBZTCustomSave::kSaveTag, "L", c.keep));
        QVariantList saved = stored("Saved list To Scan").value("L").toList();
        if (!c.keep)
            for (const QVariant& e : saved)
                EXPECT_FALSE(e.toMap().contains("excluded"));
        QVariantList expect = c.expectList;
        // Without the keep box the "excluded" key is dropped altogether, not stored as an empty
        // list. folder() always adds it, so it has to be taken out of the expected entries before
        // the comparison.
        if (!c.keep)
            for (QVariant& e : expect) {
                QVariantMap m = e.toMap();
                m.remove("excluded");
                e = m;
            }
        EXPECT_EQ(saved, expect);
        // With the box off, the leftover record with tag 5 must be gone too: not writing a new one
        // would leave old exclusions attached to the new list. With the box on, it is replaced by
        // the record with tag 1.
        EXPECT_EQ(stored("Saved Excluded Apps").contains("L"), c.expectApps);
        if (c.expectApps)
            EXPECT_EQ(stored("Saved Excluded Apps").value("L").toList(), apps);
    }
}

TEST_F(SavedEntriesTest, RemovedListTakesItsExclusionsAlong)
{
    const QVariantList apps{QVariantMap{{"tag", 3}}};
    ASSERT_TRUE(save()->askNameToSave(listRequest({folder("/a")}, apps)));
    ASSERT_TRUE(save()->performAction(QBZTCustomSave::kSaveTag, "A", true));
    ASSERT_TRUE(stored("Saved Excluded Apps").contains("A"));

    // This request names only the key of the lists. The record in "Saved Excluded Apps" has to be
    // found and removed without being asked for.
    ASSERT_TRUE(remove()->showRemovePanel({{"windowName", "list to scan"}, {"key", "Saved list To Scan"}}));
    // Row 0 is "A", the only saved list. The result is false because removing leaves the panel
    // open for further removals; only closing it ends the request.
    EXPECT_FALSE(remove()->performAction(QBZTRemoveSaved::kRemoveTag, {0}));
    EXPECT_TRUE(remove()->panelAreadyOpen());
    EXPECT_FALSE(stored("Saved list To Scan").contains("A"));
    EXPECT_FALSE(stored("Saved Excluded Apps").contains("A"));
    remove()->performAction(QBZTRemoveSaved::kCloseTag, {});

    // A new "A" without exclusions comes back without any.
    ASSERT_TRUE(save()->askNameToSave(listRequest({folder("/b")}, {})));
    // The removal has freed the name, so this save is not refused as a duplicate. A record that
    // had survived would now be attached to the list of "/b".
    ASSERT_TRUE(save()->performAction(QBZTCustomSave::kSaveTag, "A", false));
    EXPECT_FALSE(stored("Saved Excluded Apps").contains("A"));
}

TEST_F(SavedEntriesTest, SaveAndRemovePostTheirKey)
{
    ASSERT_TRUE(save()->askNameToSave({{"key", "Saved Types"}, {"stringToSave", "'JPEG'"}, {"notification", "listsChanged"}}));
    ASSERT_TRUE(save()->performAction(QBZTCustomSave::kSaveTag, "pictures", false));
    // Lets the event loop run a few rounds before counting, so a notification that is delivered
    // through the queue has arrived, and so has a second one posted by mistake.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(posted_.size(), 1);
    // Compares the whole map: the post carries the changed key and nothing else, neither the
    // entry's name nor its value.
    EXPECT_EQ(posted_[0].toMap(), (QVariantMap{{"key", "Saved Types"}}));
    EXPECT_EQ(stored("Saved Types").value("pictures").toString(), "'JPEG'");

    ASSERT_TRUE(remove()->showRemovePanel({{"windowName", "types"}, {"key", "Saved Types"}, {"notification", "listsChanged"}}));
    // The row is looked up by name, since removal works on row numbers in the order of names().
    remove()->performAction(QBZTRemoveSaved::kRemoveTag, {int(remove()->names().indexOf("pictures"))});
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // posted_ is not cleared between the two steps, so 2 means one post for the save and one for
    // the removal.
    ASSERT_EQ(posted_.size(), 2);
    EXPECT_EQ(posted_[1].toMap(), (QVariantMap{{"key", "Saved Types"}}));
    EXPECT_FALSE(stored("Saved Types").contains("pictures"));
}

TEST_F(SavedEntriesTest, RemoveListsNamesAndRemovesExactlyTheSelected)
{
    int beeps = BeepCount();
    // With nothing saved there is nothing to remove, so the request is refused with a beep and no
    // panel opens.
    EXPECT_FALSE(remove()->showRemovePanel({{"windowName", "list to scan"}, {"key", "Saved list To Scan"}}));
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(remove()->panelAreadyOpen());

    QVariantMap saved;
    for (const char* n : {"beta", "Alpha", "gamma", "delta", "Epsilon"})
        saved.insert(QString::fromLatin1(n), QVariantList{folder(QStringLiteral("/") + n)});
    prefs().setObject(saved, "Saved list To Scan");
    ASSERT_TRUE(remove()->showRemovePanel({{"windowName", "list to scan"}, {"key", "Saved list To Scan"}}));
    // The rows are sorted without regard to case. The map itself would put "Alpha" and "Epsilon"
    // before "beta", so the row order is not the key order of the stored map.
    EXPECT_EQ(remove()->names(), (QStringList{"Alpha", "beta", "delta", "Epsilon", "gamma"}));
    EXPECT_TRUE(remove()->titleText().contains(StringTable::localized("list to scan")));
    // Rows 0, 2 and 4 (given out of order): Alpha, delta and gamma.
    remove()->performAction(QBZTRemoveSaved::kRemoveTag, {4, 0, 2});
    // The rows count in the list as it was before the removal. Removing one at a time from the
    // shrinking list would take gamma and Alpha, and then find Epsilon at row 2 instead of delta.
    EXPECT_EQ(remove()->names(), (QStringList{"beta", "Epsilon"}));
    // Read from the map, the same two names come in its own case-sensitive order, capitals first.
    EXPECT_EQ(stored("Saved list To Scan").keys(), (QStringList{"Epsilon", "beta"}));
}

TEST_F(SavedEntriesTest, DescriptionsUseTheSheetsWords)
{
    const QString one = QBZTRemoveSaved::descriptionOfList({folder("/data", {"/data/a", "/data/b"})});
    // Entries are joined with a comma and a line break, and the last one ends with a full stop.
    // Exclusions follow their folder under a label with one tab, each indented by two. The label
    // takes no comma, so this is four lines: path, label and two exclusions.
    EXPECT_EQ(one, QStringLiteral("/data,\n\t%1\n\t\t/data/a,\n\t\t/data/b.").arg(StringTable::localized("Excluded:")));
    EXPECT_EQ(one.split('\n').size(), 4);

    // An application entry has no path. Each flag that is set gives a line of its own, and the
    // full stop goes to the last of them.
    const QVariantMap apps{{"isAppSupport", true}, {"isiPhoto", true}, {"isAperture", true}, {"isMail", true}};
    EXPECT_EQ(QBZTRemoveSaved::descriptionOfList({folder("/x"), apps}),
              QStringLiteral("/x,\n%1,\n%2,\n%3.")
                  .arg(StringTable::localized("iPhoto Image"), StringTable::localized("Aperture Image"),
                       StringTable::localized("Mail e-mails")));

    // Type and extension sets show their kinds, one a line.
    bool html = true;
    // html starts as true so that the false expected below proves infoForData sets it, rather than
    // leaving the caller's value alone.
    QStringList kinds;
    QBDocumentKinds::kindNamesWithTypes("'JPEG','PDF '", QString(), &kinds);
    // Two empty texts would be equal as well, so the comparison proves something only if the kinds
    // were found.
    ASSERT_FALSE(kinds.isEmpty());
    EXPECT_EQ(QBZTRemoveSaved::infoForData("Saved Types", "'JPEG','PDF '", &html), kinds.join(",\n"));
    EXPECT_FALSE(html);
    kinds.clear();
    QBDocumentKinds::kindNamesWithTypes(QString(), "\"png\"", &kinds);
    EXPECT_EQ(QBZTRemoveSaved::infoForData("Saved Extensions", "\"png\"", &html), kinds.join(",\n"));
    // A strategy shows its summary as rich text.
    const QVariantMap record{{"viewHistory", QVariantList{}}, {"Description Data", QByteArray("<p>Same name</p>")}};
    // The text comes from the "Description Data" bytes of the record. The flag was false after the
    // calls before and must now turn true.
    EXPECT_EQ(QBZTRemoveSaved::infoForData("Saved Strategy", record, &html), "<p>Same name</p>");
    EXPECT_TRUE(html);

    // One row selected shows its data; none or several the hint.
    prefs().setObject(QVariantMap{{"one", QVariantList{folder("/one")}}, {"two", QVariantList{folder("/two")}}},
                      "Saved list To Scan");
    ASSERT_TRUE(remove()->showRemovePanel({{"windowName", "list to scan"}, {"key", "Saved list To Scan"}}));
    // A panel that has just opened has no row selected, so there is nothing to remove yet.
    EXPECT_FALSE(remove()->removeEnabled());
    // The rows are "one" and "two", so row 1 is the list with "/two". It has no exclusions, and
    // its description is just the path and the full stop.
    remove()->outlineViewSelectionDidChange({1});
    EXPECT_EQ(remove()->infoText(), "/two.");
    EXPECT_TRUE(remove()->removeEnabled());
    // Several rows can be removed together, so the button stays enabled although the text falls
    // back to the hint.
    remove()->outlineViewSelectionDidChange({0, 1});
    EXPECT_EQ(remove()->infoText(), QBZTRemoveSaved::bInfoString());
    EXPECT_TRUE(remove()->removeEnabled());
}

TEST_F(SavedEntriesTest, DialogsFollowTheirControllers)
{
    // The tests above drive the controllers directly. Here the real dialogs are put in place, so
    // that clicks have to reach the controller and its changes have to reach the widgets.
    InstallSavedEntriesSheets();
    QWidget window;
    window.show();
    prefs().setObject(QVariantMap{{"one", QVariantList{folder("/one", {"/one/x"})}}}, "Saved list To Scan");

    QVariantMap request = listRequest({folder("/data")}, {});
    // The window travels in the variant as a QObject pointer. Stored as a QWidget pointer, the
    // variant would have another type.
    request.insert("window", QVariant::fromValue<QObject*>(&window));
    ASSERT_TRUE(save()->askNameToSave(request));
    // The panel is a child of the window it was asked for, which is how it is found here and what
    // window modality blocks.
    auto* panel = window.findChild<QBZTCustomSavePanel*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    // isHidden() tells whether the box itself was hidden. isVisible() would also depend on whether
    // its parents are on screen.
    EXPECT_FALSE(panel->keepCheck()->isHidden());
    panel->nameField()->setText("two");
    panel->findChild<QPushButton*>("saveBtn")->click();
    EXPECT_FALSE(save()->panelAreadyOpen());
    EXPECT_TRUE(stored("Saved list To Scan").contains("two"));

    // Without a window: application-modal, no keep box for other values.
    ASSERT_TRUE(save()->askNameToSave({{"key", "Saved Types"}, {"stringToSave", "'JPEG'"}}));
    QBZTCustomSavePanel* modal = nullptr;
    // This panel has no window to be searched under, so it is looked for among the top-level
    // widgets. A dialog with a parent is in that list too, so the visibility check keeps an
    // earlier, closed panel from being picked.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QBZTCustomSavePanel*>(w); p && p->isVisible())
            modal = p;
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(modal->keepCheck()->isHidden());
    modal->findChild<QPushButton*>("cancelBtn")->click();
    EXPECT_FALSE(save()->panelAreadyOpen());

    request = {{"window", QVariant::fromValue<QObject*>(&window)}, {"windowName", "list to scan"}, {"key", "Saved list To Scan"}};
    ASSERT_TRUE(remove()->showRemovePanel(request));
    auto* rp = window.findChild<QBZTRemoveSavedPanel*>();
    ASSERT_TRUE(rp);
    // Two rows: "one" from the preferences set above, and "two", which the first dialog has just
    // saved.
    EXPECT_EQ(rp->list()->model()->rowCount(), 2);
    EXPECT_FALSE(rp->removeButton()->isEnabled());
    // Selecting through the selection model sends the same signals as a click on the row, so the
    // button and the text must follow without any call to the controller.
    rp->list()->selectionModel()->select(rp->list()->model()->index(0, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(rp->removeButton()->isEnabled());
    EXPECT_TRUE(rp->infoView()->toPlainText().contains("/one/x"));
    rp->removeButton()->click();
    EXPECT_EQ(rp->list()->model()->rowCount(), 1);
    // The selection is cleared instead of moving on to "two", so the remaining list is not left
    // selected for removal.
    EXPECT_TRUE(rp->list()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(stored("Saved list To Scan").contains("one"));
    rp->findChild<QPushButton*>("closeBtn")->click();
    EXPECT_FALSE(remove()->panelAreadyOpen());
}

TEST_F(SavedEntriesTest, AClosedWindowEndsItsRequest)
{
    prefs().setObject(QVariantMap{{"one", QVariantList{folder("/one")}}}, "Saved list To Scan");
    // Runs once for each controller, as each keeps the window of its own request.
    for (bool removing : {false, true}) {
        // A bare QObject is enough as the window, because what counts here is that it is destroyed
        // while the request is open.
        auto window = std::make_unique<QObject>();
        // One request serves both sheets: saving reads the list in it, removing the key and the
        // window name. The "one" stored above is needed for the second round, since a removal with
        // no saved lists would be refused.
        QVariantMap request = listRequest({folder("/data")}, {});
        request.insert("windowName", "list to scan");
        request.insert("window", QVariant::fromValue<QObject*>(window.get()));
        ASSERT_TRUE(removing ? remove()->showRemovePanel(request) : save()->askNameToSave(request));
        // Destroys the window with no button pressed. A request that stayed open would block all
        // later ones and keep a pointer to a dead object.
        window.reset();
        EXPECT_FALSE(removing ? remove()->panelAreadyOpen() : save()->panelAreadyOpen());
    }
    // The next request is served.
    EXPECT_TRUE(save()->askNameToSave(listRequest({folder("/data")}, {})));
}

TEST_F(SavedEntriesTest, NamesAreOnlyKeys)
{
    QDir home(QDir::homePath());
    // The preferences file itself may appear; nothing else may.
    auto entries = [&] {
        // Hidden entries are listed as well, so a stray dot file would be noticed.
        QStringList e = home.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        e.removeAll(QStringLiteral(".config"));
        return e;
    };
    const QStringList before = entries();
    // Two names that read as paths out of the home folder and one with a separator. All three must
    // be stored unchanged as map keys and never be used to build a file name.
    for (const QString& name : {QStringLiteral("../../evil"), QStringLiteral("/etc/passwd"), QStringLiteral("a/b")}) {
        ASSERT_TRUE(save()->askNameToSave({{"key", "Saved Types"}, {"stringToSave", "'JPEG'"}}));
        ASSERT_TRUE(save()->performAction(QBZTCustomSave::kSaveTag, name, false));
        EXPECT_EQ(stored("Saved Types").value(name).toString(), "'JPEG'");
    }
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/../../evil"));
}

TEST_F(SavedEntriesTest, KindChoosersUseTheSharedSheets)
{
    InstallSavedEntriesSheets();
    // The chooser gets no parent, so the test owns it and deletes it at the end.
    auto* chooser = QBZTKindChooserSheet::open(nullptr, QBZTKindChooser::TypeRow, "'JPEG'",
                                               std::make_shared<QBZTKindCaches>());
    ASSERT_TRUE(chooser);
    // Sends the signal by hand with the request the chooser builds itself, so the test covers both
    // the contents of the request and the connection to the shared save sheet.
    emit chooser->saveRequested(chooser->chooser()->saveRequest(nullptr));
    ASSERT_TRUE(save()->panelAreadyOpen());
    // The chooser becomes the window of the request, so the save panel opens as its child and is
    // found there below.
    EXPECT_EQ(save()->window(), chooser);
    EXPECT_EQ(save()->request().value("key").toString(), "Saved Types");
    EXPECT_EQ(save()->request().value("notification").toString(), "justUpdateMenu");
    auto* panel = chooser->findChild<QBZTCustomSavePanel*>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->keepCheck()->isHidden());
    panel->nameField()->setText("pictures");
    panel->pressButton(QBZTCustomSave::kSaveTag);
    EXPECT_EQ(stored("Saved Types").value("pictures").toString(), "'JPEG'");

    emit chooser->removeRequested(chooser->chooser()->removeRequest(nullptr));
    ASSERT_TRUE(remove()->panelAreadyOpen());
    EXPECT_TRUE(remove()->names().contains("pictures"));
    EXPECT_EQ(remove()->window(), chooser);
    // The remove request is ended before its window goes away, so the chooser is deleted with no
    // sheet attached.
    remove()->performAction(QBZTRemoveSaved::kCloseTag, {});
    chooser->close();
    delete chooser;
}

} // namespace
