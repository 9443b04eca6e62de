/*
 * Builds up a strategy's criteria map one wizard step at a time. A user's choice arrives through
 * popupAction or a cell selection and is kept as a tag; currChosenCriteria then turns that tag
 * into additions to the map, and currChosenValue names the step to show next. Family steps also
 * fill a kind list through chooser_, and the order there matters: load the kinds, reload the list,
 * then select. The setSavedCriteria methods replay stored tags without running the user action.
 * The document step gathers its kinds on a worker thread and takes the result back on the
 * application's thread.
 */
#include "guided/QBZTSMKindSteps.h"

#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace ferrow {

namespace {
inline QString S(const char* s) { return QString::fromLatin1(s); }

// Extensions as an extension list text: each in double quotes, commas between.
QString exts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* e : list)
        out << QLatin1Char('"') + S(e) + QLatin1Char('"');
    return out.join(QLatin1Char(','));
}

// An empty title marks a separator, and its tag is 0. Tag lookups over a pop-up therefore test
// isSeparator() first, as 0 is also a real tag in the visibility step.
const StepChoice kSeparator{};

// Family steps are made tall enough for their list, then folded.
QRect familyFrame() { return QRect(0, 0, QBZTSMSuperview::kStepWidth, 130 + QBZTSMSuperview::kListHeight); }
QRect plainFrame(int height) { return QRect(0, 0, QBZTSMSuperview::kStepWidth, height); }

// One source shared by all document steps. It is returned by reference so that
// setDocumentKindsSource can replace it, and the static is set up on first use.
std::function<QVariantMap()>& documentKindsSource()
{
    static std::function<QVariantMap()> source = [] { return QBDocumentKinds::allDocumentsNamesWithTypes(); };
    return source;
}

// Stays empty until setApplicationChooser is called, so openApplicationChooser tests it before the
// call.
QBZTSMKindFamilyStep::ApplicationChooser& applicationChooser()
{
    static QBZTSMKindFamilyStep::ApplicationChooser chooser;
    return chooser;
}
} // namespace

// ---- Kind list ----

void QBZTSMKindList::deselectAll()
{
    if (selected_.isEmpty())
        return;
    selected_.clear();
    emit selectionChanged();
}

// Selected rows are kept by index, not by name: with {1, 4} selected and three new rows, {1}
// remains. Callers that load different kinds must call deselectAll first, or an old index would
// select an unrelated kind. A selection that shrinks here sends no selectionChanged, only
// reloaded.
void QBZTSMKindList::reloadData()
{
    rows_ = source_ ? source_() : QStringList();
    QSet<int> kept;
    for (int r : std::as_const(selected_))
        if (r < rows_.size())
            kept.insert(r);
    selected_ = kept;
    emit reloaded();
}

void QBZTSMKindList::setFirstColumnTitle(const ChooserColumnTitle& title)
{
    title_ = title;
    emit titleChanged();
}

void QBZTSMKindList::setFirstColumnTitle(const QString& title)
{
    ChooserColumnTitle t;
    t.text = title;
    setFirstColumnTitle(t);
}

// Covers the rows taken in by the last reloadData, so reload first. It leaves out
// userSelectionChanged, which keeps a restored selection from being handled as a user's click.
void QBZTSMKindList::selectAll()
{
    selected_.clear();
    for (int i = 0; i < rows_.size(); ++i)
        selected_.insert(i);
    emit selectionChanged();
}

// Rows out of range are dropped and duplicates merge. If the resulting set equals the current one,
// no signal goes out; otherwise userSelectionChanged follows, the signal that makes a family step
// update Continue.
void QBZTSMKindList::setSelectedRows(const QList<int>& rows)
{
    QSet<int> s;
    for (int r : rows)
        if (r >= 0 && r < rows_.size())
            s.insert(r);
    if (s == selected_)
        return;
    selected_ = s;
    emit selectionChanged();
    emit userSelectionChanged();
}

QList<int> QBZTSMKindList::selectedRows() const
{
    // QSet has no defined order, hence the sort.
    QList<int> out(selected_.begin(), selected_.end());
    std::sort(out.begin(), out.end());
    return out;
}

// ---- Pop-up and matrix steps ----

void QBZTSMPopupStep::selectItemWithTag(int tag)
{
    // A tag that the menu does not list leaves popupTag_ as it was and sends no signal, so a stale
    // saved tag cannot select a missing item.
    for (const StepChoice& c : popupItems()) {
        if (!c.isSeparator() && c.tag == tag) {
            popupTag_ = tag;
            emit changed();
            return;
        }
    }
}

QVariantMap QBZTSMPopupStep::values() const { return {{S("popup"), popupTag_}}; }

void QBZTSMMatrixStep::selectCellWithTag(int tag)
{
    for (const StepChoice& c : matrixCells()) {
        if (c.tag == tag) {
            matrixTag_ = tag;
            emit changed();
            return;
        }
    }
}

QVariantMap QBZTSMMatrixStep::values() const { return {{S("matrix"), matrixTag_}}; }

// The key is tested with contains because 0 is a valid cell tag; a plain toInt() would also give 0
// for a missing entry.
void QBZTSMMatrixStep::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    const QVariantMap v = HistoryValues(history, nextIndex);
    if (v.contains(S("matrix")))
        selectCellWithTag(v.value(S("matrix")).toInt());
}

// ---- Step 0 ----

QBZTSMStart::QBZTSMStart(QObject* parent) : QBZTSMPopupStep(0, plainFrame(130), parent) {}

// Indexed by menu row, separators included, so it must change together with popupItems. Images,
// Songs, Movies, Text and Documents lead to their family steps 1 to 5; the other items go straight
// to step 7.
const QList<int>& QBZTSMStart::positionTable()
{
    static const QList<int> table{7, -1, 1, 2, 3, 7, 7, 7, 4, 5, -1, 7};
    return table;
}

QList<StepChoice> QBZTSMStart::popupItems() const
{
    return {{S("All items"), 1}, kSeparator,          {S("Images"), 2},         {S("Songs"), 3},
            {S("Movies"), 4},    {S("Aliases"), 5},   {S("Fonts"), 6},          {S("PDF documents"), 7},
            {S("Text"), 8},      {S("Documents"), 9}, kSeparator,               {S("Folders"), 10}};
}

// Turns the tag into its row, then the row into the next step. Tag and row can differ: Folders has
// tag 10 but sits in row 11, which gives 7. Without a match the result is -1.
int QBZTSMStart::currChosenValue()
{
    const QList<StepChoice> items = popupItems();
    for (int i = 0; i < items.size(); ++i)
        if (!items.at(i).isSeparator() && items.at(i).tag == popupTag_)
            return positionTable().value(i, -1);
    return -1;
}

QVariantMap QBZTSMStart::currChosenCriteria(const QVariantMap&)
{
    // A strategy always starts from the empty criteria.
    QVariantMap c = criteria_;
    switch (popupTag_) {
    case 5:
        return addKindToCriteria(c, 1, 1);
    case 6:
        return addKindToCriteria(c, 1, 4);
    case 7:
        return addToCriteria(c, S("'PDF ','APDF'"), exts({"pdf", "pdp"}));
    case 10:
        return addKindToCriteria(c, 1, 3);
    // "All items" adds nothing, and tags 2, 3, 4, 8 and 9 lead to a family step that adds its own
    // types and extensions.
    default:
        return c;
    }
}

void QBZTSMStart::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    const QVariantMap v = HistoryValues(history, nextIndex);
    if (v.contains(S("popup")))
        selectItemWithTag(v.value(S("popup")).toInt());
}

// ---- Family steps ----

QBZTSMKindFamilyStep::QBZTSMKindFamilyStep(int index, QObject* parent)
    : QBZTSMPopupStep(index, familyFrame(), parent), list_(new QBZTSMKindList(this))
{
    list_->setKindListDelegate(this);
    // Only the user's changes are connected. The deselectAll and selectAll calls made by the steps
    // themselves send selectionChanged alone and do not come back here.
    connect(list_, &QBZTSMKindList::userSelectionChanged, this, &QBZTSMKindFamilyStep::tableViewSelectionDidChange);
    // The source is read only during reloadData, so chooser_ has to hold the new kinds before the
    // list is reloaded.
    list_->setRowsSource([this] { return chooser_.kindsArray(); });
    list_->setFirstColumnTitle(StringTable::localized(S("Kinds"), S("StrategyMaker")));
}

void QBZTSMKindFamilyStep::setApplicationChooser(ApplicationChooser chooser)
{
    applicationChooser() = std::move(chooser);
}

// Called from the constructors of the derived steps, after the base constructor has set the
// localized header. oListTitle_ keeps that header so it can be put back when the list shows other
// kinds.
void QBZTSMKindFamilyStep::awakeFromNib()
{
    setIsSmall(false);
    showlist(false);
    oListTitle_ = list_->firstColumnTitle();
    oldPopupMenuItemTag_ = 1;
}

bool QBZTSMKindFamilyStep::fixedFormat(int, QString*, QString*) const { return false; }

// The selection is cleared before the reload because reloadData would keep old row numbers, and
// chooser_ is filled before it because the rows come from there. With nothing selected, Continue
// waits for the user to pick a row.
void QBZTSMKindFamilyStep::showFamilyList()
{
    oldPopupMenuItemTag_ = 6;
    list_->deselectAll();
    list_->setFirstColumnTitle(oListTitle_);
    chooser_.dataToShowWithTypes(allTypes(), allExtensions());
    showlist(true);
    list_->reloadData();
    postUpdateContinue(list_->numberOfSelectedRows() > 0);
}

void QBZTSMKindFamilyStep::openApplicationChooser()
{
    if (applicationChooser())
        applicationChooser()(this);
}

// Tag 7 does not touch oldPopupMenuItemTag_: the earlier choice must survive while the application
// chooser is open, since multipleTypesPanelWillEnd hands it on. showTable records 7 later.
void QBZTSMKindFamilyStep::popupAction(int tag)
{
    selectItemWithTag(tag);
    if (isFixedTag(tag)) {
        oldPopupMenuItemTag_ = tag;
        showlist(false);
        postUpdateContinue(true);
    } else if (tag == 6) {
        showFamilyList();
    } else if (tag == 7) {
        openApplicationChooser();
    }
}

// Hands chooser_ the list, the default header, the previous tag and this step as the pop-up.
// popupTag_ is read after that call because chooser_ can select another item through ctx.popup.
// Without OK, the list then stays open only for a list tag: 6 keeps it, 2 folds it.
void QBZTSMKindFamilyStep::multipleTypesPanelWillEnd(const QString& appPath, int returnCode)
{
    ChooserContext ctx;
    ctx.list = list_;
    ctx.string = oListTitle_;
    ctx.oldPopupMenuItemTag = oldPopupMenuItemTag_;
    ctx.popup = this;
    chooser_.multipleTypesPanelWillEnd(appPath, returnCode, ctx, window());
    if (returnCode != TypesChooserSupport::kOKButton)
        showlist(popupTag_ == 6 || popupTag_ == 7 || popupTag_ == 8);
}

// Reached through KindListDelegate. With tag 7 selected, this is the point where 7 becomes the
// choice to return to.
void QBZTSMKindFamilyStep::showTable(KindList*, bool showFlag)
{
    if (popupTag_ == 7)
        oldPopupMenuItemTag_ = 7;
    showlist(showFlag);
}

void QBZTSMKindFamilyStep::tableViewSelectionDidChange()
{
    postUpdateContinue(list_->numberOfSelectedRows() > 0);
}

// Works out Continue again from the present tag: list tags need at least one selected row, fixed
// tags need nothing more.
void QBZTSMKindFamilyStep::viewDidMoveToWindow()
{
    if (popupTag_ == 6 || popupTag_ == 7 || popupTag_ == 8)
        postUpdateContinue(list_->numberOfSelectedRows() > 0);
    else if (isFixedTag(popupTag_))
        postUpdateContinue(true);
}

// Tag 1 adds the family's whole lists. Tags 6 and 7 add what the selected rows yield, and fall
// back to the whole lists if both texts are empty. Other tags go through fixedFormat: for images,
// tag 5 adds 'GIF ','GIFf' and "gif". A tag unknown to it returns the criteria unchanged.
QVariantMap QBZTSMKindFamilyStep::currChosenCriteria(const QVariantMap& criteria)
{
    QString types, extensions;
    if (popupTag_ == 1)
        return addToCriteria(criteria, allTypes(), allExtensions());
    if (popupTag_ == 6 || popupTag_ == 7) {
        types = chooser_.typesFromSelection(*list_);
        extensions = chooser_.extensionsFromSelection(*list_);
        if (types.isEmpty() && extensions.isEmpty())
            return addToCriteria(criteria, allTypes(), allExtensions());
        return addToCriteria(criteria, types, extensions);
    }
    if (fixedFormat(popupTag_, &types, &extensions))
        return addToCriteria(criteria, types, extensions);
    return criteria;
}

// Rebuilds the list from the type and extension texts in the saved criteria. Those texts describe
// just the kinds chosen earlier, so every row is selected, and this must follow the reload that
// fills the rows. Missing entries read as empty texts.
void QBZTSMKindFamilyStep::setUserChoiceWithCriteria(const QVariantMap& criteria, int item)
{
    if (item == 6 || item == 7 || item == 8) {
        list_->deselectAll();
        chooser_.dataToShowWithTypes(criteria.value(S("typeStruct")).toMap().value(S("string")).toString(),
                                     criteria.value(S("extensionStruct")).toMap().value(S("string")).toString());
        showlist(true);
        list_->reloadData();
        list_->selectAll();
    } else {
        showlist(false);
    }
}

// Two history positions are used: with nextIndex 1, the tag comes from position 1 and the list
// texts from position 2. selectItemWithTag is called instead of popupAction, so restoring tag 7
// does not open the application chooser.
void QBZTSMKindFamilyStep::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    const QVariantMap v = HistoryValues(history, nextIndex);
    if (!v.contains(S("popup")))
        return;
    const int tag = v.value(S("popup")).toInt();
    selectItemWithTag(tag);
    if (!isFixedTag(tag))
        oldPopupMenuItemTag_ = tag;
    setUserChoiceWithCriteria(HistoryCriteria(history, nextIndex + 1), tag);
}

// ---- Image ----

QBZTSMImage::QBZTSMImage(QObject* parent) : QBZTSMKindFamilyStep(1, parent) { awakeFromNib(); }

// popupAction gives tags 6 and 7 their meaning, and values() stores the tag, so renumbering an
// item would change what saved strategies select.
QList<StepChoice> QBZTSMImage::popupItems() const
{
    return {{S("All images"), 1}, kSeparator,         {S("TIFF"), 2},  {S("Photoshop"), 3}, {S("JPEG"), 4},
            {S("GIF"), 5},        kSeparator,         {S("Kinds from the list"), 6},
            kSeparator,           {S("Kinds an application opens"), 7}};
}

QString QBZTSMImage::allTypes() const { return QBFileKinds::allImagesTypes(); }
QString QBZTSMImage::allExtensions() const { return QBFileKinds::allImagesExtensions(); }

// Type codes are in single quotes and four characters long, so the trailing blanks in 'GIF ' and
// 'jp2 ' belong to the code.
bool QBZTSMImage::fixedFormat(int tag, QString* types, QString* extensions) const
{
    switch (tag) {
    case 2: *types = S("'TIFF'"); *extensions = exts({"tif", "tiff"}); return true;
    case 3: *types = S("'8BPS'"); *extensions = exts({"psd"}); return true;
    case 4: *types = S("'JPEG','jp2 '"); *extensions = exts({"jpg", "jpeg", "jpe", "jp2"}); return true;
    case 5: *types = S("'GIF ','GIFf'"); *extensions = exts({"gif"}); return true;
    default: return false;
    }
}

// ---- Movie ----

QBZTSMMovie::QBZTSMMovie(QObject* parent) : QBZTSMKindFamilyStep(3, parent) { awakeFromNib(); }

QList<StepChoice> QBZTSMMovie::popupItems() const
{
    return {{S("All movies"), 1}, kSeparator, {S("QuickTime"), 2}, {S("AVI"), 3}, {S("MPEG-4"), 4},
            kSeparator, {S("Kinds from the list"), 6}, kSeparator, {S("Kinds an application opens"), 7}};
}

QString QBZTSMMovie::allTypes() const { return QBFileKinds::allMoviesTypes(); }
QString QBZTSMMovie::allExtensions() const { return QBFileKinds::allMoviesExtensions(); }

// The menu ends its fixed formats at tag 4, as does isFixedTag. A new format needs a matching
// change in popupItems, here and in isFixedTag.
bool QBZTSMMovie::fixedFormat(int tag, QString* types, QString* extensions) const
{
    switch (tag) {
    case 2: *types = S("'MooV','moov'"); *extensions = exts({"mov", "qt"}); return true;
    case 3: *types = S("'VfW '"); *extensions = exts({"avi", "vfw"}); return true;
    case 4: *types = S("'mpg4','M4V '"); *extensions = exts({"mp4", "mpg4", "m4v"}); return true;
    default: return false;
    }
}

// ---- Text ----

QBZTSMText::QBZTSMText(QObject* parent) : QBZTSMKindFamilyStep(4, parent) { awakeFromNib(); }

QList<StepChoice> QBZTSMText::popupItems() const
{
    return {{S("All text"), 1}, kSeparator, {S("RTF"), 2}, {S("RTFD"), 3}, {S("Plain text"), 4}, {S("HTML"), 5},
            kSeparator, {S("Kinds from the list"), 6}, kSeparator, {S("Kinds an application opens"), 7}};
}

QString QBZTSMText::allTypes() const { return QBFileKinds::allTextTypes(); }
QString QBZTSMText::allExtensions() const { return QBFileKinds::allTextExtensions(); }

bool QBZTSMText::fixedFormat(int tag, QString* types, QString* extensions) const
{
    switch (tag) {
    // RTF, RTFD and HTML are described by extension alone, so their type text is emptied.
    case 2: types->clear(); *extensions = exts({"rtf"}); return true;
    case 3: types->clear(); *extensions = exts({"rtfd"}); return true;
    // No trailing comma: an empty piece would stand for every type.
    case 4: *types = S("'TEXT','sEXT','ttro'"); *extensions = exts({"txt", "text"}); return true;
    case 5: types->clear(); *extensions = exts({"html", "htm"}); return true;
    default: return false;
    }
}

// The base call posts Continue first. From then on the application chooser is given tag 1 as the
// previous choice, until another pop-up action changes it.
void QBZTSMText::viewDidMoveToWindow()
{
    QBZTSMKindFamilyStep::viewDidMoveToWindow();
    oldPopupMenuItemTag_ = 1;
}

// ---- Music ----

QBZTSMMusic::QBZTSMMusic(QObject* parent) : QBZTSMKindFamilyStep(2, parent) { awakeFromNib(); }

// Indexed by menu row, separators included. The fixed formats in rows 2 to 4 lead to step 6, the
// song tags; all songs, the list and the application choice go to step 8.
const QList<int>& QBZTSMMusic::positionTable()
{
    static const QList<int> table{8, -1, 6, 6, 6, -1, 8, -1, 8};
    return table;
}

QList<StepChoice> QBZTSMMusic::popupItems() const
{
    return {{S("All songs"), 1}, kSeparator, {S("MP3 and AAC"), 2}, {S("MP3"), 3}, {S("AAC"), 4},
            kSeparator, {S("Kinds from the list"), 6}, kSeparator, {S("Kinds an application opens"), 7}};
}

QString QBZTSMMusic::allTypes() const { return QBFileKinds::allMusicTypes(); }
QString QBZTSMMusic::allExtensions() const { return QBFileKinds::allMusicExtensions(); }

bool QBZTSMMusic::fixedFormat(int tag, QString* types, QString* extensions) const
{
    switch (tag) {
    // Tag 2 is the union of tags 3 and 4, so a code or extension added to either belongs here too.
    case 2:
        *types = S("'mp3!','MP3!','MPG3','mpg3','Mp3 ','MP3 ','M4A ','M4P ','M4B '");
        *extensions = exts({"mp3", "MP3", "m4a", "m4p", "m4b"});
        return true;
    case 3:
        *types = S("'mp3!','MP3!','MPG3','mpg3','Mp3 ','MP3 '");
        *extensions = exts({"mp3", "MP3"});
        return true;
    case 4:
        *types = S("'M4A ','M4P ','M4B '");
        *extensions = exts({"m4a", "m4p", "m4b"});
        return true;
    default:
        return false;
    }
}

// Same lookup by row as in the start step: tag 3 is in row 3 and gives 6, while tag 7 is in row 8
// and gives 8.
int QBZTSMMusic::currChosenValue()
{
    const QList<StepChoice> items = popupItems();
    for (int i = 0; i < items.size(); ++i)
        if (!items.at(i).isSeparator() && items.at(i).tag == popupTag_)
            return positionTable().value(i, -1);
    return -1;
}

QVariantMap QBZTSMMusic::currChosenCriteria(const QVariantMap& criteria)
{
    QVariantMap c = QBZTSMKindFamilyStep::currChosenCriteria(criteria);
    // These are the same tags that lead to step 6. For other tags the key is left as it came in.
    if (popupTag_ >= 2 && popupTag_ <= 4)
        c.insert(S("isMusic"), true);
    return c;
}

// ---- Document ----

QBZTSMDocument::QBZTSMDocument(QObject* parent) : QBZTSMKindFamilyStep(5, parent)
{
    awakeFromNib();
    // The list shows the kinds array when one is set, else the current kinds.
    list_->setRowsSource([this] {
        return chooser_.kindsArray().isEmpty() ? currentKindArray_ : chooser_.kindsArray();
    });
}

// Destroying a joinable std::thread ends the program, so the step waits here until the kinds
// source returns. A slow source delays closing.
QBZTSMDocument::~QBZTSMDocument()
{
    if (worker_.joinable())
        worker_.join();
}

// documentsToShow copies the source when it starts, so a new one counts only for later gatherings.
void QBZTSMDocument::setDocumentKindsSource(std::function<QVariantMap()> source)
{
    documentKindsSource() = std::move(source);
}

QList<StepChoice> QBZTSMDocument::popupItems() const
{
    return {{S("Every document"), 1}, kSeparator, {S("Kinds an application opens"), 7}, kSeparator,
            {S("Kinds of all documents"), 8}};
}

void QBZTSMDocument::popupAction(int tag)
{
    if (tag != 8) {
        QBZTSMKindFamilyStep::popupAction(tag);
        return;
    }
    selectItemWithTag(8);
    oldPopupMenuItemTag_ = 8;
    list_->deselectAll();
    list_->setFirstColumnTitle(oListTitle_);
    // With no kinds in chooser_, the rows source falls back to currentKindArray_.
    chooser_.setKinds({});
    showlist(true);
    if (haveDocuments_) {
        updateList(documentsDict_);
        return;
    }
    // One gathering at a time: a second choice waits for the running one.
    if (gathering_) {
        // No result has arrived yet, so currentKindArray_ is still empty and the list shows no
        // rows until updateList runs.
        list_->reloadData();
        return;
    }
    documentsToShow();
}

void QBZTSMDocument::documentsToShow()
{
    gathering_ = true;
    ++gatheringsStarted_;
    emit changed();
    // Assigning to a std::thread that is still joinable would end the program, so any earlier
    // worker is joined first.
    if (worker_.joinable())
        worker_.join();
    // The worker gets copies and does not use this. The QPointer becomes null when the step is
    // destroyed, and it is tested only in the queued call, on the application's thread.
    QPointer<QBZTSMDocument> self(this);
    std::function<QVariantMap()> source = documentKindsSource();
    worker_ = std::thread([self, source] {
        // Without a source an empty map is still delivered, so that updateList runs and gathering_
        // does not stay set.
        QVariantMap kinds = source ? source() : QVariantMap();
        // A step closed meanwhile drops the result.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, kinds] {
                if (self)
                    self->updateList(kinds);
            },
            Qt::QueuedConnection);
    });
}

// Takes both a fresh result and the cached one from popupAction; in the second case kinds is
// documentsDict_ itself, and the assignment changes nothing. An empty result also sets
// haveDocuments_, so this step does not gather again.
void QBZTSMDocument::updateList(const QVariantMap& kinds)
{
    gathering_ = false;
    documentsDict_ = kinds;
    haveDocuments_ = true;
    // Kind names in literal order, as the kinds dictionary holds them.
    currentKindArray_ = kinds.keys();
    chooser_.setKinds({});
    list_->reloadData();
    emit changed();
    postUpdateContinue(list_->numberOfSelectedRows() > 0);
}

void QBZTSMDocument::viewDidMoveToWindow()
{
    if (popupTag_ == 7 || popupTag_ == 8)
        postUpdateContinue(list_->numberOfSelectedRows() > 0);
    else if (popupTag_ == 1)
        postUpdateContinue(true);
}

QVariantMap QBZTSMDocument::currChosenCriteria(const QVariantMap& criteria)
{
    switch (popupTag_) {
    // This step does not override allTypes or allExtensions, which are empty in the base class, so
    // every document is expressed as a kind instead of as lists.
    case 1:
        return addKindToCriteria(criteria, 1, 5);
    case 7:
        return addToCriteria(criteria, chooser_.typesFromSelection(*list_), chooser_.extensionsFromSelection(*list_));
    case 8:
        // The rows the list shows decide: the kinds of a restored strategy,
        // else every document kind.
        if (!chooser_.kindsArray().isEmpty())
            return addToCriteria(criteria, chooser_.typesFromSelection(*list_),
                                 chooser_.extensionsFromSelection(*list_));
        // The last argument separates the two calls: false fills the types text, true the
        // extensions text.
        return addToCriteria(criteria, chooser_.kindFromSelection(*list_, documentsDict_, false),
                             chooser_.kindFromSelection(*list_, documentsDict_, true));
    default:
        return criteria;
    }
}

// ---- Song information ----

QBZTSMMusicInfo::QBZTSMMusicInfo(QObject* parent) : QBZTSMMatrixStep(6, plainFrame(170), parent)
{
    matrixTag_ = 1;
}

QList<StepChoice> QBZTSMMusicInfo::matrixCells() const
{
    return {{S("Match songs by their tags"), 1}, {S("Match songs as files"), 0}};
}

QVariantMap QBZTSMMusicInfo::currChosenCriteria(const QVariantMap& criteria)
{
    QVariantMap c = criteria;
    // Cell 0, songs as files, passes the criteria on unchanged.
    if (matrixTag_ != 1)
        return c;
    const QVariantMap same{{S("isSame"), true}, {S("isUnique"), false}, {S("whichItem"), false}, {S("string"), false}};
    c.insert(S("isSongName"), true);
    c.insert(S("songNameStruct"), same);
    c.insert(S("isArtist"), true);
    c.insert(S("artistStruct"), same);
    c.insert(S("isAlbum"), true);
    c.insert(S("albumStruct"), same);
    // insert replaces flags already in the map, so name, artist and album decide the match instead
    // of type, extension and kind.
    c.insert(S("isType"), false);
    c.insert(S("isExtension"), false);
    c.insert(S("isKind"), false);
    return c;
}

// ---- Visibility ----

QBZTSMVisibility::QBZTSMVisibility(QObject* parent) : QBZTSMPopupStep(7, plainFrame(130), parent)
{
    // The base class starts at 1, which would mean invisible items only in this menu.
    popupTag_ = 0;
}

QList<StepChoice> QBZTSMVisibility::popupItems() const
{
    return {{S("Visible items only"), 0}, {S("Invisible items only"), 1}, {S("Visible and invisible items"), 2}};
}

QVariantMap QBZTSMVisibility::currChosenCriteria(const QVariantMap& criteria)
{
    // Tag 0 adds no visibility entry; tags 1 and 2 are stored as whichItem. For folders the final
    // criteria are added here with 1, the tag of "Same name and dates" in step 8, because
    // currChosenValue then returns 9 and step 8 is passed over.
    QVariantMap c = criteria;
    if (popupTag_ == 1 || popupTag_ == 2) {
        c.insert(S("isVisibility"), true);
        c.insert(S("visibilityStruct"), QVariantMap{{S("whichItem"), popupTag_}});
    }
    // Folders skip the match step: same name and dates.
    if (isFolder_)
        c = addFinalCriteria(c, 1);
    return c;
}

void QBZTSMVisibility::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    const QVariantMap v = HistoryValues(history, nextIndex);
    if (v.contains(S("popup")))
        selectItemWithTag(v.value(S("popup")).toInt());
    // The folder state is derived from the criteria, not stored with the tag, so it is set even if
    // no tag was saved. It decides both the next step and the final criteria.
    setIsFolders(HistoryCriteria(history, nextIndex));
}

// ---- Match kind ----

QBZTSMMatchKind::QBZTSMMatchKind(QObject* parent) : QBZTSMMatrixStep(8, plainFrame(170), parent)
{
    // Starts on the strict match, where the base class would start on 1.
    matrixTag_ = 2;
}

QList<StepChoice> QBZTSMMatchKind::matrixCells() const
{
    return {{S("Same name, dates, size and content"), 2}, {S("Same name and dates"), 1}};
}

// The cell tag goes directly to addFinalCriteria, so the numbers in matrixCells are data and
// cannot be renumbered freely.
QVariantMap QBZTSMMatchKind::currChosenCriteria(const QVariantMap& criteria)
{
    return addFinalCriteria(criteria, matrixTag_);
}

} // namespace ferrow
