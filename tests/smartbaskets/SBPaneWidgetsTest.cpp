// The smart-basket panes' own widgets, used as a person uses them: the
// chooser menus of the type and extension rows with their saved sets, the
// location-label menus, and the location field of the Misc pane.
#include "PreferenceFixtures.h"
#include "TestSupport.h"

#include "app/QBZTCustomSave.h"
#include "app/ui/QBZTSavedEntriesSheets.h"
#include "foundation/FinderLabels.h"
#include "smartbaskets/QBZTSBAttributesView.h"
#include "smartbaskets/QBZTSBMiscView.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ferrow;
using namespace ferrow::test;

namespace {

// Opens the closed section that holds a control with a click on its header.
void openSectionOf(QWidget* view, QWidget* control)
{
    QWidget* box = control->parentWidget();
    while (box && box != view && !box->objectName().startsWith(QStringLiteral("section")))
        box = box->parentWidget();
    ASSERT_TRUE(box && box != view);
    if (box->isVisibleTo(view))
        return;
    auto* header = view->findChild<QToolButton*>(QStringLiteral("triangle") + box->objectName().mid(7));
    ASSERT_TRUE(header);
    QTest::mouseClick(header, Qt::LeftButton);
    ASSERT_TRUE(box->isVisibleTo(view));
}

template <class W>
W* child(QWidget* view, const char* name)
{
    auto* w = view->findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

void clickCheck(QWidget* view, const char* name)
{
    auto* check = child<QCheckBox>(view, name);
    ASSERT_TRUE(check);
    ASSERT_NO_FATAL_FAILURE(openSectionOf(view, check));
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
}

// One menu as it was open: its items, and which were enabled.
struct MenuSeen {
    QStringList items;
    QStringList enabled;
    bool toolTipsVisible = false;
    QMap<QString, QString> toolTips;
    QMap<QString, QImage> icons;
};

// Clicks the button whose menu runs its own loop, reads the menu and picks
// the item titled `pick` with the keyboard (none: Escape).
MenuSeen clickMenuButton(QAbstractButton* button, const QString& pick = {})
{
    MenuSeen seen;
    bool done = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&seen, &done, pick, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        seen.toolTipsVisible = menu->toolTipsVisible();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            seen.items << a->text();
            if (a->isEnabled())
                seen.enabled << a->text();
            seen.toolTips.insert(a->text(), a->toolTip());
            const QSize size = a->icon().availableSizes().value(0);
            seen.icons.insert(a->text(), a->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
            if (a->text() == pick)
                chosen = a;
        }
        if (chosen && chosen->isEnabled()) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        done = true;
    });
    poll->start(10);
    QTest::mouseClick(button, Qt::LeftButton);
    waitUntil([&] { return done; }, 3000);
    poll->deleteLater();
    EXPECT_TRUE(done) << "no menu opened";
    return seen;
}

QString sbString(const char* key) { return sbText(QString::fromLatin1(key)); }

class SBPaneWidgets : public ::testing::Test {
protected:
    void SetUp() override { InstallSavedEntriesSheets(); }
    void TearDown() override
    {
        if (QBZTCustomSave::sharedControl()->panelAreadyOpen())
            QBZTCustomSave::sharedControl()->performAction(QBZTCustomSave::kCancelTag, {}, false);
        if (QBZTRemoveSaved::sharedControl()->panelAreadyOpen())
            QBZTRemoveSaved::sharedControl()->performAction(QBZTRemoveSaved::kCloseTag, {});
        SetSBSavedSetSheets({});
    }
    QVariantMap stored(const char* key) { return prefs.prefs().objectForKey(QString::fromLatin1(key)).toMap(); }

    TestPreferences prefs{QStringLiteral("org.ferrow.sbpanewidgets"), TestPreferences::File::Fresh};
};

} // namespace

// The type menu saves the field's list as a named set, offers the saved sets
// and removes them through the shared sheets; saving needs a list, removing
// needs a saved set, and each row keeps its own sets.
TEST_F(SBPaneWidgets, TheTypeAndExtensionMenusSaveOfferAndRemoveNamedSets)
{
    // A user without saved sets (the defaults hold some).
    prefs.prefs().setObject(QVariantMap(), QStringLiteral("Saved Types"));
    prefs.prefs().setObject(QVariantMap(), QStringLiteral("Saved Extensions"));
    QBZTSBAttributesView pane;
    std::unique_ptr<QWidget> view(BuildSBPaneView(&pane));
    ASSERT_TRUE(view);
    view->show();
    ASSERT_NO_FATAL_FAILURE(clickCheck(view.get(), "typeCheck"));
    auto* field = child<QLineEdit>(view.get(), "typeFld");
    auto* button = child<QPushButton>(view.get(), "typeBtn");
    ASSERT_TRUE(field && button && button->isEnabled());
    const QString save = sbString("Chooser.save");
    const QString remove = sbString("Chooser.remove");

    // Nothing to save, nothing saved.
    MenuSeen seen = clickMenuButton(button);
    EXPECT_EQ(seen.items, (QStringList{save, remove, sbString("Chooser.fileType"), sbString("Chooser.appTypes")}));
    EXPECT_FALSE(seen.enabled.contains(save));
    EXPECT_FALSE(seen.enabled.contains(remove));

    // A list typed: saved under a name in the sheet over the pane's window.
    QTest::keyClicks(field, "'JPEG','PNGf'");
    seen = clickMenuButton(button, save);
    EXPECT_TRUE(seen.enabled.contains(save));
    QBZTCustomSavePanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = view->findChild<QBZTCustomSavePanel*>()) != nullptr; }));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    QTest::keyClicks(panel->nameField(), "pictures");
    panel->findChild<QPushButton*>("saveBtn")->click();
    EXPECT_EQ(stored("Saved Types"), (QVariantMap{{"pictures", "'JPEG','PNGf'"}}));

    // The set is offered first and fills the field.
    field->clear();
    QTest::keyClicks(field, "'TEXT'");
    seen = clickMenuButton(button, "pictures");
    EXPECT_EQ(seen.items.value(0).toStdString(), "pictures");
    EXPECT_TRUE(seen.enabled.contains(remove));
    EXPECT_EQ(field->text(), "'JPEG','PNGf'");

    // The extension row has no set yet.
    ASSERT_NO_FATAL_FAILURE(clickCheck(view.get(), "extCheck"));
    auto* extButton = child<QPushButton>(view.get(), "extBtn");
    ASSERT_TRUE(extButton);
    seen = clickMenuButton(extButton);
    EXPECT_FALSE(seen.items.contains("pictures"));
    EXPECT_FALSE(seen.enabled.contains(remove));

    // Removed in the remove sheet: the menu no longer offers it.
    clickMenuButton(button, remove);
    QBZTRemoveSavedPanel* removal = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (removal = view->findChild<QBZTRemoveSavedPanel*>()) != nullptr; }));
    ASSERT_EQ(removal->list()->model()->rowCount(), 1);
    removal->list()->selectionModel()->select(removal->list()->model()->index(0, 0), QItemSelectionModel::Select);
    removal->removeButton()->click();
    removal->findChild<QPushButton*>("closeBtn")->click();
    EXPECT_TRUE(stored("Saved Types").isEmpty());
    seen = clickMenuButton(button);
    EXPECT_FALSE(seen.items.contains("pictures"));
    EXPECT_FALSE(seen.enabled.contains(remove));
}

namespace {
QBZTSBMiscView::Settings twoLabelBaskets()
{
    QBZTSBMiscView::Settings s;
    s.isSameSearch = true;
    s.labelBaskets = {{"Music", "/home/me/Music", 0, {}}, {"Backup", "/media/backup", 3, {}}};
    return s;
}
} // namespace

namespace {
// The icon's left part, where the tick goes, holds ink.
bool hasTick(const QImage& icon)
{
    for (int x = 0; x < 12 && x < icon.width(); ++x)
        for (int y = 0; y < icon.height(); ++y)
            if (icon.pixelColor(x, y).alpha() > 128)
                return true;
    return false;
}
} // namespace

// Each item of the two location-label menus shows its basket's location
// label image beside its tick and, as its tool tip, the basket's path.
TEST_F(SBPaneWidgets, LocationLabelMenusShowEachLabelsImageAndPath)
{
    QBZTSBMiscView pane;
    pane.setSettings(twoLabelBaskets());
    std::unique_ptr<QWidget> view(BuildSBPaneView(&pane));
    ASSERT_TRUE(view);
    view->show();
    const QList<QImage> images = Labelmages();
    ASSERT_GT(images.size(), 3);
    for (const char* row : {"ferrowLabelCheck", "dupeLocCheck"}) {
        SCOPED_TRACE(row);
        ASSERT_NO_FATAL_FAILURE(clickCheck(view.get(), row));
        auto* button = child<QToolButton>(view.get(), row == QByteArray("ferrowLabelCheck") ? "ferrowLabelPopup2" : "dupeLocPopup2");
        ASSERT_TRUE(button && button->isEnabled());
        // One label picked: ticked from then on (a label ticked for one row
        // cannot be picked for the other).
        const bool labelRow = row == QByteArray("ferrowLabelCheck");
        const QString picked = labelRow ? "Backup" : "Music";
        const QString other = labelRow ? "Music" : "Backup";
        MenuSeen seen = clickMenuButton(button, picked);
        seen = clickMenuButton(button);
        ASSERT_GE(seen.items.size(), 2);
        EXPECT_EQ(seen.items.mid(0, 2), (QStringList{"Music", "Backup"}));
        EXPECT_TRUE(seen.toolTipsVisible);
        EXPECT_EQ(seen.toolTips.value("Music").toStdString(), "/home/me/Music");
        EXPECT_EQ(seen.toolTips.value("Backup").toStdString(), "/media/backup");
        // The image of each basket's own label, right of the tick.
        for (const auto& [title, label] : {std::pair{"Music", 0}, std::pair{"Backup", 3}}) {
            const QImage shown = seen.icons.value(title);
            ASSERT_GE(shown.width(), 20) << title;
            const QImage expected = images.at(label).scaled(8, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QColor want = expected.pixelColor(4, 8);
            const QColor got = shown.pixelColor(shown.width() - 4, 8);
            EXPECT_EQ(got.alpha(), 255) << title;
            EXPECT_LE(qAbs(got.red() - want.red()) + qAbs(got.green() - want.green()) + qAbs(got.blue() - want.blue()), 6)
                << title << ": " << got.name().toStdString() << " for " << want.name().toStdString();
        }
        EXPECT_NE(images.at(0).scaled(8, 16).pixelColor(4, 8), images.at(3).scaled(8, 16).pixelColor(4, 8))
            << "two labels drawn alike";
        EXPECT_TRUE(hasTick(seen.icons.value(picked)));
        EXPECT_FALSE(hasTick(seen.icons.value(other)));
        // The special items of the duplicate-in menu carry no image and no path.
        for (const QString& item : seen.items.mid(2)) {
            const QImage icon = seen.icons.value(item);
            EXPECT_TRUE(icon.isNull() || icon.pixelColor(icon.width() - 4, 8).alpha() == 0) << item.toStdString();
            EXPECT_NE(seen.toolTips.value(item).left(1).toStdString(), "/") << item.toStdString();
        }
    }
}

// A path typed into the location field that names nothing is red and cannot
// be added; a folder that exists is in the normal colour and can.
TEST_F(SBPaneWidgets, ALocationPathThatNamesNothingIsRed)
{
    TempTree tree;
    tree.folder("music");
    QBZTSBMiscView pane;
    pane.setSettings(twoLabelBaskets());
    std::unique_ptr<QWidget> view(BuildSBPaneView(&pane));
    ASSERT_TRUE(view);
    view->show();
    ASSERT_NO_FATAL_FAILURE(clickCheck(view.get(), "itemLocCheck"));
    auto* field = child<QLineEdit>(view.get(), "itemLocFld");
    auto* plus = child<QPushButton>(view.get(), "itemLocPlusBtn");
    ASSERT_TRUE(field && plus && field->isEnabled());
    const QColor normal = field->palette().color(QPalette::Text);
    ASSERT_NE(normal, QColor(Qt::red));

    QTest::keyClicks(field, tree.at("musik"));
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_FALSE(plus->isEnabled());
    // Corrected to the folder that exists: normal again, and it can be added.
    field->selectAll();
    QTest::keyClicks(field, tree.at("music"));
    EXPECT_EQ(field->palette().color(QPalette::Text), normal);
    ASSERT_TRUE(plus->isEnabled());
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(pane.locationsArray().value_or(QStringList()), QStringList{tree.at("music")});
    // Emptied: no colour of its own.
    QTest::keyClicks(field, "/nowhere");
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::red));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->palette().color(QPalette::Text), normal);
}
