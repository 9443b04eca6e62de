/*
 * Pins down the built-in column layouts of the list view sessions: which columns each has, in
 * which order and how wide. A helper compares an array of column maps with a literal table, and
 * the first test runs it over the six layouts of the full dictionary. The second test asks for
 * single layouts by session number and flag, including numbers that have no layout. A layout
 * changed on purpose needs the same change in these tables.
 */
#include "foundation/QBFerrowAppColumnSessions.h"

#include <gtest/gtest.h>

using namespace ferrow;

namespace {

struct Col {
    const char* id;
    double width;
};

// The index of a table row is also the position its map must hold, so the tables give only
// identifier and width. A failed size check returns from this helper alone; the calling test goes
// on to its next layout.
void expectColumns(const QVariantList& got, std::initializer_list<Col> want, const char* what)
{
    ASSERT_EQ(got.size(), qsizetype(want.size())) << what;
    qint64 pos = 0;
    for (const Col& c : want) {
        const QVariantMap d = got.at(pos).toMap();
        // Exactly identifier, position and width: a fourth key fails here even when those three
        // are right.
        EXPECT_EQ(d.size(), 3) << what;
        EXPECT_EQ(d.value("identifier").toString(), QString::fromLatin1(c.id)) << what << " #" << pos;
        EXPECT_EQ(d.value("position").typeId(), QMetaType::LongLong) << what;
        EXPECT_EQ(d.value("position").toLongLong(), pos) << what << " " << c.id;
        EXPECT_EQ(d.value("width").typeId(), QMetaType::Double) << what;
        EXPECT_EQ(d.value("width").toDouble(), c.width) << what << " " << c.id;
        ++pos;
    }
}

} // namespace

TEST(QBFerrowAppColumnSessions, DefaultSessions)
{
    const QVariantMap s = QBFerrowAppColumnSessions::defaultListViewSessions();
    // QVariantMap keeps its keys sorted, so "1002" comes before "1002 no duplicate", which starts
    // with it.
    EXPECT_EQ(s.keys(), (QStringList{"1000", "1001", "1002", "1002 no duplicate", "1003", "1003 no duplicate"}));

    expectColumns(s.value("1000").toList(),
                  {{"DuplicateGroup", 90}, {"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200},
                   {"Date_Modified", 150}, {"Size", 80}, {"Type", 60}, {"Kind", 150}},
                  "1000");
    expectColumns(s.value("1001").toList(),
                  {{"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200}, {"Date_Modified", 150},
                   {"Size", 80}, {"Type", 60}, {"Kind", 150}},
                  "1001");
    expectColumns(s.value("1002").toList(),
                  {{"DuplicateGroup", 90}, {"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200},
                   {"Size", 80}, {"Song_Name", 150}, {"Artist", 150}, {"Duration", 80}, {"Bit_Rate", 60},
                   {"Album", 150}, {"Genre", 150}, {"Year", 150}},
                  "1002");
    // The columns of "1002" without the leading DuplicateGroup: 12 instead of 13.
    expectColumns(s.value("1002 no duplicate").toList(),
                  {{"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200}, {"Size", 80},
                   {"Song_Name", 150}, {"Artist", 150}, {"Duration", 80}, {"Bit_Rate", 60}, {"Album", 150},
                   {"Genre", 150}, {"Year", 150}},
                  "1002 no duplicate");
    expectColumns(s.value("1003").toList(),
                  {{"DuplicateGroup", 90}, {"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200},
                   {"Size", 80}, {"Date_Taken", 150}, {"Pixels_Width", 150}, {"Pixels_Height", 150},
                   {"Camera", 200}, {"Orientation", 200}, {"Latitude", 200}, {"Longitude", 200}},
                  "1003");
    expectColumns(s.value("1003 no duplicate").toList(),
                  {{"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200}, {"Size", 80},
                   {"Date_Taken", 150}, {"Pixels_Width", 150}, {"Pixels_Height", 150}, {"Camera", 200},
                   {"Orientation", 200}, {"Latitude", 200}, {"Longitude", 200}},
                  "1003 no duplicate");
}

TEST(QBFerrowAppColumnSessions, SessionNumbersAndTheDuplicateFlag)
{
    // 1000 and 1001 do not depend on the flag.
    EXPECT_EQ(QBFerrowAppColumnSessions::defaultColumnsForSession(1000, false),
              QBFerrowAppColumnSessions::defaultColumnsForSession(1000, true));
    EXPECT_EQ(QBFerrowAppColumnSessions::defaultColumnsForSession(1001, true),
              QBFerrowAppColumnSessions::defaultColumnsForSession(1001, false));
    // 999 and 1004 lie just outside 1000 to 1003; a number without a layout gives an empty list
    // with either flag.
    for (int session : {999, 1004, 0, -1}) {
        EXPECT_TRUE(QBFerrowAppColumnSessions::defaultColumnsForSession(session, true).isEmpty()) << session;
        EXPECT_TRUE(QBFerrowAppColumnSessions::defaultColumnsForSession(session, false).isEmpty()) << session;
    }
    // Every call answers a fresh array: changing one leaves the next intact.
    QVariantList a = QBFerrowAppColumnSessions::defaultColumnsForSession(1002, true);
    a.removeFirst();
    EXPECT_EQ(QBFerrowAppColumnSessions::defaultColumnsForSession(1002, true).size(), 13);

    // With true the name carries the suffix; the number alone gives the bare name for 1000.
    EXPECT_EQ(QBFerrowAppColumnSessions::sessionName(1003, true), QStringLiteral("1003 no duplicate"));
    EXPECT_EQ(QBFerrowAppColumnSessions::sessionName(1000), QStringLiteral("1000"));
}
