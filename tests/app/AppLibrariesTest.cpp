// The application-library row: which applications are installed, the entry
// of each kind of library, exclusions, the kind rules, the Aperture project
// picker and the checks (with real processes) before a search.
#include "app/AppBeep.h"
#include "app/ApertureProjectTree.h"
#include "app/ApplicationProcess.h"
#include "app/QBZTASLocation.h"
#include "app/QBZTASLocationCntrl.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace ferrow;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// Takes the place of the alert window: present() notes the request and answers at once, so a check
// that asks a question runs on without a user. SetUp hands it to the shared error delegate, and
// tests read requests afterwards to see what was asked.
class ScriptedAlerts : public QBZTAlertPresenter {
public:
    QList<QBAlertRequest> requests;
    QList<int> answers;   // taken in order; the first button when empty
    // Answers are used up one per alert. A test that expects a question sets answers just before
    // it, since one left over would go to the next alert. With none queued the first button counts
    // as pressed, and a request without buttons gives a default-made button's code, because
    // value(0) does not fail on an empty list.
    int present(const QBAlertRequest& r, QBZTErrorDelegate&) override
    {
        requests.append(r);
        return answers.isEmpty() ? r.buttons.value(0).returnCode : answers.takeFirst();
    }
    // Counts the requests whose text begins like the message of this key. The text is built here
    // without its arguments, so comparing only the first 20 characters keeps a name filled in
    // further on from spoiling the match. Two messages that share their first 20 characters would
    // be counted together.
    int count(const char* key) const
    {
        const QString text = QBZTErrorDelegate::messageText(QString::fromLatin1(key), {}, true);
        int n = 0;
        for (const QBAlertRequest& r : requests)
            n += r.messageText.startsWith(text.left(20)) ? 1 : 0;
        return n;
    }
};

// Keys as a set, so that a comparison ignores their order but fails on a surplus key as well as on
// a missing one.
QSet<QString> keysOf(const QVariantMap& m)
{
    const QStringList k = m.keys();
    return QSet<QString>(k.cbegin(), k.cend());
}

QSet<QString> keySet(std::initializer_list<const char*> keys)
{
    QSet<QString> out;
    for (const char* k : keys)
        out.insert(QString::fromLatin1(k));
    return out;
}

// A process that has ended but was not yet collected by its parent is still listed, with state
// 'Z'. It counts as dead here; otherwise a child of this test would seem alive until its QProcess
// collects it.
bool alive(qint64 pid)
{
    const auto p = apps::readProcess(pid);
    return p && p->state != 'Z';
}

// Gives each test a home with chosen applications and libraries, scripted alerts and its own
// preferences. A test writes desktop entries and library files first, then makes a row with
// makeRow() and ticks its boxes; the checks work on real processes. TearDown removes whole folders
// such as Music and Pictures below paths::home(), so that home has to be one the tests may empty.
class AppLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is kept for TearDown. Pointing the system data folders into the tree hides
        // the machine's own desktop entries, so what counts as installed depends on what
        // installApp() writes below the home.
        oldDirs_ = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(tree.folder(QStringLiteral("system"))));
        home_ = paths::home();
        // The row controllers reach their preferences through the global pointer set below, so
        // this has to come before the first makeRow(). Tests also write answers such as "Ask
        // Restart iTunes" straight into this object.
        prefs = QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.applibstest")}, &prefsDelegate);
        ASSERT_TRUE(prefs);
        SetGlobalPrefs(prefs.get());
        QBZTErrorDelegate::sharedControl().setPresenter(&alerts);
        // Programs every user may run: the tree is made readable to all.
        ::chmod(QFile::encodeName(tree.path()).constData(), 0755);
        ::chmod(QFile::encodeName(tree.folder(QStringLiteral("bin"))).constData(), 0755);
    }
    void TearDown() override
    {
        // Processes started by startChild() are killed and waited for before they are deleted. The
        // kill works also on the test program that ignores SIGTERM, because SIGKILL cannot be
        // ignored.
        for (QProcess* p : children) {
            p->kill();
            p->waitForFinished(2000);
            delete p;
        }
        // Whatever the checks launched.
        for (const char* name : {"iTunes", "iPhoto", "Aperture"}) {
            // Programs launched by a check have no QProcess here, so they are looked up through
            // the desktop entry, one at a time, up to five per application. Waiting for each to
            // die keeps the next lookup from finding the same pid. This needs the entries, so the
            // folders are removed only further down.
            for (int i = 0; i < 5; ++i) {
                const apps::ProcessIdentity p =
                    apps::findRunningApplication(appEntry(name), QStringLiteral("none"));
                if (!p.isValid())
                    break;
                ::kill(pid_t(p.pid), SIGKILL);
                waitUntil([&] { return !alive(p.pid); }, 2000);
            }
        }
        // The presenter and the global preferences point at members of this fixture, so both are
        // taken back before those members go.
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        SetGlobalPrefs(nullptr);
        // The file's path comes from the preferences object, so the file has to be removed before
        // prefs is reset.
        QFile::remove(prefs->cfPreferences().filePath());
        prefs.reset();
        for (const char* dir : {"/.local/share/applications", "/Music", "/Pictures", "/Library"})
            QDir(home_ + QString::fromLatin1(dir)).removeRecursively();
        // If the variable was unset before, this leaves it set but empty, which the XDG base
        // directory rules treat the same way.
        qputenv("XDG_DATA_DIRS", oldDirs_);
    }

    QString appEntry(const char* name) const
    {
        // Chosen by the first letters alone: "iT" is iTunes, any other "i" is iPhoto, "A" is
        // Aperture and everything else is Mail. A new name such as "iMovie" would therefore
        // overwrite iPhoto's entry unless a case is added here.
        const char* id = name[0] == 'i' && name[1] == 'T'   ? "com.apple.iTunes"
                         : name[0] == 'i'                   ? "com.apple.iPhoto"
                         : name[0] == 'A'                   ? "com.apple.Aperture"
                                                            : "com.apple.Mail";
        return home_ + QStringLiteral("/.local/share/applications/%1.desktop").arg(QString::fromLatin1(id));
    }
    // The application's desktop entry; its program is a copy of sleep named
    // like the application.
    QString installApp(const char* name, int version)
    {
        const QString program = tree.at(QStringLiteral("bin/") + QString::fromLatin1(name));
        // The program is copied once per tree. A second call with another version rewrites just
        // the entry, which is how tests change a version halfway, for example iPhoto from 9 to 4,
        // without touching a program that may be running.
        if (!QFile::exists(program)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
            // Read and execute rights for others are needed by the test that runs this copy as
            // another user.
            QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther
                                               | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        }
        const QString entry = appEntry(name);
        QDir().mkpath(QFileInfo(entry).path());
        QFile f(entry);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The argument 300 makes the sleep copy live for five minutes, long enough for a test to
        // find it running. Truncating on open means the last version written is the one that
        // counts.
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 300\nX-Ferrow-BundleVersion=%3\n")
                    .arg(QString::fromLatin1(name), program)
                    .arg(version)
                    .toUtf8());
        return program;
    }
    // With these versions and their library files in place all four applications count as
    // available. Tests that need a refused version install one again with a lower number: iTunes
    // 3, iPhoto 4 or Aperture 1.
    void installAllApps()
    {
        installApp("iTunes", 10);
        installApp("iPhoto", 9);
        installApp("Aperture", 3);
        installApp("Mail", 4);
    }
    QString musicLibrary()
    {
        // An empty track list is enough, since the tests look at the entry made for the library
        // and not at its contents. The path is returned so that it can be compared with the
        // entry's iTunesPath.
        const QString p = home_ + QStringLiteral("/Music/iTunes/iTunes Music Library.xml");
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(plist::writeFile(p, QVariantMap{{QStringLiteral("Tracks"), QVariantMap()}}, plist::Format::Xml));
        return p;
    }
    QString photoLibrary()
    {
        const QString p = home_ + QStringLiteral("/Pictures/iPhoto Library/AlbumData.xml");
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(plist::writeFile(p, QVariantMap{{QStringLiteral("List of Albums"), QVariantList()}},
                                     plist::Format::Xml));
        return p;
    }
    QString mailFolder()
    {
        QDir().mkpath(home_ + QStringLiteral("/Library/Mail"));
        // The closing slash belongs to the result: the entry's mailPath and path are compared with
        // this exact text.
        return home_ + QStringLiteral("/Library/Mail/");
    }
    // An Aperture library of the given version text, its data file
    // holding the albums given; answers the data file.
    QString apertureLibrary(const QString& version, const QVariantList& albums = {})
    {
        // Three files make the library: the data file with the albums, Info.plist with the version
        // text, and Aperture's preferences, whose LibraryPath leads to the library folder. Calling
        // this again overwrites all three but leaves the project files in Database/Folders as they
        // are.
        const QString lib = home_ + QStringLiteral("/Pictures/Aperture Library.aplibrary");
        QDir().mkpath(lib + QStringLiteral("/Database/Folders"));
        const QString data = lib + QStringLiteral("/ApertureData.xml");
        EXPECT_TRUE(plist::writeFile(data, QVariantMap{{QStringLiteral("List of Albums"), albums}},
                                     plist::Format::Xml));
        EXPECT_TRUE(plist::writeFile(lib + QStringLiteral("/Info.plist"),
                                     QVariantMap{{QStringLiteral("CFBundleShortVersionString"), version}},
                                     plist::Format::Xml));
        const QString prefsPath = home_ + QStringLiteral("/Library/Preferences/com.apple.Aperture.plist");
        QDir().mkpath(QFileInfo(prefsPath).path());
        EXPECT_TRUE(plist::writeFile(prefsPath, QVariantMap{{QStringLiteral("LibraryPath"), lib}},
                                     plist::Format::Xml));
        return data;
    }
    // An album as the data file lists it. Type "4" is the kind the picker shows as a project, and
    // a test gives "2" to get one left out. The count of 3 shows up in titles such as "Trip (3)",
    // and the key "k-Trip" lets a test see whose keys reached the entry.
    static QVariantMap album(const QString& uuid, const QString& name, const QString& type = QStringLiteral("4"))
    {
        return {{QStringLiteral("uuid"), uuid},         {QStringLiteral("AlbumName"), name},
                {QStringLiteral("Album Type"), type},   {QStringLiteral("PhotoCount"), 3},
                {QStringLiteral("KeyList"), QVariantList{QStringLiteral("k-") + name}}};
    }
    // The project's own file, from which the picker learns whether it lies in the trash. It is
    // written into Database/Folders, which apertureLibrary() makes, so call that first.
    void projectFile(const QString& uuid, bool inTrash)
    {
        const QString lib = home_ + QStringLiteral("/Pictures/Aperture Library.aplibrary");
        EXPECT_TRUE(plist::writeFile(lib + QStringLiteral("/Database/Folders/%1.apfolder").arg(uuid),
                                     QVariantMap{{QStringLiteral("isInTrash"), inTrash}}, plist::Format::Binary));
    }
    // A row as a window would hold it, under the window id its notifications are posted for. Tests
    // make a new row after changing applications or libraries, so that nothing found earlier is
    // carried over. In "c = makeRow()" the new row exists before the old one is destroyed.
    std::unique_ptr<QBZTASLocationCntrl> makeRow()
    {
        std::unique_ptr<QBZTASLocationCntrl> c(QBZTASLocationCntrl::init());
        EXPECT_TRUE(c);
        c->setWindowIdString(QStringLiteral("4711"));
        c->installNotification();
        return c;
    }
    // Ticks through the same action that a click uses, so the kind rules apply and the touch
    // notification is posted, which setting a state directly might not do.
    static void tick(QBZTASLocationCntrl& c, int tag)
    {
        c.asLocationView()->appsCheckAction(tag, true);
    }
    qint64 startChild(const QString& program, bool asNobody = false)
    {
        auto* p = new QProcess;
        // setpriv changes to user and group 65534, drops the extra groups and then becomes the
        // program, so the pid that QProcess knows stays valid.
        if (asNobody)
            p->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                 QStringLiteral("--clear-groups"), program, QStringLiteral("300")});
        else
            p->start(program, {QStringLiteral("300")});
        EXPECT_TRUE(p->waitForStarted(3000));
        // Added even when the start failed, so that TearDown deletes the object either way.
        children.append(p);
        // setpriv runs the program in its own place.
        const qint64 pid = p->processId();
        // Started does not yet mean that the wanted program runs: for a moment the pid may still
        // show setpriv. Waiting for the executable's file name makes sure that a later lookup by
        // application sees the final process.
        EXPECT_TRUE(waitUntil([&] {
            const auto id = apps::readProcess(pid);
            return id && QFileInfo(id->executable).fileName() == QFileInfo(program).fileName();
        }));
        return pid;
    }

    // Open to others: one test runs a program in it as another user.
    TempTree tree{TempTree::OpenToOthers};
    // Declared before prefs, which was given its address, and so destroyed after it.
    QBFerrowAppPreferences prefsDelegate;
    std::unique_ptr<QBZTPreferences> prefs;
    ScriptedAlerts alerts;
    QList<QProcess*> children;
    QString home_;
    QByteArray oldDirs_;
};

TEST_F(AppLibraries, WithoutDesktopEntriesNothingIsAvailableOrReported)
{
    // The library file is there but no application is, which shows that a library alone makes
    // nothing available.
    musicLibrary();
    auto c = makeRow();
    EXPECT_FALSE(c->iTunesIsAvailable() || c->iPhotoIsAvailable() || c->apertureIsAvailable() || c->mailIsAvailable());
    for (int tag : {1, 3, 4, 5}) {
        EXPECT_FALSE(c->asLocationView()->check(tag).enabled) << tag;
        EXPECT_FALSE(c->excludeButtonEnabled(tag)) << tag;
    }
    // Tag 2 is the iPod box. It is hidden, so it is tested apart from the four visible libraries
    // in the loop above.
    EXPECT_FALSE(c->excludeButtonEnabled(2));
    EXPECT_TRUE(c->asLocationView()->check(2).hidden);
    EXPECT_TRUE(c->locationToSearch(true).isEmpty());
    EXPECT_TRUE(c->excludedAppItems().isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(AppLibraries, EachShapeHasExactlyItsKeys)
{
    // Compares whole key sets, so a key added to or dropped from an entry fails here. Ticking both
    // image libraries merges two shapes into one entry, which is why Aperture has an
    // aperturePriority of its own beside iPhoto's priority.
    installAllApps();
    const QString music = musicLibrary();
    const QString photos = photoLibrary();
    const QString mail = mailFolder();
    const QString aperture = apertureLibrary(QStringLiteral("3.1"), {album("u1", "Trip")});
    projectFile(QStringLiteral("u1"), false);

    const QSet<QString> musicKeys = keySet({"isiPod", "iPodPath", "iPodIconPath", "isiTunes", "iTunesPath",
                                            "iTunesIconPath", "isAppSupport", "iTunesName", "iPodName", "priority"});
    const QSet<QString> photoKeys = keySet(
        {"isiPhoto", "iPhotoPath", "iPhotoIconPath", "isAppSupport", "iPhotoName", "isAlliPhotoImages", "priority"});
    // The apProjects and keyList keys are absent because every project is ticked here;
    // isAllProjects stands for the whole list.
    const QSet<QString> apertureKeys = keySet({"isAperture", "aperturePath", "apertureIconPath", "isAppSupport",
                                               "apertureName", "isMasterImages", "isAllProjects", "aperturePriority"});
    const QSet<QString> mailKeys = keySet({"isMail", "mailPath", "path", "mailIconPath", "isAppSupport", "mailName",
                                           "priority"});
    struct Case {
        const char* what;
        QList<int> ticked;
        QSet<QString> keys;
    };
    // The plus sign joins the sets. iPhoto has 7 keys and Aperture 8, and isAppSupport is in both,
    // so the entry for both images must have 14.
    const Case cases[] = {
        {"music", {1}, musicKeys},
        {"iPhoto", {3}, photoKeys},
        {"Aperture", {4}, apertureKeys},
        {"both images", {3, 4}, photoKeys + apertureKeys},
        {"mail", {5}, mailKeys},
    };
    // A new row for each case, because ticking one kind of library disables the boxes of the
    // others.
    for (const Case& k : cases) {
        auto c = makeRow();
        ASSERT_TRUE(c->iTunesIsAvailable() && c->iPhotoIsAvailable() && c->apertureIsAvailable()
                    && c->mailIsAvailable());
        for (int t : k.ticked)
            tick(*c, t);
        const QVariantMap e = c->locationToSearch(false);
        EXPECT_EQ(keysOf(e), k.keys) << k.what;
        EXPECT_EQ(e.value("isAppSupport").toBool(), true) << k.what;
        // Aperture alone has no plain priority key, so each of the two is tested only where the
        // shape holds it. Both are 0 because no priority stepper has been shown.
        if (k.keys.contains("priority"))
            EXPECT_EQ(e.value("priority").toInt(), 0) << k.what;
        if (k.keys.contains("aperturePriority"))
            EXPECT_EQ(e.value("aperturePriority").toInt(), 0) << k.what;
    }
    // The values of the music and mail shapes.
    auto c = makeRow();
    tick(*c, 1);
    QVariantMap e = c->locationToSearch(false);
    EXPECT_EQ(e.value("iTunesPath").toString(), music);
    // The icon path is the desktop entry itself and not an image file.
    EXPECT_EQ(e.value("iTunesIconPath").toString(), appEntry("iTunes"));
    EXPECT_TRUE(e.value("isiTunes").toBool());
    EXPECT_EQ(e.value("iTunesName").toString(), QStringLiteral("iTunes"));
    c = makeRow();
    tick(*c, 5);
    e = c->locationToSearch(false);
    EXPECT_EQ(e.value("mailPath").toString(), mail);
    EXPECT_EQ(e.value("path").toString(), mail);
    c = makeRow();
    tick(*c, 3);
    tick(*c, 4);
    e = c->locationToSearch(false);
    EXPECT_EQ(e.value("iPhotoPath").toString(), photos);
    EXPECT_EQ(e.value("aperturePath").toString(), aperture);
    EXPECT_TRUE(e.value("isAllProjects").toBool());
    EXPECT_EQ(c->asLocationView()->currName(), tr_(QStringLiteral("iPhoto & Aperture Images")));

    // Only the hidden iPod box (a stored entry): the music shape without iTunes.
    c = makeRow();
    c->setLocation({{"isAppSupport", true}, {"isiPod", true}});
    e = c->locationToSearch(false);
    EXPECT_EQ(keysOf(e), musicKeys);
    EXPECT_FALSE(e.value("isiTunes").toBool());
    // The stored isiPod flag does not come back as true: all keys of the music shape are there,
    // but both flags are false and the iTunes path is empty.
    EXPECT_FALSE(e.value("isiPod").toBool());
    EXPECT_TRUE(e.value("iTunesPath").toString().isEmpty());
    EXPECT_EQ(e.value("iTunesName").toString(), QStringLiteral("iTunes"));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(AppLibraries, ApertureProjectsInTheEntryAndAStoredEntryComesBackTheSame)
{
    installAllApps();
    apertureLibrary(QStringLiteral("3.0"), {album("u1", "Trip"), album("u2", "Zoo")});
    projectFile(QStringLiteral("u1"), false);
    projectFile(QStringLiteral("u2"), false);
    auto c = makeRow();
    tick(*c, 4);
    ApertureProjectTree* tree3 = c->asLocationView()->projects();
    ASSERT_EQ(tree3->projectCount(), 2);
    // All projects start out ticked, so toggling the second one leaves Trip as the single choice.
    tree3->setItemChecked(tree3->allProjectsItem()->child[1].get());   // Zoo off
    // Cell 1 is the choice that makes isMasterImages false in the entry below.
    c->asLocationView()->selectApertureMtxCell(1);
    const QVariantMap e = c->locationToSearch(false);
    EXPECT_FALSE(e.value("isAllProjects").toBool());
    EXPECT_FALSE(e.value("isMasterImages").toBool());
    const QVariantList projects = e.value("apProjects").toList();
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(keysOf(projects[0].toMap()), keySet({"path", "name", "projectUuid"}));
    EXPECT_EQ(projects[0].toMap().value("projectUuid").toString(), QStringLiteral("u1"));
    // keyList holds one inner list per chosen project, here [["k-Trip"]]. The explicit QVariant
    // keeps the inner list nested; with bare braces the outer list could be made as a copy of it.
    EXPECT_EQ(e.value("keyList").toList(), QVariantList{QVariant(QVariantList{QStringLiteral("k-Trip")})});

    // Put back on a new row: the same shape.
    auto d = makeRow();
    d->setLocation(e);
    // Comparing the whole map also covers the unticked project, the image cell and the key list,
    // so all of them must survive the way through setLocation().
    EXPECT_EQ(d->locationToSearch(false), e);
    // A row already ticked keeps its own settings.
    d->setLocation(QVariantMap{{"isAppSupport", true}, {"isAperture", true}, {"isMasterImages", true},
                               {"isAllProjects", true}});
    EXPECT_EQ(d->locationToSearch(false), e);
}

TEST_F(AppLibraries, ApertureTwoProjectsCarryNoKeyList)
{
    installAllApps();
    // With version 2 the projects come from folders in the library and not from the data file: a
    // package ending in .approject counts when it holds an .apimportgroup. Three packages are made
    // below and two are listed, named without their extension.
    installApp("Aperture", 2);
    const QString data = apertureLibrary(QStringLiteral("2.1"));
    const QString lib = QFileInfo(data).path();
    QDir().mkpath(lib + QStringLiteral("/A.approject/x.apimportgroup"));
    QDir().mkpath(lib + QStringLiteral("/Sub/Deeper/B.approject/y.apimportgroup"));
    QDir().mkpath(lib + QStringLiteral("/Empty.approject/notes"));
    auto c = makeRow();
    ApertureProjectTree* t = c->asLocationView()->projects();
    ASSERT_EQ(t->projectCount(), 2);   // the empty package is absent, the nested one at the same level
    EXPECT_EQ(t->allProjectsItem()->child[0]->name, QStringLiteral("A"));
    EXPECT_EQ(t->allProjectsItem()->child[1]->name, QStringLiteral("B"));
    tick(*c, 4);
    // Both projects were ticked, so toggling A leaves B. Its record has no projectUuid, and the
    // entry has no key list, because this kind of library is read from folders alone.
    t->setItemChecked(t->allProjectsItem()->child[0].get());
    const QVariantMap e = c->locationToSearch(false);
    EXPECT_FALSE(e.contains("keyList"));
    ASSERT_EQ(e.value("apProjects").toList().size(), 1);
    EXPECT_EQ(keysOf(e.value("apProjects").toList()[0].toMap()), keySet({"path", "name"}));
}

TEST_F(AppLibraries, MissingLibrariesAndFailedChecks)
{
    installAllApps();
    auto c = makeRow();
    // iTunes without its library: the message, no entry, also without feedback.
    tick(*c, 1);
    // The argument false turns off questions and process checks, yet the alert for a missing
    // library is still shown.
    EXPECT_TRUE(c->locationToSearch(false).isEmpty());
    EXPECT_EQ(alerts.count("iTunes_database_not_found"), 1);

    // The iPhoto library missing stops the images entry though Aperture passes.
    apertureLibrary(QStringLiteral("3.0"));
    c = makeRow();
    tick(*c, 3);
    tick(*c, 4);
    // A missing library is treated more strictly than a failed check: here the whole images entry
    // is dropped, while further down a refused iPhoto version still lets Aperture through.
    EXPECT_TRUE(c->locationToSearch(false).isEmpty());
    EXPECT_EQ(alerts.count("iPhoto_database_not_found"), 1);

    // iPhoto of a version the search cannot read fails its check: Aperture alone.
    photoLibrary();
    installApp("iPhoto", 4);
    c = makeRow();
    tick(*c, 3);
    tick(*c, 4);
    // True is needed here, because the version tests are part of the checks made with feedback.
    QVariantMap e = c->locationToSearch(true);
    EXPECT_TRUE(e.value("isAperture").toBool());
    EXPECT_FALSE(e.contains("isiPhoto"));
    // Both failing: the error marker alone.
    installApp("Aperture", 1);
    c = makeRow();
    tick(*c, 3);
    tick(*c, 4);
    // Cleared so that the size tested below counts this search alone. Two libraries fail in it,
    // but the user gets one alert.
    alerts.requests.clear();
    e = c->locationToSearch(true);
    // Equality with the whole map shows that nothing of either library is left beside the marker.
    EXPECT_EQ(e, (QVariantMap{{"error", true}}));
    EXPECT_EQ(alerts.requests.size(), 1);   // the wrong-version alert
    // A malformed library file gives the missing message, no crash.
    QFile bad(home_ + QStringLiteral("/Library/Preferences/com.apple.Aperture.plist"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("<plist><dict><key>LibraryPath");
    bad.close();
    // Back to a version that is accepted, so that the failure below comes from the unreadable
    // preferences and not from the version.
    installApp("Aperture", 3);
    c = makeRow();
    EXPECT_EQ(c->asLocationView()->projects()->projectCount(), 0);
    tick(*c, 4);
    EXPECT_TRUE(c->locationToSearch(false).isEmpty());
    EXPECT_EQ(alerts.count("Aperture_database_not_found"), 1);
}

TEST_F(AppLibraries, ExclusionsPopupAndRestoring)
{
    installAllApps();
    musicLibrary();
    mailFolder();
    apertureLibrary(QStringLiteral("3.0"), {album("u1", "Trip"), album("u2", "Zoo")});
    projectFile(QStringLiteral("u1"), false);
    projectFile(QStringLiteral("u2"), false);
    auto c = makeRow();
    EXPECT_TRUE(c->excludedPopupHidden());
    // The clicks come in the order 4, 1, 3, 5, but the list tested below follows the row's own
    // order, with iTunes first and Aperture last.
    c->excludeAction(4);
    c->excludeAction(1);
    c->excludeAction(3);   // no iPhoto library: nothing excluded
    c->excludeAction(5);
    EXPECT_FALSE(c->excludedPopupHidden());
    EXPECT_FALSE(c->asLocationView()->check(1).enabled);
    EXPECT_FALSE(c->excludeButtonEnabled(1));
    EXPECT_TRUE(c->asLocationView()->apertureIsExcluded());
    EXPECT_TRUE(c->asLocationView()->projects()->editable());
    ApertureProjectTree* t = c->asLocationView()->projects();
    // Takes Trip out of the excluded projects, so Zoo remains: one project and one key list in the
    // stored exclusion.
    t->setItemChecked(t->allProjectsItem()->child[0].get());
    // Exclusion cell 1 stands for the version images and cell 0 for the master images, as the two
    // flags tested below show.
    c->asLocationView()->setExcludeCell(1, false);

    const QVariantList first = c->excludedAppItems();
    // Read twice because asking for the exclusions must not change them; a row may be stored more
    // than once.
    const QVariantList second = c->excludedAppItems();
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 3);
    const QVariantMap ap = first.last().toMap();
    // The tag is kept as text, "4" and not the number 4, and so is the index in the pop-up's
    // items.
    EXPECT_EQ(ap.value("tag").toString(), QStringLiteral("4"));
    EXPECT_FALSE(ap.value("isAllProjects").toBool());
    EXPECT_EQ(ap.value("apProjects").toList().size(), 1);
    EXPECT_EQ(ap.value("keyList").toList().size(), 1);
    EXPECT_TRUE(ap.value("isMasterImages").toBool());
    EXPECT_FALSE(ap.value("isVersionImages").toBool());
    EXPECT_EQ(keysOf(first.first().toMap()), keySet({"libraryPath", "path", "tag", "name"}));

    // The pop-up's menu: title, heading, the libraries in order, separator, restore all.
    const auto items = c->excludedPopupWasTouched();
    // Seven items: the title, the heading, three excluded libraries, the separator and the item
    // that restores all.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[1].kind, QBZTASLocationCntrl::PopupItem::Heading);
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(items[2].title, QStringLiteral("iTunes"));
    EXPECT_EQ(items[2].represented.value("index").toString(), QStringLiteral("0"));
    EXPECT_EQ(items[4].title, QStringLiteral("Aperture"));
    EXPECT_EQ(items[6].kind, QBZTASLocationCntrl::PopupItem::RestoreAll);

    // Restoring one gives back its check box and button.
    c->restoreExcludedAction(&items[2].represented);
    EXPECT_TRUE(c->asLocationView()->check(1).enabled);
    EXPECT_TRUE(c->excludeButtonEnabled(1));
    EXPECT_EQ(c->excludedItems().size(), 2);
    // Stored exclusions come back on another row.
    auto d = makeRow();
    // The list was taken before iTunes was restored on the first row, so it still holds three
    // exclusions. The narrower choices, one image cell and one project, come back with it.
    d->setExcludedApps(second);
    EXPECT_EQ(d->excludedItems().size(), 3);
    EXPECT_FALSE(d->asLocationView()->excludeCell(1));
    EXPECT_FALSE(d->asLocationView()->projects()->isAllProjects());
    // A null pointer restores everything, while a pointer to an item's represented map restores
    // that library.
    c->restoreExcludedAction(nullptr);
    EXPECT_TRUE(c->excludedPopupHidden());
    EXPECT_TRUE(c->excludedAppItems().isEmpty());
    EXPECT_TRUE(c->asLocationView()->check(4).enabled);
    EXPECT_FALSE(c->asLocationView()->apertureIsExcluded());

    // The exclusion cells never both off.
    const int beeps = BeepCount();
    // Cell 1 came back switched off from the stored exclusions, so this leaves both off. The
    // setter lets that pass; it is excludedCheckAction() that notices it, beeps once and turns
    // both on again.
    d->asLocationView()->setExcludeCell(0, false);
    d->asLocationView()->setExcludeCell(1, false);
    d->excludedCheckAction();
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(d->asLocationView()->excludeCell(0) && d->asLocationView()->excludeCell(1));
}

TEST_F(AppLibraries, KindRulesNamesAndTouchNotifications)
{
    installAllApps();
    auto c = makeRow();
    QBZTASLocation* row = c->asLocationView();
    QList<QVariantMap> posted;
    QObject ctx;
    // Observed under the id that makeRow() gives the row. The notices arrive while the action
    // runs, so posted can be tested right after each tick.
    NotificationCenter::local().addObserver(&ctx, QStringLiteral("appsSupportWasTouched"), QStringLiteral("4711"),
                                            [&](const Notification& n) { posted.append(n.userInfo); });
    tick(*c, 1);
    for (int t : {3, 4, 5})
        EXPECT_FALSE(row->check(t).enabled) << t;
    EXPECT_EQ(row->currName(), QStringLiteral("iTunes"));
    // Tag 0 is the row's main box. It is ticked along with the first library and takes over that
    // library's name.
    EXPECT_TRUE(row->check(0).ticked);
    EXPECT_FALSE(c->excludeButtonEnabled(1));   // a ticked box cannot be excluded
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(keysOf(posted[0]), keySet({"type", "isImage", "isMusic", "isMail", "isChecked", "needsUpdate",
                                          "checkBtn", "tag", "locView"}));
    EXPECT_EQ(posted[0].value("type").toString(), QStringLiteral("isiTunes"));
    EXPECT_TRUE(posted[0].value("isMusic").toBool());

    // Unticking the main box: the first ticked library, nothing on.
    row->appsCheckAction(0, false);
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].value("type").toString(), QStringLiteral("isiTunes"));
    // The notice names the library, tag 1, and not the main box that was pressed. Unticking the
    // main box leaves the tick of iTunes itself in place, which is why it is taken away separately
    // below.
    EXPECT_EQ(posted[1].value("tag").toString(), QStringLiteral("1"));
    EXPECT_FALSE(posted[1].value("isChecked").toBool());
    EXPECT_FALSE(posted[1].value("isMusic").toBool() || posted[1].value("isImage").toBool()
                 || posted[1].value("isMail").toBool());
    EXPECT_TRUE(c->locationToSearch(false).isEmpty());

    row->appsCheckAction(1, false);
    for (int t : {3, 4, 5})
        EXPECT_TRUE(row->check(t).enabled) << t;
    EXPECT_TRUE(row->currName().isEmpty());
    EXPECT_FALSE(row->check(0).enabled);
    row->appsCheckAction(0, false);
    // With no library ticked there is none to name, so the notice falls through to Mail's type
    // with tag 0.
    EXPECT_EQ(posted.last().value("type").toString(), QStringLiteral("isMail"));
    EXPECT_EQ(posted.last().value("tag").toString(), QStringLiteral("0"));

    // Images: iTunes and Mail wait until both image boxes are off.
    tick(*c, 3);
    tick(*c, 4);
    EXPECT_TRUE(row->apertureMtxEnabled());
    row->appsCheckAction(3, false);
    // Unticking iPhoto is not enough, since Aperture is still ticked and is of the same kind. The
    // other kinds come free when the second image box goes off.
    EXPECT_FALSE(row->check(1).enabled);
    EXPECT_FALSE(row->check(5).enabled);
    EXPECT_EQ(row->currName(), QStringLiteral("Aperture"));
    row->appsCheckAction(4, false);
    EXPECT_TRUE(row->check(1).enabled && row->check(5).enabled);
    EXPECT_FALSE(row->apertureMtxEnabled());

    // Unticking all five announces once, for Mail.
    tick(*c, 5);
    // Taken after Mail was ticked, so that the notice of that tick is not counted among the two
    // expected below.
    const qsizetype before = posted.size();
    c->setLocationCheckValue(false, true);
    EXPECT_EQ(posted.size(), before + 2);   // Mail's own change, then the last-unticked notice
    EXPECT_EQ(posted.last().value("type").toString(), QStringLiteral("isMail"));
    EXPECT_FALSE(row->check(5).ticked);
}

TEST_F(AppLibraries, PrioritiesAreZeroWhileHiddenAndSubRowsReopenInTheNextWindow)
{
    installAllApps();
    musicLibrary();
    auto c = makeRow();
    QBZTASLocation* row = c->asLocationView();
    tick(*c, 1);
    // The stepper keeps its 7 while it is hidden, but the row reports 0 until it is shown. Showing
    // it brings the 7 back, and hiding it again gives 0 once more.
    row->priorityViewWithTag(1)->setValue(7);
    EXPECT_EQ(row->priorityValueWithTag(1), 0);
    EXPECT_EQ(c->locationToSearch(false).value("priority").toInt(), 0);
    row->managePriorityVisibility(row->priorityViewDictWithDict({{"isiTunes", true}}), 3);
    EXPECT_EQ(row->priorityValueWithTag(1), 7);
    EXPECT_EQ(c->locationToSearch(false).value("priority").toInt(), 7);
    // The iPod box has no stepper. Its value is 0 and its view is null, so a caller has to test
    // the pointer before using it.
    EXPECT_EQ(row->priorityValueWithTag(2), 0);
    EXPECT_EQ(row->priorityViewWithTag(2), nullptr);
    row->hideAllPriorityViews();
    EXPECT_EQ(row->priorityValueWithTag(1), 0);
    // Both image libraries name iPhoto's record.
    EXPECT_EQ(row->priorityViewDictWithDict({{"isiPhoto", true}, {"isAperture", true}}).value("tag").toInt(), 3);

    const int closed = row->rowHeight();
    row->triangleAction(QBZTASLocation::kApertureRow, true);
    // The open sub-rows are stored in the preferences as a map under the row number as text, "3"
    // for Aperture. The next row made reads that map, and the sub-rows not opened here stay closed
    // in it.
    EXPECT_TRUE(prefs->objectForKey("AS triangle position").toMap().value("3").toBool());
    auto next = makeRow();
    EXPECT_TRUE(next->asLocationView()->triangleOpen(QBZTASLocation::kApertureRow));
    EXPECT_FALSE(next->asLocationView()->triangleOpen(0));
    EXPECT_FALSE(next->asLocationView()->triangleOpen(QBZTASLocation::kMailRow));
    row->triangleAction(0, true);
    EXPECT_GT(row->rowHeight(), closed);
    EXPECT_EQ(c->locationView()->frame().height(), row->rowHeight());
}

TEST_F(AppLibraries, ProjectPickerKeepsOneProjectAndLeavesOutWhatIsNoProject)
{
    installAllApps();
    // Of these seven albums two become projects. The others fall out one by one: in the trash, of
    // type "2", without a uuid, with a uuid that would lead out of Database/Folders, and with a
    // number for a uuid and no name.
    apertureLibrary(QStringLiteral("3.1.2"), {album("u1", "Trip"), album("u2", "Trashed"), album("u3", "Album", "2"),
                                              album("", "No uuid"), album("../u1", "Escaping"), album("u4", "Zoo"),
                                              QVariantMap{{"uuid", 12}}});
    projectFile(QStringLiteral("u1"), false);
    projectFile(QStringLiteral("u2"), true);
    projectFile(QStringLiteral("u3"), false);
    projectFile(QStringLiteral("u4"), false);
    auto c = makeRow();
    // The digits of the version text read as one number: "3.1.2" gives 312. A text of two parts
    // such as "3.0" belongs to 300, the value passed to the tree further down.
    EXPECT_EQ(c->apertureVersion(), 312);
    ApertureProjectTree* t = c->asLocationView()->projects();
    ASSERT_EQ(t->projectCount(), 2);
    ApertureProjectNode* all = t->allProjectsItem();
    EXPECT_EQ(all->child[0]->name, QStringLiteral("Trip"));
    EXPECT_EQ(all->child[1]->name, QStringLiteral("Zoo"));
    EXPECT_EQ(all->child[0]->title, QStringLiteral("Trip (3)"));
    EXPECT_TRUE(t->isAllProjects());
    // With all projects chosen the list of ticked ones is empty. Read isAllProjects() first, or an
    // empty list will be taken for no choice.
    EXPECT_TRUE(t->apCheckedProjects().isEmpty());

    // Unticking "All Projects" leaves the first project, "All" mixed.
    t->setItemChecked(all);
    // A node's check is 1 for ticked, 0 for unticked and -1 for mixed. The first project stays
    // ticked so that the choice can never become empty.
    EXPECT_EQ(all->check, -1);
    EXPECT_EQ(all->child[0]->check, 1);
    EXPECT_EQ(all->child[1]->check, 0);
    // The last ticked project cannot be unticked.
    const int beeps = BeepCount();
    // False means that the tick was refused. The beep goes with it, and both the project and the
    // root stay as they were.
    EXPECT_FALSE(t->setItemChecked(all->child[0].get()));
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(all->child[0]->check, 1);
    EXPECT_EQ(all->check, -1);
    // Every project ticked by a stored choice: "All" stays mixed, the list names them all.
    t->checkApProjectsWithArray({QVariantMap{{"path", all->child[0]->path}}, QVariantMap{{"path", all->child[1]->path}}},
                                false);
    // Two projects are listed and both are ticked, yet a choice made by list stays a list: a
    // project added later would not belong to it. Ticking the root is what turns it into "all".
    EXPECT_EQ(all->check, -1);
    EXPECT_FALSE(t->isAllProjects());
    EXPECT_EQ(t->apCheckedProjects().size(), 2);
    t->setItemChecked(all);
    EXPECT_TRUE(t->isAllProjects());

    // Cells change only while Aperture is ticked or excluded.
    EXPECT_FALSE(t->flags(t->index(0, 0)) & Qt::ItemIsUserCheckable);
    tick(*c, 4);
    EXPECT_TRUE(t->flags(t->index(0, 0)) & Qt::ItemIsUserCheckable);

    // A library with a single project: unticking it beeps and keeps it.
    ApertureProjectTree one;
    // Writes the library again with a single album. The project file of u1 from above is still
    // there and says that it is not in the trash.
    one.prepareApertureProjects(apertureLibrary(QStringLiteral("3.0"), {album("u1", "Trip")}), 300, {});
    ASSERT_EQ(one.projectCount(), 1);
    EXPECT_FALSE(one.setItemChecked(one.allProjectsItem()->child[0].get()));
    // The refused untick still has one effect: the root goes from ticked to mixed, so the choice
    // is now this one project and no longer "all projects".
    EXPECT_EQ(one.allProjectsItem()->check, -1);
    EXPECT_EQ(one.allProjectsItem()->child[0]->check, 1);
    // A data file that is no property list: the bare root.
    ApertureProjectTree none;
    const QString junk = tree.file(QStringLiteral("junk/ApertureData.xml"), "not a plist");
    // No error is reported for such a file. The tree has no rows, and the choice stays at all
    // projects.
    none.prepareApertureProjects(junk, 300, {});
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_TRUE(none.isAllProjects());
}

// ---- Checks with real processes -------------------------------------------

TEST_F(AppLibraries, ITunesNotRunningIsLaunchedAndRunningIsRestartedOnlyOnYes)
{
    installAllApps();
    musicLibrary();
    {
        auto c = makeRow();
        EXPECT_TRUE(c->checkiTunes(true));
        // The flag is set by the first check even though no question was shown, because iTunes was
        // not running and was just launched.
        EXPECT_TRUE(c->closeiTunesWasAsked());
        // Launching does not wait for the program to appear among the processes, so the lookup is
        // repeated for a while.
        EXPECT_TRUE(waitUntil([&] { return apps::findRunningApplication(appEntry("iTunes"), {}).isValid(); }));
        EXPECT_TRUE(alerts.requests.isEmpty());
    }
    // Ends the iTunes that was just launched and starts again with new preferences. The home
    // folders are removed by this, so the applications and the library have to be installed again
    // below.
    TearDown();
    SetUp();
    installAllApps();
    musicLibrary();
    // Started from the same path that the desktop entry names, so the lookup takes it for the
    // running iTunes.
    const qint64 running = startChild(tree.at("bin/iTunes"));
    {
        // Remembered answer: no question, no restart.
        prefs->setObject(false, QStringLiteral("Ask Restart iTunes"));
        auto c = makeRow();
        EXPECT_TRUE(c->checkiTunes(true));
        EXPECT_TRUE(alerts.requests.isEmpty());
        EXPECT_TRUE(alive(running));
        // Asked once per row: a later check is the version test.
        EXPECT_TRUE(c->checkiTunes(true));
        EXPECT_TRUE(alerts.requests.isEmpty());
    }
    {
        // "yes" (the second button): SIGTERM to that process, then a new one.
        prefs->setObject(true, QStringLiteral("Ask Restart iTunes"));
        // For this question the alternate button means yes. In Aperture's question the default
        // button means yes, so the two must not be mixed up in new tests.
        alerts.answers = {kAlertAlternateReturn};
        auto c = makeRow();
        EXPECT_TRUE(c->checkiTunes(true));
        EXPECT_EQ(alerts.count("iTunes_Already_Open"), 1);
        // The old process is a child of this test and may not have been collected yet; alive()
        // already counts it as dead in that state.
        EXPECT_FALSE(alive(running));
        children.first()->waitForFinished(2000);
        EXPECT_EQ(children.first()->exitStatus(), QProcess::CrashExit);   // ended by a signal
        // The pid is compared as well, so that the old process cannot pass for the relaunched one.
        EXPECT_TRUE(waitUntil([&] {
            const auto p = apps::findRunningApplication(appEntry("iTunes"), {});
            return p.isValid() && p.pid != running;
        }));
    }
}

TEST_F(AppLibraries, AnotherUsersProcessOrAReusedPidIsNeverSignalled)
{
    if (!tree.isOpenToOthers())
        GTEST_SKIP() << "no temporary folder that another user can traverse";
    installAllApps();
    musicLibrary();
    const qint64 theirs = startChild(tree.at("bin/iTunes"), true);
    const auto theirId = apps::readProcess(theirs);
    ASSERT_TRUE(theirId);
    if (theirId->uid != 65534)
        GTEST_SKIP() << "no other user to run a process as";
    // Not this user's: not running for the check, never signalled.
    EXPECT_FALSE(apps::findRunningApplication(appEntry("iTunes"), {}).isValid());
    // The check of the owner is made in terminateProcess() too, so a caller that skips the lookup
    // and passes an identity it already has is refused as well.
    EXPECT_EQ(apps::terminateProcess(*theirId, 200), apps::EndResult::NotOwned);
    alerts.answers = {kAlertAlternateReturn};
    auto c = makeRow();
    // The queued "yes" would agree to a restart if the question came. The other user's process
    // must survive all the same, because for this check iTunes is not running.
    EXPECT_TRUE(c->checkiTunes(true));
    EXPECT_TRUE(alive(theirs));

    // A pid whose start time changed since it was found is left alone.
    const qint64 mine = startChild(tree.at("bin/iPhoto"));
    auto found = apps::readProcess(mine);
    ASSERT_TRUE(found);
    apps::ProcessIdentity reused = *found;
    // A process is known by its pid, start time and executable together. The pid alone may have
    // been given to a new process, which this changed start time imitates; a changed path is
    // refused in the same way.
    reused.startTime += 1;
    EXPECT_EQ(apps::terminateProcess(reused, 200), apps::EndResult::Changed);
    reused = *found;
    reused.executable = QStringLiteral("/usr/bin/other");
    EXPECT_EQ(apps::terminateProcess(reused, 200), apps::EndResult::Changed);
    EXPECT_TRUE(alive(mine));
    // The unchanged identity ends the process, which shows that the two refusals above came from
    // the changed fields.
    EXPECT_EQ(apps::terminateProcess(*found), apps::EndResult::Ended);
}

TEST_F(AppLibraries, ApertureThreeIsClosedOnlyOnTheAnswerOfEachQuestion)
{
    installAllApps();
    apertureLibrary(QStringLiteral("3.0"));
    const qint64 running = startChild(tree.at("bin/Aperture"));
    auto c = makeRow();
    tick(*c, 4);
    // Declined: the check fails, Aperture keeps running; no entry.
    alerts.answers = {kAlertAlternateReturn};
    // Here the alternate button declines. A declined close fails the check, because the search is
    // not to read the library while Aperture 3 has it open.
    EXPECT_FALSE(c->checkAperture(true));
    EXPECT_TRUE(alive(running));
    alerts.answers = {kAlertAlternateReturn};
    // Unlike the iTunes question, which comes once per row, this one is put at each check. The two
    // requests counted below are one for each decline.
    EXPECT_EQ(c->locationToSearch(true), (QVariantMap{{"error", true}}));   // asked again, declined again
    EXPECT_EQ(alerts.requests.size(), 2);
    // A remembered "do not ask" is no answer: the question is put again.
    prefs->setObject(false, QStringLiteral("Ask Close Aperture"));
    alerts.requests.clear();
    alerts.answers = {kAlertAlternateReturn};
    EXPECT_FALSE(c->checkAperture(true));
    EXPECT_EQ(alerts.requests.size(), 1);
    // Without a suppression title the alert offers no "do not ask again" box, in keeping with the
    // rule that a stored answer is ignored.
    EXPECT_TRUE(alerts.requests.first().suppressionTitle.isEmpty());
    EXPECT_TRUE(alive(running));
    // Without feedback: no question, nothing closed.
    alerts.requests.clear();
    // Passes although Aperture is still running: without feedback the check does not look for an
    // answer it could not get.
    EXPECT_TRUE(c->checkAperture(false));
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_TRUE(alive(running));
    // Accepted: closed, the check passes.
    alerts.answers = {kAlertDefaultReturn};
    EXPECT_TRUE(c->checkAperture(true));
    EXPECT_FALSE(alive(running));
    // Not running now, version 3: nothing launched.
    EXPECT_TRUE(c->checkAperture(true));
    // The opposite of iTunes, which is launched when it is not running.
    EXPECT_FALSE(apps::findRunningApplication(appEntry("Aperture"), {}).isValid());
}

TEST_F(AppLibraries, AProcessThatDoesNotEndIsReportedAndNotRelaunched)
{
    // The applications are not installed the usual way here, because installApp() would put the
    // sleep copy at the path that the shell copy needs, and QFile::copy() does not overwrite.
    musicLibrary();
    // A program named like iTunes (a copy of the shell) that ignores SIGTERM.
    const QString program = tree.at(QStringLiteral("bin/iTunes"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    // The empty trap makes the shell ignore SIGTERM, and the loop keeps it running with a new
    // one-second sleep each time.
    const QString script = QStringLiteral("trap '' TERM; while :; do sleep 1; done");
    QFile entry(appEntry("iTunes"));
    QDir().mkpath(QFileInfo(entry.fileName()).path());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=iTunes\nExec=%1 -c \"%2\"\n"
                               "X-Ferrow-BundleVersion=10\n").arg(program, script).toUtf8());
    // Closed so that the entry is written out before the lookup reads it.
    entry.close();
    auto* p = new QProcess;
    children.append(p);
    p->start(program, {QStringLiteral("-c"), script});
    ASSERT_TRUE(p->waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return apps::readProcess(p->processId()).has_value(); }));
    const apps::ProcessIdentity found = apps::findRunningApplication(appEntry("iTunes"), {});
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.pid, p->processId());
    auto c = makeRow();
    // False tells the caller that the process is still there. The alert is shown by closeProcess()
    // itself, so callers need not add one.
    EXPECT_FALSE(c->closeProcess(found, QStringLiteral("iTunes")));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().messageText,
              QBZTErrorDelegate::messageText(QStringLiteral("Application_Did_Not_Quit"), {QStringLiteral("iTunes")}, true));
    EXPECT_TRUE(alive(found.pid));

    // The restart chosen at a search's check: the alert says the library is
    // left out of this search, and the check leaves it out.
    alerts.requests.clear();
    prefs->setObject(true, QStringLiteral("Ask Restart iTunes"));
    alerts.answers = {kAlertAlternateReturn};
    // A new row, because the restart question comes once per row. The question is the first alert
    // and the failure to quit the second, which is why the last request is compared.
    auto again = makeRow();
    EXPECT_FALSE(again->checkiTunes(true));
    EXPECT_EQ(alerts.count("iTunes_Already_Open"), 1);
    EXPECT_EQ(alerts.requests.last().messageText,
              QBZTErrorDelegate::messageText(QStringLiteral("Application_Did_Not_Quit"), {QStringLiteral("iTunes")}, true));
    EXPECT_TRUE(alive(found.pid));
}

TEST_F(AppLibraries, WrongITunesVersionOffersTheDownloadPage)
{
    installApp("iTunes", 3);
    musicLibrary();
    QList<QUrl> opened;
    // The opener is static and so shared by all rows. The lambda holds a reference to the local
    // list, which is why the opener is cleared at the end of the test.
    QBZTASLocationCntrl::setUrlOpener([&](const QUrl& u) { opened.append(u); });
    const qint64 running = startChild(tree.at("bin/iTunes"));
    auto c = makeRow();
    alerts.answers = {kAlertAlternateReturn};   // "yes"
    // Agreeing to the download page does not make the version usable: the check still fails, and
    // the running program is left alone.
    EXPECT_FALSE(c->checkiTunes(true));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("https"));
    EXPECT_TRUE(alive(running));
    // Without feedback the first check passes.
    auto d = makeRow();
    EXPECT_TRUE(d->checkiTunes(false));
    QBZTASLocationCntrl::setUrlOpener({});
}

} // namespace

#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"
#include "app/RowAnimation.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/MountTable.h"

namespace {

// The row in a locations list: listed after the volumes, its entry in the
// list to scan (also while hidden), its exclusions beside the list.
TEST_F(AppLibraries, TheLocationsListShowsTheRowAndCarriesItsEntryAndExclusions)
{
    installAllApps();
    musicLibrary();
    mailFolder();
    // Applies to every row animation in the process, so the test sets it back to 1.0 at its end.
    RowAnimation::setTimeScale(0.02);
    QDir().mkpath(home_ + QStringLiteral("/Documents"));
    const QString volume = tree.folder(QStringLiteral("Backup"));
    // Two mounts written in the format of Linux's mountinfo: the root and the Backup folder. The
    // volume rows come from this table, so their number does not depend on the machine.
    const QList<MountEntry> table = parseMountInfo("1 0 8:97 / / rw - ext4 /dev/sdz1 rw\n2 1 8:98 / " +
                                                   volume.toUtf8() + " rw - ext4 /dev/sdz2 rw\n");
    QBVolumeUtilities volumes(table, tree.at(QStringLiteral("none")), tree.at(QStringLiteral("none")));
    prefs->setObject(QStringList{home_ + QStringLiteral("/Documents")}, QStringLiteral("Added Folders"));
    auto openList = [&](const QString& id) {
        auto list = std::make_unique<QBZTScanListCntrl>(id);
        list->setVolumeUtilities(&volumes);
        list->awakeFromNib();
        list->installSummaryNotification();
        // The list fills itself in the background, so the rows are awaited before the test touches
        // them. The wait with a condition that is always false then lets 50 ms pass for whatever
        // is still arriving.
        EXPECT_TRUE(waitUntil([&] { return !list->isWorking() && list->locationViewsArray().size() >= 3; }));
        waitUntil([] { return false; }, 50);
        return list;
    };
    auto list = openList(QStringLiteral("5001"));
    QStringList order;
    for (LocationRowController* r : list->locationViewsArray())
        order << (r->isApplicationRow() ? QStringLiteral("<apps>") : r->path());
    EXPECT_EQ(order, (QStringList{QStringLiteral("/"), volume, QStringLiteral("<apps>"), home_ + QStringLiteral("/Documents")}));
    QBZTASLocationCntrl* apps = list->appsSupport();
    ASSERT_TRUE(apps);
    EXPECT_TRUE(list->iTunesIsAvailable() && list->mailIsAvailable());

    // Mail ticked with a folder: the application entry at its row's place.
    list->folderRows().first()->setLocationCheckValue(true, false);
    apps->asLocationView()->appsCheckAction(QBZTASLocation::kMail, true);
    apps->excludeAction(QBZTASLocation::kITunes);
    QVariantMap dict;
    ASSERT_TRUE(list->listToScan(dict, false));
    QVariantList entries = dict.value("listToScan").toList();
    // The first folder row stands above the application row, so its entry is at index 0 and Mail's
    // at 1. The excluded iTunes is not an entry; it is carried under ExcludedApps.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[1].toMap().value("isMail").toBool());
    EXPECT_TRUE(dict.value("isMail").toBool());
    ASSERT_EQ(dict.value("ExcludedApps").toList().size(), 1);

    // Priorities: the Mail sub-row gets a stepper beside the folder's.
    list->managePriorityVisibility(nullptr);
    EXPECT_FALSE(apps->asLocationView()->priorityViewWithTag(QBZTASLocation::kMail)->isHidden());

    // A failed check stops the whole list.
    apps->asLocationView()->appsCheckAction(QBZTASLocation::kMail, false);
    // Version 1 is refused by the check made with feedback. Mail had to be unticked first, since
    // it blocks the image libraries.
    installApp("Aperture", 1);
    apertureLibrary(QStringLiteral("3.0"));
    apps->asLocationView()->appsCheckAction(QBZTASLocation::kAperture, true);
    alerts.requests.clear();
    dict.clear();
    EXPECT_FALSE(list->listToScan(dict, true));
    // The folder row is still ticked and could be scanned, yet nothing of it is handed over: one
    // failed application check means no list at all.
    EXPECT_TRUE(dict.isEmpty());

    // Unticking every row also unticks the libraries and restores the exclusions.
    list->uncheckAll(nullptr, false);
    EXPECT_FALSE(apps->asLocationView()->check(QBZTASLocation::kAperture).ticked);
    EXPECT_TRUE(apps->excludedItems().isEmpty());

    // A stored list puts the application entry back on the row.
    list->setListToScan({{"listToScan", QVariantList{QVariantMap{{"isAppSupport", true}, {"isMail", true}}}}}, true);
    EXPECT_TRUE(apps->asLocationView()->check(QBZTASLocation::kMail).ticked);
    list->setExcludedApps({QVariantMap{{"tag", "1"}, {"libraryPath", "x"}, {"path", "y"}, {"name", "iTunes"}}});
    EXPECT_EQ(apps->excludedItems().size(), 1);

    // Hidden from the preferences: the controller stays and its entry comes last.
    list->applicationSupportItemVisibilityChanged({{"show", false}});
    list->waitUntilAnimationIsTerminated();
    EXPECT_TRUE(waitUntil([&] { return list->locationViewsArray().size() == 3; }));
    // The same pointer as before: hiding takes the row out of the list of rows but keeps the
    // controller, so its ticks are not lost and apps stays usable here.
    ASSERT_EQ(list->appsSupport(), apps);
    EXPECT_TRUE(apps->locationView()->isHidden());
    dict.clear();
    ASSERT_TRUE(list->listToScan(dict, false));
    // A hidden row has no place among the others, so its entry is put at the end.
    EXPECT_TRUE(dict.value("listToScan").toList().last().toMap().value("isMail").toBool());
    // The rows turn small while it is hidden: it turns small too, at once.
    ASSERT_FALSE(apps->asLocationView()->isSmall());
    prefs->setObject(true, QStringLiteral("Location Size"));
    list->changeAllLocationsSize();
    EXPECT_TRUE(apps->asLocationView()->isSmall());
    // The visible rows shrink by animation and have to be awaited, while the hidden one was
    // already small in the line above.
    EXPECT_TRUE(waitUntil([&] { return list->folderRows().first()->scanLocation()->frame().height()
                                       == QBZTScanLocation::kSmallHeight; }));
    // Shown again: after the volumes, as small as the others.
    list->applicationSupportItemVisibilityChanged({{"show", true}});
    list->waitUntilAnimationIsTerminated();
    EXPECT_EQ(list->locationViewsArray().size(), 4);
    // Index 2 is the place after the two volumes, the same as when the list was opened.
    EXPECT_TRUE(list->locationViewsArray().at(2)->isApplicationRow());
    EXPECT_FALSE(apps->locationView()->isHidden());
    EXPECT_TRUE(apps->asLocationView()->isSmall());
    EXPECT_LT(apps->locationView()->frame().height(), QBZTASLocation::kBigHeight);
    RowAnimation::setTimeScale(1.0);
}

} // namespace

#include "app/ui/QBZTASLocationWidget.h"

#include <QCheckBox>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

namespace {

// The widget is a thin view: its clicks reach the row's logic and it follows
// every change of it.
TEST_F(AppLibraries, TheRowWidgetForwardsClicksAndFollowsTheRow)
{
    installAllApps();
    musicLibrary();
    mailFolder();
    apertureLibrary(QStringLiteral("3.0"), {album("u1", "Trip")});
    projectFile(QStringLiteral("u1"), false);
    auto c = makeRow();
    // Declared after the controller, so the host and the widget it owns are destroyed first, while
    // the row they look at still exists. It has to be shown, because isVisible() is false for a
    // child of a hidden window.
    QWidget host;
    host.resize(360, 600);
    auto* w = new QBZTASLocationWidget(c.get(), &host);
    host.show();
    QBZTASLocation* row = c->asLocationView();
    EXPECT_EQ(w->height(), row->rowHeight());

    w->triangle(0)->click();
    EXPECT_TRUE(row->triangleOpen(0));
    EXPECT_EQ(w->height(), row->rowHeight());
    ASSERT_TRUE(w->checkBox(QBZTASLocation::kITunes)->isVisible());
    w->checkBox(QBZTASLocation::kITunes)->click();
    EXPECT_TRUE(row->check(QBZTASLocation::kITunes).ticked);
    EXPECT_FALSE(w->checkBox(QBZTASLocation::kMail)->isEnabled());
    EXPECT_EQ(w->checkBox(QBZTASLocation::kMain)->text(), QStringLiteral("iTunes"));
    // Unticked again because a ticked iTunes blocks the Mail box, which has to be free for the
    // next steps.
    w->checkBox(QBZTASLocation::kITunes)->click();

    w->excludeButton(QBZTASLocation::kMail)->click();
    EXPECT_EQ(c->excludedItems().size(), 1);
    EXPECT_FALSE(w->checkBox(QBZTASLocation::kMail)->isEnabled());
    EXPECT_TRUE(w->excludedPopup()->isVisible());
    QMenu* menu = w->excludedPopup()->menu();
    // Sent by hand so that the menu is brought up to date without opening it on the screen. The
    // Mail item is looked up after that.
    emit menu->aboutToShow();
    QAction* mail = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Mail"))
            mail = a;
    ASSERT_TRUE(mail);
    mail->trigger();
    EXPECT_TRUE(c->excludedItems().isEmpty());
    EXPECT_TRUE(w->checkBox(QBZTASLocation::kMail)->isEnabled());
    EXPECT_FALSE(w->excludedPopup()->isVisible());

    // Aperture's sub-row shows the picker over the row's projects.
    w->triangle(QBZTASLocation::kApertureRow)->click();
    EXPECT_TRUE(w->projectPicker()->isVisible());
    // The picker shows the row's own tree and not a copy, so ticks made in either place are the
    // same.
    EXPECT_EQ(w->projectPicker()->model(), row->projects());
    // Visible but disabled: opening the sub-row does not make the projects editable, ticking
    // Aperture does.
    EXPECT_FALSE(w->projectPicker()->isEnabled());
    w->checkBox(QBZTASLocation::kAperture)->click();
    EXPECT_TRUE(w->projectPicker()->isEnabled());
}

} // namespace
