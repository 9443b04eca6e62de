#pragma once
// What tests that need a real search share: a progress sheet that shows
// nothing, the usual criteria, and a search of folders run to its end.
#include "TestSupport.h"

#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace ferrow::test {

// The progress sheet of a search a test runs: it shows nothing and is never
// stopped.
class SilentSearchProgress : public QBZTSearchProgressDelegate {
public:
    void prepareToSearch() override {}
    bool wasStopped() override { return false; }
    void setFoundCount(quint32) override {}
    void setCheckedCount(quint32) override {}
    void setItemsToCheckCount(quint32) override {}
    void setLocationName(const QVariantMap&) override {}
    void setMainInfoName(const QString&) override {}
    void setIsSearching(bool) override {}
    void stopAction() override {}
};

// Criteria of a same-content search.
inline QVariantMap sameContentCriteria()
{
    return {{"isContent", true},
            {"contentStruct", QVariantMap{{"isData", true}}},
            {"isSize", true},
            {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
}

// Criteria that find every file once (unique names).
inline QVariantMap uniqueNameCriteria()
{
    return {{"isName", true},
            {"nameStruct", QVariantMap{{"isUnique", true}}},
            {"isKind", true},
            {"kindStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 3}}}};
}

// Starts a search of the folders with the criteria on an engine made for
// the window, waits up to a minute for its "searchDidTerminate" dictionary
// and for its thread; answers the dictionary (empty when none came) and
// tells in heard whether it came.
inline QVariantMap searchToTheEnd(QBZTSearchController& engine, QObject* window, const QStringList& folders,
                                  QVariantMap criteria, bool* heardIt = nullptr)
{
    QVariantList list;
    for (const QString& f : folders) {
        LocationEntry e;
        e.path = f;
        e.name = QFileInfo(f).fileName();
        list << e.toMap();
    }
    criteria.insert(searchkeys::kListToScan, list);
    QVariantMap result;
    bool heard = false;
    const auto token = NotificationCenter::distributed().addObserver(
        window, searchkeys::kSearchDidTerminate, ObjectRegistry::idString(window), [&](const Notification& n) {
            result = n.userInfo;
            heard = true;
        });
    engine.prepareToSearchWithDict(criteria);
    waitUntil([&] { return heard; }, 60000);
    engine.waitForSearchThread();
    NotificationCenter::distributed().removeObserver(token);
    if (heardIt)
        *heardIt = heard;
    return result;
}

} // namespace ferrow::test
