#pragma once
// Fixtures of the basket-column tests: published preferences, a scripted
// alert presenter, a real duplicates search over folders, and a result window
// with its basket column.
#include "PreferenceFixtures.h"
#include "SearchFixtures.h"
#include "TestSupport.h"

#include "baskets/QBZTBasketCntrl.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace ferrow::test::baskets {

// The basket tests' preferences, those of a fresh user.
class Preferences : public TestPreferences {
public:
    Preferences()
        : TestPreferences(QStringLiteral("org.ferrow.basketstest"), File::Fresh)
    {
    }
};

class Presenter : public QBZTAlertPresenter {
public:
    Presenter() { QBZTErrorDelegate::sharedControl().setPresenter(this); }
    ~Presenter() override { QBZTErrorDelegate::sharedControl().setPresenter(nullptr); }
    int present(const QBAlertRequest& r, QBZTErrorDelegate&) override
    {
        requests.append(r);
        return answer;
    }
    QList<QBAlertRequest> requests;
    int answer = kAlertDefaultReturn;
};

// A same-content search of the folders, run to its end.
class Search : public QObject, public SilentSearchProgress {
public:
    explicit Search(const QStringList& folders)
    {
        engine = QBZTSearchController::initWithObject(this, this);
        result = searchToTheEnd(*engine, this, folders, sameContentCriteria(), &heard);
    }

    std::unique_ptr<QBZTSearchController> engine;
    QVariantMap result;
    bool heard = false;
};

// Two folders, three duplicate groups across them, one unique file.
inline QStringList twoFolders(TempTree& tree)
{
    tree.file("A/one.txt", QByteArray("first group\n").repeated(50));
    tree.file("B/one copy.txt", QByteArray("first group\n").repeated(50));
    tree.file("A/two.txt", QByteArray("second group\n").repeated(70));
    tree.file("A/sub/two.txt", QByteArray("second group\n").repeated(70));
    tree.file("B/two.txt", QByteArray("second group\n").repeated(70));
    tree.file("B/three.bin", QByteArray("third\n").repeated(90));
    tree.file("B/three again.bin", QByteArray("third\n").repeated(90));
    tree.file("A/alone.txt", "unique\n");
    return {tree.at("A"), tree.at("B")};
}

// A result window with its basket column, showing a result.
class Window {
public:
    explicit Window(const QVariantMap& result)
    {
        InstallSmartBasketPanel();
        QBZTBasketColumnView::installInResultWindows();
        window = std::make_unique<QBZTResultWindow>();
        column = qobject_cast<QBZTBasketColumnView*>(window->basketColumn());
        window->panel().showResult(result);
    }
    ~Window()
    {
        if (auto* c = window->panel().foundItemsController())
            c->waitForThreads();
        window->panel().setShowWindowTerminated(true);
        window.reset();
    }
    QBZTBasketCntrl& baskets() { return column->column(); }
    bool loaded()
    {
        return waitUntil(
            [this] {
                QBZTFoundItemsController* c = window->panel().foundItemsController();
                return c && c->loadingIsComplete();
            },
            20000);
    }
    std::unique_ptr<QBZTResultWindow> window;
    QBZTBasketColumnView* column = nullptr;
};

// What most window tests start from: the published preferences and the two
// folders searched.
struct TwoFoldersSearched {
    Preferences prefs;
    TempTree tree;
    Search search{twoFolders(tree)};
};

// A result window with its basket column over the two folders searched
// (loaded() waits for its items).
struct TwoFolderWindow : TwoFoldersSearched, Window {
    TwoFolderWindow()
        : Window(search.result)
    {
    }
};

} // namespace ferrow::test::baskets
