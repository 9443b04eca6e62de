#pragma once
// The whole criteria summary of a search window, joined from the six panes'
// paragraphs ("justUpdateSummaryField" user information), and the pane
// colours its boxes are framed in.
//
// A pane's "attributes" list runs "start,length,kind#_#" in UTF-16 units of
// its text: kind 1 the pane title, 2 an invalid criterion, "0,0,0" nothing.
#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow {

// The colour of pane number 0 to 5 (common, files, miscellaneous, music,
// photo, special); black for any other number.
QColor paneColor(int paneNumber);
void paneColorComponents(int paneNumber, float* red, float* green, float* blue);

struct SummaryRun {
    int start = 0;
    int length = 0;
    int kind = 0;
    bool operator==(const SummaryRun& o) const { return start == o.start && length == o.length && kind == o.kind; }
};

// The styled runs of a range list; "0,0,0" and malformed pieces are left out.
QList<SummaryRun> parseSummaryRuns(const QString& attributes);

struct AssembledSummary {
    QString text;               // empty when no pane has a paragraph
    QList<SummaryRun> runs;     // positions in text
    QVariantList infos;         // six paneSlots: {"start", "end"} or ""
};

// Joins the paragraphs of the panes 0 to 5 (paneSlots indexed by pane number):
// each non-empty pane text and a line feed; the first sentence's first
// letter capitalised (ASCII a to z only); the last ",\n\n" becomes ".\n".
AssembledSummary assembleSummary(const QList<QVariantMap>& paneSlots);

// Collects the six answers of one rebuild: "startUpdateSummaryField"
// resets, each "justUpdateSummaryField" fills its slot, and the summary is
// ready on the sixth answer.
class SummaryCollector {
public:
    void start();
    // Answers true when this answer was the sixth since the start.
    bool add(const QVariantMap& userInfo);
    AssembledSummary summary() const { return assembleSummary(slots_); }
    int answers() const { return answers_; }

private:
    QList<QVariantMap> slots_{6};
    int answers_ = 0;
};

} // namespace ferrow
