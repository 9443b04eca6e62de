#pragma once
// The read-only text of the criteria summary. Behind each pane's paragraph
// it paints a box framed in the pane's colour with a shaded title band; with
// no paragraph it frames its no-criteria text in grey.
//
// infos: one slot per pane number 0 to 5, each {"start", "end"} (the
// paragraph's range in the text, end exclusive) or "" for a pane without a
// paragraph; only slots 0 to 5 are drawn.
#include "criteria/QBZTSummaryText.h"

#include <QTextEdit>
#include <QVariantList>

namespace ferrow {

class QBZTSearchTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit QBZTSearchTextView(QWidget* parent = nullptr);

    void initializeInfos();
    void addParagraphInfo(const QVariantMap& info, int index);
    void setInfos(const QVariantList& infos);
    QVariantList infos();

    // The body rectangle of the paragraph (start, length); *header gets the
    // rectangle of its title line, grown by 8 points. Both in the document's
    // coordinates; the zero rectangle when the range has no line.
    QRectF rectFromRange(int start, int length, QRectF* header) const;
    // Paints the background and the paragraph boxes (document coordinates).
    void drawViewBackgroundInRect(QPainter& p, const QRectF& dirty);

    // The text shown without criteria.
    void setNoCriteriaText(const QString& text) { noCriteriaText_ = text; }
    QString noCriteriaText() const { return noCriteriaText_; }
    // Shows a joined summary: the styled text and its paragraph infos, or
    // the no-criteria text when it is empty.
    void showSummary(const AssembledSummary& summary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantList infos_;
    bool hasInfos_ = false;
    QVariantList noCriteriaInfos_;
    QString noCriteriaText_;
};

} // namespace ferrow
