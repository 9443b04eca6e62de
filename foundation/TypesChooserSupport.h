#pragma once
// The multiple-types chooser: the user picks an application, its document
// kinds are listed, and the selected kinds become a type list string
// ('JPEG','TIFF') and an extension list string ("jpg","tif").
//
// The logic runs without a display over two small interfaces that the views
// implement: KindList (the table of kinds) and TagPopup (the popup that
// opened the chooser).
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace ferrow {

class KindList;

// A kind step of the strategy wizard, as delegate of its kind list.
class KindListDelegate {
public:
    virtual ~KindListDelegate() = default;
    // Records tag 7 as the previous popup tag when the popup shows it, then
    // shows (true) or hides (false) the list.
    virtual void showTable(KindList* list, bool showFlag) = 0;
};

// Column title "<string> - [icon] <application> -".
struct ChooserColumnTitle {
    QString text;      // the whole title with U+FFFC where the icon stands
    QImage icon;       // 14 x 14, baseline offset -3
    int iconPosition = -1;
};

// The table that lists the kinds, row i showing kind i.
class KindList {
public:
    virtual ~KindList() = default;
    virtual bool isRowSelected(int row) const = 0;
    virtual int numberOfSelectedRows() const = 0;
    virtual void deselectAll() = 0;
    virtual void reloadData() = 0;
    // Title of the header of the first column: plain and attributed forms.
    virtual QString firstColumnTitle() const = 0;
    virtual void setFirstColumnTitle(const ChooserColumnTitle& title) = 0;
    virtual KindListDelegate* delegate() const = 0;
};

// The popup button that opened the chooser.
class TagPopup {
public:
    virtual ~TagPopup() = default;
    virtual void selectItemWithTag(int tag) = 0;
};

// The context a wizard step hands to the application sheet.
struct ChooserContext {
    KindList* list = nullptr;
    QString string;                 // the list's first column title before the choice
    int oldPopupMenuItemTag = 0;
    TagPopup* popup = nullptr;
};

// What the chooser asks of the file utilities. Each has a default: no kinds,
// empty list strings, no icon.
struct TypesChooserServices {
    // Kind table of a type list string and an extension list string:
    // {kind name: {"types": [...], "extensions": [...]}}.
    std::function<QVariantMap(const QString& types, const QString& extensions)> kindNamesWithTypes;
    // An application's type list string (kind 1) or extension list string (kind 0).
    std::function<QString(const QString& applicationPath, int kindOfType)> multiTypesFromURL;
    // The icon of an item.
    std::function<QImage(const QString& path)> iconForItemPath;

    static TypesChooserServices& shared();
};

class TypesChooserSupport {
public:
    // Return code of a sheet closed by choosing.
    static constexpr int kOKButton = 1;

    const QStringList& kindsArray() const { return kindsArray_; }
    const QVariantMap& kindsDict() const { return kindsDict_; }

    // Replaces the kind table and its sorted list by the kinds of the strings.
    void dataToShowWithTypes(const QString& types, const QString& extensions);
    // Sets the kind table directly (its names sorted literally).
    void setKinds(const QVariantMap& kinds);

    QString typesFromSelection(const KindList& list) const;
    QString extensionsFromSelection(const KindList& list) const;
    // The same walks over another kind table, row i = its i-th key; the own
    // table and list are left as they were.
    QString kindFromSelection(const KindList& list, const QVariantMap& kinds, bool extension) const;

    // The end of the application sheet. applicationPath: the chosen
    // application; closePanel is called once its lists are read; window: the
    // object of "updateContinueBtn".
    void multipleTypesPanelWillEnd(const QString& applicationPath, int returnCode, const ChooserContext& context,
                                   QObject* window, const std::function<void()>& closePanel = {});

private:
    static QString walk(const KindList& list, const QStringList& names, const QVariantMap& kinds, bool extension);

    QStringList kindsArray_;
    QVariantMap kindsDict_;
};

} // namespace ferrow
