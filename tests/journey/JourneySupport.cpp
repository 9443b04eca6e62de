/*
 * Drives the application's own windows with simulated clicks and menu actions, and checks the
 * outcome both on screen and on disk. makeFixture builds a folder of known files and returns the
 * duplicate groups a search has to find in it; listTree turns a folder into a Listing, and such
 * snapshots from before and after a job are compared entry by entry. The methods chain:
 * searchSameContentIn yields a result window, a basket choice narrows its rows, trashShownItems or
 * moveShownItems acts on whatever rows are then shown, and restoreTheJob undoes a trashing. Jobs
 * run asynchronously, so steps poll with waitUntil before the next one starts, while a timer
 * started in SetUp answers message boxes that would otherwise block the test.
 */
#include "JourneySupport.h"

#include "MenuWalk.h"
#include "actions/QBZTRestore.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTRestoreWindow.h"
#if __has_include("actions/ui/ResultListActionsUI.h")
#include "actions/ui/ResultListActionsUI.h"
#endif
#include "app/QBZTController.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTSearchDrawer.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/SavedResultCommands.h"
#include "app/ui/QBZTScanListScroll.h"
#include "baskets/QBZTBasketControllers.h"
#include "platform/FileRef.h"
#include "platform/Plist.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "criteria/QBZTFileView.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"
#include "platform/TrashLocation.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

namespace ferrow::journey {

using ferrow::test::TempTree;
using ferrow::test::waitUntil;
using namespace ferrow::searchkeys;

namespace {
QString tr_(const char* key) { return StringTable::localized(QString::fromLatin1(key)); }

// Gives the SHA-256 of the contents as 64 hex digits. A file that cannot be opened yields the word
// "unreadable", which can never equal a digest, so losing read permission shows up as a difference
// between two listings.
QByteArray digestOf(const QByteArray& path)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, so a link is never described by the
    // contents of its target.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return "unreadable";
    QCryptographicHash h(QCryptographicHash::Sha256);
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        h.addData(QByteArrayView(buf, n));
    ::close(fd);
    return h.result().toHex();
}

// Every extended attribute of path, sorted, as "name=hex;".
QByteArray attributesOf(const QByteArray& path)
{
    char names[4096];
    const ssize_t n = ::llistxattr(path.constData(), names, sizeof names);
    if (n <= 0)
        return {};
    // The kernel returns the names one after another, each ended by a zero byte:
    // "user.a\0user.b\0" splits into "user.a", "user.b" and an empty piece, which the next line
    // drops.
    QList<QByteArray> list = QByteArray(names, n).split('\0');
    list.removeAll(QByteArray());
    // The file system promises no order for the names. Sorting makes two files with equal
    // attributes give equal strings.
    std::sort(list.begin(), list.end());
    QByteArray out;
    for (const QByteArray& name : list) {
        char value[4096];
        // The l variant reads the attributes of a link itself, as llistxattr does above. An
        // attribute with an empty value still appears, as "name=;".
        const ssize_t v = ::lgetxattr(path.constData(), name.constData(), value, sizeof value);
        out += name + '=' + QByteArray(value, v > 0 ? v : 0).toHex() + ';';
    }
    return out;
}

// Adds everything below root/rel to out, keyed by the path relative to root, and calls itself for
// each subfolder. Relative keys let listings of two different roots be compared. The root itself
// gets no entry, and a folder that cannot be opened adds nothing below it.
void walk(const QByteArray& root, const QByteArray& rel, Listing& out)
{
    const QByteArray dirPath = rel.isEmpty() ? root : root + '/' + rel;
    DIR* d = ::opendir(dirPath.constData());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        // Paths are joined as raw bytes and not as QString, so that a name that is not valid UTF-8
        // keeps its exact bytes in the key.
        const QByteArray r = rel.isEmpty() ? name : rel + '/' + name;
        const QByteArray full = root + '/' + r;
        struct stat st {};
        // lstat describes a link and not its target. With stat, a link to a folder would count as
        // a folder and be walked, which could loop for ever.
        if (::lstat(full.constData(), &st) != 0)
            continue;
        Entry en;
        // Keeps the permission bits together with setuid, setgid and sticky, and drops the file
        // type bits, which kind already expresses.
        en.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            en.kind = 'l';
            char t[4096];
            const ssize_t n = ::readlink(full.constData(), t, sizeof t);
            en.target = QByteArray(t, n > 0 ? n : 0);
            // The permission bits of a link carry no meaning on Linux, so they are zeroed; its
            // target is what identifies it.
            en.mode = 0;
        } else if (S_ISDIR(st.st_mode)) {
            // No size is recorded for a folder: st_size there depends on the file system and on
            // past contents, so it could differ between two equal trees.
            en.kind = 'd';
            en.attributes = attributesOf(full);
            walk(root, r, out);
        } else {
            en.kind = 'f';
            en.size = st.st_size;
            en.digest = digestOf(full);
            en.attributes = attributesOf(full);
        }
        out.insert(r, en);
    }
    ::closedir(d);
}

// Reads a whole file, following links. A file that cannot be opened gives an empty array, the same
// as an empty file.
QByteArray readBytes(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// Creates or overwrites a file and makes its parent folders first, so path needs at least one '/'.
// A failed ASSERT records a fatal failure but returns from this function only; the caller carries
// on.
void writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    QDir().mkpath(decodePath(path.left(path.lastIndexOf('/'))));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// Brings groups into a form that ignores the order of groups and of members: {c}, {b, a} becomes
// "a|b", "c". A search may report both in whatever order it likes, so expectGroups compares this
// form.
QStringList sortedGroups(const QList<QStringList>& groups)
{
    QStringList out;
    for (QStringList g : groups) {
        g.sort();
        out.append(g.join(QLatin1Char('|')));
    }
    out.sort();
    return out;
}

// Finds an entry directly inside one of the bar's menus by its exact text, submenus not included.
// The first match wins, and nullptr means there is none.
QAction* findMenuAction(QMenuBar* bar, const QString& text)
{
    for (QAction* top : bar->actions())
        if (QMenu* m = top->menu()) {
            // Menus may fill or update their entries when they open. Emitting the signal by hand
            // does that without showing the menu.
            emit m->aboutToShow();
            for (QAction* a : m->actions())
                if (a->text() == text)
                    return a;
        }
    return nullptr;
}
} // namespace

// Snapshot of everything below root. A missing or unreadable root gives an empty Listing and no
// failure, so callers notice it only through the entries they look up.
Listing listTree(const QString& root)
{
    Listing out;
    walk(encodePath(root), {}, out);
    return out;
}

// One line of text for an entry, used in failure messages and as the compared value in
// expectSameListing. The mode is in octal and the digest is cut to 12 digits: a 840-byte file of
// mode 0644 reads "a/report.txt f 644 840" and then the digits.
QString describe(const QByteArray& rel, const Entry& e)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(decodePath(rel))
        .arg(QChar::fromLatin1(e.kind))
        .arg(e.mode, 0, 8)
        .arg(e.size)
        .arg(QString::fromLatin1(e.digest.left(12)), QString::fromUtf8(e.target), QString::fromLatin1(e.attributes));
}

// Counts the members of all groups together, the first of each included. For the groups of
// makeFixture that is 3 + 2 + 2 = 7.
int Fixture::duplicateItems() const
{
    int n = 0;
    for (const auto& g : groups)
        n += int(g.size());
    return n;
}

// Builds the tree and the answer a correct search gives for it: 3 groups with 7 members, so
// keeping one of each leaves 4 to remove. Files added below without an entry in groups are there
// to be left alone, and a search that reports one fails expectGroups.
Fixture makeFixture(const TempTree& tree)
{
    const QByteArray root = encodePath(tree.path());
    auto put = [&](const QByteArray& rel, const QByteArray& bytes) { writeBytes(root + '/' + rel, bytes); };
    Fixture fx;
    // Three copies under different names and folders.
    const QByteArray report = QByteArray("the quarterly report\n").repeated(40);
    // Each copy holds 21 × 40 = 840 bytes. Neither names nor folders match, so only a comparison
    // of contents can group them.
    put("a/report.txt", report);
    put("b/report copy.txt", report);
    put("c/deep/summary.txt", report);
    fx.groups.append(QList<QByteArray>{"a/report.txt", "b/report copy.txt", "c/deep/summary.txt"});
    // Two copies of a larger file.
    const QByteArray photo(30000, 'p');
    put("a/photo.raw", photo);
    put("b/photo copy.raw", photo);
    fx.groups.append(QList<QByteArray>{"a/photo.raw", "b/photo copy.raw"});
    // A copy whose name is not valid UTF-8.
    const QByteArray odd = QByteArray("bytes of an odd name\n").repeated(10);
    put("a/name.dat", odd);
    // The single byte e9 is "é" in Latin-1 but an incomplete sequence in UTF-8. It is why keys,
    // trash records and comparisons in these helpers work on bytes.
    put("b/caf\xe9.dat", odd);
    fx.groups.append(QList<QByteArray>{"a/name.dat", "b/caf\xe9.dat"});
    // The same name with different contents.
    put("a/same.txt", "first contents\n");
    // A search by name would pair these two files. They differ in length as well, 15 against 16
    // bytes, and belong to no group.
    put("c/same.txt", "second contents\n");
    // A hard link: one file under two names.
    put("d/original.bin", QByteArray("hard linked data\n").repeated(20));
    // Both names lead to the same inode, so their contents are equal although only one file exists
    // on disk. Neither name is listed in groups.
    EXPECT_EQ(::link((root + "/d/original.bin").constData(), (root + "/d/hard link.bin").constData()), 0);
    // A symbolic link to a group member.
    EXPECT_EQ(::symlink("report.txt", (root + "/a/link to report").constData()), 0);
    // An empty file, and a read-only folder with a file of its own.
    put("c/empty.txt", {});
    put("ro/kept.txt", "kept in a read-only folder\n");
    // The mode is set after kept.txt is written, since nothing can be created in a 0555 folder by
    // an ordinary user. TearDown sets it back to 0755, because the file inside cannot be deleted
    // before that.
    EXPECT_EQ(::chmod((root + "/ro").constData(), 0555), 0);
    return fx;
}

// ---- The test's application ---------------------------------------------------------------------

void JourneyTest::SetUp()
{
    // Preferences, trash and logs left by an earlier test are removed before the application
    // object exists, so it starts from nothing. expectTrashHolds and restoreTheJob depend on it:
    // they count on the trash holding one job only.
    QDir(paths::preferencesDir()).removeRecursively();
    QDir(homeTrashFolder()).removeRecursively();
    QDir(paths::logsDir()).removeRecursively();
    ResetGlobalStateForTests();
    app_ = std::make_unique<QBFerrowApp>();
    // Wired as the program wires itself at start-up.
    ASSERT_TRUE(StartFerrowApp(*app_));
    app_->preferences()->setObject(false, QStringLiteral("Ask Close Window"));
    // Modal boxes run an event loop of their own, in which timers still fire. That is how a box
    // gets answered while the test's code waits inside the call that opened it.
    alertWatcher = new QTimer;
    QObject::connect(alertWatcher, &QTimer::timeout, [this] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                // The text is kept in alerts before the box is closed, so a test can check
                // afterwards which alerts came up.
                alerts.append(box->text() + QLatin1Char(' ') + box->informativeText());
                if (QAbstractButton* b = box->defaultButton())
                    b->click();
                else
                    box->done(0);
            }
    });
    alertWatcher->start(100);
}

void JourneyTest::TearDown()
{
    // A job that ends while its window goes may still show an alert: it is
    // answered until the windows are gone.
    alertWatcher->start(50);
    // The windows are collected first because deleting one changes the list of top-level widgets.
    // A QPointer turns null if its window goes along with another one, which the check in the loop
    // below relies on.
    QList<QPointer<QBZTResultWindow>> results;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<QBZTResultWindow*>(w))
            results.append(r);
    for (const QPointer<QBZTResultWindow>& r : results)
        if (r) {
            r->panel().setShowWindowTerminated(true);
            delete r.data();
        }
    // The restore window lives as long as the application object that made
    // it: it goes with this test's application.
    QList<QPointer<QBZTRestoreWindow>> restoreWindows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* rw = qobject_cast<QBZTRestoreWindow*>(w))
            restoreWindows.append(rw);
    for (const QPointer<QBZTRestoreWindow>& rw : restoreWindows)
        delete rw.data();
    DocumentController::shared().closeAll();
    // The watcher goes only after the windows and documents, whose closing may still raise an
    // alert, and before the application object.
    delete alertWatcher;
    alertWatcher = nullptr;
    // These hooks are static and would outlive this test's application. They are cleared before
    // app_ goes, so no later test starts with them.
    QBZTController::setPanelMaker(nullptr);
    QBZTCriteriaSuperview::setViewBuilder(nullptr);
    QBZTBasicModeContrl::setViewBuilder(nullptr);
    app_.reset();
    ResetGlobalStateForTests();
    ::chmod(encodePath(tree.at("ro")).constData(), 0755);
    ::chmod(encodePath(small.at("ro")).constData(), 0755);
}

// Opens a new document and returns its panel once the window is visible and loading has ended.
// nullptr means that the panel has no search window or that it did not appear in time, so callers
// check the result.
QBZTSearchPanel* JourneyTest::openSearchWindow()
{
    QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
    QBZTSearchWindow* w = searchWindowOf(p);
    if (!w || !waitUntil([&] { return w->isVisible(); }))
        return nullptr;
    p->waitUntilLoadedTerminated();
    return p;
}

// Gives nullptr for a null panel as well as for a panel whose window is of another type.
QBZTSearchWindow* JourneyTest::searchWindowOf(QBZTSearchPanel* p)
{
    return p ? qobject_cast<QBZTSearchWindow*>(p->panel()) : nullptr;
}

// Clicks the mode button and returns only when the criteria panes can be used. tickSameContentOnly
// looks up pane0 and pane1 without waiting, so this has to run first.
void JourneyTest::switchToAdvanced(QBZTSearchPanel* p)
{
    QBZTSearchWindow* w = searchWindowOf(p);
    auto* advancedBtn = w->findChild<QPushButton*>("advancedModeBtn");
    ASSERT_TRUE(advancedBtn);
    QTest::mouseClick(advancedBtn, Qt::LeftButton);
    ASSERT_TRUE(advancedBtn->isChecked());
    p->waitUntilAnimationIsTerminated();
    QApplication::processEvents();
    p->waitUntilLoadedTerminated();
    ASSERT_TRUE(waitUntil([&] { return p->drawer() && p->drawer()->countViews() >= 2; }, 5000));
    auto* container = w->findChild<QWidget*>("mainCriteriaView");
    ASSERT_TRUE(container);
    ASSERT_TRUE(waitUntil([&] {
        // The pane is looked up again on each poll, since it may not exist yet when the wait
        // begins.
        auto* files = container->findChild<QWidget*>("pane1");
        return files && files->isVisible();
    }));
}

// Leaves Content as the only ticked criterion of the two panes. All ticked boxes are cleared
// first, Content too if it was on, because a click toggles: clicking an already ticked Content box
// would switch it off.
void JourneyTest::tickSameContentOnly(QBZTSearchPanel* p)
{
    QBZTSearchWindow* w = searchWindowOf(p);
    auto* container = w->findChild<QWidget*>("mainCriteriaView");
    auto* common = container->findChild<QWidget*>("pane0");
    auto* files = container->findChild<QWidget*>("pane1");
    ASSERT_TRUE(common && files);
    // Every ticked criterion of the two panes is unticked, then Content ticked.
    for (QWidget* pane : {common, files})
        for (QCheckBox* b : pane->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^check\\d+$"))))
            if (b->isChecked() && b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    // The box is found by its row number: if ContentRow were 3, the name would be "check3".
    auto* content = files->findChild<QCheckBox*>(QStringLiteral("check%1").arg(int(QBZTFileView::ContentRow)));
    // If the box is missing, the names, texts and visibility of those that do exist are reported
    // before the assertion below ends the step.
    if (!content)
        for (QCheckBox* b : files->findChildren<QCheckBox*>())
            ADD_FAILURE() << b->objectName().toStdString() << " " << b->text().toStdString() << " " << b->isVisible();
    ASSERT_TRUE(content) << QBZTFileView::rowTitle(QBZTFileView::ContentRow).toStdString();
    // A check box reacts only on its indicator and label, which may cover just the left part of a
    // wide widget. A point 6 pixels from the left edge hits the indicator where the centre could
    // miss.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(6, content->height() / 2));
    ASSERT_TRUE(content->isChecked());
    p->waitUntilUpdateTerminated();
    ASSERT_TRUE(waitUntil([&] { return !p->drawer()->summaryText().isEmpty(); }));
}

// Makes folder the one location to be scanned: unticks all rows, adds folder, ticks its row, then
// asks the list what it would really scan. Nothing is scanned here; the check guards later steps
// against running on other folders.
void JourneyTest::chooseOnlyLocation(QBZTSearchPanel* p, const QString& folder)
{
    QBZTSearchWindow* w = searchWindowOf(p);
    ASSERT_TRUE(waitUntil([&] { return w->searchButton()->isEnabled(); }, 10000));
    QBZTScanListCntrl* list = p->scanList();
    ASSERT_TRUE(list);
    // A click in the list's empty space below its rows (a rubber band of nothing).
    auto* scroll = w->findChild<QBZTScanListScroll*>();
    ASSERT_TRUE(scroll && scroll->widget());
    QWidget* document = scroll->widget();
    const QPoint blank(4, document->height() - 4);
    QTest::mousePress(document, Qt::LeftButton, {}, blank);
    QTest::mouseRelease(document, Qt::LeftButton, {}, blank);
    list->uncheckAll(nullptr, true);
    ASSERT_TRUE(list->addChosenLocation(folder));
    list->waitUntilAnimationIsTerminated();
    // QDir compares directories and not spellings, so a trailing slash or a link in the path does
    // not prevent the match.
    for (QBZTLocationController* row : list->folderRows())
        if (QDir(row->path()) == QDir(folder))
            row->setLocationCheckValue(true, false);
    QVariantList scanned;
    ASSERT_TRUE(waitUntil([&] {
        QVariantMap dict;
        // A list that is not ready counts as empty, so polling goes on. scanned lives outside the
        // lambda because the last check reads the entry found by the final poll.
        scanned = list->listToScan(dict, false) ? dict.value(kListToScan).toList() : QVariantList();
        return scanned.size() == 1;
    }));
    ASSERT_EQ(QDir(scanned[0].toMap().value(kPath).toString()), QDir(folder));
}

// Brings a window to the front and waits up to 2 seconds for it to become active. The result of
// the wait is not checked: the caller continues either way. A null widget is ignored.
void JourneyTest::activate(QWidget* w)
{
    if (!w)
        return;
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    waitUntil([w] { return w->isActiveWindow(); }, 2000);
}

// Follows path from the bar downwards, one menu level per step, comparing texts by plainText(). A
// step that is not found, or an empty path, gives nullptr. With {"Result", "Move…"} it opens the
// entries of Result and returns the action Move….
QAction* JourneyTest::menuBarAction(QMenuBar* bar, const QStringList& path)
{
    QList<QAction*> level = bar->actions();
    QAction* found = nullptr;
    for (const QString& step : path) {
        found = nullptr;
        for (QAction* a : level)
            if (!a->isSeparator() && plainText(a->text()) == step)
                found = a;
        if (!found)
            return nullptr;
        if (QMenu* m = found->menu()) {
            emit m->aboutToShow();
            level = m->actions();
        }
    }
    return found;
}

// Replaces the selection by the given rows of the model as it is shown now, so the numbers depend
// on the current basket and sort order.
void JourneyTest::selectRows(QBZTResultWindow* r, const QList<int>& rows)
{
    auto* view = r->findChild<QBZTFoundListOutlineView*>();
    ASSERT_TRUE(view);
    view->setFocus();
    view->selectionModel()->clearSelection();
    // Select adds to the selection, so the rows accumulate; the Rows flag extends each from column
    // 0 to its full width.
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::processEvents();
}

// Returns the window to the basket with all items, and does nothing if that one is selected
// already. Basket and list jobs must have ended before the click and again after it, or row counts
// read next could belong to the previous basket.
void JourneyTest::showAllItems(QBZTResultWindow* r)
{
    auto* columnView = qobject_cast<QBZTBasketColumnView*>(r->basketColumn());
    ASSERT_TRUE(columnView);
    QBZTBasketCntrl& column = columnView->column();
    QBZTResultList* list = r->panel().resultList();
    ASSERT_TRUE(waitUntil([&] { return column.jobDidTerminate() && list->jobDidTerminate(); }, 10000));
    if (column.isSelectedAllItemsBasket())
        return;
    QBZTBasketRow* row = nullptr;
    // The row is recognised by the type of its controller and not by its title, which depends on
    // the language.
    for (QBZTBasketRow* candidate : columnView->rows())
        if (qobject_cast<QBZTAllItemsBasketController*>(candidate->controller()))
            row = candidate;
    ASSERT_TRUE(row && row->isVisible());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->hilightRect().center());
    ASSERT_TRUE(waitUntil([&] {
        return column.isSelectedAllItemsBasket() && column.jobDidTerminate() && list->jobDidTerminate();
    }, 10000)) << "the all-items basket did not come back";
}

// Writes a saved result file for a group of two files with equal contents, a.txt and b.txt,
// without running a search. Both entries carry group number 1 and a group size of 2. Returns the
// path, or an empty string if writing failed.
QString JourneyTest::writeSavedResultOfTwoCopies()
{
    QVariantList entries;
    for (const char* name : {"a.txt", "b.txt"})
        entries << QVariantMap{{"alias", FileRef::fromPath(small.file(QString("d/") + name, "same")).toAliasData()},
                               {"groupCount", 1},
                               {"itemsInGroup", 2}};
    const QString saved = small.at("r.ztli");
    const bool written = plist::writeFile(saved, QVariantMap{{"foundItems", entries},
                                                             {"basketsSettings", QVariantMap{}},
                                                             {"windowSettings", QVariantMap{{"windowName", "Reopened"}}}});
    return written ? saved : QString();
}

QBZTResultWindow* JourneyTest::searchSameContentIn(const QString& folder)
{
    QBZTSearchPanel* p = openSearchWindow();
    QBZTResultWindow* r = nullptr;
    // ASSERT macros return without a value and so cannot stand in a function that returns a
    // pointer. The lambda gives them a void function to leave, and ASSERT_NO_FATAL_FAILURE stops
    // the chain at the first failed step. r is then still null, which tells the caller.
    [&] {
        ASSERT_TRUE(p);
        ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
        ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
        ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, folder));
        ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
        ASSERT_TRUE(r);
    }();
    return r;
}

// Starts the search and returns the loaded result window, or nullptr with a failure recorded.
// windowsBefore is the number of result windows the panel already had; with 1, the window returned
// is at least the second.
QBZTResultWindow* JourneyTest::pressSearchAndWaitForResults(QBZTSearchPanel* p, int windowsBefore)
{
    QBZTSearchWindow* w = searchWindowOf(p);
    // The counter is read before the click, since a short search could end before a later reading.
    // Any increase marks the end of this search.
    const int attention = p->attentionRequests();
    QTest::mouseClick(w->searchButton(), Qt::LeftButton);
    EXPECT_TRUE(p->isSearching());
    EXPECT_TRUE(w->progressSheet());
    if (!waitUntil([&] { return p->attentionRequests() > attention; }, 30000)) {
        ADD_FAILURE() << "the search did not end";
        return nullptr;
    }
    QBZTResultWindow* r = newestShownResultWindow(p, windowsBefore);
    if (!r) {
        ADD_FAILURE() << "no result window";
        return nullptr;
    }
    EXPECT_TRUE(resultIsLoaded(r));
    return r;
}

// Waits up to 10 seconds for the panel to own more than windowsBefore results and for the last one
// to have a visible window. Gives nullptr when the time runs out.
QBZTResultWindow* JourneyTest::newestShownResultWindow(QBZTSearchPanel* p, qsizetype windowsBefore)
{
    QBZTResultWindow* r = nullptr;
    waitUntil([&] {
        // The lock is taken anew on each poll and released between polls, so other code that needs
        // it to add a window is not held up.
        QMutexLocker lock(&p->accessLock());
        if (p->resultWindows().size() <= windowsBefore)
            return false;
        QBZTResultPanel* panel = p->resultWindows().last().panel.data();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* rw = qobject_cast<QBZTResultWindow*>(top); rw && &rw->panel() == panel && rw->isVisible())
                r = rw;
        return r != nullptr;
    }, 10000);
    return r;
}

// Loaded means that the items are complete and that the list has no job left. The controller is
// fetched on every poll, as it may not exist at first.
bool JourneyTest::resultIsLoaded(QBZTResultWindow* r)
{
    QBZTResultList* list = r->panel().resultList();
    return waitUntil([&] {
        QBZTFoundItemsController* c = list->foundItemsController();
        return c && c->loadingIsComplete() && list->jobDidTerminate();
    }, 20000);
}

// Compares the paths found with those of the fixture, both grouped and freed of order. where names
// the tree the files lie in; null means the main one. The window has to show all items, because
// the row count is compared with all group members.
void JourneyTest::expectGroups(QBZTResultWindow* r, const Fixture& fx, const TempTree* where)
{
    QBZTResultList* list = r->panel().resultList();
    const FoundItemList all = list->foundItemsController()->allItems();
    QMap<qint32, QStringList> found;
    // groupCount() serves as the group's number here: items with the same value land in the same
    // list.
    for (const FoundItemPtr& i : all)
        found[i->groupCount()].append(i->path());
    QList<QStringList> expected;
    for (const auto& g : fx.groups) {
        QStringList paths;
        for (const QByteArray& rel : g)
            paths.append((where ? where : &tree)->path() + QLatin1Char('/') + decodePath(rel));
        expected.append(paths);
    }
    // Both sides are joined to one text with a line per group, so a mismatch prints the paths.
    EXPECT_EQ(sortedGroups(found.values()).join(QLatin1Char('\n')).toStdString(),
              sortedGroups(expected).join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(r->model()->rowCount(), fx.duplicateItems());
}

namespace {
QBZTBasketColumnView* columnOf(QBZTResultWindow* r) { return qobject_cast<QBZTBasketColumnView*>(r->basketColumn()); }
// Index of the first basket with this title, or -1. Titles are compared as displayed, so callers
// pass the localized text.
int basketIndex(QBZTBasketCntrl& column, const QString& title)
{
    for (int i = 0; i < column.basketsCount(); ++i)
        if (column.basketTitleAtIndex(i) == title)
            return i;
    return -1;
}
} // namespace

// Checks the counts the baskets announce, without selecting any. For the groups of makeFixture
// these are 7 for all items, 3 for one of each group and 7 - 3 = 4 for the rest.
void JourneyTest::expectBuiltInBaskets(QBZTResultWindow* r, const Fixture& fx)
{
    QBZTBasketColumnView* view = columnOf(r);
    ASSERT_TRUE(view);
    QBZTBasketCntrl& column = view->column();
    ASSERT_TRUE(waitUntil([&] { return column.jobDidTerminate(); }, 10000));
    const int one = basketIndex(column, tr_("An item of each duplicate group"));
    const int allBut = basketIndex(column, tr_("All but one item of each duplicate group"));
    ASSERT_GE(one, 0);
    ASSERT_GE(allBut, 0);
    EXPECT_EQ(column.itemsCountForBasketAtIndex(0), fx.duplicateItems());
    EXPECT_EQ(column.itemsCountForBasketAtIndex(one), fx.groupCount());
    EXPECT_EQ(column.itemsCountForBasketAtIndex(allBut), fx.duplicateItems() - fx.groupCount());
}

// Selects the basket that holds what may be removed while one item of each group stays. The model
// must really show that many rows, 4 for makeFixture, before this returns, because the next step
// acts on the shown rows.
void JourneyTest::chooseAllButOneBasket(QBZTResultWindow* r, const Fixture& fx)
{
    QBZTBasketColumnView* view = columnOf(r);
    QBZTBasketCntrl& column = view->column();
    const int allBut = basketIndex(column, tr_("All but one item of each duplicate group"));
    QBZTBasketRow* row = nullptr;
    for (QBZTBasketRow* candidate : view->rows())
        if (candidate->controller() == column.controllerAtIndex(allBut))
            row = candidate;
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->hilightRect().center());
    QBZTResultList* list = r->panel().resultList();
    ASSERT_TRUE(waitUntil([&] {
        return column.currSelected() == allBut && column.jobDidTerminate()
               && r->model()->rowCount() == fx.duplicateItems() - fx.groupCount() && list->jobDidTerminate();
    }, 10000)) << "shown: " << r->model()->rowCount();
}

// Sends all shown rows to the trash through the toolbar and the options sheet. After
// chooseAllButOneBasket that leaves one item of each group; with the all-items basket it would
// take every copy.
void JourneyTest::trashShownItems(QBZTResultWindow* r, const Fixture& fx)
{
    (void)fx;
    QBZTResultList* list = r->panel().resultList();
    // The toolbar's Trash item.
    auto* trash = r->toolbar()->findChild<QToolButton*>(QStringLiteral("toolbarItem7"));
    ASSERT_TRUE(trash) << "no Trash item in the result window's toolbar";
    // The toolbar works in the active window: the person clicks the window first.
    r->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return r->isActiveWindow() && trash->isEnabled(); }))
        << "active " << r->isActiveWindow() << " enabled " << trash->isEnabled();
    QTest::mouseClick(trash, Qt::LeftButton, {}, QPoint(8, trash->height() / 2));
    // The options sheet: Continue.
    QBZTMoveOptionsSheet* sheet = nullptr;
    // The sheet opens as a window of its own, so it is searched among the top-level widgets until
    // a visible one turns up.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<QBZTMoveOptionsSheet*>(top); s && s->isVisible())
                sheet = s;
        return sheet != nullptr;
    }, 5000)) << "no options sheet";
    QTest::mouseClick(sheet->continueBtn(), Qt::LeftButton);
    // Empty rows alone do not end the wait: the list must also have finished its job and its
    // removing.
    ASSERT_TRUE(waitUntil([&] { return r->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); },
                          30000))
        << "shown after the trash: " << r->model()->rowCount();
}

// Checks that a job took all but one member of each group and touched nothing else. Which member
// stays is left open, but the one that stays must equal its entry from before.
void JourneyTest::expectOneLeftOfEachGroup(const Listing& before, const Listing& after, const Fixture& fx)
{
    QSet<QByteArray> members;
    for (const auto& g : fx.groups) {
        int left = 0;
        for (const QByteArray& rel : g) {
            members.insert(rel);
            left += after.contains(rel) ? 1 : 0;
            if (after.contains(rel))
                EXPECT_EQ(after.value(rel), before.value(rel)) << describe(rel, after.value(rel)).toStdString();
        }
        EXPECT_EQ(left, 1) << decodePath(g.first()).toStdString();
    }
    // Nothing else changed.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (members.contains(it.key()))
            continue;
        EXPECT_TRUE(after.contains(it.key())) << "lost: " << describe(it.key(), it.value()).toStdString();
        // A folder outside the groups only has to exist still. Files and links must match in all
        // that an Entry compares.
        if (after.contains(it.key()) && it.value().kind != 'd')
            EXPECT_EQ(after.value(it.key()), it.value()) << describe(it.key(), it.value()).toStdString();
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        EXPECT_TRUE(before.contains(it.key())) << "new: " << describe(it.key(), it.value()).toStdString();
}

// Checks that each group member missing from after lies in the trash unchanged. before must be
// taken ahead of the trashing and both listings must be of the main tree, whose root is used to
// rebuild the original paths.
void JourneyTest::expectTrashHolds(const Listing& before, const Listing& after, const Fixture& fx)
{
    const QString trash = homeTrashFolder();
    const QByteArray root = encodePath(tree.path());
    int trashed = 0;
    for (const auto& g : fx.groups)
        for (const QByteArray& rel : g) {
            if (after.contains(rel))
                continue;
            ++trashed;
            // Its .trashinfo names the original path; the file keeps its bytes.
            bool found = false;
            const Listing info = listTree(trash + QStringLiteral("/info"));
            for (auto it = info.begin(); it != info.end(); ++it) {
                // Read by its bytes: the name may not be valid UTF-8.
                const QByteArray text = readBytes(encodePath(trash) + "/info/" + it.key());
                // "\nPath=" has 6 characters, so the value starts at at + 6 and runs to the next
                // line end. In "[Trash Info]\nPath=/t/a%20b\n" at is 12, the value starts at 18,
                // the line ends at 26, and 26 - 12 - 6 = 8 characters decode to "/t/a b".
                const int at = text.indexOf("\nPath=");
                const QByteArray path = QByteArray::fromPercentEncoding(text.mid(at + 6, text.indexOf('\n', at + 6) - at - 6));
                if (path != root + '/' + rel)
                    continue;
                found = true;
                QByteArray name = it.key();
                // info/x.trashinfo describes files/x. The name is taken from here and not from the
                // original path, because the trash may rename a file whose name is already in use.
                name.chop(int(strlen(".trashinfo")));
                const Listing files = listTree(trash + QStringLiteral("/files"));
                ASSERT_TRUE(files.contains(name)) << decodePath(name).toStdString();
                EXPECT_EQ(files.value(name), before.value(rel)) << decodePath(rel).toStdString();
            }
            EXPECT_TRUE(found) << "no .trashinfo for " << decodePath(rel).toStdString();
        }
    // Catches a job that removed too few or too many files even if each missing one is in the
    // trash: 7 - 3 = 4 for makeFixture.
    EXPECT_EQ(trashed, fx.duplicateItems() - fx.groupCount());
    // The restore record beside files/ and info/, and the action log.
    EXPECT_FALSE(QDir(trash).entryList({QStringLiteral(".Ferrow*")}, QDir::Files | QDir::Hidden).isEmpty())
        << "no restore record in " << trash.toStdString();
    EXPECT_FALSE(QDir(paths::logsDir()).entryList(QDir::Files).isEmpty()) << "no action log";
}

// Restores the trashed job through the Restore window, opened from the menu of w. It expects
// exactly one job in the trash of this home folder and ends when its row has disappeared; whether
// the files are back is for a listing comparison to show.
void JourneyTest::restoreTheJob(QBZTSearchWindow* w)
{
    QAction* show = findMenuAction(w->menuBar(), StringTable::localized(QStringLiteral("Restore Window"), QStringLiteral("MainMenu")));
    if (!show)
        show = findMenuAction(w->menuBar(), tr_("Restore Window"));
    ASSERT_TRUE(show) << "no Restore Window in the Window menu";
    show->trigger();
    QBZTRestoreWindow* rw = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<QBZTRestoreWindow*>(top); c && c->isVisible())
                rw = c;
        return rw != nullptr;
    }));
    QAbstractItemModel* m = rw->list()->model();
    auto* restore = dynamic_cast<QBZTRestore*>(m);
    ASSERT_TRUE(restore) << "the Restore window shows another model";
    // The rows of this program's own Trash (in its own home): exactly the one
    // job. Another program run at the same time may list a record of a
    // volume's Trash it mounted; that row is neither ticked nor restored.
    const QString home = QDir::homePath() + QLatin1Char('/');
    // The prefix ends with '/', so a home of /home/x does not also match /home/x2. Row numbers are
    // worked out anew at each call, since the model changes while jobs are listed and restored.
    const auto ownRows = [&] {
        QList<int> out;
        for (qsizetype i = 0; i < restore->rows().size(); ++i)
            if (restore->rows().at(i).trash.startsWith(home))
                out << int(i);
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return ownRows().size() == 1; })) << "rows of the job: " << ownRows().size();
    const int row = ownRows().first();
    // Restore acts on the ticked rows: tick the job's row.
    if (m->index(row, 0).data(Qt::CheckStateRole).toInt() != Qt::Checked)
        QTest::mouseClick(rw->list()->viewport(), Qt::LeftButton, {},
                          rw->list()->visualRect(m->index(row, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked; }))
        << "the job's row cannot be ticked";
    // Checked right before the click, because Restore acts on ticked rows and another ticked row
    // would be restored too.
    for (int other = 0; other < m->rowCount(); ++other)
        if (other != row)
            ASSERT_NE(m->index(other, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked)) << "another row is ticked";
    ASSERT_TRUE(rw->restoerBtn()->isEnabled());
    QTest::mouseClick(rw->restoerBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ownRows().isEmpty(); }, 30000)) << "rows of the job left: " << ownRows().size();
}

// Result > Move… of the shown items to destination, through the menu and the
// options sheet.
void JourneyTest::moveShownItems(QBZTResultWindow* r, const QString& destination)
{
    // Replaces the folder dialog, which a test cannot operate, by an immediate answer with
    // destination. It must be in place before the action is triggered and is taken out again at
    // the end.
    SetDirectoryAsker([destination](QObject*, const QString&, std::function<void(int, const QStringList&)> done) {
        done(1, {destination});
    });
    r->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return r->isActiveWindow(); }));
    QAction* move = nullptr;
    for (QAction* top : r->menuBar()->actions())
        if (top->menu() && plainText(top->menu()->title()) == QLatin1String("Result")) {
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions())
                if (plainText(a->text()) == QStringLiteral("Move…"))
                    move = a;
        }
    ASSERT_TRUE(move && move->isEnabled());
    move->trigger();
    QBZTMoveOptionsSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<QBZTMoveOptionsSheet*>(top); s && s->isVisible())
                sheet = s;
        return sheet != nullptr;
    }, 5000)) << "no options sheet";
    QTest::mouseClick(sheet->continueBtn(), Qt::LeftButton);
    QBZTResultList* list = r->panel().resultList();
    ASSERT_TRUE(waitUntil([&] { return r->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); },
                          30000));
    // An empty list does not prove that the files have arrived. The jobs behind the actions are
    // waited for as well, so a listing of the destination taken afterwards is complete.
    auto* actions = dynamic_cast<QBZTResultListActions*>(list->actions());
    ASSERT_TRUE(actions && actions->waitForJobs(30000));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 5000));
    SetDirectoryAsker({});
}

// Compares two listings through describe(), so kind, mode, size, digest start, link target and
// attributes all count. Files and links are compared apart from folders, which keeps a changed
// folder mode from hiding among the file lines.
void JourneyTest::expectSameListing(const Listing& a, const Listing& b)
{
    QStringList da, db;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (it.value().kind != 'd')
            da.append(describe(it.key(), it.value()));
    for (auto it = b.begin(); it != b.end(); ++it)
        if (it.value().kind != 'd')
            db.append(describe(it.key(), it.value()));
    EXPECT_EQ(da.join(QLatin1Char('\n')).toStdString(), db.join(QLatin1Char('\n')).toStdString());
    QStringList dirsA, dirsB;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (it.value().kind == 'd')
            dirsA.append(describe(it.key(), it.value()));
    for (auto it = b.begin(); it != b.end(); ++it)
        if (it.value().kind == 'd')
            dirsB.append(describe(it.key(), it.value()));
    EXPECT_EQ(dirsA, dirsB);
}

} // namespace ferrow::journey
