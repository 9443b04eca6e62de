/*
 * Turns quoted key and text pairs into hash tables and looks texts up in them. Lookups go through
 * table(), which loads a table from the program's resources on first use and keeps it in a
 * process-wide cache. parse() does the reading, with two helpers that move one shared index
 * forward through the text. A resource that does not open leaves an empty table in the cache, so
 * it is not tried again and localized() answers the key itself.
 */
#include "StringTable.h"

#include <QFile>
#include <QMutex>

namespace ferrow {
namespace {

struct Cache {
    QMutex mutex;
    QHash<QString, QHash<QString, QString>> tables;
};

Cache& cache()
{
    static Cache c;
    return c;
}

const QHash<QString, QString>& table(const QString& name)
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    auto it = c.tables.find(name);
    if (it == c.tables.end()) {
        QHash<QString, QString> entries;
        QFile f(QStringLiteral(":/strings/en/%1.strings").arg(name));
        if (f.open(QIODevice::ReadOnly))
            entries = StringTable::parse(QString::fromUtf8(f.readAll()));
        it = c.tables.insert(name, entries);
    }
    return it.value();
}

void skipSpaceAndComments(const QString& t, qsizetype& i)
{
    while (i < t.size()) {
        if (t[i].isSpace()) {
            ++i;
        } else if (t.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = t.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? t.size() : end + 2;
        } else if (t.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = t.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? t.size() : end + 1;
        } else {
            break;
        }
    }
}

// Reads a quoted string at i; answers false when there is none.
bool readQuoted(const QString& t, qsizetype& i, QString& out)
{
    if (i >= t.size() || t[i] != QLatin1Char('"'))
        return false;
    ++i;
    out.clear();
    while (i < t.size()) {
        const QChar c = t[i++];
        if (c == QLatin1Char('"'))
            return true;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i >= t.size())
            return false;
        const QChar e = t[i++];
        switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'U':
        case 'u': {
            bool ok = false;
            // Four hex digits make one UTF-16 unit: \U00e9 adds U+00E9. A character above U+FFFF
            // needs two escapes, one for each surrogate.
            const uint code = t.mid(i, 4).toUInt(&ok, 16);
            if (!ok)
                return false;
            out += QChar(static_cast<char16_t>(code));
            i += 4;
            break;
        }
        default: out += e; break;
        }
    }
    // The text ended before the closing quote. The step of 4 above can leave i past the end, so
    // callers must compare with < or >=, not with equality.
    return false;
}

} // namespace

QHash<QString, QString> StringTable::parse(const QString& text, int* errors)
{
    QHash<QString, QString> result;
    int bad = 0;
    qsizetype i = 0;
    while (true) {
        skipSpaceAndComments(text, i);
        if (i >= text.size())
            break;
        QString key, value;
        bool ok = readQuoted(text, i, key);
        if (ok) {
            skipSpaceAndComments(text, i);
            ok = i < text.size() && text[i] == QLatin1Char('=');
            if (ok) {
                ++i;
                skipSpaceAndComments(text, i);
                ok = readQuoted(text, i, value);
            }
            if (ok) {
                skipSpaceAndComments(text, i);
                ok = i < text.size() && text[i] == QLatin1Char(';');
                if (ok)
                    ++i;
            }
        }
        if (ok) {
            // A repeated key replaces the earlier text, so the last entry wins.
            result.insert(key, value);
            continue;
        }
        // Skipping starts where reading failed, not at the entry's start. In "a" "b"; "c" = "d";
        // the missing equals sign stops at "b", the skip ends after the first semicolon, and "c"
        // is read normally. Stepping over the stop character also guarantees that the loop moves
        // on.
        ++bad;
        // Resynchronise after the next semicolon or line end.
        while (i < text.size() && text[i] != QLatin1Char(';') && text[i] != QLatin1Char('\n'))
            ++i;
        if (i < text.size())
            ++i;
    }
    if (errors)
        *errors = bad;
    return result;
}

QString StringTable::localized(const QString& key, const QString& tableName)
{
    const auto& t = table(tableName);
    auto it = t.constFind(key);
    // An entry with an empty text counts as found and gives the empty text, not the key.
    return it == t.cend() ? key : it.value();
}

bool StringTable::contains(const QString& key, const QString& tableName)
{
    return table(tableName).contains(key);
}

} // namespace ferrow
