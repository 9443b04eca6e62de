// Reading large and hostile property lists: a binary array of 100,000
// elements (integers, then texts), the same as XML, and the time the hostile
// lists take to be refused. Run by hand: bench_plist_bench [elements]
#include "PlistFixtures.h"

#include "platform/Plist.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace ferrow;

namespace {

// Prints the fastest of the rounds, which is the one least disturbed by other work on the machine.
// A size of -1 marks a refused list, and the error text is then printed in place of the count.
void time(const char* what, const QByteArray& bytes, int rounds = 5)
{
    double best = 1e18;
    QString err;
    qsizetype size = -1;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const QVariant v = plist::fromData(bytes, &err);
        // Nanoseconds to milliseconds: 2,500,000 prints as 2.50. The time is taken before the list
        // is counted, so only the parsing is measured.
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        // A valid value that is not a list counts as 1 element.
        size = v.isValid() ? (v.typeId() == QMetaType::QVariantList ? v.toList().size() : 1) : -1;
    }
    std::printf("%-52s %9lld bytes  %9.2f ms  %s\n", what, static_cast<long long>(bytes.size()), best,
                size >= 0 ? qPrintable(QStringLiteral("%1 elements").arg(size)) : qPrintable("refused: " + err));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0. The dictionary lists take n / 10 rounded down, so below
    // 10 they are empty.
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;

    time("binary array of integers", test::BinaryPlist::integerArray(n));
    QVariantList texts;
    for (int i = 0; i < n; ++i)
        texts.append(QStringLiteral("element number %1").arg(i));
    time("binary array of texts", plist::toData(texts, plist::Format::Binary));
    time("XML array of texts", plist::toData(texts, plist::Format::Xml));
    QVariantList dicts;
    for (int i = 0; i < n / 10; ++i)
        dicts.append(QVariantMap{{"Name", QStringLiteral("Track %1").arg(i)}, {"Track ID", i}, {"Size", 4000000 + i},
                                 {"Location", QStringLiteral("file:///music/track%1.mp3").arg(i)}});
    time("XML array of track dictionaries (n/10)", plist::toData(dicts, plist::Format::Xml));
    time("binary array of track dictionaries (n/10)", plist::toData(dicts, plist::Format::Binary));
    // The hostile lists have fixed sizes that do not follow n, and run for a single round.
    time("binary, 100,000 nested arrays", test::BinaryPlist::nestedArrays(100000), 1);
    time("binary, 24 doubly referenced arrays", test::BinaryPlist::doublyReferencedArrays(24), 1);
    // The text is 15,000,015 bytes long: a million times 7 and 8 for the array tags, and 15 for
    // the plist pair.
    time("XML, 1,000,000 nested arrays",
         "<plist>" + QByteArray("<array>").repeated(1000000) + QByteArray("</array>").repeated(1000000) + "</plist>", 1);
    return 0;
}
