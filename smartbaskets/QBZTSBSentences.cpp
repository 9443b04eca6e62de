// The sentence of one smart-basket criterion row and a pane's summary
// fragment.
#include "QBZTSBCriteriaSuperview.h"

#include "criteria/CriteriaText.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "criteria/SentenceParts.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"

namespace ferrow {

using namespace criteria;

namespace {

// Marks the spot in the text where a label image belongs. The recorded image positions point at
// its opening bracket.
const QString kPlaceholder = QStringLiteral("[image]");

QString q(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
QString p(const QString& s) { return QLatin1Char('(') + s + QLatin1Char(')'); }
// Holds for names, dates, angles and pixels. The size row numbers its range operators 4 and 5 and
// does not use this test.
bool isBetween(int op) { return op == 7 || op == 8; }

// Accepts ASCII digits only, so a sign, a blank or a digit of another script fails, and so does
// empty text. Year and bit rate check this before they trust the numeric value.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The sentence notation: pieces joined by single blanks. A piece that starts
// with its own blank (a list text, a tolerance) keeps it, so it stands after
// two blanks.
QString joined(const QStringList& pieces) { return pieces.join(QLatin1Char(' ')); }

// The words of one row.
struct Row {
    // The row borrows the controls and names by reference and lives only for one call of
    // stringFromCntrlDict. The builders communicate through it: they read the prepared words and
    // extend or replace the sentence.
    QBZTSBCriteriaSuperview* self;
    const ControlsDict& c;
    const NamesDict& names;
    CriteriaControl* sender;
    // Two numbers that are easy to mix up: checkTag is the check box tag and selects the words in
    // the names table, while tag is the criterion number and selects the builder.
    int checkTag = 0;
    int tag = 0;
    bool ja = false;
    bool invalid = false;
    // Set by commonStart when the value is empty. The message is then already in the sentence, so
    // most field builders must stop or they would add to it.
    bool step2Invalid = false;
    QString T{}, Op{}, Op2{}, V{};
    int opTag = 0;
    QString S{};
    // Offsets into the finished sentence, filled only by the label list.
    QList<int> imagePositions{};

    CriteriaControl* ctl(const QString& key) const { return c[key]; }
    CriteriaControl* ctl(const char* key) const { return c[QString::fromLatin1(key)]; }
    CriteriaControl* common(const char* key) const
    {
        // Reaches controls that two rows share, such as the tolerance fields, without clashing
        // with the row's own "field1".
        return c[QBZTSBCriteriaSuperview::commonKey(QString::fromLatin1(key))];
    }
    QString field(int k) const { return ctl(QStringLiteral("field%1").arg(k))->text(); }
    QString sf(int k) const { return ctl(QStringLiteral("stringField%1").arg(k))->text(); }
    QString N(const char* key) const { return Nk(checkTag, key); }
    // An unknown tag or key gives an empty string, so a missing word leaves a gap in the sentence
    // and raises no error.
    QString Nk(int tag, const char* key) const { return names.value(tag).value(QString::fromLatin1(key)).toString(); }
    QString I() const { return N("invalidString"); }
    bool on(const char* key) const { return ctl(key)->state() == 1; }
    // "+": a blank and the pieces.
    void plus(const QStringList& pieces) { S += QLatin1Char(' ') + joined(pieces); }
    // "S =": the pieces replace the sentence.
    void set(const QStringList& pieces) { S = joined(pieces); }
    void markInvalid()
    {
        // Both flags are set: the row's own one, and the one on the superview that the summary
        // reads after the call.
        invalid = true;
        self->setCriteriaIsInvalid(true);
    }
    // The default or the Japanese order of the same pieces.
    QStringList shape(const QStringList& plain, const QStringList& japanese) const { return ja ? japanese : plain; }
};

// The paths or library entries a row holds.
QVariantList locations(const ControlsDict& c)
{
    // The marker holds either plain paths or a list of entries. Plain paths are converted so that
    // callers handle one type; without a marker the result is empty, which the builders treat as
    // invalid.
    const QVariant v = c.marker(QStringLiteral("locationsArray"));
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList out;
        for (const QString& s : v.toStringList())
            out.append(s);
        return out;
    }
    return v.toList();
}

QString entryText(const QVariant& entry, const QString& key)
{
    // A map entry gives the text under the key, while a plain entry is itself the text and the key
    // is ignored.
    if (entry.typeId() == QMetaType::QVariantMap)
        return entry.toMap().value(key).toString();
    return entry.toString();
}


// Steps 1-4: the title, an empty value, the operator and the quoted value.
void commonStart(Row& r)
{
    // Rows made only of pop-ups, lists or a matrix leave here with an empty sentence; their
    // builders set it from scratch.
    if (!r.c.has(QStringLiteral("field1")))
        return;
    r.S = r.T;
    const bool E = r.V.isEmpty();
    // These criteria get past the general test because their builders or the range case deal with
    // an empty value. For names the second half of the condition narrows this again: an empty name
    // is accepted only with a range operator.
    static const QList<int> mayBeEmpty{0, 3, 4, 5, 6, 12};
    if ((E && !mayBeEmpty.contains(r.tag)) || (r.tag == 0 && E && !isBetween(r.opTag))) {
        r.set({r.T, r.I()});
        r.markInvalid();
        r.step2Invalid = true;
        return;
    }
    // The builders of these criteria place operator and value themselves, so adding them here
    // would print them twice. For the others a title Make, operator is and value Acme gives: Make
    // is "Acme", and in Japanese order: Make "Acme" is.
    static const QList<int> ownValue{1, 2, 3, 4, 5, 34, 35, 36, 37, 38, 39};
    if (!ownValue.contains(r.tag) && !(r.tag == 0 && isBetween(r.opTag)))
        r.plus(r.shape({r.Op, q(r.V)}, {q(r.V), r.Op}));
}

// Name (0): a range of names.
void nameRangeSentence(Row& r)
{
    if (isBetween(r.opTag))
        r.plus(r.shape({r.Op, "-", r.Op2, "-", r.sf(1), r.sf(2)}, {r.Op2, "-", r.Op, "-", r.sf(1), r.sf(2)}));
}

// Dates (1, 2, 35): one date or a range of two in order.
void dateSentence(Row& r)
{
    if (r.step2Invalid)
        return;
    const bool between = isBetween(r.opTag);
    QString d1 = r.V;
    QString d2 = between ? r.field(2) : QString();
    // The dates go in by pointer and the sentence prints them from the same variables afterwards,
    // so it shows whatever text the check leaves there.
    const DateRangeCheck check = checkDateRange(&d1, &d2, between);
    if (check == DateRangeCheck::FirstNotADate) {
        r.plus({r.I()});
        r.markInvalid();
        return;
    }
    if (!between) {
        r.plus(r.shape({r.Op, q(d1)}, {p(d1), r.Op}));
        return;
    }
    // Only the second part is replaced when the end is bad, so the reader still sees the valid
    // first date. For dates in the wrong order the word comes from names tag 1, not from the row's
    // own tag.
    QStringList second;
    if (check == DateRangeCheck::SecondNotADate)
        second = {r.I()};
    else if (check == DateRangeCheck::NotOrdered)
        second = {r.sf(1), r.Nk(1, "MustBeGreater")};
    if (!second.isEmpty())
        r.markInvalid();
    // Japanese puts the operator last and uses round brackets. With a bad second date the operator
    // is dropped there, while the other order has already printed it in front.
    if (r.ja)
        r.plus(second.isEmpty() ? QStringList{p(d1), r.sf(1), p(d2), r.Op} : QStringList{p(d1)} + second);
    else
        r.plus(QStringList{r.Op, q(d1)} + (second.isEmpty() ? QStringList{r.sf(1), q(d2)} : second));
}

// Types, extensions, creators (3, 4, 5): the list normalised into its field.
void typeListSentence(Row& r)
{
    if (r.step2Invalid)
        return;
    QString L = r.V;
    qint32 count = 0;
    // A creator row (5) accepts a single code, so a list of two is rejected even if it is well
    // formed.
    if (!normaliseTypeList(&L, r.tag != 4, &count) || (r.tag == 5 && count > 1)) {
        r.plus({r.I()});
        r.markInvalid();
        return;
    }
    // Building the sentence changes the control: the normalised list replaces what was typed, and
    // later readers of the field see that form.
    r.ctl("field1")->setText(L);
    QString X = L;
    if (r.tag == 5) {
        QString code = L;
        // The quotes are part of the list notation and not of the code, so they go before the
        // lookup. If no application is known for the code, the list text itself is shown.
        code.remove(QLatin1Char('\''));
        const QString app = QBDocumentKinds::applicationNameWithCreator(code);
        if (!app.isEmpty())
            X = app;
    }
    // With two or more entries the wording comes from a template filled with the operator, and it
    // replaces the title too.
    if (count >= 2)
        r.set({formatWith(r.N("ExtraStr"), {r.Op}), X});
    else
        r.plus(r.shape({r.Op, X}, {X, r.Op}));
}

// Size (6): one size with its unit, or a range completed by the second size.
void sizeSentence(Row& r)
{
    // Starts again and drops what commonStart wrote, because the size sentence begins with a
    // template around the title.
    r.S = formatWith(r.Nk(6, "ExtraStr"), {r.T});
    const qint64 A = integerValue(r.V);
    if (r.V.isEmpty() || A < 1) {
        r.set({r.T, r.Nk(6, "invalidNumber")});
        r.markInvalid();
        return;
    }
    const QString qa = q(QString::number(A));
    // Here 4 and 5 are the range operators. The other operators need one size and its unit, and
    // end at this point.
    if (r.opTag != 4 && r.opTag != 5) {
        r.plus(r.shape({r.Op, qa, r.Op2}, {qa, r.Op2, r.Op}));
        return;
    }
    auto secondSize = [&] {
        r.S = r.self->addSizeBeetweenToString(r.S, A, r.ctl("field2"), r.ctl("popup2"), r.sender, r.c, r.names);
    };
    if (r.ja) {
        secondSize();
        // The operator closes the Japanese sentence, also when the second size is too small. It is
        // left out only when the second size was empty or below 1, which is recognised by the text
        // starting with title and message.
        if (!r.self->criteriaIsInvalid() || !r.S.startsWith(joined({r.T, r.Nk(6, "invalidString")})))
            r.plus({r.Op});
    } else {
        r.plus({r.Op, qa});
        secondSize();
    }
    // addSizeBeetweenToString reports a bad second size only on the superview, so the flag is
    // copied back into the row.
    r.invalid = r.self->criteriaIsInvalid();
}

// Two popups (7, 8, 40).
void popupsSentence(Row& r) { r.set(r.shape({r.T, r.Op, r.Op2}, {r.T, r.Op2, r.Op})); }

// A label between title and operator (9).
void labelledSentence(Row& r) { r.set({r.T, r.sf(1), r.Op}); }

// Location labels (10) and comments (11): the list text of "popup2", which
// starts with its own blank. Records where each label image goes.
void labelListSentence(Row& r)
{
    const bool labels = r.tag == 10;
    int k = 0;
    QList<int> positions;
    // Labels are joined by a bare comma, whereas comments get a word after the comma.
    const QString conjunction = labels ? QString() : r.Nk(1, "ExtraStr");
    const QString m =
        QBZTSBCriteriaSuperview::multiplePopupSelectionString(r.ctl("popup2"), conjunction, &k, &positions);
    // The meaning of the names entries differs here: labels take an extra word only from two items
    // on, and comments use the "MustBeGreater" entry as an ordinary middle word.
    const QString middle = labels ? (k >= 2 ? r.Nk(0, "ExtraStr") : QString()) : r.Nk(1, "MustBeGreater");
    QStringList before{r.T};
    QStringList after;
    if (r.ja) {
        if (labels && !middle.isEmpty())
            before << middle;
        if (!labels)
            after << middle;
        after << r.Op;
    } else {
        before << r.Op;
        if (!middle.isEmpty())
            before << middle;
    }
    const QString shown = m.isEmpty() ? r.I() : m;
    r.set(before);
    r.plus({shown});
    // The list's start must be measured before the trailing pieces are added. With "Label is" (8
    // characters) in front and one joining blank, it is 9; a position of 2 inside the list then
    // becomes 11 in the sentence.
    const int at = r.S.size() - shown.size();
    if (!after.isEmpty())
        r.plus(after);
    if (m.isEmpty()) {
        r.markInvalid();
        return;
    }
    for (int pos : positions)
        r.imagePositions.append(at + pos);
}

// Locations (12): one path or several.
void locationsSentence(Row& r)
{
    const QVariantList P = locations(r.c);
    if (P.isEmpty()) {
        r.set({r.T, r.I()});
        r.markInvalid();
        return;
    }
    QStringList paths;
    for (const QVariant& e : P)
        paths << entryText(e, QStringLiteral("path"));
    // For several paths the operator is wrapped in a template. The ", " between paths matters
    // later, because the summary turns it into a line break.
    const QString O = P.size() >= 2 ? formatWith(r.N("ExtraStr"), {r.Op}) : r.Op;
    const QString L = paths.join(QStringLiteral(", "));
    QStringList parts = r.shape({r.T, O, L}, {r.T, L, O});
    if (r.on("check2"))
        parts << QStringLiteral("-") << r.ctl("check2")->title();
    r.set(parts);
}

// Label matrix (13).
void matrixSentence(Row& r) { r.set({r.Nk(3, "ExtraStr"), r.T, r.ctl("matrix")->selectedTitle()}); }

// Two popups and an optional check box (14-17).
void popupsAndCheckSentence(Row& r)
{
    QStringList parts = r.shape({r.T, r.Op, r.Op2}, {r.T, r.Op2, r.Op});
    if (r.on("check2"))
        parts << QStringLiteral("-") << r.ctl("check2")->title();
    r.set(parts);
}

// Whether an item is in a library (18, 20, 22, 24, 26).
void libraryMemberSentence(Row& r) { r.set({r.T, r.Op, r.N("name")}); }

// The library entries an item is in (19, 21, 23, 25, 27).
void libraryListSentence(Row& r)
{
    const QVariantList P = locations(r.c);
    if (P.isEmpty()) {
        // An empty list is reported after "ExtraStr2", since this shape never prints the check box
        // title.
        r.set({r.N("ExtraStr2"), r.I()});
        r.markInvalid();
        return;
    }
    const QString lead = joined({r.N("ExtraStr2"), r.Op, r.N("name")});
    r.S = (P.size() == 1 ? lead : formatWith(r.N("ExtraStr"), {lead})) + QLatin1Char(' ');
    // The first three characters of a name are cut off, so a name of three characters or fewer
    // shows as empty quotes. Every entry brings its own ", ", and the chop after the loop removes
    // the last one.
    for (const QVariant& e : P)
        r.plus({q(entryText(e, QStringLiteral("name")).mid(3)) + QStringLiteral(", ")});
    r.S.chop(2);
}

// Year (32): four digits.
void yearSentence(Row& r)
{
    if (r.step2Invalid)
        return;
    // A valid year adds nothing, as commonStart has already written it. "0000" fails on the value
    // and "99" on the length, and the message then follows the quoted input.
    if (!(r.V.size() == 4 && allDigits(r.V) && integerValue(r.V) > 0)) {
        r.plus({r.I()});
        r.markInvalid();
    }
}

// Bit rate (33): at least 3, at most three digits.
void bitRateSentence(Row& r)
{
    if (r.step2Invalid)
        return;
    // Digits and length are tested together, so the range is 3 to 999. "003" passes, while "0320"
    // fails for its four characters. A valid rate only needs its unit added.
    if (allDigits(r.V) && integerValue(r.V) >= 3 && r.V.size() <= 3) {
        r.plus({r.sf(1)});
    } else {
        r.plus({r.I()});
        r.markInvalid();
    }
}

// Duration (34): minutes and seconds.
void durationSentence(Row& r)
{
    // Unlike the other field rows, an empty duration still gets its unit labels after the message.
    if (r.step2Invalid) {
        r.plus({QStringLiteral("-"), r.sf(2), r.sf(3)});
        return;
    }
    QString M = r.V;
    // The minutes are passed by pointer and printed from the same variable afterwards. On failure
    // the whole sentence is replaced and starts with the "name" word in place of the title.
    if (!QBDateUtilities::isValidStringWithMinutes(&M, r.field(2), r.sf(1))) {
        r.set({r.N("name"), r.I()});
        r.markInvalid();
        return;
    }
    r.plus({r.Op, M, QStringLiteral("-"), r.sf(2), r.sf(3)});
}

// Latitude and longitude (36, 37): an angle or a range, then the shared
// tolerance.
void angleSentence(Row& r)
{
    if (r.step2Invalid)
        return;
    const QStringList units{r.sf(1), r.sf(2), r.sf(3)};
    QString tolerance;
    // The tolerance is mentioned only if at least one of its three shared fields has a value other
    // than zero.
    if (integerValue(r.common("field1")->text()) != 0 || integerValue(r.common("field2")->text()) != 0
        || integerValue(r.common("field3")->text()) != 0)
        tolerance = toleranceText(r.common("stringField1")->text(), r.common("field1")->text(),
                                  r.common("field2")->text(), r.common("field3")->text(), units);
    QString X = anglesText(r.V, r.field(2), r.field(3), units, r.Op2);
    if (isBetween(r.opTag)) {
        QString Y;
        // A range compares whole values.
        if (arcSecondsOf(r.field(4), r.field(5), r.field(6)) < arcSecondsOf(r.V, r.field(2), r.field(3))) {
            Y = r.N("MustBeGreater");
            r.markInvalid();
        } else {
            Y = anglesText(r.field(4), r.field(5), r.field(6), units, r.Op2);
        }
        // A range gets a blank of its own in front and so stands two blanks after the operator,
        // while a single angle is added without it.
        X = QLatin1Char(' ') + joined({X, r.sf(4), Y});
    }
    r.plus({r.Op, X});
    if (!tolerance.isEmpty())
        r.plus({tolerance});
}

// Pixel counts (38, 39) under the shared operator.
void pixelsSentence(Row& r)
{
    if (r.step2Invalid)
        return;
    const qint64 A = integerValue(r.V);
    // The operator is read under the common key, since width and height share the pop-up and the
    // row has no pop-up of its own.
    const int sharedOp = r.common("popup1")->selectedTag();
    r.set({r.N("ExtraStr") + r.T, r.common("popup1")->selectedTitle(), A > 0 ? r.V : r.N("invalidNumber")});
    if (A <= 0)
        r.markInvalid();
    if (!isBetween(sharedOp))
        return;
    const qint64 B = integerValue(r.field(2));
    // The range must rise strictly: 100 to 200 is valid, 100 to 100 is not.
    const bool ordered = B > 0 && A > 0 && A < B;
    // The message tells the two failures apart: with a first value of 100, a second of 50 gives
    // "MustBeGreater" and a second of 0 gives "invalidNumber".
    const QString Z = ordered ? r.field(2) : B > 0 ? r.N("MustBeGreater") : r.N("invalidNumber");
    if (Z != r.field(2) || !ordered)
        r.markInvalid();
    r.plus({r.sf(1), Z});
}

// One row per criterion shape; the tags of steps 1-3 only have none.
struct RowRule {
    // A criterion number belongs in one rule only. The caller does not stop at the first match, so
    // a number listed twice would have both builders work on the same sentence.
    QList<int> tags;
    void (*build)(Row&);
};

const QList<RowRule>& rowRules()
{
    static const QList<RowRule> rules{
        {{0}, nameRangeSentence},
        {{1, 2, 35}, dateSentence},
        {{3, 4, 5}, typeListSentence},
        {{6}, sizeSentence},
        {{7, 8, 40}, popupsSentence},
        {{9}, labelledSentence},
        {{10, 11}, labelListSentence},
        {{12}, locationsSentence},
        {{13}, matrixSentence},
        {{14, 15, 16, 17}, popupsAndCheckSentence},
        {{18, 20, 22, 24, 26}, libraryMemberSentence},
        {{19, 21, 23, 25, 27}, libraryListSentence},
        {{32}, yearSentence},
        {{33}, bitRateSentence},
        {{34}, durationSentence},
        {{36, 37}, angleSentence},
        {{38, 39}, pixelsSentence},
    };
    return rules;
}

} // namespace

// The language is kept by the other superview class, so both kinds of criteria sentences follow
// one setting, including the override for tests below.
QString QBZTSBCriteriaSuperview::sentenceLanguage() { return QBZTCriteriaSuperview::sentenceLanguage(); }

void QBZTSBCriteriaSuperview::setSentenceLanguageForTests(const std::optional<QString>& language)
{
    QBZTCriteriaSuperview::setSentenceLanguageForTests(language);
}

// Adds to its outputs and does not reset them: the count is raised and the positions are appended,
// so the caller has to pass a zero and an empty list. Either pointer may be null. No selected item
// gives an empty string.
QString QBZTSBCriteriaSuperview::multiplePopupSelectionString(CriteriaControl* popup, const QString& conjunction,
                                                              int* itemsCount, QList<int>* positions)
{
    QString out;
    bool first = true;
    for (const CriteriaControl::Item& item : popup->items()) {
        if (item.state != 1 || !item.enabled)
            continue;
        if (!first)
            out += formatWith(QStringLiteral(",%@"), {conjunction});
        first = false;
        // Items with a tag below 10 carry an image and are quoted; the others appear as plain
        // titles. The summary uses the same limit when it collects the image tags, and the two
        // must agree.
        if (item.tag < 10) {
            out += QStringLiteral(" \"");
            // Recorded after the quote and before the placeholder. With an empty conjunction, Red
            // and Blue give the positions 2 and 17.
            if (positions)
                positions->append(out.size());
            out += kPlaceholder + QLatin1Char(' ') + item.title + QLatin1Char('"');
        } else {
            out += QLatin1Char(' ') + item.title;
        }
        if (itemsCount)
            ++*itemsCount;
    }
    return out;
}

// Completes a size range for sizeSentence. The words are read from names tag 6, and a bad second
// size is signalled through criteriaIsInvalid_ as well as in the returned text.
QString QBZTSBCriteriaSuperview::addSizeBeetweenToString(const QString& text, qint64 sizeOne, CriteriaControl* fieldTwo,
                                                         CriteriaControl* unit, CriteriaControl* sender,
                                                         const ControlsDict& controls, const NamesDict& names)
{
    const QVariantMap n6 = names.value(6);
    auto w = [&](const char* key) { return n6.value(QString::fromLatin1(key)).toString(); };
    const bool ja = sentenceLanguage() == QLatin1String("ja");
    const QString s1 = controls[QStringLiteral("stringField1")]->text();
    const QString f2 = fieldTwo->text();
    const qint64 B = integerValue(f2);
    // The text built so far is thrown away and only title and message return. sizeSentence depends
    // on this beginning to detect the case.
    if (f2.isEmpty() || B < 1) {
        criteriaIsInvalid_ = true;
        return joined({sender->title(), w("invalidString")});
    }
    const QString A = QString::number(sizeOne);
    const QString unitTitle = unit->selectedTitle();
    if (B > sizeOne) {
        // The first size is printed here only in Japanese, because in the other order the caller
        // has already added it. Sizes 10 and 20 end as: "10", joining word, "20", unit.
        if (ja)
            return joined({text, q(A), s1, q(QString::number(B)), unitTitle});
        return joined({text, s1, q(QString::number(B)), unitTitle});
    }
    criteriaIsInvalid_ = true;
    if (ja)
        return joined({text, q(A), s1, q(w("MustBeGreater")), unitTitle});
    return joined({text, s1, w("MustBeGreater")});
}

// Gathers the row's words, lets commonStart write the beginning, then runs the builder for the
// criterion. A criterion without a builder, such as 41 or 42, is complete after commonStart.
QString QBZTSBCriteriaSuperview::stringFromCntrlDict(const ControlsDict& c, const NamesDict& names,
                                                     CriteriaControl* sender)
{
    if (!sender)
        sender = CriteriaControl::none();
    Row r{this, c, names, sender};
    r.checkTag = sender->tag();
    r.tag = c.number();
    r.ja = sentenceLanguage() == QLatin1String("ja");
    r.T = sender->title();
    r.Op = r.ctl("popup1")->selectedTitle();
    r.Op2 = r.ctl("popup2")->selectedTitle();
    r.opTag = r.ctl("popup1")->selectedTag();
    r.V = r.field(1);
    // Must come before the builders, which extend its sentence and test step2Invalid.
    commonStart(r);
    for (const RowRule& rule : rowRules())
        if (rule.tags.contains(r.tag))
            rule.build(r);
    // Overwritten by every call, so the positions have to be used before the next sentence is
    // built.
    lastImagePositions_ = r.imagePositions;
    // The flag is only raised here and never lowered; clearing it before each row is up to the
    // caller.
    if (r.invalid)
        criteriaIsInvalid_ = true;
    return r.S;
}

// Joins the sentences of a pane into one text and describes its formatting in a parallel string of
// runs. A run is a comma-separated group closed by "#_#", whose third number is the kind: 1 title,
// 2 invalid sentence, 3 label images, 0 plain.
QVariantMap QBZTSBCriteriaSuperview::summaryFragmentWithDict(const PaneDict& pane)
{
    // 1. Empty text, runs and images.
    QString text;
    QString runs;
    QVariantList images;
    QVariantList imagePositions;
    const QString check1 = QStringLiteral("check1");
    for (const ControlsDict& row : pane.allControlsDicts) {
        // 2. Ticked, enabled rows only.
        if (!row.has(check1))
            continue;
        CriteriaControl* check = row[check1];
        if (check->state() != 1 || !check->isEnabled())
            continue;
        // Cleared for every row, otherwise one bad row would mark the rows after it as invalid
        // too.
        criteriaIsInvalid_ = false;
        const int tag = row.number();
        QString sentence = stringFromCntrlDict(row, pane.allNamesDicts, check);
        // 3. The title line.
        if (!sentence.isEmpty() && text.isEmpty()) {
            // The title is added with the first sentence that has text, so a pane without ticked
            // rows returns an empty string and not a lone heading. The run covers the name without
            // its line break.
            runs += formatWith(QStringLiteral("%@,%@,1#_#"), {QStringLiteral("0"), QString::number(pane.name.size())});
            text += pane.name + QLatin1Char('\n');
        }
        // 4. The row's run.
        if (criteriaIsInvalid_ && !sentence.isEmpty()) {
            // The current text length is where the sentence will start, since it is appended
            // further down. After the title "Photo" and its line break, an invalid sentence of 20
            // characters gives 6,20,2.
            runs += QStringLiteral("%1,%2,2#_#").arg(text.size()).arg(sentence.size());
            criteriaIsInvalid_ = false;
        } else if (tag == 10 || tag == 11) {
            // Every listed label item, paired with its placeholder.
            QVariantList entry;
            // Picks the same items, in the same order, as multiplePopupSelectionString does for
            // its placeholders, so tag and position lists match entry by entry.
            for (const CriteriaControl::Item& item : row[QStringLiteral("popup2")]->items())
                if (item.state == 1 && item.enabled && item.tag <= 9)
                    entry.append(item.tag);
            if (!entry.isEmpty()) {
                QVariantList at;
                // Positions are relative to the sentence and are shifted by the text already in
                // front of it.
                for (int pos : lastImagePositions_)
                    at.append(text.size() + pos);
                images.append(QVariant(entry));
                imagePositions.append(QVariant(at));
                // The first number is the index into the images list, so the entry must be
                // appended before the run is written. Start and length of the sentence follow the
                // kind.
                runs += QStringLiteral("%1,0,3,%2,%3#_#").arg(images.size() - 1).arg(text.size()).arg(sentence.size());
            }
        } else {
            runs += QStringLiteral("0,0,0#_#");
        }
        // 5. Comma breaks.
        if (tag != 1 && tag != 2 && tag != 10 && tag != 11 && tag != 35)
            sentence.replace(QStringLiteral(", "), QStringLiteral(",\n"));
        // 6. The sentence.
        if (!sentence.isEmpty())
            text += sentence + QStringLiteral(",\n");
    }
    // The flag does not outlive the call. Callers learn about invalid rows from the runs of kind
    // 2.
    criteriaIsInvalid_ = false;
    return {{QStringLiteral("criteriaString"), text},
            {QStringLiteral("attributes"), runs},
            {QStringLiteral("images"), images},
            {QStringLiteral("imagePositions"), imagePositions},
            {QStringLiteral("senderViewTag"), pane.senderViewTag}};
}

} // namespace ferrow
