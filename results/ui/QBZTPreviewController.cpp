/*
 * Shows the preview of one item on a stack of pages: blank, picture, text, media, or a message
 * with a button. QBZTPreviewController::show() picks the page from the state's kind, fills it and
 * then brings it forward; icons share a page with images, and font samples share one with text.
 * The media page builds a new player for each media file and tears it down through stop(), which
 * show() calls as soon as another kind of state arrives. In a build without multimedia that page
 * has only the icon and the song's facts.
 */
#include "results/ui/QBZTPreviewController.h"

#include "platform/StringTable.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#ifdef FERROW_HAVE_MULTIMEDIA
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVideoWidget>
#endif

namespace ferrow {

QBZTPreviewSuperview::QBZTPreviewSuperview(QWidget* parent) : QWidget(parent) {}

void QBZTPreviewSuperview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    QPen pen(QColor::fromRgbF(0.68f, 0.68f, 0.68f));
    pen.setWidthF(1.5);
    p.setPen(pen);
    // Half of the 1.5 point line falls on either side of the rectangle, so an inset of 0.75 keeps
    // it whole: in a width of 100 the line's centre runs from 0.75 to 99.25 and its ink from 0 to
    // 100.
    p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
}

QBZTPreviewText::QBZTPreviewText(QWidget* parent) : QBZTPreviewSuperview(parent)
{
    auto* l = new QVBoxLayout(this);
    // Leaves room for the frame that the base class paints, which the text would otherwise cover.
    l->setContentsMargins(2, 2, 2, 2);
    textFld_ = new QTextEdit(this);
    textFld_->setObjectName(QStringLiteral("textFld"));
    textFld_->setReadOnly(true);
    textFld_->setAcceptRichText(false);
    textFld_->setFrameShape(QFrame::NoFrame);
    textFld_->document()->setDocumentMargin(4);
    l->addWidget(textFld_);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("textCutNote"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    note_->hide();
    l->addWidget(note_);
}

void QBZTPreviewText::showText(const QString& text, const QString& note)
{
    // Plain text only: markup stays markup, nothing is fetched.
    textFld_->setPlainText(text);
    // Brings a long text back to its beginning.
    textFld_->moveCursor(QTextCursor::Start);
    note_->setText(note);
    // An empty note hides the label, so a note from an earlier text does not linger.
    note_->setVisible(!note.isEmpty());
}

// Writes each sample line as a centred paragraph of its own. The note label is not touched here,
// so the caller has to clear it first. A cleared document still holds one empty paragraph, so the
// first sample line stands below a blank one.
void QBZTPreviewText::showFontBlocks(const QList<QBZTFontSampleBlock>& blocks)
{
    textFld_->clear();
    QTextCursor c(textFld_->document());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    for (const QBZTFontSampleBlock& b : blocks) {
        QTextCharFormat f;
        QFont font(b.family);
        // Without a style name the font keeps the family's default style.
        if (!b.styleName.isEmpty())
            font.setStyleName(b.styleName);
        font.setPointSize(24);
        f.setFont(font);
        for (const QString& line : b.lines) {
            c.insertBlock(centred);
            c.insertText(line, f);
        }
        // An empty paragraph sets each block apart from the next.
        c.insertBlock(centred);
    }
    textFld_->moveCursor(QTextCursor::Start);
}

QBZTPreviewAnyway::QBZTPreviewAnyway(QWidget* parent) : QBZTPreviewSuperview(parent)
{
    auto* l = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height, which centres the message and
    // the button.
    l->addStretch();
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("maxSizeReachedFld"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    // A message that contains markup characters, for instance from a file name, is shown
    // literally.
    message_->setTextFormat(Qt::PlainText);
    l->addWidget(message_);
    button_ = new QPushButton(tr_(QStringLiteral("Show_Anyway")), this);
    button_->setObjectName(QStringLiteral("showAnywayBtn"));
    l->addWidget(button_, 0, Qt::AlignHCenter);
    l->addStretch();
}

#ifdef FERROW_HAVE_MULTIMEDIA
// The video widget and the strip are children of the media page, not of this struct, so stop()
// deletes them by hand. The button and the slider belong to the strip and go with it.
struct QBZTPreviewMedia::Player {
    QMediaPlayer player;
    QAudioOutput audio;
    QVideoWidget* video = nullptr;
    QWidget* strip = nullptr;
    QToolButton* playButton = nullptr;
    QSlider* position = nullptr;
};
#else
// The type must be complete for player_.reset() in this build too, although nothing here creates a
// player then.
struct QBZTPreviewMedia::Player {};
#endif

// The order in the layout matters: the song row is entry 0 and the icon entry 1, and showMedia()
// inserts the video between them by number.
QBZTPreviewMedia::QBZTPreviewMedia(QWidget* parent) : QBZTPreviewSuperview(parent)
{
    auto* l = new QVBoxLayout(this);
    auto* song = new QHBoxLayout;
    cover_ = new QLabel(this);
    cover_->setObjectName(QStringLiteral("coverSongView"));
    cover_->setFixedSize(64, 64);
    cover_->setAlignment(Qt::AlignCenter);
    cover_->hide();
    songInfo_ = new QLabel(this);
    // Titles and artists come from the file's tags, so any markup in them is shown as plain
    // characters.
    songInfo_->setTextFormat(Qt::PlainText);
    songInfo_->setWordWrap(true);
    song->addWidget(cover_);
    song->addWidget(songInfo_, 1);
    l->addLayout(song);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    l->addWidget(icon_, 1);
}

QBZTPreviewMedia::~QBZTPreviewMedia()
{
    stop();
}

bool QBZTPreviewMedia::hasPlayer() const
{
    return player_ != nullptr;
}

bool QBZTPreviewMedia::isPlaying() const
{
#ifdef FERROW_HAVE_MULTIMEDIA
    return player_ && player_->player.playbackState() == QMediaPlayer::PlayingState;
#else
    return false;
#endif
}

// Does nothing when there is no player, so it may be called repeatedly. Playback stops first
// because the state change still reaches the handler that sets the play button's icon; the widgets
// go after that, and the player last.
void QBZTPreviewMedia::stop()
{
#ifdef FERROW_HAVE_MULTIMEDIA
    if (player_) {
        player_->player.stop();
        delete player_->video;
        delete player_->strip;
    }
#endif
    player_.reset();
}

// Gives up the player altogether and falls back to the icon kept in iconImage_. The scaling also
// enlarges: a 64 x 32 image becomes 128 x 64.
void QBZTPreviewMedia::showIconInstead()
{
    stop();
    icon_->setPixmap(QPixmap::fromImage(iconImage_.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    icon_->show();
}

// Builds the page from the bottom up: the old player goes, the song's facts and the icon are set,
// and a player is added only if there is a media path. The icon is therefore in place whenever
// playing is impossible.
void QBZTPreviewMedia::showMedia(const QBZTPreviewState& state, const QBZTDrawerFacts& facts, bool autoPlay)
{
    stop();
    songInfo_->setVisible(facts.hasSong);
    cover_->setVisible(facts.hasSong && !facts.cover.isNull());
    // Without a cover the pixmap is emptied, so the previous song's picture is not kept.
    cover_->setPixmap(facts.cover.isNull() ? QPixmap()
                                           : QPixmap::fromImage(facts.cover.scaled(cover_->size(), Qt::KeepAspectRatio,
                                                                                  Qt::SmoothTransformation)));
    // All values are filled in by a single arg() call, so a title that itself contains "%2" is not
    // taken for a placeholder.
    if (facts.hasSong)
        songInfo_->setText(QStringLiteral("%1\n%2 — %3\n%4 · %5 · %6")
                               .arg(facts.songName, facts.artist, facts.album, facts.genre, facts.time, facts.bitRate));
    // Must be set before the call below, and is kept for the error handler, which may need the
    // icon later.
    iconImage_ = state.image;
    showIconInstead();
#ifdef FERROW_HAVE_MULTIMEDIA
    if (state.mediaPath.isEmpty())
        return;
    // Debian's GStreamer backend needs GStreamer plugins that the package
    // does not pull in (without them it crashes); the FFmpeg backend of the
    // same package reads the files by itself. Chosen once, before the first
    // player, unless the user chose a backend.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    player_ = std::make_unique<Player>();
    // The handlers capture this plain pointer. Their senders are parts of the player or its strip,
    // so the connections end when stop() deletes those.
    Player* p = player_.get();
    // Without an audio device the sound is not routed anywhere: the FFmpeg
    // backend of Qt 6.4 writes into a sink that does not exist and crashes.
    // The movie's picture still plays.
    if (!QMediaDevices::audioOutputs().isEmpty())
        p->player.setAudioOutput(&p->audio);
    p->video = new QVideoWidget(this);
    // Stays hidden until the player reports a picture, so a sound file keeps its icon.
    p->video->hide();
    p->player.setVideoOutput(p->video);
    p->strip = new QWidget(this);
    auto* row = new QHBoxLayout(p->strip);
    row->setContentsMargins(10, 0, 10, 0);
    p->playButton = new QToolButton(p->strip);
    p->playButton->setObjectName(QStringLiteral("playButton"));
    p->playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    p->position = new QSlider(Qt::Horizontal, p->strip);
    row->addWidget(p->playButton);
    row->addWidget(p->position, 1);
    // The constructor installed a vertical layout, which makes the cast valid. The order becomes
    // song row, video, icon, strip.
    auto* l = static_cast<QVBoxLayout*>(layout());
    l->insertWidget(1, p->video, 1);
    l->addWidget(p->strip);
    connect(p->playButton, &QToolButton::clicked, this, [p] {
        if (p->player.playbackState() == QMediaPlayer::PlayingState)
            p->player.pause();
        else
            p->player.play();
    });
    // The button's icon follows the player's state and not the click, so it also turns back when
    // the file reaches its end.
    connect(&p->player, &QMediaPlayer::playbackStateChanged, this, [this, p](QMediaPlayer::PlaybackState st) {
        p->playButton->setIcon(style()->standardIcon(st == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause
                                                                                     : QStyle::SP_MediaPlay));
    });
    // Slider values are milliseconds: a three minute file gives a range of 0 to 180000.
    connect(&p->player, &QMediaPlayer::durationChanged, this, [p](qint64 d) { p->position->setRange(0, int(d)); });
    // While the user holds the handle, playback must not pull it away.
    connect(&p->player, &QMediaPlayer::positionChanged, this, [p](qint64 v) {
        if (!p->position->isSliderDown())
            p->position->setValue(int(v));
    });
    // sliderMoved comes only from dragging, so the setValue() above does not cause a seek back
    // into the player.
    connect(p->position, &QSlider::sliderMoved, this, [p](int v) { p->player.setPosition(v); });
    // Picture and icon replace each other: exactly one of them is made visible.
    connect(&p->player, &QMediaPlayer::hasVideoChanged, this, [this, p](bool video) {
        p->video->setVisible(video);
        icon_->setVisible(!video);
    });
    // No backend that plays the file: the icon stays.
    connect(&p->player, &QMediaPlayer::errorOccurred, this, [this] {
        // showIconInstead() deletes the player, which must not happen inside the player's own
        // signal. The queued call runs after that signal has returned.
        QMetaObject::invokeMethod(this, [this] { showIconInstead(); }, Qt::QueuedConnection);
    });
    // The source is set only after all handlers are connected, so early reports such as the
    // duration or an error are not missed.
    p->player.setSource(QUrl::fromLocalFile(state.mediaPath));
    if (autoPlay)
        p->player.play();
#else
    Q_UNUSED(autoPlay);
#endif
}

QBZTPreviewController::QBZTPreviewController(QWidget* parent) : QObject(parent)
{
    previewView_ = new QBZTPreviewSuperview(parent);
    previewView_->setObjectName(QStringLiteral("previewView"));
    installViews();
}

// The blank page is added first and so is current until the first show().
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
    // The casts give the list's entries one common type, which the braces need to deduce it.
    for (QWidget* w : {blank_, static_cast<QWidget*>(imagePreview_), static_cast<QWidget*>(textView_),
                       static_cast<QWidget*>(anywayView_), static_cast<QWidget*>(mediaView_)})
        stack_->addWidget(w);
}

void QBZTPreviewController::show(const QBZTPreviewState& state, const QBZTDrawerFacts& facts, bool autoPlay)
{
    using K = QBZTPreviewState::Kind;
    // Otherwise sound would go on behind another page. For a media state showMedia() stops the old
    // player itself.
    if (state.kind != K::Media)
        mediaView_->stop();
    switch (state.kind) {
    case K::None:
        stack_->setCurrentWidget(blank_);
        break;
    case K::Icon:
    case K::Image: {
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
        textView_->showText(state.text, state.textNote);
        stack_->setCurrentWidget(textView_);
        break;
    case K::Font:
        // Empties the page and hides the note of an earlier text, which showFontBlocks() leaves
        // alone.
        textView_->showText({});
        textView_->showFontBlocks(state.fontBlocks);
        stack_->setCurrentWidget(textView_);
        break;
    case K::Media:
        mediaView_->showMedia(state, facts, autoPlay);
        stack_->setCurrentWidget(mediaView_);
        break;
    case K::Anyway:
        // The button needs no update, as only the message depends on the state.
        anywayView_->maxSizeReachedFld()->setText(state.anywayText);
        stack_->setCurrentWidget(anywayView_);
        break;
    }
}

} // namespace ferrow
