/*
 * Builds the criteria panes of one panel, passes criteria dictionaries into and out of them, and
 * joins their summary fragments into one styled document. awakeFromNib has to run first, since the
 * pane array is empty until then and the other methods skip a missing pane. A summary rebuild
 * starts with startUpdateSummaryField, which empties the slots; justUpdateSummaryField then stores
 * fragments until as many have come as there are panes, and joinFragments writes the document.
 * When no fragment holds text, the no-criteria text takes its place, and hasSummary_ tells the two
 * states apart.
 */
#include "QBZTSBCriteriaViewCntrl.h"
#include "QBZTSBLibraryLists.h"
#include "QBZTSBMiscView.h"

#include "QBZTSBPanelCntrl.h"
#include "baskets/SmartBasketKeys.h"
#include "foundation/DescriptionData.h"
#include "foundation/FinderLabels.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>

namespace ferrow {

namespace sk = smartkeys;

namespace {

// Stands in a fragment's text where a label image belongs. Its length, 7, is part of the offset
// checks in appendFragment.
const QString kPlaceholder = QStringLiteral("[image]");

// The 41 criterion flags of the panes, "loadAlways" and "isPriorityGroup".
const QStringList& emptyKeys()
{
    // Built on the first call and shared by later ones.
    static const QStringList keys{
        sk::kIsName,          sk::kIsModified,         sk::kIsCreated,          sk::kIsType,
        sk::kIsExtension,     sk::kIsCreator,          sk::kIsSize,             sk::kIsKind,
        sk::kIsLabel,         sk::kIsPermissions,      sk::kIsFerrowLabel,      sk::kIsDuplicateIn,
        sk::kIsLocation,      sk::kIsReportGroup,      sk::kIsDateCreatedGroup, sk::kIsDateModifiedGroup,
        sk::kIsBitRateGroup,  sk::kIsiTunesLib,        sk::kIsiTunesIsIn,       sk::kIsiPodLib,
        sk::kIsiPhotoLib,     sk::kIsiPhotoIsIn,       sk::kIsApertureLib,      sk::kIsApertureIsIn,
        sk::kIsMailLib,       sk::kIsMailIsIn,         sk::kIsSongName,         sk::kIsArtist,
        sk::kIsAlbum,         sk::kIsGenre,            sk::kIsYear,             sk::kIsBitRate,
        sk::kIsDuration,      sk::kIsDateTaken,        sk::kIsLatLocationTaken, sk::kIsLonLocationTaken,
        sk::kIsWidthPixelsSize, sk::kIsHeightPixelsSize, sk::kIsOrientation,    sk::kIsCameraMake,
        sk::kIsCameraModel,   sk::kLoadAlways,         sk::kIsPriorityGroup};
    return keys;
}

// One style run of a fragment: its numbers.
QList<int> runNumbers(const QString& run)
{
    // A part that is no number becomes 0, and an empty run gives one 0, so the caller checks the
    // count before it indexes. "4,12,2" gives 4, 12 and 2.
    QList<int> out;
    for (const QString& part : run.split(QLatin1Char(',')))
        out.append(part.trimmed().toInt());
    return out;
}

} // namespace

QBZTSBCriteriaViewCntrl::QBZTSBCriteriaViewCntrl(QBZTSBPanelCntrl* panelCntrl, QObject* window, int containerWidth,
                                                 QObject* parent)
    : QObject(parent)
    , panelCntrl_(panelCntrl)
    , window_(window)
    , containerWidth_(containerWidth)
{
    // The container starts with no height; showViewWithTag adds the height of each pane it stacks.
    criteriaView_.setWindow(window);
    criteriaView_.setFrame(QRect(0, 0, containerWidth, 0));
    noCriteriaString_ = StringTable::localized(QStringLiteral("SmartBasketNoCriteria"));
    summary_.setDocumentMargin(4);
}

QBZTSBCriteriaViewCntrl::~QBZTSBCriteriaViewCntrl()
{
    // The observers capture this object, so they must be gone before its members are.
    NotificationCenter::local().removeObservers(this);
}

void QBZTSBCriteriaViewCntrl::awakeFromNib()
{
    // A second run would register the observers again, and each fragment would then be counted
    // twice.
    if (awake_)
        return;
    awake_ = true;
    loadCriteriaPanes();
    installAllViews();
    displayInitialViews();
    const QString id = window_ ? ObjectRegistry::idString(window_) : QString();
    // A window without an id gets its panes but no summary updates, as the id is what ties the
    // messages to this panel.
    if (!id.isEmpty()) {
        NotificationCenter& local = NotificationCenter::local();
        local.addObserver(this, sbnote::kJustUpdateSummaryField, id,
                          [this](const Notification& n) { justUpdateSummaryField(n.userInfo); });
        local.addObserver(this, sbnote::kStartUpdateSummaryField, id,
                          [this](const Notification&) { startUpdateSummaryField(); });
    }
    // Puts the no-criteria text into the document, so that the panel has something to show before
    // the first fragments arrive.
    setNoCriteriaString(noCriteriaString_);
}

void QBZTSBCriteriaViewCntrl::loadCriteriaPanes()
{
    const double width = containerWidth_ - 20;
    for (int tag = 0; tag < kSBPaneCount; ++tag) {
        // A tag without a registered loader leaves its slot null, and the loops over the panes
        // skip it. With the default container width of 560 a loader is given 540.
        if (SBPaneLoader loader = SBPaneLoaderFor(tag))
            panes_[tag].reset(loader(width, this));
    }
}

void QBZTSBCriteriaViewCntrl::installAllViews()
{
    for (auto& pane : panes_) {
        if (!pane)
            continue;
        criteriaView_.addSubview(pane.get());
        // Hidden until showViewWithTag has given the pane its place.
        pane->setHidden(true);
    }
}

void QBZTSBCriteriaViewCntrl::displayInitialViews()
{
    // Stacking takes the container's height as the next free place, so it has to start from zero.
    criteriaView_.setFrameSize(QSize(criteriaView_.frame().width(), 0));
    for (int tag = 0; tag < kSBPaneCount; ++tag) {
        QBZTSBCriteriaSuperview* pane = viewWithTag(tag);
        if (!pane)
            continue;
        // The pane has its place and is visible before the notification and the signal tell others
        // of it.
        showViewWithTag(tag);
        NotificationCenter::local().post(sbnote::kInstallCriteriaNotification, pane->idString());
        emit paneInstalled(pane);
    }
}

void QBZTSBCriteriaViewCntrl::showViewWithTag(int tag)
{
    QBZTSBCriteriaSuperview* pane = viewWithTag(tag);
    if (!pane)
        return;
    // The height is read before the container grows, because the old height is the new pane's top.
    // Panes of 100 and 150 stand at 0 and 100, and the container ends at 250. Showing the same
    // pane twice would add its height twice.
    const QRect container = criteriaView_.frame();
    const int height = pane->frame().height();
    criteriaView_.setFrameSize(QSize(container.width(), container.height() + height));
    // The container is flipped: each pane stands below the previous ones.
    pane->setFrame(QRect(0, container.height(), container.width(), height));
    pane->setHidden(false);
}

QBZTSBCriteriaSuperview* QBZTSBCriteriaViewCntrl::viewWithTag(int tag) const
{
    return tag >= 0 && tag < kSBPaneCount ? panes_[tag].get() : nullptr;
}

QVariantMap QBZTSBCriteriaViewCntrl::emptyCriteria()
{
    QVariantMap m;
    for (const QString& key : emptyKeys())
        m.insert(key, false);
    return m;
}

QVariantMap QBZTSBCriteriaViewCntrl::locationCriteria(const QString& path, int option)
{
    // Starts from the full set of flags, so that a pane restored from it also switches off what an
    // earlier basket had on. The location flag then replaces its false entry, and the struct
    // beside it carries the path.
    QVariantMap m = emptyCriteria();
    m.remove(sk::kIsPriorityGroup);
    m.insert(sk::kIsLocation, true);
    m.insert(sk::kLocationStruct,
             QVariantMap{{sk::kWhichItem, 1}, {sk::kPath, path}, {sk::kSearchSubFolder, true}});
    // Option 2 stores item 1 and option 3 stores item 0. With another option the report group flag
    // stays false and no struct is added.
    if (option == 2 || option == 3) {
        m.insert(sk::kIsReportGroup, true);
        m.insert(sk::kReportGroupStruct, QVariantMap{{sk::kWhichItem, option == 2 ? 1 : 0}});
    }
    return m;
}

void QBZTSBCriteriaViewCntrl::setupCriteriaForLocation(const QString& path, int option)
{
    const QVariantMap criteria = locationCriteria(path, option);
    // Without a panel controller the panes are still set.
    if (panelCntrl_)
        panelCntrl_->setupCriteriaToModify(criteria);
    setControlsValueFromCriteria(criteria);
}

void QBZTSBCriteriaViewCntrl::resetAction()
{
    // Takes the same way as a location basket, but with each flag false, which clears the panes
    // and the controller's criteria together.
    const QVariantMap criteria = emptyCriteria();
    if (panelCntrl_)
        panelCntrl_->setupCriteriaToModify(criteria);
    setControlsValueFromCriteria(criteria);
}

void QBZTSBCriteriaViewCntrl::setControlsValueFromCriteria(const QVariantMap& criteria)
{
    // A saved library choice is applied once every pane holds the basket's
    // own criteria: its answer collects them all.
    auto* misc = qobject_cast<QBZTSBMiscView*>(miscView());
    // Null when the Misc pane is missing or of another class; the panes are then set without
    // holding anything.
    QBZTSBLibraryLists* lists = misc ? misc->lists() : nullptr;
    if (lists)
        lists->holdChoices(true);
    criteriaView_.setControlsValueFromCriteria(criteria);
    // Must follow each hold, after the panes are set; otherwise the choices would stay held.
    if (lists)
        lists->holdChoices(false);
}

QVariantMap QBZTSBCriteriaViewCntrl::collectCriteria()
{
    // The panes write into one shared map, so a key written by two of them keeps the later pane's
    // value.
    QVariantMap criteria;
    for (int tag : {kSBAttributesPane, kSBMiscPane, kSBMusicPane, kSBPhotoPane})
        if (QBZTSBCriteriaSuperview* pane = viewWithTag(tag))
            pane->criteriaValue(&criteria);
    // Runs last because its rules look at the flags of all the panes together.
    QBZTSBCriteriaSuperview::finishCriteria(&criteria);
    return criteria;
}

// ---- Summary --------------------------------------------------------------------------------------------

void QBZTSBCriteriaViewCntrl::startUpdateSummaryField()
{
    // The count and the slots are reset together. An empty string in a slot turns into an empty
    // map in joinFragments and is skipped there.
    countViews_ = 0;
    summaryArray_ = QVariantList{QString(), QString(), QString(), QString()};
}

void QBZTSBCriteriaViewCntrl::justUpdateSummaryField(const QVariantMap& fragment)
{
    // A fragment without this key reads as 0 and lands in the first slot.
    const int slot = fragment.value(QStringLiteral("senderViewTag")).toInt();
    // Covers a fragment that arrives before any start message, when the list is still empty.
    if (summaryArray_.size() != kSBPaneCount)
        startUpdateSummaryField();
    if (slot < 0 || slot >= kSBPaneCount)
        return;
    // The slot follows the tag, not the arrival, so the summary keeps the pane order whichever
    // pane answers first.
    summaryArray_[slot] = fragment;
    // Counts messages, not filled slots, so a start message has to come before each rebuild.
    // Without one the count stays at or above the number of panes, and each further fragment joins
    // at once.
    ++countViews_;
    // Every stacked pane answers once per rebuild.
    int expected = 0;
    for (const auto& pane : panes_)
        expected += pane ? 1 : 0;
    // With four panes the first three fragments end here and the fourth one joins them.
    if (countViews_ < expected)
        return;
    joinFragments();
}

void QBZTSBCriteriaViewCntrl::joinFragments()
{
    summary_.clear();
    QTextCursor cursor(&summary_);
    for (const QVariant& slot : summaryArray_) {
        const QVariantMap fragment = slot.toMap();
        if (fragment.value(QStringLiteral("criteriaString")).toString().isEmpty())
            continue;
        appendFragment(cursor, fragment);
    }
    // No fragment had text. setNoCriteriaString resets hasSummary_ and sends the signal itself.
    if (summary_.isEmpty()) {
        setNoCriteriaString(noCriteriaString_);
        return;
    }
    finishSummary();
    hasSummary_ = true;
    emit summaryChanged();
}

// Adds one pane's text at the end of the document, then styles it by the fragment's runs. A run is
// a list of numbers whose third one is the kind: 1 is a centred heading and 2 red text, both with
// start and length first; 3 is a sentence with label images, with the index of its image list
// first and the sentence's start and length in fourth and fifth place.
void QBZTSBCriteriaViewCntrl::appendFragment(QTextCursor& cursor, const QVariantMap& fragment)
{
    const QString text = fragment.value(QStringLiteral("criteriaString")).toString();
    const QVariantList images = fragment.value(QStringLiteral("images")).toList();
    const QVariantList positions = fragment.value(QStringLiteral("imagePositions")).toList();
    cursor.movePosition(QTextCursor::End);
    // Taken before the text goes in, since the offsets in a fragment count from its own first
    // character.
    const int base = cursor.position();
    // The empty format keeps the style of the previous fragment's end from running on into this
    // text.
    cursor.insertText(text, QTextCharFormat());
    // Turns fragment offsets into a selection in the document, cut to the fragment's text so that
    // a bad run can't style a neighbour. With base 40, start 5 and length 3 it selects 45 to 48.
    auto select = [&](int start, int length) {
        QTextCursor c(&summary_);
        const int from = qBound(0, start, text.size());
        const int to = qBound(from, start + length, text.size());
        c.setPosition(base + from);
        c.setPosition(base + to, QTextCursor::KeepAnchor);
        return c;
    };
    struct Placement {
        int at;
        int label;
    };
    QList<Placement> placements;
    const QStringList runs = fragment.value(QStringLiteral("attributes")).toString().split(QStringLiteral("#_#"));
    // The piece after the last separator is left out: "0,5,1#_#" splits into "0,5,1" and an empty
    // string, and only the first is a run.
    for (int i = 0; i + 1 < runs.size(); ++i) {
        if (runs[i] == QLatin1String("0,0,0"))
            continue;
        const QList<int> n = runNumbers(runs[i]);
        if (n.size() < 3)
            continue;
        if (n[2] == 1) {
            QTextCursor c = select(n[0], n[1]);
            QTextCharFormat f;
            QFont bold;
            bold.setBold(true);
            bold.setPointSize(12);
            f.setFont(bold);
            f.setForeground(QColor(0x40, 0x40, 0x40));
            c.mergeCharFormat(f);
            // Alignment belongs to the paragraph, so the whole line is centred even if the run
            // covers part of it.
            QTextBlockFormat b;
            b.setAlignment(Qt::AlignHCenter);
            c.mergeBlockFormat(b);
        } else if (n[2] == 2) {
            QTextCharFormat f;
            f.setForeground(Qt::red);
            select(n[0], n[1]).mergeCharFormat(f);
        } else if (n[2] == 3 && n.size() >= 5) {
            // The row's sentence, with the comma that ends it, stands raised
            // beside its label images, which stand on the baseline.
            QTextCharFormat raised;
            raised.setBaselineOffset(labelSentenceRaise());
            // The comma stands just past the sentence: for start 10 and length 20 it is looked for
            // at 30, and the selection then takes 21 characters.
            const bool comma = text.mid(n[3] + n[4], 1) == QLatin1String(",");
            select(n[3], n[4] + (comma ? 1 : 0)).mergeCharFormat(raised);
            // Placeholders at the places the fragment recorded, each inside
            // the run's sentence and really holding the placeholder.
            const QVariantList labels = images.value(n[0]).toList();
            // Runs parallel to the labels under the same index. An index outside either list gives
            // an empty one, and the shorter list ends the loop.
            const QVariantList at = positions.value(n[0]).toList();
            const int runStart = n[3];
            const int runEnd = n[3] + n[4];
            for (int k = 0; k < labels.size() && k < at.size(); ++k) {
                const int pos = at[k].toInt();
                // In a sentence from 10 to 30 a placeholder at 12 fits, as it ends at 19; one at
                // 25 would end at 32 and is skipped.
                if (pos < runStart || pos + kPlaceholder.size() > runEnd || text.mid(pos, kPlaceholder.size()) != kPlaceholder)
                    continue;
                // Only noted here, because the runs still to come count their offsets in the
                // unchanged text.
                placements.append({pos, labels[k].toInt()});
            }
        }
    }
    // From the end, so that earlier places keep their offsets.
    std::sort(placements.begin(), placements.end(), [](const Placement& a, const Placement& b) { return a.at > b.at; });
    // Seven characters shrink to one image character. With placeholders at 5 and 20, replacing the
    // first one first would move the second to 14.
    const QList<QImage> small = Labelmages_Small();
    for (const Placement& p : placements) {
        // A label without an image leaves its placeholder standing as text.
        if (p.label < 0 || p.label >= small.size())
            continue;
        QTextCursor c = select(p.at, kPlaceholder.size());
        // Read before the removal, while the placeholder's own style can still be asked for.
        const QTextCharFormat keep = c.charFormat();
        c.removeSelectedText();
        c.setCharFormat(keep);
        descriptiondata::insertImage(c, small[p.label]);
        // The cursor stands behind the new image, so one step back selects just that character. It
        // needs its own format because the sentence around it is raised.
        QTextCursor image(c);
        image.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat onBaseline;
        onBaseline.setVerticalAlignment(QTextCharFormat::AlignNormal);
        onBaseline.setBaselineOffset(0);
        image.mergeCharFormat(onBaseline);
    }
    // The newline ends the fragment's last row, and finishSummary relies on it to find the end of
    // the summary.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
}

double QBZTSBCriteriaViewCntrl::labelSentenceRaise() const
{
    // Percent of the font's height that brings the middle of the small
    // letters to the middle of a label image.
    const QFontMetricsF fm(summary_.defaultFont());
    const QList<QImage> small = Labelmages_Small();
    const double image = small.isEmpty() ? 0 : small.first().height();
    if (fm.height() <= 0)
        return 0;
    // With an image height of 16, small letters of 7 and a font height of 18 this gives 100 * 9 /
    // 2 / 18 = 25 percent. Without images the value would be negative and becomes 0.
    return qBound(0.0, 100.0 * (image - fm.xHeight()) / 2.0 / fm.height(), 60.0);
}

// Works on a clone, so the summary on show keeps its raised sentences.
std::unique_ptr<QTextDocument> QBZTSBCriteriaViewCntrl::storableDescription() const
{
    // HTML keeps no baseline offset: the stored text stands on its line and
    // the label images are centred on it instead.
    std::unique_ptr<QTextDocument> d(summary_.clone());
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QTextCharFormat format = f.charFormat();
            if (format.baselineOffset() == 0 && !format.isImageFormat())
                continue;
            QTextCursor c(d.get());
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            // Merging changes only the properties set here; bold type and colours stay as they
            // are.
            QTextCharFormat plain;
            plain.setBaselineOffset(0);
            if (format.isImageFormat())
                plain.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            c.mergeCharFormat(plain);
        }
    }
    return d;
}

void QBZTSBCriteriaViewCntrl::finishSummary()
{
    const QString all = summary_.toPlainText();
    if (all.isEmpty())
        return;
    // The first row's first letter becomes a capital.
    int at = 0;
    // A text that starts with '-' or a later character has its first row behind the first line
    // feed. In "Files\nname is" the feed is at 5, so the letter at 6 is raised. Without a feed, -1
    // fails the next test.
    if (all[0].unicode() >= '-') {
        const int lf = all.indexOf(QLatin1Char('\n'));
        at = lf < 0 ? -1 : lf + 1;
    }
    if (at >= 0 && at < all.size() && all[at] >= QLatin1Char('a') && all[at] <= QLatin1Char('z')) {
        QTextCursor c(&summary_);
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = c.charFormat();
        // One letter replaces one letter, so the length and the tail of the text read above still
        // hold.
        c.insertText(all[at].toUpper(), f);
    }
    // The last row's ",\n" and the fragment's "\n" become ".".
    QTextCursor end(&summary_);
    end.movePosition(QTextCursor::End);
    const int stop = end.position();
    const QString tail = all.right(3);
    // "a,\n\n" becomes "a."; another ending is left alone. The full stop takes the format found in
    // front of the comma.
    if (stop >= 3 && tail == QStringLiteral(",\n\n")) {
        end.setPosition(stop - 3, QTextCursor::KeepAnchor);
        const QTextCharFormat f = end.charFormat();
        end.insertText(QStringLiteral("."), f);
    }
}

void QBZTSBCriteriaViewCntrl::setNoCriteriaString(const QString& text)
{
    // joinFragments passes this very member in, so the argument may be the same string. The new
    // text replaces a summary of criteria too, until the next rebuild.
    noCriteriaString_ = text;
    if (hasSummary_ || !summary_.isEmpty()) {
        summary_.clear();
        hasSummary_ = false;
    }
    summary_.setPlainText(noCriteriaString_);
    emit summaryChanged();
}

// ---- Settings -------------------------------------------------------------------------------------------

bool QBZTSBCriteriaViewCntrl::isSameSearch() const { return panelCntrl_ && panelCntrl_->isSameSearch(); }
// Asked anew on each call, so a changed setting is seen at once; nothing is kept here.
QVariantList QBZTSBCriteriaViewCntrl::allBasketsLabel() const
{
    return panelCntrl_ ? panelCntrl_->allBasketsLabel() : QVariantList();
}
bool QBZTSBCriteriaViewCntrl::isiTunes() const { return panelCntrl_ && panelCntrl_->isiTunes(); }
bool QBZTSBCriteriaViewCntrl::isiPod() const { return panelCntrl_ && panelCntrl_->isiPod(); }
bool QBZTSBCriteriaViewCntrl::isiPhoto() const { return panelCntrl_ && panelCntrl_->isiPhoto(); }
bool QBZTSBCriteriaViewCntrl::isMail() const { return panelCntrl_ && panelCntrl_->isMail(); }
bool QBZTSBCriteriaViewCntrl::isAperture() const { return panelCntrl_ && panelCntrl_->isAperture(); }
bool QBZTSBCriteriaViewCntrl::isMulipleLocations() const { return panelCntrl_ && panelCntrl_->isMulipleLocations(); }
QObject* QBZTSBCriteriaViewCntrl::foundItemsCntrl() const
{
    return panelCntrl_ ? panelCntrl_->foundItemsCntrl() : nullptr;
}

void QBZTSBCriteriaViewCntrl::setStopGather(bool stop)
{
    // Does nothing until the Misc pane has been made.
    if (QBZTSBCriteriaSuperview* misc = miscView())
        misc->setStopGatherWithTag(QVariant(), stop);
}

void QBZTSBCriteriaViewCntrl::windowWillClose()
{
    // Of the panes, only Attributes is told of the closing.
    if (QBZTSBCriteriaSuperview* attributes = attributesView())
        attributes->windowWillClose();
}

} // namespace ferrow
