// Shots of a search started from the search window: the status line with a
// message, the drawer with the criteria summary and a criteria-set note, and
// the result window that a real search over a small temporary tree opens.
//   bench_search_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
// Runs in a temporary home, so the user's preferences are not touched.
#include "GalleryApp.h"
#include "GalleryShots.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "results/QBZTResultPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

using namespace ferrow;
using ferrow::gallery::shot;
using namespace ferrow::searchkeys;

namespace {
void settle(int ms = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}


void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}
} // namespace

int main(int argc, char** argv)
{
    ferrow::gallery::GalleryHome home;
    QApplication qapp(argc, argv);
    const std::optional<QString> shotsArg = ferrow::gallery::requiredShotsFolder(qapp.arguments(), "bench_search_gallery");
    if (!shotsArg)
        return 2;
    const QString dir = *shotsArg;
    QBFerrowApp app;
    if (!ferrow::gallery::launchWithViews(app))
        return 1;
    app.preferences()->setObject(false, QStringLiteral("Is basic search"));
    QStringList written;

    // A small tree: two pairs of equal files and a lonely one.
    const QString root = home.path() + QStringLiteral("/Photos to sort");
    writeFile(root + QStringLiteral("/2019/beach.jpg"), QByteArray(6000, 'b'));
    writeFile(root + QStringLiteral("/copy/beach.jpg"), QByteArray(6000, 'b'));
    writeFile(root + QStringLiteral("/2019/notes.txt"), QByteArray("shopping list\n"));
    writeFile(root + QStringLiteral("/old/notes.txt"), QByteArray("shopping list\n"));
    writeFile(root + QStringLiteral("/old/lonely.txt"), QByteArray("only me"));

    QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
    auto* window = qobject_cast<QBZTSearchWindow*>(p->panel());
    settle();
    p->waitUntilLoadedTerminated();
    settle();
    // Same name and same content in the panes.
    QVariantMap criteria = QBZTSearchPanel::emptyCriteria();
    criteria.insert(QStringLiteral("isName"), true);
    criteria.insert(QStringLiteral("nameStruct"), QVariantMap{{QStringLiteral("isSame"), true}});
    criteria.insert(QStringLiteral("isContent"), true);
    criteria.insert(QStringLiteral("contentStruct"), QVariantMap{{QStringLiteral("isData"), true}});
    p->initializeUpdateVarsViews();
    p->mainCriteriaView()->setControlsValueFromCriteria(criteria);
    settle();
    p->waitUntilUpdateTerminated();
    settle(200);
    // Panes that have no summary of their own yet answer with an empty one.
    if (p->drawer()->countViews() < 6)
        for (int tag : {kMusicPane, kPhotoPane})
            NotificationCenter::distributed().post(QStringLiteral("justUpdateSummaryField"), p->windowIdString(),
                                                   {{QStringLiteral("senderViewTag"), tag},
                                                    {QStringLiteral("criteriaString"), QString()},
                                                    {QStringLiteral("attributes"), QStringLiteral("0,0,0#_#")}});
    settle();
    p->drawer()->addNote(QByteArrayLiteral("<p><i>Note of this criteria set:</i> run it on the photo "
                                           "folders before each backup.</p>"));
    p->installInfoTimer(QStringLiteral("No_Criteria"));
    window->adjustSize();
    settle(200);
    written << shot(window, dir, QStringLiteral("search_status_and_drawer"));

    // The search itself, pressed on the window's Search button.
    p->setListToScanSource([root](QVariantMap& dict, bool) {
        dict.insert(kListToScan, QVariantList{QVariantMap{{kPath, root},
                                                          {kName, QDir(root).dirName()},
                                                          {kExcluded, QVariantList()},
                                                          {kIsDisk, false},
                                                          {kIsAppSupport, false}}});
        dict.insert(kIsMail, false);
        return true;
    });
    QPointer<QBZTResultPanel> opened;
    QObject::connect(p, &QBZTSearchPanel::resultWindowOpened, p, [&](QBZTResultPanel* r) { opened = r; });
    window->searchButton()->setEnabled(true);
    window->searchButton()->click();
    QElapsedTimer t;
    t.start();
    while (p->attentionRequests() == 0 && t.elapsed() < 20000)
        settle(20);
    settle(500);
    if (opened && opened->view())
        written << shot(qobject_cast<QWidget*>(opened->view()->windowObject()), dir,
                        QStringLiteral("search_result_window"));
    else
        written << QString();

    QTextStream out(stdout);
    int failed = 0;
    for (const QString& f : written) {
        if (f.isEmpty())
            ++failed;
        else
            out << f << '\n';
    }
    return failed ? 1 : 0;
}
