#pragma once
// The drawer of a result window: the facts of the one selected found item,
// renaming it, the size of a folder computed in the background, a preview of
// the item, and the data behind the Quick Look window.
//
// This class holds the drawer's state and decisions and runs without a
// display; the dock widget (results/ui/QBZTResultDrawerView) draws what it is
// told through the signals below and hands user actions back here.
//
// Folder sizes: every started job carries its own token. A new selection (or
// switching the size box off) stops the running job; a job writes into the
// cache and the size field only while it is still the newest one, and the
// cache is guarded by a lock.
#include "results/QBZTFoundItem.h"
#include "results/QBZTResultList.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

namespace ferrow {

class QBZTResultList;

// One font of a font file, as the font sample draws it.
struct QBZTFontSampleBlock {
    QString family;
    QString styleName;
    QString displayName;
    QStringList lines;   // the sample lines, each drawn at 24 points
};

// What the preview area shows.
struct QBZTPreviewState {
    enum class Kind { None, Icon, Font, Text, Image, Media, Anyway };
    Kind kind = Kind::None;
    QImage image;                            // Icon, Image
    QString text;                            // Text (plain text, never rich text)
    QString textNote;                        // Text: where a long text was cut, else empty
    QList<QBZTFontSampleBlock> fontBlocks;   // Font
    QString anywayText;                      // Anyway: the message
    QString mediaPath;                       // Media
    bool showSongInfo = false;               // Media: an MP3 or AAC file
};

// The facts of the item on show.
struct QBZTDrawerFacts {
    QImage icon;          // 48 x 48
    QString name, kind, created, modified, size;
    bool isPlainFolder = false;   // the folder-size box instead of the size label
    // The file went after the search: kind holds the message, storedPath
    // where the item was found.
    bool isGone = false;
    QString storedPath;
    // Photo facts.
    QString dateTaken, pixels, orientation, latitude, longitude, camera;
    bool hasPhoto = false;
    // Song facts.
    QString songName, artist, album, genre, time, bitRate;
    QImage cover;
    bool hasSong = false;
};

class QBZTResultDrawer : public QObject {
    Q_OBJECT
public:
    // windowId: the result window's identity on the bus (its windowIdString);
    // selections posted under it ("selectionDidChange") are not observed here,
    // the view calls showExtraInfoForItem.
    explicit QBZTResultDrawer(QObject* parent = nullptr);
    ~QBZTResultDrawer() override;

    // ---- Selection ---------------------------------------------------------
    // The items on show; flag is the message key used when there is not
    // exactly one ("isEmptySelection", "isMultipleSelection").
    void showExtraInfoForItem(const FoundItemList& items, const QString& flag, QBZTResultList* delegate);
    const FoundItemList& currItems() const { return currItems_; }
    QBZTResultList* listDelegate() const { return listDelegate_; }
    // The path of the first item on show, empty without items.
    QString path() const;

    // ---- State the view draws ------------------------------------------------
    bool isEmptyView() const { return isEmptyView_; }
    QString infoString() const { return infoString_; }
    const QBZTDrawerFacts& facts() const { return facts_; }
    const QBZTPreviewState& preview() const { return preview_; }
    bool isSpinning() const { return spinning_; }
    bool isShowPreview() const { return isShowPreview_; }
    bool isAutoPlay() const { return isAutoPlay_; }
    bool calcFoldSize() const { return calcFoldSize_; }
    bool sectionOpen(int tag) const;
    bool isOpen() const { return open_; }

    // ---- Drawer -----------------------------------------------------------------
    // The toolbar's Info item: toggles the drawer and stores "Is Open".
    void toolBarInfoAction();
    void openDrawer();
    void setOpen(bool open);
    // The content size stored in "Result Drawer Settings" ("Drawer Size").
    QSize drawerSize() const;
    void drawerWillResizeContents(const QSize& size);
    // The drawer's window closes.
    void windowWillClose();

    // ---- Check boxes and sections --------------------------------------------
    // tag 0: "Show Preview", tag 1: "Auto Play". Reaches every drawer.
    void checksAction(int tag, bool on);
    void calcSizeAction(bool on);
    // tag 1 attributes, 2 photo, 3 options.
    void disclosureAction(int tag, bool open);

    // ---- Renaming ----------------------------------------------------------------
    // The name field's action. Answers whether the item changed.
    bool renameAction(const QString& newName);
    bool renameFile(const FoundItemPtr& item, const QString& newName);
    // The checks of a typed name: the error key ("BadFileNameErr") or "".
    static QString checkNewName(const QString& newName);
    // Renames the file at path to newName in its folder without ever
    // replacing an existing item. 0 on success, else an errno value
    // (EEXIST: the name is taken; EINVAL/ENOSYS: the file system cannot
    // rename without replacing).
    static int renameNoReplace(const QString& path, const QString& newName);

    // ---- Folder sizes ------------------------------------------------------------
    // The cache entry {"size", "folders", "files"} of an item, empty when none.
    QVariantMap folderSizeEntry(const FoundItemPtr& item) const;
    // Whether a folder-size job is running.
    bool isSearching() const;
    // The size of the date fields: the dates are fitted to it (a wide drawer
    // shows the time too); datesChanged tells the new texts.
    void setDateFieldSize(const QSizeF& size);
    QSizeF dateFieldSize() const { return dateFieldSize_; }
    // Test seam: run by a folder-size job's thread before it walks the
    // folder (a test holds the job there).
    static void setFolderWalkWillStart(std::function<void()> hook);

    // ---- Previews ------------------------------------------------------------------
    // The limit of previews in bytes: SizeDivider()^2 x "Max size to preview".
    static quint64 previewLimit();
    // Whether a large item must wait for "show anyway" (NO for folders,
    // aliases, media, movies, applications, fonts and disk images).
    static bool isNotRightItem(QBZTFoundItem& item);
    // The preview-anyway button.
    void anywayAction();
    // The preview of an item, by the rules in order.
    QBZTPreviewState previewForItem(QBZTFoundItem& item);
    // A font file's sample, one block per font in it; empty when the file
    // holds no font that can be read.
    static QList<QBZTFontSampleBlock> fontPreviewWithPath(const QString& path);
    // The plain text of a file, at most maxBytes, decoded as UTF-8 (bad bytes
    // replaced); null when it cannot be read.
    // The text preview never holds more than this many bytes.
    static constexpr quint64 kTextPreviewCap = quint64(64) * 1024 * 1024;
    // *cut: the file holds more than was read.
    static QString plainTextOfFile(const QString& path, quint64 maxBytes, bool* cut = nullptr);

    // ---- Quick Look --------------------------------------------------------------
    void quickLookAction();
    bool quickLookShown() const { return quickLookShown_; }
    int indexOfCurrentURL() const { return indexOfCurrentURL_; }
    void setIndexOfCurrentURL(int index);
    int numberOfPreviewItems() const { return int(currItems_.size()); }
    FoundItemPtr previewItemAtIndex(int index);
    // Another application became active (hide) or the result window became
    // key again (show).
    void applicationDidDeactivate();
    void windowDidBecomeKey();

    // Every drawer of the process hears "checkPreviewDidTouched".
    static const QString kCheckPreviewNotification;

signals:
    // Only the date texts changed (the fields were resized).
    void datesChanged();
    void contentChanged();    // the empty view or the facts
    void sizeTextChanged();
    void previewChanged();
    void checksChanged();
    void openChanged();
    void quickLookChanged();
    // The name field shows this text (after a refused or failed rename).
    void nameFieldReset(const QString& name);
    void beepRequested();

private:
    struct SizeJob;

    void setInfoToEmptyWithFlag(const QString& flag);
    void setGenericInfoForItem(const FoundItemPtr& item);
    void showExifItemInfo(QBZTFoundItem* item);
    void setDateTexts(QBZTFoundItem& item);
    void setTagInfo(QBZTFoundItem& item);
    void setHeaderInfo(QBZTFoundItem& item);
    void runPreviewDecision(const FoundItemPtr& item);
    void initializeViews();
    void startCalcFolderSize(const FoundItemPtr& item);
    void stopSizeJob();
    void finishSizeJob(quint64 token, const FoundItemPtr& item, bool stored);
    void updateProgressStatus();
    void showSizeEntry(const QVariantMap& entry);
    void checkPreviewDidTouched(const QVariantMap& userInfo);
    void storeDrawerDict();
    QString sizeText(quint64 size) const;
    static QString unknownIfEmpty(const QString& text);

    FoundItemList currItems_;
    QPointer<QBZTResultList> listDelegate_;
    QBZTDrawerFacts facts_;
    QBZTPreviewState preview_;
    QString infoString_;
    QVariantMap drawerDict_;
    bool isEmptyView_ = true;
    bool isShowPreview_ = true;
    bool isAutoPlay_ = false;
    bool calcFoldSize_ = false;
    bool alreadyEmptied_ = false;
    bool showAnyway_ = false;
    bool open_ = false;
    bool spinning_ = false;
    bool spinningAlreadyShown_ = false;
    bool quickLookShown_ = false;
    QSizeF dateFieldSize_{160, 17};
    int indexOfCurrentURL_ = 0;

    // Folder sizes.
    // Shared with the workers, so a worker that ends after the drawer is
    // gone still has its lock and its token to look at.
    struct SizeCache {
        QMutex lock;
        QHash<QString, QVariantMap> dict;   // by cacheKey()
        std::atomic<quint64> newest{0};     // token of the newest job
    };
    static QString cacheKey(const QBZTFoundItem& item);
    std::shared_ptr<SizeCache> cache_ = std::make_shared<SizeCache>();
    std::shared_ptr<SizeJob> job_;
    QTimer progressTimer_;
    qint64 startTimeMs_ = 0;
};

} // namespace ferrow
