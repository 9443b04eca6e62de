#pragma once
// What the library tests share: library files written from the keys the
// libraries use, a scripted alert presenter with the application's
// preferences, and a search whose run is the test's own.
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace ferrow::test::library {

// A file URL as iTunes writes it: "file://localhost" and the path with
// every byte outside the unreserved set percent-escaped (UTF-8).
inline QString fileURL(const QString& path)
{
    return QStringLiteral("file://localhost") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// Answers the alerts from a script and remembers what it was asked.
class ScriptedAlerts : public QBZTAlertPresenter {
public:
    QList<QBAlertRequest> requests;
    int answer = kAlertDefaultReturn;
    int present(const QBAlertRequest& request, QBZTErrorDelegate&) override
    {
        requests.append(request);
        return answer;
    }
    int count(const QString& messageText) const
    {
        int n = 0;
        for (const QBAlertRequest& r : requests)
            n += r.messageText.contains(messageText) ? 1 : 0;
        return n;
    }
};

// A search whose whole run is the given function, with the application's
// preferences (every question shown) and the scripted alerts installed.
class LibrarySearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs = QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.librarytest")}, &prefsDelegate);
        ASSERT_TRUE(prefs);
        SetGlobalPrefs(prefs.get());
        QBZTErrorDelegate::sharedControl().setPresenter(&alerts);
    }
    void TearDown() override
    {
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        SetGlobalPrefs(nullptr);
        QFile::remove(prefs->cfPreferences().filePath());
        prefs.reset();
    }

    // Runs run on the search thread of a search with the criteria dict and
    // waits (serving the main thread) until the search has ended.
    std::unique_ptr<QBZTSearchController> search(const QVariantMap& criteria,
                                                 std::function<void(QBZTSearchController&)> run)
    {
        auto c = QBZTSearchController::initWithObject(&window, &progress);
        c->setSearchRunner(std::move(run));
        EXPECT_TRUE(c->prepareToSearchWithDict(criteria));
        EXPECT_TRUE(test::waitUntil([&] { return c->isFinished(); }, 30000));
        c->waitForSearchThread();
        return c;
    }

    // The first-pass queue of c, taken over (oldest first).
    static std::vector<SearchItemInfo> takeQueue(QBZTSearchController& c)
    {
        std::vector<SearchItemInfo> items;
        QMutexLocker lock(&c.notificationLock);
        while (!c.itemInfoCStyle.empty()) {
            items.push_back(std::move(c.itemInfoCStyle.back()));
            c.itemInfoCStyle.pop_back();
        }
        return items;
    }

    QBFerrowAppPreferences prefsDelegate;
    std::unique_ptr<QBZTPreferences> prefs;
    ScriptedAlerts alerts;
    QObject window;
    test::records::ProgressStandIn progress;
    test::TempTree tree;
};

// Criteria of a duplicate search by name: nothing for the first-pass filter
// to refuse, so every gathered file reaches the first-pass queue.
inline QVariantMap nameCriteria(QVariantMap extra = {})
{
    extra.insert(QStringLiteral("isName"), true);
    extra.insert(QStringLiteral("nameStruct"), QVariantMap{{QStringLiteral("isSame"), true}});
    return extra;
}

// The iApps preferences of the test's home, removed by the destructor.
class IAppsPreferences {
public:
    explicit IAppsPreferences(const QVariantMap& values)
    {
        path_ = paths::home() + QStringLiteral("/Library/Preferences/com.apple.iApps.plist");
        QDir().mkpath(QFileInfo(path_).path());
        EXPECT_TRUE(plist::writeFile(path_, values, plist::Format::Binary));
    }
    ~IAppsPreferences() { QFile::remove(path_); }

private:
    QString path_;
};

// The names held by a tree of library files, sorted.
inline QStringList treeNames(const FSRefTree* root)
{
    QStringList names;
    std::vector<const FSRefTree*> pending{root};
    while (!pending.empty()) {
        const FSRefTree* n = pending.back();
        pending.pop_back();
        if (!n)
            continue;
        names << n->object.toString();
        pending.push_back(n->left.get());
        pending.push_back(n->right.get());
    }
    names.sort();
    return names;
}

} // namespace ferrow::test::library
