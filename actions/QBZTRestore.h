#pragma once
// The restore window's controller: one row per restore file left by a trash
// job in the root of any of the user's Trash folders (the home Trash and the
// per-user Trash of each mounted volume), ticked rows put back by a move
// engine of its own, the lowest row first.
//
// It is a table model with the columns "check" (a check box) and "name"; the
// window (actions/ui/QBZTRestoreWindow) is a thin view over it.
#include "actions/QBZTMoveToTrash.h"
#include "actions/QBZTRestoreFile.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace ferrow {

class QBZTRestore : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckColumn = 0, NameColumn = 1 };
    enum Tag { RestoreTag = 1, CloseTag = 2 };

    explicit QBZTRestore(QObject* parent = nullptr);
    ~QBZTRestore() override;

    struct Row {
        QString name;       // "%@ items trashed at %@"
        bool isChecked = false;
        QString path;
        QString trash;
        int count = 0;
        double seconds = 0; // since 2001-01-01 UTC
    };

    // Re-reads the rows, then asks the view to come to the front.
    void showWindow();
    // Rebuilds the rows from the Trash folders.
    void permanentItems();
    // Whether any Trash folder of the user holds a restore file.
    static bool thereArePermanentFiles(const QList<MountEntry>* table = nullptr);
    // Tag 1 restores the ticked rows, tag 2 closes the window.
    void restoreAction(int tag);
    // Flips the tick of a row (the "check" column's click).
    void toggleRow(int row);

    const QList<Row>& rows() const { return rows_; }
    bool isRestoring() const { return restoring_; }
    // The engine that restores (made at the first restore).
    QBZTMoveToTrash* moveCtrl() const { return moveCtrl_; }
    // What the last restore did, one outcome per restored file, in order.
    const QList<QBZTMoveToTrash::RestoreOutcome>& lastOutcomes() const { return lastOutcomes_; }
    // The row text of a file of count entries written at seconds since 2001.
    static QString rowName(int count, double seconds);
    // Tests: a fixed mount table.
    void setMountTable(const QList<MountEntry>& table);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void showRequested();
    void closeRequested();
    // The engine was made: a view can attach its progress sheet.
    void moveCtrlCreated(QBZTMoveToTrash* engine);
    // Errors of files that could not be restored at all.
    void restoreFailed(const QString& message);

private:
    QList<Row> rows_;
    QBZTMoveToTrash* moveCtrl_ = nullptr;
    QList<QBZTMoveToTrash::RestoreOutcome> lastOutcomes_;
    QList<MountEntry> table_;
    bool fixedTable_ = false;
    // A restore is running (its wait turns the event loop): the rows are
    // neither rebuilt nor restored again meanwhile.
    bool restoring_ = false;
};

} // namespace ferrow
