/*
 * Runs a saved search either on a background thread for a delegate or directly in the caller's
 * thread. Both ways read the property list, parse its query, turn its scopes into existing folders
 * and walk those folders, testing each visible item against the parsed query. The object and its
 * thread share one Run, which carries the cancel flag, the finished flag and the delegate.
 * Starting another search or destroying the object first cancels the current run and waits for its
 * thread, except when called on that thread.
 */
#include "engine/QBMDQuery.h"

#include "foundation/QBFilesUtilities.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/CatalogInfo.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QtDebug>

#include <vector>

namespace ferrow {

// Shared by the query object and its thread, so it outlives whichever lets go first. The delegate
// is filled in before the thread starts and only read afterwards; the two flags are atomic because
// both sides use them.
struct QBMDQuery::Run {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    Delegate delegate;
};

QBMDQuery::QBMDQuery() = default;

// A joinable std::thread must not be destroyed, so the thread is joined or detached here before
// the members go.
QBMDQuery::~QBMDQuery()
{
    stopCurrent();
}

QBMDQuery& QBMDQuery::sharedControl()
{
    static QBMDQuery shared;
    return shared;
}

void QBMDQuery::stopCurrent()
{
    // The flag must be set before the join: the walk looks at it once per folder, and without it
    // the join would last until the whole search had ended.
    if (run_)
        run_->cancelled = true;
    if (thread_.joinable()) {
        // The delegate may drop the query from its own completion, on the
        // query's thread: then the thread ends by itself.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    run_.reset();
}

bool QBMDQuery::isRunning() const
{
    // The thread sets finished before its final callback, so a delegate asking from queryDone or
    // queryFailed already gets false, while one asking from updateData still gets true.
    return run_ && !run_->finished.load();
}

void QBMDQuery::queryWithSmartFolderPath(const QString& path, Delegate delegate)
{
    // This has to come first, since assigning a new std::thread over a joinable one terminates the
    // program.
    stopCurrent();
    auto run = std::make_shared<Run>();
    run->delegate = std::move(delegate);
    run_ = run;
    QBMDQuery* self = this;
    // The thread holds the run, never the query object: after the delegate
    // has been told it touches nothing of this object.
    thread_ = std::thread([run, path, self] {
        QVariantList results;
        QString error;
        const Delegate& d = run->delegate;
        // Two ways to stop meet here: cancelled, set by this object, and the delegate's own
        // wasStopped. They end differently: a cancelled run reports nothing more, while a run
        // stopped by the delegate still delivers what it has found.
        auto stopped = [run, &d] { return run->cancelled.load() || (d.wasStopped && d.wasStopped()); };
        QString rawQuery;
        QVariantList scopes;
        QBMDQueryEvaluator evaluator;
        QStringList folders;
        // The steps short-circuit, so error holds the message of the first one that failed.
        bool ok = readSavedSearch(path, &rawQuery, &scopes, &error) && evaluator.parse(rawQuery, &error);
        if (ok) {
            folders = scopeFolders(scopes);
            if (folders.isEmpty()) {
                error = QStringLiteral("the saved search names no folder that can be searched");
                ok = false;
            }
        }
        if (!ok) {
            const QString message = QStringLiteral("Smart folder \"%1\": %2").arg(path, error);
            qWarning().noquote() << message;
            run->finished = true;
            if (!run->cancelled && d.queryFailed)
                d.queryFailed(message, self);
            return;
        }
        auto update = [run, &d](const QVariantList& soFar) {
            if (!run->cancelled && d.updateData)
                d.updateData(soFar);
        };
        results = runQuery(evaluator, folders, stopped, update);
        run->finished = true;
        if (run->cancelled)
            return;
        if (d.queryDone)
            d.queryDone(results);
        else if (d.queryDoneQbQuery)
            d.queryDoneQbQuery(results, self);
    });
}

// The outputs may be partly filled when this returns false, so use them only on true. A missing
// SearchScopes is accepted and leaves scopes empty; the callers then fail because no folder
// results.
bool QBMDQuery::readSavedSearch(const QString& path, QString* rawQuery, QVariantList* scopes, QString* error)
{
    bool ok = false;
    QString why;
    const QVariantMap file = plist::readDictionary(path, &ok, &why);
    if (!ok) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("the saved search cannot be read") : why;
        return false;
    }
    const QVariant raw = file.value(QStringLiteral("RawQueryDict"));
    if (raw.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("the saved search has no query (RawQueryDict)");
        return false;
    }
    const QVariantMap dict = raw.toMap();
    const QVariant query = dict.value(QStringLiteral("RawQuery"));
    if (query.typeId() != QMetaType::QString || query.toString().trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("the saved search has no query (RawQuery)");
        return false;
    }
    *rawQuery = query.toString();
    // The scopes are a list of texts (or one text). Anything else, data
    // above all, is refused: converted, it would name places nobody chose.
    const QVariant scopeValue = dict.value(QStringLiteral("SearchScopes"));
    scopes->clear();
    if (scopeValue.typeId() == QMetaType::QString) {
        *scopes = QVariantList{scopeValue};
    } else if (scopeValue.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : scopeValue.toList()) {
            if (v.typeId() != QMetaType::QString) {
                if (error)
                    *error = QStringLiteral("the saved search has a search scope that is not a text (SearchScopes)");
                return false;
            }
            scopes->append(v);
        }
    } else if (scopeValue.isValid()) {
        if (error)
            *error = QStringLiteral("the saved search's places to search are not a list (SearchScopes)");
        return false;
    }
    return true;
}

QStringList QBMDQuery::scopeFolders(const QVariantList& scopes)
{
    QStringList folders;
    // Cleaning comes before the duplicate test, so "/a/" and "/a/b/.." both count as "/a". Nested
    // folders such as "/a" and "/a/b" are both kept; runQuery removes the repeated results.
    auto add = [&folders](const QString& p) {
        const QString clean = QDir::cleanPath(p);
        if (!clean.isEmpty() && QFileInfo(clean).isDir() && !folders.contains(clean))
            folders << clean;
    };
    for (const QVariant& v : scopes) {
        const QString s = v.toString();
        // The exact scope names must be tested before the general "kMDQueryScope" prefix, which
        // would otherwise swallow them as network scopes.
        if (s == QLatin1String("kMDQueryScopeHome")) {
            add(paths::home());
        } else if (s == QLatin1String("kMDQueryScopeComputer") || s == QLatin1String("kMDQueryScopeComputerIndexed")
                   || s == QLatin1String("kMDQueryScopeAllIndexed")) {
            for (const QBVolumeUtilities::Volume& vol : QBVolumeUtilities::sharedControl().volumes())
                add(vol.mountPoint);
        } else if (s.startsWith(QLatin1String("kMDQueryScope"))) {
            // Network scopes: nothing of this computer.
            continue;
        } else if (s == QLatin1String("~") || s.startsWith(QLatin1String("~/"))) {
            add(paths::expandTilde(s));
        } else if (s.startsWith(QLatin1String("file://"))) {
            add(QUrl(s).toLocalFile());
        } else if (s.startsWith(QLatin1Char('/'))) {
            add(QBVolumeUtilities::sharedControl().posixPathFromVolumePath(s));
        } else if (!s.isEmpty()) {
            qWarning().noquote() << "Smart folder: search scope not understood, left out:" << s;
        }
    }
    return folders;
}

QVariantList QBMDQuery::runQuery(const QBMDQueryEvaluator& query, const QStringList& folders,
                                 const std::function<bool()>& wasStopped,
                                 const std::function<void(const QVariantList&)>& update)
{
    QVariantList results;
    QSet<QString> seen;
    const QBFilesUtilities& files = QBFilesUtilities::sharedControl();
    const std::uint32_t fields = kCatInfoNodeFlags | kCatInfoFinderInfo | kCatInfoDates | kCatInfoDataSizes
                                 | kCatInfoRsrcSizes | kCatInfoIds;
    for (const QString& root : folders) {
        CatalogInfo rootInfo;
        // The root's device is kept to hold the walk on one volume. A root that cannot be read is
        // skipped without an update call.
        if (getCatalogInfo(root, kCatInfoIds, rootInfo) != kNoErr)
            continue;
        // Depth first, each folder's entries in listing order.
        std::vector<QString> pending{root};
        while (!pending.empty()) {
            if (wasStopped && wasStopped())
                return results;
            const QString folder = pending.back();
            pending.pop_back();
            QStringList names;
            if (listFolder(folder, names) != kNoErr)
                continue;
            std::vector<QString> subfolders;
            for (const QString& name : std::as_const(names)) {
                if (name.startsWith(QLatin1Char('.')))
                    continue;
                const QString path = folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
                QBMDQueryEvaluator::Item item;
                item.path = path;
                item.name = name;
                // Symbolic links are neither results nor entered, so a link to a parent folder
                // cannot send the walk round in circles.
                if (getCatalogInfo(path, fields, item.info, false) != kNoErr || item.info.isSymbolicLink)
                    continue;
                // This is the same Finder flag bit that the evaluator counts as invisible.
                // Skipping here also leaves out everything inside such a folder.
                if (item.info.finderInfo.finderFlags() & 0x4000)
                    continue;
                // With scopes "/a" and "/a/b", the items under "/a/b" are met twice; seen keeps
                // the first.
                if (query.matches(item) && !seen.contains(path)) {
                    seen.insert(path);
                    results.append(path);
                }
                // Folders of the same volume, packages not entered.
                if (item.info.isFolder() && item.info.device == rootInfo.device && !files.itemPathIsPackage(path))
                    subfolders.push_back(path);
            }
            // pending is a stack, so subfolders go on in reverse: for x and y, y is pushed first
            // and x is popped first. All entries of a folder are tested before any of its
            // subfolders is opened.
            for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
                pending.push_back(*it);
        }
        if (update)
            update(results);
    }
    return results;
}

// Runs in the caller's thread. Being stopped through wasStopped is not a failure: the answer is
// still true, with the results found so far. On false, results is left untouched.
bool QBMDQuery::evaluateSavedSearch(const QString& path, QVariantList* results, QString* error,
                                    const std::function<bool()>& wasStopped)
{
    QString rawQuery;
    QVariantList scopes;
    QBMDQueryEvaluator evaluator;
    if (!readSavedSearch(path, &rawQuery, &scopes, error) || !evaluator.parse(rawQuery, error))
        return false;
    const QStringList folders = scopeFolders(scopes);
    if (folders.isEmpty()) {
        if (error)
            *error = QStringLiteral("the saved search names no folder that can be searched");
        return false;
    }
    *results = runQuery(evaluator, folders, wasStopped);
    return true;
}

} // namespace ferrow
