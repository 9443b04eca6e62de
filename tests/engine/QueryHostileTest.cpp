// Saved searches from outside: deep or long queries, extreme times and
// scopes of the wrong type give a clear error, never a crash or a search of
// places nobody chose.
#include "TestSupport.h"

#include "engine/QBMDQuery.h"
#include "engine/QBMDQueryEvaluator.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ferrow;

namespace {

// Puts n copies of piece before middle and n copies of tail after it, so repeated("!(", 2, "t",
// ")") is "!(!(t))". The result is balanced only if one tail closes what one piece opens.
QString repeated(const QString& piece, int n, const QString& middle, const QString& tail)
{
    return piece.repeated(n) + middle + tail.repeated(n);
}

// The caller joins the list with an operator, so n terms carry n - 1 operators: joined("t",
// 3).join(" && ") is "t && t && t".
QStringList joined(const QString& term, int n)
{
    return QStringList(n, term);
}

} // namespace

TEST(QueryHostile, DeepAndLongQueriesAreRefusedWithAMessage)
{
    const QString term = QStringLiteral("kMDItemFSName == \"a*\"");
    struct Case { const char* name; QString query; const char* says; };
    // The unclosed parentheses must hit the depth limit on the way down, before the missing ends
    // are noticed. A row of ! has no parentheses at all, so negation has to count as depth too.
    // The parenthesised terms never go deeper than one level, so there the term count must stop
    // them.
    const Case cases[] = {
        {"10,000 nested parentheses", repeated("(", 10000, term, ")"), "nested too deeply"},
        {"10,000 unclosed parentheses", QString("(").repeated(10000) + term, "nested too deeply"},
        {"5,000 !(", repeated("!(", 5000, term, ")"), "nested too deeply"},
        {"100,000 !", QString("!").repeated(100000) + term, "nested too deeply"},
        {"50,000 && terms", joined(term, 50000).join(" && "), "too many terms"},
        {"50,000 || terms", joined(term, 50000).join(" || "), "too many terms"},
        {"20,000 parenthesised terms", joined("(" + term + ")", 20000).join(" && "), "too many terms"},
    };
    for (const Case& c : cases) {
        QBMDQueryEvaluator e;
        QString error;
        EXPECT_FALSE(e.parse(c.query, &error)) << c.name;
        EXPECT_TRUE(error.contains(c.says)) << c.name << ": " << error.toStdString();
    }

    // At the limits a query is read and evaluated.
    QBMDQueryEvaluator::Item item;
    item.name = QStringLiteral("abc");
    item.path = QStringLiteral("/x/abc");
    // Each "!(" takes two levels, hence half of kMaxNesting: 128 pairs make 256. An even number of
    // negations cancels out, so the item still matches; an odd number would not. The names spell
    // the limits out and do not follow the constants.
    const Case fine[] = {
        {"256 nested parentheses", repeated("(", QBMDQueryEvaluator::kMaxNesting, term, ")"), ""},
        {"128 !(", repeated("!(", QBMDQueryEvaluator::kMaxNesting / 2, term, ")"), ""},
        {"10,000 && terms", joined(term, QBMDQueryEvaluator::kMaxTerms).join(" && "), ""},
        {"a || chain of && chains", joined(term + " && " + term, 100).join(" || "), ""},
    };
    for (const Case& c : fine) {
        QBMDQueryEvaluator e;
        QString error;
        ASSERT_TRUE(e.parse(c.query, &error)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(e.matches(item)) << c.name;
    }
}

TEST(QueryHostile, ChainsKeepTheirMeaning)
{
    QBMDQueryEvaluator::Item item;
    item.name = QStringLiteral("abc");
    struct Case { const char* query; bool matches; };
    // With literals the item's fields play no part, only the grouping. true || false && false must
    // read as true || (false && false), which is true; taken left to right it would be false.
    const Case cases[] = {
        {"true && true && false", false},
        {"false || false || true", true},
        {"false && true || true", true},          // && binds tighter than ||
        {"true || false && false", true},
        {"!(true && true) || !true", false},
        {"(false || true) && (true || false) && !false", true},
    };
    for (const Case& c : cases) {
        QBMDQueryEvaluator e;
        ASSERT_TRUE(e.parse(QString::fromUtf8(c.query))) << c.query;
        EXPECT_EQ(e.matches(item), c.matches) << c.query;
    }
}

TEST(QueryHostile, TimeArgumentsOutOfRangeAreRefused)
{
    // 2562047788015216 hours are 9223372036854777600 seconds, 1793 past the largest signed 64-bit
    // number, so the multiplication has to be checked. 9223372036854775807 is that largest number:
    // it can be read, but adding it to the present time overflows. 4294967296 is 2^32, which cut
    // to 32 bits would be 0 and quietly mean the current month or year.
    const char* bad[] = {
        "kMDItemFSContentChangeDate > $time.now(2562047788015216h)",
        "kMDItemFSContentChangeDate > $time.now(-2562047788015216h)",
        "kMDItemFSContentChangeDate > $time.now(9223372036854775807)",
        "kMDItemFSContentChangeDate > $time.today(9223372036854775807w)",
        "kMDItemFSContentChangeDate > $time.this_month(4294967296)",
        "kMDItemFSContentChangeDate > $time.this_year(4294967296)",
    };
    for (const char* q : bad) {
        QBMDQueryEvaluator e;
        QString error;
        EXPECT_FALSE(e.parse(QString::fromUtf8(q), &error)) << q;
        EXPECT_TRUE(error.contains("out of range")) << q << ": " << error.toStdString();
    }
    QBMDQueryEvaluator e;
    // About ten years back: the range check must leave ordinary long spans alone.
    EXPECT_TRUE(e.parse(QStringLiteral("kMDItemFSContentChangeDate > $time.now(-87600h)")));
}

TEST(QueryHostile, SearchScopesOfTheWrongTypeAreRefused)
{
    test::TempTree tree;
    struct Case { const char* name; QVariant scopes; bool readable; };
    // QVariant can turn both data and a number into a string, so the reader has to test the stored
    // type, not whether it converts. A list is judged by its elements as well.
    const Case cases[] = {
        {"data", QByteArray("/tmp"), false},
        {"a number", qint64(7), false},
        {"a dictionary", QVariantMap{{"a", "/tmp"}}, false},
        {"a list holding data", QVariantList{QByteArray("/tmp")}, false},
        {"a text", QStringLiteral("/tmp"), true},
        {"a list of texts", QVariantList{QStringLiteral("/tmp")}, true},
        {"absent", QVariant(), true},
    };
    for (const Case& c : cases) {
        QVariantMap dict{{"RawQuery", "kMDItemFSName == \"x\""}};
        // An invalid variant stands for a missing key, which is no error, unlike a key of the
        // wrong type.
        if (c.scopes.isValid())
            dict.insert("SearchScopes", c.scopes);
        const QString path = tree.at(QString::fromLatin1(c.name) + ".savedSearch");
        ASSERT_TRUE(plist::writeFile(path, QVariantMap{{"RawQueryDict", dict}}));
        QString raw, error;
        QVariantList scopes;
        EXPECT_EQ(QBMDQuery::readSavedSearch(path, &raw, &scopes, &error), c.readable) << c.name;
        if (!c.readable) {
            EXPECT_TRUE(error.contains("SearchScopes")) << c.name;
            // After a refusal no scope may be left behind that a caller could go on to search.
            EXPECT_TRUE(scopes.isEmpty()) << c.name;
        }
    }
}
