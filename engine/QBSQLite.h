#pragma once
// Queries of a library database, read through SQLite's C library.
//
// The database is opened read-only (SQLITE_OPEN_READONLY); the statement is
// fixed text of the caller and every value that comes from outside is bound
// as a parameter, never written into the statement. Each row comes back as a
// dictionary keyed by the names of the statement's field list, every value as
// text (NULL as the empty text), as the command-line shell would print them,
// but without its column separator: a value holding "|" keeps its row.
#include <QString>
#include <QVariantList>

namespace ferrow {

class QBSQLite {
public:
    static QBSQLite& sharedControl();

    // Runs sqlFormula on the database file at path. fields: the statement's
    // field list as text, names separated by ", ". bindings: the values of the
    // statement's parameters ("?"), in order. Answers the rows, or an empty
    // list when there is none or the query failed; *error (when given) then
    // tells why (empty when the query simply gave no row).
    QVariantList dataFromSQLDatabase(const QString& path, const QString& sqlFormula, const QString& fields,
                                     const QVariantList& bindings = {}, QString* error = nullptr) const;
};

} // namespace ferrow
