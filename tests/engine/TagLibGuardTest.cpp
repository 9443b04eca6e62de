// Files nested beyond reason never reach TagLib, and TagLib runs on a large
// stack.
#include "MediaFixtures.h"
#include "TestSupport.h"

#include "engine/QBZTSongTagController.h"
#include "engine/TagLibGuard.h"
#include "platform/FileRef.h"

#include <gtest/gtest.h>

#include <pthread.h>

using namespace ferrow;

TEST(TagLibGuard, DeeplyNestedFilesAreRefusedBeforeTagLibReadsThem)
{
    test::TempTree t;
    struct Case { const char* name; const char* file; QByteArray bytes; bool allowed; };
    // The cases built with a limit plus one sit just past the edge. Their labels say 33 and 9,
    // which fits limits of 32 and 8; the bytes follow the constants but the labels are plain text,
    // so a changed limit needs new labels.
    const Case cases[] = {
        {"100,000 nested moov atoms", "deep.m4a", test::nestedMp4Atoms(100000), false},
        {"100,000 nested moov atoms, no MP4 extension", "deep.bin", test::nestedMp4Atoms(100000), false},
        {"100,000 nested udta atoms", "deepudta.mp4", test::nestedMp4Atoms(100000, "udta"), false},
        {"33 nested moov atoms", "d33.m4a", test::nestedMp4Atoms(taglibguard::kMaxMp4Depth + 1), false},
        {"10 nested moov atoms", "d10.m4a", test::nestedMp4Atoms(10), true},
        {"30,000 nested CHAP frames, v2.4", "deep4.mp3", test::nestedId3Chapters(30000, 4), false},
        {"30,000 nested CHAP frames, v2.3", "deep3.mp3", test::nestedId3Chapters(30000, 3), false},
        {"30,000 nested CTOC frames", "deepctoc.mp3", test::nestedId3Chapters(30000, 4, "CTOC"), false},
        {"9 nested CHAP frames", "c9.mp3", test::nestedId3Chapters(taglibguard::kMaxId3ChapterDepth + 1), false},
        {"2 nested CHAP frames", "c2.mp3", test::nestedId3Chapters(2), true},
        {"plain bytes", "plain.mp3", QByteArray(4096, 'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = t.file(QString::fromLatin1(c.file), c.bytes);
        QString why;
        // The suffix goes in without its dot. deep.bin has the same bytes as deep.m4a and must be
        // refused too, so the verdict cannot rest on the extension alone.
        EXPECT_EQ(taglibguard::mayHandToTagLib(path, QFileInfo(path).suffix(), &why), c.allowed) << why.toStdString();
        if (!c.allowed)
            EXPECT_FALSE(why.isEmpty());
        // The duration reader answers (nothing) instead of overflowing a stack.
        SongTagData info;
        QBZTSongTagController::sharedControl().songDurationWithFSRef(FileRef::fromPath(path), info);
        QBZTSongTagController::sharedControl().songDurationForMpaWithFSRef(FileRef::fromPath(path), info);
        // Zero is expected of the allowed files as well: passing the guard does not give a file a
        // duration.
        EXPECT_EQ(info.duration, 0);
    }
}

TEST(TagLibGuard, TruncatedAndMalformedStructuresAreNotRefused)
{
    // Bad sizes end the walk of a level, as they end TagLib's.
    const QByteArray deep = test::nestedMp4Atoms(10);
    // Both ends count, from no bytes at all to the whole file. Ten levels are within the limit, so
    // no cut may be refused, even where an outer atom claims more bytes than are left.
    for (qsizetype n = 0; n <= deep.size(); ++n)
        EXPECT_TRUE(taglibguard::mp4NestingAllowed(deep.left(n))) << n;
    const QByteArray chapters = test::nestedId3Chapters(3);
    for (qsizetype n = 0; n <= chapters.size(); ++n)
        EXPECT_TRUE(taglibguard::id3v2NestingAllowed(chapters.left(n))) << n;
    QByteArray zeroSized = test::nestedMp4Atoms(2);
    // An MP4 atom starts with four bytes of size and four of type, so a size of 3 cannot even
    // cover its own header.
    zeroSized.replace(20, 4, test::bigEndian32(3)); // an atom smaller than its header
    EXPECT_TRUE(taglibguard::mp4NestingAllowed(zeroSized));
}

TEST(TagLibGuard, RunsOnALargeStack)
{
    EXPECT_FALSE(taglibguard::onLargeStack());
    size_t stack = 0;
    bool inside = false;
    // The lambda writes to locals by reference and they are read right after the call, so
    // runWithLargeStack must not return before it has finished.
    ASSERT_TRUE(taglibguard::runWithLargeStack([&] {
        inside = taglibguard::onLargeStack();
        pthread_attr_t attr;
        // A failed assertion here leaves only the lambda; stack then stays 0 and the size check
        // below fails too.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }));
    EXPECT_TRUE(inside);
    EXPECT_GE(stack, taglibguard::kLargeStack);
}
