// The four built-in panes with their widgets: the widgets are the panes'
// controls, clicks reach the panes' actions, and an opened box grows the pane
// and moves the panes below it.
#include "TestSupport.h"

#include "criteria/QBZTCommonView.h"
#include "criteria/QBZTCriteriaPaneLoaders.h"
#include "criteria/QBZTFileView.h"
#include "criteria/QBZTOtherCommonView.h"
#include "criteria/QBZTSpecialCriteriaView.h"
#include "criteria/ui/QBZTCriteriaPaneView.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "criteria/ui/QBZTKindChooserSheet.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/QBOpenPanel.h"
#include "platform/FinderInfo.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace ferrow;

namespace {
// Handling one event may post another that a single pass would miss. A fixed number of passes also
// ends when events keep coming.
void drain()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// The Files and packages pane with its widgets, announced for its window
// and shown.
struct FilesPane {
    // The struct owns the pane only; view points at the widget the pane hands out and stays null
    // when that is not a QBZTCriteriaPaneView, which is why the tests assert it first.
    std::unique_ptr<QBZTCriteriaSuperview> files;
    QBZTCriteriaPaneView* view = nullptr;
    explicit FilesPane(QObject& window) : files(QBZTFilesPackagesCntrl::initWithWidth(600))
    {
        // The window is set before the post, whose dictionary names that same window by its
        // registry id. The view is fetched only after the events have run.
        files->setWindow(&window);
        NotificationCenter::distributed().post("installSummaryNotification", ids::kApplication,
                                               {{"window", ObjectRegistry::idString(&window)}});
        drain();
        view = qobject_cast<QBZTCriteriaPaneView*>(files->view());
        if (view)
            view->show();
    }
};

// The view builder belongs to the class and not to one pane, so it would outlive a test. SetUp
// installs the real views for each test, and TearDown clears the builder so that later tests in
// the process do not inherit it.
class BuiltInPaneWidgets : public ::testing::Test {
protected:
    void SetUp() override { InstallCriteriaPaneViews(); }
    void TearDown() override { QBZTCriteriaSuperview::setViewBuilder(nullptr); }
};
} // namespace

// Drives two neighbouring panes through their widgets and reads the outcome back from the panes:
// first the layout when a box opens, then the criteria, then the effect of the Special pane on the
// name row. Each part starts from the state the one before it left.
TEST_F(BuiltInPaneWidgets, ClicksReachThePaneAndItsCriteria)
{
    QObject window;
    QBZTCriteriaSuperview container;
    container.setWindow(&window);
    // Declared after the window and the container, so both panes are destroyed before the objects
    // they were attached to.
    std::unique_ptr<QBZTCriteriaSuperview> common(QBZTCommonAttributesCntrl::initWithWidth(600));
    std::unique_ptr<QBZTCriteriaSuperview> special(QBZTSpecialCntrl::initWithWidth(600));
    for (QBZTCriteriaSuperview* p : {common.get(), special.get()}) {
        p->setWindow(&window);
        container.addSubview(p);
    }
    // One post serves both panes, because both were given the same window.
    NotificationCenter::distributed().post("installSummaryNotification", ids::kApplication,
                                           {{"window", ObjectRegistry::idString(&window)}});
    drain();
    auto* view = qobject_cast<QBZTCriteriaPaneView*>(common->view());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->objectName(), "pane0");

    // Stack the two panes as the window does.
    const int h0 = common->frame().height();
    // The frames must touch exactly: the checks below expect the Special pane to move from h0 by
    // just the growth, and the container to end as the sum of the two heights.
    common->setFrame(QRect(0, 0, 600, h0));
    special->setFrame(QRect(0, h0, 600, special->frame().height()));
    container.setFrame(QRect(0, 0, 600, h0 + special->frame().height()));
    view->show();

    // Open the name box: the pane grows, the Special pane moves down.
    QTest::mouseClick(view->rows()[0].triangle, Qt::LeftButton);
    drain();
    EXPECT_FALSE(view->rows()[0].box->isHidden());
    // If the pane grows from 100 to 180, grown is 80, the Special pane must start at 180 and the
    // container must be 180 plus the Special pane's height.
    const int grown = common->frame().height() - h0;
    EXPECT_GT(grown, 40);
    EXPECT_EQ(special->frame().y(), h0 + grown);
    EXPECT_EQ(container.frame().height(), common->frame().height() + special->frame().height());

    // Name "is" Invoice, through the widgets.
    view->rows()[0].check->click();
    auto* box = view->rows()[0].box;
    QList<QRadioButton*> cells = box->findChildren<QRadioButton*>();
    ASSERT_EQ(cells.size(), 3);
    cells[2]->click();
    auto* op = box->findChildren<QComboBox*>().value(0);
    ASSERT_TRUE(op);
    // The operator is looked up by its item data and not by its text, so the wording of the list
    // does not matter. The isNameIs check below confirms that 4 selects "is".
    op->setCurrentIndex(op->findData(4));
    auto* field = box->findChildren<QLineEdit*>().value(0);
    field->setText("Invoice");
    // setText also works on a disabled field, so the text alone would not show that a user could
    // have typed it.
    EXPECT_TRUE(field->isEnabled());
    const QBZTSearchCriteria c(common->criteriaValue(nullptr, true));
    EXPECT_TRUE(c.isNameIs());
    EXPECT_EQ(c.name(), "Invoice");

    // The Special pane's box, clicked, enables its choices and disables the name.
    auto* specialView = qobject_cast<QWidget*>(special->view());
    QCheckBox* searchFor = nullptr;
    for (QCheckBox* b : specialView->findChildren<QCheckBox*>())
        searchFor = b;
    ASSERT_TRUE(searchFor);
    QList<QRadioButton*> specials = specialView->findChildren<QRadioButton*>();
    ASSERT_EQ(specials.size(), 4);
    EXPECT_FALSE(specials[1]->isEnabled());
    // setChecked works on a disabled button, where click would do nothing, so the choice can be
    // made before the box that enables it is ticked.
    specials[1]->setChecked(true);
    searchFor->click();
    drain();
    EXPECT_TRUE(specials[1]->isEnabled());
    // The click was in the Special pane, yet the row it disables belongs to the other pane of the
    // same window.
    EXPECT_FALSE(view->rows()[0].check->isEnabled());
}

// Follows the value on its whole way: the row is opened and ticked, its value form chosen, the
// sheet opened from the pane's button, and the text accepted there must arrive in the row's own
// field.
TEST_F(BuiltInPaneWidgets, TheExtensionChooserOpensFromTheFilesPaneAndFillsItsField)
{
    QObject window;
    FilesPane made(window);
    QBZTCriteriaSuperview* const files = made.files.get();
    QBZTCriteriaPaneView* const view = made.view;
    ASSERT_TRUE(view);
    auto* choose = view->findChild<QToolButton*>("chooseExtensions");
    ASSERT_TRUE(choose);
    ASSERT_TRUE(view->findChild<QToolButton*>("chooseTypes"));
    // Open the extension row so its field takes input, then ask the chooser.
    QTest::mouseClick(view->rows()[1].triangle, Qt::LeftButton);
    drain();
    // A click toggles, so an already ticked row would be unticked by an unconditional one.
    if (!view->rows()[1].check->isChecked())
        view->rows()[1].check->click();
    drain();
    // The value form ("is ...") is the last cell of the row's matrix.
    const QList<QRadioButton*> cells = view->rows()[1].box->findChildren<QRadioButton*>();
    ASSERT_FALSE(cells.isEmpty());
    cells.last()->click();
    drain();
    QLineEdit* field = nullptr;
    // The loop keeps the last line edit of the box, and the assertion below catches a box without
    // any.
    for (QLineEdit* e : view->rows()[1].box->findChildren<QLineEdit*>())
        field = e;
    ASSERT_TRUE(field);
    ASSERT_TRUE(view->rows()[1].check->isChecked());
    ASSERT_TRUE(field->isEnabled()) << "a ticked extension row takes input";
    // The click returns while the sheet is open, which lets the test fill it in and accept it from
    // here.
    QTest::mouseClick(choose, Qt::LeftButton);
    drain();
    QBZTKindChooserSheet* sheet = nullptr;
    // The sheet is searched for among the top-level widgets. Hidden ones are passed over, so a
    // sheet that was created but not shown does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<QBZTKindChooserSheet*>(w); s && s->isVisible())
            sheet = s;
    ASSERT_TRUE(sheet) << "no chooser sheet opened";
    sheet->field()->setText("\"pdf\",\"txt\"");
    sheet->accept();
    drain();
    EXPECT_EQ(field->text(), "\"pdf\",\"txt\"");
}

// Plays the part of the locations list by posting its notification, then checks that the pane
// fills and ticks the extension row by itself and disables the chooser. The test never touches the
// row.
TEST_F(BuiltInPaneWidgets, TickingMailLocksTheExtensionRowAndItsChooser)
{
    QObject window;
    FilesPane made(window);
    QBZTCriteriaSuperview* const files = made.files.get();
    QBZTCriteriaPaneView* const view = made.view;
    ASSERT_TRUE(view);
    auto* choose = view->findChild<QToolButton*>("chooseExtensions");
    ASSERT_TRUE(choose);
    // What the locations list tells the panes when Mail is ticked.
    const QVariantMap mail{{"type", "isMail"}, {"isChecked", true}, {"isImage", false},
                           {"isMusic", false},  {"isMail", true},   {"needsUpdate", true}};
    // This goes through the local centre, unlike the summary notification, and carries the
    // window's id as its object.
    NotificationCenter::local().post("appsSupportWasTouched", ObjectRegistry::idString(&window), mail);
    drain();
    // The cast is unchecked and relies on the Files pane's loader making a QBZTFileView.
    auto* pane = static_cast<QBZTFileView*>(files);
    ASSERT_TRUE(pane->mailIsChecked());
    EXPECT_FALSE(choose->isEnabled());
    QLineEdit* field = nullptr;
    for (QLineEdit* e : view->rows()[1].box->findChildren<QLineEdit*>())
        field = e;
    ASSERT_TRUE(field);
    // The expected text comes from the pane's own list, so the test holds when that list changes.
    EXPECT_EQ(field->text(), QBZTFileView::mailExtensions());
    EXPECT_TRUE(view->rows()[1].check->isChecked());
}

// Checks two separate conditions on the choosers: being enabled, which follows the row's tick and
// chosen form, and being hidden, which follows setListsEnabled.
TEST_F(BuiltInPaneWidgets, TheChoosersFollowTheirRowsAndHideWhileTheWizardIsShown)
{
    QObject window;
    FilesPane made(window);
    QBZTCriteriaSuperview* const files = made.files.get();
    QBZTCriteriaPaneView* const view = made.view;
    ASSERT_TRUE(view);
    auto* types = view->findChild<QToolButton*>("chooseTypes");
    auto* exts = view->findChild<QToolButton*>("chooseExtensions");
    ASSERT_TRUE(types && exts);
    // A chooser is live only while its criterion is ticked.
    QTest::mouseClick(view->rows()[0].triangle, Qt::LeftButton);
    drain();
    // Brings the row to a known unticked state whatever it started with, so that the disabled
    // check means something.
    if (view->rows()[0].check->isChecked())
        view->rows()[0].check->click();
    drain();
    EXPECT_FALSE(types->isEnabled());
    view->rows()[0].check->click();
    drain();
    // The last radio button is the form that compares a value, which gives the chooser a field to
    // fill.
    view->rows()[0].box->findChildren<QRadioButton*>().last()->click();
    drain();
    EXPECT_TRUE(types->isEnabled());

    // While the strategy wizard is shown the lists are out of reach.
    auto* pane = static_cast<QBZTFileView*>(files);
    pane->setListsEnabled(false);
    // isHidden reports the button's own hidden state, whereas isVisible would also depend on its
    // parents being shown.
    EXPECT_TRUE(types->isHidden());
    EXPECT_TRUE(exts->isHidden());
    EXPECT_TRUE(pane->strategyIsOut());
    pane->setListsEnabled(true);
    EXPECT_FALSE(types->isHidden());
    EXPECT_FALSE(exts->isHidden());
    EXPECT_FALSE(pane->strategyIsOut());
}

// Runs the open panel three times against one field: accepted with a creator, cancelled, and
// accepted without a creator.
TEST_F(BuiltInPaneWidgets, TheCreatorChooserTakesTheCreatorOfAChosenFile)
{
    QObject window;
    FilesPane made(window);
    QBZTCriteriaSuperview* const files = made.files.get();
    QBZTCriteriaPaneView* const view = made.view;
    ASSERT_TRUE(view);
    auto* choose = view->findChild<QToolButton*>("chooseCreator");
    ASSERT_TRUE(choose);
    const auto& row = view->rows()[QBZTFileView::CreatorRow];
    QTest::mouseClick(row.triangle, Qt::LeftButton);
    drain();
    if (row.check->isChecked())
        row.check->click();
    drain();
    // Off with its criterion, live once the criterion compares a value.
    EXPECT_FALSE(choose->isEnabled());
    row.check->click();
    drain();
    row.box->findChildren<QRadioButton*>().last()->click();
    drain();
    ASSERT_TRUE(choose->isEnabled());
    QLineEdit* field = nullptr;
    for (QLineEdit* e : row.box->findChildren<QLineEdit*>())
        field = e;
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isEnabled());

    test::TempTree tree;
    const QString withCreator = tree.file("letter.txt", "text");
    FinderInfo info;
    info.setFileType(0x54455854);      // 'TEXT'
    // The bytes 74 74 78 74 spell ttxt, which the field must show between single quotes.
    info.setFileCreator(0x74747874);   // 'ttxt'
    // Where the file system cannot hold the creator there is nothing to choose, so the test is
    // skipped and not failed.
    if (writeFinderInfo(withCreator, info) != kNoErr)
        GTEST_SKIP() << "no extended attributes here";
    const QString without = tree.file("plain", "text");
    struct Case {
        const char* what;
        QString path;   // empty: the panel is cancelled
        QString expected;
    };
    // The order matters, because the field is not reset between cases: the cancelled one expects
    // the text the first one left. The last expects a pair of empty quotes, which tells a file
    // without a creator from a field left untouched.
    const std::vector<Case> cases{
        {"a file with a creator", withCreator, "'ttxt'"},
        {"cancelled: the field keeps its text", {}, "'ttxt'"},
        {"a file without one", without, "''"},
    };
    for (const Case& k : cases) {
        choose->click();
        drain();
        // Looked up afresh in each round, and only among visible panels, so one closed in an
        // earlier round is not taken again.
        QBOpenPanel* panel = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QBOpenPanel*>(w); p && p->isVisible())
                panel = p;
        ASSERT_TRUE(panel) << k.what;
        if (k.path.isEmpty()) {
            panel->reject();
        } else {
            // The folder is set first, so that the panel is already showing the file's own folder
            // when the file is selected.
            panel->setDirectory(QFileInfo(k.path).absolutePath());
            panel->selectFile(k.path);
            // A file the panel's listing has not read yet is typed in.
            if (panel->filenames().value(0) != k.path)
                if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(k.path);
            // Checked before accepting, so a panel that did not take the path fails here with the
            // name of its case and not later as a wrong field text.
            ASSERT_EQ(panel->filenames(), QStringList{k.path}) << k.what;
            panel->accept();
        }
        drain();
        EXPECT_EQ(field->text(), k.expected) << k.what;
    }
    // The field now holds only the empty quotes from the last case, and the creator criterion must
    // still count as on.
    const QBZTSearchCriteria c(files->criteriaValue(nullptr, true));
    EXPECT_TRUE(c.isCreator());
}
