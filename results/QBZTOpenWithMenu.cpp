/*
 * Works out which applications can open a document, describes the Open With submenu for it, and
 * starts the chosen one. A document path is first turned into a MIME type; the type gives the
 * default application, and the default's file name is the key of the user's own list in the
 * preferences. The menu is built from the flags in the maps that the application list carries, so
 * both sides must agree on them. Adding and removing rewrite the stored list under that same key.
 * The shared object holds no state of its own.
 */
#include "results/QBZTOpenWithMenu.h"

#include "ResultPreferences.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFolderSize.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/DesktopApplications.h"
#include "platform/OSStatus.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QProcess>

#include <optional>

namespace ferrow {

namespace {

const QString kCustomApplications = QStringLiteral("Custom Applications");

// An entry's list often ends in a semicolon, so empty parts are skipped: "text/plain;text/html;"
// gives two types, not three. An entry without the key gives an empty list.
QStringList mimeTypesOfEntry(const QString& appPath)
{
    const QVariantMap entry = QBDocumentKinds::readDesktopEntry(appPath);
    return entry.value(QStringLiteral("MimeType")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The document's type: a plain folder or an application has none here.
QMimeType documentType(const QString& path)
{
    // exists() follows links and is false for a dangling one, so isSymLink() lets such a link
    // through to the type lookup.
    const QFileInfo fi(path);
    if (path.isEmpty() || (!fi.exists() && !fi.isSymLink()))
        return {};
    if (fi.isDir()) {
        // Only a package that is not an application is a document.
        if (!QBFolderSize::isPackageFolder(path) || path.endsWith(QLatin1String(".app")))
            return {};
    } else if (path.endsWith(QLatin1String(".desktop")) || (fi.isExecutable() && fi.isFile()
               && QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("application/x-executable")))) {
        // The execute bit alone does not make a file an application: a text file marked executable
        // keeps its type, and only one whose type derives from application/x-executable is
        // refused. A .desktop file is refused whatever its mode.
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
    return DesktopApplications::applicationDirectories();
}

QStringList QBZTOpenWithMenu::mimeappsFiles()
{
    return DesktopApplications::mimeappsFiles();
}

QString QBZTOpenWithMenu::findDesktopEntry(const QString& desktopId)
{
    const std::optional<DesktopApplication> app = DesktopApplications().application(desktopId);
    return app ? app->path : QString();
}

QString QBZTOpenWithMenu::defaultApplicationForMimeType(const QMimeType& type) const
{
    if (!type.isValid())
        return {};
    const std::optional<DesktopApplication> app = DesktopApplications().defaultApplication(type);
    return app ? app->path : QString();
}

QString QBZTOpenWithMenu::defaultApplicationForPath(const QString& documentPath) const
{
    return defaultApplicationForMimeType(documentType(documentPath));
}

// Only the file name is kept, so /usr/share/applications/viewer.desktop gives "viewer.desktop",
// and a copy of that entry in another folder leads to the same stored list. When the default for
// the type changes, the key changes with it and another list is used.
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
    const QMimeType type = documentType(documentPath);
    if (!type.isValid())
        return {};
    const QList<DesktopApplication> apps = DesktopApplications().applicationsForType(type);
    if (apps.isEmpty())
        return {};
    const QString def = apps.first().path;
    const QStringList added = resultprefs::dictionary(kCustomApplications).value(QFileInfo(def).fileName()).toStringList();
    QVariantList out;
    out << QVariantMap{{QStringLiteral("applURL"), QUrl::fromLocalFile(def)}, {QStringLiteral("isDefault"), true}};
    // The other applications that declare the type, unless the user added them too.
    for (qsizetype i = 1; i < apps.size(); ++i)
        if (!added.contains(apps[i].path))
            out << QVariantMap{{QStringLiteral("applURL"), QUrl::fromLocalFile(apps[i].path)},
                               {QStringLiteral("isDefault"), false},
                               {QStringLiteral("isAssociated"), true}};
    // These maps carry no "isAssociated", which reads back as false in openWithMenu and marks the
    // application as one the user added. An application that is both declared and added is listed
    // here alone, so it keeps its Remove item.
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

QImage QBZTOpenWithMenu::applicationIcon(const QString& appPath)
{
    if (!QFileInfo::exists(appPath))
        return {};
    const QSize size(16, 16);
    const std::optional<DesktopApplication> app = DesktopApplications::applicationAtPath(appPath);
    const QString name = app ? app->icon : QString();
    QImage icon;
    // An Icon given as an absolute path is loaded as a file; another name is looked up in the icon
    // theme. Theme icons go through QPixmap, which needs a QGuiApplication, so without one that
    // step is skipped and the file's icon is used.
    if (QDir::isAbsolutePath(name))
        icon = QBDocumentKinds::imageWithPath(name, size);
    else if (!name.isEmpty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        icon = QIcon::fromTheme(name).pixmap(size).toImage();
    // Without an icon of its own the entry shows the icon of its file.
    return icon.isNull() ? QBDocumentKinds::iconOfItem(appPath, {}, size) : icon;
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
    // Without applications the menu still has its three rows, all disabled, since without a
    // default there is no key to add under.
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
        e.icon = applicationIcon(path);
        // applicationIcon gives a null image when the file is missing, so an application that has
        // gone from disk appears disabled.
        e.enabled = !e.icon.isNull();
        return e;
    };
    // The other applications for the type in their order, then the added
    // ones, newest first, each followed by its Remove alternate.
    QList<QBZTOpenWithEntry> associated;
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
            // The search resumes after the inserted name, so a "%@" inside the name is not
            // mistaken for the second placeholder. With the plain pattern and the name "Viewer", a
            // is 0, the search starts at 6 and the result is "Viewer (default)" when "default" is
            // untranslated.
            const qsizetype b = def->title.indexOf(QLatin1String("%@"), a + applicationName(p).size());
            if (b >= 0)
                def->title.replace(b, 2, tr_(QStringLiteral("default")));
            continue;
        }
        // The tag is the index in apps, not the row in the menu, which differs because added
        // applications are shown in reverse. The Remove item copies the same tag.
        QBZTOpenWithEntry e = appEntry(p, i);
        if (m.value(QStringLiteral("isAssociated")).toBool()) {
            associated << e;
            continue;
        }
        e.hasAlternate = true;
        QBZTOpenWithEntry r = e;
        r.hasAlternate = false;
        r.kind = QBZTOpenWithEntry::Kind::Remove;
        r.alternate = true;
        // Removing stays possible when the application's file is gone and its own item is
        // disabled.
        r.enabled = true;
        r.title = tr_(QStringLiteral("Remove_String")) + e.title + QStringLiteral("...");
        // Prepending the Remove item first and the application second leaves the application on
        // top of its alternate. Stored A, B thus become B, Remove B, A, Remove A.
        added.prepend(r);
        added.prepend(e);
    }
    out = associated + added;
    out << sep << add;
    if (def) {
        // A size of 2 means that just the separator and Add are there, and a second separator
        // would stand right beside the first. One associated application makes it 3, and the menu
        // reads default, separator, application, separator, Add.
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
    // Declared names are compared as exact strings, so the aliases and ancestors are tried too: a
    // text/markdown document is accepted by an entry that declares only text/plain.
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
    // A program without an entry passes the type check even for a document that has no type or
    // default, so a missing key has to be caught here.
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
    // The whole dictionary is written back, so the lists under the other keys must still be in
    // dict.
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
    // The path must match the stored string exactly. One removal is enough, since
    // registerNewApplication refuses a path that is already in the list.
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
        const std::optional<DesktopApplication> app = DesktopApplications::applicationAtPath(appPath);
        return app ? DesktopApplications::launchArguments(*app, documentPath) : QStringList();
    }
    // Folders usually carry the execute bit too, so they are ruled out separately. The empty list
    // is how openItemWithApplication learns that nothing can be run.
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
        // The entry's Path is the folder the program starts in.
        const std::optional<DesktopApplication> app = DesktopApplications::applicationAtPath(appPath);
        const QString folder = app ? app->workingDirectory : QString();
        qint64 pid = 0;
        // command is not empty here, so first() is valid. The result tells whether the program
        // started; how it ends later is not seen.
        if (!QProcess::startDetached(command.first(), command.mid(1), folder, &pid))
            status = kFnfErr;
    }
    if (status != kNoErr && showError)
        QBZTErrorDelegate::sharedControl().showError(QString::number(status), QString(), {});
    return status;
}

} // namespace ferrow
