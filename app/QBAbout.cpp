/*
 * Shows an about panel whose credits scroll by one step per timer tick. The view is made at the
 * first opening and then kept, while text, position and timer are set up afresh when the panel
 * opens from hidden. Each tick moves scrollPosition_, wraps it at the ends and hands it to the
 * view.
 */
#include "QBAbout.h"

#include "BuildVersion.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace ferrow {

QBAbout::QBAbout(std::function<std::unique_ptr<QBAboutView>(QBAbout&)> viewMaker, QObject* parent)
    : QObject(parent), viewMaker_(std::move(viewMaker)), shortVersion_(ShortVersionString()),
      build_(BuildNumberString())
{
}

QBAbout::~QBAbout() { terminateTimer(); }

void QBAbout::setVersions(const QString& shortVersion, const QString& build)
{
    shortVersion_ = shortVersion;
    build_ = build;
}

bool QBAbout::timerRunning() const { return scrollTimer_ && scrollTimer_->isActive(); }

void QBAbout::openAboutPanel(QObject* opener, bool runModal)
{
    // 1.
    delegate_ = opener;
    if (!view_ && viewMaker_)
        view_ = viewMaker_(*this);
    if (!view_)
        return;
    // 2.
    if (!view_->isVisible()) {
        // A panel already on screen skips this block, so its scrolling goes on undisturbed.
        view_->scrollCreditsTo(0);
        scrollPosition_ = 0;
        setupText(false);
        // The old timer has to go first, or two would tick and the text would move twice as fast.
        terminateTimer();
        scrollTimer_ = new QTimer(this);
        scrollTimer_->setInterval(kTickMs);
        connect(scrollTimer_, &QTimer::timeout, this, &QBAbout::scrollAboutText);
        scrollTimer_->start();
        view_->centre();
    }
    // 3.
    view_->setModalPanelLevel(runModal);
    // 4.
    view_->makeKeyAndOrderFront();
}

// "0.1" and "57" give " 0.1 (57)", with a leading blank.
QString QBAbout::versionText(const QString& shortVersion, const QString& build)
{
    return QStringLiteral(" %1 (%2)").arg(shortVersion, build);
}

QString QBAbout::creditsHtml()
{
    QFile file(QStringLiteral(":/about/About reg.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

namespace {
// Replaces the first `count` occurrences of `what`, searching on from each
// replacement; the replaced text keeps its character format.
void replaceFirst(QTextDocument& document, const QString& what, const QString& with, int count)
{
    QTextCursor from(&document);
    for (int i = 0; i < count; ++i) {
        // Searching on from the end of the last replacement keeps inserted text that contains the
        // placeholder from being replaced again.
        QTextCursor found = document.find(what, from, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            return;
        found.insertText(with);
        from = found;
    }
}
} // namespace

void QBAbout::replaceCreditsPlaceholders(QTextDocument& document, const QString& versionText)
{
    const QString version = QStringLiteral("[version]");
    // Without "[version]" in the text, "[app_name]" stays unreplaced too.
    if (document.find(version, 0, QTextDocument::FindCaseSensitively).isNull())
        return;
    replaceFirst(document, version, versionText, 2);
    replaceFirst(document, QStringLiteral("[app_name]"), kAppName, 2);
}

void QBAbout::setupText(bool)
{
    if (!view_)
        return;
    // 1.
    const QString version = versionText(shortVersion_, build_);
    // 2.
    QTextDocument* document = view_->creditsDocument();
    if (!document)
        return;
    // Loading the source again brings the placeholders back, so changed versions show at the next
    // setup.
    document->setHtml(creditsHtml());
    // 3.
    replaceCreditsPlaceholders(*document, version);
}

void QBAbout::scrollAboutText()
{
    if (!view_)
        return;
    // 1.
    if (!view_->isVisible())
        view_->makeKeyAndOrderFront();
    // 2.
    if (scrollableHeight_ < 0)
        scrollableHeight_ = float(view_->creditsHeight() - view_->creditsViewportHeight());
    // 3.
    if (view_->optionKeyHeld()) {
        // Backwards, position 1 reaches 0 and jumps to the full height, say 240, within the same
        // tick.
        scrollPosition_ -= 1;
        if (scrollPosition_ <= 0)
            scrollPosition_ = scrollableHeight_;
    } else {
        // Forwards, 240 is still shown and the next tick, at 241, returns to 0. When the text fits
        // the viewport, the height is 0 or less and the position returns to 0 at once.
        scrollPosition_ += 1;
        if (scrollPosition_ > scrollableHeight_)
            scrollPosition_ = 0;
    }
    // 4.
    view_->scrollCreditsTo(int(scrollPosition_));
}

void QBAbout::terminateTimer()
{
    if (scrollTimer_) {
        scrollTimer_->stop();
        // deleteLater lets this be called even from the timer's own timeout slot.
        scrollTimer_->deleteLater();
        scrollTimer_ = nullptr;
    }
}

void QBAbout::closeAction()
{
    if (view_)
        view_->close();
}

} // namespace ferrow
