/*
 * Turns the text typed into a coordinate field into a number and holds the field to the limit for
 * its tag. The text is read once and passed on with its number; the limits may then rewrite the
 * field and move the matching stepper. The field is read again afterwards, so the letter check
 * sees the corrected text.
 */
#include "CoordinateFields.h"

#include "PaneOutlets.h"

namespace ferrow::criteria {

// Reads only the leading number: " -12.5N" gives -12.5 and "1.2.3" gives 1.2. Empty text or a lone
// sign fails the conversion and gives 0.
double typedValue(const QString& text)
{
    QString number;
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number += text[i++];
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit())
            number += c;
        else if (c == u'.' && !point) {
            point = true;
            number += c;
        } else
            break;
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0.0;
}

bool hasLetter(const QString& text)
{
    for (QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

void applyCoordinateFieldRules(int tag, CriteriaControl* field, const ToleranceSteppers& steppers)
{
    if (!field || tag < 1 || tag > 19)
        return;
    const QString typed = field->text();
    const double value = typedValue(typed);
    // The limits first, on the number the text begins with ("95a" is 95);
    // then a field whose text still holds a letter is set to "0".
    applyCoordinateLimits(tag, field, typed, value, steppers);
    // For tag 4, "95a" has already become "90" and stays, while "45a" is within the limit, keeps
    // its letter and becomes "0". Tags 16 to 19 have no limit but still get this check.
    if (hasLetter(field->text()))
        field->setText(QStringLiteral("0"));
}

void applyCoordinateLimits(int tag, CriteriaControl* field, const QString& typed, double value,
                           const ToleranceSteppers& steppers)
{
    auto seconds = [&](CriteriaControl* stepper, int max) {
        QString text = typed;
        text.replace(u',', u'.');
        // Exactly 60 is accepted; 61 becomes "60.000" with a beep.
        if (value > 60) {
            text = QString::asprintf("%1.3f", 60.0);
            PaneBeep();
        } else if (value == 0 && !hasLetter(typed)) {
            // An emptied field too.
            text = QStringLiteral("0.0");
        }
        if (text != typed)
            field->setText(text);
        // The state is a whole number, cut and not rounded: 12.7 gives 12. Tags 6, 9, 12 and 15
        // pass no stepper.
        if (stepper)
            stepper->setState(int(qMin(value, double(max))));
    };
    switch (tag) {
    case 1:
    case 2: {
        const int max = tag == 1 ? steppers.degreesMax : steppers.minutesMax;
        if (value > max) {
            field->setText(QString::number(max));
            PaneBeep();
        }
        // Uses the number as typed, so it is capped again here: with a maximum of 59, 75 sets 59.
        if (CriteriaControl* s = tag == 1 ? steppers.degrees : steppers.minutes)
            s->setState(int(qMin(value, double(max))));
        break;
    }
    case 3:
        seconds(steppers.seconds, steppers.secondsMax);
        break;
    case 4:
    case 7:
        if (value > 90)
            field->setText(QStringLiteral("90"));
        break;
    case 10:
    case 13:
        if (value > 180)
            field->setText(QStringLiteral("180"));
        break;
    case 5:
    case 8:
    case 11:
    case 14:
        if (value > 60)
            field->setText(QStringLiteral("60"));
        break;
    case 6:
    case 9:
    case 12:
    case 15:
        seconds(nullptr, 60);
        break;
    default:
        break;
    }
}

} // namespace ferrow::criteria
