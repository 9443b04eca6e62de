// Writing the export table.
#include "QBZTExportHtml.h"

#include "platform/StringTable.h"

#include "ResultColumns.h"
#include "ResultPreferences.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/PathBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSaveFile>

namespace ferrow {

namespace exporthtml {

namespace {

// The head declares UTF-8, which has to match the toUtf8 in writeExport; change the two together.
const char* const kHead = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n"
                          "<meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\">\n"
                          "<meta name=\"generator\" content=\"Ferrow\">\n<title>%1</title>\n\n</head>\n\n"
                          "<body bgcolor=\"#ffffff\">\n";
const char* const kCaption = "<div align=\"center\">\n<p>%1</p>\n"
                             "<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\">\n";
const char* const kHeading = "<td align=\"center\" bgcolor=\"#666666\"><font color=\"white\">%1</font></td>\n";
// The two cell templates receive finished HTML from htmlCell, so writeExport fills them with arg
// directly. Going through fill would escape the link markup.
const char* const kGreyCell = "<td bgcolor=\"#cccccc\"><font face=\"serif\">%1</font></td>\n";
const char* const kWhiteCell = "<td bgcolor=\"#ffffff\"><font face=\"serif\">%1</font></td>\n";
const char* const kEnd = "</table>\n<p></p>\n</div>\n</body>\n\n</html>";

// Expects plain text. Text that is already escaped would have its ampersands escaped a second time
// and show the entities to the reader.
QString fill(const char* format, const QString& text)
{
    return QString::fromLatin1(format).arg(escapeHtml(text));
}

// A zero code gives a single space, and so does a code whose text is not exactly four characters
// long.
QString codeText(quint32 code)
{
    if (code == 0)
        return QStringLiteral(" ");
    const QString four = FourCharacterCode(code);
    return four.size() == 4 ? four : QStringLiteral(" ");
}

// A coordinate with its hemisphere: south and west are negative.
QString coordinate(double value, const QString& ref)
{
    // The test is negated so that NaN is caught together with zero and negative values; they give
    // a blank cell.
    if (!(value > 0.0))
        return QStringLiteral(" ");
    // The value is a magnitude and ref gives its direction: 33.5 with S becomes -33.5, while with
    // N or an empty ref it stays 33.5. Only the first letter counts, in either case.
    const bool negative = ref.startsWith(QLatin1Char('S'), Qt::CaseInsensitive)
                          || ref.startsWith(QLatin1Char('W'), Qt::CaseInsensitive);
    return QString::number(negative ? -value : value, 'g', 15);
}

QString orNone(const QString& s)
{
    return s.isEmpty() ? QStringLiteral(" ") : s;
}

// An HTML cell's content: the value as the list shows it. A path that holds
// bytes that are not UTF-8 links to the file by its exact bytes.
QString htmlCell(const QString& id, const QString& value)
{
    // Ordinary paths are written as plain escaped text like the other values; only a path with raw
    // bytes becomes a link.
    if (id != QLatin1String("Path") || !holdsRawBytes(value))
        return escapeHtml(displayFileName(value));
    // The slash is exempt from percent encoding so that the folders in the path stay separate.
    const QString href = QString::fromLatin1("file://" + encodePath(value).toPercentEncoding("/"));
    // Both values go into one arg call. A comma in the path is encoded as %2C, and a second,
    // chained arg would take the %2 in it for its place marker.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(escapeHtml(href), escapeHtml(displayFileName(value)));
}

} // namespace

QString requiredExtension(Format format)
{
    return format == Format::Html ? QStringLiteral("html") : QStringLiteral("txt");
}

// The extension counts as present in any letter case, but only with at least one character before
// its dot. For HTML, list.HTML stays, list.txt becomes list.txt.html and a bare .html becomes
// .html.html. A path that is empty or ends in a slash has no name to extend and comes back
// unchanged.
QString withRequiredExtension(const QString& path, Format format)
{
    const QString ext = requiredExtension(format);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty())
        return path;
    if (name.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive) && name.size() > ext.size() + 1)
        return path;
    return path + QLatin1Char('.') + ext;
}

// The list is a function-local static, so it is built once even if the export thread and another
// thread ask for it at the same moment.
const QStringList& disabledColumns()
{
    static const QStringList list{QStringLiteral("Flag"), QStringLiteral("Check"), QStringLiteral("FerrowLabel"),
                                  QStringLiteral("SystemLabel")};
    return list;
}

// An unknown identifier gives an empty heading, which exportedColumns takes as the sign to drop
// the column.
QString headingOf(const QString& identifier)
{
    const std::optional<ResultColumnSetup> setup = ResultColumnSetupFor(identifier);
    return setup ? ResultColumnTitle(*setup) : QString();
}

// Keeps the order of the descriptors and does not look at their position values. The filter is
// needed even when Check was switched off in the columns panel, because its doneAction appends
// Check whenever it is absent.
QStringList exportedColumns(const QVariantList& descriptors)
{
    QStringList out;
    for (const QVariant& v : descriptors) {
        const QString id = v.toMap().value(QStringLiteral("identifier")).toString();
        if (id.isEmpty() || disabledColumns().contains(id) || headingOf(id).isEmpty())
            continue;
        out.append(id);
    }
    return out;
}

// Single quotes pass through unchanged, so an attribute that holds this text must be written in
// double quotes, as htmlCell does.
QString escapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// The result is unescaped; writeExport passes it through htmlCell or textCell. A null item or an
// unknown identifier gives a single space, so a row keeps its full number of cells.
QString valueWithIdentifier(const QString& id, QBZTFoundItem* item)
{
    if (!item)
        return QStringLiteral(" ");
    if (id == QLatin1String("DuplicateGroup"))
        return item->groupCount() > 0 ? QBNumberUtilities::sharedControl().numberToFormatString(item->groupCount())
                                      : QStringLiteral(" ");
    if (id == QLatin1String("Name"))
        return item->name();
    if (id == QLatin1String("Date_Modified"))
        return item->formattedDateModified();
    if (id == QLatin1String("Date_Created"))
        return item->formattedDateCreated();
    if (id == QLatin1String("Size")) {
        // A plain folder shows a dash unless folder sizes are switched on; a package is treated
        // like a file and shows its size.
        if (item->isDirectory() && !item->isPackage() && !resultprefs::boolValue(QStringLiteral("Calculate Folder Size"), false))
            return QStringLiteral("-");
        return QBNumberUtilities::sharedControl().sizeToFormatString(item->size());
    }
    if (id == QLatin1String("Type"))
        return codeText(item->type());
    if (id == QLatin1String("Creator"))
        return codeText(item->creator());
    if (id == QLatin1String("Extension"))
        return item->extension();
    if (id == QLatin1String("Kind"))
        return item->kind();
    if (id == QLatin1String("Parent"))
        return item->parent();
    if (id == QLatin1String("Path"))
        return item->path();
    if (id == QLatin1String("Song_Name"))
        return item->songName();
    if (id == QLatin1String("Album"))
        return item->album();
    if (id == QLatin1String("Artist"))
        return item->artist();
    if (id == QLatin1String("Genre"))
        return item->genre();
    if (id == QLatin1String("Year"))
        return item->year();
    if (id == QLatin1String("Duration")) {
        const qint32 d = item->durationValue();
        // Zero or less is written as the digit 0, whereas the bit rate below leaves a blank.
        return d > 0 ? QBNumberUtilities::secondsToFormatString(d) : QStringLiteral("0");
    }
    if (id == QLatin1String("Bit_Rate")) {
        const qint32 b = item->bitRateValue();
        return b > 0 ? QStringLiteral("%1 kbps").arg(b) : QStringLiteral(" ");
    }
    if (id == QLatin1String("Date_Taken"))
        return item->dateTaken() != 0 ? item->formattedDateTaken() : QStringLiteral(" ");
    if (id == QLatin1String("Latitude"))
        return coordinate(item->latitude(), item->latitudeRef());
    if (id == QLatin1String("Longitude"))
        return coordinate(item->longitude(), item->longitudeRef());
    if (id == QLatin1String("Pixels_Width"))
        return item->width() ? QString::number(item->width()) : QStringLiteral(" ");
    if (id == QLatin1String("Pixels_Height"))
        return item->height() ? QString::number(item->height()) : QStringLiteral(" ");
    if (id == QLatin1String("Camera"))
        return orNone(item->camera());
    // Both pixel dimensions must be nonzero; otherwise the cell is blank even if the item has an
    // orientation.
    if (id == QLatin1String("Orientation"))
        return item->width() && item->height() ? orNone(item->orientation()) : QStringLiteral(" ");
    return QStringLiteral(" ");
}

static QString textCell(const QString& value)
{
    // A backslash, a tab and the line breaks would end a cell or a row of
    // the text export: they are written as \\, \t, \n and \r. A name that
    // is not UTF-8 is written as the list shows it.
    const QString shown = displayFileName(value);
    QString out;
    out.reserve(shown.size());
    for (const QChar c : shown) {
        switch (c.unicode()) {
        // Doubling the backslash keeps the text reversible: a name with a real backslash and a t
        // gets two backslashes and a t, while a tab gets one backslash and a t.
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// Runs entirely on the calling thread. The error text is set only on failure, and stopped and
// progress may be empty. A stop is not a failure: the loop ends after the current row, the file is
// finished and committed with the rows so far, and the result is true.
bool writeExport(const Request& request, QString* error, const std::function<bool()>& stopped,
                 const std::function<void(int)>& progress)
{
    const QString shown = displayFileName(request.location);
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("The export “%1” could not be written: %2").arg(shown, why);
        return false;
    };
    if (!qtCanNamePath(request.location))
        return fail(QStringLiteral("the name cannot be used here"));
    // Tested before opening so that an absent folder gets its own message instead of the general
    // open error.
    const QFileInfo folder(QFileInfo(request.location).absolutePath());
    if (!folder.isDir())
        return fail(QStringLiteral("the folder “%1” does not exist").arg(displayFileName(folder.filePath())));
    // QSaveFile writes to a temporary file and replaces the target at commit, so a return before
    // that leaves an existing export untouched.
    QSaveFile file(request.location);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());

    const bool html = request.format == Format::Html;
    // Only the last extension is dropped: list.2.html gives the title list.2.
    const QString title = QFileInfo(request.location).completeBaseName();
    const QString sep = request.isTab ? QStringLiteral("\t") : QStringLiteral(" ");
    const QStringList columns = exportedColumns(request.columns);
    // The result of write is not looked at here, because QSaveFile remembers a write error and
    // makes the final commit fail.
    auto put = [&](const QString& s) { file.write(s.toUtf8()); };

    // Head, caption and heading row.
    if (html) {
        put(fill(kHead, displayFileName(title)));
        put(fill(kCaption, displayFileName(title)));
        put(QStringLiteral("<tr>\n"));
        for (const QString& id : columns)
            put(fill(kHeading, headingOf(id)));
        put(QStringLiteral("</tr>\n"));
    } else {
        put(textCell(title) + QLatin1Char('\n'));
        // The separator follows the last cell too, here and in the rows below, so headings and
        // values keep the same layout.
        for (const QString& id : columns)
            put(textCell(headingOf(id)) + sep);
        put(QStringLiteral("\n"));
    }

    // Song data once, before any row, when such a column is exported.
    if (columns.contains(QStringLiteral("Duration")) || columns.contains(QStringLiteral("Bit_Rate"))) {
        // The two calls bracket the gathering. stopped is not asked in between, which is why start
        // disables the Stop button for that time.
        if (request.gatheringSongData)
            request.gatheringSongData(true);
        for (const FoundItemPtr& item : request.items)
            if (item && item->isSong() && item->durationValue() == 0)
                item->headerSongInfo();
        if (request.gatheringSongData)
            request.gatheringSongData(false);
    }

    // One row per item, streamed.
    int row = 0;
    for (const FoundItemPtr& item : request.items) {
        // Rows count from zero, so the first is grey and the second white. A null item still takes
        // a row, filled with blanks.
        const char* cell = row % 2 == 0 ? kGreyCell : kWhiteCell;
        if (html) {
            put(QStringLiteral("<tr>\n"));
            for (const QString& id : columns)
                put(QString::fromLatin1(cell).arg(htmlCell(id, valueWithIdentifier(id, item.get()))));
            put(QStringLiteral("</tr>\n"));
        } else {
            for (const QString& id : columns)
                put(textCell(valueWithIdentifier(id, item.get())) + sep);
            put(QStringLiteral("\n"));
        }
        ++row;
        // Receives the number of finished rows, starting at 1, and hears of the current row before
        // a stop takes effect.
        if (progress)
            progress(row);
        if (stopped && stopped())
            break;
    }
    if (html)
        put(QString::fromLatin1(kEnd));
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace exporthtml

// The worker uses this object and jobProgress_, so it must end before either goes away, and
// destroying a joinable std::thread would terminate the program. The wait can last through a whole
// song data gathering, since the stop flag is read only after a row.
QBZTExportHtml::~QBZTExportHtml()
{
    wasStopped_ = true;
    if (worker_.joinable())
        worker_.join();
}

QBZTExportHtml::QBZTExportHtml(QObject* parent)
    : QObject(parent)
    , jobProgress_(new QBZTJobProgress(this))
{
}

void QBZTExportHtml::start(exporthtml::Request request, QObject* window)
{
    // A finished thread stays joinable until it is joined, and assigning over a joinable
    // std::thread terminates the program. An export still running is not told to stop, so the
    // caller waits here until it is done.
    if (worker_.joinable())
        worker_.join();
    // Reset after the join, when the old worker can no longer write these values, and before
    // jobProgress_ starts, because its callbacks read them. A leftover true would report the new
    // job as ended.
    wasStopped_ = false;
    jobIsTerminated_ = false;
    alreadyProcessed_ = 0;
    QBZTJobProgress::Job job;
    job.delegate = this;
    job.window = window;
    job.infoKey = request.format == exporthtml::Format::Html ? QStringLiteral("Exporting_html")
                                                            : QStringLiteral("Exporting_txt");
    job.delayMs = 1000;
    job.processed = [this] { return alreadyProcessed_.load(); };
    job.ended = [this] { return jobIsTerminated_.load(); };
    jobProgress_->start(job);
    // Song data is gathered whole: Stop is off meanwhile.
    QBProgress* progress = jobProgress_->progress();
    const QString infoKey = job.infoKey;
    // The worker thread calls this, so the changes are queued to the thread of the progress
    // object. It has to be set before the thread's lambda below copies the request.
    request.gatheringSongData = [progress, infoKey](bool gathering) {
        QMetaObject::invokeMethod(
            progress, [progress, infoKey, gathering] {
                progress->setInfoField(StringTable::localized(gathering ? QStringLiteral("gathering_Durations") : infoKey));
                progress->enableStopBtn(!gathering);
            },
            Qt::QueuedConnection);
    };
    QPointer<QBZTExportHtml> self(this);
    worker_ = std::thread([this, self, request] {
        QString error;
        const bool ok = exporthtml::writeExport(
            request, &error, [this] { return wasStopped_.load() || jobProgress_->wasStopped(); },
            [this](int n) { alreadyProcessed_ = n; });
        // Set before the signal is queued, so a receiver of exportDidEnd already finds the job
        // ended.
        jobIsTerminated_ = true;
        // Queued so that exportDidEnd is emitted on this object's thread instead of the worker's.
        // By the time the call runs the object may be gone; self is null then and nothing is
        // emitted.
        QMetaObject::invokeMethod(
            this, [self, ok, error] {
                if (self)
                    emit self->exportDidEnd(ok, error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ferrow
