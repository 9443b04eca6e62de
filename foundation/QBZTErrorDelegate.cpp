/*
 * Builds alerts from text keys and passes them to the installed presenter, or to the log when
 * there is none. A showing method enters the main thread through onMainThread, checks the
 * preference if it has one, fills a request with makeRequest, adds buttons and ends in run, whose
 * answer travels back to the caller. All callers share one instance, so the presenter, the count
 * of open alerts and the last preference key used are common state. A click on the suppression box
 * is stored under that last key, which is why the box has to be added before the alert runs.
 */
#include "foundation/QBZTErrorDelegate.h"

#include "foundation/GlobalState.h"
#include "foundation/MainThreadGate.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/QBZTPreferences.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QThread>

#include <cmath>
#include <type_traits>

namespace ferrow {

namespace {

const QString kErrorsTable = QStringLiteral("Errors");
const QString kPlaceholder = QStringLiteral("%@");

QString errorsText(const QString& key)
{
    // An empty key means "no text", so it yields an empty string without a table lookup; callers
    // may leave out the information text this way.
    if (key.isEmpty())
        return QString();
    return StringTable::localized(key, kErrorsTable);
}

QString withName(const QString& text, bool withEditionName)
{
    return withEditionName ? QBInterfaceUtilities::sharedControl().replaceFerrowName(text) : text;
}

} // namespace

// Thread affinity matters because onMainThread queues its work to this object, and Qt runs queued
// work in the thread the object lives in. The move is possible here because the constructing
// thread still owns the object. Without an application object it stays where it was made.
QBZTErrorDelegate::QBZTErrorDelegate()
{
    // The controller belongs to the main thread whichever thread asked first.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (thread() != app->thread())
            moveToThread(app->thread());
}

QBZTErrorDelegate& QBZTErrorDelegate::sharedControl()
{
    // Initialisation of a function-local static happens once even when two threads ask together.
    // The object is not deleted at exit, so the reference stays valid during static destruction.
    static QBZTErrorDelegate* shared = new QBZTErrorDelegate();
    return *shared;
}

void QBZTErrorDelegate::setPresenter(QBZTAlertPresenter* presenter)
{
    // Only the raw pointer is kept, so the presenter must outlive its use here or be replaced by
    // null before it is destroyed.
    presenter_ = presenter;
}

// Runs f on the main thread and hands back its result, by one of three routes: directly, through
// the gate of the current worker, or by a blocking queued call. The lambdas given to it capture
// the caller's arguments by reference, so the caller's stack frame has to stay alive until f has
// finished.
template <typename F>
auto QBZTErrorDelegate::onMainThread(F&& f) -> decltype(f())
{
    using R = decltype(f());
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the thread one is already on would deadlock, so the main thread
    // calls f directly. Without an application there is no main event loop to deliver the call,
    // and f runs in place too.
    if (!app || QThread::currentThread() == app->thread()) {
        return f();
    }
    // A worker of a window asks through its owner's gate: when the window
    // closes first, nothing is shown and a question answers R{}
    // (kAlertAlternateReturn, the cautious answer).
    if (std::shared_ptr<MainThreadGate> gate = MainThreadGate::current()) {
        if constexpr (std::is_void_v<R>) {
            gate->call([&f] { f(); });
            return;
        } else {
            R result{};
            gate->call([&f, &result] { result = f(); });
            return result;
        }
    }
    MainThreadGate::runWaitHook();
    // A void result cannot be stored in a variable, so the two kinds of f need separate branches
    // chosen at compile time.
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

// ---------------------------------------------------------------------------
// Texts

QString QBZTErrorDelegate::replaceContentOfString(const QString& text, const QStringList& names)
{
    QString s = text;
    for (const QString& name : names) {
        const qsizetype at = s.indexOf(kPlaceholder);
        // Spare names are dropped and spare placeholders stay in the text. "%@ is in %@" with
        // {"a", "b"} gives "a is in b"; with {"a"} alone it gives "a is in %@".
        if (at < 0)
            break;
        s.replace(at, kPlaceholder.size(), name);
    }
    return s;
}

QString QBZTErrorDelegate::messageText(const QString& errorKey, const QStringList& names, bool withEditionName)
{
    // The edition's name goes into the table's text before the names are
    // filled in: a file called "Ferrow notes" keeps its own name.
    return replaceContentOfString(withName(errorsText(errorKey), withEditionName), names);
}

QString QBZTErrorDelegate::informativeText(const QString& messageKey, bool withEditionName)
{
    // No names are filled in here, so a "%@" in an information text would be shown as it stands.
    return withName(errorsText(messageKey), withEditionName);
}

// Fills in style, window and texts only. Buttons and the suppression box are left to the caller,
// which adds them before run.
QBAlertRequest QBZTErrorDelegate::makeRequest(QBAlertRequest::Style style, QObject* window, const QString& errorKey,
                                              const QString& messageKey, const QStringList& names,
                                              bool withEditionName) const
{
    QBAlertRequest r;
    r.style = style;
    r.window = window;
    r.messageText = messageText(errorKey, names, withEditionName);
    r.informativeText = informativeText(messageKey, withEditionName);
    return r;
}

// ---------------------------------------------------------------------------
// Do not show again

bool QBZTErrorDelegate::preferenceAllowsShowing(const QString& preferenceName)
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    // With no preferences or no key the answer is "do not show": the panel is skipped and
    // askToTheUserWithView returns its default answer.
    if (!prefs || preferenceName.isEmpty())
        return false;
    const QVariant v = prefs->objectForKey(preferenceName);
    // Numbers have to equal 1 exactly: true, 1 and 1.0 show the alert, while 0, 2 and 0.5 hide it.
    // Other types, an invalid value or the string "1" among them, also hide it, so a key must hold
    // a yes before its alert can appear.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong() == 1;
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble() == 1.0;
    default:
        return false;
    }
}

QBZTErrorDelegate::AccessoryView QBZTErrorDelegate::accessoryView() const
{
    AccessoryView box;
    box.title = errorsText(QStringLiteral("Do not show me again"));
    const QFontMetricsF fm(QBInterfaceUtilities::themeFont(QBInterfaceUtilities::kThemeSystemFont));
    // Rounded up before the margin is added, so a fraction of a point is not cut from the title: a
    // text 130.2 wide gives 131 + 12 = 143.
    box.width = int(std::ceil(fm.horizontalAdvance(box.title))) + 12;
    box.height = 16;
    box.checked = false;
    return box;
}

void QBZTErrorDelegate::addSuppressionBox(QBAlertRequest& request, const QString& preferenceName)
{
    const AccessoryView box = accessoryView();
    request.suppressionTitle = box.title;
    request.suppressionWidth = box.width;
    request.suppressionHeight = box.height;
    request.preferenceName = preferenceName;
    // A click reports only the checked state, so the key is remembered here for
    // changeUserWarningVisibility to write to. The next alert with a box replaces it.
    lastPrefStringUsed_ = preferenceName;
}

void QBZTErrorDelegate::changeUserWarningVisibility(bool checked)
{
    onMainThread([this, checked] {
        QBZTPreferences* prefs = GetGlobalPrefs();
        if (!prefs || lastPrefStringUsed_.isEmpty())
            return;
        // The stored value is the opposite of the box: ticking it writes false, which
        // preferenceAllowsShowing reads as "hide", and clearing it again writes true.
        prefs->setObject(!checked, lastPrefStringUsed_);
        prefs->saveDefaults();
    });
}

void QBZTErrorDelegate::resetWarnings(const QStringList& preferenceNames)
{
    QBZTErrorDelegate& self = sharedControl();
    self.onMainThread([&preferenceNames] {
        QBZTPreferences* prefs = GetGlobalPrefs();
        if (!prefs)
            return;
        // Writes a real bool, one of the forms preferenceAllowsShowing accepts.
        for (const QString& key : preferenceNames)
            prefs->setObject(true, key);
        prefs->saveDefaults();
    });
}

// ---------------------------------------------------------------------------
// Showing

int QBZTErrorDelegate::run(QBAlertRequest request)
{
    // The request is a copy, so adding a button here does not change the caller's. A question
    // whose button keys were all empty ends up here as well.
    if (request.buttons.isEmpty()) {
        // An alert always has a way out.
        request.buttons.append({StringTable::localized(QStringLiteral("OK")), kAlertDefaultReturn});
    }
    if (!presenter_) {
        qWarning("Alert: %s %s", qPrintable(request.messageText), qPrintable(request.informativeText));
        // The first button is the default one only if it was given a title: a question with an
        // empty default key but an alternate one answers kAlertAlternateReturn (0).
        return request.buttons.first().returnCode;
    }
    // A count instead of a flag, because a presenter may run an event loop in which a second alert
    // opens. When that one closes the count drops from 2 to 1 and isPresenting still holds.
    ++presenting_;
    const int answer = presenter_->present(request, *this);
    --presenting_;
    return answer;
}

void QBZTErrorDelegate::showError(const QVariantMap& info)
{
    // Entries absent from the dictionary become empty strings or an empty list, so a lone "error"
    // gives an alert without information text.
    sharedControl().showError(info.value(QStringLiteral("error")).toString(),
                              info.value(QStringLiteral("message")).toString(),
                              info.value(QStringLiteral("additionName")).toStringList());
}

void QBZTErrorDelegate::showErrorOnMainThread(const QVariantMap& info, bool waitUntilDone)
{
    QBZTErrorDelegate& self = sharedControl();
    QCoreApplication* app = QCoreApplication::instance();
    // On the main thread the alert is shown at once, even when waitUntilDone is false; a blocking
    // call to the own thread would hang.
    if (!app || QThread::currentThread() == app->thread()) {
        showError(info);
        return;
    }
    // The dictionary is captured by value because the queued form runs after this method has
    // returned, when the caller's map may be gone.
    if (waitUntilDone)
        QMetaObject::invokeMethod(&self, [info] { showError(info); }, Qt::BlockingQueuedConnection);
    else
        QMetaObject::invokeMethod(&self, [info] { showError(info); }, Qt::QueuedConnection);
}

void QBZTErrorDelegate::showError(const QString& errorKey, const QString& messageKey,
                                  const QStringList& additionalNames)
{
    onMainThread([&] {
        QBAlertRequest r =
            makeRequest(QBAlertRequest::Style::Warning, nullptr, errorKey, messageKey, additionalNames, true);
        r.buttons.append({StringTable::localized(QStringLiteral("OK")), kAlertDefaultReturn});
        run(r);
    });
}

void QBZTErrorDelegate::showErrorForWindow(QObject* window, const QString& errorKey, const QString& messageKey,
                                          const QStringList& additionalNames)
{
    // Guards against the window being destroyed while the call waits for the main thread: the
    // pointer then turns null and the request carries no window.
    QPointer<QObject> w(window);
    onMainThread([&] {
        QBAlertRequest r =
            makeRequest(QBAlertRequest::Style::Warning, w.data(), errorKey, messageKey, additionalNames, false);
        r.buttons.append({StringTable::localized(QStringLiteral("OK")), kAlertDefaultReturn});
        run(r);
    });
}

void QBZTErrorDelegate::showInformationalPanelForWindow(QObject* window, const QString& errorKey,
                                                       const QString& messageKey,
                                                       const QStringList& additionalNames)
{
    QPointer<QObject> w(window);
    onMainThread([&] {
        QBAlertRequest r = makeRequest(QBAlertRequest::Style::Informational, w.data(), errorKey, messageKey,
                                       additionalNames, true);
        r.buttons.append({QStringLiteral("OK"), kAlertDefaultReturn});
        run(r);
    });
}

void QBZTErrorDelegate::showInformationalPanelWithView(const QString& errorKey, const QString& messageKey,
                                                      const QStringList& additionalNames,
                                                      const QString& preferenceName)
{
    onMainThread([&] {
        // Checked inside the lambda, so the preferences are read on the main thread like they are
        // written.
        if (!preferenceAllowsShowing(preferenceName))
            return;
        QBAlertRequest r = makeRequest(QBAlertRequest::Style::Informational, nullptr, errorKey, messageKey,
                                       additionalNames, true);
        r.buttons.append({QStringLiteral("OK"), kAlertDefaultReturn});
        // Has to come before run, which takes the request by value; later changes would not reach
        // the presenter.
        addSuppressionBox(r, preferenceName);
        run(r);
    });
}

int QBZTErrorDelegate::askToTheUser(const QString& errorKey, const QString& messageKey,
                                    const QStringList& additionalNames, const QString& defaultButton,
                                    const QString& alternateButton, const QString& otherButton)
{
    return onMainThread([&]() -> int {
        QBAlertRequest r = makeRequest(QBAlertRequest::Style::Informational, nullptr, errorKey, messageKey,
                                       additionalNames, true);
        // The order here is the order of the buttons. Each code stays tied to its key and not to
        // the position: with an empty alternate key the buttons are default (1) and other (-1).
        const std::pair<const QString*, int> keys[] = {
            {&defaultButton, kAlertDefaultReturn},
            {&alternateButton, kAlertAlternateReturn},
            {&otherButton, kAlertOtherReturn},
        };
        for (const auto& [key, code] : keys)
            if (!key->isEmpty())
                r.buttons.append({withName(errorsText(*key), true), code});
        return run(r);
    });
}

int QBZTErrorDelegate::askToTheUserWithView(const QString& errorKey, const QString& messageKey,
                                            const QStringList& additionalNames, const QString& defaultButton,
                                            const QString& alternateButton, const QString& otherButton,
                                            const QString& preferenceName)
{
    return onMainThread([&]() -> int {
        // Returns before a request is built, so the remembered preference key keeps its former
        // value.
        if (!preferenceAllowsShowing(preferenceName))
            return kAlertDefaultReturn;
        QBAlertRequest r = makeRequest(QBAlertRequest::Style::Informational, nullptr, errorKey, messageKey,
                                       additionalNames, true);
        const std::pair<const QString*, int> keys[] = {
            {&defaultButton, kAlertDefaultReturn},
            {&alternateButton, kAlertAlternateReturn},
            {&otherButton, kAlertOtherReturn},
        };
        for (const auto& [key, code] : keys)
            if (!key->isEmpty())
                r.buttons.append({withName(errorsText(*key), true), code});
        addSuppressionBox(r, preferenceName);
        return run(r);
    });
}

} // namespace ferrow
