#pragma once
// Found items made by hand for the smart-basket tests: one item per file of
// a TempTree, with the group, location label and song or photo values given.
#include "TestSupport.h"

#include "engine/ExifTags.h"
#include "engine/SearchRecords.h"
#include "foundation/QBDateUtilities.h"
#include "results/QBZTFoundItem.h"

#include <QFileInfo>

#include <memory>

namespace ferrow::test::smart {

struct ItemSpec {
    QString name;            // relative path in the tree
    quint32 group = 0;       // 0: no group
    qint16 label = -1;
    QByteArray content = "x";
    std::optional<SongTagData> song;
    std::optional<ExifTagData> exif;
    quint32 type = 0;                  // the type code
    std::optional<QDateTime> modified; // modified and created then; else now
};

// Members of one group share a counter; groups are numbered as given.
inline FoundItemList makeItems(TempTree& tree, const QList<ItemSpec>& specs)
{
    FoundItemList out;
    QMap<quint32, GroupCounter> counters;
    quint32 serial = 1;
    for (const ItemSpec& s : specs) {
        TreeToCheck n;
        n.item.ref = FileRef::fromPath(tree.file(s.name, s.content));
        n.item.setOriginalName(QFileInfo(s.name).fileName());
        n.item.dataSize = quint64(s.content.size());
        n.item.ferrowLabel = s.label;
        n.item.modDate = n.item.createDate = QBDateUtilities::classicSecondsFromUnix(
            s.modified ? s.modified->toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch());
        if (s.type)
            setFinderField(n.item, &SearchFileInfo::fileType, s.type);
        if (s.song)
            n.item.setSongInfo(std::make_unique<SongTagData>(*s.song));
        n.groupNumber = s.group;
        if (s.group) {
            if (!counters.contains(s.group))
                counters[s.group] = makeGroupCounter(0);
            ++*counters[s.group];
            n.itemsInGroup = counters[s.group];
        }
        out.push_back(QBZTFoundItem::itemWithTreeNode(n, serial++));
        if (s.exif)
            out.back()->setExifVariables(*s.exif);
    }
    return out;
}

inline QStringList namesOf(const FoundItemList& items)
{
    QStringList out;
    for (const FoundItemPtr& i : items)
        out << i->name();
    return out;
}

} // namespace ferrow::test::smart
