/*
 * Turns a chosen application into a table of document kinds, and the rows selected in that table
 * into comma-separated type or extension strings. multipleTypesPanelWillEnd() drives the first
 * half: it asks the services for the application's two list strings, rebuilds the kind table from
 * them, refreshes the list and posts whether anything is selected. The selection methods do the
 * second half through walk(), which relies on row i of the list being name i of the array it is
 * given.
 */
#include "foundation/TypesChooserSupport.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"

#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QFileInfo>

#include <algorithm>

namespace ferrow {

// Built on first call and returned by non-const reference, so a caller can replace single
// functions for the whole process. The users below test each function before calling it, which
// lets one be left empty.
TypesChooserServices& TypesChooserServices::shared()
{
    static TypesChooserServices services{
        [](const QString& types, const QString& extensions) {
            return QBDocumentKinds::kindNamesWithTypes(types, extensions);
        },
        [](const QString& applicationPath, int kindOfType) {
            // The integer becomes a flag: 1 asks for the types, 0 for the extensions.
            return QBFileKinds::multiTypesFromURL(applicationPath, kindOfType != 0);
        },
        [](const QString& path) {
            return QBDocumentKinds::iconOfItem(path, FileRef::fromPath(path), QSize(16, 16));
        },
    };
    return services;
}

void TypesChooserSupport::setKinds(const QVariantMap& kinds)
{
    // The table and its sorted names change together, since walk() looks up each name of the array
    // in the table.
    kindsDict_ = kinds;
    kindsArray_ = kinds.keys();
    // Literal order: character by character, case-sensitive.
    std::sort(kindsArray_.begin(), kindsArray_.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
}

void TypesChooserSupport::dataToShowWithTypes(const QString& types, const QString& extensions)
{
    const auto& services = TypesChooserServices::shared();
    setKinds(services.kindNamesWithTypes ? services.kindNamesWithTypes(types, extensions) : QVariantMap());
}

QString TypesChooserSupport::walk(const KindList& list, const QStringList& names, const QVariantMap& kinds,
                                  bool extension)
{
    QString out;
    for (int i = 0; i < names.size(); ++i) {
        if (!list.isRowSelected(i))
            continue;
        // A name the table lacks gives an empty map and so adds nothing to the result.
        const QVariantMap kind = kinds.value(names.at(i)).toMap();
        const QVariantList values =
            kind.value(extension ? QStringLiteral("extensions") : QStringLiteral("types")).toList();
        for (const QVariant& v : values) {
            // Extensions get their quotes here, while types are added exactly as the table holds
            // them. Selected extensions jpg and tif build "jpg","tif", and the final chop removes
            // the last comma.
            if (extension)
                out += QLatin1Char('"') + v.toString() + QLatin1Char('"');
            else
                out += v.toString();
            out += QLatin1Char(',');
        }
    }
    if (!out.isEmpty())
        out.chop(1);
    return out;
}

QString TypesChooserSupport::typesFromSelection(const KindList& list) const
{
    return walk(list, kindsArray_, kindsDict_, false);
}

QString TypesChooserSupport::extensionsFromSelection(const KindList& list) const
{
    return walk(list, kindsArray_, kindsDict_, true);
}

QString TypesChooserSupport::kindFromSelection(const KindList& list, const QVariantMap& kinds, bool extension) const
{
    // Row i is the i-th key in the table's own order.
    return walk(list, kinds.keys(), kinds, extension);
}

void TypesChooserSupport::multipleTypesPanelWillEnd(const QString& applicationPath, int returnCode,
                                                    const ChooserContext& context, QObject* window,
                                                    const std::function<void()>& closePanel)
{
    // Any code but kOKButton ends here, with the kind table and the list's title unchanged and no
    // notification posted.
    if (returnCode != kOKButton) {
        // Cancelled: the popup shows the choice it had before.
        if (context.popup)
            context.popup->selectItemWithTag(context.oldPopupMenuItemTag);
        if (closePanel)
            closePanel();
        return;
    }
    const QString kept = context.string;
    const auto& services = TypesChooserServices::shared();
    const QString types = services.multiTypesFromURL ? services.multiTypesFromURL(applicationPath, 1) : QString();
    const QString exts = services.multiTypesFromURL ? services.multiTypesFromURL(applicationPath, 0) : QString();
    if (closePanel)
        closePanel();

    KindList* list = context.list;
    if (list) {
        ChooserColumnTitle title;
        const QString appName = QFileInfo(applicationPath).completeBaseName();
        const QString before = kept + QStringLiteral(" - ");
        // The icon's index is the length of the text before it. With "Images" kept and Foo.app
        // chosen, "Images - " has 9 characters, so U+FFFC stands at index 9 of the title.
        title.iconPosition = int(before.size());
        title.text = before + QChar(0xFFFC) + QLatin1Char(' ') + appName + QStringLiteral(" -");
        QImage icon = services.iconForItemPath ? services.iconForItemPath(applicationPath) : QImage();
        if (!icon.isNull())
            icon = icon.scaled(14, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        title.icon = icon;
        list->setFirstColumnTitle(title);
        // Selection goes by row number, so old rows left selected would pick unrelated kinds in
        // the new table.
        list->deselectAll();
    }
    // Has to come before the list is shown and reloaded, as a list that takes its rows from
    // kindsArray() would otherwise display the previous application's kinds.
    dataToShowWithTypes(types, exts);
    if (list) {
        if (KindListDelegate* d = list->delegate())
            d->showTable(list, true);
        list->reloadData();
    }
    // Read after the reload, so it reflects the new rows; without a list it is false, and the
    // notification is still posted.
    const bool enable = list && list->numberOfSelectedRows() > 0;
    NotificationCenter::local().post(QStringLiteral("updateContinueBtn"),
                                     window ? ObjectRegistry::idString(window) : QString(),
                                     {{QStringLiteral("enable"), enable}});
}

} // namespace ferrow
