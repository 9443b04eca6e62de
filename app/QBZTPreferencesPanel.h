#pragma once
// The preferences window's controller: it shows seven preferences in their
// controls, commits them on Done and tells the other windows what changed,
// resets the do-not-show-again answers, opens the web pages, and runs the
// update check through the update checker beside the program.
//
// Runs without a display: the controls' states live here (Controls); the
// window in ui/QBZTPreferencesWindow.h shows them and writes the user's
// changes back.
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QDate;

namespace ferrow {

class QBZTPreferences;

class QBZTPreferencesPanel : public QObject {
    Q_OBJECT
public:
    // A pop-up item: its title and its tag (the stored value).
    struct PopupItem {
        QString title;
        int tag = 0;
    };
    // The controls' states. A pop-up's selection is an index into its items,
    // -1 for none. appSupport is absent when the layout has no such box.
    struct Controls {
        int securityTrash = -1;
        bool ferrowLabel = false;
        std::optional<bool> appSupport = false;
        bool writeLog = false;
        bool sizeFolders = false;
        int fileLimit = -1;
        bool checkForUpdate = false;
    };
    // A web page of the pop-up: its title and address.
    struct WebPage {
        QString title;
        QString address;
    };

    // Tab identifiers.
    static inline const QString kGeneralPane = QStringLiteral("general");
    static inline const QString kWarningsPane = QStringLiteral("warnings");
    static inline const QString kUpdatePane = QStringLiteral("update");

    // prefs: the preferences controller (GetGlobalPrefs() when null).
    explicit QBZTPreferencesPanel(QBZTPreferences* prefs = nullptr, QObject* parent = nullptr);
    ~QBZTPreferencesPanel() override;

    static const QList<PopupItem>& securityTrashItems();
    static const QList<PopupItem>& fileLimitItems();
    const QList<WebPage>& webPages() const { return webPages_; }

    Controls& controls() { return controls_; }
    const Controls& controls() const { return controls_; }
    // Whether the layout has the "Show Applications Support" box (it has).
    void setHasAppSupportCheck(bool has);

    // Sets every control from the stored values, selects the pane with that
    // identifier (none: the current one), and asks the window to show itself
    // centred, in front, as key window (showRequested).
    void showPanelAndShowPane(const QString& paneIdentifier = {});
    // Commits and closes.
    void doneAction();
    // The window closes another way: nothing is stored.
    void windowWillClose() {}
    // Sets the do-not-show-again keys back to YES and saves.
    void resetWarningsAction();
    // Opens the address of the web page at that index of the pop-up.
    void gotoAction(int index);
    // Opens the bug-report page.
    void bugAction();
    // Opens the address with the desktop's browser.
    void goTo(const QString& address);

    // Check Now: a check whose outcome is shown, then "Last Checked Date".
    void checkNowAction();
    void setIsCheckNow(bool isCheckNow) { isCheckNow_ = isCheckNow; }
    bool isCheckNow() const { return isCheckNow_; }
    // Starts the update checker unless a check runs already.
    void startCheckUpdate();
    bool qbUpdateIsWorking() const { return qbUpdateIsWorking_; }
    bool upSpinning() const { return upSpinning_; }
    // The seven arguments of the update checker, in order.
    QStringList updateHelperArguments() const;
    // The update checker's path (default: ferrow-update beside the program).
    QString updaterPath() const;
    void setUpdaterPath(const QString& path) { updaterPath_ = path; }

    // The start (local midnight) of the last day of today's month, in
    // seconds since 1 January 2001 (UTC).
    static double currDateToCheckUpdate();
    static double currDateToCheckUpdate(const QDate& today);

    // The answers of the update checker, as the bus delivers them.
    void noUpdateWereFounds(const QString& text);
    void checkDidTerminateForUI();

    // Turns the checker's standard output into the name and text of its
    // answer; false when the output holds no valid answer.
    static bool parseUpdaterAnswer(const QByteArray& output, QString* name, QString* text);

    // Where addresses go (default: QDesktopServices::openUrl).
    void setUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }
    // The short version shown and sent (default: the build's).
    void setVersion(const QString& version) { version_ = version; }
    QString version() const { return version_; }

signals:
    void showRequested(const QString& paneIdentifier);
    void controlsChanged();
    void closeRequested();
    void spinningChanged(bool spinning);

private:
    QBZTPreferences* prefs() const;
    void readControls();
    void storeFiveValues();
    void announceAppSupportChange();
    void observeUpdaterAnswers();
    void stopObservingUpdaterAnswers();
    void setSpinning(bool on);
    void updaterFinished();

    QBZTPreferences* prefs_ = nullptr;
    Controls controls_;
    bool hasAppSupportCheck_ = true;
    QList<WebPage> webPages_;
    bool qbUpdateIsWorking_ = false;
    bool isCheckNow_ = false;
    bool upSpinning_ = false;
    QPointer<QProcess> updater_;
    QByteArray updaterOutput_;
    QString updaterPath_;
    QString version_;
    std::function<void(const QUrl&)> openUrl_;
};

} // namespace ferrow
