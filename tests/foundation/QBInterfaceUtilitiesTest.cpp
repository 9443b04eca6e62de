/*
 * Checks the text, menu, panel and window helpers of the interface layer, using real fonts,
 * widgets and dialogs, so a running QApplication is needed. Text tests inspect the runs of the
 * attributed strings or compare widths with Qt's own font metrics. Menu tests build a menu with
 * known entries, let a helper rewrite part of it and compare the titles. Panel tests act as the
 * user: they pick a file and accept or reject, then examine what the callback received. One menu
 * test installs global preferences and must take them away again before they are destroyed.
 */
#include "TestSupport.h"

#include "foundation/GlobalState.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/ui/QBInterfaceUtilitiesUI.h"
#include "foundation/ui/QBOpenPanel.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QMenu>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <thread>

using namespace ferrow;

namespace {

QBInterfaceUtilities& utils()
{
    return QBInterfaceUtilities::sharedControl();
}

// The ellipsis is one character, not three dots, so the tests below can remove it by chopping a
// single character. The next constant is the Unicode object replacement character, which holds the
// place of an image in text.
const QString kEllipsis(QChar(0x2026));
const QString kAttachment(QChar(0xFFFC));

QImage filled(int w, int h, QColor c = Qt::red)
{
    // A new QImage has undefined pixels, so it is filled before use.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

QStringList titles(QMenu& menu)
{
    QStringList t;
    for (QAction* a : menu.actions())
        t << a->text();
    return t;
}

// The menu belongs to the parent widget and is deleted with it. A "-" is added here as an ordinary
// entry with that text, not as a separator, so it can be compared like any other title.
QMenu* menuWith(const QStringList& items, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const QString& s : items)
        menu->addAction(s);
    return menu;
}

// These are the six closing entries that rebuilding the types popup must leave alone. Together
// with one title they make seven, the size at which nothing is removed.
const QStringList kFixed{"Save", "-", "Remove", "-", "File", "App"};

} // namespace

TEST(QBInterfaceUtilitiesText, ProductNameAndCapitals)
{
    EXPECT_EQ(utils().replaceFerrowName("About Ferrow"), "About Karvel Plus");
    // Every occurrence is replaced, and the match is case-sensitive, as the next line shows.
    EXPECT_EQ(utils().replaceFerrowName("Ferrow and Ferrow"), "Karvel Plus and Karvel Plus");
    EXPECT_EQ(utils().replaceFerrowName("ferrow stays"), "ferrow stays");
    EXPECT_EQ(utils().replaceFerrowName(""), "");

    // Only a plain first letter is raised. An accented letter, a digit or a leading blank leaves
    // the text unchanged, and later letters are not searched.
    const std::pair<QString, QString> caps[] = {
        {"abc", "Abc"}, {"z", "Z"}, {"Abc", "Abc"}, {QStringLiteral("élan"), QStringLiteral("élan")},
        {"1abc", "1abc"}, {"", ""}, {" abc", " abc"},
    };
    for (const auto& [in, out] : caps)
        EXPECT_EQ(utils().capitalizeFirstChar(in), out) << qPrintable(in);
}

TEST(QBInterfaceUtilitiesText, TruncatesAtTheEndUntilItFits)
{
    const QString text = QStringLiteral("A rather long name of a file.txt");
    for (int font : {0, 1, 109}) {
        const QFontMetricsF fm(QBInterfaceUtilities::themeFont(font));
        // Rounding up gives the smallest whole width at which the text fits uncut. One less is
        // below the true width, so truncation must then happen.
        const int full = int(std::ceil(fm.horizontalAdvance(text)));
        EXPECT_EQ(utils().truncateString(text, 0, font, full), text);

        const QString cut = utils().truncateString(text, 2 /* not read */, font, full - 1);
        ASSERT_TRUE(cut.endsWith(kEllipsis)) << qPrintable(cut);
        const QString kept = cut.chopped(1);
        EXPECT_TRUE(text.startsWith(kept));
        EXPECT_LE(fm.horizontalAdvance(cut), full - 1);
        // The longest prefix that fits: one character more does not.
        EXPECT_GT(fm.horizontalAdvance(text.left(kept.size() + 1) + kEllipsis), full - 1);

        // With no room at all the ellipsis is still returned, so the result can be wider than the
        // limit. Only an empty text comes back without one.
        EXPECT_EQ(utils().truncateString(text, 0, font, 0), kEllipsis);
    }
    EXPECT_EQ(utils().truncateString("", 0, 0, 10), "");
    EXPECT_GT(QBInterfaceUtilities::themeFont(0).pointSizeF(), QBInterfaceUtilities::themeFont(1).pointSizeF());
    EXPECT_TRUE(QBInterfaceUtilities::themeFont(2).bold());
}

TEST(QBInterfaceUtilitiesText, MeasuringOffTheMainThreadDoesNothing)
{
    const QString text = QStringLiteral("A rather long name of a file.txt");
    QString cut;
    // The size starts at an impossible value, so the zero size expected below must have been
    // written by the worker.
    QSizeF size(-1, -1);
    // Off the main thread the text comes back uncut, although a width of 5 is far too small, and
    // the measured size is zero. Callers on a worker thread cannot rely on either result for
    // layout.
    std::thread worker([&] {
        cut = utils().truncateString(text, 0, 0, 5);
        size = utils().sizeOfString(text, 0, 50);
    });
    worker.join();
    EXPECT_EQ(cut, text);
    EXPECT_EQ(size, QSizeF(0, 0));

    // A width of zero means no wrapping, which gives the size of a single line. A third of that
    // width then forces several lines, so the height must grow.
    const QSizeF line = utils().sizeOfString(text, 0, 0);
    const QSizeF wrapped = utils().sizeOfString(text, 0, line.width() / 3);
    EXPECT_GT(line.width(), 0);
    EXPECT_GT(wrapped.height(), line.height());
    // One unit is allowed for rounding in the text layout.
    EXPECT_LE(wrapped.width(), line.width() / 3 + 1);
}

TEST(QBInterfaceUtilitiesText, AttachmentsAndTableItems)
{
    QImage icon16 = filled(32, 32);
    // The icon is passed by reference and scaled in place, so a caller who needs the original size
    // must pass a copy.
    const QBAttributedText a = utils().attributedImageFromIcon(icon16, QSize(16, 16), 2);
    EXPECT_EQ(icon16.size(), QSize(16, 16)); // the image itself is resized
    ASSERT_EQ(a.runs().size(), 1);
    EXPECT_EQ(a.string(), kAttachment);
    EXPECT_EQ(a.runs().first().attachmentName, "cico");
    EXPECT_EQ(a.runs().first().baselineOffset, 2);
    QImage icon14 = filled(32, 32);
    // This call asks for another size and offset than the one above and gets another attachment
    // name, so the name is not constant.
    EXPECT_EQ(utils().attributedImageFromIcon(icon14, QSize(14, 14), 0).runs().first().attachmentName, "pippo");

    const QImage picture = filled(20, 10);
    const QBAttributedText withImage = utils().attributedString("Name", picture);
    // The text is made of three runs: a blank, the image, then a blank with the name. The image is
    // therefore run 1, and it keeps its own 20 by 10 size here.
    EXPECT_EQ(withImage.string(), " " + kAttachment + " Name");
    ASSERT_EQ(withImage.runs().size(), 3);
    EXPECT_EQ(withImage.runs().at(1).attachment.size(), QSize(20, 10));
    EXPECT_EQ(withImage.runs().at(1).baselineOffset, -3);

    test::TempTree tree;
    const QString path = tree.file("a/song.mp3", "x");
    const QBAttributedText item = utils().attributedItemForTableView(path);
    EXPECT_EQ(item.string(), " " + kAttachment + " " + path);
    // For a path the icon is brought to 16 by 16 and set 5 below the baseline, not 3 as with a
    // picture supplied by the caller.
    EXPECT_EQ(item.runs().at(1).attachment.size(), QSize(16, 16));
    EXPECT_EQ(item.runs().at(1).baselineOffset, -5);

    const QBAttributedText labelled = utils().attributedItemWithLabelForTableView(path, filled(14, 32, Qt::blue));
    EXPECT_EQ(labelled.string(), kAttachment + " " + kAttachment + " " + path);
    // The label is scaled to the row height of 16 with its proportions kept: 14 by 32 becomes 7 by
    // 16. It takes run 0, which moves the file icon to run 2, and with a label both images sit 3
    // below the baseline.
    EXPECT_EQ(labelled.runs().at(0).attachment.size(), QSize(7, 16));
    EXPECT_EQ(labelled.runs().at(0).baselineOffset, -3);
    EXPECT_EQ(labelled.runs().at(2).attachment.size(), QSize(16, 16));
    EXPECT_EQ(labelled.runs().at(2).baselineOffset, -3);

    // A view draws it through a document that holds the images.
    QTextDocument doc;
    labelled.fillDocument(doc);
    // The document's plain text keeps one replacement character for each image, so it can be
    // compared directly with the source string.
    EXPECT_EQ(doc.toPlainText(), labelled.string());
}

TEST(QBInterfaceUtilitiesText, StyledTextsAndPlacement)
{
    const QBAttributedText e =
        utils().embossedAttrStringWithString("Title", 20, QColor(100, 100, 100), true, Qt::AlignHCenter);
    ASSERT_EQ(e.runs().size(), 1);
    const auto& run = e.runs().first();
    EXPECT_EQ(run.font->pointSizeF(), 20);
    EXPECT_TRUE(run.font->bold());
    EXPECT_EQ(*run.foreground, QColor(100, 100, 100));
    EXPECT_EQ(run.shadow->offset, QPointF(1.5, -1.5));
    EXPECT_EQ(run.shadow->color, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    // No blur gives the shadow a hard edge, which together with the light colour and the small
    // offset makes the embossed look.
    EXPECT_EQ(run.shadow->blurRadius, 0);
    EXPECT_EQ(*e.alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(utils().embossedAttrStringWithString("", 12, Qt::black, false, Qt::AlignLeft).string().isEmpty());

    const QBAttributedText plain = utils().attributedStringWithString("Docs", 500, false, Qt::darkGreen);
    EXPECT_EQ(plain.string(), "Docs");
    EXPECT_EQ(*plain.runs().first().foreground, QColor(Qt::darkGreen));
    // The third argument overrides the colour passed in: when true, the text is white whatever the
    // caller asked for.
    EXPECT_EQ(*utils().attributedStringWithString("Docs", 500, true, Qt::darkGreen).runs().first().foreground,
              QColor(Qt::white));
    EXPECT_TRUE(utils().attributedStringWithString("Docs and more", 1, false, Qt::red).string().endsWith(kEllipsis));

    // Below the rectangle (y downwards), four points in, kept within the
    // bounds' right edge.
    EXPECT_EQ(utils().rectForString("x", QRectF(10, 100, 50, 20), QRectF(0, 0, 300, 300)),
              QRectF(14, 127, 286, 20));
    EXPECT_EQ(utils().rectForString("x", QRectF(10, 100, 50, 20), QRectF(0, 0, 200, 300)),
              QRectF(14, 127, 186, 20));
    // The three results fit a width of the bounds less 10, cut at their right edge. In the first,
    // 290 from x 14 would end at 304, past 300, so 286 remains. Here 190 ends at 204, short of the
    // edge at 250, and is kept. The y of 127 is 100 plus the height 20 plus a gap of 7.
    EXPECT_EQ(utils().rectForString("long text is ignored", QRectF(10, 100, 50, 20), QRectF(50, 0, 200, 300)),
              QRectF(14, 127, 190, 20));
}

TEST(QBInterfaceUtilitiesMenus, SavedTypesPopupKeepsFirstAndLastSix)
{
    QWidget owner;
    const QVariantMap saved{{"photos", "\"jpg\""}, {"Audio", "Songs"}, {"beta", "'TEXT'"}};

    // Seven items: nothing removed; groups go in ascending order after the first.
    QMenu* menu = menuWith(QStringList{"Title"} + kFixed, &owner);
    QBInterfaceUtilitiesUI::setupTypesPopupMenu(menu, saved);
    EXPECT_EQ(titles(*menu), QStringList({"Title", "Audio", "beta", "photos"}) + kFixed);
    // The group name is also kept as the action's data, so a handler can find the group without
    // relying on the title.
    EXPECT_EQ(menu->actions().at(1)->data(), QVariant("Audio"));

    // Rebuilt with other groups: the old ones go.
    QBInterfaceUtilitiesUI::setupTypesPopupMenu(menu, QVariantMap{{"Zeta", ""}});
    // Only the entries between the first and the last six are replaced. The menu had ten, so three
    // go and one comes in.
    EXPECT_EQ(titles(*menu), QStringList({"Title", "Zeta"}) + kFixed);
    QBInterfaceUtilitiesUI::setupTypesPopupMenu(menu, QVariantMap{});
    EXPECT_EQ(titles(*menu), QStringList({"Title"}) + kFixed);

    QComboBox combo(&owner);
    // The combo box follows the same rule: old1 and old2 lie between the title and the closing
    // six, so both are dropped.
    combo.addItems(QStringList{"Title", "old1", "old2"} + kFixed);
    QBInterfaceUtilitiesUI::setupTypesPopupMenu(&combo, saved);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, QStringList({"Title", "Audio", "beta", "photos"}) + kFixed);
    EXPECT_EQ(combo.itemData(3), QVariant("photos"));

    // Through the preference key.
    class Delegate : public QBZTPreferencesDelegate {
    public:
        // The saved types come from memory, and loading below simply hands these defaults back, so
        // settings stored on the machine do not affect the result.
        bool defaultValues(QVariantMap& d) override
        {
            d.insert("Saved Types", QVariantMap{{"Mine", "'TEXT'"}});
            return true;
        }
        bool loadPreferencesFromDefaults(QVariantMap& v, QBZTPreferences& p) override
        {
            v = p.defaultValues();
            return true;
        }
    } delegate;
    auto prefs = QBZTPreferences::initWithApplication({"org.ferrow.typestest"}, &delegate);
    // Given a key instead of a map, the helper finds the groups in the global preferences, so
    // these must be set before the call. They are cleared right after it, because the object dies
    // with this test and the global pointer would be left dangling.
    SetGlobalPrefs(prefs.get());
    QBInterfaceUtilitiesUI::setupTypesPopupMenu(menu, QStringLiteral("Saved Types"));
    SetGlobalPrefs(nullptr);
    EXPECT_EQ(titles(*menu), QStringList({"Title", "Mine"}) + kFixed);
}

TEST(QBInterfaceUtilitiesMenus, LabelMenuNamesFromDefaultsOrTheFinderFile)
{
    test::TempTree tree;
    // The label file does not exist here, so the names fall back to the localized defaults. The
    // callback supplies the picture for an entry.
    const auto entries = QBInterfaceUtilities::labelMenuEntries(tree.at("missing.plist"),
                                                                [](const QString&) { return filled(12, 12); });
    ASSERT_EQ(entries.size(), 7);
    const QStringList defaults{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey"};
    // The keys follow the order of the menu, not their numeric order. Half the key gives the
    // number in the name key: Red has 12 and so reads Label_Name_6.
    const QList<int> keys{12, 14, 10, 4, 8, 6, 2};
    for (int i = 0; i < 7; ++i) {
        // Positions start at 2 because the first two menu entries, None and the separator text,
        // come before the labels.
        EXPECT_EQ(entries.at(i).position, i + 2);
        EXPECT_EQ(entries.at(i).labelKey, keys.at(i));
        EXPECT_EQ(entries.at(i).nameKey, QStringLiteral("Label_Name_%1").arg(keys.at(i) / 2));
        EXPECT_EQ(entries.at(i).name, StringTable::localized(defaults.at(i)));
        EXPECT_EQ(entries.at(i).imageName, defaults.at(i).toLower());
    }

    QWidget owner;
    QMenu* menu = menuWith({"None", "-", "a", "b", "c", "d", "e", "f", "g", "Other"}, &owner);
    QBInterfaceUtilitiesUI::setupLabelMenu(menu, entries);
    EXPECT_EQ(titles(*menu), QStringList({"None", "-"}) + defaults + QStringList{"Other"});
    EXPECT_FALSE(menu->actions().at(2)->icon().isNull());
    // The seven labels fill positions 2 to 8. The entry at 9 lies beyond them and keeps its title
    // and its lack of an icon.
    EXPECT_TRUE(menu->actions().at(9)->icon().isNull());

    // The names the user gave in the Finder replace the defaults.
    const QString file = tree.at("Library/Preferences/com.apple.Labels.plist");
    // Only two labels are named. Number 6 belongs to key 12, the first entry, and number 1 to key
    // 2, the last one; the others keep their defaults.
    ASSERT_TRUE(plist::writeFile(file, QVariantMap{{"Label_Name_6", "Urgent"}, {"Label_Name_1", "Done"}}));
    auto renamed = QBInterfaceUtilities::labelMenuEntries(file, [](const QString&) { return QImage(); });
    EXPECT_EQ(renamed.first().name, "Urgent");
    EXPECT_EQ(renamed.last().name, "Done");
    EXPECT_EQ(renamed.at(1).name, StringTable::localized("Orange"));

    // Without an image or a colour an item stays as it was; a colour gives a swatch.
    renamed[1].color = QColor(243, 169, 73);
    // The entry given a colour is number 1, so it lands at menu position 3. Position 2 still reads
    // "a" although its label has a new name, because that entry has neither picture nor colour.
    QMenu* other = menuWith({"None", "-", "a", "b", "c", "d", "e", "f", "g"}, &owner);
    QBInterfaceUtilitiesUI::setupLabelMenu(other, renamed);
    EXPECT_EQ(titles(*other), QStringList({"None", "-", "a", "Orange", "c", "d", "e", "f", "g"}));
    EXPECT_FALSE(other->actions().at(3)->icon().isNull());

    // A corrupt label file leaves the defaults.
    const QString bad = tree.file("bad.plist", "<plist><dict><key>");
    // The callback is empty here as well, so it must be tested before it is called.
    EXPECT_EQ(QBInterfaceUtilities::labelMenuEntries(bad, {}).first().name, StringTable::localized("Red"));
}

TEST(QBInterfaceUtilitiesPanels, ModalFolderPanelEndsWithTheChosenFolder)
{
    test::TempTree tree;
    const QString dir = tree.folder("Music");
    const QString saved = tree.file("Recent.savedSearch", "<plist/>");
    const QString other = tree.file("notes.txt", "x");

    struct Run {
        QString choose;
        bool smart;
        int expectedCode;
    };
    // A folder is accepted, and with the smart flag so is a saved search. An ordinary text file is
    // refused even with that flag. The last run picks a valid folder but cancels, which gives 0.
    const Run runs[] = {{dir, false, 1}, {saved, true, 1}, {other, true, 0}, {dir, false, 0}};
    for (int i = 0; i < 4; ++i) {
        const Run& r = runs[i];
        const bool cancel = (i == 3);
        // The panel runs its own event loop, and the call below returns only when it closes. The
        // action is therefore queued first and fires inside that loop, while the variables it
        // refers to are still alive.
        QTimer::singleShot(0, [&] {
            // The caller is given no pointer to the panel before it closes, so it is searched for
            // among the visible top-level windows.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QBOpenPanel*>(w); panel && panel->isVisible()) {
                    panel->setDirectory(tree.path());
                    panel->selectFile(r.choose);
                    if (cancel) {
                        panel->reject();
                    } else {
                        panel->accept();
                        // Accepting an unsuitable file leaves the panel open. Without this
                        // rejection the modal loop would never end and the test would hang.
                        if (panel->isVisible()) // a file that may not be chosen
                            panel->reject();
                    }
                }
        });
        // The code and the context start with values the callback does not deliver, so a callback
        // that never ran is noticed.
        int code = -5;
        QStringList chosen;
        QVariant context = "unset";
        QBInterfaceUtilitiesUI::askForDirectories(
            [&](QBOpenPanel* panel, int returnCode, const QVariant& ctx) {
                code = returnCode;
                chosen = panel->filenames();
                context = ctx;
            },
            nullptr, QStringLiteral("Choose folders"), r.smart);
        EXPECT_EQ(code, r.expectedCode) << i;
        if (r.expectedCode == 1)
            EXPECT_EQ(chosen, QStringList{r.choose}) << i;
        // No context was passed, so the callback must receive an invalid variant in place of
        // "unset".
        EXPECT_FALSE(context.isValid());
    }
}

TEST(QBInterfaceUtilitiesPanels, ApplicationSheetReturnsTheContext)
{
    test::TempTree tree;
    // On the desktop an application is described by a text file with the suffix desktop, which is
    // what the type "app" selects below.
    const QString app = tree.file("editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\n");
    QWidget window;
    window.show();
    int code = -5;
    QString chosen;
    QVariant context;
    // With a window given, the panel is attached to it and the call returns at once. The answer
    // arrives later through the callback, so the captured variables must live until then.
    QBOpenPanel* panel = QBInterfaceUtilitiesUI::askForTypes(
        [&](QBOpenPanel* p, int returnCode, const QVariant& ctx) {
            code = returnCode;
            chosen = p->filenames().value(0);
            context = ctx;
        },
        &window, {"app"}, QStringLiteral("ask_for_application"), QVariantMap{{"list", 3}});
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->message(), StringTable::localized("ask_for_application"));
    EXPECT_EQ(code, -5); // a sheet: the caller goes on
    panel->setDirectory(tree.path());
    panel->selectFile(app);
    panel->accept();
    // The callback may run only once events are processed, so the test waits for the code to
    // change and does not read it directly.
    EXPECT_TRUE(test::waitUntil([&] { return code != -5; }));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(chosen, app);
    EXPECT_EQ(context.toMap().value("list"), 3);
    // Here "app" becomes desktop, ".jpg" loses its dot, the empty entry is dropped, and the second
    // jpg is merged with the first.
    EXPECT_EQ(QBInterfaceUtilitiesUI::suffixesForTypes({"app", ".jpg", "", "jpg"}), QStringList({"desktop", "jpg"}));
}

TEST(QBInterfaceUtilitiesPanels, FolderPanelChoosesSeveralFolders)
{
    test::TempTree tree;
    const QString a = tree.folder("Alpha");
    const QString b = tree.folder("Beta");
    QBOpenPanel panel;
    panel.setChoosesDirectories(true, {});
    panel.setDirectory(tree.path());
    // The list view is found by the object name that Qt's own file dialog gives it. A native
    // system dialog has no such child, so the panel must use the Qt one.
    auto* list = panel.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    panel.show();
    QAbstractItemModel* model = list->model();
    const QModelIndex root = list->rootIndex();
    // The file model reads the folder in the background, so the rows must have arrived before any
    // can be selected.
    ASSERT_TRUE(test::waitUntil([&] { return model->rowCount(root) == 2; }));
    list->selectionModel()->select(QItemSelection(model->index(0, 0, root), model->index(1, 0, root)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList chosen = panel.filenames();
    // The order of the chosen names is not part of the check, so they are sorted before comparing.
    chosen.sort();
    EXPECT_EQ(chosen, QStringList({a, b}));
    panel.accept();
    EXPECT_EQ(panel.result(), QDialog::Accepted);
}

namespace {
// This is a plain QObject, not a widget, so the helper can only ask it by method name through Qt's
// meta-object system. That needs Q_OBJECT and the moc file included at the end, since the class is
// declared in a source file.
class ActiveDelegate : public QObject {
    Q_OBJECT
public:
    bool active = false;
    Q_INVOKABLE bool windowIsActive() const { return active; }
};
} // namespace

TEST(QBInterfaceUtilitiesWindows, WindowActiveQuestionAndLocationColours)
{
    EXPECT_FALSE(QBInterfaceUtilities::windowIsActive(nullptr));
    ActiveDelegate d;
    EXPECT_FALSE(QBInterfaceUtilities::windowIsActive(&d));
    d.active = true;
    EXPECT_TRUE(QBInterfaceUtilities::windowIsActive(&d));

    QObject plain;
    // An object without such a method can answer through a dynamic property of the same name.
    plain.setProperty("windowIsActive", true);
    EXPECT_TRUE(QBInterfaceUtilities::windowIsActive(&plain));

    QWidget window;
    window.show();
    window.activateWindow();
    // Whether a window really becomes active depends on the window system, so the answer is
    // compared with Qt's own and not with true.
    EXPECT_EQ(QBInterfaceUtilities::windowIsActive(&window), window.isActiveWindow());

    EXPECT_EQ(QBInterfaceUtilities::locationForegroundColor(true), QColor::fromRgbF(0.871f, 0.8906f, 0.914f, 1.0f));
    // Qt stores the alpha as an integer, so 0.1 comes back only approximately and needs a
    // tolerance.
    EXPECT_NEAR(QBInterfaceUtilities::locationBackgroundColor(false).alphaF(), 0.1, 0.001);
    EXPECT_NE(QBInterfaceUtilities::locationBackgroundColor(true), QBInterfaceUtilities::locationBackgroundColor(false));
}

#include "QBInterfaceUtilitiesTest.moc"
