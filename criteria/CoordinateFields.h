#pragma once
// The rules of the number fields of a photo location (the search window's
// Photo pane and the smart-basket Photo pane share them). Fields carry tags:
// 1 to 3 the tolerance degrees, minutes and seconds; 4 and 7 latitude
// degrees, 10 and 13 longitude degrees; 5, 8, 11, 14 minutes; 6, 9, 12, 15
// seconds; 16 to 19 pixel sizes.
#include "CriteriaControl.h"

namespace ferrow::criteria {

struct ToleranceSteppers {
    CriteriaControl* degrees = nullptr;
    CriteriaControl* minutes = nullptr;
    CriteriaControl* seconds = nullptr;
    int degreesMax = 10;
    int minutesMax = 60;
    int secondsMax = 60;
};

// A field's text changed: a text holding a letter becomes "0"; the
// tolerance fields are held to their steppers' maxima (with a beep) and the
// stepper takes the typed value; latitude degrees to 90, longitude degrees
// to 180, minutes to 60; seconds above 60 become "60.000" with a beep,
// commas become points and a typed 0 becomes "0.0". Other tags are left
// alone.
void applyCoordinateFieldRules(int tag, CriteriaControl* field, const ToleranceSteppers& steppers);
// The limit rules alone, on the text as typed and the number it begins with.
void applyCoordinateLimits(int tag, CriteriaControl* field, const QString& typed, double value,
                           const ToleranceSteppers& steppers);

// The float value of a text as typed: leading blanks, a sign, digits and one
// point; reading stops at any other character (a comma included).
double typedValue(const QString& text);
bool hasLetter(const QString& text);

} // namespace ferrow::criteria
