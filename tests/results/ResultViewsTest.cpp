// The result window's views over a real search: the export panel and what it
// writes, names that are not UTF-8 in the export and in the drawer's Open,
// the image browser's sort pop-up and subtitles.
#include "ResultsSupport.h"

#include "foundation/QBNumberUtilities.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"
#include "results/QBZTExportHtml.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTPathList.h"
#include "results/QBZTResultDrawer.h"
#include "results/QBZTResultList.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultDrawerView.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"
#include "results/ui/ResultSaving.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// Reads a whole file through the helper that also opens names that are not UTF-8. A file that
// cannot be opened gives an empty array, which makes the callers' content comparisons fail.
QByteArray bytesAt(const QString& path)
{
    QFile f;
    if (!openForReading(f, path))
        return {};
    return f.readAll();
}

// A file whose name is given as bytes (any bytes but "/" and NUL).
QString makeRawFile(const QString& folder, const QByteArray& name, const QByteArray& content)
{
    // The name is joined as bytes and passed to the system call directly; going through a QString
    // first could change bytes that are not UTF-8.
    const QByteArray full = encodePath(folder) + '/' + name;
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return {};
    // A short write counts as a failure too, so a test never goes on with a file of the wrong
    // content.
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    // Returns the path in the decoded form the found items use, so it can be compared with
    // item->path(). An empty string means the file was not made.
    return ok ? decodePath(full) : QString();
}

// A result window showing the result of a search of folders.
class ShownResult : public ::testing::Test {
protected:
    // Runs the search, opens a window on its result and waits until the rows are in and the list's
    // job has ended. Both are needed: the tests go on to sort and select, which must not meet a
    // job still at work. The views pointer is set last, after the wait has succeeded.
    void show(const QStringList& folders, const QVariantMap& criteria, int expectedRows)
    {
        search = std::make_unique<SearchRun>(folders, criteria);
        w = std::make_unique<QBZTResultWindow>();
        // A fixed size, because the divider and thumbnail tests depend on how much room the views
        // get.
        w->resize(900, 600);
        w->show();
        QVariantMap result = search->result();
        result.insert("doNotBringToFront", true);
        w->panel().showResult(result);
        ASSERT_TRUE(waitUntil([&] {
            return w->model()->rowCount() == expectedRows && w->panel().resultList()->jobDidTerminate();
        }, 20000)) << "rows: " << w->model()->rowCount();
        views = w->resultViews();
    }
    void TearDown() override
    {
        // The runner installed by a test captures that test's local variables by reference, and
        // they are gone by now, so it is removed before anything else happens.
        SetDesktopOpenRunner({});
        if (!w)
            return;
        // Order matters: a window whose result is not marked as shown refuses to close, and one
        // that may ask would put its question. Both are settled before close is called.
        w->panel().setShowWindowTerminated(true);
        prefs.prefs().setObject(false, "Ask Close Window");
        w->close();
        w.reset();
    }
    // Starts the export and polls the window's children for the panel on screen. Visibility is the
    // test because a panel from an earlier export may still be a hidden child. Gives null after
    // three seconds, so callers assert the result.
    QBZTExportPanel* openExportPanel()
    {
        ExportListOfWindow(*w);
        QBZTExportPanel* panel = nullptr;
        waitUntil([&] {
            for (auto* d : w->findChildren<QBZTExportPanel*>())
                if (d->isVisible())
                    panel = d;
            return panel != nullptr;
        }, 3000);
        return panel;
    }
    PublishedPreferences prefs;
    TempTree tree;
    // Declared before the window and therefore destroyed after it, so the search outlives the
    // window that shows its result.
    std::unique_ptr<SearchRun> search;
    std::unique_ptr<QBZTResultWindow> w;
    // Borrowed from the window; not to be used once w has been reset.
    QBZTResultViews* views = nullptr;
};

} // namespace

TEST_F(ShownResult, TheExportIsWrittenInTheChosenFormatUnderItsExtension)
{
    show({makeDuplicatesTree(tree)}, sameContentCriteria(), 7);
    const QString out = tree.folder("out");
    struct Case {
        bool html;
        QString typed;
        QString written;   // the file the export makes
        QByteArray begins; // its first bytes
    };
    // An extension that fits the chosen format is kept, whatever its case, as "Kept.TXT" shows.
    // Any other ending is treated as part of the name and the right one is added: "list.txt" as
    // HTML becomes "list.txt.html". A text export begins with the written name less its format
    // extension, so "list.html.txt" starts with "list.html".
    const QList<Case> cases{
        {true, "list.txt", "list.txt.html", "<!DOCTYPE html"},
        {false, "list.html", "list.html.txt", "list.html\n"},
        {true, "plain", "plain.html", "<!DOCTYPE html"},
        {false, "plain", "plain.txt", "plain\n"},
        {false, "Kept.TXT", "Kept.TXT", "Kept\n"},
        {true, "kept.html", "kept.html", "<!DOCTYPE html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.html ? " as HTML" : " as text"));
        QBZTExportPanel* panel = openExportPanel();
        ASSERT_TRUE(panel);
        // One format chooser: the accessory's.
        if (auto* own = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            EXPECT_FALSE(own->isVisibleTo(panel));
        // The format is set before the name is accepted, because the extension of the written file
        // depends on it.
        panel->accessory()->setFormat(c.html);
        panel->selectFile(out + "/" + c.typed);
        panel->accept();
        auto* exporter = w->findChild<QBZTExportHtml*>();
        ASSERT_TRUE(exporter);
        const QString written = out + "/" + c.written;
        // The file existing does not show that it is complete, so the end of the job is awaited
        // along with it.
        ASSERT_TRUE(waitUntil([&] { return exporter->jobIsTerminated() && QFileInfo::exists(written); }, 10000));
        EXPECT_TRUE(bytesAt(written).startsWith(c.begins)) << bytesAt(written).left(40).toStdString();
        // The folder is listed because its entries are compared with exact case, which a question
        // for existence would not do on a disk that ignores case.
        const QStringList made = QDir(out).entryList(QDir::Files);
        EXPECT_EQ(made.count(c.written), 1) << made.join(", ").toStdString();
        if (c.typed != c.written)
            EXPECT_FALSE(made.contains(c.typed)) << "the typed name was written as it was";
    }
}

TEST_F(ShownResult, NamesThatAreNotUtf8ReachTheirFileFromTheExportAndTheDrawer)
{
    const QString loc = tree.folder("loc");
    // The byte E9 followed by a space is not valid UTF-8, so this name cannot pass through an
    // ordinary text conversion unharmed.
    const QString raw = makeRawFile(loc, QByteArray("caf\xe9 menu.txt"), "same bytes\n");
    ASSERT_FALSE(raw.isEmpty());
    // The same content as the other file makes the two duplicates of each other, which is where
    // the two expected rows come from.
    tree.file("loc/plain.txt", "same bytes\n");
    show({loc}, sameContentCriteria(), 2);
    QBZTFoundItemsController* c = w->panel().resultList()->foundItemsController();

    // The request is filled by hand and written directly, without the panel. Its format is left at
    // the default for the first write, which is HTML.
    exporthtml::Request r;
    r.columns = {QVariantMap{{"identifier", "Name"}}, QVariantMap{{"identifier", "Path"}}};
    r.items = c->items();
    QString error;

    // HTML: the name as the list shows it; the path's link holds the bytes.
    r.location = tree.at("list.html");
    ASSERT_TRUE(exporthtml::writeExport(r, &error)) << error.toStdString();
    const QString html = QString::fromUtf8(bytesAt(r.location));
    // The expected text is built from the single decoded byte and then put through
    // displayFileName, so it does not depend on the path the helper returned.
    const QString shown = displayFileName(QStringLiteral("caf") + decodePath(QByteArray("\xe9")) + " menu.txt");
    EXPECT_TRUE(html.contains(">" + shown + "<")) << html.toStdString();
    // The link is made from the path's bytes, with "/" left as it is: the name becomes
    // "caf%E9%20menu.txt". The result is plain ASCII, so Latin-1 converts it without loss.
    const QString href = "file://" + QString::fromLatin1(encodePath(raw).toPercentEncoding("/"));
    ASSERT_TRUE(html.contains("<a href=\"" + href + "\">")) << html.toStdString();
    EXPECT_EQ(decodePath(QByteArray::fromPercentEncoding(href.mid(7).toLatin1())), raw);
    EXPECT_FALSE(html.contains("<a href=\"file://" + tree.at("loc/plain.txt")))
        << "a path that is UTF-8 is written as the format has it";

    // Text: the name as the list shows it.
    r.format = exporthtml::Format::Text;
    r.location = tree.at("list.txt");
    ASSERT_TRUE(exporthtml::writeExport(r, &error)) << error.toStdString();
    const QString text = QString::fromUtf8(bytesAt(r.location));
    // Each column is followed by a tab: first the name, then the path in its displayed form.
    EXPECT_TRUE(text.contains(shown + "\t" + displayFileName(raw) + "\t")) << text.toStdString();

    // The drawer's Open hands the opener the file URL of the exact bytes.
    QStringList opened;
    // Records the arguments in place of starting a program. The list is captured by reference and
    // is read after the action has been triggered.
    SetDesktopOpenRunner([&](const QStringList& args) { opened = args; });
    QBZTResultDrawer* drawer = w->resultDrawer();
    FoundItemPtr rawItem;
    for (const FoundItemPtr& item : c->items())
        if (item->path() == raw)
            rawItem = item;
    ASSERT_TRUE(rawItem);
    // The item is handed to the drawer directly, without a click in the list; the context menu's
    // action then works on it.
    drawer->showExtraInfoForItem({rawItem}, {}, nullptr);
    QAction* open = nullptr;
    // The action is found by its localized text, so the test holds in whatever language the string
    // table supplies.
    for (QAction* a : w->drawerView()->contextMenu()->actions())
        if (a->text() == StringTable::localized(QStringLiteral("Open")))
            open = a;
    ASSERT_TRUE(open);
    open->trigger();
    // Asserted before first() is used, and also the proof that a single file is opened.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), href);
    EXPECT_EQ(decodePath(QByteArray::fromPercentEncoding(opened.first().mid(7).toLatin1())), raw);
}

TEST_F(ShownResult, TheSortPopUpOffersTheLocationKeyForEverySearchOfSeveralLocations)
{
    // A name search (not for duplicates) over two locations.
    tree.file("one/a.txt", "a");
    tree.file("two/b.txt", "b");
    // Set before the result is shown, so that it already holds while the sort menu is being
    // prepared.
    prefs.prefs().setObject(true, "Show Ferrow Label");
    show({tree.at("one"), tree.at("two")}, uniqueNameCriteria(), 2);
    const QBZTBrowserSortMenu& menu = views->sortMenu();
    ASSERT_TRUE(menu.itemWithTag(0));
    EXPECT_TRUE(menu.itemWithTag(0)->hidden) << "no group key for a search that is not for duplicates";
    EXPECT_TRUE(menu.itemWithTag(1)->hidden) << "no priorities";
    EXPECT_FALSE(menu.itemWithTag(2)->hidden) << "the location-label key of a search of two locations";
    // The default order of such a search is by name.
    ASSERT_FALSE(views->iBrowserSDescriptors().isEmpty());
    // The first descriptor is the leading sort key.
    EXPECT_EQ(views->iBrowserSDescriptors().first().key, "Name");
}

TEST_F(ShownResult, SubtitlesShowTheListsTextOfTheSortKey)
{
    const QString loc = makeDuplicatesTree(tree);
    // These two settings must match the 2 and false passed to sizeToFormatString below; otherwise
    // the expected text would be in another unit or precision.
    prefs.prefs().setObject(2, "Size Scale");
    prefs.prefs().setObject(false, "Double Precision");
    show({loc}, sameContentCriteria(), 7);
    ASSERT_TRUE(views->showsBrowser());
    auto& numbers = QBNumberUtilities::sharedControl();
    // A menu tag is the position of its key in keyIdentifiers, so the tag is looked up instead of
    // being written as a number.
    const int sizeTag = int(QBZTBrowserSortMenu::keyIdentifiers().indexOf("Size"));
    views->sortPopupAction(sizeTag);
    // Subtitles are compared after the sort and the list's job have both ended, since they depend
    // on the key just chosen.
    ASSERT_TRUE(w->panel().resultList()->waitForSort());
    ASSERT_TRUE(waitUntil([&] { return w->panel().resultList()->jobDidTerminate(); }));
    const QString sizeTitle = views->sortMenu().itemWithTag(sizeTag)->title;
    for (int r = 0; r < w->model()->rowCount(); ++r) {
        const FoundItemPtr item = w->model()->itemAtRow(r);
        // The subtitle is the menu title of the sort key, a colon and the value, formatted by the
        // same number utilities.
        EXPECT_EQ(item->imageSubtitle(), sizeTitle + ": " + numbers.sizeToFormatString(item->size(), 2, false))
            << item->name().toStdString();
    }
    // Group numbers as the list writes them.
    views->sortPopupAction(0);
    ASSERT_TRUE(w->panel().resultList()->waitForSort());
    ASSERT_TRUE(waitUntil([&] { return w->panel().resultList()->jobDidTerminate(); }));
    const QString groupTitle = views->sortMenu().itemWithTag(0)->title;
    for (int r = 0; r < w->model()->rowCount(); ++r) {
        const FoundItemPtr item = w->model()->itemAtRow(r);
        EXPECT_EQ(item->imageSubtitle(), groupTitle + ": " + numbers.numberToFormatString(item->groupCount()));
    }
    // The subtitle rectangle is the first cell's subtitle frame.
    const QRectF frame = CellFramesFor(views->browser()->cellSize(), views->browser()->sortIsByGroup()).subtitle;
    EXPECT_EQ(SubtitleInfo().value("cellRect").toString(),
              QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

TEST_F(ShownResult, AnItemWhoseFileWentIsShownInTheDrawerAsGone)
{
    show({makeDuplicatesTree(tree)}, sameContentCriteria(), 7);
    // The window opens with the browser; the clicks below need the rows of the list.
    views->switchViewAction(1);
    ASSERT_FALSE(views->showsBrowser());
    QBZTResultDrawer* drawer = w->resultDrawer();
    FoundItemPtr gone;
    int row = -1;
    // Stops at the first match and keeps its row along with the item, as the row is needed for the
    // click.
    for (int r = 0; r < w->model()->rowCount() && !gone; ++r)
        if (w->model()->itemAtRow(r)->name() == QLatin1String("notes.md"))
            gone = w->model()->itemAtRow(row = r);
    ASSERT_TRUE(gone);
    // Taken before the file is removed, because afterwards the item's path is empty. The drawer
    // has to show this stored path.
    const QString was = gone->path();
    ASSERT_TRUE(QFile::remove(was));
    ASSERT_TRUE(gone->path().isEmpty()); // the item knows

    // visualRect is in viewport coordinates, which is why the click goes to the viewport and not
    // to the view.
    const QRect cell = w->listView()->visualRect(w->model()->index(row, 0));
    QTest::mouseClick(w->listView()->viewport(), Qt::LeftButton, {}, cell.center());
    // The drawer gets the selection some time after the click, so its items are awaited before its
    // facts are read.
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems() == FoundItemList{gone}; }, 3000))
        << "the drawer was not given the item";
    EXPECT_FALSE(drawer->isEmptyView());
    EXPECT_TRUE(drawer->facts().isGone);
    EXPECT_EQ(drawer->facts().name, QStringLiteral("notes.md"));
    EXPECT_EQ(drawer->facts().storedPath, was);
    EXPECT_TRUE(drawer->facts().kind.contains(was)) << drawer->facts().kind.toStdString();
    // A file that is gone cannot be renamed, so the name field refuses input.
    EXPECT_TRUE(w->drawerView()->nameField()->isReadOnly());

    // An item that is there again shows its facts, and can be renamed.
    const QRect other = w->listView()->visualRect(w->model()->index(row == 0 ? 1 : 0, 0));
    QTest::mouseClick(w->listView()->viewport(), Qt::LeftButton, {}, other.center());
    // The size is tested first, since front() on an empty list is not allowed.
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems().size() == 1 && drawer->currItems().front() != gone; }));
    EXPECT_FALSE(drawer->facts().isGone);
    EXPECT_FALSE(w->drawerView()->nameField()->isReadOnly());
}

TEST_F(ShownResult, TheListsDividerStopsAboveTheBottomAndTheBreadcrumbFadesIn)
{
    show({makeDuplicatesTree(tree)}, sameContentCriteria(), 7);
    views->switchViewAction(1);
    ASSERT_FALSE(views->showsBrowser());
    QSplitter* split = views->listHorizontalSplit();
    QBZTPathBar* bar = views->listPathBar();
    const int height = split->height();
    // Leaves room for both limits: 116 at the top and 29 at the bottom need 145 together, so the
    // two stops cannot meet.
    ASSERT_GT(height, 200);
    ASSERT_FALSE(bar->pathList().pathBtnVisible()) << "the table face to begin with";

    // Dragged to the very bottom: it stops at the height less 29, and the
    // breadcrumb comes in, fading.
    split->setSizes({height, 0});
    emit split->splitterMoved(split->sizes().first(), 1);
    EXPECT_EQ(split->sizes().first(), height - 29);
    EXPECT_TRUE(bar->pathList().pathBtnVisible());
    // The animation is found by its object name and shows that the breadcrumb fades in and is not
    // simply switched on.
    EXPECT_TRUE(bar->findChild<QPropertyAnimation*>(QStringLiteral("pathBarFade")));

    // Dragged to the top: it stops at 116, and the table is back.
    split->setSizes({10, height - 10});
    emit split->splitterMoved(split->sizes().first(), 1);
    EXPECT_EQ(split->sizes().first(), 116);
    EXPECT_FALSE(bar->pathList().pathBtnVisible());
}

TEST_F(ShownResult, ThumbnailsKeepTheSelectedItemInViewWhenTheBrowserNarrows)
{
    show({makeDuplicatesTree(tree)}, sameContentCriteria(), 7);
    ASSERT_TRUE(views->showsBrowser());
    QBResultIKBrowser* browser = views->browser();
    views->zoomSliderAction(1.0); // large cells: the view scrolls
    // The last row is the one most easily lost: fewer cells per line push it further down.
    const int last = w->model()->rowCount() - 1;
    const QModelIndex index = w->model()->index(last, browser->modelColumn());
    browser->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolling is repeated on each turn because the layout for the new cell size may not be ready
    // at the first try.
    ASSERT_TRUE(waitUntil([&] {
        browser->scrollTo(index);
        return browser->viewport()->rect().intersects(browser->visualRect(index));
    }, 2000));
    // If everything fitted without scrolling, the item could not leave the view and the test would
    // prove nothing.
    ASSERT_GT(browser->verticalScrollBar()->maximum(), 0);
    // The drawer opens: the browser loses width, the cells move to other rows.
    for (const int width : {900, 1400, 800}) {
        w->resize(width, 600);
        // Nothing here scrolls: the browser has to bring the selected cell back by itself after
        // each change of width.
        ASSERT_TRUE(waitUntil([&] {
            return browser->viewport()->rect().intersects(browser->visualRect(index));
        }, 2000)) << "the selected thumbnail left the view at width " << width;
    }
    // Several new widths before the event loop turns (the drawer's animation
    // and the window manager): the later ones see the old layout, where the
    // selected cell may lie outside the view.
    for (const QList<int>& widths : QList<QList<int>>{{1400, 800, 840}, {1400, 760, 1000, 780}}) {
        // No events are handled between these calls. The wait concerns the last width alone, 840
        // in the first series and 780 in the second.
        for (const int width : widths)
            w->resize(width, 600);
        ASSERT_TRUE(waitUntil([&] {
            return browser->viewport()->rect().intersects(browser->visualRect(index));
        }, 2000)) << "the selected thumbnail left the view after the widths ending at " << widths.last();
    }
}

// The group column's bullets mark every row of the selected row's group in a
// duplicate search while "Show Bullet Group" is on, whatever the list is
// sorted by; with the preference off there are none.
TEST_F(ShownResult, GroupBulletsFollowThePreferenceInEveryOrder)
{
    show({makeDuplicatesTree(tree)}, sameContentCriteria(), 7);
    views->switchViewAction(1);
    // The switch between views takes time, and a picture taken or a header clicked halfway through
    // would not meet the finished list.
    ASSERT_TRUE(waitUntil([&] { return !views->showsBrowser() && !views->viewSwitch().isSwitchingView(); }, 3000));
    auto* view = w->findChild<QBZTFoundListOutlineView*>();
    ASSERT_TRUE(view && view->isVisible());
    QBZTResultList* list = w->panel().resultList();
    const QStringList ids = w->model()->columnIdentifiers();
    const int groupColumn = int(ids.indexOf("DuplicateGroup"));
    const int nameColumn = int(ids.indexOf("Name"));
    ASSERT_GE(groupColumn, 0);
    ASSERT_GE(nameColumn, 0);

    // The bullet's blue among the pixels of a row's group cell.
    const auto hasBullet = [&](const QImage& shot, int row) {
        const QRect cell = view->visualRect(w->model()->index(row, groupColumn));
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Each channel may be up to 11 away, so red from 59 to 81 is accepted; this allows
                // for the softened edges of the drawn bullet.
                if (qAbs(c.red() - 70) < 12 && qAbs(c.green() - 110) < 12 && qAbs(c.blue() - 200) < 12)
                    return true;
            }
        return false;
    };
    // Sorts as a user would, by a click in the middle of the column's header, and then waits for
    // the sort and the job. The section position takes scrolling into account. Its assertions
    // leave just this lambda, so the caller wraps it in ASSERT_NO_FATAL_FAILURE.
    const auto sortBy = [&](int column) {
        QHeaderView* h = view->header();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(list->waitForSort());
        ASSERT_TRUE(waitUntil([&] { return list->jobDidTerminate(); }));
    };
    // The last state returns to the name order of the first with the preference off, so the
    // missing bullets are due to the preference and not to the order.
    const struct {
        const char* what;
        int column;
        bool preference;
        bool bullets;
    } states[] = {
        {"sorted by name, preference on", nameColumn, true, true},
        {"sorted by group, preference on", groupColumn, true, true},
        {"sorted by name, preference off", nameColumn, false, false},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.what);
        prefs.prefs().setObject(s.preference, "Show Bullet Group");
        // A header is clicked only if its key is not already the leading one, as another click on
        // it could turn the order round.
        if (view->sortDescriptors().isEmpty() || view->sortDescriptors().first().key != ids.at(s.column))
            ASSERT_NO_FATAL_FAILURE(sortBy(s.column));
        ASSERT_EQ(view->sortDescriptors().first().key, ids.at(s.column));
        // The first row of a group of three selected: its two fellows carry a
        // bullet, unselected; the rows of other groups none.
        int selected = -1;
        for (int r = 0; r < w->model()->rowCount() && selected < 0; ++r)
            if (w->model()->itemAtRow(r)->itemsInGroup() == 3)
                selected = r;
        ASSERT_GE(selected, 0);
        // The whole row is selected and the earlier selection dropped, so that a single group is
        // current.
        view->selectionModel()->select(w->model()->index(selected, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
        const qint32 group = w->model()->itemAtRow(selected)->groupCount();
        // The bullets depend on the list's current group, so the picture must wait until the list
        // has taken over the new selection.
        ASSERT_TRUE(waitUntil([&] { return list->currSelectedGroup() == group; }, 3000));
        const QImage shot = view->viewport()->grab().toImage();
        int fellows = 0;
        for (int r = 0; r < w->model()->rowCount(); ++r) {
            if (r == selected)
                continue;
            const bool same = w->model()->itemAtRow(r)->groupCount() == group;
            // Adds 1 for each row of the same group and 0 for the others.
            fellows += same;
            // With the preference on, the two fellows must have a bullet and the four rows of
            // other groups none; with it off, none of the six may have one.
            EXPECT_EQ(hasBullet(shot, r), same && s.bullets) << "row " << r;
        }
        // A group of three less the selected row leaves two. This makes sure that the rows
        // expected to carry bullets were really among those looked at.
        EXPECT_EQ(fellows, 2);
    }
}
