#pragma once
// Thumbnails of the image browser, read off the main thread.
//
// request() answers a thumbnail from the cache when it holds one for the
// path, size and modification time; otherwise it queues a read on the
// cache's thread pool (QImageReader with a scaled size, so a large photo is
// never decoded whole) and answers a null image. When the read ends, the
// image is stored and thumbnailReady(path) is emitted on the cache's thread.
// A file that cannot be read is remembered as failed (no read again until
// its modification time changes). The newest request is read first, so
// what is in view comes before what was scrolled past. The main thread never
// decodes an image.
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace ferrow {

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailCache(QObject* parent = nullptr, int maxThreads = 0);
    ~ThumbnailCache() override;

    // The thumbnail of path no larger than size, or a null image while it is
    // read (or when it cannot be read: see failed()).
    QImage request(const QString& path, const QSize& size);
    bool failed(const QString& path, const QSize& size) const;
    // Drops the queued reads that did not start (a new content).
    void cancelPending();
    // Waits until no read is queued or running (tests, benchmarks).
    bool waitForDone(int timeoutMs = 30000);
    qsizetype cachedCount() const { return cache_.size(); }
    // Reads made so far (tests), and the threads that made them.
    int readsDone() const { return readsDone_.load(); }
    QSet<quintptr> readerThreads() const;
    // Cache limit in thumbnails; the oldest go first.
    void setLimit(qsizetype limit) { limit_ = limit; }

    // Reads one thumbnail (any thread): scaled inside size, keeping the
    // aspect ratio; a null image when the file is no image.
    static QImage readThumbnail(const QString& path, const QSize& size);

signals:
    void thumbnailReady(const QString& path);

private:
    struct Key {
        QString path;
        QSize size;
        qint64 mtimeNs = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed);
    static qint64 modificationTime(const QString& path);
    void finished(const Key& key, const QImage& image);

    QThreadPool pool_;
    QHash<Key, QImage> cache_;
    QList<Key> order_;
    QSet<Key> pending_;
    QSet<Key> failed_;
    qsizetype limit_ = 20000;
    std::atomic<int> readsDone_{0};
    std::shared_ptr<std::atomic<bool>> alive_;
    mutable QMutex threadsLock_;
    QSet<quintptr> threads_;
    int inFlight_ = 0;
    int nextPriority_ = 0;
    std::shared_ptr<std::atomic<quint64>> generation_;
};

} // namespace ferrow
