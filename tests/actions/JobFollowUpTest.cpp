// What a job does around its items: the follow-up of the empty-folder
// report, the request for attention, the beep of a preserved structure that
// cannot be made, a stop during the examination, and the texts of its
// questions.
#include "ActionsSupport.h"

#include "foundation/TestHook.h"
#include "platform/MountTable.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <atomic>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

class JobFollowUp : public HomeTrashTest {};

} // namespace

// While the parent folders are made unique the sheet says so and nothing
// can be stopped; the parents of copied items are among them; the job asks
// for attention once at its end.
TEST_F(JobFollowUp, TheEmptyFolderFollowUpSaysSoWithStopOffAndCopiesGiveTheirParentsToo)
{
    TempTree t;
    t.file("loc/one/a.txt", "a");
    t.file("loc/two/b.txt", "b");
    const QString dest = t.folder("dest");
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    ASSERT_EQ(items.size(), 2u);
    ResultListStub list(items);
    QVariantMap request = moveRequest(items, &list, dest);
    request.insert("copyItems", true);
    request.insert("reportEmptyFolders", 1);

    std::atomic<bool> held{false}, release{false};
    QBZTMoveToTrash::setWorkerEndHook([&] {
        held = true;
        while (!release.load())
            QThread::msleep(1);
    });
    QSignalSpy attention(&engine, &QBZTMoveToTrash::attentionRequested);
    bool ended = false;
    QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.moveWithDict(request);
    const bool sawFollowUp = waitUntil([&] {
        return held.load() && engine.infoFld() == StringTable::localized("Start to check for empty folders...")
               && !engine.stopEnabled();
    }, 10000);
    EXPECT_EQ(attention.count(), 0);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return ended; }, 20000));
    QBZTMoveToTrash::setWorkerEndHook({});
    EXPECT_TRUE(sawFollowUp) << engine.infoFld().toStdString() << " stop " << engine.stopEnabled();
    EXPECT_EQ(attention.count(), 1);

    ASSERT_EQ(list.emptyFolders.size(), 1);
    QStringList folders = list.emptyFolders[0].value("emptiesPath").toStringList();
    folders.sort();
    EXPECT_EQ(folders, (QStringList{t.at("loc/one"), t.at("loc/two")}));
    // Copies: the originals stay.
    EXPECT_EQ(readAll(t.at("loc/one/a.txt")), QByteArray("a"));
    EXPECT_EQ(readAll(dest + "/a.txt"), QByteArray("a"));
}

// A folder of the preserved structure that cannot be made beeps; the item
// is not moved into the destination itself either (nothing is lost).
TEST_F(JobFollowUp, AFolderOfThePreservedStructureThatCannotBeMadeBeeps)
{
    TempTree t;
    const QString a = t.file("loc/one/a.txt", "a");
    const QString dest = t.folder("dest");
    Immutable locked(dest);
    if (!locked.ok())
        GTEST_SKIP() << "the immutable flag cannot be set here";
    const FoundItemList items = itemsOfFiles({t.at("loc")});
    ResultListStub list(items);
    QSignalSpy beeps(&engine, &QBZTMoveToTrash::beepRequested);
    ASSERT_TRUE(runJob(engine, moveRequest(items, &list, dest, 0, 1)));
    EXPECT_GE(beeps.count(), 1);
    EXPECT_EQ(readAll(a), QByteArray("a"));
    EXPECT_TRUE(entriesOf(dest).isEmpty());
}

namespace {

// Presses Stop while the shared-volume question is up, and answers Continue.
class StopAtTheQuestion : public RecordingPresenter {
public:
    int present(const QBAlertRequest& request, QBZTErrorDelegate& controller) override
    {
        if (engine)
            engine->stopAction();
        return RecordingPresenter::present(request, controller);
    }
    QBZTMoveToTrash* engine = nullptr;
};

} // namespace

// Stop while the examination waits for the shared-volume question: the
// group's members are all in the job, but nothing is said of its last
// member, and nothing is touched.
TEST(JobStop, StopDuringTheExaminationShowsNoLastMemberAlert)
{
    emptyHomeTrash();
    TempTree t;
    const QString local = t.file("loc/a/report.txt", "same report");
    t.file("srv/report.txt", "same report");
    auto mount = Mount::bind(t.at("srv"), t.folder("loc/shared"));
    if (!mount)
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    const QString shared = t.at("loc/shared/report.txt");
    SearchRun run({t.at("loc")}, sameContentCriteria());
    ASSERT_EQ(run.items().size(), 2u);
    QBZTMoveToTrash engine;
    QList<MountEntry> table = readMountTable();
    for (MountEntry& e : table)
        if (e.mountPoint == t.at("loc/shared"))
            e.fsType = QStringLiteral("nfs4");
    engine.setMountTable(table);
    StopAtTheQuestion alerts;
    alerts.engine = &engine;
    ResultListStub list(run.items());
    // The local member first, so that the question comes at the last item.
    const FoundItemList order{itemAt(run.items(), local), itemAt(run.items(), shared)};
    ASSERT_TRUE(order[0] && order[1]);
    ASSERT_TRUE(runJob(engine, trashRequest(order, &list, true, true)));
    EXPECT_EQ(alerts.requests.size(), 1) << alerts.messages().join('\n').toStdString();
    EXPECT_EQ(alerts.countContaining("is the last member of the duplicate group"), 0);
    EXPECT_EQ(readAll(local), QByteArray("same report"));
    EXPECT_EQ(readAll(shared), QByteArray("same report"));
    EXPECT_TRUE(list.removed.isEmpty());
}

// The shared-volume question tells that the items on the user's own disks
// still go to the Trash, and no key of the "Errors" table is defined twice
// with two texts (the later one would hide the earlier).
TEST(JobTexts, TheSharedVolumeQuestionKeepsItsNoteAndNoErrorsKeyIsDefinedTwice)
{
    EXPECT_TRUE(StringTable::localized("Shared_Item", "Errors").contains("still go to the Trash"));
    EXPECT_EQ(StringTable::localized("Cannot_Undo_Descr", "Errors"), "You cannot undo this action.");
    QFile f(sourceDir() + "/resources/strings/en/Errors.strings");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QRegularExpression entry(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re");
    QMap<QString, QString> seen;
    QStringList twice;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        const QString key = m.captured(1), text = m.captured(2);
        if (seen.contains(key) && seen.value(key) != text)
            twice << key;
        seen.insert(key, text);
    }
    EXPECT_TRUE(twice.isEmpty()) << twice.join(", ").toStdString();
}
