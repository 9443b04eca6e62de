/*
 * Serves thumbnails from a hash and fills it through pool jobs, which post their results back to
 * the cache's thread as queued calls. Jobs leave the cache, the pending and failed sets and
 * inFlight_ to those posted calls; they touch only atomics and the mutex-guarded threads_. Results
 * therefore arrive only while that thread handles events.
 */
#include "ThumbnailCache.h"

#include "platform/PathBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <sys/stat.h>

namespace ferrow {

size_t qHash(const ThumbnailCache::Key& k, size_t seed)
{
    return qHashMulti(seed, k.path, k.size.width(), k.size.height(), k.mtimeNs);
}

ThumbnailCache::ThumbnailCache(QObject* parent, int maxThreads)
    : QObject(parent),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      generation_(std::make_shared<std::atomic<quint64>>(0))
{
    // Without a given count, half the ideal thread count within 2 to 4: 6 threads give 3, 16 give
    // 4.
    pool_.setMaxThreadCount(maxThreads > 0 ? maxThreads : qBound(2, QThread::idealThreadCount() / 2, 4));
}

ThumbnailCache::~ThumbnailCache()
{
    *alive_ = false;
    // Queued jobs are dropped and running ones awaited before the members go, because a job uses
    // them through this.
    pool_.clear();
    pool_.waitForDone();
}

qint64 ThumbnailCache::modificationTime(const QString& path)
{
    struct stat st {};
    if (::stat(SystemPath(path).c_str(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QImage ThumbnailCache::readThumbnail(const QString& path, const QSize& size)
{
    QFile file;
    if (!openForReading(file, path))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // A 4000 x 3000 photo asked for at 320 x 320 is decoded at 320 x 240; a 100 x 50 one keeps
        // its size.
        QSize scaled = full.scaled(size, Qt::KeepAspectRatio);
        if (scaled.width() > full.width() || scaled.height() > full.height())
            scaled = full;
        reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches images that are still too large, for instance when the reader could not tell the
    // size before decoding.
    if (image.width() > size.width() || image.height() > size.height())
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage ThumbnailCache::request(const QString& path, const QSize& size)
{
    const Key key{path, size, modificationTime(path)};
    if (key.mtimeNs < 0)
        return {};
    const auto it = cache_.constFind(key);
    if (it != cache_.cend())
        return *it;
    if (pending_.contains(key) || failed_.contains(key))
        return {};
    pending_.insert(key);
    ++inFlight_;
    QPointer<ThumbnailCache> self(this);
    auto alive = alive_;
    auto generation = generation_;
    const quint64 gen = generation->load();
    pool_.start([this, self, alive, generation, gen, key] {
        if (!*alive)
            return;
        QImage image;
        if (generation->load() == gen) {
            image = readThumbnail(key.path, key.size);
            ++readsDone_;
            QMutexLocker lock(&threadsLock_);
            threads_.insert(quintptr(QThread::currentThreadId()));
        }
        // Checked again after the decode: a cancel during the read discards the image too. The key
        // then becomes neither cached nor failed, so a later request can queue it again.
        const bool skipped = generation->load() != gen;
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, image, skipped] {
                if (!self)
                    return;
                if (skipped) {
                    self->pending_.remove(key);
                    --self->inFlight_;
                    return;
                }
                self->finished(key, image);
            },
            Qt::QueuedConnection);
    }, nextPriority_++ & 0x3FFFFFFF); // the newest request first: what is in view now
    return {};
}

void ThumbnailCache::finished(const Key& key, const QImage& image)
{
    pending_.remove(key);
    --inFlight_;
    if (image.isNull()) {
        failed_.insert(key);
    } else {
        cache_.insert(key, image);
        order_.append(key);
        // Evicts by order of insertion, not by last use.
        while (order_.size() > limit_)
            cache_.remove(order_.takeFirst());
    }
    emit thumbnailReady(key.path);
}

bool ThumbnailCache::failed(const QString& path, const QSize& size) const
{
    return failed_.contains(Key{path, size, modificationTime(path)});
}

void ThumbnailCache::cancelPending()
{
    // Queued jobs still run, but see a newer generation, skip the decode and only release their
    // pending entry.
    ++*generation_;
}

bool ThumbnailCache::waitForDone(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // inFlight_ falls in calls posted to this thread, so events must be handled here for it to
    // reach zero.
    while (inFlight_ > 0 && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return inFlight_ == 0;
}

QSet<quintptr> ThumbnailCache::readerThreads() const
{
    QMutexLocker lock(&threadsLock_);
    return threads_;
}

} // namespace ferrow
