/*
 * Shows the path held by a QBZTPathList in one of two stacked faces, an indented table or a row of
 * breadcrumb buttons. A new path or mode goes into the list first; rebuild() then asks the list
 * which face is due, refills that face and brings it forward. User actions travel the other way:
 * selections, double clicks, segment clicks and menu entries are handed to the list. Both faces
 * share one context menu, so a segment must give its path to the list before that menu opens. The
 * row cell relies on the roles that fillTable() stores in the items.
 */
#include "QBZTPathBar.h"

#include "foundation/FinderLabels.h"
#include "foundation/QBDocumentKinds.h"
#include "platform/PathBytes.h"

#include <QFileIconProvider>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include "results/ui/QBZTResultDrawerView.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QToolButton>

namespace ferrow {

// ---- Row cell --------------------------------------------------------------------------------

QSize QBZTPathImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Adds the icon's 19 points and 16 per indent level to the text's width: a row at indent 2
    // asks for 19 + 32 = 51 points more than its text. The height is fixed at 18 whatever the
    // font.
    return QSize(s.width() + 3 + 16 + index.data(IndentRole).toInt() * 16, 18);
}

// Draws the whole row itself and does not call the base class's paint(). The painter is shared
// with the view, so its state is saved and restored around the drawing.
void QBZTPathImageAndTextCell::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const int label = index.data(LabelRole).toInt();
    const bool invisible = index.data(InvisibleRole).toBool();
    const bool selected = opt.state & QStyle::State_Selected;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (selected)
        p->fillRect(opt.rect, opt.palette.color(QPalette::Highlight));
    // A label of 0 or less means no label. The gradient below reads two colours, so a label that
    // yields fewer is drawn as an unlabelled row.
    const QList<QColor> colors = label > 0 ? SystemLabelColorWithKey(label) : QList<QColor>();
    const bool labelled = colors.size() >= 2;
    QRect frame = opt.rect;
    // The pill begins 3 points left of the frame, hence a labelled row moves right by at least 3.
    // At indent 2 a plain row shifts by 32 and a labelled one by 32 - 14 = 18; with the 16 points
    // before its icon area that area starts at 34, close to the plain row's 32.
    const int shift = std::max(labelled ? 3 : 0, index.data(IndentRole).toInt() * 16 - (labelled ? 14 : 0));
    frame.adjust(shift, 0, 0, 0);
    const int iw = 16;
    QRect imageArea, textArea;
    if (!labelled) {
        imageArea = QRect(frame.left(), frame.top(), iw + 3, frame.height());
        textArea = frame.adjusted(iw + 3, 0, 0, 0);
    } else {
        // The pill (a 16 x 16 dot while selected) starts left of the icon,
        // which stands in the 20 points after the first icon width.
        imageArea = QRect(frame.left() + iw, frame.top(), 20, frame.height());
        textArea = frame.adjusted(iw + 20, 0, 0, 0);
        // Unselected, the pill ends 2 points before the row's right edge. Selected, it shrinks to
        // the dot so that the highlight stays visible behind the name; in an 18 point row the dot
        // sits 1 point below the top.
        const QRectF pill = selected ? QRectF(frame.left() - 3, frame.top() + (frame.height() - 16) / 2.0, 16, 16)
                                     : QRectF(frame.left() - 3, frame.top(), opt.rect.right() - 2 - (frame.left() - 3),
                                              frame.height());
        // From the second colour at two thirds of the height to the first at
        // the top edge; below the start the second colour goes on.
        QLinearGradient g(QPointF(pill.left(), pill.top() + pill.height() * 2.0 / 3.0), pill.topLeft());
        g.setColorAt(0, colors.at(1));
        g.setColorAt(1, colors.at(0));
        QPainterPath path;
        path.addRoundedRect(pill, 8, 8);
        p->fillPath(path, g);
    }
    const QRect iconRect(imageArea.left() + 1, imageArea.top() + (imageArea.height() - 16) / 2, 16, 16);
    // Only the icon is dimmed. The opacity goes back to full before the text, so the name of an
    // invisible item stays readable.
    p->setOpacity(invisible ? 0.5 : 1.0);
    icon.paint(p, iconRect);
    p->setOpacity(1.0);
    p->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The width for eliding loses the same 2 points as the text's left inset. Cutting in the
    // middle keeps the start of the name and its extension.
    p->drawText(textArea.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                opt.fontMetrics.elidedText(opt.text, Qt::ElideMiddle, textArea.width() - 2));
    p->restore();
}

// ---- Bar -------------------------------------------------------------------------------------

QIcon QBZTPathBar::rowIcon(const QString& path, bool volume)
{
    // Each component's own icon: a drive for the volume, then every
    // folder's and the item's (a folder with a custom icon, an
    // application, a document).
    static QFileIconProvider provider;
    // The first component gets the general drive icon, and its path is not looked at.
    if (volume)
        return provider.icon(QFileIconProvider::Drive);
    // An item that yields no image of its own falls back to the icon found for its path.
    const QImage image = QBDocumentKinds::iconOfItem(path, FileRef(), QSize(16, 16));
    return image.isNull() ? QBDocumentKinds::iconForItemPath(path) : QIcon(QPixmap::fromImage(image));
}

// The list is kept as a plain pointer and not owned: it must be valid here, since the closing
// rebuild() reads it, and must outlive the bar because the handlers below use it.
QBZTPathBar::QBZTPathBar(QBZTPathList* list, QWidget* parent)
    : QWidget(parent), list_(list)
{
    setObjectName(QStringLiteral("QBZTPathBar"));
    faces_ = new QStackedLayout(this);
    faces_->setContentsMargins(0, 0, 0, 0);
    table_ = new QListWidget(this);
    table_->setObjectName(QStringLiteral("pathList"));
    // A view does not take ownership of its delegate, so the table is made its parent to have it
    // deleted along with the table.
    table_->setItemDelegate(new QBZTPathImageAndTextCell(table_));
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setUniformItemSizes(true);
    crumbs_ = new QWidget(this);
    crumbs_->setObjectName(QStringLiteral("pathBreadcrumb"));
    crumbs_->setAutoFillBackground(true);
    crumbsLayout_ = new QHBoxLayout(crumbs_);
    crumbsLayout_->setContentsMargins(4, 0, 4, 0);
    crumbsLayout_->setSpacing(0);
    // A stacked layout makes its first widget current, so the table is the face in front until a
    // rebuild() asks for the breadcrumb.
    faces_->addWidget(table_);
    faces_->addWidget(crumbs_);
    setMinimumHeight(22);

    cMenu_ = new QMenu(this);
    // The numbers are the tags by which the list recognises an entry, both when it is triggered
    // and when it is validated; the titles are only for display.
    const QList<QPair<int, QString>> entries{{1, tr("Reveal in File Manager")},
                                             {2, tr("Open")},
                                             {3, tr("Open With")},
                                             {4, tr("New Basket with Parent Folder")}};
    for (const auto& [tag, title] : entries) {
        if (tag == 3) {
            // Open With: the applications for the selected row's item.
            auto* openWith = new QBZTOpenWithQMenu([this] { return list_->path(); }, cMenu_);
            QAction* a = cMenu_->addMenu(openWith);
            a->setText(title);
            a->setData(tag);
            continue;
        }
        QAction* a = cMenu_->addAction(title);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { list_->contextualMenuAction(tag); });
    }
    // Enabling is decided anew at each opening, because the list's selection or clicked segment
    // may have changed since the last one. The submenu's action carries its tag too and is covered
    // by the same loop.
    connect(cMenu_, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : cMenu_->actions())
            a->setEnabled(list_->validateMenuItem(QBZTPathList::Menu::Context, a->data().toInt()));
    });
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showMenu(table_->viewport()->mapToGlobal(p)); });
    // Sends the complete selection on each change, not the difference; deselecting the last row
    // sends an empty list.
    connect(table_, &QListWidget::itemSelectionChanged, this, [this] {
        QList<int> rows;
        for (QListWidgetItem* i : table_->selectedItems())
            rows << table_->row(i);
        list_->setSelectedRows(rows);
    });
    connect(table_, &QListWidget::itemDoubleClicked, this, [this] { list_->doubleClick(); });
    rebuild();
}

void QBZTPathBar::showMenu(const QPoint& globalPos)
{
    cMenu_->popup(globalPos);
}

void QBZTPathBar::showPath(const QString& path)
{
    // The list must have the new path before rebuild(), which takes its content from there and not
    // from an argument.
    list_->graphicPathWithStringPath(path);
    rebuild();
}

void QBZTPathBar::setPathBtnForView(bool list)
{
    list_->setPathBtnForView(list);
    rebuild();
}

void QBZTPathBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height reaches the list only in list mode, as the browser's bar has no face to switch. A
    // rebuild follows only if the list reports that the change matters, and this is the one caller
    // that asks for the fade.
    if (list_->isListView() && list_->paneHeightChanged(event->size().height()))
        rebuild(true);
}

// Refills only the face that is due; the other keeps its old content until its turn comes. If the
// face is already in front, the refill is all that happens and no fade runs.
void QBZTPathBar::rebuild(bool fade)
{
    QWidget* face = nullptr;
    if (list_->pathBtnVisible()) {
        fillBreadcrumb();
        face = crumbs_;
    } else {
        fillTable();
        face = table_;
    }
    if (faces_->currentWidget() == face)
        return;
    faces_->setCurrentWidget(face);
    if (!fade)
        return;
    // The face that comes fades in over the one that goes.
    auto* effect = new QGraphicsOpacityEffect(face);
    // The widget takes ownership of the effect, so it needs no deletion of its own here.
    face->setGraphicsEffect(effect);
    auto* fadeIn = new QPropertyAnimation(effect, "opacity", face);
    fadeIn->setObjectName(QStringLiteral("pathBarFade"));
    fadeIn->setDuration(200);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::Linear);
    QPointer<QWidget> guard(face);
    // Once fully opaque, the face drops the effect, which also deletes it, and paints directly
    // again.
    connect(fadeIn, &QPropertyAnimation::finished, face, [guard] {
        if (guard)
            guard->setGraphicsEffect(nullptr);
    });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void QBZTPathBar::fillTable()
{
    // Clearing a table with selected rows would signal a change, and the handler would send an
    // empty selection to the list in the middle of the refill.
    QSignalBlocker block(table_);
    table_->clear();
    const QList<PathRow>& rows = list_->rows();
    for (int i = 0; i < rows.size(); ++i) {
        const PathRow& row = rows.at(i);
        auto* item = new QListWidgetItem(displayFileName(row.name), table_);
        item->setIcon(rowIcon(row.path, i == 0));
        // The row number doubles as the depth: the third component has indent 2 and so stands 32
        // points in.
        item->setData(QBZTPathImageAndTextCell::IndentRole, i);
        item->setData(QBZTPathImageAndTextCell::LabelRole, row.label);
        item->setData(QBZTPathImageAndTextCell::InvisibleRole, row.isInvisible);
        item->setToolTip(displayFileName(row.path));
    }
}

void QBZTPathBar::fillBreadcrumb()
{
    // takeAt() only detaches an entry, so both the widget and the layout item are deleted here.
    // The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = crumbsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString path = list_->currPath();
    // An empty path leaves just the stretch, and the bar looks blank.
    if (!path.isEmpty()) {
        const auto segments = BreadcrumbSegments(path, QBVolumeUtilities::sharedControl());
        for (qsizetype i = 0; i < segments.size(); ++i) {
            // The separator goes before each segment except the first, so three segments get two
            // separators.
            if (i > 0) {
                auto* sep = new QLabel(QStringLiteral("\u203A"), crumbs_);
                sep->setStyleSheet(QStringLiteral("color: #777; padding: 0 2px;"));
                crumbsLayout_->addWidget(sep);
            }
            auto* b = new QToolButton(crumbs_);
            b->setObjectName(QStringLiteral("pathSegment"));
            b->setAutoRaise(true);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIconSize(QSize(14, 14));
            b->setIcon(rowIcon(segments.at(i).second, i == 0));
            b->setText(segments.at(i).first);
            b->setToolTip(displayFileName(segments.at(i).second));
            // The handlers keep their own copy of the path, since the segments are gone when this
            // method returns.
            const QString segPath = segments.at(i).second;
            connect(b, &QToolButton::clicked, this, [this, segPath] { list_->setClickedComponentPath(segPath); });
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(b, &QWidget::customContextMenuRequested, this, [this, b, segPath](const QPoint& p) {
                // The list must know the segment first: showing the menu asks it which entries
                // apply.
                list_->setClickedComponentPath(segPath);
                showMenu(b->mapToGlobal(p));
            });
            crumbsLayout_->addWidget(b);
        }
    }
    // Takes up the spare width, which keeps the segments together at the left.
    crumbsLayout_->addStretch(1);
}

QStringList QBZTPathBar::breadcrumbTexts() const
{
    QStringList out;
    // Separators are labels and are not found. Children are listed in the order of their creation,
    // which is left to right here.
    for (QToolButton* b : crumbs_->findChildren<QToolButton*>(QStringLiteral("pathSegment")))
        out << b->text();
    return out;
}

} // namespace ferrow
