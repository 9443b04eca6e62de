#pragma once
// The desktop's applications and which of them open a type of file.
//
// Application entries are the .desktop files under applications/ of
// $XDG_DATA_HOME and $XDG_DATA_DIRS (the first folder holding a desktop file
// ID wins; a Hidden entry there hides it everywhere). Defaults and added or
// removed associations come from the mimeapps.list files, most important
// first: $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the applications folders of
// $XDG_DATA_HOME and $XDG_DATA_DIRS, each preceded by the
// "<desktop>-mimeapps.list" of every name in $XDG_CURRENT_DESKTOP.
//
// Launching never goes through a shell: the entry's Exec line is split into
// an argument list and its field codes are replaced by whole arguments.
#include <QHash>
#include <QList>
#include <QMimeType>
#include <QString>
#include <QStringList>

#include <optional>

namespace ferrow {

struct DesktopApplication {
    QString id;          // desktop file ID ("vendor-app.desktop")
    QString path;        // the .desktop file
    QString name;        // Name
    QString icon;        // Icon: a theme name or an absolute path
    QString exec;        // Exec, string escapes already resolved
    QString workingDirectory;   // Path
    QStringList mimeTypes;      // MimeType
    bool noDisplay = false;     // kept out of menus, still opens files
};

class DesktopApplications {
public:
    // Reads every application entry of the folders named by the environment now.
    DesktopApplications();

    // The applications folders, most important first.
    static QStringList applicationDirectories();
    // The mimeapps.list files, most important first.
    static QStringList mimeappsFiles();

    // An application entry by desktop file ID; none when it is missing,
    // hidden, not an application, without Exec or its TryExec program is
    // not installed.
    std::optional<DesktopApplication> application(const QString& desktopId) const;
    // The entry of a .desktop file anywhere (its ID is its file name).
    static std::optional<DesktopApplication> applicationAtPath(const QString& path);

    // The applications that open the type: its default first, then the
    // associations of the type and of its parent types, each once.
    QList<DesktopApplication> applicationsForType(const QMimeType& type) const;
    // The default application of the type (or of the nearest parent type
    // that has one); none when no application opens it.
    std::optional<DesktopApplication> defaultApplication(const QMimeType& type) const;

    // The program and its arguments opening the file with the application;
    // empty when the Exec line cannot be used.
    static QStringList launchArguments(const DesktopApplication& app, const QString& filePath);
    // Exec split as the desktop entry format quotes it; nullopt when a quote
    // is left open.
    static std::optional<QStringList> splitExec(const QString& exec);

private:
    struct Level;
    QList<Level> levels() const;
    QStringList associations(const QStringList& typeNames) const;
    QList<DesktopApplication> apps_;   // ids unique, most important folder first
    QList<int> folderOf_;              // folder index of each entry of apps_
    QHash<QString, qsizetype> index_;  // desktop file ID -> entry of apps_
};

} // namespace ferrow
