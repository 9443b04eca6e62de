/*
 * Shows the criteria summary as styled text and paints the boxes behind its paragraphs.
 * showSummary puts the text in, styles its runs and then hands over the paragraph ranges; each
 * paint turns those ranges into rectangles through rectFromRange, so the boxes follow a new layout
 * or width without being stored. The ranges are character positions in the text on show, so text
 * and infos have to change together. Painting works in document coordinates, and the text is drawn
 * last, over the boxes.
 */
#include "QBZTSearchTextView.h"

#include "foundation/DrawingHelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace ferrow {

namespace {

// The rectangle of the line holding the character at pos (document coordinates).
QRectF lineRectAt(const QTextDocument* doc, int pos)
{
    // A position outside the text, or one without a line, gives the null rectangle, which
    // rectFromRange takes as nothing to frame.
    const QTextBlock block = doc->findBlock(pos);
    if (!block.isValid() || !block.layout())
        return {};
    // Lays the block out when it has not been yet.
    doc->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(pos - block.position());
    if (!line.isValid())
        return {};
    QRectF r = line.rect();
    // A line's rectangle counts from its block's layout, so the layout's position is added to
    // reach document coordinates. Left edge and width are then replaced by those of the whole
    // text, so that a short centred title still gets a band across the view.
    r.translate(layout->position());
    r.setLeft(0);
    r.setWidth(doc->textWidth() > 0 ? doc->textWidth() : doc->size().width());
    return r;
}

} // namespace

QBZTSearchTextView::QBZTSearchTextView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(true);
    // setReadOnly picks interaction flags of its own, so these have to follow it. Selecting by
    // keyboard would bring a caret, which the cursor width of 0 below hides.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // The view paints its own background; the text is drawn over it.
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(8);
    setViewportMargins(0, 4, 0, 0);
    setCursorWidth(0);
}

void QBZTSearchTextView::initializeInfos()
{
    infos_.clear();
    for (int i = 0; i < 6; ++i)
        infos_.append(QString());
    hasInfos_ = true;
}

void QBZTSearchTextView::addParagraphInfo(const QVariantMap& info, int index)
{
    if (!hasInfos_)
        initializeInfos();
    // Inserts and does not replace: entries from index on move up by one. Adding in ascending
    // order keeps the earlier entries in their slots.
    infos_.insert(qBound(0, index, int(infos_.size())), info);
    viewport()->update();
}

void QBZTSearchTextView::setInfos(const QVariantList& infos)
{
    infos_ = infos;
    hasInfos_ = true;
    viewport()->update();
}

QVariantList QBZTSearchTextView::infos()
{
    if (!hasInfos_)
        initializeInfos();
    return infos_;
}

QRectF QBZTSearchTextView::rectFromRange(int start, int length, QRectF* header) const
{
    const QTextDocument* doc = document();
    const int count = doc->characterCount();
    if (length <= 0 || start < 0 || start >= count)
        return {};
    QRectF title = lineRectAt(doc, start);
    // The last line of the paragraph: the line of its last visible character
    // (the paragraph ends with line feeds).
    int last = qMin(start + length, count) - 1;
    // Stops at start at the latest, so a range of nothing but spaces ends on its title line.
    while (last > start && doc->characterAt(last).isSpace())
        --last;
    QRectF lastLine = lineRectAt(doc, last);
    if (title.width() <= 0 || lastLine.width() <= 0)
        return {};
    title.setHeight(title.height() + 8.0);
    if (header)
        *header = title;
    const qreal top = title.bottom();
    // Keeps the body at least 4 high when the paragraph has just its title line. With that line at
    // 10 to 25, the grown title ends at 33 and the text plus 6 at 31, so the body runs from 33 to
    // 37.
    const qreal bottom = qMax(lastLine.bottom() + 6.0, top + 4.0);
    return QRectF(lastLine.x(), top, lastLine.width(), bottom - top);
}

void QBZTSearchTextView::drawViewBackgroundInRect(QPainter& p, const QRectF& dirty)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(dirty, greyColor(0.97));
    const qreal inset = 4.0;
    auto shadeHeader = [&](const QRectF& h) {
        p.save();
        p.setClipRect(h);
        // The shading helper reasons with y upward over its own rectangle.
        p.translate(h.x(), h.y() + h.height());
        p.scale(1, -1);
        DrawLigthGrayShadingForContext(p, 0, 0, h.width(), h.height(), true);
        p.restore();
    };
    bool any = false;
    for (int slot = 0; slot < 6 && slot < infos_.size(); ++slot) {
        const QVariantMap info = infos_[slot].toMap();
        if (info.isEmpty())
            continue;
        // Set before the range is looked up, so an entry whose range has no line still keeps the
        // grey no-criteria frame away.
        any = true;
        const int start = info.value(QStringLiteral("start")).toInt();
        const int end = info.value(QStringLiteral("end")).toInt();
        QRectF h;
        QRectF b = rectFromRange(start, end - start, &h);
        if (b.isNull())
            continue;
        h.adjust(inset, 0, -inset, 0);
        b.adjust(inset, 0, -inset, 0);
        p.fillRect(b, greyColor(0.92));
        shadeHeader(h);
        QColor frame = paneColor(slot);
        frame.setAlphaF(0.4f);
        QPen pen(frame);
        pen.setWidthF(1.0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards puts the one-pixel pen on whole pixels instead of across two.
        p.drawRect(h.united(b).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (!any) {
        if (noCriteriaInfos_.isEmpty())
            noCriteriaInfos_.append(QVariantMap{{QStringLiteral("start"), 0},
                                                {QStringLiteral("end"), document()->characterCount() - 1}});
        const QVariantMap info = noCriteriaInfos_.first().toMap();
        QRectF h;
        const QRectF b = rectFromRange(0, info.value(QStringLiteral("end")).toInt(), &h);
        if (!h.isNull()) {
            h.adjust(inset, 0, -inset, 0);
            shadeHeader(h);
            QPen pen(greyColor(0.86));
            pen.setWidthF(1.0);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QRectF frame = b.isNull() ? h : h.united(b.adjusted(inset, 0, -inset, 0));
            p.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    p.restore();
}

void QBZTSearchTextView::showSummary(const AssembledSummary& summary)
{
    // Blank slots first: with an empty summary they stay blank, which makes the painting choose
    // the no-criteria frame.
    initializeInfos();
    clear();
    if (summary.text.isEmpty()) {
        setPlainText(noCriteriaText_);
        viewport()->update();
        return;
    }
    setPlainText(summary.text);
    QTextCursor cursor(document());
    for (const SummaryRun& run : summary.runs) {
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        if (run.kind == 1) {
            QFont bold = font();
            bold.setPointSizeF(12);
            bold.setBold(true);
            format.setFont(bold);
            format.setForeground(greyColor(0.25));
            cursor.mergeCharFormat(format);
            QTextBlockFormat block;
            // Alignment belongs to the block, not to characters, so this centres the whole
            // paragraph that the run touches.
            block.setAlignment(Qt::AlignHCenter);
            cursor.mergeBlockFormat(block);
        } else if (run.kind == 2) {
            format.setForeground(Qt::red);
            cursor.mergeCharFormat(format);
        }
    }
    setInfos(summary.infos);
}

void QBZTSearchTextView::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport; two active painters on one widget are not allowed.
        QPainter p(viewport());
        const int dx = horizontalScrollBar()->value();
        const int dy = verticalScrollBar()->value();
        p.translate(-dx, -dy);
        drawViewBackgroundInRect(p, QRectF(viewport()->rect()).translated(dx, dy));
    }
    QTextEdit::paintEvent(event);
}

} // namespace ferrow
