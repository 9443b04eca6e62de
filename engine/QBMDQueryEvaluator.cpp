/*
 * Compiles the text of a metadata query into a tree of nodes and tests single files against it.
 * Parser reads the text once and does the costly preparation there: wildcard patterns are
 * compiled, content types become MIME patterns, and dates become seconds since 1970. matches()
 * then walks the finished tree for each item without changing it, and ItemFacts keeps the item's
 * MIME type for the length of that one test. A query must be parsed before anything can match, and
 * a failed parse leaves no tree. textMatches() uses the same text comparison without a query.
 */
#include "engine/QBMDQueryEvaluator.h"
#include "platform/PathBytes.h"

#include <algorithm>

#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QTimeZone>

#include <cmath>
#include <optional>
#include <vector>

namespace ferrow {

namespace {

// Decides how the parser checks the value and how evaluate() compares it. The two content type
// kinds differ in one point: ContentTypeTree also accepts a match on an ancestor of the file's
// MIME type.
enum class AttrKind { Text, ContentType, ContentTypeTree, Number, Date };

// The fact about an item that is read for a comparison. Several attribute names can share a field;
// the two modification date attributes, for example, both read ModDate.
enum class Field {
    Name, DisplayName, Path, Kind, AnyName,
    ContentType, ContentTypeTree,
    Size, PhysicalSize, Invisible,
    ModDate, CreateDate, AccessDate, ChangeDate,
};

struct AttrInfo {
    Field field;
    AttrKind kind;
};

// Names are looked up exactly, with case, and one that is not in the table makes the parse fail.
// To support another attribute, add it here and, if it needs a new Field, handle that field in
// numberOf() or in the text branch of evaluate().
const QHash<QString, AttrInfo>& attributes()
{
    static const QHash<QString, AttrInfo> table{
        {QStringLiteral("kMDItemFSName"), {Field::Name, AttrKind::Text}},
        {QStringLiteral("kMDItemDisplayName"), {Field::DisplayName, AttrKind::Text}},
        {QStringLiteral("kMDItemPath"), {Field::Path, AttrKind::Text}},
        {QStringLiteral("kMDItemKind"), {Field::Kind, AttrKind::Text}},
        {QStringLiteral("*"), {Field::AnyName, AttrKind::Text}},
        {QStringLiteral("kMDItemContentType"), {Field::ContentType, AttrKind::ContentType}},
        {QStringLiteral("kMDItemContentTypeTree"), {Field::ContentTypeTree, AttrKind::ContentTypeTree}},
        {QStringLiteral("kMDItemFSSize"), {Field::Size, AttrKind::Number}},
        {QStringLiteral("kMDItemLogicalSize"), {Field::Size, AttrKind::Number}},
        {QStringLiteral("kMDItemPhysicalSize"), {Field::PhysicalSize, AttrKind::Number}},
        {QStringLiteral("kMDItemFSInvisible"), {Field::Invisible, AttrKind::Number}},
        {QStringLiteral("kMDItemFSContentChangeDate"), {Field::ModDate, AttrKind::Date}},
        {QStringLiteral("kMDItemContentModificationDate"), {Field::ModDate, AttrKind::Date}},
        {QStringLiteral("kMDItemFSCreationDate"), {Field::CreateDate, AttrKind::Date}},
        {QStringLiteral("kMDItemContentCreationDate"), {Field::CreateDate, AttrKind::Date}},
        {QStringLiteral("kMDItemLastUsedDate"), {Field::AccessDate, AttrKind::Date}},
        {QStringLiteral("kMDItemAttributeChangeDate"), {Field::ChangeDate, AttrKind::Date}},
    };
    return table;
}

// Seconds between 1970-01-01 and 2001-01-01 (UTC): a bare number compared
// with a date is an absolute time counted from 2001.
constexpr double kAbsoluteTimeOffset = 978307200.0;

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// The right-hand side of a comparison. The flags c, d and w are the letters after a quoted text:
// ignore case, ignore diacritics, match by words. isDate means that number already counts from
// 1970, so checkNumeric() must not shift it again.
struct Value {
    enum Type { Text, Number } type = Number;
    QString text;
    double number = 0;
    bool isDate = false;   // came from $time
    bool c = false, d = false, w = false;
};

// Decomposing splits an accented letter into its base and its marks, and the marks are dropped:
// "é" becomes "e" plus U+0301 and ends as "e". Letters without a decomposition, such as "ø", stay
// as they are. Recomposing at the end brings back characters that were split without involving
// marks, such as Hangul syllables.
QString foldDiacritics(const QString& s)
{
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar ch : decomposed) {
        const auto cat = ch.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        out.append(ch);
    }
    return out.normalized(QString::NormalizationForm_C);
}

// Pattern pieces: a literal character, or a wildcard.
struct PatternChar {
    // The character matters only for Literal; for the two wildcards, kind alone decides.
    QChar ch;
    enum { Literal, Any, One } kind = Literal;
};

// A backslash makes the next character literal, and a backslash at the very end stands for itself.
// For example, a\*b* becomes the literals a, * and b followed by one Any.
std::vector<PatternChar> compilePattern(const QString& pattern)
{
    std::vector<PatternChar> out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < pattern.size()) {
            out.push_back({pattern.at(++i), PatternChar::Literal});
        } else if (ch == QLatin1Char('*')) {
            // A run of stars matches the same texts as one star, so it is stored as one.
            if (out.empty() || out.back().kind != PatternChar::Any)
                out.push_back({ch, PatternChar::Any});
        } else if (ch == QLatin1Char('?')) {
            out.push_back({ch, PatternChar::One});
        } else {
            out.push_back({ch, PatternChar::Literal});
        }
    }
    return out;
}

// Whole-text match of a compiled pattern (greedy with back-tracking to the
// last star: linear for patterns with stars, no recursion).
bool globMatch(const QString& text, qsizetype from, const std::vector<PatternChar>& p)
{
    // t and k are the positions in text and pattern. starK is the last star seen and starT the
    // text position up to which that star has swallowed characters. With "abcb" and "*b", the b at
    // 1 matches first, but text is left over, so the star grows until the b at 3 matches and both
    // ends are reached together.
    qsizetype t = from, k = 0;
    qsizetype starK = -1, starT = -1;
    const qsizetype n = text.size(), m = qsizetype(p.size());
    while (t < n) {
        if (k < m && p[k].kind == PatternChar::Any) {
            starK = k++;
            starT = t;
        } else if (k < m && (p[k].kind == PatternChar::One || p[k].ch == text.at(t))) {
            ++k;
            ++t;
        } else if (starK >= 0) {
            // On a mismatch the last star takes one more character and the pattern resumes just
            // after it. Earlier stars need no second try, because the pieces before the last star
            // have already matched at their earliest places.
            k = starK + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up; stars left in the pattern can match nothing at all, but any other piece
    // left over means no match.
    while (k < m && p[k].kind == PatternChar::Any)
        ++k;
    return k == m;
}

// Expects i to be a valid index. In "MyFile2" the word starts are 0, 2 (upper case after lower
// case) and 6 (a digit after a letter). After a blank or punctuation mark, a letter or digit
// starts a word.
bool isWordStart(const QString& s, qsizetype i)
{
    if (i == 0)
        return true;
    const QChar prev = s.at(i - 1), cur = s.at(i);
    if (!prev.isLetterOrNumber())
        return cur.isLetterOrNumber();
    if (prev.isLower() && cur.isUpper())
        return true;
    if (prev.isLetter() != cur.isLetter() && cur.isLetterOrNumber())
        return true;
    return false;
}

// Holds a reference to the item, so it must not outlive the matches() call that makes it. The MIME
// type is looked up at first use and then kept: a query on names or sizes never pays for it, and
// one with several type comparisons pays once.
struct ItemFacts {
    const QBMDQueryEvaluator::Item& item;
    mutable std::optional<QMimeType> mime;

    const QMimeType& mimeType() const
    {
        if (!mime) {
            // Each thread has its own database object, as searches may run on several threads at
            // once.
            static thread_local QMimeDatabase db;
            if (item.info.isFolder())
                mime = db.mimeTypeForName(QStringLiteral("inode/directory"));
            else
                mime = mimeTypeForItem(db, item.path);
        }
        return *mime;
    }
};

} // namespace

// One node of the query tree; kind tells which members count. And and Or have two or more
// children, Not has exactly one, Const uses constant, and Compare and Range use attr with the
// prepared values.
struct QBMDQueryEvaluator::Node {
    enum Kind { And, Or, Not, Compare, Range, Const } kind = Const;
    bool constant = false;
    std::vector<std::unique_ptr<Node>> children;
    AttrInfo attr{Field::Name, AttrKind::Text};
    Op op = Op::Eq;
    // A range keeps its lower end in value and its upper end in high; a comparison uses value
    // alone.
    Value value, high;
    QStringList mimePatterns;   // content-type comparisons
    // Filled for text attributes, already folded according to the value's flags, so that only the
    // item's text has to be folded during matching.
    std::vector<PatternChar> pattern;
};

namespace {

using Node = QBMDQueryEvaluator::Node;

// A recursive descent parser, used for one text only. Or binds loosest, then And, then !, then
// single terms. A null node or an empty optional means failure, and every caller passes it up at
// once.
class Parser {
public:
    Parser(const QString& text, const QDateTime& now) : s_(text), now_(now) {}

    std::unique_ptr<Node> parseAll()
    {
        auto n = parseOr();
        if (!n)
            return nullptr;
        skipSpace();
        // A complete expression must use up the whole text. In "kMDItemFSSize > 5 )" the
        // comparison is read, and the ")" left over makes the query fail.
        if (pos_ < s_.size())
            return fail(QStringLiteral("unexpected text \"%1\"").arg(s_.mid(pos_, 20)));
        return n;
    }

    QString error;

private:
    std::unique_ptr<Node> fail(const QString& why)
    {
        // Only the first message is kept, since it was raised nearest to the cause. The position
        // is counted from 1 for the reader, and the null result lets callers write "return
        // fail(...)".
        if (error.isEmpty())
            error = QStringLiteral("%1 (at character %2)").arg(why).arg(pos_ + 1);
        return nullptr;
    }

    void skipSpace()
    {
        while (pos_ < s_.size() && s_.at(pos_).isSpace())
            ++pos_;
    }

    bool take(const QString& token)
    {
        // Blanks are skipped even when the token is not there; that does no harm, because blanks
        // between tokens carry no meaning.
        skipSpace();
        if (s_.mid(pos_, token.size()) == token) {
            pos_ += token.size();
            return true;
        }
        return false;
    }

    QChar peek()
    {
        skipSpace();
        return pos_ < s_.size() ? s_.at(pos_) : QChar();
    }

    // A chain of && or || becomes one node with a child per term, so a long
    // chain is no deeper than a short one.
    std::unique_ptr<Node> parseChain(Node::Kind kind, const QString& token)
    {
        // The Or level reads And chains as its terms, which gives && the higher precedence: "a ||
        // b && c" becomes Or(a, And(b, c)). When no operator follows, the first term is returned
        // itself, without a wrapping node.
        auto first = kind == Node::Or ? parseChain(Node::And, QStringLiteral("&&")) : parseUnary();
        if (!first || !take(token))
            return first;
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->children.push_back(std::move(first));
        do {
            auto next = kind == Node::Or ? parseChain(Node::And, QStringLiteral("&&")) : parseUnary();
            // An operator must be followed by a term, so "a &&" fails as a whole rather than being
            // read as "a".
            if (!next)
                return nullptr;
            n->children.push_back(std::move(next));
        } while (take(token));
        return n;
    }

    std::unique_ptr<Node> parseOr() { return parseChain(Node::Or, QStringLiteral("||")); }

    // Parentheses and ! nest; each level is a level of recursion here and in
    // the evaluation, so the nesting is limited.
    bool enter()
    {
        // Each successful call must be paired with a --depth_ by the caller once the inner part is
        // read. After a refusal the count no longer matters, because the parse is given up.
        if (++depth_ > QBMDQueryEvaluator::kMaxNesting) {
            fail(QStringLiteral("the query is nested too deeply (more than %1 levels of parentheses and !)")
                     .arg(QBMDQueryEvaluator::kMaxNesting));
            return false;
        }
        return true;
    }

    std::unique_ptr<Node> parseUnary()
    {
        skipSpace();
        // "!=" is left alone here because it is an operator and not a negation. A "!" applies to
        // the next term only, so "!a && b" means (!a) && b.
        if (pos_ < s_.size() && s_.at(pos_) == QLatin1Char('!') && s_.mid(pos_, 2) != QLatin1String("!=")) {
            ++pos_;
            if (!enter())
                return nullptr;
            auto inner = parseUnary();
            --depth_;
            if (!inner)
                return nullptr;
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->children.push_back(std::move(inner));
            return n;
        }
        return parsePrimary();
    }

    // Gives an empty text, without moving past anything but blanks, when no name starts here. "$",
    // "." and ":" belong to names, so "$time.now" is read in one piece; "*" is a whole name by
    // itself.
    QString identifier()
    {
        skipSpace();
        const qsizetype start = pos_;
        if (pos_ < s_.size() && s_.at(pos_) == QLatin1Char('*')) {
            ++pos_;
            return QStringLiteral("*");
        }
        while (pos_ < s_.size()
               && (s_.at(pos_).isLetterOrNumber() || s_.at(pos_) == QLatin1Char('_') || s_.at(pos_) == QLatin1Char('$')
                   || s_.at(pos_) == QLatin1Char('.') || s_.at(pos_) == QLatin1Char(':')))
            ++pos_;
        return s_.mid(start, pos_ - start);
    }

    std::optional<AttrInfo> attribute(const QString& name)
    {
        const auto it = attributes().constFind(name);
        if (it == attributes().constEnd()) {
            fail(name.isEmpty() ? QStringLiteral("an attribute name is missing")
                                : QStringLiteral("the attribute \"%1\" is not supported").arg(name));
            return std::nullopt;
        }
        return it.value();
    }

    // Tries the forms in turn: a parenthesised query, a constant, an InRange call and finally a
    // comparison of an attribute with a value.
    std::unique_ptr<Node> parsePrimary()
    {
        skipSpace();
        if (take(QStringLiteral("("))) {
            if (!enter())
                return nullptr;
            auto inner = parseOr();
            // The level is given back as soon as the inner query is read, so only real nesting
            // counts: "(a) && (b)" never goes deeper than one.
            --depth_;
            if (!inner)
                return nullptr;
            if (!take(QStringLiteral(")")))
                return fail(QStringLiteral("a closing parenthesis is missing"));
            return inner;
        }
        // Constants, ranges and comparisons each count as a term; parentheses and "!" are limited
        // by depth instead.
        if (++terms_ > QBMDQueryEvaluator::kMaxTerms)
            return fail(QStringLiteral("the query has too many terms (more than %1)").arg(QBMDQueryEvaluator::kMaxTerms));
        const qsizetype start = pos_;
        const QString name = identifier();
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Const;
            n->constant = name == QLatin1String("true");
            return n;
        }
        // Without a following parenthesis the word is treated as an ordinary attribute name.
        if (name.compare(QLatin1String("InRange"), Qt::CaseInsensitive) == 0 && peek() == QLatin1Char('(')) {
            take(QStringLiteral("("));
            auto attr = attribute(identifier());
            if (!attr)
                return nullptr;
            if (attr->kind != AttrKind::Number && attr->kind != AttrKind::Date)
                return fail(QStringLiteral("InRange needs a number or date attribute"));
            auto n = std::make_unique<Node>();
            n->kind = Node::Range;
            n->attr = *attr;
            if (!take(QStringLiteral(",")))
                return fail(QStringLiteral("InRange needs three arguments"));
            auto low = parseValue();
            if (!low)
                return nullptr;
            if (!take(QStringLiteral(",")))
                return fail(QStringLiteral("InRange needs three arguments"));
            auto high = parseValue();
            if (!high)
                return nullptr;
            if (!take(QStringLiteral(")")))
                return fail(QStringLiteral("a closing parenthesis is missing"));
            n->value = *low;
            n->high = *high;
            // Both ends go through the same conversion, so a date range written with bare numbers
            // is shifted at both ends.
            if (!checkNumeric(*n, n->value) || !checkNumeric(*n, n->high))
                return nullptr;
            return n;
        }
        if (name.isEmpty()) {
            pos_ = start;
            return fail(pos_ >= s_.size() ? QStringLiteral("the query ends too early")
                                          : QStringLiteral("unexpected text \"%1\"").arg(s_.mid(pos_, 20)));
        }
        auto attr = attribute(name);
        if (!attr)
            return nullptr;
        auto n = std::make_unique<Node>();
        n->kind = Node::Compare;
        n->attr = *attr;
        // Longer operators must be tried before their first character alone. If "<" came before
        // "<=", then "<= 5" would be read as "<" and the value would start at "=", which cannot be
        // read.
        if (take(QStringLiteral("==")))
            n->op = Op::Eq;
        else if (take(QStringLiteral("!=")))
            n->op = Op::Ne;
        else if (take(QStringLiteral("<=")))
            n->op = Op::Le;
        else if (take(QStringLiteral(">=")))
            n->op = Op::Ge;
        else if (take(QStringLiteral("<")))
            n->op = Op::Lt;
        else if (take(QStringLiteral(">")))
            n->op = Op::Gt;
        else if (take(QStringLiteral("=")))
            n->op = Op::Eq;
        else
            return fail(QStringLiteral("an operator is missing after \"%1\"").arg(name));
        auto v = parseValue();
        if (!v)
            return nullptr;
        n->value = *v;
        switch (n->attr.kind) {
        case AttrKind::Text:
            // A bare number compared with a text attribute becomes its written form, so
            // kMDItemFSName == 2024 looks for the name "2024". With 17 digits, different numbers
            // do not collapse into the same text.
            if (v->type != Value::Text)
                n->value.text = QString::number(v->number, 'g', 17);
            n->pattern = compilePattern(prepare(n->value.text, n->value));
            break;
        case AttrKind::ContentType:
        case AttrKind::ContentTypeTree:
            // Content types have no order, so less-than and greater-than comparisons are refused
            // while parsing instead of silently never matching.
            if (n->op != Op::Eq && n->op != Op::Ne)
                return fail(QStringLiteral("content types are compared with == or != only"));
            // A number has an empty text and so yields no patterns; it ends in the same error as
            // an unknown type.
            n->mimePatterns = QBMDQueryEvaluator::mimePatternsForType(v->text);
            if (v->type != Value::Text || n->mimePatterns.isEmpty())
                return fail(QStringLiteral("the content type \"%1\" is not supported").arg(v->text));
            break;
        case AttrKind::Number:
        case AttrKind::Date:
            if (!checkNumeric(*n, n->value))
                return nullptr;
            break;
        }
        return n;
    }

    // A value compared with a number or date attribute must be a number.
    bool checkNumeric(const Node& n, Value& v)
    {
        // Must run exactly once per value, because a second run would add the offset again. A bare
        // 86400 against a date becomes 978307200 + 86400 = 978393600, the start of 2 January 2001
        // UTC; a $time value already counts from 1970 and stays as it is.
        if (v.type == Value::Number) {
            if (n.attr.kind == AttrKind::Date && !v.isDate)
                v.number += kAbsoluteTimeOffset;
            return true;
        }
        bool ok = false;
        // Quoted numbers are accepted too, and the number is tried before the date. Against a date
        // attribute "2024" is therefore 2024 seconds after the start of 2001, not a year.
        const double d = v.text.trimmed().toDouble(&ok);
        if (ok) {
            v.type = Value::Number;
            v.number = n.attr.kind == AttrKind::Date ? d + kAbsoluteTimeOffset : d;
            return true;
        }
        if (n.attr.kind == AttrKind::Date) {
            // An ISO text without a zone is read as local time.
            const QDateTime t = QDateTime::fromString(v.text.trimmed(), Qt::ISODate);
            if (t.isValid()) {
                v.type = Value::Number;
                v.number = double(t.toSecsSinceEpoch());
                v.isDate = true;
                return true;
            }
        }
        fail(QStringLiteral("\"%1\" is not a number or a date").arg(v.text));
        return false;
    }

    // Diacritics are folded before case. textCompare() folds the item's text in the same order,
    // and the two must stay alike or equal names could stop matching.
    static QString prepare(const QString& text, const Value& v)
    {
        QString t = text;
        if (v.d)
            t = foldDiacritics(t);
        if (v.c)
            t = t.toCaseFolded();
        return t;
    }

    // Reads a quoted text with its modifiers, a $time expression or a plain number. On failure the
    // error is set and nothing is returned.
    std::optional<Value> parseValue()
    {
        skipSpace();
        if (pos_ >= s_.size()) {
            fail(QStringLiteral("a value is missing"));
            return std::nullopt;
        }
        const QChar ch = s_.at(pos_);
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const QChar quote = ch;
            ++pos_;
            Value v;
            v.type = Value::Text;
            bool closed = false;
            while (pos_ < s_.size()) {
                const QChar c = s_.at(pos_++);
                if (c == QLatin1Char('\\') && pos_ < s_.size()) {
                    // Two layers of escaping meet here. An escaped quote loses its backslash,
                    // while an escaped *, ? or backslash keeps it for compilePattern() to resolve:
                    // the source text a\"b\* is stored as a"b\*.
                    const QChar next = s_.at(pos_++);
                    // Keep the escape of a wildcard for the pattern.
                    if (next == QLatin1Char('*') || next == QLatin1Char('?') || next == QLatin1Char('\\'))
                        v.text.append(QLatin1Char('\\'));
                    v.text.append(next);
                } else if (c == quote) {
                    closed = true;
                    break;
                } else {
                    v.text.append(c);
                }
            }
            if (!closed) {
                fail(QStringLiteral("a text value is not closed"));
                return std::nullopt;
            }
            // Modifiers must follow the closing quote directly, in any order, and repeating one
            // changes nothing. Any other letter there is an error, so a misspelt operator word is
            // not skipped over.
            while (pos_ < s_.size() && s_.at(pos_).isLetter()) {
                const QChar m = s_.at(pos_);
                if (m == QLatin1Char('c'))
                    v.c = true;
                else if (m == QLatin1Char('d'))
                    v.d = true;
                else if (m == QLatin1Char('w'))
                    v.w = true;
                else {
                    fail(QStringLiteral("the modifier \"%1\" is not supported").arg(m));
                    return std::nullopt;
                }
                ++pos_;
            }
            return v;
        }
        if (ch == QLatin1Char('$'))
            return parseTime();
        // A number.
        const qsizetype start = pos_;
        if (ch == QLatin1Char('-') || ch == QLatin1Char('+'))
            ++pos_;
        while (pos_ < s_.size() && (s_.at(pos_).isDigit() || s_.at(pos_) == QLatin1Char('.')
                                    || s_.at(pos_) == QLatin1Char('e') || s_.at(pos_) == QLatin1Char('E')))
            ++pos_;
        bool ok = false;
        Value v;
        v.number = s_.mid(start, pos_ - start).toDouble(&ok);
        // Going back to the start makes the reported position point at the value and not behind
        // it.
        if (!ok) {
            pos_ = start;
            fail(QStringLiteral("a value cannot be read"));
            return std::nullopt;
        }
        return v;
    }

    // $time.<function>[(argument)]
    std::optional<Value> parseTime()
    {
        // The position is kept so that errors in the argument are reported at the start of the
        // whole $time expression.
        const qsizetype start = pos_;
        const QString name = identifier();
        QString arg;
        bool hasArg = false;
        // The parenthesis has to follow the name without a blank, and the argument runs to the
        // first closing one.
        if (pos_ < s_.size() && s_.at(pos_) == QLatin1Char('(')) {
            const qsizetype close = s_.indexOf(QLatin1Char(')'), pos_);
            if (close < 0) {
                fail(QStringLiteral("a closing parenthesis is missing"));
                return std::nullopt;
            }
            arg = s_.mid(pos_ + 1, close - pos_ - 1).trimmed();
            hasArg = true;
            pos_ = close + 1;
        }
        auto bad = [&](const QString& why) -> std::optional<Value> {
            pos_ = start;
            fail(why);
            return std::nullopt;
        };
        // The time is fixed while parsing, so all items of a long search are compared with the
        // same moment. A clock set in advance takes the place of the real one.
        const QDateTime now = now_.isValid() ? now_ : QDateTime::currentDateTime();
        const QDateTime local = now.toLocalTime();
        const QDateTime today(local.date(), QTime(0, 0), Qt::LocalTime);
        Value v;
        v.isDate = true;

        if (name == QLatin1String("$time.iso")) {
            // The date may be written with or without quotes.
            if (arg.size() >= 2 && (arg.startsWith(QLatin1Char('"')) || arg.startsWith(QLatin1Char('\''))))
                arg = arg.mid(1, arg.size() - 2);
            const QDateTime t = QDateTime::fromString(arg, Qt::ISODate);
            if (!hasArg || !t.isValid())
                return bad(QStringLiteral("the date \"%1\" cannot be read").arg(arg));
            v.number = double(t.toSecsSinceEpoch());
            return v;
        }

        // The count and its unit; each function has its own default unit.
        QChar defaultUnit;
        QDateTime base;
        // The base is the moment that the count is added to. The default unit applies when the
        // argument names none: $time.now(-3600) is an hour ago, while $time.today(-1) is the start
        // of yesterday.
        if (name == QLatin1String("$time.now")) {
            defaultUnit = QLatin1Char('s');
            base = now;
        } else if (name == QLatin1String("$time.today")) {
            defaultUnit = QLatin1Char('d');
            base = today;
        } else if (name == QLatin1String("$time.yesterday")) {
            defaultUnit = QLatin1Char('d');
            base = today.addDays(-1);
        } else if (name == QLatin1String("$time.this_week")) {
            defaultUnit = QLatin1Char('w');
            // Days back to the start of the week, by the locale's first day. On a Wednesday (3)
            // this is (3 - 1 + 7) % 7 = 2 when weeks start on Monday, and (3 - 7 + 7) % 7 = 3 when
            // they start on Sunday. Adding 7 keeps the remainder from being negative.
            const int back = (local.date().dayOfWeek() - int(QLocale().firstDayOfWeek()) + 7) % 7;
            base = today.addDays(-back);
        } else if (name == QLatin1String("$time.this_month")) {
            defaultUnit = QLatin1Char('M');
            base = QDateTime(QDate(local.date().year(), local.date().month(), 1), QTime(0, 0), Qt::LocalTime);
        } else if (name == QLatin1String("$time.this_year")) {
            defaultUnit = QLatin1Char('y');
            base = QDateTime(QDate(local.date().year(), 1, 1), QTime(0, 0), Qt::LocalTime);
        } else {
            return bad(QStringLiteral("the function \"%1\" is not supported").arg(name));
        }
        qint64 count = 0;
        QChar unit = defaultUnit;
        // Empty parentheses mean the same as none: a count of 0, which is the base itself.
        if (hasArg && !arg.isEmpty()) {
            QString number = arg;
            // A trailing letter is the unit, with case: "-2w" gives unit w and count -2, so 14
            // days back. Only "M" stands for months. A letter without a number fails below, since
            // no count is left to read.
            if (number.back().isLetter()) {
                unit = number.back();
                number.chop(1);
            }
            bool ok = false;
            count = number.trimmed().toLongLong(&ok);
            if (!ok)
                return bad(QStringLiteral("the argument \"%1\" of %2 cannot be read").arg(arg, name));
        }
        // Ten thousand years either way at most: beyond that no file has a
        // date, and the arithmetic below stays far from overflow.
        static const QHash<QChar, qint64> kMostPerUnit{{QLatin1Char('s'), 315'576'000'000LL},
                                                       {QLatin1Char('h'), 87'660'000LL},
                                                       {QLatin1Char('d'), 3'652'500LL},
                                                       {QLatin1Char('w'), 521'786LL},
                                                       {QLatin1Char('M'), 120'000LL},
                                                       {QLatin1Char('y'), 10'000LL}};
        // This lookup also refuses unknown units, which is why the switch below needs no default.
        // A unit added to one must be added to the other.
        const auto most = kMostPerUnit.constFind(unit);
        if (most == kMostPerUnit.constEnd())
            return bad(QStringLiteral("the unit \"%1\" of %2 is not supported").arg(unit).arg(name));
        if (count > *most || count < -*most)
            return bad(QStringLiteral("the argument \"%1\" of %2 is out of range").arg(arg, name));
        QDateTime t;
        switch (unit.unicode()) {
        case 's': t = base.addSecs(count); break;
        case 'h': t = base.addSecs(count * 3600); break;
        case 'd': t = base.addDays(count); break;
        case 'w': t = base.addDays(count * 7); break;
        // The limits above make the narrowing to int harmless. Months and years follow the
        // calendar: a month before 31 March is the last day of February.
        case 'M': t = base.addMonths(int(count)); break;
        case 'y': t = base.addYears(int(count)); break;
        }
        if (!t.isValid())
            return bad(QStringLiteral("the argument \"%1\" of %2 is out of range").arg(arg, name));
        v.number = double(t.toSecsSinceEpoch());
        return v;
    }

    const QString s_;
    const QDateTime now_;
    // The next character to read; apart from going back for an error position, it only moves
    // forward.
    qsizetype pos_ = 0;
    // The number of parentheses and "!" currently open.
    int depth_ = 0;
    // The number of terms in the whole query, never lowered, so it limits the size of the tree
    // whatever its shape.
    int terms_ = 0;
};

template <typename T>
bool compareValues(const T& a, const T& b, Op op)
{
    // Everything is built from == and <, so a type needs only these two operators: a <= b is asked
    // as "not b < a".
    switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return !(a == b);
    case Op::Lt: return a < b;
    case Op::Gt: return b < a;
    case Op::Le: return !(b < a);
    case Op::Ge: return !(a < b);
    }
    return false;
}

// Gives nothing for a date the item does not have and for fields that are not numeric. Callers
// must treat that as "no match" and not as zero, which would be the year 1970.
std::optional<double> numberOf(const ItemFacts& f, Field field)
{
    const CatalogInfo& i = f.item.info;
    auto secs = [](const QDateTime& d) -> std::optional<double> {
        if (!d.isValid())
            return std::nullopt;
        return double(d.toMSecsSinceEpoch()) / 1000.0;
    };
    switch (field) {
    // Both forks count: a file with 1000 bytes of data and 200 in its resource fork has size 1200.
    case Field::Size: return double(i.dataLogicalSize + i.rsrcLogicalSize);
    case Field::PhysicalSize: return double(i.dataPhysicalSize + i.rsrcPhysicalSize);
    case Field::Invisible:
        // Visibility is a number, 1 or 0, so a query can compare it like any other number.
        return (f.item.name.startsWith(QLatin1Char('.')) || (i.finderInfo.finderFlags() & 0x4000)) ? 1.0 : 0.0;
    case Field::ModDate: return secs(i.modificationDate);
    case Field::CreateDate: return secs(i.creationDate);
    case Field::AccessDate: return secs(i.accessDate);
    case Field::ChangeDate: return secs(i.attributeModDate);
    default: return std::nullopt;
    }
}

// Expects a node whose value flags and pattern were folded alike. Equality is a wildcard match of
// the whole text: "report" does not match "report.pdf", but "report*" does.
bool textCompare(const Node& n, const QString& raw)
{
    QString text = raw;
    if (n.value.d)
        text = foldDiacritics(text);
    if (n.value.c)
        text = text.toCaseFolded();
    if (n.op == Op::Eq || n.op == Op::Ne) {
        bool hit = globMatch(text, 0, n.pattern);
        if (!hit && n.value.w) {
            // With w, the pattern may also begin at a later word, but must still reach the end of
            // the text: "file*" matches "my file.txt" from position 3. Position 0 has been tried
            // already.
            for (qsizetype i = 1; i < text.size() && !hit; ++i)
                if (isWordStart(text, i))
                    hit = globMatch(text, i, n.pattern);
            // A word on its own, when the pattern is a single word.
            if (!hit) {
                // Here each word is cut out and matched alone, so that "file" without a star finds
                // "my file.txt", whose words are "my", "file" and "txt".
                qsizetype i = 0;
                while (i < text.size() && !hit) {
                    while (i < text.size() && !text.at(i).isLetterOrNumber())
                        ++i;
                    qsizetype j = i;
                    // The first character is exempt from the word start test because it usually is
                    // one itself; without the exemption j would stay at i and the loop would never
                    // move on.
                    while (j < text.size() && text.at(j).isLetterOrNumber() && (j == i || !isWordStart(text, j)))
                        ++j;
                    if (j > i)
                        hit = globMatch(text.mid(i, j - i), 0, n.pattern);
                    i = j;
                }
            }
        }
        // "!=" is the opposite of the complete search, so with w it means that none of the
        // attempts matched.
        return n.op == Op::Eq ? hit : !hit;
    }
    // Order comparisons know no wildcards; the folded texts are compared by character code, which
    // puts "10" before "9".
    QString value = n.value.text;
    if (n.value.d)
        value = foldDiacritics(value);
    if (n.value.c)
        value = value.toCaseFolded();
    return compareValues(text, value, n.op);
}

bool typeMatches(const QString& mimeName, const QStringList& patterns)
{
    for (const QString& p : patterns) {
        if (p == QLatin1String("*"))
            return true;
        if (p.endsWith(QLatin1String("/*")) ? mimeName.startsWith(p.left(p.size() - 1)) : mimeName == p)
            return true;
    }
    return false;
}

// Recursion goes only as deep as the tree, which the parser's nesting limit bounds. And and Or
// stop at the first child that decides the result, so putting cheap name tests before type tests
// saves lookups.
bool evaluate(const Node& n, const ItemFacts& f)
{
    switch (n.kind) {
    case Node::Const: return n.constant;
    case Node::And:
        return std::all_of(n.children.begin(), n.children.end(), [&f](const auto& c) { return evaluate(*c, f); });
    case Node::Or:
        return std::any_of(n.children.begin(), n.children.end(), [&f](const auto& c) { return evaluate(*c, f); });
    // Negation turns a missing fact into a match: for an item without a last used date, "!(date <
    // x)" is true although "date >= x" is false.
    case Node::Not: return !evaluate(*n.children[0], f);
    case Node::Range: {
        const auto v = numberOf(f, n.attr.field);
        // Both ends belong to the range, so InRange(kMDItemFSSize, 10, 20) takes sizes 10 and 20.
        // An item without the value is outside any range.
        return v && *v >= n.value.number && *v <= n.high.number;
    }
    case Node::Compare: break;
    }
    switch (n.attr.kind) {
    case AttrKind::Text: {
        switch (n.attr.field) {
        case Field::Name:
        case Field::DisplayName: return textCompare(n, f.item.name);
        case Field::Path: return textCompare(n, f.item.path);
        // The MIME type's description is given in the current language, so the same query text can
        // match under one language setting and not under another.
        case Field::Kind: return textCompare(n, f.mimeType().comment());
        case Field::AnyName: return textCompare(n, f.item.name);
        default: return false;
        }
    }
    case AttrKind::ContentType:
    case AttrKind::ContentTypeTree: {
        const QMimeType& m = f.mimeType();
        bool hit = typeMatches(m.name(), n.mimePatterns);
        // The same type may be known by several names; a pattern that fits an alias counts as
        // well.
        for (const QString& alias : m.aliases())
            hit = hit || typeMatches(alias, n.mimePatterns);
        // Only the tree attribute climbs to the ancestors. A C source file descends from
        // text/plain, so it matches public.plain-text by its tree but not by its own type.
        if (!hit && n.attr.kind == AttrKind::ContentTypeTree) {
            for (const QString& ancestor : m.allAncestors())
                hit = hit || typeMatches(ancestor, n.mimePatterns);
            // Every file is data and content; every item is an item.
        }
        return n.op == Op::Eq ? hit : !hit;
    }
    case AttrKind::Number:
    case AttrKind::Date: {
        const auto v = numberOf(f, n.attr.field);
        // An absent date fails every comparison, "!=" included.
        if (!v)
            return false;
        double a = *v, b = n.value.number;
        if (n.attr.kind == AttrKind::Date) {
            // Whole seconds on both sides.
            a = std::floor(a);
            b = std::floor(b);
        }
        return compareValues(a, b, n.op);
    }
    }
    return false;
}

} // namespace

// The special members are defined here, after Node, because destroying a unique_ptr to it needs
// the complete type.
QBMDQueryEvaluator::QBMDQueryEvaluator() = default;
QBMDQueryEvaluator::~QBMDQueryEvaluator() = default;
QBMDQueryEvaluator::QBMDQueryEvaluator(QBMDQueryEvaluator&&) noexcept = default;
QBMDQueryEvaluator& QBMDQueryEvaluator::operator=(QBMDQueryEvaluator&&) noexcept = default;

bool QBMDQueryEvaluator::parse(const QString& rawQuery, QString* error)
{
    // The old tree goes first, so after a failed parse matches() answers false instead of still
    // applying the previous query.
    root_.reset();
    if (rawQuery.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("the query is empty");
        return false;
    }
    Parser parser(rawQuery, now_);
    root_ = parser.parseAll();
    if (!root_) {
        if (error)
            *error = parser.error.isEmpty() ? QStringLiteral("the query cannot be read") : parser.error;
        return false;
    }
    return true;
}

// Changes nothing in the evaluator, so one parsed query can be applied to any number of items.
// Without a tree nothing matches.
bool QBMDQueryEvaluator::matches(const Item& item) const
{
    if (!root_)
        return false;
    ItemFacts facts{item, std::nullopt};
    return evaluate(*root_, facts);
}

// Builds by hand the comparison node that the parser would make. With both folding flags set,
// "Résumé.pdf" becomes "resume.pdf" and matches "resume*". The attribute stays at its default, as
// textCompare() does not look at it.
bool QBMDQueryEvaluator::textMatches(const QString& text, const QString& pattern, bool caseInsensitive,
                                     bool diacriticInsensitive, bool wordBased)
{
    Node n;
    n.kind = Node::Compare;
    n.op = Op::Eq;
    n.value.type = Value::Text;
    n.value.c = caseInsensitive;
    n.value.d = diacriticInsensitive;
    n.value.w = wordBased;
    QString p = pattern;
    if (diacriticInsensitive)
        p = foldDiacritics(p);
    if (caseInsensitive)
        p = p.toCaseFolded();
    n.pattern = compilePattern(p);
    return textCompare(n, text);
}

// An empty list is the sign for "not supported", which the parser turns into an error. Where a
// type has several patterns, one that fits is enough.
QStringList QBMDQueryEvaluator::mimePatternsForType(const QString& type)
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("public.item"), {QStringLiteral("*")}},
        {QStringLiteral("public.content"), {QStringLiteral("*")}},
        {QStringLiteral("public.data"), {QStringLiteral("application/octet-stream"), QStringLiteral("text/plain")}},
        {QStringLiteral("public.folder"), {QStringLiteral("inode/directory")}},
        {QStringLiteral("public.directory"), {QStringLiteral("inode/directory")}},
        {QStringLiteral("public.image"), {QStringLiteral("image/*")}},
        {QStringLiteral("public.jpeg"), {QStringLiteral("image/jpeg")}},
        {QStringLiteral("public.png"), {QStringLiteral("image/png")}},
        {QStringLiteral("public.tiff"), {QStringLiteral("image/tiff")}},
        {QStringLiteral("com.compuserve.gif"), {QStringLiteral("image/gif")}},
        {QStringLiteral("com.microsoft.bmp"), {QStringLiteral("image/bmp")}},
        {QStringLiteral("public.camera-raw-image"), {QStringLiteral("image/x-dcraw")}},
        {QStringLiteral("public.audiovisual-content"), {QStringLiteral("audio/*"), QStringLiteral("video/*")}},
        {QStringLiteral("public.movie"), {QStringLiteral("video/*")}},
        {QStringLiteral("public.video"), {QStringLiteral("video/*")}},
        {QStringLiteral("public.mpeg-4"), {QStringLiteral("video/mp4")}},
        {QStringLiteral("com.apple.quicktime-movie"), {QStringLiteral("video/quicktime")}},
        {QStringLiteral("public.audio"), {QStringLiteral("audio/*")}},
        {QStringLiteral("public.mp3"), {QStringLiteral("audio/mpeg")}},
        {QStringLiteral("public.mpeg-4-audio"), {QStringLiteral("audio/mp4")}},
        {QStringLiteral("com.apple.m4a-audio"), {QStringLiteral("audio/mp4")}},
        {QStringLiteral("public.aiff-audio"), {QStringLiteral("audio/x-aiff")}},
        {QStringLiteral("com.microsoft.waveform-audio"), {QStringLiteral("audio/x-wav")}},
        {QStringLiteral("public.text"), {QStringLiteral("text/*")}},
        {QStringLiteral("public.plain-text"), {QStringLiteral("text/plain")}},
        {QStringLiteral("public.html"), {QStringLiteral("text/html")}},
        {QStringLiteral("public.xml"), {QStringLiteral("application/xml"), QStringLiteral("text/xml")}},
        {QStringLiteral("public.source-code"), {QStringLiteral("text/x-csrc"), QStringLiteral("text/x-c++src"),
                                                QStringLiteral("text/x-chdr"), QStringLiteral("text/x-python"),
                                                QStringLiteral("application/x-shellscript")}},
        {QStringLiteral("public.rtf"), {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}},
        {QStringLiteral("com.adobe.pdf"), {QStringLiteral("application/pdf")}},
        {QStringLiteral("public.composite-content"), {QStringLiteral("application/pdf")}},
        {QStringLiteral("public.archive"), {QStringLiteral("application/zip"), QStringLiteral("application/x-tar"),
                                            QStringLiteral("application/gzip"), QStringLiteral("application/x-bzip"),
                                            QStringLiteral("application/x-7z-compressed"),
                                            QStringLiteral("application/x-xz"), QStringLiteral("application/x-rar")}},
        {QStringLiteral("public.zip-archive"), {QStringLiteral("application/zip")}},
        {QStringLiteral("org.gnu.gnu-zip-archive"), {QStringLiteral("application/gzip")}},
        {QStringLiteral("public.tar-archive"), {QStringLiteral("application/x-tar")}},
        {QStringLiteral("com.apple.disk-image"), {QStringLiteral("application/x-apple-diskimage")}},
        {QStringLiteral("public.disk-image"), {QStringLiteral("application/x-iso9660-image"),
                                               QStringLiteral("application/x-apple-diskimage")}},
        {QStringLiteral("com.apple.application"), {QStringLiteral("application/x-executable"),
                                                   QStringLiteral("application/x-desktop")}},
        {QStringLiteral("com.apple.application-bundle"), {QStringLiteral("application/x-desktop")}},
        {QStringLiteral("public.executable"), {QStringLiteral("application/x-executable")}},
        {QStringLiteral("com.microsoft.word.doc"), {QStringLiteral("application/msword")}},
        {QStringLiteral("org.openxmlformats.wordprocessingml.document"),
         {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")}},
        {QStringLiteral("com.microsoft.excel.xls"), {QStringLiteral("application/vnd.ms-excel")}},
        {QStringLiteral("org.openxmlformats.spreadsheetml.sheet"),
         {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")}},
        {QStringLiteral("com.microsoft.powerpoint.ppt"), {QStringLiteral("application/vnd.ms-powerpoint")}},
        {QStringLiteral("org.openxmlformats.presentationml.presentation"),
         {QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")}},
        {QStringLiteral("public.presentation"), {QStringLiteral("application/vnd.ms-powerpoint"),
                                                 QStringLiteral("application/vnd.oasis.opendocument.presentation")}},
        {QStringLiteral("public.spreadsheet"), {QStringLiteral("application/vnd.ms-excel"),
                                                QStringLiteral("application/vnd.oasis.opendocument.spreadsheet")}},
        {QStringLiteral("com.apple.mail.emlx"), {QStringLiteral("message/rfc822")}},
        {QStringLiteral("public.email-message"), {QStringLiteral("message/rfc822")}},
        {QStringLiteral("public.font"), {QStringLiteral("font/*"), QStringLiteral("application/x-font-ttf")}},
    };
    const QString t = type.trimmed();
    const auto it = table.constFind(t);
    if (it != table.constEnd())
        return it.value();
    // A MIME type given as it is (or a MIME category such as "image/*").
    if (t.contains(QLatin1Char('/'))) {
        // A category is handed back unchecked; if no type belongs to it, it simply matches
        // nothing.
        if (t.endsWith(QLatin1String("/*")))
            return {t};
        static thread_local QMimeDatabase db;
        // Looking the name up turns an alias into the type's main name and refuses names the
        // database does not know.
        const QMimeType m = db.mimeTypeForName(t);
        if (m.isValid())
            return {m.name()};
    }
    return {};
}

} // namespace ferrow
