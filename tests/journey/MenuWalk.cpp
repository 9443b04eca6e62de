/*
 * Drives one menu choice at a time and records its visible effects. MenuWalker::run waits for the
 * program to go idle, takes a Snapshot, makes the choice, waits again and compares the two states.
 * Meanwhile a repeating timer calls watch(), which notes and closes new windows in the Outcome
 * that current_ points to, even while a modal dialog runs its own loop. The pop-up methods queue
 * their work before opening the menu for the same reason. Log capture is separate, and its shared
 * list is guarded by a mutex because messages can come from other threads.
 */
#include "MenuWalk.h"

#include "app/AppBeep.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBZTSearchProgressSheet.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutex>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace ferrow::journey {

namespace {

// ---- The log ----------------------------------------------------------------------------------

QMutex& logMutex()
{
    // Function-local statics are built on first use, so the handler can log at any time without
    // depending on the start-up order of globals.
    static QMutex m;
    return m;
}
QStringList& warnings()
{
    static QStringList w;
    return w;
}
QtMessageHandler& previousHandler()
{
    static QtMessageHandler h = nullptr;
    return h;
}

// Notes of the offscreen platform and of the test machine's session, not of
// the program: the offscreen platform cannot raise windows or pass size hints,
// and a test process has no runtime folder of its own.
bool isPlatformNote(const QString& msg)
{
    return msg.startsWith(QLatin1String("This plugin does not support"))
           || msg.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"));
}

// Keeps warnings, critical and fatal messages; debug and info messages are only passed on. The
// lock ends with the inner block, so the previous handler runs without it.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !isPlatformNote(msg)) {
        QMutexLocker lock(&logMutex());
        warnings().append(msg);
    }
    if (QtMessageHandler h = previousHandler())
        h(type, context, msg);
}

// ---- What a window shows ----------------------------------------------------------------------

bool isTransient(QWidget* w)
{
    // Menus and tool tips come and go with the pointer.
    return (w->windowType() == Qt::Popup) || (w->windowType() == Qt::ToolTip)
           || w->inherits("QTipLabel") || w->inherits("QComboBoxPrivateContainer");
}

// Flattens one widget into a line that is only compared for equality. Anything left out here is a
// change that snapshots cannot see.
QString stateOf(QWidget* w)
{
    QString s = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
        s += b->isChecked() ? QStringLiteral(" on") : QStringLiteral(" off");
    if (auto* c = qobject_cast<QComboBox*>(w))
        s += QStringLiteral(" =%1").arg(c->currentIndex());
    if (auto* st = qobject_cast<QStackedWidget*>(w))
        s += QStringLiteral(" =%1").arg(st->currentIndex());
    if (auto* t = qobject_cast<QTabWidget*>(w))
        s += QStringLiteral(" =%1").arg(t->currentIndex());
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        s += QStringLiteral(" rows=%1").arg(v->model()->rowCount(v->rootIndex()));
        if (QItemSelectionModel* sel = v->selectionModel())
            s += QStringLiteral(" selected=%1").arg(sel->selectedIndexes().size());
        // For a tree the header counts too. The loop variable is the visual position, so three
        // columns with the last dragged to the front read "order=2,0,1,".
        if (auto* tree = qobject_cast<QTreeView*>(v)) {
            QHeaderView* h = tree->header();
            int hidden = 0;
            for (int i = 0; i < h->count(); ++i)
                hidden += h->isSectionHidden(i) ? 1 : 0;
            s += QStringLiteral(" sort=%1/%2 hidden=%3 order=").arg(h->sortIndicatorSection()).arg(int(h->sortIndicatorOrder())).arg(hidden);
            for (int i = 0; i < h->count(); ++i)
                s += QString::number(h->logicalIndex(i)) + QLatin1Char(',');
        }
        // The first rows as shown, with their check boxes: a sort, a
        // removal or a tick changes them.
        const QAbstractItemModel* m = v->model();
        // The cap of 12 rows by 16 columns bounds the cost, as a snapshot is taken on every pass
        // of settleUntilIdle. Further down, a change shows only through the row and selection
        // counts.
        const int rows = std::min(m->rowCount(v->rootIndex()), 12);
        const int columns = std::min(m->columnCount(v->rootIndex()), 16);
        for (int r = 0; r < rows; ++r) {
            s += QLatin1Char('|');
            for (int c = 0; c < columns; ++c) {
                const QModelIndex i = m->index(r, c, v->rootIndex());
                // Only the type of the decoration is recorded, so an icon that appears or goes is
                // seen, but not one picture replaced by another of the same type.
                s += i.data().toString() + QLatin1Char('/') + i.data(Qt::CheckStateRole).toString()
                     + i.data(Qt::DecorationRole).typeName() + QLatin1Char(';');
            }
        }
    }
    return s;
}

QString describeMenu(QMenu* menu, int depth, const QStringList& volatileItems)
{
    // The caller starts at depth 1, so three levels are described and anything deeper yields an
    // empty string.
    if (depth > 3)
        return {};
    // Menus may fill or update themselves when about to open, so the signal is sent by hand before
    // the actions are read.
    emit menu->aboutToShow();
    QString s;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            s += QStringLiteral("--\n");
            continue;
        }
        // A volatile item gets neither [on] nor [off], so its enabling cannot count as a change;
        // its text and check mark still do.
        const bool steady = !volatileItems.contains(plainText(a->text()));
        s += QString(depth * 2, QLatin1Char(' ')) + a->text()
             + (!steady ? QString() : a->isEnabled() ? QStringLiteral(" [on]") : QStringLiteral(" [off]"))
             + (a->isChecked() ? QStringLiteral(" [x]") : QString()) + QLatin1Char('\n');
        if (a->menu())
            s += describeMenu(a->menu(), depth + 1, volatileItems);
    }
    return s;
}

bool searching()
{
    for (const QPointer<QObject>& w : WindowsArray())
        if (auto* p = qobject_cast<QBZTSearchPanel*>(w.data()); p && p->isSearching())
            return true;
    return false;
}

} // namespace

// Empties the list before installing the handler, so only messages from now on are kept. Each
// start needs its stop before the next one: started twice, captureMessage would be stored as its
// own predecessor and call itself.
void StartLogCapture()
{
    {
        QMutexLocker lock(&logMutex());
        warnings().clear();
    }
    previousHandler() = qInstallMessageHandler(captureMessage);
}

QStringList CapturedWarnings()
{
    QMutexLocker lock(&logMutex());
    return warnings();
}

// Puts the earlier handler back. The captured warnings stay readable until the next start clears
// them.
void StopLogCapture()
{
    qInstallMessageHandler(previousHandler());
    previousHandler() = nullptr;
}

// Every '&' goes, not just the first: " &File " becomes "File". Texts compared with the result
// must be given without marks.
QString plainText(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char('&'));
    return t;
}

// An empty list means the snapshots are equal: the fields tested here are the same ones operator==
// compares, so a field added to Snapshot needs a line here as well.
QStringList Snapshot::differences(const Snapshot& after) const
{
    QStringList out;
    if (widgets != after.widgets)
        out << QStringLiteral("the windows' visible state");
    if (menus != after.menus)
        out << QStringLiteral("the menus");
    if (clipboard != after.clipboard)
        out << QStringLiteral("the clipboard");
    if (beeps != after.beeps)
        out << QStringLiteral("a beep");
    if (notifications != after.notifications)
        out << QStringLiteral("a notification");
    if (links != after.links)
        out << QStringLiteral("a link handed to the desktop");
    return out;
}

// ---- The walker -----------------------------------------------------------------------------------

MenuWalker::MenuWalker()
{
    // The timer has no parent on purpose of lifetime and search: the destructor deletes it, which
    // also ends the lambda's use of this, and workPending(), which looks through children, does
    // not find it. Found there, a 25 ms repeating timer would make the program look busy forever.
    watcher_ = new QTimer;
    watcher_->setInterval(25);
    QObject::connect(watcher_, &QTimer::timeout, [this] { watch(); });
    watcher_->start();
}

MenuWalker::~MenuWalker() { delete watcher_; }

// The counter is atomic and the list is locked, since the caller may be on another thread than the
// one taking snapshots.
void MenuWalker::noteNotification(const QString& name)
{
    ++notifications;
    QMutexLocker lock(&postedMutex_);
    posted_.append(name);
}

// Reads the whole log anew on each call. A missing file means no launches yet, and the final
// newline adds no entry: "a\nb\n" gives 2.
QStringList MenuWalker::launches() const
{
    QFile f(launchLog);
    if (launchLog.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void MenuWalker::openLink(const QUrl& url)
{
    ++links;
    linksOpened << url.toString();
}

// An alert is named by the first 80 characters of its text; other windows by class plus title, or
// object name when untitled. A parent widget marks a sheet.
QString MenuWalker::describeWindow(QWidget* w)
{
    QString what = QString::fromLatin1(w->metaObject()->className());
    if (auto* box = qobject_cast<QMessageBox*>(w))
        return QStringLiteral("alert \"%1\"").arg(box->text().left(80));
    if (!w->windowTitle().isEmpty())
        what += QStringLiteral(" \"%1\"").arg(w->windowTitle());
    else if (!w->objectName().isEmpty())
        what += QStringLiteral(" #%1").arg(w->objectName());
    if (w->parentWidget())
        what += QStringLiteral(" (sheet)");
    return what;
}

Snapshot MenuWalker::snapshot() const
{
    Snapshot s;
    QStringList windows;
    QList<QMenuBar*> bars;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || isTransient(top))
            continue;
        // Title, window state, activation and size are part of the state, so an item that only
        // resizes or minimizes a window still counts as doing something.
        QString w = stateOf(top) + QStringLiteral(" \"%1\" %2 %3 %4")
                                       .arg(top->windowTitle())
                                       .arg(int(top->windowState()))
                                       .arg(top->isActiveWindow() ? QStringLiteral("active") : QString())
                                       .arg(QStringLiteral("%1x%2").arg(top->width()).arg(top->height()));
        QStringList children;
        for (QWidget* c : top->findChildren<QWidget*>()) {
            // Child widgets that are windows themselves are skipped here because the outer loop
            // meets them as top-level widgets.
            if (!c->isVisible() || c->isWindow())
                continue;
            children << stateOf(c);
            if (auto* bar = qobject_cast<QMenuBar*>(c))
                bars << bar;
        }
        windows << w + QLatin1Char('\n') + children.join(QLatin1Char('\n'));
    }
    // Qt gives top-level widgets in no fixed order; without sorting, two equal states could
    // compare as different.
    windows.sort();
    s.widgets = windows.join(QStringLiteral("\n\n"));
    // The menus as the first menu bar shows them (all mirror the same models).
    if (!bars.isEmpty())
        for (QAction* top : bars.first()->actions())
            if (QMenu* m = top->menu())
                s.menus += m->title() + QLatin1Char('\n') + describeMenu(m, 1, volatileItems);
    s.clipboard = QApplication::clipboard()->text();
    s.beeps = BeepCount();
    s.notifications = notifications;
    // Links arrive two ways, through openLink() and through the launcher's log. One of the first
    // and two lines in the log make 3.
    s.links = links + int(launches().size());
    return s;
}

namespace {
// Whether the windows and their search panels hold work still to come: a
// running animation (rows that slide before they go), a single-shot timer
// about to fire (a sheet shown a moment later, a list refreshed after a
// pause) or a polling timer (a pane set-up waited for). At rest none runs.
bool workPending()
{
    // The roots are the top-level widgets, the live entries of WindowsArray(), which need not be
    // widgets, and the application object, so timers owned by any of them are found.
    QObjectList roots;
    for (QWidget* w : QApplication::topLevelWidgets())
        roots << w;
    for (const QPointer<QObject>& w : WindowsArray())
        if (w)
            roots << w.data();
    roots << qApp;
    for (QObject* root : roots) {
        for (QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
            if (a->state() == QAbstractAnimation::Running)
                return true;
        // A repeating timer of 500 ms counts as work, one of 5000 ms does not. A single-shot timer
        // set for 5000 ms is ignored too, even near its end, because its interval is tested first.
        for (QTimer* t : root->findChildren<QTimer*>())
            if (t->isActive() && t->interval() <= 2000 && (!t->isSingleShot() || t->remainingTime() <= 2000))
                return true;
    }
    return false;
}
} // namespace

// With quietMs 0 the first unchanged pass ends the wait. With 100, a change at 70 ms restarts the
// spell, so the return comes at about 170 ms or later. After 30 seconds it returns without
// idleness and without telling the caller.
void MenuWalker::settleUntilIdle(int quietMs)
{
    // Idle: no search runs, no job thread works, no animation or timer of
    // the windows runs, and what the program shows and posts stays
    // the same through the quiet spell (a launcher writing its line, a
    // worker's answer coming back). Any change starts the spell again.
    constexpr int kLimitMs = 30000;
    QElapsedTimer quiet, total;
    quiet.start();
    total.start();
    Snapshot last = snapshot();
    qsizetype lastPosted = postedCount();
    while (total.elapsed() < kLimitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const Snapshot now = snapshot();
        const qsizetype posted = postedCount();
        if (searching() || RunningJobThreads() > 0 || workPending() || !(now == last) || posted != lastPosted) {
            last = now;
            lastPosted = posted;
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            return;
        }
        // Gives worker threads time to run instead of spinning on snapshots.
        QThread::msleep(10);
    }
}

qsizetype MenuWalker::postedCount()
{
    QMutexLocker lock(&postedMutex_);
    return posted_.size();
}

void MenuWalker::watch()
{
    // Outside run() there is no Outcome to write to, so windows are left alone. busy_ stops
    // re-entry: closing a window and processEvents() below can both let the timer fire again.
    if (!current_ || busy_)
        return;
    busy_ = true;
    // Closing one window may delete others on the way: each is held weakly.
    QList<QPointer<QWidget>> tops;
    for (QWidget* top : QApplication::topLevelWidgets())
        tops.append(top);
    for (const QPointer<QWidget>& held : tops) {
        QWidget* top = held.data();
        // before_ holds plain pointers that are only compared, never followed, so entries for
        // deleted windows do no harm.
        if (!top || !top->isVisible() || isTransient(top) || before_.contains(top))
            continue;
        bool kept = false;
        for (const QPointer<QWidget>& k : kept_)
            kept = kept || k == top;
        // A search's progress sheet stays until the search ends, and so do
        // the windows the search opens on its way; a modal alert is answered
        // even then, for the search waits on it (its end is told by one).
        if (kept || qobject_cast<QBZTSearchProgressSheet*>(top)
            || (searching() && top != QApplication::activeModalWidget()))
            continue;
        // Marks the window as handled, so one that refuses to close is noted once and not on every
        // tick. Windows skipped above are not marked and are looked at again on the next tick.
        before_.insert(top);
        // Described before closing, since closing may delete it.
        current_->opened << describeWindow(top);
        QPointer<QWidget> w(top);
        // A dialog may override reject() and stay open, so done() is tried next. The weak pointer
        // is checked first because the dialog may already be gone.
        if (auto* d = qobject_cast<QDialog*>(top)) {
            d->reject();
            if (w && w->isVisible())
                d->done(QDialog::Rejected);
        } else {
            top->close();
        }
        QApplication::processEvents();
        if (w && w->isVisible())
            current_->notClosed << describeWindow(w);
    }
    busy_ = false;
}

Outcome MenuWalker::run(const std::function<void()>& choose)
{
    // Work left from earlier must finish first, or its effects would be credited to this choice.
    settleUntilIdle();
    const Snapshot before = snapshot();
    Outcome out;
    before_.clear();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            before_.insert(top);
    // From here the timer's watch() writes into the local Outcome, so current_ must be reset
    // before this method returns.
    current_ = &out;
    {
        QMutexLocker lock(&postedMutex_);
        posted_.clear();
    }
    // May block in a dialog's own event loop; the timer still fires there and closes the dialog,
    // which lets this call return.
    choose();
    settleUntilIdle(kQuietAfterChoiceMs);
    // Called directly to catch a window that no tick has handled yet; the wait after it covers
    // what closing sets off.
    watch();
    settleUntilIdle();
    current_ = nullptr;
    // Taken after the opened windows are closed, so they appear in opened and changes holds only
    // what remains.
    out.changes = before.differences(snapshot());
    // Locked only now, because settleUntilIdle() takes the same non-recursive mutex through
    // postedCount().
    QMutexLocker lock(&postedMutex_);
    out.posted = posted_;
    out.posted.removeDuplicates();
    return out;
}

// Turns the event loop until a visible QMenu is the active pop-up. Other pop-ups, such as a combo
// box's list, fail the cast; null means the time ran out.
QMenu* MenuWalker::waitForPopup(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget()); m && m->isVisible())
            return m;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return nullptr;
}

QList<MenuWalker::PopupItem> MenuWalker::listPopup(const std::function<void()>& open)
{
    QList<PopupItem> items;
    bool done = false;
    // The menu may run its own loop (exec): it is read from inside it.
    QTimer::singleShot(0, [&] {
        if (QMenu* m = waitForPopup(2000)) {
            for (QAction* a : m->actions())
                items.append({plainText(a->text()), a->isEnabled(), a->menu() != nullptr, a->isSeparator()});
            // Ends the menu's own loop, if it has one, so that open() can return.
            m->close();
        }
        done = true;
    });
    open();
    QElapsedTimer t;
    t.start();
    // The queued lambda uses locals by reference, so the method waits for it. The 3000 ms here
    // outlast the 2000 ms that waitForPopup() may take. With no menu the list stays empty.
    while (!done && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    settleUntilIdle();
    return items;
}

Outcome MenuWalker::choosePopupItem(const std::function<void()>& open, int index)
{
    return run([&] {
        bool done = false;
        QTimer::singleShot(0, [&] {
            if (QMenu* m = waitForPopup(2000)) {
                const QList<QAction*> actions = m->actions();
                // The index counts separators, as listPopup() does, and must not be negative. One
                // past the end chooses nothing, and the menu is just closed.
                if (index < actions.size()) {
                    m->setActiveAction(actions.at(index));
                    QTest::keyClick(m, Qt::Key_Return);
                }
                // The menu can still be open when nothing was chosen; left so, a menu run with
                // exec would keep open() from returning.
                if (m->isVisible())
                    m->close();
            }
            done = true;
        });
        open();
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    });
}

} // namespace ferrow::journey
