// Screenshots of the replace-by-alias window (by basket and by hand, with
// red, orange and green group dots), its master cells, and the Finder-label
// sheet (nothing chosen, a label hovered, "none" chosen).
//   QT_QPA_PLATFORM=offscreen bench_alias_gallery --shots DIR
#include "GalleryPreferences.h"
#include "GallerySearch.h"
#include "GalleryShots.h"
#include "actions/QBAliasMasterCell.h"
#include "actions/QBAliasWindow.h"
#include "actions/QBColorLabelPanel.h"
#include "actions/QBZTMovePanel.h"
#include "actions/ui/QBAliasWindowSheet.h"
#include "actions/ui/QBColorLabelSheet.h"
#include "foundation/FinderLabels.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

using namespace ferrow;

namespace {

using namespace gallery;

// The groups come from a real search over files on disk, not from made-up rows, so the folder must
// be filled before this is called. The items are taken out while the local search object still
// exists.
FoundItemList duplicates(const QString& folder)
{
    Search search;
    return foundItemsOf(runSearch(folder, search));
}

// Compares with both the stored path and the current path, and the first match wins. The result is
// null when nothing matches, and main puts it straight into its lists, so the path has to name a
// file that the search found.
FoundItemPtr at(const FoundItemList& items, const QString& path)
{
    for (const FoundItemPtr& f : items)
        if (f->storedPath() == path || f->path() == path)
            return f;
    return nullptr;
}

// Answers the alias window's questions from fixed lists. The lists are filled before setSources,
// and the count is taken from the same list as the items, so the two agree.
class Sources : public QBAliasSources {
public:
    FoundItemList all;
    QList<AliasBasket> baskets;
    FoundItemList allItems() override { return all; }
    bool isSelectedAllItemsBasket() override { return false; }
    qint64 allItemsBasketCount() override { return qint64(all.size()); }
    QList<AliasBasket> candidateBaskets() override { return baskets; }
};

// Draws the icon in code, so no image file is needed. Arc angles are in sixteenths of a degree:
// 180 * 16 is the upper half of an ellipse from y 2 to 18. Its ends therefore meet the box's top
// edge at y 10 and form the handle.
QImage basketIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x6a, 0x4a, 0x2a));
    p.setBrush(QColor(0xc8, 0x9a, 0x5a));
    p.drawRoundedRect(QRectF(4, 10, 24, 18), 3, 3);
    p.drawArc(QRectF(9, 2, 14, 16), 0, 180 * 16);
    return img;
}

// Handles pending events first, so that layout and paint requests caused by the last change are
// dealt with before the grab.
bool save(QWidget* w, const QString& path, QStringList& written)
{
    QCoreApplication::processEvents();
    return saveShot(w, path, written);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> shotsArg = requiredShotsFolder(app.arguments(), "bench_alias_gallery");
    if (!shotsArg)
        return 2;
    const QString shots = *shotsArg;
    QTemporaryDir home;
    // Set before the preferences object is made, so that a config path looked up from there on
    // lies in the temporary home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.gallery"));
    BuildSystemLabelTable();
    BuildLocationLabelImages();

    // A photo library with copies in Imported and Backup.
    const QString root = home.path() + "/Pictures";
    const QStringList names{"Holiday 2019 - beach.jpg", "Family dinner.jpg", "Scan 0042.pdf", "Invoice March.pdf",
                            "Tax return 2021.pdf"};
    // Even indexes get a third copy: the holiday, scan and tax files exist three times, the other
    // two twice, 13 files in all. The name is part of the content, so only copies of the same name
    // are equal. The scan, for example, is its 24-byte text repeated 22 times, 528 bytes.
    for (int n = 0; n < names.size(); ++n) {
        const QByteArray bytes = QByteArray("content of ").append(names[n].toUtf8()).repeated(20 + n);
        write(root + "/Library/" + names[n], bytes);
        write(root + "/Imported/" + names[n], bytes);
        if (n % 2 == 0)
            write(root + "/Backup/Old disk/" + names[n], bytes);
    }
    const FoundItemList all = duplicates(root);
    // Eight of the 13 files lie outside Library and go on this list. The tax return's Library copy
    // is added as the ninth, which leaves that group with no file to stay.
    FoundItemList remove;
    for (const FoundItemPtr& f : all)
        if (!f->path().contains("/Library/"))
            remove.push_back(f);
    // The tax return's copies all go: a group without a possible master.
    remove.push_back(at(all, root + "/Library/Tax return 2021.pdf"));

    auto sources = std::make_shared<Sources>();
    sources->all = all;
    // Chosen by path alone, so the tax return's Library copy is in here too, although it is also
    // on the remove list.
    FoundItemList keepers;
    for (const FoundItemPtr& f : all)
        if (f->path().contains("/Library/"))
            keepers.push_back(f);
    // Each basket carries its item count beside its items. The 2 of the second basket is written
    // by hand and must follow its list of two files.
    sources->baskets = {AliasBasket{"Library", "2", keepers, qint64(keepers.size()), basketIcon(),
                                    Labelmages().value(1)},
                        AliasBasket{"Smart: PDF files", "3",
                                    {at(all, root + "/Library/Scan 0042.pdf"),
                                     at(all, root + "/Library/Invoice March.pdf")},
                                    2, basketIcon(), {}}};

    QStringList written;
    bool ok = true;
    QMainWindow host;
    host.resize(700, 620);
    host.show();
    // Locals are destroyed in reverse order, so the order here matters: the sheet goes before the
    // window it shows, and the window before its panel. The sheet also goes before host, its
    // parent, which would otherwise try to delete an object on the stack.
    QBZTMovePanel panel;
    QBAliasWindow window(&panel);
    window.setSources(sources);
    QBAliasWindowSheet sheet(&window, &host);
    // Opens the window in one of its two modes, 0 by basket and 1 by hand, and returns only when
    // it can be grabbed. The items must have been gathered and the sheet shown, and then another
    // 400 ms pass.
    const auto openWith = [&](int segment) {
        window.segmentAction(segment);
        window.showWindowWithDictionary({{"isTrash", true}, {"itemsToSubstitute", QVariant::fromValue(remove)},
                                         {"updateAliasLists", true}});
        waitFor([&] { return !window.isGathering() && !sheet.isHidden(); });
        QElapsedTimer t;
        t.start();
        waitFor([&] { return t.elapsed() > 400; });
    };

    // By basket: the first basket ticked.
    openWith(0);
    // The tree can be missing or empty. The shot is then still taken, with no basket ticked.
    if (window.basketRoot() && !window.basketRoot()->children.empty())
        window.toggleBasket(window.basketRoot()->children[0].get());
    ok &= save(&sheet, shots + "/alias-window-by-basket.png", written);
    // The next openWith waits for a sheet that is not hidden. Left open, this one would meet that
    // condition before the window is shown again.
    sheet.hide();

    // By hand: red (no master possible), orange (none chosen), green (chosen).
    window.performAction(0);
    sheet.resize(560, 860);
    openWith(1);
    // Choosing a member in the holiday group alone gives the green dot. The groups that still have
    // a possible master stay orange, and the tax return stays red.
    if (AliasRowPtr r = window.manualRoot()) {
        for (const AliasRowPtr& g : r->children)
            if (g->item && g->item->name().startsWith("Holiday") && !g->children.empty())
                window.chooseMember(g->children[0].get());
    }
    sheet.manualList()->viewport()->update();
    ok &= save(&sheet, shots + "/alias-window-by-hand.png", written);

    // Master cells: chosen, pressed, disabled, without an icon.
    {
        // The rows below keep a plain pointer to this group, so it is declared before them and
        // outlives them.
        AliasRow group;
        group.isFolder = true;
        const auto member = [&](const QString& name, bool enabled, int check) {
            auto r = std::make_shared<AliasRow>();
            r->name = name;
            r->path = root + "/Library/" + name;
            r->isEnabled = enabled;
            r->check = check;
            r->superRow = &group;
            return r;
        };
        // The texts on the left are not drawn. The chosen and disabled looks come from the row's
        // own fields, while "pressed" and "no icon" are compared in the drawing loop.
        const QList<std::pair<QString, AliasRowPtr>> rows{
            {"chosen", member("Holiday 2019 - beach.jpg", true, 1)},
            {"pressed", member("Family dinner.jpg", true, 0)},
            {"disabled", member("Scan 0042.pdf", false, 0)},
            {"no icon", member("Invoice March.pdf", true, 0)}};
        // Four rows of 42 pixels and a margin of 4 above and below make 176. The rows start at y
        // 4, 46, 88 and 130, and the last ends at 172.
        QImage canvas(420, 4 * 42 + 8, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        QBAliasMasterCell cell;
        cell.setFont(QApplication::font());
        QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        {
            // The inner block ends this painter before the icon is handed to the cell.
            QPainter ip(&icon);
            ip.setBrush(QColor(0x4a, 0x8a, 0xd8));
            ip.setPen(QColor(0x2a, 0x5a, 0x98));
            ip.drawRect(QRectF(4.5, 1.5, 23, 29));
            ip.setPen(Qt::white);
            ip.drawLine(9, 9, 23, 9);
            ip.drawLine(9, 14, 23, 14);
            ip.drawLine(9, 19, 19, 19);
        }
        int y = 4;
        for (const auto& [what, row] : rows) {
            const QRect b(0, y, 420, 42);
            cell.setItemDictionary(row.get());
            cell.setImage(what == "no icon" ? QImage() : icon);
            if (what == "pressed")
                cell.trackPress(aliascell::radioButtonRect(b).center(), b);
            cell.draw(p, b, false);
            // One cell object draws all the rows, so a press must be over before the next row. The
            // release point lies far outside the cell, away from the button.
            cell.trackRelease(QPoint(-100, -100), b);
            y += 42;
        }
        // Painting has to end before the image is saved.
        p.end();
        if (canvas.save(shots + "/alias-master-cells.png"))
            written << shots + "/alias-master-cells.png";
        else
            ok = false;
    }
    window.performAction(0);

    // The label sheet: nothing chosen, orange hovered, "none" chosen.
    QObject owner;
    QBColorLabelSheet* labels =
        QBColorLabelSheet::showForItems(all, &host, &owner, QStringLiteral("Give a Finder label to the selected items"));
    waitFor([&] { return labels->isVisible(); });
    labels->adjustSize();
    ok &= save(labels, shots + "/label-sheet-nothing-chosen.png", written);
    QBColorLabelView* view = labels->panel()->labelView();
    // The hover is set by calling the view directly, since there is no real pointer offscreen. It
    // has to be taken back before the next shot, or orange would still be highlighted there.
    view->mouseEntered(QBColorLabelView::orangeTrackRectTag);
    ok &= save(labels, shots + "/label-sheet-hovered.png", written);
    view->mouseExited(QBColorLabelView::orangeTrackRectTag);
    view->labelAction(0);
    ok &= save(labels, shots + "/label-sheet-none-chosen.png", written);
    view->labelAction(6);
    ok &= save(labels, shots + "/label-sheet-red-chosen.png", written);

    for (const QString& w : written)
        QTextStream(stdout) << w << "\n";
    // Clears the global preferences pointer before main's locals, prefs among them, are destroyed.
    SetGlobalPrefs(nullptr);
    return ok ? 0 : 1;
}
