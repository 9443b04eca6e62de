// Shows every shared widget and box at both basket sizes.
//   bench_widget_gallery              opens the gallery
//   bench_widget_gallery --shots DIR  writes a PNG of each sample into DIR
//                                     (use QT_QPA_PLATFORM=offscreen)
#include "foundation/ui/WidgetGallery.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i >= 0) {
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_widget_gallery --shots DIR\n";
            return 2;
        }
        const QStringList files = ferrow::WidgetGallery::writeShots(args.at(i + 1));
        QTextStream out(stdout);
        for (const QString& f : files)
            out << f << '\n';
        return files.isEmpty() ? 1 : 0;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ferrow widget gallery"));
    auto* row = new QHBoxLayout(&window);
    row->addWidget(new ferrow::WidgetGallery(false));
    row->addWidget(new ferrow::WidgetGallery(true));
    window.show();
    return app.exec();
}
