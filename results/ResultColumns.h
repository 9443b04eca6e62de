#pragma once
// The columns of the result list: the set-up of every column it can show,
// the display value of an item in each, the order in which a stored column
// session is installed, and the session arrays written back after a column
// was moved or resized. Plain functions over values; no widgets.
#include "QBZTFoundItem.h"
#include "QBZTSortDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace ferrow {

// How a column's cells are drawn.
enum class ResultCellKind { ImageAndText, BulletAndText, Text, TextCenter, TextRight, Date, Image, CheckBox };

// Resizing: user and automatic (3), automatic only (1), fixed (0); the masks
// of foundation/ui/GlobalStateUI.h.
struct ResultColumnSetup {
    QString identifier;
    QString headerKey;      // localized key of the title; empty for an image header
    QString headerImage;    // image header ("ZadavFlagHeader", ...) or empty
    QString toolTipKey;     // empty: none
    Qt::Alignment headerAlignment = Qt::AlignLeft;
    Qt::Alignment cellAlignment = Qt::AlignLeft;
    int width = 100;
    int maxWidth = 0;       // 0: the view's own
    int minWidth = 0;
    int resizing = 3;
    ResultCellKind cell = ResultCellKind::Text;
    QBZTSortDescriptor prototype;
};

// Every column the list can show, in the order of the set-up.
const QList<ResultColumnSetup>& ResultColumnSetupTable();
// The set-up of one identifier; nullopt for an identifier without a column.
std::optional<ResultColumnSetup> ResultColumnSetupFor(const QString& identifier);
// The header title of a column ("√" for "Check", "" for image headers).
QString ResultColumnTitle(const ResultColumnSetup& setup);

// What a display value depends on besides the item.
struct ResultDisplayContext {
    bool isSameSearch = false;
    bool isFolderCompareContent = false;
    bool calculateFolderSize = false;   // preference "Calculate Folder Size"
    bool showFerrowLabel = true;        // preference "Show Ferrow Label"
    qint16 sizeScale = 4;               // preference "Size Scale"
    bool doublePrecision = true;        // preference "Double Precision"
    // Painting: sizes as stored and paths as built, never a disk check. The
    // columns of ResultColumnReadsDisk are not asked in this mode.
    bool memoryOnly = false;
};
ResultDisplayContext CurrentResultDisplayContext(bool isSameSearch, bool isFolderCompareContent);

// `valueInfoForItem:withIdentifier:`: a QString, a QImage (label and flag
// columns), a number (the "Check" state) or a null QVariant.
QVariant ResultDisplayValue(QBZTFoundItem& item, const QString& identifier, const ResultDisplayContext& context);
// The four characters of a type or creator code; "" for 0 or a code whose
// characters are not all printable.
QString FourCharacterCode(quint32 code);
// The columns whose values may need the disk (kinds, tags, photo metadata,
// package codes).
bool ResultColumnReadsDisk(const QString& identifier);

// One installed column: identifier and width.
struct InstalledColumn {
    QString identifier;
    int width = 0;
    bool operator==(const InstalledColumn&) const = default;
};
// `setListColumnsWithArray:`: the columns, left to right, that a session
// installs. "Name" stays while the others are removed; each other column is
// added at the right end and the last column moved to the descriptor's
// position, so the move made for "Name" moves "Name" itself. A descriptor
// whose identifier has no column is skipped.
QList<InstalledColumn> InstalledColumnsForSession(const QVariantList& descriptors);

// A column moved: copies of the descriptors with each "position" set to the
// index of its column in the view (visualIndex answers -1 for a column not
// shown, which keeps its stored position), sorted by position.
QVariantList DescriptorsWithViewPositions(const QVariantList& source,
                                          const std::function<int(const QString&)>& visualIndex);
// A column resized: copies with the first descriptor of that identifier
// carrying the new width; nullopt when nothing changed.
std::optional<QVariantList> DescriptorsWithWidth(const QVariantList& source, const QString& identifier, double width);

// The status line under the list (`groupInfoForGroupId`, main part and
// combined text). groupInfo: the group part or a null string.
QString ResultStatusText(qsizetype itemCount, qsizetype selectedCount, quint64 selectedBytes,
                         const QString& groupInfo, bool doublePrecision);
QString ResultGroupInfoText(qsizetype groupItemCount, quint64 groupBytes, bool doublePrecision);

struct SkippedItem;
// The status line's note of what the search left out ("3 items skipped"),
// empty when nothing was; and the list it opens, one item a line with its
// reason.
QString SkippedItemsNote(qsizetype count);
QString SkippedItemsList(const QList<SkippedItem>& items);

} // namespace ferrow
