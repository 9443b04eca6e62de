#pragma once
// Exporting the items of a result window as an HTML 4.01 page or a UTF-8
// text table: one row per item, one column per exported list column.
//
// The file is written through a temporary file renamed at the end, so an
// existing file is never left half-written; a stopped export keeps the rows
// written so far (and an HTML file still gets its end).
#include "QBZTFoundItem.h"
#include "QBZTJobProgress.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <thread>

namespace ferrow {

namespace exporthtml {

enum class Format { Html, Text };

// The columns the export never writes (they hold marks, not values).
const QStringList& disabledColumns();

// The exported columns of descriptors, in their order: identifiers whose
// heading is not empty and that are not disabled.
QStringList exportedColumns(const QVariantList& descriptors);
QString headingOf(const QString& identifier);

// The extension of a format ("html", "txt"), and path with it: a name that
// does not end in it gets it appended, so "list.txt" exported as HTML is
// written to "list.txt.html".
QString requiredExtension(Format format);
QString withRequiredExtension(const QString& path, Format format);

// "&", "<", ">" and the double quote as entity references.
QString escapeHtml(const QString& text);

// The value of an item in a column (" " when it has none). Names keep the
// bytes that are not UTF-8; the writer shows them as the list does, and an
// HTML Path cell links to the file by its exact bytes.
QString valueWithIdentifier(const QString& identifier, QBZTFoundItem* item);

struct Request {
    QString location;          // the file to write
    Format format = Format::Html;
    bool isTab = true;         // text: tab (else one space) after every value
    QVariantList columns;      // column descriptors
    FoundItemList items;
    // Told (on the worker) when song data is gathered before the rows (true)
    // and when that is done (false).
    std::function<void(bool)> gatheringSongData;
};

// Writes the export. stopped is asked after each row; progress gets the rows
// written. False with the reason in *error when the file cannot be written.
bool writeExport(const Request& request, QString* error = nullptr, const std::function<bool()>& stopped = {},
                 const std::function<void(int)>& progress = {});

} // namespace exporthtml

// One export at a time off the main thread; `exportDidEnd` follows on the
// main thread.
class QBZTExportHtml : public QObject {
    Q_OBJECT
public:
    explicit QBZTExportHtml(QObject* parent = nullptr);
    ~QBZTExportHtml() override;

    // The columns the next export writes (the chooser's answer).
    void exportColumns(const QVariantList& columns) { oldColumns_ = columns; }
    QVariantList columns() const { return oldColumns_; }
    // window: the result window the progress sheet is shown on (after 1 s).
    void start(exporthtml::Request request, QObject* window = nullptr);
    void stop() { wasStopped_ = true; }
    QBZTJobProgress* jobProgress() const { return jobProgress_; }
    bool jobIsTerminated() const { return jobIsTerminated_.load(); }
    int alreadyProcessed() const { return alreadyProcessed_.load(); }

signals:
    void exportDidEnd(bool ok, const QString& error);

private:
    QVariantList oldColumns_;
    QBZTJobProgress* jobProgress_ = nullptr;
    std::thread worker_;
    std::atomic<bool> wasStopped_{false};
    std::atomic<bool> jobIsTerminated_{true};
    std::atomic<int> alreadyProcessed_{0};
};

} // namespace ferrow
