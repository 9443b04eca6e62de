#pragma once
// Localized string tables: resources/strings/<lang>/<Table>.strings, compiled
// into the program, in the format  "key" = "text";  with /* */ and // comments
// and the escapes \" \\ \n \t \r \U1234. A key without text shows itself.
#include <QHash>
#include <QString>

namespace ferrow {

class StringTable {
public:
    // The text of key in table ("Localizable", "Errors", "Genre", "JobNames", ...).
    static QString localized(const QString& key, const QString& table = QStringLiteral("Localizable"));
    // Whether the table has a text for key.
    static bool contains(const QString& key, const QString& table = QStringLiteral("Localizable"));

    // Parses the text of a .strings file. Malformed entries are skipped; the
    // entries before and after them are kept. *errors counts the skipped ones.
    static QHash<QString, QString> parse(const QString& text, int* errors = nullptr);
};

// Shorthand for the main table.
inline QString tr_(const QString& key) { return StringTable::localized(key); }

} // namespace ferrow
