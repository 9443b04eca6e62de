#include "results/QBZTOpenWithMenu.h"

#include "ResultPreferences.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFolderSize.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/OSStatus.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QTextStream>

#include <optional>

namespace ferrow {

namespace {

const QString kCustomApplications = QStringLiteral("Custom Applications");

QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// The values of one key of a group of a mimeapps.list file.
QStringList mimeappsValues(const QString& file, const QString& group, const QString& mime)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed() != mime)
            continue;
        QStringList out;
        for (const QString& id : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            out << id.trimmed();
        return out;
    }
    return {};
}

QStringList mimeTypesOfEntry(const QString& appPath)
{
    const QVariantMap entry = QBDocumentKinds::readDesktopEntry(appPath);
    return entry.value(QStringLiteral("MimeType")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The document's type: a plain folder or an application has none here.
QMimeType documentType(const QString& path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || (!fi.exists() && !fi.isSymLink()))
        return {};
    if (fi.isDir()) {
        // Only a package that is not an application is a document.
        if (!QBFolderSize::isPackageFolder(path) || path.endsWith(QLatin1String(".app")))
            return {};
    } else if (path.endsWith(QLatin1String(".desktop")) || (fi.isExecutable() && fi.isFile()
               && QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("application/x-executable")))) {
        return {};
    }
    QMimeDatabase db;
    return mimeTypeForItem(db, path);
}

} // namespace

QBZTOpenWithMenu& QBZTOpenWithMenu::sharedControl()
{
    static QBZTOpenWithMenu shared;
    return shared;
}

QStringList QBZTOpenWithMenu::applicationDirectories()
{
    QStringList out;
    out << envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")) + QStringLiteral("/applications");
    for (const QString& d : envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << d + QStringLiteral("/applications");
    return out;
}

QStringList QBZTOpenWithMenu::mimeappsFiles()
{
    QStringList out;
    out << envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) + QStringLiteral("/mimeapps.list");
    for (const QString& d : envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : applicationDirectories())
        out << d + QStringLiteral("/mimeapps.list");
    return out;
}

QString QBZTOpenWithMenu::findDesktopEntry(const QString& desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')) || desktopId.startsWith(QLatin1Char('.')))
        return {};
    for (const QString& d : applicationDirectories()) {
        const QString p = d + QLatin1Char('/') + desktopId;
        if (QFileInfo(p).isFile())
            return p;
        // "vendor-app.desktop" may live as vendor/app.desktop.
        const qsizetype dash = desktopId.indexOf(QLatin1Char('-'));
        if (dash > 0) {
            const QString sub = d + QLatin1Char('/') + desktopId.left(dash) + QLatin1Char('/') + desktopId.mid(dash + 1);
            if (QFileInfo(sub).isFile())
                return sub;
        }
    }
    return {};
}

QString QBZTOpenWithMenu::defaultApplicationForMimeType(const QMimeType& type) const
{
    if (!type.isValid())
        return {};
    QStringList names{type.name()};
    names << type.aliases();
    names << type.allAncestors();
    const QStringList files = mimeappsFiles();
    for (const QString& name : names) {
        for (const QString& file : files)
            for (const QString& id : mimeappsValues(file, QStringLiteral("Default Applications"), name)) {
                const QString p = findDesktopEntry(id);
                if (!p.isEmpty())
                    return p;
            }
    }
    return {};
}

QString QBZTOpenWithMenu::defaultApplicationForPath(const QString& documentPath) const
{
    return defaultApplicationForMimeType(documentType(documentPath));
}

QString QBZTOpenWithMenu::keyFromPath(const QString& documentPath) const
{
    const QString app = defaultApplicationForPath(documentPath);
    return app.isEmpty() ? QString() : QFileInfo(app).fileName();
}

QStringList QBZTOpenWithMenu::customAppsArrayWithPath(const QString& documentPath) const
{
    const QString key = keyFromPath(documentPath);
    if (key.isEmpty())
        return {};
    return resultprefs::dictionary(kCustomApplications).value(key).toStringList();
}

QVariantList QBZTOpenWithMenu::applicationsArrayWithPath(const QString& documentPath) const
{
    const QString app = defaultApplicationForPath(documentPath);
    if (app.isEmpty())
        return {};
    QVariantList out;
    out << QVariantMap{{QStringLiteral("applURL"), QUrl::fromLocalFile(app)}, {QStringLiteral("isDefault"), true}};
    const QStringList added = resultprefs::dictionary(kCustomApplications).value(QFileInfo(app).fileName()).toStringList();
    for (const QString& p : added)
        out << QVariantMap{{QStringLiteral("applURL"), QUrl::fromLocalFile(p)}, {QStringLiteral("isDefault"), false}};
    return out;
}

QString QBZTOpenWithMenu::applicationName(const QString& appPath)
{
    if (appPath.endsWith(QLatin1String(".desktop"))) {
        const QString name = QBDocumentKinds::readDesktopEntry(appPath).value(QStringLiteral("Name")).toString();
        if (!name.isEmpty())
            return name;
    }
    return displayFileName(QFileInfo(appPath).completeBaseName());
}

QList<QBZTOpenWithEntry> QBZTOpenWithMenu::openWithMenu(const QString& documentPath) const
{
    const QVariantList apps = applicationsArrayWithPath(documentPath);
    QList<QBZTOpenWithEntry> out;
    QBZTOpenWithEntry sep;
    QBZTOpenWithEntry add;
    add.kind = QBZTOpenWithEntry::Kind::Add;
    add.title = tr_(QStringLiteral("Add"));
    add.tag = 1000;
    if (apps.isEmpty()) {
        QBZTOpenWithEntry ph;
        ph.kind = QBZTOpenWithEntry::Kind::Placeholder;
        ph.title = tr_(QStringLiteral("Default_OpenWith_Item_Title"));
        ph.tag = -1000;
        ph.enabled = false;
        add.enabled = false;
        sep.enabled = false;
        return {ph, sep, add};
    }
    const auto appEntry = [](const QString& path, int tag) {
        QBZTOpenWithEntry e;
        e.kind = QBZTOpenWithEntry::Kind::Application;
        e.tag = tag;
        e.applURL = QUrl::fromLocalFile(path);
        e.toolTip = path;
        e.title = applicationName(path);
        e.icon = QFileInfo::exists(path) ? QBDocumentKinds::iconOfItem(path, {}, QSize(16, 16)) : QImage();
        e.enabled = !e.icon.isNull();
        return e;
    };
    // Added applications, newest first, each followed by its Remove alternate.
    QList<QBZTOpenWithEntry> added;
    std::optional<QBZTOpenWithEntry> def;
    for (int i = 0; i < apps.size(); ++i) {
        const QVariantMap m = apps[i].toMap();
        const QString p = m.value(QStringLiteral("applURL")).toUrl().toLocalFile();
        if (m.value(QStringLiteral("isDefault")).toBool() && !def) {
            def = appEntry(p, 0);
            def->isDefault = true;
            def->title = tr_(QStringLiteral("%@ (%@)"));
            if (!def->title.contains(QLatin1String("%@")))
                def->title = QStringLiteral("%@ (%@)");
            const qsizetype a = def->title.indexOf(QLatin1String("%@"));
            def->title.replace(a, 2, applicationName(p));
            const qsizetype b = def->title.indexOf(QLatin1String("%@"), a + applicationName(p).size());
            if (b >= 0)
                def->title.replace(b, 2, tr_(QStringLiteral("default")));
            continue;
        }
        QBZTOpenWithEntry e = appEntry(p, i);
        QBZTOpenWithEntry r = e;
        r.kind = QBZTOpenWithEntry::Kind::Remove;
        r.alternate = true;
        r.enabled = true;
        r.title = tr_(QStringLiteral("Remove_String")) + e.title + QStringLiteral("...");
        added.prepend(r);
        added.prepend(e);
    }
    out = added;
    out << sep << add;
    if (def) {
        if (out.size() > 2)
            out.prepend(sep);
        out.prepend(*def);
    }
    return out;
}

bool QBZTOpenWithMenu::applicationAcceptsDocument(const QString& appPath, const QString& documentPath) const
{
    if (!appPath.endsWith(QLatin1String(".desktop")))
        return true;
    const QMimeType type = documentType(documentPath);
    if (!type.isValid())
        return false;
    const QStringList declared = mimeTypesOfEntry(appPath);
    QStringList names{type.name()};
    names << type.aliases() << type.allAncestors();
    for (const QString& n : names)
        if (declared.contains(n))
            return true;
    return false;
}

bool QBZTOpenWithMenu::addApplication(const QString& appPath, const QString& documentPath,
                                      const std::function<int()>& ask)
{
    if (appPath.isEmpty() || documentPath.isEmpty())
        return false;
    // Step 3: an application that does not declare the type is added only
    // when the user says so.
    if (!applicationAcceptsDocument(appPath, documentPath)) {
        const int answer = ask ? ask()
                               : QBZTErrorDelegate::sharedControl().askToTheUser(
                                   QStringLiteral("App_Cant_Open"), QStringLiteral("App_Cant_Open_Descr"), {},
                                   QStringLiteral("Add_Button"), QStringLiteral("Cancel_Button"), QString());
        if (answer != 1)
            return false;
    }
    // Step 4: the default application is already there.
    const QString def = defaultApplicationForPath(documentPath);
    if (!def.isEmpty() && QFileInfo(def).absoluteFilePath() == QFileInfo(appPath).absoluteFilePath()) {
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("AppAlreadySavedErr"), QString(), {});
        return false;
    }
    // Step 5.
    const QString key = keyFromPath(documentPath);
    if (key.isEmpty())
        return false;
    return registerNewApplication(appPath, key);
}

bool QBZTOpenWithMenu::registerNewApplication(const QString& appPath, const QString& key)
{
    QVariantMap dict = resultprefs::dictionary(kCustomApplications);
    QStringList list = dict.value(key).toStringList();
    if (dict.contains(key) && list.contains(appPath)) {
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("AppAlreadySavedErr"), QString(), {});
        return false;
    }
    list << appPath;
    dict.insert(key, list);
    resultprefs::setObject(dict, kCustomApplications);
    resultprefs::save();
    return true;
}

bool QBZTOpenWithMenu::removeApplication(const QString& appPath, const QString& documentPath,
                                         const std::function<int()>& confirm)
{
    const int answer = confirm ? confirm()
                               : QBZTErrorDelegate::sharedControl().askToTheUser(
                                   QStringLiteral("Remove_App"), QString(), {}, QStringLiteral("Remove_Button"),
                                   QStringLiteral("Cancel_Button"), QString());
    if (answer != 1)
        return false;
    const QString key = keyFromPath(documentPath);
    if (key.isEmpty())
        return false;
    QVariantMap dict = resultprefs::dictionary(kCustomApplications);
    if (!dict.contains(key))
        return false;
    QStringList list = dict.value(key).toStringList();
    const qsizetype i = list.indexOf(appPath);
    if (i < 0)
        return false;
    list.removeAt(i);
    dict.insert(key, list);   // kept also when now empty
    resultprefs::setObject(dict, kCustomApplications);
    resultprefs::save();
    return true;
}

QStringList QBZTOpenWithMenu::launchArguments(const QString& appPath, const QString& documentPath)
{
    if (appPath.endsWith(QLatin1String(".desktop"))) {
        const QVariantMap entry = QBDocumentKinds::readDesktopEntry(appPath);
        return QBDocumentKinds::execArguments(entry.value(QStringLiteral("Exec")).toString(), documentPath);
    }
    if (!QFileInfo(appPath).isExecutable() || QFileInfo(appPath).isDir())
        return {};
    return {appPath, documentPath};
}

int QBZTOpenWithMenu::openItemWithApplication(const QString& appPath, const QString& documentPath,
                                              bool showError) const
{
    if (appPath.isEmpty() || documentPath.isEmpty())
        return kNoErr;
    int status = kNoErr;
    const QStringList command = launchArguments(appPath, documentPath);
    if (command.isEmpty()) {
        status = kFnfErr;
    } else {
        qint64 pid = 0;
        if (!QProcess::startDetached(command.first(), command.mid(1), QString(), &pid))
            status = kFnfErr;
    }
    if (status != kNoErr && showError)
        QBZTErrorDelegate::sharedControl().showError(QString::number(status), QString(), {});
    return status;
}

} // namespace ferrow
