/*
 * Shows the About window for its controller: a splash banner, a still title and a credits browser
 * scrolled to the positions the controller gives. The constructor builds the widgets, then fits
 * them to the splash image. For new credits, centre moves their first paragraph to the title field
 * before it sizes and places the window. Clicks on the credits and the closing of the window go
 * back to the controller.
 */
#include "QBAboutPanel.h"

#include "foundation/QBInterfaceUtilities.h"
#include "foundation/ui/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace ferrow {

QBAboutTextView::QBAboutTextView(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("creditsFld"));
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // The bars are only hidden: the vertical one still holds the range and value that
    // scrollCreditsTo works with.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // White at 70 % over what lies below.
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 255, 178));
    viewport()->setPalette(p);
}

void QBAboutTextView::mouseReleaseEvent(QMouseEvent* event)
{
    QTextBrowser::mouseReleaseEvent(event);
    emit clicked();
}

QBAboutPanel::QBAboutPanel(QBAbout& controller) : QWidget(nullptr, Qt::Window), controller_(controller)
{
    setObjectName(QStringLiteral("aboutPanel"));
    buildAbout();
    awakeFromNib();
}

QBAboutPanel::~QBAboutPanel() = default;

void QBAboutPanel::buildAbout()
{
    setWindowTitle(QStringLiteral("About Ferrow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    imageFld_ = new QLabel(this);
    imageFld_->setObjectName(QStringLiteral("imageFld"));
    imageFld_->setFixedSize(420, 40);
    layout->addWidget(imageFld_);
    // The program's name and version stay still under the banner; the rest
    // of the credits scrolls below them, so no text passes under another.
    titleFld_ = new QLabel(this);
    titleFld_->setObjectName(QStringLiteral("titleFld"));
    titleFld_->setTextFormat(Qt::RichText);
    titleFld_->setAlignment(Qt::AlignCenter);
    titleFld_->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(titleFld_);
    creditsFld_ = new QBAboutTextView(this);
    creditsFld_->setFixedHeight(190);
    layout->addWidget(creditsFld_);
    setFixedWidth(420);
    setStyleSheet(QStringLiteral("#aboutPanel { background: #dfe7ef; }"));
    connect(creditsFld_, &QBAboutTextView::clicked, &controller_, &QBAbout::closeAction);
}

void QBAboutPanel::awakeFromNib()
{
    if (windowTitle().contains(QStringLiteral("Ferrow")))
        setWindowTitle(QBInterfaceUtilities::sharedControl().replaceFerrowName(windowTitle()));
    const QPixmap splash(QStringLiteral(":/about/splash.png"));
    // Without the image the banner keeps its 420 by 40 size and the window its width of 420.
    if (splash.isNull())
        return;
    imageFld_->setPixmap(splash);
    imageFld_->setFixedSize(splash.size());
    setFixedWidth(splash.width());
}

QTextDocument* QBAboutPanel::creditsDocument() { return creditsFld_->document(); }

void QBAboutPanel::pinTitle()
{
    // The first paragraph of new credits is the title: it moves to the
    // still field (its lines, the first in bold) and leaves the credits.
    QTextDocument* document = creditsFld_->document();
    const QTextBlock first = document->firstBlock();
    // A first paragraph that is blank or has none after it stays in the credits. Pin once per new
    // credits: a second call would take the next paragraph for the title.
    if (!first.isValid() || first.text().trimmed().isEmpty() || !first.next().isValid())
        return;
    QStringList lines = first.text().split(QChar::LineSeparator);
    // The title field reads rich text, so the plain text is escaped before the bold and line-break
    // markup is added.
    for (QString& line : lines)
        line = line.trimmed().toHtmlEscaped();
    lines.first() = QStringLiteral("<b style=\"font-size: 14pt;\">%1</b>").arg(lines.first());
    titleFld_->setText(lines.join(QStringLiteral("<br>")));
    QTextCursor cursor(document);
    cursor.setPosition(first.position());
    // Ending at the next paragraph's start takes the separator along, so no empty line stays on
    // top: a title of 6 characters at position 0 has its successor at 7, and 7 characters go.
    cursor.setPosition(first.next().position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void QBAboutPanel::scrollCreditsTo(int y)
{
    QScrollBar* bar = creditsFld_->verticalScrollBar();
    bar->setValue(qBound(bar->minimum(), y, bar->maximum()));
}

int QBAboutPanel::creditsHeight() const { return int(creditsFld_->document()->size().height()); }

int QBAboutPanel::creditsViewportHeight() const { return creditsFld_->viewport()->height(); }

void QBAboutPanel::centre()
{
    // Centring follows new credits (the panel opening): their title is
    // pinned first.
    pinTitle();
    adjustSize();
    centreOnParentScreen(this);
}

void QBAboutPanel::setModalPanelLevel(bool modal)
{
    // Changing a window flag hides a shown window, so visibility is read beforehand and the window
    // is shown again after.
    const bool visible = QWidget::isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, modal);
    if (visible)
        show();
}

void QBAboutPanel::makeKeyAndOrderFront()
{
    // Showing lays the credits out again; keep the controller's position.
    const int y = creditsFld_->verticalScrollBar()->value();
    show();
    scrollCreditsTo(y);
    raise();
    activateWindow();
}

bool QBAboutPanel::optionKeyHeld() const
{
    // Asks the window system for the keys held right now, not those of the last event handled, so
    // the answer is current even when no key event has arrived.
    return QApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

void QBAboutPanel::closeEvent(QCloseEvent* event)
{
    controller_.windowWillClose();
    QWidget::closeEvent(event);
}

} // namespace ferrow
