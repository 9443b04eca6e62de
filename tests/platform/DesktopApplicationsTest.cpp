// Which desktop applications open a type of file, in which order, and the
// argument list that launches one, against a desktop written by the test.
#include "TestSupport.h"

#include "platform/DesktopApplications.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>

using namespace ferrow;
using namespace ferrow::test;

namespace {

// Keeps the order and any duplicates, so one comparison against a list checks who is listed, in
// which order, and that nobody appears twice.
QStringList idsOf(const QList<DesktopApplication>& apps)
{
    QStringList out;
    for (const DesktopApplication& a : apps)
        out << a.id;
    return out;
}

// An unknown name gives an invalid type rather than an error, so a misspelt name would only show
// up as an unexpected listing.
QMimeType typeNamed(const char* name)
{
    return QMimeDatabase().mimeTypeForName(QString::fromLatin1(name));
}

} // namespace

TEST(DesktopApplications, ListsTheDefaultFirstThenEveryEntryDeclaringTheTypeOnce)
{
    // The entries below share one type but differ in a single property each, so the one expected
    // list further down shows the effect of every property.
    XdgDesktop desk;
    const QString png = QStringLiteral("image/png;");
    // The user's folder.
    desk.entry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), QStringLiteral("viewer %f"), png);
    desk.entry(QStringLiteral("editor.desktop"), QStringLiteral("Editor"), QStringLiteral("editor %f"), png);
    // NoDisplay keeps an entry out of menus but not out of this listing: quiet.desktop is expected
    // below, with its noDisplay flag set.
    desk.entry(QStringLiteral("quiet.desktop"), QStringLiteral("Quiet"), QStringLiteral("quiet %f"), png,
               QStringLiteral("NoDisplay=true"));
    // Hidden means the entry counts as deleted. It must also mask the usable system entry of the
    // same id written further down.
    desk.entry(QStringLiteral("gone.desktop"), QStringLiteral("Gone"), QStringLiteral("gone %f"), png,
               QStringLiteral("Hidden=true"));
    // The program TryExec names does not exist, so the whole entry is dropped although its type
    // matches. installed.desktop is the counterpart, naming a program that is found.
    desk.entry(QStringLiteral("notinstalled.desktop"), QStringLiteral("Not Installed"), QStringLiteral("x %f"), png,
               QStringLiteral("TryExec=/nonexistent/program"));
    desk.entry(QStringLiteral("installed.desktop"), QStringLiteral("Installed"), QStringLiteral("sh %f"), png,
               QStringLiteral("TryExec=sh"));
    // An entry in a subfolder gets an id with the slash turned into a dash,
    // vendor-painter.desktop. Its type is given twice, yet it may be listed once only.
    desk.entry(QStringLiteral("vendor/painter.desktop"), QStringLiteral("Painter"), QStringLiteral("painter %f"),
               QStringLiteral("image/png;image/png;"));
    // Declares plain text only; it can reach the PNG listing solely through the added associations
    // in mimeapps.list.
    desk.entry(QStringLiteral("notes.desktop"), QStringLiteral("Notes"), QStringLiteral("notes %f"),
               QStringLiteral("text/plain;"));
    // Has the right type but is a link, not an application, so neither the listing nor a lookup by
    // id may return it.
    desk.t.file(QStringLiteral("data/applications/link.desktop"),
                "[Desktop Entry]\nType=Link\nName=Link\nURL=file:///\nMimeType=image/png;\n");
    // A system folder: its viewer.desktop is the user's one; a Hidden entry of
    // the user's hides its gone.desktop.
    const auto system = [&](const QString& id, const QString& name, const QString& mime) {
        // arg() replaces only a percent sign followed by digits, so the %f meant for the Exec line
        // passes through untouched.
        desk.t.file(QStringLiteral("system/applications/") + id,
                    QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\nMimeType=%3\n")
                        .arg(name, id, mime)
                        .toUtf8());
    };
    system(QStringLiteral("viewer.desktop"), QStringLiteral("System Viewer"), QStringLiteral("image/png;text/plain;"));
    system(QStringLiteral("gone.desktop"), QStringLiteral("System Gone"), png);
    system(QStringLiteral("album.desktop"), QStringLiteral("Album"), png);
    // Uses application/x-pdf, an alias of application/pdf, which is the name asked for later.
    system(QStringLiteral("reader.desktop"), QStringLiteral("Reader"), QStringLiteral("application/x-pdf;"));
    // The first installed default wins; the user removed the editor and added notes.
    desk.t.file(QStringLiteral("config/mimeapps.list"),
                "[Default Applications]\nimage/png=missing.desktop;vendor-painter.desktop;\n"
                "[Added Associations]\nimage/png=notes.desktop;viewer.desktop;\n"
                "[Removed Associations]\nimage/png=editor.desktop;\n");

    const DesktopApplications apps;
    const QList<DesktopApplication> forPng = apps.applicationsForType(typeNamed("image/png"));
    // The default comes first: missing.desktop has no entry, so the painter is taken. Then come
    // the added notes and viewer in the order of the list, then the remaining declaring entries,
    // the user's folder before the system one. The editor is gone because it was removed, and
    // viewer is not repeated although it is both added and declared. Installed precedes quiet
    // although it was written later, so creation order does not count.
    EXPECT_EQ(idsOf(forPng), (QStringList{"vendor-painter.desktop", "notes.desktop", "viewer.desktop",
                                          "installed.desktop", "quiet.desktop", "album.desktop"}));
    // Stops the test here if the count is off, since the next lines index into the list.
    ASSERT_EQ(forPng.size(), 6);
    EXPECT_EQ(forPng[0].name, QStringLiteral("Painter"));
    // The path keeps the real subfolder, while the id has the dash.
    EXPECT_EQ(forPng[0].path, desk.t.at(QStringLiteral("data/applications/vendor/painter.desktop")));
    // "Viewer" rather than "System Viewer" shows that the user's entry replaced the system one of
    // the same id.
    EXPECT_EQ(forPng[2].name, QStringLiteral("Viewer"));
    EXPECT_TRUE(forPng[4].noDisplay);
    EXPECT_FALSE(apps.application(QStringLiteral("gone.desktop")));
    EXPECT_FALSE(apps.application(QStringLiteral("notinstalled.desktop")));
    EXPECT_FALSE(apps.application(QStringLiteral("link.desktop")));

    // Without a default in any list, the first application for the type is its
    // default; an entry may declare the type by one of its aliases.
    const QList<DesktopApplication> forPdf = apps.applicationsForType(typeNamed("application/pdf"));
    EXPECT_EQ(idsOf(forPdf), QStringList{"reader.desktop"});

    // A C source: its own applications (none here) come before those of its
    // parent type; the parent's default is its default.
    desk.t.file(QStringLiteral("sysconfig/mimeapps.list"), "[Default Applications]\ntext/plain=viewer.desktop;\n");
    // A new object is built after the list is written, so the result does not hang on whether the
    // earlier one would notice the change.
    const DesktopApplications again;
    // The viewer in force is the user's, which declares only PNG, so it is here purely as the
    // default of text/plain. Notes follows because it declares text/plain.
    EXPECT_EQ(idsOf(again.applicationsForType(typeNamed("text/x-csrc"))),
              (QStringList{"viewer.desktop", "notes.desktop"}));
    EXPECT_TRUE(again.applicationsForType(typeNamed("application/x-zerosize")).isEmpty());

    // A list of the current desktop comes before the plain one of its folder.
    const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    // The names are separated by colons and used in lower case, in the order given:
    // test-mimeapps.list, then other-mimeapps.list.
    qputenv("XDG_CURRENT_DESKTOP", "Test:Other");
    desk.t.file(QStringLiteral("config/test-mimeapps.list"), "[Default Applications]\nimage/png=album.desktop;\n");
    // The plain list of the same folder still names the painter, so album can only come from the
    // desktop's own list.
    EXPECT_EQ(DesktopApplications().defaultApplication(typeNamed("image/png"))->id, QStringLiteral("album.desktop"));
    // other-mimeapps.list was not written, so the result names the places to look and not just the
    // files that exist. Only the first three are compared, those of the user's configuration
    // folder.
    EXPECT_EQ(DesktopApplications::mimeappsFiles().mid(0, 3),
              (QStringList{desk.t.at(QStringLiteral("config/test-mimeapps.list")),
                           desk.t.at(QStringLiteral("config/other-mimeapps.list")),
                           desk.t.at(QStringLiteral("config/mimeapps.list"))}));
    qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}

TEST(DesktopApplications, ExecBecomesAnArgumentListWithItsFieldCodesReplaced)
{
    DesktopApplication app;
    app.name = QStringLiteral("My Viewer");
    app.icon = QStringLiteral("viewer-icon");
    app.path = QStringLiteral("/apps/viewer.desktop");
    // Full of characters a shell would act on. It has to come out as one unchanged argument in
    // each case that can be launched.
    const QString file = QStringLiteral("/pics/a \"b\" $(rm -rf ~);`x`.png");
    // A line without a file code gets the file appended. %c, %k and %i stand for the name, the
    // entry's path and "--icon" with the icon as two arguments. The codes %d %D %n %N %v %m vanish
    // without leaving empty arguments. Single quotes do not quote, so they stay in the text.
    const struct {
        const char* exec;
        // An empty list means that the line cannot be launched.
        QStringList expected;
    } cases[] = {
        {"viewer %f", {"viewer", file}},
        {"viewer --open %U", {"viewer", "--open", file}},
        {"viewer --file=%u", {"viewer", "--file=" + file}},
        {"viewer", {"viewer", file}},
        {"\"/opt/my viewer/bin\" --title=%c %F", {"/opt/my viewer/bin", "--title=My Viewer", file}},
        {"sh -c \"echo \\\"\\$0\\\" \\\\ \" %f", {"sh", "-c", "echo \"$0\" \\ ", file}},
        {"viewer %i %k %f", {"viewer", "--icon", "viewer-icon", "/apps/viewer.desktop", file}},
        {"viewer 100%% %d %D %n %N %v %m %f", {"viewer", "100%", file}},
        {"viewer ''%f", {"viewer", "''" + file}},
        {"viewer %x %f", {}},          // a code the format does not have
        {"viewer %", {}},
        {"viewer \"open %f", {}},      // a quote left open
        {"%f", {}},                    // no program
        {"", {}},
    };
    for (const auto& c : cases) {
        app.exec = QString::fromUtf8(c.exec);
        EXPECT_EQ(DesktopApplications::launchArguments(app, file), c.expected) << c.exec;
    }
    // A relative path is made absolute; without a file the codes go away.
    app.exec = QStringLiteral("viewer %f");
    EXPECT_EQ(DesktopApplications::launchArguments(app, QStringLiteral("rel.png")),
              (QStringList{"viewer", QDir::currentPath() + QStringLiteral("/rel.png")}));
    EXPECT_EQ(DesktopApplications::launchArguments(app, QString()), QStringList{"viewer"});
}

TEST(DesktopApplications, ReadsAnEntryFileWithItsEscapes)
{
    XdgDesktop desk;
    // Two layers of escapes are undone in turn. The file holds a\sb, which becomes "a b" before
    // the line is split, so it yields two arguments. It also holds four backslashes between x and
    // y: the string layer leaves two, the quoting layer one.
    const QString path = desk.t.file(
        QStringLiteral("elsewhere/tool.desktop"),
        "# comment\n[Desktop Entry]\nType=Application\nName=Tool\nName[de]=Werkzeug\nIcon=/icons/tool.png\n"
        "Exec=tool --label=a\\sb \"x\\\\\\\\y\" %f\nPath=/work dir\nMimeType=text/plain;image/png\n"
        "[Desktop Action new]\nExec=other\nName=Other\n");
    const std::optional<DesktopApplication> app = DesktopApplications::applicationAtPath(path);
    // Guards the dereferences that follow.
    ASSERT_TRUE(app);
    // Outside an applications folder the id is just the file name, without "elsewhere".
    EXPECT_EQ(app->id, QStringLiteral("tool.desktop"));
    // The Name and Exec of the later action group must not override those of the main group.
    EXPECT_EQ(app->name, QStringLiteral("Tool"));
    EXPECT_EQ(app->icon, QStringLiteral("/icons/tool.png"));
    EXPECT_EQ(app->workingDirectory, QStringLiteral("/work dir"));
    // The last type counts even without a closing semicolon.
    EXPECT_EQ(app->mimeTypes, (QStringList{"text/plain", "image/png"}));
    EXPECT_EQ(DesktopApplications::launchArguments(*app, QStringLiteral("/f")),
              (QStringList{"tool", "--label=a", "b", "x\\y", "/f"}));
    EXPECT_FALSE(DesktopApplications::applicationAtPath(desk.t.at(QStringLiteral("missing.desktop"))));
    // An application entry without an Exec line is refused, just like a missing file.
    EXPECT_FALSE(DesktopApplications::applicationAtPath(desk.t.file(QStringLiteral("noexec.desktop"),
                                                                    "[Desktop Entry]\nType=Application\nName=N\n")));
}
