// The index of what the installed applications open: each caller keeps a
// whole, unchanging index while another thread builds a newer one.
#include "TestSupport.h"

#include "engine/ApplicationIndex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ferrow;

namespace {

class ApplicationIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QStringLiteral("/index-test");
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir));
    }
    void TearDown() override
    {
        QDir(dir).removeRecursively();
        // Leave the applications folder with a time of its own: a test that
        // adds an entry right after this one must see the folder change even
        // within one tick of the file system's clock.
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(1000000000 + ++tick);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, QFile::encodeName(QFileInfo(dir).path()).constData(), times, 0);
    }

    // A desktop entry opening one type; the folder's time is moved on so
    // that the index sees the change even within one clock tick.
    void addApplication(const QString& name, const QString& mimeType)
    {
        // Written whole under another name, then renamed: a reader never meets
        // half an entry.
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".desktop");
        QFile f(path + QStringLiteral(".part"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\nMimeType="
                + mimeType.toUtf8() + ";\n");
        f.close();
        ASSERT_TRUE(QFile::rename(f.fileName(), path));
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(1000000000 + ++tick);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), times, 0), 0);
        // The parent folder holds the index's signature too.
        const QString parent = QFileInfo(dir).path();
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(parent).constData(), times, 0), 0);
    }

    QString dir;
    // Shared by every test, so that no two states of the folder ever carry
    // the same times.
    static inline int tick = 0;
};

} // namespace

TEST_F(ApplicationIndexTest, AnIndexHandedOutNeverChanges)
{
    addApplication(QStringLiteral("one"), QStringLiteral("text/x-ferrow-one"));
    const std::shared_ptr<const ApplicationIndex> first = ApplicationIndex::current();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->mimeTypes.contains(QStringLiteral("text/x-ferrow-one")));
    EXPECT_EQ(ApplicationIndex::current(), first);   // nothing changed: the same index

    const QSet<QString> before = first->mimeTypes;
    addApplication(QStringLiteral("two"), QStringLiteral("text/x-ferrow-two"));
    const std::shared_ptr<const ApplicationIndex> second = ApplicationIndex::current();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->mimeTypes.contains(QStringLiteral("text/x-ferrow-two")));
    EXPECT_TRUE(second->identifiers.contains(QStringLiteral("index-test-two")));
    // The first caller's index is as it was.
    EXPECT_EQ(first->mimeTypes, before);
    EXPECT_FALSE(first->identifiers.contains(QStringLiteral("index-test-two")));
}

TEST_F(ApplicationIndexTest, ReadersSeeWholeIndexesWhileItIsRebuilt)
{
    // Each application of this folder adds one identifier and one type, so
    // a whole index has as many of the one as of the other here.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::shared_ptr<const ApplicationIndex> index = ApplicationIndex::current();
                int ids = 0, types = 0;
                for (const QString& id : index->identifiers)
                    ids += id.startsWith(QLatin1String("index-test-")) ? 1 : 0;
                for (const QString& type : index->mimeTypes)
                    types += type.startsWith(QLatin1String("text/x-ferrow-app")) ? 1 : 0;
                if (ids != types)
                    ++torn;
                ++reads;
            }
        });
    }
    for (int i = 0; i < 40; ++i)
        addApplication(QStringLiteral("app%1").arg(i), QStringLiteral("text/x-ferrow-app%1").arg(i));
    ASSERT_TRUE(test::waitUntil([&] { return reads.load() > 200; }, 20000));
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(ApplicationIndex::current()->identifiers.size() >= 40, true);
}
