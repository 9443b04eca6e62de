#pragma once
// The one alert controller of the process.
//
// Callers name texts by key; the controller looks them up in the "Errors"
// string table, puts the edition's name in place of the product's, fills the
// "%@" placeholders of the message with the names given, and decides whether
// the alert is shown at all (the do-not-show-again preference keys). Showing
// is left to a presenter: the widgets in ui/QBZTAlertPanel.h in the program,
// a scripted one in tests. Every operation runs on the main thread; called
// from another thread it is carried there by a blocking queued invoke and the
// caller gets the answer.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ferrow {

class QBZTErrorDelegate;

// Answers of the questions.
enum QBAlertReturn { kAlertDefaultReturn = 1, kAlertAlternateReturn = 0, kAlertOtherReturn = -1 };

// Everything a presenter needs to show one alert.
struct QBAlertRequest {
    enum class Style { Warning, Informational };
    struct Button {
        QString title;
        int returnCode = kAlertDefaultReturn;
    };

    Style style = Style::Warning;
    QString messageText;
    QString informativeText;
    QList<Button> buttons;          // first is the default button
    // A sheet on this window (window-modal, the caller does not wait) when
    // set; application-modal otherwise.
    QPointer<QObject> window;
    // The "Do not show me again" box: shown when suppressionTitle is set.
    QString suppressionTitle;
    int suppressionWidth = 0;       // points
    int suppressionHeight = 0;      // points
    QString preferenceName;         // the key the box writes to
};

// Shows alerts. present() runs on the main thread and, for an
// application-modal alert, returns the return code of the button chosen (for
// a sheet its answer is ignored). A click on the suppression box calls
// controller.changeUserWarningVisibility(checked) at once.
class QBZTAlertPresenter {
public:
    virtual ~QBZTAlertPresenter() = default;
    virtual int present(const QBAlertRequest& request, QBZTErrorDelegate& controller) = 0;
};

class QBZTErrorDelegate : public QObject {
    Q_OBJECT
public:
    static QBZTErrorDelegate& sharedControl();

    // The presenter that shows the alerts (not owned). Without one an alert
    // is written to the log and a question answers its default button.
    void setPresenter(QBZTAlertPresenter* presenter);
    QBZTAlertPresenter* presenter() const { return presenter_; }
    // An alert or question is on screen, waiting for its answer (main
    // thread): a job shows no progress sheet over it meanwhile.
    bool isPresenting() const { return presenting_ > 0; }

    // The dictionary form {"error": message key, "message": information key,
    // "additionName": names}; calls showError(...) of the shared controller.
    static void showError(const QVariantMap& info);
    // The same, sent to the main thread from any thread; waitUntilDone says
    // whether the caller waits for the alert to be dismissed.
    static void showErrorOnMainThread(const QVariantMap& info, bool waitUntilDone);

    // Warning, application-modal, one button (the localized "OK").
    void showError(const QString& errorKey, const QString& messageKey, const QStringList& additionalNames);
    // Warning with the localized "OK", a sheet on window (or application-modal
    // when window is null). Texts are not given the edition's name.
    void showErrorForWindow(QObject* window, const QString& errorKey, const QString& messageKey,
                            const QStringList& additionalNames);
    // Informational with a button titled "OK" (not localized), sheet or modal.
    void showInformationalPanelForWindow(QObject* window, const QString& errorKey, const QString& messageKey,
                                         const QStringList& additionalNames);
    // Informational, application-modal, with the do-not-show-again box; does
    // nothing while the preference is not YES.
    void showInformationalPanelWithView(const QString& errorKey, const QString& messageKey,
                                        const QStringList& additionalNames, const QString& preferenceName);
    // A question: 1 default, 0 alternate, -1 other. A button key that is the
    // empty string gives no button.
    int askToTheUser(const QString& errorKey, const QString& messageKey, const QStringList& additionalNames,
                     const QString& defaultButton, const QString& alternateButton, const QString& otherButton);
    // The same with the do-not-show-again box; answers 1 without asking while
    // the preference is not YES.
    int askToTheUserWithView(const QString& errorKey, const QString& messageKey, const QStringList& additionalNames,
                             const QString& defaultButton, const QString& alternateButton,
                             const QString& otherButton, const QString& preferenceName);

    // The do-not-show-again box as a presenter builds it: title, width (the
    // title's width in the system font plus 12) and height (16).
    struct AccessoryView {
        QString title;
        int width = 0;
        int height = 16;
        bool checked = false;
    };
    AccessoryView accessoryView() const;
    // A click on the box: stores !checked under lastPrefStringUsed and saves.
    void changeUserWarningVisibility(bool checked);
    QString lastPrefStringUsed() const { return lastPrefStringUsed_; }

    // Fills the "%@" placeholders of text with names, in order.
    static QString replaceContentOfString(const QString& text, const QStringList& names);

    // Whether the do-not-show-again preference asks to show (holds YES).
    static bool preferenceAllowsShowing(const QString& preferenceName);
    // Sets every do-not-show-again key given back to YES and saves once.
    static void resetWarnings(const QStringList& preferenceNames);

    // The texts of an alert as the controller builds them (for presenters
    // and tests): the message with the names filled in, the information text.
    static QString messageText(const QString& errorKey, const QStringList& names, bool withEditionName);
    static QString informativeText(const QString& messageKey, bool withEditionName);

private:
    QBZTErrorDelegate();
    int run(QBAlertRequest request);
    QBAlertRequest makeRequest(QBAlertRequest::Style style, QObject* window, const QString& errorKey,
                               const QString& messageKey, const QStringList& names, bool withEditionName) const;
    void addSuppressionBox(QBAlertRequest& request, const QString& preferenceName);
    template <typename F>
    auto onMainThread(F&& f) -> decltype(f());

    QString lastPrefStringUsed_;
    QBZTAlertPresenter* presenter_ = nullptr;
    int presenting_ = 0;
};

} // namespace ferrow
