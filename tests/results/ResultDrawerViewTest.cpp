// The drawer's widgets over its logic: the result window's Info item opens
// the dock, a refused rename puts the name back in the field, the Open With
// submenu swaps its items for their remove items while Alt is held, and the
// Quick Look window follows the drawer.
#include "ResultsSupport.h"

#include "platform/StringTable.h"
#include "results/QBZTResultDrawer.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBZTPreviewController.h"
#include "results/ui/QBZTResultDrawerView.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QBuffer>
#include <QCoreApplication>
#include <QLabel>
#include <QWindow>
#include <QGuiApplication>
#include <QTest>
#include <QLineEdit>
#include <QToolButton>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// Builds the found item the drawer is given in these tests, with serial 1. The size is read from
// disk at this moment, so the file has to exist before the call; QFileInfo reports 0 for a missing
// one.
FoundItemPtr viewItemAt(const QString& path)
{
    TreeToCheck n;
    n.item.ref = FileRef::fromPath(path);
    n.item.setOriginalName(QFileInfo(path).fileName());
    n.item.dataSize = quint64(QFileInfo(path).size());
    return QBZTFoundItem::itemWithTreeNode(n, 1);
}

} // namespace

TEST(ResultDrawerView, InfoItemOpensTheDockOfTheWindow)
{
    // Declared before the window, so it is destroyed after it: locals go in reverse order, and the
    // window may still reach for its settings while it closes.
    PublishedPreferences prefs;
    QBZTResultWindow window;
    window.show();
    ASSERT_NE(window.drawerView(), nullptr);
    EXPECT_FALSE(window.drawerView()->isVisible());
    auto* info = window.findChild<QToolButton*>(QStringLiteral("toolbarItem11"));
    ASSERT_NE(info, nullptr);
    info->setEnabled(true);   // the toolbar works while the window is active
    info->click();
    EXPECT_TRUE(window.drawerView()->isVisible());
    // One click has to change two things, the dock on screen and the stored setting, so the
    // setting is read back from the preferences and not from the drawer.
    EXPECT_TRUE(resultprefs::dictionary(QStringLiteral("Result Drawer Settings")).value(QStringLiteral("Is Open")).toBool());
    info->click();
    EXPECT_FALSE(window.drawerView()->isVisible());
}

TEST(ResultDrawerView, RefusedRenameRestoresTheField)
{
    PublishedPreferences prefs;
    RecordingPresenter alerts;
    TempTree t;
    const QString a = t.file(QStringLiteral("a.txt"), "A");
    // The second file makes the later rename impossible: "b.txt" is already taken in the same
    // folder as "a.txt". Only its presence matters, so the returned path is dropped.
    t.file(QStringLiteral("b.txt"), "B");
    QBZTResultDrawer drawer;
    QBZTResultDrawerView view(&drawer);
    view.show();
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({viewItemAt(a)}, {}, nullptr);
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("a.txt"));
    view.nameField()->setText(QStringLiteral("b.txt"));
    // QLineEdit::setText clears the modified flag, which typing would have set. It is set by hand
    // so that the field looks edited by the user.
    view.nameField()->setModified(true);
    // The signal is emitted directly, which spares the test a focus change or a Return key. The
    // drawer has refused and put the old name back by the time emit returns, because the next line
    // reads the field without waiting.
    emit view.nameField()->editingFinished();
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("a.txt"));
    EXPECT_EQ(alerts.requests.size(), 1);
    // The refusal must leave the disk alone too: the file is still found under its old name.
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST(ResultDrawerView, QuickLookWindowFollowsTheDrawer)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString a = t.file(QStringLiteral("note.txt"), "hello");
    QBZTResultDrawer drawer;
    QBZTQuickLookWindow ql(&drawer, nullptr);
    drawer.showExtraInfoForItem({viewItemAt(a)}, {}, nullptr);
    // The same call shows and hides. This first one opens the window; the one at the end of the
    // test, made while it is visible, closes it.
    drawer.quickLookAction();
    EXPECT_TRUE(ql.isVisible());
    EXPECT_EQ(ql.windowTitle(), QStringLiteral("note.txt"));
    // Another application becomes active: asleep; the window returns with the result window.
    drawer.applicationDidDeactivate();
    EXPECT_FALSE(ql.isVisible());
    // No second quickLookAction is needed here: hiding on deactivation keeps the wish to show
    // Quick Look, and the key window brings it back.
    drawer.windowDidBecomeKey();
    EXPECT_TRUE(ql.isVisible());
    drawer.quickLookAction();
    EXPECT_FALSE(ql.isVisible());
}

TEST(ResultDrawerView, QuickLookClosesWithEscapeOrSpaceAndFollowsTheKeyResultWindow)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString a = t.file(QStringLiteral("note.txt"), "hello");

    // Escape and the space bar close it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Space}) {
        // A new drawer and window for each key, so the space bar starts from the same closed state
        // as Escape did and not from what the first pass left behind.
        QBZTResultDrawer drawer;
        QBZTQuickLookWindow ql(&drawer, nullptr);
        drawer.showExtraInfoForItem({viewItemAt(a)}, {}, nullptr);
        drawer.quickLookAction();
        ASSERT_TRUE(ql.isVisible());
        QTest::keyClick(&ql, key);
        // The key goes to the Quick Look window, yet the drawer's own state must change with it.
        // Checking visibility alone would miss a window that closed without telling the drawer.
        EXPECT_FALSE(drawer.quickLookShown()) << "key " << int(key);
        EXPECT_FALSE(ql.isVisible()) << "key " << int(key);
    }

    // Two result windows and a window that is not one.
    QBZTResultWindow one, two;
    QWidget other;
    // The list in braces needs one element type, hence the casts of the two result windows to
    // QWidget*; &other already has it.
    for (QWidget* w : {static_cast<QWidget*>(&one), static_cast<QWidget*>(&two), &other}) {
        w->resize(500, 400);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Active: the window, or the Quick Look window it brought up.
    const auto activate = [](QWidget* w) {
        // activateWindow only asks the window system, which answers later. The focus window is
        // therefore polled for up to 3 seconds and the outcome returned for the caller to assert.
        w->activateWindow();
        return waitUntil([w] {
            QWindow* f = QGuiApplication::focusWindow();
            // The cast gives null for the plain widget, so only its own handle counts there. A
            // result window may lose the focus at once to the Quick Look window it shows, and that
            // counts as active too.
            auto* r = qobject_cast<QBZTResultWindow*>(w);
            return f == w->windowHandle() || (r && r->quickLookWindow() && f == r->quickLookWindow()->windowHandle());
        }, 3000);
    };
    ASSERT_TRUE(activate(&one));
    one.resultDrawer()->quickLookAction();
    ASSERT_TRUE(one.quickLookWindow()->isVisible());
    // The other result window becomes key: Quick Look is its own.
    ASSERT_TRUE(activate(&two));
    EXPECT_FALSE(one.quickLookWindow()->isVisible());
    EXPECT_TRUE(two.quickLookWindow()->isVisible());
    // Nobody called quickLookAction on the second window's drawer. Its shown state came over with
    // the activation, which is what lets it be hidden and restored in the steps below.
    EXPECT_TRUE(two.resultDrawer()->quickLookShown());
    // A window that is not a result window: ordered out.
    ASSERT_TRUE(activate(&other));
    EXPECT_FALSE(two.quickLookWindow()->isVisible());
    EXPECT_FALSE(one.quickLookWindow()->isVisible());
    // Back to a result window: it comes back there.
    ASSERT_TRUE(activate(&one));
    EXPECT_TRUE(one.quickLookWindow()->isVisible());
    EXPECT_FALSE(two.quickLookWindow()->isVisible());
    // Escape in the result window closes it as well.
    one.activateWindow();
    // Stricter than the activate helper: the focus must be on the result window itself. With Quick
    // Look focused, this would only repeat the Escape case from the top of the test.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == one.windowHandle(); }, 3000));
    QTest::keyClick(&one, Qt::Key_Escape);
    EXPECT_FALSE(one.resultDrawer()->quickLookShown());
    EXPECT_FALSE(one.quickLookWindow()->isVisible());
    // The windows are destroyed at the end of the test in reverse order of declaration, so both
    // settings are put in place for the pair before that happens.
    for (QBZTResultWindow* w : {&one, &two}) {
        w->panel().setShowWindowTerminated(true);
        prefs.prefs().setObject(false, "Ask Close Window");
    }
}

TEST(ResultDrawerView, OpenWithMenuShowsRemoveItemsWhileAltIsHeld)
{
    PublishedPreferences prefs;
    XdgDesktop desk;
    TempTree& t = desk.t;
    // Makes ed.desktop the default for plain text. The entry itself is written a few lines later,
    // which is early enough because the menu is built only by rebuild().
    t.file(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=ed.desktop;\n");
    const auto entry = [&](const QString& id, const QString& name) {
        return desk.entry(id, name, QStringLiteral("true %f"), QStringLiteral("text/plain;"));
    };
    entry(QStringLiteral("ed.desktop"), QStringLiteral("Ed"));
    const QString more = entry(QStringLiteral("more.desktop"), QStringLiteral("More"));
    const QString doc = t.file(QStringLiteral("doc.txt"), "text");
    // Adds the second application for this document. The item it yields is the one that has a
    // remove item to swap with; the default application has none.
    ASSERT_TRUE(QBZTOpenWithMenu::sharedControl().addApplication(more, doc));

    QBZTOpenWithQMenu menu([doc] { return doc; });
    // The menu is never popped up in this test, so its contents are built by an explicit call.
    menu.rebuild();
    // Hidden actions are left out, so an item and its alternate may both sit in the menu while the
    // list holds just what a user would see. A separator is written as "-".
    const auto visibleTitles = [&] {
        QStringList out;
        for (QAction* a : menu.actions())
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    const QString add = tr_(QStringLiteral("Add"));
    const QString remove = tr_(QStringLiteral("Remove_String")) + QStringLiteral("More...");
    EXPECT_EQ(visibleTitles(), (QStringList{QStringLiteral("Ed (default)"), QStringLiteral("-"), QStringLiteral("More"),
                                            QStringLiteral("-"), add}));
    // Stands for holding Alt, with no key event sent. Of the five entries only the third changes,
    // from "More" to its remove title; the default item, both separators and "Add" stay.
    menu.setAlternatesShown(true);
    EXPECT_EQ(visibleTitles(), (QStringList{QStringLiteral("Ed (default)"), QStringLiteral("-"), remove,
                                            QStringLiteral("-"), add}));
}

namespace {

// A short PCM WAV file: 0.2 s of silence, 8 kHz mono 8-bit.
QByteArray silentWav()
{
    // With one byte per sample this is also the length of the data chunk in bytes: 1600 samples at
    // 8000 per second last 0.2 s.
    const quint32 samples = 1600;
    QByteArray b;
    // WAV numbers are little-endian. Shifting out the low byte first gives that on every host:
    // 8000 is 0x1F40 and goes out as 40 1F 00 00.
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF)); };
    const auto u16 = [&](quint16 v) { b.append(char(v & 0xFF)); b.append(char(v >> 8)); };
    b.append("RIFF");
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8
    // for the data header and then the samples. That makes 1636 here, in a file of 1644 bytes.
    u32(36 + samples);
    b.append("WAVEfmt ");
    // Length of the format chunk's body, which is the next six fields: 2 + 2 + 4 + 4 + 2 + 2 = 16
    // bytes.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second: 8000 samples, one channel, one byte each. It equals the sample rate above
    // only because a frame is a single byte.
    u32(8000);
    u16(1);
    u16(8);
    b.append("data");
    u32(samples);
    // Eight-bit WAV samples are unsigned, so silence is the middle value 0x80; zeros would be a
    // constant full deflection.
    b.append(QByteArray(int(samples), char(0x80)));
    return b;
}

} // namespace

TEST(ResultDrawerView, OptionsStayInReachAndAutoPlayIsOfferedForMediaOnly)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString wav = t.file(QStringLiteral("quiet.wav"), silentWav());
    const QString text = t.file(QStringLiteral("note.txt"), "hello");
    QBZTResultDrawer drawer;
    QBZTResultDrawerView view(&drawer);
    view.show();
    drawer.setOpen(true);
    auto* options = view.findChild<QToolButton*>(QStringLiteral("disclosure3"));
    auto* preview = view.findChild<QCheckBox*>(QStringLiteral("previewCheck"));
    auto* autoPlay = view.findChild<QCheckBox*>(QStringLiteral("autoPlayCheck"));
    ASSERT_TRUE(options && preview && autoPlay);

    struct Case {
        QString path;
        bool autoPlayShown;
    };
    for (const bool optionsOpen : {true, false}) {
        // A click toggles, so it is made only when the section is not yet in the wanted state. The
        // first pass thus works whichever state the drawer starts in.
        if (options->isChecked() != optionsOpen)
            options->click();
        // The fallback is true, so the open pass would also hold with nothing stored. The closed
        // pass is the one that proves the click was written.
        EXPECT_EQ(resultprefs::boolValue(QStringLiteral("Drawer Options is Opened"), true), optionsOpen);
        for (const Case& c : {Case{wav, true}, Case{text, false}}) {
            SCOPED_TRACE((QFileInfo(c.path).fileName() + (optionsOpen ? " open" : " closed")).toStdString());
            drawer.showExtraInfoForItem({viewItemAt(c.path)}, {}, nullptr);
            // isVisibleTo asks about hiding between the widget and the view, so it notices a
            // parent section that was folded away together with the check box.
            EXPECT_TRUE(preview->isVisibleTo(&view));
            EXPECT_EQ(autoPlay->isVisibleTo(&view), c.autoPlayShown);
        }
    }
}

TEST(ResultDrawerView, DatesAreFittedToTheirFieldSoAWideDrawerShowsTheTime)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString a = t.file(QStringLiteral("note.txt"), "hello");
    QBZTResultDrawer drawer;
    QBZTResultDrawerView view(&drawer);
    view.show();
    drawer.setOpen(true);
    const FoundItemPtr item = viewItemAt(a);
    drawer.showExtraInfoForItem({item}, {}, nullptr);
    auto* modified = view.findChild<QLabel*>(QStringLiteral("modifiedFld"));
    ASSERT_TRUE(modified);
    // Wide, narrow, wide again: the third pass checks that the longer text comes back after the
    // field had been too small for it.
    for (const int width : {700, 260, 700}) {
        view.resize(width, 700);
        QCoreApplication::processEvents();
        // The drawer formats the date from the size it was last told. Until that equals the
        // label's real width, the text may still belong to the previous pass.
        ASSERT_TRUE(waitUntil([&] { return drawer.dateFieldSize().width() == modified->width(); }));
        // The expected text is computed from the label's actual size, so the test does not depend
        // on how much of the 700 or 260 pixels the layout gives it.
        const QString fitted = QBZTFoundItem::formattedDate(item->dateModified(), QRectF(QPointF(), QSizeF(modified->size())));
        EXPECT_EQ(drawer.facts().modified, fitted) << width;
        EXPECT_EQ(modified->text(), fitted) << width;
        if (width == 700) {
            EXPECT_GE(modified->width(), 220);
            EXPECT_EQ(fitted, QBZTFoundItem::formattedDate(item->dateModified(), QRectF(0, 0, 400, 17)))
                << "a wide field shows the date with its time";
        }
    }
}

namespace {

// MPEG-4 stores numbers with the high byte first. The shifts run 24, 16, 8, 0, so 20 becomes 00 00
// 00 14.
QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

// The size in front counts its own 4 bytes and the 4 of the type, hence the 8. An atom with the
// 12-byte body of the "Song" tag says 20. Nesting works by passing finished atoms as the body, so
// inner ones are built first.
QByteArray atom(const QByteArray& type, const QByteArray& body)
{
    return be32(quint32(8 + body.size())) + type + body;
}

// An MPEG-4 audio file whose tags hold a title and a cover picture.
QByteArray m4aWithCover(const QImage& cover)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    cover.save(&buf, "PNG");
    const auto data = [](const QByteArray& v, quint32 type) { return atom("data", be32(type) + be32(0) + v); };
    // The explicit length and the raw byte 0xA9 keep this type at four bytes; the same sign in
    // UTF-8 would take two and shift all that follows. In the data atoms, 1 goes with the text and
    // 14 with the PNG.
    const QByteArray items = atom(QByteArray("\xA9nam", 4), data("Song", 1)) + atom("covr", data(png, 14));
    const QByteArray hdlr = atom("hdlr", be32(0) + be32(0) + "mdirappl" + QByteArray(9, '\0'));
    // Unlike "udta" and "moov", "meta" has four bytes of version and flags before its children, so
    // a zero word precedes the handler.
    const QByteArray meta = atom("meta", be32(0) + hdlr + atom("ilst", items));
    return atom("ftyp", QByteArray("M4A ") + be32(0) + "M4A mp42isom") + atom("moov", atom("udta", meta))
           + atom("mdat", QByteArray(64, '\0'));
}

} // namespace

TEST(ResultDrawerView, ASongShowsItsCoverAndQuickLookPlaysMoviesAndSounds)
{
    PublishedPreferences prefs;
    TempTree t;
    // Width and height differ, so a cover with its sides exchanged would not pass the size check
    // below.
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString song = t.file(QStringLiteral("song.m4a"), m4aWithCover(red));
    const QString wav = t.file(QStringLiteral("quiet.wav"), silentWav());
    QBZTResultDrawer drawer;
    QBZTResultDrawerView view(&drawer);
    view.show();
    drawer.setOpen(true);

    // The drawer: the cover beside the song's tags.
    drawer.showExtraInfoForItem({viewItemAt(song)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Media);
    ASSERT_FALSE(drawer.facts().cover.isNull());
    EXPECT_EQ(drawer.facts().cover.size(), QSize(8, 6));
    auto* cover = view.findChild<QLabel*>(QStringLiteral("coverSongView"));
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->isVisibleTo(&view));

    // Quick Look: movies and sounds in the media page, texts and facts
    // elsewhere.
    QBZTQuickLookWindow ql(&drawer, nullptr);
    for (const QString& path : {song, wav}) {
        drawer.showExtraInfoForItem({viewItemAt(path)}, {}, nullptr);
        // The action toggles, so it is called only while Quick Look is closed. On the second pass
        // the window is already open and has to follow the new item by itself.
        if (!drawer.quickLookShown())
            drawer.quickLookAction();
        ASSERT_TRUE(ql.isVisible());
        ASSERT_TRUE(ql.currentPage());
        EXPECT_EQ(ql.currentPage()->objectName(), QStringLiteral("quickLookMedia")) << path.toStdString();
    }
    drawer.quickLookAction();
}

TEST(ResultDrawerView, ThePhotoSectionSaysUnknownForAnItemThatIsNoPhoto)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString text = t.file(QStringLiteral("note.txt"), "hello");
    QBZTResultDrawer drawer;
    QBZTResultDrawerView view(&drawer);
    view.show();
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({viewItemAt(text)}, {}, nullptr);
    auto* section = view.findChild<QWidget*>(QStringLiteral("exifSection"));
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->isVisibleTo(&view));
    // The field names are numbered from exifField0 to exifField5. All six are checked, so a value
    // left in a single one would show.
    for (int i = 0; i < 6; ++i) {
        auto* field = view.findChild<QLabel*>(QStringLiteral("exifField%1").arg(i));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), StringTable::localized(QStringLiteral("unknown"))) << i;
    }
}

TEST(ResultDrawerView, ASoundPlaysWhateverAudioDeviceThereIs)
{
#ifndef FERROW_HAVE_MULTIMEDIA
    GTEST_SKIP() << "built without Qt Multimedia";
#else
    PublishedPreferences prefs;
    TempTree t;
    const QString wav = t.file(QStringLiteral("quiet.wav"), silentWav());
    QBZTResultDrawer drawer;
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({viewItemAt(wav)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Media);
    QBZTPreviewMedia media;
    // Playback starts from this call, since the test makes no other before it waits for isPlaying.
    media.showMedia(drawer.preview(), drawer.facts(), true);
    ASSERT_TRUE(media.hasPlayer());
    // It plays: the sound's samples go to the device, or nowhere without
    // one (the process must live through the first buffers either way).
    ASSERT_TRUE(waitUntil([&] { return media.isPlaying(); }, 5000));
    // The condition is never true, so this is a plain wait of 800 ms, four times the length of the
    // sound. The result carries no meaning and is ignored.
    waitUntil([] { return false; }, 800);
    // The sound may have ended by now, so isPlaying is not asked. Reaching the end must not drop
    // the player, unlike the unplayable file in the next test.
    EXPECT_TRUE(media.hasPlayer());
    media.stop();
    EXPECT_FALSE(media.isPlaying());
#endif
}

TEST(ResultDrawerView, SoundsGoToTheMediaViewAndABadFileShowsTheIcon)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString wav = t.file(QStringLiteral("quiet.wav"), silentWav());
    // The name promises an MP3, but 4000 bytes of 0x01 hold no frame, since an MPEG audio frame
    // starts with 0xFF.
    const QString bad = t.file(QStringLiteral("broken.mp3"), QByteArray(4000, '\x01'));
    QBZTResultDrawer drawer;
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({viewItemAt(wav)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Media);
    EXPECT_EQ(drawer.preview().mediaPath, wav);
    EXPECT_FALSE(drawer.preview().image.isNull());   // the icon stands by

    QBZTPreviewMedia media;
    drawer.showExtraInfoForItem({viewItemAt(bad)}, {}, nullptr);
    // The broken file still counts as media, so the failure can only come to light once the player
    // tries it.
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Media);
    media.showMedia(drawer.preview(), drawer.facts(), true);
#ifdef FERROW_HAVE_MULTIMEDIA
    // No backend plays it: the player goes and the icon stays.
    EXPECT_TRUE(waitUntil([&] { return !media.hasPlayer(); }, 5000));
#endif
    // With multimedia built in, the player is already gone here, so stop() has to accept a view
    // that has none.
    media.stop();
    EXPECT_FALSE(media.hasPlayer());
}
