/*
 * Checks values kept for the whole process behind free functions, along with lookups of running
 * processes and fonts. Setters and getters work on the same shared state, so the tests that depend
 * on counters, flags or lists call ResetGlobalStateForTests before anything else. The process and
 * font tests need no reset, because they compare results with the running system.
 */
#include "foundation/GlobalState.h"
#include "platform/Identifiers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

using namespace ferrow;

TEST(GlobalState, SizeDividerFollowsTheSystemVersion)
{
    struct Case { quint32 version; int divider; };
    // Only 0x1060 to 0x106F give 1000. The neighbours on both sides, 0x105F and 0x1070, give 1024,
    // so the rule is a closed range and not "from this version on".
    for (const Case c : {Case{0x1060, 1000}, Case{0x106F, 1000}, Case{0x105F, 1024}, Case{0x1070, 1024}})
        EXPECT_EQ(SizeDividerForVersion(c.version), c.divider) << std::hex << c.version;
    ResetGlobalStateForTests();
    EXPECT_EQ(SystemVersion(), 0x1068u);
    EXPECT_EQ(SizeDivider(), 1000);
}

TEST(GlobalState, WindowCountersAndWindowsArray)
{
    ResetGlobalStateForTests();
    QObject a, b, stranger;
    AddSearchController(&a);
    AddSearchController(&b);
    IncrementWindowCount();
    IncrementWindowCount();
    IncrementAllCreatedCount();
    IncrementAllCreatedCount();
    // Takes the controller off the list and lowers the count in one call. The count was raised
    // separately above, since the test adds controllers and increments on its own.
    DecrementSearchWindowCount(&a);
    EXPECT_EQ(SearchWindowCount(), 1);
    ASSERT_EQ(WindowsArray().size(), 1);
    EXPECT_EQ(WindowsArray().first().data(), &b);
    // A controller that is not listed still lowers the count.
    DecrementSearchWindowCount(&stranger);
    EXPECT_EQ(SearchWindowCount(), 0);
    EXPECT_EQ(WindowsArray().size(), 1);
    // The total of windows created stays at 2, because closing windows lowers only the current
    // count.
    EXPECT_EQ(AllCreatedCount(), 2);

    IncrementDupeWindowsCount();
    IncrementDupeWindowsCount();
    IncrementUniqueWindowsCount();
    IncrementEmptyFoldersWindowsCount();
    EXPECT_EQ(DupeWindowsCount(), 2);
    EXPECT_EQ(UniqueWindowsCount(), 1);
    EXPECT_EQ(CustomWindowsCount(), 0);
    EXPECT_EQ(EmptyFoldersWindowsCount(), 1);
}

TEST(GlobalState, TerminationFlagsLanguageAndLocationBaskets)
{
    ResetGlobalStateForTests();
    EXPECT_FALSE(ApplicationTerminatedNow());
    SetApplicationTerminatedNow(true);
    EXPECT_TRUE(ApplicationTerminatedNow());
    // The two termination flags are independent: setting one leaves the other false.
    EXPECT_FALSE(AppWillTerminate());

    EXPECT_EQ(CurrAppLanguage(), "English");
    EXPECT_EQ(CurrAppLanguage(), CurrAppLanguage());

    EXPECT_FALSE(HasLocationBasketIds());
    AddBasketId(12);
    AddBasketId(15);
    EXPECT_TRUE(HasLocationBasketIds());
    EXPECT_EQ(LocationBasketIds(), (QList<qint64>{12, 15}));

    SetDefaultVolumeName("Linux");
    EXPECT_EQ(DefaultVolumeName(), "Linux");
}

TEST(GlobalState, FindAProcess)
{
    // Starts at -1, so the 0 below proves that a failed search writes the pid.
    qint64 pid = -1;
    EXPECT_FALSE(FindAProcess(QStringLiteral("org.example.no-such-process-anywhere"), &pid));
    EXPECT_EQ(pid, 0);
    // This test program itself is running.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(FindAProcess(self, &pid));
    EXPECT_GT(pid, 0);
}

TEST(GlobalState, FontIsActivatedOncePerPath)
{
    // 0 means that no font was activated.
    EXPECT_EQ(FontRefFromFSRef(QStringLiteral("/no/such/font.ttf")), 0u);
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
    for (const char* c : candidates) {
        if (!QFileInfo::exists(c))
            continue;
        const quint64 a = FontRefFromFSRef(c);
        EXPECT_NE(a, 0u);
        // A second call with the same path returns the first reference again.
        EXPECT_EQ(FontRefFromFSRef(c), a);
        // One installed font is enough, so the skip below is reached only when neither candidate
        // exists.
        return;
    }
    GTEST_SKIP() << "no system font file to activate";
}
