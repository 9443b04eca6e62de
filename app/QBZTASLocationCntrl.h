#pragma once
// The controller of the application-library row of the locations list: it
// finds which of iTunes, iPhoto, Aperture and Mail are installed, builds the
// row's entry of the list to scan (one kind of library: music, images or
// mail), puts a stored entry back, checks each application before its
// library is searched (version, running state, the restart and close
// questions) and keeps the list of excluded libraries with its pop-up.
//
// Runs without a display; the row's widget (app/ui/QBZTASLocationWidget.h)
// shows the row and the exclusion pop-up and forwards the user's clicks.
#include "app/ApplicationProcess.h"
#include "app/LocationRowController.h"
#include "app/QBZTASLocation.h"

#include <QIcon>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <functional>

namespace ferrow {

class QBZTASLocationCntrl : public LocationRowController {
    Q_OBJECT
public:
    using Tag = QBZTASLocation::Tag;

    // One item of the exclusion pop-up's menu.
    struct PopupItem {
        enum Kind { Title, Heading, Library, Separator, RestoreAll };
        Kind kind = Library;
        QString title;
        QString iconPath;       // the application whose icon the item shows
        bool enabled = true;
        QVariantMap represented; // {"tag", "index"} of a library item
    };

    // Loads the row and sets it up; null when the row cannot be built.
    static QBZTASLocationCntrl* init(QObject* parent = nullptr);
    ~QBZTASLocationCntrl() override;

    // The bus identity of the row's window (set by the list before
    // installNotification).
    void setWindowIdString(const QString& id);
    QString windowIdString() const { return windowIdString_; }
    // Starts following the row's "appsSupportWasTouched".
    void installNotification();

    // ---- LocationRowController ----
    QBZTScanListSuperview* locationView() const override;
    QBZTASLocation* asLocationView() const { return view_; }
    // The ApplicationLocationEntry, {"error": YES}, or empty (nil).
    QVariantMap locationToSearch(bool showFeedback) override;
    bool isDisk() const override { return false; }
    bool isApplicationRow() const override { return true; }
    void setTriangleEnabled(bool on) override;
    // Unticks the five applications (the value is not used); with
    // needsUpdate the change is announced once, for Mail.
    void setLocationCheckValue(bool on, bool needsUpdate) override;
    bool isSelected() const override;
    void setIsSelected(bool on) override;
    int changeViewInSmallSize(bool small, bool animate) override;

    // ---- Availability ----
    bool iTunesIsAvailable() const { return available_[Tag::kITunes]; }
    bool iPhotoIsAvailable() const { return available_[Tag::kIPhoto]; }
    bool apertureIsAvailable() const { return available_[Tag::kAperture]; }
    bool mailIsAvailable() const { return available_[Tag::kMail]; }
    QString iconPath(int tag) const;
    int apertureVersion() const { return apertureVersion_; }

    // ---- Stored values ----
    void setLocation(const QVariantMap& entry);
    void setExcludedApps(const QVariantList& records);
    void setLocationCheckValue(bool on, int tag, bool needsUpdate);
    void sendANotificationForLastUncheckedBtn();

    // ---- Exclusions ----
    void excludeAction(int tag);
    // represented: a library item's {"tag", "index"}; null restores all.
    void restoreExcludedAction(const QVariantMap* represented);
    void restoreAsLocationCheckWithTag(int tag);
    void excludedCheckAction() { view_->excludedCheckAction(); }
    // The exclusions to store beside a list; empty (nil) when none.
    QVariantList excludedAppItems();
    const QVariantList& excludedItems() const { return excludedItems_; }
    bool excludeButtonEnabled(int tag) const;
    bool excludedPopupHidden() const { return excludedItems_.isEmpty(); }
    // The pop-up's menu, rebuilt just before it pops up.
    QList<PopupItem> excludedPopupWasTouched();
    void appsSupportWasTouched(const QVariantMap& userInfo);

    // ---- Application checks before a search ----
    bool checkiTunes(bool feedback);
    bool checkiPhoto(bool feedback);
    bool checkAperture(bool feedback);
    bool isiTunesTheRightVersion() const;
    bool isiPhotoTheRightVersion() const;
    bool isApertureTheRightVersion() const;
    bool closeiTunesWasAsked() const { return closeWasAsked_[Tag::kITunes]; }
    bool closeiPhotoWasAsked() const { return closeWasAsked_[Tag::kIPhoto]; }
    bool closeApertureWasAsked() const { return closeWasAsked_[Tag::kAperture]; }
    // The questions.
    void askForCloseiTunes(const apps::ProcessIdentity& process);
    void askForCloseiPhoto(const apps::ProcessIdentity& process);
    void askForDownloadiTunes();
    void wrongAperture();
    // Ends the process (guarded); false, after telling the user, when it did
    // not end.
    bool closeProcess(const apps::ProcessIdentity& process, const QString& appName);

    // How the iTunes download page is opened (the program: the desktop's
    // browser). The page's address is the preference "iTunes Download Page".
    using UrlOpener = std::function<void(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);
    static QUrl iTunesDownloadPage();

    // The row's title as laid out.
    QString originalName() const { return originalName_; }

private:
    QBZTASLocationCntrl(QObject* parent);
    bool ASLocations();
    void findApplications();
    QString libraryPathForTag(int tag) const;
    bool checkLibraryApplication(int tag, bool feedback);
    bool runningApertureCheck(bool feedback, bool rightVersion, const apps::ProcessIdentity& process);
    bool askForRestart(int tag, const apps::ProcessIdentity& process);
    void launch(int tag);
    QVariantMap musicShape(bool iTunes, const QString& library) const;
    QVariantMap imagesShape(bool iPhoto, bool aperture, const QString& iPhotoLibrary,
                            const QString& apertureLibrary) const;
    QVariantMap mailShape(const QString& mailFolder) const;
    void setExcludeButtonEnabled(int tag, bool on);

    QBZTASLocation* view_ = nullptr;
    QString windowIdString_;
    bool observing_ = false;
    std::array<QString, 6> iconPaths_;
    std::array<bool, 6> available_{};
    std::array<bool, 6> closeWasAsked_{};
    std::array<bool, 6> excludeEnabled_{};
    QVariantList excludedItems_;
    int apertureVersion_ = 0;
    QString originalName_;
};

} // namespace ferrow
