// Runs one trash, move or copy job as the program runs it, with no window:
// for tests that interrupt a job, for scripts, and for anyone checking what
// a job does to the files.
//
//   bench_action_job trash [--in FOLDER] [--folders] PATH...
//   bench_action_job move|copy --dest DIR [--in FOLDER] [--folders] [--undo]
//                    [--between 'SHELL COMMAND'] PATH...
//   bench_action_job restore-all
//
// --in FOLDER first searches FOLDER for items of the same content (with
// --folders: folders of the same content), so that the PATHs are found items
// with their duplicate groups (the last member of a group is then kept);
// without it each PATH is found where it is, in no group. --undo undoes the
// job right after it, running the --between command first (sh -c).
// restore-all restores every restore record of the Trash folders of $HOME
// and of the mounted volumes.
//
// Output: one line per item, "OK PATH" or "ERROR CATEGORY PATH" (the
// category as the errors log names it), then the text of each alert shown,
// as "ALERT text". Exit status 0 when the job ran, whatever the items'
// outcomes; 2 on a usage error; 1 when a PATH is not found by the search.
#include "GallerySearch.h"
#include "actions/ItemFileOperations.h"
#include "actions/QBZTMoveToTrash.h"
#include "actions/QBZTRestoreFile.h"
#include "engine/CriteriaKeys.h"
#include "foundation/QBZTErrorDelegate.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

#include <sys/stat.h>

#include <cstdio>
#include <map>

using namespace ferrow;

namespace {

// Keeps the alerts for the end of the output and answers each question with
// its default button, as a user who reads and goes on.
class PrintingPresenter : public QBZTAlertPresenter {
public:
    int present(const QBAlertRequest& request, QBZTErrorDelegate&) override
    {
        QString text = request.messageText;
        if (!request.informativeText.isEmpty())
            text += QStringLiteral(" | ") + request.informativeText;
        alerts << text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return kAlertDefaultReturn;
    }
    QStringList alerts;
};

// The window the engine asks for every found item of.
class ResultList : public QObject, public QBZTMoveDelegate {
public:
    FoundItemList allFoundItems() override { return all; }
    FoundItemList all;
};

struct Options {
    QString command;
    QString dest;
    QString in;
    bool folders = false;
    bool undo = false;
    QString between;
    QStringList paths;
};

int usage(const QString& why)
{
    QTextStream err(stderr);
    err << "bench_action_job: " << why << "\n"
        << "usage: bench_action_job trash [--in FOLDER] [--folders] PATH...\n"
        << "       bench_action_job move|copy --dest DIR [--in FOLDER] [--folders] [--undo] "
           "[--between 'SHELL COMMAND'] PATH...\n"
        << "       bench_action_job restore-all\n";
    return 2;
}

bool parse(const QStringList& args, Options& o, QString& why)
{
    if (args.isEmpty()) {
        why = QStringLiteral("no command");
        return false;
    }
    o.command = args.first();
    if (!QStringList{"trash", "move", "copy", "restore-all"}.contains(o.command)) {
        why = QStringLiteral("unknown command %1").arg(o.command);
        return false;
    }
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto value = [&](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args.at(++i);
            return true;
        };
        if (a == QLatin1String("--dest") && o.command != QLatin1String("trash")) {
            if (!value(o.dest))
                return why = QStringLiteral("--dest needs a folder"), false;
        } else if (a == QLatin1String("--in")) {
            if (!value(o.in))
                return why = QStringLiteral("--in needs a folder"), false;
        } else if (a == QLatin1String("--folders")) {
            o.folders = true;
        } else if (a == QLatin1String("--undo") && o.command != QLatin1String("trash")) {
            o.undo = true;
        } else if (a == QLatin1String("--between") && o.command != QLatin1String("trash")) {
            if (!value(o.between))
                return why = QStringLiteral("--between needs a command"), false;
        } else if (a.startsWith(QLatin1String("--"))) {
            return why = QStringLiteral("unknown option %1").arg(a), false;
        } else {
            o.paths << QFileInfo(a).absoluteFilePath();
        }
    }
    if (o.command == QLatin1String("restore-all"))
        return o.paths.isEmpty() || (why = QStringLiteral("restore-all takes no path"), false);
    if (o.paths.isEmpty())
        return why = QStringLiteral("no PATH"), false;
    if (o.command != QLatin1String("trash") && o.dest.isEmpty())
        return why = QStringLiteral("%1 needs --dest DIR").arg(o.command), false;
    return true;
}

QVariantMap folderCriteria(bool sameContent)
{
    if (sameContent) {
        // Folders compared by their contents: the folder criterion alone.
        return {{criteria::kIsFolder, true},
                {criteria::kFolderStruct, QVariantMap{{criteria::kCompareContent, true}}}};
    }
    QVariantMap c = test::uniqueNameCriteria();
    c.insert(QStringLiteral("kindStruct"), QVariantMap{{"whichItem", 1}, {"whichItem2", 3}});
    return c;
}

// The found items of one search.
FoundItemList searchFor(const QStringList& folders, const QVariantMap& criteria)
{
    gallery::Search search;
    return gallery::foundItemsOf(gallery::runSearchWith(folders, criteria, search, 24 * 3600 * 1000));
}

// Every found item of the search (--in), or of the PATHs where they are.
FoundItemList findItems(const Options& o, FoundItemList& all, QStringList& missing)
{
    std::map<QString, FoundItemPtr> byPath;
    if (!o.in.isEmpty()) {
        all = searchFor({QFileInfo(o.in).absoluteFilePath()},
                        o.folders ? folderCriteria(true) : gallery::sameContentCriteria());
    } else {
        // Each parent folder searched once, for its files and its folders.
        QStringList parents;
        for (const QString& p : o.paths)
            if (!parents.contains(QFileInfo(p).absolutePath()))
                parents << QFileInfo(p).absolutePath();
        for (const QString& parent : std::as_const(parents)) {
            for (const FoundItemPtr& i : searchFor({parent}, test::uniqueNameCriteria()))
                all.push_back(i);
            for (const FoundItemPtr& i : searchFor({parent}, folderCriteria(false)))
                all.push_back(i);
        }
    }
    for (const FoundItemPtr& i : all)
        byPath.emplace(QFileInfo(storedPathOf(i)).absoluteFilePath(), i);
    FoundItemList chosen;
    for (const QString& p : o.paths) {
        const auto it = byPath.find(p);
        if (it == byPath.end())
            missing << p;
        else
            chosen.push_back(it->second);
    }
    return chosen;
}

bool waitForEnd(QBZTMoveToTrash& engine, const std::function<void()>& start)
{
    bool ended = false;
    const auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    start();
    gallery::waitFor([&] { return ended || !engine.jobInProgress(); }, 24 * 3600 * 1000);
    QObject::disconnect(c);
    return true;
}

int restoreAll(QTextStream& out, PrintingPresenter& alerts)
{
    QBZTMoveToTrash engine;
    for (const RestoreFileInfo& file : restorefile::restoreFiles()) {
        QList<RestoreRecordEntry> entries;
        QString error;
        if (!restorefile::read(file.path, file.trash, entries, &error)) {
            out << "ERROR unreadableRecord " << file.path << "\n";
            continue;
        }
        QList<bool> ours;
        for (const RestoreRecordEntry& e : std::as_const(entries))
            ours << restorefile::isRecordedItem(e);
        const auto outcome = engine.restoreItemsOfFileAtPath(file.path);
        if (!outcome.valid) {
            out << "ERROR unreadableRecord " << file.path << "\n";
            continue;
        }
        for (int i = 0; i < entries.size(); ++i) {
            const RestoreRecordEntry& e = entries.at(i);
            struct stat st {};
            const bool inTrash = ::lstat(QFile::encodeName(e.newPath).constData(), &st) == 0;
            const QString old = fileops::withoutTrailingSlash(e.oldPath);
            if (!inTrash && ::lstat(QFile::encodeName(old).constData(), &st) == 0 && ours.at(i))
                out << "OK " << old << "\n";
            else if (!ours.at(i))
                out << "ERROR " << (inTrash ? "changedSince" : "notInTrash") << " " << old << "\n";
            else
                out << "ERROR notRestored " << old << "\n";
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    Options o;
    QString why;
    if (!parse(args, o, why))
        return usage(why);

    PrintingPresenter alerts;
    QBZTErrorDelegate::sharedControl().setPresenter(&alerts);
    QTextStream out(stdout);
    auto printAlerts = [&] {
        for (const QString& a : std::as_const(alerts.alerts))
            out << "ALERT " << a << "\n";
        alerts.alerts.clear();
        out.flush();
    };
    if (o.command == QLatin1String("restore-all")) {
        const int rc = restoreAll(out, alerts);
        printAlerts();
        return rc;
    }

    ResultList list;
    QStringList missing;
    const FoundItemList items = findItems(o, list.all, missing);
    for (const QString& p : std::as_const(missing))
        out << "ERROR notFound " << p << "\n";
    if (!missing.isEmpty()) {
        QTextStream err(stderr);
        err << "the search found " << list.all.size() << " items:\n";
        for (const FoundItemPtr& i : list.all)
            err << "  " << storedPathOf(i) << "\n";
        out.flush();
        return 1;
    }
    bool anyFolder = false;
    QVariantList variants;
    for (const FoundItemPtr& i : items) {
        anyFolder = anyFolder || i->isDirectory();
        variants << QVariant::fromValue(i);
    }
    QVariantMap request{{"items", variants},
                        {"isTrash", o.command == QLatin1String("trash")},
                        {"isSameSearch", !o.in.isEmpty()},
                        {"excludeFolder", !anyFolder},
                        {"delegate", QVariant::fromValue<QObject*>(&list)},
                        {"window", QVariant::fromValue<QObject*>(nullptr)},
                        {"reportEmptyFolders", 0},
                        {"neastedEmptied", 0},
                        {"aliasDict", QVariantMap()}};
    if (o.command != QLatin1String("trash")) {
        request.insert("destination", QFileInfo(o.dest).absoluteFilePath());
        request.insert("renameOption", 0);
        request.insert("preserveDirOption", 0);
        request.insert("copyItems", o.command == QLatin1String("copy"));
    }

    QBZTMoveToTrash engine;
    waitForEnd(engine, [&] { engine.moveWithDict(request); });
    const QHash<QString, QString> outcomes = engine.itemOutcomes();
    for (const FoundItemPtr& i : items) {
        const QString path = fileops::withoutTrailingSlash(storedPathOf(i));
        const auto it = outcomes.constFind(path);
        if (it == outcomes.constEnd())
            out << "ERROR notProcessed " << path << "\n";
        else if (it->isEmpty())
            out << "OK " << path << "\n";
        else
            out << "ERROR " << *it << " " << path << "\n";
    }
    printAlerts();

    if (o.undo) {
        if (!o.between.isEmpty()) {
            const int rc = QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), o.between});
            if (rc != 0)
                out << "BETWEEN exit " << rc << "\n";
        }
        if (!engine.undoIsAvailable()) {
            out << "UNDO none\n";
        } else {
            waitForEnd(engine, [&] { engine.undoMove(); });
            out << "UNDO restored " << engine.lastRestoredCount() << "\n";
        }
        printAlerts();
    }
    QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
    return 0;
}
