/*
 * Drives the About panel's controller, QBAbout, first through a fake view that records what it is
 * told, then through the real QBAboutPanel widget. The controller takes a factory for its view and
 * owns what the factory returns, so a test that needs the view keeps a raw pointer beside it.
 * Opening fills the credits, puts them at the top and starts a timer whose ticks scroll the text;
 * closing the view stops the timer. The last test measures the real panel's layout instead of its
 * state.
 */
#include "app/QBAbout.h"
#include "app/ui/QBAboutPanel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTest>
#include <QTextDocument>

using namespace ferrow;
using namespace ferrow::test;

namespace {

// A panel without a display: heights and the Option key are set by the test.
class FakeAboutView : public QBAboutView {
public:
    bool isVisible() const override { return visible; }
    QTextDocument* creditsDocument() override { return &document; }
    // Offsets are logged in order and not applied, so a test can compare the whole sequence of
    // scrolls.
    void scrollCreditsTo(int y) override { scrolls.append(y); }
    int creditsHeight() const override { return textHeight; }
    int creditsViewportHeight() const override { return viewportHeight; }
    void centre() override { ++centred; }
    void setModalPanelLevel(bool m) override { modal = m; }
    void makeKeyAndOrderFront() override { visible = true; }
    void close() override
    {
        // The view is already hidden when the callback tells the controller that the window is
        // closing.
        visible = false;
        if (onClose)
            onClose();
    }
    bool optionKeyHeld() const override { return option; }

    QTextDocument document;
    QList<int> scrolls;
    bool visible = false, option = false, modal = false;
    // The defaults leave 13 - 10 = 3 points to scroll, so a few ticks reach both ends.
    int centred = 0, textHeight = 13, viewportHeight = 10;
    std::function<void()> onClose;
};

struct AboutFixture {
    AboutFixture()
        : about([this](QBAbout& a) {
              auto v = std::make_unique<FakeAboutView>();
              view = v.get();
              view->onClose = [&a] { a.windowWillClose(); };
              return v;
          })
    {
        // The versions must be set before the panel opens, because opening writes them into the
        // credits.
        about.setVersions("2.1", "456");
    }
    // Declared before the controller, so it is initialised first and its null cannot overwrite a
    // pointer stored by the factory.
    FakeAboutView* view = nullptr;
    QBAbout about;
};

QString replaced(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    QBAbout::replaceCreditsPlaceholders(document, QBAbout::versionText("2.1", "456"));
    return document.toPlainText();
}

} // namespace

TEST(About, CreditsGetTheFirstTwoPlaceholdersOnlyWhenAVersionIsAsked)
{
    // The first row has three of each placeholder: two are replaced and the third stays as typed.
    // The version goes in with a space before it, so "v[version]" becomes "v 2.1 (456)". Without a
    // [version] the name is left alone too, and the match is case-sensitive.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"[app_name] v[version] / [app_name][version] / [version] [app_name]",
         "Karvel Plus v 2.1 (456) / Karvel Plus 2.1 (456) / [version] [app_name]"},
        {"[app_name] Version[version]", "Karvel Plus Version 2.1 (456)"},
        {"[app_name] without a version", "[app_name] without a version"},
        {"no placeholders", "no placeholders"},
        {"[VERSION] is not[version]", "[VERSION] is not 2.1 (456)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaced(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(About, TheCreditsDocumentNamesTheVersionAndEdition)
{
    AboutFixture f;
    f.about.openAboutPanel(nullptr, false);
    ASSERT_TRUE(f.view);
    const QString text = f.view->document.toPlainText();
    EXPECT_TRUE(text.contains("Karvel Plus")) << text.toStdString();
    EXPECT_TRUE(text.contains("Version 2.1 (456)")) << text.toStdString();
    EXPECT_FALSE(text.contains("[version]"));
    EXPECT_FALSE(text.contains("[app_name]"));
}

TEST(About, TicksScrollOnePointAndWrapAtBothEnds)
{
    AboutFixture f;
    f.about.openAboutPanel(nullptr, true);
    EXPECT_TRUE(f.view->modal);
    EXPECT_EQ(f.view->scrolls, QList<int>{0});
    f.view->scrolls.clear();
    // Scrollable height 13 - 10 = 3: down 1, 2, 3, then back to the top.
    for (int i = 0; i < 5; ++i)
        f.about.scrollAboutText();
    EXPECT_EQ(f.view->scrolls, (QList<int>{1, 2, 3, 0, 1}));
    // With Option held: up, and from the top to the bottom.
    f.view->scrolls.clear();
    f.view->option = true;
    for (int i = 0; i < 4; ++i)
        f.about.scrollAboutText();
    // Clearing the log does not move the text, which still stands at 1. Going up, a step that
    // would reach 0 goes to the bottom instead: 1 gives 3, then 2, 1, and 3 again.
    EXPECT_EQ(f.view->scrolls, (QList<int>{3, 2, 1, 3}));
}

TEST(About, ClosingStopsTheTimerAndReopeningStartsAtTheTop)
{
    AboutFixture f;
    f.about.openAboutPanel(nullptr, false);
    EXPECT_TRUE(f.about.timerRunning());
    // Here the real timer must do the scrolling. Waiting for 2 also leaves a position that differs
    // from the 0 expected after reopening.
    ASSERT_TRUE(waitUntil([&] { return f.about.scrollPosition() >= 2; }, 3000));

    // Opening while visible only sets the level: no reload, no restart.
    f.view->document.setPlainText("kept");
    const int centred = f.view->centred;
    f.about.openAboutPanel(nullptr, true);
    EXPECT_TRUE(f.view->modal);
    EXPECT_EQ(f.view->document.toPlainText(), "kept");
    EXPECT_EQ(f.view->centred, centred);
    EXPECT_GE(f.about.scrollPosition(), 2);

    f.about.closeAction();
    EXPECT_FALSE(f.view->visible);
    EXPECT_FALSE(f.about.timerRunning());
    const float stopped = f.about.scrollPosition();
    // A timer still running would show here: a full round is four ticks (0, 1, 2, 3), so three
    // more cannot end where they began.
    QTest::qWait(3 * QBAbout::kTickMs);
    EXPECT_EQ(f.about.scrollPosition(), stopped);

    f.about.openAboutPanel(nullptr, false);
    EXPECT_FALSE(f.view->modal);
    EXPECT_EQ(f.about.scrollPosition(), 0);
    EXPECT_EQ(f.view->scrolls.last(), 0);
    EXPECT_TRUE(f.about.timerRunning());
    EXPECT_NE(f.view->document.toPlainText(), "kept");
}

TEST(About, TheWindowShowsSplashAndCreditsAndAClickCloses)
{
    QBAboutPanel* panel = nullptr;
    QBAbout about([&](QBAbout& a) {
        panel = new QBAboutPanel(a);
        // Ownership passes to the controller; the raw pointer stays usable after the close because
        // closing hides the panel without deleting it.
        return std::unique_ptr<QBAboutView>(panel);
    });
    about.openAboutPanel(nullptr, false);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "About Karvel Plus");
    ASSERT_FALSE(panel->imageFld()->pixmap().isNull());
    EXPECT_EQ(panel->width(), panel->imageFld()->pixmap().width());
    EXPECT_GT(panel->creditsHeight(), panel->creditsViewportHeight());

    // A scroll area gets its mouse events through its viewport, so the click is sent there.
    QTest::mouseClick(panel->creditsFld()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(about.timerRunning());
}

TEST(AboutPanel, TheBannerTheStillTitleAndTheScrollingCreditsNeverOverlap)
{
    QBAbout about([](QBAbout& a) { return std::make_unique<QBAboutPanel>(a); });
    about.setVersions("2.1", "456");
    about.openAboutPanel(nullptr, false);
    auto* panel = QApplication::topLevelWidgets().isEmpty() ? nullptr : [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QBAboutPanel*>(w); p && p->isVisible())
                return p;
        // The cast gives both returns the same pointer type, which the lambda's deduced return
        // type requires.
        return static_cast<QBAboutPanel*>(nullptr);
    }();
    ASSERT_TRUE(panel);
    // Pending layout events must run before any geometry is read.
    QCoreApplication::processEvents();

    // The name and version stand still under the banner, not in the credits
    // that scroll.
    QLabel* title = panel->titleFld();
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisible());
    EXPECT_TRUE(title->text().contains("Karvel Plus"));
    EXPECT_TRUE(title->text().contains("2.1 (456)"));
    EXPECT_FALSE(panel->creditsDocument()->firstBlock().text().contains("Version"));
    EXPECT_TRUE(panel->creditsDocument()->toPlainText().contains("Design and engineering"));

    const QRect banner = panel->imageFld()->geometry();
    const QRect credits = panel->creditsFld()->geometry();
    // The size hint does not shrink with the label, so text squeezed into too small a label still
    // counts at its full height and shows up as an overlap.
    const auto drawnTitle = [&] {
        // The title's text as drawn, in the panel's coordinates.
        const QSize text = title->sizeHint() - QSize(0, title->contentsMargins().top() + title->contentsMargins().bottom());
        QRect r(QPoint(0, 0), text);
        r.moveCenter(title->geometry().center());
        return r;
    };
    for (int y : {0, 25, 80, 10000}) {
        panel->scrollCreditsTo(y);
        QCoreApplication::processEvents();
        EXPECT_FALSE(banner.intersects(drawnTitle())) << y;
        EXPECT_FALSE(banner.intersects(credits)) << y;
        EXPECT_FALSE(drawnTitle().intersects(credits)) << y;
        // Whatever of the credits shows is drawn inside their own frame.
        const QRect shown = panel->creditsFld()->viewport()->geometry().translated(credits.topLeft());
        // QRect::bottom() is the last row inside: a banner of 100 rows from 0 has bottom 99, and
        // the credits may start at 100.
        EXPECT_GE(shown.top(), banner.bottom() + 1) << y;
    }
    EXPECT_TRUE(panel->rect().contains(title->geometry()));
    about.closeAction();
}
