#pragma once
// One whole search through the real walk, for the tests that need every
// stage at once: the locations, the criteria, and what came out (groups by
// relative path, the items left out with their reasons).
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"

#include <QDir>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ferrow::test::whole {

struct Outcome {
    bool finished = false;
    QVariantMap result;
    std::vector<records::FoundItemStandIn> items;
    QList<QBZTSearchController::SkippedItem> skipped;
    QList<QBZTSearchController::UnwalkedItem> unwalked;
    // The groups found, each as its sorted relative paths, in sorted order.
    QList<QStringList> groups;
    // Every found item as its relative path, sorted.
    QStringList found;
};

// prepare, when given, sees the controller before the search starts and
// again once it has ended.
inline Outcome runSearch(const QStringList& locations, const QVariantMap& criteria, const QString& relativeTo,
                         const std::function<void(QBZTSearchController&)>& prepare = {})
{
    QVariantMap dict = criteria;
    QVariantList list;
    for (const QString& l : locations)
        list << records::folderEntry(l);
    dict.insert(searchkeys::kListToScan, list);
    QObject window;
    records::ProgressStandIn progress;
    records::ResultWindowStandIn receiver(ObjectRegistry::idString(&window));
    auto c = QBZTSearchController::initWithObject(&window, &progress);
    c->setFolderSearcher({});
    Outcome out;
    if (prepare)
        prepare(*c);
    if (!c->prepareToSearchWithDict(dict))
        return out;
    out.finished = waitUntil([&] { return receiver.done(); }, 60000);
    c->waitForSearchThread();
    if (prepare)
        prepare(*c);
    out.items = receiver.items();
    out.result = receiver.result();
    out.skipped = c->skippedItems();
    out.unwalked = c->unwalkedItems();
    const QDir base(relativeTo);
    QMap<quint32, QStringList> byGroup;
    for (const records::FoundItemStandIn& f : out.items) {
        out.found << base.relativeFilePath(f.path);
        if (f.groupNumber)
            byGroup[f.groupNumber] << base.relativeFilePath(f.path);
    }
    out.found.sort();
    for (QStringList g : byGroup) {
        g.sort();
        out.groups << g;
    }
    std::sort(out.groups.begin(), out.groups.end());
    return out;
}

// Every found item as text(item), by group number (group 0 too): each group
// sorted, the groups in sorted order.
template <class Text>
QList<QStringList> allGroups(const std::vector<records::FoundItemStandIn>& items, Text text)
{
    QMap<quint32, QStringList> byGroup;
    for (const records::FoundItemStandIn& f : items)
        byGroup[f.groupNumber] << text(f);
    QList<QStringList> out = byGroup.values();
    for (QStringList& g : out)
        g.sort();
    std::sort(out.begin(), out.end());
    return out;
}

// Readable forms for the messages of failed expectations.
inline std::string names(const QStringList& list)
{
    return ("[" + list.join(QStringLiteral(", ")) + "]").toStdString();
}
inline std::string text(const QList<QStringList>& groups)
{
    std::string out;
    for (const QStringList& g : groups)
        out += names(g);
    return out.empty() ? "(none)" : out;
}

// Same data size and same data content.
inline QVariantMap sameContent()
{
    return {{"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}},
            {"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
}

} // namespace ferrow::test::whole
