/*
 * Joins the paragraphs of six panes into one summary text and moves their style runs to match. A
 * SummaryCollector is reset with start(), stores each answer under its pane number, and reports
 * when the sixth has come; summary() then hands the slots to assembleSummary(). That function
 * parses each pane's run list, shifts the runs by the length of the text before them, and finally
 * tidies the first letter and the ending. The pane colours are a separate lookup by the same pane
 * numbers.
 */
#include "QBZTSummaryText.h"

#include <QStringList>

namespace ferrow {

namespace {
struct Rgb {
    float r, g, b;
};
// Indexed by pane number, so the order of the rows matters.
constexpr Rgb kPaneColors[6] = {
    {0.9724f, 0.4656f, 0.0944f},  // common attributes
    {0.6338f, 0.4921f, 0.0748f},  // files and packages
    {0.5551f, 0.0196f, 0.1456f},  // miscellaneous
    {0.1338f, 0.3937f, 0.9921f},  // music
    {0.0f, 0.0f, 0.0f},           // photo
    {0.2559f, 0.1811f, 0.0551f},  // special
};
} // namespace

void paneColorComponents(int paneNumber, float* red, float* green, float* blue)
{
    const Rgb c = paneNumber >= 0 && paneNumber < 6 ? kPaneColors[paneNumber] : Rgb{0, 0, 0};
    *red = c.r;
    *green = c.g;
    *blue = c.b;
}

QColor paneColor(int paneNumber)
{
    float r, g, b;
    paneColorComponents(paneNumber, &r, &g, &b);
    return QColor::fromRgbF(r, g, b);
}

QList<SummaryRun> parseSummaryRuns(const QString& attributes)
{
    QList<SummaryRun> runs;
    QStringList pieces = attributes.split(QStringLiteral("#_#"));
    // Each run is closed by the separator, so splitting leaves one empty piece at the end:
    // "0,5,1#_#" gives "0,5,1" and "". A last run without its separator is therefore dropped too,
    // and an empty list gives no runs.
    if (!pieces.isEmpty())
        pieces.removeLast();
    for (const QString& piece : pieces) {
        if (piece == QLatin1String("0,0,0"))
            continue;
        const QStringList parts = piece.split(QLatin1Char(','));
        if (parts.size() != 3)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const SummaryRun run{parts[0].toInt(&ok1), parts[1].toInt(&ok2), parts[2].toInt(&ok3)};
        if (ok1 && ok2 && ok3 && run.start >= 0 && run.length >= 0)
            runs.append(run);
    }
    return runs;
}

AssembledSummary assembleSummary(const QList<QVariantMap>& paneSlots)
{
    AssembledSummary out;
    for (int i = 0; i < 6; ++i)
        out.infos.append(QString());
    for (int pane = 0; pane < 6 && pane < paneSlots.size(); ++pane) {
        const QString text = paneSlots[pane].value(QStringLiteral("criteriaString")).toString();
        if (text.isEmpty())
            continue;
        // The pane's text will start here. If the first pane contributes 10 characters and a line
        // feed, the next base is 11, and its run 0,5 becomes 11,5.
        const int base = out.text.size();
        // The run is taken by value because its start is changed below.
        for (SummaryRun run : parseSummaryRuns(paneSlots[pane].value(QStringLiteral("attributes")).toString())) {
            // A run outside its pane's text is dropped, not stretched over another pane.
            if (run.start + run.length > text.size())
                continue;
            run.start += base;
            out.runs.append(run);
        }
        out.text += text + QLatin1Char('\n');
        out.infos.insert(pane, QVariantMap{{QStringLiteral("start"), base}, {QStringLiteral("end"), int(out.text.size())}});
    }
    if (out.text.isEmpty())
        return out;
    // The first letter of the first sentence.
    int first = out.text.indexOf(QLatin1Char('\n')) + 2;
    // The usual text opens with a title line, and the letter sits one character past the line
    // feed: in "Title\n\tname" the line feed is at 5 and the "n" at 7. A text that begins with a
    // character of code 44 or lower is tested at 0 instead, where no lower-case letter can be, so
    // it stays unchanged.
    if (out.text.at(0).unicode() <= 44)
        first = 0;
    // The position can lie past the end when little or nothing follows the first line feed.
    if (first >= 0 && first < out.text.size()) {
        const QChar c = out.text.at(first);
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            out.text[first] = c.toUpper();
    }
    // The last sentence ends with a full stop.
    // A text shorter than that keeps its characters, its line feed becoming
    // ".\n" (a pane's text is never empty, so there is one).
    if (out.text.size() >= 3)
        out.text.replace(out.text.size() - 3, 3, QStringLiteral(".\n"));
    else
        out.text.replace(out.text.size() - 1, 1, QStringLiteral(".\n"));
    return out;
}

void SummaryCollector::start()
{
    slots_ = QList<QVariantMap>(6);
    answers_ = 0;
}

// Every call counts, even with a pane number outside 0 to 5, which is not stored. A second answer
// from one pane replaces the first but still counts, and a missing senderViewTag reads as pane 0.
// Calls after the sixth answer false until start() is called again.
bool SummaryCollector::add(const QVariantMap& userInfo)
{
    const int pane = userInfo.value(QStringLiteral("senderViewTag")).toInt();
    if (pane >= 0 && pane < 6)
        slots_[pane] = userInfo;
    ++answers_;
    return answers_ == 6;
}

} // namespace ferrow
