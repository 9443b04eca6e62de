// Rules of the basket column: a basket made from a folder of the result (the
// path bar's and the list's "basket with parent folder"), and what the column
// tells the smart-basket panel about the search.
#include "BasketsSupport.h"
#include "MediaFixtures.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;

TEST(LocationBasket, ANewOneIsShownLastSelectedWithItsNameFieldOpen)
{
    // The panel makes the basket through its panes, as in the program.
    InstallSmartBasketPaneViews();
    InstallSmartBasketSearch();
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    const int before = c.basketsCount();
    w.window->show();

    c.createBasketWithLocation({{"path", w.tree.at("A")}, {"option", 1}});
    ASSERT_TRUE(waitUntil([&] { return c.basketsCount() == before + 1; }));
    auto* made = qobject_cast<QBZTSmartBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    ASSERT_TRUE(made);
    EXPECT_TRUE(waitUntil([&] { return made->basketView()->isKey(); }));

    QBZTBasketRow* row = nullptr;
    QLineEdit* field = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        row = w.column->rowAt(c.lastBasketPosition());
        field = row ? row->findChild<QLineEdit*>(QStringLiteral("basketTitleField")) : nullptr;
        return field && field->isVisible();
    }));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), made->title());
    w.window->hide();
}

namespace {

// A search of the folder with the criteria, run to its end.
class CriteriaSearch : public QObject, public SilentSearchProgress {
public:
    CriteriaSearch(const QString& folder, const QVariantMap& criteria)
    {
        engine = QBZTSearchController::initWithObject(this, this);
        result = searchToTheEnd(*engine, this, {folder}, criteria);
    }
    std::unique_ptr<QBZTSearchController> engine;
    QVariantMap result;
};

} // namespace

TEST(BasketColumnRules, ThePanelHearsWhetherTheSearchComparedSongsNotWhetherItWasASameSearch)
{
    Preferences prefs;
    {
        // A same-content search compares no songs.
        TwoFolderWindow w;
        ASSERT_TRUE(w.loaded());
        const QVariantMap s = w.baskets().smartPanelSettings();
        EXPECT_TRUE(s.value("isSameSearch").toBool());
        EXPECT_FALSE(s.value("isSearchSong").toBool());
    }
    {
        // Songs found by their title, in no duplicate search.
        TempTree tree;
        using namespace songbytes;
        tree.file("song.mp3", id3v2(3, textFrame(3, "TIT2", "Song of the day")) + silentMpeg(20));
        CriteriaSearch search(tree.path(), {{"isSongName", true},
                                            {"songNameStruct", QVariantMap{{"whichItem", 1}, {"string", "Song"}}}});
        ASSERT_FALSE(search.result.isEmpty());
        Window w(search.result);
        ASSERT_TRUE(w.loaded());
        const QVariantMap s = w.baskets().smartPanelSettings();
        EXPECT_FALSE(s.value("isSameSearch").toBool());
        EXPECT_TRUE(s.value("isSearchSong").toBool());
    }
}
