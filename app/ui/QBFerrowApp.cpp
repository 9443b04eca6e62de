#include "app/ui/QBFerrowApp.h"
#include "app/ui/SavedResultCommands.h"

#include "actions/QBZTRestore.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBZTRestoreWindow.h"
#include "actions/ui/ResultListActionsUI.h"

#include "app/AppBeep.h"
#include "actions/AESendEvent.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ResultWindowMenus.h"
#include "app/ui/QBAboutPanel.h"
#include "foundation/ui/WindowPlacement.h"
#include "app/ui/QBKWRLibraryPanel.h"
#include "app/ui/QBZTPreferencesWindow.h"
#include "app/ui/MenuMirror.h"
#include "app/ui/ResultWindowMenuBar.h"
#include "app/ui/QBZTSearchWindow.h"
#include "app/ui/QBZTSavedEntriesSheets.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/ThreadPriority.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTQuickHelp.h"
#include "foundation/ui/QBProgressSheet.h"
#include "foundation/ui/QBZTAlertPanel.h"
#include "foundation/ui/QBZTQuickHelpPanels.h"
#include "guided/ui/QBZTBasicModeView.h"
#include "results/QBZTResultPanel.h"
#include "guided/ui/QBZTStrategyView.h"
#include "app/QBZTStrategyWizardAdapter.h"
#include "app/StrategyWizardHost.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "guided/QBZTStrategyCntrl.h"
#include "platform/ObjectRegistry.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "results/QBZTPathList.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include "results/ui/QBZTFoundListOutlineView.h"

#include <QClipboard>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QMimeData>
#include <QUrl>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace ferrow {

namespace {
QWidget* windowOf(QObject* controller)
{
    if (auto* result = qobject_cast<QBZTResultPanel*>(controller))
        return result->view() ? qobject_cast<QWidget*>(result->view()->windowObject()) : nullptr;
    auto* panel = qobject_cast<QBZTSearchPanel*>(controller);
    return panel ? qobject_cast<QWidget*>(panel->panel()) : qobject_cast<QWidget*>(controller);
}

// The preferences window's controller, made on first use and kept; its
// window is made the first time it is shown.
QBZTPreferencesPanel* preferencesPanel(QBFerrowApp* app, bool withWindow)
{
    static QPointer<QBZTPreferencesPanel> panel;
    static QPointer<QBZTPreferencesWindow> window;
    if (!panel)
        panel = new QBZTPreferencesPanel(app->preferences(), app);
    if (withWindow && !window) {
        window = new QBZTPreferencesWindow(panel);
        window->setAttribute(Qt::WA_QuitOnClose, false);
        QObject::connect(panel, &QObject::destroyed, window, &QObject::deleteLater);
    }
    return panel;
}

// Quitting asks only when it would stop a running job: a search, or a job
// thread (trashing, moving, burning, restoring) that would end after the item
// in hand. Open result windows alone never hold Quit back.
bool quittingStopsAJob()
{
    if (RunningJobThreads() > 0)
        return true;
    for (const QPointer<QObject>& w : WindowsArray())
        if (auto* panel = qobject_cast<QBZTSearchPanel*>(w.data()); panel && panel->isSearching())
            return true;
    return false;
}

bool mayQuit()
{
    if (!quittingStopsAJob())
        return true;
    return QBZTErrorDelegate::sharedControl().askToTheUser(
               QStringLiteral("quit_stop_jobs_advise"), QStringLiteral("quit_stop_jobs_advise_mess"), {},
               QStringLiteral("Quit_Button"), QStringLiteral("Cancel_Button"), QString())
           == kAlertDefaultReturn;
}

// The result window that is key, or that holds the key sheet.
QBZTResultWindow* keyResultWindow()
{
    for (QWidget* w = QApplication::activeWindow(); w; w = w->parentWidget())
        if (auto* r = qobject_cast<QBZTResultWindow*>(w))
            return r;
    return nullptr;
}

QBZTResultListActions* actionsOf(QBZTResultWindow* window)
{
    QBZTResultList* list = window ? window->panel().resultList() : nullptr;
    return list ? dynamic_cast<QBZTResultListActions*>(list->actions()) : nullptr;
}

// The Edit menu: the key result window's undo slot, and the text field that
// has the focus.
void installEditMenu(QBFerrowApp& app)
{
    QBFerrowApp::Hooks& h = app.hooks();
    h.undoActionName = [] {
        QBZTResultListActions* actions = actionsOf(keyResultWindow());
        if (!actions || !actions->hasMoveDel())
            return QString();
        QBZTMoveToTrash* engine = actions->moveDel();
        const std::shared_ptr<UndoRecord> record = engine->undoRecord();
        return record && !engine->jobInProgress() ? record->actionName : QString();
    };
    h.undo = [] {
        QBZTResultWindow* window = keyResultWindow();
        QBZTResultListActions* actions = actionsOf(window);
        if (!actions || !actions->hasMoveDel())
            return;
        EnsureMoveProgressSheet(*actions, window);
        actions->moveDel()->undoMove();
    };
    const auto textTarget = [](const QString& action) -> QWidget* {
        QWidget* w = QApplication::focusWidget();
        auto* line = qobject_cast<QLineEdit*>(w);
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            line = spin->findChild<QLineEdit*>();
        const bool paste = action == QLatin1String("paste:");
        const bool select = action == QLatin1String("selectAll:");
        if (line) {
            const bool changes = !line->isReadOnly() && line->echoMode() == QLineEdit::Normal;
            if (select)
                return line->text().isEmpty() ? nullptr : line;
            if (paste)
                return changes ? line : nullptr;
            if (!line->hasSelectedText() || line->echoMode() != QLineEdit::Normal)
                return nullptr;
            return action == QLatin1String("cut:") && line->isReadOnly() ? nullptr : line;
        }
        if (auto* text = qobject_cast<QTextEdit*>(w)) {
            if (select)
                return text->document()->isEmpty() ? nullptr : text;
            if (paste)
                return text->isReadOnly() ? nullptr : text;
            if (!text->textCursor().hasSelection())
                return nullptr;
            return action == QLatin1String("cut:") && text->isReadOnly() ? nullptr : text;
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            if (select)
                return plain->document()->isEmpty() ? nullptr : plain;
            if (paste)
                return plain->isReadOnly() ? nullptr : plain;
            if (!plain->textCursor().hasSelection())
                return nullptr;
            return action == QLatin1String("cut:") && plain->isReadOnly() ? nullptr : plain;
        }
        return nullptr;
    };
    // A result list with the focus: Copy puts its selected items' paths on
    // the clipboard (as text and as file addresses); Select All selects
    // every row.
    const auto listTarget = [](const QString& action) -> QBZTFoundListOutlineView* {
        auto* list = qobject_cast<QBZTFoundListOutlineView*>(QApplication::focusWidget());
        if (!list || !list->model())
            return nullptr;
        if (action == QLatin1String("copy:"))
            return list->selectedRows().empty() ? nullptr : list;
        if (action == QLatin1String("selectAll:"))
            return list->model()->rowCount() > 0 ? list : nullptr;
        return nullptr;
    };
    h.textCommandEnabled = [textTarget, listTarget](const QString& action) {
        return textTarget(action) != nullptr || listTarget(action) != nullptr;
    };
    h.performTextCommand = [textTarget, listTarget](const QString& action) {
        if (QBZTFoundListOutlineView* list = listTarget(action)) {
            if (action == QLatin1String("selectAll:")) {
                list->selectAll();
                return;
            }
            QStringList paths;
            QList<QUrl> urls;
            for (const FoundItemPtr& item : list->selectedRows()) {
                if (!item || item->path().isEmpty())
                    continue;
                paths << item->path();
                urls << QUrl::fromLocalFile(item->path());
            }
            auto* data = new QMimeData;
            data->setText(paths.join(QLatin1Char('\n')));
            data->setUrls(urls);
            QGuiApplication::clipboard()->setMimeData(data);
            return;
        }
        QWidget* target = textTarget(action);
        if (!target)
            return;
        // "cut:" -> cut(), and so on: the fields' own slots.
        const QByteArray slot = action.left(action.size() - 1).toLatin1();
        QMetaObject::invokeMethod(target, slot.constData());
    };
    // Result windows show the application's menus too.
    // A window made after this application object is gone gets no menus.
    QPointer<QBFerrowApp> appPtr(&app);
    QBZTResultWindow::setMenuBarInstaller([appPtr](QBZTResultWindow& window) {
        if (appPtr)
            InstallResultWindowMenuBar(window, appPtr.data());
    });
}

// The preferences panel, the update check, the About panel and the quick help.
void installPanels(QBFerrowApp& app)
{
    QBZTQuickHelpPanels::install();
    QBFerrowApp* appPtr = &app;
    QBFerrowApp::Hooks& h = app.hooks();
    h.showPreferences = [appPtr] { preferencesPanel(appPtr, true)->showPanelAndShowPane(); };
    app.setUpdateChecker({[] { return QBZTPreferencesPanel::currDateToCheckUpdate(); },
                          [appPtr] { preferencesPanel(appPtr, false)->startCheckUpdate(); },
                          [appPtr](bool now) { preferencesPanel(appPtr, false)->setIsCheckNow(now); }});
    h.showAbout = [appPtr] {
        static QPointer<QBAbout> about;
        if (!about)
            about = new QBAbout(
                [](QBAbout& controller) {
                    auto* panel = new QBAboutPanel(controller);
                    panel->setAttribute(Qt::WA_QuitOnClose, false);
                    return std::unique_ptr<QBAboutView>(panel);
                },
                appPtr);
        about->openAboutPanel(appPtr, false);
    };
}
} // namespace

namespace {

// The page-setup sheet over the key window, with the print information the
// whole application shares. The print module's own dialog serves the
// system's printers; without one (no print server) a sheet of ours sets the
// same paper and orientation of the shared printer.
QDialog* pageSetupSheet(QPrinter* printer, QWidget* parent)
{
    if (printer->outputFormat() == QPrinter::NativeFormat)
        return new QPageSetupDialog(printer, parent);
    auto* sheet = new QDialog(parent);
    sheet->setWindowTitle(QCoreApplication::translate("app", "Page Setup"));
    auto* form = new QFormLayout(sheet);
    auto* paper = new QComboBox(sheet);
    paper->setObjectName(QStringLiteral("paperSize"));
    for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A3,
                                           QPageSize::A5, QPageSize::B5, QPageSize::Tabloid})
        paper->addItem(QPageSize::name(id), int(id));
    paper->setCurrentIndex(std::max(0, paper->findData(int(printer->pageLayout().pageSize().id()))));
    auto* orientation = new QComboBox(sheet);
    orientation->setObjectName(QStringLiteral("orientation"));
    orientation->addItem(QCoreApplication::translate("app", "Portrait"), int(QPageLayout::Portrait));
    orientation->addItem(QCoreApplication::translate("app", "Landscape"), int(QPageLayout::Landscape));
    orientation->setCurrentIndex(printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
    form->addRow(QCoreApplication::translate("app", "Paper Size:"), paper);
    form->addRow(QCoreApplication::translate("app", "Orientation:"), orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    QObject::connect(sheet, &QDialog::accepted, sheet, [printer, paper, orientation] {
        printer->setPageSize(QPageSize(QPageSize::PageSizeId(paper->currentData().toInt())));
        printer->setPageOrientation(QPageLayout::Orientation(orientation->currentData().toInt()));
    });
    return sheet;
}

void runPageLayout()
{
    // Made once and kept for the process's life, as the print information is.
    static QPrinter* const printer = new QPrinter(QPrinter::HighResolution);
    QWidget* key = QApplication::activeWindow();
    QDialog* dialog = pageSetupSheet(printer, key);
    dialog->setObjectName(QStringLiteral("pageSetupSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(key ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
}

} // namespace

namespace {
// The panels (About, Preferences, Quick Look, the quick-help panels) have no
// menu bar of their own: Escape and Ctrl+W close them here. A panel with a close button
// closes through it, so that what the button records (the tip's "do not show
// again") is recorded too.
class PanelKeys : public QObject {
public:
    using QObject::QObject;
    static bool isPanel(const QWidget* w)
    {
        static const QStringList names{QStringLiteral("aboutPanel"), QStringLiteral("preferencesPanel"),
                                       QStringLiteral("quickLookWindow"),
                                       QStringLiteral("getStartedPanel"), QStringLiteral("resultTipPanel")};
        return w && w->isWindow() && names.contains(w->objectName());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || QApplication::activePopupWidget())
            return false;
        QWidget* window = widget->window();
        if (!isPanel(window))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool escape = key->key() == Qt::Key_Escape && mods == Qt::NoModifier;
        const bool closeKey = key->matches(QKeySequence::Close)
                              || (key->key() == Qt::Key_W && mods == Qt::ControlModifier);
        if (!escape && !closeKey)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed, so that no shortcut of another window takes it.
            event->accept();
            return true;
        }
        QPushButton* closeButton = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("close")) && b->isVisibleTo(window) && b->isEnabled())
                closeButton = b;
        if (closeButton)
            closeButton->click();
        else
            window->close();
        return true;
    }
};

void installPanelKeys()
{
    static QPointer<PanelKeys> installed;
    if (installed || !qApp)
        return;
    installed = new PanelKeys(qApp);
    qApp->installEventFilter(installed);
}
} // namespace

// A file of ours (a manual) is shown by the desktop's opener; when that
// fails (no browser or viewer installed), the user is told where the file is.
// Addresses on the web go to the desktop as they are.
void OpenUrlOrSay(const QUrl& url)
{
    if (!url.isLocalFile()) {
        QDesktopServices::openUrl(url);
        return;
    }
    const QString path = url.toLocalFile();
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    auto said = std::make_shared<bool>(false);
    auto say = [path, said] {
        if (*said)
            return;
        *said = true;
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Document_Not_Shown"),
                                                     QStringLiteral("Document_Not_Shown_Mess"), {path});
    };
    QObject::connect(opener, &QProcess::finished, opener, [opener, say](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            say();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, say](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            say();
            opener->deleteLater();
        }
    });
    opener->start();
}

void InstallApplicationViews(QBFerrowApp& app)
{
    installPanelKeys();
    QBZTAlertPanel::install();
    QBProgressSheet::install();
    QBKWRLibraryPanel::install();
    QBZTApplescript::setErrorPresenter([](const QVariantMap& info) { QBZTErrorDelegate::showError(info); });
    SetBeepSound([] { QApplication::beep(); });
    // The search's threads beep through the main thread.
    setEngineBeepSound([] { QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection); });
    InstallCriteriaPaneViews();
    InstallBasicModeViews();
    QBZTStrategyView::installHooks();
    // Each search window's strategy wizard, laid over its criteria view.
    SetStrategyWizardFactory([](const QString& windowId, const QRect& frame, const QVariantMap& emptyCriteria) {
        std::unique_ptr<StrategyWizard> wizard = QBZTStrategyWizardAdapter::make(windowId, frame, emptyCriteria);
        auto* window = ObjectRegistry::findAs<QBZTSearchWindow>(windowId);
        QBZTStrategyCntrl* controller = QBZTStrategyWizardAdapter::controllerOf(wizard.get());
        if (window && controller)
            QBZTStrategyView::install(controller, qobject_cast<QWidget*>(window->controller()->mainCriteriaView()->view()));
        return wizard;
    });

    QBFerrowApp* appPtr = &app;
    QBZTController::setPanelMaker([appPtr] {
        auto* window = new QBZTSearchWindow(appPtr);
        QBZTSearchPanel* panel = window->controller();
        ConnectResultWindowCommands(panel);
        QObject::connect(panel, &QBZTSearchPanel::willClose, panel, [panel] {
            QTimer::singleShot(0, [doc = QPointer<QBZTController>(panel->document())] {
                if (doc)
                    DocumentController::shared().closeDocument(doc);
            });
        });
        QTimer::singleShot(0, window, [window] {
            window->show();
            window->raise();
            window->activateWindow();
            // New users meet the getting-started panel over their first window.
            if (AllCreatedCount() == 1)
                if (QBZTQuickHelp* help = QBZTQuickHelp::sharedControl())
                    help->showGettingStartedPanel();
        });
        return panel;
    });

    QBFerrowApp::Hooks& h = app.hooks();
    h.newDocument = [] { DocumentController::shared().newDocument(); };
    h.openDocument = [] {
        const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                          QStringLiteral("Ferrow documents (*.ztli *.criteria *.plist);;All files (*)"));
        if (!path.isEmpty())
            DocumentController::shared().openDocument(path);
    };
    h.closeKeyWindow = [] {
        if (QWidget* w = QApplication::activeWindow())
            w->close();
    };
    h.minimizeKeyWindow = [] {
        if (QWidget* w = QApplication::activeWindow())
            w->showMinimized();
    };
    h.zoomKeyWindow = [] {
        if (QWidget* w = QApplication::activeWindow())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    };
    h.quit = [appPtr] {
        if (!mayQuit())
            return;
        // From here on no window asks again, and none refuses.
        appPtr->applicationShouldTerminate();
        QApplication::closeAllWindows();
        QApplication::quit();
    };
    h.runPageLayout = [] { runPageLayout(); };
    h.activateWindow = [](QObject* controller) {
        if (QWidget* w = windowOf(controller)) {
            // A minimized window comes back as it was before.
            if (w->isMinimized())
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        }
    };
    h.windowItems = [] {
        QList<QPair<QString, QObject*>> items;
        for (QBZTSearchWindow* w : QBZTSearchWindow::all()) {
            QBZTSearchPanel* panel = w->controller();
            if (!panel)
                continue;
            items.append({w->windowTitle(), panel});
            // Its result windows, which the menu places under it.
            QMutexLocker lock(&panel->accessLock());
            for (const auto& entry : panel->resultWindows())
                if (entry.panel && !entry.panel->windowTitle().isEmpty())
                    items.append({entry.panel->windowTitle(), entry.panel.data()});
        }
        // Result windows whose search window has closed are listed too, so
        // that they can still be brought to the front.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* r = qobject_cast<QBZTResultWindow*>(top);
            if (!r || !r->isVisible() || r->windowTitle().isEmpty())
                continue;
            bool listed = false;
            for (const auto& item : items)
                listed = listed || item.second == &r->panel();
            if (!listed)
                items.append({r->windowTitle(), &r->panel()});
        }
        return items;
    };
    h.openUrl = [](const QUrl& url) { OpenUrlOrSay(url); };
    QBZTQuickHelp::setDefaultUrlOpener([](const QUrl& url) { OpenUrlOrSay(url); });
    // The restore window: one controller for the application's life, its
    // window made when first shown.
    auto* restore = new QBZTRestore(appPtr);
    auto restoreWindow = std::make_shared<QPointer<QBZTRestoreWindow>>();
    h.showRestoreWindow = [restore, restoreWindow] {
        if (!*restoreWindow)
            *restoreWindow = new QBZTRestoreWindow(restore);
        restore->showWindow();
    };
    h.thereArePermanentFiles = [] { return QBZTRestore::thereArePermanentFiles(); };
    installPanels(app);
    installEditMenu(app);
    InstallSavedResultCommands(app);
}

namespace {
// Finds the empty folders a job left behind in the search window that shows
// this result window, else the first one, else a new one.
void startEmptyFoldersSearch(QObject* resultPanel, const QVariantMap& request)
{
    QBZTSearchPanel* target = nullptr;
    QBZTSearchPanel* first = nullptr;
    for (const QPointer<QObject>& w : WindowsArray()) {
        auto* panel = qobject_cast<QBZTSearchPanel*>(w.data());
        if (!panel)
            continue;
        if (!first)
            first = panel;
        for (const auto& entry : panel->resultWindows())
            if (entry.panel && entry.panel.data() == resultPanel)
                target = panel;
        if (target)
            break;
    }
    if (!target)
        target = first;
    if (!target)
        if (QBZTController* document = DocumentController::shared().newDocument())
            target = document->searchPanel();
    if (target)
        target->proceedToSearchEmptyFolders(request);
}
} // namespace

bool StartFerrowApp(QBFerrowApp& app)
{
    InstallApplicationViews(app);
    app.awakeFromNib();
    // The menus exist now: the saved-result items get their actions.
    InstallSavedResultCommands(app);
    if (!app.finishLaunching())
        return false;
    // Every result window gets its basket column and smart-basket panel.
    InstallSmartBasketPanel();
    InstallSmartBasketPanelSheet();
    InstallSmartBasketPaneViews();
    InstallSavedEntriesSheets();
    InstallSmartBasketSearch();
    QBZTBasketColumnView::installInResultWindows();
    InstallResultListActionsUI();
    SetEmptyFoldersSearchStarter(&startEmptyFoldersSearch);
    SetBasketRevealer([](const QString& path) { return AESendEvent().aeSendRevealRequestForPath(path) == kNoErr; });
    // The path bar's and the drawer's Reveal: the file manager's ShowItems,
    // else the item's folder.
    SetItemRevealer([](const QString& path) { AESendEvent().aeSendRevealRequestForPath(path); });
    return true;
}

void FinishFerrowApp(QBFerrowApp& app)
{
    app.applicationShouldTerminate();
    app.applicationWillTerminate();
    DocumentController::shared().closeAll();
}

void PrepareFerrowApplication()
{
    QApplication::setApplicationName(QStringLiteral("Ferrow"));
    QApplication::setApplicationVersion(QStringLiteral(FERROW_VERSION));
    // The desktop pairs our windows with the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ferrow"));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/desktop/icons/ferrow-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QApplication::setQuitOnLastWindowClosed(true);
    keepEveryWindowOnParentScreen();
}

int runFerrow(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    PrepareFerrowApplication();
    QBFerrowApp app;
    if (!StartFerrowApp(app))
        return 1;
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, [&app] { FinishFerrowApp(app); });
    // Documents named on the command line; else the first untitled window.
    int opened = 0;
    const QStringList args = qapp.arguments().mid(1);
    for (const QString& path : args) {
        if (path.startsWith(QLatin1Char('-')))
            continue;
        ++opened;
        DocumentController::shared().openDocument(path);
    }
    if (opened == 0 || SearchWindowCount() == 0)
        DocumentController::shared().newDocument();
    return qapp.exec();
}

} // namespace ferrow
