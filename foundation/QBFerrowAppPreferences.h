#pragma once
// The application's preference keys: their defaults, their in-memory types
// and the rules that carry them between the stored domain and memory. The
// application object owns one and hands it to QBZTPreferences as delegate.
//
// In memory: booleans are bool, integers 32-bit int, floats 32-bit float,
// dictionaries QVariantMap and arrays QVariantList. Every key of the table is
// present in the current values at all times. A stored value of the wrong type
// loads as the empty value of the key's type (an empty dictionary or array,
// NO, 0, 0.0), not as the default. Only values that differ from their defaults
// are stored; a value set back to its default leaves the file at the next
// save.
#include "foundation/QBZTPreferences.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace ferrow {

class QBFerrowAppPreferences : public QBZTPreferencesDelegate {
public:
    enum class ValueType { Boolean, Integer, Float, Dictionary, Array };

    bool defaultValues(QVariantMap& defaults) override;
    bool loadPreferencesFromDefaults(QVariantMap& values, QBZTPreferences& prefs) override;
    bool savePreferencesToDefaults(const QVariantMap& values, QBZTPreferences& prefs) override;

    // Every key of the table with its in-memory type, in table order.
    static const std::vector<std::pair<QString, ValueType>>& keyTypes();

    // The default of "Criteria Views": six dictionaries {"Is Installed",
    // "View Position", "View Tag"}, index = view tag.
    static QVariantList arrayViewsDefaultValue();
    static constexpr int kCriteriaViewCount = 6;
    // The basic jobs, tagged "1" to "10" in "Visible basic views".
    static constexpr int kBasicViewCount = 10;

    // What the program can use of a stored value of key: "Criteria Views"
    // its first six entries, "Visible basic views" one entry for each basic
    // job's tag, "All items basket triangle value" its first two, "AS
    // triangle position" the keys "1" to "4". *dropped is the number of
    // entries left out. Loading drops them with one line on the log, so a
    // file holding a million entries costs no more than the reading.
    static QVariant usableValue(const QString& key, const QVariant& value, qsizetype* dropped);

    // The do-not-show-again keys, in the order the preferences window resets
    // them to YES.
    static QStringList warningKeys();
    // Sets every warning key back to YES and saves (the preferences window's
    // reset of warnings).
    static void resetWarnings(QBZTPreferences& prefs);

    // The user's Documents folder (XDG), or the localized "~/Documents" with
    // the tilde expanded when there is none.
    static QString defaultDocumentsFolder();

    // Whether two values are the same preference value: numbers (and
    // booleans) by value, dictionaries and arrays by content.
    static bool sameValue(const QVariant& a, const QVariant& b);
};

} // namespace ferrow
