#pragma once
// Finder labels and the small images that many views share.
//
// The Finder label table maps a label key (twice the Finder's label index: 2,
// 4, ... 14; 0 = no label) to its name, colour pair and image. Names are the
// localized defaults unless a labels file (a dictionary "Label_Name_1" ..
// "Label_Name_7" -> name) gives others: the Finder's own
// ~/Library/Preferences/com.apple.Labels.plist when present, then ours,
// $XDG_CONFIG_HOME/Ferrow/Labels.plist, whose names win. Every image is drawn in code; none is read from a file. The caches
// are process-wide and guarded by one lock, so any thread may ask.
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ferrow {

// The size of a Finder label image (points).
inline constexpr int kLabelImageWidth = 11;
inline constexpr int kLabelImageHeight = 12;

// The path of our labels file.
QString SystemLabelsFilePath();
// The path of the Finder's labels file under the home folder.
QString FinderLabelsFilePath();

// The label's image at 11 x 12; builds the table first when needed. A null
// image for key 0 or less and for a key without a row.
QImage SystemLabelImageWithKey(int key);
// The label's name: nullopt (nil) for a key without a row, the empty text
// before the table exists or for a negative key.
std::optional<QString> SystemLabelNameWithKey(int key);
// The label's colour pair (lighter, darker). fromTable: the pair stored in the
// table (empty before the table exists or for a key without a row); else the
// fixed pair of the even keys 2..14 (empty for any other key).
QList<QColor> SystemLabelColorWithKey(int key, bool fromTable = true);
// Builds the table when it does not exist yet (the application does this at
// start); answers whether the labels file was read.
bool BuildSystemLabelTable();
// The table: key -> {"image", "name", "color"}.
QVariantMap SystemLabelTable();
// The Label menu's order of keys: Red, Orange, Yellow, Green, Blue, Purple, Grey.
QList<int> SystemLabelMenuKeys();

// Location labels 0..7: Orange, Red, LightGreen, Green, Blue, Violet, Gray, Black.
void BuildLocationLabelImages();
// The small set when the preference "Basket Size" is YES, else the large set.
QList<QImage> Labelmages();
QList<QImage> Labelmages_Small();
QList<QImage> Labelmages_Large();

// The flag image.
QImage FlagImage();
// Disclosure triangles: 1 east, 2 south-east, 3 south (white), 4..6 the same
// in grey. A null image for any other type.
QImage DisclosureImages(int type);

// Forgets every cache (tests only).
void ResetSharedImagesForTests();

} // namespace ferrow
