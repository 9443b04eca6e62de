/*
 * Gathers the six partial descriptions of a search into one summary, keeps a note to go with it,
 * and remembers whether the drawer is open and how large it is. A cycle begins with
 * startUpdateSummaryField(), which empties the slots; justUpdateSummaryField() then takes one
 * record at a time, and the sixth triggers assemble(). The assembled summary is the source for the
 * infos, the HTML description and the description data. Open state and size live in drawerDict_,
 * read from the preferences at construction and written back by the toolbar action and by
 * resizing.
 */
#include "QBZTSearchDrawer.h"
#include "foundation/DescriptionData.h"

#include "QBZTSearchPanel.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <QFont>
#include <QTextDocumentFragment>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace ferrow {

namespace {
const QString kSettings = QStringLiteral("Search Drawer Settings");

QVariantMap drawerSettings()
{
    // Defaults go only into the returned copy, and only for missing keys; the preferences change
    // when storeSettings() runs. Without preferences the result is an open drawer of 260, 0.
    QBZTPreferences* prefs = GetGlobalPrefs();
    QVariantMap d = prefs ? prefs->dictionaryForKey(kSettings) : QVariantMap{};
    if (!d.contains(QStringLiteral("Is Open")))
        d.insert(QStringLiteral("Is Open"), true);
    if (!d.contains(QStringLiteral("Drawer Size")))
        d.insert(QStringLiteral("Drawer Size"), QStringLiteral("260, 0"));
    return d;
}

QSize sizeFromString(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Anything but two non-negative numbers falls back to the default as a whole, so one bad part
    // also discards the good one. Fractions are cut: 300.7, 40 becomes 300 by 40.
    if (parts.size() != 2)
        return QSize(260, 0);
    bool okW = false, okH = false;
    const double w = parts.at(0).trimmed().toDouble(&okW);
    const double h = parts.at(1).trimmed().toDouble(&okH);
    if (!okW || !okH || w < 0 || h < 0)
        return QSize(260, 0);
    return QSize(int(w), int(h));
}
} // namespace

bool SearchDrawerIsOpenSetting()
{
    return drawerSettings().value(QStringLiteral("Is Open")).toBool();
}

QBZTSearchDrawer* QBZTSearchDrawer::initWithParentWindow(QObject* window, QObject* delegate)
{
    return new QBZTSearchDrawer(window, delegate);
}

QBZTSearchDrawer::QBZTSearchDrawer(QObject* window, QObject* delegate)
    : window_(window), delegate_(delegate), drawerDict_(drawerSettings())
{
    contentSize_ = sizeFromString(drawerDict_.value(QStringLiteral("Drawer Size")).toString());
    // The panes of this window speak on its identity.
    const QString id = ObjectRegistry::idString(window);
    // Observing under this window's identity keeps records meant for another window's drawer out
    // of this summary.
    NotificationCenter& dist = NotificationCenter::distributed();
    dist.addObserver(this, QStringLiteral("startUpdateSummaryField"), id,
                     [this](const Notification&) { startUpdateSummaryField(); });
    dist.addObserver(this, QStringLiteral("justUpdateSummaryField"), id,
                     [this](const Notification& n) { justUpdateSummaryField(n.userInfo); });
}

QBZTSearchDrawer::~QBZTSearchDrawer()
{
    // The observers hold a bare pointer to this drawer, so they must be gone before it is; a later
    // post would call into a destroyed object.
    NotificationCenter::distributed().removeObservers(this);
}

void QBZTSearchDrawer::openDrawer()
{
    // Toggles, so a call while the drawer is open closes it. Nothing is saved here;
    // toolbarSummaryAction() does that.
    open_ = !open_;
    emit openChanged(open_);
}

void QBZTSearchDrawer::storeSettings()
{
    if (QBZTPreferences* prefs = GetGlobalPrefs()) {
        prefs->setObject(drawerDict_, kSettings);
        prefs->saveDefaults();
    }
}

void QBZTSearchDrawer::toolbarSummaryAction()
{
    openDrawer();
    // Must follow the toggle, or the old state would be stored.
    drawerDict_.insert(QStringLiteral("Is Open"), open_);
    storeSettings();
}

QSize QBZTSearchDrawer::drawerWillResizeContents(const QSize& size)
{
    contentSize_ = size;
    // Written in the two-number form that sizeFromString() reads back at the next construction.
    drawerDict_.insert(QStringLiteral("Drawer Size"), QStringLiteral("%1, %2").arg(size.width()).arg(size.height()));
    storeSettings();
    return size;
}

// ---- The summary ------------------------------------------------------------------

QString QBZTSearchDrawer::noCriteriaString()
{
    return StringTable::localized(QStringLiteral("Drawer_Empty"), QStringLiteral("SearchWindow"));
}

void QBZTSearchDrawer::startUpdateSummaryField()
{
    // Count and slots are reset together: a leftover count would assemble too early or not at all,
    // and leftover records would show up in the new summary.
    countViews_ = 0;
    summaryArray_ = QList<QVariantMap>(6);
}

void QBZTSearchDrawer::justUpdateSummaryField(const QVariantMap& record)
{
    // A record with a missing or out-of-range tag is not stored but still counts towards six, so
    // the summary is then assembled with a slot left empty. A repeated tag replaces the earlier
    // record and counts as well.
    bool ok = false;
    const int slot = record.value(QStringLiteral("senderViewTag")).toInt(&ok);
    if (ok && slot >= 0 && slot < 6)
        summaryArray_[slot] = record;
    // Only the sixth record of a cycle assembles; later ones fill their slot.
    if (++countViews_ == 6)
        assemble();
}

void QBZTSearchDrawer::assemble()
{
    summary_ = assembleSummary(summaryArray_);
    // The old note belongs to the previous summary. It is cleared before the panel is asked for a
    // new one, since clearing afterwards would wipe what the panel had just added.
    noteText_.clear();
    noteIsRich_ = false;
    emit summaryChanged();
    // A waiting criteria-set note goes below the new summary.
    if (!summary_.text.isEmpty())
        if (auto* panel = qobject_cast<QBZTSearchPanel*>(delegate_.data()))
            panel->addNoteIfNeeded();
}

void QBZTSearchDrawer::addNote(const QByteArray& data)
{
    // Empty data leaves the present note alone and emits nothing.
    if (data.isEmpty())
        return;
    bool rich = false;
    noteText_ = boundedNote(QString::fromUtf8(data), &rich);
    noteIsRich_ = rich;
    emit noteChanged();
}

QString QBZTSearchDrawer::boundedNote(const QString& text, bool* isRich)
{
    const bool rich = Qt::mightBeRichText(text);
    // Short notes pass unchanged, markup included. A plain note longer than one line's limit goes
    // on to the loop even if each of its lines is short, because only the loop measures lines
    // singly.
    if (text.size() <= kMostNoteCharacters && (rich || text.size() <= kMostNoteLineCharacters)) {
        *isRich = rich;
        return text;
    }
    *isRich = false;
    // Only the start of a long rich note is read as HTML: the shown text
    // comes from its start anyway, and the reading stays bounded too.
    const QString plain =
        rich ? QTextDocumentFragment::fromHtml(text.left(4 * kMostNoteCharacters)).toPlainText() : text;
    const QChar ellipsis(0x2026);
    QString out;
    // The pieces are views into plain, which has to outlive the loop.
    for (const QStringView line : QStringView(plain).split(QLatin1Char('\n'))) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        if (line.size() > kMostNoteLineCharacters) {
            out += line.left(kMostNoteLineCharacters);
            out += ellipsis;
        } else {
            out += line;
        }
        // Tested after each line, so the text overshoots by no more than one shortened line before
        // it is cut. The result is at most kMostNoteCharacters plus the ellipsis.
        if (out.size() > kMostNoteCharacters) {
            out.truncate(kMostNoteCharacters);
            out += ellipsis;
            break;
        }
    }
    return out;
}

QVariantList QBZTSearchDrawer::infos() const
{
    // Without a summary the caller still gets one empty string for each of the six slots.
    if (summary_.text.isEmpty()) {
        QVariantList empty;
        for (int i = 0; i < 6; ++i)
            empty.append(QString());
        return empty;
    }
    return summary_.infos;
}

QTextDocument* QBZTSearchDrawer::summaryDocument(const AssembledSummary& summary)
{
    // The caller owns the document; both callers here hold it in a unique_ptr.
    auto* doc = new QTextDocument;
    doc->setPlainText(summary.text);
    QTextCursor cursor(doc);
    const int length = int(summary.text.size());
    for (const SummaryRun& run : summary.runs) {
        // Runs are character positions in the text. One that leaves it is skipped whole: with 10
        // characters, a run at 8 of length 3 would end at 11.
        if (run.start < 0 || run.start + run.length > length)
            continue;
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        if (run.kind == 1) {
            QFont bold;
            bold.setPointSizeF(12);
            bold.setBold(true);
            format.setFont(bold);
            format.setForeground(QColor::fromRgbF(0.25, 0.25, 0.25));
            cursor.mergeCharFormat(format);
            QTextBlockFormat block;
            block.setAlignment(Qt::AlignHCenter);
            // Centring applies to the whole paragraph the run touches, unlike the bold grey font,
            // which covers just the run.
            cursor.mergeBlockFormat(block);
        } else if (run.kind == 2) {
            format.setForeground(Qt::red);
            cursor.mergeCharFormat(format);
        }
    }
    return doc;
}

QString QBZTSearchDrawer::description() const
{
    if (summary_.text.isEmpty())
        return QString();
    // Built afresh from the summary alone, so the note is not part of the HTML; descriptionData()
    // works from the same document.
    std::unique_ptr<QTextDocument> doc(summaryDocument(summary_));
    return doc->toHtml();
}

QByteArray QBZTSearchDrawer::descriptionData() const
{
    if (summary_.text.isEmpty())
        return QByteArray();
    std::unique_ptr<QTextDocument> doc(summaryDocument(summary_));
    return descriptiondata::fromDocument(*doc);
}

} // namespace ferrow
