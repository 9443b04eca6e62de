/*
 * Tests the quick help controller, which decides from stored preferences whether its two panels
 * appear and opens manual pages by button number. A fake view stands in for the windows and counts
 * the calls it gets; the last test swaps in the real panels and clicks their buttons. The
 * preferences must be made global and the view maker set before the shared controller is first
 * asked for, and the teardown undoes this in reverse.
 */
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/QBZTQuickHelp.h"
#include "foundation/ui/QBZTQuickHelpPanels.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

using namespace ferrow;

namespace {

// The arrays are indexed by Panel and have room for its two values. Tests read the counters and
// set the box as a user would.
class FakeHelpView : public QBZTQuickHelpView {
public:
    bool isVisible(Panel p) const override { return visible[p]; }
    void centre(Panel p) override { ++centred[p]; }
    void orderFront(Panel p, bool) override
    {
        visible[p] = true;
        ++shown[p];
    }
    void close(Panel p) override { visible[p] = false; }
    bool doNotShowAgainChecked() const override { return box; }
    bool visible[2] = {false, false};
    int shown[2] = {0, 0}, centred[2] = {0, 0};
    bool box = false;
};

class QuickHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Uses an identifier of its own, so the test has its own preferences file, which the
        // teardown deletes.
        prefs = QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.quickhelptest")}, &delegate);
        ASSERT_TRUE(prefs);
        SetGlobalPrefs(prefs.get());
        QBZTQuickHelp::setViewMaker([this](QBZTQuickHelp&) {
            auto v = std::make_unique<FakeHelpView>();
            // Ownership goes to the controller with the return, so this plain pointer is good only
            // until the shared controller is released.
            view = v.get();
            return v;
        });
        help = QBZTQuickHelp::sharedControl();
        ASSERT_TRUE(help);
    }
    void TearDown() override
    {
        // The controller goes first, while the preferences still exist. The file's path is
        // likewise read before the preferences object is destroyed.
        QBZTQuickHelp::releaseSharedControl();
        QBZTQuickHelp::setViewMaker(nullptr);
        SetGlobalPrefs(nullptr);
        QFile::remove(prefs->cfPreferences().filePath());
        prefs.reset();
    }
    QBFerrowAppPreferences delegate;
    std::unique_ptr<QBZTPreferences> prefs;
    QBZTQuickHelp* help = nullptr;
    FakeHelpView* view = nullptr;
};

} // namespace

TEST_F(QuickHelpTest, OneInstanceAndNoneWithoutPanels)
{
    EXPECT_EQ(QBZTQuickHelp::sharedControl(), help);
    // The maker is used only when an instance is built, so the present one has to go before a new
    // maker can matter.
    QBZTQuickHelp::releaseSharedControl();
    QBZTQuickHelp::setViewMaker([](QBZTQuickHelp&) { return std::unique_ptr<QBZTQuickHelpView>(); });
    EXPECT_EQ(QBZTQuickHelp::sharedControl(), nullptr);
    QBZTQuickHelp::setViewMaker(nullptr);
    EXPECT_EQ(QBZTQuickHelp::sharedControl(), nullptr);
}

TEST_F(QuickHelpTest, GettingStartedShowsOnceInBasicModeAndNeverAfterAnAdvancedStart)
{
    prefs->setObject(false, "Is basic search");
    // In advanced mode this shows nothing and also turns the preference off, so switching to basic
    // afterwards shows nothing either.
    help->showGettingStartedPanel();
    EXPECT_EQ(view->shown[QBZTQuickHelpView::GettingStarted], 0);
    EXPECT_FALSE(prefs->boolForKey("Open Getting Started Panel"));
    prefs->setObject(true, "Is basic search");
    help->showGettingStartedPanel();
    help->showStandardGettingStartedPanel();
    EXPECT_EQ(view->shown[QBZTQuickHelpView::GettingStarted], 0);

    prefs->setObject(true, "Open Getting Started Panel");
    help->showGettingStartedPanel();
    // The first call showed the panel and cleared the preference, so this one adds nothing and the
    // count stays at 1.
    help->showGettingStartedPanel();
    EXPECT_EQ(view->shown[QBZTQuickHelpView::GettingStarted], 1);
    EXPECT_FALSE(prefs->boolForKey("Open Getting Started Panel"));
    help->closeAction(1);
    EXPECT_FALSE(view->visible[QBZTQuickHelpView::GettingStarted]);
}

TEST_F(QuickHelpTest, TheTipFollowsItsBoxAndAVisibleTipIsNotRecentred)
{
    help->showResultTipPanel();
    // A tip that is already visible is brought to the front again but keeps its place: two shows,
    // one centring.
    help->showResultTipPanel();
    EXPECT_EQ(view->shown[QBZTQuickHelpView::ResultTip], 2);
    EXPECT_EQ(view->centred[QBZTQuickHelpView::ResultTip], 1);

    // Closed with the box off: shown again next time.
    help->closeAction(3);
    EXPECT_FALSE(view->visible[QBZTQuickHelpView::ResultTip]);
    EXPECT_TRUE(prefs->boolForKey("Open Result Tip Panel"));
    help->showResultTipPanel();
    EXPECT_EQ(view->shown[QBZTQuickHelpView::ResultTip], 3);

    // The box is read when the panel closes, and only then is the preference turned off.
    view->box = true;
    help->closeAction(3);
    EXPECT_FALSE(prefs->boolForKey("Open Result Tip Panel"));
    help->showResultTipPanel();
    EXPECT_EQ(view->shown[QBZTQuickHelpView::ResultTip], 3);

    help->closeAction(2); // no such button
    EXPECT_FALSE(prefs->boolForKey("Open Result Tip Panel"));
}

TEST_F(QuickHelpTest, HelpOpensTheManualsBesideTheProgramAndMissingOnesDoNothing)
{
    QList<QUrl> opened;
    help->setUrlOpener([&](const QUrl& url) { opened.append(url); });
    const QString dir = QCoreApplication::applicationDirPath() + "/help";
    const bool hadDir = QDir(dir).exists();
    // The test writes and later deletes this page, so it must not touch one that is already there.
    ASSERT_FALSE(QFile::exists(dir + "/quickstart.html"));
    help->helpAction(1);
    EXPECT_TRUE(opened.isEmpty());

    QDir().mkpath(dir);
    QFile page(dir + "/quickstart.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    help->helpAction(1);
    // Neither 0 nor 7 opens anything here, so the single address recorded comes from button 1.
    help->helpAction(0);
    help->helpAction(7);
    page.remove();
    // Removes the folder only if this test made it. The cleanup comes before the ASSERT so that a
    // failure leaves nothing behind.
    if (!hadDir)
        QDir(dir).removeRecursively();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir::cleanPath(dir + "/quickstart.html")));
}

TEST_F(QuickHelpTest, ThePanelsButtonsReachTheController)
{
    // Destroys the fake view, so the fixture's view pointer must not be used from here on. The
    // real panels come in when the next instance is built.
    QBZTQuickHelp::releaseSharedControl();
    QBZTQuickHelpPanels::install();
    QBZTQuickHelp* real = QBZTQuickHelp::sharedControl();
    ASSERT_TRUE(real);
    auto* panels = static_cast<QBZTQuickHelpPanels*>(real->view());
    real->showResultTipPanel();
    ASSERT_TRUE(panels->resultTipPanel()->isVisible());
    // Must be ticked before the click, because closing is what stores the choice.
    panels->resultTipPanel()->findChild<QCheckBox*>("doNotShowAgainCheck")->setChecked(true);
    panels->resultTipPanel()->findChild<QPushButton*>("closeResultWBtn")->click();
    EXPECT_FALSE(panels->resultTipPanel()->isVisible());
    EXPECT_FALSE(prefs->boolForKey("Open Result Tip Panel"));
}
