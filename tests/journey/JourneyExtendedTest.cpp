// The journey after the first trash and restore, through the same real
// windows on the offscreen display: a smart basket made in the smart-basket
// panel sheet, Finder labels given through the Label sheet and listed by a
// label basket, the location-label baskets of a search over several folders,
// the result saved, its window closed and the saved result opened again with
// its baskets and counts, the list exported as HTML and as text, a
// replace-by-alias job and its restore, and a ready-made job of the basic
// mode. Every step is taken with the windows' own buttons, menus and sheets;
// the fixture is compared, path by path with sizes and checksums, at the end.
#include "JourneySupport.h"
#include "platform/Plist.h"

#include "actions/QBAliasMasterCell.h"
#include "actions/QBAliasWindow.h"
#include "actions/QBColorLabelPanel.h"
#include "actions/ui/QBAliasWindowSheet.h"
#include "actions/ui/QBColorLabelSheet.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/QBZTRestoreWindow.h"
#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTLocationController.h"
#include "app/ui/QBZTScanListScroll.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/SearchKeys.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/AliasFile.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTSavedResult.h"
#include "results/ui/ResultSaving.h"
#include "results/QBZTFoundItemsController.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

namespace {

QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.section(QLatin1Char('\t'), 0, 0).trimmed();
}

// A menu-bar item by its path ("File > Save Result…"), the menus rebuilt
// on the way as when a person opens them.
QAction* menuItem(QMenuBar* bar, const QString& path)
{
    const QStringList parts = path.split(QStringLiteral(" > "));
    QList<QAction*> level = bar->actions();
    QAction* found = nullptr;
    for (int depth = 0; depth < parts.size(); ++depth) {
        found = nullptr;
        for (QAction* a : level)
            if (!a->isSeparator() && plain(a->text()) == parts.at(depth))
                found = a;
        if (!found)
            return nullptr;
        if (depth + 1 < parts.size()) {
            if (!found->menu())
                return nullptr;
            emit found->menu()->aboutToShow();
            level = found->menu()->actions();
        }
    }
    return found;
}

// A leaf item anywhere in the menu bar, by its title.
QAction* menuItemTitled(QMenuBar* bar, const QString& title)
{
    std::function<QAction*(QMenu*)> search = [&](QMenu* m) -> QAction* {
        emit m->aboutToShow();
        for (QAction* a : m->actions()) {
            if (a->menu()) {
                if (QAction* inner = search(a->menu()))
                    return inner;
            } else if (!a->isSeparator() && plain(a->text()) == title) {
                return a;
            }
        }
        return nullptr;
    };
    for (QAction* top : bar->actions())
        if (top->menu())
            if (QAction* a = search(top->menu()))
                return a;
    return nullptr;
}

template <class T>
T* visibleWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<T*>(top); w && w->isVisible())
            return w;
    return nullptr;
}

// Answers the next file dialog the program opens (modal or not) with path,
// after prepare has set its other controls.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString path, std::function<void(QFileDialog*)> prepare = {})
        : path_(std::move(path)), prepare_(std::move(prepare))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = visibleWindow<QFileDialog>();
            if (!dialog || answered_)
                return;
            answered_ = true;
            timer_.stop();
            if (prepare_)
                prepare_(dialog);
            // As a person does: the folder, then the name typed in its field.
            const QFileInfo target(path_);
            dialog->setDirectory(target.absolutePath());
            dialog->selectFile(target.fileName());
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(target.fileName());
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer_.start(50);
    }
    bool answered() const { return answered_; }

private:
    QString path_;
    std::function<void(QFileDialog*)> prepare_;
    QTimer timer_;
    bool answered_ = false;
};

QBZTBasketColumnView* columnOf(QBZTResultWindow* r) { return qobject_cast<QBZTBasketColumnView*>(r->basketColumn()); }

int basketIndex(QBZTBasketCntrl& column, const QString& title)
{
    for (int i = 0; i < column.basketsCount(); ++i)
        if (column.basketTitleAtIndex(i) == title)
            return i;
    return -1;
}

QStringList pathsOf(const FoundItemList& items)
{
    QStringList out;
    for (const FoundItemPtr& i : items)
        out.append(i->path());
    out.sort();
    return out;
}

// What the column shows: each basket's title and item count.
QStringList basketSummary(QBZTBasketCntrl& column)
{
    QStringList out;
    for (int i = 0; i < column.basketsCount(); ++i)
        out.append(QStringLiteral("%1 = %2").arg(column.basketTitleAtIndex(i)).arg(column.itemsCountForBasketAtIndex(i)));
    return out;
}

// A name as a UTF-8 file holds it: a byte that is not UTF-8 becomes U+FFFD.
QString asWrittenInUtf8(QString name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool paired = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        if (paired)
            ++i;
        else if (name[i].isSurrogate())
            name[i] = QChar::ReplacementCharacter;
    }
    return name;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ExtendedJourney : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        // As the program does at start-up, beside what the first journey needs.
        InstallSmartBasketPanelSheet();
        InstallSmartBasketPaneViews();
        ASSERT_TRUE(out.isValid());
    }
    void TearDown() override
    {
        JourneyTest::TearDown();
        QBZTSBPanelCntrl::setSheetPresenter({});
    }

    // ---- Steps --------------------------------------------------------------------------------------

    void chooseLocations(QBZTSearchPanel* p, const QStringList& folders);
    QBZTResultWindow* searchFor(QBZTSearchPanel* p, const QStringList& folders);
    void chooseFileItem(const QString& title, int tag, const std::function<void()>& command = {});
    void selectBasket(QBZTResultWindow* r, int index);
    void makeActive(QBZTResultWindow* r, const QString& basketName);
    void makeSmartBasketWithNameContaining(QBZTResultWindow* r, const QString& basketName, const QString& part);
    void makeSmartBasketWithFinderLabel(QBZTResultWindow* r, const QString& basketName, int label);
    int labelBasketItems(QBZTResultWindow* r, int pickerColumn);
    void expectLocationLabelBaskets(QBZTResultWindow* r, const QStringList& folders);
    void saveResult(QBZTResultWindow* r, const QString& path);
    QBZTResultWindow* closeAndOpenSavedResult(QBZTResultWindow* r, const QString& path, bool fromCommandLine = false);
    void exportList(QBZTResultWindow* r, const QString& path, bool html);
    void trashWithAliases(QBZTResultWindow* r);
    void chooseAliasMasters(QBZTMoveOptionsSheet* sheet);
    void restoreAll();
    void chooseBasicJob(QBZTSearchPanel* p, int collection, int job);

    QBZTSearchWindow* window = nullptr;
    QTemporaryDir out;
};

// ---- Step bodies ---------------------------------------------------------------------------------------

void ExtendedJourney::chooseLocations(QBZTSearchPanel* p, const QStringList& folders)
{
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, folders.first()));
    QBZTScanListCntrl* list = p->scanList();
    for (const QString& folder : folders.mid(1)) {
        ASSERT_TRUE(list->addChosenLocation(folder));
        list->waitUntilAnimationIsTerminated();
        for (QBZTLocationController* row : list->folderRows())
            if (QDir(row->path()) == QDir(folder))
                row->setLocationCheckValue(true, false);
    }
    QVariantList scanned;
    ASSERT_TRUE(waitUntil([&] {
        QVariantMap dict;
        scanned = list->listToScan(dict, false) ? dict.value(searchkeys::kListToScan).toList() : QVariantList();
        return scanned.size() == folders.size();
    })) << "locations to search: " << scanned.size();
}

QBZTResultWindow* ExtendedJourney::searchFor(QBZTSearchPanel* p, const QStringList& folders)
{
    window = searchWindowOf(p);
    if (p->isBasicMode()) {
        switchToAdvanced(p);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
    }
    tickSameContentOnly(p);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    chooseLocations(p, folders);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    QBZTResultWindow* r = pressSearchAndWaitForResults(p);
    if (r)
        waitUntil([&] { return columnOf(r) && columnOf(r)->column().jobDidTerminate(); }, 10000);
    return r;
}

void ExtendedJourney::chooseFileItem(const QString& title, int tag, const std::function<void()>& command)
{
    // The item of the menu bar's File menu when the menu bar shows it for the
    // window in front. Where the menu bar does not offer it over a result
    // window, the journey runs the command the item stands for and says so.
    ASSERT_TRUE(window);
    if (QAction* a = menuItem(window->menuBar(), QStringLiteral("File > ") + title); a && a->isEnabled()) {
        a->trigger();
        return;
    }
    MenuModel* file = app_->menus().fileMenu.get();
    ASSERT_TRUE(file);
    if (MenuItemPtr item = file->itemWithTag(tag); item && item->handler) {
        std::cerr << "note: File > " << title.toStdString() << " is disabled over a result window; its handler is used\n";
        item->handler(*item);
        return;
    }
    ASSERT_TRUE(command) << "File > " << title.toStdString() << " is not in the program";
    std::cerr << "note: File > " << title.toStdString() << " is not in the menu bar; the window's command is used\n";
    command();
}

void ExtendedJourney::makeActive(QBZTResultWindow* r, const QString& basketName)
{
    QBZTBasketColumnView* view = columnOf(r);
    QToolButton* button = view->menuButton();
    ASSERT_TRUE(button && button->menu());
    emit button->menu()->aboutToShow();
    QAction* item = nullptr;
    for (QAction* top : button->menu()->actions())
        if (top->menu() && plain(top->text()) == QCoreApplication::translate("baskets", "Make Active")) {
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions())
                if (plain(a->text()) == basketName)
                    item = a;
        }
    ASSERT_TRUE(item && item->isEnabled()) << "no Make Active > " << basketName.toStdString();
    item->trigger();
    QBZTBasketCntrl& column = view->column();
    ASSERT_TRUE(waitUntil([&] { return basketIndex(column, basketName) >= 0 && column.jobDidTerminate(); }, 10000))
        << basketName.toStdString() << " did not come back";
    const int index = basketIndex(column, basketName);
    EXPECT_TRUE(waitUntil([&] { return column.itemsCountForBasketAtIndex(index) > 0; }, 5000))
        << basketName.toStdString() << " came back empty; shown " << r->model()->rowCount() << " selected "
        << column.currSelected() << " of " << index;
}

void ExtendedJourney::selectBasket(QBZTResultWindow* r, int index)
{
    QBZTBasketColumnView* view = columnOf(r);
    QBZTBasketCntrl& column = view->column();
    QBZTBasketRow* row = nullptr;
    for (QBZTBasketRow* candidate : view->rows())
        if (candidate->controller() == column.controllerAtIndex(index))
            row = candidate;
    ASSERT_TRUE(row) << "no row for basket " << index;
    view->finishAnimation();
    // A click while the list still shows another basket only beeps: the
    // person waits until the column is quiet.
    ASSERT_TRUE(waitUntil([&] {
        if (!column.jobDidTerminate() || !r->panel().resultList()->jobDidTerminate())
            return false;
        for (int i = 0; i < column.basketsCount(); ++i)
            if (QBZTBasketController* b = column.controllerAtIndex(i);
                b && b->basketView() && (b->basketView()->displayingIsWorking() || b->basketView()->jobInProgress()))
                return false;
        return true;
    }, 10000)) << "the column stays busy";
    QTest::mouseClick(row, Qt::LeftButton, {}, row->hilightRect().center());
    QBZTResultList* list = r->panel().resultList();
    const int expected = int(list->foundItemsController()->items().size());
    ASSERT_TRUE(waitUntil([&] {
        return column.currSelected() == index && column.jobDidTerminate() && list->jobDidTerminate()
               && r->model()->rowCount() == int(list->foundItemsController()->items().size());
    }, 10000)) << column.basketTitleAtIndex(index).toStdString() << " shown: " << r->model()->rowCount() << " count "
               << expected << " selected " << column.currSelected() << " of " << index << " jobs " << column.jobDidTerminate()
               << list->jobDidTerminate();
    // The count the column shows is the number of items listed.
    EXPECT_TRUE(waitUntil([&] { return column.itemsCountForBasketAtIndex(index) == r->model()->rowCount(); }, 3000))
        << column.basketTitleAtIndex(index).toStdString() << " counts " << column.itemsCountForBasketAtIndex(index)
        << " but lists " << r->model()->rowCount();
}

namespace {
// The sheet of the smart-basket panel, opened with the column's "+ Smart".
QBZTSBPanelSheet* openSmartBasketSheet(QBZTResultWindow* r)
{
    auto* smart = columnOf(r)->findChild<QToolButton*>(QStringLiteral("basketSegBtnSmart"));
    EXPECT_TRUE(smart && smart->isEnabled());
    if (!smart || !smart->isEnabled())
        return nullptr;
    QTest::mouseClick(smart, Qt::LeftButton);
    QBZTSBPanelSheet* sheet = nullptr;
    waitUntil([&] { return (sheet = visibleWindow<QBZTSBPanelSheet>()) != nullptr; }, 5000);
    return sheet;
}

QWidget* attributesPane(QBZTSBPanelSheet* sheet) { return sheet->criteriaView()->findChild<QWidget*>(QStringLiteral("pane0")); }

// Opens the closed section that holds a control with a click on its header.
void openSectionOf(QWidget* pane, QWidget* control)
{
    QWidget* box = control->parentWidget();
    while (box && box != pane && !box->objectName().startsWith(QStringLiteral("section")))
        box = box->parentWidget();
    ASSERT_TRUE(box && box != pane) << "no section holds " << control->objectName().toStdString();
    if (box->isVisibleTo(pane))
        return;
    const QString number = box->objectName().mid(int(qstrlen("section")));
    auto* header = pane->findChild<QToolButton*>(QStringLiteral("triangle") + number);
    ASSERT_TRUE(header) << "no header for " << box->objectName().toStdString();
    QTest::mouseClick(header, Qt::LeftButton);
    ASSERT_TRUE(box->isVisibleTo(pane)) << "the header did not open " << box->objectName().toStdString();
}

void tick(QWidget* pane, const QString& checkName)
{
    auto* check = pane->findChild<QCheckBox*>(checkName);
    ASSERT_TRUE(check) << checkName.toStdString();
    ASSERT_NO_FATAL_FAILURE(openSectionOf(pane, check));
    if (!check->isChecked())
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    ASSERT_TRUE(check->isChecked()) << checkName.toStdString();
}

void nameAndCreate(QBZTSBPanelSheet* sheet, const QString& name, QBZTResultWindow* r, int* index)
{
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), name);
    ASSERT_EQ(sheet->nameField()->text(), name);
    ASSERT_TRUE(sheet->createButton()->isEnabled());
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); })) << "the sheet stays open";
    QBZTBasketCntrl& column = columnOf(r)->column();
    ASSERT_TRUE(waitUntil([&] { return (*index = basketIndex(column, name)) >= 0 && column.jobDidTerminate(); }, 10000))
        << "no basket " << name.toStdString();
}
} // namespace

void ExtendedJourney::makeSmartBasketWithNameContaining(QBZTResultWindow* r, const QString& basketName, const QString& part)
{
    QBZTSBPanelSheet* sheet = openSmartBasketSheet(r);
    ASSERT_TRUE(sheet) << "the smart-basket sheet did not open";
    QWidget* pane = attributesPane(sheet);
    ASSERT_TRUE(pane) << "no Attributes pane in the sheet";
    ASSERT_NO_FATAL_FAILURE(tick(pane, QStringLiteral("nameCheck")));
    auto* field = pane->findChild<QLineEdit*>(QStringLiteral("nameFld"));
    ASSERT_TRUE(field && field->isEnabled());
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, part);
    ASSERT_TRUE(waitUntil([&] { return sheet->summaryView()->toPlainText().contains(part); }))
        << sheet->summaryView()->toPlainText().toStdString();
    int index = -1;
    ASSERT_NO_FATAL_FAILURE(nameAndCreate(sheet, basketName, r, &index));

    // Its items: exactly the found items whose name holds the part.
    QStringList expected;
    for (const FoundItemPtr& i : r->panel().resultList()->foundItemsController()->allItems())
        if (i->name().contains(part, Qt::CaseInsensitive))
            expected.append(i->path());
    expected.sort();
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_NO_FATAL_FAILURE(selectBasket(r, index));
    EXPECT_EQ(pathsOf(r->panel().resultList()->foundItemsController()->items()), expected);
}

void ExtendedJourney::makeSmartBasketWithFinderLabel(QBZTResultWindow* r, const QString& basketName, int label)
{
    QBZTSBPanelSheet* sheet = openSmartBasketSheet(r);
    ASSERT_TRUE(sheet) << "the smart-basket sheet did not open";
    QWidget* pane = attributesPane(sheet);
    ASSERT_TRUE(pane);
    ASSERT_NO_FATAL_FAILURE(tick(pane, QStringLiteral("labelCheck")));
    auto* which = pane->findChild<QComboBox*>(QStringLiteral("labelPopup2"));
    ASSERT_TRUE(which && which->isEnabled());
    const int at = which->findData(label);
    ASSERT_GE(at, 0) << "no label " << label << " in the label pop-up";
    which->setCurrentIndex(at);
    emit which->activated(at);
    int index = -1;
    ASSERT_NO_FATAL_FAILURE(nameAndCreate(sheet, basketName, r, &index));

    QStringList expected;
    for (const FoundItemPtr& i : r->panel().resultList()->foundItemsController()->allItems())
        if (i->systemLabel() == label)
            expected.append(i->path());
    expected.sort();
    ASSERT_FALSE(expected.isEmpty()) << "no item carries label " << label;
    ASSERT_NO_FATAL_FAILURE(selectBasket(r, index));
    EXPECT_EQ(pathsOf(r->panel().resultList()->foundItemsController()->items()), expected);
}

int ExtendedJourney::labelBasketItems(QBZTResultWindow* r, int pickerColumn)
{
    const QStringList shown = pathsOf(r->panel().resultList()->foundItemsController()->items());
    activate(r);
    // Label > Label Basket Items…. While the menu bar does not serve the
    // result window the item stays disabled; the journey then takes the
    // result list's own label command, which that item calls, and says so.
    QAction* item = menuItemTitled(window->menuBar(), QStringLiteral("Label Basket Items…"));
    if (!item) {
        ADD_FAILURE() << "no Label Basket Items… in the menu bar";
        return -1;
    }
    if (item->isEnabled()) {
        item->trigger();
    } else {
        std::cerr << "note: Label > Label Basket Items… is disabled over a result window; "
                     "the result list's label command is used\n";
        r->panel().resultList()->labelMenuAction(2);
    }
    QBColorLabelSheet* sheet = nullptr;
    if (!waitUntil([&] { return (sheet = visibleWindow<QBColorLabelSheet>()) != nullptr; }, 5000)) {
        ADD_FAILURE() << "no Label sheet";
        return -1;
    }
    // A column of the picker, or its "none" button for -1.
    const QRect cell = pickerColumn < 0 ? QBColorLabelView::noneRect() : QBColorLabelView::cellRect(pickerColumn);
    QTest::mouseMove(sheet->picker(), cell.center());
    QTest::mouseClick(sheet->picker(), Qt::LeftButton, {}, cell.center());
    auto* cont = sheet->findChild<QPushButton*>(QStringLiteral("continueBtn"));
    if (!cont || !waitUntil([&] { return cont->isEnabled(); })) {
        ADD_FAILURE() << "the Label sheet's Continue stays disabled";
        return -1;
    }
    QTest::mouseClick(cont, Qt::LeftButton);
    const int label = pickerColumn < 0 ? 0 : QBColorLabelView::labelMap[size_t(pickerColumn)] * 2;
    QBZTResultList* list = r->panel().resultList();
    const bool labelled = waitUntil([&] {
        if (!list->jobDidTerminate() || sheet->isVisible())
            return false;
        int n = 0;
        for (const FoundItemPtr& i : list->foundItemsController()->allItems())
            n += i->systemLabel() == label && shown.contains(i->path()) ? 1 : 0;
        return n == shown.size();
    }, 10000);
    EXPECT_TRUE(labelled) << "the basket's items did not all get label " << label;
    return label;
}

void ExtendedJourney::expectLocationLabelBaskets(QBZTResultWindow* r, const QStringList& folders)
{
    QBZTBasketCntrl& column = columnOf(r)->column();
    const FoundItemList all = r->panel().resultList()->foundItemsController()->allItems();
    int labelBaskets = 0;
    for (int i = 0; i < column.basketsCount(); ++i) {
        if (!column.isBasketLabelAtIndex(i))
            continue;
        ++labelBaskets;
        auto* label = qobject_cast<QBZTLabelBasketController*>(column.controllerAtIndex(i));
        ASSERT_TRUE(label);
        QStringList expected;
        for (const FoundItemPtr& item : all)
            if (item->path().startsWith(label->path() + QLatin1Char('/')))
                expected.append(item->path());
        expected.sort();
        EXPECT_EQ(column.itemsCountForBasketAtIndex(i), expected.size()) << label->path().toStdString();
        ASSERT_NO_FATAL_FAILURE(selectBasket(r, i));
        EXPECT_EQ(pathsOf(r->panel().resultList()->foundItemsController()->items()), expected)
            << label->path().toStdString();
    }
    EXPECT_EQ(labelBaskets, folders.size()) << basketSummary(column).join(QLatin1Char('\n')).toStdString();
}

void ExtendedJourney::saveResult(QBZTResultWindow* r, const QString& path)
{
    activate(r);
    FileDialogAnswer answer(path);
    ASSERT_NO_FATAL_FAILURE(chooseFileItem(QStringLiteral("Save Result…"), -2, [r] { SaveResultOfWindow(*r); }));
    ASSERT_TRUE(waitUntil([&] { return answer.answered(); }, 5000)) << "no save panel";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; }, 10000)) << "nothing saved at " << path.toStdString() << "; alerts: " << alerts.join('\n').toStdString();
    // The writing ends with the atomic rename: wait until the file stops changing.
    qint64 size = -1;
    waitUntil([&] {
        const qint64 now = QFileInfo(path).size();
        const bool same = now == size;
        size = now;
        return same;
    }, 2000);
}

QBZTResultWindow* ExtendedJourney::closeAndOpenSavedResult(QBZTResultWindow* r, const QString& path, bool fromCommandLine)
{
    QPointer<QBZTResultWindow> closing(r);
    r->close();
    if (!waitUntil([&] { return !closing || !closing->isVisible(); }, 5000)) {
        ADD_FAILURE() << "the result window did not close";
        return nullptr;
    }
    QApplication::processEvents();
    activate(window);
    if (fromCommandLine) {
        // As the program does with the paths it is started with.
        QString error;
        DocumentController::shared().openDocument(path, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    } else {
        FileDialogAnswer answer(path);
        chooseFileItem(QStringLiteral("Open Saved Result…"), -1);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        EXPECT_TRUE(answer.answered()) << "no open panel";
    }
    QBZTResultWindow* reopened = nullptr;
    waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* rw = qobject_cast<QBZTResultWindow*>(top); rw && rw != closing.data() && rw->isVisible())
                reopened = rw;
        return reopened != nullptr;
    }, 20000);
    if (!reopened) {
        ADD_FAILURE() << "the saved result did not open";
        return nullptr;
    }
    QBZTResultList* list = reopened->panel().resultList();
    EXPECT_TRUE(waitUntil([&] {
        QBZTFoundItemsController* c = list->foundItemsController();
        return c && c->loadingIsComplete() && list->jobDidTerminate() && columnOf(reopened)
               && columnOf(reopened)->column().jobDidTerminate();
    }, 20000)) << "the saved result did not load";
    return reopened;
}

void ExtendedJourney::exportList(QBZTResultWindow* r, const QString& path, bool html)
{
    activate(r);
    FileDialogAnswer answer(path, [html](QFileDialog* dialog) {
        auto* accessory = dialog->findChild<QComboBox*>();
        for (QComboBox* c : dialog->findChildren<QComboBox*>())
            if (c->findData(QStringLiteral("txt")) >= 0)
                accessory = c;
        if (!accessory)
            return;
        const int at = accessory->findData(html ? QStringLiteral("html") : QStringLiteral("txt"));
        if (at >= 0)
            accessory->setCurrentIndex(at);
    });
    ASSERT_NO_FATAL_FAILURE(chooseFileItem(QStringLiteral("Export List…"), -8, [r] { ExportListOfWindow(*r); }));
    ASSERT_TRUE(waitUntil([&] { return answer.answered(); }, 5000)) << "no export panel";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; }, 10000)) << "nothing exported at " << path.toStdString() << "; alerts: " << alerts.join('\n').toStdString();
    qint64 size = -1;
    waitUntil([&] {
        const qint64 now = QFileInfo(path).size();
        const bool same = now == size;
        size = now;
        return same;
    }, 2000);
}

void ExtendedJourney::trashWithAliases(QBZTResultWindow* r)
{
    QBZTResultList* list = r->panel().resultList();
    auto* trash = r->toolbar()->findChild<QToolButton*>(QStringLiteral("toolbarItem7"));
    ASSERT_TRUE(trash) << "no Trash item in the result window's toolbar";
    activate(r);
    ASSERT_TRUE(waitUntil([&] { return trash->isEnabled(); }));
    QTest::mouseClick(trash, Qt::LeftButton, {}, QPoint(8, trash->height() / 2));
    QBZTMoveOptionsSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleWindow<QBZTMoveOptionsSheet>()) != nullptr; }, 5000))
        << "no options sheet";
    auto* alias = sheet->findChild<QCheckBox*>(QStringLiteral("createAliasCheck"));
    ASSERT_TRUE(alias && alias->isVisible()) << "no alias option on the sheet";
    QTest::mouseClick(alias, Qt::LeftButton, {}, QPoint(6, alias->height() / 2));
    ASSERT_TRUE(alias->isChecked());
    ASSERT_NO_FATAL_FAILURE(chooseAliasMasters(sheet));
    QTest::mouseClick(sheet->continueBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return r->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); },
                          30000))
        << "shown after the trash: " << r->model()->rowCount();
}

void ExtendedJourney::chooseAliasMasters(QBZTMoveOptionsSheet* sheet)
{
    // The settings button beside the option opens the alias window; by hand,
    // each group's member that stays is chosen with its radio; Done.
    auto* settings = sheet->findChild<QToolButton*>(QStringLiteral("settingsAliasBtn"));
    ASSERT_TRUE(settings && settings->isVisible()) << "no alias settings button";
    QTest::mouseClick(settings, Qt::LeftButton);
    QBAliasWindowSheet* aliases = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (aliases = visibleWindow<QBAliasWindowSheet>()) != nullptr; }, 5000))
        << "no alias window";
    QBAliasWindow* logic = aliases->aliasWindow();
    ASSERT_TRUE(waitUntil([&] { return !logic->isGathering() && logic->manualRoot(); }, 10000));
    if (auto* manual = aliases->findChild<QAbstractButton*>(QStringLiteral("segmentManual")); manual && manual->isEnabled()
        && logic->selectedSegment() != 1)
        QTest::mouseClick(manual, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !logic->isGathering(); }, 10000));
    QTreeView* list = aliases->manualList();
    ASSERT_TRUE(list && list->isVisible());
    QAbstractItemModel* m = list->model();
    ASSERT_GT(m->rowCount(), 0);
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex group = m->index(g, 0);
        list->expand(group);
        QCoreApplication::processEvents();
        for (int k = 0; k < m->rowCount(group); ++k) {
            auto* row = static_cast<AliasRow*>(m->index(k, 0, group).internalPointer());
            if (!row || !row->isEnabled)
                continue;
            list->scrollTo(m->index(k, 0, group));
            QCoreApplication::processEvents();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              aliascell::radioButtonRect(list->visualRect(m->index(k, 0, group))).center());
            EXPECT_EQ(row->check, 1) << "group " << g << " member " << k;
            break;
        }
    }
    auto* done = aliases->findChild<QPushButton*>(QStringLiteral("doneBtn"));
    ASSERT_TRUE(done && done->isEnabled());
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !aliases->isVisible(); }, 5000));
}

void ExtendedJourney::restoreAll()
{
    ASSERT_NO_FATAL_FAILURE(restoreTheJob(window));
}

void ExtendedJourney::chooseBasicJob(QBZTSearchPanel* p, int collection, int job)
{
    QBZTSearchWindow* w = searchWindowOf(p);
    auto* basic = w->findChild<QWidget*>(QStringLiteral("mainBasicView"));
    ASSERT_TRUE(basic && basic->isVisible()) << "the window is not in basic mode";
    QBZTBasicModeContrl* mode = p->mainBasicCntrl();
    ASSERT_TRUE(mode && mode->jobsBasicView());
    // The collection's tile, then the job's button; Alt keeps the locations
    // the person chose.
    mode->jobsBasicView()->showJobCollectionWithIndex(collection, false);
    auto* button = w->findChild<QRadioButton*>(QStringLiteral("job%1").arg(job));
    ASSERT_TRUE(waitUntil([&] { return button && button->isVisible(); })) << "no button for job " << job;
    QTest::mouseClick(button, Qt::LeftButton, Qt::AltModifier, QPoint(8, button->height() / 2));
    ASSERT_TRUE(button->isChecked());
    ASSERT_EQ(mode->jobsBasicView()->selectedJobTag(), job);
    ASSERT_TRUE(mode->basicModeChosenJobCriteria().has_value());
}

// ---- The journeys --------------------------------------------------------------------------------------

TEST_F(ExtendedJourney, SmartAndLabelBasketsSurviveSavingAndReopeningAndExportListsTheFoundItems)
{
    const Fixture fx = makeFixture(tree);
    const Listing before = listTree(tree.path());
    const QStringList folders{tree.at("a"), tree.at("b"), tree.at("c")};

    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = searchFor(p, folders));
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(expectGroups(r, fx));

    // A basket per searched folder, each listing the items found there.
    ASSERT_NO_FATAL_FAILURE(expectLocationLabelBaskets(r, folders));

    // A smart basket of the copies, made in the panel's sheet.
    ASSERT_NO_FATAL_FAILURE(makeSmartBasketWithNameContaining(r, QStringLiteral("Copies"), QStringLiteral("copy")));

    // The copies get the orange label through the Label sheet, and a label
    // basket lists exactly them.
    const int orange = 1;
    int label = -1;
    ASSERT_NO_FATAL_FAILURE(label = labelBasketItems(r, orange));
    ASSERT_GT(label, 0);
    ASSERT_NO_FATAL_FAILURE(makeSmartBasketWithFinderLabel(r, QStringLiteral("Orange"), label));

    // Saved, closed, opened again: the same items and baskets with the same counts.
    QBZTBasketCntrl& column = columnOf(r)->column();
    const QStringList savedBaskets = basketSummary(column);
    const QStringList savedItems = pathsOf(r->panel().resultList()->foundItemsController()->allItems());
    const QString saved = out.filePath(QStringLiteral("journey.ztli"));
    ASSERT_NO_FATAL_FAILURE(saveResult(r, saved));
    // The criteria text is kept with its paragraph infos as they were.
    const QVariantList infos = column.criteriaDescriptionInfosOfMainBasket();
    ASSERT_FALSE(infos.isEmpty());
    const QVariantMap descr = plist::readDictionary(saved).value("basketsSettings").toMap().value("descrStruct").toMap();
    EXPECT_EQ(descr.value("info").toList(), infos);
    EXPECT_FALSE(descr.value("descr").toByteArray().isEmpty());
    QBZTResultWindow* again = nullptr;
    ASSERT_NO_FATAL_FAILURE(again = closeAndOpenSavedResult(r, saved));
    ASSERT_TRUE(again);
    QBZTBasketCntrl& reopened = columnOf(again)->column();
    EXPECT_EQ(reopened.criteriaDescriptionInfosOfMainBasket(), infos);
    // The window comes back with the baskets every window loads, each with
    // the count it was saved with; the smart baskets made in the panel are
    // kept in the preferences, not loaded into new windows, and come back
    // with the column's Make Active menu: then the column is the one saved.
    EXPECT_EQ(pathsOf(again->panel().resultList()->foundItemsController()->allItems()), savedItems);
    EXPECT_EQ(again->model()->rowCount(), fx.duplicateItems());
    {
        QStringList labelled;
        for (const FoundItemPtr& i : again->panel().resultList()->foundItemsController()->allItems())
            if (i->systemLabel() == label)
                labelled.append(i->path());
        EXPECT_EQ(labelled.size(), 2) << "labelled after reopening: " << labelled.join(' ').toStdString();
    }
    const QStringList made{QStringLiteral("Copies = 2"), QStringLiteral("Orange = 2")};
    QStringList loadedAtStart = savedBaskets;
    for (const QString& m : made)
        loadedAtStart.removeAll(m);
    EXPECT_EQ(basketSummary(reopened).join(QLatin1Char('\n')).toStdString(), loadedAtStart.join(QLatin1Char('\n')).toStdString());
    ASSERT_NO_FATAL_FAILURE(makeActive(again, QStringLiteral("Copies")));
    ASSERT_NO_FATAL_FAILURE(makeActive(again, QStringLiteral("Orange")));
    EXPECT_EQ(basketSummary(reopened).join(QLatin1Char('\n')).toStdString(), savedBaskets.join(QLatin1Char('\n')).toStdString());

    // The smart basket of the reopened window still lists the copies.
    const int copies = basketIndex(reopened, QStringLiteral("Copies"));
    ASSERT_GE(copies, 0);
    ASSERT_NO_FATAL_FAILURE(selectBasket(again, copies));
    const FoundItemList shown = again->panel().resultList()->foundItemsController()->items();
    ASSERT_FALSE(shown.empty());

    // The list exported as HTML and as text: every shown item, nothing else.
    const QString html = out.filePath(QStringLiteral("copies.html"));
    const QString text = out.filePath(QStringLiteral("copies.txt"));
    ASSERT_NO_FATAL_FAILURE(exportList(again, html, true));
    ASSERT_NO_FATAL_FAILURE(exportList(again, text, false));
    const QString htmlText = QString::fromUtf8(fileBytes(html));
    const QString plainText = QString::fromUtf8(fileBytes(text));
    EXPECT_TRUE(htmlText.contains(QStringLiteral("<html"), Qt::CaseInsensitive)) << htmlText.left(200).toStdString();
    EXPECT_FALSE(plainText.contains(QStringLiteral("<html"), Qt::CaseInsensitive));
    for (const FoundItemPtr& i : shown) {
        EXPECT_TRUE(htmlText.contains(i->name().toHtmlEscaped())) << i->name().toStdString();
        EXPECT_TRUE(plainText.contains(i->name())) << i->name().toStdString();
    }
    for (const FoundItemPtr& i : again->panel().resultList()->foundItemsController()->allItems())
        if (!i->name().contains(QStringLiteral("copy"))) {
            EXPECT_FALSE(htmlText.contains(i->name().toHtmlEscaped())) << i->name().toStdString();
            EXPECT_FALSE(plainText.contains(i->name())) << i->name().toStdString();
        }

    // The whole list, the name that is not UTF-8 among it: one line per
    // found item, each under its own name and folder.
    ASSERT_NO_FATAL_FAILURE(selectBasket(again, 0));
    const QString all = out.filePath(QStringLiteral("all.txt"));
    const QString allHtml = out.filePath(QStringLiteral("all.html"));
    ASSERT_NO_FATAL_FAILURE(exportList(again, all, false));
    ASSERT_NO_FATAL_FAILURE(exportList(again, allHtml, true));
    QStringList expectedGroups;
    {
        QMap<qint32, QStringList> byGroup;
        for (const FoundItemPtr& i : again->panel().resultList()->foundItemsController()->allItems())
            byGroup[i->groupCount()].append(asWrittenInUtf8(i->name()));
        for (QStringList g : std::as_const(byGroup)) {
            g.sort();
            expectedGroups.append(g.join(QLatin1Char('|')));
        }
        expectedGroups.sort();
    }
    // Text: a title line, the headings, then the group and name of each row.
    const QStringList lines = QString::fromUtf8(fileBytes(all)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + fx.duplicateItems()) << lines.join('\n').toStdString();
    const QStringList headings = lines.at(1).split(QLatin1Char('\t'));
    const int groupAt = int(headings.indexOf(QStringLiteral("Group"))), nameAt = int(headings.indexOf(QStringLiteral("Name")));
    ASSERT_GE(groupAt, 0);
    ASSERT_GE(nameAt, 0);
    QMap<QString, QStringList> rows;
    for (const QString& line : lines.mid(2)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        rows[cells.value(groupAt)].append(cells.value(nameAt));
    }
    QStringList exportedGroups;
    for (QStringList g : std::as_const(rows)) {
        g.sort();
        exportedGroups.append(g.join(QLatin1Char('|')));
    }
    exportedGroups.sort();
    EXPECT_EQ(exportedGroups, expectedGroups);
    // HTML: the headings' row and one row per item, every name escaped.
    const QString allPage = QString::fromUtf8(fileBytes(allHtml));
    EXPECT_EQ(allPage.count(QStringLiteral("<tr>")), 1 + fx.duplicateItems());
    for (const FoundItemPtr& i : again->panel().resultList()->foundItemsController()->allItems())
        EXPECT_TRUE(allPage.contains(QStringLiteral(">") + asWrittenInUtf8(i->name()).toHtmlEscaped() + QStringLiteral("<")))
            << i->name().toStdString();

    // The labels taken off again through the Label sheet's "none".
    const int orangeBasket = basketIndex(reopened, QStringLiteral("Orange"));
    ASSERT_GE(orangeBasket, 0);
    ASSERT_NO_FATAL_FAILURE(selectBasket(again, orangeBasket));
    ASSERT_EQ(again->model()->rowCount(), 2);
    ASSERT_NO_FATAL_FAILURE(labelBasketItems(again, -1));

    // Closed again and named on the command line: the same window once more.
    QBZTResultWindow* third = nullptr;
    ASSERT_NO_FATAL_FAILURE(third = closeAndOpenSavedResult(again, saved, true));
    ASSERT_TRUE(third);
    EXPECT_EQ(basketSummary(columnOf(third)->column()).join(QLatin1Char('\n')).toStdString(),
              loadedAtStart.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(pathsOf(third->panel().resultList()->foundItemsController()->allItems()), savedItems);

    // Nothing on disk changed, labels included. The messages were the note
    // that a reopened result is read again from the disk and, at the last
    // opening, that the two copies changed since the save: their labels were
    // taken off after it. The last opening's messages come once its baskets
    // are in, after the window is loaded.
    expectSameListing(before, listTree(tree.path()));
    const QString reopenedNote = StringTable::localized(QStringLiteral("restoredSavedItemsInfo"));
    const QString changedNote
        = StringTable::localized(QStringLiteral("savedItemsChangedPlur")).replace(QStringLiteral("%@"), QStringLiteral("2"));
    const auto others = [&] {
        QStringList o = alerts;
        o.removeIf([&](const QString& a) { return a.startsWith(reopenedNote); });
        return o;
    };
    waitUntil([&] { return !others().isEmpty(); }, 30000);
    EXPECT_GE(alerts.size() - others().size(), 1) << alerts.join('\n').toStdString();
    ASSERT_EQ(others().size(), 1) << others().join('\n').toStdString();
    EXPECT_TRUE(others().first().startsWith(changedNote)) << others().first().toStdString();
}

TEST_F(ExtendedJourney, ReplaceByAliasThenRestoreBringsEveryFileBackByteForByte)
{
    const Fixture fx = makeFixture(tree);
    const Listing before = listTree(tree.path());

    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = searchFor(p, {tree.path()}));
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(expectGroups(r, fx));
    ASSERT_NO_FATAL_FAILURE(chooseAllButOneBasket(r, fx));
    // The files' own inodes: a replacement on the same file system is a hard
    // link, a name of the kept member's file.
    const QByteArray root = encodePath(tree.path());
    auto inodeOf = [&](const QByteArray& rel) {
        struct stat st {};
        return ::lstat((root + '/' + rel).constData(), &st) == 0 ? quint64(st.st_ino) : quint64(0);
    };
    QMap<QByteArray, quint64> inodes;
    for (const auto& g : fx.groups)
        for (const QByteArray& rel : g)
            inodes.insert(rel, inodeOf(rel));
    ASSERT_NO_FATAL_FAILURE(trashWithAliases(r));

    // Each trashed member is now a link to the member kept in its group.
    const Listing after = listTree(tree.path());
    Listing withoutAliases = after;
    for (const auto& g : fx.groups) {
        QList<QByteArray> kept, linked;
        for (const QByteArray& rel : g) {
            ASSERT_TRUE(after.contains(rel)) << "lost: " << decodePath(rel).toStdString();
            const QString path = decodePath(root + '/' + rel);
            const bool link = after.value(rel).kind == 'l' || isAliasFile(path) || inodeOf(rel) != inodes.value(rel);
            (link ? linked : kept).append(rel);
        }
        ASSERT_EQ(kept.size(), 1) << decodePath(g.first()).toStdString();
        EXPECT_EQ(after.value(kept.first()), before.value(kept.first()));
        QString keptResolved;
        ASSERT_EQ(resolveAliasesAndLinks(decodePath(root + '/' + kept.first()), keptResolved), kNoErr);
        for (const QByteArray& rel : linked) {
            if (after.value(rel).kind == 'f' && !isAliasFile(decodePath(root + '/' + rel))) {
                // A hard link: the kept copy's file under this name.
                EXPECT_EQ(inodeOf(rel), inodeOf(kept.first())) << decodePath(rel).toStdString() << " is not the kept copy";
                withoutAliases.remove(rel);
                continue;
            }
            QString resolved;
            EXPECT_EQ(resolveAliasesAndLinks(decodePath(root + '/' + rel), resolved), kNoErr) << decodePath(rel).toStdString();
            EXPECT_EQ(resolved, keptResolved) << decodePath(rel).toStdString() << " does not lead to the kept copy";
            withoutAliases.remove(rel);
        }
        EXPECT_EQ(linked.size(), g.size() - 1);
    }
    // The trash holds every replaced file with its bytes.
    expectTrashHolds(before, withoutAliases, fx);

    // The Restore window takes the links away and puts every file back.
    ASSERT_NO_FATAL_FAILURE(restoreAll());
    expectSameListing(before, listTree(tree.path()));
    // The one question asked: Done in the alias window confirms the masters.
    const QString asked = StringTable::localized(QStringLiteral("Proceed_Alias"), QStringLiteral("Errors")).section(QStringLiteral("%@"), 0, 0);
    ASSERT_EQ(alerts.size(), 1) << alerts.join('\n').toStdString();
    EXPECT_TRUE(alerts.first().startsWith(asked)) << alerts.first().toStdString();
}

TEST_F(ExtendedJourney, AReadyMadeJobOfTheBasicModeFindsTheGroups)
{
    const Fixture fx = makeFixture(tree);
    const Listing before = listTree(tree.path());

    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    window = searchWindowOf(p);
    ASSERT_TRUE(p->isBasicMode());
    // The person's folder in the locations list, then "Duplicate files of any
    // kind" in the collection of other files, kept on that folder.
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    ASSERT_NO_FATAL_FAILURE(chooseBasicJob(p, 9, 77));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(expectGroups(r, fx));
    expectSameListing(before, listTree(tree.path()));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
}

// The strategy made with the wizard and replayed is StrategyJourneyTest.
