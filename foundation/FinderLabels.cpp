/*
 * Supplies the names, colours and chips of the system labels, the tag images of locations, the
 * flag and the disclosure triangles. All are drawn in code on first need and kept in one Caches
 * object behind one mutex. Helpers ending in "Locked" expect that mutex to be held. It is not
 * recursive, so a function holding it must not call another that takes it. Label names come from
 * the fixed rows, overlaid with those of two property lists when the table is built.
 */
#include "foundation/FinderLabels.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <array>
#include <map>

namespace ferrow {

namespace {

// One fixed label. The key is the number callers ask by, nameKey is the entry looked up in the
// property lists, and defaultName goes through tr_ when neither list has a name. c1 is the lighter
// colour at the top of the chip, c2 the darker one at its bottom.
struct LabelRow {
    int key;
    const char* nameKey;
    const char* defaultName;
    const char* image;
    float c1[3];
    float c2[3];
};

const std::array<LabelRow, 7> kRows = {{
    {2, "Label_Name_1", "Grey", "grey", {0.8392f, 0.8392f, 0.8392f}, {0.6588f, 0.6588f, 0.6588f}},
    {4, "Label_Name_2", "Green", "green", {0.8627f, 0.9373f, 0.6706f}, {0.6980f, 0.8510f, 0.3020f}},
    {6, "Label_Name_3", "Purple", "purple", {0.8863f, 0.7843f, 0.9255f}, {0.7490f, 0.5373f, 0.8392f}},
    {8, "Label_Name_4", "Blue", "blue", {0.7176f, 0.8431f, 0.9961f}, {0.3686f, 0.6275f, 0.9882f}},
    {10, "Label_Name_5", "Yellow", "yellow", {0.9765f, 0.9608f, 0.6706f}, {0.9255f, 0.8627f, 0.3059f}},
    {12, "Label_Name_6", "Red", "red", {0.9804f, 0.6863f, 0.6745f}, {0.9647f, 0.3686f, 0.3608f}},
    {14, "Label_Name_7", "Orange", "orange", {0.9765f, 0.8392f, 0.6639f}, {0.9529f, 0.6627f, 0.2863f}},
}};

struct Label {
    QImage image;
    QString name;
    QList<QColor> colors;
};

// Everything drawn or read so far, guarded by lock. For the images, null or empty means not drawn
// yet. The table has its own flag, which the name lookup also reads to tell an unbuilt table from
// an unknown key.
struct Caches {
    QMutex lock;
    bool tableBuilt = false;
    std::map<int, Label> table;
    QList<QImage> large, small;
    QImage flag;
    std::array<QImage, 6> disclosure;
};

Caches& caches()
{
    static Caches c;
    return c;
}

// The result points into the constant rows and stays valid for the whole run. Odd numbers, 0 and
// anything above 14 match no row and give null.
const LabelRow* rowFor(int key)
{
    for (const LabelRow& r : kRows)
        if (r.key == key)
            return &r;
    return nullptr;
}

QList<QColor> fixedColors(int key)
{
    const LabelRow* r = rowFor(key);
    if (!r)
        return {};
    // The lighter colour comes first, and drawLabelImage relies on that order.
    return {QColor::fromRgbF(r->c1[0], r->c1[1], r->c1[2], 1.0f), QColor::fromRgbF(r->c2[0], r->c2[1], r->c2[2], 1.0f)};
}

// A rounded chip shaded from the lighter to the darker colour.
QImage drawLabelImage(const QList<QColor>& colors)
{
    QImage img(kLabelImageWidth, kLabelImageHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, kLabelImageHeight);
    g.setColorAt(0, colors.value(0));
    g.setColorAt(1, colors.value(1));
    p.setBrush(g);
    p.setPen(QPen(colors.value(1).darker(130), 1));
    // The 1-pixel pen is centred on the path, so an inset of 0.5 makes the outline cover whole
    // border pixels instead of being cut off at the image's edge.
    p.drawRoundedRect(QRectF(0.5, 0.5, kLabelImageWidth - 1, kLabelImageHeight - 1), 3, 3);
    return img;
}

QImage drawLocationLabel(const QColor& color, int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A tag: a rectangle with a pointed left end and a hole.
    const double m = size * 0.1;
    // All measures are fractions of the size. At 16 the margin is 1.6, the tip lies at (1.6, 8),
    // the slanted edges end at x = 5.6, and the hole has its centre at (6.08, 8) with a radius of
    // 1.28.
    QPainterPath tag;
    tag.moveTo(m, size / 2.0);
    tag.lineTo(size * 0.35, m);
    tag.lineTo(size - m, m);
    tag.lineTo(size - m, size - m);
    tag.lineTo(size * 0.35, size - m);
    tag.closeSubpath();
    p.setBrush(color);
    p.setPen(QPen(color.darker(150), 1));
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size * 0.38, size / 2.0), size * 0.08, size * 0.08);
    return img;
}

const std::array<QColor, 8>& locationColors()
{
    // The order of these colours is the order of the images in both the large and the small list.
    static const std::array<QColor, 8> colors = {QColor(255, 149, 0),  QColor(230, 40, 40),  QColor(150, 220, 90),
                                                 QColor(40, 160, 60),  QColor(40, 110, 230), QColor(150, 80, 200),
                                                 QColor(140, 140, 140), QColor(20, 20, 20)};
    return colors;
}

void buildTableLocked(Caches& c)
{
    if (c.tableBuilt)
        return;
    // Starts with the seven translated default names, which the files then overwrite entry by
    // entry. If the first file names "Label_Name_6" as "Urgent" and the second has no such entry,
    // key 12 is called "Urgent" and the other labels are unaffected. An empty text in a file
    // counts as a name too and replaces the default.
    QVariantMap names;
    for (const LabelRow& r : kRows)
        names.insert(QString::fromLatin1(r.nameKey), tr_(QString::fromLatin1(r.defaultName)));
    // The Finder's own file under the home folder (when one was carried
    // over), then ours; a later file's names win.
    for (const QString& file : {FinderLabelsFilePath(), SystemLabelsFilePath()}) {
        if (!QFileInfo::exists(file))
            continue;
        bool ok = false;
        QString error;
        const QVariantMap user = plist::readDictionary(file, &ok, &error);
        if (!ok)
            qWarning().noquote() << "Finder labels: default names kept:" << error;
        for (auto it = user.constBegin(); it != user.constEnd(); ++it)
            if (it.value().typeId() == QMetaType::QString) // a name of another type is ignored
                names.insert(it.key(), it.value().toString());
    }
    for (const LabelRow& r : kRows) {
        Label l;
        l.colors = fixedColors(r.key);
        l.image = drawLabelImage(l.colors);
        l.name = names.value(QString::fromLatin1(r.nameKey)).toString();
        c.table[r.key] = l;
    }
    // From here on the files are not read again, so a name changed on disk shows up only after
    // ResetSharedImagesForTests and a new build.
    c.tableBuilt = true;
}

void buildLocationLocked(Caches& c)
{
    // Testing the large list is enough, because both lists are filled together under the lock.
    if (!c.large.isEmpty())
        return;
    for (const QColor& color : locationColors()) {
        c.large << drawLocationLabel(color, 16);
        c.small << drawLocationLabel(color, 10);
    }
}

} // namespace

QString FinderLabelsFilePath()
{
    return paths::home() + QStringLiteral("/Library/Preferences/com.apple.Labels.plist");
}

QString SystemLabelsFilePath()
{
    return paths::preferencesDir() + QStringLiteral("/Labels.plist");
}

bool BuildSystemLabelTable()
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    // Read before the build, which sets the flag. The answer is therefore true only for the call
    // that builds the table, and then only when one of the two files exists; if another function
    // built it earlier, this answers false.
    const bool had = c.tableBuilt;
    buildTableLocked(c);
    return !had && (QFileInfo::exists(SystemLabelsFilePath()) || QFileInfo::exists(FinderLabelsFilePath()));
}

QImage SystemLabelImageWithKey(int key)
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    // Built before the key is checked, so even a call with an unusable key makes the names
    // available to SystemLabelNameWithKey.
    buildTableLocked(c);
    if (key <= 0)
        return {};
    auto it = c.table.find(key);
    if (it == c.table.end())
        return {};
    // A reference into the table, so that an image brought to the right size is kept and not
    // scaled again at the next call.
    QImage& img = it->second.image;
    if (img.size() != QSize(kLabelImageWidth, kLabelImageHeight))
        img = img.scaled(kLabelImageWidth, kLabelImageHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

std::optional<QString> SystemLabelNameWithKey(int key)
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    // This function does not build the table. Before a build, or for a negative key, it answers an
    // empty text; once built, a key without a label, such as 0 or 3, gives no value at all.
    // Callers can thus tell "not ready" from "no such label".
    if (!c.tableBuilt || key < 0)
        return QString(QLatin1String(""));
    auto it = c.table.find(key);
    if (it == c.table.end())
        return std::nullopt;
    return it->second.name;
}

QList<QColor> SystemLabelColorWithKey(int key, bool fromTable)
{
    // The fixed colours are constants and need neither the lock nor a built table. With fromTable
    // set, the list is empty until something has built the table.
    if (!fromTable)
        return fixedColors(key);
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    auto it = c.table.find(key);
    return it == c.table.end() ? QList<QColor>() : it->second.colors;
}

QVariantMap SystemLabelTable()
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    buildTableLocked(c);
    QVariantMap out;
    for (const auto& [key, l] : c.table) {
        QVariantList colors;
        for (const QColor& col : l.colors)
            colors << col;
        // The keys become texts, so the map sorts them as such: "10", "12", "14", "2", "4", "6",
        // "8".
        out.insert(QString::number(key), QVariantMap{{QStringLiteral("image"), l.image},
                                                     {QStringLiteral("name"), l.name},
                                                     {QStringLiteral("color"), colors}});
    }
    return out;
}

QList<int> SystemLabelMenuKeys()
{
    // By the rows above this reads red, orange, yellow, green, blue, purple, grey, not the numeric
    // order of the keys.
    return {12, 14, 10, 4, 8, 6, 2};
}

void BuildLocationLabelImages()
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    buildLocationLocked(c);
}

QList<QImage> Labelmages()
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    const bool small = prefs && prefs->boolForKey(QStringLiteral("Basket Size"));
    // The lock is left to the function called here; taking it in this one too would deadlock.
    // Without preferences the large images are used.
    return small ? Labelmages_Small() : Labelmages_Large();
}

QList<QImage> Labelmages_Small()
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    buildLocationLocked(c);
    // Returned as a copy that shares its data, so the caller's list stays valid when the cache is
    // cleared later.
    return c.small;
}

QList<QImage> Labelmages_Large()
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    buildLocationLocked(c);
    return c.large;
}

QImage FlagImage()
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    if (!c.flag.isNull())
        return c.flag;
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1.5));
    p.drawLine(QPointF(3, 1), QPointF(3, 15));
    QPainterPath cloth;
    cloth.moveTo(3.5, 2);
    cloth.cubicTo(7, 0, 9, 4, 14, 2.5);
    cloth.lineTo(14, 9);
    cloth.cubicTo(9, 10.5, 7, 6.5, 3.5, 8.5);
    cloth.closeSubpath();
    p.setPen(QPen(QColor(170, 20, 20), 1));
    p.setBrush(QColor(230, 40, 40));
    p.drawPath(cloth);
    // Ends the drawing before the image is copied into the cache.
    p.end();
    c.flag = img;
    return c.flag;
}

QImage DisclosureImages(int type)
{
    if (type < 1 || type > 6)
        return {};
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    // Types 1 to 6 use slots 0 to 5, and the range check above keeps the index inside the array.
    // The reference lets the finished image be stored in place.
    QImage& slot = c.disclosure[type - 1];
    if (!slot.isNull())
        return slot;
    constexpr int s = 13;
    QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool white = type <= 3;
    p.setBrush(white ? QColor(255, 255, 255) : QColor(110, 110, 110));
    p.setPen(QPen(white ? QColor(160, 160, 160) : QColor(70, 70, 70), 1));
    // The east triangle, turned 0, 45 or 90 degrees about the centre.
    p.translate(s / 2.0, s / 2.0);
    // Types 1 to 3 are white and 4 to 6 grey, each with the same three angles. Type 5 gives (5 -
    // 1) % 3 = 1 and so a grey triangle at 45 degrees. As y grows downward in an image, positive
    // angles turn clockwise and 90 degrees points down.
    p.rotate(((type - 1) % 3) * 45.0);
    QPolygonF tri;
    tri << QPointF(-3, -4.5) << QPointF(4.5, 0) << QPointF(-3, 4.5);
    p.drawPolygon(tri);
    p.end();
    slot = img;
    return slot;
}

void ResetSharedImagesForTests()
{
    Caches& c = caches();
    QMutexLocker lock(&c.lock);
    // The flag and the table must be reset together, since the flag alone decides whether the
    // files are read again. Until a function that builds the table runs, SystemLabelNameWithKey
    // answers an empty text.
    c.tableBuilt = false;
    c.table.clear();
    c.large.clear();
    c.small.clear();
    c.flag = QImage();
    c.disclosure = {};
}

} // namespace ferrow
