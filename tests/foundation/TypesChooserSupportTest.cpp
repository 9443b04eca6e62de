#include "foundation/TypesChooserSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace ferrow;

namespace {

// A kind list that records what is done to it.
class FakeList : public KindList {
public:
    QSet<int> selected;
    // One log for three different calls, so that a test can check their order as well as their
    // number.
    QStringList log;
    QString title = QStringLiteral("Kinds");
    ChooserColumnTitle attributed;
    // Null unless a test sets it, so the test of the application without documents also runs the
    // accept path with no delegate.
    KindListDelegate* del = nullptr;

    bool isRowSelected(int row) const override { return selected.contains(row); }
    int numberOfSelectedRows() const override { return int(selected.size()); }
    void deselectAll() override
    {
        // The selection is really emptied here, so a row count taken afterwards is 0. The "enable"
        // check below depends on that.
        selected.clear();
        log << "deselect";
    }
    void reloadData() override { log << "reload"; }
    QString firstColumnTitle() const override { return title; }
    void setFirstColumnTitle(const ChooserColumnTitle& t) override
    {
        attributed = t;
        log << "title";
    }
    KindListDelegate* delegate() const override { return del; }
};

class FakeDelegate : public KindListDelegate {
public:
    QList<bool> calls;
    void showTable(KindList*, bool show) override { calls << show; }
};

class FakePopup : public TagPopup {
public:
    // -1 stands for "never told to select": the tests only pass the tags 3, 7 and 1.
    int selectedTag = -1;
    void selectItemWithTag(int tag) override { selectedTag = tag; }
};

QVariantMap kind(const QStringList& types, const QStringList& exts)
{
    QVariantMap m;
    // An empty list leaves its key out altogether, so "Photoshop" has no "types" entry rather than
    // an empty one.
    if (!types.isEmpty())
        m["types"] = types;
    if (!exts.isEmpty())
        m["extensions"] = exts;
    return m;
}

// Kinds of a picture application.
QVariantMap pictureKinds()
{
    // QVariantMap sorts by key, so rows do not follow the order written here: "TIFF image" is
    // written second but becomes row 3.
    return {
        {"JPEG image", kind({"'JPEG'"}, {"jpg", "jpeg"})},
        {"TIFF image", kind({"'TIFF'", "'TIF '"}, {"tif"})},
        {"Photoshop", kind({}, {"psd"})},
        {"Raw", kind({"'RAW '"}, {})},
    };
}

// Copies the shared callbacks on entry and puts them back on every way out, including the early
// return of a failed ASSERT. The tests install lambdas that capture locals by reference, which
// would dangle if they stayed installed.
class ServicesGuard {
public:
    ServicesGuard() : saved_(TypesChooserServices::shared()) {}
    ~ServicesGuard() { TypesChooserServices::shared() = saved_; }

private:
    TypesChooserServices saved_;
};

} // namespace

TEST(TypesChooserSupport, SelectionsBecomeTypeAndExtensionStrings)
{
    TypesChooserSupport chooser;
    chooser.setKinds(pictureKinds());
    // Literal order: "JPEG image", "Photoshop", "Raw", "TIFF image".
    ASSERT_EQ(chooser.kindsArray(), QStringList({"JPEG image", "Photoshop", "Raw", "TIFF image"}));
    FakeList list;
    // Rows 0 and 3 are "JPEG image" and "TIFF image". The expected strings follow row order
    // although a QSet has none, and the TIFF kind gives two types but one extension.
    list.selected = {0, 3};
    EXPECT_EQ(chooser.typesFromSelection(list), "'JPEG','TIFF','TIF '");
    EXPECT_EQ(chooser.extensionsFromSelection(list), "\"jpg\",\"jpeg\",\"tif\"");

    // Kinds without types or without extensions add nothing to that string.
    list.selected = {1};
    EXPECT_EQ(chooser.typesFromSelection(list), "");
    EXPECT_EQ(chooser.extensionsFromSelection(list), "\"psd\"");
    list.selected = {2};
    EXPECT_EQ(chooser.typesFromSelection(list), "'RAW '");
    EXPECT_EQ(chooser.extensionsFromSelection(list), "");

    list.selected = {};
    EXPECT_EQ(chooser.typesFromSelection(list), "");
    EXPECT_EQ(chooser.extensionsFromSelection(list), "");
}

TEST(TypesChooserSupport, LiteralOrderIsCaseSensitive)
{
    TypesChooserSupport chooser;
    // Comparison is by character code, B (66), Z (90), a (97), b (98), so capitals come before all
    // small letters.
    chooser.setKinds({{"b", QVariantMap()}, {"B", QVariantMap()}, {"a", QVariantMap()}, {"Z", QVariantMap()}});
    EXPECT_EQ(chooser.kindsArray(), QStringList({"B", "Z", "a", "b"}));
}

TEST(TypesChooserSupport, AnotherKindTableLeavesTheOwnOneAlone)
{
    TypesChooserSupport chooser;
    chooser.setKinds(pictureKinds());
    const QVariantMap other{{"Movie", kind({"'MooV'"}, {"mov"})}, {"Audio", kind({"'AIFF'"}, {"aif"})}};
    FakeList list;
    list.selected = {1};   // second key of the other table: "Movie"
    // The last argument picks the string: false gives types, true gives extensions. Had the
    // chooser used its own table, row 1 would be "Photoshop" and give "" and "psd".
    EXPECT_EQ(chooser.kindFromSelection(list, other, false), "'MooV'");
    EXPECT_EQ(chooser.kindFromSelection(list, other, true), "\"mov\"");
    EXPECT_EQ(chooser.kindsArray().size(), 4);
    EXPECT_EQ(chooser.kindsDict(), pictureKinds());
}

TEST(TypesChooserSupport, ChosenApplicationFillsTheListAndUpdatesContinue)
{
    ServicesGuard guard;
    QStringList asked;
    auto& services = TypesChooserServices::shared();
    services.multiTypesFromURL = [&](const QString& app, int k) {
        // Records the application with the number asked for, 1 for types and 0 for extensions, so
        // both questions and their order can be checked.
        asked << QStringLiteral("%1:%2").arg(app).arg(k);
        return k == 1 ? QStringLiteral("'JPEG','TIFF'") : QStringLiteral("\"jpg\",\"tif\"");
    };
    services.kindNamesWithTypes = [](const QString& types, const QString& exts) {
        // Answers only if each string arrives in its own argument. Swapped arguments would give an
        // empty table and fail the count of four kinds.
        return types.contains("JPEG") && exts.contains("jpg") ? pictureKinds() : QVariantMap();
    };
    services.iconForItemPath = [](const QString&) {
        // Larger than the 14 by 14 expected in the title, so the test notices if the icon is not
        // scaled.
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(Qt::red);
        return img;
    };

    QObject window;
    QVariantMap info;
    int posts = 0;
    QObject observer;
    NotificationCenter::local().addObserver(&observer, "updateContinueBtn", ObjectRegistry::idString(&window),
                                            [&](const Notification& n) {
                                                info = n.userInfo;
                                                ++posts;
                                            });
    FakeList list;
    FakeDelegate del;
    list.del = &del;
    // Starts with a selected row, otherwise "enable" would be false whether or not the list was
    // deselected first.
    list.selected = {0};
    FakePopup popup;
    bool closed = false;
    TypesChooserSupport chooser;
    chooser.multipleTypesPanelWillEnd("/usr/share/applications/Viewer.app", 1, {&list, "Kinds", 3, &popup}, &window,
                                      [&] { closed = true; });

    EXPECT_EQ(asked, QStringList({"/usr/share/applications/Viewer.app:1", "/usr/share/applications/Viewer.app:0"}));
    EXPECT_TRUE(closed);
    EXPECT_EQ(chooser.kindsArray().size(), 4);
    // U+FFFC is the object replacement character, which holds the icon's place in the text. "Kinds
    // - " is 8 characters long, hence icon position 8.
    EXPECT_EQ(list.attributed.text, QStringLiteral("Kinds - ") + QChar(0xFFFC) + " Viewer -");
    EXPECT_EQ(list.attributed.iconPosition, 8);
    EXPECT_EQ(list.attributed.icon.size(), QSize(14, 14));
    // Deselected before the reload, so "enable" reflects the empty selection.
    EXPECT_EQ(list.log, QStringList({"title", "deselect", "reload"}));
    EXPECT_EQ(del.calls, QList<bool>({true}));
    EXPECT_EQ(popup.selectedTag, -1);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(info.value("enable"), false);
}

TEST(TypesChooserSupport, CancelPutsThePopupBackAndLeavesTheList)
{
    ServicesGuard guard;
    bool asked = false;
    TypesChooserServices::shared().multiTypesFromURL = [&](const QString&, int) {
        asked = true;
        return QString();
    };
    TypesChooserSupport chooser;
    chooser.setKinds(pictureKinds());
    FakeList list;
    list.selected = {2};
    FakePopup popup;
    QObject window;
    int posts = 0;
    QObject observer;
    NotificationCenter::local().addObserver(&observer, "updateContinueBtn", {}, [&](const Notification&) { ++posts; });
    // With result 0 the popup gets back the tag passed in, 7. No closing callback is given, so
    // that argument is optional.
    chooser.multipleTypesPanelWillEnd("/x/App", 0, {&list, "Kinds", 7, &popup}, &window);
    EXPECT_EQ(popup.selectedTag, 7);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(list.log.isEmpty());
    EXPECT_EQ(list.selected, QSet<int>({2}));
    EXPECT_EQ(chooser.kindsArray().size(), 4);
    EXPECT_EQ(posts, 0);
}

TEST(TypesChooserSupport, ApplicationWithoutDocumentsGivesAnEmptyList)
{
    ServicesGuard guard;
    TypesChooserServices::shared().multiTypesFromURL = [](const QString&, int) { return QString(); };
    TypesChooserServices::shared().kindNamesWithTypes = [](const QString&, const QString&) { return QVariantMap(); };
    TypesChooserSupport chooser;
    chooser.setKinds(pictureKinds());
    FakeList list;
    // Popup, window and closing callback are all missing here, and accepting must cope with that.
    chooser.multipleTypesPanelWillEnd("/x/Empty", 1, {&list, "Kinds", 1, nullptr}, nullptr);
    // The four kinds set before must be replaced even when the answer is empty, or the list would
    // show another application's kinds.
    EXPECT_TRUE(chooser.kindsArray().isEmpty());
    EXPECT_EQ(chooser.typesFromSelection(list), "");
}
