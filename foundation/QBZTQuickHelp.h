#pragma once
// The quick help: a getting-started panel for new users and a tip panel for
// result windows, each shown until the user turns it off ("Open Getting
// Started Panel", "Open Result Tip Panel"), and the two manuals.
//
// One process-wide instance. The panels are reached through QBZTQuickHelpView,
// which the widgets in ui/QBZTQuickHelpPanels.h implement; without an
// installed view maker there is no instance and callers do nothing.
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace ferrow {

class QBZTQuickHelpView {
public:
    enum Panel { GettingStarted, ResultTip };
    virtual ~QBZTQuickHelpView() = default;
    virtual bool isVisible(Panel panel) const = 0;
    virtual void centre(Panel panel) = 0;
    // In front; as key window when key is true.
    virtual void orderFront(Panel panel, bool key) = 0;
    virtual void close(Panel panel) = 0;
    // The tip panel's "Do not show this again" box.
    virtual bool doNotShowAgainChecked() const = 0;
};

class QBZTQuickHelp : public QObject {
    Q_OBJECT
public:
    using ViewMaker = std::function<std::unique_ptr<QBZTQuickHelpView>(QBZTQuickHelp&)>;
    // Installs what builds the panels ("QuickHelp"); set once at start-up.
    static void setViewMaker(ViewMaker maker);

    // The instance, made on first use; null when the panels cannot be built.
    static QBZTQuickHelp* sharedControl();
    // Drops the instance (tests, quit).
    static void releaseSharedControl();

    // Basic mode: shows the panel once. Advanced mode: never shows it and
    // turns its preference off.
    void showGettingStartedPanel();
    // Shows the panel once, whatever the mode.
    void showStandardGettingStartedPanel();
    // Shows the tip while its preference is on; a visible tip only comes to
    // the front.
    void showResultTipPanel();
    // Tag 3: the tip's close button (stores the box); tag 1: the
    // getting-started panel's close button; other tags nothing.
    void closeAction(int tag);
    // Tag 1 the quick-start page, tag 2 the user manual; other tags, or a
    // missing file, nothing.
    void helpAction(int tag);

    // The manuals' paths beside the program (empty when absent).
    static QString quickStartGuidePath();
    static QString userManualPath();
    // Where the manuals go (default: QDesktopServices::openUrl).
    void setUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }
    // The opener every new instance starts with (the desktop's by default).
    static void setDefaultUrlOpener(std::function<void(const QUrl&)> opener);

    QBZTQuickHelpView* view() const { return view_.get(); }

private:
    QBZTQuickHelp() = default;
    ~QBZTQuickHelp() override;
    void showGettingStartedAndTurnOff();

    std::unique_ptr<QBZTQuickHelpView> view_;
    std::function<void(const QUrl&)> openUrl_;
};

} // namespace ferrow
