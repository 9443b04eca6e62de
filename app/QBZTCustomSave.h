#pragma once
// The shared sheets that keep user-named entries in a preference dictionary:
// QBZTCustomSave asks for a name and stores a value under it; QBZTRemoveSaved
// lists the names stored under a key, describes each and removes the chosen
// ones. The location lists, the strategies and the type and extension sets of
// the kind choosers all go through them.
//
// Both run without a display. A presenter installed by the widget library
// shows the dialog (window-modal on the request's window, application-modal
// without one) and calls back performAction() with the pressed button; the
// controller tells the dialog to close through panelEnded(). Names are only
// keys of the preference dictionary: nothing here touches a file.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace ferrow {

// The window of a request's "window": a QObject stored in the variant, or the
// bus identity (decimal text) of a live object. Null when there is none.
QObject* SavedEntriesRequestWindow(const QVariantMap& request);

class QBZTCustomSave : public QObject {
    Q_OBJECT
public:
    enum { kCancelTag = 0, kSaveTag = 1 };
    static QBZTCustomSave* sharedControl();

    // Shows the save panel for a request ("window", "key", "stringToSave",
    // "keepExcluded", "ExcludedAppsKey", "ExcludedApps", "notification").
    // While a panel is open: a beep, the open panel is raised, and false.
    bool askNameToSave(const QVariantMap& request);
    // Save (tag 1) with the typed name and the keep box, or Cancel (any other
    // tag). Answers whether the panel ended; a refused name keeps it open.
    bool performAction(int tag, const QString& name, bool keepChecked);
    void fieldNameAction() {}
    // The panel is closed (the presenter's dialog is gone): the request goes.
    void customSaveSheetDidEnd(int returnCode);

    bool panelAreadyOpen() const { return panelAreadyOpen_; }
    bool keepCheckVisible() const { return cDict_.value(QStringLiteral("keepExcluded")).toBool(); }
    QVariantMap request() const { return cDict_; }
    QObject* window() const { return window_; }

    // Shows the dialog of a request just taken (the program's widgets).
    using Presenter = std::function<void(QBZTCustomSave* controller)>;
    static void setPresenter(Presenter presenter);

    // The value stored for a location list whose exclusions are not kept:
    // every entry loses its "excluded".
    static QVariantList listWithoutExclusions(const QVariantList& list);

signals:
    void raiseRequested();
    void panelEnded(int returnCode);

private:
    QBZTCustomSave() = default;
    bool save(const QString& name, bool keepChecked);

    QVariantMap cDict_;
    QPointer<QObject> window_;
    QMetaObject::Connection windowWatch_;
    bool panelAreadyOpen_ = false;
};

class QBZTRemoveSaved : public QObject {
    Q_OBJECT
public:
    enum { kCloseTag = 0, kRemoveTag = 1 };
    static QBZTRemoveSaved* sharedControl();

    // Shows the remove panel for a request ("window", "windowName", "key",
    // "notification"). Nothing stored under the key: a beep and no panel.
    // While a panel is open: a beep and the open panel is raised.
    bool showRemovePanel(const QVariantMap& request);
    // Builds the rows from the stored dictionary; false when it is absent or
    // empty.
    bool dataToDelete();
    // The rows: {"name", "data"}, names ascending without case.
    const QVariantList& dataTree() const { return dataTree_; }
    QStringList names() const;
    QString titleText() const;
    // The selection changed (row indexes): Remove's state and the info text.
    void outlineViewSelectionDidChange(const QList<int>& selectedRows);
    bool removeEnabled() const { return removeEnabled_; }
    // The info text: plain text, or HTML for rich data (infoIsHtml()).
    QString infoText() const { return infoText_; }
    bool infoIsHtml() const { return infoIsHtml_; }
    static QString bInfoString();
    // Remove (tag 1) the selected rows, or Close (any other tag). Answers
    // whether the panel ended; a removal leaves it open.
    bool performAction(int tag, const QList<int>& selectedRows);
    void removeSheetDidEnd(int returnCode);

    bool panelAreadyOpen() const { return panelAreadyOpen_; }
    QVariantMap request() const { return cDict_; }
    QObject* window() const { return window_; }

    // The description of a saved location list, with the words of this sheet.
    static QString descriptionOfList(const QVariantList& list);
    // What the info view shows for one row's data under a key.
    static QString infoForData(const QString& key, const QVariant& data, bool* isHtml);

    using Presenter = std::function<void(QBZTRemoveSaved* controller)>;
    static void setPresenter(Presenter presenter);

signals:
    void raiseRequested();
    void rowsChanged();
    void selectionCleared();
    void infoChanged();
    void panelEnded(int returnCode);

private:
    QBZTRemoveSaved() = default;
    void setInfo(const QString& text, bool html);

    QVariantMap cDict_;
    QPointer<QObject> window_;
    QMetaObject::Connection windowWatch_;
    QVariantList dataTree_;
    QString infoText_;
    bool infoIsHtml_ = false;
    bool removeEnabled_ = false;
    bool panelAreadyOpen_ = false;
};

// The words of the location-list texts: the tool tip of a list (first
// words) and the remove sheet's description (second words).
QString LocationListText(const QVariantList& list, bool removeSheetWords);

} // namespace ferrow
