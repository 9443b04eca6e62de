#pragma once
// The library lists of the smart-basket Misc pane: the iTunes playlists,
// iPhoto albums, Aperture albums and projects and Mail mailboxes that hold
// found items of the result window, one list per is-in row.
//
// A list is built on a worker thread of its own, privately, and handed
// finished to the main thread; no outline ever reads a list being filled.
// The loading state (working, stop request, was stopped, the stop mark of
// the list's header, saved choices waiting for the list) is kept per list,
// so lists never stop, mark or enable each other. A list that is stopped,
// or whose owner is gone, is dropped.
//
// Lists are keyed by the tag of their row: 8 iTunes, 12 iPhoto, 14 Aperture,
// 16 Mail (10, the iPod, has no list). A list's top-level entries are
// mutable dictionaries {"name", "check", "isFolder", "child", "id",
// "isMainLibrary"}; the first entry is the main library's. "child" holds the
// found items (QVariant of FoundItemPtr).
#include "results/QBZTFoundItem.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace ferrow {

namespace sblists {
inline constexpr int kiTunesTag = 8;
inline constexpr int kiPodTag = 10;
inline constexpr int kiPhotoTag = 12;
inline constexpr int kApertureTag = 14;
inline constexpr int kMailTag = 16;
// The tags of the rows that have a list, in row order.
inline constexpr int kListTags[] = {kiTunesTag, kiPhotoTag, kApertureTag, kMailTag};
inline bool hasList(int tag)
{
    return tag == kiTunesTag || tag == kiPhotoTag || tag == kApertureTag || tag == kMailTag;
}
// The deepest folder level of a Mail account that is walked.
inline constexpr int kMailMaxDepth = 32;
} // namespace sblists

// One finished list: the root's top-level entries and, in parallel, each
// entry's icon (a resource name such as "MBiTunes7Playlist", an image file
// path, or empty for none).
struct SBLibraryList {
    QVariantList entries;
    QStringList icons;

    int count() const { return int(entries.size()); }
    QVariantMap entry(int row) const { return entries.value(row).toMap(); }
    void setCheck(int row, int check);
    // The list in the stored form: one root node {"folder": "Root",
    // "check": 0, "isFolder": YES, "child": entries}.
    QVariantList asArray() const;
};
using SBLibraryListPtr = std::shared_ptr<SBLibraryList>;

// What the workers read. The defaults are the real readers; tests and the
// benchmark give their own. Every function may be called on a worker thread.
struct SBLibraryReaders {
    std::function<QVariant()> iTunesPlaylists;
    std::function<QVariant()> iPhotoAlbums;
    std::function<QVariantList()> apertureAlbums;
    std::function<QString()> apertureAppPath;
    std::function<int()> apertureVersion;
    std::function<QVariantMap()> mailDict;
    std::function<QString()> localAccountFName;
    // The Mail folder (~/Library/Mail); empty when there is none.
    std::function<QString()> mailRoot;

    static SBLibraryReaders real();
};

class QBZTSBLibraryLists : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Built, NoFoundItems, NoLibrary, Stopped };

    // ---- Building (pure: any thread) -------------------------------------------------
    // The stop flag is read after every found item matched and every
    // library entry; a set flag gives Outcome::Stopped and no list.
    static SBLibraryListPtr iTunesList(const QVariant& playlists, const std::optional<FoundItemList>& items,
                                       const std::atomic<bool>& stop, Outcome* outcome = nullptr);
    static SBLibraryListPtr iPhotoList(const QVariant& albums, const std::optional<FoundItemList>& items,
                                       const std::atomic<bool>& stop, Outcome* outcome = nullptr);
    // iconForType: the icon of an "Album Type" (empty: none), asked once
    // per type.
    static SBLibraryListPtr apertureList(const QVariantList& albums, const std::optional<FoundItemList>& items,
                                         const std::function<QString(int albumType)>& iconForType,
                                         const std::atomic<bool>& stop, Outcome* outcome = nullptr);
    // The Mail walk over the accounts of mailDict ("MailAccounts"), inside
    // mailRoot only: no symbolic link is followed, a folder deeper than
    // kMailMaxDepth is not entered, an account path outside mailRoot is
    // skipped.
    static SBLibraryListPtr mailList(const QVariantMap& mailDict, const QString& localAccountFName,
                                     const QString& mailRoot, const std::optional<FoundItemList>& items,
                                     const std::atomic<bool>& stop, Outcome* outcome = nullptr);
    // The icon file of an Aperture "Album Type" inside the application at
    // appPath (empty without an application).
    static QString apertureIconPath(const QString& appPath, int albumType, int libraryVersion);

    // ---- Choosing (pure) ---------------------------------------------------------------
    // The chosen entries of a list (copies), for the row's criterion; with
    // isNot the whole library is never taken.
    static QVariantList appSupportCheckedItemsWithArray(const SBLibraryList* list, bool isNot);
    // A click on an entry's check: 0 or -1 becomes 1, 1 becomes 0; the whole
    // library and single lists exclude each other.
    static void toggleCheck(SBLibraryList& list, int row);
    // Re-ticks a saved choice (entries identified by "id", or the whole
    // library by "isMainLibrary").
    static void chooseAppItems(SBLibraryList& list, const QVariantList& chosenItems);

    // ---- The pane's lists ----------------------------------------------------------------
    // windowObject: the object string of the panel window's local
    // notifications ("enableCreateBtn", "updateAppSuppCriteria").
    explicit QBZTSBLibraryLists(const QString& windowObject, QObject* parent = nullptr);
    // Stops every worker, waits for it and drops its result.
    ~QBZTSBLibraryLists() override;

    void setReaders(const SBLibraryReaders& readers) { readers_ = readers; }
    // The found items of an application by row tag (asked on the main thread
    // when a loading starts).
    using FoundItemsSource = std::function<std::optional<FoundItemList>(int tag)>;
    void setFoundItemsSource(FoundItemsSource source) { foundItems_ = std::move(source); }
    // Whether a row's is-in check is ticked and enabled (the outline's
    // cells follow it).
    void setRowActive(std::function<bool(int tag)> rowActive) { rowActive_ = std::move(rowActive); }
    QString windowObject() const { return windowObject_; }
    void setWindowObject(const QString& object) { windowObject_ = object; }

    // The row's check changed (`prepareToLoadLibrariesWithSender:`): loads,
    // stops or refreshes the row's list.
    void prepareToLoad(int tag, bool checkOn, bool isNot);
    // Stops the loading of one list, or (tag 0) of every list.
    void stopGather(int tag = 0);
    // The row's popup shows "is not" (and is enabled).
    void setIsInIsNot(int tag, bool isNot);
    bool isInIsNot(int tag) const;

    SBLibraryListPtr list(int tag) const;
    bool isLoading(int tag) const;
    bool anyLoading() const;
    bool wasStopped(int tag) const;
    // The header of the list's title column: its title, or "<title> -
    // stopped" after a stopped loading.
    QString headerTitle(int tag) const;
    static QString columnTitle(int tag);

    // The chosen entries of the row's list (empty without a list).
    QVariantList chosenEntries(int tag) const;
    // The outline's check cell of an entry: clickable?
    bool cellEnabled(int tag, int row) const;
    // A click on a check cell (refused when the cell is disabled).
    void clickCheck(int tag, int row);

    // A saved "libArray" waits for its list and is applied when the list is
    // there (at once when it already is, unless the choices are held).
    void restoreSavedChoice(int tag, const QVariantList& libArray);
    bool hasWaitingChoice(int tag) const;
    // While held, saved choices only wait: the panes are being restored and
    // the criteria are not whole yet. Released, the waiting choices whose
    // lists are there are applied.
    void holdChoices(bool on);
    // A saved choice none of whose entries the row's list holds (or whose
    // list did not come): the row selects nothing rather than everything.
    // A click in the list makes a new choice.
    bool savedChoiceLost(int tag) const;

signals:
    void listChanged(int tag);
    void checksChanged(int tag);
    void loadingChanged(int tag, bool loading);
    void headerChanged(int tag);
    void summaryNeedsUpdate();

private:
    struct ListState {
        SBLibraryListPtr list;
        bool working = false;
        bool wasStopped = false;
        bool isNot = false;
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> stop;
        std::optional<QVariantList> waiting;
        bool choiceLost = false;
    };
    ListState& state(int tag) { return states_[tag]; }
    const ListState* findState(int tag) const;
    void load(int tag);
    void handOver(int tag, quint64 generation, SBLibraryListPtr list, bool beep);
    void applyWaitingChoice(int tag);
    void postEnableCreate(bool enable);
    // Runs in the worker.
    static SBLibraryListPtr build(int tag, const SBLibraryReaders& readers,
                                  const std::optional<FoundItemList>& items, const std::atomic<bool>& stop,
                                  Outcome* outcome);

    QString windowObject_;
    SBLibraryReaders readers_;
    FoundItemsSource foundItems_;
    std::function<bool(int)> rowActive_;
    std::map<int, ListState> states_;
    std::vector<std::thread> workers_;
    bool isForSavedBasket_ = false;
    bool held_ = false;
};

} // namespace ferrow
