/*
 * Builds the default column layouts of the result list as plain variant data.
 * defaultColumnsForSession picks a fixed list of names and widths by session number, descriptors
 * turns it into maps, and defaultListViewSessions stores the layouts under the names sessionName
 * makes. Nothing is kept between calls, so each caller gets its own copy.
 */
#include "QBFerrowAppColumnSessions.h"

#include <initializer_list>
#include <utility>

namespace ferrow {
namespace {

using Column = std::pair<const char*, double>;

// The position comes from the place in the list, counted from 0: in {"Check", 20}, {"Name", 200}
// the column "Name" gets 1. Inserting a column therefore moves the ones after it without further
// changes.
QVariantList descriptors(std::initializer_list<Column> columns)
{
    QVariantList out;
    qint64 position = 0;
    for (const Column& c : columns) {
        out.append(QVariantMap{
            {QStringLiteral("identifier"), QString::fromLatin1(c.first)},
            {QStringLiteral("position"), position++},
            {QStringLiteral("width"), c.second},
        });
    }
    return out;
}

} // namespace

QVariantList QBFerrowAppColumnSessions::defaultColumnsForSession(int session, bool sameSearch)
{
    switch (session) {
    case kDuplicatesSession:
        return descriptors({{"DuplicateGroup", 90}, {"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20},
                            {"Name", 200}, {"Date_Modified", 150}, {"Size", 80}, {"Type", 60}, {"Kind", 150}});
    case kUniqueSession:
        return descriptors({{"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200},
                            {"Date_Modified", 150}, {"Size", 80}, {"Type", 60}, {"Kind", 150}});
    case kSongSession:
        // The two lists differ only in the leading group column, which shifts the others one place
        // to the right. A change to the other columns has to be made in both lists.
        if (sameSearch)
            return descriptors({{"DuplicateGroup", 90}, {"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20},
                                {"Name", 200}, {"Size", 80}, {"Song_Name", 150}, {"Artist", 150},
                                {"Duration", 80}, {"Bit_Rate", 60}, {"Album", 150}, {"Genre", 150},
                                {"Year", 150}});
        return descriptors({{"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200}, {"Size", 80},
                            {"Song_Name", 150}, {"Artist", 150}, {"Duration", 80}, {"Bit_Rate", 60},
                            {"Album", 150}, {"Genre", 150}, {"Year", 150}});
    case kExifSession:
        if (sameSearch)
            return descriptors({{"DuplicateGroup", 90}, {"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20},
                                {"Name", 200}, {"Size", 80}, {"Date_Taken", 150}, {"Pixels_Width", 150},
                                {"Pixels_Height", 150}, {"Camera", 200}, {"Orientation", 200},
                                {"Latitude", 200}, {"Longitude", 200}});
        return descriptors({{"Check", 20}, {"SystemLabel", 20}, {"FerrowLabel", 20}, {"Name", 200}, {"Size", 80},
                            {"Date_Taken", 150}, {"Pixels_Width", 150}, {"Pixels_Height", 150},
                            {"Camera", 200}, {"Orientation", 200}, {"Latitude", 200}, {"Longitude", 200}});
    default:
        return {};
    }
}

QString QBFerrowAppColumnSessions::sessionName(int session, bool noDuplicate)
{
    // sessionName(1002, true) gives "1002 no duplicate", and sessionName(1002) gives "1002".
    return noDuplicate ? QStringLiteral("%1 no duplicate").arg(session) : QString::number(session);
}

QVariantMap QBFerrowAppColumnSessions::defaultListViewSessions()
{
    QVariantMap sessions;
    sessions.insert(sessionName(kDuplicatesSession), defaultColumnsForSession(kDuplicatesSession, true));
    sessions.insert(sessionName(kUniqueSession), defaultColumnsForSession(kUniqueSession, false));
    // The two flags are opposites: the name marked as without duplicates takes the layout with
    // sameSearch false, which has no "DuplicateGroup" column. Mixing them up would store each
    // layout under the other's name.
    sessions.insert(sessionName(kSongSession, true), defaultColumnsForSession(kSongSession, false));
    sessions.insert(sessionName(kSongSession), defaultColumnsForSession(kSongSession, true));
    sessions.insert(sessionName(kExifSession, true), defaultColumnsForSession(kExifSession, false));
    sessions.insert(sessionName(kExifSession), defaultColumnsForSession(kExifSession, true));
    return sessions;
}

} // namespace ferrow
