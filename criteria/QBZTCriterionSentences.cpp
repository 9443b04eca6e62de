// The sentence that describes one criterion, from the state of its controls.
#include "QBZTCriteriaSuperview.h"

#include "CriteriaText.h"
#include "SentenceParts.h"
#include "engine/CriteriaKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"
#include "platform/StringTable.h"

namespace ferrow {

using namespace criteria;

namespace {

// Tag of the matrix cell in which the criterion is compared with a typed value. Elsewhere cell 0
// selects the sameName text and other tags fall to uniqueName, except in song options, where tags
// past 1 give itemName.
constexpr int kValueCell = 2;

// Returning a reference to the function's static lets the setter and the reader share one value
// for the whole process. An empty optional means the application's own language applies.
std::optional<QString>& languageOverride()
{
    static std::optional<QString> language;
    return language;
}

// Gives an empty string, not the bare key, when the table has no such entry.
QString missingText()
{
    const QString key = QStringLiteral("missing");
    return StringTable::contains(key) ? StringTable::localized(key) : QString();
}

QString num(qint64 n) { return QString::number(n); }

// The words of one criterion and the shared parts of every rule.
struct Sentence {
    QBZTCriteriaSuperview* self;
    // These are references, so a Sentence must not outlive the dictionaries passed to
    // stringFromCntrlDict, which builds one per call.
    const ControlsDict& c;
    const NamesDict& names;
    CriteriaControl* sender;
    // Looked up by the sender's tag, while the rule is picked by the number below, so the two need
    // to agree for the wording to fit.
    QVariantMap n;       // the criterion's own texts
    bool ja = false;
    bool it = false;
    bool invalid = false;
    QString text{};
    int number = 0;      // the criterion
    int cell = -1;       // the selected cell of the matrix, -1 without one
    QString P{};         // its title
    QString OP{};        // the operator's title
    // The rules compare this tag with different sets of constants (size, date, range, text,
    // number), so its meaning depends on the criterion.
    int op = 0;          // and tag
    QString V{};         // the first field
    // Turns false when commonStart has already written the invalid sentence. Rules that would
    // append to the start test it first, so that nothing is added behind that sentence.
    bool goodStart = true;

    // An absent key gives an empty string, so a missing translation leaves a gap in the sentence
    // and does not stop it.
    QString word(const QVariantMap& entry, const char* key) const
    {
        return entry.value(QString::fromLatin1(key)).toString();
    }
    QString nWord(const char* key) const { return word(n, key); }
    QString sf(int k) const { return c[QStringLiteral("stringField%1").arg(k)]->text(); }
    QString field(int k) const { return c[QStringLiteral("field%1").arg(k)]->text(); }
    CriteriaControl* ctl(const char* key) const { return c[QString::fromLatin1(key)]; }
    // Counts a box as ticked at state 1 exactly; a mixed or other state reads as off.
    bool on(const char* key) const { return ctl(key)->state() == 1; }

    void append(const QString& format, const QStringList& args) { text += formatWith(format, args); }
    // Replaces whatever has been written so far, so a rule returns straight after calling it;
    // later appends would land behind the invalid sentence.
    void markInvalid()
    {
        text = formatWith(QStringLiteral("%@ %@"), {nWord("name"), nWord("invalidString")});
        invalid = true;
    }
};


// Size (7): the texts come from the names entry at index 3.
void sizeSentence(QBZTCriteriaSuperview* self, Sentence& s, int cell, int op, const QString& OP)
{
    const QVariantMap S = s.names.value(3);
    auto w = [&](const char* key) { return s.word(S, key); };
    // Takes the name from the criterion's own entry but the wording from entry 3. It discards the
    // text built so far, including a good first row.
    auto invalidNumber = [&] {
        s.text = formatWith(QStringLiteral("%@ %@"), {s.nWord("name"), w("invalidNumber")});
        s.invalid = true;
    };
    // Without a value, check1 and check2 choose what is compared: both give the itemName text, one
    // gives that box's title, and none is invalid.
    if (cell != kValueCell) {
        const QString F = cell == 0 ? w("sameName") : w("uniqueName");
        const bool c1 = s.on("check1");
        const bool c2 = s.on("check2");
        if (c1 && c2)
            s.text = formatWith(F, {w("itemName")});
        else if (c1 || c2)
            s.text = formatWith(F, {s.ctl(c1 ? "check1" : "check2")->title()});
        else
            s.markInvalid();
        return;
    }
    // Operator, amount and unit of one row.
    auto row = [&](qint64 a, int rowOp, const QString& opTitle, CriteriaControl* upper, CriteriaControl* unit) {
        // A range needs a second amount, which addSizeBeetweenToString checks and words; other
        // operators need just the one amount and its unit.
        if (rowOp == SizeBetween || rowOp == SizeNotBetween) {
            // Here the operator and lower limit go in first and the helper adds the rest. With 10,
            // 20, the joining word "and" and unit KB, the text grows by: between "10" and "20" KB.
            if (!s.ja) {
                s.append(QStringLiteral(" %@ \"%@\""), {opTitle, num(a)});
                s.text = self->addSizeBeetweenToString(s.text, a, upper, unit, s.c, s.names);
            } else {
                // In Japanese the operator follows both limits, so the helper writes the lower
                // limit too and the operator is appended after it returns.
                s.text = self->addSizeBeetweenToString(s.text, a, upper, unit, s.c, s.names);
                s.append(QStringLiteral(" %@"), {opTitle});
            }
        } else if (s.ja) {
            s.append(QStringLiteral(" \"%@\" %@ %@"), {num(a), unit->selectedTitle(), opTitle});
        } else {
            s.append(QStringLiteral(" %@ \"%@\" %@"), {opTitle, num(a), unit->selectedTitle()});
        }
    };
    // Stores the parsed number even when it refuses it, so the result must be tested before the
    // number is used. An empty field, zero and negative amounts are refused.
    auto amount = [&](int field, qint64* a) {
        const QString text = s.field(field);
        *a = integerValue(text);
        return !text.isEmpty() && *a > 0;
    };

    // This box asks for a single row using the main operator in popup1. It returns at the end, so
    // check4 and check5 have no effect while it is ticked.
    if (s.on("check3")) {
        s.text = formatWith(w("ExtraStr"), {w("itemName")});
        qint64 a = 0;
        if (!amount(1, &a))
            return invalidNumber();
        row(a, op, OP, s.ctl("field2"), s.ctl("popup4"));
        return;
    }
    // The rows below open with their own titles, so the matrix title left by commonStart is
    // dropped.
    s.text.clear();
    // In Italian the sentence opens with a fixed phrase around the first title. The second row
    // takes it only when no first row was written, otherwise the phrase would appear twice.
    const QString fmt = s.it ? QStringLiteral("la dimensione dell'elemento %@") : QStringLiteral("%@");
    bool dataWritten = false;
    if (s.on("check4")) {
        s.text = formatWith(fmt, {s.ctl("check1")->title()});
        qint64 a = 0;
        if (!amount(3, &a))
            return invalidNumber();
        row(a, s.ctl("popup2")->selectedTag(), s.ctl("popup2")->selectedTitle(), s.ctl("field4"), s.ctl("popup5"));
        dataWritten = true;
    }
    if (s.on("check5")) {
        const QString part = dataWritten ? s.ctl("check2")->title() : formatWith(fmt, {s.ctl("check2")->title()});
        s.text = s.text.isEmpty() ? part : s.text + QStringLiteral(", ") + part;
        qint64 a = 0;
        // A bad amount here makes the whole sentence invalid, even if the first row was complete.
        if (!amount(5, &a))
            return invalidNumber();
        row(a, s.ctl("popup3")->selectedTag(), s.ctl("popup3")->selectedTitle(), s.ctl("field6"), s.ctl("popup6"));
    }
    if (!s.on("check4") && !s.on("check5"))
        invalidNumber();
}

// Degrees, minutes and seconds of three fields as one value.
double wholeValue(const Sentence& s, int first)
{
    return arcSecondsOf(s.field(first), s.field(first + 1), s.field(first + 2));
}

// Location taken (26). A range compares whole values, not degrees alone.
void locationSentence(Sentence& s, int cell)
{
    // Stays empty when the three tolerance fields are all zero, so no tolerance is mentioned then.
    // The seconds are read as a double because a fraction such as 0.5 must count as non-zero.
    QString tol;
    if (integerValue(s.field(1)) != 0 || integerValue(s.field(2)) != 0 || doubleValue(s.field(3)) != 0.0)
        tol = toleranceText(s.sf(7), s.field(1), s.field(2), s.field(3), {s.sf(2), s.sf(3), s.sf(4)});
    if (cell == kValueCell) {
        const QString mb = s.nWord("MustBeGreater");
        // Six consecutive fields belong to one axis: three for the lower or single angle, three
        // for the upper. Starting at 4 uses fields 4 to 9 and starting at 10 uses 10 to 15; fields
        // 1 to 3 hold the tolerance.
        auto axis = [&](const char* check, const char* opKey, const char* refKey, int first) {
            const QString ref = s.ctl(refKey)->selectedTitle();
            const QStringList units{s.sf(2), s.sf(3), s.sf(4)};
            QString value = anglesText(s.field(first), s.field(first + 1), s.field(first + 2), units, ref);
            const int code = s.ctl(opKey)->selectedTag();
            if (code == RangeBetween || code == RangeNotBetween) {
                QString upper;
                // With 10 degrees 50 minutes up to 10 degrees 20 minutes the degrees are equal,
                // yet the range is refused because the whole upper value is smaller. Equal limits
                // are accepted.
                if (wholeValue(s, first + 3) < wholeValue(s, first)) {
                    upper = mb;
                    s.invalid = true;
                } else {
                    upper = anglesText(s.field(first + 3), s.field(first + 4), s.field(first + 5), units, ref);
                }
                value = formatWith(QStringLiteral(" %@ %@ %@"), {value, s.sf(1), upper});
            }
            return value;
        };
        if (s.on("check1"))
            s.append(QStringLiteral(" %@ %@ %@"),
                     {s.ctl("check1")->title(), s.ctl("popup1")->selectedTitle(), axis("check1", "popup1", "popup2", 4)});
        // The hyphen separates two axes, so it is written only if the first axis is there too.
        if (s.on("check2"))
            s.append(s.on("check1") ? QStringLiteral(" - %@ %@ %@") : QStringLiteral(" %@ %@ %@"),
                     {s.ctl("check2")->title(), s.ctl("popup3")->selectedTitle(), axis("check2", "popup3", "popup4", 10)});
    }
    // The tolerance closes the sentence in the value form as well as in the others.
    s.text += tol;
}

// Pixel size (27): the texts come from the names entry at index 2. The height
// alone is a valid criterion.
void pixelsSentence(Sentence& s, int cell, int op, const QString& OP, const QString& P)
{
    const QVariantMap X = s.names.value(2);
    auto x = [&](const char* key) { return s.word(X, key); };
    // This wording comes from the criterion's own entry, unlike the other texts here, which come
    // from entry 2.
    const QString inv = s.nWord("invalidNumber");
    if (cell != kValueCell) {
        const bool c1 = s.on("check1");
        const bool c2 = s.on("check2");
        // With both dimensions chosen the matrix title says enough, so no dimension is named.
        if (c1 && c2) {
            s.text = P;
            return;
        }
        const QString F = cell == 0 ? x("sameName") : x("uniqueName");
        if (c1 || c2)
            s.text = formatWith(F, {s.ctl(c1 ? "check1" : "check2")->title()});
        else
            s.markInvalid();
        return;
    }
    // The value form has its own pair of boxes, check3 for width and check4 for height; check1 and
    // check2 serve the other forms.
    const bool w = s.on("check3");
    const bool h = s.on("check4");
    if (!w && !h) {
        s.markInvalid();
        return;
    }
    // Fields 1 and 2 are the lower and upper width, 3 and 4 the lower and upper height.
    const qint64 w1 = integerValue(s.field(1));
    const qint64 h1 = integerValue(s.field(3));
    // Shows the text as typed, or the invalid wording in its place, so the rest of the sentence
    // stays readable and the user sees which dimension is wrong.
    auto dim = [&](int field, qint64 value) { return value > 0 ? s.field(field) : inv; };
    QString text;
    if (w && h)
        text = formatWith(QStringLiteral("%@ (%@%@%@)"),
                          {formatWith(x("itemName"), {OP}), dim(1, w1), x("ExtraStr"), dim(3, h1)});
    else
        text = formatWith(QStringLiteral("%@ %@ %@"),
                          {formatWith(x("itemName"), {s.ctl(w ? "check3" : "check4")->title()}), OP,
                           w ? dim(1, w1) : dim(3, h1)});
    // A dimension counts only when its box is ticked, so an empty height field does no harm to a
    // width criterion.
    bool invalid = (w && w1 <= 0) || (h && h1 <= 0);
    // Upper limits are looked at only after the ticked lower limits have proved positive; upper
    // below relies on that to treat a larger value as valid.
    if ((op == RangeBetween || op == RangeNotBetween) && !invalid) {
        const QString base = formatWith(QStringLiteral("%@ %@"), {text, s.sf(1)});
        const qint64 w2 = integerValue(s.field(2));
        const qint64 h2 = integerValue(s.field(4));
        // With a lower limit of 800, an upper of 1024 is shown as typed, 600 or 800 gives the
        // MustBeGreater text, and 0 gives the invalid number text.
        auto upper = [&](int field, qint64 value, qint64 lower) {
            if (value > lower)
                return s.field(field);
            return value <= 0 ? inv : s.nWord("MustBeGreater");
        };
        if (w && h)
            text = formatWith(QStringLiteral("%@ (%@%@%@)"), {base, upper(2, w2, w1), x("ExtraStr"), upper(4, h2, h1)});
        else
            text = formatWith(QStringLiteral("%@ %@"), {base, w ? upper(2, w2, w1) : upper(4, h2, h1)});
        // Repeats the tests of upper for the ticked dimensions, since that lambda only picks
        // words. Equal limits are refused here, unlike in a location range.
        invalid = (w && (w2 <= 0 || w2 <= w1)) || (h && (h2 <= 0 || h2 <= h1));
    }
    s.text = text;
    if (invalid)
        s.invalid = true;
}

// 1. The common start: the matrix title, then in the value form the operator
// and the quoted value, or the invalid sentence when a needed value is empty.
void commonStart(Sentence& s)
{
    if (s.c.has(QStringLiteral("matrix")))
        s.text = s.P;
    // Also leaves a criterion without a matrix, whose cell is -1, with an empty start.
    if (s.cell != kValueCell)
        return;
    // Criteria for which an empty first field is not an error at this point, because their own
    // rule gives it a meaning, reads another field or reports it itself.
    static const QList<int> mayBeEmpty{4, 6, 7, 10, 11, 12, 13, 14, 16, 20, 27};
    // Criteria whose rule words the operator and value itself; adding them here as well would say
    // them twice.
    static const QList<int> ownValues{2, 3, 4, 5, 6, 15, 25, 26, 27};
    if (s.V.isEmpty() && !mayBeEmpty.contains(s.number)) {
        s.markInvalid();
        s.goodStart = false;
    } else if (!ownValues.contains(s.number)) {
        if (s.ja)
            s.append(QStringLiteral(" \"%@\" %@"), {s.V, s.OP});
        else
            s.append(QStringLiteral(" %@ \"%@\""), {s.OP, s.V});
    }
}

// Name (1): the case check box and the differences allowed.
void nameSentence(Sentence& s)
{
    if (!s.goodStart)
        return;
    if (s.on("check1"))
        s.append(QStringLiteral(", %@"), {s.ctl("check1")->title()});
    if (!s.on("check2"))
        return;
    // Field 2 lists the separator characters and field 3 the number of differences.
    const QString separators = s.field(2);
    QString sep;
    if (separators.isEmpty()) {
        sep = s.nWord("empty");
    } else {
        QString shown = separators;
        // A blank between quotes would be invisible, so it is spelled out with the localized word.
        shown.replace(QStringLiteral(" "), s.nWord("space"), Qt::CaseInsensitive);
        // The count uses the typed text, not the spelled-out one, so a lone blank still takes the
        // singular while "-_" takes the plural.
        sep = formatWith(separators.size() == 1 ? s.nWord("sepSingular") : s.nWord("sepPlural"), {shown});
    }
    const QString differences = s.field(3);
    // This wording stands in for a missing number inside the phrase. The sentence is kept and only
    // flagged, not replaced.
    QString diff = s.nWord("invalidString");
    if (!differences.isEmpty())
        diff = formatWith(differences.size() == 1 ? s.nWord("diffSingular") : s.nWord("diffPlural"), {differences});
    else
        s.invalid = true;
    // The compString arguments are passed in the order the language needs: separators first in
    // Japanese, differences first otherwise.
    const QString phrase = s.ja ? formatWith(s.nWord("compString"), {sep, diff})
                                : formatWith(s.nWord("compString"), {diff, sep});
    s.append(QStringLiteral(", %@"), {phrase});
}

// Dates (2, 3, 25): one date, or a range of two in order.
void dateSentence(Sentence& s)
{
    if (!s.goodStart || s.cell != kValueCell)
        return;
    const bool between = s.op == DateBetween || s.op == DateNotBetween;
    QString d1 = s.V;
    QString d2 = between ? s.field(2) : QString();
    // Both strings go in by address and are shown afterwards as the check leaves them.
    const DateRangeCheck check = checkDateRange(&d1, &d2, between);
    if (check == DateRangeCheck::FirstNotADate || check == DateRangeCheck::SecondNotADate) {
        s.markInvalid();
        return;
    }
    if (!between) {
        if (s.ja)
            s.append(QStringLiteral(" (%@) %@"), {d1, s.OP});
        else
            s.append(QStringLiteral(" %@ \"%@\""), {s.OP, d1});
        return;
    }
    // Written before the outcome of the range is looked at, because a good range and one in the
    // wrong order both begin with the operator and first date.
    if (!s.ja)
        s.append(QStringLiteral(" %@ \"%@\""), {s.OP, d1});
    if (check == DateRangeCheck::Fine) {
        if (s.ja)
            s.append(QStringLiteral(" (%@) %@ (%@) %@"), {d1, s.sf(1), d2, s.OP});
        else
            s.append(QStringLiteral(" %@ \"%@\""), {s.sf(1), d2});
    } else {
        // The text comes from entry 2 of the names, not from the date criterion's own entry. The
        // first date stays visible, and just the second is replaced by the message.
        s.append(QStringLiteral(" %@ %@"), {s.sf(1), s.word(s.names.value(2), "MustBeGreater")});
        s.invalid = true;
    }
}

// Type, extension, creator (4, 5, 6): the list normalised into its field,
// shown by the kinds' names.
void typeListSentence(Sentence& s)
{
    if (s.cell != kValueCell)
        return;
    QString list = s.V;
    qint32 count = 1;
    // The flag is false for extensions (5) and true for types and creators. A creator criterion
    // accepts a single entry, so a list of two is invalid.
    if (!normaliseTypeList(&list, s.number != 5, &count) || (s.number == 6 && count > 1)) {
        s.markInvalid();
        return;
    }
    // Building the sentence changes the control: the user's field now shows the normalised list. V
    // still holds the text as it was read before.
    s.c["field1"]->setText(list);
    QString words;
    if (s.number == 6) {
        words = QBDocumentKinds::applicationNameWithCreator(list);
    } else {
        QStringList kinds;
        // The lookup takes types in its first argument and extensions in its second; the one not
        // used is passed empty.
        if (s.number == 4)
            QBDocumentKinds::kindNamesWithTypes(list, QString(), &kinds);
        else
            QBDocumentKinds::kindNamesWithTypes(QString(), list, &kinds);
        words = kinds.join(QStringLiteral(", "));
    }
    // Entries with no known name are shown as the normalised list.
    if (words.isEmpty())
        words = list;
    // Several entries use the ExtraStr wording, which replaces the title; a single entry is
    // appended to it.
    if (count != 1)
        s.text = formatWith(s.nWord("ExtraStr"), {s.OP}) + QLatin1Char(' ') + words;
    else if (s.ja)
        s.append(QStringLiteral(" %@ %@"), {words, s.OP});
    else
        s.append(QStringLiteral(" %@ %@"), {s.OP, words});
}

// Content (8): the titles of the ticked check boxes.
void contentSentence(Sentence& s)
{
    // The first two boxes count only while this marker is set, whatever their state.
    const bool same = s.c.markerBool(QStringLiteral("matrixIsSame"));
    QStringList parts;
    if (s.on("check1") && same)
        parts << s.ctl("check1")->title();
    if (s.on("check2") && same)
        parts << s.ctl("check2")->title();
    // These boxes are tested for presence before their state is read, so a panel may leave them
    // out.
    for (const char* key : {"check3", "check4"})
        if (s.c.has(QString::fromLatin1(key)) && s.on(key))
            parts << s.ctl(key)->title();
    s.text = parts.join(QStringLiteral(", "));
}

// Song name, artist, album, genre (10-13): an empty "is" asks for a missing tag.
void songTextSentence(Sentence& s)
{
    if (!s.goodStart || s.cell != kValueCell)
        return;
    // Overwrites the start, which has already quoted the empty value. Only "is" and "is not" make
    // sense for a missing tag; other operators need some text.
    if (s.V.isEmpty() && (s.op == TextIs || s.op == TextIsNot))
        s.text = formatWith(QStringLiteral("%@ %@ %@"), {s.P, s.OP, missingText()});
    else if (s.V.isEmpty())
        s.markInvalid();
    else if (s.ja)
        s.text = formatWith(QStringLiteral("%@ \"%@\" %@"), {s.P, s.V, s.OP});
    else
        s.text = formatWith(QStringLiteral("%@ %@ \"%@\""), {s.P, s.OP, s.V});
}

// Year (14): four digits, or an empty "is" for a missing year.
void yearSentence(Sentence& s)
{
    if (!s.goodStart || s.cell != kValueCell)
        return;
    // The start already reads title, operator and year, so it stays as it is. "2004" passes, while
    // "0000" fails the test for a positive number and "99" the test for length.
    if (s.V.size() == 4 && integerValue(s.V) > 0)
        return;
    if (s.op == NumberIs && s.V.isEmpty())
        s.text = formatWith(QStringLiteral("%@ %@ %@"), {s.P, s.OP, missingText()});
    else
        s.markInvalid();
}

// Duration (15): minutes and seconds, then the tolerance.
void durationSentence(Sentence& s)
{
    if (!s.goodStart)
        return;
    // These forms have no duration to compare, so just the tolerance follows the title.
    if (s.cell != kValueCell) {
        s.append(QStringLiteral(" - %@ %@"), {s.sf(2), s.sf(3)});
        return;
    }
    // A copy is passed by address, and the sentence shows it as the check leaves it; the field
    // itself is not changed.
    QString minutes = s.V;
    if (!QBDateUtilities::isValidStringWithMinutes(&minutes, s.field(2), s.sf(1))) {
        s.markInvalid();
        return;
    }
    s.append(QStringLiteral(" %@ %@ - %@ %@"), {s.OP, minutes, s.sf(2), s.sf(3)});
}

// Song options (16): the form, then the options ticked.
void songOptionsSentence(Sentence& s)
{
    s.text.clear();
    // The form is named only if its matrix cell is enabled or the marker is set; otherwise the
    // sentence starts directly with the options.
    if (s.c["matrix"]->selectedItemEnabled() || s.c.markerBool(QStringLiteral("isForValue")))
        s.text = s.cell == 0 ? s.nWord("sameName") : s.cell == 1 ? s.nWord("uniqueName") : s.nWord("itemName");
    // A disabled first box ends the sentence here, so the second box is not mentioned even if it
    // is ticked.
    if (!s.ctl("check1")->isEnabled())
        return;
    auto add = [&](const QString& part) {
        s.text = s.text.isEmpty() ? part : formatWith(QStringLiteral("%@, %@"), {s.text, part});
    };
    if (s.on("check2"))
        add(s.ctl("check2")->title());
    // An empty field shows the default name "Duplicate Songs", which is why criterion 16 may start
    // with an empty value.
    if (s.on("check1"))
        add(formatWith(s.nWord("ExtraStr"), {s.V.isEmpty() ? QStringLiteral("Duplicate Songs") : s.V}));
}

// Folder (20): the operator and the ticked check boxes between hyphens.
void folderSentence(Sentence& s)
{
    // A ticked box that is disabled is left out, as if it were not ticked.
    const bool c1 = s.on("check1") && s.ctl("check1")->isEnabled();
    const bool c2 = s.on("check2") && s.ctl("check2")->isEnabled();
    const QString T = s.sender->title();
    if (c1 && c2)
        s.text = formatWith(QStringLiteral("%@ %@ - %@ - %@ -"),
                            {T, s.OP, s.ctl("check1")->title(), s.ctl("check2")->title()});
    else if (c1 || c2)
        s.text = formatWith(QStringLiteral("%@ %@ - %@ -"), {T, s.OP, s.ctl(c1 ? "check1" : "check2")->title()});
    else
        s.text = formatWith(QStringLiteral("%@ %@"), {T, s.OP});
}

// Kind, label (21, 22): two popups.
void twoPopupsSentence(Sentence& s)
{
    const QString second = s.c["popup2"]->selectedTitle();
    // The operator comes last in Japanese and between the two titles elsewhere.
    s.text = s.ja ? formatWith(QStringLiteral("%@ %@ %@"), {s.sender->title(), second, s.OP})
                  : formatWith(QStringLiteral("%@ %@ %@"), {s.sender->title(), s.OP, second});
}

// Photo options (29).
void photoOptionsSentence(Sentence& s)
{
    s.text.clear();
    if (s.ctl("check1")->isEnabled() && s.on("check1"))
        s.text = s.ctl("check1")->title();
    if (s.on("check2") && s.ctl("check2")->isEnabled()) {
        const QString part = formatWith(s.nWord("ExtraStr"), {s.V.isEmpty() ? QStringLiteral("Duplicate Images") : s.V});
        s.text = s.text.isEmpty() ? part : formatWith(QStringLiteral("%@, %@"), {s.text, part});
    }
    // With nothing chosen the text stays empty, so the prefix never stands alone.
    if (!s.text.isEmpty())
        s.text.prepend(QStringLiteral("iPhoto options - "));
}

// One row per criterion shape; a criterion without a row (camera model, 28)
// is its common start.
struct SentenceRule {
    QList<int> numbers;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need must be
    // reached through the Sentence.
    void (*build)(Sentence&);
};

const QList<SentenceRule>& sentenceRules()
{
    // Built once, on first use. Each number appears in one row, and this matters because the
    // caller runs every row that matches and does not stop at the first.
    static const QList<SentenceRule> rules{
        {{1}, nameSentence},
        {{2, 3, 25}, dateSentence},
        {{4, 5, 6}, typeListSentence},
        {{7}, [](Sentence& s) { sizeSentence(s.self, s, s.cell, s.op, s.OP); }},
        {{8}, contentSentence},
        {{9}, [](Sentence& s) { s.text = s.sender->title(); }},
        {{10, 11, 12, 13}, songTextSentence},
        {{14}, yearSentence},
        {{15}, durationSentence},
        {{16}, songOptionsSentence},
        {{17, 18, 19}, [](Sentence& s) { s.text = formatWith(QStringLiteral("%@ %@"), {s.sender->title(), s.OP}); }},
        {{20}, folderSentence},
        {{21, 22}, twoPopupsSentence},
        {{23}, [](Sentence& s) { s.text = formatWith(QStringLiteral("%@ %@ %@"), {s.sender->title(), s.sf(1), s.OP}); }},
        {{24},
         [](Sentence& s) {
             // The special search is never invalid.
             s.invalid = false;
             // The view's flag has to be cleared here directly, since stringFromCntrlDict passes
             // on only a true value. Clearing just the local flag would leave an earlier invalid
             // state standing.
             s.self->setCriteriIsInvalid(false);
             s.text = formatWith(QStringLiteral("%@ %@"), {s.sender->title(), s.c["matrix"]->selectedTitle()});
         }},
        {{26},
         [](Sentence& s) {
             // Criterion 26 may not have an empty first field in the value form; commonStart has
             // then already written the invalid sentence.
             if (s.goodStart)
                 locationSentence(s, s.cell);
         }},
        {{27},
         [](Sentence& s) {
             if (s.goodStart)
                 pixelsSentence(s, s.cell, s.op, s.OP, s.P);
         }},
        {{29}, photoOptionsSentence},
    };
    return rules;
}

} // namespace

NamesDict QBZTCriteriaSuperview::namesFromStringTable(const QString& pane, int count)
{
    // A text has to be listed here to reach the sentences: word returns an empty string for a key
    // that was not loaded.
    static const QStringList keys{"name",        "invalidString", "invalidNumber", "MustBeGreater", "ExtraStr",
                                  "sameName",    "uniqueName",    "itemName",      "empty",         "space",
                                  "sepSingular", "sepPlural",     "diffSingular",  "diffPlural",    "compString"};
    const QString table = QStringLiteral("CriteriaPanes");
    NamesDict names;
    for (int i = 0; i < count; ++i) {
        QVariantMap entry;
        for (const QString& key : keys) {
            // For pane "Files", index 3 and key "name" this gives "Files.3.name".
            const QString full = QStringLiteral("%1.%2.%3").arg(pane).arg(i).arg(key);
            if (StringTable::contains(full, table))
                entry.insert(key, StringTable::localized(full, table));
        }
        // An entry is stored even when no text was found, so the indexes from 0 to count - 1 are
        // all present.
        names.insert(i, entry);
    }
    return names;
}

QString QBZTCriteriaSuperview::sentenceLanguage()
{
    return languageOverride() ? *languageOverride() : CurrAppLanguage();
}

// Affects sentences of every view in the process until it is called again; an empty optional
// restores the application's language.
void QBZTCriteriaSuperview::setSentenceLanguageForTests(const std::optional<QString>& language)
{
    languageOverride() = language;
}

// Completes a size range and returns the new text, leaving the one passed in unchanged. Outside
// Japanese the caller must already have written the operator and sizeOne, because only the joining
// word, upper limit and unit are added.
QString QBZTCriteriaSuperview::addSizeBeetweenToString(const QString& text, qint64 sizeOne, CriteriaControl* fieldTwo,
                                                       CriteriaControl* unit, const ControlsDict& controls,
                                                       const NamesDict& names)
{
    const QVariantMap s = names.value(3);
    const bool ja = sentenceLanguage() == QLatin1String("ja");
    auto w = [&](const char* key) { return s.value(QString::fromLatin1(key)).toString(); };
    const QString sf1 = controls["stringField1"]->text();
    // A null field reads as empty and so ends as invalid; a null unit just leaves its title blank.
    const QString t = fieldTwo ? fieldTwo->text() : QString();
    const qint64 z = integerValue(t);
    const QString unitTitle = unit ? unit->selectedTitle() : QString();
    if (t.isEmpty() || z <= 0) {
        // Sets the view's flag directly, as there is no Sentence here. It survives the end of
        // stringFromCntrlDict, which does not reset the flag to false.
        setCriteriIsInvalid(true);
        return formatWith(QStringLiteral("%@ %@"), {w("name"), w("invalidString")});
    }
    // The two amounts share one unit, so the plain numbers can be compared. From 10, an upper
    // limit of 11 is fine and 10 is refused.
    if (z > sizeOne) {
        if (ja)
            return formatWith(QStringLiteral("%@ \"%@\" %@ \"%@\" %@"), {text, num(sizeOne), sf1, num(z), unitTitle});
        return formatWith(QStringLiteral("%@ %@ \"%@\" %@"), {text, sf1, num(z), unitTitle});
    }
    setCriteriIsInvalid(true);
    if (ja)
        return formatWith(QStringLiteral("%@ \"%@\" %@ \"%@\" %@"),
                          {text, num(sizeOne), sf1, w("MustBeGreater"), unitTitle});
    return formatWith(QStringLiteral("%@ %@ %@"), {text, sf1, w("MustBeGreater")});
}

// Gathers the controls' state into a Sentence, writes the common start, then lets the matching
// rule extend or replace it. Besides returning the text it can mark the view invalid and, for type
// lists, rewrite a field.
QString QBZTCriteriaSuperview::stringFromCntrlDict(const ControlsDict& c, const NamesDict& names,
                                                   CriteriaControl* sender)
{
    if (!sender)
        sender = CriteriaControl::none();
    Sentence s{this, c, names, sender, names.value(sender->tag())};
    const QString language = sentenceLanguage();
    s.ja = language == QLatin1String("ja");
    s.it = language == QLatin1String("it");
    s.number = c.number();
    if (c.has(QStringLiteral("matrix"))) {
        s.cell = c["matrix"]->selectedTag();
        s.P = c["matrix"]->selectedTitle();
    }
    s.OP = c["popup1"]->selectedTitle();
    s.op = c["popup1"]->selectedTag();
    s.V = s.field(1);
    // Must run before the rules: they append to its text and read goodStart.
    commonStart(s);
    for (const SentenceRule& rule : sentenceRules())
        if (rule.numbers.contains(s.number))
            rule.build(s);
    // Only raises the view's flag. An invalid state left by an earlier sentence is not cleared by
    // a valid one, except by criterion 24.
    if (s.invalid)
        setCriteriIsInvalid(true);
    return s.text;
}

} // namespace ferrow
