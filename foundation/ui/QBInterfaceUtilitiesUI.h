#pragma once
// The parts of the interface utilities that work on widgets: the open panels
// for folders and for one file of given types, the saved-types popup and the
// Label menu. Main thread only.
#include "foundation/QBInterfaceUtilities.h"

#include <QStringList>
#include <QVariant>

#include <functional>

class QComboBox;
class QMenu;
class QWidget;

namespace ferrow {

class QBOpenPanel;

class QBInterfaceUtilitiesUI {
public:
    // The end of a panel: the panel (deleted after the handler returns), the
    // return code (1 OK, 0 cancel) and the context given when it was opened.
    using PanelEnd = std::function<void(QBOpenPanel* panel, int returnCode, const QVariant& contextInfo)>;

    // Several folders (new ones may be made); with includeSmartFolder also
    // "savedSearch" files. With a window the panel is a sheet on it and the
    // caller goes on; without one it runs modally and the handler is called
    // before this returns. promptKey: a main-table key, or empty for none.
    static QBOpenPanel* askForDirectories(const PanelEnd& didEnd, QWidget* window, const QString& promptKey,
                                          bool includeSmartFolder);
    // Exactly one file of the given types (["app"] picks an application: a
    // .desktop entry). With a window userInfo comes back as the handler's
    // context; without one the context is empty.
    static QBOpenPanel* askForTypes(const PanelEnd& didEnd, QWidget* window, const QStringList& types,
                                    const QString& promptKey, const QVariant& userInfo = {});
    // The file suffixes a list of types allows.
    static QStringList suffixesForTypes(const QStringList& types);

    // Rebuilds the saved groups of a pull-down: keeps the first item and the
    // last six, and puts one item per group of the preference dictionary
    // under key between them (ascending, case-insensitive), titled with the
    // group name's localized text and carrying the name as its data.
    static void setupTypesPopupMenu(QMenu* menu, const QString& key);
    static void setupTypesPopupMenu(QComboBox* popup, const QString& key);
    // The same from a given dictionary.
    static void setupTypesPopupMenu(QMenu* menu, const QVariantMap& savedTypes);
    static void setupTypesPopupMenu(QComboBox* popup, const QVariantMap& savedTypes);

    // Gives the menu items at indexes 2 to 8 the seven Finder labels' names
    // and images. An entry without an image is drawn as a swatch of its
    // colour; without either, its item stays as it was.
    static void setupLabelMenu(QMenu* menu);
    static void setupLabelMenu(QMenu* menu, const QList<QBInterfaceUtilities::LabelMenuEntry>& entries);
};

} // namespace ferrow
