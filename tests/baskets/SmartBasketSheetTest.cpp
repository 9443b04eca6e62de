// Smart baskets made and modified through the real panel sheet over a result
// window, with the program's own panes: what the new basket then lists when
// its row is clicked, what its saved record holds, and the same basket read
// back from the stored record as at the next start.
#include "BasketsSupport.h"

#include "baskets/QBZTSmartBasketSelection.h"
#include "foundation/DescriptionData.h"
#include "foundation/GlobalState.h"
#include "platform/Plist.h"
#include "results/QBZTResultList.h"
#include "smartbaskets/QBZTSBAttributesView.h"
#include "smartbaskets/QBZTSBMiscView.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;

namespace {

QBZTSBPanelSheet* visibleSheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<QBZTSBPanelSheet*>(w); s && s->isVisible())
            return s;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* s = qobject_cast<QBZTSBPanelSheet*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

void tick(QBZTSBPane& pane, const char* check)
{
    pane.ctl(check)->setState(1);
    pane.checksAction(pane.ctl(check));
}

// Three copies of one picture under numbered names, and a pair of notes.
struct NumberedTree {
    NumberedTree()
    {
        for (const char* name : {"IMG_A1.jpg", "IMG_1A.jpg", "photo2.jpg"})
            tree.file(QStringLiteral("loc/%1").arg(name), QByteArray("a picture, in words\n").repeated(30));
        tree.file("loc/notes.txt", QByteArray("notes\n").repeated(30));
        tree.file("loc/notes copy.txt", QByteArray("notes\n").repeated(30));
    }
    TempTree tree;
};

class SmartBasketSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSmartBasketPanes();
        InstallSmartBasketPaneViews();
        InstallSmartBasketPanelSheet();
        InstallSmartBasketSearch();
        search = std::make_unique<Search>(QStringList{fx.tree.at("loc")});
        w = std::make_unique<Window>(search->result);
        ASSERT_TRUE(w->loaded());
        w->window->show();
    }
    void TearDown() override
    {
        if (QBZTSBPanelSheet* s = visibleSheet())
            s->closeButton()->click();
        w.reset();
        QBZTSBPanelCntrl::setSheetPresenter({});
        SetSmartBasketSelection({});
        for (int tag = 0; tag < kSBPaneCount; ++tag)
            RegisterSBPaneLoader(tag, {});
    }
    QBZTBasketCntrl& column() { return w->baskets(); }
    QBZTSBPanelCntrl* panel() { return static_cast<QBZTSBPanelCntrl*>(column().smartWindowCntrl()); }
    template <class Pane>
    Pane* paneOf(int tag)
    {
        return qobject_cast<Pane*>(panel()->criteriaViewCntrl()->viewWithTag(tag));
    }

    // "New smart basket": the sheet over the window.
    QBZTSBPanelSheet* newBasketSheet()
    {
        EXPECT_TRUE(waitUntil([&] { return column().jobDidTerminate(); }));
        EXPECT_TRUE(column().basketAction(-2));
        QBZTSBPanelSheet* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
        return sheet;
    }
    // Name typed, Create or Modify pressed: the basket's id.
    int press(QBZTSBPanelSheet* sheet, const QString& name)
    {
        sheet->nameField()->clear();
        QTest::keyClicks(sheet->nameField(), name);
        sheet->createButton()->click();
        EXPECT_FALSE(sheet->isVisible());
        const int id = QBZTBasketCntrl::savedBaskets().value(name).toMap().value("Basket id").toInt();
        EXPECT_TRUE(waitUntil([&] { return column().basketWithId(id) != nullptr; }));
        return id;
    }
    // A click on the basket's row: the names the list shows, the row's count.
    QStringList listed(int id)
    {
        QBZTBasketController* b = column().basketWithId(id);
        const int index = column().indexOfBasket(b);
        QBZTBasketRow* row = w->column->rowAt(index);
        EXPECT_TRUE(row);
        if (!row)
            return {};
        if (column().currSelected() != index)
            QTest::mouseClick(row, Qt::LeftButton, {}, row->hilightRect().center());
        QBZTFoundItemsController* c = w->window->panel().foundItemsController();
        EXPECT_TRUE(waitUntil([&] {
            return column().currSelected() == index && column().jobDidTerminate()
                   && w->window->panel().resultList()->jobDidTerminate();
        }, 10000));
        QStringList names;
        for (const FoundItemPtr& i : c->items())
            names << i->name();
        names.sort();
        EXPECT_EQ(b->basketView()->foundCount(), qint32(names.size())) << "the row says other than the list";
        return names;
    }
    // The stored record read back as at the next start, shown again.
    int readBack(const QString& name)
    {
        const QVariantMap stored = QBZTBasketCntrl::savedBaskets().value(name).toMap();
        const QVariantMap record = plist::fromData(plist::toData(stored)).toMap();
        const int id = record.value("Basket id").toInt();
        QBZTBasketController* shown = column().basketWithId(id);
        const bool wasShown = column().currSelected() == column().indexOfBasket(shown);
        column().removeBasket(shown);
        // Removing the basket on display posts the selection of All Items:
        // it is taken before the basket read back comes at the same place.
        if (wasShown)
            EXPECT_TRUE(waitUntil([&] {
                return column().currSelected() == 0 && column().jobDidTerminate()
                       && w->window->panel().resultList()->jobDidTerminate();
            }, 10000));
        QCoreApplication::processEvents();
        column().addSavedSmartBasket(record, false);
        return id;
    }

    Preferences prefs;
    Presenter alerts;
    NumberedTree fx;
    std::unique_ptr<Search> search;
    std::unique_ptr<Window> w;
};

} // namespace

// "Ends with a number" with a separator chosen in the combo box: the number
// follows the separator; with the no-separator entry it ends the name. The
// basket made in the running program selects as the one read back does.
TEST_F(SmartBasketSheet, ANumberedNameBasketFollowsItsSeparatorFromTheStartAndAfterARestart)
{
    QBZTSBPanelSheet* sheet = newBasketSheet();
    ASSERT_TRUE(sheet);
    auto* attributes = paneOf<QBZTSBAttributesView>(kSBAttributesPane);
    ASSERT_TRUE(attributes);
    const QStringList entries = attributes->comboValues();
    ASSERT_GE(entries.size(), 3);
    tick(*attributes, "nameCheck");
    attributes->ctl("namePopup")->selectTag(7);
    attributes->ctl("namePopup2")->selectTag(1);   // before the extension
    attributes->popupsAction(0);

    const struct {
        QString separator;
        QStringList expected;
    } cases[] = {
        {"_", {"IMG_1A.jpg"}},
        {entries.at(entries.size() - 2), {"IMG_A1.jpg", "photo2.jpg"}},   // no separator
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.separator.toStdString());
        if (n > 0) {
            sheet = newBasketSheet();
            ASSERT_TRUE(sheet);
            tick(*attributes, "nameCheck");
            attributes->ctl("namePopup")->selectTag(7);
            attributes->ctl("namePopup2")->selectTag(1);
            attributes->popupsAction(0);
        }
        attributes->ctl("nameSeparatorCombo")->setText(c.separator);
        const QString name = QStringLiteral("Numbered %1").arg(++n);
        const int id = press(sheet, name);
        EXPECT_EQ(listed(id), c.expected) << "made in the running program";
        EXPECT_EQ(listed(readBack(name)), c.expected) << "read back from the stored record";
    }
}

// A location basket the user modified is the user's own: its record loses
// the location mark that removes it at the next start, and the basket leaves
// this run's list of baskets removed at quit. Another one, not modified,
// stays on it.
TEST_F(SmartBasketSheet, AModifiedLocationBasketIsNoLongerMarkedAsOne)
{
    const int before = column().basketsCount();
    column().createBasketWithLocation({{"path", fx.tree.at("loc")}, {"option", 1}});
    ASSERT_TRUE(waitUntil([&] { return column().basketsCount() == before + 1; }));
    QBZTBasketController* made = column().controllerAtIndex(column().lastBasketPosition());
    const QString name = made->title();
    ASSERT_EQ(QBZTBasketCntrl::savedBaskets().value(name).toMap().value("Basket type").toInt(), 5);
    const qint64 madeId = QBZTBasketCntrl::savedBaskets().value(name).toMap().value("Basket id").toLongLong();
    EXPECT_TRUE(LocationBasketIds().contains(madeId));

    column().modifyAction(name, QVariant());
    QBZTSBPanelSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
    auto* attributes = paneOf<QBZTSBAttributesView>(kSBAttributesPane);
    tick(*attributes, "nameCheck");
    attributes->ctl("namePopup")->selectTag(1);
    attributes->ctl("nameFld")->setText("IMG");
    press(sheet, "Pictures of mine");
    const QVariantMap record = QBZTBasketCntrl::savedBaskets().value("Pictures of mine").toMap();
    ASSERT_FALSE(record.isEmpty());
    EXPECT_FALSE(record.contains("Basket type")) << record.value("Basket type").toInt();
    EXPECT_EQ(record.value("Basket id").toLongLong(), madeId);
    EXPECT_EQ(listed(record.value("Basket id").toInt()), (QStringList{"IMG_1A.jpg", "IMG_A1.jpg"}));
    EXPECT_FALSE(LocationBasketIds().contains(madeId)) << "the modified basket would go at quit";

    column().createBasketWithLocation({{"path", fx.tree.at("loc")}, {"option", 3}});
    ASSERT_TRUE(waitUntil([&] { return column().basketsCount() == before + 2; }));
    const QString otherName = column().controllerAtIndex(column().lastBasketPosition())->title();
    const qint64 otherId = QBZTBasketCntrl::savedBaskets().value(otherName).toMap().value("Basket id").toLongLong();
    EXPECT_NE(otherId, madeId);
    EXPECT_TRUE(LocationBasketIds().contains(otherId));
    EXPECT_FALSE(LocationBasketIds().contains(madeId));
}

// The two date rows of "in each duplicate group" ticked together, each with
// its own rule: the stored basket holds both rules as set.
TEST_F(SmartBasketSheet, TheTwoDateRowsOfEachGroupKeepTheirOwnRules)
{
    QBZTSBPanelSheet* sheet = newBasketSheet();
    ASSERT_TRUE(sheet);
    auto* misc = paneOf<QBZTSBMiscView>(kSBMiscPane);
    ASSERT_TRUE(misc);
    tick(*misc, "dateModGroupCheck");
    tick(*misc, "dateCreaGroupCheck");
    misc->ctl("dateModGroupPopup1")->selectTag(2);   // modified: is not the newest
    misc->basicsAction(QBZTSBMiscView::kDateModifiedPopupTag);
    misc->ctl("dateModGroupPopup2")->selectTag(1);
    misc->ctl("datePopup1")->selectTag(1);           // created: is the oldest
    misc->ctl("datePopup2")->selectTag(2);
    misc->basicsAction(4);
    const int id = press(sheet, "Two dates");
    const QVariantMap criteria = QBZTBasketCntrl::savedBaskets().value("Two dates").toMap().value("Criteria").toMap();
    const QVariantMap modified = criteria.value("dateModifiedGroupStruct").toMap();
    const QVariantMap created = criteria.value("dateCreatedGroupStruct").toMap();
    EXPECT_TRUE(criteria.value("isDateModifiedGroup").toBool());
    EXPECT_TRUE(criteria.value("isDateCreatedGroup").toBool());
    EXPECT_EQ(modified.value("whichItem").toInt(), 2);
    EXPECT_EQ(modified.value("whichItem2").toInt(), 1);
    EXPECT_EQ(created.value("whichItem").toInt(), 1);
    EXPECT_EQ(created.value("whichItem2").toInt(), 2);

    // Modified again: each row shows its own rule.
    column().modifyAction("Two dates", QVariant());
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
    EXPECT_EQ(misc->ctl("dateModGroupPopup1")->selectedTag(), 2);
    EXPECT_EQ(misc->ctl("datePopup1")->selectedTag(), 1);
    EXPECT_EQ(misc->ctl("datePopup2")->selectedTag(), 2);
    sheet->closeButton()->click();
    (void)id;
}

namespace {
QWidget* paneWidget(QBZTSBPanelSheet* sheet, int tag)
{
    return sheet->criteriaView()->findChild<QWidget*>(QStringLiteral("pane%1").arg(tag));
}
// The sections of a pane that are open, by number.
QList<int> openSections(QWidget* pane)
{
    QList<int> open;
    for (int s = 0; auto* box = pane->findChild<QWidget*>(QStringLiteral("section%1").arg(s)); ++s)
        if (box->isVisibleTo(pane))
            open.append(s);
    return open;
}
} // namespace

// The panes show their section titles only; a click on a title opens its
// section. A basket opened to be modified shows the sections of its ticked
// rows, however the user left them.
TEST_F(SmartBasketSheet, SectionsStartClosedAndABasketToModifyShowsItsTickedRows)
{
    QBZTSBPanelSheet* sheet = newBasketSheet();
    ASSERT_TRUE(sheet);
    for (int tag = 0; tag < kSBPaneCount; ++tag) {
        QWidget* pane = paneWidget(sheet, tag);
        ASSERT_TRUE(pane) << tag;
        ASSERT_TRUE(pane->findChild<QWidget*>("section0")) << tag;
        EXPECT_EQ(openSections(pane), QList<int>()) << "pane " << tag;
    }
    QWidget* attributes = paneWidget(sheet, kSBAttributesPane);
    auto* header = attributes->findChild<QToolButton*>("triangle0");
    ASSERT_TRUE(header);
    auto* check = attributes->findChild<QCheckBox*>("nameCheck");
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isVisibleTo(attributes));
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_EQ(openSections(attributes), QList<int>{0});
    ASSERT_TRUE(check->isVisibleTo(attributes));
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    ASSERT_TRUE(check->isChecked());
    auto* field = attributes->findChild<QLineEdit*>("nameFld");
    ASSERT_TRUE(field && field->isEnabled());
    QTest::keyClicks(field, "IMG");
    QTest::mouseClick(header, Qt::LeftButton);   // closed again before Create
    EXPECT_EQ(openSections(attributes), QList<int>());
    const int id = press(sheet, "Pictures by name");
    EXPECT_EQ(listed(id), (QStringList{"IMG_1A.jpg", "IMG_A1.jpg"}));

    // Modify: the name row is in sight; the other sections stay as they were.
    column().modifyAction("Pictures by name", QVariant());
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
    EXPECT_EQ(openSections(paneWidget(sheet, kSBAttributesPane)), QList<int>{0});
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(check->isVisibleTo(paneWidget(sheet, kSBAttributesPane)));
    for (int tag = kSBMiscPane; tag < kSBPaneCount; ++tag)
        EXPECT_EQ(openSections(paneWidget(sheet, tag)), QList<int>()) << "pane " << tag;
    sheet->closeButton()->click();

    // A location basket modified: its location and its choice within each
    // group are in sight in the Misc pane.
    const int before = column().basketsCount();
    column().createBasketWithLocation({{"path", fx.tree.at("loc")}, {"option", 2}});
    ASSERT_TRUE(waitUntil([&] { return column().basketsCount() == before + 1; }));
    const QString name = column().controllerAtIndex(column().lastBasketPosition())->title();
    column().modifyAction(name, QVariant());
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleSheet()) != nullptr; }));
    QWidget* misc = paneWidget(sheet, kSBMiscPane);
    auto* locationCheck = misc->findChild<QCheckBox*>("itemLocCheck");
    auto* groupCheck = misc->findChild<QCheckBox*>("eachGroupCheck");
    ASSERT_TRUE(locationCheck && groupCheck);
    EXPECT_TRUE(locationCheck->isChecked());
    EXPECT_TRUE(groupCheck->isChecked());
    EXPECT_TRUE(locationCheck->isVisibleTo(misc));
    EXPECT_TRUE(groupCheck->isVisibleTo(misc));
    EXPECT_FALSE(misc->findChild<QCheckBox*>("ferrowLabelCheck")->isVisibleTo(misc));
    sheet->closeButton()->click();
}

namespace {
// Scrolls the sheet until the control is in sight, as a person does before
// clicking it.
void scrollTo(QWidget* control)
{
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(control);
            QApplication::processEvents();
            return;
        }
}

// Picks the item titled `title` of a tool button's menu, as a person does:
// the menu opens on the click and Return takes the item made current.
bool pickFromMenu(QToolButton* button, const QString& title)
{
    bool picked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        for (QAction* a : menu->actions())
            if (a->text() == title && a->isEnabled()) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                picked = true;
                return;
            }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll.start(10);
    scrollTo(button);
    QTest::mouseClick(button, Qt::LeftButton);
    waitUntil([&] { return !poll.isActive() && !QApplication::activePopupWidget(); }, 3000);
    return picked;
}

// The formats of the characters of a document's line that holds `part`
// (images apart), and of the images in it.
struct LineFormats {
    QList<double> textOffsets;
    QStringList texts;
    QList<int> imageAlignments;
};
LineFormats formatsOfLine(const QTextDocument& doc, const QString& part)
{
    LineFormats out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!b.text().contains(part))
            continue;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                out.imageAlignments << int(f.verticalAlignment());
            else {
                out.textOffsets << f.baselineOffset();
                out.texts << it.fragment().text();
            }
        }
    }
    return out;
}
} // namespace

// A location-label row's sentence stands raised beside its label images,
// which stand on the baseline; other lines stay on theirs. The stored
// description, whose HTML holds no raise, centres the images on the line.
TEST_F(SmartBasketSheet, TheLabelSentenceIsRaisedBesideItsImages)
{
    // Two folders searched: a label basket for each.
    TempTree two;
    w.reset();
    search = std::make_unique<Search>(twoFolders(two));
    w = std::make_unique<Window>(search->result);
    ASSERT_TRUE(w->loaded());
    w->window->show();
    QBZTSBPanelSheet* sheet = newBasketSheet();
    ASSERT_TRUE(sheet);
    QWidget* attributes = paneWidget(sheet, kSBAttributesPane);
    QTest::mouseClick(attributes->findChild<QToolButton*>("triangle0"), Qt::LeftButton);
    auto* nameCheck = attributes->findChild<QCheckBox*>("nameCheck");
    QTest::mouseClick(nameCheck, Qt::LeftButton, {}, QPoint(6, nameCheck->height() / 2));
    QTest::keyClicks(attributes->findChild<QLineEdit*>("nameFld"), "one");

    QWidget* misc = paneWidget(sheet, kSBMiscPane);
    auto* header = misc->findChild<QToolButton*>("triangle0");
    scrollTo(header);
    QTest::mouseClick(header, Qt::LeftButton);
    auto* labelCheck = misc->findChild<QCheckBox*>("ferrowLabelCheck");
    ASSERT_TRUE(labelCheck);
    ASSERT_TRUE(labelCheck->isVisibleTo(misc));
    ASSERT_TRUE(labelCheck->isEnabled());
    scrollTo(labelCheck);
    QTest::mouseClick(labelCheck, Qt::LeftButton, {}, QPoint(6, labelCheck->height() / 2));
    ASSERT_TRUE(labelCheck->isChecked());
    auto* labels = misc->findChild<QToolButton*>("ferrowLabelPopup2");
    ASSERT_TRUE(labels && labels->isEnabled());
    const QString label = column().allBasketsLabel().value(0)->name();
    ASSERT_TRUE(pickFromMenu(labels, label)) << label.toStdString();

    const QTextDocument* shown = sheet->summaryView()->document();
    ASSERT_TRUE(shown->toPlainText().contains(label)) << shown->toPlainText().toStdString();
    const QString image(QChar::ObjectReplacementCharacter);
    const LineFormats labelLine = formatsOfLine(*shown, image);
    ASSERT_FALSE(labelLine.textOffsets.isEmpty());
    for (int i = 0; i < labelLine.textOffsets.size(); ++i)
        EXPECT_GT(labelLine.textOffsets[i], 0.0) << "not raised: " << labelLine.texts[i].toStdString();
    EXPECT_EQ(labelLine.imageAlignments, QList<int>{int(QTextCharFormat::AlignNormal)});
    for (const char* other : {"one", "Misc"})
        for (double offset : formatsOfLine(*shown, other).textOffsets)
            EXPECT_EQ(offset, 0.0) << other;

    press(sheet, "Labelled");
    QTextDocument stored;
    ASSERT_TRUE(descriptiondata::loadIntoDocument(
        QBZTBasketCntrl::savedBaskets().value("Labelled").toMap().value("Description Data"), &stored));
    EXPECT_EQ(formatsOfLine(stored, "one").imageAlignments, QList<int>());
    const LineFormats storedLine = formatsOfLine(stored, image);
    EXPECT_EQ(storedLine.imageAlignments, QList<int>{int(QTextCharFormat::AlignMiddle)})
        << stored.toPlainText().toStdString();
}
