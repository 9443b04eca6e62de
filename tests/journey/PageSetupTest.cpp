// File > Page Setup… shows the page-setup sheet over the key window.
#include "JourneySupport.h"

#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"

#include <QApplication>
#include <QComboBox>
#include <QPageSetupDialog>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

// Runs the File menu's item with tag 203 through its own handler, with a search window open, and
// checks that a visible, window-modal page-setup dialog appears on the window that was active just
// before.
TEST_F(JourneyTest, PageSetupShowsItsSheetOverTheKeyWindow)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    ASSERT_TRUE(w);
    w->activateWindow();
    const std::shared_ptr<MenuModel> file = app_->menus().fileMenu;
    ASSERT_TRUE(file);
    file->update();
    const MenuItemPtr item = file->itemWithTag(203);
    ASSERT_TRUE(item);
    EXPECT_TRUE(app_->validateMenuItem(*item));
    ASSERT_TRUE(item->handler);
    // Read before the handler runs: the sheet can become the active window once shown, and the
    // parent check below would then compare it with itself.
    QWidget* key = QApplication::activeWindow();
    ASSERT_TRUE(key);
    item->handler(*item);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // A dialog is a window even when it has a parent, so the sheet is listed among the
        // top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible() && d->objectName() == "pageSetupSheet")
                sheet = d;
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), key);
    // Without a print server the paper and orientation are set on our sheet.
    if (!qobject_cast<QPageSetupDialog*>(sheet)) {
        auto* orientation = sheet->findChild<QComboBox*>(QStringLiteral("orientation"));
        ASSERT_TRUE(orientation && sheet->findChild<QComboBox*>(QStringLiteral("paperSize")));
    }
    sheet->reject();
    EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}
