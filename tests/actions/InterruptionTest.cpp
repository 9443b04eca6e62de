// Jobs killed in the middle: the headless job runner is started as a child
// with its own home, killed with SIGKILL while it works, and then every file
// must be whole at its source or its destination, nothing may lie in a
// Trash without its .trashinfo, and the restore records must list every
// trashed item.
#include "ActionsSupport.h"

#include "actions/ItemFileOperations.h"
#include "actions/QBZTRestoreFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// A home of its own for the runner, under base.
QProcessEnvironment runnerEnvironment(const QString& base)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", base + "/home");
    env.insert("XDG_DATA_HOME", base + "/data");
    env.insert("XDG_STATE_HOME", base + "/state");
    env.insert("XDG_CONFIG_HOME", base + "/config");
    env.insert("XDG_CACHE_HOME", base + "/cache");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(base + "/home");
    return env;
}

// Starts the runner; the caller kills it or waits for it.
std::unique_ptr<QProcess> startRunner(const QString& base, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(runnerEnvironment(base));
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(FERROW_ACTION_JOB), args);
    return p;
}

QString runToTheEnd(const QString& base, const QStringList& args)
{
    auto p = startRunner(base, args);
    p->waitForFinished(120000);
    return QString::fromUtf8(p->readAll());
}

int entryCount(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

qint64 sizeOfPartialCopy(const QString& folder)
{
    for (const QString& n : entriesOf(folder))
        if (fileops::isPartialCopyName(n))
            return QFileInfo(folder + "/" + n).size();
    return -1;
}

// How much of a copy has arrived, under a partial copy's name in folder or
// under its final name.
qint64 bytesArrived(const QString& folder, const QString& finalPath)
{
    return qMax(sizeOfPartialCopy(folder), exists(finalPath) ? QFileInfo(finalPath).size() : qint64(-1));
}

QByteArray sha(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}

void writeBig(const QString& path, int megabytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, '\0');
    for (int m = 0; m < megabytes; ++m) {
        for (int i = 0; i < block.size(); i += 64)
            block[i] = char(m + i / 64);
        ASSERT_EQ(f.write(block), block.size());
    }
}

void expectNothingInTheTrashWithoutItsInfo(const QString& trash)
{
    for (const QString& n : entriesOf(trash + "/files"))
        EXPECT_TRUE(exists(trash + "/info/" + n + ".trashinfo")) << n.toStdString();
}

// The items the restore records of a Trash list there.
QSet<QString> recordedItems(const QString& trash)
{
    QSet<QString> out;
    for (const QString& record : restoreFilesIn(trash)) {
        QList<RestoreRecordEntry> entries;
        QString error;
        EXPECT_TRUE(restorefile::read(record, trash, entries, &error)) << error.toStdString();
        for (const RestoreRecordEntry& e : std::as_const(entries))
            if (restorefile::isRecordedItem(e))
                out.insert(e.newPath.mid(e.newPath.lastIndexOf('/') + 1));
    }
    return out;
}

} // namespace

TEST(Interruption, AKilledTrashOfTwentyThousandFilesLeavesEveryFileWholeAndEveryTrashedItemInItsRecord)
{
    QTemporaryDir base(QStringLiteral("/dev/shm/ferrow-kill-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    const QString src = base.path() + "/src";
    QDir().mkpath(src);
    constexpr int kFiles = 20000;
    QStringList args{"trash"};
    for (int i = 0; i < kFiles; ++i) {
        const QString p = QStringLiteral("%1/f%2.txt").arg(src).arg(i);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("content of file ") + QByteArray::number(i));
        args << p;
    }
    const QString trash = base.path() + "/data/Trash";
    auto runner = startRunner(base.path(), args);
    ASSERT_TRUE(waitUntil([&] { return entryCount(trash + "/files") >= 2000 || runner->state() == QProcess::NotRunning; },
                          120000));
    runner->kill();
    runner->waitForFinished();
    const int trashed = entryCount(trash + "/files");
    EXPECT_LT(trashed, kFiles) << "the job ended before it was killed";
    EXPECT_GT(trashed, 0);

    // Each file whole, at its place or in the Trash.
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray content = QByteArray("content of file ") + QByteArray::number(i);
        const QString name = QStringLiteral("f%1.txt").arg(i);
        const bool atSource = exists(src + "/" + name), inTrash = exists(trash + "/files/" + name);
        ASSERT_NE(atSource, inTrash) << name.toStdString();
        EXPECT_EQ(readAll((atSource ? src : trash + "/files") + "/" + name), content);
    }
    expectNothingInTheTrashWithoutItsInfo(trash);
    // The records list every item the job put in the Trash.
    const QSet<QString> recorded = recordedItems(trash);
    QStringList unrecorded;
    for (const QString& n : entriesOf(trash + "/files"))
        if (!recorded.contains(n))
            unrecorded << n;
    EXPECT_EQ(unrecorded.size(), 0) << "not in a record: " << unrecorded.mid(0, 5).join(", ").toStdString();
    EXPECT_EQ(recorded.size(), trashed);
}

namespace {

// A volume of its own (tmpfs), or a skip.
#define MOUNT_OR_SKIP(var, where, options)                                                                         \
    auto var = Mount::tmpfs(where, options);                                                                       \
    if (!var)                                                                                                      \
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root): " << Mount::lastError().toStdString();

} // namespace

// A copy to another volume killed in the middle: no truncated file under the
// final name, the original whole, and the next job removes the leftover.
TEST(Interruption, AKilledCopyToAnotherVolumeLeavesNoTruncatedFileUnderItsName)
{
    TempTree t;
    MOUNT_OR_SKIP(source, t.folder("one"), "size=200m");
    MOUNT_OR_SKIP(target, t.folder("two"), "size=200m");
    const QString big = t.at("one/big.bin");
    writeBig(big, 160);
    const QByteArray before = sha(big);
    const QString dest = t.at("two");
    auto runner = startRunner(t.path(), {"move", "--dest", dest, big});
    ASSERT_TRUE(waitUntil([&] { return bytesArrived(dest, dest + "/big.bin") > (8 << 20) || runner->state() == QProcess::NotRunning; },
                          120000));
    runner->kill();
    runner->waitForFinished();
    EXPECT_GT(bytesArrived(dest, dest + "/big.bin"), 0) << "the job ended before it was killed";
    EXPECT_FALSE(exists(dest + "/big.bin"));
    EXPECT_EQ(sha(big), before);

    // The next job into that folder removes what the killed one left.
    const QString small = t.file("one/small.txt", "small");
    const QString out = runToTheEnd(t.path(), {"copy", "--dest", dest, small});
    EXPECT_TRUE(out.contains("OK " + small)) << out.toStdString();
    EXPECT_EQ(entriesOf(dest), QStringList{"small.txt"});
}

// A trash across two mounts of one file system killed while it copies: the
// copy is beside files/, never in it, and the original is whole.
TEST(Interruption, AKilledTrashThroughABindMountLeavesNoTruncatedItemInTheTrash)
{
    TempTree t;
    const QString vol = t.folder("vol");
    MOUNT_OR_SKIP(volume, vol, "size=300m");
    QDir().mkpath(vol + "/real");
    auto bound = Mount::bind(vol + "/real", t.folder("bound"));
    if (!bound)
        GTEST_SKIP() << "no bind mount can be made here (needs root): " << Mount::lastError().toStdString();
    writeBig(vol + "/real/big.bin", 200);
    const QByteArray before = sha(vol + "/real/big.bin");
    // The runner's home Trash lies on the volume, so the item is copied in.
    const QString base = vol + "/runner";
    const QString trash = base + "/data/Trash";
    auto runner = startRunner(base, {"trash", t.at("bound/big.bin")});
    ASSERT_TRUE(waitUntil([&] { return qMax(bytesArrived(trash, trash + "/files/big.bin"), sizeOfPartialCopy(trash + "/files")) > (8 << 20) || runner->state() == QProcess::NotRunning; },
                          120000));
    runner->kill();
    runner->waitForFinished();
    EXPECT_GT(qMax(bytesArrived(trash, trash + "/files/big.bin"), sizeOfPartialCopy(trash + "/files")), 0) << "the job ended before it was killed";
    EXPECT_EQ(entriesOf(trash + "/files"), QStringList());
    expectNothingInTheTrashWithoutItsInfo(trash);
    EXPECT_EQ(sha(vol + "/real/big.bin"), before);

    // The next trash removes the leftover and records its item.
    const QString small = vol + "/real/small.txt";
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("small");
    }
    const QString out = runToTheEnd(base, {"trash", t.at("bound/small.txt")});
    EXPECT_TRUE(out.contains("OK " + t.at("bound/small.txt"))) << out.toStdString();
    EXPECT_EQ(sizeOfPartialCopy(trash), -1);
    EXPECT_EQ(entriesOf(trash + "/files"), QStringList{"small.txt"});
    expectNothingInTheTrashWithoutItsInfo(trash);
    EXPECT_EQ(recordedItems(trash), QSet<QString>{"small.txt"});
}

// As an ordinary user (setpriv, uid 65534): a folder trashed through a bind
// mount whose read-only sub-folder could not be emptied stays whole in
// place, nothing enters the Trash, and the report says why.
TEST(AsAnOrdinaryUser, AFolderWithAReadOnlySubFolderStaysWholeWhenTrashedThroughABindMount)
{
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to act as uid 65534";
    TempTree t(TempTree::OpenToOthers);
    if (!t.isOpenToOthers())
        GTEST_SKIP() << "no temporary folder here can be reached by uid 65534";
    const QString user = t.folder("user");
    t.file("user/real/album/a.jpg", "a");
    t.file("user/real/album/sub/b.jpg", "b");
    QDir().mkpath(user + "/base/home");
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", user}), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(user + "/real/album/sub").constData(), 0555), 0);
    auto bound = Mount::bind(user + "/real", t.folder("bound"));
    if (!bound)
        GTEST_SKIP() << "no bind mount can be made here: " << Mount::lastError().toStdString();
    QProcess p;
    p.setProcessEnvironment(runnerEnvironment(user + "/base"));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(FERROW_ACTION_JOB), "trash",
                      t.at("bound/album")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("ERROR noPermissions " + t.at("bound/album"))) << out.toStdString();
    EXPECT_EQ(readAll(user + "/real/album/a.jpg"), QByteArray("a"));
    EXPECT_EQ(readAll(user + "/real/album/sub/b.jpg"), QByteArray("b"));
    EXPECT_EQ(entriesOf(user + "/base/data/Trash/files"), QStringList());
    EXPECT_EQ(entriesOf(user + "/base/data/Trash/info"), QStringList());
    ::chmod(QFile::encodeName(user + "/real/album/sub").constData(), 0755);
}

TEST(ActionJobRunner, FoldersOfTheSameContentAreFoundAndTheLastOneIsKept)
{
    TempTree t;
    for (const char* folder : {"root/A", "root/B"}) {
        t.file(QStringLiteral("%1/f.txt").arg(folder), "the same words\n");
        t.file(QStringLiteral("%1/g.txt").arg(folder), "other words\n");
    }
    t.file("root/C/f.txt", "different words\n");
    const QString root = t.at("root");
    // B is trashed as a copy of A; asked for both, one of them stays.
    const QString out = runToTheEnd(t.at("run"), {"trash", "--in", root, "--folders", root + "/B"});
    EXPECT_TRUE(out.contains("OK " + root + "/B")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "/B"));
    EXPECT_TRUE(QFileInfo::exists(root + "/A/f.txt"));
    const QString again = runToTheEnd(t.at("run2"), {"trash", "--in", root, "--folders", root + "/A", root + "/C"});
    EXPECT_TRUE(QFileInfo::exists(root + "/A/f.txt")) << again.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + "/C/f.txt")) << again.toStdString();
}
