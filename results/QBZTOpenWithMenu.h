#pragma once
// The Open With submenus of the result window (list, path bar, drawer).
//
// One shared object knows, for a document, its default application and the
// other applications whose entries open its type (platform/
// DesktopApplications: mimeapps.list and the desktop's application entries),
// the applications the user added for documents with that same default application (preference
// "Custom Applications": the default entry's file name -> paths of the added
// entries, in the order added), and opens the document with one of them.
//
// An application is a .desktop file (its Exec line is run as a QProcess
// argument list, never through a shell) or, when the user chose a program,
// that program with the document as its one argument.
//
// The menu is described as a list of entries; results/ui builds the QMenu.
#include <QImage>
#include <QList>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace ferrow {

// An item of a built submenu, top to bottom.
struct QBZTOpenWithEntry {
    enum class Kind { Application, Remove, Separator, Add, Placeholder };
    Kind kind = Kind::Separator;
    QString title;
    int tag = 0;
    QUrl applURL;        // Application, Remove
    QString toolTip;     // the application's path
    QImage icon;         // 16 x 16
    bool enabled = true;
    bool alternate = false;   // shown while Alt is held (Remove)
    bool isDefault = false;
    bool hasAlternate = false;   // hidden while Alt is held (an added application)
};

class QBZTOpenWithMenu {
public:
    static QBZTOpenWithMenu& sharedControl();

    // {"applURL": file URL of the application, "isDefault": bool} for the
    // document: the default first, then the other applications for its type
    // ("isAssociated" true) and the added ones in stored order. Empty
    // without a default application, for an application, a plain folder or a
    // missing document.
    QVariantList applicationsArrayWithPath(const QString& documentPath) const;
    // The paths stored for the document's key, empty when none.
    QStringList customAppsArrayWithPath(const QString& documentPath) const;
    // The file name of the document's default application entry; empty
    // without one.
    QString keyFromPath(const QString& documentPath) const;
    // The document's default application entry (.desktop path); empty
    // without one.
    QString defaultApplicationForPath(const QString& documentPath) const;
    QString defaultApplicationForMimeType(const QMimeType& type) const;

    // The submenu for the document (entries top to bottom).
    QList<QBZTOpenWithEntry> openWithMenu(const QString& documentPath) const;
    // The name of an application: the entry's Name, else the file name
    // without its extension.
    static QString applicationName(const QString& appPath);
    // The application's 16 x 16 icon: its entry's Icon (a theme name or a
    // file), else the icon of its file; null when the file is missing.
    static QImage applicationIcon(const QString& appPath);

    // Adding an application chosen by the user for the document. ask is the
    // question "App_Cant_Open" (answers 1 to go on); null asks the error
    // controller. Answers whether the list changed.
    bool addApplication(const QString& appPath, const QString& documentPath,
                        const std::function<int()>& ask = {});
    // Stores appPath under key ("AppAlreadySavedErr" when it is there).
    bool registerNewApplication(const QString& appPath, const QString& key);
    // Removes the added application for the document's key; confirm asks
    // "Remove_App" (answers 1 to go on); null asks the error controller.
    bool removeApplication(const QString& appPath, const QString& documentPath,
                           const std::function<int()>& confirm = {});
    // Whether the application's entry declares the document's type or one of
    // its ancestors (a program without an entry accepts everything).
    bool applicationAcceptsDocument(const QString& appPath, const QString& documentPath) const;

    // Opens the document with the application. 0 on success, else an error
    // status, which is also shown ("Errors" table, "%d").
    int openItemWithApplication(const QString& appPath, const QString& documentPath, bool showError = true) const;
    // The program and arguments that open the document (empty when the
    // application cannot be run).
    static QStringList launchArguments(const QString& appPath, const QString& documentPath);

    // The folders where application entries live, most important first.
    static QStringList applicationDirectories();
    // The mimeapps.list files, most important first.
    static QStringList mimeappsFiles();
    static QString findDesktopEntry(const QString& desktopId);

private:
    QBZTOpenWithMenu() = default;
};

} // namespace ferrow
