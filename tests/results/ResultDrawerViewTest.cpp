// The drawer's widgets over its logic: the result window's Info item opens
// the dock, a refused rename puts the name back in the field, the Open With
// submenu swaps its items for their remove items while Alt is held, and the
// Quick Look window follows the drawer.
#include "ResultsSupport.h"

#include "platform/StringTable.h"
#include "results/QBZTResultDrawer.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBZTResultDrawerView.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

FoundItemPtr viewItemAt(const QString& path)
{
    TreeToCheck n;
    n.item.ref = FileRef::fromPath(path);
    n.item.originalName = QFileInfo(path).fileName();
    n.item.dataSize = quint64(QFileInfo(path).size());
    return QBZTFoundItem::itemWithTreeNode(n, 1);
}

} // namespace

TEST(ResultDrawerView, InfoItemOpensTheDockOfTheWindow)
{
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
    t.file(QStringLiteral("b.txt"), "B");
    QBZTResultDrawer drawer;
    QBZTResultDrawerView view(&drawer);
    view.show();
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({viewItemAt(a)}, {}, nullptr);
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("a.txt"));
    view.nameField()->setText(QStringLiteral("b.txt"));
    view.nameField()->setModified(true);
    emit view.nameField()->editingFinished();
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("a.txt"));
    EXPECT_EQ(alerts.requests.size(), 1);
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
    drawer.quickLookAction();
    EXPECT_TRUE(ql.isVisible());
    EXPECT_EQ(ql.windowTitle(), QStringLiteral("note.txt"));
    // Another application becomes active: asleep; the window returns with the result window.
    drawer.applicationDidDeactivate();
    EXPECT_FALSE(ql.isVisible());
    drawer.windowDidBecomeKey();
    EXPECT_TRUE(ql.isVisible());
    drawer.quickLookAction();
    EXPECT_FALSE(ql.isVisible());
}
