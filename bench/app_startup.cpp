// Times the start of Ferrow offscreen: from the start of the program to the
// first search window shown, and to its first "jobDidTerminate" (the end of
// the locations list's first build; an empty list stands in for it here,
// answering "jobWillStartup" at once).
//   QT_QPA_PLATFORM=offscreen bench_app_startup [RUNS] [KEY COUNT]
// Each run is a separate launch in a fresh temporary home. With KEY and
// COUNT the home's preferences hold COUNT entries under KEY ("Criteria
// Views" or "Visible basic views", each entry the shape of the key's first
// default entry), written once through the program's property-list writer
// (binary) and copied in before each launch.
#include "GalleryApp.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

namespace {

// A preferences file with count copies of the first default entry of key.
bool writeHugePreferences(const QString& path, const QString& key, int count)
{
    const QVariantList defaults = key == QLatin1String("Criteria Views")
                                      ? QBFerrowAppPreferences::arrayViewsDefaultValue()
                                      : QVariantList{QVariantMap{{QStringLiteral("isVisible"), true},
                                                                 {QStringLiteral("tag"), QStringLiteral("1")},
                                                                 {QStringLiteral("imageName"), QStringLiteral("Image.tif")}}};
    QVariantList huge;
    huge.reserve(count);
    for (int i = 0; i < count; ++i)
        huge.append(defaults.value(0));
    return plist::writeFile(path, QVariantMap{{key, huge}}, plist::Format::Binary);
}

int runOnce(int argc, char** argv)
{
    if (const QString prefs = qEnvironmentVariable("FERROW_BENCH_PREFS"); !prefs.isEmpty()) {
        const QString target = paths::preferencesFile(ids::kApplication);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(prefs, target))
            return 1;
    }
    QElapsedTimer clock;
    clock.start();
    QApplication qapp(argc, argv);
    QBFerrowApp app;
    if (!ferrow::gallery::launchWithViews(app))
        return 1;
    // The stand-in locations list: every window's list is built at once.
    QObject list;
    NotificationCenter::distributed().addObserver(&list, QStringLiteral("jobWillStartup"), {}, [](const Notification& n) {
        NotificationCenter::distributed().post(QStringLiteral("jobDidTerminate"), n.object);
    });
    qint64 shown = -1, terminated = -1;
    QBZTSearchPanel* panel = DocumentController::shared().newDocument()->searchPanel();
    QObject::connect(panel, &QBZTSearchPanel::jobDidTerminate, &qapp, [&] {
        if (terminated < 0)
            terminated = clock.nsecsElapsed();
    });
    auto* window = qobject_cast<QWidget*>(panel->panel());
    while (shown < 0 || terminated < 0) {
        QApplication::processEvents();
        if (shown < 0 && window->isVisible())
            shown = clock.nsecsElapsed();
        if (clock.elapsed() > 10000)
            return 1;
    }
    QTextStream(stdout) << QString::number(shown / 1e6, 'f', 2) << ' ' << QString::number(terminated / 1e6, 'f', 2)
                        << '\n';
    DocumentController::shared().closeAll();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("FERROW_BENCH_CHILD"))
        return runOnce(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    QTemporaryDir prefsDir;
    const QString prefs = prefsDir.path() + QStringLiteral("/prefs.plist");
    if (argc > 3 && !writeHugePreferences(prefs, QString::fromLocal8Bit(argv[2]), atoi(argv[3])))
        return 1;
    QList<double> shownMs, doneMs;
    for (int r = 0; r < runs; ++r) {
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FERROW_BENCH_CHILD"), QStringLiteral("1"));
        if (argc > 3)
            env.insert(QStringLiteral("FERROW_BENCH_PREFS"), prefs);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QString::fromLocal8Bit(argv[0]), {});
        child.waitForFinished(20000);
        const QStringList parts = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (parts.size() != 2)
            continue;
        shownMs.append(parts.at(0).toDouble());
        doneMs.append(parts.at(1).toDouble());
    }
    if (shownMs.isEmpty())
        return 1;
    std::sort(shownMs.begin(), shownMs.end());
    std::sort(doneMs.begin(), doneMs.end());
    QTextStream out(stdout);
    out << "runs " << shownMs.size() << "  (in-process times from the start of main)\n";
    out << "window shown:      median " << shownMs.at(shownMs.size() / 2) << " ms, min " << shownMs.first()
        << " ms, max " << shownMs.last() << " ms\n";
    out << "jobDidTerminate:   median " << doneMs.at(doneMs.size() / 2) << " ms, min " << doneMs.first()
        << " ms, max " << doneMs.last() << " ms\n";
    return 0;
}
