/*
 * Exercises opening and revealing files, burning discs and deleting dead records against real
 * helper programs or small replacements for them. A burn goes from showPanelWithDict to
 * performAction(1), which has the delegate's doContinueBurn hand the items back through
 * setBurnItems; the setup runner then names a drive, and burnFinished reports the end. Much of the
 * setup is process-wide: PATH, the session bus address, the DiscRecorder program and device
 * lister, the script runner and the alert presenter. Tests put these back at their end, because
 * later tests share the process. Tests that start a burn also wait for jobThreadsDone before the
 * burner leaves scope.
 */
#include <algorithm>
#include "ActionsSupport.h"

#include "actions/AESendEvent.h"
#include "actions/DiscRecorder.h"
#include "actions/QBBurn.h"
#include "actions/QBKWRDeadRecords.h"
#include "foundation/QBZTApplescript.h"
#include "platform/AliasFile.h"
#include "platform/StringTable.h"
#include "results/ResultPreferences.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// A PATH whose xdg-open writes each call's arguments, one per line, then a
// line "--".
class RecordingOpen {
public:
    // With `withOpen` false the folder on PATH stays empty, which plays a system without xdg-open.
    explicit RecordingOpen(bool withOpen = true)
    {
        bin_ = t_.folder("bin");
        log_ = t_.path() + "/calls.log";
        if (withOpen) {
            const QString script = bin_ + "/xdg-open";
            QFile f(script);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // `%1` becomes the log's path in both places, while `%s` is left for the shell's
            // printf. The script gets by with what sh has built in, because the PATH it inherits
            // holds nothing but this folder.
            f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                   "printf -- '--\\n' >> '%1'\n")
                        .arg(log_)
                        .toUtf8());
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        oldPath_ = qgetenv("PATH");
        // PATH is replaced, not extended, so the system's own xdg-open cannot be found. Programs a
        // test needs by name must be looked up before this object exists.
        qputenv("PATH", bin_.toUtf8());
    }
    // Puts back the PATH found at construction. Objects may nest if they end in reverse order: an
    // inner one restores the outer one's folder.
    ~RecordingOpen() { qputenv("PATH", oldPath_); }
    // The calls so far, each a list of arguments.
    QList<QStringList> calls(int expected) const
    {
        // Waits up to ten seconds for at least `expected` finished calls. After a timeout the
        // calls found so far are returned, so the caller has to check the count.
        waitUntil([&] { return parse().size() >= expected; }, 10000);
        return parse();
    }
    QList<QStringList> parse() const
    {
        QFile f(log_);
        QList<QStringList> out;
        // No log yet means that no call was made, which is an empty list and not an error.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        QStringList cur;
        for (const QByteArray& l : f.readAll().split('\n')) {
            // A call counts once its closing "--" is there, so one still being written is left
            // out. The lines "/t/a b.txt" and "--" give one call with one argument, its space
            // kept.
            if (l == "--") {
                out << cur;
                cur.clear();
            } else if (!l.isEmpty()) {
                cur << QString::fromUtf8(l);
            }
        }
        return out;
    }
    TempTree t_;

private:
    QString bin_, log_;
    QByteArray oldPath_;
};

} // namespace

TEST(AESendEvent, OpensEachItemWithItsOwnCallOrNothingWhenOneIsMissing)
{
    TempTree t;
    const QString a = t.file("a b.txt", "x");
    const QString dash = t.file("-dash", "x");
    const QString target = t.file("target.txt", "x");
    const QString alias = t.path() + "/alias";
    // The alias points at target.txt, and the original's path, not the alias's own, is expected in
    // the log.
    ASSERT_EQ(writeAliasFile(alias, target), kNoErr);
    RecordingOpen open;
    AESendEvent ae;
    EXPECT_EQ(ae.finderLaunchItems({}), kNoErr);
    // The missing path stands between two good ones, and still neither is opened: the check covers
    // the whole list before the first launch. The log therefore holds just the three calls of the
    // next line.
    EXPECT_EQ(ae.finderLaunchItems({a, t.path() + "/missing", dash}), kFnfErr);
    EXPECT_EQ(ae.finderLaunchItems({a, dash, alias}), kNoErr);
    // Each item is its own detached run, so the runs may end in any order.
    QList<QStringList> calls = open.calls(3);
    std::sort(calls.begin(), calls.end());
    QList<QStringList> expected{{a}, {dash}, {target}}; // an alias file opens its original
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(calls, expected);
}

namespace {
// Answers ShowItems on the bus. Its class info gives the interface name that callers address, and
// `lock` guards `shown`, which the slot fills on the serving thread while the test reads it on its
// own.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
    QMutex lock;
public slots:
    // Qt matches an incoming call to a slot by name and argument types, so the second string has
    // to stay in the signature although it is ignored.
    void ShowItems(const QStringList& uris, const QString&)
    {
        QMutexLocker l(&lock);
        shown << uris;
    }
};
} // namespace

TEST(AESendEvent, RevealAsksTheFileManagerElseOpensTheFolderElseAnswersNoProcess)
{
    // Looked up before RecordingOpen narrows PATH, after which the daemon could no longer be found
    // by name.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // A private bus keeps the test away from the desktop's real file manager. `--nofork` keeps the
    // daemon as this process's child, so terminate() at the end reaches it, and `--print-address`
    // writes the address read below.
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QByteArray address = bus.readLine().trimmed();
    // Set before the first reveal request, because Qt takes the address from the environment when
    // it opens the session connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    TempTree t;
    const QString item = t.file("sub/a b.txt", "x");
    RecordingOpen open;

    // The file manager's connection serves on its own thread.
    QThread serving;
    serving.start();
    auto* fm = new FileManagerStandIn;
    // The reveal's result is checked right after the call, with no event loop running here, so the
    // slot needs a thread of its own to run on. An object can be moved only while it has no
    // parent.
    fm->moveToThread(&serving);
    {
        QDBusConnection other = QDBusConnection::connectToBus(QString::fromUtf8(address), "fm");
        ASSERT_TRUE(other.isConnected());
        // The object is registered before the service name is taken, so whoever sees the name also
        // finds the object.
        ASSERT_TRUE(other.registerObject("/org/freedesktop/FileManager1", fm, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(other.registerService("org.freedesktop.FileManager1"));
    }
    AESendEvent ae;
    // A missing item is turned down before the file manager is asked: `shown` holds one entry
    // after both calls.
    EXPECT_EQ(ae.aeSendRevealRequestForPath(t.path() + "/sub/missing"), kFnfErr);
    EXPECT_EQ(ae.aeSendRevealRequestForPath(item), kNoErr);
    {
        QMutexLocker l(&fm->lock);
        ASSERT_EQ(fm->shown.size(), 1);
        // The file manager gets a URI, not a path, so the space in "a b.txt" arrives as %20.
        EXPECT_EQ(fm->shown.at(0), QStringList{"file://" + QDir(t.path()).path() + "/sub/a%20b.txt"});
    }
    // Without the file manager: the folder holding the item is opened.
    QDBusConnection::connectToBus(QString::fromUtf8(address), "fm").unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("fm");
    // Same item, but nobody owns the service name now, so the request falls back to xdg-open with
    // the parent folder.
    EXPECT_EQ(ae.aeSendRevealRequestForPath(item), kNoErr);
    const QList<QStringList> calls = open.calls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.at(0), QStringList{t.path() + "/sub"});
    {
        // The inner object hides even the recording xdg-open. The item exists, so the answer is
        // kNoSuchProcess and not kFnfErr.
        RecordingOpen none(false);
        EXPECT_EQ(ae.aeSendRevealRequestForPath(item), AESendEvent::kNoSuchProcess);
        EXPECT_EQ(ae.finderLaunchItems({item}), AESendEvent::kNoSuchProcess);
    }
    serving.quit();
    // The thread must have ended before `fm` is deleted from here, since the object belongs to
    // that thread.
    serving.wait();
    delete fm;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    bus.terminate();
    bus.waitForFinished();
}

TEST(QBBurn, SplitsLargestFirstStrictlyBelowTheMedium)
{
    struct Case {
        std::vector<quint64> sizes;
        quint64 space;
        std::vector<size_t> joined;
    };
    // A file counts in whole 4096-byte blocks, and the sum must stay below the space. In the
    // second row, in units of 4096: 700 is taken, 500 would make 1200, 300 would make exactly 1000
    // and is left out, 100 makes 800 and is taken, hence {0, 3}. The sizes come in descending
    // order, and a file that does not fit is skipped without ending the search.
    const std::vector<Case> cases{
        {{700, 500, 300, 100}, 1000 * 4096, {0, 1, 2, 3}},
        {{700 * 4096, 500 * 4096, 300 * 4096, 100 * 4096}, 1000 * 4096, {0, 3}},
        {{500 * 4096, 300 * 4096}, 1000 * 4096, {0, 1}},
        {{1}, 4097, {0}},
        {{1}, 4096, {}}, // a 1-byte file counts 4096, not below 4096
        {{2000 * 4096}, 1000 * 4096, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QBBurn::splitForDisc(c.sizes, c.space), c.joined);
}

TEST(QBBurn, PreservedFoldersStartAtTheVolumeNameAndLeaveMountPointsOut)
{
    TempTree t;
    MountEntry root;
    root.mountPoint = "/";
    root.root = "/";
    root.fsType = "ext4";
    root.source = "/dev/sda1";
    root.major = 8;
    root.minor = 1;
    // Copies the root entry and changes what tells the two volumes apart: mount point, source and
    // minor number.
    MountEntry backup = root;
    backup.mountPoint = "/media/me/Backup";
    backup.source = "/dev/sdb1";
    backup.minor = 17;
    // The mount list is given and the label and UUID folders are empty, so the result does not
    // depend on the disks of the machine running the test.
    auto volumes = std::make_shared<QBVolumeUtilities>(QList<MountEntry>{root, backup}, t.folder("label"),
                                                       t.folder("uuid"));
    QBBurn burn;
    burn.setVolumeUtilities(volumes);
    std::vector<BurnFolderNode> tree;
    // The calls share one tree, so a and c, both in /home/me, end up under the same folder nodes
    // and are listed next to each other below.
    EXPECT_TRUE(burn.addPreservingDirOfChild(DRFSObject::item("/home/me/a", "a"), tree, "/home/me/a"));
    EXPECT_TRUE(burn.addPreservingDirOfChild(DRFSObject::item("/home/me/c", "c"), tree, "/home/me/c"));
    EXPECT_TRUE(burn.addPreservingDirOfChild(DRFSObject::item("/media/me/Backup/Users/me/b", "b"), tree,
                                             "/media/me/Backup/Users/me/b"));
    EXPECT_TRUE(burn.addPreservingDirOfChild(DRFSObject::item("/x", "x"), tree, "/x"));
    // A mount point has no folder of its own volume to be kept in, so it is refused with a beep
    // and the tree stays as it was.
    EXPECT_FALSE(burn.addPreservingDirOfChild(DRFSObject::item("/media/me/Backup", "Backup"), tree,
                                              "/media/me/Backup"));
    EXPECT_EQ(burn.beepCount(), 1);
    DRFSObjectPtr rootFolder = DRFSObject::virtualFolder("Duplicate");
    QBBurn::unrollTreeWithArray(tree, rootFolder);
    QList<DiscMapping> m;
    // Unrolling starts from an empty prefix, so the root folder's name "Duplicate" does not appear
    // in the disc paths.
    rootFolder->unroll(QString(), m);
    // On the root volume the path stays whole. On the other, "/media/me/Backup" shrinks to the
    // volume's name, which turns /media/me/Backup/Users/me/b into /Backup/Users/me/b.
    EXPECT_EQ(m, (QList<DiscMapping>{{"/home/me/a", "/home/me/a"},
                                     {"/home/me/c", "/home/me/c"},
                                     {"/media/me/Backup/Users/me/b", "/Backup/Users/me/b"},
                                     {"/x", "/x"}}));
    // Two items of one name in one folder both reach the disc.
    DRFSObjectPtr flat = DRFSObject::virtualFolder("d");
    flat->addChild(DRFSObject::item("/p/a.txt", "a.txt"));
    flat->addChild(DRFSObject::item("/q/a.txt", "a.txt"));
    QList<DiscMapping> f;
    flat->unroll(QString(), f);
    // The second a.txt gets its number before the extension, "a 2.txt", since one disc folder
    // cannot hold two entries of the same name.
    EXPECT_EQ(f, (QList<DiscMapping>{{"/p/a.txt", "/a.txt"}, {"/q/a.txt", "/a 2.txt"}}));
}

TEST(QBBurn, VolumeIdsAndDeviceListsAsXorrisoGivesThem)
{
    EXPECT_EQ(DiscRecorder::volumeId(QString(40, 'a')), QString(32, 'a'));
    // The limit is 32 bytes, not characters: U+00E9 takes two bytes in UTF-8, so 16 of the 20
    // remain.
    EXPECT_EQ(DiscRecorder::volumeId(QString(20, QChar(0xE9))), QString(16, QChar(0xE9)));
    // Vendor and model come padded to fixed widths. The padding goes and one space joins them.
    EXPECT_EQ(DiscRecorder::parseDevices("0  -dev '/dev/sr0' rwrw-- :  'VBOX    ' 'CD-ROM          '\n"),
              (QList<DiscDevice>{{"/dev/sr0", "VBOX CD-ROM"}}));
    // The number is in the medium's blocks, not in bytes; a caller has to multiply by the block
    // size.
    EXPECT_EQ(DiscRecorder::parseMediaSpace("Media space  : 161s\nAfter commit : 161s\n"), 161u);
    EXPECT_FALSE(DiscRecorder::parseMediaSpace("xorriso : SORRY : no medium").has_value());
}

namespace {
// Plays the result list for the burner. `burn` has to be set before performAction(1), because
// doContinueBurn calls back through it.
class BurnList : public QBBurnDelegate {
public:
    QBBurn* burn = nullptr;
    FoundItemList items;
    bool containsFolders = true;
    QList<QVariantMap> requests;
    quint64 sizeOfParkedItemsWithFlagOption(int, qint32* count) override
    {
        quint64 s = 0;
        for (const FoundItemPtr& i : items)
            s += i->size();
        *count += qint32(items.size());
        return s;
    }
    void doContinueBurn(const QVariantMap& r, QBZTBurnTarget*) override
    {
        requests << r;
        // A cancel is recorded and nothing more; handing items over at this point would start a
        // burn.
        if (r.value("cancel").toBool())
            return;
        quint64 s = 0;
        for (const FoundItemPtr& i : items)
            s += i->size();
        burn->setBurnItems(items, s,
                           {{"discName", r.value("discName")},
                            {"preserveDirOption", r.value("preserveDirOption")},
                            {"containsFolders", containsFolders}});
    }
};

QString listImage(const QString& image)
{
    QProcess p;
    // The lsdl action prints size and quoted name on one line, so a test can check both together.
    // The program is the one set in DiscRecorder, which also works with the small-medium wrapper:
    // it passes these arguments on to the real xorriso.
    p.start(DiscRecorder::program(), {"-no_rc", "-indev", image, "-find", "/", "-type", "f", "-exec", "lsdl"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(QBBurn, BurnsAnImageWithHostileNamesNamedDuplicate)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    // Names with a meaning for xorriso: "=" separates the two halves of a path pair, a backslash
    // may start an escape, a leading dash looks like a command and a star like a pattern. They
    // must reach the disc unchanged.
    t.file("src/a=b.txt", "abc");
    t.file("src/back\\slash", QByteArray(5000, 'x'));
    t.file("src/-dash", "dd");
    t.file("src/st*ar", "s");
    const QString image = t.path() + "/out.iso";
    // The "stdio:" prefix makes xorriso treat an ordinary file as its drive, so no burner is
    // needed.
    const QString drive = "stdio:" + image;
    DiscRecorder::setDeviceLister([drive] { return QList<DiscDevice>{{drive, "image file"}}; });
    BurnList list;
    list.items = itemsOfFiles({t.path() + "/src"});
    ASSERT_EQ(list.items.size(), 4u);
    QBBurn burn;
    list.burn = &burn;
    QStringList prompts;
    // Takes the place of the setup dialog: it returns the path of the chosen drive, or an empty
    // string when none is suitable.
    burn.setSetupPanelRunner([&](QBBurn& b) {
        for (const DiscDevice& d : DiscRecorder::devices()) {
            QString prompt;
            if (b.setupPanelDeviceContainsSuitableMedia(d.path, prompt))
                return d.path;
            prompts << prompt;
        }
        return QString();
    });
    bool finished = false;
    QObject::connect(&burn, &QBBurn::burnFinished, [&] { finished = true; });
    burn.showPanelWithDict({}, &list);
    EXPECT_TRUE(burn.burnEnabled());
    EXPECT_EQ(burn.countText(), "4");
    // An empty name falls back to "Duplicate", which the volume id read from the finished image
    // confirms.
    burn.setDiscName(QString());
    burn.performAction(1);
    // While a job runs the same button stops it, so its title changes as soon as Burn is pressed.
    EXPECT_EQ(burn.cancelTitle(), "Stop");
    ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(burn.lastBurnOk()) << burn.lastBurnFailure().toStdString();
    EXPECT_FALSE(burn.sheetIsVisible());
    const QString listing = listImage(image);
    for (const QString& n : {"'/a=b.txt'", "'/back\\slash'", "'/-dash'", "'/st*ar'"})
        EXPECT_TRUE(listing.contains(n)) << n.toStdString() << "\n" << listing.toStdString();
    // Size and name must stand on the same line, which shows that the 5000 bytes belong to this
    // file. Four backslashes in the source are two in the pattern and match one in the listing.
    EXPECT_TRUE(listing.contains(QRegularExpression("5000 .*'/back\\\\slash'")));
    QProcess pvd;
    pvd.start(DiscRecorder::program(), {"-no_rc", "-indev", image, "-pvd_info"});
    pvd.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(pvd.readAll()).contains("Volume Id    : Duplicate"));
    ASSERT_TRUE(waitUntil([&] { return burn.jobThreadsDone(); }));
    DiscRecorder::setDeviceLister({});
}

TEST(QBBurn, AFailedBurnReportsXorrisosFailureAndAnUnlistedDriveIsRefused)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    t.file("src/f", "abc");
    // A drive in a folder that does not exist: xorriso fails.
    const QString drive = "stdio:" + t.path() + "/no/such/dir/out.iso";
    DiscRecorder::setDeviceLister([drive] { return QList<DiscDevice>{{drive, "image file"}}; });
    BurnList list;
    list.items = itemsOfFiles({t.path() + "/src"});
    QBBurn burn;
    list.burn = &burn;
    // Returns the drive without the suitability check, so that the failure comes from the burn
    // itself. burnFinished is emitted for a failed burn too, and the wait below relies on that.
    burn.setSetupPanelRunner([&](QBBurn&) { return drive; });
    bool finished = false;
    QObject::connect(&burn, &QBBurn::burnFinished, [&] { finished = true; });
    burn.showPanelWithDict({}, &list);
    burn.performAction(1);
    ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
    EXPECT_FALSE(burn.lastBurnOk());
    EXPECT_TRUE(burn.lastBurnFailure().contains("FAILURE") || burn.lastBurnFailure().contains("SORRY"))
        << burn.lastBurnFailure().toStdString();
    ASSERT_TRUE(waitUntil([&] { return burn.jobThreadsDone(); }));

    // A typed drive that the device list does not hold burns nothing.
    QBBurn other;
    list.burn = &other;
    // The lister still offers just the first drive, so the path returned here is unknown to the
    // burner.
    other.setSetupPanelRunner([&](QBBurn&) { return QString("stdio:" + t.path() + "/typed.iso"); });
    bool started = false;
    QObject::connect(&other, &QBBurn::burnStarted, [&] { started = true; });
    other.showPanelWithDict({}, &list);
    other.performAction(1);
    // A refused drive gives no burnFinished to wait for, so the test watches for the closed sheet
    // and the ended threads.
    ASSERT_TRUE(waitUntil([&] { return !other.sheetIsVisible() && other.jobThreadsDone(); }, 20000));
    EXPECT_FALSE(started);
    EXPECT_FALSE(QFile::exists(t.path() + "/typed.iso"));
    DiscRecorder::setDeviceLister({});
}

namespace {
// xorriso with a medium of 200 blocks (409,600 bytes): -tell_media_space is
// answered by the wrapper, everything else by the real program.
QString smallMediumXorriso(TempTree& t)
{
    const QString path = t.path() + "/xorriso-small";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The loop looks at the arguments before xorriso is started, and a question about space ends
    // there with 200 blocks of 2048 bytes. Otherwise exec puts the real program in the shell's
    // place, so its exit code reaches the caller directly. The real path is filled in here, so
    // xorriso must be installed.
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = -tell_media_space ] && "
                           "{ echo 'Media space  : 200s'; exit 0; }; done\nexec '%1' \"$@\"\n")
                .arg(QStandardPaths::findExecutable("xorriso"))
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
} // namespace

TEST(QBBurn, PlainFilesSpreadOverDiscsAfterOneQuestion)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    // A unit is 40960 bytes, and the medium holds 10 of them. The files need 7 + 5 + 3 + 1 = 16,
    // too much for one disc. The first takes a7 and d1 (8), as c3 would make exactly 10; the
    // second takes b5 and c3 (8).
    for (const auto& [name, units] : std::vector<std::pair<QString, int>>{{"a7", 7}, {"b5", 5}, {"c3", 3}, {"d1", 1}})
        t.file("src/" + name, QByteArray(units * 40960, 'x'));
    DiscRecorder::setProgram(smallMediumXorriso(t));
    const QString disc1 = t.path() + "/disc1.iso", disc2 = t.path() + "/disc2.iso";
    // The lister refers to the local image paths, so it has to be removed before this function
    // returns.
    DiscRecorder::setDeviceLister([&] {
        return QList<DiscDevice>{{"stdio:" + disc1, "first"}, {"stdio:" + disc2, "second"}};
    });
    BurnList list;
    list.containsFolders = false;
    FoundItemList found = itemsOfFiles({t.path() + "/src"});
    ASSERT_EQ(found.size(), 4u);
    // Largest first, the order in which the split expects its sizes.
    std::sort(found.begin(), found.end(), [](const FoundItemPtr& a, const FoundItemPtr& b) { return a->size() > b->size(); });
    list.items = found;
    RecordingPresenter presenter;
    // The first round agrees to several discs, the second declines. The images are deleted in
    // between, so that one left from the first round cannot pass for a burn in the second.
    for (const int answer : {kAlertDefaultReturn, kAlertAlternateReturn}) {
        presenter.answer = answer;
        presenter.requests.clear();
        QFile::remove(disc1);
        QFile::remove(disc2);
        QBBurn burn;
        list.burn = &burn;
        int burns = 0;
        QObject::connect(&burn, &QBBurn::burnFinished, [&] { ++burns; });
        // Each disc goes to the first image not written yet.
        burn.setSetupPanelRunner([&](QBBurn& b) {
            for (const DiscDevice& d : DiscRecorder::devices()) {
                QString prompt;
                // mid(6) cuts off "stdio:" and leaves the file's path. The first image exists once
                // it is written, so the second disc goes to the second image.
                if (!QFile::exists(d.path.mid(6)) && b.setupPanelDeviceContainsSuitableMedia(d.path, prompt))
                    return d.path;
            }
            return QString();
        });
        burn.showPanelWithDict({}, &list);
        burn.setDiscName("Set");
        burn.performAction(1);
        // The number of burns differs, two or none, so closed sheet and ended threads mark the end
        // in both rounds.
        ASSERT_TRUE(waitUntil([&] { return !burn.sheetIsVisible() && burn.jobThreadsDone(); }, 60000));
        ASSERT_EQ(presenter.countContaining("do not fit on one disc"), 1);
        if (answer == kAlertDefaultReturn) {
            EXPECT_EQ(burns, 2);
            const QString one = listImage(disc1), two = listImage(disc2);
            EXPECT_TRUE(one.contains("'/a7'") && one.contains("'/d1'") && !one.contains("'/b5'")) << one.toStdString();
            EXPECT_TRUE(two.contains("'/b5'") && two.contains("'/c3'") && !two.contains("'/a7'")) << two.toStdString();
        } else {
            EXPECT_EQ(burns, 0);
            EXPECT_FALSE(QFile::exists(disc1));
        }
    }
    DiscRecorder::setProgram(QString());
    DiscRecorder::setDeviceLister({});
}

namespace {
// Installs itself as the alert presenter for as long as it lives and answers questions from a
// prepared list, keeping their texts.
class ScriptedPresenter : public QBZTAlertPresenter {
public:
    ScriptedPresenter() { QBZTErrorDelegate::sharedControl().setPresenter(this); }
    ~ScriptedPresenter() override { QBZTErrorDelegate::sharedControl().setPresenter(nullptr); }
    int present(const QBAlertRequest& r, QBZTErrorDelegate&) override
    {
        messages << r.messageText;
        // When the prepared answers run out it declines, so one question too many ends the burn
        // instead of repeating.
        return answers.isEmpty() ? kAlertAlternateReturn : answers.takeFirst();
    }
    QStringList messages;
    QList<int> answers;
};
} // namespace

TEST(QBBurn, AFileLargerThanTheMediumAsksForAnotherMedium)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    // 20 * 40960 = 819,200 bytes, twice the medium's 409,600, so splitting cannot help either.
    t.file("src/big", QByteArray(20 * 40960, 'x'));
    DiscRecorder::setProgram(smallMediumXorriso(t));
    const QString drive = "stdio:" + t.path() + "/disc.iso";
    DiscRecorder::setDeviceLister([&] { return QList<DiscDevice>{{drive, "image"}}; });
    BurnList list;
    list.containsFolders = false;
    list.items = itemsOfFiles({t.path() + "/src"});
    ScriptedPresenter presenter;
    // Several discs: yes; another medium: yes, then no.
    presenter.answers = {kAlertDefaultReturn, kAlertDefaultReturn, kAlertAlternateReturn};
    QBBurn burn;
    list.burn = &burn;
    int setups = 0;
    burn.setSetupPanelRunner([&](QBBurn& b) {
        ++setups;
        QString prompt;
        // An empty medium is suitable in itself; that the file is too big for it shows up later,
        // when the items are assigned to discs.
        return b.setupPanelDeviceContainsSuitableMedia(drive, prompt) ? drive : QString();
    });
    bool started = false;
    QObject::connect(&burn, &QBBurn::burnStarted, [&] { started = true; });
    burn.showPanelWithDict({}, &list);
    burn.performAction(1);
    ASSERT_TRUE(waitUntil([&] { return !burn.sheetIsVisible() && burn.jobThreadsDone(); }, 30000));
    EXPECT_FALSE(started);
    // The first setup follows the yes to several discs, the second the yes to another medium. The
    // last answer is no, so there is no third.
    EXPECT_EQ(setups, 2);
    // One beep for each of the two alerts about too little space; the question about several discs
    // adds none.
    EXPECT_EQ(burn.beepCount(), 2);
    ASSERT_EQ(presenter.messages.size(), 3);
    EXPECT_TRUE(presenter.messages.at(0).contains("do not fit on one disc"));
    // The size is shown in decimal units: 409,600 / 1000 = 409.60 KB.
    EXPECT_EQ(presenter.messages.at(1).toStdString(), "There is not enough space on this medium (409.60 KB) for this item.");
    DiscRecorder::setProgram(QString());
    DiscRecorder::setDeviceLister({});
}

TEST(QBBurn, SpaceCheckAndTheSheetsFields)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    t.file("src/f", QByteArray(10, 'x'));
    DiscRecorder::setProgram(smallMediumXorriso(t));
    BurnList list;
    list.items = itemsOfFiles({t.path() + "/src"});
    QBBurn burn;
    list.burn = &burn;
    burn.showPanelWithDict({}, &list);
    EXPECT_EQ(burn.infoText(), "Burn the chosen items to a CD or DVD.");
    EXPECT_EQ(burn.cancelTitle(), "Cancel");
    EXPECT_FALSE(burn.progressPairsVisible());
    // A medium of 409,600 bytes holds the 4,096 bytes a 10-byte file counts.
    QString prompt;
    EXPECT_TRUE(burn.setupPanelDeviceContainsSuitableMedia("stdio:" + t.path() + "/x.iso", prompt));
    // An option that selects nothing disables Burn.
    list.items.clear();
    // Choosing an option asks the delegate again, which is how the emptied list takes effect.
    burn.optionsMtxAction(2);
    EXPECT_FALSE(burn.burnEnabled());
    EXPECT_EQ(burn.countText(), "0");
    // Cancel at rest hands the result list a cancel and ends the sheet.
    burn.performAction(0);
    EXPECT_FALSE(burn.sheetIsVisible());
    ASSERT_TRUE(waitUntil([&] { return burn.jobThreadsDone(); }));
    ASSERT_EQ(list.requests.size(), 1);
    EXPECT_TRUE(list.requests.at(0).value("cancel").toBool());
    DiscRecorder::setProgram(QString());
}

// ---- Dead records ----------------------------------------------------------------------

namespace {
// The rows cover the cases that matter for deletion: two library tracks, one marked isiPodItem,
// and one whose id is not a number. Tests address them by position, so their order must stay.
QVariantList trackRows()
{
    return {QVariantMap{{"Track ID", 12}, {"Name", "One"}, {"Location", "file:///m/caf%C3%A9.mp3"}, {"isiTunes", true}},
            QVariantMap{{"Track ID", 34}, {"Name", "Two"}, {"Location", "file:///m/b.mp3"}, {"isiTunes", true}},
            QVariantMap{{"Track ID", 56}, {"Name", "Three"}, {"Location", "file:///m/c.mp3"}, {"isiTunes", true},
                        {"isiPodItem", true}},
            QVariantMap{{"Track ID", "7; delete"}, {"Name", "Bad"}, {"Location", "file:///m/d.mp3"}}};
}
} // namespace

TEST(QBKWRDeadRecords, ScriptsCarryWholeNumberIdsWithoutAFinalLineFeed)
{
    // The line feed after the last id is dropped. Kept, it would make AppleScript's split yield an
    // empty item after 56.
    const QString s = QBKWRDeadRecords::sourceScriptWithArray("12\n34\n56\n", true);
    EXPECT_TRUE(s.startsWith("property dbType : \"0\" \n set isiPod to dbType as number \n "));
    EXPECT_TRUE(s.contains("set IDsList to every text item of \"12\n34\n56\" \n "));
    EXPECT_TRUE(s.contains("set AppleScript's text item delimiters to \"\n\" \n "));
    EXPECT_TRUE(s.endsWith(" \n end timeout \n end tell"));
    // The flag picks the property: true writes "0", false writes "1". The deletion test below
    // recognises the iPod run by that "1".
    EXPECT_TRUE(QBKWRDeadRecords::sourceScriptWithArray("1\n", false).startsWith("property dbType : \"1\""));
    EXPECT_TRUE(QBKWRDeadRecords::sourceiPhotoScriptWithArray("9\n").contains(
        "set IDsList to every text item of \"9\" \n set AppleScript's text item delimiters to savedDelim \n tell "
        "application \"iPhoto\" \n select photo library album"));
    EXPECT_EQ(QBKWRDeadRecords::iPhotoSourceScript(),
              "tell application \"iPhoto\" \n activate \n if the selection is not album then select album 1 \n end tell");
    QString id;
    EXPECT_TRUE(QBKWRDeadRecords::idText(QVariant(12), id));
    EXPECT_TRUE(QBKWRDeadRecords::idText(QVariant("34"), id));
    // The id is pasted into script text between quotes, so anything but a whole number is refused;
    // this one would close the string and add a command. Negative and missing values are refused
    // as well.
    EXPECT_FALSE(QBKWRDeadRecords::idText(QVariant("7\" & do shell script \"x"), id));
    EXPECT_FALSE(QBKWRDeadRecords::idText(QVariant(-3), id));
    EXPECT_FALSE(QBKWRDeadRecords::idText(QVariant(), id));
    EXPECT_EQ(QBKWRDeadRecords::decodedLocation("file:///m/caf%C3%A9.mp3"), QString("file:///m/caf") + QChar(0xE9) + ".mp3");
}

TEST(QBKWRDeadRecords, DeletionRemovesOnlyTheRowsOfRunsThatSucceeded)
{
    QBKWRDeadRecords panel(false);
    panel.showDeadRecsPanel(trackRows(), {{"isReportDeadRecords", true}});
    EXPECT_EQ(panel.foundCountText(), "4");
    EXPECT_EQ(panel.model()->rowCount(), 4);
    EXPECT_FALSE(panel.deleteEnabled());
    // Sorted by name: Bad, One, Three, Two.
    panel.sortData(0, Qt::AscendingOrder);
    EXPECT_EQ(panel.model()->index(0, 0).data().toString(), "Bad");

    // The default runner: nothing is available, every row stays.
    panel.outlineViewSelectionDidChange({0, 1, 2, 3});
    EXPECT_TRUE(panel.deleteEnabled());
    panel.deleteAction();
    // Deletion goes on after deleteAction returns, so rows may be checked only once isDeleting is
    // false.
    ASSERT_TRUE(waitUntil([&] { return !panel.isDeleting(); }));
    EXPECT_EQ(panel.rows().size(), 4);
    EXPECT_TRUE(panel.deleteEnabled());

    // A runner that fails only the iPod run: the iTunes rows go.
    QStringList scripts;
    // Recognises the iPod run by the property at the start of the script and fails it alone. It
    // writes to the local `scripts`, so it is removed below before that list goes out of scope.
    QBZTApplescript::setRunner([&](const QString& s) {
        scripts << s;
        AppleScriptRun r;
        r.ok = !s.startsWith("property dbType : \"1\"");
        return r;
    });
    // Selections are row numbers as displayed: 0 Bad, 1 One, 2 Three, 3 Two.
    panel.outlineViewSelectionDidChange({0, 1, 2, 3});
    panel.deleteAction();
    ASSERT_TRUE(waitUntil([&] { return !panel.isDeleting(); }));
    QBZTApplescript::setRunner({});
    // Four rows make two runs, the iPod track 56 first, then 12 and 34. The row with the unusable
    // id is in neither.
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_TRUE(scripts.at(0).contains("every text item of \"56\""));
    EXPECT_TRUE(scripts.at(1).contains("every text item of \"12\n34\"")); // One, Two in display order
    QStringList names;
    for (int r = 0; r < panel.model()->rowCount(); ++r)
        names << panel.model()->index(r, 0).data().toString();
    EXPECT_EQ(names, (QStringList{"Bad", "Three"})); // still sorted; the bad id stays
    EXPECT_EQ(panel.foundCountText(), "2");
    EXPECT_TRUE(panel.deleteEnabled());
    EXPECT_TRUE(panel.selectedRows().isEmpty());
}

TEST(QBKWRDeadRecords, DoubleClickCopiesTheNameAndReportsTheScriptFailure)
{
    QBKWRDeadRecords panel(false);
    panel.showDeadRecsPanel(trackRows(), {{"isReportDeadRecords", true}});
    QStringList scripts;
    panel.doubleClick(1);
    // The name reaches the clipboard although the script could not run; the failure shows in the
    // info text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Two");
    EXPECT_TRUE(panel.infoText().contains("not available"));
    QBZTApplescript::setRunner([&](const QString& s) {
        scripts << s;
        AppleScriptRun r;
        r.ok = true;
        return r;
    });
    panel.doubleClick(2);
    QBZTApplescript::setRunner({});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Three");
    ASSERT_EQ(scripts.size(), 1);
    // Row 2 carries isiPodItem, yet the double click's script starts with "0", unlike the script
    // of its deletion run.
    EXPECT_TRUE(scripts.at(0).startsWith("property dbType : \"0\""));

    QBKWRDeadRecords photos(true);
    // Photo rows use other keys: `trackId` for the id and `Caption` for the name that is copied.
    photos.showDeadRecsPanel({QVariantMap{{"trackId", 5}, {"Caption", "Beach"}, {"Location", "/p/x.jpg"}}},
                             {{"isReportDeadRecords", true}, {"isiPhoto", true}});
    photos.doubleClick(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Beach");
    EXPECT_EQ(photos.title(), "Dead Photos");
}

#include "FinderActionsTest.moc"

// The panel's widgets: a selection enables Delete, a double click copies the
// name, reopening replaces the rows and closing keeps them.
#include "actions/ui/QBKWRDeadRecordsPanel.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

TEST(QBKWRDeadRecordsPanel, SelectionDoubleClickReopenAndClose)
{
    QBKWRDeadRecords records(false);
    QBKWRDeadRecordsPanel panel(records);
    records.showDeadRecsPanel(trackRows(), {{"isReportDeadRecords", true}});
    EXPECT_TRUE(panel.isVisible());
    auto* del = panel.findChild<QPushButton*>("deleteBtn");
    ASSERT_TRUE(del);
    EXPECT_FALSE(del->isEnabled());
    QTreeView* view = panel.view();
    const QModelIndex second = records.model()->index(1, 0);
    // An item view takes its mouse events on the viewport, and visualRect is in the viewport's
    // coordinates, so the click must be sent there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_EQ(records.selectedRows(), QList<int>{1});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Two");
    // The Location column shows the location decoded.
    EXPECT_EQ(records.model()->index(0, 3).data().toString(), QString("file:///m/caf") + QChar(0xE9) + ".mp3");

    records.closeDeadPanel();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(records.panelIsOpen());
    // Closing hides the panel but keeps the four rows. The next show replaces them instead of
    // adding to them, so one row is left and the old selection is gone with Delete off.
    EXPECT_EQ(records.rows().size(), 4);
    records.showDeadRecsPanel({trackRows().at(0)}, {{"isReportDeadRecords", true}});
    EXPECT_EQ(records.model()->rowCount(), 1);
    EXPECT_EQ(records.foundCountText(), "1");
    EXPECT_TRUE(records.panelIsOpenAndWorks());
    EXPECT_FALSE(del->isEnabled());
}

#include "actions/ui/QBBurnSheet.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {
// Records what the burner asks for. Option 2 selects nothing; the others give 3 items of 3000
// bytes together.
class OptionList : public QBBurnDelegate {
public:
    QList<int> options;
    QList<QVariantMap> requests;
    quint64 sizeOfParkedItemsWithFlagOption(int option, qint32* count) override
    {
        options << option;
        *count += option == 2 ? 0 : 3;
        return option == 2 ? 0 : 3000;
    }
    // Keeps the request without answering it, which leaves the burner waiting for items, the state
    // in which the sheet test presses Stop.
    void doContinueBurn(const QVariantMap& r, QBZTBurnTarget*) override { requests << r; }
};
} // namespace

TEST(QBBurnSheet, OptionsAndButtonsReachTheBurner)
{
    QBBurn burn;
    QWidget window;
    QBBurnSheet* sheet = installBurnViews(burn, &window);
    OptionList list;
    burn.showPanelWithDict({{"window", QVariant::fromValue<QObject*>(&window)}}, &list);
    EXPECT_TRUE(sheet->isVisible());
    auto* burnBtn = sheet->findChild<QPushButton*>("continueBtn");
    auto* cancelBtn = sheet->findChild<QPushButton*>("cancelBtn");
    ASSERT_TRUE(burnBtn && cancelBtn);
    EXPECT_TRUE(burnBtn->isEnabled());
    QTest::mouseClick(sheet->findChild<QRadioButton*>("option2"), Qt::LeftButton);
    // Looks at the last option only, since showing the sheet may already have asked for a count.
    EXPECT_EQ(list.options.last(), 2);
    EXPECT_FALSE(burnBtn->isEnabled());
    QTest::mouseClick(sheet->findChild<QRadioButton*>("option0"), Qt::LeftButton);
    EXPECT_TRUE(burnBtn->isEnabled());
    QTest::keyClicks(sheet->findChild<QLineEdit*>("nameFld"), "Backup 1");
    QTest::mouseClick(burnBtn, Qt::LeftButton);
    EXPECT_EQ(cancelBtn->text(), "Stop");
    ASSERT_TRUE(waitUntil([&] { return burn.jobThreadsDone(); }));
    ASSERT_EQ(list.requests.size(), 1);
    // The typed name and the chosen option arrive in the request. The whole map is compared, so a
    // cancel key would fail here.
    EXPECT_EQ(list.requests.at(0), (QVariantMap{{"discName", "Backup 1"}, {"option", 0}, {"preserveDirOption", 0}}));
    // Stop while the result list prepares: the job stops, the sheet closes
    // once the list hands back nothing.
    QTest::mouseClick(cancelBtn, Qt::LeftButton);
    EXPECT_TRUE(burn.wasStopped());
    // The late answer, even an empty one, lets a stopped job end and the sheet close.
    burn.setBurnItems({}, 0, {});
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(cancelBtn->text(), "Cancel");
}

#include "platform/PathBytes.h"

#include <fcntl.h>
#include <unistd.h>

// A name that is not UTF-8 reaches the disc as its bytes.
TEST(DiscRecorder, NamesThatAreNotUtf8KeepTheirBytes)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    // A lone byte E9 is not valid UTF-8. The file is made with ::open because the name has to
    // reach the file system as these exact bytes.
    const QByteArray rawPath = QFile::encodeName(t.path()) + "/caf\xe9";
    const int fd = ::open(rawPath.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    const QString raw = decodePath(rawPath);
    ASSERT_TRUE(holdsRawBytes(raw));
    const QString slash = t.file("back\\slash", "xy");
    const QString image = t.path() + "/raw.iso";
    const QList<DiscMapping> maps{{raw, "/" + decodePath(QByteArray("caf\xe9"))}, {slash, "/back\\slash"}};
    const QStringList args = DiscRecorder::burnArguments("stdio:" + image, "Raw", maps);
    // The option has to come before the arguments it applies to. From then on xorriso reads
    // backslash escapes, so the raw byte can be written as \xe9, and a real backslash has to be
    // doubled.
    EXPECT_EQ(args.mid(0, 3), (QStringList{"-no_rc", "-backslash_codes", "with_program_arguments"}));
    EXPECT_TRUE(args.contains("/caf\\xe9"));
    EXPECT_TRUE(args.contains("/back\\\\slash"));
    DiscBurn burn;
    bool ok = false, done = false;
    // `ok` is stored before `done`, so the result is in place when the wait sees `done`.
    QObject::connect(&burn, &DiscBurn::finished, [&](bool o) { ok = o; done = true; });
    burn.start("stdio:" + image, "Raw", maps);
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    EXPECT_TRUE(ok);
    QProcess p;
    p.start(DiscRecorder::program(), {"-no_rc", "-indev", image, "-find", "/", "-type", "f"});
    p.waitForFinished(30000);
    const QByteArray listing = p.readAllStandardOutput();
    // Compared as bytes: decoding the listing as UTF-8 would replace the lone E9 and lose what is
    // being checked.
    EXPECT_TRUE(listing.contains("'/caf\xe9'")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("'/back\\slash'")) << listing.toStdString();
}

// A folder burned with its folders kept: its content under the folder's own
// path, and the preference "Calculate Folder Size" left alone.
TEST(QBBurn, AFolderWithPreservedFoldersKeepsItsPathAndContent)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    t.file("src/Album/one.txt", "1");
    t.file("src/Album/deep/two.txt", "22");
    FoundItemList folders = itemsOfFolders({t.path() + "/src"});
    const FoundItemPtr album = itemAt(folders, t.path() + "/src/Album");
    ASSERT_TRUE(album);
    const QString image = t.path() + "/f.iso";
    const QString drive = "stdio:" + image;
    DiscRecorder::setDeviceLister([drive] { return QList<DiscDevice>{{drive, "image"}}; });
    MountEntry root;
    root.mountPoint = "/";
    root.root = "/";
    root.fsType = "ext4";
    root.source = "/dev/sda1";
    BurnList list;
    list.items = {album};
    QBBurn burn;
    // With "/" as the one volume no leading part is cut off, so the disc path is the folder's full
    // path on this machine.
    burn.setVolumeUtilities(std::make_shared<QBVolumeUtilities>(QList<MountEntry>{root}, t.folder("l"), t.folder("u")));
    list.burn = &burn;
    burn.setSetupPanelRunner([&](QBBurn&) { return drive; });
    bool finished = false;
    QObject::connect(&burn, &QBBurn::burnFinished, [&] { finished = true; });
    burn.showPanelWithDict({{"isFolderCompareContent", true}}, &list);
    // Set before Burn is pressed, because the request made there carries the option to the
    // delegate and back to the burner.
    burn.setPreserveDirectories(true);
    burn.performAction(1);
    ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(burn.lastBurnOk()) << burn.lastBurnFailure().toStdString();
    const QString listing = listImage(image);
    const QString base = "'" + QDir(t.path()).path() + "/src/Album";
    EXPECT_TRUE(listing.contains(base + "/one.txt'")) << listing.toStdString();
    EXPECT_TRUE(listing.contains(base + "/deep/two.txt'")) << listing.toStdString();
    // Measuring the folder for the burn must not leave the user's preference switched on.
    EXPECT_FALSE(resultprefs::boolValue("Calculate Folder Size", false));
    ASSERT_TRUE(waitUntil([&] { return burn.jobThreadsDone(); }));
    DiscRecorder::setDeviceLister({});
}

#include <QComboBox>
#include <QLabel>

TEST(QBBurnSetupPanel, WithoutADriveItSaysWhyAndWritesADiscImageFileInstead)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    TempTree t;
    t.file("src/one.txt", "first");
    t.file("src/two.txt", QByteArray(3000, 'y'));
    const QString taken = t.file("taken.iso", "a file of the user's");
    // An empty device list plays a machine without a drive. The single entry counted in the panel
    // is then the disc image file.
    DiscRecorder::setDeviceLister([] { return QList<DiscDevice>{}; });
    BurnList list;
    list.items = itemsOfFiles({t.path() + "/src"});
    ASSERT_EQ(list.items.size(), 2u);
    QBBurn burn;
    list.burn = &burn;
    QStringList prompts;
    int panels = 0;
    // The panel as a person meets it: no drive, the image entry chosen, first
    // a file that exists (refused), then a new name.
    burn.setSetupPanelRunner([&](QBBurn& b) {
        QBBurnSetupPanel panel(b);
        ++panels;
        auto* drives = panel.findChild<QComboBox*>("drives");
        auto* prompt = panel.findChild<QLabel*>("prompt");
        auto* ok = panel.findChild<QPushButton*>("burn");
        EXPECT_TRUE(drives && prompt && ok);
        // A failed EXPECT does not stop the function, and ASSERT cannot be used in a lambda that
        // returns a value, so this check keeps the null pointers from being used.
        if (!drives || !prompt || !ok)
            return QString();
        EXPECT_EQ(drives->count(), 1);
        EXPECT_EQ(prompt->text(), StringTable::localized("Burn_No_Drive"));
        EXPECT_FALSE(ok->isEnabled());
        panel.setImagePath(taken);
        // Any chosen path enables the button; that the file exists is found out on the click,
        // which leaves the panel open with a message.
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        prompts << prompt->text();
        EXPECT_NE(panel.result(), QDialog::Accepted);
        panel.setImagePath(t.path() + "/disc.iso");
        ok->click();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
        return panel.chosenDrive();
    });
    bool finished = false;
    QObject::connect(&burn, &QBBurn::burnFinished, [&] { finished = true; });
    burn.showPanelWithDict({}, &list);
    burn.setDiscName("Backup");
    burn.performAction(1);
    ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(prompts, QStringList{StringTable::localized("Burn_Image_Exists")});
    EXPECT_TRUE(burn.lastBurnOk()) << burn.lastBurnFailure().toStdString();
    // The refused file still has its old length, so nothing was written over it.
    EXPECT_EQ(QFile(taken).size(), qint64(strlen("a file of the user's")));
    const QString listing = listImage(t.path() + "/disc.iso");
    for (const QString& n : {"'/one.txt'", "'/two.txt'"})
        EXPECT_TRUE(listing.contains(n)) << n.toStdString() << "\n" << listing.toStdString();
    ASSERT_TRUE(waitUntil([&] { return burn.jobThreadsDone(); }));
    // Only the image chosen in the panel is accepted, and only by an
    // absolute path.
    EXPECT_TRUE(burn.isOfferedDrive(DiscRecorder::imageTarget(t.path() + "/disc.iso")));
    EXPECT_FALSE(burn.isOfferedDrive(DiscRecorder::imageTarget(t.path() + "/other.iso")));
    EXPECT_TRUE(DiscRecorder::imageTarget("x.iso").isEmpty());
    burn.setImageTarget("stdio:x.iso");
    // Even a target set directly is turned down when its path is relative.
    EXPECT_FALSE(burn.isOfferedDrive("stdio:x.iso"));
    DiscRecorder::setDeviceLister({});
}
