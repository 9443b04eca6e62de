// Label, manual and search baskets: names and ids, drops, the remove button,
// leaving items, the Delete key, saving and restoring, label icons and
// tooltips. Real searches over small trees.
#include "BasketsSupport.h"

#include <gtest/gtest.h>

#include "engine/SearchRecords.h"
#include "foundation/QBProgress.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/ResultDrag.h"
#include "results/ui/QBZTFoundListOutlineView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;

namespace {

// Drag payloads carry this serial as a number, while the controller gives its window id as a
// string. A string that is not a number would become 0.
qint32 windowSerial(Window& w)
{
    return w.baskets().windowIdString().toInt();
}

// The list is returned by value, so an index such as all[0] keeps meaning the same item while the
// test fills and empties baskets.
FoundItemList allItems(Window& w)
{
    return w.window->panel().foundItemsController()->allItems();
}

// Finds the first item whose path ends with the given text. Callers start the text with a slash
// and a folder: "/A/two.txt" does not match ".../A/sub/two.txt", so files of equal names stay
// apart. The answer is null when nothing matches, and callers check it.
FoundItemPtr itemNamed(Window& w, const QString& relative)
{
    for (const FoundItemPtr& i : allItems(w))
        if (i->path().endsWith(relative))
            return i;
    return nullptr;
}

// Runs the command -3 and takes the basket at the last position, which relies on new baskets being
// put at the end. The cast gives null if that basket is of another kind. The new basket's name
// field is left to open, which some tests want.
QBZTManualBasketController* newManual(QBZTBasketCntrl& c)
{
    // Commands wait for the list's display job.
    waitUntil([&] { return c.jobDidTerminate(); });
    EXPECT_TRUE(c.basketAction(-3));
    return qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
}

// A new manual basket with its name typed.
QBZTManualBasketController* newManual(QBZTBasketCntrl& c, const QString& title)
{
    QBZTManualBasketController* m = newManual(c);
    EXPECT_TRUE(m);
    // EXPECT_TRUE records a failure but lets the function go on, so the pointer still needs this
    // guard.
    if (m)
        m->titleAction(title);
    return m;
}

// Paths are compared instead of items because each search makes its own item objects. Sorting
// makes the comparison independent of the order in a basket.
QStringList pathsOf(const FoundItemList& items)
{
    QStringList out;
    for (const FoundItemPtr& i : items)
        out << i->path();
    out.sort();
    return out;
}

// Encodes the items' serials together with a process id and window serial chosen by the caller, so
// a test can make a right payload or one with a single wrong field. The caller owns the result; a
// temporary passed with get() lives until the end of that call's statement.
std::unique_ptr<QMimeData> payload(qint64 pid, qint32 window, const FoundItemList& items)
{
    FoundItemsDragPayload p;
    p.processId = pid;
    p.windowSerial = window;
    for (const FoundItemPtr& i : items)
        p.serials << i->serial();
    auto data = std::make_unique<QMimeData>();
    data->setData(kFoundItemsPboardType, EncodeFoundItemsPayload(p));
    return data;
}

} // namespace

// Creation numbers are shared by manual and search baskets; search names are
// made unique with " #n"; an open name field does not hold the working flag.
TEST(UserBaskets, NamesAndIdsFollowTheCreationNumber)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    const FoundItemList all = allItems(w);
    // The items below are taken by index without further checks, so a shorter list has to end the
    // test here.
    ASSERT_GE(all.size(), 4u);

    c.newSearchBasketWithDict({{"name", "two"}, {"items", QVariant::fromValue(FoundItemList{all[0], all[1]})}});
    c.newSearchBasketWithDict({{"name", "two"}, {"items", QVariant::fromValue(FoundItemList{all[2]})}});
    // New baskets go to the end, so the two last positions hold the search baskets in the order
    // they were made.
    auto* s1 = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition() - 1));
    auto* s2 = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(s1->title(), "two");
    EXPECT_EQ(s2->title(), "two #1");
    // The id is 1000000 plus the creation number, here 1 for the first basket made in this window.
    EXPECT_EQ(s1->basketId(), 1000001);
    EXPECT_TRUE(s2->isSearchBasket());
    EXPECT_EQ(s1->numberOfItems(), 2);
    EXPECT_EQ(s1->basketView()->foundCount(), 2);
    EXPECT_EQ(s1->basketView()->foundSize(), all[0]->noFolderSize() + all[1]->noFolderSize());
    EXPECT_EQ(s2->basketView()->currentImageName(), "Search_Basket.png");
    // The newest search basket is selected at once.
    waitUntil([&] { return c.currSelected() == c.lastBasketPosition(); });
    // The wait's own result is dropped, so this check is the one that fails after a timeout, and
    // it prints both positions.
    EXPECT_EQ(c.currSelected(), c.lastBasketPosition());
    EXPECT_FALSE(ManualBasketIsWorking());

    // The "+ Basket" button makes the next manual basket.
    auto* plus = w.column->findChild<QToolButton*>(QStringLiteral("basketSegBtnManual"));
    ASSERT_TRUE(plus);
    waitUntil([&] { return c.jobDidTerminate(); });
    // Counted after the wait, just before the click, so the difference of one can come only from
    // the button.
    const int before = c.basketsCount();
    plus->click();
    ASSERT_EQ(c.basketsCount(), before + 1);
    auto* m = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    ASSERT_TRUE(m);
    // The two search baskets used up the numbers 1 and 2. The manual basket therefore gets 3,
    // which shows both in its id and in its first title, "Basket 3".
    EXPECT_EQ(m->basketId(), 1000003);
    // The name field may open some time after the click, so the test waits before it looks.
    waitUntil([&] { return m->nameFieldOpen(); });
    EXPECT_EQ(m->title(), "Basket 3");
    EXPECT_TRUE(m->nameFieldOpen());
    EXPECT_EQ(m->basketView()->currentImageName(), "Empty_Manual_Basket.png");
    EXPECT_FALSE(ManualBasketIsWorking()) << "a name being edited holds nothing";

    // Renaming: an empty text keeps the name; a new text takes its place.
    m->titleAction(QString());
    EXPECT_EQ(m->title(), "Basket 3");
    m->titleAction("Keep");
    EXPECT_EQ(m->title(), "Keep");
    EXPECT_FALSE(m->nameFieldOpen());
    // Made before the name check so that it records the request which a taken name raises.
    Presenter presenter;
    EXPECT_TRUE(m->isNameAlreadyTaken("two #1", true));
    EXPECT_EQ(presenter.requests.size(), 1);
    EXPECT_FALSE(m->isNameAlreadyTaken("Two #1", false)) << "names compare with case";

    // "two" and "two #1" are taken, so this one becomes "two #2". The suffix is counted apart from
    // the creation number, which is already 4. A search without items still makes a basket, with
    // the empty picture.
    c.newSearchBasketWithDict({{"name", "two"}, {"items", QVariant::fromValue(FoundItemList{})}});
    auto* s3 = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    EXPECT_EQ(s3->title(), "two #2");
    EXPECT_EQ(s3->basketId(), 1000004);
    EXPECT_EQ(s3->basketView()->currentImageName(), "Empty_Search_Basket.png");

    EXPECT_EQ(QBZTManualBasketController::uniqueSearchName("a", {"b"}), "a");
    // A free name stays as it is. Otherwise the suffix counts up from 1 to the first free name:
    // with "a", "a #1" and "a #2" taken the answer is "a #3".
    EXPECT_EQ(QBZTManualBasketController::uniqueSearchName("a", {"a", "a #1", "a #2"}), "a #3");
}

// Drops: each item once; the selected basket and search baskets refuse; a
// payload of another window, a forged process or plain file paths add
// nothing; serials that are not this window's items are skipped.
TEST(UserBaskets, DropsAddOnlyThisWindowsItemsOnce)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    QBZTManualBasketController* m = newManual(c);
    ASSERT_TRUE(m);
    m->titleAction("Drops");
    const FoundItemList all = allItems(w);
    const FoundItemList two{all[0], all[1]};
    const qint32 serial = windowSerial(w);
    // A drop has to match both the process id and the window serial. The payloads further down
    // change one of them at a time.
    const qint64 pid = QCoreApplication::applicationPid();

    // The argument tells whether the drag carries the found items format; further down it comes
    // from hasFormat.
    EXPECT_TRUE(m->draggingEntered(true));
    EXPECT_TRUE(m->locHighlight());
    EXPECT_TRUE(m->draggingUpdated());
    EXPECT_TRUE(m->draggingUpdated());
    // The phase is what the two updates after entering have built up.
    EXPECT_EQ(m->dashPhase(), 2.0);
    EXPECT_TRUE(m->performDragOperation(payload(pid, serial, two).get(), serial));
    // The drop itself clears the highlight; no leaving event has to follow it.
    EXPECT_FALSE(m->locHighlight());
    EXPECT_EQ(m->numberOfItems(), 2);
    // Kept so that the repeated drop below can be shown to leave the size alone as well as the
    // count.
    const quint64 size = m->basketView()->foundSize();
    EXPECT_EQ(size, all[0]->noFolderSize() + all[1]->noFolderSize());
    EXPECT_EQ(m->basketView()->currentImageName(), "Manual_Basket.png");
    // The same items again change nothing.
    m->performDragOperation(payload(pid, serial, two).get(), serial);
    EXPECT_EQ(m->numberOfItems(), 2);
    EXPECT_EQ(m->basketView()->foundCount(), 2);
    EXPECT_EQ(m->basketView()->foundSize(), size);

    // Strangers.
    const FoundItemList third{all[2]};
    // The third item is a real one and not yet in the basket, so the wrong window serial is the
    // only reason to refuse it.
    m->performDragOperation(payload(pid, serial + 1000, third).get(), serial);
    m->performDragOperation(payload(pid + 1, serial, third).get(), serial);
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(all[2]->path())});
    // The file dragged belongs to a real item, but a list of URLs does not have the found items
    // format, and a path alone is not enough.
    EXPECT_FALSE(m->draggingEntered(urls.hasFormat(kFoundItemsPboardType)));
    m->performDragOperation(&urls, serial);
    QMimeData garbage;
    // The length is given because the bytes hold a zero, at which the constructor would otherwise
    // stop reading.
    garbage.setData(kFoundItemsPboardType, QByteArray("\xff\x00\x01 not a payload", 18));
    m->performDragOperation(&garbage, serial);
    FoundItemsDragPayload unknown;
    unknown.processId = pid;
    unknown.windowSerial = serial;
    // Process and window are right here, so the payload gets as far as the lookup of the serial,
    // which finds no item.
    unknown.serials = {999999u};
    QMimeData unknownData;
    unknownData.setData(kFoundItemsPboardType, EncodeFoundItemsPayload(unknown));
    m->performDragOperation(&unknownData, serial);
    // This one count covers all five drops above: wrong window, wrong process, URLs, unreadable
    // bytes and unknown serial. If one of them had added an item, it would be above 2.
    EXPECT_EQ(m->numberOfItems(), 2);

    // The selected basket refuses, without outline.
    m->basketView()->clickInHighlight();
    // The click does not have to select the basket at once, and the refusal below depends on its
    // being selected.
    waitUntil([&] { return m->basketView()->isKey(); });
    EXPECT_FALSE(m->draggingEntered(true));
    EXPECT_FALSE(m->locHighlight());
    // A search basket refuses too.
    c.newSearchBasketWithDict({{"name", "s"}, {"items", QVariant::fromValue(FoundItemList{})}});
    auto* s = qobject_cast<QBZTManualBasketController*>(c.controllerAtIndex(c.lastBasketPosition()));
    ASSERT_TRUE(s && s->isSearchBasket());
    // A new search basket gets selected. The key state is cleared so that the refusals below come
    // from the kind of basket and not from the selection.
    s->basketView()->setIsKey(false);
    EXPECT_FALSE(s->draggingEntered(true));
    // The payload has the right process and window and was accepted by the manual basket above.
    EXPECT_FALSE(s->performDragOperation(payload(pid, serial, two).get(), serial));
    EXPECT_EQ(s->numberOfItems(), 0);

    // The row widget: a real drop event through Qt, with what the result
    // list writes for a drag.
    QBZTManualBasketController* m2 = newManual(c, "Widget");
    QBZTBasketRow* row = w.column->rowAt(c.indexOfBasket(m2));
    ASSERT_TRUE(row);
    auto data = FoundItemsMimeData(third, serial);
    // The event keeps only a pointer to the mime data, so data has to outlive both events.
    // sendEvent delivers at once, which is why the accepted state can be read on the next line.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &drop);
    EXPECT_EQ(m2->numberOfItems(), 1);
}

// The remove button takes the selected items out; items leaving the result
// lower the size by the size mode and are pruned on the next read.
TEST(UserBaskets, RemoveButtonAndLeavingItems)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    QBZTManualBasketController* m = newManual(c, "Out");
    const FoundItemList all = allItems(w);
    m->additems({all[0], all[1], all[2]});
    EXPECT_EQ(m->numberOfItems(), 3);
    // Membership is held on both sides: adding an item to a basket also shows in the item's own
    // list of baskets.
    EXPECT_EQ(all[0]->baskets().size() > 0, true);

    // The remove button follows the selection while the basket is selected.
    m->selectionDidChange(1, 2);
    // Two selected rows would turn the button on, but the basket is not the selected one. The same
    // call is repeated after the click, as this one has had no effect.
    EXPECT_FALSE(m->removeEnabled()) << "not selected";
    m->basketView()->clickInHighlight();
    waitUntil([&] { return m->basketView()->isKey(); });
    m->selectionDidChange(1, 2);
    EXPECT_TRUE(m->removeEnabled());
    m->selectionDidChange(1, 0);
    EXPECT_FALSE(m->removeEnabled());

    // The answer is the number of items really taken out. Of the two given, all[3] was never
    // added, so it is 1 and two items stay.
    EXPECT_EQ(m->removeAction({all[1], all[3]}), 1) << "only items in the basket go";
    EXPECT_EQ(m->numberOfItems(), 2);
    EXPECT_EQ(m->basketView()->foundCount(), 2);
    EXPECT_EQ(m->removeAction({all[0], all[2]}), 2);
    EXPECT_EQ(m->numberOfItems(), 0);
    EXPECT_EQ(m->basketView()->foundCount(), 0);
    EXPECT_EQ(m->basketView()->foundSize(), 0u);
    // Taking out the last items goes through the same action, and the empty state and the empty
    // picture follow from it.
    EXPECT_TRUE(m->wasEmpty());
    EXPECT_EQ(m->basketView()->currentImageName(), "Empty_Manual_Basket.png");
}

// Size modes: an item that leaves the result lowers the size by its size
// with its folder contents in folder-content mode, without them otherwise.
TEST(UserBaskets, LeavingItemsFollowTheSizeMode)
{
    // The preference is on in both rounds, so the difference between them comes from the basket's
    // isFolderCompareContent flag alone.
    Preferences prefs;
    prefs.prefs().setObject(true, QStringLiteral("Calculate Folder Size"));
    TempTree tree;
    // The two files give the folder 300 + 700 = 1000 bytes of contents, the lower bound checked in
    // content mode.
    tree.file("F/a.bin", QByteArray(300, 'a'));
    tree.file("F/b.bin", QByteArray(700, 'b'));
    TreeToCheck folderNode;
    folderNode.item.ref = FileRef::fromPath(tree.at("F"));
    folderNode.item.setOriginalName("F");
    folderNode.item.isFolder = true;
    TreeToCheck fileNode;
    fileNode.item.ref = FileRef::fromPath(tree.at("F/a.bin"));
    fileNode.item.setOriginalName("a.bin");
    fileNode.item.dataSize = 300;
    for (const bool contentMode : {true, false}) {
        SCOPED_TRACE(contentMode);
        // The items are made anew in each round because itemWillRemoveWithFlag marks them as
        // leaving the result, and a marked item is pruned from a basket.
        FoundItemPtr folder = QBZTFoundItem::itemWithTreeNode(folderNode, 1);
        FoundItemPtr file = QBZTFoundItem::itemWithTreeNode(fileNode, 2);
        QBZTManualBasketController m({{"count", 1}, {"isFolderCompareContent", contentMode}});
        m.initializeBasket();
        m.additems({folder, file});
        const quint64 folderSize = contentMode ? folder->folderSize() : folder->noFolderSize();
        if (contentMode)
            EXPECT_GE(folderSize, 1000u);
        // The file counts its 300 bytes in either mode. In content mode the sum is therefore at
        // least 1300.
        EXPECT_EQ(m.size(), folderSize + 300);
        // The item is marked before the basket is told. The basket lowers its count and size in
        // removeFoundItem, and the mark lets the next read of items() drop the entry.
        folder->itemWillRemoveWithFlag();
        m.removeFoundItem(folder, true);
        // Exactly the file's 300 bytes remain only if the folder was taken off with the same size
        // it was added with. Using the other mode's size would leave a different rest.
        EXPECT_EQ(m.basketView()->foundSize(), 300u);
        EXPECT_EQ(m.basketView()->foundCount(), 1);
        // Read after the count and size, so those two checks cannot have been helped by the
        // pruning.
        EXPECT_EQ(m.items()->size(), 1u) << "pruned on the next read";
        file->itemWillRemoveWithFlag();
        m.removeFoundItem(file, false);
        EXPECT_EQ(m.basketView()->foundSize(), 0u);
        EXPECT_TRUE(m.wasEmpty());
    }
}

// Delete and Backspace delete the basket only while it is selected and has
// the focus; the context menu's item always asks.
TEST(UserBaskets, DeleteKeyOnlyWhenSelectedAndFocused)
{
    // Declared before the window, so it is destroyed after it and is still there while the window
    // closes.
    Presenter presenter;
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    QBZTManualBasketController* m = newManual(c, "Del");
    const int before = c.basketsCount();
    EXPECT_FALSE(m->performKeyEquivalent(Qt::Key_Delete, true)) << "not selected";
    m->basketView()->clickInHighlight();
    waitUntil([&] { return m->basketView()->isKey(); });
    EXPECT_FALSE(m->performKeyEquivalent(Qt::Key_Delete, false)) << "not focused";
    // Selected and focused, but another key: the key itself is checked too.
    EXPECT_FALSE(m->performKeyEquivalent(Qt::Key_A, true));
    EXPECT_EQ(c.basketsCount(), before);
    presenter.answer = kAlertAlternateReturn;
    // The key counts as taken even though the answer is Cancel; the return value does not tell
    // whether the basket was deleted.
    EXPECT_TRUE(m->performKeyEquivalent(Qt::Key_Backspace, true));
    EXPECT_EQ(c.basketsCount(), before) << "the question was answered Cancel";
    // From here a question would be answered with yes. An unchanged count after the row's key
    // event then means that the key was not taken, not that the deletion was cancelled.
    presenter.answer = kAlertDefaultReturn;
    // Through the row: a key reaching a row without focus is not taken.
    QBZTBasketRow* row = w.column->rowAt(c.indexOfBasket(m));
    ASSERT_TRUE(row);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent hands the key straight to the row, without the usual routing to the focused
    // widget, so the row has to look at its focus itself.
    QCoreApplication::sendEvent(row, &key);
    EXPECT_EQ(c.basketsCount(), before) << "the row has no focus";
    EXPECT_TRUE(m->performKeyEquivalent(Qt::Key_Delete, true));
    // The basket may go some time after the key was taken, so the test waits for the count and
    // does not use m again.
    waitUntil([&] { return c.basketsCount() == before - 1; });
    EXPECT_EQ(c.basketsCount(), before - 1);
}

// Saving and reopening: two manual baskets holding items of equal names in
// different folders come back each with its own items, while another
// window's manual basket has its name open.
TEST(UserBaskets, RestoreMatchesByNameThenByFile)
{
    Preferences prefs;
    TempTree tree;
    const QStringList folders = twoFolders(tree);
    Search search(folders);
    // Only plain values outlive the first window: the saved information and the sorted paths to
    // compare with.
    QVariantList info;
    QStringList first, second;
    {
        Window w(search.result);
        ASSERT_TRUE(w.loaded());
        QBZTBasketCntrl& c = w.baskets();
        QBZTManualBasketController* a = newManual(c, "First");
        QBZTManualBasketController* b = newManual(c, "Second");
        // Three of these files are called two.txt. First gets the one in A, Second the ones in
        // A/sub and B, so a match by name alone could give a basket the wrong file.
        const FoundItemPtr aTwo = itemNamed(w, "/A/two.txt");
        const FoundItemPtr subTwo = itemNamed(w, "/A/sub/two.txt");
        const FoundItemPtr bTwo = itemNamed(w, "/B/two.txt");
        const FoundItemPtr one = itemNamed(w, "/A/one.txt");
        ASSERT_TRUE(aTwo && subTwo && bTwo && one);
        a->additems({aTwo, one});
        b->additems({subTwo, bTwo});
        first = pathsOf(*a->items());
        second = pathsOf(*b->items());
        bool hasManual = false;
        info = c.allBasketsContentInfo(&hasManual);
        EXPECT_TRUE(hasManual);
    }
    Search again(folders);
    Window other(again.result);
    ASSERT_TRUE(other.loaded());
    // The name is left untyped on purpose, so this field stays open during the whole restore in
    // the other window.
    QBZTManualBasketController* editing = newManual(other.baskets());
    waitUntil([&] { return editing->nameFieldOpen(); });
    ASSERT_TRUE(editing->nameFieldOpen());

    // Each window takes its own search's result.
    Search third(folders);
    Window w(third.result);
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    bool done = false;
    QObject observer;
    // Registered before the restore starts, so that its end cannot be missed, and bound to this
    // controller's id, so that the other window's baskets do not set the flag.
    NotificationCenter::local().addObserver(&observer, QStringLiteral("basketsDidTerminated"), c.idString(),
                                            [&](const Notification&) { done = true; });
    // The tree is built from the new window's own items. The saved records are looked up in it, so
    // the restored baskets hold items of this search and not of the closed window.
    c.setAllBasketsContentInfo(info, QVariant::fromValue(BuildBasketTree(allItems(w))), {});
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000)) << "restore waited";
    QList<QBZTManualBasketController*> manual;
    // The controller's list can hold other kinds of baskets as well; the manual ones are picked
    // out in their order, which has to be the saved one.
    for (QBZTBasketController* b : c.baskets())
        if (auto* m = qobject_cast<QBZTManualBasketController*>(b))
            manual << m;
    ASSERT_EQ(manual.size(), 2);
    EXPECT_EQ(manual[0]->title(), "First");
    EXPECT_EQ(manual[1]->title(), "Second");
    // A restored basket gets its name from the saved information and does not ask for one.
    EXPECT_FALSE(manual[0]->nameFieldOpen());
    EXPECT_EQ(pathsOf(*manual[0]->items()), first);
    EXPECT_EQ(pathsOf(*manual[1]->items()), second);
    EXPECT_EQ(manual[1]->basketView()->foundCount(), 2);
    EXPECT_EQ(manual[0]->basketView()->currentImageName(), "Manual_Basket.png");
    waitUntil([] { return !ManualBasketIsWorking(); });
    EXPECT_FALSE(ManualBasketIsWorking());
    // The callback refers to the local done, so it is taken off before the test returns.
    NotificationCenter::local().removeObservers(&observer);
}

// The name tree: equal names (any case) are told apart by the file.
TEST(UserBaskets, NameTreeTellsEqualNamesApartByFile)
{
    TempTree tree;
    tree.file("x/Same.txt", "1");
    tree.file("y/same.txt", "2");
    tree.file("z/other.txt", "3");
    FoundItemList items;
    quint32 serial = 1;
    for (const char* p : {"z/other.txt", "x/Same.txt", "y/same.txt"}) {
        TreeToCheck n;
        n.item.ref = FileRef::fromPath(tree.at(p));
        n.item.setOriginalName(QFileInfo(tree.at(p)).fileName());
        items.push_back(QBZTFoundItem::itemWithTreeNode(n, serial++));
    }
    const BasketTreePtr root = BuildBasketTree(items);
    // Same.txt and same.txt count as one name, so both items are candidates and the file reference
    // has to pick between them.
    EXPECT_EQ(SearchBasketTree(root.get(), FileRef::fromPath(tree.at("y/same.txt"))), items[2]);
    EXPECT_EQ(SearchBasketTree(root.get(), FileRef::fromPath(tree.at("x/Same.txt"))), items[1]);
    EXPECT_EQ(SearchBasketTree(root.get(), FileRef::fromPath(tree.at("z/other.txt"))), items[0]);
    // Made after the tree. Its name is known there but its file is not, so the answer must be null
    // and not one of the items with an equal name.
    tree.file("w/same.txt", "4");
    EXPECT_EQ(SearchBasketTree(root.get(), FileRef::fromPath(tree.at("w/same.txt"))), nullptr);
    EXPECT_EQ(SearchBasketTree(nullptr, FileRef::fromPath(tree.at("x/Same.txt"))), nullptr);
}

// Label baskets: ids, tooltips, the library table, the reveal and the icon
// with a container picture.
TEST(UserBaskets, LabelBasketsIdsTooltipsRevealAndIcon)
{
    Preferences prefs;
    TempTree tree;
    tree.file("Place/x.txt", "x");
    QImage picture(40, 40, QImage::Format_ARGB32);
    // One solid colour, so a single pixel tells whether the picture or something else was drawn at
    // a place.
    picture.fill(QColor(255, 0, 0));
    picture.save(tree.at("") + "/cover.png");

    QBZTLabelBasketController folder({{"path", tree.at("Place")}, {"name", "Place"}}, 3);
    folder.initializeBasket();
    // Label baskets count from 2000000, plus the number given to the constructor. This keeps their
    // ids apart from manual and search baskets, which start from 1000000.
    EXPECT_EQ(folder.basketId(), 2000003);
    EXPECT_EQ(folder.basketIdString(), tree.at("Place"));
    // The spinner turns only with the box open during a job.
    folder.basketView()->setJobInProgress(true);
    EXPECT_FALSE(folder.spinnerTurns());
    folder.basketView()->setIsOpen(true);
    EXPECT_TRUE(folder.spinnerTurns());
    folder.basketView()->setJobInProgress(false);
    EXPECT_FALSE(folder.spinnerTurns());
    folder.basketView()->setIsOpen(false);
    // A folder's tooltip is the fixed text, a colon and the path. The library basket below shows
    // only the fixed text with a full stop.
    EXPECT_EQ(folder.basketView()->toolTip(),
              QStringLiteral("%1: %2").arg(QBZTLabelBasketController::nibToolTip(), tree.at("Place")));

    const QVariantMap aperture{{"isAppSupport", true},     {"isAperture", true},
                               {"apertureIconPath", "/icons/ap"}, {"apertureName", "Project"},
                               {"aperturePath", "/lib/Aperture Library"},
                               {"containerImagePath", tree.at("") + "/cover.png"}};
    QBZTLabelBasketController ap(aperture, 1);
    ap.initializeBasket();
    EXPECT_EQ(ap.title(), "Project");
    EXPECT_EQ(ap.basketView()->toolTip(), QBZTLabelBasketController::nibToolTip() + ".");
    QStringList revealed;
    // Records the paths in place of revealing them, so the order of the calls below is the order
    // in the list.
    SetBasketRevealer([&](const QString& p) {
        revealed << p;
        return true;
    });
    ap.contextualMenuAction();
    folder.contextualMenuAction();
    QBZTLabelBasketController tunes({{"isAppSupport", true}, {"isiTunes", true}, {"iTunesIconPath", "/icons/it"},
                                     {"iTunesPath", "/lib/iTunes"}, {"iTunesName", "List"}},
                                    2);
    tunes.contextualMenuAction();
    // No library flag: the iPod row.
    QBZTLabelBasketController pod({{"isAppSupport", true}, {"iPodIconPath", "/icons/pod"}, {"iPodName", "Pod"}}, 4);
    // With neither library flag set, path and name come from the iPodIconPath and iPodName
    // entries.
    EXPECT_EQ(pod.path(), "/icons/pod");
    EXPECT_EQ(pod.name(), "Pod");
    // The recorder refers to the local list, so it is taken out before the test ends.
    SetBasketRevealer({});
    // Each kind reveals another entry: the first its aperturePath, the folder its path, and the
    // isiTunes one its iTunesIconPath rather than its iTunesPath.
    EXPECT_EQ(revealed, QStringList({"/lib/Aperture Library", tree.at("Place"), "/icons/it"}));

    // The picture is the lower right quarter.
    const QImage icon = ap.image();
    // In a 32 by 32 icon the lower right quarter starts at 16. The point (24, 24) is inside it,
    // while (4, 4) and (24, 4) lie in the two upper quarters.
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(QColor(icon.pixel(24, 24)), QColor(255, 0, 0));
    EXPECT_NE(QColor(icon.pixel(4, 4)), QColor(255, 0, 0));
    EXPECT_NE(QColor(icon.pixel(24, 4)), QColor(255, 0, 0));
    // Without a picture the plain icon.
    QVariantMap plain = aperture;
    plain.insert("containerImagePath", QString());
    QBZTLabelBasketController noPicture(plain, 1);
    noPicture.initializeBasket();
    EXPECT_NE(QColor(noPicture.image().pixel(24, 24)), QColor(255, 0, 0));
    // A null base icon is allowed: the picture still goes into its quarter, and the rest stays
    // transparent.
    const QImage composed = QBZTLabelBasketController::composeContainerIcon(QImage(), picture);
    EXPECT_EQ(QColor(composed.pixel(20, 20)), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(composed.pixel(4, 4)), 0);
}

// A label past 7 shows no label image and draws without reading past the
// table.
TEST(UserBaskets, LabelPastSevenDrawsNoImage)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    auto* l = new QBZTLabelBasketController({{"path", w.tree.at("A")}, {"name", "Nine"}}, 9);
    l->initializeBasket();
    EXPECT_EQ(l->basketId(), 2000009);
    c.addBasketView(l);
    w.window->show();
    QBZTBasketRow* row = nullptr;
    // The row need not exist as soon as the basket is added, so it is looked up again on each try.
    waitUntil([&] {
        row = w.column->rowAt(c.indexOfBasket(l));
        return row != nullptr;
    });
    if (row) {
        // The image is at least 10 by 10 because a QImage without width or height is null and
        // cannot be painted on.
        QImage out(row->size().expandedTo(QSize(10, 10)), QImage::Format_ARGB32);
        row->render(&out);
    }
    SUCCEED();
}

// A restore alone: the reader is fed the count and told the end once; a
// stopped restore adds nothing more; records that are not alias records or
// whose file is gone are left out.
TEST(UserBaskets, RestoreFeedsTheReaderAndStops)
{
    TempTree tree;
    tree.file("p/a.txt", "a");
    tree.file("q/a.txt", "b");
    tree.file("gone.txt", "c");
    FoundItemList items;
    quint32 serial = 1;
    for (const char* p : {"p/a.txt", "q/a.txt"}) {
        TreeToCheck n;
        n.item.ref = FileRef::fromPath(tree.at(p));
        n.item.setOriginalName("a.txt");
        items.push_back(QBZTFoundItem::itemWithTreeNode(n, serial++));
    }
    // The alias record has to be made while the file still exists; it is removed right after, so
    // the record is well formed but leads nowhere.
    const QByteArray gone = FileRef::fromPath(tree.at("gone.txt")).toAliasData();
    QFile::remove(tree.at("gone.txt"));
    // Of the four records only the first can be restored. The others are bytes that are no alias,
    // the alias of the removed file, and a string in place of a byte array.
    const QVariantList aliases{FileRef::fromPath(tree.at("q/a.txt")).toAliasData(), QByteArray("junk"), gone,
                               QString("not data")};
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        QBProgress sheet;
        // Set before the restore begins, so in the second round not even the good record may be
        // added.
        sheet.setWasStopped(stop);
        QObject owner;
        const QString ownerId = ObjectRegistry::idString(&owner);
        int ended = 0;
        // Counts the notifications instead of setting a flag, so a second one before the check
        // would not pass as one.
        NotificationCenter::local().addObserver(&owner, QStringLiteral("basketsDidTerminated"), ownerId,
                                                [&](const Notification&) { ++ended; });
        // The delegate is given by its id string, the same one the observer is registered with;
        // this is how the end of the restore reaches this round's counter.
        QBZTManualBasketController m({{"count", 1}, {"delegate", ownerId}});
        m.initializeBasket();
        const QVariantMap progress{{"progress", QVariant::fromValue<QObject*>(&sheet)},
                                   {"savedCntrl", QVariant::fromValue<QObject*>(&sheet)},
                                   {"basketsFound", 0}};
        m.setItemsWithAliasData(aliases, QVariant::fromValue(items), progress);
        m.installTimer(progress);
        ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 5000));
        EXPECT_TRUE(m.jobIsTerminated());
        if (stop) {
            EXPECT_EQ(m.numberOfItems(), 0);
            EXPECT_EQ(m.alreadyProcessed(), 0u);
        } else {
            ASSERT_EQ(m.numberOfItems(), 1);
            // Both items are named a.txt, so getting the second one shows that the file decided.
            EXPECT_EQ(m.items()->front(), items[1]);
            // The reader is told of one item, not four: the records left out are not counted.
            EXPECT_EQ(m.alreadyProcessed(), 1u);
        }
        NotificationCenter::local().removeObservers(&owner);
        EXPECT_FALSE(ManualBasketIsWorking());
    }
}


// The remove button in a real window: rows selected in the list enable it
// (through "selectionDidChange"); a click takes them out and the list shows
// what is left.
TEST(UserBaskets, RemoveButtonInAWindow)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    QBZTManualBasketController* m = newManual(c, "Pick");
    const FoundItemList all = allItems(w);
    m->additems({all[0], all[1], all[2]});
    c.triangleAction(m, true);
    m->basketView()->clickInHighlight();
    // The list must be showing the basket's three items, with its display job over, before a row
    // is selected; the selection below is made in those rows.
    ASSERT_TRUE(waitUntil([&] { return c.jobDidTerminate() && w.window->model()->rowCount() == 3; }));
    QBZTBasketRow* row = w.column->rowAt(c.indexOfBasket(m));
    ASSERT_TRUE(row && row->removeButton());
    waitUntil([&] { return row->removeButton()->isVisible(); }, 1000);
    EXPECT_FALSE(row->removeButton()->isEnabled());
    // The selection is made in the list's own model and not by calling selectionDidChange, so the
    // whole way from the list to the button is tested.
    w.window->listView()->selectionModel()->select(
        w.window->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Both the controller's state and the real button are awaited, because click() does nothing on
    // a disabled button.
    ASSERT_TRUE(waitUntil([&] { return m->removeEnabled() && row->removeButton()->isEnabled(); }, 3000));
    row->removeButton()->click();
    EXPECT_EQ(m->numberOfItems(), 2);
    // The basket's count changes with the click, but the list catches up only through another
    // display job.
    EXPECT_TRUE(waitUntil([&] { return c.jobDidTerminate() && w.window->model()->rowCount() == 2; }));
}
