/*
 * Runs one SQL statement against an SQLite file and turns the rows into maps from field name to
 * text. A call opens its own connection, prepares, binds, steps and closes, so nothing stays open
 * between calls and the shared instance holds no state. Failures pass through one local helper
 * that fills the caller's error text, logs it and yields the empty list; rows read before an error
 * are discarded.
 */
#include "engine/QBSQLite.h"
#include "platform/PathBytes.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>
#include <QtDebug>

#include <sqlite3.h>

namespace ferrow {

QBSQLite& QBSQLite::sharedControl()
{
    static QBSQLite shared;
    return shared;
}

QVariantList QBSQLite::dataFromSQLDatabase(const QString& path, const QString& sqlFormula, const QString& fields,
                                           const QVariantList& bindings, QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        qWarning().noquote() << "QBSQLite:" << why;
        return QVariantList();
    };
    // Cleared first, so that a text left by an earlier call is not taken for a failure of this
    // one.
    if (error)
        error->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(QStringLiteral("no database at \"%1\"").arg(path));

    sqlite3* db = nullptr;
    // Always an absolute path: never read as a URI.
    const QByteArray file = encodePath(QFileInfo(path).absoluteFilePath());
    // The connection stays inside this call and on one thread, so SQLite's own locking of it can
    // be left out.
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message and has to be
        // closed; it is null when SQLite could not allocate it.
        const QString why = QStringLiteral("cannot open \"%1\": %2")
                                .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return fail(why);
    }
    // While another process holds a lock, SQLite retries for up to 2000 ms before it reports the
    // database as busy.
    sqlite3_busy_timeout(db, 2000);

    // The separator is comma and space: "a, b" gives two names, "a,b" a single one.
    const QStringList names = fields.split(QStringLiteral(", "));
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = sqlFormula.toUtf8();
    rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close.
        const QString why = QStringLiteral("cannot read \"%1\": %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return fail(why);
    }
    // SQLite counts parameters from 1, the list from 0.
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant& v = bindings.at(i);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, as text is gone at the end of this
            // block.
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }

    QVariantList rows;
    const int columns = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // As many values as names, or the row is left out.
        if (columns != names.size())
            continue;
        QVariantMap row;
        for (int c = 0; c < columns; ++c) {
            // The text is fetched before its length: this call may convert the value, and the byte
            // count then refers to the converted text.
            const unsigned char* text = sqlite3_column_text(stmt, c);
            const int bytes = sqlite3_column_bytes(stmt, c);
            row.insert(names.at(c), text ? QString::fromUtf8(reinterpret_cast<const char*>(text), bytes)
                                         : QString(QLatin1String("")));
        }
        rows.append(row);
    }
    QString why;
    if (rc != SQLITE_DONE)
        why = QStringLiteral("error reading \"%1\": %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!why.isEmpty())
        return fail(why);
    // The column count is known from the statement, so a mismatch is reported even when no row
    // matched.
    if (columns != names.size())
        return fail(QStringLiteral("the statement gives %1 fields, %2 were named").arg(columns).arg(names.size()));
    return rows;
}

} // namespace ferrow
