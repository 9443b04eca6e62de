/*
 * Turns typed text into numbers and fills text formats for the criteria. Both number readers skip
 * leading blanks, take one optional sign and stop at the first character that does not fit, giving
 * 0 when no digits were found. arcSecondsOf builds on them, reading degrees and minutes as whole
 * numbers and only the seconds with a fraction.
 */
#include "CriteriaText.h"

#include <QStringList>

#include "foundation/GlobalState.h"

namespace ferrow::criteria {

namespace {
int skipBlanks(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}
} // namespace

qint64 integerValue(const QString& text)
{
    int i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        // Any value that passes this test still fits after value * 10 + 9, so the next step cannot
        // overflow whatever the digit is.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;  // saturate rather than wrap
        value = value * 10 + (text[i].unicode() - '0');
    }
    return negative ? -value : value;
}

double doubleValue(const QString& text)
{
    int i = skipBlanks(text);
    int end = i;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    bool point = false;
    while (end < text.size()) {
        const QChar c = text[end];
        // isDigit() also accepts digits of other scripts; the limit of 128 keeps to 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            ++end;
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
            // Only the first point or comma counts: "1,5" reads 1.5 and "1.2.3" reads 1.2.
            point = true;
            ++end;
        } else
            break;
    }
    QString number = text.mid(i, end - i);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    // A lone sign or an empty text fails to convert and reads as 0.
    return ok ? value : 0.0;
}

QString formatWith(const QString& format, const QStringList& args)
{
    QString out;
    out.reserve(format.size() + 32);
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out.append(c);
            continue;
        }
        const QChar d = format[i + 1];
        if (d == QLatin1Char('@') || d == QLatin1Char('d')) {
            // Only "%@" and "%d" advance the counter; numbered placeholders pick their argument
            // directly. With arguments a and b, "%@ %2 %@" gives "a b b". A placeholder without an
            // argument becomes empty.
            out.append(next < args.size() ? args[next] : QString());
            ++next;
            ++i;
        } else if (d >= QLatin1Char('1') && d <= QLatin1Char('9')) {
            const int index = d.unicode() - '1';
            out.append(index < args.size() ? args[index] : QString());
            ++i;
        } else if (d == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

quint64 sizeInBytes(qint64 amount, int unit)
{
    const quint64 d = static_cast<quint64>(SizeDivider());
    const quint64 n = static_cast<quint64>(amount);
    return unit == 1 ? n * d : n * d * d;
}

double arcSecondsOf(const QString& degrees, const QString& minutes, const QString& seconds)
{
    // For example, 1, 30 and 15.5 give 3600 + 1800 + 15.5 = 5415.5.
    return integerValue(degrees) * 3600.0 + integerValue(minutes) * 60.0 + doubleValue(seconds);
}

} // namespace ferrow::criteria
