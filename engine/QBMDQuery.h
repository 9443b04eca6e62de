#pragma once
// One saved search (a smart folder's ".savedSearch" property list) run for a
// delegate on a thread of its own. The query is evaluated in process by
// QBMDQueryEvaluator over the files of the search's scope folders: the
// results are the matching items in walk order (each folder's entries sorted
// by name without regard to case, a folder before its contents), invisible
// items (names starting with ".") and the insides of packages left out, as a
// metadata index leaves them out.
//
// A saved search that cannot be read, whose query the evaluator cannot read,
// or that names no place to search, ends at once with queryFailed and a
// message: the delegate is always told.
#include "engine/QBMDQueryEvaluator.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace ferrow {

class QBMDQuery {
public:
    // The delegate: queryDone, else queryDoneQbQuery, receives the results
    // (paths, in the query's order); updateData, when set, the results so far
    // after each scope folder; queryFailed the reason a query did not run.
    // wasStopped ends a running query early (its results so far are given).
    struct Delegate {
        std::function<void(const QVariantList& results)> queryDone;
        std::function<void(const QVariantList& results, QBMDQuery* query)> queryDoneQbQuery;
        std::function<void(const QVariantList& results)> updateData;
        std::function<void(const QString& error, QBMDQuery* query)> queryFailed;
        std::function<bool()> wasStopped;
    };

    QBMDQuery();
    // Stops a running query and waits for its thread (unless called on it).
    ~QBMDQuery();
    QBMDQuery(const QBMDQuery&) = delete;
    QBMDQuery& operator=(const QBMDQuery&) = delete;

    // The instance shared by the locations list.
    static QBMDQuery& sharedControl();

    // Drops the query and delegate still held, and runs the saved search at
    // path for delegate on a new thread.
    void queryWithSmartFolderPath(const QString& path, Delegate delegate);
    // Whether a query is running.
    bool isRunning() const;

    // The pieces of a run, also used directly.
    // Reads "RawQueryDict" {"RawQuery", "SearchScopes"} of a saved search.
    static bool readSavedSearch(const QString& path, QString* rawQuery, QVariantList* scopes, QString* error);
    // The folders of the scopes: paths ("~" expanded, "/Volumes/NAME" forms
    // mapped), kMDQueryScopeHome, kMDQueryScopeComputer and its indexed
    // forms (the mounted volumes); network scopes give nothing. Missing
    // folders are left out.
    static QStringList scopeFolders(const QVariantList& scopes);
    // The matching items under the folders (the folders themselves are not
    // results), in walk order, each once.
    static QVariantList runQuery(const QBMDQueryEvaluator& query, const QStringList& folders,
                                 const std::function<bool()>& wasStopped = {},
                                 const std::function<void(const QVariantList&)>& update = {});
    // Reads, parses and runs a saved search at once; false with a message
    // when it cannot be run.
    static bool evaluateSavedSearch(const QString& path, QVariantList* results, QString* error,
                                    const std::function<bool()>& wasStopped = {});

private:
    struct Run;
    void stopCurrent();

    std::shared_ptr<Run> run_;
    std::thread thread_;
};

} // namespace ferrow
