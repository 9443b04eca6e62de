#pragma once
// The About panel's controller: a splash image over a credits text that
// scrolls by itself, one point per tick, and wraps around. A click on the
// credits closes the panel.
//
// Runs without a display: the panel is reached through QBAboutView, which
// the widget in ui/QBAboutPanel.h implements (tests give a fake one).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;
class QTimer;

namespace ferrow {

// What the controller asks of the panel.
class QBAboutView {
public:
    virtual ~QBAboutView() = default;
    virtual bool isVisible() const = 0;
    // The credits view's document, whose content setupText() replaces.
    virtual QTextDocument* creditsDocument() = 0;
    // Scrolls the credits so that (0, y) is at the top.
    virtual void scrollCreditsTo(int y) = 0;
    // The credits text's height and its viewport's height, in points.
    virtual int creditsHeight() const = 0;
    virtual int creditsViewportHeight() const = 0;
    virtual void centre() = 0;
    // The modal-panel level (true) or the normal window level.
    virtual void setModalPanelLevel(bool modal) = 0;
    // In front, as key window.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void close() = 0;
    // Whether the Option (Alt) key is held now.
    virtual bool optionKeyHeld() const = 0;
};

class QBAbout : public QObject {
    Q_OBJECT
public:
    // The scrolling timer's interval.
    static constexpr int kTickMs = 90;
    // The credits' edition name.
    static inline const QString kAppName = QStringLiteral("Karvel Plus");

    // viewMaker builds the panel ("About") the first time it is needed; a
    // maker that answers null leaves the panel unopened.
    explicit QBAbout(std::function<std::unique_ptr<QBAboutView>(QBAbout&)> viewMaker, QObject* parent = nullptr);
    ~QBAbout() override;

    void openAboutPanel(QObject* opener, bool runModal);
    // Loads the credits and fills in the version and the edition name.
    void setupText(bool unused = false);
    void scrollAboutText();
    void windowWillClose() { terminateTimer(); }
    void terminateTimer();
    void closeAction();

    // The version text " short (build)".
    static QString versionText(const QString& shortVersion, const QString& build);
    // Replaces, when "[version]" occurs, its first two occurrences by the
    // version text and the first two "[app_name]" by the edition name.
    static void replaceCreditsPlaceholders(QTextDocument& document, const QString& versionText);
    // The credits document (HTML of the resources).
    static QString creditsHtml();

    QBAboutView* view() const { return view_.get(); }
    QObject* delegate() const { return delegate_; }
    float scrollPosition() const { return scrollPosition_; }
    bool timerRunning() const;
    // The version texts used (default: the build's).
    void setVersions(const QString& shortVersion, const QString& build);

private:
    std::function<std::unique_ptr<QBAboutView>(QBAbout&)> viewMaker_;
    std::unique_ptr<QBAboutView> view_;
    QTimer* scrollTimer_ = nullptr;
    float scrollPosition_ = 0;
    // The scrollable height, computed at the first tick.
    float scrollableHeight_ = -1;
    QPointer<QObject> delegate_;
    QString shortVersion_, build_;
};

} // namespace ferrow
