// The type and extension choosers: kind sets, the kind list and its ticks,
// the field they rewrite, the saved sets, a chosen file or application, and
// the gathering of every document kind on a worker thread.
#include "TestSupport.h"

#include "criteria/QBZTKindChooser.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/FinderInfo.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace ferrow;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// The chooser keeps to the field and caches given to it. Both are declared before it, so they
// exist when it is built and are destroyed after it.
struct Row {
    PlainControl field{CriteriaControl::Kind::TextField};
    std::shared_ptr<QBZTKindCaches> caches = std::make_shared<QBZTKindCaches>();
    QBZTKindChooser chooser;
    explicit Row(QBZTKindChooser::Row row, const QString& text = {}) : chooser(row, &field, caches)
    {
        // Set once the chooser exists. A test that wants the kinds for this text calls
        // updateKindListWithTag itself.
        field.setText(text);
    }
};

// Keeps the order of the entries, so comparing two results compares the order of the kinds too.
QStringList names(const KindEntries& entries)
{
    QStringList out;
    for (const QVariantMap& e : entries)
        out.append(e.value("name").toString());
    return out;
}

// An empty list passes for either value of on, so check first that there are rows.
bool allTicked(const KindEntries& entries, bool on)
{
    for (const QVariantMap& e : entries)
        if (e.value("isChecked").toBool() != on)
            return false;
    return true;
}

// The application's preferences for the saved sets.
class SavedSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs = QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.choosertest")}, nullptr);
        ASSERT_TRUE(prefs);
        // The global is a plain pointer and the fixture stays the owner, so it has to be cleared
        // again before prefs goes.
        SetGlobalPrefs(prefs.get());
    }
    void TearDown() override
    {
        // The order matters: first the global is cleared so that nothing reaches the dying object,
        // then the file is removed while prefs can still name its path, and then prefs is freed.
        SetGlobalPrefs(nullptr);
        QFile::remove(prefs->cfPreferences().filePath());
        prefs.reset();
    }
    std::unique_ptr<QBZTPreferences> prefs;
};

} // namespace

TEST(KindChooser, TypingListsTheKindsTickedAndLeavesTheField)
{
    const QString typed = "'PDF ','APDF'";
    Row r(QBZTKindChooser::TypeRow, typed);
    int summaries = 0;
    QObject::connect(&r.chooser, &QBZTKindChooser::fieldChanged, [&] { ++summaries; });
    r.chooser.updateKindListWithTag(false);
    // Tag 1 is the set shown for a list that is not one of the built-in sets; a saved set ends up
    // there too.
    EXPECT_EQ(r.chooser.selectedSetTag(), 1);
    ASSERT_FALSE(r.chooser.currentKinds().isEmpty());
    EXPECT_TRUE(allTicked(r.chooser.currentKinds(), true));
    EXPECT_EQ(r.field.text(), typed);
    // One update gives one signal, even though the field's text is the same as before.
    EXPECT_EQ(summaries, 1);
    // A space before a line break is read as if neither were there.
    Row broken(QBZTKindChooser::TypeRow, "'PDF ', \n'APDF'");
    broken.chooser.updateKindListWithTag(false);
    EXPECT_EQ(names(broken.chooser.currentKinds()), names(r.chooser.currentKinds()));
    // A list the check refuses gives no kinds; the field stays as typed.
    Row bad(QBZTKindChooser::TypeRow, "'PDF', 'APDF'");
    bad.chooser.updateKindListWithTag(false);
    // The list has a code of three characters and a space after the comma.
    EXPECT_TRUE(bad.chooser.currentKinds().isEmpty());
    EXPECT_EQ(bad.field.text(), "'PDF', 'APDF'");
}

TEST(KindChooser, KindSetsRewriteTheField)
{
    Row r(QBZTKindChooser::ExtensionRow);
    r.chooser.filesSetPopupAction(6);  // PDF
    // Kept as the measure for later: switching everything off and on again must give exactly this
    // text, in the same order.
    const QString pdf = r.field.text();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(pdf.startsWith('"'));
    EXPECT_TRUE(pdf.endsWith('"'));
    EXPECT_FALSE(pdf.endsWith(','));
    EXPECT_TRUE(pdf.contains("\"pdf\""));
    // Two commas in a row would mean that a kind with nothing to add had still left an empty place
    // in the list.
    EXPECT_FALSE(pdf.contains(",,"));
    // All off empties the field; all on gives the full lists back.
    r.chooser.allOffAction();
    // The rows stay and just lose their ticks, which is why allOnAction can bring the text back.
    // Set 0 further down removes the rows as well.
    EXPECT_EQ(r.field.text(), "");
    EXPECT_TRUE(allTicked(r.chooser.currentKinds(), false));
    r.chooser.allOnAction();
    EXPECT_EQ(r.field.text(), pdf);
    // Unticking every kind one by one empties it too.
    for (int i = 0; i < r.chooser.numberOfRows(); ++i)
        r.chooser.setChecked(i, false);
    EXPECT_EQ(r.field.text(), "");
    // Set 0 empties list and field.
    r.chooser.allOnAction();
    r.chooser.filesSetPopupAction(0);
    EXPECT_EQ(r.chooser.numberOfRows(), 0);
    EXPECT_EQ(r.field.text(), "");

    // Types: the images set writes quoted codes with no trailing comma.
    Row t(QBZTKindChooser::TypeRow);
    t.chooser.filesSetPopupAction(2);
    // More than one row is needed for the check on the last character to say something about how
    // the codes are joined.
    ASSERT_GT(t.chooser.numberOfRows(), 1);
    EXPECT_TRUE(t.field.text().startsWith('\''));
    EXPECT_TRUE(t.field.text().endsWith('\''));
    EXPECT_EQ(t.chooser.objectValue("check", 0).toBool(), true);
    EXPECT_FALSE(t.chooser.objectValue("name", 0).toString().isEmpty());
    // A column name the list does not know gives an invalid value rather than an empty text.
    EXPECT_FALSE(t.chooser.objectValue("other", 0).isValid());
    // The set is kept for the next choice.
    EXPECT_EQ(t.caches->slot(0, 2).size(), t.chooser.numberOfRows());
}

TEST(KindChooser, OptionKeyWithEmptyFieldUnticksTheShownKinds)
{
    Row r(QBZTKindChooser::TypeRow);
    r.chooser.filesSetPopupAction(6);
    const int shown = r.chooser.numberOfRows();
    ASSERT_GT(shown, 0);
    // Emptied directly on the control, so the chooser still holds the kinds of the last set when
    // the next call comes.
    r.field.setText("");
    // The last argument is the option key. With it an empty field keeps the shown kinds and
    // unticks them; without it the same choice clears the list.
    r.chooser.filesSetPopupAction(1, false, true);
    EXPECT_EQ(r.chooser.numberOfRows(), shown);
    EXPECT_TRUE(allTicked(r.chooser.currentKinds(), false));
    // Without the key the list is emptied.
    r.chooser.filesSetPopupAction(1, false, false);
    EXPECT_EQ(r.chooser.numberOfRows(), 0);
}

TEST_F(SavedSets, MenuItemsAndASavedSet)
{
    Row r(QBZTKindChooser::TypeRow);
    prefs->setObject(QVariantMap{}, "Saved Types");
    // There is nothing to save while the field is empty and nothing to remove while no set is
    // stored. Choosing a file depends on neither.
    EXPECT_FALSE(r.chooser.validateMenuItem(QBZTKindChooser::SaveItem));
    EXPECT_FALSE(r.chooser.validateMenuItem(QBZTKindChooser::RemoveItem));
    EXPECT_TRUE(r.chooser.validateMenuItem(QBZTKindChooser::FileItem));
    // A saved set is stored as its name with the text of the field, quotes included.
    prefs->setObject(QVariantMap{{"pdfs", "'PDF ','APDF'"}, {"Another", "'JPEG'"}}, "Saved Types");
    EXPECT_TRUE(r.chooser.validateMenuItem(QBZTKindChooser::RemoveItem));
    EXPECT_EQ(r.chooser.savedSetNames(), (QStringList{"Another", "pdfs"}));

    r.field.setText("'TEXT'");
    EXPECT_TRUE(r.chooser.validateMenuItem(QBZTKindChooser::SaveItem));
    int menus = 0;
    QObject::connect(&r.chooser, &QBZTKindChooser::menuNeedsUpdate, [&] { ++menus; });
    // The saved text replaces what was typed instead of being added to it, so 'TEXT' has to be
    // gone.
    r.chooser.chooseSavedSet("pdfs");
    EXPECT_FALSE(r.field.text().contains("TEXT"));
    EXPECT_TRUE(r.field.text().contains("'PDF '"));
    EXPECT_GT(r.chooser.numberOfRows(), 0);
    EXPECT_EQ(r.chooser.selectedSetTag(), 1);

    // The save request in the save sheet's form.
    const QVariantMap save = r.chooser.saveRequest(nullptr);
    // The key tells which preference the set goes into. It matches the key that the notifications
    // below carry, which is how a chooser knows its own menus.
    EXPECT_EQ(save.value("key").toString(), "Saved Types");
    EXPECT_EQ(save.value("notification").toString(), "justUpdateMenu");
    EXPECT_EQ(r.chooser.removeRequest(nullptr).value("windowName").toString(), "types");
    // A save or removal anywhere rebuilds the menus of that key only.
    NotificationCenter::distributed().post("justUpdateMenu", ids::kApplication, {{"key", "Saved Extensions"}});
    NotificationCenter::distributed().post("justUpdateMenu", ids::kApplication, {{"key", "Saved Types"}});
    // Lets notifications that wait in the event queue arrive before they are counted. Of the two
    // posts, the one for extensions must not count for this type row.
    QCoreApplication::processEvents();
    EXPECT_EQ(menus, 1);
}

TEST(KindChooser, ChosenFileAndApplication)
{
    TempTree t;
    const QString plain = t.file("notes.txt", "hello");
    Row types(QBZTKindChooser::TypeRow, "'JPEG'");
    // The old 'JPEG' must give way even though the file has no type to offer, which leaves an
    // empty pair of quotes.
    types.chooser.singleTypeChosen(plain);
    EXPECT_EQ(types.field.text(), "''");  // no Finder information
    Row exts(QBZTKindChooser::ExtensionRow, "\"jpg\"");
    exts.chooser.singleTypeChosen(plain);
    EXPECT_EQ(exts.field.text(), "\"txt\"");
    EXPECT_GT(exts.chooser.numberOfRows(), 0);
    // A vanished file changes nothing.
    exts.chooser.singleTypeChosen(t.at("gone.txt"));
    EXPECT_EQ(exts.field.text(), "\"txt\"");

    const QString typed = t.file("typed.bin", "x");
    FinderInfo info;
    info.setFileType(0x50444620);     // 'PDF '
    info.setFileCreator(0x4341524F);  // 'CARO'
    // The codes are checked just when the write reports 0, so a volume that does not take the
    // information does not fail the test.
    if (writeFinderInfo(typed, info) == 0) {
        const auto codes = QBZTKindChooser::codesOfFile(typed);
        EXPECT_EQ(codes.type, "'PDF '");
        EXPECT_EQ(codes.creator, "'CARO'");
        types.chooser.singleTypeChosen(typed);
        EXPECT_EQ(types.field.text(), "'PDF '");
    }

    // An application: its declared types become the list.
    const QString app = t.file("viewer.desktop",
                               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"
                               "MimeType=application/pdf;image/png;\n");
    // The two MIME types in the desktop entry are turned into extensions: application/pdf gives
    // pdf and image/png gives png.
    exts.chooser.applicationChosen(app);
    EXPECT_TRUE(exts.field.text().contains("\"pdf\"")) << exts.field.text().toStdString();
    EXPECT_TRUE(exts.field.text().contains("\"png\""));
    EXPECT_GE(exts.chooser.numberOfRows(), 2);
}

TEST(KindChooser, AllKindsGatheredOnceForBothRows)
{
    TempTree t;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    // Applications are looked up below the data folders, so the two desktop entries written here
    // become the installed ones for this test.
    qputenv("XDG_DATA_HOME", t.path().toUtf8());
    // The system data folders give the MIME database only: no installed
    // application takes part.
    t.folder("system");
    QFile::link("/usr/share/mime", t.at("system/mime"));
    qputenv("XDG_DATA_DIRS", t.at("system").toUtf8());
    t.file("applications/viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"
                                          "MimeType=application/pdf;image/png;\n");
    t.file("applications/player.desktop", "[Desktop Entry]\nType=Application\nName=Player\nExec=player %f\n"
                                          "MimeType=audio/mpeg;\n");

    auto caches = std::make_shared<QBZTKindCaches>();
    PlainControl typeField(CriteriaControl::Kind::TextField), extField(CriteriaControl::Kind::TextField);
    QBZTKindChooser types(QBZTKindChooser::TypeRow, &typeField, caches);
    QBZTKindChooser exts(QBZTKindChooser::ExtensionRow, &extField, caches);
    bool shownGathering = false;
    // Uses |= because the signal comes again with false at the end, and that must not wipe out the
    // earlier true.
    QObject::connect(&exts, &QBZTKindChooser::gatheringChanged, [&](bool on) { shownGathering |= on; });
    exts.filesSetPopupAction(7);
    exts.filesSetPopupAction(7);  // chosen again before the end: a second gathering
    EXPECT_TRUE(shownGathering);
    EXPECT_TRUE(exts.isGathering());
    // The kinds are gathered on a worker thread, so the list and the field may be read once the
    // count of running gatherings is back to 0.
    ASSERT_TRUE(waitUntil([&] { return caches->gatheringsRunning() == 0; }));
    EXPECT_FALSE(exts.isGathering());
    const KindEntries extKinds = caches->slot(1, 7);
    // The two applications declare three MIME types between them: PDF, PNG and MPEG audio.
    EXPECT_GE(extKinds.size(), 3);
    EXPECT_EQ(exts.numberOfRows(), extKinds.size());
    EXPECT_TRUE(extField.text().contains("\"mp3\""));
    // The type row profits from the same gathering: no new one.
    types.filesSetPopupAction(7);
    // Checked straight after the choice: the shared caches already hold the kinds for both rows,
    // so no worker is started.
    EXPECT_EQ(caches->gatheringsRunning(), 0);
    EXPECT_EQ(types.numberOfRows(), caches->slot(0, 7).size());

    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_DATA_DIRS", oldDirs);
}

TEST(KindChooser, ClosingWhileGatheringDropsTheResult)
{
    // Atomic because two threads use them: the worker sets started and reads release, the test
    // does the reverse.
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    // Replaces the real source with one that blocks until release is set, so the chooser is
    // certain to be closed in the middle of a gathering. It captures locals by reference, so the
    // worker must end before this test does.
    QBZTKindCaches::setKindSource([&] {
        started = true;
        while (!release)
            QThread::msleep(5);
        return QVariantMap{{"PDF document", QVariantMap{{"extensions", QStringList{"pdf"}}}}};
    });
    {
        auto caches = std::make_shared<QBZTKindCaches>();
        PlainControl field(CriteriaControl::Kind::TextField);
        auto chooser = std::make_unique<QBZTKindChooser>(QBZTKindChooser::ExtensionRow, &field, caches);
        chooser->filesSetPopupAction(7);
        // Waits until the worker is inside the source. Closing earlier could mean that the
        // gathering had not begun.
        ASSERT_TRUE(waitUntil([&] { return started.load(); }));
        chooser.reset();
        caches.reset();  // the pane is closed
    }
    // Has to come before waitForDone, which would otherwise wait for a worker that is itself
    // waiting for this flag.
    release = true;
    QThreadPool::globalInstance()->waitForDone();
    // Gives a result that was queued for the closed chooser the chance to be delivered, which is
    // where a use of the destroyed objects would show.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The source is static and would outlast this test, while its function refers to locals of the
    // test, so it is taken out again.
    QBZTKindCaches::setKindSource({});
    SUCCEED();
}
