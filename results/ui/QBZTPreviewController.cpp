#include "results/ui/QBZTPreviewController.h"

#include "platform/StringTable.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ferrow {

QBZTPreviewSuperview::QBZTPreviewSuperview(QWidget* parent) : QWidget(parent) {}

void QBZTPreviewSuperview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    QPen pen(QColor::fromRgbF(0.68f, 0.68f, 0.68f));
    pen.setWidthF(1.5);
    p.setPen(pen);
    p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
}

QBZTPreviewText::QBZTPreviewText(QWidget* parent) : QBZTPreviewSuperview(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    textFld_ = new QTextEdit(this);
    textFld_->setObjectName(QStringLiteral("textFld"));
    textFld_->setReadOnly(true);
    textFld_->setAcceptRichText(false);
    textFld_->setFrameShape(QFrame::NoFrame);
    textFld_->document()->setDocumentMargin(4);
    l->addWidget(textFld_);
}

void QBZTPreviewText::showText(const QString& text)
{
    // Plain text only: markup stays markup, nothing is fetched.
    textFld_->setPlainText(text);
    textFld_->moveCursor(QTextCursor::Start);
}

void QBZTPreviewText::showFontBlocks(const QList<QBZTFontSampleBlock>& blocks)
{
    textFld_->clear();
    QTextCursor c(textFld_->document());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    for (const QBZTFontSampleBlock& b : blocks) {
        QTextCharFormat f;
        QFont font(b.family);
        if (!b.styleName.isEmpty())
            font.setStyleName(b.styleName);
        font.setPointSize(24);
        f.setFont(font);
        for (const QString& line : b.lines) {
            c.insertBlock(centred);
            c.insertText(line, f);
        }
        c.insertBlock(centred);
    }
    textFld_->moveCursor(QTextCursor::Start);
}

QBZTPreviewAnyway::QBZTPreviewAnyway(QWidget* parent) : QBZTPreviewSuperview(parent)
{
    auto* l = new QVBoxLayout(this);
    l->addStretch();
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("maxSizeReachedFld"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setTextFormat(Qt::PlainText);
    l->addWidget(message_);
    button_ = new QPushButton(tr_(QStringLiteral("Show_Anyway")), this);
    button_->setObjectName(QStringLiteral("showAnywayBtn"));
    l->addWidget(button_, 0, Qt::AlignHCenter);
    l->addStretch();
}

QBZTPreviewMedia::QBZTPreviewMedia(QWidget* parent) : QBZTPreviewSuperview(parent)
{
    auto* l = new QVBoxLayout(this);
    songInfo_ = new QLabel(this);
    songInfo_->setTextFormat(Qt::PlainText);
    songInfo_->setWordWrap(true);
    l->addWidget(songInfo_);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    l->addWidget(icon_, 1);
}

void QBZTPreviewMedia::showMedia(const QBZTPreviewState& state, const QBZTDrawerFacts& facts)
{
    songInfo_->setVisible(facts.hasSong);
    if (facts.hasSong)
        songInfo_->setText(QStringLiteral("%1\n%2 — %3\n%4 · %5 · %6")
                               .arg(facts.songName, facts.artist, facts.album, facts.genre, facts.time, facts.bitRate));
    icon_->setPixmap(QPixmap::fromImage(state.image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QBZTPreviewController::QBZTPreviewController(QWidget* parent) : QObject(parent)
{
    previewView_ = new QBZTPreviewSuperview(parent);
    previewView_->setObjectName(QStringLiteral("previewView"));
    installViews();
}

void QBZTPreviewController::installViews()
{
    auto* l = new QVBoxLayout(previewView_);
    l->setContentsMargins(2, 2, 2, 2);
    stack_ = new QStackedWidget(previewView_);
    l->addWidget(stack_);
    blank_ = new QWidget(stack_);
    imagePreview_ = new QLabel(stack_);
    imagePreview_->setObjectName(QStringLiteral("imagePreview"));
    imagePreview_->setAlignment(Qt::AlignCenter);
    imagePreview_->setMinimumSize(64, 64);
    textView_ = new QBZTPreviewText(stack_);
    anywayView_ = new QBZTPreviewAnyway(stack_);
    mediaView_ = new QBZTPreviewMedia(stack_);
    for (QWidget* w : {blank_, static_cast<QWidget*>(imagePreview_), static_cast<QWidget*>(textView_),
                       static_cast<QWidget*>(anywayView_), static_cast<QWidget*>(mediaView_)})
        stack_->addWidget(w);
}

void QBZTPreviewController::show(const QBZTPreviewState& state, const QBZTDrawerFacts& facts)
{
    using K = QBZTPreviewState::Kind;
    switch (state.kind) {
    case K::None:
        stack_->setCurrentWidget(blank_);
        break;
    case K::Icon:
    case K::Image: {
        if (state.showSongInfo) {
            mediaView_->showMedia(state, facts);
            stack_->setCurrentWidget(mediaView_);
            break;
        }
        // Fit into the box, never enlarged beyond the image's own size.
        const QSize room = previewView_->size() - QSize(12, 12);
        QImage img = state.image;
        if (!img.isNull() && room.isValid() && (img.width() > room.width() || img.height() > room.height()))
            img = img.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        imagePreview_->setPixmap(QPixmap::fromImage(img));
        stack_->setCurrentWidget(imagePreview_);
        break;
    }
    case K::Text:
        textView_->showText(state.text);
        stack_->setCurrentWidget(textView_);
        break;
    case K::Font:
        textView_->showFontBlocks(state.fontBlocks);
        stack_->setCurrentWidget(textView_);
        break;
    case K::Media:
        mediaView_->showMedia(state, facts);
        stack_->setCurrentWidget(mediaView_);
        break;
    case K::Anyway:
        anywayView_->maxSizeReachedFld()->setText(state.anywayText);
        stack_->setCurrentWidget(anywayView_);
        break;
    }
}

} // namespace ferrow
