#pragma once
// The search document: each search window belongs to one. An untitled
// document opens a new search window; a criteria-set file opens one whose
// panes show the file's criteria; a saved result opens from an existing or new
// search window and makes no document of its own. One further instance serves
// the Search, Criteria Panes, Result, Label and Basket menus.
#include "MenuModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace ferrow {

class QBZTSearchPanel;

// Document type names.
inline const QString kCriteriaSetType = QStringLiteral("Ferrow Criteria-Set");
inline const QString kSavedResultType = QStringLiteral("Ferrow Saved Result");

// One flag item of the Result menu, as recorded at set-up.
struct FlagMenuItemRecord {
    MenuModel* menu = nullptr;
    MenuItemPtr mItem;
    int index = 0;
    bool alreadyRemoved = false;
};

class QBZTController : public QObject {
    Q_OBJECT
public:
    // An untitled document; it observes "crashWindowDidClose" for this
    // process.
    QBZTController();
    ~QBZTController() override;

    // The document type of a file: "ztli" files are saved results, other
    // property-list dictionaries criteria sets. Anything else answers an empty
    // text and the reason in *error.
    static QString typeOfFile(const QString& path, QString* error);
    // A document for a file of that type; null for any other type. A saved
    // result opens in a search window at once and yields no document.
    static QBZTController* initWithContentsOfURL(const QString& path, const QString& type);

    void makeWindowControllers();
    void openFirstWindow();
    void prepareToRestoreSavedResultWithURL(const QString& path);
    void openSavedResult() {}
    void savedResultPanelWillEnd(const QString& path, int returnCode);

    QString fileURL() const { return fileURL_; }
    void setFileURL(const QString& path) { fileURL_ = path; }
    QBZTSearchPanel* searchPanel() const { return panel_; }

    // The menus' instance.
    void awakeFromNib(MenuModel* searchMenu, MenuModel* criteriaPanesMenu, MenuModel* resultMenu,
                      MenuModel* basketMenu, MenuModel* labelMenu);
    void menuNeedsUpdate(MenuModel& menu);

    // How a search window controller is made: the window widget library
    // installs a maker that builds the window around it; without one the
    // controller runs without a display.
    using PanelMaker = std::function<QBZTSearchPanel*()>;
    static void setPanelMaker(PanelMaker maker);
    // The saved-result reader: replays the file in that search window.
    using SavedResultOpener = std::function<void(const QString& path, QBZTSearchPanel* panel)>;
    static void setSavedResultOpener(SavedResultOpener opener);
    // Whether a window has a sheet attached (asked by the saved-result
    // opening); the window widgets install it.
    using SheetQuery = std::function<bool(QBZTSearchPanel* panel)>;
    static void setSheetQuery(SheetQuery query);

signals:
    void panelCreated(QBZTSearchPanel* panel);

private:
    QPointer<QBZTSearchPanel> panel_;
    QString fileURL_;
};

// The shared document controller: every open document.
class DocumentController : public QObject {
    Q_OBJECT
public:
    static DocumentController& shared();
    // A new untitled document with its search window.
    QBZTController* newDocument();
    // Opens a file as a document; a file of no known type is reported
    // (*error, and an alert) and opens nothing. Answers the document, or null
    // (also for a saved result, which makes no document).
    QBZTController* openDocument(const QString& path, QString* error = nullptr);
    const QList<QPointer<QBZTController>>& documents() const { return documents_; }
    void closeDocument(QBZTController* document);
    // Drops every document (tests, quitting).
    void closeAll();

signals:
    void documentOpened(QBZTController* document);

private:
    QList<QPointer<QBZTController>> documents_;
};

MenuModel* SearchMenu();
MenuModel* CriteriaPanesMenu();
// The search window the menus serve: the key window's, or for a result
// window the search window that opened it (else the search window opened
// last); null when no search window is open.
QBZTSearchPanel* SearchPanelOfKeyWindow();
MenuModel* ResultMenu();
MenuModel* LabelMenu();
MenuModel* BasketMenu();
QBZTController* DocumentMenusController();
QList<FlagMenuItemRecord>& FlagMenuItemsArray();

} // namespace ferrow
