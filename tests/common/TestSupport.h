#pragma once
// Helpers shared by the tests.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace ferrow::test {

// A temporary folder removed at the end of the test.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    QString path() const { return dir_.path(); }
    // Path of a relative entry.
    QString at(const QString& rel) const;
    // Creates a file (and its folders) with the given bytes; answers its path.
    QString file(const QString& rel, const QByteArray& bytes = {});
    // Creates a folder (and its parents); answers its path.
    QString folder(const QString& rel);

private:
    QTemporaryDir dir_;
};

// Runs the event loop until pred() holds or the timeout passes; answers pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Runs read; answers whether it came back without anyone writing to the
// named pipes at fifos. A reader still waiting after ten seconds is released
// (from another thread) by opening each pipe's other end and closing it
// again, until it returns.
bool returnsWithoutAWriter(const QStringList& fifos, const std::function<void()>& read);

// The source tree (for fixtures kept in the repository).
QString sourceDir();

} // namespace ferrow::test
