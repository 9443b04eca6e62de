/*
 * Gives a gallery a real search to show: sample files go to disk, the engine searches them, and
 * its closing notification is turned into found items. runSearchWith is the centre: it packs the
 * folders into the criteria, starts the engine and turns the event loop until the notification
 * arrives; both runSearch overloads end in it. The caller owns the Search, which keeps the engine
 * and the objects it was given after the call returns.
 */
#pragma once
// What the result-window galleries share: sample trees with copies in them,
// a real duplicates search over them, and waits that keep the event loop
// turning. Header-only: every bench/*.cpp is a program of its own.
#include "SearchFixtures.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/QBZTFoundItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ferrow::gallery {

// The search's progress sheet: nothing to show in a gallery.
class QuietProgress : public QObject, public test::SilentSearchProgress {};

// Makes the parent folders first, since QFile creates a file but not the folders above it. A file
// that cannot be opened is skipped without a word.
inline void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Writing the same member to several paths is what makes copies. The four differ in length too
// (the report is 33 x 900 = 29,700 bytes, the sheet 21 x 300 = 6,300), so no two kinds can match
// each other.
struct SampleContents {
    QByteArray report = QByteArray("Quarterly report, third quarter.\n").repeated(900);
    QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0 sample photo bytes ").repeated(5200);
    QByteArray song = QByteArray("ID3 sample song frames ").repeated(16000);
    QByteArray sheet = QByteArray("name,amount\nrent,950\n").repeated(300);
};

// Two places with copies within and across them; answers both folders.
inline QStringList makeTwoFolderSample(const QString& root)
{
    const SampleContents c;
    const QString docs = root + QStringLiteral("/Documents");
    const QString archive = root + QStringLiteral("/Archive 2023");
    write(docs + "/Work/Quarterly Report Q3.pdf", c.report);
    write(docs + "/Downloads/Quarterly Report Q3.pdf", c.report);
    write(archive + "/Reports/Quarterly Report Q3 (copy).pdf", c.report);
    write(docs + "/Pictures/Holiday/IMG_0412.jpg", c.photo);
    write(archive + "/Photos/IMG_0412.jpg", c.photo);
    write(docs + "/Music/01 Morning Light.mp3", c.song);
    write(archive + "/Music/01 Morning Light.mp3", c.song);
    write(archive + "/Music/Backup/Morning Light.mp3", c.song);
    write(docs + "/Budget/household-budget.csv", c.sheet);
    write(docs + "/Desktop/household-budget (2).csv", c.sheet);
    write(docs + "/Work/notes.txt", "only one of these\n");
    return {docs, archive};
}

// A home-like tree with copies in several places; answers its folder.
inline QString makeHomeSample(const QString& root)
{
    const SampleContents c;
    const QString home = root + QStringLiteral("/Documents");
    write(home + "/Work/Quarterly Report Q3.pdf", c.report);
    write(home + "/Work/Old/Quarterly Report Q3 (copy).pdf", c.report);
    write(home + "/Downloads/Quarterly Report Q3.pdf", c.report);
    write(home + "/Pictures/Holiday 2023/IMG_0412.jpg", c.photo);
    write(home + "/Pictures/Imported/IMG_0412.jpg", c.photo);
    write(home + "/Music/Album/01 Morning Light.mp3", c.song);
    write(home + "/Downloads/01 Morning Light.mp3", c.song);
    write(home + "/Music/Backup/Morning Light.mp3", c.song);
    write(home + "/Budget/household-budget.csv", c.sheet);
    write(home + "/Desktop/household-budget (2).csv", c.sheet);
    write(home + "/Work/notes.txt", "only one of these\n");
    return home;
}

// Members are destroyed in reverse order, so the engine goes first, while the window and progress
// objects whose addresses it was given still exist. Keep it last.
struct Search {
    QObject window;
    QuietProgress progress;
    std::unique_ptr<QBZTSearchController> engine;
};

using test::sameContentCriteria;

// A search of the folders with the criteria, waited for up to ms
// milliseconds; answers its "searchDidTerminate" dictionary.
inline QVariantMap runSearchWith(const QStringList& folders, QVariantMap criteria, Search& search,
                                 int ms = 60000)
{
    QVariantMap result;
    bool heard = false;
    // Registered before the search starts, so that an early end is not missed. The heard flag is
    // separate because the dictionary itself could be empty.
    NotificationCenter::distributed().addObserver(&search.window, searchkeys::kSearchDidTerminate,
                                                  ObjectRegistry::idString(&search.window),
                                                  [&](const Notification& n) {
                                                      result = n.userInfo;
                                                      heard = true;
                                                  });
    search.engine = QBZTSearchController::initWithObject(&search.window, &search.progress);
    QVariantList list;
    for (const QString& folder : folders) {
        LocationEntry entry;
        entry.path = folder;
        entry.name = QFileInfo(folder).fileName();
        list << entry.toMap();
    }
    criteria.insert(searchkeys::kListToScan, list);
    search.engine->prepareToSearchWithDict(criteria);
    QElapsedTimer t;
    t.start();
    // Ends on the notification or after ms. If time runs out first, nothing has been put in result
    // yet, and foundItemsOf answers an empty list for an empty dictionary.
    while (!heard && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    search.engine->waitForSearchThread();
    return result;
}

// A same-content search of the folders; answers its "searchDidTerminate"
// dictionary.
inline QVariantMap runSearch(const QStringList& folders, Search& search)
{
    return runSearchWith(folders, sameContentCriteria(), search);
}

inline QVariantMap runSearch(const QString& folder, Search& search)
{
    // The explicit list picks the overload above; a bare folder would pick this one again and
    // recurse without end.
    return runSearch(QStringList{folder}, search);
}

// The found items of a search's "searchDidTerminate" dictionary, numbered
// from one.
inline FoundItemList foundItemsOf(const QVariantMap& result)
{
    FoundItemList items;
    const QVariant v = result.value(searchkeys::kResult);
    // A missing key gives an invalid variant, which fails this type check, and a null list fails
    // the next test; both lead to an empty answer.
    if (v.metaType() == QMetaType::fromType<SearchResultList>())
        if (SearchResultList nodes = v.value<SearchResultList>())
            for (const auto& node : *nodes)
                items.push_back(QBZTFoundItem::itemWithTreeNode(*node, quint32(items.size() + 1)));
    return items;
}

// The condition is tested before any event is handled, so one that already holds returns at once.
// Running out of time is not reported: a caller that needs to know must test again.
inline void waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline void settle()
{
    // A round ends early when no events are pending. Repeating it lets events posted by earlier
    // rounds be handled too.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace ferrow::gallery
