/*
 * Draws the basket column: a scrolling stack of rows above a bar of buttons. The column view owns
 * a QBZTBasketCntrl and follows its signals to add, remove, place and animate rows, while clicks,
 * menus and drops go back to the column or the row's controller. No Qt layout places the rows;
 * each takes its frame from its QBZTBasketSuperview, whose change signal arrives queued. While an
 * animation runs, the document's "animating" property keeps rows from taking that frame
 * themselves, and relayout returns without doing anything.
 */
#include "QBZTBasketColumnView.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/FinderLabels.h"
#include "foundation/QBNumberUtilities.h"
#include "baskets/SmartBasketRename.h"
#include "foundation/ui/ViewAnimation.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"
#include "results/ResultDrag.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <QVBoxLayout>

namespace ferrow {

// The document view: rows sit at their frames; nothing lays them out.
class QBZTBasketDocumentView : public QWidget {
public:
    using QWidget::QWidget;
};

namespace {

QColor rgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// Rounds position and size each on its own: y 10.4 with height 20.4 becomes y 10 and height 20.
QRect toRect(const QRectF& r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

QString countText(qint32 n)
{
    return QBNumberUtilities::sharedControl().numberToFormatString(double(n));
}

QString sizeText(quint64 n)
{
    return QBNumberUtilities::sharedControl().sizeToFormatString(n);
}

} // namespace

// ---- Row ----------------------------------------------------------------------------------------

QBZTBasketRow::QBZTBasketRow(QBZTBasketCntrl* column, QBZTBasketController* controller, QWidget* parent)
    : QWidget(parent)
    , column_(column)
    , controller_(controller)
{
    setObjectName(QStringLiteral("basket%1").arg(controller->basketId()));
    setAttribute(Qt::WA_Hover, false);
    if (QBZTBasketSuperview* s = state()) {
        // Queued, so the row reads the state from the event loop, after the code that changed it
        // has run on, and on the row's own thread. With the row as context, calls still waiting
        // when it is deleted are dropped.
        connect(s, &QBZTBasketSuperview::changed, this, [this] { syncFrame(); updateIfShown(); }, Qt::QueuedConnection);
        connect(s, &QBZTBasketSuperview::beeped, this, [] { QApplication::beep(); }, Qt::QueuedConnection);
    }
    if (auto* label = qobject_cast<QBZTLabelBasketController*>(controller)) {
        spinner_ = new QTimer(this);
        // Twelve spokes at 80 ms each make one turn in 960 ms.
        spinner_->setInterval(80);
        connect(spinner_, &QTimer::timeout, this, [this] {
            spinnerStep_ = (spinnerStep_ + 1) % 12;
            updateIfShown();
        });
        // Starts or stops only on a change: calling start on a running timer restarts its
        // interval, so state changes arriving faster than every 80 ms would keep the spinner
        // still.
        connect(state(), &QBZTBasketSuperview::changed, this, [this, label] {
            if (label->spinnerTurns() && !spinner_->isActive())
                spinner_->start();
            else if (!label->spinnerTurns() && spinner_->isActive())
                spinner_->stop();
        }, Qt::QueuedConnection);
    }
    if (auto* smart = qobject_cast<QBZTSmartBasketController*>(controller)) {
        connect(smart, &QBZTSmartBasketController::nameFieldRequested, this, [this, smart] {
            if (smart->takeNameFieldRequest())
                openFieldName();
        }, Qt::QueuedConnection);
        // A request made before the connection above existed reaches the row only through this
        // check. The call is queued so that the field opens after addRow has placed and shown the
        // row.
        if (smart->takeNameFieldRequest())
            QMetaObject::invokeMethod(this, &QBZTBasketRow::openFieldName, Qt::QueuedConnection);
    }
    if (qobject_cast<QBZTAllItemsBasketController*>(controller))
        makeAllItemsBox();
    if (auto* m = qobject_cast<QBZTManualBasketController*>(controller)) {
        setAcceptDrops(true);
        setFocusPolicy(Qt::ClickFocus);
        connect(m, &QBZTManualBasketController::nameFieldOpened, this, &QBZTBasketRow::openFieldName,
                Qt::QueuedConnection);
        // A name ended elsewhere (a restore's title) closes the field as it is.
        connect(state(), &QBZTBasketSuperview::changed, this, [this] {
            auto* mb = qobject_cast<QBZTManualBasketController*>(controller_.data());
            // Acts only on a field the controller no longer counts as open. closingField_ leaves
            // out the time when titleAction is checking the name and still needs the field.
            if (mb && titleField_ && !mb->nameFieldOpen() && !closingField_) {
                // The member is cleared before hide, since hiding a focused field ends its editing
                // and calls titleAction, which returns at once when there is no field.
                QLineEdit* field = titleField_;
                titleField_ = nullptr;
                field->hide();
                field->deleteLater();
                update();
            }
        }, Qt::QueuedConnection);
        if (m->nameFieldOpen())
            QMetaObject::invokeMethod(this, &QBZTBasketRow::openFieldName, Qt::QueuedConnection);
        removeBtn_ = new QToolButton(this);
        removeBtn_->setObjectName(QStringLiteral("basketRemoveBtn"));
        removeBtn_->setText(QCoreApplication::translate("baskets", "Remove"));
        removeBtn_->setToolTip(QCoreApplication::translate("baskets", "Take the selected items out of this basket"));
        removeBtn_->setEnabled(false);
        removeBtn_->hide();
        connect(removeBtn_, &QToolButton::clicked, this, [this] {
            auto* mb = qobject_cast<QBZTManualBasketController*>(controller_.data());
            if (mb && column_)
                mb->removeAction(column_->selectedListItems(mb));
        });
    }
    syncFrame();
}

void QBZTBasketRow::makeAllItemsBox()
{
    criteriaText_ = new QTextBrowser(this);
    criteriaText_->setObjectName(QStringLiteral("searchCriteriaText"));
    criteriaText_->setFrameShape(QFrame::StyledPanel);
    criteriaText_->setOpenLinks(false);
    criteriaText_->setPlaceholderText(QCoreApplication::translate("baskets", "Search criteria"));
    QFont small = font();
    small.setPointSizeF(9);
    criteriaText_->setFont(small);
    alternateOption_ = new QCheckBox(QCoreApplication::translate("baskets", "Alternate background for groups"), this);
    alternateOption_->setObjectName(QStringLiteral("optionAlternateBackground"));
    bulletOption_ = new QCheckBox(QCoreApplication::translate("baskets", "Bullet before each group"), this);
    bulletOption_->setObjectName(QStringLiteral("optionGroupBullet"));
    for (QCheckBox* box : {alternateOption_, bulletOption_})
        box->setFont(small);
    connect(alternateOption_, &QCheckBox::toggled, this,
            [](bool on) { QBZTAllItemsBasketController::matrixAction(0, on); });
    connect(bulletOption_, &QCheckBox::toggled, this,
            [](bool on) { QBZTAllItemsBasketController::matrixAction(1, on); });
    connect(state(), &QBZTBasketSuperview::changed, this, [this] { placeAllItemsBox(); }, Qt::QueuedConnection);
    placeAllItemsBox();
}

// Under the value lines: the criteria text, then the two display options.
// Each time the box opens, the options show the preferences and the text
// the search's criteria.
void QBZTBasketRow::placeAllItemsBox()
{
    auto* all = qobject_cast<QBZTAllItemsBasketController*>(controller_.data());
    if (!criteriaText_ || !all)
        return;
    const bool open = state() && state()->isOpen();
    // isHidden reports the box's own flag, still set from the last close or from its creation, so
    // the preferences are read once per opening and not on each later state change.
    if (open && criteriaText_->isHidden()) {
        // Without the blockers, setChecked would send toggled and pass the stored value back to
        // matrixAction as if the user had clicked.
        const QSignalBlocker a(alternateOption_), b(bulletOption_);
        alternateOption_->setChecked(resultprefs::boolValue(QStringLiteral("Show Alternate Color BKGD Group"), true));
        bulletOption_->setChecked(resultprefs::boolValue(QStringLiteral("Show Bullet Group"), true));
    }
    // The source text is kept in a property because a text document does not give back the HTML it
    // was set from. Skipping an equal text keeps the reader's scroll position and selection.
    if (criteriaText_->property("shownHtml").toString() != all->criteriaDescription()) {
        criteriaText_->setHtml(all->criteriaDescription());
        criteriaText_->setProperty("shownHtml", all->criteriaDescription());
    }
    for (QWidget* w : {static_cast<QWidget*>(criteriaText_), static_cast<QWidget*>(alternateOption_),
                       static_cast<QWidget*>(bulletOption_)})
        w->setVisible(open);
    if (!open)
        return;
    const int x = 24;
    const int w = qMax(0, width() - x - 6);
    const int optionHeight = alternateOption_->sizeHint().height();
    const int bottom = height() - 4;
    // Laid out from the bottom upwards. In a row 200 high with options 18 high, bottom is 196, the
    // bullet option sits at 178, the other at 160, and the text box ends at 156, leaving a gap of
    // 4.
    bulletOption_->setGeometry(x, bottom - optionHeight, w, optionHeight);
    alternateOption_->setGeometry(x, bottom - 2 * optionHeight, w, optionHeight);
    // The five value lines are drawn at 10 points, one line apart.
    QFont valueFont = font();
    valueFont.setPointSizeF(10);
    const int top = hilightRect().bottom() + 4 + 5 * (QFontMetrics(valueFont).height() + 1) + 4;
    criteriaText_->setGeometry(x, top, w, qMax(0, bottom - 2 * optionHeight - 4 - top));
}

void QBZTBasketRow::placeRemoveButton()
{
    auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data());
    if (!removeBtn_ || !m || !state())
        return;
    const bool open = state()->isOpen();
    removeBtn_->setVisible(open);
    removeBtn_->setEnabled(m->removeEnabled());
    if (open) {
        const QSize hint = removeBtn_->sizeHint();
        removeBtn_->setGeometry(width() - hint.width() - 8, hilightRect().bottom() + 4, hint.width(), hint.height());
    }
}

void QBZTBasketRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // syncFrame leaves early during an animation, so a size change in that time reaches the row's
    // child widgets only through here.
    placeRemoveButton();
    placeAllItemsBox();
}

void QBZTBasketRow::syncFrame()
{
    QBZTBasketSuperview* s = state();
    if (!s)
        return;
    // During an animation the state may already hold the final frame; taking it here would make
    // the row jump to its end position.
    if (auto* doc = parentWidget())
        if (doc->property("animating").toBool())
            return;
    const QRect r = toRect(s->frame());
    if (r != geometry())
        setGeometry(r);
    setToolTip(s->toolTip());
    placeRemoveButton();
}

bool QBZTBasketRow::windowIsActive() const
{
    QBZTResultPanel* panel = column_ ? column_->resultPanelCntrl() : nullptr;
    return panel ? panel->windowIsActive() : isActiveWindow();
}

QRect QBZTBasketRow::hilightRect() const
{
    const QBZTBasketSuperview* s = state();
    // The band is the top part of the row, with the value box below it. The smaller height wins,
    // so a band of 40 in a row only 30 high gives 30.
    const int band = s ? int(s->bandHeight()) : height();
    return QRect(0, 0, width(), qMin(band, height()));
}

QRect QBZTBasketRow::triangleRect() const
{
    const QRect band = hilightRect();
    return QRect(4, band.center().y() - 6, 13, 13);
}

QPixmap QBZTBasketRow::icon() const
{
    QBZTBasketSuperview* s = state();
    const bool small = s && s->bandHeight() < kLargeBandHeight;
    const int side = small ? int(kSmallIconSide) : int(kLargeIconSide);
    // A label basket's own image comes first, then the system icon of its path, and a plain folder
    // icon when nothing exists at that path.
    if (auto* label = qobject_cast<QBZTLabelBasketController*>(controller_.data())) {
        const QImage made = label->image();
        if (!made.isNull())
            return QPixmap::fromImage(made).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QFileIconProvider provider;
        const QFileInfo fi(label->path());
        const QIcon ic = fi.exists() ? provider.icon(fi) : provider.icon(QAbstractFileIconProvider::Folder);
        return ic.pixmap(side, side);
    }
    const QString file = s ? s->iconFileName() : QString();
    QPixmap pm(QStringLiteral(":/images/") + file);
    // A picture that is not in the resources gives a null pixmap, which Qt would warn about when
    // scaled; drawBand then leaves the icon's place empty.
    if (pm.isNull())
        return pm;
    return pm.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void QBZTBasketRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The order matters: drawBand fills the whole row and would cover whatever came before it, and
    // the drop outline lies over everything else.
    drawBand(p);
    if (state() && state()->isOpen())
        drawValues(p);
    // Row separator.
    p.setPen(QColor::fromRgbF(0.68f, 0.68f, 0.68f));
    p.drawLine(0, height() - 1, width(), height() - 1);
    drawDropOutline(p);
}

void QBZTBasketRow::updateIfShown()
{
    // A column of thousands of rows (one per searched location): a row
    // marked for painting is weighed against every sibling when the window
    // repaints, so rows out of sight are not marked.
    const QWidget* document = parentWidget();
    // The parent of the document is the scroll viewport. A row that is skipped is painted with its
    // current state once scrolling uncovers it, so no change is lost.
    const QWidget* viewport = document ? document->parentWidget() : nullptr;
    if (viewport && !QRect(mapTo(viewport, QPoint()), size()).intersects(viewport->rect()))
        return;
    update();
}

void QBZTBasketRow::drawDropOutline(QPainter& p)
{
    auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data());
    if (!m || !m->locHighlight())
        return;
    p.fillRect(rect(), QColor::fromRgbF(0.0f, 0.384f, 0.808f, 0.1f));
    p.save();
    QPen pen(QColor::fromRgbF(1, 1, 1, 1), 3.0);
    // Dashes of 10 on and 6 off (in line widths for QPen), crawling with
    // the phase.
    pen.setDashPattern({10.0 / 3.0, 6.0 / 3.0});
    pen.setDashOffset(m->dashPhase() / 3.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // An inset of 4 keeps the 3-wide line clear of the row's edge, as its outer side lies 1.5
    // further out, at 2.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 6.0, 6.0);
    p.restore();
}

void QBZTBasketRow::drawBand(QPainter& p)
{
    QBZTBasketSuperview* s = state();
    if (!s)
        return;
    const bool active = windowIsActive();
    const QRect band = hilightRect();
    p.fillRect(rect(), locationForegroundColor(active));
    if (s->isKey()) {
        QLinearGradient g(band.topLeft(), band.bottomLeft());
        if (active) {
            g.setColorAt(0, rgb(0.6345, 0.6734, 0.7125));
            g.setColorAt(1, rgb(0.4345, 0.4734, 0.5125));
        } else {
            g.setColorAt(0, rgb(0.9, 0.9, 0.9));
            g.setColorAt(1, rgb(0.7, 0.7, 0.7));
        }
        p.fillRect(band, g);
    }
    // A smart basket being filled by the default load is veiled.
    if (s->loadDefaultIsWorking() && qobject_cast<QBZTSmartBasketController*>(controller_.data()))
        p.fillRect(rect().adjusted(1, 1, -1, -1), QColor::fromRgbF(0.921f, 0.9406f, 0.964f));
    // Disclosure triangle of the value box.
    const QRect tri = triangleRect();
    QPainterPath path;
    if (s->isOpen()) {
        path.moveTo(tri.left() + 2, tri.top() + 4);
        path.lineTo(tri.right() - 2, tri.top() + 4);
        path.lineTo(tri.center().x(), tri.bottom() - 2);
    } else {
        path.moveTo(tri.left() + 4, tri.top() + 2);
        path.lineTo(tri.right() - 3, tri.center().y());
        path.lineTo(tri.left() + 4, tri.bottom() - 2);
    }
    path.closeSubpath();
    p.fillPath(path, s->isKey() && active ? QColor(Qt::white) : QColor(90, 90, 90));

    int x = tri.right() + 4;
    const bool small = s->bandHeight() < kLargeBandHeight;
    // Location label image of a label basket (none for numbers past 7).
    const int label = s->labelNumber();
    // A negative number means no label. For a number without an image nothing is drawn, but x
    // still moves on, so the icon and title stay in line with those of other label rows.
    if (label >= 0) {
        const QList<QImage> images = Labelmages();
        const QSize size = small ? QSize(8, 17) : QSize(12, 32);
        if (label < images.size()) {
            const QRect r(x, band.center().y() - size.height() / 2, size.width(), size.height());
            p.drawImage(r, images.at(label));
        }
        x += size.width() + 4;
    }
    const QPixmap pm = icon();
    const int side = small ? int(kSmallIconSide) : int(kLargeIconSide);
    if (!pm.isNull())
        p.drawPixmap(x, band.center().y() - side / 2, pm);
    x += side + 3;

    // Title, and under it (large) or beside it (small) the count and size.
    // While the title field is open it shows the title.
    const QString title = titleField_ ? QString() : s->title();
    QFont f = font();
    f.setPointSizeF(small ? 11 : 12);
    if (s->isKey())
        f.setBold(true);
    p.setFont(f);
    const QString values = s->jobInProgress() || s->loadDefaultIsWorking()
                               ? QCoreApplication::translate("baskets", "Working…")
                               : QStringLiteral("%1 · %2").arg(countText(s->foundCount()), sizeText(s->foundSize()));
    QFont vf = font();
    vf.setPointSizeF(small ? 9.5 : 10);
    const int right = width() - 6;
    // The selected title is white 0.95 with its shadow, in an inactive
    // window too (on the grey band).
    const QColor text = s->isKey() ? QColor::fromRgbF(0.95f, 0.95f, 0.95f) : QColor(20, 20, 20);
    // The title in its rectangle (shadowed on the selected row); the pen and
    // font are then the values'.
    const auto drawTitleIn = [&](const QRect& tr) {
        // f is captured by reference, so the size reduced further down is the one measured here.
        // The painter's font has to be set along with it, or the text would be cut for another
        // size than it is drawn in.
        const QString cut = QFontMetrics(f).elidedText(title, Qt::ElideRight, tr.width());
        if (s->isKey()) {
            p.setPen(QColor::fromRgbF(0.35f, 0.35f, 0.35f));
            p.drawText(tr.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft, cut);
        }
        p.setPen(text);
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, cut);
        p.setFont(vf);
        p.setPen(s->isKey() && active ? text : QColor(80, 80, 80));
    };
    if (small) {
        const QFontMetrics vm(vf);
        // The values get at most three fifths of the room: from x 60 to 214 there are 154 points,
        // so they take up to 92, and the title the remaining 56 after a gap of 6.
        const int vw = qMin(vm.horizontalAdvance(values) + 4, qMax(0, (right - x) * 3 / 5));
        drawTitleIn(QRect(x, band.top(), qMax(0, right - x - vw - 6), band.height()));
        // Cut on the left, so the size at the end stays readable longest.
        p.drawText(QRect(right - vw, band.top(), vw, band.height()), Qt::AlignVCenter | Qt::AlignRight,
                   vm.elidedText(values, Qt::ElideLeft, vw));
        return;
    }
    // A title too long for its line is drawn a little smaller, down to 9
    // points, before it is cut: the built-in baskets' long names stay
    // readable at the column's usual width.
    const int w = qMax(0, right - x);
    // Tries 11, 10.5, 10, 9.5 and 9 in turn and stops at the first that fits; the test uses the
    // size set in the previous pass, beginning with 12. A title still too wide at 9 is cut by
    // drawTitleIn.
    for (qreal size = 11; size >= 9 && QFontMetrics(f).horizontalAdvance(title) > w; size -= 0.5) {
        f.setPointSizeF(size);
        p.setFont(f);
    }
    drawTitleIn(QRect(x, band.top() + 5, w, band.height() / 2 - 3));
    const QRect vr(x, band.center().y() + 1, w, band.height() / 2 - 6);
    p.drawText(vr, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(vf).elidedText(values, Qt::ElideRight, vr.width()));
}

void QBZTBasketRow::drawValues(QPainter& p)
{
    QBZTBasketSuperview* s = state();
    const QRect band = hilightRect();
    // Caption and value pairs are gathered first, since the value column can only be placed once
    // the widest caption is known.
    QList<QPair<QString, QString>> lines;
    // At most five lines come together: examined, found, size, removed and trashed.
    // placeAllItemsBox reserves room for that many.
    if (s->showsChecked())
        lines.append({QCoreApplication::translate("baskets", "Examined:"), countText(s->checkedCount())});
    lines.append({QCoreApplication::translate("baskets", "Found:"), countText(s->foundCount())});
    lines.append({QCoreApplication::translate("baskets", "Size:"), sizeText(s->foundSize())});
    if (s->showsRemoved())
        lines.append({QCoreApplication::translate("baskets", "Removed:"),
                      QStringLiteral("%1 (%2)").arg(countText(s->removedCount()), sizeText(s->removedSize()))});
    if (qobject_cast<QBZTManualBasketController*>(controller_.data()) == nullptr)
        lines.append({QCoreApplication::translate("baskets", "Trashed:"),
                      QStringLiteral("%1 (%2)").arg(countText(s->trashedCount()), sizeText(s->trashedSize()))});
    QFont f = font();
    f.setPointSizeF(10);
    p.setFont(f);
    const QFontMetrics fm(f);
    int y = band.bottom() + 4;
    const int x = 24;
    int captionWidth = 0;
    for (const auto& l : lines)
        captionWidth = qMax(captionWidth, fm.horizontalAdvance(l.first) + 8);
    if (auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data())) {
        if (!m->isSearchBasket()) {
            QFont hf = f;
            hf.setItalic(true);
            p.setFont(hf);
            p.setPen(QColor(90, 90, 90));
            const int bottom = height() - 4 - fm.height();
            p.drawText(QRect(x, bottom, width() - x - 6, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(StringTable::localized(QStringLiteral("Manual_Basket_Hint")), Qt::ElideRight,
                                     width() - x - 6));
            p.setFont(f);
        }
    }
    // A label basket being computed turns its spinner at the right.
    if (spinner_ && spinner_->isActive()) {
        const QPointF c(width() - 16, band.bottom() + 14);
        for (int k = 0; k < 12; ++k) {
            const qreal a = (k * 30.0) * M_PI / 180.0;
            QColor col(60, 60, 60);
            // With step 0, spoke 11 is fully opaque and spoke 0 is at 0.15; at step 1 spoke 0
            // becomes the opaque one, so the bright end moves clockwise. Adding 12 before the
            // remainder keeps it from going negative.
            col.setAlphaF(0.15 + 0.85 * (((k - spinnerStep_ + 12) % 12) / 11.0));
            p.setPen(QPen(col, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(std::cos(a) * 3.5, std::sin(a) * 3.5), c + QPointF(std::cos(a) * 7, std::sin(a) * 7));
        }
    }
    for (const auto& l : lines) {
        // Only whole lines are drawn, so a box that is half open during an animation shows as many
        // as fit.
        if (y + fm.height() > height())
            break;
        p.setPen(QColor(70, 70, 70));
        p.drawText(QRect(x, y, captionWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l.first);
        p.setPen(QColor(20, 20, 20));
        const int w = int(QBZTBasketSuperview::adjustSizeOfField(x + captionWidth, width(), width()));
        p.drawText(QRect(x + captionWidth, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(l.second, Qt::ElideRight, w));
        y += fm.height() + 1;
    }
}

void QBZTBasketRow::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    // The triangle acts on the press, with a margin of 2 around it. Clearing pressed_ makes
    // mouseReleaseEvent ignore the release that follows, so the same click does not also count as
    // one on the band.
    if (pressed_ && triangleRect().adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
        pressed_ = false;
        if (column_ && state())
            column_->triangleAction(controller_, !state()->isOpen());
    }
}

void QBZTBasketRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    if (!hilightRect().contains(event->position().toPoint()) || !state())
        return;
    const bool selected = state()->clickInHighlight();
    // Option-click: the smart basket's items are computed again when shown.
    if (selected && (event->modifiers() & Qt::AltModifier))
        if (auto* smart = qobject_cast<QBZTSmartBasketController*>(controller_.data()))
            smart->setItems(std::nullopt);
}

int QBZTBasketRow::widthForTitle(const QString& title, const QFont& font)
{
    // The title starts right of the triangle and the large icon, and ends
    // 6 points short of the row's right edge (drawBand).
    constexpr int kTitleLeft = 4 + 13 + 4 + int(kLargeIconSide) + 3;
    // Measured bold at 10 points: bold because the selected row draws its title so, and 10 because
    // drawBand shrinks a long title from 12 before cutting it. A row this wide thus shows the
    // title whole at 10.
    constexpr qreal kReadablePoints = 10;
    QFont f = font;
    f.setPointSizeF(kReadablePoints);
    f.setBold(true);
    return kTitleLeft + QFontMetrics(f).horizontalAdvance(title) + 6;
}

QRect QBZTBasketRow::titleRect() const
{
    const QRect band = hilightRect();
    const bool small = state() && state()->bandHeight() < kLargeBandHeight;
    // The same sum as in drawBand for a row without a label image. The field starts 3 further
    // left, which leaves room for its frame before the text, and ends 7 short of the row's right
    // edge.
    const int x = triangleRect().right() + 4 + (small ? int(kSmallIconSide) : int(kLargeIconSide)) + 3;
    const int h = small ? band.height() - 4 : band.height() / 2 - 1;
    return QRect(x - 3, band.top() + 2, qMax(0, width() - x - 4), h);
}

void QBZTBasketRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data())) {
        // The row only asks the controller to open the field; openFieldName refuses a manual
        // basket whose controller does not count its field as open.
        if (event->button() == Qt::LeftButton && !m->nameFieldOpen() && !titleField_
            && titleRect().contains(event->position().toPoint()))
            m->openField();
        return;
    }
    auto* smart = qobject_cast<QBZTSmartBasketController*>(controller_.data());
    if (!smart || !state() || event->button() != Qt::LeftButton)
        return;
    // A basket still being shown or filled cannot be renamed until that work has ended.
    const bool busy = state()->displayingIsWorking() || state()->loadDefaultIsWorking();
    // Only a saved user basket is renamed; the default pair and the built-in
    // records are not.
    if (busy || !SmartBasketCanRename(smart->basketId()) || !titleRect().contains(event->position().toPoint()))
        return;
    openFieldName();
}

void QBZTBasketRow::openFieldName()
{
    // A field already open is left alone, since a request can arrive both from the constructor's
    // check and by signal.
    if (titleField_ || !state())
        return;
    if (auto* mb = qobject_cast<QBZTManualBasketController*>(controller_.data()); mb && !mb->nameFieldOpen())
        return;
    titleField_ = new QLineEdit(this);
    titleField_->setObjectName(QStringLiteral("basketTitleField"));
    titleField_->setGeometry(titleRect());
    titleField_->setText(state()->title());
    titleField_->selectAll();
    // Qt sends editingFinished on Return and also when the field loses the focus, so clicking
    // elsewhere stores the name too.
    connect(titleField_, &QLineEdit::editingFinished, this, &QBZTBasketRow::titleAction);
    titleField_->show();
    titleField_->setFocus();
    if (!titleField_->hasFocus() && !titleField_->isVisible())
        QApplication::beep();
}

void QBZTBasketRow::titleAction()
{
    // Stops a second run: a message shown below can take the focus from the field, which ends its
    // editing again while the first call still waits.
    if (!titleField_ || closingField_)
        return;
    if (auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data())) {
        const QString text = titleField_->text();
        // Another basket's name is refused with a message; the field stays open.
        if (!text.isEmpty() && text != m->title()) {
            closingField_ = true;
            const bool taken = m->isNameAlreadyTaken(text, true);
            closingField_ = false;
            if (taken) {
                titleField_->setFocus();
                titleField_->selectAll();
                return;
            }
        }
        // An empty or unchanged text skips the check above and is passed on as it is.
        m->titleAction(text);
        // titleField_ is cleared first for the same reason as in the constructor. The field is
        // deleted later because this method runs inside one of its own signals.
        QLineEdit* field = titleField_;
        titleField_ = nullptr;
        field->hide();
        field->deleteLater();
        update();
        return;
    }
    auto* smart = qobject_cast<QBZTSmartBasketController*>(controller_.data());
    if (!smart)
        return;
    const QString text = titleField_->text();
    closingField_ = true;
    // The row's title serves as the key of the saved record. Unchanged and NoRecord fall through
    // and simply close the field, leaving the basket's criteria as they were.
    const SmartBasketRename r = RenameSmartBasketRecord(smart->title(), text);
    closingField_ = false;
    // A taken name keeps the field open for another one.
    if (r == SmartBasketRename::NameTaken) {
        titleField_->setFocus();
        titleField_->selectAll();
        return;
    }
    if (r == SmartBasketRename::Renamed) {
        // The rename touched only the preferences, so the criteria held by the open basket are
        // given the new name as well.
        QVariantMap criteria = smart->criteriaDict();
        criteria.insert(QStringLiteral("basketName"), text);
        smart->setCriteriaDict(criteria);
    }
    QLineEdit* field = titleField_;
    titleField_ = nullptr;
    field->hide();
    field->deleteLater();
    update();
}

void QBZTBasketRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data())) {
        QMenu menu(this);
        QAction* a = menu.addAction(QCoreApplication::translate("baskets", "Delete Basket"));
        connect(a, &QAction::triggered, m, &QBZTManualBasketController::contextualMenuAction);
        menu.exec(event->globalPos());
        return;
    }
    if (auto* l = qobject_cast<QBZTLabelBasketController*>(controller_.data())) {
        QMenu menu(this);
        QAction* a = menu.addAction(QCoreApplication::translate("baskets", "Reveal in File Manager"));
        connect(a, &QAction::triggered, l, &QBZTLabelBasketController::contextualMenuAction);
        menu.exec(event->globalPos());
        return;
    }
    auto* smart = qobject_cast<QBZTSmartBasketController*>(controller_.data());
    if (!smart || !state())
        return;
    QMenu menu(this);
    const struct {
        const char* title;
        int tag;
    } entries[] = {{"Remove from Window", 1}, {"Modify…", 2}, {"Delete…", 3}};
    for (const auto& e : entries) {
        QAction* a = menu.addAction(QCoreApplication::translate("baskets", e.title));
        a->setEnabled(SmartBasketMenuItemEnabled(smart->basketId(), e.tag));
        const int tag = e.tag;
        // Window and sender are copied as text before the menu opens, so the action does not go
        // back to the row's state when it fires.
        const QString window = state()->windowIdString();
        const QString sender = state()->idString();
        connect(a, &QAction::triggered, this, [window, sender, tag] {
            // The row does nothing itself: it posts the chosen tag with its own id, and whoever
            // listens for this window carries it out.
            NotificationCenter::distributed().post(QStringLiteral("contextualBasketMenuAction"), window,
                                                   {{QStringLiteral("sender"), sender}, {QStringLiteral("tag"), tag}});
        });
    }
    menu.exec(event->globalPos());
}

void QBZTBasketRow::keyPressEvent(QKeyEvent* event)
{
    auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data());
    // Keys the title field leaves unhandled travel up to the row, so the controller is told
    // whether the row itself has the focus.
    if (m && m->performKeyEquivalent(event->key(), hasFocus())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QBZTBasketRow::dragEnterEvent(QDragEnterEvent* event)
{
    auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data());
    // Only the offered format is looked at here; the data itself is handed over at the drop.
    if (m && m->draggingEntered(event->mimeData()->hasFormat(kFoundItemsPboardType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QBZTBasketRow::dragMoveEvent(QDragMoveEvent* event)
{
    auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data());
    if (m && m->draggingUpdated())
        event->acceptProposedAction();
    else
        event->ignore();
}

void QBZTBasketRow::dragLeaveEvent(QDragLeaveEvent*)
{
    if (auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data()))
        m->draggingExited();
}

void QBZTBasketRow::dropEvent(QDropEvent* event)
{
    auto* m = qobject_cast<QBZTManualBasketController*>(controller_.data());
    if (!m || !state()) {
        event->ignore();
        return;
    }
    // The window id goes along as a number; text that is no number becomes 0. The drop is accepted
    // only when the controller reports success.
    if (m->performDragOperation(event->mimeData(), state()->windowIdString().toInt()))
        event->acceptProposedAction();
}

// ---- Scroll view --------------------------------------------------------------------------------

QBZTBasketScrollView::QBZTBasketScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("QBZTBasketScrollView"));
    setFrameShape(QFrame::NoFrame);
    // relayout makes the document exactly as wide as the viewport, so there is nothing to scroll
    // sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

bool QBZTBasketScrollView::windowIsActive() const
{
    return activeSource ? activeSource() : isActiveWindow();
}

void QBZTBasketScrollView::paintEvent(QPaintEvent* event)
{
    // A scroll area receives its paint events for the viewport, so the painter must be opened
    // there and not on the view itself.
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), locationForegroundColor(windowIsActive()));
    p.setPen(QColor::fromRgbF(0.24f, 0.24f, 0.24f));
    // An outline drawn by Qt with a thin pen reaches one pixel past the rectangle's width and
    // height, hence the shrinking by 1.
    p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    QScrollArea::paintEvent(event);
}

// ---- Column view ----------------------------------------------------------------------------------

QBZTBasketColumnView::QBZTBasketColumnView(QBZTResultPanel* panel, QWidget* parent)
    : QWidget(parent)
    , column_(std::make_unique<QBZTBasketCntrl>())
{
    setObjectName(QStringLiteral("basketColumn"));
    setMinimumWidth(QBZTBasketCntrl::kMinWidth);
    setMaximumWidth(QBZTBasketCntrl::kMaxWidth);
    column_->setResultPanel(panel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll_ = new QBZTBasketScrollView(this);
    scroll_->activeSource = [this] {
        QBZTResultPanel* p = column_->resultPanelCntrl();
        return p ? p->windowIsActive() : isActiveWindow();
    };
    document_ = new QBZTBasketDocumentView;
    document_->setObjectName(QStringLiteral("mainBasketView"));
    document_->resize(220, 0);
    scroll_->setWidget(document_);
    // The document's height comes from the column, so the scroll area must not stretch it to the
    // viewport.
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_, 1);
    buildBar();
    // buildBar keeps no pointer to the bar, so its object name is the link; the two spellings must
    // agree.
    layout->addWidget(findChild<QWidget*>(QStringLiteral("basketBar")));

    connect(column_.get(), &QBZTBasketCntrl::basketAdded, this, &QBZTBasketColumnView::addRow);
    connect(column_.get(), &QBZTBasketCntrl::basketRemoved, this, &QBZTBasketColumnView::removeRow);
    connect(column_.get(), &QBZTBasketCntrl::layoutChanged, this, &QBZTBasketColumnView::relayout);
    connect(column_.get(), &QBZTBasketCntrl::animateFrames, this, &QBZTBasketColumnView::animate);
    connect(column_.get(), &QBZTBasketCntrl::beeped, this, [] { QApplication::beep(); });
    connect(column_.get(), &QBZTBasketCntrl::segEnabledChanged, this, [this](bool on) {
        smartBtn_->setEnabled(on);
        manualBtn_->setEnabled(on);
    });
    if (panel)
        panel->setBasketCntrl(column_.get(), column_.get());
}

QBZTBasketColumnView::~QBZTBasketColumnView()
{
    // The order matters. A running animation is ended first, as its callbacks use the column and
    // the rows. The rows go before the column they point to, and the list is emptied so that no
    // deleted row is left in it.
    if (animation_)
        animation_->finishNow();
    column_->windowWillClose();
    qDeleteAll(rows_);
    rows_.clear();
    column_.reset();
}

void QBZTBasketColumnView::installInResultWindows()
{
    QBZTBasketCntrl::ensureBuiltInBaskets();
    QBZTResultWindow::setBasketColumnFactory([](QBZTResultWindow& window) -> QWidget* {
        auto* view = new QBZTBasketColumnView(&window.panel());
        view->column().installNotifications(window.panel().windowIdString());
        // Comes last, when the view is connected and the notifications are installed, so baskets
        // added during this call already get rows.
        view->column().awakeFromNib();
        return view;
    });
}

QSize QBZTBasketColumnView::sizeHint() const
{
    // These two long titles count even while no row shows them, so the preferred width does not
    // grow on their account when they arrive.
    QStringList titles{tr_(QStringLiteral("All but one item of each duplicate group")),
                       tr_(QStringLiteral("An item of each duplicate group"))};
    for (const QBZTBasketRow* row : rows_)
        if (row->state())
            titles << row->state()->title();
    int width = QBZTBasketCntrl::kMinWidth;
    for (const QString& title : titles)
        width = qMax(width, QBZTBasketRow::widthForTitle(title, font()) + 2 * scroll_->frameWidth());
    return QSize(qMin(width, int(QBZTBasketCntrl::kMaxWidth)), QWidget::sizeHint().height());
}

QWidget* QBZTBasketColumnView::documentView() const
{
    return document_;
}

void QBZTBasketColumnView::buildBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("basketBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(2);
    smartBtn_ = new QToolButton(bar);
    smartBtn_->setObjectName(QStringLiteral("basketSegBtnSmart"));
    smartBtn_->setText(QCoreApplication::translate("baskets", "+ Smart"));
    smartBtn_->setToolTip(QCoreApplication::translate("baskets", "New smart basket"));
    // The buttons and the size entry of the menu share basketAction, told apart by tag: -2, -3 and
    // -8.
    connect(smartBtn_, &QToolButton::clicked, this, [this] { column_->basketAction(-2); });
    manualBtn_ = new QToolButton(bar);
    manualBtn_->setObjectName(QStringLiteral("basketSegBtnManual"));
    manualBtn_->setText(QCoreApplication::translate("baskets", "+ Basket"));
    manualBtn_->setToolTip(QCoreApplication::translate("baskets", "New basket"));
    connect(manualBtn_, &QToolButton::clicked, this, [this] { column_->basketAction(-3); });
    menuBtn_ = new QToolButton(bar);
    menuBtn_->setObjectName(QStringLiteral("basketMenuBtn"));
    menuBtn_->setText(QCoreApplication::translate("baskets", "Baskets"));
    menuBtn_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuBtn_);
    menuBtn_->setMenu(menu);
    // Filled at each opening, because its entries depend on the baskets present at that time.
    connect(menu, &QMenu::aboutToShow, this, &QBZTBasketColumnView::rebuildBasketMenu);
    row->addWidget(smartBtn_);
    row->addWidget(manualBtn_);
    row->addStretch(1);
    row->addWidget(menuBtn_);
}

QMenu* QBZTBasketColumnView::buildMenu(const BasketMenuList& entries, QWidget* parent, const QString& title)
{
    auto* menu = new QMenu(title, parent);
    for (const BasketMenuEntry& e : entries) {
        if (e.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(e.title);
        // An entry without an action name stays grey even when it is marked enabled, as there
        // would be nothing to run.
        a->setEnabled(e.enabled && !e.action.isEmpty());
        a->setToolTip(e.toolTip);
        a->setData(e.tag);
        // The lambda keeps its own copy, since the list passed in is a temporary of the caller and
        // gone when the entry is chosen.
        const BasketMenuEntry entry = e;
        connect(a, &QAction::triggered, this, [this, entry] { column_->basketMenuEntryAction(entry); });
    }
    return menu;
}

void QBZTBasketColumnView::rebuildBasketMenu()
{
    QMenu* menu = menuBtn_->menu();
    menu->clear();
    // The setup calls take a list that begins with a title entry. That entry is then dropped with
    // mid(1), because the submenu already carries the title as its name.
    const auto title = [](const char* t) {
        BasketMenuEntry e;
        e.title = QCoreApplication::translate("baskets", t);
        e.tag = -1000;
        return BasketMenuList{e};
    };
    const QBZTBasketCntrl& c = *column_;
    menu->addMenu(buildMenu(c.setupMakeActiveMenuWithMenu(title("Make Active")).mid(1), menu,
                            QCoreApplication::translate("baskets", "Make Active")));
    menu->addMenu(buildMenu(c.setupRemoveMenuWithMenu(title("Remove")).mid(1), menu,
                            QCoreApplication::translate("baskets", "Remove")));
    menu->addMenu(buildMenu(c.setupModifyMenuWithMenu(title("Modify")).mid(1), menu,
                            QCoreApplication::translate("baskets", "Modify")));
    menu->addMenu(buildMenu(c.setupDeleteMenuWithMenu(title("Delete")).mid(1), menu,
                            QCoreApplication::translate("baskets", "Delete")));
    menu->addSeparator();
    const bool small = resultprefs::boolValue(QStringLiteral("Basket Size"), false);
    // The entry names the size it switches to, not the present one.
    QAction* size = menu->addAction(small ? QCoreApplication::translate("baskets", "Large Baskets")
                                          : QCoreApplication::translate("baskets", "Small Baskets"));
    size->setData(-8);
    connect(size, &QAction::triggered, this, [this] { column_->basketAction(-8); });
}

QBZTBasketRow* QBZTBasketColumnView::rowAt(int index) const
{
    // rows_ is in order of arrival, so the index is turned into a controller first and the row
    // found by it; the answer is null when that controller has no row.
    QBZTBasketController* c = column_->controllerAtIndex(index);
    for (QBZTBasketRow* r : rows_)
        if (r->controller() == c)
            return r;
    return nullptr;
}

QList<QBZTBasketRow*> QBZTBasketColumnView::rows() const
{
    return rows_;
}

bool QBZTBasketColumnView::isAnimating() const
{
    return animation_ && animation_->isAnimating();
}

void QBZTBasketColumnView::finishAnimation()
{
    if (animation_)
        animation_->finishNow();
}

void QBZTBasketColumnView::addRow(QBZTBasketController* controller)
{
    auto* row = new QBZTBasketRow(column_.get(), controller, document_);
    rows_.append(row);
    // The document is enlarged before the row takes its frame. During an animation both are left
    // alone, as the animation is moving them.
    if (!isAnimating()) {
        document_->resize(scroll_->viewport()->width(), qMax(1, int(std::ceil(column_->documentHeight()))));
        row->syncFrame();
    }
    row->show();
    scheduleRelayout();
    // Needs the row's geometry, so it follows syncFrame; margins of 0 scroll no further than the
    // row itself.
    scroll_->ensureWidgetVisible(row, 0, 0);
}

void QBZTBasketColumnView::scheduleRelayout()
{
    // Many baskets added in one go lead to a single relayout in a later pass of the event loop,
    // instead of one over all rows for each basket.
    if (relayoutPending_)
        return;
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a request made during relayout is scheduled again and not
        // lost.
        relayoutPending_ = false;
        relayout();
    });
}

void QBZTBasketColumnView::removeRow(QBZTBasketController* controller)
{
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_.at(i)->controller() == controller) {
            // takeAt removes the row from the list before delete runs, so the list never holds a
            // pointer to a deleted row.
            delete rows_.takeAt(i);
            break;
        }
    relayout();
}

void QBZTBasketColumnView::relayout()
{
    if (isAnimating())
        return;
    // Rounded up so that a fraction does not cut off the last row, 340.2 becoming 341, and at
    // least 1 for an empty column.
    document_->resize(scroll_->viewport()->width(), qMax(1, int(std::ceil(column_->documentHeight()))));
    for (QBZTBasketRow* r : rows_) {
        r->syncFrame();
        r->updateIfShown();
    }
    scroll_->viewport()->update();
}

void QBZTBasketColumnView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The column must know the new width first, since relayout reads the frames from the rows'
    // states.
    column_->setDocumentWidth(scroll_->viewport()->width());
    relayout();
}

void QBZTBasketColumnView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // The band gradient and the background depend on whether the window is active, so both are
        // repainted when that changes.
        for (QBZTBasketRow* r : rows_)
            r->updateIfShown();
        scroll_->viewport()->update();
    }
    QWidget::changeEvent(event);
}

void QBZTBasketColumnView::animate(const QList<BasketFrameChange>& changes, int durationMs)
{
    // A running animation is brought to its end first, so the new one starts from finished frames.
    // It is deleted later in case this call came from one of its callbacks.
    if (animation_) {
        animation_->finishNow();
        animation_->deleteLater();
        animation_ = nullptr;
    }
    QList<ViewAnimationEntry> entries;
    for (const BasketFrameChange& c : changes) {
        QWidget* target = nullptr;
        // A change without a view is meant for the document, of which only the height is animated.
        if (!c.view) {
            target = document_;
        } else {
            for (QBZTBasketRow* r : rows_)
                if (r->state() == c.view)
                    target = r;
        }
        // A row starts from where it stands on screen and not from the recorded start, which
        // avoids a jump if the two differ. A change whose row is not found is left out.
        if (target)
            entries.append({target, target == document_ ? QRect(0, 0, document_->width(), toRect(c.start).height())
                                                        : target->geometry(),
                            target == document_ ? QRect(0, 0, document_->width(), toRect(c.end).height())
                                                : toRect(c.end)});
    }
    // Set only now, because the end of an earlier animation clears it.
    document_->setProperty("animating", true);
    animation_ = new ViewAnimation(entries, this);
    animation_->setDuration(durationMs);
    animation_->addProgressMark(0.9);
    animation_->didReachProgressMark = [this](ViewAnimation*, double) { column_->animationDidReachProgressMark(); };
    animation_->didEnd = [this](ViewAnimation*) {
        // Cleared before the column is told, so rows that sync in answer to animationDidEnd take
        // their frames again.
        document_->setProperty("animating", false);
        column_->animationDidEnd();
        for (QBZTBasketRow* r : rows_)
            r->updateIfShown();
    };
    animation_->startAnimation();
}

} // namespace ferrow
