/*
 * Builds an index of the installed application entries and answers which of them open a type and
 * with what arguments. The constructor scans the folders once, so the entries are a snapshot,
 * while levels() reads the association lists anew for each query. Queries walk those levels from
 * most to least important and look each ID up in the index. A folder's position in
 * applicationDirectories() ties entries to levels, so the environment must not change between
 * construction and a query. Splitting and expanding Exec uses no index and works on a single
 * entry.
 */
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace ferrow {

namespace {

QString envOr(const char* name, const QString& fallback)
{
    // A variable set to nothing counts as unset.
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QStringList envList(const char* name, const QString& fallback)
{
    QStringList out;
    for (const QString& d : envOr(name, fallback).split(u':', Qt::SkipEmptyParts)) {
        const QString clean = QDir::cleanPath(d);
        // Relative entries are dropped, and duplicates are found after cleaning:
        // "/usr/share/:/usr/share" gives one folder.
        if (QDir::isAbsolutePath(clean) && !out.contains(clean))
            out << clean;
    }
    return out;
}

// The lowercase names of $XDG_CURRENT_DESKTOP, most important first.
QStringList currentDesktops()
{
    QStringList out;
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        if (!d.contains(u'/'))
            out << d.toLower();
    return out;
}

// The list files of one folder: the desktop-specific ones, then the plain one.
QStringList listsIn(const QString& folder)
{
    // With XDG_CURRENT_DESKTOP "ubuntu:GNOME" this gives ubuntu-mimeapps.list, gnome-mimeapps.list
    // and mimeapps.list, in that order. The files need not exist; readGroups() gives nothing for a
    // missing one.
    QStringList out;
    for (const QString& d : currentDesktops())
        out << folder + u'/' + d + QStringLiteral("-mimeapps.list");
    out << folder + QStringLiteral("/mimeapps.list");
    return out;
}

// The escapes of a string value: \s \n \t \r \\; others stay as written.
QString unescapeValue(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c != u'\\' || i + 1 == v.size()) {
            out += c;
            continue;
        }
        const QChar n = v.at(i + 1);
        switch (n.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += c; out += n; break;
        }
        // Steps over the escaped character too, so two backslashes and an n give a backslash and
        // an n, not a line break.
        ++i;
    }
    return out;
}

// The keys of the named groups of an ini-like file (first value of a key wins);
// a file larger than 1 MiB or unreadable gives nothing.
QHash<QString, QHash<QString, QString>> readGroups(const QString& path, const QStringList& groups)
{
    QHash<QString, QHash<QString, QString>> out;
    QFile f(path);
    // isFile() also turns away folders and pipes, before anything is opened.
    if (!QFileInfo(path).isFile() || f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return out;
    QHash<QString, QString>* current = nullptr;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2);
            // A repeated group is ignored as a whole. The pointer leads into out, which may move
            // its contents when it grows; it grows only here, where the pointer is replaced as
            // well.
            current = groups.contains(name) && !out.contains(name) ? &out[name] : nullptr;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines outside the wanted groups, lines without "=" and lines with an empty key.
        if (!current || eq <= 0)
            continue;
        // A translated key such as "Name[de]" is stored under that full text, so looking up "Name"
        // finds the untranslated value.
        const QString key = line.left(eq).trimmed();
        if (!current->contains(key))
            current->insert(key, unescapeValue(line.mid(eq + 1).trimmed()));
    }
    return out;
}

// Empty parts vanish, so the usual closing semicolon adds nothing: "a.desktop;b.desktop;" gives
// two names.
QStringList splitList(const QString& v)
{
    QStringList out;
    for (const QString& s : v.split(u';', Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

bool isTrue(const QString& v)
{
    return v == QLatin1String("true");
}

// Whether the program TryExec names is installed.
bool tryExecFound(const QString& tryExec)
{
    // An entry without TryExec makes no demand, so it counts as installed.
    if (tryExec.isEmpty())
        return true;
    if (QDir::isAbsolutePath(tryExec)) {
        const QFileInfo fi(tryExec);
        return fi.isFile() && fi.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

// A type's name with its aliases.
QStringList namesOf(const QMimeDatabase& db, const QString& name)
{
    const QMimeType t = db.mimeTypeForName(name);
    // The name asked for stays first, and stays even when the database does not know it.
    QStringList out{name};
    if (t.isValid()) {
        if (!out.contains(t.name()))
            out << t.name();
        out << t.aliases();
    }
    return out;
}

// The type, then its parent types nearest first, each with its aliases.
QList<QStringList> typeChain(const QMimeType& type)
{
    QMimeDatabase db;
    QList<QStringList> out;
    // An empty chain makes every query on an invalid type end without an application.
    if (!type.isValid())
        return out;
    out << namesOf(db, type.name());
    for (const QString& a : type.allAncestors())
        out << namesOf(db, a);
    return out;
}

QStringList valuesFor(const QHash<QString, QString>& group, const QStringList& names)
{
    // The order follows names, so values under a type's own name come before those under its
    // aliases.
    QStringList out;
    for (const QString& n : names)
        out << splitList(group.value(n));
    return out;
}

// One field code of Exec inside a word; false for a code the format does not know.
bool expandCode(QChar code, const DesktopApplication& app, const QString& file, QString* out, bool* usedFile)
{
    switch (code.unicode()) {
    case '%': *out += u'%'; return true;
    // All four codes insert the same plain path, since a launch carries at most one file.
    case 'f': case 'F': case 'u': case 'U': *out += file; *usedFile = true; return true;
    case 'c': *out += app.name; return true;
    case 'k': *out += app.path; return true;
    // These expand to nothing. "%i" gets here only inside a longer word; launchArguments() handles
    // it when it stands alone.
    case 'i': case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': return true;
    default: return false;
    }
}

} // namespace

// One folder's association lists, in the order of listsIn(). The folder index lets associations()
// rank the types declared by the entries of an applications folder together with the lists kept
// there.
struct DesktopApplications::Level {
    QList<QHash<QString, QHash<QString, QString>>> lists;   // group -> key -> value
    int folder = -1;                                         // applications folder, -1 for none
};

// A folder's position here is its rank; folderOf_ and Level::folder both hold it.
QStringList DesktopApplications::applicationDirectories()
{
    QStringList out{QDir::cleanPath(envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")))
                    + QStringLiteral("/applications")};
    for (const QString& d : envList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))) {
        const QString f = d + QStringLiteral("/applications");
        if (!out.contains(f))
            out << f;
    }
    return out;
}

// Must keep the same order as levels(), which reads these files.
QStringList DesktopApplications::mimeappsFiles()
{
    QStringList out = listsIn(QDir::cleanPath(envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))));
    for (const QString& d : envList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        out << listsIn(d);
    for (const QString& d : applicationDirectories())
        out << listsIn(d);
    return out;
}

std::optional<DesktopApplication> DesktopApplications::applicationAtPath(const QString& path)
{
    const auto groups = readGroups(path, {QStringLiteral("Desktop Entry")});
    const QHash<QString, QString> e = groups.value(QStringLiteral("Desktop Entry"));
    // An entry failing any of these tests is treated as not there at all. NoDisplay is not among
    // them, as such an entry still opens files.
    if (e.value(QStringLiteral("Type")) != QLatin1String("Application") || isTrue(e.value(QStringLiteral("Hidden")))
        || e.value(QStringLiteral("Exec")).isEmpty() || !tryExecFound(e.value(QStringLiteral("TryExec"))))
        return std::nullopt;
    DesktopApplication app;
    app.id = QFileInfo(path).fileName();
    app.path = path;
    app.name = e.value(QStringLiteral("Name"));
    // Without a name the file name serves: "org.demo.desktop" becomes "org.demo".
    if (app.name.isEmpty())
        app.name = QFileInfo(path).completeBaseName();
    app.icon = e.value(QStringLiteral("Icon"));
    app.exec = e.value(QStringLiteral("Exec"));
    app.workingDirectory = e.value(QStringLiteral("Path"));
    app.mimeTypes = splitList(e.value(QStringLiteral("MimeType")));
    app.noDisplay = isTrue(e.value(QStringLiteral("NoDisplay")));
    return app;
}

DesktopApplications::DesktopApplications()
{
    QSet<QString> seen;   // an ID found in a folder hides it in the folders after
    const QStringList folders = applicationDirectories();
    for (int i = 0; i < folders.size(); ++i) {
        QStringList files;
        QDirIterator it(folders[i], {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // The iterator promises no order, and two files can share an ID. Of "kde-app.desktop" and
        // "kde/app.desktop" the first wins, because "-" sorts before "/".
        std::sort(files.begin(), files.end());
        for (const QString& file : files) {
            // The ID is the path below the folder with "/" turned into "-": "kde/app.desktop"
            // gives "kde-app.desktop".
            QString id = file.mid(folders[i].size() + 1);
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // Recorded before the entry is judged, so a hidden or unusable entry still masks the
            // same ID in later folders.
            seen.insert(id);
            std::optional<DesktopApplication> app = applicationAtPath(file);
            if (!app)
                continue;
            app->id = id;
            // The size before appending is the new entry's position. apps_, folderOf_ and index_
            // must grow together.
            index_.insert(id, apps_.size());
            apps_ << *app;
            folderOf_ << i;
        }
    }
}

std::optional<DesktopApplication> DesktopApplications::application(const QString& desktopId) const
{
    const auto it = index_.constFind(desktopId);
    if (it == index_.constEnd())
        return std::nullopt;
    return apps_.at(*it);
}

QList<DesktopApplications::Level> DesktopApplications::levels() const
{
    const QStringList groups{QStringLiteral("Default Applications"), QStringLiteral("Added Associations"),
                             QStringLiteral("Removed Associations")};
    QList<Level> out;
    const auto levelOf = [&](const QString& folder, int index) {
        Level l;
        l.folder = index;
        for (const QString& f : listsIn(folder))
            l.lists << readGroups(f, groups);
        return l;
    };
    // Configuration folders hold no application entries, hence -1.
    out << levelOf(QDir::cleanPath(envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))), -1);
    for (const QString& d : envList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        out << levelOf(d, -1);
    const QStringList folders = applicationDirectories();
    for (int i = 0; i < folders.size(); ++i)
        out << levelOf(folders[i], i);
    return out;
}

// Collects IDs from the most important level down. A removal holds for everything read after it:
// if the user's list removes a.desktop for text/plain, a.desktop declaring that type in /usr/share
// is no longer taken.
QStringList DesktopApplications::associations(const QStringList& typeNames) const
{
    QStringList out;
    QSet<QString> removed;
    const auto take = [&](const QString& id) {
        if (!removed.contains(id) && !out.contains(id) && application(id))
            out << id;
    };
    for (const Level& level : levels()) {
        for (const auto& list : level.lists) {
            // Additions come before removals, so a list's own removal does not cancel its
            // addition, only later ones.
            for (const QString& id : valuesFor(list.value(QStringLiteral("Added Associations")), typeNames))
                take(id);
            for (const QString& id : valuesFor(list.value(QStringLiteral("Removed Associations")), typeNames))
                removed.insert(id);
        }
        if (level.folder < 0)
            continue;
        // Declared types come after the level's lists, so those lists can remove an entry of their
        // own folder.
        for (int i = 0; i < apps_.size(); ++i) {
            if (folderOf_[i] != level.folder)
                continue;
            for (const QString& declared : apps_[i].mimeTypes)
                if (typeNames.contains(declared)) {
                    take(apps_[i].id);
                    break;
                }
        }
    }
    return out;
}

std::optional<DesktopApplication> DesktopApplications::defaultApplication(const QMimeType& type) const
{
    const QList<QStringList> chain = typeChain(type);
    const QList<Level> all = levels();
    // The type is the outer loop: a default for the type itself in the least important list beats
    // a parent type's default in the user's list. IDs that are not installed are passed over.
    for (const QStringList& names : chain)
        for (const Level& level : all)
            for (const auto& list : level.lists)
                for (const QString& id : valuesFor(list.value(QStringLiteral("Default Applications")), names))
                    if (std::optional<DesktopApplication> app = application(id))
                        return app;
    // Reached only when no type in the chain has a usable default. A default for text/plain
    // therefore wins over an application that merely declares a type derived from it.
    for (const QStringList& names : chain) {
        const QStringList ids = associations(names);
        if (!ids.isEmpty())
            return application(ids.first());
    }
    return std::nullopt;
}

QList<DesktopApplication> DesktopApplications::applicationsForType(const QMimeType& type) const
{
    QList<DesktopApplication> out;
    const std::optional<DesktopApplication> def = defaultApplication(type);
    // No default also means no associations, because defaultApplication() has already tried them
    // along the same chain.
    if (!def)
        return out;
    out << *def;
    QStringList ids{def->id};
    for (const QStringList& names : typeChain(type))
        for (const QString& id : associations(names))
            if (!ids.contains(id)) {
                ids << id;
                // Has a value here, since associations() keeps only IDs that application() finds.
                out << *application(id);
            }
    return out;
}

std::optional<QStringList> DesktopApplications::splitExec(const QString& exec)
{
    QStringList out;
    QString word;
    bool inQuote = false;
    // Tells an empty quoted word from no word: "" yields an empty argument, while repeated blanks
    // yield none.
    bool haveWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuote) {
            // Inside quotes a backslash escapes only these four characters; before any other it
            // stays in the word.
            if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec.at(i + 1)))
                word += exec.at(++i);
            else if (c == u'"')
                inQuote = false;
            else
                word += c;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (haveWord)
                out << word;
            word.clear();
            haveWord = false;
        } else if (c == u'"') {
            // A quote does not end the word, so a"b c"d gives the single word "ab cd".
            inQuote = true;
            haveWord = true;
        } else if (c == u'\\' && i + 1 < exec.size()) {
            word += exec.at(++i);
            haveWord = true;
        } else {
            word += c;
            haveWord = true;
        }
    }
    if (inQuote)
        return std::nullopt;
    if (haveWord)
        out << word;
    return out;
}

QStringList DesktopApplications::launchArguments(const DesktopApplication& app, const QString& filePath)
{
    const std::optional<QStringList> words = splitExec(app.exec);
    // The program is the first word, never a field code's expansion.
    if (!words || words->isEmpty() || words->first().isEmpty() || words->first().contains(u'%'))
        return {};
    const QString file = filePath.isEmpty() ? QString() : QFileInfo(filePath).absoluteFilePath();
    QStringList out;
    bool usedFile = false;
    // Codes are expanded after splitting, so a path with blanks stays one argument.
    for (const QString& w : *words) {
        if (w == QLatin1String("%i")) {
            if (!app.icon.isEmpty())
                out << QStringLiteral("--icon") << app.icon;
            continue;
        }
        // Without a file, a word that is just a file code is left out instead of becoming an empty
        // argument.
        if (file.isEmpty() && (w == QLatin1String("%f") || w == QLatin1String("%F") || w == QLatin1String("%u")
                               || w == QLatin1String("%U"))) {
            usedFile = true;
            continue;
        }
        QString arg;
        bool hadCode = false;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w.at(i) != u'%') {
                arg += w.at(i);
                continue;
            }
            if (i + 1 == w.size() || !expandCode(w.at(i + 1), app, file, &arg, &usedFile))
                return {};   // a field code the format does not define: the line is invalid
            hadCode = true;
            ++i;
        }
        // Drops a word whose codes expanded to nothing, such as "%d", but keeps an empty argument
        // that was written as "".
        if (!arg.isEmpty() || !hadCode)
            out << arg;
    }
    // An Exec line without a file code still gets the file: "viewer -n" with /tmp/a.txt gives
    // viewer, -n, /tmp/a.txt.
    if (!usedFile && !file.isEmpty())
        out << file;
    return out;
}

} // namespace ferrow
