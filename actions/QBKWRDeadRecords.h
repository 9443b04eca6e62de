#pragma once
// The panel of dead library records: tracks of the iTunes library or an iPod,
// or photos of the iPhoto library, whose files are missing. The user selects
// rows and deletes those records from the library by script; the files are
// never touched. A double click copies the row's name and shows its library.
//
// Two process-wide instances: sharedControl() for tracks and
// iPhotoSharedControl() for photos. The rows live in model(), a table model a
// view shows; the widget (ui/QBKWRDeadRecordsPanel.h) is a thin view that
// forwards its selection, buttons and double clicks here.
//
// Scripts go through foundation/QBZTApplescript.h. An identifier is put into
// a script only when it is a whole number; a row with any other identifier
// stays listed and is reported. The deletion thread works on a snapshot of
// the selected rows taken on the main thread, and removes only the rows whose
// script run succeeded.
#include <QAbstractTableModel>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>

class QThread;

namespace ferrow {

class QBKWRDeadRecords;

class QBKWRDeadRecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QBKWRDeadRecordsModel(QBKWRDeadRecords& owner);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    void reload();

private:
    QBKWRDeadRecords& owner_;
};

class QBKWRDeadRecords : public QObject {
    Q_OBJECT
public:
    static QBKWRDeadRecords& sharedControl();
    static QBKWRDeadRecords& iPhotoSharedControl();
    explicit QBKWRDeadRecords(bool isiPhoto, QObject* parent = nullptr);
    ~QBKWRDeadRecords() override;

    // Opens the panel on these rows; options {"isReportDeadRecords",
    // "isiPhoto", "isiTunes"}.
    void showDeadRecsPanel(const QVariantList& rows, const QVariantMap& options);
    void initializeSession(const QVariantList& rows, const QVariantMap& options);
    void closeAction();
    void closeDeadPanel() { closeAction(); }
    bool panelIsOpen() const { return panelIsOpen_; }
    bool panelIsOpenAndWorks() const { return panelIsOpen_ && !deadsTree_.isEmpty(); }

    // The view's selection (row numbers of the model).
    void outlineViewSelectionDidChange(const QList<int>& selectedRows);
    QList<int> selectedRows() const { return selected_; }
    void deleteAction();
    void enableDeleteButton();
    // A double click on a row.
    void doubleClick(int row);
    // Sorts the rows by a column (the view's sort indicator).
    void sortData(int column, Qt::SortOrder order);

    // Column keys of the table ("Location" shown decoded).
    QStringList columnKeys() const;
    QString columnTitle(int column) const;
    QVariant valueForColumn(const QVariantMap& row, const QString& key) const;
    static QString decodedLocation(const QString& location);

    // Script texts.
    static QString sourceScriptWithArray(QString ids, bool isiTunes);
    static QString sourceiPhotoScriptWithArray(QString ids);
    static QString sourceScriptWithOption(bool isiTunes);
    static QString iPhotoSourceScript();
    // Runs the track deletion script; true when it ran and answered.
    static bool deleteDeads(const QString& ids, bool isiTunes);
    // An id as a script may hold it: whole numbers only.
    static bool idText(const QVariant& value, QString& text);

    // State of the panel.
    QVariantList rows() const;
    QAbstractTableModel* model() { return &model_; }
    bool isiPhoto() const { return isiPhoto_; }
    bool deleteEnabled() const { return deleteEnabled_; }
    bool isSpinning() const { return spinning_; }
    QString infoText() const { return infoText_; }
    QString foundCountText() const { return foundCountText_; }
    QString kindSearchText() const { return kindSearchText_; }
    QString title() const { return title_; }
    QString locationTitle() const { return locationTitle_; }
    bool isDeleting() const { return deleting_.load(); }
    // Waits for the deletion thread (tests, quitting).
    void waitForDeletion();

signals:
    void fieldsChanged();
    void panelShouldShow();
    void panelShouldClose();
    // The view deselects every row.
    void deselectAll();
    void beepRequested();

private:
    friend class QBKWRDeadRecordsModel;
    void doDeleteDeads(QVariantList rows, QList<int> selected, int session);
    void changed();

    bool isiPhoto_;
    bool isDeads_ = true;
    bool panelIsOpen_ = false;
    QVariantList deadsTree_;
    QVariantMap options_;
    QList<int> selected_;
    int session_ = 0; // a new opening starts a new session
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString diplayingDeads_;
    bool deleteEnabled_ = false;
    bool spinning_ = false;
    QString infoText_, foundCountText_, kindSearchText_, title_, locationTitle_;
    QMutex removeLock_;
    std::atomic<bool> deleting_{false};
    QThread* thread_ = nullptr;
    QBKWRDeadRecordsModel model_;
};

} // namespace ferrow
