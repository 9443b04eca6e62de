// The result drawer without a display: renaming (never over another file),
// facts and folder sizes, the shared preview switches, the preview decision,
// and the Open With menu with its launch.
#include "ResultsSupport.h"

#include "foundation/GlobalState.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTOpenWithMenu.h"
#include "results/QBZTResultDrawer.h"
#include "results/ResultPreferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>

#include <QFontInfo>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// Exercises the result drawer and the Open With menu without a window, on real files in temporary
// trees that are wrapped as found items. A selection goes in through showExtraInfoForItem, which
// fills the facts and the preview and may start a folder walk on a worker; the tests wait for that
// walk or hold it with semaphores. Alerts are collected by a recording presenter, so a refusal is
// checked by its text and by the files left on disk. Preferences are published before a drawer is
// made, because the drawer and its helpers read them.
FoundItemPtr itemAt(const QString& path, bool folder = false)
{
    // The size is read from the disk here, so the file must already have its content. A folder
    // gets 0, since its size is counted by the drawer's own walk.
    TreeToCheck n;
    n.item.ref = FileRef::fromPath(path);
    n.item.setOriginalName(QFileInfo(path).fileName());
    n.item.dataSize = folder ? 0 : quint64(QFileInfo(path).size());
    n.item.isFolder = folder;
    return QBZTFoundItem::itemWithTreeNode(n, 1);
}

// Gives a marker for a file that cannot be opened, so a lost file is not mistaken for an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Empty when no alert was recorded, so a comparison fails instead of reading past the list.
QString lastAlertKeyText(const RecordingPresenter& p)
{
    return p.requests.isEmpty() ? QString() : p.requests.last().messageText;
}

// Takes the text from the same table as the alerts, so the checks hold in any language. The
// placeholder %@ is filled in only when a name is given.
QString errorText(const QString& key, const QString& name = {})
{
    QString t = StringTable::localized(key, QStringLiteral("Errors"));
    return name.isEmpty() ? t : t.replace(QStringLiteral("%@"), name);
}

} // namespace

TEST(ResultDrawerRename, RefusesBadNamesAndNeverOverwrites)
{
    PublishedPreferences prefs;
    RecordingPresenter alerts;
    TempTree t;
    const QString a = t.file(QStringLiteral("a.txt"), "AAA");
    const QString b = t.file(QStringLiteral("b.txt"), "BBB");
    QBZTResultDrawer drawer;
    const FoundItemPtr item = itemAt(a);

    // A path separator, the two names every directory reserves, an embedded NUL and 256
    // single-byte characters, one more than the 255 bytes a Linux file name may have.
    const QStringList bad{QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("."),
                          QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QString(256, QLatin1Char('n'))};
    for (const QString& name : bad) {
        SCOPED_TRACE(name.left(20).toStdString());
        // Cleared on each round, so the count of 1 below belongs to this name alone.
        alerts.requests.clear();
        EXPECT_FALSE(drawer.renameFile(item, name));
        ASSERT_EQ(alerts.requests.size(), 1);
        // Only the first eight characters are compared, so the rest of the shown message may
        // differ from the raw table text.
        EXPECT_TRUE(lastAlertKeyText(alerts).startsWith(errorText(QStringLiteral("BadFileNameErr")).left(8)));
        EXPECT_EQ(readAll(a), "AAA");
    }
    // A 255-byte name made of two-byte characters is over the limit too.
    EXPECT_FALSE(QBZTResultDrawer::checkNewName(QString(128, QChar(0xE9))).isEmpty());
    // U+00E9 takes two bytes in UTF-8: 127 of them make 254 and fit, while 128 make 256 and do
    // not. The limit is therefore counted in bytes, not characters.
    EXPECT_TRUE(QBZTResultDrawer::checkNewName(QString(127, QChar(0xE9))).isEmpty());

    // A taken name: both files stay as they were.
    alerts.requests.clear();
    EXPECT_FALSE(drawer.renameFile(item, QStringLiteral("b.txt")));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(lastAlertKeyText(alerts), errorText(QStringLiteral("FileNameToSaveAlreadyExist"), QStringLiteral("b.txt")));
    // Both contents are read back, because a rename that replaced b.txt would leave "AAA" there
    // and nothing at a.txt.
    EXPECT_EQ(readAll(a), "AAA");
    EXPECT_EQ(readAll(b), "BBB");

    // Empty or unchanged: nothing at all.
    alerts.requests.clear();
    EXPECT_FALSE(drawer.renameFile(item, QString()));
    EXPECT_FALSE(drawer.renameFile(item, QStringLiteral("a.txt")));
    // Neither call counts as an error: they return false without an alert.
    EXPECT_TRUE(alerts.requests.isEmpty());

    // A good name renames the file and the item.
    EXPECT_TRUE(drawer.renameFile(item, QStringLiteral("c d;'\".txt")));
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(a));
    // The space, semicolon and quotes, which a shell would interpret, arrive in the name
    // unchanged.
    EXPECT_EQ(readAll(t.at(QStringLiteral("c d;'\".txt"))), "AAA");
    // The item is updated in place, so whoever shares the pointer sees the new name.
    EXPECT_EQ(item->name(), QStringLiteral("c d;'\".txt"));
}

TEST(ResultDrawerFacts, EmptyMultipleAndFileFacts)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString f = t.file(QStringLiteral("f.bin"), QByteArray(3000, 'x'));
    QBZTResultDrawer drawer;
    EXPECT_TRUE(drawer.isEmptyView());
    EXPECT_EQ(drawer.infoString(), tr_(QStringLiteral("isEmptySelection")));

    const FoundItemPtr item = itemAt(f);
    drawer.showExtraInfoForItem({item, itemAt(t.file(QStringLiteral("g")))}, QStringLiteral("isMultipleSelection"), nullptr);
    EXPECT_TRUE(drawer.isEmptyView());
    EXPECT_EQ(drawer.infoString(), tr_(QStringLiteral("isMultipleSelection")));
    EXPECT_EQ(drawer.facts().name, tr_(QStringLiteral("unknown")));

    // The same message key is passed as for two items, yet the facts are shown: the key only
    // matters when the selection is not a single item.
    drawer.showExtraInfoForItem({item}, QStringLiteral("isMultipleSelection"), nullptr);
    EXPECT_FALSE(drawer.isEmptyView());
    EXPECT_EQ(drawer.facts().name, QStringLiteral("f.bin"));
    // The expected text is formed from the same two preferences the drawer uses, so the check does
    // not depend on their defaults.
    EXPECT_EQ(drawer.facts().size, QBNumberUtilities::sharedControl().sizeToFormatString(
                                        item->size(), qint16(resultprefs::integerValue(QStringLiteral("Size Scale"), 0)),
                                        resultprefs::boolValue(QStringLiteral("Double Precision"), false)));
    EXPECT_FALSE(drawer.facts().icon.isNull());
    EXPECT_EQ(drawer.path(), f);
}

TEST(ResultDrawerFacts, FolderSizeJobsAndCache)
{
    PublishedPreferences prefs;
    TempTree t;
    t.file(QStringLiteral("d/one"), "1");
    t.file(QStringLiteral("d/sub/two"), "22");
    const QString d = t.at(QStringLiteral("d"));
    const QString file = t.file(QStringLiteral("plain.txt"), "hello");
    QBZTResultDrawer drawer;
    const FoundItemPtr folder = itemAt(d, true);

    // Switch off: "-".
    drawer.showExtraInfoForItem({folder}, {}, nullptr);
    EXPECT_EQ(drawer.facts().size, QStringLiteral("-"));

    // Switch on: the size and the count (1 folder, 2 files).
    drawer.calcSizeAction(true);
    // The walk runs on a worker and the text gains this ending only with its result, so the wait
    // covers the whole walk.
    ASSERT_TRUE(waitUntil([&] { return drawer.facts().size.endsWith(QStringLiteral(" items")); }));
    // One folder and two files make 3; d itself is not counted.
    EXPECT_TRUE(drawer.facts().size.contains(QStringLiteral(" - 3 ")));
    const QVariantMap entry = drawer.folderSizeEntry(folder);
    EXPECT_EQ(entry.value(QStringLiteral("folders")).toInt(), 1);
    EXPECT_EQ(entry.value(QStringLiteral("files")).toInt(), 2);
    const QString shown = drawer.facts().size;

    // Reselecting shows the cached text at once.
    drawer.showExtraInfoForItem({itemAt(file)}, {}, nullptr);
    drawer.showExtraInfoForItem({folder}, {}, nullptr);
    // There is no wait after coming back to the folder, so only the cached text can match; a new
    // walk would not have delivered yet.
    EXPECT_EQ(drawer.facts().size, shown);

    // A slow folder's job never writes into the next selection's field.
    for (int i = 0; i < 3000; ++i)
        t.file(QStringLiteral("big/%1/f%2").arg(i % 50).arg(i), "x");
    // 3000 files spread over 50 folders, 60 in each, make the walk long enough to be overtaken by
    // the next selection.
    const FoundItemPtr big = itemAt(t.at(QStringLiteral("big")), true);
    const FoundItemPtr plain = itemAt(file);
    drawer.showExtraInfoForItem({big}, {}, nullptr);
    // Follows at once, without waiting, so the walk of the big folder is left behind while its
    // result is outstanding.
    drawer.showExtraInfoForItem({plain}, {}, nullptr);
    const QString fileSize = drawer.facts().size;
    // The condition is never true, so this simply runs the event loop for 700 ms and gives a late
    // result the chance to arrive.
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(drawer.facts().size, fileSize);
    EXPECT_FALSE(drawer.isSpinning());
    // The abandoned walk leaves no cache entry either, so a partial size cannot be shown when the
    // folder is selected again.
    EXPECT_TRUE(drawer.folderSizeEntry(big).isEmpty());
}

TEST(ResultDrawerFacts, SwitchingSizesOffDuringAWalkShowsNoSize)
{
    PublishedPreferences prefs;
    TempTree t;
    t.file(QStringLiteral("d/one"), "1");
    const FoundItemPtr folder = itemAt(t.at(QStringLiteral("d")), true);
    // The walk is held before it starts until the test lets it go.
    QSemaphore entered, go;
    // The hook runs on the worker: it reports that the walk has been reached and then blocks until
    // the test releases it. This fixes an order that would otherwise depend on timing.
    QBZTResultDrawer::setFolderWalkWillStart([&] {
        entered.release();
        go.acquire();
    });
    QBZTResultDrawer drawer;
    // Switched on before the selection, so selecting the folder is what starts the walk.
    drawer.calcSizeAction(true);
    drawer.showExtraInfoForItem({folder}, {}, nullptr);
    // Waits up to five seconds for the worker to be inside the hook; only then is switching off
    // certain to fall in the middle of a walk.
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    ASSERT_TRUE(drawer.isSearching());
    drawer.calcSizeAction(false);
    EXPECT_EQ(drawer.facts().size, QStringLiteral("-"));
    EXPECT_FALSE(drawer.isSpinning());
    // The worker is let go first and the hook removed after. If the hook stayed, the walk started
    // further down would block on a semaphore that nobody releases.
    go.release();
    QBZTResultDrawer::setFolderWalkWillStart({});
    waitUntil([&] { return !drawer.isSearching(); });
    // Delivers whatever the stopped walk may have queued, so the check below would see a size
    // written late.
    QCoreApplication::processEvents();
    EXPECT_EQ(drawer.facts().size, QStringLiteral("-")) << "the stopped walk wrote its size";

    // A walk that has ended keeps its size when the box goes off.
    drawer.calcSizeAction(true);
    // With the hook gone, switching on again walks the folder that is still selected.
    ASSERT_TRUE(waitUntil([&] { return drawer.facts().size.endsWith(QStringLiteral(" items")); }));
    const QString shown = drawer.facts().size;
    drawer.calcSizeAction(false);
    EXPECT_EQ(drawer.facts().size, shown);
}

TEST(ResultDrawerChecks, ShowPreviewReachesEveryDrawer)
{
    PublishedPreferences prefs;
    QBZTResultDrawer one;
    QBZTResultDrawer two;
    one.checksAction(1, true);
    // The second drawer learns of the change through the event loop, so its state is waited for.
    ASSERT_TRUE(waitUntil([&] { return two.isAutoPlay(); }));
    one.checksAction(0, false);
    ASSERT_TRUE(waitUntil([&] { return !two.isShowPreview(); }));
    EXPECT_FALSE(one.isShowPreview());
    // The default passed is true, so false can only come from a stored value.
    EXPECT_FALSE(resultprefs::boolValue(QStringLiteral("Show Preview"), true));
}

TEST(ResultDrawerPreview, SizeLimitTextFontAndIcon)
{
    PublishedPreferences prefs;
    resultprefs::setObject(qint64(5), QStringLiteral("Max size to preview"));
    TempTree t;
    // Six million bytes exceed a limit of 5 whether the divider is 1000 (5,000,000) or 1024
    // (5,242,880).
    const QString big = t.file(QStringLiteral("big.txt"), QByteArray(6 * 1000 * 1000, 'a'));
    const QString html = t.file(QStringLiteral("page.html"),
                                "<html><body><img src=\"http://example.invalid/x.png\">hi</body></html>");
    QBZTResultDrawer drawer;
    drawer.setOpen(true);

    const FoundItemPtr item = itemAt(big);
    drawer.showExtraInfoForItem({item}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Anyway);
    // The preference counts megabytes in the program's own divider: with 1000 the limit is 1000 x
    // 1000 x 5 = 5,000,000 bytes.
    const quint64 limit = quint64(SizeDivider()) * quint64(SizeDivider()) * 5;
    EXPECT_EQ(QBZTResultDrawer::previewLimit(), limit);
    EXPECT_TRUE(drawer.preview().anywayText.contains(
        QBNumberUtilities::sharedControl().sizeToFormatString(limit, 4, false)));
    drawer.anywayAction();
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Text);
    // The file holds only the letter a, one byte each, so characters and bytes can be compared
    // directly.
    EXPECT_EQ(drawer.preview().text.size(), qsizetype(limit));   // read up to the limit
    // The next selection applies the limit again.
    drawer.showExtraInfoForItem({item}, {}, nullptr);
    EXPECT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Anyway);

    // Markup stays markup.
    drawer.showExtraInfoForItem({itemAt(html)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Text);
    // The tag is still in the text, so the page is shown as source and its image address is not
    // loaded as HTML.
    EXPECT_TRUE(drawer.preview().text.contains(QStringLiteral("<img src=")));

    // A folder: the 512 x 512 icon.
    drawer.showExtraInfoForItem({itemAt(t.folder(QStringLiteral("dir")), true)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Icon);
    EXPECT_EQ(drawer.preview().image.size(), QSize(512, 512));

    // A closed drawer previews nothing.
    drawer.setOpen(false);
    drawer.showExtraInfoForItem({itemAt(html)}, {}, nullptr);
    EXPECT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::None);
}

TEST(ResultDrawerPreview, ATextShownAnywaySaysWhereItWasCut)
{
    PublishedPreferences prefs;
    prefs.prefs().setObject(1, "Max size to preview");
    TempTree t;
    QBZTResultDrawer drawer;
    drawer.setOpen(true);
    // Read after the preference is set to 1, since the limit follows it.
    const quint64 limit = QBZTResultDrawer::previewLimit();
    const QString limitText = QBNumberUtilities::sharedControl().sizeToFormatString(limit, 4, false);
    struct Case {
        quint64 size;
        bool cut;
    };
    // The sizes sit on both sides of the limit. With a divider of 1000 they are 1,100,000,
    // 1,000,000 and 999,999 bytes, and only the first loses text; a file of exactly the limit is
    // whole and gets no note.
    for (const Case& c : {Case{limit + 100000, true}, Case{limit, false}, Case{limit - 1, false}}) {
        SCOPED_TRACE(c.size);
        const QString text = t.file(QStringLiteral("long%1.txt").arg(c.size), QByteArray(qsizetype(c.size), 'a'));
        drawer.showExtraInfoForItem({itemAt(text)}, {}, nullptr);
        // Only files over the limit stop at the question, so the button is pressed just for those
        // and all three cases end as text.
        if (drawer.preview().kind == QBZTPreviewState::Kind::Anyway)
            drawer.anywayAction();
        ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Text);
        // The shown length is the smaller of the two: the limit for the first case, the full size
        // for the others.
        EXPECT_EQ(quint64(drawer.preview().text.size()), std::min(c.size, limit));
        EXPECT_EQ(!drawer.preview().textNote.isEmpty(), c.cut) << drawer.preview().textNote.toStdString();
        if (c.cut)
            EXPECT_TRUE(drawer.preview().textNote.contains(limitText)) << drawer.preview().textNote.toStdString();
    }
}

TEST(ResultDrawerPreview, FontFileShowsOneBlockPerFace)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The test needs this installed font, so it is skipped on machines without it and does not
    // fail there.
    if (!QFileInfo::exists(font))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    PublishedPreferences prefs;
    QBZTResultDrawer drawer;
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({itemAt(font)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Font);
    ASSERT_EQ(drawer.preview().fontBlocks.size(), 1);
    EXPECT_EQ(drawer.preview().fontBlocks[0].family, QStringLiteral("DejaVu Sans"));
    // Its name, the capitals, the small letters, the digits.
    EXPECT_EQ(drawer.preview().fontBlocks[0].lines,
              (QStringList{drawer.preview().fontBlocks[0].displayName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                           "abcdefghijklmnopqrstuvwxyz", "0123456789"}));
}

TEST(ResultDrawerPreview, ABoldOrObliqueFontFileIsDrawnInItsOwnFaceAndTitledByItsFullName)
{
    const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    if (!QFileInfo::exists(dir + "DejaVuSans-BoldOblique.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    PublishedPreferences prefs;
    QBZTResultDrawer drawer;
    drawer.setOpen(true);
    // The plain face has the style "Book", but its title leaves that out, so a title cannot be
    // made by joining family and style.
    const struct {
        const char* file;
        const char* style;
        const char* title;
    } faces[] = {{"DejaVuSans-Bold.ttf", "Bold", "DejaVu Sans Bold"},
                 {"DejaVuSans-BoldOblique.ttf", "Bold Oblique", "DejaVu Sans Bold Oblique"},
                 {"DejaVuSans.ttf", "Book", "DejaVu Sans"}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.file);
        drawer.showExtraInfoForItem({itemAt(dir + f.file)}, {}, nullptr);
        ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Font);
        ASSERT_EQ(drawer.preview().fontBlocks.size(), 1);
        // A reference into the drawer's current preview; it is used only before the next selection
        // replaces that preview.
        const QBZTFontSampleBlock& b = drawer.preview().fontBlocks[0];
        EXPECT_EQ(b.family, QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(b.styleName, QString::fromLatin1(f.style));
        EXPECT_EQ(b.displayName, QString::fromLatin1(f.title));
        EXPECT_EQ(b.lines.value(0), QString::fromLatin1(f.title));
        // The sample is drawn in that face.
        QFont font(b.family);
        // The family is the same for all three files, so the style name is what tells the faces
        // apart.
        font.setStyleName(b.styleName);
        // QFontInfo describes the font actually matched, so a substitute face would show up here.
        EXPECT_EQ(QFontInfo(font).styleName(), QString::fromLatin1(f.style));
    }
}

namespace {

// A fake desktop whose text/plain files open with editor.desktop.
struct FakeDesktop : XdgDesktop {
    // The base class is built first, so its temporary tree already exists when the body writes the
    // default application into it.
    FakeDesktop()
    {
        t.file(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop;\n");
    }
};

} // namespace

TEST(OpenWithMenu, DefaultAddedNewestFirstAndRemove)
{
    PublishedPreferences prefs;
    RecordingPresenter alerts;
    FakeDesktop desk;
    const QString editor = desk.entry(QStringLiteral("editor.desktop"), QStringLiteral("Fine Editor"),
                                      QStringLiteral("true %f"), QStringLiteral("text/plain;"));
    const QString viewer = desk.entry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"),
                                      QStringLiteral("true %f"), QStringLiteral("text/plain;"));
    // Lists only image/png, so it does not claim the text document and adding it must raise the
    // question.
    const QString other = desk.entry(QStringLiteral("other.desktop"), QStringLiteral("Other"),
                                     QStringLiteral("true %f"), QStringLiteral("image/png;"));
    const QString doc = desk.t.file(QStringLiteral("doc.txt"), "text");
    QBZTOpenWithMenu& m = QBZTOpenWithMenu::sharedControl();

    EXPECT_EQ(m.defaultApplicationForPath(doc), editor);
    // Additions are stored under the default application's entry name, so documents with the same
    // default share one list.
    EXPECT_EQ(m.keyFromPath(doc), QStringLiteral("editor.desktop"));
    EXPECT_TRUE(m.addApplication(viewer, doc));
    // An application whose entry does not list the type asks first; Cancel adds nothing.
    EXPECT_FALSE(m.addApplication(other, doc, [] { return 0; }));
    // The callback stands in for the alert's answer: 0 cancels and 1 confirms. The calls for
    // removing use the same values.
    EXPECT_TRUE(m.addApplication(other, doc, [] { return 1; }));

    const QList<QBZTOpenWithEntry> menu = m.openWithMenu(doc);
    // Reduces the menu to titles, with "-" for separators, so order and grouping are compared in
    // one step.
    QStringList shape;
    for (const QBZTOpenWithEntry& e : menu)
        shape << (e.kind == QBZTOpenWithEntry::Kind::Separator ? QStringLiteral("-") : e.title);
    // Other was added after Viewer and stands above it, and each added application is followed by
    // its own remove entry.
    EXPECT_EQ(shape, (QStringList{QStringLiteral("Fine Editor (default)"), QStringLiteral("-"), QStringLiteral("Other"),
                                  tr_(QStringLiteral("Remove_String")) + QStringLiteral("Other..."),
                                  QStringLiteral("Viewer"),
                                  tr_(QStringLiteral("Remove_String")) + QStringLiteral("Viewer..."),
                                  QStringLiteral("-"), tr_(QStringLiteral("Add"))}));
    EXPECT_EQ(menu[0].applURL, QUrl::fromLocalFile(editor));
    EXPECT_FALSE(menu[0].alternate);
    // The remove entry is marked as the alternate of the application above it, while the default
    // application has none.
    EXPECT_TRUE(menu[3].alternate);
    EXPECT_EQ(menu.last().tag, 1000);

    // Adding the default application, or one already there.
    alerts.requests.clear();
    EXPECT_FALSE(m.addApplication(editor, doc));
    EXPECT_FALSE(m.addApplication(viewer, doc));
    // One alert for the default application and one for the application already in the list.
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(alerts.requests[0].messageText, errorText(QStringLiteral("AppAlreadySavedErr")));

    // Removing both leaves an empty array under the key.
    EXPECT_TRUE(m.removeApplication(other, doc, [] { return 1; }));
    // Cancelling keeps the entry, which is why the same removal can succeed on the next line.
    EXPECT_FALSE(m.removeApplication(viewer, doc, [] { return 0; }));
    EXPECT_TRUE(m.removeApplication(viewer, doc, [] { return 1; }));
    const QVariantMap custom = resultprefs::dictionary(QStringLiteral("Custom Applications"));
    // The key stays with an empty list, so readers must be ready for a key without applications.
    ASSERT_TRUE(custom.contains(QStringLiteral("editor.desktop")));
    EXPECT_TRUE(custom.value(QStringLiteral("editor.desktop")).toList().isEmpty());

    // A folder and a document without a default application: the placeholder.
    for (const QString& p : {desk.t.folder(QStringLiteral("plain")), desk.t.file(QStringLiteral("x.unknownext"), "\x01\x02")}) {
        const QList<QBZTOpenWithEntry> none = m.openWithMenu(p);
        // The placeholder comes first and the last of the three entries is disabled as well: with
        // no default application there is no key to store an addition under.
        ASSERT_EQ(none.size(), 3);
        EXPECT_EQ(none[0].tag, -1000);
        EXPECT_FALSE(none[0].enabled);
        EXPECT_FALSE(none[2].enabled);
    }
}

TEST(OpenWithMenu, OpensWithAnArgumentListNeverAShell)
{
    PublishedPreferences prefs;
    RecordingPresenter alerts;
    FakeDesktop desk;
    const QString out = desk.t.at(QStringLiteral("args.out"));
    // The script writes each argument it receives on a line of its own in brackets, so the output
    // shows how many there were and where each began and ended.
    const QString script = desk.t.file(QStringLiteral("record.sh"),
                                       QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '%1'\n")
                                           .arg(out)
                                           .toUtf8());
    // The file has to be executable by its owner, or the launch would fail before any argument is
    // passed.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString app = desk.entry(QStringLiteral("rec.desktop"), QStringLiteral("Recorder"), script + QStringLiteral(" %f"),
                                   QStringLiteral("text/plain;"));
    // The spaces, quotes and semicolon would break the name into several words or commands if it
    // passed through a shell.
    const QString doc = desk.t.file(QStringLiteral("a name \"with\" 'quotes'; rm -rf x.txt"), "t");
    EXPECT_EQ(QBZTOpenWithMenu::sharedControl().openItemWithApplication(app, doc), 0);
    // The shell creates the output file before the loop writes to it, so its size is checked and
    // not just its existence. The launch does not wait for the program to finish.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(out).size() > 0; }));
    // A single bracketed line means the whole path arrived as one argument; split at its spaces it
    // would give several.
    EXPECT_EQ(readAll(out), QStringLiteral("[%1]\n").arg(doc).toUtf8());

    // An entry whose program is missing reports its status.
    const QString broken = desk.entry(QStringLiteral("broken.desktop"), QStringLiteral("Broken"),
                                      QStringLiteral("/nonexistent/program %f"), QStringLiteral("text/plain;"));
    EXPECT_NE(QBZTOpenWithMenu::sharedControl().openItemWithApplication(broken, doc), 0);
    // The only alert belongs to the missing program, so the successful launch before it raised
    // none.
    EXPECT_EQ(alerts.requests.size(), 1);
}
