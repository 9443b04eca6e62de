#pragma once
// The conversions the criteria reader needs from the foundation utilities, in
// one place: the name text's normalization, date texts to classic seconds at
// the start of their day, quoted type codes and the built-in lists.
#include <QString>
#include <QStringList>

#include <vector>

namespace ferrow {

// Unicode compatibility decomposition (form KD) of a name text. The name test
// brings both the criterion's text and each item's name to this form.
QString criteriaNormalizeName(const QString& text);
// A date text as the panes write it, in the user's locale, to classic seconds
// at 00:00 of that local day. *ok is false when the text is not a date.
qint64 criteriaDateToSeconds(const QString& text, bool* ok);
// Classic seconds at 00:00 of the local calendar day daysBack days before
// the present one (0 today, 1 yesterday).
qint64 criteriaRelativeDay(int daysBack);
// "'JPEG'" -> 0x4A504547, also with blanks around the quotes; *ok is false
// for a text of any other form (and the answer 0).
quint32 criteriaTypeCode(const QString& quoted, bool* ok);
// The codes of a type list text; *malformed gets every piece that is not a
// quoted code.
std::vector<quint32> criteriaTypes(const QString& list, QStringList* malformed);
// The built-in type codes / extensions of "Images" or "Songs".
std::vector<quint32> criteriaBuiltInTypes(const QString& word);
QStringList criteriaBuiltInExtensions(const QString& word);

} // namespace ferrow
