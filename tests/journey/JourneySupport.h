#pragma once
// The journey's fixture, its listings and the steps a person takes through the
// real windows.
#include "app/QBFerrowApp.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBZTSearchProgressSheet.h"
#include "app/ui/QBZTSearchWindow.h"
#include "platform/PathBytes.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTResultWindow.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QStringList>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace ferrow::journey {

// One entry of a listing: kind, mode, size, checksum (files) or target
// (links), and the extended attributes (names and values) of files and folders.
struct Entry {
    char kind = '?'; // f, d, l
    unsigned mode = 0;
    qint64 size = 0;
    QByteArray digest;
    QByteArray target;
    QByteArray attributes;
    bool operator==(const Entry& o) const
    {
        return kind == o.kind && mode == o.mode && size == o.size && digest == o.digest && target == o.target
               && attributes == o.attributes;
    }
};
// Relative path (bytes) -> entry.
using Listing = QMap<QByteArray, Entry>;
Listing listTree(const QString& root);
QString describe(const QByteArray& rel, const Entry& e);

// The fixture: the true duplicate groups (relative byte paths).
struct Fixture {
    QList<QList<QByteArray>> groups;
    int duplicateItems() const;
    int groupCount() const { return int(groups.size()); }
};
Fixture makeFixture(const ferrow::test::TempTree& tree);

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QBZTSearchPanel* openSearchWindow();
    static QBZTSearchWindow* searchWindowOf(QBZTSearchPanel* p);
    void switchToAdvanced(QBZTSearchPanel* p);
    void tickSameContentOnly(QBZTSearchPanel* p);
    void chooseOnlyLocation(QBZTSearchPanel* p, const QString& folder);
    QBZTResultWindow* pressSearchAndWaitForResults(QBZTSearchPanel* p, int windowsBefore = 0);
    // After a search of p ended: its newest result window once it is shown,
    // when p has more than windowsBefore (at most 10 s); else null.
    static QBZTResultWindow* newestShownResultWindow(QBZTSearchPanel* p, qsizetype windowsBefore);
    // Whether r's items are loaded and its list's job ended (at most 20 s).
    static bool resultIsLoaded(QBZTResultWindow* r);
    void expectGroups(QBZTResultWindow* r, const Fixture& fx, const ferrow::test::TempTree* where = nullptr);
    void expectBuiltInBaskets(QBZTResultWindow* r, const Fixture& fx);
    void chooseAllButOneBasket(QBZTResultWindow* r, const Fixture& fx);
    void trashShownItems(QBZTResultWindow* r, const Fixture& fx);
    void expectOneLeftOfEachGroup(const Listing& before, const Listing& after, const Fixture& fx);
    void expectTrashHolds(const Listing& before, const Listing& after, const Fixture& fx);
    void restoreTheJob(QBZTSearchWindow* w);
    // Result > Move… of the shown items to destination, through the menu and
    // the options sheet.
    static void moveShownItems(QBZTResultWindow* r, const QString& destination);
    static void expectSameListing(const Listing& a, const Listing& b);
    // The window brought to the front, once it is the active one (at most 2 s).
    static void activate(QWidget* w);
    // The menu-bar action at a path of titles (menu, submenus, item), each
    // menu brought up to date on the way as when it opens; null when a step
    // is missing.
    static QAction* menuBarAction(QMenuBar* bar, const QStringList& path);
    // The result window of a search for same content in `folder`, started in
    // a new search window with the Search button.
    QBZTResultWindow* searchSameContentIn(const QString& folder);
    // Rows selected in the result list, the focus in the list.
    static void selectRows(QBZTResultWindow* r, const QList<int>& rows);
    // The all-items basket shown again, clicked as a person does after an
    // entry that made a basket and showed it.
    static void showAllItems(QBZTResultWindow* r);
    // A saved result "Reopened" of two copies, small's d/a.txt and
    // d/b.txt, at small's r.ztli: its path, or nothing when it cannot be
    // written.
    QString writeSavedResultOfTwoCopies();

    // Alerts the program showed; each is answered with its default button.
    QStringList alerts;
    QTimer* alertWatcher = nullptr;
    std::unique_ptr<QBFerrowApp> app_;
    ferrow::test::TempTree tree;
    ferrow::test::TempTree small;
};

} // namespace ferrow::journey
