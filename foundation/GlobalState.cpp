/*
 * Keeps the process-wide state in one struct, built on first use, that the free functions read and
 * write. Flags, counters and the system version are atomics and need no lock, while strings,
 * basket ids, fonts and the help path go through one mutex. Windows and menus are held as weak
 * pointers that turn null when their object is destroyed. Beyond plain accessors, some functions
 * do real work: finding the help page, scanning /proc for a process and loading font files.
 */
#include "GlobalState.h"
#include "LocationBasketIds.h"

#include "platform/Identifiers.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QStandardPaths>

#include <atomic>

namespace ferrow {
namespace {

// Owns none of the objects it points to. The two "Made" flags record that a value was computed or
// added, which an empty string or list alone could not tell.
struct State {
    std::atomic<QBZTPreferences*> prefs{nullptr};
    std::atomic<quint32> systemVersion{0x1068};
    QList<QPointer<QObject>> windows;
    std::atomic<qint32> searchWindows{0}, allCreated{0}, dupe{0}, unique{0}, custom{0}, emptyFolders{0};
    std::atomic<bool> qlAvailable{false}, qlActive{false}, qlAsleep{false};
    QPointer<QObject> lastServed;
    QPointer<QObject> fileMenu, folderMenu, parentMenu;
    QString defaultVolumeName;
    std::atomic<bool> terminatedNow{false}, willTerminate{false};
    QString language;
    bool languageMade = false;
    QList<qint64> basketIds;
    bool basketIdsMade = false;
    struct Font { QString path; quint64 ref; };
    QList<Font> fonts;
    QString helpBook;
    QMutex mutex;
};

State& state()
{
    // A function-local static is constructed at the first call, so even code running during static
    // initialization finds it ready.
    static State s;
    return s;
}

} // namespace

QBZTPreferences* GetGlobalPrefs() { return state().prefs.load(); }
void SetGlobalPrefs(QBZTPreferences* prefs) { state().prefs.store(prefs); }

quint32 SystemVersion() { return state().systemVersion.load(); }
void SetSystemVersion(quint32 version) { state().systemVersion.store(version); }
// Both bounds are inclusive: 0x1068 gives 1000, while 0x1058 and 0x1070 give 1024.
int SizeDividerForVersion(quint32 v) { return (v >= 0x1060 && v <= 0x106F) ? 1000 : 1024; }
int SizeDivider() { return SizeDividerForVersion(SystemVersion()); }

// Hands out the live list, not a copy. The entry of a destroyed controller stays as a null
// pointer, so test each one before use.
QList<QPointer<QObject>>& WindowsArray() { return state().windows; }
void AddSearchController(QObject* c) { state().windows.append(QPointer<QObject>(c)); }
void IncrementWindowCount() { ++state().searchWindows; }
// Lowers the counter whether or not the controller is listed, since AddSearchController and
// IncrementWindowCount are separate calls. At most one entry is removed.
void DecrementSearchWindowCount(QObject* c)
{
    --state().searchWindows;
    auto& w = state().windows;
    for (qsizetype i = 0; i < w.size(); ++i) {
        if (w.at(i).data() == c) {
            w.removeAt(i);
            break;
        }
    }
}
qint32 SearchWindowCount() { return state().searchWindows.load(); }
void IncrementAllCreatedCount() { ++state().allCreated; }
qint32 AllCreatedCount() { return state().allCreated.load(); }
void IncrementDupeWindowsCount() { ++state().dupe; }
void IncrementUniqueWindowsCount() { ++state().unique; }
void IncrementCustomWindowsCount() { ++state().custom; }
void IncrementEmptyFoldersWindowsCount() { ++state().emptyFolders; }
qint32 DupeWindowsCount() { return state().dupe.load(); }
qint32 UniqueWindowsCount() { return state().unique.load(); }
qint32 CustomWindowsCount() { return state().custom.load(); }
qint32 EmptyFoldersWindowsCount() { return state().emptyFolders.load(); }

void SetIsQuickLookAvailable(bool on) { state().qlAvailable = on; }
bool QuickLook() { return state().qlAvailable.load(); }
void SetQuickLookIsActive(bool on) { state().qlActive = on; }
bool QuickLookIsActive() { return state().qlActive.load(); }
void SetQuickLookIsAsleep(bool on) { state().qlAsleep = on; }
bool QuickLookIsAsleep() { return state().qlAsleep.load(); }
void SetLastServedWindow(QObject* w) { state().lastServed = w; }
QObject* LastServedWindow() { return state().lastServed.data(); }

void SetFileMenus(QObject* f, QObject* folder, QObject* parent)
{
    state().fileMenu = f;
    state().folderMenu = folder;
    state().parentMenu = parent;
}
QObject* FileMenu() { return state().fileMenu.data(); }
QObject* BasketWithFolderMenu() { return state().folderMenu.data(); }
QObject* BasketWithParentMenu() { return state().parentMenu.data(); }

void SetDefaultVolumeName(const QString& name)
{
    QMutexLocker l(&state().mutex);
    state().defaultVolumeName = name;
}
QString DefaultVolumeName()
{
    QMutexLocker l(&state().mutex);
    return state().defaultVolumeName;
}

void SetApplicationTerminatedNow(bool on) { state().terminatedNow = on; }
bool ApplicationTerminatedNow() { return state().terminatedNow.load(); }
void SetAppWillTerminate(bool on) { state().willTerminate = on; }
bool AppWillTerminate() { return state().willTerminate.load(); }

QString CurrAppLanguage()
{
    QMutexLocker l(&state().mutex);
    if (!state().languageMade) {
        // Set before the lookup, so an empty answer is cached too. The lookup runs with the
        // non-recursive mutex held and must not call back into a function here that locks it.
        state().languageMade = true;
        const QString s = StringTable::localized(QStringLiteral("language"));
        // A key without text in the table answers the empty default.
        state().language = (s == QLatin1String("language")) ? QString() : s;
    }
    return state().language;
}

void AddBasketId(qint64 id)
{
    QMutexLocker l(&state().mutex);
    // Stays true after RemoveBasketId empties the list: HasLocationBasketIds tells whether an id
    // was added since the start or the last reset, not whether one is left.
    state().basketIdsMade = true;
    state().basketIds.append(id);
}
void RemoveBasketId(qint64 id)
{
    QMutexLocker l(&state().mutex);
    // AddBasketId does not check for duplicates, so every copy of the id goes.
    state().basketIds.removeAll(id);
}
QList<qint64> LocationBasketIds()
{
    QMutexLocker l(&state().mutex);
    return state().basketIds;
}
bool HasLocationBasketIds()
{
    QMutexLocker l(&state().mutex);
    return state().basketIdsMade;
}

void RegisterHelpBook()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return;
    // The first existing candidate wins, so a help folder beside the executable comes before the
    // shared one. For an executable in /usr/bin the second cleans up to
    // /usr/share/ferrow/help/index.html. If neither exists, the stored path is left as it was.
    for (const QString& candidate : {dir + QStringLiteral("/help/index.html"),
                                     dir + QStringLiteral("/../share/ferrow/help/index.html")}) {
        if (QFileInfo::exists(candidate)) {
            QMutexLocker l(&state().mutex);
            state().helpBook = QDir::cleanPath(candidate);
            return;
        }
    }
}
QString HelpBookPath()
{
    QMutexLocker l(&state().mutex);
    return state().helpBook;
}

bool IsThisTheFrontProcess()
{
    // The cast fails for a missing or console-only application, which has no active state to ask
    // for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool FindAProcess(const QString& bundleId, qint64* pid)
{
    // Cleared first, so every false return leaves the caller with 0.
    if (pid)
        *pid = 0;
    if (bundleId.isEmpty())
        return false;
    QString wanted = bundleId;
    if (bundleId == ids::kApplication || bundleId == ids::kPreviousEdition || bundleId == ids::kFullEdition)
        wanted = QStringLiteral("ferrow");
    const QDir proc(QStringLiteral("/proc"));
    // Sorted by name, not by number: with several matches, process 10 is found before process 9.
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : entries) {
        bool ok = false;
        // Only numeric names in /proc are processes; entries such as "meminfo" fail the
        // conversion.
        const qint64 p = e.toLongLong(&ok);
        if (!ok)
            continue;
        QString name = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(p))).fileName();
        // The exe link may be unreadable, as for another user's process, while cmdline can still
        // be read. Its arguments are separated by NUL bytes, so the first piece is the program.
        if (name.isEmpty()) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(p));
            if (!cmd.open(QIODevice::ReadOnly))
                continue; // the process has gone, or its information cannot be had
            const QByteArray first = cmd.readAll().split('\0').value(0);
            name = QFileInfo(QString::fromLocal8Bit(first)).fileName();
        }
        if (name.isEmpty())
            continue;
        if (name.compare(wanted, Qt::CaseSensitive) == 0) {
            if (pid)
                *pid = p;
            return true;
        }
    }
    return false;
}

quint64 FontRefFromFSRef(const QString& path)
{
    // Resolving symbolic links gives one key per real file, so two paths to the same font share a
    // reference. A missing file yields an empty path and so 0.
    const QString clean = QFileInfo(path).canonicalFilePath();
    if (clean.isEmpty())
        return 0;
    {
        QMutexLocker l(&state().mutex);
        for (const auto& f : state().fonts)
            if (f.path == clean)
                return f.ref;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const int id = QFontDatabase::addApplicationFont(clean);
    if (id < 0)
        return 0;
    // Font ids start at 0, which here means failure, so id 0 becomes reference 1.
    const quint64 ref = static_cast<quint64>(id) + 1;
    QMutexLocker l(&state().mutex);
    state().fonts.append({clean, ref});
    return ref;
}

void ResetGlobalStateForTests()
{
    State& s = state();
    s.prefs = nullptr;
    s.systemVersion = 0x1068;
    s.windows.clear();
    s.searchWindows = s.allCreated = s.dupe = s.unique = s.custom = s.emptyFolders = 0;
    s.qlAvailable = s.qlActive = s.qlAsleep = false;
    s.terminatedNow = s.willTerminate = false;
    QMutexLocker l(&s.mutex);
    s.basketIds.clear();
    s.basketIdsMade = false;
    // Clearing the flag is enough, as the next CurrAppLanguage call overwrites the old text.
    s.languageMade = false;
    s.defaultVolumeName.clear();
}

} // namespace ferrow
