// Shows the Common attributes, Files and packages, Miscellaneous and Special
// panes as the search window builds them, fresh and with criteria:
//   - Common attributes with its boxes open: a name and a date range;
//   - Files and packages with the size rows (a range and a data-fork row)
//     and the content box;
//   - Miscellaneous under the mask of an image library;
//   - Special with its search on.
//
//   bench_panes_gallery              opens the samples
//   bench_panes_gallery --shots DIR  writes a PNG of each into DIR
//                                    (use QT_QPA_PLATFORM=offscreen)
#include "criteria/QBZTCommonView.h"
#include "criteria/QBZTCriteriaPaneLoaders.h"
#include "criteria/QBZTFileView.h"
#include "criteria/QBZTOtherCommonView.h"
#include "criteria/QBZTSpecialCriteriaView.h"
#include "criteria/ui/QBZTCriteriaPaneView.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "foundation/GlobalState.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/QBDateUtilities.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTextStream>

using namespace ferrow;

namespace {

// The width passed to all four loaders. The window that shows the samples is 40 wider, 940.
constexpr int kPaneWidth = 900;

// The date criteria below are passed as text in the short format of the locale, so the same day
// can give different strings on different machines.
QString shortDate(const QDate& day)
{
    return QBDateUtilities::sharedControl().localeFormattedDateStringWithDate(day.startOfDay(), QBDateStyleShort);
}

// The name becomes the stem of the PNG file. The pane is only pointed to; it belongs to one of the
// Window objects in main.
struct Sample {
    QString name;
    QBZTCriteriaSuperview* pane;
};

// One window's worth of the four panes.
struct Window {
    // A bare QObject that stands in for a search window. Its id is the address of the
    // notifications below, which is how several sets of panes can live side by side and be filled
    // separately.
    QObject window;
    QBZTCriteriaSuperview* common;
    QBZTCriteriaSuperview* files;
    QBZTCriteriaSuperview* misc;
    QBZTCriteriaSuperview* special;

    Window()
    {
        common = QBZTCommonAttributesCntrl::initWithWidth(kPaneWidth);
        files = QBZTFilesPackagesCntrl::initWithWidth(kPaneWidth);
        misc = QBZTMiscellaneousCntrl::initWithWidth(kPaneWidth);
        special = QBZTSpecialCntrl::initWithWidth(kPaneWidth);
        for (QBZTCriteriaSuperview* p : {common, files, misc, special})
            p->setWindow(&window);
        // Posted once all four panes know their window. Here the sender is the application and the
        // window's id travels in the map; restore and libraries pass that id as the sender
        // instead.
        NotificationCenter::distributed().post("installSummaryNotification", ids::kApplication,
                                               {{"window", ObjectRegistry::idString(&window)}});
        // Several rounds, so that work queued by the notification, and work which that queues in
        // turn, can run before the caller goes on.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The criteria reach the panes through the local notification centre and not by direct calls,
    // so one map serves the four panes of this window.
    void restore(const QVariantMap& criteria)
    {
        NotificationCenter::local().post("setControlsValueFromDictionary", ObjectRegistry::idString(&window), criteria);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The same flag fills isImage and isChecked, so false stands for the library being unticked.
    // Unlike restore, this runs no events afterwards.
    void libraries(bool image)
    {
        NotificationCenter::local().post("appsSupportWasTouched", ObjectRegistry::idString(&window),
                                         {{"type", "isIPhoto"}, {"isImage", image}, {"isMusic", false},
                                          {"isMail", false}, {"isChecked", image}});
    }
};

// Needs both sides of a pane: the view that holds the rows and the built-in pane that answers the
// triangles. If either cast fails, nothing is opened and nothing is reported.
void openBoxes(QBZTCriteriaSuperview* pane)
{
    auto* view = qobject_cast<QBZTCriteriaPaneView*>(pane->view());
    auto* builtIn = dynamic_cast<QBZTBuiltInPane*>(pane);
    if (!view || !builtIn)
        return;
    for (const auto& row : view->rows()) {
        // The box is opened in the view first, then the pane's action is run with the row's
        // control, as no click does it here.
        view->setBoxOpen(row.triangle->tag(), true);
        builtIn->trianglesActionFromView(row.triangleControl);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallCriteriaPaneViews();
    const QStringList args = app.arguments();
    // The number of bytes in one size unit step, widened to 64 bits before the products below.
    // With a divider of 1000, 2 * D * D is 2,000,000 with scale 2, and 64 * D is 64,000 with scale
    // 1: the scale matches the number of times D is multiplied in.
    const quint64 D = quint64(SizeDivider());

    Window fresh;
    Window filled;
    const QDate today = QDate::currentDate();
    // A flag switches each criterion on and its struct holds the settings. The modified range runs
    // from one year ago to today; addYears falls back to the last valid day, so 29 February 2024
    // starts at 28 February 2023. The created row uses isSame and therefore gives no item or
    // dates, and the extensions are a quoted list in one string.
    filled.restore({
        {"isName", true},
        {"nameStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 2}, {"string", "Invoice"},
                                   {"extensionIsExcluded", true}, {"isExcludeExpression", true},
                                   {"separators", "_-"}, {"differences", "0123456789"}}},
        {"isModified", true},
        {"modifiedStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 7},
                                       {"date", shortDate(today.addYears(-1))}, {"betweenDate", shortDate(today)}}},
        {"isCreated", true},
        {"createdStruct", QVariantMap{{"isSame", true}, {"isUnique", false}}},
        {"isExtension", true},
        {"extensionStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 1},
                                        {"string", "\"pdf\",\"ps\""}}},
        {"isSize", true},
        {"sizeStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"isCustomTotal", false},
                                   {"isCustomData", true}, {"whichDataItem", 4}, {"dataSize", 2 * D * D},
                                   {"dataBSize", 40 * D * D}, {"sizeDScale", 2}, {"isCustomRes", true},
                                   {"whichResItem", 2}, {"resSize", 64 * D}, {"sizeRScale", 1}}},
        {"isContent", true},
        {"contentStruct", QVariantMap{{"isData", false}, {"isRes", false}, {"skipData", true}, {"skipRes", false}}},
        {"isLabel", true},
        {"labelStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 12}}},
        {"isPermissions", true},
        {"permissionsStruct", QVariantMap{{"whichItem", 5}}},
        {"isLocked", true},
        {"lockedStruct", QVariantMap{{"whichItem", 1}}},
    });
    // The special search in a window of its own: it would disable the others.
    Window special;
    special.restore({{"isSpecial", true}, {"specialStruct", QVariantMap{{"whichItem", 2}}}});
    // Sent to the filled window only, so the fresh Miscellaneous pane keeps its unmasked look for
    // comparison.
    filled.libraries(true);
    for (QBZTCriteriaSuperview* p : {filled.common, filled.files})
        openBoxes(p);
    // The same fresh Files pane with its size box open, to see the rows unset.
    openBoxes(fresh.files);

    // Fresh and filled samples alternate, pane by pane. The last one comes from the third window,
    // because the special search is on only there.
    const QList<Sample> samples{{"pane_common_fresh", fresh.common},       {"pane_common_date_range", filled.common},
                                {"pane_files_fresh_open", fresh.files},    {"pane_files_size_rows", filled.files},
                                {"pane_misc_fresh", fresh.misc},           {"pane_misc_library_mask", filled.misc},
                                {"pane_special_fresh", fresh.special},     {"pane_special_on", special.special}};

    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i >= 0) {
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_panes_gallery --shots DIR\n";
            return 2;
        }
        const QDir dir(args.at(i + 1));
        QDir().mkpath(dir.path());
        QTextStream out(stdout);
        int written = 0;
        for (const Sample& s : samples) {
            // A view that is not a widget is skipped but still counts in samples.size(), so the
            // run then ends with 1.
            auto* w = qobject_cast<QWidget*>(s.pane->view());
            if (!w)
                continue;
            w->show();
            for (int k = 0; k < 3; ++k)
                QApplication::processEvents();
            // Done after the events have run, with the frame the pane has by then. Only the size
            // of the frame is used; its origin is replaced by 0, 0.
            w->setGeometry(QRect(QPoint(0, 0), s.pane->frame().size()));
            QApplication::processEvents();
            const QString path = dir.filePath(s.name + QStringLiteral(".png"));
            if (w->grab().save(path)) {
                out << path << "  " << s.pane->frame().width() << "x" << s.pane->frame().height() << '\n';
                ++written;
            }
        }
        return written == samples.size() ? 0 : 1;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ferrow criteria panes"));
    auto* scroll = new QScrollArea(&window);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    for (const Sample& s : samples)
        if (auto* w = qobject_cast<QWidget*>(s.pane->view())) {
            // The layout would otherwise stretch or squeeze the view; the pane's frame decides its
            // size.
            w->setFixedSize(s.pane->frame().size());
            column->addWidget(w);
        }
    // Set after the column is filled: the scroll area needs the widget's layout in place when it
    // takes it, and it sizes the widget from that layout. It also becomes the owner of inner.
    scroll->setWidget(inner);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(scroll);
    window.resize(kPaneWidth + 40, 800);
    window.show();
    return app.exec();
}
