// The criteria writer: the controls of one criterion to its sub-dictionary.
#include "QBZTCriteriaSuperview.h"

#include "CriteriaText.h"
#include "CriterionValues.h"
#include "SentenceParts.h"
#include "engine/CriteriaKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"

namespace ferrow {

using namespace criteria;

namespace {

// Tag of the matrix cell that asks for a typed value. Cell 0 asks for the same value and cell 1
// for a unique one.
constexpr int kValueCell = 2;

// Both builders have the same signature, so locationKeys() can choose one of them for each axis.
QString lat(const char* suffix) { return axisKey(QStringLiteral("latitude"), suffix); }
QString lon(const char* suffix) { return axisKey(QStringLiteral("longitude"), suffix); }

// The order here is a contract with locationValues(), which writes by position: 0 and 1 hold the
// form, 2 to 5 the tolerance, 6 to 14 the latitude and 15 to 23 the longitude. Within an axis come
// the flag, the operator, three lower parts, the reference and three upper parts.
QStringList locationKeys()
{
    QStringList keys{kIsSame, kIsUnique, kIsTolerance, kToleranceDegressValue, kToleranceMinutesValue,
                     kToleranceSecondValue};
    for (const QString& flag : {kIsLatitude, kIsLongitude}) {
        auto key = flag == kIsLatitude ? lat : lon;
        keys << flag << key("WhichItem") << key("DegressValue") << key("MinutesValue") << key("SecondValue")
             << key("Ref") << key("BetDegressValue") << key("BetMinutesValue") << key("BetSecondValue");
    }
    return keys;
}

using Values = CriterionValues;

// Only state 1 counts as ticked, so a mixed state reads as off. This test ignores whether the
// control is enabled; onAndEnabled() needs both.
bool on(CriteriaControl* control) { return control->state() == 1; }
bool onAndEnabled(CriteriaControl* control) { return control->state() == 1 && control->isEnabled(); }

bool isValidDate(const QString& text)
{
    // The date check takes a pointer to the text, so it gets a copy and the caller's string stays
    // as typed.
    QString copy = text;
    return QBDateUtilities::sharedControl().isValidStringDate(&copy, QBDateStyleLong);
}

// Bytes of a typed amount: n x D for unit 1, n x D x D for any other unit.
quint64 bytes(qint64 amount, int unit) { return sizeInBytes(amount, unit); }

// Degrees, minutes and seconds as one value in seconds of arc.
double arcSeconds(const ControlsDict& c, int firstField)
{
    // Reads three fields in a row: 4 as firstField takes field4 as degrees, field5 as minutes and
    // field6 as seconds.
    const QString f = QStringLiteral("field%1");
    return arcSecondsOf(c[f.arg(firstField)]->text(), c[f.arg(firstField + 1)]->text(), c[f.arg(firstField + 2)]->text());
}


// The size criterion (number 7).
std::optional<QVariantMap> sizeValues(const ControlsDict& c, Values& v, int cell, bool invalid)
{
    // In the same and unique forms no amounts are read. The two check boxes say whether the data
    // size, the resource size or both are compared, and at least one must be ticked and enabled.
    if (cell != kValueCell) {
        v.set(0, cell == 0);
        v.set(1, cell != 0);
        const bool sd = onAndEnabled(c["check1"]);
        const bool sr = onAndEnabled(c["check2"]);
        if (!sd && !sr)
            return std::nullopt;
        v.set(2, sd);
        v.set(3, sr);
        return invalid ? std::nullopt : std::optional<QVariantMap>(v.dict());
    }
    // Stores the number even when it answers false, so callers must test the result first. An
    // empty field, zero and a negative number are all refused.
    auto amountOf = [&](const char* field, qint64* amount) {
        const QString text = c[QString::fromLatin1(field)]->text();
        *amount = integerValue(text);
        return !text.isEmpty() && *amount > 0;
    };
    auto isRange = [](int op) { return op == SizeBetween || op == SizeNotBetween; };

    // The whole item.
    if (onAndEnabled(c["check3"])) {
        // A ticked and enabled whole-item row decides the result alone: each path from here
        // returns, so the data and resource rows are not read.
        qint64 a = 0;
        if (!amountOf("field1", &a))
            return std::nullopt;
        v.set(4, true);
        if (invalid)
            return std::nullopt;
        const int op = c["popup1"]->selectedTag();
        const int unit = c["popup4"]->selectedTag();
        v.set(5, op);
        v.set(16, unit);
        v.set(6, bytes(a, unit));
        // Both bounds use the same unit, so comparing the typed numbers orders the byte sizes too.
        // The upper one must be strictly greater: 5 to 6 passes, 5 to 5 is refused.
        if (isRange(op)) {
            qint64 b = 0;
            if (!amountOf("field2", &b) || b <= a)
                return std::nullopt;
            v.set(7, bytes(b, unit));
        }
        return v.dict();
    }

    // The data and the resource rows; each ticked row checks its own fields.
    const bool data = on(c["check4"]);
    const bool res = on(c["check5"]);
    // A bad data row only marks the criterion as invalid and lets the resource row be read. The
    // mark is never cleared afterwards, so a good resource row cannot rescue a bad data row.
    if (data) {
        qint64 a = 0;
        if (!amountOf("field3", &a)) {
            invalid = true;
        } else {
            const int op = c["popup2"]->selectedTag();
            const int unit = c["popup5"]->selectedTag();
            v.set(8, true);
            v.set(9, op);
            v.set(17, unit);
            v.set(10, bytes(a, unit));
            if (isRange(op)) {
                qint64 b = 0;
                if (!amountOf("field4", &b) || b <= a)
                    invalid = true;
                else
                    v.set(11, bytes(b, unit));
            }
        }
    }
    if (res) {
        qint64 a = 0;
        if (!amountOf("field5", &a))
            return std::nullopt;
        v.set(12, true);
        if (invalid)
            return std::nullopt;
        const int op = c["popup3"]->selectedTag();
        const int unit = c["popup6"]->selectedTag();
        v.set(13, op);
        v.set(18, unit);
        v.set(14, bytes(a, unit));
        if (isRange(op)) {
            qint64 b = 0;
            if (!amountOf("field6", &b) || b <= a)
                invalid = true;
            else
                v.set(15, bytes(b, unit));
        }
    }
    // With no row ticked there is nothing to compare, so the value form is refused.
    if (!data && !res)
        return std::nullopt;
    return invalid ? std::nullopt : std::optional<QVariantMap>(v.dict());
}

// The location criterion (number 26). A range compares whole values: its
// upper bound below the lower is refused, an equal one passes.
std::optional<QVariantMap> locationValues(const ControlsDict& c, Values& v, int cell, bool invalid)
{
    if (invalid)
        return std::nullopt;
    const qint64 td = integerValue(c["field1"]->text());
    const qint64 tm = integerValue(c["field2"]->text());
    const double ts = doubleValue(c["field3"]->text());
    // The tolerance is read in every form. It is written when at least one part is not zero;
    // otherwise its flag and its three values keep their starting NO.
    if (td != 0 || tm != 0 || ts != 0.0) {
        v.set(2, true);
        v.set(3, static_cast<int>(td));
        v.set(4, static_cast<int>(tm));
        v.set(5, ts);
    }
    if (cell == kValueCell) {
        // Writes one axis from position `at` and answers false only for a range in the wrong
        // order. An unticked axis answers true, because leaving one out is not an error. `first`
        // is the number of the lower bound's degrees field, and the upper bound starts three
        // fields later.
        auto axis = [&](const char* check, const char* op, const char* ref, int first, int at) {
            if (!on(c[QString::fromLatin1(check)]))
                return true;
            const QString f = QStringLiteral("field%1");
            const int code = c[QString::fromLatin1(op)]->selectedTag();
            v.set(at, true);
            v.set(at + 1, code);
            v.set(at + 2, static_cast<int>(integerValue(c[f.arg(first)]->text())));
            v.set(at + 3, static_cast<int>(integerValue(c[f.arg(first + 1)]->text())));
            v.set(at + 4, doubleValue(c[f.arg(first + 2)]->text()));
            v.set(at + 5, c[QString::fromLatin1(ref)]->selectedTitle());
            if (code == RangeBetween || code == RangeNotBetween) {
                // The bounds are compared as whole angles, since single parts can mislead. From 48
                // 51 30 (175890 seconds) to 48 52 0 (175920 seconds) is in order although its
                // seconds part falls from 30 to 0.
                if (arcSeconds(c, first + 3) < arcSeconds(c, first))
                    return false;
                v.set(at + 6, static_cast<int>(integerValue(c[f.arg(first + 3)]->text())));
                v.set(at + 7, static_cast<int>(integerValue(c[f.arg(first + 4)]->text())));
                v.set(at + 8, doubleValue(c[f.arg(first + 5)]->text()));
            }
            return true;
        };
        // Latitude uses field4 to field9 and positions 6 to 14. Longitude below uses field10 to
        // field15 and positions 15 to 23.
        if (!axis("check1", "popup1", "popup2", 4, 6))
            return std::nullopt;
        if (!axis("check2", "popup3", "popup4", 10, 15))
            return std::nullopt;
    }
    return v.dict();
}

// The pixel-size criterion (number 27). Each ticked dimension checks its own
// fields; the height alone is a valid criterion.
std::optional<QVariantMap> pixelsValues(const ControlsDict& c, Values& v, int cell, bool invalid)
{
    if (invalid)
        return std::nullopt;
    // readForm() has already written the same and unique flags, so only the choice of dimensions
    // is added here.
    if (cell != kValueCell) {
        const bool w = on(c["check1"]);
        const bool h = on(c["check2"]);
        v.set(3, w);
        v.set(4, h);
        if (!w && !h)
            return std::nullopt;
        return v.dict();
    }
    const bool w = on(c["check3"]);
    const bool h = on(c["check4"]);
    if (!w && !h)
        return std::nullopt;
    // One operator serves both dimensions, so a range applies to the width and the height
    // together.
    const int op = c["popup1"]->selectedTag();
    const qint64 w1 = integerValue(c["field1"]->text());
    const qint64 h1 = integerValue(c["field3"]->text());
    v.set(5, w);
    v.set(8, h);
    v.set(2, op);
    // Numbers are stored for an unticked dimension too, but only ticked ones are checked. The
    // flags at positions 5 and 8 tell which numbers count.
    v.set(6, static_cast<int>(w1));
    v.set(9, static_cast<int>(h1));
    if ((w && w1 <= 0) || (h && h1 <= 0))
        return std::nullopt;
    if (op == RangeBetween || op == RangeNotBetween) {
        const qint64 w2 = integerValue(c["field2"]->text());
        const qint64 h2 = integerValue(c["field4"]->text());
        v.set(7, static_cast<int>(w2));
        v.set(10, static_cast<int>(h2));
        // Each ticked dimension needs an upper bound strictly above its lower one: 600 to 800
        // passes, 800 to 600 refuses the whole criterion.
        if ((w && (w2 <= 0 || w2 <= w1)) || (h && (h2 <= 0 || h2 <= h1)))
            return std::nullopt;
    }
    return v.dict();
}

using Written = std::optional<QVariantMap>;

// One criterion being written: its controls, its values and whether a value
// read so far is refused.
struct Writing {
    // Both references point to objects held by criteriaWithDict() and its caller, so a Writing
    // must not outlive that call.
    const ControlsDict& c;
    Values& v;
    int n = 0;
    // Stays -1 when readForm() does not read a matrix; the writers then take their path for forms
    // other than the value form.
    int cell = -1;
    bool invalid = false;

    // The common ending: the values written so far, or nothing once a check has set invalid.
    // Writers that return v.dict() directly do so where that mark is known to be clear or must not
    // count.
    Written finish() const
    {
        if (invalid)
            return std::nullopt;
        return v.dict();
    }
    void readForm();
    Written name();
    Written dates();
    Written typeList();
    Written size() { return sizeValues(c, v, cell, invalid); }
    Written content();
    // Criterion 9 has a flag but no keys and no sub-dictionary, so there is nothing to write for
    // it.
    Written refused() { return std::nullopt; }
    Written songText();
    Written year();
    Written duration();
    Written songOptions();
    Written oneOperator();
    Written folder();
    Written twoPopups();
    Written special();
    Written location() { return locationValues(c, v, cell, invalid); }
    Written pixels() { return pixelsValues(c, v, cell, invalid); }
    Written cameraModel();
    Written photoOptions();
};

// 2. The form of the criterion: same, unique, or a value with its operator.
void Writing::readForm()
{
    // Criteria 20 and 24 have no same and unique keys. For 24 the matrix cell is itself the value,
    // which special() stores.
    if (!c.has(QStringLiteral("matrix")) || n == 20 || n == 24)
        return;
    cell = c["matrix"]->selectedTag();
    if (cell == kValueCell) {
        // Size and pixel size check the field of each ticked row themselves.
        static const QList<int> mayBeEmpty{4, 6, 7, 10, 11, 12, 13, 14, 27};
        // For the numbers in the list an empty first field is left to the criterion's own writer,
        // which may accept it: a year can be missing, and a pixel size can give the height alone.
        // For the others it refuses the value form at once.
        if (c["field1"]->text().isEmpty() && !mayBeEmpty.contains(n)) {
            invalid = true;
            return;
        }
        v.set(kIsSame, false);
        v.set(kIsUnique, false);
        // These criteria give positions 2 and 3 their own meaning or type. In the location keys
        // position 2 is the tolerance flag, and in the size keys it is the same-data flag, so the
        // general operator and text must not be written there.
        const bool ownValues = (n >= 2 && n <= 7) || (n >= 14 && n <= 16) || (n >= 25 && n <= 27);
        if (!ownValues) {
            v.set(2, c["popup1"]->selectedTag());
            v.set(3, c["field1"]->text());
        }
    } else if (cell == 1) {
        v.set(kIsSame, false);
        v.set(kIsUnique, true);
    } else if (cell == 0) {
        v.set(kIsSame, true);
        v.set(kIsUnique, false);
    }
}

// Name (1): the case and the differences allowed.
Written Writing::name()
{
    if (invalid)
        return std::nullopt;
    v.set(4, on(c["check1"]));
    v.set(5, on(c["check2"]));
    // The extra check box needs text in field3, while field2 may be empty. Both are read in the
    // same and unique forms as well.
    if (on(c["check2"])) {
        if (c["field3"]->text().isEmpty())
            return std::nullopt;
        v.set(6, c["field2"]->text());
        v.set(7, c["field3"]->text());
    }
    return finish();
}

// Dates (2, 3, 25): a date, or a range of two in order.
Written Writing::dates()
{
    // The same and unique forms carry no date, so the flags from readForm() are the whole result.
    if (invalid || cell != kValueCell)
        return finish();
    const int op = c["popup1"]->selectedTag();
    const bool between = op == DateBetween || op == DateNotBetween;
    const QString first = c["field1"]->text();
    if (!isValidDate(first))
        return std::nullopt;
    v.set(2, op);
    v.set(3, first);
    if (between) {
        const QString second = c["field2"]->text();
        bool ok = false;
        // The second date is read only for a range, so text left in field2 does not matter to
        // other operators. The comparison must confirm the order and also report through ok that
        // it could be made.
        if (!isValidDate(second) || !QBDateUtilities::sharedControl().dateStringIsSmaller(first, second, &ok) || !ok)
            return std::nullopt;
        v.set(4, second);
    }
    return v.dict();
}

// Type, extension, creator (4, 5, 6): the list normalised into its field.
Written Writing::typeList()
{
    if (cell != kValueCell)
        return finish();
    QString list = c["field1"]->text();
    // One creator only: the search compares a single code, so neither a list
    // nor a word that stands for one ("Images", "Songs") is a creator.
    if (n == 6 && list == QLatin1String("Songs"))
        return std::nullopt;
    qint32 count = 1;
    if (!normaliseTypeList(&list, n != 5, &count))
        return std::nullopt;
    if (n == 6 && count > 1)
        return std::nullopt;
    // The field then shows the very list that is stored. This comes after the checks above, so a
    // list they refuse stays in the field as typed.
    c["field1"]->setText(list);
    v.set(2, c["popup1"]->selectedTag());
    v.set(3, list);
    return finish();
}

// Content (8): data and resource forks, and the two whole-item checks that the
// size's value form excludes.
Written Writing::content()
{
    // The two fork boxes count only while the matrixIsSame marker is set; without it both are
    // written as NO even when ticked.
    const bool same = c.markerBool(QStringLiteral("matrixIsSame"));
    const bool data = on(c["check1"]) && same;
    const bool res = on(c["check2"]) && same;
    v.set(0, data);
    v.set(1, res);
    const bool sizeValueForm = c.marker(QStringLiteral("cellMatrixTag")).toInt() == kValueCell;
    if (on(c["check3"])) {
        v.set(2, true);
        // This box makes the criterion valid by itself, without a fork. If the size criterion is
        // in its value form, the box is instead unticked and the criterion refused for this call,
        // even with a fork ticked; the next call then judges it by the remaining boxes.
        invalid = false;
        if (sizeValueForm) {
            v.set(2, false);
            c["check3"]->setState(0);
            invalid = true;
        }
    } else {
        v.set(2, false);
        invalid = !data && !res;
    }
    if (!on(c["check4"])) {
        v.set(3, false);
        return finish();
    }
    v.set(3, true);
    if (sizeValueForm) {
        v.set(3, false);
        c["check4"]->setState(0);
        return std::nullopt;
    }
    // Returns the values without looking at invalid, because this box alone is enough. With only
    // check4 ticked, invalid was set above for want of a fork, yet the criterion is written.
    return v.dict();
}

// Song name, artist, album, genre (10-13): an empty "is" asks for a missing tag.
Written Writing::songText()
{
    if (cell != kValueCell || invalid)
        return finish();
    const int op = c["popup1"]->selectedTag();
    const QString text = c["field1"]->text();
    // Only the two equality operators may go with an empty text; any other operator needs
    // something to look for.
    if (text.isEmpty() && op != TextIs && op != TextIsNot)
        return std::nullopt;
    v.set(2, op);
    v.set(3, text);
    return v.dict();
}

// Year (14): four digits, or an empty "is" for a missing year.
Written Writing::year()
{
    if (cell == kValueCell && !invalid) {
        const QString text = c["field1"]->text();
        const int op = c["popup1"]->selectedTag();
        const qint64 value = integerValue(text);
        // "1987" is stored as the number 1987, while "87" fails on length and "0000" on value. In
        // the next branch an empty field with NumberIs stores false instead of a number, so the
        // year entry can hold either type.
        if (text.size() == 4 && value != 0)
            v.set(3, static_cast<int>(value));
        else if (text.isEmpty() && op == NumberIs)
            v.set(3, false);
        else
            return std::nullopt;
        v.set(2, op);
    }
    return finish();
}

// Duration (15): minutes and seconds as seconds, and the tolerance.
Written Writing::duration()
{
    if (invalid)
        return std::nullopt;
    if (cell == kValueCell) {
        QString minutes = c["field1"]->text();
        const QString seconds = c["field2"]->text();
        // The check takes the minutes through a pointer and so works on a local copy; the stored
        // value is computed from the field itself. 3 minutes and 25 seconds give 3 x 60 + 25 =
        // 205.
        if (!QBDateUtilities::isValidStringWithMinutes(&minutes, seconds, c["stringField1"]->text())) {
            invalid = true;
        } else {
            v.set(2, c["popup1"]->selectedTag());
            v.set(3, static_cast<int>(integerValue(c["field1"]->text()) * 60 + integerValue(seconds)));
        }
    }
    // The tolerance is written for the same and unique forms too, not only for a typed duration.
    v.set(4, static_cast<int>(integerValue(c["stringField3"]->text())));
    return finish();
}

// Song options (16): the form, dead tracks and the playlist.
Written Writing::songOptions()
{
    v.set(0, false);
    v.set(1, false);
    CriteriaControl* matrix = c["matrix"];
    // Here the matrix chooses the format: cell 0 both, cell 1 the first only, any other cell the
    // second only.
    if (matrix->selectedItemEnabled()) {
        const int format = matrix->selectedTag();
        if (format == 0) {
            v.set(0, true);
            v.set(1, true);
        } else if (format == 1) {
            v.set(0, true);
        } else {
            v.set(1, true);
        }
        // readForm() also ran on this matrix and, for cell 2, refused an empty field1. That field
        // is the playlist name here and may be empty, so validity is decided again from the matrix
        // alone.
        invalid = false;
    } else {
        invalid = true;
    }
    // check1 being disabled switches off this whole part: check2 is not read either, and positions
    // 2 to 4 keep their starting NO.
    if (!c["check1"]->isEnabled())
        return finish();
    const bool deads = on(c["check2"]);
    v.set(2, deads);
    const bool playlist = on(c["check1"]);
    if (playlist) {
        v.set(3, true);
        const QString name = c["field1"]->text();
        v.set(4, name.isEmpty() ? QStringLiteral("Duplicate Songs") : name);
    } else {
        v.set(3, false);
    }
    // Either option makes the criterion valid even when the selected format cell is disabled.
    if (deads || playlist)
        return v.dict();
    return finish();
}

// Criteria of one operator (17, 18, 19, 23).
Written Writing::oneOperator()
{
    v.set(0, c["popup1"]->selectedTag());
    return finish();
}

// Folder (20): the operator and its two check boxes.
Written Writing::folder()
{
    v.set(0, c["popup1"]->selectedTag());
    // A box that is ticked but disabled is stored as NO. Nothing can refuse this criterion, since
    // readForm() skips number 20.
    v.set(1, onAndEnabled(c["check1"]));
    v.set(2, onAndEnabled(c["check2"]));
    return finish();
}

// Kind, label (21, 22): two popups.
Written Writing::twoPopups()
{
    v.set(0, c["popup1"]->selectedTag());
    v.set(1, c["popup2"]->selectedTag());
    return finish();
}

// Special search (24): the selected cell.
Written Writing::special()
{
    // readForm() skips number 24, so the selected tag is stored as it is, with no check on it.
    v.set(0, c["matrix"]->selectedTag());
    return finish();
}

// Camera model (28): the second matrix.
Written Writing::cameraModel()
{
    if (invalid)
        return std::nullopt;
    // Position 4 follows the four shared text keys. It is written in every form; the operator and
    // the text at 2 and 3 come from readForm() in the value form only.
    v.set(4, c["matrix2"]->selectedTag());
    return v.dict();
}

// Photo options (29): the option and the album.
Written Writing::photoOptions()
{
    // A disabled box leaves position 0 at its starting NO, even if it is ticked.
    if (c["check1"]->isEnabled())
        v.set(0, on(c["check1"]));
    if (onAndEnabled(c["check2"])) {
        v.set(1, true);
        const QString name = c["field1"]->text();
        v.set(2, name.isEmpty() ? QStringLiteral("Duplicate Images") : name);
    } else {
        v.set(1, false);
    }
    return finish();
}

// One row per criterion shape; a criterion without a row writes its form.
struct WriterRule {
    // Criterion numbers that share the writer below. A number should stand in one row only,
    // because criteriaWithDict() stops at the first match.
    QList<int> numbers;
    Written (Writing::*write)();
};

// The table is built once, on first use. Its rows cover the numbers 1 to 29, so a new criterion
// needs a row here as well as entries in criterionKeys() and the two key tables below.
const QList<WriterRule>& writerRules()
{
    static const QList<WriterRule> rules{
        {{1}, &Writing::name},
        {{2, 3, 25}, &Writing::dates},
        {{4, 5, 6}, &Writing::typeList},
        {{7}, &Writing::size},
        {{8}, &Writing::content},
        {{9}, &Writing::refused},
        {{10, 11, 12, 13}, &Writing::songText},
        {{14}, &Writing::year},
        {{15}, &Writing::duration},
        {{16}, &Writing::songOptions},
        {{17, 18, 19, 23}, &Writing::oneOperator},
        {{20}, &Writing::folder},
        {{21, 22}, &Writing::twoPopups},
        {{24}, &Writing::special},
        {{26}, &Writing::location},
        {{27}, &Writing::pixels},
        {{28}, &Writing::cameraModel},
        {{29}, &Writing::photoOptions},
    };
    return rules;
}

} // namespace

QString QBZTCriteriaSuperview::criterionFlagKey(int number)
{
    // Entry number - 1 belongs to criterion number, so the empty entries for 16 and 29, which have
    // no flag, must stay to keep the later ones in place.
    static const QStringList flags{kIsName,       kIsModified,  kIsCreated, kIsType,      kIsExtension, kIsCreator,
                                   kIsSize,       kIsContent,   kIsEmptyFile, kIsSongName, kIsArtist,   kIsAlbum,
                                   kIsGenre,      kIsYear,      kIsDuration, QString(),   kIsHasCustomIcon,
                                   kIsLocked,     kIsVisibility, kIsFolder, kIsKind,     kIsLabel,     kIsPermissions,
                                   kIsSpecial,    kIsDateTaken, kIsLocationTaken, kIsPixelsSize, kIsCameraModel,
                                   QString()};
    return number >= 1 && number <= flags.size() ? flags[number - 1] : QString();
}

QString QBZTCriteriaSuperview::criterionStructKey(int number)
{
    // Indexed like the flags. Only criterion 9 has an empty entry; 16 and 29 have a sub-dictionary
    // although they have no flag.
    static const QStringList structs{
        kNameStruct,         kModifiedStruct,    kCreatedStruct,    kTypeStruct,         kExtensionStruct,
        kCreatorStruct,      kSizeStruct,        kContentStruct,    QString(),           kSongNameStruct,
        kArtistStruct,       kAlbumStruct,       kGenreStruct,      kYearStruct,         kDurationStruct,
        kSongOptionsStruct,  kHasCustomIconStruct, kLockedStruct,   kVisibilityStruct,   kFolderStruct,
        kKindStruct,         kLabelStruct,       kPermissionsStruct, kSpecialStruct,     kDateTakenStruct,
        kLocationTakenStruct, kPixelsSizeStruct, kCameraModelStruct, kPhotoOptionsStruct};
    return number >= 1 && number <= structs.size() ? structs[number - 1] : QString();
}

// The writers address most values by their position in these lists, so moving or inserting a key
// sends values to the wrong entry. For criterion 7 the three unit keys stand last, at 16 to 18,
// away from the sizes they belong to.
QStringList QBZTCriteriaSuperview::criterionKeys(int number)
{
    const QStringList text{kIsSame, kIsUnique, kWhichItem, kString};
    switch (number) {
    case 1:
        return text + QStringList{kExtensionIsExcluded, kIsExcludeExpression, kSeparators, kDifferences};
    case 2:
    case 3:
    case 25:
        return {kIsSame, kIsUnique, kWhichItem, kDate, kBetweenDate};
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 13:
        return text;
    case 7:
        return {kIsSame,       kIsUnique,     kIsSameData,   kIsSameResource, kIsCustomTotal, kWhichTotalItem,
                kTotalSize,    kTotalBSize,   kIsCustomData, kWhichDataItem,  kDataSize,      kDataBSize,
                kIsCustomRes,  kWhichResItem, kResSize,      kResBSize,       kSizeTScale,    kSizeDScale,
                kSizeRScale};
    case 8:
        return {kIsData, kIsRes, kSkipData, kSkipRes};
    case 14:
        return {kIsSame, kIsUnique, kWhichItem, kYear};
    case 15:
        return {kIsSame, kIsUnique, kWhichItem, kDuration, kTolerance};
    case 16:
        return {kIsMp3, kIsAAC, kIsReportDeads, kIsPlaylist, kPlaylistName};
    case 17:
    case 18:
    case 19:
    case 23:
    case 24:
        return {kWhichItem};
    case 20:
        return {kWhichItem, kExcludeCustomIcon, kNeastedEmptied};
    case 21:
    case 22:
        return {kWhichItem, kWhichItem2};
    case 26:
        return locationKeys();
    case 27:
        return {kIsSame, kIsUnique, kWhichItem, kIsSameWidth, kIsSameHeight, kIsWidth,
                kWidth,  kWidthBetween, kIsHeight, kHeight, kHeightBetween};
    case 28:
        return text + QStringList{kCameraWhichItem};
    case 29:
        return {kIsReportDeads, kIsCreateAlbum, kAlbumName};
    default:
        return {};
    }
}

// `keys` must be the criterionKeys() list of the same criterion, because the chosen writer relies
// on its positions. Values written before a refusal are dropped with the local `v`, but changes
// already made to the controls remain.
std::optional<QVariantMap> QBZTCriteriaSuperview::criteriaWithDict(const ControlsDict& c, const QStringList& keys)
{
    // 1. Every value NO.
    Values v(keys);
    Writing w{c, v, c.number()};
    // The form comes first: the writers depend on the cell and the invalid mark it leaves, and
    // some of them overrule that mark.
    w.readForm();
    for (const WriterRule& rule : writerRules())
        if (rule.numbers.contains(w.n))
            return (w.*rule.write)();
    // Reached only for a number outside 1 to 29.
    return w.finish();
}

} // namespace ferrow
