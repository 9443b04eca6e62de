#pragma once
// Helpers shared by the tests.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ferrow::test {

// A temporary folder removed at the end of the test.
class TempTree {
public:
    // Private: in the temporary folder, for this user only. OpenToOthers: for
    // tests that act as another user (uid 65534): in a temporary folder whose
    // every parent that user can traverse, the tree itself open (0755).
    enum Reach { Private, OpenToOthers };
    explicit TempTree(Reach reach = Private);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    // Whether another user can reach the tree; false for a private tree and
    // when no temporary folder can be traversed by others (the tree is then
    // made private: a test acting as another user skips).
    bool isOpenToOthers() const { return open_; }
    QString path() const { return dir_->path(); }
    // Path of a relative entry.
    QString at(const QString& rel) const;
    // Creates a file (and its folders) with the given bytes; answers its path.
    QString file(const QString& rel, const QByteArray& bytes = {});
    // Creates a folder (and its parents); answers its path.
    QString folder(const QString& rel);

private:
    std::unique_ptr<QTemporaryDir> dir_;
    bool open_ = false;
};

// Removes a folder and everything in it by the names' bytes, read-only
// folders and names that are not valid UTF-8 included.
void removeTree(const QString& path);

// Runs the event loop until pred() holds or the timeout passes; answers pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Ends the program with a message when a step has not returned in time: a
// wait that spins for ever fails the run rather than hanging it.
class HangGuard {
public:
    explicit HangGuard(const char* what, std::chrono::seconds limit = std::chrono::seconds(30))
        : thread_([this, what, limit] {
              std::unique_lock lock(m_);
              if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "hang: %s did not return\n", what);
                  std::_Exit(3);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// Runs read; answers whether it came back without anyone writing to the
// named pipes at fifos. A reader still waiting after ten seconds is released
// (from another thread) by opening each pipe's other end and closing it
// again, until it returns.
bool returnsWithoutAWriter(const QStringList& fifos, const std::function<void()>& read);

// The source tree (for fixtures kept in the repository).
QString sourceDir();

// A desktop of the test's own: $XDG_DATA_HOME, $XDG_CONFIG_HOME,
// $XDG_CONFIG_DIRS and $XDG_DATA_DIRS point into the tree (the system's shared
// MIME database linked in), so the only applications are those the test
// writes. The environment comes back when it ends.
class XdgDesktop {
public:
    XdgDesktop();
    ~XdgDesktop();
    XdgDesktop(const XdgDesktop&) = delete;
    XdgDesktop& operator=(const XdgDesktop&) = delete;
    // An application entry under data/applications (rel may hold a folder);
    // extra lines go into its [Desktop Entry] group.
    QString entry(const QString& rel, const QString& name, const QString& exec, const QString& mime,
                  const QString& extra = {});
    TempTree t;

private:
    QList<QPair<QByteArray, QByteArray>> saved_;
};

} // namespace ferrow::test
