#pragma once
// The conversions the criteria reader needs from the foundation utilities, in
// one place: the name text's normalization, date texts to classic seconds at
// the start of their day, quoted type codes and the built-in lists.
#include <QString>
#include <QStringList>

#include <vector>

namespace ferrow {

// Unicode compatibility decomposition (form KD) of a name text.
QString criteriaNormalizeName(const QString& text);
// A date text as the panes write it, in the user's locale, to classic seconds
// at 00:00 of that local day. *ok is false when the text is not a date.
qint64 criteriaDateToSeconds(const QString& text, bool* ok);
// "'JPEG'" -> 0x4A504547; a piece not of that form gives 0.
quint32 criteriaTypeCode(const QString& quoted);
// The built-in type codes / extensions of "Images" or "Songs".
std::vector<quint32> criteriaBuiltInTypes(const QString& word);
QStringList criteriaBuiltInExtensions(const QString& word);

} // namespace ferrow
