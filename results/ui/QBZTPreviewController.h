#pragma once
// The preview area of the result drawer: a grey framed box that shows one of
// an image (or a big icon), a text (plain text or font samples), the media
// view (song facts over the icon) or the preview-anyway offer.
#include "results/QBZTResultDrawer.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace ferrow {

// The framed grey box every preview view draws.
class QBZTPreviewSuperview : public QWidget {
    Q_OBJECT
public:
    explicit QBZTPreviewSuperview(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QBZTPreviewText : public QBZTPreviewSuperview {
    Q_OBJECT
public:
    explicit QBZTPreviewText(QWidget* parent = nullptr);
    QTextEdit* textFld() const { return textFld_; }
    // note: shown under the text when not empty (where a long text was cut).
    void showText(const QString& text, const QString& note = {});
    QLabel* noteFld() const { return note_; }
    void showFontBlocks(const QList<QBZTFontSampleBlock>& blocks);

private:
    QTextEdit* textFld_ = nullptr;
    QLabel* note_ = nullptr;
};

class QBZTPreviewAnyway : public QBZTPreviewSuperview {
    Q_OBJECT
public:
    explicit QBZTPreviewAnyway(QWidget* parent = nullptr);
    QLabel* maxSizeReachedFld() const { return message_; }
    QPushButton* showAnywayBtn() const { return button_; }

private:
    QLabel* message_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Sounds and movies: the song facts, a player (video above a control strip)
// when Qt Multimedia plays the file, else the item's icon.
class QBZTPreviewMedia : public QBZTPreviewSuperview {
    Q_OBJECT
public:
    explicit QBZTPreviewMedia(QWidget* parent = nullptr);
    ~QBZTPreviewMedia() override;
    void showMedia(const QBZTPreviewState& state, const QBZTDrawerFacts& facts, bool autoPlay);
    // Stops and drops the movie (every new selection).
    void stop();
    // Whether a player is set up for the file on show (tests).
    bool hasPlayer() const;
    bool isPlaying() const;
    // The song's cover art beside its tags (hidden without one).
    QLabel* coverView() const { return cover_; }

private:
    void showIconInstead();

    QLabel* icon_ = nullptr;
    QLabel* songInfo_ = nullptr;
    QLabel* cover_ = nullptr;
    QImage iconImage_;
    struct Player;
    std::unique_ptr<Player> player_;
};

class QBZTPreviewController : public QObject {
    Q_OBJECT
public:
    explicit QBZTPreviewController(QWidget* parent);
    // The box the views live in.
    QBZTPreviewSuperview* previewView() const { return previewView_; }
    QBZTPreviewText* textView() const { return textView_; }
    QBZTPreviewAnyway* anywayView() const { return anywayView_; }
    QBZTPreviewMedia* mediaView() const { return mediaView_; }
    QLabel* imagePreview() const { return imagePreview_; }
    // Shows the state; hides the others.
    void show(const QBZTPreviewState& state, const QBZTDrawerFacts& facts, bool autoPlay = false);

private:
    void installViews();

    QBZTPreviewSuperview* previewView_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* imagePreview_ = nullptr;
    QBZTPreviewText* textView_ = nullptr;
    QBZTPreviewAnyway* anywayView_ = nullptr;
    QBZTPreviewMedia* mediaView_ = nullptr;
    QWidget* blank_ = nullptr;
};

} // namespace ferrow
