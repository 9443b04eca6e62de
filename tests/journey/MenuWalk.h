#pragma once
// The menu walk: every item of the menu bar and of the windows' context menus
// is chosen once, the way a person chooses it, and what it did is seen from
// the outside: a window, sheet, panel or alert that opened (closed again at
// once), a change of the windows' visible state, of the menus, of the
// clipboard, a notification, a beep or a link handed to the desktop. An
// enabled item that does none of these did nothing.
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>

class QMenu;
class QMenuBar;
class QTimer;

namespace ferrow::journey {

// What the program shows and holds, as seen from outside.
struct Snapshot {
    QString widgets;  // visible windows with their visible children and states
    QString menus;    // every menu bar model: titles, checks, enabled states
    QString clipboard;
    int beeps = 0;
    int notifications = 0;
    int links = 0;
    bool operator==(const Snapshot&) const = default;
    QStringList differences(const Snapshot& after) const;
};

// What choosing one item did.
struct Outcome {
    QStringList opened;      // windows, sheets, panels and alerts it opened
    QStringList notClosed;   // of those, the ones that would not close
    QStringList changes;     // what else changed
    QStringList posted;      // the names of the notifications it posted
    bool didSomething() const { return !opened.isEmpty() || !changes.isEmpty(); }
};

class MenuWalker : public QObject {
    Q_OBJECT
public:
    MenuWalker();
    ~MenuWalker() override;

    // Menu items whose enabled state follows the world outside the program
    // (not counted as a change).
    QStringList volatileItems;

    // Windows that stay open through the walk (never closed by it).
    void keepOpen(QWidget* w) { kept_.append(w); }

    // The settled state of the program.
    Snapshot snapshot() const;

    // Runs one choice: `choose` triggers the item; every window it opens is
    // noted and closed again; the program is let become idle before and after.
    Outcome run(const std::function<void()>& choose);

    // Opens a pop-up menu with `open` (a context-menu event or request) and
    // answers its items' texts and enabled states ("" for a separator,
    // "▸ " before a submenu's title). The menu is closed again.
    struct PopupItem {
        QString text;
        bool enabled = false;
        bool submenu = false;
        bool separator = false;
    };
    QList<PopupItem> listPopup(const std::function<void()>& open);
    // Opens the pop-up again and chooses its item `index` with the keyboard.
    Outcome choosePopupItem(const std::function<void()>& open, int index);

    // Counted by the test's hooks on the notification centres and the
    // desktop's link handlers.
    std::atomic<int> notifications{0};
    // Called by the hooks on any thread.
    void noteNotification(const QString& name);
    std::atomic<int> links{0};
    QStringList linksOpened;
    // A file where the stand-ins of the desktop's launchers (xdg-open) write
    // one line per launch.
    QString launchLog;
    QStringList launches() const;

public slots:
    // The desktop's handler of links: counted, never opened.
    void openLink(const QUrl& url);

private:
    void watch();
    // Turns the event loop until the program is idle (see its definition),
    // what it shows unchanged for quietMs at the end.
    void settleUntilIdle(int quietMs = 0);
    // After a choice: long enough for a worker's answer or a launcher's line.
    static constexpr int kQuietAfterChoiceMs = 100;
    qsizetype postedCount();
    QMenu* waitForPopup(int ms);
    static QString describeWindow(QWidget* w);

    QList<QPointer<QWidget>> kept_;
    QMutex postedMutex_;
    QStringList posted_;
    QSet<QWidget*> before_;
    Outcome* current_ = nullptr;
    QTimer* watcher_ = nullptr;
    bool busy_ = false;
};

// The Qt warnings logged since the walk began (the offscreen platform's own
// notes about what it cannot do are not the program's and are left out).
void StartLogCapture();
QStringList CapturedWarnings();
void StopLogCapture();

// Menu item texts as a person reads them: no accelerator marks, no indent.
QString plainText(const QString& text);

} // namespace ferrow::journey
