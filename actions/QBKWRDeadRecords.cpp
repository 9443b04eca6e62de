/*
 * Lists iTunes or iPhoto records and deletes the selected ones from their library through
 * AppleScript. initializeSession fills deadsTree_, which the table model reads directly; sorting
 * replaces that list and drops the selection, since a selection is made of row numbers.
 * deleteAction gives a copy of the rows to a worker thread, which runs the scripts and returns the
 * remaining rows and the final state through blocking queued calls. The object's own thread must
 * therefore keep handling events while a deletion runs. session_ stops a late result from
 * replacing the rows of a newer opening.
 */
#include "actions/QBKWRDeadRecords.h"

#include "foundation/JobThreads.h"
#include "foundation/QBZTApplescript.h"
#include "platform/StringTable.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QtDebug>

#include <algorithm>

namespace ferrow {

namespace {

const QString kLocation = QStringLiteral("Location");
const QString kTrackID = QStringLiteral("Track ID");
// Not a duplicate of the key above: iPhoto rows are read by this spelling, iTunes rows by the
// other.
const QString kTrackId = QStringLiteral("trackId");
const QString kName = QStringLiteral("Name");
const QString kCaption = QStringLiteral("Caption");
const QString kIsiTunes = QStringLiteral("isiTunes");
const QString kIsiPodItem = QStringLiteral("isiPodItem");

// Statements are joined by a blank, a line feed and a blank.
QString joinStatements(const QStringList& statements)
{
    return statements.join(QStringLiteral(" \n "));
}

// The id lists carry a line feed after each number. Without this cut, 12 and 34 would split into
// three items in the script, the last one empty.
QString withoutLastCharacter(QString ids)
{
    if (!ids.isEmpty())
        ids.chop(1);
    return ids;
}

} // namespace

// ---- The model ----------------------------------------------------------------------------

QBKWRDeadRecordsModel::QBKWRDeadRecordsModel(QBKWRDeadRecords& owner) : owner_(owner) {}

// The table is flat: a valid parent is itself a row and has no children.
int QBKWRDeadRecordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(owner_.deadsTree_.size());
}

int QBKWRDeadRecordsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(owner_.columnKeys().size());
}

QVariant QBKWRDeadRecordsModel::data(const QModelIndex& index, int role) const
{
    // Rows are read from the owner at each call, so an index made before the list shrank can lie
    // past its end.
    if (!index.isValid() || index.row() >= owner_.deadsTree_.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QVariantMap row = owner_.deadsTree_.at(index.row()).toMap();
    return owner_.valueForColumn(row, owner_.columnKeys().value(index.column()));
}

QVariant QBKWRDeadRecordsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return owner_.columnTitle(section);
}

void QBKWRDeadRecordsModel::sort(int column, Qt::SortOrder order)
{
    // The owner sorts its own list, because selection and deletion use row numbers in it, and then
    // reloads this model.
    owner_.sortData(column, order);
}

void QBKWRDeadRecordsModel::reload()
{
    // A reset makes attached views drop their indexes and selection, which suits an owner that
    // swaps the whole list at once.
    beginResetModel();
    endResetModel();
}

// ---- Instances ------------------------------------------------------------------------------

QBKWRDeadRecords& QBKWRDeadRecords::sharedControl()
{
    // Created at first use and not deleted here, so the destructor and its wait for the worker do
    // not run at program exit.
    static QBKWRDeadRecords* tracks = new QBKWRDeadRecords(false);
    return *tracks;
}

QBKWRDeadRecords& QBKWRDeadRecords::iPhotoSharedControl()
{
    static QBKWRDeadRecords* photos = new QBKWRDeadRecords(true);
    return *photos;
}

QBKWRDeadRecords::QBKWRDeadRecords(bool isiPhoto, QObject* parent)
    : QObject(parent), isiPhoto_(isiPhoto), model_(*this)
{
    diplayingDeads_ = tr_(QStringLiteral("Deleting_Dead_Records"));
}

QBKWRDeadRecords::~QBKWRDeadRecords()
{
    // The worker calls back into this object, so the members must stay alive until it has
    // finished.
    waitForDeletion();
    delete thread_;
}

void QBKWRDeadRecords::changed()
{
    emit fieldsChanged();
}

// A plain wait on the thread would deadlock: the worker's blocking calls return only once this
// object's thread has run them. processEvents runs them here, so call this on that thread and
// expect other events to be handled too.
void QBKWRDeadRecords::waitForDeletion()
{
    while (thread_ && !thread_->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QVariantList QBKWRDeadRecords::rows() const
{
    return deadsTree_;
}

// ---- Opening and closing -------------------------------------------------------------------------

void QBKWRDeadRecords::showDeadRecsPanel(const QVariantList& rows, const QVariantMap& options)
{
    // Must come first, as initializeSession returns at once while the panel counts as closed.
    panelIsOpen_ = true;
    initializeSession(rows, options);
    emit panelShouldShow();
}

void QBKWRDeadRecords::initializeSession(const QVariantList& rows, const QVariantMap& options)
{
    if (!panelIsOpen_)
        return;
    foundCountText_.clear();
    isDeads_ = options.value(QStringLiteral("isReportDeadRecords")).toBool();
    // Overrides the constructor's choice for this session. Without the option the session is an
    // iTunes one, on iPhotoSharedControl() too.
    isiPhoto_ = options.value(QStringLiteral("isiPhoto")).toBool();
    kindSearchText_ = tr_(isiPhoto_ ? QStringLiteral("iPhotoDeadRecordsFound") : QStringLiteral("deadRecordsFound"));
    title_ = tr_(isiPhoto_ ? QStringLiteral("iPhotoDeadsWTitle") : QStringLiteral("deadsWTitle"));
    locationTitle_ = tr_(QStringLiteral("deadsLocTitle"));
    {
        QMutexLocker lock(&removeLock_);
        deadsTree_ = rows;
    }
    // A deletion started before this point carries the old number, so its remaining rows are
    // dropped when they arrive.
    ++session_;
    foundCountText_ = QString::number(qulonglong(rows.size()));
    options_ = options;
    selected_.clear();
    deleteEnabled_ = false;
    // A sort column from an earlier opening also applies to the new rows. sortData reloads the
    // model itself, so only the unsorted case does it here.
    if (sortColumn_ >= 0)
        sortData(sortColumn_, sortOrder_);
    else
        model_.reload();
    changed();
}

void QBKWRDeadRecords::closeAction()
{
    // A deletion under way goes on after closing. The rows stay too, but initializeSession does
    // nothing until showDeadRecsPanel opens the panel again.
    panelIsOpen_ = false;
    emit panelShouldClose();
}

// ---- Table -----------------------------------------------------------------------------------------

QStringList QBKWRDeadRecords::columnKeys() const
{
    // The position in this list is the column number used by the model and by sortColumn_, so a
    // new order changes what a remembered sort column means.
    if (isiPhoto_)
        return {kCaption, kLocation};
    return {kName, QStringLiteral("Artist"), QStringLiteral("Album"), kLocation};
}

QString QBKWRDeadRecords::columnTitle(int column) const
{
    const QString key = columnKeys().value(column);
    // locationTitle_ is empty until the first session, hence the direct lookup. Other titles are
    // found by key, Artist as Dead_Artist.
    if (key == kLocation)
        return locationTitle_.isEmpty() ? tr_(QStringLiteral("deadsLocTitle")) : locationTitle_;
    return tr_(QStringLiteral("Dead_") + key);
}

QString QBKWRDeadRecords::decodedLocation(const QString& location)
{
    // The escapes stand for UTF-8 bytes: A%20B becomes "A B", and %C3%A9 becomes one accented
    // letter.
    return QUrl::fromPercentEncoding(location.toUtf8());
}

QVariant QBKWRDeadRecords::valueForColumn(const QVariantMap& row, const QString& key) const
{
    // Decoded only for showing and sorting; the row itself keeps the encoded text.
    if (key == kLocation)
        return decodedLocation(row.value(kLocation).toString());
    return row.value(key);
}

void QBKWRDeadRecords::sortData(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    // Empty if the column does not exist in this kind of session, such as column 3 with the two
    // iPhoto columns. The rows then keep their order, but the selection is still cleared.
    const QString key = columnKeys().value(column);
    if (!key.isEmpty() && !deadsTree_.isEmpty()) {
        // Sorting a copy keeps removeLock_ held for the assignment alone.
        QVariantList sorted = deadsTree_;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QVariant& a, const QVariant& b) {
            const QString x = valueForColumn(a.toMap(), key).toString();
            const QString y = valueForColumn(b.toMap(), key).toString();
            const int c = QString::compare(x, y, Qt::CaseInsensitive);
            // Equal texts give false in both directions, as stable_sort requires, and so keep
            // their present order. Negating the ascending result would break that.
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        QMutexLocker lock(&removeLock_);
        deadsTree_ = sorted;
    }
    // The selected row numbers would point at other records after the move.
    selected_.clear();
    deleteEnabled_ = false;
    model_.reload();
    changed();
}

void QBKWRDeadRecords::outlineViewSelectionDidChange(const QList<int>& selectedRows)
{
    selected_ = selectedRows;
    deleteEnabled_ = !selectedRows.isEmpty();
    changed();
}

void QBKWRDeadRecords::enableDeleteButton()
{
    deleteEnabled_ = true;
    changed();
}

// ---- Deletion ------------------------------------------------------------------------------------

bool QBKWRDeadRecords::idText(const QVariant& value, QString& text)
{
    // Identifiers are pasted into script text and converted to numbers there, so only plain digits
    // pass. "12" is taken, while "-5", "12a" and a floating-point 12.0 are refused and leave text
    // untouched.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (value.toLongLong() < 0)
            return false;
        text = value.toString();
        return true;
    case QMetaType::QString:
        if (!digits.match(value.toString()).hasMatch())
            return false;
        text = value.toString();
        return true;
    default:
        return false;
    }
}

void QBKWRDeadRecords::deleteAction()
{
    // One deletion at a time: deleting_ is set below and cleared in the worker's last call to this
    // thread.
    if (deleting_.load())
        return;
    deleteEnabled_ = false;
    spinning_ = true;
    infoText_ = diplayingDeads_;
    changed();
    // The thread works on what is listed and selected now.
    const QVariantList snapshot = deadsTree_;
    const QList<int> selected = selected_;
    deleting_ = true;
    delete thread_;
    // Taken by value, so that the worker can later tell whether the panel was opened again
    // meanwhile.
    const int session = session_;
    thread_ = QThread::create([this, snapshot, selected, session] { doDeleteDeads(snapshot, selected, session); });
    RegisterJobThread(thread_);
    thread_->start();
}

bool QBKWRDeadRecords::deleteDeads(const QString& ids, bool isiTunes)
{
    // The result speaks for the script as a whole. Each delete sits in its own try block, so a
    // track that cannot be deleted does not make the run fail.
    return QBZTApplescript::runScript(sourceScriptWithArray(ids, isiTunes)).ok;
}

// Runs on the worker thread with its own copies of the rows and selection. It splits the selected
// rows into groups, runs one script per group that has ids, and leaves changes to the list and the
// panel state to the object's thread.
void QBKWRDeadRecords::doDeleteDeads(QVariantList rows, QList<int> selected, int session)
{
    // 1.
    QString iPodIds, iTunesIds, photoIds;
    QVariantList kept, iPodRows, iTunesRows, photoRows;
    int badIds = 0;
    // 2.
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        if (!selected.contains(i)) {
            kept << rows.at(i);
            continue;
        }
        QString id;
        // A record without a usable identifier stays in the list and is counted for the report,
        // and the others are still deleted.
        if (!idText(row.value(isiPhoto_ ? kTrackId : kTrackID), id)) {
            ++badIds;
            kept << rows.at(i);
            continue;
        }
        // A photo session has a single group. Otherwise the mere presence of the isiPodItem key
        // sends a row to the iPod group, whatever its value.
        if (isiPhoto_) {
            photoIds += id + QLatin1Char('\n');
            photoRows << rows.at(i);
        } else if (row.contains(kIsiPodItem)) {
            iPodIds += id + QLatin1Char('\n');
            iPodRows << rows.at(i);
        } else {
            iTunesIds += id + QLatin1Char('\n');
            iTunesRows << rows.at(i);
        }
    }
    // 3.-5. Each run that fails keeps its rows.
    bool removed = false;
    // Groups succeed or fail on their own, so a failed iPod run does not bring back tracks already
    // deleted from iTunes.
    auto settle = [&](bool ok, const QVariantList& group) {
        if (ok)
            removed = true;
        else
            kept += group;
    };
    if (!photoIds.isEmpty())
        settle(QBZTApplescript().notifyiPhotoDeletion(photoIds), photoRows);
    if (!iPodIds.isEmpty())
        settle(deleteDeads(iPodIds, false), iPodRows);
    if (!iTunesIds.isEmpty())
        settle(deleteDeads(iTunesIds, true), iTunesRows);
    if (badIds > 0)
        qWarning().noquote() << "dead records:" << badIds << "records kept, their identifiers are not whole numbers";
    // Kept rows in the order they were listed.
    if (removed) {
        // Failed groups were appended to kept after the unselected rows. With A, B, C and D
        // listed, B deleted and C failed, kept holds A, D, C, and walking rows gives A, C, D.
        QVariantList ordered;
        for (const QVariant& r : rows)
            if (kept.contains(r))
                ordered << r;
        // Blocks until the object's thread has swapped the list, so the rows are up to date before
        // the final state below is set. Calling this from that same thread would deadlock.
        QMetaObject::invokeMethod(
            this,
            [this, ordered, session] {
                // Rows of a later opening are not replaced by this run's.
                if (session != session_)
                    return;
                {
                    QMutexLocker lock(&removeLock_);
                    deadsTree_ = ordered;
                }
                model_.reload();
                foundCountText_ = QString::number(qulonglong(ordered.size()));
                changed();
            },
            Qt::BlockingQueuedConnection);
    }
    // 7. and 8.
    const QString report = badIds > 0
        ? tr_(QStringLiteral("Dead_Bad_Ids")).replace(QStringLiteral("%@"), QString::number(badIds))
        : QString();
    // Made even if nothing was removed or the panel was opened again, because it stops the spinner
    // and clears deleting_, without which no further deletion could start. An empty report wipes
    // the progress text.
    QMetaObject::invokeMethod(
        this,
        [this, report] {
            infoText_ = report;
            spinning_ = false;
            selected_.clear();
            emit deselectAll();
            deleteEnabled_ = true;
            deleting_ = false;
            changed();
        },
        Qt::BlockingQueuedConnection);
}

// ---- Double click ----------------------------------------------------------------------------------

void QBKWRDeadRecords::doubleClick(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= deadsTree_.size())
        return;
    const QVariantMap row = deadsTree_.at(rowIndex).toMap();
    QString script;
    if (isiPhoto_) {
        script = iPhotoSourceScript();
    } else {
        // The row's own mark goes before the option given for the whole list.
        const QVariant own = row.value(kIsiTunes);
        const bool isiTunes = own.isValid() ? own.toBool() : options_.value(kIsiTunes).toBool();
        script = sourceScriptWithOption(isiTunes);
    }
    const QString text = row.value(isiPhoto_ ? kCaption : kName).toString();
    // The clipboard needs a QGuiApplication. Under a plain QCoreApplication the cast gives null
    // and a beep is asked for instead, but the library is still shown.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(text);
    else
        emit beepRequested();
    // Runs on the calling thread, so the panel waits until the script has ended.
    const AppleScriptRun r = QBZTApplescript::runScript(script);
    if (!r.ok) {
        const QString error = r.errorInfo.value(QStringLiteral("error")).toString();
        qWarning().noquote() << "dead records: the library could not be shown:" << error;
        infoText_ = tr_(QStringLiteral("Dead_Script_Failed")).replace(QStringLiteral("%@"), error);
        changed();
    }
}

// ---- Scripts ------------------------------------------------------------------------------------------

QString QBKWRDeadRecords::sourceScriptWithArray(QString ids, bool isiTunes)
{
    ids = withoutLastCharacter(ids);
    // dbType is 0 for the iTunes library and 1 for an iPod, and only a value above 0 switches src
    // to the iPod. The delimiters are restored right after the split, before iTunes is addressed.
    // The long timeout covers large selections, which could outlast AppleScript's default of two
    // minutes.
    return joinStatements({
        QStringLiteral("property dbType : ") + QBZTApplescript::quoted(isiTunes ? QStringLiteral("0") : QStringLiteral("1")),
        QStringLiteral("set isiPod to dbType as number"),
        QStringLiteral("set savedDelim to AppleScript's text item delimiters"),
        QStringLiteral("set AppleScript's text item delimiters to \"\n\""),
        QStringLiteral("set IDsList to every text item of ") + QBZTApplescript::quoted(ids),
        QStringLiteral("set AppleScript's text item delimiters to savedDelim"),
        QStringLiteral("tell application \"iTunes\""),
        QStringLiteral("set src to first source whose kind is library"),
        QStringLiteral("if isiPod > 0 then set src to first source whose kind is iPod"),
        QStringLiteral("with timeout of 30000 seconds"),
        QStringLiteral("repeat with i in IDsList"),
        QStringLiteral("set aTrack to i as number"),
        QStringLiteral("try"),
        QStringLiteral("delete (first track of library playlist 1 of src whose database ID is aTrack)"),
        QStringLiteral("end try"),
        QStringLiteral("end repeat"),
        QStringLiteral("end timeout"),
        QStringLiteral("end tell"),
    });
}

QString QBKWRDeadRecords::sourceiPhotoScriptWithArray(QString ids)
{
    ids = withoutLastCharacter(ids);
    // Splits the ids as the iTunes script does, but adds 4294967296 to each before the removal, so
    // 5 is removed as photo id 4294967301. The try block lets the loop go on past a photo that
    // cannot be removed.
    return joinStatements({
        QStringLiteral("set savedDelim to AppleScript's text item delimiters"),
        QStringLiteral("set AppleScript's text item delimiters to \"\n\""),
        QStringLiteral("set IDsList to every text item of ") + QBZTApplescript::quoted(ids),
        QStringLiteral("set AppleScript's text item delimiters to savedDelim"),
        QStringLiteral("tell application \"iPhoto\""),
        QStringLiteral("select photo library album"),
        QStringLiteral("with timeout of 30000 seconds"),
        QStringLiteral("repeat with i in IDsList"),
        QStringLiteral("set aPhoto to i as number"),
        QStringLiteral("try"),
        QStringLiteral("remove photo id (aPhoto+4294967296)"),
        QStringLiteral("end try"),
        QStringLiteral("end repeat"),
        QStringLiteral("end timeout"),
        QStringLiteral("end tell"),
    });
}

QString QBKWRDeadRecords::sourceScriptWithOption(bool isiTunes)
{
    // Chooses the source by dbType like the deleting script, but only brings iTunes forward and
    // shows that source's main playlist.
    return joinStatements({
        QStringLiteral("property dbType : ") + QBZTApplescript::quoted(isiTunes ? QStringLiteral("0") : QStringLiteral("1")),
        QStringLiteral("set isiPod to dbType as number"),
        QStringLiteral("tell application \"iTunes\""),
        QStringLiteral("set src to first source whose kind is library"),
        QStringLiteral("if isiPod > 0 then set src to first source whose kind is iPod"),
        QStringLiteral("activate"),
        QStringLiteral("set view of front browser window to library playlist 1 of src"),
        QStringLiteral("end tell"),
    });
}

QString QBKWRDeadRecords::iPhotoSourceScript()
{
    // Album 1 is selected only if the present selection is not an album, so an album the user has
    // open stays in view.
    return joinStatements({
        QStringLiteral("tell application \"iPhoto\""),
        QStringLiteral("activate"),
        QStringLiteral("if the selection is not album then select album 1"),
        QStringLiteral("end tell"),
    });
}

} // namespace ferrow
