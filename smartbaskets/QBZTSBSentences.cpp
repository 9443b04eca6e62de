// The sentence of one smart-basket criterion row and a pane's summary
// fragment.
#include "QBZTSBCriteriaSuperview.h"

#include "criteria/CriteriaText.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"

namespace ferrow {

using namespace criteria;

namespace {

const QString kPlaceholder = QStringLiteral("[image]");

QString q(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
QString p(const QString& s) { return QLatin1Char('(') + s + QLatin1Char(')'); }
bool isBetween(int op) { return op == 7 || op == 8; }

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The words of one row.
struct Row {
    const ControlsDict& c;
    const NamesDict& names;
    int checkTag = 0;
    bool ja = false;
    bool invalid = false;
    QString S;

    CriteriaControl* ctl(const QString& key) const { return c[key]; }
    CriteriaControl* ctl(const char* key) const { return c[QString::fromLatin1(key)]; }
    CriteriaControl* common(const char* key) const
    {
        return c[QBZTSBCriteriaSuperview::commonKey(QString::fromLatin1(key))];
    }
    QString field(int k) const { return ctl(QStringLiteral("field%1").arg(k))->text(); }
    QString sf(int k) const { return ctl(QStringLiteral("stringField%1").arg(k))->text(); }
    QString N(const char* key) const { return Nk(checkTag, key); }
    QString Nk(int tag, const char* key) const { return names.value(tag).value(QString::fromLatin1(key)).toString(); }
    QString I() const { return N("invalidString"); }
    // "+": a blank and the parts.
    void plus(const QStringList& parts) { S += QLatin1Char(' ') + parts.join(QLatin1Char(' ')); }
    void set(const QStringList& parts) { S = parts.join(QLatin1Char(' ')); }
};

// The paths or library entries a row holds.
QVariantList locations(const ControlsDict& c)
{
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
    if (entry.typeId() == QMetaType::QVariantMap)
        return entry.toMap().value(key).toString();
    return entry.toString();
}

} // namespace

QString QBZTSBCriteriaSuperview::sentenceLanguage() { return QBZTCriteriaSuperview::sentenceLanguage(); }

void QBZTSBCriteriaSuperview::setSentenceLanguageForTests(const std::optional<QString>& language)
{
    QBZTCriteriaSuperview::setSentenceLanguageForTests(language);
}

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
        if (item.tag < 10) {
            out += QStringLiteral(" \"");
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
    if (f2.isEmpty() || B < 1) {
        criteriaIsInvalid_ = true;
        return sender->title() + QLatin1Char(' ') + w("invalidString");
    }
    const QString A = QString::number(sizeOne);
    const QString unitTitle = unit->selectedTitle();
    if (B > sizeOne) {
        if (ja)
            return QStringList{text, q(A), s1, q(QString::number(B)), unitTitle}.join(QLatin1Char(' '));
        return QStringList{text, s1, q(QString::number(B)), unitTitle}.join(QLatin1Char(' '));
    }
    criteriaIsInvalid_ = true;
    if (ja)
        return QStringList{text, q(A), s1, q(w("MustBeGreater")), unitTitle}.join(QLatin1Char(' '));
    return QStringList{text, s1, w("MustBeGreater")}.join(QLatin1Char(' '));
}

QString QBZTSBCriteriaSuperview::stringFromCntrlDict(const ControlsDict& c, const NamesDict& names,
                                                     CriteriaControl* sender)
{
    if (!sender)
        sender = CriteriaControl::none();
    lastImagePositions_.clear();
    Row r{c, names, 0, false, false, {}};
    r.checkTag = sender->tag();
    r.ja = sentenceLanguage() == QLatin1String("ja");
    const int tag = c.number();
    const QString T = sender->title();
    const QString Op = r.ctl("popup1")->selectedTitle();
    const QString Op2 = r.ctl("popup2")->selectedTitle();
    const int opTag = r.ctl("popup1")->selectedTag();
    const QString V = r.field(1);
    auto markInvalid = [&] {
        r.invalid = true;
        criteriaIsInvalid_ = true;
    };

    // 1-4. The common start.
    bool step2Invalid = false;
    if (c.has(QStringLiteral("field1"))) {
        r.S = T;
        const bool E = V.isEmpty();
        static const QList<int> mayBeEmpty{0, 3, 4, 5, 6, 12};
        if ((E && !mayBeEmpty.contains(tag)) || (tag == 0 && E && !isBetween(opTag))) {
            r.set({T, r.I()});
            markInvalid();
            step2Invalid = true;
        } else {
            static const QList<int> ownValue{1, 2, 3, 4, 5, 34, 35, 36, 37, 38, 39};
            if (!ownValue.contains(tag) && !(tag == 0 && isBetween(opTag))) {
                if (r.ja)
                    r.plus({q(V), Op});
                else
                    r.plus({Op, q(V)});
            }
        }
    }

    // 5. By tag.
    switch (tag) {
    case 0:
        if (isBetween(opTag)) {
            if (r.ja)
                r.S += formatWith(QStringLiteral(" %@ - %@ - %@ %@"), {Op2, Op, r.sf(1), r.sf(2)});
            else
                r.S += formatWith(QStringLiteral(" %@ - %@ - %@ %@"), {Op, Op2, r.sf(1), r.sf(2)});
        }
        break;
    case 1:
    case 2:
    case 35: {
        if (step2Invalid)
            break;
        QBDateUtilities& dates = QBDateUtilities::sharedControl();
        const bool between = isBetween(opTag);
        QString d1 = V;
        if (!dates.isValidStringDate(&d1, between ? QBDateStyleShort : QBDateStyleLong)) {
            r.plus({r.I()});
            markInvalid();
            break;
        }
        if (!between) {
            if (r.ja)
                r.plus({p(d1), Op});
            else
                r.plus({Op, q(d1)});
            break;
        }
        QString d2 = r.field(2);
        const bool d2Valid = dates.isValidStringDate(&d2, QBDateStyleShort);
        bool ok = false;
        const bool ordered = d2Valid && dates.dateStringIsSmaller(d1, d2, &ok) && ok;
        QString second;
        if (!d2Valid) {
            second = r.I();
            markInvalid();
        } else if (!ordered) {
            second = r.sf(1) + QLatin1Char(' ') + r.Nk(1, "MustBeGreater");
            markInvalid();
        }
        if (r.ja) {
            if (r.invalid)
                r.plus({p(d1), second});
            else
                r.plus({p(d1), r.sf(1), p(d2), Op});
        } else {
            r.plus({Op, q(d1)});
            if (r.invalid)
                r.plus({second});
            else
                r.plus({r.sf(1), q(d2)});
        }
        break;
    }
    case 3:
    case 4:
    case 5: {
        if (step2Invalid)
            break;
        QString L = V;
        L.remove(QStringLiteral(" \n"));
        qint32 count = 0;
        const bool ok = QBFileKinds::typesInStringAreRigth(&L, tag != 4, &count);
        if (!ok || (tag == 5 && count > 1)) {
            r.plus({r.I()});
            markInvalid();
            break;
        }
        r.ctl("field1")->setText(L);
        QString X = L;
        if (tag == 5) {
            QString code = L;
            code.remove(QLatin1Char('\''));
            const QString app = QBDocumentKinds::applicationNameWithCreator(code);
            if (!app.isEmpty())
                X = app;
        }
        if (count >= 2)
            r.S = formatWith(r.N("ExtraStr"), {Op}) + QLatin1Char(' ') + X;
        else if (r.ja)
            r.plus({X, Op});
        else
            r.plus({Op, X});
        break;
    }
    case 6: {
        r.S = formatWith(r.Nk(6, "ExtraStr"), {T});
        const qint64 A = integerValue(V);
        if (V.isEmpty() || A < 1) {
            r.set({T, r.Nk(6, "invalidNumber")});
            markInvalid();
            break;
        }
        const QString qa = q(QString::number(A));
        if (opTag != 4 && opTag != 5) {
            if (r.ja)
                r.plus({qa, Op2, Op});
            else
                r.plus({Op, qa, Op2});
            break;
        }
        if (r.ja) {
            r.S = addSizeBeetweenToString(r.S, A, r.ctl("field2"), r.ctl("popup2"), sender, c, names);
            if (!criteriaIsInvalid_ || !r.S.startsWith(T + QLatin1Char(' ') + r.Nk(6, "invalidString")))
                r.plus({Op});
        } else {
            r.plus({Op, qa});
            r.S = addSizeBeetweenToString(r.S, A, r.ctl("field2"), r.ctl("popup2"), sender, c, names);
        }
        r.invalid = criteriaIsInvalid_;
        break;
    }
    case 7:
    case 8:
    case 40:
        r.set(r.ja ? QStringList{T, Op2, Op} : QStringList{T, Op, Op2});
        break;
    case 9:
        r.set({T, r.sf(1), Op});
        break;
    case 10:
    case 11: {
        int k = 0;
        QList<int> positions;
        const QString conjunction = tag == 10 ? QString() : r.Nk(1, "ExtraStr");
        const QString m = multiplePopupSelectionString(r.ctl("popup2"), conjunction, &k, &positions);
        const QString middle = tag == 10 ? (k >= 2 ? r.Nk(0, "ExtraStr") : QString()) : r.Nk(1, "MustBeGreater");
        QStringList head{T};
        if (r.ja) {
            if (tag == 10 && !middle.isEmpty())
                head << middle;
        } else {
            head << Op;
            if (!middle.isEmpty())
                head << middle;
        }
        r.set(head);
        if (m.isEmpty()) {
            if (r.ja) {
                r.plus({r.I()});
                if (tag == 11)
                    r.plus({middle});
                r.plus({Op});
            } else {
                r.plus({r.I()});
            }
            markInvalid();
            break;
        }
        // The list text starts with its own blank.
        const int at = r.S.size();
        r.S += m;
        for (int pos : positions)
            lastImagePositions_.append(at + pos);
        if (r.ja) {
            if (tag == 11)
                r.plus({middle});
            r.plus({Op});
        }
        break;
    }
    case 12: {
        const QVariantList P = locations(c);
        if (P.isEmpty()) {
            r.set({T, r.I()});
            markInvalid();
            break;
        }
        QString O = Op;
        QStringList paths;
        for (const QVariant& e : P)
            paths << entryText(e, QStringLiteral("path"));
        if (P.size() >= 2)
            O = formatWith(r.N("ExtraStr"), {Op});
        const QString L = paths.join(QStringLiteral(", "));
        QStringList parts = r.ja ? QStringList{T, L, O} : QStringList{T, O, L};
        if (r.ctl("check2")->state() == 1)
            parts << QStringLiteral("-") << r.ctl("check2")->title();
        r.set(parts);
        break;
    }
    case 13:
        r.set({r.Nk(3, "ExtraStr"), T, r.ctl("matrix")->selectedTitle()});
        break;
    case 14:
    case 15:
    case 16:
    case 17: {
        QStringList parts = r.ja ? QStringList{T, Op2, Op} : QStringList{T, Op, Op2};
        if (r.ctl("check2")->state() == 1)
            parts << QStringLiteral("-") << r.ctl("check2")->title();
        r.set(parts);
        break;
    }
    case 18:
    case 20:
    case 22:
    case 24:
    case 26:
        r.set({T, Op, r.N("name")});
        break;
    case 19:
    case 21:
    case 23:
    case 25:
    case 27: {
        const QVariantList P = locations(c);
        if (P.isEmpty()) {
            r.set({r.N("ExtraStr2"), r.I()});
            markInvalid();
            break;
        }
        const QString lead = QStringList{r.N("ExtraStr2"), Op, r.N("name")}.join(QLatin1Char(' '));
        r.S = (P.size() == 1 ? lead : formatWith(r.N("ExtraStr"), {lead})) + QLatin1Char(' ');
        for (const QVariant& e : P)
            r.S += q(entryText(e, QStringLiteral("name")).mid(3)) + QStringLiteral(", ");
        r.S.chop(2);
        break;
    }
    case 32:
        if (step2Invalid)
            break;
        if (!(V.size() == 4 && allDigits(V) && integerValue(V) > 0)) {
            r.plus({r.I()});
            markInvalid();
        }
        break;
    case 33:
        if (step2Invalid)
            break;
        if (allDigits(V) && integerValue(V) >= 3 && V.size() <= 3) {
            r.plus({r.sf(1)});
        } else {
            r.plus({r.I()});
            markInvalid();
        }
        break;
    case 34: {
        if (step2Invalid) {
            r.S += formatWith(QStringLiteral(" - %@ %@"), {r.sf(2), r.sf(3)});
            break;
        }
        QString M = V;
        if (!QBDateUtilities::isValidStringWithMinutes(&M, r.field(2), r.sf(1))) {
            r.set({r.N("name"), r.I()});
            markInvalid();
            break;
        }
        r.S += formatWith(QStringLiteral(" %@ %@ - %@ %@"), {Op, M, r.sf(2), r.sf(3)});
        break;
    }
    case 36:
    case 37: {
        if (step2Invalid)
            break;
        QString tolerance;
        if (integerValue(r.common("field1")->text()) != 0 || integerValue(r.common("field2")->text()) != 0
            || integerValue(r.common("field3")->text()) != 0)
            tolerance = formatWith(QStringLiteral(" - %@ %@%@ %@%@ %@%@"),
                                   {r.common("stringField1")->text(), r.common("field1")->text(), r.sf(1),
                                    r.common("field2")->text(), r.sf(2), r.common("field3")->text(), r.sf(3)});
        QString X = formatWith(QStringLiteral("%@%@ %@%@ %@%@ %@"),
                               {V, r.sf(1), r.field(2), r.sf(2), r.field(3), r.sf(3), Op2});
        if (isBetween(opTag)) {
            QString Y;
            // A range compares whole values.
            if (arcSecondsOf(r.field(4), r.field(5), r.field(6)) < arcSecondsOf(V, r.field(2), r.field(3))) {
                Y = r.N("MustBeGreater");
                markInvalid();
            } else {
                Y = formatWith(QStringLiteral("%@%@ %@%@ %@%@ %@"),
                               {r.field(4), r.sf(1), r.field(5), r.sf(2), r.field(6), r.sf(3), Op2});
            }
            X = formatWith(QStringLiteral(" %@ %@ %@"), {X, r.sf(4), Y});
        }
        r.plus({Op, X});
        r.S += tolerance;
        break;
    }
    case 38:
    case 39: {
        if (step2Invalid)
            break;
        const qint64 A = integerValue(V);
        const int sharedOp = r.common("popup1")->selectedTag();
        r.S = formatWith(QStringLiteral("%@%@ %@ %@"),
                         {r.N("ExtraStr"), T, r.common("popup1")->selectedTitle(), A > 0 ? V : r.N("invalidNumber")});
        if (A <= 0)
            markInvalid();
        if (isBetween(sharedOp)) {
            const qint64 B = integerValue(r.field(2));
            QString Z;
            if (B > 0 && A > 0 && A < B)
                Z = r.field(2);
            else if (B > 0)
                Z = r.N("MustBeGreater");
            else
                Z = r.N("invalidNumber");
            if (Z != r.field(2) || !(B > 0 && A > 0 && A < B))
                markInvalid();
            r.plus({r.sf(1), Z});
        }
        break;
    }
    default:
        break;
    }
    if (r.invalid)
        criteriaIsInvalid_ = true;
    return r.S;
}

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
        criteriaIsInvalid_ = false;
        const int tag = row.number();
        QString sentence = stringFromCntrlDict(row, pane.allNamesDicts, check);
        // 3. The title line.
        if (!sentence.isEmpty() && text.isEmpty()) {
            runs += formatWith(QStringLiteral("%@,%@,1#_#"), {QStringLiteral("0"), QString::number(pane.name.size())});
            text += pane.name + QLatin1Char('\n');
        }
        // 4. The row's run.
        if (criteriaIsInvalid_ && !sentence.isEmpty()) {
            runs += QStringLiteral("%1,%2,2#_#").arg(text.size()).arg(sentence.size());
            criteriaIsInvalid_ = false;
        } else if (tag == 10 || tag == 11) {
            // Every listed label item, paired with its placeholder.
            QVariantList entry;
            for (const CriteriaControl::Item& item : row[QStringLiteral("popup2")]->items())
                if (item.state == 1 && item.enabled && item.tag <= 9)
                    entry.append(item.tag);
            if (!entry.isEmpty()) {
                QVariantList at;
                for (int pos : lastImagePositions_)
                    at.append(text.size() + pos);
                images.append(QVariant(entry));
                imagePositions.append(QVariant(at));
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
    criteriaIsInvalid_ = false;
    return {{QStringLiteral("criteriaString"), text},
            {QStringLiteral("attributes"), runs},
            {QStringLiteral("images"), images},
            {QStringLiteral("imagePositions"), imagePositions},
            {QStringLiteral("senderViewTag"), pane.senderViewTag}};
}

} // namespace ferrow
