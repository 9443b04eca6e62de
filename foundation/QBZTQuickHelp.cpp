/*
 * Keeps one lazily built help object that decides when two panels appear and which manual page
 * opens. The view maker, the instance and the default URL opener are function-local statics,
 * shared by the whole process. setViewMaker() has to run before sharedControl() can return an
 * object. Whether a panel shows is read from the global preferences at each call, and a change to
 * that choice is written back and saved at once.
 */
#include "QBZTQuickHelp.h"

#include "GlobalState.h"
#include "QBZTPreferences.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace ferrow {

namespace {
QBZTQuickHelp::ViewMaker& viewMaker()
{
    static QBZTQuickHelp::ViewMaker maker;
    return maker;
}
QBZTQuickHelp*& instance()
{
    static QBZTQuickHelp* shared = nullptr;
    return shared;
}
const QString kGettingStarted = QStringLiteral("Open Getting Started Panel");
const QString kResultTip = QStringLiteral("Open Result Tip Panel");

// Without global preferences the value is dropped; preference() then reads false, so neither panel
// opens.
void storeAndSave(const QString& key, bool value)
{
    if (QBZTPreferences* prefs = GetGlobalPrefs()) {
        prefs->setObject(value, key);
        prefs->saveDefaults();
    }
}
bool preference(const QString& key)
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    return prefs && prefs->boolForKey(key);
}

// The help folder next to the program wins over the shared one. A directory of that name does not
// count, and with neither file the result is empty.
QString besideProgram(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/help/") + name,
                                     dir + QStringLiteral("/../share/ferrow/help/") + name})
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    return {};
}
} // namespace

void QBZTQuickHelp::setViewMaker(ViewMaker maker) { viewMaker() = std::move(maker); }

namespace {
std::function<void(const QUrl&)>& defaultOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}
} // namespace

void QBZTQuickHelp::setDefaultUrlOpener(std::function<void(const QUrl&)> opener) { defaultOpener() = std::move(opener); }

QBZTQuickHelp* QBZTQuickHelp::sharedControl()
{
    if (instance())
        return instance();
    if (!viewMaker())
        return nullptr;
    auto* help = new QBZTQuickHelp;
    // While the maker runs, instance() is still null, so a maker that called sharedControl() would
    // start another build without end. view() also stays null until the maker returns.
    help->view_ = viewMaker()(*help);
    if (!help->view_) {
        delete help;
        return nullptr;
    }
    // The opener is copied here, so a later setDefaultUrlOpener() reaches only instances made
    // afterwards.
    help->openUrl_ = defaultOpener() ? defaultOpener() : [](const QUrl& url) { QDesktopServices::openUrl(url); };
    instance() = help;
    return help;
}

void QBZTQuickHelp::releaseSharedControl()
{
    delete instance();
}

QBZTQuickHelp::~QBZTQuickHelp()
{
    // Clears the shared pointer on deletion, so the next sharedControl() builds a new instance.
    if (instance() == this)
        instance() = nullptr;
}

void QBZTQuickHelp::showGettingStartedAndTurnOff()
{
    if (!preference(kGettingStarted))
        return;
    // Placed by us, in the middle of the screen of the window it helps with:
    // never left where a window manager's absence would put it (the corner,
    // over that window's menu bar).
    if (!view_->isVisible(QBZTQuickHelpView::GettingStarted))
        view_->centre(QBZTQuickHelpView::GettingStarted);
    view_->orderFront(QBZTQuickHelpView::GettingStarted, true);
    storeAndSave(kGettingStarted, false);
}

void QBZTQuickHelp::showGettingStartedPanel()
{
    if (preference(QStringLiteral("Is basic search")))
        showGettingStartedAndTurnOff();
    else
        storeAndSave(kGettingStarted, false);
}

void QBZTQuickHelp::showStandardGettingStartedPanel() { showGettingStartedAndTurnOff(); }

void QBZTQuickHelp::showResultTipPanel()
{
    if (!preference(kResultTip))
        return;
    // A tip already on screen keeps its place and is not made the key window.
    if (view_->isVisible(QBZTQuickHelpView::ResultTip)) {
        view_->orderFront(QBZTQuickHelpView::ResultTip, false);
        return;
    }
    view_->centre(QBZTQuickHelpView::ResultTip);
    view_->orderFront(QBZTQuickHelpView::ResultTip, true);
}

void QBZTQuickHelp::closeAction(int tag)
{
    if (tag == 3) {
        // The box is stored inverted: checked writes false, and showResultTipPanel() then returns
        // early.
        storeAndSave(kResultTip, !view_->doNotShowAgainChecked());
        view_->close(QBZTQuickHelpView::ResultTip);
    } else if (tag == 1) {
        view_->close(QBZTQuickHelpView::GettingStarted);
    }
}

QString QBZTQuickHelp::quickStartGuidePath() { return besideProgram(QStringLiteral("quickstart.html")); }

QString QBZTQuickHelp::userManualPath()
{
    // A registered path is returned unchecked; helpAction() tests that the file exists.
    const QString registered = HelpBookPath();
    return registered.isEmpty() ? besideProgram(QStringLiteral("index.html")) : registered;
}

void QBZTQuickHelp::helpAction(int tag)
{
    QString path;
    if (tag == 1)
        path = quickStartGuidePath();
    else if (tag == 2)
        path = userManualPath();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !openUrl_)
        return;
    openUrl_(QUrl::fromLocalFile(path));
}

} // namespace ferrow
