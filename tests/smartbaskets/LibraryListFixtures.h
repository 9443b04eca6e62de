#pragma once
// Library files of the Mac applications written into the test's home, and
// found items that belong to them.
#include "TestSupport.h"

#include "engine/SearchRecords.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "results/QBZTFoundItem.h"

#include <QDir>
#include <QFileInfo>

namespace ferrow::test::lists {

inline QVariantMap playlist(int id, const QString& name, const QList<int>& tracks, QVariantMap extra = {})
{
    QVariantList items;
    for (int t : tracks)
        items.append(QVariantMap{{QStringLiteral("Track ID"), t}});
    extra.insert(QStringLiteral("Playlist ID"), id);
    extra.insert(QStringLiteral("Name"), name);
    extra.insert(QStringLiteral("Playlist Items"), items);
    return extra;
}

// ~/Music/iTunes/iTunes Music Library.xml with the playlists.
inline QString writeITunesLibrary(const QVariantList& playlists)
{
    const QString path = paths::home() + QStringLiteral("/Music/iTunes/iTunes Music Library.xml");
    QDir().mkpath(QFileInfo(path).path());
    plist::writeFile(path, QVariantMap{{QStringLiteral("Tracks"), QVariantMap{}},
                                       {QStringLiteral("Playlists"), playlists}});
    return path;
}

// The usual iTunes library: the master library, Music (Distinguished Kind
// 4), a smart playlist, a podcast list, and three plain playlists.
inline QVariantList usualPlaylists()
{
    return {playlist(1, QStringLiteral("Library"), {17, 18, 19, 20}, {{QStringLiteral("Master"), true}}),
            playlist(2, QStringLiteral("Music"), {17, 18, 19, 20}, {{QStringLiteral("Distinguished Kind"), 4}}),
            playlist(3, QStringLiteral("Top rated"), {17}, {{QStringLiteral("Smart Info"), QByteArray("x")}}),
            playlist(4, QStringLiteral("Podcasts"), {18}, {{QStringLiteral("Distinguished Kind"), 10}}),
            playlist(5, QStringLiteral("Road trip"), {17, 18, 99}),
            playlist(6, QStringLiteral("Nothing found"), {97, 98}),
            playlist(7, QStringLiteral("Chill"), {19})};
}

inline QVariantMap album(const QVariant& id, const QString& name, const QVariantList& keys, QVariantMap extra = {})
{
    extra.insert(QStringLiteral("AlbumId"), id);
    extra.insert(QStringLiteral("AlbumName"), name);
    extra.insert(QStringLiteral("KeyList"), keys);
    return extra;
}

// ~/Pictures/iPhoto Library/AlbumData.xml with the albums.
inline void writeIPhotoLibrary(const QVariantList& albums)
{
    const QString path = paths::home() + QStringLiteral("/Pictures/iPhoto Library/AlbumData.xml");
    QDir().mkpath(QFileInfo(path).path());
    plist::writeFile(path, QVariantMap{{QStringLiteral("List of Albums"), albums},
                                       {QStringLiteral("Master Image List"), QVariantMap{}}});
}

// A found item of file rel in tree with a library id (a track or image id,
// or for a Mail message its dictionary).
inline FoundItemPtr libraryItem(TempTree& tree, const QString& rel, const QVariant& id, bool mail = false,
                                quint32 serial = 1)
{
    TreeToCheck n;
    n.item.ref = FileRef::fromPath(tree.file(rel, "x"));
    n.item.setOriginalName(QFileInfo(rel).fileName());
    n.item.isMail = mail;
    if (mail) {
        n.item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
        n.item.appSuppInfo()->itemID = id;
    }
    FoundItemPtr item = QBZTFoundItem::itemWithTreeNode(n, serial);
    if (!mail)
        item->setTrackID(id);
    return item;
}

inline FoundItemList tracks(TempTree& tree, const QList<int>& ids)
{
    FoundItemList out;
    quint32 serial = 1;
    for (int id : ids)
        out.push_back(libraryItem(tree, QStringLiteral("Music/%1.mp3").arg(id), id, false, serial++));
    return out;
}

inline QStringList names(const QVariantList& entries)
{
    QStringList out;
    for (const QVariant& e : entries)
        out.append(e.toMap().value(QStringLiteral("name")).toString());
    return out;
}

inline int childCount(const QVariantMap& entry)
{
    return int(entry.value(QStringLiteral("child")).toList().size());
}

} // namespace ferrow::test::lists
